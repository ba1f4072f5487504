/*
 * Compiles the text of a formula over one table's fields into a tree of typed nodes, then
 * evaluates that tree against record images. Compile runs a tokenizer and a recursive-descent
 * parser that resolves field names and checks operand types as each node is built, so evaluation
 * can read values by their static type without checking again. Nodes live in one vector and refer
 * to their children by index; each keeps its last result and text buffer, so evaluating writes
 * into the expression and a result lasts only until the next evaluation or compile. After parsing,
 * the tree is scanned for the record bytes it reads and for the plain "field+field" key form,
 * which bypasses the tree. Date text and text comparison follow the engine settings in force when
 * an evaluation runs.
 */
#include "xbase/expr.h"

#include "xbase/dbfformat.h"
#include "xbase/settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

namespace vyn::xbase {

namespace {

constexpr size_t kMaxText = 65535;  // longest text a function builds
// A parenthesis or a function argument list costs two levels, one of its own and one for the
// ParseOr inside it, so 100 nested parentheses pass and the 101st fails.
constexpr size_t kMaxDepth = 200;   // nesting of the parser
constexpr size_t kMaxNodes = 10000; // size of one expression
// A chain grows leftwards by one level per operator: 1+1+1 has height 3, so a chain of 1000
// operands is the longest that passes, although the parser reads it in a loop without nesting.
constexpr size_t kMaxHeight = 1000; // levels of the tree (operator chains, nesting)

// Tells Eval how to use a node's args: Const and Field have none, Neg and Not use args[0], the
// binary operators use args[0] as left and args[1] as right, and Func leaves its arguments to
// EvalFunc.
enum class Op : uint8_t {
    Const,
    Field,
    Neg,
    Not,
    Add,
    Sub,
    Mul,
    Div,
    Mod,
    Pow,
    Eq,
    ExactEq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    Contains,
    And,
    Or,
    Func,
};

// Function identity after name lookup. Two names may share one value, as TRIM and RTRIM or IF and
// IIF do. A new value needs a row in kFunctions, a case in TypeFunction and a case in EvalFunc.
enum class Fn : uint8_t {
    Str,
    StrZero,
    Upper,
    Lower,
    SubStr,
    Left,
    Right,
    AllTrim,
    LTrim,
    RTrim,
    At,
    Rat,
    Val,
    Len,
    Space,
    Replicate,
    PadR,
    PadL,
    PadC,
    DToS,
    DToC,
    CToD,
    SToD,
    IIf,
    Empty,
    Deleted,
    RecNo,
    Abs,
    Int,
    Round,
    Max,
    Min,
    Year,
    Month,
    Day,
    Today,
    Chr,
    Asc,
    IsAlpha,
    IsDigit,
    IsUpper,
    IsLower,
};

struct FnInfo {
    const char* name;
    Fn fn;
    int minArgs, maxArgs;
};

// FunctionNode takes the first row that matches, by full name or by a prefix of at least four
// letters. Order therefore matters if two names ever share such a prefix, and the argument limits
// here are what lets TypeFunction index required arguments unchecked.
const FnInfo kFunctions[] = {
    {"STR", Fn::Str, 1, 3},
    {"STRZERO", Fn::StrZero, 1, 3},
    {"UPPER", Fn::Upper, 1, 1},
    {"LOWER", Fn::Lower, 1, 1},
    {"SUBSTR", Fn::SubStr, 2, 3},
    {"LEFT", Fn::Left, 2, 2},
    {"RIGHT", Fn::Right, 2, 2},
    {"ALLTRIM", Fn::AllTrim, 1, 1},
    {"LTRIM", Fn::LTrim, 1, 1},
    {"RTRIM", Fn::RTrim, 1, 1},
    {"TRIM", Fn::RTrim, 1, 1},
    {"AT", Fn::At, 2, 2},
    {"RAT", Fn::Rat, 2, 2},
    {"VAL", Fn::Val, 1, 1},
    {"LEN", Fn::Len, 1, 1},
    {"SPACE", Fn::Space, 1, 1},
    {"REPLICATE", Fn::Replicate, 2, 2},
    {"PADR", Fn::PadR, 2, 3},
    {"PADL", Fn::PadL, 2, 3},
    {"PADC", Fn::PadC, 2, 3},
    {"DTOS", Fn::DToS, 1, 1},
    {"DTOC", Fn::DToC, 1, 1},
    {"CTOD", Fn::CToD, 1, 1},
    {"STOD", Fn::SToD, 1, 1},
    {"IIF", Fn::IIf, 3, 3},
    {"IF", Fn::IIf, 3, 3},
    {"EMPTY", Fn::Empty, 1, 1},
    {"DELETED", Fn::Deleted, 0, 0},
    {"RECNO", Fn::RecNo, 0, 0},
    {"ABS", Fn::Abs, 1, 1},
    {"INT", Fn::Int, 1, 1},
    {"ROUND", Fn::Round, 2, 2},
    {"MAX", Fn::Max, 2, 2},
    {"MIN", Fn::Min, 2, 2},
    {"YEAR", Fn::Year, 1, 1},
    {"MONTH", Fn::Month, 1, 1},
    {"DAY", Fn::Day, 1, 1},
    {"DATE", Fn::Today, 0, 0},
    {"CHR", Fn::Chr, 1, 1},
    {"ASC", Fn::Asc, 1, 1},
    {"ISALPHA", Fn::IsAlpha, 1, 1},
    {"ISDIGIT", Fn::IsDigit, 1, 1},
    {"ISUPPER", Fn::IsUpper, 1, 1},
    {"ISLOWER", Fn::IsLower, 1, 1},
};

char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// Compares ASCII letters without regard to case; other bytes must be identical.
bool SameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

// One operation, field or constant of the tree. Field nodes copy offset, width and type out of the
// FieldInfo, so evaluation doesn't need the field list any more. The type is fixed at compile
// time, and value and buf are overwritten by evaluation.
struct Node {
    Op op = Op::Const;
    Fn fn = Fn::Str;
    ValueType type = ValueType::Nil;
    int field = -1;      // Op::Field
    uint32_t offset = 0; // field offset and width
    uint16_t width = 0;
    uint8_t decimals = 0;
    char fieldType = 0;
    uint16_t height = 1;        // levels of the subtree under this node
    std::vector<uint32_t> args; // children
    Value value;                // result of the last evaluation (or the constant)
    std::string buf;            // text storage of this node
};

// One lexical unit. The text is a view into the source, so it holds only as long as Impl::text is
// unchanged. Logical operators such as .AND. are Op tokens and keep their dots in the text, while
// .T. and .F. become Logical tokens.
struct Token {
    enum Kind { End, Number, String, Ident, Logical, Op } kind = End;
    std::string_view text; // as written (strings: without quotes)
    size_t pos = 0;
    double number = 0;
    bool logical = false;
};

} // namespace

// Holds both the compiled result and the parser's working state. Whatever is left in reads and
// joined after a failed compile is meaningless, so the public methods check valid before they use
// it.
struct Expression::Impl {
    std::string text;
    std::vector<Node> nodes;
    uint32_t root = 0;
    bool valid = false;
    std::string error;
    size_t errorPos = 0;
    // The record bytes an evaluation reads (offset, length; sorted, merged),
    // and whether it also reads something outside the record that can change.
    std::vector<std::pair<uint32_t, uint32_t>> reads;
    bool readsOutside = false;

    // A concatenation of character fields (keys like "F_A+F_B") is
    // evaluated as the copies of their bytes, end to end.
    std::vector<std::pair<uint32_t, uint32_t>> joined;

    // Walks a tree of text additions left to right and appends each C field's span. Gives up at
    // the first node that is anything else, possibly after spans have been added, so the caller
    // must clear the list on false.
    bool Joined(uint32_t index) {
        const Node& n = nodes[index];
        if (n.op == Op::Field) {
            if (n.fieldType != 'C') return false;
            joined.emplace_back(n.offset, n.width);
            return true;
        }
        return n.op == Op::Add && n.type == ValueType::Char && n.args.size() == 2 &&
               Joined(n.args[0]) && Joined(n.args[1]);
    }

    void FindJoined() {
        joined.clear();
        // A single field is left out on purpose of the joined form: Eval already answers it as a
        // view of the record, without a copy.
        if (nodes[root].op != Op::Add || !Joined(root)) joined.clear();
        // Fields next to each other in the record are copied as one.
        size_t out = 0;
        // Order is kept, since it is the byte order of the key. With F_A at offset 1 width 10 and
        // F_B at 11 width 5, F_A+F_B becomes the one span (1,15), while F_B+F_A stays
        // (11,5),(1,10).
        for (const auto& span : joined) {
            if (out > 0 && joined[out - 1].first + joined[out - 1].second == span.first)
                joined[out - 1].second += span.second;
            else
                joined[out++] = span;
        }
        joined.resize(out);
    }

    // Stores the key in the root node's own value and buffer, so the result lives as long as one
    // from Eval. It gives the bytes Eval would give, because a C field takes part in an addition
    // with its full width, trailing blanks included.
    const Value& EvalJoined(const char* record) {
        Node& n = nodes[root];
        n.buf.clear();
        for (const auto& [offset, width] : joined)
            n.buf.append(record + offset, width);
        n.value.type = ValueType::Char;
        n.value.text = n.buf;
        return n.value;
    }

    // Collects the inputs of the whole tree, both branches of an IIF included, so SameInputs may
    // report a change in a field that the result didn't depend on.
    void FindReads() {
        reads.clear();
        readsOutside = false;
        for (const Node& n : nodes) {
            if (n.op == Op::Field) reads.emplace_back(n.offset, n.width);
            // Byte 0 of a record is the deletion mark that DELETED() tests; fields start at offset
            // 1.
            if (n.op == Op::Func && n.fn == Fn::Deleted) reads.emplace_back(0, 1);
            if (n.op == Op::Func && n.fn == Fn::Today) readsOutside = true;
        }
        std::sort(reads.begin(), reads.end());
        size_t out = 0;
        for (const auto& r : reads) {
            // Touching spans merge as well as overlapping ones. Sorted (0,1),(1,10),(5,4),(20,3)
            // becomes (0,11),(20,3): the third lies inside the merged span, which is why the
            // longer end is kept with max.
            if (out > 0 && r.first <= reads[out - 1].first + reads[out - 1].second) {
                auto& last = reads[out - 1];
                last.second = std::max(last.second, r.first + r.second - last.first);
            } else {
                reads[out++] = r;
            }
        }
        reads.resize(out);
    }

    // ---- parsing state
    std::span<const FieldInfo> fields;
    // View into Impl::text, set by Compile after the text is stored and dropped when parsing ends.
    std::string_view src;
    size_t pos = 0;
    Token tok;
    size_t depth = 0;
    // The first failure of the current compile. Fail doesn't replace it, so the message and
    // position belong to the place where parsing first went wrong.
    Status status = Status::Ok;

    // Records an error unless one is already held, and answers false so that parse methods can
    // return it directly and the failure travels up through every caller.
    bool Fail(Status s, const char* message, size_t at) {
        if (status == Status::Ok) {
            status = s;
            error = message;
            errorPos = at;
        }
        return false;
    }

    // Reads the next token into tok and moves pos past it. At the end of the text it yields End as
    // often as it is called, which counts as success; false means text that forms no token.
    bool Next() {
        while (pos < src.size() &&
               (src[pos] == ' ' || src[pos] == '\t' || src[pos] == '\r' || src[pos] == '\n'))
            ++pos;
        tok = Token();
        tok.pos = pos;
        if (pos >= src.size()) {
            tok.kind = Token::End;
            return true;
        }
        char c = src[pos];
        if (c == '"' || c == '\'' || c == '[') {
            // There is no escape inside a string: it ends at the first closing mark, so a text
            // that holds one kind of quote has to be written with another kind.
            char close = c == '[' ? ']' : c;
            size_t end = src.find(close, pos + 1);
            if (end == std::string_view::npos)
                return Fail(Status::SyntaxError, "따옴표가 닫히지 않았습니다.", pos);
            tok.kind = Token::String;
            tok.text = src.substr(pos + 1, end - pos - 1);
            pos = end + 1;
            return true;
        }
        // A sign is never part of the number; ParseUnary handles it. A number may start with a
        // point when a digit follows, as in .5.
        if ((c >= '0' && c <= '9') ||
            (c == '.' && pos + 1 < src.size() && src[pos + 1] >= '0' && src[pos + 1] <= '9')) {
            size_t start = pos;
            while (pos < src.size() && src[pos] >= '0' && src[pos] <= '9')
                ++pos;
            // The point belongs to the number only if a digit follows it. In F_N=1.AND.F_L the
            // number is therefore 1 and .AND. is read as the next token.
            if (pos < src.size() && src[pos] == '.' && pos + 1 < src.size() &&
                src[pos + 1] >= '0' && src[pos + 1] <= '9') {
                ++pos;
                while (pos < src.size() && src[pos] >= '0' && src[pos] <= '9')
                    ++pos;
            }
            tok.kind = Token::Number;
            tok.text = src.substr(start, pos - start);
            tok.number = dbf::ParseNumber(tok.text);
            return true;
        }
        if (c == '.') {
            // .T. .F. .Y. .N. .AND. .OR. .NOT.
            size_t end = src.find('.', pos + 1);
            // The longest words, AND and NOT, put the closing dot four bytes after the opening
            // one, so a dot further off can't end a logical word.
            if (end != std::string_view::npos && end - pos <= 4) {
                std::string_view word = src.substr(pos + 1, end - pos - 1);
                if (SameNoCase(word, "T") || SameNoCase(word, "Y") || SameNoCase(word, "F") ||
                    SameNoCase(word, "N")) {
                    tok.kind = Token::Logical;
                    tok.logical = SameNoCase(word, "T") || SameNoCase(word, "Y");
                    tok.text = src.substr(pos, end - pos + 1);
                    pos = end + 1;
                    return true;
                }
                if (SameNoCase(word, "AND") || SameNoCase(word, "OR") || SameNoCase(word, "NOT")) {
                    tok.kind = Token::Op;
                    tok.text = src.substr(pos, end - pos + 1);
                    pos = end + 1;
                    return true;
                }
            }
            return Fail(Status::SyntaxError, "식을 읽을 수 없습니다.", pos);
        }
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') {
            size_t start = pos;
            while (pos < src.size() &&
                   ((src[pos] >= 'A' && src[pos] <= 'Z') || (src[pos] >= 'a' && src[pos] <= 'z') ||
                    (src[pos] >= '0' && src[pos] <= '9') || src[pos] == '_'))
                ++pos;
            tok.kind = Token::Ident;
            tok.text = src.substr(start, pos - start);
            return true;
        }
        // The first match wins, so an operator must stand before any shorter one that begins it:
        // "->" before "-", "**" before "*", "!=" before "!", "<=" and "<>" before "<".
        static const char* const ops[] = {"==", "<>", "!=", "<=", ">=", "**", "->", "=",
                                          "#",  "<",  ">",  "+",  "-",  "*",  "/",  "%",
                                          "^",  "$",  "!",  "(",  ")",  ","};
        for (const char* op : ops) {
            size_t n = std::strlen(op);
            if (src.compare(pos, n, op) == 0) {
                tok.kind = Token::Op;
                tok.text = src.substr(pos, n);
                pos += n;
                return true;
            }
        }
        if (c == '&') return Fail(Status::SyntaxError, "매크로(&)는 쓸 수 없습니다.", pos);
        return Fail(Status::SyntaxError, "식을 읽을 수 없습니다.", pos);
    }

    // Requires an Op token, so a string literal with the text ( or + is never taken for the
    // operator. Case is ignored, which makes .and. work like .AND.
    bool IsOp(std::string_view op) const {
        return tok.kind == Token::Op && SameNoCase(tok.text, op);
    }

    // Every node goes through here: the node count and the height of the
    // tree (evaluation recurses once per level) are bounded, so no text can
    // make the parser or the evaluation run out of stack.
    bool Add(Node n, uint32_t& out) {
        // Children are always added before their parent, so their heights are final here and one
        // more than the tallest gives this node's height.
        uint32_t height = 1;
        for (uint32_t a : n.args)
            height = std::max<uint32_t>(height, nodes[a].height + 1u);
        if (nodes.size() >= kMaxNodes || height > kMaxHeight)
            return Fail(Status::SyntaxError, "식이 너무 깁니다.", tok.pos);
        // Fits in 16 bits because the height was just limited to kMaxHeight.
        n.height = static_cast<uint16_t>(height);
        nodes.push_back(std::move(n));
        // Nodes are known by index, not by address, because push_back may move the whole vector
        // while the tree is still being built.
        out = static_cast<uint32_t>(nodes.size() - 1);
        return true;
    }

    // Called before the parser descends another level. Add bounds the finished tree, but nesting
    // like ((((1)))) makes no nodes, so the depth of the parser's own recursion needs this
    // separate test.
    bool Limit() {
        if (nodes.size() > kMaxNodes || depth > kMaxDepth)
            return Fail(Status::SyntaxError, "식이 너무 깁니다.", tok.pos);
        return true;
    }

    // ---- grammar: or > and > not > relation > additive > multiplicative > power > unary > primary
    bool ParseOr(uint32_t& out) {
        if (!Limit()) return false;
        ++depth;
        bool ok = ParseAnd(out);
        while (ok && IsOp(".OR.")) {
            size_t at = tok.pos;
            uint32_t rhs;
            // Passing out as both left operand and result is sound because Binary takes the
            // operand index by value. Each round makes the tree so far the left child, so
            // operators of one level group from the left.
            ok = Next() && ParseAnd(rhs) && Binary(Op::Or, out, rhs, at, out);
        }
        --depth;
        return ok;
    }

    bool ParseAnd(uint32_t& out) {
        bool ok = ParseNot(out);
        while (ok && IsOp(".AND.")) {
            size_t at = tok.pos;
            uint32_t rhs;
            ok = Next() && ParseNot(rhs) && Binary(Op::And, out, rhs, at, out);
        }
        return ok;
    }

    // Binds more loosely than a comparison: .NOT. F_N = 1 negates the result of F_N = 1. Repeated
    // negations recurse here without passing ParseOr, so this method counts its own depth.
    bool ParseNot(uint32_t& out) {
        if (IsOp(".NOT.") || IsOp("!")) {
            size_t at = tok.pos;
            ++depth;
            uint32_t a;
            bool ok = Limit() && Next() && ParseNot(a);
            --depth;
            if (!ok) return false;
            if (nodes[a].type != ValueType::Logical)
                return Fail(Status::TypeMismatch, ".NOT.에는 논리값이 와야 합니다.", at);
            Node n;
            n.op = Op::Not;
            n.type = ValueType::Logical;
            n.args = {a};
            return Add(std::move(n), out);
        }
        return ParseRelation(out);
    }

    // Loops rather than taking a single comparison, so 1 < 2 = .T. reads as (1 < 2) = .T. and
    // compares two logical values.
    bool ParseRelation(uint32_t& out) {
        if (!ParseAdditive(out)) return false;
        for (;;) {
            Op op;
            if (IsOp("=="))
                op = Op::ExactEq;
            else if (IsOp("="))
                op = Op::Eq;
            else if (IsOp("<>") || IsOp("#") || IsOp("!="))
                op = Op::Ne;
            else if (IsOp("<="))
                op = Op::Le;
            else if (IsOp(">="))
                op = Op::Ge;
            else if (IsOp("<"))
                op = Op::Lt;
            else if (IsOp(">"))
                op = Op::Gt;
            else if (IsOp("$"))
                op = Op::Contains;
            else
                return true;
            size_t at = tok.pos;
            uint32_t rhs;
            if (!Next() || !ParseAdditive(rhs) || !Binary(op, out, rhs, at, out)) return false;
        }
    }

    bool ParseAdditive(uint32_t& out) {
        if (!ParseMultiplicative(out)) return false;
        while (IsOp("+") || IsOp("-")) {
            Op op = IsOp("+") ? Op::Add : Op::Sub;
            size_t at = tok.pos;
            uint32_t rhs;
            if (!Next() || !ParseMultiplicative(rhs) || !Binary(op, out, rhs, at, out))
                return false;
        }
        return true;
    }

    bool ParseMultiplicative(uint32_t& out) {
        if (!ParsePower(out)) return false;
        while (IsOp("*") || IsOp("/") || IsOp("%")) {
            Op op = IsOp("*") ? Op::Mul : IsOp("/") ? Op::Div : Op::Mod;
            size_t at = tok.pos;
            uint32_t rhs;
            if (!Next() || !ParsePower(rhs) || !Binary(op, out, rhs, at, out)) return false;
        }
        return true;
    }

    // Both operands are unary expressions, so a sign binds tighter than the power: -2^2 is (-2)^2,
    // or 4. Grouping is from the left, which makes 2^3^2 equal (2^3)^2, or 64.
    bool ParsePower(uint32_t& out) {
        if (!ParseUnary(out)) return false;
        while (IsOp("^") || IsOp("**")) {
            size_t at = tok.pos;
            uint32_t rhs;
            if (!Next() || !ParseUnary(rhs) || !Binary(Op::Pow, out, rhs, at, out)) return false;
        }
        return true;
    }

    bool ParseUnary(uint32_t& out) {
        if (IsOp("-") || IsOp("+")) {
            bool neg = IsOp("-");
            size_t at = tok.pos;
            ++depth;
            uint32_t a;
            bool ok = Limit() && Next() && ParseUnary(a);
            --depth;
            if (!ok) return false;
            if (nodes[a].type != ValueType::Number)
                return Fail(Status::TypeMismatch, "부호 뒤에는 숫자가 와야 합니다.", at);
            // A plus sign only demands a number and adds no node; the operand's own index is
            // passed on.
            if (!neg) {
                out = a;
                return true;
            }
            Node n;
            n.op = Op::Neg;
            n.type = ValueType::Number;
            n.args = {a};
            return Add(std::move(n), out);
        }
        return ParsePrimary(out);
    }

    // Parses an operand and leaves tok on the token after it. The other parse methods rely on that
    // to test for an operator right after their operand.
    bool ParsePrimary(uint32_t& out) {
        Node n;
        size_t at = tok.pos;
        switch (tok.kind) {
        case Token::Number:
            n.type = ValueType::Number;
            n.value.type = ValueType::Number;
            n.value.number = tok.number;
            return Add(std::move(n), out) && Next();
        case Token::String:
            n.type = ValueType::Char;
            // Only buf is filled here. A view set now would dangle once the node moves, as the
            // characters of a short std::string lie inside the string object; Compile sets the
            // views after the last node is added.
            n.buf.assign(tok.text);
            return Add(std::move(n), out) && Next();
        case Token::Logical:
            n.type = ValueType::Logical;
            n.value.type = ValueType::Logical;
            n.value.logical = tok.logical;
            return Add(std::move(n), out) && Next();
        case Token::Ident: {
            std::string_view name = tok.text;
            if (!Next()) return false;
            if (IsOp("->")) { // alias->field: the alias is this table
                if (!Next()) return false;
                if (tok.kind != Token::Ident)
                    return Fail(Status::SyntaxError, "-> 뒤에 필드 이름이 와야 합니다.", tok.pos);
                // The name before the arrow is dropped without being compared with anything, so
                // ALIAS->F_A builds the same node as F_A.
                name = tok.text;
                at = tok.pos;
                if (!Next()) return false;
                return FieldNode(name, at, out);
            }
            // Only the parenthesis makes a name a function, so a field called DATE and the
            // function DATE() can be used in one expression.
            if (IsOp("(")) return FunctionNode(name, at, out);
            return FieldNode(name, at, out);
        }
        case Token::Op:
            if (IsOp("(")) {
                ++depth;
                bool ok = Limit() && Next() && ParseOr(out);
                --depth;
                if (!ok) return false;
                if (!IsOp(")"))
                    return Fail(Status::SyntaxError, "괄호가 닫히지 않았습니다.", tok.pos);
                return Next();
            }
            return Fail(Status::SyntaxError, "식이 틀렸습니다.", at);
        case Token::End:
            return Fail(Status::SyntaxError, "식이 끝나지 않았습니다.", at);
        }
        return false;
    }

    // Resolves a name to the first field that matches and maps its storage type to a value type.
    // Field types without a case in the switch can't be used in an expression and fail the compile
    // here.
    bool FieldNode(std::string_view name, size_t at, uint32_t& out) {
        for (size_t i = 0; i < fields.size(); ++i) {
            const FieldInfo& f = fields[i];
            if (!SameNoCase(f.name, name)) continue;
            Node n;
            n.op = Op::Field;
            n.field = static_cast<int>(i);
            n.offset = f.offset;
            n.width = f.width;
            n.fieldType = f.type;
            n.decimals = f.decimals;
            switch (f.type) {
            case 'C':
                n.type = ValueType::Char;
                break;
            case 'N':
            case 'F':
            case 'I':
            case 'B':
            case 'Y':
                n.type = ValueType::Number;
                break;
            case 'D':
            case 'T':
                n.type = ValueType::Date;
                break;
            case 'L':
                n.type = ValueType::Logical;
                break;
            default:
                return Fail(Status::TypeMismatch, "이 필드는 식에 쓸 수 없습니다.", at);
            }
            if ((f.type == 'I' && f.width < 4) ||
                ((f.type == 'B' || f.type == 'Y' || f.type == 'T') && f.width < 8))
                return Fail(Status::TypeMismatch, "이 필드는 식에 쓸 수 없습니다.", at);
            return Add(std::move(n), out);
        }
        return Fail(Status::UnknownName, "없는 필드 이름입니다.", at);
    }

    // Entered with tok on the opening parenthesis and left with tok past the closing one. The name
    // is looked up before the arguments are read, so an unknown function is reported ahead of any
    // error inside its parentheses.
    bool FunctionNode(std::string_view name, size_t at, uint32_t& out) {
        const FnInfo* info = nullptr;
        for (const FnInfo& f : kFunctions) {
            // Names may be shortened to four letters or more, as SUBS for SUBSTR or REPL for
            // REPLICATE. Shorter names must match in full, so STR can't stand for STRZERO.
            std::string_view full(f.name);
            if (SameNoCase(full, name) || (name.size() >= 4 && name.size() < full.size() &&
                                           SameNoCase(full.substr(0, name.size()), name))) {
                info = &f;
                break;
            }
        }
        if (!info) return Fail(Status::UnknownName, "없는 함수 이름입니다.", at);
        if (!Next()) // past "("
            return false;
        std::vector<uint32_t> args;
        ++depth;
        if (!IsOp(")")) {
            for (;;) {
                uint32_t a;
                // Each argument is a full expression, parsed from the lowest precedence up. The
                // early returns restore depth first, as the normal path does below.
                if (!Limit() || !ParseOr(a)) {
                    --depth;
                    return false;
                }
                args.push_back(a);
                if (IsOp(",")) {
                    if (!Next()) {
                        --depth;
                        return false;
                    }
                    continue;
                }
                break;
            }
        }
        --depth;
        if (!IsOp(")")) return Fail(Status::SyntaxError, "괄호가 닫히지 않았습니다.", tok.pos);
        if (!Next()) return false;
        // Must come before TypeFunction, which reads the types of required arguments by index,
        // such as the second and third of IIF, without looking at the count.
        if (static_cast<int>(args.size()) < info->minArgs ||
            static_cast<int>(args.size()) > info->maxArgs)
            return Fail(Status::SyntaxError, "함수의 인수 개수가 틀렸습니다.", at);
        Node n;
        n.op = Op::Func;
        n.fn = info->fn;
        n.args = args;
        if (!TypeFunction(n, at)) return false;
        return Add(std::move(n), out);
    }

    ValueType T(const Node& n, size_t i) const { return nodes[n.args[i]].type; }

    // Passes when argument i is absent, so optional arguments can be checked in the same way as
    // required ones.
    bool Want(const Node& n, size_t i, ValueType t, size_t at) {
        if (i < n.args.size() && T(n, i) != t)
            return Fail(Status::TypeMismatch, "함수의 인수 형식이 틀렸습니다.", at);
        return true;
    }

    // Sets the node's result type and checks the argument types of a call. For IIF, MAX and MIN
    // the result type comes from the arguments; for the others it is fixed by the function.
    bool TypeFunction(Node& n, size_t at) {
        using V = ValueType;
        switch (n.fn) {
        case Fn::Str:
        case Fn::StrZero:
            n.type = V::Char;
            return Want(n, 0, V::Number, at) && Want(n, 1, V::Number, at) &&
                   Want(n, 2, V::Number, at);
        case Fn::Upper:
        case Fn::Lower:
        case Fn::AllTrim:
        case Fn::LTrim:
        case Fn::RTrim:
            n.type = V::Char;
            return Want(n, 0, V::Char, at);
        case Fn::SubStr:
        case Fn::Left:
        case Fn::Right:
            n.type = V::Char;
            return Want(n, 0, V::Char, at) && Want(n, 1, V::Number, at) &&
                   Want(n, 2, V::Number, at);
        case Fn::At:
        case Fn::Rat:
            n.type = V::Number;
            return Want(n, 0, V::Char, at) && Want(n, 1, V::Char, at);
        case Fn::Val:
        case Fn::Len:
        case Fn::Asc:
            n.type = V::Number;
            return Want(n, 0, V::Char, at);
        case Fn::Space:
        case Fn::Chr:
            n.type = V::Char;
            return Want(n, 0, V::Number, at);
        case Fn::Replicate:
            n.type = V::Char;
            return Want(n, 0, V::Char, at) && Want(n, 1, V::Number, at);
        case Fn::PadR:
        case Fn::PadL:
        case Fn::PadC:
            n.type = V::Char;
            return Want(n, 1, V::Number, at) && Want(n, 2, V::Char, at);
        case Fn::DToS:
        case Fn::DToC:
            n.type = V::Char;
            return Want(n, 0, V::Date, at);
        case Fn::CToD:
        case Fn::SToD:
            n.type = V::Date;
            return Want(n, 0, V::Char, at);
        case Fn::IIf:
            if (!Want(n, 0, V::Logical, at)) return false;
            // Both branches need one type, since the node's type is settled at compile time,
            // before it is known which branch will be taken.
            if (T(n, 1) != T(n, 2))
                return Fail(Status::TypeMismatch, "IIF의 두 값의 형식이 다릅니다.", at);
            n.type = T(n, 1);
            return true;
        case Fn::Empty:
            n.type = V::Logical;
            return true;
        case Fn::Deleted:
            n.type = V::Logical;
            return true;
        case Fn::RecNo:
            n.type = V::Number;
            return true;
        case Fn::Abs:
        case Fn::Int:
            n.type = V::Number;
            return Want(n, 0, V::Number, at);
        case Fn::Round:
            n.type = V::Number;
            return Want(n, 0, V::Number, at) && Want(n, 1, V::Number, at);
        case Fn::Max:
        case Fn::Min:
            if (T(n, 0) != T(n, 1) || T(n, 0) == V::Logical)
                return Fail(Status::TypeMismatch, "함수의 인수 형식이 틀렸습니다.", at);
            n.type = T(n, 0);
            return true;
        case Fn::Year:
        case Fn::Month:
        case Fn::Day:
            n.type = V::Number;
            return Want(n, 0, V::Date, at);
        case Fn::Today:
            n.type = V::Date;
            return true;
        case Fn::IsAlpha:
        case Fn::IsDigit:
        case Fn::IsUpper:
        case Fn::IsLower:
            n.type = V::Logical;
            return Want(n, 0, V::Char, at);
        }
        return false;
    }

    // Picks the result type from the operand types and adds the node. Nil stands for a combination
    // without meaning, such as text plus number, and is refused below, so no binary node with an
    // unusable type reaches evaluation.
    bool Binary(Op op, uint32_t a, uint32_t b, size_t at, uint32_t& out) {
        using V = ValueType;
        V ta = nodes[a].type, tb = nodes[b].type;
        V result = V::Nil;
        switch (op) {
        case Op::Add:
            if (ta == V::Char && tb == V::Char)
                result = V::Char;
            else if (ta == V::Number && tb == V::Number)
                result = V::Number;
            else if ((ta == V::Date && tb == V::Number) || (ta == V::Number && tb == V::Date))
                result = V::Date;
            break;
        case Op::Sub:
            // Subtraction has four meanings: text joined with blanks moved to the end, number less
            // number, date less days giving a date, and date less date giving days. A number less
            // a date has none.
            if (ta == V::Char && tb == V::Char)
                result = V::Char;
            else if (ta == V::Number && tb == V::Number)
                result = V::Number;
            else if (ta == V::Date && tb == V::Number)
                result = V::Date;
            else if (ta == V::Date && tb == V::Date)
                result = V::Number;
            break;
        case Op::Mul:
        case Op::Div:
        case Op::Mod:
        case Op::Pow:
            if (ta == V::Number && tb == V::Number) result = V::Number;
            break;
        case Op::Eq:
        case Op::ExactEq:
        case Op::Ne:
        case Op::Lt:
        case Op::Gt:
        case Op::Le:
        case Op::Ge:
            // No conversion takes place between types: comparing a number with its text is a
            // compile error. Logical values may be compared, and false sorts before true.
            if (ta == tb && ta != V::Nil) result = V::Logical;
            break;
        case Op::Contains:
            if (ta == V::Char && tb == V::Char) result = V::Logical;
            break;
        case Op::And:
        case Op::Or:
            if (ta == V::Logical && tb == V::Logical) result = V::Logical;
            break;
        default:
            break;
        }
        if (result == V::Nil)
            return Fail(Status::TypeMismatch, "연산하는 값의 형식이 맞지 않습니다.", at);
        Node n;
        n.op = op;
        n.type = result;
        n.args = {a, b};
        return Add(std::move(n), out);
    }

    // ---- evaluation
    const Value& Eval(uint32_t index, const RecordContext& ctx);
    void EvalFunc(Node& n, const RecordContext& ctx);
};

namespace {

// Counts tabs, line ends and zero bytes as blank too, unlike the trim helpers below, which remove
// only spaces. EMPTY can therefore be true for a text that ALLTRIM leaves with characters in it.
bool IsBlankText(std::string_view s) {
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\0') return false;
    return true;
}

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    return s;
}

// Gives -1, 0 or 1 for two values of the same type, which the compile checks guarantee, so only
// a's type is looked at. The exact flag matters to text alone.
int CompareValues(const Value& a, const Value& b, bool exactSetting) {
    switch (a.type) {
    case ValueType::Char:
        return CompareText(a.text, b.text, exactSetting);
    case ValueType::Number:
        return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    case ValueType::Date:
        return a.date < b.date ? -1 : a.date > b.date ? 1 : 0;
    case ValueType::Logical:
        return int(a.logical) - int(b.logical);
    default:
        return 0;
    }
}

// Turns a number argument into a count from 0 to limit, cutting fractions: 3.9 gives 3. The
// negated test also catches NaN, and the limit is tested before the cast because converting an
// out-of-range double to an integer is undefined.
size_t ClampCount(double v, size_t limit) {
    if (!(v > 0)) return 0;
    if (v >= double(limit)) return limit;
    return static_cast<size_t>(v);
}

// Writes a date in the order and with the separator of the current date format, using a four-digit
// year when century is on and two digits otherwise.
void DateText(Date d, std::string& out) {
    const Settings& s = EngineSettings();
    int y, m, day;
    YmdFromDate(d, y, m, day);
    char yb[8], mb[4], db[4];
    bool century = s.century;
    std::snprintf(yb, sizeof yb, century ? "%04d" : "%02d", century ? y : y % 100);
    std::snprintf(mb, sizeof mb, "%02d", m);
    std::snprintf(db, sizeof db, "%02d", day);
    const char* a;
    const char* b;
    const char* c;
    char sep = '/';
    switch (s.dateFormat) {
    case DateFormat::Ansi:
        a = yb, b = mb, c = db, sep = '.';
        break;
    case DateFormat::British:
        a = db, b = mb, c = yb;
        break;
    case DateFormat::German:
        a = db, b = mb, c = yb, sep = '.';
        break;
    case DateFormat::Japan:
        a = yb, b = mb, c = db;
        break;
    default:
        a = mb, b = db, c = yb;
        break;
    }
    out.clear();
    // An empty date becomes blanks as long as a real date text: 4+1+2+1+2 = 10 with century, 8
    // without. This keeps the length of DTOC the same for empty and filled dates.
    if (d <= 0) {
        out.assign(century ? 10 : 8, ' ');
        return;
    }
    out.append(a);
    out.push_back(sep);
    out.append(b);
    out.push_back(sep);
    out.append(c);
}

// Reads three numbers in the order of the current date format. Text that is blank, or lacks one of
// the three, gives 0, the empty date; whatever follows the third number is ignored.
Date DateFromText(std::string_view t) {
    const Settings& s = EngineSettings();
    int parts[3] = {0, 0, 0};
    int count = 0;
    size_t i = 0;
    t = TrimLeft(TrimRight(t));
    if (t.empty()) return 0;
    while (count < 3 && i < t.size()) {
        int v = 0, digits = 0;
        // At most five digits go into one part, which keeps v far from overflow. A run such as
        // 240105 splits into 24010 and a skipped 5, so it ends with one part and gives the empty
        // date.
        while (i < t.size() && t[i] >= '0' && t[i] <= '9' && digits < 5) {
            v = v * 10 + (t[i] - '0');
            ++i;
            ++digits;
        }
        if (digits == 0) return 0;
        parts[count++] = v;
        // Any single byte serves as separator, whatever the date format says. Two in a row leave
        // the next part without digits, which ends in the empty date.
        if (i < t.size()) ++i; // separator
    }
    if (count != 3) return 0;
    int y, m, d;
    switch (s.dateFormat) {
    case DateFormat::Ansi:
    case DateFormat::Japan:
        y = parts[0], m = parts[1], d = parts[2];
        break;
    case DateFormat::British:
    case DateFormat::German:
        d = parts[0], m = parts[1], y = parts[2];
        break;
    default:
        m = parts[0], d = parts[1], y = parts[2];
        break;
    }
    if (y < 100) y += y < 50 ? 2000 : 1900; // the usual pivot for two-digit years
    return DateFromYmd(y, m, d);
}

// Today in local time. Since the result changes without any change to the record, FindReads marks
// expressions that use it as reading outside the record.
Date TodayDate() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return DateFromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// STR(n, len, dec) into `out`.
void StrText(double v, int len, int dec, std::string& out) {
    if (len < 1) len = 1;
    if (len > 255) len = 255;
    if (dec < 0) dec = 0;
    if (dec > len) dec = len;
    // FormatNumber writes exactly len bytes through a bare pointer, so the string needs its full
    // size first.
    out.assign(static_cast<size_t>(len), ' ');
    int d = dec;
    // Leaves room for one whole digit and the point: with len 5 and dec 4 only 3 places are kept,
    // so 1.2345 has a form that fits in five characters.
    if (d > 0 && d >= len - 1) d = std::max(0, len - 2);
    // The result is not needed: a number that doesn't fit has already filled the text with
    // asterisks, and STR answers those.
    dbf::FormatNumber(v, len, d, out.data());
}

} // namespace

// Computes a function call into the node's own value. Arguments are evaluated on demand through
// arg, and each writes only to its own subtree, so a view or reference from one argument stays
// good while another is evaluated. Texts that are built go into n.buf, and the value points there.
void Expression::Impl::EvalFunc(Node& n, const RecordContext& ctx) {
    Value& r = n.value;
    r.type = n.type;
    auto arg = [&](size_t i) -> const Value& { return Eval(n.args[i], ctx); };
    auto setText = [&](std::string_view s) {
        n.buf.assign(s.data(), s.size());
        r.text = n.buf;
    };
    switch (n.fn) {
    case Fn::Str:
    case Fn::StrZero: {
        double v = arg(0).number;
        // The default is ten characters without decimals. A length of zero or less arrives as 0
        // and is raised to 1 by StrText.
        int len = n.args.size() > 1 ? static_cast<int>(ClampCount(arg(1).number, 255)) : 10;
        int dec = n.args.size() > 2 ? static_cast<int>(ClampCount(arg(2).number, 255)) : 0;
        // STR of a numeric field without a length takes the field's width and decimals.
        const Node& source = nodes[n.args[0]];
        if (n.args.size() == 1 && source.op == Op::Field &&
            (source.fieldType == 'N' || source.fieldType == 'F')) {
            len = source.width;
            dec = source.decimals;
        }
        StrText(v, len, dec, n.buf);
        // Every blank and the minus turn into zeros, then the sign is put back in front: -42 at
        // length 5 goes from "  -42" over "00042" to "-0042". Asterisks of an overflow are left as
        // they are.
        if (n.fn == Fn::StrZero && n.buf[0] != '*') {
            bool neg = false;
            for (char& c : n.buf) {
                if (c == '-') {
                    neg = true;
                    c = '0';
                } else if (c == ' ') {
                    c = '0';
                }
            }
            if (neg) n.buf[0] = '-';
        }
        r.text = n.buf;
        return;
    }
    case Fn::Upper:
    case Fn::Lower: {
        const Value& a = arg(0);
        n.buf.assign(a.text.data(), a.text.size());
        bool up = n.fn == Fn::Upper;
        // ASCII letters only, byte by byte, as the find dialogs upper-case
        // what the user typed: a CP949 trail byte in the letter range changes
        // on both sides alike.
        for (char& ch : n.buf) {
            if (up)
                ch = UpperByte(ch);
            else if (ch >= 'A' && ch <= 'Z')
                ch = static_cast<char>(ch + 32);
        }
        r.text = n.buf;
        return;
    }
    case Fn::SubStr: {
        std::string_view s = arg(0).text;
        double start = arg(1).number;
        size_t from;
        // A negative start counts back from the end: -2 on ABCDE gives from = 3 and so DE. Starts
        // 0 and 1 both mean the first byte, and a start past the end gives an empty text.
        // Positions count bytes, not CP949 characters.
        if (start < 0) {
            size_t back = ClampCount(-start, s.size());
            from = s.size() - back;
        } else {
            size_t st = ClampCount(start, s.size() + 1);
            from = st == 0 ? 0 : st - 1;
        }
        size_t len = n.args.size() > 2 ? ClampCount(arg(2).number, kMaxText) : s.size();
        if (from > s.size()) from = s.size();
        setText(s.substr(from, std::min(len, s.size() - from)));
        return;
    }
    case Fn::Left: {
        std::string_view s = arg(0).text;
        setText(s.substr(0, ClampCount(arg(1).number, s.size())));
        return;
    }
    case Fn::Right: {
        std::string_view s = arg(0).text;
        size_t k = ClampCount(arg(1).number, s.size());
        setText(s.substr(s.size() - k));
        return;
    }
    case Fn::AllTrim:
        setText(TrimLeft(TrimRight(arg(0).text)));
        return;
    case Fn::LTrim:
        setText(TrimLeft(arg(0).text));
        return;
    case Fn::RTrim:
        setText(TrimRight(arg(0).text));
        return;
    case Fn::At:
    case Fn::Rat: {
        std::string_view needle = arg(0).text;
        std::string_view hay = arg(1).text;
        size_t p = std::string_view::npos;
        // Positions answered are 1-based, so 0 is free to mean not found. An empty needle is ruled
        // out first because find and rfind would report a match for it.
        if (!needle.empty()) p = n.fn == Fn::At ? hay.find(needle) : hay.rfind(needle);
        r.number = p == std::string_view::npos ? 0 : double(p + 1);
        return;
    }
    case Fn::Val:
        r.number = dbf::ParseNumber(arg(0).text);
        return;
    case Fn::Len:
        // Counts bytes with trailing blanks included, so LEN of a C field is the field's width,
        // whatever it holds.
        r.number = double(arg(0).text.size());
        return;
    case Fn::Space:
        n.buf.assign(ClampCount(arg(0).number, kMaxText), ' ');
        r.text = n.buf;
        return;
    case Fn::Replicate: {
        std::string_view s = arg(0).text;
        // Dividing the limit by the length bounds the result before anything is built: a text of 3
        // bytes repeats at most 21845 times. The empty text is handled first to avoid dividing by
        // zero.
        size_t times = s.empty() ? 0 : ClampCount(arg(1).number, kMaxText / s.size());
        n.buf.clear();
        for (size_t i = 0; i < times; ++i)
            n.buf.append(s);
        r.text = n.buf;
        return;
    }
    case Fn::PadR:
    case Fn::PadL:
    case Fn::PadC: {
        std::string_view s = arg(0).text;
        size_t width = ClampCount(arg(1).number, kMaxText);
        char fill = ' ';
        if (n.args.size() > 2 && !arg(2).text.empty()) fill = arg(2).text[0];
        s = arg(0).text; // re-read: the fill argument may share storage with nothing, but be safe
        // A text already wide enough is cut instead: PADL keeps its right end, PADR and PADC keep
        // its left.
        if (s.size() >= width) {
            setText(n.fn == Fn::PadL ? s.substr(s.size() - width) : s.substr(0, width));
            return;
        }
        size_t pad = width - s.size();
        // With an odd number of fill bytes PADC puts the extra one on the right: AB to width 5 has
        // pad 3 and left 1, giving one blank before and two after.
        size_t left = n.fn == Fn::PadL ? pad : n.fn == Fn::PadC ? pad / 2 : 0;
        n.buf.assign(left, fill);
        n.buf.append(s);
        n.buf.append(pad - left, fill);
        r.text = n.buf;
        return;
    }
    case Fn::DToS:
        // DToS receives only a pointer, so the eight bytes must exist before the call.
        n.buf.resize(8);
        DToS(arg(0).date, n.buf.data());
        r.text = n.buf;
        return;
    case Fn::DToC:
        DateText(arg(0).date, n.buf);
        r.text = n.buf;
        return;
    case Fn::CToD:
        r.date = DateFromText(arg(0).text);
        return;
    case Fn::SToD:
        r.date = DateFromDToS(arg(0).text);
        return;
    // Evaluates the condition and then only the chosen branch. The result is copied as a value, so
    // a text result still points at the branch's storage or the record rather than at this node's
    // buffer.
    case Fn::IIf: {
        const Value& c = arg(0);
        const Value& v = arg(c.type == ValueType::Logical && c.logical ? 1 : 2);
        r = v;
        r.type = n.type;
        return;
    }
    case Fn::Empty: {
        const Value& a = arg(0);
        switch (a.type) {
        case ValueType::Char:
            r.logical = IsBlankText(a.text);
            break;
        case ValueType::Number:
            r.logical = a.number == 0;
            break;
        case ValueType::Date:
            r.logical = a.date == 0;
            break;
        case ValueType::Logical:
            r.logical = !a.logical;
            break;
        default:
            r.logical = true;
            break;
        }
        return;
    }
    case Fn::Deleted:
        // Without a record the answer is false, in line with Eval, where a missing record makes
        // fields empty.
        r.logical = ctx.record && ctx.record[0] == '*';
        return;
    case Fn::RecNo:
        r.number = ctx.recno;
        return;
    case Fn::Abs:
        r.number = std::fabs(arg(0).number);
        return;
    case Fn::Int:
        r.number = std::trunc(arg(0).number);
        return;
    case Fn::Round: {
        double v = arg(0).number;
        double places = std::trunc(arg(1).number);
        // Outside these limits the number is returned unrounded.
        if (places > 15 || places < -15 || !std::isfinite(v)) {
            r.number = v;
            return;
        }
        char buf[400];
        // Through the decimal text: half away from zero on what the user sees.
        int dec = static_cast<int>(places);
        if (dec >= 0) {
            // 380 characters hold any double with 15 places: a sign, up to 309 whole digits, the
            // point and the places come to 326. ROUND(2.675, 2) goes through the text 2.675 and
            // gives 2.68.
            if (dbf::FormatNumber(v, 380, dec, buf))
                r.number = dbf::ParseNumber(std::string_view(buf, 380));
            else
                r.number = v;
        } else {
            // Negative places round to tens, hundreds and so on by scaling down first: ROUND(1250,
            // -2) has p = 100 and q = 12.5, which rounds to 13 and gives 1300.
            double p = std::pow(10.0, -dec);
            double q = v / p;
            if (dbf::FormatNumber(q, 380, 0, buf))
                r.number = dbf::ParseNumber(std::string_view(buf, 380)) * p;
            else
                r.number = v;
        }
        return;
    }
    case Fn::Max:
    case Fn::Min: {
        const Value& a = arg(0);
        // The second evaluation may reuse storage of a different node only, so `a` stays valid.
        const Value& b = arg(1);
        // Compares in exact mode whatever the setting is, because otherwise a text could count as
        // equal to its own prefix and the pick would depend on argument order. On a tie MAX takes
        // the first argument and MIN the second.
        int c = CompareValues(a, b, true);
        const Value& pick = (n.fn == Fn::Max) == (c >= 0) ? a : b;
        // A text is copied into this node's buffer so that the result doesn't lean on an
        // argument's storage; other types are complete in the value itself.
        if (pick.type == ValueType::Char)
            setText(pick.text);
        else
            r = pick;
        r.type = n.type;
        if (pick.type == ValueType::Char) r.text = n.buf;
        return;
    }
    case Fn::Year:
    case Fn::Month:
    case Fn::Day: {
        int y, m, d;
        YmdFromDate(arg(0).date, y, m, d);
        r.number = n.fn == Fn::Year ? y : n.fn == Fn::Month ? m : d;
        return;
    }
    case Fn::Today:
        r.date = TodayDate();
        return;
    case Fn::Chr: {
        double v = arg(0).number;
        // Wraps any number into 0..255. The remainder is taken while still a double, so the cast
        // to int can't overflow, and adding 256 lifts negatives: -1 gives 255, and 300 gives 44.
        // NaN and infinities give 0.
        char c = static_cast<char>(static_cast<unsigned char>(
            static_cast<int>(std::isfinite(v) ? std::fmod(std::trunc(v), 256.0) + 256 : 0) % 256));
        n.buf.assign(1, c);
        r.text = n.buf;
        return;
    }
    case Fn::Asc: {
        std::string_view s = arg(0).text;
        // The cast makes bytes from 0x80 up come out as 128 to 255 instead of negative numbers.
        r.number = s.empty() ? 0 : static_cast<unsigned char>(s[0]);
        return;
    }
    case Fn::IsAlpha:
    case Fn::IsDigit:
    case Fn::IsUpper:
    case Fn::IsLower: {
        std::string_view s = arg(0).text;
        // Only the first byte is tested, against ASCII ranges, so an empty text or one that starts
        // with a CP949 character answers false to all four tests.
        char c = s.empty() ? 0 : s[0];
        switch (n.fn) {
        case Fn::IsAlpha:
            r.logical = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            break;
        case Fn::IsDigit:
            r.logical = c >= '0' && c <= '9';
            break;
        case Fn::IsUpper:
            r.logical = c >= 'A' && c <= 'Z';
            break;
        default:
            r.logical = c >= 'a' && c <= 'z';
            break;
        }
        return;
    }
    }
}

// Evaluates the node and its children depth first and answers a reference to the node's own value.
// The recursion is at most kMaxHeight levels of the tree deep, and nodes isn't resized here, so
// references to nodes stay valid throughout.
const Value& Expression::Impl::Eval(uint32_t index, const RecordContext& ctx) {
    Node& n = nodes[index];
    Value& r = n.value;
    switch (n.op) {
    case Op::Const:
        if (n.type == ValueType::Char) {
            r.type = ValueType::Char;
            r.text = n.buf;
        }
        return r;
    case Op::Field: {
        r.type = n.type;
        // Without a record every field reads as empty: no text, 0, the empty date or false.
        if (!ctx.record) {
            r.text = {};
            r.number = 0;
            r.date = 0;
            r.logical = false;
            return r;
        }
        const char* p = ctx.record + n.offset;
        switch (n.fieldType) {
        case 'C':
            // The text is a view of the record itself, at full field width with its trailing
            // blanks, so it is valid only while the caller keeps that record image unchanged.
            r.text = std::string_view(p, n.width);
            break;
        case 'N':
        case 'F':
            r.number = dbf::ParseNumber(std::string_view(p, n.width));
            break;
        case 'I': {
            int32_t v;
            // Copied rather than read through a cast pointer, because fields sit at arbitrary byte
            // offsets and needn't be aligned.
            std::memcpy(&v, p, 4);
            r.number = v;
            break;
        }
        case 'B': {
            double v;
            std::memcpy(&v, p, 8);
            r.number = std::isfinite(v) ? v : 0;
            break;
        }
        case 'Y': {
            int64_t v;
            std::memcpy(&v, p, 8);
            // Stored as a whole number of ten-thousandths: 123456 reads as 12.3456.
            r.number = double(v) / 10000.0;
            break;
        }
        case 'D':
            r.date = DateFromDToS(std::string_view(p, n.width));
            break;
        case 'T': {
            int32_t v;
            std::memcpy(&v, p, 4);
            r.date = v > 0 ? v : 0;
            break;
        }
        case 'L':
            // Any other byte, a blank included, reads as false.
            r.logical = *p == 'T' || *p == 't' || *p == 'Y' || *p == 'y';
            break;
        }
        return r;
    }
    case Op::Neg:
        r.type = ValueType::Number;
        r.number = -Eval(n.args[0], ctx).number;
        return r;
    case Op::Not:
        r.type = ValueType::Logical;
        r.logical = !Eval(n.args[0], ctx).logical;
        return r;
    case Op::And:
        r.type = ValueType::Logical;
        // The right side is skipped when the left one settles the answer. Its node then keeps an
        // older value, which does no harm since this node doesn't look at it.
        r.logical = Eval(n.args[0], ctx).logical && Eval(n.args[1], ctx).logical;
        return r;
    case Op::Or:
        r.type = ValueType::Logical;
        r.logical = Eval(n.args[0], ctx).logical || Eval(n.args[1], ctx).logical;
        return r;
    case Op::Func:
        EvalFunc(n, ctx);
        return r;
    default:
        break;
    }
    // From here on only binary operators remain. Both sides are evaluated before the operator is
    // looked at, and each result stays in its own child node.
    const Value& a = Eval(n.args[0], ctx);
    const Value& b = Eval(n.args[1], ctx);
    r.type = n.type;
    // Read on each evaluation, so a change of the setting takes effect without compiling again.
    bool exact = EngineSettings().exact;
    switch (n.op) {
    case Op::Add:
        if (n.type == ValueType::Char) {
            // `a` and `b` point into other nodes or the record, never into n.buf.
            n.buf.assign(a.text.data(), a.text.size());
            n.buf.append(b.text.data(), b.text.size());
            r.text = n.buf;
        } else if (n.type == ValueType::Date) {
            // The compile check lets the date stand on either side, so the operand types decide
            // which one holds the days.
            double days = a.type == ValueType::Date ? b.number : a.number;
            Date base = a.type == ValueType::Date ? a.date : b.date;
            // An empty date stays empty whatever is added to it, and a fraction of a day is cut
            // off.
            double v = base == 0 ? 0 : base + std::trunc(days);
            // The range is tested on the double before the cast, so a huge or NaN day count yields
            // the empty date instead of an undefined conversion.
            r.date = v > 0 && v < 5373484 ? static_cast<Date>(v) : 0;
        } else {
            r.number = a.number + b.number;
        }
        return r;
    case Op::Sub:
        if (n.type == ValueType::Char) {
            // The left text's trailing blanks move to the end, so the total length stays the sum
            // of both: "AB  " - "CD" gives "ABCD  ".
            std::string_view left = TrimRight(a.text);
            n.buf.assign(left.data(), left.size());
            n.buf.append(b.text.data(), b.text.size());
            n.buf.append(a.text.size() - left.size(), ' ');
            r.text = n.buf;
        } else if (n.type == ValueType::Date) {
            double v = a.date == 0 ? 0 : a.date - std::trunc(b.number);
            r.date = v > 0 && v < 5373484 ? static_cast<Date>(v) : 0;
        } else if (a.type == ValueType::Date) {
            r.number = double(a.date) - double(b.date);
        } else {
            r.number = a.number - b.number;
        }
        return r;
    case Op::Mul:
        r.number = a.number * b.number;
        return r;
    case Op::Div:
        // Division by zero gives 0 rather than infinity, and the remainder below does the same, so
        // a record with a zero divisor still has an ordinary number as its result.
        r.number = b.number == 0 ? 0 : a.number / b.number;
        return r;
    case Op::Mod:
        r.number = b.number == 0 ? 0 : std::fmod(a.number, b.number);
        return r;
    case Op::Pow: {
        double v = std::pow(a.number, b.number);
        r.number = std::isfinite(v) ? v : 0;
        return r;
    }
    case Op::Eq:
        r.logical = CompareValues(a, b, exact) == 0;
        return r;
    case Op::ExactEq:
        // For text this is plain byte equality, length included: "AB" == "AB " is false, although
        // = takes the two as equal because trailing blanks don't count there.
        r.logical = a.type == ValueType::Char ? a.text == b.text : CompareValues(a, b, true) == 0;
        return r;
    case Op::Ne:
        r.logical = CompareValues(a, b, exact) != 0;
        return r;
    case Op::Lt:
        r.logical = CompareValues(a, b, exact) < 0;
        return r;
    case Op::Gt:
        r.logical = CompareValues(a, b, exact) > 0;
        return r;
    case Op::Le:
        r.logical = CompareValues(a, b, exact) <= 0;
        return r;
    case Op::Ge:
        r.logical = CompareValues(a, b, exact) >= 0;
        return r;
    case Op::Contains:
        // The left text is looked for inside the right one. An empty left side is answered with
        // false, where find alone would report a match.
        r.logical = !a.text.empty() && b.text.find(a.text) != std::string_view::npos;
        return r;
    default:
        return r;
    }
}

std::string UpperBytes(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = UpperByte(c);
    return out;
}

// Orders two texts by unsigned byte value and answers -1, 0 or 1. The shorter one counts as if
// filled up with blanks, so AB and AB followed by blanks are equal.
int CompareText(std::string_view left, std::string_view right, bool exact) {
    // In non-exact mode the right side sets the length, so the comparison isn't symmetric: "ABC"
    // against "AB" gives 0, while "AB" against "ABC" gives -1.
    if (!exact && left.size() > right.size()) left = left.substr(0, right.size());
    size_t n = std::min(left.size(), right.size());
    if (n) {
        int c = std::memcmp(left.data(), right.data(), n);
        if (c != 0) return c < 0 ? -1 : 1;
    }
    // The longer one's rest against blanks: trailing blanks do not count.
    if (left.size() > n) {
        // The first byte that isn't a blank decides, and it may sort either way: a letter makes
        // the longer text greater, a tab makes it smaller.
        for (size_t i = n; i < left.size(); ++i)
            if (left[i] != ' ') return static_cast<unsigned char>(left[i]) > ' ' ? 1 : -1;
    } else if (right.size() > n) {
        for (size_t i = n; i < right.size(); ++i)
            if (right[i] != ' ') return static_cast<unsigned char>(right[i]) > ' ' ? -1 : 1;
    }
    return 0;
}

Expression::Expression() : d_(std::make_unique<Impl>()) {}
Expression::~Expression() = default;
// Moving hands over the Impl pointer and leaves the nodes where they are, so the text views inside
// them stay valid. The source is left with a null d_, which is why the accessors test it and
// Compile makes a new Impl.
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;

// Replaces whatever was compiled before. The nodes keep offsets and widths from the given fields,
// so the result fits only records of that layout, but the field list itself may go away after the
// call. A failure leaves the expression invalid, with the message and position kept for the
// caller.
Status Expression::Compile(std::string_view text, std::span<const FieldInfo> fields) {
    if (!d_) d_ = std::make_unique<Impl>();
    Impl& d = *d_;
    d.text.assign(text);
    d.nodes.clear();
    d.valid = false;
    d.error.clear();
    d.errorPos = 0;
    d.status = Status::Ok;
    d.fields = fields;
    // Must follow the assignment of d.text, because tokens are views into the stored copy and not
    // into the caller's text.
    d.src = d.text;
    d.pos = 0;
    d.depth = 0;
    uint32_t root = 0;
    bool ok = d.Next();
    if (ok && d.tok.kind == Token::End) ok = d.Fail(Status::SyntaxError, "식이 비어 있습니다.", 0);
    ok = ok && d.ParseOr(root);
    // ParseOr stops at the first token it can't use, so leftover text as in "F_A F_B" has to be
    // caught here.
    if (ok && d.tok.kind != Token::End)
        ok = d.Fail(Status::SyntaxError, "식이 틀렸습니다.", d.tok.pos);
    // Drops the views that only parsing needs; the field list belongs to the caller and may not
    // outlive this call.
    d.fields = {};
    d.src = {};
    if (!ok) {
        // A failed parse can leave nodes without a usable root, so none are kept.
        d.nodes.clear();
        return d.status == Status::Ok ? Status::SyntaxError : d.status;
    }
    d.root = root;
    d.valid = true;
    // Both scans need the final nodes and root, so they run only after the whole text has been
    // accepted.
    d.FindReads();
    d.FindJoined();
    // Make constant texts point at their own storage once and for all.
    for (Node& n : d.nodes)
        if (n.op == Op::Const && n.type == ValueType::Char) {
            n.value.type = ValueType::Char;
            n.value.text = n.buf;
        }
    return Status::Ok;
}

bool Expression::Valid() const {
    return d_ && d_->valid;
}

const std::string& Expression::Text() const {
    static const std::string empty;
    return d_ ? d_->text : empty;
}

ValueType Expression::Type() const {
    return Valid() ? d_->nodes[d_->root].type : ValueType::Nil;
}

const std::string& Expression::ErrorMessage() const {
    static const std::string empty;
    return d_ ? d_->error : empty;
}

size_t Expression::ErrorPosition() const {
    return d_ ? d_->errorPos : 0;
}

// The result refers to storage inside the expression or, for a plain C field, to the record, so a
// caller must copy what it needs before the next evaluation. As evaluation writes to the nodes,
// one Expression can't be evaluated by two threads at once.
const Value& Expression::Evaluate(const RecordContext& ctx) {
    static const Value nil;
    if (!Valid()) return nil;
    // The shortcut reads the record directly, so a call without one has to go through Eval, which
    // treats its fields as empty.
    if (!d_->joined.empty() && ctx.record) return d_->EvalJoined(ctx.record);
    return d_->Eval(d_->root, ctx);
}

const Value& Expression::Evaluate(const Table& table) {
    return Evaluate(RecordContext{table.Record(), table.RecNo()});
}

// Tells whether two record images give the same result, by comparing just the bytes the expression
// reads. True holds for images evaluated under the same record number and settings, which aren't
// compared. False means only that the result may differ.
bool Expression::SameInputs(const char* a, const char* b) const {
    if (!Valid() || d_->readsOutside) return false;
    for (const auto& [offset, length] : d_->reads)
        if (std::memcmp(a + offset, b + offset, length) != 0) return false;
    return true;
}

// Builds a key without touching the nodes, which is why it can be const. On false, out is not
// written and the caller has to evaluate the expression instead.
bool Expression::JoinedKey(const char* record, char* out, size_t length) const {
    if (!Valid() || d_->joined.empty()) return false;
    CopyJoined(d_->joined, record, out, length);
    return true;
}

// Empty both for an invalid expression and for one that isn't a plain concatenation of C fields.
Expression::Spans Expression::JoinedFields() const {
    if (!Valid()) return {};
    return d_->joined;
}

// Only a logical true counts: a nonzero number or a filled text answers false.
bool Expression::IsTrue(const RecordContext& ctx) {
    const Value& v = Evaluate(ctx);
    return v.type == ValueType::Logical && v.logical;
}

// Finds the width by evaluating once, so a text result is measured as it comes out for this
// record. A function whose length depends on the content, such as TRIM, gives the length for the
// record passed in and not a maximum.
size_t Expression::ResultWidth(const char* blankRecord) {
    const Value& v = Evaluate(RecordContext{blankRecord, 0});
    switch (v.type) {
    case ValueType::Char:
        return v.text.size();
    case ValueType::Date:
    case ValueType::Number:
        return 8;
    case ValueType::Logical:
        return 1;
    default:
        return 0;
    }
}

} // namespace vyn::xbase
