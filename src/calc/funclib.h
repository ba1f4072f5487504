#pragma once
// The general formula functions every formula may call: texts (AllTrim,
// SubStr, StrTran ...), dates (CTOD, DTOC, DATE), choice (IIF, MAX, MIN),
// amounts (RND, CUT, INT), number texts (Str, vq_DecTrim, TRAN, STRCH, VAL)
// and a few mathematical functions. A function called with a number of
// arguments it does not accept gives no value. Texts count bytes.

#include "calc/vqmacro.h"

namespace vyn {

// Registers every general function in the evaluator (upper-cased names).
void RegisterCommonFunctions(TVqMacro& macro);

// CTOD's reading of a date text: rebuilt by its length (yymmdd, yyyymmdd,
// yy?mm?dd, yyyy?mm?dd; two-digit years in the 1900s) and read as
// year.month.day. Answers 0 with the day number, 2 for a text that is then
// no valid date, -1 for a text of another length (no value).
int MacroTextToDate(const std::string& text, double& days);

} // namespace vyn
