// The quantity take-off RPTB05 on a small project: take-off items of QCODE
// with their memos evaluated by the real evaluator, the line table read back
// row by row.

#include "reports/bseries/takeoffreport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "calc/vqmacro.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/utils.h"
#include "platform/msgbox.h"
#include "reports/framework/rptmemo.h"
#include "support/rptproject.h"

using namespace vyn;
using namespace vyn::rpt;
using vyntest::AddRows;
using vyntest::CaseRows;

namespace {

const std::vector<std::string> kOut = {"F_CODE", "F_MEMO", "F_QQTY", "F_BIGO",
                                       "F_LINE", "F_PAGE", "F_ESC"};

class Takeoff : public ::testing::Test {
protected:
    void SetUp() override {
        CreateMacroEngine();
        memo_ = LineTableB05Layout();
        CalcErrorList.clear();
    }
    void TearDown() override {
        MacroEngine().ClearVariables();
        CalcErrorList.clear();
    }

    // A take-off item with its memo ("\n" as the memo's line ends).
    void Item(const std::string& code, const std::string& des, const std::string& size,
              const std::string& memo) {
        TVynTable& q = p_.Table(TblQCode);
        AddRows(q, {"F_CODE", "F_DES", "F_SIZE"}, {{code, des, size}});
        q.SetOrder(0);
        q.GoBottom();
        ASSERT_EQ(q.Data().WriteMemo("F_MEMO", ReplaceAll(memo, "\n", "\r\n")), xbase::Status::Ok);
        ASSERT_EQ(q.Data().Commit(), xbase::Status::Ok);
    }
    void Set(const char* key, const std::string& value) { SetRptInfoValue(memo_, key, value); }

    // Builds "T1"; the rows as the preview saw them.
    bool Build(CaseRows& rows) {
        p_.WriteCatalogue({{"RPTB05", memo_}});
        previews_ = 0;
        LineTableOptions options;
        options.preview = [&](TRptRun& run) {
            ++previews_;
            pages_ = run.TotalPages();
            rows = p_.ReadReport(run.layout.fileName, kOut);
            return true;
        };
        return RunRptB05(p_.project, p_.WorkDir(), "T1", 1, options);
    }
    // F_QTY of a take-off item.
    double Qty(const std::string& code) {
        TVynTable& q = p_.Table(TblQCode);
        q.SetOrder(1);
        if (!q.Engine().SeekExact(code + std::string(12 - code.size(), ' '))) return -1;
        return q.Data().GetDouble("F_QTY");
    }

    vyntest::RptProject p_;
    ScriptedMessages msgs_;
    std::string memo_;
    int previews_ = 0, pages_ = 0;
};

// Rows of two items in code order: header, blank, one row per memo line
// with its quantity, parentheses mark and rule, the trailing blank row; "-"
// ends the page; the quantities go back into QCODE.
TEST_F(Takeoff, TakeoffRows) {
    Item("Q-02", "벽체", "200x300",
         "A = 3 * 4 =? QTY+\nB = 12.5 =? (QTY+)\n-\nC = 2 =? QTY+\n./-\n");
    Item("Q-01", "기초", "", "");
    CaseRows rows;
    ASSERT_TRUE(Build(rows));
    const CaseRows want = {
        {"Q-01", "  수량산출 : Q-01 기초", "0", "Q-01", "0", "1", "0"},
        {"", "", "0", "", "", "1", "0"},
        {"", "", "0", "", "", "1", "0"},
        {"Q-02", "  수량산출 : Q-02 벽체 200x300", "0", "Q-02", "0", "1", "0"},
        {"", "", "0", "", "", "1", "0"},
        {"Q-02", "A = 3 * 4 =12.000000 QTY+", "12", "", "0", "1", "0"},
        {"Q-02", "B = 12.5 =12.500000 (QTY+)", "12.5", "", "0", "1", "1"},
        {"Q-02", "", "0", "", "", "1", "0"}, // the page skip
        {"Q-02", "C = 2 =2.000000 QTY+", "2", "", "0", "2", "0"},
        {"Q-02", "", "0", "", "1", "2", "0"},
        {"", "", "0", "", "", "2", "0"},
    };
    ASSERT_EQ(rows.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(rows[i], want[i]) << "row " << i;
    EXPECT_EQ(previews_, 1);
    EXPECT_EQ(pages_, 2);
    EXPECT_TRUE(msgs_.shown().empty());
    EXPECT_DOUBLE_EQ(Qty("Q-02"), 26.5);
    EXPECT_TRUE(p_.ReportExists("L_RPTB05_T1") || p_.ReportExists("P_RPTB05_T1"));
}

// Sort choices and the remark choice from F3's line in record.
TEST_F(Takeoff, OrderAndRemark) {
    Item("Q-03", "가", "", "");
    Item("Q-01", "다", "", "");
    Item("Q-02", "나", "", "");
    struct Case {
        const char* sort;
        const char* f3line;
        std::vector<std::string> codes; // header rows in order
        const char* remark;             // of the first header row
    } cases[] = {
        {"C,D|1|C|D|", "1", {"Q-01", "Q-02", "Q-03"}, "Q-01"},
        {"C,D|2|C|D|", "1", {"Q-03", "Q-02", "Q-01"}, "Q-03"},
        {"C,D|3|C|D|", "0", {"Q-03", "Q-01", "Q-02"}, ""},
        {"C,D|1|C|D|", "10", {"Q-01", "Q-02", "Q-03"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sort) + " line " + c.f3line);
        Set(kSort, c.sort);
        std::string f3 = GetRptInfoValue(memo_, "F3");
        SetRptField(4, f3, c.f3line);
        Set("F3", f3);
        CaseRows rows;
        ASSERT_TRUE(Build(rows));
        ASSERT_EQ(rows.size(), 9u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(rows[i * 3][0], c.codes[i]);
        EXPECT_EQ(rows[0][3], c.remark);
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(p_.WorkDir()) / "SDES.CDX"));
        EXPECT_EQ(p_.Table(TblQCode).IndexOrd(), 1);
    }
}

// The row step at R 36 (32 rows on page 1, 33 on page 2, no filler) and a
// new page per item.
TEST_F(Takeoff, Paging) {
    std::string memo;
    for (int i = 0; i < 70; ++i)
        memo += "1 =? QTY+\n";
    Item("Q-01", "가", "", memo);
    Item("Q-02", "나", "", "");
    CaseRows rows;
    ASSERT_TRUE(Build(rows));
    ASSERT_EQ(rows.size(), 76u);
    EXPECT_EQ(rows[31][5], "1");
    EXPECT_EQ(rows[32][5], "2");
    EXPECT_EQ(rows[64][5], "2");
    EXPECT_EQ(rows[65][5], "3");
    EXPECT_EQ(pages_, 3);

    Set(kOpt1, "P,C|1|P|C|");
    ASSERT_TRUE(Build(rows));
    ASSERT_EQ(rows.size(), 76u);
    EXPECT_EQ(rows[72][5], "3"); // Q-01's trailing blank row
    EXPECT_EQ(rows[73][0], "Q-02");
    EXPECT_EQ(rows[73][5], "4");
}

// Items following each other: each row steps the page once, so items of
// three rows put 32 rows on page 1; the eleventh item's trailing blank row
// opens page 2 before the twelfth item.
TEST_F(Takeoff, EachRowStepsThePageOnce) {
    for (int i = 10; i <= 21; ++i)
        Item("Q-" + std::to_string(i), "가", "", "");
    CaseRows rows;
    ASSERT_TRUE(Build(rows));
    ASSERT_EQ(rows.size(), 36u);
    EXPECT_EQ(rows[31][5], "1");
    EXPECT_EQ(rows[32][0], "");
    EXPECT_EQ(rows[32][5], "2");
    EXPECT_EQ(rows[33][0], "Q-21");
    EXPECT_EQ(pages_, 2);
}

// A new page per item: an item whose trailing blank row is a page's last
// row leaves no empty page before the next item.
TEST_F(Takeoff, AnItemEndingOnAPagesLastRowLeavesNoEmptyPage) {
    std::string memo;
    for (int i = 0; i < 29; ++i)
        memo += "1 =? QTY+\n";
    Item("Q-01", "가", "", memo);
    Item("Q-02", "나", "", "");
    Set(kOpt1, "P,C|1|P|C|");
    CaseRows rows;
    ASSERT_TRUE(Build(rows));
    ASSERT_EQ(rows.size(), 35u);
    EXPECT_EQ(rows[31][5], "1"); // Q-01's trailing blank row
    EXPECT_EQ(rows[32][0], "Q-02");
    EXPECT_EQ(rows[32][5], "2");
    EXPECT_EQ(pages_, 2);
}

// Pages that hold no row of an item (only blank rows), from F_PAGE.
std::vector<std::string> PagesOfBlankRowsOnly(const CaseRows& rows) {
    std::map<std::string, bool> held; // page: some row carries a code
    for (const auto& r : rows)
        held[r[5]] = held[r[5]] || !r[0].empty();
    std::vector<std::string> blank;
    for (const auto& [page, any] : held)
        if (!any) blank.push_back(page);
    return blank;
}

// No page holds only a trailing blank row: where an item's last memo line
// fills its page (or ends it with "-"), the blank row that would open the
// next page is left out when nothing follows it there (a new page per item,
// or the last item); before a following item it stays.
TEST_F(Takeoff, NoPageHoldsOnlyATrailingBlankRow) {
    std::string full; // header, blank and 30 lines: page 1's 32 rows
    for (int i = 0; i < 30; ++i)
        full += "1 =? QTY+\n";
    Item("Q-01", "가", "", full);
    CaseRows rows;
    ASSERT_TRUE(Build(rows)); // the last item
    EXPECT_EQ(rows.size(), 32u);
    EXPECT_EQ(pages_, 1);

    Item("Q-02", "나", "", "");
    struct Case {
        const char* opt1;
        size_t rows;
        int pages;
        size_t secondHeader; // Q-02's header row, on page 2
    } cases[] = {{"P,C|1|P|C|", 35, 2, 32}, {"P,C|2|P|C|", 36, 2, 33}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opt1);
        Set(kOpt1, c.opt1);
        ASSERT_TRUE(Build(rows));
        ASSERT_EQ(rows.size(), c.rows);
        EXPECT_EQ(pages_, c.pages);
        EXPECT_EQ(rows[c.secondHeader][0], "Q-02");
        EXPECT_EQ(rows[c.secondHeader][5], "2");
        EXPECT_TRUE(PagesOfBlankRowsOnly(rows).empty());
    }

    // The item ends its page with "-": the next item opens page 2.
    Item("Q-00", "다", "", "1 =? QTY+\n-\n");
    Set(kOpt1, "P,C|1|P|C|");
    ASSERT_TRUE(Build(rows));
    ASSERT_GE(rows.size(), 5u);
    EXPECT_EQ(rows[3][5], "1"); // the page skip
    EXPECT_EQ(rows[4][0], "Q-01");
    EXPECT_EQ(rows[4][5], "2");
    EXPECT_EQ(pages_, 3);
    EXPECT_TRUE(PagesOfBlankRowsOnly(rows).empty());
}

// A memo fault: the rows up to the error texts are previewed, the message
// shown, the report not kept; the item before keeps its new quantity, the
// faulty one and those after are untouched. A stale error list is emptied
// first.
TEST_F(Takeoff, AMemoFaultEndsTheReport) {
    Item("Q-01", "가", "", "QTY = 4");
    Item("Q-02", "나", "", "QTY = NOSUCH * 2");
    Item("Q-03", "다", "", "QTY = 7");
    CalcErrorList.push_back(TVynError{});
    CalcErrorList.back().Text = "old";
    CaseRows rows;
    EXPECT_FALSE(Build(rows));
    EXPECT_EQ(previews_, 1);
    ASSERT_EQ(rows.size(), 7u); // header, blank, its line, blank; Q-02: header, blank
    EXPECT_EQ(rows[4][1], "  수량산출 : Q-02 나");
    EXPECT_EQ(rows.back()[0], "Q-02");
    EXPECT_NE(rows.back()[1].find("NOSUCH"), std::string::npos) << rows.back()[1];
    for (const auto& r : rows)
        EXPECT_NE(r[1], "old");
    ASSERT_EQ(msgs_.shown().size(), 1u);
    EXPECT_EQ(msgs_.shown()[0].caption, "오류");
    EXPECT_EQ(msgs_.shown()[0].text.rfind("수량산출 보고서 작성 중 오류가 발생했습니다.", 0), 0u);
    EXPECT_FALSE(p_.ReportExists("L_RPTB05_T1") || p_.ReportExists("P_RPTB05_T1"));
    EXPECT_DOUBLE_EQ(Qty("Q-01"), 4);
    EXPECT_DOUBLE_EQ(Qty("Q-03"), 0);
}

TEST_F(Takeoff, NoItemGivesTheEmptyMessage) {
    CaseRows rows;
    EXPECT_FALSE(Build(rows));
    EXPECT_EQ(previews_, 0);
    ASSERT_EQ(msgs_.shown().size(), 1u);
    EXPECT_EQ(msgs_.shown()[0].caption, "경고");
    EXPECT_FALSE(p_.ReportExists("L_RPTB05_T1") || p_.ReportExists("P_RPTB05_T1"));
}

} // namespace
