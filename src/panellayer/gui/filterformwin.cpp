/*
 * Presents the result of a find search in one of four grids, keeps the user's marks and passes the
 * chosen record back to the search. SetFindFilter or SetFindText runs first. The first show event
 * then queues FormShow, which picks the grid by layout and by list or table form. Keys and clicks
 * of either grid type meet in GridKey and GridClick, which work on marks_ through entries: row
 * numbers in a string grid, record numbers in a table grid. Choose turns entries into record
 * numbers before done closes the search.
 */
#include "panellayer/gui/filterformwin.h"

#include "controls/dbgrid.h"
#include "controls/dbgridtable.h"
#include "controls/grid.h"
#include "core/gui/uihelpers.h"
#include "core/vyntable.h"
#include "panellayer/findexpr.h"
#include "platform/gui/qtext.h"
#include "platform/gui/screenplace.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace vyn {

// The data-aware grid of the result window: its keys go to the window, and
// a marked record shows a red strip 10 pixels wide at the left edge of its
// row, over the indicator column (an overlay on the row header, so the
// cells keep their text).
class TFindDBGrid : public TVQ_DBGrid {
public:
    // The grid borrows rows, which maps a grid row to its record number. The vector may still be
    // empty here; FormShow later fills the same object, so the pointer stays good.
    TFindDBGrid(TFm_FilterForm* form, const std::vector<uint32_t>* rows, QWidget* parent)
        : TVQ_DBGrid(parent), form_(form), rows_(rows) {
        strips_ = new Strips(this, verticalHeader()->viewport());
    }
    // No layout manages the overlay, so it takes its size from the header viewport here. Resizing,
    // scrolling and changed marks all need this call.
    void UpdateStrips() {
        strips_->resize(strips_->parentWidget()->size());
        strips_->update();
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // Shift+Up and Shift+Down come back as false after toggling the mark, so the base class
        // still moves the current row.
        if (form_->GridKey(e->key(), e->modifiers())) return;
        TVQ_DBGrid::keyPressEvent(e);
    }
    void resizeEvent(QResizeEvent* e) override {
        TVQ_DBGrid::resizeEvent(e);
        UpdateStrips();
    }
    void scrollContentsBy(int dx, int dy) override {
        // The strips are drawn at row positions in the viewport, so they are refreshed after the
        // base class has scrolled.
        TVQ_DBGrid::scrollContentsBy(dx, dy);
        UpdateStrips();
    }

private:
    class Strips : public QWidget {
    public:
        Strips(TFindDBGrid* grid, QWidget* parent) : QWidget(parent), grid_(grid) {
            // Mouse presses on the strip go through to the row header beneath it.
            setAttribute(Qt::WA_TransparentForMouseEvents);
        }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            const int first = std::max(0, grid_->rowAt(0));
            int last = grid_->rowAt(grid_->viewport()->height() - 1);
            // rowAt gives -1 below the last row. With 5 rows that fill half the view, last becomes
            // 4; an empty model gives -1 and the loop does not run. The size check in the loop
            // covers a matched list shorter than the model.
            if (last < 0 && grid_->model()) last = grid_->model()->rowCount() - 1;
            for (int row = first; row <= last && size_t(row) < grid_->rows_->size(); ++row)
                if (grid_->form_->Marks().Marked((*grid_->rows_)[size_t(row)]))
                    p.fillRect(0, grid_->rowViewportPosition(row), 10, grid_->rowHeight(row),
                               Qt::red);
        }

    private:
        TFindDBGrid* grid_;
    };

    TFm_FilterForm* form_;
    const std::vector<uint32_t>* rows_;
    Strips* strips_;
};

namespace {

// Builds a hidden grid from pairs of title and column width. Row 0 holds the titles and column 0
// is kept free for the red mark, so data starts at cell (1, 1).
TVQ_StringGrid* MakeStringGrid(QWidget* parent, const std::vector<std::pair<QString, int>>& cols) {
    auto* g = new TVQ_StringGrid(parent);
    g->SetColCount(int(cols.size()));
    g->SetRowCount(2);
    g->SetFixedRows(1);
    g->SetFixedCols(1);
    g->SetDefaultRowHeight(16);
    g->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing |
                  goRowSelect);
    for (size_t i = 0; i < cols.size(); ++i) {
        g->SetColWidths(int(i), cols[i].second);
        g->SetCells(int(i), 0, cols[i].first);
    }
    g->hide();
    return g;
}

} // namespace

TFm_FilterForm::TFm_FilterForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("찾기"));
    setFont(GulimCheFont(12));
    setSizeGripEnabled(true);
    C_Stg_InSanFilter = MakeStringGrid(this, {{QString(), 11},
                                              {QStringLiteral("코드"), 65},
                                              {QStringLiteral("명칭"), 207},
                                              {QStringLiteral("규격"), 162},
                                              {QStringLiteral("단위"), 42}});
    C_Stg_InSanFile1 = MakeStringGrid(this, {{QString(), 11},
                                             {QStringLiteral("코드"), 65},
                                             {QStringLiteral("SEQ"), 35},
                                             {QStringLiteral("*/S"), 23},
                                             {QStringLiteral("하위코드"), 53},
                                             {QStringLiteral("명칭"), 154},
                                             {QStringLiteral("규격"), 108},
                                             {QStringLiteral("단위"), 35}});
    // Both table grids can share matched_ because FormShow fills and shows just one grid per
    // window.
    C_DBG_Filter1 = new TFindDBGrid(this, &matched_, this);
    C_Dbg_vqFile1 = new TFindDBGrid(this, &matched_, this);
    for (TVQ_DBGrid* g : {C_DBG_Filter1, C_Dbg_vqFile1}) {
        g->SetOptions(ListDBGridOptions);
        g->Model().Editable = false;
        g->hide();
        g->OnMouseDown = [this](TVQ_DBGrid*, Qt::MouseButton b, Qt::KeyboardModifiers m, int, int) {
            if (b == Qt::LeftButton) GridClick(m);
        };
        g->OnDblClick = [this](TVQ_DBGrid*) { Choose(); };
    }
    for (TVQ_StringGrid* g : {C_Stg_InSanFilter, C_Stg_InSanFile1}) {
        g->OnKeyDown = [this](TVqCustomGrid*, int& key, Qt::KeyboardModifiers m) {
            if (GridKey(key, m)) key = 0;
        };
        g->OnMouseDown = [this](TVqCustomGrid*, Qt::MouseButton b, Qt::KeyboardModifiers m, int,
                                int) {
            if (b == Qt::LeftButton) GridClick(m);
        };
        g->OnDblClick = [this](TVqCustomGrid*) { Choose(); };
        g->OnDrawCell = [this](TVqCustomGrid* grid, QPainter& p, int col, int row, const QRect& r,
                               GridDrawState) {
            // String grid marks are grid row numbers, so the row is looked up directly; row 0 is
            // the title row and is left out.
            if (col == 0 && row > 0 && marks_.Marked(row)) p.fillRect(r, Qt::red);
        };
    }
    C_Btn_Ok = new QPushButton(QStringLiteral("확  인"), this);
    C_Btn_Cancel = new QPushButton(QStringLiteral("취  소"), this);
    C_Btn_Find = new QPushButton(QStringLiteral("뒤  로"), this);
    for (QPushButton* b : {C_Btn_Ok, C_Btn_Cancel, C_Btn_Find}) {
        // Without a default button QDialog has nothing to press on Enter, which leaves that key to
        // GridKey.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(C_Btn_Ok, &QPushButton::clicked, this, &TFm_FilterForm::Choose);
    // This gives the same result 1 as a choice but does not call search_.Choose, so the result
    // code alone does not tell whether a row was picked.
    connect(C_Btn_Cancel, &QPushButton::clicked, this, [this] { done(1); });
    connect(C_Btn_Find, &QPushButton::clicked, this, [this] { done(6); });

    auto* grids = new QVBoxLayout;
    grids->setContentsMargins(0, 0, 0, 0);
    // The four grids share one place in the window: hidden widgets take no room in a Qt layout, so
    // the visible one gets it all.
    for (QWidget* g : std::initializer_list<QWidget*>{C_Stg_InSanFilter, C_Stg_InSanFile1,
                                                      C_DBG_Filter1, C_Dbg_vqFile1})
        grids->addWidget(g);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(C_Btn_Ok);
    buttons->addWidget(C_Btn_Cancel);
    buttons->addWidget(C_Btn_Find);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(4, 4, 4, 4);
    main->addLayout(grids, 1);
    main->addLayout(buttons);
    resize(529, 428);
    CentreOnScreenWhenShown(this);
}

TFm_FilterForm::~TFm_FilterForm() {
    // The grids are child widgets, which Qt deletes in the base destructor, after source_ is gone.
    // They must let go of it here, before the search is closed.
    C_DBG_Filter1->SetDataSource(nullptr);
    C_Dbg_vqFile1->SetDataSource(nullptr);
    search_.Close();
}

// Run this or SetFindText before the window is shown. FormShow fills the grid once, so the rows of
// a later search would not appear.
bool TFm_FilterForm::SetFindFilter(TProjInfo* project, const std::string& kind,
                                   const std::string& filter, const std::string& text, bool memo) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = search_.SetFindFilter(project, kind, filter, text, memo);
    QApplication::restoreOverrideCursor();
    setWindowTitle(QStringFromCp949(search_.Caption()));
    return ok;
}

bool TFm_FilterForm::SetFindText(TProjInfo* project, const std::string& kind,
                                 const std::string& text, const TextScanFields& fields,
                                 bool listView) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = search_.SetFindText(project, kind, text, fields, listView);
    QApplication::restoreOverrideCursor();
    setWindowTitle(QStringFromCp949(search_.Caption()));
    return ok;
}

void TFm_FilterForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A window can get several show events; the first alone queues the fill.
    if (!shown_) {
        shown_ = true;
        // The grids are filled from the event loop, once the window is on
        // the screen (a key or click that comes first fills them itself).
        QMetaObject::invokeMethod(this, &TFm_FilterForm::FormShow, Qt::QueuedConnection);
    }
}

void TFm_FilterForm::FillStringGrid(TVQ_StringGrid* grid) {
    const std::vector<FoundRow>& rows = search_.Rows();
    // One row is added for the titles, and at least one body row is kept: 3 results give 4 rows,
    // none gives 2. Result r lands in grid row r + 1, which Choose undoes by subtracting 1.
    grid->SetRowCount(std::max<int>(2, int(rows.size()) + 1));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].cells.size(); ++c)
            grid->SetCells(int(c) + 1, int(r) + 1, QStringFromCp949(rows[r].cells[c]));
}

void TFm_FilterForm::FormShow() {
    // The queued call, VisibleGrid, EscapePressed and Choose can each get here first; later calls
    // return at once, so marks already set are not reset. If the search has neither list nor
    // table, visible_ stays null.
    if (filled_) return;
    filled_ = true;
    for (QWidget* g : std::initializer_list<QWidget*>{C_Stg_InSanFilter, C_Stg_InSanFile1,
                                                      C_DBG_Filter1, C_Dbg_vqFile1})
        g->hide();
    const bool detail = search_.Layout() == FoundLayout::Detail;
    if (search_.ListView()) {
        TVQ_StringGrid* g = detail ? C_Stg_InSanFile1 : C_Stg_InSanFilter;
        FillStringGrid(g);
        marks_.Reset(false);
        visible_ = g;
    } else if (TVynTable* table = search_.Table()) {
        TVQ_DBGrid* g = detail ? C_Dbg_vqFile1 : C_DBG_Filter1;
        xbase::Table& t = table->Data();
        std::vector<TVqDBColumn> cols;
        auto add = [&](const char* field, const char16_t* title, int width) {
            const int f = t.FieldIndex(field);
            // A field the table lacks gets no column.
            if (f >= 0) cols.push_back({f, QString::fromUtf16(title), width});
        };
        add("F_CODE", u"코드", 90);
        if (detail) {
            add("F_SEQ", u"SEQ", 40);
            add("F_SOS", u"*/S", 28);
            add("F_CODE1", u"하위코드", 90);
        }
        add("F_DES", u"명칭", 150);
        add("F_SIZE", u"규격", 100);
        add("F_QUNIT", u"단위", 30);
        // The order must match the grid's rows, since CurrentEntry and the strips use the grid row
        // as an index into this list.
        matched_ = search_.BuildMatched();
        marks_.Reset(true, matched_);
        source_ = std::make_unique<TVynTableSource>(*table);
        g->SetDataSource(source_.get());
        g->SetColumns(std::move(cols));
        source_->Refresh();
        g->SyncToSource();
        visible_ = g;
    }
    if (visible_) {
        visible_->show();
        visible_->setFocus();
    }
}

// Valid entries are above 0. In a string grid the first result is row 1. In a table grid with
// matched_ {4, 9, 12}, row 1 gives 9 and row 3 gives -1, as does having no visible grid.
int64_t TFm_FilterForm::CurrentEntry() const {
    if (auto* g = qobject_cast<TVQ_StringGrid*>(visible_)) return g->Row();
    if (auto* g = qobject_cast<TVQ_DBGrid*>(visible_)) {
        const int row = g->CurrentRow();
        return row >= 0 && size_t(row) < matched_.size() ? int64_t(matched_[size_t(row)]) : -1;
    }
    return -1;
}

void TFm_FilterForm::Repaint() {
    // TFindDBGrid has no Q_OBJECT macro, so qobject_cast cannot single it out. Its marks lie over
    // the row header, while a string grid paints them in its own cells; hence two ways to refresh.
    if (auto* g = dynamic_cast<TFindDBGrid*>(visible_)) g->UpdateStrips();
    if (auto* g = qobject_cast<TVqCustomGrid*>(visible_)) g->viewport()->update();
}

bool TFm_FilterForm::GridKey(int key, Qt::KeyboardModifiers mods) {
    auto* sg = qobject_cast<TVQ_StringGrid*>(visible_);
    auto* dg = qobject_cast<TVQ_DBGrid*>(visible_);
    switch (key) {
    case Qt::Key_Space: {
        const int64_t entry = CurrentEntry();
        if (entry > 0) marks_.Toggle(entry);
        // Space steps down after toggling, so repeated presses mark a run of rows. It stops at the
        // last row.
        if (sg && sg->Row() < sg->RowCount() - 1) sg->SetRow(sg->Row() + 1);
        if (dg && dg->CurrentRow() + 1 < dg->model()->rowCount())
            dg->setCurrentIndex(dg->model()->index(dg->CurrentRow() + 1, 0));
        Repaint();
        return true;
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
        // The row being left is toggled, then false lets the grid make the move: Shift+Down on row
        // 3 toggles row 3 and goes on to row 4.
        if (mods & Qt::ShiftModifier) {
            const int64_t entry = CurrentEntry();
            if (entry > 0) marks_.Toggle(entry);
            Repaint();
        }
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Choose();
        return true;
    case Qt::Key_Escape:
        EscapePressed();
        return true;
    default:
        return false;
    }
}

// Ctrl is tested first, so Ctrl+Shift acts as Ctrl. A click without either key leaves the marks as
// they are.
void TFm_FilterForm::GridClick(Qt::KeyboardModifiers mods) {
    const int64_t entry = CurrentEntry();
    if (entry <= 0) return;
    if (mods & Qt::ControlModifier)
        marks_.Toggle(entry);
    else if (mods & Qt::ShiftModifier)
        marks_.ShiftClick(entry);
    else
        return;
    Repaint();
}

void TFm_FilterForm::EscapePressed() {
    // Esc may arrive before the queued fill, so the grid and its marks are set up first.
    FormShow();
    if (marks_.Escape())
        done(6);
    else
        Repaint();
}

void TFm_FilterForm::Choose() {
    FormShow();
    if (!visible_) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<uint32_t> marked;
    uint32_t recno = 0;
    if (qobject_cast<TVQ_StringGrid*>(visible_)) {
        // Grid row 3 is result 2, hence the subtraction, here and for the marks. Table grid
        // entries are record numbers already and need no conversion.
        recno = search_.RowRecNo(int(CurrentEntry()) - 1);
        for (int64_t row : marks_.Entries())
            marked.push_back(search_.RowRecNo(int(row) - 1));
    } else {
        const int64_t entry = CurrentEntry();
        // With no usable current row, the table's own current record is taken. Table() is not null
        // here, because FormShow shows a table grid only when it got a table.
        recno = entry > 0 ? uint32_t(entry) : search_.Table()->RecNo();
        marked.assign(marks_.Entries().begin(), marks_.Entries().end());
    }
    std::vector<std::string> scratch;
    // When FindKeyList is null, a local list takes its place and is dropped on return. This call
    // has to come before done, which closes the search.
    search_.Choose(recno, marked, FindKeyList ? *FindKeyList : scratch);
    QApplication::restoreOverrideCursor();
    done(1);
}

void TFm_FilterForm::keyPressEvent(QKeyEvent* e) {
    // QDialog would reject on Esc at once, without clearing the marks first.
    if (e->key() == Qt::Key_Escape) {
        EscapePressed();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFm_FilterForm::closeEvent(QCloseEvent* e) {
    // The event is refused because done(2) ends the dialog itself; the default handling would
    // reject with 0, a code this window does not use.
    e->ignore();
    done(2);
}

// Buttons, Esc, Enter and the close box all end here. The table grid is detached first so that it
// no longer reads from the table when the search closes.
void TFm_FilterForm::done(int result) {
    if (auto* g = qobject_cast<TVQ_DBGrid*>(visible_)) g->SetDataSource(nullptr);
    search_.Close();
    QDialog::done(result);
}

} // namespace vyn
