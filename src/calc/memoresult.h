#pragma once
// The one reader of the result lines an evaluated memo produces in report
// mode (EvalCostMemo, EvalQtyMemo with result lines): the memo editor's
// result grid and the line-table reports both read them through it.
//
// A line is a header line (mark HDR), a rule line (mark LINE- or LINE=), a
// valued line ("prefix|text", the prefix holding an optional total mark
// TOT1..TOT3, an optional reference part REF expression, separator, own
// text, and an optional value part VAL values separated by the separator),
// or a plain line (the text, possibly holding one rule or total mark). A
// mark is the control character 1 followed by its word; the separator is
// the control character 2.

#include <string>

namespace vyn {

struct MemoResultLine {
    bool header = false;   // the HDR mark
    bool valued = false;   // the REF or the VAL mark
    bool hasRef = false;   // the REF mark
    bool hasVal = false;   // the VAL mark
    char rule = '0';       // '0' none, '1' LINE- / LINE / TOT1, '2' LINE= / TOT2, '3' TOT3
    std::string text;      // the printable text (a plain line without its first mark)
    std::string prefix;    // a valued line's text before its first "|"
    std::string refExpr;   // the reference expression (up to the separator after REF)
    std::string refPart;   // the reference part from its REF mark up to the VAL mark
    std::string value;     // the whole text after VAL ("," kept)
    std::string values[3]; // material, labour, expense: split at the separator, "," removed
};

// Reads one result line. Marks count wherever they occur, the first
// occurrence is used; a valued line without "|" keeps its whole text.
MemoResultLine ReadMemoResultLine(const std::string& line);

// The text as stored for a reference expression ("MA(\"M0001\")" gives
// "M0001.M", "LA(\"H0002\")" "H0002.L", "TOT(\"H0002.X\")" "H0002").
std::string FormatMemoRef(const std::string& expression);

} // namespace vyn
