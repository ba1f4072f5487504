#pragma once
// Where the panel libraries plug their panels in.
//
// A work window makes its five panels through CreateWorkPanel. A panel
// library registers one maker per kind at start-up (src/main.cpp):
//
//     SetPanelFactory(PanelKind::Nae, [](QWidget* parent) -> TWorkPanel* {
//         return new TNaePanel(parent);
//     });
//
// The maker returns a panel whose Widget() is a child of parent (the work
// window then owns and destroys it). A kind without a maker gets a
// placeholder: a grid of the kind's layout under the notice
// "준비 중인 작업화면입니다.", whose operations do nothing.

#include <functional>

#include "panellayer/workpanel.h"

class QWidget;

namespace vyn {

using PanelFactory = std::function<TWorkPanel*(QWidget* parent)>;

// Sets the maker of a kind (empty: the placeholder again) and returns the
// one replaced.
PanelFactory SetPanelFactory(PanelKind kind, PanelFactory factory);
// A new panel of the kind, a child of parent.
TWorkPanel* CreateWorkPanel(PanelKind kind, QWidget* parent);

} // namespace vyn
