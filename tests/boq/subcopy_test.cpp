#include "boq/subcopy.h"

#include <gtest/gtest.h>

#include "core/codescheme.h"
#include "enginefixture.h"
#include "support/projectdump.h"
#include "support/runfaults.h"
#include "support/runstops.h"
#include "support/syscallsweep.h"

namespace vyn {
namespace {

using namespace enginetest;

class SubCopy : public EngineTest {
protected:
    TProjInfo* target = nullptr;
    TProjInfo* source = nullptr;
    TSubCopyState s;

    // Target P1: A1 with lines M1, "G", blank, a formula naming M2 and H9
    // twice, a formula with a blank memo. Source P2: the rows M1, M2.
    void SetUp() override {
        EngineTest::SetUp();
        target = &Project(1, Codes({"A1"}));
        AddLine(*target, TblNCode1, "A1", 10, "M1");
        AddLine(*target, TblNCode1, "A1", 20, "G");
        AddLine(*target, TblNCode1, "A1", 30, "");
        AddLine(*target, TblNCode1, "A1", 40, "F001", "Z=~M2~*~H9~\r\nY=~M2~\r\n");
        AddLine(*target, TblNCode1, "A1", 50, "F002");
        source = &Project(2);
        AddRow(*source, TblMCode, {S("F_CODE", "M1"), S("F_DES", "CEMENT")});
        AddRow(*source, TblMCode, {S("F_CODE", "M2"), S("F_DES", "SAND")});
    }
    static std::string Entry(int seq) { return "N" + PadCode("A1") + SeqText5(seq); }
};

TEST_F(SubCopy, CopyLists) {
    struct Case {
        std::vector<std::string> entries;
        std::vector<std::string> list; // empty: refused
        const char* sub;
    };
    const Case cases[] = {
        {{Entry(10)}, {"N" + PadCode("M1")}, "[A1             10]의 하위"},
        {{Entry(20), Entry(30), Entry(50), Entry(90)}, {}, ""},
        {{Entry(40)}, {"N" + PadCode("H9"), "N" + PadCode("M2")}, "선택된 코드의 하위"},
        {{"N" + PadCode("A1")}, {"N" + PadCode("A1")}, "[A1]의 하위"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sub);
        Fresh();
        const bool ok = InitSubCopy(s, *target, ClassN, c.entries);
        EXPECT_EQ(ok, !c.list.empty());
        if (!ok) {
            EXPECT_EQ(Texts(), std::vector<std::string>{"복사할 코드가 없습니다."});
            continue;
        }
        EXPECT_EQ(s.copyList, c.list);
        EXPECT_EQ(s.projects, (std::vector<std::string>{"자동 Search", "P2"}));
        const SubCopyCaptions cap = SubCopyFormShow(s);
        EXPECT_EQ(cap.sub, c.sub);
        EXPECT_EQ(cap.whole, "프로젝트전체");
    }
    // Only the current project open.
    OpenProjectCount = 1;
    EXPECT_FALSE(InitSubCopy(s, *target, ClassN, {Entry(10)}));
    EXPECT_EQ(Texts().back(), "복사할 프로젝트가 없습니다.");
}

TEST_F(SubCopy, CopiesAndCountsEvenNothing) {
    ASSERT_TRUE(InitSubCopy(s, *target, ClassN, {Entry(10), Entry(40)}));
    ASSERT_TRUE(RunSubCopy(s, 1, false));
    EXPECT_EQ(s.done, 1);
    EXPECT_TRUE(Has(*target, TblMCode, PadCode("M1")));
    EXPECT_TRUE(Has(*target, TblMCode, PadCode("M2")));
    EXPECT_EQ(Texts().back(), "총 2개 복사되었습니다.");
    // Again, by automatic search: the target has them now.
    ASSERT_TRUE(RunSubCopy(s, 0, false));
    EXPECT_EQ(Texts().back(), "총 0개 복사되었습니다.");

    // The take-off class waits for its subsystem, then hands the list over.
    ASSERT_TRUE(InitSubCopy(s, *target, ClassQ, {"Q" + PadCode("Q1")}));
    EXPECT_EQ(SubCopyFormShow(s).whole, "수량산출 전체");
    EXPECT_FALSE(RunSubCopy(s, 1, true));
    EXPECT_EQ(notReady, std::vector<std::string>{"수량산출 하위코드복사"});
    bool whole = false;
    TProjInfo* from = nullptr;
    TakeOffSubCopy saved =
        SetTakeOffSubCopy([&](const std::vector<std::string>&, TProjInfo&, TProjInfo* src,
                              int& count, bool, bool wholeProject, TEngineRun*) {
            from = src;
            whole = wholeProject;
            count = 3;
            return true;
        });
    ASSERT_TRUE(RunSubCopy(s, 1, true));
    SetTakeOffSubCopy(saved);
    EXPECT_EQ(from, source);
    EXPECT_TRUE(whole);
    EXPECT_EQ(Texts().back(), "총 3개 복사되었습니다.");
}

// A copy of the codes a formula line names, an analysis among them with
// its lines and the material they name, stopped anywhere: the target holds
// none of them or all, never an analysis without its lines or a line naming
// a code not copied.
class SubCopyWhole : public SubCopy {
protected:
    std::string dir, old_, new_, doneText;
    vyntest::Files before_;

    // The source gains H9 with its lines and the material M3 they name; the
    // copy is done once, then the target's folder put back and opened.
    void SetUp() override {
        SubCopy::SetUp();
        AddRow(*source, TblHCode2, {S("F_CODE", "H9"), S("F_DES", "ANALYSIS")});
        AddLine(*source, TblHCode1, "H9", 10, "M3");
        AddLine(*source, TblHCode1, "H9", 20, "M2");
        AddRow(*source, TblMCode, {S("F_CODE", "M3"), S("F_DES", "STONE")});
        dir = target->ProjPath;
        old_ = vyntest::DumpProjectTables(*target);
        Close();
        before_ = vyntest::ReadFolder(dir);
        ASSERT_TRUE(Open());
        ASSERT_TRUE(Run());
        doneText = Texts().back();
        new_ = vyntest::DumpProjectTables(*target);
        ASSERT_NE(new_, old_);
        ASSERT_TRUE(Has(*target, TblMCode, PadCode("M3")));
        Put();
        ASSERT_TRUE(Open());
    }
    bool Run() { return InitSubCopy(s, *target, ClassN, {Entry(40)}) && RunSubCopy(s, 1, false); }
    bool Open() { return target->Open(true); }
    void Close() { ASSERT_TRUE(target->Open(false)); }
    void Put() {
        Close();
        vyntest::PutFolder(dir, before_);
    }
    std::string Found() { return vyntest::DumpFound(vyntest::DumpProjectTables(*target), old_, new_); }
};

TEST_F(SubCopyWhole, KilledAtAnyStepBringsNoneOrAll) {
    using namespace vyntest;
    const StopTally t = KillAtEveryStep([&] { Put(); }, [&] { return Open(); },
                                        [&] { xbase::Ignore(Run()); }, // judged by what stands
                                        [&] { return Found(); });
    ExpectOldOrNew(t, "sub-code copy killed", 2);
}

// Cut by a power loss at every point, each state opened as after a restart
// of the system.
TEST_F(SubCopyWhole, CutAtAnyPointBringsNoneOrAll) {
    using namespace vyntest;
    ExpectOldOrNew(CutAtEveryPoint(dir, [&] { return Run(); }, [&] { Close(); },
                                   OpenTellingWhy(*msgs, [&] { return Open(); }),
                                   [&] { return Found(); }),
                   "sub-code copy cut", 2);
}

// The copy once, for the sweep that fails each of its system calls in turn
// (tests/sweeps/strace_sweep.sh); skipped unless it names this run.
TEST_F(SubCopyWhole, OneRunForTheSystemCallSweep) {
    SWEEP_ONLY("sub-code copy");
    vyntest::SweepRun r;
    r.restart = [&] {
        Put();
        ASSERT_TRUE(Open());
    };
    r.run = [&] { return Run(); };
    r.close = [&] { Close(); };
    r.open = [&] { return Open(); };
    r.found = [&] { return Found(); };
    r.folder = dir;
    r.doneText = doneText;
    vyntest::SweepOnce(r, *msgs);
}

} // namespace
} // namespace vyn
