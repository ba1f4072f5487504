#pragma once
// The parent-code list ("부모코드찾기"): every bill item, unit-price analysis
// and (for "E" codes) equipment-cost analysis that refers to a code, through
// a detail line's child code, a take-off reference of a line, or a reference
// in a calculation-basis memo. The entries are kept in search order, neither
// sorted nor made unique.

#include <string>
#include <vector>

#include "core/errlistmodel.h"

namespace vyn {

class TProjInfo;

// One hit as the list holds it: code 12, name 40, size 40, Seq 12 (blank
// for the list item's own memo).
using UseEntry = std::string;

struct UseListQuery {
    TProjInfo* project = nullptr;
    int codeClass = 0;       // only take-off (6) changes the search
    std::string code;        // trimmed, upper case
    std::string description; // the header text
};
// Stores the inputs (the code trimmed and upper-cased); always true.
bool InitUseList(UseListQuery& query, TProjInfo& project, int codeClass, const std::string& code,
                 const std::string& description);

// Progress steps of a search: the record counts of the bill and unit-price
// tables (and of the equipment-cost tables for "E" codes).
int UseListSteps(const UseListQuery& query);
// Appends the entries of one job class (0 bill, 1 unit-price, 2 equipment
// cost); both tables are put back on their records.
void SetGrid(const UseListQuery& query, int jobClass, std::vector<UseEntry>& entries);
// The whole search with its progress ("사용된 리스트를 찾고 있습니다.").
std::vector<UseEntry> FindParentCodes(const UseListQuery& query);

// The detail lines of the bill, unit-price and equipment-cost tables whose
// child code is one of `codes` (trimmed, upper case), in table order: each
// named as "[child] 구분 item Seq n", at most `limit` of them; `total` counts
// every one. The tables are put back on their records.
std::vector<std::string> ChildCodeUses(TProjInfo& project, const std::vector<std::string>& codes,
                                       size_t limit, int& total);

// Grid of the window: header "코드", "Seq", "명칭", "규격", "구분".
inline constexpr const char* UseListHeaders[] = {"코드", "Seq", "명칭", "규격", "구분"};
struct UseRow {
    std::string cells[5];
};
UseRow UseRowOf(const UseEntry& entry);
// "내역서" for "A".."D" and digits, "중기사용료" for "E", else "일위대가".
std::string UseKindText(const std::string& code);

// The jump of a row: false for a blank code; else the class (0, 1 or 2 by
// the "구분" text) and the key (code padded to 12, Seq padded left to 5).
bool UseRowJump(const UseRow& row, int& jobClass, std::string& key);

// The printed listing: 'P' 150 characters and 55 lines, else 220 and 35;
// the header row and every row in padded columns.
std::vector<ErrorPrintPage> LayoutUseListPages(const std::string& description,
                                               const std::vector<UseRow>& rows, char orientation);

} // namespace vyn
