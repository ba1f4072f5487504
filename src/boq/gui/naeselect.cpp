// The bill panel's selection: keys and presses of the grid that mark rows,
// and the delete of the marked rows.

#include <QKeyEvent>
#include <QMouseEvent>

#include "boq/gui/naepanel.h"
#include "boq/itemdelete.h"
#include "controls/workgrid.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "mainwindow/common/mainglobals.h"

namespace vyn {

namespace {

SelectRow RowOf(const AList& a) {
    SelectRow r;
    r.source = a.Source;
    r.code = a.Code;
    r.seq = a.Seq.empty() ? 0 : std::atoi(a.Seq.c_str());
    r.recNo = a.RecNo;
    return r;
}

} // namespace

void TNaePanel::RefreshMarks() {
    for (int r = 1; r <= window_->Rows(); ++r) {
        AList& a = rows_.List[size_t(r)];
        if (const std::optional<bool> mark = selection_->MarkOf(RowOf(a)))
            a.SelectMark = *mark ? "+" : "";
    }
    grid_->viewport()->update();
}

void TNaePanel::UpdateSelection(SelectGesture gesture, int row) {
    if (!ready_ || !rowSelect_ || !ListOpen() || row < 1 || row > window_->Rows()) return;
    const AList& a = rows_.List[size_t(row)];
    if (a.RecNo == 0) return;
    TProjInfo* p = XA_Vyn();
    if (selection_->Step(gesture, RowOf(a), CompareMode, p->Table(nFile2), p->Table(nFile1)))
        FireModeChg();
    RefreshMarks();
}

void TNaePanel::ClearSelection() {
    TSelectList.items.clear();
    for (AList& a : rows_.List)
        a.SelectMark.clear();
    grid_->viewport()->update();
}

void TNaePanel::DeleteRecord() {
    if (!ready_ || !rowSelect_ || grid_->EditorMode() || !ListOpen()) return;
    bool single = false;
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
    const bool ok =
        rows_.SelectTable == "FILE1"
            ? DeleteDetailLines(*XA_Vyn(), nClass, TSelectList, true, deleted, rows_.List)
            : DeleteListItems(*XA_Vyn(), nClass, TSelectList, true, deleted, rows_.List);
    if (ok) {
        TSelectList.items.clear();
        ReloadWindow();
        ShowDeleteCount(deleted);
    }
    if (single) TSelectList.items.clear();
    RefreshMarks();
}

bool TNaePanel::GridSelectKey(QKeyEvent* k) {
    if (grid_->EditorMode()) return false;
    const Qt::KeyboardModifiers mods = k->modifiers();
    const bool shift = mods & Qt::ShiftModifier;
    const int row = grid_->Row();
    switch (k->key()) {
    case Qt::Key_Escape:
        ClearSelection();
        if (rowSelect_) FireModeChg();
        return true;
    case Qt::Key_Space:
        if (!rowSelect_) return false;
        UpdateSelection(SelectGesture::Space, row);
        if (row < window_->Rows())
            grid_->SetRow(row + 1);
        else
            ScrollRows(ScrollCode::LineDown);
        return true;
    case Qt::Key_Down:
    case Qt::Key_Up:
        // the row being left is marked; the grid moves afterwards
        if (shift)
            UpdateSelection(
                k->key() == Qt::Key_Down ? SelectGesture::ShiftDown : SelectGesture::ShiftUp, row);
        return false;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
    case Qt::Key_Home:
    case Qt::Key_End:
        if (shift && !(mods & Qt::ControlModifier)) UpdateSelection(SelectGesture::ShiftClick, row);
        return false;
    case Qt::Key_Delete:
        if (!rowSelect_) return false;
        DeleteRecord();
        return true;
    default:
        return false;
    }
}

void TNaePanel::GridSelectPress(QMouseEvent* m) {
    const Qt::KeyboardModifiers mods = m->modifiers();
    if (!(mods & (Qt::ShiftModifier | Qt::ControlModifier))) return;
    int col = -1, row = -1;
    grid_->MouseToCell(int(m->position().x()), int(m->position().y()), col, row);
    if (row < 1 || row > window_->Rows()) return;
    grid_->SetRow(row);
    UpdateSelection(mods & Qt::ShiftModifier ? SelectGesture::ShiftClick : SelectGesture::CtrlClick,
                    row);
}

} // namespace vyn
