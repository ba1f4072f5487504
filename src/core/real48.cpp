#include "core/real48.h"

#include <cmath>

namespace vyn {

namespace {

using u128 = unsigned __int128;

constexpr int kMantBits = 40; // hidden one plus 39 stored bits
constexpr int kBias = 129;    // biased exponent of 1.0 is 129

int BitLength(u128 v) {
    int n = 0;
    while (v) {
        v >>= 1;
        ++n;
    }
    return n;
}

// Splits a finite double into an exact integer mantissa and exponent.
void SplitDouble(double d, uint64_t& mant, int& exp) {
    int e = 0;
    double f = std::frexp(std::fabs(d), &e); // f in [0.5, 1)
    mant = static_cast<uint64_t>(std::ldexp(f, 53));
    exp = e - 53;
}

} // namespace

Real48 Real48::Round(bool neg, u128 mant, int exp) {
    Real48 r;
    if (mant == 0) return r;
    int shift = BitLength(mant) - kMantBits;
    uint64_t m;
    if (shift > 0) {
        u128 rem = mant & ((u128(1) << shift) - 1);
        u128 half = u128(1) << (shift - 1);
        m = static_cast<uint64_t>(mant >> shift);
        if (rem > half || (rem == half && (m & 1))) ++m;
        if (m == (uint64_t(1) << kMantBits)) {
            m >>= 1;
            ++shift;
        }
    } else {
        m = static_cast<uint64_t>(mant << -shift);
    }
    exp += shift;
    int biased = exp + (kMantBits - 1) + kBias;
    r.neg_ = neg;
    if (biased > 255) {
        r.kind_ = Kind::Overflow;
        return r;
    }
    if (biased < 1) return Real48(); // below the range: zero
    r.kind_ = Kind::Normal;
    r.mant_ = m;
    r.exp_ = exp;
    return r;
}

Real48::Real48(int i) {
    if (i == 0) return;
    bool neg = i < 0;
    uint64_t m = neg ? uint64_t(-int64_t(i)) : uint64_t(i);
    *this = Round(neg, m, 0);
}

Real48 Real48::FromDouble(double d) {
    if (std::isnan(d) || std::isinf(d)) {
        Real48 r;
        r.kind_ = Kind::Overflow;
        r.neg_ = std::signbit(d);
        return r;
    }
    if (d == 0) return Real48();
    uint64_t m;
    int e;
    SplitDouble(d, m, e);
    return Round(d < 0, m, e);
}

double Real48::ToDouble() const {
    switch (kind_) {
    case Kind::Zero:
        return 0.0;
    case Kind::Overflow:
        return neg_ ? -HUGE_VAL : HUGE_VAL;
    default:
        break;
    }
    double v = std::ldexp(double(mant_), exp_);
    return neg_ ? -v : v;
}

std::array<uint8_t, 6> Real48::ToBytes() const {
    std::array<uint8_t, 6> b{};
    if (kind_ != Kind::Normal) {
        if (kind_ == Kind::Overflow) b.fill(0xFF);
        return b;
    }
    b[0] = uint8_t(exp_ + (kMantBits - 1) + kBias);
    uint64_t frac = mant_ & ((uint64_t(1) << (kMantBits - 1)) - 1);
    for (int i = 0; i < 5; ++i)
        b[1 + i] = uint8_t(frac >> (8 * i));
    if (neg_) b[5] |= 0x80;
    return b;
}

Real48 Real48::FromBytes(const std::array<uint8_t, 6>& b) {
    Real48 r;
    if (b[0] == 0) return r;
    uint64_t frac = 0;
    for (int i = 0; i < 5; ++i)
        frac |= uint64_t(b[1 + i]) << (8 * i);
    r.neg_ = (b[5] & 0x80) != 0;
    frac &= (uint64_t(1) << (kMantBits - 1)) - 1;
    r.kind_ = Kind::Normal;
    r.mant_ = frac | (uint64_t(1) << (kMantBits - 1));
    r.exp_ = int(b[0]) - kBias - (kMantBits - 1);
    return r;
}

Real48 Real48::operator-() const {
    Real48 r = *this;
    if (kind_ != Kind::Zero) r.neg_ = !neg_;
    return r;
}

static Real48 OverflowOf(bool neg) {
    return Real48::FromDouble(neg ? -HUGE_VAL : HUGE_VAL);
}

Real48 operator+(const Real48& a, const Real48& b) {
    if (a.IsOverflow() || b.IsOverflow()) return OverflowOf(a.IsOverflow() ? a.neg_ : b.neg_);
    if (a.IsZero()) return b;
    if (b.IsZero()) return a;
    const Real48& hi = a.exp_ >= b.exp_ ? a : b;
    const Real48& lo = a.exp_ >= b.exp_ ? b : a;
    int diff = hi.exp_ - lo.exp_;
    // Beyond 80 bits apart the smaller one cannot reach the rounding bit.
    if (diff > 80) return hi;
    u128 h = u128(hi.mant_) << diff;
    u128 l = lo.mant_;
    if (hi.neg_ == lo.neg_) return Real48::Round(hi.neg_, h + l, lo.exp_);
    if (h >= l) return Real48::Round(hi.neg_, h - l, lo.exp_);
    return Real48::Round(lo.neg_, l - h, lo.exp_);
}

Real48 operator-(const Real48& a, const Real48& b) {
    return a + (-b);
}

Real48 operator*(const Real48& a, const Real48& b) {
    bool neg = a.neg_ != b.neg_;
    if (a.IsOverflow() || b.IsOverflow()) return OverflowOf(neg);
    if (a.IsZero() || b.IsZero()) return Real48();
    return Real48::Round(neg, u128(a.mant_) * b.mant_, a.exp_ + b.exp_);
}

Real48 operator*(const Real48& a, double b) {
    if (std::isnan(b) || std::isinf(b)) return OverflowOf(a.neg_ != std::signbit(b));
    if (a.IsOverflow()) return OverflowOf(a.neg_ != (b < 0));
    if (a.IsZero() || b == 0) return Real48();
    uint64_t m;
    int e;
    SplitDouble(b, m, e);
    return Real48::Round(a.neg_ != (b < 0), u128(a.mant_) * m, a.exp_ + e);
}

Real48 operator/(const Real48& a, const Real48& b) {
    bool neg = a.neg_ != b.neg_;
    if (a.IsOverflow() || b.IsOverflow() || b.IsZero()) return OverflowOf(neg);
    if (a.IsZero()) return Real48();
    u128 num = u128(a.mant_) << 80;
    u128 q = num / b.mant_;
    u128 rem = num % b.mant_;
    // One sticky bit below the quotient keeps ties honest.
    q = (q << 1) | (rem != 0 ? 1 : 0);
    return Real48::Round(neg, q, a.exp_ - b.exp_ - 81);
}

Real48 operator/(const Real48& a, int b) {
    return a / Real48(b);
}

} // namespace vyn
