#pragma once
// RPTB05, the quantity take-off ("수  량  산  출"): every take-off item of
// QCODE with its memo evaluated afresh in report mode, one row per output
// line with its quantity. The evaluated quantities are written back into
// QCODE. A line table of eight fields painted by the engine's framed
// line-table page.

#include <string>

#include "reports/bseries/linetable.h"

namespace vyn::rpt {

// Reads SORT (1 code, 2 description, other physical order), the remark
// choice (F3 part 4, 0 counting 2) and OPT1 (1: a new page per item), builds
// the table and finishes it.
bool PrepareRptB05(LineTableRun& run);
// Creates run.fileName in the project's Report folder and fills it; false
// only when the table cannot be created.
bool BuildRptB05(LineTableRun& run, int sortChoice, int remarkChoice, int newPageChoice);
// The entry (mode 1 build, 0 view of the saved table `name`).
bool RunRptB05(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const LineTableOptions& options = {});

// The delivered RPTB05 layout.
std::string LineTableB05Layout();

} // namespace vyn::rpt
