// Finding in a 200,000-line bill detail table with memos: a find expression
// set as a filter, counted and walked (page 3), and the text scan of name,
// size and memo (page 2) against a plain read of the same fields and memos.

#include "core/catalog.h"
#include "core/catalogcreate.h"
#include "core/codescheme.h"
#include "core/projinfo.h"
#include "panellayer/filterform.h"
#include "panellayer/findexpr.h"
#include "xbase_bench_support.h"

#include "support/made.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

namespace {

// Fills the detail table of one project with generated lines, then times two ways of searching it:
// a filter expression that is set and walked, and a text scan compared with a plain read. Shared
// builds the fixture on first use and both benchmarks work on the same open table. A benchmark
// must therefore leave the table as it found it: no filter set, opened shared, order 1 selected.
// If the fixture could not be built, ok stays false and the benchmarks report an error instead of
// running.
constexpr int kLines = 200000;

// One project folder with the detail table filled, opened once for all runs.
struct Fixture {
    // Declared before project, so it is destroyed after it: the folder object outlives the tables
    // opened inside it.
    xbase_bench::ScratchFolder folder{"vyn-find-bench"};
    vyn::TProjInfo project;
    bool ok = false;

    // An early return leaves ok false. Filling happens through a separate exclusive table object,
    // whose scope ends before project opens the same file.
    Fixture() {
        using namespace vyn;
        if (!CreateProjectTables(folder.path().string(), FoxDriver)) return;
        {
            TVynTable t;
            t.SetExclusive(true);
            if (!t.OpenTable(folder.path().string(), "NCODE1.DBF", "CDX")) return;
            xbase::Table& d = t.Data();
            const char* names[] = {"철근 가공 조립", "거푸집 설치", "레미콘 타설", "잡철물 제작"};
            for (int i = 0; i < kLines; ++i) {
                MADE(d.Append());
                char code[16];
                std::snprintf(code, sizeof code, "A%05d", i / 10);
                MADE(d.PutString("F_CODE", code));
                MADE(d.PutInteger("F_SEQ", (i % 10 + 1) * 10));
                MADE(d.PutString("F_CODE1", i % 3 ? "M0001" : "L0001"));
                MADE(d.PutString("F_DES", names[i % 4]));
                MADE(d.PutString("F_SIZE", i % 5 ? "D10 SD400" : "합판 12mm"));
                MADE(d.PutDouble("F_QQTY", i % 100));
                // Lines whose number divides by 7 get the second memo, the one TextScan's search
                // text resembles.
                MADE(d.WriteMemo("F_MEMO", i % 7 ? "수량 = 가로 * 세로 * 2 + 할증"
                                                 : "철근 = 10 * 3 + 결속선"));
                MADE(d.Commit());
            }
        }
        project.SetProjPath(folder.path().string());
        ok = project.Open(true);
    }
    vyn::TVynTable& Detail() { return project.Table(vyn::TblNCode1); }
};

Fixture& Shared() {
    static Fixture f;
    return f;
}

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// The table as every project table is opened (shared), or held alone, which
// shows what the filter costs without the shared mode's reads and locks.
void FilterCountedAndWalked(benchmark::State& state) {
    Fixture& f = Shared();
    if (!f.ok) {
        state.SkipWithError("no fixture");
        return;
    }
    // The benchmark argument: 0 keeps the project's shared table, 1 reopens it exclusively.
    const bool alone = state.range(0) != 0;
    vyn::TVynTable& table = f.Detail();
    if (alone) {
        // Closed first, because the exclusive setting is given before OpenTable and applies to the
        // opening that follows.
        table.Close();
        table.SetExclusive(true);
        if (!table.OpenTable(f.folder.path().string(), "NCODE1.DBF", "CDX")) {
            state.SkipWithError("not alone");
            return;
        }
        table.SetOrder(1);
    }
    const vyn::FindKind& kind = vyn::FindKindOf("NCODE1");
    int64_t records = 0;
    for (auto _ : state) {
        // In the filled data a quantity above 50 meets a name beginning with 철근 at i % 100 = 52,
        // 56 and so on to 96: 12 lines in a hundred, 24,000 in all.
        std::string expr = "QTY>50 .AND. DES='철근'";
        if (!vyn::FindChangeFilter(expr, kind, &f.project)) state.SkipWithError("no match");
        int64_t walked = 0;
        vyn::TVynTable& t = f.Detail();
        for (t.GoTop(); !t.Eof(); t.Skip())
            ++walked;
        benchmark::DoNotOptimize(walked);
        // Without this the next round, and TextScan after it, would start from a table that is
        // still filtered.
        t.Engine().ClearFilter();
        // Counts the lines of the table, not those walked, so the rate tells how fast records are
        // tested and does not depend on how many match.
        records += kLines;
    }
    state.counters["filter_records_per_s"] =
        benchmark::Counter(double(records), benchmark::Counter::kIsRate);
    // Puts the shared opening and the order back, since later benchmarks use this same table
    // object.
    if (alone) {
        table.Close();
        table.SetExclusive(false);
        table.OpenTable(f.folder.path().string(), "NCODE1.DBF", "CDX");
        table.SetOrder(1);
    }
}
BENCHMARK(FilterCountedAndWalked)->ArgName("alone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same fields and memos read as they are, in the same order.
double PlainRead(vyn::TVynTable& t) {
    const auto start = std::chrono::steady_clock::now();
    vyn::xbase::Table& d = t.Data();
    const int des = d.FieldIndex("F_DES"), size = d.FieldIndex("F_SIZE"),
              memo = d.FieldIndex("F_MEMO");
    std::string text;
    size_t bytes = 0;
    for (t.GoTop(); !t.Eof(); t.Skip()) {
        bytes += d.Raw(des).size() + d.Raw(size).size();
        text.clear();
        MADE(d.ReadMemo(memo, text));
        bytes += text.size();
    }
    benchmark::DoNotOptimize(bytes);
    return Seconds(start);
}

void TextScan(benchmark::State& state) {
    Fixture& f = Shared();
    if (!f.ok) {
        state.SkipWithError("no fixture");
        return;
    }
    vyn::TVynTable& t = f.Detail();
    // Starts above any real time, so the first pass replaces it. The best of three passes is kept
    // to reduce the effect of other load on the machine.
    double plain = 1e30;
    for (int i = 0; i < 3; ++i)
        plain = std::min(plain, PlainRead(t));
    vyn::TextScanFields fields;
    fields.des = fields.size = fields.memo = true;
    int64_t records = 0;
    double scan = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // A new vector each round, so the cost of growing the result list is part of the scan
        // time.
        std::vector<vyn::FoundRow> rows;
        // The search text has a space inside, while the filled memos hold the word without one.
        vyn::ScanTextRows(t, vyn::FoundLayout::Detail, fields, "결속 선", rows);
        benchmark::DoNotOptimize(rows.data());
        scan = std::min(scan, Seconds(start));
        records += kLines;
    }
    state.counters["scan_records_per_s"] =
        benchmark::Counter(double(records), benchmark::Counter::kIsRate);
    // Best scan over best plain read: 0.9 s against 0.6 s gives 1.5.
    state.counters["scan_ratio_to_read"] = scan / plain;
}
BENCHMARK(TextScan)->Unit(benchmark::kMillisecond);

} // namespace
