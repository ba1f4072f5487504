// The runs that renumber lines or rename a code that lines, memos and other
// tables name, stopped anywhere: the Seq renumbering of a bill item (its
// lines and its list row's memo), a code change (the code's row, the lines
// and memos of the bill and the analyses), a sub-item replacement (the
// lines and memos of the bill, the analyses and the equipment costs), a
// code typed over in its grid with the lines following (the code's row
// renamed in the same run), and a bill item's code typed over in the bill
// (its row and its lines, and with Yes every line and memo naming it), bill
// items deleted with their lines, lines inserted or moved among the lines
// of an item, which renumbers the lines after them, and the copies from
// another project that bring rows naming each other (bill items with their
// lines and the codes they name, a picked line with its item's row, a line
// inserted with the codes it names, an item dropped as a line with its own
// lines and codes), and plain lines copied within the bill (nothing
// renumbered, no code brought: an ordinary held run, its journal keeping
// each record as found).
// Killed at every step (and the folder then copied), cut by a power loss at
// every point and failed at every sync, the next open finds every table
// record by record as before the run or as after it, and a failure is said,
// naming the file; another process opening the folder meanwhile leaves the
// run alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "boq/codechange.h"
#include "boq/fieldentry.h"
#include "boq/insertpick.h"
#include "boq/itemcopy.h"
#include "boq/itemdelete.h"
#include "boq/seqsort.h"
#include "boq/subreplace.h"
#include "core/codescheme.h"
#include "core/memorefs.h"
#include "core/rowwrite.h"
#include "core/wholerun.h"
#include "enginefixture.h"
#include "support/fulldisk.h"
#include "support/projectdump.h"
#include "support/runfaults.h"
#include "support/runstops.h"
#include "support/syscallsweep.h"

namespace vyn {
namespace {

using namespace enginetest;
using namespace vyntest;

enum class Kind {
    Renumber,
    CodeChange,
    SubReplace,
    TypedCode,
    ItemRename,
    ItemKeys,
    ItemDelete,
    LinesInserted,
    LineMoved,
    ItemsCopied,
    CodesCopied,
    LinePicked,
    ItemAsLine,
    LinesCopied
};

class WholeRunStops : public EngineTest, public ::testing::WithParamInterface<Kind> {
protected:
    TempFoldersInMemory inMemory;
    TProjInfo* p = nullptr;
    TProjInfo* other = nullptr; // the project copies come from
    std::string folder;
    std::string old_, new_;
    Files before_;
    friend void vyntest::TakeRunEnds<WholeRunStops>(WholeRunStops&);
    KeyList keys;
    std::vector<std::string> picks;
    std::vector<AList> buffer;

    void SetUp() override {
        EngineTest::SetUp();
        p = &Project(1, Codes({"A1", "A2"}));
        folder = p->ProjPath;
        // Item A1: 12 lines, every fourth a formula naming lines above it;
        // its list row's memo names lines too.
        for (int i = 0; i < 12; ++i) {
            const int seq = 5 + 2 * i;
            if (i % 4 == 3)
                AddLine(*p, TblNCode1, "A1", seq, "F",
                        "MA = MA(" + std::to_string(seq - 2) + ") + LA(" + std::to_string(seq - 6) +
                            ") + ~M01~\r\n");
            else
                AddLine(*p, TblNCode1, "A1", seq, i % 3 ? "M01" : "M02");
        }
        AddLine(*p, TblNCode1, "A2", 10, "M01", "Q=~M01~*2");
        ASSERT_TRUE(SeekExact(p->Table(TblNCode2), PadCode("A1")));
        ASSERT_TRUE(xbase::Done(
            p->Table(TblNCode2).Data().WriteMemo("F_MEMO", "T = TOT(5,0,27) + ~M01~\r\n")));
        ASSERT_TRUE(xbase::Done(p->Table(TblNCode2).Data().Commit()));
        AddRow(*p, TblHCode2, {S("F_CODE", "H001"), S("F_MEMO", "X=~M01~")});
        AddLine(*p, TblHCode1, "H001", 10, "M01", "Q=~M01~");
        AddLine(*p, TblHCode1, "H001", 20, "F", "Q=~M01~+LA(10)");
        AddRow(*p, TblECode2, {S("F_CODE", "E001")});
        AddLine(*p, TblECode1, "E001", 10, "M01");
        AddRow(*p, TblMCode, {S("F_CODE", "M01"), S("F_DES", "STEEL")});
        AddRow(*p, TblMCode, {S("F_CODE", "M02"), S("F_DES", "CEMENT")});
        // Another project: item B1 whose lines name a material and an
        // analysis the first project lacks, the analysis naming the material.
        other = &Project(2, Codes({"B1"}));
        AddLine(*other, TblNCode1, "B1", 10, "M05");
        AddLine(*other, TblNCode1, "B1", 20, "H5");
        AddRow(*other, TblHCode2, {S("F_CODE", "H5"), S("F_DES", "ANALYSIS")});
        AddLine(*other, TblHCode1, "H5", 10, "M05");
        AddRow(*other, TblMCode, {S("F_CODE", "M05"), S("F_DES", "STONE")});
        TakeRunEnds(*this);
    }
    void TearDown() override {
        DragInfo = {};
        DropInfo = {};
        xbase::SetWriteStepHook(nullptr);
        xbase::FailSyncsForTests(0);
        EngineTest::TearDown();
    }
    bool Open() { return p->Open(true); }
    void Close() { ASSERT_TRUE(p->Open(false)); }
    Files Folder() {
        Close();
        Files f = ReadFolder(folder);
        EXPECT_TRUE(Open());
        return f;
    }
    void Put(const Files& files) {
        Close();
        PutFolder(folder, files);
    }
    // The run under test, from the project open.
    bool Go() {
        switch (GetParam()) {
        case Kind::Renumber:
            if (!SeekExact(p->Table(TblNCode1), DetailKey("A1", 5))) return false;
            return RenumberSeq(*p, ClassN, "A1", 1, SeqMax, 10, 10);
        case Kind::CodeChange: {
            TCodeChAddState s;
            keys.items = {"M01"};
            InitCodeChange(s, *p, keys, ClassM);
            CodeChangeFormShow(s);
            if (s.rows.size() != 1) return false;
            s.rows[0].newCode = "M09";
            return RunCodeChange(s);
        }
        case Kind::TypedCode: { // a code typed over in its table's grid, the lines following
            TVynTable& m = p->Table(TblMCode);
            if (!SeekExact(m, PadCode("M01"))) return false;
            const uint32_t rec = m.RecNo();
            const auto rename = [&m, rec] { return PutCodeAt(m, rec, "M09"); };
            return ChangeCodeWhole(*p, "M01", "M09", "MCODE", false, false, true, {}, {&m, rename})
                .ok;
        }
        case Kind::ItemRename: // Yes: every line and memo naming the item follows
        case Kind::ItemKeys: { // No: the item's own lines follow
            TVynTable& list = p->Table(TblNCode2);
            if (!SeekExact(list, PadCode("A1"))) return false;
            msgs->QueueAnswer(GetParam() == Kind::ItemRename ? MsgButton::Yes : MsgButton::No);
            const CommitJob job{p, ClassN, TblNCode1, TblNCode2};
            return CommitListField(job, list.RecNo(), bcCode, "A3", "A1", false).ok;
        }
        case Kind::ItemDelete: { // the items A1 and A2 with their lines
            KeyList items;
            items.items = {PadCode("A1"), PadCode("A2")};
            int deleted = 0;
            msgs->QueueAnswer(MsgButton::Yes);
            return DeleteListItems(*p, ClassN, items, false, deleted, {}) && deleted == 15;
        }
        case Kind::LinesInserted: { // A2's line picked in, after A1's line 5
            picks = {"10" + DetailKey("A2", 10)};
            int count = 0;
            return InsertRowsAfter(*p, DetailKey("A1", 5), ClassN, false, picks, count) &&
                   count == 1;
        }
        case Kind::LineMoved: { // A2's line moved after A1's line 5
            keys.items = {DetailKey("A2", 10)};
            DragInfo = TDragInfo{p, &keys, "FILE1", nullptr, ClassN};
            buffer = Buffer({LineRow("A1", 5)});
            DropInfo = TDropInfo{p, &buffer, "FILE1", nullptr, ClassN};
            confirmAnswer = 2;
            return DropCopyRows(1, 1, true);
        }
        case Kind::ItemsCopied: { // B1 dropped on the bill, its related codes with it
            keys.items = {PadCode("B1")};
            DragInfo = TDragInfo{other, &keys, "FILE2", nullptr, ClassN};
            DropInfo = TDropInfo{p, nullptr, "FILE2", nullptr, ClassN};
            msgs->QueueAnswer(MsgButton::Yes);
            return DropCopyRows(1, 1, false);
        }
        case Kind::CodesCopied: { // B1's line 20 picked: B1's row, the line, H5, M05
            int count = 0;
            return CopyCodesFromProject(*p, ClassN, count, {"20" + DetailKey("B1", 20)}, true) &&
                   count > 2;
        }
        case Kind::LinePicked: { // H5 picked in after A1's last line, with what it names
            picks = {"21" + PadCode("H5")};
            int count = 0;
            return InsertRowsAfter(*p, DetailKey("A1", 27), ClassN, true, picks, count) &&
                   count > 2;
        }
        case Kind::ItemAsLine: { // B1 dropped after A1's last line, its related codes with it
            keys.items = {PadCode("B1")};
            DragInfo = TDragInfo{other, &keys, "FILE2", nullptr, ClassN};
            buffer = Buffer({LineRow("A1", 27)});
            DropInfo = TDropInfo{p, &buffer, "FILE1", nullptr, ClassN};
            msgs->QueueAnswer(MsgButton::Yes);
            return DropCopyRows(1, 1, true);
        }
        case Kind::LinesCopied: { // A2's line copied after A1's last: nothing renumbered
            keys.items = {DetailKey("A2", 10)};
            DragInfo = TDragInfo{p, &keys, "FILE1", nullptr, ClassN};
            buffer = Buffer({LineRow("A1", 27)});
            DropInfo = TDropInfo{p, &buffer, "FILE1", nullptr, ClassN};
            confirmAnswer = 1;
            return DropCopyRows(1, 1, true);
        }
        case Kind::SubReplace: {
            TSubReplaceState s;
            if (!SeekExact(p->Table(TblNCode1), DetailKey("A1", 5))) return false;
            InitSubReplace(s, *p, ClassN);
            return RunSubReplace(s, ReplaceInProject, "M01", "M02");
        }
        }
        return false;
    }
    // Every record of every table, field by field with its memos, and the
    // records in the order of each table's first index.
    std::string Dump() { return DumpProjectTables(*p); }
    std::string Found() { return DumpFound(Dump(), old_, new_); }
    // One run met by a failure (`fail` sets it up and puts it away): the
    // boxes it showed, what the program then shows (`here`) and what the
    // next open finds (`next`); its answer.
    bool FailedTry(const std::function<bool()>& run, std::string& text, std::string& here,
                   std::string& next) {
        Put(before_);
        EXPECT_TRUE(Open());
        const size_t shown = msgs->shown().size();
        const bool done = run();
        here = Found();
        text.clear();
        for (size_t i = shown; i < msgs->shown().size(); ++i)
            text += msgs->shown()[i].text + "\n";
        Close();
        EXPECT_TRUE(Open());
        next = Found();
        return done;
    }
    // What is wrong with a failed try ("" when nothing): the failure said,
    // naming the file; the project as it was, in the program and at the next
    // open, or, where an index file alone failed after the tables were
    // written, as the run left it, said so (kIndexAgainText) and answered
    // done (an ordinary held run keeps what it wrote, either way told
    // failed).
    std::string Misjudged(bool done, const std::string& text, const std::string& here,
                          const std::string& next) {
        bool named = false;
        for (const char* file : {".CDX", ".DBF", ".FPT", ".RJ$", kRunBackName})
            named = named || text.find(file) != std::string::npos;
        const bool stood = text.find(kIndexAgainText) != std::string::npos;
        if (!named) return "not told: " + text;
        const bool ordinary = GetParam() == Kind::LinesCopied;
        const bool right = ordinary ? !done && !stood && (here == "new" || here == "old")
                           : stood  ? done && here == "new"
                                    : !done && here == "old";
        if (!right || next != here)
            return here + (done ? " (done)" : " (failed)") + " / next open: " + next + " " + text;
        return {};
    }
    static const char* Name(Kind r) {
        return r == Kind::Renumber     ? "renumbering"
               : r == Kind::CodeChange ? "code change"
               : r == Kind::TypedCode  ? "typed code change"
               : r == Kind::ItemRename ? "bill item renamed with its references"
               : r == Kind::ItemKeys   ? "bill item renamed with its lines"
               : r == Kind::ItemDelete ? "bill items deleted with their lines"
               : r == Kind::LinesInserted ? "lines inserted"
               : r == Kind::LineMoved     ? "line moved"
               : r == Kind::ItemsCopied   ? "bill items copied in"
               : r == Kind::CodesCopied   ? "codes copied in"
               : r == Kind::LinePicked    ? "line picked in with its codes"
               : r == Kind::ItemAsLine    ? "item dropped as a line with its codes"
               : r == Kind::LinesCopied   ? "lines copied within the bill"
                                       : "sub-item replacement";
    }
};

// Killed at every step; before anything opens the folder again it is
// copied as `cp -a` copies it (new inodes): the copy's open finds what the
// folder's own open then finds, and leaves the folder byte for byte as the
// kill left it.
TEST_P(WholeRunStops, KilledAtAnyStepTheNextOpenFindsTheOldStateOrTheNew) {
    const pid_t self = getpid();
    TempDir elsewhere;
    const std::string copy = elsewhere.str() + "/copy";
    std::string inCopy;
    const auto open = [&] {
        if (getpid() != self) return Open(); // the run's own process
        std::filesystem::remove_all(copy);
        const Files killed = ReadFolder(folder);
        if (std::system(("cp -a '" + folder + "' '" + copy + "'").c_str()) != 0) return false;
        p->SetProjPath(copy);
        inCopy = Open() ? Found() : "not opened";
        Close();
        p->SetProjPath(folder);
        if (ReadFolder(folder) != killed) inCopy += ", the folder changed by its copy's open";
        return Open();
    };
    ExpectOldOrNew(KillAtEveryStep([&] { Put(before_); }, open, [&] { Go(); },
                                   [&] {
                                       const std::string here = Found();
                                       return here == inCopy ? here
                                                             : here + " (the copy: " + inCopy + ")";
                                   }),
                   std::string(Name(GetParam())) + " killed", 10);
}

// Paused at every step while another process opens the project's folder
// (which takes back what a stopped run left): the other open leaves the
// live run alone, and once the run goes on the project stands as its answer
// says, the new state when done.
TEST_P(WholeRunStops, AnotherProcessOpeningTheFolderLeavesTheRunAlone) {
    const int savedTimeout = xbase::EngineSettings().lockTimeoutMs;
    xbase::EngineSettings().lockTimeoutMs = 50;
    int refused = 0;
    const StopTally t = PauseAtEveryStep(
        [&] { Put(before_); }, [&] { return Open(); }, [&] { return Go(); },
        [&] {
            if (!Open()) ++refused; // a table the run holds is refused, said
            Close();
        },
        [&] { return Open(); }, [&] { return Found(); });
    xbase::EngineSettings().lockTimeoutMs = savedTimeout;
    std::printf("[ %s ] %d opens beside the run, %d refused\n", Name(GetParam()), t.states,
                refused);
    ExpectOldOrNew(t, std::string(Name(GetParam())) + " beside another open", 10);
    EXPECT_EQ(t.olds, 0) << "a run said failed";
}

TEST_P(WholeRunStops, CutAtAnyPointTheNextOpenFindsTheOldStateOrTheNew) {
    ExpectOldOrNew(CutAtEveryPoint(folder, [&] { return Go(); }, [&] { Close(); },
                                   OpenTellingWhy(*msgs, [&] { return Open(); }),
                                   [&] { return Found(); }),
                   std::string(Name(GetParam())) + " cut", 20);
}

// Every sync of the run failed in turn: never synced again into a
// success, the failure is said, naming the file, and the project stands as
// it was, in the program and at the next open (as it was left only when an
// index file failed after the tables were written, which is said with the
// file and that the change stands, the run answered done; or, for an
// ordinary held run, when its tables were written).
TEST_P(WholeRunStops, AFailedSyncIsSaidAndTheOldStateStands) {
    const int syncs = SyncsOf([&] { return Go(); });
    std::printf("[ %s ] %d syncs\n", Name(GetParam()), syncs);
    ASSERT_GT(syncs, 2);
    int wrong = 0, stood = 0;
    std::string first;
    for (int after = 0; after < syncs; ++after) {
        std::string text, here, next;
        const bool done = FailedTry(
            [&] {
                xbase::FailSyncsForTests(1, after);
                const bool d = Go();
                xbase::FailSyncsForTests(0);
                return d;
            },
            text, here, next);
        if (text.find(kIndexAgainText) != std::string::npos) ++stood;
        if (const std::string why = Misjudged(done, text, here, next); !why.empty())
            if (wrong++ == 0) first = "sync " + std::to_string(after + 1) + ": " + why;
    }
    std::printf("[ %s failed syncs ] %d of %d told otherwise than they stand, %d stood after an "
                "index file failed\n",
                Name(GetParam()), wrong, syncs, stood);
    EXPECT_EQ(wrong, 0) << first;
}

// Every write of an index file refused in turn: one refused after the
// tables were written leaves the run standing, said with the index file and
// that the change stands, and answered done; the program and the next open
// read every line in the index's order (the index built again from the
// table). One refused before leaves the old state, said.
TEST_P(WholeRunStops, AnIndexFileFailingAfterTheTablesLeavesTheRunStandingAndSaysSo) {
    int steps = 0;
    {
        Put(before_);
        ASSERT_TRUE(Open());
        FailedWriteFor counting(".CDX", 0);
        ASSERT_TRUE(Go());
        steps = counting.Steps();
    }
    int wrong = 0, stood = 0, refused = 0;
    std::string first;
    for (int k = 1; k <= steps; ++k) {
        bool store = false, met = false;
        std::string text, here, next;
        const bool done = FailedTry(
            [&] {
                FailedWriteFor failing(".CDX", k);
                const bool d = Go();
                met = failing.Refused();
                store = failing.RefusedAStore();
                return d;
            },
            text, here, next);
        if (!met || store) continue;
        ++refused;
        if (text.find(kIndexAgainText) != std::string::npos) ++stood;
        if (const std::string why = Misjudged(done, text, here, next); !why.empty())
            if (wrong++ == 0) first = "index write " + std::to_string(k) + ": " + why;
    }
    std::printf("[ %s refused index writes ] %d refused, %d told otherwise than they stand, %d "
                "stood\n",
                Name(GetParam()), refused, wrong, stood);
    EXPECT_GT(refused, 0);
    EXPECT_EQ(wrong, 0) << first;
    if (GetParam() != Kind::LinesCopied) EXPECT_GT(stood, 0);
}

// Every write of each table file the run's folder holds (its tables, memo
// files and indexes) refused in turn: the failure is told with that file,
// never with another table of the run (the one the run was at).
TEST_P(WholeRunStops, ARefusedWriteIsToldWithTheFileRefused) {
    int refused = 0, wrong = 0;
    std::string first;
    for (const auto& [name, bytes] : before_) {
        const std::string ext = name.size() > 4 ? name.substr(name.size() - 4) : "";
        if (ext != ".DBF" && ext != ".CDX" && ext != ".FPT") continue;
        for (int k = 1;; ++k) {
            bool met = false, store = false;
            std::string text, here, next;
            const bool done = FailedTry(
                [&] {
                    FailedWriteFor failing("/" + name, k);
                    const bool d = Go();
                    met = failing.Refused();
                    store = failing.RefusedAStore();
                    return d;
                },
                text, here, next);
            if (!met) break;
            if (store || (done && text.empty())) continue; // nothing refused, or done over
            ++refused;
            if (text.find("/" + name + "\r") == std::string::npos &&
                text.find("/" + name + "\n") == std::string::npos && wrong++ == 0)
                first = name + " write " + std::to_string(k) + ": " + text;
        }
    }
    std::printf("[ %s refused writes ] %d refused, %d told with another file\n",
                Name(GetParam()), refused, wrong);
    EXPECT_GT(refused, 0);
    EXPECT_EQ(wrong, 0) << first;
}

// A run stopped after its tables were written out and their journals
// emptied, its run-back file still standing, is taken back by the next open
// of the folder: of a copy made with `cp -a` as of the folder itself (the
// copy's open leaves the original as it is), and beside a table the user
// restored from a backup after the stop, which is left byte for byte as
// restored while the other tables go back.
TEST_P(WholeRunStops, ARunBackFileIsTakenBackInACopyAndSparesARestoredTable) {
    Recording rec;
    rec.dir = folder;
    StartRecording(rec);
    ASSERT_TRUE(Go());
    StopRecording(rec);
    Close();
    // The last state a kill could leave with the file standing and every
    // journal emptied.
    Files stopped;
    for (const Files& f : rec.before)
        if (f.count(kRunBackName) && std::none_of(f.begin(), f.end(), [](const auto& e) {
                return e.first.ends_with(".RJ$") && !e.second.empty();
            }))
            stopped = f;
    // Lines inserted, moved or copied store into the bill's lines alone:
    // their journal takes them back, and no run-back file is ever written.
    const bool oneTable = GetParam() == Kind::LinesInserted || GetParam() == Kind::LineMoved ||
                          GetParam() == Kind::LinesCopied;
    EXPECT_EQ(std::none_of(rec.before.begin(), rec.before.end(),
                           [](const Files& f) { return f.count(kRunBackName) > 0; }),
              oneTable);
    if (oneTable) return;
    ASSERT_FALSE(stopped.empty());

    // A copy of the folder.
    PutFolder(folder, stopped);
    TempDir elsewhere;
    const std::string copy = elsewhere.str() + "/copy";
    ASSERT_EQ(std::system(("cp -a '" + folder + "' '" + copy + "'").c_str()), 0);
    p->SetProjPath(copy);
    ASSERT_TRUE(Open());
    EXPECT_EQ(Found(), "old");
    Close();
    EXPECT_FALSE(std::filesystem::exists(copy + "/" + kRunBackName));
    p->SetProjPath(folder);
    EXPECT_EQ(ReadFolder(folder), stopped) << "the copy's open changed the original";
    ASSERT_TRUE(Open());
    EXPECT_EQ(Found(), "old");

    // The bill's lines restored from a backup that holds one more line
    // (neither as the run found them nor as it left them).
    Put(before_);
    ASSERT_TRUE(Open());
    AddLine(*p, TblNCode1, "A2", 20, "M02");
    Close();
    Files backup;
    for (const auto& [name, bytes] : ReadFolder(folder))
        if (name.starts_with("NCODE1.")) backup[name] = bytes;
    ASSERT_TRUE(Open());
    const std::string expected = Dump(); // the backup's lines, the rest as before the run
    Files restored = stopped;
    for (const auto& [name, bytes] : backup)
        restored[name] = bytes;
    Put(restored);
    ASSERT_TRUE(Open());
    EXPECT_EQ(Dump(), expected);
    Close();
    for (const char* name : {"NCODE1.DBF", "NCODE1.FPT"})
        EXPECT_EQ(ReadFolder(folder)[name], backup[name]) << name << " not left as restored";
    EXPECT_FALSE(std::filesystem::exists(folder + "/" + kRunBackName));
    ASSERT_TRUE(Open());
}

// The run once, for the sweep that fails each of its system calls in turn
// (tests/sweeps/strace_sweep.sh); skipped unless it names this run ("bill "
// and the run's name).
TEST_P(WholeRunStops, OneRunForTheSystemCallSweep) {
    SWEEP_ONLY(std::string("bill ") + Name(GetParam()));
    SweepRun r;
    r.restart = [&] {
        Put(before_);
        ASSERT_TRUE(Open());
    };
    r.run = [&] { return Go(); };
    r.close = [&] { Close(); };
    r.open = [&] { return Open(); };
    r.found = [&] { return Found(); };
    r.folder = folder;
    SweepOnce(r, *msgs);
}

INSTANTIATE_TEST_SUITE_P(Runs, WholeRunStops,
                         ::testing::Values(Kind::Renumber, Kind::CodeChange, Kind::SubReplace,
                                           Kind::TypedCode, Kind::ItemRename, Kind::ItemKeys,
                                           Kind::ItemDelete, Kind::LinesInserted,
                                           Kind::LineMoved, Kind::ItemsCopied,
                                           Kind::CodesCopied, Kind::LinePicked,
                                           Kind::ItemAsLine, Kind::LinesCopied),
                         [](const ::testing::TestParamInfo<Kind>& i) {
                             return std::string(i.param == Kind::Renumber     ? "Renumber"
                                                : i.param == Kind::CodeChange ? "CodeChange"
                                                : i.param == Kind::TypedCode  ? "TypedCode"
                                                : i.param == Kind::ItemRename ? "ItemRename"
                                                : i.param == Kind::ItemKeys   ? "ItemKeys"
                                                : i.param == Kind::ItemDelete ? "ItemDelete"
                                                : i.param == Kind::LinesInserted ? "LinesInserted"
                                                : i.param == Kind::LineMoved     ? "LineMoved"
                                                : i.param == Kind::ItemsCopied   ? "ItemsCopied"
                                                : i.param == Kind::CodesCopied   ? "CodesCopied"
                                                : i.param == Kind::LinePicked    ? "LinePicked"
                                                : i.param == Kind::ItemAsLine    ? "ItemAsLine"
                                                : i.param == Kind::LinesCopied   ? "LinesCopied"
                                                                              : "SubReplace");
                         });

} // namespace
} // namespace vyn
