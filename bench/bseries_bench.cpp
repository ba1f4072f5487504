// The bill of quantities (RPTB02) built headless over the shared synthetic
// project of 20,000 items (the tests' bill builder), set against one pass
// that reads the same tables (NCODE2 by code, every NCODE1 line, the HCODE2
// lookups of its analyses), and its pages written to PDF.
// Counters: rptb02_rows_per_s, rptb02_ratio_to_read, rptb02_pdf_pages_per_s.
#include <benchmark/benchmark.h>

#include "bench_app.h"

#include <QGuiApplication>

#include <chrono>
#include <filesystem>

#include "boq/boqfixture.h"
#include "core/utils.h"
#include "platform/msgbox.h"
#include "reports/bseries/billmemo.h"
#include "reports/bseries/billreports.h"
#include "reports/framework/gui/rptoutput.h"
#include "reports/framework/rptmemo.h"
#include "xbase/settings.h"
#include "xbase/table.h"

namespace {

using Clock = std::chrono::steady_clock;

QGuiApplication& App() {
    return BenchApp<QGuiApplication>("bseries_bench");
}

struct BigProject {
    std::filesystem::path dir;
    vyn::TProjInfo proj;
    BigProject() {
        vyn::xbase::EngineSettings().deleted = true;
        dir = std::filesystem::temp_directory_path() /
              ("bseries_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "WORK");
        if (!boqtest::MakeProject(proj, dir.string(), boqtest::MakeItems(20000, 20, 1)))
            std::abort();
        const std::vector<vyn::FieldDef> f = {{"F_CODE", 'C', 10, 0}, {"F_MEMO", 'M', 10, 0}};
        const std::string use = (dir / "WORK" / "RPTUSE.DBF").string();
        if (!vyn::TVynTable::CreateTableFile(use, vyn::FoxDriver, f)) std::abort();
        vyn::TVynTable t;
        if (!t.OpenTable((dir / "WORK").string(), "RPTUSE.DBF", "CDX")) std::abort();
        t.Data().Append();
        t.Data().PutString("F_CODE", "RPTB02");
        t.Data().WriteMemo("F_MEMO", vyntest::BillMemo("RPTB02"));
        t.Data().Commit();
    }
    ~BigProject() {
        proj.Open(false);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string Work() const { return (dir / "WORK").string(); }
};

BigProject& Project() {
    static BigProject p;
    return p;
}

// One pass over what the builder reads.
double ReadPass(vyn::TProjInfo& p) {
    auto& lines = p.Table(vyn::TblNCode1);
    auto& heads = p.Table(vyn::TblNCode2);
    auto& analyses = p.Table(vyn::TblHCode2);
    vyn::xbase::Table& L = lines.Data();
    const int code = L.FieldIndex("F_CODE"), child = L.FieldIndex("F_CODE1");
    double sum = 0;
    std::string last;
    for (lines.GoTop(); !lines.Eof(); lines.Skip()) {
        const std::string c = L.GetString(code);
        if (c != last) {
            heads.Engine().SeekExact(c);
            sum += heads.Data().GetDouble("F_MA");
            last = c;
        }
        sum += L.GetDouble("F_MA") + L.GetDouble("F_QQTY");
        const std::string k = L.GetString(child);
        if (!k.empty() && k[0] == 'H') analyses.Engine().SeekExact(k.substr(0, 12));
    }
    return sum;
}

void BM_RptB02(benchmark::State& state) {
    BigProject& p = Project();
    vyn::ScriptedMessages msgs;
    int64_t rows = 0;
    double build = 0, read = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(ReadPass(p.proj));
        auto t1 = Clock::now();
        if (!vyn::rpt::RunRptB02(p.proj, p.Work(), "B", vyn::rpt::kBillBuild)) std::abort();
        auto t2 = Clock::now();
        read += std::chrono::duration<double>(t1 - t0).count();
        build += std::chrono::duration<double>(t2 - t1).count();
        vyn::TVynTable r;
        r.OpenTable(vyn::rpt::RptFolder(p.proj.ProjPath), "P_RPTB02_B.DBF", "CDX");
        rows += r.Data().Count();
    }
    state.counters["rptb02_rows_per_s"] = double(rows) / build;
    state.counters["rptb02_ratio_to_read"] = build / read;
}
BENCHMARK(BM_RptB02)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_RptB02Pdf(benchmark::State& state) {
    App();
    BigProject& p = Project();
    vyn::ScriptedMessages msgs;
    int64_t pages = 0;
    for (auto _ : state) {
        vyn::rpt::BillRunOptions o;
        o.preview = [&](vyn::rpt::TRptRun& run) {
            const int last = std::min(run.TotalPages(), 2000);
            vyn::rpt::SaveRptPdf(run, QString::fromStdString((p.dir / "b02.pdf").string()), 1,
                                 last);
            pages += last;
            return true;
        };
        if (!vyn::rpt::RunRptB02(p.proj, p.Work(), "P", vyn::rpt::kBillBuild, o)) std::abort();
    }
    state.counters["rptb02_pdf_pages_per_s"] =
        benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RptB02Pdf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
