#pragma once
// A test fixture with a scratch folder that starts every test from the engine
// defaults and leaves the settings as it found them.

#include "support/testutil.h"
#include "xbase/settings.h"

#include <gtest/gtest.h>

#include <string>

namespace vyntest {

class XbaseTableFixture : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = vyn::xbase::EngineSettings();
        vyn::xbase::EngineSettings() = vyn::xbase::Settings{};
    }
    void TearDown() override { vyn::xbase::EngineSettings() = saved_; }
    std::string Path(const char* name) const { return (dir_.path() / name).string(); }

    TempDir dir_;
    vyn::xbase::Settings saved_;
};

} // namespace vyntest
