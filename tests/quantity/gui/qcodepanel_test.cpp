// The take-off code panel offscreen over two fixture projects: the row
// window over QCODE, typing and committing, the selection, the coupling with
// the take-off editor and the commands' preconditions.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdlib>

#include "boq/engineports.h"
#include "boq/gui/itemdialogs.h"
#include "boq/itemcopy.h"
#include "boq/naeports.h"
#include "boq/subcopy.h"
#include "boq/subwinport.h"
#include "calc/vqmacro.h"
#include "controls/workgrid.h"
#include "core/progressguard.h"
#include "mainwindow/projbuttons.h"
#include "panellayer/mainglobals.h"
#include "panellayer/statusnotice.h"
#include "platform/gui/qtext.h"
#include "quantity/gui/qcodepanel.h"
#include "quantity/gui/qcodewin.h"
#include "quantity/gui/surangpanel.h"
#include "quantity/qcodeops.h"
#include "quantity/qcodes.h"
#include "resources/gui/rescodepanel.h"
#include "resources/res_fixture.h"
#include "xbase/settings.h"

using namespace vyn;

namespace {

void Grab(QWidget* w, const char* name) {
    QApplication::processEvents();
    const QImage img = w->grab().toImage();
    EXPECT_FALSE(img.isNull());
    if (const char* d = std::getenv("VYN_GRAB_DIR"))
        img.save(QString::fromLocal8Bit(d) + "/qcode_" + QString::fromLatin1(name) + ".png");
}

class QCodePanelTest : public vyntest::ResFixture {
protected:
    void SetUp() override {
        ResFixture::SetUp();
        TVynTable& q = p1_->Table(TblQCode);
        AddRow(
            q,
            {{"F_CODE", "Q001"}, {"F_DES", "터파기"}, {"F_SIZE", "보통토사"}, {"F_QTY", "12.5"}});
        ASSERT_EQ(q.Data().WriteMemo("F_QTYMEMO", "QTYA:3\r\nQTYB:4.5\r\n"),
                  vyn::xbase::Status::Ok);
        ASSERT_EQ(q.Data().WriteMemo("F_MEMO", "QTY = 12.5  "), vyn::xbase::Status::Ok);
        ASSERT_EQ(q.Data().Commit(), vyn::xbase::Status::Ok);
        for (int i = 2; i <= 30; ++i)
            AddRow(q, {{"F_CODE", "Q" + std::string(i < 10 ? "00" : "0") + std::to_string(i)},
                       {"F_DES", "코드"},
                       {"F_QTY", std::to_string(i)}});
        TakeOffOps() = {};
        CreateMacroEngine();
    }
    void TearDown() override {
        MacroEngine().ClearVariables();
        TakeOffOps() = {};
        ResFixture::TearDown();
    }
    std::unique_ptr<TQCodePanel> Open(TProjInfo& p, int rows = 10) {
        auto panel = std::make_unique<TQCodePanel>(nullptr, rows);
        panel->resize(900, 520);
        panel->SetXA_Vyn(&p);
        panel->show();
        panel->OpenJob(JobQuantity);
        QApplication::processEvents();
        return panel;
    }
    static std::string Cell(TQCodePanel& panel, QCol col, int row) {
        return panel.XGrid()->CellText(panel.GridCol(int(col)), row);
    }
    static void SetMemo(TProjInfo& p, const char* code, const char* memo) {
        TVynTable& q = p.Table(TblQCode);
        ASSERT_TRUE(SeekExact(q, FitBytes(code, 12)));
        ASSERT_EQ(q.Data().WriteMemo("F_MEMO", memo), vyn::xbase::Status::Ok);
        ASSERT_EQ(q.Data().Commit(), vyn::xbase::Status::Ok);
    }
    // A press on a row's mark cell, with the modifiers; then, for a drag, a
    // move of 8 pixels down with the button held and the release.
    static void PressMark(TQCodePanel& panel, int row, Qt::KeyboardModifiers mods, bool drag) {
        QWidget* vp = panel.XGrid()->viewport();
        const QPoint at = panel.XGrid()->CellRect(0, row).center();
        QTest::mousePress(vp, Qt::LeftButton, mods, at);
        if (drag) {
            const QPoint to = at + QPoint(0, 8);
            QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(vp->mapToGlobal(to)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(vp, &move);
        }
        QTest::mouseRelease(vp, Qt::LeftButton, mods, at);
        QApplication::processEvents();
    }
};

TEST_F(QCodePanelTest, RowsSummaryPagesAndKeys) {
    auto panel = Open(*p1_);
    TVynGrid& g = *panel->XGrid();
    EXPECT_EQ(Cell(*panel, QCol::Code, 1), "Q001");
    EXPECT_EQ(Cell(*panel, QCol::Des, 1), "터파기");
    EXPECT_EQ(Cell(*panel, QCol::Values, 1), "QTY=12.5,QTYA=3,QTYB=4.5");
    EXPECT_EQ(Cell(*panel, QCol::Values, 2), "QTY=2");
    EXPECT_EQ(g.Cells(panel->GridCol(int(QCol::Values)), 0), QStringLiteral(u"계산된 변수값"));
    // The editor shows the current code's memo, trailing blanks and all.
    auto* memo = static_cast<QPlainTextEdit*>(panel->Editor()->XC_Red_Memo());
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("QTY = 12.5  "));
    Grab(panel.get(), "rows");

    // Paging past the end leaves the last record alone on row 1.
    g.SetRow(10);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(&g, Qt::Key_PageDown);
    EXPECT_EQ(Cell(*panel, QCol::Code, 1), "Q030");
    EXPECT_EQ(Cell(*panel, QCol::Code, 2), "");
    QTest::keyClick(&g, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(Cell(*panel, QCol::Code, 1), "Q001");
    QTest::keyClick(&g, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(Cell(*panel, QCol::Code, 1), "Q030");

    // A missing start key starts at the top; a found one on row 1.
    panel->StartKey = "Q0155";
    panel->OpenJob(JobQuantity);
    EXPECT_EQ(Cell(*panel, QCol::Code, 1), "Q001");
    panel->StartKey = "Q015";
    panel->OpenJob(JobQuantity);
    EXPECT_EQ(Cell(*panel, QCol::Code, 1), "Q015");

    // Hiding records the first row as the next start.
    g.SetRow(3);
    panel->PanelHiding();
    EXPECT_EQ(panel->StartKey, FitBytes("Q015", 12));
}

TEST_F(QCodePanelTest, EmptyTableShowsBlankRows) {
    auto panel = Open(*p2_);
    EXPECT_EQ(panel->Window().ScrollMax(), 0);
    for (int r = 1; r <= 10; ++r)
        EXPECT_EQ(panel->RowRecNo(r), 0u);
    QTest::keyClick(panel->XGrid(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(panel->XGrid()->Row(), 1);
    EXPECT_FALSE(panel->Editor()->XC_Red_Memo()->isEnabled());
    panel->CalculateAll();
    EXPECT_EQ(msgs_.shown().back().text, "수량산출 데이타가 없습니다.");
}

// F3 on a row and Ctrl+F3: when "계산이 완료되었습니다." stands over the
// panel, its rows already show what the run wrote.
TEST_F(QCodePanelTest, RunsShowTheirFiguresBeforeTheirNotice) {
    for (auto run : {&TQCodePanel::Calculate, &TQCodePanel::CalculateAll}) {
        const bool all = run == &TQCodePanel::CalculateAll;
        SCOPED_TRACE(all ? "Ctrl+F3" : "F3");
        SetMemo(*p1_, "Q002", all ? "QTYW = 3 * 4" : "QTYW = 2 * 3");
        auto panel = Open(*p1_);
        panel->XGrid()->SetRow(2);
        const std::string before = Cell(*panel, QCol::Values, 2);
        std::string atNotice;
        msgs_.whileShown = [&](const std::string&) { atNotice = Cell(*panel, QCol::Values, 2); };
        ((*panel).*run)();
        msgs_.whileShown = nullptr;
        EXPECT_EQ(msgs_.texts().back(), "계산이 완료되었습니다.");
        EXPECT_NE(Cell(*panel, QCol::Values, 2), before);
        EXPECT_EQ(atNotice, Cell(*panel, QCol::Values, 2));
    }
}

TEST_F(QCodePanelTest, InsertTypeEnterMovesOn) {
    auto panel = Open(*p1_);
    TVynGrid& g = *panel->XGrid();
    panel->AddRecord();
    ASSERT_TRUE(g.EditorMode());
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(Cell(*panel, QCol::Code, 3), "Q002"); // the rows below moved down
    QTest::keyClicks(g.InplaceEditor(), "q1005");
    QTest::keyClick(g.InplaceEditor(), Qt::Key_Return);
    EXPECT_TRUE(SeekExact(p1_->Table(TblQCode), FitBytes("Q1005", 12)));
    EXPECT_EQ(Cell(*panel, QCol::Code, 2), "Q1005");
    // Enter to the right: on to the name of the new code.
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(panel->LogicalCol(g.Col()), int(QCol::Des));
    g.ShowEditor();
    ASSERT_TRUE(g.EditorMode());
    g.InplaceEditor()->insert(QStringLiteral(u"되메우기")); // as the input method commits it
    QTest::keyClick(g.InplaceEditor(), Qt::Key_Return);
    EXPECT_EQ(Cell(*panel, QCol::Des, 2), "되메우기");
    EXPECT_EQ(panel->LogicalCol(g.Col()), int(QCol::Size));
    Grab(panel.get(), "typed");

    // A first letter other than Q warns at once and is dropped.
    panel->AddRecord();
    ASSERT_TRUE(g.EditorMode());
    QTest::keyClicks(g.InplaceEditor(), "x");
    EXPECT_EQ(msgs_.shown().back().text, "수량산출 코드는 \"Q\"로 시작해야합니다.");
    EXPECT_EQ(g.InplaceEditor()->text(), QString());
    QTest::keyClick(g.InplaceEditor(), Qt::Key_Escape);
    EXPECT_FALSE(g.EditorMode());
}

TEST_F(QCodePanelTest, ShiftClickSelectsTheRangeAndEscClears) {
    auto panel = Open(*p1_, 5);
    TVynGrid& g = *panel->XGrid();
    int selected = -1;
    panel->OnModeChg = [&](TWorkPanel*, const std::string&, bool, bool, int n) { selected = n; };
    auto shiftClick = [&](int row) {
        const QRect r = g.CellRect(0, row);
        QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::ShiftModifier, r.center());
        QApplication::processEvents();
    };
    shiftClick(2);
    EXPECT_EQ(selected, 1);
    QTest::keyClick(&g, Qt::Key_PageDown); // leaves the window: row 5, then a page on
    g.SetRow(5);
    QTest::keyClick(&g, Qt::Key_PageDown);
    QApplication::processEvents();
    shiftClick(2);
    // Q002 .. the code on row 2 now, rows outside the window included.
    const std::string last = TrimRight(panel->RowCode(2));
    EXPECT_EQ(selected, std::stoi(last.substr(1)) - 1);
    EXPECT_TRUE(panel->RowMarked(1));
    EXPECT_TRUE(panel->RowMarked(2));
    EXPECT_FALSE(panel->RowMarked(3));
    Grab(panel.get(), "selected");
    QTest::keyClick(&g, Qt::Key_Escape);
    EXPECT_EQ(selected, 0);
    EXPECT_FALSE(panel->RowMarked(1));
}

TEST_F(QCodePanelTest, HeldKeyLoadsTheMemoOnceOnRelease) {
    auto panel = Open(*p1_);
    TVynGrid& g = *panel->XGrid();
    const int before = panel->MemoLoads();
    for (int i = 0; i < 5; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), i > 0);
        QApplication::sendEvent(&g, &press);
        QApplication::processEvents();
    }
    EXPECT_EQ(panel->MemoLoads(), before);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(&g, &release);
    QApplication::processEvents();
    EXPECT_EQ(panel->MemoLoads(), before + 1);
    EXPECT_EQ(g.Row(), 6);
    EXPECT_EQ(panel->Editor()->Row().code, FitBytes("Q006", 12));
}

TEST_F(QCodePanelTest, PagingReadsEachRowsMemoOncePerPageNotPerRepaint) {
    auto panel = Open(*p1_);
    TVynGrid& g = *panel->XGrid();
    auto page = [&](Qt::Key key, int row) {
        g.SetRow(row);
        const int before = panel->QtyMemoReads();
        QTest::keyClick(&g, key);
        QApplication::processEvents();
        const int read = panel->QtyMemoReads() - before;
        for (int i = 0; i < 3; ++i) {
            g.viewport()->repaint();
            panel->repaint();
            QApplication::processEvents();
        }
        EXPECT_EQ(panel->QtyMemoReads() - before, read) << "repaints read again";
        return read;
    };
    EXPECT_EQ(page(Qt::Key_PageDown, 10), 10); // Q011..Q020
    EXPECT_EQ(Cell(*panel, QCol::Code, 1), "Q011");
    EXPECT_EQ(page(Qt::Key_PageDown, 10), 10); // Q021..Q030
    EXPECT_EQ(page(Qt::Key_PageUp, 1), 10);    // Q011..Q020
    EXPECT_EQ(page(Qt::Key_PageUp, 1), 10);    // Q001..Q010
    EXPECT_EQ(Cell(*panel, QCol::Values, 1), "QTY=12.5,QTYA=3,QTYB=4.5");
}

// The screen after each move holds what a whole fresh paint of the panel
// gives: the moves repaint only parts (the grid around its cells, the
// scroll bar where its handle was and is) and leave nothing stale.
TEST_F(QCodePanelTest, ScreenAfterEachMoveEqualsAFreshPaint) {
    auto panel = Open(*p1_);
    TVynGrid& g = *panel->XGrid();
    QApplication::setActiveWindow(panel.get());
    g.setFocus();
    struct Step {
        const char* name;
        Qt::Key key;
        int row;
        const char* top; // the code on row 1 after the move
    } steps[] = {
        {"page down", Qt::Key_PageDown, 10, "Q011"},
        {"page down again", Qt::Key_PageDown, 10, "Q021"},
        {"page up", Qt::Key_PageUp, 1, "Q011"},
        {"line down at the last row", Qt::Key_Down, 10, "Q012"},
        {"page down to the end", Qt::Key_PageDown, 10, "Q022"},
        {"page down past the end", Qt::Key_PageDown, 10, "Q030"},
        {"page up from the end", Qt::Key_PageUp, 1, "Q020"},
        {"line up at the first row", Qt::Key_Up, 1, "Q019"},
    };
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        g.SetRow(s.row);
        QApplication::processEvents();
        QTest::keyClick(&g, s.key);
        QApplication::processEvents();
        EXPECT_EQ(Cell(*panel, QCol::Code, 1), s.top);
        const QImage shown = panel->screen()
                                 ->grabWindow(panel->winId())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        QImage fresh(shown.size(), QImage::Format_RGB32);
        fresh.fill(Qt::magenta); // where nothing paints
        panel->render(&fresh);
        EXPECT_EQ(shown, fresh);
        if (const char* d = std::getenv("VYN_GRAB_DIR")) {
            const QString at = QString::fromLocal8Bit(d) + "/qcode_move" + QString::number(++n);
            shown.save(at + "_shown.png");
            fresh.save(at + "_fresh.png");
        }
    }
}

TEST_F(QCodePanelTest, EnterOpensTheEditorFullSize) {
    auto panel = Open(*p1_);
    TVynGrid& g = *panel->XGrid();
    g.setFocus();
    QTest::keyClick(&g, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(panel->EditorFullScreen());
    EXPECT_TRUE(panel->Editor()->MemoHasFocus());
    Grab(panel.get(), "editor");
    panel->SetEditorFullScreen(false);
    EXPECT_FALSE(panel->EditorFullScreen());
    // Hidden lower area: the question first; No leaves it hidden.
    panel->SetbPrc_Display(false);
    msgs_.QueueAnswer(MsgButton::No);
    panel->OpenMemoEditor("CTRL+Q");
    EXPECT_FALSE(panel->bPrc_Display());
    EXPECT_EQ(msgs_.shown().back().text,
              "수량산출를 작성하려면 하단화면을 설정해야 합니다.\n\n설정하시겠습니까?");
}

TEST_F(QCodePanelTest, DeleteRestartsAtTheFirstRowLeft) {
    xbase::EngineSettings().deleted = true;
    auto panel = Open(*p1_, 5);
    TakeOffOps().deleteSelected = [](TProjInfo& p, const KeyList& keys, int& n) {
        TVynTable& q = p.Table(TblQCode);
        n = 0;
        for (const std::string& k : keys.items)
            if (SeekExact(q, k)) {
                EXPECT_EQ(q.Data().Delete(), vyn::xbase::Status::Ok);
                EXPECT_EQ(q.Data().Commit(), vyn::xbase::Status::Ok);
                ++n;
            }
        return true;
    };
    panel->TSelectList.items = {FitBytes("Q001", 12), FitBytes("Q002", 12)};
    panel->DeleteRecord();
    EXPECT_EQ(Cell(*panel, QCol::Code, 1), "Q003");
    EXPECT_TRUE(panel->TSelectList.items.empty());
    // Every visible row deleted: the window restarts just before them.
    panel->GotoKey("Q010", 0, 1);
    for (int r = 1; r <= 5; ++r)
        panel->TSelectList.items.push_back(PadCode(panel->RowCode(r)));
    panel->DeleteRecord();
    EXPECT_EQ(Cell(*panel, QCol::Code, 1), "Q009");
    EXPECT_EQ(Cell(*panel, QCol::Code, 2), "Q015");
    xbase::EngineSettings().deleted = false;
}

TEST_F(QCodePanelTest, CommandsTheirPreconditionsAndNotices) {
    auto panel = Open(*p1_);
    int slot = 0;
    std::string quadrant;
    panel->OnScreenSet = [&](int n, const std::string& q) {
        slot = n;
        quadrant = q;
    };
    const QRect v = panel->XGrid()->viewport()->rect();
    panel->DropProjectButton(2, v.width() - 5, v.height() - 5);
    EXPECT_EQ(slot, 2);
    EXPECT_EQ(quadrant, "BR");
    panel->DropProjectButton(3, v.width() / 2, 1);
    EXPECT_EQ(quadrant, "TL");

    panel->XGrid()->setFocus();
    QTest::keyClick(panel->XGrid(), Qt::Key_U, Qt::ControlModifier); // the tab's 일괄갱신 key
    ASSERT_FALSE(msgs_.shown().empty());
    EXPECT_EQ(msgs_.shown().back().text, "선택된 목록데이타가 없습니다.");
    panel->ChangeCode();
    EXPECT_EQ(msgs_.shown().back().text, "선택된 데이타가 없습니다.");
    panel->ShowSort();
    EXPECT_EQ(StatusText(StatusPanelHint), NotReadyText(CaptionSortView));

    // Moving between projects follows the open slots.
    int to = 0;
    panel->OnHistory = [&](TWorkPanel*, int s, int job, const std::string& key, int) {
        to = s;
        EXPECT_EQ(job, JobQuantity);
        EXPECT_EQ(key, FitBytes("Q001", 12));
    };
    panel->MoveProject("+");
    EXPECT_EQ(to, 2);
    panel->MoveProject("-");
    EXPECT_EQ(to, 2); // from slot 1 back to the highest slot holding a project
}

// F3 calculates the current code, Ctrl+F3 every code with the tool strip
// held off; the window shows the new quantities.
TEST_F(QCodePanelTest, CalculateOneAndAll) {
    TVynTable& q = p1_->Table(TblQCode);
    ASSERT_TRUE(SeekExact(q, FitBytes("Q002", 12)));
    ASSERT_EQ(q.Data().WriteMemo("F_MEMO", "QTYA = 2\r\nQTY = ~Q001~ * QTYA"),
              vyn::xbase::Status::Ok);
    ASSERT_EQ(q.Data().Commit(), vyn::xbase::Status::Ok);
    auto panel = Open(*p1_);
    TVynGrid& g = *panel->XGrid();
    g.setFocus();
    g.SetRow(2);
    QTest::keyClick(&g, Qt::Key_F3);
    EXPECT_EQ(msgs_.shown().back().text, "계산이 완료되었습니다.");
    EXPECT_EQ(Cell(*panel, QCol::Values, 2), "QTY=25,QTYA=2");
    EXPECT_EQ(Cell(*panel, QCol::Values, 1), "QTY=12.5");

    HeadlessMainControls controls;
    MainControls* was = SetMainControls(&controls);
    QTest::keyClick(&g, Qt::Key_F3, Qt::ControlModifier);
    SetMainControls(was);
    EXPECT_TRUE(controls.toolbar);
    EXPECT_EQ(Cell(*panel, QCol::Values, 3), "QTY=0"); // no memo: no quantity
    EXPECT_EQ(msgs_.shown().back().text, "계산이 완료되었습니다.");
}

TEST_F(QCodePanelTest, CopyAndPasteIntoASecondProject) {
    auto from = Open(*p1_);
    from->CopySelection(); // nothing selected: the current code
    EXPECT_TRUE(from->RowMarked(1));
    KeyList pasted;
    TProjInfo* target = nullptr;
    TakeOffOps().copySelected = [&](TProjInfo& src, const KeyList& keys, TProjInfo& into) {
        EXPECT_EQ(&src, p1_);
        pasted = keys;
        target = &into;
        return true;
    };
    from->TSelectList.items.push_back(FitBytes("Q002", 12)); // later selections stay out
    auto to = Open(*p2_);
    to->PasteSelection();
    EXPECT_EQ(target, p2_);
    ASSERT_EQ(pasted.items.size(), 1u);
    EXPECT_EQ(pasted.items[0], FitBytes("Q001", 12));
}

// The operations installed as at start-up: a paste from a second project
// copies the code with the codes its memo reaches.
TEST_F(QCodePanelTest, PasteFromASecondProjectCopiesTheReferences) {
    InstallTakeOffOps();
    SetMemo(*p1_, "Q001", "QTY = ~Q003.QTYA~ + 1");
    SetMemo(*p1_, "Q003", "QTYA = ~Q004~");
    auto from = Open(*p1_);
    from->CopySelection();
    auto to = Open(*p2_);
    msgs_.QueueAnswer(MsgButton::Yes);
    to->PasteSelection();
    EXPECT_EQ(msgs_.shown().back().text, "총 3개 복사되었습니다.");
    EXPECT_EQ(Cell(*to, QCol::Code, 1), "Q001");
    EXPECT_EQ(Cell(*to, QCol::Code, 2), "Q003");
    EXPECT_EQ(Cell(*to, QCol::Code, 3), "Q004");
    EXPECT_EQ(Cell(*to, QCol::Des, 1), "터파기");
    Grab(to.get(), "pasted");
    // Pasting again: the target has them, nothing is written.
    msgs_.QueueAnswer(MsgButton::Yes);
    to->PasteSelection();
    EXPECT_EQ(msgs_.shown().back().text, "총 0개 복사되었습니다.");
}

// Rows dragged from the mark cells onto another project's button reach the
// take-off copy through the main window's row-drop hook, wired as at start-up.
TEST_F(QCodePanelTest, RowsDroppedOnAProjectButtonCopyWithTheirReferences) {
    InstallTakeOffOps();
    SetRowsToProjectHook([](TProjInfo& target, const std::string& mark, int cls) {
        if (!DropResRowsOnProject(target, mark)) DropRowsOnProjectButton(target, mark, cls);
    });
    SetMemo(*p1_, "Q002", "QTY = ~Q005~ * 2");
    TProjButtonBar bar;
    bar.Buttons[1]->SetCaption(QStringLiteral(u"⑵ P2"));
    auto from = Open(*p1_);
    PressMark(*from, 2, Qt::ControlModifier, false);
    ASSERT_TRUE(from->RowMarked(2));
    int drags = 0;
    from->DragRunner = [&](QMimeData& mime) {
        ++drags;
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar.Buttons[1], &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        msgs_.QueueAnswer(MsgButton::Yes);
        QApplication::sendEvent(bar.Buttons[1], &drop);
    };
    PressMark(*from, 2, Qt::NoModifier, true);
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(msgs_.shown().back().text, "총 2개 복사되었습니다.");
    EXPECT_EQ(Read(p2_->Table(TblQCode), "Q002").at("F_DES"), "코드");
    EXPECT_FALSE(Read(p2_->Table(TblQCode), "Q005").empty());
    EXPECT_TRUE(Read(p2_->Table(TblQCode), "Q001").empty());
    EXPECT_TRUE(DragInfo.TableName.empty()); // the drag is over
    // A press on an unmarked row starts no drag.
    PressMark(*from, 3, Qt::NoModifier, true);
    EXPECT_EQ(drags, 1);
    SetRowsToProjectHook(nullptr);

    // The same rows dropped on the second project's take-off grid.
    auto to = Open(*p2_);
    from->DragRunner = [&](QMimeData& mime) {
        ++drags;
        QWidget* vp = to->XGrid()->viewport();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        msgs_.QueueAnswer(MsgButton::No);
        QApplication::sendEvent(vp, &drop);
    };
    PressMark(*from, 3, Qt::ControlModifier, false);
    PressMark(*from, 3, Qt::NoModifier, true);
    EXPECT_EQ(drags, 2);
    EXPECT_EQ(msgs_.shown().back().text, "총 1개 복사되었습니다."); // Q003; Q002 is there
    EXPECT_EQ(Cell(*to, QCol::Code, 2), "Q003");
    Grab(to.get(), "dropped");
}

// The child-code copy through its dialog: the take-off codes the current
// code's memo reaches come from the project that has them.
TEST_F(QCodePanelTest, ChildCopyFetchesTheReferencedCodes) {
    InstallTakeOffOps();
    InstallTakeOffCopies();
    struct Uninstall {
        ~Uninstall() {
            SetTakeOffSubCopy({});
            EnginePorts().copyQCodes = {};
        }
    } uninstall;
    AddRow(p2_->Table(TblQCode), {{"F_CODE", "Q900"}, {"F_DES", "가져올 코드"}});
    SetMemo(*p1_, "Q001", "QTY = ~Q900~ + 1");
    auto panel = Open(*p1_);
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<TFM_SubCopy*>(w); d && d->isVisible()) d->C_Bbt_OkClick();
    });
    QTest::keyClick(panel->XGrid(), Qt::Key_F2, Qt::ControlModifier); // the tab's 하위코드복사 key
    EXPECT_EQ(Read(p1_->Table(TblQCode), "Q900").at("F_DES"), "가져올 코드");
    EXPECT_EQ(Cell(*panel, QCol::Code, 1), "Q001");
}

// The commands that open other subsystems' windows hand them the take-off
// class and the current code.
TEST_F(QCodePanelTest, SeamsGetTheTakeOffClassAndCode) {
    auto panel = Open(*p1_);
    std::vector<std::string> calls;
    NaePorts ports;
    ports.sortView = [&](TProjInfo& p, int cls) {
        calls.push_back("sort " + p.Code + " " + std::to_string(cls));
    };
    ports.useList = [&](TProjInfo&, int cls, const std::string& code, const std::string& cap) {
        calls.push_back("use " + std::to_string(cls) + " [" + code + "] [" + cap + "]");
    };
    ports.simplePrint = [&](TProjInfo&, const std::string& code, int kind) {
        calls.push_back("print [" + code + "] " + std::to_string(kind));
    };
    const NaePorts was = SetNaePorts(ports);
    SubWinPort sub;
    sub.initSubWin = [&](const std::string& proj, const std::string& key, int cls, int mode,
                         const std::string& tag) {
        calls.push_back("sub " + proj + " [" + key + "] " + std::to_string(cls) + " " +
                        std::to_string(mode) + " [" + tag + "]");
        return true;
    };
    const SubWinPort subWas = SetSubWinPort(sub);
    panel->ShowSort();
    panel->ShowUseList();
    panel->PrintItems();
    panel->CallSubWin();
    panel->GotoKey("Q030", 0, 1); // the last record alone: row 2 is blank
    panel->XGrid()->SetRow(2);
    panel->CallSubWin();
    panel->ShowUseList();
    EXPECT_EQ(msgs_.shown().back().text, "선택된 데이타가 없습니다.");
    SetNaePorts(was);
    SetSubWinPort(subWas);
    const std::string q1 = FitBytes("Q001", 12);
    const std::vector<std::string> want = {
        "sort P1 6",
        "use 6 [" + q1 + "] [" + q1 + " " + FitBytes("터파기", 40) + " " +
            FitBytes("보통토사", 40) + "]",
        "print [" + q1 + "] 4",
        "sub P1 [" + q1 + "] 6 20 []",
        "sub P1 [G/    ] 6 20 []",
    };
    EXPECT_EQ(calls, want);
}

// F3 in the lower editor calculates the memo of the current code and
// shows its results.
TEST_F(QCodePanelTest, F3InTheEditorCalculatesTheMemo) {
    SetMemo(*p1_, "Q002", "QTYA = 2\r\nQTY = ~Q001~ * QTYA");
    auto panel = Open(*p1_);
    TVynGrid& g = *panel->XGrid();
    g.setFocus();
    g.SetRow(2);
    QApplication::processEvents();
    QTest::keyClick(&g, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_TRUE(panel->Editor()->MemoHasFocus());
    QWidget* memo = panel->Editor()->XC_Red_Memo();
    // An unsaved line: the calculation shows the row's new values at once and
    // keeps the text being edited.
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "QTYB = 1");
    QTest::keyClick(memo, Qt::Key_F3);
    QApplication::processEvents();
    TVynTable& q = p1_->Table(TblQCode);
    ASSERT_TRUE(SeekExact(q, FitBytes("Q002", 12)));
    EXPECT_DOUBLE_EQ(q.Data().GetDouble("F_QTY"), 25);
    EXPECT_EQ(Cell(*panel, QCol::Values, 2), "QTY=25,QTYA=2,QTYB=1");
    EXPECT_EQ(Cell(*panel, QCol::Values, 1), "QTY=12.5,QTYA=3,QTYB=4.5"); // untouched
    EXPECT_EQ(panel->Editor()->MemoText(), "QTYA = 2\r\nQTY = ~Q001~ * QTYA\r\nQTYB = 1");
    EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(memo)->document()->isModified());
    Grab(panel.get(), "editor_f3");
}

} // namespace
