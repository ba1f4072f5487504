/*
 * Keeps a cost summary sheet as text rows whose formulas name one another by short variables,
 * calculates it, and posts it into a project's bill and summary tables. The rows are the lasting
 * state: Calculate derives the item list, the profit data and the messages from them, so whatever
 * reads the items needs a Calculate after the last edit of a row. Posting numbers the items,
 * builds their memos, swaps out an earlier posting in one all-or-nothing run, then saves the sheet
 * with a second file for typed amounts. Reopening runs the other way: the posting is read, a saved
 * sheet that agrees with it is loaded, and the posted rates and amounts are laid over it.
 */
#include "costsummary/autojib.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>

#include "calc/vqmacro.h"
#include "core/catalog.h"
#include "core/codescheme.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "core/wholerun.h"
#include "costsummary/jibsheet.h"
#include "platform/cp949.h"
#include "platform/filereplace.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"
#include "xbase/table.h"

#include <zlib.h>

namespace vyn {

namespace {

namespace fs = std::filesystem;

// Lower-case letters do not count, so formula text goes through Upper before it is scanned. With
// withColons, ':' and ';' join a name instead of ending it; BuildPartExpression scans without
// them, the other scans with them.
bool IsNameChar(char c, bool withColons) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
           (withColons && (c == ':' || c == ';'));
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// The length alone decides, so a one-letter variable other than A, B or C is a group too.
// Calculate replaces such a row's formula with the sum of its detail rows.
bool IsGroupVar(const std::string& v) {
    return v.size() == 1;
}

// A detail row's variable: three characters, not a D row, not ABC.
bool IsDetailVar(const std::string& v) {
    return v.size() == 3 && v[0] != 'D' && v != "ABC";
}

// The blanks show the level: none for D rows, ABC and rows without a variable, five for a group,
// ten for a detail. The name is trimmed first, so indenting the same name again does not push it
// further right.
std::string Indented(const std::string& name, const std::string& var) {
    const std::string n = Trim(name);
    if (var.empty() || var[0] == 'D' || var == "ABC") return n;
    return std::string(var.size() == 1 ? 5 : 10, ' ') + n;
}

// Every amount of the sheet is cut to its whole part on its canonical text,
// so a product whose binary value lies just below a whole number keeps it.
double TruncateAmount(double v) {
    return CutDecimals(v, 0);
}

// F_Bimok1 takes the name without blanks and F_Bimok2 the short name (see WriteJibFile). No field
// holds a typed or an additional amount, which is why an applied sheet has an amounts file beside
// it.
const std::vector<FieldDef>& JibFileFields() {
    static const std::vector<FieldDef> defs = {
        {"F_Order", 'C', 3, 0},   {"F_Bimok", 'C', 60, 0}, {"F_Bimok1", 'C', 60, 0},
        {"F_Bimok2", 'C', 60, 0}, {"F_Rate", 'N', 19, 9},  {"F_Sos", 'C', 1, 0},
        {"F_Var", 'C', 3, 0},     {"F_F", 'C', 60, 0},     {"F_Bigo", 'C', 40, 0}};
    return defs;
}

} // namespace

// Gives the shortest digits that read back as the same double, in fixed notation, because the text
// is pasted into macro formulas and memos where an exponent would not read as a plain number. The
// test for 0 also turns -0 into "0".
std::string JibPlain(double v) {
    if (v == 0) return "0";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

std::string JibRateText(double v) {
    if (v == 0) return "0";
    std::string s = FixedText(v, JibRateDecimals);
    // The decimal point is what stops this loop: 100 arrives with zeros after its point and ends
    // as "100". Were the text made without decimals, the loop would eat the zeros of the whole
    // part as well.
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

double CutProfitFraction(double q) {
    // Rounded at fifteen places first, as the canonical text is at seven,
    // so that 0.0139999999999999993 (1.4 % times 0.01) is cut as 0.014.
    std::string s = FixedText(q, 15);
    const size_t dot = s.find('.');
    // Keeps the point and eleven digits after it and drops the rest without rounding:
    // 0.123456789012345 becomes 0.12345678901. Eleven places of the fraction are nine places of
    // the percentage, as many as F_Rate stores.
    if (dot != std::string::npos && s.size() > dot + 12) s.resize(dot + 12);
    double out = 0;
    ParseNumber(s, out);
    return out;
}

std::string JibComma(double v) {
    return FormatNumMinDecimals(v, 0, 0);
}

bool ParseJibNumber(const std::string& cell, double& v) {
    std::string s;
    for (char c : cell)
        if (c != ',') s += c;
    return ParseNumber(s, v);
}

// A cell that does not parse counts as 0. Callers that must tell an empty cell from a zero look at
// the text first, as the share loop in Calculate does.
double JibNumber(const std::string& cell) {
    double v = 0;
    return ParseJibNumber(cell, v) ? v : 0;
}

// Returns the distinct names in order of first appearance, in upper case. A run of digits counts
// as a name too: "a01 + 5 + A01" gives A01 and 5, and Calculate looks for both among the
// variables.
std::vector<std::string> ExtractJibNames(const std::string& formula) {
    const std::string f = Upper(Trim(formula));
    std::vector<std::string> out;
    for (size_t i = 0; i < f.size();) {
        if (!IsNameChar(f[i], true)) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < f.size() && IsNameChar(f[j], true))
            ++j;
        std::string n = f.substr(i, j - i);
        if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
        i = j;
    }
    return out;
}

// The whole name must match, so callers trim it first. Other names give an empty tag.
std::string TagForName(const std::string& name) {
    if (name == "고용보험료") return "고보";
    if (name == "퇴직공제부금") return "퇴부";
    if (name == "환경보전비") return "환보";
    return "";
}

// ---------------------------------------------------------------- rows

std::string TAutoJib::NextVarName(char letter) const {
    // Finds the lowest free number, so a gap left by a deleted row is used again: with D01 and D03
    // taken the answer is D02. With 01 to 99 all taken it returns an empty text, which InsertRow
    // reports.
    std::set<std::string> used;
    for (const JibRow& r : rows)
        used.insert(Trim(r.var));
    for (int n = 1; n <= 99; ++n) {
        std::string v(1, letter);
        if (n < 10) v += '0';
        v += std::to_string(n);
        if (!used.count(v)) return v;
    }
    return "";
}

// Gives the new row a free variable with the letter of the row at `at`, then lets ModifyRow fill
// in the cells. The variable is found before the rows are touched, so a refusal leaves the sheet
// as it was. JibItemList knows nothing of the row until the next Calculate.
bool TAutoJib::InsertRow(int at, JibInsert where, const JibRowInput& in, std::string* error) {
    at = std::clamp(at, 0, int(rows.size()));
    // The bounds test has to come before rows[at], because the clamp above lets `at` equal the
    // number of rows. The blank line, or a row without a variable, starts a D row.
    const char letter =
        (where == JibInsert::AtBlank || at >= int(rows.size()) || Trim(rows[at].var).empty())
            ? 'D'
            : Trim(rows[at].var)[0];
    const std::string var = NextVarName(letter);
    if (var.empty()) {
        if (error)
            *error = std::string("[") + letter + "] 비목에는 변수를 99개까지만 만들 수 있습니다.";
        return false;
    }
    // Above keeps the position and pushes the chosen row down; Below and Sub go one further;
    // AtBlank goes to the end. The last min covers Below or Sub past the final row, where at + 1
    // would lie outside the list.
    int pos = at;
    if (where == JibInsert::Below || where == JibInsert::Sub) pos = at + 1;
    if (where == JibInsert::AtBlank) pos = int(rows.size());
    pos = std::min(pos, int(rows.size()));
    JibRow r;
    r.var = var;
    r.name = Indented(in.name, var);
    // The tag is set here because ModifyRow leaves tags alone.
    if (where == JibInsert::Above || where == JibInsert::Below) r.tag = TagForName(Trim(in.name));
    rows.insert(rows.begin() + pos, r);
    ModifyRow(pos, in);
    return true;
}

// Rewrites the entered cells and keeps the variable, tag, short name and share. A zero rate or
// amount is stored as empty text, so a typed 0 and an untouched cell look the same afterwards. An
// index outside the rows throws (vector::at). The figures of the sheet are not refreshed here.
void TAutoJib::ModifyRow(int at, const JibRowInput& in) {
    JibRow& r = rows.at(at);
    r.name = Indented(in.name, Trim(r.var));
    r.sos = in.excluded ? "*" : "";
    r.formula = in.formula;
    r.rate = in.rate != 0 ? JibRateText(in.rate) : "";
    r.add = in.add != 0 ? JibComma(in.add) : "";
    r.amount = in.amount != 0 ? JibComma(in.amount) : "";
}

// The reverse of ModifyRow: indentation comes off, and empty or unreadable number cells come back
// as 0.
JibRowInput TAutoJib::RowInput(int at) const {
    const JibRow& r = rows.at(at);
    JibRowInput in;
    in.name = Trim(r.name);
    in.excluded = Trim(r.sos) == "*";
    in.formula = r.formula;
    in.rate = JibNumber(r.rate);
    in.add = JibNumber(r.add);
    in.amount = JibNumber(r.amount);
    return in;
}

// An index outside the rows is ignored. Formulas that name the deleted variable keep naming it,
// and the next Calculate reports them unless another row carries the same variable.
void TAutoJib::DeleteRow(int at) {
    if (at >= 0 && at < int(rows.size())) rows.erase(rows.begin() + at);
}

// ---------------------------------------------------------------- calculation

const JibItem* TAutoJib::ItemOf(const std::string& var) const {
    // Searches from the bottom row up, since that is the order of the list; with a duplicated
    // variable the lower row is found. The pointer lasts until the next Calculate, which rebuilds
    // the list.
    for (const JibItem& it : JibItemList)
        if (it.var == var) return &it;
    return nullptr;
}

double TAutoJib::Total() const {
    // The bottom row is taken as the grand total whatever its variable is, so a row added below it
    // becomes the total.
    return rows.empty() ? 0 : JibNumber(rows.back().amount);
}

// Works in three steps: items from the rows, an order in which each formula's names come before
// it, then evaluation in that order. A non-empty `messages` afterwards means the sheet has errors.
// The derived data of the last run is dropped first, so values needed across a call must be
// copied, as AdjustProfit does.
void TAutoJib::Calculate() {
    profit = {};
    JibItemList.clear();
    messages.clear();
    // Build the items, bottom row first.
    std::vector<std::string> details;
    // The walk goes upwards because a group row stands above its details: they are gathered on the
    // way and become the group's formula when its row is met. Rows A, A01, A02 give A the formula
    // "A02 + A01".
    for (int i = int(rows.size()) - 1; i >= 0; --i) {
        const JibRow& r = rows[i];
        const std::string var = Trim(r.var);
        // A row without a name or a variable yields no item, so naming its variable in a formula
        // is reported as an error.
        if (Trim(r.name).empty() || var.empty()) continue;
        JibItem it;
        it.var = var;
        it.name = r.name;
        it.shortName = Trim(r.shortName);
        if (it.shortName.empty())
            for (char c : r.name)
                if (c != ' ') it.shortName += c;
        it.sos = Trim(r.sos);
        it.tag = Trim(r.tag);
        it.row = i;
        it.amount = JibNumber(r.amount);
        it.add = JibNumber(r.add);
        it.rate = Trim(r.rate).empty() ? 0 : JibNumber(r.rate);
        it.formula = r.formula;
        // Whatever was typed as formula or rate in a group row is overridden. The collected
        // details are cleared so that the next group further up starts empty; a group without
        // details gets no formula and keeps its own amount.
        if (IsGroupVar(var)) {
            std::string f;
            for (const std::string& d : details)
                f += (f.empty() ? "" : " + ") + d;
            details.clear();
            it.formula = f;
            it.rate = 100;
            it.kind = 0;
        } else if (var == "ABC") {
            it.formula = "A + B + C";
            it.rate = 100;
            it.kind = 4;
        } else {
            if (IsDetailVar(var)) details.push_back(var);
            // The kind says which part of the bill the item posts to: 1 material, 2 labour, 3
            // expense, 4 all three, 0 none. It also indexes kPartPrefix and the prefixes in
            // BuildPartExpression, so the numbers must stay in step with those arrays.
            switch (var[0]) {
            case 'A':
                it.kind = 1;
                break;
            case 'B':
                it.kind = 2;
                break;
            case 'C':
                it.kind = 3;
                break;
            case 'D':
                // A D row marked "*" carries all three parts; an ordinary one is posted as
                // expense.
                it.kind = it.sos == "*" ? 4 : 3;
                break;
            default:
                it.kind = 0;
                break;
            }
        }
        JibItemList.push_back(std::move(it));
    }

    // Dependency order: pairs (variable, name) resolved as the work table does.
    struct Pair {
        // `fi` waits for `fj`; an empty `fj` marks a formula that names nothing. `rec` is the
        // place in the list and breaks ties between equal names.
        std::string fi, fj;
        size_t rec;
    };
    std::vector<Pair> pairs;
    // Variables that have an item, used below to tell a name that does not exist from one that is
    // merely stuck.
    std::set<std::string> known;
    for (const JibItem& it : JibItemList)
        known.insert(it.var);
    for (const JibItem& it : JibItemList) {
        const auto names = ExtractJibNames(it.formula);
        // A formula without names still gets one pair, otherwise its variable would have no place
        // in the order and could not start it.
        if (names.empty()) pairs.push_back({it.var, "", pairs.size()});
        for (const std::string& n : names)
            pairs.push_back({it.var, n, pairs.size()});
    }
    // Resolution as the work table does it: first the first variable (in
    // list order) whose formula names nothing, then always the smallest
    // variable all of whose names are resolved. Counts of unresolved names
    // per variable keep it linear.
    std::map<std::string, int> orderOf;
    // Example: A01 has no formula, A is "A01" and D01 is "A". The counts start as A01 0, A 1, D01
    // 1. Resolving A01 brings A to 0, resolving A brings D01 to 0, and the order is A01 0, A 1,
    // D01 2.
    std::map<std::string, int> pending;                    // unresolved names per variable
    std::map<std::string, std::vector<std::string>> users; // name -> variables naming it
    for (const Pair& p : pairs) {
        // emplace leaves an existing count alone, so two rows with the same variable add up their
        // unresolved names.
        pending.emplace(p.fi, 0);
        if (!p.fj.empty()) {
            ++pending[p.fi];
            users[p.fj].push_back(p.fi);
        }
    }
    std::set<std::string> ready;
    // `v` is taken by value because the loop passes *ready.begin(), and the erase below would
    // destroy a referenced string while it is still in use.
    auto resolve = [&](const std::string v) {
        // The right side is evaluated before orderOf[v] inserts its entry, so the first variable
        // gets 0 and the numbers run without gaps.
        orderOf[v] = int(orderOf.size());
        pending.erase(v);
        ready.erase(v);
        for (const std::string& u : users[v]) {
            auto it = pending.find(u);
            if (it != pending.end() && --it->second == 0) ready.insert(u);
        }
    };
    bool ok = false;
    {
        // An empty name sorts before the others, so the smallest pair is the first formula that
        // names nothing, if there is one. Without it, or without pairs at all, `ok` stays false
        // and nothing is evaluated.
        auto first = std::min_element(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
            return a.fj != b.fj ? a.fj < b.fj : a.rec < b.rec;
        });
        if (first != pairs.end() && first->fj.empty()) {
            // `ready` is filled before the first resolve, because resolve itself adds just the
            // variables whose count falls to 0 at that moment.
            for (const auto& [v, n] : pending)
                if (n == 0) ready.insert(v);
            resolve(first->fi);
            ok = true;
        }
        while (ok && !pending.empty()) {
            // Variables are left but none is free: they wait for a name that has no row, or for
            // one another.
            if (ready.empty()) {
                ok = false;
                break;
            }
            resolve(*ready.begin());
        }
    }
    // What stays of the work table: the pairs of unresolved variables, names
    // already resolved blanked.
    std::erase_if(pairs, [&](const Pair& p) { return orderOf.count(p.fi) > 0; });
    for (Pair& p : pairs)
        if (orderOf.count(p.fj)) p.fj.clear();
    if (!ok) {
        std::set<std::string> said, cycle;
        for (const Pair& p : pairs) {
            if (p.fj.empty()) continue;
            // This variable waits for one that exists, so it is in a circle or behind another
            // blocked variable. It is set aside, since the real cause may be an unknown name
            // further down the chain.
            if (known.count(p.fj)) {
                cycle.insert(p.fi);
                continue;
            }
            // Tells a pair once even when several rows share the variable. The separator cannot
            // occur in a name, so two different pairs cannot join into the same key.
            if (!said.insert(p.fi + "\x01" + p.fj).second) continue;
            const JibItem* it = ItemOf(p.fi);
            // A message ends in a tab and the row number counted from 1, and that tail must be
            // kept when the wording changes.
            if (it)
                messages.push_back(Trim(it->name) + " : [" + it->formula + "] -> 변수 " + p.fj +
                                   " 을(를) 계산할 수 없습니다.\t" + std::to_string(it->row + 1));
            else
                messages.push_back("변수 " + p.fi + " 과 " + p.fj + " 을(를) 계산할 수 없습니다.");
        }
        // The circle is told just when no unknown name was found; otherwise variables that wait
        // behind an unknown name would be reported as naming each other.
        if (!cycle.empty() && messages.empty()) {
            std::string names;
            for (const std::string& v : cycle)
                names += (names.empty() ? "" : ", ") + v;
            const JibItem* it = ItemOf(*cycle.begin());
            messages.push_back("변수 " + names + " 이(가) 서로를 참조하여 계산할 수 없습니다." +
                               (it ? "\t" + std::to_string(it->row + 1) : std::string()));
        }
    } else {
        TVqMacro macro;
        std::vector<JibItem*> byOrder;
        for (JibItem& it : JibItemList) {
            it.order = orderOf.count(it.var) ? orderOf[it.var] : int(orderOf.size());
            byOrder.push_back(&it);
        }
        // A stable sort keeps rows that share a variable, and so an order number, in list order.
        // Each result is set as a macro variable below, so a formula finds the values it names
        // already there.
        std::stable_sort(byOrder.begin(), byOrder.end(),
                         [](const JibItem* a, const JibItem* b) { return a->order < b->order; });
        for (JibItem* it : byOrder) {
            const bool hasFormula = !Trim(it->formula).empty();
            std::string text;
            // The profit row is calculated in two steps so that the value before the rate is kept
            // for AdjustProfit. A base of 1,000,000 at 15 % gives the text "1000000 * 0.15" and an
            // amount of 150,000. Its additional amount is left out, unlike that of other rows.
            if (it->tag == "이윤") {
                profit.found = true;
                profit.row = it->row;
                profit.var = it->var;
                // The item still holds the amount the row had before this calculation; it is
                // overwritten further down.
                profit.before = hasFormula ? it->amount : 0;
                profit.rate = hasFormula ? it->rate : 0;
                profit.base = 0;
                if (hasFormula) {
                    const MacroValue base = macro.Evaluate("(" + it->formula + ")");
                    if (macro.ErrorCode() == 0) {
                        profit.base = base.number;
                        text = it->rate != 0
                                   ? JibPlain(profit.base) + " * " + JibPlain(it->rate / 100)
                                   : "0";
                    } else {
                        // The formula failed, so it is passed on as it is: the evaluation below
                        // meets the error again and reports it in the same way as for other rows.
                        text = "(" + it->formula + ")";
                    }
                }
            } else if (hasFormula) {
                // Formula "A01 + A02", rate 15 and additional amount 5000 give "(A01 + A02) * 0.15
                // + 5000". The brackets make the rate apply to the whole sum. Items of kind 4 take
                // no additional amount, and BuildBillMemos posts none for them either.
                text = "(" + it->formula + ") * " + JibPlain(it->rate / 100);
                if (it->kind != 4) text += " + " + JibPlain(it->add);
            }
            // Without a formula the typed amount stands as it is and is not cut to its whole part.
            double r = it->amount;
            if (!text.empty()) {
                const MacroValue v = macro.Evaluate(text);
                const int err = macro.ErrorCode();
                if (err != 0) {
                    messages.push_back(it->name + " : [" + it->formula + "]" +
                                       (err == 4 ? " --> Syntax Error 1조원이 넘는 금액" : "") +
                                       "\t" + std::to_string(it->row + 1));
                    // The row keeps its old amount and its variable is not set. The remaining rows
                    // are still evaluated, so one pass can collect several messages.
                    continue;
                }
                r = TruncateAmount(v.number);
            }
            macro.SetVariable(it->var, Variant(r), "F");
            it->computed = true;
            it->amount = r;
            rows[it->row].amount = JibComma(r);
        }
        macro.ClearVariables();
    }

    // Amounts already calculated stay in the rows, but shares of a total with errors would
    // mislead, so they are emptied.
    if (!messages.empty()) {
        for (JibRow& r : rows)
            r.share.clear();
        return;
    }
    const double t = Total();
    if (t == 0) return;
    for (JibRow& r : rows) {
        if (Trim(r.amount).empty()) continue;
        // A percentage rounded half up to two decimals: 1 of 3 gives 3333.33 + 0.5, cut to 3333,
        // which becomes 33.33. The zero total was turned away above because it is the divisor
        // here.
        const double share = std::trunc(JibNumber(r.amount) * 10000 / t + 0.5) * 0.01;
        r.share = FormatNumMinDecimals(share, 0, 3);
    }
}

// Describes an item as short names followed by its rate, such as "직접노무비의 15%"; a rate of 100 is
// left off, and an item that names nothing known gives an empty text. RateOfText reads the rate
// back out of posted rows, so the "의 " before the number and the closing "%" must be kept.
std::string TAutoJib::FormatRateRefs(const std::string& var) const {
    const JibItem* it = ItemOf(var);
    if (!it) return "";
    auto names = ExtractJibNames(it->formula);
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& n : names)
        if (const JibItem* ref = ItemOf(n)) text += (text.empty() ? "" : ",") + ref->shortName;
    const std::string rate = JibRateText(it->rate);
    if (!text.empty() && rate != "100") text += "의 " + rate + "%";
    return text;
}

// ---------------------------------------------------------------- files

bool TAutoJib::LoadJibFile(const std::string& path, const std::optional<HeadAmounts>& head) {
    // The rows go before the open, so a failed load leaves an empty sheet, not the previous one.
    // LoadAppliedSheet therefore loads into a sheet of its own.
    rows.clear();
    // Opened by its native path: a name chosen in Hangul is spelt in UTF-8
    // on the disk, not as the CP949 text table names are.
    xbase::Table d;
    xbase::OpenMode mode;
    mode.readOnly = true;
    if (!xbase::Done(d.Open(path, mode))) return false;
    // Read only: a move has no edit to write, and a record it cannot read
    // is passed over as the walk does.
    for (xbase::Ignore(d.GoTop()); !d.Eof(); xbase::Ignore(d.Skip(1))) {
        JibRow r;
        const std::string order = Trim(d.GetString("F_ORDER"));
        const std::string name = Trim(d.GetString("F_BIMOK"));
        // Indentation is not stored but rebuilt from F_ORDER: one character gives five blanks,
        // more give ten, and D rows none. ABC is written with an empty F_ORDER, so it comes back
        // without blanks.
        r.name = (!order.empty() && order[0] != 'D')
                     ? std::string(order.size() == 1 ? 5 : 10, ' ') + name
                     : name;
        r.var = Trim(d.GetString("F_VAR"));
        r.sos = Trim(d.GetString("F_SOS"));
        r.formula = Trim(d.GetString("F_F"));
        r.tag = Trim(d.GetString("F_BIGO"));
        r.shortName = Trim(d.GetString("F_BIMOK2"));
        const double rate = d.GetDouble("F_RATE");
        r.rate = rate != 0 ? JibRateText(rate) : "";
        if (head) {
            // The three direct-cost rows take their amounts from the head item, as the file holds
            // none. Without `head` they stay empty.
            const std::string tag = Upper(r.tag);
            if (tag == "MA") r.amount = JibComma(head->ma);
            if (tag == "LA") r.amount = JibComma(head->la);
            if (tag == "EQ") r.amount = JibComma(head->eq);
        }
        rows.push_back(std::move(r));
    }
    xbase::Ignore(d.Close()); // read only: nothing to write out
    return true;
}

bool TAutoJib::CreateJibFile(const std::string& path) {
    return xbase::Done(xbase::Table::Create(path, XbaseFieldDefs(JibFileFields())));
}

bool TAutoJib::WriteJibFile(const std::string& path, std::string* problem) const {
    // The table is new and ours alone: one exclusive run, stored once at its
    // end; no journal nor sync of its own (the writer that puts the file in
    // place syncs it).
    xbase::Table d;
    xbase::OpenMode mode;
    mode.exclusive = true;
    mode.scratch = true;
    if (!xbase::Done(d.Open(path, mode))) return false;
    // A refused write: the engine's reason (the caller names the file).
    const auto refused = [&](xbase::Status s) {
        // The half-filled record is dropped before the close, so that closing does not try to
        // store it again. A reason already in `problem`, such as the one about a number too wide,
        // is more exact than the status text and is kept.
        d.Discard();
        if (problem && problem->empty()) *problem = xbase::StatusText(s);
        xbase::Ignore(d.Close()); // the file is thrown away by the caller
        return false;
    };
    for (const JibRow& r : rows) {
        const std::string var = Trim(r.var);
        const std::string name = Trim(r.name);
        std::string bare;
        for (char c : name)
            if (c != ' ') bare += c;
        if (const xbase::Status s = d.Append(); !xbase::Done(s)) return refused(s);
        // Answered at the Commit below (see xbase::Table::PutString).
        for (const auto& [f, text] :
             {std::pair<const char*, std::string>{"F_ORDER", var == "ABC" ? "" : var},
              {"F_BIMOK", name},
              {"F_BIMOK1", bare},
              {"F_BIMOK2", r.shortName}})
            xbase::Ignore(d.PutString(f, text));
        // An empty rate is not written. A rate that does not fit the field is refused at once
        // instead of at the Commit, because here the row's name and the value are still at hand
        // for the message.
        if (!Trim(r.rate).empty()) {
            const double rate = JibNumber(r.rate);
            if (d.PutDouble("F_RATE", rate) != xbase::Status::Ok) {
                if (problem) *problem = NumberTooWideText(name, "F_RATE", rate);
                return refused(xbase::Status::Overflow);
            }
        }
        for (const auto& [f, text] : {std::pair<const char*, std::string>{"F_SOS", r.sos},
                                      {"F_VAR", var},
                                      {"F_F", r.formula},
                                      {"F_BIGO", r.tag}})
            xbase::Ignore(d.PutString(f, text));
        if (const xbase::Status s = d.Commit(); !xbase::Done(s)) return refused(s);
    }
    if (const xbase::Status s = d.Sync(); !xbase::Done(s)) return refused(s);
    if (const xbase::Status s = d.Close(); !xbase::Done(s)) {
        if (problem) *problem = xbase::StatusText(s);
        return false;
    }
    return true;
}

namespace {

// The first line of an amounts file. A file that starts otherwise is read as holding no set, so
// changing this text makes existing amounts files unusable.
constexpr std::string_view kAmountsHead = "VYN JIB AMOUNTS 1";

// The size and CRC-32 of a file's bytes, as text; empty when it cannot be read.
std::string Fingerprint(const std::string& path) {
    // The length and the checksum together tie a set of amounts to the exact bytes of one sheet
    // file. An empty result means the file could not be read, and AmountsSetOf matches nothing to
    // it.
    std::ifstream in(path, std::ios::binary);
    if (!in) return "";
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (in.bad()) return "";
    uLong crc = crc32(0L, Z_NULL, 0);
    for (size_t at = 0; at < bytes.size();) {
        // crc32 takes its length as a uInt, so large files are fed in pieces of at most 1 GiB,
        // each continuing the checksum of the one before.
        const size_t n = std::min<size_t>(bytes.size() - at, size_t(1) << 30);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + at), uInt(n));
        at += n;
    }
    char text[9];
    std::snprintf(text, sizeof text, "%08X", unsigned(crc));
    return std::to_string(bytes.size()) + " " + text;
}

// A row whose amount was typed: a detail or D row without formula that does
// not take the head item's amounts.
bool TypedAmountRow(const JibRow& r) {
    const std::string var = Trim(r.var), tag = Upper(Trim(r.tag));
    return var.size() > 1 && var != "ABC" && Trim(r.formula).empty() && tag != "MA" &&
           tag != "LA" && tag != "EQ";
}

// The amounts file: its head line, then one set per sheet file, each a line
// with the sheet file's fingerprint (no tab in it) followed by a line per
// row with amounts: variable, additional amount and typed amount, by tabs.
std::string AmountsSet(const std::vector<JibRow>& rows, const std::string& print) {
    std::string text = print + "\r\n";
    for (const JibRow& r : rows) {
        const std::string var = Trim(r.var);
        const std::string add = Trim(r.add);
        // Amounts that come from a formula, a group or the head item are left out: they are made
        // again on loading or calculating, and a stored copy could contradict them.
        const std::string typed = TypedAmountRow(r) ? Trim(r.amount) : std::string();
        if (var.empty() || (add.empty() && typed.empty())) continue;
        text += var + "\t" + add + "\t" + typed + "\r\n";
    }
    return text;
}

// Nothing is returned just when the file cannot be opened; an empty file gives an empty list.
// LoadJibAmounts turns the first into None and the second into Stale.
std::optional<std::vector<std::string>> ReadAmountsFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The lines of the set written for the sheet file `print` (its fingerprint
// line first); nothing when the file holds none.
std::optional<std::vector<std::string>> AmountsSetOf(const std::vector<std::string>& lines,
                                                     const std::string& print) {
    if (print.empty() || lines.empty() || lines[0] != kAmountsHead) return std::nullopt;
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i] != print) continue;
        std::vector<std::string> set{lines[i]};
        // Row lines contain tabs and a fingerprint line has none, so the first line without a tab
        // ends the set.
        for (size_t j = i + 1; j < lines.size() && lines[j].find('\t') != std::string::npos; ++j)
            set.push_back(lines[j]);
        return set;
    }
    return std::nullopt;
}

// Puts the sheet in place as `target` through the writer of whole files:
// written aside (a leftover of a cut save there goes), `beforeRename` done,
// synced, renamed over the old file (a link at `target` is written through
// and kept, the file's mode carries over) and the folder synced; a memo file
// of the old sheet then goes (the sheet has no memo field, so only the old
// one had a use for it). False with the reason and nothing left aside when
// it could not; the old sheet is then as it was.
bool PutSheet(const TAutoJib& jib, const fs::path& target, std::string* reason,
              const std::function<bool(const fs::path& aside, fs::path& failed)>& beforeRename) {
    AsideFile aside(target);
    // Names the file the error text is about. It starts as the sheet, and `beforeRename` changes
    // it while it works on another file.
    fs::path failed = target;
    int error = 0;
    const std::string at = aside.Path().string();
    std::string problem;
    // The steps run in this order and stop at the first failure. `beforeRename` comes after the
    // sheet is fully written because it takes the fingerprint of those bytes, and before Place so
    // that a refusal leaves the old sheet standing.
    if (at.empty() || !TAutoJib::CreateJibFile(at) || !jib.WriteJibFile(at, &problem) ||
        (beforeRename && !beforeRename(aside.Path(), failed)) || !aside.Place()) {
        // The amounts file's own writer keeps the error its write met.
        error = failed == target ? aside.Error() : LastWriteError(failed);
        // A reason from writing the records comes first. Otherwise the system's reason is given,
        // with the path in front when the failing file is not the sheet the caller already knows.
        if (reason)
            *reason = !problem.empty()
                          ? problem
                          : (failed == target ? std::string() : PathText(failed) + "\r") +
                                FileWriteReason(failed, error);
        return false;
    }
    fs::path memo = target;
    memo.replace_extension(".FPT");
    // With the error code a memo file that is absent or cannot be removed does not throw, and the
    // save still counts as done.
    std::error_code ec;
    fs::remove(memo, ec);
    return true;
}

} // namespace

bool TAutoJib::SaveJibFile(const std::string& path, std::string* reason) const {
    return PutSheet(*this, path, reason, nullptr);
}

std::string JibAmountsPath(const std::string& jibPath) {
    return fs::path(jibPath).replace_extension(".JAM").string();
}

bool IsAppliedJibPath(const std::string& path) {
    return Upper(fs::path(path).filename().string()) == Upper(AppliedJibFile);
}

// Saves the sheet and its amounts as two files that must agree. The amounts file is first written
// with the new set and the old one, then the sheet is renamed into place, then the old set is
// dropped. Whichever sheet stands after a cut finds its own set by fingerprint.
bool SaveAppliedJib(const TAutoJib& jib, const std::string& path, std::string* reason) {
    const std::string amounts = JibAmountsPath(path);
    std::string own;
    const bool put = PutSheet(jib, path, reason, [&](const fs::path& aside, fs::path& failed) {
        const std::string print = Fingerprint(aside.string());
        own = std::string(kAmountsHead) + "\r\n" + AmountsSet(jib.rows, print);
        // Until the sheet is renamed, the sheet there keeps finding its own set.
        std::string both = own;
        // The old set is carried over just when it belongs to the sheet now in place and that
        // sheet differs from the new one; with equal bytes both would have the same fingerprint
        // and one set is enough.
        if (const auto lines = ReadAmountsFile(amounts))
            if (const auto old = AmountsSetOf(*lines, Fingerprint(path)); old && (*old)[0] != print)
                for (const std::string& line : *old)
                    both += line + "\r\n";
        if (print.empty()) return false;
        // From here a failure belongs to the amounts file. Once that is written the name goes back
        // to the sheet, so that a failed rename is reported against the right file.
        failed = amounts;
        if (!ReplaceFileContents(amounts, both)) return false;
        failed = path;
        if (both == own) own.clear(); // nothing to trim
        return true;
    });
    // The old sheet's set is of no use now; a cut before this leaves it, harmless.
    if (put && !own.empty()) ReplaceFileContents(amounts, own);
    return put;
}

// Fills the amounts into rows already loaded, so LoadJibFile has to come first. None means there
// is no amounts file that opens, Stale that it holds no set for these exact sheet bytes; in both
// cases the rows are left alone.
TAutoJib::Amounts TAutoJib::LoadJibAmounts(const std::string& path) {
    const auto lines = ReadAmountsFile(JibAmountsPath(path));
    if (!lines) return Amounts::None;
    const auto set = AmountsSetOf(*lines, Fingerprint(path));
    if (!set) return Amounts::Stale;
    for (size_t i = 1; i < set->size(); ++i) {
        const std::string& line = (*set)[i];
        const size_t a = line.find('\t'), b = line.find('\t', a + 1);
        if (b == std::string::npos) continue;
        const std::string var = line.substr(0, a), add = line.substr(a + 1, b - a - 1),
                          typed = line.substr(b + 1);
        for (JibRow& r : rows) {
            if (Trim(r.var) != var) continue;
            if (!add.empty()) r.add = add;
            // The typed amount goes just to a row that would still save one, so a row that
            // calculates its amount is not overwritten.
            if (!typed.empty() && TypedAmountRow(r)) r.amount = typed;
        }
    }
    return Amounts::Loaded;
}

// ---------------------------------------------------------------- profit

double TAutoJib::ProfitCoefficientOf(const std::string& totalVar,
                                     const std::string& profitVar) const {
    // Finds how much the total moves when the profit moves by 1, following the formulas that name
    // it round by round. Example: D05 is the profit, D06 is 10 % of D05, D07 is D05 + D06. The
    // first round gives D06 0.1 and D07 1; the second adds 1 * 0.1 through D06, so the answer for
    // D07 is 1.1.
    std::vector<std::pair<std::string, double>> coef{{profitVar, 1.0}};
    std::vector<size_t> round{0};
    TVqMacro macro;
    auto evalWith = [&](const std::string& formula, const std::vector<std::string>& names,
                        const std::string& one) {
        std::vector<std::string> sorted = names;
        std::sort(sorted.begin(), sorted.end(),
                  [](auto& a, auto& b) { return a.size() > b.size(); });
        std::string text = Upper(formula);
        for (const std::string& n : sorted) {
            const std::string rep = n == one ? "1" : "0";
            for (size_t p = 0; (p = text.find(n, p)) != std::string::npos;) {
                // A name is replaced just when no name character touches it, so A is not replaced
                // inside A01.
                const bool leftOk = p == 0 || !IsNameChar(text[p - 1], true);
                const bool rightOk =
                    p + n.size() >= text.size() || !IsNameChar(text[p + n.size()], true);
                if (leftOk && rightOk) {
                    text.replace(p, n.size(), rep);
                    p += rep.size();
                } else {
                    p += n.size();
                }
            }
        }
        const MacroValue v = macro.Evaluate(text);
        return macro.ErrorCode() == 0 ? v.number : 0.0;
    };
    while (!round.empty()) {
        std::vector<size_t> next;
        for (size_t idx : round) {
            const std::string v = coef[idx].first;
            const double k = coef[idx].second;
            for (const JibItem& it : JibItemList) {
                const auto names = ExtractJibNames(it.formula);
                if (std::find(names.begin(), names.end(), v) == names.end()) continue;
                // The formula with `v` as 1 and the other names as 0, less the formula with them
                // all as 0. The subtraction removes any constant part and leaves the weight of
                // `v`; the empty name matches none, which is how everything becomes 0.
                const double e = evalWith(it.formula, names, v) - evalWith(it.formula, names, "");
                const double g = it.rate * e * 0.01 * k;
                if (g == 0) continue;
                auto found = std::find_if(coef.begin(), coef.end(),
                                          [&](auto& c) { return c.first == it.var; });
                // A variable reached again has its weight raised but is not queued a second time,
                // so each variable enters one round and the loop ends.
                if (found != coef.end()) {
                    found->second += g;
                } else {
                    coef.push_back({it.var, g});
                    next.push_back(coef.size() - 1);
                }
            }
        }
        round = std::move(next);
    }
    // Starts at 1 because entry 0 is the profit itself. StartAdjust takes -1 to mean that the
    // total does not contain the profit.
    for (size_t i = 1; i < coef.size(); ++i)
        if (coef[i].first == totalVar) return coef[i].second;
    return -1;
}

// Recalculates, then checks one by one what an adjustment needs: no errors, a total, a profit row
// with a base and a rate, and a total that depends on it. The first check that fails is told to
// the user and ends it. AdjustProfit divides by the base and the coefficient, so it relies on
// these checks.
TAutoJib::AdjustStart
TAutoJib::StartAdjust(const std::function<std::optional<int>()>& matchProfit) {
    AdjustStart s;
    auto info = [](const char* text) { ShowMessage(MsgKind::Information, text, "알림"); };
    Calculate();
    if (!messages.empty()) {
        info("계산에 에러가 있습니다.");
        return s;
    }
    const double t = Total();
    if (t == 0) {
        info("조정 대상 금액이 0 입니다.");
        return s;
    }
    if (!profit.found) {
        info("비목 [이윤]이 존재하지 않습니다.");
        // No answer, or no function to ask with, ends the adjustment. An index outside the rows
        // tags nothing, and the check of the base below then ends it with its own message.
        const std::optional<int> chosen = matchProfit ? matchProfit() : std::nullopt;
        if (!chosen) return s;
        if (*chosen >= 0 && *chosen < int(rows.size())) {
            rows[*chosen].tag = "이윤";
            // The profit data is filled just from a tagged row, so the sheet is calculated again
            // after tagging.
            Calculate();
        }
    }
    if (profit.base == 0) {
        info("이윤이 0 입니다.");
        return s;
    }
    if (profit.rate == 0) {
        info("이윤의 비율이 0 이어서 금액 조정을 할 수 없습니다.");
        return s;
    }
    const double c = ProfitCoefficientOf(Trim(rows.back().var), profit.var);
    if (c == -1) {
        info("조정 대상에 이윤이 포함되어 있지 않습니다.");
        return s;
    }
    s.ok = true;
    // Read again and not taken from `t`: tagging a row as profit changes how it is calculated and
    // may have changed the total.
    s.total = Total();
    s.coefficient = c;
    return s;
}

// Changes the profit's rate until the total meets `target`, and returns the steps taken after the
// first estimate. The profit data is copied at the start because each Calculate below rebuilds it,
// and `before` in particular would change.
int TAutoJib::AdjustProfit(double existing, double target, double coefficient) {
    const int row = profit.row;
    const double b = profit.base, rPct = profit.rate, a = profit.before;
    const double d = existing - target;
    auto setRate = [&](double q) {
        rows[row].rate = JibRateText(q * 100);
        Calculate();
    };
    // The reduction asked for, divided by its effect on the total, uses up the whole profit, so
    // the rate goes to 0 and no search follows.
    if (a <= d / coefficient) {
        rows[row].rate = "0";
        Calculate();
        return 0;
    }
    // Example: the total must fall by 10,000, the coefficient is 1.1, the base 1,000,000 and the
    // rate 15 %. The profit must fall by 9090.909..., which is 0.00909090909... of the base, so q
    // is 0.14090909090 after cutting. Amounts are cut to whole units at several rows, so the total
    // may still miss by a little.
    double q = CutProfitFraction(rPct * 0.01 - d / coefficient / b);
    setRate(q);
    // The last place CutProfitFraction keeps, so a step changes the percentage by one unit in its
    // ninth decimal.
    constexpr double step = 1e-11;
    bool raised = false, lowered = false;
    int nudges = 0;
    // Answers what the total would be at another rate. The old text is put back and the sheet
    // calculated again, so the comparisons in `choose` start from the same state.
    auto trial = [&](double cand) {
        const std::string keep = rows[row].rate;
        setRate(cand);
        const double t = Total();
        rows[row].rate = keep;
        Calculate();
        return t;
    };
    // Picks the rate whose total lies nearest the target: the present one, one step on, or two. In
    // a tie the farther candidate wins, since the first test is strict and the second is not.
    auto choose = [&](double c1, double c2) {
        const double a1 = std::fabs(target - Total());
        const double b1 = std::fabs(target - trial(c1));
        const double c3 = std::fabs(target - trial(c2));
        int answer = 2;
        double smaller = b1;
        if (b1 > a1) {
            answer = 1;
            smaller = a1;
        }
        if (smaller >= c3) answer = 3;
        return answer == 1 ? q : answer == 2 ? c1 : c2;
    };
    // Steps up while the total is too low and down while it is too high. Having to turn round
    // means the target lies between two steps and cannot be met exactly, so the nearest rate is
    // chosen and the search ends.
    while (Total() != target) {
        if (Total() < target) {
            if (lowered) {
                q = choose(q + step, q + 2 * step);
                break;
            }
            q += step;
            raised = true;
        } else {
            if (raised) {
                q = choose(q - step, q - 2 * step);
                break;
            }
            q -= step;
            lowered = true;
        }
        // Gives up at the eleventh step. That step has changed `q` but not the sheet, so the
        // setRate after the loop is needed to apply it, as it is for a rate picked by `choose`.
        if (++nudges > 10) break;
        setRate(q);
    }
    setRate(q);
    return nudges;
}

// ---------------------------------------------------------------- application

std::string TAutoJib::ExpandGroupRefs(const std::string& formula) const {
    // Puts the detail rows in place of A, B, C and ABC, because groups get no line in the bill
    // that a memo could refer to. With A as "A02 + A01", the formula "A + D01" becomes "A02 + A01
    // + D01". The inserted text is not scanned again, and other names pass through in upper case.
    const std::string f = Upper(formula);
    auto groupFormula = [&](const std::string& v) {
        const JibItem* it = ItemOf(v);
        return it ? it->formula : std::string();
    };
    std::string out;
    for (size_t i = 0; i < f.size();) {
        if (!IsNameChar(f[i], true)) {
            out += f[i++];
            continue;
        }
        size_t j = i;
        while (j < f.size() && IsNameChar(f[j], true))
            ++j;
        const std::string n = f.substr(i, j - i);
        if (n == "A" || n == "B" || n == "C") {
            out += groupFormula(n);
        } else if (n == "ABC") {
            std::string all;
            for (const JibItem& it : JibItemList)
                if (IsGroupVar(it.var)) all += it.formula + " + ";
            // Drops the joiner left after the last group.
            if (all.size() >= 2 && all.compare(all.size() - 2, 2, "+ ") == 0)
                all.resize(all.size() - 2);
            out += all;
        } else {
            out += n;
        }
        i = j;
    }
    return out;
}

namespace {

// The prefixes of the part lines by part (1 material, 2 labour, 3 expense).
const char* const kPartPrefix[] = {"", ".MA = ", ".LA = ", ".EQ = "};

bool IsOp(char c) {
    return c == '*' || c == '+' || c == '-' || c == '/';
}

// Removes [b, e) with one neighbouring operator, dropping brackets that
// would be left empty; returns where scanning goes on.
size_t RemoveTerm(std::string& s, size_t b, size_t e) {
    // Prefers the operator in front: taking B01 out of "A01 + B01 + A02" removes "+ B01". At the
    // start or after a bracket the operator behind goes instead, so "B01 + A01" leaves A01. For
    // "(B01) + A01" the range first grows to the brackets and the loop runs again with it.
    for (;;) {
        size_t l = b;
        while (l > 0 && s[l - 1] == ' ')
            --l;
        if (l > 0 && IsOp(s[l - 1])) {
            s.erase(l - 1, e - (l - 1));
            return l - 1;
        }
        const bool atStart = l == 0;
        const bool afterOpen = l > 0 && s[l - 1] == '(';
        size_t r = e;
        while (r < s.size() && s[r] == ' ')
            ++r;
        if ((atStart || afterOpen) && r < s.size() && IsOp(s[r])) {
            s.erase(b, r + 1 - b);
            return b;
        }
        if (afterOpen && r < s.size() && s[r] == ')') {
            b = l - 1;
            e = r + 1;
            continue;
        }
        s.erase(b, e - b);
        return b;
    }
}

} // namespace

std::string TAutoJib::BuildPartExpression(const JibItem& item, const std::string& expanded,
                                          int part) const {
    if (Trim(item.formula).empty()) return "";
    std::string s = expanded;
    static const char* kPrefix[] = {"", "MA(", "LA(", "EQ(", "TOT("};
    for (size_t i = 0; i < s.size();) {
        if (!IsNameChar(s[i], false)) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < s.size() && IsNameChar(s[j], false))
            ++j;
        const JibItem* ref = ItemOf(s.substr(i, j - i));
        // Plain numbers and names without a postable item stay in the text as they are.
        if (!ref || ref->kind < 1 || ref->kind > 4) {
            i = j;
            continue;
        }
        const int e = ref->kind;
        if (item.kind != 4 || e == 4 || e == part) {
            const int use = (item.kind == 4 && e == 4) ? part : e;
            const std::string rep = std::string(kPrefix[use]) + std::to_string(ref->billSeq) + ")";
            s.replace(i, j - i, rep);
            // Skips the inserted text, so that its "MA" and its number are not taken for
            // variables.
            i += rep.size();
        } else {
            i = RemoveTerm(s, i, j);
        }
    }
    std::string t = Trim(s);
    // All terms belonged to other parts. The part is still written, as 0, which keeps it apart
    // from an item without a formula.
    if (t.empty()) t = "0";
    if (item.rate != 100) return "(" + t + ") * " + JibRateText(item.rate) + " / 100";
    return t;
}

void TAutoJib::NumberBillRows(int s0) {
    int next = 1;
    bool dSeen = false;
    JibItem* abc = nullptr;
    for (JibItem& it : JibItemList)
        if (it.var == "ABC") abc = &it;
    for (auto it = JibItemList.rbegin(); it != JibItemList.rend(); ++it) {
        if (IsGroupVar(it->var) || it->var == "ABC") continue;
        const std::string tag = Upper(it->tag);
        if (tag == "MA" || tag == "LA" || tag == "EQ") {
            it->billNo = 0;
        } else {
            // ABC takes its number just before the first D row, wherever its own row stands.
            // Without a D row it gets none.
            if (!dSeen && it->var[0] == 'D') {
                dSeen = true;
                if (abc) abc->billNo = next++;
            }
            it->billNo = next++;
        }
    }
    for (JibItem& it : JibItemList)
        if (it.billNo >= 0) it.billSeq = s0 + (it.billNo + 1) * 10;
}

// Writes the formula text of each bill line; NumberBillRows has to run first, because the texts
// refer to lines by number. Groups get an empty memo. RestoreApplied reads these texts back, so
// their form must stay in step with ReadPartExpression.
void TAutoJib::BuildBillMemos(int s0) {
    const auto& kPart = kPartPrefix;
    for (JibItem& it : JibItemList) {
        it.partMemo.clear();
        if (IsGroupVar(it.var)) continue;
        const std::string tag = Upper(it.tag);
        if (tag == "MA" || tag == "LA" || tag == "EQ") {
            it.partMemo = "." + tag + " = " + tag + "(1, -1, " + std::to_string(s0) + ")";
            continue;
        }
        const std::string expanded = ExpandGroupRefs(it.formula);
        // One line per part, joined by line breaks. Without a formula the three expressions are
        // empty and so is the memo.
        if (it.kind == 4) {
            std::string memo;
            for (int p = 1; p <= 3; ++p) {
                const std::string e = BuildPartExpression(it, expanded, p);
                if (e.empty()) continue;
                if (!memo.empty()) memo += "\r\n";
                memo += kPart[p] + e;
            }
            it.partMemo = memo;
        } else if (it.kind >= 1 && it.kind <= 3) {
            std::string e = BuildPartExpression(it, expanded, 4);
            if (it.add != 0) e += (e.empty() ? "" : " + ") + JibPlain(it.add);
            // An item with neither formula nor amount posts 0: a part line
            // without an expression would fail the bill's calculation.
            if (e.empty()) e = it.amount != 0 ? JibPlain(it.amount) : "0";
            it.partMemo = kPart[it.kind] + e;
        }
    }
}

namespace {

// The rate a summary row's rate text names ("직접노무비의 15%").
std::optional<double> RateOfText(const std::string& text) {
    // Searches from the end, as a name may contain "의 " itself. The marker takes three bytes, so
    // in "직접노무비의 15%" the number runs from there up to the "%". A text cut at the field's width
    // has lost its "%" and gives nothing; the memo may then still supply the rate.
    const size_t at = text.rfind("의 ");
    if (at == std::string::npos || text.size() < at + 5 || text.back() != '%') return std::nullopt;
    double rate = 0;
    if (!ParseNumber(text.substr(at + 3, text.size() - at - 4), rate)) return std::nullopt;
    return rate;
}

// A part expression as the application wrote it, read against the item's
// expression at rate 100 (`plain`): "(plain) * rate / 100" or "plain", then
// " + additional amount" or nothing.
bool ReadPartExpression(const std::string& e, const std::string& plain, double& rate, double& add) {
    auto tail = [&](std::string_view rest) {
        add = 0;
        return rest.empty() || (rest.starts_with(" + ") && ParseNumber(rest.substr(3), add));
    };
    // The form with a rate is tried first. With `plain` as "LA(60)", the text "(LA(60)) * 15 / 100
    // + 5000" gives rate 15 and add 5000; a bare "LA(60)" gives rate 100 and add 0. After a false
    // return both outputs may hold half-read values.
    const std::string open = "(" + plain + ") * ";
    if (e.starts_with(open)) {
        const size_t end = e.find(" / 100", open.size());
        if (end != std::string::npos &&
            ParseNumber(std::string_view(e).substr(open.size(), end - open.size()), rate) &&
            tail(std::string_view(e).substr(end + 6)))
            return true;
    }
    rate = 100;
    return e.starts_with(plain) && tail(std::string_view(e).substr(plain.size()));
}

} // namespace

// Lays a posting over the rows in two passes. The displayed rate texts come first, since they need
// no numbering; then the memos, which also hold additional and typed amounts and overrule the
// texts. A negative s0 means no direct-cost row was found, so lines cannot be matched and the
// first pass is all there is.
void TAutoJib::RestoreApplied(const AppliedJib& applied) {
    for (const AppliedJib::Item& a : applied.items) {
        const auto rate = RateOfText(a.rateText);
        if (!rate) continue;
        for (JibRow& r : rows)
            if (Trim(r.var) == a.var) r.rate = *rate != 0 ? JibRateText(*rate) : "";
    }
    Calculate();
    if (applied.s0 < 0) return;
    // The memos: numbered as the application numbered them, each item's
    // first part line gives its rate, a line of an item without formula its
    // amount.
    NumberBillRows(applied.s0);
    for (const AppliedJib::Item& a : applied.items) {
        const JibItem* it = ItemOf(a.var);
        // The item would get another line number than the posted one, so the sheet has changed in
        // between and the memo's references cannot be compared.
        if (!it || it->billSeq != a.billSeq) continue;
        // The first line is enough: where there are three, they carry the same rate.
        const std::string line = TrimRight(a.memo.substr(0, a.memo.find("\r\n")));
        int part = 0;
        for (int p = 1; p <= 3; ++p)
            if (line.starts_with(kPartPrefix[p])) part = p;
        if (part == 0) continue;
        const std::string e = line.substr(std::string_view(kPartPrefix[part]).size());
        // With the rate set to 100 the builder returns the bare expression, which is what the
        // posted text is compared with.
        JibItem at100 = *it;
        at100.rate = 100;
        const std::string plain =
            BuildPartExpression(at100, ExpandGroupRefs(it->formula), it->kind == 4 ? part : 4);
        JibRow& row = rows[size_t(it->row)];
        double rate = 0, add = 0;
        if (plain.empty()) {
            // Without a formula the posted number is the amount itself. A 0 is skipped, because it
            // is also what an empty item posts.
            if (it->kind != 4 && ParseNumber(e, add) && add != 0) row.amount = JibComma(add);
        } else if (ReadPartExpression(e, plain, rate, add)) {
            row.rate = rate != 0 ? JibRateText(rate) : "";
            if (it->kind != 4) row.add = add != 0 ? JibComma(add) : "";
        }
    }
    // Done after the loop and not inside it: Calculate rebuilds JibItemList, which `it` points
    // into and which holds the line numbers given above.
    Calculate();
}

// ---------------------------------------------------------------- rates

RateFill FillRatesByTag(TAutoJib& jib, const OverheadRates& rates) {
    // Rows with a known tag get their rate straight away; the rest are listed for matching by
    // hand. Several rows may share a tag: each gets the rate and the last one's name is reported.
    // Amounts are not calculated here.
    RateFill fill;
    auto put = [&](JibRow& r, int k) {
        r.rate = JibRateText(rates.rate[RateKindPosition[k]]);
        // Kind 2 also has a fixed amount, kept at place 11 of the rates; a 0 there leaves the
        // row's own additional amount alone.
        if (k == 2 && rates.rate[11] != 0) r.add = JibComma(rates.rate[11]);
    };
    for (size_t i = 0; i <= jib.rows.size(); ++i) {
        if (i == jib.rows.size()) {
            // The blank choice at the end of the list. Its row number lies one past the last row,
            // by which MatchRateKinds knows to skip it.
            fill.candidates.push_back({"", int(i)});
            break;
        }
        JibRow& r = jib.rows[i];
        const std::string tag = Trim(r.tag);
        int kind = -1;
        for (int k = 0; k < 9; ++k)
            if (tag == RateKindTags[k]) kind = k;
        if (kind >= 0) {
            put(r, kind);
            fill.found[kind] = true;
            fill.foundName[kind] = Trim(r.name);
            continue;
        }
        const std::string var = Trim(r.var);
        // Groups and ABC are calculated at 100 %, so a rate put there would have no effect.
        if (var != "ABC" && var != "A" && var != "B" && var != "C")
            fill.candidates.push_back({Trim(r.name), int(i)});
    }
    return fill;
}

// `match` holds, for each kind, an index into the candidates, or a negative number for none. The
// candidates hold row numbers, so rows must not be inserted or deleted after FillRatesByTag. The
// tag is set with the rate, so the next fill finds the row by itself.
void MatchRateKinds(TAutoJib& jib, const OverheadRates& rates, const RateFill& fill,
                    const int match[9]) {
    for (int k = 0; k < 9; ++k) {
        if (match[k] < 0 || match[k] >= int(fill.candidates.size())) continue;
        const int row = fill.candidates[size_t(match[k])].row;
        if (row >= int(jib.rows.size())) continue; // the blank row holds nothing
        JibRow& r = jib.rows[size_t(row)];
        r.rate = JibRateText(rates.rate[RateKindPosition[k]]);
        r.tag = RateKindTags[k];
        if (k == 2 && rates.rate[11] != 0) r.add = JibComma(rates.rate[11]);
    }
}

JibRatePort& JibRates() {
    static JibRatePort port;
    return port;
}

// A file that is not found and a key that is not there are treated alike: a warning, false, and
// `rate` untouched. A value that is there but is no number counts as 0 and returns true.
bool ReadStatutoryRate(const std::string& section, const std::string& key, double& rate) {
    const std::string path = FindFileNoCase(SyscomDir().string(), "JGRatio.ini");
    const std::string value =
        path.empty() ? std::string() : Trim(TIniFile(path).ReadString(section, key, ""));
    if (value.empty()) {
        ShowMessage(MsgKind::Warning, StatutoryRateMissingText, "경고");
        return false;
    }
    if (!ParseNumber(value, rate)) rate = 0;
    return true;
}

// ---------------------------------------------------------------- project

namespace {
// Hands out the pointer by reference, so the getter and the setter share one. The sheet is not
// owned: whoever sets it has to set another or null before that sheet is destroyed.
const TAutoJib*& Current() {
    static const TAutoJib* jib = nullptr;
    return jib;
}
} // namespace

const TAutoJib* CurrentAutoJib() {
    return Current();
}

void SetCurrentAutoJib(const TAutoJib* jib) {
    Current() = jib;
}

JibBillBrowserPort& JibBillBrowser() {
    static JibBillBrowserPort port;
    return port;
}

std::optional<double> CopiedAmount(int choice, const BillAmountPick& pick) {
    switch (choice) {
    case 1:
        return pick.ma;
    case 6:
        return pick.la;
    case 8:
        return pick.eq;
    case 10:
        return pick.ma + pick.la + pick.eq;
    // No value, so that the caller can tell an unusable choice from an amount of 0.
    default:
        return std::nullopt;
    }
}

JibReportPort& JibReports() {
    static JibReportPort port;
    return port;
}

std::string JibFileNameWithExtension(const std::string& name) {
    const size_t dot = name.find('.');
    if (dot == std::string::npos || Upper(name.substr(dot)) != ".JIB") return name + ".Jib";
    return name;
}

std::string JibTemplatePath() {
    return FindFileNoCase(SyscomDir().string(), "Jib.Dbf");
}

namespace {

// WriteJibToBill writes this mark into the lines of both tables. It is what tells generated lines
// from the user's own, and in the bill it alone decides what is deleted.
bool IsApplicationLine(xbase::Table& b) {
    return Upper(Trim(b.GetString("F_TUNIT"))) == "J";
}

// The first write of a run over the bill and the sheet that was refused:
// its table and the reason (the run's WholeRun says it, naming the file).
struct JibRefusal {
    TVynTable* where = nullptr;
    xbase::Status why = xbase::Status::Ok;
    // The edit of `t` dropped; false, as the write that failed.
    bool Take(TVynTable& t, xbase::Status s) {
        // Drops the open edit and keeps just the first refusal, which is the one handed to
        // WholeRun::Fail.
        t.Data().Discard();
        if (!where) {
            where = &t;
            why = s;
        }
        return false;
    }
    // The edit of `t` committed: false when it was refused.
    bool Post(TVynTable& t) {
        const xbase::Status s = t.Data().Commit();
        return xbase::Done(s) || Take(t, s);
    }
};

// The lines an earlier application wrote into the bill (every item's) and
// the cost-summary sheet rows that point to them. A refused delete ends the
// deletion (false, kept in `refused`).
bool DeleteEarlierApplication(TVynTable& bill, TVynTable& sheet, JibRefusal& refused) {
    // In the bill just marked lines go; in the sheet every row goes, marked or not. Call it inside
    // a run that holds both tables: a refusal halfway would otherwise leave bill lines deleted
    // while the rows naming them still stand.
    const auto drop = [&](TVynTable& t) {
        xbase::Ignore(t.Data().Delete()); // answered at the post
        return refused.Post(t);
    };
    xbase::Table& b = bill.Data();
    for (bill.GoTop(); !bill.Eof(); bill.Skip(1))
        if (IsApplicationLine(b) && !drop(bill)) return false;
    for (sheet.GoTop(); !sheet.Eof(); sheet.Skip(1))
        if (!drop(sheet)) return false;
    return true;
}

} // namespace

namespace {
// The texts of a summary row that make it worth keeping.
const char* const kSheetTexts[] = {"F_CODE1", "F_DES", "F_SIZE", "F_FORM"};
} // namespace

// Collects what an earlier posting left, without changing it: the summary rows give the head item,
// s0 and the items, then the bill gives the memos. The sheet has to be read first, since the memos
// are assigned to its items by line number. Both tables get their order and position back; if
// either is not active the result is empty.
AppliedJib ReadAppliedJib(TProjInfo& project) {
    AppliedJib a;
    TVynTable& bill = project.Table(TblNCode1);
    TVynTable& sheet = project.Table(JibDetailTable);
    if (!bill.Active() || !sheet.Active()) return a;
    const int sheetOrder = sheet.IndexOrd(), billOrder = bill.IndexOrd();
    const uint32_t sheetBack = sheet.RecNo(), billBack = bill.RecNo();
    // The summary rows: the direct cost names the item and S0, the rows
    // after it the cost items.
    sheet.SetOrder(0);
    xbase::Table& j = sheet.Data();
    for (sheet.GoTop(); !sheet.Eof(); sheet.Skip(1)) {
        // A row that holds nothing (the sheet's first blank row) is no loss.
        const bool holds =
            std::any_of(std::begin(kSheetTexts), std::end(kSheetTexts),
                        [&](const char* f) { return !Trim(j.GetString(f)).empty(); });
        if (holds) ++a.sheetRows;
        if (!IsApplicationLine(j)) continue;
        const std::string ref = Trim(j.GetString("F_CODE1"));
        // A reference is the item code, a dot and the line number. The last dot is used because
        // the code may contain dots itself.
        const size_t dot = ref.rfind('.');
        if (dot == std::string::npos) continue;
        const int seq = std::atoi(ref.c_str() + dot + 1);
        const std::string var = Trim(j.GetString("F_FORM")), name = Trim(j.GetString("F_DES"));
        if (var == Trim(JibRootCode()) && name == DirectCostName) {
            a.head = ref.substr(0, dot);
            // The direct cost is posted at s0 + 10, so a reference ending in 40 means the head's
            // own lines end at 30.
            a.s0 = seq - 10;
        } else if (!var.empty()) {
            a.items.push_back({var, name, Trim(j.GetString("F_SIZE")), seq, ""});
        }
    }
    sheet.SetOrder(sheetOrder);
    if (sheetBack) sheet.Go(sheetBack);
    // The bill's lines of the application and the memos of the head's.
    bill.SetOrder(0);
    xbase::Table& b = bill.Data();
    for (bill.GoTop(); !bill.Eof(); bill.Skip(1)) {
        if (!IsApplicationLine(b)) continue;
        ++a.billLines;
        const std::string code = Trim(b.GetString("F_CODE"));
        // Without a direct-cost row in the sheet, the first marked line names the head. Marked
        // lines of other items are counted, as they would be deleted too, but their memos are not
        // read.
        if (a.head.empty()) a.head = code;
        if (code != a.head) continue;
        const int seq = int(b.GetInteger("F_SEQ"));
        for (AppliedJib::Item& it : a.items)
            // A memo that cannot be read is shown as none: the question
            // only names what goes.
            if (it.billSeq == seq) xbase::Ignore(b.ReadMemo("F_MEMO", it.memo));
    }
    bill.SetOrder(billOrder);
    if (billBack) bill.Go(billBack);
    if (!a.head.empty())
        if (const auto item = ReadHeadAmounts(project, a.head)) a.headName = item->name;
    return a;
}

std::string AppliedJibQuestion(const AppliedJib& a) {
    std::string t = "총괄집계장 자동작성을 열면 다음이 지워집니다.\n";
    if (a.billLines > 0)
        t += " - 내역서 " + JibHeadTitle(a.head, a.headName) + "에 반영된 집계 " +
             std::to_string(a.billLines) + "줄\n";
    if (a.sheetRows > 0) t += " - 총괄집계장 " + std::to_string(a.sheetRows) + "행\n";
    std::string rates;
    // Rows without a rate in their text, or with a rate of 0, are not listed.
    for (const AppliedJib::Item& it : a.items)
        if (const auto rate = RateOfText(it.rateText); rate && *rate != 0)
            rates += "    " + it.name + " : " + it.rateText + "\n";
    if (!rates.empty()) t += "반영된 비율\n" + rates;
    t += a.items.empty() ? "\n예 : 지금 지우고 엽니다.\n"
                         : "\n예 : 지금 지우고, 반영했던 비율로 집계장을 엽니다.\n";
    return t + "아니오 : 지우지 않고 엽니다. 새 집계를 반영할 때 지워집니다.\n"
               "취소 : 열지 않습니다.";
}

// A missing template is told before anything is taken out: the builder
// would not open, and the application would be gone.
bool PrepareAutoJib(TProjInfo& project, JibPreparation& prep) {
    prep = {};
    if (JibTemplatePath().empty()) {
        ShowMessage(MsgKind::Error, PathText(SyscomDir() / "Jib.Dbf") + JibTemplateMissingText,
                    JibInitErrorCaption);
        return false;
    }
    prep.earlier = ReadAppliedJib(project);
    if (!prep.earlier.Empty()) {
        // No opens the builder with everything left in place, so it returns true with `takenOut`
        // unset. Yes goes on to the deletion, and the remaining answer stops the opening.
        const MsgButton answer = Ask(MsgKind::Question, AppliedJibQuestion(prep.earlier),
                                     MsgButtons::YesNoCancel, MsgButton::No, AppliedJibCaption);
        if (answer == MsgButton::No) return true;
        if (answer != MsgButton::Yes) return false;
        prep.takenOut = true;
    }
    // The builder then starts from the head item's own amounts (the caller
    // recalculates the bill), or the overheads would be counted again. Rows
    // that hold nothing go without a question.
    TVynTable& bill = project.Table(TblNCode1);
    TVynTable& sheet = project.Table(JibDetailTable);
    if (!bill.Active() || !sheet.Active()) return true;
    // The bill's lines and the rows naming them go together or not at all;
    // a refusal is said, naming the file.
    WholeRun whole({&bill, &sheet});
    if (!whole.Ok()) return false;
    const int billOrder = bill.IndexOrd();
    bill.SetOrder(0);
    JibRefusal refused;
    // Commit is reached just when each delete was accepted; otherwise Fail takes the run back,
    // tells the user and returns false. The order and position are reset below in both cases.
    const bool taken = DeleteEarlierApplication(bill, sheet, refused)
                           ? whole.Commit()
                           : whole.Fail(refused.where, refused.why);
    bill.SetOrder(billOrder);
    bill.GoTop();
    sheet.GoTop();
    return taken;
}

std::string AppliedJibPath(const TProjInfo& project) {
    return (fs::path(project.ProjPath) / AppliedJibFile).string();
}

namespace {

// The saved sheet belongs to the application when it holds every item of
// the summary rows under the same name.
bool SheetMatches(const TAutoJib& jib, const AppliedJib& a) {
    // Without items there is nothing to compare, so a saved sheet is not accepted.
    if (a.items.empty()) return false;
    return std::all_of(a.items.begin(), a.items.end(), [&](const AppliedJib::Item& it) {
        return std::any_of(jib.rows.begin(), jib.rows.end(), [&](const JibRow& r) {
            // The sheet's name is cut to the same width as when it was posted, otherwise a long
            // name would not match its own row. Further rows in the sheet do no harm to the match.
            return Trim(r.var) == it.var && CutBytes(Trim(r.name), DesWidth) == it.name;
        });
    });
}

} // namespace

// Takes the saved sheet just when it loads and agrees with the posting; otherwise the rows `jib`
// already has are kept. The saved amounts go in before RestoreApplied, so where both have a value
// the posting wins. `jib.headCode` must be set, as the direct-cost amounts are looked up by it.
void LoadAppliedSheet(TAutoJib& jib, TProjInfo& project, const AppliedJib& applied) {
    const std::string path = AppliedJibPath(project);
    TAutoJib saved;
    if (fs::exists(path) && saved.LoadJibFile(path, ReadHeadAmounts(project, jib.headCode)) &&
        SheetMatches(saved, applied)) {
        saved.LoadJibAmounts(path);
        jib.rows = std::move(saved.rows);
    }
    jib.RestoreApplied(applied);
}

std::string JibHeadTitle(const std::string& code, const std::string& name) {
    std::string t = "[" + Trim(code) + "]";
    if (!Trim(name).empty()) t += " " + Trim(name);
    return t;
}

// Returns the head item's direct amounts, or nothing when the item list does not hold the code.
// While an application is posted the item's total includes the overheads, so the amounts of the
// posted direct-cost line replace those of the list; the name still comes from the list. Both
// tables get their order and position back.
std::optional<TAutoJib::HeadAmounts> ReadHeadAmounts(TProjInfo& project,
                                                     const std::string& headCode) {
    TVynTable& list = project.Table(TblNCode2);
    if (!list.Active()) return std::nullopt;
    std::string key = Trim(headCode);
    // The field is compared untrimmed, so the code is padded with blanks to the field's width.
    key.resize(CodeWidth, ' ');
    const uint32_t back = list.RecNo();
    const int order = list.IndexOrd();
    std::optional<TAutoJib::HeadAmounts> out;
    list.SetOrder(0);
    for (list.GoTop(); !list.Eof(); list.Skip(1)) {
        const xbase::Table& d = list.Data();
        if (d.GetString("F_CODE") != key) continue;
        out = TAutoJib::HeadAmounts{d.GetDouble("F_MA"), d.GetDouble("F_LA"), d.GetDouble("F_EQ"),
                                    Trim(d.GetString("F_DES"))};
        break;
    }
    list.SetOrder(order);
    if (back) list.Go(back);
    TVynTable& bill = project.Table(TblNCode1);
    if (!out || !bill.Active()) return out;
    const uint32_t billBack = bill.RecNo();
    const int billOrder = bill.IndexOrd();
    bill.SetOrder(0);
    xbase::Table& b = bill.Data();
    for (bill.GoTop(); !bill.Eof(); bill.Skip(1))
        if (b.GetString("F_CODE") == key && IsApplicationLine(b) &&
            Trim(b.GetString("F_DES")) == DirectCostName) {
            out->ma = b.GetDouble("F_MA");
            out->la = b.GetDouble("F_LA");
            out->eq = b.GetDouble("F_EQ");
            break;
        }
    bill.SetOrder(billOrder);
    if (billBack) bill.Go(billBack);
    return out;
}

// Replaces any earlier posting with this sheet and returns whether the bill now holds it. `jib`
// must have been calculated, since the lines come from its item list. The checks that can fail
// without a write, the index tag and the head's own lines, come before the run starts.
bool WriteJibToBill(TProjInfo& project, TAutoJib& jib) {
    TVynTable& bill = project.Table(TblNCode1);
    TVynTable& sheet = project.Table(JibDetailTable);
    if (!bill.Active() || !sheet.Active()) return false;
    std::string head = Trim(jib.headCode);
    head.resize(CodeWidth, ' ');
    xbase::Table& b = bill.Data();
    const int billOrder = bill.IndexOrd();
    const uint32_t billBack = bill.RecNo();
    // The bill keeps a tag on the item code in its compound index (built
    // here, before the run: no order is built inside it).
    xbase::Status tagWhy = xbase::Status::Ok;
    if (CreateIndexTag(bill, "F_CODE", "F_CODE", "", &tagWhy) < 0) {
        ShowMessage(MsgKind::Error, TableFaultText(bill, tagWhy));
        bill.SetOrder(billOrder);
        if (billBack) bill.Go(billBack);
        return false;
    }
    bill.SetOrder(0);
    // The head item's own lines (not those of an earlier application).
    bool found = false;
    int s0 = 0;
    for (bill.GoTop(); !bill.Eof(); bill.Skip(1)) {
        if (b.GetString("F_CODE") != head || IsApplicationLine(b)) continue;
        found = true;
        // New lines go behind the head item's highest number: if that is 30, the direct cost gets
        // 40 and the first item 50. Lines of an earlier posting are skipped, or the numbers would
        // climb with each posting.
        s0 = std::max(s0, int(b.GetInteger("F_SEQ")));
    }
    if (!found) {
        bill.SetOrder(billOrder);
        if (billBack) bill.Go(billBack);
        ShowMessage(MsgKind::Error, NoHeadLineText, "에러");
        return false;
    }
    // The earlier application out and this one in, all or nothing over the
    // bill and the sheet: the first refused write ends the run, which is
    // taken back and said, naming the file (not applied).
    WholeRun whole({&bill, &sheet});
    if (!whole.Ok()) {
        bill.SetOrder(billOrder);
        if (billBack) bill.Go(billBack);
        return false;
    }
    JibRefusal refused;
    bool ok = DeleteEarlierApplication(bill, sheet, refused);
    xbase::Table& j = sheet.Data();
    // A row's puts and memo are answered at its post (see
    // xbase::Table::PutString).
    const auto post = [&](TVynTable& t, xbase::Status appended) {
        return xbase::Done(appended) ? refused.Post(t) : refused.Take(t, appended);
    };

    // The numbers must exist before the memos, which refer to lines by them.
    jib.NumberBillRows(s0);
    jib.BuildBillMemos(s0);
    const std::string headTrim = Trim(jib.headCode);
    auto appendLine = [&](int seq, const std::string& des, const std::string& sos,
                          const std::string& size, const std::string& memo) {
        // After the first refusal nothing more is written. The calls below can therefore run on
        // without a test after each, and `refused` keeps the first cause.
        if (!ok) return false;
        const xbase::Status s = b.Append();
        if (xbase::Done(s)) {
            for (const auto& [f, text] : {std::pair<const char*, std::string>{"F_CODE", head},
                                          {"F_CODE1", "F"},
                                          {"F_DES", CutBytes(des, DesWidth)},
                                          {"F_SOS", sos},
                                          {"F_SIZE", CutBytes(size, DesWidth)},
                                          {"F_QUNIT", "식"},
                                          {"F_TUNIT", "J"}})
                xbase::Ignore(b.PutString(f, text));
            xbase::Ignore(b.PutInteger("F_SEQ", seq));
            xbase::Ignore(b.PutDouble("F_QQTY", 1));
            xbase::Ignore(b.WriteMemo("F_MEMO", memo));
        }
        return post(bill, s);
    };
    auto appendRow = [&](int seq, int billSeq, const std::string& des, const std::string& sos,
                         const std::string& size, const std::string& form) {
        if (!ok) return false;
        const xbase::Status s = j.Append();
        if (xbase::Done(s)) {
            // Points the summary row at its bill line, such as code, dot, 50. ReadAppliedJib
            // splits this text again at the last dot.
            const std::string ref = headTrim + "." + std::to_string(billSeq);
            for (const auto& [f, text] :
                 {std::pair<const char*, std::string>{"F_CODE", JibRootCode()},
                  {"F_CODE1", ref},
                  {"F_QCODE", ref},
                  {"F_DES", CutBytes(des, DesWidth)},
                  {"F_SOS", sos},
                  {"F_SIZE", CutBytes(size, DesWidth)},
                  {"F_FORM", form},
                  {"F_QUNIT", "식"},
                  {"F_TUNIT", "J"}})
                xbase::Ignore(j.PutString(f, text));
            xbase::Ignore(j.PutInteger("F_SEQ", seq));
            xbase::Ignore(j.PutDouble("F_QQTY", 1));
        }
        return post(sheet, s);
    };
    const std::string s0t = std::to_string(s0);
    ok = appendLine(s0 + 10, DirectCostName, "*", "",
                    "MA = MA(1, -1," + s0t + ") \r\nLA = LA(1, -1," + s0t + ") \r\nEQ = EQ(1, -1," +
                        s0t + ") ");
    // The append stands left of the &&, so its result is joined with the state so far; it returns
    // by itself when `ok` is already false.
    ok = appendRow(10, s0 + 10, DirectCostName, "", "", "A") && ok;
    int highest = 0;
    for (const JibItem& it : jib.JibItemList)
        highest = std::max(highest, it.billNo);
    // Goes by number and not by list order, because the list runs from the bottom row up and ABC's
    // number need not fit its row. Number 0 is not visited: those rows are covered by the
    // direct-cost line written above.
    for (int n = 1; n <= highest; ++n)
        for (const JibItem& it : jib.JibItemList) {
            if (it.billNo != n) continue;
            const std::string rate = jib.FormatRateRefs(it.var);
            ok = appendLine(it.billSeq, Trim(it.name), it.sos, rate, it.partMemo) && ok;
            // Summary rows have their own numbering: the direct cost is 10, item 1 is 20, item 2
            // is 30, whatever s0 is.
            ok = appendRow(n * 10 + 10, it.billSeq, Trim(it.name), it.sos, rate, it.var) && ok;
        }
    ok = ok ? whole.Commit() : whole.Fail(refused.where, refused.why);
    // Done whether the run was written out or taken back, since the tables have been worked on in
    // both cases. The item list is reopened along with the bill.
    bill.SetOrder(billOrder);
    bill.Reopen();
    project.Table(TblNCode2).Reopen();
    sheet.SetOrder(1);
    jib.applied = ok;
    std::string reason;
    // The bill is already written at this point, so a sheet that cannot be saved brings a warning
    // and the result stays true.
    if (ok && !SaveAppliedJib(jib, AppliedJibPath(project), &reason))
        ShowMessage(MsgKind::Warning,
                    std::string(AppliedJibUnsavedText) + "\r" +
                        PathText(fs::path(AppliedJibPath(project))) + "\r" + reason,
                    AppliedJibCaption);
    return ok;
}

} // namespace vyn
