/*
 * Checks number text in fixed-width table fields in both directions, and the rules by which text
 * and numbers are put into a record's bytes. Formatting is held against decimal rounding done on
 * the digits themselves, against the general formatter FormatNumberText, and against fixed cases.
 * Parsing is held against strtod, directly for plain numbers and through ReferenceParse for texts
 * with blanks, stray bytes or no digits. The random generators have fixed seeds, so a failing
 * value comes up again when the same build is rerun. The last two tests cover cutting CP949 text
 * to a width, and the status and bytes that a put leaves behind.
 */
#include "xbase/dbfformat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace vyn::xbase;

namespace {

// Rounds the decimal text "[-]int.frac" half away from zero to `dec` places.
std::string RoundText(const std::string& text, int dec) {
    // The sign is set aside and the magnitude rounded, so that half away from zero becomes plain
    // half up for both signs.
    bool negative = text[0] == '-';
    std::string body = negative ? text.substr(1) : text;
    size_t dot = body.find('.');
    std::string ip = body.substr(0, dot), fp = dot == std::string::npos ? "" : body.substr(dot + 1);
    // The first dropped digit alone decides, whatever follows it. It has to be read before the
    // resize below cuts it off; a fraction with no digit at that place is never rounded up, only
    // padded with zeros.
    bool up = static_cast<int>(fp.size()) > dec && fp[static_cast<size_t>(dec)] >= '5';
    fp.resize(static_cast<size_t>(dec), '0');
    // The extra 0 in front takes a carry out of the top digit. For 99.995 at 2 places the digits
    // are 09999, rounding up makes them 10000, and the split below gives 100 and 00.
    std::string digits = "0" + ip + fp;
    if (up)
        for (size_t i = digits.size(); i-- > 0;) {
            if (digits[i] == '9') {
                digits[i] = '0';
            } else {
                ++digits[i];
                break;
            }
        }
    size_t intLen = digits.size() - static_cast<size_t>(dec);
    std::string intPart = digits.substr(0, intLen);
    // Drops the helper 0 and other leading zeros, but leaves one digit so that a value below one
    // still reads 0.5 and not .5.
    while (intPart.size() > 1 && intPart[0] == '0')
        intPart.erase(0, 1);
    std::string out = intPart + (dec ? "." + digits.substr(intLen) : "");
    // A result of zeros alone loses its sign: -0.004 at 2 places becomes 0.00.
    bool zero = out.find_first_not_of("0.") == std::string::npos;
    return (negative && !zero ? "-" : "") + out;
}

} // namespace

TEST(XbaseNumbers, FormattingRoundsTheWrittenDecimalsHalfAwayFromZero) {
    std::mt19937_64 rng(42);
    for (int n = 0; n < 20000; ++n) {
        // At most 15 significant digits: what a double holds exactly.
        int dec = static_cast<int>(rng() % 8);
        // One to three digits beyond the kept places, so that there is always something to round
        // away.
        int extra = 1 + static_cast<int>(rng() % 3);
        // The whole part stays below 10^(15 - dec - extra). With dec 7 and extra 3 that is 10^5,
        // so 5 + 7 + 3 digits make 15 at most.
        uint64_t limit = 1;
        for (int i = 0; i < 15 - dec - extra; ++i)
            limit *= 10;
        std::string text = (rng() % 2 ? "-" : "") + std::to_string(rng() % limit) + ".";
        for (int i = 0; i < dec + extra; ++i)
            text += static_cast<char>('0' + rng() % 10);
        // The comma joins both steps into the one statement under the if. With dec 2 and extra 3,
        // 1.23987 has its first dropped digit set to 5 and is cut after it, giving 1.235.
        if (rng() % 4 == 0) // exactly half way at the last kept place
            text[text.size() - static_cast<size_t>(extra)] = '5',
                               text.resize(text.size() - static_cast<size_t>(extra) + 1);
        double v = std::strtod(text.c_str(), nullptr);
        std::string expected = RoundText(text, dec);
        char out[30];
        ASSERT_TRUE(dbf::FormatNumber(v, 30, dec, out)) << text;
        // The length is given because a field's text has no terminator. The number stands at the
        // right of the field, so the blanks before it are removed for the comparison.
        std::string got(out, 30);
        got.erase(0, got.find_first_not_of(' '));
        ASSERT_EQ(got, expected) << text << " dec " << dec;
    }
}

// The quick form of FormatNumber writes the bytes (and answers the result) of
// its general form, from the value's shortest decimal text, for every value.
TEST(XbaseNumbers, FormattingGivesTheGeneralFormsBytes) {
    const double inf = std::numeric_limits<double>::infinity();
    // Edge values by kind: zeros of both signs, exact halves, decimals a double cannot hold
    // exactly, nines that carry into a new digit, the end of the range where a double still has a
    // half (4503599627370495.5 is 2^52 - 0.5), the smallest and largest magnitudes, and values
    // that are not finite. The double nearest 2.675 lies just below it, so rounding the binary
    // value would give 2.67 where rounding its shortest text gives 2.68.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.5,
                                  -0.5,
                                  1.5,
                                  2.5,
                                  -2.5,
                                  0.125,
                                  2.675,
                                  1.005,
                                  0.285,
                                  -0.004,
                                  -0.005,
                                  0.0049999999,
                                  9.995,
                                  99.995,
                                  -99.995,
                                  999999999.5,
                                  123456789012345.0,
                                  999999999999999.0,
                                  1e15,
                                  -1e15 + 1,
                                  4503599627370495.5,
                                  1e16,
                                  1e-300,
                                  5e-324,
                                  1e300,
                                  std::numeric_limits<double>::max(),
                                  inf,
                                  -inf,
                                  std::numeric_limits<double>::quiet_NaN()};
    std::mt19937_64 rng(7);
    for (int n = 0; n < 100000; ++n) {
        // Mostly amounts with a few places, some half-way values, some of any
        // magnitude.
        const uint64_t x = rng();
        // The top bit gives the sign, leaving the lower bits to make the magnitude below.
        const double sign = (x >> 63) ? -1.0 : 1.0;
        switch (n % 4) {
        case 0:
            // Amounts below 10^8 with three places, which fields of two places must round and
            // wider ones must pad.
            values.push_back(sign * double(x % 100000000000ull) / 1000);
            break;
        case 1:
            // A half divided by 1 to 10000: the divisor 1 keeps an exact half, while most others
            // give long fractions.
            values.push_back(sign * (double(x % 2000000) + 0.5) / double(1 + (x >> 40) % 10000));
            break;
        case 2:
            // Hundredths with half a hundredth added away from zero, so the decision falls on the
            // third place, as in 12.345.
            values.push_back(sign * double(x % 1000000000) / 100 + sign * 0.005);
            break;
        default: {
            // A fraction with 53 random bits in [0, 1), scaled by a power of two from -60 to 59.
            double m = double(x >> 11) / double(1ull << 53);
            values.push_back(sign * std::ldexp(m, int((x >> 3) % 120) - 60));
        }
        }
    }
    // Whole amounts of every length up to fifteen digits.
    for (int n = 0; n < 20000; ++n) {
        // The limit runs from 1 to 10^15. At 1 the remainder is zero, which the sign can turn into
        // -0.0.
        const uint64_t x = rng(), limit = uint64_t(std::pow(10.0, n % 16));
        values.push_back(((x >> 63) ? -1.0 : 1.0) * double(x % limit));
    }
    // Width and decimals, with shapes at the edge on purpose: no width at all, negative decimals,
    // and places that leave little or no room for whole digits.
    const std::pair<int, int> fields[] = {
        {1, 0},  {3, 1},   {4, 2},   {5, 0}, {8, 3}, {10, 2}, {12, 4}, {15, 3}, {19, 7}, {20, 15},
        {20, 0}, {30, 16}, {19, -1}, {0, 0}, {7, 2}, {8, 6},  {9, 7},  {17, 8}, {19, 6}, {19, 9}};
    for (const auto& [width, dec] : fields)
        for (double v : values) {
            // The bytes on either side of the field stay as they were.
            std::string quick(48, 'x'), general(48, 'x');
            // The field begins at byte 8 of 48. The widest, 30 bytes, ends at 38 and leaves ten
            // bytes after it, so a write past either end by just one of the two forms shows up
            // when the whole buffers are compared.
            const bool quickFits = dbf::FormatNumber(v, width, dec, quick.data() + 8);
            const bool generalFits = dbf::FormatNumberText(v, width, dec, general.data() + 8);
            ASSERT_EQ(quick, general) << v << " in N(" << width << "," << dec << ")";
            ASSERT_EQ(quickFits, generalFits) << v << " in N(" << width << "," << dec << ")";
            // A value read back without its text reads as its text does.
            if (double back; dbf::ScaledReadBack(v, width, dec, back)) {
                // ScaledReadBack may decline by answering false. When it does answer, the number
                // must have fitted, since a field of stars holds no value to read back.
                ASSERT_TRUE(quickFits) << v << " in N(" << width << "," << dec << ")";
                const double parsed =
                    dbf::ParseNumber(std::string_view(quick.data() + 8, size_t(width)));
                ASSERT_EQ(back, parsed) << v << " in N(" << width << "," << dec << ")";
                // 0.0 and -0.0 compare equal, so the sign needs a check of its own. A value such
                // as -0.004 is written as 0.00 with two places, and what is read back must then be
                // positive zero.
                ASSERT_EQ(std::signbit(back), std::signbit(parsed)) << v;
            }
        }
}

// Cases a user sees: half away from zero, no negative zero, stars when the
// text does not fit.
TEST(XbaseNumbers, FormattingCases) {
    // Each text is exactly as wide as its field. 0.5 with two places needs the four characters of
    // 0.50, so three give stars. 99.995 rounds to 100.00 before its length is judged, so it fits
    // six characters but not five. The minus sign counts too: -1234.5 needs seven.
    struct Case {
        double value;
        int width, dec;
        const char* text;
        bool fits;
    } cases[] = {
        {2.5, 5, 0, "    3", true},
        {-2.5, 5, 0, "   -3", true},
        {2.675, 6, 2, "  2.68", true},
        {-0.004, 6, 2, "  0.00", true},
        {-0.0, 4, 1, " 0.0", true},
        {0.5, 3, 2, "***", false},
        {99.995, 6, 2, "100.00", true},
        {99.995, 5, 2, "*****", false},
        {-1234.5, 7, 1, "-1234.5", true},
        {-1234.5, 6, 1, "******", false},
        {123456789012345.0, 15, 0, "123456789012345", true},
        {0.125, 4, 2, "0.13", true},
        {7, 5, 0, "    7", true},
        {std::numeric_limits<double>::quiet_NaN(), 3, 0, "***", false},
        {std::numeric_limits<double>::infinity(), 3, 0, "***", false},
    };
    for (const Case& c : cases) {
        std::string out(size_t(c.width), 'x');
        const bool fits = dbf::FormatNumber(c.value, c.width, c.dec, out.data());
        EXPECT_EQ(out, c.text) << c.value << " in N(" << c.width << "," << c.dec << ")";
        EXPECT_EQ(fits, c.fits) << c.value << " in N(" << c.width << "," << c.dec << ")";
    }
}

TEST(XbaseNumbers, ParsingMatchesTheCLibrary) {
    std::mt19937_64 rng(7);
    for (int n = 0; n < 20000; ++n) {
        int digits = 1 + static_cast<int>(rng() % 18);
        std::string text = rng() % 3 == 0 ? "-" : "";
        // The point can stand before any digit or be left out. At 0 the text begins with it, as in
        // .25; when point equals digits the loop below never reaches it and the number is whole.
        int point = static_cast<int>(rng() % (digits + 1));
        for (int i = 0; i < digits; ++i) {
            if (i == point) text += '.';
            text += static_cast<char>('0' + rng() % 10);
        }
        double expected = std::strtod(text.c_str(), nullptr);
        ASSERT_EQ(dbf::ParseNumber("   " + text), expected) << text;
    }
    // Reading stops at the first byte that cannot continue the number, so 1.2.3 gives 1.2. Text
    // without a single digit gives 0, including the stars of an overflowed field.
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"", 0},        {"   ", 0},    {"*****", 0}, {"-", 0},
                 {" 12abc", 12}, {"-.5", -0.5}, {"+3.", 3},   {"1.2.3", 1.2}};
    for (const Case& c : cases)
        EXPECT_EQ(dbf::ParseNumber(c.text), c.value) << c.text;
}

namespace {

// What a field's text means, read the slow and sure way: blanks (or NULs),
// a sign, digits, a point, digits; the C library converts that prefix.
double ReferenceParse(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\0'))
        ++i;
    size_t begin = i;
    // One sign at most, directly before the number. A blank after it ends the prefix, and the text
    // then has no digits.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    // Digits on either side of the point will do, so both -.5 and +3. are numbers.
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        digits = true;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            digits = true;
    // A lone sign or point gives positive zero, even when the sign is a minus.
    if (!digits) return 0;
    // The cut at i keeps strtod from reading more than a field's text can mean. It would take 1e5
    // as 100000, while here the e ends the number and the value is 1.
    return std::strtod(text.substr(begin, i - begin).c_str(), nullptr);
}

// Comparing the stored bits tells -0.0 from 0.0, which == does not, and accepts no difference in
// the last place.
uint64_t Bits(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

} // namespace

TEST(XbaseNumbers, FieldTextsReadAsTheirExactValue) {
    // Stored fields: every width and decimals a numeric field takes, values
    // of every size and sign, the overflow stars, then odd bytes anywhere.
    std::mt19937_64 rng(11);
    for (int width = 1; width <= 20; ++width)
        for (int dec = 0; dec <= std::min(width - 1, 15); ++dec)
            for (int n = 0; n < 200; ++n) {
                // A whole number from -2^52 to 2^52 - 1, scaled by a power of two from -60 to 19.
                // The sizes run from far below a field's last place to far beyond its width.
                double v = std::ldexp(double(int64_t(rng() >> 11)) - double(1ll << 52),
                                      int(rng() % 80) - 60);
                char out[32];
                // The result is not looked at, because the stars written for a number that is too
                // wide are wanted as input to the parser as well.
                dbf::FormatNumber(v, width, dec, out);
                std::string text(out, size_t(width));
                ASSERT_EQ(Bits(dbf::ParseNumber(text)), Bits(ReferenceParse(text))) << text;
            }
    // The NUL in the middle is one of the bytes to pick, so the size comes from sizeof, less the
    // terminator. One pick in four is taken from the whole list and the rest from its first
    // twelve, which are the blank, the ten digits and the point; most texts therefore look nearly
    // like numbers.
    const char alphabet[] = " 0123456789.-+*\0eE,\xB0\xA1\x80\xFF";
    for (int n = 0; n < 100000; ++n) {
        std::string text;
        size_t len = rng() % 26;
        for (size_t i = 0; i < len; ++i) {
            size_t pick = rng() % 4 == 0 ? rng() % (sizeof alphabet - 1) : rng() % 12;
            text += alphabet[pick];
        }
        ASSERT_EQ(Bits(dbf::ParseNumber(text)), Bits(ReferenceParse(text))) << text;
    }
    // These are std::string and not char pointers so that NUL bytes survive. The 9 given for the
    // text with NULs also takes in the literal's own terminator, so that number is followed by a
    // NUL as well. 18446744073709551617 is 2^64 + 1, which would wrap to 1 in 64 bits.
    const std::string cases[] = {
        "",
        std::string(8, ' '),
        std::string(16, ' ') + "-0.00",
        "        7",
        "       -0",
        "0000000000000000000001",
        "123456789012345",
        "1234567890123456",
        "0.0000000000000000000001",
        "0.00000000000000000000001",
        "99999999999999999999999999999999999999999999999999999999999999999999999999999999.5",
        std::string("\0\0\0 12.5", 9),
        "        \xB0\xA1",
        "  1 2",
        "*******.**",
        // Around 19 digits (15 significant) and numbers past 2^64.
        "0000123456789012345",
        "000.0123456789012345",
        "1234567890123456789",
        "18446744073709551617",
        "-0.18446744073709551617",
        "  -0.000",
        // Closing zeros: after other bytes, more than eight, a whole text of them.
        "    1.5x0000",
        "   7.1000000000000",
        "-0.000000000000",
        "12345678901234.50",
    };
    for (const std::string& text : cases)
        EXPECT_EQ(Bits(dbf::ParseNumber(text)), Bits(ReferenceParse(text))) << text;
}

TEST(XbaseNumbers, Cp949CutKeepsWholeCharacters) {
    // The count kept is in bytes. In "a\xB0\xA1" cut to 2, the second byte is the first half of a
    // character whose other half does not fit, so only the a stays. A lead byte that ends the text
    // has no other half to lose and is kept.
    struct Case {
        std::string text;
        size_t width, kept;
    } cases[] = {
        {"abc", 5, 3},       {"abcdef", 3, 3},           {"a\xB0\xA1", 2, 1},
        {"a\xB0\xA1", 3, 3}, {"\xB0\xA1\xB0\xA1", 3, 2}, {"\xB0", 1, 1},
        {"a\xB0", 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dbf::Cp949Cut(c.text, c.width), c.kept) << c.text;
}

TEST(XbaseNumbers, ValuesPutByTheFieldsRules) {
    // One record: flag, C(4), N(6,2), N(3,0), D(8); the bytes around a field stay.
    std::vector<FieldInfo> fields(4);
    // Name, type, width, decimals and offset. Byte 0 is the deletion flag, and each offset is the
    // one before plus its width: 1 + 4 = 5, 5 + 6 = 11, 11 + 3 = 14. The last field ends at 22,
    // the record length used below.
    fields[0] = {"F_TEXT", 'C', 4, 0, 1};
    fields[1] = {"F_QTY", 'N', 6, 2, 5};
    fields[2] = {"F_NO", 'F', 3, 0, 11};
    fields[3] = {"F_DATE", 'D', 8, 0, 14};
    struct Case {
        int field;
        const char* text; // nullptr: the number is put
        double number;
        const char* bytes; // the field afterwards
        Status status;
    };
    // Truncated still writes the part that fits, while Overflow and WrongType leave the field's x
    // bytes alone. -999.995 rounds to -1000.00, eight characters for a field of six. Text without
    // digits counts as 0 in a number field and is Ok.
    const Case cases[] = {
        {0, "AB", 0, "AB  ", Status::Ok},
        {0, "ABCD", 0, "ABCD", Status::Ok},
        {0, "ABCDE", 0, "ABCD", Status::Truncated},
        {0, "A\xB0\xA1\xB0\xA1", 0, "A\xB0\xA1 ", Status::Truncated}, // no half character
        {0, "", 0, "    ", Status::Ok},
        {0, nullptr, 12, "xxxx", Status::WrongType}, // a number into text: nothing
        {1, " -1.005", 0, " -1.01", Status::Ok},     // read as written, then rounded
        {1, "abc", 0, "  0.00", Status::Ok},
        {1, nullptr, 2.675, "  2.68", Status::Ok},
        {1, nullptr, -999.995, "xxxxxx", Status::Overflow}, // too wide: the field kept
        {2, "12.5", 0, " 13", Status::Ok},
        {2, nullptr, -99.4, "-99", Status::Ok},
        {2, nullptr, 1000, "xxx", Status::Overflow},
        {3, "20261214", 0, "xxxxxxxx", Status::WrongType},
        {3, nullptr, 1, "xxxxxxxx", Status::WrongType},
    };
    for (const Case& c : cases) {
        const FieldInfo& f = fields[size_t(c.field)];
        std::string record(22, 'x');
        // A null text selects the number put, so an empty string remains a real text, one that
        // blanks the field.
        const Status s = c.text ? dbf::PutFieldText(f, record.data(), c.text)
                                : dbf::PutFieldNumber(f, record.data(), c.number);
        const std::string what = f.name + " " + (c.text ? c.text : std::to_string(c.number));
        EXPECT_EQ(s, c.status) << what;
        EXPECT_EQ(record.substr(f.offset, f.width), c.bytes) << what;
        // With the field taken out, what is left on both sides must still be the x bytes the
        // record was filled with.
        EXPECT_EQ(record.substr(0, f.offset) + record.substr(f.offset + f.width),
                  std::string(22 - f.width, 'x'))
            << what;
    }
}
