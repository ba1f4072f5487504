#pragma once
// The Hangul/English input mode that fields ask for.
//
// Fields request a mode when they get the focus; a backend carries the
// request to the input method (the Qt one marks the focus widget with an
// input hint) and a listener keeps the on-screen Hangul/English indicator in
// step. Nothing is ever changed system-wide. Without a backend the mode is
// only recorded. Used from the user-interface thread only.

#include <functional>

namespace vyn {

enum class InputMode { Unknown, Hangul, English };

class InputModeBackend {
public:
    virtual ~InputModeBackend() = default;
    virtual void Apply(InputMode mode) = 0;
};

// Installs a backend (nullptr: none) and returns the one it replaces. The
// caller keeps ownership.
InputModeBackend* SetInputModeBackend(InputModeBackend* backend);

// Applies the mode (every time: the focus may have moved) and tells the
// listener when the mode changed. Unknown leaves the input method alone.
void SetInputMode(InputMode mode);
// The last mode requested (Unknown before the first request).
InputMode CurrentInputMode();

using InputModeListener = std::function<void(InputMode)>;
// One listener (the indicator); returns the previous one.
InputModeListener SetInputModeListener(InputModeListener listener);

} // namespace vyn
