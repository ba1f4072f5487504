#pragma once
// The windows of other subsystems that the bill panel's commands open, as
// ports the program fills at start-up (main.cpp) and tests answer. An unset
// port makes its command say "…: 준비 중인 기능입니다." and do nothing else.
//
// Related seams kept elsewhere: the memo editor is TSanEditor
// (boq/saneditor.h, registered by the memo subsystem), the take-off
// counterpart of the related-code copy (CopySubCodesByMode) is the
// TakeOffSubCopy of boq/subcopy.h, and the auxiliary window has its own port.

#include <functional>
#include <optional>
#include <string>

#include "core/projservices.h"

namespace vyn {

class TProjInfo;

struct NaePorts {
    // The parent-code list (TFM_UseList), modeless: project, class, code and
    // the caption text. Resource windows.
    std::function<void(TProjInfo& project, int codeClass, const std::string& code,
                       const std::string& caption)>
        useList;
    // The sort view (TFm_Sort), modeless. Resource windows.
    std::function<void(TProjInfo& project, int codeClass)> sortView;
    // The BOR and BOW views of one code (TFM_BorView, TFM_BowView): each
    // checks its result table (saying so when it is missing) and is shown
    // modally. Resource and work-type aggregation.
    std::function<void(TProjInfo& project, const std::string& code, const std::string& title)>
        borView;
    std::function<void(TProjInfo& project, const std::string& code, const std::string& title)>
        bowView;
    // The simple list print (TFM_MPrint), modal: project, start code padded to
    // 12, list kind 1 bill, 2 unit-price analysis, 3 equipment cost. Reports.
    std::function<void(TProjInfo& project, const std::string& startCode, int listKind)> simplePrint;
    // The facility-code call (TFm_SICodecall), modal over the selection and
    // the target table index: true when it changed something. Price
    // databases.
    std::function<bool(TProjInfo& project, KeyList& selection, int tableIndex)> facilityCodes;
    // The take-off variable dialog (TFM_QCodeCall): lists the variables of a
    // take-off code (its own message when it cannot), shown modally; the
    // chosen text ("CODE.VAR") or nothing. Quantity take-off.
    std::function<std::optional<std::string>(TProjInfo& project, const std::string& code)>
        quantityVariables;
};

// Captions of the commands behind the ports, for the not-ready notice.
inline constexpr const char* CaptionUseList = "부모코드찾기";
inline constexpr const char* CaptionSortView = "데이타 정렬";
inline constexpr const char* CaptionBorView = "소요자원(BOR)보기";
inline constexpr const char* CaptionBowView = "소요공종(BOW)보기";
inline constexpr const char* CaptionSimplePrint = "간이인쇄";
inline constexpr const char* CaptionFacilityCodes = "DB호출";
inline constexpr const char* CaptionQuantityVariables = "수량산출 변수";

// Installs the ports (a copy is kept) and returns the ones replaced.
NaePorts SetNaePorts(NaePorts ports);
const NaePorts& CurrentNaePorts();

} // namespace vyn
