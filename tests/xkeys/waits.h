#pragma once
// Waiting for the program inside the event loop, and closing what a case
// opened, for the tests that type into its real windows.

#include <functional>
#include <vector>

#include "xserver.h"

class QWidget;

namespace vyntest {

// The modal window that has the input, if any.
QWidget* Modal();

// Closes the menus and the modal windows opened above `base` (a case that
// failed, or one done with a window it opened).
void CloseAbove(QWidget* base);

// Runs the event loop, and whatever modal loop a key starts inside it,
// until `done` holds or 45 s pass; whether it held. Once it holds, `then`
// runs there, inside the windows open at that moment (it may wait again);
// then the menus and modal windows opened since the call are closed, so
// that the call returns.
bool Until(const std::function<bool()>& done, const std::function<void()>& then = {});

// How the program is while input is posted: running, its thread busy (a
// save, a calculation) until the server has taken the last input, or
// stopped meanwhile (SIGSTOP) and continued (SIGCONT) after.
enum class Program { Running, Busy, Stopped };

// Until the server has taken all that `keys` posted, the program has
// handled every key and `done` holds (Until, with `then`).
bool HandledUntil(const KeyPoster& keys, const std::function<bool()>& done,
                  const std::function<void()>& then = {});

// Posts the keys and clicks through `keys`, `gapMs` between two, with the
// program as `program` says, then HandledUntil.
bool PostUntil(KeyPoster& keys, std::vector<Input> inputs, int gapMs, Program program,
               const std::function<bool()>& done, const std::function<void()>& then = {});

} // namespace vyntest
