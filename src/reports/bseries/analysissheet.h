#pragma once
// The analysis sheets of the bill series: every unit-price analysis as a
// sheet (RPTB03), the same with sub-sheet numbers (RPTB10), the sheets of one
// bill work type (RPTB14, RPTB15), the appendix-table summary (RPTB06) and
// the unit-conversion list of the analyses' material lines (RPTB12). One
// sheet builder serves the four sheet reports; the variants differ in the
// choice of sheets and their numbers.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "reports/bseries/billreports.h"

namespace vyn {
class TProjInfo;
class TVynTable;
} // namespace vyn

namespace vyn::rpt {

// What the sheet reports take besides the bill-series options: the option
// dialog's switches and the settings' operating-time decimals.
struct SheetOptions {
    bool sheetTotal = true;   // "호표 계 자동출력"
    bool zeroExcluded = true; // "수량이 0인 호표 출력 제외"
    std::string workType;     // chosen bill item (RPTB14, RPTB15), blank-padded
    int firstSeq = 0, lastSeq = 99999;
    int opDecimal = 7; // decimals of the actual operating time
    int opOption = 0;  // 0 cut, 1 round, 2 round up
};

// Number of list records (in the table's current order, from its first to its
// end) whose code begins with "H" and whose kind is "T" or "A". The table is
// left at its end.
int CountAnalysisSheets(TVynTable& analysisList);

// The number label of an analysis child on a sheet line: "품." + form for a
// child beginning with "H", else "부." + (form - sheet count), "부." alone when
// the form is empty or no number.
std::string AnalysisFormLabel(char childInitial, int sheetCount, std::string_view form);

// The analysis items one bill work type uses: the child codes of the bill
// item's detail lines (Seq within the range, both ends included) that are
// composite codes of HCODE2 whose kind passes `kindPasses` (zero-quantity
// lines left out when `zeroExcluded`), one level deep, sorted, each once, as
// read from HCODE2. NCODE1, NCODE2 and HCODE2 keep their order and record.
std::vector<std::string> WorkTypeAnalyses(TProjInfo& project, std::string_view workType,
                                          int firstSeq, int lastSeq, bool zeroExcluded,
                                          const std::function<bool(std::string_view)>& kindPasses);

// Builders over the run's open report table; false when nothing was written
// or the order could not be made.
bool BuildRptB03(BillRun& run, const SheetOptions& options);
bool BuildRptB10(BillRun& run, const SheetOptions& options);
bool BuildRptB14(BillRun& run, const SheetOptions& options);
bool BuildRptB15(BillRun& run, const SheetOptions& options);
bool BuildRptB06(BillRun& run);
bool BuildRptB12(BillRun& run);

// Entries (mode 1 build, 0 view).
bool RunRptB03(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const BillRunOptions& options = {}, const SheetOptions& sheet = {});
bool RunRptB10(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const BillRunOptions& options = {}, const SheetOptions& sheet = {});
bool RunRptB14(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const BillRunOptions& options = {}, const SheetOptions& sheet = {});
bool RunRptB15(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const BillRunOptions& options = {}, const SheetOptions& sheet = {});
bool RunRptB06(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const BillRunOptions& options = {});
bool RunRptB12(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const BillRunOptions& options = {});

// Hands the six codes with their entries to `registerEntry`; each run asks
// `billOptions` and `sheetOptions` for the switches of the moment.
using SheetEntry = std::function<bool(TProjInfo& project, const std::string& workDir,
                                      const std::string& name, int mode)>;
void RegisterAnalysisSheetReports(
    const std::function<void(std::string_view code, SheetEntry entry)>& registerEntry,
    const std::function<BillRunOptions()>& billOptions,
    const std::function<SheetOptions()>& sheetOptions);

// The delivered layouts of the six codes (code, layout memo).
std::vector<std::pair<std::string, std::string>> AnalysisSheetLayouts();

} // namespace vyn::rpt
