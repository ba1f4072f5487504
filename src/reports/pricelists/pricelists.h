#pragma once
// The price lists of a project's own price tables: labour prices (RPTA01,
// LCODE), material prices (RPTA02, MCODE), the material list with its
// price-book columns (RPTA03, MCODE) and expense prices (RPTA04, GCODE).
//
// Every entry of the unit works alike: mode 1 reads the code's layout memo
// from RPTUSE.DBF, makes the report table (one record per printed line,
// F_PAGE its page, the layout in F_INIT of the first record), fills it with
// the builder and shows the pages; mode 0 shows a report table saved
// earlier, its layout read back from F_INIT. A failed or empty build leaves
// no file of that name. Pages are painted by the framework's engine with the
// unit's options (ApplyPriceListOptions).

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "reports/framework/rptengine.h"
#include "reports/framework/rptlayout.h"

namespace vyn {
class TProjInfo;
class TVynTable;
} // namespace vyn

namespace vyn::rpt {

// What a run of the unit takes besides project, folder, name and mode.
struct PriceListOptions {
    // "VYN 코드 대신 시설코드로 출력": the code column shows F_SCODE.
    bool facilityCodes = false;
    // RPTA03: decimals of the price-book columns (0 "#,###" .. 3 "#,###.000").
    int priceBookDecimals = 3;
    // Shows the open pages and returns when the preview closes; unset: the
    // run ends after the build (headless).
    std::function<bool(TRptRun&)> preview;
};

// The page state of the unit: one per run, held by the entry.
struct RptPageState {
    std::string code;
    TProjInfo* project = nullptr;
    std::string workDir;
    std::string reportFolder;
    RptPageLayout layout; // memo, column tables, rows per page, file name
    TVynTable* report = nullptr;
    int bandHeight = 80;
    int pageCount = 1;
    // By F-spec number 1..20: the column position (0 hidden) and the print
    // flag (part 18 as a number; 0 leaves the column blank).
    std::array<int, kMaxFSpecs + 1> positions{};
    std::array<int, kMaxFSpecs + 1> flags{};
    std::array<std::string, kMaxFSpecs + 1> fields{}; // part 8, upper case
    PriceListOptions options;

    // Lines a page holds: rows per page less the heading row, at least one
    // whole item.
    int BodyLines() const;
};

// The memo key of the RPTA03 price-book decimals a report was built with,
// so that a saved report is painted as it was.
inline constexpr const char* kPriceBookDecimals = "CSDEC";

// The unit's engine options on a run about to be shown: band height (120
// for RPTA03), the labels' trailing blank only for positions "3" and "6",
// and RPTA03's price-book number format.
// `priceBookDecimals` serves a saved RPTA03 that holds none.
void ApplyPriceListOptions(TRptRun& run, int priceBookDecimals = 3);

// Column positions and print flags of the state's layout: a spec shown at a
// position of 0 or beyond the column count of FIELDCOUNT counts as hidden;
// a hidden spec's flag is cleared; spec 3 (the size) is flagged when the
// description carries it.
void MakePriceListFlags(RptPageState& state);

// The comment of RPTA04 for the price columns on item lines 1.. (column
// numbers 1..3): "경비단가 (1단:단가1, 2단:단가3)".
std::string ExpenseListComment(const std::vector<int>& columnOfLine);

// Builders: fill the open report table of the state; false when nothing
// was written (after "인쇄범위내에 Data가 없습니다...").
bool BuildRptA01(RptPageState& state);
bool BuildRptA02(RptPageState& state);
bool BuildRptA03(RptPageState& state);
bool BuildRptA04(RptPageState& state);
// RPTA05: the unit-price analyses (HCODE2) in their groups 산출근거, 호표 or
// 품셈, and with the "BF" numbering 부표, each group from a new page.
bool BuildRptA05(RptPageState& state);
// RPTA06: each analysis (or bill item, OPT2 "NP") as a head line and its
// detail lines, F_HEAD the fixed-width line, F_TAIL how the quantity came.
bool BuildRptA06(RptPageState& state);

// Entries (mode 1 build and show, 0 show the saved table `name`); false
// when nothing was built or shown.
bool RunRptA01(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const PriceListOptions& options = {});
bool RunRptA02(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const PriceListOptions& options = {});
bool RunRptA03(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const PriceListOptions& options = {});
bool RunRptA04(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const PriceListOptions& options = {});
bool RunRptA05(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const PriceListOptions& options = {});
bool RunRptA06(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const PriceListOptions& options = {});

// The entry of any code of the unit's table (RPTA01.., and the codes whose
// builders live beside it); an unknown code runs as RPTA01.
bool RunPriceListCode(std::string_view code, TProjInfo& project, const std::string& workDir,
                      const std::string& name, int mode, const PriceListOptions& options = {});

// Hands every code of the unit (RPTA01..RPTA07, RPTS01, RPTS02, RPTQ99) to
// `registerEntry`; `options` is asked at every run
// (the option dialog's switches of that moment).
using PriceListEntry = std::function<bool(TProjInfo& project, const std::string& workDir,
                                          const std::string& name, int mode)>;
void RegisterPriceListReports(
    const std::function<void(std::string_view code, PriceListEntry entry)>& registerEntry,
    const std::function<PriceListOptions()>& options);

} // namespace vyn::rpt
