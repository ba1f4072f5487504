// The event pump a run makes between its steps (once per item in BOR and
// BOW): the pump that holds input back and wakes the event loop after it,
// against the bare pump, alternated in one run. Offscreen unless
// QT_QPA_PLATFORM names another platform (xcb under a virtual X server).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QWidget>

#include <chrono>

#include "bench_app.h"
#include "platform/gui/typeahead.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_PumpBetweenSteps(benchmark::State& state) {
    QApplication& app = BenchApp<QApplication>("pump_bench");
    vyn::InstallTypeAheadKeys(app);
    QWidget window; // a progress window on the screen, as during a run
    window.resize(300, 80);
    window.show();
    constexpr int kBlock = 2000;
    double held = 0, bare = 0;
    long pumps = 0;
    for (auto _ : state) {
        for (int round = 0; round < 10; ++round) {
            auto t0 = Clock::now();
            for (int i = 0; i < kBlock; ++i)
                vyn::PumpWithInputHeld();
            held += std::chrono::duration<double>(Clock::now() - t0).count();
            t0 = Clock::now();
            for (int i = 0; i < kBlock; ++i)
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            bare += std::chrono::duration<double>(Clock::now() - t0).count();
            pumps += kBlock;
        }
    }
    state.counters["held_us_per_pump"] = held * 1e6 / double(pumps);
    state.counters["bare_us_per_pump"] = bare * 1e6 / double(pumps);
    state.counters["held_ratio_to_bare"] = bare > 0 ? held / bare : 0;
}
BENCHMARK(BM_PumpBetweenSteps)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
