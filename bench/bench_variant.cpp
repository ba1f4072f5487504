/*
 * Times Date::FromDbf on one fixed eight-digit string.
 */
#include <benchmark/benchmark.h>

#include "core/variant.h"

static void BM_DateFromDbf(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(vyn::Date::FromDbf("20261212"));
}
BENCHMARK(BM_DateFromDbf);
