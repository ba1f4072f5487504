#pragma once
// Field entry of the bill tree panel, headless: the rules applied while a
// cell is typed, which cells the grid may edit in place, and the commit of a
// list item's field or of the blank entry row over the job's tables. The
// panel turns an outcome into cursor moves, re-reads and editor state.

#include <cstdint>
#include <optional>
#include <string>

#include "boq/naerows.h"
#include "core/badinput.h" // ShowBadInput, the refusal of a typed number

namespace vyn {

class TProjInfo;
class TVynTable;
namespace xbase {
class Table;
}

enum class EntryRowKind { Entry, List, Detail };

EntryRowKind EntryRowKindOf(const AList& row);

// The code letter rule of a panel class: "A" bill, "H" unit-price
// analysis, "E" equipment cost.
const char* ClassCodeRule(int panelClass);

// ---- typing ----

struct TypingInput {
    BillCol col = bcCode;
    EntryRowKind row = EntryRowKind::Entry;
    int panelClass = 0;
    bool subWinOpen = false;
};

struct TypingResult {
    std::string text;
    int caret = 0;        // byte offset
    bool changed = false; // the editor's text must be replaced
    // The auxiliary window: shown at this code (a child or take-off code
    // typed while it is open) or opened for a pick.
    std::optional<std::string> subWinJob;
    bool openPick = false;
};

// Applies the typing rules to the editor's text after a change; caret is the
// byte offset after the character just typed. May show the core's code
// prefix message.
TypingResult ApplyTypingRules(const TypingInput& in, const std::string& text, int caret);

// ---- in-place editing ----

struct CellContext {
    EntryRowKind row = EntryRowKind::Entry;
    int panelClass = 0;
    int projectClassNo = 0; // 1 procurement office
    std::string lineCode;   // detail line: its item code
    std::string childCode;  // detail line: F_CODE1
    bool entryCodeBlank = true;
};

// Whether the grid refuses to edit the cell in place.
bool CellRefused(BillCol col, const CellContext& cell);

// ---- committing ----

struct CommitOutcome {
    bool ok = false;  // written, or nothing to write
    bool move = true; // the cursor may move on (MoveAfterCommit)
    bool reloadFromTop = false;
    std::string gotoKey;                 // the window is positioned on this key
    std::optional<std::string> cellText; // what the cell shows afterwards
    bool reopenEditor = false;
    // A refused number: the reopened editor keeps the typed text for the
    // user to correct in place (cellText is still the old text).
    bool keepTyped = false;
    bool toNameColumn = false; // after the numbering kind with Enter
};

// The job the commit works on.
struct CommitJob {
    TProjInfo* project = nullptr;
    int panelClass = 0;
    int detailIndex = 0; // nFile1
    int listIndex = 0;   // nFile2
    // Commit the child code even when unchanged (a pick from the auxiliary
    // window).
    bool forceCommit = false;
};

// One field of a list item (record recNo of the list table). `oldText` is
// the cell's text when the edit began.
CommitOutcome CommitListField(const CommitJob& job, uint32_t recNo, BillCol col,
                              const std::string& text, const std::string& oldText,
                              bool lastKeyEnter);
// One field of a detail line (record recNo of the detail table) other than
// its child code; `row` is the line's row-buffer entry, whose Seq, */S and
// unit prices follow what is written. Values of the unit-relation and other
// columns come from the top edit line as "$"-separated parts.
CommitOutcome CommitDetailField(const CommitJob& job, uint32_t recNo, BillCol col,
                                const std::string& text, const std::string& oldText, AList& row);
// The child code of a detail line: an unknown code is offered for
// registration (cancelling still assigns it), a found one is copied with the
// factors of its kind after the name question (and, for a formula replacing
// a line memo, the memo question).
CommitOutcome CommitChildCode(const CommitJob& job, uint32_t recNo, const std::string& text,
                              const std::string& oldText, AList& row);
// The table in which a detail line's material ('M'), labour ('L') or expense
// ('G') child is sought: the base data JLME in the equipment-cost class.
int ResourceTableOf(int panelClass, char kind);
// Puts a material line's unit repair on the detail table's current record,
// which is in edit: F_FORM follows the material's unit, agreeing units get
// F_QMOD and F_QVAL 1. Lines of other kinds are left alone.
bool PutMaterialRepair(const CommitJob& job, xbase::Table& line);

// The entry row: only its code/Seq column. itemAbove is the code of the row
// above (blank when none).
CommitOutcome CommitEntryRow(const CommitJob& job, BillCol col, const std::string& text,
                             const std::string& itemAbove);

// The status notice when the cursor passes over a cell that takes no typing.
inline constexpr const char* CellRefusedNotice =
    "이 칸에는 입력할 수 없습니다. 다음 칸으로 넘어갑니다.";

} // namespace vyn
