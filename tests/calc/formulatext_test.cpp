/*
 * Checks three helpers that work on formula text: collecting the codes a memo refers to, cutting
 * out a substring, and turning equality tests on DES and SIZE into AT(...)>0 tests. The first
 * updates the caller's list in place, while the other two return their result as a string.
 */
#include <gtest/gtest.h>

#include "calc/formulatext.h"
#include "support/testutil.h"

namespace {

using List = std::vector<std::string>;

// The list comes back sorted even when the memo adds nothing, so {B, A} becomes {A, B}. In the
// OPEN case T1 is lost as well, because LA's unclosed quote ends the line before TOT is scanned.
TEST(FormulaText, ExtractCodeRefs) {
    struct Case {
        std::string memo;
        List before;
        List after;
    } cases[] = {
        {"~A01.L~ + TOT(\"H002\")\r\nLA(\"M01\")", {}, {"A01.L", "H002", "M01.L"}},
        // A bare code listed already keeps LA from adding its ".L" entry.
        {"tot(\"X1\")\r\nla(\"X1\")", {}, {"X1"}},
        // Within one line LA is taken before TOT.
        {"TOT(\"X1\")+LA(\"X1\")", {}, {"X1", "X1.L"}},
        {"MA(\"A\")*EQ(\"B\")+QTY(\"C\")", {"Z"}, {"A.M", "B.E", "C", "Z"}},
        // No closing quote ends the line's scan; the next line goes on.
        {"TOT(\"T1\")+LA(\"OPEN\r\nQTY(\"Q\")", {}, {"Q"}},
        {"~A~~B~ ~C", {}, {"A", "B"}},
        {"plain text 1+2", {"B", "A"}, {"A", "B"}},
    };
    for (const Case& c : cases) {
        List l = c.before;
        vyn::ExtractCodeRefs(c.memo, l);
        EXPECT_EQ(l, c.after) << c.memo;
    }
}

// The last argument is the number of bytes cut at each match.
TEST(FormulaText, DeleteAll) {
    EXPECT_EQ(vyn::DeleteAll("((A))", "(", 1), "A))");
    EXPECT_EQ(vyn::DeleteAll("(A)", ")", 1), "(A");
    EXPECT_EQ(vyn::DeleteAll("abab", "ab", 2), "");
    EXPECT_EQ(vyn::DeleteAll("abc", "", 1), "abc");
    EXPECT_EQ(vyn::DeleteAll("abc", "b", 0), "abc"); // no endless loop
}

// Only a complete name followed by = and a closed value is rewritten; DESX, $ and an open quote
// leave the text as it was.
TEST(FormulaText, DesSizeFilter) {
    const std::string steel = vyntest::Cp949(u8"'철근'");
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {".AND.DES=" + steel, ".AND.AT(" + steel + ",DES)>0"},
        {"size='D13'", "AT('D13',SIZE)>0"},
        {"SIZE = \"D13\" .AND. X=1", "AT(\"D13\",SIZE)>0 .AND. X=1"},
        {"DES='A' .OR. SIZE='B'", "AT('A',DES)>0 .OR. AT('B',SIZE)>0"},
        {"CODE='A'", "CODE='A'"},
        {"DESX='A'", "DESX='A'"},
        {"DES $ 'a' .AND. X='b'", "DES $ 'a' .AND. X='b'"},
        {"DES='open", "DES='open"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vyn::DesSizeFilter(c.in), c.out) << c.in;
}

} // namespace
