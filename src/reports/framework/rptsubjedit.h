#pragma once
// The print-format editor's model without widgets: the column and record-
// line items of a layout memo, their strips, moves, widths and the save back
// into the memo. Texts CP949.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vyn::rpt {

enum class SubjStrip { Printed = 0, Excluded = 1, Rows = 2 };

struct TSubjItem {
    bool recordLine = false;
    std::vector<int> specs;  // F-spec numbers (members), or the one V-spec
    std::vector<int> shares; // members' shares of the width (F part 6)
    std::string name, title;
    int line = 1;  // F part 4 / V part 2; kExcludedLine and more: excluded
    int width = 0; // percent, the members' sum
    std::string colour;
    std::string bold; // "B"/"" for columns, "1"/"0" for record lines
    int print = 1;    // F part 18
};

struct RptSubjLayout {
    std::string code; // upper case
    bool sync = false;
    bool movable = true; // USEROPT part 1 is not "0"
    std::vector<TSubjItem> items;
    std::array<std::vector<int>, 3> strips; // item indices in order, by SubjStrip
    std::vector<int>& Strip(SubjStrip s) { return strips[static_cast<size_t>(s)]; }
    const std::vector<int>& Strip(SubjStrip s) const { return strips[static_cast<size_t>(s)]; }
    // The strip that holds the item and its 1-based place there.
    SubjStrip StripOf(int item) const;
    int PlaceOf(int item) const;
};

// The items of a memo: column items (one per column group with SYNC "S",
// else one per F-spec) and record-line items, placed in their strips by
// their positions.
RptSubjLayout ReadRptSubjLayout(std::string_view memo, std::string_view code);
// Writes positions, lines, widths, names, titles, colours, bold marks and
// print flags of every item into its specs.
void WriteRptSubjLayout(const RptSubjLayout& layout, std::string& memo);

enum class SubjMoveResult {
    Moved,
    Locked,     // the layout's items are fixed
    WrongStrip, // column items never go to the record-line strip and back
    Kept,       // a fixed stage line of the comparison report
    LastItem,   // "인쇄할 항목이 하나이상있어야 합니다."
};
// Moves an item onto `target` (an item index in `to`, or -1 for the empty
// part of the strip). Into the excluded strip a line below 10 gains 10, out
// of it a line of 10 or more loses 10.
SubjMoveResult MoveRptSubjItem(RptSubjLayout& layout, int item, SubjStrip to, int target);

// "항목확장": widths (in item order) scaled to add up to 100.
void ExpandRptWidths(std::span<int> widths);
void ExpandRptSubjItems(RptSubjLayout& layout);
// A column group's width split by the members' shares; the last takes the rest.
std::vector<int> SplitRptGroupWidth(int width, std::span<const int> shares);
// The width box: 0 becomes 2, above 100 becomes 100.
int ClampRptSubjWidth(int width);
// A dragged width in pixels as percent of the strip; false (13 pixels
// kept) below 10 pixels.
bool RptSubjResizePercent(int pixels, int stripWidth, int& percent);
// Pixels of a width percent on a strip.
inline int RptSubjPixels(int percent, int stripWidth) {
    return percent * stripWidth / 100;
}

// Label n (1 title, 2 comment, 3 page number, 4 company) to position `pos`
// in OPTIONSET: false with the Korean message when another label holds it.
bool SetRptLabelPosition(std::string& optionSet, int label, int pos, std::string* message);

} // namespace vyn::rpt

namespace vyn::rpt {

// A row of the title table (TitleSet.dbf), trimmed.
struct RptTitlePair {
    std::string kor, eng;
};
// The work folder's title table, copied from SYSCOM when missing (SYSCOM's
// own is read when the copy fails); empty when there is none.
std::vector<RptTitlePair> ReadRptTitlePairs(const std::string& syscomDir,
                                            const std::string& workDir);
// The text in the other language: the first row whose other side equals it
// exactly; the text itself when no row does.
std::string SwitchRptTitle(std::string_view text, std::span<const RptTitlePair> table,
                           bool toKorean);
// Every column item's name and title, and part 10 of every F-spec (written
// into the memo at once).
void SwitchRptSubjLanguage(RptSubjLayout& layout, std::string& memo,
                           std::span<const RptTitlePair> table, bool toKorean);

} // namespace vyn::rpt

namespace vyn::rpt {

// Lines per page the editor shows for the orientation: LINE part 2 for
// landscape, part 1 for portrait, with the page engine's defaults (23, 35)
// for empty parts, so the editor shows what prints.
int RptSubjLinesShown(std::string_view line, bool landscape);
// The orientation box: OPTIONSET part 2 becomes 1 (landscape) or 0; returns
// the lines to show.
int SetRptSubjOrientation(std::string& memo, bool landscape);
// The lines box: LINE part 2 (landscape) or part 1 (portrait).
void SetRptSubjLines(std::string& memo, bool landscape, int lines);

} // namespace vyn::rpt
