#include <QApplication>

#include "calc/vqmacro.h"
#include "core/errlist.h"
#include "core/gui/errlistwin.h"
#include "core/gui/munjawindow.h"
#include "core/gui/progresswin.h"
#include "core/progress.h"
#include "core/startup.h"
#include "core/syscom.h"
#include "mainwindow/wrkmain.h"
#include "platform/gui/qtinputmode.h"
#include "platform/gui/qtmessages.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "pricedb/mpsregister.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VYN"));
    vyn::InstallQtMessageBackend();
    vyn::InstallQtInputMode();
    vyn::InstallMunjaShortcut(&app);
    vyn::SetProgressBackend(&vyn::QtProgressBackend());
    vyn::SetErrorListHost(&vyn::QtErrorListHost());

    // A fresh install gets its SYSCOM tables before anything else makes the
    // (then empty) folder; an existing SYSCOM is left to the start-up checks.
    std::string error;
    if (vyn::EnsureSyscomFolder(vyn::ProgramDir(), &error) == vyn::SyscomSetup::Failed ||
        !vyn::EnsureProgramFolders(&error)) {
        vyn::ShowMessage(vyn::MsgKind::Error, error);
        return 1;
    }
    // A price-database registration a crash cut short: the old files or the
    // whole new set, before the system tables are opened.
    vyn::RecoverPriceDbRegistrations();
    vyn::StartupHooks hooks;
    hooks.createMacroEngine = [] { vyn::CreateMacroEngine(); };
    vyn::SetStartupHooks(hooks);

    vyn::TFM_WrkMain w;
    w.show();
    return QApplication::exec();
}
