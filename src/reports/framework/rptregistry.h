#pragma once
// The report entries by code. A report unit registers the entry of each of
// its codes once at start-up:
//
//     RegisterRptEntry("RPTA01", RunRptA01);
//
// An entry takes the project, the work folder (RPTUSE.DBF), the report name
// and a mode: kRptBuild builds from the working memo and previews, kRptView
// re-opens the saved table of that name and previews it. The report window
// and the option dialog call RunRptEntry; an unregistered code builds
// nothing and says "<title>: 준비 중인 기능입니다.". Re-opening a code with no
// entry shows the saved table all the same (OpenSavedRptReport: every
// entry's view mode is that).
//
// Pages reach the screen through one previewer the program installs
// (ShowRptPreview); the cover page and approval sheet hand their own page
// painters to the same previewer.

#include <functional>
#include <string>
#include <string_view>

namespace vyn {
class TProjInfo;
class TVynTable;
} // namespace vyn

namespace vyn::rpt {

class TRptRun;

inline constexpr int kRptView = 0;
inline constexpr int kRptBuild = 1;

using RptEntry = std::function<bool(TProjInfo& project, const std::string& workDir,
                                    const std::string& name, int mode)>;

// Registers (or replaces; an empty entry removes) the entry of a code
// (upper-cased; "RptA01" and "RPTA01" are the same).
void RegisterRptEntry(std::string_view code, RptEntry entry);
bool HasRptEntry(std::string_view code);
// Calls the code's entry: false when it failed or there is none.
bool RunRptEntry(std::string_view code, TProjInfo& project, const std::string& workDir,
                 const std::string& name, int mode);

// The project's folder on this system (where its Report folder is).
std::string RptProjectFolder(const TProjInfo& project);

// Opens project's Report/<name>.DBF, takes its layout from F_INIT and shows
// it in the preview; false after the message when it cannot be used.
bool OpenSavedRptReport(TProjInfo& project, const std::string& name);

// The previewer: shows an opened run (its pages open) and returns when the
// preview closes. Without one (headless) nothing is shown and false returned.
using RptPreviewer = std::function<bool(TRptRun& run)>;
RptPreviewer SetRptPreviewer(RptPreviewer previewer);
bool ShowRptPreview(TRptRun& run);

} // namespace vyn::rpt
