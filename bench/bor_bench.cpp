// Memo interpretation in BOR mode against the amount interpreter, on the
// synthetic project of the calculation benchmark (calc_bench_support.h):
// every memo of a bill item, a unit-price analysis and their detail lines,
// each followed by three part statements (a sum of references, a group
// multiplied out and a named key written to the scratch table), is run once
// by EvalCostMemo and once by EvalBorBowMemo in BOR mode, expanding into
// the run's queue and BORFREE.DBF. Only the two calls are timed.
//
// Counters: bor_memo_lines_per_s (memo lines interpreted and expanded per
// second) and bor_memo_ratio_to_cost (BOR time over amount time on the same
// memos in the same run; the target is at most 2).
//
// BM_BorBowRuns: the BOR and the BOW run over the same project, each as the
// work window starts it (RunBorBowCalc, no error window), against one pass
// reading the same tables (vynbench::ReadAll: every list and detail record,
// every memo and each line's child row). Counters: bor_ratio_to_read and
// bow_ratio_to_read (run over read; target at most 2), bor_ms_per_item (the
// BOR run's time per bill item and unit-price analysis, the items it
// processes), bor_cpu_ratio_to_read / bow_cpu_ratio_to_read (the same
// ratios in CPU time of the process, steadier on a loaded machine),
// bor_peak_rss_mb (ru_maxrss of a child process that opens the
// project and runs BOR once; target at most 512).
//
// VYN_CALC_BENCH_SCALE=n divides every count by n (quick checks).
// VYN_BOR_BENCH_THREADS=n: the threads a run may use (the engine's bulk
// thread setting; unset: the cores left idle by the machine's load).
// VYN_BOR_BENCH_KEEP=folder keeps the runs' tables, lump-sum list and error
// list there, to compare two builds' results byte for byte.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "borbow/bormemo.h"
#include "borbow/borpass.h"
#include "borbow/bortables.h"
#include "calc/calcstate.h"
#include "calc/calcvars.h"
#include "calc/costmemo.h"
#include "calc_bench_support.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/memorefs.h"
#include "core/runflags.h"
#include "core/utils.h"
#include "platform/msgbox.h"
#include "xbase/parallel.h"

namespace {

using namespace vyn;
using Clock = std::chrono::steady_clock;

const char* const kPartLines = "\r\nMA = 2*MA(\"M00001\") + 10\r\n"
                               "LA = (LA(\"L00001\") + LA(\"L00002\"))*(1 + 1)\r\n"
                               "EQX = EQ(\"G00003\")*3";

// One project for both benchmarks; its folder goes at exit.
vynbench::BenchProject& Project() {
    if (const char* threads = std::getenv("VYN_BOR_BENCH_THREADS"))
        xbase::BulkThreadSetting() = static_cast<unsigned>(std::atoi(threads));
    static vynbench::BenchProject b("bor_bench");
    return b;
}

void BM_BorMemos(benchmark::State& state) {
    vynbench::BenchProject& b = Project();
    ScriptedMessages quiet;
    BorRunContext run;
    const std::string work = (b.dir / "TEMP").string();
    double bor = 0, cost = 0;
    long lines = 0, memos = 0;
    for (auto _ : state) {
        bor = cost = 0;
        lines = memos = 0;
        BeginCalc(b.p);
        CopyVariables("G->M");
        CopyVariables("M->N");
        CurPriceDec = 2;
        CurAmountDec = 0;
        if (!CreateBorTables(run, b.p, work)) state.SkipWithError("tables");
        std::string memo;
        std::vector<std::string> split;
        for (const auto& [listIndex, detailIndex, codeClass] :
             {std::tuple{TblNCode2, TblNCode1, ClassN}, {TblHCode2, TblHCode1, ClassH}}) {
            for (int t : {listIndex, detailIndex}) {
                TVynTable& rows = b.p.Table(t);
                for (rows.GoTop(); !rows.Eof(); rows.Skip(1)) {
                    ReadMemoQuiet(rows.Data(), "F_MEMO", memo);
                    if (Trim(memo).empty()) continue;
                    memo += kPartLines;
                    split.clear();
                    TextToLines(memo, split);
                    lines += long(split.size());
                    ++memos;
                    const bool list = t == listIndex;
                    LoadCodeFieldVariables(b.p, list ? "FILE2" : "FILE1", codeClass);
                    auto t0 = Clock::now();
                    EvalCostMemo(b.p, rows, codeClass, memo, nullptr, false, list, false);
                    cost += std::chrono::duration<double>(Clock::now() - t0).count();
                    LoadCodeFieldVariables(b.p, list ? "FILE2" : "FILE1", codeClass);
                    run.ResetMemoQueue();
                    t0 = Clock::now();
                    EvalBorBowMemo(run, b.p, rows, codeClass, "BOR", list, memo);
                    bor += std::chrono::duration<double>(Clock::now() - t0).count();
                    SavedVarList.clear();
                    GlobalVarList.clear();
                    if (memos % 1000 == 0) EmptyBorFreeTable(run);
                }
            }
        }
        FreeBorTables(run);
    }
    state.counters["memos"] = double(memos);
    state.counters["memo_lines"] = double(lines);
    state.counters["errors"] = double(CalcErrorList.size());
    for (size_t i = 0; i < CalcErrorList.size() && i < 5; ++i)
        std::fprintf(stderr, "%s\n", CalcErrorList[i].Text.c_str());
    state.counters["bor_s"] = bor;
    state.counters["cost_s"] = cost;
    state.counters["bor_memo_lines_per_s"] = bor > 0 ? double(lines) / bor : 0;
    state.counters["bor_memo_ratio_to_cost"] = cost > 0 ? bor / cost : 0;
}
BENCHMARK(BM_BorMemos)->Iterations(1)->Unit(benchmark::kSecond);

double Since(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// CPU time of this process (user and system) in seconds: steadier than the
// wall time on a machine that others load.
double CpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Minor page faults of this process so far.
double MinorFaults() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_minflt);
}

// One run as the BOR or BOW command makes it (the lump-sum list of a BOR
// run included).
bool Run(TProjInfo& project, const char* mode) {
    ScriptedMessages quiet;
    const bool bor = std::string(mode) == "BOR";
    if (bor) LumpSumList.emplace();
    const bool ok = RunBorBowCalc(project, mode, false);
    // With VYN_BOR_BENCH_KEEP the lump-sum list and the error list of the
    // run go beside the tables (see below).
    if (const char* keep = std::getenv("VYN_BOR_BENCH_KEEP")) {
        std::filesystem::create_directories(keep);
        std::ofstream out(std::filesystem::path(keep) / (std::string(mode) + "-LISTS.TXT"),
                          std::ios::binary);
        if (LumpSumList) out << LumpSumList->Text();
        for (const auto& e : CalcErrorList)
            out << e.Text << "\r\n";
    }
    LumpSumList.reset();
    return ok;
}

void BM_BorBowRuns(benchmark::State& state) {
    vynbench::BenchProject& b = Project();
    double read = 0, bor = 0, bow = 0, readCpu = 0, borCpu = 0, bowCpu = 0;
    double readFaults = 0, borFaults = 0;
    bool borOk = false, bowOk = false;
    for (auto _ : state) {
        auto t0 = Clock::now();
        double c0 = CpuSeconds();
        double f0 = MinorFaults();
        benchmark::DoNotOptimize(vynbench::ReadAll(b));
        read = Since(t0);
        readCpu = CpuSeconds() - c0;
        readFaults = MinorFaults() - f0;
        t0 = Clock::now();
        c0 = CpuSeconds();
        f0 = MinorFaults();
        borOk = Run(b.p, "BOR");
        bor = Since(t0);
        borCpu = CpuSeconds() - c0;
        borFaults = MinorFaults() - f0;
        t0 = Clock::now();
        c0 = CpuSeconds();
        bowOk = Run(b.p, "BOW");
        bow = Since(t0);
        bowCpu = CpuSeconds() - c0;
    }
    if (!borOk || !bowOk) {
        state.SetLabel("errors: " + std::to_string(CalcErrorList.size()));
        for (size_t i = 0; i < CalcErrorList.size() && i < 5; ++i)
            std::fprintf(stderr, "%s\n", CalcErrorList[i].Text.c_str());
    }
    // Peak memory of one BOR run in a child that opens the project itself.
    double rssMb = 0;
    if (pid_t pid = ::fork(); pid == 0) {
        TProjInfo child;
        child.SetProjPath(b.dir.string());
        child.Dir = b.dir.string();
        child.Open(true);
        ::_exit(Run(child, "BOR") ? 0 : 1);
    } else if (pid > 0) {
        int status = 0;
        rusage usage{};
        if (::wait4(pid, &status, 0, &usage) == pid) rssMb = double(usage.ru_maxrss) / 1024.0;
        state.counters["child_ok"] = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // VYN_BOR_BENCH_KEEP=folder: the result and scratch tables of the runs
    // copied there, to compare two builds' results.
    if (const char* keep = std::getenv("VYN_BOR_BENCH_KEEP")) {
        std::error_code ec;
        std::filesystem::create_directories(keep, ec);
        for (const char* name : {"PROJBOR.DBF", "PROJBOR.CDX", "PROJBOW.DBF", "PROJBOW.CDX",
                                 "TEMP/BORFREE.DBF", "TEMP/BORFREE.CDX"})
            std::filesystem::copy_file(
                b.dir / name, std::filesystem::path(keep) / std::filesystem::path(name).filename(),
                std::filesystem::copy_options::overwrite_existing, ec);
    }
    const double items = double(b.n.bills + b.n.analyses);
    state.counters["bor_ok"] = borOk;
    state.counters["bow_ok"] = bowOk;
    state.counters["read_s"] = read;
    state.counters["bor_s"] = bor;
    state.counters["bow_s"] = bow;
    state.counters["bor_ratio_to_read"] = read > 0 ? bor / read : 0;
    state.counters["bor_cpu_ratio_to_read"] = readCpu > 0 ? borCpu / readCpu : 0;
    state.counters["bow_cpu_ratio_to_read"] = readCpu > 0 ? bowCpu / readCpu : 0;
    state.counters["read_cpu_s"] = readCpu;
    state.counters["bor_cpu_s"] = borCpu;
    state.counters["read_minor_faults"] = readFaults;
    state.counters["bor_minor_faults"] = borFaults;
    state.counters["bow_ratio_to_read"] = read > 0 ? bow / read : 0;
    state.counters["bor_ms_per_item"] = items > 0 ? bor * 1000.0 / items : 0;
    state.counters["bor_peak_rss_mb"] = rssMb;
}
BENCHMARK(BM_BorBowRuns)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
