/*
 * Exercises the formula library's write rule, its add and modify entry, the browser's start
 * position and deletion. Each test starts from the same three rows, F001, F003 and Z-MU1. The
 * shared state is the current record of FormulaTable: a seek moves it, and the entry, the row
 * reader and the delete then work on that record, so the seek has to come first. Refusals are
 * checked both by the answer and by the exact list of messages shown.
 */
#include "resources/formulalib.h"

#include "core/memorefs.h"
#include "core/projservices.h"
#include "panellayer/common_fixture.h"
#include "platform/cp949.h"

namespace {

using namespace vyn;

class FormulaLibTest : public vyntest::CommonFixture {
protected:
    void SetUp() override {
        CommonFixture::SetUp();
        for (const char* c : {"F001", "F003", "Z-MU1"})
            ASSERT_TRUE(WriteFormulaRow({c, std::string("name ") + c, "size", "m", "A*2"}, true));
        // Seeding must stay silent, because later checks compare the whole message list and not
        // just its last entry.
        ASSERT_TRUE(msgs_.texts().empty());
    }
    // Codes are sought at a fixed width of 12 bytes. A failed seek ends only this helper, with the
    // failure recorded for the test.
    void At(const std::string& code) { ASSERT_TRUE(SeekExact(FormulaTable, FitBytes(code, 12))); }
    uint32_t Count() { return FormulaTable.Data().Count(); }
};

// Covers the rule's edges: a blank code, a wrong first letter, and a memo one byte over the limit
// against one exactly at it. Lower-case "f12" is refused because this path does not change case,
// whereas the entry's Confirm does.
TEST_F(FormulaLibTest, WritePathRefusesCodesAndLongText) {
    struct Case {
        std::string code;
        size_t memoBytes;
        const char* message; // nullptr: written
    } cases[] = {
        {"   ", 4, "코드를 입력해야 합니다."},
        {"X12", 4, "코드는 \"F\",\"Z\"로 시작해야 합니다."},
        {"f12", 4, "코드는 \"F\",\"Z\"로 시작해야 합니다."},
        {"F900", MemoMaxLength + 1, "공식 내용이 너무 깁니다. (최대 65,518바이트)"},
        {"F901", MemoMaxLength, nullptr},
        {"Z-MU9", 0, nullptr},
    };
    for (const Case& c : cases) {
        // A script of its own for each case makes the list start empty, so one message or none can
        // be compared exactly.
        ScriptedMessages m;
        const uint32_t before = Count();
        const bool ok =
            WriteFormulaRow({c.code, "d", "s", "u", std::string(c.memoBytes, 'x')}, true);
        EXPECT_EQ(ok, c.message == nullptr) << c.code;
        EXPECT_EQ(Count(), before + (ok ? 1 : 0)) << c.code;
        EXPECT_EQ(m.texts(),
                  c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << c.code;
    }
    // A memo of the greatest length allowed must come back uncut.
    At("F901");
    EXPECT_EQ(CurrentFormulaRow().memo.size(), MemoMaxLength);
}

TEST_F(FormulaLibTest, AddStartsAsCopyAndRefusesDuplicates) {
    At("F001");
    TFormulaEntry e;
    e.InitFormulaEdit("ADD");
    EXPECT_EQ(e.Caption(), "공식 추가");
    FormulaRow r = e.Start();
    EXPECT_EQ(r.code, "F001");
    EXPECT_EQ(r.des, "name F001");
    EXPECT_EQ(r.memo, "A*2");
    const uint32_t before = Count();
    // The draft still carries F001, the code of the row it was copied from. The refusal leaves the
    // entry open, so the same object can confirm again below.
    EXPECT_EQ(e.Confirm(r), TFormulaEntry::Ok::Duplicate);
    EXPECT_FALSE(e.IsDone());
    r.code = "x12"; // upper-cased, then refused by the rule
    EXPECT_EQ(e.Confirm(r), TFormulaEntry::Ok::Refused);
    // Confirm writes the upper-cased code back into the caller's row even when it refuses it.
    EXPECT_EQ(r.code, "X12");
    r.code = "f002";
    EXPECT_EQ(e.Confirm(r), TFormulaEntry::Ok::Done);
    EXPECT_TRUE(e.IsDone());
    EXPECT_EQ(Count(), before + 1);
    EXPECT_EQ(msgs_.texts(), (std::vector<std::string>{"동일한 코드가 존재합니다.",
                                                       "코드는 \"F\",\"Z\"로 시작해야 합니다."}));
    At("F002");
    EXPECT_EQ(CurrentFormulaRow().memo, "A*2");
}

TEST_F(FormulaLibTest, ModifyTestsOnlyAChangedCode) {
    At("F001");
    TFormulaEntry e;
    e.InitFormulaEdit("MOD");
    EXPECT_EQ(e.Caption(), "공식 수정");
    FormulaRow r = e.Start();
    r.des = "renamed";
    // The row's own code is not a duplicate of itself while it stays unchanged.
    EXPECT_EQ(e.Confirm(r), TFormulaEntry::Ok::Done);
    At("F001");
    EXPECT_EQ(CurrentFormulaRow().des, "renamed");

    e.InitFormulaEdit("MOD");
    r = e.Start();
    r.code = "F003";
    r.des = "clash";
    EXPECT_EQ(e.Confirm(r), TFormulaEntry::Ok::Duplicate);
    // After a clash the draft gets its old code back, the table still stands on F001, and the new
    // description is stored in neither row.
    EXPECT_EQ(r.code, "F001");
    EXPECT_EQ(Trim(FormulaTable.Data().GetString("F_CODE")), "F001");
    EXPECT_EQ(CurrentFormulaRow().des, "renamed");
    At("F003");
    EXPECT_EQ(CurrentFormulaRow().des, "name F003");

    At("F001");
    e.InitFormulaEdit("MOD");
    r = e.Start();
    r.code = "F010";
    // A free code renames the row in place, so F001 can no longer be found.
    EXPECT_EQ(e.Confirm(r), TFormulaEntry::Ok::Done);
    EXPECT_FALSE(SeekExact(FormulaTable, FitBytes("F001", 12)));
    At("F010");
}

TEST_F(FormulaLibTest, StartCodeAndDelete) {
    SetFormulaStartCode("F002"); // missing: the next code in order
    ASSERT_TRUE(PrepareFormulaBrowser());
    // F002 would lie between F001 and F003, so the browser opens on F003 while the remembered
    // start code stays as it was set.
    EXPECT_EQ(CurrentFormulaRow().code, "F003");
    EXPECT_EQ(FormulaStartCode(), "F002");

    // The question is asked inside the call, so its answer has to be queued beforehand.
    msgs_.QueueAnswer(MsgButton::No);
    EXPECT_FALSE(DeleteCurrentFormula());
    msgs_.QueueAnswer(MsgButton::Yes);
    EXPECT_TRUE(DeleteCurrentFormula());
    EXPECT_EQ(msgs_.texts(), (std::vector<std::string>(2, "데이타를 삭제하시겠습니까?")));
    // Passes when F003 is not found, and also when the seek still finds its record but that record
    // is marked deleted.
    EXPECT_FALSE(SeekExact(FormulaTable, FitBytes("F003", 12)) && !FormulaTable.Data().Deleted());
}

} // namespace
