// The work-unit summary of one item: lines from the item's PROJBOW rows.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "borbow/bowreport.h"

namespace {

using namespace vyn;

class FakeItems : public BowReportSource {
public:
    std::map<std::string, BowItem> items;
    std::optional<BowItem> Item(const std::string& code) override {
        auto it = items.find(code);
        if (it == items.end()) return std::nullopt;
        return it->second;
    }
};

FakeItems Items() {
    FakeItems s;
    s.items["A01"] = {"I.토공", "", "식", 1000, "", "", ""};
    s.items["A02"] = {"I.배수공", "", "식", 2000, "", "", ""};
    s.items["H001"] = {"터파기", "토사", "M3", 150, "T", "  12", ""};
    s.items["H002"] = {"되메우기", "", "M3", 100, "T", "   3", ""};
    s.items["H003"] = {"거푸집", "합판", "M2", 10, "F", "", "   7"};
    s.items["H004"] = {"철근가공", "", "TON", 20, "A", "   1", "   2"};
    s.items["H005"] = {"잡품", "", "식", 5, "J", "   4", "   4"};
    s.items["_H06"] = {"밑줄코드", "", "EA", 1, "T", "   9", ""};
    return s;
}

// "page|sos|code|des|qty|prc|amt|bigo"
std::vector<std::string> Show(const std::vector<BorRptLine>& lines) {
    std::vector<std::string> out;
    for (const BorRptLine& l : lines) {
        char buf[200];
        std::snprintf(buf, sizeof buf, "%d|%s|%s|%s|%.7Lg|%.7Lg|%.7Lg|%s", l.page, l.sos.c_str(),
                      l.code.c_str(), l.sos == "T" ? "title" : l.des.c_str(), l.qty, l.prc, l.amt,
                      l.bigo.c_str());
        out.push_back(buf);
    }
    return out;
}

TEST(BowReport, OrdersAndPasses) {
    FakeItems src = Items();
    const std::vector<BorRptRow> rows = {
        {"H001L", 10}, {"H001M", 10}, {"H001E", 4}, // the mean: 8
        {"A02L", 1},   {"A01M", 2},   {"H003M", 3}, {"H004L", 1},
        {"H002E", 5},  {"H005L", 6},  {"_H06M", 1}, {"H999L", 2}, // no list row
    };
    struct Case {
        const char* name;
        int order;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"by code, a page per first letter",
         1,
         {"1|T||title|0|0|0|", "1||A01|I.토공|2|1000|2000|", "1||A02|I.배수공|1|2000|2000|",
          "2|T||title|0|0|0|", "2||H001|터파기|8|150|1200|", "2||H002|되메우기|5|100|500|",
          "2||H003|거푸집|3|10|30|", "2||H004|철근가공|1|20|20|", "2||H005|잡품|6|5|30|",
          "2||H999||2|0|0|", "3|T||title|0|0|0|", "3||H06|밑줄코드|1|1|1|"}},
        // Bill items; 산근 and 별표 by F_TFNOS; 호표 and 별표 by F_TFNO; the
        // J item in none. A leading "_" is not printed.
        {"three numbered passes",
         2,
         {"1|T||title|0|0|0|", "1||A01|I.토공|2|1000|2000|", "1||A02|I.배수공|1|2000|2000|",
          "2|T||title|0|0|0|", "2||H004|철근가공|1|20|20|#.2", "2||H003|거푸집|3|10|30|#.7",
          "3|T||title|0|0|0|", "3||H999||2|0|0|No.", "3||H004|철근가공|1|20|20|No.1",
          "3||H002|되메우기|5|100|500|No.3", "3||H06|밑줄코드|1|1|1|No.9",
          "3||H001|터파기|8|150|1200|No.12"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Show(BuildBowReportLines(rows, src, c.order, 50)), c.lines) << c.name;
}

TEST(BowReport, PassesWithoutBillItemsAndPaging) {
    FakeItems src = Items();
    // A pass that takes no row leaves no page holding only its title; when
    // no pass takes one, the title page alone remains.
    struct Case {
        const char* name;
        std::vector<BorRptRow> rows;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"only analyses",
         {{"H003M", 1}, {"H001L", 2}},
         {"1|T||title|0|0|0|", "1||H003|거푸집|1|10|10|#.7", "2|T||title|0|0|0|",
          "2||H001|터파기|2|150|300|No.12"}},
        {"no 산근 or 별표",
         {{"A01M", 2}, {"H001L", 2}},
         {"1|T||title|0|0|0|", "1||A01|I.토공|2|1000|2000|", "2|T||title|0|0|0|",
          "2||H001|터파기|2|150|300|No.12"}},
        {"only bill items", {{"A01M", 2}}, {"1|T||title|0|0|0|", "1||A01|I.토공|2|1000|2000|"}},
        {"rows in no pass", {{"H005L", 6}}, {"1|T||title|0|0|0|"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Show(BuildBowReportLines(c.rows, src, 2, 50)), c.lines) << c.name;
    // Two lines a page: the third starts page 2 with the title again.
    const auto paged =
        Show(BuildBowReportLines({{"H001L", 1}, {"H002L", 1}, {"H003L", 1}}, src, 1, 2));
    ASSERT_EQ(paged.size(), 5u);
    EXPECT_EQ(paged[3], "2|T||title|0|0|0|");
    EXPECT_EQ(paged[4].substr(0, 7), "2||H003");
    // No rows: no lines at all.
    EXPECT_TRUE(BuildBowReportLines({}, src, 1, 50).empty());
}

// The mean of three parts of 2.3 is 2.3 and its amount at 150 is 345,
// though their binary sum over three lies just below.
TEST(BowReport, MeansAreCutOnTheirDecimalText) {
    FakeItems src = Items();
    const std::vector<BorRptRow> rows = {{"H001L", 2.3}, {"H001M", 2.3}, {"H001E", 2.3}};
    for (const auto& lines :
         {BuildBowReportLines(rows, src, 1, 50), BuildBowViewLines(rows, src)}) {
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1].qty, (long double)2.3);
        EXPECT_EQ(lines[1].amt, 345.0L);
    }
}

TEST(BowReport, ViewKeepsUnderscoreAndHasNoPages) {
    FakeItems src = Items();
    const auto lines =
        Show(BuildBowViewLines({{"_H06M", 1}, {"A01L", 1}, {"H001L", 3}, {"H001M", 1}}, src));
    const std::vector<std::string> want = {"0|T||title|0|0|0|", "0||A01|I.토공|1|1000|1000|",
                                           "0|T||title|0|0|0|", "0||H001|터파기|2|150|300|",
                                           "0|T||title|0|0|0|", "0||_H06|밑줄코드|1|1|1|"};
    EXPECT_EQ(lines, want);
}

} // namespace
