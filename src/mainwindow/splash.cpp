/*
 * Draws a frameless, disabled window with fixed texts and a progress gauge, driven from outside in
 * the order Start, Step for each unit of work, Close. It paints itself at once in each call, so it
 * needs no running event loop.
 */
#include "mainwindow/splash.h"

#include "platform/gui/screenplace.h"

#include <QApplication>
#include <QPainter>
#include <QProgressBar>
#include <QThread>

namespace vyn {

namespace {

// Blocks the calling thread, so no queued paint event runs meanwhile; this is why Start and Step
// call repaint() and not update() before they pause.
void Pause() {
    QThread::msleep(100);
}

} // namespace

TFM_Splash::TFM_Splash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      gauge_(new QProgressBar(this)) {
    setFixedSize(409, 255);
    setEnabled(false);
    gauge_->setGeometry(141, 194, 250, 10);
    gauge_->setTextVisible(false);
    gauge_->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: blue; }"));
    CentreOnScreen(this); // on the area the desktop's panels leave free
    Pause();
}

void TFM_Splash::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x1E, 0x3A, 0x6E));
    p.setPen(Qt::white);
    QFont f = font();
    f.setPixelSize(48);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 40, width(), 80), Qt::AlignCenter, QStringLiteral("VYN"));
    f.setPixelSize(14);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(0, 120, width(), 30), Qt::AlignCenter,
               QStringLiteral(u"건설공사 원가계산 시스템"));
    p.drawText(QRect(20, 188, 120, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral(u"프로젝트 여는 중"));
}

void TFM_Splash::Start(int maximum) {
    gauge_->setRange(0, maximum);
    gauge_->setValue(0);
    show();
    repaint();
    Pause();
}

void TFM_Splash::Step() {
    // The gauge stays at its maximum when more steps come than Start announced.
    gauge_->setValue(std::min(gauge_->maximum(), gauge_->value() + 1));
    repaint();
    Pause();
}

void TFM_Splash::Close() {
    hide();
}

} // namespace vyn
