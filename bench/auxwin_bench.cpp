// Paging the auxiliary window's bill tree over a project of 20,000 items and
// their lines, every item expanded, from the top to the end and back on the
// offscreen panel with a repaint per page. Counters: auxtree_pages_per_s and
// rows_per_page.
#include <benchmark/benchmark.h>

#include "bench_app.h"

#include <QApplication>

#include <filesystem>

#include "auxwindows/gui/sublmepanel.h"
#include "auxwindows/gui/subnaepanel.h"
#include "auxwindows/subwinrules.h"
#include "boq/boqfixture.h"
#include "controls/workgrid.h"
#include "core/codescheme.h"
#include "core/vyntable.h"
#include "support/made.h"
#include "xbase/settings.h"

namespace {

// Called first in each benchmark, because Qt needs its application object before any widget is
// made.
QApplication& App() {
    return BenchApp<QApplication>("auxwin_bench");
}

struct BigProject {
    std::filesystem::path dir;
    vyn::TProjInfo proj;
    BigProject() {
        vyn::xbase::EngineSettings().deleted = true;
        // The process id in the name keeps two runs at the same time out of each other's folder.
        dir =
            std::filesystem::temp_directory_path() / ("auxwin_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        if (!boqtest::MakeProject(proj, dir.string(), boqtest::MakeItems(20000, 20, 1)))
            std::abort();
        proj.Code = "BENCH";
    }
    ~BigProject() {
        // The project is closed before its folder is deleted. The error code form of remove_all
        // reports a failure without throwing, which matters in a destructor.
        proj.Open(false);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_AuxTreePaging(benchmark::State& state) {
    App();
    // Static, so the project is built once even when the framework calls this function several
    // times to settle the iteration count.
    static BigProject p;
    // The shared call mode is set before the panel is constructed and opened.
    vyn::SubState().SubCallMode = vyn::SubModeBillPanel;
    const int rows = 24;
    vyn::TSubNaePanel panel(nullptr, nullptr, rows);
    panel.SetXA_Vyn(&p.proj);
    panel.resize(700, 560);
    panel.show();
    // Handles the events that showing the panel has queued, so they don't fall into the first
    // timed page.
    QApplication::processEvents();
    panel.OpenJob(vyn::ClassN);
    // Expanding the tree and filling the grid come before the loop, so the pages alone are timed.
    panel.Tree().ExpandAll(false);
    panel.PushRows();
    vyn::TVynGrid* grid = panel.XGrid();
    bool down = true;
    int64_t pages = 0, shown = 0;
    for (auto _ : state) {
        // The top row is noted before the key. If it is the same afterwards, the page had nowhere
        // to go and the direction turns; that page is still counted.
        const vyn::RowRef top = panel.Tree().Window().Ref(1);
        // The cursor goes to the edge the key moves towards: row 24 before PGDOWN, row 1 before
        // PGUP.
        grid->SetRow(down ? rows : 1);
        panel.ScrollByKey(down ? "PGDOWN" : "PGUP");
        // repaint draws at once, whereas update would only queue the drawing and leave it out of
        // the measured time.
        grid->viewport()->repaint();
        ++pages;
        shown += panel.Tree().Window().FilledRows();
        if (panel.Tree().Window().Ref(1) == top) down = !down;
    }
    state.counters["auxtree_pages_per_s"] =
        benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
    // An average over all pages: 240 filled rows in 10 pages give 24, a full window each time.
    state.counters["rows_per_page"] = pages ? double(shown) / double(pages) : 0;
}
BENCHMARK(BM_AuxTreePaging)->Unit(benchmark::kMicrosecond);

// 100,000 materials written while the table is held alone.
struct BigMaterials {
    std::filesystem::path dir;
    vyn::TProjInfo proj;
    BigMaterials() {
        vyn::xbase::EngineSettings().deleted = true;
        dir = std::filesystem::temp_directory_path() /
              ("auxwin_bench_m_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        MADE(boqtest::MakeProject(proj, dir.string(), {}));
        // The project made above is closed so that the table can be opened on its own for
        // exclusive use. It is reopened only after the filled table has been closed.
        proj.Open(false);
        {
            vyn::TVynTable t;
            t.SetExclusive(true);
            if (!t.OpenTable(dir.string(), vyn::TableFileName(vyn::TblMCode) + ".DBF", "CDX"))
                std::abort();
            // Numbers start at 1, and the price equals the number, so material 500 has F_MA1 =
            // 500.
            for (int i = 1; i <= 100000; ++i) {
                auto& d = t.Data();
                MADE(d.Append());
                MADE(d.PutString("F_CODE", boqtest::ItemCode(i, "M")));
                MADE(d.PutString("F_DES", "MATERIAL " + std::to_string(i)));
                MADE(d.PutDouble("F_MA1", i));
                MADE(d.Commit());
            }
            t.Close();
        }
        proj.Code = "BENCH";
        MADE(proj.Open(true));
    }
    ~BigMaterials() {
        proj.Open(false);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_AuxPickListPaging(benchmark::State& state) {
    App();
    static BigMaterials p;
    // Mode and starting job are shared state, set before the panel is constructed. The mode
    // differs from that of the tree benchmark, so each benchmark sets its own.
    vyn::SubState().SubCallMode = vyn::SubModeCodePanel;
    vyn::SubState().SubInitJob = vyn::ClassM;
    const int rows = 30;
    vyn::TSubLmePanel panel(nullptr, nullptr, rows);
    panel.SetXA_Vyn(&p.proj);
    panel.resize(700, 640);
    panel.show();
    QApplication::processEvents();
    panel.OpenJob(vyn::ClassM);
    vyn::TVynGrid* grid = panel.XGrid();
    bool down = true;
    int64_t pages = 0, shown = 0;
    for (auto _ : state) {
        // Here the record number of the first row shows whether the page moved; an unchanged
        // number turns the direction.
        const uint32_t top = panel.List().Row(1).recNo;
        grid->SetRow(down ? rows : 1);
        panel.ScrollByKey(down ? "PGDOWN" : "PGUP");
        grid->viewport()->repaint();
        ++pages;
        shown += panel.List().Window().FilledRows();
        if (panel.List().Row(1).recNo == top) down = !down;
    }
    state.counters["picklist_pages_per_s"] =
        benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
    state.counters["rows_per_page"] = pages ? double(shown) / double(pages) : 0;
}
BENCHMARK(BM_AuxPickListPaging)->Unit(benchmark::kMicrosecond);

} // namespace
