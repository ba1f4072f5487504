/*
 * Tests three windows through their real widgets: the JUNG settings form, the formula browser with
 * its entry dialog, and the condition dialog of the JLME copy. A test fills the formula table or
 * the project, opens the window, sends keys or calls the click handlers, then reads back focus,
 * field texts, table rows and the messages gathered in msgs_. Modal dialogs are answered by a
 * zero-delay timer queued before the call that opens them, because that call returns after the
 * dialog has closed. Keys sent to QApplication::focusWidget() need the window to be active, so the
 * helpers and tests show and activate it first.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

#include "controls/bytelimitedit.h"
#include "controls/dbgrid.h"
#include "controls/linedraw.h"
#include "core/gui/numedit.h"
#include "core/startup.h"
#include "core/syscom.h"
#include "platform/paths.h"
#include "resources/gui/copycdtdlg.h"
#include "resources/gui/formulalibwin.h"
#include "resources/gui/jlmecdtdlg.h"
#include "resources/gui/jungheaderdlg.h"
#include "resources/res_fixture.h"
#include "resources/rescopy.h"
#include "support/answers.h"
#include "support/enterwalk.h"

using namespace vyn;

namespace {

// Saves a picture when VYN_SHOT_DIR is set; otherwise it does nothing, so a plain run writes no
// image. The directory must exist already, and a failed save goes unreported.
void Shot(QWidget& w, const char* name) {
    if (const char* dir = std::getenv("VYN_SHOT_DIR"))
        w.grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

// The entry dialog of 추가, shown with the keys.
void ShowNewFormulaEntry(TFM_GongSikAdd& d) {
    // The mode is set before FormShow runs, and the dialog is activated last so that
    // QApplication::focusWidget() finds its code edit.
    d.InitFormulaEdit("ADD");
    d.FormShow();
    d.show();
    QApplication::setActiveWindow(&d);
}

class JungFormulaWinsTest : public vyntest::ResFixture {
protected:
    void SetUp() override {
        ResFixture::SetUp();
        // Runs after the base SetUp, because p1_ and p2_ are dereferenced here.
        for (TProjInfo* p : {p1_, p2_})
            p->Dir = p->ProjPath;
    }
};

TEST_F(JungFormulaWinsTest, BadFormulaShowsItsTabAndEdit) {
    TFM_JungHeader w;
    ASSERT_TRUE(w.InitJungHeader(*p1_));
    auto* night = static_cast<TByteLimitEdit*>(w.Control("F_Eqty2"));
    EXPECT_EQ(night->Cp949Text(), "(SANG + JUNG + KWAN)*10^-4");
    EXPECT_EQ(static_cast<QComboBox*>(w.Control("F_DecMA"))->currentText(), "2");
    w.show();
    for (int i = 0; i < w.C_Pct_Jung->count(); ++i) {
        w.C_Pct_Jung->setCurrentIndex(i);
        Shot(w, ("jungheader" + std::to_string(i)).c_str());
    }
    // Page 3 is in front while the broken field sits on page 1, so the index 1 expected below
    // proves that the OK handler switched pages.
    w.C_Pct_Jung->setCurrentIndex(3);
    // The exponent after ^ is cut off, which leaves a formula that cannot be evaluated.
    night->SetCp949Text("(SANG + JUNG + KWAN)*10^");
    w.C_Bbt_OkClick();
    EXPECT_EQ(msgs_.texts(), std::vector<std::string>{"수식이 잘못되었습니다."});
    EXPECT_EQ(w.C_Pct_Jung->currentIndex(), 1);
    EXPECT_TRUE(w.isVisible());
    // The window's own focusWidget() is asked, which gives the focus child even when the window is
    // not the active one.
    EXPECT_EQ(w.focusWidget(), night);
}

// Enter walks the fields (a numeric box moves on once) and never presses 초기화
// or 확인: what is typed stays. No button is default. Without a template,
// 초기화 names the folder with one kind of separator and keeps the values;
// the template a fresh SYSCOM gets brings the defaults back.
TEST_F(JungFormulaWinsTest, EnterWalksTheFieldsAndNeverPressesADefaultButton) {
    TFM_JungHeader w;
    ASSERT_TRUE(w.InitJungHeader(*p1_));
    w.show();
    // The two fields used first are on page 1; a widget on a hidden page would not take the focus
    // at once.
    w.C_Pct_Jung->setCurrentIndex(1);
    QApplication::processEvents();
    auto* above = static_cast<TNumberEdit*>(w.Control("F_US2WON1"));
    auto* day = static_cast<TByteLimitEdit*>(w.Control("F_Eqty1"));
    above->setFocus();
    above->SetValue(1300);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(w.focusWidget(), w.Control("F_YEN2WON"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(w.focusWidget(), above);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(w.focusWidget(), w.Control("F_YEN2WON"));
    day->setFocus();
    day->SetCp949Text("(SANG + JUNG)*10^-4");
    QTest::keyClick(day, Qt::Key_Return);
    EXPECT_EQ(w.focusWidget(), w.Control("F_Eqty2"));
    QTest::keyClick(w.Control("F_Eqty2"), Qt::Key_Up);
    EXPECT_EQ(w.focusWidget(), day);
    auto* decimals = w.Control("F_DecPEQ");
    decimals->setFocus();
    QTest::keyClick(decimals, Qt::Key_Return);
    EXPECT_EQ(w.focusWidget(), w.Control("F_DecCEQ"));
    EXPECT_TRUE(w.isVisible());
    // The streamed front() is evaluated when the check fails, and then the list has an entry; on
    // success an empty list is not touched.
    EXPECT_TRUE(msgs_.texts().empty()) << msgs_.texts().front();
    EXPECT_EQ(double(above->Value()), 1300);
    EXPECT_EQ(day->Cp949Text(), "(SANG + JUNG)*10^-4");
    // Every price, rate and decimal box of every page, by Enter.
    int numbers = 0;
    for (int i = 0; i < w.C_Pct_Jung->count(); ++i) {
        SCOPED_TRACE(i);
        w.C_Pct_Jung->setCurrentIndex(i);
        QApplication::processEvents();
        numbers += vyntest::CheckNumberEditsMoveOnByEnter(&w);
    }
    EXPECT_EQ(numbers, 21); // every number field of the four pages
    // In a QDialog a push button is autoDefault unless told otherwise, and Enter in a field could
    // then press it; both flags are therefore checked.
    for (QPushButton* b : w.findChildren<QPushButton*>())
        EXPECT_FALSE(b->isDefault() || b->autoDefault()) << b->text().toStdString();

    w.BitBtn1Click();
    // Stops the test here if the message is missing, since the next lines index entry 0.
    ASSERT_EQ(msgs_.texts().size(), 1u);
    EXPECT_EQ(msgs_.texts()[0], PathText(SyscomDir()) + "에 JUNG.DBF 화일이 없습니다.");
    EXPECT_EQ(msgs_.texts()[0].find('\\'), std::string::npos);
    // Returns the names it added; "jung" among them shows that the template was absent during the
    // first click.
    const std::vector<std::string> added = AddMissingShippedData(SyscomDir());
    EXPECT_NE(std::find(added.begin(), added.end(), "jung"), added.end());
    w.BitBtn1Click();
    // Still one message: the second click found its template and put 1200 in place of the typed
    // 1300.
    EXPECT_EQ(msgs_.texts().size(), 1u);
    EXPECT_EQ(double(above->Value()), 1200);
    EXPECT_EQ(day->Cp949Text(), "(SANG + JUNG + KWAN)*10^-4");
}

TEST_F(JungFormulaWinsTest, FormulaBrowserAndEntry) {
    ASSERT_TRUE(WriteFormulaRow({"F001", "name", "size", "m", "A*2"}, true));
    ASSERT_TRUE(WriteFormulaRow({"F005", "other", "", "", "B*3"}, true));
    // No row has the code F002, so the browser comes up on the next higher one, F005, whose memo
    // is B*3.
    TFM_GongSik::SetStartCode("F002");
    TFM_GongSik w;
    w.show();
    EXPECT_EQ(w.DBMemo1->toPlainText(), "B*3");
    Shot(w, "gongsik");

    TFM_GongSikAdd d(&w);
    // MOD takes the browser's current row, hence the code F005 below.
    d.InitFormulaEdit("MOD");
    d.FormShow();
    EXPECT_EQ(d.windowTitle(), QString::fromUtf16(u"공식 수정"));
    EXPECT_EQ(d.C_Edt_Code->Cp949Text(), "F005");
    d.show();
    Shot(d, "gongsikadd");
    // Esc in drawing mode goes back to text mode; a second one closes.
    d.SetDrawing(true);
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.LineDraw1->DrawMode());
    EXPECT_EQ(d.C_Lbl_LineMode->text(), QString::fromUtf16(u"텍스트 입력모드"));
    EXPECT_TRUE(d.isVisible());
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    // Closing by Esc leaves Done() false, which tells it apart from a save.
    EXPECT_FALSE(d.Done());
}

// Shift+Insert is the paste key: it opens no new formula, as Insert does.
TEST_F(JungFormulaWinsTest, ShiftInsertAddsNoFormula) {
    ASSERT_TRUE(WriteFormulaRow({"F001", "name", "size", "m", "A*2"}, true));
    TFM_GongSik w;
    w.show();
    QApplication::setActiveWindow(&w);
    for (const auto& [mods, opens] : {std::pair{Qt::KeyboardModifiers(Qt::ShiftModifier), false},
                                     std::pair{Qt::KeyboardModifiers(Qt::NoModifier), true}}) {
        SCOPED_TRACE(opens ? "Insert" : "Shift+Insert");
        bool opened = false;
        // Queued before the key, because an opened dialog runs its own event loop inside keyClick
        // and would block there until closed. With Shift nothing opens, and the processEvents
        // below runs the timer while the captured flag is still alive.
        QTimer::singleShot(0, [&opened] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                opened = true;
                m->close();
            }
        });
        QTest::keyClick(&w, Qt::Key_Insert, mods);
        QApplication::processEvents();
        EXPECT_EQ(opened, opens);
    }
}

// 추가 by keys: Enter walks from the code through the edits to the formula
// text and saves nothing; a refused code keeps the dialog, and what is
// typed next lands in the code.
TEST_F(JungFormulaWinsTest, FormulaEntryEnterMovesOnAndARefusalKeepsTheKeys) {
    ASSERT_TRUE(WriteFormulaRow({"F001", "name", "size", "m", "A*2"}, true));
    TFM_GongSik w;
    w.show();
    TFM_GongSikAdd d(&w);
    ShowNewFormulaEntry(d);
    ASSERT_EQ(QApplication::focusWidget(), d.C_Edt_Code);
    d.C_Edt_Code->clear();
    QTest::keyClicks(QApplication::focusWidget(), "F301");
    // The expected stops after the code, in order; the walk ends in the formula text.
    for (QWidget* next :
         std::initializer_list<QWidget*>{d.C_Edt_Des, d.C_Edt_Size, d.C_Edt_Unit, d.C_Red_Memo}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(d.isVisible()); // never saved and closed by Enter
        EXPECT_EQ(QApplication::focusWidget(), next);
    }
    QTest::keyClick(d.C_Edt_Unit, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), d.C_Edt_Size);
    EXPECT_FALSE(d.Done());

    // X1 is a code the dialog refuses, so the OK click brings a message instead of closing.
    d.C_Edt_Code->SetCp949Text("X1");
    QTest::mouseClick(d.C_Bbt_Ok, Qt::LeftButton);
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(msgs_.texts().empty());
    EXPECT_EQ(QApplication::focusWidget(), d.C_Edt_Code);
    // End drops a selection if there is one, so the 2 is appended: X1 becomes X12.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QTest::keyClicks(QApplication::focusWidget(), "2");
    EXPECT_EQ(d.C_Edt_Code->Cp949Text(), "X12");
    int rows = 0;
    xbase::Table& t = FormulaTable.Data();
    for (MUST_OK(t.GoTop()); !t.Eof(); MUST_OK(t.Skip(1)))
        ++rows;
    // Just the F001 row written at the start: neither the Enter walk nor the refused code added
    // one.
    EXPECT_EQ(rows, 1);
}

// Alt+X in the formula text saves, as the memo's menu "확      인" says:
// nothing typed, no line drawing left behind.
TEST_F(JungFormulaWinsTest, AltXInTheFormulaTextSaves) {
    TFM_GongSik w;
    w.show();
    TFM_GongSikAdd d(&w);
    ShowNewFormulaEntry(d);
    d.C_Edt_Code->clear();
    QTest::keyClicks(QApplication::focusWidget(), "F301");
    // Four Enters lead from the code through three edits to the formula text.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), d.C_Red_Memo);
    d.C_Red_Memo->clear();
    QTest::keyClicks(QApplication::focusWidget(), "A*2");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::AltModifier);
    EXPECT_EQ(d.C_Red_Memo->toPlainText(), QStringLiteral("A*2"));
    EXPECT_FALSE(d.LineDraw1->DrawMode());
    EXPECT_TRUE(d.Done());
    EXPECT_FALSE(d.isVisible());
    xbase::Table& t = FormulaTable.Data();
    // Stays empty if no row has the code F301, so the last check fails in that case too.
    std::string memo;
    for (MUST_OK(t.GoTop()); !t.Eof(); MUST_OK(t.Skip(1)))
        if (TrimRight(t.GetString("F_CODE")) == "F301")
            ASSERT_EQ(t.ReadMemo("F_MEMO", memo), vyn::xbase::Status::Ok);
    EXPECT_EQ(memo, "A*2");
}

} // namespace

namespace {

TEST_F(JungFormulaWinsTest, JLmeConditionDialogStartsAllOnWithKindCaptions) {
    InstallJLmeConditionDialog();
    // The call hands back a dialog function, which the test runs directly below instead of going
    // through a copy.
    JLmeConditionDialog dialog = SetJLmeConditionDialog({});
    QString addTitle;
    // Must be queued before dialog() is called, since that call blocks until the OK handler ends
    // the dialog.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TFM_DbCdt*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        addTitle = d->C_Pnl_Add->title();
        EXPECT_TRUE(d->C_Chk_SP2->isChecked());
        // The one box switched off; the conditions returned must differ from the starting state in
        // UP2 alone.
        d->C_Chk_UP2->setChecked(false);
        d->C_Bbt_OkClick();
    });
    JLmeConditions c;
    EXPECT_TRUE(dialog("MA", c));
    EXPECT_EQ(addTitle, QString::fromUtf16(u"신규자재"));
    EXPECT_TRUE(c.SP2 && c.SP3 && c.UP1);
    EXPECT_FALSE(c.UP2);
}

} // namespace
