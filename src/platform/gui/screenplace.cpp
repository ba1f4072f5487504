#include "platform/gui/screenplace.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cmath>
#include <optional>

#include <xcb/xcb.h>

#include "platform/gui/xprops.h"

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

// The frame the toolkit reckons with around the window in pos() and
// move(): the one it read from the X server last, none before the window
// manager has framed the window. It may be behind the window manager's: it
// is read once and read again only when the window is moved or resized,
// and a read while the window manager is still making the frame keeps a
// frame of none or of one pixel (a frame smaller than the window).
QMargins ToolkitFrame(const QWidget* window) {
    const QRect frame = window->frameGeometry(), inner = window->geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

// The toolkit's connection to the X server; none on another platform.
xcb_connection_t* XConnection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// A window manager runs on the X server: the root window names its check
// window, which names itself (a window manager that has ended leaves a
// name of a window gone).
bool WindowManagerRuns(xcb_connection_t* c) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto check = XProperty(c, root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, 1);
    if (!check) return false;
    const auto self = XProperty(c, (*check)[0], "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, 1);
    return self && (*self)[0] == (*check)[0];
}

// The frame the window manager has put around the window, as it tells it
// on the X server once it frames the window (none for a window it leaves
// bare); off X, the toolkit's. Not known before then, nor where what the
// toolkit knows is no frame around the window.
std::optional<QMargins> KnownFrame(const QWidget* window) {
    if (xcb_connection_t* c = XConnection()) {
        if (!window->internalWinId()) return std::nullopt;
        // left, right, top, bottom in the screen's pixels
        const auto e = XProperty(c, xcb_window_t(window->internalWinId()), "_NET_FRAME_EXTENTS",
                                 XCB_ATOM_CARDINAL, 4);
        if (!e) return std::nullopt;
        const qreal ratio = window->devicePixelRatioF();
        const auto px = [ratio](uint32_t v) { return int(std::lround(v / ratio)); };
        return QMargins(px((*e)[0]), px((*e)[2]), px((*e)[1]), px((*e)[3]));
    }
    const QMargins m = ToolkitFrame(window);
    if (m.isNull() || m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0)
        return std::nullopt;
    return m;
}

// The window manager's frame around the window: its own once known, else
// that of another of the program's framed windows on the screen (the
// window manager frames them alike), else room for a title bar above and a
// border on the other sides. None where nothing frames windows (an X
// server without a window manager).
QMargins FrameOf(const QWidget* window) {
    if (Frameless(window)) return {};
    if (xcb_connection_t* c = XConnection(); c && !WindowManagerRuns(c)) return {};
    if (const auto own = KnownFrame(window)) return *own;
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (other != window && other->isVisible() && !Frameless(other))
            if (const auto frame = KnownFrame(other); frame && !frame->isNull()) return *frame;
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
        const QMargins known = ToolkitFrame(window);
        at += QPoint(m.left() - known.left(), m.top() - known.top());
    }
    window->move(at);
}

QRect FrameOnScreen(const QWidget* window) {
    return window->geometry().marginsAdded(KnownFrame(window).value_or(QMargins()));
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
