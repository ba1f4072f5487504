#include "platform/gui/typeahead.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <vector>

#include <xcb/xcb.h>

namespace vyn {

namespace {

// Marks a key this filter sent on (in the event's last, unused byte), so it
// is known when the X server hands it back.
constexpr uint8_t kSentOn = 0x56;

class TypeAheadKeys : public QObject, public QAbstractNativeEventFilter {
public:
    TypeAheadKeys(QApplication& app, xcb_connection_t* c) : QObject(&app), c_(c) {
        // Keys are sent on through a window of the filter's own, which lives
        // as long as the filter: a key sent on always comes back, even when
        // the window it is meant for went in the meantime.
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        relay_ = xcb_generate_id(c_);
        xcb_create_window(c_, 0, relay_, screen->root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_flush(c_);
        app.installNativeEventFilter(this);
        app.installEventFilter(this);
        connect(&app, &QGuiApplication::focusWindowChanged, this, [this] { SendOn(); });
        if (auto* loop = QAbstractEventDispatcher::instance())
            connect(loop, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
                // The event loop turns: the key let through has been handled,
                // delivered or dropped; the next may follow.
                onItsWay_ = false;
                SendOn();
            });
    }
    // The relay window goes with the connection, which the application
    // closes before its children go.

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* e = static_cast<xcb_generic_event_t*>(message);
        const uint8_t kind = e->response_type & 0x7f;
        if (kind == XCB_BUTTON_PRESS || kind == XCB_BUTTON_RELEASE)
            userTime_ = reinterpret_cast<xcb_button_press_event_t*>(e)->time;
        if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
        auto* k = reinterpret_cast<xcb_key_press_event_t*>(e);
        userTime_ = k->time;
        const bool ours = (e->response_type & 0x80) && k->pad0 == kSentOn;
        if (ours) {
            sent_ = false;
        } else if (sent_ || onItsWay_ || !held_.empty()) {
            Hold(*k, false);
            return true;
        }
        QWindow* to = KeyWindow(k->event);
        if (!to) { // it would be dropped: it waits for a window that takes it
            Hold(*k, ours);
            return true;
        }
        if (ours) {
            k->pad0 = 0;
            k->event = xcb_window_t(to->winId());
        }
        onItsWay_ = true;
        return false;
    }

    int Pending() const { return int(held_.size()) + (sent_ ? 1 : 0) + (onItsWay_ ? 1 : 0); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
        case QEvent::WindowBlocked:
            if (o->isWindowType()) blocked_.emplace_back(static_cast<QWindow*>(o));
            break;
        case QEvent::WindowUnblocked:
            if (o->isWindowType()) {
                std::erase_if(blocked_, [o](const QPointer<QWindow>& w) { return !w || w == o; });
                KeyboardBackTo(static_cast<QWindow*>(o));
            }
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            // The key let through has reached its window.
            if (o->isWindowType() && e->spontaneous()) onItsWay_ = false;
            break;
        default:
            break;
        }
        return false;
    }

private:
    using Key = std::array<char, sizeof(xcb_key_press_event_t)>;

    void Hold(const xcb_key_press_event_t& k, bool first) {
        Key copy;
        std::memcpy(copy.data(), &k, copy.size());
        if (first)
            held_.push_front(copy);
        else
            held_.push_back(copy);
    }

    bool Blocked(QWindow* w) const {
        return std::any_of(blocked_.begin(), blocked_.end(),
                           [w](const QPointer<QWindow>& b) { return b == w; });
    }

    // The window a key addressed to `source` goes to when it is handled now,
    // as the toolkit routes it (the window with the keyboard, else the one
    // it was addressed to); null when the toolkit would drop it there.
    QWindow* KeyWindow(xcb_window_t source) const {
        QWindow* w = QGuiApplication::focusWindow();
        if (QWidget* popup = QApplication::activePopupWidget()) // takes every key
            return w ? w : popup->windowHandle();
        if (!w)
            for (QWindow* each : QGuiApplication::allWindows())
                if (each->handle() && xcb_window_t(each->winId()) == source) w = each;
        return w && w->isVisible() && !Blocked(w) ? w : nullptr;
    }

    // A modal window that has the keyboard is closing and unblocks the
    // window it belongs to: that window takes the keyboard back now, before
    // the closing window goes from the screen. Otherwise the X server would
    // hand the keyboard to no window of ours until the window manager (or
    // the toolkit) gives it back, and a key typed in that moment would go
    // nowhere. (The toolkit unblocks the windows before it takes the modal
    // window from the screen, and both requests go to the server in order.)
    void KeyboardBackTo(QWindow* w) {
        QWindow* closing = QGuiApplication::focusWindow();
        if (!closing || closing == w || !closing->isModal() || closing->transientParent() != w ||
            !w->isVisible() || !w->handle() || userTime_ == XCB_CURRENT_TIME)
            return;
        // Stamped with the time of the key or click that closes it, never
        // "now": a later request of the toolkit's own, stamped with that
        // event's time, must not be taken for an older one and ignored.
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_PARENT, xcb_window_t(w->winId()), userTime_);
        xcb_flush(c_);
    }

    // The first key waiting goes on, once the key before it is handled and a
    // window takes it.
    void SendOn() {
        if (sent_ || onItsWay_ || held_.empty()) return;
        auto* k = reinterpret_cast<xcb_key_press_event_t*>(held_.front().data());
        QWindow* to = KeyWindow(k->event);
        if (!to) return;
        k->event = xcb_window_t(to->winId());
        k->child = XCB_NONE;
        k->pad0 = kSentOn;
        xcb_send_event(c_, 0, relay_, XCB_EVENT_MASK_NO_EVENT, held_.front().data());
        xcb_flush(c_);
        held_.pop_front();
        sent_ = true;
    }

    xcb_connection_t* c_;
    xcb_window_t relay_ = 0;
    std::deque<Key> held_;   // keys waiting, in the order typed, as the X server gave them
    bool onItsWay_ = false;  // a key let through, not yet handled
    bool sent_ = false;      // the first key waiting sent on, not yet back
    xcb_timestamp_t userTime_ = XCB_CURRENT_TIME; // of the last key or click seen
    std::vector<QPointer<QWindow>> blocked_; // windows a modal window blocks
};

QPointer<TypeAheadKeys> installed;

} // namespace

int TypeAheadKeysPending() {
    return installed ? installed->Pending() : 0;
}

void InstallTypeAheadKeys(QApplication& app) {
    if (installed && installed->parent() == &app) return;
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = app.nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    installed = new TypeAheadKeys(app, x11->connection());
}

} // namespace vyn
