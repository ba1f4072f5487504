#pragma once
// The line-table reports: report tables of one record per printed line,
// created by their builders and filled from memos evaluated afresh in report
// mode. RPTB04 (calculation basis, "산  출  근  거") prints, for every
// analysis item of kind "F" or "A" in the print range, a heading with the
// item's amounts, the lines of its own memo and of its detail lines' memos
// with their amounts, rules and remarks, and a total row. Pages are painted
// by the engine's lineTable option (UseLineTablePages).

#include <functional>
#include <string>
#include <string_view>

#include "reports/framework/rptengine.h"
#include "reports/framework/rptlayout.h"

namespace vyn {
class TProjInfo;
class TVynTable;
} // namespace vyn

namespace vyn::rpt {

// What a line-table run takes besides project, folder, name and mode.
struct LineTableOptions {
    // The option dialog's "VYN 코드 대신 시설코드로 출력" switch.
    bool facilityCodes = false;
    // Shows the open pages and returns when the preview closes; unset: the
    // run ends after the build (headless).
    std::function<bool(TRptRun&)> preview;
    // The option dialog's work type (RPTB16): the bill item, blank-padded,
    // the Seq range of its lines and "수량이 0인 산출근거 출력 제외".
    std::string workType;
    int firstSeq = 0, lastSeq = 99999;
    bool zeroExcluded = true;
    // The open projects (RPTD11): their number and slot k (1-based); unset:
    // the program's project slots.
    std::function<int()> openCount;
    std::function<TProjInfo*(int slot)> slot;
};

// The state of one run of the module.
struct LineTableRun {
    std::string code;
    TProjInfo* project = nullptr;
    std::string workDir;
    std::string reportFolder;
    std::string memo;
    std::string fileName;
    RptPageLayout layout;
    int rowsPerPage = 36; // R: every record is one printed line
    std::string language; // RPTTYPE: "K" Korean, anything else English
    int pageCount = 1;
    bool plainPage = false;
    std::string opt1, opt2;
    // The print range: codes (SORT value "C") or appendix numbers.
    bool codeRange = true;
    std::string fromCode, toCode; // an empty to-code has no end
    int fromNo = 1, toNo = 1;
    // A memo evaluation reported faults: the fault rows end the table, which
    // is previewed and then deleted.
    bool faulted = false;
    LineTableOptions options;
    // The rows the build wrote to the report table, noted with their pages
    // as written: when they cover the table in page order, its pages are
    // found without an index.
    RptPageStarts pageStarts;
};

// The page step of the line-table builders: p the page, n the row counter.
struct LinePaging {
    int rowsPerPage = 36;
    int page = 1;
    int n = 1;
    // Off: a page skip ends the page also at a page's first row.
    bool guardSkip = true;
    // After a stored row: true when a filler row must open page `page`.
    bool Step() {
        ++n;
        if (rowsPerPage > 3 && n % (rowsPerPage - 3) == 0) {
            ++page;
            return true;
        }
        return false;
    }
    // A page skip (or the end of an item that starts pages of its own).
    void Skip() {
        if (!guardSkip || n != 1) {
            ++page;
            n = 1;
        }
    }
};

// The part of a text before its first "."; the whole text without one.
std::string CodeBeforeDot(std::string_view text);

// The remark of a memo line of RPTB04: `reference` is the line's rendered
// reference, `remarkChoice` 1 numbers, 2 codes, other none, `detailAll`
// a detail line's memo under OPT2 choice 1. Looked-up tables are put back
// on the order and record they were on.
std::string LineRemark(TProjInfo& project, std::string_view reference, int remarkChoice,
                       bool facilityCodes, bool detailAll);

// SORT's choice (returned) and its letter ("C": a code range) and the
// print range of PRINTSCOPE into the run.
int ReadLinePrintScope(LineTableRun& run);

// "# " and the appendix number (kinds "F", "A") or "N " and the sheet number
// of the analysis `code` (blank-padded to 12) in HCODE2; empty when absent.
std::string ItemNumberRemark(TProjInfo& project, const std::string& code);

// A design-change work table `workFile` in run.workDir: RPTB04's rows of
// `project` with F_HEAD on each header line (no amounts there), the code on
// the blank line after it and on the total line, every item on a page of
// its own, the walk from the first item of the order, no fault rows, the
// shared progress window with `caption`; remarks of resources keep their
// part suffix and F_REF keeps the code form beside a facility-code remark.
// Empty when built; when the table cannot be made or opened, the file and
// why.
std::string BuildDesignChangeTable(LineTableRun& run, TProjInfo& project, int sortChoice,
                                   int remarkChoice, int opt2Choice, const std::string& workFile,
                                   const std::string& caption);

// Reads RPTB04's options (SORT, PRINTSCOPE, F6, BIGO, OPT1, OPT2) from the
// run's layout memo, builds the table and finishes it: no row gives the
// empty-result message (false); otherwise the layout is stored in F_INIT.
bool PrepareRptB04(LineTableRun& run);
// Creates the report table run.fileName in the project's Report folder and
// fills it; false only when the table cannot be created.
bool BuildRptB04(LineTableRun& run, int sortChoice, int remarkChoice, int opt2Choice,
                 int opt1Choice);

// RPTB16, the calculation basis of one work type: RPTB04's rows for the
// items of kind "F" that the chosen lines of the work type name directly
// (WorkTypeAnalyses), in a table without F_SCODE; page skips end the page
// also at a page's first row.
bool PrepareRptB16(LineTableRun& run);
bool BuildRptB16(LineTableRun& run, int sortChoice, int remarkChoice, int opt2Choice,
                 int opt1Choice);
bool RunRptB16(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const LineTableOptions& options = {});

// The entry (mode 1 build, 0 view of the saved table `name`); false when
// nothing was built or shown.
bool RunRptB04(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const LineTableOptions& options = {});

// The run of every line-table report: the layout memo of run.code from
// RPTUSE, the parse, `prepare`, the page count and the preview (mode 1);
// mode 0 shows the saved table `name`. The files are deleted when `prepare`
// answers false, and after the preview when a fault cut the report short.
bool RunLineTable(LineTableRun& run, const std::string& name, int mode,
                  bool (*prepare)(LineTableRun&));
// Faults that did not stop a build (CalcErrorList) written to CalcErr.Txt of
// run.workDir and shown in the error-list window ("금액계산"); nothing when
// the list is empty.
void ListLineTableFaults(const LineTableRun& run);
// After a build: an empty report table gives the empty-result message
// (false); otherwise the layout memo goes into F_INIT of its first record.
bool FinishLineTable(LineTableRun& run);

// The delivered RPTB04 layout.
std::string LineTableB04Layout();
// The delivered RPTB16 layout.
std::string LineTableB16Layout();

using LineTableEntry = std::function<bool(TProjInfo& project, const std::string& workDir,
                                          const std::string& name, int mode)>;
// Hands RPTB04, RPTB05 and RPTB16 with their entries to `registerEntry`; `options` gives each run's
// options (read when the run starts).
void RegisterLineTableReports(
    const std::function<void(std::string_view code, LineTableEntry entry)>& registerEntry,
    const std::function<LineTableOptions()>& options);

} // namespace vyn::rpt
