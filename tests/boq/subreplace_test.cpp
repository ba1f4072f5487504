/*
 * Tests replacing one child code by another across the lines of the bill (N), the analyses (H) and
 * the equipment costs (E). The fixture builds a small project where M01 is a child in all three,
 * stands on a line of A0001 and starts the replace state from it. The tests then run the
 * replacement and read the tables back, checking which lines a scope reaches, what a changed line
 * takes from its new child, and which codes are refused or asked about.
 */
#include "boq/subreplace.h"

#include <gtest/gtest.h>

#include "core/codescheme.h"
#include "enginefixture.h"

namespace vyn {
namespace {

using namespace enginetest;

class SubReplace : public EngineTest {
protected:
    TProjInfo* p = nullptr;
    TSubReplaceState s;

    void SetUp() override {
        EngineTest::SetUp();
        p = &Project(1, Codes({"A0001", "A0002"}));
        AddLine(*p, TblNCode1, "A0001", 10, "M01", "Q=~M01~*2",
                {S("F_DES", "..OLD"), S("F_TUNIT", "X")});
        AddLine(*p, TblNCode1, "A0001", 20, "L01", "", {S("F_TUNIT", "D")});
        AddLine(*p, TblNCode1, "A0002", 10, "M01");
        AddRow(*p, TblHCode2, {S("F_CODE", "H001"), S("F_TF", "T"), S("F_MEMO", "X=~M01~")});
        AddLine(*p, TblHCode1, "H001", 10, "M01", "Q=~M01~");
        AddLine(*p, TblHCode1, "H001", 20, "F01", "Q=~M01~");
        AddRow(*p, TblECode2, {S("F_CODE", "E001")});
        AddLine(*p, TblECode1, "E001", 10, "M01");
        AddRow(*p, TblMCode, {S("F_CODE", "M01"), S("F_DES", "STEEL"), S("F_SIZE", "D10")});
        AddRow(*p, TblMCode,
               {S("F_CODE", "M02"), S("F_DES", "CEMENT"), S("F_SIZE", "40KG"), S("F_SCODE", "S1")});
        AddRow(*p, TblLCode, {S("F_CODE", "L01")});
        // The seek comes first because the state starts from the line the table stands on: it
        // gives the proposed code M01, the item A0001 for the current-item scope, and lineRec.
        ASSERT_TRUE(p->SeekExact(TblNCode1, Line("A0001", 10)));
        ASSERT_TRUE(InitSubReplace(s, *p, ClassN));
    }
    static std::string Line(const std::string& code, int seq) { return DetailKey(code, seq); }
    std::string Get(int table, const std::string& code, int seq, const char* field) {
        return FieldText(*p, table, Line(code, seq), field);
    }
};

TEST_F(SubReplace, ScopesPickTheLines) {
    struct Case {
        int scope;
        std::vector<std::string> m02; // N/A0001, N/A0002, H/H001, E/E001: child M02?
    };
    const Case cases[] = {
        {ReplaceInProject, {"M02", "M02", "M02", "M02"}},
        {ReplaceInBill, {"M02", "M02", "M01", "M01"}},
        {ReplaceInAnalysis, {"M01", "M01", "M02", "M01"}},
        {ReplaceInEquipment, {"M01", "M01", "M01", "M02"}},
        {ReplaceInCurrentItem, {"M02", "M01", "M01", "M01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scope);
        // The first case turns M01 into M02 in all four lines, so the later cases hold only if
        // data and state start over here.
        Fresh();
        EXPECT_EQ(SubReplaceProposedCode(s), "M01");
        // The old code is given in lower case and must still match the stored M01.
        ASSERT_TRUE(RunSubReplace(s, c.scope, "m01", "M02"));
        // This is 1 whether the scope changed four lines or one, so it is no count of lines.
        EXPECT_EQ(s.done, 1);
        // The run walks the line table but must leave it on the line it started from.
        EXPECT_EQ(p->Table(TblNCode1).RecNo(), s.lineRec);
        EXPECT_EQ(Get(TblNCode1, "A0001", 10, "F_CODE1"), c.m02[0]);
        EXPECT_EQ(Get(TblNCode1, "A0002", 10, "F_CODE1"), c.m02[1]);
        EXPECT_EQ(Get(TblHCode1, "H001", 10, "F_CODE1"), c.m02[2]);
        EXPECT_EQ(Get(TblECode1, "E001", 10, "F_CODE1"), c.m02[3]);
        EXPECT_TRUE(Texts().empty());
    }
}

TEST_F(SubReplace, LineTakesTheNewChild) {
    ASSERT_TRUE(RunSubReplace(s, ReplaceInProject, "M01", "M02"));
    // Leading dots kept, size and facility code taken, kind fields kept.
    EXPECT_EQ(Get(TblNCode1, "A0001", 10, "F_DES"), "..CEMENT");
    EXPECT_EQ(Get(TblNCode1, "A0001", 10, "F_SIZE"), "40KG");
    EXPECT_EQ(Get(TblNCode1, "A0001", 10, "F_SCODE"), "S1");
    EXPECT_EQ(Get(TblNCode1, "A0001", 10, "F_TUNIT"), "X");
    // Only the code between the tildes changes; the rest of the formula stays.
    EXPECT_EQ(Get(TblNCode1, "A0001", 10, "F_MEMO"), "Q=~M02~*2");
    // A "T" item keeps its lines' memos unless the child is a formula.
    EXPECT_EQ(Get(TblHCode1, "H001", 10, "F_MEMO"), "Q=~M01~");
    EXPECT_EQ(Get(TblHCode1, "H001", 20, "F_MEMO"), "Q=~M02~");
    ASSERT_TRUE(p->SeekExact(TblHCode2, PadCode("H001")));
    std::string memo;
    ASSERT_EQ(p->Table(TblHCode2).Data().ReadMemo("F_MEMO", memo), vyn::xbase::Status::Ok);
    EXPECT_EQ(memo, "X=~M02~");

    // Another kind resets the kind fields.
    ASSERT_TRUE(RunSubReplace(s, ReplaceInBill, "L01", "M01"));
    // The line held D; going from an L code to an M code replaces it, unlike the X kept above.
    EXPECT_EQ(Get(TblNCode1, "A0001", 20, "F_TUNIT"), "1");
    EXPECT_EQ(Get(TblNCode1, "A0001", 20, "F_DES"), "STEEL");
}

TEST_F(SubReplace, RefusalsAndUnregisteredCodes) {
    struct Case {
        const char* oldCode;
        const char* newCode;
        MsgButton answer; // None: no question
        bool run;
        const char* text;
    };
    const Case cases[] = {
        {" ", "M02", MsgButton::None, false, "대치할 코드를 입력하십시오."},
        {"M01", "", MsgButton::None, false, "변경코드를 입력하십시오."},
        {"m01", "M01", MsgButton::None, false, "동일한 코드입니다."},
        {"M01", "M99", MsgButton::No, false,
         "[M99]는 등록되지 않은 코드입니다.\r그래도 대치하시겠습니까?"},
        {"M01", "M99", MsgButton::Yes, true,
         "[M99]는 등록되지 않은 코드입니다.\r그래도 대치하시겠습니까?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Fresh();
        // The question comes up inside RunSubReplace, so its answer must be queued beforehand.
        if (c.answer != MsgButton::None) msgs->QueueAnswer(c.answer);
        EXPECT_EQ(RunSubReplace(s, ReplaceInProject, c.oldCode, c.newCode), c.run);
        ASSERT_EQ(Texts().size(), 1u);
        EXPECT_EQ(Texts()[0], c.text);
        // A0002 still holds M01 after a refusal or a No; only Yes writes the unregistered code.
        EXPECT_EQ(Get(TblNCode1, "A0002", 10, "F_CODE1"), c.run ? "M99" : "M01");
        // A child no table holds leaves the line's name as it was.
        EXPECT_EQ(Get(TblNCode1, "A0001", 10, "F_DES"), "..OLD");
    }
    // Name and size are joined by a space, and the code may be in lower case.
    EXPECT_EQ(SubReplaceDescription(*p, "m02"), "CEMENT 40KG");
    EXPECT_EQ(SubReplaceDescription(*p, "M99"), "");
    EXPECT_EQ(SubReplaceDescription(*p, "G"), "");
}

} // namespace
} // namespace vyn
