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
    s.TwoItemsEachStage();
    const vyntest::CompareCase cases[] = {
        {"RPTD01", BuildRptD01, "ST1|ST2|", 2},           // item walk
        {"RPTD04", BuildRptD04, "ST1|ST2|", 2},           // record rows
        {"RPTD07", BuildRptD07, "ST1|ST2||ST3|ST4||", 4}, // yearly change
        {"RPTD08", BuildRptD08, "ST1|ST2|ST3|ST4|", 4},   // escalation
    };
    for (const vyntest::CompareCase& c : cases) {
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
        vyntest::FailEachReportStep(
            {file, run, {file + ".DBF", file + ".FPT"}, [] {}, held, true, true}, runs, wrong);
        // The work tables the rows are walked from: one the disk did not
        // take whole stops the build too, naming it (the creation and the
        // release tell it in their own words).
        vyntest::FailEachReportStep(
            {file, run, {"RptF1.DBF", "RptF2.DBF"}, [] {}, held, false, true}, runs, wrong);
        EXPECT_GT(runs, 0);
        EXPECT_EQ(wrong, 0);
        // The report table itself reaches the disk before a page is shown:
        // its own sync failed stops the build and is told.
        for (const std::string& suffix : {file + ".DBF", file + ".FPT"}) {
            ScriptedMessages msgs;
            vyntest::ReportRun f;
            int synced = 0;
            {
                vyntest::FailedSyncFor fail(suffix, 1);
                f = run(msgs);
                synced = fail.Syncs();
            }
            EXPECT_GE(synced, 1) << suffix << " never synced";
            EXPECT_EQ(vyntest::ReportRunFault(f, {}, true, true), "") << suffix;
        }
    }
}

} // namespace
