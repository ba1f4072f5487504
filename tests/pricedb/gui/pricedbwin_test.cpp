/*
 * Drives the price-database windows as a user would, with real widgets over tables in a temporary
 * program folder. Most checks go through the widgets' own cells, buttons and key events, then look
 * at the tables or at the messages the window gave. Message boxes and path prompts are answered
 * from a script that must be queued before the call that asks, and modal dialogs by a timer set up
 * beforehand. The copy dialogs need no tables and are tested without a fixture, while the bulk
 * updates work on two projects.
 */
#include "controls/numedit.h"
#include "core/startup_fixture.h"
#include "core/utils.h"
#include "panellayer/common_fixture.h"
#include "pricedb/copycdt.h"
#include "pricedb/delivery_fixture.h"
#include "pricedb/gui/bulkupdatewin.h"
#include "pricedb/gui/copycdtwin.h"
#include "pricedb/gui/dbconfigwin.h"
#include "pricedb/gui/dbwidgets.h"
#include "pricedb/gui/modal_fixture.h"
#include "pricedb/gui/registerwin.h"
#include "pricedb/gui/supplierwin.h"
#include "pricedb/gui/userbookwin.h"
#include "pricedb/mpsprice.h"
#include "pricedb/pricedb_fixture.h"
#include "pricedb/suppliers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

using namespace vyn;
using vyntest::Cp949;
namespace fs = std::filesystem;

namespace {

// Every window is grabbed as a user would see it; the pictures go to
// VYN_GRAB_DIR (when set) for a look.
void Grab(QWidget& w, const char* name) {
    // Showing the window and running the event loop lets its layout and first paint happen before
    // the picture is taken.
    w.show();
    QApplication::processEvents();
    QPixmap p = w.grab();
    EXPECT_FALSE(p.isNull());
    if (const char* dir = std::getenv("VYN_GRAB_DIR"); dir && *dir)
        p.save(QString::fromUtf8(dir) + u'/' + QString::fromUtf8(name) + u".png"_qs);
    // The window is left hidden, so a test that needs focus or isVisible afterwards has to show it
    // again.
    w.hide();
}

class PriceDbWindows : public vyntest::StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        ASSERT_TRUE(Start());
        // These tables are shared by the windows and by Fill, which adds rows to them without
        // opening them. MpsInfoTable is not among them: Fill opens it itself, once the database
        // folder exists.
        for (TVynTable* t :
             {&MdbUInfoTable, &MdbUserTable, &LdbUInfoTable, &LdbUserTable, &CmpyInfoTable,
              &CmpyRelaTable, &MpsClasTable, &MpsCdmkTable, &LdbcInfoTable})
            ASSERT_TRUE(EnsureTableOpen(*t));
    }
    void Add(TVynTable& table, const std::vector<std::pair<const char*, std::string>>& values) {
        vyntest::AddRow(table, values);
    }
    // A registered database with two materials of one class, two books and
    // a supplier.
    void Fill() {
        // The row registered below says C:\MPSDATA\0212; on disk that is DATA/C/MPSDATA/0212 under
        // the program folder.
        fs::path db = home_ / "DATA" / "C" / "MPSDATA" / "0212";
        fs::create_directories(db);
        // The TON rows carry KG as second unit with the factor 1000, while the M3 row has no
        // second unit and the factor 0. The empty lists mean that no book price is stored.
        ASSERT_TRUE(vyntest::MakeMpsCost(
            db.string(), {{"M10010001", Cp949(u8"이형철근"), "SD400 D10", "TON", "KG", 1000, {}},
                          {"M10010002", Cp949(u8"이형철근"), "SD400 D13", "TON", "KG", 1000, {}},
                          {"M10020001", Cp949(u8"레미콘"), "25-21-120", "M3", "", 0, {}}}));
        ASSERT_TRUE(EnsureTableOpen(MpsInfoTable));
        Add(MpsInfoTable, {{"F_CODE", "MPS0212"},
                           {"F_DES", Cp949(u8"2002년 12월 물가")},
                           {"F_LOC", "C:\\MPSDATA\\0212"},
                           {"F_NOMA", "3"},
                           {"F_BASED", "200212"}});
        MpsInfoTable.GoTop();
        Add(MpsClasTable, {{"F_CODE", "..A01"}, {"F_DES", Cp949(u8"철강재")}});
        // The range M10010 to M10020 takes in both code marks added below, which is why this class
        // lists two names.
        Add(MpsClasTable, {{"F_CODE", ".A01B"},
                           {"F_DES", Cp949(u8"봉강")},
                           {"F_FCODE", "M10010"},
                           {"F_TCODE", "M10020"}});
        Add(MpsCdmkTable, {{"F_CODE", "10010"}, {"F_DES", Cp949(u8"이형철근")}});
        Add(MpsCdmkTable, {{"F_CODE", "10020"}, {"F_DES", Cp949(u8"레미콘")}});
        Add(MdbUInfoTable, {{"F_DBNAME", Cp949(u8"현장조사")}, {"F_DBFLD", "01"}});
        Add(MdbUInfoTable, {{"F_DBNAME", Cp949(u8"견적")}, {"F_DBFLD", "02"}});
        // The suffix 01 in F_CO01, F_UN01 and F_CS01 is the F_DBFLD of the book 현장조사, so this
        // price is that book's and 견적 (02) stays without one.
        Add(MdbUserTable,
            {{"F_CODE", "M10010001"}, {"F_CO01", "C1"}, {"F_UN01", "TON"}, {"F_CS01", "12345.6"}});
        Add(CmpyInfoTable, {{"F_CODE", "C1"},
                            {"F_CONAME", Cp949(u8"대한제강")},
                            {"F_TEL", "02-123-4567"},
                            {"F_ADDR", Cp949(u8"서울시 중구")}});
        // The supplier is tied to M10010, the leading part of M10010001 and M10010002, and not to
        // a full material code.
        Add(CmpyRelaTable, {{"F_CODE", "M10010"}, {"F_SEQ", "0"}, {"F_COCODE", "C1"}});
        // Two editions under one name, so that the labour settings have a choice to offer.
        Add(LdbcInfoTable, {{"F_DBNAME", Cp949(u8"일반공사")}, {"F_DBDES", "1999.05"}});
        Add(LdbcInfoTable, {{"F_DBNAME", Cp949(u8"일반공사")}, {"F_DBDES", "1999.09"}});
        Add(LdbUInfoTable, {{"F_DBNAME", Cp949(u8"우리회사")}, {"F_DBFLD", "01"}});
        Add(LdbUserTable,
            {{"F_CODE", "L001"}, {"F_DES", Cp949(u8"보통인부")}, {"F_CS01", "75000"}});
    }
};

TEST_F(PriceDbWindows, EveryWindowShows) {
    Fill();
    {
        ASSERT_TRUE(TFm_MpsInfo::OpenMaterialDbRegister());
        TFm_MpsInfo w;
        Grab(w, "TFm_MpsInfo");
        TFM_MpsInfoDel del;
        Grab(del, "TFM_MpsInfoDel");
    }
    {
        ASSERT_TRUE(TFM_LdbInfo::OpenLabourDbRegister());
        TFM_LdbInfo w;
        Grab(w, "TFM_LdbInfo");
    }
    {
        TFM_MDbUser w;
        ASSERT_TRUE(w.InitUserMaterialDb()) << ::testing::PrintToString(msgs_.texts());
        Grab(w, "TFM_MDbUser_classes");
        // The second-level class lists its class names; the first opens the
        // materials of exactly that class.
        w.C_Trv_Class->setCurrentItem(w.C_Trv_Class->topLevelItem(0)->child(0)->child(0));
        // One entry for each code mark in the class range: 이형철근 (10010) and 레미콘 (10020).
        ASSERT_EQ(w.C_Sgd_Class->count(), 2);
        w.OpenListRow(0);
        EXPECT_EQ(w.Pages->currentIndex(), 1);
        // Row 0 is 이형철근, so M10010001 and M10010002 show and M10020001 is left out.
        EXPECT_EQ(w.C_Dbg_Cost->Grid()->model()->rowCount(), 2);
        // isHidden asks for the widget's own flag; isVisible would be false here in any case,
        // because Grab has hidden the window.
        EXPECT_FALSE(w.C_Sgd_User->isHidden());
        // Books in name order: 견적 (02), then 현장조사 (01) with the price.
        EXPECT_EQ(w.C_Sgd_User->item(0, 0)->text(), u"견적"_qs);
        // The stored 12345.6 is shown rounded to whole units with a thousands separator.
        EXPECT_EQ(w.C_Sgd_User->item(1, 3)->text(), u"12,346"_qs);
        EXPECT_EQ(w.C_Sgd_User->item(1, 1)->text(), u"대한제강"_qs);
        Grab(w, "TFM_MDbUser_materials");
        // 12a in the price column is refused and the stored price comes back.
        w.C_Sgd_User->item(1, 3)->setText(u"12a"_qs);
        EXPECT_EQ(msgs_.texts().back(), Cp949(u8"단가란은 숫지만 입력가능합니다."));
        EXPECT_EQ(w.C_Sgd_User->item(1, 3)->text(), u"12,346"_qs);
        // The survey date is typed in its mask; Enter on no date warns and
        // keeps the edit, Enter on a date stores it.
        w.show();
        w.C_Sgd_User->setCurrentCell(1, 4);
        w.C_Sgd_User->editItem(w.C_Sgd_User->item(1, 4));
        // The field is created by editItem, so it can only be looked up after that call.
        auto* date = w.C_Sgd_User->findChild<QLineEdit*>(u"C_Met_Date"_qs);
        ASSERT_TRUE(date);
        EXPECT_TRUE(date->inputMask().startsWith(u"9999-99-99"_qs));
        // sendEvent delivers the key straight to the field and returns once it is handled, so the
        // checks may follow at once and the event may live on the stack.
        auto enter = [&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(date, &press);
        };
        // Month 13 fits the digit mask, so the refusal has to come from the window's own date
        // check.
        date->setText(u"2002-13-99"_qs);
        enter();
        EXPECT_EQ(msgs_.texts().back(), Cp949(u8"조사일자가 잘못되었습니다!"));
        // The same pointer shows that the edit was kept open, not closed and started anew.
        ASSERT_EQ(w.C_Sgd_User->findChild<QLineEdit*>(u"C_Met_Date"_qs), date);
        EXPECT_TRUE(date->isVisible());
        date->setText(u"2002-12-31"_qs);
        enter();
        QApplication::processEvents();
        EXPECT_EQ(w.C_Sgd_User->item(1, 4)->text(), u"2002-12-31"_qs);
        TFM_MDBUserAdd add(&w, MdbUInfoTable, MdbUserTable, true);
        Grab(add, "TFM_MDBUserAdd");
    }
    {
        TFM_LdbUser w;
        Grab(w, "TFM_LdbUser");
        // Prices of the user's books shown as "###,###,###,###.###".
        QAbstractItemModel* m = w.C_Dbg_Ldbuser->Grid()->model();
        ASSERT_EQ(m->columnCount(), 4);
        // The optional decimals vanish on display, so 75000 reads 75,000, while the edit text
        // keeps all three places.
        EXPECT_EQ(m->index(0, 3).data(Qt::DisplayRole).toString(), u"75,000"_qs);
        EXPECT_EQ(m->index(0, 3).data(Qt::EditRole).toString(), u"75000.000"_qs);
        TFM_LdbuserAdd add(&w, LdbUInfoTable, LdbUserTable, false);
        Grab(add, "TFM_LdbuserAdd");
    }
    {
        TFM_MDbConfig w;
        TMdbSettings::Stored st;
        st.kind = 1;
        st.madb1 = "200212";
        st.names = {Cp949(u8"가격정보"), Cp949(u8"물가정보"), Cp949(u8"현장조사"), "", ""};
        st.seq = {2, 1, 0, 0, 0, 0, 0};
        st.cal = {6, 0, 0, 0, 0};
        st.rule = 0;
        w.InitMdbConfig(st);
        ASSERT_TRUE(w.Setting());
        EXPECT_EQ(w.C_Edt_Gijun->text(), u"서울>전국"_qs);
        // Only the three filled names are joined; the two empty ones leave no trailing colons.
        EXPECT_EQ(w.C_Edt_Daebi->text(), u"가격정보:물가정보:현장조사"_qs);
        EXPECT_EQ(w.C_Edt_Juk->text(), u"[선택완료]"_qs);
        EXPECT_EQ(w.C_Cmb_CRH->currentText(), u"중간값"_qs);
        EXPECT_EQ(w.C_Cmb_JukDB->count(), 2); // 200212 and [EMPTY DB]
        Grab(w, "TFM_MDbConfig");
        TFM_Gijun g(&w, TMdbSettings::Current(), "DBOOK");
        Grab(g, "TFM_Gijun");
        TFm_LdbConfig l(nullptr, Cp949(u8"일반공사"), "1999.09");
        EXPECT_EQ(l.C_Cmb_Gijun->count(), 2);
        EXPECT_EQ(l.C_Cmb_Gijun->currentText(), u"1999.09"_qs);
        Grab(l, "TFm_LdbConfig");
    }
    {
        TFM_Company c;
        c.InitRelatedSuppliers("M10010001", "VIEW");
        Grab(c, "TFM_Company");
        // The full code M10010001 finds the supplier that Fill filed under M10010.
        EXPECT_EQ(c.C_Sgd_Cmpy->item(0, 1)->text(), u"대한제강"_qs);
        TFM_AllCmpy all;
        all.InitSupplierList("ADD", "");
        Grab(all, "TFM_AllCmpy");
        // Find asks with the one-word prompt; quotes in the word stay literal.
        vyntest::AnswerFindWord(u"\"')+"_qs);
        // Find blocks in its modal prompt, so the answer has to be armed before the call; its
        // timer then fires inside the prompt's event loop.
        all.Find();
        EXPECT_FALSE(all.FilterOn);
        EXPECT_EQ(msgs_.texts().back(), Cp949(u8"찾을 데이타가 없습니다."));
        vyntest::AnswerFindWord(u"대한"_qs);
        all.Find();
        EXPECT_TRUE(all.FilterOn);
        TFM_CmpyAdd add;
        ASSERT_TRUE(add.InitSupplierEdit("MOD", "C1"));
        Grab(add, "TFM_CmpyAdd");
        // Editing a supplier code that is not in the table is refused by the return value.
        EXPECT_FALSE(add.InitSupplierEdit("MOD", "NONE"));
    }
}

// A window opens with the keyboard on its grid, as the bar's buttons take
// none: keys typed at once reach the rows, and Space or Enter typed there
// never presses "닫기". A book added (F6) and named (F7) by keys is stored.
TEST_F(PriceDbWindows, KeysGoToTheGridNotTheBarButtons) {
    Fill();
    auto opensOnItsGrid = [](QDialog& w, QWidget* grid) {
        w.show();
        // Focus is only reported for the active window, so it is activated and the events are run
        // before focusWidget is asked.
        QApplication::setActiveWindow(&w);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), grid) << w.windowTitle().toStdString();
    };
    TFM_LdbUser labour;
    opensOnItsGrid(labour, labour.C_Dbg_Ldbuser->Grid());
    TFM_AllCmpy suppliers;
    ASSERT_TRUE(suppliers.InitSupplierList("ADD", ""));
    opensOnItsGrid(suppliers, suppliers.C_Dbg_Cmpy->Grid());
    TFM_LdbuserAdd books(nullptr, LdbUInfoTable, LdbUserTable, false);
    opensOnItsGrid(books, books.Grid->Grid());
    // Space comes first because it would press a focused button and could close the window. The
    // focused widget is read again for each key, since the key before may have moved the focus.
    for (int key : {Qt::Key_Space, Qt::Key_F6, Qt::Key_F7}) {
        QWidget* at = QApplication::focusWidget();
        ASSERT_NE(at, nullptr) << "the window was closed by a key";
        QTest::keyClick(at, Qt::Key(key));
    }
    // F7 must have moved the focus from the grid to a name field, or the typed text would go to
    // the grid.
    ASSERT_NE(QApplication::focusWidget(), books.Grid->Grid()) << "F7 opened no field";
    QTest::keyClicks(QApplication::focusWidget(), u"B2"_qs);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    // Return ends the edit only; it must not reach a button and close the window.
    EXPECT_TRUE(books.isVisible());
    bool stored = false;
    // The shared table is searched and not the grid, which proves that the name was written and
    // not just displayed.
    for (bool more = LdbUInfoTable.GoTop(); more && !LdbUInfoTable.Eof();
         more = LdbUInfoTable.Skip(1))
        stored = stored || Trim(LdbUInfoTable.Data().GetString("F_DBNAME")) == "B2";
    EXPECT_TRUE(stored);
}

// A fresh program folder has no material price database yet: the settings
// dialog still opens (only "[EMPTY DB]" to choose), so Enter and "..." in the
// project dialog's material field are never dead.
TEST_F(PriceDbWindows, MaterialSettingsOpenBeforeAnyDatabaseIsRegistered) {
    TFM_MDbConfig w;
    // A default Stored stands for a project without any material settings.
    w.InitMdbConfig({});
    ASSERT_TRUE(w.Setting());
    ASSERT_EQ(w.C_Cmb_JukDB->count(), 1);
    EXPECT_EQ(w.C_Cmb_JukDB->itemText(0), u"[EMPTY DB]"_qs);
}

TEST_F(PriceDbWindows, TwoVolumeDeliveryFromTheMenuAndAFailedOne) {
    fs::path disk = tmp_.path() / "disk1", disk2 = tmp_.path() / "disk2";
    vyntest::MakeMaterialDelivery(tmp_.path() / "delivery", disk, disk2);
    ASSERT_TRUE(TFm_MpsInfo::OpenMaterialDbRegister());
    TFm_MpsInfo w;
    // A failed one first: the second disk is not found and the user cancels.
    msgs_.QueuePath(disk / "MPS0212.MEM");
    // The queued answers are the delivery's file and the target folder. Nothing is queued for the
    // second disk, so that question counts as cancelled.
    msgs_.QueueText("C:\\MPSDATA\\0212");
    std::string before = vyntest::ReadBytes(FindFileNoCase(home_.string(), "MPSINFO.DBF"));
    w.C_Sbt_AddClick();
    EXPECT_EQ(w.C_Dbg_MpsInfo->Grid()->model()->rowCount(), 0);
    // Comparing the bytes also catches a row that was added and then deleted, which the row count
    // alone could miss.
    EXPECT_EQ(vyntest::ReadBytes(FindFileNoCase(home_.string(), "MPSINFO.DBF")), before);
    // Then with the second disk's folder.
    msgs_.QueuePath(disk / "MPS0212.MEM");
    msgs_.QueueText("C:\\MPSDATA\\0212");
    // This third answer is what the failed run lacked: the folder that holds the second volume.
    msgs_.QueueText(disk2.string());
    w.C_Sbt_AddClick();
    EXPECT_EQ(w.C_Dbg_MpsInfo->Grid()->model()->rowCount(), 1);
    Grab(w, "TFm_MpsInfo_registered");

    // A labour pair from the labour register.
    fs::path pair = tmp_.path() / "pair";
    fs::create_directories(pair / "i");
    vyntest::AddRows(pair / "i", SyscomTable::LdbCost, {{{"F_CODE", "L1"}, {"F_CS01", "5"}}});
    vyntest::AddRows(pair / "i", SyscomTable::LdbcInfo,
                     {{{"F_DBNAME", "N1"}, {"F_DBDES", "2002.12"}, {"F_DBFLD", "01"}}});
    // AddRows names the files after their SYSCOM tables, so they are renamed to the 0212 pair. The
    // lookup ignores case, as the test does not rely on how the names were written.
    fs::rename(FindFileNoCase((pair / "i").string(), "LdbCost.DBF"), pair / "0212COST.DBF");
    fs::rename(FindFileNoCase((pair / "i").string(), "LdbcInfo.DBF"), pair / "0212INFO.DBF");
    ASSERT_TRUE(TFM_LdbInfo::OpenLabourDbRegister());
    TFM_LdbInfo l;
    // Only the COST file is named; the INFO file lies beside it under the same 0212 prefix.
    msgs_.QueuePath(pair / "0212COST.DBF");
    l.C_Sbt_AddClick();
    EXPECT_EQ(l.C_Dbg_Ldbinfo->Grid()->model()->rowCount(), 1);
}

TEST(MaterialCopyDialogs, ConditionsAndUnitConversion) {
    vyn::ScriptedMessages msgs;
    // Flattens the flags into one list, the six S flags first and then the six U flags, so that
    // one comparison covers them all.
    const auto on = [](const CopyConditions& c) {
        return std::vector<bool>{c.SDes, c.SSize, c.SPage, c.SP1, c.SP2, c.SP3,
                                 c.UDes, c.USize, c.UPage, c.UP1, c.UP2, c.UP3};
    };
    {
        TFM_MaDbCdt d;
        d.InitCopyCondition(false);
        EXPECT_TRUE(d.C_Pnl_Add->isEnabled());
        EXPECT_TRUE(d.C_Bbt_Continue->isHidden());
        Grab(d, "TFM_MaDbCdt");
        QKeyEvent ctrlPgDn(QEvent::KeyPress, Qt::Key_PageDown, Qt::ControlModifier);
        QApplication::sendEvent(&d, &ctrlPgDn); // confirms like 확인
        EXPECT_TRUE(d.CdtDone);
        EXPECT_FALSE(d.ContinueAll);
        // On by default are SDes, SSize, SPage and SP1, and of the U flags only UPage and UP1.
        EXPECT_EQ(on(d.Conditions()), (std::vector<bool>{1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0}));
    }
    {
        TFM_MaDbCdt d;
        // With true the add panel is disabled and the continue button appears, the reverse of the
        // dialog above.
        d.InitCopyCondition(true);
        EXPECT_FALSE(d.C_Pnl_Add->isEnabled());
        EXPECT_FALSE(d.C_Bbt_Continue->isHidden());
        d.LimitToFirstPrice();
        EXPECT_FALSE(d.C_Chk_UPage->isEnabled());
        EXPECT_TRUE(d.C_Chk_Up1->isEnabled());
        d.C_Bbt_ContinueClick();
        EXPECT_TRUE(d.CdtDone && d.ContinueAll);
        // Cancelling after a confirmation must take the confirmation back, or the caller would go
        // on with the copy.
        d.reject(); // Esc and the frame cancel
        EXPECT_FALSE(d.CdtDone);
    }
    {
        TFm_TranUnit t(Cp949(u8"톤"), "KG", Cp949(u8"철근 D10"));
        Grab(t, "TFm_TranUnit");
        // A factor of 0 would make the ratio zero or undefined, so OK warns and leaves TranDone
        // false.
        t.C_Ned_A->SetValue(0);
        t.C_Bbt_OkClick();
        EXPECT_FALSE(t.TranDone);
        EXPECT_EQ(msgs.texts().back(), Cp949(u8"환산계수가 \"0\"입니다."));
        t.C_Ned_A->SetValue(1);
        t.C_Ned_B->SetValue(1000);
        t.C_Bbt_OkClick();
        EXPECT_TRUE(t.TranDone);
        // 1 톤 to 1000 KG gives 1 / 1000. Exact comparison works, as this division rounds to the
        // same double as the literal 0.001.
        EXPECT_EQ(t.TranValueA / t.TranValueB, 0.001);
    }
    {
        // Up goes back from every quantity and button, Down, PgDn and (in a
        // quantity) Enter on.
        TFm_TranUnit t("M", "KG", "X");
        t.show();
        QApplication::setActiveWindow(&t);
        t.C_Ned_A->setFocus();
        // Each step starts where the one before ended, so the order matters. Return is the main
        // key and Enter the one on the keypad.
        const std::pair<Qt::Key, QWidget*> walk[] = {
            {Qt::Key_Down, t.C_Ned_B},      {Qt::Key_PageDown, t.C_Bbt_Ok},
            {Qt::Key_Down, t.C_Bbt_Cancel}, {Qt::Key_Up, t.C_Bbt_Ok},
            {Qt::Key_Up, t.C_Ned_B},        {Qt::Key_Up, t.C_Ned_A},
            {Qt::Key_Return, t.C_Ned_B},    {Qt::Key_Enter, t.C_Bbt_Ok}};
        for (const auto& [key, to] : walk) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(QApplication::focusWidget(), &press);
            EXPECT_EQ(QApplication::focusWidget(), to) << key;
        }
        // The walk passes over both buttons, and none of the keys may press one and close the
        // dialog.
        EXPECT_TRUE(t.isVisible());
    }
}

TEST(MaterialCopyDialogs, ContinueIsRememberedByTheAskingWindowOnly) {
    vyn::ScriptedMessages msgs;
    int shown = 0;
    auto old = SetMaDbCdtDialog([&](bool updateOnly, CopyConditions& out, bool& continueAll) {
        ++shown;
        // UDes carries the updateOnly flag of the call that really asked, so a later result shows
        // whether it was remembered or asked anew.
        out.UDes = updateOnly;
        continueAll = true;
        return true;
    });
    TMaDbCdtMemory window1, window2;
    CopyConditions c;
    EXPECT_TRUE(AskMaDbConditions(window1, true, c));
    // Cleared so that a true UDes below can only come from window1's memory; a new question with
    // false would have left it false.
    c = {};
    EXPECT_TRUE(AskMaDbConditions(window1, false, c)); // not asked again
    EXPECT_TRUE(c.UDes);
    EXPECT_TRUE(AskMaDbConditions(window2, false, c));
    EXPECT_FALSE(c.UDes);
    // Three calls but two questions: window1 asked once and window2 once.
    EXPECT_EQ(shown, 2);
    SetMaDbCdtDialog(nullptr);
    // A fresh memory is needed, since window1 and window2 already hold a remembered answer.
    // Without a dialog the call fails with a message.
    TMaDbCdtMemory window3;
    EXPECT_FALSE(AskMaDbConditions(window3, false, c));
    EXPECT_EQ(msgs.texts().back(), Cp949(u8"복사/갱신 조건: 준비 중인 기능입니다."));
    SetMaDbCdtDialog(old);
}

class BulkUpdateWindows : public vyntest::CommonFixture {};

TEST_F(BulkUpdateWindows, ExpenseFromAnotherProjectAndAppliedPrices) {
    vyn::ScriptedMessages msgs;
    TProjInfo& a = AddProject("A");
    TProjInfo& b = AddProject("B");
    // Both projects have G1, but only B has a price, so a 7 in A can only have come from B.
    AddRow(b.Table(TblGCode), {{"F_CODE", "G1"}, {"F_MA2", "7"}});
    AddRow(a.Table(TblGCode), {{"F_CODE", "G1"}});
    TFm_IlUpdate u;
    ASSERT_TRUE(u.InitBulkUpdate(a, {"G1"}, TblGCode));
    EXPECT_TRUE(u.C_Rbt_Db->isHidden());
    EXPECT_TRUE(u.C_Rbt_Project->isChecked());
    // B is preselected, as the project being updated is not offered as its own source.
    EXPECT_EQ(u.C_Cmb_Project->currentText(), u"B"_qs);
    Grab(u, "TFm_IlUpdate");
    u.C_Rbt_P2->setChecked(true);
    u.BitBtn1Click();
    EXPECT_TRUE(u.Done());
    ASSERT_TRUE(a.Table(TblGCode).Engine().SeekExact("G1"));
    // The price was read from B's second column, F_MA2, and lands in A's first, F_MA1.
    EXPECT_EQ(a.Table(TblGCode).Data().GetDouble("F_MA1"), 7);

    a.AcostMa = 3;
    Tfm_JukyDtUp j;
    j.InitAppliedPriceUpdate(a, {"G1"});
    // AcostMa 3 decides the box that is ticked at the start: P3 and not P1.
    EXPECT_TRUE(j.C_Chk_P3->isChecked() && !j.C_Chk_P1->isChecked());
    EXPECT_TRUE(j.RadioButton4->isChecked());
    Grab(j, "Tfm_JukyDtUp");
    j.C_Chk_P3->setChecked(false);
    j.C_Bbt_OkClick();
    // With no price column ticked there is nothing to apply, so OK leaves Done false.
    EXPECT_FALSE(j.Done());

    // Enter in a check box goes to 확인 and runs nothing; no button is default.
    Tfm_JukyDtUp k;
    k.InitAppliedPriceUpdate(a, {"G1"});
    k.show();
    QApplication::processEvents();
    k.C_Chk_P2->setFocus();
    // OK with nothing to do might only give a message, so the message count is compared as well as
    // Done.
    const size_t said = msgs.texts().size();
    QTest::keyClick(k.C_Chk_P2, Qt::Key_Return);
    EXPECT_EQ(k.focusWidget(), k.C_Bbt_Ok);
    EXPECT_TRUE(k.isVisible());
    EXPECT_FALSE(k.Done());
    EXPECT_EQ(msgs.texts().size(), said);
    // Qt makes push buttons in a dialog autoDefault unless told otherwise, and Enter elsewhere in
    // the dialog would then press one.
    EXPECT_FALSE(k.C_Bbt_Ok->isDefault() || k.C_Bbt_Ok->autoDefault());
}

} // namespace
