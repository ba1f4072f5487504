#include "platform/gui/typeahead.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace vyn {

namespace {

// Marks an event this filter sent on (in its last, unused byte), so it is
// known when the X server hands it back.
constexpr uint8_t kSentOn = 0x56;
// Marks the filter's round trip that tells which places a grab took: a pointer
// motion to the filter's own window, which the toolkit holds back with the
// user's input (a run's event pump lets none through) and so reads behind
// the buttons the server gave before it, never ahead of them.
constexpr uint8_t kPlacesAsked = 0x57;

// The XInput 2 device events the toolkit reads the mouse from, as libxcb
// hands them over (the extension's layout; the headers are not needed for
// these few fields).
constexpr uint16_t kXiButtonPress = 4, kXiButtonRelease = 5, kXiMotion = 6, kXiEnter = 7;
constexpr uint8_t kXiUngrab = 2; // an Enter event's mode: a grab elsewhere ended
constexpr uint32_t kXiPointerEmulated = 1u << 16;
// How long the place of a button is kept for its master device's event
// before the X server is asked whether a grab still holds the button (a
// grab that took the button for good gives none).
constexpr int kPlaceKept = 1000;
// How long the keys typed behind the opening of a window that takes the
// keyboard wait for it to have it (ms).
constexpr int kKeyboardAwaited = 2000;
// A time this far (ms, about three days) after the newest event's is one
// the X server has not reached.
constexpr uint32_t kAhead = 1u << 28;
#pragma pack(push, 1)
struct XiDeviceEvent {
    uint8_t response_type, extension;
    uint16_t sequence;
    uint32_t length;
    uint16_t event_type, deviceid;
    uint32_t time, detail;
    uint32_t root, event, child, full_sequence;
    int32_t root_x, root_y, event_x, event_y; // 16.16 fixed point
    uint16_t buttons_len, valuators_len, sourceid, pad;
    uint32_t flags;
    uint32_t mods_base, mods_latched, mods_locked, mods_effective;
    uint8_t group_base, group_latched, group_locked, group_effective;
    // buttons_len words of the buttons held, valuators_len words of the
    // valuators given, their values
};
#pragma pack(pop)
static_assert(sizeof(XiDeviceEvent) == 84);

// One key, button or motion, as a core event of the X server (32 bytes).
using Raw = std::array<uint8_t, 32>;
static_assert(sizeof(xcb_key_press_event_t) == 32 && sizeof(xcb_button_press_event_t) == 32 &&
              sizeof(xcb_motion_notify_event_t) == 32);

struct Input {
    Raw raw;
    // The pointer an XInput 2 event came from (0: a core event).
    uint16_t source = 0;
    // A place kept in the order for the event the pointer's master device
    // gives for this button (`raw`, as the pointer gave it), until then.
    bool place = false;
    QDeadlineTimer until;
    // The grab that held the pointer elsewhere ended after this place was
    // kept: the round trip (this number) that tells whether the grab gave
    // the button back.
    uint32_t grabEnded = 0;
    // A key's symbols (unshifted, shifted) on the keyboard map in force
    // where it came in the order.
    std::array<xcb_keysym_t, 2> syms{};
    // A turn of a wheel (`raw` holds its time), which the toolkit makes a
    // wheel event of: the event once made, and the window it was made on.
    bool wheel = false;
    std::shared_ptr<QWheelEvent> turned;
    QPointer<QWindow> window;
    uint8_t Kind() const { return raw[0] & 0x7f; }
    uint32_t Time() const {
        uint32_t t = 0;
        std::memcpy(&t, raw.data() + 4, 4);
        return t;
    }
    bool IsKey() const { return Kind() == XCB_KEY_PRESS || Kind() == XCB_KEY_RELEASE; }
    bool IsMotion() const { return Kind() == XCB_MOTION_NOTIFY; }
    // The last byte, unused by these events.
    uint8_t& Mark() { return raw[31]; }
    xcb_key_press_event_t* Key() { return reinterpret_cast<xcb_key_press_event_t*>(raw.data()); }
};

uint8_t FirstEventOf(xcb_connection_t* c, const char* name, uint8_t* opcode) {
    xcb_query_extension_reply_t* r =
        xcb_query_extension_reply(c, xcb_query_extension(c, uint16_t(strlen(name)), name), nullptr);
    uint8_t first = 0;
    if (r && r->present) {
        first = r->first_event;
        if (opcode) *opcode = r->major_opcode;
    }
    free(r);
    return first;
}

// A message (`what`, `number`) through the X server to `w`, a window of
// the connection `c`'s own, behind the events the server has given it.
void TellOwnWindow(xcb_connection_t* c, xcb_window_t w, uint32_t what, uint32_t number) {
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = w;
    m.data.data32[0] = what;
    m.data.data32[1] = number;
    xcb_send_event(c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
    xcb_flush(c);
}

// The keyboard map: `perCode` symbols a key code from `minKeycode`, read
// from the X server when a key needs it after a change (a tool that types
// characters the map lacks changes it twice for each one).
class KeyboardMap {
public:
    // The X server told of a change.
    void Changed() { stale_ = true; }
    // A key code's symbols (unshifted, shifted) on the map as the server
    // has it now.
    std::array<xcb_keysym_t, 2> Syms(xcb_connection_t* c, uint8_t code) {
        if (stale_) Read(c);
        const size_t at = size_t(code - minKeycode) * size_t(perCode);
        if (code < minKeycode || perCode < 1 || at + size_t(perCode) > syms.size()) return {};
        return {syms[at], perCode > 1 ? syms[at + 1] : xcb_keysym_t(XCB_NO_SYMBOL)};
    }

private:
    std::vector<xcb_keysym_t> syms;
    uint8_t minKeycode = 0;
    int perCode = 0;
    bool stale_ = true;

    void Read(xcb_connection_t* c) {
        const xcb_setup_t* setup = xcb_get_setup(c);
        xcb_get_keyboard_mapping_reply_t* r = xcb_get_keyboard_mapping_reply(
            c,
            xcb_get_keyboard_mapping(c, setup->min_keycode,
                                     uint8_t(setup->max_keycode - setup->min_keycode + 1)),
            nullptr);
        if (!r) return;
        minKeycode = setup->min_keycode;
        perCode = r->keysyms_per_keycode;
        const xcb_keysym_t* all = xcb_get_keyboard_mapping_keysyms(r);
        syms.assign(all, all + xcb_get_keyboard_mapping_keysyms_length(r));
        free(r);
        stale_ = false;
    }
};

// The keys typed into the program's windows with the keyboard map each was
// typed on, read as the X server gives them on a connection and a thread
// of their own: a tool that types characters the map lacks maps a spare
// key code to each just before its press and takes it back right after,
// and the program's own thread may read the key (and the map) only once
// the map has moved on.
class KeysAsTyped {
public:
    KeysAsTyped() {
        c_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c_)) return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        wake_ = xcb_generate_id(c_);
        xcb_create_window(c_, 0, wake_, screen->root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        rawKeys_ = ReadRawKeys(screen->root);
        xcb_flush(c_);
        reader_ = std::thread([this] { Read(); });
    }
    ~KeysAsTyped() {
        if (reader_.joinable()) {
            Tell(kStop, 0);
            reader_.join();
        }
        xcb_disconnect(c_);
    }
    KeysAsTyped(const KeysAsTyped&) = delete;
    KeysAsTyped& operator=(const KeysAsTyped&) = delete;

    // The keys typed into `w` are read (a window of the program's, shown);
    // nothing to do where every key of the keyboard is read.
    void Watch(xcb_window_t w) {
        if (!reader_.joinable() || rawKeys_) return;
        const uint32_t keys = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
        xcb_change_window_attributes(c_, w, XCB_CW_EVENT_MASK, &keys);
        xcb_flush(c_);
    }

    // The symbols `key` had as it was typed; none when it was not read
    // here: the map now gives them then. It waits for the reader only when
    // the keyboard map changed since the key before (`mapChanged`: the
    // program was told so, or this reader was) and the reader runs, until
    // the reader has the key or a mark sent through the server after the
    // key came: the server gives this reader a key it reads at all with the
    // program's copy of it, before any later request's event. However long
    // a loaded machine keeps the reader from running, no clock decides; a
    // key this reader never sees (a popup menu or list takes the keyboard)
    // goes on once the mark is back.
    std::optional<std::array<xcb_keysym_t, 2>> SymsOf(const xcb_key_press_event_t& key,
                                                      bool mapChanged) {
        const uint8_t kind = key.response_type & 0x7f;
        std::unique_lock lock(m_);
        const auto found = [&] {
            return std::find_if(typed_.begin(), typed_.end(), [&](const Typed& t) {
                return t.kind == kind && t.code == key.detail && t.time == key.time;
            });
        };
        mapChanged = mapChanged || mapChanges_ != mapChangesSeen_;
        mapChangesSeen_ = mapChanges_;
        if (found() == typed_.end() && mapChanged && !stopped_) {
            ++waits_;
            const uint32_t mark = ++marksSent_;
            lock.unlock();
            Tell(kMark, mark);
            lock.lock();
            arrived_.wait(lock, [&] {
                return stopped_ || int32_t(marksRead_ - mark) >= 0 || found() != typed_.end();
            });
        }
        const auto at = found();
        if (at == typed_.end()) return std::nullopt;
        const std::array<xcb_keysym_t, 2> syms = at->syms;
        typed_.erase(typed_.begin(), at + 1); // those before went to no window of the program's
        return syms;
    }
    // The keys that waited for this reader.
    int Waits() {
        std::lock_guard lock(m_);
        return waits_;
    }
    // The presses of `code` read here; -1 when this reader does not run.
    int Presses(uint8_t code) {
        std::lock_guard lock(m_);
        return reader_.joinable() && !stopped_ ? presses_[code] : -1;
    }

private:
    struct Typed {
        uint8_t kind, code;
        uint32_t time;
        std::array<xcb_keysym_t, 2> syms;
    };
    static constexpr size_t kKept = 512;
    // What a message to the reader's own window tells it.
    static constexpr uint32_t kStop = 0, kMark = 1;
    // The XInput requests and raw key events read here.
    static constexpr uint8_t kXiSelectEvents = 46, kXiQueryVersion = 47;
    static constexpr uint16_t kXiRawKeyPress = 13, kXiRawKeyRelease = 14;

    // A message to the reader through the X server, behind the events the
    // server has given it so far.
    void Tell(uint32_t what, uint32_t mark) { TellOwnWindow(c_, wake_, what, mark); }

    // Every key of the keyboard is read here, as the XInput 2 extension
    // (2.1 on) gives it raw to whoever asks on the root window: a key the
    // program reads while a popup (a menu, a list that completes a field)
    // holds the keyboard grabbed goes to the program's connection alone,
    // and the window's own key events would never reach this one. False
    // where the server has no such extension; the program's windows are
    // read then (Watch).
    bool ReadRawKeys(xcb_window_t root) {
        xiOpcode_ = 0;
        FirstEventOf(c_, "XInputExtension", &xiOpcode_);
        if (!xiOpcode_) return false;
        // XIQueryVersion (2.2): raw events are given whatever grab holds
        // the keyboard only to a client that told it knows 2.1 or later.
        const uint16_t version[4] = {0, 0, 2, 2};
        uint8_t* query = static_cast<uint8_t*>(xcb_wait_for_reply(
            c_, RawRequest(kXiQueryVersion, version, sizeof version, false), nullptr));
        uint16_t major = 0, minor = 0;
        if (query) {
            std::memcpy(&major, query + 8, 2);
            std::memcpy(&minor, query + 10, 2);
        }
        free(query);
        if (major < 2 || (major == 2 && minor < 1)) return false;
        // XISelectEvents on the root window: the raw key presses and
        // releases of every device.
        struct {
            uint8_t header[4];
            uint32_t window;
            uint16_t masks, pad;
            uint16_t device, maskWords;
            uint32_t mask;
        } select{{}, root, 1, 0, 0 /* every device */, 1,
                 (1u << kXiRawKeyPress) | (1u << kXiRawKeyRelease)};
        static_assert(sizeof select == 20);
        xcb_generic_error_t* refused = xcb_request_check(
            c_, xcb_void_cookie_t{RawRequest(kXiSelectEvents, &select, sizeof select, true)});
        free(refused);
        return !refused;
    }
    // An XInput request of `size` bytes at `request` (its first four for the
    // header, filled here); its sequence number.
    unsigned RawRequest(uint8_t minor, const void* request, size_t size, bool isVoid) {
        std::vector<uint8_t> bytes(static_cast<const uint8_t*>(request),
                                   static_cast<const uint8_t*>(request) + size);
        bytes[0] = xiOpcode_;
        bytes[1] = minor;
        const uint16_t words = uint16_t(size / 4);
        std::memcpy(&bytes[2], &words, 2);
        // libxcb takes the two parts before the request's for its own.
        iovec parts[3] = {{}, {}, {bytes.data(), bytes.size()}};
        const xcb_protocol_request_t how{1, nullptr, 0, uint8_t(isVoid)};
        return xcb_send_request(c_, XCB_REQUEST_RAW | (isVoid ? XCB_REQUEST_CHECKED : 0), parts + 2,
                                &how);
    }
    // A raw key event of the XInput extension, as the key core event it
    // stands for (kind, code, time); false for other events and for the
    // copy a master device gives of its keyboard's key.
    bool RawKey(const uint8_t* bytes, uint8_t& kind, uint8_t& code, uint32_t& time) const {
        if ((bytes[0] & 0x7f) != XCB_GE_GENERIC || !rawKeys_ || bytes[1] != xiOpcode_) return false;
        uint16_t type = 0, device = 0, source = 0;
        uint32_t detail = 0;
        std::memcpy(&type, bytes + 8, 2);
        std::memcpy(&device, bytes + 10, 2);
        std::memcpy(&time, bytes + 12, 4);
        std::memcpy(&detail, bytes + 16, 4);
        std::memcpy(&source, bytes + 20, 2);
        if ((type != kXiRawKeyPress && type != kXiRawKeyRelease) || device != source) return false;
        kind = type == kXiRawKeyPress ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
        code = uint8_t(detail);
        return true;
    }
    // A key read: kept with its symbols on the map as it is now, which is
    // the map it was typed on while this reader keeps up.
    void Took(uint8_t kind, uint8_t code, uint32_t time) {
        const std::array<xcb_keysym_t, 2> syms = map_.Syms(c_, code);
        std::lock_guard lock(m_);
        typed_.push_back({kind, code, time, syms});
        if (kind == XCB_KEY_PRESS) ++presses_[code];
        if (typed_.size() > kKept) typed_.pop_front();
        arrived_.notify_all();
    }

    void Read() {
        while (xcb_generic_event_t* e = xcb_wait_for_event(c_)) {
            const uint8_t kind = e->response_type & 0x7f;
            const auto* bytes = reinterpret_cast<const uint8_t*>(e);
            if (kind == XCB_CLIENT_MESSAGE) {
                const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
                if (m->data.data32[0] != kMark) {
                    free(e);
                    break;
                }
                std::lock_guard lock(m_);
                marksRead_ = m->data.data32[1];
                arrived_.notify_all();
            } else if (kind == XCB_MAPPING_NOTIFY && bytes[4] == XCB_MAPPING_KEYBOARD) {
                map_.Changed(); // read for the next key, the one typed on it
                std::lock_guard lock(m_);
                ++mapChanges_;
            } else if (kind == XCB_KEY_PRESS || kind == XCB_KEY_RELEASE) {
                const auto* k = reinterpret_cast<const xcb_key_press_event_t*>(e);
                Took(kind, k->detail, k->time);
            } else {
                uint8_t rawKind = 0, code = 0;
                uint32_t time = 0;
                if (RawKey(bytes, rawKind, code, time)) Took(rawKind, code, time);
            }
            free(e);
        }
        // The connection ended (or was told to stop): no key is read here
        // any more, none waits for it.
        std::lock_guard lock(m_);
        stopped_ = true;
        arrived_.notify_all();
    }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t wake_ = 0; // told to stop the reader
    KeyboardMap map_;       // the reader's
    uint8_t xiOpcode_ = 0;  // the XInput extension's request code
    bool rawKeys_ = false;  // every key of the keyboard is read (ReadRawKeys)
    std::thread reader_;
    std::mutex m_;
    std::condition_variable arrived_;
    std::deque<Typed> typed_; // read, not yet asked for
    bool stopped_ = false;    // the reader has ended
    int mapChanges_ = 0;      // keyboard map changes the reader was told of
    int mapChangesSeen_ = 0;  // of those, the ones told before the last key asked for
    uint32_t marksSent_ = 0;  // marks sent behind a key waited for
    uint32_t marksRead_ = 0;  // the last of them the reader read
    int waits_ = 0;
    std::array<int, 256> presses_{}; // key presses read, by key code
};

class TypeAheadKeys : public QObject, public QAbstractNativeEventFilter {
public:
    TypeAheadKeys(QApplication& app, xcb_connection_t* c) : QObject(&app), c_(c) {
        // Events are sent on through a window of the filter's own, which
        // lives as long as the filter: an event sent on always comes back,
        // even when the window it is meant for went in the meantime.
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        root_ = screen->root;
        relay_ = xcb_generate_id(c_);
        xcb_create_window(c_, 0, relay_, screen->root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_flush(c_);
        FirstEventOf(c_, "XInputExtension", &xiOpcode_);
        xkbEvent_ = FirstEventOf(c_, "XKEYBOARD", nullptr);
        app.installNativeEventFilter(this);
        app.installEventFilter(this);
        for (QWindow* w : QGuiApplication::allWindows())
            if (w->handle()) typed_.Watch(xcb_window_t(w->winId()));
        connect(&app, &QGuiApplication::focusWindowChanged, this, [this] { SendOn(); });
        placeWait_.setSingleShot(true);
        connect(&placeWait_, &QTimer::timeout, this, [this] { SendOn(); });
        awaitWait_.setSingleShot(true);
        connect(&awaitWait_, &QTimer::timeout, this, [this] { SendOn(); });
        if (auto* loop = QAbstractEventDispatcher::instance())
            connect(loop, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
                // The event loop turns: the event let through has been
                // handled, delivered or dropped; the next may follow.
                onItsWay_ = false;
                SendOn(true);
            });
    }
    ~TypeAheadKeys() override {
        if (own_) xcb_disconnect(own_);
    }
    // The relay window goes with the connection, which the application
    // closes before its children go.

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* e = static_cast<xcb_generic_event_t*>(message);
        NoteTime(e);
        if (MapChanged(e)) { // in the order of the keys, as the toolkit reads it
            map_.Changed();
            mapChanged_ = true;
            return false;
        }
        if (RoundTripBack(e)) return true;
        GrabEnded(e);
        Input in;
        if (!AsInput(e, in)) return false;
        const bool ours = (e->response_type & 0x80) && in.Mark() == kSentOn;
        // A run's own window (its 취소) takes the pointer at once.
        if (!takers_.empty() && !ours && !in.IsKey() && ForRun(in)) return false;
        if (in.wheel) {
            // The toolkit makes a wheel event of it: behind input still
            // waiting or on its way back, that event waits in its place.
            if (sent_ || !held_.empty() || runs_) held_.push_back(in);
            return false;
        }
        if (in.place) { // read by the toolkit from the master device only
            held_.push_back(in);
            ++places_;
            return false;
        }
        bool now = ours;
        if (ours) {
            sent_ = false;
            reinterpret_cast<uint8_t*>(e)[31] = 0;
            in.syms = sentSyms_;
            if (runs_) { // sent before the run: first in the order after it
                in.Mark() = 0;
                Hold(in, true);
                return true;
            }
        } else if (in.IsKey()) {
            const auto typed = typed_.SymsOf(*in.Key(), std::exchange(mapChanged_, false));
            in.syms = typed ? *typed : map_.Syms(c_, in.Key()->detail); // the map where it came
        } else if (in.source && TakePlace(in, now)) {
            return true;
        }
        if (!now && (sent_ || onItsWay_ || runs_ || !held_.empty())) {
            Hold(in, false);
            return true;
        }
        if (in.IsMotion()) { // it places the clicks after it; it waits for nothing
            // A wheel's turn waiting behind it goes when the event loop
            // turns: handed on now, it would reach its widget before the
            // toolkit has this motion.
            if (ours && !held_.empty() && held_.front().wheel)
                onItsWay_ = true;
            else if (ours)
                SendOn();
            return false;
        }
        if (!in.IsKey()) { // a button, to the window it was made on
            onItsWay_ = true;
            return false;
        }
        auto* k = reinterpret_cast<xcb_key_press_event_t*>(e);
        QWindow* to = KeyWindow(k->event);
        // Dropped there: it waits for a window that takes it. Read by the
        // toolkit as another key than typed: it goes as typed, in turn.
        if (!to || (!ours && in.syms != map_.Syms(c_, k->detail))) {
            Hold(in, ours);
            return true;
        }
        onItsWay_ = true;
        if (ours) k->event = xcb_window_t(to->winId());
        return false;
    }

    // A run lets its events through for `takers` (RunTakesInput).
    void RunStarts(const std::vector<QWidget*>& takers) {
        ++runs_;
        for (QWidget* w : takers)
            if (w && w->windowHandle()) takers_.emplace_back(w->windowHandle());
    }
    void RunPaused() {
        if (--runs_ == 0) takers_.clear();
    }

    int Pending() const { return int(held_.size()) + (sent_ ? 1 : 0) + (onItsWay_ ? 1 : 0); }
    int ReaderWaits() { return typed_.Waits(); }
    int ReaderPresses(uint8_t code) { return typed_.Presses(code); }
    int PlacesGivenUp() const { return placesGivenUp_; }
    int ActivationsGivenUp() const { return activationsGivenUp_; }

    // `w`'s window asks for the keyboard: the keys behind wait for it to
    // have it (KeyWindow), a while at most.
    void GiveKeyboardTo(QWidget& w) {
        QWidget* window = w.window();
        if (KeyboardElsewhere()) { // the user is in another program: told, not taken
            QApplication::alert(window);
            return;
        }
        window->activateWindow();
        if (window->windowHandle() && window->windowHandle() == QGuiApplication::focusWindow())
            return;
        awaited_ = window;
        awaitUntil_ = QDeadlineTimer(kKeyboardAwaited);
        awaitWait_.start(kKeyboardAwaited);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
        case QEvent::Show:
            if (o->isWindowType()) // told before it leaves the screen, unlike its Hide
                connect(static_cast<QWindow*>(o), &QWindow::visibleChanged, this,
                        &TypeAheadKeys::VisibleChanged, Qt::UniqueConnection);
            if (o->isWindowType() && static_cast<QWindow*>(o)->handle())
                typed_.Watch(xcb_window_t(static_cast<QWindow*>(o)->winId()));
            if (o->isWidgetType() && static_cast<QWidget*>(o)->isWindow() &&
                static_cast<QWidget*>(o)->isModal())
                showing_ = static_cast<QWidget*>(o);
            break;
        case QEvent::WindowBlocked:
            if (o->isWindowType()) blocked_.emplace_back(static_cast<QWindow*>(o));
            break;
        case QEvent::WindowUnblocked:
            if (o->isWindowType()) {
                std::erase_if(blocked_, [o](const QPointer<QWindow>& w) { return !w || w == o; });
                KeyboardBackTo(static_cast<QWindow*>(o));
            }
            break;
        case QEvent::Wheel:
            if (o->isWindowType() && e->spontaneous())
                return TakeTurn(static_cast<QWindow*>(o), static_cast<QWheelEvent*>(e));
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            // The key or click let through has reached its window.
            if (o->isWindowType() && e->spontaneous()) onItsWay_ = false;
            break;
        default:
            break;
        }
        return false;
    }

private:
    // The toolkit's wheel event made of a turn of a wheel that waits in the
    // order (the first waiting that has its time; the turns before it made
    // none): it goes on now when its turn has come (false), else it waits
    // there (true). A wheel event of no turn that waits goes on as it came.
    bool TakeTurn(QWindow* w, QWheelEvent* e) {
        const auto awaited = [](const Input& p) { return p.wheel && !p.turned; };
        auto at = std::find_if(held_.begin(), held_.end(), [&](const Input& p) {
            return awaited(p) && p.Time() == uint32_t(e->timestamp());
        });
        if (at == held_.end()) return false;
        at = held_.erase(std::remove_if(held_.begin(), at, awaited), at);
        if (at == held_.begin() && !sent_ && !onItsWay_ && !runs_) {
            held_.pop_front();
            return false;
        }
        at->turned.reset(static_cast<QWheelEvent*>(e->clone()));
        at->window = w;
        return true;
    }

    // A wheel event that waited goes to the widget under the pointer in
    // its window, and on to the widgets it lies in while they leave it, as
    // the toolkit delivers it: to an open popup in its place, to no window
    // a modal window blocks.
    void Turn(const Input& in) {
        QWindow* w = in.window;
        if (!w || !w->isVisible() || Blocked(w)) return;
        const QWheelEvent& e = *in.turned;
        QWidget* root = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() == w) root = top;
        if (!root) { // a window of no widget's
            std::unique_ptr<QEvent> copy(e.clone());
            QCoreApplication::sendEvent(w, copy.get());
            return;
        }
        QPoint at = e.position().toPoint();
        if (QWidget* popup = QApplication::activePopupWidget(); popup && popup != root) {
            root = popup;
            at = popup->mapFromGlobal(e.globalPosition().toPoint());
        }
        QWidget* to = root->childAt(at);
        for (to = to ? to : root; to; to = to->parentWidget()) {
            QWheelEvent turn(QPointF(to->mapFrom(root, at)), e.globalPosition(), e.pixelDelta(),
                             e.angleDelta(), e.buttons(), e.modifiers(), e.phase(), e.inverted(),
                             e.source(), e.pointingDevice());
            turn.setTimestamp(e.timestamp());
            if (QCoreApplication::sendEvent(to, &turn) && turn.isAccepted()) return;
            if (to->isWindow() || to->testAttribute(Qt::WA_NoMousePropagation)) return;
        }
    }

    // A grab that held the pointer elsewhere (a window manager's binding on
    // its frame) ended over one of the program's windows. The buttons it
    // held, whose places are kept, were either handed back to the program
    // (the grab replayed them: they come right behind this event) or taken
    // by the grab for good. A round trip through the X server tells: the
    // places still kept when its answer comes were taken.
    void GrabEnded(const xcb_generic_event_t* e) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(e);
        if (!places_ || (e->response_type & 0x7f) != XCB_GE_GENERIC || !xiOpcode_ ||
            bytes[1] != xiOpcode_)
            return;
        uint16_t type = 0;
        std::memcpy(&type, bytes + 8, 2);
        if (type != kXiEnter || bytes[18] != kXiUngrab) return;
        AskForTakenPlaces();
    }
    // A round trip through the X server for the places kept so far: those
    // still kept when its answer comes were taken by a grab (or never
    // given), the master device gives its events in order.
    void AskForTakenPlaces() {
        ++roundTrips_;
        for (Input& p : held_)
            if (p.place && !p.grabEnded) p.grabEnded = roundTrips_;
        // As input, not as a message: the toolkit may hold the user's input
        // back while it reads other events (a run's event pump), and the
        // answer must come behind the buttons given before it.
        xcb_motion_notify_event_t asked{};
        asked.response_type = XCB_MOTION_NOTIFY;
        asked.time = XCB_CURRENT_TIME;
        asked.event = relay_;
        asked.child = roundTrips_;
        reinterpret_cast<uint8_t*>(&asked)[31] = kPlacesAsked;
        xcb_send_event(c_, 0, relay_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&asked));
        xcb_flush(c_);
    }
    // The answer of the round trip AskForTakenPlaces made: the places kept
    // before it that no button took go.
    bool RoundTripBack(const xcb_generic_event_t* e) {
        const auto* m = reinterpret_cast<const xcb_motion_notify_event_t*>(e);
        if (e->response_type != (XCB_MOTION_NOTIFY | 0x80) || m->event != relay_ ||
            reinterpret_cast<const uint8_t*>(e)[31] != kPlacesAsked)
            return false;
        const uint32_t trip = m->child;
        const auto taken = [trip](const Input& p) {
            return p.place && p.grabEnded && int32_t(p.grabEnded - trip) <= 0;
        };
        places_ -= int(std::count_if(held_.begin(), held_.end(), taken));
        placesGivenUp_ += int(std::count_if(held_.begin(), held_.end(), [&](const Input& p) {
            return taken(p) && p.until.hasExpired();
        }));
        std::erase_if(held_, taken);
        SendOn();
        return true;
    }

    // Another client holds the pointer grabbed (a window manager's grab
    // activated by a button). Asked by a grab for a time ahead of the
    // server's, which the server refuses either way without grabbing: as
    // already grabbed when another client holds the pointer, else as a
    // time not yet come.
    bool PointerGrabbedElsewhere() {
        if (lastTime_ == XCB_CURRENT_TIME) return false;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        xcb_grab_pointer_reply_t* r = xcb_grab_pointer_reply(
            c_,
            xcb_grab_pointer(c_, 0, root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                             XCB_NONE, lastTime_ + kAhead),
            nullptr);
        const bool grabbed = r && (r->status == XCB_GRAB_STATUS_ALREADY_GRABBED ||
                                   r->status == XCB_GRAB_STATUS_FROZEN);
        if (r && r->status == XCB_GRAB_STATUS_SUCCESS) { // the server took the time after all
            xcb_ungrab_pointer(c_, XCB_CURRENT_TIME);
            xcb_flush(c_);
        }
        free(r);
        return grabbed;
    }

    // The newest time the X server stamped an event with.
    void NoteTime(const xcb_generic_event_t* e) {
        const uint8_t kind = e->response_type & 0x7f;
        const auto* bytes = reinterpret_cast<const uint8_t*>(e);
        uint32_t t = XCB_CURRENT_TIME;
        if (kind >= XCB_KEY_PRESS && kind <= XCB_LEAVE_NOTIFY)
            std::memcpy(&t, bytes + 4, 4);
        else if (kind == XCB_PROPERTY_NOTIFY)
            std::memcpy(&t, bytes + 8, 4);
        else if (kind == XCB_GE_GENERIC && xiOpcode_ && bytes[1] == xiOpcode_)
            std::memcpy(&t, bytes + 12, 4);
        if (t != XCB_CURRENT_TIME && (lastTime_ == XCB_CURRENT_TIME || int32_t(t - lastTime_) > 0))
            lastTime_ = t;
    }

    // The event as a core key, button or motion event, or a wheel's turn
    // (`wheel`); false for others. The toolkit reads the mouse through
    // XInput 2 when the server has it, from the master pointer device: its
    // button and motion events are taken as the core events they stand for,
    // a wheel's as its turn: the scroll values of a motion, or the release
    // of a wheel's button (4 to 7) from a pointer that has no scroll values
    // (the toolkit makes nothing of its press nor of the buttons the server
    // makes of scroll values). The
    // server gives each button first as the pointer that has it (the
    // toolkit does not read that one), then as the master device, which a
    // grab (a window manager's, to give the keyboard on a click) holds back
    // while keys typed after the click go on: the pointer's own event keeps
    // the click's place in the order (`place`).
    bool AsInput(const xcb_generic_event_t* e, Input& in) const {
        const uint8_t kind = e->response_type & 0x7f;
        if (kind >= XCB_KEY_PRESS && kind <= XCB_MOTION_NOTIFY) {
            std::memcpy(in.raw.data(), e, in.raw.size());
            return true;
        }
        if (kind != XCB_GE_GENERIC || !xiOpcode_ ||
            reinterpret_cast<const uint8_t*>(e)[1] != xiOpcode_)
            return false;
        const auto* x = reinterpret_cast<const XiDeviceEvent*>(e);
        if (x->event_type != kXiButtonPress && x->event_type != kXiButtonRelease &&
            x->event_type != kXiMotion)
            return false;
        if (x->flags & kXiPointerEmulated) return false; // a wheel's buttons: not read
        const bool own = x->deviceid == x->sourceid; // the pointer's own event
        if (x->event_type != kXiMotion && x->detail >= 4 && x->detail <= 7) { // a wheel's button
            if (own || x->event_type == kXiButtonPress) return false;
            in.wheel = true;
        }
        in.source = x->sourceid;
        if (own) {
            if (x->event_type == kXiMotion) return false;
            in.place = true;
            in.until = QDeadlineTimer(kPlaceKept);
        }
        const auto* words = reinterpret_cast<const uint32_t*>(x + 1);
        const uint32_t buttons = x->buttons_len ? words[0] : 0;
        if (x->event_type == kXiMotion)
            for (int i = 0; i < x->valuators_len; ++i)
                if (words[x->buttons_len + i] & (i == 0 ? ~3u : ~0u)) in.wheel = true;
        xcb_button_press_event_t core{};
        core.response_type = x->event_type == kXiButtonPress     ? XCB_BUTTON_PRESS
                             : x->event_type == kXiButtonRelease ? XCB_BUTTON_RELEASE
                                                                 : XCB_MOTION_NOTIFY;
        core.detail = x->event_type == kXiMotion ? 0 : uint8_t(x->detail);
        core.sequence = x->sequence;
        core.time = x->time;
        core.root = x->root;
        core.event = x->event;
        core.child = x->child;
        core.root_x = int16_t(x->root_x >> 16);
        core.root_y = int16_t(x->root_y >> 16);
        core.event_x = int16_t(x->event_x >> 16);
        core.event_y = int16_t(x->event_y >> 16);
        core.state = uint16_t((x->mods_effective & 0xff) | ((buttons & 0x3e) << 7) |
                              ((x->group_effective & 3) << 13));
        core.same_screen = 1;
        if (in.wheel) core.response_type = 0; // no core event: its time alone counts
        std::memcpy(in.raw.data(), &core, in.raw.size());
        return true;
    }

    // A master device's button or motion `in`, not sent on by this filter:
    // a button takes the place its pointer's event kept and waits there
    // (true), or goes on at once when that place is the first and nothing
    // is on its way (`now`). The places kept before it were left by
    // buttons the master device never gave (a grab took them: the master
    // device gives its events in order). A motion keeps no place of its own
    // (the toolkit drops a motion another one follows): it goes before the
    // first place of a button not made before it, which a grab holds back
    // behind it (as the next click's button); the places of the buttons
    // made before it were left.
    bool TakePlace(const Input& in, bool& now) {
        if (!places_) return false;
        const auto* b = reinterpret_cast<const xcb_button_press_event_t*>(in.raw.data());
        const auto sameButton = [&](const Input& p, bool sameTime) {
            const auto* q = reinterpret_cast<const xcb_button_press_event_t*>(p.raw.data());
            return p.place && p.source == in.source && p.Kind() == in.Kind() &&
                   q->detail == b->detail &&
                   (sameTime ? q->time == b->time : int32_t(b->time - q->time) >= 0);
        };
        auto at = std::find_if(held_.begin(), held_.end(), [&](const Input& p) {
            const auto* q = reinterpret_cast<const xcb_button_press_event_t*>(p.raw.data());
            if (!p.place || p.source != in.source) return false;
            if (in.IsMotion()) return int32_t(q->time - b->time) >= 0;
            return sameButton(p, true);
        });
        // A button a grab held back (the pointer frozen) may come from the
        // master device stamped later than its pointer gave it: it takes
        // the last place kept for that button before its time.
        if (at == held_.end() && !in.IsMotion()) {
            const auto last = std::find_if(held_.rbegin(), held_.rend(),
                                           [&](const Input& p) { return sameButton(p, false); });
            if (last != held_.rend()) at = std::prev(last.base());
        }
        const bool found = at != held_.end();
        const auto left = std::count_if(held_.begin(), at, [](const Input& p) { return p.place; });
        at = held_.erase(std::remove_if(held_.begin(), at, [](const Input& p) { return p.place; }),
                         at);
        places_ -= int(left);
        if (!found) {
            if (left) SendOn();
            return false;
        }
        if (in.IsMotion()) {
            if (at == held_.begin() && !sent_ && !onItsWay_ && !runs_) {
                now = true;
                return false;
            }
            held_.insert(at, in);
            if (left) SendOn();
            return true;
        }
        --places_; // taken
        if (at == held_.begin() && !sent_ && !onItsWay_ && !runs_ && SamePlace(in, *at)) {
            held_.pop_front();
            now = true;
            return false;
        }
        *at = AtPlace(in, *at);
        SendOn();
        return true;
    }

    // A master device's button held back by a grab comes with where the
    // pointer is when the grab lets it go, which may be where a later
    // motion took it: it goes on where its pointer's own event was made.
    static Input AtPlace(const Input& in, const Input& place) {
        Input out = in;
        auto* b = reinterpret_cast<xcb_button_press_event_t*>(out.raw.data());
        const auto* p = reinterpret_cast<const xcb_button_press_event_t*>(place.raw.data());
        b->event_x = int16_t(b->event_x + p->root_x - b->root_x);
        b->event_y = int16_t(b->event_y + p->root_y - b->root_y);
        b->root_x = p->root_x;
        b->root_y = p->root_y;
        return out;
    }
    static bool SamePlace(const Input& in, const Input& place) {
        const auto* b = reinterpret_cast<const xcb_button_press_event_t*>(in.raw.data());
        const auto* p = reinterpret_cast<const xcb_button_press_event_t*>(place.raw.data());
        return b->root_x == p->root_x && b->root_y == p->root_y;
    }

    // A button or motion on a window of the run that takes input (the
    // event's window: the same place in each of them).
    bool ForRun(const Input& in) const {
        const auto* b = reinterpret_cast<const xcb_button_press_event_t*>(in.raw.data());
        return std::any_of(takers_.begin(), takers_.end(), [&](const QPointer<QWindow>& w) {
            return w && w->handle() && xcb_window_t(w->winId()) == b->event;
        });
    }

    void Hold(const Input& in, bool first) {
        if (first) {
            held_.push_front(in);
            return;
        }
        // Of the motions in a row only the last counts.
        if (in.IsMotion() && !held_.empty() && held_.back().IsMotion())
            held_.back() = in;
        else
            held_.push_back(in);
    }

    bool Blocked(QWindow* w) const {
        return std::any_of(blocked_.begin(), blocked_.end(),
                           [w](const QPointer<QWindow>& b) { return b == w; });
    }

    // The window a key addressed to `source` goes to when it is handled now,
    // as the toolkit routes it (the window with the keyboard, else the one
    // it was addressed to); null when the toolkit would drop it there.
    QWindow* KeyWindow(xcb_window_t source) {
        // A modal window on its way to the screen (its own show may turn the
        // event loop) blocks the windows below it already.
        if (showing_ && showing_->isVisible() &&
            !(showing_->windowHandle() && showing_->windowHandle()->isVisible()))
            return nullptr;
        showing_ = nullptr;
        if (AwaitingKeyboard()) return nullptr;
        QWindow* w = QGuiApplication::focusWindow();
        if (QWidget* popup = QApplication::activePopupWidget()) // takes every key
            return w ? w : popup->windowHandle();
        if (!w)
            for (QWindow* each : QGuiApplication::allWindows())
                if (each->handle() && xcb_window_t(each->winId()) == source) w = each;
        return w && w->isVisible() && !Blocked(w) ? w : nullptr;
    }

    // A window that asked for the keyboard has not got it yet: shown, not
    // closed nor blocked by a modal window since (which takes the keys
    // then), within the while it is waited for.
    bool AwaitingKeyboard() {
        if (!awaited_) return false;
        QWindow* h = awaited_->windowHandle();
        if (!awaited_->isVisible() || (h && (h == QGuiApplication::focusWindow() || Blocked(h)))) {
            awaited_ = nullptr;
            return false;
        }
        if (awaitUntil_.hasExpired()) {
            ++activationsGivenUp_;
            awaited_ = nullptr;
            return false;
        }
        return true;
    }

    // The X server's time now: the time of a property change on `w`, read
    // through a connection of the filter's own (the toolkit reads the same
    // change and takes the time too); the newest event time seen when it
    // cannot be had.
    xcb_timestamp_t ServerTime(xcb_window_t w) {
        if (!own_) {
            own_ = xcb_connect(nullptr, nullptr);
            if (xcb_connection_has_error(own_)) {
                xcb_disconnect(own_);
                own_ = nullptr;
                return lastTime_;
            }
            const char name[] = "_VYN_TIMESTAMP";
            xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
                own_, xcb_intern_atom(own_, 0, sizeof name - 1, name), nullptr);
            timeAtom_ = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
            free(atom);
        }
        if (timeAtom_ == XCB_ATOM_NONE) return lastTime_;
        const uint32_t watch = XCB_EVENT_MASK_PROPERTY_CHANGE, none = 0;
        xcb_change_window_attributes(own_, w, XCB_CW_EVENT_MASK, &watch);
        xcb_change_property(own_, XCB_PROP_MODE_APPEND, w, timeAtom_, XCB_ATOM_INTEGER, 32, 0,
                            nullptr);
        xcb_change_window_attributes(own_, w, XCB_CW_EVENT_MASK, &none);
        xcb_flush(own_);
        // The server answers either way (the change, or the error when the
        // window went), however long a loaded machine takes: no clock
        // decides which time the keyboard is given back with.
        xcb_timestamp_t now = lastTime_;
        for (bool found = false; !found;) {
            xcb_generic_event_t* e = xcb_wait_for_event(own_);
            if (!e) break; // the connection ended
            if (e->response_type == 0) { // the window went
                found = true;
            } else if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                auto* n = reinterpret_cast<xcb_property_notify_event_t*>(e);
                if (n->window == w && n->atom == timeAtom_) {
                    found = true;
                    if (lastTime_ == XCB_CURRENT_TIME || int32_t(n->time - lastTime_) > 0)
                        now = n->time;
                }
            }
            free(e);
        }
        return now;
    }

    // A modal window that has the keyboard is closing and unblocks the
    // window it belongs to: that window takes the keyboard back now, before
    // the closing window goes from the screen. Otherwise the X server would
    // hand the keyboard to no window of ours until the window manager (or
    // the toolkit) gives it back, and a key typed in that moment would go
    // nowhere. (The toolkit unblocks the windows before it takes the modal
    // window from the screen, and both requests go to the server in order.)
    void KeyboardBackTo(QWindow* w) {
        // The window with the keyboard is the closing one, or one above it
        // that closed just before (a message box it asked); when the
        // toolkit has not yet heard where the keyboard went since, it is
        // the window this filter handed it to.
        QWindow* closing = QGuiApplication::focusWindow();
        if (!closing) closing = handedTo_;
        // The keyboard goes to the nearest window on the screen that the
        // closing one belongs to: a chooser asked by a window on top of
        // the main window gives it back to that window, not to the main
        // window, which the chooser unblocks as well.
        QWindow* below = closing ? closing->transientParent() : nullptr;
        while (below && below != w && !below->isVisible())
            below = below->transientParent();
        if (below != w || !closing->isModal() || !w->isVisible() || !w->handle()) return;
        HandKeyboardTo(w);
    }

    // A window is shown or hidden (QWindow::visibleChanged, told before the
    // toolkit takes it from the screen).
    void VisibleChanged(bool visible) {
        if (auto* w = qobject_cast<QWindow*>(sender()); w && !visible) KeyboardBackFrom(w);
    }

    // A window that has the keyboard and is not modal (one that takes it as
    // it opens, GiveKeyboardTo) is leaving the screen: the nearest window on
    // the screen it belongs to takes the keyboard back before it goes, as a
    // modal one's does (KeyboardBackTo). Otherwise the X server would hand
    // the keyboard to no window (the root) as it goes, and a window manager
    // that sees that hands it to a window of its own before it picks the
    // next: the keys typed right after the window closed would be lost.
    void KeyboardBackFrom(QWindow* closing) {
        QWindow* had = QGuiApplication::focusWindow();
        if (!had) had = handedTo_;
        if (closing != had || closing->isModal() || closing->type() == Qt::Popup) return;
        QWindow* below = closing->transientParent();
        while (below && !below->isVisible())
            below = below->transientParent();
        if (!below || !below->handle() || Blocked(below)) return;
        HandKeyboardTo(below);
    }

    // `w` takes the keyboard now, stamped with the server's time: whatever
    // closes the window that had it (a key, a click, the program itself,
    // the window manager's close request), the server takes it over the
    // focus changes before, the window manager's included. The toolkit
    // reads the same time from the property change before it asks for the
    // keyboard again. Never from another program (KeyboardElsewhere): so
    // stamped, the request would take it whatever the user did since.
    void HandKeyboardTo(QWindow* w) {
        if (KeyboardElsewhere()) return;
        const xcb_window_t to = xcb_window_t(w->winId());
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_PARENT, to, ServerTime(to));
        xcb_flush(c_);
        handedTo_ = w;
    }

    // The user has put the keyboard in another program: the X server has
    // it on a window that is not this program's (nor the root, or none).
    // The program then never takes it on its own (a run that ends and
    // closes its window while the user works elsewhere); the toolkit may
    // not have heard yet that the keyboard went, so the server is asked.
    bool KeyboardElsewhere() const {
        xcb_get_input_focus_reply_t* r =
            xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
        const xcb_window_t focus = r ? r->focus : xcb_window_t(XCB_NONE);
        free(r);
        if (focus == XCB_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus == root_)
            return false;
        for (QWindow* w : QGuiApplication::allWindows())
            if (w->handle() && xcb_window_t(w->winId()) == focus) return false;
        return true;
    }

    // The keyboard map changed (the core event, or the keyboard
    // extension's for the core keyboard).
    bool MapChanged(const xcb_generic_event_t* e) const {
        const uint8_t kind = e->response_type & 0x7f;
        const auto* bytes = reinterpret_cast<const uint8_t*>(e);
        if (kind == XCB_MAPPING_NOTIFY) return bytes[4] == XCB_MAPPING_KEYBOARD;
        constexpr uint8_t kNewKeyboardNotify = 0, kMapNotify = 1;
        return xkbEvent_ && kind == xkbEvent_ &&
               (bytes[1] == kNewKeyboardNotify || bytes[1] == kMapNotify);
    }

    // The character a key symbol types; 0 for none (or one the toolkit
    // alone knows).
    static char32_t CharOf(xcb_keysym_t sym) {
        if ((sym >= 0x20 && sym <= 0x7e) || (sym >= 0xa0 && sym <= 0xff)) return char32_t(sym);
        if (sym >= 0x1000100 && sym <= 0x110ffff) return char32_t(sym - 0x1000000);
        return 0;
    }

    // A waiting key whose key code the keyboard map has given another
    // meaning since it was typed (a tool that types characters the map
    // lacks maps a spare key code to each just for its press, as xdotool
    // and remote-desktop servers do): it goes to `to` as the character it
    // typed, the toolkit's current map would make another of it. False
    // when its symbol types no character; it is sent on as it came then.
    bool SendAsTyped(Input& in, QWindow* to) {
        const xcb_key_press_event_t& k = *in.Key();
        const bool shifted =
            ((k.state & XCB_MOD_MASK_SHIFT) != 0) != ((k.state & XCB_MOD_MASK_LOCK) != 0);
        const xcb_keysym_t sym = shifted && in.syms[1] != XCB_NO_SYMBOL ? in.syms[1] : in.syms[0];
        const char32_t ch = CharOf(sym);
        if (!ch) return false;
        Qt::KeyboardModifiers mods;
        if (k.state & XCB_MOD_MASK_SHIFT) mods |= Qt::ShiftModifier;
        if (k.state & XCB_MOD_MASK_CONTROL) mods |= Qt::ControlModifier;
        if (k.state & XCB_MOD_MASK_1) mods |= Qt::AltModifier;
        if (k.state & XCB_MOD_MASK_4) mods |= Qt::MetaModifier;
        const QString text = QString::fromUcs4(&ch, 1);
        QKeyEvent typed(
            in.Kind() == XCB_KEY_PRESS ? QEvent::KeyPress : QEvent::KeyRelease,
            int(QChar::toUpper(ch)), mods, k.detail, sym, k.state,
            mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier) ? QString() : text);
        held_.pop_front();
        onItsWay_ = true; // handled when the event loop turns, as a key let through
        QCoreApplication::sendEvent(to, &typed);
        return true;
    }

    // The first event waiting goes on, once the one before it is handled
    // and, for a key, a window takes it. `loopTurned`: the event loop
    // turns, the toolkit has made the wheel events of the turns it read.
    void SendOn(bool loopTurned = false) {
        if (sent_ || onItsWay_ || runs_) return;
        while (!held_.empty() && (held_.front().place || (held_.front().wheel && !held_.front().turned))) {
            // A turn of a wheel the toolkit made no wheel event of yet: it
            // waits for it while the event loop has not turned since.
            if (!held_.front().place) {
                if (!loopTurned) return;
                held_.pop_front();
                continue;
            }
            // A place kept for a button the master device has not given
            // yet: it waits a while for it, then for as long as another
            // client's grab holds the pointer (a window manager that has
            // not yet handed the click on, however long a loaded machine
            // keeps it); once none does, a round trip through the server
            // tells whether the button came (RoundTripBack).
            Input& place = held_.front();
            if (!place.until.hasExpired()) {
                placeWait_.start(std::max<qint64>(1, place.until.remainingTime()));
                return;
            }
            if (place.grabEnded) return; // its round trip is on its way
            if (PointerGrabbedElsewhere()) {
                place.until = QDeadlineTimer(kPlaceKept);
                placeWait_.start(kPlaceKept);
            } else {
                AskForTakenPlaces();
            }
            return;
        }
        if (held_.empty()) return;
        Input& in = held_.front();
        if (in.wheel) {
            const Input turn = std::move(in);
            held_.pop_front();
            onItsWay_ = true; // handled when the event loop turns, as an event let through
            Turn(turn);
            return;
        }
        if (in.IsKey()) {
            QWindow* to = KeyWindow(in.Key()->event);
            if (!to) return;
            if (in.syms != map_.Syms(c_, in.Key()->detail) && SendAsTyped(in, to)) return;
            in.Key()->event = xcb_window_t(to->winId());
            in.Key()->child = XCB_NONE;
            sentSyms_ = in.syms;
        }
        in.Mark() = kSentOn;
        xcb_send_event(c_, 0, relay_, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(in.raw.data()));
        xcb_flush(c_);
        held_.pop_front();
        sent_ = true;
    }

    xcb_connection_t* c_;
    xcb_window_t relay_ = 0;
    uint8_t xiOpcode_ = 0;   // XInput's request code, which its events carry
    std::deque<Input> held_; // waiting, in the order the X server gave them
    int places_ = 0;         // of them, places kept for buttons (none: no motion looks for one)
    QTimer placeWait_;       // for a master device's button that may not come
    int placesGivenUp_ = 0;  // by it
    uint32_t roundTrips_ = 0; // made after a grab ended
    uint8_t xkbEvent_ = 0;   // the keyboard extension's event code
    KeyboardMap map_;        // as the toolkit reads it
    bool mapChanged_ = false; // told since the last key came
    KeysAsTyped typed_;
    std::array<xcb_keysym_t, 2> sentSyms_{};      // the symbols of the key sent on
    int runs_ = 0;                                // a run lets its events through (RunTakesInput)
    std::vector<QPointer<QWindow>> takers_;       // its windows that take the pointer
    bool onItsWay_ = false;                       // a key or click let through, not yet handled
    bool sent_ = false;                           // the first event waiting sent on, not yet back
    xcb_timestamp_t lastTime_ = XCB_CURRENT_TIME; // the newest event time seen
    std::vector<QPointer<QWindow>> blocked_;      // windows a modal window blocks
    xcb_window_t root_ = XCB_NONE;
    QPointer<QWindow> handedTo_;                  // the window last given the keyboard back
    QPointer<QWidget> showing_;                   // a modal window being shown
    QPointer<QWidget> awaited_;                   // a window that asked for the keyboard
    QDeadlineTimer awaitUntil_;                   // waited for until then
    QTimer awaitWait_;                            // for it
    int activationsGivenUp_ = 0;                  // windows waited for in vain
    xcb_connection_t* own_ = nullptr;             // the filter's own, for the server's time
    xcb_atom_t timeAtom_ = XCB_ATOM_NONE;
};

QPointer<TypeAheadKeys> installed;

} // namespace

int TypeAheadKeysPending() {
    return installed ? installed->Pending() : 0;
}

int TypeAheadReaderWaits() {
    return installed ? installed->ReaderWaits() : 0;
}

int TypeAheadReaderPresses(uint8_t code) {
    return installed ? installed->ReaderPresses(code) : -1;
}

int TypeAheadPlacesGivenUp() {
    return installed ? installed->PlacesGivenUp() : 0;
}

int TypeAheadActivationsGivenUp() {
    return installed ? installed->ActivationsGivenUp() : 0;
}

RunTakesInput::RunTakesInput(const std::vector<QWidget*>& takers) {
    if (installed) installed->RunStarts(takers);
}

RunTakesInput::~RunTakesInput() {
    if (installed) installed->RunPaused();
}

void PumpWithInputHeld() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The keys and clicks the toolkit read meanwhile it sets aside, and its
    // X11 event source (under glib) looks at them again only when the X
    // server sends something more: the event loop is woken as it is about
    // to wait next, and its turn then hands them on, however long nothing
    // else comes. Once for a run's many pumps, not at each (a wake costs
    // more than the pump itself).
    static QPointer<QAbstractEventDispatcher> woken; // the loop the wake is on
    static bool held = false;
    auto* loop = QAbstractEventDispatcher::instance();
    if (!loop) return;
    if (woken != loop) {
        woken = loop;
        QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, loop, [] {
            if (std::exchange(held, false) && woken) woken->wakeUp();
        });
    }
    held = true;
}

void GiveKeyboardTo(QWidget& w) {
    if (installed)
        installed->GiveKeyboardTo(w);
    else
        w.activateWindow();
}

void InstallTypeAheadKeys(QApplication& app) {
    if (installed && installed->parent() == &app) return;
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = app.nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    installed = new TypeAheadKeys(app, x11->connection());
}

} // namespace vyn
