/*
 * Checks the progress and wait windows behind the backend functions, using the Qt backend
 * installed by the fixture. ProgressStart, ProgressStep and ProgressEnd drive one shared window,
 * small progress windows belong to their callers and can be open side by side, and the wait
 * message is shown and hidden by a pair of calls. The tests find windows without an accessor among
 * the application's top-level widgets.
 */
#include "core/gui/progresswin.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QProgressBar>
#include <gtest/gtest.h>

#include "support/shots.h"

namespace vyn {
namespace {

// Counts the visible top-level windows of type W. Hidden ones are skipped, because a window may
// still exist after it has been taken off the screen.
template <class W> int CountVisible() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<W*>(w) && w->isVisible()) ++n;
    return n;
}

class ProgressWindows : public testing::Test {
protected:
    void SetUp() override {
        previous_ = SetProgressBackend(&QtProgressBackend());
        CancelRequested = false;
    }
    void TearDown() override {
        // Ends a run that a failed test left open while the Qt backend is still installed; only
        // then is the previous backend put back.
        ProgressEnd();
        SetProgressBackend(previous_);
    }
    ProgressBackend* previous_ = nullptr;
};

TEST_F(ProgressWindows, SharedWindowShowsAndGoes) {
    ASSERT_TRUE(ProgressStart(9, "자료를 읽고 있습니다."));
    TFm_Progress* w = QtProgressBackend().SharedWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->size(), QSize(367, 39));
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w->C_Pnl_Head->text(), QStringLiteral(u"자료를 읽고 있습니다."));
    EXPECT_EQ(w->C_Gag_Progress->value(), 0);
    // The gauge shows percent of the total plus one, so a total of 9 makes each step worth 10.
    ProgressStep(1);
    EXPECT_EQ(w->C_Gag_Progress->value(), 10);
    // A step of -1 changes the caption and leaves the position alone. The next step of 8 is added
    // to the earlier 1, and 9 of 10 gives 90.
    ProgressStep(-1, "2단계");
    EXPECT_EQ(w->C_Pnl_Head->text(), QStringLiteral(u"2단계"));
    ProgressStep(8);
    EXPECT_EQ(w->C_Gag_Progress->value(), 90);
    ASSERT_TRUE(ProgressStart(3, "again")); // restarts the same window
    EXPECT_EQ(QtProgressBackend().SharedWindow(), w);
    EXPECT_EQ(CountVisible<TFm_Progress>(), 1);
    ASSERT_TRUE(ProgressEnd());
    EXPECT_EQ(QtProgressBackend().SharedWindow(), nullptr);
    EXPECT_EQ(CountVisible<TFm_Progress>(), 0);
}

TEST_F(ProgressWindows, SmallWindowAndWaitMessage) {
    std::unique_ptr<SmallProgress> a, b;
    ASSERT_TRUE(SmallProgressStart(a, 4, "첫째"));
    ASSERT_TRUE(SmallProgressStart(b, 9, "둘째"));
    EXPECT_EQ(CountVisible<TfrmProgress>(), 2);
    // The empty text keeps the caption, which the loop below relies on to tell the second window
    // from the first.
    SmallProgressStep(b.get(), 7, "");
    QProgressBar* gauge = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TfrmProgress*>(w); p && p->C_Pnl_Head->text() == u"둘째")
            gauge = p->C_Gag_Progress;
    ASSERT_NE(gauge, nullptr);
    // This gauge holds plain counts, not percent: its maximum is the total of 9 plus one, and step
    // 7 shows as 7.
    EXPECT_EQ(gauge->maximum(), 10);
    EXPECT_EQ(gauge->value(), 7);
    EXPECT_TRUE(SmallProgressEnd(a));
    EXPECT_TRUE(SmallProgressEnd(b));
    EXPECT_EQ(CountVisible<TfrmProgress>(), 0);

    ShowWaitMessage("색인을 만들고 있습니다.");
    ASSERT_EQ(CountVisible<TFM_Message>(), 1);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<TFM_Message*>(w))
            EXPECT_EQ(m->C_Pnl_Message->text(), QStringLiteral(u"색인을 만들고 있습니다."));
    HideWaitMessage();
    EXPECT_EQ(CountVisible<TFM_Message>(), 0);
}

TEST_F(ProgressWindows, WaitMessageStandsOverTheMainWindow) {
    QMainWindow main;
    main.setGeometry(300, 150, 800, 600);
    main.show();
    ShowWaitMessage("자료를 정리하고 있습니다.");
    TFM_Message* message = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<TFM_Message*>(w); m && m->isVisible()) message = m;
    ASSERT_NE(message, nullptr);
    const QPoint off = message->frameGeometry().center() - main.frameGeometry().center();
    // Two pixels of slack, across and down together, allow for centers rounded to whole pixels.
    EXPECT_LE(off.manhattanLength(), 2) << off.x() << "," << off.y();
    EXPECT_TRUE(main.frameGeometry().contains(message->frameGeometry()));
    QPixmap shot = main.grab();
    {
        // The message is a window of its own and not part of main.grab(), so it is painted in at
        // its offset from the main frame. The block ends the painter before the pixmap is saved.
        QPainter p(&shot);
        p.drawPixmap(message->frameGeometry().topLeft() - main.frameGeometry().topLeft(),
                     message->grab());
    }
    vyntest::SaveShot(shot, QStringLiteral("waitmessage.png"));
    HideWaitMessage();
}

} // namespace
} // namespace vyn
