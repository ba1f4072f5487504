// The calculation-basis memo editor on a 65,000-byte memo (level lines,
// references to a material and a labour code, Korean labels): loading it
// into the offscreen editor with its first paint, and calculating it into a
// filled result window. Counters: loads_per_s, and calc_ratio_to_eval (the
// editor's calculation over the interpreter alone with its result lines,
// one run each).
#include <benchmark/benchmark.h>

#include "bench_app.h"

#include <QApplication>
#include <QPlainTextEdit>

#include <chrono>
#include <filesystem>
#include <unistd.h>

#include "calc/calcstate.h"
#include "calc/calcvars.h"
#include "calc/costmemo.h"
#include "calc/funcsets.h"
#include "calc/vqmacro.h"
#include "core/catalogcreate.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/projinfo.h"
#include "platform/cp949.h"
#include "quantity/gui/sanpanel.h"
#include "quantity/gui/sanwindows.h"
#include "quantity/sanmemo.h"
#include "support/made.h"

namespace {

// Drives a memo panel over one generated project, first for loading and painting, then for
// calculating. Both benchmarks create the application and the macro engine before they touch the
// project or build a panel. The project is built once and shared, and its item record number and
// memo text are what the panel and the bare interpreter both work on. The calculation benchmark
// ends by timing the interpreter once, to divide the editor's mean time by it.
QApplication& App() {
    return BenchApp<QApplication>("memo_bench");
}

// Source literals are UTF-8, while the table text and the memo are built in CP949, where a Hangul
// syllable here takes two bytes.
std::string Cp(const char* utf8) {
    return vyn::Utf8ToCp949(utf8).text;
}

struct MemoProject {
    std::filesystem::path dir;
    vyn::TProjInfo p;
    uint32_t item = 0;
    std::string memo;
    MemoProject() {
        using namespace vyn;
        dir = std::filesystem::temp_directory_path() / ("memo_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        qputenv("VYN_HOME", dir.string().c_str());
        CreateProjectTables(dir.string(), FoxDriver);
        p.SetProjPath(dir.string());
        p.Dir = dir.string();
        p.Open(true);
        p.AcostLa = p.AcostMa = p.AcostEq = 1;
        // Appends one row, fills the text and then the number fields, and commits. It returns the
        // record number of the new row, which is kept only for the H001 item.
        auto add = [this](int table, std::vector<std::pair<const char*, std::string>> text,
                          std::vector<std::pair<const char*, double>> nums) {
            xbase::Table& d = p.Table(table).Data();
            MADE(d.Append());
            for (auto& [f, v] : text)
                MADE(d.PutString(f, v));
            for (auto& [f, v] : nums)
                MADE(d.PutDouble(f, v));
            MADE(d.Commit());
            return d.RecNo();
        };
        item = add(TblHCode2, {{"F_CODE", "H001"}, {"F_DES", Cp("콘크리트 타설")}}, {});
        add(TblMCode, {{"F_CODE", "M001"}, {"F_DES", Cp("시멘트")}}, {{"F_MA1", 5200}});
        add(TblLCode, {{"F_CODE", "L001"}, {"F_DES", Cp("보통인부")}}, {{"F_LA1", 98000}});
        int n = 0;
        // Stops at 64,800 bytes or just above. A round with a three-digit number adds 116 bytes,
        // so the 200 spare bytes keep the last round from passing 65,000.
        while (memo.size() < 65000 - 200) {
            const std::string k = std::to_string(n++);
            // Each round numbers its own variables, so M7 and L7 refer to A7, which is 2.5 * 1.2 =
            // 3, and no round overwrites another's.
            memo += "A" + k + " = 2.5 * 1.2 =? " + Cp("'기초 콘크리트 물량'") + "\r\n";
            memo += "M" + k + " = A" + k + " * MA(\"M001\") =? MA+\r\n";
            memo += "L" + k + " = A" + k + " * LA(\"L001\") / 10 =? LA+\r\n";
            memo += ">\r\n";
        }
    }
    ~MemoProject() {
        p.Open(false);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

MemoProject& Project() {
    // Built on the first call and never deleted, so no static destruction at exit closes the
    // project while other objects are going away.
    static MemoProject* m = new MemoProject;
    return *m;
}

double EvalAlone(MemoProject& m) {
    using namespace vyn;
    const auto t0 = std::chrono::steady_clock::now();
    BeginCalc(m.p);
    // The order matters: G is copied to M first, so that the next copy carries those values on to
    // N.
    CopyVariables("G->M");
    CopyVariables("M->N");
    // Moves to the item's record first, since the field variables loaded next are those of the
    // table FILE2 at its current row.
    m.p.Table(TblHCode2).Go(m.item);
    LoadCodeFieldVariables(m.p, "FILE2", ClassH);
    int listDec = 0;
    GetAmountDecimals(m.p, "H001", CurPriceDec, CurAmountDec, listDec);
    // The result lines are collected and then dropped; they are asked for so that their cost is
    // part of the figure, as it is in the editor's.
    std::vector<std::string> lines;
    EvalCostMemo(m.p, m.p.Table(TblHCode2), ClassH, m.memo, &lines, true, false, false);
    MacroEngine().ClearVariables();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_LoadMemo(benchmark::State& state) {
    App();
    vyn::CreateMacroEngine();
    MemoProject& m = Project();
    {
        vyn::SanMemoRow row;
        std::string t;
        // Fills row, which WriteSanMemo then needs to know where the memo goes. The text it loads
        // into t is not used.
        vyn::LoadSanMemo(row, vyn::TblHCode2, &m.p, vyn::ClassH, m.item, t);
        vyn::WriteSanMemo(row, m.memo);
    }
    vyn::TSanPanel san;
    san.resize(900, 400);
    san.show();
    QApplication::processEvents();
    int loads = 0;
    for (auto _ : state) {
        // Switches to another table and record 0 first, so that the next call has to load the long
        // memo again instead of finding it already shown.
        san.LoadMemo(vyn::TblHCode1, &m.p, vyn::ClassH, 0);
        san.LoadMemo(vyn::TblHCode2, &m.p, vyn::ClassH, m.item);
        // repaint draws at once, without waiting for the event loop, so the paint falls inside the
        // timed pass.
        san.repaint();
        ++loads;
    }
    state.counters["loads_per_s"] = benchmark::Counter(loads, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadMemo)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CalcMemo(benchmark::State& state) {
    App();
    vyn::CreateMacroEngine();
    MemoProject& m = Project();
    vyn::TSanPanel san;
    san.resize(900, 400);
    san.show();
    san.LoadMemo(vyn::TblHCode2, &m.p, vyn::ClassH, m.item);
    // Sets the text directly, so this benchmark does not depend on BM_LoadMemo having stored the
    // memo, as a filter may leave that one out.
    san.SetMemoText(m.memo);
    QApplication::processEvents();
    // Fonts and styles are loaded once per program: one calculation first,
    // its window closed, so that every timed run opens a new one.
    san.CalcMemo();
    QApplication::processEvents();
    // Open gives the result window or null; deleting it here leaves none for the first timed pass.
    if (vyn::TFM_SResult* r = vyn::TFM_SResult::Open()) delete r;
    double calc = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        san.CalcMemo();
        // Lets the pending events of the new window run before the clock is read, so its filling
        // and display count.
        QApplication::processEvents();
        if (vyn::TFM_SResult* r = vyn::TFM_SResult::Open()) {
            state.counters["result_rows"] = r->RowCount();
            // Deleted before the time is added, so closing the window is part of each pass too.
            delete r;
        }
        calc += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    // Tested before EvalAlone starts a calculation of its own. The first error's text is CP949 and
    // is converted for the benchmark's output.
    if (!vyn::CalcErrorList.empty())
        state.SkipWithError(vyn::Cp949ToUtf8(vyn::CalcErrorList.front().Text).text.c_str());
    const double eval = EvalAlone(m);
    // The mean of the editor's passes over a single interpreter run: 1.2 s in three passes against
    // 0.2 s gives 2.
    state.counters["calc_ratio_to_eval"] = (calc / runs) / eval;
}
BENCHMARK(BM_CalcMemo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
