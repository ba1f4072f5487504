// The sheet window as a user drives it: keys into the grid, the */S choice,
// the buttons' states, F3, and the builders through their port.

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QToolButton>
#include <gtest/gtest.h>

#include "auxwindows/subwinrules.h"
#include "boq/subwinport.h"
#include "calc/projectrows.h"
#include "controls/workgrid.h"
#include "core/codescheme.h"
#include "core/vyntable.h"
#include "costsummary/gui/jibgae.h"
#include "costsummary/gui/jibpanel.h"
#include "costsummary/jibports.h"
#include "costsummary/jibsheet.h"
#include "panellayer/mainglobals.h"
#include "panellayer/statusnotice.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "support/shots.h"
#include "xbase/settings.h"

using namespace vyn;
using namespace vyntest;

namespace {

class JibWindowTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        std::filesystem::create_directories(WorkDir());
        xbase::EngineSettings().deleted = true;
        savedMove = ColumnMoveAfterEdit;
        p.Code = "P1";
        p.Des = Cp(u8"시험 공사");
        Add(TblNCode2, {T("F_CODE", "A001"), T("F_DES", Cp(u8"토공")), T("F_SIZE", "B=1.0"),
                        T("F_QUNIT", "M3"), N("F_MA", 1200000), N("F_LA", 350000)});
        Add(TblNCode2, {T("F_CODE", "A002"), T("F_DES", Cp(u8"철근콘크리트")), N("F_EQ", 52000)});
        Add(TblJCode2, {T("F_CODE", "A"), T("F_DES", Cp(u8"시험 공사"))});
        Add(TblJCode1, {T("F_CODE", "A"), N("F_SEQ", 10), T("F_DES", Cp(u8".직접공사비")),
                        T("F_CODE1", "A001"), T("F_QCODE", "A001")});
        Add(TblJCode1, {T("F_CODE", "A"), N("F_SEQ", 20), T("F_DES", Cp(u8"..토공")),
                        T("F_CODE1", "A001"), T("F_QCODE", "A001")});
        Add(TblJCode1, {T("F_CODE", "A"), N("F_SEQ", 30), T("F_DES", Cp(u8"..철근콘크리트")),
                        T("F_CODE1", "A002"), T("F_QCODE", "A002")});
        w = std::make_unique<TFM_JibGae>();
        w->SetJibCallInfo("A001");
        ASSERT_TRUE(w->InitJibTables(p));
        w->show();
        QApplication::setActiveWindow(w.get());
        QApplication::processEvents();
        ASSERT_NE(w->Panel(), nullptr);
        Grid()->setFocus();
    }
    void TearDown() override {
        w.reset();
        ColumnMoveAfterEdit = savedMove;
        SetJibBuilderPort({});
    }
    TJibPanel& Panel() { return *w->Panel(); }
    TVynGrid* Grid() { return Panel().XGrid(); }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
        TInplaceEdit* e = Grid()->InplaceEditor();
        QWidget* to = e && e->isVisible() ? static_cast<QWidget*>(e) : Grid();
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods, text);
        QApplication::sendEvent(to, &release);
        QApplication::processEvents();
    }
    void Type(const QString& s) {
        for (QChar c : s)
            Key(c.toUpper().unicode(), Qt::NoModifier, QString(c));
    }
    int RowOf(int seq) {
        TJibModel& m = Panel().Model();
        for (int r = 1; r <= m.WindowRows(); ++r)
            if (m.KindOf(r) == JibRowKind::Line && m.Row(r).Seq == std::to_string(seq)) return r;
        return 0;
    }
    std::string LineField(int seq, const char* field) {
        TVynTable& d = p.Table(TblJCode1);
        if (!d.Engine().Seek(DetailKey("A", seq), false)) return "<none>";
        std::string s = d.Data().GetString(field);
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    }
    ScriptedMessages msgs;
    std::unique_ptr<TFM_JibGae> w;
    bool savedMove = false;
};

TEST_F(JibWindowTest, OpensOnTheRootWithItsLines) {
    EXPECT_EQ(w->windowTitle(), QString::fromUtf16(u"총괄집계장[P1]"));
    EXPECT_EQ(Panel().Model().KindOf(1), JibRowKind::List);
    EXPECT_EQ(RowOf(10), 2);
    EXPECT_EQ(Grid()->CellText(Panel().GridColOf(jcName), 3), Cp(u8"..토공"));
    SaveShot(w->grab(), "jibgae.png");
}

TEST_F(JibWindowTest, AddALineTypeABillCodeAndCalculate) {
    ColumnMoveAfterEdit = false;
    Grid()->SetRow(RowOf(30));
    Key(Qt::Key_Insert); // below the last line: 40 offered
    ASSERT_TRUE(Grid()->EditorMode());
    EXPECT_EQ(Grid()->InplaceEditor()->text(), QStringLiteral("40"));
    EXPECT_FALSE(w->C_Sbt_Close->isEnabled()); // editing
    Key(Qt::Key_Return);
    ASSERT_NE(RowOf(40), 0);
    EXPECT_TRUE(w->C_Sbt_Close->isEnabled());
    // The code column of the new line: typing a bill letter opens the pick.
    SubWinPort fake;
    std::string pickedMode;
    std::function<void(const std::string&)> picked;
    fake.setCaller = [&](std::function<void()>, std::function<void(const std::string&)> p) {
        picked = std::move(p);
    };
    fake.initSubWin = [&](const std::string&, const std::string&, int cls, int mode,
                          const std::string&) {
        pickedMode = std::to_string(cls) + "/" + std::to_string(mode);
        // The key the auxiliary window hands back in this mode for the bill
        // item A002 under its cursor.
        SubWinState s;
        BindSubWin(s, "", "", mode, ClassN);
        s.SubCurSlot = 1;
        PickRow row;
        row.mark = "FILE2";
        row.code = "A002        ";
        if (picked && PickedKeyOf(s, row)) picked(s.SubPickedKey);
        return true;
    };
    const SubWinPort saved = SetSubWinPort(fake);
    Grid()->SetRow(RowOf(40));
    Grid()->SetCol(Panel().GridColOf(jcCode));
    Key(Qt::Key_F2); // opens the editor (cell-edit mode)
    if (!Grid()->EditorMode()) Grid()->SetEditorMode(true);
    Type(QStringLiteral("a"));
    SetSubWinPort(saved);
    EXPECT_EQ(pickedMode, "7/5");
    EXPECT_EQ(LineField(40, "F_CODE1"), "A002");
    EXPECT_EQ(LineField(40, "F_DES"), Cp(u8"철근콘크리트"));
    EXPECT_EQ(LineField(40, "F_QUNIT"), Cp(u8"식"));
    // F3 out of the editor: the root takes the level-1 total.
    Key(Qt::Key_Escape);
    ASSERT_TRUE(Panel().RowSelect());
    Key(Qt::Key_F3);
    ASSERT_FALSE(msgs.shown().empty());
    EXPECT_EQ(msgs.shown().back().text, CalcDoneText);
    p.Table(TblJCode2).GoTop();
    EXPECT_DOUBLE_EQ(p.Table(TblJCode2).Data().GetDouble("F_EQ"), 52000 * 2);
    EXPECT_DOUBLE_EQ(p.Table(TblJCode2).Data().GetDouble("F_MA"), 1200000);
    // The heading line lost its own reference, which stays in F_QCODE.
    EXPECT_EQ(LineField(10, "F_CODE1"), "");
    EXPECT_EQ(LineField(10, "F_QCODE"), "A001");
    SaveShot(w->grab(), "jibgae_calc.png");
}

TEST_F(JibWindowTest, SosChoiceWritesTheMark) {
    Key(Qt::Key_F7); // cell-edit mode
    Grid()->SetRow(RowOf(20));
    Grid()->SetCol(Panel().GridColOf(jcSos));
    Key(Qt::Key_F7); // the */S cell goes to the input line
    ASSERT_TRUE(w->C_Pnl_Gita->isVisible());
    struct Case {
        int item;
        const char* stored;
    } cases[] = {{2, "S"}, {1, "*"}, {0, ""}};
    for (const Case& c : cases) {
        w->TopEdit(Panel().GridColOf(jcSos), RowOf(20), LineField(20, "F_SOS"), true);
        w->C_Cmb_Sos->setCurrentIndex(c.item);
        w->CommitSos();
        EXPECT_EQ(LineField(20, "F_SOS"), c.stored);
    }
}

TEST_F(JibWindowTest, ButtonsFollowTheMode) {
    EXPECT_TRUE(w->C_Sbt_Del->isEnabled()); // row-select mode
    Key(Qt::Key_F7);                        // cell-edit mode
    EXPECT_FALSE(Panel().RowSelect());
    EXPECT_FALSE(w->C_Sbt_Del->isEnabled());
    EXPECT_FALSE(w->C_Pmi_Del->isEnabled());
    EXPECT_TRUE(w->C_Sbt_Calc->isEnabled());
    Key(Qt::Key_Escape); // back to row-select mode
    EXPECT_TRUE(Panel().RowSelect());
    EXPECT_TRUE(w->C_Sbt_Del->isEnabled());
}

TEST_F(JibWindowTest, BuildersGoThroughTheirPort) {
    // Not installed: the not-ready notice, nothing built.
    w->SpeedButton2->click();
    EXPECT_EQ(StatusText(StatusPanelHint), NotReadyText(CaptionAutoBuilder));
    // The bill calculation reports errors: the builder never opens.
    bool opened = false;
    JibBuilderPort port;
    port.prepareAuto = [](TProjInfo&) { return true; };
    port.calcBillForSummary = [] { return false; };
    port.runAuto = [&](TProjInfo&, const std::string&) { return opened = true; };
    SetJibBuilderPort(port);
    w->SpeedButton2->click();
    EXPECT_FALSE(opened);
    // The older builder: its notice, then the sheet normalised and calculated.
    port.runOlder = [](TProjInfo&) { return true; };
    SetJibBuilderPort(port);
    w->SpeedButton1->click();
    ASSERT_GE(msgs.shown().size(), 2u);
    EXPECT_EQ(msgs.shown()[msgs.shown().size() - 2].text, OlderBuilderDoneText);
    EXPECT_EQ(msgs.shown().back().text, CalcDoneText);
}

} // namespace
