#pragma once
// The two copy commands of the auxiliary window: 후삽입 (the selected rows
// inserted as detail lines after the caller's line) and 복사하기 (the
// selected codes copied into the caller's project), through the bill
// engine's InsertRowsAfter and CopyCodesFromProject. The caller's project is
// the one of the main window's current slot. Messages go through the
// message layer; the keys come from the window's shared selection lists.

#include <string>
#include <vector>

#include "auxwindows/subwinrules.h"

namespace vyn {

class TProjInfo;

// The keys of a selection that come from another slot than the caller's.
std::vector<std::string> KeysFromOtherProjects(const std::vector<std::string>& keys,
                                               int callerSlot);

// 후삽입 outside the picking modes, with a selection. True when rows were
// copied (the window closes then).
bool RunInsertAfter(TProjInfo& caller, int callerSlot, const SubWinState& s);
// 복사하기 with a selection: only the keys of other projects go to the copy
// engine; none of them says so. True when the copy ran (the window closes).
bool RunCopyToProject(TProjInfo& caller, int callerSlot, const SubWinState& s);

} // namespace vyn
