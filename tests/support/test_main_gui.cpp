/*
 * Runs the tests under a QApplication, created after the environment names its platform.
 */
#include <QApplication>
#include <gtest/gtest.h>

#include "support/testutil.h"

int main(int argc, char** argv) {
    vyntest::InitTestEnvironment();
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
