/*
 * Times the number formatting and rounding functions one call per iteration, cycling through a
 * small set of values so that no single number decides the result.
 */
#include <benchmark/benchmark.h>

#include "core/numfmt.h"

namespace {

// The benchmarks pick a value with i++ % 6, so the 6 must change together with the number of
// values here.
const double kValues[] = {2.675, -1234.5678, 123456789.123456, 0.1 + 0.2, 98765432109.5, 1.0 / 3};

void BM_CanonicalText(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(vyn::CanonicalText(kValues[i++ % 6]));
}
BENCHMARK(BM_CanonicalText);

void BM_CanonicalTextSeparators(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(vyn::CanonicalText(kValues[i++ % 6], true));
}
BENCHMARK(BM_CanonicalTextSeparators);

void BM_RoundDecimals(benchmark::State& state) {
    size_t i = 0;
    double n = double(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(vyn::RoundDecimals(kValues[i++ % 6], n));
}
BENCHMARK(BM_RoundDecimals)->Arg(2)->Arg(0)->Arg(-2);

void BM_FormatNumMinDecimals(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(vyn::FormatNumMinDecimals(kValues[i++ % 6], 2, 0));
}
BENCHMARK(BM_FormatNumMinDecimals);

} // namespace
