/*
 * Shows report progress in a small frameless window that stays on top of the others. The report
 * code works through the RptProgressBackend and RptProgressView interfaces: the installed backend
 * creates a view, the view opens one window, and caption, percent and page calls go to that window
 * until Close. The cancel button passes the click on to RptProgressCancelClicked and does not
 * close the window itself.
 */
#include "reports/framework/gui/rptprogresswin.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include "core/gui/progresswin.h"
#include "core/gui/uihelpers.h"
#include "platform/cp949.h"
#include "platform/gui/screenplace.h"
#include "reports/framework/rptprogress.h"

namespace vyn::rpt {

Tfm_RptProgress::Tfm_RptProgress() {
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    setFixedSize(367, 68);
    setFont(GulimCheFont(12));
    setAutoFillBackground(true);
    C_Pnl_Head = new QLabel(this);
    C_Pnl_Head->setGeometry(4, 4, 359, 20);
    C_Pnl_Head->setFrameShape(QFrame::Panel);
    C_Pnl_Head->setAlignment(Qt::AlignCenter);
    C_Gag_Progress = new QProgressBar(this);
    C_Gag_Progress->setGeometry(4, 28, 359, 16);
    C_Gag_Progress->setRange(0, 100);
    Label1 = new QLabel(u"현재Page:"_qs, this);
    Label1->setGeometry(6, 47, 70, 18);
    StaticText1 = new QLabel(this);
    StaticText1->setGeometry(78, 47, 80, 18);
    C_Spt_Cancel = new QPushButton(u"취    소"_qs, this);
    C_Spt_Cancel->setGeometry(283, 46, 80, 20);
    connect(C_Spt_Cancel, &QPushButton::clicked, this, [] { RptProgressCancelClicked(); });
    TakesInputDuringRuns(*this); // its 취소
    CentreOnScreen(this); // on the area the desktop's panels leave free
}

namespace {

class QtView : public RptProgressView {
public:
    QtView() : w_(new Tfm_RptProgress) {
        w_->setAttribute(Qt::WA_DeleteOnClose);
        w_->show();
    }
    ~QtView() override { Close(); }
    void SetCaption(const std::string& c) override {
        if (w_) w_->C_Pnl_Head->setText(QString::fromStdU16String(Cp949ToUtf16(c).text));
    }
    void SetGauge(int percent) override {
        if (w_) w_->C_Gag_Progress->setValue(percent);
    }
    void SetPage(int page) override {
        if (w_) w_->StaticText1->setText(QString::number(page));
    }
    void SetVisible(bool visible) override {
        if (w_) w_->setVisible(visible);
    }
    void Close() override {
        if (w_) w_->close();
        w_ = nullptr;
    }

private:
    // Qt deletes the window once it closes, and QPointer then turns null by itself. The setters
    // test it first, so a call that comes after closing does nothing.
    QPointer<Tfm_RptProgress> w_;
};

class QtBackend : public RptProgressBackend {
public:
    std::unique_ptr<RptProgressView> Create() override { return std::make_unique<QtView>(); }
};

} // namespace

void InstallRptProgressWindow() {
    // Static, because the progress routines receive a plain pointer and the object has to outlive
    // this function.
    static QtBackend backend;
    SetRptProgressBackend(&backend);
}

} // namespace vyn::rpt
