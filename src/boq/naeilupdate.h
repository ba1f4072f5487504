#pragma once
// Bulk update from another open project: the selected list items of a bill,
// unit-price analysis or equipment-cost analysis take every field both
// tables share from the same item of the source project, with their lines
// (lines the source lacks are deleted, lines only the source has are
// added); selected detail lines are overwritten one by one. Keys either
// project lacks go to the error list, "UpdateErr.Txt" and the window
// "일괄갱신".
//
// The dialog TFM_NaeIlUpdate (boq/gui/naeilupdatedlg.h) is a thin form over
// this state.

#include <string>
#include <vector>

#include "core/projservices.h"

namespace vyn {

class TProjInfo;

struct TNaeIlUpdateState {
    TProjInfo* project = nullptr; // the project updated
    KeyList* keys = nullptr;
    int codeClass = 0;
    std::vector<std::string> projects; // the other open projects, by slot
    int done = 0;
    bool close = false; // the dialog closes: updated, or the question cancelled
};

// Stores the arguments and lists the other open projects; false (after
// its warning) when fewer than two projects are open.
bool InitNaeIlUpdate(TNaeIlUpdateState& s, TProjInfo& project, KeyList& keys, int codeClass);
// The other open projects an update can come from, in slot order; false
// after "갱신해올 프로젝트가 없습니다." when fewer than two projects are open.
bool UpdateSourceProjects(const TProjInfo& project, std::vector<std::string>& projects);
// The start of a bulk update: the error list emptied, then the question
// "일괄갱신 작업을 진행하겠습니다." (OK, Cancel the default); true on OK.
bool ConfirmBulkUpdate();
// The end: collected errors written to "UpdateErr.Txt" and shown under
// "일괄갱신", the list emptied.
void ReportBulkUpdateErrors();
// "내역서 일괄갱신", "일위대가 일괄갱신" or "중기사용료 일괄갱신".
std::string NaeIlUpdateCaption(int codeClass);
// OK with the chosen project code: asks first (false on Cancel, nothing
// changed), refuses a project that is not open (false), else updates every
// key, writes and shows the errors, done := 1, true.
bool RunNaeIlUpdate(TNaeIlUpdateState& s, const std::string& projectCode);

} // namespace vyn
