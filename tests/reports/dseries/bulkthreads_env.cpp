// The comparison builds read their stages' lines on threads of their own only
// while the machine has idle cores. VYN_TEST_BULK_THREADS fixes the count for
// a run of this program, so that each path is covered whatever the load (the
// CTest entries run the program once with 1 and once with 4).
#include <gtest/gtest.h>

#include <cstdlib>

#include "xbase/parallel.h"

namespace {

class BulkThreadsFromEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (const char* n = std::getenv("VYN_TEST_BULK_THREADS"))
            vyn::xbase::BulkThreadSetting() = static_cast<unsigned>(std::atoi(n));
    }
};

[[maybe_unused]] ::testing::Environment* const kBulkThreads =
    ::testing::AddGlobalTestEnvironment(new BulkThreadsFromEnvironment);

} // namespace
