// The cursor's step after an edit in the cost-summary tree grids, by the
// move setting, the kind of row and where the edited cell stands.

#include <gtest/gtest.h>

#include "controls/workgrid.h"
#include "costsummary/gui/editmove.h"
#include "panellayer/mainglobals.h"

using namespace vyn;

namespace {

TEST(TreeEditMove, StepsByTheSettingAndTheRow) {
    struct Case {
        bool byColumn, record, seqTyped;
        int col, row; // the edited cell (rows 1..5, last column 9)
        int toCol, toRow, scrolled;
    };
    const Case cases[] = {
        {true, true, false, 3, 2, 4, 2, 0},   // the next column
        {true, true, false, 9, 2, 1, 3, 0},   // last column: first column of the next row
        {true, true, false, 9, 5, 1, 5, 1},   // ... of the row under the last
        {true, false, true, 3, 2, 4, 2, 0},   // a new row with its Seq typed
        {true, false, false, 3, 2, 3, 2, 0},  // an empty row stays
        {false, true, false, 3, 2, 3, 3, 0},  // the next row
        {false, true, false, 3, 5, 3, 5, 1},  // the row under the last
        {false, false, true, 3, 2, 4, 2, 0},  // a new row goes on to its next column
        {false, false, true, 9, 2, 9, 3, 0},  // ... down from the last column
        {false, false, false, 3, 2, 3, 3, 0}, // an empty row: down
    };
    const bool saved = ColumnMoveAfterEdit;
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        TVynGrid grid;
        grid.SetColCount(10);
        grid.SetRowCount(6);
        grid.SetCol(c.col);
        grid.SetRow(c.row);
        ColumnMoveAfterEdit = c.byColumn;
        int scrolled = 0;
        MoveAfterTreeEdit(grid, c.col, c.row, 5, c.record, c.seqTyped, [&] { ++scrolled; });
        EXPECT_EQ(grid.Col(), c.toCol);
        EXPECT_EQ(grid.Row(), c.toRow);
        EXPECT_EQ(scrolled, c.scrolled);
    }
    ColumnMoveAfterEdit = saved;
}

} // namespace
