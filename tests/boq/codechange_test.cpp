/*
 * Runs code renames against one fixture project whose bill, analysis, equipment-cost, material,
 * base-data and take-off rows refer to one another, then reads the tables back. The tests share
 * one form state: Open loads it from a list of codes, the test may put new codes into its rows,
 * and RunCodeChange or an editor helper works from those rows. Open therefore has to come before
 * any row is touched. Later renames within one test build on the tables the earlier ones left.
 */
#include "boq/codechange.h"

#include <gtest/gtest.h>

#include "core/codescheme.h"
#include "enginefixture.h"
#include "platform/cp949.h"
#include "support/failingwrites.h"

namespace vyn {
namespace {

using namespace enginetest;

class CodeChange : public EngineTest {
protected:
    // Points into slot 1, which the base fixture frees in TearDown, so it must not outlive the
    // test body.
    TProjInfo* p = nullptr;
    // Opening the form sorts this list in place. Codes without a table row stay in it, so its
    // indexes need not match s.rows.
    KeyList keys;
    TCodeChAddState s;

    void SetUp() override {
        EngineTest::SetUp();
        p = &Project(1, Codes({"A0001"}));
        AddLine(*p, TblNCode1, "A0001", 10, "H001", "", {S("F_QCODE", "Q001.A")});
        AddLine(*p, TblNCode1, "A0001", 20, "M1");
        AddLine(*p, TblNCode1, "A0001", 30, "M001", "", {S("F_QCODE", "Q002")});
        for (const char* h : {"H001", "H002", "H003"})
            AddRow(*p, TblHCode2, {S("F_CODE", h), S("F_DES", std::string("DES ") + h)});
        // M1 is used as a child by the bill, this analysis item and the equipment cost, which lets
        // the base-data rename show which of them follow.
        AddLine(*p, TblHCode1, "H001", 10, "M1");
        AddLine(*p, TblHCode1, "H001", 20, "M001");
        AddRow(*p, TblECode2, {S("F_CODE", "E001")});
        AddLine(*p, TblECode1, "E001", 10, "M1");
        AddLine(*p, TblECode1, "E001", 20, "", "", {S("F_QCODE", "Q001")});
        AddRow(*p, TblMCode, {S("F_CODE", "M001"), S("F_CODE1", "J-77"), S("F_CODE2", "S-100")});
        AddRow(*p, TblMCode, {S("F_CODE", "M002")});
        AddRow(*p, TblJlme, {S("F_CODE", "M1"), S("F_DES", "BASE")});
        AddRow(*p, TblQCode, {S("F_CODE", "Q001")});
        // The memo names Q001 between tildes inside a formula, so the rename has to edit part of a
        // text.
        AddRow(*p, TblQCode, {S("F_CODE", "Q002"), S("F_MEMO", "X=~Q001~+1")});
    }

    void Open(int codeClass, std::vector<std::string> codes) {
        keys.items = std::move(codes);
        // ASSERT_TRUE leaves just this helper when it fails; the calling test goes on with a form
        // that was not shown.
        ASSERT_TRUE(InitCodeChange(s, *p, keys, codeClass));
        CodeChangeFormShow(s);
    }
    std::string Child(int table, const std::string& code, int seq) {
        return FieldText(*p, table, DetailKey(code, seq), "F_CODE1");
    }
    std::string FieldOf(int table, const std::string& code, const char* field) {
        return FieldText(*p, table, PadCode(code), field);
    }
};

TEST_F(CodeChange, RowsFollowTheSortedSelection) {
    Open(ClassH, {"H003", "H009", "h001"});
    // The sort ignores case: by bytes "h001" would come after "H003". The list keeps the typed
    // case, while oldCode has the upper-case code.
    EXPECT_EQ(keys.items, (std::vector<std::string>{"h001", "H003", "H009"}));
    ASSERT_EQ(s.rows.size(), 2u); // H009 is not in the table
    EXPECT_EQ(s.rows[0].oldCode, "H001");
    EXPECT_EQ(s.rows[0].des, "DES H001");
    EXPECT_EQ(s.rows[1].oldCode, "H003");
}

TEST_F(CodeChange, ValidationLines) {
    // Messages print codes padded to 12 characters.
    const std::string h1 = "H001        ", h3 = "H003        ";
    struct Case {
        const char* name;
        std::string new1, new3;
        std::string errors;
    };
    // Blank means no change. H009 and h009 count as the same new code, and both rows are reported,
    // in row order.
    const Case cases[] = {
        {"blank and own code pass", "", "h003", ""},
        {"existing, even another row's old code", "H003", "", h1 + " => " + h3 + "존재하는 코드\r"},
        {"same new code twice", "H009", "h009",
         h1 + " => H009        중복되는 코드\r" + h3 + " => H009        중복되는 코드\r"},
        {"first letter", "A100", "", "[A100        ]코드 시작문자 오류\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(ClassH, {"H001", "H003"});
        s.rows[0].newCode = c.new1;
        s.rows[1].newCode = c.new3;
        EXPECT_EQ(CodeChangeErrors(s), c.errors);
    }
    // A refused set shows the lines once and changes nothing.
    Open(ClassH, {"H001", "H003"});
    s.rows[0].newCode = "H002";
    EXPECT_FALSE(RunCodeChange(s));
    EXPECT_EQ(s.done, 0);
    // One text in total also shows that CodeChangeErrors built its lines above without putting up
    // a box.
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(msgs->shown()[0].kind, MsgKind::Warning);
    EXPECT_EQ(FieldOf(TblHCode2, "H001", "F_CODE"), "H001");
}

TEST_F(CodeChange, EditorProposalsAndTyping) {
    struct Case {
        int codeClass;
        CodeSource source;
        const char* code;
        const char* proposed;
    };
    const Case cases[] = {
        {ClassM, CodeSource::User, "M001", "M001"},
        {ClassM, CodeSource::Standard, "M001", "S-100"},
        {ClassM, CodeSource::Procurement, "M001", "J-77"},
        {ClassM, CodeSource::Standard, "M002", ""},     // blank F_CODE2
        {ClassH, CodeSource::Standard, "H001", "H001"}, // not offered: user code
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proposed);
        Open(c.codeClass, {c.code});
        s.source = c.source;
        EXPECT_EQ(ProposeNewCode(s, 0), c.proposed);
    }
    Open(ClassM, {"M001"});
    s.rows[0].newCode = "M777";
    EXPECT_EQ(ProposeNewCode(s, 0), "M777"); // a filled cell keeps its text

    // Switching the class alone is enough here, as the fix goes by the class letter: X becomes G,
    // while 1 gains a Q in front. Both corrections show a message; Q1 is already right and stays
    // silent.
    s.codeClass = ClassG;
    EXPECT_EQ(FixTypedCode(s, "X"), "G");
    s.codeClass = ClassQ;
    EXPECT_EQ(FixTypedCode(s, "1"), "Q1");
    EXPECT_EQ(FixTypedCode(s, "Q1"), "Q1");
    EXPECT_EQ(Texts().size(), 2u);

    // Closing the editor: lower case stored upper, own code silent, an
    // existing code warned.
    Open(ClassH, {"H001"});
    EXPECT_TRUE(CloseEditor(s, 0, " h001 "));
    EXPECT_EQ(s.rows[0].newCode, "H001");
    EXPECT_FALSE(CloseEditor(s, 0, "h002"));
    EXPECT_EQ(Texts().back(), "동일한 코드[H002]가 존재합니다.");
}

TEST_F(CodeChange, RenamesByTable) {
    // Set to a known value so that the check after the first run can see the setting survive it.
    xbase::EngineSettings().softSeek = true;
    // An analysis code: its lines move, bill children follow.
    Open(ClassH, {"H001"});
    s.rows[0].newCode = "h100";
    ASSERT_TRUE(RunCodeChange(s));
    EXPECT_EQ(s.done, 1);
    EXPECT_TRUE(xbase::EngineSettings().softSeek);
    EXPECT_EQ(FieldOf(TblHCode2, "H100", "F_CODE"), "H100");
    EXPECT_EQ(Child(TblHCode1, "H100", 20), "M001");
    EXPECT_EQ(Child(TblNCode1, "A0001", 10), "H100");

    // A base-data code: only equipment-cost lines follow.
    Open(ClassJlme, {"M1"});
    s.rows[0].newCode = "M9";
    ASSERT_TRUE(RunCodeChange(s));
    EXPECT_EQ(FieldOf(TblJlme, "M9", "F_DES"), "BASE");
    EXPECT_EQ(Child(TblECode1, "E001", 10), "M9");
    EXPECT_EQ(Child(TblNCode1, "A0001", 20), "M1");
    // The parent is H100 because the first rename has already moved this line.
    EXPECT_EQ(Child(TblHCode1, "H100", 10), "M1");

    // A material code: bill and analysis lines follow.
    Open(ClassM, {"M001"});
    s.rows[0].newCode = "M050";
    ASSERT_TRUE(RunCodeChange(s));
    EXPECT_EQ(Child(TblNCode1, "A0001", 30), "M050");
    EXPECT_EQ(Child(TblHCode1, "H100", 20), "M050");

    // A take-off code: the references of bill and equipment-cost lines and
    // take-off memos.
    Open(ClassQ, {"Q001"});
    s.rows[0].newCode = "Q100";
    ASSERT_TRUE(RunCodeChange(s));
    EXPECT_EQ(FieldOf(TblQCode, "Q100", "F_CODE"), "Q100");
    EXPECT_EQ(FieldOf(TblQCode, "Q002", "F_MEMO"), "X=~Q100~+1");
    // The key is the padded code followed by the number right-aligned in five characters.
    ASSERT_TRUE(p->SeekExact(TblNCode1, PadCode("A0001") + "   10"));
    EXPECT_EQ(T(p->Table(TblNCode1).Data().GetString("F_QCODE")), "Q100.A");
    ASSERT_TRUE(p->SeekExact(TblNCode1, PadCode("A0001") + "   30"));
    EXPECT_EQ(T(p->Table(TblNCode1).Data().GetString("F_QCODE")), "Q002");
    ASSERT_TRUE(p->SeekExact(TblECode1, PadCode("E001") + "   20"));
    EXPECT_EQ(T(p->Table(TblECode1).Data().GetString("F_QCODE")), "Q100");
    EXPECT_TRUE(Texts().empty());
    // The base SetUp does not reset this setting, so it is put back for later tests.
    xbase::EngineSettings().softSeek = false;
}

// A refused write of a take-off reference takes the run back and is told
// once: what was being renamed, then the file and the reason.
TEST_F(CodeChange, ARefusedReferenceIsToldOnceWithTheRenameTheFileAndTheReason) {
    Open(ClassQ, {"Q001"});
    s.rows[0].newCode = "Q100";
    {
        // The inner block ends the failing writes before the tables are read back.
        vyntest::FailingWrites failing(p->Table(TblNCode1).Data(), {1});
        EXPECT_FALSE(RunCodeChange(s));
    }
    ASSERT_EQ(Texts().size(), 1u);
    const std::string text = Texts().front();
    const std::string context = "Q001를 Q100로 변경하는 중 NCODE1의 자료를 저장하지 못했습니다.\r";
    EXPECT_EQ(text.substr(0, context.size()), context) << text;
    EXPECT_NE(UpperAscii(text).find("NCODE1.DBF"), std::string::npos) << text;
    EXPECT_NE(text.find(xbase::StatusText(xbase::Status::LockFailed)), std::string::npos) << text;
    // The old code is still found, so the refused bill line also undid the rename of the take-off
    // row itself.
    EXPECT_EQ(FieldOf(TblQCode, "Q001", "F_CODE"), "Q001");
}

} // namespace
} // namespace vyn
