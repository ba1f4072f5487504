// The windows that open centred on the screen (centredwindows.h), shown
// offscreen, and the take-off result window that comes back where it was
// closed.
#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/paths.h"
#include "program/centredwindows.h"
#include "quantity/gui/sanwindows.h"
#include "support/testutil.h"

using namespace vyn;

namespace {

class CentredOnTheScreen : public vyntest::CentredWindowsProject {};

TEST_F(CentredOnTheScreen, EachWindowOpensInTheMiddle) {
    ExpectEachCentred(
        [](QWidget& w) {
            QApplication::processEvents();
            return w.frameGeometry();
        },
        2);
}

// The take-off result window opens centred while no place is kept for it,
// and where it was closed after that (its place kept in the work folder).
TEST(CentredWindows, TheResultWindowComesBackWhereItWasClosed) {
    vyntest::TempHome home; // its work folder keeps no place yet
    ASSERT_TRUE(EnsureProgramFolders());
    const std::string mode = TFM_SResult::Mode();
    TFM_SResult::Mode() = "SS";
    QWidget main;
    main.setGeometry(10, 30, 240, 160);
    main.show();
    const QRect area = main.screen()->availableGeometry();
    QPointer<TFM_SResult> first = TFM_SResult::ForEditor(nullptr);
    first->show();
    QApplication::processEvents();
    const QPoint off = first->frameGeometry().center() - area.center();
    EXPECT_LE(std::abs(off.x()), 2) << off.x() << "," << off.y();
    EXPECT_LE(std::abs(off.y()), 2) << off.x() << "," << off.y();
    const QPoint placed = area.topLeft() + QPoint(40, 50);
    first->move(placed);
    QApplication::processEvents();
    const QPoint at = first->pos();
    first->close();
    QApplication::processEvents();
    ASSERT_TRUE(first.isNull()) << "the window stayed";
    QPointer<TFM_SResult> again = TFM_SResult::ForEditor(nullptr);
    again->show();
    QApplication::processEvents();
    EXPECT_EQ(again->pos(), at);
    delete again.data();
    TFM_SResult::Mode() = mode;
}

} // namespace
