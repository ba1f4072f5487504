// The calculation progress window's logic, headless.

#include <gtest/gtest.h>

#include "calc/calcprogress.h"
#include "calc/calcstate.h"
#include "core/errlist.h"
#include "core/progress.h"

namespace {

using namespace vyn;

// Runs the calculation progress logic through show, step, cancel, reshow and close with no real
// window, and reads caption, header, gauge and flags from the one state that CalcProgress()
// returns. After a cancel a step is refused until the flag is cleared and the window is shown
// again.
class CalcProgressTest : public ::testing::Test {
protected:
    void TearDown() override {
        CloseCalcProgress();
        // The progress state and these flags are globals, so a test that stops at a failed ASSERT
        // must not pass them on to the next one.
        CancelRequested = false;
        CalcErrorList.clear();
        BorRunning = BowRunning = false;
    }
};

TEST_F(CalcProgressTest, PhasesGaugeAndCount) {
    ASSERT_TRUE(ShowCalcProgress(11, 4, true, true, "CALC"));
    const CalcProgressState& s = CalcProgress();
    EXPECT_TRUE(ProgressShowing);
    EXPECT_EQ(s.caption, "전체금액 계산");
    EXPECT_EQ(s.header, "금액 계산을 하고 있습니다.");
    EXPECT_TRUE(StepCalcProgress(1, -1));
    EXPECT_EQ(s.gauge, 9); // 1/11 cut to whole per cents
    EXPECT_TRUE(s.amountCurrent);
    EXPECT_FALSE(s.numberCurrent);
    EXPECT_TRUE(StepCalcProgress(5, -1));
    // The position is the sum of the steps, 1 + 5 = 6, and 6/11 is 54.5 per cent.
    EXPECT_EQ(s.gauge, 54);
    AddCalcError("x", 1, "");
    AddCalcError("y", 1, "");
    EXPECT_TRUE(StepCalcProgress(-1, 1)); // numbering phase: position goes on
    EXPECT_EQ(s.position, 7);
    EXPECT_EQ(s.maximum, 4);
    // Position 7 against a maximum of 4 would be 175 per cent; the gauge stops at 100.
    EXPECT_EQ(s.gauge, 100);
    EXPECT_TRUE(s.amountBold && s.amountDone && s.numberCurrent);
    EXPECT_FALSE(s.amountCurrent || s.numberDone);
    EXPECT_EQ(s.errorCount, "2");
    ASSERT_TRUE(ShowCalcProgress(-1, -1, true, false, "CALC")); // resets the position only
    EXPECT_EQ(s.position, 0);
    EXPECT_EQ(s.amountTotal, 11);
    EXPECT_TRUE(CloseCalcProgress());
    EXPECT_FALSE(ProgressShowing);
    EXPECT_FALSE(CloseCalcProgress());
    EXPECT_FALSE(StepCalcProgress(1, -1));
}

TEST_F(CalcProgressTest, CancelHidesUntilReshown) {
    ASSERT_TRUE(ShowCalcProgress(10, 0, true, false, "BOR"));
    EXPECT_EQ(CalcProgress().caption, "BOR(소요자원) 계산");
    CancelCalcProgress();
    EXPECT_TRUE(CancelRequested);
    EXPECT_FALSE(CalcProgress().visible);
    EXPECT_FALSE(StepCalcProgress(1, -1));
    CancelRequested = false; // the user chose to go on
    EXPECT_TRUE(ReshowCalcProgress());
    EXPECT_TRUE(StepCalcProgress(1, -1));
    // BowRunning is read at the step, so the header changes without a new show.
    BowRunning = true;
    EXPECT_TRUE(StepCalcProgress(1, -1));
    EXPECT_EQ(CalcProgress().header, "BOW(소요공종)계산을 하고 있습니다");
}

TEST_F(CalcProgressTest, NeverBesideTheSharedWindow) {
    ASSERT_TRUE(ProgressStart(5, "x"));
    EXPECT_FALSE(ShowCalcProgress(10, 0, true, false, "CALC"));
    // A refused show must leave the state closed.
    EXPECT_FALSE(CalcProgress().open);
    ProgressEnd();
    EXPECT_TRUE(ShowCalcProgress(10, 0, true, false, "BOW"));
    EXPECT_EQ(CalcProgress().caption, "BOW(소요공종) 계산");
}

} // namespace
