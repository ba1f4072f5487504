#include <QApplication>

#include "core/gui/munjawindow.h"
#include "mainwindow/wrkmain.h"
#include "platform/gui/qtinputmode.h"
#include "platform/gui/qtmessages.h"
#include "platform/msgbox.h"
#include "platform/paths.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VYN"));
    vyn::InstallQtMessageBackend();
    vyn::InstallQtInputMode();
    vyn::InstallMunjaShortcut(&app);

    std::string error;
    if (!vyn::EnsureProgramFolders(&error)) {
        vyn::ShowMessage(vyn::MsgKind::Error, error);
        return 1;
    }

    vyn::TFM_WrkMain w;
    w.show();
    return QApplication::exec();
}
