#pragma once
// The keys of a keyboard as the X server gives them: a virtual X server of
// the test program's own (Xvfb on a free display), a window manager on it
// when a test asks for one, and keys and clicks posted through the server's
// XTest extension from a thread of their own, with exact gaps between the
// keys, while the program's event loop runs.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

struct xcb_connection_t;

namespace vyntest {

// Starts Xvfb on a display no other server uses and points DISPLAY at it;
// false (with the reason) when it cannot. Stopped at exit.
bool StartXServer(std::string& why);

// A window manager (openbox) managing the test's display while it lives.
class WindowManager {
public:
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    // It runs and has taken the screen.
    bool Running() const { return running_; }
    // Stops it (SIGSTOP), as a loaded machine holds it back, or lets it go
    // on (SIGCONT).
    void Hold(bool held);

private:
    int pid_ = -1;
    bool running_ = false;
};

// One key as the keyboard types it: an X keysym with the modifiers held
// down around it.
struct Stroke {
    uint32_t keysym;
    bool shift = false, ctrl = false, alt = false;
};

// Strokes typing the UTF-8 `text` ('\r' is Enter; capitals with Shift, and
// a symbol on a key's shift level is typed with Shift when sent). A
// character the keyboard map lacks is typed on a spare key code mapped to
// it just for the press, as xdotool and remote desktops type it.
std::vector<Stroke> Typed(const std::string& text);

// A key stroke or a click (`button` at the point `x`, `y` of the screen:
// the pointer moves there, the button goes down and up, with the stroke's
// modifiers held around it).
struct Input {
    Stroke stroke{};
    int button = 0, x = 0, y = 0;
};
std::vector<Input> Inputs(const std::vector<Stroke>& strokes);
Input ClickAt(int x, int y, int button = 1);

// The test program run as `argv[0] --post-stopped ...` (by
// KeyPoster::PostStopped): it stops its parent, posts the input, lets it
// go on and returns 0; -1 when the arguments are not that.
int RunStoppedPoster(int argc, char** argv);

// Posts keys and clicks through XTest, from a thread of its own. A burst
// that holds a click begins only once the toolkit's double-click interval
// has passed since the last click posted: a click of one burst is never
// read together with one of the burst before as a double click (two rounds
// of a walk clicking the same cell would otherwise be one).
class KeyPoster {
public:
    KeyPoster();
    ~KeyPoster();
    KeyPoster(const KeyPoster&) = delete;
    KeyPoster& operator=(const KeyPoster&) = delete;

    // Types the strokes, `gapMs` between two keys (0: all at once, in one
    // write to the server); returns at once. Done() tells when all are sent.
    void Type(std::vector<Stroke> strokes, int gapMs);
    bool Done() const;
    // Moves the pointer to (x, y) of the screen and clicks `button` there;
    // returns at once, as Type does.
    void Click(int x, int y, int button);
    // Posts keys and clicks as Type does.
    void Post(std::vector<Input> inputs, int gapMs);
    // Posts them from a process of its own, this one stopped (SIGSTOP)
    // from before the first until after the server has taken the last and
    // continued (SIGCONT) then, as a program that is busy meanwhile reads
    // them. Done() tells when that process has ended.
    void PostStopped(const std::vector<Input>& inputs, int gapMs);
    // The point (x, y) of `window` on the screen, as the X server places it.
    void ToScreen(uint32_t window, int& x, int& y);
    // The window that has the keyboard, as the X server says.
    uint32_t KeyboardWindow();
    // The window manager's close request to `window` (WM_DELETE_WINDOW).
    void AskToClose(uint32_t window);
    // Another program (a window of the poster's own connection) is shown
    // and takes the keyboard, as the user going to it; its window.
    uint32_t OtherProgramTakesKeyboard();
    // The keyboard to `window` at once (the user choosing it), and the
    // other program's window gone.
    void KeyboardTo(uint32_t window);
    void OtherProgramLeaves(uint32_t window);

private:
    friend int RunStoppedPoster(int argc, char** argv);
    void Join();
    void Send(const Stroke& s);
    void Send(const Input& in);
    void Fake(uint8_t type, uint8_t detail);
    // The key code typing `keysym`, 0 when the keyboard map lacks it;
    // `shifted` tells whether it is on the key's shift level.
    uint8_t Keycode(uint32_t keysym, bool* shifted = nullptr) const;
    uint8_t SpareKeycode() const; // one the keyboard map gives no symbol
    // How long a burst of `inputs` waits before its first input (ms): the
    // rest of the double-click interval since the last click, when it holds
    // a click.
    int ClickWait(const std::vector<Input>& inputs) const;
    // `inputs` held a click, posted by now.
    void Clicked(const std::vector<Input>& inputs);

    xcb_connection_t* c_ = nullptr;
    uint32_t root_ = 0;
    uint8_t minKeycode_ = 0;
    int perCode_ = 0;
    std::vector<uint32_t> keysyms_;
    std::thread worker_;
    std::atomic<bool> done_{true};
    mutable int child_ = -1;           // the stopped poster's process
    mutable bool childClicks_ = false; // its input holds a click
    // When the last click was posted (at the latest): the server has taken it.
    mutable std::chrono::steady_clock::time_point lastClick_{};
};

} // namespace vyntest
