#include <gtest/gtest.h>

#include <QTest>

#include <cstdlib>

#include "controls/workgrid.h"
#include "mainwindow/common/mainglobals.h"
#include "mainwindow/common/statusnotice.h"
#include "resources/gui/rescodepanel.h"
#include "resources/pricedbport.h"
#include "resources/res_fixture.h"
#include "resources/rescopy.h"
#include "xbase/settings.h"

using namespace vyn;

namespace {

class ResPanelTest : public vyntest::ResFixture {
protected:
    void SetUp() override {
        ResFixture::SetUp();
        TVynTable& m = p1_->Table(TblMCode);
        AddRow(m, {{"F_CODE", "M001"},
                   {"F_CODE1", "M001"},
                   {"F_DES", "철근"},
                   {"F_MA1", "1200"},
                   {"F_MA2", "0"},
                   {"F_MA3", "1500.5"}});
        AddRow(m, {{"F_CODE", "M002"}, {"F_DES", "시멘트"}, {"F_SCODE", "123"}, {"F_MA2", "80"}});
        for (int i = 3; i <= 40; ++i)
            AddRow(m, {{"F_CODE", "M" + std::string(i < 10 ? "00" : "0") + std::to_string(i)},
                       {"F_DES", "자재"}});
        p1_->AcostMa = 3;
    }
    std::unique_ptr<TMCodePanel> Open(TProjInfo& p, int rows = 10) {
        auto panel = std::make_unique<TMCodePanel>(nullptr, rows);
        panel->resize(900, 420);
        panel->SetXA_Vyn(&p);
        panel->show();
        panel->OpenJob(3);
        return panel;
    }
    static std::string Cell(TResCodePanel& panel, ResColRole role, int row) {
        return panel.XGrid()->CellText(panel.GridCol(ResColumnIndex(ResKind::Material, role)), row);
    }
};

TEST_F(ResPanelTest, ShowsRowsStripAndPages) {
    auto panel = Open(*p1_);
    TVynGrid& g = *panel->XGrid();
    EXPECT_EQ(Cell(*panel, ResColRole::Code, 1), "M001");
    EXPECT_EQ(Cell(*panel, ResColRole::Letter, 1), "J");
    EXPECT_EQ(Cell(*panel, ResColRole::Letter, 2), "U");
    EXPECT_EQ(
        g.CellText(panel->GridCol(ResColumnIndex(ResKind::Material, ResColRole::Price, 2)), 1),
        "0"); // zero shown in the cell
    EXPECT_EQ(panel->PriceText(1, 0), "1,200");
    EXPECT_EQ(panel->PriceText(2, 0), ""); // ... and empty in the strip
    EXPECT_EQ(panel->PriceText(3, 0), "1,500.5");
    EXPECT_TRUE(panel->PriceRed(3));
    EXPECT_FALSE(panel->PriceRed(1));
    panel->ToggleRowSelection(2);
    if (const char* dir = std::getenv("VYN_SHOT_DIR"))
        panel->grab().save(QString::fromLatin1(dir) + "/mcodepanel.png");

    // Paging past the end shows the last record alone on row 1.
    g.SetRow(10);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(&g, Qt::Key_PageDown);
    EXPECT_EQ(Cell(*panel, ResColRole::Code, 1), "M040");
    EXPECT_EQ(Cell(*panel, ResColRole::Code, 2), "");
}

TEST_F(ResPanelTest, InsertTypeEnterAndEscOnAnAddedRow) {
    auto panel = Open(*p1_);
    TVynGrid& g = *panel->XGrid();
    panel->AddRecord();
    ASSERT_TRUE(g.EditorMode());
    EXPECT_EQ(g.Row(), 2);
    QTest::keyClicks(g.InplaceEditor(), "m100");
    QTest::keyClick(g.InplaceEditor(), Qt::Key_Return);
    EXPECT_FALSE(Read(p1_->Table(TblMCode), "M100").empty());
    EXPECT_EQ(Cell(*panel, ResColRole::Code, 2), "M100");

    panel->GotoKey("M001", 0, 1);
    g.SetRow(1);
    panel->AddRecord();
    ASSERT_TRUE(g.EditorMode());
    EXPECT_EQ(Cell(*panel, ResColRole::Code, 3), "M002"); // the rows below moved down
    QTest::keyClicks(g.InplaceEditor(), "m101");
    QTest::keyClick(g.InplaceEditor(), Qt::Key_Escape);
    EXPECT_TRUE(Read(p1_->Table(TblMCode), "M101").empty());
    EXPECT_EQ(Cell(*panel, ResColRole::Code, 2), "M002"); // the added row is gone
}

TEST_F(ResPanelTest, CopyKeepsItsKeysAndPastesIntoTheOtherProject) {
    auto from = Open(*p1_);
    from->ToggleRowSelection(1);
    from->CopySelection();
    from->ToggleRowSelection(2); // later selections do not change what is pasted
    vyn::SetMaterialConditionPort([](bool, CopyConditions& out) {
        out = CopyConditions{};
        return true;
    });
    auto to = Open(*p2_);
    to->PasteSelection();
    vyn::SetMaterialConditionPort({});
    EXPECT_FALSE(Read(p2_->Table(TblMCode), "M001").empty());
    EXPECT_TRUE(Read(p2_->Table(TblMCode), "M002").empty());
    EXPECT_EQ(Cell(*to, ResColRole::Code, 1), "M001");
}

TEST_F(ResPanelTest, DeleteWithNothingSelectedTakesTheCurrentRow) {
    xbase::EngineSettings().deleted = true; // as the program runs
    auto panel = Open(*p1_);
    panel->XGrid()->SetRow(2);
    msgs_.QueueAnswer(MsgButton::Yes);
    panel->DeleteRecord();
    EXPECT_TRUE(Read(p1_->Table(TblMCode), "M002").empty());
    EXPECT_TRUE(panel->TSelectList.items.empty());
    EXPECT_EQ(Cell(*panel, ResColRole::Code, 2), "M003");
    xbase::EngineSettings().deleted = false;
}

TEST_F(ResPanelTest, UnbuiltCommandsGiveTheNotice) {
    auto panel = Open(*p1_);
    panel->FindCode();
    EXPECT_EQ(StatusText(StatusPanelHint), NotReadyText("찾기"));
    panel->BulkUpdate(); // nothing selected
    EXPECT_EQ(msgs_.shown().back().text, "선택된 데이타가 없습니다.");
}

TEST_F(ResPanelTest, PriceDatabaseCommandsGoThroughThePort) {
    auto panel = Open(*p1_);
    panel->ToggleRowSelection(1);
    using Cmd = void (TResCodePanel::*)();
    const std::pair<Cmd, const char*> unfilled[] = {
        {&TResCodePanel::CallPriceDb, "DB호출"},
        {&TResCodePanel::BulkUpdate, "일괄갱신"},
        {&TResCodePanel::UpdateAppliedPrice, "적용단가갱신"},
        {&TResCodePanel::ShowMaterialBook, "자재조서"},
    };
    for (const auto& [cmd, caption] : unfilled) {
        SetStatusText(StatusPanelHint, "");
        (panel.get()->*cmd)();
        EXPECT_EQ(StatusText(StatusPanelHint), NotReadyText(caption)) << caption;
    }

    // Filled: each entry gets the project, the selection and the table; an
    // entry that changed rows has the window re-read.
    std::vector<std::string> calls;
    auto rename = [&](TProjInfo& p, const char* des) {
        TVynTable& t = p.Table(TblMCode);
        ASSERT_TRUE(SeekExact(t, FitBytes("M001", 12)));
        t.Data().PutString(t.Data().FieldIndex("F_DES"), des);
        ASSERT_TRUE(xbase::Done(t.Data().Commit()));
    };
    PriceDbPort port;
    port.materialDb = [&](TProjInfo& p, const KeyList& k, int mode) {
        calls.push_back("db " + p.Code + " " + TrimRight(k.items.at(0)) + " " +
                        std::to_string(mode));
        rename(p, "가격갱신");
        return true;
    };
    port.bulkUpdate = [&](TProjInfo&, const KeyList& k, int table) {
        calls.push_back("bulk " + std::to_string(k.items.size()) + " " + std::to_string(table));
        return false;
    };
    port.materialBook = [&](TProjInfo& p, uint32_t recNo) {
        calls.push_back("book " + std::to_string(recNo));
        rename(p, "조서");
        return true;
    };
    port.appliedPriceUpdate = [&](TProjInfo&, const KeyList&) {
        calls.push_back("applied");
        return false;
    };
    const PriceDbPort old = SetPriceDbPort(port);
    panel->CallPriceDb();
    EXPECT_EQ(Cell(*panel, ResColRole::Des, 1), "가격갱신");
    panel->BulkUpdate();
    panel->UpdateAppliedPrice();
    panel->XGrid()->SetRow(2);
    panel->ShowMaterialBook();
    EXPECT_EQ(Cell(*panel, ResColRole::Des, 1), "조서");
    SetPriceDbPort(old);
    EXPECT_EQ(calls, (std::vector<std::string>{"db P1 M001 0", "bulk 1 6", "applied", "book 2"}));
}

} // namespace
