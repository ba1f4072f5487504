#include "reports/framework/rptregistry.h"

#include <map>

#include "core/projinfo.h"
#include "panellayer/statusnotice.h"
#include "reports/framework/rptcatalog.h"
#include "reports/framework/rptengine.h"

namespace vyn::rpt {

namespace {

std::string Key(std::string_view code) {
    std::string k(code.substr(0, 6));
    for (char& c : k)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return k;
}

std::map<std::string, RptEntry>& Entries() {
    static std::map<std::string, RptEntry> entries;
    return entries;
}

RptPreviewer& Previewer() {
    static RptPreviewer previewer;
    return previewer;
}

} // namespace

void RegisterRptEntry(std::string_view code, RptEntry entry) {
    if (entry)
        Entries()[Key(code)] = std::move(entry);
    else
        Entries().erase(Key(code));
}

bool HasRptEntry(std::string_view code) {
    return Entries().count(Key(code)) != 0;
}

bool RunRptEntry(std::string_view code, TProjInfo& project, const std::string& workDir,
                 const std::string& name, int mode) {
    auto it = Entries().find(Key(code));
    if (it != Entries().end()) return it->second(project, workDir, name, mode);
    if (mode == kRptView) return OpenSavedRptReport(project, name);
    std::string title = GetRptTitle(code);
    ShowNotReady(title.empty() ? Key(code) : title);
    return false;
}

bool OpenSavedRptReport(TProjInfo& project, const std::string& name) {
    TRptRun run;
    if (!run.OpenPages(RptFolder(RptProjectFolder(project)), name)) return false;
    bool shown = ShowRptPreview(run);
    run.ClosePages();
    return shown;
}

RptPreviewer SetRptPreviewer(RptPreviewer previewer) {
    RptPreviewer old = std::move(Previewer());
    Previewer() = std::move(previewer);
    return old;
}

bool ShowRptPreview(TRptRun& run) {
    if (!Previewer()) return false;
    return Previewer()(run);
}

} // namespace vyn::rpt

namespace vyn::rpt {

std::string RptProjectFolder(const TProjInfo& project) {
    return project.ProjPath.empty() ? project.Dir : project.ProjPath;
}

} // namespace vyn::rpt
