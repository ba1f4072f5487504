#pragma once
// A fixture write or a benchmark's setup or step (no test framework there):
// an answer that is not done stops the program with the call and the answer,
// never a fixture built short or a failure measured as work. Takes an engine
// Status or a core wrapper's bool.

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

inline void Made(bool done, const char* call, const char* file, int line) {
    if (done) return;
    std::fprintf(stderr, "%s:%d: %s answered false\n", file, line, call);
    std::abort();
}

} // namespace vyntest
