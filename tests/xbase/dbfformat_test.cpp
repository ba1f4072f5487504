#include "xbase/dbfformat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

using namespace vyn::xbase;

namespace {

// Rounds the decimal text "[-]int.frac" half away from zero to `dec` places.
std::string RoundText(const std::string& text, int dec) {
    bool negative = text[0] == '-';
    std::string body = negative ? text.substr(1) : text;
    size_t dot = body.find('.');
    std::string ip = body.substr(0, dot), fp = dot == std::string::npos ? "" : body.substr(dot + 1);
    bool up = static_cast<int>(fp.size()) > dec && fp[static_cast<size_t>(dec)] >= '5';
    fp.resize(static_cast<size_t>(dec), '0');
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
    while (intPart.size() > 1 && intPart[0] == '0')
        intPart.erase(0, 1);
    std::string out = intPart + (dec ? "." + digits.substr(intLen) : "");
    bool zero = out.find_first_not_of("0.") == std::string::npos;
    return (negative && !zero ? "-" : "") + out;
}

} // namespace

TEST(XbaseNumbers, FormattingRoundsTheWrittenDecimalsHalfAwayFromZero) {
    std::mt19937_64 rng(42);
    for (int n = 0; n < 20000; ++n) {
        // At most 15 significant digits: what a double holds exactly.
        int dec = static_cast<int>(rng() % 8);
        int extra = 1 + static_cast<int>(rng() % 3);
        uint64_t limit = 1;
        for (int i = 0; i < 15 - dec - extra; ++i)
            limit *= 10;
        std::string text = (rng() % 2 ? "-" : "") + std::to_string(rng() % limit) + ".";
        for (int i = 0; i < dec + extra; ++i)
            text += static_cast<char>('0' + rng() % 10);
        if (rng() % 4 == 0) // exactly half way at the last kept place
            text[text.size() - static_cast<size_t>(extra)] = '5',
                               text.resize(text.size() - static_cast<size_t>(extra) + 1);
        double v = std::strtod(text.c_str(), nullptr);
        std::string expected = RoundText(text, dec);
        char out[30];
        ASSERT_TRUE(dbf::FormatNumber(v, 30, dec, out)) << text;
        std::string got(out, 30);
        got.erase(0, got.find_first_not_of(' '));
        ASSERT_EQ(got, expected) << text << " dec " << dec;
    }
}

TEST(XbaseNumbers, ParsingMatchesTheCLibrary) {
    std::mt19937_64 rng(7);
    for (int n = 0; n < 20000; ++n) {
        int digits = 1 + static_cast<int>(rng() % 18);
        std::string text = rng() % 3 == 0 ? "-" : "";
        int point = static_cast<int>(rng() % (digits + 1));
        for (int i = 0; i < digits; ++i) {
            if (i == point) text += '.';
            text += static_cast<char>('0' + rng() % 10);
        }
        double expected = std::strtod(text.c_str(), nullptr);
        ASSERT_EQ(dbf::ParseNumber("   " + text), expected) << text;
    }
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
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        digits = true;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            digits = true;
    if (!digits) return 0;
    return std::strtod(text.substr(begin, i - begin).c_str(), nullptr);
}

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
                double v = std::ldexp(double(int64_t(rng() >> 11)) - double(1ll << 52),
                                      int(rng() % 80) - 60);
                char out[32];
                dbf::FormatNumber(v, width, dec, out);
                std::string text(out, size_t(width));
                ASSERT_EQ(Bits(dbf::ParseNumber(text)), Bits(ReferenceParse(text))) << text;
            }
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
    };
    for (const std::string& text : cases)
        EXPECT_EQ(Bits(dbf::ParseNumber(text)), Bits(ReferenceParse(text))) << text;
}

TEST(XbaseNumbers, Cp949CutKeepsWholeCharacters) {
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
