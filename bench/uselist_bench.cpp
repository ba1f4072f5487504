// The parent-code search for a material on a synthetic project of 20,000
// unit-price analyses with 200,000 detail lines (memos on every item and on
// one line in four), against a plain read of the same records and memos.

#include "core/catalog.h"
#include "core/catalogcreate.h"
#include "core/codescheme.h"
#include "core/projinfo.h"
#include "resources/uselist.h"
#include "xbase_bench_support.h"

#include "support/made.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

namespace {

constexpr int kItems = 20000;
constexpr int kLinesPerItem = 10;

struct Fixture {
    xbase_bench::ScratchFolder folder{"vyn-uselist-bench"};
    vyn::TProjInfo project;
    bool ok = false;

    Fixture() {
        using namespace vyn;
        if (!CreateProjectTables(folder.path().string(), FoxDriver)) return;
        char code[16], child[16], memo[128];
        {
            TVynTable t;
            t.SetExclusive(true);
            if (!t.OpenTable(folder.path().string(), "HCODE2.DBF", "CDX")) return;
            xbase::Table& d = t.Data();
            for (int i = 0; i < kItems; ++i) {
                MADE(d.Append());
                std::snprintf(code, sizeof code, "H%05d", i);
                MADE(d.PutString("F_CODE", code));
                MADE(d.PutString("F_DES", "거푸집 설치"));
                MADE(d.PutString("F_SIZE", "합판 3회"));
                std::snprintf(memo, sizeof memo,
                              "재료비 = ~M%04d.MA~ * 1.05\r\n노무비 = LA(\"L0001\")\r\n",
                              (i * 7) % 1000);
                MADE(d.WriteMemo("F_MEMO", memo));
                MADE(d.Commit());
            }
        }
        {
            TVynTable t;
            t.SetExclusive(true);
            if (!t.OpenTable(folder.path().string(), "HCODE1.DBF", "CDX")) return;
            xbase::Table& d = t.Data();
            for (int i = 0; i < kItems * kLinesPerItem; ++i) {
                MADE(d.Append());
                std::snprintf(code, sizeof code, "H%05d", i / kLinesPerItem);
                std::snprintf(child, sizeof child, "M%04d", i % 1000);
                MADE(d.PutString("F_CODE", code));
                MADE(d.PutInteger("F_SEQ", (i % kLinesPerItem + 1) * 10));
                MADE(d.PutString("F_CODE1", child));
                if (i % 4 == 0) {
                    std::snprintf(memo, sizeof memo, "할증 = MA(\"M%04d\") * 0.03\r\n",
                                  (i / 4) % 1000);
                    MADE(d.WriteMemo("F_MEMO", memo));
                }
                MADE(d.Commit());
            }
        }
        project.SetProjPath(folder.path().string());
        ok = project.Open(true);
    }
};

Fixture& Shared() {
    static Fixture f;
    return f;
}

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Every record of the searched tables and its memo, read as it is.
double PlainRead(vyn::TProjInfo& p) {
    const auto start = std::chrono::steady_clock::now();
    size_t bytes = 0;
    std::string text;
    for (int index : {vyn::TblNCode2, vyn::TblNCode1, vyn::TblHCode2, vyn::TblHCode1}) {
        vyn::TVynTable& t = p.Table(index);
        vyn::xbase::Table& d = t.Data();
        const int code = d.FieldIndex("F_CODE"), memo = d.FieldIndex("F_MEMO");
        for (t.GoTop(); !t.Eof(); t.Skip()) {
            bytes += d.Raw(code).size();
            text.clear();
            MADE(d.ReadMemo(memo, text));
            bytes += text.size();
        }
    }
    benchmark::DoNotOptimize(bytes);
    return Seconds(start);
}

void ParentSearch(benchmark::State& state) {
    Fixture& f = Shared();
    if (!f.ok) {
        state.SkipWithError("no fixture");
        return;
    }
    double plain = 1e30;
    for (int i = 0; i < 3; ++i)
        plain = std::min(plain, PlainRead(f.project));
    vyn::UseListQuery query;
    vyn::InitUseList(query, f.project, vyn::ClassM, "M0007", "M0007");
    double search = 1e30;
    int64_t records = 0;
    size_t hits = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto entries = vyn::FindParentCodes(query);
        search = std::min(search, Seconds(start));
        hits = entries.size();
        records += kItems * (kLinesPerItem + 1);
    }
    state.counters["records_per_s"] =
        benchmark::Counter(double(records), benchmark::Counter::kIsRate);
    state.counters["ratio_to_read"] = search / plain;
    state.counters["hits"] = double(hits);
}
BENCHMARK(ParentSearch)->Unit(benchmark::kMillisecond);

} // namespace
