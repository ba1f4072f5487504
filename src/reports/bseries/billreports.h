#pragma once
// The bill-series reports: the cost-summary statement (RPTB01), the bill of
// quantities (RPTB02) and the premium bill (RPTB08). Each entry builds the
// report table from the project's tables under the report's layout memo
// (mode 1) or reopens a saved one (mode 0), and hands the open pages to the
// previewer of its options. The builders run on one BillRun per run.

#include <functional>
#include <string>
#include <vector>

#include "reports/framework/rptengine.h"
#include "reports/framework/rptlayout.h"

namespace vyn {
class TProjInfo;
class TVynTable;
} // namespace vyn

namespace vyn::rpt {

inline constexpr int kBillBuild = 1;
inline constexpr int kBillView = 0;

// What a bill-series run takes besides project, folder, name and mode.
struct BillRunOptions {
    // The option dialog's "VYN 코드 대신 시설코드로 출력" switch.
    bool facilityCodes = false;
    // Shows the open pages and returns when the preview closes; unset: the
    // run ends after the build (headless).
    std::function<bool(TRptRun&)> preview;
    // The premium statement's recalculation of BOQMOK/BOQNAE in the work
    // folder; false when it collected errors. Unset: RPTB08 is not ready.
    std::function<bool()> premiumRecalc;
    // Notice of a feature whose window is not there yet (caption + ": 준비 중인
    // 기능입니다."); unset: an information message.
    std::function<void(const std::string& text)> notReady;
};

// One column the builder may write: its field, the report table's field
// number and whether its fill flag is set.
struct BillColumn {
    std::string field;
    int target = -1;
    bool fill = false;
};

// The state of one run of the module.
struct BillRun {
    std::string code;
    TProjInfo* project = nullptr;
    std::string workDir;
    std::string reportFolder;
    RptPageLayout layout;
    TVynTable* report = nullptr;
    std::vector<BillColumn> columns; // printed columns, layout order
    int rowsPerPage = 36;            // R; a page holds R - 1 rows
    int pageCount = 1;
    std::string opt1, bigo;
    BillRunOptions options;

    int RowsOnPage() const { return rowsPerPage > 1 ? rowsPerPage - 1 : 1; }
};

// The layout of the module: no record-line specs, landscape 32 rows by
// default, no rounding to records, a line "4" column never joins its group,
// band 120/80 (80 for the cost statement), item titles of line "4" columns
// for RPTB01/02/03/08/10, the body rules of the bill series.
void ApplyBillSeriesLayout(RptPageLayout& layout);

// The fill flags of the run's printed columns (print flag part 18 as an
// integer, a text that is no number counts 0; F2 forced when the
// description carries the size); sets run.columns against the open table.
void MakeBillFillFlags(BillRun& run);

// The remark reference of an analysis: kind (J/A/F/T), BIGO value, first
// letter of its code, sheet number, appendix number and base number.
std::string FormatBillItemRef(std::string_view kind, std::string_view bigo, char firstLetter,
                              std::string_view sheetNo, std::string_view appendixNo, int baseNo);

// The build of a report of the module: the layout memo of run.code from
// RPTUSE.DBF in run.workDir, the file name from `name` (the old table
// deleted), the report table created and held for `build`; a false builder
// deletes the report's own files. False when nothing was built.
using BillBuilder = std::function<bool(BillRun&)>;
bool BuildBillReport(BillRun& run, const std::string& name, const BillBuilder& build);

// A whole run of a report of the module: mode 1 builds with `build` and
// shows the pages, mode 0 shows the saved table `name`.
bool RunBillReport(TProjInfo& project, const std::string& workDir, const std::string& name,
                   int mode, const BillRunOptions& options, const std::string& code,
                   const BillBuilder& build);

// Builders: the open report table of the run is filled; false when empty.
bool BuildRptB01(BillRun& run);
// mode 1 the bill of quantities, 0 the premium bill (BOQMOK/BOQNAE).
bool BuildRptB02(BillRun& run, int mode);

// Entries (mode 1 build, 0 view); false when nothing was shown or built.
bool RunRptB01(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const BillRunOptions& options = {});
bool RunRptB02(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const BillRunOptions& options = {});
bool RunRptB08(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const BillRunOptions& options = {});

} // namespace vyn::rpt
