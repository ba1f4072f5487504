#pragma once
// The program's Korean fixed-pitch font, chosen in one place.

#include <QFont>

namespace vyn {

// The fixed-pitch font of grids and edits at the given point size:
// NanumGothicCoding when installed, else the system's fixed-pitch font.
QFont VynFixedFont(int pointSize = 9);

} // namespace vyn
