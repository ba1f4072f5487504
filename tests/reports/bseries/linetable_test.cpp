// The calculation-basis report RPTB04 on a small project: items F0001 and
// H0002 of kind "F", their memos evaluated by the real evaluator, the line
// table read back row by row.

#include "reports/bseries/linetable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "calc/calcstate.h"
#include "calc/calcvars.h"
#include "calc/costmemo.h"
#include "calc/vqmacro.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "platform/msgbox.h"
#include "reports/bseries/memorender.h"
#include "reports/framework/rptmemo.h"
#include "support/rptproject.h"

using namespace vyn;
using namespace vyn::rpt;
using vyntest::AddRows;
using vyntest::CaseRows;

namespace {

// The order of the values in a row given to Item; a row needs all eleven, with an empty string
// where a field does not matter.
const std::vector<std::string> kItemFields = {"F_CODE",  "F_SCODE", "F_TF",   "F_TFNO",
                                              "F_TFNOS", "F_DES",   "F_SIZE", "F_QUNIT",
                                              "F_MA",    "F_LA",    "F_EQ"};
// The columns read back for a report row. Tests index them by position: 0 is the text, 5 the
// remark, 6 the rule kind, 7 the page. A new column therefore belongs at the end.
const std::vector<std::string> kOut = {"F_MEMO", "F_MA",   "F_LA",   "F_EQ", "F_TOT",
                                       "F_BIGO", "F_LINE", "F_PAGE", "F_ESC"};

// Tests add records with Item and Line, change settings in memo_ with Set, then call Build or
// Build16, which write memo_ to the catalogue and run the report. The rows are captured in the
// preview callback.
class LineTables : public ::testing::Test {
protected:
    // The prices are kept small and distinct, 10 for the material and 100 for the labour, so that
    // a result shows which one it came from. The error list is emptied last, so a test starts
    // without entries from an earlier one.
    void SetUp() override {
        CreateMacroEngine();
        p_.project.AcostMa = 1;
        p_.project.AcostLa = 1;
        p_.project.AcostEq = 1;
        memo_ = LineTableB04Layout();
        AddRows(p_.Table(TblMCode), {"F_CODE", "F_SCODE", "F_MA1"}, {{"M0001", "SM1", "10"}});
        AddRows(p_.Table(TblLCode), {"F_CODE", "F_LA1"}, {{"L0001", "100"}});
        CalcErrorList.clear();
    }
    // Runs after a failed ASSERT too, so the shared engine variables and error list do not carry
    // over into the next test.
    void TearDown() override {
        MacroEngine().ClearVariables();
        CalcErrorList.clear();
    }

    // Appends an item and gives it its memo. The order matters, because SetMemo writes to the
    // record appended last.
    void Item(const std::vector<std::string>& row, const std::string& memo) {
        AddRows(p_.Table(TblHCode2), kItemFields, {row});
        SetMemo(TblHCode2, memo);
    }
    // Appends a detail line; code is the item it belongs to, and sos decides with the layout's
    // options whether it prints.
    void Line(const std::string& code, const std::string& seq, const std::string& sos,
              const std::string& des, const std::string& memo) {
        AddRows(p_.Table(TblHCode1), {"F_CODE", "F_SEQ", "F_SOS", "F_DES"},
                {{code, seq, sos, des}});
        SetMemo(TblHCode1, memo);
    }
    // The memo of the table's last record.
    void SetMemo(int table, const std::string& memo) {
        TVynTable& t = p_.Table(table);
        // In record order the bottom is the newest record. Under a key it could be another one: an
        // item added after T0003 but with a lower code would lose its memo to T0003.
        t.SetOrder(0);
        t.GoBottom();
        ASSERT_EQ(t.Data().WriteMemo("F_MEMO", memo), xbase::Status::Ok);
        ASSERT_EQ(t.Data().Commit(), xbase::Status::Ok);
    }
    // Changes memo_ in the fixture alone; the report sees the value after the next Build.
    void Set(const char* key, const std::string& value) { SetRptInfoValue(memo_, key, value); }

    // Builds `name` and answers its rows as the preview saw them.
    bool Build(CaseRows& rows, LineTableOptions options = {}, const std::string& name = "T1") {
        // The catalogue is rewritten on each call, so Set calls made between two builds take
        // effect. Where no preview comes, rows keeps what the caller passed in and previews_ stays
        // 0.
        p_.WriteCatalogue({{"RPTB04", memo_}});
        previews_ = 0;
        // Reading the table here also gives the rows of a run that fails afterwards and does not
        // keep its report. A preview passed in by the caller is replaced.
        options.preview = [&](TRptRun& run) {
            ++previews_;
            pages_ = run.TotalPages();
            rows = p_.ReadReport(run.layout.fileName, kOut);
            return true;
        };
        return RunRptB04(p_.project, p_.WorkDir(), name, 1, options);
    }

    // Builds RPTB16 "T1" from memo_.
    bool Build16(CaseRows& rows, LineTableOptions options) {
        p_.WriteCatalogue({{"RPTB16", memo_}});
        // Emptied first, so a run refused before the preview answers no rows.
        rows.clear();
        options.preview = [&](TRptRun& run) {
            rows = p_.ReadReport(run.layout.fileName, kOut);
            return true;
        };
        return RunRptB16(p_.project, p_.WorkDir(), "T1", 1, options);
    }

    vyntest::RptProject p_;
    ScriptedMessages msgs_;
    std::string memo_;
    int previews_ = 0, pages_ = 0;
};

// The whole table for one full item and one without a memo. It fixes the blank rows around
// headings and totals, the remarks, the rule kinds and the page of each row.
TEST_F(LineTables, CalculationBasisRows) {
    // The stored amounts 1250, 150 and 30 differ on purpose from what the memo gives, 1200 + 20 =
    // 1220, 50 + 7 = 57 and 10. So the heading and the last total are seen to take the stored
    // figures, and the ">" row the sum of the lines above it.
    Item({"F0001", "SF1", "F", "", "   1", "콘크리트", "25-24", "M3", "1250", "150", "30"},
         "A = 3 * 400 =? (MA+)\r\nB = 50 =? LA+\r\n./-\r\nX = MA(\"M0001\") * 2 =? "
         "MA+\r\nY = LA(\"H0002\") =? LA+\r\nZ = TOT(\"H0002\") =? EQ+\r\n>\r\n");
    Item({"H0002", "SH2", "F", "", "  12", "거푸집", "", "M2", "0", "7", "3"}, "");
    // An item of kind "T" with a memo of its own: nothing of it may appear among the rows.
    Item({"T0003", "", "T", "   3", "", "일위대가", "", "M2", "1", "1", "1"}, "A = 1 =? MA+");
    Line("F0001", "10", "", "레미콘 타설", "W = 5 =? EQ+");
    // Marked "N", this line is left out together with its memo; otherwise its 9 would show as a
    // further row.
    Line("F0001", "20", "N", "제외", "V = 9 =? EQ+");
    CaseRows rows;
    ASSERT_TRUE(Build(rows));
    // The amount in parentheses is stored as a plain 1200 with F_ESC "1", the one row here with
    // that flag. Z takes 0 + 7 + 3 = 10 from H0002.
    const CaseRows want = {
        {"", "0", "0", "0", "0", "", "", "1", "0"},
        {"F0001         콘크리트  25-24/M3", "1250", "150", "30", "1430", "#.1", "0", "1", "0"},
        {"", "0", "0", "0", "0", "", "", "1", "0"},
        {"A = 3 * 400 =1,200 (MA+)", "1200", "0", "0", "1200", "", "0", "1", "1"},
        {"B = 50 =50 LA+", "0", "50", "0", "50", "", "0", "1", "0"},
        {"", "0", "0", "0", "0", "", "1", "1", "0"},
        {"X = 10 * 2 =20 MA+", "20", "0", "0", "20", "M0001", "0", "1", "0"},
        {"Y = 7 = 7 LA+", "0", "7", "0", "7", "# 12", "0", "1", "0"},
        {"Z = 10 =10 EQ+", "0", "0", "10", "10", "# 12", "0", "1", "0"},
        {"", "1220", "57", "10", "1287", "", "1", "1", "0"},
        // the detail line's description rows, then its memo
        {"", "0", "0", "0", "0", "", "", "1", "0"},
        {"레미콘 타설", "0", "0", "0", "0", "", "", "1", "0"},
        {"", "0", "0", "0", "0", "", "", "1", "0"},
        {"W = 5 = 5 EQ+", "0", "0", "5", "5", "", "0", "1", "0"},
        {"", "0", "0", "0", "0", "", "", "1", "0"},
        {"   전체 합계", "1250", "150", "30", "1430", "", "3", "1", "0"},
        {"", "0", "0", "0", "0", "", "", "1", "0"},
        {"H0002         거푸집  /M2", "0", "7", "3", "10", "#.12", "0", "1", "0"},
        {"", "0", "0", "0", "0", "", "", "1", "0"},
        {"", "0", "0", "0", "0", "", "", "1", "0"},
        {"   전체 합계", "0", "7", "3", "10", "", "3", "1", "0"},
    };
    // Asserted before the loop, which would otherwise read past the end of a shorter table.
    ASSERT_EQ(rows.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(rows[i], want[i]) << "row " << i;
    EXPECT_EQ(previews_, 1);
    EXPECT_EQ(pages_, 1);
    EXPECT_TRUE(msgs_.shown().empty());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(p_.WorkDir()) / "IHCODE.CDX"));
    // The saved report opens again in view mode.
    LineTableOptions view;
    // View mode, the 0 in the call, takes the full table name P_RPTB04_T1, where building took
    // just T1.
    int viewed = 0;
    view.preview = [&](TRptRun& run) {
        viewed = run.TotalPages();
        return true;
    };
    EXPECT_TRUE(RunRptB04(p_.project, p_.WorkDir(), "P_RPTB04_T1", 0, view));
    EXPECT_EQ(viewed, 1);
}

// One small project is built under several layouts, so a difference between cases comes from the
// language, the remark choice, the remark column, the line choice or the facility codes.
TEST_F(LineTables, LanguageOptionsAndFacilityCodes) {
    Item({"F0001", "SF1", "F", "", "   1", "콘크리트", "", "M3", "1", "0", "0"},
         "X = MA(\"M0001\") =? MA+\r\nY = LA(\"H0002\") =? LA+");
    // Kind "A" makes this item depend on OPT2, but the reference to it from F0001 works whether or
    // not it prints itself.
    Item({"H0002", "SH2", "A", "", "  12", "거푸집", "", "M2", "0", "7", "3"}, "");
    Line("F0001", "10", "*", "별표", "W = 5 =? EQ+");
    struct Case {
        const char *rptType, *bigo, *f6, *opt2;
        bool facility;
        // F_BIGO of the first heading, the M0001 and the H0002 line; the
        // total text; the number of rows.
        std::string head, m, h, total;
        // The full 16 rows are 11 of F0001 and 5 of H0002. Four of the 11 belong to the detail
        // line, so choice 3 leaves 16 - 4 = 12, and choice 2, which also drops H0002, leaves 16 -
        // 4 - 5 = 7.
        size_t rows;
    } cases[] = {
        {"K", "3|1|1|2|0|", "1", "3|1|1|2|3|", false, "#.1", "M0001", "# 12", "   전체 합계", 16},
        {"E", "3|2|1|2|0|", "1", "3|1|1|2|3|", false, "F0001", "M0001", "H0002", "     Total", 16},
        {"K", "3|2|1|2|0|", "1", "3|1|1|2|3|", true, "SF1", "SM1", "SH2", "   전체 합계", 16},
        // the remark column not placed: only resource codes show
        {"K", "3|1|1|2|0|", "0", "3|1|1|2|3|", false, "", "M0001", "", "   전체 합계", 16},
        // OPT2 choice 2: no "A" item, no "*" line; choice 3: no detail line
        {"K", "3|1|1|2|0|", "1", "3|2|1|2|3|", false, "#.1", "M0001", "# 12", "   전체 합계", 7},
        {"K", "3|1|1|2|0|", "1", "3|3|1|2|3|", false, "#.1", "M0001", "# 12", "   전체 합계", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rptType << c.bigo << c.f6 << c.opt2 << c.facility);
        // Starting again from the delivered layout keeps the settings of one case out of the next.
        memo_ = LineTableB04Layout();
        Set(kRptType, c.rptType);
        Set(kBigo, c.bigo);
        // The fourth value places the remark column or, with 0, takes it off the report.
        Set("F6", std::string("6|6|1|") + c.f6 + "|12|100|S|F_BIGO|비고|비고|비고|0|N|L||12|0|1|");
        Set(kOpt2, c.opt2);
        LineTableOptions options;
        options.facilityCodes = c.facility;
        CaseRows rows;
        ASSERT_TRUE(Build(rows, options));
        ASSERT_EQ(rows.size(), c.rows);
        // Rows 0 and 2 are blank, so the heading is row 1 and the two memo lines are rows 3 and 4.
        EXPECT_EQ(rows[1][5], c.head);
        EXPECT_EQ(rows[3][5], c.m);
        EXPECT_EQ(rows[4][5], c.h);
        EXPECT_EQ(rows[c.rows - 1][0], c.total);
        // The facility code replaces the item's code in the table's F_CODE as well, not just in
        // the remark.
        const CaseRows codes = p_.ReadReport("P_RPTB04_T1", {"F_CODE"});
        EXPECT_EQ(codes[1][0], c.facility ? "SF1" : "F0001");
    }
}

// Calls the remark function directly. For an item, choice 0 gives nothing, 1 its number and 2 its
// code; a material shows its code under 0 too. The detailAll flag blanks the remark, and with
// facility codes an unknown material gives an empty one.
TEST_F(LineTables, Remarks) {
    Item({"H0002", "SH2", "F", "", "  12", "거푸집", "", "M2", "0", "7", "3"}, "");
    Item({"T0009", "ST9", "T", "   9", "", "일위대가", "", "M2", "0", "0", "0"}, "");
    AddRows(p_.Table(TblNCode2), {"F_CODE", "F_SCODE"}, {{"A0001", "SA1"}});
    struct Case {
        const char* ref;
        int choice;
        bool facility, detailAll;
        const char* want;
    } cases[] = {
        {"M0001.M", 1, false, false, "M0001"},
        {"M0001.M", 1, false, true, ""},
        {"M0001.M", 0, false, false, "M0001"},
        {"M0001.M", 2, true, false, "SM1"},
        {"M0009.M", 2, true, false, ""},
        {"H0002", 1, false, false, "# 12"},
        {"H0002.L", 1, false, false, "# 12"},
        {"h0002.L", 1, false, false, "# 12"},
        {"T0009.M", 1, false, false, "N 9"},
        {"X0001", 1, false, false, ""},
        {"H0002", 0, false, false, ""},
        {"H0002", 2, false, false, "H0002"},
        {"_H0002.E", 2, false, false, "H0002"},
        {"H0002", 2, true, false, "SH2"},
        {"A0001", 2, true, false, "SA1"},
        {"A0001", 2, true, true, ""},
        {" ", 1, false, false, ""},
    };
    // A known order and record are set before the lookups, so the checks after the loop can tell
    // whether the cursor was put back.
    TVynTable& h = p_.Table(TblHCode2);
    h.SetOrder(0);
    h.Go(2);
    for (const Case& c : cases)
        EXPECT_EQ(LineRemark(p_.project, c.ref, c.choice, c.facility, c.detailAll), c.want)
            << c.ref << " " << c.choice << c.facility << c.detailAll;
    // The lookups leave HCODE2 on the order and record it was on.
    EXPECT_EQ(h.IndexOrd(), 0);
    EXPECT_EQ(h.RecNo(), 2u);
    // The leading underscore stays here, though LineRemark answers "_H0002.E" without it: the two
    // steps are separate.
    EXPECT_EQ(CodeBeforeDot("_H0002.L"), "_H0002");
    EXPECT_EQ(CodeBeforeDot("H0002"), "H0002");
}

// Every page-number of the table in order.
std::vector<std::string> Pages(const CaseRows& rows) {
    std::vector<std::string> pages;
    for (const auto& r : rows)
        pages.push_back(r[7]);
    return pages;
}

TEST_F(LineTables, RowStep) {
    std::string memo;
    // Lines without "=?" are printed as they stand and add no amounts, so this test is about the
    // row count alone.
    for (int i = 0; i < 40; ++i)
        memo += "A = 1\r\n";
    Item({"F0001", "", "F", "", "   1", "긴 항목", "", "M3", "1", "0", "0"}, memo);
    CaseRows rows;
    ASSERT_TRUE(Build(rows));
    // R 36: page 1 holds 32 rows, page 2 opens with a filler row.
    const auto pages = Pages(rows);
    // The blank row, the heading and another blank take three rows, which leaves 29 of the 40 memo
    // lines for page 1.
    EXPECT_EQ(std::count(pages.begin(), pages.end(), "1"), 32);
    EXPECT_EQ(rows[32], (std::vector<std::string>{"", "0", "0", "0", "0", "", "", "2", "0"}));
    EXPECT_EQ(rows[33][0], "A = 1");
    EXPECT_EQ(pages_, 2);
}

// Both cases give 15 rows and differ just in where F0002 starts. The closing two rows of F0001 go
// to page 3 after its last skip; the six rows of F0002 follow on the same page or move to page 4.
TEST_F(LineTables, PageSkipsAndItemsOnTheirOwnPages) {
    // Two skips in a row leave no empty page; a skip at a page top none.
    Item({"F0001", "", "F", "", "   1", "하나", "", "M3", "1", "0", "0"},
         "-\r\n-\r\nA = 1 =? MA+\r\n-");
    Item({"F0002", "", "F", "", "   2", "둘", "", "M3", "2", "0", "0"}, "B = 2 =? MA+");
    struct Case {
        const char* opt1;
        std::vector<std::string> pages;
    } cases[] = {
        {"2|2|1|2|", {"1", "1", "1", "1", "2", "2", "2", "3", "3", "3", "3", "3", "3", "3", "3"}},
        // every item on a new page
        {"2|1|1|2|", {"1", "1", "1", "1", "2", "2", "2", "3", "3", "4", "4", "4", "4", "4", "4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opt1);
        Set(kOpt1, c.opt1);
        CaseRows rows;
        ASSERT_TRUE(Build(rows));
        EXPECT_EQ(Pages(rows), c.pages);
        // The last row's page has to be the page count, so no empty page is counted at the end.
        EXPECT_EQ(pages_, std::stoi(c.pages.back()));
    }
}

// The calculation basis of one work type: the items of kind "F" the chosen
// lines name directly, each once, by Seq range and the zero box.
TEST_F(LineTables, OneWorkType) {
    Item({"H0001", "", "F", "", "   1", "가", "", "M3", "1", "0", "0"}, "A = 1 =? MA+");
    Item({"H0002", "", "F", "", "   2", "나", "", "M3", "2", "0", "0"}, "");
    Item({"H0003", "", "F", "", "   3", "다", "", "M3", "3", "0", "0"}, "");
    Item({"H0004", "", "F", "", "   4", "라", "", "M3", "4", "0", "0"}, "");
    Item({"T0005", "", "T", "   5", "", "일위", "", "M3", "5", "0", "0"}, "");
    Item({"A0006", "", "A", "", "   6", "별표", "", "M3", "6", "0", "0"}, "");
    // H0007 is of the right kind but is reached through the memo of H0002 alone; no line of the
    // work type names it, so it must stay out.
    Item({"H0007", "", "F", "", "   7", "안쪽", "", "M3", "7", "0", "0"}, "");
    Line("H0002", "10", "", "", "X = MA(\"H0007\") =? MA+"); // H0007 only nested
    AddRows(p_.Table(TblNCode2), {"F_CODE"}, {{"A01"}, {"B01"}});
    // The rows cover repeats and zeros: H0001 comes three times and must print once, H0002 has a
    // zero line and one of 2, H0003 a zero line alone, and H0004 lies at Seq 25, outside 10 to 20.
    // The lines of B01 name kinds "T" and "A", which leaves it without an item.
    AddRows(p_.Table(TblNCode1), {"F_CODE", "F_SEQ", "F_CODE1", "F_QQTY"},
            {{"A01", "10", "H0001", "1"},
             {"A01", "10", "H0001", "2"},
             {"A01", "15", "H0001", "3"},
             {"A01", "20", "H0002", "0"},
             {"A01", "20", "H0002", "2"},
             {"A01", "20", "H0003", "0"},
             {"A01", "25", "H0004", "1"},
             {"A01", "15", "T0005", "1"},
             {"B01", "10", "T0005", "1"},
             {"B01", "20", "A0006", "1"}});
    struct Case {
        const char* workType;
        int from, to;
        bool zero;
        const char* scope; // PRINTSCOPE
        // The first case drops H0003 for its zero quantity but keeps H0002 for its second line;
        // the next one, without the zero box, brings H0003 back. The lower-case "a01" finds A01.
        // Case four ends at the to-code H0002, and C01 does not exist.
        std::vector<std::string> heads;
    } cases[] = {
        {"a01", 10, 20, true, "0|||1|9999|", {"H0001", "H0002"}},
        {"A01", 10, 20, false, "0|||1|9999|", {"H0001", "H0002", "H0003"}},
        {"A01", 0, 99999, true, "0|||1|9999|", {"H0001", "H0002", "H0004"}},
        {"A01", 0, 99999, true, "0||H0002|1|9999|", {"H0001", "H0002"}},
        {"B01", 0, 99999, true, "0|||1|9999|", {}},
        {"C01", 0, 99999, true, "0|||1|9999|", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.workType << c.from << c.to << c.zero << c.scope);
        memo_ = LineTableB16Layout();
        Set(kPrintScope, c.scope);
        LineTableOptions o;
        o.workType = c.workType;
        o.firstSeq = c.from;
        o.lastSeq = c.to;
        o.zeroExcluded = c.zero;
        CaseRows rows;
        // The messages add up over the cases, so each case compares with the count before its own
        // run.
        const size_t shown = msgs_.shown().size();
        const bool built = Build16(rows, o);
        EXPECT_EQ(built, !c.heads.empty());
        // A heading row starts with the item's code, so its first five characters tell which items
        // were printed and in what order.
        std::vector<std::string> heads;
        for (const auto& r : rows)
            if (r[0].starts_with("H0") && r[0].size() > 6) heads.push_back(r[0].substr(0, 5));
        EXPECT_EQ(heads, c.heads);
        if (built) {
            EXPECT_EQ(p_.ReadReport("P_RPTB16_T1", {"F_SCODE"}).at(0).at(0), "?"); // no field
            EXPECT_EQ(msgs_.shown().size(), shown);
        } else {
            ASSERT_EQ(msgs_.shown().size(), shown + 1);
            EXPECT_EQ(msgs_.shown().back().caption, "경고");
        }
    }
}

// Page skips end the page also at a page's first row.
TEST_F(LineTables, OneWorkTypePageSkips) {
    Item({"H0001", "", "F", "", "   1", "하나", "", "M3", "1", "0", "0"},
         "-\r\n-\r\nA = 1 =? MA+\r\n-");
    Item({"H0002", "", "F", "", "   2", "둘", "", "M3", "2", "0", "0"}, "B = 2 =? MA+");
    AddRows(p_.Table(TblNCode2), {"F_CODE"}, {{"A01"}});
    AddRows(p_.Table(TblNCode1), {"F_CODE", "F_SEQ", "F_CODE1", "F_QQTY"},
            {{"A01", "10", "H0001", "1"}, {"A01", "20", "H0002", "1"}});
    memo_ = LineTableB16Layout();
    Set(kOpt1, "2|2|1|2|");
    LineTableOptions o;
    o.workType = "A01";
    CaseRows rows;
    ASSERT_TRUE(Build16(rows, o));
    // With the same memo and page option RPTB04 gives 1 1 1 1 2 2 2. Here the second skip keeps
    // page 2 to itself with one row, and the line "A" moves on to page 3.
    EXPECT_EQ(Pages(rows), (std::vector<std::string>{"1", "1", "1", "1", "2", "3", "3", "4", "4",
                                                     "4", "4", "4", "4", "4", "4"}));
}

TEST_F(LineTables, PrintRanges) {
    Item({"F0001", "", "F", "", "   1", "하나", "", "M3", "1", "0", "0"}, "");
    Item({"F0002", "", "F", "", "   2", "둘", "", "M3", "2", "0", "0"}, "");
    // Kind "A" is in the range like kind "F" under this layout, so the gap between numbers 2 and 7
    // can be tested with it.
    Item({"F0007", "", "A", "", "   7", "일곱", "", "M3", "7", "0", "0"}, "");
    // No number, and a code that starts with "_": this item can be reached by a code range alone.
    Item({"_F008", "", "F", "", "", "밑줄", "", "M3", "8", "0", "0"}, "");
    struct Case {
        const char *sort, *scope;
        // The range 5 to 9 has no item numbered 5 and so begins at F0007. F0001A is no code
        // either; it falls between F0001 and F0002, and the range begins at F0002.
        std::vector<std::string> codes; // the heading rows' codes
    } cases[] = {
        // a number range starts at the first number not below its start
        {"2|2|C|N|", "|||5|9|", {"F0007"}},
        {"2|2|C|N|", "|||1|2|", {"F0001", "F0002"}},
        // a code range from between two codes; an empty to-code ends after
        // the letters, before the "_" codes
        {"2|1|C|N|", "|F0001A|||", {"F0002", "F0007"}},
        {"2|1|C|N|", "|F0001A|_Z||", {"F0002", "F0007", "_F008"}},
        {"2|1|C|N|", "|F0002|F0002||", {"F0002"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scope);
        Set(kSort, c.sort);
        Set(kPrintScope, c.scope);
        CaseRows rows;
        ASSERT_TRUE(Build(rows));
        std::vector<std::string> heads;
        // F_CODE is not among the columns in kOut, so it is read separately from the saved table;
        // both reads give the rows in the same order and can share an index.
        const CaseRows codes = p_.ReadReport("P_RPTB04_T1", {"F_CODE"});
        // Items without memos: the heading is the only row with text and rule "0".
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i][6] == "0" && !rows[i][0].empty()) heads.push_back(codes[i][0]);
        EXPECT_EQ(heads, c.codes);
    }
    // Nothing in the range: the message, no table, no preview.
    Set(kSort, "2|2|C|N|");
    Set(kPrintScope, "|||20|30|");
    CaseRows rows;
    EXPECT_FALSE(Build(rows));
    EXPECT_EQ(previews_, 0);
    // The loop above left a report under this very name, so its absence shows that a run without
    // data does not leave the old table to be taken for the new one.
    EXPECT_FALSE(p_.ReportExists("P_RPTB04_T1"));
    ASSERT_FALSE(msgs_.shown().empty());
    EXPECT_EQ(msgs_.shown().back().text,
              "인쇄범위내에 Data가 없습니다.\r인쇄범위 및 Data를 확인해 주십시요");
}

// A fault in one item stops the build there. The rows made so far are still previewed along with
// the fault texts, and the table is then given up.
TEST_F(LineTables, AMemoFaultIsShownAndNotKept) {
    Item({"F0001", "", "F", "", "   1", "하나", "", "M3", "1", "0", "0"}, "A = 1 =? MA+");
    // Two lines are faulty, an open parenthesis and an unknown function, after one good line;
    // still a single message is expected below.
    Item({"F0002", "", "F", "", "   2", "둘", "", "M3", "2", "0", "0"},
         "B = 2 =? MA+\r\nC = (1 + =? MA+\r\nD = NOSUCH(1) =? MA+");
    Item({"F0003", "", "F", "", "   3", "셋", "", "M3", "3", "0", "0"}, "E = 3 =? MA+");
    CaseRows rows;
    EXPECT_FALSE(Build(rows));
    EXPECT_EQ(previews_, 1);
    ASSERT_GE(rows.size(), 2u);
    // The rows before the fault, then the fault texts; nothing of F0003.
    EXPECT_EQ(rows[3][0], "A = 1 = 1 MA+");
    // The fault text names the item it came from, and it is the last row of the table.
    EXPECT_NE(rows[rows.size() - 1][0].find("(F0002"), std::string::npos);
    for (const auto& r : rows)
        EXPECT_EQ(r[0].find("E = 3"), std::string::npos);
    ASSERT_EQ(msgs_.shown().size(), 1u);
    EXPECT_EQ(msgs_.shown()[0].caption, "오류");
    // Just the beginning is compared, because further text may follow.
    EXPECT_EQ(msgs_.shown()[0].text.rfind("산출근거 보고서 작성 중 오류가 발생했습니다.", 0), 0u);
    EXPECT_FALSE(p_.ReportExists("P_RPTB04_T1"));
}

TEST_F(LineTables, ATableThatCannotBeCreatedEndsTheRun) {
    Item({"F0001", "", "F", "", "   1", "하나", "", "M3", "1", "0", "0"}, "A = 1 =? MA+");
    // A file where the Report folder should be: no table can be created.
    std::filesystem::remove_all(p_.ReportDir());
    { std::ofstream(p_.ReportDir()) << "x"; }
    CaseRows rows;
    EXPECT_FALSE(Build(rows));
    EXPECT_EQ(previews_, 0);
    // The run must leave the file in its place and not clear it away to make a folder.
    EXPECT_TRUE(std::filesystem::is_regular_file(p_.ReportDir()));
}

// A report named in Korean is made under that name (UTF-8 on disk, as every
// open looks for it), and made again over itself.
TEST_F(LineTables, AReportNamedInKoreanIsMadeAndMadeAgain) {
    Item({"F0001", "", "F", "", "   1", "하나", "", "M3", "1", "0", "0"}, "A = 1 =? MA+");
    // The program handles the name in code page 949, while the file system check below uses UTF-8,
    // so the two literals differ in encoding but mean the same name.
    const std::string name = vyntest::Cp949(u8"조경집계1");
    // The second pass meets the table of the first one and has to replace it without a message.
    for (int time = 1; time <= 2; ++time) {
        CaseRows rows;
        ASSERT_TRUE(Build(rows, {}, name)) << time;
        EXPECT_EQ(previews_, 1) << time;
        EXPECT_FALSE(rows.empty()) << time;
        EXPECT_TRUE(msgs_.shown().empty()) << msgs_.shown().front().text;
    }
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(p_.ReportDir()) /
                                        u8"P_RPTB04_조경집계1.DBF"));
}

// Takes the evaluator's output straight to the renderer, without a report table. It holds the two
// together: the lines the evaluator writes have to be in the form the renderer splits into
// amounts, references and rule kinds.
TEST_F(LineTables, ResultLinesOfTheEvaluatorRender) {
    Item({"F0001", "", "F", "", "   1", "하나", "", "M3", "0", "0", "0"}, "");
    TVynTable& h = p_.Table(TblHCode2);
    h.SetOrder(0);
    // The evaluator is given the table itself, so it has to stand on the item before the
    // calculation starts.
    h.GoTop();
    // The calculation is set up first, and the item's fields are then loaded as variables; the
    // evaluation below relies on both.
    BeginCalc(p_.project);
    LoadCodeFieldVariables(p_.project, "FILE2", ClassH);
    CurAmountDec = 0;
    std::vector<std::string> texts;
    // The result 0 means the memo was evaluated without a fault; texts then holds a line for each
    // memo line.
    ASSERT_EQ(EvalCostMemo(p_.project, h, ClassH,
                           "-\r\n./=\r\nA = 1200 =? (MA+)\r\nB = LA(\"L0001\") =? LA+\r\n>>\r\n"
                           "C = 3 =? EQ+\r\n>>>",
                           &texts, true, false, false),
              0);
    TextList ma, la, eq, refs, kinds;
    RenderMemoTemplate(texts, ma, la, eq, refs, kinds);
    // Asserted before the lists are indexed; seven memo lines must give seven texts, since the
    // other lists are read by the same index.
    ASSERT_EQ(texts.size(), 7u);
    EXPECT_EQ(texts[0], kPageSkipLine);
    EXPECT_EQ(texts[1], "");
    EXPECT_EQ(kinds, (TextList{"0", "2", "0", "0", "2", "0", "3"}));
    // At this stage the parentheses are part of the amount's text, without thousands separators;
    // the report table holds the number and a flag instead.
    EXPECT_EQ(ma[2], "(1200)");
    EXPECT_EQ(refs[3], "L0001.L");
    EXPECT_EQ(la[3], "100");
    // Level totals carry the sums of their level.
    EXPECT_EQ(ma[4], "1200");
    // The line A counts in the ">>" total although its amount is in parentheses, and that total
    // has none: 1200 material beside 100 labour from B.
    EXPECT_EQ(la[4], "100");
    EXPECT_EQ(eq[6], "3");
}

} // namespace
