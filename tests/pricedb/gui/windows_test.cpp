// The price-database call windows offscreen over a fixture project; each is
// grabbed to VYN_GRAB_DIR (when set) for a look.
#include "pricedb/catalogue_fixture.h"
#include "pricedb/gui/mabookwin.h"
#include "pricedb/gui/madbwin.h"
#include "pricedb/gui/sicodewin.h"

#include <QApplication>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include "controls/dbgrid.h"
#include "core/startup.h"
#include "pricedb/gui/dbwidgets.h"

using namespace vyn;
using vyntest::Cp949;
using vyntest::MpsEntryBytes;

namespace {

void Grab(QWidget& w, const char* name) {
    w.show();
    QApplication::processEvents();
    QPixmap p = w.grab();
    EXPECT_FALSE(p.isNull());
    if (const char* dir = std::getenv("VYN_GRAB_DIR"); dir && *dir)
        p.save(QString::fromUtf8(dir) + u'/' + QString::fromUtf8(name) + u".png"_qs);
}

class PriceDbCallWindows : public vyntest::CatalogueTest {
protected:
    TVynTable clas, cdmk;
    void SetUp() override {
        CatalogueTest::SetUp();
        if (HasFatalFailure()) return;
        RegisterMpsDb({{"M100001",
                        Cp949(u8"이형철근"),
                        "D10 SD400",
                        "TON",
                        "KG",
                        1000,
                        {{MpsEntryBytes('A', 'b', 101, 10), 500000},
                         {MpsEntryBytes('B', 'b', 102, 11), 520000}}},
                       {"M100002",
                        Cp949(u8"이형철근"),
                        "D13 SD400",
                        "TON",
                        "KG",
                        1000,
                        {{MpsEntryBytes('A', 'b', 103, 10), 510000}}}});
        const std::string sys = SyscomDir().string();
        ASSERT_TRUE(clas.OpenTable(sys, "MpsClas.DBF", "CDX"));
        ASSERT_TRUE(cdmk.OpenTable(sys, "MpsCdmk.DBF", "CDX"));
        vyntest::AddRow(clas, {{"F_CODE", "..10"}, {"F_DES", Cp949(u8"철강재")}});
        vyntest::AddRow(clas, {{"F_CODE", ".1010"},
                               {"F_DES", Cp949(u8"철근")},
                               {"F_FCODE", "M10000"},
                               {"F_TCODE", "M10099"}});
        vyntest::AddRow(cdmk, {{"F_CODE", "10000"}, {"F_DES", Cp949(u8"이형철근")}});
        Fill("SICODECLAS.DBF", {{{"F_CODE", "..01"}, {"F_DES", Cp949(u8"공통자재")}},
                                {{"F_CODE", ".0101"}, {"F_DES", Cp949(u8"골재")}}});
        Fill("SICODECDMK.DBF",
             {{{"F_ACODE", ".0101"}, {"F_DES", Cp949(u8"모래")}, {"F_CODE", "X1234567"}}});
        Fill("SICODE.DBF", {{{"F_CODE", "12345670001"},
                             {"F_DES", Cp949(u8"모래")},
                             {"F_SIZE", Cp949(u8"세척사")},
                             {"F_QUNIT", "M3"}}});
    }
};

TEST_F(PriceDbCallWindows, MaterialDbWithTreeGridAndBookStrip) {
    TFM_MaDb w;
    w.s.mpsClas = &clas;
    w.s.mpsCdmk = &cdmk;
    ASSERT_TRUE(w.InitMaterialDb(p, {}, false));
    EXPECT_EQ(w.C_Sgd_Class->rowCount(), 1);
    EXPECT_EQ(w.C_Sgd_Class->item(0, 0)->text(), u"."_qs + u"공통자재"_qs);
    Grab(w, "madb_classes");
    // The material tab: 철강재 => 철근 => 이형철근 opens the prices.
    w.PageControl1->setCurrentIndex(1);
    w.Change(0);
    w.Change(0);
    ASSERT_EQ(w.C_Sgd_Class->rowCount(), 1);
    EXPECT_EQ(w.C_Pnl_Path->text(), u"전체=>철강재=>철근"_qs);
    w.Change(0);
    ASSERT_EQ(w.Right->currentWidget(), w.C_Pnl_Cost);
    EXPECT_EQ(w.C_Lbl_Pc[0]->text(), u"500.000"_qs);
    EXPECT_EQ(w.C_Lbl_Pc[1]->text(), u"520.000"_qs);
    EXPECT_EQ(w.C_Lbl_P[0]->text(), u"10"_qs);
    EXPECT_EQ(w.C_Lbl_Juk->text(), u"500.000"_qs);
    EXPECT_FALSE(w.C_Pbl_Book[2]->isVisibleTo(&w));
    Grab(w, "madb_prices");
    w.C_Sbt_ChUnitClick(); // per trade unit
    EXPECT_EQ(w.C_Lbl_Pc[0]->text(), u"500,000.000"_qs);
    // Space marks and moves down (the strip follows); Esc clears the marks.
    TVQ_DBGrid* grid = w.CostGrid->Grid();
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(w.s.Selected().size(), 1u);
    EXPECT_EQ(w.C_Lbl_Pc[0]->text(), u"510,000.000"_qs);
    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_EQ(w.C_Lbl_Pc[0]->text(), u"500,000.000"_qs);
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_TRUE(w.s.Selected().empty());
    EXPECT_TRUE(w.isVisible());
}

TEST_F(PriceDbCallWindows, FacilityCodeCallLayoutsAndLabourWindow) {
    Fill("SICODE.DBF", {{{"F_CODE", "56900017172"},
                         {"F_DES", Cp949(u8"노무비")},
                         {"F_SIZE", Cp949(u8"보통인부")},
                         {"F_QUNIT", Cp949(u8"인")}}});
    Fill("SICODECDMK.DBF",
         {{{"F_ACODE", "E"}, {"F_DES", Cp949(u8"굴삭기")}, {"F_CODE", "X7777777"}}});
    {
        TFm_SICodecall w;
        ASSERT_TRUE(w.SetInit(p, {}, TblGCode));
        EXPECT_EQ(w.Layout, 1);
        EXPECT_EQ(w.StringGrid1->item(0, 0)->text(), u"."_qs + u"공통자재"_qs);
        w.OpenGroupRow(0); // 공통자재 => 골재
        ASSERT_EQ(w.StringGrid1->rowCount(), 1);
        w.OpenGroupRow(0);
        EXPECT_EQ(w.C_Pnl_Path->text(), u"전체=>공통자재=>골재"_qs);
        Grab(w, "sicode_groups");
        w.OpenGroupRow(0); // 모래: the codes 1234567 0000..9999
        EXPECT_EQ(w.Layout, 3);
        w.s.marks.Toggle("12345670001");
        Grab(w, "sicode_codes");
    }
    {
        TFm_SICodecall w;
        ASSERT_TRUE(w.SetInit(p, {}, TblECode2));
        EXPECT_EQ(w.Layout, 2);
        ASSERT_EQ(w.StringGrid1->rowCount(), 1);
        EXPECT_EQ(w.StringGrid1->item(0, 0)->text(), u"...굴삭기"_qs);
        Grab(w, "sicode_equipment");
    }
    TFm_LaDB l;
    ASSERT_TRUE(l.InitLabourDb(p, {}, false));
    EXPECT_EQ(msgs.texts().back(), Cp949(u8"프로젝트정보에 설정된 DB가 없습니다."));
    l.FormShow();
    EXPECT_FALSE(l.PageControl1->isTabEnabled(1));
    EXPECT_EQ(l.Panel2->text(), u"노임DB코드 :             "_qs);
    Grab(l, "ladb");
    TFM_ScodeLSearchResult r(
        &l, {{"56900017172", Cp949(u8"노무비"), Cp949(u8"보통인부"), Cp949(u8"인")}});
    r.Marks.Toggle("56900017172");
    Grab(r, "ladb_search");
}

TEST_F(PriceDbCallWindows, ComparisonSheetWithThreeSlots) {
    p.MaName3 = Cp949(u8"거래가격");
    p.MaCal11 = 2, p.MaCal12 = 1, p.MaCal13 = 3;
    p.MaCal2 = 0;
    AddTarget(TblMCode, {{"F_CODE", "100001"},
                         {"F_CODE2", "100001"},
                         {"F_SCODE", "5"},
                         {"F_SCODE1", "5"},
                         {"F_DES", Cp949(u8"이형철근")},
                         {"F_SIZE", "D10"},
                         {"F_QUNIT", "KG"},
                         {"F_MA1", "500"},
                         {"F_PGJY", Cp949(u8"가정/10")},
                         {"F_CS01", "500"},
                         {"F_PG01", "10"},
                         {"F_ID01", "Ab 1063"},
                         {"F_CS03", "700.5"},
                         {"F_PG03", "33"},
                         {"F_ID03", "Cc 1060"}});
    AddTarget(TblMCode, {{"F_CODE", "M2"}, {"F_DES", "B"}});
    TFM_MaBook w;
    {
        vyn::ScriptedMessages said;
        TProjInfo none;
        EXPECT_FALSE(w.SetInit(none, 0));
        EXPECT_EQ(said.texts(), std::vector<std::string>{Cp949(u8"설정된 DB가 없습니다.")});
    }
    ASSERT_TRUE(w.SetInit(p, 1)); // at the first material
    w.FormShow();
    EXPECT_EQ(w.windowTitle(), u"자재조서 【P1】"_qs);
    EXPECT_EQ(w.C_Lbl_T[0]->text(), u"(2)가격정보"_qs);
    EXPECT_EQ(w.C_Lbl_T[1]->text(), u"(1)물가정보"_qs);
    EXPECT_EQ(w.C_Lbl_T[2]->text(), u"(3)거래가격"_qs);
    EXPECT_FALSE(w.C_Pnl_Book[3]->isVisibleTo(&w));
    EXPECT_EQ(w.C_Lbl_Juk->text(), u"적용단가(중간값)"_qs);
    EXPECT_EQ(w.C_Pnl_IG[0]->text(), u"수수료포함"_qs);
    EXPECT_EQ(w.C_Pnl_ID[0]->text(), u"생산공장도"_qs);
    EXPECT_EQ(w.C_Pnl_IG[2]->text(), u"[대리점]"_qs);
    EXPECT_EQ(w.C_Pnl_CS[2]->text(), u"700.5"_qs);
    EXPECT_TRUE(w.C_Pnl_CS[1]->text().isEmpty()); // no price: the slot is blank
    EXPECT_EQ(w.C_Pnl_SubDsp->text(), u"[표준코드체계] [시설코드체계]"_qs);
    Grab(w, "mabook");
}

} // namespace
