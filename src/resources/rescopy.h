#pragma once
// Deleting the selected material, labour and expense codes of a project and
// copying selected codes from one open project into another.
//
// A copy writes, per code, the fields the copy conditions choose: one set for
// codes new in the target, another for codes the target already has. Labour
// and expense conditions come from the copy-condition dialog (DbCdt below),
// material conditions through the material condition port, which the price
// database subsystem fills.
//
// Safety: every check that can refuse (source kind, empty selection, same
// project, conditions) runs before the first write. A row that cannot be
// written (held by another user, a failed write) becomes a record of the
// error list with the code's class and the run goes on; after the run a
// non-empty list goes to "CopyErr.Txt" in the work folder and to the error
// list window under "복사", and the list is emptied.

#include <functional>
#include <string>

#include "core/projservices.h"

namespace vyn {

class TProjInfo;

// ---- deletes ----

// Asks "선택된 데이타를 삭제하시겠습니까?"; anything but Yes answers false and
// deletes nothing. Otherwise marks the record of every key found deleted
// (the table is not packed; lines using the codes are left alone), adds one
// to `deleted` per record and answers true. Keys not found are passed over.
bool DeleteSelectedMaterials(TProjInfo& project, const KeyList& keys, int& deleted);
bool DeleteSelectedLabour(TProjInfo& project, const KeyList& keys, int& deleted);
bool DeleteSelectedExpenses(TProjInfo& project, const KeyList& keys, int& deleted);

// ---- copy conditions ----

// What a copy writes: S* for codes new in the target, U* for codes it has.
// Page is the five price-book slots of materials.
struct CopyConditions {
    bool SDes = true, SSize = true, SPage = true, SP1 = true, SP2 = false, SP3 = false;
    bool UDes = false, USize = false, UPage = true, UP1 = true, UP2 = false, UP3 = false;
};

// State of the copy-condition dialog: inputs set by InitCopyCondition, the
// answers by Ok/Continue/Cancel. It outlives the dialog; Continue stays set
// until its user clears it.
struct DbCdtState {
    std::string Kind; // "LADB", "EQDB" or "MADB"
    bool UpdateOnly = false;
    bool OfferContinue = false;
    bool Done = false;
    bool Continue = false;
    CopyConditions Options;
};
extern DbCdtState DbCdt;

// Stores the inputs; always true.
bool InitCopyCondition(const std::string& kind, bool updateOnly, bool offerContinue);
// Column captions of the dialog by kind (new, existing); other kinds keep
// "신규노임" / "갱신노임".
std::pair<std::string, std::string> CopyConditionCaptions(const std::string& kind);
// "확 인": the options taken, Done set. "계속적용": the same and Continue set.
// "취 소" (or the frame): Done cleared.
void CopyConditionOk(const CopyConditions& options);
void CopyConditionContinue(const CopyConditions& options);
void CopyConditionCancel();

// Shows the labour/expense dialog modally after InitCopyCondition; answers
// DbCdt.Done. Installed by the program; empty: the not-ready notice, false.
using CopyConditionDialog = std::function<bool()>;
CopyConditionDialog SetCopyConditionDialog(CopyConditionDialog dialog);

// The material condition dialog (update-only flag in; the twelve conditions
// out; true when confirmed). Empty until the price database subsystem
// installs it: material copies then give "복사/갱신 조건: 준비 중인 기능입니다."
// and copy nothing.
using MaterialConditionPort = std::function<bool(bool updateOnly, CopyConditions& out)>;
MaterialConditionPort SetMaterialConditionPort(MaterialConditionPort port);
inline constexpr const char* CaptionMaterialCondition = "복사/갱신 조건";

// ---- copies ----

// The copy source as the panels fill it: project, the selection (codes
// padded to 12) and the table the rows come from ("MCODE", "LCODE",
// "GCODE", "FILE1", "FILE2", "QCODE", "JLME" or "" for nothing selected).
struct ResourceCopySource {
    TProjInfo* Proj = nullptr;
    KeyList* SelectList = nullptr; // sorted by the copy
    std::string TableName;
};

// Copies the selection into `target`. False, with a message and nothing
// written, for rows of another table ("내역은 복사할 수 없습니다." for bill
// rows), an empty selection, the same project or declined conditions. True
// when the run went to its end (rows that could not be written are in
// "CopyErr.Txt").
bool CopySelectedMaterialsToProject(const ResourceCopySource& source, TProjInfo& target);
bool CopySelectedLabourToProject(const ResourceCopySource& source, TProjInfo& target);
bool CopySelectedExpensesToProject(const ResourceCopySource& source, TProjInfo& target);

// Rows counted by the last copy run.
struct CopyRunCounts {
    int copied = 0;  // new codes written
    int updated = 0; // existing codes written
    int failed = 0;  // rows that went to the error list
};
const CopyRunCounts& LastCopyCounts();

// ---- equipment-cost base data (JLME) ----

// The delete above on the project's JLME.DBF.
bool DeleteSelectedJLme(TProjInfo& project, const KeyList& keys, int& deleted);

// The pull's ten conditions: S* for codes new in the target, U* for codes
// it has; P1..P3 are the kind's three prices. All on when asked.
struct JLmeConditions {
    bool SDes = true, SSize = true, SP1 = true, SP2 = true, SP3 = true;
    bool UDes = true, USize = true, UP1 = true, UP2 = true, UP3 = true;
};
// Shows the condition dialog for the kind ("MA", "LA", "EQ") with `out` as
// the starting flags; true with the flags when confirmed. Installed by the
// program; empty: the not-ready notice and nothing copied.
using JLmeConditionDialog = std::function<bool(const std::string& kind, JLmeConditions& out)>;
JLmeConditionDialog SetJLmeConditionDialog(JLmeConditionDialog dialog);
// Column captions of the dialog by kind (new, existing).
std::pair<std::string, std::string> JLmeConditionCaptions(const std::string& kind);

// Copies the JLME rows of the keys (sorted by the copy) from source into
// target under the conditions: F_CODE, F_SCODE and F_BIGO always, F_DES and
// F_SIZE and each of the kind's prices by its flag, F_QUNIT only with a
// price; nothing else. False, with a message and nothing written, for an
// empty list ("선택된 데이타가 없습니다."), the same project ("동일한
// 프로젝트로 복사할 수 없습니다.") or declined conditions. Rows that cannot be
// written go to the error list as the other copies do.
bool CopySelectedJLmeToProject(TProjInfo& target, TProjInfo& source, KeyList& keys,
                               const std::string& kind, int& added, int& updated);

} // namespace vyn
