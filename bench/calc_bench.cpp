// The whole-project calculation (Ctrl+F3, all classes, the bill's
// quantities updated from the take-offs, numbering in bill order) on a
// synthetic project made with a fixed seed: 20,000 list items (bill items,
// unit-price analyses nested six deep, 1,000 equipment analyses) and
// 200,000 detail lines of every child kind (labour, material, expense,
// lump-sum "G", nested analysis, equipment analysis, text lines), memos on
// a third of the lines and on every analysis, 4,000 take-off codes whose
// pass rewrites the stored results (F_QTYMEMO) of every fourth and the
// quantity of the others, JUNG.DBF and SANVAR.DBF rows.
//
// The project is made by vynbench::BenchProject (calc_bench_support.h).
//
// The case's argument multiplies every count but the resources' (1: 20,000
// list items; 4: 80,000).
//
// Each case calculates the project it made, then fresh copies of it as it
// was made (3 runs in all; VYN_CALC_BENCH_RUNS=n for n), each copy written
// to disk before its read pass. Its times are the runs' medians: on a
// shared machine one run of a second or so can be off by a third. A case
// past the first runs a fresh copy of the first case's project after each
// of its own runs and gives growth_from_1x, its run time over the median of
// those (run_1x_s): the two sizes measured side by side.
//
// Counters: ms_per_item (the run's time per list item), ratio_to_read (the
// run over a pass reading every list and detail record, every memo and each
// line's child row without computing, the tables held as the run holds
// them), run_s_min and run_s_max (the spread of the runs) and peak_rss_mb
// (ru_maxrss of a child process that opens the project and runs the
// calculation once); of the first run, run_read_calls and run_write_calls
// count the read and write system calls, run_minor_faults the minor page
// faults, run_sys_s the kernel CPU seconds (part of run_cpu_s),
// run_journal_mb the megabytes written to the run journals (*.RJ$),
// run_unnamed_mb those written to files with no name (see journal_io.h) and
// run_syncs the engine's syncs.
//
// VYN_CALC_BENCH_SCALE=n divides every count by n (quick checks).
// VYN_CALC_BENCH_KEEP=folder copies the calculated project there.
// VYN_PERF_CTL=fifo profiles the run alone: perf record -D -1
// --control=fifo:fifo ... is told "enable" as the run starts and "disable"
// as it ends. Under valgrind --tool=callgrind --instr-atstart=no the same
// marks start and stop the instrumentation: the instructions of the run
// alone, a count machine load does not change.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define VYN_BENCH_CALLGRIND 1
#endif

#include "calc/calcitem.h"
#include "calc/wholecalc.h"
#include "calc_bench_support.h"
#include "core/catalog.h"
#include "core/catalogcreate.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/memorefs.h"
#include "core/projinfo.h"
#include "core/tablehold.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "journal_io.h"
#include "platform/msgbox.h"
#include "xbase/fileio.h"
#include "xbase/settings.h"

namespace {

namespace fs = std::filesystem;
using namespace vyn;

using vynbench::BenchProject;

using vynbench::BenchForms;

using vynbench::ReadAll;

bool Calculate(TProjInfo& project) {
    ScriptedMessages messages;
    BenchForms forms(&messages);
    SetCalcRunForms(&forms);
    const bool ok = CalculateWholeProject(project);
    SetCalcRunForms(nullptr);
    return ok;
}

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// CPU time of the process so far (a loaded machine stretches wall time).
double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// System (kernel) CPU seconds of the process so far: page faults, system
// calls and the write-out the run starts.
double SystemSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) * 1e-6;
}

// Minor page faults of the process so far (first touches of mapped file
// pages and first writes to clean ones): machine load does not change them.
double MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_minflt);
}

// Tells a waiting perf (VYN_PERF_CTL) to start or stop recording, and
// callgrind (when the program runs under it) to start or stop counting.
void PerfControl(const char* what) {
#ifdef VYN_BENCH_CALLGRIND
    if (std::strcmp(what, "enable") == 0)
        CALLGRIND_START_INSTRUMENTATION;
    else
        CALLGRIND_STOP_INSTRUMENTATION;
#endif
    static int fd = -2;
    if (fd == -2) {
        const char* path = std::getenv("VYN_PERF_CTL");
        fd = path ? ::open(path, O_WRONLY) : -1;
    }
    if (fd >= 0) {
        std::string s = std::string(what) + "\n";
        (void)::write(fd, s.data(), s.size());
    }
}

// The first case's project as it was made, kept for the later cases' runs
// of it (empty: none).
fs::path g_made1x;
struct RemovedAtExit {
    ~RemovedAtExit() {
        std::error_code ec;
        if (!g_made1x.empty()) fs::remove_all(g_made1x, ec);
    }
} g_removeMade1x;

// One read pass and one run on an open project.
struct Measured {
    double read = 0, run = 0, readCpu = 0, runCpu = 0;
    journal_io::Calls io;
    double faults = 0, sys = 0;
    journal_io::Written written{};
    double syncs = 0;
    bool ok = false;
};
Measured Measure(TProjInfo& project) {
    Measured m;
    auto t0 = std::chrono::steady_clock::now();
    double c0 = CpuSeconds();
    benchmark::DoNotOptimize(ReadAll(project));
    m.read = Seconds(t0);
    m.readCpu = CpuSeconds() - c0;
    t0 = std::chrono::steady_clock::now();
    c0 = CpuSeconds();
    const journal_io::Calls io0 = journal_io::ProcessCalls();
    const double faults0 = MinorFaults();
    const double sys0 = SystemSeconds();
    journal_io::Reset();
    const uint64_t syncs0 = xbase::SyncCount();
    PerfControl("enable");
    m.ok = Calculate(project);
    PerfControl("disable");
    m.sys = SystemSeconds() - sys0;
    m.run = Seconds(t0);
    m.runCpu = CpuSeconds() - c0;
    const journal_io::Calls io1 = journal_io::ProcessCalls();
    m.io = {io1.reads - io0.reads, io1.writes - io0.writes};
    m.faults = MinorFaults() - faults0;
    m.written = journal_io::Now();
    m.syncs = double(xbase::SyncCount() - syncs0);
    return m;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t half = v.size() / 2;
    return v.size() % 2 ? v[half] : (v[half - 1] + v[half]) / 2;
}

// Runs per case (VYN_CALC_BENCH_RUNS, 3 unless set).
int Runs() {
    const char* s = std::getenv("VYN_CALC_BENCH_RUNS");
    const int n = s ? std::atoi(s) : 3;
    return n > 0 ? n : 1;
}

// A run on a fresh copy of a project as it was made, written to disk
// before its read pass (nullopt: the copy could not be made or opened).
std::optional<Measured> MeasureCopy(const fs::path& made, const fs::path& copy) {
    std::error_code ec;
    fs::copy(made, copy, fs::copy_options::recursive, ec);
    ::sync();
    std::optional<Measured> m;
    {
        TProjInfo p;
        p.SetProjPath(copy.string());
        p.Dir = copy.string();
        if (!ec && p.Open(true)) m = Measure(p);
        p.Open(false);
    }
    fs::remove_all(copy, ec);
    return m;
}

void BM_WholeProjectCalculation(benchmark::State& state) {
    const int times = int(state.range(0));
    BenchProject b("calc_bench", times); // its folder goes with it
    const int runs = Runs();
    // The runs after the first calculate copies of the project as it was
    // made.
    const std::string base = b.dir.string() + "_" + std::to_string(times);
    const fs::path made = base + "_made";
    std::error_code ec;
    if (runs > 1 || times == 1) {
        fs::copy(b.dir, made, fs::copy_options::recursive, ec);
        ::sync();
    }
    const bool first = times == 1 && !ec;
    // A later case runs the first case's project between its own runs: the
    // growth compares runs made side by side, whatever the machine does
    // meanwhile.
    const fs::path made1x = first ? fs::path() : g_made1x;
    std::vector<Measured> all, at1x;
    for (auto _ : state) {
        for (int r = 0; r < runs; ++r) {
            const std::optional<Measured> m =
                r == 0 ? std::optional<Measured>(Measure(b.p))
                       : MeasureCopy(made, base + "_" + std::to_string(r));
            if (m) all.push_back(*m);
            if (!made1x.empty())
                if (const std::optional<Measured> m1 =
                        MeasureCopy(made1x, base + "_1x_" + std::to_string(r)))
                    at1x.push_back(*m1);
        }
    }
    if (first)
        g_made1x = made;
    else
        fs::remove_all(made, ec);
    std::vector<double> reads, runTimes, readCpus, runCpus;
    bool ok = true;
    for (const Measured& m : all) {
        reads.push_back(m.read);
        runTimes.push_back(m.run);
        readCpus.push_back(m.readCpu);
        runCpus.push_back(m.runCpu);
        ok = ok && m.ok;
    }
    const double read = Median(reads), run = Median(runTimes);
    const double readCpu = Median(readCpus), runCpu = Median(runCpus);
    const Measured& firstRun = all.front();
    if (!ok) {
        state.SetLabel("errors: " + std::to_string(CalcErrorList.size()));
        if (std::getenv("VYN_CALC_BENCH_ERRORS")) {
            for (size_t i = 0; i < CalcErrorList.size() && i < 10; ++i)
                std::fprintf(stderr, "%s\n", CalcErrorList[i].Text.c_str());
        }
    }
    // VYN_CALC_BENCH_KEEP=folder keeps a copy of the calculated project (to
    // compare the results of two builds file by file).
    if (const char* keep = std::getenv("VYN_CALC_BENCH_KEEP")) {
        std::error_code ec;
        fs::copy(b.dir, keep, fs::copy_options::recursive | fs::copy_options::overwrite_existing,
                 ec);
    }
    // Peak memory of one run in a child that opens the project itself.
    double rssMb = 0;
    if (pid_t pid = ::fork(); pid == 0) {
        TProjInfo child;
        child.SetProjPath(b.dir.string());
        child.Dir = b.dir.string();
        child.Open(true);
        ::_exit(Calculate(child) ? 0 : 1);
    } else if (pid > 0) {
        int status = 0;
        rusage usage{};
        if (::wait4(pid, &status, 0, &usage) == pid) rssMb = double(usage.ru_maxrss) / 1024.0;
        state.counters["child_ok"] = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    state.counters["ms_per_item"] = run * 1000.0 / b.n.Items();
    state.counters["ratio_to_read"] = read > 0 ? run / read : 0;
    state.counters["peak_rss_mb"] = rssMb;
    state.counters["read_s"] = read;
    state.counters["run_s"] = run;
    state.counters["ratio_to_read_cpu"] = readCpu > 0 ? runCpu / readCpu : 0;
    state.counters["run_cpu_s"] = runCpu;
    state.counters["run_sys_s"] = firstRun.sys;
    state.counters["run_read_calls"] = firstRun.io.reads;
    state.counters["run_write_calls"] = firstRun.io.writes;
    state.counters["run_minor_faults"] = firstRun.faults;
    state.counters["run_journal_mb"] = firstRun.written.journalMb;
    state.counters["run_unnamed_mb"] = firstRun.written.unnamedMb;
    state.counters["run_syncs"] = firstRun.syncs;
    state.counters["runs"] = double(all.size());
    state.counters["run_s_min"] = *std::min_element(runTimes.begin(), runTimes.end());
    state.counters["run_s_max"] = *std::max_element(runTimes.begin(), runTimes.end());
    if (!at1x.empty()) {
        std::vector<double> runs1x;
        for (const Measured& m : at1x)
            runs1x.push_back(m.run);
        const double run1x = Median(runs1x);
        state.counters["run_1x_s"] = run1x;
        if (run1x > 0) state.counters["growth_from_1x"] = run / run1x;
    }
    if (!first && !made1x.empty()) { // the last case
        fs::remove_all(made1x, ec);
        g_made1x.clear();
    }
}
BENCHMARK(BM_WholeProjectCalculation)->Arg(1)->Arg(4)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
