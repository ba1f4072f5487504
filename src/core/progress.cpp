/*
 * Routes progress and wait displays to the installed backend, or to a built-in headless one that
 * accepts the calls and shows nothing. The shared window lives in one static record of counts and
 * view: starting creates the view, steps move its gauge and ending destroys it. Small windows
 * carry their own counts, and wait messages sit on a stack closed last in, first out. A display
 * that cannot be created gives false, or an empty stack entry for a wait message, so the calling
 * job can go on without it.
 */
#include "core/progress.h"

#include <exception>
#include <vector>

#include "core/utils.h"

namespace vyn {

bool ProgressShowing = false;
bool CancelRequested = false;

namespace {

class HeadlessView : public ProgressView {
public:
    void SetCaption(const std::string&) override {}
    void SetGauge(int, int) override {}
    bool Close() override { return true; }
};

class HeadlessWait : public WaitView {
public:
    bool Close() override { return true; }
};

class HeadlessProgress : public ProgressBackend {
public:
    std::unique_ptr<ProgressView> CreateSharedProgress() override {
        return std::make_unique<HeadlessView>();
    }
    std::unique_ptr<ProgressView> CreateSmallProgress() override {
        return std::make_unique<HeadlessView>();
    }
    std::unique_ptr<WaitView> CreateWaitMessage(const std::string&) override {
        return std::make_unique<HeadlessWait>();
    }
    void PumpEvents() override {}
};

HeadlessProgress& Headless() {
    static HeadlessProgress backend;
    return backend;
}

// Null stands for the headless backend. The pointer is not owned, so an installed backend must
// outlive its use here.
ProgressBackend* g_backend = nullptr;

struct Shared {
    SharedProgressState state;
    std::unique_ptr<ProgressView> view;
};

Shared& TheShared() {
    static Shared shared;
    return shared;
}

std::vector<std::unique_ptr<WaitView>>& WaitStack() {
    static std::vector<std::unique_ptr<WaitView>> stack;
    return stack;
}

void ShowSharedGauge(Shared& s) {
    if (s.view) s.view->SetGauge(s.state.gauge, 100);
}

// Closes a view, trying a second time when the first attempt fails.
template <class View> bool CloseView(View& view) {
    // A throw counts like a false answer. The view is not destroyed here; the callers do that
    // afterwards, even when both attempts fail.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            if (view->Close()) return true;
        } catch (const std::exception&) {
        }
    }
    return false;
}

} // namespace

// Answers the headless backend instead of null, so the result can be passed back later to restore
// the earlier state.
ProgressBackend* SetProgressBackend(ProgressBackend* backend) {
    ProgressBackend* previous = g_backend;
    g_backend = backend;
    return previous ? previous : &Headless();
}

ProgressBackend& CurrentProgressBackend() {
    return g_backend ? *g_backend : Headless();
}

// Event handlers may call back into these functions, so the callers here pump last, once their own
// state is settled.
void PumpEvents() {
    try {
        CurrentProgressBackend().PumpEvents();
    } catch (const std::exception&) {
    }
}

const SharedProgressState& SharedProgress() {
    return TheShared().state;
}

bool ProgressStart(int steps, const std::string& caption) {
    Shared& s = TheShared();
    try {
        if (!s.view) {
            s.view = CurrentProgressBackend().CreateSharedProgress();
            if (!s.view) return false;
            s.state = {};
            s.state.open = true;
            // What the window does as it shows.
            CancelRequested = false;
            ProgressShowing = true;
        }
        if (steps != -1) {
            // The extra one keeps the gauge short of full until ProgressEnd: 9 steps give a total
            // of 10, and the ninth step shows 90.
            s.state.total = steps + 1;
            s.state.position = 0;
        }
        // The gauge drops to 0 even when steps is -1 and the position is kept. At position 4 of
        // 10, the next single step then shows 50.
        s.state.gauge = 0;
        s.state.caption = caption;
        ShowSharedGauge(s);
        s.view->SetCaption(caption);
    } catch (const std::exception&) {
        return false;
    }
    PumpEvents();
    return true;
}

bool ProgressStep(int n, const std::string& caption) {
    Shared& s = TheShared();
    if (!s.view || CancelRequested) return false;
    const int added = n == -1 ? 0 : n;
    if (added != 0) {
        s.state.position += added;
        // A count of zero (a window started without one) leaves the gauge.
        if (s.state.total > 0) {
            // Widened before multiplying so that a large position does not overflow int. The
            // division truncates (3 of 8 gives 37), and the clamp covers a negative n or more
            // steps than announced.
            const long long pct = static_cast<long long>(s.state.position) * 100 / s.state.total;
            s.state.gauge = static_cast<int>(pct < 0 ? 0 : pct > 100 ? 100 : pct);
            ShowSharedGauge(s);
        }
    }
    if (!IsBlank(caption)) {
        s.state.caption = caption;
        s.view->SetCaption(caption);
    }
    PumpEvents();
    return true;
}

bool ProgressEnd() {
    Shared& s = TheShared();
    if (!s.view) return false;
    s.state.gauge = 100;
    try {
        // Filling the gauge has its own try, since a failure here must not keep the window from
        // being closed.
        ShowSharedGauge(s);
    } catch (const std::exception&) {
    }
    const bool closed = CloseView(s.view);
    // A closed window is never reused: the next start creates a fresh one.
    s.view.reset();
    s.state.open = false;
    ProgressShowing = false;
    PumpEvents();
    return closed;
}

SmallProgress::SmallProgress(std::unique_ptr<ProgressView> view) : view_(std::move(view)) {}

SmallProgress::~SmallProgress() = default;

void SmallProgress::Show() {
    if (!view_) return;
    view_->SetGauge(position_, maximum_);
    view_->SetCaption(caption_);
}

// The caller's variable is set only after the new window has been shown. On failure it is empty,
// because the window it held was already closed.
bool SmallProgressStart(std::unique_ptr<SmallProgress>& window, int steps,
                        const std::string& caption) {
    if (window) SmallProgressEnd(window);
    try {
        auto view = CurrentProgressBackend().CreateSmallProgress();
        if (!view) return false;
        auto w = std::make_unique<SmallProgress>(std::move(view));
        if (steps != -1) w->maximum_ = steps + 1;
        w->caption_ = caption;
        w->Show();
        window = std::move(w);
    } catch (const std::exception&) {
        return false;
    }
    PumpEvents();
    return true;
}

// Since 1 means advance, it cannot set position 1: from 5, value 1 gives 6 while value 3 gives 3.
// The position is not limited to the maximum.
bool SmallProgressStep(SmallProgress* window, int value, const std::string& caption) {
    if (!window) return false;
    if (value == 1)
        ++window->position_;
    else if (value != -1)
        window->position_ = value;
    if (!IsBlank(caption)) window->caption_ = caption;
    window->Show();
    PumpEvents();
    return true;
}

bool SmallProgressEnd(std::unique_ptr<SmallProgress>& window) {
    if (!window) return false;
    bool closed = false;
    try {
        window->position_ = window->maximum_;
        window->Show();
    } catch (const std::exception&) {
    }
    if (window->view_) closed = CloseView(window->view_);
    window.reset();
    PumpEvents();
    return closed;
}

void ShowWaitMessage(const std::string& text) {
    std::unique_ptr<WaitView> view;
    try {
        view = CurrentProgressBackend().CreateWaitMessage(text);
    } catch (const std::exception&) {
    }
    // A failed message still takes its place, so shows and hides pair up.
    WaitStack().push_back(std::move(view));
    PumpEvents();
}

void HideWaitMessage() {
    auto& stack = WaitStack();
    if (stack.empty()) return;
    std::unique_ptr<WaitView> view = std::move(stack.back());
    // Taken off the stack before closing, so the count is already lower when events run. An empty
    // entry is just dropped.
    stack.pop_back();
    if (view) CloseView(view);
    PumpEvents();
}

int WaitMessageCount() {
    return static_cast<int>(WaitStack().size());
}

} // namespace vyn
