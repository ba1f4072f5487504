// Value rules of the evaluator's operators and conversions.

#include <cfloat>
#include <climits>
#include <cmath>

#include "calc/macronode.h"
#include "calc/vqmacro.h"
#include "core/numfmt.h"
#include "core/utils.h"
#include "platform/cp949.h"

namespace vyn {

namespace {

// `word` is upper-case ASCII.
bool SameTextNoCase(const std::string& s, const char* word) {
    return UpperAscii(s) == word;
}

} // namespace

// The day of a day number is its whole part (toward zero: -1.5 is 29
// December 1899 at noon).
Date MacroValue::AsCalendarDate() const {
    double f = std::trunc(number);
    if (!(f > -1e9 && f < 1e9)) return Date{};
    return Date{int32_t(f) + kMacroDateEpochJd};
}

MacroValue MacroValue::FromVariant(const Variant& v) {
    switch (v.Type()) {
    case VarType::Null:
        return Null();
    case VarType::Empty:
        return MacroValue();
    case VarType::Text:
        return Text(v.Text());
    case VarType::Number:
        return Number(v.Number());
    case VarType::Integer:
        if (v.Integer() >= INT32_MIN && v.Integer() <= INT32_MAX)
            return Integer(int32_t(v.Integer()));
        return Number(double(v.Integer()));
    case VarType::Date:
        return FromDate(v.DateValue());
    case VarType::Logical:
        return Logical(v.Logical());
    }
    return MacroValue();
}

Variant MacroValue::ToVariant() const {
    switch (type) {
    case MacroType::Empty:
        return Variant::Empty();
    case MacroType::Null:
        return Variant();
    case MacroType::Number:
        return Variant(number);
    case MacroType::Integer:
        return Variant(int64_t(integer));
    case MacroType::Text:
        return Variant(text);
    case MacroType::Logical:
        return Variant(logical);
    case MacroType::Date:
        return Variant(AsCalendarDate());
    }
    return Variant();
}

bool operator==(const MacroValue& a, const MacroValue& b) {
    if (a.type != b.type) return false;
    switch (a.type) {
    case MacroType::Empty:
    case MacroType::Null:
        return true;
    case MacroType::Number:
    case MacroType::Date:
        return a.number == b.number;
    case MacroType::Integer:
        return a.integer == b.integer;
    case MacroType::Text:
        return a.text == b.text;
    case MacroType::Logical:
        return a.logical == b.logical;
    }
    return false;
}

std::string MacroDateText(double days) {
    double f = std::trunc(days);
    if (!(f > -1e8 && f < 1e8)) return "";
    int y, m, d;
    Date{int32_t(f) + kMacroDateEpochJd}.ToYmd(y, m, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d.%02d.%02d", y, m, d);
    return buf;
}

std::string MacroValueText(const MacroValue& v) {
    switch (v.type) {
    case MacroType::Empty:
    case MacroType::Null:
        return "";
    case MacroType::Number:
        return GeneralNumberText(v.number);
    case MacroType::Integer:
        return std::to_string(v.integer);
    case MacroType::Text:
        return v.text;
    case MacroType::Logical:
        return v.logical ? ".T." : ".F.";
    case MacroType::Date:
        return MacroDateText(v.number);
    }
    return "";
}

std::string MacroUpper(std::string s) {
    // Plain ASCII (every name the program makes) in place; a text with
    // double-byte characters goes through the mapping that keeps them whole.
    for (char& c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) return UpperAscii(s);
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return s;
}

namespace macro_detail {

int ToNumber(const MacroValue& v, double& out, bool lenient) {
    switch (v.type) {
    case MacroType::Empty:
    case MacroType::Null:
        if (!lenient) return 2;
        out = 0;
        return 0;
    case MacroType::Number:
    case MacroType::Date:
        out = v.number;
        return 0;
    case MacroType::Integer:
        out = v.integer;
        return 0;
    case MacroType::Logical:
        out = v.logical ? -1 : 0;
        return 0;
    case MacroType::Text:
        if (!ParseNumber(v.text, out)) return 2;
        return CheckNumber(out);
    }
    return 2;
}

int ToInt32(const MacroValue& v, int32_t& out, bool lenient) {
    if (v.type == MacroType::Integer) {
        out = v.integer;
        return 0;
    }
    double d;
    if (int e = ToNumber(v, d, lenient)) return e;
    double r = std::nearbyint(d); // halves to the even neighbour
    if (!(r >= double(INT32_MIN) && r <= double(INT32_MAX))) return 2;
    out = int32_t(r);
    return 0;
}

int ToLogical(const MacroValue& v, bool& out, bool lenient) {
    switch (v.type) {
    case MacroType::Empty:
    case MacroType::Null:
        if (!lenient) return 2;
        out = false;
        return 0;
    case MacroType::Logical:
        out = v.logical;
        return 0;
    case MacroType::Number:
    case MacroType::Date:
        out = v.number != 0;
        return 0;
    case MacroType::Integer:
        out = v.integer != 0;
        return 0;
    case MacroType::Text: {
        std::string t = Trim(v.text);
        if (SameTextNoCase(t, "TRUE") || SameTextNoCase(t, ".T.")) {
            out = true;
            return 0;
        }
        if (SameTextNoCase(t, "FALSE") || SameTextNoCase(t, ".F.")) {
            out = false;
            return 0;
        }
        double d;
        if (!ParseNumber(t, d)) return 2;
        out = d != 0;
        return 0;
    }
    }
    return 2;
}

namespace {

bool IsVoid(const MacroValue& v) {
    return v.IsEmpty() || v.IsNull();
}

int SetNumber(MacroValue& acc, double d) {
    if (int e = CheckNumber(d)) return e;
    acc.type = MacroType::Number;
    acc.number = d;
    return 0;
}

int SetDate(MacroValue& acc, double d) {
    if (int e = CheckNumber(d)) return e;
    acc.type = MacroType::Date;
    acc.number = d;
    return 0;
}

int SetWhole(MacroValue& acc, int64_t r) {
    if (r >= INT32_MIN && r <= INT32_MAX) {
        acc.type = MacroType::Integer;
        acc.integer = int32_t(r);
        return 0;
    }
    return SetNumber(acc, double(r));
}

int Arith(uint8_t link, MacroValue& acc, const MacroValue& v) {
    if (IsVoid(acc) || IsVoid(v)) return 2;
    if (link == kAdd && acc.IsText() && v.IsText()) {
        if (acc.text.size() + v.text.size() > kMaxTextBytes) return 2;
        acc.text += v.text;
        return 0;
    }
    if (link == kAdd || link == kSub) {
        if (acc.IsDate() || v.IsDate()) {
            double a, b;
            if (int e = ToNumber(acc, a, false)) return e;
            if (int e = ToNumber(v, b, false)) return e;
            if (link == kAdd) return SetDate(acc, a + b);
            if (acc.IsDate() && v.IsDate()) return SetNumber(acc, a - b);
            if (acc.IsDate()) return SetDate(acc, a - b);
            return SetNumber(acc, a - b);
        }
    }
    if (link != kDiv && acc.IsInteger() && v.IsInteger()) {
        int64_t a = acc.integer, b = v.integer;
        return SetWhole(acc, link == kAdd ? a + b : link == kSub ? a - b : a * b);
    }
    double a, b;
    if (int e = ToNumber(acc, a, false)) return e;
    if (int e = ToNumber(v, b, false)) return e;
    switch (link) {
    case kAdd:
        return SetNumber(acc, a + b);
    case kSub:
        return SetNumber(acc, a - b);
    case kMul:
        return SetNumber(acc, a * b);
    default:
        if (b == 0) return 3;
        return SetNumber(acc, a / b);
    }
}

int Modulo(MacroValue& acc, const MacroValue& v) {
    if (IsVoid(acc) || IsVoid(v)) return 2;
    int32_t a, b;
    if (int e = ToInt32(acc, a, false)) return e;
    if (int e = ToInt32(v, b, false)) return e;
    if (b == 0) return 2;
    if (b == -1 && a == INT32_MIN) return 2; // the quotient leaves 32 bits
    return SetWhole(acc, a % b);
}

int Logic(uint8_t link, MacroValue& acc, const MacroValue& v) {
    if (IsVoid(acc) || IsVoid(v)) return 2;
    bool logicalPair =
        (acc.IsLogical() && (v.IsLogical() || v.IsText())) || (acc.IsText() && v.IsLogical());
    if (logicalPair) {
        bool a, b;
        if (int e = ToLogical(acc, a, false)) return e;
        if (int e = ToLogical(v, b, false)) return e;
        acc = MacroValue::Logical(link == kOr ? (a || b) : (a && b));
        return 0;
    }
    int32_t a, b;
    if (int e = ToInt32(acc, a, false)) return e;
    if (int e = ToInt32(v, b, false)) return e;
    acc = MacroValue::Integer(link == kOr ? (a | b) : (a & b));
    return 0;
}

} // namespace

int Compare(const MacroValue& a, const MacroValue& b, int& cmp) {
    if (IsVoid(a) || IsVoid(b)) return 2;
    if (a.IsText() && b.IsText()) {
        int c = a.text.compare(b.text);
        cmp = c < 0 ? -1 : c > 0 ? 1 : 0;
        return 0;
    }
    if ((a.IsLogical() && (b.IsLogical() || b.IsText())) || (a.IsText() && b.IsLogical())) {
        bool x, y;
        if (int e = ToLogical(a, x, false)) return e;
        if (int e = ToLogical(b, y, false)) return e;
        cmp = int(x) - int(y);
        return 0;
    }
    if (a.IsInteger() && b.IsInteger()) {
        cmp = a.integer < b.integer ? -1 : a.integer > b.integer ? 1 : 0;
        return 0;
    }
    double x, y;
    if (int e = ToNumber(a, x, false)) return e;
    if (int e = ToNumber(b, y, false)) return e;
    cmp = x < y ? -1 : x > y ? 1 : 0;
    return 0;
}

int Power(double x, double y, double& out) {
    if (y == 0) {
        out = 1;
        return 0;
    }
    if (x == 0 && y > 0) {
        out = 0;
        return 0;
    }
    long double r;
    if (std::trunc(y) == y && std::fabs(y) <= double(INT32_MAX)) {
        // Square and multiply in extended precision; a negative exponent
        // divides at the end.
        uint32_t n = uint32_t(std::fabs(y));
        long double base = x;
        r = 1;
        while (true) {
            if (n & 1u) r *= base;
            n >>= 1;
            if (!n) break;
            base *= base;
            if (std::isinf(base)) return 4; // the result leaves every range
        }
        if (std::isinf(r)) return 4;
        if (y < 0) {
            if (r == 0) return 3;
            r = 1 / r;
        }
    } else {
        if (x < 0) return 2;
        if (x == 0) return 3; // the logarithm of 0
        r = std::exp(static_cast<long double>(y) * std::log(static_cast<long double>(x)));
    }
    if (r != r) return 2;
    if (r > LDBL_MAX || r > (long double)DBL_MAX || r < -(long double)DBL_MAX) return 4;
    out = double(r);
    return 0;
}

int Apply(uint8_t link, MacroValue& acc, const MacroValue& v) {
    switch (link) {
    case kAdd:
    case kSub:
    case kMul:
    case kDiv:
        return Arith(link, acc, v);
    case kMod:
        return Modulo(acc, v);
    case kPow: {
        if (IsVoid(acc) || IsVoid(v)) return 2;
        double x, y, r;
        if (int e = ToNumber(acc, x, false)) return e;
        if (int e = ToNumber(v, y, false)) return e;
        if (int e = Power(x, y, r)) return e;
        return SetNumber(acc, r);
    }
    case kOr:
    case kAnd:
        return Logic(link, acc, v);
    default: {
        int c;
        if (int e = Compare(acc, v, c)) return e;
        bool r = false;
        switch (link) {
        case kEq:
            r = c == 0;
            break;
        case kNe:
            r = c != 0;
            break;
        case kGt:
            r = c > 0;
            break;
        case kGe:
            r = c >= 0;
            break;
        case kLt:
            r = c < 0;
            break;
        default:
            r = c <= 0;
            break;
        }
        acc = MacroValue::Logical(r);
        return 0;
    }
    }
}

} // namespace macro_detail
} // namespace vyn
