/*
 * Finds companion executables and help pages in the installed folder, ignoring the case of their
 * names, and starts the programs detached. Only the cost program is given data: its hand-over file
 * is written first, and the start depends on that write. A missing program gives a warning, except
 * for the news viewer, which is passed over silently.
 */
#include "mainwindow/siblings.h"

#include "core/projinfo.h"
#include "core/utils.h"
#include "platform/extprog.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"

namespace vyn {

namespace fs = std::filesystem;

namespace {

std::string FolderText(const fs::path& dir, const char* name) {
    return (dir / name).string();
}

} // namespace

bool StartCostProgram(const TProjInfo* current, const fs::path& installedDir) {
    const fs::path program = FindInFolderNoCase(installedDir, CostProgramName);
    if (program.empty()) {
        // The search result is empty here, so the message builds the expected path from the folder
        // and the name.
        ShowMessage(MsgKind::Warning, "원가계산 실행화일[" +
                                          FolderText(installedDir, CostProgramName) +
                                          "]이 없습니다.");
        return false;
    }
    // Without a current project the hand-over says so, so the program never
    // reads the project of an earlier start.
    const bool withProject = current && !Trim(current->Code).empty();
    // A hand-over that cannot be written starts nothing: the program would
    // read the one an earlier start left.
    const fs::path handOver = WorkDir() / "OFASYSPROJ.INI";
    TIniFile ini(handOver);
    TIniSave save(ini);
    ini.WriteBool("OFASYSPROJ", "X_VYNREL", withProject);
    // Dir and Code are read only when withProject holds, so a null current is never followed.
    // Without a project both texts are written empty, over those of an earlier start.
    ini.WriteString("OFASYSPROJ", "X_LOC", withProject ? Trim(current->Dir) : std::string());
    ini.WriteString("OFASYSPROJ", "X_CODE", withProject ? Trim(current->Code) : std::string());
    if (!save.Commit()) {
        ShowMessage(MsgKind::Error, FileWriteFailure("프로젝트 전달", handOver));
        return false;
    }
    return StartDetached(program, {}, installedDir);
}

bool StartBidProgram(const fs::path& installedDir) {
    const fs::path program = FindInFolderNoCase(installedDir, BidProgramName);
    if (program.empty()) {
        ShowMessage(MsgKind::Warning, "전산내역입찰 실행화일[" +
                                          FolderText(installedDir, BidProgramName) +
                                          "]이 없습니다.");
        return false;
    }
    return StartDetached(program, {}, installedDir);
}

void StartNewsProgram(const fs::path& installedDir) {
    const fs::path program = FindInFolderNoCase(installedDir, NewsProgramName);
    if (!program.empty()) StartDetached(program, {}, installedDir);
}

// Context 10038 leads to help/10038.html. When no page is found, the error_code form answers false
// instead of throwing, and the caller gets an empty path.
fs::path HelpPage(int context, const fs::path& installedDir) {
    std::error_code ec;
    const fs::path help = installedDir / "help";
    fs::path page = FindInFolderNoCase(help, std::to_string(context) + ".html");
    return fs::is_regular_file(page, ec) ? page : fs::path();
}

} // namespace vyn
