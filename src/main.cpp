#include <cstdio>
#include <string>

#include "core/startup.h"
#include "core/syscom.h"
#include "mainwindow/splash.h"
#include "mainwindow/vynapp.h"
#include "mainwindow/wrkmain.h"
#include "platform/display.h"
#include "platform/folderlock.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "programsetup.h"

int main(int argc, char** argv) {
    // Without a display the toolkit would abort with its own plug-in text.
    if (const std::string missing = vyn::MissingDisplayText(argc, argv); !missing.empty()) {
        std::fprintf(stderr, "%s\n", missing.c_str());
        return 2;
    }
    vyn::TVynApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VYN"));
    vyn::InstallProgramServices(app);

    // One running VYN per program folder: a second one touches nothing.
    if (vyn::HoldProgramFolder() == vyn::FolderLock::InUse) {
        vyn::ShowMessage(vyn::MsgKind::Error, vyn::ProgramFolderInUseText());
        return 1;
    }
    // A fresh install gets its SYSCOM tables before anything else makes the
    // (then empty) folder; an existing SYSCOM is left to the start-up checks.
    std::string error;
    if (vyn::EnsureSyscomFolder(vyn::ProgramDir(), &error) == vyn::SyscomSetup::Failed ||
        !vyn::EnsureProgramFolders(&error)) {
        vyn::ShowMessage(vyn::MsgKind::Error, error);
        return 1;
    }
    vyn::InstallDeliveredFiles();
    vyn::TFM_Splash splash;
    vyn::InstallProgramParts(&splash);

    vyn::TFM_WrkMain w;
    vyn::InstallMainWindowParts(w);
    w.showMaximized();
    const int status = QApplication::exec();
    // A start that could not open the system environment is a failure.
    return w.EnvironmentOpen() ? status : 1;
}
