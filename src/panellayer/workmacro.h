#pragma once
// Work macros: short texts of assignment statements that run over the rows
// selected in a code panel, reading and writing each row through the 37
// reserved row variables of function set 2 (LA(), MA0(), CODE() ...),
// keeping the user's own variables from row to row, with the whole formula
// language of the evaluator.
//
// A macro line holds statements separated by commas (outside parentheses,
// braces and quotes); ";" starts a comment, a leading "." is ignored. A
// statement is "NAME = expression". A part in braces is evaluated first,
// with an optional picture: {expr, '9.99'} rounds to two decimals,
// {expr, '9.99C'} cuts to three.
//
// Faults become lines "Line n <reason><text>" in CalcErrorList under the
// run's class; the first failing statement ends the run and its row is put
// back as it was before the macro began on it.
#include <string>
#include <vector>

#include "calc/macrovalue.h"

namespace vyn {

class TProjInfo;
class TVynTable;

struct MacroStatement {
    std::string target;     // upper case
    std::string expression; // trimmed
    int line = 0;           // line of the macro text, counted from 0
};

// The statements of the last compile.
extern std::vector<MacroStatement> CompiledMacro;

// The reason texts by MemoErrorCode ("Syntax ERR.-->" ...); 1 to 37 name the
// row variable ("LA1() ERR.-->").
std::string MacroErrorReason(int code);
// Adds "Line <n> <reason><text>" to CalcErrorList with the run's class and
// no code; n is the line being compiled or the line of the failing statement.
void MacroErrorText(const std::string& text);

// Compiles the text into CompiledMacro. False after setting MemoErrorCode
// (99 unless already set) and adding the error line of the failing line.
bool CompileWorkMacro(const std::string& text);

// Installs MacroFieldResolver, compiles and runs the statements over the
// keys (list codes padded to 12, or detail keys: code padded to 12 and Seq
// right-aligned in 5) of the project's table, with the shared progress
// window. Keys not found are skipped. Answers the number of rows completed.
// Shows the completion message when CalcErrorList stayed empty.
int RunWorkMacro(TProjInfo& project, TVynTable& table, int codeClass,
                 const std::vector<std::string>& keys, const std::string& text);

// The command "실 행" of the macro window: asks, empties the error list,
// registers function set 2, loads the project's global variables into the
// evaluator, runs over the table of the index, and writes and shows the
// error list ("메크로") when it is not empty. False when the user said No.
bool RunMacroCommand(TProjInfo& project, int tableIndex, const std::vector<std::string>& keys,
                     const std::string& text);

// The field provider of the run (set 2's request numbers 1 to 37).
void MacroFieldResolver(MacroArgs& args, const std::string& field, MacroValue& result, int n);

// Rows completed by the last run.
int MacroRowsDone();

} // namespace vyn
