#pragma once
// RPTB07, the appendix tables ("별          표"): every unit-price analysis
// of kind "A" in the print range becomes one table of text: a header line,
// the rendered memo of the item and those of its detail lines. A line
// table of three fields (F_MEMO, F_INIT, F_PAGE) painted on the plain page.

#include <string>

#include "reports/bseries/linetable.h"

namespace vyn::rpt {

// Reads SORT (1 code order, 2 appendix-number order; its letter "C" a code
// range), OPT1 (header: 1 "별표 - ", 2 "산근 - ", 3 the code, other none),
// OPT2 (1: every table on a new page) and PRINTSCOPE, builds the table and
// finishes it. Evaluation faults do not stop the build; they are listed in
// the calculation error list window afterwards.
bool PrepareRptB07(LineTableRun& run);
// Creates run.fileName in the project's Report folder and fills it; false
// only when the table cannot be created.
bool BuildRptB07(LineTableRun& run, int sortChoice, int headerStyle, int newPageChoice);
// The entry (mode 1 build, 0 view of the saved table `name`).
bool RunRptB07(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const LineTableOptions& options = {});

// The delivered RPTB07 layout.
std::string LineTableB07Layout();

} // namespace vyn::rpt
