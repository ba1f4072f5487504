// The journal beside a table (<base>.RJ$) as the next open finds it after a
// restart of the system: the table's own journals are put in place, files
// that are not whole journals are ignored, and whole journals that do not
// fit the table (another copy's, a record or a start past the table, a
// link) are refused with the table and the journal left as they are.

#include "support/fulldisk.h"
#include "support/testutil.h"
#include "xbase/fileio.h"
#include "xbase/journal.h"
#include "xbase/settings.h"
#include "xbase/table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

using namespace vyn::xbase;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kRecords = 118;
constexpr size_t kEntryHead = 64; // where a record entry's new image begins

// The journal's bytes the last time a write step found it not empty.
std::string g_journal;
fs::path g_journalPath;
void KeepJournal(int) {
    std::error_code ec;
    if (fs::is_regular_file(g_journalPath, ec) && fs::file_size(g_journalPath, ec) > 0)
        g_journal = vyntest::ReadBytes(g_journalPath);
}

uint64_t Hash(const std::string& b, size_t from, size_t n) {
    uint64_t h = 14695981039346656037ull;
    for (size_t i = from; i < from + n; ++i)
        h = (h ^ static_cast<unsigned char>(b[i])) * 1099511628211ull;
    return h;
}
// The hash of [from, end - 8) put again.
std::string Rehashed(std::string b, size_t from, size_t end) {
    const uint64_t h = Hash(b, from, end - from - 8);
    std::memcpy(b.data() + end - 8, &h, 8);
    return b;
}
// The field at `at` set to `value` and the hash of [from, end - 8) put again.
std::string Forged(std::string b, size_t at, uint32_t value, size_t from, size_t end) {
    std::memcpy(b.data() + at, &value, 4);
    return Rehashed(std::move(b), from, end);
}

class XbaseJournal : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = EngineSettings();
        EngineSettings().lockTimeoutMs = 500;
        sound_ = dir_.path() / "sound";
        fs::create_directory(sound_);
        Make(sound_, kRecords);
        other_ = dir_.path() / "other";
        fs::create_directory(other_);
        Make(other_, kRecords + 1); // another copy: one record more
    }
    void TearDown() override {
        SetWriteStepHook(nullptr);
        SetBootForTests("");
        EngineSettings() = saved_;
    }

    static void Make(const fs::path& folder, uint32_t n) {
        const std::string path = (folder / "T.DBF").string();
        std::vector<FieldDef> fields = {
            {"CODE", 'C', 40, 0}, {"SEQ", 'N', 6, 0}, {"NOTE", 'M', 10, 0}, {"PAD", 'C', 200, 0}};
        ASSERT_EQ(Table::Create(path, fields), Status::Ok);
        Table t;
        ASSERT_EQ(t.Open(path, {true, false}), Status::Ok);
        for (uint32_t r = 1; r <= n; ++r) {
            ASSERT_EQ(t.Append(), Status::Ok);
            ASSERT_EQ(t.PutString(0, "CODE" + std::to_string(r)), Status::Ok);
            ASSERT_EQ(t.PutInteger(1, r), Status::Ok);
            ASSERT_EQ(t.WriteMemo(2, "memo " + std::to_string(r)), Status::Ok);
            ASSERT_EQ(t.PutString(3, std::string(200, char('a' + r % 26))), Status::Ok);
        }
        ASSERT_EQ(t.Close(), Status::Ok);
    }
    // A record of the table that lies across a 4 KB page boundary.
    static uint32_t Straddling(const fs::path& folder) {
        Table t;
        EXPECT_EQ(t.Open((folder / "T.DBF").string(), {false, true}), Status::Ok);
        for (uint32_t r = 1;; ++r) {
            const uint64_t at = t.HeaderLength() + uint64_t(r - 1) * t.RecordLength();
            if (at / 4096 != (at + t.RecordLength() - 1) / 4096) return r;
        }
    }

    // A commit of record r of the table in `folder` (shared, unheld): the
    // record journal's entry as it was written.
    static std::string EntryOf(const fs::path& folder, uint32_t r) {
        g_journal.clear();
        g_journalPath = folder / "T.RJ$";
        Table t;
        EXPECT_EQ(t.Open((folder / "T.DBF").string()), Status::Ok);
        EXPECT_EQ(t.Go(r), Status::Ok);
        EXPECT_EQ(t.PutString(0, "CHANGED"), Status::Ok);
        SetWriteStepHook(KeepJournal);
        EXPECT_EQ(t.Commit(), Status::Ok);
        SetWriteStepHook(nullptr);
        return g_journal;
    }
    // A shared append to the table in `folder`: the record journal's entry.
    static std::string AppendEntryOf(const fs::path& folder) {
        g_journal.clear();
        g_journalPath = folder / "T.RJ$";
        Table t;
        EXPECT_EQ(t.Open((folder / "T.DBF").string()), Status::Ok);
        SetWriteStepHook(KeepJournal);
        EXPECT_EQ(t.Append(), Status::Ok);
        SetWriteStepHook(nullptr);
        return g_journal;
    }
    // Opens the table in `folder` beside `journal` as after a restart of the
    // system: refused, or nothing changed, the table's files byte for byte.
    static Status OpenChangesNothing(const fs::path& folder, const std::string& journal) {
        const Files before = FilesOf(folder);
        vyntest::WriteBytes(folder / "T.RJ$", journal);
        SetBootForTests("after a power cut");
        Table t;
        const Status s = t.Open((folder / "T.DBF").string());
        SetBootForTests("");
        EXPECT_EQ(t.Close(), Status::Ok);
        EXPECT_EQ(FilesOf(folder), before) << "the table's files changed";
        if (s == Status::ForeignJournal)
            EXPECT_EQ(vyntest::ReadBytes(folder / "T.RJ$"), journal) << "the journal changed";
        return s;
    }
    // The files of the run in `run` copied to `cut` as they stand before `t`
    // releases them (what a power cut then leaves), the run released and
    // closed; then `after` opened on the copy as after a restart of the system.
    static Status OpenCutBeforeRelease(Table& t, const fs::path& run, const fs::path& cut,
                                       Table& after) {
        for (const char* name : {"T.DBF", "T.FPT", "T.RJ$"})
            fs::copy_file(run / name, cut / name);
        EXPECT_EQ(t.Release(), Status::Ok);
        EXPECT_EQ(t.Close(), Status::Ok);
        SetBootForTests("after a power cut");
        const Status s = after.Open((cut / "T.DBF").string());
        SetBootForTests("");
        return s;
    }
    using Files = std::map<std::string, std::string>;
    static Files FilesOf(const fs::path& folder) {
        Files out;
        for (const char* name : {"T.DBF", "T.FPT"})
            out[name] = vyntest::ReadBytes(folder / name);
        return out;
    }

    // A held run over every record of the table in `folder`, one appended:
    // its journal as it stood before the release.
    static std::string RunOf(const fs::path& folder) {
        Table t;
        EXPECT_EQ(t.Open((folder / "T.DBF").string()), Status::Ok);
        EXPECT_EQ(t.Hold(), Status::Ok);
        for (uint32_t r = 1; r <= t.PhysicalCount(); ++r) {
            EXPECT_EQ(t.Go(r), Status::Ok);
            EXPECT_EQ(t.PutString(0, "RUN"), Status::Ok);
            EXPECT_EQ(t.WriteMemo(2, "memo of the run"), Status::Ok);
        }
        EXPECT_EQ(t.Append(), Status::Ok);
        EXPECT_EQ(t.PutString(0, "ADDED"), Status::Ok);
        EXPECT_EQ(t.Commit(), Status::Ok);
        const std::string run = vyntest::ReadBytes(folder / "T.RJ$");
        EXPECT_EQ(t.Release(), Status::Ok);
        return run;
    }

    vyntest::TempDir dir_;
    Settings saved_;
    fs::path sound_, other_;
};

TEST_F(XbaseJournal, TheNextOpenTakesItsOwnIgnoresTheDamagedAndRefusesTheForeign) {
    const uint32_t across = Straddling(sound_);
    // The sound table's own journals come from copies of it.
    const fs::path mine = dir_.path() / "mine", mine2 = dir_.path() / "mine2";
    fs::copy(sound_, mine);
    fs::copy(sound_, mine2);
    const std::string entry = EntryOf(mine, across);
    const std::string run = RunOf(mine2);
    const std::string otherEntry = EntryOf(other_, across);
    const std::string otherRun = RunOf(other_);
    ASSERT_FALSE(entry.empty());
    ASSERT_GT(run.size(), 96u);
    ASSERT_FALSE(otherEntry.empty());
    std::string damaged = entry;
    damaged[entry.size() / 2] ^= 0x55;

    // The sound table with record `across` torn by the entry's commit: its
    // first page's part new, the rest as it was.
    const std::string sound = vyntest::ReadBytes(sound_ / "T.DBF");
    std::string torn = sound;
    {
        Table t;
        ASSERT_EQ(t.Open((sound_ / "T.DBF").string(), {false, true}), Status::Ok);
        const size_t at = t.HeaderLength() + size_t(across - 1) * t.RecordLength();
        const size_t part = (at / 4096 + 1) * 4096 - at;
        torn.replace(at, part, entry, kEntryHead, part);
    }

    enum class Then { Refused, Ignored, Replayed, TakenBack };
    struct Case {
        const char* what;
        std::string journal;
        Then then;
        const std::string* dbf = nullptr; // the sound table's when not given
    } cases[] = {
        {"its own entry beside the record it tore", entry, Then::Replayed, &torn},
        {"its own entry beside the record as it found it", entry, Then::Ignored},
        {"its own run", run, Then::TakenBack},
        {"an empty file", "", Then::Ignored},
        {"an entry cut short", entry.substr(0, entry.size() - 9), Then::Ignored},
        {"a damaged entry", damaged, Then::Ignored},
        {"a run's head cut short", run.substr(0, 60), Then::Ignored},
        {"text of another program", "not a journal at all\n", Then::Ignored},
        {"another copy's entry", otherEntry, Then::Refused},
        {"another copy's run", otherRun, Then::Refused},
        {"an entry for record 3,000,000", Forged(entry, 16, 3000000, 0, entry.size()),
         Then::Refused},
        {"a run starting at 0 records", Forged(run, 16, 0, 0, 96), Then::Refused},
    };
    const std::string memoBefore = vyntest::ReadBytes(sound_ / "T.FPT");
    const fs::path check = dir_.path() / "check";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(check);
        fs::copy(sound_, check);
        const std::string& before = c.dbf ? *c.dbf : sound;
        vyntest::WriteBytes(check / "T.DBF", before);
        vyntest::WriteBytes(check / "T.RJ$", c.journal);
        SetBootForTests("after a power cut");
        Table t;
        const Status s = t.Open((check / "T.DBF").string());
        SetBootForTests("");
        if (c.then == Then::Refused) {
            EXPECT_EQ(s, Status::ForeignJournal);
            EXPECT_FALSE(t.IsOpen());
            EXPECT_EQ(vyntest::ReadBytes(check / "T.DBF"), before);
            EXPECT_EQ(vyntest::ReadBytes(check / "T.RJ$"), c.journal);
            continue;
        }
        ASSERT_EQ(s, Status::Ok);
        if (c.then == Then::Ignored) EXPECT_EQ(vyntest::ReadBytes(check / "T.DBF"), before);
        EXPECT_EQ(vyntest::ReadBytes(check / "T.FPT"), memoBefore);
        ASSERT_EQ(t.PhysicalCount(), kRecords);
        for (uint32_t r = 1; r <= kRecords; ++r) {
            ASSERT_EQ(t.Go(r), Status::Ok);
            const bool changed = c.then == Then::Replayed && r == across;
            EXPECT_EQ(t.GetTrimmed(0), changed ? "CHANGED" : "CODE" + std::to_string(r))
                << "record " << r;
            std::string memo;
            EXPECT_EQ(t.ReadMemo(2, memo), Status::Ok);
            EXPECT_EQ(memo, "memo " + std::to_string(r));
        }
        ASSERT_EQ(t.Close(), Status::Ok);
        EXPECT_FALSE(fs::exists(check / "T.RJ$"));
    }
}

TEST_F(XbaseJournal, AJournalNameThatIsNotAFileIsRefusedAndNeverFollowed) {
    const std::string before = vyntest::ReadBytes(sound_ / "T.DBF");
    const fs::path target = dir_.path() / "ELSEWHERE.DAT";
    vyntest::WriteBytes(target, "someone else's data");
    struct Case {
        const char* what;
        bool link; // else a folder
    } cases[] = {{"a symbolic link", true}, {"a folder", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove_all(sound_ / "T.RJ$", ec);
        if (c.link)
            fs::create_symlink(target, sound_ / "T.RJ$");
        else
            fs::create_directory(sound_ / "T.RJ$");
        for (bool exclusive : {false, true}) {
            Table t;
            EXPECT_EQ(t.Open((sound_ / "T.DBF").string(), {exclusive, false}),
                      Status::ForeignJournal);
        }
        EXPECT_EQ(vyntest::ReadBytes(sound_ / "T.DBF"), before);
        EXPECT_EQ(vyntest::ReadBytes(target), "someone else's data");
        // Read-only opens touch no journal.
        Table t;
        EXPECT_EQ(t.Open((sound_ / "T.DBF").string(), {false, true}), Status::Ok);
    }
    EXPECT_STRNE(StatusText(Status::ForeignJournal), "");
}

// A run's journal acts only with a header it knows: its own journal cut
// short beside a later state of the table (records committed since), or
// whole, and a crafted one (a start of 10, a header of another date, a stray
// byte after it) are refused, the table and the journal byte for byte.
TEST_F(XbaseJournal, ACutOrCraftedRunJournalBesideAnotherStateChangesNothing) {
    const fs::path mine = dir_.path() / "mine", later = dir_.path() / "later";
    fs::copy(sound_, mine);
    fs::copy(sound_, later);
    const std::string run = RunOf(mine); // as a power cut in the run leaves it
    {
        Table t;
        ASSERT_EQ(t.Open((later / "T.DBF").string()), Status::Ok);
        for (int i = 0; i < 49; ++i) {
            ASSERT_EQ(t.Append(), Status::Ok);
            ASSERT_EQ(t.PutString(0, "LATER" + std::to_string(i)), Status::Ok);
            ASSERT_EQ(t.Commit(), Status::Ok);
        }
        ASSERT_EQ(t.Close(), Status::Ok);
    }
    std::string crafted = Forged(run, 16, 10, 0, 96);
    crafted[73] ^= 1; // another year
    crafted = Rehashed(crafted, 0, 96) + "x";
    struct Case {
        const char* what;
        std::string journal;
        const fs::path* table;
    } cases[] = {
        {"its own run cut by 10 bytes beside a later state", run.substr(0, run.size() - 10),
         &later},
        {"its own run cut by 1 byte beside a later state", run.substr(0, run.size() - 1), &later},
        {"its own run whole beside a later state", run, &later},
        {"a crafted run", crafted, &sound_},
    };
    const fs::path check = dir_.path() / "check";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(check);
        fs::copy(*c.table, check);
        EXPECT_EQ(OpenChangesNothing(check, c.journal), Status::ForeignJournal);
    }
}

// Record entries from another state of the same table, the same day: one
// that carries the table's own header bytes and present record as its old
// image, and a shared append's entry beside the table with the record it
// appended written since (its new image blank), or beside the table as the
// append found it; and a crafted append of the record after the table's
// last whose header after the commit is the table's own (it does not count
// the record). None changes a byte of the table.
TEST_F(XbaseJournal, RecordEntriesFromAnotherStateChangeNothing) {
    const fs::path fewer = dir_.path() / "fewer", mine = dir_.path() / "mine",
                   appending = dir_.path() / "appending", past = dir_.path() / "past";
    fs::create_directory(fewer);
    Make(fewer, kRecords - 1); // the sound table's state before its last record
    fs::copy(fewer, appending);
    fs::copy(sound_, mine);
    fs::copy(sound_, past);
    const std::string append = AppendEntryOf(appending);
    const std::string entry = EntryOf(mine, Straddling(sound_));
    ASSERT_FALSE(append.empty());
    std::string crafted = AppendEntryOf(past); // record kRecords + 1
    ASSERT_FALSE(crafted.empty());
    crafted.replace(40, 8, vyntest::ReadBytes(sound_ / "T.DBF").substr(0, 8)); // after
    crafted[25] ^= 1; // found: another year
    crafted = Rehashed(crafted, 0, crafted.size());
    struct Case {
        const char* what;
        std::string journal;
        const fs::path* table;
        uint32_t records;
    } cases[] = {
        {"an entry with the table's header and present record", entry, &sound_, kRecords},
        {"an append entry beside the record written since", append, &sound_, kRecords},
        {"an append entry beside the table it found", append, &fewer, kRecords - 1},
        {"an append whose header after it does not count it", crafted, &sound_, kRecords},
    };
    const fs::path check = dir_.path() / "check";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(check);
        fs::copy(*c.table, check);
        // Refused as not the table's own, or opened: either way nothing changed.
        const Status first = OpenChangesNothing(check, c.journal);
        EXPECT_TRUE(first == Status::Ok || first == Status::ForeignJournal) << int(first);
        Table t;
        ASSERT_EQ(t.Open((check / "T.DBF").string(), {false, true}), Status::Ok);
        EXPECT_EQ(t.PhysicalCount(), c.records);
    }
}

// A shared append over a header a killed held run left behind the file's
// records (the count waits for the run's release), cut by a power cut with
// its header on the disk and its record not: the record is still completed.
TEST_F(XbaseJournal, AnAppendOverAHeaderBehindTheRecordsIsCompleted) {
    const fs::path behind = dir_.path() / "behind", appending = dir_.path() / "appending",
                   check = dir_.path() / "check";
    fs::copy(sound_, behind);
    std::string dbf = vyntest::ReadBytes(behind / "T.DBF");
    const uint32_t counted = kRecords - 1;
    std::memcpy(dbf.data() + 4, &counted, 4);
    vyntest::WriteBytes(behind / "T.DBF", dbf);
    fs::copy(behind, appending);
    const std::string append = AppendEntryOf(appending);
    ASSERT_FALSE(append.empty());
    fs::copy(behind, check);
    vyntest::WriteBytes(check / "T.DBF", append.substr(40, 8) + dbf.substr(8));
    vyntest::WriteBytes(check / "T.RJ$", append);
    SetBootForTests("after a power cut");
    Table t;
    const Status s = t.Open((check / "T.DBF").string());
    SetBootForTests("");
    ASSERT_EQ(s, Status::Ok);
    EXPECT_EQ(t.PhysicalCount(), kRecords + 1);
    ASSERT_EQ(t.Go(kRecords), Status::Ok);
    EXPECT_EQ(t.GetTrimmed(0), "CODE" + std::to_string(kRecords));
}

// A held run whose files cannot be synced (the disk fails a write-back at
// any sync of the release): the release says so and the table stays held,
// its locks and its run's journal kept, so nobody else writes the table
// while the run is neither on the disk nor taken back. The system reports
// a page it could not write back once: no later release syncs the run into
// a success; its close lets go, and the next open deals with its journal.
TEST_F(XbaseJournal, AFailedSyncAtTheReleaseKeepsTheRunHeld) {
    EngineSettings().lockTimeoutMs = 50;
    const fs::path check = dir_.path() / "check";
    auto run = [&](Table& t) {
        EXPECT_EQ(t.Open((check / "T.DBF").string()), Status::Ok);
        EXPECT_EQ(t.Hold(), Status::Ok);
        for (uint32_t r = 1; r <= kRecords; r += 7) {
            EXPECT_EQ(t.Go(r), Status::Ok);
            ASSERT_EQ(t.PutString(0, "RUN"), Status::Ok);
            ASSERT_EQ(t.WriteMemo(2, "memo of the run " + std::to_string(r)), Status::Ok);
        }
        EXPECT_EQ(t.Append(), Status::Ok);
        ASSERT_EQ(t.PutString(0, "ADDED"), Status::Ok);
        EXPECT_EQ(t.Commit(), Status::Ok);
    };
    // How many syncs a release makes.
    fs::copy(sound_, check);
    uint64_t syncs = 0;
    {
        Table t;
        run(t);
        const uint64_t before = SyncCount();
        ASSERT_EQ(t.Release(), Status::Ok);
        syncs = SyncCount() - before;
    }
    ASSERT_GT(syncs, 0u);
    for (uint64_t k = 0; k < syncs; ++k) {
        SCOPED_TRACE("sync " + std::to_string(k) + " of the release fails");
        fs::remove_all(check);
        fs::copy(sound_, check);
        Table t, other;
        run(t);
        ASSERT_EQ(other.Open((check / "T.DBF").string()), Status::Ok);
        FailSyncsForTests(1, int(k));
        EXPECT_EQ(t.Release(), Status::IoError);
        FailSyncsForTests(0);
        EXPECT_TRUE(t.Held());
        EXPECT_EQ(other.Append(), Status::LockFailed);
        ASSERT_EQ(other.Go(1), Status::Ok);
        EXPECT_EQ(other.PutString(0, "OTHER"), Status::LockFailed);
        EXPECT_EQ(t.Release(), Status::IoError);
        EXPECT_TRUE(t.Held());
        EXPECT_TRUE(t.SyncLost());
        Ignore(t.Close()); // failed above: the close lets go
        Table again;
        ASSERT_EQ(again.Open((check / "T.DBF").string()), Status::Ok);
        // The next open dealt with the run's journal (emptied or gone).
        EXPECT_TRUE(!fs::exists(check / "T.RJ$") || fs::file_size(check / "T.RJ$") == 0u);
        ASSERT_EQ(again.Close(), Status::Ok);
        ASSERT_EQ(other.Go(1), Status::Ok);
        EXPECT_EQ(other.PutString(0, "OTHER"), Status::Ok);
        EXPECT_EQ(other.Commit(), Status::Ok);
    }
}

// A journal step the disk refuses (a shared commit's or append's entry, the
// emptying of an entry an open puts in place, a held run's journal) fails
// with the journal named as the file that failed.
TEST_F(XbaseJournal, AJournalStepTheDiskRefusesNamesTheJournal) {
    const uint32_t across = Straddling(sound_);
    const fs::path mine = dir_.path() / "mine";
    fs::copy(sound_, mine);
    const std::string entry = EntryOf(mine, across);
    ASSERT_FALSE(entry.empty());
    const fs::path check = dir_.path() / "check";
    const std::string journal = (check / "T.RJ$").string();
    struct Case {
        const char* what;
        bool sync; // the journal's first sync fails, else its first write
        std::function<Status(Table&)> step;
        bool opened = true; // the step runs on the table opened first
    } cases[] = {
        {"a shared commit's entry", false,
         [&](Table& t) {
             EXPECT_EQ(t.Go(across), Status::Ok);
             EXPECT_EQ(t.PutString(0, "CHANGED"), Status::Ok);
             return t.Commit();
         }},
        {"a shared commit's entry synced", true,
         [&](Table& t) {
             EXPECT_EQ(t.Go(across), Status::Ok);
             EXPECT_EQ(t.PutString(0, "CHANGED"), Status::Ok);
             return t.Commit();
         }},
        {"a shared append's entry", false, [](Table& t) { return t.Append(); }},
        {"a held run's journal", false,
         [&](Table& t) {
             EXPECT_EQ(t.Hold(), Status::Ok);
             EXPECT_EQ(t.Go(across), Status::Ok);
             EXPECT_EQ(t.PutString(0, "RUN"), Status::Ok);
             Status s = t.Commit();
             const Status released = t.Release();
             return s == Status::Ok ? released : s;
         }},
        {"an entry put in place by the open", true,
         [&](Table& t) {
             vyntest::WriteBytes(check / "T.RJ$", entry);
             return t.Open((check / "T.DBF").string());
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(check);
        fs::copy(sound_, check);
        Table t;
        if (c.opened) ASSERT_EQ(t.Open((check / "T.DBF").string()), Status::Ok);
        Status s = Status::Ok;
        bool met = false;
        if (c.sync) {
            vyntest::FailedSyncFor fail("T.RJ$", 1);
            s = c.step(t);
            met = fail.Syncs() >= 1;
        } else {
            vyntest::FailedWriteFor fail("T.RJ$", 1);
            s = c.step(t);
            met = fail.Refused();
        }
        EXPECT_TRUE(met);
        EXPECT_EQ(s, Status::IoError);
        EXPECT_EQ(t.FailedFile(), journal);
        Ignore(t.Close()); // the failure is what is looked at
    }
}

} // namespace

// A held run storing into every record three times (overlapping bytes each
// time: a long text, part of it again with a number, the number again with
// the code), then rewriting the memo of every seventh, its files taken as a
// power cut that kept every page leaves them: the next open takes every
// record back as the run found it, never as one of the run's own stores
// (the bytes each store replaced are put back newest first), whatever part
// of them the run kept in memory or aside, however many; and so where the
// file kept aside refuses them (its stretches journalled from memory then).
TEST_F(XbaseJournal, ARunStoringARecordOftenIsTakenBackToTheRecordAsFound) {
    constexpr uint32_t kMany = 24000;
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "kept bytes refused aside" : "kept bytes aside");
        const fs::path run = dir_.path() / (refused ? "refused" : "run");
        fs::create_directory(run);
        Make(run, kMany);
        const std::string path = (run / "T.DBF").string();
        std::vector<std::string> found(kMany + 1);
        {
            Table t;
            ASSERT_EQ(t.Open(path, {false, true}), Status::Ok);
            for (uint32_t r = 1; r <= kMany; ++r) {
                found[r].resize(t.RecordLength());
                ASSERT_TRUE(t.ReadRecordAt(r, found[r].data()));
            }
        }
        const fs::path cut = dir_.path() / (refused ? "refused-cut" : "cut");
        fs::create_directory(cut);
        struct Refuse { // for this case only
            bool was;
            explicit Refuse(bool on) : was(Journal::SetKeptWritesRefusedForTests(on)) {}
            ~Refuse() { Journal::SetKeptWritesRefusedForTests(was); }
        } refuse(refused);
        Table t;
        ASSERT_EQ(t.Open(path), Status::Ok);
        ASSERT_EQ(t.Hold(), Status::Ok);
        for (int pass = 0; pass < 3; ++pass)
            for (uint32_t r = 1; r <= kMany; ++r) {
                ASSERT_EQ(t.Go(r), Status::Ok);
                if (pass == 0) ASSERT_EQ(t.PutString(3, std::string(200, 'x')), Status::Ok);
                if (pass == 1)
                    ASSERT_EQ(t.PutString(3, std::string(50, 'x') + std::string(100, 'y')),
                              Status::Ok);
                if (pass > 0) ASSERT_EQ(t.PutInteger(1, int64_t(r) * 10 + pass), Status::Ok);
                if (pass == 2) ASSERT_EQ(t.PutString(0, "STORED" + std::to_string(r)), Status::Ok);
                ASSERT_EQ(t.Commit(), Status::Ok);
            }
        for (uint32_t r = 7; r <= kMany; r += 7) {
            ASSERT_EQ(t.Go(r), Status::Ok);
            ASSERT_EQ(t.WriteMemo(2, "rewritten " + std::to_string(r)), Status::Ok);
            ASSERT_EQ(t.Commit(), Status::Ok);
        }
        Table after;
        ASSERT_EQ(OpenCutBeforeRelease(t, run, cut, after), Status::Ok);
        ASSERT_EQ(after.PhysicalCount(), kMany);
        std::string now(after.RecordLength(), '\0');
        uint32_t changed = 0;
        for (uint32_t r = 1; r <= kMany; ++r) {
            ASSERT_TRUE(after.ReadRecordAt(r, now.data()));
            if (now != found[r] && ++changed <= 3)
                ADD_FAILURE() << "record " << r << " not as found";
        }
        EXPECT_EQ(changed, 0u);
        ASSERT_EQ(after.Go(kMany - kMany % 7), Status::Ok);
        std::string memo;
        ASSERT_EQ(after.ReadMemo(2, memo), Status::Ok);
        EXPECT_EQ(memo, "memo " + std::to_string(kMany - kMany % 7));
    }
}

// Records shorter than a step of the comparison and longer, stored into at
// their first byte of text, their last, or all of them (twice, then their
// memo rewritten): cut as above, the next open finds each as the run found
// it.
TEST_F(XbaseJournal, StoresAtEitherEndOfAShortOrLongRecordAreTakenBack) {
    int made = 0;
    for (const size_t width : {size_t(1), size_t(4), size_t(5), size_t(20), size_t(21), size_t(40)}) {
        const std::string was(width, 'a');
        for (const std::string& first :
             {"Z" + was.substr(1), was.substr(1) + "Z", std::string(width, 'Z')}) {
            SCOPED_TRACE("width " + std::to_string(width) + ", " + first);
            const fs::path run = dir_.path() / ("ends" + std::to_string(++made));
            const fs::path cut = run / "cut";
            fs::create_directories(cut);
            const std::string path = (run / "T.DBF").string();
            const std::vector<FieldDef> fields = {{"NOTE", 'M', 10, 0},
                                                  {"TEXT", 'C', uint16_t(width), 0}};
            ASSERT_EQ(Table::Create(path, fields), Status::Ok);
            std::string found;
            {
                Table t;
                ASSERT_EQ(t.Open(path, {true, false}), Status::Ok);
                for (int r = 0; r < 3; ++r) {
                    ASSERT_EQ(t.Append(), Status::Ok);
                    ASSERT_EQ(t.WriteMemo(0, "memo"), Status::Ok);
                    ASSERT_EQ(t.PutString(1, was), Status::Ok);
                }
                ASSERT_EQ(t.Close(), Status::Ok);
                ASSERT_EQ(t.Open(path, {false, true}), Status::Ok);
                found.resize(t.RecordLength());
                ASSERT_TRUE(t.ReadRecordAt(2, found.data()));
            }
            Table t;
            ASSERT_EQ(t.Open(path), Status::Ok);
            ASSERT_EQ(t.Hold(), Status::Ok);
            ASSERT_EQ(t.Go(2), Status::Ok);
            for (const std::string& text : {first, std::string(width, 'y')}) {
                ASSERT_EQ(t.PutString(1, text), Status::Ok);
                ASSERT_EQ(t.Commit(), Status::Ok);
            }
            ASSERT_EQ(t.WriteMemo(0, "rewritten"), Status::Ok);
            ASSERT_EQ(t.Commit(), Status::Ok);
            Table after;
            ASSERT_EQ(OpenCutBeforeRelease(t, run, cut, after), Status::Ok);
            std::string now(after.RecordLength(), '\0');
            ASSERT_TRUE(after.ReadRecordAt(2, now.data()));
            EXPECT_EQ(now, found);
        }
    }
}
