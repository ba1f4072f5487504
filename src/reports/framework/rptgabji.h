#pragma once
// The approval sheet (갑지, code RPTZ02) put in front of a set of reports:
// an optional approval box of nine cells (name cells 1, 3, 5, 7, 9 and
// stacked three-character title cells 2, 4, 6, 8), four labelled lines
// (construction date, name, other text, outline) and a free text.
// The RPTZ02 layout memo keeps PAGESPACE top|0|left|0|, ORIENTATION,
// COL2/COL4/COL6/COL8 (parts 2-4: the title characters), HEADER ("Y"),
// LINESPACE (four spacings), FONT0 (box), FONT1..FONT4 (lines), FONT5
// (free text); font values carry a sixth part, the alignment L/C/R.
// GabJiInfo.INI in the work folder keeps the texts: [Header] Col_1..Col_9,
// [Date]/[Name]/[Etc]/[Brief] Check and Contents, [Text] Text (line breaks
// stored as TAB).

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace vyn::rpt {

class RptCanvas;

inline constexpr const char* kApprovalCode = "RPTZ02";
inline constexpr const char* kGabJiInfoName = "GabJiInfo.INI";

struct TGabJiHeaderInfo {
    int Width = 0; // the cell's width in the editor, pixels
    std::string Text1, Text2, Text3;
    int LineCount = 1; // 1 name cell, 3 title cell
};

// The texts of GabJiInfo.INI.
struct TGabJiInfo {
    std::array<std::string, 9> cols; // title cells joined
    std::array<bool, 4> check{true, true, false, true};
    std::array<std::string, 4> contents;
    std::string text; // lines separated by '\n'
};
TGabJiInfo LoadGabJiInfo(const std::string& workDir);
bool SaveGabJiInfo(const std::string& workDir, const TGabJiInfo& info);

// A title cell's text spread over its three labels by its length in bytes:
// up to 2 in the middle; up to 4 top and bottom; up to 6 filling all. The
// top and middle labels take two bytes each (one when two would cut a
// character), the bottom label the rest (up to three); no label holds part
// of a character. False (labels left as they are) when empty or longer.
bool SpreadGabJiTitle(std::string_view text, std::array<std::string, 3>& labels);
// The text with every blank removed.
std::string StripGabJiBlanks(std::string_view text);

struct TApprovalSettings {
    int top = 5; // as typed, -50..50
    int left = 5;
    bool portrait = true;
};
TApprovalSettings ReadApprovalSettings(std::string_view memo);
// PAGESPACE and ORIENTATION into the memo, the memo into the RPTZ02 record
// of RPTUSE.DBF (added when missing); false when it cannot be written
// (`fault`, when given, then holds the file that failed and why).
bool StoreApprovalLayout(const std::string& workDir, const TApprovalSettings& s, std::string& memo,
                         std::string* fault = nullptr);

// Gives FONT0..FONT5 that the memo lacks a face, size and alignment of their
// own (the program delivers no approval layout).
void FillMissingApprovalFonts(std::string& memo);

// What the editor hands the painter.
struct TApprovalPage {
    std::array<TGabJiHeaderInfo, 9> cells;
    bool header = true;
    std::array<std::string, 4> lines; // empty: not printed
    std::array<int, 4> spacing{};
    std::vector<std::string> text;
};
// The cells when the box is not printed: every width 0 but the first, 500.
void ClearGabJiHeader(std::array<TGabJiHeaderInfo, 9>& cells);

// How much of the free text the page holds: its typed lines up to the last
// one that is not empty, and how many of them, from the first, are printed
// whole inside the frame.
struct ApprovalTextFit {
    int typed = 0;
    int printed = 0;
    bool Whole() const { return printed == typed; }
};

// The page in 0.1 mm on a canvas whose origin is the paper's top-left
// corner; margins in 0.1 mm (stored value x 20), right and bottom 40.
// Every text stays inside the frame: a line wider than its place goes on
// over as many lines as it needs (broken at blanks where it can be), and
// what would fall below the frame is not drawn.
ApprovalTextFit DrawApprovalSheetPage(RptCanvas& canvas, std::string_view memo,
                                      const TApprovalPage& page, const TApprovalSettings& s);
// The warning that the free text does not fit (empty when it does).
std::string ApprovalTextFitWarning(const ApprovalTextFit& fit);

} // namespace vyn::rpt
