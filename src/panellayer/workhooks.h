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
    // progress and cancel, error file); `showFigures` as the run's own
    // (CalculateWholeProject): the caller's rows read again before the
    // run's notice. May throw.
    std::function<void(TProjInfo& project, const std::function<void()>& showFigures)>
        calculateWholeProject;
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

    // ---- windows of the main menu ----
    // The project manager, modal.
    std::function<void()> projectManager;
    // The report window on a project, modal.
    std::function<void(TProjInfo& project)> reportWindow;
    // Project information: -1 when the dialog could not be prepared (it is
    // closed unshown), 0 when nothing changed, 1 when the project changed
    // (newCode: its code now).
    std::function<int(TProjInfo& project, std::string& newCode)> projectInfo;
    // The equipment-cost calculation basis, the project's global variables
    // and the equipment-cost base data, modal (each prepares itself first
    // and stays closed when it cannot).
    std::function<void(TProjInfo& project)> equipmentBasis;
    std::function<void(TProjInfo& project)> globalVariables;
    std::function<void(TProjInfo& project)> equipmentBaseData;
    // An open equipment-cost base-data window shows the code: false when the
    // window is not open.
    std::function<bool(int job, const std::string& key)> equipmentBaseGoto;
    // The cost summary sheet built from a bill list item (its code).
    std::function<void(TProjInfo& project, const std::string& listCode)> costSummary;
    // Price-database registers and user books, modal.
    std::function<void()> labourDbRegister;
    std::function<void()> labourUserDb;
    std::function<void()> materialDbRegister;
    std::function<void()> materialUserDb;
    // Close the parent-code list or the sort view when it is open: false
    // when it was not open.
    std::function<bool()> closeUseList;
    std::function<bool()> closeSortView;
};

// Captions of the commands behind the hooks, for the not-ready notice.
inline constexpr const char* CaptionWholeCalc = "전체금액/수량 계산";
inline constexpr const char* CaptionBorCalc = "소요자원(BOR)계산";
inline constexpr const char* CaptionBowCalc = "소요공종(BOW)계산";
inline constexpr const char* CaptionFormulaEditor = "공식";
inline constexpr const char* CaptionMacroEditor = "매크로";
inline constexpr const char* CaptionRecentPositions = "이전작업전환";
inline constexpr const char* CaptionProjectManager = "프로젝트 관리";
inline constexpr const char* CaptionReportWindow = "보고서 작성";
inline constexpr const char* CaptionProjectInfo = "프로젝트 정보";
inline constexpr const char* CaptionEquipmentBasis = "중기사용료 산출기초";
inline constexpr const char* CaptionGlobalVariables = "프로젝트 전역변수";
inline constexpr const char* CaptionEquipmentBaseData = "중기기초자료";
inline constexpr const char* CaptionCostSummary = "총괄집계장";
inline constexpr const char* CaptionLabourDbRegister = "노임DB 등록";
inline constexpr const char* CaptionLabourUserDb = "사용자 노임DB 편집";
inline constexpr const char* CaptionMaterialDbRegister = "자재DB 등록";
inline constexpr const char* CaptionMaterialUserDb = "사용자 자재DB 편집";

// Installs the hooks (a copy is kept) and returns the previous ones.
WorkHooks SetWorkHooks(WorkHooks hooks);
const WorkHooks& CurrentWorkHooks();

} // namespace vyn
