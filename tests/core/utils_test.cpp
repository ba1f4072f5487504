/*
 * Checks shared helper routines: text and Variant handling, key decisions for list controls, the
 * Korean/English input mode, file and folder work, and the variables in .MEM files. The text and
 * key tests are tables, and small helpers turn the text results into strings. Korean texts are
 * CP949, so lengths and positions count bytes and a syllable takes two. The file tests use real
 * files in a temporary folder, and the .MEM tests build files byte by byte, first to check the
 * reader and then the writer.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/utils.h"
#include "platform/ime.h"
#include "support/testutil.h"

using namespace vyn;
namespace fs = std::filesystem;

namespace {

// got is called in the loop, not while the table is built, and results of different kinds become
// text so that one comparison serves them.
struct Case {
    const char* what;
    std::function<std::string()> got;
    std::string want;
};

std::string B(bool b) {
    return b ? "true" : "false";
}
std::string I(int64_t i) {
    return std::to_string(i);
}
// Brackets make empty items visible: a and an empty text give [a][], which plain joining would
// hide.
std::string Join(const std::vector<std::string>& v) {
    std::string out;
    for (const auto& s : v)
        out += "[" + s + "]";
    return out;
}
// Shows the fitted text and next, the 1-based position where the following piece starts. With
// "ab", a syllable and "c" at width 3, the syllable would need bytes 3 and 4, so it is held back,
// a blank fills the place and next is 3. When the whole text fits, next is one past its end: "ab"
// at width 4 gives 3.
std::string Fit(const std::string& s, int w) {
    int next = 0;
    std::string r = FitToWidthDbcs(s, w, next);
    return r + "|" + std::to_string(next);
}

const std::string kHan = vyntest::Cp949(u8"한");    // two bytes, trail byte >= 0x80
// Cut at an odd width, this shows two behaviours: PadRight at 3 takes half of the second syllable,
// while AlignToWidth at 5 keeps two whole syllables and puts a blank on the right, even for 'R'.
const std::string kGa = vyntest::Cp949(u8"가나다"); // six bytes
const std::string kGak = "\x81\x41";                // CP949 extension: trail byte is "A"

} // namespace

TEST(TextRoutines, Table) {
    ASSERT_EQ(kHan.size(), 2u);
    // Positions are 1-based, but the answer for not found differs: LastPos gives 0 and PosFrom
    // gives -1. Built texts stop at kMaxBuiltText, however large the count, and a negative count
    // gives an empty text. ReplaceAll goes on behind what it has put in, so "aaa" with "aa" turned
    // into "b" gives "ba", and replacing "." by ".." comes to an end.
    const Case cases[] = {
        {"varstr null", [] { return VarToTrimStr(Variant()); }, ""},
        {"varstr empty", [] { return VarToTrimStr(Variant::Empty()); }, ""},
        {"varstr number", [] { return VarToTrimStr(Variant(1.5)); }, "1.5"},
        {"varstr integer", [] { return VarToTrimStr(Variant(int64_t(-12))); }, "-12"},
        {"varstr control chars", [] { return VarToTrimStr(Variant("\t ab \r\n")); }, "ab"},
        {"varstr korean kept", [] { return VarToTrimStr(Variant(" " + kHan + " ")); }, kHan},
        {"rtrim", [] { return VarRTrim(Variant(" ab  ")); }, " ab"},
        {"ltrim", [] { return VarLTrim(Variant(" ab  ")); }, "ab  "},
        {"trim spaces only", [] { return TrimSpaces("  \tab \r  "); }, "\tab \r"},
        {"padright cut", [] { return PadRight(Variant("ABCDEFGHIJKLMN"), 12); }, "ABCDEFGHIJKL"},
        {"padright pad", [] { return PadRight(Variant(" AB"), 5); }, " AB  "},
        {"padright null", [] { return PadRight(Variant(), 3); }, "   "},
        {"padright splits bytes", [] { return PadRight(Variant(kGa), 3); }, kGa.substr(0, 3)},
        {"padleft", [] { return PadLeft(Variant(" ab "), 4); }, "  ab"},
        {"padleft long", [] { return PadLeft(Variant("abcdef"), 4); }, "abcd"},
        {"spaces", [] { return Spaces(3) + "|" + Spaces(-1); }, "   |"},
        {"spaces bounded", [] { return I(Spaces(2000000000).size()); }, I(kMaxBuiltText)},
        {"replicate bounded", [] { return I(ReplicateStr("ab", 2000000000).size()); },
         I(kMaxBuiltText)},
        {"replicate", [] { return ReplicateChar('-', 3) + ReplicateStr(kHan, 2); },
         "---" + kHan + kHan},
        {"contains empty", [] { return B(ContainsText("", "abc")); }, "false"},
        {"contains set", [] { return B(ContainsText("C", "ABCD0123456789")); }, "true"},
        {"replace no rescan", [] { return ReplaceAll("aaa", "aa", "b"); }, "ba"},
        {"replace grows", [] { return ReplaceAll("a.b.", ".", ".."); }, "a..b.."},
        {"replace empty old", [] { return ReplaceAll("abc", "", "x"); }, "abc"},
        {"replace korean", [] { return ReplaceAll(kHan + "a" + kHan, kHan, "x"); }, "xax"},
        {"remove spaces", [] { return RemoveSpaces(" a b "); }, "ab"},
        {"lastpos overlap", [] { return I(LastPos("aa", "aaa")); }, "2"},
        {"lastpos empty", [] { return I(LastPos("", "abc")); }, "1"},
        {"lastpos absent", [] { return I(LastPos("x", "abc")); }, "0"},
        {"posfrom", [] { return I(PosFrom("b", "abcb", 3)); }, "4"},
        {"posfrom none", [] { return I(PosFrom("b", "abcb", 5)); }, "-1"},
        {"posfrom below 1", [] { return I(PosFrom("a", "abc", -3)); }, "1"},
        {"isblank", [] { return B(IsBlank(" \t")) + B(IsBlank(" a")); }, "truefalse"},
        {"ascii letter", [] { return B(IsAsciiLetter("z1")) + B(IsAsciiLetter("")); }, "truefalse"},
        {"ascii letter korean", [] { return B(IsAsciiLetter(kHan)); }, "false"},
        {"letters only", [] { return B(IsLettersOnly("Ab c")) + B(IsLettersOnly("")); },
         "truetrue"},
        {"letters only digit", [] { return B(IsLettersOnly("A1")); }, "false"},
        {"left justify", [] { return LeftJustify("  ab"); }, "ab  "},
        {"dots 1", [] { return StripLeadingDots("..abc", 1); }, ".abc"},
        {"dots all", [] { return StripLeadingDots("..abc", 0); }, "abc"},
        {"dots after blank", [] { return StripLeadingDots(" ..a", 0); }, " ..a"},
        {"index of",
         [] {
             // Letter case counts, so "B" is passed over and the third item answers; 0 is left to
             // mean absent.
             return I(IndexOfText({"a", "B", "b"}, "b"));
         },
         "3"},
        {"index of absent", [] { return I(IndexOfText({"a"}, "A")); }, "0"},
        {"lines",
         [] {
             std::vector<std::string> l;
             // The last line break closes line b and does not start an empty third line.
             TextToLines("a\r\nb\r\n", l);
             return Join(l);
         },
         "[a][b]"},
        {"lines inner empty",
         [] {
             std::vector<std::string> l;
             TextToLines("a\r\n\r\nb", l);
             return Join(l);
         },
         "[a][][b]"},
        {"lines none",
         [] {
             std::vector<std::string> l;
             TextToLines("", l);
             return Join(l);
         },
         ""},
        {"split trailing",
         [] {
             std::vector<std::string> l;
             // Unlike TextToLines, a separator at the end does leave an empty last item.
             SplitToList(l, "a|b|", "|");
             return Join(l);
         },
         "[a][b][]"},
        {"split none",
         [] {
             std::vector<std::string> l;
             SplitToList(l, "", "|");
             return Join(l);
         },
         ""},
        {"bin grouped", [] { return IntToBinText(5, 8, true); }, " 00000101"},
        {"bin plain", [] { return IntToBinText(5, 8, false); }, "00000101"},
        {"bin 16", [] { return IntToBinText(0x1FF, 16, true); }, " 00000001 11111111"},
        {"bin to int",
         [] {
             int64_t v = 0;
             // Blanks are skipped, so the digits are 101, which is 4 + 0 + 1 = 5.
             bool ok = BinTextToInt(" 1 01", v);
             return B(ok) + I(v);
         },
         "true5"},
        {"bin to int digit 2",
         [] {
             int64_t v = 0;
             // A 2 is weighed like the other digits: 1 * 2 + 2 = 4.
             BinTextToInt("12", v);
             return I(v);
         },
         "4"},
        {"bin to int letter",
         [] {
             int64_t v = 0;
             return B(BinTextToInt("1x", v));
         },
         "false"},
        // double-byte fitting
        {"fit korean at last", [] { return Fit("ab" + kHan + "c", 3); }, "ab |3"},
        {"fit korean before last", [] { return Fit("a" + kHan + "b", 3); }, "a" + kHan + "|4"},
        {"fit two syllables", [] { return Fit(kHan + kHan, 3); }, kHan + " |3"},
        {"fit ascii trail byte", [] { return Fit("a" + kGak + "b", 2); }, "a |2"},
        {"fit ascii trail byte fits", [] { return Fit("a" + kGak + "b", 3); }, "a" + kGak + "|4"},
        {"fit exact", [] { return Fit("abc", 3); }, "abc|4"},
        {"fit pad", [] { return Fit("ab", 4); }, "ab  |3"},
        {"fit zero width", [] { return Fit("ab", 0); }, "|1"},
        {"align right", [] { return AlignToWidth(" ab ", 'R', 5); }, "   ab"},
        {"align centre", [] { return AlignToWidth("ab", 'c', 6); }, "  ab  "},
        {"align other", [] { return AlignToWidth("ab", 'L', 4); }, "ab  "},
        {"align korean cut", [] { return AlignToWidth(kGa, 'R', 5); }, kGa.substr(0, 4) + " "},
        {"path delim",
         [] { return AddPathDelim("") + "|" + AddPathDelim("/a") + "|" + AddPathDelim("C:"); },
         "|/a/|C:"},
        {"path delim backslash", [] { return AddPathDelim("C:\\X"); }, "C:\\X\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got(), c.want) << c.what;
}

TEST(TextRoutines, VariantOrdering) {
    // one and oneToo are equal in value, so the checks compare addresses to see which argument
    // came back. MaxVar, MinVar and IifVar return references to their arguments, which must
    // therefore outlive the result.
    Variant one(1), oneToo(1.0), two(2), text("b"), textA("a");
    EXPECT_EQ(&MaxVar(one, oneToo), &one); // a tie gives the first
    EXPECT_EQ(&MinVar(one, oneToo), &one);
    EXPECT_EQ(&MaxVar(one, two), &two);
    EXPECT_EQ(&MinVar(text, textA), &textA);
    EXPECT_LT(CompareVariants(Variant(), one), 0);
    // A text and a number compare by value here, so "10" and 10 are equal.
    EXPECT_EQ(CompareVariants(Variant("10"), Variant(10)), 0);
    EXPECT_EQ(&IifVar(false, one, two), &two);
}

TEST(ComboKeys, Table) {
    using K = ComboKind;
    using A = ComboAction;
    // kind, open, key and ctrl go in; the rest is the expected answer. Much depends on the list:
    // closed, a combo turns Up into 1 and Down into 2, while open it gives both keys back
    // unchanged. Delete closes an open list but clears the selection of a closed one. click is
    // true only in the rows that take a lookup value or clear the selection.
    struct Row {
        K kind;
        bool open;
        int key;
        bool ctrl;
        int code;
        A action;
        bool click;
    } rows[] = {
        {K::ComboBox, false, kKeyPageDown, true, 34, A::None, false},
        {K::ComboBox, false, kKeyPageDown, false, 0, A::OpenList, false},
        {K::LookupCombo, false, kKeyPageDown, false, 0, A::OpenList, false},
        {K::ComboBox, true, kKeyPageDown, false, 99, A::None, false},
        {K::NumberEdit, false, kKeyReturn, false, 0, A::None, false},
        {K::ComboBox, false, kKeyUp, false, 1, A::None, false},
        {K::ComboBox, false, kKeyDown, false, 2, A::None, false},
        {K::ComboBox, false, kKeyReturn, false, 2, A::None, false},
        {K::Other, false, kKeyReturn, false, 2, A::None, false},
        {K::LookupCombo, true, kKeyReturn, false, 2, A::TakeLookupValue, true},
        {K::ComboBox, true, kKeyReturn, false, 2, A::None, false},
        {K::ComboBox, true, kKeyUp, false, kKeyUp, A::None, false},
        {K::ComboBox, true, kKeyDown, false, kKeyDown, A::None, false},
        {K::ComboBox, true, kKeyEscape, false, 0, A::CloseList, false},
        {K::ComboBox, true, kKeyDelete, false, 0, A::CloseList, false},
        {K::ComboBox, false, kKeyEscape, false, 27, A::None, false},
        {K::NumberEdit, false, kKeyEscape, false, 27, A::None, false},
        {K::ComboBox, false, kKeyDelete, false, 0, A::ClearSelection, true},
        {K::LookupCombo, false, kKeyDelete, false, 0, A::ClearSelection, true},
        {K::NumberEdit, false, kKeyDelete, false, 46, A::None, false},
        {K::ComboBox, false, 'A', false, 'A', A::None, false},
        // A list flag on a control without a list counts as closed.
        {K::NumberEdit, true, kKeyUp, false, 1, A::None, false},
    };
    for (const auto& r : rows) {
        ComboKeyResult got = ComboKeyDecide({r.kind, r.open, r.key, r.ctrl});
        SCOPED_TRACE(testing::Message() << "kind " << int(r.kind) << " open " << r.open << " key "
                                        << r.key << " ctrl " << r.ctrl);
        EXPECT_EQ(got.code, r.code);
        EXPECT_EQ(got.action, r.action);
        EXPECT_EQ(got.fireClick, r.click);
    }
}

TEST(HangulInput, Answers) {
    EXPECT_EQ(SetHangulInput(1), 1);
    EXPECT_EQ(CurrentInputMode(), InputMode::Hangul);
    EXPECT_EQ(SetHangulInput(0), 0);
    EXPECT_EQ(CurrentInputMode(), InputMode::English);
    // 5 is answered with 99 and leaves the mode as it was, here English from the call before.
    EXPECT_EQ(SetHangulInput(5), 99);
    EXPECT_EQ(CurrentInputMode(), InputMode::English);
}

// ---- files and folders ----

namespace {

void Touch(const fs::path& p, const std::string& data = "x") {
    // The temporary stream closes at the end of the statement, so the file is complete when the
    // next check runs.
    std::ofstream(p, std::ios::binary) << data;
}

using vyntest::ReadBytes;

} // namespace

TEST(FileRoutines, DeleteFiles) {
    vyntest::TempDir t;
    fs::create_directory(t.path() / "SUB.DBF");
    Touch(t.path() / "A.DBF");
    Touch(t.path() / "b.dbf");
    Touch(t.path() / ".hidden.DBF");
    Touch(t.path() / "keep.CDX");
    EXPECT_FALSE(DeleteFiles(t.str() + "/*.FPT")); // nothing matches
    // Letter case is ignored, so b.dbf goes too, while a name starting with a dot is left alone
    // even though its ending fits. SUB.DBF fits as well but is a folder, and only files are
    // deleted.
    EXPECT_TRUE(DeleteFiles(t.str() + "/*.DBF"));
    EXPECT_FALSE(fs::exists(t.path() / "A.DBF"));
    EXPECT_FALSE(fs::exists(t.path() / "b.dbf"));
    EXPECT_TRUE(fs::exists(t.path() / ".hidden.DBF"));
    EXPECT_TRUE(fs::exists(t.path() / "SUB.DBF"));
    EXPECT_TRUE(fs::exists(t.path() / "keep.CDX"));
    // A mask named in Korean (CP949) finds its files on disk (UTF-8).
    Touch(t.path() / u8"P_RPTC01_조경.DBF");
    Touch(t.path() / u8"P_RPTC01_조경.fpt");
    EXPECT_TRUE(DeleteFiles(t.str() + "/" + vyntest::Cp949(u8"P_RPTC01_조경.*")));
    EXPECT_FALSE(fs::exists(t.path() / u8"P_RPTC01_조경.DBF"));
    EXPECT_FALSE(fs::exists(t.path() / u8"P_RPTC01_조경.fpt"));
    EXPECT_TRUE(DeleteFiles(t.str() + "\\*.*")); // backslash and *.* read as every file
    EXPECT_FALSE(fs::exists(t.path() / "keep.CDX"));
}

TEST(FileRoutines, MakeDirPath) {
    vyntest::TempDir t;
    std::string deep = t.str() + "/a/b/c";
    EXPECT_TRUE(MakeDirPath(deep));
    EXPECT_TRUE(fs::is_directory(deep));
    // False covers both an existing target and a failure, so the result alone does not tell
    // whether the folder is there.
    EXPECT_FALSE(MakeDirPath(deep)); // the last folder exists already
    EXPECT_TRUE(MakeDirPath(t.str() + "/a/x/"));
    EXPECT_TRUE(fs::is_directory(t.str() + "/a/x"));
    EXPECT_TRUE(MakeDirPath(t.str() + "\\w\\v"));
    EXPECT_TRUE(fs::is_directory(t.str() + "/w/v"));
    Touch(t.path() / "file");
    EXPECT_FALSE(MakeDirPath(t.str() + "/file/sub"));
}

TEST(FileRoutines, CopyFileByStream) {
    vyntest::TempDir t;
    fs::path a = t.path() / "a", b = t.path() / "b";
    Touch(a, std::string("one\0two", 7));
    Touch(b, "old and longer");
    // Opening the same file for writing would empty it before it is read. The comparison after the
    // real copy also shows that a kept its content.
    EXPECT_FALSE(CopyFileByStream(a.string(), a.string()));
    EXPECT_FALSE(CopyFileByStream((t.path() / "missing").string(), b.string()));
    // The source has to open before the target is emptied, or a failed copy would lose the old
    // content.
    EXPECT_EQ(ReadBytes(b), "old and longer");
    EXPECT_TRUE(CopyFileByStream(a.string(), b.string()));
    EXPECT_EQ(ReadBytes(b), std::string("one\0two", 7));
    EXPECT_FALSE(CopyFileByStream(a.string(), (t.path() / "nofolder" / "c").string()));
}

TEST(FileRoutines, DeleteDirTree) {
    vyntest::TempDir t;
    fs::path prog = t.path() / "home" / "vyn";
    fs::create_directories(prog);
    // DeleteDirTree takes the program folder from this variable and refuses to delete a folder
    // above it.
    vyntest::ScopedEnv home("VYN_HOME", prog.string());
    fs::path cwd = fs::current_path();

    fs::path tree = t.path() / "tree";
    fs::create_directories(tree / "sub" / "deeper");
    Touch(tree / "f1");
    Touch(tree / ".dot");
    Touch(tree / "sub" / "deeper" / "f2");
    fs::path outside = t.path() / "outside";
    fs::create_directories(outside);
    Touch(outside / "precious");
    // A link inside the tree that leads out of it; following it would delete precious.
    fs::create_directory_symlink(outside, tree / "sub" / "link");

    EXPECT_FALSE(DeleteDirTree((t.path() / "nothing").string(), true));
    EXPECT_FALSE(DeleteDirTree("/", true));
    EXPECT_FALSE(DeleteDirTree((t.path() / "home").string(), true)); // the program folder's parent
    EXPECT_FALSE(DeleteDirTree(t.str(), true));                      // further up
    EXPECT_TRUE(fs::exists(prog));
    // A path through a link is refused as a whole.
    fs::create_directory_symlink(tree, t.path() / "alias");
    EXPECT_FALSE(DeleteDirTree((t.path() / "alias" / "sub").string(), true));
    EXPECT_TRUE(fs::exists(tree / "sub" / "deeper" / "f2"));

    // Files only: the folders stay.
    EXPECT_TRUE(DeleteDirTree(tree.string(), false));
    EXPECT_TRUE(fs::is_directory(tree / "sub" / "deeper"));
    EXPECT_FALSE(fs::exists(tree / "f1"));
    EXPECT_FALSE(fs::exists(tree / "sub" / "deeper" / "f2"));
    EXPECT_FALSE(fs::exists(tree / "sub" / "link")); // the link itself goes
    EXPECT_TRUE(fs::exists(outside / "precious"));   // what it pointed at stays

    Touch(tree / "sub" / "f3");
    // With true the folders go too, tree itself included, and a closing slash is accepted.
    EXPECT_TRUE(DeleteDirTree(tree.string() + "/", true));
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_EQ(fs::current_path(), cwd);
    EXPECT_TRUE(IsDirectory(prog.string()));
    EXPECT_FALSE(IsDirectory((prog / "none").string()));

    // A program folder reached through a link still protects the real parent.
    fs::path real = t.path() / "real";
    fs::create_directories(real / "vyn");
    fs::create_directory_symlink(real, t.path() / "via");
    home.Set((t.path() / "via" / "vyn").string());
    // VYN_HOME says via/vyn, a path that does not run through real by name; only when the link is
    // resolved to real/vyn does real turn out to be its parent.
    EXPECT_FALSE(DeleteDirTree(real.string(), true));
    EXPECT_TRUE(fs::exists(real / "vyn"));
}

// ---- .MEM files ----

namespace {

// Builds the 32 bytes that precede each value: the name in up to 10 bytes padded with zeros, the
// type letter with its high bit set at 11, and the length at 16, low byte first. A length of 1200,
// which is 0x04B0, is stored as B0 04.
std::string MemHeader(const std::string& name, char type, uint16_t len) {
    std::string h(32, '\0');
    for (size_t i = 0; i < name.size() && i < 10; ++i)
        h[i] = name[i];
    h[11] = char(type | 0x80);
    h[16] = char(len & 0xFF);
    h[17] = char(len >> 8);
    return h;
}

std::string MemText(const std::string& name, const std::string& value) {
    // The length includes the closing zero, so "200212" is stored with 7 and takes 32 + 7 = 39
    // bytes.
    return MemHeader(name, 'C', uint16_t(value.size() + 1)) + value + '\0';
}

std::string MemNumber(const std::string& name, double v) {
    // Numbers carry length 0 in the header; the 8 bytes of the double follow in the machine's own
    // byte order, 40 bytes in all.
    std::string out = MemHeader(name, 'N', 0);
    char b[8];
    std::memcpy(b, &v, 8);
    return out + std::string(b, 8);
}

std::string Read(const std::string& bytes, const std::string& name) {
    std::istringstream in(bytes);
    return ReadMemVar(in, name);
}

} // namespace

TEST(MemFile, Variables) {
    const std::string project = vyntest::Cp949(u8"도로공사");
    // Each type stands before a variable that must still be found, which proves that the reader
    // skips the right number of bytes. L and D carry length 0 in the header, so their sizes, 1 and
    // 8, have to come from the type. The variable behind 0x1A must stay out of reach.
    std::string file = MemText("PNAME", project) + MemNumber("RATE", 12.5) + MemNumber("ZERO", 0) +
                       MemHeader("LONG", 'C', 1200) + std::string(1200, 'x') +
                       MemText("AFTER", "ok") + MemHeader("FLAG", 'L', 0) + "T" +
                       MemHeader("DAY", 'D', 0) + std::string(8, '\x41') + MemText("LAST", "end") +
                       '\x1A' + MemText("GONE", "after the end marker");
    // Names match in either letter case. An empty answer covers a missing name, the L and D types
    // and the 1200-byte text alike.
    struct {
        const char* name;
        std::string want;
    } rows[] = {
        {"PNAME", project}, {"pname", project}, {"RATE", "12.5"}, {"ZERO", "0"},
        {"LONG", ""},       {"AFTER", "ok"},    {"LAST", "end"},  {"NONE", ""},
        {"FLAG", ""},       {"DAY", ""},        {"GONE", ""},
    };
    for (const auto& r : rows)
        EXPECT_EQ(Read(file, r.name), r.want) << r.name;

    // Short and garbled files never read past their end.
    EXPECT_EQ(Read(file.substr(0, 40), "RATE"), "");
    // The header promises 50 bytes and 3 follow: the answer is empty, not the part that was there.
    EXPECT_EQ(Read(MemHeader("X", 'C', 50) + "abc", "X"), "");
    EXPECT_EQ(Read(std::string(20, '\xff'), "X"), "");
    // A text ends at its first zero even when the length says 5.
    EXPECT_EQ(Read(MemHeader("X", 'C', 5) + std::string("ab\0cd", 5), "X"), "ab");

    vyntest::TempDir t;
    std::string path = (t.path() / "PROJ.MEM").string();
    std::ofstream(path, std::ios::binary) << file;
    EXPECT_EQ(ReadMemFileVar(path, "RATE"), "12.5");
    EXPECT_EQ(ReadMemFileVar((t.path() / "none.MEM").string(), "RATE"), "");
}

TEST(MemFile, WriterBytesAndTheReaderAtEveryCut) {
    vyntest::TempDir t;
    std::string path = (t.path() / "XM_INFO.MEM").string();
    const std::string name = vyntest::Cp949(u8"2002년 12월 자재");
    // Type N stores the number and type C the text; the other field is not written. The order here
    // is the order in the file.
    std::vector<MemVar> vars = {
        {"XM_ADPAS", 'N', "", 0},    {"XM_BASED", 'C', "200212", 0}, {"XM_DES", 'C', name, 0},
        {"XM_NOMA", 'N', "", 31250}, {"XM_USERID", 'C', "", 0},
    };
    std::ofstream(path, std::ios::binary) << std::string(4000, 'x'); // a longer old file
    ASSERT_TRUE(WriteMemFile(path, vars));
    std::string want = MemNumber("XM_ADPAS", 0) + MemText("XM_BASED", "200212") +
                       MemText("XM_DES", name) + MemNumber("XM_NOMA", 31250) +
                       MemText("XM_USERID", "");
    std::string bytes = vyntest::ReadBytes(path);
    EXPECT_EQ(bytes, want);
    // No helper file of this name may remain beside the target after a successful write.
    EXPECT_FALSE(std::filesystem::exists(path + ".vynmem"));

    // Cut anywhere, the reader gives the variables wholly before the cut and
    // nothing for the one cut through.
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        std::string part = bytes.substr(0, cut);
        // XM_BASED is complete once the 40 bytes of XM_ADPAS, its own header of 32 and its 7 bytes
        // of text are there, at byte 79.
        EXPECT_EQ(Read(part, "XM_BASED"), cut >= 40 + 32 + 7 ? "200212" : "") << cut;
        // Counted from the end, as only XM_USERID follows: a header of 32 and one zero for the
        // empty text make 33 bytes.
        EXPECT_EQ(Read(part, "XM_NOMA"), cut >= bytes.size() - 33 ? "31250" : "") << cut;
    }

    // Refused: the target stays as it was.
    for (const auto& bad : std::vector<MemVar>{{"", 'C', "x", 0},
                                               {"XM_TOO_LONG", 'C', "x", 0},
                                               {"XM_BAD", 'C', std::string("a\0b", 3), 0},
                                               {"XM_BIG", 'C', std::string(kMemMaxValue, 'a'), 0},
                                               {"XM_DATE", 'D', "", 0}}) {
        // A good variable comes first, so the whole list has to be checked before the target is
        // replaced. The bad ones are an empty name, a name of 11 bytes where 10 fit, a zero inside
        // a text, a text of kMemMaxValue bytes and the type D.
        EXPECT_FALSE(WriteMemFile(path, {vars[0], bad})) << bad.name;
        EXPECT_EQ(vyntest::ReadBytes(path), want);
    }
}
