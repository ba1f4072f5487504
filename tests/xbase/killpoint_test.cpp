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

#include "xbase/area.h"
#include "xbase/fileio.h"
#include "xbase/settings.h"

#include "support/testutil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sys/wait.h>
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

    explicit KillRun(uint32_t seed, int initial, int count) {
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
            if (i == count * 2 / 5 || i == count * 9 / 10)
                op.kind = Kind::Pack;
            else if (i == count * 3 / 5)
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
        t.Go(r);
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

void Verify(const std::string& path, const KillRun& run, bool shared, uint32_t done, Counts& c,
            std::string& why) {
    Area a;
    if (a.Open(path, shared ? kShared : kExclusive) != Status::Ok) {
        ++c.openFaults;
        why = "open";
        return;
    }
    bool memosRead = false;
    State got = ReadBack(a, memosRead);
    std::vector<State> allowed = {run.states[done]};
    if (done < run.ops.size()) {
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
    if (indexBad) ++c.indexFaults;
    a.Close();
}

std::string FolderOf(const std::string& p) {
    return fs::path(p).parent_path().string();
}

uint64_t g_steps = 0, g_killAt = 0;

class KillPoints : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        saved_ = EngineSettings();
        EngineSettings() = Settings{};
        EngineSettings().lockTimeoutMs = 5000;
        path_ = (dir_.path() / "KP.DBF").string();
        base_ = (dir_.path() / "base").string();
        std::vector<FieldDef> fields = {
            {"F_CODE", 'C', 8, 0}, {"F_SEQ", 'N', 6, 0}, {"F_FLAG", 'L', 1, 0}, {"F_MEMO", 'M'}};
        ASSERT_EQ(Table::Create(path_, fields), Status::Ok);
        Area a;
        ASSERT_EQ(a.Open(path_, kExclusive), Status::Ok);
        for (const Rec& r : run_.states[0]) {
            ASSERT_EQ(a.table().Append(), Status::Ok);
            ASSERT_TRUE(Put(a.table(), r));
            ASSERT_EQ(a.table().Commit(), Status::Ok);
        }
        int o = 0;
        ASSERT_EQ(a.IndexTag("", "CODE", "F_CODE+STR(F_SEQ,6)", "", false, false, o), Status::Ok);
        ASSERT_EQ(a.IndexTag("", "SEQ", "STR(F_SEQ,6)", "F_FLAG", true, false, o), Status::Ok);
        ASSERT_EQ(a.IndexTag("", "UCODE", "F_CODE", "", false, true, o), Status::Ok);
        ASSERT_EQ(a.Close(), Status::Ok);
        fs::create_directory(base_);
        for (const auto& e : fs::directory_iterator(FolderOf(path_)))
            if (e.is_regular_file()) fs::copy_file(e.path(), base_ / e.path().filename());
    }
    void TearDown() override { EngineSettings() = saved_; }

    // A fresh copy of the table before the run, in its own folder; answers
    // the table's path there.
    std::string Restore(int slot) {
        fs::path folder = dir_.path() / ("run" + std::to_string(slot));
        fs::remove_all(folder);
        fs::create_directory(folder);
        for (const auto& e : fs::directory_iterator(base_))
            fs::copy_file(e.path(), folder / e.path().filename());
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
    g_steps = 0;
    SetWriteStepHook([](int) { ++g_steps; });
    bool ran = RunOps(path_, run_, mode, -1);
    SetWriteStepHook(nullptr);
    ASSERT_TRUE(ran);
    const uint64_t total = g_steps;
    {
        Counts none;
        std::string why;
        Verify(path_, run_, shared, uint32_t(run_.ops.size()), none, why);
        ASSERT_EQ(none.recordFaults + none.memoFaults + none.indexFaults + none.openFaults, 0)
            << why;
    }
    const char* sweep = std::getenv("VYN_KILL_SWEEP");
    const bool full = sweep && std::string(sweep) == "full";
    const uint64_t stride = full ? 1 : std::max<uint64_t>(1, total / 100);
    Counts c;
    uint64_t from = 1;
    if (const char* one = std::getenv("VYN_KILL_AT")) from = std::strtoull(one, nullptr, 10);
    // A few runs at once, each in its own folder (they spend most of their
    // time waiting for the disk).
    constexpr int kAtOnce = 3;
    std::vector<uint64_t> points;
    for (uint64_t k = from; k <= total; k += stride) {
        points.push_back(k);
        if (std::getenv("VYN_KILL_AT")) break;
    }
    for (size_t first = 0; first < points.size(); first += kAtOnce) {
        struct Child {
            uint64_t k;
            std::string path;
            pid_t pid;
            int fd;
        };
        std::vector<Child> children;
        for (size_t i = first; i < std::min(points.size(), first + kAtOnce); ++i) {
            Child ch{points[i], Restore(int(i - first)), -1, -1};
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
                _exit(RunOps(ch.path, run_, mode, fds[1]) ? 0 : 3);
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
            ++c.points;
            std::string why;
            Verify(ch.path, run_, shared, done, c, why);
            EXPECT_TRUE(why.empty()) << "killed at step " << ch.k << " of " << total << " after "
                                     << done << " operations: " << why;
        }
    }
    std::printf("[ kill sweep ] %s: %llu write steps, %d points killed: %d index faults, %d "
                "torn or uncommitted memos, %d record faults, %d failed opens\n",
                mode == Mode::Held ? "held" : (shared ? "shared" : "exclusive"),
                (unsigned long long)total, c.points, c.indexFaults, c.memoFaults, c.recordFaults,
                c.openFaults);
    EXPECT_EQ(c.indexFaults + c.memoFaults + c.recordFaults + c.openFaults, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, KillPoints,
                         ::testing::Values(Mode::Shared, Mode::Exclusive, Mode::Held),
                         [](const auto& p) {
                             return std::string(p.param == Mode::Held     ? "Held"
                                                : p.param == Mode::Shared ? "Shared"
                                                                          : "Exclusive");
                         });

} // namespace
