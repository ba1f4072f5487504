// The item views of the bill panel and the work-unit report window, as a
// user sees them.
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include "borbow/gui/borview.h"
#include "borbow/gui/rptbor.h"
#include "calc/calcvars.h"
#include "calc/vqmacro.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/progress.h"
#include "core/systables.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "support/rptproject.h"
#include "support/shots.h"

using namespace vyn;
using vyntest::AddRows;

namespace {

class ItemViews : public ::testing::Test {
protected:
    void SetUp() override {
        old = SetMessageBackend(&msgs);
        std::filesystem::create_directories(WorkDir());
        p.project.DecPMa = 2;
        p.project.Dir = p.project.ProjPath;
        AddRows(p.Table(TblNCode2), {"F_CODE", "F_DES", "F_QUNIT", "F_LA", "F_MA", "F_EQ"},
                {{"A01", "00지구 도로공사", "식", "0", "0", "0"},
                 {"A02", "I.배수공", "식", "100", "200", "0"}});
        AddRows(p.Table(TblHCode2), {"F_CODE", "F_DES", "F_SIZE", "F_QUNIT", "F_LA", "F_TF"},
                {{"H001", "터파기", "토사", "M3", "150", "T"}});
        AddRows(p.Table(TblLCode), {"F_CODE", "F_DES", "F_QUNIT", "F_LA1"},
                {{"L001", "보통인부", "인", "1000"}});
        AddRows(p.Table(TblMCode), {"F_CODE", "F_DES", "F_SIZE", "F_QUNIT", "F_MA1"},
                {{"M002", "수입강재", "SS400", "$", "10"}});
        ASSERT_TRUE(CreateSanVarTable(p.project.ProjPath));
        TVynTable vars;
        ASSERT_TRUE(vars.OpenTable(p.project.ProjPath, "SANVAR.DBF", "CDX"));
        AddRows(vars, {"F_VAR", "F_TYPE", "F_FVALUE"}, {{"US2WON", "N", "1200"}});
    }
    void TearDown() override {
        MacroEngine().ClearVariables();
        GlobalVarList.clear();
        CalcErrorList.clear();
        SetMessageBackend(old);
    }
    void Results(bool bow, const vyntest::CaseRows& rows) {
        ASSERT_TRUE(CreateTableFromDef(p.project.ProjPath, bow ? "PROJBOW" : "PROJBOR", FoxDriver,
                                       TableDefinition(bow ? TableId::ProjBow : TableId::ProjBor)));
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(p.project.ProjPath, bow ? "PROJBOW.DBF" : "PROJBOR.DBF", "CDX"));
        AddRows(t, {"BM_CODE", "BM_CODE1", "BM_QTY"}, rows);
    }
    QString Cell(QTableWidget* g, int r, int c) {
        return g->item(r, c) ? g->item(r, c)->text() : QString();
    }
    int Row(QTableWidget* g, const QString& des) {
        for (int r = 0; r < g->rowCount(); ++r)
            if (Cell(g, r, 1) == des) return r;
        return -1;
    }
    vyntest::RptProject p;
    ScriptedMessages msgs;
    MessageBackend* old = nullptr;
};

// A dollar price counts in won (10 × 1200 × 3 = 36000); the lump sum is a
// line of the expense group; an item outside the results is named.
TEST_F(ItemViews, ResourceView) {
    {
        TFM_BorView none;
        EXPECT_FALSE(none.CheckBorView(p.project, "A01", "A01 x"));
        EXPECT_EQ(
            msgs.shown().back().text,
            "소요자원(BOR) 계산이 되지 않았습니다.\n\n소요자원(BOR) 계산을 먼저 실행하십시오.");
    }
    Results(false, {{"A01", "GL=L", "400"},
                    {"A01", "GM=M", "100"},
                    {"A01", "L001L=L", "2"},
                    {"A01", "M002M=M", "3"}});
    TFM_BorView missing;
    EXPECT_FALSE(missing.CheckBorView(p.project, "A02", "A02 x"));
    EXPECT_EQ(msgs.shown().back().text,
              "[A02는 소요자원(BOR) 계산에 포함되어 있지 않습니다.\n\n소요자원(BOR) 계산을 먼저 "
              "실행하십시오.");
    EXPECT_EQ(msgs.shown().back().kind, MsgKind::Warning);

    TFM_BorView view;
    ASSERT_TRUE(view.CheckBorView(p.project, "A01", "A01 00지구 도로공사 "));
    view.show();
    QTableWidget* g = view.C_Dbg_Bor;
    const int steel = Row(g, u"수입강재"_qs);
    ASSERT_GE(steel, 0) << g->rowCount();
    EXPECT_EQ(Cell(g, steel, 5), u"10"_qs);
    EXPECT_EQ(Cell(g, steel, 6), u"36,000"_qs);
    const int lump = Row(g, u"각종 Lump-Sum 금액"_qs);
    ASSERT_GE(lump, 0);
    EXPECT_EQ(Cell(g, lump, 4), u"1"_qs);
    EXPECT_EQ(Cell(g, lump, 6), u"500"_qs);
    EXPECT_EQ(Cell(g, lump + 1, 1), u"▶투입계약단가/경비합계◀"_qs);
    EXPECT_EQ(Cell(g, 0, 1), u"<계약단가/경비>"_qs);
    EXPECT_EQ(g->item(0, 1)->background().color(), QColor(Qt::yellow));
    EXPECT_EQ(view.C_Slb_Des->text(), u"A01 00지구 도로공사 "_qs);
    vyntest::SaveShot(view.grab(), u"borview.png"_qs);
    // Showing it again does not build it again.
    std::filesystem::remove(TablePath(WorkDir().string(), "BORCODE.DBF"));
    view.hide();
    view.show();
    EXPECT_EQ(g->rowCount() > 0, true);
    EXPECT_FALSE(std::filesystem::exists(TablePath(WorkDir().string(), "BORCODE.DBF")));
}

// The captions the shared progress window showed, in order.
class CaptionProgress : public ProgressBackend {
public:
    class View : public ProgressView {
    public:
        explicit View(std::vector<std::string>& captions) : captions_(captions) {}
        void SetCaption(const std::string& caption) override {
            if (captions_.empty() || captions_.back() != caption) captions_.push_back(caption);
        }
        void SetGauge(int, int) override {}
        bool Close() override { return true; }

    private:
        std::vector<std::string>& captions_;
    };
    std::unique_ptr<ProgressView> CreateSharedProgress() override {
        return std::make_unique<View>(captions);
    }
    std::unique_ptr<ProgressView> CreateSmallProgress() override {
        return std::make_unique<View>(captions);
    }
    std::unique_ptr<WaitView> CreateWaitMessage(const std::string&) override { return nullptr; }
    void PumpEvents() override {}
    std::vector<std::string> captions;
};

// Quantities of 0.21 and 0.37 (binary values just below) show whole, in a
// column wide enough for seven decimals; the moved rows are built under
// the second pass's caption.
TEST_F(ItemViews, QuantitiesShowWhole) {
    Results(false, {{"A01", "L001L=L", "0.21"},
                    {"A01", "L001L=M", "0.37"},
                    {"A01", "L002L=L", "1234.1234567"}});
    AddRows(p.Table(TblLCode), {"F_CODE", "F_DES", "F_QUNIT", "F_LA1"},
            {{"L002", "특별인부", "인", "100000"}});
    CaptionProgress progress;
    ProgressBackend* old = SetProgressBackend(&progress);
    TFM_BorView view;
    ASSERT_TRUE(view.CheckBorView(p.project, "A01", "A01 00지구 도로공사 "));
    view.show();
    SetProgressBackend(old);
    QTableWidget* g = view.C_Dbg_Bor;
    // Name, which of its lines (the moved one comes second), quantity, amount.
    struct Want {
        QString des;
        int nth;
        QString qty, amount;
    };
    for (const Want& w : {Want{u"보통인부"_qs, 0, u"0.21"_qs, u"210"_qs},
                          Want{u"보통인부"_qs, 1, u"0.37"_qs, u"370"_qs},
                          Want{u"특별인부"_qs, 0, u"1,234.1234567"_qs, u"123,412,345"_qs}}) {
        int r = -1;
        for (int seen = -1; seen < w.nth && ++r < g->rowCount();)
            if (Cell(g, r, 1) == w.des) ++seen;
        ASSERT_LT(r, g->rowCount()) << w.des.toStdString() << " " << w.nth;
        EXPECT_EQ(Cell(g, r, 4), w.qty);
        EXPECT_EQ(Cell(g, r, 6), w.amount);
    }
    // Every figure fits its column.
    for (int r = 0; r < g->rowCount(); ++r)
        for (int c : {4, 5, 6})
            EXPECT_LE(g->fontMetrics().horizontalAdvance(Cell(g, r, c)) + 6, g->columnWidth(c))
                << r << " " << c;
    EXPECT_FALSE(g->horizontalScrollBar()->isVisible()); // the window holds every column
    vyntest::SaveShot(view.grab(), u"borview-quantities.png"_qs);
    const std::vector<std::string> captions = {"BOR 기초정보를 작성중입니다.",
                                               "소요자원 보고서를 작성중입니다."};
    EXPECT_EQ(progress.captions, captions);
}

TEST_F(ItemViews, WorkUnitViewAndReportWindow) {
    {
        TFM_BowView none;
        EXPECT_FALSE(none.CheckBowView(p.project, "A01", "A01"));
        EXPECT_EQ(
            msgs.shown().back().text,
            "소요공종(BOW) 계산이 되지 않았습니다.\n\n소요공종(BOW) 계산을 먼저 실행하십시오.");
    }
    // Only BOR results: the BOW target dialog refuses.
    Results(false, {{"A01", "L001L=L", "1"}});
    {
        TFM_RptBow window(nullptr, {});
        TVynTable list;
        TFM_RptBorAdd add(&window);
        EXPECT_FALSE(add.PrepareBorAdd(p.project, list, "ADD", {}, true));
        EXPECT_EQ(msgs.shown().back().text, "BOW 계산이 되지 않았습니다.");
    }
    Results(true, {{"A01", "A02L", "1"}, {"A01", "H001L", "3"}, {"A01", "H001M", "1"}});
    TFM_BowView view;
    ASSERT_TRUE(view.CheckBowView(p.project, "A01", "A01 00지구 도로공사 "));
    view.show();
    QTableWidget* g = view.C_Dbg_Bor;
    const int dig = Row(g, u"터파기"_qs);
    ASSERT_GE(dig, 0);
    EXPECT_EQ(Cell(g, dig, 4), u"2"_qs); // the mean of 3 and 1
    EXPECT_EQ(Cell(g, dig, 6), u"300"_qs);
    EXPECT_EQ(Cell(g, 0, 1), u"BOW(Bill Of WORK-UNIT):공종물량집계"_qs);
    vyntest::SaveShot(view.grab(), u"bowview.png"_qs);

    std::string opened;
    TFM_RptBow window(nullptr, [&](const std::string& code) { opened = code; });
    msgs.QueueAnswer(MsgButton::No); // keep the stored results
    QTimer::singleShot(200, [] {
        if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    ASSERT_TRUE(window.CheckBowCalc(p.project, [](TProjInfo&) { return false; }));
    EXPECT_EQ(msgs.shown().back().text, "이미 계산된 Bow 데이터가 존재합니다. 갱신하시겠습니까?");
    window.FormShow();
    ASSERT_EQ(window.C_Dbg_Bor->rowCount(), 2);
    EXPECT_EQ(window.C_Dbg_Bor->item(0, 2)->text(), u"O"_qs);
    EXPECT_EQ(window.C_Dbg_Bor->horizontalHeaderItem(2)->text(), u"작   성"_qs);
    EXPECT_EQ(window.windowTitle(), u"공종물량 집계(Bill Of Work-Unit)  보고서"_qs);
    window.show();
    vyntest::SaveShot(window.grab(), u"rptbow.png"_qs);
    window.C_Sbt_ReportClick();
    EXPECT_EQ(opened, "RptC02");
    EXPECT_EQ(CurrentBorTarget(), "A01");
}

} // namespace
