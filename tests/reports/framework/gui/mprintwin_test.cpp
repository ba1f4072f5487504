// The direct list print's dialog over a small bill: the range it hands on,
// its keys, and the pages written to PDF read back with pdftotext.

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <gtest/gtest.h>

#include "core/codescheme.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "reports/framework/gui/rptmprintwin.h"
#include "support/rptpdf.h"
#include "support/rptproject.h"
#include "support/shots.h"

using namespace vyn;
using namespace vyn::rpt;

namespace {

void Key(QWidget* w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// Two bill items, the first with two lines and a memo.
struct SmallBill : vyntest::RptProject {
    SmallBill() {
        vyntest::AddRows(Table(TblNCode2),
                         {"F_CODE", "F_DES", "F_SIZE", "F_QQTY", "F_QUNIT", "F_TF", "F_TFNO"},
                         {{"A001", "토공사", "터파기", "1200", "M3", "T", "1"},
                          {"A002", "포장공사", "아스팔트", "35.5", "M2", "T", "2"},
                          {"B001", "부대공", "", "1", "식", "T", "3"}});
        vyntest::AddRows(
            Table(TblNCode1),
            {"F_CODE", "F_SEQ", "F_CODE1", "F_DES", "F_SIZE", "F_QQTY", "F_QUNIT", "F_TUNIT",
             "F_QINC", "F_TMOD", "F_TQTY", "F_QVAL"},
            {{"A001", "1", "M0001", "레미콘", "25-240-15", "12.5", "M3", "2", "105", "100", "100",
              "100"},
             {"A001", "2", "L0001", "보통인부", "", "0.2", "인", "", "100", "100", "100", "100"},
             {"A002", "1", "M0002", "아스콘", "", "3", "TON", "", "100", "100", "100", "100"}});
        Table(TblNCode2).Go(1);
        EXPECT_EQ(Table(TblNCode2).Data().WriteMemo("F_MEMO", "현장 여건 반영"), xbase::Status::Ok);
        EXPECT_EQ(Table(TblNCode2).Data().Commit(), xbase::Status::Ok);
    }
};

} // namespace

TEST(MPrintWindow, PrintsTheRangeToPdf) {
    SmallBill bill;
    ScriptedMessages messages;
    TFM_MPrint dlg;
    dlg.SetInit(bill.project, "A001        ", kMPrintBill);
    EXPECT_EQ(dlg.windowTitle(), u"목록간이인쇄"_qs);
    EXPECT_EQ(dlg.Header->text(), u"목록 내용인쇄(A4, 종방향)"_qs);
    EXPECT_EQ(dlg.C_Edt_CodeStart->text(), u"A001"_qs);
    EXPECT_EQ(dlg.C_Edt_CodeEnd->text(), u"A001"_qs);
    EXPECT_FALSE(dlg.C_Cmb_PrnS->isEnabled()); // only the analysis list has contents
    dlg.show();
    vyntest::SaveShot(dlg.grab(), u"mprint.png"_qs);
    // Enter walks the range edits to the button; an empty end runs to the last code.
    dlg.C_Edt_CodeStart->setFocus();
    Key(dlg.C_Edt_CodeStart, Qt::Key_Return);
    EXPECT_EQ(dlg.focusWidget(), dlg.C_Edt_CodeEnd);
    dlg.C_Edt_CodeEnd->clear();
    Key(dlg.C_Edt_CodeEnd, Qt::Key_Return);
    EXPECT_EQ(dlg.focusWidget(), dlg.C_Btn_Ok);

    vyntest::TempDir out;
    dlg.PdfPath = QString::fromStdString(out.str() + "/list.pdf");
    dlg.C_Btn_Ok->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Printed.heads, 3);
    EXPECT_EQ(dlg.Printed.pages, 3);
    EXPECT_TRUE(messages.shown().empty());
    const QString text = vyntest::PdfToText(dlg.PdfPath);
    EXPECT_EQ(text.count(QChar(u'\f')), 3);
    const QStringList pages = text.split(QChar(u'\f'));
    EXPECT_TRUE(pages[0].contains(u"Dump List"_qs));
    EXPECT_TRUE(pages[0].contains(u"VYN Ver 4.3"_qs));
    EXPECT_TRUE(pages[0].contains(u"A001"_qs));
    EXPECT_TRUE(pages[0].contains(u"토공사"_qs));
    EXPECT_TRUE(pages[0].contains(u"현장 여건 반영"_qs));
    EXPECT_TRUE(pages[0].contains(u"레미콘"_qs));
    EXPECT_TRUE(pages[0].contains(u"관급 할증:105%"_qs)) << pages[0].toStdString();
    EXPECT_TRUE(pages[0].contains(u"<Continue>"_qs));
    EXPECT_FALSE(pages[0].contains(u"아스콘"_qs));
    EXPECT_TRUE(pages[1].contains(u"아스콘"_qs));
    EXPECT_TRUE(pages[2].contains(u"End of List"_qs));
    // Fixed pitch: the two detail lines' names start in the same column.
    const QStringList lines = pages[0].split(u'\n');
    auto column = [&](const QString& word) -> qsizetype {
        for (const QString& l : lines)
            if (l.contains(word)) return l.indexOf(word);
        return -1;
    };
    EXPECT_GT(column(u"레미콘"_qs), 0);
    EXPECT_EQ(column(u"레미콘"_qs), column(u"보통인부"_qs)) << pages[0].toStdString();
    if (!qEnvironmentVariableIsEmpty("VYN_SHOTS"))
        QProcess::execute(u"pdftoppm"_qs,
                          {u"-png"_qs, u"-r"_qs, u"60"_qs, u"-f"_qs, u"1"_qs, u"-l"_qs, u"1"_qs,
                           dlg.PdfPath, qEnvironmentVariable("VYN_SHOTS") + u"/mprint-page"_qs});
}
