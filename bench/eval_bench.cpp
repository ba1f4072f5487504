// Evaluation speed of the formula evaluator: a typical cost formula (ten
// operands, two function calls, variables) and a 200-line formula set.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "calc/funcsets.h"
#include "calc/vqmacro.h"

namespace {

// Times Evaluate on one formula engine shared by three benchmarks: a text that repeats, a set of
// 200 texts, and a text that differs from one round to the next. Prepared builds the engine on its
// first call, with the functions registered and the variables set, and hands back the same object
// afterwards. The setup therefore stays outside the timed loops, and what the engine keeps between
// evaluations carries over from one benchmark to the next.
vyn::TVqMacro& Prepared() {
    static vyn::TVqMacro* m = [] {
        auto* macro = new vyn::TVqMacro;
        vyn::RegisterFormulaFunctions(*macro, 100);
        const char* names[] = {"QTY", "PRICE", "RATE", "LOSS", "WAGE", "HOURS", "FACTOR", "BASE"};
        double values[] = {12.5, 3400, 1.05, 0.03, 187000, 8, 0.85, 1200};
        // The bound must match the length of both arrays, which are paired by index.
        for (int i = 0; i < 8; ++i)
            macro->SetVariable(names[i], vyn::MacroValue::Number(values[i]), "F");
        return macro;
    }();
    return *m;
}

// With the prepared values RND receives 12.5*3400*1.03*1.05 = 45963.75 and CUT receives
// 187000/8*0.85 = 19868.75, so both have decimals to work on.
const std::string kTypical =
    "RND(QTY*PRICE*(1+LOSS)*RATE, 2) + CUT(WAGE/HOURS*FACTOR, 0) + BASE*0.1 - 15";

void BM_TypicalFormula(benchmark::State& state) {
    vyn::TVqMacro& m = Prepared();
    for (auto _ : state) {
        vyn::MacroValue v = m.Evaluate(kTypical);
        benchmark::DoNotOptimize(v);
    }
    state.counters["evals/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TypicalFormula);

void BM_FormulaSet200(benchmark::State& state) {
    vyn::TVqMacro& m = Prepared();
    std::vector<std::string> lines;
    for (int i = 0; i < 200; ++i) {
        std::string k = std::to_string(i);
        // Fifty texts of each of the four shapes, all different because i is part of the text.
        switch (i % 4) {
        case 0:
            lines.push_back("QTY*" + k + ".5+PRICE*RATE");
            break;
        case 1:
            // QTY is 12.5, so the condition holds for i = 1, 5 and 9 and fails from 13 on.
            lines.push_back("IIF(QTY>" + k + ", RND(PRICE*LOSS, 1), CUT(BASE/" +
                            std::to_string(i + 1) + ", 2))");
            break;
        case 2:
            lines.push_back("(WAGE*HOURS*FACTOR+" + k + ")/1000");
            break;
        default:
            lines.push_back("STR(QTY*" + k + ", 12, 2)+\"m\"");
            break;
        }
    }
    for (auto _ : state) {
        for (const std::string& l : lines) {
            vyn::MacroValue v = m.Evaluate(l);
            benchmark::DoNotOptimize(v);
        }
    }
    // One iteration is the whole set, so formulas per second are 200 times this rate.
    state.counters["sets/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FormulaSet200);

// A text seen once: the full split without a kept tree.
void BM_TypicalFormulaFirstSight(benchmark::State& state) {
    vyn::TVqMacro& m = Prepared();
    // The added term is zero times n: the text changes while the value stays the same.
    long n = 0;
    for (auto _ : state) {
        // A distinct text each time.
        std::string t = kTypical + "+0*" + std::to_string(n++);
        vyn::MacroValue v = m.Evaluate(t);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_TypicalFormulaFirstSight);

} // namespace
