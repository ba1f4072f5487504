/*
 * Converts doubles to text and back, and rounds or cuts them by their decimal digits instead of by
 * binary arithmetic. A value is first written as the shortest decimal text that reads back as the
 * same double, and RoundHalfUp rounds that digit string. CanonicalText builds on this to give a
 * text with exactly seven decimals, from which cutting, rounding and the display styles count
 * their positions. Values of 1e18 and more turn into exponent text with a capital E, and the
 * functions that count positions look for that letter before they do so. No state is kept between
 * calls.
 */
#include "core/numfmt.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/real48.h"
#include "core/utils.h"
#include "xbase/status.h"
#include "core/variant.h"

namespace vyn {

namespace {

// The cast matters where char is signed: the bytes of Korean text would otherwise be negative and
// count as blanks.
bool IsBlankByte(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

std::string_view TrimView(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlankByte(s[b]))
        ++b;
    while (e > b && IsBlankByte(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// "," every three digits of a run of integer digits.
std::string GroupDigits(std::string_view digits, char sep) {
    std::string out;
    size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        // Both neighbours must be digits, so a sign gets no separator after it: "-123456" becomes
        // "-123,456", not "-,123,456".
        if (i > 0 && (n - i) % 3 == 0 && IsDigit(digits[i - 1]) && IsDigit(digits[i])) out += sep;
        out += digits[i];
    }
    return out;
}

// Adds one unit to the last place of a digit string ("199" -> "200", "99" -> "100").
void IncrementDigits(std::string& digits) {
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] == '9') {
            digits[i] = '0';
        } else {
            ++digits[i];
            return;
        }
    }
    // Reached only when no digit could absorb the carry.
    digits.insert(digits.begin(), '1');
}

std::string NonFiniteText(double v) {
    // NaN has to be tested first, since v < 0 is false for it and it would come out as INF.
    if (std::isnan(v)) return "NAN";
    return v < 0 ? "-INF" : "INF";
}

// Shortest exponent form, "1.5E+20".
std::string ExponentText(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string s(buf, r.ptr);
    // Other functions here recognise exponent text by the capital E, so the lower-case letter must
    // not remain.
    for (char& c : s)
        if (c == 'e') c = 'E';
    return s;
}

double PowerOfTen(int n) {
    double m = 1.0;
    for (int i = 0; i < n; ++i)
        m *= 10;
    return m;
}

// Converting a double that does not fit an int is undefined, so the value is limited first. NaN
// counts as 0, and 2.9 gives 2.
int ClampInt(double d) {
    if (std::isnan(d)) return 0;
    if (d > 1e6) return 1000000;
    if (d < -1e6) return -1000000;
    return static_cast<int>(d); // truncates toward zero
}

// A text that is not a number counts as 0.
double NumberOf(std::string_view s) {
    double d = 0;
    if (!ParseNumber(s, d)) return 0;
    return d;
}

// |v| (finite, below 1e18) rounded half up at `decimals` places (0 to 30),
// its digits without the point: a place for a carry first, then the integer
// digits, then the decimals.
struct RoundedDigits {
    // Room enough for one carry place, 18 integer digits and 30 decimals, 49 in all.
    char digits[56];
    size_t first = 0; // 1 when the carry place stayed unused
    size_t point = 0; // where the decimals start
    size_t end = 0;
    bool zero = true; // every digit shown is 0
    std::string_view Integer() const { return {digits + first, point - first}; }
    std::string_view Decimals() const { return {digits + point, end - point}; }
};

// Rounding the shortest digits gives what a reader of the number expects: 1.005 at two places
// becomes 1.01, although the stored double lies slightly below 1.005. The caller must keep to the
// limits above, as neither the value nor the number of places is checked here.
RoundedDigits RoundHalfUp(double v, int decimals) {
    // Fixed notation of the smallest doubles needs more than 300 characters.
    char buf[512];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed);
    const std::string_view s(buf, size_t(r.ptr - buf));
    const size_t dot = s.find('.');
    const std::string_view ip = s.substr(0, dot);
    const std::string_view fp =
        dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
    RoundedDigits out;
    size_t n = 0;
    out.digits[n++] = '0';
    for (char c : ip)
        out.digits[n++] = c;
    out.point = n;
    for (size_t i = 0; i < size_t(decimals); ++i)
        out.digits[n++] = i < fp.size() ? fp[i] : '0';
    // The first dropped digit alone decides. With 9.96 at one place the digits 0 9 9 become 1 0 0,
    // so the integer part reads 10 and the decimals 0.
    if (fp.size() > size_t(decimals) && fp[size_t(decimals)] >= '5') {
        // The loop ends at the carry place at the latest, because that place starts as 0 and never
        // as 9.
        for (size_t i = n; i-- > 0;) {
            if (out.digits[i] != '9') {
                ++out.digits[i];
                break;
            }
            out.digits[i] = '0';
        }
    }
    out.first = out.digits[0] == '0' ? 1 : 0;
    out.end = n;
    for (size_t i = out.first; i < n; ++i)
        out.zero = out.zero && out.digits[i] == '0';
    return out;
}

} // namespace

std::string FixedText(double v, int decimals, bool withSeparators) {
    if (!std::isfinite(v)) return NonFiniteText(v);
    // This limit and the two below keep the value and the number of places within what RoundHalfUp
    // can hold.
    if (std::fabs(v) >= 1e18) return ExponentText(v);
    if (decimals < 0) decimals = 0;
    if (decimals > 30) decimals = 30;
    const RoundedDigits r = RoundHalfUp(v, decimals);
    std::string out;
    // A negative value whose shown digits are all 0 gets no minus: -0.004 at two decimals is
    // "0.00".
    if (v < 0 && !r.zero) out += '-';
    out += withSeparators ? GroupDigits(r.Integer(), ',') : std::string(r.Integer());
    if (decimals > 0) {
        out += '.';
        out += r.Decimals();
    }
    return out;
}

// How many decimals of a value count as meaningful. Up to 1e12 the integer digits and the decimals
// make at most 15 digits together, for example nine and six for 123456789.123456. A negative value
// gets one decimal fewer, so the answer lies between 1 and 7.
int CanonicalDecimals(double v) {
    double a = std::fabs(v);
    int d;
    if (a < 1e8)
        d = 7;
    else if (a < 1e9)
        d = 6;
    else if (a < 1e10)
        d = 5;
    else if (a < 1e11)
        d = 4;
    else if (a < 1e12)
        d = 3;
    else
        d = 2;
    return v < 0 ? d - 1 : d;
}

// Rounds at the canonical number of decimals, then fills up with zeros to seven. 1.23456789 gives
// "1.2345679", while -1.23456789 has only six canonical decimals and gives "-1.2345680". The fixed
// length lets the other functions find a decimal by its distance from the point or from the end.
std::string CanonicalText(double v, bool withSeparators) {
    if (!std::isfinite(v)) return NonFiniteText(v);
    if (std::fabs(v) >= 1e18) return ExponentText(v);
    int d = CanonicalDecimals(v);
    return FixedText(v, d, withSeparators) + std::string(7 - d, '0');
}

// Accepts blanks around the number, a sign, a leading or trailing point and an exponent, but no
// thousands separators. On false, out is left as it was.
bool ParseNumber(std::string_view text, double& out) {
    std::string_view s = TrimView(text);
    if (s.empty()) return false;
    bool neg = false;
    size_t i = 0;
    if (s[0] == '+' || s[0] == '-') {
        neg = s[0] == '-';
        ++i;
    }
    // Digits with at most one point and at least one digit, then an optional
    // exponent; nothing after it.
    size_t start = i;
    int digits = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        if (IsDigit(s[i])) {
            ++digits;
        } else if (s[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return false;
    size_t mantEnd = i;
    // The sign stays out of this copy, since from_chars does not take a plus; it is applied at the
    // end.
    std::string body(s.substr(start, mantEnd - start));
    if (i < s.size()) {
        if (s[i] != 'e' && s[i] != 'E') return false;
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        size_t expDigits = j;
        while (j < s.size() && IsDigit(s[j]))
            ++j;
        if (j == expDigits || j != s.size()) return false;
        body += s.substr(i);
    }
    if (body[0] == '.') body.insert(body.begin(), '0');
    double d = 0;
    auto r = std::from_chars(body.data(), body.data() + body.size(), d);
    if (r.ec == std::errc::result_out_of_range) {
        // Far beyond the double range: the sign of the magnitude decides.
        bool tiny = body.find("e-") != std::string::npos || body.find("E-") != std::string::npos;
        // from_chars leaves d unchanged when the value is out of range, so the result is set here:
        // 1e400 gives infinity and 1e-400 gives 0.
        d = tiny ? 0.0 : HUGE_VAL;
    } else if (r.ec != std::errc() || r.ptr != body.data() + body.size()) {
        return false;
    }
    out = neg ? -d : d;
    return true;
}

// Rounds half away from zero on the canonical text, so digits beyond the seventh decimal act only
// through that text's own rounding. Negative decimals round to tens, hundreds and so on. From
// seven decimals up the value comes back unchanged.
double RoundDecimals(double v, double decimals) {
    int n = ClampInt(decimals);
    if (n >= 7) return v;
    if (!std::isfinite(v)) return v;
    std::string s = CanonicalText(v);
    size_t p = s.find('.');
    if (p == std::string::npos || s.find('E') != std::string::npos) return NumberOf(s);
    if (n >= 0) {
        // For 1.235 at two places the text is "1.2350000": the part kept is 1.23, the next digit
        // is 5, and adding 0.01 gives 1.24. As n is at most 6 here, that next digit exists.
        double t = CutDecimals(NumberOf(s.substr(0, p + 1 + n)), n);
        char d = s[p + 1 + n];
        if (d >= '5' && d <= '9') {
            double step = 1.0;
            for (int i = 0; i < n; ++i)
                step *= 0.1;
            // The direction comes from v, because t may have lost its sign: -0.6 at no decimals is
            // cut to 0 and must become -1.
            t = v >= 0 ? t + step : t - step;
        }
        return t;
    }
    int k = -n;
    double m = PowerOfTen(k);
    bool neg = s[0] == '-';
    std::string ip = s.substr(neg ? 1 : 0, p - (neg ? 1 : 0));
    // With fewer than k integer digits the value is below a tenth of the rounding unit, so it
    // rounds to 0: 99 to thousands is 0.
    if (ip.size() < size_t(k)) return 0;
    // For 1250 to hundreds, d is the 5 and high is "12", which gives 13 * 100 = 1300. For 60 to
    // hundreds, high is empty and counts as 0, and the 6 raises it to 100.
    char d = ip[ip.size() - k];
    std::string high = ip.substr(0, ip.size() - k);
    double h = high.empty() ? 0 : NumberOf(high);
    if (neg) h = -h;
    if (d >= '5' && d <= '9') h = v >= 0 ? h + 1 : h - 1;
    return h * m;
}

namespace {

// CanonicalText(v) of a finite v below 1e18 in magnitude, written into `out`
// (32 bytes) without making strings (a calculation cuts every part of every
// line); answers its length.
size_t CanonicalChars(double v, char* out) {
    // These steps mirror CanonicalText and FixedText and must change with them, as CutDecimals
    // uses this form for decimals and CanonicalText for tens and above. A sign, 18 integer digits,
    // the point and seven decimals take 27 characters.
    const int d = CanonicalDecimals(v);
    const RoundedDigits r = RoundHalfUp(v, d);
    size_t len = 0;
    if (v < 0 && !r.zero) out[len++] = '-';
    for (char c : r.Integer())
        out[len++] = c;
    out[len++] = '.';
    for (char c : r.Decimals())
        out[len++] = c;
    for (int i = d; i < 7; ++i)
        out[len++] = '0';
    return len;
}

} // namespace

// Cuts toward zero, but on the canonical text, so a tiny binary error costs no whole unit:
// 7.999999999999999 reads "8.0000000" and cut to no decimals stays 8. Negative n cuts to tens,
// hundreds and so on. Above seven decimals the value comes back unchanged.
double CutDecimals(double v, int n) {
    if (n > 7) return v;
    if (!std::isfinite(v)) return v;
    if (v == 0) return 0; // "0.0000000" reads as +0 at every count
    // From 1 up to 1e8 the shortest digits of v lie within 7.5e-9 of it, so
    // their integer part is that of v, and a fraction below 0.999 cannot
    // carry into it at the canonical places: a whole v keeps its value, a
    // cut to no decimals keeps the integer part.
    if (const double a = std::fabs(v); n >= 0 && a >= 1 && a < 1e8) {
        const double whole = std::floor(a);
        if (a == whole) return v;
        // A fraction of 0.999 or more takes the longer way below, where the canonical rounding may
        // still carry into the integer part.
        if (n == 0 && a - whole < 0.999) return v < 0 ? -whole : whole;
    }
    if (n >= 0 && std::fabs(v) < 1e18) {
        char text[32];
        const std::string_view s(text, CanonicalChars(v, text));
        // For n = 2 and "1.2390000" the point is at 1, so four characters are kept and 1.23 is the
        // result.
        return NumberOf(s.substr(0, s.find('.') + 1 + size_t(n)));
    }
    std::string s = CanonicalText(v);
    size_t p = s.find('.');
    if (p == std::string::npos || s.find('E') != std::string::npos) return NumberOf(s);
    if (n >= 0) return NumberOf(s.substr(0, p + 1 + n));
    // The limit also keeps the negation within int for the smallest n.
    int k = n < -1000 ? 1000 : -n;
    // p counts a minus sign too. "1250.0000000" to hundreds leaves "12" and gives 1200;
    // "-50.0000000" leaves only "-", which the check below turns into 0.
    if (p < size_t(k) + 1) return 0;
    std::string h = s.substr(0, p - k);
    if (h.empty() || h == "-") return 0;
    return NumberOf(h) * PowerOfTen(k);
}

double CutValue(double v, double decimals) {
    return CutDecimals(v, ClampInt(decimals));
}

// Text is read as a number; text that is none and values of other types count as 0.
Variant RoundVar(const Variant& v, int n) {
    double d = 0;
    if (v.IsNumeric())
        d = v.Number();
    else if (v.IsText())
        d = NumberOf(v.Text());
    return Variant(RoundDecimals(d, n));
}

namespace {

// Steps 1 and 2 shared by the display styles: the trimmed canonical text, or
// an empty optional when the style hides zero.
std::optional<std::string> DisplayBase(double v, int style) {
    bool seps = style != 2 && style != 3; // every other style writes separators
    std::string s(TrimView(CanonicalText(v, seps)));
    // One spelling of zero is enough to compare with, since FixedText gives a value that rounds to
    // zero no minus.
    if (s == "0.0000000" && (style == 1 || style == 2)) return std::nullopt;
    return s;
}

// False for NAN, INF and exponent forms, which have no seven decimals to count back over; the
// display functions return those as they are.
bool IsPlainFixed(const std::string& s) {
    return s.find('.') != std::string::npos && s.find('E') == std::string::npos;
}

} // namespace

// Drops trailing zeros but keeps at least n decimals, and all seven from n = 7 on. 1234.5 gives
// "1,234.5" for n = 0 and "1,234.50" for n = 2 in style 0.
std::string FormatNumMinDecimals(double v, int n, int style) {
    auto base = DisplayBase(v, style);
    if (!base) return "";
    std::string s = *base;
    if (!IsPlainFixed(s)) return s;
    size_t z = 0;
    while (z < s.size() && s[s.size() - 1 - z] == '0')
        ++z;
    size_t drop = z;
    // The count of zeros stops at the point, so zeros of the integer part survive. When all the
    // decimals were zeros the point goes as well, and "100.0000000" becomes "100".
    if (z < s.size() && s[s.size() - 1 - z] == '.') ++drop;
    if (n >= 8) {
        drop = 0;
    } else if (n >= 1) {
        drop = std::min(drop, size_t(7 - n));
    }
    s.resize(s.size() - drop);
    return s;
}

// Shortens the canonical text without rounding again: 1.239 with n = 2 shows as "1.23".
std::string FormatNumFixedDecimals(double v, int n, int style) {
    auto base = DisplayBase(v, style);
    if (!base) return "";
    std::string s = *base;
    if (!IsPlainFixed(s)) return s;
    if (n >= 7) return s;
    if (n <= 0) return s.substr(0, s.size() - 8); // the point and all decimals
    return s.substr(0, s.size() - (7 - n));
}

// Right-aligns the number in width characters, with seven decimals even when it is rounded to
// fewer. What does not fit, or has no plain decimal form, becomes a row of stars. The 8 in the
// width checks is the point and the seven decimals.
std::string FormatFixedWidth(double v, int width, int decimals) {
    width = ClampTextCount(width);
    auto stars = [&] { return std::string(width > 0 ? width : 0, '*'); };
    std::string s = FixedText(v, 7);
    size_t p = s.find('.');
    if (p == std::string::npos || s.find('E') != std::string::npos) return stars();
    std::string ip = s.substr(0, p);
    std::string fp = s.substr(p + 1);
    if (width < int(ip.size()) + 8) return stars();
    if (decimals < 7) {
        // The fraction is rounded apart from the integer part, and without its sign, which stays
        // in ip. 9.5 at no decimals rounds the fraction 0.5 up to 1, so "9" is raised to "10" and
        // the decimals become zeros; -9.5 gives -10 in the same way.
        double r = RoundDecimals(NumberOf("0." + fp), decimals);
        if (r >= 1) {
            fp = std::string(7, '0');
            bool neg = !ip.empty() && ip[0] == '-';
            std::string digits = ip.substr(neg ? 1 : 0);
            IncrementDigits(digits);
            ip = (neg ? "-" : "") + digits;
        } else {
            std::string t = FixedText(r, 7);
            fp = t.substr(t.find('.') + 1);
        }
    }
    // A carry may have made the integer part one digit longer.
    if (width < int(ip.size()) + 8) return stars();
    return std::string(width - 8 - ip.size(), ' ') + ip + "." + fp;
}

namespace {

// Up to seven decimals, trailing zeros dropped, at least one integer digit.
void SplitShortFixed(double v, std::string& ip, std::string& fp) {
    std::string t = FixedText(v, 7);
    size_t p = t.find('.');
    // NAN, INF and exponent forms such as 1E+20 have no point and go whole into the integer part.
    if (p == std::string::npos) {
        ip = t;
        fp.clear();
        return;
    }
    ip = t.substr(0, p);
    fp = t.substr(p + 1);
    if (fp.find('E') != std::string::npos) { // exponent form: keep it whole
        ip = t;
        fp.clear();
        return;
    }
    while (!fp.empty() && fp.back() == '0')
        fp.pop_back();
}

// Only lengths count, whatever characters the picture holds: "###,###.##" is seven wide with two
// decimals, the comma included.
void PictureWidths(std::string_view pic, size_t& w, size_t& dp) {
    size_t dot = pic.find('.');
    if (dot == std::string_view::npos) {
        w = pic.size();
        dp = 0;
    } else {
        w = dot;
        dp = pic.size() - dot - 1;
    }
}

std::string PadLeftTo(const std::string& s, size_t w) {
    return s.size() >= w ? s : std::string(w - s.size(), ' ') + s;
}

} // namespace

// The decimals are cut to the picture or filled with zeros, not rounded to it: 1.239 under "##.##"
// gives " 1.23". An integer part wider than the picture keeps its rightmost characters.
std::string FormatByPicture(std::string_view picture, double v) {
    size_t w, dp;
    PictureWidths(picture, w, dp);
    std::string ip, fp;
    SplitShortFixed(v, ip, fp);
    if (ip.size() >= w) ip = ip.substr(ip.size() - w);
    std::string out = PadLeftTo(ip, w);
    if (dp > 0) {
        fp.resize(dp, '0');
        out += '.';
        out += fp;
    }
    return out;
}

std::string ValueToText(const Variant& v, std::string_view picture) {
    if (v.Type() != VarType::Number && v.Type() != VarType::Integer) return VarToStr(v);
    double d = v.Number();
    std::string_view pic = TrimView(picture);
    if (pic.empty()) return FormatNumMinDecimals(d, 0, 0);
    size_t w, dp;
    PictureWidths(pic, w, dp);
    char last = pic.back();
    // A picture ending in C cuts instead of rounding, and the C itself counts as a place. 1.239 is
    // cut to 1.23 under "###.#C" and rounded to 1.24 under "###.##".
    bool cut = last == 'C' || last == 'c';
    double x = cut ? CutDecimals(d, int(dp)) : RoundDecimals(d, double(dp));
    std::string s = FixedText(x, 7, true);
    // Digits ending in 999 are taken as just short of the next value and moved away from zero by
    // one unit of the seventh decimal: 0.1239999 becomes 0.1240000.
    if (s.size() >= 3 && s.compare(s.size() - 3, 3, "999") == 0)
        s = FixedText(x >= 0 ? x + 1e-7 : x - 1e-7, 7, true);
    size_t p = s.find('.');
    if (p == std::string::npos || s.find('E') != std::string::npos) return s;
    // Separators count towards the width. Unlike FormatByPicture, a longer integer part is kept
    // whole.
    std::string out = PadLeftTo(s.substr(0, p), w);
    if (dp > 0) out += s.substr(p, 1 + std::min<size_t>(dp, 7));
    return out;
}

// Drops the decimals, but lets a value a hair below a whole number reach it: 2.9999999 ends in
// 999, is nudged to 3.0000000 and gives 3, while 2.9999 reads "2.9999000" and gives 2. NaN and
// infinity give no value.
std::optional<int64_t> IntPartNudged(double v) {
    if (!std::isfinite(v)) return std::nullopt;
    std::string s = FixedText(v, 7);
    if (s.size() >= 3 && s.compare(s.size() - 3, 3, "999") == 0)
        s = FixedText(v > 0 ? v + 1e-7 : v - 1e-7, 7);
    size_t p = s.find('.');
    if (p == std::string::npos) return std::nullopt;
    std::string ip = s.substr(0, p);
    int64_t out = 0;
    auto r = std::from_chars(ip.data(), ip.data() + ip.size(), out);
    if (r.ec != std::errc() || r.ptr != ip.data() + ip.size()) return std::nullopt;
    return out;
}

std::string TrimNumberZeros(const Variant& v) {
    std::string s = Trim(VarToStr(v));
    // Without a point the zeros belong to the integer, so "100" must stay; "1.500" becomes "1.5"
    // and "2.000" becomes "2".
    if (s.find('.') == std::string::npos) return s;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// Only a lone "0" goes blank; "0.0" is kept, and other text keeps its blanks.
std::string ZeroToBlank(std::string_view text) {
    if (TrimView(text) == "0") return "";
    return std::string(text);
}

// The minus is taken out first and put back in front at the end. decimals is an upper limit: more
// are cut off without rounding, fewer are not filled up. "-1234.567" with "," and 2 gives
// "-1,234.56".
std::string AddThousandSeparators(std::string_view text, char separator, int decimals) {
    if (TrimView(text).empty()) return "";
    std::string s(text);
    bool neg = false;
    size_t minus = s.find('-');
    if (minus != std::string::npos) {
        neg = true;
        s.erase(minus, 1);
    }
    size_t p = s.find('.');
    std::string out;
    if (p == std::string::npos) {
        out = GroupDigits(s, separator);
    } else {
        out = GroupDigits(std::string_view(s).substr(0, p), separator);
        out += '.';
        out += s.substr(p + 1, decimals > 0 ? size_t(decimals) : 0);
    }
    return neg ? "-" + out : out;
}

// Sums the exponential series for |x| in Real48, each term made from the one before. A negative x
// takes the reciprocal at the end, which avoids adding terms of alternating sign. An overflow in
// Real48, like a NaN or infinite x, sets the flag and returns HUGE_VAL; because |x| is summed, a
// large negative x does this too. The flag pointer may be null.
double ExpTaylor(double x, bool* overflow) {
    if (overflow) *overflow = false;
    if (std::isnan(x) || std::isinf(x)) {
        if (overflow) *overflow = true;
        return HUGE_VAL;
    }
    Real48 sum(1), term(1);
    double a = std::fabs(x);
    for (int i = 1; i <= 200; ++i) {
        term = term * a / i;
        Real48 previous = sum;
        sum = sum + term;
        if (sum.IsOverflow() || term.IsOverflow()) {
            if (overflow) *overflow = true;
            return HUGE_VAL;
        }
        double s = sum.ToDouble(), p = previous.ToDouble();
        // Ends once a term changes the sum by less than one part in 1e8. For x = 0 this happens at
        // the first term, and the result is 1.
        if (std::fabs(s - p) < 1e-8 * std::fabs(p)) {
            if (x > 0) return s;
            return (Real48(1) / sum).ToDouble();
        }
    }
    return 0;
}

double ExpValue(double x, bool* overflow) {
    return ExpTaylor(x, overflow);
}

// Reads the number at the start of the text and ignores what follows: "12.5kg" gives 12.5 and
// "1e5" gives 1. A second point belongs to the run and makes it unreadable, so "1.2.3" gives 0.
double ValLeading(std::string_view text) {
    std::string_view s = TrimView(text);
    if (s.empty()) return 0;
    std::string run;
    size_t i = 0;
    if (s[0] == '-' || s[0] == '+') {
        run += s[0];
        ++i;
    } else if (s[0] == '.') {
        run = "0.";
        ++i;
    }
    for (; i < s.size() && (IsDigit(s[i]) || s[i] == '.'); ++i)
        run += s[i];
    while (!run.empty() && run.back() == '.')
        run.pop_back();
    double d = 0;
    if (!ParseNumber(run, d)) return 0;
    return d;
}

// Collects digits from the whole text, not just the first run: "A-12.5m3" gives "-12.53". A sign
// counts only before anything has been collected. The result may be empty or hold no digit.
std::string ExtractNumber(std::string_view text) {
    std::string out;
    bool point = false;
    for (char c : TrimView(text)) {
        if (IsDigit(c)) {
            out += c;
        } else if (c == '.' && !point) {
            point = true;
            out += c;
        } else if ((c == '-' || c == '+') && out.empty()) {
            out += c;
        }
    }
    return out;
}

// Changes its argument in one case: a blank text becomes "0" and passes. Exponents do not pass.
bool IsNumber(std::string& text) {
    std::string_view s = TrimView(text);
    if (s.empty()) {
        text.assign(1, '0');
        return true;
    }
    int points = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '.') {
            if (++points > 1) return false;
        } else if (c == '-' || c == '+') {
            if (i != 0) return false;
        } else if (!IsDigit(c)) {
            return false;
        }
    }
    return true;
}

// Unlike IsNumber, refuses a blank text and any sign.
bool IsUnsignedNumber(std::string_view text) {
    std::string_view s = TrimView(text);
    if (s.empty()) return false;
    int points = 0;
    for (char c : s) {
        if (c == '.') {
            if (++points > 1) return false;
        } else if (!IsDigit(c)) {
            return false;
        }
    }
    return true;
}

double StrToFloatDef0(std::string_view text) {
    std::string s(text);
    // IsNumber keeps out exponents, so "1e5" gives 0 here although ParseNumber could read it. It
    // lets a lone "-" pass, which ParseNumber then refuses.
    if (TrimView(s).empty() || !IsNumber(s)) return 0;
    double d = 0;
    if (!ParseNumber(s, d)) return 0;
    return d;
}

namespace {

bool ParseInteger(std::string_view text, int64_t& out) {
    std::string_view s = TrimView(text);
    if (s.empty()) return false;
    bool plus = s[0] == '+';
    if (plus) s.remove_prefix(1);
    // from_chars takes a minus but no plus, so the plus is removed by hand; without this check
    // "+-5" would then be read as -5.
    if (s.empty() || (plus && s[0] == '-')) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole text must be used up, so "12.0" fails, as does a number beyond 64 bits. Since
    // "12a" has already stored 12 in out, callers may use out only after true.
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

} // namespace

int64_t StrToIntDef0(std::string_view text) {
    int64_t v = 0;
    return ParseInteger(text, v) ? v : 0;
}

bool IsIntegerText(std::string_view text) {
    int64_t v = 0;
    return ParseInteger(text, v);
}

std::string GeneralNumberText(double v) {
    if (!std::isfinite(v)) return NonFiniteText(v);
    if (v == 0) return "0";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    std::string s(buf, r.ptr); // d.ddddddddddddddde+XX, 15 significant digits
    size_t e = s.find('e');
    int exp = 0;
    // The plus of the exponent is skipped because from_chars would refuse it; a minus is left for
    // it to read.
    std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exp);
    bool neg = s[0] == '-';
    std::string digits;
    for (size_t i = neg ? 1 : 0; i < e; ++i)
        if (s[i] != '.') digits += s[i];
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string out;
    if (neg) out += '-';
    // Plain notation covers exponents from -5 to 14: 0.00001 stays plain, while 1e15 becomes
    // "1E15".
    if (exp >= 15 || exp < -5) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'E';
        out += std::to_string(exp);
    } else if (exp < 0) {
        out += "0.";
        out.append(size_t(-exp - 1), '0');
        out += digits;
    } else if (size_t(exp) + 1 >= digits.size()) {
        out += digits;
        out.append(exp + 1 - digits.size(), '0');
    } else {
        out.append(digits, 0, exp + 1);
        out += '.';
        out.append(digits, exp + 1);
    }
    return out;
}

std::string NumberTooWideText(std::string_view code, std::string_view field, double value) {
    return std::string(xbase::StatusText(xbase::Status::Overflow)) + "\r코드 : " + Trim(code) +
           "  필드 : " + std::string(field) + "  금액 : " + FormatNumMaxDecimals(value, 0, 0);
}

} // namespace vyn
