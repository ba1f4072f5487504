#pragma once
// A paste with nothing in the clipboard, as a user gives it: Ctrl+V and
// Shift+Insert in every editor and grid of a window, each with its text
// selected (a line editor's paste of nothing would delete a selection).
// Nothing may change: not the editor's text, not what `state` reads (the
// records behind a grid), the window stays open and no dialog opens (one
// that does is cancelled, so the walk goes on).

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/enterwalk.h"

namespace vyntest {

// The texts of the window's editors and lists, in their order.
inline std::string ShownTexts(QWidget* window) {
    std::string all;
    for (QWidget* c : window->findChildren<QWidget*>()) {
        if (auto* line = qobject_cast<QLineEdit*>(c))
            all += line->text().toStdString() + '\n';
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(c))
            all += plain->toPlainText().toStdString() + '\n';
        else if (auto* rich = qobject_cast<QTextEdit*>(c))
            all += rich->toPlainText().toStdString() + '\n';
        else if (auto* list = qobject_cast<QAbstractItemView*>(c); list && list->model())
            for (int r = 0; r < list->model()->rowCount(); ++r)
                for (int col = 0; col < list->model()->columnCount(); ++col)
                    all += list->model()->index(r, col).data().toString().toStdString() + '\t';
    }
    return all;
}

// Gives the paste keys to every visible editor and grid of `window` (the
// focus put there, an editor's text selected) with the clipboard emptied;
// answers how many took them. `state` reads what a paste could change
// besides the shown texts (empty: the shown texts alone).
inline int CheckEmptyPasteChangesNothing(QWidget* window,
                                         const std::function<std::string()>& state = {}) {
    QGuiApplication::clipboard()->clear();
    const auto read = [&] { return ShownTexts(window) + (state ? state() : std::string()); };
    std::vector<QPointer<QWidget>> targets;
    for (QWidget* c : window->findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(c) || qobject_cast<QAbstractScrollArea*>(c))
            targets.emplace_back(c);
    QPointer<QWidget> w = window;
    int given = 0;
    for (const QPointer<QWidget>& t : targets) {
        if (!w || !w->isVisible()) break;
        if (!t || !t->isVisible() || !t->isEnabled() || t->window() != w ||
            t->focusPolicy() == Qt::NoFocus)
            continue;
        QApplication::setActiveWindow(w);
        t->setFocus(Qt::TabFocusReason);
        if (auto* line = qobject_cast<QLineEdit*>(t.data())) line->selectAll();
        if (auto* plain = qobject_cast<QPlainTextEdit*>(t.data())) plain->selectAll();
        if (auto* rich = qobject_cast<QTextEdit*>(t.data())) rich->selectAll();
        QApplication::processEvents();
        const std::string before = read();
        SCOPED_TRACE(t->objectName().toStdString() + " (" + t->metaObject()->className() + ")");
        for (const auto& [key, mods] : {std::pair{Qt::Key_V, Qt::ControlModifier},
                                        std::pair{Qt::Key_Insert, Qt::ShiftModifier}}) {
            QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : t.data();
            const CancelOtherDialogs opened(w);
            QTest::keyClick(to, key, mods);
            QApplication::processEvents();
            if (!w) break;
            const char* name = key == Qt::Key_V ? "Ctrl+V" : "Shift+Insert";
            EXPECT_EQ(opened.Cancelled(), 0) << name << " with nothing to paste opened a dialog";
            EXPECT_TRUE(w->isVisible()) << name << " with nothing to paste closed the window";
            EXPECT_EQ(read(), before) << name << " with nothing to paste changed the window";
        }
        ++given;
    }
    return given;
}

} // namespace vyntest
