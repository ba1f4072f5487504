#include "waits.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/gui/typeahead.h"

namespace vyntest {

QWidget* Modal() {
    return QApplication::activeModalWidget();
}

void CloseAbove(QWidget* base) {
    for (int i = 0; i < 20; ++i) {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        } else if (QWidget* modal = Modal(); modal && modal != base) {
            if (auto* d = qobject_cast<QDialog*>(modal))
                d->reject();
            else
                modal->close();
        } else {
            return;
        }
        QApplication::processEvents();
    }
}

bool Until(const std::function<bool()>& done, const std::function<void()>& then) {
    QPointer<QWidget> base = Modal();
    QEventLoop loop;
    QTimer poll;
    bool held = false, finished = false;
    QDeadlineTimer deadline(45000); // a loaded machine; only a failure waits it out
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (finished) return;
        const bool ok = done();
        if (!ok && !deadline.hasExpired()) return;
        finished = true;
        held = ok;
        poll.stop();
        if (ok && then) then();
        CloseAbove(base);
        loop.quit();
    });
    poll.start(5);
    loop.exec();
    return held;
}

namespace {

// A mark sent through the X server to a window of the program's own
// connection: seen once the program has read every event the server sent
// it before the mark (the server keeps one order per connection). Keys the
// server has taken may still be on their way to the program when it says
// so; the mark comes behind them.
class ServerMark final : public QAbstractNativeEventFilter {
public:
    ServerMark() {
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        c_ = x11 ? x11->connection() : nullptr;
        if (!c_) return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const char name[] = "VYN_TEST_SERVER_MARK";
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, sizeof name - 1, name), nullptr);
        type_ = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
        qApp->installNativeEventFilter(this);
    }
    // Sends a mark; Seen(n) tells when the program has read it.
    uint32_t Send() {
        if (!c_) return 0;
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = window_;
        m.type = type_;
        m.data.data32[0] = ++sent_;
        xcb_send_event(c_, 0, window_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
        xcb_flush(c_);
        return sent_;
    }
    bool Seen(uint32_t n) const { return !c_ || seen_ >= n; }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        if ((e->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        const auto* m = static_cast<const xcb_client_message_event_t*>(message);
        if (m->window != window_ || m->type != type_) return false;
        seen_ = m->data.data32[0];
        return true;
    }

private:
    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_atom_t type_ = XCB_ATOM_NONE;
    uint32_t sent_ = 0, seen_ = 0;
};

ServerMark& Mark() {
    static ServerMark* mark = new ServerMark; // for the process, as the application
    return *mark;
}

} // namespace

bool HandledUntil(const KeyPoster& keys, const std::function<bool()>& done,
                  const std::function<void()>& then) {
    // Once the server has taken the last input, a mark behind it: the
    // program has read it all when the mark comes back.
    uint32_t mark = 0;
    return Until(
        [&] {
            const bool held = done(); // every turn: it may watch a window come and go
            if (!keys.Done()) return false;
            if (mark == 0) mark = Mark().Send();
            return held && Mark().Seen(mark) && vyn::TypeAheadKeysPending() == 0;
        },
        then);
}

bool PostUntil(KeyPoster& keys, std::vector<Input> inputs, int gapMs, Program program,
               const std::function<bool()>& done, const std::function<void()>& then) {
    if (program == Program::Stopped) {
        keys.PostStopped(inputs, gapMs);
    } else {
        keys.Post(std::move(inputs), gapMs);
        while (program == Program::Busy && !keys.Done())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return HandledUntil(keys, done, then);
}

} // namespace vyntest
