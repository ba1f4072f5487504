#include "core/utils.h"

namespace vyn {

// Until the platform input-method layer is in place the switch has nothing
// to act on; it answers as the switch would.
int SetHangulInput(int mode) {
    if (mode == 1) return 1;
    if (mode == 0) return 0;
    return 99;
}

} // namespace vyn
