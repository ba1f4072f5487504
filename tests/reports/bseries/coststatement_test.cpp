/*
 * Checks the cost statement report RPTB13 at two levels: its helper functions for shares, amount
 * texts and headings are called directly, and whole reports are built in a scratch project. A
 * build feeds a small item list through the options' callbacks, and the tests then judge the table
 * left on disk, the page handed to the preview, or the messages recorded on the way. Some tests
 * also draw the captured page onto a recording canvas and look for its texts. The report layout
 * has to be in the catalogue before a build, so the fixture writes it first.
 */
#include "reports/bseries/coststatement.h"

#include <gtest/gtest.h>

#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "reports/bseries/billmemo.h"
#include "reports/framework/rptcanvas.h"
#include "reports/framework/rptmemo.h"
#include "support/rptproject.h"

using namespace vyn;
using namespace vyn::rpt;
using vyntest::CaseRows;

namespace {

// Template rows top to bottom; the list gives them bottom first.
CostItemSource Source(std::vector<CostStatementItem> topDown) {
    CostItemSource s;
    s.items.assign(topDown.rbegin(), topDown.rend());
    // Only the value "D1" gets a remark, so one row of an expected table can show it while the
    // others stay blank.
    s.formatRateRefs = [](const std::string& v) { return v == "D1" ? "재료비,노무비의 5%" : ""; };
    return s;
}

// Expected rows are compared by position, so a change of order here must be repeated in the rows
// that use this list.
const std::vector<std::string> kOut = {"F_BIMOK1", "F_BIMOK2", "F_BIMOK",
                                       "F_PRICE",  "F_RATE",   "F_SANGUN"};

// GoogleTest makes a new fixture object for each test, so reports and recorded messages pile up
// only within one test, across its own builds.
class CostStatement : public ::testing::Test {
protected:
    void SetUp() override { p_.WriteCatalogue({{"RPTB13", vyntest::CostStatementMemo()}}); }
    // Returns what RunRptB13 returns. The callbacks capture the parameters by reference, which
    // holds because the options object does not outlive this call.
    bool Build(const std::string& name, std::vector<CostStatementItem> topDown,
               CostStatementPage* shown = nullptr) {
        CostStatementOptions o;
        o.items = [&](CostItemSource& s) {
            s = Source(topDown);
            return true;
        };
        // The page is reached only through this callback, so a test that wants to inspect it
        // afterwards gets a copy.
        o.preview = [&](CostStatementPage& page) {
            if (shown) *shown = page;
            return true;
        };
        return RunRptB13(p_.project, p_.WorkDir(), name, kBillBuild, o);
    }
    vyntest::RptProject p_;
    ScriptedMessages msgs_;
};

// Shares are percentages to two decimals, and the sign must not change the size: 2 of 3 gives
// 66.67 and -2 of 3 gives -66.67, where cutting off would give -66.66. 1 of 8000 is 0.0125 percent
// and comes out as 0.01.
TEST(CostShares, RoundHalfAwayFromZero) {
    struct Case {
        double amount, total, want;
    } cases[] = {{250, 1000, 25.0}, {1, 3, 33.33},   {-1, 3, -33.33},  {2, 3, 66.67},
                 {-2, 3, -66.67},   {1, 8000, 0.01}, {-1, 8000, -0.01}};
    for (const Case& c : cases) {
        double share = 0;
        ASSERT_TRUE(CostShare(c.amount, c.total, share));
        EXPECT_NEAR(share, c.want, 1e-9) << c.amount << "/" << c.total;
    }
    // A total of zero has no share, which the function reports through its return value.
    double share = 7;
    EXPECT_FALSE(CostShare(5, 0, share));
}

TEST(CostAmounts, CommasFromTheNumber) {
    // The edge cases are the sign, which must not count as a digit (-123 gets no comma), a
    // fraction, which is kept without padding, and zero, which prints as an empty text.
    struct Case {
        double v;
        const char* want;
    } cases[] = {{1234567, "1,234,567"},
                 {-1234567, "-1,234,567"},
                 {1234.5, "1,234.5"},
                 {-123, "-123"},
                 {0, ""},
                 {999, "999"}};
    for (const Case& c : cases)
        EXPECT_EQ(CostAmountText(c.v), c.want) << c.v;
}

TEST_F(CostStatement, TemplateOrderSubtotalsSharesAndCellPlan) {
    CostStatementPage page;
    // The total is 1000, so each expected share is the amount divided by ten. The entries A, B and
    // C carry their group's sum and come back as subtotal rows under a common label instead of
    // their own names.
    ASSERT_TRUE(Build("C",
                      {{"A1", "재료1", 100},
                       {"A2", "재료2", 150},
                       {"A", "재료비", 250},
                       {"B1", "노무1", 250},
                       {"B", "노무비", 250},
                       {"C1", "경비1", 100},
                       {"C", "경비", 100},
                       {"ABC", "순공사원가", 600},
                       {"D1", "일반관리비", 400},
                       {"T", "총원가", 1000}},
                      &page));
    const std::string sub = "소              계";
    EXPECT_EQ(p_.ReadReport("P_RPTB13_C", kOut),
              (CaseRows{{"순공사원가", "재료비", "재료1", "100", "10", ""},
                        {"순공사원가", "재료비", "재료2", "150", "15", ""},
                        {"순공사원가", "재료비", sub, "250", "25", ""},
                        {"순공사원가", "노무비", "노무1", "250", "25", ""},
                        {"순공사원가", "노무비", sub, "250", "25", ""},
                        {"순공사원가", "경  비", "경비1", "100", "10", ""},
                        {"순공사원가", "경  비", sub, "100", "10", ""},
                        // the net cost's own total closes its block
                        {"", "", "순공사원가", "600", "60", ""},
                        {"", "", "일반관리비", "400", "40", "   재료비,노무비의 5%"},
                        {"", "", "총원가", "1000", "100", ""}}));

    // Cell plan: kinds 0, 4, 2, 4, 2, 4, 1, 8, 8, 8 by the F_BIMOK1 column's
    // horizontal rule and the F_BIMOK2 column's rules.
    ASSERT_EQ(page.planRows, 11);
    // v1 and h1 belong to the first label column, v2 and h2 to the second; hOther samples column 3
    // for the rest. Row 2, the material subtotal, has h2 set but h1 clear, because the net cost
    // label runs on beside it; row 6 ends the net cost block and sets both. The last three rows
    // have no vertical rule in either label column.
    struct Want {
        int v1, h1, v2, h2, hOther;
    } want[] = {{1, 0, 1, 0, 0}, {1, 0, 1, 0, 1}, {1, 0, 1, 1, 1}, {1, 0, 1, 0, 1},
                {1, 0, 1, 1, 1}, {1, 0, 1, 0, 1}, {1, 1, 1, 1, 1}, {0, 1, 0, 1, 1},
                {0, 1, 0, 1, 1}, {0, 1, 0, 1, 1}};
    for (int r = 0; r < 10; ++r) {
        EXPECT_EQ(page.vRule[r][0], want[r].v1) << r;
        EXPECT_EQ(page.hRule[r][0], want[r].h1) << r;
        EXPECT_EQ(page.vRule[r][1], want[r].v2) << r;
        EXPECT_EQ(page.hRule[r][1], want[r].h2) << r;
        EXPECT_EQ(page.hRule[r][3], want[r].hOther) << r;
    }

    // The page: amounts with commas, shares with "%", labels down the rows,
    // the name outside the net cost across the label columns.
    RecordingCanvas canvas;
    DrawCostStatementPage(page, canvas);
    EXPECT_NE(canvas.FindText("1,000"), nullptr);
    EXPECT_NE(canvas.FindText("25%"), nullptr);
    // Labels that run down the rows are drawn one character at a time, so they are searched for
    // singly.
    for (const char* ch : {"재", "료", "노", "무", "경", "순", "공", "사", "원", "가"})
        EXPECT_NE(canvas.FindText(ch), nullptr) << ch;
    const auto* total = canvas.FindText("총원가");
    const auto* item = canvas.FindText("재료1");
    // Both pointers are dereferenced below, so a missing text has to end the test here.
    ASSERT_TRUE(total && item);
    EXPECT_LT(total->rect.left, item->rect.left);
    // Diagonal title cell: the parts of "구분/비목" on either side.
    EXPECT_NE(canvas.FindText("구분"), nullptr);
    EXPECT_NE(canvas.FindText("비목"), nullptr);
    // Rows fill the page: (page - band) / (rows + 1).
    const auto* first = canvas.FindText("재료2");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->rect.bottom - first->rect.top,
              (canvas.FindText("재료1")->rect.bottom - canvas.FindText("재료1")->rect.top));
}

// A share at the limit of F_RATE N(8,2): the largest that fits and the
// largest negative print whole; one over, or a negative past the field,
// stops the statement with the message naming the line, never a blank share.
TEST_F(CostStatement, SharesAtTheLimitOfTheirField) {
    // With a total of 1000 the share is a tenth of the amount. 999999.9 gives 99999.99 and
    // -99999.9 gives -9999.99, both exactly eight characters; 1000000 would need 100000.00 and
    // -100000 would need -10000.00, nine each.
    const struct {
        double amount;
        const char* share; // nullptr: refused
        const char* shown;
    } cases[] = {
        {999999.9, "99999.99", ""},
        {-99999.9, "-9999.99", ""},
        {1000000, nullptr, "금액 : 100,000"},
        {-100000, nullptr, "금액 : -10,000"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        const std::string name = "S" + std::to_string(++n);
        // Messages accumulate over the cases, so each case is measured against the count before
        // its own build.
        const size_t before = msgs_.texts().size();
        const bool built = Build(name, {{"A1", "재료1", c.amount}, {"T", "총원가", 1000}});
        EXPECT_EQ(built, c.share != nullptr);
        if (c.share) {
            TVynTable t; // the field's own text: every digit
            ASSERT_TRUE(t.OpenTable(p_.ReportDir(), "P_RPTB13_" + name + ".DBF", "CDX"));
            t.SetOrder(0);
            ASSERT_TRUE(t.GoTop());
            const xbase::Table& d = t.Data();
            EXPECT_EQ(Trim(d.Raw(d.FieldIndex("F_BIMOK"))), "재료1");
            EXPECT_EQ(Trim(d.Raw(d.FieldIndex("F_RATE"))), c.share);
            EXPECT_EQ(msgs_.texts().size(), before);
            continue;
        }
        ASSERT_EQ(msgs_.texts().size(), before + 1);
        EXPECT_EQ(msgs_.texts().back(), std::string("보고서화일 작성 중에 오류가 발생했습니다.\r"
                                                    "숫자가 필드 폭을 넘습니다.\r코드 : 재료1  "
                                                    "필드 : F_RATE  ") +
                                            c.shown);
    }
}

// A layout without a comment: the statement names the work and its day
// there; a comment of the layout's own is kept.
TEST_F(CostStatement, TheStatementNamesTheWorkAndTheDay) {
    std::tm day{};
    // std::tm counts years from 1900 and months from zero, so month 10 + 1 = 11 here stands for
    // December.
    day.tm_year = 2026 - 1900;
    day.tm_mon = 11;
    day.tm_mday = 5;
    // The trailing blanks must not reach the heading: both expected texts keep the same four
    // blanks before the date.
    p_.project.Des = "시험공사  ";
    EXPECT_EQ(CostStatementHeading(p_.project, day), "공사명 : 시험공사    (2026. 12. 05.)");
    EXPECT_EQ(CostStatementHeading(p_.project, day, "[A001] 토공"),
              "공사명 : 시험공사  - [A001] 토공    (2026. 12. 05.)");
    const std::vector<CostStatementItem> items = {{"D1", "일반관리비", 10}, {"T", "계", 10}};
    CostStatementPage page;
    ASSERT_TRUE(Build("H", items, &page));
    // Only the beginning is compared, since the build puts in a date this test does not control;
    // rfind with position 0 serves as a starts-with check.
    EXPECT_EQ(GetRptInfoValue(page.layout.memo, kDes).rfind("공사명 : 시험공사    (", 0), 0u);
    std::string memo = vyntest::CostStatementMemo();
    SetRptInfoValue(memo, kDes, "우리 설명");
    // The layout is read from the catalogue, so the changed memo must be written there before the
    // next build.
    p_.WriteCatalogue({{"RPTB13", memo}});
    ASSERT_TRUE(Build("K", items, &page));
    EXPECT_EQ(GetRptInfoValue(page.layout.memo, kDes), "우리 설명");
}

TEST_F(CostStatement, SubtotalsTakeTheirGroupsFixedEntry) {
    // In the first case the entry A stands below B1, yet its 10 must appear between the two items
    // and not again at its own place.
    struct Case {
        std::vector<CostStatementItem> topDown;
        CaseRows want;
    } cases[] = {
        // The fixed entry after the change of group: taken from the list.
        {{{"A1", "재료1", 10}, {"B1", "노무1", 20}, {"A", "재료비", 10}, {"T", "계", 30}},
         {{"재료1", "10"}, {"소              계", "10"}, {"노무1", "20"}, {"계", "30"}}},
        // No fixed entry at all: no subtotal row.
        {{{"A1", "재료1", 10}, {"B1", "노무1", 20}, {"T", "계", 30}},
         {{"재료1", "10"}, {"노무1", "20"}, {"계", "30"}}},
        // The list ends in the expense group: no expense subtotal.
        {{{"C1", "경비1", 10}, {"C", "경비", 10}, {"C2", "계", 10}},
         {{"경비1", "10"}, {"계", "10"}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "S" + std::to_string(++n);
        ASSERT_TRUE(Build(name, c.topDown));
        EXPECT_EQ(p_.ReadReport("P_RPTB13_" + name, {"F_BIMOK", "F_PRICE"}), c.want) << name;
    }
}

TEST_F(CostStatement, NoItemListBuildsNothing) {
    // Default options carry no item callback; the run must fail with one message and leave no
    // report table.
    EXPECT_FALSE(RunRptB13(p_.project, p_.WorkDir(), "N", kBillBuild));
    ASSERT_EQ(msgs_.shown().size(), 1u);
    EXPECT_FALSE(p_.ReportExists("P_RPTB13_N"));
}

TEST_F(CostStatement, SixtyRowsPlanWhole) {
    std::vector<CostStatementItem> items;
    for (int i = 1; i <= 59; ++i)
        items.push_back({"D" + std::to_string(i), "항목" + std::to_string(i), 1});
    // 59 items and this total make 60 rows, so the plan has 61, one more than the rows, as in the
    // ten-row statement.
    items.push_back({"T", "계", 59});
    CostStatementPage page;
    ASSERT_TRUE(Build("L", items, &page));
    ASSERT_EQ(page.planRows, 61);
    EXPECT_EQ(page.hRule.size(), 60u);
    RecordingCanvas canvas;
    DrawCostStatementPage(page, canvas);
    // Finding the last item shows that drawing did not stop short of the end of a long list.
    EXPECT_NE(canvas.FindText("항목59"), nullptr);
}

} // namespace
