// Report page engine: a report table of 35 lines a page (the bill of a
// synthetic project) rendered to PDF.
//   pages_per_s       its first 2,000 pages laid out, painted and written per
//                     second
//   bare_pages_per_s  the same pages (their texts, lines and boxes recorded
//                     beforehand) written by a bare QPdfWriter through a
//                     QPainter: the anchor of pages_per_s on this machine
//   rss_growth_ratio  peak RSS of a child rendering 30,000 pages over that of
//                     a child rendering 2,000 (pages are streamed, so the
//                     ratio stays near 1)
// The children are this program started again with --child.
// Price lists over the synthetic project of the calculation benchmarks
// (calc_bench_support.h) with 100,000 materials more (divided by
// VYN_CALC_BENCH_SCALE as the project is):
//   rpta_rows_per_s       RPTA02 and RPTA03 built headless: report rows
//                         written per second (page index included)
//   rpta_pdf_pages_per_s  the RPTA02 table paged to PDF
// The resource summary RPTC01 of a root item after a BOR run (counters
// rptc_rows_per_s and rptc_pdf_pages_per_s, below).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "borbow/borpass.h"
#include "borbow/summary/rptc01.h"
#include "calc_bench_support.h"
#include "core/runflags.h"
#include "pdf_rss.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "reports/framework/gui/rptoutput.h"
#include "reports/framework/gui/rptpainter.h"
#include "reports/framework/rptengine.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptregistry.h"
#include "reports/framework/rptsample.h"
#include "reports/pricelists/pricelayouts.h"
#include "reports/pricelists/pricelists.h"
#include "support/made.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPages = 2000;
constexpr int kMemoryPages = 30000; // the table's pages
constexpr int kLinesPerPage = 35;
const char* kTable = "P_RPTB01_BENCH";
fs::path folder;

double SecondsSince(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

bool Render(const std::string& dir, int pages, const std::string& pdf) {
    vyn::rpt::TRptRun run;
    if (!run.OpenPages(dir, kTable)) return false;
    run.layout.options.bandHeight = vyn::rpt::RptLayoutBandHeight(run.layout);
    run.Relayout();
    return vyn::rpt::SaveRptPdf(run, QString::fromStdString(pdf), 1, pages);
}

// Peak RSS (KiB) of a child rendering `pages`, as the child measured it;
// -1 when it fails.
long ChildPeakRss(int pages) {
    const std::string n = std::to_string(pages);
    const std::string out = (folder / ("child" + n + ".pdf")).string();
    return SpawnedPeakRss({"--child", folder.string(), n, out}, out + ".rss");
}

// What the engine paints on pages 1..pages, page by page.
std::vector<vyn::rpt::RecordingCanvas> RecordPages(int pages) {
    std::vector<vyn::rpt::RecordingCanvas> out(static_cast<size_t>(pages));
    vyn::rpt::TRptRun run;
    if (!run.OpenPages(folder.string(), kTable)) return {};
    run.layout.options.bandHeight = vyn::rpt::RptLayoutBandHeight(run.layout);
    run.Relayout();
    for (int page = 1; page <= pages; ++page)
        run.DrawPage(out[static_cast<size_t>(page - 1)], page);
    return out;
}

// Seconds a bare QPdfWriter (A4 at the report's resolution) takes to write
// `pages`: each text drawn once at its cell's left and middle in its font,
// lines and boxes with their pens.
double BareWriterSeconds(const std::vector<vyn::rpt::RecordingCanvas>& pages,
                         const std::string& path) {
    using Kind = vyn::rpt::RecordingCanvas::Kind;
    constexpr int kDpi = 1200;
    constexpr double k = kDpi / 254.0;
    const auto t0 = std::chrono::steady_clock::now();
    QPdfWriter writer(QString::fromStdString(path));
    writer.setResolution(kDpi);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(),
                                     QPageLayout::Millimeter));
    QPainter p(&writer);
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) writer.newPage();
        for (const auto& op : pages[i].ops) {
            const QPointF from(op.rect.left * k, op.rect.top * k);
            const QPointF to(op.rect.right * k, op.rect.bottom * k);
            if (op.kind == Kind::Text) {
                QFont f(vyn::rpt::RptFontFamily(op.font.face));
                f.setPixelSize(std::max(1, static_cast<int>(op.font.height * k)));
                p.setFont(f);
                p.setPen(Qt::black);
                p.drawText(QPointF(from.x(), (from.y() + to.y()) / 2),
                           QString::fromStdU16String(vyn::Cp949ToUtf16(op.text).text));
            } else if (op.kind != Kind::Picture) {
                QPen pen(Qt::black);
                pen.setWidthF(op.penWidth * k);
                pen.setStyle(op.dotted ? Qt::DotLine : Qt::SolidLine);
                p.setPen(pen);
                p.setBrush(Qt::NoBrush);
                if (op.kind == Kind::Line)
                    p.drawLine(from, to);
                else
                    p.drawRect(QRectF(from, to));
            }
        }
    }
    p.end();
    return SecondsSince(t0);
}

void BM_ReportToPdf(benchmark::State& state) {
    const std::string pdf = (folder / "bench.pdf").string();
    for (auto _ : state)
        if (!Render(folder.string(), kPages, pdf)) state.SkipWithError("rendering failed");
    state.counters["pages_per_s"] =
        benchmark::Counter(double(kPages) * state.iterations(), benchmark::Counter::kIsRate);
    const auto recorded = RecordPages(kPages);
    if (recorded.empty()) state.SkipWithError("recording failed");
    state.counters["bare_pages_per_s"] =
        double(kPages) / BareWriterSeconds(recorded, (folder / "bare.pdf").string());
    const double growth = RssGrowth(ChildPeakRss, kPages, kMemoryPages);
    if (growth <= 0)
        state.SkipWithError("child run failed");
    else
        state.counters["rss_growth_ratio"] = growth;
}
BENCHMARK(BM_ReportToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

constexpr int kExtraMaterials = 100000;

// CPU time of the process so far (a loaded machine stretches wall time).
double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Rows of a report table.
long ReportRows(const std::string& folder, const std::string& name) {
    vyn::TVynTable t;
    if (!t.OpenTable(folder, name + ".DBF", "CDX")) return -1;
    return long(t.Data().Count());
}

// RPTUSE.DBF of the work folder with these (code, layout) records.
void WriteRptUse(const std::string& work,
                 const std::vector<std::pair<std::string, std::string>>& layouts) {
    const std::vector<vyn::FieldDef> fields = {{"F_CODE", 'C', 10, 0}, {"F_MEMO", 'M', 10, 0}};
    fs::remove(fs::path(work) / "RPTUSE.DBF");
    fs::remove(fs::path(work) / "RPTUSE.FPT");
    vyn::TVynTable::CreateTableFile(work + "/RPTUSE.DBF", vyn::FoxDriver, fields);
    vyn::TVynTable use;
    use.OpenTable(work, "RPTUSE.DBF", "CDX");
    for (const auto& [code, memo] : layouts) {
        MADE(use.Data().Append());
        MADE(use.Data().PutString("F_CODE", code));
        MADE(use.Data().WriteMemo("F_MEMO", memo));
        MADE(use.Data().Commit());
    }
}

// Times of a report benchmark and its counters ("<prefix>_rows_per_s" ...).
struct ReportTimes {
    double buildSeconds = 0, pdfSeconds = 0, buildCpu = 0, pdfCpu = 0;
    long rows = 0;
    int pages = 0;

    // Pages the open run to PDF, timed; closes the run.
    bool Pdf(vyn::rpt::TRptRun& run, const std::string& path) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = CpuSeconds();
        const bool ok = vyn::rpt::SaveRptPdf(run, QString::fromStdString(path));
        pdfSeconds += SecondsSince(t0);
        pdfCpu += CpuSeconds() - c0;
        pages += run.TotalPages();
        run.ClosePages();
        return ok;
    }
    void Counters(benchmark::State& state, const std::string& prefix) const {
        state.counters[prefix + "_rows_per_s"] = double(rows) / buildSeconds;
        state.counters[prefix + "_pdf_pages_per_s"] = double(pages) / pdfSeconds;
        // The same over CPU time: what the figures are on a quiet machine.
        state.counters[prefix + "_rows_per_cpu_s"] = double(rows) / buildCpu;
        state.counters[prefix + "_pdf_pages_per_cpu_s"] = double(pages) / pdfCpu;
        state.counters[prefix + "_rows"] = double(rows);
        state.counters[prefix + "_pages"] = double(pages);
    }
};

void BM_PriceLists(benchmark::State& state) {
    static vynbench::BenchProject b("report_bench_rpta");
    static bool filled = false;
    vyn::ScriptedMessages messages;
    vyn::TProjInfo& p = b.p;
    if (!filled) {
        vyn::TableHold hold({&p.Table(vyn::TblMCode)});
        vynbench::Writer mat(p.Table(vyn::TblMCode));
        std::mt19937 rng(48);
        for (int i = 1; i <= kExtraMaterials / vynbench::Scale(); ++i)
            mat.Begin()
                .S("F_CODE", vynbench::Code('M', b.n.material + i))
                .S("F_DES", "자재 " + std::to_string(rng() % 100000))
                .S("F_SIZE", "규격 " + std::to_string(i % 97))
                .S("F_QUNIT", "EA")
                .S("F_PGJY", "물가A" + std::to_string(i % 300))
                .N("F_MA1", double(rng() % 50000))
                .N("F_CS01", double(rng() % 50000) + 0.5)
                .End();
        filled = true;
    }
    const std::string work = (b.dir / "TEMP").string();
    // The catalogue in use with the delivered layouts.
    WriteRptUse(work, {{"RPTA02", vyn::rpt::PriceListLayout("RPTA02")},
                       {"RPTA03", vyn::rpt::PriceListLayout("RPTA03")}});
    const std::string reports = vyn::rpt::RptFolder(vyn::rpt::RptProjectFolder(p));
    ReportTimes times;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        double c0 = CpuSeconds();
        const bool built = vyn::rpt::RunRptA02(p, work, "BENCH", vyn::rpt::kRptBuild) &&
                           vyn::rpt::RunRptA03(p, work, "BENCH", vyn::rpt::kRptBuild);
        times.buildSeconds += SecondsSince(t0);
        times.buildCpu += CpuSeconds() - c0;
        if (!built) {
            state.SkipWithError("build failed");
            return;
        }
        times.rows += ReportRows(reports, "P_RPTA02_BENCH") + ReportRows(reports, "L_RPTA03_BENCH");
        vyn::rpt::TRptRun run;
        if (!run.OpenPages(reports, "P_RPTA02_BENCH")) {
            state.SkipWithError("no pages");
            return;
        }
        vyn::rpt::ApplyPriceListOptions(run);
        if (!times.Pdf(run, (folder / "rpta02.pdf").string())) state.SkipWithError("PDF failed");
    }
    times.Counters(state, "rpta");
}
BENCHMARK(BM_PriceLists)->Unit(benchmark::kMillisecond)->Iterations(1);

// The resource summary RPTC01 of a root bill item over every bill item of
// the synthetic project, after a BOR run:
//   rptc_rows_per_s       report rows built and written per second
//   rptc_pdf_pages_per_s  its pages paged to PDF per second
void BM_ResourceSummary(benchmark::State& state) {
    static vynbench::BenchProject b("report_bench_rptc");
    static bool calculated = false;
    vyn::ScriptedMessages messages;
    vyn::TProjInfo& p = b.p;
    const std::string root = "A00000";
    if (!calculated) {
        {
            vyn::TableHold hold({&p.Table(vyn::TblNCode2), &p.Table(vyn::TblNCode1)});
            vynbench::Writer(p.Table(vyn::TblNCode2))
                .Begin()
                .S("F_CODE", root)
                .S("F_AUTO", "Y")
                .S("F_DES", "root")
                .End();
            vynbench::Writer lines(p.Table(vyn::TblNCode1));
            for (int i = 1; i <= b.n.bills; ++i)
                lines.Begin()
                    .S("F_CODE", root)
                    .N("F_SEQ", i * 10)
                    .S("F_CODE1", vynbench::Code('A', i))
                    .S("F_DES", "line")
                    .N("F_QQTY", 1)
                    .N("F_QINC", 100)
                    .N("F_TMOD", 100)
                    .N("F_TQTY", 100)
                    .N("F_QVAL", 100)
                    .End();
        }
        vyn::LumpSumList.emplace();
        const bool ran = vyn::RunBorBowCalc(p, "BOR", false);
        vyn::LumpSumList.reset();
        if (!ran) {
            state.SkipWithError("BOR run failed");
            return;
        }
        calculated = true;
    }
    const std::string work = (b.dir / "TEMP").string();
    WriteRptUse(work, {{"RPTC01", vyn::rpt::BorSummaryLayout()}});
    const std::string reports = vyn::rpt::RptFolder(vyn::rpt::RptProjectFolder(p));
    ReportTimes times;
    for (auto _ : state) {
        vyn::rpt::BorSummaryOptions options;
        options.target = root;
        options.step = [] { return true; };
        auto t0 = std::chrono::steady_clock::now();
        double c0 = CpuSeconds();
        if (!vyn::rpt::RunRptC01(p, work, "BENCH", vyn::rpt::kRptBuild, options)) {
            state.SkipWithError("build failed");
            return;
        }
        times.buildSeconds += SecondsSince(t0);
        times.buildCpu += CpuSeconds() - c0;
        times.rows += ReportRows(reports, "P_RPTC01_BENCH");
        vyn::rpt::TRptRun run;
        if (!run.OpenPages(reports, "P_RPTC01_BENCH")) {
            state.SkipWithError("no pages");
            return;
        }
        vyn::rpt::UseSummaryPages(run.layout);
        run.Relayout();
        if (!times.Pdf(run, (folder / "rptc01.pdf").string())) state.SkipWithError("PDF failed");
    }
    times.Counters(state, "rptc");
}
BENCHMARK(BM_ResourceSummary)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

#include "report_bench_equip.h"
#include "report_bench_equipforms.h"

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 5 && std::string(argv[1]) == "--child") {
        QGuiApplication app(argc, argv);
        if (!Render(argv[2], std::stoi(argv[3]), argv[4])) return 1;
        return WriteOwnPeakRss(std::string(argv[4]) + ".rss") ? 0 : 1;
    }
    folder = fs::temp_directory_path() / ("vyn_report_bench_" + std::to_string(getpid()));
    fs::create_directories(folder);
    if (!vyntest::WriteSampleReport(folder.string(), kTable, kMemoryPages * kLinesPerPage,
                                    vyntest::SampleRptMemo(), kLinesPerPage)) {
        fs::remove_all(folder);
        return 1;
    }
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(folder);
    return 0;
}
