#include <QApplication>

#include "mainwindow/wrkmain.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VYN"));
    vyn::TFM_WrkMain w;
    w.show();
    return QApplication::exec();
}
