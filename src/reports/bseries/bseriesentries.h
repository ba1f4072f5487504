#pragma once
// The bill-series entries in the report registry's form: the program
// registers them once at start-up, e.g.
//
//     RegisterBillSeriesReports(vyn::rpt::RegisterRptEntry, billOptions, costOptions);

#include <functional>
#include <string>
#include <string_view>

#include "reports/bseries/billreports.h"
#include "reports/bseries/coststatement.h"

namespace vyn::rpt {

using BillEntry = std::function<bool(TProjInfo& project, const std::string& workDir,
                                     const std::string& name, int mode)>;

// Hands RPTB01, RPTB02, RPTB08 and RPTB13 with their entries to
// `registerEntry`; the options go to every run of those entries.
void RegisterBillSeriesReports(
    const std::function<void(std::string_view code, BillEntry entry)>& registerEntry,
    const BillRunOptions& options = {}, const CostStatementOptions& costOptions = {});

} // namespace vyn::rpt
