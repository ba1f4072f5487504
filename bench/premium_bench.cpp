// The premium statement's copy and pass on the synthetic calculated project
// of the calculation benchmarks (calc_bench_support.h: 20,000 list items,
// 200,000 lines) with a rate row on every bill line, against a whole-project
// calculation of the same project in the same run.
//
// Counters: items_per_s (bill items of the premium copy per second of the
// copy, the rate rows applied and the copy computed), ratio_to_wholecalc
// (that time over the whole-project calculation's).
//
// VYN_CALC_BENCH_SCALE=n divides every count by n (quick checks).
#include <benchmark/benchmark.h>

#include <chrono>

#include "calc/calcitem.h"
#include "calc/wholecalc.h"
#include "calc_bench_support.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "costsummary/premium.h"
#include "platform/msgbox.h"
#include "support/made.h"

namespace {

using namespace vyn;

using vynbench::BenchForms;

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void BM_PremiumCopyAndPass(benchmark::State& state) {
    static vynbench::BenchProject b("premium_bench");
    ScriptedMessages messages;
    BenchForms forms;
    double whole = 0, premium = 0;
    bool ok = true;
    for (auto _ : state) {
        SetCalcRunForms(&forms);
        auto t0 = std::chrono::steady_clock::now();
        const bool calculated = CalculateWholeProject(b.p);
        whole = Seconds(t0);
        SetCalcRunForms(nullptr);

        TPremium pr;
        ok = pr.Open(b.p, b.dir, b.dir / "TEMP");
        // A rate row on every line, none of them at 100.
        TVynTable& rates = pr.RateLines;
        MADE(rates.Hold());
        for (bool more = rates.GoTop(); more && !rates.Eof(); more = rates.Skip(1)) {
            MADE(rates.Data().PutDouble("F_LA", 110));
            MADE(rates.Data().PutDouble("F_MA", 95));
            MADE(rates.Data().Commit());
        }
        MADE(rates.Release());
        t0 = std::chrono::steady_clock::now();
        ok = pr.Calc({100, 120, 100}) && ok;
        premium = Seconds(t0);
        if (!calculated || !ok) state.SetLabel("errors: " + std::to_string(CalcErrorList.size()));
    }
    const double items = double(b.p.Table(TblNCode2).Data().Count());
    state.counters["items_per_s"] = premium > 0 ? items / premium : 0;
    state.counters["ratio_to_wholecalc"] = whole > 0 ? premium / whole : 0;
    state.counters["premium_s"] = premium;
    state.counters["wholecalc_s"] = whole;
    state.counters["bill_items"] = items;
}
BENCHMARK(BM_PremiumCopyAndPass)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
