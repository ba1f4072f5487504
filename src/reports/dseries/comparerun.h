#pragma once
// The comparison reports: the same items of several open projects, one
// project per stage of a contract (initial design, design changes, progress
// payments), side by side. Every run has its own CompareRun: the report's
// code and project, its layout, the stage projects found in the open
// project slots, the report table and the walk's counters. The walk over
// the work tables (comparework.h) is one function; each report gives it
// hooks for its item rows and line rows.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "reports/framework/rptengine.h"
#include "reports/framework/rptlayout.h"
#include "reports/framework/rptoption.h"

namespace vyn {
class TProjInfo;
class TVynTable;
} // namespace vyn

namespace vyn::rpt {

inline constexpr int kMaxStages = 6;

class StageRecords;
class RowWriter;
class FileSweep;

// What a comparison run takes besides project, folder, name and mode.
struct CompareRunOptions {
    // The option dialog's "VYN 코드 대신 시설코드로 출력" switch.
    bool facilityCodes = false;
    // Shows the open pages and returns when the preview closes; unset: the
    // run ends after the build (headless).
    std::function<bool(TRptRun&)> preview;
    // The open projects: their number and slot k (1-based); unset: the
    // program's project slots.
    std::function<int()> openCount;
    std::function<TProjInfo*(int slot)> slot;
};

// Where a stage project's head and line tables stood before a build.
struct StagePosition {
    int headOrder = 0, lineOrder = 0;
    uint32_t headRecord = 0, lineRecord = 0;
};

struct CompareRun {
    std::string ReportCode;
    TProjInfo* ReportProject = nullptr;
    std::string WorkDir;
    std::string ReportFolder;
    std::string LayoutMemo;
    std::string ReportName; // without extension; empty: nothing is built
    TVynTable* ReportTable = nullptr;
    RptPageLayout Layout;

    int StageCount = 1;
    std::array<int, kMaxStages + 1> StageSlots{}; // by stage 1..6; 0 no project
    int HeadTableIndex = 3, LineTableIndex = 2;
    std::string Opt1, Opt2, Opt3, Bigo;
    int RowsPerPage = 36, RecordLineCount = 1, PageCount = 1;
    int RowInPage = 0, RowsWritten = 0;
    // The report table's rows as written, by page. Noted row after row by a
    // RowWriter's thread while the build's counts rows above: a cache line
    // of its own, else each would take the line from the other at every row.
    alignas(64) RptPageStarts PageStarts;
    alignas(64) std::array<StagePosition, kMaxStages + 1> SavedPositions{};
    int SavedStageCount = 0; // stages 1..n saved
    // Fill flags by column spec number 1..n (0 never, 9 item rows only).
    std::vector<int> FillFlags;
    CompareRunOptions Options;

    // The project of stage i; nullptr when it has none.
    TProjInfo* Stage(int i) const;
    // The fill flag of spec n; 0 for a spec the layout has not.
    int Flag(int n) const;
    // The stages the builder may print (see the builder's stage columns).
    int PrintedStages = kMaxStages;
    // During a walk: where the stages hold their heads and lines, with the
    // numbers kept of the lines (StageRecords::LineNumbers).
    const StageRecords* Records = nullptr;
    // While set, the report table's rows are written through it (RecordRows).
    RowWriter* Writer = nullptr;
    // Deletes the files the run replaces (the last build's report table,
    // the work tables) beside the build (FileSweep); unset: at once.
    FileSweep* Sweep = nullptr;
};

// The open projects as the run sees them.
int OpenStageCount(const CompareRun& run);
TProjInfo* OpenStageSlot(const CompareRun& run, int slot);

// Reads OPT1, OPT2, OPT3 and BIGO into the run and puts the family's page
// rules on the layout: printed titles (item name for part 15 "P"), the
// title band 120 when a printed spec is grouped, else 80, each cell in its
// column's colour without record-line specs, and the body options.
void ApplyComparisonLayout(CompareRun& run);
void ApplyComparisonPageOptions(RptPageLayout& layout);
// A page holds at least one whole record beside its header row.
bool ComparisonPagesFit(const RptPageLayout& layout);

// Stage count from PROJ part 6 and the stage slots from PROJLIST; the
// warning "<name>프로젝트가 현재 실행중이 아닙니다" for the first name no
// open project has (the later stages keep no project). RPTD04 and RPTD13
// build their stage legend into DES when DES is the delivered one.
bool ResolveStageProjects(CompareRun& run);

// Remembers (puts back) the order and record of each stage project's head
// and line tables, stages 1..count.
void SaveStagePositions(CompareRun& run, int count);
void RestoreStagePositions(CompareRun& run, int count);

// The fill flags of the layout's column specs: part 18, 0 for a spec not
// printed, spec 2 forced to 1 when the description carries its size.
// Without `sizeForcesSpec2` spec 2 keeps its own flag.
void MakeCompareFillFlags(CompareRun& run, bool sizeForcesSpec2 = true);

// The builder of a report: fills run.ReportTable; false when nothing was
// built.
using CompareBuilder = std::function<bool(CompareRun&)>;

// The comment the amount comparisons are delivered with: a label that a
// build completes with the current project's name.
inline constexpr const char* kCompareNameLabel = "공사명 : ";

// The entry of a comparison report: mode 1 builds (memo from RPTUSE.DBF in
// workDir, parse, stage projects, report table, builder, preview), any
// other mode re-opens the report table `name` and previews it. A comment
// that is the delivered label alone gets the project's name after it.
bool RunCompareReport(TProjInfo& project, const std::string& workDir, const std::string& name,
                      int mode, const CompareRunOptions& options, const std::string& code,
                      const CompareBuilder& build);

} // namespace vyn::rpt
