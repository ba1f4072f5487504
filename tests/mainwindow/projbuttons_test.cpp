/*
 * Drives the project button bar and the project tree together, with simulated mouse, keyboard and
 * drop input. The fixture registers four projects, links the tree to the bar and replaces the main
 * window's callbacks with recorders. Projects enter slots through drops or the Enter key; the
 * tests then look at captions, the current slot, the INI file, messages and the recorded calls.
 * Slots are numbered from 1, whereas the Buttons array starts at 0, and the current slot is a
 * global that each test must leave at 0.
 */
#include "mainwindow/projbuttons.h"

#include "core/startup_fixture.h"
#include "panellayer/mainglobals.h"
#include "panellayer/statusnotice.h"
#include "platform/gui/qtext.h"

#include <QMimeData>
#include <QTest>

namespace vyntest {
namespace {

class ProjButtonsTest : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        ASSERT_TRUE(Start());
        for (const char* c : {"P1", "P2", "P3", "P4"})
            AddProject(c, c);
        vyn::StartingUp = false;
        // Starts each test with no remembered slot codes, so the first project dropped goes into
        // slot 1.
        vyn::SlotCodes.Clear();
        // These callbacks stand in for the main window. ShowSlot records which slot was asked for,
        // and EditMode is asked through the lambda, so a test can flip editing between two clicks.
        bar.ShowSlot = [this](int slot) { shown.push_back(slot); };
        bar.RefreshWindows = [this] { ++refreshes; };
        bar.EditMode = [this] { return editing; };
        // The tree works on the bar through this pointer. The bar is declared before the tree and
        // so is destroyed after it.
        tree.Buttons = &bar;
        tree.MoveWindowsOff = [this](int slot) { movedOff.push_back(slot); };
    }
    void TearDown() override {
        vyn::CurrentSlot = 0;
        StartupTest::TearDown();
    }
    // Takes the button number as the user sees it: button 1 is Buttons[0].
    QString Caption(int n) { return bar.Buttons[size_t(n - 1)]->Caption(); }

    vyn::TProjButtonBar bar;
    vyn::TProjTree tree;
    std::vector<int> shown, movedOff;
    int refreshes = 0;
    bool editing = false;
};

TEST_F(ProjButtonsTest, TreeDropsOpenIntoTheFirstFreeSlotWhateverTheButton) {
    // The button numbers 5, 1 and 7 play no part: P1, P2 and P3 fill slots 1, 2 and 3 in the order
    // of the drops.
    bar.DropTreeProject(5, "P1");
    bar.DropTreeProject(1, "P2");
    bar.DropTreeProject(7, "P3");
    EXPECT_EQ(Caption(1), QStringLiteral("⑴ P1"));
    EXPECT_EQ(Caption(3), QStringLiteral("⑶ P3"));
    EXPECT_TRUE(Caption(4).isEmpty());
    bar.DropTreeProject(2, "P4"); // dropped on button 2: opens in slot 4
    EXPECT_EQ(Caption(4), QStringLiteral("⑷ P4"));
    EXPECT_EQ(vyn::OpenProjectCount, 4);
    EXPECT_EQ(refreshes, 4);
    EXPECT_TRUE(msgs_.texts().empty());

    // Button 2 dropped on the tree: the windows leave it first, the later slots move down.
    tree.DropProjectButton(2);
    EXPECT_EQ(movedOff, std::vector<int>{2});
    EXPECT_EQ(Caption(2), QStringLiteral("⑵ P3"));
    EXPECT_EQ(Caption(3), QStringLiteral("⑶ P4"));
    EXPECT_TRUE(Caption(4).isEmpty());
    // The stored list shrinks along with the bar: the count goes from 4 to 3 and the entry for the
    // vacated fourth slot is blank.
    EXPECT_EQ(IniValue("X_MAXPROJ"), "3");
    EXPECT_EQ(IniValue("X_CODE4"), "");
}

TEST_F(ProjButtonsTest, ClicksSelectUnlessMovedOrEditing) {
    bar.DropTreeProject(1, "P1");
    bar.DropTreeProject(1, "P2");
    bar.show();
    vyn::TProjButton* b2 = bar.Buttons[1];
    const QPoint c = b2->rect().center();
    // A press and release at the same point count as a click, which both asks for slot 2 to be
    // shown and makes it current.
    QTest::mousePress(b2, Qt::LeftButton, Qt::ControlModifier, c);
    QTest::mouseRelease(b2, Qt::LeftButton, Qt::ControlModifier, c);
    EXPECT_EQ(shown, std::vector<int>{2});
    EXPECT_EQ(vyn::CurrentSlot, 2);
    EXPECT_EQ(vyn::GetProjInfo(), 2);
    EXPECT_TRUE(msgs_.texts().empty()); // no box for a Ctrl-press

    vyn::TProjButton* b1 = bar.Buttons[0];
    // Both ends lie on button 1, yet the distance between them keeps this from being a click, so
    // slot 2 stays current.
    QTest::mousePress(b1, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseRelease(b1, Qt::LeftButton, {}, QPoint(2, 13)); // 11 pixels
    EXPECT_EQ(vyn::CurrentSlot, 2);
    editing = true;
    QTest::mouseClick(b1, Qt::LeftButton, {}, b1->rect().center());
    EXPECT_EQ(vyn::CurrentSlot, 2);
    editing = false;
    vyn::TProjButton* b5 = bar.Buttons[4]; // empty
    QTest::mouseClick(b5, Qt::LeftButton, {}, b5->rect().center());
    EXPECT_EQ(vyn::CurrentSlot, 2);
    // Still only the first click is on record: the moved press, the click while editing and the
    // click on an empty button asked for nothing.
    EXPECT_EQ(shown.size(), 1u);

    // Slot 0 means no project is selected, which makes ProjCntCheck fail and put up its message.
    bar.SetColorProjBtn(0);
    EXPECT_FALSE(vyn::ProjCntCheck());
    EXPECT_EQ(msgs_.texts().back(), "선택된 프로젝트가 없습니다.");
}

// A press sinks the button and a release raises it; an idle bar paints no more.
TEST_F(ProjButtonsTest, PressShadowAndNoRepaintLoop) {
    // Counts paint events on their way to the button. Returning false lets them through, so the
    // button still draws normally.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    bar.DropTreeProject(1, "P1");
    vyn::TProjButton* b1 = bar.Buttons[0];
    b1->installEventFilter(&counter);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QTest::mousePress(b1, Qt::LeftButton, {}, b1->rect().center());
    EXPECT_EQ(b1->frameShadow(), QFrame::Sunken);
    QTest::mouseRelease(b1, Qt::LeftButton, {}, b1->rect().center());
    EXPECT_EQ(b1->frameShadow(), QFrame::Raised);
    // The first wait lets repaints caused by the press and release finish. The counter is then
    // zeroed, so whatever arrives in the next 100 ms would be painting without a cause.
    QTest::qWait(50);
    counter.paints = 0;
    QTest::qWait(100);
    EXPECT_EQ(counter.paints, 0);
}

// Colours set while the bar is disabled are the enabled ones, not its grey.
TEST_F(ProjButtonsTest, ColoursSetWhileDisabledStayActive) {
    bar.DropTreeProject(1, "P1");
    bar.DropTreeProject(1, "P2");
    bar.setEnabled(false);
    // Slot 1 becomes the selected one, so Buttons[1], which is button 2, shows the ordinary text
    // colour. Taking that from the palette's current group would store the disabled grey, and it
    // would remain after the bar is enabled again.
    bar.SetColorProjBtn(1);
    bar.setEnabled(true);
    EXPECT_EQ(bar.Buttons[1]->FontColor(),
              bar.palette().color(QPalette::Active, QPalette::WindowText));
    EXPECT_NE(bar.Buttons[1]->FontColor(),
              bar.palette().color(QPalette::Disabled, QPalette::WindowText));
}

TEST_F(ProjButtonsTest, GridRowsOnAButton) {
    bar.DropTreeProject(1, "P1");
    bar.DropTreeProject(1, "P2");
    // The mark decides what a drop does. FILE1 is refused with a message, FILE2 only sets the
    // status hint, and MCODE goes to the hook.
    bar.DropGridRows(2, {"FILE1", 0, 1});
    EXPECT_EQ(msgs_.texts().back(), "내역은 복사할 수 없습니다.");
    bar.DropGridRows(2, {"FILE2", 0, 1});
    EXPECT_EQ(vyn::StatusText(vyn::StatusPanelHint), vyn::NotReadyText("프로젝트로 복사"));
    std::string got;
    // The hook captures the local string by reference, so it has to be removed before the test
    // returns.
    vyn::SetRowsToProjectHook([&](vyn::TProjInfo& target, const std::string& mark, int cls) {
        got = vyn::Trim(target.Code) + " " + mark + " " + std::to_string(cls);
    });
    // The fields are source mark, code class and source slot. Class 3 from slot 1 dropped on
    // button 2 reaches the hook with P2 as the target.
    bar.DropGridRows(2, {"MCODE", 3, 1});
    EXPECT_EQ(got, "P2 MCODE 3");
    got.clear();
    bar.DropGridRows(5, {"MCODE", 3, 1}); // an empty button
    EXPECT_EQ(got, "");
    vyn::SetRowsToProjectHook(nullptr);

    vyn::GridRowsDrag back;
    // Encoding and decoding must give back all three fields, and text that is not an encoded drag
    // is rejected.
    ASSERT_TRUE(vyn::DecodeGridRows(vyn::EncodeGridRows({"QCODE", 6, 3}), &back));
    EXPECT_EQ(back.sourceMark, "QCODE");
    EXPECT_EQ(back.codeClass, 6);
    EXPECT_EQ(back.slot, 3);
    EXPECT_FALSE(vyn::DecodeGridRows("junk", &back));
}

TEST_F(ProjButtonsTest, TreeShowsTheCategoriesRebuildsOnF5AndOpensOnEnter) {
    vyn::TVynTable& t = vyn::SysTreeTable;
    // Adds one tree row. F_CODE names the parent, F_CODE1 the row's own code, and F_SEQ its place
    // among its siblings.
    auto add = [&](const std::string& parent, int seq, const std::string& own) {
        ASSERT_TRUE(vyn::xbase::Done(t.Data().Append()));
        ASSERT_EQ(t.Data().PutString("F_CODE", parent), vyn::xbase::Status::Ok);
        ASSERT_EQ(t.Data().PutDouble("F_SEQ", seq), vyn::xbase::Status::Ok);
        ASSERT_EQ(t.Data().PutString("F_CODE1", own), vyn::xbase::Status::Ok);
        ASSERT_TRUE(vyn::xbase::Done(t.Data().Commit()));
    };
    add(vyn::ProjectTreeRootText(), 90, "건축");
    add("건축", 10, "학교");
    add("학교", 10, "P3");
    tree.BuildProjectTree();
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* last = tree.topLevelItem(0);
    // Follows the last child down to the deepest item. With the root at level 0, the two
    // categories are levels 1 and 2 and P3 is level 3.
    while (last->childCount())
        last = last->child(last->childCount() - 1);
    EXPECT_EQ(vyn::TProjTree::Level(last), 3);
    EXPECT_EQ(last->text(0), QStringLiteral("P3"));
    tree.setCurrentItem(last);
    EXPECT_EQ(tree.SelectedProjectCode(), "P3");
    // Sequence 20 places P4 after P3's 10, so it becomes the last child, but only once F5 has
    // rebuilt the tree from the table. The item is looked up again afterwards because the old
    // pointer belongs to the earlier tree.
    add("학교", 20, "P4");
    tree.setFocus();
    QTest::keyClick(&tree, Qt::Key_F5);
    last = tree.topLevelItem(0);
    while (last->childCount())
        last = last->child(last->childCount() - 1);
    EXPECT_EQ(last->text(0), QStringLiteral("P4"));
    // Enter on a project opens it as a double click does; on a category it opens nothing.
    tree.setCurrentItem(last->parent());
    QTest::keyClick(&tree, Qt::Key_Return);
    EXPECT_TRUE(Caption(1).isEmpty());
    tree.setCurrentItem(last);
    QTest::keyClick(&tree, Qt::Key_Return);
    EXPECT_EQ(Caption(1), QStringLiteral("⑴ P4"));
}

} // namespace
} // namespace vyntest
