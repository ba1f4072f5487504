#pragma once
// Inside the evaluator: the tree a formula text turns into, and the value
// rules of its operators. Not for use outside src/calc.

#include <memory>
#include <string>
#include <vector>

#include "calc/macrovalue.h"

namespace vyn::macro_detail {

// How an operand joins the value accumulated so far.
enum Link : uint8_t {
    kFirst = 0,
    kAdd = 1,
    kSub = 2,
    kMul = 3,
    kDiv = 4,
    kMod = 5,
    kPow = 6,
    kOr = 7,
    kAnd = 8,
    kEq = 9,
    kNe = 10,
    kGt = 11,
    kGe = 12,
    kLt = 13,
    kLe = 14,
};

enum class NodeKind : uint8_t { Error, Literal, Variable, Call, Sequence };

struct Node {
    NodeKind kind = NodeKind::Error;
    uint8_t code = 1;     // Error: the error code it raises
    bool negate = false;  // Variable: written with a leading minus
    bool costRef = false; // Variable, Call: the name touches a cost part
    bool lazyIf = false;  // Call: IIF or IF
    int argCount = 0;     // Call: number of arguments written
    MacroValue literal;   // Literal
    std::string name;     // Variable: upper-cased name; Call: upper-cased name
    std::vector<std::unique_ptr<Node>> children; // Call: arguments; Sequence: operands
    std::vector<uint8_t> links;                  // Sequence: link of each operand
    // Variable, Call: where the name was last found, valid while the
    // evaluator's table generation is `cacheGen` (0: nothing kept).
    mutable uint64_t cacheGen = 0;
    mutable const void* cached = nullptr;
};

// Deepest nesting of parentheses (calls, bracketed operands; brackets right
// inside brackets do not count) a formula may have: a deeper text fails with
// code 5 before it is split, after one pass over it.
inline constexpr int kMaxParenDepth = 150;
// Deepest nesting of sub-expressions: every parenthesis level splits at
// most once per operator level, so a text within kMaxParenDepth stays
// within this; it guards the stack all the same (code 2).
inline constexpr int kMaxNesting = 8 * (kMaxParenDepth + 1);
// Longest text a formula may build (SPACE, REPLICATE, joins ...), and the
// longest formula text evaluated (longer ones fail with code 2).
inline constexpr size_t kMaxTextBytes = 1u << 20;

// Turns a formula text into its tree (never null; a failing text gives
// error nodes at the places where evaluation would fail).
std::unique_ptr<Node> CompileFormula(const std::string& formula);

// Value rules. Each returns 0 or the error code of the fault.
// Conversions; `lenient` lets the empty value (and null) read as 0, "" or
// false, as functions do; operators refuse it.
int ToNumber(const MacroValue& v, double& out, bool lenient);
int ToInt32(const MacroValue& v, int32_t& out, bool lenient);
int ToLogical(const MacroValue& v, bool& out, bool lenient);
// Applies the operator of `link` (1..14) to the accumulator and the operand.
int Apply(uint8_t link, MacroValue& acc, const MacroValue& v);
// Compares by the comparison rules: cmp < 0, 0, > 0.
int Compare(const MacroValue& a, const MacroValue& b, int& cmp);
// x^y by the power rules.
int Power(double x, double y, double& out);
// Checks a computed number: infinite gives 4, not-a-number 2.
inline int CheckNumber(double d) {
    if (d != d) return 2;
    if (d > 1.7976931348623157e308 || d < -1.7976931348623157e308) return 4;
    return 0;
}

} // namespace vyn::macro_detail
