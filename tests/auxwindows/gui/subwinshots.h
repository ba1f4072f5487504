#pragma once
// Helpers of the auxiliary window's offscreen tests: a key pressed and
// released on a grid, and the window grabbed ($VYN_SHOTS keeps the pictures).

#include <QApplication>
#include <QKeyEvent>

#include "auxwindows/gui/subwin.h"
#include "support/shots.h"

namespace auxtest {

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
