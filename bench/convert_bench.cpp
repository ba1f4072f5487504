// Conversion of a version-4.1 project into a new folder: a synthetic
// project of 20,000 items (bill and unit-price analysis lists) and 200,000
// detail lines with memos on every tenth line, against a checked copy of
// the same project's files in the same run (ratio_to_copy).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/catalog.h"
#include "core/codescheme.h"
#include "core/projservices.h"
#include "core/vyntable.h"
#include "platform/paths.h"
#include "projects/projcopy.h"
#include "projects/projtrans.h"
#include "support/made.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace {

// Builds an old-format project once in a temporary program folder, then times converting it
// against copying it. Prepare creates the tables and has Fill load four of them; its cached result
// lets the benchmark go on or skip. Each pass clears the previous output, takes a copy time from
// CopySeconds, then converts. Both times are summed over the passes and become counters after the
// loop.
constexpr int kItems = 20000;
// Both totals are split evenly over two table families, so each gets 10,000 items and 100,000
// lines. Keep this a multiple of kItems, as Fill divides the two as integers.
constexpr int kLines = 200000;

fs::path Old() {
    return vyn::ProgramDir() / "DATA" / "OLD41";
}

void Fill(int table, int rows, bool lines) {
    vyn::xbase::Table t;
    vyn::xbase::OpenMode ex;
    ex.exclusive = true;
    MADE(t.Open((Old() / vyn::ProjectTableFileName(table)).string(), ex));
    const int code = t.FieldIndex("F_CODE"), seq = t.FieldIndex("F_SEQ"),
              code1 = t.FieldIndex("F_CODE1"), des = t.FieldIndex("F_DES"),
              qty = t.FieldIndex("F_QQTY"), memo = t.FieldIndex("F_MEMO");
    // The letter keeps the two families' codes apart, and an item table shares it with its line
    // table so that their codes match.
    const char letter = table == vyn::TblNCode2 || table == vyn::TblNCode1 ? 'A' : 'H';
    const int items = kItems / 2, perItem = kLines / kItems;
    for (int i = 0; i < rows; ++i) {
        MADE(t.Append());
        const int item = lines ? i / perItem : i;
        MADE(t.PutString(code, letter + std::to_string(100000 + item % items)));
        MADE(t.PutString(des, "항목 " + std::to_string(i)));
        // A negative index means the table lacks the field, so one routine serves both table
        // shapes.
        if (qty >= 0) MADE(t.PutDouble(qty, i % 97 + 0.5));
        if (lines) {
            MADE(t.PutInteger(seq, i % perItem + 1));
            MADE(t.PutString(code1, i % 3 == 0 ? "E" + std::to_string(1000 + i % 500)
                                               : "M" + std::to_string(1000 + i % 800)));
            if (i % 10 == 0 && memo >= 0)
                MADE(t.WriteMemo(memo,
                                 "A = ~E" + std::to_string(1000 + i % 500) + "~ * 2\r\nB = A + 1"));
        } else if (memo >= 0) {
            MADE(t.WriteMemo(memo, "X = " + std::to_string(i)));
        }
        MADE(t.Commit());
    }
}

bool Prepare() {
    // The static initialiser runs once per process, so a failure is remembered too and not
    // retried.
    static bool ready = [] {
        char tmpl[] = "/tmp/vyn-convert-bench-XXXXXX";
        if (!mkdtemp(tmpl)) return false;
        // mkdtemp has replaced the X's in place by now, and setenv copies the text, so the local
        // array may go out of scope.
        setenv("VYN_HOME", tmpl, 1);
        if (!vyn::EnsureProgramFolders()) return false;
        fs::create_directories(Old());
        for (int i = 0; i < vyn::ProjTableCount; ++i) {
            std::vector<vyn::xbase::FieldDef> defs =
                vyn::XbaseFieldDefs(vyn::ProjectTableDefinition(i)->fields);
            // Width 10 holds the longest code Fill writes, a letter and six digits.
            for (auto& d : defs)
                if (d.name == "F_CODE" || d.name == "F_CODE1") d.width = 10;
            if (!vyn::xbase::Done(vyn::xbase::Table::Create(
                    (Old() / vyn::ProjectTableFileName(i)).string(), defs)))
                return false;
        }
        Fill(vyn::TblNCode2, kItems / 2, false);
        Fill(vyn::TblHCode2, kItems / 2, false);
        Fill(vyn::TblNCode1, kLines / 2, true);
        Fill(vyn::TblHCode1, kLines / 2, true);
        // The fixture counts only if the program itself recognises the folder as the old format.
        return vyn::ProjectDataVersion(Old().string()) == "4O";
    }();
    return ready;
}

double CopySeconds() {
    const fs::path target = vyn::ProgramDir() / "COPY";
    fs::remove_all(target);
    fs::create_directories(target);
    const auto t0 = std::chrono::steady_clock::now();
    vyn::CopyProjectFiles(Old(), target);
    // Counting is inside the timed span, so the baseline covers reading as well as writing.
    const long n = vyn::CountProjectRecords(target); // read back
    const auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(n);
    return std::chrono::duration<double>(t1 - t0).count();
}

void BM_Convert41(benchmark::State& state) {
    if (!Prepare()) {
        state.SkipWithError("fixture");
        return;
    }
    const long records = vyn::CountProjectRecords(Old());
    double convert = 0, copy = 0;
    int runs = 0;
    for (auto _ : state) {
        // Keeps the clean-up and the baseline copy out of the reported benchmark time.
        state.PauseTiming();
        fs::remove_all(vyn::ProgramDir() / "OUT");
        copy += CopySeconds();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        fs::path folder = Old();
        vyn::ConvertProjectOptions o;
        o.dataRoot = ".\\OUT";
        if (!vyn::ConvertProject(folder, o)) {
            state.SkipWithError("conversion failed");
            return;
        }
        convert += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    state.counters["records"] = double(records);
    // Records are per pass, hence the factor: 220,000 records over 3 passes in 6 s give 110,000
    // per second.
    state.counters["records_per_s"] = double(records) * runs / convert;
    state.counters["ratio_to_copy"] = convert / copy;
}
BENCHMARK(BM_Convert41)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
