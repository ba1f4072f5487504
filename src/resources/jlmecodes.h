#pragma once
// The equipment-cost base data panel (JLME.DBF) without widgets: its three
// kinds, the grid columns of grid Kind 17, the "U" mark, the code-system
// text, the typing and commit rules of a cell, the window's status and the
// pull window's project slots.
//
// One table holds all three kinds; the kind's letter is the code's first
// character and the panel shows one kind at a time through a table filter.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "resources/rescodes.h"

namespace vyn {

class TProjInfo;
class TVynTable;

enum class JLmeKind { Material, Labour, Expense };

struct JLmeKindInfo {
    JLmeKind kind;
    const char* name;   // "MA", "LA", "EQ"
    const char* letter; // "M", "L", "G"
    const char* filter; // the table filter of the kind
    std::array<const char*, 3> prices;
    ResKind resKind;              // the resource kind with the same letter
    const char* tabCaption;       // the window's tab
    const char* findKind;         // "JMCODE", "JLCODE", "JGCODE"
    const char* priceCopyCaption; // unit-price copy
    const char* pullCaption;      // the pull window's caption
};

const JLmeKindInfo& JLmeKindOf(JLmeKind kind);
// "MA", "LA", "EQ" (trimmed, any case); false for anything else.
bool JLmeKindOfName(std::string_view name, JLmeKind& out);
// The kind of a code's first letter ("M", "L", "G", any case); false otherwise.
bool JLmeKindOfLetter(std::string_view code, JLmeKind& out);

// Logical columns of the grid (1..10; column 0 is the selection mark).
enum class JLmeCol { Code = 1, U, SCode, Des, Size, Unit, Price1, Price2, Price3, Bigo };
inline constexpr int JLmeColCount = 10;
// The table field of a column for the kind ("" for the "U" column and
// anything out of range).
std::string JLmeField(JLmeKind kind, int col);
// The role a column plays in the resource rules.
ResColRole JLmeRole(int col);

// "U" on a material or labour row whose F_CODE1 and F_CODE2 are both blank.
std::string JLmeUMark(JLmeKind kind, const CodeSystemFields& f);
// The code-system line under the price strip.
std::string JLmeCodeSystemText(JLmeKind kind, const CodeSystemFields& f);

// The typing fixes of a cell: code 12 with the kind's prefix rule, facility
// code 11, name, size and remarks 40, unit 6; a price that is no number is
// reduced to its number characters while it is typed.
EditFix FixJLmeEditText(JLmeKind kind, int col, std::string_view text, size_t caret);

// Commits the typed text of a cell of the project's JLME.DBF (recNo 0: a row
// added in the grid). A renamed code, when the user agrees, is renamed in
// the equipment-cost analyses only (their child codes and memos), never in
// bill items or unit-price analyses, and without renaming detail keys.
CommitResult CommitJLmeField(TProjInfo& project, JLmeKind kind, int col, uint32_t recNo,
                             const std::string& text);

// Sets the kind's filter on the table (it is dropped when the table reopens).
bool SetJLmeFilter(TVynTable& table, JLmeKind kind);

// ---- the window ----

// The three prices of a row for the strip: separators, zero blank.
std::array<std::string, 3> JLmePriceTexts(JLmeKind kind, TVynTable& table);
// Which price label is red: the project's applied column of the kind (1..3).
int JLmeRedPrice(const TProjInfo& project, JLmeKind kind);

// ---- the pull window ----

// The slot the source moves to from `from` with Tab ('+') or Shift+Tab
// ('-'): the next (previous) slot holding a project, wrapping, passing over
// `target`; `from` itself when no other slot qualifies.
int NextPullSlot(const std::array<std::string, 7>& codes, int from, int target, char dir);

} // namespace vyn
