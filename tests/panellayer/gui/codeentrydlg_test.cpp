/*
 * Drives the code, formula and price entry dialogs through their widgets and then looks for the
 * new record in the table. The tests follow one path: an Init call prepares the shared input
 * state, the dialog is created and shown, its fields are filled, and OK or Cancel closes it. The
 * outcome is read from the Done flags after the dialog is deleted, and a seek with the padded key
 * proves what was stored.
 */
#include "panellayer/gui/codeentrydlg.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "controls/bytelimitedit.h"
#include "controls/numedit.h"
#include "core/gui/uihelpers.h"
#include "core/projservices.h"
#include "panellayer/common_fixture.h"
#include "platform/gui/qtext.h"
#include "support/enterwalk.h"

namespace vyntest {
namespace {

using namespace vyn;

// Types the text one character at a time, as key presses carrying text.
void Type(QWidget* w, const QString& text) {
    // Sent as events, so the edit's own limits and upper-casing apply to each character; the key
    // code is 0 because only the text counts.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

// Offscreen pictures of the dialogs for a look by eye.
void Grab(QWidget* w, const char* name) {
    // Resizes the dialog to its contents first, so call this after any check of the geometry.
    w->adjustSize();
    w->grab().save(QString::fromLatin1("/tmp/vyn_%1.png").arg(QString::fromLatin1(name)));
}

class CodeEntryDialogTest : public CommonFixture {
protected:
    void SetUp() override {
        CommonFixture::SetUp();
        // Points into the fixture's project, which the base SetUp has to prepare first.
        p_ = &AddProject("P1");
    }
    TProjInfo* p_ = nullptr;
};

TEST_F(CodeEntryDialogTest, EquipmentItemThroughTheListDialog) {
    ASSERT_TRUE(InitCodeInput(*p_, -1, "E5"));
    // QPointer turns null if the dialog is already destroyed, so the later delete cannot free it
    // twice.
    QPointer<TFM_HCodeInput> d = new TFM_HCodeInput;
    d->show();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("중기 목록입력"));
    EXPECT_EQ(d->C_Cmb_Sts->count(), 1);
    EXPECT_EQ(d->C_Cmb_Sts->currentText(), QStringLiteral("중기"));
    EXPECT_FALSE(d->C_Cmb_Sts->isEnabled());
    EXPECT_FALSE(d->C_Edt_Code->isEnabled());
    EXPECT_EQ(d->C_Edt_Code->text(), QStringLiteral("E5"));
    EXPECT_EQ(d->C_lbl_CodeHelper->text(), QStringLiteral("영문자 \"E\" 로 시작"));
    // The hint stands clear of the code edit's frame.
    EXPECT_GE(d->C_lbl_CodeHelper->geometry().left(), d->C_Edt_Code->geometry().right() + 4);
    d->C_Edt_Des->setText(QStringLiteral("백호우 0.7"));
    Grab(d, "hcodeinput");
    d->C_Bbt_Ok->click();
    EXPECT_FALSE(d->isVisible());
    delete d;
    EXPECT_TRUE(CodeInputDone);
    // An exact seek needs the key at the full width of the code field, 12.
    ASSERT_TRUE(SeekExact(p_->Table(TblECode2), PadRight(Variant("E5"), 12)));
    EXPECT_EQ(Str(p_->Table(TblECode2), "F_TF"), "J");
    EXPECT_EQ(QStringFromCp949(Str(p_->Table(TblECode2), "F_DES")), QStringLiteral("백호우 0.7"));
}

// Enter on the focused 확인 registers the code, as its click does.
TEST_F(CodeEntryDialogTest, EnterOnTheFocusedOkRegisters) {
    InstallButtonEnterKeys(qApp);
    ASSERT_TRUE(InitCodeInput(*p_, -1, "E6"));
    QPointer<TFM_HCodeInput> d = new TFM_HCodeInput;
    d->show();
    // A widget gets the keyboard focus only in the active window, which the offscreen platform may
    // not provide by itself.
    QApplication::setActiveWindow(d);
    d->C_Edt_Des->setText(QStringLiteral("덤프트럭"));
    d->C_Bbt_Ok->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(d->C_Bbt_Ok, &enter);
    EXPECT_FALSE(d->isVisible());
    delete d;
    EXPECT_TRUE(CodeInputDone);
    EXPECT_TRUE(SeekExact(p_->Table(TblECode2), PadRight(Variant("E6"), 12)));
}

// Enter in a dropped list takes the choice and moves on, the list stays
// closed; Esc in it closes the dialog. Never a list that reopens itself.
TEST_F(CodeEntryDialogTest, ListsNeverTrapTheKeyboard) {
    ASSERT_TRUE(InitCodeInput(*p_, ClassH, ""));
    QPointer<TFM_HCodeInput> d = new TFM_HCodeInput;
    d->show();
    QApplication::setActiveWindow(d);
    // Several rounds, because handling one event, such as a focus change, can post others.
    auto settle = [] {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    };
    auto press = [](QWidget* w, int key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    for (QComboBox* c : {d->C_Cmb_Sts, d->C_Cmb_Cal}) {
        SCOPED_TRACE(c->objectName().toStdString());
        ASSERT_GE(c->count(), 2);
        // Starts on the first entry so that index 1 afterwards can only come from the key press.
        c->setCurrentIndex(0);
        c->setFocus(Qt::TabFocusReason);
        settle();
        ASSERT_TRUE(c->view()->isVisible()); // entering drops it down
        // Moves the highlight in the dropped list only; the combo box itself changes when Return
        // takes the choice.
        c->view()->setCurrentIndex(c->model()->index(1, 0));
        press(c->view(), Qt::Key_Return);
        settle();
        EXPECT_FALSE(c->view()->isVisible());
        EXPECT_EQ(c->currentIndex(), 1);
        EXPECT_FALSE(c->hasFocus());
    }
    d->C_Cmb_Sts->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_TRUE(d->C_Cmb_Sts->view()->isVisible());
    press(d->C_Cmb_Sts->view(), Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(CodeInputDone);
    delete d;
}

TEST_F(CodeEntryDialogTest, AmountsFollowTheCalculationMode) {
    ASSERT_TRUE(InitCodeInput(*p_, ClassH, ""));
    QPointer<TFM_HCodeInput> d = new TFM_HCodeInput;
    d->show();
    EXPECT_TRUE(d->C_Edt_Code->isEnabled());
    EXPECT_FALSE(d->C_Ned_Ma->isEnabled());
    // Index 0 leaves the amounts closed to input, index 1 opens them.
    d->C_Cmb_Cal->setCurrentIndex(1);
    EXPECT_TRUE(d->C_Ned_Ma->isEnabled());
    d->C_Bbt_Cancel->click();
    EXPECT_FALSE(d->isVisible());
    delete d;
    EXPECT_FALSE(CodeInputDone);
}

TEST_F(CodeEntryDialogTest, FieldsCountCp949Bytes) {
    ASSERT_TRUE(InitFormulaInputNew(""));
    QPointer<TFm_FCodeinput> d = new TFm_FCodeinput;
    d->show();
    d->C_Edt_Code->setFocus();
    // The f is upper-cased and the code stops at 10 bytes, so the last three digits are lost.
    Type(d->C_Edt_Code, QStringLiteral("f123456789012"));
    EXPECT_EQ(d->C_Edt_Code->text(), QStringLiteral("F123456789"));
    // Twenty syllables fill the 40 bytes of a name; the next is refused.
    QString twenty = QString(20, QChar(u'가'));
    Type(d->C_Edt_Des, twenty + QStringLiteral("나"));
    EXPECT_EQ(d->C_Edt_Des->text(), twenty);
    Type(d->C_Edt_Unit, QStringLiteral("m3a"));
    EXPECT_EQ(d->C_Edt_Unit->Cp949Text(), "m3a");
    // "m3a" already takes 3 bytes; one syllable makes 5 and the second is refused whole, never cut
    // in half.
    Type(d->C_Edt_Unit, QStringLiteral("톤톤"));
    EXPECT_EQ(d->C_Edt_Unit->Cp949Text().size(), 5u);
    d->C_Edt_Des->setText(QStringLiteral("콘크리트 타설"));
    d->C_Edt_Unit->setText(QStringLiteral("m3"));
    Grab(d, "fcodeinput");
    d->C_Bbt_Ok->click();
    delete d;
    EXPECT_TRUE(FormulaInputDone);
    ASSERT_TRUE(SeekExact(FormulaTable, PadRight(Variant("F123456789"), 12)));
}

TEST_F(CodeEntryDialogTest, PriceDialogOnEquipmentBase) {
    ASSERT_TRUE(InitPriceInput(*p_, ClassE, "M", "M123"));
    QPointer<TFm_LMEInput> d = new TFm_LMEInput;
    d->show();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("중기사용료 자재추가"));
    // Only prices in the first column are open for a code of type M; the first of them is stored
    // in F_MA1.
    EXPECT_TRUE(d->C_Ned_Price[0][0]->isEnabled());
    EXPECT_FALSE(d->C_Ned_Price[0][1]->isEnabled());
    EXPECT_FALSE(d->C_Ned_Price[2][2]->isEnabled());
    // Focus can be checked only if the offscreen window became active.
    EXPECT_TRUE(d->C_Edt_SCode->hasFocus() || !d->isActiveWindow());
    d->C_Edt_Des->setText(QStringLiteral("경유"));
    d->C_Ned_Price[0][0]->SetValue(1234.5);
    Grab(d, "lmeinput");
    d->C_Bbt_Ok->click();
    delete d;
    EXPECT_TRUE(PriceInputDone);
    ASSERT_TRUE(SeekExact(p_->Table(TblJlme), PriceInputNewCode));
    EXPECT_DOUBLE_EQ(Num(p_->Table(TblJlme), "F_MA1"), 1234.5);
}

// Enter in an amount or a price moves on to the next control, once, and
// keeps what was typed; it never closes the dialog.
TEST_F(CodeEntryDialogTest, EnterInTheAmountsAndPricesMovesOnOnce) {
    ASSERT_TRUE(InitCodeInput(*p_, ClassH, ""));
    QPointer<TFM_HCodeInput> list = new TFM_HCodeInput;
    list->show();
    list->C_Cmb_Cal->setCurrentIndex(1); // 강제입력: the amounts take input
    list->C_Ned_La->SetValue(2500);
    EXPECT_EQ(CheckNumberEditsMoveOnByEnter(list), 3);
    EXPECT_EQ(double(list->C_Ned_La->Value()), 2500);
    delete list;

    ASSERT_TRUE(InitPriceInput(*p_, ClassE, "M", "M124"));
    QPointer<TFm_LMEInput> price = new TFm_LMEInput;
    price->show();
    price->C_Ned_Price[1][0]->SetValue(1234.5);
    // Three edits are counted because the disabled columns take no part in the walk.
    EXPECT_EQ(CheckNumberEditsMoveOnByEnter(price), 3); // the material column
    EXPECT_DOUBLE_EQ(double(price->C_Ned_Price[1][0]->Value()), 1234.5);
    delete price;
}

} // namespace
} // namespace vyntest
