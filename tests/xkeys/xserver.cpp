#include "xserver.h"

#include <QGuiApplication>
#include <QStyleHints>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/gui/typeahead.h"

namespace vyntest {

namespace {

pid_t serverPid = -1;

// How long a spare key code keeps the character typed on it at least (the
// press held a moment, as a remote desktop passes a key on). In the
// program's own process it keeps it on until the program's key reader has
// read the press (TypeAheadReaderPresses), however long the machine keeps
// that thread waiting: a code's meaning is read from the X server, which
// has no earlier one to give once the code is taken back. Under load 20–30
// the reader was once more than 250 ms late ("철근" read as "근근"). The
// longest the press is held for a reader that never reads it:
constexpr int kSpareHeldMs = 250;
constexpr int kSpareReadMs = 10000;

void StopXServer() {
    if (serverPid <= 0) return;
    kill(serverPid, SIGTERM);
    waitpid(serverPid, nullptr, 0);
    serverPid = -1;
}

// Starts `argv` with its output to /dev/null (its errors kept when
// `keepErrors`), `keepFd` left open in it; -1 when it cannot be forked.
pid_t Spawn(const std::vector<std::string>& argv, int keepFd, bool keepErrors) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    if (!keepErrors) dup2(null, 2);
    for (int fd = 3; fd < 256; ++fd)
        if (fd != keepFd) close(fd);
    execvp(args[0], args.data());
    _exit(127);
}

bool WindowManagerOnScreen() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
    bool found = false;
    if (atom && atom->atom != XCB_ATOM_NONE) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_get_property_reply_t* p = xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
        found = p && xcb_get_property_value_length(p) == 4;
        free(p);
    }
    free(atom);
    xcb_disconnect(c);
    return found;
}

} // namespace

bool StartXServer(std::string& why) {
    int fds[2];
    if (pipe(fds) != 0) {
        why = "no pipe";
        return false;
    }
    // -displayfd: the server takes a display number no other server uses
    // and writes it to the pipe once it accepts connections.
    serverPid = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1600x1200x24",
                       "-nolisten", "tcp", "-noreset"},
                      fds[1], true);
    close(fds[1]);
    std::string number;
    char ch = 0;
    while (read(fds[0], &ch, 1) == 1 && ch != '\n')
        number += ch;
    close(fds[0]);
    if (serverPid <= 0 || number.empty()) {
        why = "Xvfb did not start (scripts/install-deps installs the xvfb package)";
        StopXServer();
        return false;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    std::atexit(StopXServer);
    return true;
}

WindowManager::WindowManager() {
    pid_ = Spawn({"openbox", "--sm-disable"}, -1, false);
    for (int i = 0; i < 500 && pid_ > 0 && !running_; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) { // it ended (not installed)
            pid_ = -1;
            break;
        }
        running_ = WindowManagerOnScreen();
        if (!running_) usleep(20000);
    }
}

void WindowManager::Hold(bool held) {
    if (pid_ > 0) kill(pid_, held ? SIGSTOP : SIGCONT);
}

WindowManager::~WindowManager() {
    if (pid_ <= 0) return;
    kill(pid_, SIGCONT);
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

std::vector<Stroke> Typed(const std::string& text) {
    std::vector<Stroke> out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80) { // UTF-8: the character's Unicode keysym
            const auto lead = static_cast<unsigned char>(c);
            const int more = lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : 1;
            uint32_t cp = lead & (0x3f >> more);
            for (int k = 0; k < more && i + 1 < text.size(); ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(text[++i]) & 0x3f);
            out.push_back({0x1000000u | cp});
        } else if (c == '\r')
            out.push_back({XK_Return});
        else if (std::isupper(static_cast<unsigned char>(c)))
            out.push_back({uint32_t(std::tolower(static_cast<unsigned char>(c))), true});
        else
            out.push_back({uint32_t(static_cast<unsigned char>(c))});
    }
    return out;
}

KeyPoster::KeyPoster() {
    c_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c_)) return;
    const xcb_setup_t* setup = xcb_get_setup(c_);
    root_ = xcb_setup_roots_iterator(setup).data->root;
    minKeycode_ = setup->min_keycode;
    xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
        c_,
        xcb_get_keyboard_mapping(c_, setup->min_keycode,
                                 uint8_t(setup->max_keycode - setup->min_keycode + 1)),
        nullptr);
    if (!map) return;
    perCode_ = map->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    keysyms_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(map));
    free(map);
}

std::vector<Input> Inputs(const std::vector<Stroke>& strokes) {
    std::vector<Input> out;
    for (const Stroke& s : strokes)
        out.push_back({s});
    return out;
}

Input ClickAt(int x, int y, int button) {
    return {{}, button, x, y};
}

KeyPoster::~KeyPoster() {
    Join();
    xcb_disconnect(c_);
}

void KeyPoster::Join() {
    if (worker_.joinable()) worker_.join();
    if (child_ > 0) waitpid(child_, nullptr, 0);
    if (child_ > 0 && childClicks_) lastClick_ = std::chrono::steady_clock::now();
    child_ = -1;
}

bool KeyPoster::Done() const {
    if (child_ > 0) {
        if (waitpid(child_, nullptr, WNOHANG) != child_) return false;
        if (childClicks_) lastClick_ = std::chrono::steady_clock::now();
        child_ = -1;
    }
    return done_;
}

namespace {

bool HoldsClick(const std::vector<Input>& inputs) {
    return std::any_of(inputs.begin(), inputs.end(), [](const Input& in) { return in.button; });
}

} // namespace

int KeyPoster::ClickWait(const std::vector<Input>& inputs) const {
    if (!HoldsClick(inputs)) return 0;
    // The interval the toolkit reads two presses within as a double click,
    // and a margin for the server's clock against this one.
    const int interval =
        (qApp ? QGuiApplication::styleHints()->mouseDoubleClickInterval() : 400) + 50;
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - lastClick_);
    return int(std::clamp<long long>(interval - since.count(), 0, interval));
}

void KeyPoster::Clicked(const std::vector<Input>& inputs) {
    if (HoldsClick(inputs)) lastClick_ = std::chrono::steady_clock::now();
}

uint8_t KeyPoster::SpareKeycode() const {
    for (size_t code = keysyms_.size() / size_t(perCode_); code-- > 0;)
        if (std::all_of(keysyms_.begin() + long(code) * perCode_,
                        keysyms_.begin() + long(code + 1) * perCode_,
                        [](uint32_t k) { return k == XCB_NO_SYMBOL; }))
            return uint8_t(minKeycode_ + code);
    return 0;
}

uint8_t KeyPoster::Keycode(uint32_t keysym, bool* shifted) const {
    for (int column = 0; column < perCode_; ++column)
        for (size_t i = size_t(column); i < keysyms_.size(); i += size_t(perCode_))
            if (keysyms_[i] == keysym) {
                if (shifted) *shifted = column % 2 == 1; // a group's second level
                return uint8_t(minKeycode_ + i / size_t(perCode_));
            }
    return 0;
}

void KeyPoster::Fake(uint8_t type, uint8_t detail) {
    xcb_test_fake_input(c_, type, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

void KeyPoster::Send(const Stroke& s) {
    // A symbol on a key's shift level ('(' over '9') is typed with Shift.
    bool shifted = false;
    const uint8_t code = s.keysym ? Keycode(s.keysym, &shifted) : 0;
    const uint32_t mods[] = {s.shift || shifted ? uint32_t(XK_Shift_L) : 0,
                             s.ctrl ? uint32_t(XK_Control_L) : 0, s.alt ? uint32_t(XK_Alt_L) : 0};
    for (uint32_t m : mods)
        if (m) Fake(XCB_KEY_PRESS, Keycode(m));
    if (!s.keysym) { // the modifiers alone
    } else if (code) {
        Fake(XCB_KEY_PRESS, code);
        Fake(XCB_KEY_RELEASE, code);
    } else {
        // A character the keyboard map lacks, typed as xdotool and remote
        // desktops type it: a spare key code is given the character just
        // before the press and taken back a moment after.
        const uint8_t spare = SpareKeycode();
        std::vector<xcb_keysym_t> row(size_t(perCode_), XCB_NO_SYMBOL);
        row[0] = s.keysym;
        xcb_change_keyboard_mapping(c_, 1, spare, uint8_t(perCode_), row.data());
        free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        const int read = vyn::TypeAheadReaderPresses(spare);
        Fake(XCB_KEY_PRESS, spare);
        xcb_flush(c_);
        std::this_thread::sleep_for(std::chrono::milliseconds(kSpareHeldMs));
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kSpareReadMs);
        while (read >= 0 && vyn::TypeAheadReaderPresses(spare) == read &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        row[0] = XCB_NO_SYMBOL;
        xcb_change_keyboard_mapping(c_, 1, spare, uint8_t(perCode_), row.data());
        Fake(XCB_KEY_RELEASE, spare);
    }
    for (uint32_t m : mods)
        if (m) Fake(XCB_KEY_RELEASE, Keycode(m));
}

void KeyPoster::Send(const Input& in) {
    if (!in.button) {
        Send(in.stroke);
        return;
    }
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, int16_t(in.x),
                        int16_t(in.y), 0);
    const Stroke& s = in.stroke;
    const uint32_t mods[] = {s.shift ? uint32_t(XK_Shift_L) : 0,
                             s.ctrl ? uint32_t(XK_Control_L) : 0, s.alt ? uint32_t(XK_Alt_L) : 0};
    for (uint32_t m : mods)
        if (m) Fake(XCB_KEY_PRESS, Keycode(m));
    Fake(XCB_BUTTON_PRESS, uint8_t(in.button));
    Fake(XCB_BUTTON_RELEASE, uint8_t(in.button));
    for (uint32_t m : mods)
        if (m) Fake(XCB_KEY_RELEASE, Keycode(m));
}

namespace {

// Posts the input, `gapMs` between two, and makes a round trip: the server
// has taken it all.
template <class Poster>
void PostAll(xcb_connection_t* c, const std::vector<Input>& inputs, int gapMs, Poster send) {
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (i > 0 && gapMs > 0) {
            xcb_flush(c);
            std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
        }
        send(inputs[i]);
    }
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace

void KeyPoster::Post(std::vector<Input> inputs, int gapMs) {
    Join();
    done_ = false;
    const int wait = ClickWait(inputs);
    worker_ = std::thread([this, inputs = std::move(inputs), gapMs, wait] {
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        PostAll(c_, inputs, gapMs, [this](const Input& in) { Send(in); });
        Clicked(inputs);
        done_ = true;
    });
}

void KeyPoster::Type(std::vector<Stroke> strokes, int gapMs) {
    Post(Inputs(strokes), gapMs);
}

void KeyPoster::Click(int x, int y, int button) {
    Post({ClickAt(x, y, button)}, 0);
}

// The stopped poster's arguments: the parent's process id, the gap, the
// wait before the first input (ClickWait), then one word an input:
// "k<keysym>,<shift><ctrl><alt>" or "c<button>,<x>,<y>,<shift><ctrl><alt>".
void KeyPoster::PostStopped(const std::vector<Input>& inputs, int gapMs) {
    Join();
    std::vector<std::string> argv{"/proc/self/exe", "--post-stopped", std::to_string(getpid()),
                                  std::to_string(gapMs), std::to_string(ClickWait(inputs))};
    for (const Input& in : inputs)
        argv.push_back((in.button ? "c" + std::to_string(in.button) + "," + std::to_string(in.x) +
                                        "," + std::to_string(in.y) + ","
                                  : "k" + std::to_string(in.stroke.keysym) + ",") +
                       char('0' + in.stroke.shift) + char('0' + in.stroke.ctrl) +
                       char('0' + in.stroke.alt));
    childClicks_ = HoldsClick(inputs);
    child_ = Spawn(argv, -1, true);
}

int RunStoppedPoster(int argc, char** argv) {
    if (argc < 5 || std::string(argv[1]) != "--post-stopped") return -1;
    const pid_t parent = pid_t(std::atoi(argv[2]));
    const int gap = std::atoi(argv[3]);
    const int wait = std::atoi(argv[4]); // the rest of a double-click interval
    std::vector<Input> inputs;
    for (int i = 5; i < argc; ++i) {
        Input in;
        char mods[4] = "000";
        unsigned sym = 0;
        if (argv[i][0] == 'c')
            std::sscanf(argv[i] + 1, "%d,%d,%d,%3s", &in.button, &in.x, &in.y, mods);
        else
            std::sscanf(argv[i] + 1, "%u,%3s", &sym, mods);
        in.stroke = {sym, mods[0] == '1', mods[1] == '1', mods[2] == '1'};
        inputs.push_back(in);
    }
    KeyPoster poster;
    std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    kill(parent, SIGSTOP);
    PostAll(poster.c_, inputs, gap, [&](const Input& in) { poster.Send(in); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // busy a moment more
    kill(parent, SIGCONT);
    return 0;
}

void KeyPoster::ToScreen(uint32_t window, int& x, int& y) {
    xcb_translate_coordinates_reply_t* r = xcb_translate_coordinates_reply(
        c_, xcb_translate_coordinates(c_, window, root_, int16_t(x), int16_t(y)), nullptr);
    if (r) {
        x = r->dst_x;
        y = r->dst_y;
    }
    free(r);
}

uint32_t KeyPoster::KeyboardWindow() {
    xcb_get_input_focus_reply_t* r =
        xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
    const uint32_t w = r ? r->focus : 0;
    free(r);
    return w;
}

void KeyPoster::AskToClose(uint32_t window) {
    auto atom = [this](const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
        return a;
    };
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = window;
    m.type = atom("WM_PROTOCOLS");
    m.data.data32[0] = atom("WM_DELETE_WINDOW");
    m.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
    xcb_flush(c_);
}

uint32_t KeyPoster::OtherProgramTakesKeyboard() {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    const xcb_window_t w = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root_, 0, 0, 120, 80, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(c_, w);
    xcb_flush(c_);
    // A window manager maps it in its own time: the keyboard goes to it once
    // it is on the screen.
    for (int i = 0; i < 500; ++i) {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
        const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        free(a);
        if (viewable) break;
        usleep(10'000);
    }
    KeyboardTo(w);
    return w;
}

void KeyPoster::KeyboardTo(uint32_t window) {
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

void KeyPoster::OtherProgramLeaves(uint32_t window) {
    xcb_destroy_window(c_, window);
    free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

} // namespace vyntest
