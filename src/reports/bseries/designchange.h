#pragma once
// RPTD11, the design change by calculation basis ("산출근거설계변경"): the
// calculation basis of the changed-price project set line by line against
// that of the initial design. Both projects' line tables are built into the
// work tables RPT1.DBF (changed) and RPT2.DBF (initial design); the merge
// prints every changed line and, under each line with an amount or a code
// reference, a second line with the initial design's amounts in
// parentheses and the referenced resource's initial unit price.

#include <string>
#include <string_view>

#include "reports/bseries/linetable.h"

namespace vyn::rpt {

// The cost portion after the first "." of a reference: 1 "M", 2 "L",
// 3 "E" (either case); 0 without "." or with another text.
int SuffixPortion(std::string_view text);
// The first character, upper-cased, may begin a bill-item code (A-D, a
// digit).
bool IsBillCodeText(std::string_view text);

// One project's work table `workFile` from the layout's letters (SORT "C"
// code order, "N" number order; BIGO "N" numbers, "C" codes; OPT2 "B" every
// line memo, "NB" without kind-A items and "*" lines, other the item memo
// only). Empty when built; when the table cannot be made or opened, the
// file and why (for ShowWorkTableFault).
std::string BuildRptD11Project(LineTableRun& run, TProjInfo& project,
                               const std::string& sortLetter, const std::string& bigoLetter,
                               const std::string& opt2Letter, const std::string& workFile,
                               const std::string& caption);

// The report table run.fileName in the project's Report folder from the two
// work tables, paged at R - 2 (OPT1 "P": every item after the first on a
// page of its own with its spacer line). False when it cannot be made or
// the tables are not the same project's (message "두 프로젝트는 ...");
// a write that failed raises RptWriteFailure (rptlib.h).
bool MergeDesignChangeTables(LineTableRun& run, TProjInfo& initialProject, TVynTable& initial,
                             TVynTable& changed, const std::string& caption,
                             const std::string& opt1Letter);

// PROJLIST parts 1 (initial design) and 2 (changed prices; blank: slot 1),
// the work tables, the merge and the finish.
bool PrepareRptD11(LineTableRun& run);
bool RunRptD11(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const LineTableOptions& options = {});

// The delivered RPTD11 layout.
std::string LineTableD11Layout();

} // namespace vyn::rpt
