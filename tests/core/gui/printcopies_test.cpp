/*
 * Checks the print option dialog and the globals through which it hands on its answers:
 * PrintConfirmed, PrintOrientation and the copy count. A confirmed dialog sets all three, a
 * cancelled one clears just the confirmation, and ApplyPrintOption later carries the values to a
 * QPrinter. Because the globals outlive the dialog, the fixture resets them before each test.
 */
#include "core/gui/printcopies.h"

#include "core/gui/numedit.h"
#include "core/gui/uihelpers.h"
#include "support/shots.h"

#include <QApplication>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace vyn;

namespace {

class PrintCopies : public ::testing::Test {
protected:
    void SetUp() override {
        InstallButtonEnterKeys(qApp); // as the program does
        PrintConfirmed = false;
        PrintOrientation = 0;
        // Qualified because the fixture class has the same name and would be found first.
        vyn::PrintCopies = 0;
    }
    // Waits until the dialog is active, since the focus checks and key presses that follow depend
    // on it.
    static void Show(TFM_PrintOption& dlg) {
        dlg.show();
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    }
};

TEST_F(PrintCopies, AnswersAreKeptBetweenUses) {
    {
        TFM_PrintOption dlg;
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("인쇄옵션"));
        EXPECT_TRUE(dlg.C_Rbt_Portrait->isChecked());
        EXPECT_EQ(dlg.C_Nbe_Copy->text(), "1");
        dlg.C_Rbt_LandScape->setChecked(true);
        dlg.C_Nbe_Copy->SetValue(3);
        dlg.C_Bbt_Print->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(PrintConfirmed);
    EXPECT_EQ(PrintOrientation, 'L');
    EXPECT_EQ(vyn::PrintCopies, 3);
    {
        TFM_PrintOption dlg; // a second use, cancelled
        dlg.C_Bbt_Cancel->click();
    }
    // Cancelling withdraws the confirmation but leaves the landscape and three copies of the first
    // use in place.
    EXPECT_FALSE(PrintConfirmed);
    EXPECT_EQ(PrintOrientation, 'L');
    EXPECT_EQ(vyn::PrintCopies, 3);
    {
        TFM_PrintOption dlg;
        dlg.C_Nbe_Copy->SetValue(0); // zero is handed on
        dlg.C_Bbt_Print->click();
    }
    EXPECT_TRUE(PrintConfirmed);
    // A new dialog starts on portrait again instead of the remembered L, so confirming it
    // untouched stores P.
    EXPECT_EQ(PrintOrientation, 'P');
    EXPECT_EQ(vyn::PrintCopies, 0);
    {
        TFM_PrintOption dlg; // closing by other means does not confirm
        dlg.reject();
    }
    EXPECT_FALSE(PrintConfirmed);
}

// After a cancelled first use the orientation is still 0, which is applied as landscape, even over
// a printer set to portrait.
TEST_F(PrintCopies, CancelledFirstUseGivesLandscape) {
    {
        TFM_PrintOption dlg;
        dlg.C_Bbt_Cancel->click();
    }
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setCopyCount(2);
    ApplyPrintOption(printer);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(printer.copyCount(), 2); // copies only after a confirmed print
}

TEST_F(PrintCopies, DialogKeys) {
    TFM_PrintOption dlg;
    Show(dlg);
    vyntest::SaveShot(dlg.grab(), QStringLiteral("printcopies.png"));
    EXPECT_TRUE(dlg.C_Bbt_Print->isDefault());
    dlg.C_Bbt_Cancel->setFocus();
    QTest::keyClick(dlg.C_Bbt_Cancel, Qt::Key_Up);
    EXPECT_TRUE(dlg.C_Bbt_Print->hasFocus());
    dlg.C_Nbe_Copy->setFocus();
    // Print is the default button, yet Return in the copies field must not press it; the focus
    // stays where it was.
    QTest::keyClick(dlg.C_Nbe_Copy, Qt::Key_Return); // nothing in the copies field
    EXPECT_TRUE(dlg.C_Nbe_Copy->hasFocus());
    QTest::keyClick(dlg.C_Nbe_Copy, Qt::Key_Down);
    EXPECT_FALSE(dlg.C_Nbe_Copy->hasFocus());
    // Set by hand so that the check after Escape sees the value being cleared.
    PrintConfirmed = true;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(PrintConfirmed);
}

TEST_F(PrintCopies, EnterOnAButtonPressesIt) {
    for (bool print : {true, false}) {
        SCOPED_TRACE(print);
        // Starts as the opposite of the expected result, so a key press that does nothing fails in
        // both passes.
        PrintConfirmed = !print;
        TFM_PrintOption dlg;
        Show(dlg);
        dlg.C_Nbe_Copy->SetValue(2);
        QPushButton* button = print ? dlg.C_Bbt_Print : dlg.C_Bbt_Cancel;
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Return);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), print ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(PrintConfirmed, print);
    }
    EXPECT_EQ(vyn::PrintCopies, 2);
}

} // namespace
