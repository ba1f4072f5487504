#pragma once
// The calculation-basis memo language: cutting a memo line into statements
// and translating each statement into plain evaluator statements (a target
// name, an expression and further targets), ready for the memo interpreter
// (costmemo.h).
//
// A line may hold several statements separated by commas; each may carry
// quoted labels ('...'), tilde references (~A0012.L~), brace groups
// ({L = 2*3}, {?}), a rounding clause ("=?" or an explicit RND/CUT call with
// "?" for the value) with a tail naming where the value also goes (MA+,
// LA_ ...), square-bracket vectors standing for the three cost parts, ranges
// (A1..3) and "@" part sums. Everything here is pure text work: no table and
// no evaluator is touched.
//
// The take-off memo of a quantity code (`takeoff` below) is the same language
// narrowed to one value: no level or vector lines, tilde markers and "@"
// stand for QTY, a tail beginning with QTY cuts to the memo picture, and
// targets are plain names, ranges, internal names or accumulations.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vyn {

// Control characters of internal names and joined lists; a user never types
// them.
inline constexpr char kMemoSep1 = '\x01';
inline constexpr char kMemoSep2 = '\x02';
inline constexpr char kMemoSep3 = '\x03';

// The memo error of a syntax failure.
inline constexpr int kMemoSyntaxError = 99;
// The memo error of a formula nested deeper than the evaluator takes.
inline constexpr int kMemoNestingError = 96;

// One entry of the statement table.
struct MemoStatement {
    std::string target;  // may be empty: the anonymous internal name is used
    std::string expr;    // evaluator expression
    std::string further; // further targets joined by kMemoSep1
    friend bool operator==(const MemoStatement&, const MemoStatement&) = default;
};

// What a line is.
enum class MemoLineKind {
    Empty,     // nothing to evaluate (blank or only a comment)
    Rule,      // "-"
    Separator, // "." or "@"
    Statement, // an ordinary line
    Part,      // begins with "."
    Level,     // begins with ">", ">>" or ">>>"
};

struct MemoLineInfo {
    MemoLineKind kind = MemoLineKind::Empty;
    int level = 0;        // 1 to 3 for a level line
    bool listing = false; // "[" in the first column, or a part line
    std::string text;     // the statements of the line (marks and comment removed)
};

// A statement as it is evaluated: what GetMemoStatement answers for it.
struct CheckedStatement {
    bool ok = false;
    bool isRange = false;
    std::string target, expression;
};

// The statement table of a translated line with GetMemoStatement's answer
// for each statement.
struct MemoLineStatements {
    std::vector<MemoStatement> statements;
    std::vector<CheckedStatement> checked;
};

// Classifies a memo line as written and takes its statements out. A
// take-off line has no level and no "[" listing mark.
MemoLineInfo ClassifyMemoLine(const std::string& line, bool takeoff = false);

struct MemoTranslator;

// One line's translation as a caller that translates the same line again and
// again keeps it (a memo runs for every row that holds it): the settings and
// text it was made for and what it left in the translator. TranslateLine with
// a hint compares the settings instead of looking the line up.
class MemoLineHint {
private:
    friend struct MemoTranslator;
    bool set_ = false;
    // In.
    int lineNo_ = 0, priceDec_ = 0, amountDec_ = 0;
    bool listing_ = false, takeoff_ = false;
    std::string picture_, listedKeys_, text_;
    // Out.
    bool ok_ = false, parenParts_ = false;
    std::shared_ptr<const MemoLineStatements> table_;
    std::string pictureOut_, listedKeysOut_;
    bool samePicture_ = false, sameKeys_ = false; // out as in
    int statementNo_ = 0, nameCounter_ = 0;
};

// The settings a translation works with, and what it changes.
// CostMemoRun::Reset (calc/costmemorun.h) sets every member back: keep it
// in step when one is added.
struct MemoTranslator {
    // In: where the line is and the decimals parts are cut to (for an
    // equipment code the equipment decimals).
    int lineNo = 0; // zero-based
    int priceDec = 0;
    int amountDec = 0;
    bool listing = false; // the line's listing flag
    bool takeoff = false; // a take-off memo (one value, QTY references)
    // In and out: the memo picture and the listed-statement keys.
    std::string picture = "9.9R";
    std::string listedKeys = "\\";
    // Listing mode: the text shown in place of a brace group, given the
    // group's internal name, its picture and the name it assigns.
    std::function<std::string(const std::string& internalName, const std::string& picture,
                              const std::string& userName)>
        groupValue;
    // Out: whether a rounding tail was written in parentheses.
    bool parenParts = false;
    // The statement table of the last line: TranslateLine's is shared with
    // the translation it keeps (kept), a fresh translation's is made in
    // `statements` (kept null, no answers worked out).
    std::vector<MemoStatement> statements;
    std::shared_ptr<const MemoLineStatements> kept;
    const std::vector<MemoStatement>& Statements() const {
        return kept ? kept->statements : statements;
    }

    // Translates the statements of one line (the text of ClassifyMemoLine).
    // False on a syntax failure (memo error 99); the statements appended
    // before it stay.
    bool TranslateLine(const std::string& text);
    // The same, taking the hint's translation when it was made for these
    // settings and this text, else translating and keeping the result in it.
    bool TranslateLine(const std::string& text, MemoLineHint& hint);
    // The same without the kept translations of earlier lines.
    bool TranslateLineAfresh(const std::string& text);

    // The pieces, for the listing and the tests.
    int statementNo = 0;
    int nameCounter = 0;
    std::string MakeInternalName();
    bool TranslateStatement(std::string stmt);
    bool WrapReferenceCalls(std::string& stmt, bool listingMode);
    bool ExtractQuotedLabels(std::string& stmt);
    void TranslateMemoStatement(std::string stmt);
    std::string TranslateBraceGroup(const std::string& content);
    std::string ListBraceGroup(const std::string& content);
    // One statement per part MA, LA, EQ; `clause` holds "?" for the value.
    void ExpandPartVectors(std::string target, std::string expr, std::string clause,
                           std::vector<std::string> tails, bool hadClause);
    void AddMemoStatement(const std::string& target, const std::string& expr,
                          const std::vector<std::string>& further);
};

// Decimal count of a number picture (characters after its first ".") and
// whether it truncates (it holds "C").
int PictureDecimals(const std::string& picture);
bool PictureCuts(const std::string& picture);

// Cuts the first statement off the line at the first comma outside quotes,
// parentheses and braces. False when the line holds commas, none qualifies
// and its single quotes are unpaired.
bool NextMemoStatement(std::string& line, std::string& stmt);
// ~CODE~, ~CODE.L~ ... become TOT("CODE"), LA("CODE") ...; false on an
// unmatched "~" or a suffix other than letters. In a take-off memo the whole
// marker text becomes the argument of QTY (~T-01.WALL~ is QTY("T-01.WALL")).
bool ConvertTildeRefs(std::string& stmt, bool takeoff = false);
// Target (before the first top-level "=", trimmed and upper-cased) and
// expression (after the last top-level "=", trimmed).
void SplitAssignment(const std::string& text, std::string& target, std::string& expr);
bool IsPlainVariableName(const std::string& name);
// Expands ranges (A1..3, @1..3) and "@" references ("@" sums MA, LA and EQ,
// in a take-off memo it stands for QTY).
std::string ExpandMemoRanges(const std::string& text, bool takeoff = false);
// Position of the parenthesis closing the first "(" at or after `from`
// (nesting counted); npos when there is none.
size_t FindClosingBracket(const std::string& text, size_t from = 0);
// The target read back at evaluation time: upper-cased, blanks removed,
// ranges expanded. False (memo error 99) for a target no statement may have.
bool CheckMemoTarget(std::string& target, bool& isRange, bool takeoff = false);
// Statement n of the translator's table as it is evaluated: the target
// checked by CheckMemoTarget (isRange for a range written out) and the
// expression with its ranges and "@" references written out. False (memo
// error 99) for a target no statement may have or an n beyond the table.
bool GetMemoStatement(const MemoTranslator& tr, size_t n, std::string& target,
                      std::string& expression, bool& isRange);
// The same answer in place: statement n as it is evaluated (ok false for a
// target no statement may have), worked out into `scratch` when the
// translation keeps none; nullptr for an n beyond the table.
const CheckedStatement* CheckedMemoStatement(const MemoTranslator& tr, size_t n,
                                             CheckedStatement& scratch);

} // namespace vyn
