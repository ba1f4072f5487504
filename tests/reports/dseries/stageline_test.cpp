// The design changes by stage lines: one report row per stage (RPTD04),
// and the overall plan and change rows in front of the stage rows (RPTD13).
#include <gtest/gtest.h>

#include <functional>

#include "platform/msgbox.h"
#include "reports/dseries/stagefixture.h"
#include "reports/dseries/stagelines.h"
#include "reports/framework/rptlayout.h"

using namespace vyn;
using namespace vyn::rpt;
using vyntest::AddRows;
using vyntest::CaseRows;
using vyntest::SpecPart;
using vyntest::Stages;

namespace {

using Edit = std::function<void(std::string&)>;

Edit Option(const char* key, const std::string& value) {
    return [=](std::string& m) { SetRptInfoValue(m, key, value); };
}

// Rows that carry nothing but their page (the rest of a page left empty)
// taken out of `rows` and counted; the page is the second field.
int TakeFillers(CaseRows& rows) {
    int fillers = 0;
    CaseRows kept;
    for (auto& r : rows) {
        bool empty = true;
        for (size_t i = 0; i < r.size(); ++i)
            if (i != 1 && !r[i].empty()) empty = false;
        if (empty)
            ++fillers;
        else
            kept.push_back(r);
    }
    rows = kept;
    return fillers;
}

const std::vector<std::string> kD04Fields = {"F_TYPE", "F_PAGE", "F_CODE", "F_DES",
                                             "F_TOT0", "F_TOT",  "F_BIGO", "F_DES2"};

class StageLineReports : public ::testing::Test {
protected:
    // A01 in every stage (1,000 / 1,200 / 900); A02 not in stage 2. A01's
    // lines: seq 1 with the analysis H0013 (item 13 of the report project),
    // seq 2 a blank line marked "S", seq 3 a plain line.
    StageLineReports() : s(3) {
        AddRows(s[1].Table(TblHCode2), {"F_CODE", "F_TF", "F_TFNO"}, {{"H0013", "T", "13"}});
        const char* a01[] = {"1000", "1200", "900"};
        const char* a01Bigo[] = {"원안", "변경1", ""};
        const char* unit[] = {"10", "12", "9"};
        const char* lineBigo[] = {"원안1", "변경2", "변경3"};
        for (int i = 1; i <= 3; ++i) {
            const size_t k = static_cast<size_t>(i - 1);
            s.Heads(i, {{"A01", "..토공", "", "식", "1", a01[k], "0", "0", "", "", a01Bigo[k]}});
            if (i != 2) s.Heads(i, {{"A02", "철근", "", "TON", "1", i == 1 ? "1000" : "900"}});
            const std::string amount = std::to_string(10 * std::stoi(unit[k]));
            s.Lines(i, {{"A01", "1", "H0013", "타설", "M3", unit[k], "0", "0", amount, "0", "0",
                         lineBigo[k], ""},
                        {"A01", "2", "", "", "", "0", "0", "0", "0", "0", "0", "", "S"},
                        {"A01", "3", "", "잡품", "식", "5", "0", "0", "50", "0", "0", "", ""}});
        }
    }

    CaseRows Build(const std::string& code, const std::vector<std::string>& fields,
                   const Edit& edit = {}, const std::string& rows = "35|35|1|",
                   const std::string& list = "ST1|ST2|ST3|") {
        std::string memo = s.Memo(code, s.Count(), list, rows);
        SetRptInfoValue(memo, kOptionSet, "1|0|2|1|5|3|1|"); // portrait: LINE part 1
        if (edit) edit(memo);
        s.Catalogue(code, memo);
        const bool built =
            code == "RPTD04"
                ? RunRptD04(s.Report().project, s.Report().WorkDir(), "T", 1, s.Options())
                : RunRptD13(s.Report().project, s.Report().WorkDir(), "T", 1, s.Options());
        if (!built) return {};
        return s.Rows("P_" + code + "_T", fields);
    }

    Stages s;
    ScriptedMessages msgs;
};

TEST_F(StageLineReports, OneRowPerStageWithTheChangeAgainstTheStageAbove) {
    CaseRows rows = Build("RPTD04", kD04Fields);
    // 36 rows: 33 a page. The marked blank line three records down fills
    // the page.
    EXPECT_EQ(TakeFillers(rows), 33 - 9);
    const CaseRows expected = {
        {"M", "1", "A01", "  토공", "", "1000", "", ""},
        {"M", "1", "", "", "", "1200", "200", ""},
        {"M", "1", "", "", "", "900", "-300", ""},
        {"", "1", "  H0013", "타설", "10", "100", "", ""},
        {"", "1", "", "", "12", "120", "20", ""},
        {"", "1", "", "", "9", "90", "-30", ""},
        {"", "1", "", "", "0", "0", "", ""}, // the marked line keeps its rows
        {"", "1", "", "", "0", "0", "", ""},
        {"", "1", "", "", "0", "0", "", ""},
        {"", "2", "", "잡품", "5", "50", "", ""},
        {"", "2", "", "", "5", "50", "", ""},
        {"", "2", "", "", "5", "50", "", ""},
        // Missing in stage 2: the change is -1,000, then stage 3's whole
        // amount.
        {"M", "2", "A02", "철근", "", "1000", "", ""},
        {"M", "2", "", "", "", "", "-1000", ""},
        {"M", "2", "", "", "", "900", "900", ""},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_TRUE(msgs.shown().empty());
}

TEST_F(StageLineReports, RemarkColumnByChoice) {
    // F13 prints F_DES2 for "G", "N", "O"; the rows of A01, its first line,
    // and A02.
    struct Case {
        const char* bigo;
        std::vector<std::string> item, line, missing;
    } cases[] = {
        {"O", {"", "200", "-300"}, {"No.13", "20", "-30"}, {"", "-1000", "900"}},
        {"G", {"원안", "변경1", ""}, {"원안1", "변경2", "변경3"}, {"", "", ""}},
        {"N", {"원안", "변경1", ""}, {"원안1", "변경2", "No.13"}, {"", "", ""}},
    };
    for (const Case& c : cases) {
        const std::string bigo = std::string("4|") +
                                 (c.bigo[0] == 'G'   ? "2"
                                  : c.bigo[0] == 'N' ? "3"
                                                     : "4") +
                                 "|M|G|N|O|";
        CaseRows rows = Build("RPTD04", kD04Fields, Option(kBigo, bigo));
        TakeFillers(rows);
        ASSERT_EQ(rows.size(), 15u) << c.bigo;
        for (size_t g = 0; g < 3; ++g) {
            EXPECT_EQ(rows[g][7], c.item[g]) << c.bigo << " item row " << g + 1;
            EXPECT_EQ(rows[3 + g][7], c.line[g]) << c.bigo << " line row " << g + 1;
            EXPECT_EQ(rows[12 + g][7], c.missing[g]) << c.bigo << " A02 row " << g + 1;
            EXPECT_EQ(rows[g][6], "") << c.bigo; // F_BIGO is not printed
        }
    }
}

TEST_F(StageLineReports, ReopenedReportPrintsTheRemarkText) {
    ASSERT_FALSE(Build("RPTD04", {"F_DES2"}, Option(kBigo, "4|4|M|G|N|O|")).empty());
    // The saved table re-opened: column 13 prints F_DES2 again, the record
    // keeps its three lines.
    CompareRunOptions o = s.Options();
    std::string field;
    int lines = 0;
    o.preview = [&](TRptRun& run) {
        for (const auto& c : run.layout.columns)
            if (c.specIndex == 13) field = c.field;
        lines = run.layout.recordLines;
        return true;
    };
    ASSERT_TRUE(RunRptD04(s.Report().project, s.Report().WorkDir(), "P_RPTD04_T", 0, o));
    EXPECT_EQ(field, "F_DES2");
    EXPECT_EQ(lines, 3);
}

TEST_F(StageLineReports, BlankMarkedLineAtAPageTopAndFlagNine) {
    // Six rows a page: A01 and its first line fill page 1; the marked blank
    // line would open page 2 and leaves no row. F_TOT with flag 9 is still
    // filled on the lines.
    CaseRows rows = Build("RPTD04", {"F_PAGE", "F_DES", "F_TOT"}, SpecPart(6, 18, "9"), "6|6|1|");
    const CaseRows expected = {{"1", "  토공", "1000"}, {"1", "", "1200"}, {"1", "", "900"},
                               {"1", "타설", "100"},    {"1", "", "120"},  {"1", "", "90"},
                               {"2", "잡품", "50"},     {"2", "", "50"},   {"2", "", "50"},
                               {"2", "철근", "1000"},   {"2", "", ""},     {"2", "", "900"}};
    EXPECT_EQ(rows, expected);
}

TEST_F(StageLineReports, RecordLineWithoutAProjectStaysEmpty) {
    // PROJLIST leaves stage 2 empty: its row has no stage values and stage
    // 3 compares with stage 1.
    CaseRows rows = Build("RPTD04", kD04Fields, {}, "35|35|1|", "ST1||ST3|");
    TakeFillers(rows);
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[1], (std::vector<std::string>{"M", "1", "", "", "", "", "", ""}));
    EXPECT_EQ(rows[2][5], "900");
    EXPECT_EQ(rows[2][6], "-100");
}

TEST(StageLineNumbers, ItemNumbersAndWorkUnitOrder) {
    // Analyses: H0012 an appendix table (별표 0012), H0020 a sheet (호표 7).
    struct Case {
        const char* opt1;
        const char* sort;
        std::vector<std::string> descriptions;
    } cases[] = {
        {"2|2|NP|IP|", "2|2|C|N|", {"호표.7 거푸집", "별표.12 철근"}},
        {"2|2|NP|IP|", "2|1|C|N|", {"별표.12 철근", "호표.7 거푸집"}},
    };
    for (const Case& c : cases) {
        Stages s(2);
        ScriptedMessages msgs;
        const std::vector<std::string> heads = {"F_CODE", "F_DES", "F_TF", "F_TFNO", "F_MA"};
        for (int i = 1; i <= 2; ++i)
            AddRows(
                s[i].Table(TblHCode2), heads,
                {{"H0012", "철근", "A", "0012", "100"}, {"H0020", "거푸집", "T", "   7", "70"}});
        std::string memo = s.Memo("RPTD04", 2, "ST1|ST2|");
        SetRptInfoValue(memo, kOpt1, c.opt1);
        SetRptInfoValue(memo, kSort, c.sort);
        s.Catalogue("RPTD04", memo);
        ASSERT_TRUE(RunRptD04(s.Report().project, s.Report().WorkDir(), "T", 1, s.Options()));
        const CaseRows rows = s.Rows("L_RPTD04_T", {"F_DES"});
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows[0][0], c.descriptions[0]) << c.sort;
        EXPECT_EQ(rows[2][0], c.descriptions[1]) << c.sort;
    }
    // The bill (OPT1 "NP"): no number.
    Stages s(1);
    ScriptedMessages msgs;
    s.Heads(1, {{"A01", "토공", "", "식", "1", "100", "0", "0", "A", "0012"}});
    std::string memo = s.Memo("RPTD04", 1, "ST1|");
    s.Catalogue("RPTD04", memo);
    ASSERT_TRUE(RunRptD04(s.Report().project, s.Report().WorkDir(), "T", 1, s.Options()));
    EXPECT_EQ(s.Rows("L_RPTD04_T", {"F_DES"}), (CaseRows{{"토공"}}));
}

} // namespace

namespace {

const std::vector<std::string> kD13Fields = {"F_GUBUN", "F_TYPE", "F_PAGE", "F_CODE", "F_DES",
                                             "F_QQTY",  "F_MA0",  "F_TOT",  "F_BIGO"};

// Six stage projects on eight record lines. A01 is held by stages 1 and 2
// only; A02 by all six, its lines: H0013 (an analysis, item 13 of the
// report project) and the bill item A0009 in stage 1 only.
class MultiStageReport : public ::testing::Test {
protected:
    MultiStageReport() : s(6) {
        AddRows(s[1].Table(TblHCode2), {"F_CODE", "F_TF", "F_TFNO"}, {{"H0013", "T", "13"}});
        const int a02[] = {100, 200, 300, 250, 500, 600};
        const std::vector<std::string> lines = {"F_CODE", "F_QQTY", "F_SEQ", "F_CODE1",
                                                "F_DES",  "F_MA0",  "F_MA"};
        for (int i = 1; i <= 6; ++i) {
            if (i <= 2) s.Heads(i, {{"A01", "토공", "", "식", "1", i == 1 ? "263000" : "1000"}});
            s.Heads(i, {{"A02", "철근", "HD13", "TON", "1", std::to_string(a02[i - 1])}});
            const int qty = i + 1, unit = 10 * i;
            AddRows(s[i].Table(TblNCode1), lines,
                    {{"A02", std::to_string(qty), "1", "H0013", "타설", std::to_string(unit),
                      std::to_string(qty * unit)}});
            if (i == 1)
                AddRows(s[i].Table(TblNCode1), lines,
                        {{"A02", "3", "2", "A0009", "토공연결", "0", "0"}});
        }
    }

    CaseRows Build(const std::string& bigo) {
        std::string memo = s.Memo("RPTD13", 6, "ST1|ST2|ST3|ST4|ST5|ST6|");
        SetRptInfoValue(memo, kOptionSet, "1|0|2|1|5|3|1|");
        SetRptInfoValue(memo, kBigo, bigo);
        s.Catalogue("RPTD13", memo);
        if (!RunRptD13(s.Report().project, s.Report().WorkDir(), "T", 1, s.Options())) return {};
        std::vector<std::string> fields = kD13Fields;
        fields.push_back("F_DES2");
        return s.Rows("P_RPTD13_T", fields);
    }

    Stages s;
    ScriptedMessages msgs;
};

TEST_F(MultiStageReport, OverallPlanAndChangeRowsBeforeTheStages) {
    const CaseRows rows = Build("4|1|M|G|N|O|");
    ASSERT_EQ(rows.size(), 32u); // four blocks of eight rows: one page
    using Row = std::vector<std::string>;
    // Changes with thousands separators, nothing for no change.
    const CaseRows a01 = {
        {"전체", "M", "1", "A01", "토공", "1", "", "263000", "", ""},
        {"", "M", "1", "", "", "1", "", "1000", "-262,000", ""},
        {"1차", "M", "1", "", "", "1", "0", "263000", "", ""},
        {"", "M", "1", "", "", "1", "0", "1000", "-262,000", ""},
        // Stages 3 to 6 lack the item: zero rows with their labels.
        {"2차", "M", "1", "", "", "0", "0", "0", "", ""},
        {"", "M", "1", "", "", "0", "0", "0", "", ""},
        {"3차", "M", "1", "", "", "0", "0", "0", "", ""},
        {"", "M", "1", "", "", "0", "0", "0", "", ""},
    };
    EXPECT_EQ(CaseRows(rows.begin(), rows.begin() + 8), a01);
    // A02: plan 100 + 300 + 500, change 200 + 250 + 600; stage 4 fell by 50.
    EXPECT_EQ(rows[8], (Row{"전체", "M", "1", "A02", "철근", "1", "", "900", "", ""}));
    EXPECT_EQ(rows[9], (Row{"", "M", "1", "", "", "1", "", "1050", "150", ""}));
    EXPECT_EQ(rows[13][7], "250");
    EXPECT_EQ(rows[13][8], "-50");
    // The analysis line: summed quantities, the last plan and change
    // stages' unit prices.
    const CaseRows line = {
        {"전체", "", "1", " H0013", "타설", "12", "50", "440", "", ""},
        {"", "", "1", "", "", "15", "60", "680", "240", ""},
        {"1차", "", "1", "", "", "2", "10", "20", "", ""},
        {"", "", "1", "", "", "3", "20", "60", "40", ""},
        {"2차", "", "1", "", "", "4", "30", "120", "", ""},
        {"", "", "1", "", "", "5", "40", "200", "80", ""},
        {"3차", "", "1", "", "", "6", "50", "300", "", ""},
        {"", "", "1", "", "", "7", "60", "420", "120", ""},
    };
    EXPECT_EQ(CaseRows(rows.begin() + 16, rows.begin() + 24), line);
    // The bill item's line: "1" on the overall rows; a stage without it
    // leaves its quantity blank.
    EXPECT_EQ(rows[24][5], "1");
    EXPECT_EQ(rows[25][5], "1");
    EXPECT_EQ(rows[26][5], "3");
    EXPECT_EQ(rows[27][5], "");
}

TEST_F(MultiStageReport, ItemNumberOfTheLastStageUnderN) {
    const CaseRows rows = Build("4|3|M|G|N|O|");
    ASSERT_EQ(rows.size(), 32u);
    for (size_t r = 16; r < 24; ++r)
        EXPECT_EQ(rows[r][9], r == 23 ? "No.13" : "") << r;
    EXPECT_EQ(rows[17][8], ""); // no change remark under "N"
}

TEST(MultiStageReportTwoStages, FourLinesNumbersLegendAndMarkedLine) {
    // Two stages on four record lines, the analyses (OPT1 "IP"), eight rows
    // a page; the user's DES is replaced by the legend.
    Stages s(2);
    ScriptedMessages msgs;
    const std::vector<std::string> lines = {"F_CODE", "F_SEQ", "F_CODE1", "F_DES", "F_MA", "F_SOS"};
    for (int i = 1; i <= 2; ++i) {
        AddRows(s[i].Table(TblHCode2), {"F_CODE", "F_DES", "F_TF", "F_TFNO", "F_MA"},
                {{"H0020", "거푸집", "T", "   7", i == 1 ? "700" : "650"}});
        AddRows(s[i].Table(TblHCode1), lines,
                {{"H0020", "1", "M0001", "합판", i == 1 ? "100" : "120", ""},
                 {"H0020", "2", "", "", "0", "S"},
                 {"H0020", "3", "M0002", "못", "5", ""}});
    }
    std::string memo = s.Memo("RPTD13", 2, "ST1|ST2|", "8|8|1|");
    SetRptInfoValue(memo, kOptionSet, "1|0|2|1|5|3|1|");
    SetRptInfoValue(memo, kOpt1, "2|2|NP|IP|");
    SetRptInfoValue(memo, kDes, "공사명 : 수정");
    s.Catalogue("RPTD13", memo);
    ASSERT_TRUE(RunRptD13(s.Report().project, s.Report().WorkDir(), "T", 1, s.Options()));
    const CaseRows rows = s.Rows("P_RPTD13_T", {"F_GUBUN", "F_PAGE", "F_DES", "F_TOT", "F_BIGO"});
    const CaseRows expected = {
        {"전체", "1", "호표.7 거푸집", "700", ""},
        {"", "1", "", "650", "-50"},
        {"1차", "1", "", "700", ""},
        {"", "1", "", "650", "-50"},
        {"전체", "1", "합판", "100", ""},
        {"", "1", "", "120", "20"},
        {"1차", "1", "", "100", ""},
        {"", "1", "", "120", "20"},
        // the blank marked line at the top of page 2 left no row
        {"전체", "2", "못", "5", ""},
        {"", "2", "", "5", ""}, // no change: nothing
        {"1차", "2", "", "5", ""},
        {"", "2", "", "5", ""},
    };
    EXPECT_EQ(rows, expected);
    TVynTable t;
    ASSERT_TRUE(t.OpenTable(s.Report().ReportDir(), "P_RPTD13_T.DBF", "CDX"));
    std::string stored;
    ASSERT_EQ(t.Data().ReadMemo("F_INIT", stored), vyn::xbase::Status::Ok);
    EXPECT_EQ(GetRptInfoValue(stored, kDes),
              "1단:전체설계계획, 2단:전체설계변경, 3단:1차설계계획, 4단:1차설계변경");
}

TEST(MultiStageReportTwoStages, MarkedLineWithTextAtAPageTopIsAWholeBlock) {
    // Two blocks a page: the item and its first line fill page 1; the
    // marked line with a text opens page 2 as a block of four rows with its
    // description, so the next line and the next item keep their rows.
    Stages s(2);
    ScriptedMessages msgs;
    const std::vector<std::string> lines = {"F_CODE", "F_SEQ", "F_CODE1", "F_DES", "F_MA", "F_SOS"};
    for (int i = 1; i <= 2; ++i) {
        AddRows(s[i].Table(TblHCode2), {"F_CODE", "F_DES", "F_TF", "F_TFNO", "F_MA"},
                {{"H0020", "거푸집", "T", "   7", "700"}, {"H0030", "동바리", "T", "   8", "80"}});
        AddRows(s[i].Table(TblHCode1), lines,
                {{"H0020", "1", "M0001", "합판", "100", ""},
                 {"H0020", "2", "", "소계", "0", "S"},
                 {"H0020", "3", "M0002", "못", "5", ""}});
    }
    std::string memo = s.Memo("RPTD13", 2, "ST1|ST2|", "8|8|1|");
    SetRptInfoValue(memo, kOptionSet, "1|0|2|1|5|3|1|");
    SetRptInfoValue(memo, kOpt1, "2|2|NP|IP|");
    s.Catalogue("RPTD13", memo);
    ASSERT_TRUE(RunRptD13(s.Report().project, s.Report().WorkDir(), "T", 1, s.Options()));
    const CaseRows rows = s.Rows("P_RPTD13_T", {"F_GUBUN", "F_PAGE", "F_DES"});
    const std::vector<std::pair<const char*, const char*>> blocks = {
        {"1", "호표.7 거푸집"}, {"1", "합판"}, {"2", "소계"}, {"2", "못"}, {"3", "호표.8 동바리"}};
    ASSERT_EQ(rows.size(), 4 * blocks.size());
    for (size_t b = 0; b < blocks.size(); ++b) {
        const auto [page, des] = blocks[b];
        EXPECT_EQ(rows[4 * b], (std::vector<std::string>{"전체", page, des})) << b;
        EXPECT_EQ(rows[4 * b + 2], (std::vector<std::string>{"1차", page, ""})) << b;
        EXPECT_EQ(rows[4 * b + 3][1], page) << b;
    }
}

TEST(MultiStageReportTwoStages, MarkedLineWithTextBelowAPageTopIsAWholeBlock) {
    // The marked line with a text as the third block of a page: a whole
    // block on the record grid, its description on the overall plan row;
    // it ends its page, with empty rows where blocks are left (none when it
    // is the page's last block, and no empty page after it).
    struct Case {
        const char* rows;
        int fillers;
    } cases[] = {{"12|12|1|", 0}, {"16|16|1|", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        Stages s(2);
        ScriptedMessages msgs;
        const std::vector<std::string> lines = {"F_CODE", "F_SEQ", "F_CODE1",
                                                "F_DES",  "F_MA",  "F_SOS"};
        for (int i = 1; i <= 2; ++i) {
            AddRows(
                s[i].Table(TblHCode2), {"F_CODE", "F_DES", "F_TF", "F_TFNO", "F_MA"},
                {{"H0020", "거푸집", "T", "   7", "700"}, {"H0030", "동바리", "T", "   8", "80"}});
            AddRows(s[i].Table(TblHCode1), lines,
                    {{"H0020", "1", "M0001", "합판", "100", ""},
                     {"H0020", "2", "", "소계", i == 1 ? "105" : "110", "S"},
                     {"H0020", "3", "M0002", "못", "5", ""}});
        }
        std::string memo = s.Memo("RPTD13", 2, "ST1|ST2|", c.rows);
        SetRptInfoValue(memo, kOptionSet, "1|0|2|1|5|3|1|");
        SetRptInfoValue(memo, kOpt1, "2|2|NP|IP|");
        s.Catalogue("RPTD13", memo);
        ASSERT_TRUE(RunRptD13(s.Report().project, s.Report().WorkDir(), "T", 1, s.Options()));
        CaseRows rows = s.Rows("P_RPTD13_T", {"F_GUBUN", "F_PAGE", "F_DES", "F_TOT", "F_BIGO"});
        EXPECT_EQ(TakeFillers(rows), c.fillers);
        const std::vector<std::pair<const char*, const char*>> blocks = {{"1", "호표.7 거푸집"},
                                                                         {"1", "합판"},
                                                                         {"1", "소계"},
                                                                         {"2", "못"},
                                                                         {"2", "호표.8 동바리"}};
        ASSERT_EQ(rows.size(), 4 * blocks.size());
        for (size_t b = 0; b < blocks.size(); ++b) {
            const auto [page, des] = blocks[b];
            EXPECT_EQ(rows[4 * b][0], "전체") << b;
            EXPECT_EQ(rows[4 * b][1], page) << b;
            EXPECT_EQ(rows[4 * b][2], des) << b;
            EXPECT_EQ(rows[4 * b + 2][0], "1차") << b;
            EXPECT_EQ(rows[4 * b + 3][1], page) << b;
        }
        // The marked line's figures in their places: plan 105, change 110.
        EXPECT_EQ(rows[8][3], "105");
        EXPECT_EQ(rows[9][3], "110");
        EXPECT_EQ(rows[9][4], "5");
    }
}

} // namespace
