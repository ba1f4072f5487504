/*
 * Shows how far a running calculation has got, in a small window that stays on top. The installed
 * factory makes a view, the view creates its window at the first Show, and each state then passes
 * through Apply, which sets all the changing parts anew. In the other direction, the cancel button
 * calls CancelCalcProgress, and Show reports whether the window is still visible after events were
 * processed. The view owns the window; a separate global pointer only lets CalcProgressWindow find
 * it.
 */
#include "calc/gui/calcprogresswin.h"

#include "core/gui/progresswin.h"
#include "platform/gui/qtext.h"
#include "platform/gui/screenplace.h"
#include "platform/gui/typeahead.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace vyn {

namespace {

// QPointer turns null when the window is destroyed, so no dangling address is handed out. If
// several views exist, it refers to the window created last.
QPointer<TFm_CalWPBar> g_window;

// The fixed width gives both glyphs the same room, so the labels after them line up whichever
// marker is shown.
QLabel* Marker(QWidget* parent, const QString& glyph, const QColor& colour) {
    auto* l = new QLabel(glyph, parent);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    l->setFixedWidth(16);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// The window has no parent to delete it, so this class must. A QPointer is used so that a window
// destroyed elsewhere reads as null, and the next Show builds a new one.
class QtCalcProgressView : public CalcProgressView {
public:
    bool Show(const CalcProgressState& state) override {
        if (!window_) {
            window_ = new TFm_CalWPBar;
            g_window = window_;
            // Done once per window, right after creation and before events are first processed
            // below.
            TakesInputDuringRuns(*window_); // its 취소
            CentreOnScreen(window_);
        }
        // Applied before show(), so the window first appears with the current state and not with
        // the constructor's texts.
        window_->Apply(state);
        window_->show();
        window_->raise();
        // A run that keeps the GUI thread busy does not return to the event loop, so painting and
        // clicks on the cancel button depend on events being processed here. Visibility is read
        // afterwards because a handler may have hidden the window meanwhile; the result is then
        // false.
        PumpWithInputHeld();
        return window_->isVisible();
    }
    // Unlike Show, this neither creates the window nor processes events; before the first Show it
    // does nothing.
    void Update(const CalcProgressState& state) override {
        if (window_) window_->Apply(state);
    }
    // The window is kept, so a later Show brings the same one back.
    void Hide() override {
        if (window_) window_->hide();
    }
    // close() merely hides a window that lacks the delete-on-close attribute, so the delete is
    // needed. A second call finds window_ null and returns, which lets the destructor follow an
    // explicit Close.
    void Close() override {
        if (!window_) return;
        window_->close();
        delete window_.data();
        window_.clear();
    }
    ~QtCalcProgressView() override { Close(); }

private:
    QPointer<TFm_CalWPBar> window_;
};

} // namespace

TFm_CalWPBar::TFm_CalWPBar(QWidget* parent) : QWidget(parent) {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral(u"전체 금액계산 "));
    // Show() runs repeatedly during a calculation; without this attribute, showing the window
    // could take the keyboard focus from the one the user works in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(386, 110);
    QFont f(QStringLiteral(u"굴림체"));
    f.setStyleHint(QFont::Monospace);
    f.setPointSize(9);
    setFont(f);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
    setPalette(pal);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(1, 1, 1, 1);
    box->setSpacing(4);
    C_Pnl_Head = new QLabel(QStringLiteral(u"금액 계산을 하고 있습니다."), this);
    C_Pnl_Head->setAlignment(Qt::AlignCenter);
    // A QLabel leaves its background unpainted by default. Without this line the dark blue would
    // not appear and the white text would stand on light grey.
    C_Pnl_Head->setAutoFillBackground(true);
    QPalette head = C_Pnl_Head->palette();
    head.setColor(QPalette::Window, QColor(0x00, 0x00, 0x80));
    head.setColor(QPalette::WindowText, Qt::white);
    C_Pnl_Head->setPalette(head);
    C_Pnl_Head->setFixedHeight(22);
    box->addWidget(C_Pnl_Head);

    auto* phases = new QHBoxLayout;
    phases->setContentsMargins(8, 0, 8, 0);
    ImgCal1 = Marker(this, QStringLiteral(u"▶"), QColor(0x00, 0x00, 0x80));
    ImgCal2 = Marker(this, QStringLiteral(u"✔"), QColor(0x00, 0x80, 0x00));
    c_lbl_calc = new QLabel(QStringLiteral(u"금액계산"), this);
    ImgNum1 = Marker(this, QStringLiteral(u"▶"), QColor(0x00, 0x00, 0x80));
    ImgNum2 = Marker(this, QStringLiteral(u"✔"), QColor(0x00, 0x80, 0x00));
    c_lbl_hsno = new QLabel(QStringLiteral(u"산근/호표 번호"), this);
    for (QWidget* w : {static_cast<QWidget*>(ImgCal1), static_cast<QWidget*>(ImgCal2),
                       static_cast<QWidget*>(c_lbl_calc)})
        phases->addWidget(w);
    phases->addSpacing(24);
    for (QWidget* w : {static_cast<QWidget*>(ImgNum1), static_cast<QWidget*>(ImgNum2),
                       static_cast<QWidget*>(c_lbl_hsno)})
        phases->addWidget(w);
    phases->addStretch();
    box->addLayout(phases);

    C_Gag_Progress = new QProgressBar(this);
    C_Gag_Progress->setRange(0, 100);
    C_Gag_Progress->setFixedHeight(16);
    C_Gag_Progress->setTextVisible(true);
    auto* gauge = new QHBoxLayout;
    gauge->setContentsMargins(8, 0, 8, 0);
    gauge->addWidget(C_Gag_Progress);
    box->addLayout(gauge);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 0, 8, 2);
    bottom->addWidget(new QLabel(QStringLiteral(u"Error 갯수:"), this));
    C_Edt_ECount = new QLineEdit(QStringLiteral("0"), this);
    C_Edt_ECount->setReadOnly(true);
    C_Edt_ECount->setAlignment(Qt::AlignRight);
    C_Edt_ECount->setFixedWidth(60);
    // Read-only still allows a caret, so focus is refused as well, by click and by Tab.
    C_Edt_ECount->setFocusPolicy(Qt::NoFocus);
    QPalette count = C_Edt_ECount->palette();
    count.setColor(QPalette::Text, QColor(0x80, 0x00, 0x00));
    C_Edt_ECount->setPalette(count);
    bottom->addWidget(C_Edt_ECount);
    bottom->addStretch();
    C_Bbt_Cancel = new QPushButton(QStringLiteral(u"취소"), this);
    C_Bbt_Cancel->setFixedWidth(72);
    bottom->addWidget(C_Bbt_Cancel);
    box->addLayout(bottom);

    // The click only passes the request on. The window stays up until the view hides or closes it.
    connect(C_Bbt_Cancel, &QPushButton::clicked, this, [] { CancelCalcProgress(); });
}

// Depends on nothing shown before, so states may be skipped or repeated. The texts arrive as CP949
// bytes and are converted here.
void TFm_CalWPBar::Apply(const CalcProgressState& s) {
    setWindowTitle(QStringFromCp949(s.caption));
    C_Pnl_Head->setText(QStringFromCp949(s.header));
    c_lbl_calc->setEnabled(s.amountEnabled);
    c_lbl_hsno->setEnabled(s.numberEnabled);
    // Starts from the label's own font so that family and size stay; only the weight follows the
    // state.
    QFont bold = c_lbl_calc->font();
    bold.setBold(s.amountBold);
    c_lbl_calc->setFont(bold);
    // The markers keep their place: a hidden one leaves its room.
    auto mark = [](QLabel* l, bool on) {
        QSizePolicy sp = l->sizePolicy();
        sp.setRetainSizeWhenHidden(true);
        l->setSizePolicy(sp);
        l->setVisible(on);
    };
    // With amountCurrent false and amountDone true, the arrow vanishes but keeps its 16 pixels,
    // and the tick shows beside c_lbl_calc, which does not move. The two flags are independent, so
    // both markers can be visible at once.
    mark(ImgCal1, s.amountCurrent);
    mark(ImgCal2, s.amountDone);
    mark(ImgNum1, s.numberCurrent);
    // The number phase shows no tick; its hidden marker still takes up room, which gives both
    // phases the same spacing.
    mark(ImgNum2, false);
    // QProgressBar ignores a value outside its range, here 0 to 100, so a gauge of 101 would leave
    // the bar where it was.
    C_Gag_Progress->setValue(s.gauge);
    C_Edt_ECount->setText(QStringFromCp949(s.errorCount));
}

// Each call of the factory makes a separate view. Its holder owns it through the unique_ptr, and
// letting go of it closes the window.
void InstallQtCalcProgress() {
    SetCalcProgressFactory([] { return std::make_unique<QtCalcProgressView>(); });
}

// A hidden window is returned as well, since hiding does not destroy it. The view keeps ownership,
// so callers must not delete it.
TFm_CalWPBar* CalcProgressWindow() {
    return g_window.data();
}

} // namespace vyn
