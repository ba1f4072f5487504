#include "mainwindow/wrkmain.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QTimer>

#include "core/projinfo.h"
#include "core/startup.h"
#include "platform/msgbox.h"

namespace vyn {

TFM_WrkMain::TFM_WrkMain(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("VYN"));
    resize(1024, 768);
}

void TFM_WrkMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    StartingUp = true;
    environmentOpen_ = OpenSystemEnvironment();
    StartingUp = false;
    if (!environmentOpen_) {
        ShowMessage(MsgKind::Error, "프로젝트관련 정보를 오픈하는데 오류가 발생했습니다.");
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void TFM_WrkMain::closeEvent(QCloseEvent* event) {
    FreeProjectSlots();
    CloseSystemTables();
    QMainWindow::closeEvent(event);
}

} // namespace vyn
