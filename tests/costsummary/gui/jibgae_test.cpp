// The sheet window as a user drives it: keys into the grid, the */S choice,
// the buttons' states, F3, and the builders through their port.

#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>

#include "auxwindows/subwinrules.h"
#include "boq/gui/naepanel.h"
#include "boq/saneditor.h"
#include "boq/subwinport.h"
#include "calc/projectrows.h"
#include "controls/linedraw.h"
#include "controls/workgrid.h"
#include "core/codescheme.h"
#include "core/vyntable.h"
#include "costsummary/gui/jibgae.h"
#include "costsummary/gui/jibpanel.h"
#include "costsummary/jibports.h"
#include "costsummary/jibsheet.h"
#include "panellayer/gui/rowdrag.h"
#include "panellayer/mainglobals.h"
#include "panellayer/selection.h"
#include "panellayer/statusnotice.h"
#include "panellayer/workpanel.h"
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
    Type(QStringLiteral("a")); // the pick opens at once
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

// The letter typed into an empty code cell opens the bill-code pick at once,
// on that letter: no key waits for the next. The pick closed without a pick,
// the keys behind it go to the cell and open no other.
TEST_F(JibWindowTest, LetterOpensThePickAtOnce) {
    ColumnMoveAfterEdit = false;
    Grid()->SetRow(RowOf(30));
    Key(Qt::Key_Insert);
    Key(Qt::Key_Return);
    ASSERT_NE(RowOf(40), 0);
    std::vector<std::string> starts;
    SubWinPort fake;
    fake.setCaller = [](std::function<void()>, std::function<void(const std::string&)>) {};
    fake.initSubWin = [&](const std::string&, const std::string& start, int, int,
                          const std::string&) {
        starts.push_back(start);
        return true; // closed without a pick
    };
    const SubWinPort saved = SetSubWinPort(fake);
    Grid()->SetRow(RowOf(40));
    Grid()->SetCol(Panel().GridColOf(jcCode));
    Key(Qt::Key_F2);
    if (!Grid()->EditorMode()) Grid()->SetEditorMode(true);
    starts.clear(); // the code typed is what counts
    QWidget* keys = QApplication::focusWidget();
    ASSERT_EQ(keys, Grid()->InplaceEditor());
    QApplication::postEvent(keys, new QKeyEvent(QEvent::KeyPress, 'A', Qt::NoModifier, "A"));
    QApplication::processEvents();
    EXPECT_EQ(starts, std::vector<std::string>{"A"});
    for (QChar c : QStringLiteral("305"))
        QApplication::postEvent(
            keys, new QKeyEvent(QEvent::KeyPress, c.unicode(), Qt::NoModifier, QString(c)));
    QApplication::processEvents();
    SetSubWinPort(saved);
    EXPECT_EQ(starts.size(), 1u);
    ASSERT_TRUE(Grid()->EditorMode()); // nothing picked: the editor stays
    EXPECT_EQ(Grid()->InplaceEditor()->text(), QStringLiteral("A305"));
}

// A letter in a number cell: every key is typed, the commit refuses with
// the grids' message, the editor keeps the text, and the corrected number is
// what Enter stores; Esc after a refusal brings the stored value back.
TEST_F(JibWindowTest, BadNumberIsCorrectedInPlace) {
    ColumnMoveAfterEdit = false;
    Key(Qt::Key_F7); // cell-edit mode
    const int qty = Panel().GridColOf(jcQty), row = RowOf(20);
    auto stored = [&] {
        TVynTable& d = p.Table(TblJCode1);
        EXPECT_TRUE(d.Engine().Seek(DetailKey("A", 20), false));
        return d.Data().GetDouble("F_QQTY");
    };
    auto edit = [&](const QString& typed) {
        Grid()->SetRow(row);
        Grid()->SetCol(qty);
        Grid()->SetEditorMode(true);
        ASSERT_TRUE(Grid()->EditorMode());
        Grid()->InplaceEditor()->selectAll();
        Type(typed);
    };
    edit(QStringLiteral("12a5"));
    EXPECT_TRUE(msgs.shown().empty()); // no box while typing
    EXPECT_EQ(Grid()->InplaceEditor()->text(), QStringLiteral("12a5"));
    Key(Qt::Key_Return);
    ASSERT_EQ(msgs.texts(), std::vector<std::string>{"입력[12a5]이 잘못되어 습니다."});
    ASSERT_TRUE(Grid()->EditorMode());
    EXPECT_EQ(Grid()->Col(), qty);
    EXPECT_EQ(Grid()->Row(), row);
    EXPECT_EQ(Grid()->InplaceEditor()->text(), QStringLiteral("12a5"));
    Key(Qt::Key_Left);
    Key(Qt::Key_Backspace); // 125
    Key(Qt::Key_Return);
    EXPECT_EQ(msgs.shown().size(), 1u);
    EXPECT_FALSE(Grid()->EditorMode());
    EXPECT_EQ(stored(), 125);

    // refused again, then given up with Esc: the stored value shows
    const std::string before = Grid()->CellText(qty, row);
    edit(QStringLiteral("1,5"));
    Key(Qt::Key_Return);
    EXPECT_EQ(msgs.texts().back(), "입력[1,5]이 잘못되어 습니다.");
    ASSERT_TRUE(Grid()->EditorMode());
    EXPECT_EQ(Grid()->InplaceEditor()->text(), QStringLiteral("1,5"));
    Key(Qt::Key_Escape);
    EXPECT_FALSE(Grid()->EditorMode());
    EXPECT_EQ(Grid()->CellText(qty, row), before);
    EXPECT_EQ(stored(), 125);
}

// A key typed on a line's cell in cell-edit mode types over the cell's text
// (as in the bill), and a second cell the same after Enter moved there.
TEST_F(JibWindowTest, KeyTypedOnACellTypesOverItsText) {
    ColumnMoveAfterEdit = true;
    Key(Qt::Key_F7); // cell-edit mode
    Grid()->SetRow(RowOf(30));
    Grid()->SetCol(Panel().GridColOf(jcName));
    Type(QStringLiteral("X"));
    Key(Qt::Key_Return);
    Type(QStringLiteral("S1"));
    Key(Qt::Key_Return);
    EXPECT_EQ(LineField(30, "F_DES"), "X");
    EXPECT_EQ(LineField(30, "F_SIZE"), "S1");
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
    // Closed without applying: the preparation changed the sheet, so its
    // totals are calculated again all the same, but quietly: the user asked
    // for no calculation and gets no "계산이  완료되었습니다.".
    port.calcBillForSummary = [] { return true; };
    port.runAuto = [&](TProjInfo&, const std::string&) {
        opened = true;
        return false;
    };
    SetJibBuilderPort(port);
    const size_t before = msgs.shown().size();
    w->SpeedButton2->click();
    EXPECT_TRUE(opened);
    EXPECT_EQ(msgs.shown().size(), before);
    p.Table(TblJCode2).GoTop();
    EXPECT_DOUBLE_EQ(p.Table(TblJCode2).Data().GetDouble("F_MA"), 1200000);
    // Applied: the sheet is calculated as F3 does, with its notice.
    port.runAuto = [](TProjInfo&, const std::string&) { return true; };
    SetJibBuilderPort(port);
    w->SpeedButton2->click();
    ASSERT_GT(msgs.shown().size(), before);
    EXPECT_EQ(msgs.shown().back().text, CalcDoneText);
    // The older builder: its notice, then the sheet normalised and calculated.
    port.runOlder = [](TProjInfo&) { return true; };
    SetJibBuilderPort(port);
    w->SpeedButton1->click();
    ASSERT_GE(msgs.shown().size(), 2u);
    EXPECT_EQ(msgs.shown()[msgs.shown().size() - 2].text, OlderBuilderDoneText);
    EXPECT_EQ(msgs.shown().back().text, CalcDoneText);
}

// The memo editor as a fake: the memo strip's commands and the references
// dropped on it are recorded.
struct FakeMemo : QPlainTextEdit, TSanEditor, TMemoEditor {
    std::vector<std::string> calls;
    MemoReferenceSource dropped;
    explicit FakeMemo(QWidget* parent) : QPlainTextEdit(parent) {}
    QWidget* Widget() override { return this; }
    QWidget* MemoEdit() override { return this; }
    void SetProject(TProjInfo*) override {}
    void LoadMemo(int, TProjInfo*, int, uint32_t) override {}
    void InsertReference(const MemoReferenceSource& s) override { dropped = s; }
    void InsertSpecialChar() override {}
    void ToggleAllScreen() override {}
    bool MemoHasFocus() const override { return false; }
    void FocusMemo() override {}
    QWidget* XC_Red_Memo() override { return this; }
    void SetDrawMode() override { calls.push_back("draw"); }
    void SetTextMode() override { calls.push_back("text"); }
    void ExitEdit() override { calls.push_back("exit"); }
    void PrintMemo() override { calls.push_back("print"); }
    void SaveMemo() override { calls.push_back("save"); }
    void FindText() override { calls.push_back("find"); }
    void CalcMemo() override { calls.push_back("calc"); }
    void CodeCall() override { calls.push_back("codecall"); }
    void ChangeScreen() override { calls.push_back("screen"); }
};

class JibMemoTest : public JibWindowTest {
protected:
    void SetUp() override {
        saved = SetSanEditorMaker([this](QWidget* parent) -> TSanEditor* {
            memo = new FakeMemo(parent);
            return memo;
        });
        JibWindowTest::SetUp();
    }
    void TearDown() override {
        JibWindowTest::TearDown();
        SetSanEditorMaker(saved);
    }
    SanEditorMaker saved;
    FakeMemo* memo = nullptr;
};

TEST_F(JibMemoTest, MemoStripActsOnTheMemoEditorWithLineDrawing) {
    ASSERT_NE(memo, nullptr);
    ASSERT_NE(w->LineDrawer(), nullptr);
    EXPECT_EQ(w->LineDrawer()->Memo(), memo);
    w->SanEnter(true, "A", "");
    SaveShot(w->grab(), "jibgae_memo.png");
    const std::pair<QToolButton*, const char*> buttons[] = {
        {w->C_Sbt_SanExit, "exit"},       {w->C_Sbt_SanPrint, "print"},
        {w->C_Sbt_SanSave, "save"},       {w->C_Sbt_SanFind, "find"},
        {w->C_Sbt_SanDraw, "draw"},       {w->C_Sbt_SanText, "text"},
        {w->C_Sbt_SanCalc, "calc"},       {w->C_Sbt_SanCodeCall, "codecall"},
        {w->C_Sbt_SanChgScreen, "screen"}};
    for (auto [button, call] : buttons) {
        button->click();
        ASSERT_FALSE(memo->calls.empty()) << call;
        EXPECT_EQ(memo->calls.back(), call);
    }
    EXPECT_EQ(memo->calls.size(), 9u);
    // The line-drawing component's mode shows on the two mode buttons.
    w->LineDrawer()->SetDrawMode(true);
    EXPECT_TRUE(w->C_Sbt_SanDraw->isChecked());
    EXPECT_FALSE(w->C_Sbt_SanText->isChecked());
}

// Selected lines dragged from column 0 fill the shared drag source; dropped
// on the memo editor they become its reference insert.
TEST_F(JibMemoTest, SelectedLinesDragOntoTheMemo) {
    ASSERT_NE(memo, nullptr);
    Grid()->SetRow(RowOf(20));
    Key(Qt::Key_Space);
    Grid()->SetRow(RowOf(30));
    Key(Qt::Key_Space);
    ASSERT_EQ(Panel().Model().TSelectList.items.size(), 2u);
    int drags = 0;
    auto old = SetRowDragRunner([&](QWidget* source, QMimeData* data) {
        ++drags;
        EXPECT_EQ(source, Grid());
        EXPECT_EQ(DragInfo.Proj, &p);
        EXPECT_EQ(DragInfo.TableName, "FILE1");
        EXPECT_EQ(DragInfo.nClass, JibClass);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo->viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo->viewport(), &drop);
        delete data;
    });
    const QPoint mark = Grid()->CellRect(0, RowOf(20)).center();
    auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButton button) {
        QMouseEvent e(type, at, Grid()->viewport()->mapToGlobal(at), button, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(Grid()->viewport(), &e);
    };
    mouse(QEvent::MouseButtonPress, mark, Qt::LeftButton);
    EXPECT_EQ(Grid()->Row(), RowOf(20)); // a press in column 0 moves the cursor
    mouse(QEvent::MouseMove, mark + QPoint(4, 0), Qt::NoButton);
    EXPECT_EQ(drags, 0);
    mouse(QEvent::MouseMove, mark + QPoint(0, 5), Qt::NoButton);
    EXPECT_EQ(drags, 1);
    SetRowDragRunner(old);
    EXPECT_EQ(memo->dropped.project, &p);
    EXPECT_EQ(memo->dropped.keys,
              (std::vector<std::string>{DetailKey("A", 20), DetailKey("A", 30)}));
    EXPECT_EQ(memo->dropped.tableName, "JCODE1");
}

} // namespace
