// A refused write of one index page, in a tree of many pages: the index is
// never left damaged with its mark cleared. Every page write of a held run's
// release, and of a run of shared appends, is failed in turn; the next open
// finds every row of the table through the index, and the check finds no
// fault. A refused append leaves no row behind.

#include "support/fulldisk.h"
#include "support/testutil.h"
#include "xbase/area.h"
#include "xbase/fileio.h"
#include "xbase/settings.h"
#include "xbase/table.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace vyn::xbase;

namespace {

constexpr int kRows = 2000;

// A name that sorts far from its neighbours' (the keys spread over every leaf).
std::string NameOf(int i, int round) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%c%05d-%02d-%07d", 'A' + (i * 7919) % 26, (i * 104729) % 99991,
                  round, i);
    return buf;
}

// For its life the temporary folder (TMPDIR) is `dir`, watched: Named()
// says whether anything got a name there since the last look.
class WatchedTempFolder {
public:
    explicit WatchedTempFolder(const fs::path& dir) {
        fs::create_directories(dir);
        if (const char* tmp = std::getenv("TMPDIR")) {
            had_ = true;
            was_ = tmp;
        }
        ::setenv("TMPDIR", dir.c_str(), 1);
        watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watch_ >= 0 && ::inotify_add_watch(watch_, dir.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
            ::close(watch_);
            watch_ = -1;
        }
    }
    ~WatchedTempFolder() {
        if (watch_ >= 0) ::close(watch_);
        if (had_)
            ::setenv("TMPDIR", was_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    WatchedTempFolder(const WatchedTempFolder&) = delete;
    WatchedTempFolder& operator=(const WatchedTempFolder&) = delete;
    bool Watching() const { return watch_ >= 0; }
    bool Named() {
        alignas(inotify_event) char events[4096];
        return ::read(watch_, events, sizeof events) > 0;
    }

private:
    std::string was_;
    bool had_ = false;
    int watch_ = -1;
};

class XbaseIndexWriteFail : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = EngineSettings();
        EngineSettings() = Settings{};
        EngineSettings().lockTimeoutMs = 2000;
        const fs::path t = dir_.path() / "template";
        fs::create_directories(t);
        const std::string path = (t / "BIG.DBF").string();
        std::vector<FieldDef> fields = {{"F_NAME", 'C', 24, 0}, {"F_NO", 'N', 8, 0}};
        ASSERT_EQ(Table::Create(path, fields), Status::Ok);
        Area a;
        ASSERT_EQ(a.Open(path, OpenMode{.exclusive = true}), Status::Ok);
        for (int i = 1; i <= kRows; ++i) {
            ASSERT_EQ(a.table().Append(), Status::Ok);
            ASSERT_EQ(a.table().PutString("F_NAME", NameOf(i, 0)), Status::Ok);
            ASSERT_EQ(a.table().PutInteger("F_NO", i), Status::Ok);
        }
        int order = 0;
        ASSERT_EQ(a.IndexTag("", "NAME", "F_NAME", "", false, false, order), Status::Ok);
        ASSERT_EQ(a.Close(), Status::Ok);
    }
    void TearDown() override { EngineSettings() = saved_; }

    // A fresh copy of the template; the table's path.
    std::string Fresh() {
        const fs::path run = dir_.path() / "run";
        fs::remove_all(run);
        fs::copy(dir_.path() / "template", run);
        return (run / "BIG.DBF").string();
    }

    // The rows read through the order NAME from its top (0 when it cannot
    // be set), and whether they came in key order.
    static uint32_t RowsInOrder(Area& a, bool& sorted) {
        sorted = true;
        if (a.SetOrder("NAME") != Status::Ok) return 0;
        uint32_t seen = 0;
        std::string last;
        for (Status s = a.GoTop(); s == Status::Ok && !a.Eof(); s = a.Skip(1), ++seen) {
            const std::string name = a.table().GetString("F_NAME");
            sorted = sorted && last <= name;
            last = name;
        }
        return seen;
    }

    // What the next open finds: the check's faults, and whether every row of
    // the table (none blank) is read through the index. Empty: all is well.
    static std::string Verify(const std::string& path, int wantRows) {
        Area a;
        if (a.Open(path, OpenMode{.exclusive = true}) != Status::Ok) return "open failed";
        std::string said;
        for (const OrderCheck& c : a.CheckOrders())
            for (const std::string& f : c.faults)
                said += c.name + ": " + f + "; ";
        const uint32_t rows = a.table().PhysicalCount();
        if (wantRows >= 0 && rows != uint32_t(wantRows))
            said += "rows " + std::to_string(rows) + " not " + std::to_string(wantRows) + "; ";
        for (uint32_t r = 1; r <= rows; ++r) {
            if (a.table().Go(r) != Status::Ok) return said + "go failed";
            if (a.table().GetString("F_NAME").empty()) {
                said += "blank row " + std::to_string(r) + "; ";
                break;
            }
        }
        if (a.SetOrder("NAME") != Status::Ok) return said + "no order";
        bool sorted = true;
        const uint32_t seen = RowsInOrder(a, sorted);
        if (!sorted) said += "index out of order; ";
        if (seen != rows)
            said += "index reads " + std::to_string(seen) + " of " + std::to_string(rows) + "; ";
        return said;
    }

    // Runs `run` with the nth write of the index failed (0: none) and
    // answers how many write steps the index saw.
    template <class Run> int WithFailedWrite(int nth, Run&& run) {
        vyntest::FailedWriteFor fail(".CDX", nth);
        run();
        return fail.Steps();
    }

    vyntest::TempDir dir_;
    Settings saved_;
};

// A held run that renames every tenth row, released with one page write of
// its index refused, then closed: the user is told, and the next open reads
// every row through the index.
TEST_F(XbaseIndexWriteFail, AHeldRunsFailedPageWriteLeavesNoDamagedIndex) {
    bool told = true;
    auto run = [&] {
        Area a;
        ASSERT_EQ(a.Open(Fresh()), Status::Ok);
        ASSERT_EQ(a.Hold(), Status::Ok);
        told = false;
        for (int i = 1; i <= kRows && !told; i += 10) {
            // A refused mark refuses the change (and the next move's commit).
            told = a.table().Go(uint32_t(i)) != Status::Ok ||
                   a.table().PutString("F_NAME", NameOf(i, 1)) != Status::Ok;
        }
        told = a.Release() != Status::Ok || told;
        told = a.Close() != Status::Ok || told;
    };
    const int steps = WithFailedWrite(0, run);
    ASSERT_EQ(Verify((dir_.path() / "run" / "BIG.DBF").string(), kRows), "");
    ASSERT_GT(steps, 20); // a tree of many pages
    int damaged = 0, untold = 0;
    for (int nth = 1; nth <= steps; ++nth) {
        told = true;
        WithFailedWrite(nth, run);
        untold += !told;
        const std::string said = Verify((dir_.path() / "run" / "BIG.DBF").string(), kRows);
        damaged += !said.empty();
        EXPECT_EQ(said, "") << "write " << nth << " of " << steps;
        EXPECT_TRUE(told) << "write " << nth << " of " << steps;
    }
    RecordProperty("writes", steps);
    EXPECT_EQ(damaged, 0);
    EXPECT_EQ(untold, 0);
}

// The same held run of a shared writer, one write of its index refused in
// turn, the writer gone: a reader that cannot write, opening before any
// writer rebuilds the index, never reads a marked index as it is. It reads
// every row through the order, in order, and leaves the index file as it
// found it. Its copy never has a name in the temporary folder (a kill would
// leave it there).
TEST_F(XbaseIndexWriteFail, AReaderThatCannotWriteNeverReadsAMarkedIndex) {
    const std::string path = (dir_.path() / "run" / "BIG.DBF").string();
    const fs::path cdx = dir_.path() / "run" / "BIG.CDX";
    auto run = [&] {
        Area a;
        ASSERT_EQ(a.Open(Fresh()), Status::Ok);
        ASSERT_EQ(a.Hold(), Status::Ok);
        for (int i = 1; i <= kRows; i += 10)
            if (a.table().Go(uint32_t(i)) != Status::Ok ||
                a.table().PutString("F_NAME", NameOf(i, 1)) != Status::Ok)
                break;
        Ignore(a.Release()); // refused or not: what the reader finds is the test
        Ignore(a.Close());
    };
    const int steps = WithFailedWrite(0, run);
    ASSERT_GT(steps, 20);
    // The reader's copies go to a temporary folder of the test's own.
    const fs::path aside = dir_.path() / "aside";
    WatchedTempFolder watched(aside);
    ASSERT_TRUE(watched.Watching());
    int marked = 0, wrong = 0;
    for (int nth = 1; nth <= steps; ++nth) {
        WithFailedWrite(nth, run);
        const std::string was = vyntest::ReadBytes(cdx);
        Area r;
        ASSERT_EQ(r.Open(path, OpenMode{.readOnly = true}), Status::Ok);
        marked += !r.Note().empty();
        bool sorted = true;
        const uint32_t seen = RowsInOrder(r, sorted);
        ASSERT_EQ(r.Close(), Status::Ok);
        const bool right = seen == uint32_t(kRows) && sorted;
        wrong += !right;
        EXPECT_TRUE(right) << "write " << nth << " of " << steps << ": " << seen << " rows";
        EXPECT_EQ(vyntest::ReadBytes(cdx), was) << "write " << nth << ": the reader wrote";
        EXPECT_TRUE(fs::is_empty(aside)) << "write " << nth << ": the reader's copy left";
        EXPECT_FALSE(watched.Named()) << "write " << nth << ": the reader's copy had a name";
    }
    std::printf("[ reader ] %d failed writes, %d left the index marked, %d read wrong\n", steps,
                marked, wrong);
    EXPECT_GT(marked, 0);
    EXPECT_EQ(wrong, 0);
}

// A reader that cannot write, meeting a single-order NTX a writer left
// marked (an older project's, on a read-only folder), builds its order in a
// copy of its own: every row in key order, the file left as it is. The
// copy never has a name in the temporary folder (a kill would leave it).
TEST_F(XbaseIndexWriteFail, AReaderThatCannotWriteBuildsAMarkedNtxForItself) {
    const fs::path folder = dir_.path() / "ntx";
    fs::create_directories(folder);
    const std::string path = (folder / "OLD.DBF").string();
    ASSERT_EQ(Table::Create(path, std::vector<FieldDef>{{"F_NAME", 'C', 8, 0}}), Status::Ok);
    {
        Area a;
        ASSERT_EQ(a.Open(path, OpenMode{.exclusive = true}, IndexKind::Ntx), Status::Ok);
        for (const char* name : {"B", "C", "A"}) {
            ASSERT_EQ(a.table().Append(), Status::Ok);
            ASSERT_EQ(a.table().PutString(0, name), Status::Ok);
        }
        int order = 0;
        ASSERT_EQ(a.Index("OLDNAME", "F_NAME", "", false, false, IndexKind::Ntx, order), Status::Ok);
        ASSERT_EQ(a.Close(), Status::Ok);
    }
    {
        // Rows the order never heard of, and the mark of a change cut short.
        Table t;
        ASSERT_EQ(t.Open(path), Status::Ok);
        for (const char* name : {"D", "0"}) {
            ASSERT_EQ(t.Append(), Status::Ok);
            ASSERT_EQ(t.PutString(0, name), Status::Ok);
        }
        ASSERT_EQ(t.Close(), Status::Ok);
        std::string ntx = vyntest::ReadBytes(folder / "OLDNAME.NTX");
        ntx.replace(1000, 4, "VYNW");
        vyntest::WriteBytes(folder / "OLDNAME.NTX", ntx);
    }
    const std::string was = vyntest::ReadBytes(folder / "OLDNAME.NTX");
    const fs::path aside = dir_.path() / "aside";
    std::vector<std::string> names;
    bool named = false;
    {
        WatchedTempFolder watched(aside);
        ASSERT_TRUE(watched.Watching());
        Area r;
        ASSERT_EQ(r.Open(path, OpenMode{.readOnly = true}, IndexKind::Ntx), Status::Ok);
        int order = 0;
        ASSERT_EQ(r.IndexOpen("OLDNAME", order), Status::Ok);
        ASSERT_EQ(r.SetOrder(order), Status::Ok);
        for (Status s = r.GoTop(); s == Status::Ok && !r.Eof(); s = r.Skip(1))
            names.push_back(r.table().GetTrimmed(0));
        ASSERT_EQ(r.Close(), Status::Ok);
        named = watched.Named();
    }
    EXPECT_EQ(names, (std::vector<std::string>{"0", "A", "B", "C", "D"}));
    EXPECT_EQ(vyntest::ReadBytes(folder / "OLDNAME.NTX"), was) << "the reader wrote";
    EXPECT_TRUE(fs::is_empty(aside)) << "the reader's copy left";
    EXPECT_FALSE(named) << "the reader's copy had a name";
}

// Shared appends one by one (each its own commit), with one write of the
// index refused in turn: an append told of the failure leaves no row, every
// other row is read through the index at the next open, and the check finds
// no fault.
TEST_F(XbaseIndexWriteFail, ASharedAppendsFailedPageWriteLeavesNoRowUnindexed) {
    constexpr int kAppends = 5;
    int refused = 0, told = 0;
    auto run = [&] {
        refused = told = 0;
        Area a;
        ASSERT_EQ(a.Open(Fresh()), Status::Ok);
        for (int i = 1; i <= kAppends; ++i) {
            if (a.table().Append() != Status::Ok) {
                ++refused;
                continue;
            }
            // A refused commit keeps the edit: the close commits it again.
            ASSERT_EQ(a.table().PutString("F_NAME", NameOf(kRows + i, 0)), Status::Ok);
            told += a.table().Commit() != Status::Ok;
        }
        told += refused;
        told += a.Close() != Status::Ok;
    };
    const int steps = WithFailedWrite(0, run);
    ASSERT_EQ(refused, 0);
    ASSERT_EQ(Verify((dir_.path() / "run" / "BIG.DBF").string(), kRows + kAppends), "");
    int damaged = 0;
    for (int nth = 1; nth <= steps; ++nth) {
        WithFailedWrite(nth, run);
        EXPECT_LE(refused, 1) << "write " << nth;
        EXPECT_GE(told, 1) << "write " << nth;
        const std::string said =
            Verify((dir_.path() / "run" / "BIG.DBF").string(), kRows + kAppends - refused);
        damaged += !said.empty();
        EXPECT_EQ(said, "") << "write " << nth << " of " << steps;
    }
    RecordProperty("writes", steps);
    EXPECT_EQ(damaged, 0);
}

} // namespace

namespace {

bool EndsWith(std::string name, std::string_view tail) {
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return name.ends_with(tail);
}

// A failure of another of the table's files is told with that file: a memo
// write on a full disk names the memo file, a refused index mark the index.
TEST_F(XbaseIndexWriteFail, AFailureNamesTheFileThatFailed) {
    const std::string path = (dir_.path() / "MEMO.DBF").string();
    std::vector<FieldDef> fields = {{"F_NAME", 'C', 24, 0}, {"F_MEMO", 'M', 10, 0}};
    ASSERT_EQ(Table::Create(path, fields), Status::Ok);
    Area a;
    ASSERT_EQ(a.Open(path), Status::Ok);
    int order = 0;
    ASSERT_EQ(a.IndexTag("", "NAME", "F_NAME", "", false, false, order), Status::Ok);
    ASSERT_EQ(a.table().Append(), Status::Ok);
    ASSERT_EQ(a.table().Commit(), Status::Ok);
    {
        vyntest::FullDiskFor full(".FPT");
        EXPECT_NE(a.table().WriteMemo("F_MEMO", std::string(4000, 'x')), Status::Ok);
    }
    EXPECT_TRUE(EndsWith(a.table().FailedFile(), "MEMO.FPT")) << a.table().FailedFile();
    EXPECT_EQ(a.table().Commit(), Status::IoError); // the edit the memo write dropped
    {
        vyntest::FailedWriteFor fail(".CDX", 1);
        EXPECT_EQ(a.table().PutString("F_NAME", "KEY"), Status::Ok);
        EXPECT_EQ(a.table().Commit(), Status::IoError);
    }
    EXPECT_TRUE(EndsWith(a.table().FailedFile(), "MEMO.CDX")) << a.table().FailedFile();
    EXPECT_EQ(a.Close(), Status::Ok); // the edit committed at the close
    EXPECT_EQ(Verify(path, 1), "");
}

} // namespace

namespace {

// One sync of one of the table's files failed in a run of key changes (or
// shared appends): the call that covers it answers IoError naming that
// file, and every later commit, release, flush and close of the run
// answers IoError too (the system reports a dropped page once: no later
// sync makes it a success). The next open reads every row through the
// index, and the check finds no fault.
// After a failed sync the session reads its orders from files aside, built
// from the table; where a failed write left an index file whose header or
// tag directory cannot be read, no copy of it opens: its orders, as the
// session read them when it opened the file (key, condition, direction,
// uniqueness), are built in a file made anew, and every order still reads
// every row it holds, in order. The file itself is left as it is.
TEST_F(XbaseIndexWriteFail, AnIndexWhoseCopyCannotBeReadIsBuiltAnewForReading) {
    struct Case {
        const char* what;
        IndexKind kind;    // of the file damaged: Cdx (the production one), Idx, Ntx
        size_t from, size; // the bytes damaged
    } cases[] = {
        {"the compound file's header", IndexKind::Cdx, 0, 512},
        {"the compound file's tag directory", IndexKind::Cdx, 1024, 512},
        {"a single-order compact file's header", IndexKind::Idx, 0, 512},
        {"an NTX's header", IndexKind::Ntx, 0, 1024},
    };
    struct Order {
        const char* name;
        uint32_t rows;
        bool descending;
    };
    // The files made anew have no name in the temporary folder (a kill
    // there leaves nothing): a folder of the test's own, watched.
    const fs::path aside = dir_.path() / "aside";
    WatchedTempFolder watched(aside);
    ASSERT_TRUE(watched.Watching());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Fresh();
        Area a;
        ASSERT_EQ(a.Open(path), Status::Ok);
        int order = 0;
        ASSERT_EQ(a.IndexTag("", "HIGH", "F_NO", "F_NO > 1500", true, false, order), Status::Ok);
        ASSERT_EQ(a.IndexTag("", "LETTER", "LEFT(F_NAME, 1)", "", false, true, order), Status::Ok);
        std::vector<Order> orders = {{"NAME", kRows, false}, {"HIGH", 500, true}, {"LETTER", 26, false}};
        if (c.kind != IndexKind::Cdx) {
            ASSERT_EQ(a.Index("BYNO", "F_NO", "", false, false, c.kind, order), Status::Ok);
            orders.push_back({"BYNO", kRows, false});
        }
        const std::string file = a.OrderFile(a.TagArea(orders.back().name));
        // A shared commit whose index mark cannot be synced: the session
        // writes no more, and reads aside from here.
        ASSERT_EQ(a.table().Go(7), Status::Ok);
        ASSERT_EQ(a.table().PutString("F_NAME", "CHANGED"), Status::Ok);
        FailSyncsForTests(1);
        const Status commit = a.table().Commit();
        FailSyncsForTests(0);
        ASSERT_EQ(commit, Status::IoError);
        std::string bytes = vyntest::ReadBytes(file);
        ASSERT_GE(bytes.size(), c.from + c.size);
        bytes.replace(c.from, c.size, std::string(c.size, '\xFF'));
        vyntest::WriteBytes(file, bytes);
        for (const Order& o : orders) {
            SCOPED_TRACE(o.name);
            ASSERT_EQ(a.SetOrder(o.name), Status::Ok);
            std::vector<std::string> keys;
            Status s = a.GoTop();
            for (; s == Status::Ok && !a.Eof(); s = a.Skip(1)) {
                const std::string key = o.name == std::string_view("LETTER")
                                            ? a.table().GetString("F_NAME").substr(0, 1)
                                            : a.table().GetString(o.name[0] == 'N' ? "F_NAME" : "F_NO");
                keys.push_back(key);
            }
            EXPECT_EQ(s, Status::Ok);
            EXPECT_EQ(keys.size(), o.rows);
            if (o.descending)
                EXPECT_TRUE(std::is_sorted(keys.rbegin(), keys.rend()));
            else
                EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
            if (o.name == std::string_view("LETTER"))
                EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
        }
        EXPECT_EQ(vyntest::ReadBytes(file), bytes) << "the session wrote the file it reads aside";
        Ignore(a.Close()); // the failed sync answers
        EXPECT_FALSE(watched.Named()) << "the file made anew had a name";
        EXPECT_TRUE(fs::is_empty(aside));
    }
}

TEST_F(XbaseIndexWriteFail, AFailedSyncFailsTheRunNamingItsFile) {
    struct Case {
        const char* what;
        bool exclusive, held, append;
        const char* file;
        int nth; // the sync of `file` that fails
    } cases[] = {
        {"shared commits, the index mark", false, false, false, "BIG.CDX", 1},
        {"shared commits, the table", false, false, false, "BIG.DBF", 1},
        {"shared appends, the journal emptied", false, false, true, "BIG.RJ$", 2},
        {"a held run, the index pages", false, true, false, "BIG.CDX", 2},
        {"a held run, the table", false, true, false, "BIG.DBF", 1},
        {"exclusive, the index pages", true, false, false, "BIG.CDX", 2},
        {"exclusive and held, the index pages", true, true, false, "BIG.CDX", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Fresh();
        std::string answers; // one letter a call: lower case Ok, upper case IoError
        std::string named;   // the file named by the first failure
        {
            Area a;
            ASSERT_EQ(a.Open(path, OpenMode{.exclusive = c.exclusive}), Status::Ok);
            vyntest::FailedSyncFor fail(c.file, c.nth);
            const auto answer = [&](char letter, Status s) {
                ASSERT_TRUE(s == Status::Ok || s == Status::IoError) << letter << int(s);
                answers += s == Status::Ok ? letter : char(letter - 'a' + 'A');
                if (s != Status::Ok && named.empty())
                    named = a.FailedFile().empty() ? a.table().FailedFile() : a.FailedFile();
            };
            if (c.held) answer('h', a.Hold());
            for (int i = 1; i <= 4; ++i) {
                Table& t = a.table();
                if (c.append) {
                    const Status s = t.Append();
                    answer('a', s);
                    if (s != Status::Ok) continue;
                    ASSERT_EQ(t.PutString("F_NAME", NameOf(kRows + i, 0)), Status::Ok);
                } else {
                    ASSERT_EQ(t.Go(uint32_t(i * 400)), Status::Ok);
                    // After a failed sync the put is refused: the commit answers it.
                    const Status put = t.PutString("F_NAME", NameOf(i, 2));
                    ASSERT_TRUE(put == Status::Ok || put == Status::IoError);
                }
                const Status s = t.Commit();
                answer('c', s);
                t.Discard();
            }
            if (c.held) answer('r', a.Release());
            answer('f', a.Flush());
            // The same session reads every row through the order, in order.
            bool sorted = true;
            EXPECT_EQ(RowsInOrder(a, sorted), a.table().PhysicalCount()) << answers;
            EXPECT_TRUE(sorted) << answers;
            answer('x', a.Close());
            EXPECT_GE(fail.Syncs(), c.nth) << answers;
        }
        const size_t first = answers.find_first_of("HACRFX");
        ASSERT_NE(first, std::string::npos) << answers;
        EXPECT_EQ(answers.find_first_of("hacrfx", first), std::string::npos) << answers;
        EXPECT_TRUE(EndsWith(named, c.file)) << named << " " << answers;
        EXPECT_EQ(Verify(path, -1), "") << answers;
    }
}

} // namespace
