// The whole program clicked through with the mouse (support/clickwalk.h),
// started as main() starts it over the demo program folder with its two
// priced projects: the main window's controls and work tabs, every item of
// its menus, the auxiliary window page by page, the calculation-basis memo's
// code look-up, the bill and take-off memo editors, and the windows of a
// calculated bill. Every control is clicked and right-clicked; every window
// those clicks open is walked the first time its kind appears, then closed. No click may end the
// program; under AddressSanitizer a window freed twice ends the test run.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabBar>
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
#include "core/vyntable.h"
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
#include "support/wholeprogram.h"
#include "xbase/table.h"

using namespace vyn;

namespace {

// The main window over the demo program folder, put together as main()
// does; message boxes and file choosers answered by the test.
class ProgramWalk : public ::testing::Test {
protected:
    void SetUp() override {
        vyntest::StartWholeProgram(VYN_MKDEMO, main, [this] { messages.emplace(); });
        ASSERT_FALSE(HasFatalFailure());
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
        if (walk.walked.empty()) return;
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

// The memo editors opened as a user opens them (Ctrl+Q): the calculation
// basis of a bill item and the take-off editor of a take-off code. Their bar
// (print, save, find, font, calculate, the auxiliary window, the code
// look-up, text files, lines, the screen switch) clicked with the editor
// open, then the memo's own menu.
class ProgramMemoWalk : public ProgramWalk, public ::testing::WithParamInterface<bool> {};

TEST_P(ProgramMemoWalk, EditorBarAndMenu) {
    const bool takeOff = GetParam();
    TVynPanel* window = main->CurrentWindow;
    if (takeOff) {
        xbase::Table& q = ProjSlot(1)->Table(TblQCode).Data();
        ASSERT_TRUE(xbase::Done(q.Append()));
        ASSERT_EQ(q.PutString("F_CODE", "Q001"), vyn::xbase::Status::Ok);
        ASSERT_EQ(q.PutString("F_DES", "excavation"), vyn::xbase::Status::Ok);
        ASSERT_TRUE(xbase::Done(q.WriteMemo("F_MEMO", "QTY = 4.5")));
        ASSERT_TRUE(xbase::Done(q.Commit()));
        auto* tabs = main->findChild<QTabBar*>(QStringLiteral("C_Pct_Menu"));
        ASSERT_NE(tabs, nullptr);
        tabs->setCurrentIndex(tabs->count() - 1); // 수량산출
        main->C_SpB_ReFreshClick();
        QApplication::processEvents();
        ASSERT_TRUE(window->PanelShown(window->QcodePanel));
        window->QcodePanel->XGrid()->SetRow(1);
    } else {
        CursorOnFirstItem();
    }
    window->EditCalcBasis();
    QApplication::processEvents();
    TMemoEditor* editor =
        takeOff ? window->QcodePanel->Xpnl_Surang() : window->NaePanel->Xpnl_San();
    ASSERT_NE(editor, nullptr);
    auto* memo = qobject_cast<QPlainTextEdit*>(editor->XC_Red_Memo());
    ASSERT_NE(memo, nullptr);
    ASSERT_TRUE(memo->isVisible());
    memo->setPlainText(QStringLiteral("~M0001~ * 2\nX = 1"));
    for (const char* name :
         {"C_Sbt_SanPrint", "C_Sbt_SanSave", "C_Sbt_SanFind", "c_sbt_SanFont", "C_Sbt_SanCalc",
          "C_Sbt_SanCodeCall", "C_Sbt_SanQuery", "C_Sbt_SanFileSave", "C_Sbt_SanFileLoad",
          "C_Sbt_SanDraw", "C_Sbt_SanText", "C_Sbt_SanChgScreen"}) {
        memo->setFocus();
        memo->setTextCursor(QTextCursor(memo->document())); // on the first code
        walk.ClickOn(main->findChild<QWidget*>(QString::fromLatin1(name)));
    }
    walk.ClickOn(memo->viewport(), Qt::RightButton); // the memo's own menu
    EXPECT_TRUE(Walked(typeid(TFM_SubWin)));
    if (!takeOff) EXPECT_TRUE(Walked(typeid(TFm_LMEInput)));
}

INSTANTIATE_TEST_SUITE_P(BillAndTakeOff, ProgramMemoWalk, ::testing::Bool());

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
