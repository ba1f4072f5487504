// The bill of quantities (RPTB02) and the analysis sheets (RPTB03) built
// headless over the shared synthetic project of 20,000 items (the tests'
// bill builder; the same items also as analyses), each set against one pass
// that reads the same tables, and their pages written to PDF.
// Counters: rptb02_rows_per_s, rptb02_ratio_to_read, rptb02_pdf_pages_per_s,
// rptb02_rss_growth_ratio, rptb03_rows_per_s, rptb03_ratio_to_read,
// rptb03_pdf_pages_per_s, rptb03_rss_growth_ratio.
#include <benchmark/benchmark.h>

#include "bench_app.h"
#include "pdf_rss.h"

#include <QGuiApplication>

#include <chrono>
#include <filesystem>

#include "boq/boqfixture.h"
#include "core/utils.h"
#include "platform/msgbox.h"
#include "reports/bseries/analysissheet.h"
#include "reports/bseries/billmemo.h"
#include "reports/bseries/billreports.h"
#include "reports/framework/gui/rptoutput.h"
#include "reports/framework/rptmemo.h"
#include "support/made.h"
#include "xbase/settings.h"
#include "xbase/table.h"

namespace {

using Clock = std::chrono::steady_clock;

QGuiApplication& App() {
    return BenchApp<QGuiApplication>("bseries_bench");
}

// The bill (A codes) and the same items as analyses (H codes), with the
// layouts of RPTB02 and RPTB03 (code order) in RPTUSE.DBF.
struct BigProject {
    std::filesystem::path dir;
    vyn::TProjInfo proj;
    BigProject() {
        vyn::xbase::EngineSettings().deleted = true;
        dir = std::filesystem::temp_directory_path() /
              ("bseries_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "WORK");
        std::vector<boqtest::Item> items = boqtest::MakeItems(20000, 20, 1);
        if (!vyn::CreateProjectTables(dir.string(), vyn::FoxDriver) ||
            !boqtest::WriteJob(dir.string(), vyn::TblNCode1, vyn::TblNCode2, items))
            std::abort();
        for (size_t i = 0; i < items.size(); ++i)
            items[i].code = boqtest::ItemCode(int(i + 1), "H");
        MADE(boqtest::WriteJob(dir.string(), vyn::TblHCode1, vyn::TblHCode2, items));
        proj.Code = "TEST";
        proj.SetProjPath(dir.string());
        MADE(proj.Open(true));

        std::string sheets;
        for (const auto& [code, m] : vyn::rpt::AnalysisSheetLayouts())
            if (code == "RPTB03") sheets = m;
        vyn::rpt::SetRptInfoValue(sheets, vyn::rpt::kSort, "C,N|1|");
        // Sheets one after another: "NC" reads each next sheet's lines once
        // more to see whether it fits (about 2.3 times the read pass).
        vyn::rpt::SetRptInfoValue(sheets, vyn::rpt::kOpt1, "NC,P,C|3|");
        const std::vector<vyn::FieldDef> f = {{"F_CODE", 'C', 10, 0}, {"F_MEMO", 'M', 10, 0}};
        const std::string use = (dir / "WORK" / "RPTUSE.DBF").string();
        MADE(vyn::TVynTable::CreateTableFile(use, vyn::FoxDriver, f));
        vyn::TVynTable t;
        MADE(t.OpenTable((dir / "WORK").string(), "RPTUSE.DBF", "CDX"));
        for (const auto& [code, memo] :
             {std::pair{"RPTB02", vyntest::BillMemo("RPTB02")}, std::pair{"RPTB03", sheets}}) {
            MADE(t.Data().Append());
            MADE(t.Data().PutString("F_CODE", code));
            MADE(t.Data().WriteMemo("F_MEMO", memo));
            MADE(t.Data().Commit());
        }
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

// One pass over what the bill builder reads.
double ReadBill(vyn::TProjInfo& p) {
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

// One pass over the analyses in sheet order with each one's lines.
double ReadSheets(vyn::TProjInfo& p) {
    auto& list = p.Table(vyn::TblHCode2);
    auto& lines = p.Table(vyn::TblHCode1);
    double sum = 0;
    for (list.GoTop(); !list.Eof(); list.Skip()) {
        const std::string code = list.Data().GetString("F_CODE");
        sum += list.Data().GetDouble("F_MA");
        lines.Engine().SeekSoft(code);
        for (; !lines.Eof() && lines.Data().GetString("F_CODE") == code; lines.Skip())
            sum += lines.Data().GetDouble("F_MA") + lines.Data().GetDouble("F_QQTY");
    }
    return sum;
}

using Entry = bool (*)(vyn::TProjInfo&, const std::string&, const std::string&, int,
                       const vyn::rpt::BillRunOptions&);

bool RunB03(vyn::TProjInfo& p, const std::string& work, const std::string& name, int mode,
            const vyn::rpt::BillRunOptions& o) {
    return vyn::rpt::RunRptB03(p, work, name, mode, o);
}

// The build set against the read pass: <prefix>_rows_per_s, <prefix>_ratio_to_read.
void MeasureBuild(benchmark::State& state, const std::string& prefix,
                  double (*read)(vyn::TProjInfo&), Entry run, const std::string& table) {
    BigProject& p = Project();
    vyn::ScriptedMessages msgs;
    int64_t rows = 0;
    double build = 0, readTime = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(read(p.proj));
        auto t1 = Clock::now();
        MADE(run(p.proj, p.Work(), "B", vyn::rpt::kBillBuild, {}));
        auto t2 = Clock::now();
        readTime += std::chrono::duration<double>(t1 - t0).count();
        build += std::chrono::duration<double>(t2 - t1).count();
        vyn::TVynTable r;
        r.OpenTable(vyn::rpt::RptFolder(p.proj.ProjPath), table, "CDX");
        rows += r.Data().Count();
    }
    state.counters[prefix + "_rows_per_s"] = double(rows) / build;
    state.counters[prefix + "_ratio_to_read"] = build / readTime;
}

// Up to 2,000 pages written to PDF, per second of writing (the build not
// counted): <prefix>_pdf_pages_per_s.
void MeasurePdf(benchmark::State& state, const std::string& prefix, Entry run) {
    App();
    BigProject& p = Project();
    vyn::ScriptedMessages msgs;
    int64_t pages = 0;
    double seconds = 0, rssRatio = 0;
    for (auto _ : state) {
        vyn::rpt::BillRunOptions o;
        o.preview = [&](vyn::rpt::TRptRun& r) {
            const int last = std::min(r.TotalPages(), 2000);
            const std::string pdf = (p.dir / "pages.pdf").string();
            auto t0 = Clock::now();
            vyn::rpt::SaveRptPdf(r, QString::fromStdString(pdf), 1, last);
            seconds += std::chrono::duration<double>(Clock::now() - t0).count();
            pages += last;
            rssRatio = PdfRssGrowth(r, pdf, last);
            return true;
        };
        MADE(run(p.proj, p.Work(), "P", vyn::rpt::kBillBuild, o));
    }
    state.counters[prefix + "_pdf_pages_per_s"] = double(pages) / seconds;
    // Peak RSS of writing all pages over one tenth of them (child processes).
    state.counters[prefix + "_rss_growth_ratio"] = rssRatio;
}

void BM_RptB02(benchmark::State& state) {
    MeasureBuild(state, "rptb02", ReadBill, vyn::rpt::RunRptB02, "P_RPTB02_B.DBF");
}
BENCHMARK(BM_RptB02)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_RptB02Pdf(benchmark::State& state) {
    MeasurePdf(state, "rptb02", vyn::rpt::RunRptB02);
}
BENCHMARK(BM_RptB02Pdf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_RptB03(benchmark::State& state) {
    MeasureBuild(state, "rptb03", ReadSheets, RunB03, "L_RPTB03_B.DBF");
}
BENCHMARK(BM_RptB03)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_RptB03Pdf(benchmark::State& state) {
    MeasurePdf(state, "rptb03", RunB03);
}
BENCHMARK(BM_RptB03Pdf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
