#pragma once
// The layout of one report run, read from its layout memo, and the page
// geometry derived from it. All lengths are in 0.1 mm on A4 (2100 x 2970
// portrait, 2970 x 2100 landscape), y down from the paper's top-left corner;
// the printer gets exactly the page the preview shows.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reports/framework/rptcanvas.h"
#include "reports/framework/rptmemo.h"

namespace vyn::rpt {

class FileSweep;

struct RptPageColumn {
    int specIndex = 0;       // n of the key "F" n
    std::string field;       // part 8, upper case
    char kind = 'S';         // part 7: 'S' text, 'D' number, 'M' memo
    char align = 'L';        // part 14: 'L', 'C' or 'R'
    int widthPercent = 0;    // part 5
    std::string columnTitle; // part 11
    std::string itemTitle;   // part 10
    int group = 0;           // part 2
    int groupSize = 1;       // part 3
    char numberKind = 'N';   // part 13: 'D' price, 'G' amount, other none
    int line = 1;            // part 4
    std::string printFlag;   // part 18, trimmed
    std::string colour;      // part 12 as stored ("B" before the number: bold)
    bool dotted = false;     // listed in DOTLINE
    bool continuesGroup = false;
    bool spansRecord = false;
    int right = 0; // x of the right edge (set by the geometry)
};

// Variations a report entry chooses before painting.
struct RptPageOptions {
    // Height of the column-title band; 0: 120 for RPTA03, RPTB07, RPTE04,
    // else 80 (RptLayoutBandHeight gives the value taken from the layout).
    int bandHeight = 0;
    // Each column takes its colour and bold flag from F-spec part 12.
    bool columnColours = false;
    // The bill-series body: decimals by the row's F_TYPE ("M" the list
    // decimals), bill-item decimals for RPTB01/02/08, "J" rows' *0 fields
    // blank at 100, number kind "D" with at least its decimals only when
    // OPTIONSET begins with "0", other kinds exact (cut) then and whole
    // otherwise, F_MA "관  급"/"별  산" by F_TUNIT 2/3, and the item title of
    // a line "4" column in the title band; on the analysis sheets an
    // equipment row priced by its output (F_CHAR1 "E", F_QQTY < 0) shows
    // "Q = " quantity and its unit per "Hr", "Day" or "Mon" by F_TUNIT.
    bool billSeries = false;
    // The price-list unit's labels: the trailing blank of a right-aligned
    // label only for the positions written "3" and "6" (13 and 16, which
    // the layout editor may not move, get none).
    bool labelBlankByText = false;
    // The comparison reports: decimals by the row's F_TYPE ("M" the list
    // decimals) and the column's number kind ("D", "G", "N" or a digit),
    // every F_QQTY... field like F_QQTY, and the rules inside a record:
    // 'S' solid, 'D' dotted, 'N' none, at every `insideRuleEvery`-th line.
    struct Comparison {
        bool on = false;
        bool billItems = false; // OPT1 "NP": the bill items' decimals
        char insideRules = 'S';
        int insideRuleEvery = 1;
        // A group whose first column is not on line 1 gets the half-band
        // rule across it (all but RPTD15).
        bool groupHalfRule = true;
        // RPTD15: such a group shows its title above and the item title of
        // the column (line - 2) places on below.
        bool stackedTitles = false;
        // RPTD08: the fixed title cells of the escalation columns.
        bool escalationTitles = false;
        // BIGO "O": an F_DES2 that reads as a number prints as one, right.
        bool des2Numbers = false;
        // RPTD04: the description in black whatever its line's colour.
        bool blackDescription = false;
        // RPTD07: the size printed on the line below the description, in
        // the description column of a record of several lines.
        bool sizeBelow = false;
    } comparison;
    // Line tables (one record a printed line, UseLineTablePages): cells of
    // print flag "1" only, amounts by F_LINE / F_MEMO, F_ESC parentheses,
    // F_LINE rules under the number columns, every column edge ruled, group
    // titles whatever the line in record; the plain page draws no outline,
    // titles, rules, company or parentheses.
    bool lineTable = false;
    bool plainPage = false;
    // The resource and work-unit summaries (UseSummaryPages): a title record
    // (F_SOS "T") takes no body line and its F_DES is the page's comment
    // label; a cell prints only when its print flag is "1"; numbers keep at
    // least 3 decimals (number kind "D") or 1 (other kinds), none when
    // OPTIONSET begins with "0"; one font for every cell.
    bool summaryTitles = false;
    // The formula lists and the landscaping quantities.
    struct Lists {
        // OUTLINE "3": only the rule under the heading band across, and the
        // rules between groups through the heading band only ("2" keeps no
        // column rules).
        bool outlineThree = false;
        // A column outside a group is headed by the text of its own field in
        // the page's first record (left, 8 in from its left rule, 6 from its
        // right rule).
        bool recordHeadings = false;
        // Only text columns are printed in the body.
        bool textOnly = false;
        // Above 0: the body is F_MEMO of each record as one line over the
        // first `memoColumns` visible columns, no other cell.
        int memoColumns = 0;
        // A number cell is the shortest general text of its value (no
        // separators, no fixed decimals) and nothing for 0.
        bool generalNumbers = false;
    } lists;
};

struct RptPageLayout {
    std::string memo;
    std::string reportCode;
    std::string fileName; // without extension
    char orientation = 'P';
    int specCount = 1;
    int lineSpecCount = 1;
    int columnCount = 1;
    std::vector<RptPageColumn> columns;
    int recordLines = 1;
    std::array<int, kMaxComparisonRecordLines + 1> lineColour{}; // by record line
    std::array<bool, kMaxComparisonRecordLines + 1> lineBold{};
    int rowsPerPage = 100;
    int bandHeight = 80;
    bool sizeInDescription = false;
    int totalPages = 1;
    RptPageOptions options;
};

// The largest numbers a layout may give (layouts travel in project
// archives): beyond them no page holds the report.
inline constexpr int kMaxLayoutRows = 99;      // each LINE part
inline constexpr int kMaxLayoutLineSpecs = 25; // FIELDCOUNT part 2
inline constexpr int kMaxLayoutMargin = 50;    // each PAGESPACE part, in 2 mm steps
inline constexpr int kMaxColumnPercent = 100;  // F-spec part 5
inline constexpr int kMaxRptFontSize = 200;    // FONT part 2
inline constexpr int kMaxRptFontWidth = 400;   // FONT part 3, percent
inline constexpr int kMaxRptCharset = 255;     // FONT part 5

// Reads the memo into `layout`. A memo with more than 20 F-specs (or
// printed column positions), more than 25 record-line specs, a record line
// outside 1..6, a list of more than 19 parts, or a number beyond the bounds
// above (a LINE part outside 0..99, a column width outside 0..100 %, a
// margin outside 0..50 or margins that leave no room for the rows, a FONT or
// TITLEFONT size outside 1..200, width outside 0..400 % or character set
// above 255) is refused with kLayoutErrorText (false). A printed F_SIZE
// beside a description that prints its size gets the "2번출력" warning and
// the parse goes on.
bool ReadRptLayout(std::string_view memo, RptPageLayout& layout);

// The whole preparation of a run: ReadRptLayout, then the file name. With
// `build` 1 the name is prefix + code + "_" + reportName after the name was
// checked (CheckRptName) and the report's old files in `reportFolder` were
// deleted, by `sweep` when given ("...를 삭제할 수 없습니다." when they
// stay); otherwise reportName is taken as the file name. False ends the run.
bool ParseRptLayout(std::string_view memo, std::string_view reportName, int build,
                    const std::string& reportFolder, RptPageLayout& layout,
                    FileSweep* sweep = nullptr);

// The page form of the line-table reports: R = LINE part 1 (35) or, for
// landscape, part 2 (23) plus part 3 (1), not rounded to records; no record
// lines, dotted columns or size beside the description; band 80, or 120 on
// the plain page. A layout giving R below 4 is refused (kLayoutErrorText).
bool UseLineTablePages(RptPageLayout& layout, bool plainPage);
// The page form of the resource and work-unit summaries: one line per
// record (rows per page from LINE, not rounded to record lines), no dotted
// or spanning columns, no size beside the description, band 80,
// summaryTitles on.
void UseSummaryPages(RptPageLayout& layout);
// The part of a text from its first "(" to its first ")" inclusive; empty
// when either is missing.
std::string TextInParens(std::string_view text);

// 120 when a printed F-spec on line 1 has a group size above 1, else 80;
// always 80 for RPTB13.
int RptLayoutBandHeight(const RptPageLayout& layout);

struct RptPageGeometry {
    int paperWidth = 2100, paperHeight = 2970;
    int marginTop = 160, marginBottom = 0, marginLeft = 80, marginRight = 80;
    int left = 80, top = 160;
    int baseWidth = 1943; // W0
    int tableWidth = 0;
    int tableHeight = 0;
    int rowHeight = 0;
};

// The geometry of the layout's page; sets every column's right edge. Widths
// that sum past 100 % are taken as shares of the page's width.
RptPageGeometry ComputeRptGeometry(RptPageLayout& layout);

// A report font from a FONT-style value: face, size x 3 high,
// trunc((width% div 2) x height / 100) wide, colour, character set (129 when
// not all digits). Size and width are held within 0..kMaxRptFontSize and
// 0..kMaxRptFontWidth (the layout reader refuses values beyond them).
RptFont MakeRptFont(std::string_view value);

// A heading spread over `width`: (width div charWidth) div bytes - 1 blanks
// after every character but the last; unchanged when empty, when it starts
// with an ASCII letter, or when no blank fits.
std::string SpaceOutRptTitle(std::string_view text, int width, int charWidth);

// Rectangle and alignment of a label position 1..6 (11..16 alike); false
// for any other position.
bool GetRptLabelRect(int position, const RptPageGeometry& g, RptRect& rect, RptAlign& align);

// A label of a page: its position (1..6, 11..16), text and font; `within`,
// when given, the part of that position's band it keeps to, aligned by
// `withinAlign` (a text a painter puts beside the labels).
struct RptPageLabel {
    int position = 0;
    std::string text;
    RptFont font;
    std::optional<RptRect> within{};
    RptAlign withinAlign = RptAlign::Left;
};

// A label as it is drawn: its lines, each in its own rectangle, and the part
// of its band it covers. A label that fits beside the others is one line in
// its band, exactly where its position puts it; one that does not (`fit`)
// takes the room they leave, wrapped there, and a line still wider than its
// room is narrowed into it.
struct RptPlacedLabel {
    std::vector<std::pair<RptRect, std::string>> lines;
    RptAlign align = RptAlign::Left;
    RptFont font;
    bool fit = false;
    int bandTop = 0; // which band: the top of its band
    int spanLeft = 0, spanRight = 0;
};

// Places `text` in `band` with `align`, widths as the canvas measures them,
// on the room the labels already placed there leave (two character widths
// clear of each): the free stretch of the band that holds the label's
// anchor (its band's left end, middle or right end), else the one nearest
// to it. A text wider than that room wraps (WrapRptText) onto as many lines,
// a font's height apart, as the band's height holds, its lines as even as
// its words allow; what is still too wide is narrowed. Trailing blanks stay
// at the end of every line.
RptPlacedLabel FitRptLabel(RptCanvas& canvas, const RptRect& band, RptAlign align,
                           const std::string& text, const RptFont& font,
                           const std::vector<RptPlacedLabel>& placed);

// The labels of a page placed in the given order, each beside those before
// it: no label meets another. Each label leaves the labels after it in its
// band their room: their line where it is short, else their lines wrapped
// to the band's height, up to a quarter of the band each (a long title
// gives way, and the comment and company stay readable). The lines of a
// wrapped label keep clear of the table's rule. One for each label, with no
// lines for a label of no position or no text.
std::vector<RptPlacedLabel> PlaceRptLabels(RptCanvas& canvas, const RptPageGeometry& g,
                                           const std::vector<RptPageLabel>& labels);

// The page number in style 0..4; "" for any other style.
std::string RptPageNumberText(int style, int number);

} // namespace vyn::rpt
