/*
 * Keeps one calculation progress state for the whole program and mirrors it to a view when a
 * factory supplied one. Opening or reopening sets the totals, steps move the position and gauge,
 * and closing frees ProgressShowing for other windows. Stepping, reshowing and closing return
 * false until a window has been opened.
 */
#include "calc/calcprogress.h"

#include "calc/calcstate.h"
#include "core/errlist.h"
#include "core/progress.h"

namespace vyn {

namespace {

struct CalcWindow {
    CalcProgressState state;
    std::unique_ptr<CalcProgressView> view;
    CalcProgressFactory factory;
};

CalcWindow& Window() {
    static CalcWindow w;
    return w;
}

void RunHeader(CalcProgressState& s) {
    if (BorRunning)
        s.header = "BOR(소요자원)계산을 하고 있습니다";
    else if (BowRunning)
        s.header = "BOW(소요공종)계산을 하고 있습니다";
}

void Refresh(CalcWindow& w) {
    if (w.view) w.view->Update(w.state);
    PumpEvents();
}

} // namespace

void SetCalcProgressFactory(CalcProgressFactory factory) {
    Window().factory = std::move(factory);
}

const CalcProgressState& CalcProgress() {
    return Window().state;
}

bool ShowCalcProgress(int amountTotal, int numberTotal, bool amountEnabled, bool numberEnabled,
                      const std::string& place) {
    CalcWindow& w = Window();
    CalcProgressState& s = w.state;
    if (!s.open) {
        // Reached only while this window is closed, so a set flag belongs to another progress
        // window.
        if (ProgressShowing) return false;
        s = CalcProgressState{};
        s.caption = place == "CALC"  ? "전체금액 계산"
                    : place == "BOR" ? "BOR(소요자원) 계산"
                    : place == "BOW" ? "BOW(소요공종) 계산"
                                     : "전체 금액계산 ";
        s.header = "금액 계산을 하고 있습니다.";
        s.errorCount = "0";
        w.view = w.factory ? w.factory() : nullptr;
        // When the view cannot show, open and ProgressShowing stay unset, so a later call starts
        // afresh.
        if (w.view && !w.view->Show(s)) {
            w.view.reset();
            return false;
        }
        s.open = s.visible = true;
        // Cleared only on opening: a call for the next phase keeps a pending cancel.
        CancelRequested = false;
        ProgressShowing = true;
    }
    RunHeader(s);
    s.position = 0;
    if (amountTotal != -1) s.amountTotal = amountTotal;
    if (numberTotal != -1) s.numberTotal = numberTotal;
    s.amountEnabled = amountEnabled;
    s.numberEnabled = numberEnabled;
    Refresh(w);
    return true;
}

// A switch of phase changes the maximum but not the position; only ShowCalcProgress sets that back
// to 0.
bool StepCalcProgress(int amountStep, int numberStep) {
    CalcWindow& w = Window();
    CalcProgressState& s = w.state;
    if (!s.open || !s.visible || CancelRequested) return false;
    RunHeader(s);
    if (amountStep == 1) {
        s.maximum = s.amountTotal;
        s.amountCurrent = true;
        s.amountDone = s.numberCurrent = s.numberDone = false;
    } else if (numberStep == 1) {
        s.amountBold = true;
        s.maximum = s.numberTotal;
        s.amountCurrent = false;
        s.amountDone = s.numberCurrent = true;
        s.numberDone = false;
    }
    // A 1 in either argument wins over a count in the other: (5, 1) adds 1, and (-1, -1) only
    // refreshes.
    if (amountStep == 1 || numberStep == 1)
        s.position += 1;
    else if (amountStep != -1)
        s.position += amountStep;
    else if (numberStep != -1)
        s.position += numberStep;
    // Whole per cents, cut.
    s.gauge = s.maximum > 0 ? int(int64_t(s.position) * 100 / s.maximum) : 0;
    // More steps than the total may come: 7 of 3 gives 233, shown as 100.
    if (s.gauge > 100) s.gauge = 100;
    if (!CalcErrorList.empty()) s.errorCount = std::to_string(CalcErrorList.size());
    Refresh(w);
    return true;
}

// Leaves CancelRequested as it is; steps keep returning false until it is cleared.
bool ReshowCalcProgress() {
    CalcWindow& w = Window();
    if (!w.state.open) return false;
    if (w.view && !w.view->Show(w.state)) return false;
    w.state.visible = true;
    PumpEvents();
    return true;
}

bool CloseCalcProgress() {
    CalcWindow& w = Window();
    CalcProgressState& s = w.state;
    if (!s.open) return false;
    if (s.amountEnabled || s.numberEnabled) s.gauge = 100;
    if (w.view) {
        w.view->Update(s);
        w.view->Close();
        w.view.reset();
    }
    s.open = s.visible = false;
    ProgressShowing = false;
    PumpEvents();
    return true;
}

// The window stays open in the state, so CloseCalcProgress is still needed to release
// ProgressShowing.
void CancelCalcProgress() {
    CalcWindow& w = Window();
    CancelRequested = true;
    if (!w.state.open) return;
    w.state.visible = false;
    if (w.view) w.view->Hide();
}

} // namespace vyn
