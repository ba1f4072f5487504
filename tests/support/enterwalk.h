#pragma once
// Enter in a dialog's number fields as a user presses it: each key goes to
// the focused control, and the focus must move on exactly once, to the
// control after the field (not stay, not skip one), with the dialog open.
// Enter in every field of a window, told field by field (WalkEnter).

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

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

namespace vyntest {

// What Enter did in a field of a window.
enum class EnterOutcome { MovesOn, Stays, Closes };

inline const char* EnterOutcomeText(EnterOutcome o) {
    return o == EnterOutcome::MovesOn ? "moves on" : o == EnterOutcome::Stays ? "stays" : "closes";
}

// What Enter did in one field.
struct EnterStep {
    QPointer<QWidget> field;
    std::string name;
    EnterOutcome outcome;
};

// Enter pressed once in every visible, enabled field of `window` (line and
// number edits, combo boxes, spin boxes, check and radio boxes; not the
// buttons, which Enter clicks, nor memos and grids, where Enter has work of
// its own), each with the focus put there first: what it did, by the
// field, with its name (its class and place where it has none). A window
// Enter closed is shown again for the next field.
inline std::vector<EnterStep> WalkEnter(QWidget* window) {
    std::vector<EnterStep> outcome;
    std::vector<QPointer<QWidget>> fields;
    for (QWidget* c : window->findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(c) || qobject_cast<QComboBox*>(c) ||
            qobject_cast<QAbstractSpinBox*>(c) || qobject_cast<QCheckBox*>(c) ||
            qobject_cast<QRadioButton*>(c))
            fields.emplace_back(c);
    QPointer<QWidget> w = window;
    int place = 0;
    for (const QPointer<QWidget>& f : fields) {
        ++place;
        if (!w) break;
        if (!w->isVisible()) {
            w->show();
            QApplication::processEvents();
        }
        QApplication::setActiveWindow(w);
        // A combo box's own line editor is its combo box's field.
        if (!f || !f->isVisible() || !f->isEnabled() || f->window() != w ||
            qobject_cast<QComboBox*>(f->parentWidget()) || f->focusPolicy() == Qt::NoFocus)
            continue;
        const std::string name =
            f->objectName().isEmpty()
                ? std::string(f->metaObject()->className()) + " #" + std::to_string(place)
                : f->objectName().toStdString();
        f->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        if (QApplication::focusWidget() != f) continue; // it takes no focus
        QTest::keyClick(f, Qt::Key_Return);
        QApplication::processEvents();
        const EnterOutcome did = !w || !w->isVisible()                     ? EnterOutcome::Closes
                                 : QApplication::focusWidget() == f.data() ? EnterOutcome::Stays
                                                                           : EnterOutcome::MovesOn;
        outcome.push_back({f, name, did});
    }
    return outcome;
}

// Enter moves on in every field of `window` (WalkEnter) but those of
// `except`, where it does what the window's caption says; the steps walked.
inline std::vector<EnterStep> ExpectEnterMovesOn(QWidget* window,
                                                 const std::set<QWidget*>& except = {}) {
    std::vector<EnterStep> steps = WalkEnter(window);
    for (const EnterStep& s : steps)
        if (!except.count(s.field.data()))
            EXPECT_EQ(s.outcome, EnterOutcome::MovesOn)
                << s.name << ": Enter " << EnterOutcomeText(s.outcome);
    return steps;
}

// While it lives, every modal dialog but `own` is cancelled as soon as it
// shows: Enter in a field that opens a dialog (a walk's Enter) is answered
// by the dialog's 취소, and a key that should open none (a paste) is seen
// to have opened one (Cancelled).
class CancelOtherDialogs {
public:
    explicit CancelOtherDialogs(QWidget* own) : own_(own) {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            QWidget* m = QApplication::activeModalWidget();
            if (m && m != own_)
                if (auto* d = qobject_cast<QDialog*>(m)) {
                    ++cancelled_;
                    d->reject();
                }
        });
        poll_.start(10);
    }
    // The dialogs cancelled so far.
    int Cancelled() const { return cancelled_; }

private:
    QPointer<QWidget> own_;
    QTimer poll_;
    int cancelled_ = 0;
};

} // namespace vyntest
