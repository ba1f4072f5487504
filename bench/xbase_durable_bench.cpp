// What durability costs: bill lines (a CDX tag on the code, a memo each) in
// a table opened shared.
//
// BM_HeldAppendsWithMemos/n: one held run (Area::Hold ... Release, its syncs
// included) appending n rows, each with a memo: `rows_per_s` and
// `syncs_per_run` (fdatasync calls of the engine, File layer's count).
// BM_HeldMemoRewrites/n: one held run giving each of n rows a longer memo.
// BM_SingleCommits/kind/exclusive: single commits of one cell of a random
// row, unheld (kind 0: a number cell, 1: the key cell, 2: a memo saved),
// each timed alone: `median_ms`, `p99_ms`, `syncs_per_commit`, and
// `memo_grew_kb` (what the memo file grew by, its close included); beside
// the same commits on the table opened exclusive (stored at its flush, not
// counted here).
#include <benchmark/benchmark.h>

#include "xbase/area.h"
#include "xbase/fileio.h"
#include "xbase/table.h"
#include "xbase_bench_support.h"

#include "support/made.h"
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using namespace vyn::xbase;
namespace fs = std::filesystem;

namespace {

using xbase_bench::Clock;
using xbase_bench::Seconds;

const fs::path& Folder() {
    return xbase_bench::ProgramFolder("vyn-xbase-durable-bench");
}

// A fresh bill-line table with a tag on the code and `rows` rows with memos.
std::string Fresh(const char* name, uint32_t rows) {
    const std::string path = (Folder() / name).string();
    std::error_code ec;
    fs::remove(fs::path(path).replace_extension(".CDX"), ec);
    MADE(Table::Create(path, xbase_bench::BillLine()));
    Area a;
    MADE(a.Open(path, {.exclusive = true}));
    int o = 0;
    MADE(a.IndexTag("", "CODE", "F_CODE", "", false, false, o));
    for (uint32_t i = 0; i < rows; ++i) {
        xbase_bench::AppendBillLine(a.table(), i);
        MADE(a.table().WriteMemo(5, std::string(200, char('a' + i % 26))));
        MADE(a.table().Commit());
    }
    MADE(a.Close());
    return path;
}

// One held run of `rows` rows over the table at `path` opened shared, row
// i given by `row(table, i)`, timed with its release.
template <typename Row>
void HeldRun(benchmark::State& state, const std::string& path, uint32_t rows, Row row) {
    Area a;
    MADE(a.Open(path, {}));
    const uint64_t syncs = SyncCount();
    const auto start = Clock::now();
    MADE(a.Hold());
    for (uint32_t i = 0; i < rows; ++i) {
        row(a.table(), i);
        MADE(a.table().Commit());
    }
    MADE(a.Release());
    const double s = Seconds(start);
    state.counters["rows_per_s"] = rows / s;
    state.counters["syncs_per_run"] = double(SyncCount() - syncs);
    state.SetIterationTime(s);
}

} // namespace

static void BM_HeldAppendsWithMemos(benchmark::State& state) {
    const uint32_t rows = uint32_t(state.range(0));
    const std::string memo(200, 'm');
    for (auto _ : state)
        HeldRun(state, Fresh("APPEND.DBF", 0), rows, [&](Table& t, uint32_t i) {
            char code[13];
            std::snprintf(code, sizeof code, "B%07u", unsigned(i));
            MADE(t.Append());
            MADE(t.PutString(0, code));
            MADE(t.PutInteger(1, int64_t(i % 10 + 1)));
            MADE(t.WriteMemo(5, memo));
        });
}
BENCHMARK(BM_HeldAppendsWithMemos)
    ->Arg(1000)
    ->Arg(20000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

static void BM_HeldMemoRewrites(benchmark::State& state) {
    const uint32_t rows = uint32_t(state.range(0));
    const std::string memo(260, 'r');
    for (auto _ : state)
        HeldRun(state, Fresh("REWRITE.DBF", rows), rows, [&](Table& t, uint32_t i) {
            MADE(t.Go(i + 1));
            MADE(t.WriteMemo(5, memo));
        });
}
BENCHMARK(BM_HeldMemoRewrites)
    ->Arg(1000)
    ->Arg(20000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

static void BM_SingleCommits(benchmark::State& state) {
    const int kind = int(state.range(0));
    const bool exclusive = state.range(1) != 0;
    constexpr uint32_t kRows = 2000, kCommits = 300;
    for (auto _ : state) {
        const std::string path = Fresh("CELL.DBF", kRows);
        Area a;
        MADE(a.Open(path, {.exclusive = exclusive}));
        std::mt19937 rng(17);
        std::vector<double> ms;
        char code[13];
        const std::string memo = fs::path(path).replace_extension(".FPT").string();
        const auto memoBefore = fs::file_size(memo);
        const uint64_t syncs = SyncCount();
        double total = 0;
        for (uint32_t i = 0; i < kCommits; ++i) {
            Table& t = a.table();
            MADE(t.Go(1 + rng() % kRows));
            const auto start = Clock::now();
            if (kind == 0) {
                MADE(t.PutDouble(3, double(rng() % 100000) / 8));
            } else if (kind == 1) {
                std::snprintf(code, sizeof code, "K%07u", unsigned(rng() % 1000000));
                MADE(t.PutString(0, code));
            } else {
                MADE(t.WriteMemo(5, std::string(150 + rng() % 200, char('a' + i % 26))));
            }
            MADE(t.Commit());
            const double s = Seconds(start);
            total += s;
            ms.push_back(s * 1000);
        }
        const double commitSyncs = double(SyncCount() - syncs);
        MADE(a.Close());
        state.counters["memo_grew_kb"] = (double(fs::file_size(memo)) - double(memoBefore)) / 1024;
        std::sort(ms.begin(), ms.end());
        state.counters["median_ms"] = ms[ms.size() / 2];
        state.counters["p99_ms"] = ms[ms.size() * 99 / 100];
        state.counters["syncs_per_commit"] = commitSyncs / kCommits;
        state.SetIterationTime(total);
    }
}
BENCHMARK(BM_SingleCommits)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"kind", "exclusive"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
