// The auxiliary window's bill tree over a fixture project: where it opens by
// caller mode and key, a randomized walk that compares the window with the
// whole tree read directly, and the shared tables left where they were.

#include <gtest/gtest.h>

#include <random>

#include "auxwindows/subnaetree.h"
#include "core/utils.h"
#include "boq/boqfixture.h"
#include "support/testutil.h"
#include "xbase/settings.h"

using namespace vyn;
using boqtest::Item;

namespace {

std::string T(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

std::string RowText(const AList& a) {
    if (a.Source == "FILE2") return T(a.Code) + (a.ExpandMark == "-" ? "-" : "");
    if (a.Source == "FILE1") return T(a.Code) + "/" + a.Seq;
    return "";
}

struct Fixture {
    vyntest::TempDir dir;
    TProjInfo proj;
    std::vector<Item> items;

    explicit Fixture(std::vector<Item> its) : items(std::move(its)) {
        xbase::EngineSettings().deleted = true;
        EXPECT_TRUE(boqtest::MakeProject(proj, dir.str(), items));
    }
    std::vector<std::string> Rows(TSubNaeTree& t) {
        std::vector<std::string> v;
        for (int r = 1; r <= t.RowCount(); ++r)
            v.push_back(RowText(t.Rows().List[size_t(r)]));
        return v;
    }
    // The whole tree in order with the tree's expanded items.
    std::vector<std::string> Whole(TSubNaeTree& t) {
        std::vector<std::string> v;
        for (const Item& it : items) {
            const bool open = !it.lines.empty() && ListContains(t.Expanded, PadCode(it.code));
            v.push_back(it.code + (open ? "-" : ""));
            if (open)
                for (const auto& l : it.lines)
                    v.push_back(it.code + "/" + std::to_string(l.seq));
        }
        return v;
    }
};

std::vector<Item> Small() {
    auto line = [](int seq) { return boqtest::Line{seq, "M1", "", 0, 0, 0, 0, 1, "", ""}; };
    return {{"A10", "", {line(10), line(20), line(30)}, 0, 0, ""},
            {"A20", "", {line(10)}, 0, 0, ""},
            {"A30", "", {}, 0, 0, ""},
            {"A40", "", {line(10), line(20)}, 0, 0, ""}};
}

} // namespace

TEST(SubNaeTree, OpensByModeAndKey) {
    struct Case {
        int mode;
        const char* key;  // as the window passes it
        const char* kind; // SubStartKind of the caller
        std::vector<std::string> rows;
    } cases[] = {
        {10, "", "", {"A10", "A20", "A30", "A40"}},
        // A detail line begins the window; its item is expanded except in mode 1.
        {10, "A20           10", "N", {"A20/10", "A30", "A40", ""}},
        {1, "A10           20", "", {"A10/20", "A10/30", "A20", "A30"}},
        // A list code: expanded, unless mode 1 or mode 10 on a list item.
        {20, "A10", "", {"A10-", "A10/10", "A10/20", "A10/30"}},
        {10, "A10", "M", {"A10", "A20", "A30", "A40"}},
        {1, "A40", "", {"A40", "", "", ""}},
        // Not found: the first item.
        {10, "B99", "M", {"A10", "A20", "A30", "A40"}},
        {20, "A25", "", {"A10", "A20", "A30", "A40"}},
        // A code begun: the first item that begins with it, not opened.
        {20, "A4", "", {"A40", "", "", ""}},
        {10, "A20           99", "N", {"A10", "A20", "A30", "A40"}},
        // Mode 5 opens every item.
        {5, "", "", {"A10-", "A10/10", "A10/20", "A10/30"}},
    };
    Fixture f(Small());
    for (const Case& c : cases) {
        SubWinState s;
        s.SubCallMode = c.mode;
        s.SubStartKind = c.kind;
        TSubNaeTree t(4, c.mode);
        ASSERT_TRUE(t.Bind(&f.proj, ClassN));
        t.Open(c.key, s);
        EXPECT_EQ(f.Rows(t), c.rows) << c.mode << " " << c.key;
    }
    // A jump to an item the project does not hold: the first item.
    SubWinState s;
    s.SubCallMode = 10;
    TSubNaeTree t(4, 10);
    ASSERT_TRUE(t.Bind(&f.proj, ClassN));
    t.Open("A30", s);
    t.GotoKey(PadCode("A35"), 1, s);
    EXPECT_EQ(f.Rows(t), (std::vector<std::string>{"A10", "A20", "A30", "A40"}));
    // A code as the go-to dialog hands it, unpadded: its item.
    for (const char* key : {"A30", "A30         ", "A40"}) {
        t.GotoKey("A10", 1, s);
        t.GotoKey(key, 1, s);
        EXPECT_EQ(f.Rows(t).front(), Trim(key)) << key;
    }
}

TEST(SubNaeTree, EmptyJobAndUnopenedTables) {
    Fixture f({});
    TSubNaeTree t(3, 10);
    ASSERT_TRUE(t.Bind(&f.proj, ClassN));
    t.Open("", SubWinState{});
    EXPECT_EQ(f.Rows(t), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(t.Window().ScrollMax(), 0);
    EXPECT_FALSE(t.ScrollByKey("DOWN", 3));
    EXPECT_FALSE(t.ScrollByKey("UP", 1));
    TProjInfo closed;
    TSubNaeTree u(3, 10);
    EXPECT_FALSE(u.Bind(&closed, ClassH));
    u.Open("", SubWinState{}); // nothing to read, nothing touched
    EXPECT_EQ(u.nFile2, TblHCode2);
}

TEST(SubNaeTree, WalkStaysASliceAndLeavesTheSharedTables) {
    const std::vector<Item> items = boqtest::MakeItems(30, 5, 3);
    Fixture f(items);
    TVynTable& list = f.proj.Table(TblNCode2);
    TVynTable& detail = f.proj.Table(TblNCode1);
    const int rows = 6;
    SubWinState s;
    s.SubCallMode = 10;
    TSubNaeTree t(rows, 10);
    ASSERT_TRUE(t.Bind(&f.proj, ClassN));
    // The main window's panels stand somewhere of their own.
    list.GoTop();
    list.Skip(7);
    detail.GoBottom();
    const uint32_t listAt = list.RecNo(), detailAt = detail.RecNo();
    t.Open("", s);
    std::mt19937 rnd(5);
    int cursor = 1;
    for (int step = 0; step < 800; ++step) {
        const int what = int(rnd() % 9);
        std::string did = std::to_string(what);
        const char* words[] = {"UP", "DOWN", "PGUP", "PGDOWN"};
        switch (what) {
        case 0:
        case 1:
        case 2:
        case 3:
            t.ScrollByKey(words[what], cursor);
            break;
        case 4:
            t.ToggleItem(1 + int(rnd() % rows));
            break;
        case 5:
            t.CollapseItem(1 + int(rnd() % rows));
            break;
        case 6: {
            const Item& it = items[rnd() % items.size()];
            std::string key = PadCode(it.code);
            if (!it.lines.empty() && rnd() % 2)
                key = DetailKey(it.code, it.lines[rnd() % it.lines.size()].seq);
            did += " " + key;
            t.GotoKey(key, 1 + int(rnd() % rows), s);
            break;
        }
        case 7:
            if (rnd() % 5 == 0) {
                rnd() % 2 ? t.ExpandAll(false) : t.CollapseAll();
            } else {
                t.Refresh();
            }
            break;
        default:
            rnd() % 2 ? t.ShowFirst() : t.ShowLast();
            break;
        }
        cursor = t.Window().Cursor();
        ASSERT_EQ(list.RecNo(), listAt) << did;
        ASSERT_EQ(detail.RecNo(), detailAt) << did;
        const auto whole = f.Whole(t);
        const auto win = f.Rows(t);
        int filled = 0;
        while (filled < rows && !win[size_t(filled)].empty())
            ++filled;
        ASSERT_GT(filled, 0) << did;
        for (int r = filled; r < rows; ++r)
            ASSERT_EQ(win[size_t(r)], "") << did;
        auto at = std::find(whole.begin(), whole.end(), win[0]);
        ASSERT_NE(at, whole.end()) << did << " " << win[0];
        const size_t start = size_t(at - whole.begin());
        for (int r = 0; r < filled; ++r)
            ASSERT_EQ(win[size_t(r)], whole[start + size_t(r)]) << did << " row " << r + 1;
    }
}
