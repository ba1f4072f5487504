#pragma once
// The calculation progress window: two phases (the amounts, then the item
// numbering) with current and finished markers, a gauge of whole per cents,
// the number of errors collected and a "취소" button that asks the running
// calculation to stop (CancelRequested) and hides the window until the run
// shows it again (ReshowCalcProgress).
//
// It shares ProgressShowing and CancelRequested with the shared progress
// window (core/progress.h) and never shows beside it. The logic and the
// state live here; a view shows the state. The program installs the Qt view
// (calc/gui/calcprogresswin.h); without one the window is headless.

#include <functional>
#include <memory>
#include <string>

namespace vyn {

struct CalcProgressState {
    bool open = false;    // created and not closed
    bool visible = false; // shown (a cancel hides it)
    std::string caption;  // CP949
    std::string header;
    int position = 0; // steps taken
    int maximum = 0;  // steps of the current phase
    int amountTotal = 0;
    int numberTotal = 0;
    int gauge = 0; // 0..100
    bool amountEnabled = false;
    bool numberEnabled = false;
    bool amountBold = false;
    // Markers: current and finished, of the amount and the numbering phase.
    bool amountCurrent = false;
    bool amountDone = false;
    bool numberCurrent = false;
    bool numberDone = false;
    std::string errorCount = "0";
};

class CalcProgressView {
public:
    virtual ~CalcProgressView() = default;
    // Shows the window (again) with the state; false when it cannot show.
    virtual bool Show(const CalcProgressState& state) = 0;
    virtual void Update(const CalcProgressState& state) = 0;
    virtual void Hide() = 0;
    virtual void Close() = 0;
};

// Makes the view of a new window (nullptr: headless). The program sets it
// once; tests set and reset it.
using CalcProgressFactory = std::function<std::unique_ptr<CalcProgressView>()>;
void SetCalcProgressFactory(CalcProgressFactory factory);

const CalcProgressState& CalcProgress();

// Shows the window (creating it when no progress window shows); a total of
// -1 keeps the stored one; place "CALC", "BOR" or "BOW" gives the caption.
// False when another progress window shows.
bool ShowCalcProgress(int amountTotal, int numberTotal, bool amountEnabled, bool numberEnabled,
                      const std::string& place);
// Each argument -1 (not this phase), 1 (one step, switching to the phase) or
// a step count. False when the window does not show or a cancel is pending.
bool StepCalcProgress(int amountStep, int numberStep);
// Shows the window again after a cancel was declined; false when it cannot.
bool ReshowCalcProgress();
// Fills the gauge and closes; false when no window was open.
bool CloseCalcProgress();
// The "취소" button: sets CancelRequested and hides the window.
void CancelCalcProgress();

} // namespace vyn
