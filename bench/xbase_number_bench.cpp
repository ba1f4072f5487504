// Reading and writing the text of numeric fields, the engine's per-value cost
// in every pass over amounts (a 19-byte field with 2 or 4 decimals).
#include "xbase/dbfformat.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

using namespace vyn::xbase;

namespace {

// The fixed seed gives the same 4096 texts on every run. Values lie between -300000.000 and
// 1699999.999 with three decimals, so 2 decimals forces rounding and 4 adds a trailing zero.
std::vector<std::string> FieldTexts(int width, int decimals) {
    std::mt19937_64 rng(5);
    std::vector<std::string> texts;
    for (int i = 0; i < 4096; ++i) {
        double v = double(int64_t(rng() % 2000000000) - 300000000) / 1000.0;
        std::string t(size_t(width), ' ');
        dbf::FormatNumber(v, width, decimals, t.data());
        texts.push_back(t);
    }
    return texts;
}

void BM_ParseNumberField(benchmark::State& state) {
    auto texts = FieldTexts(19, int(state.range(0)));
    size_t i = 0;
    double sum = 0;
    for (auto _ : state) {
        // 4096 is a power of two, so masking with 4095 wraps the index without a division: 4096 &
        // 4095 is 0 again.
        sum += dbf::ParseNumber(texts[i++ & 4095]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseNumberField)->Arg(2)->Arg(4);

void BM_FormatNumberField(benchmark::State& state) {
    auto texts = FieldTexts(19, 4);
    // Parsing happens before the timed loop, so only formatting is measured. The values carry up
    // to three decimals, so Arg(2) has to round.
    std::vector<double> values;
    for (const auto& t : texts)
        values.push_back(dbf::ParseNumber(t));
    char out[19];
    size_t i = 0;
    for (auto _ : state) {
        dbf::FormatNumber(values[i++ & 4095], 19, int(state.range(0)), out);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatNumberField)->Arg(2)->Arg(4);

} // namespace
