/*
 * Drives the resource code panel, mostly its material kind, over a small project table and checks
 * the grid, the price strip, the selection and the stored rows. The fixture fills p1_ with M001 to
 * M040; a test opens a ten-row window on it, acts by key, mouse or command, and compares what the
 * grid shows with what the table holds. Dialogs are answered by callbacks registered before the
 * command that opens them, and calls that leave the panel are caught by ports. Ports, CompareMode,
 * ColumnMoveAfterEdit and the engine settings are shared by the whole process, so a test that
 * changes one puts it back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>

#include "boq/gui/codechangedlg.h"
#include "boq/gui/itemdialogs.h"
#include "boq/itemcopy.h"
#include "boq/subwinport.h"
#include "controls/workgrid.h"
#include "panellayer/gotojob.h"
#include "panellayer/gui/findform.h"
#include "panellayer/gui/gotojobdlg.h"
#include "panellayer/gui/seldisplaywin.h"
#include "panellayer/mainglobals.h"
#include "panellayer/statusnotice.h"
#include "resources/gui/rescodepanel.h"
#include "resources/gui/whenshown.h"
#include "resources/pricedbport.h"
#include "resources/res_fixture.h"
#include "resources/rescopy.h"
#include "xbase/settings.h"

using namespace vyn;

namespace {

// Gives the tests forty materials in p1_, while this SetUp adds nothing to p2_, so a row found
// there later came from a paste or a drop.
class ResPanelTest : public vyntest::ResFixture {
protected:
    void SetUp() override {
        ResFixture::SetUp();
        TVynTable& m = p1_->Table(TblMCode);
        // The three prices cover the display cases: a thousands separator, a zero, and a fraction.
        AddRow(m, {{"F_CODE", "M001"},
                   {"F_CODE1", "M001"},
                   {"F_DES", "철근"},
                   {"F_MA1", "1200"},
                   {"F_MA2", "0"},
                   {"F_MA3", "1500.5"}});
        // A second price of 80 sets this row apart from the ones after it, which have none; the
        // held-key test relies on that.
        AddRow(m, {{"F_CODE", "M002"}, {"F_DES", "시멘트"}, {"F_SCODE", "123"}, {"F_MA2", "80"}});
        // The zero padding gives M003, M010 and M040, so the order by code is the order of adding,
        // and record number n holds the n-th code.
        for (int i = 3; i <= 40; ++i)
            AddRow(m, {{"F_CODE", "M" + std::string(i < 10 ? "00" : "0") + std::to_string(i)},
                       {"F_DES", "자재"}});
        // The strip test expects price 3 in red and price 1 not, which follows from this choice.
        p1_->AcostMa = 3;
    }
    // The project must be set before OpenJob reads its rows. The panel has no parent, so the
    // returned pointer owns it, and with ten rows it starts on M001 to M010.
    std::unique_ptr<TMCodePanel> Open(TProjInfo& p, int rows = 10) {
        auto panel = std::make_unique<TMCodePanel>(nullptr, rows);
        panel->resize(900, 420);
        panel->SetXA_Vyn(&p);
        panel->show();
        panel->OpenJob(3);
        return panel;
    }
    // Goes from the role to its place in the column list and from there to the grid column, so the
    // tests do not depend on column numbers. Data rows count from 1.
    static std::string Cell(TResCodePanel& panel, ResColRole role, int row) {
        return panel.XGrid()->CellText(panel.GridCol(ResColumnIndex(ResKind::Material, role)), row);
    }
    static int Col(TResCodePanel& panel, ResColRole role) {
        return panel.GridCol(ResColumnIndex(ResKind::Material, role));
    }
    // The centre of a cell, in the coordinates of the grid's viewport, where the mouse events are
    // sent.
    static QPoint At(TResCodePanel& panel, int col, int row) {
        return panel.XGrid()->CellRect(col, row).center();
    }
    // The selected codes, trimmed, in order, joined by ",".
    static std::string Selected(TResCodePanel& panel) {
        std::vector<std::string> keys = panel.TSelectList.items;
        std::sort(keys.begin(), keys.end());
        std::string out;
        for (const std::string& k : keys)
            out += (out.empty() ? "" : ",") + TrimRight(k);
        return out;
    }
    // Built by hand because Qt passes held buttons in the second button argument, while the first
    // is NoButton for a move. Without LeftButton there, the move would look like plain hovering
    // and could start no drag.
    static void MoveHeld(QWidget* w, QPoint at) {
        QMouseEvent ev(QEvent::MouseMove, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::NoButton,
                       Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &ev);
    }
};

TEST_F(ResPanelTest, ShowsRowsStripAndPages) {
    auto panel = Open(*p1_);
    TVynGrid& g = *panel->XGrid();
    EXPECT_EQ(Cell(*panel, ResColRole::Code, 1), "M001");
    EXPECT_EQ(Cell(*panel, ResColRole::Letter, 1), "J");
    EXPECT_EQ(Cell(*panel, ResColRole::Letter, 2), "U");
    EXPECT_EQ(
        g.CellText(panel->GridCol(ResColumnIndex(ResKind::Material, ResColRole::Price, 2)), 1),
        "0"); // zero shown in the cell
    // The first argument is the price number, counted from 1, so these lines read F_MA1, F_MA2 and
    // F_MA3 of M001.
    EXPECT_EQ(panel->PriceText(1, 0), "1,200");
    EXPECT_EQ(panel->PriceText(2, 0), ""); // ... and empty in the strip
    EXPECT_EQ(panel->PriceText(3, 0), "1,500.5");
    EXPECT_TRUE(panel->PriceRed(3));
    EXPECT_FALSE(panel->PriceRed(1));
    panel->ToggleRowSelection(2);
    if (const char* dir = std::getenv("VYN_SHOT_DIR"))
        panel->grab().save(QString::fromLatin1(dir) + "/mcodepanel.png");

    // Paging past the end shows the last record alone on row 1.
    g.SetRow(10);
    // Five pages of ten rows are more than the forty records hold, so the last keys run past the
    // end.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(&g, Qt::Key_PageDown);
    EXPECT_EQ(Cell(*panel, ResColRole::Code, 1), "M040");
    EXPECT_EQ(Cell(*panel, ResColRole::Code, 2), "");
}

TEST_F(ResPanelTest, GridHoldsItsWindowRowsWhole) {
    // the full window of rows in a panel asked to be too short for it
    auto panel = std::make_unique<TMCodePanel>(nullptr, CodeRowLast);
    panel->SetXA_Vyn(p1_);
    panel->resize(900, 300);
    panel->show();
    panel->OpenJob(3);
    // Lets the pending layout work finish before the heights are measured.
    QApplication::processEvents();
    const TVynGrid& g = *panel->XGrid();
    EXPECT_GE(g.height(), PanelGridHeight(g));
    // Row indexes start at 0 with the heading, so the last one is RowCount() - 1; it must be fully
    // visible although 300 pixels were asked for.
    EXPECT_EQ(g.Core().LastFullVisibleRow(), g.RowCount() - 1);
    EXPECT_EQ(Cell(*panel, ResColRole::Code, CodeRowLast), "M030");
    if (const char* dir = std::getenv("VYN_SHOT_DIR"))
        panel->grab().save(QString::fromLatin1(dir) + "/mcodepanel-full.png");
}

TEST_F(ResPanelTest, InsertTypeEnterAndEscOnAnAddedRow) {
    auto panel = Open(*p1_);
    TVynGrid& g = *panel->XGrid();
    panel->AddRecord();
    ASSERT_TRUE(g.EditorMode());
    // The new row goes below the current one: the cursor was on row 1, so it opens on row 2.
    EXPECT_EQ(g.Row(), 2);
    QTest::keyClicks(g.InplaceEditor(), "m100");
    QTest::keyClick(g.InplaceEditor(), Qt::Key_Return);
    // The code typed as m100 is stored in capitals.
    EXPECT_FALSE(Read(p1_->Table(TblMCode), "M100").empty());
    EXPECT_EQ(Cell(*panel, ResColRole::Code, 2), "M100");

    // The first half left M100 on row 2, below M001. Going to M001 rebuilds the window in code
    // order, so M002 is on row 2 again before the next row is added.
    panel->GotoKey("M001", 0, 1);
    g.SetRow(1);
    panel->AddRecord();
    ASSERT_TRUE(g.EditorMode());
    EXPECT_EQ(Cell(*panel, ResColRole::Code, 3), "M002"); // the rows below moved down
    QTest::keyClicks(g.InplaceEditor(), "m101");
    QTest::keyClick(g.InplaceEditor(), Qt::Key_Escape);
    // Esc drops the typed code together with its row: nothing reaches the table.
    EXPECT_TRUE(Read(p1_->Table(TblMCode), "M101").empty());
    EXPECT_EQ(Cell(*panel, ResColRole::Code, 2), "M002"); // the added row is gone
}

TEST_F(ResPanelTest, CopyKeepsItsKeysAndPastesIntoTheOtherProject) {
    auto from = Open(*p1_);
    from->ToggleRowSelection(1);
    from->CopySelection();
    from->ToggleRowSelection(2); // later selections do not change what is pasted
    // Answers the question for copy conditions with the defaults, so the paste goes on without a
    // dialog. It must be in place before PasteSelection and is taken out afterwards, as it would
    // otherwise stay for later tests.
    vyn::SetMaterialConditionPort([](bool, CopyConditions& out) {
        out = CopyConditions{};
        return true;
    });
    auto to = Open(*p2_);
    to->PasteSelection();
    vyn::SetMaterialConditionPort({});
    EXPECT_FALSE(Read(p2_->Table(TblMCode), "M001").empty());
    // M002 was selected after the copy, so it must not arrive.
    EXPECT_TRUE(Read(p2_->Table(TblMCode), "M002").empty());
    EXPECT_EQ(Cell(*to, ResColRole::Code, 1), "M001");
}

TEST_F(ResPanelTest, DeleteWithNothingSelectedTakesTheCurrentRow) {
    // With this setting the engine skips records marked as deleted.
    xbase::EngineSettings().deleted = true; // as the program runs
    auto panel = Open(*p1_);
    panel->XGrid()->SetRow(2);
    // Queued first, because DeleteRecord asks for confirmation before it deletes.
    msgs_.QueueAnswer(MsgButton::Yes);
    panel->DeleteRecord();
    EXPECT_TRUE(Read(p1_->Table(TblMCode), "M002").empty());
    EXPECT_TRUE(panel->TSelectList.items.empty());
    // The rows below close up, so M003 takes the place of M002.
    EXPECT_EQ(Cell(*panel, ResColRole::Code, 2), "M003");
    xbase::EngineSettings().deleted = false;
}

TEST_F(ResPanelTest, DialogCommandsOpenTheirWindows) {
    auto panel = Open(*p1_);
    EXPECT_EQ(panel->property("helpContext").toInt(), 30300);
    panel->BulkUpdate(); // nothing selected
    EXPECT_EQ(msgs_.shown().back().text, "선택된 데이타가 없습니다.");

    // Condition select "전  체": the material panel adds to its own selection.
    panel->ToggleRowSelection(2);
    // Registered before the command: SelectByCondition returns after its dialog has closed, so
    // nothing written below it could press the buttons.
    vyntest::WhenShown<TFM_SelDisplay>([](TFM_SelDisplay* d) {
        d->C_Rbt_All->setChecked(true);
        d->C_Bbt_Ok->click();
    });
    panel->SelectByCondition();
    // M002 was selected beforehand and is counted once: 40 keys, not 41.
    EXPECT_EQ(panel->TSelectList.items.size(), 40u);

    // Find: the window restarts at the found record, the found codes join
    // the selection once.
    panel->TSelectList.items = {FitBytes("M001", 12)};
    vyntest::WhenShown<TFm_Find>([](TFm_Find* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral(u"[자재] 찾기"));
        // The dialog reports through these globals, so setting them and accepting stands in for a
        // real search. Record 5 is M005, since the rows were added in code order.
        FindDone = true;
        FindRecNo = 5;
        FindKeyList->assign({"M001", "M006", "M006"});
        d->accept();
    });
    panel->FindCode();
    EXPECT_EQ(Cell(*panel, ResColRole::Code, 1), "M005");
    // M001 was there already and M006 came twice, yet each appears once.
    EXPECT_EQ(Selected(*panel), "M001,M006");

    // Code change of the selection: renamed, the selection emptied.
    panel->TSelectList.items = {FitBytes("M002", 12)};
    vyntest::WhenShown<TFM_CodeChAdd>([](TFM_CodeChAdd* d) {
        // Puts the new code for the single selected row into the dialog's grid; the button then
        // carries out the renaming.
        d->C_Sgd_CodeCh->SetCellText(3, 1, "M902");
        d->BitBtn1->click();
    });
    panel->ChangeCode();
    EXPECT_TRUE(panel->TSelectList.items.empty());
    EXPECT_TRUE(Read(p1_->Table(TblMCode), "M002").empty());
    // The name moved along with the code: the row was renamed, not created anew.
    EXPECT_EQ(Read(p1_->Table(TblMCode), "M902")["F_DES"], "시멘트");

    // Self copy of the current row under a new code.
    panel->GotoKey("M003", 0, 1);
    panel->XGrid()->SetRow(1);
    vyntest::WhenShown<TFm_SelfCopy>([](TFm_SelfCopy* d) {
        EXPECT_EQ(d->C_Edt_Code->text(), "M003");
        d->C_Edt_Code->setText("M903");
        d->C_Bbt_Ok->click();
    });
    panel->SelfCopy();
    EXPECT_EQ(Read(p1_->Table(TblMCode), "M903")["F_DES"], "자재");

    // Job select: the chosen job and key go to the recent-position jump, row 5.
    std::vector<std::string> jumps;
    // Catches the jump instead of letting it happen, and notes slot, job and row as text.
    panel->OnHistory = [&](TWorkPanel*, int slot, int job, const std::string&, int row) {
        jumps.push_back(std::to_string(slot) + "/" + std::to_string(job) + "/" +
                        std::to_string(row));
    };
    vyntest::WhenShown<TFm_SelectJob>([](TFm_SelectJob* d) {
        d->C_LsB_SelectJob->setCurrentRow(0);
        d->C_Bbt_Ok->click();
    });
    panel->SelectJob();
    // One jump, from slot 1 to the first job in the list, aimed at row 5.
    EXPECT_EQ(jumps, (std::vector<std::string>{"1/" + std::to_string(SelectJobJob) + "/5"}));
}

TEST_F(ResPanelTest, SubWindowStartsAtTheRowOrTheKindsKey) {
    auto panel = Open(*p1_);
    // Unfilled: the auxiliary window's notice, the window re-read.
    panel->CallSubWin();
    EXPECT_NE(msgs_.shown().back().text.find("준비 중인 기능입니다."), std::string::npos);

    std::vector<std::string> calls;
    SubWinPort port;
    // Notes its arguments as one line of text and reports success, so no window opens.
    port.initSubWin = [&](const std::string& project, const std::string& key, int cls, int mode,
                          const std::string& tag) {
        calls.push_back(project + "|" + key + "|" + std::to_string(cls) + "|" +
                        std::to_string(mode) + "|" + tag);
        return true;
    };
    const SubWinPort old = SetSubWinPort(port);
    panel->XGrid()->SetRow(2);
    panel->CallSubWin();
    // With no current row there is no code to pass on, so the key falls back to the start key of
    // the kind, "G/" padded with blanks.
    TGCodePanel expense(nullptr, 10); // an empty table: the kind's start key
    expense.SetXA_Vyn(p1_);
    expense.OpenJob(5);
    expense.CallSubWin();
    // Put back before the checks, because the port's function refers to the local list of calls.
    SetSubWinPort(old);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"P1|" + PadCode("M002") + "|3|20|", "P1|G/    |5|20|"}));
}

TEST_F(ResPanelTest, F10HandsTheKeyToTheMainMenu) {
    QMainWindow main;
    QMenu* menu = main.menuBar()->addMenu(QStringLiteral("File"));
    menu->addAction(QStringLiteral("Quit"));
    // The main window is the parent and deletes the panel, so it is not held by a smart pointer.
    auto* panel = new TMCodePanel(&main, 10);
    main.setCentralWidget(panel);
    panel->SetXA_Vyn(p1_);
    main.show();
    panel->OpenJob(3);
    QTest::keyClick(panel->XGrid(), Qt::Key_F10);
    // The key went to the grid, yet the menu bar has its first menu active, so the grid passed F10
    // on.
    EXPECT_EQ(main.menuBar()->activeAction(), menu->menuAction());
}

TEST_F(ResPanelTest, PriceDatabaseCommandsGoThroughThePort) {
    auto panel = Open(*p1_);
    // Needed by the bulk update, which without a selection would stop at its message and not get
    // as far as the port.
    panel->ToggleRowSelection(1);
    using Cmd = void (TResCodePanel::*)();
    // Pairs each command with the caption that its notice must contain.
    const std::pair<Cmd, const char*> unfilled[] = {
        {&TResCodePanel::CallPriceDb, "DB호출"},
        {&TResCodePanel::BulkUpdate, "일괄갱신"},
        {&TResCodePanel::UpdateAppliedPrice, "적용단가갱신"},
        {&TResCodePanel::ShowMaterialBook, "자재조서"},
    };
    for (const auto& [cmd, caption] : unfilled) {
        // Emptied first, so the text read afterwards was set by this command and not by the one
        // before.
        SetStatusText(StatusPanelHint, "");
        (panel.get()->*cmd)();
        EXPECT_EQ(StatusText(StatusPanelHint), NotReadyText(caption)) << caption;
    }

    // Filled: each entry gets the project, the selection and the table; an
    // entry that changed rows has the window re-read.
    std::vector<std::string> calls;
    // Changes the name of M001 directly in the table, without telling the panel, so the grid can
    // show it only after reading its window again. The lambda returns nothing because ASSERT
    // leaves by a plain return.
    auto rename = [&](TProjInfo& p, const char* des) {
        TVynTable& t = p.Table(TblMCode);
        ASSERT_TRUE(SeekExact(t, FitBytes("M001", 12)));
        ASSERT_EQ(t.Data().PutString(t.Data().FieldIndex("F_DES"), des), vyn::xbase::Status::Ok);
        ASSERT_TRUE(xbase::Done(t.Data().Commit()));
    };
    PriceDbPort port;
    port.materialDb = [&](TProjInfo& p, const KeyList& k, int mode) {
        calls.push_back("db " + p.Code + " " + TrimRight(k.items.at(0)) + " " +
                        std::to_string(mode));
        rename(p, "가격갱신");
        // True means that rows were changed, which makes the panel read its window again; the
        // entries that return false change none.
        return true;
    };
    port.bulkUpdate = [&](TProjInfo&, const KeyList& k, int table) {
        calls.push_back("bulk " + std::to_string(k.items.size()) + " " + std::to_string(table));
        return false;
    };
    port.materialBook = [&](TProjInfo& p, uint32_t recNo) {
        calls.push_back("book " + std::to_string(recNo));
        rename(p, "조서");
        return true;
    };
    port.appliedPriceUpdate = [&](TProjInfo&, const KeyList&) {
        calls.push_back("applied");
        return false;
    };
    const PriceDbPort old = SetPriceDbPort(port);
    panel->CallPriceDb();
    EXPECT_EQ(Cell(*panel, ResColRole::Des, 1), "가격갱신");
    panel->BulkUpdate();
    panel->UpdateAppliedPrice();
    // The book entry gets the record number of the current row: row 2 holds the second record
    // added, hence "book 2" below.
    panel->XGrid()->SetRow(2);
    panel->ShowMaterialBook();
    EXPECT_EQ(Cell(*panel, ResColRole::Des, 1), "조서");
    SetPriceDbPort(old);
    // The order of the calls is checked too, along with what was passed: one selected key for the
    // bulk update, and M001 for the database call.
    EXPECT_EQ(calls, (std::vector<std::string>{"db P1 M001 0", "bulk 1 6", "applied", "book 2"}));
}

// Gestures from a fresh window on M001..M010: (gesture, row) steps → selection.
TEST_F(ResPanelTest, SelectionGestures) {
    struct Step {
        const char* gesture; // "ctrl", "shift" (clicks), "space", "shift+down" (keys)
        int row;
    };
    // A run of gestures with the selection and the cursor row expected at its end.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* selected;
        int cursor;
    };
    // Third case: ctrl on 2 sets the start of the run, ctrl on 5 adds M005, and shift on 4
    // replaces the lot with rows 2 to 4, so M005 is gone. Space case: row 1 goes on, row 2 goes
    // on, row 1 goes off again, which leaves M002 and moves the cursor to row 2.
    const Case cases[] = {
        {"shift alone selects the row", {{"shift", 3}}, "M003", 3},
        {"a second shift selects the run", {{"shift", 3}, {"shift", 6}}, "M003,M004,M005,M006", 6},
        {"the run starts at the first key and drops the rest",
         {{"ctrl", 2}, {"ctrl", 5}, {"shift", 4}},
         "M002,M003,M004",
         4},
        {"a run upward", {{"shift", 6}, {"shift", 4}}, "M004,M005,M006", 4},
        {"ctrl twice unselects", {{"ctrl", 4}, {"ctrl", 4}}, "", 4},
        {"space toggles the row and moves down",
         {{"space", 1}, {"space", 2}, {"space", 1}},
         "M002",
         2},
        {"shift+down selects the rows it leaves",
         {{"shift+down", 1}, {"shift+down", 2}, {"shift+down", 3}},
         "M001,M002,M003",
         4},
    };
    for (const Case& c : cases) {
        // A fresh panel for each case, so neither the selection nor the start of a run carries
        // over.
        auto panel = Open(*p1_);
        TVynGrid& g = *panel->XGrid();
        for (const Step& st : c.steps) {
            const std::string what = st.gesture;
            if (what == "ctrl" || what == "shift") {
                QTest::mouseClick(g.viewport(), Qt::LeftButton,
                                  what == "ctrl" ? Qt::ControlModifier : Qt::ShiftModifier,
                                  At(*panel, Col(*panel, ResColRole::Des), st.row));
            } else {
                // Keys act on the current row, so it is set first; a click brings its own row
                // along.
                g.SetRow(st.row);
                QTest::keyClick(&g, what == "space" ? Qt::Key_Space : Qt::Key_Down,
                                what == "space" ? Qt::NoModifier : Qt::ShiftModifier);
            }
            QApplication::processEvents();
        }
        EXPECT_EQ(Selected(*panel), c.selected) << c.name;
        EXPECT_EQ(g.Row(), c.cursor) << c.name;
    }
    // In comparison mode no selection survives a row change.
    auto panel = Open(*p1_);
    panel->ToggleRowSelection(1);
    // Set after row 1 was selected. Outside this mode the ctrl click on row 3 would leave M001 and
    // M003 selected; here both are gone.
    CompareMode = true;
    QTest::mouseClick(panel->XGrid()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      At(*panel, Col(*panel, ResColRole::Des), 3));
    CompareMode = false;
    EXPECT_EQ(Selected(*panel), "");
}

TEST_F(ResPanelTest, HeldKeyMovesQuietlyAndShowsTheRowOnRelease) {
    auto panel = Open(*p1_);
    TVynGrid& g = *panel->XGrid();
    std::vector<int> shown;
    // Collects the rows the panel reports, so an empty list means that it kept quiet.
    panel->OnSelectCol = [&](TVynGrid*, int, int row, bool) { shown.push_back(row); };
    g.SetRow(2);
    QApplication::processEvents();
    EXPECT_EQ(panel->PriceText(2, 0), "80");
    // The move to row 2 was reported as well; the list is cleared to count from here.
    shown.clear();
    // Presses without a release stand for a key held down: from row 2 the cursor gets to row 5.
    for (int i = 0; i < 3; ++i)
        QTest::keyPress(&g, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(g.Row(), 5);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(panel->PriceText(2, 0), "80"); // the strip waits for the release
    QTest::keyRelease(&g, Qt::Key_Down);
    // One report for the whole move, with the final row, although three rows were passed.
    EXPECT_EQ(shown, std::vector<int>{5});
    // M005 has no second price, so the strip has left M002 behind.
    EXPECT_EQ(panel->PriceText(2, 0), "");

    // At the window's edge the window scrolls quietly as well.
    g.SetRow(10);
    QApplication::processEvents();
    shown.clear();
    for (int i = 0; i < 3; ++i)
        QTest::keyPress(&g, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(Cell(*panel, ResColRole::Code, 1), "M004");
    EXPECT_TRUE(shown.empty());
    QTest::keyRelease(&g, Qt::Key_Down);
    EXPECT_EQ(shown, std::vector<int>{10});
}

// (move to the next column, column, row) → where the cursor goes after a
// committed edit of that cell.
TEST_F(ResPanelTest, MoveAfterEditBothWaysAndF7) {
    // One edit: the direction setting, the cell, the expected cursor position, and whether text is
    // typed before Enter.
    struct Case {
        bool nextColumn;
        ResColRole role;
        int row;
        const char* code; // the edited row's code
        // -1 stands for the edited column and -2 for the one to its right; other values are taken
        // as the grid column itself.
        int toCol;        // 0: the first column
        int toRow;
        bool typed;
    };
    // Third case: the remark column is the last, so moving right wraps to column 1 of the next
    // row. Fourth case: row 10 is the bottom of the window, so the rows move up and the cursor row
    // stays 10.
    const Case cases[] = {
        {false, ResColRole::Des, 2, "M002", -1, 3, true},
        {true, ResColRole::Des, 2, "M002", -2, 2, true},
        {true, ResColRole::Bigo, 2, "M002", 1, 3, true},
        {false, ResColRole::Size, 10, "M010", -1, 10, true}, // the window scrolls a row
        {true, ResColRole::Des, 3, "M003", -2, 3, false},    // unchanged moves too
    };
    for (const Case& c : cases) {
        auto panel = Open(*p1_);
        TVynGrid& g = *panel->XGrid();
        // Switches from row selection to cell editing, without which the editor would not open.
        panel->ToggleMode();
        // A global that outlives the panel, so it is set anew for each case.
        ColumnMoveAfterEdit = c.nextColumn;
        const int col = Col(*panel, c.role);
        g.SetCol(col);
        g.SetRow(c.row);
        g.ShowEditor();
        ASSERT_TRUE(g.EditorMode());
        // Typing replaces the cell's text: the second case edits the name that the first one set
        // to "xy" and still expects "xy", not "xyxy".
        if (c.typed) QTest::keyClicks(g.InplaceEditor(), "xy");
        QTest::keyClick(g.InplaceEditor(), Qt::Key_Return);
        QApplication::processEvents();
        // Turns the codes into a column, for example -2 with the name column into the column after
        // it.
        const int toCol = c.toCol == -1 ? col : c.toCol == -2 ? col + 1 : c.toCol;
        EXPECT_EQ(g.Col(), toCol) << c.code << " " << int(c.role);
        EXPECT_EQ(g.Row(), c.toRow) << c.code << " " << int(c.role);
        if (c.typed)
            EXPECT_EQ(Read(p1_->Table(TblMCode),
                           c.code)[ResColumnAt(ResKind::Material,
                                               ResColumnIndex(ResKind::Material, c.role))
                                       ->field],
                      "xy");
        // After scrolling by one row the window shows M002 to M011, so row 10 now holds M011.
        if (c.row == 10) EXPECT_EQ(Cell(*panel, ResColRole::Code, 10), "M011");
    }
    // Guards the wrapping case above, which holds as long as this column is the last. The index
    // counts from 1, so it equals the number of columns.
    EXPECT_EQ(ResColumnIndex(ResKind::Material, ResColRole::Bigo),
              int(ResKindOf(ResKind::Material).columns.size())); // the last column

    // F7 switches the direction in cell-edit mode only.
    auto panel = Open(*p1_);
    ColumnMoveAfterEdit = false;
    QTest::keyClick(panel->XGrid(), Qt::Key_F7);
    EXPECT_FALSE(ColumnMoveAfterEdit);
    panel->ToggleMode();
    QTest::keyClick(panel->XGrid(), Qt::Key_F7);
    EXPECT_TRUE(ColumnMoveAfterEdit);
    // A second press switches back, which also leaves the global at false for the tests that
    // follow.
    QTest::keyClick(panel->XGrid(), Qt::Key_F7);
    EXPECT_FALSE(ColumnMoveAfterEdit);
}

TEST_F(ResPanelTest, RefusedCodeReopensTheEditorOnItsCell) {
    auto panel = Open(*p1_);
    TVynGrid& g = *panel->XGrid();
    panel->ToggleMode();
    const int code = Col(*panel, ResColRole::Code);
    g.SetCol(code);
    g.SetRow(2);
    g.ShowEditor();
    // Typed in small letters, it still collides with M001, so the comparison is made on the
    // capitalised code.
    QTest::keyClicks(g.InplaceEditor(), "m001");
    QTest::keyClick(g.InplaceEditor(), Qt::Key_Return);
    EXPECT_EQ(msgs_.shown().back().text, "동일한 코드가 존재합니다.");
    ASSERT_TRUE(g.EditorMode());
    EXPECT_EQ(g.Col(), code);
    EXPECT_EQ(g.Row(), 2);
    // The editor comes back with the stored code, not the refused one, and the table still has
    // M002.
    EXPECT_EQ(g.InplaceEditor()->text(), QStringLiteral("M002"));
    EXPECT_FALSE(Read(p1_->Table(TblMCode), "M002").empty());
    QTest::keyClick(g.InplaceEditor(), Qt::Key_Escape);
    EXPECT_FALSE(g.EditorMode());
    EXPECT_EQ(Cell(*panel, ResColRole::Code, 2), "M002");

    // On an added row the refused code is emptied and the editor reopened.
    panel->AddRecord();
    QTest::keyClicks(g.InplaceEditor(), "m003");
    QTest::keyClick(g.InplaceEditor(), Qt::Key_Return);
    EXPECT_EQ(msgs_.shown().back().text, "동일한 코드가 존재합니다.");
    ASSERT_TRUE(g.EditorMode());
    // Added below row 2. This row has no stored code to go back to, so the editor is empty rather
    // than showing an old value.
    EXPECT_EQ(g.Row(), 3);
    EXPECT_EQ(g.InplaceEditor()->text(), QString());
}

// A letter in a price: typed as it comes, refused at the commit with the
// grids' message, corrected in place and stored by Enter.
TEST_F(ResPanelTest, BadPriceIsCorrectedInPlace) {
    auto panel = Open(*p1_);
    TVynGrid& g = *panel->XGrid();
    panel->ToggleMode();
    const int price = panel->GridCol(ResColumnIndex(ResKind::Material, ResColRole::Price, 2));
    g.SetCol(price);
    g.SetRow(1);
    g.ShowEditor();
    ASSERT_TRUE(g.EditorMode());
    // Selects the old 0, so that the typed text replaces it.
    g.InplaceEditor()->selectAll();
    // Messages are counted from here, so the two checks below tell typing, which shows none, from
    // Enter, which shows one.
    const size_t before = msgs_.shown().size();
    QTest::keyClicks(g.InplaceEditor(), "3o0");
    EXPECT_EQ(msgs_.shown().size(), before); // no box while typing
    EXPECT_EQ(g.InplaceEditor()->text(), QStringLiteral("3o0"));
    QTest::keyClick(g.InplaceEditor(), Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(msgs_.shown().size(), before + 1);
    EXPECT_EQ(msgs_.shown().back().text, "입력[3o0]이 잘못되어 습니다.");
    ASSERT_TRUE(g.EditorMode());
    EXPECT_EQ(g.Col(), price);
    EXPECT_EQ(g.InplaceEditor()->text(), QStringLiteral("3o0"));
    // The cursor is at the end of 3o0: Left puts it before the last 0, Backspace removes the o and
    // leaves 30, and the 0 typed between makes 300.
    QTest::keyClick(g.InplaceEditor(), Qt::Key_Left);
    QTest::keyClick(g.InplaceEditor(), Qt::Key_Backspace);
    QTest::keyClick(g.InplaceEditor(), Qt::Key_0); // 300
    QTest::keyClick(g.InplaceEditor(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(msgs_.shown().size(), before + 1);
    EXPECT_FALSE(g.EditorMode());
    // The field is stored with six decimals, so the text read back is longer than the one typed.
    EXPECT_EQ(Read(p1_->Table(TblMCode), "M001")["F_MA2"], "300.000000");
}

TEST_F(ResPanelTest, DragsDropsAndTheProjectButton) {
    auto from = Open(*p1_);
    auto to = Open(*p2_);
    // A panel of another kind on the same target project, there to turn the material rows down.
    TLCodePanel labour(nullptr, 10);
    labour.SetXA_Vyn(p2_);
    vyn::SetMaterialConditionPort([](bool, CopyConditions& out) {
        out = CopyConditions{};
        return true;
    });
    from->ToggleRowSelection(1);
    int drags = 0;
    // Called in place of the blocking drag loop once a drag starts; it gets the data and can drop
    // it at once, while the mouse button still counts as pressed.
    from->DragRunner = [&](QMimeData& mime) {
        ++drags;
        EXPECT_EQ(mime.data(QString::fromLatin1(BoqMimeGridRows)).toStdString(), "MCODE\n3\n1");
        EXPECT_FALSE(labour.AcceptsDrop(mime)); // a grid of another kind
        ASSERT_TRUE(to->AcceptsDrop(mime));
        to->DropAt(mime, At(*to, 2, 3));
    };
    // (press column, row, move by) → a drag starts.
    struct Case {
        int col, row, dx, dy;
        bool starts;
    };
    // The drag starts at a distance of 5 pixels in either direction; 4 is not enough. The last two
    // cases move far enough but begin on an unselected row or outside the mark column.
    const Case cases[] = {
        {0, 1, 4, 0, false}, {0, 1, 0, 4, false}, {0, 1, 5, 0, true},
        {0, 1, 0, 5, true},  {0, 2, 9, 9, false}, // a row that is not selected
        {2, 1, 9, 9, false},                      // not the mark cell
    };
    QWidget* vp = from->XGrid()->viewport();
    for (const Case& c : cases) {
        // The counter runs on through the cases, so the difference is what belongs to this one.
        const int before = drags;
        const QPoint p = At(*from, c.col, c.row);
        QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, p);
        MoveHeld(vp, p + QPoint(c.dx, c.dy));
        QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, p + QPoint(c.dx, c.dy));
        EXPECT_EQ(drags - before, c.starts ? 1 : 0)
            << c.col << "," << c.row << " " << c.dx << "," << c.dy;
    }
    EXPECT_FALSE(Read(p2_->Table(TblMCode), "M001").empty()); // pasted into the other project
    EXPECT_EQ(Cell(*to, ResColRole::Code, 1), "M001");
    EXPECT_EQ(DragInfo.TableName, ""); // the drag ended

    // Dropped on a project button: the kind's copy into that project.
    from->ToggleRowSelection(2);
    from->DragRunner = [&](QMimeData&) {
        // The table name decides: the material table is copied into the project, and a name that
        // is no resource table is refused.
        EXPECT_TRUE(DropResRowsOnProject(*p2_, "MCODE"));
        EXPECT_FALSE(DropResRowsOnProject(*p2_, "FILE2"));
    };
    const QPoint p = At(*from, 0, 2);
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, p);
    MoveHeld(vp, p + QPoint(0, 8));
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, p + QPoint(0, 8));
    EXPECT_FALSE(Read(p2_->Table(TblMCode), "M002").empty());
    vyn::SetMaterialConditionPort({});

    // A project button dropped on the grid sets that project on the screen's quarter.
    std::vector<std::string> screens;
    // Joins slot and quarter into one text, such as "3BR".
    to->OnScreenSet = [&](int slot, const std::string& q) {
        screens.push_back(std::to_string(slot) + q);
    };
    QMimeData button;
    // The button's data is the slot number as text, which comes back as the 3 in the results.
    button.setData(QString::fromLatin1(BoqMimeProjectButton), "3");
    QWidget* tvp = to->XGrid()->viewport();
    // Three quarters across and down lies in the lower right quarter and gives BR; the point (5,
    // 5) used further down lies in the upper left and gives TL.
    const QPoint lowerRight(tvp->width() * 3 / 4, tvp->height() * 3 / 4);
    // The enter event goes first, as in a real drag, and must be accepted for a drop to follow.
    QDragEnterEvent enter(lowerRight, Qt::CopyAction, &button, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tvp, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(lowerRight), Qt::CopyAction, &button, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tvp, &drop);
    to->DropAt(button, QPoint(5, 5));
    EXPECT_EQ(screens, (std::vector<std::string>{"3BR", "3TL"}));
}

} // namespace

// Cell mode with no editor open: Esc goes back to row-select mode, the
// editor's Esc only closes the editor; Ctrl+D there deletes nothing and
// says why (삭제 needs row-select mode); in row-select mode it deletes.
// Every key goes where the keyboard sends it, to the focused control, so a
// lost focus fails here as it would for the user.
TEST_F(ResPanelTest, CellModeEscAndDelete) {
    xbase::EngineSettings().deleted = true;
    auto panel = Open(*p1_);
    // Without an active window QApplication::focusWidget() would be null and the key helper below
    // would fail.
    QApplication::setActiveWindow(panel.get());
    TVynGrid& g = *panel->XGrid();
    // Looks up the focus at each press instead of naming a widget. The ASSERT leaves the lambda
    // alone, not the test.
    auto press = [](Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key, mods);
    };
    g.setFocus();
    g.SetRow(2);
    panel->EditRecord(); // 수정 (F7): cell mode
    ASSERT_FALSE(panel->RowSelect());
    ASSERT_FALSE(g.EditorMode());
    EXPECT_EQ(QApplication::focusWidget(), &g);
    press(Qt::Key_D, Qt::ControlModifier);
    EXPECT_FALSE(Read(p1_->Table(TblMCode), "M002").empty());
    ASSERT_FALSE(msgs_.shown().empty());
    // The last message must be the explanation for cell mode, not a question whether to delete.
    EXPECT_EQ(msgs_.shown().back().text, CellModeDeleteText);
    EXPECT_EQ(QApplication::focusWidget(), &g);
    press(Qt::Key_Escape);
    EXPECT_TRUE(panel->RowSelect());

    panel->EditRecord();
    g.ShowEditor();
    ASSERT_TRUE(g.EditorMode());
    EXPECT_EQ(QApplication::focusWidget(), g.InplaceEditor());
    press(Qt::Key_Escape); // the editor closes
    EXPECT_FALSE(g.EditorMode());
    // The first Esc was used up by the editor, so the panel is still in cell mode; the focus must
    // be back on the grid for the second one to arrive.
    EXPECT_FALSE(panel->RowSelect());
    EXPECT_EQ(QApplication::focusWidget(), &g);
    press(Qt::Key_Escape); // then the mode
    EXPECT_TRUE(panel->RowSelect());

    // Counted before deleting, so the check at the end shows that the question was really asked.
    const size_t said = msgs_.shown().size();
    msgs_.QueueAnswer(MsgButton::Yes);
    panel->DeleteRecord();
    EXPECT_TRUE(Read(p1_->Table(TblMCode), "M002").empty());
    EXPECT_GT(msgs_.shown().size(), said);
    xbase::EngineSettings().deleted = false;
}

// F2 and the "자신의복제" button agree: with rows selected the button is
// off and F2 duplicates nothing; with none F2 opens the duplication.
TEST_F(ResPanelTest, SelfCopyKeyFollowsItsButton) {
    auto panel = Open(*p1_);
    QApplication::setActiveWindow(panel.get());
    TVynGrid& g = *panel->XGrid();
    g.setFocus();
    g.SetRow(1);
    int shown = 0;
    // Answers a duplication dialog if one comes up.
    auto answer = [&] {
        // If a dialog opens, the timer fires in that dialog's own loop and rejects it, so nothing
        // is copied. If none opens, the next processEvents runs it, finds no dialog and leaves the
        // count alone.
        QTimer::singleShot(0, [&] {
            if (auto* d = dynamic_cast<TFm_SelfCopy*>(QApplication::activeModalWidget())) {
                ++shown;
                d->reject();
            }
        });
    };
    panel->ToggleRowSelection(2);
    ASSERT_FALSE(panel->TSelectList.items.empty());
    answer();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    // Uses up the waiting timer, which would otherwise fire in the dialog expected further down.
    QApplication::processEvents();
    EXPECT_EQ(shown, 0);
    // The second toggle of the same row empties the selection again.
    panel->ToggleRowSelection(2);
    ASSERT_TRUE(panel->TSelectList.items.empty());
    answer();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    // No processEvents is needed before this check: the key returned after the timer had closed
    // the dialog.
    EXPECT_EQ(shown, 1);
    // F2 with Ctrl or Alt is another key: no duplication.
    for (Qt::KeyboardModifier mod : {Qt::ControlModifier, Qt::AltModifier}) {
        answer();
        QTest::keyClick(&g, Qt::Key_F2, mod);
        QApplication::processEvents();
        // The count stays at 1 from the plain F2 above, so neither modifier opened a second
        // dialog.
        EXPECT_EQ(shown, 1) << mod;
    }
}
