// The bill's runs that hold the project's tables write them out before they
// count as done: every sync of each run failed in turn, the run answers
// failure, says no "done" and tells the user which file failed (an
// all-or-nothing run whose index file alone failed after its tables were
// written stands: said so, with the file, and answered done).

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "boq/enginefixture.h"
#include "boq/insertpick.h"
#include "boq/itemcopy.h"
#include "boq/itemdelete.h"
#include "boq/naecommands.h"
#include "boq/naeilupdate.h"
#include "boq/subcopy.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/wholerun.h"
#include "support/runstops.h"
#include "xbase/fileio.h"

using namespace vyn;
using namespace enginetest;

namespace {

class BillRunRelease : public EngineTest {
protected:
    vyntest::TempFoldersInMemory memory; // many fresh projects, each synced
    // The failure switch is cleared before the base class cleans up. Left on by a test that
    // stopped halfway, it could make a later sync fail in the wrong place.
    void TearDown() override {
        xbase::FailSyncsForTests(0);
        EngineTest::TearDown();
    }
    // P1: A1 lines 10, 20 (children M1), B1 line 10. P2: A1 with line 10,
    // A2 with line 10, M1.
    void Standard() {
        p1 = &Project(1, Codes({"A1", "B1"}));
        p2 = &Project(2, Codes({"A1", "A2"}));
        for (int seq : {10, 20})
            AddLine(*p1, TblNCode1, "A1", seq, "M1");
        AddLine(*p1, TblNCode1, "B1", 10, "M1");
        // Differs from the lines of A1 in the first project in child and text, so an update from
        // the second project has something to bring over.
        AddLine(*p2, TblNCode1, "A1", 10, "M9", "", {S("F_DES", "SOURCE")});
        AddLine(*p2, TblNCode1, "A2", 10, "M1");
        AddRow(*p2, TblMCode, {S("F_CODE", "M1"), S("F_DES", "CEMENT")});
    }
    TProjInfo* p1 = nullptr;
    TProjInfo* p2 = nullptr;
    // Kept in the fixture and not in the lambdas, because DragInfo and DropInfo hold pointers to
    // keys and buffer.
    KeyList keys;
    std::vector<std::string> picks;
    std::vector<AList> buffer;
    TNaeIlUpdateState update;
    TSubCopyState sub;
    int count = 0;
};

// Each case is run once undisturbed to count its syncs, then once for each of them on new projects
// with just that sync failing. A run with three syncs is thus run four times.
TEST_F(BillRunRelease, AFailedWriteOutFailsTheRunAndNamesTheFile) {
    struct Case {
        const char* name;
        std::function<bool()> run; // true: the run said it was done
    };
    // Text of a picked line: project slot, "0", then the detail key, so slot 2 begins with "20".
    const auto line = [](int slot, const char* code, int seq) {
        return std::to_string(slot) + "0" + DetailKey(code, seq);
    };
    // The lambdas capture by reference and read p1 when called, so they use the projects of the
    // latest Standard() and not those present when the table was made.
    const Case cases[] = {
        {"lines deleted",
         [&] {
             keys.items = {DetailKey("A1", 20)};
             return DeleteDetailLines(*p1, ClassN, keys, false, count, Buffer({}));
         }},
        {"item deleted", [&] { return DeleteItemAndLines(*p1, ClassN, PadCode("B1"), count); }},
        {"picked lines inserted",
         [&] {
             picks = {line(2, "A2", 10)};
             return InsertRowsAfter(*p1, DetailKey("A1", 10), ClassN, false, picks, count);
         }},
        {"codes copied from a project",
         [&] { return CopyCodesFromProject(*p1, ClassN, count, {line(2, "A2", 10)}, false); }},
        {"lines dropped",
         [&] {
             keys.items = {DetailKey("B1", 10)};
             // The drop takes its source and target from these two records, so both are set before
             // the call. Source and target are the same project here, with B1's line dragged to
             // A1.
             DragInfo = TDragInfo{p1, &keys, "FILE1", nullptr, 0};
             buffer = Buffer({LineRow("A1", 10)});
             DropInfo = TDropInfo{p1, &buffer, "FILE1", nullptr, 0};
             return DropCopyRows(1, 1, true);
         }},
        {"lump sum posted",
         [&] { return PostLumpSumLines(*p1, ClassN, {DetailKey("A1", 10)}, "M") > 0; }},
        {"bulk update",
         [&] {
             keys.items = {PadCode("A1")};
             // A failed start counts as a run not done. The same false in the counting pass would
             // leave too few syncs, which is what the check for more than none is there to notice.
             if (!InitNaeIlUpdate(update, *p1, keys, ClassN)) return false;
             // Queued before the run, so that a question asked during it finds its answer.
             msgs->QueueAnswer(MsgButton::Ok);
             return RunNaeIlUpdate(update, "P2");
         }},
        {"sub codes copied",
         [&] {
             if (!InitSubCopy(sub, *p1, ClassN, {"N" + DetailKey("A1", 10)})) return false;
             return RunSubCopy(sub, 1, false);
         }},
    };
    int said = 0, failed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Standard();
        const int syncs = vyntest::SyncsOf(c.run);
        // Without any sync the loop below would not execute and the case would pass without having
        // tested anything.
        ASSERT_GT(syncs, 0);
        int done = 0, quiet = 0, unnamed = 0;
        for (int after = 0; after < syncs; ++after) {
            SCOPED_TRACE("sync " + std::to_string(after + 1) + " of " + std::to_string(syncs));
            Fresh();
            Standard();
            // Only messages after this mark belong to the run; earlier ones are not searched.
            const size_t shown = msgs->shown().size();
            std::error_code gone;
            // An error list left by an earlier round would be read as this run's own message. The
            // overload with an error code does not throw if the file is not there.
            std::filesystem::remove(ErrorFilePath(ErrorKind::Update), gone);
            // Lets the given number of syncs pass and fails the next one: 0 fails the first, 1 the
            // second.
            xbase::FailSyncsForTests(1, after);
            bool ok = c.run();
            // Switched off at once, or building the next projects could meet the failure.
            xbase::FailSyncsForTests(0);
            std::string text;
            // A question does not tell the user of a failure, so it is left out; otherwise it
            // could hide a run that fails without a word.
            for (size_t i = shown; i < msgs->shown().size(); ++i)
                if (msgs->shown()[i].kind != MsgKind::Question) text += msgs->shown()[i].text + "\n";
            // A refused row of a bulk update is told in its error list.
            std::ifstream listed(ErrorFilePath(ErrorKind::Update), std::ios::binary);
            text += std::string(std::istreambuf_iterator<char>(listed), {});
            const bool stood = text.find(kIndexAgainText) != std::string::npos;
            // Done means that the run answered true without the index message, or that the copy
            // message was shown, even if the run answered false.
            ok = (ok && !stood) || text.find("복사되었습니다") != std::string::npos;
            if (ok) ++done;
            if (text.empty()) ++quiet;
            bool named = false;
            // One of these file endings in the text is enough to count as naming the file; the
            // comparison is case-sensitive.
            for (const char* ext : {".DBF", ".CDX", ".FPT", ".RJ$", ".RB$"})
                named = named || text.find(ext) != std::string::npos;
            // A run that said nothing is counted in quiet alone, not in unnamed as well.
            if (!text.empty() && !named) {
                ++unnamed;
                ADD_FAILURE() << "no file named: " << text;
            }
        }
        std::printf("[ %s ] %d of %d failed syncs said done\n", c.name, done, syncs);
        // Checked after the loop, so one bad sync does not keep the others from being tried and
        // the printed count covers them all.
        EXPECT_EQ(done, 0);
        EXPECT_EQ(quiet, 0);
        EXPECT_EQ(unnamed, 0);
        said += done;
        failed += syncs;
    }
    std::printf("[ all ] %d of %d failed runs said done\n", said, failed);
}

// An all-or-nothing run that fails is told once: a failure told where it was
// met is not told again.
TEST_F(BillRunRelease, AFailedWholeRunIsToldOnce) {
    struct Case {
        const char* name;
        std::function<void(TEngineRun&)> fail;
        // Messages expected in all, from the case itself and from hold.Fail together.
        size_t told;
    };
    // An empty file name stands for a failure already told, so nothing more may appear. After
    // ReportFailure its one message must not be repeated. In the last case hold.Fail has to give
    // the message itself.
    const Case cases[] = {
        {"told where it was met", [](TEngineRun& run) { run.Fail("A1", ""); }, 0},
        {"told by the run's report",
         [](TEngineRun& run) {
             run.Fail("A1", "NCODE1.DBF");
             run.ReportFailure();
         },
         1},
        {"not told yet", [](TEngineRun& run) { run.Fail("A1", "NCODE1.DBF"); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Standard();
        const size_t shown = msgs->shown().size();
        {
            // The block ends the hold before the messages are counted, so one shown while it is
            // being released would be counted too.
            ProjectRun hold(*p1, true);
            ASSERT_TRUE(hold.Ok());
            TEngineRun run;
            c.fail(run);
            // Answers false, which lets a caller return it directly as the result of the failed
            // run.
            EXPECT_FALSE(hold.Fail(run));
        }
        ASSERT_EQ(msgs->shown().size(), shown + c.told);
        if (c.told > 0) EXPECT_NE(msgs->shown().back().text.find("NCODE1.DBF"), std::string::npos);
    }
}

} // namespace
