#include "platform/gui/screenplace.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace vyn {

namespace {

QRect FreeArea(const QWidget* window) {
    const QScreen* s = window->screen() ? window->screen() : QApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect();
}

// Centres its window at the window's first show, then goes: the show event
// comes after the layout has sized the window and before a dialog would
// place itself over its parent (a window that has been moved stays).
class CentreAtFirstShow : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Show && !event->spontaneous()) {
            // A window placed before then (one that comes back where it
            // was closed) keeps its place.
            if (!static_cast<QWidget*>(watched)->testAttribute(Qt::WA_Moved))
                CentreOnScreen(static_cast<QWidget*>(watched));
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

bool Frameless(const QWidget* window) {
    return window->windowFlags().testFlag(Qt::FramelessWindowHint);
}

// The frame the toolkit knows around the window (none before the window
// manager has framed it).
QMargins KnownFrame(const QWidget* window) {
    const QRect frame = window->frameGeometry(), inner = window->geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

// The window manager's frame around the window: its own once known, else
// that of another of the program's framed windows on the screen (the
// window manager frames them alike), else room for a title bar above and a
// border on the other sides.
QMargins FrameOf(const QWidget* window) {
    if (Frameless(window)) return {};
    if (!KnownFrame(window).isNull()) return KnownFrame(window);
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (other != window && other->isVisible() && !Frameless(other) &&
            !KnownFrame(other).isNull())
            return KnownFrame(other);
    const int title = window->fontMetrics().height() + 10;
    return {4, title, 4, 4};
}

} // namespace

QRect KeptInside(QRect frame, const QRect& area) {
    if (area.isEmpty()) return frame;
    frame.setWidth(std::min(frame.width(), area.width()));
    frame.setHeight(std::min(frame.height(), area.height()));
    frame.moveLeft(std::clamp(frame.left(), area.left(), area.right() - frame.width() + 1));
    frame.moveTop(std::clamp(frame.top(), area.top(), area.bottom() - frame.height() + 1));
    return frame;
}

void PlaceOnScreen(QWidget* window, const QPoint& position, const QSize& size) {
    const QMargins m = FrameOf(window);
    const QSize outer = size.grownBy(m);
    const QRect frame = KeptInside(QRect(position, outer), FreeArea(window));
    window->resize(frame.size().shrunkBy(m));
    // A window's position is its frame's. Before the window exists on the
    // screen the window manager puts the frame's corner there; once it
    // exists the toolkit turns the position into its inside's by the frame
    // it knows, none before the window manager has framed it.
    QPoint at = frame.topLeft();
    if (window->testAttribute(Qt::WA_WState_Created)) {
        const QMargins known = KnownFrame(window);
        at += QPoint(m.left() - known.left(), m.top() - known.top());
    }
    window->move(at);
}

void CentreOnScreen(QWidget* window) {
    const QMargins m = FrameOf(window);
    QRect frame(QPoint(), window->size().grownBy(m));
    frame.moveCenter(FreeArea(window).center());
    PlaceOnScreen(window, frame.topLeft(), window->size());
}

void CentreOnScreenWhenShown(QWidget* window) {
    window->installEventFilter(new CentreAtFirstShow(window));
}

} // namespace vyn
