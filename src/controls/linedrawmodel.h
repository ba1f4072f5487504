#pragma once
// Line drawing in a text: the cursor keys draw CP949 box-drawing characters
// (two bytes, two columns each) into lines of CP949 bytes, joining them where
// they meet. No Qt here: TLineDraw (linedraw.h) feeds this model the memo's
// lines and caret and writes the result back.

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace vyn {

// Keys the line drawing tells apart.
enum class LdKey {
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    PgUp,
    PgDn,
    Esc,
    Delete,
    Backspace,
    Space,
    D,
    Alt,
    Ctrl,
    Other
};

// Modifier bits.
enum : unsigned { LdShift = 1, LdAlt = 2, LdCtrl = 4, LdMeta = 8 };

// Arms of a cell: left, right, up, down; 0 none, 1 thin, 2 thick.
using LdArms = std::array<int, 4>;
enum LdDir { ldLeft = 0, ldRight = 1, ldUp = 2, ldDown = 3, ldNone = -1 };

// The junction table: the box character (CP949) for a combination of arms,
// "  " for none.
const std::string& LdJunction(const LdArms& arms);
// The arms of a box character, or false when `two` (two bytes) is none.
bool LdArmsOf(const std::string& two, LdArms& arms);

// What a key did.
struct LdKeyResult {
    bool consumed = false;          // the memo gets key code 0
    bool fireKeyDown = false;       // OnKeyDown is due (key 0 when consumed)
    bool collapseSelection = false; // the memo's selection is to be dropped
};

class TLineDrawModel {
public:
    // The memo's text and caret; set before each key and read back after.
    std::vector<std::string> lines; // CP949 bytes, no line ends
    int line = 0;                   // caret line
    int col = 0;                    // caret byte column
    bool hasSelection = false;      // the memo has a selection
    int firstVisibleLine = 0;       // for PgUp and PgDn
    int visibleLines = 1;

    // Settings.
    int RightMargin = 72;
    int LineType = 0; // 0 free, 1 thin, 2 thick
    std::string LineDrawPattern;
    // Shift+Alt with a drawing key counts as Ctrl+Alt (thick lines), for
    // desktops that keep Ctrl+Alt with the arrows to themselves.
    bool ShiftAltThick = true;

    std::function<void()> OnDrawModeChange;

    int LineMode() const { return lineMode_; }
    int LineWeight() const { return lineWeight_; }
    bool DrawMode() const { return drawMode_; }

    void SetLineMode(int mode);
    // Stores the state, then handles Alt+D (on) or Esc (off).
    LdKeyResult SetDrawMode(bool on);
    // Stores the state alone (the caller sends the key itself).
    void StoreDrawMode(bool on) { drawMode_ = on; }
    void SetLineWeight(int w) { lineWeight_ = w; }

    LdKeyResult HandleKey(LdKey key, unsigned mods);

    // Exposed for tests and the widget.
    int JoinCell(int c, int l, bool write, int dir, int weight);
    void PutCell(int c, int l, const std::string& text);
    void GotoCol(int c);
    void GotoLine(int l);

private:
    std::string CellAt(int c,
                       int l) const; // the two bytes at (c, l) when a box character starts there
    void DrawStep(int dir);
    void Run(LdKey key);

    int lineMode_ = 0;
    int lineWeight_ = 0;
    bool drawMode_ = false;
};

} // namespace vyn
