// The auxiliary window's resource pick list offscreen over two open
// projects: the material panel's call (mode 20) copying a material of the
// other project into its own, the bill panel's code pick (mode 1) handing a
// material key to the cell, and the memo editor (mode 2) building a sum
// formula from three selected lines. Each window is grabbed ($VYN_SHOTS).

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "auxwindows/gui/sublmepanel.h"
#include "auxwindows/gui/subnaepanel.h"
#include "auxwindows/gui/subvynpanel.h"
#include "auxwindows/gui/subwin.h"
#include "auxwindows/gui/subwininstall.h"
#include "boq/boqfixture.h"
#include "boq/subwinport.h"
#include "controls/workgrid.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/startup.h"
#include "core/utils.h"
#include "panellayer/mainglobals.h"
#include "platform/msgbox.h"
#include "quantity/sanmemo.h"
#include "subwinshots.h"
#include "support/testutil.h"
#include "xbase/settings.h"
#include "xbase/table.h"

using namespace vyn;

namespace {

using auxtest::Put;

// A bill line where only the sequence and the child code vary; an empty child gives a line that
// refers to no resource.
boqtest::Line L(int seq, const char* child) {
    return {seq, child, "", 0, 0, 100, 50, 2, "", "M3"};
}

// Two open projects with different materials, P1 being the current one. The temporary directories
// are members, so they outlive the destructor body that frees the project slots using them.
struct Projects {
    vyntest::TempHome home;
    vyntest::TempDir dir1, dir2;
    ScriptedMessages msgs;

    Projects() {
        xbase::EngineSettings().deleted = true;
        EXPECT_TRUE(CreateProjectSlots());
        const std::vector<boqtest::Item> bill = {
            {"A10", "", {L(10, "M1"), L(20, "M2"), L(30, "L1"), L(40, "")}, 0, 0, ""}};
        EXPECT_TRUE(boqtest::MakeProject(*ProjSlot(1), dir1.str(), bill));
        EXPECT_TRUE(boqtest::MakeProject(*ProjSlot(2), dir2.str(), {}));
        TProjInfo& p1 = *ProjSlot(1);
        TProjInfo& p2 = *ProjSlot(2);
        p1.Code = "P1";
        p2.Code = "P2";
        // Makes the third price the applied one, so M1's 4990.5 is expected in red and again in
        // the strip's last checked cell.
        p1.AcostMa = 3;
        // M1 carries the extra code fields that the code system label depends on; M2 below leaves
        // them out and is expected to show the user code label instead.
        Put(p1, TblMCode,
            {{"F_CODE", "M1"},
             {"F_CODE2", "M1"},
             {"F_DES", "CEMENT"},
             {"F_SIZE", "40KG"},
             {"F_QUNIT", "BAG"},
             {"F_SCODE", "S1"},
             {"F_SCODE1", "S1"}},
            {{"F_MA1", 5200}, {"F_MA2", 5100}, {"F_MA3", 4990.5}});
        Put(p1, TblMCode, {{"F_CODE", "M2"}, {"F_DES", "SAND"}, {"F_QUNIT", "M3"}},
            {{"F_MA1", 18000}});
        // P2 shares no code with P1, so finding M7 in P1 later can only come from the copy.
        Put(p2, TblMCode, {{"F_CODE", "M7"}, {"F_DES", "STONE"}, {"F_QUNIT", "M3"}},
            {{"F_MA1", 21000}});
        Put(p2, TblMCode, {{"F_CODE", "M8"}, {"F_DES", "GRAVEL"}});
        OpenProjectCount = 2;
        CurrentSlot = 1;
        // The selection lives outside the fixture, and the tests compare its whole content, so
        // each must start from an empty one.
        ClearSelection();
        InstallAuxWindows();
    }
    // The ports and hooks are detached before the slots are freed, so nothing installed for this
    // test stays reachable with its projects gone.
    ~Projects() {
        SetSubWinPort({});
        SetMemoSubWinPort(nullptr);
        SetSubPickListMaker({});
        SetSubCopyCommand({});
        FreeProjectSlots();
        OpenProjectCount = 0;
    }
};

// Looks the panel up through the current window on each call, so it must be used only while a
// window is open; the cast is unchecked.
TSubLmePanel* List() {
    return static_cast<TSubLmePanel*>(CurrentSubWin()->Container()->SubLmePanel);
}

// Finds the column by its slot rather than by position, and trims the text so that expectations
// can use bare codes. Row 1 is the first record.
std::string Cell(GridSlot slot, int row) {
    TVynGrid* g = List()->XGrid();
    return Trim(g->CellText(g->ColIndex(slot), row));
}

using auxtest::SendKey;
using auxtest::Shot;

} // namespace

TEST(SubLmePanel, MaterialPanelCopiesFromTheOtherProject) {
    Projects f;
    bool looked = false;
    // InitSubWin does not return in this mode until the window closes, so the checks are queued
    // beforehand and run inside its event loop. A failed ASSERT leaves just the lambda, hence the
    // looked flag checked at the end.
    QTimer::singleShot(0, [&] {
        TFM_SubWin* w = CurrentSubWin();
        ASSERT_NE(w, nullptr);
        looked = true;
        ASSERT_TRUE(w->Container()->ListVisible());
        EXPECT_EQ(List()->nClass(), ClassM);
        EXPECT_EQ(Cell(gcCode, 1), "M1");
        EXPECT_EQ(Cell(gcName, 1), "CEMENT");
        // P1 has two materials, so the third row is blank.
        EXPECT_EQ(Cell(gcCode, 3), "");
        // The row strip: three prices, the applied column 3 in red, the code systems.
        EXPECT_TRUE(w->C_Pnl_Lme->isVisibleTo(w));
        EXPECT_EQ(w->LmeValues[0]->text(), "5,200");
        EXPECT_EQ(w->LmeValues[2]->text(), "4,990.5");
        EXPECT_EQ(w->LmeValues[11]->text(), "4,990.5");
        // M1 has no fourth price; a missing price shows as blank, not as 0.
        EXPECT_EQ(w->LmeValues[3]->text(), "");
        EXPECT_EQ(w->LmeValues[2]->palette().color(QPalette::WindowText), QColor(Qt::red));
        EXPECT_NE(w->LmeValues[0]->palette().color(QPalette::WindowText), QColor(Qt::red));
        EXPECT_EQ(w->C_Pnl_Des->text(), QString::fromUtf8(u8"[표준코드체계] [시설코드체계]"));
        Shot("sublme_mode20.png");
        QWidget* grid = List()->XGrid();
        // Enter picks nothing in a panel's own window: the status line says how
        EXPECT_EQ(w->C_STB_STATUS[2]->text(), QString());
        SendKey(grid, Qt::Key_Return);
        EXPECT_EQ(w->C_STB_STATUS[2]->text(),
                  QString::fromUtf8(u8"Space로 선택한 뒤 후삽입/복사로 가져옵니다"));
        // Moves to M2, which the Space that follows then selects as a row of the window's own
        // project.
        SendKey(grid, Qt::Key_Down);
        EXPECT_EQ(w->C_Pnl_Des->text(), QString::fromUtf8(u8"[사용자코드]"));
        // The own project's rows copy nothing.
        SendKey(grid, Qt::Key_Space);
        EXPECT_TRUE(w->C_Sbt_Copy->isEnabled());
        w->C_Sbt_Copy->click();
        // The copy is refused because the only selected row belongs to P1 itself, and the window
        // has to stay open for the next steps.
        EXPECT_EQ(f.msgs.texts().back(), "동일한 프로젝트의 데이타는 복사할 수 없습니다.");
        EXPECT_TRUE(SubWinOpen());
        // P2's materials; Space selects M7, Esc asks nothing more of it.
        SendKey(grid, Qt::Key_Tab);
        EXPECT_EQ(SubState().SubCurSlot, 2);
        // The grid is fetched again after the project switch instead of relying on the earlier
        // pointer.
        grid = List()->XGrid();
        EXPECT_EQ(Cell(gcCode, 1), "M7");
        SendKey(grid, Qt::Key_Space);
        // The refused M2 is still selected, and M7 joins it after the switch. Keys carry the
        // project slot, so one selection can span both projects.
        EXPECT_EQ(SubSelectOrder, (std::vector<std::string>{MakeSelectKey(1, ClassM, "M2"),
                                                            MakeSelectKey(2, ClassM, "M7")}));
        Shot("sublme_mode20_p2.png");
        w->C_Sbt_Copy->click();
    });
    // Blocks until the second copy click closes the window.
    ASSERT_TRUE(InitSubWin("P1", "M    ", ClassM, SubModeCodePanel, ""));
    EXPECT_TRUE(looked);
    EXPECT_FALSE(SubWinOpen());
    // Two keys were selected but one is counted: M2 already belongs to the target project, so only
    // M7 is copied.
    EXPECT_EQ(f.msgs.texts().back(), "1개 복사 되었습니다.");
    EXPECT_TRUE(SeekExact(ProjSlot(1)->Table(TblMCode), PadCode("M7")));
}

// Here InitSubWin returns with the window still open, so the test drives it directly without a
// timer. Keys are forwarded to the window as the cell editor would do, and the picked key comes
// back through the caller's callback.
TEST(SubLmePanel, BillCellPicksAMaterialOfTheOtherProject) {
    Projects f;
    QLineEdit editor;
    editor.show();
    ASSERT_TRUE(InitSubWin("P1", "", ClassN, SubModeChildPick, ""));
    SubWin().setCaller(
        [] {}, [&](const std::string& key) { editor.setText(QString::fromLatin1(key.c_str())); });
    TFM_SubWin* w = CurrentSubWin();
    SubWinSetJobByCode("M2");
    ASSERT_TRUE(w->Container()->ListVisible());
    EXPECT_EQ(Cell(gcCode, 1), "M2"); // the typed code found
    SubWinSetJobByCode("M");
    EXPECT_EQ(Cell(gcCode, 1), "M1"); // not found: the first record
    // From M1 in row 1 down to M2 in row 2; the strip follows with M2's first price.
    SubWinForwardKey(Qt::Key_Down, 0);
    EXPECT_EQ(List()->XGrid()->Row(), 2);
    EXPECT_EQ(w->LmeValues[0]->text(), "18,000");
    // Selection is not offered to a cell pick.
    SendKey(List()->XGrid(), Qt::Key_Space);
    EXPECT_TRUE(SubSelectList.items.empty());
    // The next project at the same code; Enter hands its key back.
    w->Container()->NextProject();
    EXPECT_EQ(SubState().SubCurSlot, 2);
    Shot("sublme_mode1.png");
    // P2 has no M2, so the list starts at its first record, M7, and one Down reaches M8.
    SubWinForwardKey(Qt::Key_Down, 0);
    SubWinForwardKey(Qt::Key_Return, 0);
    // Pending events have to run before the closed window and the editor's text are checked.
    QApplication::processEvents();
    EXPECT_FALSE(SubWinOpen());
    // The key is a two-character prefix, then the code padded to its full width.
    EXPECT_EQ(editor.text().toStdString(), "23" + PadCode("M8"));
}

TEST(SubLmePanel, MemoEditorBuildsASumOfThreeLines) {
    Projects f;
    TProjInfo& p1 = *ProjSlot(1);
    ASSERT_TRUE(SeekExact(p1.Table(TblNCode1), DetailKey("A10", 40)));
    SanMemoRow row;
    std::string text;
    ASSERT_TRUE(LoadSanMemo(row, TblNCode1, &p1, ClassN, p1.Table(TblNCode1).RecNo(), text));
    bool looked = false;
    QTimer::singleShot(0, [&] {
        TFM_SubWin* w = CurrentSubWin();
        ASSERT_NE(w, nullptr);
        looked = true;
        QWidget* grid = w->Container()->SubNaePanel->XGrid();
        // A10 expanded, its lines 10..40 below; the three earlier ones selected.
        w->Container()->SubNaePanel->XGrid()->SetRow(2);
        for (int i = 0; i < 3; ++i)
            SendKey(grid, Qt::Key_Space);
        EXPECT_EQ(SubSelectOrder.size(), 3u);
        EXPECT_TRUE(w->C_Sbt_Jib->isEnabled());
        // A material code typed in the memo shows the pick list, which selects nothing.
        w->SetJobByCode("M1");
        ASSERT_TRUE(w->Container()->ListVisible());
        SendKey(List()->XGrid(), Qt::Key_Space);
        // The count is still three, so the Space in the pick list left the bill lines selected and
        // added no material. It only moved from M1 to M2, which is why the pick's text is M2
        // below.
        EXPECT_EQ(SubSelectOrder.size(), 3u);
        Shot("sublme_mode2.png");
        w->C_Sbt_Jib->click();
    });
    SubWinPick pick;
    // Run blocks like the modal panel window; the click on C_Sbt_Jib ends it and fills in pick.
    ASSERT_TRUE(
        CurrentMemoSubWinPort()->Run(p1, DetailKey("A10", 40), "S", SubModeMemo, ClassN, pick));
    EXPECT_TRUE(looked);
    ASSERT_TRUE(pick.picked);
    EXPECT_EQ(pick.text, "M2"); // Space moved on without selecting
    // The keys come back in the order of selection, each with its line number beside the item
    // code.
    EXPECT_EQ(pick.selectedKeys, (std::vector<std::string>{MakeSelectKey(1, ClassN, "A10", 10),
                                                           MakeSelectKey(1, ClassN, "A10", 20),
                                                           MakeSelectKey(1, ClassN, "A10", 30)}));
    const std::string sum = PickedReference(row, pick, [](const std::string&) { return false; });
    EXPECT_NE(sum.find("10"), std::string::npos) << sum;
    EXPECT_NE(sum.find("30"), std::string::npos) << sum;
}

TEST(SubLmePanel, SelectionGesturesAndAHeldKey) {
    Projects f;
    TProjInfo& p1 = *ProjSlot(1);
    // With M1 and M2 this gives five rows in which row n holds Mn, so the clicks below can name
    // rows directly.
    for (const char* c : {"M3", "M4", "M5"})
        Put(p1, TblMCode, {{"F_CODE", c}}, {{"F_MA1", 7}});
    bool looked = false;
    QTimer::singleShot(0, [&] {
        looked = true;
        TFM_SubWin* w = CurrentSubWin();
        TVynGrid* grid = List()->XGrid();
        // The steps run on one window and build on each other, so each order lists the whole
        // selection after that step, not just its change.
        struct Step {
            const char* name;
            std::function<void()> act;
            std::vector<std::string> order; // codes in the order of selection
        };
        // The press goes to the viewport, which is where a scroll area receives its mouse events,
        // at the centre of the cell in column 1.
        auto click = [&](int row, Qt::KeyboardModifiers mods) {
            const QRect r = grid->CellRect(1, row);
            QMouseEvent press(QEvent::MouseButtonPress, r.center(),
                              grid->viewport()->mapToGlobal(r.center()), Qt::LeftButton,
                              Qt::LeftButton, mods);
            QApplication::sendEvent(grid->viewport(), &press);
        };
        const Step steps[] = {
            {"Shift+Down marks the row left",
             [&] { SendKey(grid, Qt::Key_Down, Qt::ShiftModifier); },
             {"M1"}},
            {"Space marks and moves on", [&] { SendKey(grid, Qt::Key_Space); }, {"M1", "M2"}},
            {"Ctrl+click marks the row clicked",
             [&] { click(5, Qt::ControlModifier); },
             {"M1", "M2", "M5"}},
            {"Shift+click on a marked row unmarks it",
             [&] { click(1, Qt::ShiftModifier); },
             {"M2", "M5"}},
        };
        // The selection grows to M1, M2, M5 and then loses M1 while the others keep their order.
        // The first two characters of a key are its prefix and are cut off before comparing.
        for (const Step& s : steps) {
            SCOPED_TRACE(s.name);
            s.act();
            std::vector<std::string> order;
            for (const std::string& k : SubSelectOrder)
                order.push_back(Trim(k.substr(2)));
            EXPECT_EQ(order, s.order);
        }
        // A held key moves the rows; the strip follows at the release.
        grid->SetRow(1);
        // Lets the strip catch up with row 1 so that the values below have a known start.
        QApplication::processEvents();
        EXPECT_EQ(w->LmeValues[0]->text(), "5,200");
        QKeyEvent first(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(grid, &first);
        // The last argument marks this press as an auto-repeat, as a held key sends it. Two
        // presses go from row 1 to row 3 while the strip still shows M1's 5,200; the release
        // brings M3's price, 7.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(grid, &repeat);
        EXPECT_EQ(grid->Row(), 3);
        EXPECT_EQ(w->LmeValues[0]->text(), "5,200");
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(grid, &up);
        EXPECT_EQ(w->LmeValues[0]->text(), "7");
        // Esc with a selection asks first; Yes drops it.
        f.msgs.QueueAnswer(MsgButton::Yes);
        SendKey(grid, Qt::Key_Escape);
        EXPECT_TRUE(SubSelectOrder.empty());
        EXPECT_FALSE(w->C_Sbt_Copy->isEnabled());
        // With nothing selected any more, this second Esc closes the window and lets InitSubWin
        // return.
        SendKey(grid, Qt::Key_Escape);
    });
    ASSERT_TRUE(InitSubWin("P1", "", ClassM, SubModeCodePanel, ""));
    EXPECT_TRUE(looked);
}
