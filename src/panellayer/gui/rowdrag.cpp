/*
 * Turns mouse moves over a panel's grid into a drag of its selected rows. GridRowDragMove decides
 * when a held press becomes a drag; StartGridRowDrag then fills the shared DragInfo record and
 * hands the payload to a replaceable runner.
 */
#include "panellayer/gui/rowdrag.h"

#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <utility>

#include "controls/workgrid.h"
#include "core/projservices.h"
#include "panellayer/selection.h"

namespace vyn {

namespace {

RowDragRunner& Runner() {
    static RowDragRunner runner = [](QWidget* source, QMimeData* data) {
        auto* drag = new QDrag(source);
        // The drag takes ownership of the data. A replacement runner must see to its release too,
        // since StartGridRowDrag never deletes it.
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
    };
    return runner;
}

} // namespace

RowDragRunner SetRowDragRunner(RowDragRunner runner) {
    return std::exchange(Runner(), std::move(runner));
}

void StartGridRowDrag(TProjInfo* project, KeyList& selection, const std::string& sourceTable,
                      TVynGrid* grid, int codeClass, int slot) {
    DragInfo.Proj = project;
    // Only the address is stored, so the selection must outlive the drag.
    DragInfo.SelectList = &selection;
    DragInfo.Grid = grid;
    DragInfo.nClass = codeClass;
    if (!selection.items.empty()) DragInfo.TableName = sourceTable;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(BoqMimeGridRows),
                  QByteArray::fromStdString(GridRowsPayload(sourceTable, codeClass, slot)));
    Runner()(grid, data);
    // The default runner blocks until the drop is done, so a drop target still finds the table
    // name set.
    DragInfo.TableName.clear();
}

bool GridRowDragMove(TVynGrid* grid, const QMouseEvent* m, int rows,
                     const std::function<bool(int row)>& isListRow, bool& armed, int downX,
                     int downY) {
    const int x = int(m->position().x()), y = int(m->position().y());
    const GridCoord cell = grid->MouseToCell(x, y);
    // Row 0 is not a data row: with rows = 5, cells 1 to 5 count.
    const bool dataRow = cell.y >= 1 && cell.y <= rows;
    grid->viewport()->setCursor(dataRow && cell.x == 0 && isListRow(cell.y) ? Qt::PointingHandCursor
                                                                            : Qt::ArrowCursor);
    if (!dataRow || !armed || !(m->buttons() & Qt::LeftButton) ||
        (m->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)))
        return false;
    if (!DragStarts(downX, downY, x, y)) return false;
    // Disarming keeps later moves of the same press from starting a second drag.
    armed = false;
    return true;
}

} // namespace vyn
