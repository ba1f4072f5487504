#pragma once
// The delivered layouts of the bill-series reports: the columns, page and
// options each code starts with before the user changes them in the option
// dialog.

#include <string>
#include <string_view>

namespace vyn::rpt {

// The delivered layout memo of RPTB01, RPTB02, RPTB08 or RPTB13; empty for
// any other code.
std::string BillSeriesLayout(std::string_view code);
// Adds those layouts, the analysis sheets' and the calculation basis' to
// the delivered catalogue (once).
void AddBillSeriesLayouts();

} // namespace vyn::rpt
