#pragma once
// Helpers of the auxiliary window's offscreen tests: a record added to a
// project table, a key pressed and released on a grid, and the window
// grabbed ($VYN_SHOTS keeps the pictures).

#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "auxwindows/gui/subwin.h"
#include "core/projinfo.h"
#include "core/vyntable.h"
#include "support/shots.h"
#include "xbase/table.h"

namespace auxtest {

// A record of string and number fields (and a take-off memo) appended.
inline void Put(vyn::TProjInfo& p, int table,
                std::initializer_list<std::pair<const char*, const char*>> s,
                std::initializer_list<std::pair<const char*, double>> n = {},
                const char* qtyMemo = nullptr) {
    vyn::xbase::Table& t = p.Table(table).Data();
    ASSERT_TRUE(vyn::xbase::Done(t.Append()));
    for (const auto& [f, v] : s)
        ASSERT_EQ(t.PutString(f, v), vyn::xbase::Status::Ok);
    for (const auto& [f, v] : n)
        ASSERT_EQ(t.PutDouble(f, v), vyn::xbase::Status::Ok);
    if (qtyMemo) ASSERT_EQ(t.WriteMemo("F_QTYMEMO", qtyMemo), vyn::xbase::Status::Ok);
    ASSERT_TRUE(vyn::xbase::Done(t.Commit()));
}

inline void SendKey(QWidget* grid, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(grid, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(grid, &release);
}

inline void Shot(const char* name) {
    QApplication::processEvents();
    vyntest::SaveShot(vyn::CurrentSubWin()->grab(), QString::fromLatin1(name));
}

} // namespace auxtest
