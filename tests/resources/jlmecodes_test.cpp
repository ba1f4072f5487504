/*
 * Checks the rules for editing the price table TblJlme, from single keystrokes to stored rows.
 * FixJLmeEditText corrects text while it is typed, and CommitJLmeField later decides whether the
 * finished text is written, appended, dropped or refused. Most tests run a table of cases, and the
 * commit cases share one set of rows, so an earlier case can change what a later one finds.
 * Messages are scripted: answers are queued before a call and the text shown is compared
 * afterwards. The remaining tests cover code renaming, marks and field names, slot stepping and
 * the filter by kind.
 */
#include <gtest/gtest.h>

#include "core/vyntable.h"
#include "res_fixture.h"
#include "resources/jlmecodes.h"
#include "support/failingwrites.h"

using namespace vyn;

namespace {

// Seeds two materials, one labour row and one expense row. FilterShowsOneKind counts on exactly
// these four, so an added row changes its numbers.
class JLmeCommitTest : public vyntest::ResFixture {
protected:
    void SetUp() override {
        ResFixture::SetUp();
        TVynTable& t = p1_->Table(TblJlme);
        AddRow(t, {{"F_CODE", "M0001"}, {"F_DES", "경유"}, {"F_MA2", "500"}});
        AddRow(t, {{"F_CODE", "M0003"}});
        AddRow(t, {{"F_CODE", "L0001"}});
        // The expense row carries a labour price on purpose: CommitRules writes Price1 of G0001
        // and then checks that F_LA1 is still 70, so the price went to F_EQ1 alone.
        AddRow(t, {{"F_CODE", "G0001"}, {"F_LA1", "70"}});
    }
    // Seeks with the code fitted to 12 bytes and leaves the table on the row found. It returns 0
    // when there is none, which is also the number the tests pass for an added row, so callers
    // with a real code must check for it.
    uint32_t RecOf(const std::string& code) {
        TVynTable& t = p1_->Table(TblJlme);
        return SeekExact(t, FitBytes(code, 12)) ? t.Data().RecNo() : 0;
    }
    // Gives the last message shown after the count taken in before, or "" if none came. With
    // several messages in one commit only the last is compared.
    std::string ShownSince(size_t before) const {
        return msgs_.shown().size() > before ? msgs_.shown().back().text : "";
    }
};

// (kind, row's code or "" for an added row, column, typed, answer) →
// action, reopen, message, and a field of a code afterwards.
TEST_F(JLmeCommitTest, CommitRules) {
    using A = CommitAction;
    using C = JLmeCol;
    const auto M = JLmeKind::Material, L = JLmeKind::Labour, G = JLmeKind::Expense;
    const auto N = MsgButton::None;
    // The cases run in order on the same rows. The duplicate check on "m0003" must come before
    // M0003 is renamed to M0009, and the refused 13-digit price expects F_MA2 to keep the 1234.5
    // written by an earlier case, not the seeded 500.
    struct Case {
        JLmeKind kind;
        const char* row;
        C col;
        // Typed codes are stored in capitals, so "m0009" is read back as M0009. Over-long text is
        // cut instead of refused: a 12-digit SCode keeps 11. An empty price is stored as zero.
        const char* typed;
        MsgButton answer;
        A action;
        // True in just the cases that are Refused. A Dropped row, such as "X1" typed as a new
        // labour code, closes the editor without a message.
        bool reopen;
        // Not always an error: the rename to M0009 expects the question whether used codes should
        // change too, and its answer No still gives Written. The reverse also occurs, as a
        // description typed before the code is refused without a message.
        const char* message;
        const char* code; // read afterwards ("" skip)
        const char* field;
        const char* value; // "" for an absent code
    } cases[] = {
        {M, "M0001", C::Code, "  ", N, A::Refused, true, "코드를 입력하십시오.", "M0001", "F_CODE",
         "M0001"},
        {M, "M0001", C::Code, "m0003", N, A::Refused, true, "동일한 코드가 존재합니다.", "M0001",
         "F_CODE", "M0001"},
        // another kind's letter would move the row to another tab
        {M, "M0001", C::Code, "L9", N, A::Refused, true, "자재 코드는 \"M\"로 시작해야합니다.",
         "M0001", "F_CODE", "M0001"},
        {G, "G0001", C::Code, "g", N, A::Refused, true,
         "경비코드는 \"G\"로시작하는 2자리 이상만 가능합니다.", "G0001", "F_CODE", "G0001"},
        {M, "M0003", C::Code, "m0009", MsgButton::No, A::Written, false,
         "내역에 물려있는 코드도 변경하시겠습니까?", "M0009", "F_CODE", "M0009"},
        {M, "", C::Code, "m0010", N, A::Appended, false, "", "M0010", "F_CODE", "M0010"},
        {G, "", C::Code, "G", N, A::Refused, true,
         "경비코드는 \"G\"로시작하는 2자리 이상만 가능합니다.", "G", "F_CODE", ""},
        {L, "", C::Code, "l0001", N, A::Refused, true, "동일한 코드가 존재합니다.", "", "", ""},
        {L, "", C::Code, "X1", N, A::Dropped, false, "", "X1", "F_CODE", ""},
        {G, "", C::Des, "이름", N, A::Refused, true, "", "", "", ""},
        // prices go to the kind's fields
        {M, "M0001", C::Price2, "1234.5", N, A::Written, false, "", "M0001", "F_MA2",
         "1234.500000"},
        {L, "L0001", C::Price1, "12", N, A::Written, false, "", "L0001", "F_LA1", "12.000000"},
        {G, "G0001", C::Price1, "33", N, A::Written, false, "", "G0001", "F_EQ1", "33.000000"},
        {G, "G0001", C::Price1, "33", N, A::Written, false, "", "G0001", "F_LA1", "70.000000"},
        {M, "M0001", C::Price3, "", N, A::Written, false, "", "M0001", "F_MA3", "0.000000"},
        {M, "M0001", C::Price1, "12a", N, A::Refused, true, "입력[12a]이 잘못되어 습니다.", "M0001",
         "F_MA1", "0.000000"},
        {M, "M0001", C::Price2, "1234567890123", N, A::Refused, true,
         "입력[1234567890123]이 잘못되어 습니다.\r숫자가 필드 폭을 넘습니다.", "M0001", "F_MA2",
         "1234.500000"},
        {M, "M0001", C::SCode, "123456789012", N, A::Written, false, "", "M0001", "F_SCODE",
         "12345678901"},
        {M, "M0001", C::Unit, "m3", N, A::Written, false, "", "M0001", "F_QUNIT", "m3"},
        {M, "M0001", C::Bigo, "비고", N, A::Written, false, "", "M0001", "F_BIGO", "비고"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(JLmeKindOf(c.kind).name) + " " + c.row + " " + c.typed);
        const size_t before = msgs_.shown().size();
        // Queued only where a question is expected, since an unused answer would be left for a
        // later case.
        if (c.answer != N) msgs_.QueueAnswer(c.answer);
        const uint32_t rec = *c.row ? RecOf(c.row) : 0;
        // Without this check a missing row would give 0 and the case would run as an added row.
        if (*c.row) ASSERT_NE(rec, 0u);
        const CommitResult r = CommitJLmeField(*p1_, c.kind, int(c.col), rec, c.typed);
        EXPECT_EQ(r.action, c.action);
        EXPECT_EQ(r.reopenEditor, c.reopen);
        EXPECT_EQ(ShownSince(before), c.message);
        if (*c.code) {
            const Row row = Read(p1_->Table(TblJlme), c.code);
            // An absent code gives a row without the field, and at would throw on it, so count is
            // asked first.
            EXPECT_EQ(row.count(c.field) ? row.at(c.field) : "", c.value);
        }
    }
}

// A write the table refuses (an added code, a code changed alone with No, a
// field): told with the table and why, and nothing of it stored.
TEST_F(JLmeCommitTest, ARefusedWriteIsToldWithTheTableAndWhy) {
    using C = JLmeCol;
    const auto M = JLmeKind::Material;
    struct Case {
        const char* row; // "" for an added row
        C col;
        const char* typed;
        MsgButton answer;
        const char* message;
        const char* code; // read afterwards
        const char* field;
        const char* value; // "" for an absent code
    } cases[] = {
        {"", C::Code, "m0020", MsgButton::None, "코드를 저장하지 못했습니다.", "M0020", "F_CODE", ""},
        {"M0003", C::Code, "m0021", MsgButton::No, "코드를 저장하지 못했습니다.", "M0003", "F_CODE",
         "M0003"},
        {"M0001", C::Bigo, "비고", MsgButton::None, "자료를 저장하지 못했습니다.", "M0001", "F_BIGO",
         ""},
    };
    TVynTable& t = p1_->Table(TblJlme);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " " + c.typed);
        const size_t before = msgs_.shown().size();
        if (c.answer != MsgButton::None) msgs_.QueueAnswer(c.answer);
        const uint32_t rec = *c.row ? RecOf(c.row) : 0;
        {
            // The failure lasts only for this block. The table can write again afterwards, so the
            // read-back below shows what was really stored.
            vyntest::FailingWrites failing(t.Data(), {1, 2});
            EXPECT_EQ(CommitJLmeField(*p1_, M, int(c.col), rec, c.typed).action,
                      CommitAction::Refused);
        }
        // The message has two parts divided by a carriage return: what could not be saved, then
        // the table's own fault text for the failed lock.
        EXPECT_EQ(ShownSince(before),
                  std::string(c.message) + "\r" + TableFaultText(t, xbase::Status::LockFailed));
        ASSERT_EQ(t.Data().GoTop(), xbase::Status::Ok); // a pending edit would be stored now
        const Row row = Read(t, c.code);
        // For M0001 the "" means a blank remark on a row that exists, as the set-up never fills
        // F_BIGO; for M0020 it means that no row was added.
        EXPECT_EQ(row.count(c.field) ? row.at(c.field) : "", c.value);
    }
}

// M0001 renamed to M0002 with Yes: equipment-cost lines and memos follow;
// bill and unit-price lines (whose M0001 is a project material) do not.
TEST_F(JLmeCommitTest, RenameReachesEquipmentCostOnly) {
    // Adds one line that uses M0001 both as its code and inside its memo formula. A failed ASSERT
    // here leaves only the lambda, not the test, so the test body goes on.
    auto line = [&](int table, const char* code, const char* memo) {
        TVynTable& t = p1_->Table(table);
        AddRow(t, {{"F_CODE", code}, {"F_SEQ", "1"}, {"F_CODE1", "M0001"}});
        ASSERT_EQ(t.Data().WriteMemo("F_MEMO", memo), xbase::Status::Ok);
        ASSERT_TRUE(xbase::Done(t.Data().Commit()));
    };
    line(TblNCode1, "A1", "[M0001]*2");
    line(TblHCode1, "H1", "[M0001]*2");
    line(TblECode1, "E1", "[M0001]*2");
    AddRow(p1_->Table(TblECode2), {{"F_CODE", "E1"}});
    ASSERT_EQ(p1_->Table(TblECode2).Data().WriteMemo("F_MEMO", "X=[M0001]"), xbase::Status::Ok);
    ASSERT_TRUE(xbase::Done(p1_->Table(TblECode2).Data().Commit()));

    // Yes asks for the change to reach the lines that use the code. With No, as in CommitRules,
    // the code is changed alone.
    msgs_.QueueAnswer(MsgButton::Yes);
    ASSERT_EQ(CommitJLmeField(*p1_, JLmeKind::Material, int(JLmeCol::Code), RecOf("M0001"), "m0002")
                  .action,
              CommitAction::Written);
    // Reads the first record, which is enough because the test puts a single row in each table it
    // looks at. The memo check is an EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    auto read = [&](int table, const char* field) {
        TVynTable& t = p1_->Table(table);
        t.GoTop();
        std::string memo;
        if (std::string(field) == "F_MEMO") {
            EXPECT_EQ(t.Data().ReadMemo("F_MEMO", memo), xbase::Status::Ok);
            return memo;
        }
        return TrimRight(t.Data().GetString(field));
    };
    EXPECT_EQ(read(TblECode1, "F_CODE1"), "M0002");
    EXPECT_EQ(read(TblECode1, "F_MEMO"), "[M0002]*2");
    EXPECT_EQ(read(TblECode2, "F_MEMO"), "X=[M0002]");
    for (int t : {TblNCode1, TblHCode1}) {
        EXPECT_EQ(read(t, "F_CODE1"), "M0001");
        EXPECT_EQ(read(t, "F_MEMO"), "[M0001]*2");
    }
    // The description came along, so the row was renamed in place and not replaced by a blank one.
    EXPECT_EQ(Read(p1_->Table(TblJlme), "M0002").at("F_DES"), "경유");
}

TEST(JLmeCodes, TypingFixes) {
    // This test uses no fixture and no project, so it needs its own scripted messages to catch the
    // boxes.
    ScriptedMessages msgs;
    using C = JLmeCol;
    struct Case {
        JLmeKind kind;
        C col;
        // Text as it stands in the editor after a keystroke. A wrong first letter is removed with
        // a message: "m1" in the labour tab becomes "1". A material code is capitalised and cut to
        // 12, so the 13 characters of "m0010000000ab" lose the b, while the expense "g1" keeps its
        // small letter.
        const char* text;
        // Unlike the commit, which refuses "12a", typing drops the stray letter without a message.
        // A second decimal point goes too, but a lone "-" stays, or a negative price could not be
        // started.
        const char* out;
        const char* message;
    } cases[] = {
        {JLmeKind::Material, C::Code, "x", "", "자재 코드는 \"M\"로 시작해야합니다."},
        {JLmeKind::Material, C::Code, "m0010000000ab", "M0010000000A", ""},
        {JLmeKind::Labour, C::Code, "m1", "1", "노임 코드는 \"L\"로 시작해야합니다."},
        {JLmeKind::Expense, C::Code, "g1", "g1", ""},
        {JLmeKind::Expense, C::SCode, "123456789012", "12345678901", ""},
        {JLmeKind::Material, C::Unit, "가나다라", "가나다", ""},
        // a price keeps its number characters while it is typed, without a box
        {JLmeKind::Expense, C::Price3, "12a", "12", ""},
        {JLmeKind::Labour, C::Price1, "27a8450", "278450", ""},
        {JLmeKind::Material, C::Price2, "-1.5.", "-1.5", ""},
        {JLmeKind::Material, C::Price2, "-", "-", ""},
        {JLmeKind::Material, C::Bigo, "0123456789012345678901234567890123456789x",
         "0123456789012345678901234567890123456789", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const size_t before = msgs.shown().size();
        const std::string text = c.text;
        const EditFix f = FixJLmeEditText(c.kind, int(c.col), text, text.size());
        EXPECT_EQ(f.text, c.out);
        EXPECT_EQ(msgs.shown().size() > before ? msgs.shown().back().text : "", c.message);
    }
}

TEST(JLmeCodes, MarksFieldsAndKinds) {
    const auto M = JLmeKind::Material, L = JLmeKind::Labour, G = JLmeKind::Expense;
    struct Case {
        JLmeKind kind;
        // When code2 equals the code, a material counts as standard; with all the others empty it
        // is a user code. For labour, code2 is shown trimmed and scode1 is preferred to scode: "S1
        // ", 111 and 222 give S1 and 222. A blank code gives no text.
        CodeSystemFields f; // code, code1, code2, scode, scode1
        // The mark is narrower than the text: a material with C1 in code1 reads as a user code but
        // gets no U.
        const char* u;
        const char* text;
    } cases[] = {
        {M, {"M1", "", "", "", ""}, "U", "[사용자코드]"},
        {M, {"M1", "", "M1", "", ""}, "", "[표준코드체계]"},
        {M, {"M1", "C1", "", "", ""}, "", "[사용자코드]"},
        {L, {"L1", "", "S1 ", "111", "222"}, "", " [표준코드..S1] [시설코드..222]"},
        {L, {"L1", "", "", "", ""}, "U", "[사용자코드]"},
        // the expense tab never shows the mark
        {G, {"G1", "", "", "111", "111"}, "", "[시설코드체계]"},
        {G, {"G1", "", "", "", ""}, "", ""},
        {M, {"  ", "", "", "", ""}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f.code + "|" + c.f.code1 + "|" + c.f.code2);
        EXPECT_EQ(JLmeUMark(c.kind, c.f), c.u);
        EXPECT_EQ(JLmeCodeSystemText(c.kind, c.f), c.text);
    }
    EXPECT_EQ(JLmeField(L, int(JLmeCol::Price2)), "F_LA2");
    EXPECT_EQ(JLmeField(G, int(JLmeCol::Price3)), "F_EQ3");
    // The U column is worked out from the other codes, so it has no field of its own. A column
    // number outside the list, such as 11 below, also gives "" instead of failing.
    EXPECT_EQ(JLmeField(M, int(JLmeCol::U)), "");
    EXPECT_EQ(JLmeField(M, 11), "");
    // Left unset, so it may be read only after a lookup returned true; the && below keeps to that.
    JLmeKind k;
    // Names match despite a leading blank and small letters, but only as a whole, so "MCODE" is
    // not taken for a material.
    EXPECT_TRUE(JLmeKindOfName(" la", k) && k == L);
    EXPECT_FALSE(JLmeKindOfName("MCODE", k));
    EXPECT_TRUE(JLmeKindOfLetter("g0001", k) && k == G);
    EXPECT_FALSE(JLmeKindOfLetter("A0001", k));
}

// Slots count from 1, and only the filled ones take part. With A, B, C and target 2, '+' from 1
// skips 2 and gives 3, and '+' from 3 wraps to 1. With only A and B and target 1, a step from 2 in
// either direction comes back to 2, since no other slot is left.
TEST(JLmeCodes, PullSlotsPassOverTheTarget) {
    const std::array<std::string, 7> three = {"A", "B", "C", "", "", "", ""};
    const std::array<std::string, 7> two = {"A", "B", "", "", "", "", ""};
    struct Case {
        const std::array<std::string, 7>* codes;
        int from, target;
        char dir;
        int to;
    } cases[] = {
        {&three, 1, 2, '+', 3}, {&three, 3, 2, '+', 1}, {&three, 1, 2, '-', 3},
        {&three, 3, 1, '+', 2}, {&three, 2, 1, '-', 3}, {&two, 2, 1, '+', 2},
        {&two, 2, 1, '-', 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextPullSlot(*c.codes, c.from, c.target, c.dir), c.to)
            << c.from << c.dir << c.target;
}

TEST_F(JLmeCommitTest, FilterShowsOneKind) {
    TVynTable& t = p1_->Table(TblJlme);
    ASSERT_TRUE(SetJLmeFilter(t, JLmeKind::Material));
    EXPECT_EQ(t.Engine().Count(), 2u);
    // The new filter replaces the old one. If they were combined, no row could be both kinds and
    // the count would be 0 instead of 1.
    ASSERT_TRUE(SetJLmeFilter(t, JLmeKind::Expense));
    EXPECT_EQ(t.Engine().Count(), 1u);
    t.Engine().ClearFilter();
    EXPECT_EQ(t.Engine().Count(), 4u);
}

} // namespace
