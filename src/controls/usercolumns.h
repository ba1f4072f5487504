#pragma once
// The optional work-grid columns as the user's settings switch them.

#include "controls/gridlayout.h"
#include "core/userconfig.h"

namespace vyn {

WorkGridColumnSettings UserColumnSettings(const TUserConfig& config = UserConfig);

} // namespace vyn
