#pragma once
// The construction cost statement (RPTB13): the items of the automatic cost
// summary in template order with the subtotals of material, labour and
// expense costs, each with its share of the total and its rate basis; one
// page, rows stretched to fill it, the group labels written down their rows.

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "reports/bseries/billreports.h"
#include "reports/framework/rptcanvas.h"
#include "reports/framework/rptlayout.h"

namespace vyn::rpt {

// One entry of the automatic cost summary's item list.
struct CostStatementItem {
    std::string variable; // "A", "B", "C", "ABC" fixed rows; first letter the group
    std::string name;
    double amount = 0;
};

// The item list of the open automatic cost-summary window: bottom row first
// (the first entry is the total), and the rate-basis text of a variable.
struct CostItemSource {
    std::vector<CostStatementItem> items;
    std::function<std::string(const std::string& variable)> formatRateRefs;
    // The bill item the summary was built from ("[A001] 토공"); empty: none named.
    std::string headTitle;
};

// The statement as painted: the layout, every row's texts by layout column
// and the cell plan (rule flags by row and column).
struct CostStatementPage {
    RptPageLayout layout;
    RptPageGeometry geometry;
    std::vector<std::vector<std::string>> cells; // row, layout column: the printed text
    std::vector<std::string> bimok1, bimok2;     // per row, trimmed
    std::vector<std::vector<char>> vRule, hRule; // row, column: 1 draw
    int planRows = 1;                            // rows + 1
    int bimok1Col = -1, bimok2Col = -1, bimokCol = -1;
    std::string reportFolder; // the folder of the statement's table
};

// The statement's comment when its layout gives none: "공사명 : ", the
// project's title, the bill item the summary covers (when named) and the
// day in brackets.
std::string CostStatementHeading(const TProjInfo& project, const std::tm& day,
                                 const std::string& headTitle = {});

// The share of the total in per cent with two decimals, rounded half away
// from zero; false when the total is 0.
bool CostShare(double amount, double total, double& share);

// "1,234,567" from the number's own digits (sign and decimals kept).
std::string CostAmountText(double amount);

// Writes the statement rows into the run's open report table; false when
// there is no item list or no row was written.
bool BuildRptB13(BillRun& run, const CostItemSource* source);

// Reads the statement's table `folder`/`fileName`.DBF and plans its cells;
// false when it cannot be read.
bool LoadCostStatement(const std::string& folder, const std::string& fileName,
                       CostStatementPage& page);
// The cell plan of the rows (kinds 8, 1, 2, 4, 0).
void PlanCostStatementCells(CostStatementPage& page);
// Paints the one page.
void DrawCostStatementPage(const CostStatementPage& page, RptCanvas& canvas);

struct CostStatementOptions {
    // The automatic cost summary's items; unset or false: nothing to print.
    std::function<bool(CostItemSource& source)> items;
    // Shows the page and returns when the preview closes; unset: headless.
    std::function<bool(CostStatementPage& page)> preview;
};

bool RunRptB13(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const CostStatementOptions& options = {});

} // namespace vyn::rpt
