#include "costsummary/gui/comnaetree.h"

#include <algorithm>

#include "controls/workgrid.h"

namespace vyn {

int TComNaeTreePanel::CurrentRow() const {
    return std::clamp(grid_->Row(), 1, model_.WindowRows());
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
