// Purge of unreferenced data over a synthetic project of 20,000 items
// (1,000 bill items, 14,000 unit-price analyses, 1,000 equipment-cost
// analyses, 4,000 price items and equipment base data; fixed seed), of which
// 30 % of the analyses and prices are reached by nothing. Each run starts
// from a fresh copy and purges every kind. Reports codes_per_s (list and
// price rows swept per second) and ratio_to_read: the purge's time over the
// time of reading every list and detail row and memo of the same copy in the
// same run.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "core/catalogcreate.h"
#include "core/codescheme.h"
#include "core/projinfo.h"
#include "core/startup.h"
#include "core/syscom.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "program_folder.h"
#include "projects/purge.h"
#include "support/made.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// The counts add up to 20,000 items. FillTemplate and the expected deletion count both use them,
// so a change here carries through to the check.
constexpr int kBill = 1000, kAnalyses = 14000, kEquip = 1000;
constexpr int kMat = 2000, kLab = 1000, kExp = 500, kJlme = 500;
constexpr int kItems = kBill + kAnalyses + kEquip + kMat + kLab + kExp + kJlme;
constexpr double kKept = 0.7;

// One letter and seven digits, always eight characters for the numbers used here: H and 12 give
// H0000012.
std::string Code(char prefix, int n) {
    char b[16];
    std::snprintf(b, sizeof b, "%c%07d", prefix, n);
    return b;
}
// Numbers below this cut are meant to be reached and the rest not. For 14,000 analyses the cut is
// 9,800, leaving 4,200 unreached.
int Kept(int n) {
    return int(n * kKept);
}

class Writer {
public:
    // Callers must test ok before writing, as a failed open is reported only there.
    Writer(const fs::path& dir, const char* file) {
        vyn::xbase::OpenMode mode;
        mode.exclusive = true;
        ok = vyn::xbase::Done(t.Open((dir / file).string(), mode));
    }
    void Row(const std::string& code, const std::string& memo = {}) {
        MADE(t.Append());
        MADE(t.PutString("F_CODE", code));
        MADE(t.PutString("F_DES", "합성 " + code));
        if (!memo.empty()) MADE(t.WriteMemo("F_MEMO", memo));
        MADE(t.Commit());
    }
    // A detail line belongs to the list row with the same F_CODE and refers to its child through
    // F_CODE1.
    void Line(const std::string& code, int seq, const std::string& child,
              const std::string& memo = {}) {
        MADE(t.Append());
        MADE(t.PutString("F_CODE", code));
        MADE(t.PutInteger("F_SEQ", seq));
        MADE(t.PutString("F_CODE1", child));
        MADE(t.PutString("F_DES", "내역 " + child));
        if (!memo.empty()) MADE(t.WriteMemo("F_MEMO", memo));
        MADE(t.Commit());
    }
    vyn::xbase::Table t;
    bool ok = false;
};

// The template project: tables filled without their indexes, which the
// opening builds.
bool FillTemplate(const fs::path& dir) {
    fs::create_directories(dir);
    if (!vyn::CreateProjectTables(dir.string(), vyn::FoxDriver)) return false;
    std::mt19937 gen(20261213);
    const std::string memo = "높이 = 1.5\r\n폭 = 2.0\r\n면적 = 높이 * 폭\r\n";
    {
        Writer l(dir, "NCODE2.DBF"), d(dir, "NCODE1.DBF");
        if (!l.ok || !d.ok) return false;
        for (int i = 0; i < kBill; ++i) {
            l.Row(Code('A', i), memo);
            // Bill items refer to reached analyses only. The first line of the first item is fixed
            // to H0000000, the root from which all the kept analyses can be followed; the other
            // lines are random.
            for (int s = 1; s <= 5; ++s)
                d.Line(Code('A', i), s,
                       s == 1 && i == 0 ? Code('H', 0) : Code('H', int(gen() % Kept(kAnalyses))),
                       memo);
        }
    }
    {
        Writer l(dir, "HCODE2.DBF"), d(dir, "HCODE1.DBF");
        if (!l.ok || !d.ok) return false;
        const int kept = Kept(kAnalyses);
        for (int i = 0; i < kAnalyses; ++i) {
            const bool reached = i < kept;
            // Every tenth reached analysis names an expense price in its memo and in no line.
            // Analysis 120 names G0000012. The quotients 0 to 979 cover all 350 kept expense
            // prices, so these are reached through memos alone.
            l.Row(Code('H', i), reached && i % 10 == 0
                                    ? "X = ~" + Code('G', (i / 10) % Kept(kExp)) + "~\r\n"
                                    : memo);
            int s = 1;
            // Kept analyses form a binary tree: 0 leads to 1 and 2, 1 to 3 and 4. Children at or
            // past the cut are left out, so no kept analysis leads to an unreached one. Unreached
            // ones always write both children, wrapped by the modulo: 9800 points to 5601 and
            // 5602, and 13999 to itself and 0. Being referred to is therefore not enough to be
            // reached.
            for (int c : {2 * i + 1, 2 * i + 2})
                if (!reached || c < kept) d.Line(Code('H', i), s++, Code('H', c % kAnalyses));
            // Reached analyses use only the kept prices, and unreached ones only those past the
            // cut: analysis 9800 takes material 1400 + 200 = 1600. The moduli 600, 300 and 300 are
            // the unreached counts of materials, labour and equipment and must follow the
            // constants above.
            d.Line(Code('H', i), s++, Code('M', reached ? i % Kept(kMat) : Kept(kMat) + i % 600));
            d.Line(Code('H', i), s++, Code('L', reached ? i % Kept(kLab) : Kept(kLab) + i % 300));
            d.Line(Code('H', i), s++,
                   Code('E', reached ? i % Kept(kEquip) : Kept(kEquip) + i % 300));
            // Each analysis also names itself in a formula, reached or not. The expected count
            // treats the unreached ones as deletable all the same.
            d.Line(Code('H', i), s++, "F", "A = LA(\"" + Code('H', i) + "\")\r\n");
        }
    }
    {
        Writer l(dir, "ECODE2.DBF"), d(dir, "ECODE1.DBF");
        if (!l.ok || !d.ok) return false;
        for (int i = 0; i < kEquip; ++i) {
            l.Row(Code('E', i), memo);
            const bool reached = i < Kept(kEquip);
            // Equipment takes its materials from the 5000000 range, which is filled into JLME.DBF.
            // The same split applies: item 700 is unreached and takes 350 + 100, that is M5000450.
            d.Line(
                Code('E', i), 1,
                Code('M', reached ? 5000000 + i % Kept(kJlme) : 5000000 + Kept(kJlme) + i % 150));
            d.Line(Code('E', i), 2, "G");
        }
    }
    // MCODE and JLME share the letter M, and the base keeps their codes apart: M0000000 to
    // M0001999 and M5000000 to M5000499.
    for (auto [file, prefix, count, base] :
         {std::tuple{"MCODE.DBF", 'M', kMat, 0}, std::tuple{"LCODE.DBF", 'L', kLab, 0},
          std::tuple{"GCODE.DBF", 'G', kExp, 0}, std::tuple{"JLME.DBF", 'M', kJlme, 5000000}}) {
        Writer w(dir, file);
        if (!w.ok) return false;
        for (int i = 0; i < count; ++i)
            w.Row(Code(prefix, base + i));
    }
    // Runs after the writers above have closed their tables. The extension is compared in upper
    // case, so .cdx files are removed too.
    for (const auto& e : fs::directory_iterator(dir))
        if (vyn::UpperAscii(e.path().extension().string()) == ".CDX") fs::remove(e.path());
    return true;
}

struct Bench {
    fs::path project, templ;
    bool ready = false;
};

Bench& Prepare() {
    static Bench b = [] {
        Bench r;
        const std::string tmpl = vynbench::OpenFreshProgramFolder("vyn-purge-bench");
        if (tmpl.empty()) return r;
        // The folder setup leaves this flag set, so it is cleared before any project is opened.
        vyn::StartingUp = false;
        r.templ = fs::path(tmpl) / "TEMPLATE";
        r.project = fs::path(tmpl) / "DATA" / "PURGE";
        if (!FillTemplate(r.templ)) return r;
        // Indexes built once in the template.
        {
            // The block closes the project before it is copied. The copies then carry finished
            // indexes, and building them does not fall into the timed runs.
            vyn::TProjInfo p;
            p.SetProjPath(r.templ.string());
            if (!p.Open(true)) return r;
        }
        // The purge is given a project code and not a path, so the project needs a register row.
        // F_LOC must match the folder set in r.project.
        vyn::xbase::Table& reg = vyn::SysProjTable.Data();
        MADE(reg.Append());
        MADE(reg.PutString("F_CODE", "PURGE"));
        MADE(reg.PutString("F_LOC", ".\\DATA\\PURGE"));
        MADE(reg.Commit());
        r.ready = true;
        return r;
    }();
    return b;
}

// Every row of the list and detail tables with its memo, and every price row.
long ReadAll(const fs::path& dir) {
    vyn::TProjInfo p;
    p.SetProjPath(dir.string());
    if (!p.Open(true)) return -1;
    long n = 0;
    std::string memo;
    for (int i = 0; i < vyn::ProjTableCount; ++i) {
        if (i == vyn::TblQCode || i == vyn::TblJCode1 || i == vyn::TblJCode2) continue;
        vyn::TVynTable& t = p.Table(i);
        // A missing field gives a negative index, so memos are read only from tables that have
        // them.
        const bool memos = t.Data().FieldIndex("F_MEMO") >= 0;
        for (t.GoTop(); !t.Eof(); t.Skip(1)) {
            n += long(t.Data().GetString("F_CODE").size());
            if (memos) MADE(t.Data().ReadMemo("F_MEMO", memo));
            n += long(memo.size());
        }
    }
    return n;
}

void BM_PurgeEveryKind(benchmark::State& state) {
    Bench& b = Prepare();
    if (!b.ready) {
        state.SkipWithError("the synthetic project could not be made");
        return;
    }
    // Must exist before the first purge, as it collects the message texts that the failure report
    // and the final check read.
    vyn::ScriptedMessages msgs;
    double purge = 0, read = 0;
    for (auto _ : state) {
        // Deleting and copying the project is kept out of the benchmark's own time; the two totals
        // below have their own clocks.
        state.PauseTiming();
        std::error_code ec;
        fs::remove_all(b.project, ec);
        fs::create_directories(b.project, ec);
        fs::copy(b.templ, b.project, fs::copy_options::recursive, ec);
        state.ResumeTiming();
        // The plain read comes first, while the rows the purge will delete are still there. Its
        // project object is gone before the purge starts.
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(ReadAll(b.project));
        read += Seconds(t0);
        t0 = Clock::now();
        // The callback stands in for the user's choice: it leaves the kinds as they are passed and
        // answers true.
        const bool ok = vyn::DeleteUnrelatedData("PURGE", [](vyn::PurgeKinds&) { return true; });
        purge += Seconds(t0);
        if (!ok) {
            const std::string said = msgs.texts().empty() ? "" : msgs.texts().back();
            std::fprintf(stderr, "%s\n", said.c_str());
            state.SkipWithError("the purge did not run");
            break;
        }
    }
    // Every unreached analysis and price is gone, nothing else.
    int unreached = 0;
    // Adds 4,200 analyses, 300 equipment items and 600, 300, 150 and 150 prices, 5,700 in all.
    // Bill items are left out because they are the starting points.
    for (int n : {kAnalyses, kEquip, kMat, kLab, kExp, kJlme})
        unreached += n - Kept(n);
    // The count is checked through the text of the last message, so this wording must match the
    // purge's own. The test for an empty list comes first because back() needs an element.
    if (msgs.texts().empty() ||
        msgs.texts().back() !=
            "무관자료 삭제작업이 완료 되었습니다.[삭제갯수:" + std::to_string(unreached) + "]")
        state.SkipWithError("the purge deleted another count");
    const double runs = double(state.iterations());
    state.counters["codes_per_s"] = runs * kItems / purge;
    state.counters["ratio_to_read"] = purge / read;
}
BENCHMARK(BM_PurgeEveryKind)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
