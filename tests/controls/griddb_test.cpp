// The data-aware grid over a large synthetic table.
#include "controls/dbgrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <map>

using namespace vyn;

namespace {

// Rows made up on demand; counts every read.
class CountingSource : public TVqRecordSource {
public:
    explicit CountingSource(int64_t n) : n_(n) {}
    int FieldCount() const override { return 3; }
    std::string FieldName(int f) const override {
        return f == 0 ? "CODE" : f == 1 ? "명칭" : "QTY";
    }
    int64_t RecordCount() const override { return n_; }
    // The read is counted before the range check, so a request outside the table counts too and an
    // over-eager grid can't hide in the total.
    bool ReadRow(int64_t row, std::vector<std::string>& fields) override {
        ++reads;
        if (row < 0 || row >= n_) return false;
        // Only field 1 is looked up among the written values. A write to field 2 is stored and
        // reported as successful, yet a later read still gives row % 97.
        auto it = written.find({row, 1});
        fields = {"C" + std::to_string(row), it != written.end() ? it->second : "자재",
                  std::to_string(row % 97)};
        return true;
    }
    int64_t CurrentRow() const override { return current; }
    void GoToRow(int64_t row) override {
        current = row;
        ++moves;
    }
    bool WriteField(int64_t row, int field, const std::string& value) override {
        if (field == 0) return false; // the key stays
        written[{row, field}] = value;
        return true;
    }
    // Public so that a test can reset the counter, or set current directly and so move the record
    // without GoToRow and without the grid hearing of it.
    int64_t reads = 0, moves = 0, current = 0;
    std::map<std::pair<int64_t, int>, std::string> written;

private:
    int64_t n_;
};

// Puts a grid with its source on a shown window, ready for mouse events. The grid is a child of
// window, which deletes it, so nothing here does.
struct Shown {
    QWidget window;
    TVQ_DBGrid* grid;
    CountingSource source;
    explicit Shown(int64_t n) : source(n) {
        grid = new TVQ_DBGrid(&window);
        grid->SetOptions(ListDBGridOptions);
        grid->SetDataSource(&source);
        window.resize(500, 400);
        grid->setGeometry(0, 0, 500, 400);
        window.show();
        QApplication::setActiveWindow(&window);
        // Let the pending show and layout events run, then paint at once, so the reads of the
        // first picture are already counted when a test starts.
        QApplication::processEvents();
        grid->viewport()->repaint();
    }
};

TEST(DBGrid, MillionRowsScrollReadingOnlyVisibleRows) {
    Shown s(1000000);
    TVQ_DBGrid* g = s.grid;
    EXPECT_EQ(g->model()->rowCount(), 1000000);
    EXPECT_EQ(g->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral(u"명칭"));
    EXPECT_LT(s.source.reads, 100);
    s.source.reads = 0;
    QScrollBar* sb = g->verticalScrollBar();
    for (int page = 0; page < 20; ++page) {
        // Runs from top to bottom: page 0 gives 0 and page 19 gives exactly the maximum.
        sb->setValue(sb->maximum() * page / 19);
        // repaint() paints before it returns; update() could merge several stops into one paint
        // and make the read count meaningless.
        g->viewport()->repaint();
    }
    EXPECT_GT(s.source.reads, 0);
    // Twenty stops at up to 40 rows each: fewer than 800 reads for a table of a million.
    EXPECT_LT(s.source.reads, 20 * 40);
    const QModelIndex last = g->model()->index(999999, 0);
    EXPECT_EQ(g->model()->data(last).toString(), QStringLiteral("C999999"));
    EXPECT_FALSE(g->visualRect(last).isEmpty());
}

TEST(DBGrid, ClickMovesRecordThenFiresMouseDown) {
    Shown s(50);
    TVQ_DBGrid* g = s.grid;
    std::vector<std::string> seen;
    // Records the source's row at the moment the event fires, so "down 2" shows that the record
    // had moved before the handler ran.
    g->OnMouseDown = [&](TVQ_DBGrid*, Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
        seen.push_back("down " + std::to_string(s.source.current));
    };
    g->OnDblClick = [&](TVQ_DBGrid*) { seen.push_back("dbl"); };
    const QPoint third = g->visualRect(g->model()->index(2, 1)).center();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, third);
    EXPECT_EQ(seen, (std::vector<std::string>{"down 2"}));
    EXPECT_EQ(g->CurrentRow(), 2);
    EXPECT_EQ(g->model()->headerData(2, Qt::Vertical, Qt::DisplayRole).toString(),
              QStringLiteral(u"\u25B6"));

    // A click on the titles fires the same event but leaves the record on row 2.
    seen.clear();
    QWidget* titles = g->horizontalHeader()->viewport();
    QTest::mouseClick(titles, Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_EQ(seen, (std::vector<std::string>{"down 2"}));

    seen.clear();
    const QPoint fifth = g->visualRect(g->model()->index(4, 1)).center();
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, fifth);
    // The presses that make up a double click may add entries of their own, so only the last two
    // are compared: "dbl", then the mouse down on row 4.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[seen.size() - 2], "dbl");
    EXPECT_EQ(seen.back(), "down 4");

    g->horizontalHeader()->resizeSection(2, 77);
    EXPECT_EQ(g->Columns()[2].Width, 77);

    // The grid follows the table when the record moves elsewhere.
    s.source.current = 30;
    g->SyncToSource();
    EXPECT_EQ(g->CurrentRow(), 30);
}

TEST(DBGrid, EditingWritesThroughTheSource) {
    Shown s(10);
    TVQ_DBGrid* g = s.grid;
    QAbstractItemModel* m = g->model();
    EXPECT_FALSE(m->flags(m->index(1, 1)) & Qt::ItemIsEditable); // list options: row selection
    // The same model has to change its flags when the options change after the source is attached.
    g->SetOptions(DefaultDBGridOptions);
    ASSERT_TRUE(m->flags(m->index(1, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(m->setData(m->index(1, 1), QStringLiteral(u"철근"), Qt::EditRole));
    EXPECT_EQ(s.source.written[std::make_pair(int64_t(1), 1)], "철근");
    EXPECT_EQ(m->data(m->index(1, 1)).toString(), QStringLiteral(u"철근"));
    // The source refuses field 0, and that refusal has to come back through setData with the cell
    // still reading C1.
    EXPECT_FALSE(m->setData(m->index(1, 0), QStringLiteral("X"), Qt::EditRole));
    EXPECT_EQ(m->data(m->index(1, 0)).toString(), QStringLiteral("C1"));
}

} // namespace
