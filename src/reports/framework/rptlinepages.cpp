// The page form of the line-table reports (the layout side; the painting is
// the engine's lineTable option).

#include "core/utils.h"
#include "platform/msgbox.h"
#include "reports/framework/rptlayout.h"
#include "reports/framework/rptlib.h"

namespace vyn::rpt {

bool UseLineTablePages(RptPageLayout& L, bool plainPage) {
    const std::string line = GetRptInfoValue(L.memo, kLine);
    const int heading = GetRptFieldInt(3, line, kDefaultHeadingRows);
    L.rowsPerPage = (L.orientation == 'P' ? GetRptFieldInt(1, line, kDefaultRowsPortrait)
                                          : GetRptFieldInt(2, line, kDefaultRowsLandscape)) +
                    heading;
    if (L.rowsPerPage < 4) {
        ShowMessage(MsgKind::Warning, kLayoutErrorText);
        return false;
    }
    L.recordLines = 1;
    L.lineSpecCount = 0;
    L.sizeInDescription = false;
    for (RptPageColumn& c : L.columns) {
        c.dotted = false;
        c.spansRecord = false;
    }
    L.bandHeight = plainPage ? 120 : 80;
    L.options.bandHeight = L.bandHeight;
    L.options.lineTable = true;
    L.options.plainPage = plainPage;
    return true;
}

std::string TextInParens(std::string_view text) {
    const size_t open = text.find('(');
    const size_t close = text.find(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return {};
    return std::string(text.substr(open, close - open + 1));
}

} // namespace vyn::rpt
