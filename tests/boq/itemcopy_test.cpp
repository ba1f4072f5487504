// Copy, paste and drop over fixture projects: the dispatch with its
// renumbering as one table, the Seq ceiling, a write failing at every
// position, and the cases the operations refuse.

#include <set>

#include "boq/enginefixture.h"
#include "boq/itemcopy.h"
#include "boq/rowrecords.h"
#include "core/codescheme.h"
#include "core/progress.h"
#include "core/progressguard.h"

using namespace vyn;
using namespace enginetest;

namespace {

// Runs drops without a window. Drag and Drop fill the shared DragInfo and DropInfo, and
// DropCopyRows then works from those two. Both hold pointers to select and buffer, which is why
// these are members that last through the test and not locals of the helpers.
class ItemCopyTest : public EngineTest {
protected:
    // P1: A1 lines 10..40, B1 lines 10..30 named "B n", C1 lines 10, 20.
    TProjInfo& Standard() {
        // The description stays with a line when its number changes, so "30 B 10" in a result
        // shows both the new number and the line it came from.
        TProjInfo& p = Project(1, Codes({"A1", "B1", "C1"}));
        for (int s : {10, 20, 30, 40})
            AddLine(p, TblNCode1, "A1", s, "M1");
        for (int s : {10, 20, 30})
            AddLine(p, TblNCode1, "B1", s, "M1", "", {S("F_DES", "B " + std::to_string(s))});
        for (int s : {10, 20})
            AddLine(p, TblNCode1, "C1", s, "M1");
        return p;
    }
    // The kind decides what the keys must be: line keys for "FILE1", padded codes for "FILE2" and
    // the price tables.
    void Drag(TProjInfo& p, const std::string& kind, std::vector<std::string> keys, int cls = 0) {
        select.items = std::move(keys);
        // Passes the address of select and not a copy, so a test can see afterwards that the drop
        // emptied the selection.
        DragInfo = TDragInfo{&p, &select, kind, nullptr, cls};
    }
    // Sets up a target window of one row. A row without a Source, such as the default AList, is
    // given "FILE2" so that the drop still has a table name to go by.
    void Drop(TProjInfo& p, const AList& row, int cls = 0) {
        buffer = Buffer({row});
        DropInfo = TDropInfo{&p, &buffer, row.Source.empty() ? "FILE2" : row.Source, nullptr, cls};
    }
    KeyList select;
    std::vector<AList> buffer;
};

std::string K(const std::string& code, int seq) {
    return DetailKey(code, seq);
}

// Each case drags keys onto one target row and compares the lines of one item afterwards, together
// with the message, the selection and the refresh.
TEST_F(ItemCopyTest, DispatchAndRenumbering) {
    struct Case {
        const char* name;
        std::string kind;
        std::vector<std::string> keys;
        AList target;
        // The answer to the confirmation: 0 cancels, 1 copies, 2 moves.
        int confirm;
        std::string item; // the item whose lines are checked
        // Seq, a blank and the description of each line, in table order.
        std::vector<std::string> lines;
        int copied; // -1: refused without a message
    };
    const std::vector<Case> cases = {
        {"two lines on line 20",
         "FILE1",
         {K("B1", 10), K("B1", 20)},
         LineRow("A1", 20),
         1,
         "A1",
         {"10 LINE 10", "20 LINE 20", "30 B 10", "40 B 20", "50 LINE 30", "60 LINE 40"},
         2},
        {"three lines on a list item",
         "FILE1",
         {K("B1", 10), K("B1", 20), K("B1", 30)},
         ListRow("C1"),
         1,
         "C1",
         {"10 B 10", "20 B 20", "30 B 30", "40 LINE 10", "50 LINE 20"},
         3},
        {"move inside an item",
         "FILE1",
         {K("A1", 10)},
         LineRow("A1", 30),
         2,
         "A1",
         {"20 LINE 20", "30 LINE 30", "40 LINE 10", "50 LINE 40"},
         1},
        {"move trading places",
         "FILE1",
         {K("A1", 40)},
         LineRow("A1", 20),
         2,
         "A1",
         {"10 LINE 10", "20 LINE 20", "30 LINE 40", "40 LINE 30"},
         1},
        {"move from another item",
         "FILE1",
         {K("B1", 20)},
         LineRow("C1", 10),
         2,
         "B1",
         {"10 B 10", "30 B 30"},
         1},
        {"items as lines, one vanished",
         "FILE2",
         {PadCode("C1"), PadCode("Z9")},
         LineRow("A1", 20),
         1,
         "A1",
         {"10 LINE 10", "20 LINE 20", "30 ITEM C1", "50 LINE 30", "60 LINE 40"},
         1},
        {"empty target row",
         "FILE1",
         {K("B1", 10)},
         AList{},
         1,
         "A1",
         {"10 LINE 10", "20 LINE 20", "30 LINE 30", "40 LINE 40"},
         -1},
        {"cancelled confirmation",
         "FILE1",
         {K("B1", 10)},
         LineRow("A1", 10),
         0,
         "A1",
         {"10 LINE 10", "20 LINE 20", "30 LINE 30", "40 LINE 40"},
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts over with empty projects, messages and counters, since the checks below expect
        // exactly one message and one refresh.
        Fresh();
        TProjInfo& p = Standard();
        confirmAnswer = c.confirm;
        Drag(p, c.kind, c.keys);
        Drop(p, c.target);
        const bool ok = DropCopyRows(1, 1, true);
        EXPECT_EQ(ok, c.copied >= 0);
        EXPECT_EQ(Lines(p, TblNCode1, c.item), c.lines);
        if (c.copied >= 0) {
            // The total counts rows that were really copied: the case with the vanished Z9 reports
            // 1, although two numbers were set aside.
            EXPECT_EQ(Texts(), std::vector<std::string>{"총 " + std::to_string(c.copied) +
                                                        "개 복사되었습니다."});
            EXPECT_TRUE(select.items.empty()); // the source selection is emptied
            EXPECT_EQ(refreshed, 1);
        } else {
            // An empty target and a cancelled question both end without a word to the user.
            EXPECT_TRUE(Texts().empty());
        }
    }
}

// The table above checks only the source item of this move; here it is the receiving one. The line
// arrives as 20 with its own description, and C1's old 20 moves to 30.
TEST_F(ItemCopyTest, MovedLineJoinsTheTargetWhole) {
    TProjInfo& p = Standard();
    confirmAnswer = 2;
    Drag(p, "FILE1", {K("B1", 20)});
    Drop(p, LineRow("C1", 10));
    ASSERT_TRUE(DropCopyRows(1, 1, true));
    EXPECT_EQ(Lines(p, TblNCode1, "C1"),
              (std::vector<std::string>{"10 LINE 10", "20 B 20", "30 LINE 20"}));
}

// An item dropped as a line gets a quantity of 1, and its own quantity of 3 is kept in F_QMOD. Its
// F_TFNOS ends up in the line's F_FORM.
TEST_F(ItemCopyTest, ItemDroppedAsLineKeepsItsAmounts) {
    TProjInfo& p = Project(1, Codes({"A1", "H9"}));
    AddLine(p, TblNCode1, "A1", 10, "M1");
    AddRow(p, TblHCode2,
           {S("F_CODE", "H1"), S("F_DES", "ANALYSIS"), N("F_QQTY", 3), N("F_MA", 1000),
            N("F_LA", 500), S("F_TF", "F"), S("F_TFNOS", "F01")});
    Drag(p, "FILE2", {PadCode("H1")}, ClassH);
    Drop(p, LineRow("A1", 10));
    ASSERT_TRUE(DropCopyRows(1, 1, true));
    TVynTable& d = p.Table(TblNCode1);
    ASSERT_TRUE(SeekExact(d, K("A1", 20)));
    TFile1 f;
    ReadDetailRecord(f, d);
    EXPECT_EQ(T(f.F_CODE1), "H1");
    EXPECT_EQ(f.F_QQTY, 1);
    EXPECT_EQ(f.F_QMOD, 3);
    EXPECT_EQ(f.F_MA0, 1000);
    EXPECT_EQ(f.F_MA, 1000); // not multiplied by the item's quantity
    EXPECT_EQ(f.F_LA, 500);
    EXPECT_EQ(T(f.F_FORM), "F01");
    EXPECT_EQ(f.F_QINC, 100);
}

TEST_F(ItemCopyTest, LabourTakesTheAppliedColumn) {
    TProjInfo& p = Standard();
    // Column 2 is the applied one. The three prices differ, so the 200 expected in F_LA0 can only
    // have come from F_LA2.
    p.AcostLa = 2;
    AddRow(p, TblLCode,
           {S("F_CODE", "L1"), S("F_DES", "LABOUR"), S("F_QUNIT", "인"), N("F_LA1", 100),
            N("F_LA2", 200), N("F_LA3", 300)});
    Drag(p, "LCODE", {PadCode("L1")}, ClassL);
    Drop(p, LineRow("A1", 40));
    ASSERT_TRUE(DropCopyRows(1, 1, true));
    ASSERT_EQ(Texts().size(), 2u); // the announcement, then the count
    EXPECT_EQ(Texts()[0], "[" + PadCode("A1") + "   40]의 밑으로 복사합니다.");
    TVynTable& d = p.Table(TblNCode1);
    ASSERT_TRUE(SeekExact(d, K("A1", 50)));
    TFile1 f;
    ReadDetailRecord(f, d);
    EXPECT_EQ(T(f.F_TUNIT), "D");
    EXPECT_EQ(f.F_LA0, 200);
    EXPECT_EQ(f.F_MA0, 0);
    EXPECT_EQ(f.F_TMOD, 1);
    EXPECT_EQ(T(f.F_FORM), "인");
}

// Four drops on one project, each refused for a different reason. The messages are compared
// together at the end, so their order there has to follow the order of the drops.
TEST_F(ItemCopyTest, Refusals) {
    TProjInfo& p = Standard();
    // Equipment lines onto a bill item.
    Drag(p, "FILE1", {K("B1", 10)}, ClassE);
    Drop(p, LineRow("A1", 10));
    EXPECT_FALSE(DropCopyRows(1, 1, true));
    // Price codes onto an equipment-cost analysis.
    Drag(p, "MCODE", {PadCode("M1")}, ClassM);
    Drop(p, ListRow("E1"), ClassE);
    EXPECT_FALSE(DropCopyRows(1, 1, true));
    // List items onto their own project.
    Drag(p, "FILE2", {PadCode("B1")});
    // Source and target are the same project and both are item lists, which leaves nothing to
    // copy.
    Drop(p, ListRow("A1"));
    EXPECT_FALSE(DropCopyRows(1, 1, true));
    // A target line gone since the window was read.
    Drag(p, "FILE1", {K("B1", 10)});
    Drop(p, LineRow("A1", 15));
    EXPECT_FALSE(DropCopyRows(1, 1, true));
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{
                  "중기사용료 내역은 중기사용료 내역으로만 복사 가능합니다.",
                  "중기사용료 하위코드는 중기사용료의 기초자료를 사용해야 합니다.",
                  "동일 프로젝트이면서 동일데이타입니다.", "Refresh 작업을 실행하십시오."}));
    // The four lines A1 began with are still its only ones, and no refused drop asked for a
    // reload.
    EXPECT_EQ(Lines(p, TblNCode1, "A1").size(), 4u);
    EXPECT_EQ(refreshed, 0);
}

TEST_F(ItemCopyTest, MoveBetweenTablesIsACopy) {
    TProjInfo& p = Standard();
    AddRow(p, TblHCode2, {S("F_CODE", "H1")});
    AddLine(p, TblHCode1, "H1", 10, "M1");
    // Asks for a move, but source and target lines lie in different tables, so the row is copied
    // and the source keeps its line.
    confirmAnswer = 2;
    Drag(p, "FILE1", {K("H1", 10)}, ClassH);
    Drop(p, LineRow("A1", 40));
    ASSERT_TRUE(DropCopyRows(1, 1, true));
    EXPECT_EQ(Lines(p, TblHCode1, "H1"), std::vector<std::string>{"10 LINE 10"});
    // A1 ended at 40, so the copy becomes 50.
    EXPECT_EQ(Lines(p, TblNCode1, "A1").back(), "50 LINE 10");
    EXPECT_EQ(Texts().size(), 2u); // the note that it was copied, then the count
}

// Two lines dropped on 99970 would take 99980 and 99990 and push the old 99980 to 100000, above
// the limit of 99999. The drop has to notice this before it writes its first row.
TEST_F(ItemCopyTest, CeilingRefusesBeforeAnyWrite) {
    TProjInfo& p = Project(1, Codes({"A1", "B1"}));
    AddLine(p, TblNCode1, "A1", 99970, "M1");
    AddLine(p, TblNCode1, "A1", 99980, "M1");
    AddLine(p, TblNCode1, "B1", 10, "M1");
    AddLine(p, TblNCode1, "B1", 20, "M1");
    // The project is closed around each reading of its folder, so that the bytes compared are
    // those on disk, and opened again for the drop.
    p.Open(false);
    const auto before = FolderBytes(p.ProjPath);
    p.Open(true);
    Drag(p, "FILE1", {K("B1", 10), K("B1", 20)});
    Drop(p, LineRow("A1", 99970));
    EXPECT_FALSE(DropCopyRows(1, 1, true));
    EXPECT_EQ(Texts(), std::vector<std::string>{SeqCeilingText});
    p.Open(false);
    // Comparing the folder covers more than A1's lines: a change to another table's file would
    // show as well.
    EXPECT_EQ(FolderBytes(p.ProjPath), before);
}

// Every position at which a write can fail: the run stops, says where and
// answers false; the item's lines keep unique Seqs and none is lost.
TEST_F(ItemCopyTest, WriteFailingAtEachRow) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        int dropSeq;
        int confirm;
        // How many writes the run makes. It must follow the code: with a number too high, the last
        // k would fail no write and the drop would succeed.
        int writes;
    };
    const std::vector<Case> cases = {
        {"copy", {K("B1", 10), K("B1", 20)}, 20, 1, 4}, // 2 renumbered, 2 added
        {"move with a closed chain", {K("A1", 40)}, 20, 2, 3},
    };
    for (const Case& c : cases)
        for (int k = 1; k <= c.writes; ++k) {
            SCOPED_TRACE(std::string(c.name) + " failing at " + std::to_string(k));
            Fresh();
            TProjInfo& p = Standard();
            confirmAnswer = c.confirm;
            Drag(p, "FILE1", c.keys);
            Drop(p, LineRow("A1", c.dropSeq));
            // Taken once the fixture is complete, as the state a failed run has to return to.
            const std::vector<std::string> before = Lines(p, TblNCode1, "A1");
            // Armed after the fixture has been built, so that k counts the writes of the drop and
            // not those that made the project.
            FailWriteAt(k);
            EXPECT_FALSE(DropCopyRows(1, 1, true));
            // The failure is the single message; no total of copied rows follows it.
            ASSERT_EQ(Texts().size(), 1u);
            EXPECT_NE(Texts()[0].find("를 기록하지 못해 작업을 멈췄습니다."), std::string::npos);
            // All or nothing: the item's lines as they were.
            EXPECT_EQ(Lines(p, TblNCode1, "A1"), before);
            EXPECT_GE(refreshed, 1); // the window is reloaded
            // A run that stops halfway must still release the toolbar lock and close the progress
            // display, or the program would stay blocked after the error.
            EXPECT_EQ(ControlLockDepth(ControlLock::MainToolbar), 0);
            EXPECT_FALSE(SharedProgress().open);
        }
}

// Drops on a whole project instead of a row, so Drop is not used: the target goes in as an
// argument and only DragInfo is read from the shared state.
TEST_F(ItemCopyTest, ProjectButtonDropCopiesItems) {
    TProjInfo& p1 = Standard();
    TProjInfo& p2 = Project(2, Codes({"A1"}));
    // Queued ahead of the drop, which has a question to ask because the second project already
    // holds A1.
    msgs->QueueAnswer(MsgButton::No);
    Drag(p1, "FILE2", {PadCode("A1"), PadCode("B1")});
    DropRowsOnProject(p2, "FILE2", ClassN);
    // A1 is there already and is left alone; B1 comes with its lines.
    EXPECT_TRUE(Lines(p2, TblNCode1, "A1").empty());
    // B1's row and its three lines make up the 4 in the message; A1 adds nothing to it.
    EXPECT_EQ(Lines(p2, TblNCode1, "B1").size(), 3u);
    EXPECT_EQ(Texts().back(), "총 4개 복사되었습니다.");
}

} // namespace
