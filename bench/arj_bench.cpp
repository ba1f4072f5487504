// Extraction speed of the ARJ reader against the arj archiver itself: a
// 48 MB price-table-like file packed by `arj` with -m1 and -m4 into 1.44 MB
// volumes, extracted by ExtractArj and by `arj x` in the same run.
// Reports extract_mb_per_s and ratio_to_arj (our time over arj's).
#include <benchmark/benchmark.h>

#include "platform/arj.h"
#include "xbase_bench_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

// 48 MB is 50,331,648 bytes. It is the exact size of the source file, the size expected back from
// arj and the base of the extraction rate.
constexpr size_t kBytes = 48u << 20;

using xbase_bench::Clock;
using xbase_bench::Seconds;

const fs::path& Folder() {
    static const xbase_bench::ScratchFolder dir("vyn-arj-bench");
    return dir.path();
}

// Runs arj inside the given folder, so relative names in the arguments resolve there and extracted
// files land there. Output is discarded; only an exit status of zero counts as success.
bool Run(const fs::path& dir, const std::string& args) {
    std::string cmd = "cd '" + dir.string() + "' && arj " + args + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// MPSCOST-like records: codes, Korean names, sizes, packed entries, prices.
void MakeSource(const fs::path& file) {
    std::mt19937 gen(7);
    static const char* names[] = {"이형철근", "레미콘", "시멘트", "합판"};
    // The file opens with a block of 1,024 bytes, and the records follow it directly.
    std::string out(1024, ' ');
    out[0] = 0x30;
    char rec[512];
    while (out.size() < kBytes) {
        // This part is 115 bytes: 1 + 9 + 40 + 40 + 6 + 6 + 10 + 3. The twelve entries below add 8
        // + 14 bytes each, so a record is 115 + 264 = 379 bytes long.
        int n = std::snprintf(rec, sizeof rec, " M%08u%-40s%-40s%-6s%-6s%10.3f%3u",
                              unsigned(gen() % 100000000), names[gen() % 4],
                              (std::string("SD") + std::to_string(gen() % 600)).c_str(), "TON",
                              "KG", 1000.0, 12u);
        out.append(rec, size_t(n));
        for (int e = 0; e < 12; ++e) {
            char entry[8] = {char('A' + gen() % 5),
                             char('a' + gen() % 7),
                             char(gen()),
                             char(gen() % 4),
                             0,
                             0,
                             char(gen()),
                             0};
            // The length is given explicitly because an entry contains zero bytes, at which a
            // plain string append would stop.
            out.append(entry, 8);
            n = std::snprintf(rec, sizeof rec, "%14.2f", double(gen() % 100000000) / 100);
            out.append(rec, size_t(n));
        }
    }
    // The loop ends with the first record that reaches or passes the size, so the excess is cut
    // off the last one.
    out.resize(kBytes);
    std::ofstream(file, std::ios::binary).write(out.data(), std::streamsize(out.size()));
}

void BM_ArjExtract(benchmark::State& state) {
    const int method = int(state.range(0));
    const fs::path dir = Folder() / std::string("m").append(std::to_string(method));
    const fs::path archive = dir / "MPS0212.ARJ";
    // Each method has its own folder, m1 or m4, and an archive already there is used again.
    // Packing happens before the loop and isn't timed.
    if (!fs::exists(archive)) {
        fs::create_directories(dir);
        MakeSource(dir / "MPSCOST.DBF");
        if (!Run(dir, "a -y -m" + std::to_string(method) + " -v1440 MPS0212.ARJ MPSCOST.DBF")) {
            state.SkipWithError("arj a failed");
            return;
        }
        // Only the volumes are needed from here on; the expected size is known from kBytes.
        fs::remove(dir / "MPSCOST.DBF");
    }
    double ours = 0, theirs = 0;
    int runs = 0;
    for (auto _ : state) {
        fs::path a = dir / "ours", b = dir / "arj";
        // Both targets are emptied first, so that neither extractor meets files from the pass
        // before. This falls outside the two sums behind the counters.
        fs::remove_all(a);
        fs::remove_all(b);
        fs::create_directories(a);
        fs::create_directories(b);
        auto t0 = Clock::now();
        vyn::arj::ArjResult r = vyn::arj::ExtractArj(archive, a);
        ours += Seconds(t0);
        if (!r) {
            state.SkipWithError(r.message.c_str());
            return;
        }
        state.PauseTiming();
        auto t1 = Clock::now();
        bool ok = Run(b, "x -y -v '" + archive.string() + "'");
        theirs += Seconds(t1);
        // The size is looked up only if arj succeeded, and a short file counts as a failure, so a
        // partial extraction can't enter the ratio.
        if (!ok || fs::file_size(b / "MPSCOST.DBF") != kBytes) {
            state.SkipWithError("arj x failed");
            return;
        }
        state.ResumeTiming();
        ++runs;
    }
    // Three runs in 1.5 s altogether give 3 * 48 / 1.5 = 96 MB/s.
    state.counters["extract_mb_per_s"] = double(kBytes) * runs / (1 << 20) / ours;
    state.counters["ratio_to_arj"] = ours / theirs;
}
BENCHMARK(BM_ArjExtract)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
