#include "platform/gui/screenplace.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace vyn {

namespace {

QRect FreeArea(const QWidget* window) {
    const QScreen* s = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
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

// Room for a window manager's frame before the window is shown, when its
// frame is not known yet: a title bar above, a border on the other sides.
QMargins FrameOf(const QWidget* window) {
    if (window->windowFlags().testFlag(Qt::FramelessWindowHint)) return {};
    const QRect frame = window->frameGeometry(), inner = window->geometry();
    if (window->isVisible() && frame != inner)
        return {inner.left() - frame.left(), inner.top() - frame.top(),
                frame.right() - inner.right(), frame.bottom() - inner.bottom()};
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
    window->move(frame.topLeft()); // a window's position is its frame's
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
