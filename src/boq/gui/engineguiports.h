#pragma once
// Fills the item engine's ports (boq/engineports.h) with the program's
// windows: the paste confirmation, the not-ready notice of the status bar,
// the bill panels' restart point, and the refresh the caller gives (the main
// window's).

#include <functional>

namespace vyn {

void InstallItemEngineGui(std::function<void()> refresh);

} // namespace vyn
