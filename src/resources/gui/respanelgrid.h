#pragma once
// Grid plumbing the code panels share (the material, labour and expense
// panels and the equipment-cost base-data panel): the side scroll bar that
// drives the row window, and the drag of the selected rows that starts from
// a marked row's mark column.

#include <QPoint>

#include <functional>
#include <string>
#include <vector>

#include "core/projservices.h"

class QEvent;
class QMimeData;
class QMouseEvent;
class QObject;
class QScrollBar;

namespace vyn {

class TProjInfo;
class TRowWindow;
class TVynGrid;

// Puts the window's rows into the grid with painting held: the cells of
// logical columns 1..columns (cellsOf(row), by logical column) at their grid
// columns (gridCol, -1 for a hidden one); then the bar's range and, unless
// the thumb is held, its position, and the grid's row from the window.
void PushWindowRows(TVynGrid& grid, QScrollBar& bar, TRowWindow& window, int columns,
                    const std::function<int(int logical)>& gridCol,
                    const std::function<const std::vector<std::string>&(int row)>& cellsOf);

// The bar's line and page steps scroll the window at the grid's current row,
// a held thumb only tracks, the released thumb moves the window to its
// position; afterMove gets what the window's Scroll answered. Nothing while
// blocked() (the cell editor open in cell-edit mode).
void ConnectRowScrollBar(QScrollBar& bar, QObject& context, TRowWindow& window, TVynGrid& grid,
                         std::function<bool()> blocked, std::function<void(bool)> afterMove);

// The viewport events of a row drag: a mouse move that starts the drag
// armed by a press at pressAt (left button held, neither Shift nor Ctrl, the
// pointer on a row holding a record, past the drag threshold) runs
// startDrag; a drag entering or moving over the grid is accepted when
// accepts says so. True when the event was taken.
struct RowDragHooks {
    std::function<bool(int row)> dataRow;
    std::function<bool(const QMimeData& mime)> accepts;
    std::function<void()> startDrag;
};
bool RowDragEvent(QEvent& e, TVynGrid& grid, bool armed, QPoint pressAt, const RowDragHooks& hooks);

// Drags the selection: the shared drag record gets the project, the
// selection, the table name (empty with nothing selected), the grid and the
// class; the payload names table, class and slot. Runs through runner when
// set (tests), else through QDrag; the record's table name is emptied after.
void RunRowsDrag(TVynGrid* grid, TProjInfo* project, KeyList& selection,
                 const std::string& tableName, int codeClass, int slot,
                 const std::function<void(QMimeData& mime)>& runner);

// Source mark and class of a grid-rows payload ("mark\nclass\nslot").
bool ParseGridRows(const QMimeData& mime, std::string& mark, int& codeClass);

} // namespace vyn
