#pragma once
// Input typed and clicked ahead of the window it is meant for. Under X11 the
// window system addresses each key to the window that has the keyboard when
// it is pressed, and the toolkit drops a key addressed to a window that a
// modal window blocks: keys typed fast behind the key or click that opens a
// modal window, or right after the one that closes it, would be lost, and a
// click read together with the keys typed before it would be handled first.
//
// InstallTypeAheadKeys puts one filter, for the whole program, on the input
// the X server sends: keys, mouse buttons and the pointer motion between
// them go through one queue, in the order the server delivered them. An
// event goes on as it came only when the key or click before it has been
// handled (and, for a key, the window that has the keyboard takes keys: no
// modal window blocks it or is being shown, or a popup is up); otherwise it
// waits in order. A waiting event is sent on through the X server once the one before it is
// handled (when the program's event loop turns or the keyboard moves to
// another window): a key to the window that has the keyboard then, through
// the toolkit's keyboard handling (and the input method) as typed; a click to the window it was made on, which
// the toolkit drops when a modal window blocks it. So a click never passes a
// key typed before it, nor a key a click made before it, and every key
// reaches the window that has the keyboard when it is handled. A menu or a
// list opened inside a modal window takes its keys at once. A click keeps
// its place in the order even when a window manager's grab holds it back (however long) at
// the X server while the keys typed after it go on; a click the grab keeps
// for itself gives its place up as the grab ends (a round trip through the
// server tells which it was). A key keeps the
// character it was typed as when the keyboard map changes before it is
// handled (tools that type characters the map lacks map a spare key code to
// each just for its press): the map each key was typed on is read as the
// server gives the keys, on a connection and thread of the filter's own
// (every key of the keyboard, a popup's grab or not). A
// turn of a wheel read behind input still waiting keeps its place too: the
// toolkit's wheel event made of it waits there and goes on in its turn, to
// the widget under the pointer (and those it lies in while they leave it),
// to none a modal window blocks. A modal window that has the keyboard hands it back to its window
// as it closes, whatever closed it. A window that is not modal and takes
// the keyboard as it opens (GiveKeyboardTo) is waited for the same way:
// the keys typed behind the key or click that opened it go to it once it
// is shown and has the keyboard at the X server, not to the window they
// were typed into meanwhile. Under other window systems it does nothing.

#include <cstdint>
#include <vector>

class QApplication;
class QWidget;

namespace vyn {

// Once per application; later calls for the same application do nothing.
void InstallTypeAheadKeys(QApplication& app);
// Keys and clicks not handled yet: waiting, or let through and not yet
// delivered (0 where nothing is installed).
int TypeAheadKeysPending();
// Keys that waited a moment for the keyboard map they were typed on (read
// on the filter's own thread, after the map changed), for the tests.
int TypeAheadReaderWaits();
// The presses of key `code` the filter's own thread has read, with the map
// they were typed on; -1 when no filter reads keys in this process. For the
// tests' key poster, which holds a spare key's meaning until it is read.
int TypeAheadReaderPresses(uint8_t code);
// `w`'s window (shown, or being shown by the key or click being handled)
// is given the keyboard (activateWindow). The keys typed behind wait
// until it has it, then go to it; when it does not get it within a while
// (a window manager that refuses, a window closed meanwhile), they go on
// where they are addressed. Nothing waits when it has the keyboard
// already or no filter is installed. While the user has the keyboard in
// another program the window only asks for attention: the program never
// takes the keyboard from another program on its own.
void GiveKeyboardTo(QWidget& w);
// Runs the events waiting (a closed window's, a repaint) with the user's
// input held back: a command that lets one window go before it opens the
// next keeps the keys typed behind it for the new window, and a run that
// paints its progress keeps the keys typed meanwhile for after it. The
// input held back goes on at the event loop's next turn that takes input.
// Every pump that holds the user's input back is this one.
void PumpWithInputHeld();
// While it lives, a run lets its events through for `takers` (its progress
// windows with a 취소): the clicks and pointer motions on them go on at
// once, every other key and click waits in its order for the run's end
// (the toolkit would hand it to the window under the run meanwhile). Nothing
// waits where no filter is installed.
class RunTakesInput {
public:
    explicit RunTakesInput(const std::vector<QWidget*>& takers);
    ~RunTakesInput();
    RunTakesInput(const RunTakesInput&) = delete;
    RunTakesInput& operator=(const RunTakesInput&) = delete;
};
// Windows given the keyboard that had not got it when the keys waiting
// for them went on, for the tests.
int TypeAheadActivationsGivenUp();
// Places kept in the order for a click that were given up after waiting
// for the click, which never came, for the tests.
int TypeAheadPlacesGivenUp();

} // namespace vyn
