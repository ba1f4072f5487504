// Report font values: the named colours, the sample's size and the parts the
// font dialogs write.

#include <gtest/gtest.h>

#include "reports/framework/rptfontvalue.h"

using namespace vyn::rpt;

TEST(RptFontValue, NamedColoursAreStoredAsDecimalBgr) {
    ASSERT_EQ(RptNamedColours().size(), 16u);
    EXPECT_EQ(RptNamedColours()[RptColourIndex(8388608)].name, std::string("Navy"));
    EXPECT_EQ(RptNamedColours()[RptColourIndex(0x0000FF)].name, std::string("Red"));
    EXPECT_EQ(RptColourIndex(0xFFFFFF), 15);
    EXPECT_EQ(RptColourIndex(0x123456), -1);
}

TEST(RptFontValue, SampleSizeFromTheValue) {
    struct Case {
        const char* value;
        const char* face;
        uint32_t colour;
        int height, width;
    } cases[] = {
        {"", "\xB1\xBC\xB8\xB2\xC3\xBC", 0, 22, 8}, // defaults: 굴림체, size 11, 80 %
        {"Arial|10|100|255|129|", "Arial", 255, 20, 10},
        {"Arial|9|75|||", "Arial", 0, 18, 6}, // 75 div 2 = 37; 37 × 18 / 100
        {"|12||8388608|", "\xB1\xBC\xB8\xB2\xC3\xBC", 8388608, 24, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const RptFontSample s = RptFontSampleOf(c.value);
        EXPECT_EQ(s.face, c.face);
        EXPECT_EQ(s.colour, c.colour);
        EXPECT_EQ(s.height, c.height);
        EXPECT_EQ(s.width, c.width);
    }
}

TEST(RptFontValue, PartsAreWrittenIntoShortValues) {
    struct Case {
        const char* before;
        int part;
        const char* text;
        const char* after;
    } cases[] = {
        {"", 4, "8388608", "|||8388608|"},
        {"Arial|10", 2, "12", "Arial|12|"},
        {"Arial|10|80|0|1|", 6, "C", "Arial|10|80|0|1|C|"},
        {"Arial|10|80|0|1|R|", 1, "Dotum", "Dotum|10|80|0|1|R|"},
    };
    for (const Case& c : cases) {
        std::string v = c.before;
        SetRptFontPart(v, c.part, c.text);
        EXPECT_EQ(v, c.after) << c.before;
    }
}

TEST(RptFontValue, ApprovalAlignment) {
    const std::pair<const char*, int> cases[] = {
        {"a|1|2|3|4|R|", 2}, {"a|1|2|3|4|c|", 1}, {"a|1|2|3|4|L|", 0},
        {"a|1|2|3|4|X|", 0}, {"a|1|2|3|4|", 0},   {"a|1|2|3|4|RC|", 0},
    };
    for (const auto& [value, index] : cases)
        EXPECT_EQ(GabJiAlignIndex(value), index) << value;
    EXPECT_STREQ(GabJiAlignCode(0), "L");
    EXPECT_STREQ(GabJiAlignCode(1), "C");
    EXPECT_STREQ(GabJiAlignCode(2), "R");
}
