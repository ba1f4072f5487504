/*
 * Turns drawing keys into box characters in the model's byte lines. HandleKey is the entry: it
 * filters the key, settles mode and weight, then has DrawStep change the text around the caret
 * before GotoCol or GotoLine moves it; Run repeats that pair for the long strokes. A cell's shape
 * comes from its neighbours: JoinCell collects the arms that point at it, LdJunction turns them
 * into a character and PutCell writes it. The position in the pattern is shared by all models.
 */
#include "controls/linedrawmodel.h"

#include <algorithm>
#include <map>

namespace vyn {

namespace {

// Rows: down * 3 + up; columns: right * 3 + left (0 none, 1 thin, 2 thick).
const char* const kJunction[9][9] = {
    {"  ", "─", "━", "─", "─", "━", "━", "━", "━"}, {"│", "┘", "┙", "└", "┴", "┵", "┕", "┶", "┷"},
    {"┃", "┚", "┛", "┖", "┸", "┹", "┗", "┺", "┻"},  {"│", "┐", "┑", "┌", "┬", "┭", "┍", "┮", "┯"},
    {"│", "┤", "┥", "├", "┼", "┽", "┝", "┾", "┿"},  {"┃", "┦", "┩", "┞", "╀", "╃", "┡", "╄", "╇"},
    {"┃", "┒", "┓", "┎", "┰", "┱", "┏", "┲", "┳"},  {"┃", "┧", "┪", "┟", "╁", "╅", "┢", "╆", "╈"},
    {"┃", "┨", "┫", "┠", "╂", "╉", "┣", "╊", "╋"},
};

const std::string kThinH = "─", kThickH = "━", kThinV = "│", kThickV = "┃", kBlank = "  ";

constexpr unsigned char kBoxLead = 0xA6;

const std::map<std::string, LdArms>& ArmsTable() {
    static const std::map<std::string, LdArms> table = [] {
        std::map<std::string, LdArms> t;
        for (int down = 0; down < 3; ++down)
            for (int up = 0; up < 3; ++up)
                for (int right = 0; right < 3; ++right)
                    for (int left = 0; left < 3; ++left) {
                        std::string c = kJunction[down * 3 + up][right * 3 + left];
                        // Straight lines fill several table slots (a lone left arm gives the same
                        // ─ as left plus right), so the loop leaves them out and they get both
                        // arms below.
                        if (c != kBlank && c != kThinH && c != kThickH && c != kThinV &&
                            c != kThickV)
                            t[c] = {left, right, up, down};
                    }
        t[kThinH] = {1, 1, 0, 0};
        t[kThickH] = {2, 2, 0, 0};
        t[kThinV] = {0, 0, 1, 1};
        t[kThickV] = {0, 0, 2, 2};
        return t;
    }();
    return table;
}

bool HighBit(char c) {
    return static_cast<unsigned char>(c) & 0x80;
}

// True when byte p of s is the trail byte of a double-byte character.
bool IsTrail(const std::string& s, int p) {
    // A second byte can't be told by its value, so this walks from the line's start: a high byte
    // opens a pair unless it closes one. With two double-byte characters, byte 1 is a trail and
    // byte 2 is not.
    bool trail = false;
    for (int i = 0; i < p && i < static_cast<int>(s.size()); ++i)
        trail = !trail && HighBit(s[i]);
    return p < static_cast<int>(s.size()) && trail;
}

// True when a box-drawing character starts at byte p of s.
bool BoxAt(const std::string& s, int p) {
    // The first byte alone proves nothing, as the same value can be the second half of another
    // character.
    return p >= 0 && p + 1 < static_cast<int>(s.size()) &&
           static_cast<unsigned char>(s[p]) == kBoxLead && !IsTrail(s, p);
}

bool IsArrow(LdKey k) {
    return k == LdKey::Left || k == LdKey::Right || k == LdKey::Up || k == LdKey::Down;
}
bool IsRunKey(LdKey k) {
    return k == LdKey::Home || k == LdKey::End || k == LdKey::PgUp || k == LdKey::PgDn;
}

// The pattern and the index of its next unit, shared by every line drawing.
std::string gPattern;
size_t gPatternIndex = 0;

} // namespace

const std::string& LdJunction(const LdArms& a) {
    static std::string cells[9][9];
    static bool init = false;
    if (!init) {
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 9; ++c)
                cells[r][c] = kJunction[r][c];
        init = true;
    }
    auto w = [](int x) { return std::clamp(x, 0, 2); };
    // Arms {1, 1, 0, 1} give row 3, column 4, which is ┬.
    return cells[w(a[ldDown]) * 3 + w(a[ldUp])][w(a[ldRight]) * 3 + w(a[ldLeft])];
}

bool LdArmsOf(const std::string& two, LdArms& arms) {
    const auto& t = ArmsTable();
    auto it = t.find(two);
    if (it == t.end()) return false;
    arms = it->second;
    return true;
}

void TLineDrawModel::SetLineMode(int mode) {
    if (mode == lineMode_) return;
    if (mode > 4 || mode < 0) mode = 1;
    lineMode_ = mode;
    if (OnDrawModeChange) OnDrawModeChange();
}

LdKeyResult TLineDrawModel::SetDrawMode(bool on) {
    // Stored first because HandleKey reads it: with drawMode_ still on, a selection would swallow
    // the Esc.
    drawMode_ = on;
    return on ? HandleKey(LdKey::D, LdAlt) : HandleKey(LdKey::Esc, 0);
}

std::string TLineDrawModel::CellAt(int c, int l) const {
    if (l < 0 || l >= static_cast<int>(lines.size()) || c < 0) return {};
    const std::string& s = lines[l];
    if (!BoxAt(s, c)) return {};
    return s.substr(c, 2);
}

// Builds the cell from its neighbours, not from what it holds now. Side `dir`, unless ldNone, gets
// an arm of `weight`; the other sides copy the neighbour's arm that points back. With │ above and
// a thin stroke to the right, the arms are {0, 1, 1, 0} and the cell becomes └. Returns the number
// of arms; with `write` false the text stays as it is.
int TLineDrawModel::JoinCell(int c, int l, bool write, int dir, int weight) {
    LdArms arms{0, 0, 0, 0};
    if (dir != ldNone) arms[dir] = weight;
    // Neighbour position and the arm of the neighbour that points back.
    struct Probe {
        int dir, dc, dl, back;
    } probes[4] = {{ldLeft, -2, 0, ldRight},
                   {ldRight, 2, 0, ldLeft},
                   {ldUp, 0, -1, ldDown},
                   {ldDown, 0, 1, ldUp}};
    for (const Probe& p : probes) {
        if (p.dir == dir) continue;
        std::string n = CellAt(c + p.dc, l + p.dl);
        LdArms na;
        if (!n.empty() && LdArmsOf(n, na)) arms[p.dir] = na[p.back];
    }
    int count = 0;
    for (int a : arms)
        count += a != 0;
    std::string ch = LdJunction(arms);
    // A straight piece takes the weight being drawn, even where its neighbours have the other one;
    // corners and crossings keep mixed weights.
    if (weight == 1 || weight == 2) {
        if (ch == kThinH || ch == kThickH)
            ch = weight == 1 ? kThinH : kThickH;
        else if (ch == kThinV || ch == kThickV)
            ch = weight == 1 ? kThinV : kThickV;
    }
    if (write) PutCell(c, l, ch);
    return count;
}

void TLineDrawModel::PutCell(int c, int l, const std::string& text) {
    if (l < 0 || l >= static_cast<int>(lines.size()) || c < 0) return;
    std::string s = lines[l];
    int len = static_cast<int>(s.size());
    // Pads to c + 8 bytes so that the cell and the byte after it exist: length 3 and c = 6 append
    // 11 spaces. The loop below trims the rest.
    if (len < c + 2) s.append(c - len + 8, ' ');
    // A double-byte character cut by either edge of the cell is blanked whole, since a leftover
    // half would upset the pairing of the bytes after it.
    if (IsTrail(s, c)) s[c - 1] = s[c] = ' ';
    if (IsTrail(s, c + 2)) s[c + 1] = s[c + 2] = ' ';
    s.replace(c, 2, text);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    lines[l] = s;
}

void TLineDrawModel::GotoCol(int c) {
    c = std::max(0, c);
    if (line >= 0 && line < static_cast<int>(lines.size())) {
        std::string& s = lines[line];
        if (size_t cr = s.find('\r'); cr != std::string::npos) s.resize(cr);
        // Pads up to the caret, as PutCell trims trailing spaces and may have left the line
        // shorter.
        if (c >= static_cast<int>(s.size())) s.append(c - s.size(), ' ');
    }
    col = c;
}

void TLineDrawModel::GotoLine(int l) {
    l = std::max(0, l);
    if (l >= static_cast<int>(lines.size())) {
        lines.emplace_back();
        l = static_cast<int>(lines.size()) - 1;
    }
    std::string& s = lines[l];
    if (col > static_cast<int>(s.size())) s.append(col - s.size(), ' ');
    line = l;
}

// Draws from the caret cell towards `dir`; moving the caret is left to the caller. Modes 0 and 3
// change no text.
void TLineDrawModel::DrawStep(int dir) {
    static const int dc[4] = {-2, 2, 0, 0}, dl[4] = {0, 0, -1, 1};
    int c = col, l = line, nc = col + dc[dir], nl = line + dl[dir];
    switch (lineMode_) {
    case 1:
        // The caret cell goes first, so that the target finds its new arm when it looks back.
        JoinCell(c, l, true, dir, lineWeight_);
        JoinCell(nc, nl, true, ldNone, lineWeight_);
        break;
    case 2:
        // Blanked first, so that the target is rebuilt without an arm towards this cell.
        PutCell(c, l, kBlank);
        JoinCell(nc, nl, true, ldNone, lineWeight_);
        break;
    case 4: {
        // Starts over when the pattern differs from the last one used or fewer than two bytes are
        // left: 6 bytes give units at 0, 2 and 4, then 0 again.
        if (LineDrawPattern != gPattern || gPatternIndex + 2 > gPattern.size()) {
            gPattern = LineDrawPattern;
            gPatternIndex = 0;
        }
        std::string unit = gPattern.substr(gPatternIndex, 2);
        gPatternIndex += 2;
        PutCell(nc, nl, unit);
        break;
    }
    default:
        break;
    }
    col = c;
    line = l;
}

void TLineDrawModel::Run(LdKey key) {
    int dir = key == LdKey::Home   ? ldLeft
              : key == LdKey::End  ? ldRight
              : key == LdKey::PgUp ? ldUp
                                   : ldDown;
    bool horizontal = dir == ldLeft || dir == ldRight;
    auto more = [&] {
        switch (key) {
        case LdKey::Home:
            return col > 1;
        case LdKey::End:
            return col < RightMargin - 2;
        case LdKey::PgUp:
            return line > firstVisibleLine;
        default:
            return line < firstVisibleLine + visibleLines - 2;
        }
    };
    int delta = dir == ldLeft || dir == ldUp ? -1 : 1;
    int last = horizontal ? col : line;
    while (more()) {
        last = horizontal ? col : line;
        DrawStep(dir);
        if (horizontal)
            GotoCol(col + 2 * delta);
        else
            GotoLine(line + delta);
    }
    // PgDn may have just added this line, and DrawStep could not write to it before it existed, so
    // the last cell is joined here.
    if (lineMode_ == 1 || lineMode_ == 2) JoinCell(col, line, true, ldNone, lineWeight_);
    // After a stroke this is the current place again, but the call pads a line that the join may
    // have trimmed.
    if (horizontal)
        GotoCol(last + 2 * delta);
    else
        GotoLine(last + delta);
}

LdKeyResult TLineDrawModel::HandleKey(LdKey key, unsigned mods) {
    LdKeyResult res;
    bool alt = mods & LdAlt;
    // 1. While drawing, only plain Esc and arrows, and Alt+D, get through.
    if (drawMode_ && !((key == LdKey::Esc || IsArrow(key)) && mods == 0) &&
        !(key == LdKey::D && mods == LdAlt)) {
        res.consumed = true;
        return res;
    }
    // 2.-3. Selections.
    if (key == LdKey::D && alt) {
        res.collapseSelection = true;
        hasSelection = false;
    }
    // With the pen down and text selected, a key only drops the selection; the next one draws.
    if (drawMode_ && hasSelection) {
        res.collapseSelection = true;
        res.consumed = true;
        return res;
    }
    bool toOther = !alt && lineMode_ == 0;
    if (!toOther) {
        // 5. Pen down.
        if (key == LdKey::Alt || key == LdKey::Ctrl) return res;
        // A chord the drawing has no use for (Alt+X, a command's key that no
        // shortcut took) puts no pen down and types nothing.
        if (lineMode_ == 0 && !IsArrow(key) && !IsRunKey(key) && key != LdKey::Space &&
            key != LdKey::D) {
            res.consumed = true;
            return res;
        }
        if (lineMode_ == 0) {
            SetLineMode(1);
            drawMode_ = true;
        }
        if (LineType == 1 || LineType == 2) {
            lineWeight_ = LineType;
            SetLineMode(1);
        }
        unsigned flags = mods | LdAlt;
        // Thick stays thick: a plain arrow after a thick stroke goes on at weight 2.
        if (lineWeight_ == 2) flags |= LdCtrl;
        if (ShiftAltThick && (mods & LdShift) && (mods & LdAlt)) flags |= LdCtrl;
        // 6. Drawing keys.
        if (IsArrow(key) || IsRunKey(key)) {
            lineWeight_ = (flags & LdCtrl) ? 2 : 1;
            switch (key) {
            case LdKey::Left:
                if (col > 1) {
                    DrawStep(ldLeft);
                    GotoCol(col - 2);
                }
                break;
            case LdKey::Right:
                DrawStep(ldRight);
                GotoCol(col + 2);
                break;
            case LdKey::Up:
                if (line > 0) {
                    DrawStep(ldUp);
                    GotoLine(line - 1);
                }
                break;
            case LdKey::Down:
                DrawStep(ldDown);
                GotoLine(line + 1);
                break;
            default:
                Run(key);
                break;
            }
            res.consumed = true;
            res.fireKeyDown = true;
            return res;
        }
        if (key == LdKey::Space || key == LdKey::D) {
            res.consumed = true;
            res.fireKeyDown = true;
            return res;
        }
    }
    // 7. Other keys.
    if (lineMode_ == 0) {
        res.fireKeyDown = true;
        return res;
    }
    // The caret cell is erased only as a loose end, with fewer than two arms pointing at it. Then
    // each neighbour that still has two or more arms is redrawn: a ├ that loses its right end
    // becomes │.
    if (lineMode_ >= 1 && lineMode_ <= 3 && (key == LdKey::Delete || key == LdKey::Backspace) &&
        JoinCell(col, line, false, ldNone, lineWeight_) < 2) {
        int c = col, l = line;
        PutCell(c, l, kBlank);
        struct N {
            int c, l;
            bool exists;
        } ns[4] = {{c - 2, l, c >= 2}, {c + 2, l, true}, {c, l - 1, l >= 1}, {c, l + 1, true}};
        for (const N& n : ns)
            if (n.exists && JoinCell(n.c, n.l, false, ldNone, lineWeight_) >= 2)
                JoinCell(n.c, n.l, true, ldNone, lineWeight_);
        col = c;
        line = l;
    }
    // Esc ends here too. Only the line mode is reset; drawMode_ is left to SetDrawMode and
    // StoreDrawMode.
    SetLineMode(0);
    return res;
}

} // namespace vyn
