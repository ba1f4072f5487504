// The bill panel's commands without widgets over fixture projects: project
// cycling, go-to rows, paste twice, lump-sum posting with GitaErr.Txt, the
// child-line copy list, picks from the auxiliary window, condition select
// and the refusals.

#include "boq/enginefixture.h"
#include "boq/naecommands.h"
#include "boq/naeports.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "xbase/area.h"

using namespace vyn;
using namespace enginetest;

namespace {

class NaeCommandsTest : public EngineTest {
protected:
    // These globals outlive a test and can point into its projects, key lists and buffers, so they
    // are emptied before the base class tears the fixture down.
    void TearDown() override {
        SetNaePorts({});
        CopyKeys = {};
        CopyInfo = {};
        DragInfo = {};
        DropInfo = {};
        EngineTest::TearDown();
    }
};

// A row of the line table, FILE1. The child stays empty unless a test needs one, as the memo and
// parent-list rules do.
NaeRowRef Line(const std::string& code, int seq, const std::string& child = {}) {
    NaeRowRef r;
    r.source = "FILE1";
    r.code = code;
    r.seq = seq;
    r.child = child;
    return r;
}
// A row of the item table, FILE2; it has no child, so the commands must work from the code alone.
NaeRowRef Item(const std::string& code) {
    NaeRowRef r;
    r.source = "FILE2";
    r.code = code;
    return r;
}

TEST(NaeCommandsRules, NextAndPreviousCycleOverTheOpenProjects) {
    struct Case {
        int open, slot;
        const char* dir;
        int to; // 0: nothing fires
    };
    const Case cases[] = {
        {1, 1, "+", 0}, {1, 1, "-", 0}, {2, 1, "+", 2}, {2, 2, "+", 1}, {2, 1, "-", 2},
        {3, 3, "+", 1}, {3, 1, "-", 3}, {3, 2, "-", 1}, {3, 2, "+", 3}, {0, 1, "+", 0},
    };
    // This test runs without the fixture and writes a global, so the old count is put back for the
    // tests that follow.
    const int saved = OpenProjectCount;
    for (const Case& c : cases) {
        OpenProjectCount = c.open;
        // With three open, "+" from slot 3 wraps to 1 and "-" from slot 1 wraps to 3. With one or
        // none open there is nowhere to go, and the answer is 0.
        EXPECT_EQ(NextProjectSlot(c.slot, c.dir), c.to) << c.open << " " << c.slot << c.dir;
    }
    OpenProjectCount = saved;
}

TEST(NaeCommandsRules, RefusalsAsData) {
    // There is no fixture here to supply a message recorder, so the test keeps its own.
    ScriptedMessages msgs;
    struct Case {
        const char* command;
        MsgKind kind;
        const char* text;
    };
    const Case cases[] = {
        {"ChangeCode", MsgKind::Information, "코드변경은 목록이 선택되어져야 가능합니다."},
        {"ReplaceSubCode", MsgKind::Information, "하위코드 대치는 내역에서만 가능합니다."},
        {"BulkUpdate", MsgKind::Warning, "선택된 목록데이타가 없습니다."},
        {"CopyChildLines", MsgKind::Warning, "현재위치에 하위코드복사할 코드가 없습니다."},
        {"ShowBor", MsgKind::Warning,
         "소요자원(BOR) 집계는 내역서및 일위대가 코드에서 볼수 있습니다."},
        {"ShowBow", MsgKind::Warning,
         "소요공종(BOW) 집계는 내역서및 일위대가 코드에서 볼수 있습니다."},
        {"OpenMemoEditor", MsgKind::Error, "화면설정을 하십시오."},
    };
    for (const Case& c : cases) {
        RefuseNaeCommand(c.command);
        // Guards the calls to back() below, which are undefined on an empty list.
        ASSERT_FALSE(msgs.shown().empty());
        EXPECT_EQ(msgs.shown().back().kind, c.kind) << c.command;
        EXPECT_EQ(msgs.shown().back().text, c.text) << c.command;
    }
    // Neither a known command without a refusal nor an unknown name may add a message, so the
    // count has to stay where it is.
    const size_t before = msgs.shown().size();
    RefuseNaeCommand("ShowSort"); // no refusal of its own
    RefuseNaeCommand("NoSuchCommand");
    EXPECT_EQ(msgs.shown().size(), before);
    for (const NaeCommandRule& r : NaeCommandRules())
        EXPECT_NE(std::string(r.caption), "") << r.command;

    KeyList keys;
    // Only item keys pass: an empty selection and a line's detail key are both refused.
    EXPECT_FALSE(ChangeCodeAllowed(keys));
    keys.items = {DetailKey("A1", 10)};
    EXPECT_FALSE(ChangeCodeAllowed(keys));
    keys.items = {PadCode("A1")};
    EXPECT_TRUE(ChangeCodeAllowed(keys));

    // The code is judged as it stands, without trimming: " A1" is refused for its leading blank
    // while "A1" passes.
    for (const char* code : {"", " A1", "L1", "M1", "E1", "G1", "F1"})
        EXPECT_TRUE(BorBowRefused(code)) << code;
    for (const char* code : {"A1", "H1", "1A"})
        EXPECT_FALSE(BorBowRefused(code)) << code;

    // An item row qualifies even with an empty second argument. A line needs either a formula
    // child such as F1 or the letter "A"; M1 with "T" has neither. A row with no table is turned
    // down.
    EXPECT_TRUE(MemoEditorQualifies(Item("A1"), ""));
    EXPECT_TRUE(MemoEditorQualifies(Line("A1", 10, "F1"), "T"));
    EXPECT_TRUE(MemoEditorQualifies(Line("A1", 10, "M1"), "A"));
    EXPECT_FALSE(MemoEditorQualifies(Line("A1", 10, "M1"), "T"));
    EXPECT_FALSE(MemoEditorQualifies(NaeRowRef{}, "F"));
}

TEST_F(NaeCommandsTest, GotoPutsTheLineAtItsRowInTheItem) {
    TProjInfo& p = Project(1, Codes({"A1", "A12345678901", "B1"}));
    for (int s : {10, 20, 30})
        AddLine(p, TblNCode1, "A1", s, "M1");
    for (int s : {10, 20})
        AddLine(p, TblNCode1, "B1", s, "M1");
    AddLine(p, TblNCode1, "A12345678901", 10, "M1");
    TVynTable& d = p.Table(TblNCode1);
    struct Case {
        std::string key;
        int rows, row;
    };
    const Case cases[] = {
        {DetailKey("A1", 30), 24, 4}, // third line: the item at 1, the line at 4
        {DetailKey("A1", 10), 24, 2},
        {DetailKey("B1", 20), 24, 3},
        {DetailKey("A1", 30), 3, 1}, // fewer grid rows: the line on row 1
        {"A1", 24, 1},
        {"A12345678901", 24, 1}, // a 12-character list code is not a detail key
        {"A1234567890", 24, 1},
        {DetailKey("Z1", 10), 24, 1}, // past the end
    };
    for (const Case& c : cases)
        EXPECT_EQ(GotoRowOfKey(d, c.key, c.rows), c.row) << c.key;
}

TEST_F(NaeCommandsTest, PasteTwicePastesTheRowsTakenAtCopy) {
    TProjInfo& p = Project(1, Codes({"A1", "B1"}));
    AddLine(p, TblNCode1, "A1", 10, "M1", "", {S("F_DES", "ONE")});
    AddLine(p, TblNCode1, "A1", 20, "M1", "", {S("F_DES", "TWO")});
    AddLine(p, TblNCode1, "B1", 10, "M1", "", {S("F_DES", "B")});
    KeyList selection;
    selection.items = {DetailKey("A1", 10)};
    RecordCopySource(&p, selection, "FILE1", nullptr, ClassN);
    EXPECT_EQ(CopyInfo.TableName, "FILE1");
    // A later selection does not change what is pasted.
    selection.items = {DetailKey("A1", 20)};
    // The target holds a pointer to this buffer, so assigning new rows to it later also changes
    // what the next paste sees.
    std::vector<AList> buffer = Buffer({LineRow("B1", 10)});
    TDropInfo target{&p, &buffer, "FILE1", nullptr, ClassN};
    ASSERT_TRUE(PasteCopySource(target, 1, 1));
    buffer = Buffer({LineRow("B1", 10)});
    ASSERT_TRUE(PasteCopySource(target, 1, 1));
    // Each paste adds its line after the last one, ten further on: 20, then 30. Both carry ONE,
    // the text of the line selected at copy time.
    EXPECT_EQ(Lines(p, TblNCode1, "B1"), (std::vector<std::string>{"10 B", "20 ONE", "30 ONE"}));
    // Pasting does not use up the recorded keys, which is what makes a second paste possible.
    EXPECT_EQ(CopyKeys.items, std::vector<std::string>{DetailKey("A1", 10)});

    // An empty copy records no table and pastes nothing.
    RecordCopySource(&p, KeyList{}, "FILE1", nullptr, ClassN);
    EXPECT_EQ(CopyInfo.TableName, "");
    EXPECT_FALSE(PasteCopySource(target, 1, 1));
}

TEST_F(NaeCommandsTest, PostingThreeLinesWithOneLumpSum) {
    TProjInfo& p = Project(1, Codes({"A1"}));
    AddLine(p, TblNCode1, "A1", 10, "M1");
    AddLine(p, TblNCode1, "A1", 20, "G");
    // The only line that starts with a letter, so it shows both the initial letter being read and
    // an old letter being overwritten.
    AddLine(p, TblNCode1, "A1", 30, "L1", "", {S("F_INT1", "L")});
    const std::vector<std::string> keys = {DetailKey("A1", 10), DetailKey("A1", 20),
                                           DetailKey("A1", 30), DetailKey("A1", 40)};
    EXPECT_EQ(LumpSumInitialLetter(p.Table(TblNCode1), keys[0]), "T");
    EXPECT_EQ(LumpSumInitialLetter(p.Table(TblNCode1), keys[2]), "L");
    // Cleared first, so the caption checked below must come from this posting.
    ErrListClassCaption.clear();
    EXPECT_EQ(PostLumpSumLines(p, ClassN, keys, "M"), 2);
    EXPECT_EQ(FieldText(p, TblNCode1, keys[0], "F_INT1"), "M");
    EXPECT_EQ(FieldText(p, TblNCode1, keys[1], "F_INT1"), "");
    EXPECT_EQ(FieldText(p, TblNCode1, keys[2], "F_INT1"), "M");
    EXPECT_EQ(ErrListClassCaption, "기타");
    // The errors have gone to the file by now, and the list is left empty for the next run.
    EXPECT_TRUE(CalcErrorList.empty());
    const std::vector<ErrorFileLine> lines = ReadErrorFile(ErrorFilePath(ErrorKind::Gita));
    // One error for two keys not posted: only the "G" line is reported.
    ASSERT_EQ(lines.size(), 1u);
    const std::string text =
        "[금액계상]" + keys[1] + " Lump-Sum(G)코드는 금액계상을 할 수 없습니다.";
    EXPECT_EQ(vyntest::ReadBytes(ErrorFilePath(ErrorKind::Gita)),
              FormatErrorLine({text, ClassN, keys[1]}) + "\r\n");

    // A line without a child is the other error.
    AddLine(p, TblNCode1, "A1", 50, "");
    EXPECT_EQ(PostLumpSumLines(p, ClassN, {DetailKey("A1", 50)}, "E"), 0);
    const std::vector<ErrorFileLine> more = ReadErrorFile(ErrorFilePath(ErrorKind::Gita));
    // Still one line after a second run with an error, so each run replaces the file instead of
    // adding to it.
    ASSERT_EQ(more.size(), 1u);
    EXPECT_EQ(Trim(more[0].text), "[금액계상]" + DetailKey("A1", 50) + "하위코드가 있어야 합니다.");
}

TEST_F(NaeCommandsTest, PostingRefusals) {
    KeyList none, lines, items;
    lines.items = {DetailKey("A1", 10)};
    items.items = {PadCode("A1")};
    struct Case {
        int cls;
        const KeyList* selection;
        NaeRowRef current;
        // An empty text means the keys are taken; any other text is the message expected, and then
        // no keys may come back.
        std::string refusal; // "" taken
        size_t keys;
    };
    const std::vector<Case> cases = {
        {ClassE, &lines, Line("E1", 10), "중기사용료는 금액계상을 할 수 없습니다.", 0},
        {ClassN, &items, Line("A1", 10), "내역선택만 실행이 가능합니다.", 0},
        {ClassN, &none, Item("A1"), "내역에서만 가능합니다.", 0},
        {ClassN, &none, NaeRowRef{}, "내역에서만 가능합니다.", 0},
        {ClassH, &lines, Item("H1"), "", 1},
        {ClassN, &none, Line("A1", 20), "", 1},
    };
    for (const Case& c : cases) {
        const size_t before = msgs->shown().size();
        std::vector<std::string> keys;
        EXPECT_EQ(LumpSumKeys(c.cls, *c.selection, c.current, keys), c.refusal.empty());
        EXPECT_EQ(keys.size(), c.keys);
        if (c.refusal.empty())
            EXPECT_EQ(msgs->shown().size(), before);
        else
            EXPECT_EQ(Texts().back(), c.refusal);
    }
}

TEST_F(NaeCommandsTest, ChildCopyCodeList) {
    TProjInfo& p = Project(1, Codes({"A1"}));
    AddLine(p, TblNCode1, "A1", 10, "M1");
    TVynTable& d = p.Table(TblNCode1);
    KeyList none, mixed;
    mixed.items = {DetailKey("A1", 10), DetailKey("A1", 99), PadCode("B1")};
    struct Case {
        int cls;
        const KeyList* selection;
        NaeRowRef current;
        bool ok;
        std::vector<std::string> entries;
    };
    // Each entry is a class letter followed by the key: "N" for ClassN and "J" for ClassE. A
    // selection comes before the current row.
    const std::vector<Case> cases = {
        {ClassN, &none, Item("A1"), true, {"N" + PadCode("A1")}},
        {ClassN, &none, Line("A1", 10), true, {"N" + DetailKey("A1", 10)}},
        {ClassE, &none, Item("E1"), true, {"J" + PadCode("E1")}},
        {ClassN, &none, NaeRowRef{}, false, {}},
        {ClassN, &mixed, NaeRowRef{}, true, {"N" + DetailKey("A1", 10), "N" + PadCode("B1")}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> entries;
        EXPECT_EQ(ChildCopyEntries(d, c.cls, *c.selection, c.current, entries), c.ok);
        EXPECT_EQ(entries, c.entries);
    }
    std::vector<std::string> entries;
    // An item row with an empty code counts as no row and gets the refusal message.
    EXPECT_FALSE(ChildCopyEntries(d, ClassN, none, Item(""), entries));
    EXPECT_EQ(Texts().back(), "현재위치에 하위코드복사할 코드가 없습니다.");
}

TEST_F(NaeCommandsTest, PicksComparedWithThePanelsOwnProject) {
    TProjInfo& p1 = Project(1, Codes({"A1"}));
    TProjInfo& p2 = Project(2, Codes({"A1"}));
    // M7 exists only in the second project, so finding it in the first later proves it was copied.
    AddRow(p2, TblMCode, {S("F_CODE", "M7"), S("F_DES", "STEEL")});
    AddRow(p1, TblMCode, {S("F_CODE", "M1"), S("F_DES", "CEMENT")});
    // From the panel's own project (slot 1): nothing copied.
    EXPECT_EQ(TakeChildPick(p1, ClassN, "13" + PadCode("M1")), "M1");
    // Confirms M7 is still absent, without which the check after the next pick would prove
    // nothing. A pick begins with the project slot, and its code starts at the third character.
    EXPECT_FALSE(Has(p1, TblMCode, PadCode("M7")));
    // From slot 2 into the panel of slot 1: copied in first.
    EXPECT_EQ(TakeChildPick(p1, ClassN, "23" + PadCode("M7")), "M7");
    EXPECT_TRUE(Has(p1, TblMCode, PadCode("M7")));
    EXPECT_EQ(FieldText(p1, TblMCode, PadCode("M7"), "F_DES"), "STEEL");
    EXPECT_EQ(TakeChildPick(p1, ClassN, "x"), std::nullopt);

    // The take-off column goes through the variable dialog's port.
    EXPECT_EQ(TakeQuantityCode(p1, "Q1"), std::nullopt);
    // With no port installed the call gives no value and reports the feature as not ready.
    EXPECT_EQ(notReady, std::vector<std::string>{"수량산출 변수"});
    NaePorts ports;
    std::string asked;
    // Records the code it receives, so the test can tell what was passed from what was returned.
    ports.quantityVariables = [&](TProjInfo&, const std::string& code) {
        asked = code;
        return std::optional<std::string>("Q1.AREA");
    };
    SetNaePorts(ports);
    EXPECT_EQ(TakeQuantityCode(p1, " q1 "), "Q1.AREA"); // a typed code, as the column keeps it
    // The typed " q1 " reaches the port trimmed and in upper case.
    EXPECT_EQ(asked, "Q1");
}

TEST_F(NaeCommandsTest, ConditionSelect) {
    TProjInfo& p = Project(1);
    AddRow(p, TblHCode2, {S("F_CODE", "H1"), S("F_TF", "T")});
    AddRow(p, TblHCode2, {S("F_CODE", "H2"), S("F_TF", "F")});
    // Neither "T" nor "F", this item shows where the two tables differ. The second choice on the
    // item list takes H1 alone, but on the lines it takes H3's line as well as H1's.
    AddRow(p, TblHCode2, {S("F_CODE", "H3"), S("F_TF", "A")});
    AddLine(p, TblHCode1, "H1", 10, "M1");
    AddLine(p, TblHCode1, "H2", 10, "M1");
    AddLine(p, TblHCode1, "H2", 20, "L1");
    AddLine(p, TblHCode1, "H3", 10, "M1");
    TVynTable& list = p.Table(TblHCode2);
    TVynTable& detail = p.Table(TblHCode1);
    struct Case {
        bool onDetail;
        // The four flags in order: everything, the "T" choice, the "F" choice, and the expression.
        ConditionChoice choice;
        std::vector<std::string> keys;
    };
    const std::vector<Case> cases = {
        {false, {true, false, false, false}, {PadCode("H1"), PadCode("H2"), PadCode("H3")}},
        {true,
         {true, false, false, false},
         {DetailKey("H1", 10), DetailKey("H2", 10), DetailKey("H2", 20), DetailKey("H3", 10)}},
        {false, {false, true, false, false}, {PadCode("H1")}},
        {false, {false, false, true, false}, {PadCode("H2")}},
        {true, {false, false, true, false}, {DetailKey("H2", 10), DetailKey("H2", 20)}},
        {true, {false, true, false, false}, {DetailKey("H1", 10), DetailKey("H3", 10)}},
    };
    for (const Case& c : cases) {
        KeyList keys;
        // A leftover key, to show that the list is replaced and not added to.
        keys.items = {"OLD"};
        // The returned name tells the caller which table the keys belong to.
        EXPECT_EQ(CollectByCondition(list, detail, c.onDetail, c.choice, keys),
                  c.onDetail ? "FILE1" : "FILE2");
        EXPECT_EQ(keys.items, c.keys);
    }
    // An expression: the records the filter passes, the filter cleared after.
    ASSERT_TRUE(xbase::Done(detail.Engine().SetFilter("F_CODE1 = 'L'")));
    KeyList keys;
    CollectByCondition(list, detail, true, {false, false, false, true}, keys);
    EXPECT_EQ(keys.items, std::vector<std::string>{DetailKey("H2", 20)});
    int all = 0;
    // A filter left behind would make this walk count one record instead of all four.
    for (detail.GoTop(); !detail.Eof(); detail.Skip(1))
        ++all;
    EXPECT_EQ(all, 4);
}

TEST_F(NaeCommandsTest, ParentCodeListStart) {
    TProjInfo& p = Project(1, Codes({"A1"}));
    AddRow(p, TblMCode, {S("F_CODE", "M1"), S("F_DES", "CEMENT"), S("F_SIZE", "40KG")});
    AddRow(p, TblJlme, {S("F_CODE", "E1"), S("F_DES", "CRANE"), S("F_SIZE", "5T")});
    // A line row is looked up by its child, M1, and not by its own code A1.
    NaeRowRef row = Line("A1", 10, "M1");
    row.des = "LINE";
    row.size = "S";
    std::optional<UseListStart> s = UseListStartOf(p, ClassN, row);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->code, "M1");
    EXPECT_EQ(s->codeClass, ClassN);
    // The caption is built from the child's registered row, with blanks between the parts, and not
    // from the line's own texts.
    EXPECT_EQ(s->caption, "M1 CEMENT 40KG");
    row.child = "E1";
    s = UseListStartOf(p, ClassN, row);
    ASSERT_TRUE(s);
    // A child beginning with E switches both the class and the table that supplies the caption.
    EXPECT_EQ(s->codeClass, ClassJlme);
    EXPECT_EQ(s->caption, "E1 CRANE 5T");
    row.child = "M9"; // not registered: the row's own texts
    s = UseListStartOf(p, ClassN, row);
    ASSERT_TRUE(s);
    // The fallback joins code, description and size without blanks: M9, LINE and S.
    EXPECT_EQ(s->caption, "M9LINES");
    // No child, a lump-sum child and a formula child have no list to start from.
    for (const char* child : {"", "G", "F1"}) {
        row.child = child;
        EXPECT_FALSE(UseListStartOf(p, ClassN, row)) << child;
    }
    // An item row starts from its own code.
    s = UseListStartOf(p, ClassN, Item("A1"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->code, "A1");
}

} // namespace
