#pragma once
// The progress payment RPTD02 ("기성 (일반)") and the quantity, unit price
// and amount comparisons: RPTD03 ("수량/단가/금액
// 대비"), RPTD05 ("금액 변경"), RPTD06 ("수량 변경"), RPTD10 ("전체/금회
// 기성"), RPTD12 ("수량/단가/금액 변경") and RPTD15 ("설계 변경 (좌우)").
// Each is the comparison walk with its own column map: which column spec
// takes a stage's quantity, unit price or amount, which ones the item row
// and the line row describe, and the derived columns (totals over the
// stages, or the change from stage 1 to stage 2) computed from the values
// as the row holds them.

#include <string>
#include <string_view>

#include "reports/dseries/comparerun.h"

namespace vyn::rpt {

// The builder of one of the seven codes; false for another code.
bool BuildChangeReport(CompareRun& run);

bool BuildRptD02(CompareRun& run);
bool BuildRptD03(CompareRun& run);
bool BuildRptD05(CompareRun& run);
bool BuildRptD06(CompareRun& run);
bool BuildRptD10(CompareRun& run);
bool BuildRptD12(CompareRun& run);
bool BuildRptD15(CompareRun& run);

// The common entry with the code ("RPTD03" ...).
bool RunChangeReport(std::string_view code, TProjInfo& project, const std::string& workDir,
                     const std::string& name, int mode, const CompareRunOptions& options = {});

bool RunRptD02(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const CompareRunOptions& options = {});
bool RunRptD03(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const CompareRunOptions& options = {});
bool RunRptD05(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const CompareRunOptions& options = {});
bool RunRptD06(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const CompareRunOptions& options = {});
bool RunRptD10(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const CompareRunOptions& options = {});
bool RunRptD12(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const CompareRunOptions& options = {});
bool RunRptD15(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const CompareRunOptions& options = {});

// True for the seven codes.
bool IsChangeReportCode(std::string_view code);

} // namespace vyn::rpt
