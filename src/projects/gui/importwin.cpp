/*
 * Connects the project manager's import and export commands to the converters. An import asks for
 * a source file, then opens the registration dialog in the matching mode, and the dialog's result
 * decides what the manager is told. The run itself goes through the run port filled at the end,
 * which hands RunImport two hooks: one shows a selection window, the other calls the manager's
 * purge command. Installing copies each current port, replaces its own entries and stores the port
 * back, so entries set by other installers survive.
 */
#include "projects/gui/importwin.h"

#include <system_error>

#include "core/utils.h"
#include "panellayer/statusnotice.h"
#include "platform/gui/qtmessages.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "projects/gui/projdirwin.h"
#include "projects/gui/projectaddwin.h"
#include "projects/importrun.h"

namespace vyn {

namespace fs = std::filesystem;

namespace {

// Caption and pattern alternate between the bars, and a semicolon joins patterns under one
// caption. Text mode has no case of its own and takes the default, which offers two such pairs.
const char* FilterOf(ProjAddMode mode) {
    switch (mode) {
    case ProjAddMode::Estmate:
        return "STMATE 데이타|BDQTY.DBF";
    case ProjAddMode::Sgs:
        return "SGS 데이타|*.BIL";
    case ProjAddMode::Doro:
        return "도로공사 데이타|WORK.TXT";
    case ProjAddMode::Jodal:
        return "조달청 데이타|GONGJONG.TXT";
    default:
        return "표준텍스트 데이타|KSC41.ZIP|구버전 데이타|KSC.LZH;KSC.ZIP";
    }
}

std::string ExportDir; // what the last export's converter left

// The registration dialog put into the import mode of the menu item.
bool SetModeOf(TProjectAdd& dlg, ProjAddMode mode, const std::string& category,
               const fs::path& chosen, const std::string& selCode) {
    // Four of the modes work on the folder around the chosen file: picking WORK.TXT in D:/job
    // passes D:/job. Text mode needs the archive itself, so it gets the full path.
    const std::string folder = chosen.parent_path().string();
    switch (mode) {
    case ProjAddMode::Estmate:
        return dlg.SetEstmateMode(category, folder, selCode);
    case ProjAddMode::Sgs:
        return dlg.SetSgsMode(category, folder, selCode);
    case ProjAddMode::Doro:
        return dlg.SetDoroMode(category, folder, selCode);
    case ProjAddMode::Jodal:
        return dlg.SetJodalMode(category, folder, selCode);
    case ProjAddMode::Text:
        return SetTextMode(dlg, category, chosen, selCode);
    default:
        return false;
    }
}

} // namespace

ManagerOutcome ImportExternalData(const ManagerTarget& t, ProjAddMode mode) {
    ManagerOutcome o;
    const auto chosen = ChooseOpenFile("외부자료선택", ProgramDir(), FilterOf(mode));
    if (!chosen) return o;
    std::error_code ec;
    if (!fs::is_regular_file(*chosen, ec)) {
        ShowMessage(MsgKind::Warning, "화일이 존재하지 않습니다.", "경고");
        return o;
    }
    const std::string category = t.code.empty() ? std::string() : t.category;
    const std::string selCode = Trim(t.code);
    TFM_ProjectAdd dlg(DialogParent());
    // A mode that is refused skips the dialog and goes straight to the result check.
    if (SetModeOf(dlg.Logic(), mode, category, *chosen, selCode)) {
        dlg.Prepare();
        dlg.exec();
    }
    const TProjectAdd& r = dlg.Logic();
    if (r.ProjAddDone) {
        o.changed = true;
        // Just an "ADD" result names a project to enter; another finished result still marks the
        // manager's data as changed.
        if (r.ProjAddResult == "ADD") o.enterCode = r.ProjAddNewCode;
    }
    fs::current_path(ProgramDir(), ec);
    return o;
}

ManagerOutcome ExportExternalData(const ManagerTarget& t, int kind) {
    if (Trim(t.code).empty()) {
        ShowMessage(MsgKind::Warning, "선택된 프로젝트가 없습니다.", "경고");
        return {};
    }
    RunExport(kind, t.code, ExportDir);
    return {};
}

void InstallProjectImports() {
    ManagerCommandPort port = CurrentManagerCommandPort();
    port.importData = &ImportExternalData;
    port.exportData = &ExportExternalData;
    SetManagerCommandPort(std::move(port));

    TProjectRunPort run = CurrentProjectRunPort();
    run.import = [](ProjAddMode mode, const std::string& source, const std::string& code,
                    const fs::path& folder) {
        ImportHooks hooks;
        // An empty optional means the window was cancelled, which keeps that apart from a
        // confirmed but empty list.
        hooks.chooseBoq = [](const fs::path& dir) -> std::optional<std::vector<std::string>> {
            TFM_BOQSELECT dlg(DialogParent(), dir);
            dlg.exec();
            if (!dlg.Done) return std::nullopt;
            return dlg.Chosen;
        };
        hooks.purge = [](const std::string& c) {
            // The port is looked up when the hook runs, not when it is installed, so a purge
            // command installed later is still found.
            const ManagerCommandPort& p = CurrentManagerCommandPort();
            if (!p.purge) {
                ShowNotReady("무관자료삭제");
                return;
            }
            ManagerTarget target;
            target.code = c;
            target.level = 2;
            p.purge(target);
        };
        return RunImport(mode, source, code, folder, hooks);
    };
    SetProjectRunPort(std::move(run));
}

} // namespace vyn
