// The bill browser without widgets: its modes, the row pick, the work-type
// check and the read-only tree over a project's bill.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "calc/projectrows.h"
#include "core/codescheme.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "costsummary/callvynnae.h"
#include "costsummary/jibmodel.h"

using namespace vyn;
using namespace vyntest;

namespace {

class BillBrowserTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        Item("A001", 1000, 200, 30);
        Line("A001", 10, 30, 300);
        Line("A001", 20, 4, 40);
        Item("B001", 5, 0, 0); // no lines
        Item("C001", 0, 0, 0);
        Line("C001", 10, 1, 1);
        SetCallNaeMode(&p, CallNaeModeJibGae);
    }
    void Item(const std::string& code, double ma, double la, double eq) {
        Add(TblNCode2, {T("F_CODE", code), T("F_DES", "ITEM " + code), N("F_MA", ma), N("F_LA", la),
                        N("F_EQ", eq), N("F_QQTY", 1)});
    }
    void Line(const std::string& code, int seq, double ma0, double ma) {
        Add(TblNCode1, {T("F_CODE", code), N("F_SEQ", seq), T("F_DES", "LINE"), N("F_MA0", ma0),
                        N("F_MA", ma), N("F_LA0", 1), N("F_LA", 2)});
    }
    // The window's rows as "code" or "code/seq".
    std::vector<std::string> Shown() {
        std::vector<std::string> out;
        for (int r = 1; r <= m.WindowRows(); ++r) {
            if (m.KindOf(r) == JibRowKind::Empty) break;
            const AList& a = m.Row(r);
            out.push_back(Trim(a.Code) + (a.Seq.empty() ? "" : "/" + a.Seq));
        }
        return out;
    }
    TComNaeModel m{18};
};

TEST(BillBrowserModes, CaptionsByMode) {
    struct Case {
        const char* mode;
        const char* caption;
        const char* button;
        bool workType;
    } cases[] = {
        {CallNaeModeJibGae, "VYN 프로젝트 금액복사", "복사", false},
        {CallNaeModeBudgetAmount, "[P01] 금액복사", "금액복사", false},
        {CallNaeModeBudgetCode, "[P01] 코드지정", "코드지정", false},
        {CallNaeModeWorkType, "출력할 공종 지정", "선택 완료", true},
    };
    for (const Case& c : cases) {
        const CallNaeCaptions got = CaptionsOfMode(c.mode, "P01 ");
        EXPECT_EQ(got.caption, c.caption) << c.mode;
        EXPECT_EQ(got.button, c.button) << c.mode;
        EXPECT_EQ(got.workType, c.workType) << c.mode;
    }
    EXPECT_EQ(CaptionsOfMode(CallNaeModeWorkType, "").hint, "공종 선택하기(F2)");
}

TEST_F(BillBrowserTest, RowPickGivesKeyAndAmounts) {
    m.SetProject(&p);
    ASSERT_TRUE(m.OpenJob(0));
    CallNaeRowTexts t = SelectCallNaeRow(m.Row(1));
    EXPECT_EQ(CallNaeKey, "A001        ");
    EXPECT_EQ(CallNaeMa, 1000);
    EXPECT_EQ(CallNaeLa, 200);
    EXPECT_EQ(CallNaeEq, 30);
    EXPECT_EQ(t.amount[0], "1,230");
    EXPECT_EQ(t.unit[1], ""); // a list row has no unit prices

    m.ToggleRow(1);
    t = SelectCallNaeRow(m.Row(2));
    EXPECT_EQ(CallNaeKey.size(), 17u);
    EXPECT_EQ(CallNaeKey, "A001           10");
    EXPECT_EQ(t.unit[1], "30");
    EXPECT_EQ(t.amount[1], "300");
    EXPECT_EQ(CallNaeMa, 300);
    EXPECT_EQ(CallNaeLa, 2);
}

TEST_F(BillBrowserTest, WorkTypeCheck) {
    struct Case {
        const char* code;
        const char* seq1;
        const char* seq2;
        WorkTypeCheck result;
        int from, to;
    } cases[] = {
        {"a001", "", "", WorkTypeCheck::Ok, 0, 99999},
        {" A001 ", "30", "10", WorkTypeCheck::Ok, 10, 30},
        {"A001", "5", "", WorkTypeCheck::BadSeq, -1, -1},
        {"A001", "", "7", WorkTypeCheck::BadSeq, -1, -1},
        {"A001", "1x", "7", WorkTypeCheck::BadSeq, -1, -1},
        {"Z999", "", "", WorkTypeCheck::NoCode, -1, -1},
        {"", "", "", WorkTypeCheck::NoCode, -1, -1},
    };
    TVynTable& list = p.Table(TblNCode2);
    list.GoBottom();
    const uint32_t at = list.RecNo();
    for (const Case& c : cases) {
        CallNaeFromSeq = -1;
        CallNaeToSeq = -1;
        EXPECT_EQ(CheckWorkType(p, c.code, c.seq1, c.seq2), c.result) << c.code << c.seq1;
        EXPECT_EQ(CallNaeFromSeq, c.from) << c.code << c.seq1 << c.seq2;
        EXPECT_EQ(CallNaeToSeq, c.to) << c.code << c.seq1 << c.seq2;
        if (c.result == WorkTypeCheck::Ok) EXPECT_EQ(CallNaeKey, "A001        ");
        EXPECT_EQ(list.RecNo(), at); // the list's record is kept
    }
}

TEST_F(BillBrowserTest, TreeRowsAndActions) {
    m.SetProject(&p);
    ASSERT_TRUE(m.OpenJob(0));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"A001", "B001", "C001"}));
    EXPECT_EQ(m.Row(1).ExpandMark, "+");
    EXPECT_EQ(m.Row(2).ExpandMark, ""); // no lines: no mark
    EXPECT_EQ(m.Cell(cnName, 1), "ITEM A001");

    // A row without lines: nothing changes; its code is still answered.
    EXPECT_EQ(m.ToggleRow(2), "B001");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"A001", "B001", "C001"}));

    EXPECT_EQ(m.ToggleRow(1), "A001");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"A001", "A001/10", "A001/20", "B001", "C001"}));
    EXPECT_EQ(m.Row(1).ExpandMark, "-");
    // A detail line: the tree stays, the item's code comes back.
    EXPECT_EQ(m.ToggleRow(3), "A001");
    EXPECT_EQ(Shown().size(), 5u);
    m.CollapseItem(3);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"A001", "B001", "C001"}));

    m.ExpandAll();
    EXPECT_EQ(Shown(),
              (std::vector<std::string>{"A001", "A001/10", "A001/20", "B001", "C001", "C001/10"}));
    m.CollapseAll();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"A001", "B001", "C001"}));

    // Hiding keeps row 1's key; the next open starts there.
    TComNaeModel small{2};
    small.SetProject(&p);
    small.OpenJob(0);
    small.Window().SetCursor(2);
    small.Window().Scroll(ScrollCode::LineDown);
    ASSERT_EQ(Trim(small.Row(1).Code), "B001");
    small.Hiding();
    EXPECT_EQ(small.StartKey, "B001        ");
    m.StartKey = small.StartKey;
    m.OpenJob(0);
    EXPECT_EQ(Trim(m.Row(1).Code), "B001");
}

TEST_F(BillBrowserTest, ClosedBillShowsNothing) {
    p.Table(TblNCode2).Close();
    m.SetProject(&p);
    EXPECT_FALSE(m.OpenJob(0));
    EXPECT_EQ(m.KindOf(1), JibRowKind::Empty);
}

// A random walk of row actions and scrolls against the tree worked out from
// the fixture: the window always shows a run of the whole tree in order.
TEST_F(BillBrowserTest, RandomWalkKeepsTheTreeInOrder) {
    std::map<std::string, int> lines;
    for (int i = 0; i < 30; ++i) {
        const std::string code = "K" + std::to_string(100 + i);
        Item(code, i, 0, 0);
        const int n = i % 4;
        for (int s = 1; s <= n; ++s)
            Line(code, s * 10, 1, 1);
        lines[code] = n;
    }
    lines["A001"] = 2;
    lines["B001"] = 0;
    lines["C001"] = 1;
    TComNaeModel w{8};
    w.SetProject(&p);
    ASSERT_TRUE(w.OpenJob(0));
    std::mt19937 rng(56);
    for (int step = 0; step < 300; ++step) {
        const int row = int(rng() % 8) + 1;
        switch (rng() % 6) {
        case 0:
            w.ToggleRow(row);
            break;
        case 1:
            w.Window().SetCursor(row);
            w.Window().Scroll(ScrollCode::LineDown);
            break;
        case 2:
            w.Window().SetCursor(row);
            w.Window().Scroll(ScrollCode::LineUp);
            break;
        case 3:
            w.Window().Scroll(ScrollCode::PageDown);
            break;
        case 4:
            w.Window().Scroll(ScrollCode::PageUp);
            break;
        default:
            w.CollapseItem(row);
        }
        // The whole tree as the expanded list says.
        std::vector<std::string> tree;
        for (auto& [code, n] : lines) {
            tree.push_back(code);
            if (n > 0 && ListContains(w.TExpandedList, PadCode(code)))
                for (int s = 1; s <= n; ++s)
                    tree.push_back(code + "/" + std::to_string(s * 10));
        }
        std::vector<std::string> shown;
        for (int r = 1; r <= w.WindowRows(); ++r) {
            if (w.KindOf(r) == JibRowKind::Empty) break;
            const AList& a = w.Row(r);
            shown.push_back(Trim(a.Code) + (a.Seq.empty() ? "" : "/" + a.Seq));
            if (a.Source == "FILE2")
                EXPECT_EQ(a.ExpandMark, lines[Trim(a.Code)] == 0                ? ""
                                        : ListContains(w.TExpandedList, a.Code) ? "-"
                                                                                : "+")
                    << step;
        }
        ASSERT_FALSE(shown.empty()) << step;
        auto it = std::find(tree.begin(), tree.end(), shown.front());
        ASSERT_NE(it, tree.end()) << step;
        ASSERT_LE(size_t(tree.end() - it), tree.size());
        const size_t avail = size_t(tree.end() - it);
        ASSERT_EQ(shown.size(), std::min<size_t>(avail, 8)) << step << " from " << shown.front();
        EXPECT_TRUE(std::equal(shown.begin(), shown.end(), it)) << step;
    }
}

} // namespace
