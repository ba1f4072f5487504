// The comparison reports built while their files cannot all reach the disk
// (reports/writeout.h), for each builder family: each failure stops the
// build, told with the file and the reason, and no half report is shown or
// left; the stage tables are let go however it ends.
#include <gtest/gtest.h>

#include <string>

#include "platform/msgbox.h"
#include "reports/dseries/changereports.h"
#include "reports/dseries/escalation.h"
#include "reports/dseries/stagefixture.h"
#include "reports/dseries/stagelines.h"
#include "reports/dseries/yearlychange.h"
#include "reports/writeout.h"

using namespace vyn;
using namespace vyn::rpt;
using vyntest::Stages;

namespace {

TEST(ReportWriteOut, EveryFailedSyncOrWriteOfAComparisonStopsItAndIsTold) {
    vyntest::TempFoldersInMemory inMemory;
    Stages s(4);
    for (int i = 1; i <= 4; ++i) {
        const std::string amount = std::to_string(100 * i);
        s.Heads(i, {{"A01", "..토공", "", "식", "1", amount, "0", "0"},
                    {"A02", "철근", "HD13", "TON", "2", amount, "0", "0"}});
        s.Lines(i, {{"A01", "1", "H0012", "타설", "M3", "10", "5", "0", amount, "50", "0", ""},
                    {"A01", "2", "M0001", "레미콘", "M3", "1", "0", "0", "30", "0", "0", ""},
                    {"A02", "1", "M0002", "철근", "TON", "1", "0", "0", amount, "0", "0", ""}});
    }
    struct Case {
        const char* code;
        CompareBuilder build;
        const char* list;
        int stages;
    } cases[] = {
        {"RPTD01", BuildRptD01, "ST1|ST2|", 2},           // item walk
        {"RPTD04", BuildRptD04, "ST1|ST2|", 2},           // record rows
        {"RPTD07", BuildRptD07, "ST1|ST2||ST3|ST4||", 4}, // yearly change
        {"RPTD08", BuildRptD08, "ST1|ST2|ST3|ST4|", 4},   // escalation
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        s.Catalogue(c.code, s.Memo(c.code, c.stages, c.list));
        std::string file;
        const auto run = [&](ScriptedMessages& msgs) {
            vyntest::ReportRun f;
            CompareRunOptions o = s.Options();
            o.preview = [&](TRptRun&) { return f.previewed = true; };
            f.built = RunCompareReport(s.Report().project, s.Report().WorkDir(), "W", 1, o, c.code,
                                       [&](CompareRun& r) {
                                           file = r.ReportName;
                                           return c.build(r);
                                       });
            f.left = s.Report().ReportExists(file);
            if (f.left) f.rows = s.Rows(file, {"F_CODE", "F_DES", "F_PAGE"});
            for (const auto& m : msgs.shown())
                f.shown.push_back(m.text);
            return f;
        };
        {
            ScriptedMessages msgs;
            ASSERT_TRUE(run(msgs).built);
        }
        int runs = 0, wrong = 0;
        const auto held = [&]() -> std::string {
            for (int i = 1; i <= c.stages; ++i)
                for (int index = 0; index < 4; ++index)
                    if (s[i].Table(index).Held()) return "stage table held";
            return {};
        };
        // The table is made afresh by every build and never synced: its
        // writes are what can fail.
        vyntest::FailEachReportStep(
            {file, run, {file + ".DBF", file + ".FPT"}, [] {}, held, true, false}, runs, wrong);
        EXPECT_GT(runs, 0);
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
