// The equipment-cost reports as a reader sees them: built from a small
// project, written to PDF and read back with pdftotext -layout.
#include <QPixmap>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "platform/msgbox.h"
#include "reports/framework/gui/rptoutput.h"
#include "reports/framework/rptregistry.h"
#include "reports/pricelists/equipfixture.h"
#include "support/rptpdf.h"
#include "support/shots.h"

using namespace vyn;
using namespace vyn::rpt;

namespace {

bool Has(const QString& page, const QString& re) {
    return QRegularExpression(re, QRegularExpression::MultilineOption).match(page).hasMatch();
}

class EquipPdf : public ::testing::Test {
protected:
    vyntest::RptProject p;
    ScriptedMessages msgs;
    QStringList pages;
    PriceListOptions options;

    // Every run shown is written to PDF (and its first page kept as PNG).
    void Shoot(const QString& name) {
        options.preview = [this, name](TRptRun& run) {
            pages = vyntest::RptPdfPages(run, QString::fromStdString(p.WorkDir()) + u"/"_qs + name +
                                                  u".pdf"_qs);
            vyntest::SaveShot(QPixmap::fromImage(DrawRptPageToMetafile(run, 1, 150.0)),
                              name + u"-page1.png"_qs);
            return true;
        };
    }
};

TEST_F(EquipPdf, BasisSectionsWithTheExchangeRates) {
    ASSERT_TRUE(CreateJungDbf(RptProjectFolder(p.project)));
    ASSERT_TRUE(InstallJungTemplate(vyntest::SyscomFolder()));
    p.WriteCatalogue({{"RPTE01", vyntest::EquipMemo("RPTE01")}});
    Shoot(u"rpte01"_qs);
    ASSERT_TRUE(RunRptE01(p.project, p.WorkDir(), "PDF", kRptBuild, options));
    ASSERT_EQ(pages.size(), 3);
    const char16_t* titles[] = {u"경비", u"노무비", u"재료비"};
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(Has(pages[k], u"^\\s*중기산출근거 기초자료\\s+"_qs +
                                      QString::fromUtf16(titles[k]) + u"\\s*$"_qs))
            << pages[k].toStdString();
        EXPECT_TRUE(Has(pages[k], u"^\\s*- "_qs + QString::number(k + 1) + u" -\\s*$"_qs));
        EXPECT_FALSE(pages[k].contains(u"♬"_qs));
    }
    EXPECT_TRUE(Has(pages[0], u"미화\\s+1 US\\$ = 1200 원"_qs)) << pages[0].toStdString();
    EXPECT_TRUE(Has(pages[0], u"독일\\s+1 DM\\s+= 724.05 원"_qs));
    EXPECT_TRUE(Has(pages[1], u"운전사 \\(육상\\)\\s+: 25/20 \\* 16/12 \\* 1/8"_qs))
        << pages[1].toStdString();
    EXPECT_TRUE(Has(pages[2], u"연료 할증\\s+: 1.11"_qs)) << pages[2].toStdString();
}

TEST_F(EquipPdf, ListAndPricesWithTheirSubCells) {
    vyntest::AddEquipment(p);
    p.WriteCatalogue(
        {{"RPTE02", vyntest::EquipMemo("RPTE02")}, {"RPTE05", vyntest::EquipMemo("RPTE05")}});
    Shoot(u"rpte02"_qs);
    ASSERT_TRUE(RunRptE02(p.project, p.WorkDir(), "PDF", kRptBuild, options));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(Has(pages[0], u"^\\s*코\\s*드\\s+품\\s*명\\s+규\\s*격"_qs))
        << pages[0].toStdString();
    EXPECT_TRUE(
        Has(pages[0], u"^\\s*E001\\s+굴삭기\\s+0.7M3\\s+HR\\s+105\\s+200\\s+300\\s+605\\s*$"_qs))
        << pages[0].toStdString();
    EXPECT_TRUE(Has(pages[0], u"^\\s*E003\\s+로더\\s+HR\\s*$"_qs));

    Shoot(u"rpte05"_qs);
    ASSERT_TRUE(RunRptE05(p.project, p.WorkDir(), "PDF", kRptBuild, options));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(Has(pages[0], u"중기 노임/자재/경비 단가"_qs)) << pages[0].toStdString();
    EXPECT_TRUE(Has(pages[0], u"^\\s*L001\\s+운전사\\s+인\\s+100.00\\s+100.00\\s*$"_qs))
        << pages[0].toStdString();
    EXPECT_TRUE(Has(
        pages[0],
        u"^\\s*G001\\s+굴삭기손료\\s+0.7M3\\s+HR\\s+10.00\\s+20.00\\s+1,000.00\\s+1,030.00\\s+손료\\s*$"_qs))
        << pages[0].toStdString();
    EXPECT_FALSE(pages[0].contains(u"X001"_qs));
}

TEST_F(EquipPdf, DetailTwoItemsAPage) {
    vyntest::AddEquipment(p);
    p.WriteCatalogue({{"RPTE03", vyntest::EquipMemo("RPTE03")}});
    Shoot(u"rpte03"_qs);
    ASSERT_TRUE(RunRptE03(p.project, p.WorkDir(), "PDF", kRptBuild, options));
    ASSERT_EQ(pages.size(), 2);
    const QString& one = pages[0];
    EXPECT_EQ(one.count(u"중 기 명 : "_qs), 2) << one.toStdString();
    EXPECT_TRUE(Has(one, u"중 기 명 : 굴삭기\\s+0.7M3"_qs));
    EXPECT_TRUE(Has(one, u"중기가격 :\\s+1,030 HR\\s+분류코드 : E001\\s*$"_qs))
        << one.toStdString();
    EXPECT_TRUE(Has(one, u"^\\s*경\\s+비\\s+손료\\s+0.5\\s+HR\\s+100.00\\s+50\\s*$"_qs))
        << one.toStdString();
    EXPECT_TRUE(Has(one, u"^\\s*재 료 비\\s+주연료/경유\\s+경유\\s+4\\s+L\\s+10.00\\s+40\\s*$"_qs));
    EXPECT_TRUE(Has(one, u"^\\s*\\*\\*\\s+총\\s+계\\s+605\\s*$"_qs));
    EXPECT_TRUE(Has(one, u"중 기 명 : 덤프트럭\\s+15TON"_qs));
    EXPECT_EQ(pages[1].count(u"중 기 명 : "_qs), 1);
    EXPECT_TRUE(Has(pages[1], u"중 기 명 : 로더"_qs));
    EXPECT_TRUE(Has(pages[1], u"^\\s*- 2 -\\s*$"_qs));
}

TEST_F(EquipPdf, AnnexNumberedItemsOnRuledPages) {
    vyntest::AddEquipment(p);
    p.WriteCatalogue({{"RPTE04", vyntest::EquipMemo("RPTE04")}});
    Shoot(u"rpte04"_qs);
    ASSERT_TRUE(RunRptE04(p.project, p.WorkDir(), "PDF", kRptBuild, options));
    ASSERT_EQ(pages.size(), 1);
    const QString& one = pages[0];
    EXPECT_TRUE(Has(one, u"^\\s*부표-1 덤프트럭\\s+15TON\\s+HR\\s+20\\s+E002\\s*$"_qs))
        << one.toStdString();
    EXPECT_TRUE(Has(one, u"^\\s*나. 노 무 비\\s*$"_qs));
    EXPECT_TRUE(Has(one, u"^\\s*운전사\\s+0.01\\s+인\\s+2,000.00\\s+20\\s*$"_qs))
        << one.toStdString();
    EXPECT_TRUE(Has(one, u"^\\s*계\\s+605\\s*$"_qs));
    EXPECT_LT(one.indexOf(u"부표-1"_qs), one.indexOf(u"부표-2"_qs));
    EXPECT_LT(one.indexOf(u"부표-2"_qs), one.indexOf(u"부표-3"_qs));
}

TEST_F(EquipPdf, RoadFourBoxesAndTheRateOnEveryPage) {
    vyntest::AddEquipment(p);
    vyntest::AddRows(p.Table(TblECode2), {"F_CODE", "F_DES", "F_TFNO", "F_LA"},
                     {{"E004", "크레인", "4", "0"}, {"E005", "살수차", "5", "10"}});
    ASSERT_TRUE(CreateJungDbf(RptProjectFolder(p.project)));
    p.project.Dir = RptProjectFolder(p.project);
    p.WriteCatalogue({{"RPTE06", vyntest::EquipMemo("RPTE06")}});
    // Applied columns other than the first change nothing in this form.
    p.project.AcostLa = 2;
    p.project.AcostMa = 3;
    p.project.AcostEq = 2;
    Shoot(u"rpte06"_qs);
    ASSERT_TRUE(RunRptE06(p.project, p.WorkDir(), "PDF", kRptBuild, options));
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages[0].count(u"중기명"_qs), 4) << pages[0].toStdString();
    EXPECT_EQ(pages[1].count(u"중기명"_qs), 1);
    for (const QString& page : pages)
        EXPECT_TRUE(Has(page, u"1\\$ = \\d+"_qs)) << page.toStdString();
    // Two boxes side by side: both names on one line.
    EXPECT_TRUE(Has(pages[0], u"중기명\\s+굴삭기\\s+0.7M3\\s+중기명\\s+덤프트럭"_qs))
        << pages[0].toStdString();
    EXPECT_TRUE(Has(pages[0], u"경\\s+비\\s+손료1\\s+0.5000"_qs));
    EXPECT_TRUE(Has(pages[0], u"손료2"_qs));
    EXPECT_TRUE(Has(pages[0], u"소\\s+계\\s+300"_qs));
    // The excavator's price from its first column: 20 + 10 + 1,000.
    EXPECT_TRUE(Has(pages[0], u"중기가격\\s+1,030\\s+HR"_qs)) << pages[0].toStdString();
}

} // namespace
