#pragma once
// The one Qt application of a benchmark program, on the offscreen platform
// unless the environment names another.
#include <QByteArray>
#include <QtGlobal>

template <class App> App& BenchApp(const char* program) {
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(program), nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static App* app = new App(argc, argv);
    return *app;
}
