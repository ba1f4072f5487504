#include "reports/framework/rptprogress.h"

#include "core/progress.h"
#include "platform/msgbox.h"

namespace vyn::rpt {

namespace {

class HeadlessView : public RptProgressView {
public:
    void SetCaption(const std::string&) override {}
    void SetGauge(int) override {}
    void SetPage(int) override {}
    void SetVisible(bool) override {}
    void Close() override {}
};

class HeadlessBackend : public RptProgressBackend {
public:
    std::unique_ptr<RptProgressView> Create() override { return std::make_unique<HeadlessView>(); }
};

HeadlessBackend headless;
RptProgressBackend* backend = &headless;
std::unique_ptr<RptProgressView> view;
RptProgressState state;

void CloseView() {
    if (!view) return;
    try {
        view->Close();
    } catch (...) {
    }
    view.reset();
    state.open = false;
    ProgressShowing = false;
}

} // namespace

RptProgressBackend* SetRptProgressBackend(RptProgressBackend* b) {
    RptProgressBackend* old = backend;
    backend = b ? b : &headless;
    return old == &headless ? nullptr : old;
}

const RptProgressState& RptProgress() {
    return state;
}

bool StartRptProgress(int n, const std::string& caption) {
    CloseView();
    try {
        view = backend->Create();
    } catch (...) {
        view.reset();
    }
    if (!view) return false;
    state = {};
    state.open = true;
    state.maximum = n + 1;
    state.caption = caption;
    ProgressShowing = true;
    view->SetGauge(0);
    view->SetCaption(caption);
    PumpEvents();
    return true;
}

bool StepRptProgress(int step, int page, const std::string& caption) {
    if (!ProgressShowing || !view || state.cancelled) return false;
    state.page = page;
    view->SetPage(page);
    if (step == 1)
        state.counter += 1;
    else if (step != -1)
        state.counter += step;
    state.gauge = state.maximum > 0 ? static_cast<int>(state.counter * 100.0 / state.maximum) : 0;
    view->SetGauge(state.gauge);
    if (caption.find_first_not_of(' ') != std::string::npos) {
        state.caption = caption;
        view->SetCaption(caption);
    }
    PumpEvents();
    return true;
}

bool EndRptProgress() {
    if (!ProgressShowing || !view) return false;
    state.gauge = 100;
    view->SetGauge(100);
    CloseView();
    PumpEvents();
    return true;
}

void RptProgressCancelClicked() {
    if (!view) return;
    view->SetVisible(false);
    if (Ask(MsgKind::Question, "작업을 중단하시겠습니까?", MsgButtons::YesNo, MsgButton::None,
            "보고서") == MsgButton::Yes)
        state.cancelled = true;
    else
        view->SetVisible(true);
}

} // namespace vyn::rpt
