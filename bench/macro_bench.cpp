// Speed of a work macro: three statements (two reads, one write of LA) over
// 20,000 detail lines of a fixture project, against seeking and writing the
// same rows directly through the table wrapper.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "calc/funcsets.h"
#include "calc/vqmacro.h"
#include "core/catalogcreate.h"
#include "core/errlist.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/tablehold.h"
#include "core/utils.h"
#include "panellayer/workmacro.h"
#include "platform/msgbox.h"
#include "support/made.h"

namespace {

namespace fs = std::filesystem;

// Runs a macro over every detail line of a generated project and relates its time to a plain loop
// that seeks, computes and writes the same rows. The fixture is built on first use and shared; its
// key list drives both sides, so they visit the same rows in the same order. The plain loop runs
// once before the measured macro passes and gives the divisor of the ratio. These two constants
// multiply to the 20,000 rows.
constexpr int kItems = 1000;
constexpr int kLinesPerItem = 20;

// Answers a message at once with its default button, or Ok when it has none, so no run waits for a
// user.
class Silent : public vyn::HeadlessMessages {
public:
    vyn::MsgButton Show(vyn::MsgKind, const std::string&, const std::string&, vyn::MsgButtons,
                        vyn::MsgButton def) override {
        return def == vyn::MsgButton::None ? vyn::MsgButton::Ok : def;
    }
};

// Owns the directory, the keys and the message backend. The backend is registered by address, so
// the fixture must not move or go away while it is set.
struct Fixture {
    fs::path dir;
    std::vector<std::string> keys;
    Silent silent;

    Fixture() {
        std::string tmpl = (fs::temp_directory_path() / "vynbench-XXXXXX").string();
        // mkdtemp replaces the X's in place, so tmpl holds the real directory name only after this
        // call.
        if (!mkdtemp(tmpl.data())) std::abort();
        dir = tmpl;
        setenv("VYN_HOME", dir.string().c_str(), 1);
        fs::create_directories(dir / "TEMP");
        fs::create_directories(dir / "P1");
        vyn::CreateProjectTables((dir / "P1").string(), vyn::FoxDriver);
        // The slots must exist before ProjSlot(1) is dereferenced on the next line.
        vyn::CreateProjectSlots();
        vyn::TProjInfo& p = *vyn::ProjSlot(1);
        p.Code = "P1";
        p.PrcDec = 2;
        p.SetProjPath((dir / "P1").string());
        MADE(p.Open(true));
        vyn::OpenProjectCount = 1;
        vyn::TableHold hold({&p.Table(vyn::TblNCode1)}); // held for the run of writes
        vyn::xbase::Table& t = p.Table(vyn::TblNCode1).Data();
        for (int i = 0; i < kItems; ++i) {
            std::string code = "A" + std::to_string(10000 + i);
            for (int s = 1; s <= kLinesPerItem; ++s) {
                MADE(t.Append());
                MADE(t.PutString("F_CODE", code));
                MADE(t.PutDouble("F_SEQ", s));
                MADE(t.PutString("F_CODE1", "L" + std::to_string(s)));
                MADE(t.PutDouble("F_LA0", 100 + s));
                MADE(t.PutDouble("F_MA0", 10));
                MADE(t.PutDouble("F_QQTY", 1.5));
                MADE(t.Commit());
                keys.push_back(vyn::PadRight(vyn::Variant(code), 12) +
                               vyn::PadLeft(vyn::Variant(std::to_string(s)), 5));
            }
        }
        // Ends the hold before the benchmarks start seeking and writing these rows themselves.
        MADE(hold.Release());
        vyn::SetMessageBackend(&silent);
        vyn::RegisterFormulaFunctions(2);
    }
    ~Fixture() {
        // Withdraws the backend before the silent member is destroyed, which would leave a
        // dangling pointer; the slots are then freed before their files are removed.
        vyn::SetMessageBackend(nullptr);
        vyn::FreeProjectSlots();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Fixture& Shared() {
    // Built on the first call, so the setup cost falls outside the timed loop, and destroyed at
    // normal program exit.
    static Fixture f;
    return f;
}

// Seeking every key and writing F_LA through the wrapper.
double TableIoSeconds(Fixture& f) {
    vyn::TVynTable& table = vyn::ProjSlot(1)->Table(vyn::TblNCode1);
    auto start = std::chrono::steady_clock::now();
    double x = 0;
    for (const std::string& key : f.keys) {
        if (!vyn::SeekExact(table, key)) continue;
        vyn::xbase::Table& t = table.Data();
        x = (t.GetDouble("F_LA0") + t.GetDouble("F_MA0")) * t.GetDouble("F_QQTY");
        MADE(t.PutDouble("F_LA", x));
        MADE(t.Commit());
    }
    benchmark::DoNotOptimize(x);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_MacroOverDetailLines(benchmark::State& state) {
    Fixture& f = Shared();
    vyn::TProjInfo& p = *vyn::ProjSlot(1);
    double table = TableIoSeconds(f);
    double macro = 0;
    int rows = 0;
    for (auto _ : state) {
        // Cleared for each pass, so the test after the loop sees the errors of the last pass only.
        vyn::CalcErrorList.clear();
        auto start = std::chrono::steady_clock::now();
        rows = vyn::RunWorkMacro(p, p.Table(vyn::TblNCode1), vyn::ClassN, f.keys,
                                 "X = LA0() + MA0(), Y = QTY(), LA = X * Y");
        macro += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // A pass that skipped rows would look fast, so the row count must equal the number of keys and
    // the error list must be empty.
    if (rows != int(f.keys.size()) || !vyn::CalcErrorList.empty())
        state.SkipWithError("macro failed");
    // The mean of the passes. With 0.6 s over three passes it is 0.2 s, so 20,000 rows give
    // 100,000 rows per second, and a table time of 0.05 s gives a ratio of 4.
    double perRun = macro / double(state.iterations());
    state.counters["rows_per_s"] = double(rows) / perRun;
    state.counters["ratio_to_table_io"] = perRun / table;
}
BENCHMARK(BM_MacroOverDetailLines)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
