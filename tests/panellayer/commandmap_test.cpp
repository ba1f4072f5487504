/*
 * Checks the command table in two ways: rules that must hold for each row, and exact values for a
 * few chosen rows. Rows are looked up by name, which must be unique, or by handler, which may be
 * shared by several rows. No project or fixture is needed.
 */
#include "panellayer/commandmap.h"

#include <gtest/gtest.h>

#include <set>

namespace vyn {
namespace {

TEST(CommandMap, NamesAreUniqueAndEveryRowIsComplete) {
    std::set<std::string_view> names;
    for (const CommandRow& r : CommandTable()) {
        // insert reports false in second when the name is already in the set, so a duplicate fails
        // at its second appearance.
        EXPECT_TRUE(names.insert(r.name).second) << r.name;
        EXPECT_FALSE(r.handler.empty()) << r.name;
        // One of the two texts is enough; a row fails only when both are empty.
        EXPECT_FALSE(r.caption.empty() && r.hint.empty()) << r.name;
        if (r.place == CommandPlace::Menu) EXPECT_FALSE(r.menu.empty()) << r.name;
        if (r.place == CommandPlace::TabPage) {
            // An ASSERT, because pages[0] is read next; a failure here ends the test and leaves
            // the later rows unchecked.
            ASSERT_EQ(r.pages.size(), 1u) << r.name;
            EXPECT_TRUE(r.pages[0] >= 0 && r.pages[0] <= 6) << r.name;
        }
        // Forwarding rows never decide for themselves.
        if (!r.target.empty()) EXPECT_NE(r.guard, CommandGuard::Special) << r.name;
    }
}

TEST(CommandMap, RowsTheStateRulesAndHandlersRelyOn) {
    // Captions are compared exactly, inner and trailing spaces included. Ctrl+F3 appears on two
    // rows that differ in guard and target, so a shortcut alone does not identify a command.
    struct Case {
        const char* name;
        const char* caption;
        const char* shortcut;
        CommandGuard guard;
        const char* target;
    } cases[] = {
        {"C_Mni_EditAdd", "추    가 ", "F6", CommandGuard::W, "AddRecord"},
        {"C_Mni_ToolBOR", "소요자원(BOR)계산", "", CommandGuard::P, "CalculateBor"},
        {"C_Mni_ToolBow", "소요공종(BOW)계산", "", CommandGuard::W, "CalculateBow"},
        {"C_Mni_ProjSysPack", "시스템 화일 Pack/Reindex", "Ctrl+F9", CommandGuard::None, ""},
        {"C_Mni_ToolProjCalc", "전체금액/수량 계산...", "Ctrl+F3", CommandGuard::Special, ""},
        {"C_Pmi_QProjCalc", "전체수량산출계산", "Ctrl+F3", CommandGuard::W, "CalculateProject"},
        {"C_Sbt_EqCodeChg", "코드변경", "", CommandGuard::W, "ChangeCode"},
    };
    for (const Case& c : cases) {
        const CommandRow* r = FindCommand(c.name);
        ASSERT_NE(r, nullptr) << c.name;
        EXPECT_EQ(r->caption, c.caption) << c.name;
        EXPECT_EQ(r->shortcut, c.shortcut) << c.name;
        EXPECT_EQ(r->guard, c.guard) << c.name;
        EXPECT_EQ(r->target, c.target) << c.name;
    }
    // One handler behind several controls.
    EXPECT_EQ(CommandsOfHandler("C_Sbt_ESCopyClick").size(), 7u);
    EXPECT_EQ(CommandsOfHandler("BOR1Click").size(), 2u);
    EXPECT_TRUE(FindCommand("VYNDirect1")->hidden);
    EXPECT_EQ(FindCommand("C_Sbt_NaeSeqSort")->pages, std::vector<int>{0});
}

} // namespace
} // namespace vyn
