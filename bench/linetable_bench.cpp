// The calculation-basis report (RPTB04) built headless over the shared
// synthetic 20,000-item project (the tests' builder, here as analyses of
// kind "F" with a memo on every item and on every third line), set against
// one pass reading HCODE2, HCODE1 and their memos, and its pages written to
// PDF.
//   rptb04_rows_per_s        report rows written per second of build
//   rptb04_ratio_to_read     build time over the read pass
//   rptb04_pdf_pages_per_s   pages to PDF per second (the PDF alone)
//   rptb04_rss_growth_ratio  peak RSS of a child writing the pages (at most
//                            kPdfPages) over that of a child writing a tenth
//   rptb05_ratio_to_read     the take-off (20,000 QCODE items with memos)
//                            over one pass reading QCODE and its memos
//   rptb05_ratio_to_eval     the same build over one pass reading each memo
//                            and evaluating it (the report shows every
//                            memo's computed lines)
//   rptd11_ratio_to_read     the design change over a copy of the project
//                            over one pass reading both projects' HCODE2,
//                            HCODE1 and memos
//   rptb07_pdf_pages_per_s   the appendix tables (every tenth item of kind
//                            "A", a table a page) to PDF per second
// The children are this program started again with --child.
#include <benchmark/benchmark.h>

#include "pdf_rss.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "boq/boqfixture.h"
#include "calc/calcstate.h"
#include "calc/calcvars.h"
#include "calc/costmemo.h"
#include "calc/funcsets.h"
#include "calc/vqmacro.h"
#include "core/utils.h"
#include "platform/msgbox.h"
#include "reports/bseries/appendixreport.h"
#include "reports/bseries/designchange.h"
#include "reports/bseries/linetable.h"
#include "reports/bseries/takeoffreport.h"
#include "reports/framework/gui/rptoutput.h"
#include "reports/framework/rptlib.h"
#include "support/made.h"
#include "xbase/settings.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPdfPages = 2000;
fs::path folder;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "linetable_bench: %s failed\n", what);
    std::abort();
}

const char* kItemMemo = "A = 3 * 400 =? MA+\r\nB = 50 =? LA+\r\n./-\r\nC = A * 0.1 =? EQ+\r\n>";
const char* kLineMemo = "W = 5 * 2 =? EQ+";

bool MakeAnalyses(const std::string& dir) {
    if (!vyn::CreateProjectTables(dir, vyn::FoxDriver)) return false;
    if (!boqtest::WriteJob(dir, vyn::TblHCode1, vyn::TblHCode2, boqtest::MakeItems(20000, 20, 1)))
        return false;
    vyn::TVynTable list, detail;
    list.SetExclusive(true);
    detail.SetExclusive(true);
    if (!list.OpenTable(dir, "HCODE2.DBF", "CDX") || !detail.OpenTable(dir, "HCODE1.DBF", "CDX"))
        return false;
    int n = 0;
    for (list.GoTop(); !list.Eof(); list.Skip()) {
        auto& t = list.Data();
        ++n;
        MADE(t.PutString("F_TF", "F"));
        MADE(t.PutString("F_TFNOS", vyn::PadLeft(std::to_string(n % 9999 + 1), 4)));
        MADE(t.WriteMemo("F_MEMO", kItemMemo));
        MADE(t.Commit());
    }
    n = 0;
    for (detail.GoTop(); !detail.Eof(); detail.Skip())
        if (++n % 3 == 0) {
            MADE(detail.Data().WriteMemo("F_MEMO", kLineMemo));
            MADE(detail.Data().Commit());
        }
    return true;
}

struct BigProject {
    vyn::TProjInfo proj;
    BigProject() {
        vyn::xbase::EngineSettings().deleted = true;
        fs::create_directories(folder / "WORK");
        fs::create_directories(folder / "P");
        if (!MakeAnalyses((folder / "P").string())) Fail("the project");
        proj.Code = "TEST";
        proj.AcostMa = proj.AcostLa = proj.AcostEq = 1;
        proj.SetProjPath((folder / "P").string());
        if (!proj.Open(true)) Fail("the project open");
        const std::vector<vyn::FieldDef> f = {{"F_CODE", 'C', 10, 0}, {"F_MEMO", 'M', 10, 0}};
        const std::string use = (folder / "WORK" / "RPTUSE.DBF").string();
        if (!vyn::TVynTable::CreateTableFile(use, vyn::FoxDriver, f)) Fail("RPTUSE.DBF");
        vyn::TVynTable t;
        if (!t.OpenTable(Work(), "RPTUSE.DBF", "CDX")) Fail("RPTUSE.DBF open");
        MADE(t.Data().Append());
        MADE(t.Data().PutString("F_CODE", "RPTB04"));
        MADE(t.Data().WriteMemo("F_MEMO", vyn::rpt::LineTableB04Layout()));
        MADE(t.Data().Commit());
    }
    ~BigProject() { proj.Open(false); }
    std::string Work() const { return (folder / "WORK").string(); }
    std::string Reports() const { return vyn::rpt::RptFolder(proj.ProjPath); }
};

BigProject& Project() {
    static BigProject p;
    return p;
}

// One pass over what the builder reads: every analysis and line with its memo.
double ReadPass(vyn::TProjInfo& p) {
    double sum = 0;
    std::string memo;
    for (int table : {vyn::TblHCode2, vyn::TblHCode1}) {
        vyn::TVynTable& t = p.Table(table);
        vyn::xbase::Table& d = t.Data();
        const int code = d.FieldIndex("F_CODE"), ma = d.FieldIndex("F_MA");
        t.SetOrder(1);
        for (t.GoTop(); !t.Eof(); t.Skip()) {
            sum += d.GetDouble(ma) + double(d.GetString(code).size());
            memo.clear();
            MADE(d.ReadMemo("F_MEMO", memo));
            sum += double(memo.size());
        }
    }
    return sum;
}

// Writes pages 1..pages of the saved report to a PDF.
bool Render(const std::string& reports, int pages, const std::string& pdf) {
    vyn::rpt::TRptRun run;
    run.layout.options.lineTable = true;
    if (!run.OpenPages(reports, "P_RPTB04_B")) return false;
    if (!vyn::rpt::UseLineTablePages(run.layout, false)) return false;
    run.Relayout();
    return vyn::rpt::SaveRptPdf(run, QString::fromStdString(pdf), 1,
                                std::min(pages, run.TotalPages()));
}

// This program started again writing `pages` pages of the report in
// `reports` (main's --child).
long ChildPeakRss(const std::string& reports, int pages) {
    const std::string n = std::to_string(pages);
    const std::string out = (folder / ("child" + n + ".pdf")).string();
    return SpawnedPeakRss({"--child", reports, n, out}, out + ".rss");
}

void BM_RptB04(benchmark::State& state) {
    BigProject& p = Project();
    vyn::ScriptedMessages msgs;
    int64_t rows = 0;
    double build = 0, read = 0;
    int pages = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(ReadPass(p.proj));
        auto t1 = Clock::now();
        vyn::rpt::LineTableOptions o;
        o.preview = [&](vyn::rpt::TRptRun& run) {
            pages = run.TotalPages();
            return true;
        };
        if (!vyn::rpt::RunRptB04(p.proj, p.Work(), "B", 1, o)) {
            for (const std::string& t : msgs.texts())
                std::fprintf(stderr, "%s\n", t.c_str());
            Fail("RPTB04");
        }
        auto t2 = Clock::now();
        read += std::chrono::duration<double>(t1 - t0).count();
        build += std::chrono::duration<double>(t2 - t1).count();
        vyn::TVynTable r;
        r.OpenTable(p.Reports(), "P_RPTB04_B.DBF", "CDX");
        rows += r.Data().Count();
    }
    state.counters["rptb04_rows_per_s"] = double(rows) / build;
    state.counters["rptb04_ratio_to_read"] = build / read;
    state.counters["rptb04_pages"] = pages;
}
BENCHMARK(BM_RptB04)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_RptB04Pdf(benchmark::State& state) {
    BigProject& p = Project();
    double seconds = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        if (!Render(p.Reports(), kPdfPages, (folder / "b04.pdf").string())) Fail("the PDF");
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    state.counters["rptb04_pdf_pages_per_s"] = double(kPdfPages) * state.iterations() / seconds;
    const double growth =
        RssGrowth([&](int pages) { return ChildPeakRss(p.Reports(), pages); }, kPdfPages);
    if (growth <= 0)
        state.SkipWithError("child run failed");
    else
        state.counters["rptb04_rss_growth_ratio"] = growth;
}
BENCHMARK(BM_RptB04Pdf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Adds the layout of `code` to the work folder's RPTUSE.DBF.
void AddLayout(BigProject& p, const char* code, const std::string& memo) {
    vyn::TVynTable t;
    if (!t.OpenTable(p.Work(), "RPTUSE.DBF", "CDX")) Fail("RPTUSE.DBF open");
    MADE(t.Data().Append());
    MADE(t.Data().PutString("F_CODE", code));
    MADE(t.Data().WriteMemo("F_MEMO", memo));
    MADE(t.Data().Commit());
}

void BM_RptB05(benchmark::State& state) {
    BigProject& p = Project();
    vyn::ScriptedMessages msgs;
    {
        vyn::TVynTable& q = p.proj.Table(vyn::TblQCode);
        vyn::xbase::Table& d = q.Data();
        MADE(q.Hold()); // held for the run of writes
        for (int i = 1; i <= 20000; ++i) {
            MADE(d.Append());
            MADE(d.PutString("F_CODE", "Q" + vyn::PadLeft(std::to_string(i), 6)));
            MADE(d.PutString("F_DES", "벽체 " + std::to_string(i % 97)));
            MADE(d.WriteMemo("F_MEMO", "A = 3 * 4 =? QTY+\r\nB = (2.5) =? (QTY+)\r\n./-\r\n"));
            MADE(d.Commit());
        }
        MADE(q.Release());
        AddLayout(p, "RPTB05", vyn::rpt::LineTableB05Layout());
    }
    // The items' quantities computed once, as a calculation leaves them
    // before the report is printed: the first build stores every item's
    // results, the timed ones find them stored.
    if (!vyn::rpt::RunRptB05(p.proj, p.Work(), "B", 1, {})) Fail("RPTB05");
    double build = 0, read = 0, eval = 0;
    vyn::TVynTable& q = p.proj.Table(vyn::TblQCode);
    vyn::xbase::Table& d = q.Data();
    for (auto _ : state) {
        auto t0 = Clock::now();
        {
            double sum = 0;
            std::string memo;
            q.SetOrder(1);
            for (q.GoTop(); !q.Eof(); q.Skip()) {
                sum += d.GetDouble("F_QTY") + double(d.GetString("F_CODE").size());
                memo.clear();
                MADE(d.ReadMemo("F_MEMO", memo));
                sum += double(memo.size());
            }
            benchmark::DoNotOptimize(sum);
        }
        auto t1 = Clock::now();
        if (!vyn::rpt::RunRptB05(p.proj, p.Work(), "B", 1, {})) Fail("RPTB05");
        auto t2 = Clock::now();
        {
            // Each memo read and evaluated with its result lines, as the
            // take-off run evaluates it, nothing written.
            vyn::RegisterFormulaFunctions(3);
            std::string memo;
            std::vector<std::string> texts;
            size_t lines = 0;
            q.SetOrder(1);
            for (q.GoTop(); !q.Eof(); q.Skip()) {
                vyn::CopyVariables("G->N");
                vyn::LoadCodeFieldVariables(p.proj, "QCODE", vyn::ClassQ);
                memo.clear();
                vyn::ReadRowMemo(q, memo);
                texts.clear();
                vyn::EvalQtyMemo(p.proj, memo, &texts, true);
                lines += texts.size();
                vyn::MacroEngine().ClearVariables();
            }
            benchmark::DoNotOptimize(lines);
        }
        auto t3 = Clock::now();
        read += std::chrono::duration<double>(t1 - t0).count();
        build += std::chrono::duration<double>(t2 - t1).count();
        eval += std::chrono::duration<double>(t3 - t2).count();
    }
    state.counters["rptb05_ratio_to_read"] = build / read;
    state.counters["rptb05_ratio_to_eval"] = build / eval;
}
// Several iterations: one build is a fraction of a second, within the noise.
BENCHMARK(BM_RptB05)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_RptD11(benchmark::State& state) {
    BigProject& p = Project();
    vyn::ScriptedMessages msgs;
    // The changed-price project: a copy of the project's analyses.
    const fs::path copy = folder / "P2";
    fs::create_directories(copy);
    for (const auto& e : fs::directory_iterator(folder / "P"))
        if (e.is_regular_file()) fs::copy_file(e.path(), copy / e.path().filename());
    vyn::TProjInfo changed;
    changed.Code = "TEST2";
    changed.AcostMa = changed.AcostLa = changed.AcostEq = 1;
    changed.SetProjPath(copy.string());
    if (!changed.Open(true)) Fail("the copy open");
    std::string memo = vyn::rpt::LineTableD11Layout();
    vyn::rpt::SetRptInfoValue(memo, vyn::rpt::kProjList, "TEST|TEST2|");
    AddLayout(p, "RPTD11", memo);
    double build = 0, read = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(ReadPass(p.proj) + ReadPass(changed));
        auto t1 = Clock::now();
        vyn::rpt::LineTableOptions o;
        o.openCount = [] { return 2; };
        o.slot = [&](int k) { return k == 1 ? &p.proj : &changed; };
        if (!vyn::rpt::RunRptD11(changed, p.Work(), "B", 1, o)) {
            for (const std::string& t : msgs.texts())
                std::fprintf(stderr, "%s\n", t.c_str());
            Fail("RPTD11");
        }
        auto t2 = Clock::now();
        read += std::chrono::duration<double>(t1 - t0).count();
        build += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["rptd11_ratio_to_read"] = build / read;
    changed.Open(false);
}
BENCHMARK(BM_RptD11)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_RptB07Pdf(benchmark::State& state) {
    BigProject& p = Project();
    vyn::ScriptedMessages msgs;
    {
        vyn::TVynTable& list = p.proj.Table(vyn::TblHCode2);
        vyn::xbase::Table& d = list.Data();
        int n = 0;
        MADE(list.Hold()); // held for the run of writes
        list.SetOrder(0);
        for (list.GoTop(); !list.Eof(); list.Skip())
            if (++n % 10 == 0) {
                MADE(d.PutString("F_TF", "A"));
                MADE(d.Commit());
            }
        MADE(list.Release());
        std::string memo = vyn::rpt::LineTableB07Layout();
        vyn::rpt::SetRptInfoValue(memo, vyn::rpt::kOpt2, "P,C|1|P|C|");
        AddLayout(p, "RPTB07", memo);
    }
    int64_t pages = 0;
    double writing = 0;
    for (auto _ : state) {
        vyn::rpt::LineTableOptions o;
        o.preview = [&](vyn::rpt::TRptRun& run) {
            const int last = std::min(run.TotalPages(), kPdfPages);
            auto t0 = Clock::now();
            vyn::rpt::SaveRptPdf(run, QString::fromStdString((folder / "b07.pdf").string()), 1,
                                 last);
            writing += std::chrono::duration<double>(Clock::now() - t0).count();
            pages += last;
            return true;
        };
        if (!vyn::rpt::RunRptB07(p.proj, p.Work(), "P", 1, o)) Fail("RPTB07");
    }
    state.counters["rptb07_pdf_pages_per_s"] = double(pages) / writing;
    state.counters["rptb07_pages"] = double(pages);
}
BENCHMARK(BM_RptB07Pdf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 5 && std::string(argv[1]) == "--child") {
        QGuiApplication app(argc, argv);
        if (!Render(argv[2], std::stoi(argv[3]), argv[4])) return 1;
        return WriteOwnPeakRss(std::string(argv[4]) + ".rss") ? 0 : 1;
    }
    folder = fs::temp_directory_path() / ("vyn_linetable_bench_" + std::to_string(getpid()));
    fs::create_directories(folder);
    vyn::CreateMacroEngine();
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}
