// F3 on the cost summary sheet of a synthetic calculated project (fixed
// seed): 20,000 bill items with amounts and 60,000 bill lines, and a sheet
// of 2,000 lines under the root — references to bill items and to bill
// lines, formula lines whose memos sum earlier lines with MA(1,-1,n),
// LA(1,-1,n), EQ(1,-1,n) and take TOT(s) of single lines, heading and text
// lines, names on three summary levels.
//
// Counters: lines_per_s (sheet lines per second of F3: normalisation, the
// build-up of the root and the root row written) and ratio_to_read (F3 over
// a pass that reads every sheet line, its memo and the bill row it refers
// to, in the same run).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "core/catalogcreate.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "costsummary/jibsheet.h"
#include "platform/msgbox.h"
#include "support/made.h"
#include "xbase/settings.h"

namespace {

namespace fs = std::filesystem;
using namespace vyn;

constexpr int kItems = 20000;
constexpr int kBillLines = 3; // per item
constexpr int kSheetLines = 2000;

std::string Code(const char* prefix, int n) {
    std::string s = prefix + std::to_string(n);
    return s;
}

std::string Key(const std::string& code, int seq) {
    std::string k = code;
    k.resize(12, ' ');
    const std::string s = std::to_string(seq);
    return k + std::string(5 - s.size(), ' ') + s;
}

struct Project {
    fs::path dir;
    TProjInfo p;
    Project() {
        dir = fs::temp_directory_path() / ("vyn_costsheet_bench_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        CreateProjectTables(dir.string(), FoxDriver);
        p.SetProjPath(dir.string());
        p.Dir = dir.string();
        p.Code = "BENCH";
        p.Open(true);
        // Written held for this process (index pages once at the end), then
        // opened shared as the program has them.
        for (int t : {TblNCode1, TblNCode2, TblJCode1, TblJCode2}) {
            TVynTable& table = p.Table(t);
            const std::string name = table.TableName();
            table.Close();
            table.OpenExclusive(dir.string(), name, "CDX");
        }
        Fill();
        p.Open(false);
        p.Open(true);
    }
    ~Project() {
        p.Open(false);
        fs::remove_all(dir);
    }
    void Fill() {
        std::mt19937 rnd(44);
        std::uniform_real_distribution<double> money(1000, 5000000);
        xbase::Table& n2 = p.Table(TblNCode2).Data();
        xbase::Table& n1 = p.Table(TblNCode1).Data();
        for (int i = 1; i <= kItems; ++i) {
            const std::string code = Code("A", 100000 + i);
            MADE(n2.Append());
            MADE(n2.PutString("F_CODE", code));
            MADE(n2.PutString("F_DES", "ITEM " + std::to_string(i)));
            MADE(n2.PutString("F_TF", "F"));
            MADE(n2.PutDouble("F_MA", std::floor(money(rnd))));
            MADE(n2.PutDouble("F_LA", std::floor(money(rnd))));
            MADE(n2.PutDouble("F_EQ", std::floor(money(rnd) / 10)));
            MADE(n2.Commit());
            for (int s = 1; s <= kBillLines; ++s) {
                MADE(n1.Append());
                MADE(n1.PutString("F_CODE", code));
                MADE(n1.PutInteger("F_SEQ", s * 10));
                MADE(n1.PutDouble("F_MA0", std::floor(money(rnd) / 100)));
                MADE(n1.PutDouble("F_MA", std::floor(money(rnd))));
                MADE(n1.PutDouble("F_LA", std::floor(money(rnd))));
                MADE(n1.Commit());
            }
        }
        xbase::Table& j2 = p.Table(TblJCode2).Data();
        MADE(j2.Append());
        MADE(j2.PutString("F_CODE", "A"));
        MADE(j2.PutString("F_TF", "T"));
        MADE(j2.Commit());
        xbase::Table& j1 = p.Table(TblJCode1).Data();
        std::uniform_int_distribution<int> item(1, kItems);
        for (int i = 1; i <= kSheetLines; ++i) {
            const int seq = i * 10;
            MADE(j1.Append());
            MADE(j1.PutString("F_CODE", "A"));
            MADE(j1.PutInteger("F_SEQ", seq));
            const int kind = i % 20;
            std::string child, des, memo;
            if (kind == 0) { // a level-1 heading
                des = ".GROUP " + std::to_string(i);
            } else if (kind == 19) { // a formula line over the lines before it
                child = "F";
                des = "..SUM";
                // The group since the previous formula line, and one line's total.
                const std::string from = std::to_string(seq - 180), to = std::to_string(seq - 10);
                memo = "MA = MA(" + from + ", -1, " + to + ") \r\nLA = LA(" + from + ", -1, " + to +
                       ") \r\nEQ = EQ(" + from + ", -1, " + to + ") + TOT(" +
                       std::to_string(seq - 20) + ")\r\n";
            } else if (kind % 3 == 0) { // a bill line
                child = Code("A", 100000 + item(rnd)) + "." + std::to_string(10 * (1 + kind % 3));
                des = "..LINE";
            } else if (kind == 10) { // a text line
                des = "TEXT";
            } else { // a bill item
                child = Code("A", 100000 + item(rnd));
                des = kind % 2 ? "..ITEM" : "...ITEM";
            }
            MADE(j1.PutString("F_CODE1", child));
            MADE(j1.PutString("F_QCODE", child));
            MADE(j1.PutString("F_DES", des));
            if (!memo.empty()) MADE(j1.WriteMemo("F_MEMO", memo));
            MADE(j1.Commit());
        }
    }
    // Reads every sheet line, its memo and the bill row it names.
    double ReadPass() {
        TVynTable& j1 = p.Table(TblJCode1);
        TVynTable& n1 = p.Table(TblNCode1);
        TVynTable& n2 = p.Table(TblNCode2);
        double sum = 0;
        std::string memo;
        for (j1.GoTop(); !j1.Eof(); j1.Skip(1)) {
            xbase::Table& d = j1.Data();
            const std::string child = Trim(d.GetString("F_CODE1"));
            MADE(d.ReadMemo("F_MEMO", memo));
            sum += double(memo.size()) + d.GetDouble("F_MA");
            if (child.empty() || child == "F") continue;
            const size_t dot = child.find('.');
            if (dot == std::string::npos) {
                std::string k = child;
                k.resize(12, ' ');
                if (n2.Engine().Seek(k, false)) sum += n2.Data().GetDouble("F_MA");
            } else if (n1.Engine().Seek(Key(child.substr(0, dot), std::stoi(child.substr(dot + 1))),
                                        false)) {
                sum += n1.Data().GetDouble("F_MA");
            }
        }
        return sum;
    }
};

void BM_CostSheetF3(benchmark::State& state) {
    xbase::EngineSettings().deleted = true;
    HeadlessMessages quiet;
    SetMessageBackend(&quiet);
    Project proj;
    double run = 0, read = 0;
    int errors = 0;
    for (auto _ : state) {
        const auto r0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(proj.ReadPass());
        const auto r1 = std::chrono::steady_clock::now();
        const JibTotals t = CalcJibTotals(proj.p);
        const auto r2 = std::chrono::steady_clock::now();
        errors = t.errors;
        read += std::chrono::duration<double>(r1 - r0).count();
        run += std::chrono::duration<double>(r2 - r1).count();
    }
    SetMessageBackend(nullptr);
    const double iters = double(state.iterations());
    state.counters["lines_per_s"] = run > 0 ? kSheetLines * iters / run : 0;
    state.counters["ratio_to_read"] = read > 0 ? run / read : 0;
    state.counters["f3_ms"] = run * 1000 / iters;
    state.counters["read_ms"] = read * 1000 / iters;
    state.counters["errors"] = errors;
}
BENCHMARK(BM_CostSheetF3)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
