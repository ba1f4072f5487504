// Part of report_bench: the annex and road forms of the equipment-cost
// details over the synthetic project's equipment analyses:
//   periph_rows_per_s       RPTE04 and RPTE06 built headless: report rows
//                           written per second (page index included)
//   rpte06_pdf_pages_per_s  the RPTE06 table painted, four boxes a page, to PDF
// (the runner of the set is in report_bench_equip.h)

namespace {

void BM_EquipForms(benchmark::State& state) {
    RunEquipBenchSet(state, {"report_bench_rpte46",
                             {{"RPTE04", vyn::rpt::RunRptE04}, {"RPTE06", vyn::rpt::RunRptE06}},
                             "periph_rows_per_s",
                             "rpte06_pdf_pages_per_s",
                             "periph_rows",
                             "rpte06_pages"});
}
BENCHMARK(BM_EquipForms)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
