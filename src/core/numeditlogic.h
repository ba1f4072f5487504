#pragma once
// Number text of the numeric edits: parsing, the three display formats and
// the per-keystroke filter. Plain C++ without Qt, header only so that dialogs
// of any library can hold a numeric edit without linking the controls.
// Number text always uses "." for decimals and "," between thousands.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace vyn {

constexpr char NumDecimalSep = '.';
constexpr char NumThousandSep = ',';
constexpr int NumMaxDigits = 18;

enum class NumDisplay {
    Separated, // thousands separators, exactly Digits decimals
    General,   // plain or scientific, whichever is shorter, no trailing zeros
    Fixed,     // no separators, exactly Digits decimals
};

namespace numedit_detail {

// Significant digits (at most 18, no trailing zeros) and the position of the
// decimal point within them: value = 0.<digits> x 10^point.
struct Decimal {
    bool negative = false;
    std::string digits; // empty for zero
    int point = 0;
};

inline Decimal ToDecimal(long double x) {
    Decimal d;
    if (x == 0 || !std::isfinite(x)) return d;
    d.negative = x < 0;
    x = std::fabs(x);
    char buf[64];
    std::to_chars_result r;
    double asDouble = static_cast<double>(x);
    // A value that came from a double shows as that double's shortest text,
    // not as the binary tail the wider type reveals (0.1 stays 0.1).
    if (static_cast<long double>(asDouble) == x)
        r = std::to_chars(buf, buf + sizeof buf, asDouble, std::chars_format::scientific);
    else
        r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific,
                          NumMaxDigits - 1);
    std::string s(buf, r.ptr);
    size_t e = s.find('e');
    std::string mant = s.substr(0, e);
    int exp = std::atoi(s.c_str() + e + 1);
    for (char c : mant)
        if (c >= '0' && c <= '9') d.digits += c;
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    d.point = exp + 1;
    return d;
}

// Rounds to `places` decimals (half away from zero) and returns the integer
// and fraction digit texts.
inline void RoundTo(const Decimal& d, int places, std::string& intPart, std::string& frac) {
    std::string digits = d.digits;
    int point = d.point;
    int keep = point + places;
    if (keep < 0) {
        digits.clear();
    } else if (keep < static_cast<int>(digits.size())) {
        bool up = digits[keep] >= '5';
        digits.resize(keep);
        if (up) {
            int i = keep - 1;
            while (i >= 0 && digits[i] == '9')
                digits[i--] = '0';
            if (i >= 0)
                ++digits[i];
            else {
                digits.insert(digits.begin(), '1');
                ++point;
            }
        }
    }
    intPart.clear();
    frac.clear();
    for (int i = 0; i < point; ++i)
        intPart += i < static_cast<int>(digits.size()) ? digits[i] : '0';
    if (intPart.empty()) intPart.push_back('0');
    for (int i = point; i < point + places; ++i)
        frac += (i >= 0 && i < static_cast<int>(digits.size())) ? digits[i] : '0';
}

inline std::string Group(const std::string& intPart) {
    std::string out;
    int n = static_cast<int>(intPart.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += NumThousandSep;
        out += intPart[i];
    }
    return out;
}

inline bool AllZero(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == '0'; });
}

inline std::string General(const Decimal& d) {
    if (d.digits.empty()) return "0";
    std::string sign = d.negative ? "-" : "";
    int n = static_cast<int>(d.digits.size());
    if (d.point > NumMaxDigits || d.point < -4) {
        std::string m = d.digits.substr(0, 1);
        if (n > 1) m += NumDecimalSep + d.digits.substr(1);
        return sign + m + "E" + std::to_string(d.point - 1);
    }
    std::string intPart, frac;
    RoundTo(d, std::max(0, n - d.point), intPart, frac);
    while (!frac.empty() && frac.back() == '0')
        frac.pop_back();
    return sign + intPart + (frac.empty() ? "" : std::string(1, NumDecimalSep) + frac);
}

} // namespace numedit_detail

// The value as text in one of the display formats.
inline std::string FormatNumEdit(long double x, NumDisplay kind, int digits) {
    using namespace numedit_detail;
    if (std::isnan(x)) return "NAN";
    if (std::isinf(x)) return x < 0 ? "-INF" : "INF";
    digits = std::clamp(digits, 0, NumMaxDigits);
    Decimal d = ToDecimal(x);
    if (kind == NumDisplay::General || d.point > NumMaxDigits) return General(d);
    std::string intPart, frac;
    RoundTo(d, digits, intPart, frac);
    bool zero = AllZero(intPart) && AllZero(frac);
    std::string out = d.negative && !zero ? "-" : "";
    out += kind == NumDisplay::Separated ? Group(intPart) : intPart;
    if (digits > 0) out += NumDecimalSep + frac;
    return out;
}

// The number a text holds: digits, minus signs and full stops are kept in
// their order, commas and blanks skipped; any other character, or kept
// characters that do not form a number, give 0.
inline long double ParseNumber(const std::string& text) {
    std::string kept;
    for (char c : text) {
        if ((c >= '0' && c <= '9') || c == '-' || c == NumDecimalSep)
            kept += c;
        else if (c == NumThousandSep || c == ' ')
            continue;
        else
            return 0;
    }
    // A number: optional minus, digits with at most one full stop, at least one digit.
    size_t i = kept.empty() || kept[0] != '-' ? 0 : 1;
    bool digit = false, point = false;
    for (size_t j = i; j < kept.size(); ++j) {
        if (kept[j] == NumDecimalSep) {
            if (point) return 0;
            point = true;
        } else if (kept[j] == '-') {
            return 0;
        } else {
            digit = true;
        }
    }
    if (!digit) return 0;
    long double v = 0;
    const char* b = kept.data() + i;
    auto r = std::from_chars(b, kept.data() + kept.size(), v, std::chars_format::fixed);
    if (r.ec != std::errc()) return 0;
    return i ? -v : v;
}

// Reading the value of an edit: "-", "" and "." alone count as 0; the result
// is held within [min, max] without a message.
inline long double NumEditValue(const std::string& text, long double min, long double max) {
    long double v = 0;
    if (text != "-" && !text.empty() && text != std::string(1, NumDecimalSep))
        v = ParseNumber(text);
    if (v < min) return min;
    if (!(v <= max)) return max;
    return v;
}

// Bringing a value into range when it is written: the nearer bound, and
// whether the error message is due.
inline long double NumEditClamp(long double x, long double min, long double max, bool* outOfRange) {
    *outOfRange = true;
    if (!(x <= max)) return max;
    if (x < min) return min;
    *outOfRange = false;
    return x;
}

struct NumEditRules {
    long double min = 0;
    long double max = 999999999999.0L;
    int digits = 0;
    NumDisplay display = NumDisplay::Separated;
};

// The edit's text and selection (character positions; the text is ASCII).
struct NumEditText {
    std::string text;
    int selStart = 0;
    int selLength = 0;
};

struct NumKeyResult {
    bool pass = false;        // the character goes into the edit as typed
    bool focusNext = false;   // Enter: focus moves to the next control
    bool showMessage = false; // the out-of-range message is due
    bool replace = false;     // the edit's text and selection become `after`
    NumEditText after;
};

// The filter for one typed character.
inline NumKeyResult NumEditKeyFilter(const NumEditRules& rules, const NumEditText& now, char key) {
    NumKeyResult res;
    if (key == '\r' || key == '\n') {
        res.focusNext = true;
        return res; // becomes the null character, which changes nothing
    }
    if (static_cast<unsigned char>(key) < ' ') {
        res.pass = true;
        return res;
    }
    const std::string& t = now.text;
    int n = static_cast<int>(t.size());
    int s = std::clamp(now.selStart, 0, n);
    int e = std::clamp(now.selStart + now.selLength, s, n);
    std::string before = t.substr(0, s), after = t.substr(e);
    std::string rest = before + after.substr(0, 500);

    bool isDigit = key >= '0' && key <= '9';
    if (!isDigit && key != NumDecimalSep && key != '-') return res;
    if (key == NumDecimalSep && rest.find(NumDecimalSep) != std::string::npos) return res;
    if (key == '-' && rest.find('-') != std::string::npos) return res;
    if (key == '-' && !(rules.min < 0)) return res;
    if (key == NumDecimalSep && rules.digits == 0) return res;

    std::string next = before + key + after;
    if (size_t p = next.find(NumDecimalSep); p != std::string::npos) {
        if (static_cast<int>(next.size() - p - 1) > rules.digits) return res;
    }
    if (key == '-' && next[0] != '-') return res;
    if (next == "-") {
        res.replace = true;
        res.after = {"-0", 1, 1};
        return res;
    }
    if (next == std::string(1, NumDecimalSep)) {
        res.replace = true;
        res.after = {std::string("0") + NumDecimalSep + "0", 2, 1};
        return res;
    }
    long double v = ParseNumber(next);
    auto showBound = [&](long double bound) {
        res.showMessage = true;
        res.replace = true;
        std::string b = FormatNumEdit(bound, rules.display, rules.digits);
        res.after = {b, 0, static_cast<int>(b.size())};
    };
    if (v < rules.min)
        showBound(rules.min);
    else if (v <= rules.max)
        res.pass = true;
    else
        showBound(rules.max);
    return res;
}

} // namespace vyn
