// The find dialog, the result window, the list selection, the saved
// expressions and the one-word prompt on the offscreen platform.

#include "controls/bytelimitedit.h"
#include "controls/dbgrid.h"
#include "controls/grid.h"
#include "core/utils.h"
#include "panellayer/find_fixture.h"
#include "panellayer/gui/chamjowin.h"
#include "panellayer/gui/filterformwin.h"
#include "panellayer/gui/findform.h"
#include "panellayer/gui/seldisplaywin.h"
#include "panellayer/gui/smallfindwin.h"
#include "platform/gui/pasteguard.h"
#include "platform/gui/qtext.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "support/stackwalk.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

using namespace vyn;
using vyntest::FindProject;

namespace {

// Saves a picture of the window when VYN_SHOTS names a folder (to look at
// the dialogs by eye) and checks that something was drawn.
void Shot(QWidget& w, const char* name) {
    // Pending layout and paint events have to run first, or the picture could show the window
    // before it is arranged. The check for an empty picture also runs when no folder is set.
    QApplication::processEvents();
    const QPixmap pic = w.grab();
    EXPECT_FALSE(pic.isNull());
    if (const char* dir = std::getenv("VYN_SHOTS"))
        pic.save(QString::fromUtf8(dir) + "/" + QString::fromUtf8(name) + ".png");
}

// One saved expression in the program's list.
void SaveExpression() {
    // Works on its own handle to the list, not on a dialog's. The ASSERTs end only this helper, so
    // callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well. Both callers run InitChamjo()
    // before it.
    TVynTable t;
    ASSERT_TRUE(t.OpenTable(SyscomDir().string(), kMacroRefFile, "CDX"));
    xbase::Table& d = t.Data();
    ASSERT_EQ(d.Append(), xbase::Status::Ok);
    ASSERT_EQ(d.PutString("F_DES", "수량이 1보다 큰 항목"), xbase::Status::Ok);
    ASSERT_EQ(d.PutString("F_MACRO", "QTY>1"), xbase::Status::Ok);
    ASSERT_EQ(d.Commit(), xbase::Status::Ok);
}

// Holds the project and the key list the dialogs write to. The find dialog reports through
// globals, so SetUp clears FindDone and points FindKeyList at this fixture's vector.
class FindGui : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(WorkDir());
        ASSERT_TRUE(p_.opened);
        FindDone = false;
        FindKeyList = &keys_;
    }
    // The global would otherwise point at a vector that dies with the fixture.
    void TearDown() override { FindKeyList = nullptr; }

    // Members are built in this order, so the temporary home is in place before the project is
    // opened and outlives it.
    vyntest::TempHome home_;
    FindProject p_;
    std::vector<std::string> keys_;
};

} // namespace

TEST_F(FindGui, OptionsCreatedAndPageThreeRestored) {
    {
        TFm_Find f;
        ASSERT_TRUE(f.InitFind("NCODE2", &p_.project));
        f.show();
        QApplication::processEvents();
        EXPECT_TRUE(std::filesystem::exists(FindOptionPath()));
        // Tab indexes count from 0, the stored iPAGE from 1: the first page is 1 in the file, and
        // index 2 below is stored as 3.
        EXPECT_EQ(f.C_PCl_Find->currentIndex(), 0);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("[내역서] 목록 찾기"));
        Shot(f, "find_page1_ncode2");
        f.C_PCl_Find->setCurrentIndex(2);
        f.C_Edt_Pg3->setText(QStringLiteral("DES='철근'"));
        f.C_Chk_Unit->setChecked(true);
        f.C_Chk_Des->setChecked(false);
        // Cancelling stores the options too; the second dialog reads them from the file.
        f.C_Bbt_CancelClick();
    }
    TIniFile ini(FindOptionPath());
    EXPECT_EQ(ini.ReadInteger("FIND", "iPAGE", 0), 3);
    TFm_Find f;
    f.InitFind("NCODE2", &p_.project);
    f.show();
    QApplication::processEvents();
    EXPECT_EQ(f.C_PCl_Find->currentIndex(), 2);
    EXPECT_EQ(f.C_Edt_Pg3->text(), QStringLiteral("DES='철근'"));
    EXPECT_TRUE(f.C_Chk_Unit->isChecked());
    EXPECT_TRUE(f.C_Chk_Des->isChecked()); // always opens on
    Shot(f, "find_page3_ncode2");
    f.C_PCl_Find->setCurrentIndex(1);
    Shot(f, "find_page2_ncode2");
    f.C_Bbt_CancelClick();
}

TEST_F(FindGui, PagesArrangedByKind) {
    struct Case {
        const char* kind;
        bool numbers, codeSan, memoSan, bigo;
    } cases[] = {
        {"HCODE2", true, true, true, true},    {"NCODE1", false, true, true, true},
        {"QCODE", false, true, true, true},    {"MCODE", false, false, false, true},
        {"FCODE", false, false, false, false}, {"SUMMARY", false, false, false, true},
    };
    // The checks use isHidden() because isVisible() is false for any widget on a tab that is not
    // in front, whatever the layout chose.
    for (const Case& c : cases) {
        TFm_Find f;
        f.InitFind(c.kind, &p_.project);
        f.show();
        QApplication::processEvents();
        EXPECT_EQ(!f.C_Rbt_Ho->isHidden(), c.numbers) << c.kind;
        EXPECT_EQ(!f.C_Rbt_San->isHidden(), c.numbers) << c.kind;
        EXPECT_EQ(!f.C_Chk_CSan->isHidden(), c.codeSan) << c.kind;
        EXPECT_EQ(!f.C_Chk_MSan->isHidden(), c.memoSan) << c.kind;
        EXPECT_EQ(!f.C_Chk_Bigo->isHidden(), c.bigo) << c.kind;
        if (std::string(c.kind) == "HCODE2") {
            f.C_Rbt_Ho->click(); // a number button hides page-1 "산출근거"
            EXPECT_TRUE(f.C_Chk_CSan->isHidden());
            Shot(f, "find_page1_hcode2");
        }
        f.C_Bbt_CancelClick();
    }
}

TEST_F(FindGui, EnterRunsOkOncePerPress) {
    // Catches the refusals, which would otherwise open real message boxes and wait for the user.
    ScriptedMessages msgs;
    TFm_Find f;
    f.InitFind("HCODE2", &p_.project);
    f.show();
    QApplication::processEvents();
    f.C_PCl_Find->setCurrentIndex(0);
    f.C_Rbt_Ho->setChecked(true);
    // Not a number, so OK runs but is refused before any search.
    f.C_Edt_Pg1->setText("X");
    QTest::keyClick(f.C_Edt_Pg1, Qt::Key_Return);
    EXPECT_EQ(f.OkRuns(), 1);
    QTest::keyClick(f.C_Edt_Pg1, Qt::Key_Return); // after a refusal, again
    EXPECT_EQ(f.OkRuns(), 2);
    EXPECT_EQ(msgs.texts(), (std::vector<std::string>{"호표번호는 숫자만 가능합니다.",
                                                      "호표번호는 숫자만 가능합니다."}));
    // While the result window is up, another Enter does not run OK again.
    f.C_Edt_Pg1->setText("12");
    // Set inside the hook below; comparing it with the count afterwards shows whether the nested
    // Enter was swallowed or merely delayed.
    int during = 0;
    // The hook replaces the running of the result window. At that moment the find dialog is still
    // inside its OK handler, so the Enter sent here tries to enter it a second time.
    f.RunResultWindow = [&](TFm_FilterForm& form) {
        QTest::keyClick(f.C_Edt_Pg1, Qt::Key_Return);
        during = f.OkRuns();
        return 6; // "뒤  로"
    };
    // Down in the edit starts the search as Enter does. Two refusals plus this run make 3; the
    // Enter inside the hook must not make it 4.
    QTest::keyClick(f.C_Edt_Pg1, Qt::Key_Down);
    EXPECT_EQ(during, 3);
    EXPECT_EQ(f.OkRuns(), 3);
    EXPECT_TRUE(f.isVisible()); // back to the dialog
    EXPECT_FALSE(FindDone);
    // A failed expression keeps the dialog open too.
    f.C_PCl_Find->setCurrentIndex(2);
    f.C_Edt_Pg3->setText("MAX(");
    // "MAX(" does not compile, and the user gets the same message as for a find without matches.
    QTest::keyClick(f.C_Edt_Pg3, Qt::Key_Return);
    EXPECT_EQ(msgs.texts().back(), "조건에 맞는 데이타가 없습니다.");
    EXPECT_EQ(msgs.shown().back().caption, "확인");
    EXPECT_TRUE(f.isVisible());
}

TEST_F(FindGui, ChoiceClosesTheDialogWithRecordAndKeys) {
    TFm_Find f;
    f.InitFind("NCODE2", &p_.project);
    f.show();
    QApplication::processEvents();
    f.C_PCl_Find->setCurrentIndex(2);
    f.C_Edt_Pg3->setText(QStringLiteral("des='철근'"));
    // Shows the window without a modal loop and drives it by keys, then hands its result code back
    // to the find dialog as a real run would.
    f.RunResultWindow = [&](TFm_FilterForm& form) {
        form.show();
        QApplication::processEvents();
        auto* grid = qobject_cast<TVQ_DBGrid*>(form.VisibleGrid());
        EXPECT_EQ(grid, form.C_DBG_Filter1);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("[내역서] 목록 찾기 결과"));
        // EXPECT does not stop the test, so this keeps a failed cast from being dereferenced
        // below.
        if (!grid) return 2;
        EXPECT_EQ(grid->model()->rowCount(), 2);
        grid->setFocus();
        // The filter leaves A01 and B01, records 1 and 4. The cursor therefore goes straight from
        // one to the other.
        QTest::keyClick(grid, Qt::Key_Space); // marks A01, moves to B01
        Shot(form, "filterform_dbgrid");
        QTest::keyClick(grid, Qt::Key_Return);
        return form.result();
    };
    // Runs the whole search, the hook included, before it returns, so the results can be checked
    // at once.
    f.C_Bbt_OkClick();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(FindDone);
    // The record is the one under the cursor at Enter, while the key list holds what was marked.
    // B01 was not marked, so its key is absent.
    EXPECT_EQ(FindRecNo, 4u); // B01
    EXPECT_EQ(keys_, std::vector<std::string>{PadRight(Variant("A01"), 12)});
    EXPECT_TRUE(p_.Table(TblNCode2).Data().FilterText().empty());
}

TEST_F(FindGui, ResultWindowStringGridMarksAndBack) {
    TFm_FilterForm form;
    TextScanFields fields;
    fields.des = fields.size = true;
    ASSERT_TRUE(form.SetFindText(&p_.project, "NCODE1", "철근", fields, true));
    form.show();
    QApplication::processEvents();
    auto* grid = qobject_cast<TVQ_StringGrid*>(form.VisibleGrid());
    // The detail kind shows its copied rows in a string grid of its own, not in the data-aware
    // grid.
    ASSERT_EQ(grid, form.C_Stg_InSanFile1);
    EXPECT_EQ(grid->RowCount(), 3); // titles and two lines
    EXPECT_EQ(grid->Cells(4, 2).trimmed(), QStringLiteral("L01"));
    grid->setFocus();
    grid->SetRow(2);
    QTest::keyClick(grid, Qt::Key_Space); // the last row: marked, cursor stays
    EXPECT_EQ(grid->Row(), 2);
    // In the string grid a mark is the grid row, with the titles as row 0, so the second line is
    // 2.
    EXPECT_TRUE(form.Marks().Marked(2));
    Shot(form, "filterform_detail");
    // The first Esc only clears the marks; a second one is needed to leave. Result 6 is the value
    // the find dialog takes as the way back.
    QTest::keyClick(grid, Qt::Key_Escape); // marks cleared
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.Marks().Entries().empty());
    QTest::keyClick(grid, Qt::Key_Escape); // back to the find dialog
    EXPECT_EQ(form.result(), 6);

    TFm_FilterForm list;
    ASSERT_TRUE(list.SetFindFilter(&p_.project, "NCODE2", "(at(\"A01\",F_CODE)>0)", "A01", true));
    list.show();
    Shot(list, "filterform_list");
    list.C_Btn_Cancel->click();
    // The cancel button ends with a different result than Esc, 1 instead of 6, and leaves no
    // choice behind.
    EXPECT_EQ(list.result(), 1);
    EXPECT_FALSE(list.Chosen());
}

TEST_F(FindGui, SelectionDialog) {
    std::vector<std::string> codes;
    // The selection dialog takes its input from globals, so project, code list and kind are set
    // before it is created.
    SelProject = &p_.project;
    SelCodeList = &codes;
    SelKind = "HCODE2";
    {
        TFM_SelDisplay d;
        d.show();
        QApplication::processEvents();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("[일위대가] 목록 선택"));
        EXPECT_FALSE(d.C_Ckb_Ho->isHidden());
        EXPECT_TRUE(d.C_Rbt_All->isChecked());
        // Ticking a partial choice has to take the "all" button off, since the two exclude each
        // other in the result flags.
        d.C_Ckb_Ho->setChecked(true);
        EXPECT_FALSE(d.C_Rbt_All->isChecked());
        Shot(d, "seldisplay_hcode2");
        d.C_Bbt_OkClick();
        EXPECT_TRUE(SelDone);
        EXPECT_TRUE(SelHo);
        EXPECT_FALSE(SelAll);
    }
    SelKind = "MCODE";
    TFM_SelDisplay d;
    d.show();
    QApplication::processEvents();
    EXPECT_TRUE(d.C_Ckb_Ho->isHidden());
    EXPECT_TRUE(d.C_Rbt_All->isChecked());
    // The second page selects by expression. OK then fills the code list with the matching codes
    // and sets SelByExpr.
    d.C_PCl_Find->setCurrentIndex(1);
    d.C_Edt_MacSel->setText("MA1>1000");
    Shot(d, "seldisplay_mcode_expr");
    d.C_Bbt_OkClick();
    EXPECT_TRUE(SelByExpr);
    EXPECT_EQ(codes.size(), 2u);
    // The code list is a local vector, so the globals must not keep pointing at it.
    SelProject = nullptr;
    SelCodeList = nullptr;
}

TEST_F(FindGui, SavedExpressionsCopyTheEditedMemo) {
    // Has to come before the expression is saved and before the dialog is opened.
    ASSERT_TRUE(InitChamjo());
    ASSERT_NO_FATAL_FAILURE(SaveExpression());
    {
        TFM_Chamjo c;
        c.show();
        QApplication::processEvents();
        EXPECT_EQ(c.Memo1->text(), QStringLiteral("QTY>1"));
        Shot(c, "chamjo");
        // An unusual place and size, checked again when the dialog is next opened.
        c.setGeometry(30, 40, 500, 300);
        c.Memo1->setFocus();
        c.Memo1->setText(QStringLiteral("QTY>2 .AND. DES='관'"));
        // F2 hands back the memo text as edited and closes the dialog; the edit itself must not
        // reach the saved record, which the reopened table proves.
        QTest::keyClick(c.Memo1, Qt::Key_F2);
        EXPECT_FALSE(c.isVisible());
    }
    EXPECT_EQ(SavedExprResult, "QTY>2 .AND. DES='관'");
    TVynTable t;
    ASSERT_TRUE(t.OpenTable(SyscomDir().string(), kMacroRefFile, "CDX"));
    t.GoTop();
    EXPECT_EQ(t.Data().GetTrimmed(t.Data().FieldIndex("F_MACRO")), "QTY>1");
    t.Close();
    {
        TFM_Chamjo c; // Esc after an earlier copy gives nothing back
        c.show();
        QApplication::processEvents();
        EXPECT_EQ(c.geometry(), QRect(30, 40, 500, 300)); // where it was last closed
        c.DBGrid1->setFocus();
        QTest::keyClick(c.DBGrid1, Qt::Key_Escape);
        EXPECT_FALSE(c.isVisible());
    }
    // Opening or leaving without a copy clears the former result, so a caller cannot take an old
    // expression for a new one.
    EXPECT_TRUE(SavedExprResult.empty());
    // F6 on a table: a new record and its cell held to the field's width.
    {
        TFM_Chamjo c;
        c.show();
        QApplication::processEvents();
        c.DBGrid1->setFocus();
        QTest::keyClick(c.DBGrid1, Qt::Key_F6);
        QApplication::processEvents();
        // The cell editor gets the focus once the new record is added, so it is found through the
        // application rather than through the grid.
        auto* editor = dynamic_cast<TByteLimitEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->MaxBytes(), 60);
        // The new record is already in the table while its cell is being edited.
        EXPECT_EQ(c.Table().Data().PhysicalCount(), 2u);
        c.Exit();
    }
    // The record was left blank: it is not kept.
    ASSERT_TRUE(t.OpenTable(SyscomDir().string(), kMacroRefFile, "CDX"));
    // Deletion only flags a record, so number 2 can still be reached and is expected to carry the
    // flag.
    EXPECT_TRUE(t.Data().Go(2) == xbase::Status::Ok && t.Data().Deleted());
}

// The saved expressions walked as a user walks them: Enter in every field,
// every control and cell clicked, and the paste keys with nothing to paste in
// the grid and the memo, which add no expression (Shift+Insert is the paste
// key there, Insert alone adds).
TEST_F(FindGui, SavedExpressionsWalk) {
    ScriptedMessages msgs;
    InstallPasteGuard(*qApp); // as the program does at start
    ASSERT_TRUE(InitChamjo());
    ASSERT_NO_FATAL_FAILURE(SaveExpression());
    TFM_Chamjo c;
    // The walk is given the physical record count as the state to watch. Deleted records count
    // too, so an expression that was added and dropped again would still show.
    vyntest::WalkStackWindow(&c, QStringLiteral("chamjo_walk"),
                             [&c] { return std::to_string(c.Table().Data().PhysicalCount()); });
}

TEST_F(FindGui, OneWordPrompt) {
    ScriptedMessages msgs;
    // The word is a global that outlives the dialog and fills the next prompt, so it is emptied
    // first.
    SmallFindWord.clear();
    {
        TFM_SmallFind s;
        s.show();
        QApplication::processEvents();
        // Blanks alone count as no word: a message appears and the prompt stays open.
        s.C_Edt_Find->setText("   ");
        QTest::keyClick(s.C_Edt_Find, Qt::Key_Return);
        EXPECT_TRUE(s.isVisible());
        EXPECT_EQ(msgs.texts(), std::vector<std::string>{"찾을 단어를 입력하십시오."});
        // The blanks around the word are trimmed before it is stored.
        s.C_Edt_Find->setText(QStringLiteral(" 철근 "));
        Shot(s, "smallfind");
        QTest::keyClick(s.C_Edt_Find, Qt::Key_Return);
        EXPECT_FALSE(s.isVisible());
    }
    EXPECT_TRUE(SmallFindDone);
    EXPECT_EQ(SmallFindWord, "철근");
    TFM_SmallFind s;
    s.show();
    QApplication::processEvents();
    EXPECT_EQ(s.C_Edt_Find->text(), QStringLiteral("철근"));
    // Opening the prompt resets the flag, so the success of the former one cannot be mistaken for
    // this one's.
    EXPECT_FALSE(SmallFindDone);
    s.C_Edt_Find->setText(QStringLiteral("합판"));
    // Esc drops the typed text; the stored word is still the one last confirmed.
    QTest::keyClick(s.C_Edt_Find, Qt::Key_Escape);
    EXPECT_FALSE(SmallFindDone);
    EXPECT_EQ(SmallFindWord, "철근");
}
