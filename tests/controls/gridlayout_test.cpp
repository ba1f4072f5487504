// Slot bookkeeping of the work grid over a grid stand-in.
#include "controls/gridlayout.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <utility>
#include <vector>

using namespace vyn;

namespace {

constexpr int kDefaultWidth = 64;

// A grid as the bookkeeping sees it: header texts, widths and one data row.
class FakeGrid : public GridSurface {
public:
    // Null until a test attaches a layout. The constructor already changes the column count, so
    // Changed has to cope with null.
    WorkGridLayout* layout = nullptr;
    // header, row1 and widths run in parallel, one entry per column, and the header's length is
    // the column count. Code that changes one directly must keep the others the same length.
    std::vector<std::string> header, row1;
    std::vector<int> widths;
    int fixedCols = 1, rows = 5;
    // Holds only rows whose height was set, so a missing entry means the layout never touched that
    // row.
    std::map<int, int> heights;

    FakeGrid() { SetColCount(5); }
    int ColCount() const override { return int(header.size()); }
    // Columns go and come at the right end; new ones have empty texts and the default width. The
    // report comes last, when all three vectors agree again.
    void SetColCount(int n) override {
        header.resize(n);
        row1.resize(n);
        widths.resize(n, kDefaultWidth);
        Changed();
    }
    void SetFixedCols(int n) override { fixedCols = n; }
    int RowCount() const override { return rows; }
    void SetRowCount(int n) override { rows = n; }
    // Reading a width outside the grid gives the default, whereas setting one throws through at().
    int ColWidthAt(int c) const override {
        return c >= 0 && c < ColCount() ? widths[c] : kDefaultWidth;
    }
    void SetColWidthAt(int c, int w) override {
        widths.at(c) = w;
        Changed();
    }
    void SetRowHeightAt(int r, int h) override { heights[r] = h; }
    std::string HeaderText(int c) const override { return header.at(c); }
    void SetHeaderText(int c, const std::string& t) override { header.at(c) = t; }
    // Moves texts only: widths, column count and the last column stay, and nothing is reported.
    // With a b c d and col 1 the result is a c d d, so the caller still has to drop the last
    // column.
    void ShiftCellsLeftAfter(int col) override {
        for (int c = col; c + 1 < ColCount(); ++c) {
            header[c] = header[c + 1];
            row1[c] = row1[c + 1];
        }
    }
    void ReportColWidthsChanged() override { Changed(); }

    // What a user does with the mouse.
    void UserMove(int from, int to) {
        // Takes the entry out and puts it back so that it ends at index to. Moving 4 to 1 turns A
        // B C D E into A E B C D. The copy is needed because erase destroys the original.
        auto rot = [&](auto& v) {
            auto x = v[from];
            v.erase(v.begin() + from);
            v.insert(v.begin() + to, x);
        };
        rot(header);
        rot(row1);
        rot(widths);
        Changed();
    }
    void UserResize(int c, int w) { SetColWidthAt(c, w); }

private:
    // Calls back into the layout, as a real grid does after a column moves or changes width. This
    // is how user moves reach the layout's indexes.
    void Changed() {
        if (layout) layout->ColumnsChanged(*this);
    }
};

using Op = std::function<void(WorkGridLayout&, FakeGrid&)>;

// These small factories turn calls into values, so that a case can list its steps. They capture by
// value because the step runs long after the factory has returned.
Op Kind(int k) {
    return [k](WorkGridLayout& l, FakeGrid& g) { l.SetKind(g, k); };
}
Op Move(int from, int to) {
    return [=](WorkGridLayout&, FakeGrid& g) { g.UserMove(from, to); };
}
Op Resize(int c, int w) {
    return [=](WorkGridLayout&, FakeGrid& g) { g.UserResize(c, w); };
}
Op Inc(bool on) {
    return [=](WorkGridLayout& l, FakeGrid& g) { l.ShowIncColumn(g, on); };
}
Op QCode(bool on) {
    return [=](WorkGridLayout& l, FakeGrid& g) { l.ShowQtyCodeColumn(g, on); };
}
Op SCode(bool on) {
    return [=](WorkGridLayout& l, FakeGrid& g) { l.ShowSCodeColumn(g, on); };
}
// Writes the header directly and then reports the change itself, since setting a header text
// doesn't. Only the pointer is kept, so text must outlive the step, as a literal does.
Op Caption(int c, const char* text) {
    return [=](WorkGridLayout& l, FakeGrid& g) {
        g.header.at(c) = text;
        l.ColumnsChanged(g);
    };
}
Op Settings(WorkGridColumnSettings s, bool class1, bool billJob) {
    return [=](WorkGridLayout& l, FakeGrid& g) { l.ApplyColumnSettings(g, s, class1, billJob); };
}

// Steps run in order on a fresh layout and grid. The lists name only the slots a case is about;
// the others go unchecked by them.
struct Case {
    const char* name;
    std::vector<Op> ops;
    int cols;
    std::vector<std::pair<GridSlot, int>> index; // slot -> ColIndex
    std::vector<std::pair<GridSlot, int>> width; // slot -> ColWidth
};

TEST(WorkGridLayout, SlotsAfterMovesAndSwitches) {
    WorkGridColumnSettings defaults; // only 비고 on
    // Filled by position, so the meaning of these values depends on the order of the struct's
    // members.
    WorkGridColumnSettings all{true, true, true, true, true, false, true};
    // A worked case: in kind 0, moving column 4 to 17 puts gcSCode last and shifts the columns
    // between one to the left, gcQCode from 13 to 12 and gcInc from 14 to 13. Switching gcQCode
    // off then closes the gap at 12, which leaves gcInc at 12 and gcSCode at 16 of 17 columns. A
    // slot switched on again is not always put back: gcInc goes to the right end, while gcSCode in
    // kind 3 returns to 3.
    const Case cases[] = {
        {"kind 0 as built",
         {Kind(0)},
         18,
         {{gcS, 0},
          {gcCode, 1},
          {gcSCode, 4},
          {gcName, 5},
          {gcQCode, 13},
          {gcInc, 14},
          {gcBigo, 17}},
         {{gcName, 140}, {gcInc, 30}}},
        {"surcharge off and on goes to the right end",
         {Kind(0), Inc(false), Inc(true)},
         18,
         {{gcQCode, 13}, {gcUnitConv, 14}, {gcEtc, 15}, {gcBigo, 16}, {gcInc, 17}},
         {{gcInc, 30}}},
        {"surcharge off",
         {Kind(0), Inc(false)},
         17,
         {{gcInc, SlotOffIndex}, {gcQCode, 13}, {gcUnitConv, 14}, {gcBigo, 16}, {gcSCode, 4}},
         {}},
        {"repeating a switch does nothing",
         {Kind(0), Inc(false), Inc(false)},
         17,
         {{gcBigo, 16}},
         {}},
        {"facility code moved right of an optional slot follows it down",
         {Kind(0), Move(4, 17), QCode(false)},
         17,
         {{gcSCode, 16}, {gcName, 4}, {gcInc, 12}, {gcQCode, SlotOffIndex}},
         {}},
        {"resize while off forgets the width",
         {Kind(0), Inc(false), Resize(5, 150), Inc(true)},
         18,
         {{gcInc, 17}, {gcName, 5}},
         {{gcInc, kDefaultWidth}, {gcName, 150}}},
        {"kind 9 moved rate column",
         {Kind(9), Move(6, 2)},
         9,
         {{gcMaRate, 2}, {gcMark, 3}, {gcSubCode, 4}, {gcSubCode2, 4}, {gcName, 5}},
         {{gcMaRate, 60}}},
        {"blanks ignored in read-back",
         {Kind(9), Caption(4, "명 칭"), Move(4, 1)},
         9,
         {{gcName, 1}, {gcCode, 2}},
         {}},
        {"other word keeps old index",
         {Kind(9), Caption(4, "이름"), Move(4, 1)},
         9,
         {{gcName, 4}, {gcCode, 2}},
         {}},
        {"kind 5 without facility code",
         {Kind(5), SCode(false)},
         15,
         {{gcCode, 1}, {gcName, 2}, {gcUnit, 4}, {gcMa1, 5}, {gcEq3, 13}, {gcBigo, 14}},
         {}},
        {"kind 3 facility code back at 3",
         {Kind(3), SCode(false), SCode(true)},
         11,
         {{gcU, 2}, {gcSCode, 3}, {gcName, 4}, {gcBigo, 10}},
         {{gcSCode, 90}}},
        {"kind 16 name caption is not its word",
         {Kind(16), Move(1, 3)},
         7,
         {{gcName, 1}, {gcSize, 1}, {gcQty, 2}},
         {}},
        {"settings: defaults",
         {Kind(0), Settings(defaults, false, true)},
         13,
         {{gcBigo, 12}, {gcInc, SlotOffIndex}, {gcSCode, SlotOffIndex}, {gcName, 4}},
         {}},
        {"settings: all on keeps order",
         {Kind(0), Settings(all, false, true)},
         18,
         {{gcInc, 14}, {gcSCode, 4}},
         {}},
        {"settings: class 1 and analysis",
         {Kind(0), Settings(all, true, false)},
         16,
         {{gcInc, SlotOffIndex}, {gcQCode, SlotOffIndex}, {gcUnitConv, 13}, {gcBigo, 15}},
         {}},
        {"settings: facility code in kind 15",
         {Kind(15), Settings(all, false, true)},
         7,
         {{gcSCode, 2}, {gcName, 3}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkGridLayout l;
        FakeGrid g;
        // Attached before the first step, so the changes SetKind makes to the grid are reported
        // back as well.
        g.layout = &l;
        for (const Op& op : c.ops)
            op(l, g);
        EXPECT_EQ(g.ColCount(), c.cols);
        for (auto [slot, want] : c.index)
            EXPECT_EQ(l.ColIndex[slot], want) << "slot " << slot;
        for (auto [slot, want] : c.width)
            EXPECT_EQ(l.ColWidth[slot], want) << "slot " << slot;
        // Every shown slot names a column whose header carries its word.
        const KindLayout* k = FindKindLayout(l.Kind);
        // Only layouts with read-back find their slots by header text; for others the words prove
        // nothing.
        if (!k || !k->readBack) continue;
        for (const KindColumn& kc : k->columns) {
            // gcName is left out because its index may rightly be stale. In kind 16 its caption is
            // not its word, so after column 1 moves to 3 it still says 1, the column where gcSize
            // now stands.
            if (!l.ColShown[kc.slot] || kc.slot == gcName) continue;
            // Stops here on a bad index, because HeaderText would throw on it.
            ASSERT_LT(l.ColIndex[kc.slot], g.ColCount()) << "slot " << kc.slot;
            EXPECT_EQ(StripBlanks(g.HeaderText(l.ColIndex[kc.slot])), ReadBackWord(l.Kind, kc.slot))
                << "slot " << kc.slot;
        }
    }
}

TEST(WorkGridLayout, SwitchingOffMovesCellTexts) {
    WorkGridLayout l;
    FakeGrid g;
    g.layout = &l;
    l.SetKind(g, 0);
    // Give each cell its own column number, so a text shows where it came from. This has to follow
    // SetKind, which sets the number of columns.
    for (int c = 0; c < g.ColCount(); ++c)
        g.row1[c] = std::to_string(c);
    // Columns 0 to 12 stay and 14 to 17 move one to the left, so cell 13 reads "14" and the new
    // last cell, 16, reads "17".
    l.ShowQtyCodeColumn(g, false); // column 13
    EXPECT_EQ(g.row1[12], "12");
    EXPECT_EQ(g.row1[13], "14");
    EXPECT_EQ(g.row1[16], "17");
}

TEST(WorkGridLayout, CountsHeightsAndKindsWithoutCaptions) {
    struct HCase {
        int kind, cols, fixed, rows, title, data;
    } cases[] = {
        {0, 18, 1, 18, 18, 0}, {3, 11, 1, 24, 20, 0}, {8, 13, 1, 18, 18, 24},
        {9, 9, 1, 24, 18, 20}, {16, 7, 0, 24, 18, 0}, {10, 17, 1, 18, 0, 0},
    };
    for (const HCase& c : cases) {
        SCOPED_TRACE(c.kind);
        WorkGridLayout l;
        // No layout is attached here, so what is checked comes from SetKind alone, without
        // read-back.
        FakeGrid g;
        l.SetKind(g, c.kind);
        EXPECT_EQ(g.ColCount(), c.cols);
        EXPECT_EQ(g.fixedCols, c.fixed);
        EXPECT_EQ(g.rows, c.rows);
        // A 0 in the table means that no height was set for the row. Row 3 stands for the data
        // rows.
        EXPECT_EQ(g.heights.count(0) ? g.heights[0] : 0, c.title);
        EXPECT_EQ(g.heights.count(3) ? g.heights[3] : 0, c.data);
        EXPECT_EQ(g.header[0], c.kind == 10 ? "" : c.kind == 16 ? "Lvl" : "S");
    }
    // A form's own layout is left alone.
    for (int kind : {100, 200}) {
        WorkGridLayout l;
        FakeGrid g;
        // Set directly rather than through SetColCount, to give the grid two columns with texts
        // and widths of its own that any rebuilding would overwrite.
        g.header = {"a", "b"};
        g.widths = {10, 20};
        g.row1.resize(2);
        l.SetKind(g, kind);
        EXPECT_EQ(g.header, (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(g.widths, (std::vector<int>{10, 20}));
        // The flag is raised even though no column was touched.
        EXPECT_TRUE(l.bColChanged);
    }
}

TEST(WorkGridLayout, StoredCaptionsAndWords) {
    WorkGridLayout l;
    FakeGrid g;
    l.SetKind(g, 17);
    // The stored caption keeps its inner blank; blanks are dropped only for comparing with a word.
    EXPECT_EQ(l.ColCaption[gcPrice1], "단 가1");
    EXPECT_EQ(g.header[7], "단 가1");
    // Captions belong to one layout object: setting a kind on l must leave f, which never had one,
    // empty.
    WorkGridLayout f;
    l.SetKind(g, 0);
    EXPECT_EQ(f.ColCaption[gcName], "");
    // The word for a slot depends on the kind: gcCode has three different ones here, and gcLa2 has
    // one in kind 4 and another in kind 5.
    EXPECT_EQ(ReadBackWord(12, gcCode), "순번");
    EXPECT_EQ(ReadBackWord(3, gcCode), "코드");
    EXPECT_EQ(ReadBackWord(0, gcCode), "코드/순번");
    EXPECT_EQ(ReadBackWord(6, gcQty), "계산된변수값");
    EXPECT_EQ(ReadBackWord(4, gcLa2), "단가2");
    EXPECT_EQ(ReadBackWord(5, gcLa2), "노무비2");
    // Blanks go at both ends and between the characters, runs of them included.
    EXPECT_EQ(StripBlanks(" 명  칭 "), "명칭");
}

} // namespace
