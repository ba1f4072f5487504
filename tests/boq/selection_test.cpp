// The bill panel's selection steps over a fixture job, the Seq offered for a
// new detail line, and the drag threshold and drop quadrant.

#include <gtest/gtest.h>

#include "boq/boqfixture.h"
#include "panellayer/rowwindow.h"
#include "panellayer/selection.h"
#include "platform/msgbox.h"
#include "support/testutil.h"
#include "xbase/settings.h"

using namespace vyn;
using boqtest::Item;

namespace {

using G = SelectGesture;

// "A00010" a list row, "A00010/20" a detail line, "" a row without data.
SelectRow Row(const std::string& text) {
    // A default SelectRow stands for a row without data, so nothing may be filled in before the
    // empty text returns.
    SelectRow r;
    if (text.empty()) return r;
    const size_t slash = text.find('/');
    r.recNo = 1;
    r.code = text.substr(0, slash);
    // The slash decides the table: "A00010/20" becomes FILE1 with Seq 20, while "A00010" becomes
    // FILE2 and keeps the default Seq.
    r.source = slash == std::string::npos ? "FILE2" : "FILE1";
    if (slash != std::string::npos) r.seq = std::stoi(text.substr(slash + 1));
    return r;
}

// Turns a selection key back into the notation Row reads, so expected values can be written by
// hand. The padded code fills the first RowCodeWidth characters and its trailing blanks are
// dropped; whatever follows is the Seq, and stoi skips leading blanks and zeros in it.
std::string Text(const std::string& key) {
    std::string code = key.substr(0, RowCodeWidth);
    while (!code.empty() && code.back() == ' ')
        code.pop_back();
    if (key.size() <= RowCodeWidth) return code;
    return code + "/" + std::to_string(std::stoi(key.substr(RowCodeWidth)));
}

// Member order matters: sel is built on keys and table, so both come before it, and proj is
// destroyed before the folder in dir that holds its files.
struct Fixture {
    vyntest::TempDir dir;
    TProjInfo proj;
    KeyList keys;
    std::string table;
    TSelection sel{keys, table};

    Fixture() {
        xbase::EngineSettings().deleted = true;
        std::vector<Item> items;
        auto add = [&](const char* code, std::vector<int> seqs) {
            Item it{code, "", {}, 0, 0, ""};
            for (int s : seqs)
                it.lines.push_back({s, "M1", "", 0, 0, 0, 0, 0, "", ""});
            items.push_back(it);
        };
        add("A00010", {10, 20});
        add("A00020", {10, 20, 30});
        // An item without lines: a range of lines passes over it, and a Seq suggestion finds no
        // neighbour in it.
        add("A00030", {});
        add("A00040", {5});
        // With its first line at Seq 1 there is no whole number above 0 left in front of it, which
        // SeqSuggestionFromTheDetailTable needs.
        add("A00050", {1});
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(boqtest::MakeProject(proj, dir.str(), items));
    }
    TVynTable& List() { return proj.Table(TblNCode2); }
    TVynTable& Detail() { return proj.Table(TblNCode1); }
    bool Step(G g, const std::string& row, bool comparison = false) {
        return sel.Step(g, Row(row), comparison, List(), Detail());
    }
    // Joins the keys in stored order, so a comparison checks their order too: a range from A00030
    // up to A00010 must still read from A00010 down.
    std::string Keys() const {
        std::string s;
        for (const std::string& k : keys.items)
            s += (s.empty() ? "" : " ") + Text(k);
        return s;
    }
};

struct StepCase {
    const char* name;
    std::vector<std::pair<G, std::string>> steps;
    std::string keys, anchor, message;
};

} // namespace

TEST(Selection, GestureTable) {
    // Steps run in order on one fixture, and keys and anchor use Row's notation. In the toggle
    // case A00010 is added, A00030 is added, then A00010 is toggled off, which leaves A00030 as
    // key and anchor. In the last two cases the lower end of the range, A00015 or A00010/15, is
    // not in its table: the keys are emptied but the anchor stays. The list and detail errors are
    // separate texts, compared exactly.
    const std::vector<StepCase> cases = {
        {"shift-click alone selects the row and anchors it",
         {{G::ShiftClick, "A00020/20"}},
         "A00020/20",
         "A00020/20",
         ""},
        {"a range of lines crosses items, collapsed or not",
         {{G::ShiftClick, "A00010/20"}, {G::ShiftClick, "A00040/5"}},
         "A00010/20 A00020/10 A00020/20 A00020/30 A00040/5",
         "A00010/20",
         ""},
        {"a range upward keeps the anchor",
         {{G::CtrlClick, "A00030"}, {G::ShiftClick, "A00010"}},
         "A00010 A00020 A00030",
         "A00030",
         ""},
        {"shift-click on the anchor itself",
         {{G::ShiftClick, "A00020"}, {G::ShiftClick, "A00020"}},
         "A00020",
         "A00020",
         ""},
        {"toggles add and remove; one key left becomes the anchor",
         {{G::Space, "A00010"}, {G::CtrlClick, "A00030"}, {G::ShiftDown, "A00010"}},
         "A00030",
         "A00030",
         ""},
        {"a row of the other kind refuses, a plain press selects nothing",
         {{G::CtrlClick, "A00010/10"}, {G::CtrlClick, "A00020"}, {G::None, "A00030"}},
         "A00010/10",
         "A00010/10",
         ""},
        {"a row without data does nothing", {{G::CtrlClick, ""}}, "", "", ""},
        {"a lower end no longer in the table",
         {{G::CtrlClick, "A00015"}, {G::ShiftClick, "A00030"}},
         "",
         "A00015",
         "선택 오류 입니다. 다시 선택하십시오."},
        {"an upward detail range whose lower end is gone",
         {{G::CtrlClick, "A00020/20"}, {G::ShiftClick, "A00010/15"}},
         "",
         "A00020/20",
         "선택 오류 입니다. 다시 선택십시오."},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        ScriptedMessages msgs;
        for (auto& [g, row] : c.steps)
            f.Step(g, row);
        EXPECT_EQ(f.Keys(), c.keys);
        EXPECT_EQ(c.anchor.empty() ? "" : Text(f.sel.Anchor()), c.anchor);
        // Joining the texts of the boxes makes a second, unexpected box fail the comparison as
        // well.
        std::string shown;
        for (auto& s : msgs.shown())
            shown += s.text;
        EXPECT_EQ(shown, c.message);
        if (!c.message.empty()) EXPECT_EQ(msgs.shown()[0].caption, "오류");
    }
}

TEST(Selection, ComparisonModeEmptiesAndMarksFollowKeys) {
    Fixture f;
    f.Step(G::CtrlClick, "A00010/10");
    // The mark has three states: true for a selected row, false for an unselected row of the same
    // kind, and no value for a row of the other table.
    EXPECT_EQ(f.sel.MarkOf(Row("A00010/10")), std::optional<bool>(true));
    EXPECT_EQ(f.sel.MarkOf(Row("A00010/20")), std::optional<bool>(false));
    EXPECT_EQ(f.sel.MarkOf(Row("A00010")), std::nullopt); // the other table keeps its mark
    // With comparison on, the step returns false and also drops the key selected before it.
    EXPECT_FALSE(f.Step(G::CtrlClick, "A00010/20", true));
    EXPECT_EQ(f.Keys(), "");
}

TEST(Selection, MergeRefusesTheOtherKind) {
    struct Case {
        std::vector<std::string> have, incoming;
        std::string keys, message;
        // Stays empty when keys were there before the merge, since those are put in with ListEdit,
        // past the TSelection. Only a merge into an empty selection sets it here.
        std::string table = ""; // the selection's table afterwards
    };
    const std::string l1 = PadCode("A1"), l2 = PadCode("A2"), d1 = DetailKey("A1", 10);
    const std::vector<Case> cases = {
        {{d1}, {l1}, "A1/10", "내역데이타가 선택되어져 있습니다. 목록데이타를 선택할 수 없습니다."},
        {{l1}, {d1}, "A1", "목록데이타가 선택되어져 있습니다. 내역데이타를 선택할 수 없습니다."},
        {{l1}, {l2, l1}, "A1 A2", ""},
        {{}, {d1}, "A1/10", "", "FILE1"},
        {{}, {l2}, "A2", "", "FILE2"},
    };
    for (const Case& c : cases) {
        KeyList keys;
        std::string table;
        TSelection sel(keys, table);
        for (auto& k : c.have)
            ListEdit(keys, "ADD", k);
        ScriptedMessages msgs;
        sel.Merge(c.incoming);
        std::string got;
        for (auto& k : keys.items)
            got += (got.empty() ? "" : " ") + Text(k);
        EXPECT_EQ(got, c.keys);
        EXPECT_EQ(msgs.texts().empty() ? "" : msgs.texts()[0], c.message);
        EXPECT_EQ(table, c.table);
    }
}

TEST(Selection, SeqSuggestion) {
    struct Case {
        std::optional<int> prev, next, seq;
    };
    // The suggestion is the midpoint, with a half rounded to the even number: 10 and 13 give 11.5,
    // so 12; 10 and 15 give 12.5, so 12. A missing previous line counts as 0, and a missing next
    // line gives the previous Seq plus 10. No value comes back when the result is not strictly
    // between the neighbours, as with 10 and 11, or 0 and 1.
    const std::vector<Case> cases = {
        {10, 20, 15},         {10, 11, std::nullopt},          {10, 13, 12},
        {10, 15, 12},         {10, std::nullopt, 20},          {std::nullopt, 10, 5},
        {std::nullopt, 3, 2}, {std::nullopt, 1, std::nullopt}, {std::nullopt, std::nullopt, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SuggestSeq(c.prev, c.next), c.seq)
            << c.prev.value_or(-1) << " " << c.next.value_or(-1);
}

TEST(Selection, SeqSuggestionFromTheDetailTable) {
    Fixture f;
    ScriptedMessages msgs;
    auto recOf = [&](const char* code, int seq) {
        EXPECT_TRUE(f.Detail().Engine().Seek(DetailKey(code, seq), false));
        return f.Detail().RecNo();
    };
    // Record number 0 asks for a place before the item's first line, here between 0 and 10;
    // another number asks for the place after that record.
    EXPECT_EQ(SuggestSeqInTable(f.Detail(), "A00010", 0), 5);
    EXPECT_EQ(SuggestSeqInTable(f.Detail(), "A00010", recOf("A00010", 10)), 15);
    EXPECT_EQ(SuggestSeqInTable(f.Detail(), "A00010", recOf("A00010", 20)), 30); // next item's line
    EXPECT_EQ(SuggestSeqInTable(f.Detail(), "A00030", 0), 10);
    EXPECT_EQ(SuggestSeqInTable(f.Detail(), "A00040", 0), 2); // 2.5 to the even 2
    EXPECT_TRUE(msgs.shown().empty());
    EXPECT_EQ(SuggestSeqInTable(f.Detail(), "A00050", 0), std::nullopt);
    ASSERT_EQ(msgs.shown().size(), 1u);
    EXPECT_EQ(msgs.shown()[0].text, "Seq번호를 재배열하십시요.");
    EXPECT_EQ(msgs.shown()[0].kind, MsgKind::Information);
}

TEST(Selection, DragThresholdAndDropQuadrant) {
    // A move of 4 on both axes is still a click; more than 4 on either axis, in either direction,
    // starts a drag.
    EXPECT_FALSE(DragStarts(10, 10, 14, 6));
    EXPECT_TRUE(DragStarts(10, 10, 15, 10));
    EXPECT_TRUE(DragStarts(10, 10, 10, 4));
    struct Case {
        int x, y;
        const char* q;
    };
    // a 200 × 101 client area: centre lines at x 100 and y 50.5
    for (const Case& c : std::vector<Case>{
             {100, 50, "TL"}, {101, 50, "TR"}, {100, 51, "BL"}, {199, 100, "BR"}, {0, 0, "TL"}})
        EXPECT_EQ(DropQuadrant(c.x, c.y, 200, 101), c.q) << c.x << "," << c.y;
}
