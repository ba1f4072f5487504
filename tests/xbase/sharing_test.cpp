#include "support/answers.h"
#include "support/testutil.h"
#include "xbase/area.h"
#include "xbase/fileio.h"
#include "xbase/settings.h"
#include "xbase/table.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace vyn::xbase;

namespace {

class XbaseSharing : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = EngineSettings();
        EngineSettings() = Settings{};
        EngineSettings().lockTimeoutMs = 20000;
        path_ = (dir_.path() / "SHARED.DBF").string();
        std::vector<FieldDef> fields = {{"F_CODE", 'C', 12, 0},
                                        {"F_SEQ", 'N', 8, 0},
                                        {"F_NAME", 'C', 20, 0},
                                        {"F_MEMO", 'M', 10, 0}};
        ASSERT_EQ(Table::Create(path_, fields), Status::Ok);
    }
    void TearDown() override { EngineSettings() = saved_; }

    // Runs `body` in a child process; its result becomes the exit code.
    static pid_t Spawn(const std::function<int()>& body) {
        pid_t pid = fork();
        if (pid == 0) {
            int rc = 1;
            try {
                rc = body();
            } catch (...) {
                rc = 2;
            }
            _exit(rc);
        }
        return pid;
    }

    // A process that takes `byte` of `file` and lets it go again at once,
    // over and over for `seconds` (as a writer appending record after
    // record does); answers once it first has the byte (-1: it failed).
    static pid_t BusyHolder(const std::string& file, off_t byte, int seconds) {
        int ready[2];
        if (pipe(ready) != 0) return -1;
        const pid_t pid = Spawn([&] {
            const int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
            for (bool told = false; std::chrono::steady_clock::now() < end;) {
                if (!LockByte(fd, byte, F_WRLCK, 10000)) return 3;
                if (!told) told = write(ready[1], "r", 1) == 1;
                std::this_thread::sleep_for(std::chrono::milliseconds(1)); // the change
                LockByte(fd, byte, F_UNLCK, 0);
            }
            return 0;
        });
        char c = 0;
        const bool told = read(ready[0], &c, 1) == 1;
        close(ready[0]);
        close(ready[1]);
        return told ? pid : -1;
    }

    // The lock another handle holds on the byte of `file` (F_UNLCK: none);
    // `turn`: on its turn byte, where waiters wait.
    static short HeldOn(const std::string& file, off_t byte, bool turn = false) {
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = byte + (turn ? off_t(1) << 32 : 0);
        fl.l_len = 1;
        const bool asked = fcntl(fd, F_OFD_GETLK, &fl) == 0;
        close(fd);
        return asked ? fl.l_type : short(F_UNLCK);
    }
    static bool TurnHeld(const std::string& file, off_t byte) {
        return HeldOn(file, byte, true) != F_UNLCK;
    }

    // A process that waits for `byte` of `file` as `type` while `holder`
    // has it, stopped (as by Ctrl+Z or a debugger) in its wait or, with
    // `given`, right after it was given the byte, still holding its turn.
    struct StoppedWaiter {
        pid_t pid = -1;
        ~StoppedWaiter() {
            if (pid <= 0) return;
            kill(pid, SIGKILL);
            Wait(pid);
        }
    };
    static void StopWaiter(StoppedWaiter& w, const std::string& file, off_t byte, short type,
                           bool given) {
        const int holder = open(file.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_TRUE(LockByte(holder, byte, F_WRLCK, 1000));
        struct Closer {
            int fd;
            ~Closer() { close(fd); }
        } closer{holder};
        w.pid = Spawn([&] {
            if (given) SetTurnHeldHookForTests([] { raise(SIGSTOP); });
            // A reader as a read-only table opens its index.
            const int fd = open(file.c_str(), (type == F_RDLCK ? O_RDONLY : O_RDWR) | O_CLOEXEC);
            return LockByte(fd, byte, type, 60000) ? 0 : 3;
        });
        while (!TurnHeld(file, byte))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Not given: stopped before the holder lets go (not on its way out
        // of the wait with the lock).
        if (given) EXPECT_TRUE(LockByte(holder, byte, F_UNLCK, 0));
        if (!given) ASSERT_EQ(kill(w.pid, SIGSTOP), 0);
        int status = 0;
        ASSERT_EQ(waitpid(w.pid, &status, WUNTRACED), w.pid);
        ASSERT_TRUE(WIFSTOPPED(status));
        if (!given) EXPECT_TRUE(LockByte(holder, byte, F_UNLCK, 0));
    }

    // A live waiter has its turn against a holder that takes the byte again
    // at once, three times, each well within its time-out.
    static void LiveWaiterHasItsTurn(const std::string& file, off_t byte) {
        const pid_t busy = BusyHolder(file, byte, 1);
        ASSERT_GT(busy, 0);
        const int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
        for (int turn = 0; turn < 3; ++turn) {
            EXPECT_TRUE(LockByte(fd, byte, F_WRLCK, 1500)) << "turn " << turn;
            EXPECT_TRUE(LockByte(fd, byte, F_UNLCK, 0));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        close(fd);
        EXPECT_EQ(Wait(busy), 0);
    }

    // The table with a CODE tag on F_CODE and the records of `codes`;
    // answers the index's path.
    std::string IndexByCode(std::initializer_list<const char*> codes = {}) {
        Area a;
        int order = 0;
        EXPECT_EQ(a.Open(path_, OpenMode{true, false}), Status::Ok);
        EXPECT_EQ(a.IndexTag("", "CODE", "F_CODE", "", false, false, order), Status::Ok);
        for (const char* code : codes) {
            EXPECT_EQ(a.table().Append(), Status::Ok);
            EXPECT_EQ(a.table().PutString("F_CODE", code), Status::Ok);
            EXPECT_EQ(a.table().Commit(), Status::Ok);
        }
        EXPECT_EQ(a.Close(), Status::Ok);
        return (dir_.path() / "SHARED.CDX").string();
    }

    static int Wait(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static std::string MemoText(const std::string& code, int seq) {
        return code + "/" + std::to_string(seq) +
               std::string(static_cast<size_t>(seq % 7) * 50, '#');
    }

    vyntest::TempDir dir_;
    std::string path_;
    Settings saved_;
};

std::string Trim(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

} // namespace

TEST_F(XbaseSharing, OpenModesConflictAcrossHandlesAndProcesses) {
    Table a, b;
    ASSERT_EQ(a.Open(path_), Status::Ok);
    EXPECT_EQ(b.Open(path_), Status::Ok); // shared + shared
    ASSERT_EQ(b.Close(), Status::Ok);
    EXPECT_EQ(b.Open(path_, {.exclusive = true}), Status::InUse);
    ASSERT_EQ(a.Close(), Status::Ok);
    ASSERT_EQ(a.Open(path_, {.exclusive = true}), Status::Ok);
    EXPECT_EQ(b.Open(path_), Status::InUse);
    EXPECT_EQ(b.Open(path_, {.exclusive = false, .readOnly = true}), Status::InUse);
    // Nor can the table be created anew under an open handle.
    std::vector<FieldDef> other = {{"F_X", 'C', 1, 0}};
    EXPECT_EQ(Table::Create(path_, other), Status::InUse);
    EXPECT_EQ(a.FieldCount(), 4);
    ASSERT_EQ(a.Close(), Status::Ok);

    // Another process holding the table shared keeps an exclusive open out.
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    pid_t pid = Spawn([&] {
        Table t;
        if (t.Open(path_) != Status::Ok) return 3;
        char c = 'r';
        if (write(toParent[1], &c, 1) != 1 || read(toChild[0], &c, 1) != 1) return 4;
        return 0;
    });
    char c;
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    EXPECT_EQ(a.Open(path_, {.exclusive = true}), Status::InUse);
    EXPECT_EQ(a.Open(path_), Status::Ok);
    ASSERT_EQ(a.Close(), Status::Ok);
    ASSERT_EQ(write(toChild[1], &c, 1), 1);
    EXPECT_EQ(Wait(pid), 0);
    EXPECT_EQ(a.Open(path_, {.exclusive = true}), Status::Ok); // free again
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]})
        close(fd);
}

TEST_F(XbaseSharing, ForkedAppendersLoseNothing) {
    constexpr int kProcs = 4, kEach = 150;
    std::vector<pid_t> pids;
    for (int p = 0; p < kProcs; ++p) {
        pids.push_back(Spawn([&, p] {
            Table t;
            if (t.Open(path_) != Status::Ok) return 3;
            std::string code = "P" + std::to_string(p);
            for (int i = 1; i <= kEach; ++i) {
                if (t.Append() != Status::Ok || t.PutString("F_CODE", code) != Status::Ok ||
                    t.PutInteger("F_SEQ", i) != Status::Ok ||
                    t.WriteMemo("F_MEMO", MemoText(code, i)) != Status::Ok ||
                    t.Commit() != Status::Ok)
                    return 4;
            }
            return t.Close() == Status::Ok ? 0 : 5;
        }));
    }
    for (pid_t pid : pids)
        EXPECT_EQ(Wait(pid), 0);

    Table t;
    ASSERT_EQ(t.Open(path_), Status::Ok);
    EXPECT_EQ(t.PhysicalCount(), uint32_t(kProcs * kEach));
    std::map<std::pair<std::string, int>, int> seen;
    for (MUST_OK(t.GoTop()); !t.Eof(); MUST_OK(t.Skip())) {
        std::string code = Trim(t.GetString("F_CODE"));
        int seq = static_cast<int>(t.GetInteger("F_SEQ"));
        std::string memo;
        ASSERT_EQ(t.ReadMemo("F_MEMO", memo), Status::Ok);
        EXPECT_EQ(memo, MemoText(code, seq)) << t.RecNo();
        seen[{code, seq}]++;
    }
    EXPECT_EQ(seen.size(), size_t(kProcs * kEach));
    for (const auto& [key, n] : seen)
        EXPECT_EQ(n, 1) << key.first << " " << key.second;
}

TEST_F(XbaseSharing, ForkedWritersOfOneRecordLoseNoUpdate) {
    {
        Table t;
        ASSERT_EQ(t.Open(path_), Status::Ok);
        ASSERT_EQ(t.Append(), Status::Ok);
        ASSERT_EQ(t.PutInteger("F_SEQ", 0), Status::Ok);
        ASSERT_EQ(t.Commit(), Status::Ok);
    }
    constexpr int kProcs = 3, kEach = 100;
    std::vector<pid_t> pids;
    for (int p = 0; p < kProcs; ++p) {
        pids.push_back(Spawn([&, p] {
            Table t;
            if (t.Open(path_) != Status::Ok) return 3;
            for (int i = 1; i <= kEach; ++i) {
                // Counter: read under the lock, then write.
                if (t.Lock(1) != Status::Ok || t.Go(1) != Status::Ok) return 4;
                if (t.PutInteger("F_SEQ", t.GetInteger("F_SEQ") + 1) != Status::Ok ||
                    t.Unlock(1) != Status::Ok)
                    return 5;
                // Each process's own field, written without an explicit lock:
                // the automatic lock and re-read keep the other fields intact.
                if (t.Go(1) != Status::Ok) return 6;
                Status s = p == 0   ? t.PutString("F_CODE", "C" + std::to_string(i))
                           : p == 1 ? t.PutString("F_NAME", "N" + std::to_string(i))
                                    : t.WriteMemo("F_MEMO", "M" + std::to_string(i));
                if (s != Status::Ok || t.Commit() != Status::Ok) return 7;
            }
            return 0;
        }));
    }
    for (pid_t pid : pids)
        EXPECT_EQ(Wait(pid), 0);
    Table t;
    ASSERT_EQ(t.Open(path_), Status::Ok);
    ASSERT_EQ(t.Go(1), Status::Ok);
    EXPECT_EQ(t.GetInteger("F_SEQ"), kProcs * kEach);
    EXPECT_EQ(Trim(t.GetString("F_CODE")), "C" + std::to_string(kEach));
    EXPECT_EQ(Trim(t.GetString("F_NAME")), "N" + std::to_string(kEach));
    std::string memo;
    ASSERT_EQ(t.ReadMemo("F_MEMO", memo), Status::Ok);
    EXPECT_EQ(memo, "M" + std::to_string(kEach));
}

TEST_F(XbaseSharing, KillInTheMiddleOfWritingLeavesAReadableTable) {
    for (bool exclusive : {false, true}) {
        ASSERT_EQ(Table::Create(path_, std::vector<FieldDef>{{"F_CODE", 'C', 12, 0},
                                                             {"F_SEQ", 'N', 8, 0},
                                                             {"F_MEMO", 'M', 10, 0}}),
                  Status::Ok);
        pid_t pid = Spawn([&] {
            Table t;
            if (t.Open(path_, {.exclusive = exclusive}) != Status::Ok) return 3;
            for (int i = 1;; ++i) {
                if (t.Append() != Status::Ok || t.PutString("F_CODE", "K") != Status::Ok ||
                    t.PutInteger("F_SEQ", i) != Status::Ok ||
                    t.WriteMemo("F_MEMO", MemoText("K", i)) != Status::Ok ||
                    t.Commit() != Status::Ok)
                    return 4;
                if (exclusive && i % 50 == 0 && t.Flush() != Status::Ok) return 5;
            }
        });
        // Let it write a while, then kill it wherever it is.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            std::error_code ec;
            if (fs::file_size(path_, ec) > 40000) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        kill(pid, SIGKILL);
        Wait(pid);

        Table t;
        ASSERT_EQ(t.Open(path_, {.exclusive = true}), Status::Ok) << exclusive;
        uint32_t n = t.PhysicalCount();
        EXPECT_GT(n, 100u) << exclusive;
        // Header and file agree after the open.
        EXPECT_EQ(fs::file_size(path_), t.HeaderLength() + uint64_t(n) * t.RecordLength() + 1);
        uint32_t committed = 0;
        for (uint32_t r = 1; r <= n; ++r) {
            ASSERT_EQ(t.Go(r), Status::Ok);
            int seq = static_cast<int>(t.GetInteger("F_SEQ"));
            if (seq == 0) {
                EXPECT_GE(r + 1, n) << "only the record being written may be blank";
                continue;
            }
            EXPECT_EQ(seq, static_cast<int>(r));
            std::string memo;
            ASSERT_EQ(t.ReadMemo("F_MEMO", memo), Status::Ok) << r;
            if (r + 1 < n) {
                EXPECT_EQ(memo, MemoText("K", seq)) << r;
            }
            ++committed;
        }
        EXPECT_GT(committed, 100u);
        // And it takes new records.
        ASSERT_EQ(t.Append(), Status::Ok);
        ASSERT_EQ(t.WriteMemo("F_MEMO", "after"), Status::Ok);
        ASSERT_EQ(t.Close(), Status::Ok);
    }
}

TEST_F(XbaseSharing, HeaderCountGivesWayToTheWholeRecords) {
    {
        Table t;
        ASSERT_EQ(t.Open(path_), Status::Ok);
        for (int i = 1; i <= 5; ++i) {
            ASSERT_EQ(t.Append(), Status::Ok);
            ASSERT_EQ(t.PutInteger("F_SEQ", i), Status::Ok);
        }
    }
    auto setCount = [&](uint32_t n) {
        std::fstream f(path_, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4);
        char b[4] = {char(n), char(n >> 8), char(n >> 16), char(n >> 24)};
        f.write(b, 4);
    };
    Table probe;
    ASSERT_EQ(probe.Open(path_), Status::Ok);
    uint64_t recLen = probe.RecordLength(), headerLen = probe.HeaderLength();
    ASSERT_EQ(probe.Close(), Status::Ok);
    struct Case {
        const char* what;
        uint32_t headerCount;
        uint64_t fileSize; // 0: leave
        uint32_t expected;
    } cases[] = {
        {"count too high", 9, 0, 5},
        {"count too low", 2, 0, 5},
        {"half a record at the end", 5, headerLen + 4 * recLen + recLen / 2, 4},
        {"no records at all", 3, headerLen, 0},
    };
    for (const Case& c : cases) {
        setCount(c.headerCount);
        if (c.fileSize) fs::resize_file(path_, c.fileSize);
        Table t;
        ASSERT_EQ(t.Open(path_), Status::Ok) << c.what;
        EXPECT_EQ(t.PhysicalCount(), c.expected) << c.what;
        uint32_t n = 0;
        for (MUST_OK(t.GoTop()); !t.Eof(); MUST_OK(t.Skip())) {
            EXPECT_EQ(t.GetInteger("F_SEQ"), ++n) << c.what;
        }
        EXPECT_EQ(n, c.expected) << c.what;
    }
}

// A process that lets an index lock byte go and takes it again at once for
// its next change (as a writer appending record after record does) still
// lets a waiting process have it in turn, each time, well within the
// waiter's time-out; the waiter's time-out still holds against a holder
// that keeps the byte.
TEST_F(XbaseSharing, ALockTakenAgainAtOnceStillLetsAWaiterHaveIt) {
    const std::string file = (dir_.path() / "LOCKS.CDX").string();
    std::ofstream(file) << "x";
    constexpr off_t kByte = 0x7FFFFFFE;
    const pid_t holder = BusyHolder(file, kByte, 4);
    ASSERT_GT(holder, 0);
    const int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (int turn = 0; turn < 5; ++turn) {
        ASSERT_TRUE(LockByte(fd, kByte, F_WRLCK, 1500)) << "turn " << turn;
        EXPECT_TRUE(LockByte(fd, kByte, F_UNLCK, 0));
        // Asked while the holder has it, right after: a time-out answers false.
        if (turn == 4) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const int other = open(file.c_str(), O_RDWR | O_CLOEXEC);
            ASSERT_TRUE(LockByte(other, kByte, F_WRLCK, 1500));
            EXPECT_FALSE(LockByte(fd, kByte, F_WRLCK, 100));
            close(other);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    close(fd);
    EXPECT_EQ(Wait(holder), 0);
}

// A waiter that is stopped while it waits (a suspended terminal, a
// debugger) keeps its place in the line but no one from a free lock: once
// the holder lets go, another handle opens the table, reads it through its
// index and changes it within the usual lock time-out, whichever of the
// index's lock bytes (the page lock, the writer's byte) the stopped one
// waits for; and a live waiter still has its turn against a holder that
// takes the byte again at once.
TEST_F(XbaseSharing, AStoppedWaiterKeepsNoOneFromAFreeLock) {
    constexpr off_t kPageByte = 0x7FFFFFFE, kWriterByte = 0x7FFFFFFD;
    const std::string cdx = IndexByCode();
    EngineSettings().lockTimeoutMs = 3000;
    int records = 0;
    for (const off_t byte : {kPageByte, kWriterByte}) {
        SCOPED_TRACE(byte == kPageByte ? "page lock" : "writer's byte");
        StoppedWaiter stopped;
        StopWaiter(stopped, cdx, byte, F_WRLCK, false);

        Area a;
        ASSERT_EQ(a.Open(path_, OpenMode{false, false}), Status::Ok);
        ASSERT_EQ(a.SetOrder("CODE"), Status::Ok);
        EXPECT_EQ(a.Seek("NONE"), false);
        ASSERT_EQ(a.table().Append(), Status::Ok);
        ASSERT_EQ(a.table().PutString("F_CODE", "C" + std::to_string(++records)), Status::Ok);
        ASSERT_EQ(a.table().Commit(), Status::Ok);
        ASSERT_EQ(a.Close(), Status::Ok);

        LiveWaiterHasItsTurn(cdx, byte);
    }
    Area a;
    ASSERT_EQ(a.Open(path_, OpenMode{false, true}), Status::Ok);
    ASSERT_EQ(a.SetOrder("CODE"), Status::Ok);
    EXPECT_TRUE(a.Seek("C1"));
    EXPECT_TRUE(a.Seek("C2"));
}

// A waiter stopped in its wait costs the others one grace in all, not one
// per lock: a shared open, a walk through the index and a change, twenty
// times over by another handle, wait out the stopped waiter's grace at
// most once; and a live waiter that comes meanwhile still has its turn.
TEST_F(XbaseSharing, AStoppedWaiterCostsOneGraceInAll) {
    constexpr off_t kPageByte = 0x7FFFFFFE;
    const std::string cdx = IndexByCode();
    EngineSettings().lockTimeoutMs = 3000;
    StoppedWaiter stopped;
    StopWaiter(stopped, cdx, kPageByte, F_WRLCK, false);

    const uint64_t graces = TurnGraceCount();
    for (int i = 1; i <= 20; ++i) {
        Area a;
        ASSERT_EQ(a.Open(path_, OpenMode{false, false}), Status::Ok);
        ASSERT_EQ(a.SetOrder("CODE"), Status::Ok);
        EXPECT_EQ(a.Seek("C" + std::to_string(i)), false);
        ASSERT_EQ(a.table().Append(), Status::Ok);
        ASSERT_EQ(a.table().PutString("F_CODE", "C" + std::to_string(i)), Status::Ok);
        ASSERT_EQ(a.table().Commit(), Status::Ok);
        int walked = 0;
        for (MUST_OK(a.GoTop()); !a.table().Eof(); MUST_OK(a.Skip()))
            ++walked;
        EXPECT_EQ(walked, i);
        ASSERT_EQ(a.Close(), Status::Ok);
    }
    EXPECT_LE(TurnGraceCount() - graces, 1u);

    LiveWaiterHasItsTurn(cdx, kPageByte);
}

// A waiter stopped just after it was given the byte as a reader keeps no
// other reader out (a writer it does, as any reader holding the byte
// would), and costs them one grace in all.
TEST_F(XbaseSharing, AStoppedReaderKeepsNoReaderOut) {
    constexpr off_t kPageByte = 0x7FFFFFFE;
    const std::string cdx = IndexByCode({"B", "A", "C"});
    EngineSettings().lockTimeoutMs = 1000;
    StoppedWaiter stopped;
    StopWaiter(stopped, cdx, kPageByte, F_RDLCK, true);
    ASSERT_EQ(HeldOn(cdx, kPageByte), F_RDLCK);
    ASSERT_TRUE(TurnHeld(cdx, kPageByte));

    const uint64_t graces = TurnGraceCount();
    const int fd = open(cdx.c_str(), O_RDONLY | O_CLOEXEC);
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(LockByte(fd, kPageByte, F_RDLCK, 1000)) << i;
        EXPECT_TRUE(LockByte(fd, kPageByte, F_UNLCK, 0));
    }
    for (int i = 0; i < 5; ++i) {
        Area a;
        ASSERT_EQ(a.Open(path_, OpenMode{false, true}), Status::Ok) << i;
        ASSERT_EQ(a.SetOrder("CODE"), Status::Ok);
        EXPECT_TRUE(a.Seek("B"));
        std::string codes;
        for (MUST_OK(a.GoTop()); !a.table().Eof(); MUST_OK(a.Skip()))
            codes += Trim(a.table().GetString("F_CODE"));
        EXPECT_EQ(codes, "ABC");
    }
    EXPECT_LE(TurnGraceCount() - graces, 1u);
    close(fd);
    const int writer = open(cdx.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_FALSE(LockByte(writer, kPageByte, F_WRLCK, 200));
    close(writer);
}

// Two users open a table whose index is missing (none, an empty or zeroed
// file a cut left, or only a cut build's aside file), build the tag it
// lacks at the same moment and append rows: every row is found by the tag.
TEST_F(XbaseSharing, TwoUsersBuildingOneIndexLoseNoRow) {
    constexpr int kBase = 1000, kEach = 50, kTries = 6;
    const std::string cdx = (dir_.path() / "SHARED.CDX").string();
    const std::vector<std::pair<const char*, std::function<void()>>> starts = {
        {"no index", [] {}},
        {"empty index", [&] { std::ofstream f(cdx, std::ios::binary); }},
        {"zeroed index", [&] { std::ofstream(cdx, std::ios::binary) << std::string(8192, '\0'); }},
        {"aside file left",
         [&] {
             std::ofstream((dir_.path() / ".SHARED.CDX.a1B2c3").string(), std::ios::binary)
                 << std::string(1536, 'x');
         }},
    };
    int bad = 0, all = 0;
    std::string first;
    for (const auto& [name, start] : starts)
        for (int t = 0; t < kTries; ++t) {
            SCOPED_TRACE(std::string(name) + " try " + std::to_string(t));
            for (const auto& e : fs::directory_iterator(dir_.path()))
                fs::remove(e.path());
            std::vector<FieldDef> fields = {
                {"F_CODE", 'C', 12, 0}, {"F_SEQ", 'N', 8, 0}, {"F_NAME", 'C', 20, 0}};
            ASSERT_EQ(Table::Create(path_, fields), Status::Ok);
            {
                Table base;
                ASSERT_EQ(base.Open(path_, {.exclusive = true}), Status::Ok);
                for (int i = 1; i <= kBase; ++i) {
                    ASSERT_EQ(base.Append(), Status::Ok);
                    ASSERT_EQ(base.PutString("F_CODE", "B" + std::to_string(i)), Status::Ok);
                }
                ASSERT_EQ(base.Close(), Status::Ok);
            }
            start();
            // Both open the table before either builds, as two users at
            // once do; then each builds the tag its open did not find.
            int ready[2], go[2];
            ASSERT_EQ(pipe(ready), 0);
            ASSERT_EQ(pipe(go), 0);
            std::vector<pid_t> pids;
            for (int p = 0; p < 2; ++p)
                pids.push_back(Spawn([&, p] {
                    Area a;
                    if (a.Open(path_) != Status::Ok) return 3;
                    char c = 'r';
                    if (write(ready[1], &c, 1) != 1 || read(go[0], &c, 1) != 1) return 4;
                    int order = 0;
                    if (a.TagArea("CODE") == 0 &&
                        a.IndexTag("", "CODE", "F_CODE", "", false, false, order) != Status::Ok)
                        return 5;
                    if (a.Hold() != Status::Ok) return 6; // the rows in one run
                    for (int i = 1; i <= kEach; ++i) {
                        if (a.table().Append() != Status::Ok ||
                            a.table().PutString("F_CODE", "P" + std::to_string(p) + "-" +
                                                              std::to_string(i)) != Status::Ok ||
                            !Done(a.table().Commit()))
                            return 7;
                    }
                    return a.Release() == Status::Ok && a.Close() == Status::Ok ? 0 : 8;
                }));
            char c = 0;
            for (int p = 0; p < 2; ++p)
                ASSERT_EQ(read(ready[0], &c, 1), 1);
            ASSERT_EQ(write(go[1], "gg", 2), 2);
            for (pid_t pid : pids)
                EXPECT_EQ(Wait(pid), 0);
            for (int fd : {ready[0], ready[1], go[0], go[1]})
                close(fd);

            ++all;
            Area a;
            ASSERT_EQ(a.Open(path_), Status::Ok);
            EXPECT_EQ(a.table().PhysicalCount(), uint32_t(kBase + 2 * kEach));
            std::string fault = a.TagArea("CODE") == 0 ? "no tag CODE" : "";
            for (const OrderCheck& oc : a.CheckOrders()) {
                if (oc.keys != uint64_t(kBase + 2 * kEach))
                    fault += oc.name + ": " + std::to_string(oc.keys) + " keys; ";
                for (const std::string& f : oc.faults)
                    fault += oc.name + ": " + f + "; ";
            }
            if (!fault.empty() && ++bad == 1) first = std::string(name) + ": " + fault;
            // The build swept what a cut left.
            for (const auto& e : fs::directory_iterator(dir_.path()))
                EXPECT_FALSE(e.path().filename().string().starts_with(".SHARED.CDX.")) << e.path();
        }
    EXPECT_EQ(bad, 0) << bad << " of " << all << " tries lost rows; first: " << first;
}

// While another user has the index open, a tag is not added under it: the
// build waits out the lock time-out and is refused, the file as it was;
// once that user has closed it, the tag is built and finds every row.
TEST_F(XbaseSharing, ATagIsAddedOnlyWhereNoOtherUserHasTheIndexOpen) {
    Area first, second;
    int order = 0;
    ASSERT_EQ(first.Open(path_), Status::Ok);
    ASSERT_EQ(first.IndexTag("", "CODE", "F_CODE", "", false, false, order), Status::Ok);
    ASSERT_EQ(second.Open(path_), Status::Ok);
    ASSERT_EQ(second.TagArea("CODE"), 1);
    EngineSettings().lockTimeoutMs = 300;
    EXPECT_EQ(second.IndexTag("", "NAME", "F_NAME", "", false, false, order), Status::LockFailed);
    EXPECT_EQ(second.TagArea("CODE"), 1); // its index open again as it was
    EXPECT_EQ(second.TagArea("NAME"), 0);
    // A work file of its own is built at once beside the other's index.
    const std::string work = (dir_.path() / "WORK.CDX").string();
    EXPECT_EQ(second.IndexTag(work, "BYNAME", "F_NAME", "", false, false, order), Status::Ok);
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(first.table().Append(), Status::Ok);
        ASSERT_EQ(first.table().PutString("F_CODE", "A" + std::to_string(i)), Status::Ok);
        ASSERT_EQ(first.table().PutString("F_NAME", "N" + std::to_string(i)), Status::Ok);
        ASSERT_TRUE(Done(first.table().Commit()));
    }
    ASSERT_EQ(first.Close(), Status::Ok);
    ASSERT_EQ(second.IndexTag("", "NAME", "F_NAME", "", false, false, order), Status::Ok);
    ASSERT_EQ(second.table().Append(), Status::Ok);
    ASSERT_EQ(second.table().PutString("F_CODE", "A4"), Status::Ok);
    ASSERT_EQ(second.table().PutString("F_NAME", "N4"), Status::Ok);
    ASSERT_TRUE(Done(second.table().Commit()));
    ASSERT_EQ(second.Close(), Status::Ok);
    Area a;
    ASSERT_EQ(a.Open(path_), Status::Ok);
    const std::vector<OrderCheck> checks = a.CheckOrders();
    ASSERT_EQ(checks.size(), 2u);
    for (const OrderCheck& oc : checks) {
        EXPECT_EQ(oc.keys, 4u) << oc.name;
        EXPECT_TRUE(oc.faults.empty()) << oc.name << ": " << oc.faults.front();
    }
}

namespace {

// Every order of the table at `path` holds `rows` keys and no fault.
std::string OrdersHold(const std::string& path, uint32_t rows) {
    Area a;
    if (a.Open(path) != Status::Ok) return "open failed";
    std::string fault;
    if (a.table().PhysicalCount() != rows)
        fault += "rows " + std::to_string(a.table().PhysicalCount()) + "; ";
    for (const OrderCheck& oc : a.CheckOrders()) {
        if (oc.keys != rows) fault += oc.name + ": " + std::to_string(oc.keys) + " keys; ";
        for (const std::string& f : oc.faults)
            fault += oc.name + ": " + f + "; ";
    }
    return fault;
}

bool AppendCodes(Area& a, const std::string& prefix, int n) {
    for (int i = 1; i <= n; ++i)
        if (a.table().Append() != Status::Ok ||
            a.table().PutString("F_CODE", prefix + std::to_string(i)) != Status::Ok ||
            a.table().PutString("F_NAME", prefix + std::to_string(i)) != Status::Ok ||
            !Done(a.table().Commit()))
            return false;
    return true;
}

} // namespace

// A user who needs the tag another user has just built takes the finished
// tag at once, while that user keeps the table open (the lock alone, which
// a build asks for, would not be had until they leave).
TEST_F(XbaseSharing, ATagAnotherUserBuiltIsTakenWhileTheyKeepTheTableOpen) {
    Area second, first;
    ASSERT_EQ(second.Open(path_), Status::Ok); // before any index
    ASSERT_EQ(first.Open(path_), Status::Ok);
    int order = 0;
    ASSERT_EQ(first.IndexTag("", "CODE", "F_CODE", "", false, false, order), Status::Ok);
    ASSERT_TRUE(AppendCodes(first, "A", 3));
    EngineSettings().lockTimeoutMs = 300;
    EXPECT_EQ(second.IndexTag("", "CODE", "F_CODE", "", false, false, order), Status::Ok);
    EXPECT_EQ(second.IndexOrd(), order);
    EXPECT_GT(order, 0);
    EXPECT_TRUE(second.SeekExact("A2"));
    // Asked with another key, the tag is not taken: that build waits.
    EXPECT_EQ(second.IndexTag("", "CODE", "F_NAME", "", false, false, order), Status::LockFailed);
    ASSERT_EQ(first.Close(), Status::Ok);
    ASSERT_EQ(second.Close(), Status::Ok);
    EXPECT_EQ(OrdersHold(path_, 3), "");
}

// The ways around the index lock: a user who opened the table before any
// index existed and writes after another user built one, in single commits
// and in a held run, and a user who opened the production index as an
// extra file, while another adds a tag. No row is missing from any order.
TEST_F(XbaseSharing, NoUsersRowIsMissingFromAnIndexBuiltBesideThem) {
    int order = 0;
    {
        Area early, builder;
        ASSERT_EQ(early.Open(path_), Status::Ok); // no index yet
        ASSERT_EQ(builder.Open(path_), Status::Ok);
        ASSERT_EQ(builder.IndexTag("", "CODE", "F_CODE", "", false, false, order), Status::Ok);
        ASSERT_TRUE(AppendCodes(early, "E", 20));
        ASSERT_TRUE(AppendCodes(builder, "B", 5));
        ASSERT_EQ(early.Hold(), Status::Ok);
        ASSERT_TRUE(AppendCodes(early, "R", 20));
        ASSERT_EQ(early.Release(), Status::Ok);
        ASSERT_EQ(builder.Close(), Status::Ok);
        ASSERT_EQ(early.Close(), Status::Ok);
    }
    EXPECT_EQ(OrdersHold(path_, 45), "");
    {
        Area extra, builder;
        ASSERT_EQ(extra.Open(path_, {}, IndexKind::Cdx, false), Status::Ok);
        ASSERT_EQ(extra.IndexOpen("SHARED.CDX", order), Status::Ok);
        ASSERT_EQ(builder.Open(path_), Status::Ok);
        EngineSettings().lockTimeoutMs = 300;
        const Status built = builder.IndexTag("", "NAME", "F_NAME", "", false, false, order);
        ASSERT_TRUE(AppendCodes(extra, "X", 20));
        ASSERT_EQ(extra.Close(), Status::Ok);
        if (built != Status::Ok) { // it waited for the other: built now
            EXPECT_EQ(built, Status::LockFailed);
            EXPECT_EQ(builder.IndexTag("", "NAME", "F_NAME", "", false, false, order), Status::Ok);
        }
        ASSERT_EQ(builder.Close(), Status::Ok);
    }
    EXPECT_EQ(OrdersHold(path_, 65), "");
}
