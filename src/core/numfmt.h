#pragma once
// Number rules of the system: the canonical seven-decimal text, rounding and
// cutting on that text (RND, CUT, INT), display texts, picture formatting
// (STRCH, TRAN), number parsing (VAL) and the power series of EXP.
//
// Number text always uses "." as decimal point and "," as thousands
// separator, whatever the process locale; nothing here calls setlocale or a
// locale-dependent conversion.
//
// How a fixed text is made (FixedText, CanonicalText): the value is first
// written as its shortest decimal expansion that reads back as the same
// double (std::to_chars), at most 17 significant digits; that decimal is then
// rounded at the wanted decimal place with a five rounding away from zero.
// So 2.675 (stored as 2.67499999999999982...) has the text 2.6750000, and
// 2.49999999 has the text 2.5000000. A value that rounds to zero is written
// without a minus sign ("0.0000000", never "-0.0000000"). Values of 10^18 and
// more in magnitude are written in exponent form ("1.5E+20"); infinities and
// NaN as "INF", "-INF" and "NAN".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vyn {

class Variant;

// ---- fixed and canonical texts ----

// v in fixed notation with `decimals` decimals (0..30), rounded as described
// above; with separators, "," every three integer digits.
std::string FixedText(double v, int decimals, bool withSeparators = false);

// Number of real decimals of the canonical text: 7 below 10^8, one fewer per
// further power of ten down to 2 from 10^12, and one fewer again for v < 0.
int CanonicalDecimals(double v);

// The canonical text: FixedText with CanonicalDecimals(v) decimals, followed
// by zeros up to exactly seven decimals. Amounts are rounded and cut on it.
std::string CanonicalText(double v, bool withSeparators = false);

// Reads a whole number text ("-12.5", "+3", ".5", "5.", "1E3"); blanks and
// control characters around it are ignored. False for anything else
// (separators, a lone sign or point, an empty text).
bool ParseNumber(std::string_view text, double& out);

// ---- rounding and cutting ----

// v rounded half away from zero to N decimals (N = decimals truncated toward
// zero), judged on the canonical text; N >= 7 returns v unchanged; N < 0
// rounds to tens, hundreds ... (formula functions RND and ROUND).
double RoundDecimals(double v, double decimals);
// v cut toward zero to N decimals on the canonical text; N > 7 returns v;
// N = 7 returns v at its canonical precision; N < 0 cuts to tens, hundreds ...
double CutDecimals(double v, int n);
// CutDecimals with the count truncated toward zero (formula functions CUT, INT).
double CutValue(double v, double decimals);
// RoundDecimals of the variant's numeric value as a numeric variant; a text
// that reads as a number counts as that number; other values give 0.
Variant RoundVar(const Variant& v, int n);

// ---- display texts ----

// Styles: 0 separators, zero shown; 1 separators, zero empty; 2 plain, zero
// empty; 3 plain, zero shown ("0"); any other style as 0.
// Canonical text without trailing decimal zeros, but at least N decimals kept
// (N >= 7 keeps all seven; N <= 0 drops them all, and a whole number loses
// its point). Decimals that are not zero are never dropped.
std::string FormatNumMinDecimals(double v, int n, int style);
// Same routine under the name the panels and report builders use.
inline std::string FormatNumMaxDecimals(double v, int n, int style) {
    return FormatNumMinDecimals(v, n, style);
}
// Canonical text with exactly N decimals, cut (not rounded); N <= 0 gives the
// integer part alone, N >= 7 the whole text.
std::string FormatNumFixedDecimals(double v, int n, int style);
// STRCH: the integer part right-aligned, ".", and seven decimals rounded at
// `decimals` places (a carry raises the integer part): exactly `width`
// characters, or `width` asterisks when it does not fit.
std::string FormatFixedWidth(double v, int width, int decimals);
// TRAN: the picture's characters before its first "." give the integer width
// W, those after it the decimals Dp. The integer part is right-aligned in W
// (a longer one keeps its last W characters); Dp decimals follow, cut.
std::string FormatByPicture(std::string_view picture, double v);
// Text of a field value for memo results and macros: dates "yyyy.mm.dd",
// logicals ".T."/".F.", texts as they are, numbers by the picture (blank: all
// significant decimals with separators; a final "C" cuts instead of rounding).
std::string ValueToText(const Variant& v, std::string_view picture);
// Integer part of v, read from its seven-decimal text after moving a text
// ending in "999" by 10^-7 away from zero. Empty beyond the int64 range.
std::optional<int64_t> IntPartNudged(double v);
// The variant's text trimmed, without trailing decimal zeros and a trailing ".".
std::string TrimNumberZeros(const Variant& v);
// "" when the trimmed text is "0", else the text unchanged.
std::string ZeroToBlank(std::string_view text);
// Separator every three integer digits; the fraction cut to `decimals`
// characters (0 leaves a bare trailing point); sign kept in front.
std::string AddThousandSeparators(std::string_view text, char separator, int decimals);

// ---- EXP ----

// e^x by its power series, term and sum held in the 48-bit real. When the
// 48-bit range overflows (|x| above about 88) the answer is +infinity and
// *overflow (when given) is set. 200 terms without convergence give 0.
double ExpTaylor(double x, bool* overflow = nullptr);
double ExpValue(double x, bool* overflow = nullptr);

// ---- parsing ----

// Number of the text's leading numeric part; 0 when there is none or it does
// not read (VAL, XVAL).
double ValLeading(std::string_view text);
// Only the characters of a number: digits, the first ".", a sign only first.
std::string ExtractNumber(std::string_view text);
// Whether the text is a signed decimal number; a blank text becomes "0".
bool IsNumber(std::string& text);
bool IsUnsignedNumber(std::string_view text);
double StrToFloatDef0(std::string_view text);
// Decimal integers in the int64 range; 0 for blank or anything else.
int64_t StrToIntDef0(std::string_view text);
bool IsIntegerText(std::string_view text);

// Number in the general form of the platform (15 significant digits, exponent
// form from 10^15 and below 10^-5: "0.1", "1E20", "1.5E-6"); used for the
// text of a numeric variant.
std::string GeneralNumberText(double v);

// The lines of a message about a number a report table's field cannot
// hold: the engine's fault text, then the row's code, the field and the
// number ("숫자가 필드 폭을 넘습니다.\r코드 : A01  필드 : F_TOT  금액 : 1,200,000,000,000").
std::string NumberTooWideText(std::string_view code, std::string_view field, double value);

} // namespace vyn
