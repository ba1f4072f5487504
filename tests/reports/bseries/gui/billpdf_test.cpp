// The bill of quantities as a reader sees it: built from a small project,
// written to PDF and read back with pdftotext -layout.
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "core/codescheme.h"
#include "platform/msgbox.h"
#include "reports/bseries/billmemo.h"
#include "reports/bseries/billreports.h"
#include "support/rptpdf.h"
#include "support/rptproject.h"

using namespace vyn;
using namespace vyn::rpt;
using vyntest::AddRows;

namespace {

TEST(BillPdf, RowsAmountsRemarksSupplyAndPageBreaks) {
    vyntest::RptProject p;
    ScriptedMessages msgs;
    p.WriteCatalogue({{"RPTB02", vyntest::BillMemo("RPTB02")}});
    AddRows(p.Table(TblHCode2), {"F_CODE", "F_TF", "F_TFNO"}, {{"H0012", "T", "  12"}});
    AddRows(p.Table(TblNCode2), {"F_CODE", "F_DES", "F_SIZE", "F_QQTY", "F_QUNIT", "F_MA", "F_LA"},
            {{"A01", "토공", "", "2", "식", "1234567", "10"},
             {"A02", "철근공사", "HD13", "0", "TON", "500", "0"}});
    const std::vector<std::string> f = {"F_CODE",  "F_SEQ",  "F_CODE1", "F_DES", "F_SIZE",
                                        "F_QUNIT", "F_QQTY", "F_MA0",   "F_MA",  "F_TUNIT",
                                        "F_QINC",  "F_BIGO", "F_SOS"};
    vyntest::CaseRows lines = {
        {"A01", "1", "M0001", "레미콘", "25-24-150", "M3", "3", "100", "300", "2", "100", "", ""},
        {"A01", "2", "H0012", "타설", "", "M3", "3.5", "20", "60", "", "103", "R", "S"},
    };
    for (int i = 1; i <= 3; ++i)
        lines.push_back({"A02", std::to_string(i), "", "철근" + std::to_string(i), "", "TON", "1",
                         "10", "10", "", "100", "", ""});
    AddRows(p.Table(TblNCode1), f, lines);

    QStringList pages;
    BillRunOptions o;
    o.preview = [&](TRptRun& run) {
        pages = vyntest::RptPdfPages(run, QString::fromStdString(p.WorkDir() + "/b02.pdf"));
        return true;
    };
    ASSERT_TRUE(RunRptB02(p.project, p.WorkDir(), "PDF", kBillBuild, o));
    // The marked line ends page 1; A02 starts page 2.
    ASSERT_EQ(pages.size(), 2);
    const QString& one = pages[0];
    const auto row = [&](const QString& page, const QString& re) {
        return QRegularExpression(re, QRegularExpression::MultilineOption).match(page).hasMatch();
    };
    EXPECT_TRUE(row(one, u"^\\s*토\\s*공\\s+식\\s+2\\s+1,234,567\\s+1,234,577\\s*$"_qs))
        << one.toStdString();
    EXPECT_TRUE(row(one, u"^\\s*레미콘\\s+25-24-150\\s+M3\\s+3\\s+관\\s+급\\s*$"_qs))
        << one.toStdString();
    EXPECT_TRUE(row(one, u"^\\s*타설\\s+M3\\s+3\\.5\\s+20\\s+60\\s+60\\s+No\\.12/103%/R\\s*$"_qs))
        << one.toStdString();
    EXPECT_FALSE(one.contains(u"철근공사"_qs));
    EXPECT_TRUE(row(pages[1], u"^\\s*철근공사\\s+HD13\\s+TON\\s*$"_qs)) << pages[1].toStdString();
    EXPECT_TRUE(pages[1].contains(u"철근3"_qs));
    for (const QString& page : pages) {
        EXPECT_FALSE(page.contains(u"F_"_qs));
        EXPECT_TRUE(page.contains(u"내"_qs));
    }
}

} // namespace
