// Kill points: a fixed, seeded run of appends, edits, memo rewrites,
// deletes, recalls, discards, packs and a zap on a table with three tags (one
// with FOR, one unique) and memos is killed at the k-th write step of the
// engine, for a sweep of k, in shared and in exclusive mode. After each kill
// the table is reopened: it must hold the state after the last finished step
// of the run or after the one under way (a shared append may also have left
// its blank record), every memo exactly, and every order must pass the check
// and find every record by seeking its key.
//
// The suite runs about a hundred points of the sweep per mode;
// VYN_KILL_SWEEP=full runs every point. The held mode is the shared one run
// as long runs are: the table held (Area::Hold) over groups of operations,
// released and taken again between groups and around packs. Both print the counts.
// VYN_KILL_AT=k runs point k alone (VYN_KILL_DEBUG=1 adds the first fault of
// each order to the failure).
//
// A second sweep kills a long run as calculations run it: two tables (each
// with a CDX and memos) held together for 200 record changes and released,
// killed at its write steps; every table must come back with every change
// committed before the kill, whole memos and sound orders. Processes of the
// test's own stand by meanwhile: a writer waits and times out, a reader sees
// whole records. After every kill the CDX files' free-page lists are walked:
// no page listed twice or listed while a tree holds it.

#include "xbase/area.h"
#include "xbase/cdx.h"
#include "xbase/fileio.h"
#include "xbase/settings.h"

#include "support/testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>

using namespace vyn::xbase;
namespace fs = std::filesystem;

namespace {

struct Rec {
    std::string code;
    int seq = 0;
    bool flag = false;
    bool deleted = false;
    std::string memo;
    bool operator==(const Rec&) const = default;
};
using State = std::vector<Rec>;

enum class Kind { Append, Edit, Memo, Delete, Recall, Discard, Pack, Zap };

struct Op {
    Kind kind = Kind::Append;
    uint32_t recno = 0;
    Rec rec; // Append and Edit: the new values; Memo: the new text
};

std::string Str6(int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%6d", v);
    return b;
}

std::string Pad(std::string s, size_t w) {
    s.resize(w, ' ');
    return s;
}

// The run: `initial` records, then `count` operations drawn from a seed.
struct KillRun {
    std::vector<Op> ops;
    std::vector<State> states; // states[i]: after i operations

    // `renumber`: packs and a zap among the operations.
    explicit KillRun(uint32_t seed, int initial, int count, bool renumber = true) {
        std::mt19937 rng(seed);
        auto memo = [&](int i) {
            size_t len = rng() % 5 == 0 ? 0 : rng() % 400;
            std::string m = "m" + std::to_string(i) + "/";
            while (m.size() < len)
                m += char('a' + (m.size() + size_t(i)) % 26);
            return len == 0 ? std::string() : m;
        };
        auto fresh = [&](int i) {
            Rec r;
            r.code = "C" + std::to_string(rng() % 12);
            r.seq = int(rng() % 100000);
            r.flag = rng() % 2 == 0;
            r.memo = memo(i);
            return r;
        };
        State s;
        for (int i = 0; i < initial; ++i)
            s.push_back(fresh(-i));
        states.push_back(s);
        for (int i = 1; i <= count; ++i) {
            Op op;
            unsigned pick = rng() % 100;
            if (renumber && (i == count * 2 / 5 || i == count * 9 / 10))
                op.kind = Kind::Pack;
            else if (renumber && i == count * 3 / 5)
                op.kind = Kind::Zap;
            else if (s.empty() || pick < 28)
                op.kind = Kind::Append;
            else if (pick < 48)
                op.kind = Kind::Edit;
            else if (pick < 63)
                op.kind = Kind::Memo;
            else if (pick < 75)
                op.kind = Kind::Delete;
            else if (pick < 83)
                op.kind = Kind::Recall;
            else if (pick < 93)
                op.kind = Kind::Discard;
            else
                op.kind = Kind::Append;
            if (!s.empty()) op.recno = 1 + uint32_t(rng() % s.size());
            switch (op.kind) {
            case Kind::Append:
                op.rec = fresh(i);
                s.push_back(op.rec);
                break;
            case Kind::Edit:
                op.rec = fresh(i);
                op.rec.deleted = s[op.recno - 1].deleted;
                s[op.recno - 1] = op.rec;
                break;
            case Kind::Memo:
                op.rec.memo = memo(i);
                s[op.recno - 1].memo = op.rec.memo;
                break;
            case Kind::Delete:
            case Kind::Recall:
                s[op.recno - 1].deleted = op.kind == Kind::Delete;
                break;
            case Kind::Discard:
                break;
            case Kind::Pack:
                std::erase_if(s, [](const Rec& r) { return r.deleted; });
                break;
            case Kind::Zap:
                s.clear();
                break;
            }
            ops.push_back(op);
            states.push_back(s);
        }
    }
};

const OpenMode kShared{false, false};
const OpenMode kExclusive{true, false};

bool Put(Table& t, const Rec& r) {
    return Done(t.PutString("F_CODE", r.code)) && Done(t.PutInteger("F_SEQ", r.seq)) &&
           Done(t.PutLogical("F_FLAG", r.flag)) && t.WriteMemo("F_MEMO", r.memo) == Status::Ok;
}

bool Apply(Area& a, const std::string& path, const Op& op, bool shared) {
    Table& t = a.table();
    auto reopenExclusive = [&](bool zap) {
        if (a.Close() != Status::Ok || a.Open(path, kExclusive) != Status::Ok) return false;
        if ((zap ? a.Zap() : a.Pack()) != Status::Ok) return false;
        return a.Close() == Status::Ok && a.Open(path, kShared) == Status::Ok;
    };
    bool ok = true;
    switch (op.kind) {
    case Kind::Append:
        ok = t.Append() == Status::Ok && Put(t, op.rec) && t.Commit() == Status::Ok;
        break;
    case Kind::Edit:
        ok = t.Go(op.recno) == Status::Ok && Put(t, op.rec) && t.Commit() == Status::Ok;
        break;
    case Kind::Memo:
        ok = t.Go(op.recno) == Status::Ok && t.WriteMemo("F_MEMO", op.rec.memo) == Status::Ok &&
             t.Commit() == Status::Ok;
        break;
    case Kind::Delete:
        ok = t.Go(op.recno) == Status::Ok && t.Delete() == Status::Ok;
        break;
    case Kind::Recall:
        ok = t.Go(op.recno) == Status::Ok && t.Recall() == Status::Ok;
        break;
    case Kind::Discard:
        ok = t.Go(op.recno) == Status::Ok && Done(t.PutString("F_CODE", "ZZZ")) &&
             t.WriteMemo("F_MEMO", std::string(150, 'd')) == Status::Ok;
        t.Discard();
        break;
    case Kind::Pack:
    case Kind::Zap:
        ok = shared ? reopenExclusive(op.kind == Kind::Zap)
                    : (op.kind == Kind::Zap ? a.Zap() : a.Pack()) == Status::Ok;
        break;
    }
    // Exclusive mode writes appends and index pages on Flush: a finished
    // step is one that reached the files.
    return ok && (shared || a.Flush() == Status::Ok);
}

enum class Mode { Shared, Exclusive, Held };
constexpr size_t kHeldGroup = 16; // operations per hold in the held mode

// Runs the operations; `ack` (if >= 0) hears the number of each finished one.
bool RunOps(const std::string& path, const KillRun& run, Mode mode, int ack) {
    const bool shared = mode != Mode::Exclusive;
    Area a;
    if (a.Open(path, shared ? kShared : kExclusive) != Status::Ok) return false;
    for (size_t i = 0; i < run.ops.size(); ++i) {
        if (mode == Mode::Held && i % kHeldGroup == 0 && a.Held() && a.Release() != Status::Ok)
            return false;
        if (mode == Mode::Held && !a.Held() && a.Hold() != Status::Ok) return false;
        if (!Apply(a, path, run.ops[i], shared)) return false;
        uint32_t n = uint32_t(i + 1);
        if (ack >= 0 && write(ack, &n, sizeof n) != sizeof n) return false;
    }
    return a.Close() == Status::Ok;
}

struct Counts {
    int points = 0, indexFaults = 0, memoFaults = 0, recordFaults = 0, openFaults = 0;
};

// Reads the table back; false when a memo could not be read.
State ReadBack(Area& a, bool& memosRead) {
    State s;
    memosRead = true;
    Table& t = a.table();
    for (uint32_t r = 1; r <= t.PhysicalCount(); ++r) {
        EXPECT_EQ(t.Go(r), Status::Ok);
        Rec x;
        x.code = t.GetTrimmed(t.FieldIndex("F_CODE"));
        x.seq = int(t.GetInteger("F_SEQ"));
        x.flag = t.GetLogical("F_FLAG");
        x.deleted = t.Deleted();
        if (t.ReadMemo("F_MEMO", x.memo) != Status::Ok) memosRead = false;
        s.push_back(x);
    }
    return s;
}

bool SameButMemos(const State& a, const State& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        Rec x = a[i], y = b[i];
        x.memo = y.memo = "";
        if (!(x == y)) return false;
    }
    return true;
}

// The CDX beside `table`: its free-page list sound (see CdxFile::CheckFreeList).
bool FreeListSound(const std::string& table, std::string& why) {
    std::string cdx = fs::path(table).replace_extension(".CDX").string();
    std::unique_ptr<CdxFile> f;
    uint64_t pages = 0;
    std::string fault;
    if (CdxFile::Open(cdx, true, true, f) == Status::Ok &&
        f->CheckFreeList(pages, fault) == Status::Ok)
        return true;
    why += "free list " + fault + " ";
    return false;
}

// `inFlight`: the operation after the `done` finished ones was under way
// on this table when the run died.
void Verify(const std::string& path, const KillRun& run, bool shared, uint32_t done, Counts& c,
            std::string& why, bool inFlight = true) {
    Area a;
    if (a.Open(path, shared ? kShared : kExclusive) != Status::Ok) {
        ++c.openFaults;
        why = "open";
        return;
    }
    bool memosRead = false;
    State got = ReadBack(a, memosRead);
    std::vector<State> allowed = {run.states[done]};
    if (inFlight && done < run.ops.size()) {
        allowed.push_back(run.states[done + 1]);
        if (shared && run.ops[done].kind == Kind::Append) {
            State blank = run.states[done];
            blank.push_back(Rec{});
            allowed.push_back(blank);
        }
    }
    bool match = memosRead && std::find(allowed.begin(), allowed.end(), got) != allowed.end();
    if (!match) {
        bool memoOnly = std::any_of(allowed.begin(), allowed.end(),
                                    [&](const State& s) { return SameButMemos(s, got); });
        ++(memoOnly ? c.memoFaults : c.recordFaults);
        why += memoOnly ? "memo " : "records ";
    }
    bool indexBad = false;
    for (const OrderCheck& oc : a.CheckOrders())
        if (!oc.faults.empty()) {
            indexBad = true;
            why += oc.name + " ";
            if (std::getenv("VYN_KILL_DEBUG")) why += oc.faults.front() + " | ";
        }
    // Every record found by seeking its key.
    if (a.SetOrder("CODE") == Status::Ok) {
        for (uint32_t r = 1; r <= got.size(); ++r) {
            std::string key = Pad(got[r - 1].code, 8) + Str6(got[r - 1].seq);
            if (!a.SeekExact(key)) {
                indexBad = true;
                why += "seek ";
                break;
            }
        }
    } else {
        indexBad = true;
    }
    ASSERT_EQ(a.Close(), Status::Ok);
    if (!FreeListSound(path, why)) indexBad = true;
    if (indexBad) ++c.indexFaults;
}

std::string FolderOf(const std::string& p) {
    return fs::path(p).parent_path().string();
}

uint64_t g_steps = 0, g_killAt = 0;

// Counts the write steps of `run` (a run to the end, no kill).
template <class Run> uint64_t StepsOf(Run&& run, bool& ran) {
    g_steps = 0;
    SetWriteStepHook([](int) { ++g_steps; });
    ran = run();
    SetWriteStepHook(nullptr);
    return g_steps;
}

// The points of a sweep over `total` steps: about a hundred, every one under
// VYN_KILL_SWEEP=full, point k alone under VYN_KILL_AT=k.
std::vector<uint64_t> PointsOf(uint64_t total) {
    const char* sweep = std::getenv("VYN_KILL_SWEEP");
    const bool full = sweep && std::string(sweep) == "full";
    const uint64_t stride = full ? 1 : std::max<uint64_t>(1, total / 100);
    uint64_t from = 1;
    const char* one = std::getenv("VYN_KILL_AT");
    if (one) from = std::strtoull(one, nullptr, 10);
    std::vector<uint64_t> points;
    for (uint64_t k = from; k <= total; k += stride) {
        points.push_back(k);
        if (one) break;
    }
    return points;
}

// Kills a run at each point: `prepare(slot)` restores the files of a slot,
// `run(slot, ack)` is the child's run (each finished operation's number
// written to `ack`), `check(slot, k, done)` looks at what the kill left.
template <class Prepare, class Run, class Check>
void KillAtEachPoint(const std::vector<uint64_t>& points, Prepare&& prepare, Run&& run,
                     Check&& check) {
    // A few runs at once, each in its own folder (they spend most of their
    // time waiting for the disk).
    constexpr int kAtOnce = 3;
    for (size_t first = 0; first < points.size(); first += kAtOnce) {
        struct Child {
            uint64_t k;
            int slot;
            pid_t pid;
            int fd;
        };
        std::vector<Child> children;
        for (size_t i = first; i < std::min(points.size(), first + kAtOnce); ++i) {
            Child ch{points[i], int(i - first), -1, -1};
            prepare(ch.slot);
            int fds[2];
            ASSERT_EQ(pipe(fds), 0);
            ch.pid = fork();
            ASSERT_GE(ch.pid, 0);
            if (ch.pid == 0) {
                close(fds[0]);
                g_steps = 0;
                g_killAt = ch.k;
                SetWriteStepHook([](int) {
                    if (++g_steps == g_killAt) raise(SIGKILL);
                });
                _exit(run(ch.slot, fds[1]) ? 0 : 3);
            }
            close(fds[1]);
            ch.fd = fds[0];
            children.push_back(ch);
        }
        for (const Child& ch : children) {
            uint32_t done = 0, n = 0;
            while (read(ch.fd, &n, sizeof n) == sizeof n)
                done = n;
            close(ch.fd);
            int status = 0;
            waitpid(ch.pid, &status, 0);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
                << "k=" << ch.k << " status " << status;
            check(ch.slot, ch.k, done);
        }
    }
}

void PrintCounts(const char* mode, uint64_t total, const Counts& c) {
    std::printf("[ kill sweep ] %s: %llu write steps, %d points killed: %d index faults, %d "
                "torn or uncommitted memos, %d record faults, %d failed opens\n",
                mode, (unsigned long long)total, c.points, c.indexFaults, c.memoFaults,
                c.recordFaults, c.openFaults);
}

const std::vector<FieldDef>& KillFields() {
    static const std::vector<FieldDef> fields = {
        {"F_CODE", 'C', 8, 0}, {"F_SEQ", 'N', 6, 0}, {"F_FLAG", 'L', 1, 0}, {"F_MEMO", 'M'}};
    return fields;
}

// A table holding `records` with the three tags of the sweep.
void MakeKillTable(const std::string& path, const State& records) {
    ASSERT_EQ(Table::Create(path, KillFields()), Status::Ok);
    Area a;
    ASSERT_EQ(a.Open(path, kExclusive), Status::Ok);
    for (const Rec& r : records) {
        ASSERT_EQ(a.table().Append(), Status::Ok);
        ASSERT_TRUE(Put(a.table(), r));
        ASSERT_EQ(a.table().Commit(), Status::Ok);
    }
    int o = 0;
    ASSERT_EQ(a.IndexTag("", "CODE", "F_CODE+STR(F_SEQ,6)", "", false, false, o), Status::Ok);
    ASSERT_EQ(a.IndexTag("", "SEQ", "STR(F_SEQ,6)", "F_FLAG", true, false, o), Status::Ok);
    ASSERT_EQ(a.IndexTag("", "UCODE", "F_CODE", "", false, true, o), Status::Ok);
    ASSERT_EQ(a.Close(), Status::Ok);
}

// Copies every file of folder `from` into a fresh folder `to`.
void CopyFolder(const fs::path& from, const fs::path& to) {
    fs::remove_all(to);
    fs::create_directory(to);
    for (const auto& e : fs::directory_iterator(from))
        if (e.is_regular_file()) fs::copy_file(e.path(), to / e.path().filename());
}

class KillPoints : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        saved_ = EngineSettings();
        EngineSettings() = Settings{};
        EngineSettings().lockTimeoutMs = 5000;
        path_ = (dir_.path() / "KP.DBF").string();
        base_ = (dir_.path() / "base").string();
        MakeKillTable(path_, run_.states[0]);
        CopyFolder(FolderOf(path_), base_);
    }
    void TearDown() override { EngineSettings() = saved_; }

    // A fresh copy of the table before the run, in its own folder; answers
    // the table's path there.
    std::string Restore(int slot) {
        fs::path folder = dir_.path() / ("run" + std::to_string(slot));
        CopyFolder(base_, folder);
        return (folder / fs::path(path_).filename()).string();
    }

    vyntest::TempDir dir_;
    std::string path_;
    fs::path base_;
    Settings saved_;
    KillRun run_{20261212, 10, 64};
};

TEST_P(KillPoints, EveryKillLeavesTablesMemosAndOrdersWhole) {
    const Mode mode = GetParam();
    const bool shared = mode != Mode::Exclusive;
    // How many write steps the whole run takes.
    bool ran = false;
    const uint64_t total = StepsOf([&] { return RunOps(path_, run_, mode, -1); }, ran);
    ASSERT_TRUE(ran);
    {
        Counts none;
        std::string why;
        Verify(path_, run_, shared, uint32_t(run_.ops.size()), none, why);
        ASSERT_EQ(none.recordFaults + none.memoFaults + none.indexFaults + none.openFaults, 0)
            << why;
    }
    Counts c;
    std::string paths[3];
    KillAtEachPoint(
        PointsOf(total), [&](int slot) { paths[slot] = Restore(slot); },
        [&](int slot, int ack) { return RunOps(paths[slot], run_, mode, ack); },
        [&](int slot, uint64_t k, uint32_t done) {
            ++c.points;
            std::string why;
            Verify(paths[slot], run_, shared, done, c, why);
            EXPECT_TRUE(why.empty()) << "killed at step " << k << " of " << total << " after "
                                     << done << " operations: " << why;
        });
    PrintCounts(mode == Mode::Held ? "held" : (shared ? "shared" : "exclusive"), total, c);
    EXPECT_EQ(c.indexFaults + c.memoFaults + c.recordFaults + c.openFaults, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, KillPoints,
                         ::testing::Values(Mode::Shared, Mode::Exclusive, Mode::Held),
                         [](const auto& p) {
                             return std::string(p.param == Mode::Held     ? "Held"
                                                : p.param == Mode::Shared ? "Shared"
                                                                          : "Exclusive");
                         });

// ---------------------------------------------------------------- a held run of two tables

// 200 record changes (appends, edits, memo rewrites, deletes, recalls,
// discards) spread over two tables by a seed; `table[i]` is the table of
// operation i, `index[i]` its number in that table's own run.
struct TwoTableRun {
    KillRun runs[2] = {KillRun(20261213, 10, 100, false), KillRun(20261214, 10, 100, false)};
    std::vector<int> table;
    std::vector<uint32_t> index;

    TwoTableRun() {
        std::mt19937 rng(37);
        uint32_t left[2] = {100, 100};
        while (left[0] + left[1] > 0) {
            int t = left[0] == 0 ? 1 : left[1] == 0 ? 0 : int(rng() % 2);
            table.push_back(t);
            index.push_back(100 - left[t]--);
        }
    }
    size_t Size() const { return table.size(); }
    // Operations of table `t` among the first `done`.
    uint32_t DoneIn(int t, uint32_t done) const {
        return uint32_t(std::count(table.begin(), table.begin() + done, t));
    }
};

// The run as a calculation runs it: both tables held (in path order) from
// the first change to the release at the end. `pause` (if set) is called
// once, in the hold, after `pauseAfter` operations.
template <class Pause = std::nullptr_t>
bool RunHeldPair(const std::string (&paths)[2], const TwoTableRun& run, int ack,
                 size_t pauseAfter = 0, Pause&& pause = nullptr) {
    Area a[2];
    for (int t = 0; t < 2; ++t)
        if (a[t].Open(paths[t], kShared) != Status::Ok) return false;
    for (int t = 0; t < 2; ++t)
        if (a[t].Hold() != Status::Ok) return false;
    for (size_t i = 0; i < run.Size(); ++i) {
        if constexpr (!std::is_same_v<std::decay_t<Pause>, std::nullptr_t>)
            if (i == pauseAfter && !pause()) return false;
        const int t = run.table[i];
        if (!Apply(a[t], paths[t], run.runs[t].ops[run.index[i]], true)) return false;
        uint32_t n = uint32_t(i + 1);
        if (ack >= 0 && write(ack, &n, sizeof n) != sizeof n) return false;
    }
    for (int t = 1; t >= 0; --t)
        if (a[t].Release() != Status::Ok) return false;
    return a[0].Close() == Status::Ok && a[1].Close() == Status::Ok;
}

class HeldPairKills : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = EngineSettings();
        EngineSettings() = Settings{};
        EngineSettings().lockTimeoutMs = 5000;
        base_ = dir_.path() / "base";
        fs::create_directory(base_);
        for (int t = 0; t < 2; ++t)
            MakeKillTable(Path(base_, t), run_.runs[t].states[0]);
    }
    void TearDown() override { EngineSettings() = saved_; }

    static std::string Path(const fs::path& folder, int t) {
        return (folder / (t == 0 ? "KA.DBF" : "KB.DBF")).string();
    }
    // Fresh copies of both tables in the slot's folder.
    void Restore(int slot, std::string (&paths)[2]) {
        fs::path folder = dir_.path() / ("run" + std::to_string(slot));
        CopyFolder(base_, folder);
        for (int t = 0; t < 2; ++t)
            paths[t] = Path(folder, t);
    }
    // Both tables after `done` operations (the next one under way).
    void VerifyPair(const std::string (&paths)[2], uint32_t done, Counts& c, std::string& why) {
        for (int t = 0; t < 2; ++t) {
            bool inFlight = done < run_.Size() && run_.table[done] == t;
            std::string w;
            Verify(paths[t], run_.runs[t], true, run_.DoneIn(t, done), c, w, inFlight);
            if (!w.empty()) why += (t == 0 ? "KA: " : "KB: ") + w;
        }
    }

    vyntest::TempDir dir_;
    fs::path base_;
    Settings saved_;
    TwoTableRun run_;
};

TEST_F(HeldPairKills, EveryKillKeepsTheCommittedChangesOfBothTables) {
    std::string paths[3][2];
    Restore(0, paths[0]);
    bool ran = false;
    const uint64_t total = StepsOf([&] { return RunHeldPair(paths[0], run_, -1); }, ran);
    ASSERT_TRUE(ran);
    {
        Counts none;
        std::string why;
        VerifyPair(paths[0], uint32_t(run_.Size()), none, why);
        ASSERT_TRUE(why.empty()) << why;
    }
    Counts c;
    KillAtEachPoint(
        PointsOf(total), [&](int slot) { Restore(slot, paths[slot]); },
        [&](int slot, int ack) { return RunHeldPair(paths[slot], run_, ack); },
        [&](int slot, uint64_t k, uint32_t done) {
            ++c.points;
            std::string why;
            VerifyPair(paths[slot], done, c, why);
            EXPECT_TRUE(why.empty()) << "killed at step " << k << " of " << total << " after "
                                     << done << " operations: " << why;
        });
    PrintCounts("held pair", total, c);
    EXPECT_EQ(c.indexFaults + c.memoFaults + c.recordFaults + c.openFaults, 0);
}

// Runs `body` in a process of its own; answers its exit code (what it
// printed to stderr explains a failure).
template <class Body> int InChild(Body&& body) {
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// Halfway through the held run, other processes act on the held tables: a
// writer's edit, append and hold wait the lock timeout and fail, changing
// nothing; a reader sees every record whole, those the run committed
// included, and every memo. After the release the writer gets through.
TEST_F(HeldPairKills, OtherProcessesWaitOrReadWholeRecordsDuringTheHold) {
    std::string paths[2];
    Restore(0, paths);
    const size_t half = run_.Size() / 2;
    auto peers = [&]() {
        const int writer = InChild([&]() {
            EngineSettings().lockTimeoutMs = 200;
            for (int t = 0; t < 2; ++t) {
                Area a;
                if (a.Open(paths[t], kShared) != Status::Ok) return 1;
                Table& tb = a.table();
                if (tb.Go(1) != Status::Ok) return 6;
                Status edit = tb.PutString("F_CODE", "PEER");
                if (edit == Status::Ok) edit = tb.Commit();
                tb.Discard();
                if (edit != Status::LockFailed) return 2;
                if (tb.Append() != Status::LockFailed) return 3;
                if (a.Hold() != Status::LockFailed || a.Held()) return 4;
                if (a.Close() != Status::Ok) return 5;
            }
            return 0;
        });
        const int reader = InChild([&]() {
            for (int t = 0; t < 2; ++t) {
                Area a;
                if (a.Open(paths[t], kShared) != Status::Ok) return 1;
                bool memosRead = false;
                State got = ReadBack(a, memosRead);
                if (!memosRead) return 2;
                if (got != run_.runs[t].states[run_.DoneIn(t, uint32_t(half))]) {
                    std::fprintf(stderr, "table %d: %zu records read\n", t, got.size());
                    return 3;
                }
                if (a.Close() != Status::Ok) return 4;
            }
            return 0;
        });
        EXPECT_EQ(writer, 0) << "the writer process";
        EXPECT_EQ(reader, 0) << "the reader process";
        return true;
    };
    ASSERT_TRUE(RunHeldPair(paths, run_, -1, half, peers));
    Counts c;
    std::string why;
    VerifyPair(paths, uint32_t(run_.Size()), c, why);
    EXPECT_TRUE(why.empty()) << why;
    // Released: the writer's edit goes through.
    const int after = InChild([&]() {
        Area a;
        if (a.Open(paths[0], kShared) != Status::Ok) return 1;
        if (a.table().Go(1) != Status::Ok) return 4;
        if (a.table().PutString("F_CODE", "PEER") != Status::Ok) return 2;
        return a.table().Commit() == Status::Ok && a.Close() == Status::Ok ? 0 : 3;
    });
    EXPECT_EQ(after, 0);
}

} // namespace
