#pragma once
// The price-database windows the material, labour and expense panels open:
// one table of entries the price-database layer installs. An empty entry
// shows the command's caption followed by ": 준비 중인 기능입니다." in the
// status bar and answers false, so the panel leaves its rows alone.

#include <cstdint>
#include <functional>
#include <string>

#include "core/projservices.h"

namespace vyn {

class TProjInfo;

struct PriceDbPort {
    // The material price-database window on the project with the panel's
    // selection (mode 0 from the code panels, 1 from the equipment-cost base
    // data, writing JLME.DBF), modal: true when it changed rows.
    std::function<bool(TProjInfo& project, const KeyList& selection, int mode)> materialDb;
    // The labour price-database window, as materialDb.
    std::function<bool(TProjInfo& project, const KeyList& selection, int mode)> labourDb;
    // The bulk price update of the selected codes of table 6, 7 or 8: true
    // when it updated.
    std::function<bool(TProjInfo& project, const KeyList& selection, int tableIndex)> bulkUpdate;
    // The bulk price update of the selected JLME.DBF codes of one kind
    // ("MA", "LA", "EQ"): true when it updated.
    std::function<bool(TProjInfo& project, const KeyList& selection, const std::string& jlmeKind)>
        bulkUpdateJLme;
    // The applied-price update of the selected materials: true when it updated.
    std::function<bool(TProjInfo& project, const KeyList& selection)> appliedPriceUpdate;
    // The facility-material code call for the selection of table 8: true
    // when it changed rows.
    std::function<bool(TProjInfo& project, const KeyList& selection, int tableIndex)> facilityCodes;
    // The material price comparison sheet of one MCODE record: true when it
    // could be prepared and was shown (it may have written the table).
    std::function<bool(TProjInfo& project, uint32_t recNo)> materialBook;
};

// Captions of the entries, for the not-ready notice.
inline constexpr const char* CaptionMaterialDb = "DB호출";
inline constexpr const char* CaptionLabourDb = "DB호출";
inline constexpr const char* CaptionBulkUpdate = "일괄갱신";
inline constexpr const char* CaptionAppliedPriceUpdate = "적용단가갱신";
inline constexpr const char* CaptionFacilityCodes = "시설자재코드호출";
inline constexpr const char* CaptionMaterialBook = "자재조서";

// The installed entries; returns the ones replaced (tests put them back).
const PriceDbPort& ResPriceDbPort();
PriceDbPort SetPriceDbPort(PriceDbPort port);

// Run an entry, or give the not-ready notice and answer false.
bool RunMaterialDb(TProjInfo& project, const KeyList& selection, int mode);
bool RunLabourDb(TProjInfo& project, const KeyList& selection, int mode);
bool RunBulkUpdate(TProjInfo& project, const KeyList& selection, int tableIndex);
bool RunBulkUpdateJLme(TProjInfo& project, const KeyList& selection, const std::string& jlmeKind);
bool RunAppliedPriceUpdate(TProjInfo& project, const KeyList& selection);
bool RunFacilityCodes(TProjInfo& project, const KeyList& selection, int tableIndex);
bool RunMaterialBook(TProjInfo& project, uint32_t recNo);

} // namespace vyn
