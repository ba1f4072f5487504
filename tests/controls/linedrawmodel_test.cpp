/*
 * Checks the drawing logic without any widget, on a plain vector of CP949 strings with a caret
 * line and column. A small interpreter turns a string of key tokens into calls on the model, and a
 * table compares the grid and the caret afterwards. Further tests look at the key results
 * themselves, which tell the caller whether a key was consumed and whether to collapse a
 * selection, and at the mapping between a box character and its four arms. Columns count bytes, so
 * a box character or a Hangul syllable takes two.
 */
#include "controls/linedrawmodel.h"

#include <gtest/gtest.h>
#include <set>
#include <sstream>

using namespace vyn;

namespace {

// Applies keys written as tokens: an optional "C-", "A-", "S-" prefix chain
// and a key (L R U D Home End PgUp PgDn Esc Del BS Space d x), or a command
// (pen: pen down without the drawing state; mode2..mode4; type1, type2).
void Apply(TLineDrawModel& m, const std::string& keys) {
    std::istringstream in(keys);
    std::string tok;
    while (in >> tok) {
        if (tok == "pen") {
            m.SetLineMode(1);
            continue;
        }
        // rfind with position 0 matches only at the start, so this is a prefix test. The character
        // after the four letters is the digit: "mode3" gives 3.
        if (tok.rfind("mode", 0) == 0) {
            m.SetLineMode(tok[4] - '0');
            continue;
        }
        if (tok.rfind("type", 0) == 0) {
            m.LineType = tok[4] - '0';
            continue;
        }
        unsigned mods = 0;
        // Strips one prefix per turn. "C-A-R" adds LdCtrl and becomes "A-R", then adds LdAlt and
        // becomes "R". A prefix letter other than C or A counts as Shift.
        while (tok.size() > 2 && tok[1] == '-') {
            mods |= tok[0] == 'C' ? LdCtrl : tok[0] == 'A' ? LdAlt : LdShift;
            tok = tok.substr(2);
        }
        static const std::pair<const char*, LdKey> names[] = {
            {"L", LdKey::Left},     {"R", LdKey::Right},      {"U", LdKey::Up},
            {"D", LdKey::Down},     {"Home", LdKey::Home},    {"End", LdKey::End},
            {"PgUp", LdKey::PgUp},  {"PgDn", LdKey::PgDn},    {"Esc", LdKey::Esc},
            {"Del", LdKey::Delete}, {"BS", LdKey::Backspace}, {"Space", LdKey::Space},
            {"d", LdKey::D},        {"x", LdKey::Other},
        };
        bool found = false;
        for (const auto& [name, key] : names)
            if (tok == name) {
                m.HandleKey(key, mods);
                found = true;
            }
        // A failed ASSERT returns from this helper only. The calling test goes on, so an unknown
        // token shows up as its own failure and possibly as a wrong grid after it.
        ASSERT_TRUE(found) << tok;
    }
}

struct Case {
    const char* name;
    std::vector<std::string> grid;
    // Both are zero-based, and the caret column is where its cell begins. After "A-R" on an empty
    // line the text is four columns wide and the caret is at column 2, the start of the second
    // character.
    int line, col;
    const char* keys;
    std::vector<std::string> want;
    int wantLine, wantCol;
};

// Box characters below are CP949 like every narrow literal of the program.
TEST(LineDrawModel, KeySequences) {
    // A first stroke draws the cell it leaves and, going sideways, the one it enters. "A-R R D"
    // first makes three characters with the caret at column 4; Down then turns the last into a
    // corner and pads the new line with four spaces, so that column 4 exists there. Crossing a
    // line takes two steps: arriving at "│" from the left gives "┤", and leaving on the right
    // gives "┼".
    const Case cases[] = {
        {"alt right on empty line", {""}, 0, 0, "A-R", {"──"}, 0, 2},
        {"right extends", {""}, 0, 0, "A-R R", {"───"}, 0, 4},
        {"down turns the corner", {""}, 0, 0, "A-R R D", {"──┐", "    "}, 1, 4},
        {"down at last line", {""}, 0, 0, "A-D", {"│", ""}, 1, 0},
        {"second down joins the new line", {""}, 0, 0, "A-D D", {"│", "│", ""}, 2, 0},
        {"ctrl alt draws thick and sticks", {""}, 0, 0, "C-A-R R", {"━━━"}, 0, 4},
        {"shift alt draws thick", {""}, 0, 0, "S-A-R R", {"━━━"}, 0, 4},
        {"thick sticks after the pen was lifted", {""}, 0, 0, "C-A-R Esc A-d R", {"━━━"}, 0, 4},
        {"line type 1 keeps alt thin after thick", {""}, 0, 0, "type1 A-R", {"──"}, 0, 2},
        {"thin across thin", {"  │", "  │", "  │"}, 1, 0, "A-R R R", {"  │", "─┼──", "  │"}, 1, 6},
        {"thick across thin",
         {"  │", "  │", "  │"},
         1,
         0,
         "C-A-R R R",
         {"  │", "━┿━━", "  │"},
         1,
         6},
        {"stroke stops on the line",
         {"  │", "  │", "  │"},
         1,
         0,
         "A-R",
         {"  │", "─┤", "  │"},
         1,
         2},
        {"hangul straddling the cell is blanked", {"가나다"}, 0, 1, "A-R", {" ──"}, 0, 3},
        {"letters do nothing while drawing", {""}, 0, 0, "A-R x Space d", {"──"}, 0, 2},
        {"shift or alt arrows do nothing while drawing", {""}, 0, 0, "A-R S-R A-R", {"──"}, 0, 2},
        {"esc lifts the pen, arrows then move", {""}, 0, 0, "A-R Esc R", {"──"}, 0, 2},
        {"alt d puts the pen down again", {""}, 0, 0, "A-R Esc A-d R", {"───"}, 0, 4},
        {"left at column 0 draws nothing", {""}, 0, 0, "A-L", {""}, 0, 0},
        {"up on line 0 draws nothing", {"ab"}, 0, 0, "A-U", {"ab"}, 0, 0},
        {"delete on the end cell", {"───"}, 0, 4, "pen Del", {"──"}, 0, 4},
        {"delete keeps a junction", {"─┬─"}, 0, 2, "pen Del", {"─┬─"}, 0, 2},
        {"home runs to the line start", {"      "}, 0, 6, "A-Home", {"────"}, 0, 0},
        {"home at column 0 only moves", {""}, 0, 0, "A-Home", {""}, 0, 0},
        {"end stops before the margin",
         {""},
         0,
         60,
         "A-End",
         {std::string(60, ' ') + "──────"},
         0,
         70},
        {"pgdn at its limit joins and moves",
         {"│", "│", "│", ""},
         3,
         0,
         "A-PgDn",
         {"│", "│", "│", "│", ""},
         4,
         0},
        {"pgdn runs to the visible bottom", {""}, 0, 0, "A-PgDn", {"│", "│", "│", "│"}, 3, 0},
        {"erase mode", {"───"}, 0, 0, "mode2 R", {"  ──"}, 0, 2},
        {"move mode writes nothing", {"───"}, 0, 0, "mode3 R R", {"───"}, 0, 4},
        {"stamp mode", {""}, 0, 0, "mode4 R R R", {"  ☆★☆"}, 0, 6},
        {"box from four strokes", {""}, 0, 0, "A-R R D D L L U U", {"┌─┐", "│  │", "└─┘"}, 0, 0},
    };
    for (const Case& c : cases) {
        TLineDrawModel m;
        m.lines = c.grid;
        m.line = c.line;
        m.col = c.col;
        m.firstVisibleLine = 0;
        m.visibleLines = 5;
        // Stamp mode takes these two-byte characters in turn and writes to the cell entered, not
        // the one left. Three steps right therefore leave two blanks followed by first, second,
        // first.
        m.LineDrawPattern = "☆★";
        Apply(m, c.keys);
        EXPECT_EQ(m.lines, c.want) << c.name;
        EXPECT_EQ(m.line, c.wantLine) << c.name;
        EXPECT_EQ(m.col, c.wantCol) << c.name;
    }
}

TEST(LineDrawModel, PenAndDrawModeStates) {
    TLineDrawModel m;
    m.lines = {""};
    int changes = 0;
    // Counts notifications in both directions: switching on makes it 1 and switching off makes it
    // 2.
    m.OnDrawModeChange = [&] { ++changes; };
    LdKeyResult r = m.HandleKey(LdKey::Right, 0); // plain editing: passes
    EXPECT_FALSE(r.consumed);
    EXPECT_TRUE(r.fireKeyDown);
    m.SetDrawMode(true);
    EXPECT_TRUE(m.DrawMode());
    EXPECT_EQ(m.LineMode(), 1);
    EXPECT_EQ(changes, 1);
    // With a selection present the arrow draws nothing. The key is consumed and the result asks
    // for the selection to be collapsed, so the grid is still one empty line.
    m.hasSelection = true;
    r = m.HandleKey(LdKey::Right, 0);
    EXPECT_TRUE(r.consumed && r.collapseSelection);
    EXPECT_EQ(m.lines, std::vector<std::string>{""});
    m.SetDrawMode(false);
    EXPECT_FALSE(m.DrawMode());
    EXPECT_EQ(m.LineMode(), 0);
    EXPECT_EQ(changes, 2);
    m.SetLineMode(7); // above 4 means draw
    EXPECT_EQ(m.LineMode(), 1);
    // Pressing Alt by itself arrives with the Alt modifier already set. It must pass through,
    // unlike Alt with a letter, which is consumed.
    r = m.HandleKey(LdKey::Alt, LdAlt); // the Alt key alone
    EXPECT_FALSE(r.consumed);
}

// An Alt chord the drawing has no use for (a command's key) is taken: no
// character typed, no pen put down, and the next plain key types again.
TEST(LineDrawModel, AltChordOfACommandKeyPutsNoPenDown) {
    TLineDrawModel m;
    m.lines = {""};
    LdKeyResult r = m.HandleKey(LdKey::Other, LdAlt); // Alt+X
    EXPECT_TRUE(r.consumed);
    EXPECT_FALSE(m.DrawMode());
    EXPECT_EQ(m.LineMode(), 0);
    r = m.HandleKey(LdKey::Other, 0); // a plain letter goes to the text
    EXPECT_FALSE(r.consumed);
    r = m.HandleKey(LdKey::Right, LdAlt); // Alt+Right still draws
    EXPECT_TRUE(r.consumed);
    EXPECT_TRUE(m.DrawMode());
}

TEST(LineDrawModel, JunctionTableCoversTheBoxCharacters) {
    std::set<std::string> seen;
    // The trail bytes 0xA1 to 0xE4 are 68 codes. Each goes to arms and back and must return
    // unchanged, so no two characters may share the same arms: the reverse lookup could give only
    // one of them.
    for (int code = 0xA1; code <= 0xE4; ++code) {
        std::string ch{char(0xA6), char(code)};
        LdArms arms;
        ASSERT_TRUE(LdArmsOf(ch, arms)) << std::hex << code;
        EXPECT_EQ(LdJunction(arms), ch) << std::hex << code;
        seen.insert(ch);
    }
    EXPECT_EQ(seen.size(), 68u);
    LdArms none{0, 0, 0, 0};
    // A cell without arms becomes two spaces rather than an empty string, which keeps the columns
    // to its right in place.
    EXPECT_EQ(LdJunction(none), "  ");
    // The first two arms are the horizontal ones and the last two the vertical ones, with 1 for
    // thin and 2 for thick. Where the two halves of a straight line differ, the thick one wins.
    EXPECT_EQ(LdJunction({1, 2, 0, 0}), "━");
    EXPECT_EQ(LdJunction({0, 0, 2, 1}), "┃");
}

TEST(LineDrawModel, PutCellEdges) {
    TLineDrawModel m;
    m.lines = {"ab"};
    // The arguments are column, line, character. Column 4 lies past the end of "ab", so two spaces
    // fill columns 2 and 3 first.
    m.PutCell(4, 0, "─");
    EXPECT_EQ(m.lines[0], "ab  ─");
    m.PutCell(0, 5, "─"); // beyond the last line: nothing
    m.PutCell(0, -1, "─");
    EXPECT_EQ(m.lines.size(), 1u);
}

} // namespace
