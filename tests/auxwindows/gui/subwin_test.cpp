// The auxiliary window offscreen over two open projects, opened through the
// seams the panels call: the bill panel's modeless code pick (mode 1), the
// memo editor's modal pick (mode 2) and the bill panel's own modal call
// (mode 10). Each window is grabbed ($VYN_SHOTS keeps the pictures).

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "auxwindows/gui/subnaepanel.h"
#include "auxwindows/gui/subpicklist.h"
#include "auxwindows/gui/subvynpanel.h"
#include "auxwindows/gui/subwin.h"
#include "auxwindows/gui/subwininstall.h"
#include "boq/boqfixture.h"
#include "boq/gui/naepanel.h"
#include "boq/subwinport.h"
#include "boq/uiport.h"
#include "controls/workgrid.h"
#include "core/gui/uihelpers.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/startup.h"
#include "core/utils.h"
#include "panellayer/mainglobals.h"
#include "panellayer/statusnotice.h"
#include "platform/gui/pasteguard.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "quantity/sanmemo.h"
#include "subwinshots.h"
#include "support/clickwalk.h"
#include "support/emptypaste.h"
#include "support/enterwalk.h"
#include "support/projectdump.h"
#include "support/testutil.h"
#include "xbase/settings.h"
#include "xbase/table.h"

using namespace vyn;
using boqtest::Item;
using boqtest::Line;

namespace {

Line L(int seq, const char* child, const char* des) {
    return {seq, child, des, 0, 0, 100, 50, 2, "", "M3"};
}

struct TwoProjects {
    vyntest::TempHome home;
    vyntest::TempDir dir1, dir2;
    ScriptedMessages msgs;

    TwoProjects() {
        xbase::EngineSettings().deleted = true;
        EXPECT_TRUE(CreateProjectSlots());
        std::vector<Item> bill1 = {
            {"A10", "", {L(10, "M1", "CEMENT"), L(20, "L1", "WORKER")}, 100, 50, ""},
            {"A20", "", {L(10, "G", "LUMP")}, 0, 0, ""},
            {"A30", "", {}, 0, 0, ""}};
        std::vector<Item> bill2 = {{"B10", "", {L(10, "M9", "SAND")}, 0, 0, ""}};
        EXPECT_TRUE(boqtest::MakeProject(*ProjSlot(1), dir1.str(), bill1));
        EXPECT_TRUE(boqtest::MakeProject(*ProjSlot(2), dir2.str(), bill2));
        ProjSlot(1)->Code = "P1";
        ProjSlot(1)->Des = vyntest::Cp949(u8"첫째 공사");
        ProjSlot(2)->Code = "P2";
        OpenProjectCount = 2;
        CurrentSlot = 1;
        ClearSelection();
        InstallAuxWindows();
    }
    ~TwoProjects() {
        SetSubWinPort({});
        SetMemoSubWinPort(nullptr);
        FreeProjectSlots();
        OpenProjectCount = 0;
    }
};

TSubNaePanel* Tree() {
    return CurrentSubWin()->Container()->SubNaePanel;
}

std::string Cell(int col, int row) {
    return Tree()->XGrid()->CellText(col, row);
}

// A key pressed and released on the tree's grid (a closing key leaves the
// grid to be freed later).
void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    auxtest::SendKey(Tree()->XGrid(), key, mods);
}

using auxtest::Shot;

} // namespace

TEST(SubWin, BillPanelCodePickKeepsTheEditorAndFillsTheCell) {
    TwoProjects f;
    QLineEdit editor;
    editor.show();
    int refocused = 0;
    ASSERT_TRUE(InitSubWin("P1", "A10", ClassN, SubModeChildPick, ""));
    SubWin().setCaller(
        [&] { ++refocused; },
        [&](const std::string& key) { editor.setText(QString::fromLatin1(key.c_str())); });
    ASSERT_TRUE(SubWinOpen());
    TFM_SubWin* w = CurrentSubWin();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->isModal());
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w->size(), QSize(572, 411));
    // Opened on the typed code, which in mode 1 stays collapsed.
    EXPECT_EQ(Cell(1, 1), "A10");
    EXPECT_EQ(Cell(1, 2), "A20");
    EXPECT_EQ(w->C_STB_STATUS[0]->text(), QString::fromUtf8(u8"첫째 공사"));
    EXPECT_EQ(w->C_STB_STATUS[1]->text(), QString::fromUtf8(u8"일반"));
    EXPECT_FALSE(w->C_Sbt_Copy->isVisibleTo(w));
    EXPECT_EQ(w->C_Sbt_AddIns->toolTip(), QString::fromUtf8(u8"코드불러오기(ENTER)"));
    Shot("subwin_mode1.png");
    // The editor's keys move the window and give the focus back.
    const int before = refocused;
    SubWinForwardKey(Qt::Key_Down, 0);
    EXPECT_EQ(Tree()->XGrid()->Row(), 2);
    EXPECT_GT(refocused, before);
    // Typing a resource code shows the pick list, a bill code the tree again.
    SubWinSetJobByCode("M12");
    EXPECT_TRUE(w->Container()->ListVisible());
    EXPECT_FALSE(Tree()->isVisibleTo(w));
    SubWinSetJobByCode("A20");
    EXPECT_TRUE(Tree()->isVisibleTo(w));
    SubWinForwardKey(Qt::Key_Return, 0);
    QApplication::processEvents();
    EXPECT_FALSE(SubWinOpen());
    EXPECT_EQ(editor.text().toStdString(), "10A20         ");
    EXPECT_TRUE(SubState().SubPicked);
}

TEST(SubWin, DetailLinePickHandsBackItsOwnItem) {
    TwoProjects f;
    std::string got;
    ASSERT_TRUE(InitSubWin("P1", "A20           10", ClassN, SubModeChildPick, ""));
    SubWin().setCaller([] {}, [&](const std::string& key) { got = key; });
    EXPECT_EQ(Cell(1, 1), "10"); // the window begins at the line
    // The list table stands elsewhere (the bill panel last positioned A10).
    ProjSlot(1)->Table(TblNCode2).GoTop();
    SubWinForwardKey(Qt::Key_Return, 0);
    EXPECT_EQ(got, "10A20         ");
}

TEST(SubWin, MemoEditorPicksAChildCode) {
    TwoProjects f;
    MemoSubWinPort* port = CurrentMemoSubWinPort();
    ASSERT_NE(port, nullptr);
    bool looked = false;
    QTimer::singleShot(0, [&] {
        TFM_SubWin* w = CurrentSubWin();
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isModal());
        looked = true;
        // The caller's line is bold: the window opened on A10's line 20 with
        // its item expanded.
        EXPECT_EQ(Cell(1, 1), "A10");
        EXPECT_EQ(Cell(1, 3), "20");
        EXPECT_TRUE(w->C_Sbt_Jib->isVisibleTo(w));
        EXPECT_FALSE(w->C_Sbt_Jib->isEnabled());
        Shot("subwin_mode2.png");
        // Only earlier lines of the same item may be selected.
        Tree()->XGrid()->SetRow(3);
        Key(Qt::Key_Space);
        ASSERT_EQ(f.msgs.shown().size(), 1u);
        EXPECT_TRUE(SubSelectList.items.empty());
        Tree()->XGrid()->SetRow(2);
        Key(Qt::Key_Return);
    });
    TProjInfo& p1 = *ProjSlot(1);
    SubWinPick pick;
    ASSERT_TRUE(port->Run(p1, "A10           20", "S", SubModeMemo, ClassN, pick));
    EXPECT_TRUE(looked);
    EXPECT_TRUE(pick.picked);
    EXPECT_EQ(pick.text, "M1.MLE");
    EXPECT_TRUE(pick.selectedKeys.empty());
    EXPECT_EQ(PickedCodeText(pick.text), "~M1.MLE~");
    EXPECT_FALSE(SubWinOpen());
}

TEST(SubWin, BillPanelCallIsModalAndBrowsesBothProjects) {
    TwoProjects f;
    bool looked = false;
    QTimer::singleShot(0, [&] {
        TFM_SubWin* w = CurrentSubWin();
        ASSERT_NE(w, nullptr);
        looked = true;
        EXPECT_TRUE(w->isModal());
        // A list key in mode 10 leaves the item collapsed.
        EXPECT_EQ(Cell(1, 1), "A10");
        EXPECT_EQ(Cell(1, 2), "A20");
        // Enter on a list item expands it (the pick is by the copy commands here).
        Key(Qt::Key_Return);
        EXPECT_EQ(Cell(1, 2), "10");
        EXPECT_EQ(Cell(1, 3), "20");
        // Selection with Shift+Down over the two lines, in order.
        Tree()->XGrid()->SetRow(2);
        Key(Qt::Key_Down, Qt::ShiftModifier);
        Key(Qt::Key_Down, Qt::ShiftModifier);
        EXPECT_EQ(SubSelectOrder, (std::vector<std::string>{MakeSelectKey(1, ClassN, "A10", 10),
                                                            MakeSelectKey(1, ClassN, "A10", 20)}));
        EXPECT_TRUE(w->C_Sbt_Copy->isEnabled());
        QMenu* menu = w->Container()->PopupMenu();
        w->Container()->RebuildMenu();
        EXPECT_EQ(menu->actions().size(), 19);
        Shot("subwin_mode10.png");
        // The next project: P2's bill, its expanded items of P1 forgotten.
        Key(Qt::Key_Tab);
        EXPECT_EQ(SubState().SubCurSlot, 2);
        EXPECT_EQ(Cell(1, 1), "B10");
        Shot("subwin_mode10_p2.png");
        Key(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(SubState().SubCurSlot, 1);
        Key(Qt::Key_Tab);
        EXPECT_EQ(SubState().SubCurSlot, 2);
        // Esc with a selection only asks; Yes drops it; Esc again closes.
        f.msgs.QueueAnswer(MsgButton::Yes);
        Key(Qt::Key_Escape);
        EXPECT_TRUE(SubSelectList.items.empty());
        EXPECT_TRUE(SubWinOpen());
        Key(Qt::Key_Escape);
    });
    ASSERT_TRUE(InitSubWin("P1", "A10", ClassN, SubModeBillPanel, ""));
    EXPECT_TRUE(looked);
    EXPECT_FALSE(SubWinOpen());
    EXPECT_FALSE(SubState().SubPicked);
}

// A click on a job button (or a project's label) shows its page with the
// keys in it: the arrows move at once, without a Tab first.
TEST(SubWin, ArrowsMoveAfterAClickOnAJobButton) {
    TwoProjects f;
    for (const char* m : {"M1", "M2", "M3"})
        auxtest::Put(*ProjSlot(1), TblMCode, {{"F_CODE", m}});
    std::string before, after;
    bool looked = false;
    QTimer::singleShot(0, [&] {
        TFM_SubWin* w = CurrentSubWin();
        ASSERT_NE(w, nullptr);
        QToolButton* materials = w->JobButtons[3];
        ASSERT_EQ(materials->text(), QString::fromUtf16(u"자재"));
        QTest::mouseClick(materials, Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_TRUE(w->Container()->ListVisible());
        TSubPickList* list = w->Container()->SubLmePanel;
        before = Trim(list->CurrentPickRow().code);
        QWidget* keys = QApplication::focusWidget();
        ASSERT_NE(keys, nullptr);
        auxtest::SendKey(keys, Qt::Key_Down);
        after = Trim(list->CurrentPickRow().code);
        looked = true;
        w->CloseWindow();
    });
    ASSERT_TRUE(InitSubWin("P1", "A10", ClassN, SubModeBillPanel, ""));
    ASSERT_TRUE(looked);
    EXPECT_EQ(before, "M1");
    EXPECT_EQ(after, "M2");
}

TEST(SubWin, ProjectInNoSlotOpensNothing) {
    TwoProjects f;
    EXPECT_FALSE(InitSubWin("NONE", "", ClassN, SubModeBillPanel, ""));
    EXPECT_FALSE(SubWinOpen());
    EXPECT_FALSE(SubWinExists);
}

TEST(SubWin, HeldKeyShowsTheRowOnceAtRelease) {
    TwoProjects f;
    ASSERT_TRUE(InitSubWin("P1", "A10", ClassN, SubModeChildPick, ""));
    TFM_SubWin* w = CurrentSubWin();
    QWidget* grid = Tree()->XGrid();
    EXPECT_EQ(w->C_Lbl_Ma->text(), "100"); // A10's amounts in the row strip
    QKeyEvent first(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(grid, &first);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(grid, &repeat);
    EXPECT_EQ(Tree()->XGrid()->Row(), 3);
    EXPECT_EQ(w->C_Lbl_Ma->text(), "100"); // not yet followed
    QKeyEvent repeatUp(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(grid, &repeatUp);
    EXPECT_EQ(w->C_Lbl_Ma->text(), "100");
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(grid, &up);
    EXPECT_EQ(w->C_Lbl_Ma->text(), ""); // A30: no amounts
    SubWinClose();
    QApplication::processEvents();
    EXPECT_FALSE(SubWinOpen());
}

TEST(SubWin, AddTakesTheListItemsOwnFacilityCode) {
    TwoProjects f;
    TProjInfo& p1 = *ProjSlot(1);
    auto put = [&](int table, const std::string& key, const char* scode) {
        ASSERT_TRUE(SeekExact(p1.Table(table), key));
        xbase::Table& t = p1.Table(table).Data();
        ASSERT_EQ(t.PutString("F_SCODE", scode), vyn::xbase::Status::Ok);
        ASSERT_TRUE(xbase::Done(t.Commit()));
    };
    put(TblNCode2, PadCode("A10"), "S-ITEM");
    put(TblNCode1, DetailKey("A20", 10), "S-LINE"); // the detail table stays here
    std::vector<CodeEntryRequest> asked;
    BoqUiPort ui;
    ui.codeEntry = [&](const CodeEntryRequest& r) {
        asked.push_back(r);
        return EntryResult::NotStored;
    };
    const BoqUiPort old = SetBoqUiPort(ui);
    p1.ClassNo = 1; // procurement delivery: one bill list only
    QTimer::singleShot(0, [&] {
        Key(Qt::Key_Insert); // on the list item A10
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].fillCode, "A10");
        EXPECT_EQ(asked[0].scode, "S-ITEM");
        EXPECT_TRUE(f.msgs.shown().empty());
        // On a detail line the one-list rule of procurement bills refuses.
        Key(Qt::Key_Return); // expands A10
        Tree()->XGrid()->SetRow(2);
        Key(Qt::Key_Insert);
        EXPECT_EQ(asked.size(), 1u);
        ASSERT_EQ(f.msgs.shown().size(), 1u);
        EXPECT_EQ(f.msgs.shown()[0].caption, "경고");
        Key(Qt::Key_Escape);
    });
    ASSERT_TRUE(InitSubWin("P1", "A10", ClassN, SubModeBillPanel, ""));
    SetBoqUiPort(old);
}

// The bill panel's own call (Ctrl+Tab, mode 10) as the user meets it: the
// tree's grid has the keyboard, Enter on a list item opens it, a
// double-click on a line goes to its child code.
TEST(SubWin, BillPanelCallTakesEnterAndDoubleClick) {
    TwoProjects f;
    std::vector<std::string> jumps;
    bool checked = false;
    QTimer::singleShot(0, [&] {
        checked = true;
        TSubNaePanel* tree = Tree();
        tree->OnHistory = [&](int, int job, const std::string& key, int) {
            jumps.push_back(std::to_string(job) + " " + Trim(key));
        };
        QApplication::setActiveWindow(CurrentSubWin());
        QWidget* focus = QApplication::focusWidget();
        EXPECT_EQ(focus, tree->XGrid());
        if (!focus) focus = tree->XGrid();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(focus, &enter);
        EXPECT_EQ(Trim(Cell(1, 2)), "10"); // A10 opened: its line 10 below it
        tree->XGrid()->SetRow(2);
        f.msgs.QueueAnswer(MsgButton::No);
        const QPoint at = tree->XGrid()->CellRect(5, 2).center();
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(at),
                        QPointF(tree->XGrid()->viewport()->mapToGlobal(at)), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->XGrid()->viewport(), &dbl);
        // M1 is no registered material here: the double-click offers it
        EXPECT_TRUE(jumps.empty());
        const std::vector<std::string> said = f.msgs.texts();
        EXPECT_EQ(said.empty() ? std::string() : said.back(),
                  "해당코드는 등록된 코드가 아닙니다.\r\r지금 등록하시겠습니까?");
        Key(Qt::Key_Escape);
    });
    ASSERT_TRUE(InitSubWin("P1", "A10", ClassN, SubModeBillPanel, ""));
    EXPECT_TRUE(checked);
}

// 후삽입 from the bill panel's own call (Ctrl+Tab): once the window has
// closed, the panel's grid has the keys again and the next key moves its
// cursor (nothing would have the focus otherwise).
TEST(SubWin, InsertAfterGivesTheKeysBackToTheBillGrid) {
    TwoProjects f;
    InstallWindowFocusReturn(qApp);
    TNaePanel panel(nullptr, 8);
    panel.SetXA_Vyn(ProjSlot(1));
    panel.OpenJob(ClassN);
    panel.resize(900, 400);
    panel.show();
    QApplication::setActiveWindow(&panel);
    TVynGrid* grid = panel.XGrid();
    grid->setFocus();
    grid->SetRow(1);
    bool inserted = false;
    QTimer::singleShot(0, [&] {
        TFM_SubWin* w = CurrentSubWin();
        ASSERT_NE(w, nullptr);
        QApplication::setActiveWindow(w);
        Key(Qt::Key_Return); // A10 opened
        Tree()->XGrid()->SetRow(2);
        Key(Qt::Key_Space);
        ASSERT_EQ(SubSelectOrder.size(), 1u);
        w->C_Sbt_AddIns->click();
        inserted = true;
    });
    panel.CallSubWin();
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(inserted);
    EXPECT_FALSE(SubWinOpen());
    EXPECT_EQ(f.msgs.texts().back(), "1개 복사 되었습니다.");
    ASSERT_EQ(QApplication::focusWidget(), grid);
    const int row = grid->Row();
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->Row(), row + 1);
}

// The modeless pick window walked as a user walks it: it frees itself on
// close (made with new); Enter moves on in its fields; the paste keys with
// an empty clipboard change no record; every control, page button, cell and
// header clicked, right-clicked and double-clicked, without a crash or a
// modal loop left running.
TEST(SubWin, PickWindowWalk) {
    TwoProjects f;
    InstallPasteGuard(*qApp);
    ASSERT_TRUE(InitSubWin("P1", "A10", ClassN, SubModeChildPick, ""));
    SubWin().setCaller([] {}, [](const std::string&) {});
    QPointer<TFM_SubWin> w = CurrentSubWin();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->testAttribute(Qt::WA_DeleteOnClose));
    QApplication::setActiveWindow(w);
    QApplication::processEvents();
    vyntest::ExpectEnterMovesOn(w);
    ASSERT_TRUE(w);
    if (!w->isVisible()) w->show();
    const auto records = [] {
        std::string all;
        for (int slot : {1, 2})
            all += vyntest::RecordsInPlace(*ProjSlot(slot), {TblNCode1, TblNCode2});
        return all;
    };
    EXPECT_GT(vyntest::CheckEmptyPasteChangesNothing(w, records), 0);
    ASSERT_TRUE(w);

    vyntest::WalkEveryWay(w, [](vyntest::ClickWalk& walk) {
        walk.pagesOf = [](QWidget* window) {
            std::vector<QWidget*> pages;
            if (auto* sub = dynamic_cast<TFM_SubWin*>(window))
                for (QToolButton* b : sub->JobButtons)
                    if (b) pages.push_back(b);
            return pages;
        };
    });
    if (w) w->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w) << "the pick window stays after its close";
    EXPECT_FALSE(SubWinOpen());
}
