// The construction budget window driven offscreen: its forms, the amount
// copy and the code import through scripted choices, the level sums shown
// in the grid, the information mode, a missing seed and printing.

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "calc/projectrows.h"
#include "core/codescheme.h"
#include "core/syscom.h"
#include "costsummary/callvynnae.h"
#include "costsummary/gui/budgetwin.h"
#include "panellayer/statusnotice.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"
#include "reports/framework/rptregistry.h"
#include "support/qtwarnings.h"
#include "support/shots.h"
#include "support/testutil.h"
#include "xbase/status.h"

using namespace vyn;
using namespace vyntest;

namespace {

QString U(const char8_t* s) {
    return QString::fromUtf8(reinterpret_cast<const char*>(s));
}

class BudgetWindowTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        p.Code = "P01";
        std::filesystem::create_directories(SyscomDir());
        ASSERT_TRUE(CreateSyscomTable(SyscomDir().string(), SyscomTable::BudgetB09));
        ASSERT_TRUE(CreateSyscomTable(SyscomDir().string(), SyscomTable::BudgetB11));
        Add(TblNCode2, {T("F_CODE", "A001"), T("F_DES", Cp(u8"토공")), N("F_MA", 1200000),
                        N("F_LA", 250000), N("F_EQ", 3000)});
        Add(TblNCode1, {T("F_CODE", "A001"), N("F_SEQ", 10), T("F_CODE1", "H001"),
                        T("F_DES", Cp(u8"터파기")), N("F_MA", 1200000), N("F_LA", 50000)});
        saved_ = BudgetDialogs();
    }
    void TearDown() override {
        BudgetDialogs() = saved_;
        ProjectTest::TearDown();
    }
    // The information the KOPEC form stored.
    BudgetInfo StoredInfo() {
        BudgetInfo info;
        EXPECT_TRUE(ReadBudgetInfo(dir.path(), "RKSBY", info));
        return info;
    }
    QString Cell(TFM_24EKMA& w, int seq, int col) {
        return w.Grid()->item(seq / 10 - 1, col)->text();
    }
    // Scripted browser: picks `key` with the amounts.
    void Pick(const std::string& key, double ma, double la, double eq) {
        BudgetDialogs().browse = [=, this](TProjInfo&, const std::string& mode) {
            modes.push_back(mode);
            CallNaeKey = key;
            CallNaeMa = ma;
            CallNaeLa = la;
            CallNaeEq = eq;
            return true;
        };
    }
    TempHome home;
    ScriptedMessages msgs;
    BudgetChoices saved_;
    std::vector<std::string> modes;
};

TEST_F(BudgetWindowTest, KopecFormCopiesAndImportsWithLevelSums) {
    std::vector<std::string> printed;
    TFM_24EKMA w(nullptr, [&](const std::string& c) { printed.push_back(c); });
    ASSERT_TRUE(w.InitBudget(p, "RPTB09"));
    EXPECT_EQ(w.windowTitle(), U(u8"공사비 예산서"));
    EXPECT_EQ(w.Grid()->rowCount(), 48);
    EXPECT_EQ(w.Grid()->horizontalHeaderItem(4)->text(), U(u8"적용코드 명칭"));
    EXPECT_FALSE(w.Button("copy")->isHidden());
    EXPECT_TRUE(w.ScopeList()->isHidden());
    EXPECT_EQ(w.Field(0)->text(), U(u8"공사정보를 입력하십시오!"));
    EXPECT_EQ(Cell(w, 10, 0), U(u8"총공사비"));

    // 직접재료비 (Seq 40, level 4) under 재료비, 순공사비, 총공사비.
    w.Grid()->setCurrentCell(3, 1);
    Pick("A001            10", 1200000, 50000, 0);
    BudgetDialogs().copyCondition = [](int& part, int& method) {
        part = 1;
        method = 1;
        return true;
    };
    w.CopyAmount();
    EXPECT_EQ(modes.back(), CallNaeModeBudgetAmount);
    for (int seq : {10, 20, 30, 40})
        EXPECT_EQ(Cell(w, seq, 1), QStringLiteral("1,200,000")) << seq;
    EXPECT_EQ(Cell(w, 70, 1), QStringLiteral("0"));
    // The same copy adding: 2,400,000 up the chain.
    w.CopyAmount();
    EXPECT_EQ(Cell(w, 10, 1), QStringLiteral("2,400,000"));

    // A protected line takes no copy.
    w.Grid()->setCurrentCell(2, 1);
    EXPECT_FALSE(w.Button("copy")->isEnabled());

    // Code import into 간접재료비 (Seq 50): code, name, amount; then the refresh.
    w.Grid()->setCurrentCell(4, 3);
    BudgetDialogs().codePart = [](int& part) {
        part = 2;
        return true;
    };
    w.ImportCode();
    EXPECT_EQ(modes.back(), CallNaeModeBudgetCode);
    EXPECT_EQ(Cell(w, 50, 3), QStringLiteral("A001.10.LA"));
    EXPECT_EQ(Cell(w, 50, 4), U(u8"터파기"));
    EXPECT_EQ(Cell(w, 50, 1), QStringLiteral("50,000"));
    EXPECT_EQ(Cell(w, 10, 1), QStringLiteral("2,450,000"));
    p.Table(TblNCode1).GoTop();
    ASSERT_EQ(p.Table(TblNCode1).Data().PutDouble("F_LA", 70000), xbase::Status::Ok);
    ASSERT_EQ(p.Table(TblNCode1).Data().Commit(), xbase::Status::Ok);
    w.RefreshCodes();
    EXPECT_EQ(Cell(w, 50, 1), QStringLiteral("70,000"));
    EXPECT_EQ(Cell(w, 10, 1), QStringLiteral("2,470,000"));

    // A code over the 17 characters of the field is refused, the line kept.
    Pick("A001234567890   10", 1, 1, 1);
    w.ImportCode();
    ASSERT_FALSE(msgs.shown().empty());
    EXPECT_NE(msgs.shown().back().text.find("17"), std::string::npos);
    EXPECT_EQ(Cell(w, 50, 3), QStringLiteral("A001.10.LA"));

    // Typed amounts: a number goes up the chain, a word is refused.
    w.Grid()->item(5, 1)->setText(QStringLiteral("1,000"));
    EXPECT_EQ(Cell(w, 10, 1), QStringLiteral("2,471,000"));
    const size_t before = msgs.shown().size();
    w.Grid()->item(5, 1)->setText(QStringLiteral("abc"));
    EXPECT_EQ(msgs.shown().size(), before + 1);
    EXPECT_EQ(Cell(w, 60, 1), QStringLiteral("1,000"));

    // Information mode: the grid and print are off until it is saved.
    w.ToggleInformation();
    EXPECT_EQ(w.Button("info")->text(), U(u8"저  장"));
    EXPECT_FALSE(w.Button("print")->isEnabled());
    w.Field(0)->setText(U(u8"시험공사"));
    w.Field(2)->setText(QStringLiteral("87.5"));
    w.Field(3)->setText(QStringLiteral("2026-12-13"));
    w.ToggleInformation();
    BudgetInfo info = StoredInfo();
    EXPECT_EQ(info.title1, Cp(u8"시험공사"));
    EXPECT_DOUBLE_EQ(info.rate, 87.5);
    EXPECT_EQ(info.date, "2026-12-13");

    // Print: the option dialog once the report is registered.
    w.Print();
    EXPECT_TRUE(printed.empty());
    EXPECT_EQ(StatusText(StatusPanelHint), NotReadyText("공사비예산서(KOPEC)"));
    rpt::RegisterRptEntry(
        "RPTB09", [](TProjInfo&, const std::string&, const std::string&, int) { return true; });
    w.Print();
    EXPECT_EQ(printed, std::vector<std::string>{"RptB09"});

    w.resize(720, 640);
    SaveShot(w.grab(), QStringLiteral("budget_kopec.png"));
}

TEST_F(BudgetWindowTest, KepcoFormScopeAndMissingSeed) {
    {
        TFM_24EKMA w(nullptr, {});
        ASSERT_TRUE(w.InitBudget(p, "RPTB11"));
        EXPECT_EQ(w.Grid()->rowCount(), 50);
        EXPECT_TRUE(w.Button("copy")->isHidden());
        EXPECT_FALSE(w.ScopeList()->isHidden());
        ASSERT_EQ(w.ScopeList()->count(), 2);
        EXPECT_EQ(w.ScopeList()->itemText(1), U(u8"[A001]토공"));
        w.SetScope(1);
        w.close();
        w.resize(720, 640);
        SaveShot(w.grab(), QStringLiteral("budget_kepco.png"));
    }
    BudgetInfo info;
    ReadBudgetInfo(dir.path(), "RKSBY2", info);
    EXPECT_EQ(info.scope, "A001");

    // Without the seed tables: the warning and nothing usable.
    std::filesystem::remove_all(SyscomDir());
    std::filesystem::remove(dir.path() / "RKSBY.DBF");
    TFM_24EKMA w(nullptr, {});
    w.InitBudget(p, "RPTB09");
    ASSERT_FALSE(msgs.shown().empty());
    EXPECT_NE(msgs.shown().back().text.find("RptB09If.dbf화일이 없습니다."), std::string::npos);
    EXPECT_FALSE(w.Usable());
    EXPECT_FALSE(w.Button("print")->isEnabled());
    EXPECT_FALSE(w.Grid()->isEnabled());
}

// A work table that cannot be opened (its index damaged): the message says
// so first, then names the file and the reason.
TEST_F(BudgetWindowTest, AFailedOpenNamesTheFileAndTheReason) {
    {
        TFM_24EKMA w(nullptr, {});
        ASSERT_TRUE(w.InitBudget(p, "RPTB09"));
        ASSERT_TRUE(w.Usable());
    }
    WriteBytes(dir.path() / "RKSBY.CDX", std::string(2048, 'x'));
    TFM_24EKMA w(nullptr, {});
    w.InitBudget(p, "RPTB09");
    ASSERT_FALSE(msgs.shown().empty());
    EXPECT_EQ(msgs.shown().back().text, "공사비 예산서 화일을 열 수 없습니다.\r" +
                                            PathText(dir.path() / "RKSBY.DBF") + "\r" +
                                            xbase::StatusText(xbase::Status::Corrupt));
    EXPECT_FALSE(w.Usable());
}

// Information the file does not take (a folder stands at its name) is told
// with the file and the reason, when it is saved and when the window closes
// with its scope.
TEST_F(BudgetWindowTest, InformationNotSavedNamesTheFileAndTheReason) {
    const std::filesystem::path ini = dir.path() / "RKSBY.INI";
    std::filesystem::create_directories(ini / "x");
    const std::string told = "공사정보를 저장할 수 없습니다.\r" + PathText(ini) + "\r";
    {
        TFM_24EKMA w(nullptr, {});
        ASSERT_TRUE(w.InitBudget(p, "RPTB09"));
        w.ToggleInformation();
        w.Field(0)->setText(U(u8"시험공사"));
        const size_t before = msgs.shown().size();
        w.ToggleInformation();
        ASSERT_EQ(msgs.shown().size(), before + 1);
        EXPECT_EQ(msgs.shown().back().text, told + FileWriteReason(ini));
        EXPECT_EQ(msgs.shown().back().kind, MsgKind::Error);
        w.close();
        ASSERT_EQ(msgs.shown().size(), before + 2);
        EXPECT_EQ(msgs.shown().back().text, told + FileWriteReason(ini));
    }
    EXPECT_TRUE(std::filesystem::is_directory(ini / "x"));
}

// Typed as a user types: Enter walks the information fields (the rate
// among them) and stores a cell's field, going one row down; a refused
// amount keeps its row for another try. The toolkit complains of nothing
// on the way (an Enter that tried to open a cell's field over the open one).
TEST_F(BudgetWindowTest, EnterWalksTheFieldsAndTheRows) {
    const QtWarnings warnings;
    TFM_24EKMA w(nullptr, {});
    ASSERT_TRUE(w.InitBudget(p, "RPTB09"));
    w.show();
    QApplication::setActiveWindow(&w);
    // Each key to the control that has the keyboard at that moment, then Enter.
    auto type = [](const QString& keys) {
        for (QChar c : keys) {
            QWidget* at = QApplication::focusWidget();
            ASSERT_NE(at, nullptr);
            if (c.unicode() < 128) {
                QTest::keyClick(at, c.toLatin1());
            } else {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QApplication::sendEvent(at, &key);
            }
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents(); // a cell's field is stored after Enter
    };
    w.ToggleInformation();
    const QString typed[] = {U(u8"시험공사"), QStringLiteral("B"), QStringLiteral("87.5"),
                             QStringLiteral("20261217"), U(u8"김"), U(u8"이"), U(u8"박")};
    for (int i = 0; i < 7; ++i) {
        ASSERT_EQ(QApplication::focusWidget(), w.Field(i)) << i;
        w.Field(i)->selectAll();
        type(typed[i]);
        if (i == 2) { // Enter stays in the rate field; Down goes on
            ASSERT_EQ(QApplication::focusWidget(), w.Field(2));
            QTest::keyClick(w.Field(2), Qt::Key_Down);
        }
    }
    // Enter in the last field goes on to "저  장".
    EXPECT_EQ(QApplication::focusWidget(), w.Button("info"));
    w.ToggleInformation();
    BudgetInfo info = StoredInfo();
    EXPECT_EQ(info.title1, Cp(u8"시험공사"));
    EXPECT_DOUBLE_EQ(info.rate, 87.5);
    EXPECT_EQ(info.date, "2026-12-17");
    EXPECT_EQ(info.reviewer2, Cp(u8"박"));

    // 직접재료비 (Seq 40), then 간접재료비 (Seq 50) below it.
    w.Grid()->setFocus();
    w.Grid()->setCurrentCell(3, 1);
    type(QStringLiteral("1234"));
    EXPECT_EQ(Cell(w, 40, 1), QStringLiteral("1,234"));
    EXPECT_EQ(w.Grid()->currentRow(), 4);
    type(QStringLiteral("56"));
    EXPECT_EQ(Cell(w, 50, 1), QStringLiteral("56"));
    EXPECT_EQ(Cell(w, 30, 1), QStringLiteral("1,290"));
    EXPECT_EQ(w.Grid()->currentRow(), 5);
    // Too wide for the field: told, and the row stays.
    const size_t before = msgs.shown().size();
    type(QStringLiteral("999999999999999999"));
    EXPECT_EQ(msgs.shown().size(), before + 1);
    EXPECT_EQ(Cell(w, 60, 1), QStringLiteral("0"));
    EXPECT_EQ(w.Grid()->currentRow(), 5);
    // The remark column the same way.
    w.Grid()->setCurrentCell(5, 2);
    QTest::keyClick(w.Grid(), Qt::Key_Return);
    type(U(u8"비고"));
    EXPECT_EQ(Cell(w, 60, 2), U(u8"비고"));
    EXPECT_EQ(w.Grid()->currentRow(), 6);
    EXPECT_EQ(warnings.told().join(u'\n').toStdString(), "");
}

TEST(BudgetDialogsTest, Defaults) {
    TFM_24ECdt c;
    EXPECT_EQ(c.windowTitle(), U(u8"복사조건"));
    EXPECT_EQ(c.Part(), 4);
    EXPECT_EQ(c.Method(), 2);
    c.PartButton(2)->setChecked(true);
    c.MethodButton(1)->setChecked(true);
    EXPECT_EQ(c.Part(), 2);
    EXPECT_EQ(c.Method(), 1);
    TFM_24ECdt2 d;
    EXPECT_EQ(d.windowTitle(), U(u8"코드가져오기"));
    EXPECT_EQ(d.Part(), 4);
    SaveShot(c.grab(), QStringLiteral("budget_copycondition.png"));
}

} // namespace
