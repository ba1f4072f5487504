#pragma once
// Rows picked in the auxiliary window: inserted as detail lines after the
// calling panel's current line, or their codes copied into the calling
// project.
//
// A pick key: slot digit (1-7), class digit (N 0 ... formula 9), the code
// padded to 12 and, for a detail line, its Seq right-aligned in 5.

#include <string>
#include <vector>

namespace vyn {

class TProjInfo;

// Inserts one line per pick key after the target line (item code padded to
// 12 + Seq in 5; Seq 0: the item itself, the new lines first), renumbering
// the item's following lines (and the pick keys naming them). False for an
// empty list, a vanished target line ("Refresh 작업을 실행하십시오.") or
// numbers that would pass 99,999 (refused before anything is written).
bool InsertRowsAfter(TProjInfo& target, const std::string& targetKey, int codeClass,
                     bool withRelated, std::vector<std::string>& keys, int& count);
// Copies what the target lacks of each picked row and code; false for an
// empty list.
bool CopyCodesFromProject(TProjInfo& target, int codeClass, int& count,
                          const std::vector<std::string>& keys, bool withRelated);

} // namespace vyn
