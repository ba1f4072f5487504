/*
 * Runs a typed macro over chosen rows of one project table. CompileWorkMacro turns the text into
 * CompiledMacro, a flat list of targets and expressions, and RunWorkMacro has RunRow evaluate that
 * list on each row it finds by key. Row variables 1 to 37 reach the data through
 * MacroFieldResolver, which reads the current row or the same row of other projects, or writes
 * while R.writing is set. The run's state sits in R and its error code in MemoErrorCode, so both
 * are reset before compiling. The first row that fails is put back and ends the run.
 */
#include "panellayer/workmacro.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include "calc/calcerror.h"
#include "calc/calcvars.h"
#include "calc/funcsets.h"
#include "calc/macronode.h"
#include "calc/memotranslate.h"
#include "calc/vqmacro.h"
#include "core/codescheme.h"
#include "core/detaildefaults.h"
#include "core/errlist.h"
#include "core/numfmt.h"
#include "core/progress.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/tablehold.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"

namespace vyn {

// Filled once per run and read again for each row. The statements stand in running order, those
// taken out of braces ahead of the statement that held them.
std::vector<MacroStatement> CompiledMacro;

namespace {

// Row kinds.
enum class RowKind { Detail, List, Material, Labour, Expense, Takeoff, Jlme };

// Shared by compiling, reading and writing, because the resolver's parameters carry neither the
// project, nor the table, nor the value to write. RunWorkMacro replaces it whole at its start;
// done stays readable through MacroRowsDone until the next run.
struct RunState {
    TProjInfo* project = nullptr;
    TVynTable* table = nullptr;
    int codeClass = 0;
    RowKind kind = RowKind::List;
    int tableIndex = 0;
    MacroValue value; // the last evaluated expression
    bool writing = false;
    int prcDec = 0;
    int cstDec = 0;
    int done = 0;
    int line = 0;        // the line MacroErrorText names
    std::string tooWide; // the row and field of a number that did not fit
    std::string refused; // the file and why, when the row's write was refused
} R;

// The name the braces' statements assign; a typed target begins with a
// letter, so it never meets this one.
const char* const kBraceTarget = "_BRACE_";

// Names a statement may not assign; RunRow answers them with code 95. They are tested last, after
// the row variables and after a name assigned to itself.
const char* const kReservedFields[] = {"F_MA",   "F_LA",    "F_EQ",    "F_DES",  "F_SIZE", "F_QQTY",
                                       "F_QTY",  "F_QUNIT", "F_CODE1", "F_MA0",  "F_LA0",  "F_EQ0",
                                       "F_QMOD", "F_QINC",  "F_TUNIT", "F_FORM", "F_TF",   "F_BIGO",
                                       "MATOT",  "LATOT",   "EQTOT",   "MATOT1", "LATOT1", "EQTOT1",
                                       "MATOT2", "LATOT2",  "EQTOT2",  "MAUP",   "LAUP",   "EQUP"};

bool IsReservedField(const std::string& target) {
    for (const char* n : kReservedFields)
        if (target == n) return true;
    return false;
}

// Number 1..37 of a reserved row variable, 0 for any other name.
int RowVariableNumber(const std::string& target) {
    // Built on the first call and kept, since RunRow looks up a target for each statement it gets
    // through on each row.
    static const std::vector<FieldFunctionSpec> set = FieldFunctionSet(2);
    for (const FieldFunctionSpec& s : set)
        if (target == s.name) return s.number;
    return 0;
}

// The way back from RowVariableNumber, for error messages; a number the set does not hold gives an
// empty string.
std::string RowVariableName(int n) {
    static const std::vector<FieldFunctionSpec> set = FieldFunctionSet(2);
    for (const FieldFunctionSpec& s : set)
        if (s.number == n) return s.name;
    return {};
}

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// ---- compiling ----

struct CompileFail {};

// Position of the first and last "=" outside double quotes and parentheses.
void TopLevelEquals(const std::string& s, size_t& first, size_t& last, int& count) {
    // In A=IF(B=1,2,3) the second "=" lies inside parentheses and is passed over, so first and
    // last are both 1 and count is 1. With no top-level "=" both positions stay npos.
    first = last = std::string::npos;
    count = 0;
    bool dq = false;
    int depth = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            dq = !dq;
        } else if (!dq && c == '(') {
            ++depth;
        } else if (!dq && c == ')') {
            --depth;
        } else if (!dq && depth == 0 && c == '=') {
            if (first == std::string::npos) first = i;
            last = i;
            ++count;
        }
    }
}

// Splits "target = expression". More than one top-level "=" is refused
// rather than dropping the text between them.
bool SplitAssignment(const std::string& s, std::string& target, std::string& expr) {
    size_t first, last;
    int count;
    TopLevelEquals(s, first, last, count);
    // A text without "=" is no failure here: it becomes the expression and the target stays empty
    // for the caller to judge. ExpandBraces then finds a target itself, while CompileLine refuses
    // the statement.
    if (count == 0) {
        target.clear();
        expr = Trim(s);
        return true;
    }
    if (count > 1) return false;
    // Targets are upper-cased and lose their inner blanks, so "my len = 3" assigns MYLEN.
    target = MacroUpper(Trim(s.substr(0, first)));
    target.erase(std::remove(target.begin(), target.end(), ' '), target.end());
    expr = Trim(s.substr(last + 1));
    return true;
}

// Refusing "(" matters beyond syntax: RunRow appends "()" to the name of a row variable to write
// it, which works only with a bare name.
bool ValidTarget(const std::string& t) {
    if (t == kBraceTarget) return true;
    if (t.empty() || !IsAsciiLetter(t[0])) return false;
    return t.find_first_of("=.()*+-/%&^<>@") == std::string::npos;
}

// The line without its leading "." and without its comment.
std::string CleanLine(const std::string& raw) {
    std::string s = Trim(raw);
    if (!s.empty() && s[0] == '.') s = TrimLeft(s.substr(1));
    // Each kind of quote is ignored while the other is open, so a semicolon in quoted text does
    // not start a comment: A="x;y" ; note keeps A="x;y".
    bool sq = false, dq = false;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\'' && !dq) {
            sq = !sq;
        } else if (c == '"' && !sq) {
            dq = !dq;
        } else if (c == ';' && !sq && !dq) {
            s.resize(i);
            break;
        }
    }
    return Trim(s);
}

// Cuts a line at the commas outside quotes, parentheses and braces: A=1,B=IF(A=1,2,3) gives A=1
// and B=IF(A=1,2,3). Pieces are neither trimmed nor dropped when empty, so a line ending in a
// comma yields an empty piece, which CompileLine refuses.
std::vector<std::string> SplitStatements(const std::string& s) {
    std::vector<std::string> out;
    bool sq = false, dq = false;
    int paren = 0, brace = 0;
    bool comma = false;
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == ',') comma = true;
        if (c == '\'') {
            sq = !sq;
            continue;
        }
        // Nothing inside single quotes counts towards nesting or cutting, so a picture may hold
        // commas of its own.
        if (sq) continue;
        if (c == '"') {
            dq = !dq;
        } else if (c == '(') {
            ++paren;
        } else if (c == ')') {
            --paren;
        } else if (c == '{') {
            ++brace;
        } else if (c == '}') {
            --brace;
        } else if (c == ',') {
            if (!dq && paren == 0 && brace == 0) {
                out.push_back(s.substr(start, i - start));
                start = i + 1;
            }
        }
    }
    // A single quote still open at the end hides the commas behind it. The line is therefore
    // refused once it holds a comma; without one there was nothing to cut.
    if (comma && sq) throw CompileFail{};
    out.push_back(s.substr(start));
    return out;
}

// Expands the brace parts of a statement, appending their statements first.
std::string ExpandBraces(std::string s, int line, std::vector<MacroStatement>& out) {
    size_t open;
    // Each pass replaces one brace part by its expression in parentheses, which keeps the
    // grouping: 2*{A+B} goes on as 2*(A+B).
    while ((open = s.find('{')) != std::string::npos) {
        size_t close = s.find('}', open);
        if (close == std::string::npos) throw CompileFail{};
        std::string inner = Trim(s.substr(open + 1, close - open - 1));
        std::string picture;
        // A quoted text at the end, after a comma, is a picture and not part of the expression:
        // W=A*B,'0.00' leaves W=A*B and the picture 0.00. Without that comma the quoted text stays
        // in the expression.
        if (inner.size() >= 2 && inner.back() == '\'') {
            size_t q = inner.rfind('\'', inner.size() - 2);
            if (q != std::string::npos) {
                std::string before = TrimRight(inner.substr(0, q));
                if (!before.empty() && before.back() == ',') {
                    picture = MacroUpper(inner.substr(q + 1, inner.size() - q - 2));
                    inner = Trim(before.substr(0, before.size() - 1));
                }
            }
        }
        std::string target, expr;
        if (!SplitAssignment(inner, target, expr)) throw CompileFail{};
        if (target.empty()) {
            // A bare name is its own target: {W} gives W=W, which RunRow passes over for an
            // ordinary variable. The target is chosen before the picture is applied, so {W,'0.0'}
            // becomes W=RND(W,1) and does change W. Other expressions without a target go to
            // kBraceTarget.
            bool name = !expr.empty() && IsAsciiLetter(expr[0]) &&
                        expr.find_first_of("=.()*+-/%&^<>@ '\"") == std::string::npos;
            target = name ? MacroUpper(expr) : kBraceTarget;
        }
        if (!ValidTarget(target)) throw CompileFail{};
        if (!picture.empty()) {
            size_t dot = picture.find('.');
            // The decimals are the characters after the point: 0.00 has length 4 and its point at
            // 1, so 4 - 2 = 2. No point gives 0. A C anywhere in the picture picks CUT instead of
            // RND.
            int n = dot == std::string::npos ? 0 : int(picture.size() - (dot + 1));
            expr = std::string(picture.find('C') != std::string::npos ? "CUT(" : "RND(") + expr +
                   "," + std::to_string(n) + ")";
        }
        // Stored before the outer statement, so a name assigned in braces has its value when the
        // rest of the statement uses it. The expression is also copied into the outer text and is
        // evaluated there a second time.
        out.push_back({target, expr, line});
        s = s.substr(0, open) + "(" + expr + ")" + s.substr(close + 1);
    }
    return s;
}

void CompileLine(const std::string& line, int index, std::vector<MacroStatement>& out) {
    // The cut at commas comes before the braces are expanded, since SplitStatements needs to see
    // the braces to leave the comma before a picture alone.
    for (std::string part : SplitStatements(line)) {
        part = ExpandBraces(Trim(part), index, out);
        std::string target, expr;
        if (!SplitAssignment(part, target, expr)) throw CompileFail{};
        // ValidTarget accepts the brace target for the sake of ExpandBraces, so a typed one has to
        // be shut out here by name.
        if (!ValidTarget(target) || target == kBraceTarget) throw CompileFail{};
        out.push_back({target, expr, index});
    }
}

// ---- reading and writing rows ----

bool IsNumericVar(int n) {
    // Variables 1 to 26 are numbers and 27 to 37 texts. This decides how a value is converted for
    // writing, what a refused read returns and whether several projects can be summed.
    return n >= 1 && n <= 26;
}

// Tells which variables a kind of row has. Among the five kinds with a set, 35 belongs to list
// rows alone and 36 to detail lines alone. Takeoff and Jlme rows pass with 1 to 37, and a number
// whose field the table lacks fails later in FieldIndexOrThrow.
bool Allowed(RowKind k, int n) {
    static const std::set<int> detail = {1,  2,  6,  7,  11, 12, 16, 17, 21, 22, 23, 24,
                                         25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37};
    static const std::set<int> list = {1, 6, 11, 16, 21, 27, 28, 29, 30, 31, 32, 35, 37};
    static const std::set<int> material = {8, 9, 10, 18, 19, 20, 27, 28, 29, 30, 37};
    static const std::set<int> labour = {3, 4, 5, 18, 19, 20, 27, 28, 29, 30, 37};
    static const std::set<int> expense = {3,  4,  5,  8,  9,  10, 13, 14, 15,
                                          18, 19, 20, 27, 28, 29, 30, 37};
    switch (k) {
    case RowKind::Detail:
        return detail.count(n) > 0;
    case RowKind::List:
        return list.count(n) > 0;
    case RowKind::Material:
        return material.count(n) > 0;
    case RowKind::Labour:
        return labour.count(n) > 0;
    case RowKind::Expense:
        return expense.count(n) > 0;
    default:
        return n >= 1 && n <= 37;
    }
}

// Variables without meaning for the child code of a detail line.
bool NotApplicable(const std::string& child, int n) {
    // Variables 31, 33 and 34 share the field F_TUNIT in kDetailFields, and these sets leave at
    // most one of them to a line: 34 for L and E, 33 for M, 31 for a letter without a case below,
    // none for a blank code, F or G. A change to one set must keep that.
    static const std::set<int> blank = {2, 7, 12, 22, 23, 24, 25, 26, 31, 32, 33, 34, 37};
    static const std::set<int> labour = {22, 24, 25, 26, 31, 32, 33};
    static const std::set<int> material = {22, 24, 25, 26, 31, 32, 34};
    static const std::set<int> equip = {24, 25, 26, 31, 32, 33};
    static const std::set<int> formula = {21, 22, 23, 24, 25, 26, 31, 32, 33, 34, 35};
    static const std::set<int> expense = {22, 24, 25, 26, 31, 32, 33, 34};
    static const std::set<int> other = {33, 34};
    std::string c = Trim(child);
    char f = c.empty() ? 0 : MacroUpper(c.substr(0, 1))[0];
    const std::set<int>* s = &other;
    switch (f) {
    case 0:
        s = &blank;
        break;
    case 'L':
        s = &labour;
        break;
    case 'M':
        s = &material;
        break;
    case 'E':
        s = &equip;
        break;
    case 'F':
        s = &formula;
        break;
    case 'G':
        s = &expense;
        break;
    default:
        break;
    }
    return s->count(n) > 0;
}

// A line with a G child keeps its rates in F_TMOD, F_TQTY and F_QVAL. ReadRow and WriteRow ask
// this before they handle variables 2, 7 and 12, and ReadRow also for their sum, 17.
bool ExpenseChild(xbase::Table& t) {
    std::string c = Trim(t.GetString("F_CODE1"));
    return !c.empty() && (c[0] == 'G' || c[0] == 'g');
}

// Indexed by variable number, with 0 unused. A null entry is a number that ReadRow computes, such
// as 16 and 17, or one that Allowed refuses for detail lines.
const char* const kDetailFields[38] = {
    nullptr,  "F_LA",    "F_LA0",   nullptr,   nullptr, nullptr,  "F_MA",    "F_MA0",
    nullptr,  nullptr,   nullptr,   "F_EQ",    "F_EQ0", nullptr,  nullptr,   nullptr,
    nullptr,  nullptr,   nullptr,   nullptr,   nullptr, "F_QQTY", "F_QMOD",  "F_QINC",
    "F_TMOD", "F_TQTY",  "F_QVAL",  "F_CODE1", "F_DES", "F_SIZE", "F_QUNIT", "F_TUNIT",
    "F_FORM", "F_TUNIT", "F_TUNIT", nullptr,   "F_SOS", "F_BIGO"};
// Entry 32 is null because FieldOf chooses between two fields by the row's F_TF.
const char* const kListFields[38] = {
    nullptr,   "F_LA",   nullptr, nullptr, nullptr, nullptr,  "F_MA",  nullptr,  nullptr, nullptr,
    nullptr,   "F_EQ",   nullptr, nullptr, nullptr, nullptr,  nullptr, nullptr,  nullptr, nullptr,
    nullptr,   "F_QQTY", nullptr, nullptr, nullptr, nullptr,  nullptr, "F_CODE", "F_DES", "F_SIZE",
    "F_QUNIT", "F_TF",   nullptr, nullptr, nullptr, "F_AUTO", nullptr, "F_BIGO"};
// One table serves three kinds of row. Allowed narrows it: a labour row reaches the F_LA fields at
// 3 to 5, a material row the F_MA fields at 8 to 10, an expense row all nine.
const char* const kResourceFields[38] = {
    nullptr,   nullptr, nullptr, "F_LA1", "F_LA2", "F_LA3", nullptr, nullptr,  "F_MA1", "F_MA2",
    "F_MA3",   nullptr, nullptr, "F_EQ1", "F_EQ2", "F_EQ3", nullptr, nullptr,  nullptr, nullptr,
    nullptr,   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "F_CODE", "F_DES", "F_SIZE",
    "F_QUNIT", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "F_BIGO"};

// The field of variable n on a row of the kind (TNO on a list row depends on
// the row); empty when it names none.
std::string FieldOf(RowKind k, int n, xbase::Table& t) {
    auto pick = [](const char* const* table, int i) {
        return std::string(table[i] ? table[i] : "");
    };
    switch (k) {
    case RowKind::Detail:
        return pick(kDetailFields, n);
    case RowKind::List:
        if (n == 32) return Trim(t.GetString("F_TF")) == "F" ? "F_TFNOS" : "F_TFNO";
        return pick(kListFields, n);
    case RowKind::Material:
    case RowKind::Labour:
    case RowKind::Expense:
        return pick(kResourceFields, n);
    default:
        // Takeoff and Jlme rows borrow from the other tables in a fixed order: resource fields for
        // 3 to 15, then list fields, then detail fields. Variable 1 finds F_LA among the list
        // fields; 24 is null there and ends as F_TMOD.
        if (n == 33 || n == 34 || n == 35) return "F_QUNIT";
        if (n == 36) return {};
        if (n >= 3 && n <= 15 && kResourceFields[n]) return kResourceFields[n];
        if (n == 32) return Trim(t.GetString("F_TF")) == "F" ? "F_TFNOS" : "F_TFNO";
        if (kListFields[n]) return kListFields[n];
        return pick(kDetailFields, n);
    }
}

// An empty name fails just as an unknown field does, so FieldOf can answer with an empty text for
// a number that has no field.
int FieldIndexOrThrow(xbase::Table& t, const std::string& field) {
    int i = field.empty() ? -1 : t.FieldIndex(field);
    if (i < 0) throw MacroError{2};
    return i;
}

MacroValue ReadField(xbase::Table& t, const std::string& field) {
    int i = FieldIndexOrThrow(t, field);
    switch (t.Field(i).type) {
    case 'N':
    case 'F':
        return MacroValue::Number(t.GetDouble(i));
    case 'C':
        return MacroValue::Text(t.GetString(i));
    case 'I':
        return MacroValue::Integer(int32_t(t.GetInteger(i)));
    case 'L':
        return MacroValue::Logical(t.GetLogical(i));
    default:
        return MacroValue::Text(t.GetString(i));
    }
}

double Num(xbase::Table& t, const char* field) {
    return t.GetDouble(FieldIndexOrThrow(t, field));
}

// Variable n read from the current row of t (a row of kind k).
MacroValue ReadRow(RowKind k, xbase::Table& t, int n) {
    // The order counts on a detail line: a variable that does not apply reads as 0 or a single
    // blank before a field is touched, and only then do the rates of a G line take the place of
    // F_LA0, F_MA0 and F_EQ0.
    if (k == RowKind::Detail) {
        std::string child = t.GetString("F_CODE1");
        if (NotApplicable(child, n))
            return IsNumericVar(n) ? MacroValue::Number(0) : MacroValue::Text(" ");
        if (ExpenseChild(t)) {
            if (n == 2) return MacroValue::Number(Num(t, "F_TMOD"));
            if (n == 7) return MacroValue::Number(Num(t, "F_TQTY"));
            if (n == 12) return MacroValue::Number(Num(t, "F_QVAL"));
            if (n == 17)
                return MacroValue::Number(Num(t, "F_TMOD") + Num(t, "F_TQTY") + Num(t, "F_QVAL"));
        }
    }
    if (n == 16) return MacroValue::Number(Num(t, "F_LA") + Num(t, "F_MA") + Num(t, "F_EQ"));
    if (n == 17) return MacroValue::Number(Num(t, "F_LA0") + Num(t, "F_MA0") + Num(t, "F_EQ0"));
    // The field's digit is n - 17: 19 gives "2" and adds F_MA2, F_LA2 and F_EQ2. Material and
    // labour rows read just their own field, without asking for the other two.
    if (n >= 18 && n <= 20) {
        std::string c = std::to_string(n - 17);
        if (k == RowKind::Material) return MacroValue::Number(Num(t, ("F_MA" + c).c_str()));
        if (k == RowKind::Labour) return MacroValue::Number(Num(t, ("F_LA" + c).c_str()));
        return MacroValue::Number(Num(t, ("F_MA" + c).c_str()) + Num(t, ("F_LA" + c).c_str()) +
                                  Num(t, ("F_EQ" + c).c_str()));
    }
    return ReadField(t, FieldOf(k, n, t));
}

// The lenient conversion, for sums and for values to write: a text is parsed after trimming, and
// what cannot be converted counts as 0. ArgNumber is the strict one, for project numbers.
double MacroArgNumber(const MacroValue& v) {
    double d = 0;
    if (v.IsText()) return StrToFloatDef0(Trim(v.text));
    if (macro_detail::ToNumber(v, d, true) != 0) return 0;
    return d;
}

// An argument as a project number; false when it is not a number (a text
// or an undefined value).
bool ArgNumber(const MacroValue& a, double& out) {
    if (!(a.IsNumber() || a.IsInteger())) return false;
    return macro_detail::ToNumber(a, out, true) == 0;
}

// Stops at the first slot that is empty or has a blank code: with slots 1, 2 and 4 filled the
// answer is 2, and project 4 cannot be named.
int OccupiedSlots() {
    int n = 0;
    for (int i = 1; i <= ProjSlotCount; ++i) {
        TProjInfo* p = ProjSlot(i);
        if (!p || Trim(p->Code).empty()) break;
        n = i;
    }
    return n;
}

// A project number as the error names it: whole numbers in digits, huge
// ones in exponent form.
std::string ProjectNumberText(double v) {
    // The bound keeps the cast to int64_t within range; 3.0 prints as 3 and 1e20 as 1E+20.
    if (std::fabs(v) < 1e15) return std::to_string(int64_t(v));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%G", v);
    return buf;
}

// Variable n summed over the same row of the listed projects.
MacroValue ReadOtherProjects(MacroArgs& args, int n) {
    // Builds the key of the current row, to look for the same row elsewhere: F_CODE padded to its
    // width and, for a detail line, F_SEQ padded on the left behind it.
    xbase::Table& cur = R.table->Data();
    std::string key = PadRight(Variant(cur.GetString("F_CODE")), CodeWidth);
    if (R.kind == RowKind::Detail)
        key += PadLeft(Variant(std::to_string(int64_t(cur.GetDouble("F_SEQ")))), SeqWidth);
    // Project numbers stay numbers until they are known to name a slot: a
    // range never lists more than one number past the seven slots.
    std::vector<double> projects;
    bool failed = false;
    int count = args.Count();
    // Two forms are taken. (1,0,3) or (1,-1,3) is a range and gives projects 1, 2 and 3; otherwise
    // each argument is one project, so (1,3) adds up projects 1 and 3. Texts cannot be added, so a
    // text variable takes a single project and no range.
    double first = 0, mid = 0, last = 0;
    if (!ArgNumber(args[1], first)) {
        failed = true;
    } else if (count == 3 && ArgNumber(args[2], mid) && (mid == 0 || mid == -1)) {
        if (!IsNumericVar(n) || !ArgNumber(args[3], last)) {
            failed = true;
        } else {
            for (double p = std::trunc(first);
                 p <= last && projects.size() <= size_t(ProjSlotCount); p += 1)
                projects.push_back(p);
        }
    } else {
        if (!IsNumericVar(n) && count > 1) failed = true;
        for (int i = 1; i <= count && !failed; ++i) {
            double v = 0;
            if (!ArgNumber(args[i], v)) failed = true;
            projects.push_back(std::trunc(v));
        }
    }
    double sum = 0;
    std::string text;
    int slots = OccupiedSlots();
    for (size_t i = 0; i < projects.size() && !failed; ++i) {
        // Negated so that a NaN, for which both comparisons are false, is refused too. After this
        // test the cast to int is within range.
        if (!(projects[i] >= 1 && projects[i] <= slots)) {
            failed = true;
            AddCalcError("Error..... 프로젝트 " + ProjectNumberText(projects[i]) +
                             "는 존재하지 않음",
                         R.codeClass, "");
            break;
        }
        const int p = int(projects[i]);
        TVynTable& other = ProjSlot(p)->Table(R.tableIndex);
        // The slot can hold the very table the macro runs on, so its position is put back on each
        // way out of this pass, the throwing one included. Otherwise the statements that follow
        // would work on another row.
        uint32_t back = other.RecNo();
        if (!SeekExact(other, key)) {
            // A project without the row gives a warning and adds nothing; the statement does not
            // fail and the sum goes on.
            AddCalcError("Warning... 프로젝트 " + std::to_string(p) + "의 " + key +
                             "는 존재하지 않음",
                         R.codeClass, "");
            other.Go(back);
            continue;
        }
        MacroValue v;
        try {
            v = ReadRow(R.kind, other.Data(), n);
        } catch (...) {
            other.Go(back);
            throw;
        }
        other.Go(back);
        if (IsNumericVar(n)) {
            sum += MacroArgNumber(v);
        } else {
            text = MacroValueText(v);
        }
    }
    if (failed) {
        if (MemoErrorCode == 0) MemoErrorCode = n;
        return IsNumericVar(n) ? MacroValue::Number(0) : MacroValue::Text("");
    }
    return IsNumericVar(n) ? MacroValue::Number(sum) : MacroValue::Text(text);
}

// The code is the variable's own number, which MacroErrorReason turns back into its name. RunRow
// finds it after the evaluation. A code already set is kept, so the first cause is the one
// reported.
void Refuse(int n) {
    if (MemoErrorCode == 0) MemoErrorCode = n;
}

// Writes R.value, which RunRow has just set, into variable n of the current row. A refused value
// or an overflow returns normally with MemoErrorCode set; a missing field or a refused store
// throws MacroError.
void WriteRow(MacroArgs& args, int n) {
    xbase::Table& t = R.table->Data();
    // Variables 16 to 20 are worked out in ReadRow and have no entry in the field tables, so there
    // is nothing to write them to.
    if (args.Count() > 0 || (n >= 16 && n <= 20)) return Refuse(n);
    // Skipped without an error, so one macro can run over lines with different children; a line
    // that lacks the variable keeps its contents.
    if (R.kind == RowKind::Detail && NotApplicable(t.GetString("F_CODE1"), n)) return;
    std::string text;
    double number = 0;
    if (IsNumericVar(n)) {
        number = MacroArgNumber(R.value);
    } else {
        text = ValueToText(R.value.ToVariant(), "C");
    }
    if (n == 35 || n == 36) {
        // Marks are stored trimmed and in upper case: "y" becomes Y, and a blank text clears the
        // mark.
        text = MacroUpper(Trim(text));
        bool ok = n == 35 ? (text.empty() || text == "Y" || text == "N")
                          : (text.empty() || text == "S" || text == "*");
        if (!ok) return Refuse(n);
    }
    if (n == 27) {
        text = MacroUpper(Trim(text));
        if (R.kind != RowKind::Detail) {
            // The message is added but MemoErrorCode is not set here, and the row keeps its code.
            AddCalcError("코드는 수정할 수 없습니다.[코드변경 메뉴를 사용]", R.codeClass, "");
            return;
        }
        // This has to come before the new code is written below, since the old one is still read
        // from F_CODE1 for the call.
        SetDetailLineDefaults(*R.project, R.codeClass, t.GetString("F_CODE1"), text);
    }
    std::string field = FieldOf(R.kind, n, t);
    int fi = FieldIndexOrThrow(t, field);
    xbase::Status put = xbase::Status::Ok;
    // A G line takes the value twice, in its rate field and in F_LA0, F_MA0 or F_EQ0, both cut to
    // prcDec. The second write is left out after an overflow, so that its status cannot cover the
    // first.
    if (R.kind == RowKind::Detail && (n == 2 || n == 7 || n == 12) && ExpenseChild(t)) {
        const char* rate = n == 2 ? "F_TMOD" : n == 7 ? "F_TQTY" : "F_QVAL";
        double v = CutDecimals(number, R.prcDec);
        put = t.PutDouble(FieldIndexOrThrow(t, rate), v);
        if (put != xbase::Status::Overflow) put = t.PutDouble(fi, v);
    } else if (n == 1 || n == 6 || n == 11) {
        put = t.PutDouble(fi, CutDecimals(number, R.prcDec));
    } else if (n == 2 || n == 7 || n == 12) {
        put = t.PutDouble(fi, CutDecimals(number, R.cstDec));
    } else if (IsNumericVar(n)) {
        put = t.PutDouble(fi, number);
    } else {
        put = t.PutString(fi, text);
    }
    // An item's amount is the sum of its parts: it must fit as a part does.
    if (put != xbase::Status::Overflow && R.kind == RowKind::List &&
        (field == "F_LA" || field == "F_MA" || field == "F_EQ") &&
        !ItemTotalFits(t, t.GetDouble("F_LA"), t.GetDouble("F_MA"), t.GetDouble("F_EQ")))
        put = xbase::Status::Overflow;
    // A number its field cannot hold: the row stays as it was and the run
    // ends with the error (numeric overflow), never as done.
    if (put == xbase::Status::Overflow) {
        // The edit is dropped before the row's names are read for the message. For code A1,
        // sequence 3 and variable 21, R.tooWide becomes "A1 3 F_QQTY".
        t.Discard();
        if (MemoErrorCode == 0) MemoErrorCode = 94;
        R.tooWide = Trim(t.GetString("F_CODE"));
        if (R.kind == RowKind::Detail) R.tooWide += " " + Trim(t.GetString("F_SEQ"));
        R.tooWide += " " + field;
        return;
    }
    // Each assignment is committed on its own, so Discard cannot undo the earlier ones when a
    // later statement fails. RunWorkMacro keeps a copy of the record for that.
    if (const xbase::Status s = xbase::Done(put) ? t.Commit() : put; !xbase::Done(s)) {
        t.Discard();
        // The reason travels in R.refused, since RunRow's catch reduces a thrown error to code 91.
        R.refused = TableFaultText(*R.table, s);
        throw MacroError{2};
    }
}

RowKind KindOfTable(const std::string& fileName) {
    // The list and detail tables are compared with their extension, the others after the last four
    // characters are taken off: MCODE.DBF becomes MCODE. A name that matches nothing counts as
    // Takeoff.
    std::string f = MacroUpper(fileName);
    for (const char* n : {"NCODE2.DBF", "HCODE2.DBF", "ECODE2.DBF", "JCODE2.DBF", "BOQMOK.DBF"})
        if (f == n) return RowKind::List;
    for (const char* n : {"NCODE1.DBF", "HCODE1.DBF", "ECODE1.DBF", "JCODE1.DBF", "BOQNAE.DBF"})
        if (f == n) return RowKind::Detail;
    std::string base = f.size() > 4 ? f.substr(0, f.size() - 4) : f;
    if (base == "MCODE") return RowKind::Material;
    if (base == "LCODE") return RowKind::Labour;
    if (base == "GCODE") return RowKind::Expense;
    if (base == "JLME") return RowKind::Jlme;
    return RowKind::Takeoff;
}

// Moves the evaluator's small codes away from 1 to 37, which in MemoErrorCode stand for row
// variables: a 1 passed on as it is would be reported as variable 1. A code without a case becomes
// 91, a bad expression.
int MapEvaluatorError(int e) {
    switch (e) {
    case 1:
        return 99;
    case 3:
        return 92;
    case 4:
        return 94;
    case 5:
        return kMemoNestingError;
    default:
        return 91;
    }
}

// Runs the statements on the current row; false when one failed (the run
// then ends). `stop` is set by a statement that ends the run at once.
bool RunRow(TVqMacro& m, const MacroStatement*& failed, bool& stop) {
    for (const MacroStatement& s : CompiledMacro) {
        try {
            // Reading a row variable here calls MacroFieldResolver, which can set MemoErrorCode
            // while the evaluator itself reports no error. Both are therefore tested before
            // anything is assigned.
            R.value = m.Evaluate(s.expression);
            if (m.ErrorCode() != 0) {
                MemoErrorCode = MapEvaluatorError(m.ErrorCode());
            } else if (MemoErrorCode == 0) {
                int n = RowVariableNumber(s.target);
                if (n != 0) {
                    // A write goes through the evaluator too: the call with empty parentheses
                    // reaches MacroFieldResolver, and this flag turns it into a write of R.value.
                    // The flag has to drop again afterwards, also in the catch, or the next read
                    // of a variable would write.
                    R.writing = true;
                    m.Evaluate(s.target + "()");
                    R.writing = false;
                    if (m.ErrorCode() != 0 && MemoErrorCode == 0)
                        MemoErrorCode = MapEvaluatorError(m.ErrorCode());
                } else if (MacroUpper(s.target) == MacroUpper(s.expression)) {
                    // X = X: nothing to do.
                } else if (IsReservedField(s.target)) {
                    MemoErrorCode = 95;
                    R.line = s.line;
                    MacroErrorText(s.target);
                    // The error is already reported at this point; stop keeps RunWorkMacro from
                    // reporting it a second time.
                    stop = true;
                    return false;
                } else {
                    const char* letter = R.value.IsLogical() ? "B"
                                         : R.value.IsText()  ? "S"
                                         : R.value.IsDate()  ? "D"
                                                             : "F";
                    m.SetVariable(s.target, R.value, letter);
                }
            }
        } catch (...) {
            R.writing = false;
            // Replaces a code set earlier in the statement. The reason for a refused write is not
            // lost, as R.refused still holds it.
            MemoErrorCode = 91;
        }
        if (MemoErrorCode != 0) {
            failed = &s;
            return false;
        }
    }
    return true;
}

} // namespace

std::string MacroErrorReason(int code) {
    // These codes come from Refuse and ReadOtherProjects and name the variable that failed.
    if (code >= 1 && code <= 37) return RowVariableName(code) + "() ERR.-->";
    switch (code) {
    case 91:
        return "잘못된 매크로 표현식 -->";
    case 92:
        return "0.0 으로 나눔-->";
    case 94:
        return "숫자 OverFlow->";
    case 95:
        return "예약변수에 기록할 수 없음-->";
    case 99:
        return "Syntax ERR.-->";
    default:
        return "ERR.-->";
    }
}

void MacroErrorText(const std::string& text) {
    // Reads R.line and MemoErrorCode as they stand, so both must be set before the call.
    AddCalcError("Line " + std::to_string(R.line) + " " + MacroErrorReason(MemoErrorCode) + text,
                 R.codeClass, "");
}

// All or nothing: the first bad line is reported, the list is emptied and the result is false.
// MemoErrorCode should be 0 on entry, as code 99 does not replace an earlier one. A text of blanks
// and comments succeeds with an empty list, and each row found then counts as done.
bool CompileWorkMacro(const std::string& text) {
    CompiledMacro.clear();
    std::vector<std::string> lines;
    size_t start = 0;
    // The test includes the end of the text, so a closing line break still yields a last, empty
    // line; the break below then ends the loop.
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        std::string line =
            text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = CleanLine(lines[i]);
        if (line.empty()) continue;
        std::vector<MacroStatement> out;
        try {
            // The index counts from 0 over all lines, blank and comment lines included, and is the
            // number MacroErrorText prints.
            CompileLine(line, int(i), out);
        } catch (const CompileFail&) {
            if (MemoErrorCode == 0) MemoErrorCode = 99;
            R.line = int(i);
            MacroErrorText(line);
            CompiledMacro.clear();
            return false;
        }
        CompiledMacro.insert(CompiledMacro.end(), out.begin(), out.end());
    }
    return true;
}

// Serves the evaluator for each row variable. With no table in R the result is left as it came.
// The check against the kind of row comes before reading and writing alike, so neither ReadRow nor
// WriteRow repeats it.
void MacroFieldResolver(MacroArgs& args, const std::string& /*field*/, MacroValue& result, int n) {
    if (!R.table || n < 1 || n > 37) return;
    if (!Allowed(R.kind, n)) {
        Refuse(n);
        result = IsNumericVar(n) ? MacroValue::Number(0) : MacroValue::Text("");
        return;
    }
    if (R.writing) {
        WriteRow(args, n);
        return;
    }
    if (args.Count() > 0) {
        result = ReadOtherProjects(args, n);
        return;
    }
    result = ReadRow(R.kind, R.table->Data(), n);
}

// Returns the number of rows done, or 0 when the text does not compile or the table cannot be
// held. Compiling comes first, so a faulty text never takes the hold. Rows finished before a
// failing one keep their changes.
int RunWorkMacro(TProjInfo& project, TVynTable& table, int codeClass,
                 const std::vector<std::string>& keys, const std::string& text) {
    SetFieldProvider(MacroFieldResolver);
    // Has to come before compiling, which already reports through R.line and R.codeClass. It also
    // clears the count and the failure texts of the run before.
    R = RunState{};
    R.project = &project;
    R.table = &table;
    R.codeClass = codeClass;
    R.prcDec = project.PrcDec;
    R.cstDec = project.CstDec;
    R.kind = KindOfTable(table.TableName());
    // ReadOtherProjects uses this index to find the same table in another project.
    for (int i = 0; i < ProjTableCount; ++i)
        if (&project.Tables[size_t(i)] == &table) R.tableIndex = i;
    MemoErrorCode = 0;
    if (!CompileWorkMacro(text)) return 0;
    TableHold hold(project, {&table});
    if (!hold.Ok()) return 0;
    const uint64_t faultsBefore = StoreFaults();
    hold.WritesNoMemo(); // a macro sets no memo field, and a row put back keeps its memo
    TVqMacro& m = MacroEngine();
    ProgressStart(int(keys.size()), "매크로식을 수행하고 있습니다.");
    std::vector<char> before;
    for (const std::string& key : keys) {
        ProgressStep(1, "[" + key + "]를 수행하고 있습니다.");
        // A key without a row is passed over with no error and is not counted.
        if (!SeekExact(table, key)) continue;
        xbase::Table& t = table.Data();
        // A copy of the raw record from before the first statement, because the writes that follow
        // are committed one by one.
        before.assign(t.Record(), t.Record() + t.RecordLength());
        const MacroStatement* failed = nullptr;
        bool stop = false;
        if (RunRow(m, failed, stop)) {
            ++R.done;
            continue;
        }
        // The row is put back as it was before the macro began on it.
        uint32_t rec = t.RecNo();
        t.Discard();
        // Written back only when the position is unchanged and the bytes differ, so a row that
        // failed before its first write is not stored again.
        if (t.RecNo() == rec && std::memcmp(t.Record(), before.data(), before.size()) != 0) {
            xbase::Ignore(t.PutRecord(before.data())); // answered at the Commit
            // A row that cannot be put back keeps what the macro wrote: told
            // with the file and why, and the run left in part.
            if (const xbase::Status s = t.Commit(); !xbase::Done(s)) {
                t.Discard();
                AddStoreFault(TableFaultText(*R.table, s), R.codeClass);
            }
        }
        if (!stop && failed) {
            R.line = failed->line;
            // A figure that did not fit names the row and the field; a
            // refused write the file and why.
            const std::string statement = "[" + failed->target + "=" + failed->expression + "]";
            if (!R.refused.empty())
                AddStoreFault("Line " + std::to_string(R.line) + " " + R.refused + " -->" +
                                  statement,
                              R.codeClass);
            else
                MacroErrorText(statement + (R.tooWide.empty() ? "" : " (" + R.tooWide + ")"));
        }
        // Reached only after a failed row: the keys after it are not tried.
        break;
    }
    ProgressEnd();
    // The rows are written out before the run is said done: a failure is
    // told by the release (the file and why, and what the run left) and the
    // run is not done.
    const bool wrote = hold.Wrote();
    if (!hold.Release()) return R.done;
    AddRunLeft(wrote, faultsBefore, R.codeClass);
    // The completion notice needs an empty error list; otherwise RunMacroCommand shows that list
    // after the run.
    if (CalcErrorList.empty())
        CurrentMessageBackend().Show(MsgKind::Information, "확인",
                                     "완료되었습니다. 총실행갯수..." + std::to_string(R.done),
                                     MsgButtons::Ok, MsgButton::Ok);
    return R.done;
}

int MacroRowsDone() {
    return R.done;
}

// Returns false only when the question is not answered with Yes. True says that the run was
// started, not that it succeeded.
bool RunMacroCommand(TProjInfo& project, int tableIndex, const std::vector<std::string>& keys,
                     const std::string& text) {
    if (CurrentMessageBackend().Show(MsgKind::Question, "실행", "매크로를 실행하시겠습니까?",
                                     MsgButtons::YesNo, MsgButton::Yes) != MsgButton::Yes)
        return false;
    ResetCalcErrors();
    // The same set number is used by RowVariableNumber and RowVariableName for looking up the row
    // variables.
    RegisterFormulaFunctions(2);
    SavedVarList.clear();
    CompiledMacro.clear();
    LoadSanVar(project);
    // The copies form a chain: M is taken from G first and N from M after it, so their order
    // counts, and both follow the loading of the project's variables.
    CopyVariables("G->M");
    CopyVariables("M->N");
    RunWorkMacro(project, project.Table(tableIndex), ClassOfTable(tableIndex), keys, text);
    if (!CalcErrorList.empty()) {
        WriteRunErrors(ErrorKind::Macro);
        ShowCalcErrList(ErrorKindOf(ErrorKind::Macro).caption);
    }
    return true;
}

} // namespace vyn
