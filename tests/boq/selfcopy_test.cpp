/*
 * Checks copying an item with its detail lines, a single line or a base-data row to a new code or
 * Seq, within a project or into another. Show prepares a run in the order it needs: InitSelfCopy
 * settles the table, a seek puts that table on the source row, and SelfCopyFormShow takes the row
 * into the shared state. RunSelfCopy then works from that state, and the tests judge it by its
 * result, the done count, the message texts and the rows in the tables. Besides successful copies,
 * the cases cover refused targets, a source row that has gone, and writes the disk rejects.
 */
#include "boq/selfcopy.h"

#include <gtest/gtest.h>

#include "core/codescheme.h"
#include "enginefixture.h"
#include "platform/cp949.h"
#include "support/fulldisk.h"
#include "xbase/settings.h"

namespace vyn {
namespace {

using namespace enginetest;

class SelfCopy : public EngineTest {
protected:
    TProjInfo* p1 = nullptr;
    TProjInfo* p2 = nullptr;
    TSelfCopyState s;

    // The rows serve particular cases: A0001 has a line with a memo and one without, A0002 has no
    // lines, and P2 lacks A0001, so a line cannot be copied under that code there.
    void SetUp() override {
        EngineTest::SetUp();
        p1 = &Project(1, Codes({"A0001", "A0002"}));
        p2 = &Project(2, Codes({"A0009"}));
        AddLine(*p1, TblNCode1, "A0001", 10, "M01", "Q=~M01~");
        AddLine(*p1, TblNCode1, "A0001", 20, "L01");
        AddRow(*p1, TblJlme, {S("F_CODE", "M1"), S("F_DES", "BASE")});
    }
    static std::string Line(const std::string& code, int seq) { return DetailKey(code, seq); }
    // The seek needs s.tableIndex, so InitSelfCopy comes first, and SelfCopyFormShow comes last
    // because it reads the row sought. A failed ASSERT leaves only this helper, not the test that
    // called it.
    void Show(int codeClass, const char* table, const std::string& key) {
        ASSERT_TRUE(InitSelfCopy(s, *p1, codeClass, table));
        ASSERT_TRUE(SeekExact(p1->Table(s.tableIndex), key));
        SelfCopyFormShow(s);
    }
};

TEST_F(SelfCopy, Refusals) {
    struct Case {
        const char* table;
        std::string key;
        const char* project;
        const char* code;
        int seq;
        std::string text;
    };
    // In order: a line copied onto itself, a line whose item is missing in the target project, a
    // list code with a first letter that is not allowed, and a lower-case code that matches the
    // existing A0002 once capitalised.
    const Case cases[] = {
        {"FILE1", Line("A0001", 10), "P1", "A0001", 10, "동일한 데이타가 존재합니다."},
        {"FILE1", Line("A0001", 10), "P2", "A0001", 10, "P2의 A0001       코드가 없습니다."},
        {"FILE2", PadCode("A0001"), "P1", "X0001", 0,
         "내역서 코드는 \"ABCD0123456789\"로 시작해야 합니다."},
        {"FILE2", PadCode("A0001"), "P1", "a0002", 0, "동일한 데이타가 존재합니다."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Fresh();
        Show(ClassN, c.table, c.key);
        EXPECT_FALSE(RunSelfCopy(s, c.project, c.code, c.seq));
        EXPECT_EQ(s.done, 0);
        ASSERT_EQ(Texts().size(), 1u);
        EXPECT_EQ(Texts()[0], c.text);
    }
    // The row went away meanwhile.
    Fresh();
    Show(ClassN, "FILE2", PadCode("A0002"));
    // Pointing the state at a key that is not in the table has the effect of the row being deleted
    // between showing the form and running the copy.
    s.sourceKey = PadCode("A0007");
    EXPECT_FALSE(RunSelfCopy(s, "P1", "A0003", 0));
    EXPECT_EQ(Texts().back(), "Refresh 작업을 실행하십시오.");

    EXPECT_FALSE(InitSelfCopy(s, *p1, ClassJ, "FILE2"));
    EXPECT_FALSE(InitSelfCopy(s, *p1, ClassF, "FILE2"));
    EXPECT_FALSE(InitSelfCopy(s, *p1, ClassN, "QCODE"));
}

TEST_F(SelfCopy, ItemWithLinesLineWithSeqAndBaseData) {
    Show(ClassN, "FILE2", PadCode("A0001"));
    EXPECT_EQ(s.projects, (std::vector<std::string>{"P1", "P2"}));
    EXPECT_EQ(s.projectIndex, 0);
    EXPECT_EQ(s.code, "A0001");
    // The code typed in lower case is stored as A0005, and the lines of A0001 are copied with
    // their Seqs, not moved.
    ASSERT_TRUE(RunSelfCopy(s, "P1", "a0005", 0));
    EXPECT_EQ(s.done, 1);
    EXPECT_EQ(Lines(*p1, TblNCode1, "A0005"),
              (std::vector<std::string>{"10 LINE 10", "20 LINE 20"}));
    EXPECT_EQ(Lines(*p1, TblNCode1, "A0001"),
              (std::vector<std::string>{"10 LINE 10", "20 LINE 20"}));
    ASSERT_TRUE(SeekExact(p1->Table(TblNCode1), Line("A0005", 10)));
    std::string memo;
    ASSERT_EQ(p1->Table(TblNCode1).Data().ReadMemo("F_MEMO", memo), vyn::xbase::Status::Ok);
    EXPECT_EQ(memo, "Q=~M01~"); // copied as it is

    // An item without lines, into another project.
    Show(ClassN, "FILE2", PadCode("A0002"));
    ASSERT_TRUE(RunSelfCopy(s, "P2", "A0002", 0));
    EXPECT_TRUE(Has(*p2, TblNCode2, PadCode("A0002")));
    EXPECT_TRUE(Lines(*p2, TblNCode1, "A0002").empty());

    // A line within its item under a new Seq.
    Show(ClassN, "FILE1", Line("A0001", 20));
    EXPECT_EQ(s.seq, 20);
    ASSERT_TRUE(RunSelfCopy(s, "P1", "A0001", 25.4));
    EXPECT_EQ(Lines(*p1, TblNCode1, "A0001"),
              (std::vector<std::string>{"10 LINE 10", "20 LINE 20", "25 LINE 20"}));

    // A base-data row under any first letter.
    Show(ClassJlme, "", PadCode("M1"));
    ASSERT_TRUE(RunSelfCopy(s, "P2", "X7", 0));
    EXPECT_TRUE(Has(*p2, TblJlme, PadCode("X7")));
    EXPECT_TRUE(Texts().empty());
}

// A row the disk refuses: the message names the file that failed and why.
TEST_F(SelfCopy, ARefusedWriteNamesTheFileAndWhy) {
    struct Case {
        int codeClass;
        const char* table;
        std::string key;
        const char* code;
        const char* file; // the file whose first write fails
    };
    // The first three cases fail the same item copy at successive files: the list row, its first
    // line, then that line's memo.
    const Case cases[] = {
        {ClassN, "FILE2", PadCode("A0001"), "A0005", "NCODE2.DBF"},
        {ClassN, "FILE2", PadCode("A0001"), "A0005", "NCODE1.DBF"}, // the item's first line
        {ClassN, "FILE2", PadCode("A0001"), "A0005", "NCODE1.FPT"}, // that line's memo
        {ClassN, "FILE1", Line("A0001", 20), "A0002", "NCODE1.DBF"},
        {ClassJlme, "", PadCode("M1"), "X7", "JLME.DBF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Fresh();
        Show(c.codeClass, c.table, c.key);
        {
            // The block ends the forced failure before the results are read. Refused() confirms
            // that the write was really attempted, so a case cannot pass because the copy stopped
            // earlier for another reason.
            vyntest::FailedWriteFor fail(c.file, 1);
            EXPECT_FALSE(RunSelfCopy(s, "P1", c.code, 30));
            EXPECT_TRUE(fail.Refused());
        }
        EXPECT_EQ(s.done, 0);
        ASSERT_EQ(Texts().size(), 1u);
        const std::string text = Texts()[0];
        // rfind from position 0 tests for a prefix. The file name is then searched in capitals, so
        // the case used in the path does not matter.
        EXPECT_EQ(text.rfind(std::string(c.code) + " 코드를 저장하지 못했습니다.\r", 0), 0u) << text;
        EXPECT_NE(UpperAscii(text).find(c.file), std::string::npos) << text;
        EXPECT_TRUE(text.ends_with(xbase::StatusText(xbase::Status::IoError))) << text;
    }
}

} // namespace
} // namespace vyn
