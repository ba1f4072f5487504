#pragma once
// Keys typed ahead of the window they are meant for. Under X11 the window
// system addresses each key to the window that has the keyboard when it is
// pressed, and the toolkit drops a key addressed to a window that a modal
// window blocks: keys typed fast behind the key that opens a modal window,
// or right after the key that closes one, would be lost.
//
// InstallTypeAheadKeys puts one filter, for the whole program, on the keys
// the X server sends: a key goes on as it came only when the key before it
// has been handled and the window that has the keyboard takes keys (no
// modal window blocks it, or a popup is up); otherwise it waits in order.
// A waiting key is sent on to the window that has the keyboard once the
// keys before it are handled and that window takes keys (when the program's
// event loop turns or the keyboard moves to another window), and it goes
// through the toolkit's keyboard handling (and the input method) as typed.
// So every key reaches, in the order typed, the window that has the
// keyboard when it is handled: the window that opened, or the one that got
// the keyboard back when it closed. A menu or a list opened inside a modal
// window takes its keys at once. No timer is involved. Under other window
// systems it does nothing.

class QApplication;

namespace vyn {

// Once per application; later calls for the same application do nothing.
void InstallTypeAheadKeys(QApplication& app);
// Keys typed that have not been handled yet: waiting, or let through and not
// yet delivered (0 where nothing is installed).
int TypeAheadKeysPending();

} // namespace vyn
