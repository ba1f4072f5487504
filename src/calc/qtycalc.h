#pragma once
// The take-off quantity run: computes the quantity of one take-off code
// (and first every take-off code its memo uses) or of every take-off code of
// the project, in dependency order through the work table CCIJ (variant
// without the done column). Each code's memo runs in the take-off memo
// interpreter (EvalQtyMemo) and its results are stored into its QCODE row
// (F_QTY, F_QTYMEMO, F_DES, F_SIZE). Codes that use each other in a loop
// are not computed and are reported.

#include <functional>
#include <string>
#include <vector>

namespace vyn {

class TProjInfo;

// Fills the open work table with the memo references between take-off
// codes, starting from the code (blank: every QCODE row). A reference to a
// code that is no take-off code makes no pair (its memo line reports it when
// it runs). False when there is nothing to start from, or when the table
// refuses a row (listed: the file and why).
[[nodiscard]] bool BuildQtyRelations(TProjInfo& project, const std::string& code,
                                     bool showProgress);

// The take-off panel's run (F3 on one code, or on all with a blank code):
// errors go to "CALCERR.TXT" and the error window ("금액계산"); without any,
// "계산이 완료되었습니다." is shown. A given code that is not in QCODE is
// an error. `showFigures` runs once the run is over and its tables are
// free, before what it says (as the whole-project run's).
void CalcQuantities(TProjInfo& project, const std::string& code,
                    const std::function<void()>& showFigures = {});

// The same walk inside an amount run: the given take-off codes (none: every
// code) are computed before their quantities are read; errors are added to
// the run's error list and nothing is shown. Leaves function set 1
// registered and the evaluator's variables cleared. False when it added an
// error or the work table could not be made or written (listed).
[[nodiscard]] bool UpdateTakeoffQuantities(TProjInfo& project,
                                           const std::vector<std::string>& codes);

} // namespace vyn
