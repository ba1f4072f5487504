#pragma once
// An engine answer checked where a statement cannot stand: a loop's first
// step or its next one, a comma expression, a one-line lambda of a case
// table. Elsewhere a test writes ASSERT_EQ(call, Status::Ok).

#include "xbase/status.h"

#include <gtest/gtest.h>

// Records a failure naming the call and its answer when the call does not
// answer Ok; the test goes on (a loop stops at the end it would have met).
#define MUST_OK(call) ::vyntest::MustOk((call), #call, __FILE__, __LINE__)

namespace vyntest {

inline void MustOk(vyn::xbase::Status answer, const char* call, const char* file, int line) {
    if (answer != vyn::xbase::Status::Ok)
        ADD_FAILURE_AT(file, line) << call << " answered " << int(answer) << ", not Ok";
}

} // namespace vyntest
