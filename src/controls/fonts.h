#pragma once
// The program's Korean fixed-pitch font, chosen in one place.

#include <QFont>

namespace vyn {

// The fixed-pitch font of grids and edits at the given point size:
// 굴림체 as GulimCheFont (core/gui/uihelpers.h) maps it, in points.
QFont VynFixedFont(int pointSize = 9);
// The proportional Korean font (굴림) at the given point size.
QFont VynFont(int pointSize = 9);

} // namespace vyn
