/*
 * Runs the memos of cost rows and takeoff items: text lines become statements, the shared
 * evaluator computes them, and the results go back into its variables. An Eval function fills the
 * one MemoRun object, installs a field provider and calls RunMemoBlocks, which walks blocks of
 * lines through WalkBlock, RunStatements, RunStatement and Assign. While an expression is
 * evaluated, the provider is called back and reads MemoRun, so the run must be fully prepared
 * first. MemoErrorCode carries errors between provider, assignment and report. When a name is
 * still undefined, the line is retried from its last statement, then the block from its last line
 * upwards.
 */
#include "calc/costmemo.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "calc/calcstate.h"
#include "calc/calcvars.h"
#include "calc/costmemorun.h"
#include "calc/fieldnumbers.h"
#include "calc/funcsets.h"
#include "calc/vqmacro.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/memorefs.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "xbase/dbfformat.h"

namespace vyn {

CostMemoRun MemoRun;

// The same object serves run after run, so every setting of the last memo has to be put back here
// before a new one is filled in. Callers set their own options after this call; anything set
// earlier is lost.
void CostMemoRun::Reset() {
    active = takeoff = false;
    project = nullptr;
    rowTable = detail = list = nullptr;
    codeClass = 0;
    listRow = false;
    codeKey.clear();
    equipment = false;
    priceDec = amountDec = 0;
    std::fill(std::begin(partDec), std::end(partDec), 0);
    memo.reset();
    cur = 0;
    static const MemoTranslator fresh;
    tr.lineNo = fresh.lineNo;
    tr.priceDec = fresh.priceDec;
    tr.amountDec = fresh.amountDec;
    tr.listing = fresh.listing;
    tr.takeoff = fresh.takeoff;
    tr.picture = fresh.picture;
    tr.listedKeys = fresh.listedKeys;
    tr.groupValue = nullptr;
    tr.statements.clear();
    tr.kept.reset();
    tr.parenParts = fresh.parenParts;
    tr.statementNo = fresh.statementNo;
    tr.nameCounter = fresh.nameCounter;
    result = 0;
    pendingLine = -1;
    assignMode = false;
    assignValue = MacroValue{};
    stopped = ended = firstPass = retry = false;
    forwardPass = true;
    undefined = firstErrorOnly = reported = procurement = keepVars = false;
    lineKept = blockKept = 0;
    // The bases are three rows of three parts. The carries are indexed by the level itself, which
    // makes four rows of three; LevelStep uses rows 2 and 3.
    std::fill(&base[0][0], &base[0][0] + 9, 0.0);
    std::fill(&carry[0][0], &carry[0][0] + 12, 0.0);
    totalsAt = kTotalsUnset;
    results = nullptr;
    keepList = &SavedVarList;
    stream = nullptr;
    streamExpr = nullptr;
    resumeLine = -1;
}

namespace {

constexpr const char* kReserved =
    "\\F_MA\\F_LA\\F_EQ\\F_DES\\F_SIZE\\F_QQTY\\F_QTY\\F_QUNIT\\F_CODE1\\F_MA0\\F_LA0\\F_EQ0\\"
    "F_QMOD\\F_QINC\\F_TUNIT\\F_FORM\\F_TF\\F_BIGO\\MATOT\\LATOT\\EQTOT\\MATOT1\\LATOT1\\EQTOT1\\"
    "MATOT2\\LATOT2\\EQTOT2\\MAUP\\LAUP\\EQUP\\";
constexpr const char* kPartNames[3] = {"MA", "LA", "EQ"};

// A name of the list above (a name holding the separator is looked for as
// it is). Every entry begins with F, M, L or E.
bool IsReservedName(const std::string& name) {
    // Leaves early for the many names that cannot match. It also catches the empty name, for which
    // the search below would find a hit at every position. The comparison is case-sensitive, so
    // "f_ma" is not reserved.
    if (name.find('\\') == std::string::npos &&
        (name.empty() || std::string_view("FMLE").find(name[0]) == std::string_view::npos))
        return false;
    // "\\" + name + "\\" in the list, without building it.
    const std::string_view list(kReserved);
    // The search starts at 1 so that the character before a hit exists. Both neighbours must be
    // separators: "F_Q" is found inside F_QQTY, but the next character is Q, so it and the later
    // partial hits are passed over and the name stays free.
    for (size_t at = list.find(name, 1); at != std::string_view::npos;
         at = list.find(name, at + 1)) {
        const size_t end = at + name.size();
        if (list[at - 1] == '\\' && end < list.size() && list[end] == '\\') return true;
    }
    return false;
}

// The separator in the middle makes IsInternalName true for this name, which sets it apart from
// plain variable names.
const std::string kTemp = std::string("IM") + kMemoSep2 + "SI";

int RunMemoBlocks(CostMemoRun& r, TVqMacro& m, const std::string& memo);

// Lines past this index are never evaluated.
constexpr int kLastMemoLine = 9999;

// Thrown where a failed step of an assignment ends the memo with error 91.
struct MemoFault {};

// Names holding a separator are working names of the run: AssignName sets them in the evaluator
// but leaves them out of the list of kept variables, and the procurement rule does not apply to
// them as it does to plain names.
bool IsInternalName(const std::string& name) {
    return std::any_of(name.begin(), name.end(),
                       [](char c) { return c == kMemoSep1 || c == kMemoSep2 || c == kMemoSep3; });
}

// Whether MacroUpper(text) begins with LA, MA or EQ, without the copy: a
// first byte past ASCII begins none of them.
bool StartsWithPart(std::string_view text) {
    if (text.size() < 2) return false;
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    const char a = upper(text[0]), b = upper(text[1]);
    return (b == 'A' && (a == 'L' || a == 'M')) || (a == 'E' && b == 'Q');
}

// An undefined variable reads as 0 here and raises no error, unlike a name used in a statement's
// expression.
double Var(TVqMacro& m, const std::string& name) {
    const MacroValue* v = m.FindVariable(name);
    return v == nullptr ? 0.0 : ValueNumber(*v);
}

// MATOT, LATOT, EQTOT, the same with 1 and 2, MAUP, LAUP, EQUP, then the
// running parts F_MA, F_LA, F_EQ.
constexpr int kRunningParts = 12;
// The slots are looked up by position: 0 to 8 are the totals SetTotals writes as base * 3 + part,
// 0 to 11 are zeroed before a cost run, and 12 to 14 are the running parts. A new name in the
// middle would shift all of these.
TVqMacro::Slot* TotalVariables() {
    thread_local std::vector<TVqMacro::Slot> slots = [] {
        std::vector<TVqMacro::Slot> v;
        for (const char* name :
             {"MATOT", "LATOT", "EQTOT", "MATOT1", "LATOT1", "EQTOT1", "MATOT2", "LATOT2", "EQTOT2",
              "MAUP", "LAUP", "EQUP", "F_MA", "F_LA", "F_EQ"})
            v.emplace_back(name);
        return v;
    }();
    return slots.data();
}

// The running parts F_MA, F_LA, F_EQ.
void RunningParts(TVqMacro& m, double running[3]) {
    TVqMacro::Slot* totals = TotalVariables();
    for (int p = 0; p < 3; ++p) {
        const MacroValue* v = m.FindVariable(totals[kRunningParts + p]);
        running[p] = v == nullptr ? 0.0 : ValueNumber(*v);
    }
}

// Running parts and MATOT ... EQTOT2 (at level lines).
void SetTotals(CostMemoRun& r, TVqMacro& m, double running[3]) {
    // A total is the running part less a base LevelStep recorded. With F_MA at 500 and a base of
    // 300, MATOT becomes 200. The first base moves at every level line, the second at levels 2 and
    // 3, the third at level 3, so the three sets count from ever earlier points.
    TVqMacro::Slot* totals = TotalVariables();
    RunningParts(m, running);
    double values[9];
    for (int b = 0; b < 3; ++b) {
        for (int p = 0; p < 3; ++p)
            values[b * 3 + p] = running[p] - r.base[b][p];
    }
    m.SetNumbers(totals, values, 9);
    // Read after the totals are set, because setting them may itself count as a change; an earlier
    // reading could make RefreshTotals set them again for nothing.
    r.totalsAt = m.Changes();
}

// MATOT ... EQTOT2 before a line: set again only when a variable changed
// since they were set (the running parts may have).
void RefreshTotals(CostMemoRun& r, TVqMacro& m) {
    if (m.Changes() == r.totalsAt) return;
    double running[3];
    SetTotals(r, m, running);
}

// Takes entries off the end of the list, so it relies on the last ones being those this run
// appended; nothing else may add to the list between the assignment and the withdrawal.
void WithdrawKept(CostMemoRun& r, size_t count) {
    count = std::min(count, r.keepList->size());
    r.keepList->resize(r.keepList->size() - count);
}

// Hands a part statement or a mark to the stream of a streamed memo; what
// the receiver evaluates leaves the statement's memo error as it was.
void ToStream(CostMemoRun& r, const std::string* target, const std::string& text) {
    if (r.stream == nullptr) return;
    // The receiver may run evaluations that overwrite the shared code, and RunStatement still
    // reads that code after the assignment to decide whether to report or stop.
    const int kept = MemoErrorCode;
    if (target != nullptr)
        r.stream->Part(*target, text);
    else
        r.stream->Mark(text);
    MemoErrorCode = kept;
}

// MacroUpper(a) == MacroUpper(b), without the copies for plain ASCII texts.
bool SameUpper(const std::string& a, const std::string& b) {
    const auto ascii = [](const std::string& s) {
        return std::none_of(s.begin(), s.end(),
                            [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    };
    if (!ascii(a) || !ascii(b)) return MacroUpper(a) == MacroUpper(b);
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return upper(x) == upper(y); });
}

// Whether target + "(" is one of the field call prefixes, without building it.
bool IsFieldCall(const std::string& target) {
    const std::vector<std::string>& prefixes = FieldCallPrefixList();
    const size_t n = target.size();
    return std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& p) {
        return p.size() == n + 1 && p[n] == '(' && (n == 0 || p[0] == target[0]) &&
               p.compare(0, n, target) == 0;
    });
}

// IsFieldCall of a statement's own target, worked out again only when the
// prefixes may have changed.
bool PreparedFieldCall(PreparedStatement& prep, const std::string& target) {
    // The prefix list can change while a prepared memo stays in memory, so the answer is tied to
    // the list's change count instead of being fixed once.
    const uint64_t now = FieldCallPrefixChanges();
    if (prep.fieldCallAt != now) {
        prep.fieldCall = IsFieldCall(target);
        prep.fieldCallAt = now;
    }
    return prep.fieldCall;
}

// One name of a target (through its slot when there is one); false when the
// memo ends. `streamed` is the target handed to the stream, if any.
bool AssignName(CostMemoRun& r, TVqMacro& m, const std::string& name, const MacroValue& value,
                const std::string& letter, bool reserved, bool internal, TVqMacro::Slot* slot,
                const std::string* streamed, const std::string& lineText) {
    if (name.empty()) return true;
    // Writing to a reserved name ends the memo through `ended`, not `stopped`. The difference
    // matters to a stream: after `stopped` RunMemoBlocks still announces the remaining block ends,
    // after `ended` it does not.
    if (reserved) {
        MemoErrorCode = 95;
        CostErrorText(lineText);
        r.ended = true;
        return false;
    }
    if (slot != nullptr)
        m.SetVariable(*slot, value, letter);
    else
        m.SetVariable(name, value, letter);
    // Both counters rise with the list, so that a retry of the line or of the whole block can
    // withdraw exactly what the abandoned pass appended.
    if (r.keepVars && !internal) {
        r.keepList->push_back({name, value, letter});
        ++r.lineKept;
        ++r.blockKept;
    }
    // Sent after the variable is set, so a receiver that evaluates something sees the new value.
    if (streamed != nullptr) ToStream(r, streamed, *r.streamExpr);
    return true;
}

// Whether a target "name+" sums through the call name() (the parts, QTY ...)
// rather than the variable.
bool SumsThroughCall(bool takeoff, const std::string& summed) {
    // A takeoff memo knows a single such call; in an amount memo nine names go through their call.
    static const char* const calls[] = {"LA", "MA", "EQ", "LA_", "MA_", "EQ_", "QTY", "INC", "OP"};
    return takeoff ? summed == "QTY"
                   : std::find(std::begin(calls), std::end(calls), summed) != std::end(calls);
}

// The formula a target "name+" is set to: the name (or its call) plus the
// value, held in the internal name kTemp.
std::string SumFormula(bool takeoff, const std::string& summed) {
    // In an amount memo the target "LA+" gives "LA()+ " followed by the temporary name, while "X+"
    // gives "X+ " and the same name. The added value travels in a variable, so it is not turned
    // into text and back.
    return summed + (SumsThroughCall(takeoff, summed) ? "()" : "") + "+ " + kTemp;
}

// IsFieldCall of a summing statement's name, worked out again only when the
// prefixes may have changed.
bool PreparedSummedFieldCall(PreparedStatement& prep) {
    const uint64_t now = FieldCallPrefixChanges();
    if (prep.summedFieldCallAt != now) {
        prep.summedFieldCall = IsFieldCall(prep.summed);
        prep.summedFieldCallAt = now;
    }
    return prep.summedFieldCall;
}

// One target of a statement (steps of the assignment after the procurement
// rule). `prep`, when given, is `given` prepared (the statement's own target
// or one of its further targets).
void AssignTarget(CostMemoRun& r, TVqMacro& m, const std::string& given,
                  const MacroValue& givenValue, const std::string& exprText,
                  const std::string& lineText, PreparedStatement* prep) {
    const bool part = r.stream != nullptr && (prep != nullptr ? prep->part : StartsWithPart(given));
    const std::string* streamed = part ? &given : nullptr;
    // The short way for a plain name prepared beforehand. The field call test is still made, since
    // a name that has become a field call must go through the provider below. A statement that
    // assigns a name to itself does nothing.
    if (prep != nullptr && prep->plain && !PreparedFieldCall(*prep, given)) {
        if (!prep->selfAssign)
            AssignName(r, m, prep->name, givenValue, ValueTypeLetter(givenValue), prep->reserved,
                       prep->internal, &prep->slot, streamed, lineText);
        return;
    }
    const std::string* target = &given;
    const MacroValue* value = &givenValue;
    std::string summed;
    MacroValue sum;
    // A statement's own summing target keeps its formulas prepared.
    PreparedStatement* const summing = prep != nullptr && prep->summing ? prep : nullptr;
    // A trailing "+" means "add to". The value is stored under the temporary name first, because
    // the sum formula reads it from there. The result then replaces the value and the name without
    // its "+" replaces the target.
    if (!given.empty() && given.back() == '+') {
        thread_local TVqMacro::Slot temp(kTemp);
        m.SetVariable(temp, givenValue, ValueTypeLetter(givenValue));
        if (summing != nullptr) {
            sum = m.Evaluate(summing->sum);
            target = &summing->summed;
        } else {
            summed = Trim(given.substr(0, given.size() - 1));
            sum = m.Evaluate(SumFormula(r.takeoff, summed));
            target = &summed;
        }
        // An error here ends the memo with 91; the retries that an undefined name in the
        // expression gets do not apply to the sum.
        if (m.ErrorCode() != 0) throw MemoFault{};
        value = &sum;
    }
    const std::string& letter = ValueTypeLetter(*value);
    if (summing != nullptr ? PreparedSummedFieldCall(*summing) : IsFieldCall(*target)) {
        // A field target is written by calling it: the value is parked in the run, assign mode is
        // switched on, and evaluating for example "LA()" brings the evaluator to the field
        // provider, which stores the parked value instead of reading one. Assign mode must be off
        // again before the next expression, or reads would become writes.
        r.assignValue = *value;
        r.assignMode = true;
        if (summing != nullptr)
            m.Evaluate(summing->summedCall);
        else
            m.Evaluate(*target + "()");
        r.assignMode = false;
        if (m.ErrorCode() != 0) throw MemoFault{};
        if (part) ToStream(r, &given, *r.streamExpr);
        return;
    }
    // Setting a name to itself is skipped, without regard to case, so the variable, the kept list
    // and the stream stay as they are.
    if (SameUpper(*target, exprText)) return;
    const auto assignPlain = [&](const std::string& name) {
        return AssignName(r, m, name, *value, letter, IsReservedName(name), IsInternalName(name),
                          nullptr, streamed, lineText);
    };
    if (target->find_first_of("()+") == std::string::npos) {
        // One name, as the split below leaves it.
        assignPlain(Trim(*target));
        return;
    }
    // Several names joined by "+" all receive the same value: "(A+B)" loses its brackets, splits
    // into A and B, and each is set in turn. A reserved name among them ends the memo, and the
    // names after it are left unset.
    std::vector<std::string> names;
    SplitToList(names, ReplaceAll(ReplaceAll(*target, "(", ""), ")", ""), "+");
    for (const std::string& name : names)
        if (!assignPlain(Trim(name))) return;
}

// The further targets of a statement as they are assigned (ranges written
// out).
std::vector<std::string> FurtherTargets(const CostMemoRun& r, const MemoStatement& s) {
    std::vector<std::string> further;
    SplitToList(further, s.further, std::string(1, kMemoSep1));
    for (std::string& f : further)
        if (f.find("..") != std::string::npos) f = ExpandMemoRanges(MacroUpper(f), r.takeoff);
    return further;
}

void Assign(CostMemoRun& r, TVqMacro& m, const std::string& target, const MemoStatement& s,
            const MacroValue& value, bool costRef, const std::string& lineText,
            PreparedStatement* prep) {
    if (r.procurement) {
        // The rule looks at the statement's first target. A value drawn from a cost reference may
        // go to a part or an internal name and nowhere else; any other value that is not 0 must
        // not go there.
        const bool partOrInternal = StartsWithPart(target) ||
                                    (target.size() >= 2 && (target[0] == 'A' || target[0] == 'a') &&
                                     target[1] == kMemoSep2);
        const bool breach = costRef ? !partOrInternal : partOrInternal && ValueNumber(value) != 0;
        if (breach) {
            MemoErrorCode = 101;
            CostErrorText(lineText);
            // The breach is listed and makes the run answer 20, but the code is cleared so that
            // the assignment below still takes place and the memo goes on.
            MemoErrorCode = 0;
        }
    }
    AssignTarget(r, m, target, value, s.expr, lineText, prep);
    // Further targets receive the same computed value as the first; the expression is not
    // evaluated again for them.
    if (r.ended || s.further.empty()) return;
    if (prep != nullptr) {
        for (PreparedStatement& f : prep->further) {
            AssignTarget(r, m, f.target, value, s.expr, lineText, &f);
            if (r.ended) return;
        }
        return;
    }
    for (const std::string& f : FurtherTargets(r, s)) {
        AssignTarget(r, m, f, value, s.expr, lineText, nullptr);
        if (r.ended) return;
    }
}

// What a target of a statement whose expression is `expr` is, for
// AssignTarget.
void PrepareTarget(const CostMemoRun& r, PreparedStatement& p, const std::string& target,
                   const std::string& expr) {
    p.part = StartsWithPart(target);
    p.plain = target.find_first_of("()+") == std::string::npos;
    if (!target.empty() && target.back() == '+') {
        // The sum formula depends on whether this is a takeoff memo. That can be fixed here
        // because PreparedMemoOf keeps the two kinds of memo apart, even for identical text.
        p.summing = true;
        p.summed = Trim(std::string_view(target).substr(0, target.size() - 1));
        p.sum = TVqMacro::Formula(SumFormula(r.takeoff, p.summed));
        p.summedCall = TVqMacro::Formula(p.summed + "()");
    }
    // The fields below are filled for plain names alone; AssignTarget must test `plain` before it
    // uses them.
    if (!p.plain) return;
    p.selfAssign = SameUpper(target, expr);
    p.name = Trim(target);
    p.reserved = IsReservedName(p.name);
    p.internal = IsInternalName(p.name);
    p.slot = TVqMacro::Slot(p.name);
}

// The statements of the line's translation held for the evaluator, made
// again when the translation is another.
void PrepareStatements(CostMemoRun& r, PreparedLine& line) {
    // The translation is compared by identity. The same table means that the prepared formulas
    // still fit; another one, or none, drops them, and without a table RunStatement evaluates the
    // texts directly.
    if (line.table == r.tr.kept) return;
    line.table = r.tr.kept;
    line.statements.clear();
    if (!line.table) return;
    const std::vector<CheckedStatement>& checked = line.table->checked;
    line.statements.reserve(checked.size());
    for (size_t i = 0; i < checked.size(); ++i) {
        const CheckedStatement& c = checked[i];
        // An entry is added even for a statement that failed its check, since RunStatement finds
        // entries by the statement's index and a gap would pair later statements with the wrong
        // formulas.
        PreparedStatement& p = line.statements.emplace_back();
        if (!c.ok) continue;
        const MemoStatement& s = line.table->statements[i];
        p.expression = TVqMacro::Formula(c.expression);
        PrepareTarget(r, p, c.target, s.expr);
        if (s.further.empty()) continue;
        for (std::string& f : FurtherTargets(r, s)) {
            PreparedStatement& further = p.further.emplace_back();
            further.target = std::move(f);
            PrepareTarget(r, further, further.target, s.expr);
        }
    }
}

// One statement; false ends the pass.
bool RunStatement(CostMemoRun& r, TVqMacro& m, size_t index, const std::string& lineText,
                  PreparedLine* line) {
    // Cleared for each statement, so after a run the code tells about the last statement that ran
    // and not about the memo as a whole.
    MemoErrorCode = 0;
    // The table stays while the statement runs: nothing translates another
    // line of this memo before it ends.
    const MemoStatement& s = r.tr.Statements()[index];
    CheckedStatement scratch;
    const CheckedStatement* checked = CheckedMemoStatement(r.tr, index, scratch);
    if (checked == nullptr || !checked->ok) {
        MemoErrorCode = kMemoSyntaxError;
        CostErrorText(lineText);
        r.stopped = true;
        return false;
    }
    // Prepared formulas are used if they were made from the very table the translator now holds;
    // otherwise the statement runs from its text with the same outcome.
    PreparedStatement* prep = line != nullptr && line->table && line->table == r.tr.kept &&
                                      index < line->statements.size()
                                  ? &line->statements[index]
                                  : nullptr;
    const std::string& target = checked->target;
    const std::string& expr = checked->expression;
    r.streamExpr = &expr;
    MacroValue value;
    int err = 0;
    bool costRef = false;
    try {
        value = prep != nullptr ? m.Evaluate(prep->expression) : m.Evaluate(expr);
        err = m.ErrorCode();
        costRef = m.CostReference();
    } catch (...) {
        err = -1;
    }
    // Codes 1, 3, 4, 5 and -1 are final, as running the lines in another order cannot cure them.
    // Any other code is taken for a name not yet set: first the line is retried backwards, then
    // the block, and when that pass fails too it becomes error 91.
    if (err != 0) {
        if (err == 1) {
            MemoErrorCode = kMemoSyntaxError;
        } else if (err == 3) {
            MemoErrorCode = 92;
        } else if (err == 4) {
            MemoErrorCode = 94;
        } else if (err == 5) {
            MemoErrorCode = kMemoNestingError; // no later pass can mend it
        } else if (err == -1) {
            MemoErrorCode = 91;
        } else if (r.firstPass) {
            r.retry = true;
            return false;
        } else if (r.forwardPass) {
            r.undefined = true;
            // Remembered so that a later error 91 can name the line where the trouble was first
            // met, which may not be the line where the upward pass gives up.
            r.pendingLine = r.cur;
            return false;
        } else {
            MemoErrorCode = 91;
        }
        CostErrorText(lineText);
        r.stopped = true;
        return false;
    }
    // A field request inside the expression may have left its own code. Assign can clear it
    // through the procurement rule, so it is held here and put back when the assignment brought no
    // error of its own.
    const int fieldError = MemoErrorCode;
    try {
        Assign(r, m, target, s, value, costRef, lineText, prep);
    } catch (...) {
        MemoErrorCode = 91;
        CostErrorText(lineText);
        r.stopped = true;
        return false;
    }
    if (r.ended) return false;
    if (MemoErrorCode == 0) MemoErrorCode = fieldError;
    if (MemoErrorCode != 0) {
        CostErrorText(lineText);
        // Codes below 90 come from field requests that could not be answered: they are listed and
        // the memo continues with the blank or zero value. From 90 on, a missing currency rate
        // (93) included, the memo stops.
        if (MemoErrorCode >= 90) {
            r.stopped = true;
            return false;
        }
    }
    return true;
}

void RunStatements(CostMemoRun& r, TVqMacro& m, const std::string& lineText, PreparedLine& line) {
    r.firstPass = true;
    r.retry = false;
    r.lineKept = 0;
    PrepareStatements(r, line);
    const size_t n = r.tr.Statements().size();
    for (size_t i = 0; i < n; ++i)
        if (!RunStatement(r, m, i, lineText, &line)) break;
    if (!r.retry || r.stopped || r.ended) return;
    // The backward pass runs every statement from the last one, so the entries of the broken-off
    // first pass must go or they would appear twice. Example: statement 0 needs B and statement 1
    // sets it. The first pass fails at 0; the second runs 1, then 0 with B known.
    WithdrawKept(r, r.lineKept);
    r.blockKept -= std::min(r.blockKept, r.lineKept);
    r.lineKept = 0;
    r.firstPass = false;
    for (size_t i = n; i-- > 0;)
        if (!RunStatement(r, m, i, lineText, &line)) break;
}

void LevelStep(CostMemoRun& r, TVqMacro& m, int level) {
    double running[3];
    // The totals are brought up to date first, so the amounts of the level line's own statements
    // are part of the section being closed.
    SetTotals(r, m, running);
    double tot[3];
    for (int p = 0; p < 3; ++p) {
        tot[p] = running[p] - r.base[0][p];
        // Levels 2 and 3 add what lower levels have closed. Say MA grows by 100 and 50 before two
        // level 1 lines, by 30 before a level 2 line and by 20 before a level 3 line. MAUP is then
        // 100, 50, 30 + 150 = 180 and 20 + 180 = 200.
        const double up = tot[p] + (level >= 2 ? r.carry[level][p] : 0.0);
        m.SetVariable(std::string(kPartNames[p]) + "UP", MacroValue::Number(up), "F");
        m.SetVariable(std::string("A") + kMemoSep2 + std::to_string(r.cur) + "_1_" + kPartNames[p],
                      MacroValue::Number(up), "F");
    }
    r.totalsAt = CostMemoRun::kTotalsUnset; // the bases move
    for (int p = 0; p < 3; ++p) {
        if (level == 1) {
            r.carry[2][p] += tot[p];
            r.carry[3][p] += tot[p];
        } else if (level == 2) {
            // A level 2 line uses up its own carry, but passes just its new amount to level 3,
            // which already received the level 1 amounts when they were closed.
            r.carry[2][p] = 0;
            r.carry[3][p] += tot[p];
        } else {
            r.carry[2][p] = r.carry[3][p] = 0;
        }
        // The bases move after the differences were taken: the first at every level, the next two
        // at the higher levels. The running parts themselves are not reset, so they stay the sum
        // of the whole memo.
        r.base[0][p] = running[p];
        if (level >= 2) r.base[1][p] = running[p];
        if (level == 3) r.base[2][p] = running[p];
    }
}

// Walks the lines of a block in one direction. Answers with the line before
// which the next block starts (next) and the last line of this block.
void WalkBlock(CostMemoRun& r, TVqMacro& m, int dir, int end, int& next, int& blockLast) {
    std::vector<PreparedLine>& lines = r.memo->prepared;
    const int last = int(lines.size()) - 1;
    char prevFirst = ' ';
    for (;;) {
        // Ends the walk before another line is evaluated when the caller wants one error and it
        // has been listed.
        if (r.firstErrorOnly && r.reported) {
            r.stopped = true;
            return;
        }
        r.cur += dir;
        // `end` itself still belongs to the walk. Returning here leaves `next` and `blockLast` as
        // the caller preset them.
        if (dir > 0 ? r.cur > end : r.cur < end) return;
        if (r.cur > last) {
            next = r.cur;
            blockLast = r.cur - 1;
            return;
        }
        if (r.cur < 0) return;
        PreparedLine& line = lines[size_t(r.cur)];
        const std::string& t = line.trimmed;
        // Skipped before prevFirst is touched, so a "-" between a level line and an ordinary line
        // does not hide the block change tested next.
        if (t == "-") continue;
        // Going down an amount memo, the first line after a run of ">" lines opens a new block and
        // is not evaluated here. Going up needs no such test, since the caller has already fixed
        // the bounds.
        if (!r.takeoff && dir > 0 && prevFirst == '>' && (t.empty() || t[0] != '>')) {
            next = r.cur;
            blockLast = r.cur - 1;
            return;
        }
        if (t == "." || t == "@") {
            // The block change above has already closed the section after a ">" line, so a "."
            // directly below it would close an empty block; it is passed over instead. With a
            // stream it still counts and is announced.
            if (!r.takeoff && r.stream == nullptr && r.cur > 0 &&
                lines[size_t(r.cur - 1)].trimmed.starts_with('>'))
                continue;
            ToStream(r, nullptr, ".");
            next = r.cur + 1;
            blockLast = r.cur;
            return;
        }
        prevFirst = t.empty() ? ' ' : t[0];
        const MemoLineInfo& info = line.info;
        if (!r.takeoff) RefreshTotals(r, m);
        if (info.kind == MemoLineKind::Empty) continue;
        // The line number and listing flag belong to the translator's input and must be set before
        // the line is translated.
        r.tr.lineNo = r.cur;
        r.tr.listing = info.listing;
        if (!r.tr.TranslateLine(info.text, line.hint)) {
            // A code set by the translator itself is kept as the more exact one; without one the
            // failure is reported as a syntax error.
            if (MemoErrorCode == 0) MemoErrorCode = kMemoSyntaxError;
            CostErrorText(t);
            r.stopped = true;
            return;
        }
        if (!r.tr.Statements().empty()) RunStatements(r, m, t, line);
        if (r.stopped || r.ended) return;
        // The line's statements have run by now, so their amounts fall into the level being
        // closed, and the stream hears of the level after its parts.
        if (info.kind == MemoLineKind::Level) {
            LevelStep(r, m, info.level);
            ToStream(r, nullptr, std::string(size_t(info.level), '>'));
        }
        // Set in a downward pass alone. The walk breaks off so that RunMemoBlocks can run the
        // block again from below.
        if (r.undefined) {
            next = r.cur + 1;
            blockLast = r.cur;
            return;
        }
    }
}

// Restores the record of every table a field request moved.
class PositionKeeper {
public:
    // Must be called before the table is moved. The first position kept for a table wins, so a
    // second call after a seek does no harm. The destructor puts the records back on every way out
    // of a provider, failed requests included.
    void Keep(TVynTable* t) {
        if (t == nullptr || !t->Active()) return;
        for (const auto& [table, rec] : kept_)
            if (table == t) return;
        kept_.push_back({t, t->RecNo()});
    }
    ~PositionKeeper() {
        for (auto& [table, rec] : kept_)
            if (table->RecNo() != rec) table->Go(rec);
    }

private:
    std::vector<std::pair<TVynTable*, uint32_t>> kept_;
};

std::string FieldText(const xbase::Table& d, std::string_view name) {
    return TrimRight(d.GetString(name));
}

bool IsTextKind(int kind) {
    return kind >= 12 && kind < 40;
}

// The stored value of a request on the current record of a code table.
MacroValue StoredField(xbase::Table& d, int kind, const std::string& field, bool detailRow) {
    switch (kind) {
    case 7:
        return MacroValue::Number(d.GetDouble("F_LA") + d.GetDouble("F_MA") + d.GetDouble("F_EQ"));
    case 8:
        return MacroValue::Number(d.GetDouble("F_LA0") + d.GetDouble("F_MA0") +
                                  d.GetDouble("F_EQ0"));
    case 12:
        return MacroValue::Text(FieldText(d, detailRow ? "F_CODE1" : "F_CODE"));
    case 16:
        return MacroValue::Text(FieldText(d, detailRow ? "F_TUNIT" : "F_TF"));
    case 17:
        // A list row composes this text from two fields: F_TFNO "12" with F_TF "F" gives "12S",
        // with another F_TF just "12".
        if (!detailRow) {
            return MacroValue::Text(FieldText(d, "F_TFNO") +
                                    (FieldText(d, "F_TF") == "F" ? "S" : ""));
        }
        return MacroValue::Text(FieldText(d, field));
    default:
        if (IsTextKind(kind)) return MacroValue::Text(FieldText(d, field));
        return MacroValue::Number(d.GetDouble(field));
    }
}

// The running value of a request: the evaluator's variables of the memo row.
MacroValue RunningField(TVqMacro& m, int kind, const std::string& field) {
    // Read from the evaluator and not from the table, so that what the memo has assigned so far
    // counts. Parts not yet set add 0.
    if (kind == 7) return MacroValue::Number(Var(m, "F_LA") + Var(m, "F_MA") + Var(m, "F_EQ"));
    if (kind == 8) return MacroValue::Number(Var(m, "F_LA0") + Var(m, "F_MA0") + Var(m, "F_EQ0"));
    if (const MacroValue* v = m.FindVariable(field)) return *v;
    return IsTextKind(kind) ? MacroValue::Text("") : MacroValue::Number(0);
}

void AddValue(MacroValue& sum, const MacroValue& v, bool text) {
    if (text) {
        sum = MacroValue::Text(MacroValueText(sum) + MacroValueText(v));
    } else {
        sum = MacroValue::Number(ValueNumber(sum) + ValueNumber(v));
    }
}

int ApplyColumn(int column) {
    // A column setting outside 1 to 3 falls back to the first price column, so the field name
    // built from it keeps a digit in that range.
    return column >= 1 && column <= 3 ? column : 1;
}

} // namespace

bool ReadRowMemo(TVynTable& row, std::string& memo) {
    memo.clear();
    // No current row means an empty memo and success, so the caller has nothing to evaluate and no
    // error to report.
    if (!row.Active() || row.Eof()) return true;
    xbase::Table& d = row.Data();
    thread_local FieldNumbers fields{"F_MEMO"};
    const int f = fields.In(d)[0];
    // A memo field that names no block holds the empty memo, as ReadMemoField
    // reads it (most rows have no memo).
    if (f >= 0 && d.IsOpen() && xbase::dbf::IsMemoType(d.Field(f).type) && d.MemoBlock(f) == 0)
        return true;
    return ReadMemoField(d, "F_MEMO", memo);
}

bool ParseCurrencyUnit(const std::string& unitText, double& rate) {
    const std::string name = CurrencyRateVariable(unitText, false);
    // A unit that has no rate variable needs no conversion, hence rate 1. When the variable is
    // named but undefined, the answer is false and `rate` keeps what the caller put there.
    if (name.empty()) {
        rate = 1;
        return true;
    }
    TVqMacro& m = MacroEngine();
    if (m.VariableType(name) == "U") return false;
    rate = ValueNumber(m.GetVariable(name));
    return true;
}

void CostFieldProvider(MacroArgs& args, const std::string& field, MacroValue& result, int kind) {
    CostMemoRun& r = MemoRun;
    const bool text = IsTextKind(kind);
    result = text ? MacroValue::Text("") : MacroValue::Number(0);
    // Outside a run, or for an unknown kind, the blank or zero result stands and no error code is
    // set.
    if (!r.active || kind < 1 || kind > 19) return;
    TVqMacro& m = MacroEngine();
    auto fail = [&] {
        MemoErrorCode = kind;
        result = text ? MacroValue::Text("") : MacroValue::Number(0);
    };
    const int n = args.Count();
    if ((kind == 10 || kind == 11) && r.listRow) return fail();
    // Two or more arguments can only be line numbers, so a single one that is not an integer
    // refuses the whole request.
    if (n >= 2) {
        for (int i = 1; i <= n; ++i)
            if (!IsIntegerText(Trim(MacroValueText(args[i])))) return fail();
    }
    const bool unitPriceKind = kind >= 4 && kind <= 6;
    if ((unitPriceKind || kind == 8) && r.listRow) return fail();
    // A write started by AssignTarget. The sums of kinds 7 and 8 have no single variable to write
    // to, and a write takes no arguments. Kinds 1 to 6 are cut to the run's decimals, 4 to 6 by
    // the price setting and 1 to 3 by the amount setting.
    if (r.assignMode) {
        if (kind == 7 || kind == 8 || n > 0) return fail();
        const MacroValue& v = r.assignValue;
        if (kind <= 6) {
            const int dec = unitPriceKind ? r.priceDec : r.amountDec;
            m.SetVariable(field, MacroValue::Number(CutDecimals(ValueNumber(v), dec)), "F");
        } else if (kind <= 11) {
            m.SetVariable(field, v, "S");
        } else {
            m.SetVariable(field, MacroValue::Text(ValueToText(v.ToVariant(), "")), "S");
        }
        return;
    }
    if (n == 0) {
        result = RunningField(m, kind, field);
        return;
    }
    // Created before the first seek below, so that the rows the calculation stands on are restored
    // however the request ends.
    PositionKeeper keeper;
    keeper.Keep(r.detail);
    keeper.Keep(r.list);
    const std::string first = Trim(MacroValueText(args[1]));
    // A lone text counts as a code when it is empty, starts with a letter or passes the prefix
    // check; everything else is read as a line number of the memo's own code.
    const bool codeArgument =
        n == 1 && args[1].IsText() &&
        (first.empty() || IsAsciiLetter(first) || ValidateCodePrefix(first, "H", false));
    if (!codeArgument) {
        if (r.detail == nullptr || !r.detail->Active()) return fail();
        xbase::Table& d = r.detail->Data();
        // The code and the own number are read before any seek moves the record. The code stays
        // untrimmed because the search keys append the number in 5 places directly behind the full
        // field.
        const std::string code = d.GetString("F_CODE");
        const int64_t ownSeq = d.GetInteger("F_SEQ");
        const auto seqArg = [&](int i) { return StrToIntDef0(Trim(MacroValueText(args[i]))); };
        // Three arguments with 0 or -1 in the middle are a range, not a list: the first and third
        // are its ends, and -1 also leaves out rows marked "*".
        if (n == 3 && (seqArg(2) == 0 || seqArg(2) == -1)) {
            // A range of lines of the memo's own code before its own line.
            const std::string third = Trim(MacroValueText(args[3]));
            if (text || IsAsciiLetter(first) || IsAsciiLetter(third)) return fail();
            const int64_t from = seqArg(1), to = seqArg(3);
            const bool skipMarked = seqArg(2) == -1;
            double sum = 0;
            r.detail->Engine().Seek(code + PadLeft(Variant(int64_t(from)), 5), true);
            for (; !r.detail->Eof(); r.detail->Skip(1)) {
                if (d.GetString("F_CODE") != code) break;
                const int64_t seq = d.GetInteger("F_SEQ");
                if (seq > to || seq >= ownSeq) break;
                if (Trim(d.GetString("F_CODE1")).empty()) continue;
                if (skipMarked && d.GetString("F_SOS") == "*") continue;
                if (TrimLeft(d.GetString("F_DES")).rfind('>', 0) == 0) continue;
                sum += ValueNumber(StoredField(d, kind, field, true));
            }
            result = MacroValue::Number(sum);
            return;
        }
        MacroValue sum = text ? MacroValue::Text("") : MacroValue::Number(0);
        for (int i = 1; i <= n; ++i) {
            const int64_t seq = seqArg(i);
            MacroValue v;
            // Number 0 stands for the list row of the code. If the memo belongs to that row its
            // running values are used, as the stored ones may be older than what the memo has
            // computed; the same holds for the own line below. A number that is not found fails
            // the whole request.
            if (seq == 0) {
                if (r.listRow) {
                    v = RunningField(m, kind, field);
                } else if (r.list != nullptr && r.list->Active() &&
                           r.list->Engine().Seek(code, false)) {
                    v = StoredField(r.list->Data(), kind, field, false);
                } else {
                    return fail();
                }
            } else if (!r.listRow && seq == ownSeq) {
                v = RunningField(m, kind, field);
            } else if (r.detail->Engine().Seek(code + PadLeft(Variant(seq), 5), false)) {
                v = StoredField(d, kind, field, true);
            } else {
                return fail();
            }
            AddValue(sum, v, text);
        }
        result = sum;
        return;
    }
    // A code argument.
    if (unitPriceKind || kind == 8) return fail();
    std::string code = first;
    // An empty code means the code entered on the memo's own row; a list row has no such field to
    // fall back on.
    if (code.empty()) {
        if (r.listRow) return fail();
        code = Trim(r.rowTable->Data().GetString("F_CODE1"));
    }
    code = MacroUpper(TrimLeft(code));
    const char c = code.empty() ? ' ' : code[0];
    const bool resource =
        c == 'L' || c == 'M' || c == 'F' || c == ' ' || (c == 'G' && code.size() >= 2);
    if (resource) {
        if (kind == 9 || kind == 10 || kind == 11 || kind >= 16) return fail();
        // Which code letters may answer for a kind: kind 1 takes L and G, kind 2 M and G, kinds 3
        // and 7 all three. F and blank codes are thus refused for these four kinds, while the
        // remaining kinds have no such limit.
        const char* allowed = kind == 1   ? "LG"
                              : kind == 2 ? "MG"
                              : kind == 3 ? "GLM"
                              : kind == 7 ? "LGM"
                                          : nullptr;
        if (allowed != nullptr && std::string(allowed).find(c) == std::string::npos) return fail();
    }
    xbase::Table* source = nullptr;
    MacroValue v;
    bool convert = kind == 7;
    // "G" alone names no table row. Its values come from the memo's own row: F_TMOD, F_TQTY and
    // F_QVAL for kinds 1 to 3 and their sum for kind 7.
    if (code == "G") {
        source = &r.rowTable->Data();
        xbase::Table& d = *source;
        if (kind == 1)
            v = MacroValue::Number(d.GetDouble("F_TMOD"));
        else if (kind == 2)
            v = MacroValue::Number(d.GetDouble("F_TQTY"));
        else if (kind == 3)
            v = MacroValue::Number(d.GetDouble("F_QVAL"));
        else if (kind == 7) {
            v = MacroValue::Number(d.GetDouble("F_TMOD") + d.GetDouble("F_TQTY") +
                                   d.GetDouble("F_QVAL"));
        } else {
            v = StoredField(d, kind, field, !r.listRow);
        }
        convert = kind <= 3 || kind == 7;
    } else {
        // The first character picks the table. Digits and A to D lead to the N list, and any
        // character not named here ends up at the H list.
        int index = c == 'L'                                                     ? TblLCode
                    : c == 'G'                                                   ? TblGCode
                    : c == 'M'                                                   ? TblMCode
                    : c == 'E'                                                   ? TblECode2
                    : std::string("0123456789ABCD").find(c) == std::string::npos ? TblHCode2
                                                                                 : TblNCode2;
        TVynTable& t = r.project->Table(index);
        keeper.Keep(&t);
        if (!t.Active() || !t.Engine().Seek(PadRight(Variant(code), CodeWidth), false))
            return fail();
        source = &t.Data();
        xbase::Table& d = *source;
        if ((c == 'L' || c == 'M' || c == 'G') && (kind <= 3 || kind == 7)) {
            // These tables hold three price columns, and the project chooses one per letter. For
            // an M code with AcostMa 2, kind 7 reads F_MA2; a G code adds the LA, MA and EQ fields
            // of its column.
            const int column = ApplyColumn(c == 'L'   ? r.project->AcostLa
                                           : c == 'M' ? r.project->AcostMa
                                                      : r.project->AcostEq);
            const std::string digit = std::to_string(column);
            if (kind == 7) {
                if (c == 'G') {
                    v = MacroValue::Number(d.GetDouble("F_LA" + digit) +
                                           d.GetDouble("F_MA" + digit) +
                                           d.GetDouble("F_EQ" + digit));
                } else {
                    v = MacroValue::Number(d.GetDouble((c == 'L' ? "F_LA" : "F_MA") + digit));
                }
            } else {
                v = MacroValue::Number(d.GetDouble(field + digit));
            }
            convert = true;
        } else {
            v = StoredField(d, kind, field, false);
        }
    }
    if (convert && !text) {
        double rate = 1;
        if (!ParseCurrencyUnit(FieldText(*source, "F_QUNIT"), rate)) {
            // The value is returned unconverted, but 93 is at or above 90, so RunStatement stops
            // the memo once the statement is done. A rate of exactly 1 skips the cut to price
            // decimals as well.
            MemoErrorCode = 93;
        } else if (rate != 1) {
            v = MacroValue::Number(CutDecimals(ValueNumber(v) * rate, r.priceDec));
        }
    }
    result = v;
}

namespace {

// The run of an amount memo on the current record of rowTable.
// Whether a memo's table is a list table, by its file name (the answers for
// the last two names asked are kept: memos come from an item's list row and
// its lines in turn).
bool IsListTableName(const std::string& tableName) {
    struct Answer {
        std::string name;
        bool list = false;
    };
    thread_local Answer kept[2];
    thread_local int older = 0;
    for (const Answer& a : kept)
        if (tableName == a.name) return a.list;
    std::string file = MacroUpper(tableName);
    if (size_t slash = file.find_last_of("/\\"); slash != std::string::npos)
        file.erase(0, slash + 1);
    // Replaces the two kept answers in turn. A hit does not change the turn, so this is the order
    // of entry, not of last use.
    Answer& a = kept[older];
    older = 1 - older;
    a.name = tableName;
    a.list = file == "NCODE2.DBF" || file == "HCODE2.DBF" || file == "ECODE2.DBF" ||
             file == "JCODE2.DBF" || file == "BOQMOK.DBF";
    return a.list;
}

// Appends a Seq as PadLeft(Variant(seq), 5) writes it: right-aligned in
// blanks, its first 5 characters when longer (one append).
void AppendPaddedSeq(std::string& key, int64_t seq) {
    constexpr size_t kWidth = 5;
    // The first 5 places are left free so that blanks can be written directly in front of the
    // digits. For 42 the text starts 3 places earlier and gives "   42"; 123456 is cut to "12345".
    char text[kWidth + 24];
    char* const digits = text + kWidth;
    const size_t n = size_t(std::to_chars(digits, digits + 24, seq).ptr - digits);
    if (n >= kWidth) {
        key.append(digits, kWidth);
        return;
    }
    char* const from = digits - (kWidth - n);
    std::fill(from, digits, ' ');
    key.append(from, kWidth);
}

void PrepareCostRun(CostMemoRun& r, TProjInfo& project, TVynTable& rowTable, int codeClass) {
    // Comes first, since everything below and every option of the callers is written over the
    // cleared state.
    r.Reset();
    r.active = true;
    r.project = &project;
    r.rowTable = &rowTable;
    r.codeClass = codeClass;
    SetFieldProvider(CostFieldProvider);
    TVqMacro& m = MacroEngine();
    MemoErrorCode = 0;
    TVqMacro::Slot* totals = TotalVariables();
    static constexpr double kZeros[kRunningParts] = {};
    m.SetNumbers(totals, kZeros, kRunningParts);
    // Running parts of +0 (or none) give the totals just set.
    double running[3];
    RunningParts(m, running);
    // With bases of 0 the totals equal the running parts, so zeros need no second setting.
    // Negative zero is left out because subtracting 0 from it keeps the sign and would not match
    // the +0 just stored.
    if (std::all_of(running, running + 3, [](double v) { return v == 0 && !std::signbit(v); }))
        r.totalsAt = m.Changes();
    r.listRow = IsListTableName(rowTable.TableName());
    if (rowTable.Active() && !rowTable.Eof()) {
        xbase::Table& d = rowTable.Data();
        enum { Code, Seq };
        thread_local FieldNumbers fields{"F_CODE", "F_SEQ"};
        const int* at = fields.In(d);
        // Used to head error messages. A detail row adds its line number, since the code alone
        // names the whole item.
        r.codeKey = d.Raw(at[Code]);
        if (!r.listRow) AppendPaddedSeq(r.codeKey, d.GetInteger(at[Seq]));
    }
    r.equipment = !r.codeKey.empty() && r.codeKey[0] == 'E';
    r.priceDec = r.equipment ? project.DecPEq : CurPriceDec;
    r.amountDec = r.equipment ? project.DecCEq : CurAmountDec;
    if (r.equipment) {
        // The order is MA, LA, EQ, as in kPartNames, and not the order in which the project lists
        // them elsewhere.
        r.partDec[0] = project.DecCMa, r.partDec[1] = project.DecCLa, r.partDec[2] = project.DecCEq;
    } else {
        r.partDec[0] = r.partDec[1] = r.partDec[2] = CurAmountDec;
    }
    r.tr.priceDec = r.priceDec;
    r.tr.amountDec = r.amountDec;
    int detail = 0, list = 0;
    // A class without separate detail and list tables leaves both pointers null, and requests by
    // line number then fail.
    if (TablesOfClass(codeClass, detail, list) && detail != list) {
        r.detail = &project.Table(detail);
        r.list = &project.Table(list);
    }
}

} // namespace

int EvalCostMemo(TProjInfo& project, TVynTable& rowTable, int codeClass, const std::string& memo,
                 std::vector<std::string>* resultLines, bool makeResultLines, bool keepVariables,
                 bool firstErrorOnly) {
    CostMemoRun& r = MemoRun;
    PrepareCostRun(r, project, rowTable, codeClass);
    // These follow the preparation because its reset would clear them. The procurement rule is
    // active for projects of class 1. The answer is 0, or 20 once an error has been listed.
    r.firstErrorOnly = firstErrorOnly;
    r.keepVars = keepVariables;
    r.procurement = project.ClassNo == 1;
    r.results = makeResultLines ? resultLines : nullptr;
    return RunMemoBlocks(r, MacroEngine(), memo);
}

int EvalStreamedMemo(TProjInfo& project, TVynTable& rowTable, int codeClass,
                     const std::string& memo, bool publish, MemoStream& stream) {
    CostMemoRun& r = MemoRun;
    PrepareCostRun(r, project, rowTable, codeClass);
    r.keepVars = publish;
    // Published variables go to the project's global list instead of the default one, so they
    // outlast this memo.
    r.keepList = &GlobalVarList;
    r.stream = &stream;
    return RunMemoBlocks(r, MacroEngine(), memo);
}

namespace {

// The prepared memo of a text: a memo runs for every row that holds it, and
// rows share memos. Texts are kept until there are too many of them.
std::shared_ptr<PreparedMemo> PreparedMemoOf(const std::string& memo, bool takeoff) {
    constexpr size_t kMaxKeptMemos = 2048;
    constexpr size_t kMaxKeptBytes = 128 * 1024;
    struct Kept {
        // One map per kind of memo: the same text is classified differently in a takeoff memo and
        // gets other sum formulas.
        std::unordered_map<std::string, std::shared_ptr<PreparedMemo>> memos[2];
        size_t bytes = 0;
    };
    thread_local Kept kept;
    auto& memos = kept.memos[takeoff ? 1 : 0];
    if (const auto it = memos.find(memo); it != memos.end()) return it->second;
    auto p = std::make_shared<PreparedMemo>();
    TextToLines(memo, p->lines);
    p->prepared.resize(p->lines.size());
    for (size_t i = 0; i < p->lines.size(); ++i) {
        p->prepared[i].trimmed = Trim(p->lines[i]);
        p->prepared[i].info = ClassifyMemoLine(p->lines[i], takeoff);
    }
    if (memo.size() <= kMaxKeptBytes) {
        // At either limit everything is dropped at once. A memo still running survives this,
        // because its run holds a share of it. A text above the byte limit is prepared but not
        // kept.
        if (kept.memos[0].size() + kept.memos[1].size() >= kMaxKeptMemos ||
            kept.bytes + memo.size() > kMaxKeptBytes) {
            kept.memos[0].clear();
            kept.memos[1].clear();
            kept.bytes = 0;
        }
        memos.emplace(memo, p);
        kept.bytes += memo.size();
    }
    return p;
}

int RunMemoBlocks(CostMemoRun& r, TVqMacro& m, const std::string& memo) {
    r.memo = PreparedMemoOf(memo, r.takeoff);
    const std::shared_ptr<PreparedMemo> held = r.memo; // while the run walks it
    const std::vector<PreparedLine>& lines = held->prepared;
    const int last = int(lines.size()) - 1;
    int next = 0;
    while (next <= last && !r.stopped && !r.ended) {
        const int blockStart = next;
        r.undefined = false;
        r.blockKept = 0;
        r.forwardPass = true;
        // One before the block, since WalkBlock steps before it looks at a line.
        r.cur = blockStart - 1;
        int blockLast = last;
        next = last + 1;
        WalkBlock(r, m, 1, kLastMemoLine, next, blockLast);
        r.resumeLine = r.cur + 1;
        if (r.stopped || r.ended) break;
        if (r.undefined) {
            // Run the block again from its last line upwards.
            int found = r.cur + 1;
            for (; found <= last && found <= kLastMemoLine; ++found) {
                const std::string& t = lines[size_t(found)].trimmed;
                if (t == "@" || t == "." || (!r.takeoff && !t.empty() && t[0] == '>')) break;
            }
            // The upward walk assigns the block's variables again, so the entries of the downward
            // one are taken back first.
            WithdrawKept(r, r.blockKept);
            r.blockKept = 0;
            r.forwardPass = false;
            r.undefined = false;
            r.cur = found;
            int unused = 0;
            WalkBlock(r, m, -1, blockStart, unused, unused);
            r.resumeLine = found;
            next = found;
            blockLast = found - 1;
            if (r.stopped || r.ended) break;
        }
        // Listed when the block's last statement left no error, hence after any upward pass has
        // settled the values.
        if (r.results != nullptr && MemoErrorCode == 0 && next != 0) {
            const int from = std::min(blockStart, blockLast), to = std::max(blockStart, blockLast);
            if (r.takeoff)
                ListQtyMemoResults(from, to);
            else
                ListCostMemoResults(from, to);
        }
        // Guarantees progress: a walk that ended on its own first line would otherwise start the
        // same block for ever.
        if (next <= blockStart) next = blockStart + 1;
    }
    if (r.stream != nullptr && r.stopped && !r.ended) {
        // The rest of the memo is only read for the ends of its blocks.
        for (int i = std::max(r.resumeLine, 0); i <= std::min(last, kLastMemoLine); ++i) {
            const std::string& t = lines[size_t(i)].trimmed;
            if (t == "." || t == "@") ToStream(r, nullptr, ".");
        }
    }
    // From here on both field providers answer with blank or zero values.
    r.active = false;
    return r.result;
}

} // namespace

void QtyFieldProvider(MacroArgs& args, const std::string& field, MacroValue& result, int kind) {
    CostMemoRun& r = MemoRun;
    const bool text = kind != 1;
    const MacroValue none = text ? MacroValue::Text("") : MacroValue::Number(0);
    result = none;
    if (!r.active || kind < 1 || kind > 5) return;
    TVqMacro& m = MacroEngine();
    const int n = args.Count();
    if (n > 1) {
        MemoErrorCode = kind;
        return;
    }
    if (r.assignMode) {
        // Kind 2 cannot be written. A quantity is stored under both of its names, so that formulas
        // using either one read the same number.
        if (kind == 2) {
            MemoErrorCode = kind;
        } else if (kind == 1) {
            const MacroValue v = MacroValue::Number(ValueNumber(r.assignValue));
            m.SetVariable("F_QTY", v, "F");
            m.SetVariable("QTY", v, "F");
        } else {
            m.SetVariable(field, MacroValue::Text(ValueToText(r.assignValue.ToVariant(), "")), "S");
        }
        return;
    }
    if (n == 0) {
        if (m.VariableType(field) != "U") result = m.GetVariable(field);
        return;
    }
    const std::string arg = MacroValueText(args[1]);
    // An argument that does not begin with a letter is no code; the blank or zero result stands
    // without an error.
    if (!arg.empty() && !IsAsciiLetter(arg)) return;
    const std::string code = MacroUpper(TrimLeft(arg));
    TVynTable& q = r.project->Table(TblQCode);
    PositionKeeper keeper;
    // Kept before the look-ups, which may move the takeoff table away from the item being
    // computed.
    keeper.Keep(&q);
    if (kind == 1) {
        double value = 0;
        if (!GetTakeoffQuantity(*r.project, code, value))
            MemoErrorCode = kind;
        else
            result = MacroValue::Number(value);
        return;
    }
    if (!q.Active() || !q.Engine().Seek(PadRight(Variant(code), CodeWidth), false)) {
        MemoErrorCode = kind;
        return;
    }
    result = MacroValue::Text(FieldText(q.Data(), field));
}

int EvalQtyMemo(TProjInfo& project, const std::string& memo, std::vector<std::string>* resultLines,
                bool makeResultLines) {
    CostMemoRun& r = MemoRun;
    r.Reset();
    r.active = true;
    // Set before RunMemoBlocks, which picks the prepared memo by it. Unlike a cost run, no totals
    // are zeroed here, as takeoff memos have no level lines to total.
    r.takeoff = true;
    r.project = &project;
    r.rowTable = &project.Table(TblQCode);
    r.codeClass = ClassQ;
    r.results = makeResultLines ? resultLines : nullptr;
    r.tr.takeoff = true;
    r.tr.picture = "9.99999R";
    SetFieldProvider(QtyFieldProvider);
    MemoErrorCode = 0;
    if (r.rowTable->Active() && !r.rowTable->Eof())
        r.codeKey = r.rowTable->Data().GetString("F_CODE");
    return RunMemoBlocks(r, MacroEngine(), memo);
}

void QtyErrorText(const std::string& lineText) {
    CostErrorText(lineText);
}

std::string MemoErrorText(int code) {
    switch (code) {
    case 91:
        return "인식못하는 변수발생-->";
    case 92:
        return "0.0 으로 나눔-->";
    case 93:
        return "화폐단위 변환변수 미정의(US2WON/YEN2WON/DM2WON/SDR2WON등)-->";
    case 94:
        return "숫자 OverFlow->";
    case 95:
        return "예약변수에 기록할 수 없음-->";
    case kMemoNestingError:
        return "괄호 중첩이 너무 깊음-->";
    case 99:
        return "Syntax ERR.-->";
    case 101:
        return "일반변수/값은 금액으로 못감-->";
    default:
        // Codes 1 to 18 are the kinds of failed field requests, which share one text; any number
        // not listed gets the general one.
        return code >= 1 && code <= 18 ? "[코드 미정의] ERR.-->" : "ERR.-->";
    }
}

void CostErrorText(const std::string& lineText) {
    CostMemoRun& r = MemoRun;
    // Reads MemoErrorCode, so callers set the code before calling. With firstErrorOnly, later
    // errors of the run are dropped.
    if (r.firstErrorOnly && r.reported) return;
    r.reported = true;
    r.result = 20;
    const std::string head = "(" + r.codeKey + ")" + " Line ";
    std::string text = MemoErrorText(MemoErrorCode);
    if (MemoErrorCode == 91 && r.pendingLine >= 0 && r.pendingLine != r.cur &&
        size_t(r.pendingLine) < r.Lines().size()) {
        AddCalcError(head + std::to_string(r.pendingLine + 1) + " " + MemoErrorText(91) +
                         Trim(r.Lines()[size_t(r.pendingLine)]),
                     r.codeClass, r.codeKey);
        text = "   \"     \"     \"   -->";
    }
    AddCalcError(head + std::to_string(r.cur + 1) + " " + text + lineText, r.codeClass, r.codeKey);
}

} // namespace vyn
