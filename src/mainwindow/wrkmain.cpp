#include "mainwindow/wrkmain.h"

namespace vyn {

TFM_WrkMain::TFM_WrkMain(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("VYN"));
    resize(1024, 768);
}

} // namespace vyn
