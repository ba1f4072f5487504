// The cost-summary runs that write the bill and the sheet together, stopped
// anywhere: the application of the automatic summary (the earlier
// application's lines and rows out, the new ones appended with their memos),
// its taking out when the builder opens again, and the older sheet (the old
// rows deleted, the new ones appended). Killed at every step, cut by a power
// loss at every point and met by every failed sync and refused write, the
// next open finds the bill and the sheet record by record as before the run
// or as after it, and a failure is said, naming the file, never done.

#include <gtest/gtest.h>

#include <filesystem>

#include "calc/projectrows.h"
#include "core/catalogcreate.h"
#include "core/syscom.h"
#include "costsummary/autojib.h"
#include "costsummary/jibolder.h"
#include "costsummary/jibsheet.h"
#include "costsummary/olderjibside.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "support/projectdump.h"
#include "support/runfaults.h"
#include "support/runstops.h"
#include "xbase/settings.h"

using namespace vyn;
using namespace vyntest;

namespace {

namespace fs = std::filesystem;

enum class Kind { Apply, TakeOut, Older };

class JibWholeRun : public ::testing::TestWithParam<Kind> {
protected:
    TempFoldersInMemory inMemory; // before the folders below
    TempDir dir;
    TempHome home;
    TProjInfo p;
    ScriptedMessages msgs;
    bool deleted = false;
    std::string old_, new_;
    Files before_;
    friend void vyntest::TakeRunEnds<JibWholeRun>(JibWholeRun&);

    void SetUp() override {
        deleted = xbase::EngineSettings().deleted;
        xbase::EngineSettings().deleted = true;
        fs::create_directories(WorkDir());
        fs::create_directories(SyscomDir());
        ASSERT_TRUE(CreateSyscomTable(SyscomDir().string(), SyscomTable::JibTemplate));
        ASSERT_TRUE(CreateProjectTables(dir.str(), FoxDriver));
        p.SetProjPath(dir.str());
        p.Dir = dir.str();
        ASSERT_TRUE(Open());
        // The bill: item A1 with lines enough to fill several pages of its
        // table, a sub-item it names, and an earlier application's line.
        for (const char* code : {"A1", "A2"})
            Add(TblNCode2, {T("F_CODE", code), T("F_DES", code), N("F_MA", 1000), N("F_LA", 2000),
                            N("F_EQ", 500)});
        Add(TblNCode1, {T("F_CODE", "A1"), N("F_SEQ", 10), T("F_CODE1", "A2"),
                        T("F_DES", "SUB"), N("F_MA", 10)});
        for (int seq = 20; seq <= 250; seq += 10)
            Add(TblNCode1, {T("F_CODE", "A1"), N("F_SEQ", seq), T("F_CODE1", "M1"),
                            T("F_DES", "OWN" + std::to_string(seq)), N("F_MA", seq)});
        for (int seq = 10; seq <= 40; seq += 10)
            Add(TblNCode1, {T("F_CODE", "A2"), N("F_SEQ", seq), T("F_CODE1", "M2"),
                            T("F_DES", "LOW" + std::to_string(seq)), N("F_MA", seq)});
        Add(TblNCode1, {T("F_CODE", "A1"), N("F_SEQ", 900), T("F_CODE1", "F"),
                        T("F_TUNIT", "J"), T("F_DES", "STALE")});
        for (int seq = 10; seq <= 30; seq += 10)
            Add(TblJCode1, {T("F_CODE", "A"), N("F_SEQ", seq), T("F_CODE1", "A1.900"),
                            T("F_DES", "KEEP" + std::to_string(seq)), T("F_TUNIT", "J")});
        // The take-out finds an application to take out.
        if (GetParam() == Kind::TakeOut) ASSERT_TRUE(Apply());
        TakeRunEnds(*this);
    }
    void TearDown() override {
        xbase::SetWriteStepHook(nullptr);
        xbase::FailSyncsForTests(0);
        p.Open(false);
        xbase::EngineSettings().deleted = deleted;
    }
    void Add(int table, const std::vector<Cell>& cells) { AddRow(p, table, cells); }

    bool Apply() {
        TAutoJib j;
        const char* rows[][6] = {
            {"B", "노무비", "", "", "", ""},
            {"B01", "직접노무비", "", "", "2,000", "LA"},
            {"B02", "간접노무비", "B01", "15", "", ""},
            {"C", "경비", "", "", "", ""},
            {"C01", "기계경비", "", "", "500", "EQ"},
            {"D01", "일반관리비", "B + C", "6", "", "일관"},
            {"D02", "이윤", "B + C + D01", "15", "", "이윤"},
            {"D03", "부가가치세", "D01 + D02", "10", "", ""},
        };
        for (const auto& r : rows) {
            JibRow row;
            const std::string var = r[0];
            row.name = std::string(var.size() == 1 ? 5 : var[0] == 'D' ? 0 : 10, ' ') + r[1];
            row.var = var;
            row.formula = r[2];
            row.rate = r[3];
            row.amount = r[4];
            row.tag = r[5];
            j.rows.push_back(row);
        }
        j.headCode = "A1";
        j.Calculate();
        return WriteJibToBill(p, j);
    }
    // The run under test, from the project open.
    bool Go() {
        switch (GetParam()) {
        case Kind::Apply:
            return Apply();
        case Kind::TakeOut: {
            msgs.QueueAnswer(MsgButton::Yes);
            JibPreparation prep;
            return PrepareAutoJib(p, prep) && prep.takenOut;
        }
        case Kind::Older:
            return MakeOlderJib(p, 3);
        }
        return false;
    }
    bool Open() { return p.Open(true); }
    void Close() { p.Open(false); }
    Files Folder() {
        Close();
        Files f = ReadFolder(dir.path());
        EXPECT_TRUE(Open());
        return f;
    }
    void Put(const Files& files) {
        Close();
        PutFolder(dir.path(), files);
    }
    std::string Dump() { return DumpProjectTables(p, {TblNCode1, TblJCode1}); }
    std::string Found() { return DumpFound(Dump(), old_, new_); }
    static const char* Name(Kind k) {
        return k == Kind::Apply ? "application" : k == Kind::TakeOut ? "take-out" : "older sheet";
    }
};

TEST_P(JibWholeRun, KilledAtAnyStepTheNextOpenFindsTheOldStateOrTheNew) {
    ExpectOldOrNew(KillAtEveryStep([&] { Put(before_); }, [&] { return Open(); }, [&] { Go(); },
                                   [&] { return Found(); }),
                   std::string(Name(GetParam())) + " killed", 5);
}

TEST_P(JibWholeRun, CutAtAnyPointTheNextOpenFindsTheOldStateOrTheNew) {
    ExpectOldOrNew(CutAtEveryPoint(dir.path(), [&] { return Go(); }, [&] { Close(); },
                                   OpenTellingWhy(msgs, [&] { return Open(); }),
                                   [&] { return Found(); }),
                   std::string(Name(GetParam())) + " cut", 10);
}

// Each sync failed in turn (EIO, ENOSPC) and each write of the bill and the
// sheet refused in turn: never done, the file named, and the next open
// finds the old state (or the new one where only an index page failed after
// the tables were written, which is named).
TEST_P(JibWholeRun, EveryFailedSyncOrWriteIsSaidAndLeavesTheOldStateOrTheNew) {
    RunFaults r;
    r.restart = [&] {
        Put(before_);
        ASSERT_TRUE(Open());
    };
    r.run = [&] { return Go(); };
    r.found = [&] {
        ReopenProject(p);
        return Found();
    };
    r.whole = true;
    r.files = {dir.str() + "/NCODE1.DBF", dir.str() + "/NCODE1.FPT", dir.str() + "/NCODE1.CDX",
               dir.str() + "/JCODE1.DBF", dir.str() + "/JCODE1.CDX"};
    // The older sheet's side table is made and opened first.
    if (GetParam() == Kind::Older) r.throwaway = OlderJibSideSyncs();
    const RunFaultTally tally = FailEverySyncAndWrite(r, msgs);
    tally.Print(Name(GetParam()));
    EXPECT_GT(tally.tries, 5);
    EXPECT_EQ(tally.Faults(), 0);
}

INSTANTIATE_TEST_SUITE_P(Runs, JibWholeRun,
                         ::testing::Values(Kind::Apply, Kind::TakeOut, Kind::Older),
                         [](const ::testing::TestParamInfo<Kind>& i) {
                             return std::string(i.param == Kind::Apply     ? "Apply"
                                                : i.param == Kind::TakeOut ? "TakeOut"
                                                                           : "Older");
                         });

} // namespace
