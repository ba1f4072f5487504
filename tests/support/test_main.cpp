/*
 * Runs the tests without a QApplication, once the environment defaults are set.
 */
#include <gtest/gtest.h>

#include "support/testutil.h"

int main(int argc, char** argv) {
    vyntest::InitTestEnvironment();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
