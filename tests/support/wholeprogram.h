#pragma once
// The whole program put together as main() puts it together, over a fresh
// demo program folder (`vyn-mkdemo --priced` in the program folder VYN_HOME
// names): its services, delivered files, parts and main window, shown.

#include <QApplication>
#include <QProcess>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "mainwindow/wrkmain.h"
#include "programsetup.h"

namespace vyntest {

// Makes the demo folder with `mkdemo` and the program over it into `main`;
// `afterServices` runs once the services are in (a test's own message layer
// goes there).
inline void StartWholeProgram(const char* mkdemo, std::unique_ptr<vyn::TFM_WrkMain>& main,
                              const std::function<void()>& afterServices = {}) {
    QProcess demo;
    demo.start(QString::fromLocal8Bit(mkdemo), {QStringLiteral("--priced")});
    ASSERT_TRUE(demo.waitForFinished(120000));
    ASSERT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();
    vyn::InstallProgramServices(*qApp);
    if (afterServices) afterServices();
    vyn::InstallDeliveredFiles();
    vyn::InstallProgramParts(nullptr);
    main = std::make_unique<vyn::TFM_WrkMain>();
    vyn::InstallMainWindowParts(*main);
    main->resize(1280, 900);
    main->show();
}

} // namespace vyntest
