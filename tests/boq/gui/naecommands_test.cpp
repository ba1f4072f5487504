// The bill panel's commands offscreen over fixture projects: next and
// previous project, refusals, the ports of other subsystems' windows with
// their not-ready notice, copy and paste, the whole-project run holding the
// controls off and showing its figures before its notice, the memo editor's
// question.

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "boq/enginefixture.h"
#include "boq/gui/codechangedlg.h"
#include "boq/gui/naepanel.h"
#include "boq/gui/pricetowhere.h"
#include "boq/naeports.h"
#include "boq/subwinport.h"
#include "calc/calcitem.h"
#include "calc/wholecalc.h"
#include "controls/bytelimitedit.h"
#include "controls/workgrid.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/progressguard.h"
#include "core/runflags.h"
#include "core/userconfig.h"
#include "panellayer/gui/filterformwin.h"
#include "panellayer/gui/findform.h"
#include "panellayer/gui/gotojobdlg.h"
#include "panellayer/gui/seldisplaywin.h"
#include "panellayer/mainglobals.h"
#include "panellayer/statusnotice.h"
#include "panellayer/workhooks.h"

namespace vyn {
namespace {

using namespace enginetest;

// Runs the bill panel's commands on a real panel over a small project and checks the outcome in
// the tables, the panel's row list and the recorded messages. Open builds the panel and Cursor
// picks the row a command works on. What lies around the panel, such as the main controls, the
// ports, the work hooks and the auxiliary window, is replaced by recorders through global setters,
// so the teardown or the test itself has to put it back. A command that opens a modal dialog
// blocks, so the dialog's steps are queued with WhenShown before the command is called.
struct RecordingControls : MainControls {
    std::vector<bool> toolbar;
    void SetMainToolbarEnabled(bool on) override { toolbar.push_back(on); }
    void SetWorkMenusEnabled(bool) override {}
    void SetSanEditMode(bool) override {}
};

class NaeCommandsGui : public EngineTest {
protected:
    // Copied when the fixture is constructed, before SetUp changes NSub, so TearDown can bring
    // back the settings as they were before the test.
    TUserConfig savedConfig = UserConfig;
    std::unique_ptr<TNaePanel> panel;
    TProjInfo* p1 = nullptr;

    void SetUp() override {
        EngineTest::SetUp();
        RecentList.clear();
        UserConfig.NSub = true;
        p1 = &Project(1, Codes({"A1", "B1"}));
        // Both lines name M1, but no such material is added here: the calculation test relies on
        // that gap to get its error. The descriptions ONE and B show later which line was copied.
        AddLine(*p1, TblNCode1, "A1", 10, "M1", "", {S("F_DES", "ONE")});
        AddLine(*p1, TblNCode1, "B1", 10, "M1", "", {S("F_DES", "B")});
    }
    void TearDown() override {
        // The panel is destroyed first, before the base class takes down the fixture it was opened
        // on. The copy and drag states below are globals too, and a copy left in them would carry
        // over into the next test.
        panel.reset();
        SetNaePorts({});
        SetWorkHooks({});
        SetSubWinPort({});
        CopyKeys = {};
        CopyInfo = {};
        DragInfo = {};
        UserConfig = savedConfig;
        EngineTest::TearDown();
    }
    // Opens the bill job of the given project. A second call destroys the earlier panel once the
    // new one is built, so references to the old one end there. Events are processed before
    // returning, so that pending show and layout work is done when the first command runs.
    TNaePanel& Open(TProjInfo& p) {
        panel = std::make_unique<TNaePanel>(nullptr, 8);
        panel->SetXA_Vyn(&p);
        panel->OpenJob(ClassN);
        panel->resize(900, 400);
        panel->show();
        QApplication::processEvents();
        return *panel;
    }
    // Puts the cursor on the row showing `source` `code` (Seq for a line).
    void Cursor(const std::string& code, int seq = 0) {
        for (int r = 1; r <= panel->TreeRows(); ++r) {
            const AList& a = panel->List()[size_t(r)];
            if (Trim(a.Code) == code &&
                (seq ? a.Source == "FILE1" && std::atoi(a.Seq.c_str()) == seq
                     : a.Source == "FILE2")) {
                panel->XGrid()->SetRow(r);
                return;
            }
        }
        // FAIL leaves this helper but not the calling test, which would go on with the cursor
        // where it was.
        FAIL() << "no row " << code << " " << seq;
    }
};

// The auxiliary window as the bill panel sees it: its calls recorded, the
// panel's callbacks kept.
struct FakeSubWin {
    bool open = false;
    std::vector<std::string> calls;
    std::function<void()> refocus;
    std::function<void(const std::string&)> picked;
    std::function<void()> duringModal; // runs inside the panel's modal call
    // The returned functions hold a pointer to this object, so it must stay in place, neither
    // moved nor destroyed, while the panel may still call them.
    SubWinPort Port() {
        SubWinPort w;
        w.isOpen = [this] { return open; };
        w.initSubWin = [this](const std::string& proj, const std::string& key, int cls, int mode,
                              const std::string& tag) {
            // Each call is recorded as project|key|class|mode|tag, which is the form the tests
            // compare.
            calls.push_back(proj + "|" + key + "|" + std::to_string(cls) + "|" +
                            std::to_string(mode) + "|" + tag);
            // A panel call is modal and is over when it returns, so the open flag stays as it was.
            // Other modes leave the window open until close is called.
            if (mode == SubWinPanelCall) {
                if (duringModal) duringModal();
            } else {
                open = true;
            }
            return true;
        };
        w.setCaller = [this](std::function<void()> r, std::function<void(const std::string&)> p) {
            refocus = std::move(r);
            picked = std::move(p);
        };
        w.close = [this] {
            open = false;
            calls.push_back("close");
        };
        w.addRecord = [this] { calls.push_back("add"); };
        w.nextProject = [this] { calls.push_back("next"); };
        w.prevProject = [this] { calls.push_back("prev"); };
        w.findRecord = [this] { calls.push_back("find"); };
        w.changeJob = [this] { calls.push_back("job"); };
        return w;
    }
};

void Shot(QWidget& w, const char* name) {
    const QImage shot = w.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    if (const char* out = std::getenv("VYN_SHOT_DIR"))
        shot.save(QString::fromLocal8Bit(out) + "/" + name + ".png");
}

// Runs `step` on the dialog of type T once it is shown modally (a dialog's
// preparation may let events run first: it is looked for a while).
template <class T> void WhenShown(std::function<void(T*)> step, int tries = 100) {
    // The first look happens as soon as an event loop runs, the later ones 10 ms apart; after 100
    // retries, about one second, it gives up. The step is captured by value because this function
    // has returned long before the timer fires.
    QTimer::singleShot(tries == 100 ? 0 : 10, [step, tries] {
        auto* d = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!d && tries > 0) return WhenShown<T>(step, tries - 1);
        // A failed assertion leaves only this timer callback: the step is skipped and the test
        // records the failure.
        ASSERT_NE(d, nullptr);
        step(d);
    });
}

TEST_F(NaeCommandsGui, DialogsOpenFromTheCommands) {
    TNaePanel& n = Open(*p1);
    ListEdit(n.TExpandedList, "ADD", PadCode("A1"));
    n.RefreshRows();

    // Condition select "전  체" on a detail row: every line of the job.
    Cursor("A1", 10);
    WhenShown<TFM_SelDisplay>([](TFM_SelDisplay* d) { d->C_Bbt_Ok->click(); });
    n.SelectByCondition();
    // B1 is not expanded, yet its line is selected as well: the condition works on the table's
    // lines and not on the visible rows.
    EXPECT_EQ(n.TSelectList.items,
              (std::vector<std::string>{DetailKey("A1", 10), DetailKey("B1", 10)}));

    // Posting the selected lines as labour.
    WhenShown<TFM_PriceToWhere>([](TFM_PriceToWhere* d) {
        d->C_Rbt_La->setChecked(true);
        d->C_Bbt_Ok->click();
    });
    // The queued step picks labour, and the posting writes its letter L into F_INT1 of both
    // selected lines, not just the one under the cursor.
    n.PostLumpSum();
    EXPECT_EQ(FieldText(*p1, TblNCode1, DetailKey("A1", 10), "F_INT1"), "L");
    EXPECT_EQ(FieldText(*p1, TblNCode1, DetailKey("B1", 10), "F_INT1"), "L");

    // The code change of a selected item empties the selection afterwards.
    n.ClearSelection();
    // The selection now holds an item key. The earlier detail keys were cleared, since the code
    // change is meant to run on item B1 alone.
    ListEdit(n.TSelectList, "ADD", PadCode("B1"));
    WhenShown<TFM_CodeChAdd>([](TFM_CodeChAdd* d) {
        d->C_Sgd_CodeCh->SetCellText(3, 1, "B7");
        d->BitBtn1->click();
    });
    n.ChangeCode();
    EXPECT_TRUE(n.TSelectList.items.empty());
    EXPECT_TRUE(Has(*p1, TblNCode2, PadCode("B7")));
    // The line follows its item to the new code and keeps its sequence and description.
    EXPECT_EQ(Lines(*p1, TblNCode1, "B7"), std::vector<std::string>{"10 B"});
}

TEST_F(NaeCommandsGui, NextAndPreviousProjectFireTheJump) {
    Project(2, Codes({"A1"}));
    Project(3, Codes({"A1"}));
    // Starting in the middle slot of three gives both directions a neighbour to jump to.
    TNaePanel& n = Open(*ProjSlot(2));
    std::vector<std::string> jumps;
    const auto record = [&](TWorkPanel*, int slot, int job, const std::string& key, int row) {
        jumps.push_back(std::to_string(slot) + "/" + std::to_string(job) + "/" + Trim(key) + "/" +
                        std::to_string(row));
    };
    n.OnHistory = record;
    Cursor("A1");
    n.MoveProject("+");
    n.MoveProject("-");
    // The second jump leads to slot 1, not back to slot 2: MoveProject only reports the target
    // through OnHistory, and the panel itself stays in slot 2.
    EXPECT_EQ(jumps, (std::vector<std::string>{"3/0/A1/1", "1/0/A1/1"}));
    jumps.clear();
    // With one open project there is no neighbour, so neither direction may fire the event.
    OpenProjectCount = 1;
    TNaePanel& one = Open(*p1);
    one.OnHistory = record;
    one.MoveProject("+");
    one.MoveProject("-");
    EXPECT_TRUE(jumps.empty());
}

TEST_F(NaeCommandsGui, RefusalsAndNotReadyNotices) {
    TNaePanel& n = Open(*p1);
    Cursor("A1");
    struct Case {
        void (TNaePanel::*command)();
        std::string text;
    };
    const Case refused[] = {
        {&TNaePanel::ChangeCode, "코드변경은 목록이 선택되어져야 가능합니다."},
        {&TNaePanel::BulkUpdate, "선택된 목록데이타가 없습니다."},
        {&TNaePanel::ReplaceSubCode, "하위코드 대치는 내역에서만 가능합니다."},
        {&TNaePanel::PostLumpSum, "내역에서만 가능합니다."},
    };
    // The cursor is on an item row and nothing is selected. The first two commands need a
    // selection, the last two a detail line, so all four answer with a message.
    for (const Case& c : refused) {
        (n.*c.command)();
        ASSERT_FALSE(Texts().empty());
        EXPECT_EQ(Texts().back(), c.text);
    }
    const std::pair<void (TNaePanel::*)(), std::string> notReady[] = {
        {&TNaePanel::ShowSort, "데이타 정렬"},
        {&TNaePanel::ShowUseList, "부모코드찾기"},
        {&TNaePanel::ShowBor, "소요자원(BOR)보기"},
        {&TNaePanel::ShowBow, "소요공종(BOW)보기"},
        {&TNaePanel::PrintItems, "간이인쇄"},
        {&TNaePanel::CallPriceDb, "DB호출"},
        {&TNaePanel::CalculateAll, "전체금액/수량 계산"},
    };
    for (const auto& [command, caption] : notReady) {
        // The hint is emptied before each command, so a notice left by the previous one cannot
        // satisfy the check.
        SetStatusText(StatusPanelHint, "");
        (n.*command)();
        EXPECT_EQ(StatusText(StatusPanelHint), NotReadyText(caption)) << caption;
    }

    // With the ports filled the windows open on the row.
    std::vector<std::string> calls;
    NaePorts ports;
    ports.borView = [&](TProjInfo&, const std::string& code, const std::string& title) {
        calls.push_back("BOR " + code + "|" + title);
    };
    ports.useList = [&](TProjInfo&, int cls, const std::string& code, const std::string&) {
        calls.push_back("USE " + std::to_string(cls) + " " + code);
    };
    ports.simplePrint = [&](TProjInfo&, const std::string& code, int kind) {
        calls.push_back("PRINT " + code + std::to_string(kind));
    };
    SetNaePorts(ports);
    n.ShowBor();
    n.ShowUseList();
    n.PrintItems();
    ListEdit(n.TExpandedList, "ADD", PadCode("A1"));
    n.RefreshRows();
    Cursor("A1", 10);
    n.ShowUseList();
    // The message count is taken first, so the check proves that ShowBor added exactly one
    // message, not merely that a fitting text is the latest.
    const size_t shown = msgs->shown().size();
    n.ShowBor(); // a material child: refused
    EXPECT_EQ(msgs->shown().size(), shown + 1);
    EXPECT_EQ(Texts().back(), "소요자원(BOR) 집계는 내역서및 일위대가 코드에서 볼수 있습니다.");
    // On the item row the commands pass A1; on its detail line ShowUseList passes the child code
    // M1. The refused ShowBor leaves no entry, so four calls remain.
    EXPECT_EQ(calls, (std::vector<std::string>{"BOR A1|A1 ITEM A1 ", "USE 0 A1",
                                               "PRINT " + PadCode("A1") + "1", "USE 0 M1"}));
}

TEST_F(NaeCommandsGui, CopyTakesTheCurrentRowAndPastesTwice) {
    TNaePanel& n = Open(*p1);
    ListEdit(n.TExpandedList, "ADD", PadCode("A1"));
    ListEdit(n.TExpandedList, "ADD", PadCode("B1"));
    n.RefreshRows();
    Cursor("A1", 10);
    // Nothing is selected, so the copy takes the row under the cursor and also marks it as
    // selected.
    n.CopySelection();
    EXPECT_EQ(n.TSelectList.items, std::vector<std::string>{DetailKey("A1", 10)});
    EXPECT_EQ(CopyInfo.TableName, "FILE1");
    n.ClearSelection();
    Cursor("B1", 10);
    n.PasteSelection();
    Cursor("B1", 10);
    n.PasteSelection();
    EXPECT_EQ(Lines(*p1, TblNCode1, "B1"), (std::vector<std::string>{"10 B", "20 ONE", "30 ONE"}));
}

TEST_F(NaeCommandsGui, WholeProjectRunHoldsTheControlsOnEveryWayOut) {
    TNaePanel& n = Open(*p1);
    RecordingControls controls;
    MainControls* saved = SetMainControls(&controls);
    int runs = 0;
    WorkHooks hooks;
    hooks.calculateWholeProject = [&](TProjInfo&, const std::function<void()>&) {
        ++runs;
        // The exception checks the way out on failure: CalculateAll must not let it through, and
        // must still switch the toolbar on again.
        throw std::runtime_error("stopped");
    };
    SetWorkHooks(hooks);
    n.CalculateAll();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(controls.toolbar, (std::vector<bool>{false, true}));

    // F3 on an item whose line names a material no table holds: the run
    // lists the error under the amount run and the controls come back.
    ErrListClassCaption.clear();
    QuietItemCalc = true;
    QuietItemChoice = 1;
    Cursor("A1");
    n.Calculate();
    QuietItemCalc = false;
    // The recorder is a local object and the global pointer refers to it, so the former controls
    // go back before the test ends.
    SetMainControls(saved);
    // Two runs, each switching the toolbar off and on again: the first pair is from the run that
    // threw, the second from the item calculation.
    EXPECT_EQ(controls.toolbar, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(ErrListClassCaption, "금액계산");
    CloseCalcErrList();
}

// Ctrl+F3 in the bill: when "계산이 완료되었습니다." stands over the bill,
// the bill already shows what the run wrote.
TEST_F(NaeCommandsGui, WholeProjectRunShowsItsFiguresBeforeItsNotice) {
    // Takes the place of the calculation's windows: the options are accepted at once in code, so
    // the run goes on without a dialog.
    struct AllAmounts : CalcRunForms {
        void ShowItemChoice() override {}
        void ShowCalcOptions(CalcOptions& o) override {
            o.Confirmed = false;
            AcceptCalcOptions(o);
        }
    } forms;
    CalcRunForms* savedForms = SetCalcRunForms(&forms);
    p1->AcostLa = p1->AcostMa = p1->AcostEq = 1;
    AddRow(*p1, TblMCode, {S("F_CODE", "M1")}); // the fixture's lines name it
    AddRow(*p1, TblLCode, {S("F_CODE", "L002"), N("F_LA1", 1)});
    AddRow(*p1, TblNCode2, {S("F_CODE", "C1"), S("F_AUTO", "Y")});
    // The line takes a quantity of 5 from L002, whose F_LA1 is 1, so C1's labour amount is
    // expected to be 5.
    AddLine(*p1, TblNCode1, "C1", 10, "L002", "",
            {S("F_TUNIT", "D"), N("F_QQTY", 5), N("F_QINC", 100), N("F_TMOD", 100),
             N("F_TQTY", 100), N("F_QVAL", 100)});
    TNaePanel& n = Open(*p1);
    WorkHooks hooks;
    // The callback has to be passed on: it is the panel's chance to reload its rows before the
    // calculation puts up its notice.
    hooks.calculateWholeProject = [](TProjInfo& p, const std::function<void()>& shown) {
        CalculateWholeProject(p, shown);
    };
    SetWorkHooks(hooks);
    // C1's labour amount as its row shows it.
    auto shownLabour = [&]() -> std::optional<double> {
        for (int r = 1; r <= n.TreeRows(); ++r)
            if (Trim(n.List()[size_t(r)].Code) == "C1" && n.List()[size_t(r)].Source == "FILE2")
                return n.List()[size_t(r)].AmtLa;
        return std::nullopt;
    };
    ASSERT_EQ(shownLabour(), 0.0);
    std::optional<double> atNotice;
    // Runs while the message is up and keeps the amount shown at that moment. If the panel
    // reloaded only after the notice, this would hold 0 while the final check still found 5. The
    // function refers to locals, so it is removed right after the run.
    msgs->whileShown = [&](const std::string&) { atNotice = shownLabour(); };
    n.CalculateAll();
    msgs->whileShown = nullptr;
    SetCalcRunForms(savedForms);
    EXPECT_EQ(Texts(), std::vector<std::string>{"계산이 완료되었습니다."});
    EXPECT_EQ(atNotice, 5.0);
    EXPECT_EQ(shownLabour(), 5.0);
}

TEST_F(NaeCommandsGui, MemoEditorAsksForTheBottomArea) {
    TNaePanel& n = Open(*p1);
    Cursor("A1");
    n.SetbSub_Display(false);
    // Answers are queued before the command that asks. No leaves the bottom area off; Yes, further
    // down, switches it on and lets the command go on to the memo editor.
    msgs->QueueAnswer(MsgButton::No);
    n.OpenMemoEditor("CTRL+Q");
    EXPECT_EQ(Texts().back(),
              "산출근거를 작성하려면 하단화면을 설정해야 합니다.\n\n설정하시겠습니까?");
    EXPECT_FALSE(n.bSub_Display());
    msgs->QueueAnswer(MsgButton::Yes);
    SetStatusText(StatusPanelHint, "");
    n.OpenMemoEditor("CTRL+Q");
    EXPECT_TRUE(n.bSub_Display());
    EXPECT_EQ(StatusText(StatusPanelHint), NotReadyText("산출근거")); // no memo editor here

    // A material line of a bill item takes no memo: Ctrl+Q says why.
    ListEdit(n.TExpandedList, "ADD", PadCode("A1"));
    n.RefreshRows();
    Cursor("A1", 10);
    // Counting the messages shows that the refusal comes alone, with no question before it.
    const size_t before = Texts().size();
    n.OpenMemoEditor("CTRL+Q");
    ASSERT_EQ(Texts().size(), before + 1);
    EXPECT_EQ(Texts().back(), MemoLineRefusalText);
}

TEST_F(NaeCommandsGui, AuxiliaryWindowCallAndTheCommandsItTakesWhileOpen) {
    TNaePanel& n = Open(*p1);
    ListEdit(n.TExpandedList, "ADD", PadCode("A1"));
    n.RefreshRows();
    Cursor("A1", 10);
    n.CallSubWin(); // no window subsystem yet
    EXPECT_EQ(notReady, std::vector<std::string>{"보조화면"});

    FakeSubWin win;
    SetSubWinPort(win.Port());
    // The modal call starts at the current row; whatever the window changed
    // shows afterwards.
    win.duringModal = [&] {
        // Changes the line directly in the table, behind the panel's back, as the real window
        // could. The seek comes first because PutString and Commit work on the current record.
        ASSERT_TRUE(SeekExact(p1->Table(TblNCode1), DetailKey("A1", 10)));
        xbase::Table& t = p1->Table(TblNCode1).Data();
        ASSERT_EQ(t.PutString("F_DES", "CHANGED"), vyn::xbase::Status::Ok);
        ASSERT_TRUE(xbase::Done(t.Commit()));
    };
    n.CallSubWin();
    Cursor("B1");
    n.CallSubWin();
    // A detail row sends its code with the sequence, an item row the padded code alone. Both are
    // panel calls, with an empty tag.
    EXPECT_EQ(win.calls, (std::vector<std::string>{"P1|" + DetailKey("A1", 10) + "|0|10|",
                                                   "P1|" + PadCode("B1") + "|0|10|"}));
    // Row 1 is item A1 and row 2 its line. The new text in the list shows that the panel reloaded
    // after the modal call.
    EXPECT_EQ(Trim(n.List()[2].Des), "CHANGED");
    EXPECT_FALSE(win.picked); // the panel's call is no pick

    // While the window is open it takes add, next and previous project, go-to
    // and find; the panel neither jumps nor opens its own dialogs.
    win.calls.clear();
    win.open = true;
    int jumps = 0;
    n.OnHistory = [&](TWorkPanel*, int, int, const std::string&, int) { ++jumps; };
    n.MoveProject("+");
    n.MoveProject("-");
    n.SelectJob();
    n.FindCode();
    n.AddRecord();
    n.CallSubWin(); // already open, editor closed: the panel's call again
    // The first five commands went to the window under their own names. The last is a new panel
    // call on B1, where the cursor still stands.
    EXPECT_EQ(win.calls, (std::vector<std::string>{"next", "prev", "job", "find", "add",
                                                   "P1|" + PadCode("B1") + "|0|10|"}));
    EXPECT_EQ(jumps, 0);
}

TEST_F(NaeCommandsGui, PickedCodesAreCommittedIntoTheEditedCell) {
    TProjInfo& p2 = Project(2, Codes({"A1"}));
    // M7 exists in project 2 only, so picking it for project 1 has to bring the material along.
    AddRow(p2, TblMCode, {S("F_CODE", "M7"), S("F_DES", "STEEL"), S("F_QUNIT", "TON")});
    const bool savedMove = ColumnMoveAfterEdit;
    // With this global set, the cursor should move one column to the right once the edit is
    // committed, hence child + 1 below. It is put back at the end of the test.
    ColumnMoveAfterEdit = true;
    TNaePanel& n = Open(*p1);
    ListEdit(n.TExpandedList, "ADD", PadCode("A1"));
    n.RefreshRows();
    FakeSubWin win;
    SetSubWinPort(win.Port());
    n.ToggleMode();
    Cursor("A1", 10);
    const int row = n.XGrid()->Row();
    const int child = n.GridColOf(bcChild);
    // Places the cursor before opening the editor, because CallSubWin starts from the edited cell.
    // With the editor closed the same command would be a panel call and would not register a pick
    // callback.
    auto openPick = [&] {
        n.XGrid()->SetCol(child);
        n.XGrid()->SetRow(row);
        n.XGrid()->setFocus();
        n.XGrid()->SetEditorMode(true);
        n.CallSubWin(); // the editor is open in the child-code column: a pick
    };
    openPick();
    EXPECT_EQ(win.calls, std::vector<std::string>{"P1|M1|0|1|"});
    ASSERT_TRUE(win.picked);
    ASSERT_TRUE(win.refocus);
    win.refocus();
    // A widget has focus only in an active window, which an offscreen run may not provide; in that
    // case the check passes without it.
    EXPECT_TRUE(n.XGrid()->InplaceEditor()->hasFocus() || !n.isActiveWindow());

    // A code of slot 2 is copied in first, then committed with its names.
    msgs->QueueAnswer(MsgButton::Yes); // "명칭/규격/단위도 갱신하시겠습니까?"
    // The leading digit names the project slot the code comes from: 2 here, so M7 is copied over,
    // and 1 in the second pick, where project 1 already has it.
    win.picked("23" + PadCode("M7"));
    EXPECT_TRUE(Has(*p1, TblMCode, PadCode("M7")));
    const std::string line = DetailKey("A1", 10);
    EXPECT_EQ(FieldText(*p1, TblNCode1, line, "F_CODE1"), "M7");
    EXPECT_EQ(FieldText(*p1, TblNCode1, line, "F_DES"), "STEEL");
    EXPECT_FALSE(n.XGrid()->EditorMode());
    EXPECT_FALSE(win.open); // the end of the edit closes the window
    EXPECT_EQ(n.XGrid()->Col(), child + 1);
    EXPECT_EQ(n.XGrid()->Row(), row);
    EXPECT_EQ(Trim(n.List()[size_t(row)].ChildCode), "M7");
    Shot(n, "naepanel_pick");

    // The same code picked again is committed all the same: the names come
    // back from the material.
    {
        ASSERT_TRUE(SeekExact(p1->Table(TblNCode1), line));
        xbase::Table& t = p1->Table(TblNCode1).Data();
        // The code in the cell will not change, so the description is altered in the table: STEEL
        // coming back proves that the commit ran.
        ASSERT_EQ(t.PutString("F_DES", "EDITED"), vyn::xbase::Status::Ok);
        ASSERT_TRUE(xbase::Done(t.Commit()));
    }
    n.RefreshRows();
    openPick();
    // The three calls are the first pick, the close that ended its edit, and this second pick,
    // which now starts from M7.
    ASSERT_EQ(win.calls.size(), 3u);
    EXPECT_EQ(win.calls.back(), "P1|M7|0|1|");
    msgs->QueueAnswer(MsgButton::Yes);
    win.picked("13" + PadCode("M7"));
    EXPECT_EQ(FieldText(*p1, TblNCode1, line, "F_DES"), "STEEL");
    EXPECT_EQ(Texts().back(), "명칭/규격/단위도 갱신하시겠습니까?");
    ColumnMoveAfterEdit = savedMove;
}

TEST_F(NaeCommandsGui, TakeOffPickGoesThroughTheVariableDialog) {
    // Switches on the column this test edits; the check on GridColOf below makes sure that it is
    // there. TearDown restores the setting.
    UserConfig.DspQCode = true;
    std::vector<std::string> asked;
    std::optional<std::string> answer = "Q1.AREA";
    NaePorts ports;
    ports.quantityVariables = [&](TProjInfo&, const std::string& code) {
        asked.push_back(code);
        // The answer is held by reference, so each pass of the loop below can set what the
        // variable dialog returns.
        return answer;
    };
    SetNaePorts(ports);
    TNaePanel& n = Open(*p1);
    ListEdit(n.TExpandedList, "ADD", PadCode("A1"));
    n.RefreshRows();
    ASSERT_GE(n.GridColOf(bcQCode), 0);
    FakeSubWin win;
    SetSubWinPort(win.Port());
    n.ToggleMode();
    Cursor("A1", 10);
    const int row = n.XGrid()->Row();
    const std::string line = DetailKey("A1", 10);
    // The declined pass must come first: it expects an empty F_QCODE, and the accepted pass fills
    // that field.
    for (const bool chosen : {false, true}) {
        answer = chosen ? std::optional<std::string>("Q1.AREA") : std::nullopt;
        n.XGrid()->SetCol(n.GridColOf(bcQCode));
        n.XGrid()->SetRow(row);
        n.XGrid()->setFocus();
        n.XGrid()->SetEditorMode(true);
        n.CallSubWinCode();
        // The cell is still empty in both passes, so the key between the bars is empty too.
        EXPECT_EQ(win.calls.back(), "P1||0|4|SU");
        ASSERT_TRUE(win.picked);
        win.picked("16" + PadCode("Q1"));
        EXPECT_FALSE(win.open); // closed before the dialog
        EXPECT_EQ(FieldText(*p1, TblNCode1, line, "F_QCODE"), chosen ? "Q1.AREA" : "");
        // After a declined dialog nothing was committed, so the editor is closed by hand before
        // the next pass opens it again.
        if (!chosen) n.SetCellEditor(false, true);
    }
    // The dialog was asked in both passes, and with the bare code: the two leading characters and
    // the padding of the pick are gone.
    EXPECT_EQ(asked, (std::vector<std::string>{"Q1", "Q1"}));
    EXPECT_FALSE(n.XGrid()->EditorMode());
}

TEST_F(NaeCommandsGui, GoToPutsTheLineAtItsRowInTheItem) {
    AddLine(*p1, TblNCode1, "A1", 20, "M1", "", {S("F_DES", "TWO")});
    AddLine(*p1, TblNCode1, "A1", 30, "M1", "", {S("F_DES", "THREE")});
    TNaePanel& n = Open(*p1);
    struct Case {
        const char* code;
        const char* seq;
        std::string key;
        int row;
    };
    const Case cases[] = {
        {"a1", "30", DetailKey("A1", 30), 4}, // the third line under its list row
        {"b1", "", "B1", 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> jumps;
        n.OnHistory = [&](TWorkPanel*, int slot, int job, const std::string& key, int row) {
            jumps.push_back(std::to_string(slot) + "/" + std::to_string(job) + "/" + key + "/" +
                            std::to_string(row));
        };
        WhenShown<TFm_SelectJob>([c](TFm_SelectJob* d) {
            QTest::keyClicks(d->C_Edt_SelectJob, c.code);
            d->C_Nbe_Seq->setText(QString::fromLatin1(c.seq));
            d->C_Bbt_Ok->click();
        });
        n.SelectJob();
        EXPECT_EQ(jumps, std::vector<std::string>{"1/0/" + c.key + "/" + std::to_string(c.row)});
        // The panel leaves its own view alone and only reports the target; following the jump is
        // up to the OnHistory handler.
        EXPECT_EQ(n.XGrid()->TopRow(), 1);
    }
    // Cancelled: no jump.
    int fired = 0;
    n.OnHistory = [&](TWorkPanel*, int, int, const std::string&, int) { ++fired; };
    WhenShown<TFm_SelectJob>([](TFm_SelectJob* d) { d->C_Bbt_Cancel->click(); });
    n.SelectJob();
    EXPECT_EQ(fired, 0);
}

TEST_F(NaeCommandsGui, FindShowsTheFoundItemFirstExpandedAndSelected) {
    TNaePanel& n = Open(*p1);
    Cursor("A1");
    WhenShown<TFm_Find>([](TFm_Find* f) {
        f->C_PCl_Find->setCurrentIndex(2);
        f->C_Edt_Pg3->setText(QStringLiteral("code='B1'"));
        // The filter form opens on top of the find dialog, inside the OK call below, so its steps
        // are queued before that call.
        WhenShown<TFm_FilterForm>([](TFm_FilterForm* form) {
            QWidget* grid = form->VisibleGrid();
            ASSERT_NE(grid, nullptr);
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_Space); // marks B1
            QTest::keyClick(grid, Qt::Key_Return);
        });
        f->C_Bbt_OkClick();
    });
    n.FindCode();
    // B1 normally comes after A1; the search brings it to the first row, with its line below it.
    EXPECT_EQ(Trim(n.List()[1].Code), "B1");
    EXPECT_EQ(n.List()[1].Source, "FILE2");
    EXPECT_EQ(n.List()[2].Source, "FILE1"); // expanded
    EXPECT_EQ(n.TSelectList.items, std::vector<std::string>{PadCode("B1")});
    EXPECT_EQ(n.List()[1].SelectMark, "+");
}

TEST_F(NaeCommandsGui, MacroCommandFiresItsEvent) {
    TNaePanel& n = Open(*p1);
    int fired = 0;
    n.RunMacro(); // unassigned: nothing
    // Counts the event only when this panel is passed as the sender.
    n.OnMacro = [&](TWorkPanel* s) { fired += s == &n; };
    n.RunMacro();
    n.ToggleMode();
    n.XGrid()->SetCol(n.GridColOf(bcName));
    n.XGrid()->SetEditorMode(true);
    n.RunMacro(); // the editor is open
    // Of the three calls just the second counts: the first had no handler yet, and the third came
    // while a cell was being edited.
    EXPECT_EQ(fired, 1);
}

} // namespace
} // namespace vyn
