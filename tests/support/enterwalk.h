#pragma once
// Enter in a dialog's number fields as a user presses it: each key goes to
// the focused control, and the focus must move on exactly once, to the
// control after the field (not stay, not skip one), with the dialog open.

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

#include "core/gui/uihelpers.h"

namespace vyntest {

// Presses Enter in every visible, enabled numeric edit of `window` and checks
// that the focus lands where the next control of the window is. Answers how
// many edits it pressed, so a caller sees the walk reached its fields.
inline int CheckNumberEditsMoveOnByEnter(QWidget* window) {
    int pressed = 0;
    QApplication::setActiveWindow(window);
    for (QWidget* edit : window->findChildren<QWidget*>()) {
        if (!edit->property(vyn::kNumberEditProperty).toBool() || !edit->isVisible() ||
            !edit->isEnabled() || edit->window() != window)
            continue;
        SCOPED_TRACE(edit->objectName().toStdString() + " #" + std::to_string(pressed));
        edit->setFocus(Qt::TabFocusReason);
        vyn::FocusNextControl(edit);
        QWidget* next = QApplication::focusWidget();
        edit->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(QApplication::focusWidget(), edit);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_NE(QApplication::focusWidget(), edit) << "Enter left the focus in the field";
        EXPECT_EQ(QApplication::focusWidget(), next) << "Enter did not move to the next control";
        EXPECT_TRUE(window->isVisible()) << "Enter closed the dialog";
        ++pressed;
    }
    return pressed;
}

} // namespace vyntest
