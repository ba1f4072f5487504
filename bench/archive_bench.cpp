// Packing speed of a whole project against the zip tool: a synthetic project
// folder of about 200 MB (20,000 bill items with ten detail lines each, their
// memos, analyses, price tables and a Report folder) packed as the trash
// entry is (tables and Report, indexes left out) by WriteZipArchive, which
// also reads the archive back whole, and by `zip -q -r` over the same files
// in the same run. Reports pack_mb_per_s and ratio_to_zip (our time over
// zip's). A second benchmark times the checked copy of a smaller project.
#include <benchmark/benchmark.h>

#include "core/catalog.h"
#include "core/catalogcreate.h"
#include "projects/projarchive.h"
#include "projects/projcopy.h"
#include "xbase/table.h"
#include "xbase_bench_support.h"

#include "support/made.h"
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

using xbase_bench::Clock;
using xbase_bench::Seconds;

// The local static makes one scratch folder on the first call, and later calls return the same
// path. The built projects, both zip files and the copies sit side by side under it.
const fs::path& Folder() {
    static const xbase_bench::ScratchFolder dir("vyn-archive-bench");
    return dir.path();
}

// Items with `lines` detail lines each, memos on every line.
bool FillBill(const fs::path& dir, int items, int lines, const char* detail, const char* list,
              char prefix) {
    static const char* names[] = {"철근콘크리트", "거푸집", "레미콘 타설", "잡철물 설치",
                                  "아스팔트 포장"};
    // The fixed seed makes the generator give the same sequence on every call, so a run measures
    // the same kind of data as the last one.
    std::mt19937 gen(11);
    vyn::xbase::OpenMode mode;
    mode.exclusive = true;
    vyn::xbase::Table d, l;
    if (!vyn::xbase::Done(d.Open((dir / detail).string(), mode)) ||
        !vyn::xbase::Done(l.Open((dir / list).string(), mode)))
        return false;
    for (int i = 0; i < items; ++i) {
        char code[16];
        // The code is the prefix and the item number padded to seven digits: 'A' and 42 give
        // A0000042. It goes into the list row and into each of its detail rows, which is what ties
        // them together.
        std::snprintf(code, sizeof code, "%c%07d", prefix, i);
        MADE(l.Append());
        MADE(l.PutString("F_CODE", code));
        MADE(l.PutString("F_DES", names[gen() % 5]));
        MADE(l.PutString("F_SIZE", "T=" + std::to_string(gen() % 300) + "mm"));
        // The cast comes before the division so that the hundredths survive: 123456 becomes
        // 1234.56, in a range of 0 to 9999.99.
        MADE(l.PutDouble("F_LA", double(gen() % 1000000) / 100));
        MADE(l.PutDouble("F_MA", double(gen() % 1000000) / 100));
        // The item's list row is committed before its detail rows are appended to the other table.
        if (!vyn::xbase::Done(l.Commit())) return false;
        for (int s = 1; s <= lines; ++s) {
            MADE(d.Append());
            MADE(d.PutString("F_CODE", code));
            MADE(d.PutInteger("F_SEQ", s));
            MADE(d.PutString("F_CODE1", "H" + std::to_string(gen() % 50000)));
            MADE(d.PutString("F_DES", names[gen() % 5]));
            MADE(d.PutString("F_QUNIT", "M3"));
            MADE(d.PutDouble("F_QQTY", double(gen() % 100000) / 1000));
            MADE(d.PutDouble("F_MA0", double(gen() % 10000000) / 100));
            MADE(d.PutDouble("F_LA0", double(gen() % 10000000) / 100));
            std::string memo;
            // Six lines per memo, each an expression with a name after it, such as
            // A0=512*37/2+거푸집, so memo text makes up a good part of what is packed.
            for (int k = 0; k < 6; ++k)
                memo += "A" + std::to_string(k) + "=" + std::to_string(gen() % 1000) + "*" +
                        std::to_string(gen() % 100) + "/2+" + names[gen() % 5] + "\r\n";
            MADE(d.WriteMemo("F_MEMO", memo));
            if (!vyn::xbase::Done(d.Commit())) return false;
        }
    }
    return true;
}

const fs::path& BigProject() {
    // The lambda runs once, on the first call. That call comes before the timing loop, so building
    // the project isn't measured. A failed build aborts the program, since figures from a
    // half-filled project would mean nothing.
    static const fs::path dir = [] {
        fs::path p = Folder() / "BIG";
        fs::create_directories(p / "Report");
        if (!vyn::CreateProjectTables(p.string(), vyn::FoxDriver) ||
            !FillBill(p, 20000, 10, "NCODE1.DBF", "NCODE2.DBF", 'A') ||
            !FillBill(p, 10000, 8, "HCODE1.DBF", "HCODE2.DBF", 'H'))
            std::abort();
        std::mt19937 gen(5);
        // Each pass has its own stream, which is closed at the end of the pass, so all twenty
        // reports are complete on disk before the path is returned.
        for (int r = 0; r < 20; ++r) {
            std::ofstream out(p / "Report" / ("RPT" + std::to_string(r) + ".TXT"));
            for (int line = 0; line < 16000; ++line)
                out << "A" << gen() % 100000 << "  철근콘크리트  " << gen() % 1000000 << " 원  "
                    << gen() % 1000 << "\n";
        }
        return p;
    }();
    return dir;
}

// Adds up the sizes of the source files before compression; the packing rate is based on this
// figure, not on the size of the archive.
uint64_t InputBytes(const std::vector<vyn::ArchiveInput>& inputs) {
    uint64_t n = 0;
    for (const auto& in : inputs)
        n += fs::file_size(in.source);
    return n;
}

void BM_PackProject(benchmark::State& state) {
    const fs::path& dir = BigProject();
    const auto inputs = vyn::ProjectPackInputs(dir, false, true);
    const uint64_t bytes = InputBytes(inputs);
    // Both archives lie beside BIG and not inside it, so zip, which packs everything below BIG,
    // can't pick up either of them.
    const fs::path ours = Folder() / "OURS.ZIP", theirs = Folder() / "ZIP.ZIP";
    double tOurs = 0, tZip = 0;
    int runs = 0;
    for (auto _ : state) {
        fs::remove(ours);
        auto t0 = Clock::now();
        vyn::ArchiveResult r = vyn::WriteZipArchive(ours, inputs);
        // The counters use these two sums of our own clock, so removing the old archive is left
        // out of them.
        tOurs += Seconds(t0);
        if (!r) {
            state.SkipWithError(r.message.c_str());
            return;
        }
        state.PauseTiming();
        // zip updates an archive that already exists, so the old one must go for each run to pack
        // from nothing.
        fs::remove(theirs);
        // Changing into the folder first keeps the entry names relative. Both spellings of the
        // index suffix are excluded because the patterns are case-sensitive here.
        const std::string cmd =
            "cd '" + dir.string() + "' && zip -q -r '" + theirs.string() + "' . -x '*.CDX' '*.cdx'";
        auto t1 = Clock::now();
        const bool ok = std::system(cmd.c_str()) == 0;
        tZip += Seconds(t1);
        if (!ok) {
            state.SkipWithError("zip failed");
            return;
        }
        state.ResumeTiming();
        ++runs;
    }
    state.counters["input_mb"] = double(bytes) / (1 << 20);
    // All runs count: 200 MB packed three times in 6 s altogether gives 600 / 6 = 100 MB/s.
    state.counters["pack_mb_per_s"] = double(bytes) * runs / (1 << 20) / tOurs;
    // Below 1 means that WriteZipArchive took less time than zip.
    state.counters["ratio_to_zip"] = tOurs / tZip;
    // Archives are removed only at the start of a pass, so those of the last pass are still there
    // to be measured.
    state.counters["zip_size_ratio"] = double(fs::file_size(ours)) / double(fs::file_size(theirs));
}
BENCHMARK(BM_PackProject)->Unit(benchmark::kMillisecond)->Iterations(3);

// The checked copy (record by record, all kinds) of a project with 2,000
// bill items of ten lines: rows per second.
void BM_CheckedCopy(benchmark::State& state) {
    static const fs::path src = [] {
        fs::path p = Folder() / "MID";
        fs::create_directories(p);
        if (!vyn::CreateProjectTables(p.string(), vyn::FoxDriver) ||
            !FillBill(p, 2000, 10, "NCODE1.DBF", "NCODE2.DBF", 'A'))
            std::abort();
        return p;
    }();
    vyn::ProjCopyOptions o;
    o.CopyFast = false;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The counter gives every copy a folder name of its own, and the new tables are made there
        // while the clock is stopped.
        const fs::path to = Folder() / ("COPY" + std::to_string(n++));
        fs::create_directories(to);
        vyn::CreateProjectTables(to.string(), vyn::FoxDriver);
        state.ResumeTiming();
        if (!vyn::ProjCopy(src, to, o)) {
            state.SkipWithError("copy failed");
            return;
        }
        state.PauseTiming();
        fs::remove_all(to);
        state.ResumeTiming();
    }
    // 22,000 is 2,000 list rows plus 2,000 times 10 detail rows, and must follow the counts given
    // to FillBill. The rate is taken over the framework's own time, so the pauses in the loop
    // matter to it.
    state.counters["rows_per_s"] =
        benchmark::Counter(22000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CheckedCopy)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
