// The price-list builders on a small project: paging, sort, the columns
// each list fills itself, RPTA04's item lines, failures that leave no file.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/msgbox.h"
#include "reports/framework/rptprogress.h"
#include "reports/framework/rptregistry.h"
#include "reports/pricelists/pricefixture.h"
#include "reports/pricelists/pricelists.h"

using namespace vyn;
using namespace vyn::rpt;
using vyntest::AddRows;
using vyntest::CaseRows;

namespace {

const std::vector<std::string> kSourceFields = {"F_CODE", "F_SCODE", "F_DES",
                                                "F_SIZE", "F_QUNIT", "F_LA1"};

class PriceLists : public ::testing::Test {
protected:
    vyntest::RptProject p;
    ScriptedMessages msgs;
    int previews = 0;
    PriceListOptions options;

    PriceLists() {
        options.preview = [this](TRptRun&) { return ++previews > 0; };
    }
    void Catalogue(const std::vector<std::pair<std::string, std::string>>& layouts) {
        p.WriteCatalogue(layouts);
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        if (std::filesystem::exists(p.ReportDir()))
            for (const auto& e : std::filesystem::directory_iterator(p.ReportDir()))
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    bool Shown(const std::string& part) const {
        for (const auto& m : msgs.shown())
            if (m.text.find(part) != std::string::npos) return true;
        return false;
    }
};

TEST_F(PriceLists, LabourPricesBreakAfterThirtyFiveLines) {
    struct Case {
        int records;
        int lastPage;
        int firstOnPage2; // 1-based record, 0 none
    };
    for (const Case c : {Case{35, 1, 0}, Case{36, 2, 36}, Case{71, 3, 36}}) {
        vyntest::RptProject q;
        q.WriteCatalogue({{"RPTA01", vyntest::PriceMemo("RPTA01")}});
        AddRows(q.Table(TblLCode), kSourceFields, vyntest::NumberedRows("L", c.records, "직종"));
        ASSERT_TRUE(RunRptA01(q.project, q.WorkDir(), "T", kRptBuild, options));
        const CaseRows rows = q.ReadReport("P_RPTA01_T", {"F_CODE", "F_PAGE", "F_LA1"});
        ASSERT_EQ(rows.size(), static_cast<size_t>(c.records));
        EXPECT_EQ(rows.back()[1], std::to_string(c.lastPage)) << c.records;
        EXPECT_EQ(rows[34][1], "1");
        if (c.firstOnPage2) EXPECT_EQ(rows[35][1], "2");
        EXPECT_EQ(rows[0][0], "L0001");
        EXPECT_EQ(rows[0][2], "1000");
    }
    EXPECT_EQ(previews, 3);
}

TEST_F(PriceLists, AnEmptyTableLeavesNoReportAndNoPreview) {
    Catalogue({{"RPTA01", vyntest::PriceMemo("RPTA01")}});
    EXPECT_FALSE(RunRptA01(p.project, p.WorkDir(), "EMPTY", kRptBuild, options));
    EXPECT_TRUE(Shown("인쇄범위내에 Data가 없습니다."));
    EXPECT_EQ(msgs.shown().back().kind, MsgKind::Warning);
    EXPECT_FALSE(p.ReportExists("P_RPTA01_EMPTY"));
    EXPECT_TRUE(Files().empty());
    EXPECT_EQ(previews, 0);
    EXPECT_FALSE(RptProgress().open);
}

TEST_F(PriceLists, ACodeMissingFromTheCatalogueBuildsNothing) {
    Catalogue({{"RPTA01", vyntest::PriceMemo("RPTA01")}});
    AddRows(p.Table(TblMCode), {"F_CODE", "F_DES"}, {{"M0001", "시멘트"}});
    EXPECT_FALSE(RunRptA02(p.project, p.WorkDir(), "X", kRptBuild, options));
    EXPECT_TRUE(Shown("보고서 정보에 RPTA02 보고서가 없습니다."));
    EXPECT_TRUE(Files().empty());
}

TEST_F(PriceLists, DescriptionOrderRestoresTheSourceAndLeavesNoIndexFile) {
    Catalogue({{"RPTA01", vyntest::PriceMemo("RPTA01", {{kSort, "C,D|2|"}})}});
    AddRows(p.Table(TblLCode), kSourceFields,
            {{"L03", "", "가설공", "", "인", "3"},
             {"L01", "", "보통인부", "", "인", "1"},
             {"L02", "", "나무공", "", "인", "2"}});
    TVynTable& labour = p.Table(TblLCode);
    labour.SetOrder(0);
    labour.Go(2);
    ASSERT_TRUE(RunRptA01(p.project, p.WorkDir(), "D", kRptBuild, options));
    EXPECT_EQ(p.ReadReport("P_RPTA01_D", {"F_DES"}),
              (CaseRows{{"가설공"}, {"나무공"}, {"보통인부"}}));
    EXPECT_EQ(labour.IndexOrd(), 1);
    EXPECT_EQ(labour.RecNo(), 2u);
    EXPECT_EQ(Files(), (std::vector<std::string>{"P_RPTA01_D.DBF", "P_RPTA01_D.FPT"}));
    // Code order.
    Catalogue({{"RPTA01", vyntest::PriceMemo("RPTA01")}});
    ASSERT_TRUE(RunRptA01(p.project, p.WorkDir(), "C", kRptBuild, options));
    EXPECT_EQ(p.ReadReport("P_RPTA01_C", {"F_CODE"}), (CaseRows{{"L01"}, {"L02"}, {"L03"}}));
}

TEST_F(PriceLists, MaterialRemarksFacilityCodesAndTheAppliedPrice) {
    Catalogue({{"RPTA02", vyntest::PriceMemo("RPTA02")}, {"RPTA03", vyntest::PriceMemo("RPTA03")}});
    AddRows(p.Table(TblMCode),
            {"F_CODE", "F_SCODE", "F_DES", "F_PGJY", "F_BIGO", "F_MA1", "F_MA2", "F_CS01"},
            {{"M01", "S-100", "시멘트", "물가A12", "", "5000", "5100", "4900"},
             {"M02", "", "모래", "거래B", "특기", "100", "120", "0"}});
    options.facilityCodes = true;
    ASSERT_TRUE(RunRptA02(p.project, p.WorkDir(), "M", kRptBuild, options));
    EXPECT_EQ(
        p.ReadReport("P_RPTA02_M", {"F_CODE", "F_DES", "F_BIGO", "F_MA1"}),
        (CaseRows{{"S-100", "시멘트", "물가A12", "5000"}, {"", "모래", "거래B/특기", "100"}}));

    options.facilityCodes = false;
    options.priceBookDecimals = 1;
    p.project.AcostMa = 2;
    ASSERT_TRUE(RunRptA03(p.project, p.WorkDir(), "L", kRptBuild, options));
    EXPECT_EQ(p.ReadReport("L_RPTA03_L", {"F_CODE", "F_CSJY", "F_CS01", "F_BIGO"}),
              (CaseRows{{"M01", "5100", "4900", "물가A12"}, {"M02", "120", "0", "거래B"}}));
    // Another remark choice leaves the column blank.
    Catalogue({{"RPTA03", vyntest::PriceMemo("RPTA03", {{kBigo, "B|2|"}})}});
    ASSERT_TRUE(RunRptA03(p.project, p.WorkDir(), "L", kRptBuild, options));
    EXPECT_EQ(p.ReadReport("L_RPTA03_L", {"F_BIGO"}), (CaseRows{{""}, {""}}));
}

TEST_F(PriceLists, ExpenseItemsTakeOneLinePerShownPriceColumn) {
    const std::vector<std::string> fields = {"F_CODE", "F_DES", "F_SIZE", "F_QUNIT", "F_MA1",
                                             "F_LA1",  "F_EQ1", "F_MA3",  "F_LA3",   "F_EQ3"};
    CaseRows expenses;
    for (int i = 1; i <= 18; ++i)
        expenses.push_back({"G" + std::to_string(100 + i), "경비" + std::to_string(i), "", "식",
                            "1", "2", "3", "10", "20", "30"});
    AddRows(p.Table(TblGCode), fields, expenses);
    struct Case {
        const char* v2;
        const char* v3;
        std::string comment;
        CaseRows second; // F_CODE, F_MA, F_LA, F_EQ, F_TOT of the item's second line
    };
    const Case cases[] = {
        // columns 1 and 3 on lines 1 and 2
        {"2|10|", "2|3|", "경비단가 (1단:단가1, 2단:단가3)", {{"", "10", "20", "30", "60"}}},
        // line 2 is covered by no price column: blank prices
        {"3|2|", "3|10|", "경비단가 (1단:단가1)", {{"", "0", "0", "0", "0"}}},
    };
    for (const Case& c : cases) {
        Catalogue({{"RPTA04", vyntest::PriceMemo("RPTA04", {{"V2", c.v2}, {"V3", c.v3}})}});
        std::string memo;
        options.preview = [&](TRptRun& run) {
            memo = run.layout.memo;
            return true;
        };
        ASSERT_TRUE(RunRptA04(p.project, p.WorkDir(), "G", kRptBuild, options));
        const CaseRows rows = p.ReadReport(
            "P_RPTA04_G", {"F_CODE", "F_MA", "F_LA", "F_EQ", "F_TOT", "F_PAGE", "F_DES"});
        ASSERT_EQ(rows.size(), 36u);
        EXPECT_EQ(rows[0], (std::vector<std::string>{"G101", "1", "2", "3", "6", "1", "경비1"}));
        EXPECT_EQ(std::vector<std::string>(rows[1].begin(), rows[1].begin() + 5), c.second[0]);
        // 34 body lines: 17 expenses on page 1, the 18th whole on page 2.
        EXPECT_EQ(rows[33][5], "1");
        EXPECT_EQ(rows[34][5], "2");
        EXPECT_EQ(rows[34][0], "G118");
        EXPECT_EQ(GetRptInfoValue(memo, kDes), c.comment);
    }
}

TEST_F(PriceLists, ACancelKeepsWhatWasWrittenAndShowsIt) {
    vyntest::CancelAtStep backend(10, msgs);
    RptProgressBackend* old = SetRptProgressBackend(&backend);
    Catalogue({{"RPTA01", vyntest::PriceMemo("RPTA01")}});
    AddRows(p.Table(TblLCode), kSourceFields, vyntest::NumberedRows("L", 40, "직종"));
    const bool built = RunRptA01(p.project, p.WorkDir(), "C", kRptBuild, options);
    SetRptProgressBackend(old);
    ASSERT_TRUE(built);
    EXPECT_EQ(p.ReadReport("P_RPTA01_C", {"F_CODE"}).size(), 11u);
    EXPECT_EQ(previews, 1);
}

TEST_F(PriceLists, SpecsWithoutAPlaceAreHidden) {
    // F_SIZE shown at position 9 of a six-column layout; F_QUNIT at 0.
    std::string memo = vyntest::PriceMemo("RPTA01");
    SetRptInfoValue(memo, "F3", "9|3|1|1|18|100|S|F_SIZE|규격|규격|규격|0|N|L||40|0|1|");
    SetRptInfoValue(memo, "F4", "0|4|1|1|8|100|S|F_QUNIT|단위|단위|단위|0|N|C||6|0|1|");
    Catalogue({{"RPTA01", memo}});
    AddRows(p.Table(TblLCode), kSourceFields, {{"L01", "", "보통인부", "규격", "인", "1"}});
    RecordingCanvas page;
    options.preview = [&](TRptRun& run) {
        run.DrawPage(page, 1);
        return true;
    };
    ASSERT_TRUE(RunRptA01(p.project, p.WorkDir(), "H", kRptBuild, options));
    EXPECT_EQ(p.ReadReport("P_RPTA01_H", {"F_CODE", "F_SIZE", "F_QUNIT"}),
              (CaseRows{{"L01", "?", "?"}}));
    EXPECT_TRUE(page.FindText("보통인부"));
    EXPECT_FALSE(page.FindText("규격"));
}

TEST_F(PriceLists, SavedReportsReopenAsBuilt) {
    Catalogue({{"RPTA03", vyntest::PriceMemo("RPTA03")}});
    AddRows(p.Table(TblMCode), {"F_CODE", "F_DES", "F_CS01"}, {{"M01", "시멘트", "1234.5678"}});
    options.priceBookDecimals = 2;
    ASSERT_TRUE(RunRptA03(p.project, p.WorkDir(), "V", kRptBuild, options));
    // Viewed later with another choice in the dialog: the mask it was built with.
    options.priceBookDecimals = 0;
    RecordingCanvas page;
    int band = 0;
    options.preview = [&](TRptRun& run) {
        run.DrawPage(page, 1);
        band = run.layout.bandHeight;
        return true;
    };
    ASSERT_TRUE(RunRptA03(p.project, p.WorkDir(), "L_RPTA03_V", kRptView, options));
    EXPECT_TRUE(page.FindText("1,234.57"));
    EXPECT_EQ(band, 120);
    EXPECT_FALSE(RunRptA03(p.project, p.WorkDir(), "L_RPTA03_NONE", kRptView, options));
}

TEST_F(PriceLists, TheReportWindowReachesTheEntriesByCode) {
    RegisterPriceListReports(RegisterRptEntry, [this] { return options; });
    Catalogue({{"RPTA02", vyntest::PriceMemo("RPTA02")}});
    AddRows(p.Table(TblMCode), {"F_CODE", "F_DES"}, {{"M01", "시멘트"}});
    EXPECT_TRUE(HasRptEntry("RptA04"));
    EXPECT_TRUE(RunRptEntry("rpta02", p.project, p.WorkDir(), "R", kRptBuild));
    EXPECT_TRUE(p.ReportExists("P_RPTA02_R"));
    EXPECT_EQ(previews, 1);
    for (const char* code : {"RPTA01", "RPTA02", "RPTA03", "RPTA04"})
        RegisterRptEntry(code, {});
    EXPECT_FALSE(RunRptEntry("RPTA02", p.project, p.WorkDir(), "R2", kRptBuild));
    EXPECT_FALSE(p.ReportExists("P_RPTA02_R2"));
}

} // namespace
