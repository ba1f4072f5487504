/*
 * Exercises the macro window and the dialog that saves user macros, using the fixture's tables and
 * a macro text file on disk. InitMacro sets the target table from the chosen keys, LoadMacroText
 * brings the stored text into the window, and closing the window writes the text back as CP949.
 * Questions and warnings go through the fixture's scripted messages, so an answer has to be queued
 * before the action that asks for it. Windows are held mostly by QPointer, which turns null when
 * the window is destroyed.
 */
#include "panellayer/gui/macrowindow.h"

#include "controls/linedraw.h"
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QTreeWidget>

#include "controls/bytelimitedit.h"
#include "core/gui/errlistwin.h"
#include "core/gui/uihelpers.h"
#include "core/projservices.h"
#include "panellayer/common_fixture.h"
#include "panellayer/macrocatalog.h"
#include "platform/gui/qtext.h"

namespace vyntest {
namespace {

using namespace vyn;

class MacroWindowTest : public CommonFixture {
protected:
    void SetUp() override {
        CommonFixture::SetUp();
        p_ = &AddProject("P1");
        // The codes are picked for the catalogue tests: F1 lacks the Z-M prefix and must not be
        // listed, while the others differ in the character after Z-M (1, 4 or U), which decides
        // their category.
        for (const char* code : {"F1", "Z-M1A", "Z-M4B", "Z-MUX1", "Z-MUX2"})
            AddRow(FormulaTable,
                   {{"F_CODE", code}, {"F_DES", std::string("항목 ") + code}, {"F_SIZE", "분류"}});
    }
    TProjInfo* p_ = nullptr;
};

// Returns column 0 of the top-level items in display order, so a comparison with it checks the
// order as well as the content.
QStringList Codes(QTreeWidget* list) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(0);
    return out;
}

TEST_F(MacroWindowTest, ReopeningShowsTheSameText) {
    InitMacro(*p_, {PadRight(Variant("A1"), 12)}, ClassN);
    // A key that is just the 12-character code selects TblNCode2; the longer key further down
    // selects TblNCode1.
    EXPECT_EQ(MacroWindow.tableIndex, TblNCode2);
    // If closing destroyed the window, the QPointer would be null and the later delete would do
    // nothing, so the window cannot be freed twice.
    QPointer<TFM_Macro> w = new TFM_Macro;
    w->SetMacroText(LoadMacroText());
    w->show();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("매크로"));
    EXPECT_EQ(w->size(), QSize(304, 323));
    w->C_Red_Macro->setPlainText(QStringLiteral("LA = LA() * 1.1 ; 노무비\nX = 1, Y = 2"));
    w->ShowCatalogue(true);
    EXPECT_EQ(w->C_Spb_Mac->text(), QStringLiteral("분류숨기기"));
    EXPECT_EQ(w->size(), QSize(745, 323));
    w->grab().save(QStringLiteral("/tmp/vyn_macro.png"));
    // The wide form is stretched before the catalogue is hidden, to show that the narrow form
    // returns to its own width of 304 and not to one derived from 800.
    w->resize(800, 400);
    w->ShowCatalogue(false);
    EXPECT_EQ(w->size().width(), 304);
    w->close();
    EXPECT_FALSE(w->isVisible());
    delete w;
    // On disk the lines are joined by CR LF with nothing after the last one, although the editor
    // itself uses a lone line feed.
    EXPECT_EQ(ReadBytes(MacroTextPath()), Cp949(u8"LA = LA() * 1.1 ; 노무비\r\nX = 1, Y = 2"));

    KeyList keys;
    // The code padded to 12 plus a Seq right-aligned in 5 gives a 17-character key, and that
    // length leads to TblNCode1.
    keys.items = {PadRight(Variant("A1"), 12) + "    1"};
    auto* again = new TFM_Macro;
    again->SetMacroText(LoadMacroText());
    // The target is changed after the text has been loaded, and the text in the open window must
    // not change with it.
    InitMacro(*p_, keys.items, ClassN);
    EXPECT_EQ(MacroWindow.tableIndex, TblNCode1);
    EXPECT_EQ(again->C_Red_Macro->toPlainText(),
              QStringLiteral("LA = LA() * 1.1 ; 노무비\nX = 1, Y = 2"));
    again->close();
    delete again;
}

// A line CP949 cannot hold is refused by name, never run or stored as "?".
TEST_F(MacroWindowTest, TextCp949CannotHoldIsRefused) {
    InitMacro(*p_, {PadRight(Variant("A1"), 12)}, ClassN);
    // Known content goes in first, so that a file wrongly overwritten by the refused text would
    // show up in the checks below.
    WriteBytes(MacroTextPath(), "OLD = 1");
    QPointer<TFM_Macro> w = new TFM_Macro;
    w->show();
    // U+0E44 is a Thai vowel sign with no CP949 code. It stands in the second line, which is the
    // line number the message has to give.
    w->C_Red_Macro->setPlainText(QStringLiteral("LA = 1\nX = \u0E44"));
    const std::string refusal = "2번째 줄에 저장할 수 없는 문자가 있습니다.";
    w->MacroRun(); // no question of the run: refused first
    EXPECT_EQ(msgs_.texts(), std::vector<std::string>{refusal});
    // Closing repeats the warning, which makes two messages, and the window stays. A second close
    // with the text unchanged goes through, so the user is not trapped in the window.
    w->close();
    // stays for the line to be mended
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(msgs_.texts().size(), 2u);
    EXPECT_EQ(ReadBytes(MacroTextPath()), "OLD = 1");
    w->close(); // closed again as it is: Macro.Txt keeps what it held
    EXPECT_FALSE(w->isVisible());
    delete w;
    EXPECT_EQ(ReadBytes(MacroTextPath()), "OLD = 1");
}

TEST_F(MacroWindowTest, CatalogueByCategoryAndDetail) {
    QPointer<TFM_Macro> w = new TFM_Macro;
    w->show();
    // Showing the window already fills the list, before a category has been picked.
    EXPECT_EQ(Codes(w->C_Lvw_MacList), QStringList({"Z-M1A", "Z-M4B", "Z-MUX1", "Z-MUX2"}));
    w->ShowCatalogue(true);
    w->C_Cmb_Gubun->setCurrentIndex(6);
    EXPECT_EQ(w->C_Cmb_Gubun->currentText(), QStringLiteral("사용자정의 기능"));
    // Qt emits activated only when the user picks an entry, not on setCurrentIndex, so the test
    // emits it itself.
    emit w->C_Cmb_Gubun->activated(6);
    EXPECT_EQ(Codes(w->C_Lvw_MacList), QStringList({"Z-MUX1", "Z-MUX2"}));
    // The list follows the index carried by the signal: the box still stands at 6, yet 3 brings up
    // Z-M4B.
    emit w->C_Cmb_Gubun->activated(3);
    EXPECT_EQ(Codes(w->C_Lvw_MacList), QStringList({"Z-M4B"}));

    w->C_Spb_ReturnClick(); // nothing chosen
    ASSERT_FALSE(msgs_.texts().empty());
    EXPECT_EQ(msgs_.texts().back(), "보고자하는 내용을 선택해 주세요.");

    // An entry opened: its text in the detail view, Esc goes back.
    ASSERT_TRUE(SeekExact(FormulaTable, PadRight(Variant("Z-M4B"), 12)));
    // WriteMemo works on the current record, so the seek above has to succeed first; Commit then
    // stores the memo before the window reads it.
    ASSERT_TRUE(xbase::Done(FormulaTable.Data().WriteMemo("F_MEMO", "X = 1\r\nY = X * 2")));
    ASSERT_TRUE(xbase::Done(FormulaTable.Data().Commit()));
    QApplication::setActiveWindow(w);
    w->C_Lvw_MacList->setCurrentItem(w->C_Lvw_MacList->topLevelItem(0));
    w->C_Lvw_MacList->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent hands the key straight to the list and returns after it has been handled, so the
    // detail view can be checked at once.
    QApplication::sendEvent(w->C_Lvw_MacList, &enter);
    // The button's caption tells which view is up: this one belongs to the detail view, and the
    // one checked after Esc belongs to the list.
    EXPECT_EQ(w->C_Spb_Return->text(), QStringLiteral("화면전환"));
    EXPECT_EQ(w->C_Red_MacDetail->toPlainText(), QStringLiteral("X = 1\nY = X * 2"));
    EXPECT_EQ(w->C_Edt_HangMok->text(), QStringLiteral("항목 Z-M4B"));
    w->grab().save(QStringLiteral("/tmp/vyn_macro_detail.png"));
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w->C_Red_MacDetail, &esc);
    EXPECT_EQ(w->C_Spb_Return->text(), QStringLiteral("내용보기"));
    w->ShowCatalogue(false);
    w->grab().save(QStringLiteral("/tmp/vyn_macro_narrow.png"));
    w->close();
    delete w;
}

TEST_F(MacroWindowTest, EditorKeys) {
    QPointer<TFM_Macro> w = new TFM_Macro;
    w->show();
    w->C_Red_Macro->setPlainText(QStringLiteral("A = 1\nB = 2\nC = 3"));
    // Sends a key press alone, straight to the editor. The event may live on the stack because
    // sendEvent does not take ownership of it.
    auto key = [&](int k, Qt::KeyboardModifiers m) {
        QKeyEvent e(QEvent::KeyPress, k, m);
        QApplication::sendEvent(w->C_Red_Macro, &e);
    };
    // The cases build on one another, each starting from the text the one before it left. Deleting
    // block 1 of three lines leaves A and C; block 1 is then the last line, and removing it must
    // leave no empty line behind; block 0 finally empties the text.
    struct Case {
        int block; // caret line
        QString left;
    } cases[] = {{1, QStringLiteral("A = 1\nC = 3")}, {1, QStringLiteral("A = 1")}, {0, QString()}};
    for (const Case& c : cases) {
        QTextCursor cur(w->C_Red_Macro->document()->findBlockByNumber(c.block));
        w->C_Red_Macro->setTextCursor(cur);
        key(Qt::Key_Y, Qt::ControlModifier); // deletes the caret's line
        EXPECT_EQ(w->C_Red_Macro->toPlainText(), c.left);
    }
    // Esc with the line-drawing mode on only switches it off.
    w->C_LDW_MACRO->SetDrawMode(true);
    key(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(w->C_LDW_MACRO->DrawMode());
    EXPECT_TRUE(w->isVisible());
    key(Qt::Key_X, Qt::AltModifier);
    EXPECT_FALSE(w->isVisible());
    delete w;
}

// The window opens where it was closed and as large, however often.
TEST_F(MacroWindowTest, ReopeningKeepsThePlace) {
    MacroGeometry g = ReadMacroGeometry();
    // Only the position is changed, so the sizes in g remain the stored ones and can be compared
    // after each round.
    g.left = 120, g.top = 90;
    ASSERT_TRUE(WriteMacroGeometry(g));
    QRect first;
    for (int round = 0; round < 3; ++round) {
        QPointer<TFM_Macro> w = new TFM_Macro;
        w->show();
        // A real window system needs time to place and frame a window; the offscreen platform does
        // not.
        QTest::qWait(QGuiApplication::platformName() == QStringLiteral("offscreen") ? 0 : 300);
        // The first round sets the reference. Drift, such as a title bar's height added on each
        // reopening, would show in the later rounds.
        if (round == 0) first = w->frameGeometry();
        EXPECT_EQ(w->frameGeometry(), first) << round;
        w->close();
        delete w;
        const MacroGeometry after = ReadMacroGeometry();
        EXPECT_EQ(QPoint(after.left, after.top), QPoint(120, 90)) << round;
        EXPECT_EQ(QSize(after.oneWidth, after.oneHeight), QSize(g.oneWidth, g.oneHeight)) << round;
    }
}

// A failed run's error list belongs to the macro window: it takes the keys
// at once, Esc there gives them back to the macro text, and it goes when
// the macro window goes (never left open with no keys anywhere).
TEST_F(MacroWindowTest, AFailedRunHandsTheKeysToItsErrorList) {
    InstallWindowFocusReturn(qApp);
    // The error list host is shared state, so the former one is kept and put back at the end.
    ErrorListHost* old = SetErrorListHost(&QtErrorListHost());
    AddRow(p_->Table(TblNCode2), {{"F_CODE", "A1"}, {"F_DES", "item"}});
    InitMacro(*p_, {PadRight(Variant("A1"), 12)}, ClassN);
    QPointer<TFM_Macro> w = new TFM_Macro;
    // Away from the middle, a list centred on its parent window would fail the screen-centre check
    // below.
    w->move(0, 0); // in the screen's corner
    w->show();
    QApplication::setActiveWindow(w);
    w->C_Red_Macro->setFocus();
    // The open bracket and the missing operand make the run fail, which is what brings up the
    // error list.
    w->C_Red_Macro->setPlainText(QStringLiteral("X = (1 +"));
    // The run asks for confirmation while F3 is being handled, so the answer must be waiting
    // beforehand.
    msgs_.QueueAnswer(MsgButton::Yes);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
    // Handling one event can post further ones, as activation and focus changes do, so a few
    // passes are made.
    auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    };
    settle();
    QPointer<TFm_CalErrList> list = QtErrorListHost().Window();
    ASSERT_FALSE(list.isNull()) << ::testing::PrintToString(msgs_.texts());
    EXPECT_EQ(list->parentWidget(), w.data());
    // Centred on the screen, title bar and all, wherever the macro window is.
    const QRect area = list->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(list->frameGeometry()));
    // manhattanLength adds the horizontal and vertical offsets, so the two centres may be 40
    // pixels apart in sum.
    EXPECT_LE((list->frameGeometry().center() - area.center()).manhattanLength(), 40);
    EXPECT_EQ(QApplication::activeWindow(), list.data());
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->window(), list.data());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    // Holds whether Esc hid the list or destroyed it, since a destroyed list makes the QPointer
    // null.
    EXPECT_FALSE(list && list->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), w->C_Red_Macro);
    // Run again, then Esc in the macro text: the window and its list go.
    msgs_.QueueAnswer(MsgButton::Yes);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
    settle();
    list = QtErrorListHost().Window();
    ASSERT_FALSE(list.isNull());
    // The second run's list has taken the keys again, so focus and activation go back to the macro
    // window before Esc is sent there.
    w->C_Red_Macro->setFocus();
    QApplication::setActiveWindow(w);
    QTest::keyClick(w->C_Red_Macro, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    delete w;
    // The list is a child of the macro window, so deleting the window destroys it too and clears
    // the pointer.
    EXPECT_TRUE(list.isNull());
    SetErrorListHost(old);
}

TEST_F(MacroWindowTest, SavingAUserMacroTwiceAsksFirst) {
    // The first round stores a new code and shows one message. The second finds the code taken and
    // asks before overwriting, which adds two more, so three are expected in total.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto* d = new TFM_UsrMSave("X = 1\r\nY = 2");
        d->show();
        d->C_Edt_UsrCode->setText(QStringLiteral("ab1"));
        d->C_Edt_Jusuk1->setText(QStringLiteral("첫 줄"));
        d->C_Edt_Jusuk2->setText(QStringLiteral("둘째 줄"));
        if (round == 0) d->grab().save(QStringLiteral("/tmp/vyn_usrmsave.png"));
        msgs_.QueueAnswer(MsgButton::Yes);
        EXPECT_TRUE(d->Save());
        EXPECT_TRUE(d->Saved());
        delete d;
    }
    std::vector<std::string> texts = msgs_.texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "저장되었습니다.");
    EXPECT_EQ(texts[1], "같은 코드의 데이타가 존재합니다. 덮어씌우겠습니까?");
    std::string memo;
    // The typed "ab1" is stored upper-cased behind the prefix Z-MU. With the fixture's two Z-MU
    // entries that makes three for DisplayMac("U").
    ASSERT_TRUE(ReadMacroEntry("Z-MUAB1", memo));
    EXPECT_EQ(memo, "X = 1\r\nY = 2");
    EXPECT_EQ(DisplayMac("U").size(), 3u);

    // No keeps the stored macro; a blank code is refused.
    auto* d = new TFM_UsrMSave("Z = 3");
    d->C_Edt_UsrCode->setText(QStringLiteral("ab1"));
    msgs_.QueueAnswer(MsgButton::No);
    // Save() returns true even when the user declines to overwrite; Saved() is what tells whether
    // anything was written. Only the blank code below makes Save() itself return false.
    EXPECT_TRUE(d->Save());
    EXPECT_FALSE(d->Saved());
    d->C_Edt_UsrCode->setText(QStringLiteral(" "));
    EXPECT_FALSE(d->Save());
    EXPECT_EQ(msgs_.texts().back(), "코드를 입력하십시오.");
    delete d;
    ASSERT_TRUE(ReadMacroEntry("Z-MUAB1", memo));
    EXPECT_EQ(memo, "X = 1\r\nY = 2");
    // The code field takes eight bytes.
    d = new TFM_UsrMSave("");
    EXPECT_EQ(d->C_Edt_UsrCode->MaxBytes(), 8);
    delete d;
}

} // namespace
} // namespace vyntest
