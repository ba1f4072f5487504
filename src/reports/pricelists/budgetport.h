#pragma once
// The construction budget statement's report table comes from the budget
// window (the cost-summary subsystem): it alone knows the statement it
// holds. The window fills this port while it can serve it; the statements
// RPTB09 and RPTB11 build only through it, and with the port empty they say
// "공사비예산서: 준비 중인 기능입니다." and build nothing.
//
// rptDbCreate(reportCode, projectFolder, fileName, layoutMemo): makes the
// report table fileName.DBF (no extension in the name) in the project's
// Report folder from the memo (CreateRptDataFile with no column specs: the
// CFIELD fields, F_PAGE, F_INIT), writes the header values TITLE1, TITLE2,
// DATE, RATE, MAN1, MAN2, MAN3 into the memo and appends one record per
// statement line (F_NUM 1, 2, ..., F_ITEM, F_COST, F_BIGO) in the work
// table's order (RKSBY for RPTB09, RKSBY2 otherwise). False after its own
// message.

#include <filesystem>
#include <functional>
#include <string>

namespace vyn {

struct BudgetReportPort {
    std::function<bool(const std::string& reportCode, const std::filesystem::path& projectFolder,
                       const std::string& fileName, std::string& layoutMemo)>
        rptDbCreate;
};

// Installs the port (an empty one empties it) and returns the one replaced.
BudgetReportPort SetBudgetReportPort(BudgetReportPort port);
const BudgetReportPort& CurrentBudgetReportPort();

} // namespace vyn
