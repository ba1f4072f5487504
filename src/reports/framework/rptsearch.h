#pragma once
// Value search over a saved report table: the items are the printed
// F-specs of the layout stored in F_INIT; a number column matches an equal
// number, a text or memo column any record whose text holds the searched
// text, letter case ignored.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vyn {
class TVynTable;
}

namespace vyn::rpt {

struct RptSearchItem {
    std::string text;  // item name, or item name "_" item title in a group of 2 or more
    std::string field; // the report table's field
};

// One item per printed F-spec (line below 10) in spec order.
std::vector<RptSearchItem> RptSearchItems(std::string_view memo);

// The kind of a field of the table: 'N' number, 'I' integer, 'C' text,
// 'M' memo ("B" counts as memo); 0 for any other type or no such field.
char RptSearchKind(TVynTable& table, std::string_view field);

// The typed text is a search value of the kind; false after the message
// ("1,000" is not a number).
bool CheckRptSearchText(char kind, std::string_view text);

// Puts the table on the first record of page currentPage + 1 (the first
// record after the page shown), or on the first record when currentPage is 0.
void PositionRptSearch(TVynTable& table, int currentPage);

// Searches forward from the current record (fromCurrent) or from the first
// one. Found: true, the table on the record. Not found: "찾는 내용이
// 없습니다.", the table on its first record, false.
bool FindRptValue(TVynTable& table, std::string_view field, char kind, std::string_view text,
                  bool fromCurrent);

} // namespace vyn::rpt
