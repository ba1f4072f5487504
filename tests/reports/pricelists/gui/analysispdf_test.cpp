// The unit-price analysis reports as a reader sees them: built from a small
// project, written to PDF and read back with pdftotext -layout.
#include <QPixmap>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "platform/msgbox.h"
#include "reports/framework/gui/rptoutput.h"
#include "reports/framework/rptregistry.h"
#include "reports/pricelists/pricefixture.h"
#include "reports/pricelists/pricelists.h"
#include "support/rptpdf.h"
#include "support/shots.h"

using namespace vyn;
using namespace vyn::rpt;
using vyntest::AddRows;

namespace {

bool Has(const QString& page, const QString& re) {
    return QRegularExpression(re, QRegularExpression::MultilineOption).match(page).hasMatch();
}

TEST(AnalysisPdf, ListGroupsNumberTheirOwnPages) {
    vyntest::RptProject p;
    ScriptedMessages msgs;
    p.WriteCatalogue({{"RPTA05", vyntest::PriceMemo("RPTA05")}});
    vyntest::CaseRows rows = {{"H001", "터파기", "F", "", "1", "100", "200", "0"}};
    // 40 analyses: the 호표 group takes two pages, numbered 1 and 2.
    for (int i = 1; i <= 40; ++i) {
        char code[8];
        std::snprintf(code, sizeof code, "H%03d", 100 + i);
        rows.push_back(
            {code, "분석" + std::to_string(i), "T", std::to_string(i), "", "10", "20", "30"});
    }
    AddRows(p.Table(TblHCode2),
            {"F_CODE", "F_DES", "F_TF", "F_TFNO", "F_TFNOS", "F_MA", "F_LA", "F_EQ"}, rows);
    QStringList pages;
    PriceListOptions o;
    o.preview = [&](TRptRun& run) {
        pages = vyntest::RptPdfPages(run, QString::fromStdString(p.WorkDir() + "/a05.pdf"));
        vyntest::SaveShot(QPixmap::fromImage(DrawRptPageToMetafile(run, 2, 150.0)),
                          u"rpta05-page2.png"_qs);
        return true;
    };
    ASSERT_TRUE(RunRptA05(p.project, p.WorkDir(), "PDF", kRptBuild, o));
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(Has(pages[0], u"^\\s*일위대가 목록표 : 산출근거\\s+일 위 대 가 목 록"_qs))
        << pages[0].toStdString();
    EXPECT_TRUE(Has(pages[0], u"^\\s*H001\\s+터파기\\s+100\\s+200\\s+300\\s+#\\.1\\s*$"_qs))
        << pages[0].toStdString();
    EXPECT_TRUE(Has(pages[0], u"^\\s*- 1 -\\s*$"_qs));
    EXPECT_TRUE(Has(pages[1], u"^\\s*일위대가 목록표 : 호표\\s+일 위 대 가 목 록"_qs))
        << pages[1].toStdString();
    EXPECT_TRUE(Has(pages[1], u"^\\s*H101\\s+분석1\\s+10\\s+20\\s+30\\s+60\\s+No\\.1\\s*$"_qs))
        << pages[1].toStdString();
    EXPECT_TRUE(Has(pages[1], u"^\\s*- 1 -\\s*$"_qs));
    EXPECT_TRUE(Has(pages[2], u"^\\s*- 2 -\\s*$"_qs)) << pages[2].toStdString();
    EXPECT_TRUE(Has(pages[2], u"^\\s*H140\\s+분석40\\s"_qs));
    for (const QString& page : pages)
        EXPECT_FALSE(page.contains(u"F_"_qs));
}

TEST(AnalysisPdf, DetailLinesWithTheirTexts) {
    vyntest::RptProject p;
    ScriptedMessages msgs;
    p.WriteCatalogue({{"RPTA06", vyntest::PriceMemo("RPTA06")}});
    AddRows(p.Table(TblHCode2),
            {"F_CODE", "F_DES", "F_SIZE", "F_QQTY", "F_QUNIT", "F_TF", "F_TFNO"},
            {{"H001", "콘크리트", "25-21-120", "1", "M3", "T", "3"}});
    AddRows(p.Table(TblHCode1),
            {"F_CODE", "F_SEQ", "F_CODE1", "F_DES", "F_QQTY", "F_QUNIT", "F_TUNIT", "F_TMOD",
             "F_QVAL", "F_QMOD", "F_QINC", "F_FORM"},
            {{"H001", "1", "L001", "보통인부", "2", "인", "H", "8", "1", "1", "100", ""},
             {"H001", "2", "M001", "레미콘", "12", "M3", "2", "0", "2.5", "1", "103", "TON"}});
    QStringList pages;
    PriceListOptions o;
    o.preview = [&](TRptRun& run) {
        pages = vyntest::RptPdfPages(run, QString::fromStdString(p.WorkDir() + "/a06.pdf"));
        vyntest::SaveShot(QPixmap::fromImage(DrawRptPageToMetafile(run, 1, 150.0)),
                          u"rpta06-page1.png"_qs);
        return true;
    };
    ASSERT_TRUE(RunRptA06(p.project, p.WorkDir(), "PDF", kRptBuild, o));
    ASSERT_EQ(pages.size(), 1);
    const QString& one = pages[0];
    EXPECT_TRUE(Has(one, u"^\\s*H001\\s+콘크리트\\s+25-21-120\\s+1 M3,T3,자동계산"_qs))
        << one.toStdString();
    EXPECT_TRUE(Has(one, u"^\\s*1\\s+L001\\s+보통인부\\s+2 인,\\(8 H=1 D\\)\\s*$"_qs));
    EXPECT_TRUE(
        Has(one, u"^\\s*2\\s+M001\\s+레미콘\\s+12 M3,\\(1 M3=2.5 TON\\),관급,할증103%\\s*$"_qs));
    EXPECT_FALSE(one.contains(u"F_"_qs));
}

} // namespace
