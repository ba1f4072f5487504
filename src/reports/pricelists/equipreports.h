#pragma once
// The equipment-cost reports of a project:
// - RPTE01, the calculation basis (중기사용료 산출기초): the text template
//   Jung.jsg of SYSCOM with its markers ♬Q<field>♬ filled from the project's
//   JUNG.DBF, cut at "§" into the sections 경비, 노무비 and 재료비;
// - RPTE02, the equipment list (ECODE2), and RPTE05, the labour, material
//   and expense prices of the equipment analyses (JLME), each with a code or
//   number sub-cell in the description column and three rules a page;
// - RPTE03, RPTE04 and RPTE06, the equipment-cost details, through one
//   module (S_RptE03): three entries, one page renderer that hands each page
//   to the painter of the report code shown.
//
// Entries follow the price lists' pattern (pricelists.h): mode 1 builds from
// the working layout and shows, mode 0 shows a saved report table. Each
// report paints its own pages through the engine's page-painter hook; every
// option a painter needs is read from the layout memo of the report shown.

#include <functional>
#include <string>
#include <string_view>

#include "reports/pricelists/pricelists.h"

namespace vyn::xbase {
class Table;
}

namespace vyn::rpt {

// ---- RPTE01 ----

inline constexpr const char* kJungTemplateName = "Jung.jsg";
// The delivered template, CP949 text with CR LF line ends.
std::string JungTemplateText();
// Writes SYSCOM/Jung.jsg when it is missing (a user's own template is kept);
// false when it cannot be written.
bool InstallJungTemplate(const std::string& syscomDir);
// The template with every marker of a JUNG.DBF field replaced by the
// field's value (text as stored without trailing blanks, numbers in their
// short general form); markers naming no field stay as written.
std::string FillJungTemplate(std::string text, const xbase::Table& jung);

bool BuildRptE01(RptPageState& state);
bool RunRptE01(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const PriceListOptions& options = {});

// ---- RPTE02, RPTE05 ----

bool BuildRptE02(RptPageState& state);
bool BuildRptE05(RptPageState& state);
bool RunRptE02(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const PriceListOptions& options = {});
bool RunRptE05(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const PriceListOptions& options = {});
// RPTE05's comment by OPT2 and RPTTYPE ("중기 노임/자재/경비 단가" ...);
// the layout's DES for another choice.
std::string EquipPriceListComment(std::string_view memo);
// Decimals of a number by the row's F_TYPE and the column's number kind
// ("D" price, else amount): the QDEC... keys of the layout memo.
int GetRptRowDecimals(std::string_view memo, std::string_view rowType, char numberKind);

// ---- S_RptE03: RPTE03, RPTE04, RPTE06 ----

bool BuildRptE03(RptPageState& state);
// RPTE04, the annex form: items by annex number, a title per cost kind.
bool BuildRptE04(RptPageState& state);
// RPTE06, the road form: four boxed items a page, the machine line split
// into its two wear charges by the equipment-cost formulas. Takes the
// shared evaluator under the hold "RPTE06" and gives back its functions and
// variables as they were, also when a formula fails.
bool BuildRptE06(RptPageState& state);
// A column title spread over its cell, the part in parentheses kept as it
// is; a title beginning with a Latin letter unchanged.
std::string SpaceOutRptTitleE06(const std::string& title, int cellWidth, int charWidth);
bool RunRptE03(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const PriceListOptions& options = {});
bool RunRptE04(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const PriceListOptions& options = {});
bool RunRptE06(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const PriceListOptions& options = {});

// What a page painter of the equipment-cost details gets: the run, the
// canvas, the page and the number printed on it, and the report's project
// (the item bands look facility codes up in it; null when the report is
// shown without its project).
struct EquipPageContext {
    TRptRun& run;
    RptCanvas& canvas;
    int page;
    int printedNumber;
    TProjInfo* project;
};

// One form of the equipment-cost details: its code, title band height, row
// builder and page painter.
struct EquipDetailForm {
    const char* code;
    int bandHeight;
    bool (*build)(RptPageState&);
    void (*paint)(const EquipPageContext&);
};
const EquipDetailForm* EquipDetailFormOf(std::string_view code);
// The renderer of the module: the painter of the run's report code (nothing
// for another code).
void RenderEquipDetailPage(const EquipPageContext& page);
// RPTE03's page: items with their bands, two to a page.
void PrintRptBodyE03(const EquipPageContext& page);
// The layout memo key a build notes the facility-code switch in, so that
// a saved report shows the classification it was built with.
inline constexpr const char* kEquipFacilityKey = "SCODEOPT";

// The equipment reports' page painters on a run about to be shown.
void ApplyEquipReportOptions(TRptRun& run, TProjInfo* project = nullptr);

// Hands RPTE01 to RPTE06 to `registerEntry`.
void RegisterEquipReports(
    const std::function<void(std::string_view code, PriceListEntry entry)>& registerEntry,
    const std::function<PriceListOptions()>& options);

// The delivered layouts of RPTE01 to RPTE06.
std::string EquipReportLayout(std::string_view code);
void AddEquipReportLayouts();

} // namespace vyn::rpt
