/*
 * Drives the progress windows, wait messages and control locks without a display and checks what
 * they would show. A Recorder is installed as the backend, so each window the tested code creates
 * writes its caption, gauge and close attempts into fields that the test reads afterwards. The
 * backend, CancelRequested and ProgressShowing are globals, so the fixture resets the flags before
 * a test and puts the earlier backend back after it. The shared window shows a percentage of its
 * count, the small one its bare position. The control lock test uses HeadlessMainControls instead
 * of the fixture.
 */
#include "core/progress.h"
#include "core/progressguard.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vyn {
namespace {

// Records what the windows show and how often events were pumped.
struct Recorder : ProgressBackend {
    struct View : ProgressView {
        Recorder* r;
        explicit View(Recorder* r) : r(r) {}
        void SetCaption(const std::string& c) override { r->caption = c; }
        void SetGauge(int p, int m) override {
            r->gauge = p;
            r->maximum = m;
        }
        bool Close() override {
            ++r->closeCalls;
            // Compares before it decrements, so a value of 1 refuses the first call and accepts
            // the second. The counter then runs below zero, which still accepts; a test that wants
            // refusals assigns a new value.
            return r->closeFailures-- <= 0;
        }
    };
    struct Wait : WaitView {
        Recorder* r;
        std::string text;
        Wait(Recorder* r, std::string t) : r(r), text(std::move(t)) {}
        bool Close() override {
            r->closedWaits.push_back(text);
            return true;
        }
    };
    // Fails by throwing, while CreateSmallProgress fails by returning null, so failCreate
    // exercises both ways a backend can refuse a window.
    std::unique_ptr<ProgressView> CreateSharedProgress() override {
        ++created;
        if (failCreate) throw std::runtime_error("no display");
        return std::make_unique<View>(this);
    }
    std::unique_ptr<ProgressView> CreateSmallProgress() override {
        ++created;
        if (failCreate) return nullptr;
        return std::make_unique<View>(this);
    }
    std::unique_ptr<WaitView> CreateWaitMessage(const std::string& t) override {
        if (failCreate) return nullptr;
        return std::make_unique<Wait>(this, t);
    }
    void PumpEvents() override { ++pumps; }

    // The gauge starts at -1 so that a gauge set to 0 can be told from one never set.
    int created = 0, pumps = 0, gauge = -1, maximum = -1, closeCalls = 0, closeFailures = 0;
    bool failCreate = false;
    std::string caption;
    std::vector<std::string> closedWaits;
};

class ProgressTest : public testing::Test {
protected:
    void SetUp() override {
        previous_ = SetProgressBackend(&rec);
        CancelRequested = false;
        ProgressShowing = false;
    }
    void TearDown() override {
        // A window left open by a test still points at rec through its View. It has to be closed
        // while rec exists and is still the backend.
        ProgressEnd();
        SetProgressBackend(previous_);
    }
    Recorder rec;
    ProgressBackend* previous_ = nullptr;
};

TEST_F(ProgressTest, StepBeforeStartChangesNothing) {
    EXPECT_FALSE(ProgressStep(1, "x"));
    EXPECT_FALSE(ProgressEnd());
    EXPECT_EQ(rec.created, 0);
    EXPECT_EQ(rec.pumps, 0);
    EXPECT_FALSE(ProgressShowing);
}

TEST_F(ProgressTest, GaugeFollowsTheSteps) {
    CancelRequested = true; // left over from an earlier calculation
    // A count of 9 gives a total of 10, so nine single steps reach 90 and not yet 100.
    ASSERT_TRUE(ProgressStart(9, "계산중"));
    EXPECT_TRUE(ProgressShowing);
    EXPECT_FALSE(CancelRequested);
    EXPECT_EQ(SharedProgress().total, 10);
    EXPECT_EQ(rec.caption, "계산중");
    EXPECT_EQ(rec.gauge, 0);

    struct Step {
        int n;
        const char* caption;
        int position, gauge;
        const char* shown;
    };
    // The cases run in order on one window, so each position builds on the one before. The gauge
    // is position * 100 / 10: 2 + 5 = 7 shows 70, and 9 + 3 = 12 would be 120 but is held at 100,
    // although the position itself goes on to 12.
    const Step steps[] = {
        {1, "", 1, 10, "계산중"},  {-1, "2단계", 1, 10, "2단계"}, // only the caption
        {1, "  ", 2, 20, "2단계"}, // a blank caption keeps the current one
        {5, "", 7, 70, "2단계"},   {2, "", 9, 90, "2단계"},
        {3, "", 12, 100, "2단계"}, // more steps than counted stay at 100
    };
    for (const Step& s : steps) {
        // Taken anew for each step, so a step that only changes the caption must pump events
        // exactly once too.
        const int pumps = rec.pumps;
        EXPECT_TRUE(ProgressStep(s.n, s.caption));
        EXPECT_EQ(SharedProgress().position, s.position);
        EXPECT_EQ(rec.gauge, s.gauge);
        EXPECT_EQ(rec.caption, s.shown);
        EXPECT_EQ(rec.pumps, pumps + 1);
    }
    ASSERT_TRUE(ProgressEnd());
    EXPECT_EQ(rec.gauge, 100);
    EXPECT_FALSE(ProgressShowing);
    EXPECT_FALSE(ProgressStep(1, ""));
}

TEST_F(ProgressTest, SecondStartRestartsTheSameWindow) {
    ASSERT_TRUE(ProgressStart(4, "a"));
    ProgressStep(3);
    CancelRequested = true;
    ASSERT_TRUE(ProgressStart(1, "b"));
    EXPECT_EQ(rec.created, 1);
    EXPECT_TRUE(CancelRequested); // only a window that shows clears it
    CancelRequested = false;
    EXPECT_EQ(SharedProgress().position, 0);
    EXPECT_EQ(SharedProgress().total, 2);
    // The total is still 2 from the start with a count of 1, so the single step below shows 1 *
    // 100 / 2 = 50.
    ASSERT_TRUE(ProgressStart(-1, "c")); // keeps the count
    ProgressStep(1);
    EXPECT_EQ(rec.gauge, 50);
    EXPECT_EQ(rec.caption, "c");
    ProgressEnd();
    // The count went away with the closed window. -1 has nothing to keep here, unlike the start
    // above.
    ASSERT_TRUE(ProgressStart(-1, "fresh")); // a new window without a count
    EXPECT_EQ(rec.created, 2);
    EXPECT_TRUE(ProgressStep(1));
    EXPECT_EQ(rec.gauge, 0); // no division by a zero count
}

TEST_F(ProgressTest, CancelStopsStepping) {
    ASSERT_TRUE(ProgressStart(9, "x"));
    ProgressStep(1);
    CancelRequested = true; // the calculation window's cancel button
    // A cancelled step is refused before it touches anything: neither the position nor the caption
    // may change, even for a caption-only step.
    EXPECT_FALSE(ProgressStep(1, "y"));
    EXPECT_FALSE(ProgressStep(-1, "y"));
    EXPECT_EQ(SharedProgress().position, 1);
    EXPECT_EQ(rec.caption, "x");
    EXPECT_TRUE(ProgressEnd());
    EXPECT_TRUE(CancelRequested); // stays set until a window shows again
    ASSERT_TRUE(ProgressStart(3, "z"));
    EXPECT_FALSE(CancelRequested);
    EXPECT_TRUE(ProgressStep(1));
}

TEST_F(ProgressTest, FailuresAnswerFalse) {
    rec.failCreate = true;
    EXPECT_FALSE(ProgressStart(3, "x"));
    EXPECT_FALSE(ProgressShowing);
    EXPECT_FALSE(ProgressStep(1));
    std::unique_ptr<SmallProgress> small;
    EXPECT_FALSE(SmallProgressStart(small, 3, "x"));
    EXPECT_EQ(small, nullptr);
    rec.failCreate = false;

    ASSERT_TRUE(ProgressStart(3, "x"));
    // One refusal is covered by a second attempt. With two refusals, further below, both attempts
    // are used up and the answer is false, yet ProgressShowing is cleared all the same.
    rec.closeFailures = 1; // the second attempt closes it
    EXPECT_TRUE(ProgressEnd());
    EXPECT_EQ(rec.closeCalls, 2);
    ASSERT_TRUE(ProgressStart(3, "x"));
    rec.closeFailures = 2;
    EXPECT_FALSE(ProgressEnd());
    EXPECT_FALSE(ProgressShowing);
}

TEST_F(ProgressTest, SmallProgress) {
    std::unique_ptr<SmallProgress> w;
    ASSERT_TRUE(SmallProgressStart(w, 9, "작은"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->maximum(), 10);
    EXPECT_FALSE(ProgressShowing); // independent of the shared window
    // A value of 1 moves on by one, -1 leaves the position alone, and the other values set it
    // outright, even backwards: 7 jumps to 7, 3 goes back to 3, and the 1 after it gives 4.
    const std::pair<int, int> steps[] = {{1, 1}, {1, 2}, {-1, 2}, {7, 7}, {3, 3}, {1, 4}};
    for (auto [value, position] : steps) {
        EXPECT_TRUE(SmallProgressStep(w.get(), value, ""));
        EXPECT_EQ(w->position(), position);
        EXPECT_EQ(rec.gauge, position);
    }
    SmallProgressStep(w.get(), -1, "새 제목");
    EXPECT_EQ(w->caption(), "새 제목");
    SmallProgressStep(w.get(), -1, " ");
    EXPECT_EQ(w->caption(), "새 제목");
    EXPECT_TRUE(SmallProgressEnd(w));
    // The last step left the gauge at 4, so the 10 comes from the end filling it up.
    EXPECT_EQ(rec.gauge, 10);
    EXPECT_EQ(w, nullptr);
    EXPECT_FALSE(SmallProgressEnd(w));
    EXPECT_FALSE(SmallProgressStep(nullptr, 1, ""));

    ASSERT_TRUE(SmallProgressStart(w, -1, ""));
    EXPECT_EQ(w->maximum(), 100);
    SmallProgressEnd(w);
}

TEST_F(ProgressTest, WaitMessagesPairUp) {
    ShowWaitMessage("색인 생성중");
    {
        WaitMessage inner("두번째");
        EXPECT_EQ(WaitMessageCount(), 2);
    }
    EXPECT_EQ(rec.closedWaits, std::vector<std::string>{"두번째"});
    // A message without a window still counts. Otherwise the end of its scope would take away the
    // outer message instead of its own.
    rec.failCreate = true;
    {
        WaitMessage failed("실패"); // takes its place without a window
        EXPECT_EQ(WaitMessageCount(), 2);
    }
    rec.failCreate = false;
    EXPECT_EQ(WaitMessageCount(), 1);
    HideWaitMessage();
    HideWaitMessage(); // nothing left: no effect
    EXPECT_EQ(WaitMessageCount(), 0);
    EXPECT_EQ(rec.closedWaits, (std::vector<std::string>{"두번째", "색인 생성중"}));
}

TEST(ControlsDisabled, ReenablesOnEveryPathAndNests) {
    HeadlessMainControls controls;
    MainControls* previous = SetMainControls(&controls);
    EXPECT_FALSE(JobRunning());
    try {
        // Without an argument the lock is on the main toolbar. Locks are counted, so the inner one
        // only brings the depth from 2 back to 1 and the toolbar stays disabled.
        ControlsDisabled outer;
        EXPECT_FALSE(controls.toolbar);
        EXPECT_TRUE(JobRunning());
        {
            ControlsDisabled inner; // a short job inside the long one
            EXPECT_EQ(ControlLockDepth(ControlLock::MainToolbar), 2);
        }
        EXPECT_FALSE(controls.toolbar); // still disabled until the outer run ends
        // Unwinding destroys outer before the handler runs, which is what enables the toolbar
        // again after a failed run.
        throw std::runtime_error("run failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(controls.toolbar);
    EXPECT_FALSE(JobRunning());

    {
        // Each kind of lock works on its own controls: the toolbar stays enabled, but a job counts
        // as running under these locks as well.
        ControlsDisabled menus(ControlLock::WorkMenus);
        ControlsDisabled editor(ControlLock::SanEdit);
        EXPECT_FALSE(controls.workMenus);
        EXPECT_FALSE(controls.sanEdit);
        EXPECT_TRUE(controls.toolbar);
        EXPECT_TRUE(JobRunning());
    }
    EXPECT_TRUE(controls.workMenus);
    EXPECT_TRUE(controls.sanEdit);
    // controls is a local object, so the earlier one must be put back before it goes out of scope.
    SetMainControls(previous);
}

} // namespace
} // namespace vyn
