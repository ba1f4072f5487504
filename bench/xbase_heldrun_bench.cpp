// What a held run costs that stores into every record of a table: bill
// lines (106 bytes a record, a memo field, no index) opened shared, one
// held run (Area::Hold ... Release, its syncs included) storing a number
// into each record in turn.
//
// BM_HeldNumberEveryRecord/n: the run over n records (one that says it
// moves no memo: Table::WritesNoMemo), in a child process
// that opens the table itself, so that its peak memory is the run's:
// `run_s` (wall), `cpu_s` (user and system), `sys_s` (system alone: page
// faults, system calls, copies in the kernel), `peak_rss_mb` (the child's
// ru_maxrss), `minor_faults`, `syncs` (fdatasync calls of the engine),
// `journal_mb` (bytes written to the run journal, *.RJ$), `unnamed_mb`
// (bytes written to files with no name: what the run keeps aside unsynced)
// and `read_calls` and `write_calls` (the run's read and write system
// calls, from /proc/self/io).
// Under valgrind --tool=callgrind --instr-atstart=no only the run is
// counted (its instructions: a figure machine load does not change).
//
// BM_HeldNumberKeepingFound/n: the same run not saying so, as a run that may
// write memos does (its stores keep the records as found).
// BM_ExclusiveNumberEveryRecord/n: the same stores in an exclusive session
// (the table opened alone, its close and syncs included).
//
// Runs that rewrite memos, over bill lines that each have one:
// BM_HeldMemoEveryRecord/n: a held run storing a number and a new memo into
// each record in turn (one commit each); BM_HeldNumbersThenMemos/n: one
// storing a number into every record, then a new memo into every record (as
// a renumbering that rewrites the formulas naming the numbers does): its
// memo writes journal the records as the run found them, under its number
// stores.
//
// The table is made once for each n and copied afresh for each run.
#include <benchmark/benchmark.h>

#include "journal_io.h"
#include "xbase/area.h"
#include "xbase/fileio.h"
#include "xbase/table.h"
#include "xbase_bench_support.h"

#include <sys/resource.h>
#include <sys/wait.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include "support/made.h"
#include <filesystem>
#include <string>

using namespace vyn::xbase;
namespace fs = std::filesystem;

namespace {

const fs::path& Folder() {
    return xbase_bench::ProgramFolder("vyn-xbase-heldrun-bench");
}

// The memo of record i (0 on): as made, or as a run rewrites it.
std::string MemoText(uint32_t i, bool rewritten) {
    return (rewritten ? "QTY = 2.5 * " : "QTY = ") + std::to_string(i % 97 + 11) + " * RATE3";
}

// The table of `rows` bill lines (`memos`: each with its memo), made once;
// a fresh copy of it.
std::string Copy(uint32_t rows, bool memos = false) {
    const fs::path made = Folder() / ((memos ? "MEMO" : "MADE") + std::to_string(rows) + ".DBF");
    if (!fs::exists(made)) {
        MADE(Table::Create(made.string(), xbase_bench::BillLine()));
        Area a;
        MADE(a.Open(made.string(), {.exclusive = true}));
        for (uint32_t i = 0; i < rows; ++i) {
            xbase_bench::AppendBillLine(a.table(), i);
            if (memos) MADE(a.table().WriteMemo(5, MemoText(i, false)));
            MADE(a.table().Commit());
        }
        MADE(a.Close());
    }
    const fs::path run = Folder() / "RUN.DBF";
    std::error_code ec;
    fs::remove(Folder() / "RUN.FPT", ec);
    fs::remove(Folder() / "RUN.RJ$", ec);
    fs::copy_file(made, run, fs::copy_options::overwrite_existing);
    fs::path memo = made;
    memo.replace_extension(".FPT");
    if (fs::exists(memo)) fs::copy_file(memo, Folder() / "RUN.FPT");
    ::sync();
    return run.string();
}

struct Figures {
    double run = 0, cpu = 0, sys = 0, rssMb = 0, reads = 0, writes = 0, faults = 0, syncs = 0,
           journalMb = 0, unnamedMb = 0;
    int ok = 0;
};

double SysOf(const rusage& u) {
    return double(u.ru_stime.tv_sec) + double(u.ru_stime.tv_usec) / 1e6;
}
double CpuOf(const rusage& u) {
    return double(u.ru_utime.tv_sec) + double(u.ru_utime.tv_usec) / 1e6 + SysOf(u);
}

enum class Run { NoMemo, KeepingFound, Exclusive, Memos, NumbersThenMemos };

// The run says it moves no memo, where the engine can say so (a build from
// before Table::WritesNoMemo measures the same run).
template <typename T> bool SaysNoMemo(T& table) {
    if constexpr (requires { table.WritesNoMemo(); })
        return table.WritesNoMemo();
    else
        return true;
}

// The run's stores into `t`: a number into each record, with its memo
// rewritten (`memo`).
bool StoreEach(Table& t, uint32_t rows, bool number, bool memo) {
    bool ok = true;
    for (uint32_t i = 0; ok && i < rows; ++i)
        ok = t.Go(i + 1) == Status::Ok &&
             (!number || t.PutInteger(1, int64_t(i % 97 + 11)) == Status::Ok) &&
             (!memo || t.WriteMemo(5, MemoText(i, true)) == Status::Ok) && t.Commit() == Status::Ok;
    return ok;
}

// The run in a child, its figures through a pipe.
Figures RunInChild(const std::string& path, uint32_t rows, Run run) {
    int p[2];
    if (::pipe(p) != 0) std::abort();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(p[0]);
        Figures f;
        rusage before{}, after{};
        Area a;
        const bool exclusive = run == Run::Exclusive;
        if (a.Open(path, {.exclusive = exclusive}) != Status::Ok) ::_exit(1);
        ::getrusage(RUSAGE_SELF, &before);
        const journal_io::Calls calls = journal_io::ProcessCalls();
        journal_io::Reset();
        const uint64_t syncs = SyncCount();
        const auto start = xbase_bench::Clock::now();
        CALLGRIND_START_INSTRUMENTATION;
        // Numbers only: a run that says so keeps no found images.
        bool ok =
            exclusive || (a.Hold() == Status::Ok && (run != Run::NoMemo || SaysNoMemo(a.table())));
        Table& t = a.table();
        if (run == Run::NumbersThenMemos)
            ok = ok && StoreEach(t, rows, true, false) && StoreEach(t, rows, false, true);
        else
            ok = ok && StoreEach(t, rows, true, run == Run::Memos);
        ok = (exclusive ? a.Close() : a.Release()) == Status::Ok && ok;
        CALLGRIND_STOP_INSTRUMENTATION;
        f.run = xbase_bench::Seconds(start);
        f.syncs = double(SyncCount() - syncs);
        const journal_io::Calls callsAfter = journal_io::ProcessCalls();
        f.reads = callsAfter.reads - calls.reads;
        f.writes = callsAfter.writes - calls.writes;
        ::getrusage(RUSAGE_SELF, &after);
        f.cpu = CpuOf(after) - CpuOf(before);
        f.sys = SysOf(after) - SysOf(before);
        f.faults = double(after.ru_minflt - before.ru_minflt);
        const journal_io::Written w = journal_io::Now();
        f.journalMb = w.journalMb;
        f.unnamedMb = w.unnamedMb;
        f.ok = ok ? 1 : 0;
        if (::write(p[1], &f, sizeof f) != ssize_t(sizeof f)) ::_exit(1);
        ::_exit(0);
    }
    ::close(p[1]);
    Figures f;
    if (::read(p[0], &f, sizeof f) != ssize_t(sizeof f)) f = {};
    ::close(p[0]);
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) == pid) f.rssMb = double(usage.ru_maxrss) / 1024.0;
    return f;
}

void HeldRun(benchmark::State& state, Run run) {
    const uint32_t rows = uint32_t(state.range(0));
    for (auto _ : state) {
        const std::string path = Copy(rows, run == Run::Memos || run == Run::NumbersThenMemos);
        const Figures f = RunInChild(path, rows, run);
        state.SetIterationTime(f.run);
        state.counters["run_s"] = f.run;
        state.counters["cpu_s"] = f.cpu;
        state.counters["sys_s"] = f.sys;
        state.counters["peak_rss_mb"] = f.rssMb;
        state.counters["minor_faults"] = f.faults;
        state.counters["syncs"] = f.syncs;
        state.counters["journal_mb"] = f.journalMb;
        state.counters["unnamed_mb"] = f.unnamedMb;
        state.counters["read_calls"] = f.reads;
        state.counters["write_calls"] = f.writes;
        state.counters["ok"] = f.ok;
    }
}

} // namespace

static void BM_HeldNumberEveryRecord(benchmark::State& state) {
    HeldRun(state, Run::NoMemo);
}
static void BM_HeldNumberKeepingFound(benchmark::State& state) {
    HeldRun(state, Run::KeepingFound);
}
static void BM_ExclusiveNumberEveryRecord(benchmark::State& state) {
    HeldRun(state, Run::Exclusive);
}
// Each run over 20,000, 200,000 and 800,000 records, three times.
static void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(20000)->Arg(200000)->Arg(800000)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(
        benchmark::kMillisecond);
}
static void BM_HeldMemoEveryRecord(benchmark::State& state) {
    HeldRun(state, Run::Memos);
}
static void BM_HeldNumbersThenMemos(benchmark::State& state) {
    HeldRun(state, Run::NumbersThenMemos);
}
BENCHMARK(BM_HeldNumberEveryRecord)->Apply(Sizes);
BENCHMARK(BM_HeldNumberKeepingFound)->Apply(Sizes);
BENCHMARK(BM_ExclusiveNumberEveryRecord)->Apply(Sizes);
BENCHMARK(BM_HeldMemoEveryRecord)->Apply(Sizes);
BENCHMARK(BM_HeldNumbersThenMemos)->Apply(Sizes);
