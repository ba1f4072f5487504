/*
 * Works out which cells of a grid fall where on a client area given in pixels, and where a
 * navigation key leads. Positions are not cached: each query walks the column or row extents,
 * first across the fixed cells and then from TopLeft onwards. The count and fixed-count setters
 * keep at least one scrolling column and row, pull Current and Anchor into the scrolling range and
 * finish with ClampTopLeft, which the walks rely on. TopLeftShowing and KeyMove change nothing
 * themselves; they return positions for the caller to apply.
 */
#include "controls/gridcore.h"

#include <algorithm>

namespace vyn {

GridCore::GridCore() = default;

// A count below 1 becomes 1, and the fixed columns give way so that one scrolling column is left:
// with 3 fixed columns, a count of 2 leaves 1 fixed. This must come before the clamps, since
// std::clamp needs its low bound not to exceed its high one.
void GridCore::SetColCount(int n) {
    if (n < 1) n = 1;
    if (n <= fixedCols_) fixedCols_ = n - 1;
    colCount_ = n;
    if (!colWidths_.empty()) colWidths_.resize(n, DefaultColWidth);
    // An empty list has to stay empty, because TabStop() reads that as a stop on each column; a
    // list in use grows with stops.
    TabStops.resize(TabStops.empty() ? 0 : n, true);
    Current.x = std::clamp(Current.x, fixedCols_, n - 1);
    Anchor.x = std::clamp(Anchor.x, fixedCols_, n - 1);
    TopLeft = ClampTopLeft(TopLeft);
}

void GridCore::SetRowCount(int n) {
    if (n < 1) n = 1;
    if (n <= fixedRows_) fixedRows_ = n - 1;
    rowCount_ = n;
    if (!rowHeights_.empty()) rowHeights_.resize(n, DefaultRowHeight);
    Current.y = std::clamp(Current.y, fixedRows_, n - 1);
    Anchor.y = std::clamp(Anchor.y, fixedRows_, n - 1);
    TopLeft = ClampTopLeft(TopLeft);
}

// Unlike SetColCount, this refuses a bad value by throwing before anything has changed. Raising
// the count pushes Current, Anchor and TopLeft out of the newly fixed columns.
void GridCore::SetFixedCols(int n) {
    if (n < 0) throw EInvalidGridOperation("Grid index out of range");
    if (n >= colCount_)
        throw EInvalidGridOperation("Fixed column count must be less than column count");
    fixedCols_ = n;
    Current.x = std::max(Current.x, n);
    Anchor.x = std::max(Anchor.x, n);
    TopLeft.x = std::max(TopLeft.x, n);
    TopLeft = ClampTopLeft(TopLeft);
}

void GridCore::SetFixedRows(int n) {
    if (n < 0) throw EInvalidGridOperation("Grid index out of range");
    if (n >= rowCount_) throw EInvalidGridOperation("Fixed row count must be less than row count");
    fixedRows_ = n;
    Current.y = std::max(Current.y, n);
    Anchor.y = std::max(Anchor.y, n);
    TopLeft.y = std::max(TopLeft.y, n);
    TopLeft = ClampTopLeft(TopLeft);
}

// The width list stays empty until a width is set, so until then columns follow DefaultColWidth as
// it changes.
int GridCore::ColWidth(int col) const {
    if (col < 0 || col >= int(colWidths_.size())) return DefaultColWidth;
    return colWidths_[col];
}

int GridCore::RowHeight(int row) const {
    if (row < 0 || row >= int(rowHeights_.size())) return DefaultRowHeight;
    return rowHeights_[row];
}

void GridCore::SetColWidth(int col, int w) {
    if (col < 0 || col >= colCount_) throw EInvalidGridOperation("Grid index out of range");
    // The first individual width fills the list for the whole grid; from then on a new
    // DefaultColWidth reaches only columns added later.
    if (colWidths_.empty()) colWidths_.assign(colCount_, DefaultColWidth);
    // The floor is -1 rather than 0 so that a column can vanish together with its line: with a
    // line width of 1 its extent is -1 + 1 = 0.
    colWidths_[col] = std::max(w, -1);
}

void GridCore::SetRowHeight(int row, int h) {
    if (row < 0 || row >= rowCount_) throw EInvalidGridOperation("Grid index out of range");
    if (rowHeights_.empty()) rowHeights_.assign(rowCount_, DefaultRowHeight);
    rowHeights_[row] = std::max(h, -1);
}

int GridCore::FixedWidth() const {
    int w = 0;
    for (int c = 0; c < fixedCols_; ++c)
        w += ColWidth(c) + GridLineWidth;
    return w;
}

int GridCore::FixedHeight() const {
    int h = 0;
    for (int r = 0; r < fixedRows_; ++r)
        h += RowHeight(r) + GridLineWidth;
    return h;
}

// Returns at least TopLeft.x, even when that column is too wide to fit, so paging and scrolling
// have a column to work from. VisibleColCount gives 0 in that case.
int GridCore::LastFullVisibleCol() const {
    int x = FixedWidth();
    int last = TopLeft.x - 1;
    for (int c = TopLeft.x; c < colCount_; ++c) {
        x += ColWidth(c) + GridLineWidth;
        // The line after the last column may fall outside the client area, hence the extra
        // GridLineWidth. With the default sizes the right edges run 130, 195, 260, 325 against a
        // limit of 321, so column 3 is the last full one.
        if (x > ClientWidth + GridLineWidth) break;
        last = c;
    }
    return std::max(last, TopLeft.x);
}

int GridCore::LastFullVisibleRow() const {
    int y = FixedHeight();
    int last = TopLeft.y - 1;
    for (int r = TopLeft.y; r < rowCount_; ++r) {
        y += RowHeight(r) + GridLineWidth;
        if (y > ClientHeight + GridLineWidth) break;
        last = r;
    }
    return std::max(last, TopLeft.y);
}

int GridCore::VisibleColCount() const {
    int x = FixedWidth(), n = 0;
    for (int c = TopLeft.x; c < colCount_; ++c) {
        x += ColWidth(c) + GridLineWidth;
        if (x > ClientWidth + GridLineWidth) break;
        ++n;
    }
    return n;
}

int GridCore::VisibleRowCount() const {
    int y = FixedHeight(), n = 0;
    for (int r = TopLeft.y; r < rowCount_; ++r) {
        y += RowHeight(r) + GridLineWidth;
        if (y > ClientHeight + GridLineWidth) break;
        ++n;
    }
    return n;
}

int GridCore::ColLeft(int col) const {
    if (col < 0 || col >= colCount_) return -1;
    int x = 0;
    if (col < fixedCols_) {
        for (int c = 0; c < col; ++c)
            x += ColWidth(c) + GridLineWidth;
        return x;
    }
    // A column between the fixed ones and TopLeft is scrolled out to the left, hidden behind the
    // fixed area.
    if (col < TopLeft.x) return -1;
    x = FixedWidth();
    for (int c = TopLeft.x; c < col; ++c) {
        x += ColWidth(c) + GridLineWidth;
        // Stops as soon as the walk leaves the client area, so a far column does not cost a walk
        // over all those before it.
        if (x >= ClientWidth) return -1;
    }
    return x < ClientWidth ? x : -1;
}

int GridCore::RowTop(int row) const {
    if (row < 0 || row >= rowCount_) return -1;
    int y = 0;
    if (row < fixedRows_) {
        for (int r = 0; r < row; ++r)
            y += RowHeight(r) + GridLineWidth;
        return y;
    }
    if (row < TopLeft.y) return -1;
    y = FixedHeight();
    for (int r = TopLeft.y; r < row; ++r) {
        y += RowHeight(r) + GridLineWidth;
        if (y >= ClientHeight) return -1;
    }
    return y < ClientHeight ? y : -1;
}

// The rectangle leaves out the grid line and is cut at the client edge. With the default sizes
// column 4 starts at 260 and ends at 320 instead of 324. A cell that is not on screen gives the
// zero rectangle, for which Empty() is true.
GridRectI GridCore::CellRect(int col, int row) const {
    const int x = ColLeft(col), y = RowTop(row);
    if (x < 0 || y < 0) return {};
    return {x, y, std::min(x + ColWidth(col), ClientWidth),
            std::min(y + RowHeight(row), ClientHeight)};
}

GridCoord GridCore::MouseToCell(int x, int y) const {
    auto find = [](int p, int count, int fixed, int first, int limit, auto extent,
                   int line) -> int {
        if (p < 0 || p >= limit) return -1;
        int pos = 0;
        for (int i = 0; i < fixed; ++i) {
            // The line counts as part of the cell before it: at default sizes x = 64 is still
            // column 0 and x = 65 is the TopLeft column. A column of width -1 with a line of 1 has
            // no extent and can't be hit.
            int e = extent(i) + line;
            if (p < pos + e) return i;
            pos += e;
        }
        for (int i = first; i < count; ++i) {
            int e = extent(i) + line;
            if (p < pos + e) return i;
            pos += e;
            if (pos >= limit) break;
        }
        return -1;
    };
    const int c = find(
        x, colCount_, fixedCols_, TopLeft.x, ClientWidth, [this](int i) { return ColWidth(i); },
        GridLineWidth);
    const int r = find(
        y, rowCount_, fixedRows_, TopLeft.y, ClientHeight, [this](int i) { return RowHeight(i); },
        GridLineWidth);
    if (c < 0 || r < 0) return {-1, -1};
    return {c, r};
}

// Walks back from the last column and row while one more still fits beside the fixed area. With
// the default sizes the room is 255 and columns 4, 3 and 2 use 195; a fourth would need 260
// against a limit of 256, so the result is column 2. The last column counts even if it alone is
// too wide.
GridCoord GridCore::MaxTopLeft() const {
    GridCoord m{colCount_ - 1, rowCount_ - 1};
    int room = ClientWidth - FixedWidth();
    int used = ColWidth(m.x) + GridLineWidth;
    while (m.x > fixedCols_ && used + ColWidth(m.x - 1) + GridLineWidth <= room + GridLineWidth) {
        --m.x;
        used += ColWidth(m.x) + GridLineWidth;
    }
    room = ClientHeight - FixedHeight();
    used = RowHeight(m.y) + GridLineWidth;
    while (m.y > fixedRows_ && used + RowHeight(m.y - 1) + GridLineWidth <= room + GridLineWidth) {
        --m.y;
        used += RowHeight(m.y) + GridLineWidth;
    }
    m.x = std::max(m.x, fixedCols_);
    m.y = std::max(m.y, fixedRows_);
    return m;
}

// The result depends on the client size, counts and extents, so it must be computed after those
// have changed.
GridCoord GridCore::ClampTopLeft(GridCoord tl) const {
    const GridCoord m = MaxTopLeft();
    tl.x = std::clamp(tl.x, std::min(fixedCols_, m.x), m.x);
    tl.y = std::clamp(tl.y, std::min(fixedRows_, m.y), m.y);
    return tl;
}

// Scrolls no further than needed. A cell before TopLeft becomes the first one shown; a cell past
// the last full one becomes the last, found by walking back from it. At default sizes row 4 gives
// top row 2, as rows 2 to 4 use 75 of 95 pixels. Fixed cells cause no scrolling.
GridCoord GridCore::TopLeftShowing(GridCoord cell) const {
    GridCoord tl = TopLeft;
    // rows
    if (cell.y >= fixedRows_) {
        if (cell.y < tl.y) {
            tl.y = cell.y;
        } else if (cell.y > LastFullVisibleRow()) {
            int room = ClientHeight - FixedHeight();
            int y = cell.y, used = RowHeight(y) + GridLineWidth;
            while (y > fixedRows_ &&
                   used + RowHeight(y - 1) + GridLineWidth <= room + GridLineWidth) {
                --y;
                used += RowHeight(y) + GridLineWidth;
            }
            tl.y = y;
        }
    }
    if (!(Options & goRowSelect) && cell.x >= fixedCols_) {
        if (cell.x < tl.x) {
            tl.x = cell.x;
        } else if (cell.x > LastFullVisibleCol()) {
            int room = ClientWidth - FixedWidth();
            int x = cell.x, used = ColWidth(x) + GridLineWidth;
            while (x > fixedCols_ &&
                   used + ColWidth(x - 1) + GridLineWidth <= room + GridLineWidth) {
                --x;
                used += ColWidth(x) + GridLineWidth;
            }
            tl.x = x;
        }
    }
    return ClampTopLeft(tl);
}

// The target is the index the column has after the move: widths a, b, c, d moved from 1 to 3
// become a, c, d, b. The indexes are not checked here, so both must be valid columns. With no
// width list the columns are equally wide and there is nothing to carry.
void GridCore::MoveColumnExtent(int from, int to) {
    if (colWidths_.empty() || from == to) return;
    int w = colWidths_[from];
    colWidths_.erase(colWidths_.begin() + from);
    colWidths_.insert(colWidths_.begin() + to, w);
}

void GridCore::MoveRowExtent(int from, int to) {
    if (rowHeights_.empty() || from == to) return;
    int h = rowHeights_[from];
    rowHeights_.erase(rowHeights_.begin() + from);
    rowHeights_.insert(rowHeights_.begin() + to, h);
}

// The anchor may lie on either side of the current cell, so the bounds are sorted first.
bool GridCore::InSelection(int col, int row) const {
    const int top = std::min(Anchor.y, Current.y), bottom = std::max(Anchor.y, Current.y);
    if (row < top || row > bottom || row < fixedRows_) return false;
    if (Options & goRowSelect) return col >= fixedCols_;
    const int left = std::min(Anchor.x, Current.x), right = std::max(Anchor.x, Current.x);
    return col >= left && col <= right;
}

bool GridCore::TabStop(int col) const {
    if (col < 0 || col >= int(TabStops.size())) return true;
    return TabStops[col];
}

// The cases may step outside the grid freely, since the clamps at the end bring both positions
// back. An unhandled key returns with handled false. The current cell and the scroll position move
// separately, so a caller needs both results.
GridKeyMove GridCore::KeyMove(GridKey key, GridKeyMods mods) const {
    GridKeyMove m;
    m.topLeft = TopLeft;
    m.current = Current;
    m.moveAnchor = !mods.shift;
    const bool rowSel = Options & goRowSelect;
    // At least 1, so that a page key still advances when a single cell fills the view.
    const int pageWidth = std::max(1, LastFullVisibleCol() - TopLeft.x + 1);
    const int pageHeight = std::max(1, LastFullVisibleRow() - TopLeft.y + 1);
    m.handled = true;
    if (mods.ctrl) {
        switch (key) {
        case GridKey::Up:
            // Ctrl with Up or Down scrolls the view and leaves the current cell where it is,
            // possibly out of sight.
            --m.topLeft.y;
            break;
        case GridKey::Down:
            ++m.topLeft.y;
            break;
        case GridKey::Left:
            if (!rowSel) {
                m.current.x -= pageWidth;
                m.topLeft.x -= pageWidth;
            }
            break;
        case GridKey::Right:
            if (!rowSel) {
                m.current.x += pageWidth;
                m.topLeft.x += pageWidth;
            }
            break;
        case GridKey::PageUp:
            // Goes to the first row in view, without scrolling; Ctrl+PageDown likewise goes to the
            // last full one.
            m.current.y = TopLeft.y;
            break;
        case GridKey::PageDown:
            m.current.y = LastFullVisibleRow();
            break;
        default:
            m.handled = false;
            break;
        }
    } else {
        switch (key) {
        case GridKey::Up:
            --m.current.y;
            break;
        case GridKey::Down:
            ++m.current.y;
            break;
        case GridKey::Left:
            // With whole rows selected a column step would show nothing, so Left and Right step
            // through the rows instead.
            if (rowSel)
                --m.current.y;
            else
                --m.current.x;
            break;
        case GridKey::Right:
            if (rowSel)
                ++m.current.y;
            else
                ++m.current.x;
            break;
        case GridKey::PageDown:
            // Cell and view move by the same amount, which keeps the cell's place on screen until
            // a clamp cuts in. With default sizes a page is 3 rows: from row 3 the cell goes to 6,
            // held at 4, and the top row from 1 to 4, held at 2.
            m.current.y += pageHeight;
            m.topLeft.y += pageHeight;
            break;
        case GridKey::PageUp:
            m.current.y -= pageHeight;
            m.topLeft.y -= pageHeight;
            break;
        case GridKey::Tab: {
            if (!(Options & goTabs) || mods.alt) {
                m.handled = false;
                break;
            }
            bool back = mods.shift;
            // Shift means backwards for Tab, so it must not extend the selection as it does with
            // the other keys.
            m.moveAnchor = true;
            GridCoord c = m.current;
            for (int guard = 0; guard <= colCount_ * 2 + 2; ++guard) {
                if (back) {
                    if (--c.x < fixedCols_) {
                        c.x = colCount_ - 1;
                        if (--c.y < fixedRows_) c.y = rowCount_ - 1;
                    }
                } else {
                    if (++c.x >= colCount_) {
                        c.x = fixedCols_;
                        if (++c.y >= rowCount_) c.y = fixedRows_;
                    }
                }
                // Stopping in the starting column ends the search when no column is a tab stop;
                // the move then lands in the same column one row on, wrapping at the grid's end.
                // The guard bounds the loop if Current.x is not a scrolling column.
                if (TabStop(c.x) || c.x == Current.x) break;
            }
            m.current = c;
            break;
        }
        default:
            m.handled = false;
            break;
        }
    }
    m.topLeft = ClampTopLeft(m.topLeft);
    m.current.x = std::clamp(m.current.x, fixedCols_, std::max(fixedCols_, colCount_ - 1));
    m.current.y = std::clamp(m.current.y, fixedRows_, std::max(fixedRows_, rowCount_ - 1));
    return m;
}

} // namespace vyn
