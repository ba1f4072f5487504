// The premium statement window driven offscreen: the rate tree over the
// rate tables, a percentage edited in cell-edit mode with its cascade, the
// letters filtered out while typing, Esc closing the window, and the
// recalculation the premium bill report asks of the open window.

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <gtest/gtest.h>

#include <filesystem>

#include "calc/projectrows.h"
#include "controls/grid.h"
#include "controls/workgrid.h"
#include "core/codescheme.h"
#include "core/progress.h"
#include "core/projservices.h"
#include "core/utils.h"
#include "costsummary/gui/rptrate.h"
#include "panellayer/mainglobals.h"
#include "panellayer/rowwindow.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "support/shots.h"
#include "xbase/settings.h"

using namespace vyn;
using namespace vyntest;

namespace {

QString U(const char8_t* s) {
    return QString::fromUtf8(reinterpret_cast<const char*>(s));
}

class RateWindowTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        p.Code = "P01";
        std::filesystem::create_directories(WorkDir());
        keep = xbase::EngineSettings().deleted;
        xbase::EngineSettings().deleted = true;
        for (const char* code : {"A001", "B001"})
            Add(TblNCode2, {T("F_CODE", code), T("F_DES", Cp(u8"공종 ") + code), N("F_QQTY", 1)});
        Add(TblNCode1,
            {T("F_CODE", "A001"), N("F_SEQ", 10), T("F_CODE1", "H001"), T("F_DES", Cp(u8"터파기")),
             N("F_QQTY", 2), N("F_QINC", 100), N("F_LA0", 100), N("F_MA0", 200)});
        Add(TblNCode1, {T("F_CODE", "A001"), N("F_SEQ", 20), T("F_CODE1", "B001"),
                        T("F_DES", Cp(u8"철근콘크리트")), N("F_QQTY", 1), N("F_QINC", 100),
                        N("F_TMOD", 100), N("F_TQTY", 100), N("F_QVAL", 100)});
        Add(TblNCode1, {T("F_CODE", "A001"), N("F_SEQ", 30), T("F_DES", Cp(u8"참고"))});
        Add(TblNCode1,
            {T("F_CODE", "B001"), N("F_SEQ", 10), T("F_CODE1", "L001"),
             T("F_DES", Cp(u8"보통인부")), N("F_QQTY", 1), N("F_QINC", 100), N("F_LA0", 50)});
    }
    void TearDown() override {
        xbase::EngineSettings().deleted = keep;
        ProjectTest::TearDown();
    }
    // Edits a percentage cell of the panel as a user does.
    void Edit(TRatePanel& panel, int row, GridSlot slot, const QString& typed) {
        TVynGrid* g = panel.XGrid();
        g->SetRow(row);
        g->SetCol(g->ColIndex(slot));
        g->SetEditorMode(true);
        ASSERT_TRUE(g->EditorMode());
        QLineEdit* ed = g->InplaceEditor();
        ASSERT_NE(ed, nullptr);
        ed->setText(typed);
        g->HideEditor();
    }
    TempHome home;
    ScriptedMessages msgs;
    bool keep = false;
};

TEST_F(RateWindowTest, TreeEditingAndRecalculation) {
    std::vector<std::string> printed;
    TFM_RptRate w(nullptr, [&](const std::string& c) { printed.push_back(c); });
    ASSERT_TRUE(w.OpenRateTables(p, dir.str()));
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.windowTitle(), U(u8"할증내역서[P01]"));
    EXPECT_EQ(w.RateField(0)->text(), QStringLiteral("100.0000"));
    TRatePanel& panel = *w.Panel();
    TComNaeModel& m = panel.Model();
    EXPECT_EQ(m.KindOf(1), JibRowKind::List);
    EXPECT_EQ(m.Row(1).ExpandMark, "+");
    EXPECT_EQ(m.KindOf(3), JibRowKind::Empty);

    // Expanding A001 shows its three rate lines; the text line has no percentages.
    panel.XGrid()->SetRow(1);
    panel.ToggleRow();
    EXPECT_EQ(m.Row(1).ExpandMark, "-");
    ASSERT_EQ(m.KindOf(2), JibRowKind::Line);
    EXPECT_EQ(panel.RateText(2, RatePart::Ma), "100.0000");
    EXPECT_EQ(panel.RateText(4, RatePart::Ma), "");
    EXPECT_EQ(panel.XGrid()->Cells(panel.XGrid()->ColIndex(gcCode), 2), QStringLiteral("10"));

    // Cell-edit mode: only the percentage cells of lines open.
    panel.EditRecord();
    EXPECT_FALSE(panel.RowSelect());
    Edit(panel, 2, gcMaRate, QStringLiteral("50"));
    EXPECT_EQ(panel.RateText(2, RatePart::Ma), "50.0000");
    // Typing filters letters out at once.
    {
        TVynGrid* g = panel.XGrid();
        g->SetRow(2);
        g->SetCol(g->ColIndex(gcLaRate));
        g->SetEditorMode(true);
        QLineEdit* ed = g->InplaceEditor();
        ASSERT_NE(ed, nullptr);
        ed->setText(QString());
        for (QChar c : QStringLiteral("1a2.5.")) {
            ed->insert(QString(c));
            emit ed->textEdited(ed->text());
        }
        EXPECT_EQ(ed->text(), QStringLiteral("12.5"));
        g->HideEditor();
        EXPECT_EQ(panel.RateText(2, RatePart::La), "12.5000");
    }
    // A sub-item line at 110 removes the sub-item from the tree.
    Edit(panel, 3, gcLaRate, QStringLiteral("110"));
    EXPECT_EQ(w.Tables().RateItems.Data().Count(), 1u);
    panel.ToggleMode();
    panel.CollapseAll();
    EXPECT_EQ(m.KindOf(2), JibRowKind::Empty);

    // The report asks the open window for the copy.
    ASSERT_EQ(CurrentRateWindow(), &w);
    w.RateField(1)->setText(QStringLiteral("200"));
    ASSERT_TRUE(w.f_24calc());
    TVynTable& nae = w.Tables().WorkLines;
    ASSERT_TRUE(nae.Engine().Seek("A001           10", false));
    EXPECT_DOUBLE_EQ(nae.Data().GetDouble("F_TQTY"), 100); // 200 x 50 %
    EXPECT_DOUBLE_EQ(nae.Data().GetDouble("F_TMOD"), 25);  // 100 x 12.5 % x 200 %
    ASSERT_TRUE(nae.Engine().Seek("B001           10", false));
    EXPECT_DOUBLE_EQ(nae.Data().GetDouble("F_TMOD"), 110); // 50 x 110 % x 200 %

    w.Print();
    EXPECT_EQ(printed, std::vector<std::string>{"RptB08"});
    panel.ExpandAll();
    SaveShot(w.grab(), QStringLiteral("premium.png"));

    // Esc in row-select mode closes the window.
    int key = Qt::Key_Escape;
    EXPECT_TRUE(panel.GridKeyDown(key, Qt::NoModifier));
    EXPECT_FALSE(w.isVisible());
}

TEST_F(RateWindowTest, ReinitialiseAskedFirst) {
    TFM_RptRate w(nullptr, {});
    ASSERT_TRUE(w.OpenRateTables(p, dir.str()));
    TVynTable& l = w.Tables().RateLines;
    ASSERT_TRUE(l.Engine().Seek("A001           10", false));
    ASSERT_TRUE(CommitRate(l, w.Tables().RateItems, l.RecNo(), RatePart::Eq, "7"));
    msgs.QueueAnswer(MsgButton::No);
    w.C_Sbt_InitClick();
    ASSERT_TRUE(l.Engine().Seek("A001           10", false));
    EXPECT_DOUBLE_EQ(l.Data().GetDouble("F_EQ"), 7);
    msgs.QueueAnswer(MsgButton::Yes);
    w.C_Sbt_InitClick();
    ASSERT_TRUE(w.Tables().RateLines.Engine().Seek("A001           10", false));
    EXPECT_DOUBLE_EQ(w.Tables().RateLines.Data().GetDouble("F_EQ"), 100);
    EXPECT_EQ(msgs.shown().back().text, "이전 데이타는 모두 무시됩니다.\n\n진행하시겠습니까?");
    // The popup holds the commands in order; "초기화" without a key.
    const auto actions = w.PopupMenu()->actions();
    ASSERT_EQ(actions.size(), 11);
    EXPECT_EQ(actions.back()->text(), U(u8"초기화"));
    EXPECT_TRUE(actions.back()->shortcut().isEmpty());
}

// The shared progress window's captions, as ExpandAll steps them.
struct CaptionRecorder : ProgressBackend {
    struct View : ProgressView {
        std::vector<std::string>* out;
        void SetCaption(const std::string& c) override { out->push_back(c); }
        void SetGauge(int, int) override {}
        bool Close() override { return true; }
    };
    std::vector<std::string> captions;
    std::unique_ptr<ProgressView> CreateSharedProgress() override {
        auto v = std::make_unique<View>();
        v->out = &captions;
        return v;
    }
    std::unique_ptr<ProgressView> CreateSmallProgress() override { return nullptr; }
    std::unique_ptr<WaitView> CreateWaitMessage(const std::string&) override { return nullptr; }
    void PumpEvents() override {}
};

// The panel takes the program's window size, leaves recent positions when a
// row is toggled and when it hides, expands everything under the progress
// window, and opens the editor again on a refused percentage.
TEST_F(RateWindowTest, RowsRecentPositionsExpandAllAndRefusal) {
    const int savedRows = TreeRowLast;
    TreeRowLast = 24;
    RecentList.clear();
    TFM_RptRate w(nullptr, {});
    ASSERT_TRUE(w.OpenRateTables(p, dir.str()));
    w.show();
    QApplication::processEvents();
    TRatePanel& panel = *w.Panel();
    EXPECT_EQ(panel.Model().WindowRows(), 24);
    TreeRowLast = savedRows;

    panel.XGrid()->SetRow(1);
    panel.ToggleRow();
    ASSERT_EQ(RecentList.size(), 1u);
    EXPECT_EQ(RecentList.back().substr(4, 1), "0"); // the bill's class
    EXPECT_EQ(Trim(RecentList.back().substr(6, 12)), "A001");

    CaptionRecorder recorder;
    ProgressBackend* old = SetProgressBackend(&recorder);
    panel.ExpandAll();
    SetProgressBackend(old);
    EXPECT_EQ(recorder.captions,
              (std::vector<std::string>{"모든 내역을 펼치고 있습니다.",
                                        "[" + PadCode("A001") + "]를 펼치고 있습니다.",
                                        "[" + PadCode("B001") + "]를 펼치고 있습니다."}));
    EXPECT_EQ(panel.Model().Row(1).ExpandMark, "-");

    panel.EditRecord();
    Edit(panel, 2, gcMaRate, QStringLiteral("1x"));
    EXPECT_EQ(msgs.shown().back().text, "입력[1x]이 잘못되어 습니다.");
    QApplication::processEvents();
    TVynGrid* g = panel.XGrid();
    ASSERT_TRUE(g->EditorMode());
    EXPECT_EQ(g->Row(), 2);
    EXPECT_EQ(g->InplaceEditor()->text(), QStringLiteral("1x"));
    g->InplaceEditor()->setText(QStringLiteral("40"));
    g->HideEditor();
    EXPECT_EQ(panel.RateText(2, RatePart::Ma), "40.0000");

    panel.ToggleMode();
    RecentList.clear();
    w.close();
    ASSERT_EQ(RecentList.size(), 1u); // the top row on hiding
    EXPECT_EQ(Trim(RecentList.back().substr(6, 12)), "A001");
}

} // namespace
