/*
 * Drives run errors along their whole path: AddCalcError collects them in the global
 * CalcErrorList, WriteRunErrors turns the list into a fixed-width text file in the work folder,
 * and ReadErrorFile or ErrorListModel cuts that file back into text, class and code. The window
 * functions are tested through a fake host, and the print layout works on plain strings without
 * any file. Because the error list, the window flag and the installed host are global state, tests
 * clear or restore what they touch. Expected widths are byte counts, with a Hangul syllable taking
 * two bytes.
 */
#include "core/errlist.h"
#include "core/errlistmodel.h"
#include "core/runflags.h"

#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace vyn {
namespace {

namespace fs = std::filesystem;

using vyntest::ReadBytes;
using vyntest::WriteBytes;

// A program folder of its own, so error files land in a fresh work folder.
class ErrListTest : public testing::Test {
protected:
    void SetUp() override {
        // The home_ member is constructed before SetUp runs, so it is in place when the folders
        // are made. The error list is global and would otherwise carry lines over from an earlier
        // test.
        ASSERT_TRUE(EnsureProgramFolders());
        CalcErrorList.clear();
    }
    void TearDown() override { CalcErrorList.clear(); }
    vyntest::TempHome home_;
};

// Pins the line layout: 100 bytes of text, 5 of class and 17 of code, each left-aligned and
// blank-padded, then CR LF. Readers cut by byte position, so a field one byte too long would shift
// those after it.
TEST_F(ErrListTest, FileWrittenAndReadBackByteForByte) {
    // 103 bytes: byte 100 falls inside "가", which is left out whole.
    const std::string longText = std::string(99, 'x') + "가나";
    AddCalcError("A01 코드가 없습니다.", 0, ErrorRowKey("A01"));
    // With a number, the key is the code padded to 12 bytes plus the number right-aligned in 5,
    // which fills the 17-byte code field exactly.
    AddCalcError("순환참조", 1, ErrorRowKey("H01", 30));
    AddCalcError(longText, -1, "");
    // Overflows two fields and breaks the text: class 12345678 keeps its first five digits, the
    // 20-byte code keeps 17, and CR and LF each become a blank so the entry stays on one line.
    AddCalcError("줄\r\n바꿈", 12345678, std::string(20, 'C'));
    ASSERT_TRUE(WriteRunErrors(ErrorKind::Calc));

    const fs::path file = WorkDir() / "CalcErr.Txt";
    const std::string expected =
        "A01 코드가 없습니다." + std::string(100 - 20, ' ') + "0    " + "A01" +
        std::string(14, ' ') + "\r\n" + //
        "순환참조" + std::string(92, ' ') + "1    " + "H01         " + "   30" + "\r\n" +
        std::string(99, 'x') + " " + "-1   " + std::string(17, ' ') + "\r\n" + //
        "줄  바꿈" + std::string(92, ' ') + "12345" + std::string(17, 'C') + "\r\n";
    EXPECT_EQ(ReadBytes(file), expected);

    const auto lines = ReadErrorFile(file);
    ASSERT_EQ(lines.size(), 4u);
    std::string again;
    // The fields come back with their padding, so joining them must rebuild the file exactly.
    // Trimming in the reader would show up here.
    for (const auto& l : lines)
        again += l.text + l.classText + l.codeText + "\r\n";
    EXPECT_EQ(again, expected);
    EXPECT_EQ(lines[1].codeText, "H01            30");
    EXPECT_EQ(ErrorLineClass(lines[1].classText), 1);
    EXPECT_EQ(ErrorLineClass(lines[2].classText), -1);
}

TEST_F(ErrListTest, LumpSumFileWrittenOrReported) {
    ScriptedMessages msgs;
    const auto file = WorkDir() / "CalcBorList.Txt";
    ASSERT_TRUE(WriteLumpSumFile({"H1 10", "H2 20"}));
    EXPECT_EQ(vyntest::ReadBytes(file), "H1 10\r\nH2 20\r\n");
    EXPECT_TRUE(msgs.texts().empty());
    // A folder in the file's place: the write fails and says so.
    std::filesystem::remove(file);
    // A folder with something in it cannot be overwritten as a file, which forces the failure. The
    // regular file has to be removed first, or the folder could not be created under its name.
    std::filesystem::create_directories(file / "x");
    EXPECT_FALSE(WriteLumpSumFile({"H1 10"}));
    EXPECT_EQ(msgs.texts(), std::vector<std::string>{"CalcBorList.Txt를 저장할 수 없습니다.\r" +
                                                     PathText(file) + "\r" +
                                                     FileWriteReason(file)});
    // The comparison above calls the same function for its expected text, so it would also pass
    // with an empty reason; this rules that out.
    EXPECT_NE(FileWriteReason(file), "");
}

// A run's error list that cannot be written is told with its file: the
// list window would show the lines an earlier run left.
TEST_F(ErrListTest, RunErrorsThatCannotBeWrittenAreTold) {
    ScriptedMessages msgs;
    const fs::path file = WorkDir() / "CalcErr.Txt";
    std::filesystem::create_directories(file / "x");
    AddCalcError("A01 코드가 없습니다.", 0, ErrorRowKey("A01"));
    EXPECT_FALSE(WriteRunErrors(ErrorKind::Calc));
    ASSERT_EQ(msgs.texts().size(), 1u);
    // rfind with position 0 matches only at the start, so this checks the message's first words
    // and leaves the rest free.
    EXPECT_EQ(msgs.texts()[0].rfind("오류 목록 화일을 저장할 수 없습니다.", 0), 0u)
        << msgs.texts()[0];
    EXPECT_NE(msgs.texts()[0].find(file.string()), std::string::npos) << msgs.texts()[0];
}

// The list keeps its lines end to end in blocks: lines across a block's
// end, one longer than a block, lines replaced by the same or another
// length, and the list emptied and filled again all read back as given.
TEST(LumpSumLines, ReadBackAsGiven) {
    const std::string big((size_t(2) << 20) + 7, 'b'); // more than a block
    const std::string entry(122, 'e');
    TLumpSumList list;
    std::vector<std::string> expect;
    // Compares three ways of reading, by index, as joined text and by iteration, with a plain
    // vector given the same changes. The size is asserted first because a mismatch would make the
    // indexing run out of range.
    const auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        ASSERT_EQ(list.size(), expect.size());
        std::string text;
        for (size_t i = 0; i < expect.size(); ++i) {
            EXPECT_EQ(list[i], expect[i]) << i;
            text += expect[i] + "\r\n";
        }
        EXPECT_EQ(list.Text(), text);
        size_t n = 0;
        for (std::string_view l : list)
            EXPECT_EQ(l, expect[n++]);
        EXPECT_EQ(n, expect.size());
    };
    // The second round refills a list that has been cleared, so leftovers from the first round's
    // blocks would surface as wrong lines.
    for (int round = 0; round < 2; ++round) {
        // 18,000 entries of 122 bytes fill more than one block.
        const size_t n = 18000;
        for (size_t i = 0; i < n; ++i) {
            // 10000 + i runs from 10000 to 27999, always five digits, so each entry is 117 + 5 =
            // 122 bytes. Together they take 2,196,000 bytes, more than 2 MiB (2,097,152).
            expect.push_back(entry.substr(0, 117) + std::to_string(10000 + i));
            list.push_back(expect.back());
        }
        // From here the indexes matter to the replacements below: n is the empty line, n + 1 the
        // oversized one and n + 2 the last.
        list.push_back({});
        expect.emplace_back();
        list.push_back(big);
        expect.push_back(big);
        list.push_back("after");
        expect.push_back("after");
        check("filled");
        const struct {
            size_t at;
            std::string text;
        } sets[] = {
            {0, std::string(122, 'x')}, // same length: in place
            {n - 1, "short"},           // shorter
            {n, std::string(300, 's')}, // the empty line given text
            {n + 1, "no longer big"},   // the long line, shorter
            {n + 2, ""},
        };
        // The check afterwards reads the whole list, so a replacement that spills into a
        // neighbouring line is caught as well.
        for (const auto& c : sets) {
            list.Set(c.at, c.text);
            expect[c.at] = c.text;
        }
        check("replaced");
        list.clear();
        expect.clear();
        check("emptied");
    }
}

TEST_F(ErrListTest, TextCutAtByte100) {
    const std::string text(130, 'z');
    const std::string line = FormatErrorLine({text, 7, "Q1"});
    EXPECT_EQ(line.size(), size_t(ErrorLineWidth));
    EXPECT_EQ(line.substr(0, 100), std::string(100, 'z'));
    // The class starts at offset 100 although the text had 130 bytes: the surplus is dropped, not
    // pushed into the next field.
    EXPECT_EQ(line.substr(100, 5), "7    ");
}

TEST_F(ErrListTest, SecondRunReplacesFileOfAnyCase) {
    // An older writer spelled the name in capitals: the same file is used.
    WriteBytes(WorkDir() / "BOWERR.TXT", "old contents\r\n");
    AddCalcError("second", 2, "E1");
    ASSERT_TRUE(WriteRunErrors(ErrorKind::Bow));
    EXPECT_EQ(ErrorFilePath(ErrorKind::Bow), WorkDir() / "BOWERR.TXT");
    // Where file names ignore case, both spellings exist but are one file, so existence alone
    // proves nothing. Only two distinct files count as a failure.
    EXPECT_FALSE(fs::exists(WorkDir() / "BowErr.Txt") &&
                 !fs::equivalent(WorkDir() / "BowErr.Txt", WorkDir() / "BOWERR.TXT"));
    const auto lines = ReadErrorFile(WorkDir() / "BOWERR.TXT");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text.substr(0, 6), "second");

    // Writing does not empty the list, so it is cleared by hand. The empty result also shows that
    // the earlier contents are replaced, not appended to.
    CalcErrorList.clear();
    ASSERT_TRUE(WriteRunErrors(ErrorKind::Bow)); // an empty list leaves an empty file
    EXPECT_EQ(ReadBytes(WorkDir() / "BOWERR.TXT"), "");
    // The writer does not create a missing parent folder; it returns false.
    EXPECT_FALSE(WriteErrorFile(CalcErrorList, WorkDir() / "missing" / "x.txt"));

    // A new lump-sum error file gets the name the program has always shown.
    AddCalcError("gita", 1, "G");
    ASSERT_TRUE(WriteRunErrors(ErrorKind::Gita));
    EXPECT_EQ(ErrorFilePath(ErrorKind::Gita), WorkDir() / "GitaErr.Txt");
    EXPECT_TRUE(fs::exists(WorkDir() / "GitaErr.Txt"));
}

// Blanks around the number are ignored, but the rest must be a number as a whole: "1a" is not read
// as 1. Anything else, blank or empty included, gives class 100.
TEST_F(ErrListTest, LineClasses) {
    const std::pair<const char*, int> cases[] = {
        {"3    ", 3}, {"  12 ", 12}, {"-4", -4}, {"     ", 100}, {"", 100}, {"1a", 100}, {"x", 100},
    };
    for (auto [text, cls] : cases)
        EXPECT_EQ(ErrorLineClass(text), cls) << "[" << text << "]";
}

TEST_F(ErrListTest, ModelOpensClassByCaption) {
    // The second line is cut to 100 bytes of text plus three blanks, 103 in total, so it ends
    // inside the class field and has no code field.
    WriteBytes(WorkDir() / "MacroErr.Txt", FormatErrorLine({"매크로 오류", 1, "H01"}) + "\r\n" +
                                               FormatErrorLine({"두번째", 0, ""}).substr(0, 100) +
                                               "   " + "\r\n");
    struct Case {
        const char* caption;
        int index;
        bool lumpSum;
        int count;
    };
    // Only the macro class has a file here, so the other known captions open with no rows. An
    // unknown caption gives index -1, also without rows. The lump-sum caption selects index 8, the
    // ninth combo item, which is present only in that mode.
    const Case cases[] = {
        {"메크로", 3, false, 2},    {"금액계산", 0, false, 0},    {"지수조정계산", 6, false, 0},
        {"없는구분", -1, false, 0}, {"Lump-Sum보기", 8, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        ErrorListModel m;
        m.Open(c.caption);
        EXPECT_EQ(m.ClassIndex(), c.index);
        EXPECT_EQ(m.LumpSumMode(), c.lumpSum);
        EXPECT_EQ(m.Count(), c.count);
        EXPECT_EQ(m.ComboItems().size(), c.lumpSum ? 9u : 8u);
        EXPECT_EQ(m.WindowCaption(), c.lumpSum ? "G(Lump-Sum) 리스트" : "에러 리스트 조회");
    }
    ErrorListModel m;
    m.Open("메크로");
    int cls = 0;
    std::string code;
    ASSERT_TRUE(m.JumpTarget(0, cls, code));
    EXPECT_EQ(cls, 1);
    // The code is handed over with its padding, 3 + 14 = 17 bytes, so a jump handler receives the
    // blanks too.
    EXPECT_EQ(code, "H01" + std::string(14, ' '));
    ASSERT_TRUE(m.JumpTarget(1, cls, code)); // a short line: blank class text
    EXPECT_EQ(cls, 100);
    EXPECT_EQ(code, "");
    EXPECT_FALSE(m.JumpTarget(2, cls, code));
    EXPECT_FALSE(m.JumpTarget(-1, cls, code));
    // Choosing another class replaces the rows; its file does not exist, so the two macro lines
    // are gone.
    m.SelectClass(0);
    EXPECT_EQ(m.Count(), 0);
}

TEST_F(ErrListTest, ClearAsksAndDeletes) {
    ScriptedMessages boxes;
    ErrorListModel m;
    m.Open("복사");
    // With no rows, Clear shows a notice instead of the question and returns false.
    EXPECT_FALSE(m.Clear());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "삭제할 에러내용이 없습니다.");
    EXPECT_EQ(boxes.shown()[0].caption, "확인");

    AddCalcError("복사 실패", 3, "M01");
    ASSERT_TRUE(WriteRunErrors(ErrorKind::Copy));
    // The model holds the rows it read when opened, so a file written later appears only after
    // reading again.
    m.ReadClass();
    ASSERT_EQ(m.Count(), 1);
    // The answer has to be queued before Clear asks. No must leave both the rows and the file; Yes
    // below removes both.
    boxes.QueueAnswer(MsgButton::No);
    EXPECT_FALSE(m.Clear());
    EXPECT_EQ(m.Count(), 1);
    EXPECT_TRUE(fs::exists(WorkDir() / "CopyErr.Txt"));
    boxes.QueueAnswer(MsgButton::Yes);
    EXPECT_TRUE(m.Clear());
    EXPECT_EQ(m.Count(), 0);
    EXPECT_FALSE(fs::exists(WorkDir() / "CopyErr.Txt"));
    EXPECT_EQ(boxes.shown().back().text, "에러리스트를 지우시겠습니까?");
    EXPECT_EQ(boxes.shown().back().caption, "삭제확인");
}

// Open sets ErrListShowing itself, which is what makes a second request raise the window instead
// of opening it again. Close only counts, so the flag being false after a reset comes from the
// code under test.
struct FakeHost : ErrorListHost {
    void Open(const std::string& caption, const ErrorJump& jump) override {
        opened.push_back(caption);
        linked = static_cast<bool>(jump);
        ErrListShowing = true;
    }
    void Raise() override { ++raised; }
    void Close() override { ++closed; }
    std::vector<std::string> opened;
    bool linked = false;
    int raised = 0, closed = 0;
};

TEST_F(ErrListTest, WindowOpensOnceAndRaises) {
    FakeHost host;
    // The fake is a local object, so the earlier host is kept and put back before the test ends;
    // otherwise the global pointer would dangle.
    ErrorListHost* previous = SetErrorListHost(&host);
    SetErrorJumpHandler([](int, const std::string&) {});
    ShowCalcErrList("금액계산");
    EXPECT_TRUE(host.linked);
    ShowCalcErrList("BOR계산"); // open already: new caption, raised, not reopened
    EXPECT_EQ(host.opened.size(), 1u);
    EXPECT_EQ(host.raised, 1);
    EXPECT_EQ(ErrListClassCaption, "BOR계산");
    AddCalcError("x", 0, "");
    ResetCalcErrors(); // what a run does first
    EXPECT_EQ(host.closed, 1);
    EXPECT_FALSE(ErrListShowing);
    EXPECT_TRUE(CalcErrorList.empty());
    ShowErrorListWindow("기타");
    // linked was true from the first opening, so false proves that the window was opened anew and
    // without a jump callback.
    EXPECT_FALSE(host.linked);
    ShowLumpSumList();
    EXPECT_EQ(ErrListClassCaption, "Lump-Sum보기");
    CloseCalcErrList();
    SetErrorListHost(previous);
    SetErrorJumpHandler(nullptr);
}

// The first page holds one line more than later ones: 56 then 55 in portrait, so 56 + 55 = 111
// lines fill two pages and 112 need a third. Landscape holds 36 then 35, hence 71 and 72. An empty
// list still gives one page.
TEST(ErrorPrint, Pages) {
    struct Case {
        char orientation;
        int lines;
        int pages;
    };
    const Case cases[] = {
        {'P', 0, 1},  {'P', 56, 1}, {'P', 57, 2}, {'P', 111, 2}, {'P', 112, 3},
        {'L', 36, 1}, {'L', 37, 2}, {'L', 71, 2}, {'L', 72, 3},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines(c.lines, "line");
        const auto pages = LayoutErrorPages("1.금액계산 에러", lines, c.orientation);
        EXPECT_EQ(int(pages.size()), c.pages) << c.orientation << c.lines;
        // Counts just the body rows, so a line lost or repeated at a page break changes the sum
        // even when the page count is right.
        int printed = 0;
        for (const auto& page : pages)
            for (const auto& row : page)
                printed += row.text == "line";
        EXPECT_EQ(printed, c.lines);
    }

    // 57 lines put 56 on page one and one on page two. A page has two heading rows, its lines and
    // two closing rows, so the first has 60 entries, with its lines on rows 4 to 59.
    const auto pages = LayoutErrorPages("1.금액계산 에러", std::vector<std::string>(57, "e"), 'P');
    const ErrorPrintPage& first = pages[0];
    ASSERT_EQ(first.size(), 2u + 56u + 2u);
    EXPECT_EQ(first[0].row, 2);
    EXPECT_EQ(first[0].text,
              "1.금액계산 에러" + std::string(50 - 15, ' ') + std::string(44, ' ') + "1 Page");
    EXPECT_EQ(first[1].text, std::string(100, '='));
    EXPECT_EQ(first[2].row, 4);
    EXPECT_EQ(first[57].row, 59);
    EXPECT_EQ(first[58].text, std::string(100, '='));
    EXPECT_EQ(first[59].text, "VYN DUMP LIST");
    const ErrorPrintPage& second = pages[1];
    // The title is padded to 50 bytes and followed by 44 blanks, so the page number starts at byte
    // 94 and ends flush with the 100-byte rule.
    EXPECT_EQ(second[0].text.substr(94), "2 Page");
    EXPECT_EQ(second[2].row, 4);
    // The last page closes with the count for the whole list, 57, not its own single line. The
    // 16-byte count is right-aligned in the second 50-byte half.
    EXPECT_EQ(second.back().text, "End Of LIST" + std::string(39, ' ') + std::string(50 - 16, ' ') +
                                      "에러갯수 : 57 개");
    const auto land = LayoutErrorPages("x", {}, 'L');
    EXPECT_EQ(land[0][1].text, std::string(150, '='));
}

} // namespace
} // namespace vyn
