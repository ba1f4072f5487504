// Deleting lines and items over a fixture project: counts, the restart row,
// the user's No, an empty selection, and a write failing inside an item.

#include "boq/enginefixture.h"
#include "boq/itemdelete.h"
#include "core/codescheme.h"

using namespace vyn;
using namespace enginetest;

namespace {

class ItemDeleteTest : public EngineTest {
protected:
    // A1 lines 10, 20, 30; B1 lines 10..40; C1 no lines; D1 line 10.
    TProjInfo& Standard() {
        // The line counts differ on purpose: three under A1, four under B1, none under C1. A wrong
        // total in a test then shows which item's lines were missed or counted twice.
        TProjInfo& p = Project(1, Codes({"A1", "B1", "C1", "D1"}));
        for (int s : {10, 20, 30})
            AddLine(p, TblNCode1, "A1", s, "M1");
        // B1's four lines name A1 as their child, so deleting item A1 can be checked to leave
        // these references standing.
        for (int s : {10, 20, 30, 40})
            AddLine(p, TblNCode1, "B1", s, "A1");
        AddLine(p, TblNCode1, "D1", 10, "M1");
        return p;
    }
    // A detail key in the list selects one line; a padded code selects a whole item together with
    // its lines.
    KeyList Keys(std::vector<std::string> k) {
        KeyList l;
        l.items = std::move(k);
        return l;
    }
};

TEST_F(ItemDeleteTest, CountsAndWhatStays) {
    struct Case {
        const char* name;
        bool items;
        std::vector<std::string> keys;
        int count;
        std::vector<std::string> a1, b1;
    };
    const std::vector<Case> cases = {
        {"one line of three", false, {DetailKey("A1", 20)}, 1, {"10 LINE 10", "30 LINE 30"}, {}},
        {"a line already gone",
         false,
         {DetailKey("A1", 25), DetailKey("A1", 30)},
         1,
         {"10 LINE 10", "20 LINE 20"},
         {}},
        {"items with and without lines",
         true,
         {PadCode("C1"), PadCode("B1")},
         6,
         {"10 LINE 10", "20 LINE 20", "30 LINE 30"},
         {}},
        {"an item used as a child elsewhere", true, {PadCode("A1")}, 4, {}, {}},
        {"empty selection", false, {}, 0, {"10 LINE 10", "20 LINE 20", "30 LINE 30"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        // Built anew for each case, because the expected counts assume nothing has been deleted
        // yet.
        TProjInfo& p = Standard();
        KeyList keys = Keys(c.keys);
        int deleted = 0;
        const auto rows = Buffer({});
        const bool ok = c.items ? DeleteListItems(p, ClassN, keys, true, deleted, rows)
                                : DeleteDetailLines(p, ClassN, keys, true, deleted, rows);
        EXPECT_TRUE(ok);
        EXPECT_EQ(deleted, c.count);
        // The question is the only message, even when the selection is empty or names a line
        // already gone.
        ASSERT_EQ(Texts().size(), 1u);
        EXPECT_EQ(Texts()[0],
                  c.items ? "내역(하위)도 삭제됩니다. 삭제하시겠습니까?" : " 삭제하시겠습니까?");
        EXPECT_EQ(Lines(p, TblNCode1, "A1"), c.a1);
        if (c.items) {
            for (const std::string& k : c.keys)
                EXPECT_FALSE(Has(p, TblNCode2, k));
            // Another item's line naming a deleted item stays.
            if (c.keys == std::vector<std::string>{PadCode("A1")})
                EXPECT_EQ(Lines(p, TblNCode1, "B1").size(), 4u);
        }
    }
}

TEST_F(ItemDeleteTest, NoLeavesEverything) {
    TProjInfo& p = Standard();
    // Queued before the call, since the question is asked inside it.
    msgs->QueueAnswer(MsgButton::No);
    KeyList keys = Keys({PadCode("A1")});
    int deleted = 0;
    EXPECT_FALSE(DeleteListItems(p, ClassN, keys, true, deleted, Buffer({})));
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(Lines(p, TblNCode1, "A1").size(), 3u);
    EXPECT_EQ(restartRec, 99u); // not even the restart point was touched
}

TEST_F(ItemDeleteTest, RestartIsTheFirstRowThatStays) {
    TProjInfo& p = Standard();
    const auto rows = Buffer({ListRow("A1", 1), LineRow("A1", 10, 1), LineRow("A1", 20, 2),
                              ListRow("B1", 2), LineRow("B1", 10, 4)});
    // Given out of order, so that the sorting in place can be seen afterwards.
    KeyList lines = Keys({DetailKey("A1", 20), DetailKey("A1", 10)});
    EXPECT_EQ(FindSurvivingRow(p, lines, "FILE1", rows), std::make_pair(std::string("FILE2"), 1u));
    EXPECT_EQ(lines.items.front(), DetailKey("A1", 10)); // sorted in place
    // With A1 go its own row and its line rows, so the first row left is B1's in FILE2 at record
    // 2.
    KeyList items = Keys({PadCode("A1")});
    EXPECT_EQ(FindSurvivingRow(p, items, "FILE2", rows), std::make_pair(std::string("FILE2"), 2u));
    // B1's line row goes along with its item, which leaves no row and an empty table name.
    KeyList all = Keys({PadCode("A1"), PadCode("B1")});
    EXPECT_EQ(FindSurvivingRow(p, all, "FILE2", rows).first, "");
}

TEST_F(ItemDeleteTest, FailedWriteKeepsTheItemWithAllItsLines) {
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        Fresh();
        TProjInfo& p = Standard();
        KeyList keys = Keys({PadCode("A1")});
        int deleted = 0;
        FailWriteAt(k);
        EXPECT_FALSE(DeleteListItems(p, ClassN, keys, true, deleted, Buffer({})));
        // Counts the writes that succeeded before the failure, and is not lowered when the lines
        // come back: k = 3 gives 2 although all three lines stand.
        EXPECT_EQ(deleted, k - 1);
        ASSERT_EQ(Texts().size(), 2u);
        EXPECT_EQ(Texts()[1], "[" + (k <= 3 ? DetailKey("A1", 10 * k) : PadCode("A1")) +
                                  "]를 기록하지 못해 작업을 멈췄습니다.");
        // All or nothing: the item stands with every line.
        EXPECT_TRUE(Has(p, TblNCode2, PadCode("A1")));
        EXPECT_EQ(Lines(p, TblNCode1, "A1").size(), 3u);
    }
}

} // namespace
