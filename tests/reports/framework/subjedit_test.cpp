// The print-format editor's items: reading a layout, moves between strips,
// widths and the save back into the memo.

#include <gtest/gtest.h>

#include <filesystem>

#include "reports/framework/rptcatalog.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptsubjedit.h"
#include "support/testutil.h"

using namespace vyn::rpt;

namespace {

// Three columns (code, name, amount), one record line; optional SYNC groups.
std::string Memo(bool sync = false, const char* userOpt = "1|1|") {
    std::string memo;
    SetRptInfoValue(memo, kUserOpt, userOpt);
    if (sync) {
        SetRptInfoValue(memo, kFieldCount, "3|1|2|");
        SetRptInfoValue(memo, kSync, "S");
        // column 1: F1 alone; column 2: F2 and F3 sharing 50/50 of 30
        SetRptInfoValue(memo, FSpecKey(1), "1|1|1|1|20|100|C|F_CODE|CODE||CODE|||||||1|");
        SetRptInfoValue(memo, FSpecKey(2), "2|2|2|1|15|50|N|F_MA|MA||AMT|||||||1|");
        SetRptInfoValue(memo, FSpecKey(3), "2|2|2|1|15|50|N|F_LA|LA||AMT|||||||1|");
    } else {
        SetRptInfoValue(memo, kFieldCount, "3|1|3|");
        SetRptInfoValue(memo, FSpecKey(1), "1|1|1|1|20|100|C|F_CODE|CODE||CODE|B255||||||1|");
        SetRptInfoValue(memo, FSpecKey(2), "2|2|1|1|50|100|C|F_DES|DES||NAME|||||||1|");
        SetRptInfoValue(memo, FSpecKey(3), "3|3|1|1|30|100|N|F_AMT|AMT||AMOUNT|||||||1|");
    }
    SetRptInfoValue(memo, VSpecKey(1), "1|1|F_SIZE|SIZE||0|0|");
    return memo;
}

std::vector<int> Printed(const RptSubjLayout& l) {
    return l.Strip(SubjStrip::Printed);
}

} // namespace

TEST(RptSubjEdit, ReadsItemsIntoTheirStrips) {
    const RptSubjLayout plain = ReadRptSubjLayout(Memo(), "rpta01");
    EXPECT_EQ(plain.code, "RPTA01");
    ASSERT_EQ(plain.items.size(), 4u);
    EXPECT_EQ(Printed(plain), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(plain.Strip(SubjStrip::Rows), (std::vector<int>{3}));
    EXPECT_EQ(plain.items[0].bold, "B");
    EXPECT_EQ(plain.items[0].colour, "255");

    const RptSubjLayout sync = ReadRptSubjLayout(Memo(true), "RPTA01");
    ASSERT_EQ(sync.items.size(), 3u); // two columns and the record line
    EXPECT_EQ(sync.items[1].specs, (std::vector<int>{2, 3}));
    EXPECT_EQ(sync.items[1].width, 30);

    // Positions order the strips; a line of 10 or more is excluded.
    std::string memo = Memo();
    SetRptInfoValue(memo, FSpecKey(1), "3|1|1|1|20|100|C|F_CODE|CODE||CODE|||||||1|");
    SetRptInfoValue(memo, FSpecKey(3), "1|3|1|11|30|100|N|F_AMT|AMT||AMOUNT|||||||1|");
    const RptSubjLayout placed = ReadRptSubjLayout(memo, "RPTA01");
    EXPECT_EQ(Printed(placed), (std::vector<int>{1, 0}));
    EXPECT_EQ(placed.Strip(SubjStrip::Excluded), (std::vector<int>{2}));
}

TEST(RptSubjEdit, MovesBetweenStrips) {
    struct Case {
        const char* name;
        int item;
        SubjStrip to;
        int target;
        SubjMoveResult result;
        std::vector<int> printed, excluded;
    } cases[] = {
        {"to the right within", 0, SubjStrip::Printed, 2, SubjMoveResult::Moved, {1, 2, 0}, {}},
        {"to the left within", 2, SubjStrip::Printed, 0, SubjMoveResult::Moved, {2, 0, 1}, {}},
        {"onto the empty strip", 0, SubjStrip::Printed, -1, SubjMoveResult::Moved, {1, 2, 0}, {}},
        {"excluded", 1, SubjStrip::Excluded, -1, SubjMoveResult::Moved, {0, 2}, {1}},
        {"column to record lines",
         0,
         SubjStrip::Rows,
         -1,
         SubjMoveResult::WrongStrip,
         {0, 1, 2},
         {}},
        {"record line to columns",
         3,
         SubjStrip::Printed,
         -1,
         SubjMoveResult::WrongStrip,
         {0, 1, 2},
         {}},
        {"last record line", 3, SubjStrip::Excluded, -1, SubjMoveResult::LastItem, {0, 1, 2}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RptSubjLayout l = ReadRptSubjLayout(Memo(), "RPTA01");
        EXPECT_EQ(MoveRptSubjItem(l, c.item, c.to, c.target), c.result);
        EXPECT_EQ(Printed(l), c.printed);
        EXPECT_EQ(l.Strip(SubjStrip::Excluded), c.excluded);
    }
    // Out and back: the line gains and loses 10; the memo follows.
    RptSubjLayout l = ReadRptSubjLayout(Memo(), "RPTA01");
    ASSERT_EQ(MoveRptSubjItem(l, 0, SubjStrip::Excluded, -1), SubjMoveResult::Moved);
    std::string memo = Memo();
    WriteRptSubjLayout(l, memo);
    EXPECT_EQ(GetRptInfoValue(memo, FSpecKey(1)),
              "1|1|1|11|20|100|C|F_CODE|CODE||CODE|B255||||||1|");
    EXPECT_EQ(GetRptField(kFPosition, GetRptInfoValue(memo, FSpecKey(2)), ""), "1");
    EXPECT_EQ(GetRptField(kFPosition, GetRptInfoValue(memo, FSpecKey(3)), ""), "2");
    ASSERT_EQ(MoveRptSubjItem(l, 0, SubjStrip::Printed, 1), SubjMoveResult::Moved);
    EXPECT_EQ(Printed(l), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(l.items[0].line, 1);

    // The last printed column stays printed; fixed items do not move.
    ASSERT_EQ(MoveRptSubjItem(l, 1, SubjStrip::Excluded, -1), SubjMoveResult::Moved);
    ASSERT_EQ(MoveRptSubjItem(l, 2, SubjStrip::Excluded, -1), SubjMoveResult::Moved);
    EXPECT_EQ(MoveRptSubjItem(l, 0, SubjStrip::Excluded, -1), SubjMoveResult::LastItem);
    EXPECT_EQ(Printed(l), (std::vector<int>{0}));
    RptSubjLayout fixed = ReadRptSubjLayout(Memo(false, "0|1|"), "RPTA01");
    EXPECT_FALSE(fixed.movable);
    EXPECT_EQ(MoveRptSubjItem(fixed, 0, SubjStrip::Printed, 2), SubjMoveResult::Locked);
}

TEST(RptSubjEdit, Widths) {
    int w[] = {10, 10, 10, 5};
    ExpandRptWidths(w);
    EXPECT_EQ(std::vector<int>(w, w + 4), (std::vector<int>{29, 29, 28, 14}));
    int over[] = {1, 1, 1, 97};
    ExpandRptWidths(over); // floors of 2; the excess comes off widths of 6 or more
    EXPECT_EQ(std::vector<int>(over, over + 4), (std::vector<int>{2, 2, 2, 94}));

    // A group of 30 at 50/50 widened to 41 gives its members 20 and 21.
    RptSubjLayout l = ReadRptSubjLayout(Memo(true), "RPTA01");
    l.items[1].width = ClampRptSubjWidth(41);
    std::string memo = Memo(true);
    WriteRptSubjLayout(l, memo);
    EXPECT_EQ(GetRptField(kFWidthPercent, GetRptInfoValue(memo, FSpecKey(2)), ""), "20");
    EXPECT_EQ(GetRptField(kFWidthPercent, GetRptInfoValue(memo, FSpecKey(3)), ""), "21");

    const std::pair<int, int> clamps[] = {{0, 2}, {-5, 2}, {1, 1}, {100, 100}, {150, 100}};
    for (auto [in, out] : clamps)
        EXPECT_EQ(ClampRptSubjWidth(in), out) << in;
    int percent = 0;
    EXPECT_TRUE(RptSubjResizePercent(129, 640, percent));
    EXPECT_EQ(percent, 20);
    EXPECT_FALSE(RptSubjResizePercent(9, 640, percent));
    EXPECT_EQ(percent, 2); // 13 pixels
}

TEST(RptSubjEdit, LabelPositionsAreNotShared) {
    // title 상좌 (1), comment 12 (disabled, shown as 2), page number 0, company 6
    std::string set = "0|0|1|12|0|6|1|";
    std::string message;
    EXPECT_FALSE(SetRptLabelPosition(set, 3, 1, &message));
    EXPECT_EQ(message, "[\xC1\xA6\xB8\xF1]\xB0\xFA \xC0\xA7\xC4\xA1\xB0\xA1 "
                       "\xC1\xDF\xBA\xB9\xB5\xCB\xB4\xCF\xB4\xD9.");
    EXPECT_FALSE(SetRptLabelPosition(set, 1, 2, &message)); // the disabled comment holds 2
    EXPECT_EQ(set, "0|0|1|12|0|6|1|");
    EXPECT_TRUE(SetRptLabelPosition(set, 3, 5, &message));
    EXPECT_TRUE(SetRptLabelPosition(set, 1, 0, &message)); // "사용않함" never clashes
    EXPECT_TRUE(SetRptLabelPosition(set, 4, 0, &message));
    EXPECT_EQ(set, "0|0|0|12|5|0|1|");
}

TEST(RptSubjEdit, LanguageSwitchRoundTrip) {
    vyntest::TempDir dir;
    const auto syscom = dir.path() / "SYSCOM", work = dir.path() / "WORK";
    std::filesystem::create_directories(syscom);
    std::filesystem::create_directories(work);
    ASSERT_TRUE(WriteDeliveredRptCatalog(syscom.string()));
    const std::vector<RptTitlePair> table = ReadRptTitlePairs(syscom.string(), work.string());
    ASSERT_FALSE(table.empty());
    EXPECT_TRUE(std::filesystem::exists(work / kTitleSetName)); // copied on first use

    // 코드, 품명, 금액 have rows; "Qty x" has none and stays.
    const std::string code = "\xC4\xDA\xB5\xE5", name = "\xC7\xB0\xB8\xED",
                      amount = "\xB1\xDD\xBE\xD7";
    std::string memo;
    SetRptInfoValue(memo, kFieldCount, "3|0|3|");
    SetRptInfoValue(memo, FSpecKey(1),
                    "1|1|1|1|20|100|C|F_CODE|" + code + "|" + code + "|" + code + "|||||||1|");
    SetRptInfoValue(memo, FSpecKey(2),
                    "2|2|1|1|50|100|C|F_DES|" + name + "|" + name + "|Qty x|||||||1|");
    SetRptInfoValue(memo, FSpecKey(3),
                    "3|3|1|1|30|100|N|F_AMT|" + amount + "|" + amount + "|" + amount + "|||||||1|");
    const std::string before = memo;
    RptSubjLayout l = ReadRptSubjLayout(memo, "RPTA01");
    SwitchRptSubjLanguage(l, memo, table, false);
    EXPECT_EQ(l.items[0].name, "CODE");
    EXPECT_EQ(l.items[1].title, "Qty x");
    EXPECT_EQ(l.items[2].title, "AMOUNT");
    EXPECT_EQ(GetRptField(kFItemTitle, GetRptInfoValue(memo, FSpecKey(2)), ""), "DESCRIPTION");
    SwitchRptSubjLanguage(l, memo, table, true);
    WriteRptSubjLayout(l, memo);
    EXPECT_EQ(memo, before);
}

TEST(RptSubjEdit, OrientationShowsTheLinesThatPrint) {
    std::string memo;
    SetRptInfoValue(memo, kOptionSet, "0|0|1|2|3|0|1|");
    EXPECT_EQ(SetRptSubjOrientation(memo, true), 23); // empty LINE: what the pages use
    EXPECT_EQ(SetRptSubjOrientation(memo, false), 35);
    SetRptSubjLines(memo, true, 30);
    EXPECT_EQ(GetRptInfoValue(memo, kLine), "|30||");
    EXPECT_EQ(SetRptSubjOrientation(memo, true), 30);
    EXPECT_EQ(GetRptInfoValue(memo, kOptionSet), "0|1|1|2|3|0|1|");
    SetRptSubjLines(memo, false, 40);
    EXPECT_EQ(RptSubjLinesShown(GetRptInfoValue(memo, kLine), false), 40);
}
