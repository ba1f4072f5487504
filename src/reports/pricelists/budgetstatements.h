#pragma once
// The construction budget statements (공사비예산서) RPTB09 and RPTB11: the
// statement the budget window keeps (RKSBY for RPTB09, RKSBY2 for RPTB11)
// as a boxed title, the project name and the signatories, and the lines,
// each an item name with "￦" and its amount, in two columns. The report
// table is made by the budget window through the budget port
// (budgetport.h); the layout memo keeps the header values, so a statement
// viewed later shows what it was built with. The pages are painted by the
// statement's own painter: page 1 holds the title block and as many lines
// as fit, further lines go on following pages under a head row.

#include <string>
#include <vector>

#include "reports/framework/rptcanvas.h"
#include "reports/pricelists/pricelists.h"

namespace vyn::rpt {

// The page frame of a statement: origin, width and row height R (the table
// height less the 80 of the heading band, divided by the rows per page).
struct BudgetFrame {
    int left = 0, top = 0, width = 0, rowHeight = 0, rows = 35;
};

// Where the lines of a statement of n lines fall: for each page the index
// (from 0) of its first line and how many it holds. Page 1 holds rows - 7
// lines a column (bands 7 ..), a following page rows - 2 (bands 2 ..); a
// page's lines fill the left column with the first half, rounded up.
struct BudgetPageLines {
    int first = 0;
    int count = 0;
};
std::vector<BudgetPageLines> BudgetPages(int lines, int rowsPerPage);

// The line's text: the item name and "￦" right-aligned in 22 bytes (cut
// to 22 when longer), the amount with separators and its significant
// decimals right-aligned in 20 (nothing for 0), the rate note when given,
// two blanks and the remark when the table has one, and a blank.
std::string BudgetLineText(const std::string& item, double cost, const std::string& rateNote,
                           const std::string* remark);
// " (87.50%)" for a rate neither 0 nor 100 (at least two decimals), else "".
std::string BudgetRateNote(double rate);

// The title block of page 1 in bands 0 to 5 from the memo's TITLE1, TITLE2,
// DATE, MAN1, MAN2, MAN3.
void DrawBudgetTitleBlock(RptCanvas& canvas, const BudgetFrame& frame, const std::string& memo,
                          const RptFont& font);
// Paints page `page` of an open statement run (title block on page 1, the
// head row on the pages after it, the page's lines in two columns).
void DrawBudgetPage(TRptRun& run, RptCanvas& canvas, int page);
// Makes an open run paint as a statement: its painter and page count.
void UseBudgetPages(TRptRun& run);

bool RunRptB09(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const PriceListOptions& options = {});
bool RunRptB11(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const PriceListOptions& options = {});

// Hands RPTB09 and RPTB11 to `registerEntry` (options asked at each run).
void RegisterBudgetStatements(
    const std::function<void(std::string_view code, PriceListEntry entry)>& registerEntry,
    const std::function<PriceListOptions()>& options);

} // namespace vyn::rpt
