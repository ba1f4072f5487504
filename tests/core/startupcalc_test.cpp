/*
 * Checks two string helpers against tables of inputs and expected outputs, and the loading of
 * decimal settings against a temporary project folder, first without its table and then with one.
 * One project object serves both loads, so the second must overwrite the first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/catalogcreate.h"
#include "core/projinfo.h"
#include "core/startupcalc.h"
#include "core/vyntable.h"
#include "support/testutil.h"
#include "xbase/table.h"

namespace vyntest {
namespace {

TEST(DesSizeFilter, RewritesEqualityOnDesAndSizeAsContains) {
    struct Case {
        const char* in;
        const char* out;
    };
    // In these rows DES or SIZE is rewritten when it opens the text or follows .AND. and is
    // compared with a closed quoted literal. After a parenthesis, within a longer name or inside
    // another literal it stays.
    const Case cases[] = {
        {"DES='A'", "AT('A',DES)>0"},
        {"des = \"철근\"", "AT(\"철근\",DES)>0"}, // the name as the field is called
        {"SIZE=='D10'", "AT('D10',SIZE)>0"},
        {"DES='A' .AND. SIZE = 'B'", "AT('A',DES)>0 .AND. AT('B',SIZE)>0"},
        {".AND.DES='A'", ".AND.AT('A',DES)>0"},
        {"DES='A\"", "AT('A\",DES)>0"}, // the literal ends at the next quote of either kind
        {"(DES='A')", "(DES='A')"},
        {"F_DES='A'", "F_DES='A'"},
        {"XDES='A'", "XDES='A'"},
        {"DES>'A'", "DES>'A'"},
        {"DES='A", "DES='A"},
        {"DES=X", "DES=X"},
        {"DES", "DES"},
        {"", ""},
        {"CODE='DES='", "CODE='DES='"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vyn::DesSizeFilter(c.in), c.out) << c.in;
}

TEST(DeleteAll, RemovesEveryOccurrence) {
    struct Case {
        const char* text;
        const char* part;
        int count;
        const char* out;
    };
    // The count is how many characters go at each match, not how many matches: with 1, aab becomes
    // ab, then b. An empty part or a zero count changes nothing.
    const Case cases[] = {
        {" a b  c ", " ", 1, "abc"}, {"xxabxx", "ab", 2, "xxxx"},
        {"aab", "ab", 1, "b"}, // searched again from the start after each deletion
        {"abc", "", 1, "abc"},       {"abc", "b", 0, "abc"},
        {"abc", "b", 9, "a"},        {"철 근", " ", 1, "철근"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vyn::DeleteAll(c.text, c.part, c.count), c.out) << c.text;
}

TEST(LoadJungDecimals, ReadsTheProjectsSettingsOrDefaults) {
    TempDir dir;
    vyn::TProjInfo p;
    p.Dir = dir.str();
    auto decimals = [&p] {
        return std::vector<int>{p.DecPEq, p.DecCEq, p.DecEq, p.DecPLa,  p.DecCLa,  p.DecLa,
                                p.DecPMa, p.DecCMa, p.DecMa, p.DecPMax, p.DecCMax, p.DecMax};
    };
    vyn::LoadJungDecimals(p);
    EXPECT_EQ(decimals(), (std::vector<int>{0, 0, 0, 0, 0, 0, 2, 1, 2, 2, 1, 2}));

    ASSERT_TRUE(vyn::CreateJungDbf(dir.str()));
    {
        vyn::xbase::Table t;
        ASSERT_TRUE(vyn::xbase::Done(t.Open((dir.path() / "JUNG.DBF").string())));
        ASSERT_TRUE(vyn::xbase::Done(t.GoTop()));
        ASSERT_EQ(t.PutInteger("F_DecPEQ", 3), vyn::xbase::Status::Ok);
        ASSERT_EQ(t.PutInteger("F_DecCLA", 4), vyn::xbase::Status::Ok);
        ASSERT_EQ(t.PutInteger("F_DecMA", 1), vyn::xbase::Status::Ok);
        ASSERT_TRUE(vyn::xbase::Done(t.Commit()));
    }
    vyn::LoadJungDecimals(p);
    // The last three are maxima over Eq, La and Ma: P is max(3, 0, 2) = 3, C is max(0, 4, 2) = 4,
    // the plain one max(0, 0, 1) = 1. DecCMa is 2 here but 1 above, since a fresh table and a
    // missing one give different values.
    EXPECT_EQ(decimals(), (std::vector<int>{3, 0, 0, 0, 4, 0, 2, 2, 1, 3, 4, 1}));
}

} // namespace
} // namespace vyntest
