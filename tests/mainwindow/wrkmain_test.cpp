// The main window over a program folder with two registered projects and
// recording panels.

#include "mainwindow_fixture.h"

#include <algorithm>

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTreeWidget>

#include "controls/linedraw.h"
#include "platform/gui/qtext.h"
#include "support/shots.h"

namespace {

using namespace mwtest;
using vyn::PanelKind;
using vyn::TWorkPanel;

TEST_F(MainWindowTest, FreshInstallOpensTheEnvironmentAndCloses) {
    Prepare();
    vyn::TFM_WrkMain w;
    w.show();
    // Opening the environment is finished from the event loop, so the checks have to wait until
    // pending events are handled.
    QApplication::processEvents();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("VYN/4.3"));
    // the screen's work area (no narrower than the window can be), never a
    // fixed size
    const QSize area = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_EQ(w.height(), area.height());
    // The minimum width wins on a small screen: with a work area 800 wide and a minimum of 1000,
    // the window is expected to be 1000 wide.
    EXPECT_EQ(w.width(), std::max(area.width(), w.minimumSizeHint().width()));
    EXPECT_TRUE(w.EnvironmentOpen());
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_TRUE(fs::exists(home.path() / "SYSCOM" / "FILE2F.DBF"));
    EXPECT_TRUE(fs::exists(home.path() / "TEMP" / "SYSPROJ.INI"));
    // No answer is queued, and the close goes through all the same; the question must nevertheless
    // have been asked once.
    EXPECT_TRUE(w.close());
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, "VYN 시스템을 종료하겠습니까?");
}

TEST_F(MainWindowTest, ASyscomLackingAFileEndsTheStart) {
    Prepare();
    // Removed after Prepare has set up the folder and before the window starts, so the start meets
    // a SYSCOM folder that exists but is incomplete.
    fs::remove(home.path() / "SYSCOM" / "FILE2F.DBF");
    vyn::TFM_WrkMain w;
    w.show();
    QApplication::processEvents();
    EXPECT_FALSE(w.EnvironmentOpen());
    ASSERT_FALSE(messages.shown().empty());
    EXPECT_EQ(messages.shown().back().text, "프로젝트관련 정보를 오픈하는데 오류가 발생했습니다.");
    // A failed start also takes the window off the screen, not just the environment.
    EXPECT_FALSE(w.isVisible());
}

TEST_F(MainWindowTest, WindowOneShowsSlotOneAndASecondWindowOpensAndCloses) {
    PrepareTwoProjects();
    vyn::TFM_WrkMain w;
    w_ = &w;
    Show(w);
    vyn::TVynPanel* w1 = w.Window(1);
    // The second window object exists from the start and is merely hidden, so the pointer can be
    // taken before anything opens it.
    vyn::TVynPanel* w2 = w.Window(2);
    EXPECT_EQ(w.CurrentWindow, w1);
    EXPECT_EQ(w1->XA_Vyn(), vyn::ProjSlot(1));
    EXPECT_EQ(vyn::Trim(vyn::ProjSlot(2)->Code), "P2");
    EXPECT_EQ(w1->VisiblePanel(), w1->NaePanel);
    EXPECT_EQ(vyn::StatusText(0), "Project P1");
    EXPECT_EQ(vyn::StatusText(1), "일반");
    EXPECT_FALSE(w2->isVisible());
    // Compared without trimming: SlotCodes holds the code with the same padding as the project
    // slot.
    EXPECT_EQ(vyn::SlotCodes[2], vyn::ProjSlot(2)->Code);

    // Panels do not open windows themselves; they raise OnScreenSet with a count and a place, and
    // the main window acts on it. "TR" puts window 2 in a splitter of its own, WindowPanel2.
    vyn::Fire(w1->NaePanel->OnScreenSet, 2, "TR");
    QApplication::processEvents();
    EXPECT_TRUE(w2->isVisible());
    EXPECT_TRUE(w.findChild<QSplitter*>(QStringLiteral("WindowPanel2"))->isVisible());
    EXPECT_EQ(w2->XA_Vyn(), vyn::ProjSlot(2));
    EXPECT_EQ(w2->VisiblePanel(), w2->NaePanel);

    vyn::Fire(w2->NaePanel->OnScreenSet, 1, "BL"); // a third window
    // Window 1 refuses to be closed, whereas the same event from window 2 further down is obeyed.
    // The two refusals are read together below, in the order they were raised.
    vyn::Fire(w1->NaePanel->OnExitClick, w1->NaePanel);
    const auto texts = messages.texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "작업창은 2까지 만들 수 있습니다.");
    EXPECT_EQ(texts[1], "편집창은 닫을 수 없습니다.");

    vyn::Fire(w2->NaePanel->OnExitClick, w2->NaePanel);
    QApplication::processEvents();
    EXPECT_FALSE(w2->isVisible());
    // The splitter must go along with its window, or an empty column would remain beside window 1.
    EXPECT_FALSE(w.findChild<QSplitter*>(QStringLiteral("WindowPanel2"))->isVisible());
    EXPECT_EQ(w.CurrentWindow, w1);

    vyn::Fire(w1->NaePanel->OnScreenSet, 2, "BL"); // under window 1, half the column
    QApplication::processEvents();
    // "BL" moves the same window into the splitter that holds window 1, so its parent changes from
    // one opening to the next.
    EXPECT_EQ(w2->parentWidget(), w.findChild<QSplitter*>(QStringLiteral("WindowPanel1")));
    EXPECT_EQ(w2->YScreenSort, 2);
    // The two share the column's height; the eight pixels of tolerance leave room for rounding and
    // frames.
    EXPECT_NEAR(w2->height(), w1->height(), 8);
    messages.QueueAnswer(vyn::MsgButton::Yes);
}

TEST_F(MainWindowTest, ComparisonMovesTheOtherWindowToTheSameLine) {
    PrepareTwoProjects();
    vyn::TFM_WrkMain w;
    w_ = &w;
    Show(w);
    vyn::TVynPanel* w1 = w.Window(1);
    vyn::Fire(w1->NaePanel->OnScreenSet, 2, "TR");
    w.PanelEnter(w1, 1, 0);
    w.C_Sbt_RelClick();
    ASSERT_TRUE(vyn::CompareMode);
    EXPECT_TRUE(vyn::CompareKeepPosition);
    // Opening the second window and switching comparison on may have logged calls of their own, so
    // the log starts empty for the selection.
    g_log.clear();

    vyn::Fire(w1->NaePanel->OnSelectCol, w1->NaePanel->XGrid(), 1, 2, false);
    // Selecting row 2 in P1 makes the P2 panel look up the key built from code A001 and sequence
    // 3. There is exactly one entry, so the move in the second window does not bounce back to the
    // first.
    EXPECT_EQ(g_log, std::vector<std::string>{"NAE P2 [A001            3] 1 2"});
    EXPECT_TRUE(vyn::CompareMode);
    // The syncing flag has to be down again once the move is over, while comparison itself stays
    // on.
    EXPECT_FALSE(vyn::CompareSyncing);
    EXPECT_EQ(w.CurrentWindow, w1);

    Bill(1)->rowTwo.Seq = 4; // not in P2: the other window stays
    g_log.clear();
    vyn::Fire(w1->NaePanel->OnSelectCol, w1->NaePanel->XGrid(), 1, 2, false);
    // A line without a counterpart causes no call at all on the other panel, not even a failed
    // move.
    EXPECT_TRUE(g_log.empty());
}

TEST_F(MainWindowTest, ClosingWhileAMemoIsEditedClosesTheEditor) {
    PrepareTwoProjects();
    vyn::TFM_WrkMain w;
    w_ = &w;
    Show(w);
    // The argument is true for the normal bill view, so false is what brings the memo editor up
    // and hides C_Pnl_Nae.
    vyn::SetSanEditMode(false); // the bill panel opened its memo editor
    EXPECT_TRUE(w.findChild<QWidget*>(QStringLiteral("C_Pnl_Nae"))->isHidden());
    EXPECT_FALSE(w.findChild<QWidget*>(QStringLiteral("C_Pnl_Sanedit"))->isHidden());
    // The first close is spent on the memo editor: the panel is told to leave it and the bill view
    // returns, but the window stays and no question appears.
    EXPECT_FALSE(w.close());
    EXPECT_EQ(g_log, std::vector<std::string>{"exit edit"});
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_FALSE(w.findChild<QWidget*>(QStringLiteral("C_Pnl_Nae"))->isHidden());

    // With the editor gone the next close does ask. The answer No must come before any project or
    // table is released, which the checks below confirm.
    messages.QueueAnswer(vyn::MsgButton::No);
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(vyn::Trim(vyn::ProjSlot(1)->Code), "P1"); // nothing was let go
    EXPECT_TRUE(vyn::SysProjTable.Active());
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].caption, "확인");
    // The third close has no queued answer and is allowed to finish.
    EXPECT_TRUE(w.close());
}

// A notice ("이 칸에는 입력할 수 없습니다…", "…바이트를 넘는 글자는…") is
// about the control that held the keys: it goes when they go elsewhere or
// come back out of that control's cell editor (the edit is over), not while
// that editor has them. A hint of the control under the pointer stays
// whatever the keys do.
TEST_F(MainWindowTest, ANoticeGoesWhenTheKeysGoElsewhere) {
    PrepareTwoProjects();
    vyn::TFM_WrkMain w;
    w_ = &w;
    Show(w);
    // Focus changes count just in the active window, so this comes before the first setFocus.
    QApplication::setActiveWindow(&w);
    auto* tree = w.findChild<QTreeWidget*>();
    ASSERT_NE(tree, nullptr);
    QWidget* owner = w.findChild<QTabBar*>();
    ASSERT_NE(owner, nullptr);
    // Being a child of owner is what makes the field count as part of that control, so moving into
    // it keeps the notice.
    auto* inner = new QLineEdit(owner); // as a grid's cell editor
    inner->show();
    owner->setFocusPolicy(Qt::StrongFocus);
    owner->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), owner);
    const std::string notice = "이 칸에는 입력할 수 없습니다.";
    vyn::SetStatusText(vyn::StatusPanelHint, notice);
    inner->setFocus();
    EXPECT_EQ(vyn::StatusText(vyn::StatusPanelHint), notice);
    // Coming back from the child to its owner means the edit is over, and that clears the notice
    // although the focus never left the control's family.
    owner->setFocus();
    EXPECT_EQ(vyn::StatusText(vyn::StatusPanelHint), "");
    // The notice was cleared by the step before and has to be set again, to try the move to an
    // unrelated control.
    vyn::SetStatusText(vyn::StatusPanelHint, notice);
    tree->setFocus();
    EXPECT_EQ(vyn::StatusText(vyn::StatusPanelHint), "");

    // The same panel shows pointer hints, which arrive as status tip events. The window has to
    // tell the two kinds of text apart, because the focus change below must leave this one
    // standing.
    QStatusTipEvent tip(QStringLiteral("Exit the application"));
    QApplication::sendEvent(&w, &tip);
    owner->setFocus();
    EXPECT_EQ(vyn::StatusText(vyn::StatusPanelHint), "Exit the application");
}

// The hint panel takes the room of a wide window: the memo editor's long
// drawing hint shows whole.
TEST_F(MainWindowTest, TheHintPanelShowsALongHintWhole) {
    PrepareTwoProjects();
    vyn::TFM_WrkMain w;
    w_ = &w;
    w.resize(1280, 900);
    Show(w);
    auto* hint = w.findChild<QLabel*>(QStringLiteral("C_STB_STATUS2"));
    ASSERT_NE(hint, nullptr);
    // Status texts are kept as CP949 bytes, so the Qt string is converted on its way in.
    vyn::SetStatusText(vyn::StatusPanelHint, vyn::Cp949FromQString(vyn::TLineDraw::KeyHelpText()));
    QApplication::processEvents();
    // The label's inner width is measured against the full text in its own font, which shows that
    // nothing is cut off at this window size.
    EXPECT_GE(hint->contentsRect().width(), hint->fontMetrics().horizontalAdvance(hint->text()));
    vyntest::SaveShot(w.statusBar()->grab(), QStringLiteral("statusbar_hint.png"));
    // Narrower, the panels still lie side by side, none over another.
    w.resize(1024, 768);
    QApplication::processEvents();
    // Compares neighbours 0-1, 1-2 and 2-3, which covers the four panels C_STB_STATUS0 to
    // C_STB_STATUS3.
    for (int i = 0; i < 3; ++i) {
        auto* left = w.findChild<QLabel*>(QStringLiteral("C_STB_STATUS%1").arg(i));
        auto* right = w.findChild<QLabel*>(QStringLiteral("C_STB_STATUS%1").arg(i + 1));
        ASSERT_TRUE(left && right);
        // A rectangle's right edge is its last pixel inside, so a strict comparison means the two
        // labels share no pixel column.
        EXPECT_LT(left->geometry().right(), right->geometry().left()) << i;
    }
    vyntest::SaveShot(w.statusBar()->grab(), QStringLiteral("statusbar_hint_1024.png"));
}

TEST_F(MainWindowTest, ClosingEndsACellEditFirstThenAsks) {
    PrepareTwoProjects();
    vyn::TFM_WrkMain w;
    w_ = &w;
    Show(w);
    vyn::TVynGrid* grid = w.Window(1)->NaePanel->XGrid();
    // A count that could not come up here: finding 0 later proves that the handler ran and that it
    // ran before any message.
    size_t askedBefore = 99;
    // The panel commits when its editor hides; a refusal shows it again.
    bool refuse = true;
    // The handler is called both when the editor appears and when it hides. Reopening it from here
    // calls the handler again with shown true, which returns at once, so there is no endless loop.
    grid->OnEditModeCh = [&](vyn::TVqCustomGrid* g, bool shown) {
        if (shown) return;
        askedBefore = messages.shown().size();
        if (refuse) g->ShowEditor();
    };
    grid->ShowEditor();
    ASSERT_TRUE(grid->EditorMode());
    EXPECT_FALSE(w.close()); // refused: the edit and the window stay, nothing asked
    EXPECT_EQ(askedBefore, 0u);
    // A refused edit stops the close as a whole: the editor is back and the exit question was
    // never reached.
    EXPECT_TRUE(grid->EditorMode());
    EXPECT_TRUE(messages.shown().empty());
    refuse = false;
    // The edit is now accepted, so this close gets as far as the question, and No keeps the window
    // open with the cell edit already finished.
    messages.QueueAnswer(vyn::MsgButton::No);
    EXPECT_FALSE(w.close());
    EXPECT_EQ(askedBefore, 0u); // ended before the question
    EXPECT_FALSE(grid->EditorMode());
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, "VYN 시스템을 종료하겠습니까?");
    // The handler refers to local variables that are destroyed before the window and its grid, so
    // it has to be taken off first.
    grid->OnEditModeCh = nullptr;
    EXPECT_TRUE(w.close());
}

TEST_F(MainWindowTest, TheMemoCodeBoxShowsTheWholeCodeAndName) {
    PrepareTwoProjects();
    vyn::TFM_WrkMain w;
    w_ = &w;
    Show(w);
    // The code box belongs to the memo view, so that view must be up before its width can be
    // judged.
    vyn::SetSanEditMode(false);
    QLabel* box = w.findChild<QLabel*>(QStringLiteral("C_Pnl_SanCode"));
    ASSERT_NE(box, nullptr);
    vyn::TWorkPanel* panel = w.Window(1)->NaePanel;
    const std::string shortText = "Q001         Wall area W1 ";
    vyn::Fire(panel->OnSanEnter, shortText, std::string());
    QApplication::processEvents();
    EXPECT_EQ(box->text(), QString::fromLatin1(shortText.c_str()));
    // Checks that the box grew to fit; equal text alone would also pass with part of it cut off.
    EXPECT_GE(box->contentsRect().width(), box->fontMetrics().horizontalAdvance(box->text()));
    vyntest::SaveShot(w.grab(), QStringLiteral("memo_codebox.png"));

    // Too long for half the line: elided, whole in the tooltip.
    std::string longText = "Q002        ";
    // Twelve characters plus forty times fifteen make 612, far more than half a line can show.
    for (int i = 0; i < 40; ++i)
        longText += " Retaining wall";
    vyn::Fire(panel->OnSanEnter, longText, std::string());
    QApplication::processEvents();
    // The limit is half the parent's width but not below 120: a parent 1000 wide allows 500, and
    // one 200 wide still allows 120.
    EXPECT_LE(box->width(), std::max(120, box->parentWidget()->width() / 2));
    // The character 0x2026 is the ellipsis that marks shortened text.
    EXPECT_TRUE(box->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(box->toolTip(), QString::fromLatin1(longText.c_str()));
    // The shortened text has to fit as well, ellipsis included.
    EXPECT_GE(box->contentsRect().width(), box->fontMetrics().horizontalAdvance(box->text()));
    vyn::SetSanEditMode(true);
}

TEST_F(MainWindowTest, StoredSettingsDecideTreeAndNewsFile) {
    struct Case {
        bool projTree, vynDirect;
    };
    for (const Case& c : {Case{false, false}, Case{true, true}}) {
        Prepare();
        vyn::TIniFile ini(vyn::UserIniPath());
        // Both switches are written before the window is built, because they are applied while it
        // starts.
        ini.WriteBool("DISPLAY", "PROJTREE", c.projTree);
        ini.WriteBool("SHOW", "VYNDIRECT", c.vynDirect);
        std::ofstream(home.path() / "CurrNews.txt") << "news";
        vyn::TFM_WrkMain w;
        Show(w);
        EXPECT_EQ(w.findChild<QWidget*>(QStringLiteral("TreeViewPanel"))->isVisible(), c.projTree);
        EXPECT_EQ(w.Action(QStringLiteral("C_Mni_TreeView"))->isChecked(), c.projTree);
        // The news file is put there in both rounds, and survives just in the one where VYNDIRECT
        // is on.
        EXPECT_EQ(fs::exists(home.path() / "CurrNews.txt"), c.vynDirect);
        EXPECT_TRUE(w.close());
        // The record is global and outlives the window, so without this reset the second round
        // would begin with the first round's settings.
        vyn::UserConfig = vyn::TUserConfig{};
    }
}

TEST_F(MainWindowTest, TheThreeSwitchesEachKeepTheirOwnState) {
    Prepare();
    vyn::TFM_WrkMain w;
    Show(w);
    QWidget* top = w.findChild<QWidget*>(QStringLiteral("C_Tbr_Top"));
    QWidget* work = w.findChild<QWidget*>(QStringLiteral("C_Pnl_WrkMain"));
    QAction* viewItem = w.Action(QStringLiteral("C_Mni_VwProjBar"));
    vyn::SetMainToolbarEnabled(false);
    // The tool bar and the work menus are separate switches that overlap on the top bar. This call
    // finds the bar already disabled and must still reach the menu items.
    vyn::SetWorkMenusEnabled(false); // not skipped because the tool bar is already off
    EXPECT_FALSE(viewItem->isEnabled());
    vyn::SetMainToolbarEnabled(true);
    EXPECT_TRUE(work->isEnabled());
    // The bar is enabled again when both switches allow it, so turning one back on is not enough.
    EXPECT_FALSE(top->isEnabled()); // the work menus still hold it
    // Off is given a second time and then on once: the switch holds a state and does not count
    // calls, so a single on is enough.
    vyn::SetWorkMenusEnabled(false);
    vyn::SetWorkMenusEnabled(true);
    EXPECT_TRUE(top->isEnabled());
    EXPECT_TRUE(viewItem->isEnabled());

    vyn::SetSanEditMode(false);
    // This command works the other way round from the rest: it is available while the memo is
    // edited and disabled in the normal view.
    EXPECT_TRUE(w.Action(QStringLiteral("C_Mni_GitaMunja"))->isEnabled());
    EXPECT_FALSE(viewItem->isEnabled());
    EXPECT_FALSE(w.findChild<QWidget*>(QStringLiteral("TreeViewPanel"))->isVisible());
    vyn::SetSanEditMode(true);
    EXPECT_FALSE(w.Action(QStringLiteral("C_Mni_GitaMunja"))->isEnabled());
    EXPECT_TRUE(viewItem->isEnabled());
    EXPECT_TRUE(w.close());
}

TEST_F(MainWindowTest, ModeReportsDriveTheCommandsAndTheTabs) {
    PrepareTwoProjects();
    vyn::TFM_WrkMain w;
    w_ = &w;
    Show(w);
    vyn::TVynPanel* w1 = w.Window(1);
    QTabBar* tabs = w.Tabs();
    // A panel reports its state through this event. Here it says that a cell is being edited, and
    // the window answers by swapping which commands are available.
    vyn::Fire(w1->NaePanel->OnModeChg, w1->NaePanel, "NAE", false, true, 0);
    EXPECT_TRUE(w.EditMode);
    EXPECT_FALSE(w.NamedEnabled(QStringLiteral("C_Mni_ToolBigo")));
    EXPECT_TRUE(w.NamedEnabled(QStringLiteral("C_Mni_GitaMunja")));
    tabs->setCurrentIndex(2); // refused while a cell is edited
    // The tab bar takes the new index first, so the refusal has to put it back to 0 as well as
    // leave the panel alone.
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(w1->VisiblePanel(), w1->NaePanel);

    vyn::Fire(w1->NaePanel->OnModeChg, w1->NaePanel, "NAE", true, false, 2);
    // The last argument of the report, 2, appears in the status bar as the number selected.
    EXPECT_EQ(vyn::StatusText(3), "선택:2");
    tabs->setCurrentIndex(2);
    EXPECT_EQ(w1->VisiblePanel(), w1->MCodePanel);
    // Jobs are numbered one above the tab index here: tab 2 is job 3.
    EXPECT_EQ(w.CurrentJob, 3);
}

TEST_F(MainWindowTest, TheSummaryRefusesWhenTheBillCalculationLeftErrors) {
    PrepareTwoProjects();
    vyn::TFM_WrkMain w;
    w_ = &w;
    Show(w);
    EXPECT_TRUE(w.CalcBillForSummary());
    // Makes the recording panel end its next calculation with errors left over, while the call
    // itself runs just as before.
    Bill(1)->leavesErrors = true;
    EXPECT_FALSE(w.CalcBillForSummary());
    // Both runs are logged alike with quiet set, so the refusal comes from the errors found
    // afterwards and not from a different kind of calculation.
    EXPECT_EQ(g_log, (std::vector<std::string>{"calc quiet 1 choice 1", "calc quiet 1 choice 1"}));
    // The quiet flag is global and must be lowered again after the failed run too, or later
    // calculations would also run quietly.
    EXPECT_FALSE(vyn::QuietItemCalc);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text,
              "내역서 계산에 에러가 존재 합니다.\r\r총괄집계장 자동 작성을 실행 할 수 없습니다.");
    EXPECT_EQ(messages.shown()[0].caption, "에 러");
    // Clears a global flag so that it does not carry over into the tests that follow.
    vyn::ErrListShowing = false;
}

TEST(ExceptionBox, NamesTheMessage) {
    const std::string text = vyn::TFM_WrkMain::ExceptionText("abc");
    // Just the beginning is compared, so the text may go on after the blank line. The message
    // stands between brackets with a blank on each side.
    EXPECT_EQ(
        text.rfind("에러메세지:[ abc ]\r위의 에러가 어디에서 발생했는지 연락주십시요.\r\r", 0), 0u);
    vyn::ScriptedMessages messages;
    // Called without a main window, so the box must not rely on one being there.
    vyn::TFM_WrkMain::ApplicationExcept("abc");
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].caption, "에러");
    EXPECT_EQ(messages.shown()[0].kind, vyn::MsgKind::Warning);
}

} // namespace
