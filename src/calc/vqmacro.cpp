/*
 * Evaluates formulas: a text is compiled into a tree, the tree is kept under its text, and Eval
 * walks it against the variable and function tables. A failure is recorded as a code in error_,
 * which stops the walk. Trees and Slots remember raw pointers into the tables, and varGen_,
 * funcGen_ and entryGen_ tell them when such a pointer must be looked up again, so code that
 * removes or replaces entries has to raise the matching ones. Each store also takes a number from
 * changes_, by which ChangedSince compares a variable with an earlier mark. One shared instance is
 * handed out at the end.
 */
#include "calc/vqmacro.h"

#include <algorithm>
#include <atomic>

#include <cmath>
#include <new>
#include <stdexcept>

#include "calc/macronode.h"
#include "core/numfmt.h"
#include "core/utils.h"

namespace vyn {

using macro_detail::Node;
using macro_detail::NodeKind;

namespace {

// Evaluations running inside one another (a field provider evaluating while
// a formula runs); deeper ones fail with code 2.
constexpr int kMaxNestedEvaluations = 24;
// Tree levels evaluated at once, nested evaluations included.
constexpr int kMaxEvalDepth = 1200;
// Texts longer than this are compiled anew each time instead of kept.
constexpr size_t kMaxCachedText = 4096;
constexpr size_t kMaxCachedFormulas = 4096;
// Total length of the kept texts (their trees take some tens of times more).
constexpr size_t kMaxCachedBytes = 512 * 1024;
// Run checks the finished result against this: 999999999999 passes, 1000000000000 sets code 4, and
// the value is returned in both cases.
constexpr double kLargestResult = 999999999999.0;

// Counts one level for as long as its scope lives, so early returns and exceptions bring the
// counter back too.
struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
};

bool CostName(const std::string& upper) {
    return upper == "MA" || upper == "LA" || upper == "EQ" || upper == "TOT";
}

// Evaluators made so far: each has its own number.
std::atomic<uint64_t> Evaluators{0};

} // namespace

// The number, not the address, tells a Formula which evaluator compiled its tree, since a later
// evaluator may be given a freed one's address.
TVqMacro::TVqMacro() : id_(++Evaluators) {
    EntriesMayGo();
}
TVqMacro::~TVqMacro() = default;

// The caller gets its own hold on the tree, so a nested evaluation that empties the cache does not
// take away a tree still being walked.
TVqMacro::NodePtr TVqMacro::Compiled(const std::string& formula) {
    auto it = cache_.find(formula);
    if (it != cache_.end()) return it->second;
    NodePtr node(macro_detail::CompileFormula(formula));
    if (formula.size() <= kMaxCachedText) {
        // At either limit the whole cache goes, not single entries: with 524000 bytes kept, a text
        // of 300 would pass 524288, so it starts an empty cache.
        if (cache_.size() >= kMaxCachedFormulas || cacheBytes_ + formula.size() > kMaxCachedBytes) {
            cache_.clear();
            cacheBytes_ = 0;
        }
        cache_.emplace(formula, node);
        cacheBytes_ += formula.size();
    }
    return node;
}

MacroValue TVqMacro::Evaluate(const std::string& formula) {
    return Run(formula, nullptr);
}

// Keeps the tree in the Formula itself, which spares the search by text on later runs.
MacroValue TVqMacro::Evaluate(Formula& formula) {
    return Run(formula.text_, &formula);
}

// error_ and costRef_ belong to the evaluator and are reset by each run, so a caller must read
// them before the next one starts.
MacroValue TVqMacro::Run(const std::string& formula, Formula* held) {
    costRef_ = false;
    error_ = 0;
    if (nestDepth_ >= kMaxNestedEvaluations) {
        error_ = 2;
        return MacroValue();
    }
    DepthGuard nest(nestDepth_);
    MacroValue out;
    try {
        NodePtr node;
        if (held == nullptr) {
            node = Compiled(formula);
        } else {
            // A tree carries pointers into one evaluator's tables, checked only by that
            // evaluator's counters. Two evaluators may stand at the same varGen_, so a tree from
            // another one must not be walked here.
            if (held->engine_ != id_ || !held->node_) {
                held->node_ = Compiled(formula);
                held->engine_ = id_;
            }
            node = held->node_;
        }
        if (!Eval(*node, out)) {
            if (error_ == 0) error_ = 2;
            return MacroValue();
        }
    } catch (...) { // out of memory: a fault like any other
        if (error_ == 0) error_ = 2;
        return MacroValue();
    }
    if (error_ != 0) return MacroValue();
    // An empty or null result is no failed walk: it gets code 1, which ResultType reports as "X",
    // while codes from 2 up become "U".
    if (out.IsEmpty() || out.IsNull()) {
        error_ = 1;
    } else if (out.IsNumber() && out.number > kLargestResult) {
        error_ = 4;
    }
    return out;
}

std::string TVqMacro::ResultType(const std::string& formula) {
    MacroValue v = Evaluate(Trim(formula));
    if (error_ >= 2) return "U";
    if (error_ == 1) return "X";
    return ValueTypeLetter(v);
}

bool TVqMacro::Eval(const Node& n, MacroValue& out) {
    if (error_ != 0) return false;
    switch (n.kind) {
    case NodeKind::Error:
        Fail(n.code);
        return false;
    case NodeKind::Literal:
        out = n.literal;
        return true;
    case NodeKind::Variable:
        return EvalVariable(n, out);
    case NodeKind::Call:
        return EvalCall(n, out);
    case NodeKind::Sequence:
        break;
    }
    // Only sequences and calls count as levels; literals and variables have returned above. The
    // counter is not reset by a nested run, so it bounds the recursion as a whole.
    DepthGuard depth(evalDepth_);
    if (evalDepth_ > kMaxEvalDepth) {
        Fail(2);
        return false;
    }
    MacroValue acc;
    if (!Eval(*n.children[0], acc)) return false;
    MacroValue v;
    // Folds from left to right, links[i] joining child i to what has been gathered: 10, 4 and 3
    // with minus links go 10, 6, 3.
    for (size_t i = 1; i < n.children.size(); ++i) {
        if (!Eval(*n.children[i], v)) return false;
        if (int e = macro_detail::Apply(n.links[i], acc, v)) {
            Fail(e);
            return false;
        }
    }
    out = std::move(acc);
    return true;
}

bool TVqMacro::EvalVariable(const Node& n, MacroValue& out) {
    if (n.costRef) costRef_ = true;
    const Var* var;
    // A remembered entry is used without looking at its letter, so whatever undefines or removes a
    // variable must raise varGen_. A name that is not found is not remembered, and is therefore
    // seen as soon as it is set.
    if (n.cacheGen == varGen_) {
        var = static_cast<const Var*>(n.cached);
    } else {
        auto it = vars_.find(n.name);
        if (it == vars_.end() || it->second.letter == 0) {
            Fail(2);
            return false;
        }
        var = &it->second;
        n.cacheGen = varGen_;
        n.cached = var;
    }
    if (!n.negate) {
        out = var->value;
        return true;
    }
    // Negates by multiplying with -1, so the operator's own type rules and errors apply; the
    // variable itself stays as it was.
    MacroValue acc = MacroValue::Integer(-1);
    if (int e = macro_detail::Apply(macro_detail::kMul, acc, var->value)) {
        Fail(e);
        return false;
    }
    out = std::move(acc);
    return true;
}

// One argument set for each level of calls inside calls, reused between formulas. The sets are
// held by pointer, so growing the pool does not move one that an outer call is still using.
MacroArgs& TVqMacro::ArgsAt(int depth) {
    while (argPool_.size() <= size_t(depth))
        argPool_.push_back(std::make_unique<MacroArgs>());
    return *argPool_[size_t(depth)];
}

bool TVqMacro::EvalCall(const Node& n, MacroValue& out) {
    DepthGuard depth(evalDepth_);
    if (evalDepth_ > kMaxEvalDepth) {
        Fail(2);
        return false;
    }
    // Taken before callDepth_ goes up: the outermost call uses set 0 and a call among its
    // arguments set 1, so the inner one cannot overwrite arguments already evaluated.
    MacroArgs& args = ArgsAt(callDepth_);
    DepthGuard calls(callDepth_);
    args.SetCount(n.argCount);
    // Only the condition and the chosen branch are evaluated, so an error in the other branch does
    // not fail the formula. Arguments count from 1, children from 0.
    if (n.lazyIf) {
        if (n.argCount >= 1) {
            if (!Eval(*n.children[0], args[1])) return false;
            bool cond;
            if (int e = macro_detail::ToLogical(args[1], cond, true)) {
                Fail(e);
                return false;
            }
            if (cond && n.argCount >= 2) {
                if (!Eval(*n.children[1], args[2])) return false;
            } else if (!cond && n.argCount >= 3) {
                if (!Eval(*n.children[2], args[3])) return false;
            }
        }
    } else {
        for (int i = 0; i < n.argCount; ++i) {
            if (!Eval(*n.children[size_t(i)], args[i + 1])) return false;
        }
    }
    MacroValue result;
    if (n.costRef) costRef_ = true;
    using FnPtr = std::shared_ptr<const MacroFunction>;
    const FnPtr* entry;
    if (n.cacheGen == funcGen_) {
        entry = static_cast<const FnPtr*>(n.cached);
    } else {
        auto it = functions_.find(n.name);
        // A missing name is remembered too, as null, which is why registering a function has to
        // raise funcGen_. Calling such a name is no error here and leaves the result at its
        // default.
        entry = it == functions_.end() ? nullptr : &it->second;
        n.cacheGen = funcGen_;
        n.cached = entry;
    }
    if (entry) {
        // Held for the call: the procedure may clear or replace the
        // functions (a provider starting another calculation does).
        FnPtr fn = *entry;
        try {
            (*fn)(*this, args, result);
        } catch (const MacroError& e) {
            // Codes 1 to 4 pass through and others become 2, so a procedure throwing 7 is reported
            // as 2.
            Fail(e.code >= 1 && e.code <= 4 ? e.code : 2);
        } catch (const std::overflow_error&) {
            Fail(4);
        } catch (...) {
            Fail(2);
        }
    }
    // A procedure can fail without throwing, for example through GetVariable on an undefined name,
    // so the code is checked after the call as well.
    if (error_ != 0) return false;
    out = std::move(result);
    return true;
}

// ---- variables ----

bool TVqMacro::SetVariable(const std::string& name, const Variant& value,
                           const std::string& letter) {
    return SetVariable(name, MacroValue::FromVariant(value), letter);
}

namespace {
// A name as the tables store it: the name itself when it has no small
// letter (no byte a-z, so upper-casing leaves it as it is), else the
// upper-cased copy made in `scratch`.
const std::string& TableKey(const std::string& name, std::string& scratch) {
    for (char c : name) {
        if (c >= 'a' && c <= 'z') {
            scratch = MacroUpper(name);
            return scratch;
        }
    }
    return name;
}

// MA..., LA..., EQ...: a name that touches a cost part.
bool CostVariableName(const std::string& key) {
    // Tests the first two letters only, so "MA1" counts here, whereas CostName wants the whole
    // name to match.
    if (key.size() < 2) return false;
    const char a = key[0], b = key[1];
    return (a == 'M' && b == 'A') || (a == 'L' && b == 'A') || (a == 'E' && b == 'Q');
}

// "f" gives 'F'; an empty or longer text gives a blank, which Convert refuses and SetVariable then
// takes as a request to remove the variable.
char LetterOf(const std::string& letter) {
    char l = ' ';
    if (letter.size() == 1) {
        l = letter[0];
        if (l >= 'a' && l <= 'z') l = char(l - 'a' + 'A');
    }
    return l;
}

// Shared by all evaluators, so no two have the same generation and a Slot filled by one is looked
// up afresh by another.
std::atomic<uint64_t> EntryGenerations{0};

} // namespace

TVqMacro::Slot::Slot(const std::string& name) {
    std::string scratch;
    key_ = TableKey(name, scratch);
}

// Makes the pointers remembered in Slots stale. Needed whenever entries are erased or the table is
// replaced, or Entry would follow a pointer to a freed one.
void TVqMacro::EntriesMayGo() {
    entryGen_ = ++EntryGenerations;
}

TVqMacro::Var& TVqMacro::Entry(Slot& slot) {
    if (slot.gen_ == entryGen_ && slot.entry_ != nullptr) return *static_cast<Var*>(slot.entry_);
    return LookUpEntry(slot);
}

// Creates the entry when the name is missing, so this path is for storing; FindEntry is the one
// that only looks.
[[gnu::noinline]] TVqMacro::Var& TVqMacro::LookUpEntry(Slot& slot) {
    Var& var = vars_.try_emplace(slot.key_).first->second;
    slot.entry_ = &var;
    slot.gen_ = entryGen_;
    return var;
}

// The value as a variable of the letter holds it (numbers and dates in
// `number`); false for a letter that only removes the variable.
bool TVqMacro::Convert(char l, const MacroValue& value, MacroValue& converted, double& d) const {
    d = 0;
    switch (l) {
    case 'S': {
        std::string t = MacroValueText(value);
        size_t z = t.find('\0');
        if (z != std::string::npos) t.resize(z);
        converted = MacroValue::Text(std::move(t));
        return true;
    }
    case 'I': {
        int32_t i = 0;
        if (macro_detail::ToInt32(value, i, true) != 0 &&
            macro_detail::ToNumber(value, d, true) == 0) {
            // 3000000000 becomes 2147483647 and -3000000000 becomes -2147483648.
            i = d > 0 ? INT32_MAX : INT32_MIN; // beyond 32 bits: the nearest end
        }
        converted = MacroValue::Integer(i);
        return true;
    }
    case 'D':
    case 'F':
        // Dates and numbers come back in d alone, with converted left untouched, and Store picks
        // by the letter. What cannot be converted becomes 0 rather than an error.
        if (macro_detail::ToNumber(value, d, true) != 0 || macro_detail::CheckNumber(d) != 0) d = 0;
        return true;
    case 'B': {
        bool b = false;
        if (macro_detail::ToLogical(value, b, true) != 0) b = false;
        converted = MacroValue::Logical(b);
        return true;
    }
    default:
        return false;
    }
}

void TVqMacro::StoreNumber(Var& var, char l, double d) {
    if (var.letter == 0) --unset_;
    var.letter = l;
    // The number rises with each store, so setting the same value again also counts as a change.
    var.changed = ++changes_;
    // The fields MacroValue::Number / DateDays give, no text.
    var.value.type = l == 'D' ? MacroType::Date : MacroType::Number;
    var.value.logical = false;
    var.value.integer = 0;
    var.value.number = d;
    var.value.text.clear();
}

void TVqMacro::Store(Var& var, char l, MacroValue&& converted, double d) {
    if (l == 'F' || l == 'D') return StoreNumber(var, l, d);
    if (var.letter == 0) --unset_;
    var.letter = l;
    var.changed = ++changes_;
    var.value = std::move(converted);
}

bool TVqMacro::SetVariable(const std::string& name, const MacroValue& value,
                           const std::string& letter) {
    // The key may refer to keyScratch_, which the other lookups by name share, so it is good only
    // until the next of them.
    const std::string& key = TableKey(name, keyScratch_);
    const char l = LetterOf(letter);
    // The value is converted first (it may be the variable's own value),
    // then stored in place of the entry's old one.
    MacroValue converted;
    double d = 0;
    if (!Convert(l, value, converted, d)) {
        if (auto it = vars_.find(key); it != vars_.end()) {
            if (it->second.letter == 0) --unset_;
            // Trees, Slots and change marks are told separately, so removing an entry takes all
            // three steps below.
            vars_.erase(it);
            ++varGen_;
            EntriesMayGo();
            Dropped();
        }
        return true;
    }
    // A new name needs no higher varGen_: pointers to other entries stay good, and trees do not
    // remember missing names.
    Store(vars_.try_emplace(key).first->second, l, std::move(converted), d);
    return true;
}

bool TVqMacro::SetVariable(Slot& slot, const MacroValue& value, const std::string& letter) {
    const char l = LetterOf(letter);
    if (l == 'F' && value.type == MacroType::Number) {
        SetNumber(slot, value.number); // what converting it gives
        return true;
    }
    MacroValue converted;
    double d = 0;
    // A letter that removes goes through the form by name, which erases the entry and tells those
    // who hold pointers.
    if (!Convert(l, value, converted, d)) return SetVariable(slot.key_, value, letter);
    Store(Entry(slot), l, std::move(converted), d);
    return true;
}

void TVqMacro::SetNumber(Slot& slot, double value) {
    if (macro_detail::CheckNumber(value) != 0) value = 0;
    StoreNumber(Entry(slot), 'F', value);
}

// Both arrays must hold n elements; a value that CheckNumber refuses is stored as 0, as in
// SetNumber.
void TVqMacro::SetNumbers(Slot* slots, const double* values, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const double value = macro_detail::CheckNumber(values[i]) != 0 ? 0 : values[i];
        StoreNumber(Entry(slots[i]), 'F', value);
    }
}

std::string TVqMacro::VariableType(const std::string& name) const {
    auto it = vars_.find(TableKey(name, keyScratch_));
    if (it == vars_.end() || it->second.letter == 0) return "U";
    return std::string(1, it->second.letter);
}

MacroValue TVqMacro::GetVariable(const std::string& name) {
    const std::string& key = TableKey(name, keyScratch_);
    if (CostVariableName(key)) costRef_ = true;
    auto it = vars_.find(key);
    if (it == vars_.end() || it->second.letter == 0) {
        Fail(2);
        return MacroValue();
    }
    return it->second.value;
}

// Unlike GetVariable, sets no error for an undefined name and marks a cost reference only when the
// variable exists. The pointer leads into the table, so later stores show through it and a removal
// ends it.
const MacroValue* TVqMacro::FindVariable(const std::string& name) {
    const std::string& key = TableKey(name, keyScratch_);
    auto it = vars_.find(key);
    if (it == vars_.end() || it->second.letter == 0) return nullptr;
    if (CostVariableName(key)) costRef_ = true;
    return &it->second.value;
}

void TVqMacro::SetText(Slot& slot, std::string_view text) {
    // As the letter "S" converts a text: cut at a NUL byte.
    if (const size_t z = text.find('\0'); z != std::string_view::npos) text = text.substr(0, z);
    Var& var = Entry(slot);
    if (var.letter == 0) --unset_;
    var.letter = 'S';
    var.changed = ++changes_;
    var.value.type = MacroType::Text;
    var.value.logical = false;
    var.value.integer = 0;
    var.value.number = 0;
    var.value.text.assign(text.data(), text.size());
}

// May return an entry that a clear has left undefined, so callers must check the letter.
TVqMacro::Var* TVqMacro::FindEntry(Slot& slot) {
    if (slot.gen_ == entryGen_ && slot.entry_ != nullptr) return static_cast<Var*>(slot.entry_);
    auto it = vars_.find(slot.key_);
    if (it == vars_.end()) return nullptr;
    slot.entry_ = &it->second;
    slot.gen_ = entryGen_;
    return &it->second;
}

const MacroValue* TVqMacro::FindVariable(Slot& slot) {
    const Var* var = FindEntry(slot);
    if (var == nullptr || var->letter == 0) return nullptr;
    if (CostVariableName(slot.key_)) costRef_ = true;
    return &var->value;
}

// With mark 10, a variable last stored at 10 is unchanged and one stored at 11 is changed. A drop
// after the mark answers true for all names, because an erased entry no longer has a number to
// compare.
bool TVqMacro::ChangedSince(Slot& slot, uint64_t mark) {
    if (dropped_ > mark) return true;
    const Var* var = FindEntry(slot);
    return var == nullptr || var->letter == 0 || var->changed > mark;
}

// The prefix is compared with the stored upper-case names as given, so one in small letters finds
// nothing.
std::vector<TVqMacro::VariableEntry> TVqMacro::ListVariables(std::string_view prefix) const {
    std::vector<VariableEntry> out;
    if (prefix.empty()) out.reserve(VariableCount());
    for (const auto& [name, var] : vars_)
        if (var.letter != 0 && name.starts_with(prefix))
            out.push_back({name, std::string(1, var.letter), var.value});
    std::sort(out.begin(), out.end(),
              [](const VariableEntry& a, const VariableEntry& b) { return a.name < b.name; });
    return out;
}

void TVqMacro::ClearVariables() {
    // The entries stay, marked undefined, for the names set again next (a
    // calculation clears and sets the same names for every item); a table
    // grown large is emptied. Nothing set since the last clear: all is
    // undefined already, and no tree has found an entry since.
    if (changes_ == clearedAt_) return;
    constexpr size_t kKeptEntries = 2048;
    if (vars_.size() > kKeptEntries) {
        vars_.clear();
        unset_ = 0;
        EntriesMayGo();
    } else {
        for (auto& [name, var] : vars_) {
            var.letter = 0;
            var.value.text.clear();
        }
        unset_ = vars_.size();
    }
    // Needed even when the entries stay, because EvalVariable does not check the letter of a
    // remembered entry. Slots may keep their pointers, as their readers do check it.
    ++varGen_;
    Dropped();
    clearedAt_ = changes_;
}

// ---- functions ----

bool TVqMacro::RegisterFunction(const std::string& name, MacroFunction fn) {
    // Puts in a new object instead of changing the old one, so a call already running keeps the
    // procedure it started with.
    functions_[MacroUpper(name)] = std::make_shared<const MacroFunction>(std::move(fn));
    ++funcGen_; // a name that was missing may exist now
    return true;
}

void TVqMacro::ClearFunctions() {
    functions_.clear();
    ++funcGen_;
}

// Copies the defined variables with their values; the functions are shared, not copied.
TVqMacro::SavedTables TVqMacro::SaveTables() const {
    SavedTables saved{{}, functions_};
    for (const auto& [name, var] : vars_)
        if (var.letter != 0) saved.vars.emplace(name, var);
    return saved;
}

void TVqMacro::RestoreTables(SavedTables saved) {
    vars_ = std::move(saved.vars);
    EntriesMayGo();
    unset_ = 0;
    for (const auto& [name, var] : vars_)
        if (var.letter == 0) ++unset_;
    functions_ = std::move(saved.functions);
    // Old pointers are useless after the swap, and the restored variables carry their old change
    // numbers, so Dropped is needed for ChangedSince to report them as changed.
    ++varGen_;
    ++funcGen_;
    Dropped();
}

bool TVqMacro::HasFunction(const std::string& name) const {
    return functions_.count(MacroUpper(name)) != 0;
}

// Exceptions from the procedure go on to the caller, unlike in EvalCall, and an unregistered name
// leaves the result as it was.
void TVqMacro::CallFunction(const std::string& name, MacroArgs& args, MacroValue& result) {
    std::string key = MacroUpper(name);
    if (CostName(key)) costRef_ = true;
    auto it = functions_.find(key);
    if (it != functions_.end()) {
        std::shared_ptr<const MacroFunction> fn = it->second;
        (*fn)(*this, args, result);
    }
}

// ---- the shared instance ----

namespace {
std::unique_ptr<TVqMacro>& EngineSlot() {
    static std::unique_ptr<TVqMacro> engine;
    return engine;
}
} // namespace

// Made on the first call; later calls return the same evaluator with its variables and functions
// as they stand.
TVqMacro& CreateMacroEngine() {
    auto& slot = EngineSlot();
    if (!slot) slot = std::make_unique<TVqMacro>();
    return *slot;
}

TVqMacro& MacroEngine() {
    return CreateMacroEngine();
}

} // namespace vyn
