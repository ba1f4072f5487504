// The test program of the keys under a real X server: it starts a virtual X
// server of its own (a test fails, never skips, without one) and runs the
// program's windows on it through the xcb platform, whatever platform the
// rest of the suite uses.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <unistd.h>

#include "support/testutil.h"
#include "xserver.h"

int main(int argc, char** argv) {
    if (const int posted = vyntest::RunStoppedPoster(argc, argv); posted >= 0) _exit(posted);
    vyntest::InitTestEnvironment();
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    std::string why;
    if (!vyntest::StartXServer(why)) {
        std::cerr << why << '\n';
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
#ifdef VYN_XKEYS_DESKTOP
    // The desktop's settings, as its session sets them: Qt takes its
    // platform theme (and so its dialogs) from the desktop.
    setenv("XDG_CURRENT_DESKTOP", VYN_XKEYS_DESKTOP, 1);
    unsetenv("QT_QPA_PLATFORMTHEME");
#endif
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
