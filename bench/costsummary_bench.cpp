// The automatic builder's sheet at scale: 20 groups of 99 detail rows each
// (1,980 rows), every detail row a chained formula over the row above it in
// its group, the first row of each group carrying a head amount; then the
// net cost, overhead, profit, VAT and the total. One calculation per
// iteration, then one profit adjustment to a lower total.
//
// Counters: rows_per_s (sheet rows calculated per second) and adjust_ms
// (one profit adjustment, its recalculations included).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "costsummary/autojib.h"

namespace {

using namespace vyn;

constexpr const char* kLetters = "ABCEFGHIJKLMNOPQRSTU"; // 20 groups

std::string Var(char letter, int n) {
    return std::string(1, letter) + (n < 10 ? "0" : "") + std::to_string(n);
}

TAutoJib MakeSheet() {
    TAutoJib j;
    auto row = [&](std::string var, std::string name, std::string formula, std::string rate,
                   std::string amount = {}, std::string tag = {}, std::string sos = {}) {
        JibRow r;
        r.var = var;
        r.name = name;
        r.formula = formula;
        r.rate = rate;
        r.amount = amount;
        r.tag = tag;
        r.sos = sos;
        j.rows.push_back(r);
    };
    for (const char* l = kLetters; *l; ++l) {
        row(std::string(1, *l), "group", "", "");
        for (int n = 1; n <= 99; ++n)
            row(Var(*l, n), "detail", n == 1 ? "" : Var(*l, n - 1), n == 1 ? "" : "101",
                n == 1 ? "1,000" : "");
    }
    row("ABC", "net", "", "", "", "", "*");
    row("D01", "overhead", "ABC", "6");
    row("D02", "profit", "B + C + D01", "15", "", "이윤");
    row("D03", "cost", "ABC + D01 + D02", "100", "", "", "*");
    row("D04", "vat", "D03", "10");
    row("D05", "total", "D03 + D04", "100", "", "", "*");
    return j;
}

void BM_CostSummaryBuilder(benchmark::State& state) {
    TAutoJib j = MakeSheet();
    double rows = 0;
    for (auto _ : state) {
        j.Calculate();
        rows += double(j.rows.size());
        if (!j.messages.empty()) state.SkipWithError("calculation messages");
    }
    state.counters["rows_per_s"] = benchmark::Counter(rows, benchmark::Counter::kIsRate);
    const auto t0 = std::chrono::steady_clock::now();
    const TAutoJib::AdjustStart s = j.StartAdjust(nullptr);
    if (s.ok) j.AdjustProfit(s.total, s.total - 1000, s.coefficient);
    const auto t1 = std::chrono::steady_clock::now();
    state.counters["adjust_ms"] = std::chrono::duration<double, std::milli>(t1 - t0).count();
}
BENCHMARK(BM_CostSummaryBuilder)->Unit(benchmark::kMillisecond);

} // namespace
