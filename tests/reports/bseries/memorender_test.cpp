// The memo-template renderers on hand-made result lines.

#include "reports/bseries/memorender.h"

#include <gtest/gtest.h>

using namespace vyn;
using namespace vyn::rpt;

namespace {

const std::string M = "\x01", S = "\x02";

TEST(MemoRender, AmountLines) {
    struct Case {
        std::string line;
        std::string text, ma, la, eq, ref, kind;
    } cases[] = {
        {M + "HDR", kPageSkipLine, "0", "0", "0", " ", "0"},
        {"plain", "plain", "0", "0", "0", " ", "0"},
        {M + "LINE=", "", "0", "0", "0", " ", "2"},
        {M + "LINE-", "", "0", "0", "0", " ", "1"},
        // a plain line loses the first mark only
        {"a" + M + "LINE" + "b" + M + "TOT3", "ab" + M + "TOT3", "0", "0", "0", " ", "1"},
        {M + "TOT2" + M + "VAL1,200" + S + "0" + S + "30|>> sub", ">> sub", "1200", "0", "30", " ",
         "2"},
        {M + "REFLA(\"H0002\")" + S + "LA(\"H0002\")\x03" + "4" + M + "VAL(5)" + S + "(1,006)" + S +
             "(7)|Y = 5",
         "Y = 5", "(5)", "(1006)", "(7)", "H0002.L", "0"},
        {M + "TOT3" + M + "REFMA(\"M0001\")" + S + "x" + M + "VAL1" + S + "2" + S + "3|t", "t", "1",
         "2", "3", "M0001.M", "3"},
        // a reference without values; a valued line without "|"
        {M + "REFTOT(\"H0002\")" + S + "x|Z", "Z", "0", "0", "0", "H0002", "0"},
        {M + "VAL1" + S + "2" + S + "3", M + "VAL1" + S + "2" + S + "3", "0", "0", "0", " ", "0"},
    };
    TextList texts, ma, la, eq, refs, kinds;
    for (const Case& c : cases)
        texts.push_back(c.line);
    RenderMemoTemplate(texts, ma, la, eq, refs, kinds);
    ASSERT_EQ(texts.size(), std::size(cases));
    ASSERT_EQ(kinds.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(texts[i], c.text);
        EXPECT_EQ(ma[i], c.ma);
        EXPECT_EQ(la[i], c.la);
        EXPECT_EQ(eq[i], c.eq);
        EXPECT_EQ(refs[i], c.ref);
        EXPECT_EQ(kinds[i], c.kind);
    }
    TextList none, a, b, c, d, e;
    RenderMemoTemplate(none, a, b, c, d, e);
    EXPECT_TRUE(a.empty() && b.empty() && c.empty() && d.empty() && e.empty());
}

TEST(MemoRender, QuantityAndAppendixLines) {
    TextList texts = {M + "HDR", M + "VAL1,234.5|q", "p" + M + "TOT1",
                      M + "REFQTY(\"Q1\")" + S + "x|r"};
    TextList plain = texts;
    TextList values, refs, kinds;
    RenderQtyMemoTemplate(texts, values, refs, kinds);
    EXPECT_EQ(texts, (TextList{kPageSkipLine, "q", "p", "r"}));
    EXPECT_EQ(values, (TextList{"0", "1234.5", "0", "0"}));
    EXPECT_EQ(kinds, (TextList{"0", "0", "1", "0"}));
    EXPECT_EQ(refs[3], "Q1.Q");
    RenderAppendixTemplate(plain);
    EXPECT_EQ(plain, (TextList{kPageSkipLine, "q", "p", "r"}));
}

TEST(MemoRender, References) {
    struct Case {
        const char *expression, *text;
    } cases[] = {{"MA(\"M0001\")", "M0001.M"},  {"LA(\"H0002\")", "H0002.L"},
                 {"TOT(\"H0002\")", "H0002"},   {"TOT(\"H0002.X\")", "H0002"},
                 {"ea_(\"E0003\")", "E0003.E"}, {"", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(FormatMemoRef(c.expression), c.text) << c.expression;
}

} // namespace
