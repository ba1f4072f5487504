// The start-up of the program folder (system tables, slots, SYSPROJ.INI and
// the remembered projects) with two projects remembered, against the same
// start-up with none, in the same run (ratio_to_empty).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/catalogcreate.h"
#include "core/projinfo.h"
#include "core/startup.h"
#include "core/syscom.h"
#include "core/vyntable.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "program_folder.h"
#include "support/made.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace {

const char* const kCodes[] = {"P1", "P2"};

bool Prepare() {
    static bool ready = [] {
        const std::string tmpl = vynbench::OpenFreshProgramFolder("vyn-startup-bench");
        if (tmpl.empty()) return false;
        for (const char* code : kCodes) {
            const fs::path folder = vyn::ProgramDir() / "DATA" / code;
            fs::create_directories(folder);
            if (!vyn::CreateProjectTables(folder.string(), vyn::FoxDriver)) return false;
            vyn::xbase::Table& reg = vyn::SysProjTable.Data();
            if (!vyn::xbase::Done(reg.Append())) return false;
            MADE(reg.PutString("F_CODE", code));
            MADE(reg.PutString("F_LOC", std::string(".\\DATA\\") + code));
            MADE(reg.PutString("F_DES", std::string("공사 ") + code));
            if (!vyn::xbase::Done(reg.Commit())) return false;
        }
        vyn::FreeProjectSlots();
        vyn::CloseSystemTables();
        return true;
    }();
    return ready;
}

// SYSPROJ.INI as a start with 0 and with 2 projects left it: the next start
// finds what the last one wrote, as when the program is started again.
std::string remembered[3];

void Remember(int projects) {
    const fs::path path = vyn::WorkDir() / "SYSPROJ.INI";
    if (!remembered[projects].empty()) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << remembered[projects];
        return;
    }
    vyn::TIniFile ini(path);
    ini.BeginUpdate();
    ini.WriteInteger("SYSPROJ", "X_MAXPROJ", projects);
    for (int i = 0; i < 2; ++i)
        ini.WriteString("SYSPROJ", "X_CODE" + std::to_string(i + 1), i < projects ? kCodes[i] : "");
    if (!ini.EndUpdate()) std::abort(); // the bench cannot go on without its settings
}

double StartOnce(int projects) {
    Remember(projects);
    const auto t0 = std::chrono::steady_clock::now();
    vyn::StartingUp = true;
    const bool ok = vyn::OpenSystemEnvironment();
    const auto t1 = std::chrono::steady_clock::now();
    vyn::FreeProjectSlots();
    vyn::CloseSystemTables();
    return ok ? std::chrono::duration<double>(t1 - t0).count() : -1;
}

void BM_StartupWithTwoProjects(benchmark::State& state) {
    if (!Prepare()) {
        state.SkipWithError("the program folder could not be made");
        return;
    }
    // The first open writes each project's PROJINFO.INI.
    for (int projects : {2, 0}) {
        StartOnce(projects);
        std::ifstream in(vyn::WorkDir() / "SYSPROJ.INI", std::ios::binary);
        remembered[projects].assign(std::istreambuf_iterator<char>(in), {});
    }
    double empty = 0, two = 0;
    std::vector<double> empties, twos;
    for (auto _ : state) {
        const double e = StartOnce(0), t = StartOnce(2);
        if (e < 0 || t < 0) {
            state.SkipWithError("the start-up failed");
            return;
        }
        empty += e;
        two += t;
        empties.push_back(e);
        twos.push_back(t);
    }
    state.counters["empty_ms"] = 1000 * empty / double(state.iterations());
    state.counters["two_ms"] = 1000 * two / double(state.iterations());
    state.counters["ratio_to_empty"] = two / empty;
    // The same from the middle start of each kind: a start slowed by
    // something else on the machine moves it less.
    auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    state.counters["median_ratio"] = median(twos) / median(empties);
}
BENCHMARK(BM_StartupWithTwoProjects)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace
