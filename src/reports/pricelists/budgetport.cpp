#include "reports/pricelists/budgetport.h"

#include <utility>

namespace vyn {

namespace {

BudgetReportPort& Port() {
    static BudgetReportPort port;
    return port;
}

} // namespace

BudgetReportPort SetBudgetReportPort(BudgetReportPort port) {
    BudgetReportPort old = std::move(Port());
    Port() = std::move(port);
    return old;
}

const BudgetReportPort& CurrentBudgetReportPort() {
    return Port();
}

} // namespace vyn
