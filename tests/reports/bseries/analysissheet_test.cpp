#include "reports/bseries/analysissheet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "calc/calclines.h"
#include "core/codescheme.h"
#include "core/startup.h"
#include "platform/msgbox.h"
#include "reports/bseries/sheetfixture.h"
#include "reports/framework/rptmemo.h"
#include "support/rptproject.h"

using namespace vyn;
using namespace vyn::rpt;
using vyntest::AddRows;
using vyntest::CaseRows;

namespace {

const std::vector<std::string> kOut = {"F_DES", "F_SIZE", "F_QUNIT", "F_QQTY", "F_MA0",
                                       "F_MA",  "F_LA0",  "F_LA",    "F_EQ0",  "F_EQ",
                                       "F_TOT", "F_BIGO", "F_TYPE"};

class AnalysisSheets : public ::testing::Test {
protected:
    void SetUp() override { vyntest::FillSheetProject(p_); }

    // Builds `code` with the layout's keys changed; the rows of the report.
    CaseRows Build(const std::string& code, const std::map<std::string, std::string>& keys,
                   const SheetOptions& sheet = {}, const std::vector<std::string>& out = kOut) {
        std::string memo;
        for (const auto& [c, m] : AnalysisSheetLayouts())
            if (c == code) memo = m;
        for (const auto& [k, v] : keys)
            SetRptInfoValue(memo, k, v);
        p_.WriteCatalogue({{code, memo}});
        bool ok = false;
        if (code == "RPTB03") ok = RunRptB03(p_.project, p_.WorkDir(), "T", 1, {}, sheet);
        if (code == "RPTB10") ok = RunRptB10(p_.project, p_.WorkDir(), "T", 1, {}, sheet);
        if (code == "RPTB14") ok = RunRptB14(p_.project, p_.WorkDir(), "T", 1, {}, sheet);
        if (code == "RPTB15") ok = RunRptB15(p_.project, p_.WorkDir(), "T", 1, {}, sheet);
        if (code == "RPTB06") ok = RunRptB06(p_.project, p_.WorkDir(), "T", 1);
        if (code == "RPTB12") ok = RunRptB12(p_.project, p_.WorkDir(), "T", 1);
        const char orientation =
            GetRptField(2, GetRptInfoValue(memo, kOptionSet), "0") == "0" ? 'P' : 'L';
        file_ = std::string(1, orientation) + "_" + code + "_T";
        EXPECT_EQ(ok, p_.ReportExists(file_)) << code;
        // No temporary index stays behind, whatever the path.
        EXPECT_FALSE(std::filesystem::exists(p_.WorkDir() + "/HCODE.CDX"));
        EXPECT_FALSE(std::filesystem::exists(p_.WorkDir() + "/BCODE.CDX"));
        return ok ? p_.ReadReport(file_, out) : CaseRows{};
    }

    // The first column of every row.
    static std::vector<std::string> Column(const CaseRows& rows, size_t i = 0) {
        std::vector<std::string> v;
        for (const auto& r : rows)
            v.push_back(r[i]);
        return v;
    }

    vyntest::RptProject p_;
    ScriptedMessages msgs_;
    std::string file_;
};

TEST_F(AnalysisSheets, OneSheetWithItsLinesAndExtraRows) {
    SheetOptions o;
    o.opDecimal = 2;
    const CaseRows rows = Build("RPTB03", {{kPrintScope, "0|||12|12|"}}, o);
    const CaseRows want = {
        // head, labour, equipment + operating time, supplied material, nested +
        // ratios, equipment by output, total, unit price
        {"No.12호표 터파기", "", "M3", "100", "0", "0", "0", "0", "0", "0", "0", "H0001", ""},
        {"       보통인부", "", "인", "0.5", "0", "0", "100000", "50000", "0", "0", "50000",
         "시간당/150%/야간", ""},
        {"       굴삭기", "1.0", "hr", "8", "0", "0", "2000", "16000", "3000", "24000", "40000", "",
         ""},
        {"       〃", "", "〃", "4.8", "1000", "4800", "0", "0", "0", "0", "4800", "실가동시간",
         ""},
        {"       모래", "", "M3", "1", "0", "0", "0", "0", "0", "0", "0", "", ""},
        {"       잡석깔기", "", "M3", "2", "10", "20", "0", "0", "0", "0", "20", "N.40", ""},
        {"", "적용비율", "%", "0", "100", "0", "100", "0", "80", "0", "0", "", "J"},
        {"       덤프", "", "M3", "-2.5", "0", "0", "0", "0", "10", "25", "25", "일당", ""},
        // the total row prints at the total decimals, as a list row
        {"       계", "", "", "0", "0", "1.23457e+06", "0", "89012", "0", "0", "1.32358e+06", "",
         "M"},
        {"    적 용 단 가", "1/100", "", "0", "0", "12345", "0", "890", "0", "0", "13235", "", ""},
        // the next sheet (outside the scope) fits: one blank row
        {"", "", "", "0", "0", "0", "0", "0", "0", "0", "0", "", ""},
    };
    EXPECT_EQ(rows, want);
}

TEST_F(AnalysisSheets, RemarksByChoice) {
    struct Case {
        const char *bigo, *opt2, *labour, *nested;
    } cases[] = {
        {"C,H|1|", "HP,PP|1|", "L001/시간당/150%/야간", "H0002"},
        {"C,H|2|", "HP,PP|1|", "시간당/150%/야간", "N.40"},
        {"C,H|2|", "HP,PP|2|", "시간당/150%/야간", "품.40"},
        {"C,G|2|", "HP,PP|1|", "시간당/150%/야간", ""},
    };
    for (const Case& c : cases) {
        const CaseRows rows = Build("RPTB03", {{kBigo, c.bigo}, {kOpt2, c.opt2}}, {}, {"F_BIGO"});
        ASSERT_GE(rows.size(), 6u) << c.bigo;
        EXPECT_EQ(rows[1][0], c.labour) << c.bigo << c.opt2;
        EXPECT_EQ(rows[5][0], c.nested) << c.bigo << c.opt2;
    }
}

TEST(ActualOperatingTime, OptionsOfTheSettings) {
    struct Case {
        double hours;
        int decimals, option;
        double want;
    } cases[] = {
        {0.6 * 8, 2, 0, 4.8},  {4.006, 2, 0, 4.0},    {4.006, 2, 1, 4.01},
        {4.004, 2, 1, 4.0},    {8 * 0.5, 2, 2, 4.01}, // an exact product still goes up
        {4.56789, 2, 9, 4.56},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ActualOperatingTime(c.hours, c.decimals, c.option), c.want)
            << c.hours << " " << c.option;
}

TEST_F(AnalysisSheets, OrderScopeAndTheScopeMends) {
    // Code order, open end: the "_" analysis sorts last and is printed.
    auto heads = [](const CaseRows& rows) {
        std::vector<std::string> v;
        for (const auto& r : rows)
            if (r[2].empty() && !r[0].empty() && r[0][0] != ' ') v.push_back(r[0]);
        return v;
    };
    const std::vector<std::string> byCode = {"H0001 터파기", "H0002 잡석깔기", "I0001 부대공",
                                             "001 기타"};
    EXPECT_EQ(heads(Build("RPTB03", {{kSort, "C,N|1|"}, {kPrintScope, "0||||9999|"}}, {},
                          {"F_DES", "F_SIZE", "F_TYPE", "F_BIGO"})),
              byCode);
    // Number order from 13, which no sheet carries: starts at 40.
    EXPECT_EQ(
        heads(Build("RPTB03", {{kPrintScope, "0|||13|50|"}}, {}, {"F_DES", "F_SIZE", "F_TYPE"})),
        (std::vector<std::string>{"No.40호표 잡석깔기", "No.43호표 부대공"}));
    // Nothing in scope: the message, no table.
    EXPECT_TRUE(Build("RPTB03", {{kPrintScope, "0|||100|200|"}}).empty());
    EXPECT_EQ(msgs_.shown().back().text,
              "인쇄범위내에 Data가 없습니다.\r인쇄범위 및 Data를 확인해 주십시요");
}

TEST_F(AnalysisSheets, SubSheetForm) {
    // The largest H number is 40: I0001 (43) is 부표-3; H sheets are left out.
    const CaseRows rows = Build("RPTB10", {}, {}, {"F_DES", "F_BIGO", "F_QQTY"});
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0][0], "부표-3 부대공");
    for (const auto& r : rows)
        EXPECT_EQ(r[0].find("No."), std::string::npos);
    // Code order: the number goes into the remark.
    const CaseRows byCode = Build("RPTB10", {{kSort, "C,N|1|"}}, {}, {"F_DES", "F_BIGO"});
    ASSERT_FALSE(byCode.empty());
    EXPECT_EQ(byCode[0][1], "부표-3");
}

TEST_F(AnalysisSheets, SeparationByPage) {
    // Landscape, R = 26 (25 + 1): a page holds 25 rows; H0001 takes 10.
    const CaseRows rows = Build("RPTB03", {{kPrintScope, "0|||12|40|"}, {kOpt1, "NC,P,C|2|"}}, {},
                                {"F_DES", "F_PAGE"});
    ASSERT_FALSE(rows.empty());
    // "P": the second sheet starts page 2.
    size_t second = 0;
    while (second < rows.size() && rows[second][0].rfind("No.40", 0) != 0)
        ++second;
    ASSERT_LT(second, rows.size());
    EXPECT_EQ(rows[second][1], "2");
    EXPECT_EQ(second, 25u);
}

TEST_F(AnalysisSheets, SeparationKeepsASheetOnOnePage) {
    // H0001 takes 10 rows; H0002 has 4 lines, so it needs 6 of the R - 2 - 10
    // rows left: with R = 17 it starts the next page, with R = 18 it follows
    // one blank row.
    struct Case {
        const char* line;
        size_t row;
        const char* page;
    } cases[] = {{"16|16|1|", 16, "2"}, {"17|17|1|", 11, "1"}};
    for (const Case& c : cases) {
        const CaseRows rows = Build("RPTB03", {{kPrintScope, "0|||12|40|"}, {kLine, c.line}}, {},
                                    {"F_DES", "F_PAGE"});
        size_t second = 0;
        while (second < rows.size() && rows[second][0].rfind("No.40", 0) != 0)
            ++second;
        ASSERT_LT(second, rows.size()) << c.line;
        EXPECT_EQ(second, c.row) << c.line;
        EXPECT_EQ(rows[second][1], c.page) << c.line;
    }
}

TEST_F(AnalysisSheets, SeparationCountsEveryRowOfTheNextSheet) {
    // Sheet 5 prints head and total; the next, sheet 12, prints ten rows with
    // its operating-time, applied-ratio and unit-price rows (five lines): it
    // needs 10 of the R - 2 - 2 rows left, so with R = 13 it starts page 2 and
    // with R = 15 it follows one blank row.
    AddRows(p_.Table(TblHCode2), {"F_CODE", "F_DES", "F_QQTY", "F_TF", "F_TFNO"},
            {{"H0000", "선행", "1", "T", "   5"}});
    struct Case {
        const char* line;
        size_t row;
        const char* page;
    } cases[] = {{"12|12|1|", 12, "2"}, {"14|14|1|", 3, "1"}};
    for (const Case& c : cases) {
        const CaseRows rows =
            Build("RPTB03", {{kPrintScope, "0|||5|12|"}, {kLine, c.line}}, {}, {"F_DES", "F_PAGE"});
        size_t second = 0;
        while (second < rows.size() && rows[second][0].rfind("No.12", 0) != 0)
            ++second;
        ASSERT_LT(second, rows.size()) << c.line;
        EXPECT_EQ(second, c.row) << c.line;
        EXPECT_EQ(rows[second][1], c.page) << c.line;
    }
}

TEST_F(AnalysisSheets, TheDescriptionCarriesTheSizeOfAHiddenSizeColumn) {
    // F_DES on line "2", the size column hidden: F_SIZE is still written,
    // "적용비율" and the unit price's "1/100" included, in the sheets and in
    // the appendix summary.
    AddRows(p_.Table(TblHCode1), {"F_CODE", "F_SEQ", "F_CODE1", "F_DES", "F_SIZE", "F_QQTY"},
            {{"I0001", "20", "M001", "모래", "20x30", "1"}});
    struct Case {
        const char* code;
        const char* scope;
        std::vector<std::string> sizes;
    } cases[] = {{"RPTB03", "0|||12|12|", {"1.0", "적용비율", "1/100"}},
                 {"RPTB06", "0|||1|9999|", {"20x30"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::string memo;
        for (const auto& [code, m] : AnalysisSheetLayouts())
            if (code == c.code) memo = m;
        std::string des = GetRptInfoValue(memo, "F1"), size = GetRptInfoValue(memo, "F2");
        SetRptField(kFLine, des, "2");
        SetRptField(kFLine, size, "12");
        const CaseRows rows = Build(c.code, {{"F1", des}, {"F2", size}, {kPrintScope, c.scope}}, {},
                                    {"F_DES", "F_SIZE"});
        std::vector<std::string> sizes;
        for (const auto& r : rows)
            if (!r[1].empty()) sizes.push_back(r[1]);
        EXPECT_EQ(sizes, c.sizes);
    }
}

TEST_F(AnalysisSheets, LayoutsWithoutLetterFieldsAndOtherSortValues) {
    // No F_TUNIT, F_QQTY, F_CHAR1 or F_TYPE in the table: the rows are still written.
    EXPECT_EQ(Build("RPTB03", {{kCField, ""}, {kPrintScope, "0|||12|12|"}}, {}, {"F_DES"}).size(),
              11u);
    // A sort value other than code order builds in number order.
    const CaseRows other = Build("RPTB03", {{kSort, "C,X|2|"}}, {}, {"F_DES"});
    ASSERT_FALSE(other.empty());
    EXPECT_EQ(other[0][0], "No.12호표 터파기");
}

TEST_F(AnalysisSheets, SubSheetWithoutNumberStopsTheBuild) {
    AddRows(p_.Table(TblHCode2), {"F_CODE", "F_DES", "F_TF", "F_TFNO"},
            {{"J0001", "미계산", "T", ""}, {"K0001", "다음", "T", "  70"}});
    const CaseRows rows = Build("RPTB10", {{kSort, "C,N|1|"}}, {}, {"F_DES", "F_BIGO"});
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(msgs_.shown().back().text,
              "호표/산근번호가 없습니다.\r\r전체금액계산을 수행해주십시요.\r[①일위대가번호매김]"
              "옵션에 [코드순]을 선택하여 계산을 수행합니다.");
    // The sheet without a number is finished; no later sheet follows.
    EXPECT_EQ(rows.back()[0].find("K0001"), std::string::npos);
    bool j = false;
    for (const auto& r : rows)
        j = j || r[0] == "J0001 미계산";
    EXPECT_TRUE(j);
}

TEST_F(AnalysisSheets, NumberOrderWhileTheListIsOpenElsewhere) {
    // The program keeps HCODE2 open in its panels: the order is still built.
    TVynTable other;
    ASSERT_TRUE(other.OpenTable(p_.project.ProjPath, "HCODE2.DBF", "CDX"));
    const CaseRows rows = Build("RPTB03", {}, {}, {"F_DES"});
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0][0], "No.12호표 터파기");
}

TEST(AnalysisFormLabel, ByInitialAndForm) {
    EXPECT_EQ(AnalysisFormLabel('H', 40, "  12"), "품.12");
    EXPECT_EQ(AnalysisFormLabel('I', 40, "  43"), "부.3");
    EXPECT_EQ(AnalysisFormLabel('I', 40, ""), "부.");
    EXPECT_EQ(AnalysisFormLabel('I', 40, "A1"), "부.");
}

TEST_F(AnalysisSheets, CountAnalysisSheets) {
    vyntest::RptProject q;
    AddRows(q.Table(TblHCode2), {"F_CODE", "F_TF"},
            {{"H01", "T"}, {"H02", "A"}, {"H03", "J"}, {"I01", "T"}});
    EXPECT_EQ(CountAnalysisSheets(q.Table(TblHCode2)), 2);
}

TEST_F(AnalysisSheets, WorkTypeWalk) {
    auto notF = [](std::string_view k) { return k != "F"; };
    auto walk = [&](int from, int to, bool zero, const std::function<bool(std::string_view)>& k) {
        std::vector<std::string> v;
        for (const std::string& c : WorkTypeAnalyses(p_.project, "a01", from, to, zero, k))
            v.push_back(TrimRight(c));
        return v;
    };
    using V = std::vector<std::string>;
    // Seq 10 and 30 name H0002 (once); 20 I0001; 40 H0003 (kind F); 50 a
    // material; 60 H0001 with quantity 0. H0001's own child H0002 is not a level.
    EXPECT_EQ(walk(0, 99999, true, notF), (V{"H0002", "I0001"}));
    EXPECT_EQ(walk(0, 99999, false, notF), (V{"H0001", "H0002", "I0001"}));
    EXPECT_EQ(walk(20, 40, true, notF), (V{"H0002", "I0001"}));
    EXPECT_EQ(walk(31, 60, false, notF), (V{"H0001"}));
    EXPECT_EQ(walk(0, 99999, true, [](std::string_view k) { return k == "F"; }), (V{"H0003"}));
    EXPECT_TRUE(WorkTypeAnalyses(p_.project, "A99", 0, 99999, true, notF).empty());
    // The tables keep their records.
    EXPECT_TRUE(p_.Table(TblNCode1).Eof() || p_.Table(TblNCode1).RecNo() > 0);
}

TEST_F(AnalysisSheets, SheetsOfOneWorkType) {
    SheetOptions o;
    o.workType = "A01";
    const CaseRows rows = Build("RPTB14", {}, o, {"F_DES", "F_SIZE", "F_TYPE"});
    std::vector<std::string> heads;
    for (const auto& r : rows)
        if (r[0].rfind("No.", 0) == 0) heads.push_back(r[0]);
    // Ascending sheet numbers, only the work type's analyses.
    EXPECT_EQ(heads, (std::vector<std::string>{"No.40호표 잡석깔기", "No.43호표 부대공"}));
    // Without a work type nothing is built.
    EXPECT_FALSE(RunRptB14(p_.project, p_.WorkDir(), "U", 1, {}, {}));
    EXPECT_EQ(msgs_.shown().back().text,
              "공종을 선택하지 않으셨습니다.\r\n\r\n공종 선택후 보고서 작성이 가능합니다.");
    // RPTB15 in its 품셈 form prints only the set's H analyses.
    const CaseRows pp = Build("RPTB15", {{kOpt2, "HP,PP,BF|2|"}}, o, {"F_DES"});
    ASSERT_FALSE(pp.empty());
    EXPECT_EQ(pp[0][0], "품셈-40 잡석깔기");
}

TEST_F(AnalysisSheets, AppendixSummary) {
    const CaseRows rows = Build("RPTB06", {{kSort, "C,N|2|"}, {kOpt2, "BP,SK|1|"}}, {},
                                {"F_DES", "F_BIGO", "F_TYPE", "F_PAGE"});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"별표-2 부대공", "", "M", "1"}));
    EXPECT_EQ(rows[1][0], "       굴삭기");
    EXPECT_EQ(rows[1][1], "OP=1.5");
    // Number scope 3..9: the first table is not below 3: none.
    EXPECT_TRUE(Build("RPTB06", {{kSort, "C,N|2|"}, {kPrintScope, "0|||3|9|"}}).empty());
}

TEST_F(AnalysisSheets, AppendixTablesKeptWhole) {
    // R = 8: after I0001 (2 rows) a table of t rows fits when t <= 8 - 2 - 2.
    struct Case {
        int lines;
        size_t row;
        const char* page;
    } cases[] = {{3, 3, "1"}, {4, 7, "2"}};
    for (const Case& c : cases) {
        vyntest::RptProject q;
        vyntest::FillSheetProject(q);
        AddRows(q.Table(TblHCode2), {"F_CODE", "F_DES", "F_TF", "F_TFNOS"},
                {{"I0002", "포장", "A", "   3"}});
        CaseRows lines;
        for (int i = 1; i <= c.lines; ++i)
            lines.push_back({"I0002", std::to_string(i * 10), "M001"});
        AddRows(q.Table(TblHCode1), {"F_CODE", "F_SEQ", "F_CODE1"}, lines);
        std::string memo = AnalysisSheetLayouts()[4].second;
        SetRptInfoValue(memo, kLine, "7|7|1|");
        SetRptInfoValue(memo, kSort, "C,N|1|");
        q.WriteCatalogue({{"RPTB06", memo}});
        ASSERT_TRUE(RunRptB06(q.project, q.WorkDir(), "T", 1));
        const CaseRows rows = q.ReadReport("P_RPTB06_T", {"F_DES", "F_PAGE"});
        ASSERT_GT(rows.size(), c.row) << c.lines;
        EXPECT_EQ(rows[c.row][0], "I0002 포장") << c.lines;
        EXPECT_EQ(rows[c.row][1], c.page) << c.lines;
    }
}

TEST_F(AnalysisSheets, UnitConversion) {
    vyntest::UnitGroups groups(p_.WorkDir(), {{",M3,루베,", "M3"}, {",KG,TON,", "KG"}});
    // The delivered layout fills 순번 with the line's own number.
    const CaseRows rows =
        Build("RPTB12", {}, {},
              {"F_CODE", "F_SEQ", "F_DES", "F_QUNIT", "F_MUNIT", "F_QMOD", "F_QVAL", "F_BIGO"});
    const CaseRows want = {
        {"H0002", "10", "철근", "TON", "KG", "1000", "1", "*"},
        {"", "20", "자재 단가에 존재하지 않음", "개", "", "1", "1", "비고"},
        {"", "30", "시멘트", "포", "KG", "40", "1", ""},
    };
    EXPECT_EQ(rows, want);
}

} // namespace
