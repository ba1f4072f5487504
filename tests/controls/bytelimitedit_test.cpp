/*
 * Checks text input limited by its size in CP949, where a Hangul syllable takes two bytes and an
 * ASCII letter one. ByteLimitAccepts is tried on whole texts, then TByteLimitEdit is driven by
 * inserts, a backspace and SetCp949Text. The edit keeps its stop text from a refused insert until
 * the text changes, so the last test depends on the order of its calls.
 */
#include "controls/bytelimitedit.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

TEST(ByteLimitEdit, CountsCp949BytesAndRefusesWhatCp949CannotHold) {
    struct Case {
        const char16_t* text;
        int max;
        bool upper;
        bool ok;
        const char16_t* accepted;
    } cases[] = {
        {u"ABCDEFGHIJKL", 12, false, true, u"ABCDEFGHIJKL"},
        {u"ABCDEFGHIJKLM", 12, false, false, u""},
        {u"가나다라마바", 12, false, true, u"가나다라마바"},
        {u"가나다라마바A", 12, false, false, u""},
        {u"가나다라마A", 11, false, true, u"가나다라마A"},
        {u"m0001", 12, true, true, u"M0001"},
        {u"\u00e9", 12, false, false, u""}, // é has no CP949 form
        {u"가\U0001F600", 0, false, false, u""},
        {u"anything long enough to pass twelve", 0, false, true,
         u"anything long enough to pass twelve"},
    };
    // A limit of 0 means no length limit, but a character without a CP949 form is still refused.
    // Six syllables fill 12 bytes, so one more letter makes 13 and fails.
    for (const Case& c : cases) {
        QString accepted;
        bool ok = ByteLimitAccepts(QString::fromUtf16(c.text), c.max, c.upper, &accepted);
        EXPECT_EQ(ok, c.ok) << QString::fromUtf16(c.text).toStdString();
        if (ok) EXPECT_EQ(accepted, QString::fromUtf16(c.accepted));
    }
}

TEST(ByteLimitEdit, TypingStopsAtTheLimitAndSetTextCutsOnACharacter) {
    TByteLimitEdit edit(nullptr, 5, true);
    edit.insert(QStringLiteral("ab"));
    // Two letters and one syllable make 4 of the 5 bytes.
    edit.insert(QString::fromUtf16(u"가"));
    edit.insert(QString::fromUtf16(u"나")); // would make 6 bytes
    EXPECT_EQ(edit.text(), QString::fromUtf16(u"AB가"));
    edit.SetCp949Text("\xB0\xA1\xB0\xA1\xB0\xA1"); // three syllables, 6 bytes
    // The fifth byte would be half of the third syllable, so the cut falls back to 4 bytes.
    EXPECT_EQ(edit.Cp949Text(), "\xB0\xA1\xB0\xA1");
}

TEST(ByteLimitEdit, InputStoppedAtTheLimitIsSaidUntilTheTextChanges) {
    TByteLimitEdit edit(nullptr, 50);
    // 25 syllables fill the 50 bytes; the 26th is refused and said.
    for (int i = 0; i < 26; ++i)
        edit.insert(QString::fromUtf16(u"가"));
    EXPECT_EQ(edit.Cp949Text().size(), 50u);
    EXPECT_EQ(edit.StopText(), ByteLimitStopText(50));
    EXPECT_EQ(ByteLimitStopText(50),
              QString::fromUtf16(u"50바이트(한글 25자)까지 입력할 수 있습니다."));
    edit.backspace();
    EXPECT_TRUE(edit.StopText().isEmpty());
    // A character CP949 cannot hold is refused as before, with no stop.
    edit.insert(QString::fromUtf16(u"\u00e9"));
    EXPECT_TRUE(edit.StopText().isEmpty());
}

} // namespace
} // namespace vyn
