#pragma once
// A window the program makes on the stack walked as a user walks it: Enter
// in every field (a dialog Enter opens answered by its 취소), the paste keys
// with an empty clipboard in every editor and grid, every control, cell and
// header clicked, right-clicked and double-clicked. It never frees itself;
// it is grabbed for a look first.

#include <QApplication>
#include <QPointer>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "support/clickwalk.h"
#include "support/emptypaste.h"
#include "support/enterwalk.h"
#include "support/shots.h"

namespace vyntest {

// `w` walked; `enterDoes` are the fields where Enter does what the window's
// caption says in place of moving on, `stored` reads the records a paste
// could change.
inline void WalkStackWindow(QWidget* window, const QString& shot,
                            const std::set<QWidget*>& enterDoes,
                            const std::function<std::string()>& stored) {
    QPointer<QWidget> w = window;
    w->show();
    QApplication::setActiveWindow(w);
    QApplication::processEvents();
    EXPECT_FALSE(w->testAttribute(Qt::WA_DeleteOnClose)) << "made on the stack, it frees itself";
    SaveShot(w->grab(), shot);
    {
        const CancelOtherDialogs cancel(w);
        ExpectEnterMovesOn(w, enterDoes);
    }
    ASSERT_TRUE(w);
    if (!w->isVisible()) w->show();
    CheckEmptyPasteChangesNothing(w, stored);
    ASSERT_TRUE(w);
    WalkEveryWay(w);
    ASSERT_TRUE(w) << "a window made on the stack was freed by a click";
    w->close();
    QApplication::processEvents();
}

} // namespace vyntest
