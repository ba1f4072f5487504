#pragma once
// A report build whose files cannot all reach the disk: each sync of the
// run failed in turn (EIO and ENOSPC), each write step of its files refused
// in turn (a step that only rewrites bytes already there is not refused:
// the run may then be whole). A build that answers done has left the whole
// report; one that fails tells it, naming the file and the reason, shows no
// page from a half-filled table and leaves no report behind.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "support/fulldisk.h"
#include "support/rptproject.h"
#include "support/runstops.h"
#include "xbase/fileio.h"
#include "xbase/status.h"

namespace vyntest {

// What one build answered and left.
struct ReportRun {
    std::string what; // the sync or write that failed
    bool built = false, previewed = false, left = false;
    std::vector<std::string> shown;
    CaseRows rows; // the report's rows left, none when none is left
};

// How a report build's failure is told: this text, then the file that
// failed and what the system answered, one a line.
inline constexpr const char* kReportWriteFailureText = "보고서화일 작성 중에 오류가 발생했습니다.";

// Whether `text` is the report-write message naming a file and a reason.
inline bool IsReportWriteFailure(const std::string& text) {
    const std::string head = std::string(kReportWriteFailureText) + "\r";
    if (text.rfind(head, 0) != 0) return false;
    const std::string rest = text.substr(head.size());
    const size_t line = rest.find('\r');
    if (line == std::string::npos || line + 1 >= rest.size()) return false; // no reason
    const std::string file = vyn::UpperAscii(rest.substr(0, line));
    for (const char* ext : {".DBF", ".FPT", ".CDX", ".RJ$"})
        if (file.find(ext) != std::string::npos) return true;
    return false;
}

// What went wrong with one failed run, empty when it was told as it must be
// (or, for a write step, it was whole: `whole` holds the rows of a run
// nothing failed in). A run one of whose syncs failed never answers done.
// With `reportMessage` the failure must be told by the report-write message
// (IsReportWriteFailure); without, any message naming a file will do.
inline std::string ReportRunFault(const ReportRun& f, const CaseRows& whole, bool syncFailed,
                                  bool reportMessage) {
    if (f.built && syncFailed) return "answered done after a failed sync";
    if (f.built) return f.rows == whole && f.previewed ? "" : "answered done, report not whole";
    if (f.previewed) return "pages shown";
    if (f.left && f.rows != whole) return "half a report left";
    if (f.shown.empty()) return "nothing told";
    for (const std::string& text : f.shown) {
        if (reportMessage) {
            if (IsReportWriteFailure(text)) return {};
            continue;
        }
        for (const char* ext : {".DBF", ".FPT", ".CDX", ".RJ$"})
            if (vyn::UpperAscii(text).find(ext) != std::string::npos) return {};
    }
    return (reportMessage ? "not told as a report write: " : "no file named: ") + f.shown.back();
}

// The build under test and what it is checked by.
struct ReportBuild {
    std::string name;                               // printed with every fault
    std::function<ReportRun(vyn::ScriptedMessages&)> run; // one build
    std::vector<std::string> suffixes; // files whose writes are refused in turn
    std::function<void()> prepare = [] {}; // puts back the state before each run
    // Empty when the data the build reads or writes back is as it may be
    // left; what is wrong otherwise.
    std::function<std::string()> state = [] { return std::string(); };
    bool reportMessage = true; // every failure told by the report-write message
    bool syncs = true;         // the build syncs its files (a scratch table is never synced)
};

// Runs the build once with each sync failed in turn (EIO, then ENOSPC) and
// once with each write to a file ending in each suffix refused in turn.
// Counts the failed runs and those told wrongly (the first printed).
inline void FailEachReportStep(const ReportBuild& b, int& runs, int& wrong) {
    int syncs = 0;
    CaseRows whole;
    {
        // A first run writes what later runs find in place (the take-off
        // memos): the run counted is as each later one.
        b.prepare();
        vyn::ScriptedMessages first;
        EXPECT_TRUE(b.run(first).built) << b.name;
    }
    {
        b.prepare();
        vyn::ScriptedMessages msgs;
        syncs = SyncsOf([&] {
            ReportRun f = b.run(msgs);
            whole = f.rows;
            return f.built && f.previewed;
        });
    }
    if (b.syncs) ASSERT_GT(syncs, 0) << b.name;
    ASSERT_FALSE(whole.empty()) << b.name;
    std::string first;
    const auto check = [&](const ReportRun& f, bool syncFailed) {
        ++runs;
        std::string fault = ReportRunFault(f, whole, syncFailed, b.reportMessage);
        if (fault.empty()) fault = b.state();
        if (fault.empty()) return;
        if (wrong++ == 0) first = f.what + ": " + fault;
        ADD_FAILURE() << b.name << " " << f.what << ": " << fault;
    };
    for (int err : {EIO, ENOSPC})
        for (int k = 0; k < syncs; ++k) {
            b.prepare();
            vyn::ScriptedMessages msgs;
            const uint64_t from = vyn::xbase::SyncCount();
            vyn::xbase::FailSyncsForTests(1, k, err);
            ReportRun f = b.run(msgs);
            vyn::xbase::FailSyncsForTests(0);
            if (vyn::xbase::SyncCount() - from <= uint64_t(k)) continue; // a sync not made
            f.what = "sync " + std::to_string(k + 1) + (err == EIO ? " EIO" : " ENOSPC");
            check(f, true);
        }
    for (const std::string& suffix : b.suffixes) {
        int steps = 0;
        {
            b.prepare();
            vyn::ScriptedMessages msgs;
            FailedWriteFor count(suffix, 0);
            EXPECT_TRUE(b.run(msgs).built) << b.name;
            steps = count.Steps();
        }
        EXPECT_GT(steps, 0) << b.name << " " << suffix;
        for (int n = 1; n <= steps; ++n) {
            b.prepare();
            vyn::ScriptedMessages msgs;
            ReportRun f;
            bool refused = false;
            {
                FailedWriteFor refuse(suffix, n);
                f = b.run(msgs);
                refused = refuse.Refused();
            }
            if (!refused) continue; // a step the build no longer takes
            f.what = suffix + " write " + std::to_string(n);
            check(f, false);
        }
    }
    std::printf("[ %s ] %d failed runs, %d told wrongly%s%s\n", b.name.c_str(), runs, wrong,
                first.empty() ? "" : ", first ", first.c_str());
}

} // namespace vyntest
