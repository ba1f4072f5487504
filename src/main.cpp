
#include "boq/gui/naepanel.h"
#include "calc/gui/calcprogresswin.h"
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
#include "mainwindow/splash.h"
#include "mainwindow/vynapp.h"
#include "mainwindow/wrkmain.h"
#include "platform/gui/qtinputmode.h"
#include "platform/gui/qtmessages.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "quantity/gui/sanpanel.h"
#include "resources/gui/copycdtdlg.h"

int main(int argc, char** argv) {
    vyn::TVynApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VYN"));
    vyn::InstallQtMessageBackend();
    vyn::InstallQtInputMode();
    vyn::InstallMunjaShortcut(&app);
    vyn::SetProgressBackend(&vyn::QtProgressBackend());
    vyn::InstallQtCalcProgress();
    vyn::SetErrorListHost(&vyn::QtErrorListHost());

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
    vyn::TFM_Splash splash;
    hooks.splash = &splash;
    vyn::SetStartupHooks(hooks);
    // The windows and runs of the other subsystems: each library fills its
    // entries here; an empty entry says "준비 중인 기능입니다.".
    vyn::WorkHooks workHooks;
    workHooks.macroEditor = vyn::OpenMacroWindow;
    vyn::SetWorkHooks(workHooks);
    vyn::RegisterNaePanel(); // the work windows' panel for jobs 0 to 2
    vyn::RegisterSanPanel(); // its calculation-basis memo editor
    vyn::InstallCopyConditionDialog();

    vyn::TFM_WrkMain w;
    w.show();
    return QApplication::exec();
}
