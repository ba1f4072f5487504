#pragma once
// The design changes by stage lines. RPTD04 ("설계변경 (상하)") prints every
// item and line of the print scope as a record of one row per stage, each
// row with that stage's amounts and the change against the stage above.
// RPTD13 ("설계변경 (종합)") pairs up to six stages as plan and change of
// the first, second and third design change and puts two overall rows in
// front of the stage rows: the sums of the plan stages 1, 3, 5 and of the
// change stages 2, 4, 6. Both walk the wide work tables; a stage without
// a project holds nothing.

#include <string>
#include <string_view>

#include "reports/dseries/comparerun.h"

namespace vyn::rpt {

// F_MA + F_LA + F_EQ of the current record of stage `stage`'s table
// `tableIndex`; suffix "0": the unit prices F_MA0 + F_LA0 + F_EQ0.
double GetStageAmount(const CompareRun& run, int stage, int tableIndex, std::string_view suffix);

// BIGO "G", "N" or "O": column spec 13 prints the text field F_DES2 with
// its leading blanks.
void UseRemarkTextColumn(RptPageLayout& layout, std::string_view bigo);

bool BuildRptD04(CompareRun& run);
bool BuildRptD13(CompareRun& run);

bool RunRptD04(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const CompareRunOptions& options = {});
bool RunRptD13(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const CompareRunOptions& options = {});

} // namespace vyn::rpt
