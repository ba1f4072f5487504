#pragma once
// Calculation-basis memos in a BOR or BOW run: the amount memo interpreter
// (calc/costmemo.h, EvalStreamedMemo) runs the memo with the same language,
// variables, references, retries and heading totals, stores no amount, and
// hands every statement assigned to a target beginning with LA, MA or EQ
// and every end-of-block and heading mark to the expander of the run's
// mode (borexpand.h), which queues result lines in run.queue or writes
// scratch rows.
//
// The item pass calls it with publish true for a list item's own memo (its
// variables are also appended to the global variable list "G") and false
// for a detail line's memo, after ResetMemoQueue, and then posts
// run.queue unless run.queueOverflow is set.

#include <string>

#include "borbow/borrun.h"

namespace vyn {

class TProjInfo;
class TVynTable;

// itemTable stands on the row owning the memo: a list table (NCODE2,
// HCODE2, ECODE2, JCODE2) or a detail table; it is left on that row.
// Preconditions as for the amount memo: function set 1, the row's field
// variables (LoadCodeFieldVariables), the global variables and the code's
// decimals. mode "BOW" expands work items, anything else resources. Takes
// the evaluator through a hold named "BORBOW". Answers 0, or 20 when an
// error was reported (also when the evaluator is held by another job).
int EvalBorBowMemo(BorRunContext& run, TProjInfo& project, TVynTable& itemTable, int codeClass,
                   const std::string& mode, bool publish, const std::string& memo);

// The owner kind of a memo's row: "FILE2" for a list table, else "FILE1".
std::string MemoOwnerKind(const TVynTable& itemTable);

} // namespace vyn
