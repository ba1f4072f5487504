/*
 * Runs TIniFile against real files in a temporary folder and compares both the values read back
 * and the exact bytes on disk. Section and key names match in any case, and a write leaves
 * comments, odd lines and the order of the rest alone. Outside an update a write is on disk when
 * it returns, so another object on the same file sees it. Between BeginUpdate and EndUpdate writes
 * are held in memory, where the same object already reads them.
 */
#include "platform/inifile.h"

#include "support/testutil.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>

using namespace vyn;

namespace {

using vyntest::ReadBytes;
using vyntest::WriteBytes;

// GoogleTest builds a new fixture object for each test, so no file or folder carries over from one
// test to the next.
class IniFileTest : public testing::Test {
protected:
    vyntest::TempDir dir;
    // Built from dir, so it must stay declared after it. This is only a path: the file does not
    // exist until a test writes it.
    std::filesystem::path file = dir.path() / "User.INI";
};

TEST_F(IniFileTest, CreatesTheFileOnFirstWriteInCp949WithCrLf) {
    TIniFile ini(file);
    // Reading from a file that does not exist gives the default and must not create the file.
    EXPECT_EQ(ini.ReadString("GIBON", "NAME", "없음"), "없음");
    EXPECT_FALSE(std::filesystem::exists(file));
    ASSERT_TRUE(ini.WriteString("GIBON", "회사명", "(주)대한건설"));
    ASSERT_TRUE(ini.WriteString("GIBON", "PATH\\SUB", "C:\\VYN4.3DATA"));
    ASSERT_TRUE(ini.WriteString("GIBON", "BLANK", " "));
    ASSERT_TRUE(ini.WriteInteger("DISPLAY", "ROWS", -24));
    EXPECT_EQ(ReadBytes(file),
              "[GIBON]\r\n회사명=(주)대한건설\r\nPATH\\SUB=C:\\VYN4.3DATA\r\nBLANK= "
              "\r\n\r\n[DISPLAY]\r\nROWS=-24\r\n");

    // A second object has to take its values from the disk, so this checks what was saved and not
    // what the first one remembers.
    TIniFile again(file);
    EXPECT_EQ(again.ReadString("gibon", "회사명", ""), "(주)대한건설");
    EXPECT_EQ(again.ReadString("Gibon", "path\\sub", ""), "C:\\VYN4.3DATA");
    // A value made only of blanks survives, although blanks around other text are trimmed, as
    // ReadsOddFiles shows.
    EXPECT_EQ(again.ReadString("GIBON", "BLANK", "x"), " ");
    EXPECT_EQ(again.ReadInteger("display", "rows", 0), -24);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(IniFileTest, WritesKeepEverythingElse) {
    // "odd line" has no equals sign and means nothing to the reader, yet it must still be there
    // after the writes.
    WriteBytes(file,
               "; top comment\r\n[A]\r\nx=1\r\n; note\r\nY = 2\r\n\r\n[B]\r\nodd line\r\nz=3\r\n");
    TIniFile ini(file);
    ASSERT_TRUE(ini.WriteString("a", "y", "20"));     // replaced in place, key spelling kept
    ASSERT_TRUE(ini.WriteString("A", "new", "새값")); // after the section's last line
    ASSERT_TRUE(ini.WriteString("b", "Z", "3"));      // unchanged
    // "Y = 2" comes back as "Y=20": the key keeps its capital but the blanks around the equals
    // sign go. The new key lands before the blank line that ends the section.
    EXPECT_EQ(ReadBytes(file), "; top comment\r\n[A]\r\nx=1\r\n; note\r\nY=20\r\nnew=새값\r\n\r\n"
                               "[B]\r\nodd line\r\nz=3\r\n");
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(ini.ReadSection("a"), (std::vector<std::string>{"x", "Y", "new"}));

    // Deleting a key removes its line only; the note below it stays. Erasing a section takes its
    // header and all its lines, and deleting from a section that does not exist still counts as
    // success.
    ASSERT_TRUE(ini.DeleteKey("A", "X"));
    ASSERT_TRUE(ini.EraseSection("b"));
    ASSERT_TRUE(ini.DeleteKey("NONE", "X"));
    EXPECT_EQ(ReadBytes(file), "; top comment\r\n[A]\r\n; note\r\nY=20\r\nnew=새값\r\n\r\n");
    EXPECT_FALSE(ini.SectionExists("B"));
    EXPECT_TRUE(ini.ValueExists("a", "NEW"));
    EXPECT_FALSE(ini.ValueExists("a", "x"));
}

TEST_F(IniFileTest, ReadsOddFiles) {
    // Mixes LF, CR and CRLF line ends with a key above the first header, a missing key name, a
    // line without an equals sign, a duplicate key and a header without its closing bracket.
    WriteBytes(file, "x=before any section\n[ 한글 ]\nkey=  spaced value  \nq=\"quoted \"\n"
                     "s='single'\nnoequals\n=nokey\n dup = "
                     "first\ndup=second\n[Open\nk=v\rk2=w\r\n[한글]\nlate=1\n");
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("한글", "KEY", ""), "spaced value");
    // One pair of quotes is removed, and the blank inside it is kept.
    EXPECT_EQ(ini.ReadString("한글", "q", ""), "quoted ");
    EXPECT_EQ(ini.ReadString("한글", "s", ""), "single");
    // With a duplicate key the first line wins.
    EXPECT_EQ(ini.ReadString("한글", "dup", ""), "first");
    EXPECT_EQ(ini.ReadString("한글", "late", "-"), "-"); // a repeated section is not merged
    EXPECT_EQ(ini.ReadString("Open", "k", ""), "v");
    EXPECT_EQ(ini.ReadString("Open", "k2", ""), "w"); // a lone CR ends a line too
    // An empty section name does not reach the keys above the first header.
    EXPECT_EQ(ini.ReadString("", "x", "-"), "-");
    // Lists a duplicate key once and leaves out the lines without a key or an equals sign.
    EXPECT_EQ(ini.ReadSection("한글"), (std::vector<std::string>{"key", "q", "s", "dup"}));
    auto values = ini.ReadSectionValues("한글");
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0], (std::pair<std::string, std::string>{"key", "spaced value"}));
}

TEST_F(IniFileTest, ParsesNumbersLikeTheProfileFunctions) {
    // Each row gives the text and what the integer and the float reader return for it with a
    // default of -1. The integer reader stops at the first character it cannot use, while the
    // float reader needs the whole text to be a number: "12abc" gives 12 and -1, "-2.25e1" gives
    // -2 and -22.5. 99999999999 does not fit an int, so the default comes back and not the wrapped
    // value 1215752191.
    struct Case {
        const char* text;
        int integer;
        double number;
    };
    const Case cases[] = {
        {"42", 42, 42},
        {" -7", -7, -7},
        {"+3", 3, 3},
        {"12abc", 12, -1},
        {"0x1F", 31, -1},
        {"0XffFFffFF", -1, -1},
        {"abc", -1, -1},
        {"", -1, -1},
        {"1.5", 1, 1.5},
        {"-2.25e1", -2, -22.5},
        {"99999999999", -1, 99999999999.0},
        {"- 5", -1, -1},
        {"--5", -1, -1},
        {"inf", -1, -1},
        {"-2147483648", INT32_MIN, -2147483648.0},
    };
    TIniFile ini(file);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(ini.WriteString("N", "v", c.text));
        EXPECT_EQ(ini.ReadInteger("N", "v", -1), c.integer);
        EXPECT_EQ(ini.ReadFloat("N", "v", -1), c.number);
    }
    ini.WriteBool("N", "b", true);
    EXPECT_EQ(ini.ReadString("N", "b", ""), "1");
    EXPECT_TRUE(ini.ReadBool("N", "b", false));
    EXPECT_TRUE(ini.ReadBool("N", "missing", true));
    // 0.1 has no exact binary form; the text written must be the short one, without trailing
    // digits of the stored value.
    ini.WriteFloat("N", "f", 0.1);
    EXPECT_EQ(ini.ReadString("N", "f", ""), "0.1");
}

TEST_F(IniFileTest, SeesOtherWritersAndRefusesLineBreaks) {
    TIniFile a(file), b(file);
    ASSERT_TRUE(a.WriteString("S", "k", "1"));
    EXPECT_EQ(b.ReadString("S", "k", ""), "1");
    // Size and time stamp may both be unchanged here, so they cannot be what tells the other
    // object to read again.
    ASSERT_TRUE(b.WriteString("S", "k", "2")); // same size, same instant
    EXPECT_EQ(a.ReadString("S", "k", ""), "2");
    // CR and LF each become one blank, hence two blanks after "two". Otherwise the value would add
    // a section X to the file.
    ASSERT_TRUE(b.WriteString("S", "k", "two\r\n[X]\r\nforged=1"));
    EXPECT_EQ(a.ReadString("S", "k", ""), "two  [X]  forged=1");
    EXPECT_FALSE(a.SectionExists("X"));
}

TEST_F(IniFileTest, RefusesNamesThatWouldReadBackAsOthers) {
    TIniFile ini(file);
    ASSERT_TRUE(ini.WriteString("A", "k", "1"));
    // A name is refused when its line would be parsed as something else. "k=v" with value 2 would
    // be stored as "k=v=2" and read back as key "k" with value "v=2".
    const std::pair<const char*, const char*> refused[] = {
        {"A]B", "k"},   // would alias section A
        {"", "k"},      //
        {"A", "[B]"},   // would become a section header
        {"A", "k=v"},   // would read back as key "k"
        {"A", ";note"}, // would be a comment, lost
        {"A", "  "},    //
    };
    for (const auto& [section, key] : refused) {
        SCOPED_TRACE(std::string(section) + "/" + key);
        EXPECT_FALSE(ini.WriteString(section, key, "2"));
    }
    EXPECT_EQ(ini.ReadString("A", "k", ""), "1");
    EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"A"});
    EXPECT_EQ(ini.ReadSection("A"), std::vector<std::string>{"k"});
    // What reads back as itself is still written.
    EXPECT_TRUE(ini.WriteString("[A", "k[1]", "3"));
    EXPECT_TRUE(ini.WriteString("A", "x;y", "4"));
    EXPECT_EQ(ini.ReadString("[A", "k[1]", ""), "3");
    EXPECT_EQ(ini.ReadString("A", "x;y", ""), "4");
}

TEST_F(IniFileTest, FailedWriteLeavesTheFileAlone) {
    // The parent folder is missing. The write must fail without creating it.
    TIniFile missingFolder(dir.path() / "no" / "such.ini");
    EXPECT_FALSE(missingFolder.WriteString("S", "k", "v"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "no"));
}

TEST_F(IniFileTest, UpdateWritesTheFileOnceAndOnlyWhenChanged) {
    WriteBytes(file, "[A]\r\nx=1\r\n");
    // A save that puts a new file in place of the old one changes the inode even when the bytes
    // are equal, which comparing contents could not show. Gives 0 if the file cannot be read.
    const auto inode = [&] {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    const auto before = inode();
    TIniFile ini(file);
    ini.BeginUpdate();
    ASSERT_TRUE(ini.WriteString("A", "x", "1"));
    ASSERT_TRUE(ini.EndUpdate());
    EXPECT_EQ(inode(), before) << "nothing changed: the file is not written";

    ini.BeginUpdate();
    ASSERT_TRUE(ini.WriteString("A", "x", "2"));
    ASSERT_TRUE(ini.WriteString("B", "y", "3"));
    EXPECT_EQ(ReadBytes(file), "[A]\r\nx=1\r\n") << "held until the update ends";
    // The object that holds the update reads its own pending value, while the disk still has the
    // old one.
    EXPECT_EQ(ini.ReadString("A", "x", ""), "2");
    EXPECT_EQ(ini.Text(), "[A]\r\nx=2\r\n\r\n[B]\r\ny=3\r\n");
    ASSERT_TRUE(ini.EndUpdate());
    EXPECT_EQ(ReadBytes(file), "[A]\r\nx=2\r\n\r\n[B]\r\ny=3\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    // A save ended without its commit (an early return) writes nothing and
    // keeps nothing of what it held.
    {
        // Needs a name: an unnamed temporary would end on this line, before the write. The braces
        // end it ahead of the checks below.
        TIniSave save(ini);
        ASSERT_TRUE(ini.WriteString("A", "x", "9"));
    }
    EXPECT_EQ(ReadBytes(file), "[A]\r\nx=2\r\n\r\n[B]\r\ny=3\r\n");
    EXPECT_EQ(ini.ReadString("A", "x", ""), "2");
}

} // namespace
