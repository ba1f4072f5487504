// Part of report_bench: the annex and road forms of the equipment-cost
// details over the synthetic project's equipment analyses:
//   periph_rows_per_s       RPTE04 and RPTE06 built headless: report rows
//                           written per second (page index included)
//   rpte06_pdf_pages_per_s  the RPTE06 table painted, four boxes a page, to PDF
#include "reports/framework/rptcatalog.h"
#include "reports/pricelists/equipreports.h"

namespace {

void BM_EquipForms(benchmark::State& state) {
    static vynbench::BenchProject b("report_bench_rpte46");
    vyn::ScriptedMessages messages;
    vyn::TProjInfo& p = b.p;
    const std::string work = (b.dir / "TEMP").string();
    fs::remove(fs::path(work) / "RPTUSE.DBF");
    fs::remove(fs::path(work) / "RPTUSE.FPT");
    vyn::rpt::CreateRptUse(work);
    for (const char* code : {"RPTE04", "RPTE06"})
        vyn::rpt::WriteWorkingRptMemo(work, code, vyn::rpt::EquipReportLayout(code));
    const std::string reports = vyn::rpt::RptFolder(vyn::rpt::RptProjectFolder(p));
    double buildSeconds = 0, pdfSeconds = 0;
    long rows = 0;
    int pages = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        const bool built = vyn::rpt::RunRptE04(p, work, "BENCH", vyn::rpt::kRptBuild) &&
                           vyn::rpt::RunRptE06(p, work, "BENCH", vyn::rpt::kRptBuild);
        buildSeconds += SecondsSince(t0);
        if (!built) {
            state.SkipWithError("build failed");
            return;
        }
        rows += ReportRows(reports, "P_RPTE04_BENCH") + ReportRows(reports, "P_RPTE06_BENCH");
        vyn::rpt::TRptRun run;
        if (!run.OpenPages(reports, "P_RPTE06_BENCH")) {
            state.SkipWithError("no pages");
            return;
        }
        run.layout.reportCode = "RPTE06";
        vyn::rpt::ApplyEquipReportOptions(run, &p);
        t0 = std::chrono::steady_clock::now();
        if (!vyn::rpt::SaveRptPdf(run, QString::fromStdString((folder / "rpte06.pdf").string())))
            state.SkipWithError("PDF failed");
        pdfSeconds += SecondsSince(t0);
        pages += run.TotalPages();
        run.ClosePages();
    }
    state.counters["periph_rows_per_s"] = double(rows) / buildSeconds;
    state.counters["rpte06_pdf_pages_per_s"] = double(pages) / pdfSeconds;
    state.counters["periph_rows"] = double(rows);
    state.counters["rpte06_pages"] = double(pages);
}
BENCHMARK(BM_EquipForms)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
