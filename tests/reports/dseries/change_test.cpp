// The quantity, unit price and amount comparisons over three stage
// projects: stage columns, texts from the first holding stage, and the
// totals and changes computed from the row as written.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/msgbox.h"
#include "reports/dseries/changereports.h"
#include "reports/dseries/stagefixture.h"

using namespace vyn;
using namespace vyn::rpt;
using vyntest::AddRows;
using vyntest::CaseRows;
using vyntest::SpecPart;
using vyntest::Stages;

namespace {

// Column order for the item rows that AddRows writes. A row may stop early: {"A02", "유지", "", "식",
// "5", "500"} names F_CODE to F_MA and gives nothing for the last three columns. A new column
// belongs at the end, or every row below shifts by one.
const std::vector<std::string> kHeads = {"F_CODE", "F_DES", "F_SIZE", "F_QUNIT", "F_QQTY",
                                         "F_MA",   "F_LA",  "F_EQ",   "F_BIGO"};
// Column order for the line rows. F_MA0 and F_LA0 are parts of the unit price while F_MA is the
// stored amount, so the first line of _A01 has the unit price 10 + 5 = 15 and the amount 150.
const std::vector<std::string> kLines = {"F_CODE", "F_SEQ", "F_CODE1", "F_DES", "F_SIZE",
                                         "F_QQTY", "F_MA0", "F_LA0",   "F_MA",  "F_BIGO"};

// Gives every test the same three stages. The four items cover the ways an item can be spread over
// stages, and each stage words its texts differently, so an expected row shows which stage a text
// was taken from.
class ChangeReports : public ::testing::Test {
protected:
    // _A01 in every stage; A02 unchanged in 1 and 2; A03 only in 2; A04 in
    // 1 and 3. The analysis _H0013 is item 13 in stage 1, item 23 in stage 2.
    ChangeReports() : s(3) {
        // The analysis carries a different number in each stage. A remark of "No.13" therefore
        // proves that stage 1's analyses were read, and "No.23" that stage 2's were.
        const std::vector<std::string> analyses = {"F_CODE", "F_TF", "F_TFNO"};
        AddRows(s[1].Table(TblHCode2), analyses, {{"_H0013", "T", "13"}});
        AddRows(s[2].Table(TblHCode2), analyses, {{"_H0013", "T", "23"}});
        // The two dots before 토공 are level marks, which the item row prints as two blanks ("
        // 토공"). The remark 원안 differs from stage 2's 변경 so that the source of F_BIGO can be told.
        AddRows(s[1].Table(TblNCode2), kHeads,
                {{"_A01", "..토공", "S1", "식", "10", "1000", "0", "0", "원안"},
                 {"A02", "유지", "", "식", "5", "500"},
                 {"A04", "철근", "HD13", "TON", "1", "100"}});
        AddRows(s[2].Table(TblNCode2), kHeads,
                {{"_A01", "토공2", "S2", "식", "7", "1200", "0", "0", "변경"},
                 {"A02", "유지", "", "식", "5", "500"},
                 {"A03", "신규", "", "개", "2", "300"}});
        AddRows(
            s[3].Table(TblNCode2), kHeads,
            {{"_A01", "토공3", "", "식", "4", "400"}, {"A04", "철근", "HD13", "TON", "2", "300"}});
        AddRows(s[1].Table(TblNCode1), kLines,
                {{"_A01", "1", "_H0013", "타설", "25-240", "10.4", "10", "5", "150"},
                 {"_A01", "2", "M0001", "레미콘", "", "1", "30", "0", "30", "자재"},
                 {"_A01", "3", "_H0013", "양생", "", "1", "5", "0", "5"}});
        AddRows(s[2].Table(TblNCode1), kLines,
                {{"_A01", "1", "_H0013", "타설2", "", "12", "16", "0", "192"}});
        AddRows(s[3].Table(TblNCode1), kLines,
                {{"_A01", "1", "_H0013", "타설3", "", "3", "15", "0", "45"}});
    }

    // The report `code` over `stages` stages, its memo edited by `edit`.
    CaseRows Build(const std::string& code, int stages, const std::vector<std::string>& fields,
                   const std::function<void(std::string&)>& edit = {}, CompareRunOptions o = {}) {
        // The stage count and the number of names in the list have to agree, so a two-stage build
        // names ST1 and ST2 only and stage 3's rows stay out of the result.
        std::string memo = s.Memo(code, stages, stages == 2 ? "ST1|ST2|" : "ST1|ST2|ST3|");
        // "_" codes lie beyond an open end: the scope names its end.
        SetRptInfoValue(memo, kPrintScope, "1||_Z|1|999999999|");
        // The edit comes after the scope is set and before the catalogue is written: it can
        // override any default, and the build reads the edited memo.
        if (edit) edit(memo);
        s.Catalogue(code, memo);
        // The open count and slot always come from the stages built here, whatever options the
        // caller passed; the other options of the caller are kept.
        o.openCount = s.Options().openCount;
        o.slot = s.Options().slot;
        // A refused build gives an empty result instead of failing here, which lets a test expect
        // the refusal. The argument 1 builds the table, and "T" becomes the suffix of the table
        // name read back, such as L_RPTD03_T.
        if (!RunChangeReport(code, s.Report().project, s.Report().WorkDir(), "T", 1, o)) return {};
        return s.Rows("L_" + code + "_T", fields);
    }

    // The projects and the message recorder live as long as the test, so a test may call Build
    // several times over the same data and read the messages afterwards.
    Stages s;
    ScriptedMessages msgs;
};

// Checks whole rows, so an additional or absent row fails as well as a wrong value. Items follow
// the stored code, and "_" sorts after the capital letters, which puts _A01 last. Its total is
// 1000 + 1200 + 400 = 2600; its first line adds 10.4 + 12 + 3 = 25.4 in quantity and 150 + 192 +
// 45 = 387 in amount.
TEST_F(ChangeReports, QuantityPriceAmountTotalsOverTheStages) {
    const std::vector<std::string> fields = {"F_TYPE", "F_CODE",  "F_DES",  "F_QQTY1", "F_TOT01",
                                             "F_TOT1", "F_QQTY2", "F_TOT2", "F_QQTY3", "F_TOT03",
                                             "F_TOT3", "F_QQTYX", "F_TOTX", "F_BIGO"};
    const CaseRows rows = Build("RPTD03", 3, fields);
    const CaseRows expected = {
        {"M", "A02", "유지", "5", "", "500", "5", "500", "", "", "", "", "1000", ""},
        {"", "", "", "", "", "", "", "", "", "", "", "", "", ""},
        {"M", "A03", "신규", "", "", "", "2", "300", "", "", "", "", "300", ""},
        {"", "", "", "", "", "", "", "", "", "", "", "", "", ""},
        // stages 1 and 3 only: stage 2 empty, no quantity total on the item
        {"M", "A04", "철근", "1", "", "100", "", "", "2", "", "300", "", "400", ""},
        {"", "", "", "", "", "", "", "", "", "", "", "", "", ""},
        // the item keeps its "_", the lines do not; the remark replaces
        {"M", "_A01", "  토공", "10", "", "1000", "7", "1200", "4", "", "400", "", "2600", "원안"},
        {"", "  H0013", "타설", "10.4", "15", "150", "12", "192", "3", "15", "45", "25.4", "387",
         "No.13"},
        {"", "  M0001", "레미콘", "1", "30", "30", "", "", "", "", "", "1", "30", ""},
        {"", "  H0013", "양생", "1", "5", "5", "", "", "", "", "", "1", "5", "No.13"},
        {"", "", "", "", "", "", "", "", "", "", "", "", "", ""},
    };
    EXPECT_EQ(rows, expected);
}

// The row indices follow from the three items before _A01, each with an empty row after it: rows 0
// to 5. Row 6 is therefore the _A01 item and row 7 its first line.
TEST_F(ChangeReports, FlagNineAndStoredDecimals) {
    const std::vector<std::string> fields = {"F_CODE", "F_QQTY1", "F_QQTYX", "F_TOTX"};
    // F_TOTX on item rows only (flag 9): empty on both kinds of row.
    CaseRows rows = Build("RPTD03", 3, fields, SpecPart(14, 18, "9"));
    // Stops the test here if the build gave fewer rows, since the next lines index rows 6 and 7.
    ASSERT_GE(rows.size(), 8u);
    EXPECT_EQ(rows[6][3], "");
    EXPECT_EQ(rows[7][3], "");
    // Stage 1's quantity kept without decimals: the total adds it as stored.
    rows = Build("RPTD03", 3, fields, SpecPart(4, 17, "0"));
    ASSERT_GE(rows.size(), 8u);
    // 10.4 is stored as 10, and the total is then 10 + 12 + 3 = 25 rather than 25.4: totals are
    // computed from the row as written, not from the source values.
    EXPECT_EQ(rows[7][1], "10");
    EXPECT_EQ(rows[7][2], "25");
}

// A line's texts as its first stage stores them: trimmed; a level mark ('.'
// or '>' after blanks) makes the description's leading blanks, which are
// otherwise kept; the code without its "_".
TEST_F(ChangeReports, LineTextsTrimmedWithLevelMarks) {
    // These lines go to A02, which has none of its own in the shared data and sorts first. The
    // first four rows of the result are then the A02 item and exactly these three lines.
    AddRows(s[1].Table(TblNCode1), {"F_CODE", "F_SEQ", "F_CODE1", "F_DES", "F_QUNIT"},
            {{"A02", "1", "_M0002", ">>철근", "  TON "},
             {"A02", "2", "M0003", "  ..타설", ""},
             {"A02", "3", "M0004", "  유지 보수", "개소"}});
    const CaseRows rows = Build("RPTD03", 3, {"F_CODE", "F_DES", "F_QUNIT"});
    ASSERT_GE(rows.size(), 4u);
    // Every line's code gets two leading blanks. ">>철근" loses its marks and gains no blanks, "
    // ..타설" keeps two blanks without the dots, and "  유지 보수" has no mark and stays as it is.
    const CaseRows expected = {{"A02", "유지", "식"},
                               {"  M0002", "철근", "TON"},
                               {"  M0003", "  타설", ""},
                               {"  M0004", "  유지 보수", "개소"}};
    EXPECT_EQ(CaseRows(rows.begin(), rows.begin() + 4), expected);
}

// An amount too wide for its field is never stored as asterisks that read
// back as 0: the build stops with the message naming the row.
TEST_F(ChangeReports, AnAmountTooWideForItsFieldStopsTheBuild) {
    // Stage 2's amount (spec 9) three wide without decimals: _A01's 1200
    // does not fit.
    const CaseRows rows = Build("RPTD03", 3, {"F_CODE", "F_TOT2", "F_TOTX"}, [](std::string& m) {
        // Part 16 of a column spec is the field's width and part 17 its decimals. The amounts 500
        // and 300 of the items before _A01 fit three digits, so _A01's 1200 is the first that does
        // not.
        SpecPart(9, 16, "3")(m);
        SpecPart(9, 17, "0")(m);
    });
    // Build returns no rows when the report refuses, so this checks the refusal itself; the
    // message is checked separately below.
    EXPECT_TRUE(rows.empty());
    ASSERT_EQ(msgs.shown().size(), 1u);
    // The text is compared whole: the code keeps its "_", the field is named, and the amount is
    // written with a thousands separator.
    EXPECT_EQ(msgs.shown()[0].text, "보고서화일 작성 중에 오류가 발생했습니다.\r숫자가 필드 폭을 "
                                    "넘습니다.\r코드 : _A01  필드 : F_TOT2  금액 : 1,200");
}

// Covers the four reports that set stage 1 beside stage 2. A rise and a fall have a column each
// and the other one holds 0: 1000 to 1200 gives 200 and 0, while 100 to nothing gives 0 and 100.
// Item codes print without "_" here, yet A01 still comes last because the order follows the stored
// _A01.
TEST_F(ChangeReports, ChangesFromStageOneToTwo) {
    // Each report has its own table layout, so a case names the fields to read, and every expected
    // row must list its values in that same order.
    struct Case {
        const char* code;
        std::vector<std::string> fields;
        CaseRows expected;
    } cases[] = {
        {"RPTD05",
         {"F_TYPE", "F_CODE", "F_DES", "F_TOT1", "F_TOT2", "F_UP", "F_DOWN", "F_BIGO"},
         {{"M", "A02", "유지", "500", "500", "0", "0", ""},
          {"", "", "", "", "", "", "", ""},
          // only stage 2: its amount counts from 0
          {"M", "A03", "신규", "", "300", "300", "0", ""},
          {"", "", "", "", "", "", "", ""},
          {"M", "A04", "철근", "100", "", "0", "100", ""},
          {"", "", "", "", "", "", "", ""},
          {"M", "A01", "  토공", "1000", "1200", "200", "0", "원안"},
          {"", "  H0013", "타설", "150", "192", "42", "0", "No.13"},
          {"", "  M0001", "레미콘", "30", "", "0", "30", ""},
          {"", "  H0013", "양생", "5", "", "0", "5", "No.13"},
          {"", "", "", "", "", "", "", ""}}},
        {"RPTD06",
         {"F_TYPE", "F_CODE", "F_SIZE", "F_QQTY1", "F_QQTY2", "F_QUP", "F_QDOWN", "F_TUP",
          "F_TDOWN"},
         {{"M", "A02", "", "5", "5", "0", "0", "0", "0"},
          {"", "", "", "", "", "", "", "", ""},
          {"M", "A03", "", "", "2", "2", "0", "300", "0"},
          {"", "", "", "", "", "", "", "", ""},
          {"M", "A04", "HD13", "1", "", "0", "1", "0", "100"},
          {"", "", "", "", "", "", "", "", ""},
          // 10 -> 7
          {"M", "A01", "S1", "10", "7", "0", "3", "200", "0"},
          {"", "  H0013", "25-240", "10.4", "12", "1.6", "0", "42", "0"},
          {"", "  M0001", "", "1", "", "0", "1", "0", "30"},
          {"", "  H0013", "", "1", "", "0", "1", "0", "5"},
          {"", "", "", "", "", "", "", "", ""}}},
        {"RPTD15",
         {"F_TYPE", "F_CODE", "F_QQTY1", "F_QQTY2", "F_QUP", "F_QDOWN", "F_TOT01", "F_TOT1",
          "F_TOT02", "F_TOT2", "F_TOTX"},
         {// unchanged: no change of the amount
          {"M", "A02", "5", "5", "0", "0", "", "500", "", "500", ""},
          {"", "", "", "", "", "", "", "", "", "", ""},
          {"M", "A03", "", "2", "2", "0", "", "", "", "300", "300"},
          {"", "", "", "", "", "", "", "", "", "", ""},
          // fell: the signed change through the second column
          {"M", "A04", "1", "", "0", "1", "", "100", "", "", "-100"},
          {"", "", "", "", "", "", "", "", "", "", ""},
          {"M", "A01", "10", "7", "0", "3", "", "1000", "", "1200", "200"},
          {"", "  H0013", "10.4", "12", "1.6", "0", "15", "150", "16", "192", "42"},
          {"", "  M0001", "1", "", "0", "1", "30", "30", "", "", "-30"},
          {"", "  H0013", "1", "", "0", "1", "5", "5", "", "", "-5"},
          {"", "", "", "", "", "", "", "", "", "", ""}}},
        {"RPTD10",
         {"F_TYPE", "F_CODE", "F_QQTY1", "F_QQTY2", "F_TOT01", "F_TOT02", "F_TOT1", "F_TOT2"},
         {{"M", "A02", "5", "5", "", "", "500", "500"},
          {"", "", "", "", "", "", "", ""},
          {"M", "A03", "", "2", "", "", "", "300"},
          {"", "", "", "", "", "", "", ""},
          {"M", "A04", "1", "", "", "", "100", ""},
          {"", "", "", "", "", "", "", ""},
          {"M", "A01", "10", "7", "", "", "1000", "1200"},
          {"", "  H0013", "10.4", "12", "15", "16", "150", "192"},
          {"", "  M0001", "1", "", "30", "", "30", ""},
          {"", "  H0013", "1", "", "5", "", "5", ""},
          {"", "", "", "", "", "", "", ""}}},
    };
    // Every case builds its own table (L_RPTD05_T, L_RPTD06_T and so on) from the same two stages,
    // so the order of the cases does not matter.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Build(c.code, 2, c.fields), c.expected);
    }
}

// Built over three stages although the change is stage 2 less stage 1: for _A01 the quantity is 7
// - 10 = -3 and the amount 1200 - 1000 = 200. An unchanged item shows 0 here where RPTD15 leaves
// the amount blank, and no empty row follows an item.
TEST_F(ChangeReports, SecondStageAgainstTheFirstWhateverTheStageCount) {
    const std::vector<std::string> fields = {"F_TYPE",  "F_CODE", "F_DES",   "F_SIZE",
                                             "F_TOT01", "F_TOT1", "F_QQTY2", "F_TOT2",
                                             "F_QQTYX", "F_TOTX", "F_BIGO"};
    const CaseRows rows = Build("RPTD12", 3, fields);
    const CaseRows expected = {
        {"M", "A02", "유지", "", "", "500", "5", "500", "0", "0", ""},
        {"M", "A03", "신규", "", "", "", "2", "300", "2", "300", ""},
        // stage 3 is never read
        {"M", "A04", "철근", "HD13", "", "100", "", "", "-1", "-100", ""},
        // texts from stage 2 first
        {"M", "_A01", "토공2", "S2", "", "1000", "7", "1200", "-3", "200", "변경"},
        // the remark from stage 2's own analyses
        {"", "  H0013", "타설2", "", "15", "150", "12", "192", "1.6", "42", "No.23"},
        {"", "  M0001", "레미콘", "", "30", "30", "", "", "-1", "-30", ""},
        // only stage 1 holds it: no remark
        {"", "  H0013", "양생", "", "5", "5", "", "", "-1", "-5", ""},
    };
    EXPECT_EQ(rows, expected);
}

// Stage 1 is the whole, stages 2 and 3 are parts of it. For A01 the shares are 333333 / 1000000 =
// 33.33 % and 12.5 %, together 45.83 %, and 1000000 - 333333 - 125000 = 541,667 remains.
TEST(ProgressPayment, SharesAndRemainingAmountByRemarkChoice) {
    Stages t(3);
    ScriptedMessages msgs;
    AddRows(t[1].Table(TblHCode2), {"F_CODE", "F_TF", "F_TFNO"}, {{"H0012", "T", "12"}});
    // One row for each item and one column for each stage. The parts of A02 to A04 add up to 105
    // %, 95 % and 100 %, so the remaining amount is once below zero, once above and once exactly
    // zero, which prints as blank.
    const char* amounts[][3] = {{"1000000", "333333", "125000"},
                                {"1000000", "400000", "650000"},
                                {"1000000", "400000", "550000"},
                                {"1000000", "400000", "600000"}};
    for (int i = 1; i <= 3; ++i) {
        CaseRows heads;
        for (int k = 0; k < 4; ++k)
            heads.push_back({"A0" + std::to_string(k + 1), "항목", "", "식", "1", amounts[k][i - 1],
                             "0", "0", i == 1 ? "원안" : ""});
        AddRows(t[i].Table(TblNCode2), kHeads, heads);
    }
    AddRows(t[1].Table(TblNCode1), kLines,
            {{"A01", "1", "H0012", "타설", "", "3", "10", "5", "45", "원"}});
    AddRows(t[2].Table(TblNCode1), kLines,
            {{"A01", "1", "H0012", "타설", "", "1", "10", "5", "15"},
             {"A01", "2", "H0012", "추가", "", "1", "16", "0", "16", "둘"}});
    struct Case {
        const char* choice;
        std::vector<std::string> remarks; // F_BIGO of every row
    } cases[] = {
        {"1",
         {"33.33 %, 12.5 %", "33.33 %, 0 %", "No.12", "", "40 %, 65 %", "", "40 %, 55 %", "",
          "40 %, 60 %", ""}},
        {"2", {"45.83 %", "33.33 %", "No.12", "", "105 %", "", "95 %", "", "100 %", ""}},
        {"3", {"541,667", "30", "-16", "", "-50,000", "", "50,000", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        std::string memo = t.Memo("RPTD02", 3, "ST1|ST2|ST3|");
        // The second part of this value picks the remark: 1 for the share of each stage, 2 for
        // their sum, 3 for the amount that remains.
        SetRptInfoValue(memo, kBigo, std::string("2|") + c.choice + "|D|E|M|N|");
        t.Catalogue("RPTD02", memo);
        ASSERT_TRUE(RunRptD02(t.Report().project, t.Report().WorkDir(), "P", 1, t.Options()));
        const CaseRows rows =
            t.Rows("L_RPTD02_P", {"F_TYPE", "F_PRC", "F_QQTY1", "F_QQTY2", "F_BIGO"});
        // The loop and the fixed indices below rely on the ten rows: A01 with two lines and an
        // empty row, then three items with an empty row each.
        ASSERT_EQ(rows.size(), c.remarks.size());
        for (size_t r = 0; r < rows.size(); ++r)
            EXPECT_EQ(rows[r][4], c.remarks[r]) << r;
        // The line's unit price from the first stage holding it; quantities
        // on line rows only.
        EXPECT_EQ(rows[0], (std::vector<std::string>{"M", "", "", "", c.remarks[0]}));
        EXPECT_EQ(rows[1][1], "15");
        EXPECT_EQ(rows[1][2], "3");
        EXPECT_EQ(rows[2][1], "16");
        EXPECT_EQ(rows[2][3], "1");
    }
}

// Without the blank mark, the item and the marked line take two rows, five more fill page 1, and
// L2 and the closing empty row go to page 2: nine rows. With it, RPTD15 drops the line and its
// break, leaving the item, L2 and the empty row on page 1.
TEST(DesignChangeLeftRight, BlankMarkedLineRightAfterTheItemLeavesNoRow) {
    // A page holds 7 rows; the marked line follows the item row.
    struct Case {
        const char* code;
        bool blankMark;
        std::vector<int> pages;
    } cases[] = {
        {"RPTD15", true, {1, 1, 1}},
        {"RPTD15", false, {1, 1, 1, 1, 1, 1, 1, 2, 2}},
        // the others test a page top only: the blank line stays and breaks
        {"RPTD05", true, {1, 1, 1, 1, 1, 1, 1, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + (c.blankMark ? " blank" : ""));
        // Fresh projects for every case, because the marked line's text differs and lines of an
        // earlier case must not remain in the table.
        Stages t(2);
        ScriptedMessages msgs;
        t.Heads(1, {{"A01", "토공", "", "식", "1", "1"}});
        // The thirteenth value, "S", marks the line. The blank case empties the description and
        // the child code is empty in both, so the description alone decides whether the line
        // counts as blank.
        t.Lines(
            1, {{"A01", "1", "", c.blankMark ? "" : "표시줄", "", "", "", "", "1", "", "", "", "S"},
                {"A01", "2", "", "L2", "", "", "", "", "1"}});
        t.Catalogue(c.code, t.Memo(c.code, 2, "ST1|ST2|", "35|7|1|"));
        ASSERT_TRUE(
            RunChangeReport(c.code, t.Report().project, t.Report().WorkDir(), "S", 1, t.Options()));
        std::vector<int> pages;
        for (const auto& r : t.Rows("L_" + std::string(c.code) + "_S", {"F_PAGE"}))
            pages.push_back(std::stoi(r[0]));
        EXPECT_EQ(pages, c.pages);
    }
}

} // namespace
