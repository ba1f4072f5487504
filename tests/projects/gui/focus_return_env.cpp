// The program installs its application-wide filters at start (main.cpp);
// the manager's tests run under the one that gives the keys back after a
// modal window, installed the same way for the whole test program.

#include <QApplication>
#include <gtest/gtest.h>

#include "core/gui/uihelpers.h"

namespace {

class FocusReturnEnvironment : public testing::Environment {
public:
    void SetUp() override { vyn::InstallWindowFocusReturn(qApp); }
};

[[maybe_unused]] const testing::Environment* const kFocusReturn =
    testing::AddGlobalTestEnvironment(new FocusReturnEnvironment);

} // namespace
