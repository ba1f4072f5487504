#pragma once
// The whole-project run (Ctrl+F3): the amounts of the chosen classes in
// dependency order, then the numbering of the unit-price and equipment-cost
// analyses: item numbers (F_TFNO), calculation-basis numbers (F_TFNOS),
// equipment numbers, the "used by the bill" mark F_PROJ, and on every line
// that uses an analysis its F_TF letter (F_TUNIT) and number (F_FORM).
//
// The user may stop between codes and between numbered rows: what was done
// stays, every row is written whole, the error list gains a record naming
// the last code, and the register is not updated.

#include <functional>
#include <string>

namespace vyn {

class TProjInfo;

// 0 bill order (breadth-first per bill item), 1 code order, 2 bill order
// depth-first.
extern int NumberingMode;

// The whole run; true when it finished without any record in the error
// list (then "계산이 완료되었습니다." and the register row is updated).
// `showFigures` runs once the run is over and its tables are free, before
// its notice or its error list: the caller's windows show the figures the
// run wrote behind what it says.
bool CalculateWholeProject(TProjInfo& project, const std::function<void()>& showFigures = {});

// Numbering pass 1: resets the marks and numbers of every list row (code
// order numbers them in mode 1) and the analysis references of the lines.
bool ResetItemLineUnits(TProjInfo& project);
// Resets (and in mode 1 numbers) the current list row of the class.
void PrepareItemNumbering(TProjInfo& project, int codeClass, int mode);
// Numbering pass 2: what the bill uses, then the unused analyses, then the
// line references.
bool NumberUnitPriceItems(TProjInfo& project);
// Numbers the analyses one bill item uses (modes 0 and 1 breadth-first,
// mode 2 depth-first).
bool NumberItemsInBillOrder(TProjInfo& project, const std::string& billCode);
// Depth-first: the analysis, then what it uses, each at most once.
bool NumberItemTree(TProjInfo& project, const std::string& code);

} // namespace vyn
