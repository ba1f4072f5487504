// Report page engine: a 2,000-page report table (the bill of a synthetic
// 20,000-item project, 35 lines a page) rendered to PDF.
//   pages_per_s       pages laid out, painted and written per second
//   rss_growth_ratio  peak RSS of a child rendering 2,000 pages over that of
//                     a child rendering 200 (pages are streamed, so the
//                     ratio stays near 1)
// The children are this program started again with --child.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdio>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "reports/framework/gui/rptoutput.h"
#include "reports/framework/rptengine.h"
#include "reports/framework/rptsample.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

constexpr int kPages = 2000;
constexpr int kLinesPerPage = 35;
const char* kTable = "P_RPTB01_BENCH";
fs::path folder;

bool Render(const std::string& dir, int pages, const std::string& pdf) {
    vyn::rpt::TRptRun run;
    if (!run.OpenPages(dir, kTable)) return false;
    run.layout.options.bandHeight = vyn::rpt::RptLayoutBandHeight(run.layout);
    run.Relayout();
    return vyn::rpt::SaveRptPdf(run, QString::fromStdString(pdf), 1, pages);
}

// The process's own peak RSS (VmHWM, KiB).
long PeakRss() {
    FILE* f = std::fopen("/proc/self/status", "r");
    long kb = -1;
    char line[256];
    while (f && std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
    if (f) std::fclose(f);
    return kb;
}

// Peak RSS (KiB) of a child rendering `pages`, as the child measured it;
// -1 when it fails.
long ChildPeakRss(int pages) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string n = std::to_string(pages);
    const std::string out = (folder / ("child" + n + ".pdf")).string();
    const std::string dir = folder.string();
    char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>("--child"),
                    const_cast<char*>(dir.c_str()),  const_cast<char*>(n.c_str()),
                    const_cast<char*>(out.c_str()),  nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    long kb = -1;
    if (FILE* f = std::fopen((out + ".rss").c_str(), "r")) {
        if (std::fscanf(f, "%ld", &kb) != 1) kb = -1;
        std::fclose(f);
    }
    return kb;
}

void BM_ReportToPdf(benchmark::State& state) {
    const std::string pdf = (folder / "bench.pdf").string();
    for (auto _ : state)
        if (!Render(folder.string(), kPages, pdf)) state.SkipWithError("rendering failed");
    state.counters["pages_per_s"] =
        benchmark::Counter(double(kPages) * state.iterations(), benchmark::Counter::kIsRate);
    const long small = ChildPeakRss(200), large = ChildPeakRss(kPages);
    if (small <= 0 || large <= 0)
        state.SkipWithError("child run failed");
    else
        state.counters["rss_growth_ratio"] = double(large) / double(small);
}
BENCHMARK(BM_ReportToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 5 && std::string(argv[1]) == "--child") {
        QGuiApplication app(argc, argv);
        if (!Render(argv[2], std::stoi(argv[3]), argv[4])) return 1;
        FILE* f = std::fopen((std::string(argv[4]) + ".rss").c_str(), "w");
        if (!f) return 1;
        std::fprintf(f, "%ld\n", PeakRss());
        std::fclose(f);
        return 0;
    }
    folder = fs::temp_directory_path() / ("vyn_report_bench_" + std::to_string(getpid()));
    fs::create_directories(folder);
    if (!vyntest::WriteSampleReport(folder.string(), kTable, kPages * kLinesPerPage,
                                    vyntest::SampleRptMemo(), kLinesPerPage)) {
        fs::remove_all(folder);
        return 1;
    }
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(folder);
    return 0;
}
