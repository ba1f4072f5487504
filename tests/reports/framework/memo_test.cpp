#include "reports/framework/rptmemo.h"

#include <array>
#include <gtest/gtest.h>

#include "platform/msgbox.h"

using namespace vyn;
using namespace vyn::rpt;

namespace {

std::string Entry(const std::string& key, const std::string& value) {
    return "\r\n<" + key + ">=\xA2\xDD" + value + "\xA2\xDD";
}

TEST(RptMemo, MarkIsTheCp949Character) {
    EXPECT_EQ(std::string(kMark), "♬");
    EXPECT_EQ(std::string(kMark), "\xA2\xDD");
}

TEST(RptMemo, ReadsValues) {
    const std::string memo = Entry("F10", "ten|") + Entry("F1", "one|") + "junk" +
                             Entry("F1", "second|") + Entry("E", "") + "\r\n<NOMARK>=x";
    struct Case {
        const char* key;
        const char* value;
    } cases[] = {
        {"F1", "one|"},  // F10 does not match, the first F1 wins
        {"F10", "ten|"}, // text between entries is ignored
        {"E", ""},       // an empty value
        {"NOMARK", ""},  // a key without its marks
        {"MISSING", ""}, // an absent key
        {"f1", ""},      // case matters
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetRptInfoValue(memo, c.key), c.value) << c.key;
}

TEST(RptMemo, ValueWithTrailByteA2IsNotCutAtAFalseMark) {
    // "각" (B0 A2) followed by a syllable whose lead byte is DD: the byte
    // pair A2 DD across them is no mark.
    const std::string value = "\xB0\xA2\xDD\xA1|";
    const std::string memo = Entry("K", value);
    EXPECT_EQ(GetRptInfoValue(memo, "K"), value);
}

TEST(RptMemo, SetReplacesInPlaceOrAppendsOnce) {
    std::string memo = Entry("A", "1|") + "between" + Entry("B", "2|");
    const std::string before = memo;
    SetRptInfoValue(memo, "C", "3|");
    EXPECT_EQ(memo, before + Entry("C", "3|"));
    SetRptInfoValue(memo, "A", "longer value|");
    EXPECT_EQ(memo, Entry("A", "longer value|") + "between" + Entry("B", "2|") + Entry("C", "3|"));
    SetRptInfoValue(memo, "B", "");
    EXPECT_EQ(GetRptInfoValue(memo, "B"), "");
    EXPECT_NE(memo.find(Entry("B", "")), std::string::npos);
    // A key present without marks gets them where it stands.
    std::string broken = "\r\n<X>junk";
    SetRptInfoValue(broken, "X", "v");
    EXPECT_EQ(GetRptInfoValue(broken, "X"), "v");
    EXPECT_EQ(broken.find("<X>"), broken.rfind("<X>"));
}

TEST(RptMemo, ListParts) {
    struct Case {
        const char* list;
        int n;
        const char* text; // GetRptField with default "D"
        int number;       // GetRptFieldInt with default -1
    } cases[] = {
        {"35|23|1|", 2, "23", 23},
        {"35||1|", 2, "D", -1},                          // an empty part gives the default
        {"35|23|", 3, "D", -1},                          // fewer parts
        {"1|12345678901|", 2, "12345678901", 123456789}, // first nine digits
        {"1|x1|", 2, "x1", -1},                          // not a number
        {"1|2|tail", 3, "D", -1},                        // text after the last "|" is no part
        {"-5|", 1, "-5", -5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetRptField(c.n, c.list, "D"), c.text) << c.list;
        EXPECT_EQ(GetRptFieldInt(c.n, c.list, -1), c.number) << c.list;
    }
    EXPECT_DOUBLE_EQ(GetRptFieldFloat(2, "a|12.75|", 0), 12.75);
    EXPECT_DOUBLE_EQ(GetRptFieldFloat(2, "a|1,2|", 9), 9);
}

TEST(RptMemo, SplitStopsAtTheArrayOrNineteenParts) {
    std::string list;
    for (int i = 1; i <= 25; ++i)
        list += std::to_string(i) + "|";
    std::array<std::string, 18> small;
    EXPECT_EQ(SplitRptFields(list, small), 18);
    EXPECT_EQ(small[17], "18");
    std::array<std::string, 25> big;
    big[19] = "kept";
    EXPECT_EQ(SplitRptFields(list, big), 19);
    EXPECT_EQ(big[18], "19");
    EXPECT_EQ(big[19], "kept");
    std::array<std::string, 4> few{"", "", "old", "old"};
    EXPECT_EQ(SplitRptFields("a|b|", few), 2);
    EXPECT_EQ(few[2], "old");
}

TEST(RptMemo, SetFieldReplacesOrRefuses) {
    ScriptedMessages boxes;
    std::string list = "1|2|3|";
    EXPECT_TRUE(SetRptField(2, list, "twenty"));
    EXPECT_EQ(list, "1|twenty|3|");
    std::string two = "1|2|";
    EXPECT_FALSE(SetRptField(5, two, "x"));
    EXPECT_EQ(two, "1|2|");
    EXPECT_TRUE(boxes.shown().empty());
    std::string bad = "1|2";
    EXPECT_FALSE(SetRptField(1, bad, "x"));
    EXPECT_EQ(bad, "");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "보고서 기본정보에 오류가 발생했습니다.[Error-2]");
    EXPECT_EQ(boxes.shown()[0].kind, MsgKind::Warning);
}

} // namespace
