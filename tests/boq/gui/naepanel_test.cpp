// The bill tree panel offscreen: a fixture project painted to an image, the
// position remembered across job switches and the memo editor seam.

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include "boq/boqfixture.h"
#include "boq/gui/naepanel.h"
#include "controls/fonts.h"
#include "controls/workgrid.h"
#include "core/catalogcreate.h"
#include "core/progressguard.h"
#include "core/userconfig.h"
#include "core/utils.h"
#include "panellayer/gui/panelfactory.h"
#include "panellayer/gui/vynpanel.h"
#include "panellayer/mainglobals.h"
#include "panellayer/statusnotice.h"
#include "platform/gui/qtext.h"
#include "support/testutil.h"
#include "xbase/settings.h"

using namespace vyn;
using boqtest::Item;
using boqtest::Line;

namespace {

// The memo editor as a fake: it counts the memos it was asked to load.
// Like the real one it is its own widget, owned by the panel through Qt.
struct FakeSan : QPlainTextEdit, TSanEditor {
    std::vector<uint32_t> loaded;
    explicit FakeSan(QWidget* parent) : QPlainTextEdit(parent) {}
    QWidget* Widget() override { return this; }
    QWidget* MemoEdit() override { return this; }
    void SetProject(TProjInfo*) override {}
    void LoadMemo(int, TProjInfo*, int, uint32_t recNo) override { loaded.push_back(recNo); }
    void InsertReference(const MemoReferenceSource&) override {}
    void InsertSpecialChar() override {}
    void ToggleAllScreen() override {}
    bool MemoHasFocus() const override { return false; }
    void FocusMemo() override {}
};

Line L(int seq, const char* child, const char* des, double ma0 = 0, double ma = 0, double qty = 0,
       const char* sos = "", const char* unit = "") {
    return {seq, child, des, ma0, 0, ma, 0, qty, sos, unit};
}

struct PanelFixture {
    vyntest::TempDir dir;
    TProjInfo proj;
    TUserConfig savedConfig = UserConfig;
    std::unique_ptr<TNaePanel> panel;

    explicit PanelFixture(int classNo, bool price) {
        xbase::EngineSettings().deleted = true;
        RecentList.clear();
        UserConfig.DspPrice = price;
        UserConfig.NSub = true;
        std::vector<Item> bill = {
            {"A10",
             "",
             {L(10, "M1", "CEMENT", 1500, 3000, 2, "", "M3"),
              L(20, "G", "LUMP SUM", 0, 500, 1, "*"), L(30, "", "text line")},
             3500,
             0,
             ""},
            {"A20", "", {L(10, "L1", "WORKER", 0, 0, 1)}, 0, 100, ""},
            {"A30", "", {}, 0, 0, ""},
        };
        EXPECT_TRUE(boqtest::MakeProject(proj, dir.str(), bill));
        proj.ClassNo = classNo;
        panel = std::make_unique<TNaePanel>(nullptr, 8);
        panel->XProj_No = 3;
        panel->SetXA_Vyn(&proj);
        panel->resize(1100, 420);
        panel->show();
        QApplication::processEvents();
    }
    ~PanelFixture() {
        panel.reset();
        UserConfig = savedConfig;
    }
    TVynGrid* Grid() { return panel->XGrid(); }
    QImage Grab() {
        QApplication::processEvents();
        QImage img = panel->grab().toImage();
        if (const char* d = std::getenv("VYN_GRAB_DIR"))
            img.save(QString::fromLocal8Bit(d) + "/naepanel_" +
                     QString::fromStdString(
                         testing::UnitTest::GetInstance()->current_test_info()->name()) +
                     ".png");
        return img;
    }
    // Pixels of a colour class inside a grid cell (optionally one half of it).
    template <class Pred> int Count(const QImage& img, int col, int row, Pred want, int half = 0) {
        QRect r = Grid()->CellRect(col, row);
        r.translate(Grid()->viewport()->mapTo(panel.get(), QPoint(0, 0)));
        if (half == 1) r.setBottom(r.top() + r.height() / 2 - 2);
        if (half == 2) r.setTop(r.top() + r.height() / 2 + 1);
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                if (want(img.pixelColor(x, y))) ++n;
            }
        return n;
    }
};

bool Red(const QColor& c) {
    return c.red() > 180 && c.green() < 130 && c.blue() < 130;
}
bool Yellow(const QColor& c) {
    return c.red() > 220 && c.green() > 220 && c.blue() < 80;
}
bool Dark(const QColor& c) {
    return c.red() < 90 && c.green() < 90 && c.blue() < 90;
}

} // namespace

TEST(NaePanel, PaintsMarksBandsAndCrosses) {
    PanelFixture f(/*classNo*/ 1, /*price*/ true);
    ListEdit(f.panel->TExpandedList, "ADD", PadCode("A10"));
    f.panel->OpenJob(0);
    TVynGrid* g = f.Grid();
    // Rows: A10, its three lines, A20, A30.
    ASSERT_EQ(f.panel->List()[1].Source, "FILE2");
    ASSERT_EQ(f.panel->List()[2].Seq, "10");
    ASSERT_EQ(f.panel->List()[5].Code.substr(0, 3), "A20");
    EXPECT_EQ(g->CellText(g->ColIndex(gcQty), 4), ""); // quantity 0 shown empty
    g->SetRow(6);
    EXPECT_EQ(f.panel->ScrollBarMaximum(), 3);
    EXPECT_EQ(f.panel->ScrollBarPosition(), 2); // A30, the third item
    const QImage img = f.Grab();
    const int name = g->ColIndex(gcName), ma = g->ColIndex(gcMa), sub = g->ColIndex(gcSubCode);
    EXPECT_GT(f.Count(img, 0, 0, Red), 3) << "slot mark";
    EXPECT_GT(f.Count(img, name, 1, Yellow), 100) << "band of the expanded item";
    EXPECT_EQ(f.Count(img, name, 5, Yellow), 0);
    EXPECT_EQ(f.Count(img, 0, 1, Red), 0) << "the first bill item has no cross";
    EXPECT_GT(f.Count(img, 0, 5, Red), 5) << "cross on a further bill item";
    EXPECT_GT(f.Count(img, sub, 3, Red), 5) << "cross on the lump sum";
    EXPECT_GT(f.Count(img, g->ColIndex(gcMark), 3, Red), 5) << "cross on */S";
    // Unit price over the amount, the amount in red.
    EXPECT_GT(f.Count(img, ma, 2, Red, 2), 5);
    EXPECT_EQ(f.Count(img, ma, 2, Red, 1), 0);
    // A text line shows no amounts.
    EXPECT_EQ(g->CellText(ma, 4), "0");
    EXPECT_EQ(f.Count(img, ma, 4, Dark), 0);
}

TEST(NaePanel, StatusLineAndPriceStrip) {
    PanelFixture f(0, false);
    ListEdit(f.panel->TExpandedList, "ADD", PadCode("A10"));
    f.panel->OpenJob(0);
    struct {
        int row;
        bool visible;
        std::string status;
        QString unitMa, amtMa;
    } cases[] = {
        {1, false, "", "", "3,500"},
        {2, true, "단위변환없음.  할증:0%", "1,500", "3,000"},
        {3, true, "  할증:0%", "0", "500"},
        {5, false, "", "", "0"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.row);
        f.Grid()->SetRow(c.row);
        EXPECT_EQ(f.panel->StatusLineVisible(), c.visible);
        if (c.visible) EXPECT_EQ(f.panel->StatusLineText(), QStringFromCp949(c.status));
        EXPECT_EQ(f.panel->PriceText(0, 0), c.unitMa);
        EXPECT_EQ(f.panel->PriceText(1, 0), c.amtMa);
        if (c.row == 2) f.Grab();
    }
    // Every caption and a twelve-digit figure with two decimals show whole: no
    // caption runs into its figure, no figure into the next caption, and both
    // lines fit the strip's height.
    const int wide =
        QFontMetrics(VynFont(9)).horizontalAdvance(QStringLiteral("999,999,999,999.99"));
    for (int line = 0; line < 2; ++line)
        for (int col = 0; col < 4; ++col) {
            SCOPED_TRACE(line * 10 + col);
            const QRect cap = f.panel->PriceCaptionRect(line, col);
            const QRect val = f.panel->PriceRect(line, col);
            EXPECT_LE(cap.right(), val.left());
            EXPECT_GE(val.width(), wide);
            EXPECT_GE(val.height(), QFontMetrics(VynFont(9)).height());
            if (col < 3) EXPECT_LT(val.right(), f.panel->PriceCaptionRect(line, col + 1).left());
        }
}

TEST(NaePanel, RemembersThePositionAcrossJobs) {
    PanelFixture f(0, false);
    f.panel->OpenJob(0);
    f.panel->GotoKey(DetailKey("A10", 20), 1, 3);
    ASSERT_EQ(f.Grid()->Row(), 3);
    f.panel->PanelHiding();
    EXPECT_EQ(f.panel->StartKey, PadCode("A10"));
    ASSERT_EQ(RecentList.size(), 1u);
    // The unit-price job is empty: hiding on a row without data records nothing.
    f.panel->OpenJob(1);
    EXPECT_EQ(f.panel->List()[1].Source, "");
    f.panel->PanelHiding();
    EXPECT_EQ(f.panel->StartKey, "");
    EXPECT_EQ(RecentList.size(), 1u);
    f.panel->OpenJob(0);
    EXPECT_EQ(f.Grid()->Row(), 3);
    EXPECT_EQ(f.panel->List()[3].Seq, "20");
    EXPECT_EQ(f.panel->HelpContext(), 30001);
    EXPECT_EQ(f.panel->List().size(), 8u + 2);
    // Equipment cost looks every child kind up in the base data.
    f.panel->OpenJob(2);
    EXPECT_EQ(f.panel->HelpContext(), 30003);
    EXPECT_EQ(f.panel->nFileM, TblJlme);
    EXPECT_EQ(f.panel->nFileL, TblJlme);
    EXPECT_EQ(f.panel->nFileG, TblJlme);
}

TEST(NaePanel, RowsFollowTheScreenWidth) {
    const int saved[] = {TreeRowFirst, TreeRowLast, CodeRowFirst, CodeRowLast};
    for (auto [width, rows] : {std::pair{1000, 18}, std::pair{1001, 24}}) {
        SetGridRowRanges(width);
        TNaePanel panel;
        EXPECT_EQ(panel.List().size(), size_t(rows) + 2) << width;
        EXPECT_EQ(panel.XGrid()->RowCount(), rows + 1) << width;
    }
    TreeRowFirst = saved[0];
    TreeRowLast = saved[1];
    CodeRowFirst = saved[2];
    CodeRowLast = saved[3];
}

TEST(NaePanel, MemoEditorSeam) {
    {
        PanelFixture f(0, false);
        f.panel->OpenJob(0);
        f.panel->OpenMemoEditor("CTRL+Q");
        EXPECT_EQ(StatusText(StatusPanelHint), NotReadyText("산출근거"));
    }
    FakeSan* fake = nullptr;
    SetSanEditorMaker([&](QWidget* parent) { return fake = new FakeSan(parent); });
    {
        PanelFixture f(0, false);
        ASSERT_NE(fake, nullptr);
        ListEdit(f.panel->TExpandedList, "ADD", PadCode("A10"));
        f.panel->OpenJob(0);
        ASSERT_FALSE(fake->loaded.empty());
        EXPECT_EQ(fake->loaded.back(), f.panel->List()[1].RecNo);
        // A key held down moves through the rows without loading memos.
        fake->loaded.clear();
        f.panel->SetKeyDown(true);
        f.Grid()->SetRow(2);
        f.Grid()->SetRow(3);
        EXPECT_TRUE(fake->loaded.empty());
        f.panel->SetKeyDown(false);
        ASSERT_EQ(fake->loaded.size(), 1u);
        EXPECT_EQ(fake->loaded[0], f.panel->List()[3].RecNo);
        // The memo gets the focus: the main window learns whose memo it is.
        HeadlessMainControls controls;
        MainControls* old = SetMainControls(&controls);
        std::string code, des;
        f.panel->OnSanEnter = [&](const std::string& c, const std::string& d) {
            code = c;
            des = d;
        };
        fake->OnSanEnter();
        EXPECT_FALSE(controls.sanEdit);
        EXPECT_EQ(code.substr(0, 13), PadCode("A10") + " ");
        EXPECT_EQ(des.substr(0, 6), "   20 ");
        // Unsaved changes lock the grid; saving frees it and reloads the memo.
        fake->OnSanModify(true, false);
        EXPECT_FALSE(f.panel->GridAreaEnabled());
        fake->loaded.clear();
        fake->OnSanModify(false, false);
        EXPECT_TRUE(f.panel->GridAreaEnabled());
        // A window without a project disables the whole panel: that is no
        // unsaved memo, or the first project opened could not be shown.
        f.panel->Widget()->setEnabled(false);
        EXPECT_TRUE(f.panel->GridAreaEnabled());
        f.panel->Widget()->setEnabled(true);
        EXPECT_TRUE(controls.sanEdit);
        ASSERT_EQ(fake->loaded.size(), 1u);
        SetMainControls(old);
        // Full screen and back.
        f.panel->SetSanFullScreen(true);
        EXPECT_FALSE(f.Grid()->isVisible());
        f.panel->SetSanFullScreen(false);
        EXPECT_TRUE(f.Grid()->isVisible());
    }
    SetSanEditorMaker({});
}

// The work window makes its bill panel through the registered maker and
// shows a project's three jobs in it.
TEST(NaePanel, WorkWindowShowsTheThreeJobs) {
    vyntest::TempDir dir;
    xbase::EngineSettings().deleted = true;
    ASSERT_TRUE(CreateProjectSlots());
    TProjInfo* p = ProjSlot(1);
    ASSERT_TRUE(CreateProjectTables(dir.str(), FoxDriver));
    ASSERT_TRUE(boqtest::WriteJob(dir.str(), TblNCode1, TblNCode2, {{"A10", "", {}, 0, 0, ""}}));
    ASSERT_TRUE(boqtest::WriteJob(dir.str(), TblHCode1, TblHCode2, {{"H10", "", {}, 0, 0, "Y"}}));
    ASSERT_TRUE(boqtest::WriteJob(dir.str(), TblECode1, TblECode2, {{"E10", "", {}, 0, 0, "Y"}}));
    p->Code = "TEST";
    p->SetProjPath(dir.str());
    ASSERT_TRUE(p->Open(true));
    OpenProjectCount = 1;
    RegisterNaePanel();
    {
        TVynPanel window;
        window.resize(1000, 500);
        window.show();
        auto* nae = dynamic_cast<TNaePanel*>(window.NaePanel);
        ASSERT_NE(nae, nullptr);
        for (auto [job, code] : {std::pair{0, "A10"}, std::pair{1, "H10"}, std::pair{2, "E10"}}) {
            ASSERT_TRUE(window.ShowJob(1, job));
            EXPECT_EQ(nae->nClass, job);
            EXPECT_EQ(Trim(nae->List()[1].Code), code) << job;
            EXPECT_TRUE(nae->isVisible());
        }
    }
    SetPanelFactory(PanelKind::Nae, {});
    OpenProjectCount = 0;
    FreeProjectSlots();
}
