// Scrolling the data-aware grid over 1,000,000 rows page by page, offscreen,
// and repainting the work grid; the rate counter gives pages per second.
#include <benchmark/benchmark.h>

#include "controls/dbgrid.h"
#include "controls/workgrid.h"

#include <QApplication>
#include <QScrollBar>

namespace {

// Times the painting of two grids inside a single Qt application, which App creates on its first
// call; a benchmark calls it before making a widget, as Qt requires. The scrolling benchmark draws
// its rows from a source that computes them from the row number, so no database time is in the
// result. The work grid is filled beforehand and then repainted unchanged.
QApplication& App() {
    // Static because QApplication keeps references to argc and argv, which must stay valid as long
    // as it lives.
    static int argc = 1;
    static char name[] = "grid_bench";
    static char* argv[] = {name, nullptr};
    // Must come before the constructor, which picks the platform. A value already in the
    // environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: widgets of other static objects may outlive main.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Holds no rows, just the current position: row 1000 reads as C1000 with 23 (1000 % 977) in the
// last field. Writes are refused.
class SyntheticSource : public vyn::TVqRecordSource {
public:
    int FieldCount() const override { return 5; }
    std::string FieldName(int f) const override { return "F" + std::to_string(f); }
    int64_t RecordCount() const override { return 1000000; }
    bool ReadRow(int64_t row, std::vector<std::string>& fields) override {
        fields = {"C" + std::to_string(row), "\xB7\xB9\xB9\xCC\xC4\xDC", "25-24-15", "M3",
                  std::to_string(row % 977)};
        return true;
    }
    int64_t CurrentRow() const override { return current; }
    void GoToRow(int64_t row) override { current = row; }
    bool WriteField(int64_t, int, const std::string&) override { return false; }
    int64_t current = 0;
};

void BM_DBGridPageScroll(benchmark::State& state) {
    App();
    // Declared before the grid, so it is still alive when the grid that points to it is destroyed.
    SyntheticSource source;
    vyn::TVQ_DBGrid grid;
    grid.SetOptions(vyn::ListDBGridOptions);
    grid.SetDataSource(&source);
    grid.resize(1000, 700);
    grid.show();
    // Lets the pending show and resize events run before the scroll bar is used.
    QApplication::processEvents();
    QScrollBar* sb = grid.verticalScrollBar();
    int64_t pages = 0;
    for (auto _ : state) {
        int next = sb->value() + sb->pageStep();
        // Back to the top after the last page, so any number of iterations keeps scrolling.
        if (next > sb->maximum()) next = 0;
        sb->setValue(next);
        // repaint draws at once, whereas update would merge requests and leave painting outside
        // the loop.
        grid.viewport()->repaint();
        ++pages;
    }
    state.counters["pages/s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DBGridPageScroll)->Unit(benchmark::kMicrosecond);

void BM_WorkGridRepaint(benchmark::State& state) {
    App();
    vyn::TVynGrid grid;
    grid.SetKind(0);
    grid.resize(1200, 700);
    // Row 0 and column 0 are left as they are; the cell at row 3, column 2 gets "3-2".
    for (int r = 1; r < grid.RowCount(); ++r)
        for (int c = 1; c < grid.ColCount(); ++c)
            grid.SetCells(c, r, QStringLiteral("%1-%2").arg(r).arg(c));
    grid.show();
    QApplication::processEvents();
    for (auto _ : state)
        grid.viewport()->repaint();
    state.counters["pages/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WorkGridRepaint)->Unit(benchmark::kMicrosecond);

} // namespace
