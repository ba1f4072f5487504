// The amount comparison (RPTD01) built headless over three stage projects
// made from the shared synthetic 20,000-item bill (different seeds, the
// later stages dropping some items and adding others), set against one pass
// that reads every stage's head and line tables; its pages written to PDF,
// and the memory of a child process writing all pages against one writing
// a tenth of them.
// Counters: rptd01_rows_per_s, rptd01_ratio_to_read, rptd01_pdf_pages_per_s,
// rptd01_rss_growth_ratio; the quantity, unit price and amount comparison
// RPTD03 over the same stages: rptd03_rows_per_s, rptd03_ratio_to_read; the
// yearly design change RPTD07 (stages 1 and 2 in the first year, stage 3 in
// the second, two record lines an item) to PDF: rptd07_pdf_pages_per_s. The
// price escalation (RPTD08) and the multi-stage design change (RPTD13) run
// over four stage projects: rptd08_rows_per_s,
// rptd08_ratio_to_read, rptd13_pdf_pages_per_s, rptd13_rss_growth_ratio.
// Beside each ratio: the build's and the read pass's own wall and CPU seconds
// (<prefix>_build_s, _read_s, _build_cpu_s, _read_cpu_s), the ratio of
// their CPU times (<prefix>_cpu_ratio), steadier on a loaded machine, and
// the page faults of each (<prefix>_build_faults, _read_faults: minor ones,
// whatever thread took them, per build).
// DSERIES_BENCH_THREADS=<n>: the threads a build may use (the engine's bulk
// thread setting; unset: the cores left idle by the machine's load).
// DSERIES_BENCH_KEEP=<folder>: the report tables each build wrote (with their
// memo and index files when there) are copied there (to compare the output of
// two builds byte for byte).
#include <benchmark/benchmark.h>

#include "bench_app.h"
#include "pdf_rss.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <sys/resource.h>

#include "boq/boqfixture.h"
#include "platform/msgbox.h"
#include "reports/dseries/amountreports.h"
#include "reports/dseries/changereports.h"
#include "reports/dseries/escalation.h"
#include "reports/dseries/stagelines.h"
#include "reports/dseries/yearlychange.h"
#include "reports/framework/gui/rptoutput.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptoption.h"
#include "support/made.h"
#include "xbase/parallel.h"
#include "xbase/settings.h"
#include "xbase/table.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kStages = 4;

QGuiApplication& App() {
    return BenchApp<QGuiApplication>("dseries_bench");
}

// Stage s: seed s; from stage 2 on every 40th item dropped and one new
// item after every 25th.
std::vector<boqtest::Item> StageItems(int stage) {
    std::vector<boqtest::Item> items = boqtest::MakeItems(20000, 20, static_cast<unsigned>(stage));
    std::vector<boqtest::Item> out;
    for (size_t i = 0; i < items.size(); ++i) {
        boqtest::Item it = std::move(items[i]);
        it.ma = 1000.0 * stage + static_cast<double>(i);
        it.des = "항목";
        for (auto& l : it.lines) {
            l.des = "자재";
            l.ma0 = l.seq;
            l.ma = l.seq * 2.0 * stage;
        }
        if (stage > 1 && i % 40 == 39) continue;
        out.push_back(std::move(it));
        if (stage > 1 && i % 25 == 24) {
            boqtest::Item added;
            added.code = boqtest::ItemCode(static_cast<int>(i + 1) * 10 + 5);
            added.ma = 7;
            added.lines.push_back({10, "M1", "", 1, 0, 2, 0, 1, "", ""});
            out.push_back(std::move(added));
        }
    }
    return out;
}

struct StageProjects {
    std::filesystem::path dir;
    std::array<std::unique_ptr<vyn::TProjInfo>, kStages> stages;
    StageProjects() {
        vyn::xbase::EngineSettings().deleted = true;
        if (const char* threads = std::getenv("DSERIES_BENCH_THREADS"))
            vyn::xbase::BulkThreadSetting() = static_cast<unsigned>(std::atoi(threads));
        dir = std::filesystem::temp_directory_path() /
              ("dseries_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "WORK");
        for (int s = 1; s <= kStages; ++s) {
            auto p = std::make_unique<vyn::TProjInfo>();
            const auto folder = dir / ("S" + std::to_string(s));
            std::filesystem::create_directories(folder);
            MADE(boqtest::MakeProject(*p, folder.string(), StageItems(s)));
            p->Code = "ST" + std::to_string(s);
            stages[static_cast<size_t>(s - 1)] = std::move(p);
        }
        std::string memo = vyn::rpt::ComparisonLayout("RPTD01");
        vyn::rpt::SetRptInfoValue(memo, vyn::rpt::kProj, "1|1|0|1|4|3|");
        vyn::rpt::SetRptInfoValue(memo, vyn::rpt::kProjList, "ST1|ST2|ST3||||");
        const std::vector<vyn::FieldDef> f = {{"F_CODE", 'C', 10, 0}, {"F_MEMO", 'M', 10, 0}};
        const std::string use = (dir / "WORK" / "RPTUSE.DBF").string();
        MADE(vyn::TVynTable::CreateTableFile(use, vyn::FoxDriver, f));
        vyn::TVynTable t;
        MADE(t.OpenTable(Work(), "RPTUSE.DBF", "CDX"));
        for (const auto& [code, layout] : {std::pair<std::string, std::string>{"RPTD01", memo},
                                           {"RPTD08", FourStageLayout("RPTD08")},
                                           {"RPTD13", FourStageLayout("RPTD13")}}) {
            MADE(t.Data().Append());
            MADE(t.Data().PutString("F_CODE", code));
            MADE(t.Data().WriteMemo("F_MEMO", layout));
            MADE(t.Data().Commit());
        }
    }
    // The delivered layout fitted by the option dialog to the four stages;
    // RPTD13 limited to the first 500 items (some 2,000 pages).
    static std::string FourStageLayout(const char* code) {
        std::string memo = vyn::rpt::ComparisonLayout(code);
        vyn::rpt::RefitRptProjects(memo, code, {"ST1", "ST2", "ST3", "ST4"});
        if (std::string(code) == "RPTD13")
            vyn::rpt::SetRptInfoValue(memo, vyn::rpt::kPrintScope, "1|A00010|A05000|1|999999999|");
        return memo;
    }
    ~StageProjects() {
        for (auto& p : stages)
            p->Open(false);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string Work() const { return (dir / "WORK").string(); }
    vyn::TProjInfo& Report() { return *stages[0]; }
    vyn::rpt::CompareRunOptions Options() {
        vyn::rpt::CompareRunOptions o;
        o.openCount = [] { return kStages; };
        o.slot = [this](int k) { return stages[static_cast<size_t>(k - 1)].get(); };
        return o;
    }
};

// The process's CPU time in seconds (its threads' together).
double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The process's page faults so far (its threads' together).
double PageFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_minflt + u.ru_majflt);
}

// Wall and CPU seconds and page faults of the builds and of the read passes.
struct BuildTimes {
    double build = 0, read = 0, buildCpu = 0, readCpu = 0, buildFaults = 0, readFaults = 0;
    void Report(benchmark::State& state, const std::string& prefix) const {
        const double n = static_cast<double>(state.iterations());
        state.counters[prefix + "_build_faults"] = buildFaults / n;
        state.counters[prefix + "_read_faults"] = readFaults / n;
        state.counters[prefix + "_ratio_to_read"] = build / read;
        state.counters[prefix + "_build_s"] = build / static_cast<double>(state.iterations());
        state.counters[prefix + "_read_s"] = read / static_cast<double>(state.iterations());
        state.counters[prefix + "_build_cpu_s"] =
            buildCpu / static_cast<double>(state.iterations());
        state.counters[prefix + "_read_cpu_s"] = readCpu / static_cast<double>(state.iterations());
        state.counters[prefix + "_cpu_ratio"] = buildCpu / readCpu;
    }
};

StageProjects& Projects() {
    static StageProjects p;
    return p;
}

// One pass reading every stage's head and line tables in code order, each
// held like the build holds them.
__attribute__((noinline)) double ReadPass(StageProjects& p, int stages) {
    double sum = 0;
    for (int k = 0; k < stages; ++k) {
        auto& s = p.stages[static_cast<size_t>(k)];
        for (int index : {vyn::TblNCode2, vyn::TblNCode1}) {
            vyn::TVynTable& t = s->Table(index);
            MADE(t.Hold()); // read from the mapping, as the build does
            t.SetOrder(1);
            vyn::xbase::Table& d = t.Data();
            const int code = d.FieldIndex("F_CODE"), ma = d.FieldIndex("F_MA");
            for (t.GoTop(); !t.Eof(); t.Skip())
                sum += d.GetDouble(ma) + static_cast<double>(d.GetString(code).size());
            MADE(t.Release());
        }
    }
    return sum;
}

// The report table `file` (and its memo file) copied to DSERIES_BENCH_KEEP.
void KeepReport(const StageProjects& p, const std::string& file) {
    const char* keep = std::getenv("DSERIES_BENCH_KEEP");
    if (!keep || !*keep) return;
    namespace fs = std::filesystem;
    const fs::path folder = vyn::rpt::RptFolder(p.stages[0]->ProjPath);
    std::error_code ec;
    fs::create_directories(keep, ec);
    for (const std::string& name : {file, fs::path(file).replace_extension(".FPT").string(),
                                    fs::path(file).replace_extension(".CDX").string()})
        if (fs::exists(folder / name, ec))
            fs::copy_file(folder / name, fs::path(keep) / name,
                          fs::copy_options::overwrite_existing, ec);
}

using Entry = bool (*)(vyn::TProjInfo&, const std::string&, const std::string&, int,
                       const vyn::rpt::CompareRunOptions&);

// Builds `file` (the report "B") against a read pass of `stages` stages:
// rows per second of the build and its time over the read pass's.
void BuildAgainstRead(benchmark::State& state, Entry entry, const char* file, int stages,
                      const std::string& prefix) {
    StageProjects& p = Projects();
    vyn::ScriptedMessages msgs;
    int64_t rows = 0;
    BuildTimes times;
    for (auto _ : state) {
        const double c0 = CpuSeconds(), f0 = PageFaults();
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(ReadPass(p, stages));
        auto t1 = Clock::now();
        const double c1 = CpuSeconds(), f1 = PageFaults();
        MADE(entry(p.Report(), p.Work(), "B", 1, p.Options()));
        auto t2 = Clock::now();
        times.readFaults += f1 - f0;
        times.buildFaults += PageFaults() - f1;
        times.readCpu += c1 - c0;
        times.buildCpu += CpuSeconds() - c1;
        times.read += std::chrono::duration<double>(t1 - t0).count();
        times.build += std::chrono::duration<double>(t2 - t1).count();
        vyn::TVynTable r;
        r.OpenTable(vyn::rpt::RptFolder(p.Report().ProjPath), file, "CDX");
        rows += r.Data().Count();
        KeepReport(p, file);
    }
    state.counters[prefix + "_rows_per_s"] = double(rows) / times.build;
    times.Report(state, prefix);
}

// Writes the first 2,000 pages of the report "P" to PDF: pages a second,
// and a child's peak memory writing them all over one writing a tenth.
void PdfPages(benchmark::State& state, Entry entry, const std::string& prefix) {
    App();
    StageProjects& p = Projects();
    vyn::ScriptedMessages msgs;
    int64_t pages = 0;
    double writing = 0, rssRatio = 0;
    for (auto _ : state) {
        vyn::rpt::CompareRunOptions o = p.Options();
        o.preview = [&](vyn::rpt::TRptRun& run) {
            const int last = std::min(run.TotalPages(), 2000);
            const std::string pdf = (p.dir / (prefix + ".pdf")).string();
            auto t0 = Clock::now();
            vyn::rpt::SaveRptPdf(run, QString::fromStdString(pdf), 1, last);
            writing += std::chrono::duration<double>(Clock::now() - t0).count();
            pages += last;
            rssRatio = PdfRssGrowth(run, pdf, last);
            return true;
        };
        MADE(entry(p.Report(), p.Work(), "P", 1, o));
    }
    state.counters[prefix + "_pdf_pages_per_s"] = double(pages) / writing;
    state.counters[prefix + "_rss_growth_ratio"] = rssRatio;
}

void BM_RptD01(benchmark::State& state) {
    BuildAgainstRead(state, vyn::rpt::RunRptD01, "L_RPTD01_B.DBF", 3, "rptd01");
}
BENCHMARK(BM_RptD01)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_RptD01Pdf(benchmark::State& state) {
    PdfPages(state, vyn::rpt::RunRptD01, "rptd01");
}
BENCHMARK(BM_RptD01Pdf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Adds the layout of `code` with the stages of `list` to RPTUSE.DBF.
void AddStageLayout(StageProjects& p, const char* code, std::string memo, const std::string& list) {
    vyn::rpt::SetRptInfoValue(memo, vyn::rpt::kProjList, list);
    std::string proj = vyn::rpt::GetRptInfoValue(memo, vyn::rpt::kProj);
    vyn::rpt::SetRptField(6, proj, std::to_string(kStages));
    vyn::rpt::SetRptInfoValue(memo, vyn::rpt::kProj, proj);
    vyn::TVynTable t;
    MADE(t.OpenTable(p.Work(), "RPTUSE.DBF", "CDX"));
    MADE(t.Data().Append());
    MADE(t.Data().PutString("F_CODE", code));
    MADE(t.Data().WriteMemo("F_MEMO", memo));
    MADE(t.Data().Commit());
}

void BM_RptD03(benchmark::State& state) {
    StageProjects& p = Projects();
    AddStageLayout(p, "RPTD03", vyn::rpt::ComparisonLayout("RPTD03"), "ST1|ST2|ST3||||");
    BuildAgainstRead(state, vyn::rpt::RunRptD03, "L_RPTD03_B.DBF", 3, "rptd03");
}
BENCHMARK(BM_RptD03)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_RptD07Pdf(benchmark::State& state) {
    App();
    StageProjects& p = Projects();
    vyn::ScriptedMessages msgs;
    AddStageLayout(p, "RPTD07", vyn::rpt::YearlyChangeLayout(), "ST1|ST2||ST3|||");
    int64_t pages = 0;
    double writing = 0;
    for (auto _ : state) {
        vyn::rpt::CompareRunOptions o = p.Options();
        o.preview = [&](vyn::rpt::TRptRun& run) {
            const int last = std::min(run.TotalPages(), 2000);
            const std::string pdf = (p.dir / "d07.pdf").string();
            auto t0 = Clock::now();
            vyn::rpt::SaveRptPdf(run, QString::fromStdString(pdf), 1, last);
            writing += std::chrono::duration<double>(Clock::now() - t0).count();
            pages += last;
            return true;
        };
        MADE(vyn::rpt::RunRptD07(p.Report(), p.Work(), "P", 1, o));
    }
    state.counters["rptd07_pdf_pages_per_s"] = double(pages) / writing;
}
BENCHMARK(BM_RptD07Pdf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
void BM_RptD08(benchmark::State& state) {
    BuildAgainstRead(state, vyn::rpt::RunRptD08, "L_RPTD08_B.DBF", kStages, "rptd08");
}
BENCHMARK(BM_RptD08)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_RptD13Pdf(benchmark::State& state) {
    PdfPages(state, vyn::rpt::RunRptD13, "rptd13");
}
BENCHMARK(BM_RptD13Pdf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
