#pragma once
// TVqMacro: the formula evaluator. It evaluates one formula text in the
// xBase-like notation of the estimators' memos, macros and report formulas
// to one value and reports an error code:
//   0 ok, 1 syntax, 2 undefined name or other fault, 3 division by zero,
//   4 overflow (also a numeric result above 999,999,999,999), 5 parentheses
//   (calls) nested deeper than the evaluator takes (found before evaluating).
//
// The language is defined by a text procedure: keywords (.AND. .OR. .NOT.
// .T. .F. and the comparisons) are rewritten into operator symbols, then the
// text is split at the loosest level that yields two or more operands, in
// the order + -, .OR., .AND., comparisons, * / %, ^, and the operands are
// folded from left to right. So + and - bind loosest (a + b > c is
// a + (b > c)), ^ is left-associative, a sign after * / % ^ ( binds tightest,
// and IIF/IF evaluate only the branch they pick. The evaluator follows that
// procedure exactly; it turns each distinct text into a small tree once and
// keeps the trees of recent texts, so a text evaluated again is not split
// again.
//
// It knows nothing of tables or codes: formulas see the program through the
// variables a caller sets and the functions registered in it (see
// funclib.h and funcsets.h). It never touches files, processes or the
// environment.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "calc/macrovalue.h"

namespace vyn {

class TVqMacro;

// A registered function: receives the argument array and a result slot that
// it fills, or leaves untouched to give no value. It may report a fault with
// TVqMacro::Fail or by throwing MacroError, and may evaluate further texts on
// the same evaluator.
using MacroFunction = std::function<void(TVqMacro& macro, MacroArgs& args, MacroValue& result)>;

struct MacroError {
    int code = 2;
};

namespace macro_detail {
struct Node;
}

class TVqMacro {
public:
    TVqMacro();
    ~TVqMacro();
    TVqMacro(const TVqMacro&) = delete;
    TVqMacro& operator=(const TVqMacro&) = delete;

    // Evaluates a formula text; the value means something only when
    // ErrorCode() is 0 afterwards. Resets the error code, the cost-reference
    // flag and the recursion guard first.
    MacroValue Evaluate(const std::string& formula);
    int ErrorCode() const { return error_; }
    // A formula text held by a caller that evaluates it again and again: its
    // tree is kept with it, so evaluating it looks nothing up by its text.
    // Evaluate(formula) gives what Evaluate(formula.Text()) gives.
    class Formula {
    public:
        Formula() = default;
        explicit Formula(std::string text) : text_(std::move(text)) {}
        const std::string& Text() const { return text_; }

    private:
        friend class TVqMacro;
        std::string text_;
        std::shared_ptr<const macro_detail::Node> node_;
        uint64_t engine_ = 0; // the evaluator the tree was made by
    };
    MacroValue Evaluate(Formula& formula);

    // "U" when the text fails with code 2 or more, "X" with code 1, else the
    // kind of its value: "B" logical, "S" text, "D" date, "F" anything else.
    std::string ResultType(const std::string& formula);

    // Typed variables, names found without regard to letter case. Letters:
    // "S" text, "I" 32-bit integer (numbers round half to even), "D" date
    // (day number), "B" logical, "F" number. Any other letter only removes
    // an existing variable of that name. Always answers true.
    bool SetVariable(const std::string& name, const Variant& value, const std::string& letter);
    bool SetVariable(const std::string& name, const MacroValue& value, const std::string& letter);
    // A name kept by a caller that sets it again and again: the entry found
    // for it is used again while the table keeps its entries (a clear marks
    // them undefined and keeps them); after anything that may free an entry
    // the name is looked up again. Setting through a slot is setting by its
    // name.
    class Slot {
    public:
        Slot() = default;
        explicit Slot(const std::string& name);
        const std::string& Key() const { return key_; } // the name as the table holds it

    private:
        friend class TVqMacro;
        std::string key_;
        void* entry_ = nullptr;
        uint64_t gen_ = 0; // the table's entry generation the entry belongs to
    };
    bool SetVariable(Slot& slot, const MacroValue& value, const std::string& letter);
    // SetVariable(slot, MacroValue::Number(value), "F").
    void SetNumber(Slot& slot, double value);
    // SetNumber(slots[i], values[i]) for i below n, in that order.
    void SetNumbers(Slot* slots, const double* values, size_t n);
    // SetVariable(slot, MacroValue::Text(text), "S"), keeping the entry's
    // text storage; `text` must not be the variable's own text.
    void SetText(Slot& slot, std::string_view text);
    // FindVariable of the slot's name.
    const MacroValue* FindVariable(Slot& slot);
    // Every change of the variables counts one: a variable set (to any
    // value, its own included), removed, or all of them swapped, or cleared
    // when any was set since they were last cleared.
    // Changes() is the count so far; ChangedSince answers whether the slot's
    // variable may have changed after that count was `mark` (true for a
    // name that is not there).
    uint64_t Changes() const { return changes_; }
    bool ChangedSince(Slot& slot, uint64_t mark);
    // The variable's letter, or "U" when there is none.
    std::string VariableType(const std::string& name) const;
    // The value of a variable as formulas see it. Sets the cost-reference
    // flag for names beginning with MA, LA or EQ; an undefined name sets
    // error code 2 and gives the empty value.
    MacroValue GetVariable(const std::string& name);
    // The value of a defined variable (the cost-reference flag set as
    // GetVariable sets it), or nullptr, without an error, for an undefined
    // one. Valid until the variable is set again or removed.
    const MacroValue* FindVariable(const std::string& name);
    void ClearVariables();
    size_t VariableCount() const { return vars_.size() - unset_; }
    // Every variable with its letter and value, sorted by (upper-cased) name;
    // with a prefix (upper-cased) only the names that begin with it.
    struct VariableEntry {
        std::string name;
        std::string letter;
        MacroValue value;
    };
    std::vector<VariableEntry> ListVariables(std::string_view prefix = {}) const;

    // Functions, names stored upper-cased; registering a name again replaces
    // its procedure.
    bool RegisterFunction(const std::string& name, MacroFunction fn);
    void ClearFunctions();
    bool HasFunction(const std::string& name) const;
    // The variable and function tables as they are, to be put back after a
    // piece of work that swaps them (a report that evaluates formulas).
    struct SavedTables;
    SavedTables SaveTables() const;
    void RestoreTables(SavedTables saved);
    // Sets the cost-reference flag for MA, LA, EQ and TOT, then runs the
    // procedure registered under the name (nothing for an unknown name).
    void CallFunction(const std::string& name, MacroArgs& args, MacroValue& result);

    // Set when an evaluation touched a cost part (MA/LA/EQ variables, the
    // MA, LA, EQ, TOT functions). Cleared at the start of every evaluation,
    // also of one nested inside a function.
    bool CostReference() const { return costRef_; }
    void SetCostReference(bool on) { costRef_ = on; }

    // For function procedures: reports a fault of the running evaluation
    // (the first code stays).
    void Fail(int code) {
        if (error_ == 0) error_ = code;
    }

private:
    friend struct MacroRunner;
    struct Var {
        char letter = 'F'; // 0: a cleared variable (undefined), its entry kept
        MacroValue value;
        uint64_t changed = 0; // changes_ when it was last set
    };

public:
    struct SavedTables {
        std::unordered_map<std::string, Var> vars;
        std::unordered_map<std::string, std::shared_ptr<const MacroFunction>> functions;
    };

private:
    using NodePtr = std::shared_ptr<const macro_detail::Node>;

    NodePtr Compiled(const std::string& formula);
    MacroValue Run(const std::string& text, Formula* held);
    const uint64_t id_; // tells evaluators apart (trees hold their look-ups)
    bool Eval(const macro_detail::Node& n, MacroValue& out);
    bool EvalCall(const macro_detail::Node& n, MacroValue& out);
    bool EvalVariable(const macro_detail::Node& n, MacroValue& out);
    MacroArgs& ArgsAt(int depth);

    int error_ = 0;
    bool costRef_ = false;
    int evalDepth_ = 0; // tree levels being evaluated, nested evaluations included
    int nestDepth_ = 0; // evaluations running inside one another
    int callDepth_ = 0; // function calls being evaluated (argument arrays in use)
    // Raised whenever a variable or function entry may have gone or come,
    // so the places trees keep of found entries are dropped.
    uint64_t varGen_ = 1;
    uint64_t funcGen_ = 1;
    // Raised (from a count shared by every evaluator) whenever an entry of
    // vars_ may have been freed: slots keep entries of one generation.
    uint64_t entryGen_ = 0;
    void EntriesMayGo();
    // The change count, and its value at the last removal, clear or swap.
    uint64_t changes_ = 0;
    uint64_t dropped_ = 0;
    void Dropped() { dropped_ = ++changes_; }
    uint64_t clearedAt_ = ~uint64_t(0); // changes_ after the last ClearVariables
    Var* FindEntry(Slot& slot);
    Var& Entry(Slot& slot);
    Var& LookUpEntry(Slot& slot); // Entry when the slot keeps none
    bool Convert(char letter, const MacroValue& value, MacroValue& converted, double& number) const;
    void Store(Var& var, char letter, MacroValue&& converted, double number);
    void StoreNumber(Var& var, char letter, double number); // letter F or D
    std::unordered_map<std::string, Var> vars_;             // upper-cased name
    size_t unset_ = 0;                                      // entries of vars_ cleared (letter 0)
    mutable std::string keyScratch_;                        // an upper-cased name being looked up
    std::unordered_map<std::string, std::shared_ptr<const MacroFunction>>
        functions_;                                  // upper-cased name
    std::unordered_map<std::string, NodePtr> cache_; // formula text as given
    size_t cacheBytes_ = 0;
    std::deque<std::unique_ptr<MacroArgs>> argPool_;
};

// The one evaluator of the program. CreateMacroEngine makes it (start-up
// calls it once; later calls give the same instance); MacroEngine answers it,
// creating it when start-up has not.
TVqMacro& CreateMacroEngine();
TVqMacro& MacroEngine();

// Text of a value as the functions read it: texts as they are, numbers in
// the general form ("2.5", "1E20"), integers in decimal, dates
// "yyyy.mm.dd", logicals ".T." and ".F.", empty and null as "".
std::string MacroValueText(const MacroValue& v);
// "yyyy.mm.dd" of a day number (the fraction ignored).
std::string MacroDateText(double days);
// Upper-cases the ASCII letters of a CP949 text, leaving double-byte
// characters whole.
std::string MacroUpper(std::string s);

} // namespace vyn
