/*
 * Exercises the special character picker both as a dialog built on a given options file and
 * through ShowCharPicker and its Alt+Q shortcut. Group 0 shows a list of snippets in one grid;
 * other groups show characters in a ten by ten grid. Group, cell and expanded state are stored
 * when the dialog goes and read by the next one, which is why several tests build a dialog, let it
 * go out of scope and build another. Picks made through the modal call are scripted with a timer
 * queued beforehand.
 */
#include "core/gui/munjawindow.h"

#include "core/munja.h"
#include "platform/inifile.h"
#include "support/shots.h"
#include "support/testutil.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

using namespace vyn;

namespace {

class MunjaWindow : public ::testing::Test {
protected:
    // Must stay declared before `file`, whose initializer uses it; members are initialized in
    // order of declaration.
    vyntest::TempDir dir;
    std::filesystem::path file = dir.path() / "SAVEOPTION.INI";

    // Runs `step` on the picker once it is shown modally.
    static void WhenShown(std::function<void(TFM_MunJa*)> step) {
        // The step is queued before the caller opens the picker and runs inside its modal loop. It
        // is captured by copy because this function has returned by then. The step has to close
        // the dialog, or the caller's modal call does not return.
        QTimer::singleShot(0, [step] {
            auto* dlg = qobject_cast<TFM_MunJa*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            step(dlg);
        });
    }
};

TEST_F(MunjaWindow, FirstUseOpensCollapsedOnSnippets) {
    {
        TFM_MunJa dlg(nullptr, file);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("특수문자 삽입"));
        EXPECT_EQ(dlg.Group(), 0);
        EXPECT_FALSE(dlg.Expanded());
        EXPECT_FALSE(dlg.C_Stg_FreeHand->isHidden());
        EXPECT_TRUE(dlg.C_Stg_Code->isHidden());
        EXPECT_EQ(dlg.C_Stg_FreeHand->item(2, 0)->text(), QStringLiteral("'경  비 : '"));
        EXPECT_EQ(dlg.height(), 289);
    }
    // The stored value runs against its key's name: the collapsed window is saved as 1.
    EXPECT_EQ(TIniFile(file).ReadInteger("MUNJA", "EXPAND", -1), 1);
}

TEST_F(MunjaWindow, MissingKeysOpenExpanded) {
    // A file that exists without the picker's keys opens expanded, unlike no file at all, which
    // opens collapsed.
    std::ofstream(file) << "[OTHER]\r\nA=1\r\n";
    TFM_MunJa dlg(nullptr, file);
    EXPECT_TRUE(dlg.Expanded());
    EXPECT_EQ(dlg.Group(), 0);
    EXPECT_EQ(dlg.height(), 333);
    EXPECT_EQ(dlg.C_Bbt_Expand->text(), QStringLiteral("축    소"));
}

TEST_F(MunjaWindow, BuildingAStringAndReopening) {
    SaveMunjaOptions(file, {4, 0, 9, false}); // group 4, row 9, expanded
    {
        TFM_MunJa dlg(nullptr, file);
        ASSERT_EQ(dlg.Group(), 4);
        // Cells fill row by row, so character n sits at row n / 10, column n % 10. The last of 93
        // has index 92 and lands at row 9, column 2.
        EXPECT_EQ(dlg.C_Stg_Code->item(9, 2)->text().size(), 1); // 93 characters: three in row 9
        EXPECT_TRUE(dlg.C_Stg_Code->item(9, 3)->text().isEmpty());
        dlg.SelectChar(); // row 9: nothing appended
        EXPECT_TRUE(dlg.C_Edt_Multi->text().isEmpty());
        // From column 8 the first call appends (0, 8) and moves to column 9. The second appends
        // nothing and moves to (1, 0). The third appends (1, 0) and moves to (1, 1), so two
        // characters result.
        dlg.C_Stg_Code->setCurrentCell(0, 8);
        dlg.SelectChar();
        dlg.SelectChar(); // column 9: not appended, wraps to the next row
        dlg.SelectChar();
        QString want = dlg.C_Stg_Code->item(0, 8)->text() + dlg.C_Stg_Code->item(1, 0)->text();
        EXPECT_EQ(dlg.C_Edt_Multi->text(), want);
        EXPECT_EQ(dlg.C_Stg_Code->currentColumn(), 1);
        EXPECT_EQ(dlg.C_Stg_Code->currentRow(), 1);
        dlg.C_Bbt_Close->click(); // discards the string
    }
    EXPECT_TRUE(MunjaPickedText().isEmpty());
    TFM_MunJa again(nullptr, file);
    EXPECT_EQ(again.Group(), 4);
    // The cell reached by the last move comes back, not the row 9 the file held at first, while
    // the built string is dropped.
    EXPECT_EQ(again.SelCol(), 1);
    EXPECT_EQ(again.SelRow(), 1);
    EXPECT_TRUE(again.C_Edt_Multi->text().isEmpty());
}

TEST_F(MunjaWindow, GroupKeysAndButtons) {
    TFM_MunJa dlg(nullptr, file);
    dlg.show();
    // Keys go to the grid that is showing: the snippet grid in group 0 and the code grid in group
    // 1.
    QTest::keyClick(dlg.C_Stg_FreeHand, Qt::Key_PageDown);
    EXPECT_EQ(dlg.Group(), 1);
    EXPECT_EQ(dlg.C_Cbx_Group->currentIndex(), 1);
    QTest::keyClick(dlg.C_Stg_Code, Qt::Key_PageUp);
    QTest::keyClick(dlg.C_Stg_FreeHand, Qt::Key_PageUp); // no group before 0
    EXPECT_EQ(dlg.Group(), 0);
    // Twenty clicks from group 0 overshoot on purpose; the group stops at 16, the last one.
    for (int i = 0; i < 20; ++i)
        dlg.C_Bbt_Down->click();
    EXPECT_EQ(dlg.Group(), 16);
    dlg.C_Cbx_Group->setCurrentIndex(6);
    EXPECT_EQ(dlg.C_Stg_Code->item(0, 0)->text(), QStringLiteral("─"));
    EXPECT_EQ(dlg.C_Pnl_Zoom->text(), QStringLiteral("─"));
    dlg.C_Stg_Code->setCurrentCell(0, 1);
    EXPECT_EQ(dlg.C_Pnl_Zoom->text(), QStringLiteral("│"));
    // A snippet row chosen, then another group: its first cell is the pick.
    dlg.ChangeGrid(0);
    dlg.C_Stg_FreeHand->setCurrentCell(3, 0);
    dlg.ChangeGrid(1);
    dlg.ChangeGrid(2);
    EXPECT_EQ(dlg.SelRow(), 0);
    EXPECT_EQ(dlg.SelCol(), 0);
}

TEST_F(MunjaWindow, AllTenRowsShowWithoutScrolling) {
    TFM_MunJa dlg(nullptr, file);
    dlg.ChangeGrid(6); // a group that fills all hundred cells
    dlg.show();
    QApplication::processEvents();
    vyntest::SaveShot(dlg.grab(), QStringLiteral("munja.png"));
    for (QTableWidget* g : {dlg.C_Stg_Code, dlg.C_Stg_FreeHand}) {
        const QRect view = g->viewport()->rect();
        // Each row must lie wholly inside the viewport and still be at least as tall as its font,
        // so rows cannot pass by being squeezed.
        for (int r = 0; r < 10; ++r) {
            const QRect cell = g->visualRect(g->model()->index(r, 0));
            EXPECT_TRUE(view.contains(cell)) << r;
            EXPECT_GE(cell.height(), QFontMetrics(g->font()).height()) << r;
        }
    }
    // Moving onto the tenth row keeps the first in view.
    dlg.C_Stg_Code->setFocus();
    dlg.C_Stg_Code->setCurrentCell(0, 0);
    for (int i = 0; i < 9; ++i)
        QTest::keyClick(dlg.C_Stg_Code, Qt::Key_Down);
    EXPECT_EQ(dlg.C_Stg_Code->currentRow(), 9);
    // Row 0 at the top edge shows that nine steps down did not scroll the grid.
    EXPECT_EQ(dlg.C_Stg_Code->rowAt(0), 0);
    EXPECT_TRUE(dlg.C_Stg_Code->geometry().bottom() < dlg.height());
}

TEST_F(MunjaWindow, PickInsertsAtTheCaret) {
    // ShowCharPicker is given no options file, so the home folder is pointed at the temporary one
    // to keep its settings inside the test.
    vyntest::ScopedEnv home("VYN_HOME", dir.str());
    std::filesystem::create_directories(dir.path() / "TEMP");
    QLineEdit edit(QStringLiteral("ab"));
    edit.setCursorPosition(1);
    WhenShown([](TFM_MunJa* dlg) {
        dlg->ChangeGrid(2);
        dlg->C_Stg_Code->setCurrentCell(0, 1);
        if (!dlg->Expanded()) dlg->ToggleExpand(); // shown but empty: the cell counts
        QTest::keyClick(dlg->C_Stg_Code, Qt::Key_Return);
    });
    EXPECT_EQ(ShowCharPicker(&edit), QStringLiteral("（"));
    EXPECT_EQ(edit.text(), QStringLiteral("a（b"));

    WhenShown([](TFM_MunJa* dlg) {
        // An empty cell gives an empty result, and the edit keeps its text.
        dlg->C_Stg_Code->setCurrentCell(9, 9); // an empty cell
        dlg->Insert();
    });
    EXPECT_TRUE(ShowCharPicker(&edit).isEmpty());
    EXPECT_EQ(edit.text(), QStringLiteral("a（b"));

    // Alt+Q in a memo, a multi-character string replacing the selection.
    InstallMunjaShortcut(qApp);
    QPlainTextEdit memo;
    memo.setPlainText(QStringLiteral("xyz"));
    memo.show();
    memo.activateWindow();
    // The shortcut is sent as a key press to the memo, so the memo needs an active window and the
    // focus first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&memo));
    memo.setFocus();
    QTextCursor c = memo.textCursor();
    // Anchor 1 and position 2 select the y of xyz, and the inserted text takes its place.
    c.setPosition(1);
    c.setPosition(2, QTextCursor::KeepAnchor);
    memo.setTextCursor(c);
    WhenShown([](TFM_MunJa* dlg) {
        if (!dlg->Expanded()) dlg->ToggleExpand();
        dlg->C_Edt_Multi->setText(QStringLiteral("※ "));
        dlg->C_Bbt_Insert->click();
    });
    QTest::keyClick(&memo, Qt::Key_Q, Qt::AltModifier);
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("x※ z"));
}

} // namespace
