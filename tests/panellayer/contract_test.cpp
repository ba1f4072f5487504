/*
 * Checks the mapping between panel kinds, tags, job numbers and grid kinds, the do-nothing
 * defaults of TWorkPanel, and several shared helpers for grid rows, slot codes, status text and
 * message captions. The panel test uses a subclass without a widget or grid. The grid-row and
 * status tests change state that outlives a single call, so each sets what it needs before reading
 * it.
 */
#include <gtest/gtest.h>

#include "panellayer/mainglobals.h"
#include "panellayer/statusnotice.h"
#include "panellayer/workpanel.h"
#include "platform/msgbox.h"

namespace {

using vyn::PanelKind;

TEST(PanelKinds, TagsJobsAndGridKinds) {
    struct Case {
        PanelKind kind;
        const char* tag;
        int job;
        int gridKind;
    };
    const Case cases[] = {
        {PanelKind::Nae, "NAE", 0, 0},     {PanelKind::MCode, "MCODE", 3, 3},
        {PanelKind::LCode, "LCODE", 4, 4}, {PanelKind::GCode, "GCODE", 5, 5},
        {PanelKind::QCode, "QCODE", 6, 6},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(vyn::PanelKindTag(c.kind), c.tag);
        EXPECT_EQ(vyn::PanelKindOfTag(c.tag), c.kind);
        EXPECT_EQ(vyn::PanelKindOfJob(c.job), c.kind);
        EXPECT_EQ(vyn::PanelGridKind(c.kind), c.gridKind);
    }
    // Jobs 1 and 2 also lead to Nae, so a job number cannot be recovered from its panel kind.
    EXPECT_EQ(vyn::PanelKindOfJob(1), PanelKind::Nae);
    EXPECT_EQ(vyn::PanelKindOfJob(2), PanelKind::Nae);
    // Numbers outside 0 to 6 give an empty optional rather than falling back to a kind.
    for (int job : {-1, 7, 9, 100})
        EXPECT_FALSE(vyn::PanelKindOfJob(job).has_value()) << job;
    // Tags are case-sensitive: "NAE" is known and "nae" is not.
    EXPECT_FALSE(vyn::PanelKindOfTag("nae").has_value());
}

// A panel that implements nothing: every operation is there and does
// nothing; events fire only when set.
struct BarePanel : vyn::TWorkPanel {
    BarePanel() : TWorkPanel(PanelKind::LCode) {}
    QWidget* Widget() override { return nullptr; }
    vyn::TVynGrid* XGrid() override { return nullptr; }
};

TEST(PanelContract, DefaultsDoNothingAndEventsFireWhenSet) {
    BarePanel p;
    p.AddRecord();
    p.GotoKey("M001", 1, 5);
    p.MoveProject("+");
    EXPECT_TRUE(p.RowSelect());
    // The job follows from the LCode kind passed to the constructor, not from anything the
    // subclass overrides.
    EXPECT_EQ(p.Job(), 4);
    vyn::Fire(p.OnModeChg, &p, "LCODE", true, false, 0); // unset: nothing
    std::string seen;
    p.OnModeChg = [&](vyn::TWorkPanel* s, const std::string& c, bool, bool, int n) {
        // Joins the sender's tag, the code argument and the number, so "LCODE", "LCODE" and 3 give
        // "LCODELCODE3" and show that all three arrived.
        seen = std::string(s->KindTag()) + c + std::to_string(n);
    };
    vyn::Fire(p.OnModeChg, &p, "LCODE", true, false, 3);
    EXPECT_EQ(seen, "LCODELCODE3");
}

TEST(MainGlobals, GridRowsFollowTheScreenWidth) {
    struct Case {
        int width, treeLast, codeLast;
    };
    // The limit lies between 1000 and 1001: a width of 1000 still gets the short ranges, and one
    // more adds six rows to both.
    for (const Case& c : {Case{800, 18, 24}, Case{1000, 18, 24}, Case{1001, 24, 30}}) {
        vyn::SetGridRowRanges(c.width);
        EXPECT_EQ(vyn::TreeRowFirst, 1);
        EXPECT_EQ(vyn::TreeRowLast, c.treeLast) << c.width;
        EXPECT_EQ(vyn::CodeRowFirst, 1);
        EXPECT_EQ(vyn::CodeRowLast, c.codeLast) << c.width;
    }
}

TEST(MainGlobals, SlotCodesAreNumberedLikeTheSlots) {
    vyn::SlotCodeList codes;
    EXPECT_EQ(codes.Last(), 0);
    codes[1] = "P1";
    codes[3] = "P3";
    // Last gives the highest filled slot, not the number of filled ones: slots 1 and 3 give 3
    // although slot 2 is empty.
    EXPECT_EQ(codes.Last(), 3);
    EXPECT_THROW(codes[0], std::out_of_range);
    EXPECT_THROW(codes[8], std::out_of_range);
}

TEST(StatusNotice, NotReadyGoesToTheHintSection) {
    std::vector<std::pair<int, std::string>> painted;
    // The sink captures a local vector by reference, so the former sink must be put back before
    // this test returns.
    auto old = vyn::SetStatusSink([&](int p, const std::string& t) { painted.emplace_back(p, t); });
    vyn::ShowNotReady("매크로");
    // Section 7 is not accepted, so this text must not reach the sink; the size check below
    // expects one entry.
    vyn::SetStatusText(7, "ignored");
    vyn::SetStatusSink(old);
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0].first, 2);
    EXPECT_EQ(painted[0].second, "매크로: 준비 중인 기능입니다.");
    // The text can still be read after the sink is replaced, so it is kept apart from the
    // painting.
    EXPECT_EQ(vyn::StatusText(2), "매크로: 준비 중인 기능입니다.");
}

TEST(MessageCaption, TheCallersCaptionReplacesTheKinds) {
    vyn::ScriptedMessages messages;
    vyn::ShowMessage(vyn::MsgKind::Plain, "레코드가 선택되어있지 않습니다.", "매크로오류");
    // The answer has to be queued before Ask runs, since Ask returns it at once.
    messages.QueueAnswer(vyn::MsgButton::No);
    EXPECT_EQ(
        vyn::Ask(vyn::MsgKind::Error, "x", vyn::MsgButtons::YesNo, vyn::MsgButton::None, "에 러"),
        vyn::MsgButton::No);
    ASSERT_EQ(messages.shown().size(), 2u);
    EXPECT_EQ(messages.shown()[0].caption, "매크로오류");
    EXPECT_EQ(messages.shown()[0].kind, vyn::MsgKind::Plain);
    EXPECT_EQ(messages.shown()[1].caption, "에 러");
}

} // namespace
