#include "costsummary/gui/editmove.h"

#include "controls/workgrid.h"
#include "panellayer/mainglobals.h"

namespace vyn {

void MoveAfterTreeEdit(TVynGrid& grid, int col, int row, int rows, bool record, bool seqTyped,
                       const std::function<void()>& scrollDown) {
    const int lastCol = grid.ColCount() - 1;
    auto nextRow = [&] {
        if (row >= rows)
            scrollDown();
        else
            grid.SetRow(row + 1);
    };
    if (ColumnMoveAfterEdit) {
        if (record || seqTyped) {
            if (col < lastCol) {
                grid.SetCol(col + 1);
            } else {
                grid.SetCol(1);
                nextRow();
            }
        }
        return;
    }
    if (!record && seqTyped && col < lastCol)
        grid.SetCol(col + 1);
    else
        nextRow();
}

} // namespace vyn
