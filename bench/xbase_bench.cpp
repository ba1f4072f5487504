// Throughput of the xBase table layer against plain buffered file I/O of the
// same bytes: bulk append, natural-order scan, random positioning, memos.
// Each benchmark reports records (or memos) per second and `x_plain`, the
// engine's time divided by the plain I/O time.
//
// BM_SharedHeldCommits: record edits of a table opened shared with two CDX
// tags, each changing both keys: `commits_per_s` for 100,000 edits in one
// hold (Area::Hold, its release with the syncs included), beside
// `unheld_commits_per_s` for edits committed one by one without a hold, and
// `exclusive_commits_per_s` for 100,000 edits of the table opened exclusive
// (its flush with the syncs included).
//
// BM_IndexPagesComeBack: the CDX of a 5,000-record table with two tags,
// against its fresh build: `repair_size_ratio` after ten runs killed inside
// their hold and repaired at the next open, `shared_edit_size_ratio` after
// 10,000 edits of one record's keys committed one by one in shared mode.
#include <benchmark/benchmark.h>

#include "xbase/area.h"
#include "xbase/table.h"
#include "xbase_bench_support.h"

#include "support/made.h"
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace vyn::xbase;
namespace fs = std::filesystem;

namespace {

// Times the same work twice, once through Table or Area and once, for the first four benchmarks,
// through stdio, and publishes rates and ratios as counters. The append, scan and random-go
// benchmarks share one million-row table in the scratch folder: the first builds it, the others
// build it only if it is absent. The last two benchmarks make tables of their own, index them,
// then compare ways of committing or the size of the index file. Setup stays outside the clock, as
// every benchmark reports its own measured seconds as manual time.
constexpr uint32_t kRecords = 1000000;
constexpr uint32_t kRandom = 100000;
constexpr uint32_t kMemos = 100000;

using xbase_bench::Clock;
using xbase_bench::Seconds;

// Made at the first call and removed by the static's destructor at normal exit. A forked child
// inherits this object, so it must not leave through exit(), which would delete the folder under
// the parent.
const fs::path& Folder() {
    static const xbase_bench::ScratchFolder dir("vyn-xbase-bench");
    return dir.path();
}

using xbase_bench::BillLine;

std::string BillPath() {
    return (Folder() / "BILL.DBF").string();
}

// Fills a table of kRecords bill lines; answers the seconds it took.
double BuildBill(const std::string& path) {
    // A fresh file each time: truncating last run's large file would time
    // the file system's write-back of it.
    std::error_code ec;
    fs::remove(path, ec);
    fs::remove(fs::path(path).replace_extension(".FPT"), ec);
    MADE(Table::Create(path, BillLine()));
    Table t;
    MADE(t.Open(path, {.exclusive = true}));
    auto start = Clock::now();
    char code[9] = "A0000000";
    for (uint32_t i = 0; i < kRecords; ++i) {
        // Counts like an odometer from the last digit: a digit that passes '9' becomes '0' and the
        // carry moves left, so A0000009 turns into A0000010. The last code is A0099999, and k > 0
        // keeps the carry off the letter.
        if (i % 10 == 0 && i > 0) // next code: A0000001, A0000002, ...
            for (int k = 7; k > 0 && ++code[k] > '9'; --k)
                code[k] = '0';
        MADE(t.Append());
        MADE(t.PutString(0, code));
        // Runs 1 to 10 under each code, so code and sequence together are unique.
        MADE(t.PutInteger(1, i % 10 + 1));
        MADE(t.PutString(2, "Concrete pouring, ready-mixed 25-24-150"));
        MADE(t.PutDouble(3, i * 0.125));
        MADE(t.PutDouble(4, 12345.678901 + i));
        MADE(t.Commit());
    }
    // Closed before the clock is read, so whatever the close still writes counts as append time.
    MADE(t.Close());
    return Seconds(start);
}

// Plain buffered write and read of `bytes` bytes in `chunk`-sized pieces.
double PlainWrite(const std::string& path, const std::vector<char>& chunk, size_t count) {
    std::error_code ec;
    fs::remove(path, ec);
    auto start = Clock::now();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    for (size_t i = 0; i < count; ++i)
        std::fwrite(chunk.data(), 1, chunk.size(), f);
    // fclose hands stdio's last buffer to the system, so it belongs inside the timed span.
    std::fclose(f);
    return Seconds(start);
}

// Reads the whole file from byte 0, header included, in pieces of `piece` bytes, and stops at the
// first short read. The pieces need not line up with records; `piece` must be at least 2, as
// buf[1] is summed to keep the reads from being optimized away.
double PlainRead(const std::string& path, size_t piece) {
    auto start = Clock::now();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<char> buf(piece);
    long sum = 0;
    while (std::fread(buf.data(), 1, buf.size(), f) == buf.size())
        sum += buf[1];
    std::fclose(f);
    benchmark::DoNotOptimize(sum);
    return Seconds(start);
}

// Both times are in seconds. With 1,000,000 items, engine 2.0 and plain 0.5 give 500,000 items per
// second and an x_plain of 4. SetIterationTime is required because the benchmarks are registered
// with UseManualTime.
void Report(benchmark::State& state, double engine, double plain, uint32_t items) {
    state.counters["items_per_s"] = items / engine;
    state.counters["x_plain"] = engine / plain;
    state.SetIterationTime(engine);
}

} // namespace

static void BM_Append(benchmark::State& state) {
    for (auto _ : state) {
        double engine = BuildBill(BillPath());
        // Opened again only to learn the record length, so the plain file gets the same number of
        // record bytes; this open is not timed.
        Table t;
        MADE(t.Open(BillPath()));
        std::vector<char> rec(t.RecordLength(), ' ');
        MADE(t.Close());
        double plain = PlainWrite((Folder() / "plain.bin").string(), rec, kRecords);
        Report(state, engine, plain, kRecords);
    }
}
BENCHMARK(BM_Append)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

static void BM_Scan(benchmark::State& state) {
    // A filter may run this benchmark without BM_Append, so the table is built here if needed,
    // before the loop and off the clock.
    if (!fs::exists(BillPath())) BuildBill(BillPath());
    for (auto _ : state) {
        Table t;
        MADE(t.Open(BillPath(), {.exclusive = true, .readOnly = true}));
        auto start = Clock::now();
        double sum = 0;
        size_t bytes = 0;
        for (MADE(t.GoTop()); !t.Eof(); MADE(t.Skip())) {
            // The raw size, one integer and one double are fetched from each record and fed to
            // DoNotOptimize below, so the scan includes decoding fields and not just moving along.
            bytes += t.Raw(0).size();
            sum += static_cast<double>(t.GetInteger(1));
            sum += t.GetDouble(3);
        }
        double engine = Seconds(start);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(bytes);
        size_t recLen = t.RecordLength();
        MADE(t.Close());
        double plain = PlainRead(BillPath(), recLen);
        Report(state, engine, plain, kRecords);
    }
}
BENCHMARK(BM_Scan)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

static void BM_RandomGo(benchmark::State& state) {
    if (!fs::exists(BillPath())) BuildBill(BillPath());
    for (auto _ : state) {
        // The fixed seed gives the same positions on each run. They are drawn before the clock
        // starts, and the plain pass below replays the same list.
        std::mt19937 rng(7);
        std::vector<uint32_t> order(kRandom);
        for (uint32_t& r : order)
            r = 1 + rng() % kRecords;
        Table t;
        MADE(t.Open(BillPath(), {.exclusive = true, .readOnly = true}));
        auto start = Clock::now();
        double sum = 0;
        for (uint32_t r : order) {
            MADE(t.Go(r));
            sum += t.GetDouble(3) + static_cast<double>(t.Raw(0).size());
        }
        double engine = Seconds(start);
        benchmark::DoNotOptimize(sum);
        // Taken while the table is open; the plain pass needs both to work out offsets after the
        // close.
        size_t recLen = t.RecordLength(), header = t.HeaderLength();
        MADE(t.Close());
        // Plain: the same positioned reads through stdio.
        start = Clock::now();
        std::FILE* f = std::fopen(BillPath().c_str(), "rb");
        std::vector<char> buf(recLen);
        long s = 0;
        for (uint32_t r : order) {
            // Record r starts (r - 1) record lengths after the header: with 106-byte records,
            // record 3 lies at header + 212. The cast to size_t makes the product a size_t rather
            // than a 32-bit one.
            std::fseek(f, static_cast<long>(header + size_t(r - 1) * recLen), SEEK_SET);
            if (std::fread(buf.data(), 1, recLen, f) == recLen) s += buf[1];
        }
        std::fclose(f);
        benchmark::DoNotOptimize(s);
        Report(state, engine, Seconds(start), kRandom);
    }
}
BENCHMARK(BM_RandomGo)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

static void BM_Memos(benchmark::State& state) {
    for (auto _ : state) {
        std::mt19937 rng(11);
        std::vector<std::string> texts(kMemos);
        size_t total = 0;
        for (std::string& s : texts) {
            // Lengths run from 100 to 4000 bytes (100 + 0 to 100 + 3900), each text being one
            // letter repeated. The 4000-byte read buffer of the plain pass relies on this upper
            // bound.
            s.assign(100 + rng() % 3901, static_cast<char>('a' + rng() % 26));
            total += s.size();
        }
        std::string path = (Folder() / "MEMO.DBF").string();
        MADE(Table::Create(path, BillLine()));
        Table t;
        MADE(t.Open(path, {.exclusive = true}));
        auto start = Clock::now();
        for (const std::string& s : texts) {
            MADE(t.Append());
            // Field 5 is F_MEMO. The memo is written between Append and Commit, so it goes in with
            // its new record.
            MADE(t.WriteMemo(5, s));
            MADE(t.Commit());
        }
        MADE(t.Flush());
        std::string back;
        size_t read = 0;
        for (MADE(t.GoTop()); !t.Eof(); MADE(t.Skip())) {
            MADE(t.ReadMemo(5, back));
            read += back.size();
        }
        double engine = Seconds(start);
        // Compares total lengths only: a lost or cut memo shows, changed letters of the same
        // length do not.
        if (read != total) state.SkipWithError("memo bytes differ");
        MADE(t.Close());
        // Plain: write the texts one after the other, then read them back.
        start = Clock::now();
        std::string plainPath = (Folder() / "plain.memo").string();
        std::FILE* f = std::fopen(plainPath.c_str(), "wb");
        for (const std::string& s : texts)
            std::fwrite(s.data(), 1, s.size(), f);
        std::fclose(f);
        f = std::fopen(plainPath.c_str(), "rb");
        std::vector<char> buf(4000);
        for (const std::string& s : texts)
            if (std::fread(buf.data(), 1, s.size(), f) == 0) break;
        std::fclose(f);
        // Each memo is written once and read once within both timed spans, hence 2 * kMemos items.
        Report(state, engine, Seconds(start), 2 * kMemos);
    }
}
BENCHMARK(BM_Memos)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

namespace {

constexpr uint32_t kHeldTable = 100000;
constexpr uint32_t kHeldEdits = 100000;
// Far fewer than the held edits; each rate is divided by its own count, so the two remain
// comparable.
constexpr uint32_t kUnheldEdits = 2000;

// Edits `n` records picked by a fixed seed: a new code and sequence each.
void EditRecords(Area& a, uint32_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Table& t = a.table();
    char code[13];
    for (uint32_t i = 0; i < n; ++i) {
        MADE(t.Go(1 + rng() % kHeldTable));
        std::snprintf(code, sizeof code, "B%07u", unsigned(rng() % 1000000));
        MADE(t.PutString(0, code));
        MADE(t.PutInteger(1, int64_t(rng() % 99999)));
        MADE(t.Commit());
    }
}

} // namespace

static void BM_SharedHeldCommits(benchmark::State& state) {
    for (auto _ : state) {
        const std::string path = (Folder() / "HELD.DBF").string();
        std::error_code ec;
        // A repetition runs in the same folder, where an index left from the previous pass would
        // describe other records.
        fs::remove(fs::path(path).replace_extension(".CDX"), ec);
        MADE(Table::Create(path, BillLine()));
        {
            Area a;
            MADE(a.Open(path, {.exclusive = true}));
            char code[13];
            for (uint32_t i = 0; i < kHeldTable; ++i) {
                std::snprintf(code, sizeof code, "A%07u", unsigned(i / 10));
                MADE(a.table().Append());
                MADE(a.table().PutString(0, code));
                MADE(a.table().PutInteger(1, int64_t(i % 10 + 1)));
                MADE(a.table().Commit());
            }
            int o = 0;
            // Both tags are made after the rows are in, so each is built over the full table. Both
            // keys contain F_SEQ and this one also F_CODE, the two fields EditRecords stores.
            MADE(a.IndexTag("", "CODE", "F_CODE+STR(F_SEQ,5)", "", false, false, o));
            MADE(a.IndexTag("", "SEQ", "STR(F_SEQ,5)", "", false, false, o));
            MADE(a.Close());
        }
        Area a;
        MADE(a.Open(path, {}));
        auto start = Clock::now();
        MADE(a.Hold());
        EditRecords(a, kHeldEdits, 7);
        // Marks the end of the edits: release_s is the share of the held time that Release alone
        // takes.
        const auto released = Clock::now();
        MADE(a.Release());
        const double held = Seconds(start);
        state.counters["release_s"] = Seconds(released);
        // The hold has been released, so these edits on the same open area commit singly.
        start = Clock::now();
        EditRecords(a, kUnheldEdits, 5);
        const double unheld = Seconds(start);
        // Checks the orders after both the held and the unheld edits, and before the exclusive
        // pass changes the table again.
        for (const OrderCheck& c : a.CheckOrders())
            if (!c.faults.empty()) state.SkipWithError("order faults after the hold");
        MADE(a.Close());
        MADE(a.Open(path, {.exclusive = true}));
        start = Clock::now();
        EditRecords(a, kHeldEdits, 9);
        // Kept inside the timed span so that the exclusive rate includes storing the edits, as the
        // held rate includes its release.
        MADE(a.Flush());
        state.counters["exclusive_commits_per_s"] = kHeldEdits / Seconds(start);
        MADE(a.Close());
        state.counters["commits_per_s"] = kHeldEdits / held;
        state.counters["unheld_commits_per_s"] = kUnheldEdits / unheld;
        // For example, 100,000 edits in 2 s against 2,000 in 4 s is 50,000 against 500 per second,
        // a ratio of 100.
        state.counters["held_over_unheld"] = (kHeldEdits / held) / (kUnheldEdits / unheld);
        state.SetIterationTime(held);
    }
}
BENCHMARK(BM_SharedHeldCommits)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

namespace {

constexpr uint32_t kPagesTable = 5000;

// The current record's keys changed: a code and a name drawn from `rng`.
void NewKeys(Table& t, std::mt19937& rng) {
    char code[13];
    std::snprintf(code, sizeof code, "K%07u", unsigned(rng() % 1000000));
    std::string name(40, ' ');
    for (char& c : name)
        c = char('A' + rng() % 26);
    MADE(t.PutString(0, code));
    MADE(t.PutString(2, name));
}

} // namespace

static void BM_IndexPagesComeBack(benchmark::State& state) {
    for (auto _ : state) {
        const std::string path = (Folder() / "PAGES.DBF").string();
        const fs::path cdx = fs::path(path).replace_extension(".CDX");
        std::error_code ec;
        fs::remove(cdx, ec);
        MADE(Table::Create(path, BillLine()));
        {
            Area a;
            MADE(a.Open(path, {.exclusive = true}));
            std::mt19937 rng(3);
            for (uint32_t i = 0; i < kPagesTable; ++i) {
                MADE(a.table().Append());
                NewKeys(a.table(), rng);
                MADE(a.table().PutInteger(1, int64_t(i % 10 + 1)));
                MADE(a.table().Commit());
            }
            int o = 0;
            MADE(a.IndexTag("", "CODE", "F_CODE+STR(F_SEQ,5)", "", false, false, o));
            MADE(a.IndexTag("", "NAME", "F_NAME", "", false, false, o));
            MADE(a.Close());
        }
        // Measured after the close, this is the baseline that both size ratios divide by.
        const double fresh = double(fs::file_size(cdx));
        const fs::path keep = Folder() / "pages-fresh";
        fs::create_directories(keep);
        // Table and index are kept as a pair so that the second half can start from the same
        // build. No memo is written in this benchmark, so the memo file is not kept.
        for (const fs::path& f : {fs::path(path), cdx})
            fs::copy_file(f, keep / f.filename(), fs::copy_options::overwrite_existing);
        auto start = Clock::now();
        // Ten runs killed in the middle of their hold; each next open repairs.
        for (int run = 0; run < 10; ++run) {
            // The parent has no area open here: the building one is out of scope, and the child
            // opens its own.
            pid_t pid = fork();
            if (pid == 0) {
                Area a;
                // A different seed for each run, so the ten runs touch different records and keys.
                std::mt19937 rng(100 + run);
                // _exit skips static destructors, which would remove the scratch folder. Code 3 is
                // a normal exit, so WIFSIGNALED is false in the parent and it aborts instead of
                // measuring a run that never held.
                if (a.Open(path, {}) != Status::Ok || a.Hold() != Status::Ok) _exit(3);
                for (int i = 0; i < 200; ++i) {
                    MADE(a.table().Go(1 + rng() % kPagesTable));
                    NewKeys(a.table(), rng);
                    MADE(a.table().Commit());
                }
                // SIGKILL cannot be caught, so neither Release nor the Area's destructor runs and
                // the hold is left unfinished on disk.
                raise(SIGKILL);
            }
            int status = 0;
            // The child must be gone before the parent opens the table, so that the open meets an
            // ended run and not a live one.
            waitpid(pid, &status, 0);
            Area a;
            if (!WIFSIGNALED(status) || a.Open(path, {}) != Status::Ok) std::abort();
            MADE(a.Close());
        }
        // 1.0 means the index is as large as the fresh build; 1.25 would mean it has grown by a
        // quarter.
        state.counters["repair_size_ratio"] = double(fs::file_size(cdx)) / fresh;
        // Covers the children's edits as well as the repairing opens.
        state.counters["repair_s"] = Seconds(start);
        // 10,000 edits of one record's keys, one by one, shared, from the
        // fresh build.
        for (const fs::path& f : {fs::path(path), cdx})
            fs::copy_file(keep / f.filename(), f, fs::copy_options::overwrite_existing);
        start = Clock::now();
        {
            Area a;
            MADE(a.Open(path, {}));
            std::mt19937 rng(9);
            for (int i = 0; i < 10000; ++i) {
                // Returning to the same record replaces its two keys 10,000 times while each tag
                // still indexes 5,000 records, so growth in the file comes from pages and not from
                // more keys.
                MADE(a.table().Go(1));
                NewKeys(a.table(), rng);
                MADE(a.table().Commit());
            }
            for (const OrderCheck& c : a.CheckOrders())
                if (!c.faults.empty()) state.SkipWithError("order faults after the edits");
            MADE(a.Close());
        }
        // Read after the area is closed, so the size includes what the close writes.
        state.counters["shared_edit_size_ratio"] = double(fs::file_size(cdx)) / fresh;
        state.counters["fresh_kb"] = fresh / 1024;
        // `start` was set again after the files were restored, so the reported time is that of the
        // second half, its order check and close included.
        state.SetIterationTime(Seconds(start));
    }
}
BENCHMARK(BM_IndexPagesComeBack)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
