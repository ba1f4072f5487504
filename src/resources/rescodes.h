#pragma once
// The material, labour and expense code panels without widgets: the per-kind
// table, the grid columns, the typing and commit rules of a cell, the
// code-system letter and text, and the small decisions of their commands.
//
// Texts are CP949 bytes; limits count bytes and never split a character.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/status.h"

namespace vyn {

class TProjInfo;
class TVynTable;

enum class ResKind { Material, Labour, Expense };

// What a grid column of a code panel holds.
enum class ResColRole { Code, Letter, SCode, Des, Size, Unit, Price, Bigo };

struct ResColumn {
    const char* caption;
    int width;
    ResColRole role;
    const char* field; // table field ("" for the letter column)
    int set = 0;       // price columns: price set 1..3
};

struct ResKindInfo {
    ResKind kind;
    const char* tableName; // "MCODE", "LCODE", "GCODE"
    int tableIndex;        // 6, 7, 8
    int codeClass;         // 3, 4, 5 (grid Kind and job number)
    const char* letter;    // "M", "L", "G"
    const char* appliedField;
    bool letterColumn;
    int helpContext;
    int bulkHelpContext;
    int stripFontSize;
    const char* startKey;  // the sub-window's start key for an empty row
    const char* priceKind; // unit-price switch kind
    const char* priceCopyCaption;
    const char* noSelection;        // ChangeCode, BulkUpdate, CopyUnitPrice
    const char* noCurrentCode;      // ShowUseList
    std::vector<ResColumn> columns; // grid columns 1.. (column 0 is "S")
};

const ResKindInfo& ResKindOf(ResKind kind);
// The kind of a table name or a code class; false for anything else.
bool ResKindOfTable(std::string_view tableName, ResKind& out);
bool ResKindOfClass(int codeClass, ResKind& out);

// The column of a logical grid index (1..); nullptr for 0 and past the end.
const ResColumn* ResColumnAt(ResKind kind, int col);
// Logical index of the first column with the role (and set for prices); 0 when none.
int ResColumnIndex(ResKind kind, ResColRole role, int set = 1);
// Bytes a cell takes while typed: code 12, facility code 11, name, size and
// remark 40, unit 6; 0 for the letter and price columns.
size_t ResColumnLimit(ResColRole role);

// The applied price set of the project for the kind: 2 and 3 as stored,
// anything else 1.
int AppliedPriceSet(const TProjInfo& project, ResKind kind);

// ---- code systems ----

struct CodeSystemFields {
    std::string code, code1, code2, scode, scode1; // as stored (blank-padded)
};
// "J", "U" or "" (material and labour; the expense panel has no letter).
std::string CodeSystemLetter(ResKind kind, const CodeSystemFields& f);
// The text above the price strip.
std::string CodeSystemText(ResKind kind, const CodeSystemFields& f);

// ---- typing ----

// The editor's text after a change: `text` with the caret at byte `caret`.
struct EditFix {
    std::string text;
    size_t caret = 0;
    bool changed = false;
};
// Over-long text loses the characters just typed (before the caret) until it
// fits; a code is upper-cased then. A code whose first letter is not the
// kind's shows the kind's prefix warning and loses that letter. A price keeps
// only its number characters.
EditFix FixEditText(ResKind kind, int col, std::string_view text, size_t caret);
// The same for a code cell (codeLetter: the letter codes begin with) or a
// text cell (nullptr) of `limit` bytes.
EditFix FixTypedCell(std::string_view text, size_t caret, size_t limit, const char* codeLetter);

// ---- commit ----

enum class CommitAction {
    Written,  // written; re-read the window from its top row
    Refused,  // nothing written; the cell gets its old text (emptied on an added row)
    Dropped,  // nothing written; re-read the window from its top row
    Appended, // a record added; show `code` on the edited row
};

struct CommitResult {
    CommitAction action = CommitAction::Refused;
    bool reopenEditor = false;
    std::string code; // Appended: the new code
    // A refused price: the reopened editor keeps the typed text for the
    // user to correct in place.
    bool keepTyped = false;
};

// Commits the typed text of a cell. recNo is the row's record (0: a row added
// in the grid, not in the table yet). Every check runs before the record is
// touched; refusals show their message.
CommitResult CommitResField(TProjInfo& project, ResKind kind, int col, uint32_t recNo,
                            const std::string& text);
// The record when it is there and not deleted.
bool GoRecord(TVynTable& t, uint32_t recNo);
// Whether a record of the table has the code (the table is put back). A
// row that cannot be read back is told and answers true: nothing is
// written on the row the table then stands on.
bool CodeExists(TVynTable& t, const std::string& code);
// The same, none (told: the file and why) when the row the table stood on
// cannot be read back, so that nothing is written there.
std::optional<bool> FindCode(TVynTable& t, const std::string& code);
// Adds a record holding `code`; a write that fails takes the record away
// again (marked deleted when it cannot be blanked), so no blank row is left.
// Answers the failed step's status.
xbase::Status AppendCodeRow(TVynTable& t, const std::string& code);

// ---- commands ----

// The slot "+" (next) or "-" (previous) reaches from `slot` (1..7); codes
// are the slots' project codes (blank: no project).
int NextProjectSlot(const std::array<std::string, 7>& codes, int slot, char dir);

// The quarter of the grid a drop point falls in: "TL", "TR", "BL", "BR",
// split at the grid's centre.
std::string DropQuadrant(int x, int y, int left, int top, int width, int height);
// Slot of a project button ("C_Pnl_Sel3" → 3); 0 for other names or captions.
int ProjectButtonSlot(std::string_view name, std::string_view caption);

} // namespace vyn
