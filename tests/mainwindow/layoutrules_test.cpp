/*
 * Exercises the window-layout logic without creating a widget. The first half feeds a ModeReport
 * to ApplyModeRules and reads back which named controls are enabled, the compare switch and the
 * selection text. The second half opens and closes windows in a ColumnModel and checks the left,
 * right and free lists after each step. The last test covers how a width is divided among columns.
 */
#include <gtest/gtest.h>

#include <map>

#include "mainwindow/columnmodel.h"
#include "mainwindow/modechg.h"

namespace {

using vyn::ColumnModel;

// Turns the rule result into a map for lookup by control name. Indexing the map with a name the
// rules left out inserts false, so only count() can tell a control left alone from one switched
// off.
std::map<std::string, bool> States(const vyn::ModeReport& r) {
    std::map<std::string, bool> m;
    for (const auto& [name, on] : vyn::ApplyModeRules(r).enabled)
        m[name] = on;
    return m;
}

TEST(ModeRules, OneWindowTurnsComparisonOffUnlessNothingIsEdited) {
    struct Case {
        bool rowSelect, editing;
        bool bigo;
    };
    for (const Case& c :
         {Case{true, false, false}, Case{false, true, false}, Case{false, false, true}}) {
        vyn::ModeReport r;
        r.rowSelect = c.rowSelect;
        r.editing = c.editing;
        r.visibleWindows = 1;
        auto s = States(r);
        EXPECT_EQ(s["C_Mni_ToolBigo"], c.bigo) << c.rowSelect << c.editing;
        EXPECT_FALSE(s["C_Sbt_Rel"]);
        EXPECT_FALSE(s["C_Sbt_NotRel"]);
        EXPECT_TRUE(vyn::ApplyModeRules(r).compareModeOff);
    }
    // With two visible windows the same button comes on and comparison is no longer forced off,
    // even though the other report fields keep their defaults.
    vyn::ModeReport two;
    two.visibleWindows = 2;
    EXPECT_TRUE(States(two)["C_Sbt_Rel"]);
    EXPECT_FALSE(vyn::ApplyModeRules(two).compareModeOff);
}

TEST(ModeRules, SelectionAndEditingDecideTheButtons) {
    struct Case {
        bool rowSelect, editing;
        int selected;
        bool selfCopy, codeChange, macroButton, calculate, munja, del, editAdd;
        const char* status;
    };
    // Reading the second row: row selection with three rows selected turns self-copy off, code
    // change and the macro button on, and gives the status text for 3. With nothing selected, the
    // first row, those three are reversed and the text is empty.
    const Case cases[] = {
        {true, false, 0, true, false, false, true, false, true, true, ""},
        {true, false, 3, false, true, true, true, false, true, true, "선택:3"},
        {false, true, 0, false, false, false, false, true, false, false, ""},
        {false, false, 0, false, false, false, true, false, false, false, ""},
    };
    for (const Case& c : cases) {
        vyn::ModeReport r;
        r.rowSelect = c.rowSelect;
        r.editing = c.editing;
        r.selectCount = c.selected;
        auto s = States(r);
        SCOPED_TRACE(std::to_string(c.rowSelect) + std::to_string(c.editing) +
                     std::to_string(c.selected));
        EXPECT_EQ(s["C_Sbt_NSCopy"], c.selfCopy);
        EXPECT_EQ(s["C_Sbt_QSCopy"], c.selfCopy);
        EXPECT_EQ(s["C_Sbt_NCodeChg"], c.codeChange);
        EXPECT_EQ(s["C_Spt_DanCopyEQ"], c.codeChange);
        EXPECT_EQ(s["C_Sbt_Macro"], c.macroButton);
        EXPECT_EQ(s["C_Sbt_Calculate"], c.calculate);
        EXPECT_EQ(s["C_Mni_ToolCalc"], c.calculate);
        EXPECT_EQ(s["C_Mni_GitaMunja"], c.munja);
        EXPECT_EQ(s["C_Sbt_Del"], c.del);
        // This name must not be read with [] earlier in the loop, since that would insert it and
        // make count() return 1 in each case.
        EXPECT_EQ(s.count("C_Mni_EditAdd") == 1, c.editAdd); // unchanged in cell-edit mode
        EXPECT_EQ(vyn::ApplyModeRules(r).selectionStatus, c.status);
    }
}

struct Placement {
    int left1, left2, right1, free1;
};

void ExpectColumns(const ColumnModel& m, Placement p) {
    EXPECT_EQ(m.Left(1), p.left1);
    EXPECT_EQ(m.Left(2), p.left2);
    EXPECT_EQ(m.Right(1), p.right1);
    EXPECT_EQ(m.Free(1), p.free1);
}

TEST(ColumnModel, SecondWindowPlacement) {
    struct Case {
        const char* dir;
        Placement placed;
        int sort1, sort2;
    };
    // A right-hand direction puts window 2 alone in the right column, so both windows sort first
    // in their own column. A left-hand one stacks them: BL gives the order 1, 2 and TL gives 2, 1.
    const Case cases[] = {
        {"TR", {1, 0, 2, 0}, 1, 1},
        {"BR", {1, 0, 2, 0}, 1, 1},
        {"BL", {1, 2, 0, 0}, 1, 2},
        {"TL", {2, 1, 0, 0}, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        ColumnModel m;
        int placed = 0;
        ASSERT_EQ(m.Open(1, c.dir, placed), ColumnModel::OpenResult::Placed);
        EXPECT_EQ(placed, 2);
        ExpectColumns(m, c.placed);
        EXPECT_EQ(m.ScreenSort(1), c.sort1);
        EXPECT_EQ(m.ScreenSort(2), c.sort2);
        // Both windows are in use by now, so a further open fails whatever direction it asks for.
        EXPECT_EQ(m.Open(1, "TR", placed), ColumnModel::OpenResult::NoFreeWindow);
    }
    ColumnModel m;
    int placed = 0;
    // An unknown direction leaves the model as it was, with window 2 still free.
    EXPECT_EQ(m.Open(1, "XX", placed), ColumnModel::OpenResult::NotPlaced);
    ExpectColumns(m, {1, 0, 0, 2});
}

TEST(ColumnModel, TheFirstLeftWindowStays) {
    int placed = 0;
    ColumnModel m;
    EXPECT_EQ(m.Close(1), ColumnModel::CloseResult::Refused);
    m.Open(1, "TR", placed);
    // Window 2 stands in the right column here, so it does not count as a replacement: closing
    // window 1 would empty the left column.
    EXPECT_EQ(m.Close(1), ColumnModel::CloseResult::Refused);
    EXPECT_EQ(m.Close(2), ColumnModel::CloseResult::Closed);
    ExpectColumns(m, {1, 0, 0, 2});

    m.Open(1, "TL", placed); // window 2 above window 1: now 2 stays, 1 may go
    EXPECT_EQ(m.Close(2), ColumnModel::CloseResult::Refused);
    EXPECT_EQ(m.Close(1), ColumnModel::CloseResult::Closed);
    ExpectColumns(m, {2, 0, 0, 1});
    EXPECT_EQ(m.ScreenSort(2), 1);
    EXPECT_EQ(m.LeftCount(), 1);
}

TEST(ColumnModel, SharesRoundHalvesToEven) {
    struct Case {
        int total, count, share;
    };
    // 601 / 2 is 300.5 and goes down to 300, while 603 / 2 is 301.5 and goes up to 302; both land
    // on the even neighbour. A count of zero yields 0 instead of dividing.
    for (const Case& c : {Case{601, 2, 300}, Case{603, 2, 302}, Case{600, 2, 300},
                          Case{500, 1, 500}, Case{500, 0, 0}})
        EXPECT_EQ(vyn::ColumnShare(c.total, c.count), c.share) << c.total << "/" << c.count;
}

} // namespace
