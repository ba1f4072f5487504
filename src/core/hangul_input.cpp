/*
 * Sets Hangul input for 1, English for 0; other modes change nothing, returning 99.
 */
#include "core/utils.h"
#include "platform/ime.h"

namespace vyn {

int SetHangulInput(int mode) {
    if (mode == 1) {
        SetInputMode(InputMode::Hangul);
        return 1;
    }
    if (mode == 0) {
        SetInputMode(InputMode::English);
        return 0;
    }
    return 99;
}

} // namespace vyn
