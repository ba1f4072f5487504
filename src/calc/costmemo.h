#pragma once
// The calculation-basis memo interpreter: runs the memo of one row (a list
// item or a detail line of a bill, unit-price analysis, equipment-cost
// analysis or cost summary) and leaves the row's amounts in the evaluator
// variables F_MA, F_LA and F_EQ; reports memo errors to the calculation
// error list and, for display, turns the memo into result lines.
//
// Result line: zero or more marks, each starting with the control character
// 1 (HDR, LINE- / LINE=, TOT1..TOT3, REF, VAL), then "|" and the display text
// when a mark is present.

#include <string>
#include <vector>

#include "calc/macrovalue.h"

namespace vyn {

class TProjInfo;
class TVynTable;

// Runs the memo of the current record of rowTable. Preconditions: the
// evaluator holds function set 1 and the row's field variables
// (LoadCodeFieldVariables), the global variables ("M->N") and CurPriceDec /
// CurAmountDec hold the code's decimals. With keepVariables every user
// variable assigned is also appended to "M"; with firstErrorOnly only the
// first error is reported and the run ends before the next line. Result
// lines are appended to resultLines when makeResultLines is set. Answers 0
// when no error was reported, 20 otherwise.
int EvalCostMemo(TProjInfo& project, TVynTable& rowTable, int codeClass, const std::string& memo,
                 std::vector<std::string>* resultLines, bool makeResultLines, bool keepVariables,
                 bool firstErrorOnly);

// The row's F_MEMO for a run, read with ReadMemoField (a damaged memo is
// reported there). The text starts empty, so a damaged memo never runs as
// the memo of the row read before. False for a damaged memo.
bool ReadRowMemo(TVynTable& row, std::string& memo);

// The field provider of the memo run (LA, MA, EQ, TOT, QTY ... of function
// set 1); EvalCostMemo installs it.
void CostFieldProvider(MacroArgs& args, const std::string& field, MacroValue& result, int kind);

// Receives what a streamed memo run produces instead of amounts: every
// statement assigned to a target beginning with LA, MA or EQ (its target as
// translated, "+" kept, and its expression with ranges expanded), and the
// marks of the memo's structure: "." for a line "." or "@", ">", ">>" or
// ">>>" after a heading line's totals. The memo error code is kept across
// the calls.
class MemoStream {
public:
    virtual ~MemoStream() = default;
    virtual void Part(const std::string& target, const std::string& expression) = 0;
    virtual void Mark(const std::string& mark) = 0;
};

// Runs the memo of the current record of rowTable as EvalCostMemo does
// (same preconditions, no result lines, every error reported, no
// procurement rule), handing part statements and marks to the stream. With
// publish every user variable assigned is also appended to "G"
// (GlobalVarList); a statement retry or a block run again takes back only
// what it appended itself. After a fatal error the remaining lines "." and
// "@" still reach the stream; error 95 ends the memo at once. Answers 0 or 20.
int EvalStreamedMemo(TProjInfo& project, TVynTable& rowTable, int codeClass,
                     const std::string& memo, bool publish, MemoStream& stream);

// Exchange rate of a unit text's currency from the evaluator's US2WON,
// YEN2WON, SDR2WON or DM2WON; 1 for a unit that is no currency. False when
// the variable is undefined.
bool ParseCurrencyUnit(const std::string& unitText, double& rate);

// Runs the take-off memo of the current QCODE row of the project: the same
// interpreter with one value, the QTY, CODE, DES, SIZE and BIGO functions
// (function set 3, registered by the caller together with the row's field
// variables, LoadCodeFieldVariables "QCODE", and the global variables) and
// every error reported. Leaves F_QTY, QTY and the named quantities (QTY...)
// in the evaluator for StoreMemoResults "QCODE". Answers 0 when no error was
// reported, 20 otherwise.
int EvalQtyMemo(TProjInfo& project, const std::string& memo, std::vector<std::string>* resultLines,
                bool makeResultLines);

// The field provider of the take-off memo run (set 3); EvalQtyMemo
// installs it.
void QtyFieldProvider(MacroArgs& args, const std::string& field, MacroValue& result, int kind);

// The error text of a memo error code ("Syntax ERR.-->" ...).
std::string MemoErrorText(int code);

} // namespace vyn
