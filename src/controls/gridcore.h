#pragma once
// The state of a grid without its window: counts, sizes, current cell,
// scroll position and selection anchor, with the geometry and keyboard rules
// computed from them. The grid widgets keep one GridCore and paint from it.

#include <stdexcept>
#include <string>
#include <vector>

namespace vyn {

class EInvalidGridOperation : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum GridOption : unsigned {
    goFixedVertLine = 1u << 0,
    goFixedHorzLine = 1u << 1,
    goVertLine = 1u << 2,
    goHorzLine = 1u << 3,
    goRangeSelect = 1u << 4,
    goDrawFocusSelected = 1u << 5,
    goRowSizing = 1u << 6,
    goColSizing = 1u << 7,
    goRowMoving = 1u << 8,
    goColMoving = 1u << 9,
    goEditing = 1u << 10,
    goTabs = 1u << 11,
    goRowSelect = 1u << 12,
    goAlwaysShowEditor = 1u << 13,
    goThumbTracking = 1u << 14,
};
using GridOptions = unsigned;
constexpr GridOptions DefaultGridOptions =
    goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;

struct GridCoord {
    int x = 0; // column
    int y = 0; // row
    friend bool operator==(GridCoord, GridCoord) = default;
};

struct GridRectI {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
    friend bool operator==(const GridRectI&, const GridRectI&) = default;
};

enum class GridKey { Up, Down, Left, Right, PageUp, PageDown, Home, End, Tab, F2, Other };

struct GridKeyMods {
    bool shift = false, ctrl = false, alt = false;
};

// The result of a navigation key: the new top-left cell (already held within
// the grid) and the cell to move to (held within the scrolling range).
struct GridKeyMove {
    bool handled = false;
    GridCoord topLeft;
    GridCoord current;
    bool moveAnchor = true;
};

class GridCore {
public:
    GridCore();

    int ColCount() const { return colCount_; }
    int RowCount() const { return rowCount_; }
    int FixedCols() const { return fixedCols_; }
    int FixedRows() const { return fixedRows_; }
    void SetColCount(int n);
    void SetRowCount(int n);
    void SetFixedCols(int n);
    void SetFixedRows(int n);

    int DefaultColWidth = 64;
    int DefaultRowHeight = 24;
    int GridLineWidth = 1;
    GridOptions Options = DefaultGridOptions;

    int ColWidth(int col) const;
    int RowHeight(int row) const;
    void SetColWidth(int col, int w);
    void SetRowHeight(int row, int h);
    bool HasColWidths() const { return !colWidths_.empty(); }

    // Client area in pixels.
    int ClientWidth = 320;
    int ClientHeight = 120;

    GridCoord TopLeft{1, 1};
    GridCoord Current{1, 1};
    GridCoord Anchor{1, 1};

    // Geometry. Positions are client pixels; cells beyond the client area are
    // not visible.
    int FixedWidth() const;  // fixed columns with their lines
    int FixedHeight() const; // fixed rows with their lines
    int VisibleColCount() const;
    int VisibleRowCount() const;
    int LastFullVisibleCol() const;
    int LastFullVisibleRow() const;
    // Left edge of a column on screen, or -1 when it is scrolled out.
    int ColLeft(int col) const;
    int RowTop(int row) const;
    GridRectI CellRect(int col, int row) const;
    // The cell under a client point; (-1, -1) when the point lies on no cell.
    GridCoord MouseToCell(int x, int y) const;
    // The highest top-left cell that still fills the client area.
    GridCoord MaxTopLeft() const;
    GridCoord ClampTopLeft(GridCoord tl) const;
    // Top-left that brings a cell into view (rows only with goRowSelect).
    GridCoord TopLeftShowing(GridCoord cell) const;

    // Moving a column or row carries its width or height with it.
    void MoveColumnExtent(int from, int to);
    void MoveRowExtent(int from, int to);

    // Selection from the anchor to the current cell (whole rows with goRowSelect).
    bool InSelection(int col, int row) const;

    // Keyboard navigation of the grid base. Home, End and F2 are not
    // handled; the work grid adds its own Home and End.
    GridKeyMove KeyMove(GridKey key, GridKeyMods mods) const;

    std::vector<bool> TabStops; // empty: every column is a tab stop
    bool TabStop(int col) const;

private:
    int colCount_ = 5, rowCount_ = 5, fixedCols_ = 1, fixedRows_ = 1;
    std::vector<int> colWidths_, rowHeights_;
};

} // namespace vyn
