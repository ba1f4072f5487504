/*
 * Keeps keys typed while a modal window is opening from being lost or reordered on X11. The event
 * filter queues key events until the modal window has the focus, then Release sends them to that
 * window through the X server. They come back through the same filter, which counts them in and
 * lets them pass.
 */
#include "platform/gui/modaltypeahead.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <cstring>

#include <xcb/xcb.h>

namespace vyn {

namespace {

xcb_connection_t* X11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

ModalTypeAhead::ModalTypeAhead() {
    if (!X11Connection()) return;
    active_ = true;
    QCoreApplication::instance()->installNativeEventFilter(this);
    focusWatch_ =
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [this](QWindow* now) {
            if (now && now == QGuiApplication::modalWindow()) Release();
        });
}

ModalTypeAhead::~ModalTypeAhead() {
    // On other platforms nothing was installed, so there is nothing to undo.
    if (!active_) return;
    QObject::disconnect(focusWatch_);
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool ModalTypeAhead::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (type != "xcb_generic_event_t") return false;
    auto* e = static_cast<xcb_generic_event_t*>(message);
    const uint8_t kind = e->response_type & 0x7f;
    if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
    // The X server sets this bit on events made by xcb_send_event; holding them again would loop
    // forever.
    if (e->response_type & 0x80) { // one of ours coming back: handled as typed
        if (inFlight_ > 0) --inFlight_;
        return false;
    }
    QWindow* modal = QGuiApplication::modalWindow();
    const bool modalHasKeys = modal && QGuiApplication::focusWindow() == modal;
    // With two keys still in flight, a third typed key must queue behind them even though the
    // modal window has the focus; once inFlight_ is back to 0, keys pass directly.
    if (!modal || (modalHasKeys && held_.empty() && inFlight_ == 0)) return false;
    std::array<char, 32> copy{};
    std::memcpy(copy.data(), e, sizeof(xcb_key_press_event_t));
    held_.push_back(copy);
    if (modalHasKeys) Release();
    return true; // held, or sent on behind the keys before it
}

void ModalTypeAhead::Release() {
    xcb_connection_t* c = X11Connection();
    QWindow* modal = QGuiApplication::modalWindow();
    if (!c || !modal || held_.empty()) return;
    const auto to = xcb_window_t(modal->winId());
    while (!held_.empty()) {
        auto* k = reinterpret_cast<xcb_key_press_event_t*>(held_.front().data());
        // Readdressed from the window that had the keys to the modal one.
        k->event = to;
        k->child = XCB_NONE;
        xcb_send_event(c, 0, to, XCB_EVENT_MASK_NO_EVENT, held_.front().data());
        held_.pop_front();
        ++inFlight_;
    }
    // xcb only buffers the requests until they are flushed.
    xcb_flush(c);
}

} // namespace vyn
