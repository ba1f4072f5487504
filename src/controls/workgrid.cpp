/*
 * Extends a string grid with switchable columns, which layout_ arranges. It reaches the grid only
 * through the Surface adapter, so a layout call goes from TVynGrid to layout_ and comes back as
 * plain grid calls; width changes take the reverse path through ColWidthsChanged. CellText and
 * SetCellText convert between the grid's text and CP949. The event handlers add selection
 * callbacks and column scrolling to the base grid, and two functions at the end set up a panel
 * grid and work out its height.
 */
#include "controls/workgrid.h"

#include "controls/gridtext.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>

namespace vyn {

// The grid as the slot bookkeeping sees it.
class TVynGrid::Surface : public GridSurface {
public:
    explicit Surface(TVynGrid* g) : g_(g) {}
    int ColCount() const override { return g_->ColCount(); }
    void SetColCount(int n) override { g_->SetColCount(n); }
    void SetFixedCols(int n) override { g_->SetFixedCols(n); }
    int RowCount() const override { return g_->RowCount(); }
    void SetRowCount(int n) override { g_->SetRowCount(n); }
    int ColWidthAt(int col) const override { return g_->ColWidths(col); }
    void SetColWidthAt(int col, int width) override {
        // A column the grid does not have is ignored, so callers need no range check of their own.
        if (col >= 0 && col < g_->ColCount()) g_->SetColWidths(col, width);
    }
    void SetRowHeightAt(int row, int height) override {
        if (row >= 0 && row < g_->RowCount()) g_->SetRowHeights(row, height);
    }
    std::string HeaderText(int col) const override { return g_->CellText(col, 0); }
    void SetHeaderText(int col, const std::string& text) override { g_->SetCellText(col, 0, text); }
    void ShiftCellsLeftAfter(int col) override {
        // Goes left to right, so each cell is read before it is overwritten. The last column keeps
        // its text and the column count stays.
        for (int r = 0; r < g_->RowCount(); ++r)
            for (int c = col; c + 1 < g_->ColCount(); ++c)
                g_->SetCells(c, r, g_->Cells(c + 1, r));
    }
    void ReportColWidthsChanged() override { g_->ColWidthsChanged(); }

private:
    TVynGrid* g_;
};

TVynGrid::TVynGrid(QWidget* parent)
    : TVQ_StringGrid(parent), surface_(std::make_unique<Surface>(this)) {
    SetOptions(Options() | goEditing);
}

// Defined here, where Surface is a complete type.
TVynGrid::~TVynGrid() = default;

void TVynGrid::SetKind(int kind) {
    layout_.SetKind(*surface_, kind);
}

void TVynGrid::ApplyKindLayout(int kind) {
    layout_.ApplyKindLayout(*surface_, kind);
}

void TVynGrid::ShowIncColumn(bool show) {
    layout_.ShowIncColumn(*surface_, show);
}
void TVynGrid::ShowBigoColumn(bool show) {
    layout_.ShowBigoColumn(*surface_, show);
}
void TVynGrid::ShowQtyCodeColumn(bool show) {
    layout_.ShowQtyCodeColumn(*surface_, show);
}
void TVynGrid::ShowUnitConvColumn(bool show) {
    layout_.ShowUnitConvColumn(*surface_, show);
}
void TVynGrid::ShowEtcColumn(bool show) {
    layout_.ShowEtcColumn(*surface_, show);
}
void TVynGrid::ShowSCodeColumn(bool show) {
    layout_.ShowSCodeColumn(*surface_, show);
}

void TVynGrid::ApplyColumnSettings(const WorkGridColumnSettings& s, bool projectClass1,
                                   bool billJob) {
    const int h = layout_.ApplyColumnSettings(*surface_, s, projectClass1, billJob);
    // Zero or less means there is no height to apply, and the rows stay as they are.
    if (h <= 0) return;
    SetDefaultRowHeight(h);
    for (int r = FixedRows(); r < RowCount(); ++r) // rows made earlier take it too
        SetRowHeights(r, h);
}

std::string TVynGrid::CellText(int col, int row) const {
    return GridToCp949(Cells(col, row));
}

void TVynGrid::SetCellText(int col, int row, const std::string& cp949) {
    SetCells(col, row, GridFromCp949(cp949));
}

bool TVynGrid::SelectCell(int col, int row) {
    TVQ_StringGrid::SelectCell(col, row); // the base's answer does not stop the move
    // A new row reports row and then column, a new column alone just the column, the same cell
    // nothing: from (2, 5) to (3, 5) only OnVqSelectCol runs. LastSelCol and LastSelRow are stored
    // after the handlers, which can still read the old place there.
    if (row != LastSelRow) {
        if (OnVqSelectRow) OnVqSelectRow(this, col, row);
        if (OnVqSelectCol) OnVqSelectCol(this, col, row);
    } else if (col != LastSelCol) {
        if (OnVqSelectCol) OnVqSelectCol(this, col, row);
    }
    LastSelCol = col;
    LastSelRow = row;
    return true;
}

void TVynGrid::ColWidthsChanged() {
    TVQ_StringGrid::ColWidthsChanged();
    // surface_ is null while the base constructor runs.
    if (surface_) layout_.ColumnsChanged(*surface_);
}

void TVynGrid::keyPressEvent(QKeyEvent* e) {
    const int key = e->key();
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (!ctrl) {
        const bool editing = EditorMode() && InplaceEditor() && InplaceEditor()->isVisible();
        const bool rowSel = Options() & goRowSelect;
        // Home and End move the column and then go on to the base as well; the two arrow cases
        // return.
        if (key == Qt::Key_Home && !editing) {
            SetLeftCol(FixedCols());
            SetCol(FixedCols());
        } else if (key == Qt::Key_End && !editing) {
            SetCol(ColCount() - 1);
        } else if (key == Qt::Key_Right && rowSel) {
            // With whole rows selected, Right scrolls by one column until the last one fits with 5
            // pixels to spare: at left 300 and width 100, a viewport of 400 still scrolls, as 405
            // > 400.
            const int L = LeftCol();
            const int last = ColCount() - 1;
            const int left = Core().ColLeft(last);
            const bool beyond = left < 0 || left + ColWidths(last) + 5 > viewport()->width();
            if (beyond && L + 1 <= last) {
                SetCol(L + 1);
                SetLeftCol(L + 1);
            }
            setFocus(Qt::OtherFocusReason);
            if (LeftCol() != L) viewport()->update();
            return;
        } else if (key == Qt::Key_Left && rowSel) {
            const int L = LeftCol();
            if (L > FixedCols()) {
                SetCol(L - 1);
                SetLeftCol(L - 1);
                viewport()->update();
            }
            return;
        }
    }
    TVQ_StringGrid::keyPressEvent(e);
}

void TVynGrid::mousePressEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    const GridCoord hit = MouseToCell(pt.x(), pt.y());
    // Set before the base handles the press. Any row number below FixedRows() counts as title, a
    // negative one too.
    IsTitleClicked = hit.y <= FixedRows() - 1;
    if ((e->buttons() & Qt::RightButton) && !IsTitleClicked && hit.x > FixedCols() - 1)
        SetRow(hit.y);
    TVQ_StringGrid::mousePressEvent(e);
}

void SetupPanelGrid(TVynGrid& grid, int kind, int windowRows) {
    // the height first: the kind's rows are made at it, so every row is even
    grid.SetDefaultRowHeight(20);
    grid.SetKind(kind);
    // Replaces the whole set: goEditing from the constructor goes, and goRowSelect makes Left and
    // Right scroll in keyPressEvent.
    grid.SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine |
                    goDrawFocusSelected | goColSizing | goColMoving | goRowSelect |
                    goThumbTracking);
    grid.SetScrollBars(GridScrollBars::Horizontal);
    grid.SetGridLineWidth(1);
    // One more for the title row.
    grid.SetRowCount(windowRows + 1);
}

int PanelGridHeight(const TVynGrid& grid) {
    const GridCore& core = grid.Core();
    int h = 2 * grid.frameWidth();
    for (int r = 0; r < core.RowCount(); ++r)
        h += core.RowHeight(r) + core.GridLineWidth;
    return h + grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &grid);
}

} // namespace vyn
