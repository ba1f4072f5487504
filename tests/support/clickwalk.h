#pragma once
// Clicks every control of a window as a user does with the mouse: for each
// visible control, the pointer moves onto its centre, presses there, moves a
// few pixels with the button down and lets go. The window system delivers
// each event to whatever widget lies under the point (and, while the button
// is down, to the one that took the press), as it does for a user.
// A window a click opens (a font dialog, the layout editor, a preview) is
// clicked through the same way the first time a window of its type opens,
// then closed; a window a click closed or hid is shown again, so that the
// walk reaches every control. A crash ends the test run; a walk that cannot
// go on fails the test.

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace vyntest {

class ClickWalk {
public:
    // Windows clicked through, by type, in the order they opened.
    std::vector<std::string> walked;
    // Clicks given, by the type of the window that took them.
    std::map<std::string, int> clicksOf;

    // Clicks through `window` (shown here when it is not) and the windows
    // its clicks open.
    void Walk(QWidget* window) {
        if (stack_.empty())
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible()) before_.insert(w);
        walked.emplace_back(TypeOf(window));
        seen_.insert(walked.back());
        stack_.emplace_back(window);
        // Opened by a click: handled while the click's own loop runs.
        QTimer opened;
        opened.setInterval(10);
        QObject::connect(&opened, &QTimer::timeout, [this] { TakeOpened(); });
        opened.start();
        QPointer<QWidget> w = window;
        std::vector<QPointer<QWidget>> controls;
        for (QWidget* c : window->findChildren<QWidget*>())
            controls.emplace_back(c);
        for (const QPointer<QWidget>& c : controls) {
            Show(w);
            if (!w) break;
            if (!c || !c->isVisible() || c->window() != w || c->size().isEmpty()) continue;
            const QPoint at = c->mapTo(w, c->rect().center());
            if (!w->rect().contains(at)) continue;
            Click(w, at);
        }
        stack_.pop_back();
        if (stack_.empty()) before_.clear();
    }

private:
    static std::string TypeOf(const QWidget* w) { return typeid(*w).name(); }

    static void Show(const QPointer<QWidget>& w) {
        if (!w || w->isVisible()) return;
        w->show();
        QApplication::setActiveWindow(w);
        QApplication::processEvents();
    }

    void Click(const QPointer<QWidget>& w, QPoint at) {
        QPointer<QWindow> handle = w->windowHandle();
        ASSERT_TRUE(handle) << TypeOf(w);
        ++clicksOf[TypeOf(w)];
        const QPoint to(std::min(at.x() + 3, w->width() - 1),
                        std::min(at.y() + 1, w->height() - 1));
        QTest::mouseMove(handle, at);
        if (handle) QTest::mousePress(handle, Qt::LeftButton, {}, at);
        if (handle) QTest::mouseMove(handle, to);
        if (handle)
            QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
        else
            QTestPrivate::qtestMouseButtons = Qt::NoButton;
        for (int round = 0; round < 4; ++round) {
            TakeOpened();
            QApplication::processEvents();
        }
    }

    // A window opened meanwhile: lists that dropped down are closed; any
    // other window is clicked through when it is the first of its kind, and
    // closed.
    void TakeOpened() {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        std::vector<QPointer<QWidget>> tops;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && !before_.count(top) &&
                std::find(stack_.begin(), stack_.end(), top) == stack_.end() &&
                top->windowType() != Qt::ToolTip && top->windowType() != Qt::Popup)
                tops.emplace_back(top);
        for (const QPointer<QWidget>& top : tops) {
            if (!top || !top->isVisible()) continue;
            if (seen_.insert(TypeOf(top)).second) Walk(top);
            if (auto* dialog = qobject_cast<QDialog*>(top.data())) dialog->reject();
            if (top && top->isVisible()) top->close();
        }
    }

    std::vector<QPointer<QWidget>> stack_;
    std::set<QWidget*> before_;
    std::set<std::string> seen_;
};

} // namespace vyntest
