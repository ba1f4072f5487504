#pragma once
// A fixture write in a header the benchmarks share (no test framework there):
// a write the engine refuses stops the program with the call, never a
// fixture built short.

#include "xbase/status.h"

#include <cstdio>
#include <cstdlib>

#define MADE(call) ::vyntest::Made((call), #call, __FILE__, __LINE__)

namespace vyntest {

inline void Made(vyn::xbase::Status answer, const char* call, const char* file, int line) {
    if (vyn::xbase::Done(answer)) return;
    std::fprintf(stderr, "%s:%d: %s answered %d\n", file, line, call, int(answer));
    std::abort();
}

} // namespace vyntest
