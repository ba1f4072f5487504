// The sheet's rules over real tables: first rows, normalisation, the Seq
// offered to a new line, renumbering with the memo references, deletion and
// the calculation of the root totals.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "calc/projectrows.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/vyntable.h"
#include "costsummary/jibsheet.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "support/failingwrites.h"
#include "support/fulldisk.h"
#include "support/peeruser.h"
#include "support/runfaults.h"
#include "support/runstops.h"
#include "support/syscallsweep.h"
#include "xbase/fileio.h"
#include "xbase/settings.h"

using namespace vyn;
using namespace vyntest;

namespace {

struct Line {
    std::string code;
    int seq;
    std::string des;
    std::string child;
    std::string qcode;
};

class JibSheetTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        xbase::EngineSettings().deleted = true; // as the program runs
    }
    void ClearLines() {
        Detail().SetOrder(1);
        for (Detail().GoTop(); !Detail().Eof(); Detail().Skip(1))
            ASSERT_EQ(Detail().Data().Delete(), xbase::Status::Ok);
    }
    void AddLine(const Line& l) {
        Add(TblJCode1, {T("F_CODE", l.code), N("F_SEQ", l.seq), T("F_DES", l.des),
                        T("F_CODE1", l.child), T("F_QCODE", l.qcode)});
    }
    TVynTable& Detail() { return p.Table(TblJCode1); }
    TVynTable& List() { return p.Table(TblJCode2); }
    // "seq:child" of every line in key order.
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        Detail().SetOrder(1);
        for (Detail().GoTop(); !Detail().Eof(); Detail().Skip(1)) {
            const xbase::Table& d = Detail().Data();
            out.push_back(std::to_string(d.GetInteger("F_SEQ")) + ":" +
                          d.GetTrimmed(d.FieldIndex("F_CODE1")));
        }
        return out;
    }
    std::string Memo(int seq) {
        EXPECT_TRUE(Detail().Engine().Seek(DetailKeyOf("A", seq), false));
        std::string m;
        EXPECT_EQ(Detail().Data().ReadMemo("F_MEMO", m), xbase::Status::Ok);
        return m;
    }
    static std::string DetailKeyOf(const std::string& code, int seq) {
        std::string k = code;
        k.resize(12, ' ');
        std::string s = std::to_string(seq);
        return k + std::string(5 - s.size(), ' ') + s;
    }
    ScriptedMessages msgs;
};

TEST_F(JibSheetTest, FirstRowsOfAnEmptySheetAndOfAnExistingOne) {
    p.Des = Cp(u8"시험 공사");
    ASSERT_TRUE(InitJibTables(p));
    List().GoTop();
    EXPECT_EQ(List().Data().GetTrimmed(List().Data().FieldIndex("F_CODE")), "A");
    EXPECT_EQ(List().Data().GetTrimmed(List().Data().FieldIndex("F_TF")), "T");
    EXPECT_EQ(List().Data().GetTrimmed(List().Data().FieldIndex("F_DES")), Cp(u8"시험 공사"));
    EXPECT_EQ(Lines(), std::vector<std::string>{"10:"});

    // A second opening keeps the rows as they are.
    ASSERT_TRUE(InitJibTables(p));
    EXPECT_EQ(List().Engine().Count(), 1u);
    EXPECT_EQ(Lines(), std::vector<std::string>{"10:"});
}

TEST_F(JibSheetTest, FirstListRowAIsMarkedRootOtherCodeIsLeft) {
    Add(TblJCode2, {T("F_CODE", "A"), T("F_TF", "F"), T("F_DES", "KEEP")});
    ASSERT_TRUE(InitJibTables(p));
    List().GoTop();
    EXPECT_EQ(List().Data().GetTrimmed(List().Data().FieldIndex("F_TF")), "T");
    EXPECT_EQ(List().Data().GetTrimmed(List().Data().FieldIndex("F_DES")), "KEEP");

    ASSERT_EQ(List().Data().PutString("F_CODE", "B"), xbase::Status::Ok);
    ASSERT_EQ(List().Data().PutString("F_TF", "F"), xbase::Status::Ok);
    ASSERT_EQ(List().Data().Commit(), xbase::Status::Ok);
    ASSERT_TRUE(InitJibTables(p));
    List().SetOrder(1);
    List().GoTop();
    EXPECT_EQ(List().Data().GetTrimmed(List().Data().FieldIndex("F_TF")), "F");
}

TEST_F(JibSheetTest, MissingTableFileRefusesToOpen) {
    p.Open(false);
    std::filesystem::remove(dir.path() / "JCODE1.DBF");
    EXPECT_FALSE(InitJibTables(p));
}

TEST_F(JibSheetTest, NormalisationTable) {
    struct Case {
        const char* name;
        std::vector<Line> lines;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"other heads are deleted",
         {{"A", 10, "x", "", ""}, {"B", 10, "y", "A1", "A1"}, {"A", 20, "z", "F", ""}},
         {"10:", "20:F"}},
        {"a bill reference heading a deeper group loses its code",
         {{"A", 10, ".head", "A1", "A1"}, {"A", 20, "..sub", "A2", "A2"}},
         {"10:", "20:A2"}},
        {"leading blanks do not change the level",
         {{"A", 10, "  .head", "A1", "A1"}, {"A", 20, "  ..sub", "A2", "A2"}},
         {"10:", "20:A2"}},
        {"dots after the first other character do not count",
         {{"A", 10, ".h.e.a.d", "A1", "A1"}, {"A", 20, ".x", "A2", "A2"}},
         {"10:A1", "20:A2"}},
        {"a changed bill code gets its last reference back",
         {{"A", 10, "x", "B7", "A1"}},
         {"10:A1"}},
        {"a blank code is never restored",
         {{"A", 10, ".head", "", "A1"}, {"A", 20, ".same", "A2", "A2"}},
         {"10:", "20:A2"}},
        {"formula and level-0 lines keep their codes",
         {{"A", 10, "..", "F", ""}, {"A", 20, "....", "A3", "A3"}, {"A", 30, "x", "A4", "A4"}},
         {"10:F", "20:A3", "30:A4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLines();
        for (const Line& l : c.lines)
            AddLine(l);
        NormaliseJibLines(Detail());
        EXPECT_EQ(Lines(), c.expected);
    }
}

TEST(JibSeqProposal, MidpointsRoundHalfToEven) {
    struct Case {
        int line, next, expected;
    } cases[] = {
        {10, 11, 0},  // half of 1 rounds to 0: renumber first
        {10, 13, 12}, // 1.5 → 2
        {10, 15, 12}, // 2.5 → 2
        {10, 0, 20},  // after the last line
        {0, 30, 15},  // on the list row: half the first line
        {0, 1, 0},    // half of 1 → 0
        {0, 0, 10},   // an item without lines
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProposeJibSeq(c.line, c.next), c.expected) << c.line << "/" << c.next;
}

TEST(JibSeqRemap, MemoReferencesFollowTheNewNumbers) {
    const SeqPairs pairs = {{5, 10}, {7, 20}, {9, 30}};
    struct Case {
        const char* memo;
        const char* expected; // "" = nothing changed
    } cases[] = {
        {"MA = MA(1, -1, 7) ", "MA = MA(1,-1,20)\r\n"},
        {"X = TOT(5,9)\r\nY = LA(8) + EQ(1) + EQ(12)",
         "X = TOT(10,30)\r\nY = LA(20) + EQ(1) + EQ(12)\r\n"},
        {"ma = ma(7)+qty(5)", "ma = ma(20)+qty(10)\r\n"},
        {"EQ(1) + EQ(12)", ""}, // outside the renumbered range
        {"MA(A001,0,7)", ""},   // a code is not a Seq
        {"QTY(7.5) + MA(7)",
         "QTY(7.5) + MA(20)\r\n"},         // a decimal span is skipped, the rest renumbered
        {"X = 1 + 2", ""},                 // no function at all
        {"MA(1, 0, 9)", "MA(1,0,30)\r\n"}, // the middle 0 of three items is kept
    };
    for (const Case& c : cases)
        EXPECT_EQ(RemapSeqRefsInMemo(c.memo, pairs), c.expected) << c.memo;
}

TEST_F(JibSheetTest, RenumberRewritesSeqAndFormulaMemos) {
    AddLine({"A", 5, "a", "A1", "A1"});
    AddLine({"A", 7, "b", "A2", "A2"});
    AddLine({"A", 9, "sum", "F", ""});
    ASSERT_TRUE(Detail().Engine().Seek(DetailKeyOf("A", 9), false));
    ASSERT_EQ(
        Detail().Data().WriteMemo("F_MEMO", "MA = MA(1, -1, 7)\r\nLA = LA(8)\r\nEQ = EQ(12)\r\n"),
        xbase::Status::Ok);
    ASSERT_EQ(Detail().Data().Commit(), xbase::Status::Ok);

    Detail().GoTop();
    SeqPairs made;
    ASSERT_TRUE(RenumberJibSeq(p, "A", 1, 99999, 10, 10, &made));
    EXPECT_EQ(made, (SeqPairs{{5, 10}, {7, 20}, {9, 30}}));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"10:A1", "20:A2", "30:F"}));
    EXPECT_EQ(Memo(30), "MA = MA(1,-1,20)\r\nLA = LA(20)\r\nEQ = EQ(12)\r\n");
}

TEST_F(JibSheetTest, RenumberThatTheDiskCannotTakeIsSaid) {
    AddLine({"A", 5, "a", "A1", "A1"});
    AddLine({"A", 9, "sum", "F", ""});
    ASSERT_TRUE(Detail().Engine().Seek(DetailKeyOf("A", 9), false));
    ASSERT_EQ(Detail().Data().WriteMemo("F_MEMO", "MA = MA(5)\r\n"), xbase::Status::Ok);
    ASSERT_EQ(Detail().Data().Commit(), xbase::Status::Ok);

    Detail().GoTop();
    {
        vyntest::FullDiskFor full(".FPT");
        EXPECT_FALSE(RenumberJibSeq(p, "A", 1, 99999, 10, 10));
    }
    ASSERT_FALSE(msgs.shown().empty());
    // The file the disk could not take is named: the memo file.
    EXPECT_EQ(msgs.shown().back().text, PathText(dir.path() / "JCODE1.FPT") + "\r" +
                                            xbase::StatusText(xbase::Status::IoError));
    // The Seq numbers written before the memo the disk could not take are put back.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"5:A1", "9:F"}));
    EXPECT_EQ(Memo(9), "MA = MA(5)\r\n");
}

TEST_F(JibSheetTest, RenumberStoppedAtAnyWriteLeavesTheSheetAsItWas) {
    AddLine({"A", 5, "a", "A1", "A1"});
    AddLine({"A", 7, "b", "A2", "A2"});
    AddLine({"A", 9, "sum", "F", ""});
    AddLine({"A", 11, "total", "F", ""});
    const std::map<int, std::string> memos = {{9, "MA = MA(5) + LA(7)\r\n"},
                                              {11, "X = TOT(1, 0, 9)\r\n"}};
    for (const auto& [seq, memo] : memos) {
        ASSERT_TRUE(Detail().Engine().Seek(DetailKeyOf("A", seq), false));
        ASSERT_EQ(Detail().Data().WriteMemo("F_MEMO", memo), xbase::Status::Ok);
        ASSERT_EQ(Detail().Data().Commit(), xbase::Status::Ok);
    }
    const std::vector<std::string> before = Lines();
    // Four Seq numbers and two memos: the seventh write is past the last.
    for (int refused = 1;; ++refused) {
        SCOPED_TRACE(refused);
        ASSERT_LE(refused, 7);
        const size_t shown = msgs.shown().size();
        Detail().GoTop();
        bool done;
        {
            vyntest::FailingWrites failing(Detail().Data(), {refused});
            done = RenumberJibSeq(p, "A", 1, 99999, 10, 10);
        }
        if (done) {
            EXPECT_EQ(refused, 7);
            EXPECT_EQ(Memo(30), "MA = MA(10) + LA(20)\r\n");
            break;
        }
        EXPECT_EQ(Lines(), before);
        for (const auto& [seq, memo] : memos)
            EXPECT_EQ(Memo(seq), memo);
        ASSERT_EQ(msgs.shown().size(), shown + 1);
        EXPECT_TRUE(
            msgs.shown().back().text.starts_with(PathText(dir.path() / "JCODE1.DBF") + "\r"))
            << msgs.shown().back().text;
    }
    // When not even the putting back can be written, the message says so.
    std::set<int> rest;
    for (int k = 2; k <= 20; ++k)
        rest.insert(k);
    Detail().GoTop();
    {
        vyntest::FailingWrites failing(Detail().Data(), rest);
        EXPECT_FALSE(RenumberJibSeq(p, "A", 1, 99999, 100, 10));
    }
    EXPECT_TRUE(msgs.shown().back().text.ends_with(std::string("\r") + RenumberNotUndoneText))
        << msgs.shown().back().text;
}

// A sheet of 40 lines, every fourth a formula line naming lines above it,
// renumbered from 5, 7, 9, ... to 10, 20, 30, ...: stopped anywhere, the
// next open finds the old sheet or the new one, row by row.
class JibRenumberStops : public JibSheetTest {
protected:
    void SetUp() override {
        JibSheetTest::SetUp();
        for (int i = 0; i < 40; ++i) {
            const int seq = 5 + 2 * i;
            AddLine({"A", seq, "line", i % 4 == 3 ? "F" : "A" + std::to_string(i),
                     i % 4 == 3 ? "" : "A" + std::to_string(i)});
            if (i % 4 != 3) continue;
            ASSERT_TRUE(Detail().Engine().Seek(DetailKeyOf("A", seq), false));
            ASSERT_EQ(Detail().Data().WriteMemo("F_MEMO", "MA = MA(" + std::to_string(seq - 2) +
                                                              ") + LA(" + std::to_string(seq - 6) +
                                                              ")\r\n"),
                      xbase::Status::Ok);
            ASSERT_EQ(Detail().Data().Commit(), xbase::Status::Ok);
        }
        old_ = Sheet();
        before_ = Snapshot();
        ASSERT_TRUE(Run());
        new_ = Sheet();
        ASSERT_NE(new_, old_);
        ASSERT_TRUE(new_.back().starts_with("400:F:MA = MA(390) + LA(370)")) << new_.back();
    }
    void TearDown() override {
        xbase::SetWriteStepHook(nullptr);
        xbase::FailSyncsForTests(0);
        JibSheetTest::TearDown();
    }
    // "seq:child:memo" of every line in key order.
    std::vector<std::string> Sheet() {
        std::vector<std::string> out;
        Detail().SetOrder(1);
        for (Detail().GoTop(); !Detail().Eof(); Detail().Skip(1)) {
            xbase::Table& d = Detail().Data();
            std::string memo;
            EXPECT_EQ(d.ReadMemo("F_MEMO", memo), xbase::Status::Ok);
            out.push_back(std::to_string(d.GetInteger("F_SEQ")) + ":" +
                          d.GetTrimmed(d.FieldIndex("F_CODE1")) + ":" + memo);
        }
        return out;
    }
    // The project's files, the tables closed meanwhile.
    std::map<std::string, std::string> Snapshot() {
        EXPECT_TRUE(p.Open(false));
        Files out = ReadFolder(dir.path());
        EXPECT_TRUE(p.Open(true));
        return out;
    }
    // The project's files put back as `files` held them (tables closed).
    void Put(const std::map<std::string, std::string>& files) {
        ASSERT_TRUE(p.Open(false));
        PutFolder(dir.path(), files);
    }
    bool Run() {
        Detail().SetOrder(1);
        Detail().GoTop();
        return RenumberJibSeq(p, "A", 1, 99999, 10, 10);
    }
    // What the next open finds: "old", "new" or the first line of neither.
    std::string Found() {
        const std::vector<std::string> now = Sheet();
        if (now == old_) return "old";
        if (now == new_) return "new";
        for (size_t i = 0; i < now.size() && i < old_.size(); ++i)
            if (now[i] != old_[i] && now[i] != new_[i]) return "line " + now[i];
        return std::to_string(now.size()) + " lines";
    }
    std::vector<std::string> old_, new_;
    std::map<std::string, std::string> before_;
};

// Killed at every write step (a process of its own, killed there; the
// next open is in the same boot, every write in the system's cache).
TEST_F(JibRenumberStops, KilledAtAnyStepTheNextOpenFindsTheOldSheetOrTheNew) {
    const StopTally t = KillAtEveryStep([&] { Put(before_); }, [&] { return p.Open(true); },
                                        [&] { Run(); }, [&] { return Found(); });
    t.Print("renumbering killed");
    EXPECT_GT(t.states, 20);
    EXPECT_EQ(t.neither, 0) << t.first;
}

// The renumbering once, for the sweep that fails each of its system calls
// in turn (tests/sweeps/strace_sweep.sh); skipped unless it names this run.
TEST_F(JibRenumberStops, OneRunForTheSystemCallSweep) {
    SWEEP_ONLY("renumbering");
    ScriptedMessages msgs;
    SweepRun r;
    r.restart = [&] {
        Put(before_);
        ASSERT_TRUE(p.Open(true));
    };
    r.run = [&] { return Run(); };
    r.close = [&] { p.Open(false); };
    r.open = [&] { return p.Open(true); };
    r.found = [&] { return Found(); };
    r.folder = dir.path();
    SweepOnce(r, msgs);
}

// Every sync of the run failed in turn (as a disk that cannot write its
// pages fails it): never synced again into a success, the failure is told,
// naming the file that failed, and the sheet stands as it was, in the
// program and at the next open. An index file that fails is named too: its
// mark refused leaves the old sheet; after the sheet was stored, the sheet
// stands renumbered, which the box says and the run answers as done, and
// its orders are rebuilt at the next open.
TEST_F(JibRenumberStops, AFailedSyncIsSaidAndTheOldSheetStands) {
    Put(before_);
    ASSERT_TRUE(p.Open(true));
    const uint64_t from = xbase::SyncCount();
    ASSERT_TRUE(Run());
    const int syncs = int(xbase::SyncCount() - from);
    std::printf("[ renumbering ] %d syncs for %zu lines\n", syncs, new_.size());
    ASSERT_GT(syncs, 3);
    for (int after = 0; after < syncs; ++after) {
        SCOPED_TRACE("sync " + std::to_string(after + 1) + " of " + std::to_string(syncs));
        Put(before_);
        ASSERT_TRUE(p.Open(true));
        const size_t shown = msgs.shown().size();
        xbase::FailSyncsForTests(1, after);
        const bool done = Run();
        xbase::FailSyncsForTests(0);
        const std::string here = Found();
        ASSERT_TRUE(p.Open(false));
        ASSERT_TRUE(p.Open(true));
        const std::string next = Found();
        ASSERT_EQ(msgs.shown().size(), shown + 1);
        const std::string& text = msgs.shown().back().text;
        const bool stood = text.ends_with(std::string("\r") + kIndexAgainText);
        EXPECT_EQ(done, stood) << text;
        EXPECT_TRUE(text.ends_with("\r" + std::string(xbase::StatusText(xbase::Status::IoError)) +
                                   (stood ? std::string("\r") + kIndexAgainText : "")))
            << text;
        const bool index = text.find("JCODE1.CDX") != std::string::npos;
        EXPECT_TRUE(index || text.find("JCODE1.DBF") != std::string::npos ||
                    text.find("JCODE1.FPT") != std::string::npos ||
                    text.find("JCODE1.RJ$") != std::string::npos)
            << text;
        // An index file named: its mark, refused before the first line
        // changed (the old sheet), or its pages after the sheet was stored
        // (the new one); either way the next open finds what the program showed.
        EXPECT_TRUE(!stood || index) << text;
        EXPECT_EQ(here, stood ? "new" : "old") << text;
        EXPECT_EQ(next, here) << text;
    }
}

// Each cut of a file in the run refused in turn (EIO), the emptying of the
// run's journal at its release among them: a failure is told naming the
// file that failed, and what the program shows then is what the open after
// the project's close finds. A journal that could not be emptied is final:
// the old sheet, never released again at the close.
TEST_F(JibRenumberStops, ARefusedCutIsFinalAndNamesItsFile) {
    int cuts = 0, journal = 0;
    for (int after = 0;; ++after) {
        SCOPED_TRACE("cut " + std::to_string(after + 1));
        Put(before_);
        ASSERT_TRUE(p.Open(true));
        const size_t shown = msgs.shown().size();
        xbase::FailTruncateForTests(after);
        const bool done = Run();
        if (xbase::FailTruncateForTests(-1) >= 0) break; // the run made fewer cuts
        ++cuts;
        const std::string here = Found();
        ASSERT_TRUE(p.Open(false));
        ASSERT_TRUE(p.Open(true));
        const std::string next = Found();
        EXPECT_EQ(here, next);
        if (done) {
            EXPECT_EQ(here, "new");
            continue;
        }
        ASSERT_EQ(msgs.shown().size(), shown + 1);
        const std::string& text = msgs.shown().back().text;
        if (text.find("JCODE1.RJ$") != std::string::npos) ++journal;
        EXPECT_EQ(here, "old") << text;
    }
    std::printf("[ renumbering ] %d cuts refused in turn, %d of the journal\n", cuts, journal);
    EXPECT_GT(journal, 0);
}

// Cut by a power loss at every write step, each state opened as after a
// restart of the system.
TEST_F(JibRenumberStops, CutAtAnyStepTheNextOpenFindsTheOldSheetOrTheNew) {
    Put(before_);
    ASSERT_TRUE(p.Open(true));
    const StopTally t = CutAtEveryPoint(
        dir.path(), [&] { return Run(); }, [&] { ASSERT_TRUE(p.Open(false)); },
        [&] { return p.Open(true); }, [&] { return Found(); });
    t.Print("renumbering cut");
    EXPECT_GT(t.states, 20);
    EXPECT_EQ(t.neither, 0) << t.first;
}

TEST_F(JibSheetTest, RenumberPastTheLastSeqChangesNothing) {
    AddLine({"A", 5, "a", "", ""});
    AddLine({"A", 7, "b", "", ""});
    AddLine({"A", 9, "c", "", ""});
    Detail().GoTop();
    EXPECT_FALSE(RenumberJibSeq(p, "A", 1, 99999, 99980, 10));
    ASSERT_FALSE(msgs.shown().empty());
    EXPECT_EQ(msgs.shown().back().text, RenumberOverflowText);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"5:", "7:", "9:"}));
    // The last number exactly 99999 is allowed.
    Detail().GoTop();
    EXPECT_TRUE(RenumberJibSeq(p, "A", 1, 99999, 99979, 10));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"99979:", "99989:", "99999:"}));
}

TEST_F(JibSheetTest, DeleteByKeysAfterTheQuestion) {
    for (int s : {10, 20, 30})
        AddLine({"A", s, "x", "", ""});
    KeyList keys;
    keys.items = {DetailKeyOf("A", 10), DetailKeyOf("A", 30), DetailKeyOf("A", 40)};
    int count = -1;
    msgs.QueueAnswer(MsgButton::No);
    EXPECT_FALSE(DeleteJibRows(p, keys, false, count));
    EXPECT_EQ(Lines().size(), 3u);
    msgs.QueueAnswer(MsgButton::Yes);
    EXPECT_TRUE(DeleteJibRows(p, keys, false, count));
    EXPECT_EQ(count, 2); // the missing key is skipped
    EXPECT_EQ(Lines(), std::vector<std::string>{"20:"});
}

// The sheet's commands that write many lines (deletion, normalisation) hold
// the lines for the run: another user's write mid-run waits and is refused,
// the run goes through, and the table is free after it.
TEST_F(JibSheetTest, RunsOverManyLinesHoldTheSheet) {
    const xbase::Settings saved = xbase::EngineSettings();
    xbase::EngineSettings().lockTimeoutMs = 150;
    const auto arrange = [&] {
        ClearLines();
        for (int s : {10, 20, 30})
            AddLine({"A", s, "x", "B7", "A1"});
        AddLine({"B", 10, "y", "", ""});
        return Detail().Data().Path();
    };
    KeyList keys;
    keys.items = {DetailKeyOf("A", 10), DetailKeyOf("A", 30)};
    int count = 0;
    const HeldRun runs[] = {
        {"deletion", arrange,
         [&] {
             msgs.QueueAnswer(MsgButton::Yes);
             return DeleteJibRows(p, keys, false, count) && count == 2;
         },
         [&] { EXPECT_EQ(Lines(), std::vector<std::string>({"20:B7", "10:"})); }},
        {"normalisation", arrange, [&] { return NormaliseJibSheet(p); },
         [&] { EXPECT_EQ(Lines(), std::vector<std::string>({"10:A1", "20:A1", "30:A1"})); }},
    };
    for (const HeldRun& r : runs)
        ExpectRunHoldsTable(r);
    xbase::EngineSettings() = saved;
}

// A calculated bill: item A001 (material 1000, labour 200), its line 10
// (material 300), item A002 (expense 50).
class JibCalcTest : public JibSheetTest {
protected:
    void SetUp() override {
        JibSheetTest::SetUp();
        home = std::make_unique<TempHome>();
        std::filesystem::create_directories(WorkDir());
        Add(TblNCode2, {T("F_CODE", "A001"), T("F_DES", "ITEM1"), N("F_MA", 1000), N("F_LA", 200)});
        Add(TblNCode2, {T("F_CODE", "A002"), T("F_DES", "ITEM2"), N("F_EQ", 50)});
        Add(TblNCode1, {T("F_CODE", "A001"), N("F_SEQ", 10), N("F_MA0", 300), N("F_MA", 300)});
        ASSERT_TRUE(InitJibTables(p));
        ClearLines();
    }
    double Root(const char* field) {
        List().GoTop();
        return List().Data().GetDouble(field);
    }
    std::unique_ptr<TempHome> home;
};

TEST_F(JibCalcTest, RootTotalsLeaveOutStarredLinesAndSumFormulas) {
    AddLine({"A", 10, "one", "A001", "A001"});
    AddLine({"A", 20, "two", "A002", "A002"});
    Add(TblJCode1, {T("F_CODE", "A"), N("F_SEQ", 30), T("F_SOS", "*"), T("F_CODE1", "A001.10"),
                    T("F_QCODE", "A001.10")});
    AddLine({"A", 40, "direct", "F", ""});
    ASSERT_TRUE(Detail().Engine().Seek(DetailKeyOf("A", 40), false));
    ASSERT_EQ(
        Detail().Data().WriteMemo(
            "F_MEMO", "MA = MA(1, -1, 30) \r\nLA = LA(1, -1, 30) \r\nEQ = EQ(1, -1, 30) \r\n"),
        xbase::Status::Ok);
    ASSERT_EQ(Detail().Data().Commit(), xbase::Status::Ok);
    AddLine({"A", 50, "head", "", ""}); // a text line adds nothing

    const JibTotals r = RunJibCalculation(p);
    ASSERT_TRUE(r.built);
    EXPECT_EQ(r.errors, 0);
    ASSERT_FALSE(msgs.shown().empty());
    EXPECT_EQ(msgs.shown().back().text, CalcDoneText);
    // 1000 + 50 from the references, the same again from the formula line.
    EXPECT_DOUBLE_EQ(Root("F_MA"), 2000);
    EXPECT_DOUBLE_EQ(Root("F_LA"), 400);
    EXPECT_DOUBLE_EQ(Root("F_EQ"), 100);
}

TEST_F(JibCalcTest, LinesUnderAnotherHeadGoFirstErrorsGoToTheFile) {
    AddLine({"A", 10, "one", "A001", "A001"});
    AddLine({"B", 10, "stray", "A002", "A002"});
    AddLine({"A", 20, "gone", "A999", "A999"});
    const JibTotals r = RunJibCalculation(p);
    EXPECT_GT(r.errors, 0);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"10:A001", "20:A999"}));
    const auto lines = ReadErrorFile(WorkDir() / "CALCERR.TXT");
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().codeText.find("A"), std::string::npos);
}

} // namespace

namespace {

// A sheet total that does not fit the amount field (above 999,999,999,999)
// is reported (37) and the sheet's row keeps what it held: no asterisks
// that read back as 0, and no "done" message.
TEST_F(JibCalcTest, ATotalAboveTheFieldIsReportedAndNotStored) {
    Add(TblNCode2, {T("F_CODE", "A005"), N("F_MA", 600000000000.0)});
    Add(TblNCode2, {T("F_CODE", "A006"), N("F_MA", 600000000000.0)});
    AddLine({"A", 10, "one", "A005", "A005"});
    AddLine({"A", 20, "two", "A006", "A006"});
    List().GoTop();
    ASSERT_EQ(List().Data().PutDouble("F_MA", 77), xbase::Status::Ok);
    ASSERT_EQ(List().Data().Commit(), xbase::Status::Ok);

    const JibTotals r = RunJibCalculation(p);
    EXPECT_EQ(r.errors, 1);
    ASSERT_EQ(CalcErrorList.size(), 1u);
    EXPECT_EQ(CalcErrorList[0].Text,
              "(" + PadRight(Variant(JibRootCode()), 12) + Cp(u8") 금액이 1조원을 초과했음."));
    for (const auto& m : msgs.shown())
        EXPECT_NE(m.text, CalcDoneText);
    EXPECT_DOUBLE_EQ(Root("F_MA"), 77);
}

// The sheet's amount is the sum of its parts: parts that each fit and add
// up to more than the field holds are reported (37) like a part; the
// largest sum that fits is stored whole.
TEST_F(JibCalcTest, PartsAddingUpToMoreThanTheFieldAreReported) {
    struct Case {
        double ma, la;
        bool fits;
    } cases[] = {
        {999999999998.0, 1, true},
        {600000000000.0, 600000000000.0, false},
        {999999999999.0, 1, false},
        {-50000000000.0, -50000000000.0, false},
    };
    Add(TblNCode2, {T("F_CODE", "A005")});
    AddLine({"A", 10, "one", "A005", "A005"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ma);
        ASSERT_TRUE(p.Table(TblNCode2).Engine().Seek(PadRight(Variant("A005"), 12), false));
        ASSERT_EQ(p.Table(TblNCode2).Data().PutDouble("F_MA", c.ma), xbase::Status::Ok);
        ASSERT_EQ(p.Table(TblNCode2).Data().PutDouble("F_LA", c.la), xbase::Status::Ok);
        ASSERT_EQ(p.Table(TblNCode2).Data().Commit(), xbase::Status::Ok);
        List().GoTop();
        ASSERT_EQ(List().Data().PutDouble("F_MA", 77), xbase::Status::Ok);
        ASSERT_EQ(List().Data().PutDouble("F_LA", 0), xbase::Status::Ok);
        ASSERT_EQ(List().Data().Commit(), xbase::Status::Ok);
        const size_t shown = msgs.shown().size();
        const JibTotals r = RunJibCalculation(p);
        EXPECT_EQ(r.errors, c.fits ? 0 : 1);
        EXPECT_DOUBLE_EQ(Root("F_MA"), c.fits ? c.ma : 77);
        EXPECT_DOUBLE_EQ(Root("F_LA"), c.fits ? c.la : 0);
        if (!c.fits)
            EXPECT_EQ(CalcErrorList.at(0).Text, "(" + PadRight(Variant(JibRootCode()), 12) +
                                                    Cp(u8") 금액이 1조원을 초과했음."));
        for (size_t i = shown; i < msgs.shown().size(); ++i)
            EXPECT_EQ(msgs.shown()[i].text == CalcDoneText, c.fits);
    }
}

} // namespace

namespace {

// The calculation with each of its syncs failed and each write of the
// sheet's tables refused: never answered or said done, the file named, and
// each row as before the run or as the run leaves it (the normalisation's
// lines are written one by one, as a kill there leaves them).
TEST_F(JibCalcTest, EveryFailedSyncOrWriteFailsTheCalculation) {
    AddLine({"A", 10, "one", "A001", "A001"});
    AddLine({"A", 20, "two", "A002", "A001"}); // normalised to its quantity code
    AddLine({"B", 10, "stray", "A002", "A002"});
    List().GoTop();
    ASSERT_EQ(List().Data().PutDouble("F_MA", 77), xbase::Status::Ok);
    ASSERT_EQ(List().Data().Commit(), xbase::Status::Ok);
    // "code seq child deleted:MA/LA/EQ" of every row of both tables.
    auto rows = [&] {
        std::map<std::string, std::string> out;
        for (TVynTable* t : {&Detail(), &List()}) {
            xbase::Table& r = t->Data();
            for (uint32_t rec = 1; rec <= r.Count(); ++rec) {
                t->Go(rec);
                out[t->TableName() + std::to_string(rec)] =
                    Trim(r.GetString("F_CODE")) + " " + Trim(r.GetString("F_SEQ")) + " " +
                    Trim(r.GetString("F_CODE1")) + (r.Deleted() ? " *" : "") + ":" +
                    r.GetString("F_MA") + "/" + r.GetString("F_LA") + "/" + r.GetString("F_EQ");
            }
        }
        return out;
    };
    p.Open(false);
    std::map<std::string, std::string> before, after;
    RunFaults r;
    const auto restart = ProjectRestart(p, dir.path(), ReadFolder(dir.path()));
    r.restart = [&] {
        restart();
        CalcErrorList.clear();
    };
    r.run = [&] { return RunJibCalculation(p).errors == 0; };
    r.found = [&] {
        ReopenProject(p);
        const auto now = rows();
        if (now == before) return std::string("old");
        if (now == after) return std::string("new");
        for (const auto& [row, value] : now)
            if ((!before.count(row) || value != before.at(row)) &&
                (!after.count(row) || value != after.at(row)))
                return row + " holds " + value;
        return std::string("kill");
    };
    // The held sheet's records are stored through its mapping, where no
    // write can be refused: its index and the root row's table are.
    r.files = {"JCODE1.CDX", "JCODE2.DBF", "JCODE2.CDX"};
    r.doneText = CalcDoneText;
    r.told = CalcErrorsText;
    const RunFaultTally tally = CheckEveryFailure(
        r, msgs, "calculation", [&] { before = rows(); }, [&] { after = rows(); });
    EXPECT_NE(before, after);
    EXPECT_EQ(tally.Faults(), 0);
}

// Each sync of the sheet's index failed in turn (its mark at the first
// change, its pages written out at the end): the calculation fails, and its
// error names the index, the file that failed, not the sheet's table.
TEST_F(JibCalcTest, AFailedSyncOfTheSheetsIndexIsToldWithTheIndex) {
    AddLine({"A", 10, "one", "A001", "A001"});
    AddLine({"A", 20, "two", "A002", "A001"}); // normalised to its quantity code
    p.Open(false);
    const auto restart = ProjectRestart(p, dir.path(), ReadFolder(dir.path()));
    int tried = 0;
    for (int nth = 1;; ++nth) {
        SCOPED_TRACE("sync " + std::to_string(nth) + " of JCODE1.CDX");
        restart();
        CalcErrorList.clear();
        vyntest::FailedSyncFor fail("JCODE1.CDX", nth);
        const int errors = CalcJibTotals(p).errors;
        if (fail.Syncs() < nth) break;
        ++tried;
        EXPECT_GT(errors, 0);
        const std::string told = CalcErrorsText();
        EXPECT_NE(told.find("JCODE1.CDX"), std::string::npos) << told;
    }
    EXPECT_GT(tried, 0);
}

} // namespace
