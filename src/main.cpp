#include <QApplication>

#include "boq/gui/naepanel.h"
#include "calc/vqmacro.h"
#include "core/errlist.h"
#include "core/gui/errlistwin.h"
#include "core/gui/munjawindow.h"
#include "core/gui/progresswin.h"
#include "core/progress.h"
#include "core/startup.h"
#include "core/syscom.h"
#include "mainwindow/common/gui/macrowindow.h"
#include "mainwindow/common/workhooks.h"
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
    vyn::WorkHooks work = vyn::CurrentWorkHooks();
    work.macroEditor = vyn::OpenMacroWindow;
    vyn::SetWorkHooks(work);

    // A fresh install gets its SYSCOM tables before anything else makes the
    // (then empty) folder; an existing SYSCOM is left to the start-up checks.
    std::string error;
    if (vyn::EnsureSyscomFolder(vyn::ProgramDir(), &error) == vyn::SyscomSetup::Failed ||
        !vyn::EnsureProgramFolders(&error)) {
        vyn::ShowMessage(vyn::MsgKind::Error, error);
        return 1;
    }
    vyn::StartupHooks hooks;
    hooks.createMacroEngine = [] { vyn::CreateMacroEngine(); };
    vyn::SetStartupHooks(hooks);
    vyn::RegisterNaePanel(); // the work windows' panel for jobs 0 to 2

    vyn::TFM_WrkMain w;
    w.show();
    return QApplication::exec();
}
