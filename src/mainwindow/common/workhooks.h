#pragma once
// The windows and runs of other subsystems that the work window and the main
// window start, as one table of hooks the program entry fills (as it fills
// the start-up hooks). An empty entry shows the command's caption followed by
// ": 준비 중인 기능입니다." in the status bar and does nothing else; tests
// install fakes.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/projservices.h"

namespace vyn {

class TProjInfo;

struct WorkHooks {
    // The whole-project amount calculation (options dialog, phases with
    // progress and cancel, error file). May throw.
    std::function<void(TProjInfo& project)> calculateWholeProject;
    // The BOR ("BOR") or BOW ("BOW") run over a whole project; errors go to
    // CalcErrorList; a BOR run fills LumpSumList. May throw.
    std::function<void(TProjInfo& project, const std::string& mode, bool showErrors)> runBorBowCalc;
    // The formula library editor, shown modally and opened on startCode.
    std::function<void(const std::string& startCode)> formulaEditor;
    // The work-macro editor shown modally: lines put into its text first
    // (the work folder's Macro.Txt), then the project, the selected keys and
    // the job it runs over.
    std::function<void(const std::vector<std::string>& lines, TProjInfo* project,
                       const KeyList& selection, int job)>
        macroEditor;
    // The recent-positions dialog shown modally: the chosen recent entry, or
    // nothing when none was chosen.
    std::function<std::optional<std::string>()> recentPositions;
};

// Captions of the commands behind the hooks, for the not-ready notice.
inline constexpr const char* CaptionWholeCalc = "전체금액/수량 계산";
inline constexpr const char* CaptionBorCalc = "소요자원(BOR)계산";
inline constexpr const char* CaptionBowCalc = "소요공종(BOW)계산";
inline constexpr const char* CaptionFormulaEditor = "공식";
inline constexpr const char* CaptionMacroEditor = "매크로";
inline constexpr const char* CaptionRecentPositions = "이전작업전환";

// Installs the hooks (a copy is kept) and returns the previous ones.
WorkHooks SetWorkHooks(WorkHooks hooks);
const WorkHooks& CurrentWorkHooks();

} // namespace vyn
