// The equipment-cost reports as a reader sees them: built from a small
// project, written to PDF and read back with pdftotext -layout.
#include <QPixmap>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "reports/framework/gui/rptoutput.h"
#include "reports/framework/rptmemo.h"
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

// The road form's exchange rate beside company names of any width (up to
// 46 bytes) and beside the delivered title or a long one: it never meets
// the name nor the title, and the rate, the name and the title read whole.
TEST_F(EquipPdf, RoadRateKeepsClearOfTheCompanyName) {
    vyntest::AddEquipment(p);
    ASSERT_TRUE(CreateJungDbf(RptProjectFolder(p.project)));
    p.project.Dir = RptProjectFolder(p.project);
    const char* names[] = {"(주)건설",
                           "(주)브이와이엔건설",
                           "브이와이엔종합건설주식회사",
                           "브이와이엔건설 토목본부 견적팀",
                           "(주)브이와이엔종합건설 토목본부",
                           "브이와이엔종합건설(주) 토목사업본부",
                           "브이와이엔종합건설주식회사 토목사업본부",
                           "브이와이엔종합건설주식회사 토목사업본부 견적",
                           "브이와이엔종합건설주식회사 토목사업본부 견적팀"};
    const std::string delivered = GetRptInfoValue(vyntest::EquipMemo("RPTE06"), kTitle);
    const std::string titles[] = {delivered,
                                  "중기 산출 내역(도로) - 2026년도 OO지구 하천정비사업 제1공구"};
    int n = 0;
    for (const std::string& title : titles)
        for (const char* name : names) {
            SCOPED_TRACE(std::string(name) + " / " + title);
            std::string memo = vyntest::EquipMemo("RPTE06");
            SetRptInfoValue(memo, kComName, name);
            SetRptInfoValue(memo, kTitle, title);
            p.WriteCatalogue({{"RPTE06", memo}});
            const QString shot = u"rpte06-company"_qs + QString::number(++n);
            QStringList meet;
            options.preview = [&](TRptRun& run) {
                const QString pdf =
                    QString::fromStdString(p.WorkDir()) + u"/"_qs + shot + u".pdf"_qs;
                pages = vyntest::RptPdfPages(run, pdf);
                vyntest::KeepPdf(pdf, shot + u".pdf"_qs);
                meet = vyntest::WordsThatMeet(pdf, 1);
                return true;
            };
            ASSERT_TRUE(RunRptE06(p.project, p.WorkDir(), "PDF", kRptBuild, options));
            ASSERT_FALSE(pages.isEmpty());
            EXPECT_TRUE(meet.isEmpty()) << meet.join(u" | "_qs).toStdString();
            EXPECT_TRUE(Has(pages[0], u"1\\$ = 1200\\b"_qs)) << pages[0].toStdString();
            // Name and title whole, on two lines where wider than their room.
            for (const std::string& text : {std::string(name), title})
                for (const QString& word :
                     QString::fromStdU16String(Cp949ToUtf16(text).text).split(u' '))
                    EXPECT_TRUE(pages[0].contains(word)) << word.toStdString() << "\n"
                                                         << pages[0].toStdString();
        }
}

// The longest values the equipment tables hold: on every form each text
// stays in its own cell (a name or size condensed, then cut at its cell's
// edge, never run into the next column or box) and the figures read whole.
TEST_F(EquipPdf, LongestValuesStayInTheirCells) {
    const std::string name = "가나다라마바사아자차카타파하거너더러머버"; // 40 bytes
    const std::string size = "D13x2000x3000x4000x5000x6000x7000x8000x9";
    const std::string unit = "M3/HRS";
    const std::string code = "E12345678901";
    vyntest::AddRows(
        p.Table(TblECode2),
        {"F_CODE", "F_SCODE", "F_DES", "F_SIZE", "F_QUNIT", "F_TFNO", "F_MA", "F_LA", "F_EQ"},
        // As wide as a figure prints, with a total that still fits its field.
        {{code, "S1234567890", name, size, unit, "9999", "333333333333", "333333333333",
          "333333333333"}});
    vyntest::AddRows(p.Table(TblECode1),
                     {"F_CODE", "F_SEQ", "F_CODE1", "F_DES", "F_SIZE", "F_QQTY", "F_QUNIT", "F_MA0",
                      "F_LA0", "F_EQ0", "F_MA", "F_LA", "F_EQ"},
                     {{code, "1", "G12345678901", name, size, "99999.9999", unit, "0", "0",
                       "999999999999", "0", "0", "999999999999"},
                      {code, "2", "L12345678901", name, size, "99999.9999", unit, "0",
                       "999999999999", "0", "0", "999999999999", "0"}});
    vyntest::AddRows(
        p.Table(TblJlme),
        {"F_CODE", "F_SCODE", "F_DES", "F_SIZE", "F_QUNIT", "F_MA1", "F_LA1", "F_EQ1", "F_BIGO"},
        {{"G12345678901", "S1234567890", name, size, unit, "333333333333", "333333333333",
          "333333333333", name},
         {"L12345678901", "S1234567891", name, size, unit, "0", "999999999999", "0", name}});
    ASSERT_TRUE(CreateJungDbf(RptProjectFolder(p.project)));
    p.project.Dir = RptProjectFolder(p.project);
    const char* codes[] = {"RPTE02", "RPTE03", "RPTE04", "RPTE05", "RPTE06"};
    std::vector<std::pair<std::string, std::string>> catalogue;
    for (const char* c : codes)
        catalogue.push_back({c, vyntest::EquipMemo(c)});
    p.WriteCatalogue(catalogue);
    using Run =
        bool (*)(TProjInfo&, const std::string&, const std::string&, int, const PriceListOptions&);
    // A row of each form: names and sizes kept to their cells, codes, units
    // and figures whole.
    const struct {
        const char* shot;
        Run run;
        const char16_t* row;
    } forms[] = {
        {"rpte02-long", RunRptE02,
         u"^\\s*E12345678901\\s+(가나다\\S*)\\s+(D13x\\S*)\\s+M3/HRS\\s+333,333,333,333\\s+"
         u"333,333,333,333\\s+333,333,333,333\\s+999,999,999,999\\s*$"},
        {"rpte03-long", RunRptE03,
         u"^\\s*경\\s+비\\s+(가나다\\S*)\\s+(D13x\\S*)\\s+99,999.9999\\s+M3/HRS\\s+"
         u"999,999,999,999.00\\s+999,999,999,999\\s*$"},
        {"rpte04-long", RunRptE04,
         u"^\\s*(가나다\\S*)\\s+(D13x\\S*)\\s+99,999.9999\\s+M3/HRS\\s+999,999,999,999.00\\s+"
         u"999,999,999,999\\s*$"},
        {"rpte05-long", RunRptE05,
         u"^\\s*L12345678901\\s+(가나다\\S*)\\s+(D13x\\S*)\\s+M3/HRS\\s+999,999,999,999.00\\s+"
         u"999,999,999,999.00\\s+가나다\\S*\\s*$"},
        {"rpte06-long", RunRptE06,
         u"^\\s*노무비\\s+(가나다\\S*)\\s+()99,999.9999\\s+M3/HRS\\s+999,999,999,999\\s+"
         u"999,999,999,999.00\\s*$"},
    };
    for (const auto& f : forms) {
        const QString shot = QString::fromLatin1(f.shot);
        Shoot(shot);
        ASSERT_TRUE(f.run(p.project, p.WorkDir(), "PDF", kRptBuild, options)) << f.shot;
        vyntest::KeepPdf(QString::fromStdString(p.WorkDir()) + u"/"_qs + shot + u".pdf"_qs,
                         shot + u".pdf"_qs);
        ASSERT_FALSE(pages.isEmpty()) << f.shot;
        const QString& page = pages[0];
        const auto m =
            QRegularExpression(QString::fromUtf16(f.row), QRegularExpression::MultilineOption)
                .match(page);
        ASSERT_TRUE(m.hasMatch()) << f.shot << "\n" << page.toStdString();
        // The name and the size condensed, then cut at their cells' edges:
        // what prints is the value's beginning.
        EXPECT_TRUE(QString::fromStdU16String(Cp949ToUtf16(name).text).startsWith(m.captured(1)))
            << f.shot;
        EXPECT_TRUE(QString::fromStdU16String(Cp949ToUtf16(size).text).startsWith(m.captured(2)))
            << f.shot;
    }
    // The road form's boxes: the code, the price and the unit whole in
    // their boxes.
    EXPECT_TRUE(
        Has(pages[0],
            u"코드명\\s+E12345678901\\s+중기가격\\s+999,999,999,999\\s+M3/HRS\\s+감가계수"_qs))
        << pages[0].toStdString();
}

} // namespace
