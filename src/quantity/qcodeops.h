#pragma once
// Operations on whole take-off codes (QCODE rows) that are not editing:
// deleting a list of codes, copying codes into another open project with
// the take-off codes their memos refer to, fetching the referenced take-off
// codes a project lacks, the bulk update from another project (수량산출
// 일괄갱신) and the picker of a code's named quantities (수량산출 변수
// 불러오기). The forms in quantity/gui are thin layers over the states here.
//
// Safety: every refusal comes before the first write; every row goes
// through one engine run (boq/engineports.h), so the first failed write
// stops the operation with a message naming the code and the rows written.
// A source code whose memo cannot be read is never copied (nor used to
// overwrite): it is skipped and named to the user.

#include <string>
#include <vector>

#include "calc/qtymemo.h"
#include "core/projservices.h"

namespace vyn {

class TProjInfo;
class TEngineRun;

// Asks, then deletes every key found in QCODE (marked deleted); count
// grows by the rows deleted. False when the answer was not Yes or a delete
// failed. References to the codes are left as they are.
bool DeleteSelectedQCodes(TProjInfo& project, const KeyList& keys, int& count);

// The drop of take-off rows: DragInfo (source project, offered keys, table
// "QCODE") onto DropInfo's project. False without a message for another
// source table.
bool CopySelectedQCodesToProject(int col, int row, bool fromPanel);
// The same once the source table is known to be QCODE: refusals, the
// question "관련코드도  복사하시겠습니까?", the copy, "총 n개 복사되었습니다.".
bool CopySelectedQCodesInto();
// The same with the source, its offered keys and the target given.
bool CopyQCodesBetween(TProjInfo* source, const KeyList& keys, TProjInfo* target);
// The project-button drop of grid rows (the main window's hook): take-off
// rows (mark "QCODE") are copied here from DragInfo, other rows by the item
// engine.
void DropRowsOnProjectButton(TProjInfo& target, const std::string& sourceMark, int codeClass);

// Copies `code` from source into target where the target lacks it, with
// (withRelated) every take-off code the source's memos reach from it; only
// codes beginning with "Q" are written, every field both tables name. The
// work table is QCOPY.DBF. False when the work table cannot be made or a
// write failed.
// A failed write is said here, or, given the caller's `run`, kept there.
bool CopyQCodes(const std::string& code, TProjInfo& target, TProjInfo& source, bool showProgress,
                bool withRelated, int& count, TEngineRun* run = nullptr);
// Fetches the take-off codes the target's codes refer to and the target
// lacks: from `source` (when given and another project) or, automatic,
// from the first open project in slot order that has each; for every code
// of the list or (whole) for the whole QCODE table. A failed write is said
// here, or, given the caller's `run`, kept there for the caller to say.
bool CopySubCodesByMode(const std::vector<std::string>& codes, TProjInfo& target, TProjInfo* source,
                        int& count, bool automatic, bool whole, TEngineRun* run = nullptr);
// One code (or, whole, every code of the target) of the above; the work
// table is CopyAll.DBF. False, after the message naming the code, when a
// copy failed.
bool CopyAllCodes(const std::string& code, TProjInfo& target, TProjInfo* source, bool whole,
                  bool showProgress, int& count, bool withRelated);

// Fills the item engine's take-off copy and the child-code copy dialog's
// take-off class (call after the item engine's ports are installed).
void InstallTakeOffCopies();

// ---- bulk update (TFM_SurangIlUpdate) ----

struct TSurangIlUpdateState {
    TProjInfo* project = nullptr;      // the project updated
    std::vector<std::string> codes;    // the codes to update, as listed
    std::vector<std::string> projects; // the other open projects, by slot
    bool done = false;                 // the caller reloads
    bool close = false;                // the dialog closes
};
// Stores the arguments and lists the other open projects; false (after its
// warning) when fewer than two projects are open.
bool InitSurangIlUpdate(TSurangIlUpdateState& s, TProjInfo& project,
                        const std::vector<std::string>& codes);
// OK with the chosen project code: asks first (false on Cancel, close set),
// refuses a project that is not open (false, the dialog stays), else
// overwrites every code from the source, writes the errors to
// "UpdateErr.Txt" and shows them under "일괄갱신"; done and close set.
bool RunSurangIlUpdate(TSurangIlUpdateState& s, const std::string& projectCode);

// ---- variable picker (TFM_QCodeCall) ----

struct TQCodeCallState {
    TProjInfo* project = nullptr;
    std::string code;
    std::vector<QtyMemoLine> rows; // the named quantities shown, names not blank
    std::string result;            // code "." name
    bool done = false;
};
// Looks the code up and reads its named quantities; false after its warning
// when the code is missing or has none.
bool LoadVariables(TQCodeCallState& s, TProjInfo& project, const std::string& code);
// The row (0-based) chosen by double click or Enter.
void PickVariable(TQCodeCallState& s, int row);

} // namespace vyn
