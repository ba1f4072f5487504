/*
 * Checks the special-character tables, the saved window options and the cursor step of the munja
 * module. The first test reads the groups by index and compares their sizes, captions and sample
 * characters in CP949. The second passes one INI file through creation, missing keys, a normal
 * save and out-of-range values, so its steps build on each other and must stay in order. The third
 * drives the step function, which moves a column and row in place and returns whether to append.
 */
#include "core/munja.h"

#include "platform/cp949.h"
#include "platform/inifile.h"
#include "support/testutil.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace vyn;

namespace {

std::string Joined(int group) {
    std::string s;
    for (const std::string& c : MunjaGroupItems(group))
        s += c;
    return s;
}

TEST(Munja, GroupSizesAndSamples) {
    const size_t counts[MunjaGroupCount] = {4,  37, 23, 48, 93, 72, 68, 56, 82,
                                            30, 18, 52, 48, 29, 83, 86, 66};
    for (int g = 0; g < MunjaGroupCount; ++g) {
        EXPECT_EQ(MunjaGroupItems(g).size(), counts[g]) << g;
        EXPECT_FALSE(MunjaGroupCaption(g).empty());
        for (const std::string& item : MunjaGroupItems(g)) {
            auto u = Cp949ToUtf8(item, Unmappable::Reject);
            EXPECT_TRUE(u.exact) << g; // every code is a character of CP949
            // Group 0 holds free text snippets of varying length, so only the other groups must be
            // two bytes an item.
            if (g > 0) EXPECT_EQ(item.size(), 2u);
        }
    }
    EXPECT_TRUE(MunjaGroupItems(-1).empty());
    // Valid indexes run from 0 to 16, so 17 is the first one past the end.
    EXPECT_TRUE(MunjaGroupItems(17).empty());
    EXPECT_EQ(MunjaGroupCaption(0), "Free Hand");
    EXPECT_EQ(MunjaGroupCaption(16), vyntest::Cp949(u8"러시아문자"));
    EXPECT_EQ(MunjaGroupItems(0)[1], vyntest::Cp949(u8"'노무비 : '"));
    EXPECT_EQ(Joined(2), vyntest::Cp949(u8"＂（）［］｛｝‘’“”〔〕〈〉《》「」『』【】"));
    EXPECT_EQ(Joined(10), vyntest::Cp949(u8"½⅓⅔¼¾⅛⅜⅝⅞¹²³⁴ⁿ₁₂₃₄"));
    EXPECT_EQ(MunjaGroupItems(6).front(), vyntest::Cp949(u8"─"));
    EXPECT_EQ(MunjaGroupItems(3).back(), "\xA5\xD0"); // the last code of group 3
}

TEST(Munja, OptionFile) {
    vyntest::TempDir dir;
    auto file = dir.path() / "SAVEOPTION.INI";
    // First use: the file is created, the window opens collapsed.
    MunjaOptions first = LoadMunjaOptions(file);
    EXPECT_EQ(first.group, 0);
    EXPECT_TRUE(first.expand);
    ASSERT_TRUE(std::filesystem::exists(file));
    TIniFile ini(file);
    // The fallback of -1 can't be mistaken for a stored 0 or 1, so this proves the key was
    // written.
    EXPECT_EQ(ini.ReadInteger("MUNJA", "EXPAND", -1), 1);
    EXPECT_EQ(ini.ReadInteger("MUNJA", "Group", -1), 0);

    // A file without the keys opens expanded on group 0 at (0, 0).
    {
        // Truncating drops the MUNJA section, and the block closes the stream before the file is
        // loaded.
        std::ofstream f(file, std::ios::trunc);
        f << "[SELECT]\r\nX=1\r\n";
    }
    MunjaOptions bare = LoadMunjaOptions(file);
    EXPECT_FALSE(bare.expand);
    EXPECT_EQ(bare.xcode, 0);

    ASSERT_TRUE(SaveMunjaOptions(file, {5, 3, 9, false}));
    MunjaOptions back = LoadMunjaOptions(file);
    EXPECT_EQ(back.group, 5);
    EXPECT_EQ(back.xcode, 3);
    EXPECT_EQ(back.ycode, 9);
    EXPECT_FALSE(back.expand);
    EXPECT_EQ(TIniFile(file).ReadString("SELECT", "X", ""), "1"); // other sections stay

    // Group 99 comes back as the last group, 16, and the codes -4 and 12 as 0 and 9.
    ASSERT_TRUE(SaveMunjaOptions(file, {99, -4, 12, true})); // out of range on disk
    MunjaOptions clamped = LoadMunjaOptions(file);
    EXPECT_EQ(clamped.group, 16);
    EXPECT_EQ(clamped.xcode, 0);
    EXPECT_EQ(clamped.ycode, 9);
}

// Without snippets the column advances: (8,2) goes to (9,2) and appends, while (9,2) wraps to
// (0,3) and does not. Row 9 moves without appending and stops at (9,9). With snippets only the row
// moves, up to 9.
TEST(Munja, AppendSteps) {
    struct Case {
        bool snippets;
        int col, row;
        bool append;
        int nextCol, nextRow;
    } cases[] = {
        {false, 0, 0, true, 1, 0},  {false, 8, 2, true, 9, 2},  {false, 9, 2, false, 0, 3},
        {false, 2, 9, false, 3, 9}, {false, 9, 9, false, 9, 9}, {true, 0, 3, true, 0, 4},
        {true, 0, 9, false, 0, 9},
    };
    for (const Case& c : cases) {
        int col = c.col, row = c.row;
        EXPECT_EQ(MunjaAppendStep(c.snippets, col, row), c.append) << c.col << "," << c.row;
        EXPECT_EQ(col, c.nextCol);
        EXPECT_EQ(row, c.nextRow);
    }
}

} // namespace
