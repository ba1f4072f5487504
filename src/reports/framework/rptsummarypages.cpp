// The page form of the resource and work-unit summaries (the layout side;
// the painting is the engine's summaryTitles option).

#include "reports/framework/rptlayout.h"
#include "reports/framework/rptlib.h"

namespace vyn::rpt {

void UseSummaryPages(RptPageLayout& L) {
    // Record-line specs are not read: rows per page are not rounded to them.
    const std::string line = GetRptInfoValue(L.memo, kLine);
    const int heading = GetRptFieldInt(3, line, kDefaultHeadingRows);
    L.rowsPerPage = (L.orientation == 'P' ? GetRptFieldInt(1, line, kDefaultRowsPortrait)
                                          : GetRptFieldInt(2, line, kDefaultRowsLandscape)) +
                    heading;
    if (L.rowsPerPage <= 0) L.rowsPerPage = 100;
    L.recordLines = 1;
    L.lineSpecCount = 0;
    L.sizeInDescription = false;
    for (RptPageColumn& c : L.columns) {
        c.dotted = false;
        c.spansRecord = false;
    }
    L.bandHeight = 80;
    L.options.bandHeight = 80;
    L.options.summaryTitles = true;
}

} // namespace vyn::rpt
