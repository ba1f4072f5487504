#pragma once
// The variable sets of the calculation runs and the memo error code they
// share with the work macros.
//
// "G" (GlobalVarList) holds the project's global variables as SANVAR.DBF
// defines them; "M" (SavedVarList) is a copy of "G" taken for one build-up,
// to which the equipment-cost basis variables of JUNG.DBF are appended.
// Both are handed to the shared evaluator by CopyVariables.

#include <string>
#include <vector>

#include "calc/macrovalue.h"

namespace vyn {

class TProjInfo;

// One variable of "G" or "M". TypeLetter is the evaluator's letter: "F" a
// number, "S" a text, "B" and "D" a logical and a date kept by the memo
// interpreter; empty for a SANVAR row of an unknown type.
struct TGlobalVar {
    std::string Name;
    MacroValue Value;
    std::string TypeLetter;
};

// ValueTypeLetter (calc/macrovalue.h) gives the type letter a value is stored under.
// A value as a number: numbers, integers and day numbers as they are,
// logicals 1 or 0, texts by their leading number, anything else 0.
double ValueNumber(const MacroValue& v);

// Error code of the last memo run, shared by the memo interpreters and the
// work macros; 0 means no error.
extern int MemoErrorCode;

extern std::vector<TGlobalVar> GlobalVarList; // "G"
extern std::vector<TGlobalVar> SavedVarList;  // "M"

// Refills "G" from SANVAR.DBF in the project folder: for every row with a
// non-blank F_VAR, the name trimmed and upper-cased; F_TYPE "N" gives the
// number F_FVALUE ("F"), "S" the text F_SVALUE without trailing blanks ("S"),
// any other type an empty value with no letter. A missing table leaves "G"
// empty (true); a table that cannot be opened or read gives false, keeping
// the rows read so far.
bool LoadSanVar(TProjInfo& project);

// "G->M": empties "M" and copies every variable of "G" into it.
// "M->N", "G->N": sets every variable of "M" or "G" into the shared evaluator
// (MacroEngine), in list order. Any other mode does nothing.
void CopyVariables(const std::string& mode);

} // namespace vyn
