#pragma once
// Dragging a panel's selected grid rows, shared by every panel whose grid
// rows can be dragged (onto another panel, a memo or a project button).

#include <functional>
#include <string>

class QMimeData;
class QMouseEvent;
class QWidget;

namespace vyn {

class TProjInfo;
class TVynGrid;
struct KeyList;

// Runs a drag of a grid's rows: a QDrag by default; tests replace it (a
// QDrag runs an event loop of its own). Returns the runner replaced.
using RowDragRunner = std::function<void(QWidget* source, QMimeData* data)>;
RowDragRunner SetRowDragRunner(RowDragRunner runner);

// Drags the rows of `selection` out of `grid`: the shared drag record names
// the source (project, selection, grid and class; the source table when
// rows are selected), the drag carries the grid-rows payload, and once the
// drag is over the record's table is cleared (the grid's own paste then has
// nothing until its own copy).
void StartGridRowDrag(TProjInfo* project, KeyList& selection, const std::string& sourceTable,
                      TVynGrid* grid, int codeClass, int slot);

// A mouse move over a panel's grid of `rows` data rows: the pointing hand
// over a list row's tree mark (`isListRow(row)`), and whether the move
// starts a drag of the armed rows (left button held without Ctrl or Shift,
// past the drag distance from the press at downX, downY). A drag that
// starts disarms `armed`.
bool GridRowDragMove(TVynGrid* grid, const QMouseEvent* m, int rows,
                     const std::function<bool(int row)>& isListRow, bool& armed, int downX,
                     int downY);

} // namespace vyn
