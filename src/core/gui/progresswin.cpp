/*
 * Shows small windows with a gauge or a text while a job runs. Each Create call builds a window,
 * hands it to a view that owns it, then shows it and pumps events so that it paints. The job
 * drives the window through the view, and closing or destroying the view deletes the window.
 * PumpEvents processes events in between, with input held back except for windows registered
 * through TakesInputDuringRuns. Windows are tracked by QPointers, which turn null when a window is
 * gone.
 */
#include "core/gui/progresswin.h"

#include "core/gui/uihelpers.h"
#include "platform/gui/qtext.h"
#include "platform/gui/screenplace.h"
#include "platform/gui/typeahead.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace vyn {

namespace {

void MakeToolWindow(QWidget* w, int width, int height) {
    w->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    w->setWindowTitle(QStringLiteral(u"진행"));
    // Showing without activation keeps the keyboard focus in the window that had it before.
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::white);
    w->setPalette(pal);
    w->setFixedSize(width, height);
}

// Over the middle of the program's main window (the shown top-level main
// window), or of the screen when there is none.
void CentreOnMainWindow(QWidget* w) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(top) && top->isVisible()) {
            // Subtracting the window's own centre turns a centre into a top-left corner: a 419 by
            // 40 window over the point 960, 540 is moved to 751, 521.
            w->move(FrameOnScreen(top).center() - w->rect().center());
            return;
        }
    }
    CentreOnScreen(w);
}

QLabel* HeadPanel(QWidget* parent, const QColor& colour, const QColor& text, int height) {
    auto* head = new QLabel(parent);
    head->setAutoFillBackground(true);
    QPalette pal = head->palette();
    pal.setColor(QPalette::Window, colour);
    pal.setColor(QPalette::WindowText, text);
    head->setPalette(pal);
    head->setAlignment(Qt::AlignCenter);
    head->setFixedHeight(height);
    head->setFrameShape(QFrame::NoFrame);
    return head;
}

// Shows a widget and lets it paint before the job goes on.
void ShowNow(QWidget* w) {
    w->show();
    w->raise();
    PumpWithInputHeld();
}

// A progress or wait window owned by the view; closing deletes it.
template <class Window> bool CloseWindow(QPointer<Window>& window) {
    if (!window) return true;
    window->close();
    const bool hidden = !window->isVisible();
    if (hidden) {
        delete window.data();
        window.clear();
    }
    return hidden;
}

// Both gauge windows fit, because the template constructor needs just a widget with the members
// C_Pnl_Head and C_Gag_Progress. Once the window is deleted, SetCaption and SetGauge do nothing.
class GaugeView : public ProgressView {
public:
    template <class Window>
    explicit GaugeView(Window* w) : window_(w), head_(w->C_Pnl_Head), gauge_(w->C_Gag_Progress) {}
    ~GaugeView() override { CloseWindow(window_); }
    void SetCaption(const std::string& caption) override {
        if (head_) head_->setText(QStringFromCp949(caption));
    }
    void SetGauge(int position, int maximum) override {
        if (!gauge_) return;
        // A maximum of 0 would turn QProgressBar into a busy indicator, so it becomes 1. The
        // maximum is set first because the position is clamped to it: 150 of 100 shows 100, and 5
        // of 0 shows 1 of 1.
        gauge_->setMaximum(maximum > 0 ? maximum : 1);
        gauge_->setValue(std::clamp(position, 0, gauge_->maximum()));
    }
    bool Close() override { return CloseWindow(window_); }
    QWidget* Window() const { return window_; }

private:
    QPointer<QWidget> window_;
    QPointer<QLabel> head_;
    QPointer<QProgressBar> gauge_;
};

class MessageView : public WaitView {
public:
    explicit MessageView(TFM_Message* w) : window_(w) {}
    ~MessageView() override { CloseWindow(window_); }
    bool Close() override { return CloseWindow(window_); }

private:
    QPointer<TFM_Message> window_;
};

// Points at the shared window made last, without owning it; it turns null when the view deletes
// the window.
QPointer<TFm_Progress>& SharedWindowRef() {
    static QPointer<TFm_Progress> window;
    return window;
}

} // namespace

TFm_Progress::TFm_Progress(QWidget* parent) : QWidget(parent) {
    MakeToolWindow(this, 367, 39);
    setFont(GulimCheFont(12));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    C_Pnl_Head = HeadPanel(this, QColor(149, 198, 166), Qt::black, 18);
    C_Gag_Progress = new QProgressBar(this);
    C_Gag_Progress->setRange(0, 100);
    C_Gag_Progress->setValue(0);
    C_Gag_Progress->setFixedHeight(19);
    C_Gag_Progress->setAlignment(Qt::AlignCenter);
    C_Gag_Progress->setStyleSheet(
        QStringLiteral("QProgressBar { border: 1px solid rgb(160,150,131); background: white; }"
                       "QProgressBar::chunk { background: rgb(149,198,166); }"));
    box->addWidget(C_Pnl_Head);
    box->addWidget(C_Gag_Progress);
    CentreOnScreen(this);
}

TfrmProgress::TfrmProgress(QWidget* parent) : QWidget(parent) {
    MakeToolWindow(this, 367, 39);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    C_Pnl_Head = HeadPanel(this, QColor(64, 0, 128), Qt::white, 20);
    C_Pnl_Head->setFont(GulimCheFont(12, true));
    C_Gag_Progress = new QProgressBar(this);
    C_Gag_Progress->setRange(0, 100);
    C_Gag_Progress->setValue(0);
    C_Gag_Progress->setFont(GulimCheFont(13));
    C_Gag_Progress->setAlignment(Qt::AlignCenter);
    C_Gag_Progress->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: blue; }"));
    box->addWidget(C_Pnl_Head);
    box->addWidget(C_Gag_Progress);
    CentreOnScreen(this);
}

TFM_Message::TFM_Message(QWidget* parent) : QWidget(parent) {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(419, 40);
    setFont(GulimCheFont(12));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    C_Pnl_Message = new QLabel(this);
    C_Pnl_Message->setAlignment(Qt::AlignCenter);
    C_Pnl_Message->setFrameShape(QFrame::Panel);
    C_Pnl_Message->setFrameShadow(QFrame::Raised);
    box->addWidget(C_Pnl_Message);
    // Has to follow setFixedSize, since the position is worked out from the window's size.
    CentreOnMainWindow(this);
}

std::unique_ptr<ProgressView> QtProgress::CreateSharedProgress() {
    auto* w = new TFm_Progress;
    // Reference and view are set up before ShowNow, which already processes events: code run from
    // there finds the window through SharedWindow.
    SharedWindowRef() = w;
    auto view = std::make_unique<GaugeView>(w);
    ShowNow(w);
    return view;
}

std::unique_ptr<ProgressView> QtProgress::CreateSmallProgress() {
    auto* w = new TfrmProgress;
    auto view = std::make_unique<GaugeView>(w);
    ShowNow(w);
    return view;
}

std::unique_ptr<WaitView> QtProgress::CreateWaitMessage(const std::string& text) {
    auto* w = new TFM_Message;
    w->C_Pnl_Message->setText(QStringFromCp949(text));
    auto view = std::make_unique<MessageView>(w);
    ShowNow(w);
    return view;
}

namespace {

std::vector<QPointer<QWidget>>& InputTakers() {
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

} // namespace

// Windows deleted since the last call are dropped first, so the list does not fill up with null
// entries. The caller keeps ownership.
void TakesInputDuringRuns(QWidget& window) {
    auto& windows = InputTakers();
    std::erase_if(windows, [](const QPointer<QWidget>& w) { return w.isNull(); });
    windows.emplace_back(&window);
}

void QtProgress::PumpEvents() {
    std::vector<QWidget*> shown;
    // Hidden or deleted windows do not count; with none left, PumpWithInputHeld does the whole
    // job.
    for (const QPointer<QWidget>& w : InputTakers())
        if (w && w->isVisible()) shown.push_back(w);
    if (shown.empty()) {
        PumpWithInputHeld();
        return;
    }
    // The clicks on those windows go on; the other input waits in its
    // order for the run's end.
    const RunTakesInput held(shown);
    // held is a named object so that it lasts until processEvents returns; a temporary would end
    // at once.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

TFm_Progress* QtProgress::SharedWindow() const {
    return SharedWindowRef().data();
}

QtProgress& QtProgressBackend() {
    static QtProgress backend;
    return backend;
}

} // namespace vyn
