/*
 * Pins down how numbers are rounded, cut, formatted and parsed, along with the exponential series
 * and the six-byte Real48 type. Most rules sit in one table whose rows hold a call and the exact
 * text it must give. Many of them rest on the canonical text, which has seven decimals and rounds
 * a value before later steps see it. A separate sweep rebuilds cuts from that text and compares
 * them bit for bit, so a change to the canonical places shows up in both tests. The Real48 checks
 * compare stored bytes, rounding ties and range limits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/numfmt.h"
#include "core/real48.h"
#include "core/variant.h"
#include "support/testutil.h"

using namespace vyn;

namespace {

// A number result as the general text (15 significant digits), so a table
// row reads like the value a user sees.
std::string N(double d) {
    return GeneralNumberText(d);
}

// An empty optional becomes "fail", so a refused conversion fits the same text comparison as a
// number.
std::string Opt(std::optional<int64_t> v) {
    return v ? std::to_string(*v) : "fail";
}

std::string B(bool b) {
    return b ? "true" : "false";
}

// The call is stored rather than its result, so it runs inside the loop, next to the label that
// names it on failure.
struct Case {
    const char* what;
    std::function<std::string()> got;
    std::string want;
};

// A two-byte CP949 character, used to check that number parsing copes with bytes outside ASCII
// before or after the digits.
const std::string kWon = vyntest::Cp949(u8"원");

} // namespace

// Rounding takes halves away from zero (2.5 gives 3, -2.5 gives -3), while cutting goes toward
// zero (-1.239 at 2 gives -1.23). Both see the canonical seven decimals first: 2.49999999 becomes
// 2.5000000 and rounds to 3, but 2.4999999 rounds to 2, and 1.99999999 cuts to 2. Above 1E8 fewer
// decimals are kept, six for the positive sample and five for the negative one, with zeros filling
// the rest. Negative decimals work left of the point, so 1250 at -2 gives 1300. Values in exponent
// form pass through unchanged.
TEST(NumberRules, Table) {
    // The formatters differ in how they lose digits. FormatNumMinDecimals only adds zeros, so 1/3
    // at 2 still shows seven decimals; FormatNumFixedDecimals cuts, so 1234.5678 at 2 gives
    // 1,234.56. Styles 1 and 2 blank a zero and style 3 drops the separators. FormatFixedWidth
    // rounds and then pads to seven decimals before measuring: 9.999 at 2 becomes 10.0000000, ten
    // characters, so width 9 yields nine stars. FormatByPicture cuts decimals and drops leading
    // digits that do not fit, whereas the picture 999,999.99 in ValueToText rounds 12345.678 to
    // 12,345.68.
    const Case cases[] = {
        // canonical text
        {"canon 1234.5", [] { return CanonicalText(1234.5); }, "1234.5000000"},
        {"canon seps", [] { return CanonicalText(1234567.5, true); }, "1,234,567.5000000"},
        {"canon neg", [] { return CanonicalText(-1); }, "-1.0000000"},
        {"canon 1e8 band", [] { return CanonicalText(123456789.123456789); }, "123456789.1234570"},
        {"canon neg 1e8 band", [] { return CanonicalText(-123456789.123456789); },
         "-123456789.1234600"},
        {"canon 1e12", [] { return CanonicalText(1e12); }, "1000000000000.0000000"},
        {"canon 2.675", [] { return CanonicalText(2.675); }, "2.6750000"},
        {"canon 0.1+0.2", [] { return CanonicalText(0.1 + 0.2); }, "0.3000000"},
        {"canon carry", [] { return CanonicalText(99999999.99999999); }, "100000000.0000000"},
        {"canon neg zero", [] { return CanonicalText(-0.00000001); }, "0.0000000"},
        {"canon neg below D", [] { return CanonicalText(-0.0000004); }, "0.0000000"},
        {"canon exponent", [] { return CanonicalText(1.5e20); }, "1.5E+20"},
        // RND
        {"rnd 2.675,2", [] { return N(RoundDecimals(2.675, 2)); }, "2.68"},
        {"rnd 1.005,2", [] { return N(RoundDecimals(1.005, 2)); }, "1.01"},
        {"rnd -2.5,0", [] { return N(RoundDecimals(-2.5, 0)); }, "-3"},
        {"rnd 2.5,0", [] { return N(RoundDecimals(2.5, 0)); }, "3"},
        {"rnd 2.4999999,0", [] { return N(RoundDecimals(2.4999999, 0)); }, "2"},
        {"rnd 2.49999999,0", [] { return N(RoundDecimals(2.49999999, 0)); }, "3"},
        {"rnd -0.3,0", [] { return N(RoundDecimals(-0.3, 0)); }, "0"},
        {"rnd -0.5,0", [] { return N(RoundDecimals(-0.5, 0)); }, "-1"},
        {"rnd decimals truncated", [] { return N(RoundDecimals(2.25, 1.9)); }, "2.3"},
        {"rnd 1250,-2", [] { return N(RoundDecimals(1250, -2)); }, "1300"},
        {"rnd 1249,-2", [] { return N(RoundDecimals(1249, -2)); }, "1200"},
        {"rnd -1250,-2", [] { return N(RoundDecimals(-1250, -2)); }, "-1300"},
        {"rnd 62.5,-4", [] { return N(RoundDecimals(62.5, -4)); }, "0"},
        {"rnd 5.67,-3", [] { return N(RoundDecimals(5.67, -3)); }, "0"},
        {"rnd 50,-2 (exact digits)", [] { return N(RoundDecimals(50, -2)); }, "100"},
        {"rnd 1e8 band", [] { return N(RoundDecimals(123456789.126, 2)); }, "123456789.13"},
        {"rnd neg 1e8 band", [] { return N(RoundDecimals(-123456789.1255, 3)); }, "-123456789.126"},
        {"rnd 7 unchanged", [] { return N(RoundDecimals(1.23456789, 7)); }, "1.23456789"},
        {"rnd 9 unchanged", [] { return N(RoundDecimals(1.23456789, 9)); }, "1.23456789"},
        // CUT
        {"cut -1.239,2", [] { return N(CutDecimals(-1.239, 2)); }, "-1.23"},
        {"cut -1.999,2", [] { return N(CutDecimals(-1.999, 2)); }, "-1.99"},
        {"cut 1.99999999,2", [] { return N(CutDecimals(1.99999999, 2)); }, "2"},
        {"cut 1234.5,-2", [] { return N(CutDecimals(1234.5, -2)); }, "1200"},
        {"cut -150,-2", [] { return N(CutDecimals(-150, -2)); }, "-100"},
        {"cut 99,-2", [] { return N(CutDecimals(99, -2)); }, "0"},
        {"cut far left", [] { return N(CutDecimals(99, -2147483647 - 1)); }, "0"},
        {"cut exponent form", [] { return N(CutDecimals(1.5e20, 2)); }, "1.5E20"},
        {"rnd exponent form", [] { return N(RoundDecimals(-1.5e20, -3)); }, "-1.5E20"},
        {"rnd far left", [] { return N(RoundDecimals(99, -1e300)); }, "0"},
        {"cut 7 canonical", [] { return N(CutDecimals(123456789.1234567, 7)); },
         "123456789.123457"},
        {"cut 8 unchanged", [] { return N(CutDecimals(1.23456789, 8)); }, "1.23456789"},
        {"int -2.7", [] { return N(CutValue(-2.7, 0)); }, "-2"},
        {"cut decimals truncated", [] { return N(CutValue(2.99, 0.5)); }, "2"},
        // display styles
        {"min 1234.5,2,0", [] { return FormatNumMinDecimals(1234.5, 2, 0); }, "1,234.50"},
        {"min 1234.5,0,0", [] { return FormatNumMinDecimals(1234.5, 0, 0); }, "1,234.5"},
        {"min 1234,0,0", [] { return FormatNumMinDecimals(1234, 0, 0); }, "1,234"},
        {"min 1234,1,3", [] { return FormatNumMinDecimals(1234, 1, 3); }, "1234.0"},
        {"min 1234,8,3", [] { return FormatNumMinDecimals(1234, 8, 3); }, "1234.0000000"},
        {"min 1/3 keeps digits", [] { return FormatNumMinDecimals(1.0 / 3, 2, 3); }, "0.3333333"},
        {"min zero style 0", [] { return FormatNumMinDecimals(0, 0, 0); }, "0"},
        {"min zero style 1", [] { return FormatNumMinDecimals(0, 0, 1); }, ""},
        {"min zero style 2", [] { return FormatNumMinDecimals(0, 0, 2); }, ""},
        {"min zero style 3", [] { return FormatNumMinDecimals(0, 0, 3); }, "0"},
        {"min other style", [] { return FormatNumMinDecimals(1234, 0, 5); }, "1,234"},
        {"min tiny negative hidden", [] { return FormatNumMinDecimals(-1e-8, 0, 1); }, ""},
        {"min exponent kept", [] { return FormatNumMinDecimals(1e20, 0, 3); }, "1E+20"},
        {"fixed 1234.5678,2", [] { return FormatNumFixedDecimals(1234.5678, 2, 0); }, "1,234.56"},
        {"fixed 1234.5678,0", [] { return FormatNumFixedDecimals(1234.5678, 0, 0); }, "1,234"},
        {"fixed N above 7", [] { return FormatNumFixedDecimals(1234.5678, 9, 3); }, "1234.5678000"},
        {"fixed negative N", [] { return FormatNumFixedDecimals(-1234.5678, -2, 3); }, "-1234"},
        {"fixed zero hidden", [] { return FormatNumFixedDecimals(0, 2, 1); }, ""},
        // STRCH
        {"strch 12.5,12,2", [] { return FormatFixedWidth(12.5, 12, 2); }, "  12.5000000"},
        {"strch too narrow", [] { return FormatFixedWidth(12.5, 9, 2); }, "*********"},
        {"strch carry", [] { return FormatFixedWidth(9.999, 12, 2); }, "  10.0000000"},
        {"strch neg carry", [] { return FormatFixedWidth(-9.999, 12, 2); }, " -10.0000000"},
        {"strch 1.2345", [] { return FormatFixedWidth(1.2345, 12, 2); }, "   1.2300000"},
        {"strch 123.5,8", [] { return FormatFixedWidth(123.5, 8, 2); }, "********"},
        {"strch carry overflows width", [] { return FormatFixedWidth(9.999, 9, 2); }, "*********"},
        // TRAN
        {"tran 9999.99", [] { return FormatByPicture("9999.99", 1234.567); }, "1234.56"},
        {"tran 999.99 5.1", [] { return FormatByPicture("999.99", 5.1); }, "  5.10"},
        {"tran narrow", [] { return FormatByPicture("999.9", 12345.6); }, "345.6"},
        {"tran pi", [] { return FormatByPicture("999.99", 3.14159); }, "  3.14"},
        {"tran whole", [] { return FormatByPicture("999.99", 3); }, "  3.00"},
        {"tran no point", [] { return FormatByPicture("999", -5.5); }, " -5"},
        // ValueToText
        {"vtt logical", [] { return ValueToText(Variant(true), ""); }, ".T."},
        {"vtt picture", [] { return ValueToText(Variant(12345.678), "999,999.99"); }, " 12,345.68"},
        {"vtt blank picture", [] { return ValueToText(Variant(1234.5), " "); }, "1,234.5"},
        {"vtt cut letter", [] { return ValueToText(Variant(2.9996), "9.99C"); }, "2.999"},
        {"vtt date", [] { return ValueToText(Variant(Date::FromYmd(2026, 12, 12)), ""); },
         "2026.12.12"},
        {"vtt text", [] { return ValueToText(Variant("abc"), "999"); }, "abc"},
        // INT nudged, trims
        {"nudged 2.9999999", [] { return Opt(IntPartNudged(2.9999999)); }, "3"},
        {"nudged -2.9999999", [] { return Opt(IntPartNudged(-2.9999999)); }, "-3"},
        {"nudged -2.5", [] { return Opt(IntPartNudged(-2.5)); }, "-2"},
        {"nudged huge", [] { return Opt(IntPartNudged(1e30)); }, "fail"},
        {"trim zeros", [] { return TrimNumberZeros(Variant(" 12.500 ")); }, "12.5"},
        {"trim zeros point", [] { return TrimNumberZeros(Variant("12.000")); }, "12"},
        {"trim zeros integer", [] { return TrimNumberZeros(Variant("1200")); }, "1200"},
        {"zero to blank", [] { return ZeroToBlank(" 0 "); }, ""},
        {"zero to blank 0.0", [] { return ZeroToBlank("0.0"); }, "0.0"},
        {"seps", [] { return AddThousandSeparators("1234567.891", ',', 2); }, "1,234,567.89"},
        {"seps neg", [] { return AddThousandSeparators("-1234", ',', 0); }, "-1,234"},
        {"seps bare point", [] { return AddThousandSeparators("1234.5", ',', 0); }, "1,234."},
        {"seps short", [] { return AddThousandSeparators("-123456.7", ',', 3); }, "-123,456.7"},
        {"seps blank", [] { return AddThousandSeparators("  ", ',', 2); }, ""},
        // VAL and parsing
        {"val .5", [] { return N(ValLeading(".5")); }, "0.5"},
        {"val unit", [] { return N(ValLeading("12.5" + kWon)); }, "12.5"},
        {"val kg", [] { return N(ValLeading(" 12.5kg")); }, "12.5"},
        {"val trailing points", [] { return N(ValLeading("12..")); }, "12"},
        {"val two points", [] { return N(ValLeading("1.2.3")); }, "0"},
        {"val empty", [] { return N(ValLeading("")); }, "0"},
        {"val sign", [] { return N(ValLeading("-3abc")); }, "-3"},
        {"val bare sign", [] { return N(ValLeading("+")); }, "0"},
        {"val separator", [] { return N(ValLeading("1,234")); }, "1"},
        {"extract", [] { return ExtractNumber(" 1,234.5" + kWon); }, "1234.5"},
        {"extract second point", [] { return ExtractNumber("-12.3.4"); }, "-12.34"},
        {"extract late sign", [] { return ExtractNumber("12-3"); }, "123"},
        {"extract sign after junk", [] { return ExtractNumber(kWon + "-5"); }, "-5"},
        {"isnum 1-",
         [] {
             // IsNumber can rewrite its argument, so these rows pass a named string instead of a
             // literal. A sign after a digit is refused here, while ExtractNumber skips it and
             // reads "12-3" as 123.
             std::string s = "1-";
             return B(IsNumber(s));
         },
         "false"},
        {"isnum -1.5",
         [] {
             // Blanks around the number are accepted.
             std::string s = " -1.5 ";
             return B(IsNumber(s));
         },
         "true"},
        {"isnum 1.2.3",
         [] {
             // The parsers treat a second point differently: IsNumber refuses the text, ValLeading
             // gives 0 for it, and ExtractNumber drops the extra point, turning "-12.3.4" into
             // -12.34.
             std::string s = "1.2.3";
             return B(IsNumber(s));
         },
         "false"},
        {"isnum lone sign",
         [] {
             // A sign without digits passes here although ParseNumber refuses "-", so a true
             // result does not promise that the text can be parsed.
             std::string s = "+";
             return B(IsNumber(s));
         },
         "true"},
        {"isnum two signs",
         [] {
             std::string s = "--1";
             return B(IsNumber(s));
         },
         "false"},
        {"isnum korean",
         [] {
             // The unit makes the whole text fail, where ValLeading would stop in front of it and
             // keep the digits read so far.
             std::string s = "1" + kWon;
             return B(IsNumber(s));
         },
         "false"},
        {"isnum blank",
         [] {
             // Blank text counts as a number and is replaced by "0". The expected "true0" is the
             // result followed by the rewritten string, so both effects are checked at once.
             std::string s = "  ";
             bool r = IsNumber(s);
             return B(r) + s;
         },
         "true0"},
        {"unsigned blank", [] { return B(IsUnsignedNumber(" ")); }, "false"},
        {"unsigned 1.5", [] { return B(IsUnsignedNumber("1.5")); }, "true"},
        {"unsigned -1", [] { return B(IsUnsignedNumber("-1")); }, "false"},
        {"float -", [] { return N(StrToFloatDef0("-")); }, "0"},
        {"float .", [] { return N(StrToFloatDef0(".")); }, "0"},
        {"float 12.5", [] { return N(StrToFloatDef0(" 12.5 ")); }, "12.5"},
        {"float exponent refused", [] { return N(StrToFloatDef0("1e3")); }, "0"},
        {"int 12", [] { return std::to_string(StrToIntDef0("12")); }, "12"},
        {"int +7", [] { return std::to_string(StrToIntDef0("+7")); }, "7"},
        {"int 12.5", [] { return std::to_string(StrToIntDef0("12.5")); }, "0"},
        {"int blank", [] { return std::to_string(StrToIntDef0("")); }, "0"},
        {"isint 1 2", [] { return B(IsIntegerText("1 2")); }, "false"},
        {"isint -7", [] { return B(IsIntegerText("-7")); }, "true"},
        // general text of numbers
        {"general 0.1", [] { return GeneralNumberText(0.1); }, "0.1"},
        {"general 1e20", [] { return GeneralNumberText(1e20); }, "1E20"},
        {"general small", [] { return GeneralNumberText(-1.5e-6); }, "-1.5E-6"},
        {"general 123456", [] { return GeneralNumberText(123456); }, "123456"},
    };
    // The label is streamed into the failure message because the rows share one assertion and its
    // line number would not tell them apart.
    for (const auto& c : cases)
        EXPECT_EQ(c.got(), c.want) << c.what;
}

// RoundVar must match RoundDecimals exactly for floating, integer and text variants. ParseNumber
// reports success separately from the value it writes, which lets a caller tell a real zero from
// refused text.
TEST(NumberRules, RoundVarAndParse) {
    EXPECT_EQ(RoundVar(Variant(2.675), 2).Number(), RoundDecimals(2.675, 2));
    // Half of ten rounds away from zero, so 5 at -1 gives 10.
    EXPECT_EQ(RoundVar(Variant(int64_t(5)), -1).Number(), 10);
    EXPECT_EQ(RoundVar(Variant("1.25"), 1).Number(), RoundDecimals(1.25, 1));
    double d = 0;
    // Digits on one side of the point are enough, so ".5" and "5." both parse. The cut test below
    // relies on the second form.
    EXPECT_TRUE(ParseNumber(".5", d));
    EXPECT_EQ(d, 0.5);
    EXPECT_TRUE(ParseNumber("5.", d));
    EXPECT_EQ(d, 5);
    // Separators are refused outright, unlike in ValLeading, which stops at the comma and returns
    // 1.
    EXPECT_FALSE(ParseNumber("1,234", d));
    EXPECT_FALSE(ParseNumber("-", d));
    // An exponent mark must be followed by digits.
    EXPECT_FALSE(ParseNumber("1e", d));
}

// A cut keeps the decimals of the canonical text (the value rounded to its
// canonical places first): over carries, signs, zeros and every magnitude
// band the canonical places change at, the cut value is the number that text
// reads as, to the bit.
TEST(NumberRules, CutFollowsTheCanonicalText) {
    // Picked for their edges: 99999999.99999999 carries into a ninth integer digit, -0.00000004
    // loses its digits at seven decimals, -5e-324 is the smallest negative double above underflow,
    // and 4503599627370495.5 is the largest double that still has a fraction of one half.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.5,
                                  -0.5,
                                  1.99999995,
                                  -1.99999995,
                                  9.99999999,
                                  0.00000005,
                                  -0.00000004,
                                  123.45,
                                  -123.45,
                                  99999999.99999999,
                                  123456789.123456,
                                  9999999999.999995,
                                  -99999999999.9951,
                                  999999999999.995,
                                  1e17 + 64,
                                  -5e-324,
                                  0.1 + 0.2,
                                  1234.5678949,
                                  -0.0000001,
                                  4503599627370495.5,
                                  1.0,
                                  -1.0,
                                  12345.0,
                                  -12345.9989,
                                  12345.999,
                                  12345.9999999,
                                  -99999999.99999,
                                  99999999.5,
                                  0.9999,
                                  -0.25};
    // The seed is fixed, so a failure repeats on the next run. It must not be zero, because
    // xorshift would then produce zeros forever.
    uint64_t x = 88172645463325252ull; // xorshift: values of every size and sign
    for (int i = 0; i < 400; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        // Gives 0 to 99999999.999 with three decimals.
        const double mantissa = double(x % 100000000000ull) / 1000.0;
        // The lowest bit picks the sign. The top 24 bits modulo 12, less 6, give a power of ten
        // from -6 to 5, which spreads the magnitudes up to about 1E13.
        values.push_back((x & 1 ? -1 : 1) * mantissa *
                         std::pow(10.0, double(int(x >> 40) % 12) - 6));
    }
    for (double v : values) {
        const std::string text = CanonicalText(v);
        // Seven is the number of decimals in the canonical text, so the last pass keeps the text
        // whole.
        for (int n = 0; n <= 7; ++n) {
            double want = 0;
            // Keeps the point and n decimals: "123.4500000" with n = 1 gives "123.4", and with n =
            // 0 gives "123.", which ParseNumber accepts. The slice relies on a point being in the
            // text.
            if (!ParseNumber(text.substr(0, text.find('.') + 1 + size_t(n)), want)) want = 0;
            const double got = CutDecimals(v, n);
            // Positive and negative zero compare equal, so the sign bit needs its own check for
            // the comparison to hold to the bit.
            EXPECT_EQ(std::signbit(got), std::signbit(want)) << text << " cut to " << n;
            EXPECT_EQ(got, want) << text << " cut to " << n;
        }
    }
}

TEST(NumberRules, ExpSeries) {
    EXPECT_EQ(ExpValue(0), 1);
    // The tolerance is relative, because the result grows quickly: for 10 it allows about 0.0002
    // on 22026.
    EXPECT_NEAR(ExpValue(1), std::exp(1.0), std::exp(1.0) * 1e-8);
    EXPECT_NEAR(ExpValue(10), std::exp(10.0), std::exp(10.0) * 1e-8);
    // The values for x and -x must be reciprocals within 1e-11, a tighter bound than their allowed
    // distance from std::exp.
    EXPECT_NEAR(ExpValue(-1) * ExpValue(1), 1.0, 1e-11);
    bool overflow = false;
    EXPECT_NEAR(ExpValue(-2.5, &overflow), std::exp(-2.5), 1e-9);
    EXPECT_FALSE(overflow);
    // e to the 100th is about 2.7E43, which a double could hold, so the infinity marks a limit far
    // below the range of double. The flag reports the same condition to callers that pass one.
    EXPECT_TRUE(std::isinf(ExpValue(100, &overflow)));
    EXPECT_TRUE(overflow);
    ExpValue(-100, &overflow);
    EXPECT_TRUE(overflow);
}

// The first byte holds the exponent (0x81 for 1.0, 0x80 for 0.5) and the top bit of the last byte
// holds the sign. The leading mantissa bit is not stored, which is why 1.0 has only zeros after
// its exponent, and zero itself is six zero bytes. One third shows the rounding: 2 to the 41st
// divided by 3 is 733007751850.67, stored as 733007751851.
TEST(Real48Test, LayoutRoundingAndRange) {
    using Bytes = std::array<uint8_t, 6>;
    EXPECT_EQ(Real48::FromDouble(1.0).ToBytes(), (Bytes{0x81, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Real48::FromDouble(-1.0).ToBytes(), (Bytes{0x81, 0, 0, 0, 0, 0x80}));
    EXPECT_EQ(Real48::FromDouble(0.5).ToBytes(), (Bytes{0x80, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Real48(0).ToBytes(), (Bytes{}));
    // -3.75 needs only four significant bits, so it survives the trip through the bytes exactly.
    EXPECT_EQ(Real48::FromBytes(Real48::FromDouble(-3.75).ToBytes()).ToDouble(), -3.75);
    // 40 significant bits, to nearest, ties to even.
    EXPECT_EQ((Real48(1) / 3).ToDouble(), std::ldexp(733007751851.0, -41));
    // Neighbours just above 1 are 2^-39 apart, so this value lies halfway between 1 and the next
    // one; the tie goes to the even mantissa, 1.
    EXPECT_EQ(Real48::FromDouble(1 + std::ldexp(1, -40)).ToDouble(), 1.0);
    // Also a tie, between 1 + 2^-39 and 1 + 2^-38, but here the even mantissa is the upper one, so
    // it rounds up. Plain truncation would fail here.
    EXPECT_EQ(Real48::FromDouble(1 + 3 * std::ldexp(1, -40)).ToDouble(), 1 + std::ldexp(1, -38));
    EXPECT_NE(Real48::FromDouble(0.1).ToDouble(), 0.1);
    // Rounding to nearest is off by at most half a unit in the last of 40 bits, a relative error
    // of no more than 2^-40.
    EXPECT_NEAR(Real48::FromDouble(0.1).ToDouble(), 0.1, 0.1 * std::ldexp(1, -40));
    EXPECT_EQ((Real48::FromDouble(2.5) * 4.0).ToDouble(), 10);
    EXPECT_EQ((Real48(7) - Real48(10)).ToDouble(), -3);
    // The small term is far below half the spacing at 1, so the sum rounds back to 1.
    EXPECT_EQ((Real48(1) + Real48::FromDouble(std::ldexp(1, -60))).ToDouble(), 1.0);
    // Range: about 1.7E38 up, 2.9E-39 down.
    EXPECT_TRUE(Real48::FromDouble(1e39).IsOverflow());
    EXPECT_FALSE(Real48::FromDouble(1e38).IsOverflow());
    // Values too small for the exponent become zero and are not reported as overflow.
    EXPECT_TRUE(Real48::FromDouble(1e-40).IsZero());
    EXPECT_TRUE((Real48::FromDouble(1e38) * 10.0).IsOverflow());
    // Dividing by a default-constructed value ends in the overflow state instead of throwing, so
    // callers have to ask for it.
    EXPECT_TRUE((Real48(1) / Real48()).IsOverflow());
}
