// Part of report_bench: the unit-price analysis and equipment-cost reports
// over the calculation benchmarks' synthetic project (15,000 analyses,
// 1,000 equipment analyses, divided by VYN_CALC_BENCH_SCALE):
//   rpte_rows_per_s         RPTA05, RPTA06 and RPTE03 built headless: report
//                           rows written per second (page index included)
//   rpte03_pdf_pages_per_s  the RPTE03 table painted by its own page painter
//                           to PDF
#include "reports/framework/rptcatalog.h"
#include "reports/pricelists/equipreports.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

using EquipRunner = bool (*)(vyn::TProjInfo&, const std::string&, const std::string&, int,
                             const vyn::rpt::PriceListOptions&);

// One set of equipment reports: built headless with their runners each
// iteration (rows counted), then the table of the last one painted to PDF.
struct EquipBenchSet {
    const char* project;
    std::vector<std::pair<std::string, EquipRunner>> reports;
    const char *rowsPerS, *pagesPerS, *rowsTotal, *pagesTotal;
};

void RunEquipBenchSet(benchmark::State& state, const EquipBenchSet& set) {
    static std::map<std::string, std::unique_ptr<vynbench::BenchProject>> projects;
    auto& slot = projects[set.project];
    if (!slot) slot = std::make_unique<vynbench::BenchProject>(set.project);
    vynbench::BenchProject& b = *slot;
    vyn::ScriptedMessages messages;
    vyn::TProjInfo& p = b.p;
    const std::string work = (b.dir / "TEMP").string();
    fs::remove(fs::path(work) / "RPTUSE.DBF");
    fs::remove(fs::path(work) / "RPTUSE.FPT");
    vyn::rpt::CreateRptUse(work);
    for (const auto& [code, run] : set.reports) {
        const std::string memo = vyn::rpt::EquipReportLayout(code);
        vyn::rpt::WriteWorkingRptMemo(work, code,
                                      memo.empty() ? vyn::rpt::PriceListLayout(code) : memo);
    }
    const std::string reports = vyn::rpt::RptFolder(vyn::rpt::RptProjectFolder(p));
    const std::string painted = set.reports.back().first;
    const std::string paintedFile = "P_" + painted + "_BENCH";
    double buildSeconds = 0, pdfSeconds = 0;
    long rows = 0;
    int pages = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        bool built = true;
        for (const auto& [code, run] : set.reports)
            built = built && run(p, work, "BENCH", vyn::rpt::kRptBuild, {});
        buildSeconds += SecondsSince(t0);
        if (!built) {
            state.SkipWithError("build failed");
            return;
        }
        for (const auto& [code, run] : set.reports)
            rows += ReportRows(reports, "P_" + code + "_BENCH");
        vyn::rpt::TRptRun run;
        if (!run.OpenPages(reports, paintedFile)) {
            state.SkipWithError("no pages");
            return;
        }
        run.layout.reportCode = painted;
        vyn::rpt::ApplyEquipReportOptions(run, &p);
        t0 = std::chrono::steady_clock::now();
        const fs::path pdf = folder / (painted + ".pdf");
        if (!vyn::rpt::SaveRptPdf(run, QString::fromStdString(pdf.string())))
            state.SkipWithError("PDF failed");
        pdfSeconds += SecondsSince(t0);
        pages += run.TotalPages();
        run.ClosePages();
    }
    state.counters[set.rowsPerS] = double(rows) / buildSeconds;
    state.counters[set.pagesPerS] = double(pages) / pdfSeconds;
    state.counters[set.rowsTotal] = double(rows);
    state.counters[set.pagesTotal] = double(pages);
}

void BM_EquipReports(benchmark::State& state) {
    RunEquipBenchSet(state, {"report_bench_rpte",
                             {{"RPTA05", vyn::rpt::RunRptA05},
                              {"RPTA06", vyn::rpt::RunRptA06},
                              {"RPTE03", vyn::rpt::RunRptE03}},
                             "rpte_rows_per_s",
                             "rpte03_pdf_pages_per_s",
                             "rpte_rows",
                             "rpte03_pages"});
}
BENCHMARK(BM_EquipReports)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
