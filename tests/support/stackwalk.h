#pragma once
// A window the program makes on the stack walked as a user walks it: shown
// and grabbed for a look (SaveShot), Enter in every field (moving on but in
// `enterDoes`; a dialog Enter opens answered by its 취소), the paste keys with an empty clipboard in every editor and
// grid (nothing `records` reads may change), every control, cell and header
// clicked, right-clicked and double-clicked; it never frees itself.

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "support/clickwalk.h"
#include "support/emptypaste.h"
#include "support/enterwalk.h"
#include "support/shots.h"

namespace vyntest {

// `pastes`: the window has an editor or grid the paste keys reach.
inline void WalkStackWindow(QWidget* window, const QString& name,
                            const std::function<std::string()>& records, bool pastes = true,
                            const std::set<QWidget*>& enterDoes = {}) {
    QPointer<QWidget> w = window;
    w->show();
    QApplication::setActiveWindow(w);
    QApplication::processEvents();
    EXPECT_FALSE(w->testAttribute(Qt::WA_DeleteOnClose)) << "made on the stack, it frees itself";
    SaveShot(w->grab(), name + QStringLiteral(".png"));

    {
        const CancelOtherDialogs cancel(w);
        ExpectEnterMovesOn(w, enterDoes);
    }
    ASSERT_TRUE(w);

    if (!w->isVisible()) w->show();
    const int pasted = CheckEmptyPasteChangesNothing(w, records);
    if (pastes) EXPECT_GT(pasted, 0);
    ASSERT_TRUE(w);

    WalkEveryWay(w);
    ASSERT_TRUE(w) << "a window made on the stack was freed by a click";
    w->close();
    QApplication::processEvents();
}

} // namespace vyntest
