// The whole program clicked through with the mouse (support/clickwalk.h),
// started as main() starts it over the demo program folder with its two
// priced projects: the main window's controls and work tabs, every item of
// its menus, the auxiliary window page by page, and the calculation-basis
// memo's code look-up. Every window those clicks open is walked the first
// time its kind appears, then closed. No click may end the program; under
// AddressSanitizer a window freed twice ends the test run.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <optional>

#include "auxwindows/gui/subwin.h"
#include "controls/workgrid.h"
#include "core/codescheme.h"
#include "core/openproject.h"
#include "core/projinfo.h"
#include "core/startup.h"
#include "core/syscom.h"
#include "costsummary/gui/jibgae.h"
#include "mainwindow/wrkmain.h"
#include "panellayer/codeentry.h"
#include "panellayer/gui/codeentrydlg.h"
#include "panellayer/gui/macrowindow.h"
#include "panellayer/gui/vynpanel.h"
#include "panellayer/workpanel.h"
#include "platform/msgbox.h"
#include "programsetup.h"
#include "quantity/gui/sanpanel.h"
#include "quantity/gui/sanwindows.h"
#include "support/clickwalk.h"
#include "support/testutil.h"

using namespace vyn;

namespace {

// The main window over the demo program folder, put together as main()
// does; message boxes and file choosers answered by the test.
class ProgramWalk : public ::testing::Test {
protected:
    void SetUp() override {
        QProcess demo;
        demo.start(QStringLiteral(VYN_MKDEMO), {QStringLiteral("--priced")});
        ASSERT_TRUE(demo.waitForFinished(120000));
        ASSERT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();
        InstallProgramServices(*qApp);
        messages.emplace();
        InstallDeliveredFiles();
        InstallProgramParts(nullptr);
        main = std::make_unique<TFM_WrkMain>();
        InstallMainWindowParts(*main);
        main->resize(1280, 900);
        main->show();
        QApplication::setActiveWindow(main.get());
        QApplication::processEvents();
        ASSERT_TRUE(main->EnvironmentOpen());
        ASSERT_GE(OpenProjectCount, 1);
        // Leaving the program is no click of the walk.
        walk.skipped = {QStringLiteral("C_Mni_MngExit"), QStringLiteral("SpeedButton5")};
        walk.rightClicks = true;
        walk.pagesOf = [](QWidget* w) {
            std::vector<QWidget*> pages;
            if (auto* sub = dynamic_cast<TFM_SubWin*>(w))
                for (QToolButton* b : sub->JobButtons)
                    if (b) pages.push_back(b);
            return pages;
        };
    }
    void TearDown() override {
        int clicks = 0, rightClicks = 0;
        for (const auto& [type, n] : walk.clicksOf)
            clicks += n;
        for (const auto& [type, n] : walk.rightClicksOf)
            rightClicks += n;
        std::cout << "walked " << walk.walked.size() << " windows with " << clicks << " clicks and "
                  << rightClicks << " right clicks, " << walk.chosen << " menu items chosen:";
        for (const std::string& type : walk.walked)
            std::cout << ' ' << type;
        std::cout << '\n';
    }

    // Puts the bill's cursor on its first item (a row of the item list).
    void CursorOnFirstItem() {
        TWorkPanel* bill = main->CurrentWindow->NaePanel;
        TVynGrid* grid = bill->XGrid();
        for (int row = 1; row < grid->RowCount(); ++row) {
            PanelRow entry;
            if (bill->RowEntry(row, entry) && entry.SourceMark == "FILE2") {
                grid->SetRow(row);
                return;
            }
        }
        ADD_FAILURE() << "no item row in the bill";
    }

    bool Walked(const std::type_info& type) const {
        return std::find(walk.walked.begin(), walk.walked.end(), type.name()) != walk.walked.end();
    }

    vyntest::TempHome home;
    std::optional<ScriptedMessages> messages;
    std::unique_ptr<TFM_WrkMain> main;
    vyntest::ClickWalk walk;
};

// A modal dialog made on the stack and cancelled or confirmed comes back
// from exec() whole: its closing frees nothing the caller owns.
TEST_F(ProgramWalk, StackDialogsOutliveTheirClosing) {
    TProjInfo& p = *ProjSlot(1);
    auto run = [](QDialog& d, bool ok) {
        QTimer::singleShot(0, &d, [&d, ok] { ok ? d.accept() : d.reject(); });
        d.exec();
        EXPECT_FALSE(d.isVisible());
    };
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "confirmed" : "cancelled");
        ASSERT_TRUE(InitPriceInput(p, -1, "M", "M0001"));
        {
            TFm_LMEInput d(main.get());
            run(d, ok);
        }
        ASSERT_TRUE(InitCodeInput(p, -1, "H0001"));
        {
            TFM_HCodeInput d(main.get());
            run(d, ok);
        }
        ASSERT_TRUE(InitFormulaInputNew(""));
        {
            TFm_FCodeinput d(main.get());
            run(d, ok);
        }
        FormulaInputClose();
        {
            TFM_SanView d(main.get());
            ASSERT_TRUE(d.ShowText("MA = 1", "H0001"));
            run(d, ok);
        }
    }
}

// The main window's controls, its work tabs (each job's panel and page of
// buttons) and the windows they open.
TEST_F(ProgramWalk, MainWindowControlsAndWorkTabs) {
    walk.Walk(main.get());
    EXPECT_GT(walk.walked.size(), 1u);
}

// The windows of a calculated bill: the cost summary with its builder, the
// resource and work-unit views, the macro editor over a chosen item, each
// opened as a user opens it and walked.
TEST_F(ProgramWalk, WindowsOfACalculatedBill) {
    walk.Choose(main->Action(QStringLiteral("C_Mni_ToolProjCalc")));
    CursorOnFirstItem();
    for (const char* name : {"C_Mni_ViewBor", "C_Mni_ViewBow"})
        walk.Choose(main->Action(QString::fromLatin1(name)));
    CursorOnFirstItem();
    auto* summary = main->findChild<QAbstractButton*>(QStringLiteral("SpeedButton20"));
    ASSERT_NE(summary, nullptr);
    walk.Do("cost summary", [summary] { summary->click(); });
    CursorOnFirstItem(); // Space marks the item for the macro
    TVynGrid* grid = main->CurrentWindow->NaePanel->XGrid();
    QApplication::setActiveWindow(main.get());
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Space);
    ASSERT_FALSE(main->CurrentWindow->NaePanel->TSelectList.items.empty());
    walk.Do("macro", [this] { main->CurrentWindow->RunMacro(); });
    EXPECT_TRUE(Walked(typeid(TFM_JibGae)));
    EXPECT_TRUE(Walked(typeid(TFM_Macro)));
}

// Every item of one menu of the menu bar, chosen as a user chooses it.
class ProgramMenuWalk : public ProgramWalk, public ::testing::WithParamInterface<int> {};

TEST_P(ProgramMenuWalk, EveryItem) {
    const QList<QAction*> menus = main->menuBar()->actions();
    ASSERT_LT(GetParam(), menus.size());
    QAction* menu = menus[GetParam()];
    SCOPED_TRACE(menu->text().toStdString());
    walk.Choose(menu);
    EXPECT_GT(walk.chosen, 0);
}

INSTANTIATE_TEST_SUITE_P(Menus, ProgramMenuWalk, ::testing::Range(0, 8));

// The auxiliary window, each of its pages with its buttons (추가, 수정,
// 삭제, …) and the entry dialogs they open.
TEST_F(ProgramWalk, AuxiliaryWindowPageByPage) {
    QAction* sub = main->Action(QStringLiteral("C_Mni_ToolSubWin"));
    ASSERT_NE(sub, nullptr);
    walk.Choose(sub);
    EXPECT_TRUE(Walked(typeid(TFM_SubWin)));
    EXPECT_TRUE(Walked(typeid(TFm_LMEInput)));
}

// The calculation-basis memo of a bill line: the code under the caret
// looked up and edited (단가조회 및 수정), a resource and an analysis.
TEST_F(ProgramWalk, MemoCodeLookUp) {
    TVynPanel* window = main->CurrentWindow;
    ASSERT_NE(window, nullptr);
    auto* san = dynamic_cast<TSanPanel*>(window->NaePanel->Xpnl_San());
    ASSERT_NE(san, nullptr);
    san->LoadMemo(TblNCode1, ProjSlot(1), ClassN, 1);
    auto* memo = qobject_cast<QPlainTextEdit*>(san->XC_Red_Memo());
    ASSERT_NE(memo, nullptr);
    QAction* lookUp = san->findChild<QAction*>(QStringLiteral("MI_DANSEARCH"));
    ASSERT_NE(lookUp, nullptr);
    for (const char* text : {"~M0001~ * 2", "~H0001~ * 3"}) {
        memo->setPlainText(QString::fromLatin1(text));
        QTextCursor caret = memo->textCursor();
        caret.setPosition(3);
        memo->setTextCursor(caret);
        walk.Do(text, [lookUp] { lookUp->trigger(); });
    }
    EXPECT_TRUE(Walked(typeid(TFm_LMEInput)));
    EXPECT_TRUE(Walked(typeid(TFM_HCodeInput)));
}

} // namespace
