/*
 * Turns fixed tables of field functions into functions the formula evaluator can call.
 * RegisterFormulaFunctions picks a table by calculation kind, wraps each row in a closure and
 * registers it, then adds the general functions. When a formula calls such a closure, it passes
 * the arguments to whatever provider sits in the slot at that moment and converts the answer to a
 * number or a text. The provider slot and the prefix list with its change count are shared by the
 * whole program, so registering for one evaluator also replaces the prefixes seen by users of
 * another.
 */
#include "calc/funcsets.h"

#include "calc/funclib.h"
#include "calc/macronode.h"

namespace vyn {

namespace {

// A function-local static is built on first use, so the slot is ready however early it is asked
// for. Until SetFieldProvider runs it holds an empty std::function.
FieldProvider& ProviderSlot() {
    static FieldProvider provider;
    return provider;
}

// TOT and TOT_ both send a blank request, so a provider can tell them apart only by number, 7 or
// 8. Rows 40 to 43 are registered like the others but stay out of the prefix list. DES must keep
// number 13, because RegisterFormulaFunctions finds it by that number to strip its dots.
constexpr FieldFunctionSpec kSet1[] = {
    {"LA", "F_LA", 1, true, true},        {"MA", "F_MA", 2, true, true},
    {"EQ", "F_EQ", 3, true, true},        {"LA_", "F_LA0", 4, true, true},
    {"MA_", "F_MA0", 5, true, true},      {"EQ_", "F_EQ0", 6, true, true},
    {"TOT", " ", 7, true, true},          {"TOT_", " ", 8, true, true},
    {"QTY", "F_QQTY", 9, true, true},     {"OP", "F_QMOD", 10, true, true},
    {"INC", "F_QINC", 11, true, true},    {"CODE", "F_CODE", 12, false, true},
    {"DES", "F_DES", 13, false, true},    {"SIZE", "F_SIZE", 14, false, true},
    {"UNIT", "F_QUNIT", 15, false, true}, {"TID", "F_TF", 16, false, true},
    {"TNO", "F_FORM", 17, false, true},   {"SPY", "F_TUNIT", 18, false, true},
    {"BIGO", "F_BIGO", 19, false, true},  {"TR_S", "TR_S", 40, true, false},
    {"LA__", "LA__", 41, true, false},    {"MA__", "MA__", 42, true, false},
    {"EQ__", "EQ__", 43, true, false},
};

// Numbers belong to their set: 13 is EQ1 here but DES in set 1, and QTY is 21 here, 9 in set 1 and
// 1 in set 3. A provider must therefore know which set is registered. SPY and TUNIT request the
// same field and differ only in number, 33 and 34.
constexpr FieldFunctionSpec kSet2[] = {
    {"LA", "F_LA", 1, true, true},        {"LA0", "F_LA0", 2, true, true},
    {"LA1", "F_LA1", 3, true, true},      {"LA2", "F_LA2", 4, true, true},
    {"LA3", "F_LA3", 5, true, true},      {"MA", "F_MA", 6, true, true},
    {"MA0", "F_MA0", 7, true, true},      {"MA1", "F_MA1", 8, true, true},
    {"MA2", "F_MA2", 9, true, true},      {"MA3", "F_MA3", 10, true, true},
    {"EQ", "F_EQ", 11, true, true},       {"EQ0", "F_EQ0", 12, true, true},
    {"EQ1", "F_EQ1", 13, true, true},     {"EQ2", "F_EQ2", 14, true, true},
    {"EQ3", "F_EQ3", 15, true, true},     {"TOT", " ", 16, true, true},
    {"TOT0", " ", 17, true, true},        {"TOT1", " ", 18, true, true},
    {"TOT2", " ", 19, true, true},        {"TOT3", " ", 20, true, true},
    {"QTY", "F_QQTY", 21, true, true},    {"OP", "F_QMOD", 22, true, true},
    {"INC", "F_QINC", 23, true, true},    {"LARATE", "F_TMOD", 24, true, true},
    {"MARATE", "F_TQTY", 25, true, true}, {"EQRATE", "F_QVAL", 26, true, true},
    {"CODE", "F_CODE", 27, false, true},  {"DES", "F_DES", 28, false, true},
    {"SIZE", "F_SIZE", 29, false, true},  {"UNIT", "F_QUNIT", 30, false, true},
    {"TID", "F_TF", 31, false, true},     {"TNO", "F_FORM", 32, false, true},
    {"SPY", "F_TUNIT", 33, false, true},  {"TUNIT", "F_TUNIT", 34, false, true},
    {"AUTO", "F_AUTO", 35, false, true},  {"SOS", "F_SOS", 36, false, true},
    {"BIGO", "F_BIGO", 37, false, true},
};

// QTY requests F_QTY here, while sets 1 and 2 request F_QQTY.
constexpr FieldFunctionSpec kSet3[] = {
    {"QTY", "F_QTY", 1, true, true},    {"CODE", "F_CODE", 2, false, true},
    {"DES", "F_DES", 3, false, true},   {"SIZE", "F_SIZE", 4, false, true},
    {"BIGO", "F_BIGO", 5, false, true},
};

// Set 1's names: leading blanks and the dots after them go, then the text is
// trimmed ("..철근" reads "철근").
std::string WithoutLeadingDots(const std::string& s) {
    // Only one run of blanks and then one run of dots is skipped. For " . .A" the dot scan stops
    // at the second blank, the final trim removes that blank, and ".A" remains.
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    while (i < s.size() && s[i] == '.')
        ++i;
    size_t e = s.size();
    // The cast matters: the bytes of Korean text are 0x80 or above and would be negative in a
    // signed char, so they would be trimmed as if they were blanks. Stopping at i makes a text of
    // blanks and dots alone come out empty.
    while (e > i && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    while (i < e && static_cast<unsigned char>(s[i]) <= ' ')
        ++i;
    return s.substr(i, e - i);
}

// The closure keeps its own copies of the row's values because it outlives the spec, which is an
// element of a temporary vector in RegisterFormulaFunctions.
MacroFunction FieldFunction(const FieldFunctionSpec& spec, bool stripDots) {
    std::string request = spec.request;
    int number = spec.number;
    bool numeric = spec.numeric;
    return [request, number, numeric, stripDots](TVqMacro&, MacroArgs& args, MacroValue& result) {
        MacroValue answer;
        // The slot is read at each call, so a provider installed after registration takes effect
        // at once. The test is needed because calling an empty std::function throws; without a
        // provider the answer keeps its default value.
        if (const FieldProvider& p = ProviderSlot()) p(args, request, answer, number);
        if (numeric) {
            double d;
            // A non-zero code from the conversion leaves as a MacroError before result is written.
            if (int e = macro_detail::ToNumber(answer, d, true)) throw MacroError{e};
            result = MacroValue::Number(d);
        } else {
            std::string t = MacroValueText(answer);
            result = MacroValue::Text(stripDots ? WithoutLeadingDots(t) : std::move(t));
        }
    };
}

} // namespace

// Passing an empty provider uninstalls the current one.
void SetFieldProvider(FieldProvider provider) {
    ProviderSlot() = std::move(provider);
}

// The reference shows the slot itself, so it follows later changes. To put a provider back
// afterwards, copy it before calling SetFieldProvider.
const FieldProvider& CurrentFieldProvider() {
    return ProviderSlot();
}

namespace {

// The count starts at 1, so a reader that begins with a remembered count of 0 sees a change on its
// first look.
struct PrefixState {
    std::vector<std::string> list;
    uint64_t changes = 1;
};

PrefixState& Prefixes() {
    static PrefixState state;
    return state;
}

} // namespace

// The count rises when the list is handed out, not when it is edited. Call this again for each
// round of changes; edits through a kept reference would go uncounted.
std::vector<std::string>& FieldCallPrefixes() {
    PrefixState& p = Prefixes();
    ++p.changes;
    return p.list;
}

const std::vector<std::string>& FieldCallPrefixList() {
    return Prefixes().list;
}

uint64_t FieldCallPrefixChanges() {
    return Prefixes().changes;
}

// The rows are copied, but their name and request pointers lead to string literals and stay valid.
std::vector<FieldFunctionSpec> FieldFunctionSet(int set) {
    switch (set) {
    case 1:
        return {std::begin(kSet1), std::end(kSet1)};
    case 2:
        return {std::begin(kSet2), std::end(kSet2)};
    case 3:
        return {std::begin(kSet3), std::end(kSet3)};
    default:
        return {};
    }
}

// Kind 4 shares set 1. Kind 100 gives set 0: no field function is registered and the prefix list
// keeps what the last kind from 1 to 4 put there.
bool RegisterFormulaFunctions(TVqMacro& macro, int kind) {
    macro.ClearFunctions();
    int set = (kind == 1 || kind == 4) ? 1 : (kind == 2 || kind == 3) ? kind : 0;
    if (set != 0) {
        // Fetched once before the loop, so the whole refill counts as a single change.
        std::vector<std::string>& prefixes = FieldCallPrefixes();
        prefixes.clear();
        for (const FieldFunctionSpec& spec : FieldFunctionSet(set)) {
            // Only DES of set 1 loses its leading dots. Number 13 alone would not do, since it is
            // EQ1 in set 2.
            macro.RegisterFunction(spec.name, FieldFunction(spec, set == 1 && spec.number == 13));
            if (spec.prefixed) prefixes.push_back(std::string(spec.name) + "(");
        }
    }
    // Needed for every kind, because ClearFunctions has removed the general functions too.
    RegisterCommonFunctions(macro);
    return true;
}

bool RegisterFormulaFunctions(int kind) {
    return RegisterFormulaFunctions(MacroEngine(), kind);
}

} // namespace vyn
