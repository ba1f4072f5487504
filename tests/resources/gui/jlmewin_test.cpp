/*
 * Drives the base price window and the pull window as a user would, with keys, mouse and typed
 * text, and compares the grid, the scroll bar, the JLME tables and the messages. A window shows
 * one kind of code at a time, M on tab 0, L on tab 1 and G on tab 2, by filtering the project's
 * own table. That filter is shared state, so many tests count the table's records after closing to
 * see that it was lifted. Events are processed between an input and its check so that queued work
 * has run.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "boq/gui/codechangedlg.h"
#include "boq/itemcopy.h"
#include "controls/dbgrid.h"
#include "controls/workgrid.h"
#include "core/startup.h"
#include "panellayer/selection.h"
#include "panellayer/statusnotice.h"
#include "resources/gui/jlmepanel.h"
#include "resources/gui/jlmesubwin.h"
#include "resources/gui/jlmewin.h"
#include "resources/gui/whenshown.h"
#include "resources/pricedbport.h"
#include "resources/res_fixture.h"
#include "resources/rescopy.h"
#include "xbase/settings.h"

using namespace vyn;

namespace {

// Gives four digits for 0 to 99 only: 7 becomes "0007" and 40 becomes "0040", but 100 would become
// "00100".
std::string Pad4(int i) {
    return (i < 10 ? "000" : "00") + std::to_string(i);
}

// Holds P1's table at 44 rows, made up of one G, three M and forty L codes. The counts and scroll
// ranges in the tests follow from these numbers.
class JLmeWinTest : public vyntest::ResFixture {
protected:
    void SetUp() override {
        ResFixture::SetUp();
        TVynTable& t = p1_->Table(TblJlme);
        AddRow(t, {{"F_CODE", "G0001"}, {"F_DES", "굴삭기"}, {"F_EQ1", "1000"}});
        for (int i = 1; i <= 3; ++i)
            AddRow(t, {{"F_CODE", "M" + Pad4(i)}, {"F_DES", "경유"}, {"F_MA1", "1500"}});
        // The one row with F_CODE2 filled. The tests expect a blank U cell and the standard code
        // line for it, and "U" with the user code line for L0002.
        AddRow(t, {{"F_CODE", "L0001"},
                   {"F_CODE2", "L0001"},
                   {"F_DES", "운전사"},
                   {"F_SIZE", "건설기계"},
                   {"F_QUNIT", "인"},
                   {"F_LA1", "123456.5"},
                   {"F_LA2", "0"},
                   {"F_LA3", "99000"}});
        for (int i = 2; i <= 40; ++i)
            AddRow(t, {{"F_CODE", "L" + Pad4(i)}, {"F_DES", "조수"}, {"F_LA1", "80000"}});
        // Goes with the start-up test's check that the third price title is red.
        p1_->AcostLa = 3;
    }
    void TearDown() override {
        // The flag is global, so a test that ended early must not hand it on to the next one.
        JungLmeWindowOpen = false;
        ResFixture::TearDown();
    }
    // Returns an open window that the caller owns. EXPECT is used because ASSERT cannot stand in a
    // function that returns a value.
    std::unique_ptr<TFM_JUNGLME> Open(const std::string& code) {
        auto w = std::make_unique<TFM_JUNGLME>();
        EXPECT_TRUE(w->InitJungLmeAt(p1_, code));
        w->show();
        QApplication::processEvents();
        return w;
    }
    // The enum value is not the grid's column number, so GridCol translates it. Row 1 is the first
    // data row, below the heading.
    static std::string Code(TJLmePanel& p, int row) {
        return p.XGrid()->CellText(p.GridCol(int(JLmeCol::Code)), row);
    }
};

TEST_F(JLmeWinTest, OpensOnTheStartCodesTab) {
    auto w = Open("L0001");
    TJLmePanel& p = *w->Panel();
    EXPECT_TRUE(JungLmeWindowOpen);
    EXPECT_EQ(w->windowTitle(), QStringLiteral(u"중기사용료 기초자료[P1]"));
    // The first letter of the start code picks the tab, so L0001 opens tab 1 with class "LA".
    EXPECT_EQ(w->Tabs()->currentIndex(), 1);
    EXPECT_EQ(p.C_Class(), "LA");
    EXPECT_EQ(Code(p, 1), "L0001");
    EXPECT_EQ(p.XGrid()->CellText(p.GridCol(int(JLmeCol::Price1)), 1), "123456.5");
    EXPECT_EQ(p.XGrid()->CellText(p.GridCol(int(JLmeCol::U)), 1), "");
    EXPECT_EQ(p.XGrid()->CellText(p.GridCol(int(JLmeCol::U)), 2), "U");
    // the scroll bar counts the kind's rows only
    EXPECT_EQ(p.ScrollBar()->maximum(), 40);
    // The labels group the digits, while the grid cell checked above shows the same price plain as
    // 123456.5.
    EXPECT_EQ(w->PriceLabel(1)->text(), QStringLiteral("123,456.5"));
    EXPECT_EQ(w->PriceLabel(2)->text(), QString()); // zero shown blank
    EXPECT_EQ(w->PriceLabel(3)->text(), QStringLiteral("99,000"));
    EXPECT_EQ(w->PriceTitle(3)->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(w->CodeSystemLine()->text(), QStringLiteral(u"[표준코드체계]"));
    for (QToolButton* b : w->SelectionButtons())
        EXPECT_FALSE(b->isEnabled());
    // every window row shows whole, all of one height
    const TVynGrid& g = *p.XGrid();
    // Rows count from 0, so the last one fully visible has to be RowCount - 1. A clipped bottom
    // row would give a smaller number.
    EXPECT_EQ(g.Core().LastFullVisibleRow(), g.RowCount() - 1);
    for (int r = 2; r < g.RowCount(); ++r)
        EXPECT_EQ(g.RowHeights(r), g.RowHeights(1)) << r;
    // Saves a picture only when the variable is set. No check depends on it.
    if (const char* dir = std::getenv("VYN_SHOT_DIR"))
        w->grab().save(QString::fromLatin1(dir) + "/jlmewin.png");

    // the next row is a user code: its line is rebuilt, not kept
    p.XGrid()->SetRow(2);
    QApplication::processEvents();
    EXPECT_EQ(w->CodeSystemLine()->text(), QStringLiteral(u"[사용자코드]"));

    // closing clears the filter and the flag
    w->close();
    EXPECT_FALSE(JungLmeWindowOpen);
    // With the window closed, the jump has nothing to act on and answers false.
    EXPECT_FALSE(JungLmeGotoCode(2, "L0002"));
    // The count is 1 + 3 + 40 = 44 again once the filter is gone. While the L tab was shown it
    // covered 40.
    EXPECT_EQ(p1_->Table(TblJlme).Engine().Count(), 44u);
}

TEST_F(JLmeWinTest, StartsWithoutCodeOnExpenseAndMissingCodeOnFirstRow) {
    auto w = std::make_unique<TFM_JUNGLME>();
    ASSERT_TRUE(w->InitJungLme(p1_));
    w->show();
    QApplication::processEvents();
    EXPECT_EQ(w->Tabs()->currentIndex(), 2);
    EXPECT_EQ(Code(*w->Panel(), 1), "G0001");
    // There is a single G row, so the second grid row has to be blank and not show a code of
    // another kind.
    EXPECT_EQ(Code(*w->Panel(), 2), "");
    // Closed before the second window opens, since both filter the same table and share the open
    // flag.
    w->close();
    auto m = Open("M0009");
    EXPECT_EQ(m->Tabs()->currentIndex(), 0);
    // A missing code still picks its tab by letter, but the view starts at the first row of that
    // kind.
    EXPECT_EQ(Code(*m->Panel(), 1), "M0001");
}

TEST_F(JLmeWinTest, EscClearsTheSelectionBeforeItCloses) {
    auto w = Open("L0001");
    TJLmePanel& p = *w->Panel();
    TVynGrid& g = *p.XGrid();
    QTest::keyClick(&g, Qt::Key_Space);
    ASSERT_EQ(p.TSelectList.items.size(), 1u);
    EXPECT_EQ(p.RowAt(1).mark, "+");
    for (QToolButton* b : w->SelectionButtons())
        EXPECT_TRUE(b->isEnabled());
    EXPECT_FALSE(w->SelfCopyButtons()[1]->isEnabled());
    // The first Escape only empties the selection and disables the buttons again. The second one,
    // with nothing selected, closes the window.
    QTest::keyClick(&g, Qt::Key_Escape);
    EXPECT_TRUE(p.TSelectList.items.empty());
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->SelectionButtons()[0]->isEnabled());
    QTest::keyClick(&g, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(JungLmeWindowOpen);
}

TEST_F(JLmeWinTest, PriceDatabaseCallsGoThroughThePortByKind) {
    auto w = Open("L0001");
    TJLmePanel& p = *w->Panel();
    QTest::keyClick(p.XGrid(), Qt::Key_Space);
    ASSERT_EQ(p.TSelectList.items.size(), 1u);
    using Cmd = void (TJLmePanel::*)();
    // No port has been set yet, so each command may do no more than show its not-ready notice.
    for (const auto& [cmd, caption] :
         {std::pair<Cmd, const char*>{&TJLmePanel::CallPriceDb, "DB호출"},
          {&TJLmePanel::BulkUpdate, "일괄갱신"}}) {
        // Blanked before each command so that the notice left by the previous one cannot satisfy
        // the check.
        SetStatusText(StatusPanelHint, "");
        (p.*cmd)();
        EXPECT_EQ(StatusText(StatusPanelHint), NotReadyText(caption)) << caption;
    }

    std::vector<std::string> calls;
    // Makes a recorder that notes its name, the project code, the number of selected keys and the
    // argument, as in "la P1 1 1". It keeps a reference to the local list, so it must not stay
    // installed after this test.
    const auto entry = [&](const char* name) {
        return [&calls, name](TProjInfo& pr, const KeyList& k, int arg) {
            calls.push_back(std::string(name) + " " + pr.Code + " " +
                            std::to_string(k.items.size()) + " " + std::to_string(arg));
            return true;
        };
    };
    PriceDbPort port;
    port.labourDb = entry("la");
    port.materialDb = entry("ma");
    port.facilityCodes = entry("si");
    port.bulkUpdateJLme = [&](TProjInfo&, const KeyList& k, const std::string& kind) {
        calls.push_back("bulk " + TrimRight(k.items.at(0)) + " " + kind);
        return false;
    };
    // The port is shared by the whole program. The previous one is kept here and put back once the
    // calls are made.
    const PriceDbPort old = SetPriceDbPort(port);
    p.CallPriceDb();
    p.BulkUpdate();
    EXPECT_EQ(Code(p, 1), "L0001"); // the labour call restarts at the first record
    // The row selected on the labour tab does not carry over, so these two calls report 0 keys.
    // The argument is 1 for material and 12 for the G tab.
    for (int tab : {0, 2}) {
        w->Tabs()->setCurrentIndex(tab);
        p.CallPriceDb();
    }
    SetPriceDbPort(old);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"la P1 1 1", "bulk L0001 LA", "ma P1 0 1", "si P1 0 12"}));
}

TEST_F(JLmeWinTest, CodeChangeRenamesTheSelection) {
    auto w = Open("L0002");
    TJLmePanel& p = *w->Panel();
    // With nothing selected the command ends in a message and opens no dialog, so none has to be
    // answered here.
    p.ChangeCode(); // nothing selected
    EXPECT_EQ(msgs_.shown().back().text, "선택된 데이타가 없습니다.");
    QTest::keyClick(p.XGrid(), Qt::Key_Space);
    ASSERT_EQ(p.TSelectList.items, (std::vector<std::string>{FitBytes("L0002", 12)}));
    // Set up before the command, because the dialog is opened and answered inside the ChangeCode
    // call.
    vyntest::WhenShown<TFM_CodeChAdd>([](TFM_CodeChAdd* d) {
        d->C_Sgd_CodeCh->SetCellText(3, 1, "L0902");
        d->BitBtn1->click();
    });
    p.ChangeCode();
    EXPECT_TRUE(p.TSelectList.items.empty());
    // The old code is gone and the new one carries the old description, which shows that the row
    // was renamed and not created afresh.
    EXPECT_TRUE(Read(p1_->Table(TblJlme), "L0002").empty());
    EXPECT_EQ(Read(p1_->Table(TblJlme), "L0902")["F_DES"], "조수");
}

TEST_F(JLmeWinTest, MarkColumnDragOfTheSelection) {
    auto w = Open("L0001");
    TJLmePanel& p = *w->Panel();
    QTest::keyClick(p.XGrid(), Qt::Key_Space); // L0001 selected, cursor on row 2
    int drags = 0;
    // Replaces the real drag, which would wait for the mouse. The table name is checked here
    // because it is filled only while the drag lasts.
    p.DragRunner = [&](QMimeData& mime) {
        ++drags;
        EXPECT_TRUE(TJLmePanel::AcceptsDrop(mime));
        EXPECT_EQ(DragInfo.TableName, "JLME");
    };
    struct Case {
        int col, row, dx, dy;
        bool starts;
    };
    // Movement of 5 pixels along either axis starts a drag and 4 does not. The last two cases move
    // far enough but start on an unselected row or outside the mark column.
    const Case cases[] = {
        {0, 1, 4, 0, false}, {0, 1, 5, 0, true},
        {0, 1, 0, 5, true},  {0, 2, 9, 9, false}, // not selected
        {2, 1, 9, 9, false},                      // not the mark column
    };
    QWidget* vp = p.XGrid()->viewport();
    for (const Case& c : cases) {
        // The counter runs on through the cases, so each one compares against its own starting
        // value.
        const int before = drags;
        const QPoint at = p.XGrid()->CellRect(c.col, c.row).center();
        QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, at);
        // Built by hand so that the event states the left button as held down. The button that
        // caused the event is none, as Qt has it for moves.
        QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(c.dx, c.dy)),
                         QPointF(vp->mapToGlobal(at + QPoint(c.dx, c.dy))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
        QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, at + QPoint(c.dx, c.dy));
        EXPECT_EQ(drags - before, c.starts ? 1 : 0) << c.col << "," << c.row << " " << c.dx;
    }
    EXPECT_EQ(DragInfo.TableName, ""); // the drag ended
    QMimeData other;
    // The same data format, but headed by another table name, has to be refused.
    other.setData(QString::fromLatin1(BoqMimeGridRows), "MCODE\n3\n1");
    EXPECT_FALSE(TJLmePanel::AcceptsDrop(other));
}

TEST_F(JLmeWinTest, GotoCodeMovesOnTheShownTabAndSwitchesTabs) {
    auto w = Open("L0001");
    TJLmePanel& p = *w->Panel();
    // Blanks around the code are ignored.
    ASSERT_TRUE(JungLmeGotoCode(2, " L0030 "));
    EXPECT_EQ(w->Tabs()->currentIndex(), 1);
    EXPECT_EQ(Code(p, 1), "L0030");
    // L0030 is the thirtieth row of its kind, and positions count from 0, which gives 29. The G
    // and M rows do not enter into it.
    EXPECT_EQ(p.ScrollBar()->value(), 29); // the thumb counts the kind's rows
    // A code of another kind switches the tab first and then moves to the row.
    ASSERT_TRUE(JungLmeGotoCode(2, "M0002"));
    EXPECT_EQ(w->Tabs()->currentIndex(), 0);
    EXPECT_EQ(Code(p, 1), "M0002");
    JungLmeGotoCode(2, "X1"); // another letter changes nothing
    EXPECT_EQ(Code(p, 1), "M0002");
}

TEST_F(JLmeWinTest, SelectionGesturesAndModes) {
    auto w = Open("L0001");
    TJLmePanel& p = *w->Panel();
    TVynGrid& g = *p.XGrid();
    g.SetRow(3);
    // Selects L0003 and makes it the anchor that both range selections below start from.
    p.SelectRows("CTRLCLICK");
    g.SetRow(6);
    QApplication::processEvents();
    p.SelectRows("SHIFTCLICK"); // from the anchor L0003 down to L0006
    EXPECT_EQ(p.TSelectList.items.size(), 4u);
    g.SetRow(1);
    QApplication::processEvents();
    p.SelectRows("SHIFTCLICK"); // above the anchor: L0001 to L0003
    // The new range replaces the old one and does not add to it: rows 1 to 3 make 3, and row 6
    // loses its mark.
    EXPECT_EQ(p.TSelectList.items.size(), 3u);
    EXPECT_EQ(p.RowAt(6).mark, "");
    // the editor menu while a cell editor is open
    p.EditRecord();
    EXPECT_FALSE(p.RowSelect());
    EXPECT_TRUE(p.TSelectList.items.empty());
    p.EditRecord();
    EXPECT_TRUE(g.EditorMode());
    EXPECT_EQ(w->ActiveMenu(), w->EditMenu());
    // The key goes to the editor itself, so it closes only that, and the main menu comes back.
    QTest::keyClick(g.InplaceEditor(), Qt::Key_Escape);
    EXPECT_EQ(w->ActiveMenu(), w->MainMenu());
}

TEST_F(JLmeWinTest, AddedRowCommitsOnItsTab) {
    auto w = Open("M0001");
    TJLmePanel& p = *w->Panel();
    TVynGrid& g = *p.XGrid();
    p.AddRecord();
    ASSERT_TRUE(g.EditorMode());
    // The new row is placed directly below the current one, so it lands on row 2.
    EXPECT_EQ(g.Row(), 2);
    QTest::keyClicks(g.InplaceEditor(), "x"); // the prefix warning takes the x
    EXPECT_EQ(g.InplaceEditor()->text(), QString());
    EXPECT_EQ(msgs_.shown().back().text, "자재 코드는 \"M\"로 시작해야합니다.");
    // The refused letter was taken out and the editor stayed open and empty, so the code can be
    // typed straight away. It is stored in upper case.
    QTest::keyClicks(g.InplaceEditor(), "m0005");
    QTest::keyClick(g.InplaceEditor(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(Read(p1_->Table(TblJlme), "M0005").empty());
    // The material rows went from 3 to 4.
    EXPECT_EQ(p.ScrollBar()->maximum(), 4);
    EXPECT_EQ(Code(p, 1), "M0005"); // shown from the new record on the first row
}

// A row added below another: once its code is committed (the row shows
// first), the keys typed next go on across its facility code and name,
// past the "U" mark, never back into its code.
TEST_F(JLmeWinTest, KeysTypedAfterAnAddedCodeGoOnAcrossItsRow) {
    auto w = Open("M0001");
    TJLmePanel& p = *w->Panel();
    TVynGrid& g = *p.XGrid();
    // Focus is reported only within an active window, and the keys below go to whichever widget
    // has it.
    QApplication::setActiveWindow(w.get());
    p.AddRecord();
    ASSERT_TRUE(g.EditorMode());
    ASSERT_EQ(g.Row(), 2);
    for (const char* typed : {"m0005", "F1", "NAME"}) {
        for (const char* c = typed; *c; ++c) {
            // The focused widget is looked up anew for every key, because committing a cell can
            // move the focus to a different editor. A kept pointer would miss exactly what is
            // tested here.
            QTest::keyClick(QApplication::focusWidget(), *c);
            QApplication::processEvents();
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
    }
    auto row = Read(p1_->Table(TblJlme), "M0005");
    EXPECT_EQ(row["F_SCODE"] + "|" + row["F_DES"], "F1|NAME");
}

TEST_F(JLmeWinTest, RefusedCodeReopensWithTheOldTextAndDeleteRestartsBelow) {
    auto w = Open("L0001");
    TJLmePanel& p = *w->Panel();
    TVynGrid& g = *p.XGrid();
    p.EditRecord(); // cell-edit mode
    g.SetRow(2);
    g.SetCol(p.GridCol(int(JLmeCol::Code)));
    g.ShowEditor();
    ASSERT_TRUE(g.EditorMode());
    g.InplaceEditor()->selectAll();
    // Row 2 holds L0002, so typing the code of row 1 makes a duplicate.
    QTest::keyClicks(g.InplaceEditor(), "L0001");
    QTest::keyClick(g.InplaceEditor(), Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_FALSE(msgs_.shown().empty());
    EXPECT_EQ(msgs_.shown().back().text, "동일한 코드가 존재합니다.");
    ASSERT_TRUE(g.EditorMode()); // open again on the same cell
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(g.InplaceEditor()->text(), QStringLiteral("L0002"));
    // The first Escape closes the reopened editor, and the second, sent to the grid, leaves
    // cell-edit mode.
    QTest::keyClick(g.InplaceEditor(), Qt::Key_Escape);
    QTest::keyClick(&g, Qt::Key_Escape); // back to row-select mode
    ASSERT_TRUE(p.RowSelect());

    // Deleting the first three rows restarts the window at the first that stays.
    xbase::EngineSettings().deleted = true; // as the program runs
    // Selects the first three rows through the anchor on row 1, which leaves L0004 as the first
    // that stays.
    g.SetRow(1);
    p.SelectRows("CTRLCLICK");
    g.SetRow(3);
    QApplication::processEvents();
    p.SelectRows("SHIFTCLICK");
    ASSERT_EQ(p.TSelectList.items.size(), 3u);
    // The delete key asks for confirmation before it returns, so the answer has to be waiting.
    msgs_.QueueAnswer(MsgButton::Yes);
    QTest::keyClick(&g, Qt::Key_Delete);
    EXPECT_TRUE(p.TSelectList.items.empty());
    EXPECT_EQ(Code(p, 1), "L0004");
    // 40 labour rows less the 3 deleted.
    EXPECT_EQ(p.ScrollBar()->maximum(), 37);
    EXPECT_TRUE(Read(p1_->Table(TblJlme), "L0002").empty());
    EXPECT_EQ(msgs_.shown().back().text, "총 3개 삭제되었습니다.");
    // The setting belongs to the whole engine, so it is turned off again for the tests that
    // follow.
    xbase::EngineSettings().deleted = false;
}

// A letter typed into a price leaves the text, not only the view: Enter
// stores the number shown, and no refusal is met.
TEST_F(JLmeWinTest, PriceTypedWithALetterStoresTheNumberShown) {
    const struct {
        const char* typed;
        const char* shown;
        const char* stored;
    } cases[] = {{"12a", "12", "12.000000"}, {"1.2.3x", "1.23", "1.230000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case opens its own window and closes it at the end, so the second one starts
        // without leftovers of the first.
        auto w = Open("G0001");
        TJLmePanel& p = *w->Panel();
        TVynGrid& g = *p.XGrid();
        QApplication::setActiveWindow(w.get());
        p.EditRecord(); // cell-edit mode
        g.SetRow(1);
        g.SetCol(p.GridCol(int(JLmeCol::Price3)));
        g.ShowEditor();
        ASSERT_TRUE(g.EditorMode());
        g.InplaceEditor()->selectAll();
        // Remembers how many messages there were, so that an unchanged count after Enter proves
        // that nothing was refused.
        const size_t said = msgs_.shown().size();
        QTest::keyClicks(QApplication::focusWidget(), c.typed);
        // From "1.2.3x" the second point and the letter are dropped, leaving 1.23. The table then
        // stores it with six decimals as 1.230000.
        EXPECT_EQ(g.InplaceEditor()->text(), QString::fromLatin1(c.shown));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(msgs_.shown().size(), said) << msgs_.shown().back().text;
        EXPECT_EQ(Read(p1_->Table(TblJlme), "G0001")["F_EQ3"], c.stored);
        w->close();
    }
}

TEST_F(JLmeWinTest, ProjectWithoutTheFileGetsOurMessage) {
    // The table is closed before its file is removed, so the window has to open it again and finds
    // nothing there.
    p1_->Table(TblJlme).Close();
    std::filesystem::remove(std::filesystem::path(p1_->ProjPath) / "JLME.DBF");
    TFM_JUNGLME w;
    EXPECT_FALSE(w.InitJungLme(p1_));
    ASSERT_FALSE(msgs_.shown().empty());
    EXPECT_NE(msgs_.shown().back().text.find("JLME.DBF"), std::string::npos);
    // A null project is also refused, without a crash.
    EXPECT_FALSE(w.InitJungLme(nullptr));
}

// ---- the pull window ----

class JLmePullTest : public JLmeWinTest {
protected:
    // P2 gets M0001 to M0006 and one L row, 7 in all. M0004 to M0006 are missing from P1, so a
    // copy between the two can be seen by them.
    void SetUp() override {
        JLmeWinTest::SetUp();
        p3_ = &AddProject("P3");
        for (int i = 1; i <= 6; ++i)
            AddRow(p2_->Table(TblJlme), {{"F_CODE", "M" + Pad4(i)}, {"F_MA1", "700"}});
        AddRow(p2_->Table(TblJlme), {{"F_CODE", "L0001"}});
    }
    TProjInfo* p3_ = nullptr;
};

TEST_F(JLmePullTest, OneProjectHasNothingToPull) {
    // Emptying the codes of slots 2 and 3 leaves P1 alone, and a project cannot be its own source.
    for (int s = 2; s <= 3; ++s)
        ProjSlot(s)->Code.clear();
    TFm_JLmeSubWin w;
    EXPECT_FALSE(w.InitPullJLme("P1", "MA"));
    EXPECT_EQ(msgs_.shown().back().text, "데이타를 불러올 프로젝트가 없습니다.");
    // The slots outlive the test body, so their codes are put back for the teardown.
    ProjSlot(2)->Code = "P2";
    ProjSlot(3)->Code = "P3";
}

TEST_F(JLmePullTest, SourceSlotsSelectionAndFilters) {
    auto w = std::make_unique<TFm_JLmeSubWin>();
    ASSERT_TRUE(w->InitPullJLme("P2", "MA"));
    w->show();
    QApplication::processEvents();
    EXPECT_EQ(w->windowTitle(), QStringLiteral(u"[중기사용료 자재] 불러오기"));
    EXPECT_EQ(w->TargetSlot(), 2);
    // The target takes slot 2, so the first remaining slot becomes the source.
    EXPECT_EQ(w->SourceSlot(), 1);
    EXPECT_EQ(p1_->Table(TblJlme).Engine().Count(), 3u); // the kind's rows only
    EXPECT_TRUE(w->SlotButton(2)->font().bold());
    // Tab passes over the target, Shift+Tab wraps back
    QTest::keyClick(w->Grid(), Qt::Key_Tab);
    EXPECT_EQ(w->SourceSlot(), 3);
    EXPECT_EQ(p1_->Table(TblJlme).Engine().Count(), 44u); // the old source unfiltered
    QTest::keyClick(w->Grid(), Qt::Key_Backtab);
    EXPECT_EQ(w->SourceSlot(), 1);

    // Rows count from 0 here, so row 1 is M0002, unlike the main window's grid where row 1 is the
    // first code.
    w->ToggleRow(1); // M0002: the anchor
    EXPECT_EQ(w->Anchor(), FitBytes("M0002", 12));
    // The anchor stays on M0002 through both calls. Row 0 gives M0001 and M0002, then row 2 gives
    // M0002 and M0003, with the earlier range dropped.
    w->ShiftClickRow(0);
    EXPECT_EQ(w->Selected().items.size(), 2u);
    w->ShiftClickRow(2);
    EXPECT_EQ(w->Selected().items.size(), 2u); // M0002 and M0003
    QTest::keyClick(w->Grid(), Qt::Key_A, Qt::ControlModifier);
    // Select-all takes the three rows the filter lets through, not the 44 in the table.
    EXPECT_EQ(w->Selected().items.size(), 3u);
    if (const char* dir = std::getenv("VYN_SHOT_DIR"))
        w->grab().save(QString::fromLatin1(dir) + "/jlmepull.png");
    QTest::keyClick(w->Grid(), Qt::Key_Escape);
    EXPECT_TRUE(w->Selected().items.empty());
    EXPECT_TRUE(w->isVisible());
    QTest::keyClick(w->Grid(), Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(p1_->Table(TblJlme).Engine().Count(), 44u);
}

TEST_F(JLmePullTest, CopyRunsAndAThrowLeavesTheSourceUnfiltered) {
    // The replacement accepts the conditions at once, so no dialog waits for input. The previous
    // one is kept and put back at the end.
    JLmeConditionDialog old =
        SetJLmeConditionDialog([](const std::string&, JLmeConditions&) { return true; });
    {
        TFm_JLmeSubWin w;
        ASSERT_TRUE(w.InitPullJLme("P1", "MA"));
        w.show();
        QTest::keyClick(w.Grid(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w.Grid(), Qt::Key_F10);
        EXPECT_FALSE(w.isVisible());
    }
    // M0006 existed only in P2 before, so finding it in P1 proves the copy. P2 counting 7 again
    // shows that its filter was lifted.
    EXPECT_FALSE(Read(p1_->Table(TblJlme), "M0006").empty());
    EXPECT_EQ(p2_->Table(TblJlme).Engine().Count(), 7u);

    SetJLmeConditionDialog(
        [](const std::string&, JLmeConditions&) -> bool { throw std::runtime_error("조건"); });
    try {
        TFm_JLmeSubWin w;
        ASSERT_TRUE(w.InitPullJLme("P1", "MA"));
        w.SelectAll();
        // A count of 6 shows that the filter is on before the throw. Without it the 7 checked
        // afterwards would prove nothing.
        ASSERT_EQ(p2_->Table(TblJlme).Engine().Count(), 6u);
        w.CopyUpdate();
        // Reached only if the exception was swallowed on its way out of CopyUpdate.
        ADD_FAILURE() << "no throw";
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(p2_->Table(TblJlme).Engine().Count(), 7u);
    SetJLmeConditionDialog(old);
}

} // namespace
