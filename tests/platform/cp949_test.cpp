/*
 * Checks conversion between CP949, UTF-8 and UTF-16, and the string helpers that count in CP949
 * bytes. Tables of cases run through the conversions both ways, then through input that cannot be
 * converted, then through cutting, padding and case folding. The u8 literals are UTF-8, while
 * plain Korean literals must be compiled as CP949, two bytes a syllable, or the expected widths do
 * not hold.
 */
#include "platform/cp949.h"

#include <gtest/gtest.h>

using namespace vyn;

namespace {

// Views the same bytes as char; nothing is converted.
std::string U8(const char8_t* s) {
    return reinterpret_cast<const char*>(s);
}

TEST(Cp949, ConvertsBothWays) {
    struct Case {
        std::string utf8;
        std::string cp949;
    };
    const Case cases[] = {
        {"", ""},
        {"ABC 123", "ABC 123"},
        {U8(u8"가나다"), "\xB0\xA1\xB3\xAA\xB4\xD9"},
        {U8(u8"갂"), "\x81\x41"}, // trail byte 'A'
        {U8(u8"내역서 1.5㎡"), "내역서 1.5㎡"},
        {U8(u8"€"), "\xA2\xE6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        auto cp = Utf8ToCp949(c.utf8, Unmappable::Reject);
        EXPECT_TRUE(cp.exact);
        EXPECT_EQ(cp.text, c.cp949);
        auto back = Cp949ToUtf8(c.cp949, Unmappable::Reject);
        EXPECT_TRUE(back.exact);
        EXPECT_EQ(back.text, c.utf8);
        // The UTF-16 route must lead back to the same CP949 bytes.
        auto u16 = Cp949ToUtf16(c.cp949);
        EXPECT_TRUE(u16.exact);
        EXPECT_EQ(Utf16ToCp949(u16.text).text, c.cp949);
    }
    EXPECT_EQ(Cp949ToUtf16("A\xB0\xA1").text, u"A가");
}

TEST(Cp949, ReportsWhatCannotBeHeld) {
    struct Case {
        const char* name;
        Converted<std::string> got;
        std::string replaced;
    };
    // Without Reject, text is still returned with '?' in the gaps and exact is false. U+1F600
    // gives one '?' although it takes two UTF-16 units, while the broken E0 80 gives one for each
    // byte.
    const Case cases[] = {
        {"unmappable", Utf8ToCp949(U8(u8"a\u0105b\U0001F600c")), "a?b?c"},
        {"broken utf-8", Utf8ToCp949("a\xE0\x80z"), "a??z"},
        {"lone lead byte at end", Cp949ToUtf8("ab\xB0"), "ab?"},
        {"invalid byte",
         Cp949ToUtf8("a\xFF"
                     "b"),
         "a?b"},
        {"utf-16 lone surrogate", Utf16ToCp949(u"x\xD800y"), "x?y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.got.exact);
        EXPECT_EQ(c.got.text, c.replaced);
    }
    auto rejected = Utf8ToCp949(U8(u8"가\U0001F600"), Unmappable::Reject);
    EXPECT_FALSE(rejected);
    // Reject drops the whole text, even the syllable that could be converted.
    EXPECT_EQ(rejected.text, "");
}

TEST(Cp949, ByteWidthsNeverSplitACharacter) {
    struct Case {
        std::string s;
        std::size_t n;
        std::size_t boundary; // CharBoundary(s, n)
        std::string cut, fit;
    };
    const std::string lone = "ab\xB0"; // lead byte with nothing after it
    // For six bytes cut at 5, the boundary falls back to 4, CutBytes keeps two syllables and
    // FitBytes adds one space to reach 5. A lone lead byte at the end counts as a character of its
    // own.
    const Case cases[] = {
        {"가나다", 0, 0, "", ""},
        {"가나다", 1, 0, "", " "},
        {"가나다", 2, 2, "가", "가"},
        {"가나다", 3, 2, "가", "가 "},
        {"가나다", 5, 4, "가나", "가나 "},
        {"가나다", 6, 6, "가나다", "가나다"},
        {"가나다", 8, 6, "가나다", "가나다  "},
        {"a가b", 2, 1, "a", "a "},
        {"a가b", 3, 3, "a가", "a가"},
        {"\x81\x41\x81\x61", 3, 2, "\x81\x41", "\x81\x41 "}, // trail bytes 'A' and 'a'
        {lone, 3, 3, lone, lone},
        {lone, 2, 2, "ab", "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s + " / " + std::to_string(c.n));
        EXPECT_EQ(CharBoundary(c.s, c.n), c.boundary);
        EXPECT_EQ(CutBytes(c.s, c.n), c.cut);
        EXPECT_EQ(FitBytes(c.s, c.n), c.fit);
        EXPECT_EQ(FitBytes(c.s, c.n).size(), c.n);
    }
    EXPECT_TRUE(IsTrailByteAt("a가", 2));
    EXPECT_FALSE(IsTrailByteAt("a가", 1));
    EXPECT_EQ(PadBytes("가", 4), "가  ");
    // Padding never shortens: six bytes stay six when 4 are asked for.
    EXPECT_EQ(PadBytes("가나다", 4), "가나다");
    EXPECT_EQ(PadBytesLeft("12", 5, '0'), "00012");
}

TEST(Cp949, CaseFoldingLeavesTrailBytesAlone) {
    // 0x61 after the lead byte 0x81 is half of a syllable, not the letter 'a'; changing it would
    // give another syllable.
    EXPECT_EQ(UpperAscii("abc\x81\x61z"), "ABC\x81\x61Z");
    EXPECT_EQ(LowerAscii("ABC\x81\x41Z"), "abc\x81\x41z");
    EXPECT_TRUE(EqualsNoCase("User.ini 가", "USER.INI 가"));
    EXPECT_FALSE(EqualsNoCase("\x81\x41", "\x81\x61")); // two different syllables
}

} // namespace
