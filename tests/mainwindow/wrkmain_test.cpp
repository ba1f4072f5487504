#include <QApplication>
#include <gtest/gtest.h>

#include "mainwindow/wrkmain.h"

TEST(MainWindowTest, OpensTitledAndCloses) {
    vyn::TFM_WrkMain w;
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("VYN"));
    EXPECT_TRUE(w.close());
}
