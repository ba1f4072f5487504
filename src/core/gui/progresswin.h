#pragma once
// The Qt windows behind core/progress.h: the shared progress window, the
// small progress window and the wait message. All three are small borderless
// windows that stay on top; none has a cancel button.
//
// The program installs the backend once after the QApplication exists:
//   SetProgressBackend(&QtProgressBackend());
// Letting events run (PumpEvents) processes pending repaints and user input
// in the middle of a job; jobs hold a ControlsDisabled guard meanwhile.

#include "core/progress.h"

#include <QWidget>

class QLabel;
class QProgressBar;

namespace vyn {

// The shared progress window ("진행"): a head line with the job's caption and
// a gauge of 0 to 100 per cent.
class TFm_Progress : public QWidget {
    Q_OBJECT
public:
    explicit TFm_Progress(QWidget* parent = nullptr);
    QLabel* C_Pnl_Head;
    QProgressBar* C_Gag_Progress;
};

// A small progress window owned by its caller.
class TfrmProgress : public QWidget {
    Q_OBJECT
public:
    explicit TfrmProgress(QWidget* parent = nullptr);
    QLabel* C_Pnl_Head;
    QProgressBar* C_Gag_Progress;
};

// One line of text while a long engine call runs.
class TFM_Message : public QWidget {
    Q_OBJECT
public:
    explicit TFM_Message(QWidget* parent = nullptr);
    QLabel* C_Pnl_Message;
};

class QtProgress : public ProgressBackend {
public:
    std::unique_ptr<ProgressView> CreateSharedProgress() override;
    std::unique_ptr<ProgressView> CreateSmallProgress() override;
    std::unique_ptr<WaitView> CreateWaitMessage(const std::string& textCp949) override;
    void PumpEvents() override;

    // The shared window while it shows, else nullptr (for tests and
    // positioning).
    TFm_Progress* SharedWindow() const;
};

// The one Qt backend of the program.
QtProgress& QtProgressBackend();

// A window that takes the user's input while a run lets its events through:
// a progress window with a 취소 that asks the run to stop. While such a
// window shows, PumpEvents delivers the clicks on it; the other keys and
// clicks of the user (all of them while none shows) wait, in their order,
// until the run is over, as any input typed behind the key or click that
// started the run: never to the window under the progress display in the
// middle of the run.
void TakesInputDuringRuns(QWidget& window);

} // namespace vyn
