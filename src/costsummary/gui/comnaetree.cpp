#include "costsummary/gui/comnaetree.h"

#include <QMouseEvent>

#include <algorithm>

#include "controls/workgrid.h"

namespace vyn {

int TComNaeTreePanel::CurrentRow() const {
    return std::clamp(grid_->Row(), 1, model_.WindowRows());
}

int TComNaeTreePanel::MarkRowAt(const QMouseEvent* m, int markCol) const {
    int col = 0, row = 0;
    grid_->MouseToCell(int(m->position().x()), int(m->position().y()), col, row);
    return col == markCol && row >= 1 && row <= model_.WindowRows() ? row : 0;
}

void TComNaeTreePanel::ShowMarkCursor(const QMouseEvent* m, int markCol) {
    const int row = MarkRowAt(m, markCol);
    const bool mark = row > 0 && model_.KindOf(row) == JibRowKind::List;
    grid_->viewport()->setCursor(mark ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TComNaeTreePanel::CollapseItem() {
    model_.CollapseItem(CurrentRow());
    AfterMove(true);
}

void TComNaeTreePanel::ExpandItem() {
    model_.ExpandItem(CurrentRow());
    AfterMove(true);
}

void TComNaeTreePanel::CollapseAll() {
    model_.CollapseAll();
    AfterMove(true);
}

void TComNaeTreePanel::ExpandAll() {
    model_.ExpandAll();
    AfterMove(true);
}

void TComNaeTreePanel::RefreshRows() {
    model_.RefreshRows();
    AfterMove(true);
}

} // namespace vyn
