// Throughput of the index layer: building a tag over a million bill lines
// and over a million distinct codes (each against extracting and sorting the
// same keys on one thread: build_ratio_to_sort), random exact seeks, a full
// skip through the order (and through 200,000 lines, exclusive and shared),
// and appends with three tags kept up to date. Each
// reports keys (or records) per second.
#include <benchmark/benchmark.h>

#include "xbase/area.h"
#include "xbase/cdx.h"
#include "xbase/expr.h"
#include "xbase/settings.h"
#include "xbase_bench_support.h"

#include "support/made.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace vyn::xbase;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kRecords = 1000000;
constexpr uint32_t kSeeks = 1000000;
constexpr uint32_t kAppends = 100000;

const fs::path& Folder() {
    static const xbase_bench::ScratchFolder dir("vyn-xbase-index-bench");
    return dir.path();
}

using xbase_bench::BillLine;

std::string Code(uint32_t i) // codes repeat: about twenty lines per code
{
    char b[16];
    std::snprintf(b, sizeof b, "%c%07u", "ABCDEFGH"[i % 8], (i * 2654435761u) % 50000u);
    return b;
}

// `n` bill lines (a million) with the code `code(i)` and F_SEQ i mod 100000.
std::string WriteTable(const char* name, std::string (*code)(uint32_t), uint32_t n = kRecords) {
    std::string p = (Folder() / name).string();
    MADE(Table::Create(p, BillLine()));
    Table t;
    MADE(t.Open(p, OpenMode{true, false}));
    std::string rec(t.BlankRecord(), t.RecordLength());
    for (uint32_t i = 0; i < n; ++i) {
        std::string c = code(i);
        std::memcpy(rec.data() + 1, c.data(), c.size());
        char seq[8];
        std::snprintf(seq, sizeof seq, "%5u", i % 100000);
        std::memcpy(rec.data() + 13, seq, 5);
        MADE(t.AppendRecord(rec.data()));
    }
    MADE(t.Close());
    return p;
}

// The million-record table, written once.
const std::string& BigTable() {
    static const std::string path = WriteTable("BIG.DBF", Code);
    return path;
}

// Opens the big table with the CODE tag current, building the tag when missing.
void OpenCodeOrder(Area& a, const std::string& path) {
    MADE(a.Open(path, OpenMode{true, false}));
    if (a.SetOrder("CODE") != Status::Ok) {
        int order = 0;
        MADE(a.IndexTag("", "CODE", "F_CODE+STR(F_SEQ,5)", "", false, false, order));
    }
}

// kSeeks CODE tag keys of random records, the same ones on every run.
std::vector<std::string> SeekKeys() {
    std::mt19937 rng(1);
    std::vector<std::string> keys;
    keys.reserve(kSeeks);
    for (uint32_t i = 0; i < kSeeks; ++i) {
        uint32_t r = rng() % kRecords;
        char seq[8];
        std::snprintf(seq, sizeof seq, "%5u", r % 100000);
        std::string k = Code(r);
        k.resize(12, ' ');
        keys.push_back(k + seq);
    }
    return keys;
}

double ExtractAndSort(const std::string& path);

// The tag of the side-by-side measure against another xBase engine: a
// million bill lines (codes repeating), F_CODE+STR(F_SEQ,5); also against
// extracting and sorting the same keys on one thread (build_ratio_to_sort).
void BM_BuildTag(benchmark::State& state) {
    const std::string& path = BigTable();
    double buildSeconds = 0, sortSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(Folder() / "BIG.CDX");
        Area a;
        MADE(a.Open(path, OpenMode{true, false}));
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        int order = 0;
        if (a.IndexTag("", "CODE", "F_CODE+STR(F_SEQ,5)", "", false, false, order) != Status::Ok)
            state.SkipWithError("build failed");
        MADE(a.Close());
        buildSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        sortSeconds += ExtractAndSort(path);
        state.ResumeTiming();
    }
    state.counters["keys_per_s"] = benchmark::Counter(double(kRecords) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate);
    state.counters["build_ratio_to_sort"] = buildSeconds / sortSeconds;
}
BENCHMARK(BM_BuildTag)->Unit(benchmark::kMillisecond)->Iterations(3);

// A million records with distinct codes ("A" and seven digits, in scrambled
// order), with a memo field: the key F_CODE+STR(F_SEQ,5) built as a tag, and
// for comparison the same keys extracted and put in order with std::sort.
const std::string& DistinctTable() {
    static const std::string path = WriteTable("DIST.DBF", [](uint32_t i) {
        char b[16];
        std::snprintf(b, sizeof b, "A%07u", (i * 7919u) % kRecords);
        return std::string(b);
    });
    return path;
}

// Seconds to evaluate the key of every record and sort the keys.
double ExtractAndSort(const std::string& path) {
    auto t0 = std::chrono::steady_clock::now();
    Table t;
    MADE(t.Open(path, OpenMode{true, true}));
    Expression e;
    MADE(e.Compile("F_CODE+STR(F_SEQ,5)", t));
    struct Entry {
        char key[17];
        uint32_t recno;
    };
    std::vector<Entry> keys(t.PhysicalCount());
    for (uint32_t r = 1; r <= keys.size(); ++r) {
        MADE(t.Go(r));
        const Value& v = e.Evaluate(t);
        Entry& k = keys[r - 1];
        std::memset(k.key, ' ', sizeof k.key);
        std::memcpy(k.key, v.text.data(), std::min(v.text.size(), sizeof k.key));
        k.recno = r;
    }
    std::sort(keys.begin(), keys.end(), [](const Entry& a, const Entry& b) {
        int c = std::memcmp(a.key, b.key, sizeof a.key);
        return c != 0 ? c < 0 : a.recno < b.recno;
    });
    benchmark::DoNotOptimize(keys.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_BuildDistinctCodes(benchmark::State& state) {
    const std::string& path = DistinctTable();
    double buildSeconds = 0, sortSeconds = 0;
    for (auto _ : state) {
        fs::remove(Folder() / "DIST.CDX");
        Area a;
        MADE(a.Open(path, OpenMode{true, false}));
        auto t0 = std::chrono::steady_clock::now();
        int order = 0;
        if (a.IndexTag("", "CODE", "F_CODE+STR(F_SEQ,5)", "", false, false, order) != Status::Ok)
            state.SkipWithError("build failed");
        MADE(a.Close());
        double built = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        buildSeconds += built;
        sortSeconds += ExtractAndSort(path);
        state.SetIterationTime(built);
    }
    state.counters["build_keys_per_s"] =
        double(kRecords) * double(state.iterations()) / buildSeconds;
    state.counters["build_ratio_to_sort"] = buildSeconds / sortSeconds;
}
BENCHMARK(BM_BuildDistinctCodes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_SeekExact(benchmark::State& state) {
    const std::string& path = BigTable();
    Area a;
    OpenCodeOrder(a, path);
    std::vector<std::string> keys = SeekKeys();
    uint64_t found = 0;
    for (auto _ : state) {
        for (const std::string& k : keys)
            found += a.SeekExact(k);
    }
    if (found != uint64_t(kSeeks) * state.iterations()) state.SkipWithError("a key was not found");
    state.counters["seeks_per_s"] = benchmark::Counter(double(kSeeks) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SeekExact)->Unit(benchmark::kMillisecond)->Iterations(1);

// Each iteration steps through the area's current order from its top, a
// record at a time (deleted records shown): records per second.
void WalkOrder(benchmark::State& state, Area& a, uint32_t records) {
    EngineSettings().deleted = false;
    uint64_t n = 0;
    for (auto _ : state) {
        for (MADE(a.GoTop()); !a.Eof(); MADE(a.Skip(1)))
            ++n;
    }
    if (n != uint64_t(records) * state.iterations()) state.SkipWithError("wrong record count");
    state.counters["records_per_s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}

void BM_SkipOrder(benchmark::State& state) {
    const std::string& path = BigTable();
    Area a;
    OpenCodeOrder(a, path);
    WalkOrder(state, a, kRecords);
}
BENCHMARK(BM_SkipOrder)->Unit(benchmark::kMillisecond)->Iterations(1);

// A walk by a tag through 200,000 lines, opened exclusive (0) or shared
// (1), step by step: what the checks each navigation call makes before it
// moves cost beside the move itself.
void BM_SkipTag200k(benchmark::State& state) {
    constexpr uint32_t kLines = 200000;
    static const std::string path = [] {
        const std::string p = WriteTable("LINES.DBF", Code, kLines);
        Area a;
        OpenCodeOrder(a, p);
        MADE(a.Close());
        return p;
    }();
    const bool shared = state.range(0) != 0;
    Area a;
    MADE(a.Open(path, OpenMode{!shared, false}));
    MADE(a.SetOrder("CODE"));
    WalkOrder(state, a, kLines);
}
BENCHMARK(BM_SkipTag200k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The index alone, without moving the table onto each record.
void BM_IndexOnlySeekAndWalk(benchmark::State& state) {
    const std::string& path = BigTable();
    {
        Area a;
        OpenCodeOrder(a, path);
    }
    std::unique_ptr<CdxFile> cdx;
    MADE(CdxFile::Open((Folder() / "BIG.CDX").string(), true, false, cdx));
    std::vector<std::string> keys = SeekKeys();
    double seekSeconds = 0, walkSeconds = 0;
    uint64_t n = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        IndexEntry e;
        for (const std::string& k : keys)
            n += cdx->Seek(0, k, 0, false, e) == Status::Ok;
        auto t1 = std::chrono::steady_clock::now();
        Status s = cdx->First(0, e);
        while (s == Status::Ok) {
            IndexEntry x;
            s = cdx->Next(0, e, x);
            std::swap(e, x);
            ++n;
        }
        auto t2 = std::chrono::steady_clock::now();
        seekSeconds += std::chrono::duration<double>(t1 - t0).count();
        walkSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    benchmark::DoNotOptimize(n);
    state.counters["seeks_per_s"] = double(kSeeks) * double(state.iterations()) / seekSeconds;
    state.counters["keys_walked_per_s"] =
        double(kRecords) * double(state.iterations()) / walkSeconds;
}
BENCHMARK(BM_IndexOnlySeekAndWalk)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AppendThreeTags(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::string path = (Folder() / "APP.DBF").string();
        fs::remove(Folder() / "APP.CDX");
        MADE(Table::Create(path, BillLine()));
        Area a;
        MADE(a.Open(path, OpenMode{true, false}));
        int order = 0;
        MADE(a.IndexTag("", "CODE", "F_CODE+STR(F_SEQ,5)", "", false, false, order));
        MADE(a.IndexTag("", "NAME", "F_NAME", "", false, false, order));
        MADE(a.IndexTag("", "QTY", "F_QTY", "", false, false, order));
        Table& t = a.table();
        std::string rec(t.BlankRecord(), t.RecordLength());
        state.ResumeTiming();
        for (uint32_t i = 0; i < kAppends; ++i) {
            std::string c = Code(i);
            std::memcpy(rec.data() + 1, c.data(), c.size());
            char buf[48];
            std::snprintf(buf, sizeof buf, "%5u", i % 100000);
            std::memcpy(rec.data() + 13, buf, 5);
            std::snprintf(buf, sizeof buf, "NAME %08u", (i * 40503u) % 1000000u);
            std::memcpy(rec.data() + 18, buf, std::strlen(buf));
            std::snprintf(buf, sizeof buf, "%19.7f", double((i * 7919u) % 100000u) / 7.0);
            std::memcpy(rec.data() + 58, buf, 19);
            if (t.AppendRecord(rec.data()) != Status::Ok) {
                state.SkipWithError("append failed");
                break;
            }
        }
        MADE(a.Close());
    }
    state.counters["appends_per_s"] = benchmark::Counter(
        double(kAppends) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AppendThreeTags)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
