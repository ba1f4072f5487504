#include "calc/memotranslate.h"

#include <array>
#include <charconv>
#include <string_view>
#include <unordered_map>

#include "calc/blankview.h"
#include "calc/vqmacro.h"
#include "core/utils.h"

namespace vyn {

namespace {

// Brace groups nested deeper than this are refused as a syntax failure.
constexpr int kMaxBraceDepth = 64;

constexpr std::string_view kPartPieces = "\\LA_\\MA_\\EQ_\\TOT_\\";
constexpr std::string_view kTailParts =
    "\\LA\\MA\\EQ\\LA_\\MA_\\EQ_\\LA+\\MA+\\EQ+\\LA_+\\MA_+\\EQ_+";
constexpr std::string_view kTailQuantity = "\\QTY\\QTY+";
constexpr std::array<std::string_view, 11> kValueCalls = {
    "LA()", "MA()", "EQ()", "LA_()", "MA_()", "EQ_()", "TOT()", "TOT_()", "QTY()", "OP()", "INC()"};
constexpr std::array<const char*, 3> kParts = {"MA", "LA", "EQ"};

bool StartsWith(std::string_view s, std::string_view p) {
    return s.size() >= p.size() && s.compare(0, p.size(), p) == 0;
}
bool EndsWith(std::string_view s, std::string_view p) {
    return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}
bool Contains(std::string_view s, std::string_view p) {
    return s.find(p) != std::string_view::npos;
}

// A non-empty piece of "\LA_\MA_\EQ_\TOT_\" (LA, MA_, TOT ...).
bool IsPartPiece(const std::string& target) {
    return !target.empty() && Contains(kPartPieces, target);
}

// Every occurrence of `what` (ASCII letters without regard to case) replaced.
std::string ReplaceNoCase(const std::string& text, const std::string& what, const std::string& by) {
    const std::string upper = MacroUpper(text);
    const std::string key = MacroUpper(what);
    std::string out;
    size_t pos = 0;
    for (size_t p = upper.find(key); p != std::string::npos; p = upper.find(key, pos)) {
        out.append(text, pos, p - pos);
        out += by;
        pos = p + key.size();
    }
    out.append(text, pos, std::string::npos);
    return out;
}

std::string RoundTemplate(const std::string& picture) {
    return std::string(PictureCuts(picture) ? "CUT(?," : "RND(?,") +
           std::to_string(PictureDecimals(picture)) + ")";
}

// The expression is itself a RND, CUT, ROUND or CUTOFF call whose first
// argument is not "?".
bool IsRoundingCall(const std::string& expr) {
    const std::string t = MacroUpper(Trim(expr));
    for (const char* name : {"RND(", "CUT(", "ROUND(", "CUTOFF("}) {
        if (!StartsWith(t, name)) continue;
        if (FindClosingBracket(t) != t.size() - 1) return false;
        size_t open = t.find('(');
        int depth = 0;
        size_t end = open + 1;
        for (; end < t.size() - 1; ++end) {
            if (t[end] == '(') ++depth;
            if (t[end] == ')') --depth;
            if (t[end] == ',' && depth == 0) break;
        }
        return Trim(t.substr(open + 1, end - open - 1)) != "?";
    }
    return false;
}

std::string DefaultRoundingClause(const std::string& expr, const std::string& clause,
                                  const std::string& tmpl) {
    return clause == "?" && !IsRoundingCall(expr) ? tmpl : std::string("?");
}

// "[x]" becomes "__x"; in an expression "[]" becomes "__()" and every TOT of
// an expression holding "TOT(" the placeholder.
std::string ConvertPartBrackets(const std::string& s, bool expression) {
    std::string t = s;
    if (expression && Contains(MacroUpper(t), "TOT(")) t = ReplaceNoCase(t, "TOT", "__");
    std::string out;
    size_t pos = 0;
    for (;;) {
        size_t a = t.find('[', pos);
        size_t b = a == std::string::npos ? a : t.find(']', a + 1);
        if (b == std::string::npos) break;
        out.append(t, pos, a - pos);
        std::string inner = t.substr(a + 1, b - a - 1);
        out += "__";
        out += (expression && inner.empty()) ? std::string("()") : inner;
        pos = b + 1;
    }
    out.append(t, pos, std::string::npos);
    return out;
}

int RangeOrder(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    char u = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
    if (u >= 'A' && u <= 'Z') return u - 'A' + 10;
    return -1;
}

std::vector<std::string> ExpandRangeChars(char x, char y) {
    int a = RangeOrder(x), b = RangeOrder(y);
    if (a < 0 || b < 0) return {"!#"};
    std::vector<std::string> out;
    int step = a <= b ? 1 : -1;
    for (int v = a;; v += step) {
        out.emplace_back(1, v < 10 ? char('0' + v) : char('A' + v - 10));
        if (v == b) break;
    }
    return out;
}

bool IsRangeDelimiter(char c) {
    return Contains("=()*+-/%&^<>@", std::string_view(&c, 1));
}

bool IsAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// NextMemoStatement on a position of the line.
bool NextStatementAt(const std::string& line, size_t& pos, std::string& stmt) {
    bool sq = false, dq = false, anyComma = false;
    int paren = 0, brace = 0;
    for (size_t i = pos; i < line.size(); ++i) {
        const char c = line[i];
        if (sq) {
            if (c == '\'') sq = false;
            continue;
        }
        if (dq) {
            if (c == '"') dq = false;
            continue;
        }
        switch (c) {
        case '\'':
            sq = true;
            break;
        case '"':
            dq = true;
            break;
        case '(':
            ++paren;
            break;
        case ')':
            --paren;
            break;
        case '{':
            ++brace;
            break;
        case '}':
            --brace;
            break;
        case ',':
            anyComma = true;
            if (paren <= 0 && brace <= 0) {
                stmt = line.substr(pos, i - pos);
                pos = i + 1;
                return true;
            }
            break;
        default:
            break;
        }
    }
    if (anyComma) {
        size_t quotes = 0;
        for (size_t i = pos; i < line.size(); ++i)
            quotes += line[i] == '\'';
        if (quotes % 2 != 0) return false;
    }
    stmt = line.substr(pos);
    pos = line.size();
    return true;
}

} // namespace

int PictureDecimals(const std::string& picture) {
    size_t dot = picture.find('.');
    return dot == std::string::npos ? 0 : int(picture.size() - dot - 1);
}

bool PictureCuts(const std::string& picture) {
    return Contains(picture, "C");
}

bool NextMemoStatement(std::string& line, std::string& stmt) {
    size_t pos = 0;
    if (!NextStatementAt(line, pos, stmt)) return false;
    line.erase(0, pos);
    return true;
}

bool ConvertTildeRefs(std::string& stmt, bool takeoff) {
    if (stmt.find('~') == std::string::npos) return true; // nothing to convert
    std::string out;
    size_t pos = 0;
    for (;;) {
        size_t a = stmt.find('~', pos);
        if (a == std::string::npos) break;
        size_t b = stmt.find('~', a + 1);
        if (b == std::string::npos) return false;
        const std::string inner = Trim(stmt.substr(a + 1, b - a - 1));
        std::string fn = takeoff ? "QTY" : "TOT", code;
        size_t dot = inner.find('.');
        if (inner.empty() || inner == ".") {
            code.clear();
        } else if (takeoff) {
            code = inner;
        } else if (dot != std::string::npos) {
            code = Trim(inner.substr(0, dot));
            const std::string suffix = inner.substr(dot + 1);
            if (!IsLettersOnly(suffix)) return false;
            const char c = suffix.empty() ? ' ' : suffix[0];
            fn = (c == 'L' || c == 'l')   ? "LA"
                 : (c == 'M' || c == 'm') ? "MA"
                 : (c == 'E' || c == 'e') ? "EQ"
                                          : "TOT";
        } else {
            code = inner;
        }
        out.append(stmt, pos, a - pos);
        out += fn + "(\"" + code + "\")";
        pos = b + 1;
    }
    out.append(stmt, pos, std::string::npos);
    stmt = std::move(out);
    return true;
}

void SplitAssignment(const std::string& text, std::string& target, std::string& expr) {
    size_t first = std::string::npos, last = std::string::npos;
    int depth = 0;
    bool dq = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (dq) {
            if (c == '"') dq = false;
            continue;
        }
        if (c == '"')
            dq = true;
        else if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        else if (c == '=' && depth == 0) {
            if (first == std::string::npos) first = i;
            last = i;
        }
    }
    if (first == std::string::npos) {
        target.clear();
        expr = Trim(text);
        return;
    }
    target = MacroUpper(Trim(text.substr(0, first)));
    expr = Trim(text.substr(last + 1));
}

bool IsPlainVariableName(const std::string& name) {
    if (!IsAsciiLetter(name)) return false;
    return name.find_first_of("=.()*+-/%&^<>@") == std::string::npos;
}

size_t FindClosingBracket(const std::string& text, size_t from) {
    size_t open = text.find('(', from);
    if (open == std::string::npos) return open;
    int depth = 0;
    for (size_t i = open; i < text.size(); ++i) {
        if (text[i] == '(') ++depth;
        if (text[i] == ')' && --depth == 0) return i;
    }
    return std::string::npos;
}

std::string ExpandMemoRanges(const std::string& text, bool takeoff) {
    std::string out;
    size_t pos = 0;
    for (size_t p = text.find("..", pos); p != std::string::npos; p = text.find("..", pos)) {
        if (p == 0 || p < pos + 1 || p + 2 >= text.size()) {
            out.append(text, pos, p + 2 - pos);
            pos = p + 2;
            continue;
        }
        const char x = text[p - 1], y = text[p + 2];
        size_t s = p - 1;
        while (s > pos && !IsRangeDelimiter(text[s - 1]))
            --s;
        const std::string prefix = text.substr(s, p - 1 - s);
        const bool at = s > pos && text[s - 1] == '@';
        const std::vector<std::string> chars = ExpandRangeChars(x, y);
        out.append(text, pos, (at ? s - 1 : s) - pos);
        out += '(';
        bool firstName = true;
        const std::vector<const char*> parts = !at ? std::vector<const char*>{""}
                                               : takeoff
                                                   ? std::vector<const char*>{"QTY"}
                                                   : std::vector<const char*>{"MA", "LA", "EQ"};
        for (const char* part : parts) {
            for (const std::string& c : chars) {
                if (!firstName) out += '+';
                out += part + prefix + c;
                firstName = false;
            }
        }
        out += ')';
        pos = p + 3;
    }
    out.append(text, pos, std::string::npos);
    size_t at = out.find('@');
    if (at != std::string::npos) {
        if (at + 1 < out.size() && IsAlnum(out[at + 1])) {
            const char c = out[at + 1];
            out.replace(at, 2,
                        takeoff ? std::string("(QTY") + c + ")"
                                : std::string("(MA") + c + "+LA" + c + "+EQ" + c + ")");
        } else {
            out.replace(at, 1, takeoff ? "QTY()" : "TOT()");
        }
    }
    return out;
}

bool CheckMemoTarget(std::string& target, bool& isRange, bool takeoff) {
    std::string t = MacroUpper(target);
    isRange = Contains(t, "..");
    if (isRange) {
        t = ExpandMemoRanges(t, takeoff);
    } else if (!IsPlainVariableName(t) && !StartsWith(t, std::string("A") + kMemoSep2) &&
               !EndsWith(t, "+") && (takeoff || !IsPartPiece(t))) {
        return false;
    }
    target = RemoveSpaces(t);
    return true;
}

namespace {

CheckedStatement CheckStatement(const MemoStatement& s, bool takeoff) {
    CheckedStatement c;
    c.target = s.target;
    c.ok = CheckMemoTarget(c.target, c.isRange, takeoff);
    if (!c.ok) return c;
    c.expression = s.expr;
    if (Contains(c.expression, "..") || Contains(c.expression, "@"))
        c.expression = ExpandMemoRanges(c.expression, takeoff);
    return c;
}

} // namespace

const CheckedStatement* CheckedMemoStatement(const MemoTranslator& tr, size_t n,
                                             CheckedStatement& scratch) {
    if (tr.kept) return n < tr.kept->checked.size() ? &tr.kept->checked[n] : nullptr;
    if (n >= tr.statements.size()) return nullptr;
    scratch = CheckStatement(tr.statements[n], tr.takeoff);
    return &scratch;
}

bool GetMemoStatement(const MemoTranslator& tr, size_t n, std::string& target,
                      std::string& expression, bool& isRange) {
    isRange = false;
    CheckedStatement worked;
    const CheckedStatement* c = CheckedMemoStatement(tr, n, worked);
    if (c == nullptr) return false;
    target = c->target;
    isRange = c->isRange;
    if (!c->ok) return false;
    expression = c->expression;
    return true;
}

MemoLineInfo ClassifyMemoLine(const std::string& line, bool takeoff) {
    MemoLineInfo info;
    std::string_view t = TrimmedRightView(line);
    if (TrimmedLeftView(t) == "-") {
        info.kind = MemoLineKind::Rule;
        return info;
    }
    info.listing = !takeoff && !t.empty() && t[0] == '[';
    t = TrimmedLeftView(t);
    if (t == "." || t == "@") {
        info.kind = MemoLineKind::Separator;
        return info;
    }
    info.kind = MemoLineKind::Statement;
    if (!takeoff && !t.empty() && t[0] == '>') {
        info.kind = MemoLineKind::Level;
        while (info.level < 3 && !t.empty() && t[0] == '>') {
            ++info.level;
            t = TrimmedLeftView(t.substr(1));
        }
    } else if (!t.empty() && t[0] == '.') {
        info.kind = MemoLineKind::Part;
        info.listing = true;
        t = TrimmedLeftView(t.substr(1));
        if (!t.empty() && t[0] == '/') t.remove_prefix(t.size() >= 2 ? 2 : 1);
    }
    t = t.substr(0, t.find(';'));
    info.text.assign(t.data(), t.size());
    if (TrimmedLeftView(t).empty() && info.kind != MemoLineKind::Level)
        info.kind = MemoLineKind::Empty;
    return info;
}

std::string MemoTranslator::MakeInternalName() {
    return std::string("A") + kMemoSep2 + std::to_string(lineNo) + "_" +
           std::to_string(statementNo) + "_" + std::to_string(nameCounter++);
}

void MemoTranslator::AddMemoStatement(const std::string& target, const std::string& expr,
                                      const std::vector<std::string>& further) {
    MemoStatement s;
    s.target = target.empty() ? std::string("A") + kMemoSep2 + "A" : target;
    s.expr = expr;
    for (const std::string& f : further) {
        if (f.empty()) continue;
        if (!s.further.empty()) s.further += kMemoSep1;
        s.further += f;
    }
    statements.push_back(std::move(s));
}

namespace {

// What translating a line left in the translator. A memo's lines come back
// with every run of it (a whole-project calculation runs the memos of every
// item; analyses share lines), and the translation is text work that depends
// only on the line and the translator's settings, so a line translated again
// with the same settings takes the kept result.
struct TranslatedLine {
    bool ok = false;
    std::shared_ptr<const MemoLineStatements> table;
    bool parenParts = false;
    std::string picture, listedKeys;
    int statementNo = 0, nameCounter = 0;
};

constexpr size_t kMaxTranslatedLines = 4096;

std::unordered_map<std::string, TranslatedLine>& TranslatedLines() {
    thread_local std::unordered_map<std::string, TranslatedLine> lines;
    return lines;
}

// Every setting a translation reads, with the line.
// Written into `key`, whose buffer is kept from line to line.
void TranslationKey(const MemoTranslator& tr, const std::string& text, std::string& key) {
    char head[5 * 21 + 2];
    char* p = head;
    for (size_t n : {size_t(tr.lineNo), size_t(tr.priceDec), size_t(tr.amountDec),
                     tr.picture.size(), tr.listedKeys.size()}) {
        p = std::to_chars(p, head + sizeof head, n).ptr;
        *p++ = ',';
    }
    *p++ = tr.listing ? 'L' : '-';
    *p++ = tr.takeoff ? 'T' : '-';
    key.assign(head, size_t(p - head));
    key.append(tr.picture).append(tr.listedKeys).append(text);
}

} // namespace

bool MemoTranslator::TranslateLine(const std::string& text) {
    auto& lines = TranslatedLines();
    thread_local std::string key;
    TranslationKey(*this, text, key);
    if (auto it = lines.find(key); it != lines.end()) {
        const TranslatedLine& t = it->second;
        statements.clear();
        kept = t.table;
        parenParts = t.parenParts;
        picture = t.picture;
        listedKeys = t.listedKeys;
        statementNo = t.statementNo;
        nameCounter = t.nameCounter;
        return t.ok;
    }
    std::string newKey = key; // the translation below may translate again
    const bool ok = TranslateLineAfresh(text);
    auto table = std::make_shared<MemoLineStatements>();
    table->statements = std::move(statements);
    statements.clear();
    for (const MemoStatement& s : table->statements)
        table->checked.push_back(CheckStatement(s, takeoff));
    kept = table;
    if (lines.size() >= kMaxTranslatedLines) lines.clear();
    lines.emplace(std::move(newKey), TranslatedLine{ok, std::move(table), parenParts, picture,
                                                    listedKeys, statementNo, nameCounter});
    return ok;
}

bool MemoTranslator::TranslateLine(const std::string& text, MemoLineHint& hint) {
    MemoLineHint& h = hint;
    if (h.set_ && h.lineNo_ == lineNo && h.priceDec_ == priceDec && h.amountDec_ == amountDec &&
        h.listing_ == listing && h.takeoff_ == takeoff && h.picture_ == picture &&
        h.listedKeys_ == listedKeys && h.text_ == text) {
        statements.clear();
        if (kept != h.table_) kept = h.table_;
        parenParts = h.parenParts_;
        if (!h.samePicture_) picture = h.pictureOut_;
        if (!h.sameKeys_) listedKeys = h.listedKeysOut_;
        statementNo = h.statementNo_;
        nameCounter = h.nameCounter_;
        return h.ok_;
    }
    h.set_ = false;
    h.lineNo_ = lineNo, h.priceDec_ = priceDec, h.amountDec_ = amountDec;
    h.listing_ = listing, h.takeoff_ = takeoff;
    h.picture_ = picture, h.listedKeys_ = listedKeys, h.text_ = text;
    h.ok_ = TranslateLine(text);
    h.table_ = kept;
    h.parenParts_ = parenParts;
    h.pictureOut_ = picture, h.listedKeysOut_ = listedKeys;
    h.samePicture_ = h.pictureOut_ == h.picture_;
    h.sameKeys_ = h.listedKeysOut_ == h.listedKeys_;
    h.statementNo_ = statementNo, h.nameCounter_ = nameCounter;
    h.set_ = kept != nullptr;
    return h.ok_;
}

bool MemoTranslator::TranslateLineAfresh(const std::string& text) {
    statements.clear();
    kept.reset();
    statementNo = 0;
    parenParts = false;
    size_t pos = 0;
    while (pos < text.size()) {
        ++statementNo;
        nameCounter = 0;
        std::string stmt;
        if (!NextStatementAt(text, pos, stmt)) return false;
        if (!TranslateStatement(Trim(stmt))) return false;
    }
    return true;
}

bool MemoTranslator::TranslateStatement(std::string stmt) {
    if (!ConvertTildeRefs(stmt, takeoff)) return false;
    if (!WrapReferenceCalls(stmt, false)) return false;
    if (!ExtractQuotedLabels(stmt)) return false;
    if (Trim(stmt).empty()) return true;
    TranslateMemoStatement(stmt);
    return true;
}

bool MemoTranslator::WrapReferenceCalls(std::string& stmt, bool listingMode) {
    // Every value call ends with "()": a statement with neither that nor a
    // brace group is left as it is.
    if (stmt.find('{') == std::string::npos && stmt.find("()") == std::string::npos) return true;
    // Empty value references are brace groups of their own unless they stand
    // inside one already.
    for (std::string_view call : kValueCalls) {
        if (takeoff && call != "QTY()") continue;
        const std::string upper = MacroUpper(stmt);
        std::vector<size_t> wrap;
        size_t nextOpen = std::string::npos, nextClose = std::string::npos;
        for (size_t i = upper.size(); i-- > 0;) {
            if (upper[i] == '{') nextOpen = i;
            if (upper[i] == '}') nextClose = i;
            if (upper.compare(i, call.size(), call) == 0) {
                const bool inside = nextClose != std::string::npos &&
                                    (nextOpen == std::string::npos || nextClose < nextOpen);
                if (!inside) wrap.push_back(i);
            }
        }
        if (wrap.empty()) continue;
        std::string out;
        size_t pos = 0;
        for (size_t k = wrap.size(); k-- > 0;) {
            out.append(stmt, pos, wrap[k] - pos);
            out += '{';
            out.append(stmt, wrap[k], call.size());
            out += '}';
            pos = wrap[k] + call.size();
        }
        out.append(stmt, pos, std::string::npos);
        stmt = std::move(out);
    }
    // Brace groups, innermost first, from left to right.
    std::string out;
    std::vector<size_t> open;
    for (char c : stmt) {
        if (c == '{') {
            if (open.size() >= kMaxBraceDepth) return false;
            open.push_back(out.size());
            out += c;
        } else if (c == '}' && !open.empty()) {
            size_t start = open.back();
            open.pop_back();
            std::string content = out.substr(start + 1);
            out.resize(start);
            out +=
                listingMode && groupValue ? ListBraceGroup(content) : TranslateBraceGroup(content);
        } else {
            out += c;
        }
    }
    if (!open.empty()) return false;
    stmt = std::move(out);
    return true;
}

namespace {

// Splits "content, 'picture'" into the content and its upper-cased picture.
void SplitGroupPicture(std::string& content, std::string& picture) {
    picture.clear();
    if (content.empty() || content.back() != '\'') return;
    const size_t q2 = content.size() - 1;
    if (q2 == 0) return;
    const size_t q1 = content.rfind('\'', q2 - 1);
    if (q1 == std::string::npos) return;
    std::string before = TrimRight(content.substr(0, q1));
    if (before.empty() || before.back() != ',') return;
    picture = MacroUpper(content.substr(q1 + 1, q2 - q1 - 1));
    before.pop_back();
    content = before;
}

} // namespace

std::string MemoTranslator::TranslateBraceGroup(const std::string& group) {
    std::string content = group, picture;
    SplitGroupPicture(content, picture);
    const std::string pic = picture.empty() ? this->picture : picture;
    if (!TrimLeft(content).empty() && TrimLeft(content)[0] == '?') return RoundTemplate(pic);
    std::string name, expr;
    SplitAssignment(content, name, expr);
    if (name.empty() && IsPlainVariableName(Trim(content))) name = MacroUpper(Trim(content));
    if (!picture.empty()) {
        expr = std::string(PictureCuts(picture) ? "CUT(" : "RND(") + expr + "," +
               std::to_string(PictureDecimals(picture)) + ")";
    }
    if (takeoff || !Contains(content, "]")) {
        AddMemoStatement(MakeInternalName(), expr, {name});
        return "(" + expr + ")";
    }
    ExpandPartVectors(name, expr, "?", {}, false);
    return expr;
}

std::string MemoTranslator::ListBraceGroup(const std::string& group) {
    std::string content = group, picture;
    SplitGroupPicture(content, picture);
    if (!TrimLeft(content).empty() && TrimLeft(content)[0] == '?') return "?&" + picture + "&";
    std::string name, expr;
    SplitAssignment(content, name, expr);
    if (name.empty() && IsPlainVariableName(Trim(content))) name = MacroUpper(Trim(content));
    return groupValue(MakeInternalName(), picture.empty() ? this->picture : picture, name);
}

bool MemoTranslator::ExtractQuotedLabels(std::string& stmt) {
    size_t first = 0;
    while (first < stmt.size() && static_cast<unsigned char>(stmt[first]) <= ' ')
        ++first;
    if (first < stmt.size() && stmt[first] == '?') {
        const std::string lead = stmt.substr(first);
        size_t eq = lead.find('=');
        std::string pic = eq == std::string::npos ? std::string() : lead.substr(eq + 1);
        pic = ReplaceAll(ReplaceAll(pic, "\"", ""), "'", "");
        picture = Trim(pic);
        stmt.clear();
        return true;
    }
    if (stmt.find('\'') == std::string::npos) return true; // no label
    std::string out;
    size_t pos = 0;
    for (;;) {
        size_t a = stmt.find('\'', pos);
        if (a == std::string::npos) break;
        size_t b = stmt.find('\'', a + 1);
        if (b == std::string::npos) return false;
        out.append(stmt, pos, a - pos);
        size_t star = out.find_last_not_of(' ');
        size_t after = stmt.find_first_not_of(' ', b + 1);
        if (star != std::string::npos && out[star] == '*' && after != std::string::npos &&
            stmt[after] == '*') {
            out.erase(star, 1);
        }
        pos = b + 1;
    }
    out.append(stmt, pos, std::string::npos);
    stmt = std::move(out);
    return true;
}

void MemoTranslator::TranslateMemoStatement(std::string stmt) {
    std::string clause, tail;
    if (Contains(stmt, "?")) {
        const size_t e = stmt.rfind('=');
        const size_t p = stmt.rfind(')');
        const std::string fromE = e == std::string::npos ? stmt : stmt.substr(e);
        if (e != std::string::npos && Contains(RemoveSpaces(fromE), "=?")) {
            clause = "?";
            tail = MacroUpper(Trim(stmt.substr(stmt.rfind('?') + 1)));
            stmt.erase(e);
        } else if (e != std::string::npos && p != std::string::npos && p > e) {
            clause = Trim(stmt.substr(e + 1, p - e));
            tail = MacroUpper(Trim(stmt.substr(p + 1)));
            stmt.erase(e);
        }
    }
    // The tail: one or two further targets.
    std::vector<std::string> tails;
    if (!tail.empty()) {
        size_t colon = tail.find(':');
        std::string t1 = colon == std::string::npos ? tail : Trim(tail.substr(0, colon));
        if (StartsWith(t1, "((")) {
            parenParts = true;
            if (EndsWith(t1, "))"))
                t1 = t1.substr(1, t1.size() - 2);
            else if (EndsWith(t1, "))+"))
                t1 = t1.substr(1, t1.size() - 3) + "+";
        } else if (StartsWith(t1, "(")) {
            parenParts = true;
            if (EndsWith(t1, ")+"))
                t1 = t1.substr(1, t1.size() - 3) + "+";
            else
                t1 = t1.size() >= 2 ? t1.substr(1, t1.size() - 2) : std::string();
        }
        tails.push_back(t1);
        if (colon != std::string::npos) tails.push_back(Trim(tail.substr(colon + 1)));
        bool part = Contains(tail, "]");
        for (const std::string& t : tails) {
            if (takeoff)
                part = part || (!t.empty() && Contains(kTailQuantity, "\\" + t.substr(0, 3)));
            else
                part = part || (!t.empty() && Contains(kTailParts, "\\" + t.substr(0, 2)));
        }
        if (part) {
            const int dec = takeoff               ? PictureDecimals(picture)
                            : Contains(tail, "_") ? priceDec
                                                  : amountDec;
            clause = "CUT(?," + std::to_string(dec) + ")";
        }
    }
    std::string target, expr;
    SplitAssignment(stmt, target, expr);
    bool vector = !takeoff && (Contains(target, "]") || Contains(expr, "]"));
    for (const std::string& t : tails)
        vector = vector || (!takeoff && Contains(t, "]"));
    if (vector) {
        std::string c =
            clause.empty() || clause == "?"
                ? DefaultRoundingClause(expr, clause, "CUT(?," + std::to_string(amountDec) + ")")
                : clause;
        ExpandPartVectors(target, expr, c, tails, !clause.empty());
        return;
    }
    const std::string memoTemplate = RoundTemplate(picture);
    if (IsPlainVariableName(target) || Contains(target, "..") ||
        (!takeoff && IsPartPiece(target))) {
        std::string c = clause.empty() || clause == "?"
                            ? DefaultRoundingClause(expr, clause, memoTemplate)
                            : clause;
        std::vector<std::string> further;
        if (!clause.empty()) further.push_back(MakeInternalName());
        further.insert(further.end(), tails.begin(), tails.end());
        AddMemoStatement(target, ReplaceAll(c, "?", expr), further);
    } else if (!clause.empty()) {
        std::string c = clause == "?" ? DefaultRoundingClause(expr, clause, memoTemplate) : clause;
        AddMemoStatement(MakeInternalName(), ReplaceAll(c, "?", expr), tails);
    }
}

void MemoTranslator::ExpandPartVectors(std::string target, std::string expr, std::string clause,
                                       std::vector<std::string> tails, bool hadClause) {
    bool listed = listing;
    for (const std::string& t : tails)
        listed = listed || Contains(t, "]");
    target = ConvertPartBrackets(target, false);
    expr = ConvertPartBrackets(expr, true);
    for (std::string& t : tails)
        t = ConvertPartBrackets(t, false);
    const std::string value = ReplaceAll(clause, "?", expr);
    const std::string key = std::to_string(lineNo) + "_" + std::to_string(statementNo);
    if (hadClause && listed && !Contains(listedKeys, "\\" + key + "\\")) {
        listedKeys += key + "\\";
    }
    auto forPart = [](const std::string& s, const char* part, bool first) {
        if (s.empty()) return s;
        if (Contains(s, "__")) return ReplaceAll(s, "__", part);
        return first ? s : s + "+";
    };
    for (size_t i = 0; i < kParts.size(); ++i) {
        const char* part = kParts[i];
        const std::string internal = std::string("A") + kMemoSep2 + key + "_" + part;
        std::string t = forPart(target, part, i == 0);
        std::vector<std::string> further;
        if (t.empty())
            t = internal;
        else
            further.push_back(internal);
        for (const std::string& tail : tails)
            further.push_back(forPart(tail, part, i == 0));
        AddMemoStatement(t, ReplaceAll(value, "__", part), further);
    }
}

} // namespace vyn
