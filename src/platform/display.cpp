/*
 * Decides from the command line and the environment whether the chosen platform lacks its display
 * variable, and returns the message to show, or an empty string when nothing is missing.
 */
#include "platform/display.h"

#include <cstdlib>
#include <string_view>

namespace vyn {

std::string MissingDisplayText(int argc, const char* const* argv, const EnvReader& envIn) {
    const EnvReader env = envIn ? envIn : [](const char* name) { return std::getenv(name); };
    auto set = [&](const char* name) {
        const char* v = env(name);
        return v && *v;
    };
    std::string platform;
    // The last occurrence wins, and an option with no value after it is ignored.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string_view(argv[i]) == "-platform" || std::string_view(argv[i]) == "--platform")
            platform = argv[i + 1];
    if (platform.empty() && set("QT_QPA_PLATFORM")) platform = env("QT_QPA_PLATFORM");
    // "xcb:dpi=96", "wayland;xcb": the first name is the one tried first.
    const std::string name = platform.substr(0, platform.find_first_of(":;"));
    // Names not tested below, such as offscreen, pass unchecked. The wayland case searches the
    // whole list, so "wayland;xcb" passes with only DISPLAY set.
    bool missing = false;
    if (name.empty())
        missing = !set("DISPLAY") && !set("WAYLAND_DISPLAY");
    else if (name == "xcb")
        missing = !set("DISPLAY");
    else if (name.starts_with("wayland"))
        missing = !set("WAYLAND_DISPLAY") &&
                  !(platform.find("xcb") != std::string::npos && set("DISPLAY"));
    if (!missing) return {};
    return "vyn: VYN needs a graphical display, and none is set (DISPLAY or WAYLAND_DISPLAY); "
           "to run it without one, start it with QT_QPA_PLATFORM=offscreen.";
}

} // namespace vyn
