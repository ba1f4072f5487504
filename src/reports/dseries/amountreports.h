#pragma once
// The amount comparisons: RPTD01 ("금액 대비", every item of the print
// scope with its lines, per stage the amount and on line rows the unit
// price) and RPTD09 ("목록 금액 대비", the items alone, one amount per
// stage). Both walk the narrow work tables; a stage that lacks an item
// leaves its columns empty, not zero.

#include <functional>
#include <string>
#include <string_view>

#include "reports/dseries/comparerun.h"

namespace vyn::xbase {
class Table;
}

namespace vyn::rpt {

class CompareRow;

// The remark of a line's child analysis in the report project: with BIGO
// "C" its facility code (facilityCodes) or code without a leading "_",
// otherwise its item number; empty for a child that is no analysis there.
// `project` looks the child up in that project's analyses instead.
std::string LineItemRemark(CompareRun& run, std::string_view childCode,
                           TProjInfo* project = nullptr);

// The source's field of the same name into the row (F_DES with its level
// marks turned into blanks; a number field as a number).
void CopySameField(CompareRow& row, const std::string& field, const xbase::Table& src);
double SumOf3(const xbase::Table& t, const char* a, const char* b, const char* c);

// The highest stage whose columns the layout holds; a later stage with a
// project is left out after a message naming it.
int LimitPrintedStages(CompareRun& run, int firstTotSpec, int specStep);

bool BuildRptD01(CompareRun& run);
bool BuildRptD09(CompareRun& run);

bool RunRptD01(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const CompareRunOptions& options = {});
bool RunRptD09(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const CompareRunOptions& options = {});

// The delivered layout of a comparison code ("" when it has none), and the
// whole set added to the delivered catalogue.
std::string ComparisonLayout(std::string_view code);
void AddComparisonLayouts();

using CompareEntry = std::function<bool(TProjInfo& project, const std::string& workDir,
                                        const std::string& name, int mode)>;
// Hands the comparison codes (RPTD01, RPTD03 ...) to `registerEntry`; every run takes its options
// from `options` (the option dialog's switches at that moment).
void RegisterComparisonReports(
    const std::function<void(std::string_view code, CompareEntry entry)>& registerEntry,
    const std::function<CompareRunOptions()>& options);

} // namespace vyn::rpt
