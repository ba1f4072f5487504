#pragma once
// The direct list print: a plain text dump of a range of list items of the
// open project (bill, unit-price analysis, equipment-cost analysis items with
// their detail lines and memos, or take-off items with their memos), printed
// page by page without a report table or layout. Lines lie on one fixed
// 600-dpi grid of the A4 portrait page (y from 200, +140 for the first line
// of a block, +100 for a continuation, x = 10), 51 lines a page, whatever
// the device, so every printer and PDF shows the same pages.

#include <string>

#include "reports/framework/rptcanvas.h"

namespace vyn {
class TProjInfo;
}

namespace vyn::rpt {

class RptPageSink;

// List kinds (the head and detail tables).
enum MPrintKind {
    kMPrintBill = 1,      // NCODE2 / NCODE1
    kMPrintAnalysis = 2,  // HCODE2 / HCODE1
    kMPrintEquipment = 3, // ECODE2 / ECODE1
    kMPrintTakeOff = 4,   // QCODE
};
// Content choice of the analysis list: 1 all, 2 calculation bases (F_TF not
// "T"), 3 unit-price sheets (F_TF "T").
enum MPrintContent { kMPrintAll = 1, kMPrintBases = 2, kMPrintSheets = 3 };

inline constexpr int kMPrintDpi = 600;
inline constexpr int kMPrintLinesPerPage = 51;
inline constexpr int kMPrintTop = 200;
inline constexpr int kMPrintLeft = 10;
// The grid's origin on the paper in 0.1 mm (as a printer's printable area
// lies inside the sheet), and the grid's usable height in dots (A4 less
// 5 mm above and 10 mm below).
inline constexpr int kMPrintOriginX = 150, kMPrintOriginY = 50;
inline constexpr int kMPrintGridHeight = 6661;

struct TMPrintRequest {
    int kind = kMPrintBill;
    int content = kMPrintAll;
    std::string start, end; // codes; an empty end runs to the last code
};

struct TMPrintResult {
    int pages = 0;
    int lines = 0; // texts drawn
    int heads = 0; // items printed
};

// The font of the list (a fixed-pitch face, 9 points).
RptFont MPrintFont();
// A grid position (600 dpi) in the canvas's 0.1 mm.
inline int MPrintUnits(int dots) {
    return (dots * 254 + kMPrintDpi / 2) / kMPrintDpi;
}

// Prints the range onto the sink's pages. The head table is left on the
// record (and order) it stood on.
TMPrintResult PrintMPrintList(TProjInfo& project, const TMPrintRequest& request, RptPageSink& sink);

} // namespace vyn::rpt
