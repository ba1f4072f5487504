#include "xbase/dbfformat.h"

#include "xbase/bytes.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vyn::xbase::dbf {

void ReadHeader(const unsigned char* p, Header& h) {
    h.version = p[0];
    h.yy = p[1];
    h.mm = p[2];
    h.dd = p[3];
    h.count = Le32(p + 4);
    h.headerLength = static_cast<uint16_t>(p[8] | (p[9] << 8));
    h.recordLength = static_cast<uint16_t>(p[10] | (p[11] << 8));
    h.flags = p[28];
    h.codePage = p[29];
}

void WriteHeader(unsigned char* p, const Header& h) {
    std::memset(p, 0, kHeaderFixed);
    p[0] = h.version;
    p[1] = h.yy;
    p[2] = h.mm;
    p[3] = h.dd;
    PutLe32(p + 4, h.count);
    p[8] = static_cast<unsigned char>(h.headerLength);
    p[9] = static_cast<unsigned char>(h.headerLength >> 8);
    p[10] = static_cast<unsigned char>(h.recordLength);
    p[11] = static_cast<unsigned char>(h.recordLength >> 8);
    p[28] = h.flags;
    p[29] = h.codePage;
}

bool IsMemoType(char t) {
    return t == 'M' || t == 'G' || t == 'P';
}

Status ParseFields(const unsigned char* bytes, size_t size, const Header& h,
                   std::vector<FieldInfo>& out) {
    out.clear();
    if (h.headerLength < kHeaderFixed + kDescriptorSize + 1 || h.recordLength < 2 ||
        size < h.headerLength)
        return Status::Corrupt;
    uint32_t offset = 1;
    for (size_t pos = kHeaderFixed; pos + kDescriptorSize <= h.headerLength;
         pos += kDescriptorSize) {
        const unsigned char* d = bytes + pos;
        if (d[0] == kTerminator) break;
        if (out.size() >= kMaxFields) return Status::Corrupt;
        FieldInfo f;
        size_t n = 0;
        while (n < 11 && d[n] != 0)
            ++n;
        f.name.assign(reinterpret_cast<const char*>(d), n);
        while (!f.name.empty() && f.name.back() == ' ')
            f.name.pop_back();
        for (char& c : f.name)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        f.type = static_cast<char>(d[11]);
        if (f.type >= 'a' && f.type <= 'z') f.type = static_cast<char>(f.type - 'a' + 'A');
        f.width = d[16];
        f.decimals = d[17];
        f.flags = d[18];
        if (f.width == 0 || f.name.empty()) return Status::Corrupt;
        f.offset = offset;
        offset += f.width;
        if (offset > h.recordLength) return Status::Corrupt;
        out.push_back(std::move(f));
    }
    return out.empty() ? Status::Corrupt : Status::Ok;
}

size_t Cp949Cut(std::string_view text, size_t width) {
    if (text.size() <= width) return text.size();
    size_t i = 0;
    while (i < width) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t step = (c >= 0x81 && c <= 0xFE) ? 2 : 1;
        if (i + step > width) break;
        i += step;
    }
    return i;
}

static void Stars(char* out, int width) {
    std::memset(out, '*', static_cast<size_t>(width));
}

// Places "[-]digits[.digits]" right-aligned; stars and false when it does
// not fit.
static bool Place(const char* text, size_t len, int width, char* out) {
    if (len > static_cast<size_t>(width)) {
        Stars(out, width);
        return false;
    }
    size_t pad = static_cast<size_t>(width) - len;
    std::memset(out, ' ', pad);
    std::memcpy(out + pad, text, len);
    return true;
}

namespace {

constexpr double kScales[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr uint64_t kTens[] = {1,
                              10,
                              100,
                              1000,
                              10000,
                              100000,
                              1000000,
                              10000000,
                              100000000,
                              1000000000,
                              10000000000,
                              100000000000,
                              1000000000000,
                              10000000000000,
                              100000000000000,
                              1000000000000000,
                              10000000000000000};

// Digits of n (0 has one; n at most 1e16): from its bit length, which gives
// the count or one less, then one comparison with a power of ten.
inline int DigitCount(uint64_t n) {
    const uint64_t v = n | 1; // as many digits as n
    const int t = int((std::bit_width(v) * 1233) >> 12);
    return t + (v < kTens[t] ? 0 : 1);
}

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes `whole` in digits ending at `p`, two at a time; answers its first byte.
inline char* WholeDigits(uint64_t whole, char* p) {
    for (; whole >= 100; whole /= 100) {
        p -= 2;
        std::memcpy(p, kPairs + 2 * (whole % 100), 2);
    }
    if (whole >= 10) {
        p -= 2;
        std::memcpy(p, kPairs + 2 * whole, 2);
    } else {
        *--p = char('0' + whole);
    }
    return p;
}

// Blanks the n bytes before a right-aligned number: the usual few with two
// overlapping stores rather than a call.
inline void Blanks(char* out, size_t n) {
    constexpr uint64_t k8 = 0x2020202020202020ull;
    constexpr uint32_t k4 = 0x20202020u;
    if (n >= 8 && n <= 16) {
        std::memcpy(out, &k8, 8);
        std::memcpy(out + n - 8, &k8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(out, &k4, 4);
        std::memcpy(out + n - 4, &k4, 4);
    } else {
        std::memset(out, ' ', n);
    }
}

// Kept inline for FormatNumber's sake: it runs for every number a run stores.
inline bool Scale(double value, int decimals, ScaledNumber& s) {
    if (decimals < 0 || decimals > 15) return false;
    const double scaled = std::fabs(value) * kScales[decimals];
    // Also false for NaN and infinities.
    if (!(scaled < 1e15)) return false;
    // Below 2^63 the conversion cuts toward zero: the floor, exactly.
    const auto whole = static_cast<int64_t>(scaled);
    const double frac = scaled - static_cast<double>(whole);
    if (std::fabs(frac - 0.5) <= scaled * 1e-14 + 1e-9) return false;
    s.units = static_cast<uint64_t>(whole) + (frac > 0.5 ? 1 : 0);
    s.digits = DigitCount(s.units);
    s.negative = value < 0 && s.units != 0;
    s.length =
        (s.negative ? 1 : 0) + std::max(s.digits - decimals, 1) + (decimals > 0 ? 1 + decimals : 0);
    return true;
}

} // namespace

bool ScaleNumber(double value, int decimals, ScaledNumber& s) {
    return Scale(value, decimals, s);
}

double ScaledValue(const ScaledNumber& s, int decimals) {
    // Exact units over an exact power of ten: one correctly rounded division.
    const double v = double(s.units) / kScales[decimals];
    return s.negative ? -v : v;
}

bool ScaledReadBack(double value, int width, int decimals, double& out) {
    ScaledNumber s;
    if (!Scale(value, decimals, s) || s.length > width) return false;
    out = ScaledValue(s, decimals);
    return true;
}

bool FormatNumber(double value, int width, int decimals, char* out) {
    if (width <= 0) return false;
    const size_t places = size_t(decimals);
    char* p = out + width;
    uint64_t whole = 0;
    bool negative = false;
    // A whole amount (most of what a run stores) is its digits and zeros for
    // places: nothing to round, so its units need no scaling. These are the
    // amounts whose units Scale takes (below 1e15).
    const double amount = std::fabs(value);
    if (decimals >= 0 && decimals <= 15 && amount < 1e15 && double(int64_t(amount)) == amount &&
        uint64_t(amount) < kTens[15 - places]) {
        whole = uint64_t(amount);
        negative = value < 0 && whole != 0;
        const size_t length =
            (negative ? 1 : 0) + size_t(DigitCount(whole)) + (places > 0 ? places + 1 : 0);
        if (length > size_t(width)) {
            Stars(out, width);
            return false;
        }
        // Up to eight zeros as one store, whose leading ones the point and
        // the whole part cover.
        if (places > 0 && places <= 8 && width >= 8)
            std::memcpy(p - 8, "00000000", 8);
        else
            std::memset(p - places, '0', places);
        p -= places;
    } else {
        ScaledNumber s;
        if (!Scale(value, decimals, s)) return FormatNumberText(value, width, decimals, out);
        if (s.length > width) {
            Stars(out, width);
            return false;
        }
        // The places come off the units first, from the last one back; what
        // is left is the whole part.
        whole = s.units;
        negative = s.negative;
        size_t left = places;
        for (; left >= 2; left -= 2, whole /= 100) {
            p -= 2;
            std::memcpy(p, kPairs + 2 * (whole % 100), 2);
        }
        if (left == 1) {
            *--p = char('0' + whole % 10);
            whole /= 10;
        }
    }
    if (places > 0) *--p = '.';
    p = WholeDigits(whole, p);
    if (negative) *--p = '-';
    Blanks(out, size_t(p - out));
    return true;
}

bool FormatNumberText(double value, int width, int decimals, char* out) {
    if (width <= 0) return false;
    if (!std::isfinite(value)) {
        Stars(out, width);
        return false;
    }
    if (decimals < 0) decimals = 0;
    if (decimals > 30) decimals = 30;
    // Shortest text that reads back as the same double, then decimal rounding
    // on that text: 2.675 rounds to 2.68 as the user wrote it.
    char buf[420];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (r.ec != std::errc()) {
        Stars(out, width);
        return false;
    }
    std::string_view s(buf, static_cast<size_t>(r.ptr - buf));
    bool negative = !s.empty() && s[0] == '-';
    if (negative) s.remove_prefix(1);
    size_t dot = s.find('.');
    std::string_view ip = dot == std::string_view::npos ? s : s.substr(0, dot);
    std::string_view fp = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
    char digits[460];
    size_t nd = 0;
    digits[nd++] = '0'; // room for a carry
    for (char c : ip)
        digits[nd++] = c;
    size_t intDigits = ip.size() + 1;
    for (int i = 0; i < decimals; ++i)
        digits[nd++] = static_cast<size_t>(i) < fp.size() ? fp[static_cast<size_t>(i)] : '0';
    if (static_cast<size_t>(decimals) < fp.size() && fp[static_cast<size_t>(decimals)] >= '5') {
        size_t i = nd;
        while (i > 0) {
            --i;
            if (digits[i] == '9') {
                digits[i] = '0';
            } else {
                ++digits[i];
                break;
            }
        }
    }
    // Drop leading zeros of the integer part, keeping one.
    size_t start = 0;
    while (start + 1 < intDigits && digits[start] == '0')
        ++start;
    bool zero = true;
    for (size_t i = start; i < nd; ++i)
        if (digits[i] != '0') zero = false;
    char text[470];
    size_t len = 0;
    if (negative && !zero) text[len++] = '-';
    for (size_t i = start; i < intDigits; ++i)
        text[len++] = digits[i];
    if (decimals > 0) {
        text[len++] = '.';
        for (size_t i = intDigits; i < nd; ++i)
            text[len++] = digits[i];
    }
    return Place(text, len, width, out);
}

bool FormatInteger(int64_t value, int width, int decimals, char* out) {
    if (width <= 0) return false;
    char text[64];
    auto r = std::to_chars(text, text + 24, value);
    size_t len = static_cast<size_t>(r.ptr - text);
    if (decimals > 0) {
        if (decimals > 30) decimals = 30;
        text[len++] = '.';
        for (int i = 0; i < decimals; ++i)
            text[len++] = '0';
    }
    return Place(text, len, width, out);
}

Status PutFieldText(const FieldInfo& f, char* record, std::string_view text) {
    if (f.type != 'C') return PutFieldNumber(f, record, ParseNumber(text));
    char* p = record + f.offset;
    const size_t keep = Cp949Cut(text, f.width);
    std::memcpy(p, text.data(), keep);
    if (keep < f.width) std::memset(p + keep, ' ', f.width - keep);
    return keep < text.size() ? Status::Truncated : Status::Ok;
}

// The number text `num` (sign, digits, point, digits; at least one digit)
// read by the library: exact to the last bit for any length.
static double ParseNumberText(std::string_view num) {
    if (!num.empty() && num[0] == '+') num.remove_prefix(1);
    double v = 0;
    // from_chars does not take "-.5" style texts apart from digits; feed it a copy with a 0.
    char buf[80];
    if (num.size() < sizeof buf - 2) {
        size_t n = 0;
        size_t k = 0;
        if (num[0] == '-') buf[n++] = num[k++];
        if (k < num.size() && num[k] == '.') buf[n++] = '0';
        for (; k < num.size(); ++k)
            buf[n++] = num[k];
        if (buf[n - 1] == '.') --n;
        std::from_chars(buf, buf + n, v);
    } else {
        std::string copy(num);
        v = std::strtod(copy.c_str(), nullptr);
    }
    return v;
}

namespace {

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// ParseNumber from the sign on, a significant digit at a time: for texts of
// more than 19 digits.
[[gnu::noinline]] double ParseLongNumber(const char* p, const char* end) {
    const char* const begin = p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    uint64_t mantissa = 0;
    int significant = 0, fraction = 0;
    auto take = [&](unsigned d) {
        if (mantissa == 0 && d == 0) return;
        if (++significant <= 15) mantissa = mantissa * 10 + d;
    };
    for (unsigned d; p < end && (d = unsigned(*p) - '0') <= 9; ++p)
        take(d);
    if (p < end && *p == '.') {
        ++p;
        for (unsigned d; p < end && (d = unsigned(*p) - '0') <= 9; ++p) {
            ++fraction;
            take(d);
        }
    }
    if (significant <= 15 && fraction <= 22) {
        double v = static_cast<double>(mantissa) / kPow10[fraction];
        return negative ? -v : v;
    }
    return ParseNumberText(std::string_view(begin, size_t(p - begin)));
}

} // namespace

double ParseNumber(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    // Field texts are mostly right-aligned: skip the blanks eight at a time.
    constexpr uint64_t kBlanks = 0x2020202020202020ull;
    for (uint64_t w; end - p >= 8 && (std::memcpy(&w, p, 8), w == kBlanks);)
        p += 8;
    while (p < end && (*p == ' ' || *p == '\0'))
        ++p;
    const char* const begin = p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    // Every digit into one whole number, the point left out: up to 19 digits
    // it is exact, and below 10^15 (at most 15 significant digits) exact as
    // a double too; one correctly rounded division by an exact power of ten
    // then gives the nearest double to the text. Other texts are read again
    // by their significant digits.
    const char* const first = p;
    uint64_t value = 0;
    for (unsigned d; p < end && (d = unsigned(*p) - '0') <= 9; ++p)
        value = value * 10 + d;
    ptrdiff_t digits = p - first, fraction = 0, zeros = 0;
    if (p < end && *p == '.') {
        const char* const point = ++p;
        // Zeros closing the text (up to eight, found at once) are left out
        // of the number: m * 10^z / 10^(f + z) and m / 10^f are the same
        // quotient of exact doubles, rounded alike.
        if (end - text.data() >= 8) {
            uint64_t w;
            std::memcpy(&w, end - 8, 8);
            const uint64_t other = w ^ 0x3030303030303030ull;
            zeros = std::min<ptrdiff_t>(other == 0 ? 8 : std::countl_zero(other) / 8, end - p);
        }
        const char* const stop = end - zeros;
        for (unsigned d; p < stop && (d = unsigned(*p) - '0') <= 9; ++p)
            value = value * 10 + d;
        fraction = p - point;
        if (p != stop) zeros = 0;
        digits += fraction + zeros;
    }
    if (digits <= 0) return 0;
    if (digits > 19 || value >= kTens[15 - zeros]) return ParseLongNumber(begin, end);
    const double v = static_cast<double>(value) / kPow10[fraction];
    return negative ? -v : v;
}

bool NumberFits(const FieldInfo& f, double value) {
    if (double stored; ScaledReadBack(value, f.width, f.decimals, stored)) return true;
    char text[256];
    return f.width <= sizeof text && FormatNumber(value, f.width, f.decimals, text);
}

} // namespace vyn::xbase::dbf
