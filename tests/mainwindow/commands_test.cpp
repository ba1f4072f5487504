// The main window's commands as the user reaches them: every row of the
// command table where it says, the guards, the hooks, the handlers that
// decide for themselves, and the project buttons and tree in place.

#include "mainwindow_fixture.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <csignal>
#include <map>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "mainwindow/projbuttons.h"
#include "mainwindow/topeditline.h"
#include "panellayer/commandmap.h"
#include "panellayer/workhooks.h"
#include "platform/gui/qtext.h"
#include "platform/paths.h"
#include "xbase/status.h"

namespace {

using namespace mwtest;

QString Q(std::string_view s) {
    return vyn::QStringFromCp949(std::string(s));
}

class CommandsTest : public MainWindowTest {
protected:
    void TearDown() override {
        vyn::SetWorkHooks({});
        MainWindowTest::TearDown();
    }
};

TEST_F(CommandsTest, EveryRowIsWhereTheTableSays) {
    Prepare();
    vyn::TFM_WrkMain w;
    Show(w);
    for (const vyn::CommandRow& r : vyn::CommandTable()) {
        const QString name = QString::fromLatin1(r.name.data(), int(r.name.size()));
        SCOPED_TRACE(name.toStdString());
        switch (r.place) {
        case vyn::CommandPlace::Menu: {
            QAction* a = w.Action(name);
            ASSERT_NE(a, nullptr);
            EXPECT_TRUE(a->text().startsWith(Q(r.caption)));
            const std::string top(r.menu.substr(0, r.menu.find('/')));
            bool underTop = false;
            for (QAction* m : w.menuBar()->actions())
                if (m->menu() && m->text().startsWith(Q(top)) &&
                    m->menu()->findChildren<QAction*>().contains(a))
                    underTop = true;
            EXPECT_TRUE(underTop);
            const QString keys = QString::fromLatin1(r.shortcut.data(), int(r.shortcut.size()));
            if (r.shortcut.empty() || keys.endsWith(QLatin1String("Tab")))
                EXPECT_TRUE(a->shortcut().isEmpty()); // Tab keys are the main window's own
            else
                EXPECT_EQ(a->shortcut(), QKeySequence(keys, QKeySequence::PortableText));
            if (!r.hint.empty()) EXPECT_EQ(a->statusTip(), Q(r.hint));
            EXPECT_EQ(a->isVisible(), !r.hidden);
            break;
        }
        case vyn::CommandPlace::CalcPopup:
        case vyn::CommandPlace::QCodePopup:
            ASSERT_NE((r.place == vyn::CommandPlace::CalcPopup ? w.CalcPopup() : w.QCodePopup())
                          ->findChild<QAction*>(name),
                      nullptr);
            break;
        case vyn::CommandPlace::PrjMovePopup:
            EXPECT_NE(w.findChild<QAction*>(name), nullptr);
            break;
        default:
            QWidget* c = w.Control(name);
            ASSERT_NE(c, nullptr);
            if (r.place == vyn::CommandPlace::TabPage)
                EXPECT_EQ(c->isHidden(), r.hidden); // on its page, shown with the page
            break;
        }
    }
    // The tab pages carry their own buttons.
    auto* pages = w.findChild<QStackedWidget*>(QStringLiteral("C_Pct_Pages"));
    ASSERT_NE(pages, nullptr);
    w.SetJob(vyn::JobMaterial);
    EXPECT_TRUE(pages->currentWidget()->isAncestorOf(w.Control(QStringLiteral("C_Sbt_MaBook"))));
    w.SetJob(vyn::JobBill);
    EXPECT_TRUE(pages->currentWidget()->isAncestorOf(w.Control(QStringLiteral("SpeedButton20"))));
}

// Every key of the main window has one owner: the menu bar's Alt+letter
// openers and the shortcuts that act anywhere in the window are listed
// together, and a key that two of them claim is named.
TEST_F(CommandsTest, EveryKeyHasOneOwner) {
    Prepare();
    vyn::TFM_WrkMain w;
    Show(w);
    std::map<QString, QStringList> owners;
    auto claim = [&](const QKeySequence& key, const QString& who) {
        if (!key.isEmpty()) owners[key.toString(QKeySequence::PortableText)] << who;
    };
    for (QAction* m : w.menuBar()->actions())
        claim(QKeySequence::mnemonic(m->text()), u"menu "_qs + m->text());
    for (QAction* a : w.findChildren<QAction*>()) {
        if (a->shortcutContext() != Qt::WindowShortcut &&
            a->shortcutContext() != Qt::ApplicationShortcut)
            continue;
        for (const QKeySequence& k : a->shortcuts())
            claim(k, a->objectName().isEmpty() ? a->text() : a->objectName());
    }
    for (QShortcut* s : w.findChildren<QShortcut*>())
        if (s->context() == Qt::WindowShortcut || s->context() == Qt::ApplicationShortcut)
            claim(s->key(), u"shortcut "_qs + s->objectName());
    EXPECT_FALSE(owners.empty());
    for (const auto& [key, who] : owners)
        EXPECT_EQ(who.size(), 1) << key.toStdString() << ": " << who.join(u", "_qs).toStdString();
    // Alt+P is the project manager's; the 프로젝트 menu opens with its own letter
    ASSERT_TRUE(owners.count(u"Alt+P"_qs));
    EXPECT_EQ(owners[u"Alt+P"_qs], QStringList{u"C_Mni_MngProj"_qs});
}

TEST_F(CommandsTest, GuardsHooksAndNotices) {
    PrepareTwoProjects();
    vyn::TFM_WrkMain w;
    w_ = &w;
    Show(w);
    std::vector<std::string> calls;
    vyn::WorkHooks hooks;
    hooks.reportWindow = [&](vyn::TProjInfo& p) { calls.push_back("report " + vyn::Trim(p.Code)); };
    vyn::SetWorkHooks(hooks);

    // With a current project: the hook gets it; an empty hook says so and nothing else.
    w.SetColorProjBtn(2);
    w.RunCommand(QStringLiteral("C_Mni_MngReport"));
    EXPECT_EQ(calls, std::vector<std::string>{"report P2"});
    w.RunCommand(QStringLiteral("C_Mni_DbMaInfo"));
    EXPECT_EQ(vyn::StatusText(vyn::StatusPanelHint), vyn::NotReadyText("자재DB 등록"));
    w.RunCommand(QStringLiteral("C_Mni_ProjJung"));
    EXPECT_EQ(vyn::StatusText(vyn::StatusPanelHint), vyn::NotReadyText("중기사용료 산출기초"));
    EXPECT_TRUE(messages.shown().empty());

    // Without one: P shows the message once, W and - say nothing.
    w.SetColorProjBtn(0);
    w.RunCommand(QStringLiteral("C_Mni_MngReport"));
    w.RunCommand(QStringLiteral("C_Mni_EditAdd"));
    w.RunCommand(QStringLiteral("C_Mni_ToolBow"));
    w.RunCommand(QStringLiteral("C_Mni_ViewError"));
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, "선택된 프로젝트가 없습니다.");
    w.RunCommand(QStringLiteral("C_Mni_ToolBOR"));
    EXPECT_EQ(messages.shown().size(), 2u);
    EXPECT_EQ(calls.size(), 1u);
    vyn::ErrListShowing = false;
}

TEST_F(CommandsTest, CalculationFollowsTheVisiblePanel) {
    PrepareTwoProjects();
    vyn::TFM_WrkMain w;
    w_ = &w;
    Show(w);
    w.C_Mni_ToolClick();
    EXPECT_TRUE(w.Action(QStringLiteral("C_Mni_ToolProjCalc"))
                    ->text()
                    .startsWith(QStringLiteral(u"전체금액계산...")));
    w.Window(1)->ShowJob(1, vyn::JobQuantity);
    w.C_Mni_ToolClick();
    EXPECT_TRUE(w.Action(QStringLiteral("C_Mni_ToolProjCalc"))
                    ->text()
                    .startsWith(QStringLiteral(u"수량산출 전체계산")));
    g_log.clear();
    w.C_Mni_ToolCalcClick(); // the take-off panel's calculation
    EXPECT_EQ(g_log.size(), 1u);
}

TEST_F(CommandsTest, ErrorJumpsWaitForTheEditAndExitClosesAViewFirst) {
    PrepareTwoProjects();
    vyn::TFM_WrkMain w;
    w_ = &w;
    Show(w);
    w.EditMode = true;
    g_log.clear();
    w.GoErrPoint(0, "A001          3");
    EXPECT_TRUE(g_log.empty());
    w.EditMode = false;
    w.GoErrPoint(0, "A001          3");
    EXPECT_EQ(g_log.size(), 1u);

    int closed = 0;
    vyn::WorkHooks hooks;
    hooks.closeSortView = [&] { return ++closed == 1; };
    vyn::SetWorkHooks(hooks);
    w.C_Mni_MngExitClick();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(w.isVisible()); // only the view closed
}

TEST_F(CommandsTest, ResultViewsAskOnlyWhenResultsExist) {
    PrepareTwoProjects();
    vyn::TFM_WrkMain w;
    w_ = &w;
    Show(w);
    w.SetColorProjBtn(1);
    w.C_Mni_ViewBorClick();
    EXPECT_TRUE(messages.shown().empty());
    std::ofstream(fs::path(vyn::ProjSlot(1)->ProjPath) / "projbor.dbf") << "x";
    messages.QueueAnswer(vyn::MsgButton::No);
    w.C_Mni_ViewBorClick();
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, "이미 계산된 Bor 데이터가 존재합니다. 갱신하시겠습니까?");
}

TEST_F(CommandsTest, ProjectPackGoesOnPastATableHeldElsewhere) {
    PrepareTwoProjects();
    vyn::TFM_WrkMain w;
    w_ = &w;
    Show(w);
    w.SetColorProjBtn(1);
    const std::string table = vyn::FindFileNoCase(vyn::ProjSlot(1)->ProjPath, "MCODE.DBF");
    ASSERT_FALSE(table.empty());
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // Another user keeps the material table open, so it cannot be had alone.
    const pid_t child = fork();
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        vyn::xbase::Table t;
        const bool held = vyn::xbase::Done(t.Open(table));
        char c = held ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        pause();
        _exit(0);
    }
    struct Reap {
        pid_t pid;
        ~Reap() {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    } reap{child};
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    w.C_Mni_ProjPackClick();
    ASSERT_EQ(messages.shown().size(), 1u);
    // The held table is named, with the reason.
    EXPECT_EQ(messages.shown()[0].text,
              "Pack/Reindex중에 오류가  발생했습니다.\r" + vyn::PathText(table) + "\r" +
                  vyn::xbase::StatusText(vyn::xbase::Status::InUse));
    // The tables after the held one were done: their index is there and usable.
    EXPECT_FALSE(vyn::FindFileNoCase(vyn::ProjSlot(1)->ProjPath, "QCODE.CDX").empty());
}

TEST_F(CommandsTest, RemovingASlotMovesBothWindowsOffItFirst) {
    PrepareTwoProjects();
    vyn::TFM_WrkMain w;
    w_ = &w;
    Show(w);
    vyn::TVynPanel* w1 = w.Window(1);
    vyn::TVynPanel* w2 = w.Window(2);
    w.OpenScreenWindow(w1, 2, "TR");
    w1->ShowJob(2, vyn::JobBill);
    ASSERT_TRUE(w.WindowShown(w2));
    ASSERT_EQ(w2->XA_Vyn(), vyn::ProjSlot(2));
    ASSERT_EQ(w1->XA_Vyn(), vyn::ProjSlot(2));
    w.Set_ProjBbt();
    w.ProjTree()->DropProjectButton(2);
    EXPECT_EQ(vyn::OpenProjectCount, 1);
    EXPECT_FALSE(w.WindowShown(w2));
    EXPECT_EQ(w1->XA_Vyn(), vyn::ProjSlot(1));
    EXPECT_NE(w2->XA_Vyn(), vyn::ProjSlot(2)); // no window keeps the freed project
    EXPECT_EQ(vyn::Trim(w1->XA_Vyn()->Code), "P1");
    EXPECT_TRUE(w.ProjButtons()->Buttons[1]->Caption().isEmpty());
    w1->Refresh(); // the panels still reach a live project (the sanitizers would say otherwise)
}

TEST_F(CommandsTest, TheProjectBarDocksRightLeftAndBackUp) {
    Prepare();
    vyn::TFM_WrkMain w;
    Show(w);
    QWidget* bar = w.Control(QStringLiteral("C_Pnl_PrjPanel"));
    QWidget* work = w.Control(QStringLiteral("C_Pnl_WrkMain"));
    auto* top = w.findChild<QToolBar*>(QStringLiteral("C_Tbr_Top"));
    w.PlaceProjectBar('R');
    QApplication::processEvents();
    EXPECT_FALSE(top->isVisible());
    EXPECT_EQ(bar->parentWidget(), work);
    EXPECT_EQ(bar->width(), 95);
    EXPECT_GT(bar->x(), work->width() / 2);
    EXPECT_FALSE(w.Action(QStringLiteral("C_Mni_VwProjBar"))->isEnabled());
    w.PlaceProjectBar('L');
    QApplication::processEvents();
    EXPECT_LT(bar->x(), work->width() / 2);
    w.PlaceProjectBar('U');
    QApplication::processEvents();
    EXPECT_TRUE(top->isVisible());
    EXPECT_TRUE(top->isAncestorOf(bar));
    EXPECT_TRUE(w.Action(QStringLiteral("C_Mni_VwProjBar"))->isEnabled());
}

// The input-mode indicator goes with the project bar, on the tool bar and
// at either side: shown, inside the bar, clear of the grip and the buttons,
// after the seven buttons; it stays usable while the memo editor turns the
// buttons off.
TEST_F(CommandsTest, TheInputIndicatorGoesWithTheProjectBar) {
    Prepare();
    vyn::TFM_WrkMain w;
    w.resize(1024, 700);
    Show(w);
    QWidget* bar = w.Control(QStringLiteral("C_Pnl_PrjPanel"));
    QWidget* grip = w.Control(QStringLiteral("C_Pnl_PrjMove"));
    QWidget* indicator = w.Control(QStringLiteral("C_Pnl_KE"));
    ASSERT_NE(indicator, nullptr);
    vyn::TProjButtonBar* buttons = w.ProjButtons();
    const auto in = [bar](QWidget* x) { return QRect(x->mapTo(bar, QPoint(0, 0)), x->size()); };
    for (const char where : {'U', 'R', 'L', 'U'}) {
        SCOPED_TRACE(where);
        w.PlaceProjectBar(where);
        QApplication::processEvents();
        ASSERT_TRUE(indicator->isVisible());
        const QRect at = in(indicator);
        EXPECT_TRUE(bar->rect().contains(at)) << at.x() << "," << at.y();
        EXPECT_GE(at.width(), 20);
        EXPECT_GE(at.height(), 15);
        EXPECT_FALSE(at.intersects(in(grip)));
        for (vyn::TProjButton* b : buttons->Buttons) {
            EXPECT_FALSE(at.intersects(in(b)));
            // After the buttons: to their right on the tool bar, below them at a side.
            if (where == 'U')
                EXPECT_GE(at.left(), in(b).right());
            else
                EXPECT_GE(at.top(), in(b).bottom());
        }
        if (const char* dir = std::getenv("VYN_GRAB_DIR"))
            w.grab().save(QString::fromLocal8Bit(dir) + "/main-indicator-" + QChar(where) + ".png");
    }
    w.PlaceProjectBar('R');
    w.SetSanEditMode(false);
    QApplication::processEvents();
    EXPECT_FALSE(buttons->isEnabled());
    EXPECT_TRUE(indicator->isEnabled());
    auto* mode = qobject_cast<QLabel*>(indicator);
    const QString before = mode->text();
    QTest::mouseClick(indicator, Qt::LeftButton);
    EXPECT_NE(mode->text(), before);
    QTest::mouseClick(indicator, Qt::LeftButton);
    w.SetSanEditMode(true);
    w.PlaceProjectBar('U');
    QApplication::processEvents();
    EXPECT_TRUE(buttons->isEnabled());
}

// A right click on the project bar as the pointer gives it (to the widget
// under the pointer, passed up while nobody takes it): on the project
// buttons and the grip the bar's placement menu, elsewhere on the tool bar
// nothing; never the toolkit's caption-less menu of bars.
TEST_F(CommandsTest, ARightClickOnTheProjectBarOffersItsPlacement) {
    Prepare();
    vyn::TFM_WrkMain w;
    Show(w);
    vyn::TProjButtonBar* buttons = w.ProjButtons();
    struct Case {
        QWidget* at;
        bool placement; // the placement menu, else no menu at all
    } cases[] = {
        {buttons->Buttons[1], true},
        {buttons->Buttons[6], true},
        {w.Control(QStringLiteral("C_Pnl_PrjMove")), true},
        {w.Control(QStringLiteral("C_Pnl_KE")), false},
        {w.findChild<QToolBar*>(QStringLiteral("C_Tbr_Top")), false},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.at, nullptr);
        SCOPED_TRACE(c.at->objectName().toStdString());
        const QPoint p = c.at->rect().center();
        QContextMenuEvent e(QContextMenuEvent::Mouse, p, c.at->mapToGlobal(p));
        QApplication::sendEvent(c.at, &e);
        QApplication::processEvents();
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!c.placement) {
            EXPECT_EQ(menu, nullptr);
            if (menu) menu->close();
            continue;
        }
        ASSERT_NE(menu, nullptr);
        QStringList texts;
        for (QAction* a : menu->actions())
            texts << a->text();
        EXPECT_EQ(texts,
                  QStringList({QStringLiteral(u"오른쪽으로 이동"), QStringLiteral(u"왼쪽으로 이동"),
                               QStringLiteral(u"위로 이동")}));
        if (const char* dir = std::getenv("VYN_GRAB_DIR"))
            menu->grab().save(QString::fromLocal8Bit(dir) + "/prjmove-menu.png");
        menu->close();
    }
    // A right button on the input-mode indicator leaves the input mode as it
    // is; the left button switches it.
    QWidget* indicator = w.Control(QStringLiteral("C_Pnl_KE"));
    auto* shownMode = qobject_cast<QLabel*>(indicator);
    ASSERT_NE(shownMode, nullptr);
    const QString mode = shownMode->text();
    QTest::mouseClick(indicator, Qt::RightButton);
    EXPECT_EQ(shownMode->text(), mode);
    QTest::mouseClick(indicator, Qt::LeftButton);
    EXPECT_NE(shownMode->text(), mode);
    QTest::mouseClick(indicator, Qt::LeftButton);
    EXPECT_EQ(shownMode->text(), mode);

    // The placement menu also brings the bar back from a side.
    w.PlaceProjectBar('R');
    QApplication::processEvents();
    QWidget* bar = w.Control(QStringLiteral("C_Pnl_PrjPanel"));
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5), bar->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(buttons->Buttons[0], &e);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    menu->actions().at(2)->trigger(); // 위로 이동
    menu->close();
    QApplication::processEvents();
    EXPECT_TRUE(w.findChild<QToolBar*>(QStringLiteral("C_Tbr_Top"))->isAncestorOf(bar));
}

// "프로젝트 표시" and the project bar agree after every step, whichever way
// the bar was hidden or shown, and the bar at a side keeps the check.
TEST_F(CommandsTest, TheViewSwitchFollowsTheProjectBar) {
    Prepare();
    vyn::TFM_WrkMain w;
    Show(w);
    auto* top = w.findChild<QToolBar*>(QStringLiteral("C_Tbr_Top"));
    QAction* item = w.Action(QStringLiteral("C_Mni_VwProjBar"));
    enum Step { Switch, ToolkitToggle, Hide, ShowBar, Side, Up };
    const struct {
        Step step;
        bool shown; // the bar afterwards
    } steps[] = {
        {Switch, false}, {Switch, true},  {ToolkitToggle, false}, {Switch, true},
        {Hide, false},   {ShowBar, true}, {Hide, false},          {Switch, true},
        {Side, false},   {Up, true},      {Switch, false},        {ToolkitToggle, true},
    };
    int n = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(++n);
        switch (s.step) {
        case Switch:
            item->trigger();
            break;
        case ToolkitToggle:
            top->toggleViewAction()->trigger();
            break;
        case Hide:
            top->hide();
            break;
        case ShowBar:
            top->show();
            break;
        case Side:
            w.PlaceProjectBar('R');
            break;
        case Up:
            w.PlaceProjectBar('U');
            break;
        }
        QApplication::processEvents();
        EXPECT_EQ(top->isVisible(), s.shown);
        // At a side the item is off and keeps its check for the way back.
        EXPECT_EQ(item->isChecked(), s.step == Side || s.shown);
    }
}

} // namespace

namespace {
// Writes the main window as a picture when VYN_GRAB_DIR is set (for a look by eye).
TEST_F(CommandsTest, GrabWhenAsked) {
    const char* dir = std::getenv("VYN_GRAB_DIR");
    if (!dir) return;
    PrepareTwoProjects();
    vyn::TFM_WrkMain w;
    w_ = &w;
    w.resize(1280, 800);
    Show(w);
    QApplication::processEvents();
    w.grab().save(QString::fromLocal8Bit(dir) + "/main.png");
    w.PlaceProjectBar('L');
    QApplication::processEvents();
    w.grab().save(QString::fromLocal8Bit(dir) + "/main-left.png");
}
} // namespace
