#pragma once
// Whether the graphical display the windowing system would be asked for is
// there at all, checked before the toolkit starts (which otherwise aborts
// with its own plug-in text).

#include <functional>
#include <string>

namespace vyn {

// Reads one environment variable (nullptr when unset); the default reads the
// process environment.
using EnvReader = std::function<const char*(const char* name)>;

// Empty when the program can start its windows; otherwise the one line (UTF-8)
// to print before exiting non-zero. Looks at "-platform <name>" among the
// arguments, then QT_QPA_PLATFORM: the X11 and Wayland platforms (also the
// default, none named) need DISPLAY or WAYLAND_DISPLAY; the offscreen,
// minimal and other platforms need none.
std::string MissingDisplayText(int argc, const char* const* argv, const EnvReader& env = {});

} // namespace vyn
