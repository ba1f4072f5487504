// The formula library's text list (RPTS02) over a library of 5,000
// formulas of 1 to 9 text lines each, built headless into a small project:
//   periph_rows_per_s      report rows written per second (page index
//                          included)
//   periph_rows_per_cpu_s  the same over the process's CPU time
//   periph_pdf_pages_per_s the report paged to PDF
// Part of report_bench (its main); the library is made in a folder of its own.
#include <benchmark/benchmark.h>

#include <QString>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

#include "core/catalogcreate.h"
#include "core/projinfo.h"
#include "core/startup.h"
#include "core/syscom.h"
#include "core/tablehold.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "reports/framework/gui/rptoutput.h"
#include "reports/framework/rptengine.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptregistry.h"
#include "reports/pricelists/listreports.h"
#include "reports/pricelists/periphlayouts.h"
#include "support/made.h"

namespace {

namespace fs = std::filesystem;
constexpr int kFormulas = 5000;

double CpuNow() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// A program folder with one empty project, the layout catalogue in use and
// the formula library open as the program holds it.
struct FormulaBench {
    fs::path home;
    vyn::TProjInfo p;

    FormulaBench() {
        home = fs::temp_directory_path() / ("periph_bench_" + std::to_string(::getpid()));
        fs::create_directories(home / "TEMP");
        fs::create_directories(home / "P1");
        setenv("VYN_HOME", home.c_str(), 1);
        vyn::CreateProjectTables((home / "P1").string(), vyn::FoxDriver);
        p.SetProjPath((home / "P1").string());
        p.Dir = (home / "P1").string();
        p.Open(true);

        const std::string work = (home / "TEMP").string();
        const std::vector<vyn::FieldDef> fields = {{"F_CODE", 'C', 10, 0}, {"F_MEMO", 'M', 10, 0}};
        vyn::TVynTable::CreateTableFile(work + "/RPTUSE.DBF", vyn::FoxDriver, fields);
        {
            vyn::TVynTable use;
            use.OpenTable(work, "RPTUSE.DBF", "CDX");
            MADE(use.Data().Append());
            MADE(use.Data().PutString("F_CODE", "RPTS02"));
            MADE(use.Data().WriteMemo("F_MEMO", vyn::rpt::PeripheryLayout("RPTS02")));
            MADE(use.Data().Commit());
        }

        fs::create_directories(vyn::SyscomDir());
        vyn::CreateSyscomTable(vyn::SyscomDir().string(), vyn::SyscomTable::Formula);
        vyn::OpenFormulaTable();
        vyn::TableHold hold({&vyn::FormulaTable});
        std::mt19937 rng(60);
        Fill(rng);
    }
    ~FormulaBench() {
        vyn::FormulaTable.Close();
        p.Open(false);
        std::error_code ec;
        fs::remove_all(home, ec);
    }

    void Fill(std::mt19937& rng) {
        auto& t = vyn::FormulaTable.Data();
        for (int i = 1; i <= kFormulas; ++i) {
            const std::string n = std::to_string(i);
            std::string text;
            const int lines = 1 + int(rng() % 9);
            for (int l = 1; l <= lines; ++l)
                text += "X" + std::to_string(l) + " = " + std::to_string(rng() % 1000) +
                        " * Q / 60 + 0.5" + (l < lines ? "\r\n" : "");
            MADE(t.Append());
            MADE(t.PutString("F_CODE",
                             (i % 5 == 0 ? "Z" : "F") + std::string(5 - n.size(), '0') + n));
            MADE(t.PutString("F_DES", "장비 공식 " + std::to_string(rng() % 100000)));
            MADE(t.PutString("F_SIZE", "규격 " + std::to_string(i % 37)));
            MADE(t.PutString("F_QUNIT", "HR"));
            MADE(t.WriteMemo("F_MEMO", text));
            MADE(t.Commit());
        }
    }
};

void BM_FormulaTexts(benchmark::State& state) {
    static FormulaBench b;
    vyn::ScriptedMessages messages;
    const std::string work = (b.home / "TEMP").string();
    const std::string reports = vyn::rpt::RptFolder(vyn::rpt::RptProjectFolder(b.p));
    double seconds = 0, cpu = 0, pdfSeconds = 0;
    long rows = 0;
    int pages = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        const double c0 = CpuNow();
        if (!vyn::rpt::RunRptS02(b.p, work, "BENCH", vyn::rpt::kRptBuild)) {
            state.SkipWithError("build failed");
            return;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpu += CpuNow() - c0;
        vyn::rpt::TRptRun run;
        if (!run.OpenPages(reports, "P_RPTS02_BENCH")) {
            state.SkipWithError("no pages");
            return;
        }
        rows += long(run.Table().Data().Count());
        vyn::rpt::ApplyPriceListOptions(run);
        t0 = std::chrono::steady_clock::now();
        if (!vyn::rpt::SaveRptPdf(run, QString::fromStdString((b.home / "rpts02.pdf").string())))
            state.SkipWithError("PDF failed");
        pdfSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        pages += run.TotalPages();
        run.ClosePages();
    }
    state.counters["periph_rows_per_s"] = double(rows) / seconds;
    state.counters["periph_rows_per_cpu_s"] = double(rows) / cpu;
    state.counters["periph_pdf_pages_per_s"] = double(pages) / pdfSeconds;
    state.counters["periph_rows"] = double(rows);
    state.counters["periph_pages"] = double(pages);
}
BENCHMARK(BM_FormulaTexts)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
