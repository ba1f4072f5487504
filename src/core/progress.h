#pragma once
// Progress and wait displays of long jobs.
//
// Long jobs run on the user-interface thread. Between their steps they let
// pending events run (PumpEvents), so the screen repaints and a cancel
// request can arrive. Three displays serve them:
//   - the shared progress window: one at a time, driven by ProgressStart,
//     ProgressStep and ProgressEnd;
//   - small progress windows (SmallProgress), each owned by its caller, for
//     jobs that run inside another progress display;
//   - the wait message: one line of text while a single long engine call
//     runs.
// None has a cancel button. The calculation's own progress window sets
// CancelRequested; the shared progress stops stepping while it is set and the
// running job polls it.
//
// The windows come from a ProgressBackend: the Qt one that the program
// installs at start-up (core/gui/progresswin.h), or by default a headless
// one that shows nothing and pumps nothing. Captions are CP949. Used from the
// user-interface thread only.

#include <memory>
#include <string>

namespace vyn {

// A progress window is showing. Set when the shared progress window shows and
// cleared when it closes; other subsystems' progress windows set and clear it
// too.
extern bool ProgressShowing;
// The user asked to stop the running calculation. Cleared whenever the shared
// progress window shows; set only by the calculation progress window.
extern bool CancelRequested;

// What a backend shows for the shared or a small progress window.
class ProgressView {
public:
    virtual ~ProgressView() = default;
    virtual void SetCaption(const std::string& captionCp949) = 0;
    // Gauge position out of maximum (the shared window uses 0..100).
    virtual void SetGauge(int position, int maximum) = 0;
    // Closes the window; false when it could not be closed.
    virtual bool Close() = 0;
};

// What a backend shows for a wait message.
class WaitView {
public:
    virtual ~WaitView() = default;
    virtual bool Close() = 0;
};

class ProgressBackend {
public:
    virtual ~ProgressBackend() = default;
    // Create and show a window; nullptr (or an exception) when that fails.
    virtual std::unique_ptr<ProgressView> CreateSharedProgress() = 0;
    virtual std::unique_ptr<ProgressView> CreateSmallProgress() = 0;
    virtual std::unique_ptr<WaitView> CreateWaitMessage(const std::string& textCp949) = 0;
    // Let pending events (repaints, input) run.
    virtual void PumpEvents() = 0;
};

// Installs a backend (nullptr: the headless one) and returns the one it
// replaces. The caller keeps ownership.
ProgressBackend* SetProgressBackend(ProgressBackend* backend);
ProgressBackend& CurrentProgressBackend();

// Lets pending events run through the current backend.
void PumpEvents();

// ---- the shared progress window ----

// The state the shared window shows.
struct SharedProgressState {
    bool open = false;
    int position = 0; // steps done (ProgressPosition)
    int total = 0;    // step count plus one (ProgressTotal)
    int gauge = 0;    // per cent shown
    std::string caption;
};
const SharedProgressState& SharedProgress();

// Shows the shared window when none is open (its showing sets
// ProgressShowing and clears CancelRequested); a second start restarts the
// count in the same window. steps -1 keeps the count. False when the window
// cannot be created or shown; the job goes on without it.
bool ProgressStart(int steps, const std::string& caption);
// n 1 adds one step, -1 none (only the caption changes), any other n adds n
// steps. A blank caption keeps the current one. False, with nothing changed,
// when no shared window is open or CancelRequested is set.
bool ProgressStep(int n, const std::string& caption = {});
// Shows 100, closes the window (trying twice) and lets events run. False when
// no window was open or it would not close.
bool ProgressEnd();

// ---- small progress windows ----

class SmallProgress {
public:
    explicit SmallProgress(std::unique_ptr<ProgressView> view);
    ~SmallProgress();
    SmallProgress(const SmallProgress&) = delete;
    SmallProgress& operator=(const SmallProgress&) = delete;

    int position() const { return position_; }
    int maximum() const { return maximum_; }
    const std::string& caption() const { return caption_; }

private:
    friend bool SmallProgressStart(std::unique_ptr<SmallProgress>&, int, const std::string&);
    friend bool SmallProgressStep(SmallProgress*, int, const std::string&);
    friend bool SmallProgressEnd(std::unique_ptr<SmallProgress>&);
    void Show();
    std::unique_ptr<ProgressView> view_;
    int position_ = 0;
    int maximum_ = 100;
    std::string caption_;
};

// Creates and shows a new small window into `window` (one it held is closed
// first); steps -1 keeps the gauge maximum at 100. False when it fails.
bool SmallProgressStart(std::unique_ptr<SmallProgress>& window, int steps,
                        const std::string& caption);
// value 1 advances the gauge by one, -1 leaves it, any other value sets it to
// that position. A blank caption keeps the current one. Nothing for nullptr.
bool SmallProgressStep(SmallProgress* window, int value, const std::string& caption = {});
// Fills the gauge, closes and destroys the window and clears the variable.
bool SmallProgressEnd(std::unique_ptr<SmallProgress>& window);

// ---- wait message ----

// Shows a wait message with the text (they stack) and lets events run.
void ShowWaitMessage(const std::string& text);
// Closes the wait message shown last and lets events run.
void HideWaitMessage();
// Number of wait messages showing.
int WaitMessageCount();

// Shows a wait message for its own lifetime.
class WaitMessage {
public:
    explicit WaitMessage(const std::string& text) { ShowWaitMessage(text); }
    ~WaitMessage() { HideWaitMessage(); }
    WaitMessage(const WaitMessage&) = delete;
    WaitMessage& operator=(const WaitMessage&) = delete;
};

} // namespace vyn
