// Saving a small settings file with the writer of whole files
// (ReplaceFileContents: written aside, synced, renamed over, folder synced)
// in an empty folder and in a folder of 10,000 files, as a shared project
// folder or a price database's folder can be. Reports ms per save; the
// difference between the two is what the folder's size costs a save.
#include <benchmark/benchmark.h>

#include "platform/filereplace.h"
#include "xbase_bench_support.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

void SaveInAFolderOf(benchmark::State& state) {
    const xbase_bench::ScratchFolder dir("vyn-filereplace-bench");
    for (int i = 0; i < state.range(0); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "JCODE%05d.DBF", i);
        std::ofstream(dir.path() / name) << "x";
    }
    const fs::path file = dir.path() / "GabJiInfo.INI";
    const std::string settings = "[GABJI]\r\nCol_1=A\r\nCol_2=B\r\n";
    for (auto _ : state)
        if (!vyn::ReplaceFileContents(file, settings)) state.SkipWithError("the save failed");
}
BENCHMARK(SaveInAFolderOf)->Arg(0)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
