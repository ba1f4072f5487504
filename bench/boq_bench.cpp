// Paging the bill tree from top to end and back over a project of 20,000
// items and 200,000 lines (a tenth of the items expanded): on the row model
// alone and on the offscreen panel with a repaint per page. Counters:
// pages_per_s and records_per_page (records read per page, bounded by the
// window whatever the project's size).
#include <benchmark/benchmark.h>

#include "bench_app.h"

#include <QApplication>

#include "boq/boqfixture.h"
#include "boq/gui/naepanel.h"
#include "boq/naerows.h"
#include "controls/workgrid.h"
#include "core/tablehold.h"
#include "panellayer/rowwindow.h"
#include "quantity/gui/qcodepanel.h"
#include "resources/gui/rescodepanel.h"
#include "xbase/table.h"

#include "xbase/settings.h"
#include <QKeyEvent>

#include "support/made.h"
#include <filesystem>
#include <functional>

namespace {

QApplication& App() {
    return BenchApp<QApplication>("boq_bench");
}

// The project, built once per run in a temporary folder.
struct BigProject {
    std::filesystem::path dir;
    vyn::TProjInfo proj;
    std::vector<std::string> expanded;
    BigProject() {
        vyn::xbase::EngineSettings().deleted = true;
        dir = std::filesystem::temp_directory_path() / ("boq_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        auto items = boqtest::MakeItems(20000, 20, 1);
        for (size_t i = 0; i < items.size(); i += 10)
            expanded.push_back(vyn::PadCode(items[i].code));
        MADE(boqtest::MakeProject(proj, dir.string(), items));
    }
    ~BigProject() {
        proj.Open(false);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

BigProject& Project() {
    static BigProject p;
    return p;
}

void Report(benchmark::State& state, int64_t pages, uint64_t records) {
    state.counters["pages_per_s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
    state.counters["records_per_page"] = double(records) / double(std::max<int64_t>(pages, 1));
}

void BM_ModelPaging(benchmark::State& state) {
    BigProject& p = Project();
    vyn::KeyList expanded, selected;
    for (const auto& c : p.expanded)
        vyn::ListEdit(expanded, "ADD", c);
    vyn::TNaeRows rows(24, selected);
    rows.SetProject(&p.proj);
    vyn::RowWindowKind k;
    k.list = &p.proj.Table(vyn::TblNCode2);
    k.detail = &p.proj.Table(vyn::TblNCode1);
    k.rows = 24;
    vyn::TRowWindow win(k, rows, expanded);
    win.GotoKey("", 1);
    win.ResetRecordsRead();
    bool down = true;
    int64_t pages = 0;
    for (auto _ : state) {
        const vyn::RowRef top = win.Ref(1);
        if (down)
            win.PageDown();
        else
            win.PageUp();
        ++pages;
        if (win.Ref(1) == top) down = !down; // an end of the tree: turn round
    }
    Report(state, pages, win.RecordsRead());
}
BENCHMARK(BM_ModelPaging)->Unit(benchmark::kMicrosecond);

void BM_PanelPaging(benchmark::State& state) {
    App();
    BigProject& p = Project();
    vyn::TNaePanel panel(nullptr, 24);
    for (const auto& c : p.expanded)
        vyn::ListEdit(panel.TExpandedList, "ADD", c);
    panel.XProj_No = 1;
    panel.SetXA_Vyn(&p.proj);
    panel.resize(1280, 900);
    panel.show();
    QApplication::processEvents();
    panel.OpenJob(0);
    vyn::TVynGrid* grid = panel.XGrid();
    panel.Window().ResetRecordsRead();
    bool down = true;
    int64_t pages = 0;
    for (auto _ : state) {
        const vyn::RowRef top = panel.Window().Ref(1);
        grid->SetRow(down ? 24 : 1);
        panel.ScrollRows(down ? vyn::ScrollCode::PageDown : vyn::ScrollCode::PageUp);
        grid->viewport()->repaint();
        ++pages;
        if (panel.Window().Ref(1) == top) down = !down;
    }
    Report(state, pages, panel.Window().RecordsRead());
}
BENCHMARK(BM_PanelPaging)->Unit(benchmark::kMicrosecond);

// A project whose code table `table` holds `count` rows, each filled by
// `fill` (row number), built once per run in a temporary folder.
struct BigCodes {
    std::filesystem::path dir;
    vyn::TProjInfo proj;
    BigCodes(const char* name, int table, int count,
             const std::function<void(vyn::xbase::Table&, int)>& fill) {
        vyn::xbase::EngineSettings().deleted = true;
        dir = std::filesystem::temp_directory_path() / (name + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        MADE(boqtest::MakeProject(proj, dir.string(), {}));
        vyn::TableHold hold({&proj.Table(table)}); // held for the run of writes
        vyn::xbase::Table& t = proj.Table(table).Data();
        for (int i = 0; i < count; ++i) {
            MADE(t.Append());
            fill(t, i);
            MADE(t.Commit());
        }
    }
    ~BigCodes() {
        proj.Open(false);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

std::string NumberedCode(char letter, int i) {
    char code[16];
    std::snprintf(code, sizeof code, "%c%07d", letter, i);
    return code;
}

// A code panel of 30 rows over the project's job, paged by PgDn on the last
// row and PgUp on the first (key press and release) with a repaint per
// page, turning round at either end.
template <class Panel> void PageFlatPanel(benchmark::State& state, vyn::TProjInfo& proj, int job) {
    constexpr int rows = 30;
    Panel panel(nullptr, rows);
    panel.XProj_No = 1;
    panel.SetXA_Vyn(&proj);
    panel.resize(1280, 900);
    panel.show();
    QApplication::processEvents();
    panel.OpenJob(job);
    vyn::TVynGrid* grid = panel.XGrid();
    panel.Window().ResetRecordsRead();
    bool down = true;
    int64_t pages = 0;
    for (auto _ : state) {
        const vyn::RowRef top = panel.Window().Ref(1);
        grid->SetRow(down ? rows : 1);
        // A press and its release: the row status is shown for every page.
        const int k = down ? Qt::Key_PageDown : Qt::Key_PageUp;
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(grid, &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
        QApplication::sendEvent(grid, &release);
        grid->viewport()->repaint();
        ++pages;
        if (panel.Window().Ref(1) == top) down = !down;
    }
    Report(state, pages, panel.Window().RecordsRead());
}

// The material panel over 100,000 codes.
void BM_MaterialPanelPaging(benchmark::State& state) {
    App();
    static BigCodes p("mcode_bench_", vyn::TblMCode, 100000, [](vyn::xbase::Table& t, int i) {
        MADE(t.PutString("F_CODE", NumberedCode('M', i)));
        MADE(t.PutString("F_DES", "자재"));
        MADE(t.PutDouble("F_MA1", 1000.0 + i));
    });
    PageFlatPanel<vyn::TMCodePanel>(state, p.proj, 3);
}
BENCHMARK(BM_MaterialPanelPaging)->Unit(benchmark::kMicrosecond);

// The take-off panel over 20,000 codes, each with named quantities in
// F_QTYMEMO (read for the summary column of every row shown).
void BM_TakeOffPanelPaging(benchmark::State& state) {
    App();
    static BigCodes p("qcode_bench_", vyn::TblQCode, 20000, [](vyn::xbase::Table& t, int i) {
        MADE(t.PutString("F_CODE", NumberedCode('Q', i)));
        MADE(t.PutString("F_DES", "터파기"));
        MADE(t.PutDouble("F_QTY", 12.5 + i));
        MADE(t.WriteMemo("F_QTYMEMO", "QTYA:3\r\nQTYB:4.5\r\nQTYC:" + std::to_string(i) + "\r\n"));
        MADE(t.WriteMemo("F_MEMO", "QTYA = 3\r\nQTYB = 4.5\r\nQTY = QTYA * QTYB"));
    });
    PageFlatPanel<vyn::TQCodePanel>(state, p.proj, 6);
}
BENCHMARK(BM_TakeOffPanelPaging)->Unit(benchmark::kMicrosecond);

} // namespace
