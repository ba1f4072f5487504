#pragma once
// The report progress window that every builder and the printing drive:
// a caption, a gauge in per cent, the current page and a cancel button. One
// at a time. Showing it sets ProgressShowing (core/progress.h), closing it
// clears it; its own cancel flag is cleared whenever it shows, so a cancel
// belongs to the current run only.
//
// The window comes from a backend: the Qt one (reports/framework/gui/
// rptprogresswin.h) or by default a headless one that shows nothing. Captions
// are CP949.

#include <memory>
#include <string>

namespace vyn::rpt {

class RptProgressView {
public:
    virtual ~RptProgressView() = default;
    virtual void SetCaption(const std::string& captionCp949) = 0;
    virtual void SetGauge(int percent) = 0;
    virtual void SetPage(int page) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void Close() = 0;
};

class RptProgressBackend {
public:
    virtual ~RptProgressBackend() = default;
    // Creates and shows the window; nullptr when that fails.
    virtual std::unique_ptr<RptProgressView> Create() = 0;
};

// Installs a backend (nullptr: the headless one); returns the one replaced.
RptProgressBackend* SetRptProgressBackend(RptProgressBackend* backend);

// What the window shows (for tests and the window itself).
struct RptProgressState {
    bool open = false;
    int counter = 0;
    int maximum = 0; // steps + 1
    int gauge = 0;
    int page = 0;
    bool cancelled = false;
    std::string caption;
};
const RptProgressState& RptProgress();

// Closes a window still open, shows a new one with the maximum n + 1, the
// gauge at 0 and the caption, and lets events run. False when the window
// cannot be created.
bool StartRptProgress(int n, const std::string& caption);
// False at once when no progress window shows (ProgressShowing) or the user
// cancelled. Otherwise shows the page, adds 1 (step 1), nothing (step -1) or
// the step, sets the gauge, a non-blank caption, and lets events run.
bool StepRptProgress(int step, int page, const std::string& caption = {});
// False when no window shows; else the gauge to 100, the window closed, events run.
bool EndRptProgress();
// The cancel button: hides the window and asks "작업을 중단하시겠습니까?";
// Yes sets the cancel flag, No shows the window again.
void RptProgressCancelClicked();

} // namespace vyn::rpt
