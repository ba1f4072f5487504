#pragma once
// The BOR pass of one item and the BOR/BOW run over a whole project.
//
// CalcBorItem turns one bill item or unit-price analysis into scratch rows of
// BORFREE.DBF (its detail lines by the kind of their child code, the result
// rows of nested items already computed, the terms its memos queue) and sums
// them into PROJBOR.DBF under the item's code. RunBorBowCalc makes the run's
// tables, walks the project children first (CCIJ, no recursion) and ends
// with a message, the error file and the error window. CalcBowItem is the
// twin for work items (PROJBOW.DBF).

#include <string>
#include <vector>

#include "borbow/borrun.h"

namespace vyn {

class TProjInfo;

// One pass: code padded or not, its class; detail lines with a Seq above
// lastSeq end it. Always true.
bool CalcBorItem(BorRunContext& run, TProjInfo& project, const std::string& code, int codeClass,
                 int firstSeq, int lastSeq);

// The BOW twin: the work items nested in the item (its nested-item lines
// and the formula lines of a unit-price analysis), each with the work items
// nested in it, summed into PROJBOW.DBF. Resource lines add nothing.
bool CalcBowItem(BorRunContext& run, TProjInfo& project, const std::string& code, int codeClass,
                 int firstSeq, int lastSeq);

// The Seq numbers of a Seq-list term ("10,20,30" or "10,0,50"): false for a
// piece that is no integer or more than BorSeqListSize numbers.
inline constexpr size_t BorSeqListSize = 20;
bool ParseSeqList(const std::string& term, std::vector<int>& list);

// A lump-sum entry's total as the list shows it: the canonical text with
// separators, at least two decimals and those that are not 0, zero empty
// (FormatNumMaxDecimals with 2 places in style 1).
std::string BorLumpTotalText(double v);

// The walk over the project of the running calculation. False when the
// relations cannot be built, a loop is left or the user stops the run.
bool CalcBorBowProject(BorRunContext& run, TProjInfo& project);

// The whole run: mode exactly "BOR" or "BOW". True when it finished without any calculation error.
bool RunBorBowCalc(TProjInfo& project, const std::string& mode, bool showErrorList);

} // namespace vyn
