#include "reports/bseries/bseriesentries.h"

namespace vyn::rpt {

void RegisterBillSeriesReports(
    const std::function<void(std::string_view code, BillEntry entry)>& registerEntry,
    const BillRunOptions& options, const CostStatementOptions& costOptions) {
    using Entry =
        bool (*)(TProjInfo&, const std::string&, const std::string&, int, const BillRunOptions&);
    const std::pair<const char*, Entry> entries[] = {
        {"RPTB01", RunRptB01}, {"RPTB02", RunRptB02}, {"RPTB08", RunRptB08}};
    for (const auto& [code, run] : entries)
        registerEntry(
            code, [run, options](TProjInfo& p, const std::string& workDir, const std::string& name,
                                 int mode) { return run(p, workDir, name, mode, options); });
    registerEntry("RPTB13", [costOptions](TProjInfo& p, const std::string& workDir,
                                          const std::string& name, int mode) {
        return RunRptB13(p, workDir, name, mode, costOptions);
    });
}

} // namespace vyn::rpt
