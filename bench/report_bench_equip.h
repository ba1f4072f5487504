// Part of report_bench: the unit-price analysis and equipment-cost reports
// over the calculation benchmarks' synthetic project (15,000 analyses,
// 1,000 equipment analyses, divided by VYN_CALC_BENCH_SCALE):
//   rpte_rows_per_s         RPTA05, RPTA06 and RPTE03 built headless: report
//                           rows written per second (page index included)
//   rpte03_pdf_pages_per_s  the RPTE03 table painted by its own page painter
//                           to PDF
#include "reports/framework/rptcatalog.h"
#include "reports/pricelists/equipreports.h"

namespace {

void BM_EquipReports(benchmark::State& state) {
    static vynbench::BenchProject b("report_bench_rpte");
    vyn::ScriptedMessages messages;
    vyn::TProjInfo& p = b.p;
    const std::string work = (b.dir / "TEMP").string();
    fs::remove(fs::path(work) / "RPTUSE.DBF");
    fs::remove(fs::path(work) / "RPTUSE.FPT");
    vyn::rpt::CreateRptUse(work);
    for (const char* code : {"RPTA05", "RPTA06", "RPTE03"}) {
        const std::string memo = vyn::rpt::EquipReportLayout(code);
        vyn::rpt::WriteWorkingRptMemo(work, code,
                                      memo.empty() ? vyn::rpt::PriceListLayout(code) : memo);
    }
    const std::string reports = vyn::rpt::RptFolder(vyn::rpt::RptProjectFolder(p));
    double buildSeconds = 0, pdfSeconds = 0;
    long rows = 0;
    int pages = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        const bool built = vyn::rpt::RunRptA05(p, work, "BENCH", vyn::rpt::kRptBuild) &&
                           vyn::rpt::RunRptA06(p, work, "BENCH", vyn::rpt::kRptBuild) &&
                           vyn::rpt::RunRptE03(p, work, "BENCH", vyn::rpt::kRptBuild);
        buildSeconds += SecondsSince(t0);
        if (!built) {
            state.SkipWithError("build failed");
            return;
        }
        rows += ReportRows(reports, "P_RPTA05_BENCH") + ReportRows(reports, "P_RPTA06_BENCH") +
                ReportRows(reports, "P_RPTE03_BENCH");
        vyn::rpt::TRptRun run;
        if (!run.OpenPages(reports, "P_RPTE03_BENCH")) {
            state.SkipWithError("no pages");
            return;
        }
        run.layout.reportCode = "RPTE03";
        vyn::rpt::ApplyEquipReportOptions(run, &p);
        t0 = std::chrono::steady_clock::now();
        if (!vyn::rpt::SaveRptPdf(run, QString::fromStdString((folder / "rpte03.pdf").string())))
            state.SkipWithError("PDF failed");
        pdfSeconds += SecondsSince(t0);
        pages += run.TotalPages();
        run.ClosePages();
    }
    state.counters["rpte_rows_per_s"] = double(rows) / buildSeconds;
    state.counters["rpte03_pdf_pages_per_s"] = double(pages) / pdfSeconds;
    state.counters["rpte_rows"] = double(rows);
    state.counters["rpte03_pages"] = double(pages);
}
BENCHMARK(BM_EquipReports)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
