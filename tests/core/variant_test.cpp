/*
 * Checks that dates survive the trip from DBF text to year, month, day and back, and that variants
 * report their kind.
 */
#include <gtest/gtest.h>

#include "core/variant.h"

using vyn::Date;

TEST(DateTest, DbfTextRoundTrip) {
    struct Case {
        const char* dbf;
        int y, m, d;
    } cases[] = {{"20261212", 2026, 12, 12}, {"20000229", 2000, 2, 29}, {"19991231", 1999, 12, 31},
                 {"00010101", 1, 1, 1}};
    for (const auto& c : cases) {
        Date dt = Date::FromDbf(c.dbf);
        int y, m, d;
        dt.ToYmd(y, m, d);
        EXPECT_EQ(y, c.y) << c.dbf;
        EXPECT_EQ(m, c.m) << c.dbf;
        EXPECT_EQ(d, c.d) << c.dbf;
        EXPECT_EQ(dt.ToDbf(), c.dbf);
    }
    EXPECT_TRUE(Date::FromDbf("        ").IsEmpty());
    EXPECT_EQ(Date{}.ToDbf(), "        ");
    // 2000 is a leap year, so 29 February falls in between and the difference is 2, not 1.
    EXPECT_EQ(Date::FromDbf("20000301").jd - Date::FromDbf("20000228").jd, 2);
}

TEST(VariantTest, Kinds) {
    EXPECT_TRUE(vyn::Variant().IsNull());
    EXPECT_TRUE(vyn::Variant::Empty().IsNullOrEmpty());
    // A variant built from an integer must read back through Number().
    EXPECT_EQ(vyn::Variant(3).Number(), 3.0);
    EXPECT_TRUE(vyn::Variant("a").IsText());
}
