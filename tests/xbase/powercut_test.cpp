// Power cuts, built from the engine's own write steps (steprecorder.h): a
// recorder on the write-step hook keeps the folder's files as they stood before every step
// (a write, a sync, a folder sync, a file made or removed) and knows which
// steps synced what. A crash before step k leaves each file as it was at its
// last sync, except that every page written since may hold any version it
// had since then and the file may have any size it had; a name made or
// removed since the folder's last sync may or may not be there. From each
// point a bounded set of such states is built (nothing since the syncs, all
// of it, each file alone one way and the others the other, each changed page
// alone, a few random mixes); each is opened as the next run would open it
// and checked: the orders agree with the table, every memo pointer reaches
// memo data, every record is one its writer wrote (none torn), and every
// change whose operation had answered before the cut is there.
//
// Three writers: an unheld shared one (each commit answers once stored), an
// exclusive one (stored at its flush and close) and a held run (stored at
// its release). Records are long enough that some lie across page
// boundaries. The states are opened as after a restart of the system (in
// another boot), so a run a cut stopped is taken back; a record of such a
// run must still be one its writer wrote, none torn. Every count must be 0.

#include "support/filerecorder.h"
#include "support/fulldisk.h"
#include "support/steprecorder.h"
#include "support/testutil.h"
#include "xbase/area.h"
#include "xbase/fileio.h"
#include "xbase/journal.h"
#include "xbase/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

using namespace vyn::xbase;
namespace fs = std::filesystem;

namespace {

using vyntest::CrashStates;
using vyntest::Files;
using vyntest::kPage;
using vyntest::ReadFolder;
using vyntest::Recording;
using vyntest::Step;

// What a record holds, as the checks compare it.
struct Val {
    std::string code;
    int seq = 0;
    std::string memo;
    bool deleted = false;
    bool operator==(const Val&) const = default;
    bool operator<(const Val& o) const {
        return std::tie(code, seq, memo, deleted) < std::tie(o.code, o.seq, o.memo, o.deleted);
    }
};

// Every value each record was given, with the step count at which the
// operation that gave it had answered (SIZE_MAX: never).
struct Model {
    std::map<uint32_t, std::vector<std::pair<size_t, Val>>> history;
    std::vector<std::pair<uint32_t, size_t>> unanswered; // record, index in its history
    void Set(uint32_t recno, const Val& v) {
        history[recno].push_back({SIZE_MAX, v});
        unanswered.push_back({recno, history[recno].size() - 1});
    }
    // The operations since the last answer are stored now.
    void Answered(size_t step) {
        for (auto [recno, i] : unanswered)
            history[recno][i].first = step;
        unanswered.clear();
    }
};

struct Faults {
    int unopenable = 0, index = 0, memo = 0, torn = 0, lost = 0;
    // Of `torn`: records of an exclusive or held run a cut stopped before it
    // said it was stored.
    int tornInRun = 0;
    size_t states = 0, bad = 0; // states checked, and with any fault
    std::string first;
    int Total() const { return unopenable + index + memo + torn + lost; }
};

class PowerCut : public ::testing::Test {
protected:
    void SetUp() override { Make(200, 34); }
    // The table: records of 57 bytes and `pad` more, `records` of them (with
    // `nextAcross`, more till the next one appended lies across a page
    // boundary).
    void Make(int pad, uint32_t records, bool nextAcross = false) {
        saved_ = EngineSettings();
        EngineSettings() = Settings{};
        EngineSettings().lockTimeoutMs = 500;
        rec_.dir = dir_.path() / "run";
        fs::create_directory(rec_.dir);
        path_ = (rec_.dir / "T.DBF").string();
        std::vector<FieldDef> fields = {
            {"CODE", 'C', 40, 0}, {"SEQ", 'N', 6, 0}, {"NOTE", 'M', 10, 0}};
        for (int left = pad; left > 0; left -= 254) // text fields hold 254 bytes at most
            fields.push_back(
                {"PAD" + std::to_string(fields.size()), 'C', uint16_t(std::min(left, 254)), 0});
        ASSERT_EQ(Table::Create(path_, fields), Status::Ok);
        Area a;
        ASSERT_EQ(a.Open(path_, {true, false}), Status::Ok);
        const uint64_t header = a.table().HeaderLength(), len = a.table().RecordLength();
        while (nextAcross &&
               (header + records * len) / kPage == (header + records * len + len - 1) / kPage)
            ++records;
        for (uint32_t i = 1; i <= records; ++i) {
            ASSERT_EQ(a.table().Append(), Status::Ok);
            Put(a.table(),
                {"K" + std::to_string(i % 7), int(i), i % 3 ? "memo " + std::to_string(i) : ""});
            ASSERT_EQ(a.table().Commit(), Status::Ok);
            model_.Set(i, Get(a.table()));
        }
        int o = 0;
        ASSERT_EQ(a.IndexTag("", "CODE", "CODE", "", false, false, o), Status::Ok);
        ASSERT_EQ(a.IndexTag("", "SEQ", "STR(SEQ,6)", "", true, false, o), Status::Ok);
        ASSERT_EQ(a.Close(), Status::Ok);
        model_.Answered(0);
    }
    void TearDown() override {
        SetBootForTests("");
        SetWriteStepHook(nullptr);
        vyntest::g_recording = nullptr;
        EngineSettings() = saved_;
    }

    static void Put(Table& t, const Val& v) {
        ASSERT_EQ(t.PutString(0, v.code), Status::Ok);
        ASSERT_EQ(t.PutInteger(1, v.seq), Status::Ok);
        ASSERT_EQ(t.WriteMemo(2, v.memo), Status::Ok);
        // Across the whole record: one across a page boundary changes on both sides.
        std::string pad;
        while (pad.size() < t.RecordLength())
            pad += v.code + ".";
        for (int f = 3; f < t.FieldCount(); ++f) // cut to each field's width
            ASSERT_EQ(t.PutString(f, pad), Status::Truncated);
    }
    static Val Get(Table& t) {
        Val v{t.GetTrimmed(0), int(t.GetInteger(1)), "", t.Deleted()};
        EXPECT_EQ(t.ReadMemo(2, v.memo), Status::Ok);
        return v;
    }

    void Record() { vyntest::StartRecording(rec_); }
    size_t StepsDone() const { return rec_.steps.size(); }
    void Stop() { vyntest::StopRecording(rec_); }

    // The writers' operations on an open area: edits of records that lie
    // across a page boundary and of ones that do not, memos, an append and
    // a delete. `each` runs after every operation.
    void Edits(Area& a, const std::function<void()>& each) {
        Table& t = a.table();
        struct Edit {
            uint32_t recno; // 0: append
            Val v;
        } edits[] = {
            {16, {"S16", 1601, "memo of sixteen"}},
            {3, {"K3", 301, "a longer memo text for three"}},
            {5, {"E5", 5, ""}},
            {0, {"NEW", 35, "memo of the new one"}},
            {32, {"S32", 3201, "memo of thirty-two"}},
            {16, {"T16", 1602, "memo of sixteen"}},
        };
        for (const Edit& e : edits) {
            uint32_t recno = e.recno;
            if (recno == 0) {
                ASSERT_EQ(t.Append(), Status::Ok);
                recno = t.RecNo();
                if (!t.Mode().exclusive && !t.Held()) model_.Set(recno, Val{});
            } else {
                ASSERT_EQ(a.Go(recno), Status::Ok);
            }
            Put(t, e.v);
            ASSERT_EQ(t.Commit(), Status::Ok);
            model_.Set(recno, e.v);
            each();
        }
        ASSERT_EQ(a.Go(20), Status::Ok);
        ASSERT_EQ(t.Delete(), Status::Ok);
        ASSERT_EQ(t.Commit(), Status::Ok);
        Val v = model_.history[20].back().second;
        v.deleted = true;
        model_.Set(20, v);
        each();
    }

    // Every state of every point from `from` on, checked.
    Faults Check(size_t from = 0) {
        Faults f;
        // The images each record had in any step.
        std::map<uint32_t, std::set<std::string>> images;
        const std::string dbf = fs::path(path_).filename().string();
        uint32_t header = 0, len = 0;
        {
            Table t;
            EXPECT_EQ(t.Open(path_, {false, true}), Status::Ok);
            header = t.HeaderLength();
            len = t.RecordLength();
        }
        for (const Files& s : rec_.before) {
            auto it = s.find(dbf);
            if (it == s.end()) continue;
            for (uint32_t r = 1; header + uint64_t(r) * len <= it->second.size(); ++r)
                images[r].insert(it->second.substr(header + size_t(r - 1) * len, len));
        }
        std::set<size_t> seen;
        const fs::path check = dir_.path() / "check";
        // Each state as the system finds it after a restart.
        SetBootForTests("after a power cut");
        for (size_t k = from; k < rec_.before.size(); ++k) {
            for (const Files& state : CrashStates(rec_, k, uint32_t(k))) {
                std::string all;
                for (const auto& [name, bytes] : state)
                    all += name + '\0' + std::to_string(bytes.size()) + '\0' + bytes;
                if (!seen.insert(std::hash<std::string>{}(all + std::to_string(k))).second)
                    continue;
                ++f.states;
                const int before = f.Total();
                CheckState(check, state, k, images, f);
                if (f.Total() != before) ++f.bad;
            }
        }
        return f;
    }

    void CheckState(const fs::path& check, const Files& state, size_t k,
                    std::map<uint32_t, std::set<std::string>>& images, Faults& f) {
        fs::remove_all(check);
        fs::create_directory(check);
        for (const auto& [name, bytes] : state)
            vyntest::WriteBytes(check / name, bytes);
        auto fault = [&](int& count, const std::string& what) {
            if (std::getenv("VYN_POWERCUT_DEBUG")) std::printf("point %zu: %s\n", k, what.c_str());
            if (count++ == 0 && f.first.empty())
                f.first = "point " + std::to_string(k) + ": " + what;
        };
        Area a;
        if (Status s = a.Open((check / "T.DBF").string(), {true, false}); s != Status::Ok) {
            fault(f.unopenable, "table not opened (status " + std::to_string(int(s)) + ")");
            return;
        }
        for (const OrderCheck& oc : a.CheckOrders())
            if (!oc.faults.empty()) fault(f.index, oc.name + ": " + oc.faults.front());
        Table& t = a.table();
        const uint32_t count = t.PhysicalCount();
        std::string image(t.RecordLength(), '\0');
        std::set<uint32_t> torn;
        for (uint32_t r = 1; r <= count; ++r) {
            ASSERT_EQ(t.Go(r), Status::Ok);
            std::memcpy(image.data(), t.Record(), image.size());
            if (!images[r].count(image)) {
                torn.insert(r);
                if (unstored_.count(k)) ++f.tornInRun;
                fault(f.torn, "record " + std::to_string(r) + " torn");
            }
            std::string memo;
            if (t.ReadMemo(2, memo) != Status::Ok)
                fault(f.memo, "memo of record " + std::to_string(r) + " unreadable");
        }
        for (const auto& [recno, history] : model_.history) {
            size_t from = SIZE_MAX; // the last value stored before the cut
            for (size_t i = 0; i < history.size(); ++i)
                if (history[i].first <= k) from = i;
            if (recno > count) {
                if (from != SIZE_MAX) fault(f.lost, "record " + std::to_string(recno) + " gone");
                continue;
            }
            if (torn.count(recno)) continue;
            ASSERT_EQ(t.Go(recno), Status::Ok);
            const Val now = Get(t);
            bool ok = false;
            for (size_t i = from == SIZE_MAX ? 0 : from; i < history.size(); ++i)
                ok = ok || history[i].second == now;
            if (!ok) fault(f.lost, "record " + std::to_string(recno) + " lost its stored value");
        }
        for (const auto& [recno, stores] : runStores_) {
            if (torn.count(recno) || recno > count) continue;
            ASSERT_EQ(t.Go(recno), Status::Ok);
            const Val now = Get(t);
            bool ok = now == stores.front().v;
            for (size_t i = 1; i < stores.size(); ++i)
                ok =
                    ok || (stores[i].begin < k &&
                           (i + 1 == stores.size() || stores[i + 1].end > k) && now == stores[i].v);
            if (!ok)
                fault(f.lost, "record " + std::to_string(recno) +
                                  " neither as the run found it nor as it last stored it");
        }
    }

    void Expect(const Faults& f, const char* writer) {
        if (std::getenv("VYN_POWERCUT_DEBUG"))
            for (size_t i = 0; i < rec_.steps.size(); ++i)
                std::printf("step %zu: %d %s\n", i, int(rec_.steps[i].kind),
                            rec_.steps[i].file.c_str());
        std::printf("[ %s ] %zu steps, %zu crash states (%zu bad): %d unopenable, %d index, "
                    "%d memo, %d torn (%d inside a run not yet stored), %d lost\n",
                    writer, rec_.steps.size(), f.states, f.bad, f.unopenable, f.index, f.memo,
                    f.torn, f.tornInRun, f.lost);
        EXPECT_EQ(f.Total(), 0) << writer << ": " << f.first;
    }

    // An exclusive session: stored at a flush after its third operation and
    // at its close.
    void Exclusive() {
        Area a;
        ASSERT_EQ(a.Open(path_, {true, false}), Status::Ok);
        Record();
        int n = 0;
        size_t stored = 0;
        Edits(a, [&] {
            if (++n == 3) {
                ASSERT_EQ(a.Flush(), Status::Ok);
                Unstored(stored, StepsDone());
                model_.Answered(stored = StepsDone());
            }
        });
        ASSERT_EQ(a.Close(), Status::Ok);
        Unstored(stored, StepsDone());
        model_.Answered(StepsDone());
        Stop();
    }
    // A held run stored at its release, then an unheld commit.
    void Held() {
        Area a;
        ASSERT_EQ(a.Open(path_, {false, false}), Status::Ok);
        Record();
        ASSERT_EQ(a.Hold(), Status::Ok);
        Edits(a, [] {});
        ASSERT_EQ(a.Release(), Status::Ok);
        Unstored(0, StepsDone());
        model_.Answered(StepsDone());
        ASSERT_EQ(a.Go(7), Status::Ok);
        Put(a.table(), {"AFTER", 7, "after the run"});
        ASSERT_EQ(a.table().Commit(), Status::Ok);
        model_.Set(7, {"AFTER", 7, "after the run"});
        model_.Answered(StepsDone());
        ASSERT_EQ(a.Close(), Status::Ok);
        Stop();
    }

    // Records of a run each checked as the run found it (first) or as it
    // last stored it before the cut: each value with the steps its commit
    // began and ended at.
    struct Stored {
        size_t begin = 0, end = 0;
        Val v;
    };
    std::map<uint32_t, std::vector<Stored>> runStores_;

    vyntest::TempDir dir_;
    Settings saved_;
    Recording rec_;
    Model model_;
    // Points inside an exclusive or held run, before it says it is stored.
    std::set<size_t> unstored_;
    void Unstored(size_t from, size_t to) {
        for (size_t k = from; k < to; ++k)
            unstored_.insert(k);
    }
    std::string path_;
};

TEST_F(PowerCut, SharedCommitsAreStoredWholeOnceTheyAnswer) {
    Area a;
    ASSERT_EQ(a.Open(path_, {false, false}), Status::Ok);
    Record();
    Edits(a, [&] { model_.Answered(StepsDone()); });
    ASSERT_EQ(a.Close(), Status::Ok);
    Stop();
    Expect(Check(), "shared");
}

// Shared commits that move no key (a memo saved, a record across a page
// boundary and one inside a page): no index mark is written for them, and a
// cut at any step (between the journal and the record, between the record
// and the journal's emptying) leaves each one whole, its old or new value.
TEST_F(PowerCut, SharedCommitsThatMoveNoKeyAreStoredWhole) {
    Area a;
    ASSERT_EQ(a.Open(path_, {false, false}), Status::Ok);
    Record();
    for (uint32_t r : {16u, 3u, 32u, 16u}) {
        ASSERT_EQ(a.Go(r), Status::Ok);
        Val v = model_.history[r].back().second;
        v.memo += " and more";
        Put(a.table(), v);
        ASSERT_EQ(a.table().Commit(), Status::Ok);
        model_.Set(r, v);
        model_.Answered(StepsDone());
    }
    ASSERT_EQ(a.Close(), Status::Ok);
    Stop();
    for (const Step& step : rec_.steps)
        EXPECT_NE(step.file, "T.CDX") << "a commit that moves no key wrote the index";
    Expect(Check(), "shared, no key moved");
}

TEST_F(PowerCut, ExclusiveChangesAreStoredWholeAtFlushAndClose) {
    Exclusive();
    Expect(Check(), "exclusive");
}

TEST_F(PowerCut, AHeldRunIsStoredWholeAtItsRelease) {
    Held();
    Expect(Check(), "held");
}

// The repair of a marked CDX cut within its tag headers writes its
// directory anew: a cut at any step of that repair, in either mode, leaves
// a file the next open repairs the same way, with the tags whose headers
// were whole (the third one's gone: two; the directory's page gone: none),
// each sound.
TEST_F(PowerCut, ARepairOfACutIndexKeepsItsTagsAtEveryStep) {
    {
        Area a;
        int o = 0;
        ASSERT_EQ(a.Open(path_, {true, false}), Status::Ok);
        ASSERT_EQ(a.IndexTag("", "CODESEQ", "CODE+STR(SEQ,6)", "", false, false, o), Status::Ok);
        ASSERT_EQ(a.Close(), Status::Ok);
    }
    const fs::path cdx = rec_.dir / "T.CDX";
    std::string good = vyntest::ReadBytes(cdx);
    good.replace(0x1E0, 4, "VYNW");
    const size_t third = good.find("CODE+STR(SEQ,6)") - 512;
    ASSERT_EQ(third % 512, 0u);
    struct Case {
        size_t size;
        int orders;
        bool exclusive;
    } cases[] = {{third, 2, true}, {third, 2, false}, {1024, 0, true}, {1024, 0, false}};
    const fs::path check = dir_.path() / "check";
    for (const Case& c : cases) {
        const std::string what =
            "cut to " + std::to_string(c.size) + (c.exclusive ? ", exclusive" : ", shared");
        vyntest::WriteBytes(cdx, good.substr(0, c.size));
        rec_.before.clear();
        rec_.steps.clear();
        Record();
        {
            Area a;
            ASSERT_EQ(a.Open(path_, {c.exclusive, false}), Status::Ok) << what;
            ASSERT_EQ(a.OrderCount(), c.orders) << what;
            ASSERT_EQ(a.Close(), Status::Ok) << what;
        }
        Stop();
        std::set<size_t> seen;
        std::string first;
        for (size_t k = 0; k < rec_.before.size(); ++k) {
            for (const Files& state : CrashStates(rec_, k, uint32_t(k))) {
                std::string all;
                for (const auto& [name, bytes] : state)
                    all += name + '\0' + std::to_string(bytes.size()) + '\0' + bytes;
                if (!seen.insert(std::hash<std::string>{}(all)).second) continue;
                fs::remove_all(check);
                fs::create_directory(check);
                for (const auto& [name, bytes] : state)
                    vyntest::WriteBytes(check / name, bytes);
                auto fault = [&](const std::string& f) {
                    if (first.empty()) first = "point " + std::to_string(k) + ": " + f;
                };
                Area a;
                if (a.Open((check / "T.DBF").string(), {c.exclusive, false}) != Status::Ok) {
                    fault("not opened");
                    continue;
                }
                if (a.OrderCount() != c.orders) fault(std::to_string(a.OrderCount()) + " orders");
                for (const OrderCheck& oc : a.CheckOrders())
                    if (!oc.faults.empty()) fault(oc.name + ": " + oc.faults.front());
            }
        }
        std::printf("[ repair ] %s: %zu steps, %zu crash states\n", what.c_str(), rec_.steps.size(),
                    seen.size());
        EXPECT_EQ(first, "") << what;
    }
}

// An index made for a table that holds rows, cut at every step: a new CDX
// is in its place whole or not there (the table opens without it, as with
// none, and its tags are built again), a tag added to it is rebuilt behind
// its mark, and an NTX made again leaves the old file or the new one whole.
TEST_F(PowerCut, AnIndexMadeForATableWithRowsIsWholeOrAbsentAtEveryStep) {
    struct Case {
        const char* what;
        bool exclusive;
        bool ntx;
    } cases[] = {{"CDX, exclusive", true, false},
                 {"CDX, shared", false, false},
                 {"NTX made again", true, true}};
    auto build = [](Area& a, bool ntx) {
        int o = 0;
        if (ntx) return a.Index("T.NTX", "STR(SEQ,6)", "", false, false, IndexKind::Ntx, o);
        for (const char* tag : {"CODE", "SEQ"}) {
            if (a.TagArea(tag) != 0) continue;
            const Status s = a.IndexTag("", tag, tag == std::string("CODE") ? "CODE" : "STR(SEQ,6)",
                                        "", false, false, o);
            if (s != Status::Ok) return s;
        }
        return Status::Ok;
    };
    for (const Case& c : cases) {
        fs::remove(rec_.dir / "T.CDX");
        if (c.ntx) {
            Area a;
            int o = 0;
            ASSERT_EQ(a.Open(path_, {true, false}), Status::Ok);
            ASSERT_EQ(a.Index("T.NTX", "CODE", "", false, false, IndexKind::Ntx, o), Status::Ok);
        }
        // Recorded as the kernel sees the calls: a rename puts one whole
        // file in place of another.
        const vyntest::CutCheck cuts = vyntest::CheckEveryCut(
            rec_.dir,
            [&] {
                Area a;
                return a.Open(path_, {c.exclusive, false}) == Status::Ok &&
                       build(a, c.ntx) == Status::Ok && a.Close() == Status::Ok;
            },
            [&](const fs::path& state) {
                SetBootForTests("after a power cut"); // the states, not the record
                auto sound = [](Area& a) {
                    for (const OrderCheck& oc : a.CheckOrders())
                        if (!oc.faults.empty()) return oc.name + ": " + oc.faults.front();
                    return std::string();
                };
                Area a;
                if (a.Open((state / "T.DBF").string(), {c.exclusive, false}) != Status::Ok)
                    return std::string("not opened");
                if (c.ntx) {
                    int o = 0;
                    if (a.IndexOpen("T.NTX", o) != Status::Ok) return std::string("NTX not opened");
                    const std::string key = a.Order(o)->keyExpr;
                    if (key != "CODE" && key != "STR(SEQ,6)") return "NTX of key " + key;
                    return sound(a);
                }
                if (std::string fault = sound(a); !fault.empty()) return fault;
                // What the cut left out is built again, as the table's opener does.
                if (build(a, false) != Status::Ok) return std::string("not built again");
                if (a.OrderCount() != 2) return std::to_string(a.OrderCount()) + " orders";
                return sound(a);
            });
        SetBootForTests("");
        std::printf("[ new index ] %s: %d crash states\n", c.what, cuts.states);
        EXPECT_GT(cuts.states, 5) << c.what;
        EXPECT_EQ(cuts.first, "") << c.what;
    }
}

// A held run that appends rows with memos and rewrites the memos of rows
// it found, with no sync per row: cut at every step, every record is as the
// run found it or left it, every memo pointer reaches its memo.
TEST_F(PowerCut, AHeldRunAppendingRowsWithMemosIsStoredWholeAtItsRelease) {
    Area a;
    ASSERT_EQ(a.Open(path_, {false, false}), Status::Ok);
    Record();
    ASSERT_EQ(a.Hold(), Status::Ok);
    Table& t = a.table();
    for (int i = 0; i < 16; ++i) {
        ASSERT_EQ(t.Append(), Status::Ok);
        const Val v{"R" + std::to_string(i % 5), 100 + i, std::string(40 + 30 * i, char('a' + i))};
        Put(t, v);
        ASSERT_EQ(t.Commit(), Status::Ok);
        model_.Set(t.RecNo(), v);
        if (i % 3 == 0) { // a row found by the run gets a longer memo
            const uint32_t r = uint32_t(1 + i);
            ASSERT_EQ(a.Go(r), Status::Ok);
            Val w = model_.history[r].back().second;
            w.memo += " rewritten in the run " + std::to_string(i);
            Put(t, w);
            ASSERT_EQ(t.Commit(), Status::Ok);
            model_.Set(r, w);
        }
    }
    ASSERT_EQ(a.Release(), Status::Ok);
    Unstored(0, StepsDone());
    model_.Answered(StepsDone());
    ASSERT_EQ(a.Close(), Status::Ok);
    Stop();
    Expect(Check(), "held appends with memos");
}

// A held run killed with all its writes in the system's cache (none
// synced), then the next writable open of its files in the same boot: a
// power cut anywhere in that open (checked after the restart) finds every
// record whole, every memo and order sound. The open syncs what the dead
// writer wrote before it empties its journal.
TEST_F(PowerCut, TheOpenAfterAKilledRunSyncsItBeforeEmptyingItsJournal) {
    {
        Area a;
        ASSERT_EQ(a.Open(path_, {false, false}), Status::Ok);
        Record();
        ASSERT_EQ(a.Hold(), Status::Ok);
        Edits(a, [] {});
        // Killed here: the files as the system's cache holds them go on in
        // a folder of their own (the run's handles write no more there).
        SetWriteStepHook(nullptr);
        rec_.dir = dir_.path() / "next";
        fs::create_directory(rec_.dir);
        for (const auto& [name, bytes] : ReadFolder(dir_.path() / "run"))
            vyntest::WriteBytes(rec_.dir / name, bytes);
        ASSERT_EQ(a.Release(), Status::Ok);
    }
    const size_t killed = StepsDone();
    Unstored(0, killed);
    Record();
    Area next;
    ASSERT_EQ(next.Open((rec_.dir / "T.DBF").string(), {false, false}), Status::Ok);
    ASSERT_EQ(next.Close(), Status::Ok);
    Stop();
    Expect(Check(killed), "open after a killed run");
}

// Rows of 80 and of 1,080 bytes, in a table a few pages long. Shared
// appends, each followed by commits of records that lie across a page
// boundary (the first appended one lies across one too): the appended
// record's count in the header reaches the disk with its own sync, so the
// journal entry of the next commit binds the header a power cut leaves and
// the table's own journal is never refused. And the held and exclusive
// writers over the same rows.
// Runs whose every state after a cut or a kill must be the table before or
// after them, never a mix.
class PowerCutWhole : public PowerCut {
protected:
    // The records of the table at `file`, opened as the next run opens it.
    static std::vector<Val> Rows(const fs::path& file, Status* opened = nullptr) {
        std::vector<Val> out;
        Table t;
        const Status s = t.Open(file.string(), {true, false});
        if (opened) *opened = s;
        if (s != Status::Ok) return out;
        for (uint32_t r = 1; r <= t.PhysicalCount(); ++r) {
            EXPECT_EQ(t.Go(r), Status::Ok);
            out.push_back(Get(t));
        }
        EXPECT_EQ(t.Close(), Status::Ok);
        return out;
    }
    // Every state of every point, opened after a power cut (another boot)
    // and after a kill (this boot), handed to `bad` with its records: how
    // many it calls bad (the first said).
    int BadStates(const char* run,
                  const std::function<bool(size_t, const std::vector<Val>&)>& bad) {
        int states = 0, n = 0;
        std::string first;
        const fs::path check = dir_.path() / "check";
        for (size_t k = 0; k < rec_.before.size(); ++k)
            for (const Files& state : CrashStates(rec_, k, uint32_t(k)))
                for (const char* boot : {"after a power cut", ""}) {
                    fs::remove_all(check);
                    fs::create_directory(check);
                    for (const auto& [name, bytes] : state)
                        vyntest::WriteBytes(check / name, bytes);
                    SetBootForTests(boot);
                    const std::vector<Val> found = Rows(check / "T.DBF");
                    SetBootForTests("");
                    ++states;
                    if (bad(k, found) && n++ == 0)
                        first = "point " + std::to_string(k) + (*boot ? ", cut" : ", killed");
                }
        std::printf("[ %s ] %d states, %d bad%s%s\n", run, states, n,
                    first.empty() ? "" : ", first at ", first.c_str());
        EXPECT_GT(states, 0);
        return n;
    }
};

// An exclusive session's run declared all or nothing, whose memo rewrites
// fit blocks its earlier rewrites let go (a small memo file: such blocks
// are wanted at once), with numbers stored and a row appended between them.
// It stays one run: whatever point a cut or a kill stops it at, the next
// open finds the table as before it or as after it.
TEST_F(PowerCutWhole, AnAllOrNothingRunStaysOneRunWhateverItsMemosReuse) {
    const std::vector<Val> before = Rows(path_);
    std::vector<Val> after = before;
    Area a;
    ASSERT_EQ(a.Open(path_, {true, false}), Status::Ok);
    Record();
    Table& t = a.table();
    ASSERT_EQ(t.AllOrNothing(), Status::Ok);
    struct Op {
        uint32_t recno;   // 0: appended
        const char* memo; // nullptr: as it was
        int seq;          // 0: as it was
    } ops[] = {
        {1, "a memo longer than the block the record had, so it takes new ones", 0},
        {2, "two", 0}, // fits the block record 1 let go
        {3, nullptr, 3003},
        {4, "another memo longer than its block, written where the file ends", 0},
        {5, "five", 5005},
        {0, "the appended row's memo", 35},
        {7, "seven", 0},
        {8, nullptr, 8008},
    };
    for (const Op& op : ops) {
        if (op.recno == 0) {
            ASSERT_EQ(t.Append(), Status::Ok);
            after.push_back(Val{});
        } else {
            ASSERT_EQ(a.Go(op.recno), Status::Ok);
        }
        Val& v = after[t.RecNo() - 1];
        if (op.memo) ASSERT_EQ(t.WriteMemo(2, v.memo = op.memo), Status::Ok);
        if (op.seq) ASSERT_EQ(t.PutInteger(1, v.seq = op.seq), Status::Ok);
        ASSERT_EQ(t.Commit(), Status::Ok);
    }
    ASSERT_EQ(a.Close(), Status::Ok);
    Stop();
    ASSERT_EQ(Rows(path_), after);
    // Cut while its journal is emptied (the run's records synced) too: the
    // journal's cut, any mix of its pages, never takes part of the run back.
    EXPECT_EQ(BadStates("all or nothing, memos reused",
                        [&](size_t, const std::vector<Val>& found) {
                            return found != before && found != after;
                        }),
              0);
}

// A zap of a table with memos: the old table with every memo, or no
// records, at every point a power cut or a kill stops it (recorded as the
// kernel sees the calls: the empty table is renamed over the old one).
TEST_F(PowerCutWhole, AZapLeavesTheOldTableWithItsMemosOrNone) {
    const std::vector<Val> before = Rows(path_);
    ASSERT_FALSE(before.empty());
    const Files beforeFiles = ReadFolder(rec_.dir);
    // The folder above the table's: the table's folder and its syncs are seen.
    const fs::path copy = dir_.path() / "copy";
    const vyntest::CutCheck cuts = vyntest::CheckEveryCut(
        dir_.path(),
        [&] {
            Area a;
            return a.Open(path_, {true, false}) == Status::Ok && a.table().Zap() == Status::Ok &&
                   a.Close() == Status::Ok;
        },
        [&](const fs::path& state) {
            for (const char* boot : {"after a power cut", ""}) {
                fs::remove_all(copy);
                fs::copy(state / rec_.dir.filename(), copy, fs::copy_options::recursive);
                SetBootForTests(boot);
                Status opened = Status::Ok;
                const std::vector<Val> found = Rows(copy / "T.DBF", &opened);
                SetBootForTests("");
                const std::string how = *boot ? "cut: " : "killed: ";
                if (opened != Status::Ok) return how + "not opened";
                if (!found.empty() && found != before) {
                    size_t r = 0;
                    while (r < found.size() && r < before.size() && found[r] == before[r])
                        ++r;
                    return how + std::to_string(found.size()) + " records, neither old nor none (" +
                           std::to_string(r + 1) + ": " +
                           (r < found.size() ? found[r].code + "/" + found[r].memo : "") + ")";
                }
            }
            return std::string();
        });
    std::printf("[ zap ] %d crash states, %d bad\n", cuts.states, cuts.bad);
    EXPECT_GT(cuts.states, 5);
    EXPECT_EQ(cuts.first, "");
    EXPECT_TRUE(Rows(path_).empty());
    // The same from the engine's own steps (pages of a file cut in place
    // may be gone while it keeps its length): no record zeroed either.
    fs::remove_all(rec_.dir);
    fs::create_directory(rec_.dir);
    for (const auto& [name, bytes] : beforeFiles)
        vyntest::WriteBytes(rec_.dir / name, bytes);
    {
        Area a;
        ASSERT_EQ(a.Open(path_, {true, false}), Status::Ok);
        Record();
        ASSERT_EQ(a.table().Zap(), Status::Ok);
        ASSERT_EQ(a.Close(), Status::Ok);
        Stop();
    }
    EXPECT_EQ(BadStates("zap, the engine's steps",
                        [&](size_t, const std::vector<Val>& found) {
                            return !found.empty() && found != before;
                        }),
              0);
}

// Inside an all-or-nothing run a flush writes and leaves the run one run,
// and a pack or a zap is refused with nothing changed: a kill after them
// still takes the whole run back; its end stores it whole.
TEST_F(PowerCutWhole, FlushPackAndZapInsideAnAllOrNothingRunKeepItOneRun) {
    const std::vector<Val> before = Rows(path_);
    std::vector<Val> after = before;
    Area a;
    ASSERT_EQ(a.Open(path_, {true, false}), Status::Ok);
    Table& t = a.table();
    ASSERT_EQ(t.AllOrNothing(), Status::Ok);
    ASSERT_EQ(a.Go(1), Status::Ok);
    ASSERT_EQ(t.WriteMemo(2, after[0].memo = "a memo stored before the flush"), Status::Ok);
    ASSERT_EQ(t.PutInteger(1, after[0].seq = 1001), Status::Ok);
    ASSERT_EQ(t.Commit(), Status::Ok);
    ASSERT_EQ(t.Flush(), Status::Ok);
    ASSERT_EQ(a.Flush(), Status::Ok);
    EXPECT_EQ(t.Pack(), Status::InRun);
    EXPECT_EQ(t.Zap(), Status::InRun);
    EXPECT_EQ(a.Pack(), Status::InRun);
    EXPECT_EQ(a.Zap(), Status::InRun);
    EXPECT_EQ(t.PhysicalCount(), before.size());
    ASSERT_EQ(a.Go(2), Status::Ok);
    ASSERT_EQ(t.PutInteger(1, after[1].seq = 2002), Status::Ok);
    ASSERT_EQ(t.Commit(), Status::Ok);
    ASSERT_EQ(t.Flush(), Status::Ok);
    // Killed here: the files as the system's cache holds them.
    const fs::path killed = dir_.path() / "killed";
    fs::create_directory(killed);
    for (const auto& [name, bytes] : ReadFolder(rec_.dir))
        vyntest::WriteBytes(killed / name, bytes);
    EXPECT_EQ(Rows(killed / "T.DBF"), before);
    ASSERT_EQ(a.Close(), Status::Ok);
    EXPECT_EQ(Rows(path_), after);
}

// A run declared all or nothing whose appends cannot be written out (the
// disk full for the table) has failed for good: no later write-out, once
// the disk has room, answers done with the appended rows dropped, and the
// next open finds the table as the run found it.
TEST_F(PowerCutWhole, AWriteOutRefusedInsideAnAllOrNothingRunIsFinal) {
    const std::vector<Val> before = Rows(path_);
    {
        Area a;
        ASSERT_EQ(a.Open(path_, {true, false}), Status::Ok);
        Table& t = a.table();
        ASSERT_EQ(t.AllOrNothing(), Status::Ok);
        for (int i = 1; i <= 3; ++i) {
            ASSERT_EQ(t.Append(), Status::Ok);
            Put(t, {"NEW", 9000 + i, "an appended row's memo"});
            ASSERT_EQ(t.Commit(), Status::Ok);
        }
        {
            vyntest::FullDiskFor full("T.DBF");
            EXPECT_EQ(t.Flush(), Status::IoError);
        }
        EXPECT_TRUE(t.RunFailed());
        EXPECT_EQ(t.Flush(), Status::IoError);
        EXPECT_EQ(a.Close(), Status::IoError);
    }
    EXPECT_EQ(Rows(path_), before);
}

class PowerCutRows : public PowerCut, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override { Make(GetParam() - 57, std::max(34, 9000 / GetParam()), true); }
    std::string What(const char* writer) const {
        return std::string(writer) + ", rows of " + std::to_string(GetParam()) + " bytes";
    }
};

TEST_P(PowerCutRows, SharedAppendsAndCommitsAcrossPagesAreStoredWhole) {
    std::vector<uint32_t> across;
    {
        Table t;
        ASSERT_EQ(t.Open(path_, {false, true}), Status::Ok);
        for (uint32_t r = 1; r <= t.PhysicalCount(); ++r) {
            const uint64_t at = t.HeaderLength() + uint64_t(r - 1) * t.RecordLength();
            if (at / kPage != (at + t.RecordLength() - 1) / kPage) across.push_back(r);
        }
    }
    ASSERT_FALSE(across.empty());
    Area a;
    ASSERT_EQ(a.Open(path_, {false, false}), Status::Ok);
    Table& t = a.table();
    Record();
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(t.Append(), Status::Ok);
        const uint32_t added = t.RecNo();
        model_.Set(added, Val{});
        model_.Answered(StepsDone());
        const Val v{"NEW" + std::to_string(i), 500 + i, "memo of new " + std::to_string(i)};
        Put(t, v);
        ASSERT_EQ(t.Commit(), Status::Ok);
        model_.Set(added, v);
        model_.Answered(StepsDone());
        const uint32_t r = across[size_t(i) % across.size()];
        ASSERT_EQ(a.Go(r), Status::Ok);
        const Val w{"S" + std::to_string(r), int(r) + 900, "memo across " + std::to_string(i)};
        Put(t, w);
        ASSERT_EQ(t.Commit(), Status::Ok);
        model_.Set(r, w);
        model_.Answered(StepsDone());
    }
    ASSERT_EQ(a.Close(), Status::Ok);
    Stop();
    Expect(Check(), What("shared appends").c_str());
}

TEST_P(PowerCutRows, HeldRunsAreStoredWhole) {
    Held();
    Expect(Check(), What("held").c_str());
}

TEST_P(PowerCutRows, ExclusiveSessionsAreStoredWhole) {
    Exclusive();
    Expect(Check(), What("exclusive").c_str());
}

INSTANTIATE_TEST_SUITE_P(Widths, PowerCutRows, ::testing::Values(80, 1080));

// Runs that store a number into every record in place and rewrite the memo
// of every fourth (its pointer moved), in either order: a held run stored at
// its release and an exclusive session stored at its flush. Cut at every
// step, every record is as the run found it or as it left it, never the new
// number beside the old memo: the journal's old image of a record is the one
// the run found, whatever the run stored into it first. `roomless`: the
// process has no room to keep found images aside, so each stretch is
// journalled at the run's first store into it. `numbersOnly`: the run
// stores numbers alone and says so (Table::WritesNoMemo): it keeps no found
// images.
struct InPlace {
    const char* what;
    bool held, memosFirst, roomless = false, numbersOnly = false;
};
class PowerCutInPlace : public PowerCut, public ::testing::WithParamInterface<InPlace> {};

TEST_P(PowerCutInPlace, EveryRecordIsAsFoundOrAsLeft) {
    const InPlace c = GetParam();
    {
        // A memo file of some size: an exclusive session's freed memo blocks
        // then wait for its flush, no sync round per memo (each would store
        // the session so far).
        Area a;
        ASSERT_EQ(a.Open(path_, {true, false}), Status::Ok);
        ASSERT_EQ(a.Go(1), Status::Ok);
        Val v = model_.history[1].back().second;
        v.memo = std::string(70000, 'm');
        ASSERT_EQ(a.table().WriteMemo(2, v.memo), Status::Ok);
        ASSERT_EQ(a.Close(), Status::Ok);
        model_.Set(1, v);
        model_.Answered(0);
    }
    struct NoRoom { // for this case only
        bool on;
        size_t was;
        explicit NoRoom(bool on) : on(on), was(on ? Journal::SetKeptRoomForTests(0) : 0) {}
        ~NoRoom() {
            if (on) Journal::SetKeptRoomForTests(was);
        }
    } noRoom(c.roomless);
    Area a;
    ASSERT_EQ(a.Open(path_, {!c.held, false}), Status::Ok);
    Table& t = a.table();
    const uint32_t n = t.PhysicalCount();
    std::map<uint32_t, Val> left;
    for (uint32_t r = 1; r <= n; ++r) {
        left[r] = model_.history[r].back().second;
        runStores_[r].push_back({0, 0, left[r]});
        left[r].seq = int(5000 + r);
        if (r % 4 == 0 && !c.numbersOnly)
            left[r].memo = "the memo of " + std::to_string(r) + ", rewritten longer";
    }
    Record();
    if (c.held || c.numbersOnly) ASSERT_EQ(a.Hold(), Status::Ok);
    if (c.numbersOnly) ASSERT_TRUE(t.WritesNoMemo());
    auto store = [&](uint32_t r, const std::function<void(Val&)>& change) {
        const size_t begin = StepsDone();
        const Val was = runStores_[r].back().v;
        Val v = was;
        change(v);
        ASSERT_EQ(a.Go(r), Status::Ok);
        ASSERT_EQ(t.PutInteger(1, v.seq), Status::Ok);
        if (v.memo != was.memo) ASSERT_EQ(t.WriteMemo(2, v.memo), Status::Ok);
        ASSERT_EQ(t.Commit(), Status::Ok);
        runStores_[r].push_back({begin, StepsDone(), v});
        model_.Set(r, v);
    };
    auto numbers = [&] {
        for (uint32_t r = 1; r <= n; ++r)
            store(r, [&](Val& v) { v.seq = left[r].seq; });
    };
    auto memos = [&] {
        for (uint32_t r = 4; r <= n; r += 4)
            store(r, [&](Val& v) { v.memo = left[r].memo; });
    };
    if (c.memosFirst) memos();
    numbers();
    if (!c.memosFirst && !c.numbersOnly) memos();
    if (c.numbersOnly && !c.held) ASSERT_EQ(a.Release(), Status::Ok);
    ASSERT_EQ(c.held ? a.Release() : a.Flush(), Status::Ok);
    Unstored(0, StepsDone());
    model_.Answered(StepsDone());
    ASSERT_EQ(a.Close(), Status::Ok);
    Stop();
    Expect(Check(), c.what);
}

INSTANTIATE_TEST_SUITE_P(Runs, PowerCutInPlace,
                         ::testing::Values(InPlace{"held, numbers then memos", true, false},
                                           InPlace{"held, memos then numbers", true, true},
                                           InPlace{"exclusive, numbers then memos", false, false},
                                           InPlace{"exclusive, memos then numbers", false, true},
                                           InPlace{"held, no room aside", true, false, true},
                                           InPlace{"exclusive, no room aside", false, false, true},
                                           InPlace{"held, numbers only", true, false, false, true},
                                           InPlace{"exclusive, numbers only", false, false, false,
                                                   true}),
                         [](const ::testing::TestParamInfo<InPlace>& i) {
                             return std::string(i.param.held ? "Held" : "Exclusive") +
                                    (i.param.memosFirst ? "MemosFirst" : "NumbersFirst") +
                                    (i.param.roomless ? "NoRoomAside" : "") +
                                    (i.param.numbersOnly ? "Declared" : "");
                         });

} // namespace

namespace {

// A held run over a table far larger than one stretch of old images, going
// up the file and then here and there, with records appended; the files as
// they stand before its release. After a power cut (another boot) the next
// open puts every record back whole as the run found it, wherever it lay,
// and drops the appended ones, with the pages written in any mix; after a
// kill (the same boot) it keeps every change.
TEST(PowerCutRun, ARunOverManyStretchesIsTakenBackWhole) {
    vyntest::TempDir dir;
    const fs::path path = dir.path() / "BIG.DBF";
    std::vector<FieldDef> fields = {{"CODE", 'C', 10, 0}, {"SEQ", 'N', 8, 0}};
    for (int i = 0; i < 12; ++i)
        fields.push_back({"PAD" + std::to_string(i), 'C', 250, 0});
    ASSERT_EQ(Table::Create(path.string(), fields), Status::Ok);
    constexpr uint32_t kRecords = 1500;
    auto put = [](Table& t, const std::string& code, int seq) {
        ASSERT_EQ(t.PutString(0, code), Status::Ok);
        ASSERT_EQ(t.PutInteger(1, seq), Status::Ok);
        for (int i = 2; i < t.FieldCount(); ++i)
            ASSERT_EQ(t.PutString(i, std::string(250, char('a' + (seq + i) % 26))), Status::Ok);
    };
    {
        Table t;
        ASSERT_EQ(t.Open(path.string(), {true, false}), Status::Ok);
        for (uint32_t r = 1; r <= kRecords; ++r) {
            ASSERT_EQ(t.Append(), Status::Ok);
            put(t, "OLD" + std::to_string(r), int(r));
        }
        ASSERT_EQ(t.Close(), Status::Ok);
    }
    const std::string before = vyntest::ReadBytes(path);
    std::map<std::string, std::string> cut; // name -> bytes, before the release
    {
        Table t;
        ASSERT_EQ(t.Open(path.string()), Status::Ok);
        ASSERT_EQ(t.Hold(), Status::Ok);
        for (uint32_t r = 1; r <= kRecords; ++r) {
            ASSERT_EQ(t.Go(r), Status::Ok);
            put(t, "NEW" + std::to_string(r), int(r) + 100000);
        }
        std::mt19937 rng(7);
        for (int i = 0; i < 40; ++i) {
            const uint32_t r = 1 + rng() % kRecords;
            ASSERT_EQ(t.Go(r), Status::Ok);
            put(t, "AGAIN" + std::to_string(r), int(r) + 200000);
        }
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(t.Append(), Status::Ok);
            put(t, "ADDED", i);
        }
        ASSERT_EQ(t.Commit(), Status::Ok);
        cut = ReadFolder(dir.path());
        ASSERT_EQ(t.Release(), Status::Ok);
    }
    const std::string after = cut.at("BIG.DBF");
    Table probe;
    ASSERT_EQ(probe.Open(path.string(), {false, true}), Status::Ok);
    const size_t header = probe.HeaderLength(), len = probe.RecordLength();
    ASSERT_EQ(probe.Close(), Status::Ok);
    ASSERT_GT(after.size(), before.size());
    std::string mixed = after; // every other page as it was before the run
    for (size_t p = 0; p * kPage < before.size(); p += 2)
        mixed.replace(p * kPage, std::min<size_t>(kPage, before.size() - p * kPage), before,
                      p * kPage, std::min<size_t>(kPage, before.size() - p * kPage));
    struct Case {
        const char* what;
        const std::string* dbf;
        const char* boot;
        uint32_t records;
        bool taken;
    } cases[] = {
        {"power cut, every page written", &after, "another boot", kRecords, true},
        {"power cut, pages mixed", &mixed, "another boot", kRecords, true},
        {"kill", &after, "", kRecords + 3, false},
    };
    const fs::path check = dir.path() / "check";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(check);
        fs::create_directory(check);
        for (const auto& [name, bytes] : cut)
            vyntest::WriteBytes(check / name, name == "BIG.DBF" ? *c.dbf : bytes);
        SetBootForTests(c.boot);
        Table t;
        ASSERT_EQ(t.Open((check / "BIG.DBF").string()), Status::Ok);
        SetBootForTests("");
        ASSERT_EQ(t.PhysicalCount(), c.records);
        int old = 0;
        for (uint32_t r = 1; r <= kRecords; ++r) {
            ASSERT_EQ(t.Go(r), Status::Ok);
            const std::string image(t.Record(), len);
            const size_t at = header + size_t(r - 1) * len;
            const bool straddles = at / kPage != (at + len - 1) / kPage;
            const bool wasOld = image == before.substr(at, len);
            old += wasOld;
            if (c.taken && straddles)
                ASSERT_TRUE(wasOld) << "record " << r;
            else
                ASSERT_TRUE(wasOld || image == after.substr(at, len)) << "record " << r;
        }
        if (!c.taken) EXPECT_EQ(old, 0);
    }
}

} // namespace
