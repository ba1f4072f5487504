/*
 * Feeds MissingDisplayText a table of command lines and environments; each row brings its own
 * variable lookup, and a non-empty text counts as a refusal.
 */
#include "platform/display.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

using namespace vyn;

TEST(Display, MissingDisplayIsSaidBeforeTheToolkitStarts) {
    struct Case {
        std::vector<const char*> args;
        std::map<std::string, std::string> env;
        bool refused;
    };
    // One usable name in a list is enough: with only DISPLAY set, "wayland;xcb" passes while
    // "wayland" is refused. The argument outranks the variable, so "-platform xcb" is refused even
    // where QT_QPA_PLATFORM says offscreen.
    const Case cases[] = {
        {{}, {}, true},
        {{}, {{"DISPLAY", ""}}, true},
        {{}, {{"DISPLAY", ":0"}}, false},
        {{}, {{"WAYLAND_DISPLAY", "wayland-0"}}, false},
        {{}, {{"QT_QPA_PLATFORM", "offscreen"}}, false},
        {{}, {{"QT_QPA_PLATFORM", "minimal"}}, false},
        {{}, {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "w"}}, true},
        {{}, {{"QT_QPA_PLATFORM", "xcb:dpi=96"}, {"DISPLAY", ":1"}}, false},
        {{}, {{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":0"}}, true},
        {{}, {{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":0"}}, false},
        {{"-platform", "offscreen"}, {}, false},
        {{"-platform", "xcb"}, {{"QT_QPA_PLATFORM", "offscreen"}}, true},
        {{"-platform"}, {}, true}, // no name given: the default
    };
    for (const Case& c : cases) {
        // Slot 0 holds the program name, so a row's options start at index 1.
        std::vector<const char*> argv{"vyn"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // Like getenv, this gives nullptr for an unset name but "" for one set to nothing, which
        // keeps the first two rows distinct.
        auto env = [&](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        const std::string text = MissingDisplayText(int(argv.size()), argv.data(), env);
        SCOPED_TRACE(testing::PrintToString(c.args) + testing::PrintToString(c.env));
        EXPECT_EQ(!text.empty(), c.refused);
        if (c.refused) {
            EXPECT_EQ(text.find('\n'), std::string::npos); // one line
            EXPECT_NE(text.find("QT_QPA_PLATFORM=offscreen"), std::string::npos);
        }
    }
}
