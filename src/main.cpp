#include <QApplication>

#include "core/errlist.h"
#include "core/gui/errlistwin.h"
#include "core/gui/munjawindow.h"
#include "core/gui/progresswin.h"
#include "core/progress.h"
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
    vyn::SetProgressBackend(&vyn::QtProgressBackend());
    vyn::SetErrorListHost(&vyn::QtErrorListHost());

    std::string error;
    if (!vyn::EnsureProgramFolders(&error)) {
        vyn::ShowMessage(vyn::MsgKind::Error, error);
        return 1;
    }

    vyn::TFM_WrkMain w;
    w.show();
    return QApplication::exec();
}
