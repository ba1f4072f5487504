// The construction budget statement without widgets: seeding, the level
// sums, applied codes over a small bill, the rebuild of an older work table
// and the report table it hands to the budget reports.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <tuple>

#include "calc/projectrows.h"
#include "core/budgetseeds.h"
#include "core/catalogcreate.h"
#include "core/codescheme.h"
#include "core/syscom.h"
#include "core/sysupgrade.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "costsummary/budget.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptmemo.h"
#include "support/filerecorder.h"
#include "support/fulldisk.h"
#include "support/runfaults.h"
#include "support/syscallsweep.h"
#include "xbase/fileio.h"

using namespace vyn;
using namespace vyntest;
namespace fs = std::filesystem;

namespace {

// A seed of our own: level, adds, name, protected.
struct SeedCase {
    int level;
    bool adds;
    const char* name;
    bool prot;
};

void MakeSeed(const fs::path& folder, const char* base, std::initializer_list<SeedCase> rows) {
    TableDef def = BudgetSeedDefinition(true);
    def.seeds.clear();
    int seq = 10;
    for (const SeedCase& r : rows) {
        def.seeds.push_back({{"F_SEQ", "", double(seq)},
                             {"F_LVL", "", double(r.level)},
                             {"F_SUM", r.adds ? "T" : "F", 0},
                             {"F_DES", r.name, 0},
                             {"F_PROTECT", r.prot ? "T" : "F", 0},
                             {"F_CS", "", 0}});
        seq += 10;
    }
    ASSERT_TRUE(CreateTableFromDef(folder.string(), base, FoxDriver, def));
}

class BudgetTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        fs::create_directories(seeds.path());
        MakeSeed(seeds.path(), "RptB09If",
                 {{1, true, "TOTAL", true},
                  {2, true, "NET", true},
                  {3, true, "MAT", false},
                  {3, true, "LAB", false},
                  {2, false, "NOTE", false},
                  {2, true, "TAX", false}});
        ASSERT_TRUE(CreateSyscomTable(seeds.str(), SyscomTable::BudgetB11));
    }
    std::vector<double> Costs() {
        std::vector<double> out;
        for (const BudgetLine& l : b.lines)
            out.push_back(l.cost);
        return out;
    }
    TempDir seeds;
    TBudget b;
};

TEST_F(BudgetTest, SeedsAndLevelSums) {
    ASSERT_EQ(b.Open(dir.path(), "rptb09", seeds.path()), TBudget::OpenResult::Ok);
    ASSERT_EQ(b.lines.size(), 6u);
    EXPECT_EQ(b.lines[2].seq, 30);
    EXPECT_TRUE(b.lines[0].prot);
    EXPECT_FALSE(b.lines[4].adds);
    EXPECT_EQ(b.WorkName(), "RKSBY");

    // A level-3 line raises its level-2 and level-1 lines; a replace of 300
    // by 1,000 raises them by 700; a "*" line changes alone; level 1 alone.
    struct Step {
        int index;
        double value;
        std::vector<double> costs;
    } steps[] = {
        {2, 1000, {1000, 1000, 1000, 0, 0, 0}},    {3, 300, {1300, 1300, 1000, 300, 0, 0}},
        {3, 1000, {2000, 2000, 1000, 1000, 0, 0}}, {4, 50, {2000, 2000, 1000, 1000, 50, 0}},
        {5, 10, {2010, 2000, 1000, 1000, 50, 10}}, {0, 7, {7, 2000, 1000, 1000, 50, 10}},
    };
    for (const Step& s : steps) {
        b.SetAmount(s.index, s.value);
        EXPECT_EQ(Costs(), s.costs) << s.index << " " << s.value;
    }
    // Stored: a fresh read sees the same amounts; seeding again clears them.
    b.Close();
    ASSERT_EQ(b.Open(dir.path(), "RPTB09", seeds.path()), TBudget::OpenResult::Ok);
    EXPECT_EQ(Costs(), (std::vector<double>{7, 2000, 1000, 1000, 50, 10}));
    ASSERT_TRUE(b.Seed());
    EXPECT_EQ(Costs(), std::vector<double>(6, 0));

    // The shipped KEPCO form.
    TBudget k;
    ASSERT_EQ(k.Open(dir.path(), "RPTB11", seeds.path()), TBudget::OpenResult::Ok);
    EXPECT_EQ(k.WorkName(), "RKSBY2");
    EXPECT_GT(k.lines.size(), 10u);
    EXPECT_EQ(k.lines[0].level, 1);
}

// Seeding again ("금액이 전부 0으로") with each of its syncs failed and each
// write of the statement refused: never answered done, the file named, and
// the lines as before, all seeded, or the seeded lines up to where it stopped.
TEST_F(BudgetTest, EveryFailedSyncOrWriteFailsTheSeedingAndIsNamed) {
    ScriptedMessages msgs;
    ASSERT_EQ(b.Open(dir.path(), "RPTB09", seeds.path()), TBudget::OpenResult::Ok);
    b.SetAmount(2, 1000);
    b.SetAmount(4, 50);
    b.Close();
    const Files start = ReadFolder(dir.path());
    auto lines = [&] {
        std::vector<std::string> out;
        for (const BudgetLine& l : b.lines)
            out.push_back(std::to_string(l.seq) + ":" + std::to_string(int64_t(l.cost)));
        return out;
    };
    std::vector<std::string> before, after;
    RunFaults r;
    r.restart = [&] {
        b.Close();
        PutFolder(dir.path(), start);
        ASSERT_EQ(b.Open(dir.path(), "RPTB09", seeds.path()), TBudget::OpenResult::Ok);
    };
    r.run = [&] { return b.Seed(); };
    r.told = [&] { return b.FailureText(); };
    r.found = [&] {
        b.Close();
        EXPECT_EQ(b.Open(dir.path(), "RPTB09", seeds.path()), TBudget::OpenResult::Ok)
            << b.FailureText();
        const auto now = lines();
        if (now == before) return std::string("old");
        if (now == after) return std::string("new");
        // Emptied, then written line by line: the first lines of the new,
        // and the blank line a kill right after an append leaves.
        std::vector<std::string> written = now;
        if (!written.empty() && written.front() == "0:0") written.erase(written.begin());
        if (written.size() < after.size() &&
            std::equal(written.begin(), written.end(), after.begin()))
            return std::string("kill");
        std::string text;
        for (const std::string& l : now)
            text += l + " ";
        return text;
    };
    r.files = {"RKSBY.DBF", "RKSBY.CDX"};
    const RunFaultTally tally = CheckEveryFailure(
        r, msgs, "budget seeding", [&] { before = lines(); }, [&] { after = lines(); });
    EXPECT_NE(before, after);
    EXPECT_EQ(tally.Faults(), 0);
}

// An amount stored with its level sums once, for the sweep that fails each
// of its system calls in turn (tests/sweeps/strace_sweep.sh); skipped unless
// it names this run.
TEST_F(BudgetTest, OneRunForTheSystemCallSweep) {
    SWEEP_ONLY("budget amount");
    ScriptedMessages msgs;
    ASSERT_EQ(b.Open(dir.path(), "RPTB09", seeds.path()), TBudget::OpenResult::Ok);
    b.SetAmount(2, 1000);
    b.Close();
    const Files start = ReadFolder(dir.path());
    const auto open = [&] {
        return b.Open(dir.path(), "RPTB09", seeds.path()) == TBudget::OpenResult::Ok;
    };
    ASSERT_TRUE(open());
    const std::vector<double> old = Costs();
    ASSERT_FALSE(b.SetAmount(3, 250).empty());
    const std::vector<double> now = Costs();
    SweepRun r;
    r.restart = [&] {
        b.Close();
        PutFolder(dir.path(), start);
        ASSERT_TRUE(open());
    };
    r.run = [&] { return !b.SetAmount(3, 250).empty(); };
    r.close = [&] { b.Close(); };
    r.open = open;
    r.found = [&] {
        const std::vector<double> costs = Costs();
        if (costs == old) return std::string("old");
        if (costs == now) return std::string("new");
        std::string text;
        for (const double c : costs)
            text += std::to_string(int64_t(c)) + " ";
        return text;
    };
    r.folder = dir.path();
    SweepOnce(r, msgs);
}

// Amounts at the limit of F_COST N(13,0): the largest that fits and the
// largest negative are stored with their level sums; one over, or a level
// sum that would pass the field, is refused with the bad-number message
// (naming the sum's line), nothing stored, and the lines agree with the table.
TEST_F(BudgetTest, AmountsAndLevelSumsAtTheLimitOfTheField) {
    ScriptedMessages msgs;
    ASSERT_EQ(b.Open(dir.path(), "RPTB09", seeds.path()), TBudget::OpenResult::Ok);
    const std::string bad = "]이 잘못되어 습니다.\r숫자가 필드 폭을 넘습니다.";
    struct Step {
        int index;
        double value;
        const char* typed;
        std::vector<double> costs;
        std::string message; // "" none
    } steps[] = {
        {2,
         9999999999999,
         "9,999,999,999,999",
         {9999999999999, 9999999999999, 9999999999999, 0, 0, 0},
         ""},
        {3,
         1,
         "1",
         {9999999999999, 9999999999999, 9999999999999, 0, 0, 0},
         "입력[1" + bad + "\r합계 : NET  금액 : 10,000,000,000,000"},
        {3,
         10000000000000,
         "10000000000000",
         {9999999999999, 9999999999999, 9999999999999, 0, 0, 0},
         "입력[10000000000000" + bad},
        {2,
         -999999999999,
         "-999999999999",
         {-999999999999, -999999999999, -999999999999, 0, 0, 0},
         ""},
        {3,
         -1000000000000,
         "",
         {-999999999999, -999999999999, -999999999999, 0, 0, 0},
         "입력[-1,000,000,000,000" + bad},
        {3,
         -1,
         "-1",
         {-999999999999, -999999999999, -999999999999, 0, 0, 0},
         "입력[-1" + bad + "\r합계 : NET  금액 : -1,000,000,000,000"},
        {4,
         10000000000000,
         "10000000000000",
         {-999999999999, -999999999999, -999999999999, 0, 0, 0},
         "입력[10000000000000" + bad},
        {5,
         9999999999999,
         "9999999999999",
         {9000000000000, -999999999999, -999999999999, 0, 0, 9999999999999},
         ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.index) + " " + s.typed);
        const size_t shown = msgs.shown().size();
        const std::vector<int> changed = b.SetAmount(s.index, s.value, s.typed);
        EXPECT_EQ(Costs(), s.costs);
        EXPECT_EQ(changed.empty(), !s.message.empty());
        if (s.message.empty()) {
            EXPECT_EQ(msgs.shown().size(), shown);
        } else {
            ASSERT_EQ(msgs.shown().size(), shown + 1);
            EXPECT_EQ(msgs.shown().back().text, s.message);
        }
        ASSERT_TRUE(b.Load()); // the table holds what the window shows
        EXPECT_EQ(Costs(), s.costs);
    }
}

// An amount whose write the disk refuses (its record journal's) is told
// with the file and the reason, and neither the table nor the lines keep it
// (no later move stores the refused change).
TEST_F(BudgetTest, AnAmountTheDiskRefusesIsToldWithTheFileAndReason) {
    ScriptedMessages msgs;
    ASSERT_EQ(b.Open(dir.path(), "RPTB09", seeds.path()), TBudget::OpenResult::Ok);
    const std::vector<double> before = Costs();
    {
        FailedWriteFor refuse("RKSBY.RJ$", 1);
        EXPECT_TRUE(b.SetAmount(2, 1000).empty()); // nothing stored, none changed
        ASSERT_TRUE(refuse.Refused());
    }
    ASSERT_EQ(msgs.shown().size(), 1u); // told once
    const std::string told = msgs.shown().back().text;
    EXPECT_NE(told.find(PathText(dir.path()) + "/RKSBY.RJ$\r"), std::string::npos) << told;
    EXPECT_TRUE(told.ends_with(xbase::StatusText(xbase::Status::IoError))) << told;
    EXPECT_EQ(Costs(), before);
    ASSERT_TRUE(b.Load()); // the table holds what the window shows
    EXPECT_EQ(Costs(), before);
}

// A name, remark or code whose write the disk refuses is told once with
// the file and the reason; the line keeps what the table holds.
TEST_F(BudgetTest, ATextTheDiskRefusesIsToldAndNotKept) {
    ScriptedMessages msgs;
    ASSERT_EQ(b.Open(dir.path(), "RPTB09", seeds.path()), TBudget::OpenResult::Ok);
    const BudgetLine before = b.lines[2];
    const std::function<bool()> setters[] = {
        [&] { return b.SetItem(2, "NAME"); },
        [&] { return b.SetBigo(2, "NOTE"); },
        [&] { return b.SetCode(2, "A1"); },
    };
    for (const auto& set : setters) {
        const size_t shown = msgs.shown().size();
        {
            FailedWriteFor refuse("RKSBY.DBF", 1);
            EXPECT_FALSE(set());
            ASSERT_TRUE(refuse.Refused());
        }
        ASSERT_EQ(msgs.shown().size(), shown + 1);
        const std::string told = msgs.shown().back().text;
        EXPECT_TRUE(told.starts_with("자료를 저장하지 못했습니다.\r")) << told;
        EXPECT_NE(told.find(PathText(dir.path()) + "/RKSBY."), std::string::npos) << told;
        const auto kept = [&] {
            const BudgetLine& l = b.lines[2];
            return std::tie(l.item, l.bigo, l.code) == std::tie(before.item, before.bigo, before.code);
        };
        EXPECT_TRUE(kept());
        ASSERT_TRUE(b.Load()); // the table holds what the window shows
        EXPECT_TRUE(kept());
    }
}

// Every write and every sync of the work table's files (RKSBY.*) failed in
// turn while an amount is set: what the user reads and what the store
// answers match what the table holds at the next open. Told: the file and
// the reason, no line answered changed, the amount not kept; not told: the
// lines answered, the amount kept (a store into the table's mapped pages is
// a step no full disk refuses: its pages fail at their sync).
TEST_F(BudgetTest, EveryRefusedStepOfAnAmountIsToldOrNothingFailed) {
    ScriptedMessages msgs;
    const auto setOnce = [&](const auto& failing) {
        ASSERT_EQ(b.Open(dir.path(), "RPTB09", seeds.path()), TBudget::OpenResult::Ok);
        const std::vector<double> before = Costs();
        const size_t shown = msgs.shown().size();
        std::vector<int> changed;
        {
            auto fail = failing();
            changed = b.SetAmount(2, 1000 + double(shown));
        }
        const bool told = msgs.shown().size() > shown;
        EXPECT_EQ(changed.empty(), told) << "a store told as failed answered lines changed";
        EXPECT_LE(msgs.shown().size(), shown + 1); // told once
        b.Close();
        ASSERT_EQ(b.Open(dir.path(), "RPTB09", seeds.path()), TBudget::OpenResult::Ok);
        if (told) {
            const std::string text = msgs.shown().back().text;
            EXPECT_NE(text.find(PathText(dir.path()) + "/RKSBY."), std::string::npos) << text;
            EXPECT_TRUE(text.ends_with(xbase::StatusText(xbase::Status::IoError))) << text;
            EXPECT_EQ(Costs(), before) << text;
        } else {
            EXPECT_EQ(b.lines[2].cost, 1000 + double(shown));
        }
        b.Close();
    };
    int writes = 0, syncs = 0;
    {
        ASSERT_EQ(b.Open(dir.path(), "RPTB09", seeds.path()), TBudget::OpenResult::Ok);
        FailedWriteFor countWrites("RKSBY.DBF", 0);
        b.SetAmount(2, 1);
        writes = countWrites.Steps();
        b.Close();
    }
    {
        ASSERT_EQ(b.Open(dir.path(), "RPTB09", seeds.path()), TBudget::OpenResult::Ok);
        FailedSyncFor countSyncs("RKSBY.DBF", 0);
        b.SetAmount(2, 2);
        syncs = countSyncs.Syncs();
        b.Close();
    }
    ASSERT_GT(writes, 0);
    ASSERT_GT(syncs, 0);
    for (int n = 1; n <= writes; ++n) {
        SCOPED_TRACE("write " + std::to_string(n));
        setOnce([n] { return std::make_unique<FailedWriteFor>("RKSBY.DBF", n); });
    }
    for (int n = 1; n <= syncs; ++n) {
        SCOPED_TRACE("sync " + std::to_string(n));
        setOnce([n] { return std::make_unique<FailedSyncFor>("RKSBY.DBF", n); });
    }
}

TEST_F(BudgetTest, MissingSeedCreatesNothing) {
    TempDir empty;
    EXPECT_EQ(b.Open(dir.path(), "RPTB09", empty.path()), TBudget::OpenResult::NoSeed);
    EXPECT_TRUE(FindFileNoCase(dir.str(), "RKSBY.DBF").empty());
}

// A work table of the structure before the remark field, with three rows.
void MakeOlderWorkTable(const fs::path& folder) {
    TableDef old = BudgetWorkDefinition("RKSBY");
    old.fields.pop_back(); // no F_BIGO
    ASSERT_TRUE(CreateTableFromDef(folder.string(), "RKSBY", FoxDriver, old));
    TVynTable t;
    ASSERT_TRUE(t.OpenTable(folder.string(), "RKSBY.DBF", "CDX"));
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(t.Data().Append(), xbase::Status::Ok);
        ASSERT_EQ(t.Data().PutDouble("F_SEQ", i * 10), xbase::Status::Ok);
        ASSERT_EQ(t.Data().PutDouble("F_LVL", i), xbase::Status::Ok);
        ASSERT_EQ(t.Data().PutString("F_ITEM", "OLD" + std::to_string(i)), xbase::Status::Ok);
        ASSERT_EQ(t.Data().PutDouble("F_COST", i * 111), xbase::Status::Ok);
        ASSERT_EQ(t.Data().Commit(), xbase::Status::Ok);
    }
}

TEST_F(BudgetTest, OlderTableIsRebuiltWithItsRows) {
    MakeOlderWorkTable(dir.path());
    BudgetInfo info;
    info.title1 = "KEPT";
    ASSERT_TRUE(WriteBudgetInfo(dir.path(), "RKSBY", info));
    ASSERT_EQ(b.Open(dir.path(), "RPTB09", seeds.path()), TBudget::OpenResult::Ok);
    EXPECT_TRUE(ReadBudgetInfo(dir.path(), "RKSBY", info));
    EXPECT_EQ(info.title1, "KEPT");
    ASSERT_EQ(b.lines.size(), 3u);
    EXPECT_EQ(b.lines[2].item, "OLD3");
    EXPECT_EQ(b.lines[2].cost, 333);
    ASSERT_TRUE(b.SetBigo(2, "remark"));
    b.Close();
    ASSERT_EQ(b.Open(dir.path(), "RPTB09", seeds.path()), TBudget::OpenResult::Ok);
    EXPECT_EQ(b.lines[2].bigo, "remark");
    EXPECT_TRUE(FindFileNoCase(dir.str(), "RKSBY_N.DBF").empty());
}

// The open of an older work table as a kill at each of its renames, writes
// and syncs in turn leaves it: the project's next open (which finishes
// interrupted rebuilds) finds the user's rows, never a table seeded anew in
// place of a removed one, nor a table refused for an index it left unwritten.
TEST_F(BudgetTest, OlderTableKilledInItsOpenKeepsItsRows) {
    const fs::path folder = dir.path() / "budget";
    for (const FileCall::Kind kind : {FileCall::Rename, FileCall::Write, FileCall::Sync}) {
        for (int nth = 1;; ++nth) {
            ASSERT_LT(nth, 200);
            fs::remove_all(folder);
            fs::create_directories(folder);
            MakeOlderWorkTable(folder);
            const FileRecord rec = RecordFileOps(
                folder,
                [&] { return b.Open(folder, "RPTB09", seeds.path()) == TBudget::OpenResult::Ok; },
                {{kind, nth, 0}});
            RecoverInterruptedRebuilds(folder.string());
            ASSERT_EQ(b.Open(folder, "RPTB09", seeds.path()), TBudget::OpenResult::Ok)
                << kind << " " << nth;
            ASSERT_EQ(b.lines.size(), 3u) << kind << " " << nth;
            EXPECT_EQ(b.lines[2].item, "OLD3") << kind << " " << nth;
            b.Close();
            if (rec.faultsInjected == 0) break;
        }
    }
}

// The same open cut by a power loss at every point: each state the disk may
// hold, opened after the restart, opens with the user's rows.
TEST_F(BudgetTest, OlderTableCutInItsOpenKeepsItsRows) {
    const fs::path folder = dir.path() / "budget";
    fs::create_directories(folder);
    MakeOlderWorkTable(folder);
    const CutCheck cuts = CheckEveryCut(
        folder, [&] { return b.Open(folder, "RPTB09", seeds.path()) == TBudget::OpenResult::Ok; },
        [&](const fs::path& state) {
            xbase::SetBootForTests("after a power cut"); // the states, not the record
            RecoverInterruptedRebuilds(state.string());
            TBudget again;
            if (again.Open(state, "RPTB09", seeds.path()) != TBudget::OpenResult::Ok)
                return "not opened: " + again.FailureText();
            if (again.lines.size() != 3u || again.lines[2].item != "OLD3")
                return std::string("rows lost");
            return std::string();
        });
    xbase::SetBootForTests("");
    EXPECT_GT(cuts.states, 20);
    EXPECT_EQ(cuts.bad, 0) << "of " << cuts.states << " states; first: " << cuts.first;
}

// The first open of a statement, which seeds its lines, killed at each of
// its writes, renames and syncs in turn, and cut by a power loss at every
// point: the next open finds the whole statement, every seed line in it (a
// cut leaves no table, which that open seeds again, or the whole one), and
// leaves nothing of the stopped open behind.
TEST_F(BudgetTest, FirstOpenKilledOrCutLeavesNoStatementOrTheWholeOne) {
    const fs::path folder = dir.path() / "budget";
    const auto whole = [&](const fs::path& at) {
        TBudget again;
        if (again.Open(at, "RPTB09", seeds.path()) != TBudget::OpenResult::Ok)
            return "not opened: " + again.FailureText();
        if (again.lines.size() != 6u || again.lines[5].item != "TAX")
            return "lines: " + std::to_string(again.lines.size());
        // Nothing the stopped open left outlives the next one.
        for (const auto& e : fs::directory_iterator(at))
            if (e.path().filename().string().starts_with("."))
                return "left: " + e.path().filename().string();
        return std::string();
    };
    const auto open = [&] {
        return b.Open(folder, "RPTB09", seeds.path()) == TBudget::OpenResult::Ok;
    };
    int killed = 0, bad = 0;
    for (const FileCall::Kind kind : {FileCall::Write, FileCall::Rename, FileCall::Sync})
        for (int nth = 1;; ++nth) {
            ASSERT_LT(nth, 400);
            fs::remove_all(folder);
            fs::create_directories(folder);
            const FileRecord rec = RecordFileOps(folder, open, {{kind, nth, 0}});
            if (rec.faultsInjected == 0) break;
            ++killed;
            const std::string fault = whole(folder);
            if (!fault.empty() && ++bad <= 3)
                ADD_FAILURE() << "killed at " << kind << " #" << nth << ": " << fault;
        }
    EXPECT_EQ(bad, 0) << "of " << killed << " kills";
    EXPECT_GT(killed, 20);
    fs::remove_all(folder);
    fs::create_directories(folder);
    const CutCheck cuts = CheckEveryCut(folder, open, [&](const fs::path& state) {
        xbase::SetBootForTests("after a power cut"); // the states, not the record
        return whole(state);
    });
    xbase::SetBootForTests("");
    EXPECT_GT(cuts.states, 20);
    EXPECT_EQ(cuts.bad, 0) << "of " << cuts.states << " states; first: " << cuts.first;
    RecordProperty("killed", killed);
    RecordProperty("states", cuts.states);
}

// The first open makes the work table seeded, with each write of the table
// and of its index refused in turn: the open fails and names the file the
// refused write was for, with the reason; no box names the private folder
// the table is made in.
TEST_F(BudgetTest, AFirstOpenThatCannotWriteNamesTheFileThatFailed) {
    ScriptedMessages msgs;
    const auto noPrivateFolderTold = [&](size_t from, int n) {
        for (size_t i = from; i < msgs.shown().size(); ++i)
            EXPECT_EQ(msgs.shown()[i].text.find(".upgrade-"), std::string::npos)
                << "write " << n << ": " << msgs.shown()[i].text;
    };
    const auto removeTable = [&] {
        b.Close();
        for (const char* ext : {".DBF", ".CDX", ".FPT"})
            fs::remove(dir.path() / (std::string("RKSBY") + ext));
    };
    const std::string reason = xbase::StatusText(xbase::Status::IoError);
    int failures = 0;
    size_t whole = 0;
    for (const std::string suffix : {"RKSBY.DBF", "RKSBY.CDX"}) {
        SCOPED_TRACE(suffix);
        int writes = 0;
        {
            removeTable();
            FailedWriteFor count(suffix, 0);
            ASSERT_EQ(b.Open(dir.path(), "RPTB09", seeds.path()), TBudget::OpenResult::Ok);
            writes = count.Steps();
            whole = b.lines.size();
        }
        EXPECT_GT(writes, 0);
        for (int n = 1; n <= writes; ++n) {
            removeTable();
            TBudget::OpenResult r;
            bool refused = false;
            const size_t shown = msgs.shown().size();
            {
                FailedWriteFor refuse(suffix, n);
                r = b.Open(dir.path(), "RPTB09", seeds.path());
                refused = refuse.Refused();
            }
            noPrivateFolderTold(shown, n);
            if (!refused) continue;
            if (r == TBudget::OpenResult::Ok) {
                // A step that took no byte (the new file cut to nothing):
                // the statement stands whole.
                EXPECT_EQ(b.lines.size(), whole) << "write " << n;
                continue;
            }
            ++failures;
            const std::string told = b.FailureText();
            EXPECT_NE(UpperAscii(told).find(suffix), std::string::npos)
                << "write " << n << ": " << told;
            EXPECT_TRUE(told.ends_with(reason)) << "write " << n << ": " << told;
        }
    }
    EXPECT_GT(failures, 0);
}

// A work table beside the index an earlier version's cut left unwritten
// opens with its amounts, the index made again; beside a damaged index the
// open fails and says which file and why.
TEST_F(BudgetTest, IndexLeftUnwrittenIsMadeAgainAndADamagedOneIsNamed) {
    struct Case {
        const char* what;
        std::string cdx;
        bool opens;
    } cases[] = {{"empty", "", true},
                 {"zeros", std::string(1536, '\0'), true},
                 {"cut within its header", std::string(700, '\0'), true},
                 {"damaged", std::string(2048, 'x'), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir.path() / "budget";
        fs::remove_all(folder);
        fs::create_directories(folder);
        ASSERT_EQ(b.Open(folder, "RPTB09", seeds.path()), TBudget::OpenResult::Ok);
        b.SetAmount(2, 1000);
        b.Close();
        WriteBytes(folder / "RKSBY.CDX", c.cdx);
        const TBudget::OpenResult r = b.Open(folder, "RPTB09", seeds.path());
        if (!c.opens) {
            EXPECT_EQ(r, TBudget::OpenResult::Failed);
            EXPECT_EQ(b.FailureText(), PathText(folder / "RKSBY.DBF") + "\r" +
                                           xbase::StatusText(xbase::Status::Corrupt));
            EXPECT_EQ(ReadBytes(folder / "RKSBY.CDX"), c.cdx);
            continue;
        }
        ASSERT_EQ(r, TBudget::OpenResult::Ok);
        EXPECT_EQ(b.FailureText(), "");
        EXPECT_EQ(Costs(), (std::vector<double>{1000, 1000, 1000, 0, 0, 0}));
        b.Close();
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(folder.string(), "RKSBY.DBF", "CDX"));
        EXPECT_EQ(t.Engine().TagArea("SEQ"), 1);
        for (const xbase::OrderCheck& oc : t.Engine().CheckOrders())
            EXPECT_TRUE(oc.faults.empty()) << oc.name;
    }
}

TEST_F(BudgetTest, AppliedCodes) {
    Add(TblNCode2,
        {T("F_CODE", "A1"), T("F_DES", "ITEM A1"), N("F_MA", 100), N("F_LA", 20), N("F_EQ", 3)});
    Add(TblNCode2, {T("F_CODE", "B1"), T("F_DES", "ITEM B1")});
    Add(TblNCode1, {T("F_CODE", "A1"), N("F_SEQ", 10), T("F_CODE1", "H100"), T("F_DES", "L10"),
                    N("F_MA", 40), N("F_LA", 5), N("F_EQ", 1)});
    Add(TblNCode1,
        {T("F_CODE", "A1"), N("F_SEQ", 20), T("F_CODE1", "H100"), T("F_DES", "L20"), N("F_MA", 9)});
    Add(TblNCode1,
        {T("F_CODE", "B1"), N("F_SEQ", 10), T("F_CODE1", "H100"), T("F_DES", "B10"), N("F_LA", 7)});
    p.Table(TblNCode1).GoTop();
    const uint32_t keep = p.Table(TblNCode1).RecNo();
    struct Case {
        const char* form;
        const char* scope;
        const char* code;
        const char* name;
        double value;
    } cases[] = {
        {"RPTB09", "T", "A1.10.MA", "L10", 40},
        {"RPTB09", "T", "A1.10.LA", "L10", 5},
        {"RPTB09", "T", "A1.TOT", "ITEM A1", 123},
        {"RPTB09", "T", "A1.EQ", "ITEM A1", 3},
        {"RPTB09", "T", "A1.10.T", "L10", 0}, // a part cut short
        {"RPTB09", "T", "A1.30.MA", BudgetNoneName, 0},
        {"RPTB09", "T", "Z9.MA", BudgetNoneName, 0},
        {"RPTB09", "T", "", "", 0},
        {"RPTB11", "T", "H100", "B10", 46 + 7},
        {"RPTB11", "A1", "H100", "L10", 46},
        {"RPTB11", "B1", "H100", "B10", 7},
        {"RPTB11", "A1", "H999", BudgetNoneName, 0},
    };
    for (const Case& c : cases) {
        const BudgetCodeValue v = LookupBudgetCode(p, c.form, c.scope, c.code);
        EXPECT_EQ(v.name, c.name) << c.form << " " << c.code;
        EXPECT_DOUBLE_EQ(v.value, c.value) << c.form << " " << c.code;
    }
    EXPECT_EQ(p.Table(TblNCode1).RecNo(), keep);
}

TEST(BudgetCodes, ComposedFromBrowserKeys) {
    struct Case {
        std::string key;
        int part;
        bool ok;
        const char* code;
    } cases[] = {
        {"A1          ", 1, true, "A1.MA"},
        {"A1          ", 4, true, "A1.TOT"},
        {"A1             10", 2, true, "A1.10.LA"},
        {"A1001234       10", 3, true, "A1001234.10.EQ"},
        {"A10012345678   10", 4, false, ""}, // 19 characters: refused, not cut
        {"A1          ", 5, false, ""},
    };
    for (const Case& c : cases) {
        std::string code = "x";
        EXPECT_EQ(ComposeBudgetCode(c.key, c.part, code), c.ok) << c.key;
        EXPECT_EQ(code, c.code) << c.key;
    }
}

TEST_F(BudgetTest, InformationFile) {
    BudgetInfo info;
    EXPECT_FALSE(ReadBudgetInfo(dir.path(), "RKSBY", info));
    EXPECT_EQ(info.title1, "공사정보를 입력하십시오!");
    EXPECT_EQ(info.rate, 0);
    info.title1 = "T1";
    info.rate = 87.745;
    info.date = "2026-12-13";
    info.writer = "W";
    ASSERT_TRUE(WriteBudgetInfo(dir.path(), "RKSBY", info));
    ASSERT_TRUE(WriteBudgetScope(dir.path(), "RKSBY", "A1"));
    BudgetInfo back;
    EXPECT_TRUE(ReadBudgetInfo(dir.path(), "RKSBY", back));
    EXPECT_EQ(back.title1, "T1");
    EXPECT_DOUBLE_EQ(back.rate, 87.745);
    EXPECT_EQ(back.scope, "A1");
    EXPECT_EQ(BudgetRateText(87.745), "87.745");
    EXPECT_EQ(BudgetRateText(100), "100");
}

TEST(BudgetInformation, ASaveCutAtAnyPointLeavesTheOldValuesOrTheNew) {
    TempDir dir, aside;
    BudgetInfo old;
    old.title1 = "옛 공사";
    old.rate = 87.5;
    old.date = "2025-01-02";
    const BudgetInfo fresh{"새 공사", "2공구", 91.234, "2026-12-16", "작성", "검토1", "검토2"};
    for (const fs::path& folder : {dir.path(), aside.path()})
        ASSERT_TRUE(WriteBudgetInfo(folder, "RKSBY", old));
    ASSERT_TRUE(WriteBudgetInfo(aside.path(), "RKSBY", fresh));
    ExpectOldOrNewAfterACut(
        dir.path(), "RKSBY.INI",
        {ReadBytes(dir.path() / "RKSBY.INI"), ReadBytes(aside.path() / "RKSBY.INI")},
        [&] { return WriteBudgetInfo(dir.path(), "RKSBY", fresh); });
}

std::string BudgetMemo() {
    using namespace vyn::rpt;
    std::string m;
    SetRptInfoValue(m, kRptCode, "RPTB09");
    SetRptInfoValue(m, kFieldCount, "4|0|4|");
    SetRptInfoValue(m, FSpecKey(1), "1|1|1|1|5|100|S|F_NUM|번호|번호|번호|0|N|C||6|0|1|");
    SetRptInfoValue(m, FSpecKey(2), "2|2|1|1|22|100|S|F_ITEM|항목|항  목|항  목|0|N|L||22|0|1|");
    SetRptInfoValue(m, FSpecKey(3), "3|3|1|1|13|100|D|F_COST|금액|금  액|금  액|0|G|R||19|0|1|");
    SetRptInfoValue(m, FSpecKey(4), "4|4|1|1|20|100|S|F_BIGO|비고|비  고|비  고|0|N|L||40|0|1|");
    SetRptInfoValue(m, kCField, "");
    SetRptInfoValue(m, kLine, "35|23|1|");
    return m;
}

TEST_F(BudgetTest, ReportTableFromTheWorkLines) {
    BudgetInfo info;
    info.title1 = "T1";
    info.title2 = "T2";
    info.rate = 87.5;
    info.date = "2026-12-13";
    info.writer = "W";
    info.reviewer1 = "R1";
    info.reviewer2 = "R2";
    std::string memo = BudgetMemo();
    // Without the work table: the warning, nothing built.
    ScriptedMessages msgs;
    EXPECT_FALSE(RptDbCreate(dir.path(), "RPTB09", "P_RPTB09_A", memo, info));
    ASSERT_EQ(msgs.shown().size(), 1u);
    EXPECT_NE(msgs.shown()[0].text.find("RKSBY.DBF)이 없습니다."), std::string::npos);

    ASSERT_EQ(b.Open(dir.path(), "RPTB09", seeds.path()), TBudget::OpenResult::Ok);
    b.SetAmount(2, 1500);
    b.SetBigo(2, "note");
    b.Close();
    memo = BudgetMemo();
    ASSERT_TRUE(RptDbCreate(dir.path(), "RPTB09", "P_RPTB09_A", memo, info));
    EXPECT_EQ(rpt::GetRptInfoValue(memo, "DATE"), "2026.12.13");
    EXPECT_EQ(rpt::GetRptInfoValue(memo, "RATE"), "87.5");
    EXPECT_EQ(rpt::GetRptInfoValue(memo, "MAN3"), "R2");
    EXPECT_EQ(rpt::GetRptInfoValue(memo, "TITLE2"), "T2");
    TVynTable r;
    ASSERT_TRUE(r.OpenTable(rpt::RptFolder(dir.str()), "P_RPTB09_A.DBF", "CDX"));
    ASSERT_EQ(r.Data().Count(), 6u);
    r.Go(3);
    EXPECT_EQ(Trim(r.Data().GetString("F_ITEM")), "MAT");
    EXPECT_EQ(Trim(r.Data().GetString("F_BIGO")), "note");
    EXPECT_EQ(Trim(r.Data().GetString("F_NUM")), "3");
    r.Go(1);
    EXPECT_DOUBLE_EQ(std::stod(Trim(r.Data().GetString("F_COST"))), 1500);
    r.Close();
    // A second run replaces the first.
    memo = BudgetMemo();
    ASSERT_TRUE(RptDbCreate(dir.path(), "RPTB09", "P_RPTB09_A", memo, info));
    ASSERT_TRUE(r.OpenTable(rpt::RptFolder(dir.str()), "P_RPTB09_A.DBF", "CDX"));
    EXPECT_EQ(r.Data().Count(), 6u);
}

} // namespace
