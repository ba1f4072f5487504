// The Qt dialogs of the calculation runs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <vector>

#include "calc/gui/calcforms.h"
#include "core/gui/uihelpers.h"
#include "platform/msgbox.h"
#include "support/testutil.h"

namespace {

using namespace vyn;

// Does nothing unless VYN_GRAB_DIR is set, so ordinary runs write no pictures. The result of
// save() is dropped, so a folder that can't be written does not fail the test.
void Grab(QWidget& w, const char* name) {
    if (const char* dir = std::getenv("VYN_GRAB_DIR"))
        w.grab().save(QString::fromUtf8(dir) + QStringLiteral("/") + QString::fromUtf8(name));
}

TEST(CalcFormsTest, ItemChoice) {
    for (bool ok : {true, false}) {
        TFm_CalQ1Add dialog;
        // Set to true beforehand so that the check after show() proves the dialog clears it,
        // rather than passing on a value that was already false.
        CalcItemChoiceDone = true;
        dialog.show();
        EXPECT_FALSE(CalcItemChoiceDone); // cleared as it shows
        Grab(dialog, "calq1add.png");
        dialog.C_Rbt_iL->setChecked(true);
        (ok ? dialog.C_Bbt_Ok : dialog.C_Bbt_Cancel)->click();
        EXPECT_EQ(CalcItemChoiceDone, ok);
        if (ok) EXPECT_EQ(CalcItemChoice, 2);
        EXPECT_FALSE(dialog.isVisible());
    }
}

// Enter on the focused 확인 confirms, in both dialogs; Enter on a choice
// moves on to the next control.
TEST(CalcFormsTest, EnterOnTheFocusedOkConfirms) {
    InstallButtonEnterKeys(qApp);
    {
        TFm_CalQ1Add dialog;
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        dialog.C_Rbt_Nae->setFocus();
        QTest::keyClick(dialog.C_Rbt_Nae, Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible());
        dialog.C_Bbt_Ok->setFocus();
        QTest::keyClick(dialog.C_Bbt_Ok, Qt::Key_Return);
        EXPECT_TRUE(CalcItemChoiceDone);
        EXPECT_FALSE(dialog.isVisible());
    }
    {
        TFm_CalQ1Add dialog;
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        dialog.C_Bbt_Cancel->setFocus();
        // Qt reports the keypad's Enter as Key_Enter and the main one as Key_Return, so both codes
        // need a case.
        QTest::keyClick(dialog.C_Bbt_Cancel, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_FALSE(CalcItemChoiceDone); // the focused button is the one pressed
        EXPECT_FALSE(dialog.isVisible());
    }
    // The dialog reports its outcome through this object, which is still read after the dialog has
    // closed, so it is declared first and outlives it.
    CalcOptions options;
    TFm_CalWAdd dialog(options);
    dialog.show();
    // QApplication::focusWidget() returns null while no window of the application is active, which
    // would end the walk below at its first assertion.
    QApplication::setActiveWindow(&dialog);
    // Enter from the first box walks control by control (past the group
    // boxes and the label) to 확인, which confirms.
    dialog.C_Cbx_Nae->setFocus();
    std::vector<QWidget*> walked;
    // The limit of 12 presses ends the test if focus goes round in a circle and never reaches the
    // button that closes the dialog.
    for (int i = 0; i < 12 && dialog.isVisible(); ++i) {
        QWidget* at = QApplication::focusWidget();
        ASSERT_NE(at, nullptr);
        // Recorded before the key is sent, since the last press hides the dialog; the final entry
        // is therefore the control that confirmed.
        walked.push_back(at);
        QTest::keyClick(at, Qt::Key_Return);
    }
    EXPECT_TRUE(options.Confirmed);
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_FALSE(walked.empty());
    EXPECT_EQ(walked.back(), dialog.C_Bbt_Ok);
}

TEST(CalcFormsTest, OptionsDialog) {
    CalcOptions options;
    TFm_CalWAdd dialog(options);
    dialog.show();
    Grab(dialog, "calwadd.png");
    EXPECT_TRUE(dialog.C_Cbx_Nae->isChecked());
    EXPECT_FALSE(dialog.C_Cbx_QCode->isChecked());
    dialog.C_Cbx_Nae->setChecked(false);
    EXPECT_FALSE(dialog.C_Cbx_QCode->isEnabled());
    dialog.C_Cbx_HSNo->setChecked(false);
    EXPECT_FALSE(dialog.C_Rbt_Il->isEnabled());
    // With Nae and HSNo already off, clearing these two leaves nothing to calculate, so OK must
    // complain and keep the dialog open.
    dialog.C_Cbx_Il->setChecked(false);
    dialog.C_Cbx_Jung->setChecked(false);
    {
        // Collects the message texts for the checks below and lives only in this block, so the
        // later successful OK runs without it.
        ScriptedMessages msgs;
        dialog.C_Bbt_Ok->click();
        ASSERT_EQ(msgs.shown().size(), 1u);
        EXPECT_EQ(msgs.shown()[0].text, vyntest::Cp949(u8"계산할 항목을 선택하십시오"));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(options.Confirmed);
    }
    // One ticked box is enough for OK to go through. Nae, Il and Jung remain off, which is why
    // AnyAmounts is expected to be false.
    dialog.C_Cbx_HSNo->setChecked(true);
    dialog.C_Rbt_Il->setChecked(true);
    dialog.C_Bbt_Ok->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(options.Confirmed);
    EXPECT_FALSE(options.AnyAmounts);
    EXPECT_EQ(options.Mode, 1);
}

} // namespace
