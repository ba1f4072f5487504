// A report row that cannot be written stops the build of every builder
// family (the item walk, the record rows, the yearly change, the
// escalation): the message, false, no report left, no preview. Rows are
// written straight or through the row writer (the escalation's on the
// caller's thread with one bulk thread, its images made and appended on two
// threads with more than two) as VYN_TEST_BULK_THREADS has it. An amount too
// wide for its report field stops the record rows and the escalation alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/msgbox.h"
#include "reports/dseries/changereports.h"
#include "reports/dseries/escalation.h"
#include "reports/dseries/stagefixture.h"
#include "reports/dseries/stagelines.h"
#include "reports/dseries/yearlychange.h"
#include "support/failingwrites.h"

using namespace vyn;
using namespace vyn::rpt;
using vyntest::Stages;

namespace {

TEST(ReportWriteFailure, StopsTheBuildWithTheMessage) {
    Stages s(4);
    s.TwoItemsEachStage();
    const vyntest::CompareCase cases[] = {
        {"RPTD01", BuildRptD01, "ST1|ST2|", 2},           // item walk
        {"RPTD03", BuildRptD03, "ST1|ST2|", 2},           // item walk, change columns
        {"RPTD04", BuildRptD04, "ST1|ST2|", 2},           // record rows
        {"RPTD07", BuildRptD07, "ST1|ST2||ST3|ST4||", 4}, // yearly change
        {"RPTD08", BuildRptD08, "ST1|ST2|ST3|ST4|", 4},   // escalation's record rows
    };
    ScriptedMessages msgs;
    for (const vyntest::CompareCase& c : cases) {
        SCOPED_TRACE(c.code);
        s.Catalogue(c.code, s.Memo(c.code, c.stages, c.list));
        CompareRunOptions o = s.Options();
        bool previewed = false;
        o.preview = [&](TRptRun&) { return previewed = true; };
        // As built, with rows enough to meet the refused write.
        int rows = 0;
        ASSERT_TRUE(RunCompareReport(
            s.Report().project, s.Report().WorkDir(), "OK", 1, o, c.code, [&](CompareRun& run) {
                const bool built = c.build(run);
                rows = static_cast<int>(run.ReportTable->Data().PhysicalCount());
                return built;
            }));
        ASSERT_GE(rows, 3);
        EXPECT_TRUE(previewed);
        // The second row written is refused.
        previewed = false;
        const size_t before = msgs.shown().size();
        std::string fileName;
        EXPECT_FALSE(RunCompareReport(
            s.Report().project, s.Report().WorkDir(), "NO", 1, o, c.code, [&](CompareRun& run) {
                fileName = run.ReportName;
                vyntest::FailingWrites refuse(run.ReportTable->Data(), {2});
                return c.build(run);
            }));
        EXPECT_FALSE(previewed);
        for (int i = 1; i <= c.stages; ++i)
            for (int index = 0; index < 4; ++index)
                EXPECT_FALSE(s[i].Table(index).Held()) << "stage " << i << " table " << index;
        ASSERT_EQ(msgs.shown().size(), before + 1);
        EXPECT_EQ(msgs.shown()[before].text,
                  "보고서화일 작성 중에 오류가 발생했습니다.\r" + s.Report().ReportDir() + "/" +
                      fileName + ".DBF\r" +
                      std::string(xbase::StatusText(xbase::Status::LockFailed)));
        EXPECT_FALSE(std::filesystem::exists(s.Report().ReportDir() + "/" + fileName + ".DBF"));
    }
}

// A work table that cannot be made (a folder stands at its name) stops the
// build with one message: the work folder, the file and why.
TEST(ReportWorkTableFailure, NamesTheFileOnce) {
    Stages s(4);
    s.TwoItemsEachStage();
    const vyntest::CompareCase cases[] = {
        {"RPTD01", BuildRptD01, "ST1|ST2|", 2},         // the comparison's work tables
        {"RPTD08", BuildRptD08, "ST1|ST2|ST3|ST4|", 4}, // the escalation's
    };
    ScriptedMessages msgs;
    const std::string work = s.Report().WorkDir();
    for (const vyntest::CompareCase& c : cases) {
        for (const char* file : {"RptF1.DBF", "RptF2.DBF"}) {
            SCOPED_TRACE(std::string(c.code) + " " + file);
            s.Catalogue(c.code, s.Memo(c.code, c.stages, c.list));
            std::filesystem::remove_all(work + "/" + file); // a last build's table
            std::filesystem::create_directories(work + "/" + file + "/kept");
            const size_t before = msgs.shown().size();
            EXPECT_FALSE(RunCompareReport(s.Report().project, work, "W", 1, s.Options(), c.code,
                                          c.build));
            std::filesystem::remove_all(work + "/" + file);
            ASSERT_EQ(msgs.shown().size(), before + 1);
            const std::string text = msgs.shown()[before].text;
            const std::string head =
                work + "에 임시화일을 생성할 수 없습니다.\r" + work + "/" + file + "\r";
            EXPECT_EQ(text.rfind(head, 0), 0u) << text;
            EXPECT_GT(text.size(), head.size()) << "no reason: " << text;
            EXPECT_EQ(msgs.shown()[before].caption, "오류");
        }
    }
}

} // namespace

namespace {

// An amount that does not fit its report field stops the build with the
// bill reports' message naming the row: never a blank, a 0 or asterisks.
TEST(ReportNumberTooWide, StopsTheBuildWithTheMessage) {
    Stages s(4);
    for (int i = 1; i <= 4; ++i) {
        const std::string amount = std::to_string(300000000000LL * i);
        s.Heads(i, {{"A01", "토공", "", "식", "1", amount, amount, "0"}});
        s.Lines(i, {{"A01", "1", "M0001", "레미콘", "M3", "1", "0", "0", amount, amount, "0", ""},
                    {"A01", "2", "M0002", "철근", "TON", "1", "0", "0", amount, amount, "0",
                     ""}});
    }
    struct Case {
        const char* code;
        CompareBuilder build;
        const char* list;
        int stages;
        const char* message;
    } cases[] = {
        // record rows; the layouts print no code column, so the row has none
        {"RPTD04", BuildRptD04, "ST1|ST2|", 2,
         "코드 :   필드 : F_TOT  금액 : 1,200,000,000,000"},
        // the escalation's record rows
        {"RPTD08", BuildRptD08, "ST1|ST2|ST3|ST4|", 4,
         "코드 :   필드 : F_TOT2  금액 : 1,200,000,000,000"},
    };
    ScriptedMessages msgs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        s.Catalogue(c.code, s.Memo(c.code, c.stages, c.list));
        CompareRunOptions o = s.Options();
        bool previewed = false;
        o.preview = [&](TRptRun&) { return previewed = true; };
        const size_t before = msgs.shown().size();
        std::string fileName;
        EXPECT_FALSE(RunCompareReport(s.Report().project, s.Report().WorkDir(), "W", 1, o, c.code,
                                      [&](CompareRun& run) {
                                          fileName = run.ReportName;
                                          return c.build(run);
                                      }));
        EXPECT_FALSE(previewed);
        ASSERT_EQ(msgs.shown().size(), before + 1);
        EXPECT_EQ(msgs.shown()[before].text,
                  std::string("보고서화일 작성 중에 오류가 발생했습니다.\r숫자가 필드 폭을 "
                              "넘습니다.\r") +
                      c.message);
        EXPECT_FALSE(std::filesystem::exists(s.Report().ReportDir() + "/" + fileName + ".DBF"));
    }
}

} // namespace
