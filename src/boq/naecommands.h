#pragma once
// The bill panel's commands without widgets: which project the next and
// previous commands go to, where a go-to puts a line, the Copy command's own
// copy of the keys and the paste that hands it to the copy engine, the code a
// pick from the auxiliary window commits, the lump-sum posting with its
// errors in "GitaErr.Txt", the code list of the child-line copy, the rows a
// condition select marks, and every command's preconditions and refusal
// texts as data. The panel (boq/gui/naecommands.cpp) is a thin layer over
// these.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "boq/itemcopy.h"
#include "core/projservices.h"
#include "platform/msgbox.h"

namespace vyn {

class TProjInfo;
class TVynTable;

// ---- preconditions and refusals ----

// What a command needs before it runs.
enum NaeNeeds : unsigned {
    NeedsNothing = 0,
    NeedsMode = 1,            // row-select mode or the in-place editor closed
    NeedsDataRow = 2,         // the current row holds data
    NeedsListSelection = 4,   // a selection of list items
    NeedsSelection = 8,       // a selection of any rows
    NeedsDetailRow = 16,      // the current row is a detail line
    NeedsBillOrAnalysis = 32, // job N or H
    NeedsEditorClosed = 64,   // the in-place editor is closed
    NeedsNotComparing = 128,  // not in comparison mode
    NeedsListOrDetail = 256,  // a list row or a detail line (else nothing)
};

struct NaeCommandRule {
    const char* command; // the panel operation
    const char* caption; // its menu caption (the not-ready notice uses it)
    const char* gridKey; // its key in the grid ("" when none)
    unsigned needs;      // NaeNeeds bits
    const char* refusal; // the text shown when the precondition fails ("" none)
    MsgKind refusalKind; // its box
};

// Every command of the bill panel, in menu order.
const std::vector<NaeCommandRule>& NaeCommandRules();
// The rule of a command (nullptr for an unknown name).
const NaeCommandRule* NaeCommandRuleOf(std::string_view command);
// Shows the command's refusal (nothing when it has none).
void RefuseNaeCommand(std::string_view command);

// Texts shared with the panel.
inline constexpr const char* ScreenSetupText = "화면설정을 하십시오.";
// Ctrl+Q on a line whose amounts come from its child code, not a memo.
inline constexpr const char* MemoLineRefusalText =
    "이 내역에는 산출근거를 작성하지 않습니다.\r"
    "금액은 하위코드의 단가에서 계산됩니다.\r\r"
    "산출근거는 목록과 공식(F) 내역, 그리고 단가산출·별표·중기 목록의 내역에서 "
    "작성합니다.";
inline constexpr const char* MemoDisplayQuestion =
    "산출근거를 작성하려면 하단화면을 설정해야 합니다.\n\n설정하시겠습니까?";
inline constexpr const char* BorRefusalText =
    "소요자원(BOR) 집계는 내역서및 일위대가 코드에서 볼수 있습니다.";
inline constexpr const char* BowRefusalText =
    "소요공종(BOW) 집계는 내역서및 일위대가 코드에서 볼수 있습니다.";
inline constexpr const char* ChildCopyBlankText = "현재위치에 하위코드복사할 코드가 없습니다.";
inline constexpr const char* LumpSumEquipmentText = "중기사용료는 금액계상을 할 수 없습니다.";
inline constexpr const char* LumpSumListText = "내역선택만 실행이 가능합니다.";
inline constexpr const char* LumpSumLineText = "내역에서만 가능합니다.";

// ---- the current row ----

// What the commands need of a row of the panel's buffer.
struct NaeRowRef {
    std::string source; // "FILE2" list item, "FILE1" detail line, "" no data
    std::string code;   // the item's code
    int seq = 0;        // a detail line's Seq
    std::string child;  // a detail line's child code
    std::string des, size;
    uint32_t recNo = 0;
};
// A detail line's key (code padded to 12 and Seq right-aligned in 5), a list
// row's code padded to 12, "" for a row without data.
std::string RowKeyOf(const NaeRowRef& row);

// ---- next and previous project ----

// The slot "+" (next) or "-" (previous) goes to from `slot`: the open
// projects fill slots 1..OpenProjectCount and the walk cycles through them.
// 0 when it stays (a single project, none open).
int NextProjectSlot(int slot, std::string_view dir);

// ---- go to ----

// The grid row at which a go-to puts `key`: for a detail key (longer than
// 12) its line's place under the item's list row (the item's row 1, its
// first line 2 ...), 1 when the grid shows fewer rows; 1 for a list key.
int GotoRowOfKey(TVynTable& detail, const std::string& key, int gridRows);

// ---- copy and paste ----

// The keys the Copy command took: the source of every paste until the next
// Copy, whatever the selection does meanwhile.
extern KeyList CopyKeys;
// Records the Copy command's source in CopyInfo with a copy of `keys`
// (TableName only when there are keys).
void RecordCopySource(TProjInfo* project, const KeyList& keys, const std::string& table,
                      TVynGrid* grid, int codeClass);
// A paste: DragInfo := CopyInfo over a fresh copy of CopyKeys, DropInfo :=
// target, then DropCopyRows; the same source stays ready for the next paste.
bool PasteCopySource(const TDropInfo& target, int col, int row);

// ---- picks of the auxiliary window ----

// A pick key: slot digit, class digit, the code padded to 12 (a detail
// line's Seq may follow).
struct PickKey {
    int slot = 0;
    int codeClass = 0;
    std::string code; // trimmed
};
std::optional<PickKey> ParsePickKey(const std::string& key);
// The child-code column: a code picked from another project than `project`
// is copied in first (without related codes). Answers the code to commit,
// nothing for a key that cannot be read or a copy that fails.
std::optional<std::string> TakeChildPick(TProjInfo& project, int codeClass,
                                         const std::string& pickKey);
// The take-off column: the take-off variable dialog lists the variables of
// the code (picked or typed; a code that does not exist is said and no
// dialog opens); answers the chosen text ("CODE.VAR"), nothing when none was
// chosen or the dialog is not there yet (the not-ready notice).
std::optional<std::string> TakeQuantityCode(TProjInfo& project, const std::string& code);

// ---- lump-sum posting ----

// The keys a posting works on: the selection's (its first key must be a
// detail key), else the current detail line's. False after the refusal.
bool LumpSumKeys(int codeClass, const KeyList& selection, const NaeRowRef& current,
                 std::vector<std::string>& keys);
// F_INT1 of the first key's line ("T" when it is not found or blank).
std::string LumpSumInitialLetter(TVynTable& detail, const std::string& key);
// Writes `letter` ("M", "L", "E", "T") into F_INT1 of each found line but
// the lump-sum "G" lines and lines without a child, which become errors;
// errors go to "GitaErr.Txt" and the error window ("기타"). Answers the lines
// posted.
int PostLumpSumLines(TProjInfo& project, int codeClass, const std::vector<std::string>& keys,
                     const std::string& letter);

// ---- child-line copy ----

// The entries of the child-line copy: "J" (equipment cost) or "N" followed
// by a key. With a selection: its detail keys rebuilt from their found
// lines, its list keys as they are; without one the current row's key. False
// when the command ends (a row without data; a blank key after its warning).
bool ChildCopyEntries(TVynTable& detail, int codeClass, const KeyList& selection,
                      const NaeRowRef& current, std::vector<std::string>& entries);

// ---- condition select ----

struct ConditionChoice {
    bool all = false, ho = false, san = false;
    bool byExpression = false; // the table's filter, cleared afterwards
};
// Fills `keys` (emptied first) walking the list table or, with onDetail,
// the detail table; answers the SelectTable ("FILE2" or "FILE1").
std::string CollectByCondition(TVynTable& list, TVynTable& detail, bool onDetail,
                               const ConditionChoice& choice, KeyList& keys);

// ---- small rules ----

// BOR and BOW views refuse codes of resources, formulas and blank codes.
bool BorBowRefused(const std::string& code);
// A detail line opens the memo editor when its child begins with "F" or its
// item's F_TF is "F", "A" or "J"; a list row always does.
bool MemoEditorQualifies(const NaeRowRef& row, const std::string& itemTf);
// The code change needs list items selected.
bool ChangeCodeAllowed(const KeyList& selection);

// The parent-code list's start: code, class and caption text.
struct UseListStart {
    std::string code;
    int codeClass = 0;
    std::string caption;
};
std::optional<UseListStart> UseListStartOf(TProjInfo& project, int codeClass, const NaeRowRef& row);

} // namespace vyn
