/*
 * Records the last mode asked for and passes each request to the backend, but tells the listener
 * only when the mode differs from the recorded one.
 */
#include "platform/ime.h"

#include <utility>

namespace vyn {

namespace {
InputModeBackend* g_backend = nullptr;
InputMode g_mode = InputMode::Unknown;
InputModeListener g_listener;
} // namespace

InputModeBackend* SetInputModeBackend(InputModeBackend* backend) {
    return std::exchange(g_backend, backend);
}

void SetInputMode(InputMode mode) {
    if (mode == InputMode::Unknown) return;
    if (g_backend) g_backend->Apply(mode);
    // The mode is stored before the listener runs, so CurrentInputMode already answers the new one
    // there.
    if (std::exchange(g_mode, mode) != mode && g_listener) g_listener(mode);
}

InputMode CurrentInputMode() {
    return g_mode;
}

InputModeListener SetInputModeListener(InputModeListener listener) {
    return std::exchange(g_listener, std::move(listener));
}

} // namespace vyn
