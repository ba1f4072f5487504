/*
 * Updates chosen bill items or lines from another open project and checks the resulting records,
 * memo, error file and messages. SetUp opens the target in slot 1 and the source in slot 2, with
 * item A0001 in both. A test fills the keys, prepares the state with InitNaeIlUpdate, queues the
 * user's answer and then calls RunNaeIlUpdate, which gets only that state and a project name. An
 * item key brings over the item with its lines, while a line key touches that line alone.
 */
#include "boq/naeilupdate.h"

#include <gtest/gtest.h>

#include "core/codescheme.h"
#include "core/errlist.h"
#include "enginefixture.h"
#include "platform/cp949.h"

namespace vyn {
namespace {

using namespace enginetest;

class NaeIlUpdate : public EngineTest {
protected:
    TProjInfo* target = nullptr;
    TProjInfo* source = nullptr;
    KeyList keys;
    TNaeIlUpdateState s;

    void SetUp() override {
        EngineTest::SetUp();
        target = &Project(1, Codes({"A0001", "A0002"}));
        source = &Project(2);
        AddRow(*source, TblNCode2, {S("F_CODE", "A0001"), S("F_DES", "SOURCE"), N("F_MA", 7)});
        AddLine(*target, TblNCode1, "A0001", 10, "M01", "OLD");
        AddLine(*target, TblNCode1, "A0001", 20, "M02");
        AddLine(*target, TblNCode1, "A0002", 10, "M03");
        AddLine(*source, TblNCode1, "A0001", 10, "M09", "NEW", {S("F_DES", "SRC 10")});
        AddLine(*source, TblNCode1, "A0001", 30, "M30", "", {S("F_DES", "SRC 30")});
    }
    std::string Line(const std::string& code, int seq) { return PadCode(code) + SeqText5(seq); }
};

TEST_F(NaeIlUpdate, ItemsLinesAndTheErrorFile) {
    // Three outcomes in one run: A0001 is in both projects, A0002 only in the target, and A0003 in
    // neither.
    keys.items = {PadCode("A0001"), PadCode("A0002"), PadCode("A0003")};
    ASSERT_TRUE(InitNaeIlUpdate(s, *target, keys, ClassN));
    // The target itself is not offered as a source.
    EXPECT_EQ(s.projects, (std::vector<std::string>{"P2"}));
    msgs->QueueAnswer(MsgButton::Ok);
    // The project name matches without regard to case.
    ASSERT_TRUE(RunNaeIlUpdate(s, "p2"));
    EXPECT_EQ(s.done, 1);

    EXPECT_EQ(Lines(*target, TblNCode1, "A0001"),
              (std::vector<std::string>{"10 SRC 10", "30 SRC 30"}));
    // The memo is read from the current record, so the seek has to come first.
    ASSERT_TRUE(SeekExact(target->Table(TblNCode1), Line("A0001", 10)));
    std::string memo;
    ASSERT_EQ(target->Table(TblNCode1).Data().ReadMemo("F_MEMO", memo), vyn::xbase::Status::Ok);
    EXPECT_EQ(memo, "NEW");
    ASSERT_TRUE(SeekExact(target->Table(TblNCode2), PadCode("A0001")));
    EXPECT_EQ(T(target->Table(TblNCode2).Data().GetString("F_DES")), "SOURCE");
    EXPECT_EQ(target->Table(TblNCode2).Data().GetDouble("F_MA"), 7);
    // The item the source lacks keeps its lines.
    EXPECT_EQ(Lines(*target, TblNCode1, "A0002"), (std::vector<std::string>{"10 LINE 10"}));

    auto line = [](const std::string& text, const std::string& code) {
        return FitBytes(text, 100) + FitBytes("0", 5) + FitBytes(code, 17) + "\r\n";
    };
    // An item missing from the source has its code in the last field; one missing from the target
    // leaves that field blank.
    EXPECT_EQ(vyntest::ReadBytes(ErrorFilePath(ErrorKind::Update)),
              line(PadCode("A0002") + "는 [P2]에 존재하지 않습니다.", PadCode("A0002")) +
                  line(PadCode("A0003") + "는 존재하지 않습니다.", ""));
    EXPECT_TRUE(CalcErrorList.empty());
}

TEST_F(NaeIlUpdate, SelectedLineAloneRefusalsAndCancel) {
    keys.items = {Line("A0001", 20), Line("A0001", 10)};
    ASSERT_TRUE(InitNaeIlUpdate(s, *target, keys, ClassN));
    msgs->QueueAnswer(MsgButton::Cancel);
    EXPECT_FALSE(RunNaeIlUpdate(s, "P2"));
    EXPECT_TRUE(s.close);
    msgs->QueueAnswer(MsgButton::Ok);
    EXPECT_FALSE(RunNaeIlUpdate(s, "P7"));
    // The wrong name clears the flag set by the earlier cancel, so the same state can be run
    // again.
    EXPECT_FALSE(s.close);
    EXPECT_EQ(Texts().back(), "갱신해올 프로젝트를 선택하십시오.");
    EXPECT_EQ(Lines(*target, TblNCode1, "A0001"),
              (std::vector<std::string>{"10 LINE 10", "20 LINE 20"}));

    msgs->QueueAnswer(MsgButton::Ok);
    ASSERT_TRUE(RunNaeIlUpdate(s, "P2"));
    EXPECT_EQ(Lines(*target, TblNCode1, "A0001"),
              (std::vector<std::string>{"10 SRC 10", "20 LINE 20"}));
    ASSERT_TRUE(SeekExact(target->Table(TblNCode2), PadCode("A0001")));
    // The item row keeps its own text, because only lines were selected.
    EXPECT_EQ(T(target->Table(TblNCode2).Data().GetString("F_DES")), "ITEM A0001");

    // One project open: refused before the dialog.
    OpenProjectCount = 1;
    // Refused on the number of open projects alone; the keys are the ones accepted above.
    EXPECT_FALSE(InitNaeIlUpdate(s, *target, keys, ClassN));
    EXPECT_EQ(Texts().back(),
              "갱신해올 프로젝트가 없습니다.\r\r2개 이상의 프로젝트가 선택되어 있어야 합니다.");
}

} // namespace
} // namespace vyn
