#pragma once
// One run of a fixture for a sweep at the system-call level
// (tests/sweeps/strace_sweep.sh, which fails the run's N-th sync or write
// under strace). The case acts only when VYN_SWEEP_RUN names it and is
// skipped otherwise. It lays the state before the run, marks where the run
// begins and ends with a look-up the sweep finds in its trace, and prints
// what the user read and what became of the project, each line beginning
// "SWEEP ": the run's answer, whether the done text was shown, every box
// (UTF-8, one line each) and what the run told elsewhere, then, after the
// project is closed and opened again, what that open finds ("old", "new" or
// what it found instead). The folder, closed, is then copied to
// VYN_SWEEP_KEEP (when set) for a check of its tables and indexes by
// another process.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/cp949.h"
#include "platform/msgbox.h"

namespace vyntest {

struct SweepRun {
    std::function<void()> restart; // the state before the run, opened
    std::function<bool()> run;
    std::function<void()> close;
    std::function<bool()> open;
    std::function<std::string()> found;
    std::function<std::string()> told; // besides the boxes, optional
    std::filesystem::path folder;
    std::string doneText;
};

// The name VYN_SWEEP_RUN gives, empty when none.
inline std::string SweepName() {
    const char* name = std::getenv("VYN_SWEEP_RUN");
    return name ? name : "";
}

// `text` (CP949) on one line of UTF-8.
inline std::string SweepLine(const std::string& text) {
    std::string line = vyn::Cp949ToUtf8(text).text;
    for (char& c : line)
        if (c == '\r' || c == '\n') c = '|';
    return line;
}

inline void SweepOnce(const SweepRun& r, vyn::ScriptedMessages& msgs) {
    r.restart();
    const size_t from = msgs.shown().size();
    (void)!::access("/VYN-SWEEP-BEGIN", F_OK); // the marks the sweep looks for
    const bool answer = r.run();
    (void)!::access("/VYN-SWEEP-END", F_OK);
    std::printf("SWEEP answer %s\n", answer ? "done" : "failed");
    bool said = false;
    for (size_t i = from; i < msgs.shown().size(); ++i) {
        said = said || msgs.shown()[i].text == r.doneText;
        std::printf("SWEEP box %s\n", SweepLine(msgs.shown()[i].text).c_str());
    }
    if (r.told)
        if (const std::string told = r.told(); !told.empty())
            std::printf("SWEEP told %s\n", SweepLine(told).c_str());
    std::printf("SWEEP said %s\n", said ? "done" : "-");
    r.close();
    const bool opened = r.open();
    std::string found = opened ? r.found() : "not opened";
    if (found.size() > 300) found = found.substr(0, 300) + "...";
    std::printf("SWEEP found %s\n", SweepLine(found).c_str());
    r.close();
    if (const char* keep = std::getenv("VYN_SWEEP_KEEP")) {
        std::filesystem::remove_all(keep);
        std::filesystem::copy(r.folder, keep, std::filesystem::copy_options::recursive);
    }
    std::fflush(stdout);
    EXPECT_TRUE(opened);
}

} // namespace vyntest

// Skips the case unless VYN_SWEEP_RUN is `name`.
#define SWEEP_ONLY(name)                                                                           \
    if (::vyntest::SweepName() != (name)) GTEST_SKIP() << "for a sweep: VYN_SWEEP_RUN=" << (name)
