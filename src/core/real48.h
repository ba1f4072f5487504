#pragma once
// The six-byte real of old Pascal compilers: an 8-bit biased exponent (0 means
// zero), a 39-bit mantissa with a hidden leading one and a sign bit. Every
// operation computes the exact result and rounds it to 40 significant bits
// (to nearest, ties to even); results beyond the range (about 1.7E38) are an
// overflow, results below it (about 2.9E-39) become zero.

#include <array>
#include <cstdint>

namespace vyn {

class Real48 {
public:
    Real48() = default; // zero
    Real48(int i);      // exact
    static Real48 FromDouble(double d);

    double ToDouble() const; // +-infinity when overflowed
    bool IsZero() const { return kind_ == Kind::Zero; }
    bool IsOverflow() const { return kind_ == Kind::Overflow; }
    bool IsNegative() const { return neg_; }

    // The six bytes as they lie in memory: exponent, then the mantissa from
    // its lowest byte, the sign in the top bit of the last byte.
    std::array<uint8_t, 6> ToBytes() const;
    static Real48 FromBytes(const std::array<uint8_t, 6>& b);

    friend Real48 operator+(const Real48& a, const Real48& b);
    friend Real48 operator-(const Real48& a, const Real48& b);
    friend Real48 operator*(const Real48& a, const Real48& b);
    friend Real48 operator/(const Real48& a, const Real48& b);
    // With a double operand the exact product or quotient is rounded once.
    friend Real48 operator*(const Real48& a, double b);
    friend Real48 operator/(const Real48& a, int b);
    Real48 operator-() const;

private:
    enum class Kind : uint8_t { Zero, Normal, Overflow };
    // value = mant * 2^exp, mant in [2^39, 2^40) when Normal
    static Real48 Round(bool neg, unsigned __int128 mant, int exp);
    Kind kind_ = Kind::Zero;
    bool neg_ = false;
    int exp_ = 0;
    uint64_t mant_ = 0;
};

} // namespace vyn
