#pragma once
// The cursor's step after an edit in the cost-summary tree grids.

#include <functional>

namespace vyn {

class TVynGrid;

// After an edit of cell (col, row) of a grid with `rows` data rows: with
// ColumnMoveAfterEdit the next column, or column 1 of the next row after the
// last column; otherwise the next row. The next row under the last comes in
// with `scrollDown`. A row without a record moves by column only once its
// Seq is typed (`seqTyped`), and then in row mode too, up to the last column.
void MoveAfterTreeEdit(TVynGrid& grid, int col, int row, int rows, bool record, bool seqTyped,
                       const std::function<void()>& scrollDown);

} // namespace vyn
