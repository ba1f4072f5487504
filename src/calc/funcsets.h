#pragma once
// Function sets: the field functions through which formulas read codes and
// detail lines (LA(...), DES(...), QTY(...) ...), installed per calculation
// kind together with the general functions. A field function hands its
// arguments, a request name and a request number to the field provider that
// the running driver has installed, and converts the answer to a number or
// a text.
//
// Kinds: 1 and 4 amount calculation (set 1), 2 work macros (set 2),
// 3 quantity take-off (set 3); any other kind (the equipment-cost basis
// uses 100) the general functions only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "calc/vqmacro.h"

namespace vyn {

// The field provider: the call's argument array as the formula gave it,
// the request name (a table field name, or a single blank for the totals),
// the result slot and the request number. An unanswered request reads as 0
// or as an empty text.
using FieldProvider = std::function<void(MacroArgs& args, const std::string& requestName,
                                         MacroValue& result, int requestNo)>;

// The one provider slot of the program; each driver installs its provider
// before it evaluates. Without one every request goes unanswered.
void SetFieldProvider(FieldProvider provider);
const FieldProvider& CurrentFieldProvider();

// The name of every field function of the current set followed by "(", in
// the set's order (the memo interpreters find field calls with it).
// FieldCallPrefixes hands the list out to be changed: each call counts one
// in FieldCallPrefixChanges, so what was worked out from the list while
// that count stays still holds. FieldCallPrefixList reads it.
std::vector<std::string>& FieldCallPrefixes();
const std::vector<std::string>& FieldCallPrefixList();
uint64_t FieldCallPrefixChanges();

struct FieldFunctionSpec {
    const char* name;
    const char* request; // request name
    int number;          // request number
    bool numeric;        // answer converted to a number, else to a text
    bool prefixed;       // listed in FieldCallPrefixes
};
// The field functions of set 1, 2 or 3 (empty for any other set).
std::vector<FieldFunctionSpec> FieldFunctionSet(int set);

// Clears the functions of the evaluator, registers the field functions of
// the kind's set (refilling FieldCallPrefixes for kinds 1 to 4) and then the
// general functions. Always true.
bool RegisterFormulaFunctions(TVqMacro& macro, int kind);
// The same on MacroEngine.
bool RegisterFormulaFunctions(int kind);

} // namespace vyn
