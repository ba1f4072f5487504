#pragma once
// The summary reports of one target item: RPTC01 (소요자원 집계, the
// item's BOR lines) and RPTC02 (공종물량 집계, its BOW lines), written into
// the report table and paged by the report framework's engine in its
// summary form (title records as the comment label, print flags, one
// font). Mode 1 builds and shows, mode 0 shows a saved report table; an
// empty build says so and leaves no file.

#include <functional>
#include <string>

#include "borbow/borreport.h"

namespace vyn {
class TProjInfo;
} // namespace vyn

namespace vyn::rpt {

class TRptRun;

struct BorSummaryOptions {
    // The target item (the report window's row under the cursor).
    std::string target;
    // RPTC01: the composite codes below an item for the lump-sum list;
    // unset: the list stays empty.
    TableBorReportSource::Collect collect;
    // Steps of the build (false stops it); unset: never stops.
    std::function<bool()> step;
    // Shows the open pages; unset: headless.
    std::function<bool(TRptRun&)> preview;
};

inline constexpr const char* kNoDataInRange =
    "인쇄범위내에 Data가 없습니다.\r인쇄범위 및 Data를 확인해 주십시요";

// The builders the entries call: the report lines of the target item of
// the options, lastLine lines a page below its title (RPTC01: the first
// pass stops at the options' step or the progress window's Cancel; RPTC02:
// in the order of the layout's SORT).
std::vector<BorRptLine> BOR_RPT(TProjInfo& project, const BorSummaryOptions& options, int lastLine);
std::vector<BorRptLine> BOW_RPT(TProjInfo& project, const BorSummaryOptions& options, int lastLine,
                                int order);

bool RunRptC01(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const BorSummaryOptions& options);
// The order is the second field of the layout's SORT (1 by code, else numbered).
bool RunRptC02(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const BorSummaryOptions& options);

// The delivered layout memos of RPTC01 and RPTC02 and their installation in
// the catalogue.
std::string BorSummaryLayout();
std::string BowSummaryLayout();
void AddBorSummaryLayouts();

} // namespace vyn::rpt
