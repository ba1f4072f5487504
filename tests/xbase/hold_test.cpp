// A held run seen from another handle (another process as far as the locks
// go: open file description locks conflict between handles of one process).

#include "support/answers.h"
#include "support/fulldisk.h"
#include "support/syncthreads.h"
#include "support/testutil.h"
#include "xbase/area.h"
#include "xbase/fileio.h"
#include "xbase/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace vyn::xbase;

namespace {

const OpenMode kShared{false, false};

class XbaseHold : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = EngineSettings();
        EngineSettings() = Settings{};
        EngineSettings().lockTimeoutMs = 150;
        path_ = (dir_.path() / "HOLD.DBF").string();
        std::filesystem::remove(dir_.path() / "HOLD.CDX");
        std::vector<FieldDef> fields = {{"F_CODE", 'C', 8, 0}, {"F_MEMO", 'M', 10, 0}};
        ASSERT_EQ(Table::Create(path_, fields), Status::Ok);
        Area a;
        ASSERT_EQ(a.Open(path_, {true, false}), Status::Ok);
        for (int i = 1; i <= 20; ++i) {
            ASSERT_EQ(a.table().Append(), Status::Ok);
            ASSERT_EQ(a.table().PutString(0, "K" + std::to_string(100 + i)), Status::Ok);
            ASSERT_EQ(a.table().WriteMemo(1, "memo " + std::to_string(i)), Status::Ok);
        }
        int o = 0;
        ASSERT_EQ(a.IndexTag("", "CODE", "F_CODE", "", false, false, o), Status::Ok);
        ASSERT_EQ(a.Close(), Status::Ok);
    }
    void TearDown() override { EngineSettings() = saved_; }

    // The holder's run: record 3 changed, record 21 appended, memos written.
    void Run(Area& a) {
        ASSERT_EQ(a.Open(path_, kShared), Status::Ok);
        ASSERT_EQ(a.Hold(), Status::Ok);
        Table& t = a.table();
        ASSERT_EQ(t.Go(3), Status::Ok);
        ASSERT_EQ(t.PutString(0, "ZZ"), Status::Ok);
        ASSERT_EQ(t.WriteMemo(1, "changed"), Status::Ok);
        ASSERT_EQ(t.Append(), Status::Ok);
        ASSERT_EQ(t.PutString(0, "K999"), Status::Ok);
        ASSERT_EQ(t.Commit(), Status::Ok);
    }

    vyntest::TempDir dir_;
    std::string path_;
    Settings saved_;
};

// Every peer action during the hold, then the same peer after the release.
TEST_F(XbaseHold, PeersReadOnAndTheirWritesTimeOutUntilTheRelease) {
    enum class Peer { Read, Edit, LockRecord, LockFile, Append, Hold };
    struct Case {
        Peer peer;
        Status during; // what the peer's action answers while the run holds
    };
    const Case cases[] = {{Peer::Read, Status::Ok},
                          {Peer::Edit, Status::LockFailed},
                          {Peer::LockRecord, Status::LockFailed},
                          {Peer::LockFile, Status::LockFailed},
                          {Peer::Append, Status::LockFailed},
                          {Peer::Hold, Status::LockFailed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.peer));
        SetUp();
        Area holder;
        Run(holder);
        Area peer;
        ASSERT_EQ(peer.Open(path_, kShared), Status::Ok) << "a held table opens for others";
        ASSERT_EQ(peer.SetOrder("CODE"), Status::Ok);
        Table& p = peer.table();
        auto act = [&]() -> Status {
            switch (c.peer) {
            case Peer::Read: {
                // Whole records, the committed ones included; the order as it
                // was before the run, sound, with nothing rebuilt.
                if (p.PhysicalCount() != 21) return Status::Corrupt;
                if (p.Go(3) != Status::Ok || p.GetTrimmed(0) != "ZZ") return Status::Corrupt;
                if (!peer.SeekExact("K105") || peer.RecNo() != 5) return Status::Corrupt;
                if (!peer.Note().empty()) return Status::Corrupt;
                return Status::Ok;
            }
            case Peer::Edit: {
                EXPECT_EQ(p.Go(5), Status::Ok);
                Status s = p.PutString(0, "PEER");
                if (s == Status::Ok) s = p.Commit();
                return s;
            }
            case Peer::LockRecord:
                return p.Lock(7);
            case Peer::LockFile:
                return p.LockFile();
            case Peer::Append:
                return p.Append();
            case Peer::Hold:
                return peer.Hold();
            }
            return Status::BadArgument;
        };
        EXPECT_EQ(act(), c.during);
        EXPECT_EQ(holder.Release(), Status::Ok);
        // After the release the run is in the files, the peer sees it through
        // the order, and its write goes through.
        EXPECT_TRUE(peer.SeekExact("ZZ"));
        EXPECT_EQ(peer.RecNo(), 3u);
        EXPECT_TRUE(peer.SeekExact("K999"));
        EXPECT_EQ(peer.RecNo(), 21u);
        for (const OrderCheck& oc : peer.CheckOrders())
            EXPECT_TRUE(oc.faults.empty()) << oc.faults.front();
        std::string memo;
        ASSERT_EQ(p.Go(3), Status::Ok);
        EXPECT_EQ(p.ReadMemo(1, memo), Status::Ok);
        EXPECT_EQ(memo, "changed");
        ASSERT_EQ(p.Go(6), Status::Ok);
        EXPECT_EQ(p.PutString(0, "K106B"), Status::Ok);
        EXPECT_EQ(p.Commit(), Status::Ok);
        EXPECT_EQ(peer.Close(), Status::Ok);
        EXPECT_EQ(holder.Close(), Status::Ok);
        Area again;
        ASSERT_EQ(again.Open(path_, kShared), Status::Ok);
        EXPECT_TRUE(again.Note().empty()) << "nothing to repair after a released hold";
        EXPECT_EQ(again.table().PhysicalCount(), 21u);
    }
}

// A read-only walk held under one read lock: other readers go on, a key
// change waits and times out, and goes through after the release.
TEST_F(XbaseHold, AReadOnlyHoldKeepsWritersOutOfTheWalk) {
    Area reader;
    ASSERT_EQ(reader.Open(path_, {false, true}), Status::Ok);
    ASSERT_EQ(reader.SetOrder("CODE"), Status::Ok);
    ASSERT_EQ(reader.Hold(), Status::Ok);
    int walked = 0;
    for (MUST_OK(reader.GoTop()); !reader.Eof(); MUST_OK(reader.Skip(1)))
        ++walked;
    EXPECT_EQ(walked, 20);

    Area other, writer;
    ASSERT_EQ(other.Open(path_, {false, true}), Status::Ok);
    ASSERT_EQ(other.SetOrder("CODE"), Status::Ok);
    EXPECT_TRUE(other.SeekExact("K105"));
    ASSERT_EQ(writer.Open(path_, kShared), Status::Ok);
    ASSERT_EQ(writer.table().Go(5), Status::Ok);
    Status s = writer.table().PutString(0, "K500");
    if (s == Status::Ok) s = writer.table().Commit();
    EXPECT_EQ(s, Status::LockFailed);

    EXPECT_EQ(reader.Release(), Status::Ok);
    ASSERT_EQ(writer.table().Go(5), Status::Ok);
    ASSERT_EQ(writer.table().PutString(0, "K500"), Status::Ok);
    EXPECT_EQ(writer.table().Commit(), Status::Ok);
    EXPECT_TRUE(reader.SeekExact("K500"));
    EXPECT_EQ(reader.RecNo(), 5u);
}

// A table that cannot be had keeps nothing: the other tables a run named stay free.
TEST_F(XbaseHold, AFailedHoldKeepsNothing) {
    Area other, first;
    ASSERT_EQ(other.Open(path_, kShared), Status::Ok);
    ASSERT_EQ(other.table().Lock(4), Status::Ok);
    ASSERT_EQ(first.Open(path_, kShared), Status::Ok);
    EXPECT_EQ(first.Hold(), Status::LockFailed);
    EXPECT_FALSE(first.Held());
    ASSERT_EQ(other.table().Unlock(4), Status::Ok);
    // The failed holder left neither the table's nor the index's locks.
    EXPECT_EQ(other.Hold(), Status::Ok);
    EXPECT_EQ(other.Release(), Status::Ok);
}

// The key changes of a held run are found by the run itself at once and by
// everyone after the release, whatever their order: a record changed back
// and forth, keys shared by several records, a record left as it was, an
// append, and changes made after the run has read the order.
TEST_F(XbaseHold, KeyChangesOfARunAreFoundWithinItAndAfter) {
    Area a;
    ASSERT_EQ(a.Open(path_, kShared), Status::Ok);
    ASSERT_EQ(a.SetOrder("CODE"), Status::Ok);
    ASSERT_EQ(a.Hold(), Status::Ok);
    Table& t = a.table();
    std::vector<std::string> codes;
    for (int i = 1; i <= 20; ++i)
        codes.push_back("K" + std::to_string(100 + i));
    auto put = [&](uint32_t r, const std::string& code) {
        if (r > codes.size()) {
            ASSERT_EQ(t.Append(), Status::Ok);
            codes.push_back(code);
        } else {
            ASSERT_EQ(t.Go(r), Status::Ok);
            codes[r - 1] = code;
        }
        ASSERT_EQ(t.PutString(0, code), Status::Ok);
        ASSERT_EQ(t.Commit(), Status::Ok);
    };
    auto walk = [&](Area& area) {
        std::vector<std::pair<std::string, uint32_t>> got;
        for (MUST_OK(area.GoTop()); !area.table().Eof(); MUST_OK(area.Skip()))
            got.emplace_back(area.table().GetTrimmed(0), area.table().RecNo());
        return got;
    };
    auto want = [&] {
        std::vector<std::pair<std::string, uint32_t>> w;
        for (size_t i = 0; i < codes.size(); ++i)
            w.emplace_back(codes[i], uint32_t(i + 1));
        std::sort(w.begin(), w.end());
        return w;
    };
    const std::pair<uint32_t, const char*> changes[] = {{3, "A1"},   {5, "A1"},   {3, "A2"},
                                                        {7, "K108"}, {9, "K109"}, {21, "A0"},
                                                        {3, "K103"}, {12, "A1"}};
    for (const auto& [r, code] : changes)
        put(r, code);
    EXPECT_EQ(walk(a), want());
    EXPECT_TRUE(a.SeekExact("A1"));
    EXPECT_EQ(t.RecNo(), 5u);
    EXPECT_FALSE(a.SeekExact("A2"));
    put(5, "Z9");
    put(12, "K108");
    put(22, "A1");
    EXPECT_TRUE(a.SeekExact("Z9"));
    EXPECT_EQ(walk(a), want());
    put(1, "A3");
    ASSERT_EQ(a.Release(), Status::Ok);
    for (const OrderCheck& c : a.CheckOrders())
        EXPECT_TRUE(c.faults.empty()) << c.name << ": " << c.faults.front();
    ASSERT_EQ(a.Close(), Status::Ok);
    Area again;
    ASSERT_EQ(again.Open(path_, kShared), Status::Ok);
    ASSERT_EQ(again.SetOrder("CODE"), Status::Ok);
    EXPECT_EQ(walk(again), want());
}

// Between two holds of a run another handle writes the table: the record
// current at the release stays as it was read until the holder moves, and
// the next hold reads what the other handle wrote and appended, on a local
// file system and on one where reads go to the server.
TEST_F(XbaseHold, WritesBetweenTwoHoldsAreReadByTheNextHold) {
    for (bool views : {true, false}) {
        SCOPED_TRACE(views ? "local" : "as on a network file system");
        SetSharedFileViews(views);
        Area a, other;
        ASSERT_EQ(a.Open(path_, kShared), Status::Ok);
        ASSERT_EQ(other.Open(path_, kShared), Status::Ok);
        Table& t = a.table();
        const uint32_t first = t.PhysicalCount() + 1; // the first append
        for (uint32_t round = 0; round < 2; ++round) {
            ASSERT_EQ(a.Hold(), Status::Ok);
            ASSERT_EQ(t.Go(3), Status::Ok);
            const std::string before = t.GetTrimmed(0);
            ASSERT_EQ(a.Release(), Status::Ok);
            const std::string code = (views ? "L" : "N") + std::to_string(round);
            ASSERT_EQ(other.Go(3), Status::Ok);
            ASSERT_EQ(other.table().PutString(0, code), Status::Ok);
            ASSERT_EQ(other.table().Append(), Status::Ok);
            ASSERT_EQ(other.table().PutString(0, code + "N"), Status::Ok);
            ASSERT_EQ(other.table().Commit(), Status::Ok);
            EXPECT_EQ(t.GetTrimmed(0), before);
            ASSERT_EQ(a.Hold(), Status::Ok);
            EXPECT_EQ(t.PhysicalCount(), first + round);
            ASSERT_EQ(t.Go(3), Status::Ok);
            EXPECT_EQ(t.GetTrimmed(0), code);
            ASSERT_EQ(t.Go(first + round), Status::Ok);
            EXPECT_EQ(t.GetTrimmed(0), code + "N");
            ASSERT_EQ(a.SetOrder("CODE"), Status::Ok);
            EXPECT_TRUE(a.SeekExact(code + "N"));
            EXPECT_EQ(a.RecNo(), first + round);
            ASSERT_EQ(a.SetOrder(0), Status::Ok);
            ASSERT_EQ(a.Release(), Status::Ok);
        }
        ASSERT_EQ(a.Close(), Status::Ok);
        ASSERT_EQ(other.Close(), Status::Ok);
    }
    SetSharedFileViews(true);
}

// Syncs of .DBF files (write steps of that kind).
int g_steps = 0;
void CountSteps(int fd) {
    if (StepKindNow() != StepKind::Sync) return;
    char link[512];
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link);
    if (n > 0 && std::string_view(link, size_t(n)).ends_with(".DBF")) ++g_steps;
}

// A sync waits only for what this handle changed since its last one; a
// handle just opened has changed nothing, unless an earlier handle closed the
// file with writes unsynced: it owes their sync, once. SyncAll syncs in any
// case. A scratch file never syncs.
TEST_F(XbaseHold, ASyncIsMadeOnlyAfterAChange) {
    File f;
    ASSERT_EQ(f.Open(path_, true), 0);
    char first = 0; // written back as it is
    ASSERT_TRUE(f.ReadAt(0, &first, 1));
    auto reopen = [&] {
        f.Close();
        ASSERT_EQ(f.Open(path_, true), 0);
    };
    SetWriteStepHook(CountSteps);
    struct Case {
        const char* what;
        std::function<void()> before;
        int syncSteps;
        bool all = false;
    } cases[] = {
        {"just opened", [] {}, 0},
        {"nothing changed", [] {}, 0},
        {"nothing changed, all", [] {}, 1, true},
        {"written", [&] { ASSERT_TRUE(f.WriteAt(0, &first, 1)); }, 1},
        {"stored through a mapping", [&] { f.NoteStores(); }, 1},
        {"truncated", [&] { ASSERT_TRUE(f.Truncate(uint64_t(f.Size()))); }, 1},
        {"reopened after a synced write", [&] { reopen(); }, 0},
        {"reopened after an unsynced write",
         [&] {
             ASSERT_TRUE(f.WriteAt(0, &first, 1));
             reopen();
         },
         1},
        {"reopened after that sync", [&] { reopen(); }, 0},
        {"scratch, written",
         [&] {
             f.SetDurable(false);
             ASSERT_TRUE(f.WriteAt(0, &first, 1));
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        g_steps = 0;
        EXPECT_TRUE(c.all ? f.SyncAll() : f.Sync());
        EXPECT_EQ(g_steps, c.syncSteps);
    }
    // A table read and closed (as the start-up checks its tables) syncs
    // nothing; one written alone syncs the table at its close.
    for (const bool write : {false, true}) {
        SCOPED_TRACE(write ? "written alone" : "read");
        Area a;
        ASSERT_EQ(a.Open(path_, write ? OpenMode{true, false} : kShared), Status::Ok);
        ASSERT_EQ(a.table().Go(2), Status::Ok);
        if (write) {
            ASSERT_EQ(a.table().PutString(0, "K102"), Status::Ok);
            ASSERT_EQ(a.table().Commit(), Status::Ok);
        }
        g_steps = 0;
        ASSERT_EQ(a.Close(), Status::Ok);
        EXPECT_EQ(g_steps, write ? 1 : 0);
    }
    SetWriteStepHook(nullptr);
}

// Write-out started along a long run of writes syncs nothing (a writer
// beside a run starts it too): the file is synced by its own Sync alone, on
// the thread that calls it; a handle moved and closed meanwhile keeps what
// was written.
TEST_F(XbaseHold, WriteOutStartedAlongWritesSyncsNothing) {
    const std::string path = (dir_.path() / "LONG.DAT").string();
    const std::vector<char> step(1 << 20, 'x');
    const uint64_t steps = 24;
    vyntest::SyncThreads syncs;
    File written;
    ASSERT_EQ(written.Open(path, true, true), 0);
    for (uint64_t i = 0; i < steps; ++i) {
        ASSERT_TRUE(written.WriteAt(i * step.size(), step.data(), step.size()));
        written.StartWriteback(i * step.size(), step.size());
    }
    EXPECT_TRUE(syncs.Files().empty());
    File moved(std::move(written));
    EXPECT_TRUE(moved.Sync());
    EXPECT_EQ(syncs.Files(), std::vector<std::string>{"LONG.DAT"});
    EXPECT_TRUE(syncs.Elsewhere().empty());
    moved.Close();
    ASSERT_EQ(moved.Open(path, true), 0);
    EXPECT_EQ(moved.Size(), int64_t(steps * step.size()));
}

// Records a run stores through the table's mapping are synced at the
// release, also when the file was synced within the run before them; a
// scratch table's never are.
TEST_F(XbaseHold, RecordsStoredInARunAreSyncedAtTheRelease) {
    for (bool scratch : {false, true}) {
        SCOPED_TRACE(scratch ? "scratch" : "durable");
        Area a;
        ASSERT_EQ(a.Open(path_, OpenMode{false, false, scratch}), Status::Ok);
        ASSERT_EQ(a.Hold(), Status::Ok);
        Table& t = a.table();
        ASSERT_EQ(t.Sync(), Status::Ok);
        ASSERT_EQ(t.Go(3), Status::Ok);
        ASSERT_EQ(t.PutString(0, scratch ? "S3" : "D3"), Status::Ok);
        ASSERT_EQ(t.Commit(), Status::Ok);
        SetWriteStepHook(CountSteps);
        g_steps = 0;
        ASSERT_EQ(a.Release(), Status::Ok);
        SetWriteStepHook(nullptr);
        EXPECT_EQ(g_steps, scratch ? 0 : 1);
        ASSERT_EQ(t.Go(3), Status::Ok);
        EXPECT_EQ(t.GetTrimmed(0), scratch ? "S3" : "D3");
        ASSERT_EQ(a.Close(), Status::Ok);
    }
}

// A run that says it moves no memo (numbers only) stores numbers and
// appends as any run; a memo write into a record of the file is refused
// (ReadOnly) with the record left as it was, in a held run till its release
// and in an exclusive session till the sync of what it stored. A run that
// has stored in place already, or an unheld table, cannot say it.
TEST_F(XbaseHold, ARunWritingNoMemoRefusesAMemoMoveAndChangesNothing) {
    auto memoOf = [](Table& t, uint32_t r) {
        std::string m;
        EXPECT_EQ(t.Go(r), Status::Ok);
        EXPECT_EQ(t.ReadMemo(1, m), Status::Ok);
        return m;
    };
    for (bool exclusive : {false, true}) {
        SCOPED_TRACE(exclusive ? "exclusive" : "shared");
        Area a;
        const std::string tag = std::to_string(exclusive);
        ASSERT_EQ(a.Open(path_, {exclusive, false}), Status::Ok);
        Table& t = a.table();
        const std::string memo5 = memoOf(t, 5);
        // The table's own hold in the exclusive session (the area's release syncs).
        auto hold = [&] { return exclusive ? t.Hold() : a.Hold(); };
        auto release = [&] { return exclusive ? t.Release() : a.Release(); };
        EXPECT_FALSE(t.WritesNoMemo()); // unheld
        ASSERT_EQ(hold(), Status::Ok);
        ASSERT_TRUE(t.WritesNoMemo());
        ASSERT_EQ(t.Go(3), Status::Ok);
        ASSERT_EQ(t.PutString(0, "N3" + tag), Status::Ok);
        ASSERT_EQ(t.Commit(), Status::Ok);
        ASSERT_EQ(t.Go(5), Status::Ok);
        EXPECT_EQ(t.WriteMemo(1, "moved"), Status::ReadOnly);
        ASSERT_EQ(t.Commit(), Status::Ok);
        EXPECT_EQ(t.GetTrimmed(0), "K105");
        EXPECT_EQ(memoOf(t, 5), memo5);
        // An append takes its memo.
        ASSERT_EQ(t.Append(), Status::Ok);
        ASSERT_EQ(t.PutString(0, "K900"), Status::Ok);
        ASSERT_EQ(t.WriteMemo(1, "appended"), Status::Ok);
        ASSERT_EQ(t.Commit(), Status::Ok);
        ASSERT_EQ(release(), Status::Ok);
        if (exclusive) {
            // The session's stores are not synced yet: still refused.
            ASSERT_EQ(t.Go(5), Status::Ok);
            EXPECT_EQ(t.WriteMemo(1, "moved"), Status::ReadOnly);
            t.Discard();
            ASSERT_EQ(a.Flush(), Status::Ok);
        }
        ASSERT_EQ(t.Go(5), Status::Ok);
        ASSERT_EQ(t.WriteMemo(1, "moved " + tag), Status::Ok);
        ASSERT_EQ(t.Commit(), Status::Ok);
        // A run that stored in place first keeps its found images: it cannot say it.
        ASSERT_EQ(hold(), Status::Ok);
        ASSERT_EQ(t.Go(7), Status::Ok);
        ASSERT_EQ(t.PutString(0, "N7" + tag), Status::Ok);
        ASSERT_EQ(t.Commit(), Status::Ok);
        EXPECT_FALSE(t.WritesNoMemo());
        ASSERT_EQ(t.Go(8), Status::Ok);
        EXPECT_EQ(t.WriteMemo(1, "moved 8" + tag), Status::Ok);
        ASSERT_EQ(t.Commit(), Status::Ok);
        ASSERT_EQ(release(), Status::Ok);
        ASSERT_EQ(a.Close(), Status::Ok);

        ASSERT_EQ(a.Open(path_, kShared), Status::Ok);
        Table& u = a.table();
        ASSERT_EQ(u.PhysicalCount(), exclusive ? 22u : 21u);
        ASSERT_EQ(u.Go(3), Status::Ok);
        EXPECT_EQ(u.GetTrimmed(0), "N3" + tag);
        EXPECT_EQ(memoOf(u, 5), "moved " + tag);
        EXPECT_EQ(memoOf(u, 8), "moved 8" + tag);
        EXPECT_EQ(memoOf(u, exclusive ? 22 : 21), "appended");
        ASSERT_EQ(a.Close(), Status::Ok);
    }
}

// A run that says it moves no memo has a commit refused only where a memo
// field points to another block: the same block spelt otherwise (zeros for
// the blanks, or left aligned) is no move, commits and keeps its memo.
TEST_F(XbaseHold, ARunWritingNoMemoTellsAMovedPointerFromOneSpeltOtherwise) {
    Area a;
    ASSERT_EQ(a.Open(path_, kShared), Status::Ok);
    Table& t = a.table();
    ASSERT_EQ(a.Hold(), Status::Ok);
    ASSERT_TRUE(t.WritesNoMemo());
    ASSERT_EQ(t.Go(4), Status::Ok);
    const uint32_t block4 = t.MemoBlock(1);
    ASSERT_GT(block4, 0u);
    char zeros[11];
    std::snprintf(zeros, sizeof zeros, "%010u", unsigned(block4));
    ASSERT_EQ(t.PutRaw(1, zeros), Status::Ok);
    EXPECT_EQ(t.Commit(), Status::Ok);
    ASSERT_EQ(t.Go(5), Status::Ok);
    ASSERT_EQ(t.PutRaw(1, std::to_string(t.MemoBlock(1))), Status::Ok);
    EXPECT_EQ(t.Commit(), Status::Ok);
    ASSERT_EQ(t.Go(6), Status::Ok);
    ASSERT_NE(t.MemoBlock(1), block4);
    ASSERT_EQ(t.PutRaw(1, zeros), Status::Ok);
    EXPECT_EQ(t.Commit(), Status::ReadOnly);
    t.Discard();
    ASSERT_EQ(a.Release(), Status::Ok);
    ASSERT_EQ(a.Close(), Status::Ok);

    ASSERT_EQ(a.Open(path_, kShared), Status::Ok);
    for (uint32_t r : {4u, 5u, 6u}) {
        std::string m;
        ASSERT_EQ(a.table().Go(r), Status::Ok);
        ASSERT_EQ(a.table().ReadMemo(1, m), Status::Ok);
        EXPECT_EQ(m, "memo " + std::to_string(r));
    }
    ASSERT_EQ(a.Close(), Status::Ok);
}

// The system reports a page it could not write back once: a held run whose
// release failed a sync (its table's files or its index's) is never released,
// synced or flushed into a success later, and no new run begins on the table
// until it is closed; the next open starts again.
TEST_F(XbaseHold, ASyncThatFailedIsNeverRetriedIntoASuccess) {
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        Area a;
        Run(a);
        Table& t = a.table();
        const uint64_t before = SyncCount();
        FailSyncsForTests(1, k);
        const Status first = a.Release();
        FailSyncsForTests(0);
        if (SyncCount() - before <= uint64_t(k)) { // fewer syncs than that
            EXPECT_EQ(first, Status::Ok);
            ASSERT_EQ(a.Close(), Status::Ok);
            break;
        }
        EXPECT_EQ(first, Status::IoError);
        EXPECT_TRUE(t.SyncLost());
        const std::string failed = std::filesystem::path(a.FailedFile()).filename().string();
        EXPECT_TRUE(failed == "HOLD.DBF" || failed == "HOLD.FPT" || failed == "HOLD.CDX" ||
                    failed == "HOLD.RJ$")
            << failed;
        // Every later write-out fails, and no new run begins.
        EXPECT_EQ(a.Release(), Status::IoError);
        EXPECT_EQ(t.Sync(), Status::IoError);
        EXPECT_EQ(t.Flush(), Status::IoError);
        Table* one[] = {&t};
        EXPECT_EQ(Table::SyncEach(one), Status::IoError);
        EXPECT_EQ(a.Hold(), Status::IoError);
        // Nor does the handle write anything more: every write is refused
        // before its first byte, and the same session still reads every row
        // through the order.
        const auto files = [&] {
            std::string all;
            for (const char* name : {"HOLD.DBF", "HOLD.FPT", "HOLD.CDX"})
                all += vyntest::ReadBytes(dir_.path() / name) + '|';
            return all;
        };
        const std::string bytes = files();
        const auto edit = [&](auto&& change) {
            Status s = t.Go(1);
            if (Done(s)) s = change();
            if (Done(s)) s = t.Commit();
            return s;
        };
        int order = 0;
        const std::pair<const char*, std::function<Status()>> writes[] = {
            {"append", [&] { return t.Append(); }},
            {"append a record", [&] { return t.AppendRecord(t.BlankRecord()); }},
            {"put", [&] { return edit([&] { return t.PutString(0, "NEW"); }); }},
            {"put a record", [&] { return edit([&] { return t.PutRecord(t.BlankRecord()); }); }},
            {"memo", [&] { return edit([&] { return t.WriteMemo(1, "new memo"); }); }},
            {"delete", [&] { return edit([&] { return t.Delete(); }); }},
            {"recall", [&] { return edit([&] { return t.Recall(); }); }},
            {"reindex", [&] { return a.Reindex(); }},
            {"tag", [&] { return a.IndexTag("", "MEMO", "F_CODE", "", true, false, order); }},
            {"tag dropped", [&] { return a.DeleteTag("CODE"); }},
        };
        for (const auto& [what, write] : writes) {
            EXPECT_EQ(write(), Status::IoError) << what;
            t.Discard();
        }
        ASSERT_EQ(a.SetOrder("CODE"), Status::Ok);
        std::vector<std::string> codes;
        for (Status s = a.GoTop(); s == Status::Ok && !a.Eof(); s = a.Skip(1))
            codes.push_back(t.GetTrimmed(0));
        EXPECT_EQ(codes.size(), t.PhysicalCount());
        EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
        EXPECT_EQ(files(), bytes) << "a refused write wrote";
        Ignore(a.Close()); // the failure was answered above
        // Opened again, the table is synced as usual.
        ASSERT_EQ(a.Open(path_, kShared), Status::Ok);
        EXPECT_FALSE(a.table().SyncLost());
        ASSERT_EQ(a.Hold(), Status::Ok);
        EXPECT_EQ(a.Release(), Status::Ok);
        ASSERT_EQ(a.Close(), Status::Ok);
    }
}

// The syncs of a release of several held tables are made by the releasing
// thread one after another, in a fixed order (each run's journal note, the
// memo files, the tables, then the journals' ends): the N-th of them can be
// failed alone, as a tracer fails the N-th sync of a thread. The failure
// names that file, and no file of its table is synced after it.
TEST_F(XbaseHold, AReleaseOfSeveralTablesSyncsInTurnOnItsThread) {
    std::vector<std::string> paths;
    for (const std::string name : {"HOLD", "HOLD2", "HOLD3"}) {
        if (name != "HOLD")
            for (const char* ext : {".DBF", ".FPT", ".CDX"})
                std::filesystem::copy_file(dir_.path() / ("HOLD" + std::string(ext)),
                                           dir_.path() / (name + ext));
        paths.push_back((dir_.path() / (name + ".DBF")).string());
    }
    // Each table's run: a record and its memo changed, a record appended.
    const auto begin = [&](Area (&areas)[3], Table* (&tables)[3]) {
        for (size_t i = 0; i < 3; ++i) {
            ASSERT_EQ(areas[i].Open(paths[i], kShared), Status::Ok);
            ASSERT_EQ(areas[i].Hold(), Status::Ok);
            Table& t = areas[i].table();
            ASSERT_EQ(t.Go(3), Status::Ok);
            ASSERT_EQ(t.PutString(0, "ZZ"), Status::Ok);
            ASSERT_EQ(t.WriteMemo(1, "changed " + std::to_string(i)), Status::Ok);
            ASSERT_EQ(t.Append(), Status::Ok);
            ASSERT_EQ(t.PutString(0, "K999"), Status::Ok);
            ASSERT_EQ(t.Commit(), Status::Ok);
            tables[i] = &t;
        }
    };
    std::vector<std::string> order;
    {
        Area areas[3];
        Table* tables[3] = {};
        begin(areas, tables);
        vyntest::SyncThreads syncs;
        ASSERT_EQ(Table::SyncEach(tables), Status::Ok);
        order = syncs.Files();
        EXPECT_TRUE(syncs.Elsewhere().empty());
        for (Area& a : areas) {
            ASSERT_EQ(a.Release(), Status::Ok);
            ASSERT_EQ(a.Close(), Status::Ok);
        }
    }
    for (const std::string name : {"HOLD", "HOLD2", "HOLD3"})
        for (const char* ext : {".FPT", ".DBF", ".RJ$"})
            EXPECT_NE(std::count(order.begin(), order.end(), name + ext), 0) << name << ext;
    for (size_t k = 0; k < order.size(); ++k) {
        SCOPED_TRACE("sync " + std::to_string(k + 1) + ": " + order[k]);
        Area areas[3];
        Table* tables[3] = {};
        begin(areas, tables);
        vyntest::SyncThreads syncs;
        FailSyncsForTests(1, int(k));
        const Status s = Table::SyncEach(tables);
        const std::string failed = std::filesystem::path(FailedSyncFileForTests()).filename();
        FailSyncsForTests(0);
        EXPECT_EQ(s, Status::IoError);
        EXPECT_EQ(failed, order[k]);
        const std::vector<std::string> made = syncs.Files();
        ASSERT_GT(made.size(), k);
        EXPECT_EQ(std::vector<std::string>(made.begin(), made.begin() + k + 1),
                  std::vector<std::string>(order.begin(), order.begin() + k + 1));
        const std::string table = order[k].substr(0, order[k].find('.') + 1);
        for (size_t i = k + 1; i < made.size(); ++i)
            EXPECT_FALSE(made[i].starts_with(table)) << made[i] << " synced after " << order[k];
        EXPECT_TRUE(syncs.Elsewhere().empty());
        for (Area& a : areas)
            Ignore(a.Close()); // the failure was answered above
    }
}

} // namespace

namespace {

// An exclusive run whose release cannot write out its buffered appends (a
// full disk) stays held, and those records are gone: the file never held
// them. The session then reads what the table holds, the same rows by
// every order and in every count (the run's index pages in memory, which
// still list the lost records, are not read), and the next open finds the
// same rows, the order sound.
TEST_F(XbaseHold, ARunWhoseAppendsCouldNotBeWrittenReadsWhatTheTableHolds) {
    Area a;
    ASSERT_EQ(a.Open(path_, {true, false}), Status::Ok);
    ASSERT_EQ(a.Hold(), Status::Ok);
    Table& t = a.table();
    for (int i = 1; i <= 5; ++i) {
        ASSERT_EQ(t.Append(), Status::Ok);
        ASSERT_EQ(t.PutString(0, "N" + std::to_string(i)), Status::Ok);
    }
    ASSERT_EQ(t.Go(3), Status::Ok);
    ASSERT_EQ(t.PutString(0, "K999"), Status::Ok);
    ASSERT_EQ(t.Commit(), Status::Ok);
    Status released;
    {
        vyntest::FullDiskFor full("/HOLD.DBF");
        released = a.Release();
    }
    ASSERT_EQ(released, Status::IoError);
    EXPECT_TRUE(a.Held());
    EXPECT_TRUE(t.SyncLost());
    EXPECT_EQ(t.PhysicalCount(), 20u);
    EXPECT_EQ(t.Count(), 20u);
    const auto walk = [&](const char* order) {
        std::vector<std::string> codes;
        EXPECT_EQ(a.SetOrder(order), Status::Ok);
        for (Status s = a.GoTop(); s == Status::Ok && !a.Eof(); s = a.Skip(1))
            codes.push_back(t.GetTrimmed(0));
        return codes;
    };
    std::vector<std::string> natural = walk("");
    EXPECT_EQ(natural.size(), 20u);
    EXPECT_EQ(a.Count(), 20u);
    std::vector<std::string> coded = walk("CODE");
    EXPECT_EQ(a.Count(), 20u);
    ASSERT_EQ(a.GoBottom(), Status::Ok);
    EXPECT_EQ(a.KeyNo(), 20u);
    EXPECT_EQ(t.GetTrimmed(0), "K999");
    std::sort(natural.begin(), natural.end());
    EXPECT_EQ(coded, natural);
    Ignore(a.Close()); // the failed release answered
    ASSERT_EQ(a.Open(path_, {true, false}), Status::Ok);
    EXPECT_EQ(a.table().PhysicalCount(), 20u);
    EXPECT_EQ(walk("CODE").size(), 20u);
    for (const OrderCheck& c : a.CheckOrders())
        EXPECT_TRUE(c.faults.empty()) << c.name << ": " << c.faults.front();
    ASSERT_EQ(a.Close(), Status::Ok);
}

} // namespace

namespace {

// An order built inside a run to be taken back whole would hold the run's
// records, which the next open may take back: no build begins there (InRun,
// no file touched); after the release it builds as usual.
TEST_F(XbaseHold, NoOrderIsBuiltInsideARunToBeTakenBackWhole) {
    Area a;
    ASSERT_EQ(a.Open(path_, kShared), Status::Ok);
    ASSERT_EQ(a.Hold(), Status::Ok);
    Table& t = a.table();
    ASSERT_EQ(t.AllOrNothing(), Status::Ok);
    ASSERT_EQ(t.Go(3), Status::Ok);
    ASSERT_EQ(t.PutString(0, "ZZ"), Status::Ok);
    ASSERT_EQ(t.Commit(), Status::Ok);
    const std::string cdx = vyntest::ReadBytes(dir_.path() / "HOLD.CDX");
    int order = 0;
    EXPECT_EQ(a.IndexTag("", "DESC", "F_CODE", "", true, false, order), Status::InRun);
    EXPECT_EQ(a.Index("HOLDNTX", "F_CODE", "", false, false, IndexKind::Ntx, order), Status::InRun);
    EXPECT_EQ(a.Reindex(), Status::InRun);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "HOLDNTX.NTX"));
    EXPECT_EQ(vyntest::ReadBytes(dir_.path() / "HOLD.CDX"), cdx);
    ASSERT_EQ(a.Release(), Status::Ok);
    EXPECT_EQ(a.IndexTag("", "DESC", "F_CODE", "", true, false, order), Status::Ok);
    ASSERT_EQ(a.GoTop(), Status::Ok);
    EXPECT_EQ(t.GetTrimmed(0), "ZZ");
    ASSERT_EQ(a.Close(), Status::Ok);
}

} // namespace
