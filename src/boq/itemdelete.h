#pragma once
// Deleting the rows of a bill tree panel's selection: detail lines, or list
// items together with every line of their codes. The panel's class (N, H, E)
// gives the tables. Writes are ordered so that a failure leaves no line
// without its item: an item's lines go before its list row. A write that
// fails stops the run with a message naming the count and the key; the
// delete then answers false.

#include <string>
#include <vector>

#include "boq/naerows.h"
#include "core/projservices.h"

namespace vyn {

class TProjInfo;

// Asks " 삭제하시겠습니까?", sets the restart point, deletes every key found
// (keys already gone are passed over) and adds one per row to `deleted`.
// False when the user declines or a write fails.
bool DeleteDetailLines(TProjInfo& project, int codeClass, KeyList& keys, bool showProgress,
                       int& deleted, const std::vector<AList>& rows);
// The same for list items with the question "내역(하위)도 삭제됩니다. 삭제하시겠습니까?".
bool DeleteListItems(TProjInfo& project, int codeClass, KeyList& keys, bool showProgress,
                     int& deleted, const std::vector<AList>& rows);

// The item's lines, then its list row (a failed write is reported; false).
// True when the item was found and deleted whole.
bool DeleteItemAndLines(TProjInfo& project, int codeClass, const std::string& code, int& deleted);

// The restart point after deleting `keys` of `kind` ("FILE1" or "FILE2"):
// the first row of the window that stays. Sorts the keys. Answers the pair it
// hands to the restart port (source "" when every visible row goes).
std::pair<std::string, uint32_t> FindSurvivingRow(TProjInfo& project, KeyList& keys,
                                                  const std::string& kind,
                                                  const std::vector<AList>& rows);

} // namespace vyn
