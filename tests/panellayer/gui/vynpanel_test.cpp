/*
 * Tests the work window TVynPanel with panels that record the calls they receive. The fixture
 * registers a FakePanel maker for each kind before it builds the window, and the panels write
 * tagged lines to one shared log, so tests can compare the order of calls as well as their
 * content. Editors, dialogs and calculations are reached through WorkHooks, which start out empty
 * and are filled by the tests that need them. Refusals and notices are read from the scripted
 * messages and the status text. A few tests without the fixture check entry parsing and the popup
 * item lists directly.
 */
#include <QAction>
#include <QApplication>
#include <QHideEvent>
#include <QLineEdit>
#include <QMenu>
#include <QShowEvent>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "controls/workgrid.h"
#include "core/errlist.h"
#include "core/progressguard.h"
#include "core/projinfo.h"
#include "core/runflags.h"
#include "panellayer/gui/panelfactory.h"
#include "panellayer/gui/vynpanel.h"
#include "panellayer/recentjump.h"
#include "panellayer/statusnotice.h"
#include "panellayer/workhooks.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "support/testutil.h"

namespace fs = std::filesystem;

namespace {

using vyn::PanelKind;
using vyn::TWorkPanel;

// Points at the running fixture's log and is null outside a test body, so calls made while the
// window is built or torn down are dropped.
std::vector<std::string>* g_log = nullptr;

void Log(const std::string& s) {
    if (g_log) g_log->push_back(s);
}

// A panel that records what the work window asks of it.
class FakePanel : public QWidget, public TWorkPanel {
public:
    // The grid is created with the panel as its Qt parent, which deletes it, so the class needs no
    // destructor.
    FakePanel(PanelKind kind, QWidget* parent)
        : QWidget(parent), TWorkPanel(kind), grid_(new vyn::TVynGrid(this)) {
        auto* l = new QVBoxLayout(this);
        l->addWidget(grid_);
        grid_->SetKind(vyn::PanelGridKind(kind));
    }
    QWidget* Widget() override { return this; }
    vyn::TVynGrid* XGrid() override { return grid_; }
    bool GridAreaEnabled() const override { return gridEnabled; }
    bool RowSelect() const override { return rowSelect; }
    void PanelHiding() override { Log(Tag() + " records"); }

    void OpenJob(int job) override {
        // Only the bill panel notes the job in nClass; the other kinds just log the call.
        if (Kind() == PanelKind::Nae) nClass = job;
        Log(Tag() + " open " + std::to_string(job));
    }
    void GotoKey(const std::string& key, int flag, int row) override {
        Log(Tag() + " goto [" + key + "] " + std::to_string(flag) + " " + std::to_string(row));
    }
    void AddRecord() override { Log(Tag() + " add"); }
    void OpenMemoEditor(const std::string& how) override { Log(Tag() + " memo " + how); }
    void CopySelection() override { Log(Tag() + " copy"); }
    void RefreshRows() override { Log(Tag() + " refresh"); }
    void Calculate() override { Log(Tag() + " calc"); }
    void CalculateAll() override { Log(Tag() + " calcall"); }
    void CopyUnitPrice() override { Log(Tag() + " unitprice"); }
    void SetEditorFullScreen(bool full) override {
        Log(Tag() + " fullscreen " + (full ? "on" : "off"));
    }

    // Setting this to false makes the window treat the panel as holding an unsaved memo, and it
    // then refuses to leave the panel.
    bool gridEnabled = true;
    // The mode test keeps this in step with the row-selection flag it reports through OnModeChg.
    bool rowSelect = true;

protected:
    // Logging the show and hide events lets a test see in which order the window swaps two panels.
    void showEvent(QShowEvent*) override { Log(Tag() + " shown"); }
    void hideEvent(QHideEvent*) override { Log(Tag() + " hidden"); }

private:
    std::string Tag() const { return KindTag(); }
    vyn::TVynGrid* grid_;
};

// Gives null for a panel of another class. The tests use the result unchecked, which holds because
// the fixture's makers produce nothing but FakePanels.
FakePanel* Fake(TWorkPanel* p) {
    return dynamic_cast<FakePanel*>(p);
}

class VynPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The makers must be in place before the window is constructed, since the window gets its
        // panels from them. The kind is captured by value because the maker outlives the loop
        // variable.
        for (PanelKind k : vyn::AllPanelKinds)
            vyn::SetPanelFactory(
                k, [k](QWidget* parent) -> TWorkPanel* { return new FakePanel(k, parent); });
        ASSERT_TRUE(vyn::EnsureProgramFolders());
        ASSERT_TRUE(vyn::CreateProjectSlots());
        vyn::ProjSlot(1)->Code = "P1";
        vyn::ProjSlot(2)->Code = "P2";
        vyn::OpenProjectCount = 2;
        // Starting with empty hooks means that a command whose hook a test does not set behaves as
        // not ready.
        oldHooks = vyn::SetWorkHooks({});
        window = std::make_unique<vyn::TVynPanel>();
        window->resize(400, 300);
        window->show();
        // Connected last, so that what building and first showing the window logs does not reach
        // the tests.
        g_log = &log;
    }
    void TearDown() override {
        // The log is cut off first because destroying the window can still hide panels. The window
        // then goes before the project slots are freed, as it refers to one of them.
        g_log = nullptr;
        window.reset();
        vyn::SetWorkHooks(oldHooks);
        for (PanelKind k : vyn::AllPanelKinds)
            vyn::SetPanelFactory(k, {});
        vyn::FreeProjectSlots();
        vyn::OpenProjectCount = 0;
    }
    // Shows slot 1's bill job and forgets what that logged.
    void StartOnBill() {
        ASSERT_TRUE(window->ShowJob(1, 0));
        log.clear();
    }

    // Declared first and so destroyed last: members go in reverse order, and the window and
    // messages are gone before the home folder is.
    vyntest::TempHome home;
    vyn::ScriptedMessages messages;
    std::vector<std::string> log;
    vyn::WorkHooks oldHooks;
    std::unique_ptr<vyn::TVynPanel> window;
};

TEST_F(VynPanelTest, AWindowWithoutAProjectIgnoresCommandsUntilOneIsAssigned) {
    std::vector<bool> configs;
    window->OnPanelConfig = [&](vyn::TVynPanel*, bool on) { configs.push_back(on); };
    vyn::TVynGrid* grid = window->NaePanel->XGrid();
    grid->SetCellText(1, 0, "HEAD");
    grid->SetCellText(1, 1, "ROW1");
    // A slot whose Code is empty counts as having no project.
    vyn::ProjSlot(3)->Code = "";
    window->ShowJob(3, 0); // an empty slot: no project yet
    window->AddRecord();
    window->CopySelection();
    EXPECT_FALSE(window->isEnabled());
    // Losing the project empties the data rows but keeps the heading in row 0.
    EXPECT_EQ(grid->CellText(1, 0), "HEAD");
    EXPECT_EQ(grid->CellText(1, 1), "");
    EXPECT_EQ(configs, std::vector<bool>{false});

    // Assigning a project enables the window and reports it, giving the second entry in configs.
    // The log is cleared afterwards so that only the two commands are compared.
    window->SetXA_Vyn(vyn::ProjSlot(1));
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(configs, (std::vector<bool>{false, true}));
    log.clear();
    window->AddRecord();
    window->CopySelection();
    EXPECT_EQ(log, (std::vector<std::string>{"NAE add", "NAE copy"}));
}

TEST_F(VynPanelTest, CtrlQOnTheGridOpensTheMemoEditor) {
    StartOnBill();
    window->show();
    window->activateWindow();
    vyn::TVynGrid* grid = window->NaePanel->XGrid();
    grid->setFocus();
    QApplication::processEvents();
    QTest::keyClick(grid, Qt::Key_Q, Qt::ControlModifier);
    // The whole log is compared, so showing, activating and focusing must not have called the
    // panel either.
    EXPECT_EQ(log, std::vector<std::string>{"NAE memo CTRL+Q"});
}

TEST_F(VynPanelTest, SwitchingToMaterialShowsItFirstAndRecordsTheBillPanelOnce) {
    StartOnBill();
    std::vector<std::pair<int, int>> entered;
    window->OnPanelEnter = [&](vyn::TVynPanel*, int slot, int job) {
        entered.emplace_back(slot, job);
    };
    // Slot 0 keeps the current project: the enter event reports slot 1 with the new job 3.
    ASSERT_TRUE(window->ShowJob(0, 3));
    // The new panel appears before the old one is hidden, so there is no moment without a panel.
    // The old one leaves full screen first and records its state while it is still visible, and
    // the job is opened last.
    EXPECT_EQ(log, (std::vector<std::string>{"NAE fullscreen off", "MCODE shown", "NAE records",
                                             "NAE hidden", "MCODE open 3"}));
    EXPECT_EQ(window->VisiblePanel(), window->MCodePanel);
    EXPECT_EQ(entered, (std::vector<std::pair<int, int>>{{1, 3}}));
}

TEST_F(VynPanelTest, AnUnsavedMemoRefusesEverySwitchAndTheJump) {
    struct Case {
        int startJob;
        const char* message;
    };
    // The warning depends on the panel being left: job 0 is the bill and job 6 the take-off, each
    // with its own text.
    for (const Case& c :
         {Case{0, "산출근거식을 저장해야 합니다."}, Case{6, "수량산출식을 저장해야 합니다."}}) {
        ASSERT_TRUE(window->ShowJob(1, c.startJob));
        TWorkPanel* p = window->VisiblePanel();
        Fake(p)->gridEnabled = false;
        log.clear();
        const size_t before = messages.shown().size();
        EXPECT_FALSE(window->ShowJob(0, 4));
        window->GotoPosition(p, 100, 4, "L001", 3); // the jump stops too
        EXPECT_EQ(window->VisiblePanel(), p);
        // log.front() is evaluated only when the check fails, that is when the log has an entry,
        // so it is never called on an empty log.
        EXPECT_TRUE(log.empty()) << log.front();
        // One warning comes from ShowJob and one from the jump.
        ASSERT_EQ(messages.shown().size(), before + 2);
        EXPECT_EQ(messages.shown().back().text, c.message);
        EXPECT_EQ(messages.shown().back().caption, "경고");
        // Without this the next case could not start, because its own ShowJob would be refused as
        // well.
        Fake(p)->gridEnabled = true;
    }
}

TEST_F(VynPanelTest, ExpandedItemsAreClearedOnlyWhenTheProjectChanges) {
    StartOnBill();
    vyn::ListEdit(window->NaePanel->TExpandedList, "ADD", "A001");
    vyn::ListEdit(window->NaePanel->TSelectList, "ADD", "A002");
    // Moving to another job of the same project empties the selection but keeps the expanded
    // items.
    window->ShowJob(0, 1);
    EXPECT_EQ(window->NaePanel->TExpandedList.items.size(), 1u);
    EXPECT_TRUE(window->NaePanel->TSelectList.items.empty());
    window->ShowJob(1, 0); // same project
    EXPECT_EQ(window->NaePanel->TExpandedList.items.size(), 1u);
    window->ShowJob(2, 0);
    EXPECT_TRUE(window->NaePanel->TExpandedList.items.empty());
    // The project also reaches panels that are not on show: MCodePanel is hidden here and still
    // has slot 2.
    EXPECT_EQ(window->MCodePanel->XA_Vyn(), vyn::ProjSlot(2));
}

TEST(RecentEntries, ParseIntoAJump) {
    struct Case {
        std::string entry;
        int row, job, slot;
        std::string key;
    };
    const std::string code = "A0001       ";
    // RecentEntryText takes job, slot and row, while Case holds row, job and slot, so (0, 2, 7) is
    // expected as 7, 0, 2. A Seq of 0 leaves the bare 12-character code as the key, and 15 appends
    // "   15". The last entry has letters where numbers belong: the row falls back to 1, and job
    // and slot to 100.
    const Case cases[] = {
        {vyn::RecentEntryText(0, 2, 7, "A0001", 0, "x"), 7, 0, 2, code},
        {vyn::RecentEntryText(1, 1, 12, "A0001", 15, "x"), 12, 1, 1, code + "   15"},
        {"  xx" + std::string("ab") + code, 1, 100, 100, code},
    };
    for (const Case& c : cases) {
        const vyn::RecentJump j = vyn::ParseRecentEntry(c.entry);
        EXPECT_EQ(j.row, c.row) << c.entry;
        EXPECT_EQ(j.job, c.job) << c.entry;
        EXPECT_EQ(j.slot, c.slot) << c.entry;
        EXPECT_EQ(j.key, c.key) << c.entry;
    }
}

TEST_F(VynPanelTest, TheRecentDialogJumpsToTheChosenLine) {
    StartOnBill();
    // Puts another notice in the status text first, so the check below proves that ShowHistory
    // wrote its own.
    vyn::ShowNotReady("x");
    window->ShowHistory(); // no dialog yet: the notice, nothing else
    EXPECT_EQ(vyn::StatusText(2), "이전작업전환: 준비 중인 기능입니다.");
    EXPECT_TRUE(log.empty());

    vyn::WorkHooks hooks;
    // Takes the dialog's place and returns job 1, slot 2, row 4, code B01 and Seq 3 as the chosen
    // entry.
    hooks.recentPositions = [] {
        return std::optional<std::string>(vyn::RecentEntryText(1, 2, 4, "B01", 3, "t"));
    };
    vyn::SetWorkHooks(hooks);
    window->ShowHistory();
    // The entry names slot 2, so the jump changes the window's project before it goes to the line.
    EXPECT_EQ(window->XA_Vyn(), vyn::ProjSlot(2));
    const std::string key = "B01" + std::string(13, ' ') + "3"; // code in 12, Seq in 5
    EXPECT_EQ(window->NaePanel->StartKey, key);
    // A recent jump passes flag 1 and the entry's own row, 4.
    EXPECT_EQ(log.back(), "NAE goto [" + key + "] 1 4");
}

TEST_F(VynPanelTest, FormulaJumpsOpenTheEditorAndChangeNothing) {
    StartOnBill();
    std::vector<std::string> opened;
    vyn::WorkHooks hooks;
    hooks.formulaEditor = [&](const std::string& code) { opened.push_back(code); };
    vyn::SetWorkHooks(hooks);
    window->GotoPosition(window->NaePanel, 100, 9, "F001", 5);
    window->GotoCode(1, 9, "F002");
    // Job 9 means a formula. GotoPosition hands F001 to the editor hook, whereas GotoCode with job
    // 9 does nothing, so F002 is missing.
    EXPECT_EQ(opened, std::vector<std::string>{"F001"});
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(window->VisiblePanel(), window->NaePanel);
}

TEST_F(VynPanelTest, GotoCodeLandsOnRowFiveOfTheJobsPanel) {
    StartOnBill();
    window->GotoCode(2, 4, "L0001");
    EXPECT_EQ(window->LcodePanel->StartKey, "L0001");
    EXPECT_EQ(window->VisiblePanel(), window->LcodePanel);
    // GotoCode has no row argument: it lands on row 5 and passes flag 0, unlike a jump from the
    // recent list.
    EXPECT_EQ(log.back(), "LCODE goto [L0001] 0 5");
}

TEST_F(VynPanelTest, ForwardersReachOnlyKindsThatHaveTheCommand) {
    StartOnBill();
    window->CopyUnitPrice(); // the bill panel has none
    window->Calculate();
    window->ShowJob(0, 5);
    // Drops what the bill panel and the switch logged, so the expected log covers just the two
    // calls made on the job 5 panel.
    log.clear();
    window->Calculate(); // expense panels have none
    window->CopyUnitPrice();
    EXPECT_EQ(log, (std::vector<std::string>{"GCODE unitprice"}));
}

TEST_F(VynPanelTest, MacroNeedsASelection) {
    StartOnBill();
    window->RunMacroOnSelection(window->NaePanel);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, "레코드가 선택되어있지 않습니다.");
    EXPECT_EQ(messages.shown()[0].caption, "매크로오류");
    EXPECT_EQ(messages.shown()[0].kind, vyn::MsgKind::Plain);

    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the macro runs. Binary mode keeps the CR LF pairs as written.
    std::ofstream(vyn::WorkDir() / "Macro.Txt", std::ios::binary) << "A=1\r\nB=2\r\n";
    vyn::ListEdit(window->NaePanel->TSelectList, "ADD", "A001");
    std::vector<std::string> got;
    int gotJob = -1;
    vyn::WorkHooks hooks;
    hooks.macroEditor = [&](const std::vector<std::string>& lines, vyn::TProjInfo*,
                            const vyn::KeyList& sel, int job) {
        // The selected keys are appended to the macro lines so that one comparison covers both.
        // The expected lines carry no line ends, and the final CR LF does not produce an empty
        // third line.
        got = lines;
        got.insert(got.end(), sel.items.begin(), sel.items.end());
        gotJob = job;
    };
    vyn::SetWorkHooks(hooks);
    window->RunMacroOnSelection(window->NaePanel);
    EXPECT_EQ(got, (std::vector<std::string>{"A=1", "B=2", "A001"}));
    EXPECT_EQ(gotJob, 0);
    // After the editor hook returns, the panel is told to read its rows again, since the macro may
    // have changed them.
    EXPECT_EQ(log.back(), "NAE refresh");
}

TEST_F(VynPanelTest, SpecialCharactersNeedAGrid) {
    window->InsertSpecialChar(nullptr);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, "특수문자를 불러오는데 오류입니다.");
    EXPECT_EQ(messages.shown()[0].caption, "오류");
}

TEST_F(VynPanelTest, BorWritesTheLumpSumFileOnlyWithoutErrors) {
    StartOnBill();
    const fs::path file = vyn::WorkDir() / "CalcBorList.Txt";
    bool withError = false;
    std::string seenMode;
    vyn::WorkHooks hooks;
    hooks.runBorBowCalc = [&](vyn::TProjInfo& p, const std::string& mode, bool) {
        // Records the project code, the mode and whichever run flag is set, so "P1BOR+bor" shows
        // that the flag was up during the run.
        seenMode =
            p.Code + mode + (vyn::BorRunning ? "+bor" : "") + (vyn::BowRunning ? "+bow" : "");
        // The main toolbar must be locked exactly once while the calculation is running.
        EXPECT_EQ(vyn::ControlLockDepth(vyn::ControlLock::MainToolbar), 1);
        // LumpSumList is an optional that has a value only while a run collects lump-sum lines, so
        // it is tested before use.
        if (vyn::LumpSumList) vyn::LumpSumList->push_back("LINE1");
        // Errors are cleared on each run, so the error of the first run cannot stop the second
        // from writing its file.
        vyn::CalcErrorList.clear();
        if (withError) vyn::AddCalcError("bad", 0, "A001");
    };
    vyn::SetWorkHooks(hooks);

    withError = true;
    window->CalculateBor();
    EXPECT_FALSE(fs::exists(file));
    withError = false;
    window->CalculateBor();
    EXPECT_EQ(seenMode, "P1BOR+bor");
    std::ifstream in(file, std::ios::binary);
    // Each collected line ends in CR LF in the file. Afterwards the list has no value again and
    // the flag is down.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "LINE1\r\n");
    EXPECT_FALSE(vyn::LumpSumList.has_value());
    EXPECT_FALSE(vyn::BorRunning);

    // Removed so that a file found after the BOW run could only have come from that run.
    fs::remove(file);
    window->CalculateBow();
    EXPECT_EQ(seenMode, "P1BOW+bow");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(vyn::BowRunning);
    vyn::CalcErrorList.clear();
}

TEST_F(VynPanelTest, ControlsComeBackAfterARunThatThrows) {
    StartOnBill();
    vyn::HeadlessMainControls controls;
    // The controls are replaced to make the toolbar state readable; the former ones go back at the
    // end, before the local object is destroyed.
    vyn::MainControls* old = vyn::SetMainControls(&controls);
    vyn::WorkHooks hooks;
    hooks.runBorBowCalc = [](vyn::TProjInfo&, const std::string&, bool) {
        throw std::runtime_error("boom");
    };
    hooks.calculateWholeProject = [](vyn::TProjInfo&, const std::function<void()>&) {
        throw std::runtime_error("boom");
    };
    vyn::SetWorkHooks(hooks);
    // Calls the three runs through member pointers. The exceptions must be caught inside them,
    // because one that escaped would fail the test.
    for (auto run : {&vyn::TVynPanel::CalculateBor, &vyn::TVynPanel::CalculateBow,
                     &vyn::TVynPanel::CalculateProject}) {
        // Starts switched off, so a true afterwards shows that the run itself turned the toolbar
        // back on.
        controls.toolbar = false;
        ((*window).*run)();
        EXPECT_TRUE(controls.toolbar);
        EXPECT_EQ(vyn::ControlLockDepth(vyn::ControlLock::MainToolbar), 0);
        EXPECT_FALSE(vyn::BorRunning || vyn::BowRunning);
        EXPECT_FALSE(vyn::LumpSumList.has_value());
    }
    // The hook throws before using its callback, so this refresh comes from CalculateProject's own
    // handling of the failure. The other two runs add none.
    EXPECT_EQ(log, std::vector<std::string>{"NAE refresh"}); // after the whole-project run
    vyn::SetMainControls(old);
}

// The whole-project run from the menu: the rows are read again once, when
// the run says its figures are written, before it says it is done.
TEST_F(VynPanelTest, WholeProjectRunShowsItsFiguresBeforeItsNotice) {
    StartOnBill();
    vyn::WorkHooks hooks;
    hooks.calculateWholeProject = [&](vyn::TProjInfo&, const std::function<void()>& shown) {
        shown();
        log.push_back("notice");
    };
    vyn::SetWorkHooks(hooks);
    window->CalculateProject();
    // The callback has already refreshed the rows, so no second refresh may follow once the hook
    // returns.
    EXPECT_EQ(log, (std::vector<std::string>{"NAE refresh", "notice"}));
}

TEST_F(VynPanelTest, RunsWithoutTheirWindowSayItIsNotReady) {
    StartOnBill();
    // No hooks are set here, so a run ends in the not-ready notice under its own caption.
    window->CalculateProject();
    EXPECT_EQ(vyn::StatusText(2), "전체금액/수량 계산: 준비 중인 기능입니다.");
    window->CalculateBor();
    EXPECT_EQ(vyn::StatusText(2), "소요자원(BOR)계산: 준비 중인 기능입니다.");
    window->ShowJob(0, 6);
    log.clear();
    window->CalculateProject(); // the take-off panel calculates itself
    EXPECT_EQ(log, std::vector<std::string>{"QCODE calcall"});
}

TEST(RowPopup, ItemsFollowThePanelKind) {
    auto captions = [](PanelKind k) {
        QStringList out;
        for (const auto& e : vyn::TVynPanel::RowPopupEntries(k, true, false))
            out << e.caption;
        return out;
    };
    const QStringList q = captions(PanelKind::QCode);
    EXPECT_TRUE(q.contains(QStringLiteral(u"수량산출편집")));
    EXPECT_FALSE(q.contains(QStringLiteral(u"내역접기")));
    const QStringList m = captions(PanelKind::MCode);
    EXPECT_FALSE(m.contains(QStringLiteral(u"산출근거편집")));
    EXPECT_FALSE(m.contains(QStringLiteral(u"수량산출편집")));
    EXPECT_FALSE(m.contains(QStringLiteral(u"모든내역펼치기")));
    const QStringList n = captions(PanelKind::Nae);
    EXPECT_TRUE(n.contains(QStringLiteral(u"산출근거편집")));
    EXPECT_TRUE(n.contains(QStringLiteral(u"모든내역펼치기")));
    // The totals count whatever RowPopupEntries returns for the kind, so adding or dropping a
    // popup item means changing them.
    EXPECT_EQ(n.size(), 21);
    EXPECT_EQ(m.size(), 14);

    struct Case {
        bool rowSelect, editing;
        bool add, del, copy;
    };
    // With a row selected, all three commands are on. Without one, delete goes off, and while a
    // cell is edited adding goes off too. Copy stays on throughout.
    for (const Case& c :
         {Case{true, false, true, true, true}, Case{false, false, true, false, true},
          Case{false, true, false, false, true}}) {
        bool add = false, del = false, copy = false;
        for (const auto& e :
             vyn::TVynPanel::RowPopupEntries(PanelKind::Nae, c.rowSelect, c.editing)) {
            // The captions have a blank between their two syllables, and the comparison must match
            // it.
            if (e.caption == u"추 가") add = e.enabled;
            if (e.caption == u"삭 제") del = e.enabled;
            if (e.caption == u"복 사") copy = e.enabled;
        }
        EXPECT_EQ(add, c.add);
        EXPECT_EQ(del, c.del);
        EXPECT_EQ(copy, c.copy);
    }
}

TEST(EditPopup, CutCopyAndDeleteNeedASelection) {
    QLineEdit e;
    e.setText(QStringLiteral("abc"));
    auto enabled = [&](bool sub) {
        QStringList on;
        // Separators have the caption "-" and are left out, so only real commands are counted.
        for (const auto& p : vyn::TVynPanel::EditPopupEntries(e, sub))
            if (p.enabled && p.caption != u"-") on << p.caption;
        return on;
    };
    // With nothing selected, just paste and select remain; the flag passed as true below adds the
    // code-loading entry.
    EXPECT_EQ(enabled(false),
              (QStringList{QStringLiteral(u"붙여넣기"), QStringLiteral(u"선택하기")}));
    e.setSelection(0, 1);
    EXPECT_EQ(enabled(true).size(), 6); // all, "코드불러오기" included
}

TEST_F(VynPanelTest, ModeReportsSwapThePopupAndReachTheMainWindow) {
    StartOnBill();
    int reports = 0;
    // The window first does its own popup work and still passes the report on, so two reports must
    // be counted with code and number unchanged.
    window->OnModeChg = [&](TWorkPanel*, const std::string& c, bool, bool, int n) {
        EXPECT_EQ(c, "NAE");
        EXPECT_EQ(n, 2);
        ++reports;
    };
    vyn::TVynGrid* grid = window->NaePanel->XGrid();
    // The caret is put in the sub-code column because the popup offers the code-loading entry
    // there.
    grid->SetCol(grid->ColIndex(vyn::gcSubCode));
    grid->SetRow(1);
    grid->SetEditorMode(true);
    // Set before the report, so the panel's own state agrees with the flags passed to OnModeChg.
    Fake(window->NaePanel)->rowSelect = false;
    vyn::Fire(window->NaePanel->OnModeChg, window->NaePanel, "NAE", false, true, 2);
    EXPECT_TRUE(window->GridHasEditPopup(grid));
    ASSERT_TRUE(grid->EditorMode());
    QStringList edit;
    for (QAction* a : window->EditPopup()->actions())
        edit << a->text();
    // Seven actions: the six commands of the edit popup and one separator.
    EXPECT_EQ(edit.size(), 7);
    EXPECT_EQ(edit.back(), QStringLiteral(u"코드불러오기"));
    window->RebuildRowPopup(); // a cell is edited: adding is off
    EXPECT_FALSE(window->RowPopup()->actions().front()->isEnabled());
    // Editing ends before the second report, which gives the grid back its row popup.
    grid->SetEditorMode(false);
    Fake(window->NaePanel)->rowSelect = true;
    vyn::Fire(window->NaePanel->OnModeChg, window->NaePanel, "NAE", true, false, 2);
    EXPECT_FALSE(window->GridHasEditPopup(window->NaePanel->XGrid()));
    EXPECT_EQ(reports, 2);
}

} // namespace
