// Take-off code operations over fixture projects: the copy with its
// references (drop, item engine, automatic fetch), damaged memos and failed
// writes, the delete, the bulk update with its error file, and the picker.

#include "quantity/qcodeops.h"

#include <gtest/gtest.h>

#include <functional>

#include "boq/enginefixture.h"
#include "boq/itemcopy.h"
#include "boq/relatedcopy.h"
#include "boq/subcopy.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "platform/cp949.h"
#include "support/fulldisk.h"
#include "support/projectdump.h"
#include "support/runfaults.h"
#include "support/runstops.h"
#include "support/syscallsweep.h"
#include "xbase/fileio.h"

namespace {

using namespace vyn;
using namespace enginetest;

// Runs the take-off operations over three small projects and compares the rows, boxes and results
// they leave. The drag and drop state is global, so a test sets it up again through Drag() before
// each drop.
class TakeOffCodeOps : public EngineTest {
public: // the table's steps reach them through a reference
    using EngineTest::FailWriteAt;
    using EngineTest::msgs;
    // Set by Projects(), which has to run again after Fresh() before these are used.
    TProjInfo* p1 = nullptr;
    TProjInfo* p2 = nullptr;
    TProjInfo* p3 = nullptr;
    // The drag state points at this list instead of holding its own, so it has to live as long as
    // the drag is in use.
    KeyList keys;

    // P1: Q1 -> Q2 -> Q3 and a material M1 named by Q1; P2 empty; P3: Q9
    // and its own Q1.
    void Projects() {
        p1 = &Project(1);
        p2 = &Project(2);
        p3 = &Project(3);
        AddQ(*p1, "Q1", "SRC Q1", "A=~Q2~*2+~M1~\r\n");
        // A reference may name a variable after the dot. The copy follows the code in front of it,
        // here Q3.
        AddQ(*p1, "Q2", "SRC Q2", "B=~Q3.QTYA~\r\n");
        AddQ(*p1, "Q3", "SRC Q3", "");
        AddRow(*p1, TblMCode, {S("F_CODE", "M1")});
        AddQ(*p3, "Q9", "P3 Q9", "");
        // The same code as in P1 with another description and no references, so the rows copied
        // show which project they came from.
        AddQ(*p3, "Q1", "P3 Q1", "");
    }
    static void AddQ(TProjInfo& p, const std::string& code, const std::string& des,
                     const std::string& memo) {
        AddRow(p, TblQCode, {S("F_CODE", code), S("F_DES", des), S("F_MEMO", memo)});
    }
    // Fills the calculated quantities of a row that must already exist. A failed ASSERT here ends
    // only this helper, not the calling test, though it still marks the test failed.
    static void SetQtyMemo(TProjInfo& p, const std::string& code, const std::string& memo) {
        ASSERT_TRUE(SeekExact(p.Table(TblQCode), PadCode(code)));
        xbase::Table& t = p.Table(TblQCode).Data();
        ASSERT_TRUE(xbase::Done(t.WriteMemo("F_QTYMEMO", memo)));
        ASSERT_TRUE(xbase::Done(t.Commit()));
    }
    // Makes the formula memo unreadable while the row itself stays good: the ten-character memo
    // pointer is overwritten with block 99999, far beyond the end of these tiny memo files.
    static void DamageMemo(TProjInfo& p, const std::string& code) {
        ASSERT_TRUE(SeekExact(p.Table(TblQCode), PadCode(code)));
        xbase::Table& t = p.Table(TblQCode).Data();
        ASSERT_TRUE(xbase::Done(t.PutRaw(t.FieldIndex("F_MEMO"), "     99999")));
        ASSERT_TRUE(xbase::Done(t.Commit()));
    }
    // "CODE DES" of every take-off row of the project, in key order.
    static std::vector<std::string> Rows(TProjInfo& p) {
        std::vector<std::string> v;
        TVynTable& q = p.Table(TblQCode);
        // The walk leaves the table at its end, so whoever needs a certain row afterwards has to
        // seek it.
        for (q.GoTop(); !q.Eof(); q.Skip(1))
            v.push_back(T(q.Data().GetString("F_CODE")) + " " + T(q.Data().GetString("F_DES")));
        return v;
    }
    // Sets up what a mouse drag would leave behind. Both global records are reset first, so that
    // nothing of an earlier drag remains; a case that needs an odd value changes it after this
    // call.
    void Drag(TProjInfo& from, TProjInfo& to, std::vector<std::string> codes) {
        keys.items.clear();
        for (const std::string& c : codes)
            keys.items.push_back(PadCode(c));
        DragInfo = TDragInfo{};
        DragInfo.Proj = &from;
        DragInfo.SelectList = &keys;
        DragInfo.TableName = "QCODE";
        DropInfo = TDropInfo{};
        DropInfo.Proj = &to;
    }
};

// The copies as one table: what the target holds afterwards, the boxes
// shown and the count.
TEST_F(TakeOffCodeOps, CopiesFollowTheSourceMemos) {
    // One copy and what it must leave. The cases differ only in their data, so the loop below can
    // check each of them the same way.
    struct Case {
        const char* what;
        // Runs after the projects are filled; empty when a case needs nothing more.
        std::function<void(TakeOffCodeOps&)> prepare;
        // Queues the answers the copy will ask for and runs it. The drops leave the count alone,
        // and the engine calls pass it on.
        std::function<bool(TakeOffCodeOps&, int& count)> run;
        // The whole table of P2, with the rows the case itself put there, so an extra row fails as
        // well as a missing one.
        std::vector<std::string> target; // rows of P2
        // Compared as a whole, so an empty list means that no box may appear.
        std::vector<std::string> texts;  // boxes shown
        bool ok = true;
    };
    const std::string done3 = "총 3개 복사되었습니다.";
    const std::vector<std::string> chain = {"Q1 SRC Q1", "Q2 SRC Q2", "Q3 SRC Q3"};
    // Makes the run of an ordinary drop of Q1. The answer is queued before the copy, which asks
    // about the related codes while it runs.
    auto drop = [](MsgButton answer) {
        return [answer](TakeOffCodeOps& t, int&) {
            t.Drag(*t.p1, *t.p2, {"Q1"});
            t.msgs->QueueAnswer(answer);
            return CopySelectedQCodesToProject(1, 1, true);
        };
    };
    const Case cases[] = {
        {"Yes brings the chain",
         {},
         drop(MsgButton::Yes),
         chain,
         {"관련코드도  복사하시겠습니까?", done3}},
        {"No brings the code alone",
         {},
         drop(MsgButton::No),
         {"Q1 SRC Q1"},
         {"관련코드도  복사하시겠습니까?", "총 1개 복사되었습니다."}},
        {"Cancel copies nothing",
         {},
         drop(MsgButton::Cancel),
         {},
         {"관련코드도  복사하시겠습니까?"},
         false},
        {"a code the target has stays, the chain goes on through the source",
         [](TakeOffCodeOps& t) { AddQ(*t.p2, "Q2", "TARGET Q2", ""); },
         drop(MsgButton::Yes),
         {"Q1 SRC Q1", "Q2 TARGET Q2", "Q3 SRC Q3"},
         {"관련코드도  복사하시겠습니까?", "총 2개 복사되었습니다."}},
        {"a code the target has is skipped with its related codes",
         [](TakeOffCodeOps& t) { AddQ(*t.p2, "Q1", "TARGET Q1", ""); },
         drop(MsgButton::Yes),
         {"Q1 TARGET Q1"},
         {"관련코드도  복사하시겠습니까?", "총 0개 복사되었습니다."}},
        {"a drop on a project button",
         {},
         [](TakeOffCodeOps& t, int&) {
             // This way in gives no result to compare, so the case answers true and is judged by
             // the rows and boxes alone.
             t.Drag(*t.p1, *t.p2, {"Q1"});
             t.msgs->QueueAnswer(MsgButton::Yes);
             DropRowsOnProjectButton(*t.p2, "QCODE", ClassQ);
             return true;
         },
         chain,
         {"관련코드도  복사하시겠습니까?", done3}},
        {"the same project is refused before any question",
         {},
         [](TakeOffCodeOps& t, int&) {
             // Source and target are the same project. No answer is queued, since the refusal has
             // to come before the question.
             t.Drag(*t.p1, *t.p1, {"Q1"});
             return CopySelectedQCodesToProject(1, 1, true);
         },
         {},
         {"동일한 프로젝트로 복사할 수 없습니다."},
         false},
        {"nothing offered",
         {},
         [](TakeOffCodeOps& t, int&) {
             t.Drag(*t.p1, *t.p2, {});
             return CopySelectedQCodesToProject(1, 1, true);
         },
         {},
         {"선택된 데이타가 없습니다."},
         false},
        {"another source table is not ours",
         {},
         [](TakeOffCodeOps& t, int&) {
             t.Drag(*t.p1, *t.p2, {"Q1"});
             // Set after Drag(), which writes QCODE here. The copy answers false without a box.
             DragInfo.TableName = "MCODE";
             return CopySelectedQCodesToProject(1, 1, true);
         },
         {},
         {},
         false},
        {"an unreadable memo skips its code and says so",
         [](TakeOffCodeOps& t) { DamageMemo(*t.p1, "Q2"); },
         drop(MsgButton::Yes),
         {"Q1 SRC Q1"},
         {"관련코드도  복사하시겠습니까?",
          "다음 코드는 산출근거를 읽을 수 없어 복사하지 않았습니다.\rQ2",
          "총 1개 복사되었습니다."}},
        {"a failed write takes back a copy with its references, naming the code",
         [](TakeOffCodeOps& t) { t.FailWriteAt(2); },
         drop(MsgButton::Yes),
         {},
         {"관련코드도  복사하시겠습니까?", "[" + PadCode("Q2") + "]를 기록하지 못해 작업을 멈췄습니다."},
         false},
        {"a failed write stops a copy without references, naming the code and the count",
         [](TakeOffCodeOps& t) {
             // Q3 is dragged ahead of Q2, so the second write is Q2's. With no references asked
             // for, nothing is taken back: Q3 stays and the box counts one row. The case above,
             // with references, also fails at the second write but leaves no row.
             t.Drag(*t.p1, *t.p2, {"Q3", "Q2"});
             t.FailWriteAt(2);
         },
         [](TakeOffCodeOps& t, int&) {
             t.msgs->QueueAnswer(MsgButton::No);
             return CopySelectedQCodesInto();
         },
         {"Q3 SRC Q3"},
         {"관련코드도  복사하시겠습니까?", WriteFailureText(1, PadCode("Q2")) + RunLeftLine(true)},
         false},
        {"the item engine's copy of a bill item brings its take-off codes",
         [](TakeOffCodeOps& t) {
             // The bill item's line names the take-off code as Q1.V. Once the take-off copies are
             // installed, the item engine follows that name to Q1 and on to Q2 and Q3.
             AddRow(*t.p1, TblNCode2, {S("F_CODE", "A3")});
             AddLine(*t.p1, TblNCode1, "A3", 10, "M1", "", {S("F_QCODE", "Q1.V")});
             InstallTakeOffCopies();
         },
         [](TakeOffCodeOps& t, int& count) {
             return CopyCompositeCode("A3", *t.p1, *t.p2, true, count);
         },
         chain,
         {}},
        {"a failed take-off write stops the item engine's copy, said once with its rows",
         [](TakeOffCodeOps& t) {
             // The item and its line are written before the refused take-off row, which gives the
             // count of 2 in the box; the target still ends with no take-off row.
             AddRow(*t.p1, TblNCode2, {S("F_CODE", "A3")});
             AddLine(*t.p1, TblNCode1, "A3", 10, "M1", "", {S("F_QCODE", "Q1.V")});
             InstallTakeOffCopies();
             t.FailWriteAt(3); // the item, its line, then the take-off code
         },
         [](TakeOffCodeOps& t, int& count) {
             return CopyCompositeCode("A3", *t.p1, *t.p2, true, count);
         },
         {},
         {WriteFailureText(2, PadCode("Q1")) + RunLeftLine(true)},
         false},
        {"automatic: each missing code from the first open project that has it",
         [](TakeOffCodeOps& t) { AddQ(*t.p2, "Q5", "TARGET Q5", "X=~Q1~+~Q9~+~Q7~\r\n"); },
         [](TakeOffCodeOps& t, int& count) {
             // Q5 names Q1, Q9 and Q7. Q1 is in both P1 and P3 and comes from P1, bringing Q2 and
             // Q3 with it; Q9 is only in P3; Q7 is in neither and stays missing without a box.
             return CopySubCodesByMode({"Q5"}, *t.p2, nullptr, count, true, false);
         },
         {"Q1 SRC Q1", "Q2 SRC Q2", "Q3 SRC Q3", "Q5 TARGET Q5", "Q9 P3 Q9"},
         {}},
        {"a chosen source alone, for the whole project",
         [](TakeOffCodeOps& t) { AddQ(*t.p2, "Q5", "TARGET Q5", "X=~Q1~+~Q9~\r\n"); },
         [](TakeOffCodeOps& t, int& count) {
             // The empty code list stands for the whole project. Q1 now comes from P3, where its
             // memo is empty, so Q2 and Q3 do not follow.
             return CopySubCodesByMode({}, *t.p2, t.p3, count, false, true);
         },
         {"Q1 P3 Q1", "Q5 TARGET Q5", "Q9 P3 Q9"},
         {}},
        {"a fetch whose write fails answers false naming the code",
         [](TakeOffCodeOps& t) {
             AddQ(*t.p2, "Q5", "TARGET Q5", "X=~Q9~\r\n");
             // The first write of the fetch is Q9's, so the box names Q9 with a count of 0 and Q5
             // stays as it was.
             t.FailWriteAt(1);
         },
         [](TakeOffCodeOps& t, int& count) {
             return CopyAllCodes("Q5", *t.p2, nullptr, false, true, count, true);
         },
         {"Q5 TARGET Q5"},
         {WriteFailureText(0, PadCode("Q9"))},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts over, because a copy leaves rows in P2 that would change the next
        // result. Projects() has to follow, since it sets the three pointers again.
        Fresh();
        Projects();
        if (c.prepare) c.prepare(*this);
        int count = 0;
        EXPECT_EQ(c.run(*this, count), c.ok);
        EXPECT_EQ(Rows(*p2), c.target);
        EXPECT_EQ(Texts(), c.texts);
        // Q1's memo names the material M1, but a take-off copy brings take-off codes only.
        EXPECT_FALSE(Has(*p2, TblMCode, PadCode("M1")));
        // The source is never written.
        EXPECT_EQ(Rows(*p1).size(), 3u);
    }
    // Takes the installed copy out again, so that later tests do not run with it.
    SetTakeOffSubCopy({});
}

// The sub-code copy of the take-off class is one all-or-nothing run: a
// refused write of the take-off table is said once, naming the file and the
// reason, never with a count of rows the run took back, and the project
// stands as before.
TEST_F(TakeOffCodeOps, ASubCodeCopyWithARefusedWriteIsSaidOnceAndTakenBack) {
    Projects();
    AddQ(*p2, "Q5", "TARGET Q5", "X=~Q1~\r\n");
    InstallTakeOffCopies();
    TSubCopyState s;
    // The selection key here is the letter Q followed by the padded code, unlike the bare padded
    // codes used by the drag.
    ASSERT_TRUE(InitSubCopy(s, *p2, ClassQ, {"Q" + PadCode("Q5")}));
    // Taken from the whole project, not just the take-off table, so a row left behind in any
    // dumped table shows up at the end.
    const std::string before = vyntest::DumpProjectTables(*p2);
    const size_t shown = msgs->shown().size();
    {
        // The block limits the refusal to the copy. Refused() proves that the write was reached;
        // without it a copy that failed earlier would pass for the wrong reason.
        vyntest::FailedWriteFor refuse("QCODE.DBF", 1);
        EXPECT_FALSE(RunSubCopy(s, 0, false));
        EXPECT_TRUE(refuse.Refused());
    }
    SetTakeOffSubCopy({});
    const std::vector<std::string> texts = Texts();
    // Exactly one more box than before the run: the failure may be neither silent nor told twice.
    ASSERT_EQ(texts.size(), shown + 1);
    EXPECT_NE(texts.back().find("QCODE.DBF"), std::string::npos) << texts.back();
    EXPECT_EQ(texts.back().find("개의 행이 기록되었습니다"), std::string::npos) << texts.back();
    EXPECT_EQ(s.done, 0);
    EXPECT_EQ(vyntest::DumpProjectTables(*p2), before);
}

// Every sync of a take-off copy failed in turn, its work table's among
// them: the copy answers false, never says it copied, and names the file.
TEST_F(TakeOffCodeOps, AFailedSyncFailsTheCopyAndNamesTheFile) {
    const struct {
        const char* what;
        std::function<bool(TakeOffCodeOps&)> run;
    } cases[] = {
        {"with its references",
         [](TakeOffCodeOps& t) {
             int count = 0;
             return CopyQCodes("Q1", *t.p2, *t.p1, false, true, count);
         }},
        {"fetched from the open projects",
         [](TakeOffCodeOps& t) {
             int count = 0;
             return CopySubCodesByMode({"Q5"}, *t.p2, nullptr, count, true, false);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each run needs untouched projects, because a finished copy leaves nothing to fetch. Q5
        // names Q1 and Q9 so that the fetch has work in both other projects; the first case does
        // not use it.
        const auto start = [&] {
            Fresh();
            Projects();
            AddQ(*p2, "Q5", "TARGET Q5", "X=~Q1~+~Q9~\r\n");
        };
        start();
        // A run without failures counts the syncs, and the loop then fails each of them once. With
        // 3 syncs, `after` goes 0, 1, 2, and each run lets that many through before the failing
        // one.
        const int syncs = vyntest::SyncsOf([&] { return c.run(*this); });
        // With no syncs counted the loop below would check nothing and still pass.
        ASSERT_GT(syncs, 0);
        for (int after = 0; after < syncs; ++after) {
            SCOPED_TRACE("sync " + std::to_string(after + 1) + " of " + std::to_string(syncs));
            start();
            const size_t shown = msgs->shown().size();
            xbase::FailSyncsForTests(1, after);
            const bool ok = c.run(*this);
            // Switched off before the checks, so that a failure left unused cannot hit the next
            // set-up.
            xbase::FailSyncsForTests(0);
            std::string text;
            // Only the boxes of this run are gathered, from the count taken before it.
            for (size_t i = shown; i < msgs->shown().size(); ++i)
                text += msgs->shown()[i].text + "\n";
            EXPECT_FALSE(ok);
            EXPECT_EQ(text.find("복사되었습니다"), std::string::npos) << text;
            bool named = false;
            // Which file it is depends on the sync that failed, so a mention of any table, index,
            // memo or journal file will do.
            for (const char* ext : {".DBF", ".CDX", ".FPT", ".RJ$"})
                named = named || text.find(ext) != std::string::npos;
            EXPECT_TRUE(named) << "no file named: " << text;
        }
    }
}

// Each sync of the walk's work table's journal and index failed in turn
// (they are synced as the table is closed): the copy fails naming that
// file, not the work table.
TEST_F(TakeOffCodeOps, AFailedSyncOfTheWorkTablesFilesNamesThatFile) {
    for (const std::string file : {"QCOPY.RJ$", "QCOPY.CDX"}) {
        int tried = 0;
        // Has no upper bound, because the number of syncs is not known beforehand. If a file is
        // synced twice, passes 1 and 2 fail it, and pass 3 sees only two syncs and ends the loop.
        for (int nth = 1;; ++nth) {
            SCOPED_TRACE(file + " sync " + std::to_string(nth));
            Fresh();
            Projects();
            vyntest::FailedSyncFor fail(file, nth);
            int count = 0;
            const bool ok = CopyQCodes("Q1", *p2, *p1, false, true, count);
            // Stands before the checks: in this last pass nothing was failed, so the copy is
            // allowed to succeed.
            if (fail.Syncs() < nth) break;
            ++tried;
            EXPECT_FALSE(ok);
            ASSERT_FALSE(Texts().empty());
            // The line break after the name ties the match to a path that ends in this very file.
            EXPECT_NE(Texts().back().find("/TEMP/" + file + "\r"), std::string::npos)
                << Texts().back();
        }
        // Catches a file that was never synced, for which the loop would end at once without a
        // check.
        EXPECT_GT(tried, 0) << file;
    }
}

// A copy with its references stopped anywhere: the target holds none of
// the codes or all of them, never a code whose memo names one the copy had
// still to bring.
class TakeOffCopyWhole : public TakeOffCodeOps {
protected:
    std::string dir;
    // The project's files as they were before any copy, read while the project is closed so that
    // no open table still holds changes.
    vyntest::Files before_;

    void SetUp() override {
        TakeOffCodeOps::SetUp();
        Projects();
        dir = p2->ProjPath;
        Close();
        before_ = vyntest::ReadFolder(dir);
        ASSERT_TRUE(Open());
    }
    bool Open() { return p2->Open(true); }
    void Close() { ASSERT_TRUE(p2->Open(false)); }
    // Puts the files back and leaves the project closed; the caller opens it again. Closing comes
    // first, since the files must not be exchanged under open tables.
    void Put() {
        Close();
        vyntest::PutFolder(dir, before_);
    }
    // Queues its own Yes, because each run uses up one answer.
    bool Run() {
        Drag(*p1, *p2, {"Q1"});
        msgs->QueueAnswer(MsgButton::Yes);
        return CopySelectedQCodesToProject(1, 1, true);
    }
    // Names the state the target is in: "old" with no codes, "new" with all three. Anything else
    // gives the rows themselves, which matches neither and shows in the failure what was left. The
    // project has to be open.
    std::string Found() {
        const std::vector<std::string> rows = Rows(*p2);
        if (rows.empty()) return "old";
        if (rows == std::vector<std::string>{"Q1 SRC Q1", "Q2 SRC Q2", "Q3 SRC Q3"}) return "new";
        std::string found;
        for (const std::string& r : rows)
            found += r + "; ";
        return found;
    }
};

TEST_F(TakeOffCopyWhole, KilledAtAnyStepACopyWithItsReferencesBringsNoneOrAll) {
    using namespace vyntest;
    // Each step restores the files, opens the project, runs the copy until it is stopped and then
    // reads what stands.
    const StopTally t = KillAtEveryStep([&] { Put(); }, [&] { return Open(); },
                                        [&] { xbase::Ignore(Run()); }, // judged by what stands
                                        [&] { return Found(); });
    ExpectOldOrNew(t, "take-off copy with its references killed", 2);
}

// Cut by a power loss at every point, each state opened as after a restart
// of the system.
TEST_F(TakeOffCopyWhole, CutAtAnyPointACopyWithItsReferencesBringsNoneOrAll) {
    using namespace vyntest;
    ExpectOldOrNew(CutAtEveryPoint(dir, [&] { return Run(); }, [&] { Close(); },
                                   OpenTellingWhy(*msgs, [&] { return Open(); }),
                                   [&] { return Found(); }),
                   "take-off copy with its references cut", 2);
}

// The copy once, for the sweep that fails each of its system calls in turn
// (tests/sweeps/strace_sweep.sh); skipped unless it names this run.
TEST_F(TakeOffCopyWhole, OneRunForTheSystemCallSweep) {
    SWEEP_ONLY("take-off copy");
    vyntest::SweepRun r;
    // Put() leaves the project closed, so it has to be opened before the copy can run.
    r.restart = [&] {
        Put();
        ASSERT_TRUE(Open());
    };
    r.run = [&] { return Run(); };
    r.close = [&] { Close(); };
    r.open = [&] { return Open(); };
    r.found = [&] { return Found(); };
    r.folder = dir;
    // The box a complete copy shows. It counts three codes: Q1, Q2 and Q3.
    r.doneText = "총 3개 복사되었습니다.";
    vyntest::SweepOnce(r, *msgs);
}

// The work table of the last copy holds every code met, M1 too.
TEST_F(TakeOffCodeOps, WorkTableHoldsEveryCodeMet) {
    Projects();
    int count = 0;
    ASSERT_TRUE(CopyQCodes("Q1", *p2, *p1, true, true, count));
    // Only the take-off codes copied are counted; M1 is listed in the work table but adds nothing
    // here.
    EXPECT_EQ(count, 3);
    TVynTable work;
    // The work table outlives the copy and can be opened from the work folder afterwards.
    ASSERT_TRUE(work.OpenTable(WorkDir().string(), "QCOPY.DBF", "CDX"));
    ASSERT_TRUE(work.SetOrder(1));
    std::vector<std::string> codes;
    for (work.GoTop(); !work.Eof(); work.Skip(1))
        codes.push_back(T(work.Data().GetString("F_CODE")) + "|" + work.Data().GetString("F_ETC"));
    EXPECT_EQ(codes, (std::vector<std::string>{"M1| ", "Q1| ", "Q2| ", "Q3| "}));
    // Blank code: nothing to do.
    EXPECT_TRUE(CopyQCodes("  ", *p2, *p1, false, true, count));
    // A blank code counts as success and leaves the count as it was, still 3 from the copy above.
    EXPECT_TRUE(CopyAllCodes("", *p2, p1, false, false, count, true));
    EXPECT_EQ(count, 3);
}

TEST_F(TakeOffCodeOps, DeleteAsksAndCounts) {
    Projects();
    // P1 has no Q7. It is passed over without a box, and the count of 2 covers only the rows
    // really deleted.
    keys.items = {PadCode("Q1"), PadCode("Q7"), PadCode("Q3")};
    int count = 0;
    msgs->QueueAnswer(MsgButton::No);
    EXPECT_FALSE(DeleteSelectedQCodes(*p1, keys, count));
    EXPECT_EQ(Rows(*p1).size(), 3u);
    msgs->QueueAnswer(MsgButton::Yes);
    EXPECT_TRUE(DeleteSelectedQCodes(*p1, keys, count));
    EXPECT_EQ(count, 2);
    // Q2 stays although its memo still names the deleted Q3; the delete neither warns of that nor
    // follows references.
    EXPECT_EQ(Rows(*p1), std::vector<std::string>{"Q2 SRC Q2"});
    EXPECT_EQ(Texts(), (std::vector<std::string>{"선택된 데이타를 삭제하시겠습니까?",
                                                 "선택된 데이타를 삭제하시겠습니까?"}));
}

TEST_F(TakeOffCodeOps, BulkUpdateOverwritesAndListsWhatIsMissing) {
    Projects();
    // P2 is updated from P1: Q1 and Q3 there, Q2 damaged there, Q4 in
    // neither, Q8 missing in P1.
    AddQ(*p2, "Q1", "OLD Q1", "OLD");
    AddQ(*p2, "Q2", "OLD Q2", "OLD");
    AddQ(*p2, "Q3", "OLD Q3", "OLD");
    AddQ(*p2, "Q8", "OLD Q8", "OLD");
    // Gives one source row calculated quantities, to show that the update brings them along with
    // the formula.
    SetQtyMemo(*p1, "Q1", "QTYA:3\r\n");
    DamageMemo(*p1, "Q2");

    TSurangIlUpdateState s;
    const std::vector<std::string> codes = {PadCode("Q1"), PadCode("Q2"), PadCode("Q3"),
                                            PadCode("Q4"), PadCode("Q8")};
    ASSERT_TRUE(InitSurangIlUpdate(s, *p2, codes));
    // The other open projects are offered as sources; the target itself is left out.
    EXPECT_EQ(s.projects, (std::vector<std::string>{"P1", "P3"}));
    msgs->QueueAnswer(MsgButton::Cancel);
    EXPECT_FALSE(RunSurangIlUpdate(s, "P1"));
    // Cancel asks for the window to close without an update. The unknown project P7 below leaves
    // `close` false, so another source can still be chosen.
    EXPECT_TRUE(s.close);
    EXPECT_FALSE(s.done);
    msgs->QueueAnswer(MsgButton::Ok);
    EXPECT_FALSE(RunSurangIlUpdate(s, "P7"));
    EXPECT_FALSE(s.close);
    EXPECT_EQ(Texts().back(), "갱신해올 프로젝트를 선택하십시오.");
    EXPECT_EQ(Rows(*p2)[0], "Q1 OLD Q1");

    msgs->QueueAnswer(MsgButton::Ok);
    // Succeeds although three of the five codes cannot be updated; those go to the error file
    // instead of stopping the run.
    ASSERT_TRUE(RunSurangIlUpdate(s, "P1"));
    EXPECT_TRUE(s.done);
    // The update overwrites rows but adds none: Q4 is not created, and Q2 and Q8 keep their old
    // content.
    EXPECT_EQ(Rows(*p2),
              (std::vector<std::string>{"Q1 SRC Q1", "Q2 OLD Q2", "Q3 SRC Q3", "Q8 OLD Q8"}));
    EXPECT_EQ(FieldText(*p2, TblQCode, PadCode("Q1"), "F_MEMO"), "A=~Q2~*2+~M1~\r\n");
    EXPECT_EQ(FieldText(*p2, TblQCode, PadCode("Q1"), "F_QTYMEMO"), "QTYA:3\r\n");
    EXPECT_EQ(FieldText(*p2, TblQCode, PadCode("Q2"), "F_MEMO"), "OLD");
    // A line of the error file has fixed columns of 100, 5 and 17 bytes, 122 before the line end.
    // They are counted in bytes, so a Korean letter takes two.
    auto line = [](const std::string& text, const std::string& code) {
        return FitBytes(text, 100) + FitBytes("6", 5) + FitBytes(code, 17) + "\r\n";
    };
    // The lines follow the order of the codes given. Q4 is missing from the target itself, and its
    // code column stays blank.
    EXPECT_EQ(vyntest::ReadBytes(ErrorFilePath(ErrorKind::Update)),
              line(PadCode("Q2") + "의 산출근거를 [P1]에서 읽을 수 없어 갱신하지 않았습니다.",
                   PadCode("Q2")) +
                  line(PadCode("Q4") + "는 존재하지 않습니다.", "") +
                  line(PadCode("Q8") + "는 [P1]에 존재하지 않습니다.", PadCode("Q8")));
    EXPECT_TRUE(CalcErrorList.empty());

    // One project open: nothing to update from.
    OpenProjectCount = 1;
    // Only the global count is changed here, and that alone is enough for the set-up to be
    // refused.
    EXPECT_FALSE(InitSurangIlUpdate(s, *p1, codes));
    EXPECT_EQ(Texts().back(),
              "갱신해올 프로젝트가 없습니다.\r\r2개 이상의 프로젝트가 선택되어 있어야 합니다.");
}

TEST_F(TakeOffCodeOps, PickerLines) {
    Projects();
    // The line without a colon and the one with a blank name are dropped. Blanks in a value are
    // kept, so "B: 4.5 " gives " 4.5 ".
    SetQtyMemo(*p1, "Q1", "QTYA:12.5\r\nno colon\r\n  :7\r\nB: 4.5 \r\nC:1\r\n");
    SetQtyMemo(*p1, "Q2", "QTYA:1\r\n   ");
    TQCodeCallState s;
    ASSERT_TRUE(LoadVariables(s, *p1, "Q1"));
    std::vector<std::string> rows;
    for (const QtyMemoLine& l : s.rows)
        rows.push_back(l.name + "|" + l.value);
    EXPECT_EQ(rows, (std::vector<std::string>{"QTYA|12.5", "B| 4.5 ", "C|1"}));
    // The index counts from 0 over the lines kept, so 1 is B, and the result joins code and name
    // with a dot.
    PickVariable(s, 1);
    EXPECT_EQ(s.result, "Q1.B");
    EXPECT_TRUE(s.done);

    // The same state is loaded again: the rows of Q1 must be gone and `done` must be false once
    // more.
    ASSERT_TRUE(LoadVariables(s, *p1, "Q2"));
    EXPECT_EQ(s.rows.size(), 1u);
    EXPECT_FALSE(s.done);

    // Q3 exists but has no calculated quantities, so the user is told to calculate first; Q77 does
    // not exist and gets its own message.
    EXPECT_FALSE(LoadVariables(s, *p1, "Q3"));
    EXPECT_FALSE(LoadVariables(s, *p1, "Q77"));
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "[Q3] 수량산출 변수를 찾을 수 없습니다\r수량산출 계산을 수행하십시오",
                           "Q77는 존재하지 않는 코드입니다."}));
}

} // namespace
