// Enter on a tool button that has the keyboard, in every window that lets
// its tool buttons take it: a plain one is clicked, as a push button is; one
// that toggles moves the keys on to the next control, as a field does.
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/gui/errlistwin.h"
#include "core/gui/uihelpers.h"
#include "costsummary/callvynnae.h"
#include "costsummary/gui/callvynnae.h"
#include "panellayer/gui/findform.h"
#include "panellayer/gui/placeholderpanel.h"
#include "panellayer/gui/seldisplaywin.h"
#include "platform/msgbox.h"
#include "pricedb/gui/dbconfigwin.h"
#include "projects/gui/projectaddwin.h"
#include "quantity/gui/sanvarwin.h"
#include "quantity/gui/sanwindows.h"
#include "reports/framework/gui/rptcorrect.h"
#include "reports/framework/gui/rptcoverwin.h"
#include "reports/framework/gui/rptmain.h"
#include "reports/framework/gui/rptpreview.h"
#include "resources/gui/sortwin.h"
#include "resources/gui/uselistwin.h"
#include "support/testutil.h"
#include "support/wholeprogram.h"

using namespace vyn;
using namespace vyn::rpt;

namespace {

using Make = std::function<std::unique_ptr<QWidget>()>;

template <class W> Make Plain() {
    return [] { return std::make_unique<W>(); };
}

// The memo editors' status strip, with its line buttons shown, over the
// memo its window holds.
std::unique_ptr<QWidget> StatusStrip() {
    auto w = std::make_unique<QWidget>();
    auto* lay = new QVBoxLayout(w.get());
    auto* strip = new TStsPanel(w.get());
    strip->SetLTypeShow(true);
    lay->addWidget(strip);
    lay->addWidget(new QPlainTextEdit(w.get()));
    w->resize(420, 200);
    return w;
}

void SendEnter(QWidget* to, int key = Qt::Key_Return, Qt::KeyboardModifiers mods = {},
               bool repeat = false) {
    QKeyEvent press(QEvent::KeyPress, key, mods, QString(), repeat);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, QString(), repeat);
    QApplication::sendEvent(to, &release);
}

// Every tool button of the window's shown page (in `within`, a part of it,
// when given) that the keyboard can reach.
std::vector<QToolButton*> KeyboardToolButtons(QWidget* window, QWidget* within) {
    std::vector<QToolButton*> found;
    for (QToolButton* b : (within ? within : window)->findChildren<QToolButton*>())
        if (b->isVisibleTo(window) && b->isEnabled() && (b->focusPolicy() & Qt::TabFocus))
            found.push_back(b);
    return found;
}

// Enter on each of them: a plain button is clicked once by Return and once by
// the keypad's Enter, never by a held key's repeats nor with Ctrl or Shift; a
// toggle keeps its state and hands the keys to another control. The buttons'
// own work is cut off, so that only the click is counted.
int WalkToolButtons(QWidget* window, QWidget* within = nullptr) {
    int walked = 0;
    for (QToolButton* b : KeyboardToolButtons(window, within)) {
        const QString name = !b->objectName().isEmpty() ? b->objectName()
                             : !b->text().isEmpty()       ? b->text()
                                                          : b->toolTip();
        SCOPED_TRACE(name.toStdString());
        ++walked;
        QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
        int clicks = 0;
        QObject::connect(b, &QAbstractButton::clicked, [&clicks] { ++clicks; });
        b->setFocus(Qt::TabFocusReason);
        if (QApplication::focusWidget() != b) {
            QWidget* f = QApplication::focusWidget();
            ADD_FAILURE() << "the button did not take the keyboard; it is with "
                          << (f ? f->metaObject()->className() : "no control") << " "
                          << (f ? f->objectName().toStdString() : "");
            continue;
        }
        const bool checked = b->isChecked();
        SendEnter(b);
        if (b->isCheckable()) {
            EXPECT_EQ(clicks, 0) << "Enter toggled the button";
            EXPECT_EQ(b->isChecked(), checked);
            EXPECT_NE(QApplication::focusWidget(), b) << "Enter left the keys on the toggle";
            EXPECT_TRUE(window->isVisible()) << "Enter closed the window";
            continue;
        }
        EXPECT_EQ(clicks, 1) << "Return did not click the button";
        SendEnter(b, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(clicks, 2) << "the keypad's Enter did not click the button";
        const int before = clicks;
        SendEnter(b, Qt::Key_Return, {}, true);
        SendEnter(b, Qt::Key_Return, Qt::ControlModifier);
        SendEnter(b, Qt::Key_Return, Qt::ShiftModifier);
        EXPECT_EQ(clicks, before) << "a held or modified Enter clicked the button";
        EXPECT_TRUE(window->isVisible()) << "Enter on the button closed the window";
    }
    return walked;
}

TEST(ToolButtonEnter, ClicksTheFocusedButtonOrMovesOnFromAToggle) {
    InstallButtonEnterKeys(qApp);
    const struct {
        const char* name;
        Make make;
    } windows[] = {
        {"TFm_CalErrList", Plain<TFm_CalErrList>()},
        {"TFM_CallVynNae",
         [] {
             CallNaeProject = nullptr; // opened on no project (an earlier case's is gone)
             return std::make_unique<TFM_CallVynNae>();
         }},
        {"TFm_Find", Plain<TFm_Find>()},
        {"TFM_SelDisplay", Plain<TFM_SelDisplay>()},
        {"TPlaceholderPanel", [] { return std::make_unique<TPlaceholderPanel>(PanelKind::MCode); }},
        {"TFM_MDbConfig", Plain<TFM_MDbConfig>()},
        {"TFM_ProjectAdd", Plain<TFM_ProjectAdd>()},
        {"TFM_SanVar", Plain<TFM_SanVar>()},
        {"TFM_SanView", Plain<TFM_SanView>()},
        {"TFM_SResult", Plain<TFM_SResult>()},
        {"TFM_PrnOp", Plain<TFM_PrnOp>()},
        {"TStsPanel", StatusStrip},
        {"TFm_Rpt_ValueCorrect", Plain<TFm_Rpt_ValueCorrect>()},
        {"Tfm_RptCover", Plain<Tfm_RptCover>()},
        {"TFM_Gabji", [] { return std::make_unique<TFM_Gabji>("."); }},
        {"TFM_RptMain", Plain<TFM_RptMain>()},
        {"TFM_Preview", Plain<TFM_Preview>()},
        {"TFm_Sort", Plain<TFm_Sort>()},
        {"TFM_UseList", Plain<TFM_UseList>()},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.name);
        std::unique_ptr<QWidget> window = w.make();
        window->show();
        QApplication::setActiveWindow(window.get());
        QApplication::processEvents();
        int walked = 0;
        const auto tabs = window->findChildren<QTabWidget*>();
        if (tabs.isEmpty()) walked += WalkToolButtons(window.get());
        for (QTabWidget* t : tabs)
            for (int page = 0; page < t->count(); ++page) {
                t->setCurrentIndex(page);
                QApplication::processEvents();
                walked += WalkToolButtons(window.get());
            }
        EXPECT_GT(walked, 0) << "no tool button takes the keyboard";
        window->hide();
    }
}

// The main window's tool buttons, put together as main() does: the icon
// bar, the buttons of every work tab and the project tree's close button.
// (The memo bar's buttons never hold the keys while a memo is edited: the
// keys leaving the memo for another control of the window end its editing.)
TEST(ToolButtonEnter, MainWindowButtons) {
    vyntest::TempHome home;
    std::optional<ScriptedMessages> messages;
    std::unique_ptr<TFM_WrkMain> main;
    vyntest::StartWholeProgram(VYN_MKDEMO, main, [&messages] { messages.emplace(); });
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    QApplication::setActiveWindow(main.get());
    QApplication::processEvents();
    ASSERT_TRUE(main->EnvironmentOpen());
    auto part = [&main](const char* name) {
        auto* w = main->findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    };
    for (const char* name : {"Panel9", "C_Trv_Panel"}) {
        SCOPED_TRACE(name);
        if (QWidget* w = part(name)) EXPECT_GT(WalkToolButtons(main.get(), w), 0);
    }
    auto* tabs = main->findChild<QTabBar*>(QStringLiteral("C_Pct_Menu"));
    ASSERT_NE(tabs, nullptr);
    QWidget* pages = part("C_Pct_Pages");
    for (int tab = 0; tab < tabs->count(); ++tab) {
        SCOPED_TRACE(tabs->tabText(tab).toStdString());
        tabs->setCurrentIndex(tab);
        QApplication::processEvents();
        EXPECT_GT(WalkToolButtons(main.get(), pages), 0);
    }
}

// The print direction's buttons do their work by Enter: 인쇄 prints in the
// chosen direction, 취소 does not print.
TEST(ToolButtonEnter, PrintDirectionAnsweredByEnter) {
    InstallButtonEnterKeys(qApp);
    for (const bool print : {true, false}) {
        TFM_PrnOp op;
        op.show();
        QApplication::setActiveWindow(&op);
        op.C_Rbt_LandScape->setChecked(true);
        QToolButton* b = print ? op.C_Spb_Print : op.C_Spb_Cancel;
        b->setFocus(Qt::TabFocusReason);
        QTest::keyClick(b, Qt::Key_Return);
        EXPECT_FALSE(op.isVisible());
        EXPECT_EQ(op.result(), print ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(op.Print, print);
        if (print) EXPECT_EQ(op.Orientation, 'L');
    }
}

} // namespace
