// The direct list print of a synthetic bill saved as PDF: 20,000 bill items
// (each a page of its own), three detail lines each, memos on every item and
// on the calculation-basis lines. Counters: pages_per_s (the whole run: the
// list's lines and the PDF written) and lines_per_page.
//
// VYN_LISTPRINT_BENCH_SCALE=n divides the item count by n (quick checks).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_app.h"
#include "core/catalogcreate.h"
#include "core/codescheme.h"
#include "core/projinfo.h"
#include "core/tablehold.h"
#include "core/vyntable.h"
#include "reports/framework/gui/rptoutput.h"
#include "reports/framework/rptengine.h"
#include "reports/framework/rptmprint.h"
#include "support/made.h"
#include "xbase/settings.h"
#include "xbase/table.h"

namespace {

namespace fs = std::filesystem;
using namespace vyn;

// Times one list print over a generated bill twice, once into a PDF and once into a sink that
// drops the drawing, so the gap between the two is the cost of the PDF side. main creates the
// application, builds the Bill and publishes it through the global pointer before any benchmark
// runs. Both benchmarks pass the same arguments to PrintMPrintList and read their counters from
// the result of its last pass. The Bill lives in main's frame, so its tables stay open until the
// runs are over.
int Items() {
    const char* s = std::getenv("VYN_LISTPRINT_BENCH_SCALE");
    const int n = s ? std::atoi(s) : 1;
    // An unset, non-numeric, zero or negative scale counts as 1. The division truncates: 3 gives
    // 6666 items, and a scale above 20000 gives none.
    return 20000 / (n > 0 ? n : 1);
}

// Pads with zeros to six digits: ('A', 42) gives "A000042". The size test matters because the
// subtraction is unsigned and would wrap for a number of seven or more digits, which is instead
// kept whole.
std::string Code(char letter, int n) {
    std::string digits = std::to_string(n);
    return std::string(1, letter) + std::string(digits.size() < 6 ? 6 - digits.size() : 0, '0') +
           digits;
}

struct Bill {
    fs::path dir;
    TProjInfo p;

    Bill() {
        // The process id keeps runs going on at the same time out of each other's directory.
        dir = fs::temp_directory_path() / ("vyn_listprint_bench_" + std::to_string(::getpid()));
        fs::create_directories(dir / "TEMP");
        // Set before the tables are created and opened, so that code reading the variable during
        // those calls finds this directory.
        setenv("VYN_HOME", dir.c_str(), 1);
        xbase::EngineSettings().deleted = true;
        CreateProjectTables(dir.string(), FoxDriver);
        p.SetProjPath(dir.string());
        p.Dir = dir.string();
        p.Open(true);
        // Lives to the end of the constructor, so it spans all the writes and is gone before a
        // benchmark reads the tables.
        TableHold hold(p);
        xbase::Table& heads = p.Table(TblNCode2).Data();
        xbase::Table& lines = p.Table(TblNCode1).Data();
        const int n = Items();
        for (int i = 1; i <= n; ++i) {
            // Items 4, 8, 12 and so on: at full scale 5,000 items, whose 15,000 detail lines carry
            // memos of their own.
            const bool basis = i % 4 == 0; // every fourth item a calculation basis
            const std::string code = Code('A', i);
            MADE(heads.Append());
            MADE(heads.PutString("F_CODE", code));
            MADE(heads.PutString("F_DES", "철근콘크리트 구조물 " + std::to_string(i)));
            MADE(heads.PutString("F_SIZE", "25-240-15"));
            MADE(heads.PutDouble("F_QQTY", 1000.5 + i));
            MADE(heads.PutString("F_QUNIT", "M3"));
            MADE(heads.PutString("F_TF", basis ? "F" : "T"));
            // Keeps the number within four digits: 9998 stays, 9999 becomes 0 and 10000 becomes 1.
            MADE(heads.PutString("F_TFNO", std::to_string(i % 9999)));
            MADE(heads.WriteMemo("F_MEMO", "현장 여건을 반영한 물량\r\n운반거리 15km 기준"));
            MADE(heads.Commit());
            const char* kids[] = {"M000123", "L000045", "H000678"};
            for (int k = 0; k < 3; ++k) {
                MADE(lines.Append());
                // The detail lines repeat the code of their head row, which ties the three of them
                // to the item.
                MADE(lines.PutString("F_CODE", code));
                MADE(lines.PutDouble("F_SEQ", k + 1));
                MADE(lines.PutString("F_CODE1", kids[k]));
                MADE(lines.PutString("F_DES", k == 0 ? "레미콘" : k == 1 ? "보통인부" : "거푸집"));
                MADE(lines.PutString("F_SIZE", k == 0 ? "25-240-15" : ""));
                MADE(lines.PutDouble("F_QQTY", 1.25 * (k + 1)));
                MADE(lines.PutString("F_QUNIT", k == 1 ? "인" : "M3"));
                MADE(lines.PutString("F_TUNIT", k == 0 ? "2" : ""));
                MADE(lines.PutDouble("F_QINC", k == 0 ? 105 : 100));
                MADE(lines.PutDouble("F_TMOD", k == 2 ? 50 : 100));
                MADE(lines.PutDouble("F_TQTY", 100));
                MADE(lines.PutDouble("F_QVAL", 100));
                if (basis) MADE(lines.WriteMemo("F_MEMO", "1.25*2\r\n(할증 5%)"));
                MADE(lines.Commit());
            }
        }
    }
    ~Bill() {
        // Open(false) undoes the constructor's Open(true) before the files are removed. The
        // error_code form of remove_all reports a failed removal without throwing out of the
        // destructor.
        p.Open(false);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// Does not own the Bill. main sets it before the benchmarks run, and they use it without a null
// test.
Bill* bill = nullptr;

void BM_ListPrintPdf(benchmark::State& state) {
    const QString pdf = QString::fromStdString((bill->dir / "list.pdf").string());
    rpt::TMPrintResult r;
    for (auto _ : state) {
        rpt::SavePagesPdf(pdf, [&](rpt::RptPageSink& sink) {
            r = rpt::PrintMPrintList(bill->p, {rpt::kMPrintBill, rpt::kMPrintAll, "", ""}, sink);
        });
    }
    // r holds the pages of one pass, so they are multiplied by the passes before the library
    // divides by the measured time.
    state.counters["pages_per_s"] =
        benchmark::Counter(double(r.pages) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["lines_per_page"] = r.pages > 0 ? double(r.lines) / r.pages : 0;
    state.counters["pages"] = r.pages;
}
BENCHMARK(BM_ListPrintPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

// The list's lines alone (no PDF), for the share of the table reads.
class NullSink : public rpt::RptPageSink {
public:
    // Every page gets the same canvas, a member of the sink, so the pointer is good only while the
    // sink lives.
    rpt::RptCanvas* BeginPage() override { return &canvas; }
    void EndPage() override {}
    class : public rpt::RptCanvas {
    public:
        void Rectangle(const rpt::RptRect&, int) override {}
        void Line(int, int, int, int, int, bool) override {}
        void Text(const rpt::RptRect&, const std::string&, rpt::RptAlign,
                  const rpt::RptFont&) override {}
    } canvas;
};

void BM_ListPrintLines(benchmark::State& state) {
    rpt::TMPrintResult r;
    for (auto _ : state) {
        NullSink sink;
        r = rpt::PrintMPrintList(bill->p, {rpt::kMPrintBill, rpt::kMPrintAll, "", ""}, sink);
    }
    state.counters["pages_per_s"] =
        benchmark::Counter(double(r.pages) * state.iterations(), benchmark::Counter::kIsRate);
}
// Three passes over the same tables; the rate counts the pages of all three.
BENCHMARK(BM_ListPrintLines)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    BenchApp<QApplication>("listprint_bench");
    // Built after the application object and destroyed when main returns, after Shutdown, so no
    // benchmark can outlive it.
    Bill b;
    bill = &b;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
