// The price-database call windows offscreen over a fixture project; each is
// grabbed to VYN_GRAB_DIR (when set) for a look.
#include "pricedb/catalogue_fixture.h"
#include "pricedb/gui/mabookwin.h"
#include "pricedb/gui/madbwin.h"
#include "pricedb/gui/sicodewin.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

#include "controls/bytelimitedit.h"
#include "controls/dbgrid.h"
#include "core/gui/uihelpers.h"
#include "core/startup.h"
#include "core/userconfig.h"
#include "panellayer/findexpr.h"
#include "panellayer/gui/smallfindwin.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "pricedb/gui/dbwidgets.h"
#include "pricedb/gui/modal_fixture.h"

using namespace vyn;
using vyntest::AnswerFindWord;
using vyntest::Cp949;
using vyntest::MpsEntryBytes;
using vyntest::WhenShown;

namespace {

// Shows the window, lets the pending layout and paint events run, then checks that the picture
// taken is not null, so a window that cannot be drawn fails even when nothing is written to disk.
// The window stays shown afterwards, and later steps in the tests go on using it.
void Grab(QWidget& w, const char* name) {
    w.show();
    QApplication::processEvents();
    QPixmap p = w.grab();
    EXPECT_FALSE(p.isNull());
    // An empty VYN_GRAB_DIR counts as unset; otherwise the path would become "/name.png" at the
    // root.
    if (const char* dir = std::getenv("VYN_GRAB_DIR"); dir && *dir)
        p.save(QString::fromUtf8(dir) + u'/' + QString::fromUtf8(name) + u".png"_qs);
}

// Stands in for the find dialog: records the kind and reports a record and
// found codes.
struct FakeFindDialog {
    std::string kind;
    // Member initialisers run before the constructor body, so this keeps the real hook before the
    // body replaces it. The destructor depends on that order.
    decltype(RunFindDialog) saved = RunFindDialog;
    FakeFindDialog(uint32_t recno, std::vector<std::string> found) {
        // The lambda captures this to write kind, so the object has to stay where it was made and
        // outlive each find made through the hook. recno and found are captured by value because
        // the parameters are gone once the constructor returns.
        RunFindDialog = [this, recno, found](QWidget*, const std::string& k, TProjInfo*,
                                             std::vector<std::string>& keys) {
            kind = k;
            // Codes are added behind those the caller already passed in; nothing is cleared.
            keys.insert(keys.end(), found.begin(), found.end());
            // The result goes back through the two globals as well as through keys: a record
            // number of 2 sets FindDone to true and FindRecNo to 2, while 0 stands for a dialog
            // that found no record.
            FindDone = recno != 0, FindRecNo = recno;
            return true;
        };
    }
    // The hook is global, so it is put back here; a test that keeps the fake in an inner block
    // gets the former dialog again for its next find.
    ~FakeFindDialog() { RunFindDialog = saved; }
};

QString Title(TVQ_DBGrid* g, int column) {
    return g->model()->headerData(column, Qt::Horizontal).toString();
}
// A title counts as marked when the model supplies some background for it; the colour itself is
// not compared.
bool TitleMarked(TVQ_DBGrid* g, int column) {
    return g->model()->headerData(column, Qt::Horizontal, Qt::BackgroundRole).isValid();
}

// Adds two materials with prices, a class tree leading to them and one facility code to the
// catalogue fixture. The windows get the class tables by address, and as fixture members these
// outlive the windows, which are locals of the test bodies.
class PriceDbCallWindows : public vyntest::CatalogueTest {
protected:
    TVynTable clas, cdmk;
    void SetUp() override {
        CatalogueTest::SetUp();
        // A failed assertion in the base SetUp returns only from that function, so it has to be
        // looked for here before anything builds on its tables.
        if (HasFatalFailure()) return;
        // Prices are held per TON, with KG as the other unit and 1000 between them: 500000 per TON
        // shows as 500.000 per KG. M100001 has prices from two books, M100002 from one, so moving
        // between the rows visibly changes the strip.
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
        // The range M10000 to M10099 is compared with the start of a material code: M100001 begins
        // with M10000 and falls inside. The row 10000 below names that group without the leading
        // M.
        vyntest::AddRow(clas, {{"F_CODE", ".1010"},
                               {"F_DES", Cp949(u8"철근")},
                               {"F_FCODE", "M10000"},
                               {"F_TCODE", "M10099"}});
        vyntest::AddRow(cdmk, {{"F_CODE", "10000"}, {"F_DES", Cp949(u8"이형철근")}});
        FillFacilityGroups();
        // The eleven digits are a seven-digit class, 1234567, followed by the number 0001 within
        // it; the facility test walks down to this class.
        Fill("SICODE.DBF", {{{"F_CODE", "12345670001"},
                             {"F_DES", Cp949(u8"모래")},
                             {"F_SIZE", Cp949(u8"세척사")},
                             {"F_QUNIT", "M3"}}});
    }
};

TEST_F(PriceDbCallWindows, MaterialDbWithTreeGridAndBookStrip) {
    TFM_MaDb w;
    // The class tables are handed to the session before InitMaterialDb, so that they are in place
    // when it sets the window up.
    w.s.mpsClas = &clas;
    w.s.mpsCdmk = &cdmk;
    ASSERT_TRUE(w.InitMaterialDb(p, {}, false));
    EXPECT_EQ(w.C_Sgd_Class->rowCount(), 1);
    EXPECT_EQ(w.C_Sgd_Class->item(0, 0)->text(), u"."_qs + u"공통자재"_qs);
    Grab(w, "madb_classes");
    // The material tab: 철강재 => 철근 => 이형철근 opens the prices.
    w.PageControl1->setCurrentIndex(1);
    // Change(0) goes into the first row of the list. Two calls walk down to 철근, which the path
    // label confirms, and the third has no further class to list and switches the right side to
    // the price panel.
    w.Change(0);
    w.Change(0);
    ASSERT_EQ(w.C_Sgd_Class->rowCount(), 1);
    EXPECT_EQ(w.C_Pnl_Path->text(), u"전체=>철강재=>철근"_qs);
    w.Change(0);
    ASSERT_EQ(w.Right->currentWidget(), w.C_Pnl_Cost);
    // Per KG at first: 500000 / 1000 gives 500.000 for the first book and 520000 / 1000 gives
    // 520.000 for the second.
    EXPECT_EQ(w.C_Lbl_Pc[0]->text(), u"500.000"_qs);
    EXPECT_EQ(w.C_Lbl_Pc[1]->text(), u"520.000"_qs);
    EXPECT_EQ(w.C_Lbl_P[0]->text(), u"10"_qs);
    EXPECT_EQ(w.C_Lbl_Juk->text(), u"500.000"_qs);
    // isVisibleTo asks whether the panel would show if the window did, so the answer does not
    // depend on the state of the window itself.
    EXPECT_FALSE(w.C_Pbl_Book[2]->isVisibleTo(&w));
    TVQ_DBGrid* cost = w.CostGrid->Grid();
    ASSERT_EQ(Title(cost, 3), u"견적단위"_qs);
    // The marked title tells which unit the prices are in: column 3 while they are per KG, column
    // 4 once the unit button has switched them to TON.
    EXPECT_TRUE(TitleMarked(cost, 3));
    EXPECT_FALSE(TitleMarked(cost, 4));
    EXPECT_TRUE(TitleMarked(w.SiGrid->Grid(), 3)); // the facility grid: 거래단위 alone
    Grab(w, "madb_prices");
    w.C_Sbt_ChUnitClick(); // per trade unit
    // The same stored 500000, now without the division by 1000.
    EXPECT_EQ(w.C_Lbl_Pc[0]->text(), u"500,000.000"_qs);
    EXPECT_FALSE(TitleMarked(cost, 3));
    EXPECT_TRUE(TitleMarked(cost, 4));
    Grab(w, "madb_prices_trade_unit");
    // Space marks and moves down (the strip follows); Esc clears the marks.
    TVQ_DBGrid* grid = w.CostGrid->Grid();
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Space);
    // Space marks the first row and goes on to the second, hence one selected code and the price
    // of M100002, 510,000. Up then brings back the 500,000 of M100001, and Escape has to empty the
    // selection without closing the window.
    EXPECT_EQ(w.s.Selected().size(), 1u);
    EXPECT_EQ(w.C_Lbl_Pc[0]->text(), u"510,000.000"_qs);
    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_EQ(w.C_Lbl_Pc[0]->text(), u"500,000.000"_qs);
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_TRUE(w.s.Selected().empty());
    EXPECT_TRUE(w.isVisible());
    // The red bar stands before a marked code and leaves its characters
    // whole: the marked cell is the plain one moved right by the bar.
    {
        const QModelIndex at = grid->model()->index(0, 0);
        // Draws the first cell through the grid's own delegate into an image. It is called twice
        // with the same options, so whatever differs between the two pictures comes from the mark
        // alone.
        auto paint = [&] {
            QImage image(240, 24, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            QStyleOptionViewItem opt;
            opt.initFrom(grid);
            opt.rect = image.rect();
            // A focus frame or selection background would recolour the cell and spoil the pixel
            // comparison.
            opt.state &= ~(QStyle::State_HasFocus | QStyle::State_Selected);
            grid->itemDelegateForColumn(0)->paint(&painter, opt, at);
            return image;
        };
        const QImage plain = paint();
        // The selection holds codes as CP949 bytes while the model returns a QString, so the text
        // is converted before it is added.
        w.s.AddSelect(Cp949FromQString(at.data().toString()));
        const QImage marked = paint();
        w.s.ClearSelection();
        // Row 12 is the middle of the 24-pixel image, and column 0 lies within the bar.
        EXPECT_EQ(marked.pixelColor(0, 12), QColor(Qt::red));
        // The bar shifts the cell by 5 pixels: columns 5 to 204 of the marked picture must equal
        // columns 0 to 199 of the plain one. A bar painted over the text would break this
        // equality.
        EXPECT_EQ(marked.copy(5, 0, 200, 24), plain.copy(0, 0, 200, 24));
    }
    // The find prompt: a word with quotes finds nothing and breaks nothing.
    AnswerFindWord(u"철\"'근"_qs);
    w.Search();
    // A find with hits hands the keys to the found classes: Enter opens one.
    InstallWindowFocusReturn(qApp); // as the program runs
    w.show();
    QApplication::setActiveWindow(&w);
    // Focus starts on the tree, so that the checks after the search show it was really moved.
    w.C_Trv_Class->setFocus();
    // The answer is arranged before Search, because Search does not return until its prompt has
    // been answered.
    AnswerFindWord(u"이형"_qs);
    w.Search();
    // Gives focus changes that were queued while the prompt closed several rounds to take effect
    // before the focus widget is read.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_NE(w.Right->currentWidget(), w.C_Pnl_Cost);
    ASSERT_EQ(w.C_Sgd_Class->rowCount(), 1);
    EXPECT_TRUE(w.C_Sgd_Class->horizontalHeaderItem(0)->text().contains(u"[이형]"_qs));
    // The key goes to whichever widget holds the focus, not to a grid chosen by the test, so this
    // passes only if the search left the focus where Enter opens the found class.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(w.Right->currentWidget(), w.C_Pnl_Cost);
}

// An update over two targets by Enter in the grid: each press writes the
// target and the window moves on to the next one, its row highlighted and its
// prices in the strip. The unit question cancelled on the last target leaves
// the window open; Alt+X then still reports the change, so that the material
// panel reloads.
TEST_F(PriceDbCallWindows, UpdateFollowsEachTargetAndClosingReportsTheChange) {
    // The units decide whether a question comes up. KG is one of the units of M100001, so its
    // price is taken directly; XX is neither TON nor KG, so the second target needs the unit
    // question.
    AddTarget(TblMCode, {{"F_CODE", "M100001"}, {"F_DES", "A"}, {"F_QUNIT", "KG"}});
    AddTarget(TblMCode, {{"F_CODE", "M100002"}, {"F_DES", "B"}, {"F_QUNIT", "XX"}});
    // Answers the question that comes up when the window is opened with target codes; with Yes it
    // starts in update mode, which is asserted below.
    msgs.QueueAnswer(MsgButton::Yes);
    cond = {};
    cond.UP1 = true;
    condContinue = true;
    TFM_MaDb w;
    w.s.mpsClas = &clas;
    w.s.mpsCdmk = &cdmk;
    ASSERT_TRUE(w.InitMaterialDb(p, {"M100001", "M100002"}, false));
    ASSERT_TRUE(w.s.updateMode);
    w.show();
    QApplication::processEvents();
    TVQ_DBGrid* grid = w.CostGrid->Grid();
    ASSERT_EQ(w.Right->currentWidget(), w.C_Pnl_Cost);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(w.C_Lbl_Pc[0]->text(), u"500.000"_qs);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(w.s.targets[0].status, Cp949(u8"갱신"));
    // 500000 per TON over 1000 gives the 500 written for a target measured in KG.
    EXPECT_EQ(Num(TblMCode, "M100001", "F_MA1"), 500);
    // targetIndex counts from one while targets and the grid rows count from zero: after the first
    // press it is 2, which is targets[1] and row 1.
    ASSERT_EQ(w.s.targetIndex, 2);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(w.C_Lbl_Pc[0]->text(), u"510.000"_qs);
    units.answer = std::nullopt; // the unit question cancelled
    QTest::keyClick(grid, Qt::Key_Return);
    // One question in all: the first target was written without asking, and only the XX unit of
    // the second brought it up.
    EXPECT_EQ(units.asked.size(), 1u);
    EXPECT_TRUE(w.isVisible());
    QTest::keyClick(grid, Qt::Key_X, Qt::AltModifier);
    EXPECT_FALSE(w.isVisible());
    // The cancelled second target does not take back the first one, which was already written.
    EXPECT_TRUE(w.Changed());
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
        // Each call opens the first row one level further down. The third passes from groups to
        // single codes, and the layout changes from 1 to 3.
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
    // From the bill panel (table 5): the equipment groups alone.
    WhenShown<TFm_SICodecall>([](TFm_SICodecall& w) {
        EXPECT_EQ(w.Layout, 2);
        EXPECT_EQ(w.StringGrid1->rowCount(), 1);
        // item returns null for a row that is not there, so an empty list has to fail the count
        // above and not crash on the text.
        if (w.StringGrid1->rowCount() == 1)
            EXPECT_EQ(w.StringGrid1->item(0, 0)->text(), u"...굴삭기"_qs);
        Grab(w, "sicode_bill");
        w.reject();
    });
    EXPECT_FALSE(ShowSICodeCall(nullptr, p, {}, TblECode2));
    // From the equipment window (table 12): the tree with the heavy-equipment class.
    WhenShown<TFm_SICodecall>([](TFm_SICodecall& w) {
        EXPECT_EQ(w.Layout, 1);
        // The heavy-equipment class is looked for in the last row, behind the ordinary groups.
        EXPECT_EQ(w.StringGrid1->item(w.StringGrid1->rowCount() - 1, 0)->text(),
                  u"."_qs + u"중기"_qs);
        EXPECT_EQ(w.TreeView1->topLevelItem(0)->childCount(), 2);
        Grab(w, "sicode_equipment_window");
        w.reject();
    });
    EXPECT_FALSE(ShowSICodeCall(nullptr, p, {}, TblJlme));
    TFm_LaDB l;
    // A project without a labour database is still accepted: InitLabourDb reports it in a message
    // and returns true, and only the tab for the labour prices is disabled.
    ASSERT_TRUE(l.InitLabourDb(p, {}, false));
    EXPECT_EQ(msgs.texts().back(), Cp949(u8"프로젝트정보에 설정된 DB가 없습니다."));
    l.FormShow();
    EXPECT_FALSE(l.PageControl1->isTabEnabled(1));
    EXPECT_EQ(l.Panel2->text(), u"노임DB코드 :             "_qs);
    Grab(l, "ladb");
    // Built straight from a row and never run as a dialog, so that it can be grabbed with a mark
    // set.
    TFM_ScodeLSearchResult r(
        &l, {{"56900017172", Cp949(u8"노무비"), Cp949(u8"보통인부"), Cp949(u8"인")}});
    r.Marks.Toggle("56900017172");
    Grab(r, "ladb_search");

    // Closed in update mode, however closed, both windows report a change.
    AddTarget(TblGCode, {{"F_CODE", "G1"}});
    AddTarget(TblLCode, {{"F_CODE", "L1"}});
    msgs.QueueAnswer(MsgButton::Yes);
    TFm_SICodecall u;
    ASSERT_TRUE(u.SetInit(p, {"G1"}, TblGCode));
    ASSERT_TRUE(u.s.updateMode);
    // No target has been written at this point, yet Changed is true after reject: in update mode
    // closing is enough to report a change. The same holds for the labour window below.
    u.reject();
    EXPECT_TRUE(u.Changed());
    msgs.QueueAnswer(MsgButton::Yes);
    TFm_LaDB lu;
    lu.InitLabourDb(p, {"L1"}, false);
    ASSERT_TRUE(lu.s.updateMode);
    lu.reject();
    EXPECT_TRUE(lu.Changed());
}

TEST_F(PriceDbCallWindows, ComparisonSheetWithThreeSlots) {
    p.MaName3 = Cp949(u8"거래가격");
    // These are the positions shown in front of the book names: 2, 1 and 3 give (2)가격정보, (1)물가정보
    // and (3)거래가격, while the slots stay in their own order.
    p.MaCal11 = 2, p.MaCal12 = 1, p.MaCal13 = 3;
    p.MaCal2 = 0;
    // The record fills slots 1 and 3 and leaves out the fields of slot 2, so one row covers filled
    // slots, a blank slot between them and a price with a decimal part.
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
    // UserConfig is shared by the whole process. The old value is kept here and put back once the
    // window has been set up and shown.
    const bool scode = UserConfig.SCode;
    UserConfig.SCode = true;
    TFM_MaBook w;
    {
        // A message script of its own, so that the whole list can be compared with the single text
        // this call should give.
        vyn::ScriptedMessages said;
        TProjInfo none;
        EXPECT_FALSE(w.SetInit(none, 0));
        EXPECT_EQ(said.texts(), std::vector<std::string>{Cp949(u8"설정된 DB가 없습니다.")});
    }
    ASSERT_TRUE(w.SetInit(p, 1)); // at the first material
    w.FormShow();
    UserConfig.SCode = scode;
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
    // Edit mode: the applied price, its page and the slots' prices and pages only.
    TVQ_DBGrid* g = w.C_Dbg_MaBook->Grid();
    ASSERT_EQ(g->model()->columnCount(), 13);
    EXPECT_EQ(Title(g, 1), u"시설자재코드"_qs);
    w.C_Spt_ModeClick();
    ASSERT_TRUE(w.EditMode);
    // Columns 0 to 4 are fixed. The other eight are the applied price and its page plus a price
    // and a page for each of three slots: 2 + 3 * 2 = 8, and 5 + 8 = 13.
    for (int c = 0; c < 13; ++c)
        EXPECT_EQ(bool(g->model()->flags(g->model()->index(0, c)) & Qt::ItemIsEditable), c >= 5)
            << Title(g, c).toStdString() << " " << c;
    Grab(w, "mabook_edit");
    // Enter in a cell editor moves to the next column; from the last column
    // to the first column of the next row.
    w.show();
    // Column 12 is the last of the 13, so Enter there wraps to row 1, column 0, which is not
    // editable itself.
    struct Move {
        int row, col, toRow, toCol;
    } moves[] = {{0, 5, 0, 6}, {0, 12, 1, 0}};
    for (const Move& m : moves) {
        g->setCurrentIndex(g->model()->index(m.row, m.col));
        g->edit(g->currentIndex());
        // An opened cell editor takes the focus, so it is found that way; getting the grid itself
        // back would mean that no editor was opened.
        QWidget* editor = QApplication::focusWidget();
        ASSERT_TRUE(editor && editor != g) << m.col;
        QTest::keyClick(editor, Qt::Key_Return);
        // Lets the closing of the editor and the move to the next cell finish before the current
        // index is read.
        QApplication::processEvents();
        EXPECT_EQ(g->currentIndex().row(), m.toRow) << m.col;
        EXPECT_EQ(g->currentIndex().column(), m.toCol) << m.col;
    }
    w.C_Spt_ModeClick();
    // Find: the record found becomes current, its codes join the selection.
    FakeFindDialog find(2, {"M2"});
    // One code is marked beforehand, so a count of 2 shows that the find adds M2 to the selection
    // and does not replace it.
    w.Marks.Add("100001");
    QTest::keyClick(g, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(find.kind, "MCODE");
    EXPECT_EQ(w.Marks.Codes().size(), 2u);
    EXPECT_TRUE(w.C_Pnl_Des->text().startsWith(u"M2"_qs));
}

TEST_F(PriceDbCallWindows, LabourWindowFinds) {
    const std::string sys = SyscomDir().string();
    TVynTable uinfo, uprices, periods, pprices;
    ASSERT_TRUE(uinfo.OpenTable(sys, "LDBUINFO.DBF", "CDX"));
    ASSERT_TRUE(uprices.OpenTable(sys, "LDBUSER.DBF", "CDX"));
    ASSERT_TRUE(periods.OpenTable(sys, "LDBCINFO.DBF", "CDX"));
    ASSERT_TRUE(pprices.OpenTable(sys, "LDBCOST.DBF", "CDX"));
    // The struct holds only addresses of the tables above, which are declared first and therefore
    // outlive both windows.
    TLabourDbTables tables;
    tables.userInfo = &uinfo, tables.userPrices = &uprices, tables.periods = &periods,
    tables.periodPrices = &pprices;
    vyntest::AddRow(periods, {{"F_DBNAME", "NOIM2026"}, {"F_DBDES", "1H"}, {"F_DBFLD", "01"}});
    for (const char* c : {"L1", "L2"})
        vyntest::AddRow(pprices, {{"F_CODE", c}, {"F_DES", Cp949(u8"보통인부")}, {"F_CS01", "9"}});
    Fill(
        "SICODE.DBF",
        {{{"F_CODE", "56900010001"}, {"F_DES", Cp949(u8"노무비")}, {"F_SIZE", Cp949(u8"보통인부")}},
         {{"F_CODE", "56900010002"}, {"F_DES", Cp949(u8"노무비")}, {"F_SIZE", Cp949(u8"미장공")}}});
    // Name and description together match the period row added above, so the labour tab is enabled
    // this time.
    p.LaDb1 = "NOIM2026", p.LaDb2 = "1H";
    {
        TFm_LaDB l;
        l.s.tables = tables;
        ASSERT_TRUE(l.InitLabourDb(p, {}, false));
        l.FormShow();
        ASSERT_TRUE(l.PageControl1->isTabEnabled(1));
        // The labour page runs the find dialog for the labour prices.
        l.PageControl1->setCurrentIndex(1);
        {
            // The inner block ends the fake before the facility page is searched, which asks for a
            // word in its own prompt.
            FakeFindDialog find(2, {"L2"});
            l.Find();
            EXPECT_EQ(find.kind, "LADB");
        }
        EXPECT_TRUE(l.s.marks.Has("L2"));
        // The find also moves the price table to the record reported, the second one, which is L2.
        EXPECT_EQ(pprices.RecNo(), 2u);
        // The facility page asks for a word, then the rows found are marked and chosen.
        l.PageControl1->setCurrentIndex(0);
        AnswerFindWord(u"미장"_qs);
        // Find first asks for the word and then opens the result window, so both answers are set
        // up before it is called. Here Return closes the window, so no reject is needed. Only the
        // 미장공 row contains 미장, hence one row.
        WhenShown<TFM_ScodeLSearchResult>([](TFM_ScodeLSearchResult& r) {
            EXPECT_EQ(r.Grid->rowCount(), 1);
            r.Grid->setCurrentCell(0, 1);
            QTest::keyClick(r.Grid, Qt::Key_Space);
            Grab(r, "ladb_search_found");
            QTest::keyClick(r.Grid, Qt::Key_Return);
        });
        l.Find();
        EXPECT_TRUE(l.s.marks.Has("56900010002"));
        // Character fields in a DBF are padded with blanks to a fixed width, so the code is
        // trimmed before it is compared.
        EXPECT_EQ(Trim(l.s.siCode.Data().GetString("F_CODE")), "56900010002");
        Grab(l, "ladb_found");
    }
    // A user book of that name: its own rows are searched by name and size.
    vyntest::AddRow(uinfo, {{"F_DBNAME", "NOIM2026"}, {"F_DBFLD", "03"}});
    vyntest::AddRow(uprices, {{"F_CODE", "U1"}, {"F_DES", "A"}, {"F_SIZE", Cp949(u8"특별인부")}});
    vyntest::AddRow(uprices, {{"F_CODE", "U2"}, {"F_DES", "B"}, {"F_SIZE", "X"}});
    // A new window is made after the user book has been registered, because InitLabourDb is where
    // the session settles which book the name NOIM2026 stands for.
    TFm_LaDB l;
    l.s.tables = tables;
    ASSERT_TRUE(l.InitLabourDb(p, {}, false));
    l.FormShow();
    l.PageControl1->setCurrentIndex(1);
    // Quotes and a bracket would end a search expression early if they were pasted into it
    // unescaped. The word must simply match nothing, give the message and leave the marks empty.
    AnswerFindWord(u"\"')+"_qs);
    l.Find();
    EXPECT_EQ(msgs.texts().back(), Cp949(u8"조건에 맞는 데이타가 없습니다."));
    EXPECT_TRUE(l.s.marks.Empty());
    AnswerFindWord(u"특별"_qs);
    l.Find();
    EXPECT_TRUE(l.s.marks.Has("U1"));
    EXPECT_FALSE(l.s.marks.Has("U2"));
    // U1 is the first record, so the table has also been moved to the row that was found.
    EXPECT_EQ(uprices.RecNo(), 1u);
}

} // namespace
