// Report preview: a saved 2,000-page report table (35 lines a page) turned
// through page by page in the preview window offscreen at zoom 100.
//   pages_per_s          pages drawn and shown per second
//   last_to_first_ratio  time to show page 2,000 over the time to show page
//                        1 (pages are reached through the page index, so
//                        the ratio stays near 1)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "reports/framework/gui/rptoutput.h"
#include "reports/framework/gui/rptpreview.h"
#include "reports/framework/rptengine.h"
#include "reports/framework/rptsample.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPages = 2000;
constexpr int kLinesPerPage = 35;
const char* kTable = "P_RPTB01_PREVIEW";
fs::path folder;

double ShowSeconds(vyn::rpt::TFM_Preview& preview, int page, int repeats) {
    using Clock = std::chrono::steady_clock;
    double total = 0;
    for (int i = 0; i < repeats; ++i) {
        preview.GoToPage(page == 1 ? 2 : 1); // away first, so the page is drawn anew
        QApplication::processEvents();
        const auto start = Clock::now();
        preview.GoToPage(page);
        QApplication::processEvents();
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    return total / repeats;
}

void BM_PreviewPages(benchmark::State& state) {
    vyn::rpt::TRptRun run;
    if (!run.OpenPages(folder.string(), kTable)) {
        state.SkipWithError("cannot open the report");
        return;
    }
    vyn::rpt::TFM_Preview preview;
    preview.OnDrawPage = [&run](int page) {
        return vyn::rpt::DrawRptPageToMetafile(run, page, 80.0);
    };
    preview.SetReport(1, run.TotalPages(), &run.Table(), run.layout.memo, 1);
    preview.show();
    QApplication::processEvents();
    for (auto _ : state) {
        for (int page = 1; page <= kPages; ++page) {
            preview.GoToPage(page);
            QApplication::processEvents();
        }
    }
    state.counters["pages_per_s"] =
        benchmark::Counter(double(kPages) * state.iterations(), benchmark::Counter::kIsRate);
    const double first = ShowSeconds(preview, 1, 20);
    const double last = ShowSeconds(preview, kPages, 20);
    state.counters["last_to_first_ratio"] = last / first;
    run.ClosePages();
}
BENCHMARK(BM_PreviewPages)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    folder = fs::temp_directory_path() / ("vyn_preview_bench_" + std::to_string(getpid()));
    fs::create_directories(folder);
    if (!vyntest::WriteSampleReport(folder.string(), kTable, kPages * kLinesPerPage,
                                    vyntest::SampleRptMemo(), kLinesPerPage)) {
        fs::remove_all(folder);
        return 1;
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(folder);
    return 0;
}
