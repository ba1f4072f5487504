// The row window over fixture projects: table-driven edge cases and a
// randomized walk that compares the window with the whole tree read directly.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "boq/boqfixture.h"
#include "panellayer/rowwindow.h"
#include "support/testutil.h"
#include "xbase/settings.h"

using namespace vyn;
using boqtest::Item;

namespace {

// Removes trailing blanks only. Codes come from the tables padded to column width, while the
// expected rows are written without padding.
std::string Trim(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// A row as text: "A00010" for an item, "A00010/20" for a line, "" blank.
std::string RowText(const RowRef& r) {
    if (r.source == RowSource::List) return Trim(r.code);
    if (r.source == RowSource::Detail) return Trim(r.code) + "/" + std::to_string(r.seq);
    return "";
}

// The window needs a reader to hand its rows to. These tests look at the row references instead,
// so nothing is done with the data.
struct NullReader : RowReader {
    void ReadListRow(int, TVynTable&, bool, bool) override {}
    void ReadDetailRow(int, TVynTable&) override {}
    void BlankRow(int) override {}
    void MoveRow(int, int) override {}
};

// A project with the given items and a window over its two tables. win is declared last and so
// destroyed first, before the reader, the key list and the tables it was built on.
struct Fixture {
    vyntest::TempDir dir;
    TProjInfo proj;
    KeyList expanded;
    NullReader reader;
    std::unique_ptr<TRowWindow> win;

    Fixture(const std::vector<Item>& items, int rows, const std::vector<std::string>& open = {}) {
        // With this on, moving through a table passes over rows marked as deleted, as in xBase
        // generally. RestartRecordsThatAreGone depends on it.
        xbase::EngineSettings().deleted = true;
        EXPECT_TRUE(boqtest::MakeProject(proj, dir.str(), items));
        // Expanded items are kept by padded code, because the lookup in Whole uses the full text
        // of the F_CODE field.
        for (const std::string& c : open)
            ListEdit(expanded, "ADD", PadCode(c));
        RowWindowKind k;
        k.list = &proj.Table(TblNCode2);
        k.detail = &proj.Table(TblNCode1);
        k.rows = rows;
        win = std::make_unique<TRowWindow>(k, reader, expanded);
    }
    // Window rows are numbered from 1, while the returned vector starts at 0. Rows past the end of
    // the tree appear as "".
    std::vector<std::string> Rows() const {
        std::vector<std::string> v;
        for (int r = 1; r <= win->Rows(); ++r)
            v.push_back(RowText(win->Ref(r)));
        return v;
    }
    // The whole tree in order, read directly.
    std::vector<std::string> Whole() {
        std::vector<std::string> v;
        TVynTable& list = proj.Table(TblNCode2);
        TVynTable& det = proj.Table(TblNCode1);
        for (list.GoTop(); !list.Eof(); list.Skip(1)) {
            std::string code = list.Data().GetString("F_CODE");
            v.push_back(Trim(code));
            // A collapsed item adds just its own row.
            if (!ListContains(expanded, code)) continue;
            // Seeks the first line of the item and goes on while the code stays the same. An item
            // without lines adds nothing, since the test fails at once on another code or at the
            // end.
            for (det.Engine().Seek(code, true);
                 !det.Eof() && det.Data().GetString("F_CODE") == code; det.Skip(1))
                v.push_back(Trim(code) + "/" + std::to_string(det.Data().GetInteger("F_SEQ")));
        }
        return v;
    }
};

std::vector<Item> Items(std::initializer_list<std::pair<const char*, int>> spec) {
    std::vector<Item> v;
    for (auto& [code, lines] : spec) {
        Item it{code, "", {}, 0, 0, ""};
        for (int s = 1; s <= lines; ++s)
            it.lines.push_back({s * 10, "M1", "", 0, 0, 0, 0, 0, "", ""});
        v.push_back(it);
    }
    return v;
}

enum Move { Top, LUp, LDown, PUp, PDown };

// One starting point, the moves made from it, and the window expected after the last move. The
// states between moves are not checked.
struct Case {
    const char* name;
    std::vector<Item> items;
    std::vector<std::string> open;
    std::string key;
    // The row asked for, not always the row reached: A10/10 wanted in row 4 has only A10 above it,
    // so the cursor ends in row 2.
    int row;
    std::vector<Move> moves;
    std::vector<std::string> rows; // rows 1..4
    int cursor;
    // Counts items and not visible rows: four items give 4 whether or not some are expanded. A
    // single item gives 0, as does an empty list.
    int scrollMax;
};

} // namespace

TEST(RowWindow, EdgeCases) {
    // A20 has more lines than the window has rows, and A40 has none and ends the list, so the
    // cases meet both an item that fills the window and a bare last item.
    const auto abc = Items({{"A10", 2}, {"A20", 6}, {"A30", 1}, {"A40", 0}});
    const std::vector<Case> cases = {
        {"empty list", {}, {}, "", 1, {}, {"", "", "", ""}, 1, 0},
        {"one item", Items({{"A10", 0}}), {}, "", 1, {}, {"A10", "", "", ""}, 1, 0},
        {"two items", Items({{"A10", 0}, {"A20", 0}}), {}, "", 1, {}, {"A10", "A20", "", ""}, 1, 2},
        {"collapsed", abc, {}, "", 1, {}, {"A10", "A20", "A30", "A40"}, 1, 4},
        {"expanded item", abc, {"A10"}, "", 1, {}, {"A10", "A10/10", "A10/20", "A20"}, 1, 4},
        {"item longer than the window",
         abc,
         {"A20"},
         "A20",
         1,
         {LDown, LDown},
         {"A20/20", "A20/30", "A20/40", "A20/50"},
         1,
         4},
        {"after the last line the next item",
         abc,
         {"A20"},
         "A20",
         1,
         {LDown, LDown, LDown, LDown},
         {"A20/40", "A20/50", "A20/60", "A30"},
         1,
         4},
        {"line down at the end", abc, {}, "A40", 4, {LDown}, {"A10", "A20", "A30", "A40"}, 4, 4},
        {"detail key of a collapsed item",
         abc,
         {},
         DetailKey("A20", 30),
         3,
         {},
         {"A20/10", "A20/20", "A20/30", "A20/40"},
         3,
         4},
        {"fewer rows above the key",
         abc,
         {},
         DetailKey("A10", 10),
         4,
         {},
         {"A10", "A10/10", "A10/20", "A20"},
         2,
         4},
        {"missing key: next greater code", abc, {}, "A25", 1, {}, {"A30", "A40", "", ""}, 1, 4},
        {"missing key past the last: last item",
         abc,
         {},
         "A99",
         2,
         {},
         {"A30", "A40", "", ""},
         2,
         4},
        {"page down under the last line",
         abc,
         {"A20"},
         DetailKey("A20", 30),
         1,
         {PDown},
         {"A20/60", "A30", "A40", ""},
         1,
         4},
        {"page down from a plain item",
         abc,
         {},
         "A10",
         1,
         {PDown},
         {"A10", "A20", "A30", "A40"},
         1,
         4},
        {"page up from the first item",
         abc,
         {"A10"},
         "",
         1,
         {PUp},
         {"A10", "A10/10", "A10/20", "A20"},
         1,
         4},
        {"page up near the beginning",
         abc,
         {},
         "A30",
         1,
         {PUp},
         {"A10", "A20", "A30", "A40"},
         1,
         4},
        {"page up onto a line shows its item",
         abc,
         {"A20"},
         DetailKey("A20", 40),
         1,
         {PUp},
         {"A20", "A20/10", "A20/20", "A20/30"},
         1,
         4},
        {"line up from the first line of the table",
         abc,
         {"A10"},
         DetailKey("A10", 10),
         1,
         {LUp},
         {"A10", "A10/10", "A10/20", "A20"},
         1,
         4},
        {"line up into an expanded item",
         abc,
         {"A10"},
         "A20",
         1,
         {LUp},
         {"A10/20", "A20", "A30", "A40"},
         1,
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.items, 4, c.open);
        // True even for an empty list or a missing key, as strict is not asked for. A25 lands on
        // A30, the next code. A99 has none after it and lands on A40, which goes to row 2 with A30
        // above.
        EXPECT_TRUE(f.win->GotoKey(c.key, c.row));
        // Two line downs from A20 put A20/20 on top. A page down from A20/30 starts on A20/60, the
        // last row shown before, but from A10 with A40 already in the window nothing moves. A page
        // up from A20/40 passes A20/10 and stops on A20 itself.
        for (Move m : c.moves) {
            if (m == LUp) f.win->LineUp();
            if (m == LDown) f.win->LineDown();
            if (m == PUp) f.win->PageUp();
            if (m == PDown) f.win->PageDown();
        }
        EXPECT_EQ(f.Rows(), c.rows);
        EXPECT_EQ(f.win->Cursor(), c.cursor);
        EXPECT_EQ(f.win->ScrollMax(), c.scrollMax);
    }
}

TEST(RowWindow, MissingKeyInComparisonModeLeavesTheWindow) {
    Fixture f(Items({{"A10", 1}, {"A20", 0}, {"A30", 0}}), 3);
    ASSERT_TRUE(f.win->GotoKey("A20", 2));
    const auto before = f.Rows();
    // The same kind of key that the default mode moves on to the next code. Here the answer must
    // be false, with rows and cursor as they were.
    EXPECT_FALSE(f.win->GotoKey("A25", 1, /*strict*/ true));
    EXPECT_EQ(f.Rows(), before);
    EXPECT_EQ(f.win->Cursor(), 2);
}

TEST(RowWindow, RestartRecordsThatAreGone) {
    Fixture f(Items({{"A10", 2}, {"A20", 2}, {"A30", 0}}), 3, {"A20"});
    ASSERT_TRUE(f.win->GotoKey("A20", 1));
    // Copies, not references: the record numbers are needed after the rows are deleted and the
    // window is filled again. Row 1 is A20 and row 2 its line A20/10.
    const RowRef top = f.win->Ref(1);
    const RowRef line = f.win->Ref(2);
    // Another window deletes both records.
    for (auto [t, rec] : {std::pair{TblNCode2, top.recNo}, std::pair{TblNCode1, line.recNo}}) {
        TVynTable& tab = f.proj.Table(t);
        // The deletion goes through the table and not the window, so the window still holds the
        // old record numbers when it is told to start from them.
        tab.Go(rec);
        ASSERT_EQ(tab.Data().Delete(), vyn::xbase::Status::Ok);
        ASSERT_EQ(tab.Data().Commit(), vyn::xbase::Status::Ok);
    }
    // The gone item is not replaced by its neighbour A30: the window starts again at the top of
    // the list, so A10 comes first.
    f.win->FillFrom(RowSource::List, top.recNo);
    EXPECT_EQ(f.Rows(), (std::vector<std::string>{"A10", "A30", ""}));
    // The line table starts over in the same way, with A10/10 on top although A10 was not among
    // the expanded items.
    f.win->FillFrom(RowSource::Detail, line.recNo);
    EXPECT_EQ(f.Rows()[0], "A10/10"); // the first line of the table
}

TEST(RowWindow, ScrollBarCodes) {
    // Five items in three rows leave room to move both the cursor and the window.
    Fixture f(Items({{"A10", 0}, {"A20", 0}, {"A30", 0}, {"A40", 0}, {"A50", 0}}), 3);
    ASSERT_TRUE(f.win->GotoKey("", 1));
    // Inside the window the cursor moves; at the edge the window.
    EXPECT_FALSE(f.win->Scroll(ScrollCode::LineDown));
    EXPECT_EQ(f.win->Cursor(), 2);
    // The cursor stands in row 2, so a page down first takes it to row 3, the last one. The answer
    // is false because the rows themselves did not change.
    EXPECT_FALSE(f.win->Scroll(ScrollCode::PageDown));
    EXPECT_EQ(f.win->Cursor(), 3);
    // Now the cursor is on the edge, so the rows shift by one and the answer is true.
    EXPECT_TRUE(f.win->Scroll(ScrollCode::LineDown));
    EXPECT_EQ(f.Rows(), (std::vector<std::string>{"A20", "A30", "A40"}));
    EXPECT_EQ(f.win->ScrollPos(), 3); // A40 is the fourth item
    // The thumb moves nothing until it is released.
    f.win->Scroll(ScrollCode::Track);
    EXPECT_EQ(f.Rows(), (std::vector<std::string>{"A20", "A30", "A40"}));
    // Positions count from 0, so 1 means A20. It is already on top and the rows stay equal, but
    // the cursor goes from row 3 to row 1 and the bar follows to 1.
    EXPECT_TRUE(f.win->Scroll(ScrollCode::EndScroll, 1));
    EXPECT_EQ(f.Rows(), (std::vector<std::string>{"A20", "A30", "A40"}));
    EXPECT_EQ(f.win->Cursor(), 1);
    EXPECT_EQ(f.win->ScrollPos(), 1);
    // Page down when the window is not full: the cursor to the last filled row.
    ASSERT_TRUE(f.win->GotoKey("A40", 1));
    f.win->Scroll(ScrollCode::PageDown);
    EXPECT_EQ(f.win->Cursor(), 2);
}

TEST(RowWindow, FlatListPagesPastTheEndToTheLastRecord) {
    Fixture f(Items({{"A10", 0}, {"A20", 0}, {"A30", 0}, {"A40", 0}, {"A50", 0}}), 3);
    // Takes over the fixture's settings and drops the detail table, which makes a list without
    // lines. The two rules replace the defaults used by the other tests.
    RowWindowKind k = f.win->Kind();
    k.detail = nullptr;
    k.pastEnd = PastEndRule::ShowLast;
    k.missingKey = MissingKeyRule::FirstRecord;
    TRowWindow flat(k, f.reader, f.expanded);
    ASSERT_TRUE(flat.GotoKey("A20", 1));
    // A20 to A40 fill the three rows, so the next page starts on A50.
    EXPECT_TRUE(flat.PageDown());
    EXPECT_EQ(RowText(flat.Ref(1)), "A50");
    EXPECT_TRUE(flat.PageDown()); // past the end: the last record alone
    EXPECT_EQ(RowText(flat.Ref(1)), "A50");
    EXPECT_EQ(RowText(flat.Ref(2)), "");
    // Goes back a full three rows from A50, to A20.
    EXPECT_TRUE(flat.PageUp());
    EXPECT_EQ(RowText(flat.Ref(1)), "A20");
    // With FirstRecord the missing A35 leads to A10, not to the next code A40.
    ASSERT_TRUE(flat.GotoKey("A35", 1));
    EXPECT_EQ(RowText(flat.Ref(1)), "A10");
}

// After every move the window is a contiguous slice of the whole tree; a
// window that is not full ends with the tree; fills read only the window.
TEST(RowWindow, RandomWalkStaysASliceOfTheTree) {
    std::vector<Item> items = boqtest::MakeItems(40, 7, 7);
    std::set<std::string> open;
    // A fixed seed: the same items are opened and the same moves made on every run, so a failing
    // step can be repeated.
    std::mt19937 rnd(11);
    for (const Item& it : items)
        if (rnd() % 3 == 0) open.insert(it.code);
    const int rows = 6;
    Fixture f(items, rows);
    // The keys are added after the window was built but before its first fill, so the window has
    // to work with the list as it is now and not as it was at construction.
    for (const std::string& c : open)
        ListEdit(f.expanded, "ADD", PadCode(c));
    // Position of each item counted from 1, which leaves 0 free for "not known" in the check at
    // the end of the step.
    std::map<std::string, uint32_t> itemPos;
    for (size_t i = 0; i < items.size(); ++i)
        itemPos[items[i].code] = uint32_t(i + 1);
    ASSERT_TRUE(f.win->GotoKey("", 1));
    for (int step = 0; step < 1500; ++step) {
        int what = int(rnd() % 7);
        std::string did;
        // Reset before each move, so the limit below applies to one move and not to the whole
        // walk.
        f.win->ResetRecordsRead();
        if (what == 0) {
            const Item& it = items[rnd() % items.size()];
            std::string key = it.code;
            // Half of the jumps to an item with lines aim at a line. Such a jump can expand the
            // item, so the tree may grow during the walk.
            if (!it.lines.empty() && rnd() % 2)
                key = DetailKey(it.code, it.lines[rnd() % it.lines.size()].seq);
            // From 0 to 6. Row 0 lies outside the window, whose rows start at 1, and the jump must
            // still succeed.
            int row = int(rnd() % (rows + 1));
            did = "goto " + key + " @" + std::to_string(row);
            ASSERT_TRUE(f.win->GotoKey(key, row));
            // The key's row is under the cursor.
            const RowRef& cur = f.win->Ref(f.win->Cursor());
            // Compares the first 12 characters of the key, the code part, so it checks the right
            // item but not which of its lines is under the cursor.
            EXPECT_EQ(Trim(cur.code), Trim(key.substr(0, std::min<size_t>(12, key.size())))) << did;
        } else if (what == 1) {
            did = "line up";
            f.win->LineUp();
        } else if (what == 2) {
            did = "line down";
            f.win->LineDown();
        } else if (what == 3) {
            did = "page up";
            f.win->PageUp();
        } else if (what == 4) {
            did = "page down";
            f.win->PageDown();
        } else if (what == 5) {
            did = "refresh";
            // Fills again from the record already on top, which may be an item or a line.
            f.win->FillFrom(f.win->Ref(1).source, f.win->Ref(1).recNo);
        } else {
            did = "scroll";
            f.win->Scroll(rnd() % 2 ? ScrollCode::PageDown : ScrollCode::LineUp);
        }
        // At most 48 records for six rows, however many items and lines the tree has.
        EXPECT_LE(f.win->RecordsRead(), uint64_t(8 * rows)) << did;
        // Read again at each step because the expanded items may have changed. It comes after the
        // count of records, which concerns the window's own move.
        const auto whole = f.Whole();
        const auto win = f.Rows();
        const int filled = f.win->FilledRows();
        ASSERT_GT(filled, 0) << did;
        for (int r = filled; r < rows; ++r)
            ASSERT_EQ(win[size_t(r)], "") << did;
        // Code and line number together name a row only once in the tree, so the place of the top
        // row fixes where the slice must start.
        auto at = std::find(whole.begin(), whole.end(), win[0]);
        ASSERT_NE(at, whole.end()) << did;
        size_t start = size_t(at - whole.begin());
        for (int r = 0; r < filled; ++r)
            ASSERT_EQ(win[size_t(r)], whole[start + size_t(r)]) << did << " row " << r + 1;
        // With four of six rows filled, the slice must end exactly at the last row of the tree;
        // blanks with more rows still to come would be an error.
        if (filled < rows) ASSERT_EQ(start + size_t(filled), whole.size()) << did;
        // Known positions agree with the index (a line carries its item's).
        if (step % 3 == 0) f.win->SyncScrollPos(f.win->Cursor());
        for (int r = 1; r <= filled; ++r) {
            const RowRef& x = f.win->Ref(r);
            // A position of 0 is passed over. For a line, x.code is the code of its item, so both
            // find the same entry.
            if (x.pos) ASSERT_EQ(x.pos, itemPos[Trim(x.code)]) << did << " row " << r;
        }
    }
}
