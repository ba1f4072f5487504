/*
 * Tests the rules for editing material, labour and expense codes, from the keystroke to the stored
 * row. FixEditText corrects the text while it is typed, CommitResField then refuses, drops, writes
 * or appends it, and a changed code can be carried on into the lines that name it. The commit
 * tests work on real tables of a fixture project and read the rows back, with message boxes
 * answered from a queue. The tests at the end need no project: they check the code system texts,
 * the stepping between project slots, the drop quadrants and the table of kinds.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/codescheme.h"
#include "core/tablehold.h"
#include "core/vyntable.h"
#include "panellayer/statusnotice.h"
#include "res_fixture.h"
#include "resources/jlmecodes.h"
#include "resources/rescodes.h"
#include "support/failingwrites.h"

using namespace vyn;

namespace {

class ResCommitTest : public vyntest::ResFixture {
protected:
    void SetUp() override {
        ResFixture::SetUp();
        // M001 and M002 are both needed: a rename of one to the other must meet a duplicate. The
        // 500 in F_MA2 gives the price cases something to overwrite.
        AddRow(p1_->Table(TblMCode), {{"F_CODE", "M001"}, {"F_DES", "철근"}, {"F_MA2", "500"}});
        AddRow(p1_->Table(TblMCode), {{"F_CODE", "M002"}});
        AddRow(p1_->Table(TblLCode), {{"F_CODE", "L001"}});
        AddRow(p1_->Table(TblGCode), {{"F_CODE", "G001"}});
    }
    // Returns 0 for a code without a row. CommitResField takes 0 as an added row, so a test that
    // means an existing row has to rule out 0 first.
    uint32_t RecOf(ResKind kind, const std::string& code) {
        TVynTable& t = p1_->Table(ResKindOf(kind).tableIndex);
        return SeekExact(t, FitBytes(code, 12)) ? t.Data().RecNo() : 0;
    }
    // The text of the last box shown since `before` boxes, "" when none.
    std::string ShownSince(size_t before) const {
        // Comparing counts keeps a box shown by an earlier case from being taken for one of this
        // case.
        return msgs_.shown().size() > before ? msgs_.shown().back().text : "";
    }
};

// (kind, row's code or "" for an added row, column, typed, answer) →
// action, message, and a field of a code afterwards.
TEST_F(ResCommitTest, CommitRules) {
    using A = CommitAction;
    using R = ResColRole;
    const auto M = ResKind::Material, L = ResKind::Labour, G = ResKind::Expense;
    // The cases run in order on the same tables and build on each other. The price 1234.5 written
    // to F_MA2, for example, is what the later, too long number must leave in place, and G001 is
    // gone once it has become G1.
    struct Case {
        ResKind kind;
        const char* row;
        R role;
        int set;
        // Codes are stored in capitals, so m010 becomes M010, and duplicates are looked for in
        // that form too. A price may fill its field exactly: 999999999999.5 is stored as
        // 999999999999.500, which takes all 16 places.
        const char* typed;
        // None queues nothing. Only the renames of an existing row ask a question, and there No
        // still changes the row's own code.
        MsgButton answer;
        // Refused and Dropped both leave the row as it was, but Dropped shows no message. That is
        // what a material or labour code with a wrong first letter gets, while an expense code is
        // refused with a box.
        A action;
        const char* message; // "" none
        const char* code;    // code read afterwards ("" skip)
        const char* field;
        const char* value; // "" for an absent code
    } cases[] = {
        {M, "M001", R::Code, 1, "  ", MsgButton::None, A::Refused, "코드를 입력하십시오.", "M001",
         "F_CODE", "M001"},
        {M, "M001", R::Code, 1, "m002", MsgButton::None, A::Refused, "동일한 코드가 존재합니다.",
         "M001", "F_CODE", "M001"},
        // the record's own code in lower case is found as a duplicate
        {M, "M001", R::Code, 1, "m001", MsgButton::None, A::Refused, "동일한 코드가 존재합니다.",
         "", "", ""},
        {M, "M001", R::Code, 1, "X9", MsgButton::None, A::Dropped, "", "M001", "F_CODE", "M001"},
        {G, "G001", R::Code, 1, "X9", MsgButton::None, A::Refused,
         "경비 코드는 \"G\"로 시작해야합니다.", "G001", "F_CODE", "G001"},
        {G, "G001", R::Code, 1, "g", MsgButton::None, A::Refused,
         "경비코드는 \"G\"로시작하는 2자리 이상만 가능합니다.", "G001", "F_CODE", "G001"},
        {G, "G001", R::Code, 1, "g1", MsgButton::No, A::Written,
         "내역에 물려있는 코드도 변경하시겠습니까?", "G1", "F_CODE", "G1"},
        {M, "M002", R::Code, 1, "m009", MsgButton::No, A::Written,
         "내역에 물려있는 코드도 변경하시겠습니까?", "M002", "F_CODE", ""},
        {M, "", R::Code, 1, "m010", MsgButton::None, A::Appended, "", "M010", "F_CODE", "M010"},
        {G, "", R::Code, 1, "G", MsgButton::None, A::Refused,
         "경비코드는 \"G\"로시작하는 2자리 이상만 가능합니다.", "G", "F_CODE", ""},
        {L, "", R::Code, 1, "l001", MsgButton::None, A::Refused, "동일한 코드가 존재합니다.", "",
         "", ""},
        {L, "", R::Code, 1, "X1", MsgButton::None, A::Dropped, "", "X1", "F_CODE", ""},
        {G, "", R::Des, 1, "이름", MsgButton::None, A::Refused, "", "", "", ""},
        {M, "M001", R::Price, 2, "1234.5", MsgButton::None, A::Written, "", "M001", "F_MA2",
         "1234.500000"},
        {M, "M001", R::Price, 3, "", MsgButton::None, A::Written, "", "M001", "F_MA3", "0.000000"},
        {M, "M001", R::Price, 1, "1.2.3", MsgButton::None, A::Refused,
         "입력[1.2.3]이 잘못되어 습니다.", "M001", "F_MA1", "0.000000"},
        // N16.3 holds 12 integer digits: one more is refused, never starred
        {M, "M001", R::Price, 2, "1234567890123", MsgButton::None, A::Refused,
         "입력[1234567890123]이 잘못되어 습니다.\r숫자가 필드 폭을 넘습니다.", "M001", "F_MA2",
         "1234.500000"},
        {L, "L001", R::Price, 1, "999999999999.5", MsgButton::None, A::Written, "", "L001", "F_LA1",
         "999999999999.500000"},
        {M, "M001", R::Des, 1, "가나다라마바사아자차카타파하가나다라마바", MsgButton::None,
         A::Written, "", "M001", "F_DES", "가나다라마바사아자차카타파하가나다라마바"},
        {M, "M001", R::SCode, 1, "123456789012", MsgButton::None, A::Written, "", "M001", "F_SCODE",
         "12345678901"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(ResKindOf(c.kind).tableName) + " " + c.row + " " + c.typed);
        const size_t before = msgs_.shown().size();
        if (c.answer != MsgButton::None) msgs_.QueueAnswer(c.answer);
        const int col = ResColumnIndex(c.kind, c.role, c.set);
        if (c.role == R::Price && c.kind == G) ASSERT_NE(col, 0);
        // An empty row code stands for the added line of the grid, which has no record yet and is
        // passed as 0.
        const uint32_t rec = *c.row ? RecOf(c.kind, c.row) : 0;
        if (*c.row) ASSERT_NE(rec, 0u);
        const CommitResult r = CommitResField(*p1_, c.kind, col, rec, c.typed);
        EXPECT_EQ(r.action, c.action);
        EXPECT_EQ(ShownSince(before), c.message);
        if (*c.code) {
            const Row row = Read(p1_->Table(ResKindOf(c.kind).tableIndex), c.code);
            // Read gives an empty row for an absent code, so an expected empty value also proves
            // that the code isn't there.
            EXPECT_EQ(row.count(c.field) ? row.at(c.field) : "", c.value);
        }
    }
    // M002 was renamed with the answer No and must now be found as M009; the case itself could
    // only show that the old code is gone.
    EXPECT_NE(RecOf(ResKind::Material, "M009"), 0u);
}

// A new code whose write fails leaves no row behind, blank or not.
TEST_F(ResCommitTest, FailedAddLeavesNoRow) {
    for (const auto& [kind, code] :
         {std::pair{ResKind::Material, "M020"}, std::pair{ResKind::Labour, "L020"},
          std::pair{ResKind::Expense, "G020"}}) {
        SCOPED_TRACE(code);
        xbase::Table& d = p1_->Table(ResKindOf(kind).tableIndex).Data();
        const size_t before = msgs_.shown().size();
        const int col = ResColumnIndex(kind, ResColRole::Code);
        {
            // the append goes through, the code's write does not
            vyntest::FailingWrites failing(d, {2});
            EXPECT_EQ(CommitResField(*p1_, kind, col, 0, code).action, CommitAction::Refused);
        }
        // told with the table and why (the commit the index side refused)
        EXPECT_EQ(ShownSince(before), "코드를 저장하지 못했습니다.\r" +
                                          TableFaultText(p1_->Table(ResKindOf(kind).tableIndex),
                                                         xbase::Status::LockFailed));
        ASSERT_EQ(d.GoTop(), vyn::xbase::Status::Ok); // any pending change would be stored by now
        std::vector<std::string> live;
        // Goes through the records by number instead of by index, so a leftover row is found even
        // if the index doesn't list it. Deleted records don't count as left behind.
        for (uint32_t r = 1; r <= d.PhysicalCount(); ++r)
            if (xbase::Done(d.Go(r)) && !d.Deleted())
                live.push_back(TrimRight(d.GetString("F_CODE")));
        EXPECT_EQ(std::count(live.begin(), live.end(), ""), 0) << live.size();
        EXPECT_EQ(std::count(live.begin(), live.end(), code), 0);
    }
}

TEST_F(ResCommitTest, ExpensePriceColumnsNameTheirPart) {
    // Looking up the role and set gives the column just before the labour one, hence the added 1.
    // The caption check makes sure the right column was hit before a value is written through it.
    const int col = ResColumnIndex(ResKind::Expense, ResColRole::Price, 2) + 1; // 노무비2
    EXPECT_STREQ(ResColumnAt(ResKind::Expense, col)->caption, "노무비2");
    EXPECT_EQ(
        CommitResField(*p1_, ResKind::Expense, col, RecOf(ResKind::Expense, "G001"), "7").action,
        CommitAction::Written);
    // The value must land in the labour field of set 2, so the column itself names the part and
    // not just the price role.
    EXPECT_EQ(Read(p1_->Table(TblGCode), "G001").at("F_LA2"), "7.000000");
}

// A renamed material is renamed in bill lines but not in equipment-cost
// lines, whose M children are equipment base-data rows.
TEST_F(ResCommitTest, RenameLeavesEquipmentLinesAlone) {
    // Both line tables name M001, so the two can be told apart only by which of them the rename
    // reaches.
    AddRow(p1_->Table(TblNCode1), {{"F_CODE", "A1"}, {"F_SEQ", "1"}, {"F_CODE1", "M001"}});
    AddRow(p1_->Table(TblECode1), {{"F_CODE", "E1"}, {"F_SEQ", "1"}, {"F_CODE1", "M001"}});
    msgs_.QueueAnswer(MsgButton::Yes);
    const int col = ResColumnIndex(ResKind::Material, ResColRole::Code);
    ASSERT_EQ(
        CommitResField(*p1_, ResKind::Material, col, RecOf(ResKind::Material, "M001"), "M5").action,
        CommitAction::Written);
    // Each line table holds a single row here, so the first record is the line in question.
    auto child = [&](int table) {
        TVynTable& t = p1_->Table(table);
        EXPECT_EQ(t.Data().GoTop(), vyn::xbase::Status::Ok);
        return TrimRight(t.Data().GetString(t.Data().FieldIndex("F_CODE1")));
    };
    EXPECT_EQ(child(TblNCode1), "M5");
    EXPECT_EQ(child(TblECode1), "M001");
}

// A code typed over with Yes: its row is renamed inside the run that renames
// the lines naming it (all or nothing together), never before it.
TEST_F(ResCommitTest, ARenamedCodesRowChangesInTheRunOfItsLines) {
    AddRow(p1_->Table(TblNCode1), {{"F_CODE", "A1"}, {"F_SEQ", "1"}, {"F_CODE1", "M001"}});
    AddRow(p1_->Table(TblJlme), {{"F_CODE", "M0001"}});
    AddRow(p1_->Table(TblECode1), {{"F_CODE", "E1"}, {"F_SEQ", "1"}, {"F_CODE1", "M0001"}});
    TVynTable& jlme = p1_->Table(TblJlme);
    ASSERT_TRUE(SeekExact(jlme, FitBytes("M0001", 12)));
    // The record number is taken before the rename, because afterwards the row can't be found
    // under its old code. The number itself stays the same.
    const uint32_t jlmeRec = jlme.RecNo();
    struct Case {
        const char* name;
        // A material is named by bill lines, equipment base data by equipment-cost lines, so each
        // case looks at its own line table.
        int table, line; // the code's table, the line table naming it
        uint32_t rec;
        const char *from, *to;
        // The commit is wrapped in a function so that it runs inside the loop, after the probe is
        // set and the answer is queued.
        std::function<CommitAction()> commit;
    };
    const Case cases[] = {
        {"material", TblMCode, TblNCode1, RecOf(ResKind::Material, "M001"), "M001", "M5",
         [&] {
             return CommitResField(*p1_, ResKind::Material,
                                   ResColumnIndex(ResKind::Material, ResColRole::Code),
                                   RecOf(ResKind::Material, "M001"), "M5")
                 .action;
         }},
        {"equipment base data", TblJlme, TblECode1, jlmeRec, "M0001", "M0002",
         [&] {
             return CommitJLmeField(*p1_, JLmeKind::Material, int(JLmeCol::Code), jlmeRec,
                                    "M0002")
                 .action;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TVynTable& t = p1_->Table(c.table);
        // This text stays if the code's table is never among the held ones, and the comparison
        // with the old code then fails.
        std::string atHold = "<not held>";
        // The probe looks at the row while the tables are held. Finding the old code there shows
        // that the row wasn't renamed ahead of the run.
        SetTableHoldProbe([&](const std::vector<TVynTable*>& held) {
            for (TVynTable* h : held)
                if (h == &t && xbase::Done(t.Data().Go(c.rec)))
                    atHold = TrimRight(t.Data().GetString("F_CODE"));
        });
        msgs_.QueueAnswer(MsgButton::Yes);
        EXPECT_EQ(c.commit(), CommitAction::Written);
        // The probe refers to local variables of this loop pass and must be taken out before they
        // go.
        SetTableHoldProbe(nullptr);
        EXPECT_EQ(atHold, c.from);
        // The row is reached by record number, since its code has just changed.
        ASSERT_TRUE(xbase::Done(t.Data().Go(c.rec)));
        EXPECT_EQ(TrimRight(t.Data().GetString("F_CODE")), c.to);
        std::vector<std::string> children;
        xbase::Table& lines = p1_->Table(c.line).Data();
        for (uint32_t r = 1; r <= lines.PhysicalCount(); ++r)
            if (xbase::Done(lines.Go(r)) && !lines.Deleted())
                children.push_back(TrimRight(lines.GetString("F_CODE1")));
        // Comparing the whole list also shows that the line was neither lost nor doubled, not just
        // that its code changed.
        EXPECT_EQ(children, std::vector<std::string>{c.to});
    }
}

TEST(ResCodes, TypingFixes) {
    // There is no fixture here, so the test brings its own message catcher.
    vyn::ScriptedMessages msgs;
    using R = ResColRole;
    struct Case {
        ResKind kind;
        R role;
        const char* text;
        // Counted in bytes, with two for a Hangul character: the caret after 가1 is 3.
        size_t caret;
        // A unit takes 6 bytes. In a가나다 the sixth byte is the first half of 다, so the whole
        // character goes and 5 bytes remain. A code is cut at 12 and then comes back in capitals,
        // while a short one stays as typed.
        const char* out;
        const char* message;
    } cases[] = {
        {ResKind::Material, R::Code, "m001", 4, "m001", ""},
        {ResKind::Material, R::Code, "m0010000000ab", 13, "M0010000000A", ""},
        {ResKind::Expense, R::Code, "x", 1, "", "경비 코드는 \"G\"로 시작해야합니다."},
        {ResKind::Labour, R::Code, "가1", 3, "1", "노임 코드는 \"L\"로 시작해야합니다."},
        // the facility code takes 11 bytes in every kind
        {ResKind::Material, R::SCode, "123456789012", 12, "12345678901", ""},
        {ResKind::Expense, R::SCode, "123456789012", 12, "12345678901", ""},
        {ResKind::Material, R::Unit, "가나다", 6, "가나다", ""},
        // a Hangul character typed past the limit goes whole
        {ResKind::Material, R::Unit, "가나다라", 8, "가나다", ""},
        {ResKind::Material, R::Unit, "a가나다", 7, "a가나", ""},
        // a price takes every key as typed: no box while typing, the commit refuses
        {ResKind::Material, R::Price, "12a", 3, "12a", ""},
        {ResKind::Labour, R::Price, "12abc3", 6, "12abc3", ""},
        {ResKind::Material, R::Price, "-1.5", 4, "-1.5", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const size_t before = msgs.shown().size();
        // Cleared for each case, so that a hint left by the one before isn't taken for a new one.
        vyn::SetStatusText(vyn::StatusPanelHint, "");
        const EditFix f = FixEditText(c.kind, ResColumnIndex(c.kind, c.role), c.text, c.caret);
        EXPECT_EQ(f.text, c.out);
        // After a cut the old caret could point past the end of the text, so it has to be brought
        // back within it.
        EXPECT_LE(f.caret, f.text.size());
        EXPECT_EQ(msgs.shown().size() > before ? msgs.shown().back().text : "", c.message);
        // text cut to its field is said in the status bar
        const bool cut = c.role != R::Price && *c.message == '\0' &&
                         std::string(c.out).size() < std::string(c.text).size();
        EXPECT_EQ(!vyn::StatusText(vyn::StatusPanelHint).empty(), cut);
    }
}

TEST(ResCodes, CodeSystemLetterAndText) {
    const auto M = ResKind::Material, L = ResKind::Labour, G = ResKind::Expense;
    struct Case {
        ResKind kind;
        CodeSystemFields f; // code, code1, code2, scode, scode1
        // J needs code1 to equal the code. A filled material or labour code with a blank code2
        // gives U, and the other cases give no letter.
        const char* letter;
        // The first part compares code2 with the code: blank is a user code, equal the standard
        // system, anything else is shown after two dots, as S7 is. The second part does the same
        // with scode1 and scode, and is left out when scode is blank. An expense has only the
        // second part. Trailing blanks don't count, so "M1  " is taken as M1.
        const char* text;
    } cases[] = {
        {M, {"M1  ", "M1  ", "M1  ", "", ""}, "J", "[표준코드체계]"},
        {M, {"M1  ", "M2  ", "    ", "", ""}, "U", "[사용자코드]"},
        {M, {"M1  ", "", "S7  ", "", ""}, "", " [표준코드..S7]"},
        {M, {"M1", "", "", "111 ", ""}, "U", "[사용자코드] [사용자코드]"},
        {M, {"M1", "", "M1", "111", "222 "}, "", "[표준코드체계] [시설코드..222]"},
        {M, {"M1", "", "M1", "111", "111"}, "", "[표준코드체계] [시설코드체계]"},
        {M, {"  ", "", "", "", ""}, "", ""},
        {L, {"L1", "", "S1", "", ""}, "", " [표준코드..S1]"},
        {L, {"L1", "", "", "", ""}, "U", "[사용자코드]"},
        {G, {"G1", "", "", "123", ""}, "", "[사용자코드]"},
        {G, {"G1", "", "", "123", "123"}, "", "[시설코드체계]"},
        {G, {"G1", "", "", "123", "456 "}, "", "[시설코드..456]"},
        {G, {"G1", "", "", "", ""}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f.code + "|" + c.f.code1 + "|" + c.f.code2);
        EXPECT_EQ(CodeSystemLetter(c.kind, c.f), c.letter);
        EXPECT_EQ(CodeSystemText(c.kind, c.f), c.text);
    }
}

TEST(ResCodes, MoveProjectDropAndButtons) {
    // Slots count from 1, so D at array index 3 is slot 4.
    const std::array<std::string, 7> p124 = {"A", "B", "", "D", "", "", ""};
    const std::array<std::string, 7> all = {"A", "B", "C", "D", "E", "F", "G"};
    const std::array<std::string, 7> one = {"A", "", "", "", "", "", ""};
    struct Case {
        const std::array<std::string, 7>* codes;
        int slot;
        char dir;
        int to;
    } cases[] = {
        {&p124, 1, '+', 2}, {&p124, 2, '+', 1}, {&p124, 1, '-', 4}, {&p124, 4, '-', 1},
        {&all, 6, '+', 7},  {&all, 7, '+', 1},  {&all, 1, '-', 7},  {&all, 5, '-', 4},
        {&one, 1, '+', 1},  {&one, 1, '-', 1},
    };
    // An empty neighbour isn't skipped over. With slots 1, 2 and 4 filled, + from 2 meets the
    // empty slot 3 and goes to 1, and - from 4 does the same. From 1, - goes round to the last
    // filled slot, which is 4.
    for (const Case& c : cases)
        EXPECT_EQ(NextProjectSlot(*c.codes, c.slot, c.dir), c.to) << c.slot << c.dir;

    // split at the grid's centre, wherever the grid stands
    EXPECT_EQ(DropQuadrant(301, 201, 100, 50, 400, 300), "BR");
    // The centre lies at 100 + 400/2 = 300 and 50 + 300/2 = 200. A point exactly on it belongs to
    // the top left, and one pixel more in a direction changes the side.
    EXPECT_EQ(DropQuadrant(300, 200, 100, 50, 400, 300), "TL");
    EXPECT_EQ(DropQuadrant(301, 60, 100, 50, 400, 300), "TR");
    EXPECT_EQ(DropQuadrant(120, 340, 100, 50, 400, 300), "BL");
    EXPECT_EQ(ProjectButtonSlot("C_Pnl_Sel3", "P3"), 3);
    // A button with a blank caption has no project behind it, so it gives 0 in spite of the number
    // in its name.
    EXPECT_EQ(ProjectButtonSlot("C_Pnl_Sel3", " "), 0);
    EXPECT_EQ(ProjectButtonSlot("C_Pnl_Other", "P"), 0);
}

TEST(ResCodes, KindTable) {
    for (ResKind k : {ResKind::Material, ResKind::Labour, ResKind::Expense}) {
        const ResKindInfo& i = ResKindOf(k);
        ResKind back;
        // Table name and code class must each lead back to the same kind, so no two kinds may
        // share either of them.
        ASSERT_TRUE(ResKindOfTable(i.tableName, back));
        EXPECT_EQ(back, k);
        ASSERT_TRUE(ResKindOfClass(i.codeClass, back));
        EXPECT_EQ(back, k);
        // ResColumnIndex gives 0 for a column the kind doesn't have, so the letterColumn flag and
        // the column list have to agree.
        EXPECT_EQ(ResColumnIndex(k, ResColRole::Letter) != 0, i.letterColumn);
        EXPECT_EQ(i.columns.size(), k == ResKind::Expense ? 15u : 10u);
    }
}

} // namespace
