// Turns a formula text into the evaluator's tree by the text procedure of
// the language: the keyword pass, the removal of enclosing brackets, the
// split at the loosest operator level and the classification of operands.
//
// The text is held as 16-bit symbols: a byte of the formula is itself, an
// operator keyword is 0x100 plus its one-byte code. So keywords never clash
// with the bytes of double-byte (Korean) characters, and a keyword inside a
// text literal or a name reads back as the byte its code stands for.

#include <algorithm>

#include "calc/macronode.h"
#include "calc/vqmacro.h"
#include "core/numfmt.h"
#include "core/utils.h"

namespace vyn::macro_detail {

namespace {

using Sym = std::u16string;

// The order of these codes carries meaning. The six comparison codes run without a gap in the
// order of kEq to kLe, so LinkAt turns one into its link by subtraction. Operand tests kCodeOr to
// kCodeLe as one range of binary operators, which leaves the two constants and NOT outside it.
constexpr char16_t kCodeOr = 0x183;
constexpr char16_t kCodeAnd = 0x184;
constexpr char16_t kCodeEq = 0x185;
constexpr char16_t kCodeNe = 0x186;
constexpr char16_t kCodeGt = 0x187;
constexpr char16_t kCodeGe = 0x188;
constexpr char16_t kCodeLt = 0x189;
constexpr char16_t kCodeLe = 0x18A;
constexpr char16_t kCodeTrue = 0x18B;
constexpr char16_t kCodeFalse = 0x18C;
constexpr char16_t kCodeNot = 0x18D;

// Control bytes count as blanks too, not just the space.
bool IsBlank(char16_t c) {
    return c <= 0x20;
}
bool IsDigit(char16_t c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char16_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsComparisonCode(char16_t c) {
    return c >= kCodeEq && c <= kCodeLe;
}

Sym Trim(const Sym& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Keeps the low byte of each symbol, so an operator code such as 0x183 comes out as the byte 0x83.
// A `to` beyond the end is cut back to the length.
std::string ToBytes(const Sym& s, size_t from = 0, size_t to = Sym::npos) {
    to = std::min(to, s.size());
    std::string out;
    out.reserve(to > from ? to - from : 0);
    for (size_t i = from; i < to; ++i)
        out += char(s[i] & 0xFF);
    return out;
}

// Position of the ")" that closes the "(" at `open`, counting brackets only;
// npos when it is missing.
size_t MatchParen(const Sym& s, size_t open) {
    int depth = 0;
    for (size_t i = open; i < s.size(); ++i) {
        if (s[i] == '(') {
            ++depth;
        } else if (s[i] == ')') {
            if (--depth == 0) return i;
        }
    }
    return Sym::npos;
}

// A fault becomes a node in its place and does not stop the compile, so the operands around it
// still get their nodes.
std::unique_ptr<Node> ErrorNode(uint8_t code) {
    auto n = std::make_unique<Node>();
    n->kind = NodeKind::Error;
    n->code = code;
    return n;
}

std::unique_ptr<Node> LiteralNode(MacroValue v) {
    auto n = std::make_unique<Node>();
    n->kind = NodeKind::Literal;
    n->literal = std::move(v);
    return n;
}

// ---- the passes over the whole formula ----

std::string ReplaceDoubleStar(const std::string& s) {
    // The quote flag keeps stars inside a text literal as they are. Pairs are taken from the left,
    // so "***" becomes "^*".
    std::string out;
    out.reserve(s.size());
    bool quoted = false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '"') quoted = !quoted;
        if (!quoted && s[i] == '*' && i + 1 < s.size() && s[i + 1] == '*') {
            out += '^';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

char UpperByte(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 32) : c;
}

// Copies the bytes and swaps a keyword for its code one byte after its end. `window` holds up to
// five upper-cased bytes already copied, and `c` is the byte that follows them. In "A>=5" the ">"
// waits because "=" follows; at "5" the window ends in ">=", the two copied symbols are dropped
// and 0x188 takes their place.
Sym KeywordPass(const std::string& s) {
    Sym out;
    out.reserve(s.size());
    std::string window;
    bool quoted = false;
    // Runs one turn past the last byte, so that a keyword ending the text is still seen.
    for (size_t i = 0; i <= s.size(); ++i) {
        bool atEnd = i == s.size();
        char c = atEnd ? '\0' : s[i];
        if (quoted) {
            if (atEnd) break;
            if (c == '"') {
                quoted = false;
                // An emptied window stops a keyword from being pieced together out of bytes on
                // both sides of a literal.
                window.clear();
            }
            out += char16_t(static_cast<unsigned char>(c));
            continue;
        }
        size_t w = window.size();
        size_t len = 0;
        char16_t code = 0;
        auto tail = [&](size_t n, const char* kw) {
            return w >= n && window.compare(w - n, n, kw) == 0;
        };
        // Longer spellings are tested before shorter ones: with "=" first, "!=" would lose its "="
        // to kCodeEq and leave a stray "!".
        if (w == 5 && (window == ".AND." || window == ".NOT.")) {
            len = 5;
            code = window == ".AND." ? kCodeAnd : kCodeNot;
        } else if (tail(4, ".OR.")) {
            len = 4;
            code = kCodeOr;
        } else if (tail(3, ".T.") || tail(3, ".F.")) {
            len = 3;
            code = window[w - 2] == 'T' ? kCodeTrue : kCodeFalse;
        } else if (tail(2, "<>") || tail(2, "!=")) {
            len = 2;
            code = kCodeNe;
        } else if (tail(2, ">=")) {
            len = 2;
            code = kCodeGe;
        } else if (tail(2, "<=")) {
            len = 2;
            code = kCodeLe;
        } else if (tail(1, "=")) {
            len = 1;
            code = kCodeEq;
        } else if (tail(1, ">") && c != '=') {
            len = 1;
            code = kCodeGt;
        } else if (tail(1, "<") && c != '=' && c != '>') {
            len = 1;
            code = kCodeLt;
        }
        // The window restarts with the byte that follows, so the bytes of a replaced keyword
        // cannot take part in a second match. The keyword must still be the tail of `out` here,
        // which is why `c` is copied only afterwards.
        if (len) {
            out.resize(out.size() - len);
            out += code;
            window.assign(1, c);
        } else if (!atEnd) {
            window += UpperByte(c);
            if (window.size() > 5) window.erase(0, window.size() - 5);
        }
        if (atEnd) break;
        if (c == '"') quoted = true;
        out += char16_t(static_cast<unsigned char>(c));
    }
    return out;
}

// ---- one recursive step ----

// Takes off the brackets that enclose the whole text, any number of them,
// and turns "-(...)" into "-1*(...)". One pass over the text: the brackets
// are matched once, then the enclosing pairs are peeled by index, so deep
// nesting costs no more than its length.
Sym StripOuterParens(const Sym& text) {
    size_t b = 0, e = text.size();
    auto trim = [&] {
        while (b < e && IsBlank(text[b]))
            ++b;
        while (e > b && IsBlank(text[e - 1]))
            --e;
    };
    trim();
    // A first "(" and a last ")" need not be a pair: in "(A)+(B)" the first bracket closes at
    // index 2, so nothing is peeled.
    if (b < e && text[b] == '(' && text[e - 1] == ')') {
        // The closing bracket of each "(" that can still enclose the rest.
        std::vector<size_t> open, close(e - b, Sym::npos);
        for (size_t i = b; i < e; ++i) {
            if (text[i] == '(') {
                open.push_back(i);
            } else if (text[i] == ')' && !open.empty()) {
                close[open.back() - b] = i;
                open.pop_back();
            }
        }
        // `close` is indexed from the starting position, which has to be kept because `b` moves as
        // pairs come off.
        const size_t base = b;
        while (b < e && text[b] == '(' && text[e - 1] == ')' && close[b - base] == e - 1) {
            ++b;
            --e;
            trim();
        }
    }
    // The minus becomes a factor because a sign is otherwise handled only before a number or a
    // name: "-(A+B)" turns into "-1*(A+B)", which splits at "*" into -1 and the bracket.
    if (b < e && text[e - 1] == ')' && text[b] == '-') {
        size_t j = b + 1;
        while (j < e && IsBlank(text[j]))
            ++j;
        if (j < e && text[j] == '(') return u"-1*" + text.substr(j, e - j);
    }
    return text.substr(b, e - b);
}

// Rewrites the one-operand NOT as a comparison with true, so the splitter meets two-operand
// operators only: ".NOT. A" becomes ".T. <> A". It therefore binds at the comparison level,
// tighter than AND and OR.
Sym ReplaceNot(const Sym& s) {
    Sym out;
    out.reserve(s.size() + 4);
    bool quoted = false;
    for (char16_t c : s) {
        if (c == '"') quoted = !quoted;
        if (!quoted && c == kCodeNot) {
            out += kCodeTrue;
            out += kCodeNe;
        } else {
            out += c;
        }
    }
    return out;
}

// One operand of a split and the operator written before it; the first operand carries kFirst.
struct Piece {
    uint8_t link;
    Sym text;
};

// None sends the caller on to the next level, while Malformed ends the whole step with an error.
enum class SplitResult { None, Split, Malformed };

// Levels run from the loosest operator to the tightest, and 0 means that `c` is no operator of
// this level. Plus and minus come first, looser even than the comparisons and logical operators:
// "1+2=3" splits into 1 and "2=3", not into "1+2" and 3.
uint8_t LinkAt(int level, char16_t c) {
    switch (level) {
    case 1:
        return c == '+' ? kAdd : c == '-' ? kSub : 0;
    case 2:
        return c == kCodeOr ? kOr : 0;
    case 3:
        return c == kCodeAnd ? kAnd : 0;
    case 4:
        return IsComparisonCode(c) ? uint8_t(kEq + (c - kCodeEq)) : 0;
    case 5:
        return c == '*' ? kMul : c == '/' ? kDiv : c == '%' ? kMod : 0;
    default:
        return c == '^' ? kPow : 0;
    }
}

bool OperandEnd(char16_t c) {
    return c == ')' || IsDigit(c) || c == '.' || IsLetter(c);
}

// Tells a joining operator from a sign or a misplaced one by the last non-blank symbol before it.
// In "2*-3+4" the minus follows "*" and stays with the 3, so level 1 cuts only at the plus, giving
// "2*-3" and "4".
bool MayCut(int level, char16_t prev) {
    if (level == 1) {
        return !(prev == '(' || prev == '+' || prev == '-' || prev == '*' || prev == '/' ||
                 prev == '^' || prev == '%');
    }
    if (level <= 4) return OperandEnd(prev) || prev == kCodeTrue || prev == kCodeFalse;
    return OperandEnd(prev);
}

// Cuts the text at each operator of one level that stands outside brackets. `pieces` is filled
// only when the result is Split.
SplitResult SplitLevel(const Sym& s, int level, std::vector<Piece>& pieces) {
    // The two tightest levels do not heed quotes; Step keeps a fully quoted text away from them.
    bool quotesCount = level <= 4;
    bool quoted = false;
    char16_t prev = 0;
    std::vector<size_t> cuts;
    std::vector<uint8_t> links;
    for (size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        if (quotesCount && c == '"') {
            quoted = !quoted;
            prev = c;
            continue;
        }
        if (quoted) continue;
        if (c == '(') {
            // A bracketed part is jumped over whole and then counts as a finished operand, so an
            // operator may follow it.
            size_t m = MatchParen(s, i);
            if (m == Sym::npos) return SplitResult::Malformed;
            i = m;
            prev = ')';
            continue;
        }
        // An operator at the very start never cuts, so a leading sign stays with its operand:
        // "-2^2" splits into -2 and 2.
        if (uint8_t link = LinkAt(level, c); link && i > 0 && MayCut(level, prev)) {
            cuts.push_back(i);
            links.push_back(link);
        }
        // Blanks are not remembered, so "2 * -3" is judged just like "2*-3".
        if (!IsBlank(c)) prev = c;
    }
    if (cuts.empty()) return SplitResult::None;
    // An operator at the end has no right operand.
    if (cuts.back() == s.size() - 1) return SplitResult::Malformed;
    pieces.clear();
    pieces.push_back({kFirst, Trim(s.substr(0, cuts[0]))});
    for (size_t k = 0; k < cuts.size(); ++k) {
        size_t from = cuts[k] + 1;
        size_t to = k + 1 < cuts.size() ? cuts[k + 1] : s.size();
        pieces.push_back({links[k], Trim(s.substr(from, to - from))});
    }
    return SplitResult::Split;
}

// Looks at the two ends only; a single quote mark alone passes as well, and Operand turns it into
// an empty text.
bool IsQuotedLiteral(const Sym& s) {
    return !s.empty() && s.front() == '"' && s.back() == '"';
}

class Compiler {
public:
    // One recursive step: `text` as received, `last` the text of the step
    // that ran before it with no operand evaluated in between.
    std::unique_ptr<Node> Step(const Sym& text, const Sym* last, int depth);

private:
    std::unique_ptr<Node> Operand(const Sym& t, uint8_t link, const Sym* last, int depth);
    std::unique_ptr<Node> Call(const Sym& t, const Sym* last, int depth);
};

std::unique_ptr<Node> Compiler::Step(const Sym& text, const Sym* last, int depth) {
    if (depth > kMaxNesting) return ErrorNode(2);
    // Guards against endless recursion. "5(2)" has no operator and is no call, so Operand hands
    // the same text back and it ends here with code 1.
    if (last && *last == text) return ErrorNode(1); // nothing split: no progress
    Sym s = StripOuterParens(text);
    if (s.empty()) return ErrorNode(1);
    s = ReplaceNot(s);
    std::vector<Piece> pieces;
    bool split = false;
    for (int level = 1; level <= 6 && !split; ++level) {
        // Without this stop, the star inside the literal "a*b" would be taken for a
        // multiplication.
        if (level == 5 && IsQuotedLiteral(s)) break;
        SplitResult r = SplitLevel(s, level, pieces);
        if (r == SplitResult::Malformed) return ErrorNode(1);
        split = r == SplitResult::Split;
    }
    if (!split) return Operand(s, kFirst, &text, depth);
    // Operands of one level stay side by side in one node: "10-3-2" gives three children with the
    // links kFirst, kSub and kSub.
    auto seq = std::make_unique<Node>();
    seq->kind = NodeKind::Sequence;
    for (size_t i = 0; i < pieces.size(); ++i) {
        // Only the first operand runs before any other operand has been
        // evaluated, so only it can meet this step's text as the last one.
        seq->links.push_back(pieces[i].link);
        seq->children.push_back(
            Operand(pieces[i].text, pieces[i].link, i == 0 ? &text : nullptr, depth));
    }
    return seq;
}

// Bit n of the mask stands for link n, so bit 0 admits a first operand.
bool LinkAllowed(uint8_t link, uint16_t allowedMask) {
    return (allowedMask >> link) & 1u;
}

// These masks refuse a literal whose type cannot follow its operator, such as a number after AND.
// Only the operator before the literal is checked; names and calls are not, as their type is
// unknown here.
constexpr uint16_t kComparisonLinks =
    (1u << kEq) | (1u << kNe) | (1u << kGt) | (1u << kGe) | (1u << kLt) | (1u << kLe);
constexpr uint16_t kTextLinks = 1u | (1u << kAdd) | kComparisonLinks;
constexpr uint16_t kLogicalLinks = 1u | (1u << kOr) | (1u << kAnd) | kComparisonLinks;
constexpr uint16_t kNumberLinks = 0x7Fu | kComparisonLinks;

// The order of the tests matters: a quoted text is settled before the search for "(", so a bracket
// inside it starts no call, and operators are sought before a number or name is read.
std::unique_ptr<Node> Compiler::Operand(const Sym& t, uint8_t link, const Sym* last, int depth) {
    if (t.empty()) return ErrorNode(1);
    char16_t c0 = t[0];
    if (!(c0 == '(' || c0 == '"' || c0 == '+' || c0 == '-' || IsDigit(c0) || c0 == '.' ||
          IsLetter(c0) || c0 == kCodeTrue || c0 == kCodeFalse)) {
        return ErrorNode(1);
    }
    if (IsQuotedLiteral(t)) {
        if (!LinkAllowed(link, kTextLinks)) return ErrorNode(1);
        return LiteralNode(
            MacroValue::Text(t.size() >= 2 ? ToBytes(t, 1, t.size() - 1) : std::string()));
    }
    if (t.find(u'(') != Sym::npos) return Call(t, last, depth);
    // Starts at the second symbol so that a leading sign is not taken for an operator. An operand
    // that still holds one, such as "2*3" from "1+2*3", goes through a new step.
    for (size_t i = 1; i < t.size(); ++i) {
        char16_t c = t[i];
        if (c == '+' || c == '-' || c == '*' || c == '/' || c == '%' || c == '^' ||
            (c >= kCodeOr && c <= kCodeLe)) {
            return Step(t, last, depth + 1);
        }
    }
    if (t.size() == 1 && (c0 == kCodeTrue || c0 == kCodeFalse)) {
        if (!LinkAllowed(link, kLogicalLinks)) return ErrorNode(1);
        return LiteralNode(MacroValue::Logical(c0 == kCodeTrue));
    }
    bool sign = c0 == '+' || c0 == '-';
    size_t j = sign ? 1 : 0;
    while (sign && j < t.size() && IsBlank(t[j]))
        ++j;
    // The first symbol after any sign decides: a text starting with a digit or a point is never
    // tried as a name. Blanks after the sign are dropped, so "- 5" is parsed as "-5".
    bool number =
        (c0 == '.' || IsDigit(c0)) || (sign && j < t.size() && (t[j] == '.' || IsDigit(t[j])));
    if (number) {
        if (!LinkAllowed(link, kNumberLinks)) return ErrorNode(1);
        std::string digits;
        if (sign) digits.push_back(char(c0));
        digits += sign ? ToBytes(t, j) : ToBytes(t);
        double d;
        if (!ParseNumber(digits, d)) return ErrorNode(2);
        if (int e = CheckNumber(d)) return ErrorNode(uint8_t(e));
        return LiteralNode(MacroValue::Number(d));
    }
    auto var = std::make_unique<Node>();
    var->kind = NodeKind::Variable;
    // A minus is kept as a flag and a plus is dropped, so the stored name never includes the sign.
    var->negate = c0 == '-';
    std::string name = sign ? ToBytes(Trim(t.substr(1))) : ToBytes(t);
    var->name = MacroUpper(name);
    // A prefix is enough for a variable, whereas Call compares whole names.
    var->costRef = var->name.compare(0, 2, "MA") == 0 || var->name.compare(0, 2, "LA") == 0 ||
                   var->name.compare(0, 2, "EQ") == 0;
    return var;
}

// An operand holding "(": a call of a registered function when it has the
// form NAME(arguments), otherwise a sub-expression.
std::unique_ptr<Node> Compiler::Call(const Sym& t, const Sym* last, int depth) {
    char16_t c0 = t[0];
    size_t open = t.find(u'(');
    // The first "(" must close at the very last symbol, so "F(1)(2)" does not count as a call.
    bool callShape =
        (c0 == '+' || c0 == '-' || IsLetter(c0)) && MatchParen(t, open) == t.size() - 1;
    std::string name;
    if (callShape) {
        Sym n = Trim(t.substr(0, open));
        if (!n.empty() && (n[0] == '+' || n[0] == '-')) {
            size_t k = 1;
            while (k < n.size() && IsBlank(n[k]))
                ++k;
            n.erase(1, k - 1);
        }
        for (size_t k = 1; k < n.size() && callShape; ++k) {
            char16_t c = n[k];
            callShape = IsLetter(c) || IsDigit(c) || c == '_';
        }
        name = MacroUpper(ToBytes(n));
    }
    if (!callShape) return Step(t, last, depth + 1);
    // A signed call becomes a product: "-F(1)" is compiled again as "-1*F(1)", where the call
    // stands without its sign.
    if (name[0] == '-') return Step(u"-1*" + t.substr(1), last, depth + 1);
    if (name[0] == '+') {
        name.erase(0, 1);
        // A bare "+(...)" names no function: its bracket is evaluated.
        if (name.empty()) return Step(t.substr(1), last, depth + 1);
    }
    // The arguments: cut at commas outside brackets (quotes do not count).
    Sym inner = Trim(t.substr(open + 1, t.size() - open - 2));
    std::vector<Sym> args;
    if (!inner.empty()) {
        int level = 0;
        size_t from = 0;
        // The extra turn supplies a comma after the last symbol, which closes the last argument.
        // "A,F(1,2)" gives "A" and "F(1,2)", as the inner comma is met at level 1. Empty brackets
        // give no arguments, but an empty place between or after commas is an error.
        for (size_t i = 0; i <= inner.size(); ++i) {
            char16_t c = i < inner.size() ? inner[i] : u',';
            if (c == '(') {
                ++level;
            } else if (c == ')') {
                if (--level < 0) return ErrorNode(1);
            } else if (c == ',' && level == 0) {
                Sym piece = Trim(inner.substr(from, i - from));
                if (piece.empty()) return ErrorNode(1);
                args.push_back(std::move(piece));
                from = i + 1;
            }
        }
        if (level != 0) return ErrorNode(1);
    }
    if (args.size() > size_t(MacroArgs::kMaxArgs)) return ErrorNode(1);
    auto call = std::make_unique<Node>();
    call->kind = NodeKind::Call;
    call->name = name;
    call->argCount = int(args.size());
    call->lazyIf = name == "IIF" || name == "IF";
    call->costRef = name == "MA" || name == "LA" || name == "EQ" || name == "TOT";
    // Arguments of IIF or IF after the third get no node, while argCount still tells how many were
    // written. Go by the size of `children`, not by argCount, when walking them.
    size_t compiled = call->lazyIf ? std::min<size_t>(args.size(), 3) : args.size();
    for (size_t i = 0; i < compiled; ++i)
        call->children.push_back(Step(args[i], i == 0 ? last : nullptr, depth + 1));
    return call;
}

// The deepest nesting of sub-expressions the parentheses outside quoted
// texts make: a bracket right inside another (or opening the text) adds no
// level, as brackets around brackets are peeled in one pass.
int ParenDepth(const std::string& text) {
    std::vector<bool> counted; // the open brackets, whether each adds a level
    int depth = 0, deepest = 0;
    bool quoted = false;
    // Starting as if a bracket came before makes one that opens the text add no level.
    // "((1+2))*(3)" has depth 1: only the bracket after "*" counts.
    char before = '(';
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        if (quoted || c == ' ') continue;
        if (c == '(') {
            counted.push_back(before != '(');
            if (counted.back()) deepest = std::max(deepest, ++depth);
        } else if (c == ')' && !counted.empty()) {
            if (counted.back()) --depth;
            counted.pop_back();
        }
        before = c;
    }
    return deepest;
}

} // namespace

// The limits on length and bracket depth are checked before the recursive steps start, so an
// oversized text costs no deep recursion.
std::unique_ptr<Node> CompileFormula(const std::string& formula) {
    // The namespace is spelled out because the Trim for symbols above hides the one for byte
    // strings.
    const std::string trimmed = vyn::Trim(formula);
    if (trimmed.empty()) return ErrorNode(1);
    if (trimmed.size() > kMaxTextBytes) return ErrorNode(2); // beyond any formula line
    if (ParenDepth(trimmed) > kMaxParenDepth) return ErrorNode(5);
    Sym s = Trim(KeywordPass(ReplaceDoubleStar(trimmed)));
    if (s.empty()) return ErrorNode(1);
    Compiler c;
    // No step ran before this one, so there is no earlier text to compare with.
    return c.Step(s, nullptr, 0);
}

} // namespace vyn::macro_detail
