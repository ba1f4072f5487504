// The Qt calculation progress window.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "calc/gui/calcprogresswin.h"
#include "core/errlist.h"
#include "core/progress.h"

namespace {

using namespace vyn;

// The window is driven through global functions and flags, so the order matters: install the
// factory, show, step, cancel, show again, close.
TEST(CalcProgressWindowTest, ShowsStepsAndCancels) {
    InstallQtCalcProgress();
    ASSERT_TRUE(ShowCalcProgress(11, 3, true, true, "CALC"));
    TFm_CalWPBar* w = CalcProgressWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->size(), QSize(386, 110));
    AddCalcError("x", 1, "");
    ASSERT_TRUE(StepCalcProgress(1, -1));
    // One step of 11 is 9.09 percent, which the bar holds as 9.
    EXPECT_EQ(w->C_Gag_Progress->value(), 9);
    EXPECT_EQ(w->C_Edt_ECount->text(), QStringLiteral("1"));
    EXPECT_FALSE(w->ImgCal1->isHidden());
    EXPECT_TRUE(w->ImgNum1->isHidden());
    if (const char* dir = std::getenv("VYN_GRAB_DIR"))
        w->grab().save(QString::fromUtf8(dir) + QStringLiteral("/calcprogress.png"));
    w->C_Bbt_Cancel->click();
    EXPECT_TRUE(CancelRequested);
    EXPECT_FALSE(w->isVisible());
    // Cancelling only hides the window, so w is still valid here; after CloseCalcProgress() it
    // must not be used.
    CancelRequested = false;
    EXPECT_TRUE(ReshowCalcProgress());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(CloseCalcProgress());
    EXPECT_EQ(CalcProgressWindow(), nullptr);
    // The error list and the factory are global and would otherwise carry over into later tests.
    CalcErrorList.clear();
    SetCalcProgressFactory(nullptr);
}

} // namespace
