/*
 * Keeps one maker per panel kind in a table and builds panels from it, falling back to a
 * placeholder when the slot is empty or its maker returns null.
 */
#include "panellayer/gui/panelfactory.h"

#include <array>

#include "panellayer/gui/placeholderpanel.h"

namespace vyn {

namespace {

// Built on first use, so makers can be registered during static initialisation too.
std::array<PanelFactory, PanelKindCount>& Factories() {
    static std::array<PanelFactory, PanelKindCount> factories;
    return factories;
}

} // namespace

PanelFactory SetPanelFactory(PanelKind kind, PanelFactory factory) {
    PanelFactory& slot = Factories()[static_cast<size_t>(kind)];
    PanelFactory previous = std::move(slot);
    slot = std::move(factory);
    return previous;
}

TWorkPanel* CreateWorkPanel(PanelKind kind, QWidget* parent) {
    const PanelFactory& factory = Factories()[static_cast<size_t>(kind)];
    if (factory)
        if (TWorkPanel* panel = factory(parent)) return panel;
    return new TPlaceholderPanel(kind, parent);
}

} // namespace vyn
