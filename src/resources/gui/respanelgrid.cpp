/*
 * Keeps a grid, its side scroll bar and a row window in step, and carries dragged grid rows from
 * the press to the drop. The window holds scroll position and cursor: bar actions go to it, its
 * answer goes to the panel's afterMove, and PushWindowRows writes the window's state back into
 * grid and bar. On the drag side, RowDragEvent decides when a drag begins, RunRowsDrag publishes
 * the selection in the shared DragInfo beside a small text payload, and ParseGridRows reads that
 * payload back.
 */
#include "resources/gui/respanelgrid.h"

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>

#include "boq/itemcopy.h"
#include "boq/rowwindow.h"
#include "boq/selection.h"
#include "controls/workgrid.h"
#include "platform/gui/qtext.h"

namespace vyn {

// Cell vectors are indexed by logical column from 1, so element 0 is never read. A row shorter
// than `columns` gets empty text in the remaining cells, which wipes what an earlier row left
// there.
void PushWindowRows(TVynGrid& grid, QScrollBar& bar, TRowWindow& window, int columns,
                    const std::function<int(int logical)>& gridCol,
                    const std::function<const std::vector<std::string>&(int row)>& cellsOf) {
    QWidget* view = grid.viewport();
    view->setUpdatesEnabled(false);
    for (int r = 1; r <= window.Rows(); ++r) {
        const std::vector<std::string>& cells = cellsOf(r);
        for (int c = 1; c <= columns; ++c) {
            const int g = gridCol(c);
            if (g < 0) continue;
            grid.SetCells(
                g, r, size_t(c) < cells.size() ? QStringFromCp949(cells[size_t(c)]) : QString());
        }
    }
    view->setUpdatesEnabled(true);
    // The range goes first because the bar clamps its slider position to the range in force.
    bar.setRange(0, window.ScrollMax());
    if (!window.Tracking()) bar.setSliderPosition(window.ScrollPos());
    if (grid.Row() != window.Cursor()) grid.SetRow(window.Cursor());
}

// The lambdas hold window, grid and bar by reference, so these must live as long as the
// connections, which end with `context`.
void ConnectRowScrollBar(QScrollBar& bar, QObject& context, TRowWindow& window, TVynGrid& grid,
                         std::function<bool()> blocked, std::function<void(bool)> afterMove) {
    QObject::connect(&bar, &QScrollBar::actionTriggered, &context,
                     [&window, &grid, blocked, afterMove](int a) {
                         if (blocked()) return;
                         // The user may have moved the grid's row since the last scroll, so the
                         // window takes it over before it computes the step.
                         window.SetCursor(grid.Row());
                         switch (a) {
                         case QAbstractSlider::SliderSingleStepSub:
                             afterMove(window.Scroll(ScrollCode::LineUp));
                             break;
                         case QAbstractSlider::SliderSingleStepAdd:
                             afterMove(window.Scroll(ScrollCode::LineDown));
                             break;
                         case QAbstractSlider::SliderPageStepSub:
                             afterMove(window.Scroll(ScrollCode::PageUp));
                             break;
                         case QAbstractSlider::SliderPageStepAdd:
                             afterMove(window.Scroll(ScrollCode::PageDown));
                             break;
                         // Tracking drops the result and skips afterMove; the move is finished by
                         // the sliderReleased handler below.
                         case QAbstractSlider::SliderMove:
                             window.Scroll(ScrollCode::Track);
                             break;
                         default:
                             break;
                         }
                     });
    QObject::connect(&bar, &QScrollBar::sliderReleased, &context,
                     [&bar, &window, &grid, afterMove] {
                         window.SetCursor(grid.Row());
                         afterMove(window.Scroll(ScrollCode::EndScroll, bar.sliderPosition()));
                     });
}

bool RowDragEvent(QEvent& e, TVynGrid& grid, bool armed, QPoint pressAt,
                  const RowDragHooks& hooks) {
    switch (e.type()) {
    case QEvent::MouseMove: {
        const auto& move = static_cast<const QMouseEvent&>(e);
        if (!armed || !(move.buttons() & Qt::LeftButton) ||
            (move.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
            return false;
        const QPoint at = move.position().toPoint();
        // A point that MouseToCell leaves unset reaches dataRow as row -1, so that hook must cope
        // with it.
        int col = -1, row = -1;
        grid.MouseToCell(at.x(), at.y(), col, row);
        if (!hooks.dataRow(row) || !DragStarts(pressAt.x(), pressAt.y(), at.x(), at.y()))
            return false;
        hooks.startDrag();
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Drag enter and drag move events both derive from QDropEvent, so one cast serves the two.
        auto& d = static_cast<QDropEvent&>(e);
        if (d.mimeData() && hooks.accepts(*d.mimeData()))
            d.acceptProposedAction();
        else
            d.ignore();
        // A refused drag also counts as taken; only the event's accepted state tells the two cases
        // apart.
        return true;
    }
    default:
        return false;
    }
}

void RunRowsDrag(TVynGrid* grid, TProjInfo* project, KeyList& selection,
                 const std::string& tableName, int codeClass, int slot,
                 const std::function<void(QMimeData& mime)>& runner) {
    const std::string table = selection.items.empty() ? "" : tableName;
    // DragInfo keeps a pointer to the selection, not a copy, so the selection must outlive the
    // drag.
    DragInfo = TDragInfo{project, &selection, table, grid, codeClass};
    const QByteArray payload = QByteArray::fromStdString(GridRowsPayload(table, codeClass, slot));
    if (runner) {
        QMimeData mime;
        mime.setData(QString::fromLatin1(BoqMimeGridRows), payload);
        runner(mime);
    } else {
        // QDrag takes ownership of the mime data, and exec returns only when the drag has ended.
        auto* mime = new QMimeData;
        mime->setData(QString::fromLatin1(BoqMimeGridRows), payload);
        auto* drag = new QDrag(grid);
        drag->setMimeData(mime);
        drag->exec(Qt::CopyAction);
    }
    // The name is cleared only while the record still points at this selection, so a record set
    // for another one stays intact.
    if (DragInfo.SelectList == &selection) DragInfo.TableName.clear();
}

bool ParseGridRows(const QMimeData& mime, std::string& mark, int& codeClass) {
    // For example "FILE2\n3\n0" gives mark "FILE2" and class 3. Data without this format does not
    // split into three parts and is refused. The slot is not examined, and `mark` is already
    // overwritten when a bad class number makes the result false.
    const QList<QByteArray> parts = mime.data(QString::fromLatin1(BoqMimeGridRows)).split('\n');
    if (parts.size() != 3) return false;
    bool ok = false;
    mark = parts[0].toStdString();
    codeClass = parts[1].toInt(&ok);
    return ok;
}

} // namespace vyn
