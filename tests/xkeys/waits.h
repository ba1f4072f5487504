#pragma once
// Waiting for the program inside the event loop, and closing what a case
// opened, for the tests that type into its real windows.

#include <functional>

class QWidget;

namespace vyntest {

// The modal window that has the input, if any.
QWidget* Modal();

// Closes the menus and the modal windows opened above `base` (a case that
// failed, or one done with a window it opened).
void CloseAbove(QWidget* base);

// Runs the event loop, and whatever modal loop a key starts inside it,
// until `done` holds or 15 s pass; whether it held. Once it holds, `then`
// runs there, inside the windows open at that moment (it may wait again);
// then the menus and modal windows opened since the call are closed, so
// that the call returns.
bool Until(const std::function<bool()>& done, const std::function<void()>& then = {});

} // namespace vyntest
