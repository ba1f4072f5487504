#pragma once
// The manager's prints: the project list of a tree node (landscape) and the
// register sheet of one project (portrait), laid out in 0.1 mm on the report
// canvas from the printable area's top-left corner.
//
// The printable area is the paper less an unprintable margin of 5 mm on
// every side. The list's columns share the printable width less the 10 mm
// indent, so the table ends at the printable edge.

#include <functional>
#include <string>
#include <vector>

#include "reports/framework/rptcanvas.h"

namespace vyn {

class TProjectTree;

// Pages ready to paint.
struct ProjectPrint {
    bool landscape = false;
    int pages = 1;
    std::function<void(rpt::RptCanvas& canvas, int page)> draw;
};

// One line of the project list as printed.
struct ProjListLine {
    std::string code, des, loc, basis, norec, lastd, remark;
};

inline constexpr int ProjListLinesPerPage = 25;

// The codes of a node in print order: the root, the whole register in code
// order; a major category, the projects of its minor categories category
// after category in tree order; a minor category, its projects in tree order.
std::vector<std::string> ProjectCodesOfNode(const TProjectTree& tree, int node);
// The title of the list of a node ("PROJECT LIST (전 체)" for the root).
std::string ProjectListTitle(const TProjectTree& tree, int node);
// The register rows of the codes (codes not registered are left out).
std::vector<ProjListLine> ReadProjListLines(const std::vector<std::string>& codes);
// "yyyymmdd" as "yyyy.mm.dd"; other texts as they are (trimmed).
std::string FormatListDate(const std::string& stored);

ProjectPrint ProjectListPrint(const std::string& title, std::vector<ProjListLine> lines);
// The register sheet of the code; only the top rule when not registered.
ProjectPrint ProjectSheetPrint(const std::string& code);

} // namespace vyn
