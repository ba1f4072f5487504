#pragma once
// The yearly design change RPTD07 ("연  차  설  변"): up to six stage
// projects in two groups of three (stages 1-3 and 4-6), every item and line
// printed as one row per record line, each record line showing one group's
// quantities and amounts in three stage columns with the group's sums; the
// second record line may carry the difference of the two groups' amounts.
// The builder resolves its six stages itself and pages by record line.

#include <string>
#include <string_view>

#include "reports/dseries/comparerun.h"

namespace vyn::rpt {

bool BuildRptD07(CompareRun& run);

// The common entry; a re-open shows the saved table.
bool RunRptD07(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const CompareRunOptions& options = {});

// The delivered layout.
std::string YearlyChangeLayout();

} // namespace vyn::rpt
