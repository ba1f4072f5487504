// The bill panel's selection: keys and presses of the grid that mark rows,
// and the delete of the marked rows.

#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <utility>

#include "boq/gui/naepanel.h"
#include "boq/itemcopy.h"
#include "boq/itemdelete.h"
#include "controls/workgrid.h"
#include "core/gui/uihelpers.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "panellayer/gui/rowdrag.h"
#include "panellayer/mainglobals.h"
#include "panellayer/selection.h"

namespace vyn {

namespace {

// The buffer keeps the sequence as text. It becomes a number here, so "012" gives 12, and empty or
// non-numeric text gives 0.
SelectRow RowOf(const AList& a) {
    SelectRow r;
    r.source = a.Source;
    r.code = a.Code;
    r.seq = a.Seq.empty() ? 0 : std::atoi(a.Seq.c_str());
    r.recNo = a.RecNo;
    return r;
}

} // namespace

// Brings the buffer's marks into line with the selection. Entry i of the list belongs to grid row
// i, so the loop starts at 1 and leaves the extra entries at both ends alone.
void TNaePanel::RefreshMarks() {
    for (int r = 1; r <= window_->Rows(); ++r) {
        AList& a = rows_.List[size_t(r)];
        // An empty optional leaves the row's mark as it stands; only a definite true or false
        // rewrites it.
        if (const std::optional<bool> mark = selection_->MarkOf(RowOf(a)))
            a.SelectMark = *mark ? "+" : "";
    }
    grid_->viewport()->update();
}

void TNaePanel::UpdateSelection(SelectGesture gesture, int row) {
    if (!ready_ || !rowSelect_ || !ListOpen() || row < 1 || row > window_->Rows()) return;
    const AList& a = rows_.List[size_t(row)];
    // Record number 0 means the row holds no record, so there is nothing to select.
    if (a.RecNo == 0) return;
    TProjInfo* p = XA_Vyn();
    // The mode change is fired only when the step reports true, but the marks are redrawn either
    // way.
    if (selection_->Step(gesture, RowOf(a), CompareMode, p->Table(nFile2), p->Table(nFile1)))
        FireModeChg();
    RefreshMarks();
}

void TNaePanel::ClearSelection() {
    // The selected keys and the row marks are stored separately, so both must be emptied. No mode
    // change is fired here; a caller that needs one does it itself, as Escape does.
    TSelectList.items.clear();
    for (AList& a : rows_.List)
        a.SelectMark.clear();
    grid_->viewport()->update();
}

void TNaePanel::DeleteRecord() {
    if (!ready_ || !rowSelect_ || grid_->EditorMode() || !ListOpen()) return;
    bool single = false;
    // With nothing selected, the current row is put into the selection for the length of this
    // call, and its source becomes the selected table. Single and multiple deletes then share one
    // path below.
    if (TSelectList.items.empty()) {
        const int row = grid_->Row();
        if (row < 1 || row > window_->Rows()) return;
        const AList& a = rows_.List[size_t(row)];
        if (a.RecNo == 0) return;
        ListEdit(TSelectList, "ADD", SelectKey(RowOf(a)));
        rows_.SelectTable = a.Source;
        single = true;
    }
    int deleted = 0;
    // One call deletes from one table only: "FILE1" goes to the detail lines, any other value to
    // the list items.
    const bool ok =
        rows_.SelectTable == "FILE1"
            ? DeleteDetailLines(*XA_Vyn(), nClass, TSelectList, true, deleted, rows_.List)
            : DeleteListItems(*XA_Vyn(), nClass, TSelectList, true, deleted, rows_.List);
    if (ok) {
        TSelectList.items.clear();
        ReloadWindow();
        ShowDeleteCount(deleted);
    }
    // The borrowed row must leave the selection even when the delete did not go through. A
    // selection made by the user stays in that case, so it can be tried again.
    if (single) TSelectList.items.clear();
    RefreshMarks();
}

bool TNaePanel::GridSelectKey(QKeyEvent* k) {
    // While a cell is being edited, the keys belong to the in-place editor.
    if (!rowSelect_ && grid_->EditorMode()) return false;
    const int key = k->key();
    const Qt::KeyboardModifiers mods = k->modifiers();
    const bool shift = mods & Qt::ShiftModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    const int row = grid_->Row();
    TProjInfo* p = XA_Vyn();
    // the selection keys
    switch (key) {
    case Qt::Key_Escape:
        ClearSelection();
        if (!rowSelect_)
            ToggleMode();
        else
            FireModeChg();
        return true;
    case Qt::Key_Space:
        // Marks the row, then steps down, so repeated presses mark a run of rows. On the last grid
        // row the cursor has nowhere to go and the window scrolls a line instead. In cell mode the
        // key only moves.
        if (rowSelect_) UpdateSelection(SelectGesture::Space, row);
        if (row < window_->Rows())
            grid_->SetRow(row + 1);
        else
            ScrollRows(ScrollCode::LineDown);
        return true;
    case Qt::Key_Down:
    case Qt::Key_Up:
        // the row being left is marked; the grid moves afterwards
        if (shift)
            UpdateSelection(key == Qt::Key_Down ? SelectGesture::ShiftDown : SelectGesture::ShiftUp,
                            row);
        return false;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
    case Qt::Key_Home:
    case Qt::Key_End:
        // The row is marked before the cursor moves. Control is excluded and the case breaks
        // instead of returning, so that Ctrl+Home and Ctrl+End reach their own handling below.
        if (shift && !ctrl) UpdateSelection(SelectGesture::ShiftClick, row);
        break;
    default:
        break;
    }
    // the rest of the keys with the editor closed (Shift+Insert is the
    // paste key the grid gives on)
    if (InsertAddsRow(*k)) {
        AddRecord();
        return true;
    }
    if (key == Qt::Key_Delete) {
        if (!rowSelect_) return false;
        DeleteRecord();
        return true;
    }
    // The keys from here on read the project's tables. Insert and Delete are handled above this
    // test, and DeleteRecord makes its own checks.
    if (!p || !ListOpen()) return false;
    TVynTable& list = p->Table(nFile2);
    if (ctrl && key == Qt::Key_Home) {
        list.GoTop();
        if (!list.Eof()) GotoKey(Trim(list.Data().GetString("F_CODE")), 1, 1);
        return true;
    }
    if (ctrl && key == Qt::Key_End) {
        if (row < 1 || row > window_->Rows() || rows_.List[size_t(row)].RecNo == 0) return true;
        list.GoBottom();
        if (list.Eof()) return true;
        const std::string code = PadCode(Trim(list.Data().GetString("F_CODE")));
        std::string key12 = code;
        TVynTable& detail = p->Table(nFile1);
        if (ListContains(TExpandedList, code)) {
            detail.GoBottom();
            if (!detail.Eof() && PadCode(Trim(detail.Data().GetString("F_CODE"))) == code)
                key12 = DetailKey(code, int(detail.Data().GetInteger("F_SEQ")));
        }
        GotoKey(key12, 1, window_->Rows());
        return true;
    }
    if (ctrl && key == Qt::Key_C) {
        // Nothing is copied yet. This notes the source for a later paste, and the list is held by
        // pointer, so later changes to the selection show through it.
        DragInfo.Proj = p;
        DragInfo.SelectList = &TSelectList;
        DragInfo.Grid = grid_;
        DragInfo.nClass = nClass;
        if (!TSelectList.items.empty()) DragInfo.TableName = rows_.SelectTable;
        return true;
    }
    if (ctrl && key == Qt::Key_V) {
        if (row < 1 || row > window_->Rows()) return true;
        const AList& a = rows_.List[size_t(row)];
        DropInfo.Proj = p;
        DropInfo.List = &rows_.List;
        DropInfo.Grid = grid_;
        DropInfo.nClass = nClass;
        // A row without a record counts as a place in the list table.
        DropInfo.TableName = a.RecNo ? a.Source : "FILE2";
        if (DropCopyRows(grid_->Col(), row, true)) ReloadWindow();
        return true;
    }
    if (ctrl && key == Qt::Key_F7 && !rowSelect_) {
        ColumnMoveAfterEdit = !ColumnMoveAfterEdit;
        FireModeChg();
        return true;
    }
    return false;
}

void TNaePanel::GridSelectPress(QMouseEvent* m) {
    const Qt::KeyboardModifiers mods = m->modifiers();
    int col = -1, row = -1;
    grid_->MouseToCell(int(m->position().x()), int(m->position().y()), col, row);
    const bool dataRow = row >= 1 && row <= window_->Rows();
    // Worked out before this press changes any mark, so a press that marks a row does not arm a
    // drag; the row must already be marked. A press elsewhere disarms it.
    dragArmed_ = dataRow && col == 0 && rows_.List[size_t(row)].SelectMark == "+";
    downX_ = int(m->position().x());
    downY_ = int(m->position().y());
    if (!dataRow || m->button() != Qt::LeftButton) return;
    if (col == 0) grid_->SetRow(row);
    grid_->VqClickStatus = 1;
    // Shift wins when both modifiers are held.
    if (mods & (Qt::ShiftModifier | Qt::ControlModifier)) {
        grid_->SetRow(row);
        UpdateSelection(
            mods & Qt::ShiftModifier ? SelectGesture::ShiftClick : SelectGesture::CtrlClick, row);
    } else {
        grid_->VqClickStatus = 0;
        // a press on a list row's tree mark expands or collapses it
        if (col == 0 && rows_.List[size_t(row)].Source == "FILE2") GridDblClick();
    }
    grid_->viewport()->update();
}

// ---- dragging rows, dropping rows and project buttons ----

void TNaePanel::GridMouseMove(QMouseEvent* m) {
    if (GridRowDragMove(
            grid_, m, window_->Rows(),
            [this](int row) { return rows_.List[size_t(row)].Source == "FILE2"; }, dragArmed_,
            downX_, downY_))
        StartRowDrag();
}

void TNaePanel::StartRowDrag() {
    const int slot = XA_Vyn() ? FindOpenProject(XA_Vyn()->Code) : 0;
    StartGridRowDrag(XA_Vyn(), TSelectList, rows_.SelectTable, grid_, nClass, slot);
}

bool TNaePanel::GridDrag(QEvent* e) {
    // The cast holds for drag enter, drag move and drop, which all derive from QDropEvent. A drag
    // leave event does not and must not be passed in.
    auto* d = static_cast<QDropEvent*>(e);
    const QMimeData* mime = d->mimeData();
    const bool rows = mime && mime->hasFormat(QString::fromLatin1(BoqMimeGridRows));
    const bool button = mime && mime->hasFormat(QString::fromLatin1(BoqMimeProjectButton));
    if (!rows && !button) return false;
    // Enter and move are accepted anywhere on the grid; the target row is checked only at the
    // drop.
    if (e->type() != QEvent::Drop) {
        d->acceptProposedAction();
        return true;
    }
    const QPoint at = d->position().toPoint();
    if (button) {
        // The button's data is its project slot as text; unreadable text gives 0. Where the drop
        // lands in the viewport picks the quadrant.
        const int slot = mime->data(QString::fromLatin1(BoqMimeProjectButton)).toInt();
        TProjInfo* target = ProjSlot(slot);
        if (target && !Trim(target->Code).empty()) {
            const QSize size = grid_->viewport()->size();
            Fire(OnScreenSet, slot, DropQuadrant(at.x(), at.y(), size.width(), size.height()));
        }
        d->acceptProposedAction();
        return true;
    }
    int col = -1, row = -1;
    grid_->MouseToCell(at.x(), at.y(), col, row);
    if (row < 1 || row > window_->Rows() || col < 0 || !XA_Vyn()) return true;
    const AList& a = rows_.List[size_t(row)];
    DropInfo.Proj = XA_Vyn();
    DropInfo.List = &rows_.List;
    DropInfo.Grid = grid_;
    DropInfo.nClass = nClass;
    DropInfo.TableName = a.RecNo ? a.Source : "FILE2";
    d->acceptProposedAction();
    if (DropCopyRows(col, row, true)) ReloadWindow();
    return true;
}

} // namespace vyn
