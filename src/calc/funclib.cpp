/*
 * Implements the functions that formulas can call, and the reading of date texts.
 * RegisterCommonFunctions enters the table of names into an evaluator, which then calls each
 * function with its arguments, counted from 1, and a result to fill in. Arguments pass through
 * shared conversions that throw MacroError, and functions throw it themselves for values out of
 * range. A wrong number of arguments throws nothing: the function returns with the result
 * untouched, except DATE, which ignores its arguments.
 */
#include "calc/funclib.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "calc/macronode.h"
#include "core/numfmt.h"
#include "core/utils.h"
#include "platform/cp949.h"

namespace vyn {

namespace {

using macro_detail::kMaxTextBytes;

// Conversions of arguments as functions make them: the empty value reads as
// 0, "" or false; a text that is no number fails with code 2.
double Num(const MacroValue& v) {
    double d;
    if (int e = macro_detail::ToNumber(v, d, true)) throw MacroError{e};
    return d;
}

int32_t Int(const MacroValue& v) {
    int32_t i;
    if (int e = macro_detail::ToInt32(v, i, true)) throw MacroError{e};
    return i;
}

std::string Text(const MacroValue& v) {
    return MacroValueText(v);
}

// Called before a text is built or grown, so that an oversized one is refused without taking the
// memory. A text of exactly kMaxTextBytes passes.
void CheckLength(size_t n) {
    if (n > kMaxTextBytes) throw MacroError{2};
}

// Comparison of two arguments by the operators' rules (the empty value fails).
int CompareArgs(const MacroValue& a, const MacroValue& b) {
    int c;
    if (int e = macro_detail::Compare(a, b, c)) throw MacroError{e};
    return c;
}

using Fn = void (*)(TVqMacro&, MacroArgs&, MacroValue&);

// ---- texts ----

void FnAllTrim(TVqMacro&, MacroArgs& a, MacroValue& r) {
    if (a.Count() != 1) return;
    // The empty value is an error here, whereas LTrim and RTrim read it as an empty text.
    if (a[1].IsEmpty()) throw MacroError{2};
    r = MacroValue::Text(Trim(Text(a[1])));
}

void FnLTrim(TVqMacro&, MacroArgs& a, MacroValue& r) {
    if (a.Count() != 1) return;
    std::string s = Text(a[1]);
    size_t b = 0;
    // Control characters go as well as blanks; RTrim removes blanks alone, so a trailing tab or
    // line end survives it.
    while (b < s.size() && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    r = MacroValue::Text(s.substr(b));
}

void FnRTrim(TVqMacro&, MacroArgs& a, MacroValue& r) {
    if (a.Count() != 1) return;
    std::string s = Text(a[1]);
    size_t e = s.size();
    while (e > 0 && s[e - 1] == ' ')
        --e;
    s.resize(e);
    r = MacroValue::Text(std::move(s));
}

void FnUpper(TVqMacro&, MacroArgs& a, MacroValue& r) {
    if (a.Count() != 1) return;
    r = MacroValue::Text(MacroUpper(Text(a[1])));
}

void FnLen(TVqMacro&, MacroArgs& a, MacroValue& r) {
    if (a.Count() != 1) return;
    // Lengths and positions in these functions are in bytes: a double-byte character counts as 2.
    r = MacroValue::Integer(int32_t(Text(a[1]).size()));
}

void FnAt(TVqMacro&, MacroArgs& a, MacroValue& r) {
    if (a.Count() != 2) return;
    std::string sub = Text(a[1]), s = Text(a[2]);
    // The text sought comes first: AT("b", "abc") gives 2. Positions start at 1, and 0 means not
    // found or nothing to look for.
    size_t p = sub.empty() ? std::string::npos : s.find(sub);
    r = MacroValue::Integer(p == std::string::npos ? 0 : int32_t(p + 1));
}

void FnRat(TVqMacro&, MacroArgs& a, MacroValue& r) {
    if (a.Count() != 2) return;
    r = MacroValue::Integer(LastPos(Text(a[1]), Text(a[2])));
}

void FnSubStr(TVqMacro&, MacroArgs& a, MacroValue& r) {
    int n = a.Count();
    if (n != 2 && n != 3) return;
    std::string s = Text(a[1]);
    int64_t start = Int(a[2]);
    // Without a length, 99999 bytes are asked for and substr stops at the end of the text. A start
    // below 1 becomes 1, so SUBSTR("abcdef", 0, 2) gives "ab".
    int64_t len = n == 3 ? Int(a[3]) : 99999;
    if (start < 1) start = 1;
    if (start > int64_t(s.size()) || len < 1) {
        r = MacroValue::Text("");
        return;
    }
    r = MacroValue::Text(s.substr(size_t(start - 1), size_t(len)));
}

void FnStuff(TVqMacro&, MacroArgs& a, MacroValue& r) {
    if (a.Count() != 4) return;
    std::string s = Text(a[1]);
    int64_t start = Int(a[2]);
    int64_t count = Int(a[3]);
    std::string ins = Text(a[4]);
    // STUFF("abcdef", 2, 3, "X") erases "bcd", leaving "aef", and inserts at 2 for "aXef". A start
    // outside the text erases nothing, yet the insertion still takes place, at the front or at the
    // end.
    if (count >= 1 && start >= 1 && start <= int64_t(s.size()))
        s.erase(size_t(start - 1), size_t(count));
    if (!ins.empty()) {
        int64_t at = start < 1 ? 1 : start;
        // Measured after the erasing, because the text may have become shorter than the start
        // position.
        if (at > int64_t(s.size()) + 1) at = int64_t(s.size()) + 1;
        CheckLength(s.size() + ins.size());
        s.insert(size_t(at - 1), ins);
    }
    r = MacroValue::Text(std::move(s));
}

void FnStrTran(TVqMacro&, MacroArgs& a, MacroValue& r) {
    if (a.Count() != 3) return;
    std::string s = Text(a[1]), from = Text(a[2]), to = Text(a[3]);
    // An empty search text must not reach the loop: the search would find the same position again
    // and again. A replacement that is no longer than the text sought cannot make the result grow.
    if (!from.empty() && to.size() > from.size()) {
        // Bound the grown text before building it.
        size_t hits = 0;
        for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + from.size()))
            ++hits;
        CheckLength(s.size() + hits * (to.size() - from.size()));
    }
    r = MacroValue::Text(ReplaceAll(s, from, to));
}

// Repeats the first character and not the whole text: REPLICATE("ab", 3) gives "aaa".
void FnReplicate(TVqMacro&, MacroArgs& a, MacroValue& r) {
    if (a.Count() != 2) return;
    std::string s = Text(a[1]);
    int32_t n = Int(a[2]);
    if (s.empty() || n < 1) {
        r = MacroValue::Text("");
        return;
    }
    // The first character: both bytes of a double-byte character.
    size_t w = IsLeadByte(static_cast<unsigned char>(s[0])) && s.size() > 1 ? 2 : 1;
    CheckLength(size_t(n) * w);
    std::string out;
    out.reserve(size_t(n) * w);
    for (int32_t i = 0; i < n; ++i)
        out.append(s, 0, w);
    r = MacroValue::Text(std::move(out));
}

void FnSpace(TVqMacro&, MacroArgs& a, MacroValue& r) {
    if (a.Count() != 1) return;
    int32_t n = Int(a[1]);
    // Checked only for a positive count, since a negative one would turn into a huge size_t.
    if (n > 0) CheckLength(size_t(n));
    r = MacroValue::Text(n > 0 ? std::string(size_t(n), ' ') : std::string());
}

void FnDelDot(TVqMacro&, MacroArgs& a, MacroValue& r) {
    if (a.Count() != 2) return;
    std::string s = Text(a[1]);
    r = MacroValue::Text(StripLeadingDots(s, Int(a[2])));
}

// ---- dates ----

void FnCtod(TVqMacro&, MacroArgs& a, MacroValue& r) {
    if (a.Count() != 1) return;
    double days;
    int e = MacroTextToDate(Text(a[1]), days);
    // A text whose length fits no date layout leaves the result untouched; one that has the length
    // but holds no real date is an error.
    if (e < 0) return;
    if (e > 0) throw MacroError{e};
    r = MacroValue::DateDays(days);
}

void FnDtoc(TVqMacro&, MacroArgs& a, MacroValue& r) {
    if (a.Count() != 1) return;
    // The range test that follows is written as a negation so that a NaN fails it too.
    double d = Num(a[1]);
    // Days of the years 1 to 9999.
    if (!(d >= -693593 && d < 2958466)) throw MacroError{2};
    r = MacroValue::Text(MacroDateText(d));
}

void FnDate(TVqMacro&, MacroArgs&, MacroValue& r) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    // Today by the machine's local time zone; tm_year counts from 1900 and tm_mon from 0.
    localtime_r(&now, &tm);
    r = MacroValue::FromDate(Date::FromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday));
}

// ---- choice and comparison ----

void FnIif(TVqMacro&, MacroArgs& a, MacroValue& r) {
    if (a.Count() != 3) return;
    bool c;
    if (int e = macro_detail::ToLogical(a[1], c, true)) throw MacroError{e};
    r = c ? a[2] : a[3];
}

void FnMax(TVqMacro&, MacroArgs& a, MacroValue& r) {
    if (a.Count() != 2) return;
    // The chosen argument comes back with its own type, and on a tie it is the first, as in MIN.
    r = CompareArgs(a[1], a[2]) < 0 ? a[2] : a[1];
}

void FnMin(TVqMacro&, MacroArgs& a, MacroValue& r) {
    if (a.Count() != 2) return;
    r = CompareArgs(a[1], a[2]) > 0 ? a[2] : a[1];
}

void FnAbs(TVqMacro&, MacroArgs& a, MacroValue& r) {
    if (a.Count() != 1) return;
    const MacroValue& x = a[1];
    // A value that is not negative is returned as it is and keeps its type.
    if (CompareArgs(x, MacroValue::Integer(0)) >= 0) {
        r = x;
        return;
    }
    // x minus twice x, by the operators' rules.
    MacroValue twice = MacroValue::Integer(2);
    // For -3, `twice` becomes -6, and -3 minus -6 gives 3.
    if (int e = macro_detail::Apply(macro_detail::kMul, twice, x)) throw MacroError{e};
    MacroValue out = x;
    if (int e = macro_detail::Apply(macro_detail::kSub, out, twice)) throw MacroError{e};
    r = std::move(out);
}

// ---- amounts ----

// CUT, RND: a number is cut or rounded; a date gives its text, a logical
// ".T." or ".F."; anything else comes back as it is.
bool AmountOfKind(const MacroValue& x, MacroValue& r) {
    // False means that r already holds the final result: the caller must return at once, and the
    // decimals argument is then not even converted.
    if (x.IsDate()) {
        r = MacroValue::Text(MacroDateText(x.number));
        return false;
    }
    if (x.IsLogical()) {
        r = MacroValue::Text(x.logical ? ".T." : ".F.");
        return false;
    }
    if (!x.IsNumber()) {
        r = x;
        return false;
    }
    return true;
}

void FnCut(TVqMacro&, MacroArgs& a, MacroValue& r) {
    int n = a.Count();
    if (n != 1 && n != 2) return;
    if (!AmountOfKind(a[1], r)) return;
    int32_t dec = n == 2 ? Int(a[2]) : 0;
    r = MacroValue::Number(CutValue(a[1].number, dec));
}

void FnRnd(TVqMacro&, MacroArgs& a, MacroValue& r) {
    int n = a.Count();
    if (n != 1 && n != 2) return;
    if (!AmountOfKind(a[1], r)) return;
    // A fractional count of decimals loses its fraction: 1.9 rounds to 1 decimal.
    double dec = n == 2 ? std::trunc(Num(a[2])) : 0;
    r = MacroValue::Number(RoundDecimals(a[1].number, dec));
}

void FnInt(TVqMacro&, MacroArgs& a, MacroValue& r) {
    if (a.Count() != 1) return;
    // Converts its argument first, so INT accepts a text that reads as a number, where CUT hands
    // the text back unchanged.
    r = MacroValue::Number(CutValue(Num(a[1]), 0));
}

// ---- number texts ----

void FnStr(TVqMacro&, MacroArgs& a, MacroValue& r) {
    int n = a.Count();
    if (n < 1 || n > 3) return;
    double x = Num(a[1]);
    if (n == 1) {
        r = MacroValue::Text(FormatNumMinDecimals(x, 0, 2));
        return;
    }
    int32_t width = Int(a[2]);
    int32_t dec = n == 3 ? Int(a[3]) : 0;
    double v = RoundDecimals(x, dec);
    // With a width given, a value that rounds to 0 becomes an empty text; the form with one
    // argument has no such rule.
    if (v == 0) {
        r = MacroValue::Text("");
        return;
    }
    std::string t = FormatNumMinDecimals(v, dec, 3);
    // A number that does not fit is replaced by asterisks, not shortened: STR(12345, 3) gives
    // "***". A shorter one is not padded to the width.
    if (int64_t(t.size()) > width) t = width > 0 ? std::string(size_t(width), '*') : std::string();
    r = MacroValue::Text(std::move(t));
}

void FnDecTrim(TVqMacro&, MacroArgs& a, MacroValue& r) {
    if (a.Count() != 3) return;
    // The memo listing wraps its reference calls in this function and relies on a text argument
    // coming back as it is.
    if (!AmountOfKind(a[1], r)) return;
    r = MacroValue::Text(FormatNumMinDecimals(a[1].number, Int(a[2]), Int(a[3])));
}

void FnTran(TVqMacro&, MacroArgs& a, MacroValue& r) {
    if (a.Count() != 2) return;
    double x = Num(a[1]);
    r = MacroValue::Text(FormatByPicture(Text(a[2]), x));
}

void FnStrch(TVqMacro&, MacroArgs& a, MacroValue& r) {
    if (a.Count() != 3) return;
    double x = Num(a[1]);
    int32_t width = Int(a[2]);
    int32_t dec = Int(a[3]);
    if (width > 0) CheckLength(size_t(width));
    r = MacroValue::Text(FormatFixedWidth(x, width, dec));
}

void FnVal(TVqMacro&, MacroArgs& a, MacroValue& r) {
    if (a.Count() != 1) return;
    r = MacroValue::Number(ValLeading(Text(a[1])));
}

// ---- mathematics ----

void FnSqrt(TVqMacro&, MacroArgs& a, MacroValue& r) {
    if (a.Count() != 1) return;
    double out;
    // Taken as a power of 0.5, so a bad argument gives the errors of the power operator.
    if (int e = macro_detail::Power(Num(a[1]), 0.5, out)) throw MacroError{e};
    r = MacroValue::Number(out);
}

void FnExp(TVqMacro&, MacroArgs& a, MacroValue& r) {
    if (a.Count() != 1) return;
    bool overflow = false;
    double v = ExpValue(Num(a[1]), &overflow);
    if (overflow || macro_detail::CheckNumber(v)) throw MacroError{4};
    r = MacroValue::Number(v);
}

void FnLog(TVqMacro&, MacroArgs& a, MacroValue& r) {
    if (a.Count() != 1) return;
    double x = Num(a[1]);
    // Zero and negative numbers are caught here with codes of their own, because std::log would
    // return minus infinity or NaN instead of failing.
    if (x == 0) throw MacroError{3};
    if (x < 0) throw MacroError{2};
    r = MacroValue::Number(std::log(x));
}

void FnSin(TVqMacro&, MacroArgs& a, MacroValue& r) {
    if (a.Count() != 1) return;
    double x = Num(a[1]);
    // The sine of an infinite value is NaN, so it is refused beforehand; COS does the same.
    if (std::isinf(x)) throw MacroError{2};
    r = MacroValue::Number(std::sin(x));
}

void FnCos(TVqMacro&, MacroArgs& a, MacroValue& r) {
    if (a.Count() != 1) return;
    double x = Num(a[1]);
    if (std::isinf(x)) throw MacroError{2};
    r = MacroValue::Number(std::cos(x));
}

// Several names may share one function: ROUND is RND, IF is IIF, and REPLACE is StrTran.
struct Entry {
    const char* name;
    Fn fn;
};

// In the order the function sets register them.
constexpr Entry kFunctions[] = {
    {"INT", FnInt},         {"CUT", FnCut},
    {"LOG", FnLog},         {"RND", FnRnd},
    {"ROUND", FnRnd},       {"SQRT", FnSqrt},
    {"EXP", FnExp},         {"ABS", FnAbs},
    {"XVAL", FnVal},        {"VAL", FnVal},
    {"MAX", FnMax},         {"MIN", FnMin},
    {"SIN", FnSin},         {"COS", FnCos},
    {"SPACE", FnSpace},     {"REPLACE", FnStrTran},
    {"TRAN", FnTran},       {"STRCH", FnStrch},
    {"DELDOT", FnDelDot},   {"vq_DecTrim", FnDecTrim},
    {"AllTrim", FnAllTrim}, {"AT", FnAt},
    {"Len", FnLen},         {"LTrim", FnLTrim},
    {"RAT", FnRat},         {"Replicate", FnReplicate},
    {"Repli", FnReplicate}, {"RTrim", FnRTrim},
    {"StrTran", FnStrTran}, {"SubStr", FnSubStr},
    {"Stuff", FnStuff},     {"Upper", FnUpper},
    {"Str", FnStr},         {"CTOD", FnCtod},
    {"DTOC", FnDtoc},       {"DATE", FnDate},
    {"IIF", FnIif},         {"IF", FnIif},
};

// Reads up to four digits after optional blanks.
bool ScanNumber(const std::string& s, size_t& i, int& value, int& digits) {
    // Stops after four digits; a fifth stays unread and makes the next step, a dot or the end of
    // the text, fail. Returns false when no digit was found.
    while (i < s.size() && s[i] == ' ')
        ++i;
    value = 0;
    digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && digits < 4) {
        value = value * 10 + (s[i] - '0');
        ++digits;
        ++i;
    }
    return digits > 0;
}

bool ScanDot(const std::string& s, size_t& i) {
    while (i < s.size() && s[i] == ' ')
        ++i;
    if (i < s.size() && s[i] == '.') {
        ++i;
        return true;
    }
    return false;
}

} // namespace

// Brings each accepted layout, told apart by length alone, into the form year.month.day and scans
// that. Returns 0 with `days` set, 2 for a text that is no valid date, and -1 for a length that is
// no layout; `days` is untouched unless 0 is returned.
int MacroTextToDate(const std::string& t, double& days) {
    std::string s;
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    switch (t.size()) {
    case 6:
        // The two-digit year is put in the 1900s: "240315" becomes "1924.03.15".
        s = "19" + t.substr(0, 2) + "." + t.substr(2, 2) + "." + t.substr(4, 2);
        break;
    case 8:
        // A digit in third place means a full year without separators, "20240315"; otherwise it is
        // "24-03-15", read as 1924, whatever the separators are.
        if (isDigit(t[2])) {
            s = t.substr(0, 4) + "." + t.substr(4, 2) + "." + t.substr(6, 2);
        } else {
            s = "19" + t.substr(0, 2) + "." + t.substr(3, 2) + "." + t.substr(6, 2);
        }
        break;
    case 10:
        // The characters at the two separator places are skipped unread, so "2024-03-15" and
        // "2024/03/15" give the same date.
        s = t.substr(0, 4) + "." + t.substr(5, 2) + "." + t.substr(8, 2);
        break;
    default:
        return -1;
    }
    size_t i = 0;
    int y, m, d, yd, md, dd;
    if (!ScanNumber(s, i, y, yd) || !ScanDot(s, i) || !ScanNumber(s, i, m, md) || !ScanDot(s, i) ||
        !ScanNumber(s, i, d, dd)) {
        return 2;
    }
    while (i < s.size() && s[i] == ' ')
        ++i;
    if (i != s.size()) return 2;
    // Reached when blanks stand in for part of the year: "  24-03-15" gives 2024, and 50 in the
    // same place gives 1950.
    if (yd <= 2) y += y < 50 ? 2000 : 1900;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The month is tested before the day because it indexes kDays. February has 29 days in 2000
    // but 28 in 1900.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 ||
        d > kDays[m - 1] + (m == 2 && leap ? 1 : 0))
        return 2;
    // Counted from the evaluator's own epoch, the form MacroValue::DateDays is given in CTOD.
    days = double(Date::FromYmd(y, m, d).jd - kMacroDateEpochJd);
    return 0;
}

void RegisterCommonFunctions(TVqMacro& macro) {
    for (const Entry& e : kFunctions)
        macro.RegisterFunction(e.name, e.fn);
}

} // namespace vyn
