/*
 * Builds the Gulim fonts from the shared helpers, then sets the size in points, with 9 replacing
 * zero or negative sizes.
 */
#include "controls/fonts.h"

#include "core/gui/uihelpers.h"

namespace vyn {

QFont VynFixedFont(int pointSize) {
    QFont f = GulimCheFont(10);
    f.setPointSize(pointSize > 0 ? pointSize : 9);
    return f;
}

QFont VynFont(int pointSize) {
    QFont f = GulimFont(10);
    f.setPointSize(pointSize > 0 ? pointSize : 9);
    return f;
}

} // namespace vyn
