#include "core/gui/progresswin.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

namespace vyn {
namespace {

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
    ProgressStep(1);
    EXPECT_EQ(w->C_Gag_Progress->value(), 10);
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
    SmallProgressStep(b.get(), 7, "");
    QProgressBar* gauge = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TfrmProgress*>(w); p && p->C_Pnl_Head->text() == u"둘째")
            gauge = p->C_Gag_Progress;
    ASSERT_NE(gauge, nullptr);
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

} // namespace
} // namespace vyn
