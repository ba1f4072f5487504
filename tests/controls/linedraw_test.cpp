/*
 * Drives the line drawing helper through real key events on a text widget and checks the text, the
 * pen state and the caret that result. A fixture shows and activates a fixed-pitch plain text edit
 * and attaches the drawing object to it, so a key click passes through the helper before it can
 * reach the editor. The tests then read back both sides: the document from the edit, and the mode
 * and weight from the helper. The last test attaches without the fixture, to cover a rich text
 * edit, a memo that is destroyed and a widget that is no memo.
 */
#include "controls/linedraw.h"

#include <QAction>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace vyn;

namespace {

class LineDrawWidget : public ::testing::Test {
protected:
    // A fixed-pitch font and no wrapping keep columns and lines on screen in step with the
    // characters of the text. The window has to be active before the focus is set, or the edit
    // would not truly have it when keys and caret are tested.
    void SetUp() override {
        edit.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        edit.setLineWrapMode(QPlainTextEdit::NoWrap);
        edit.resize(400, 300);
        edit.show();
        edit.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
        edit.setFocus();
        draw.SetMemo(&edit);
    }
    void Keys(std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys) {
        for (auto [k, m] : keys)
            QTest::keyClick(&edit, k, m);
    }
    // Members are destroyed in reverse order, so keeping edit before draw lets draw go while its
    // memo still exists.
    QPlainTextEdit edit;
    TLineDraw draw;
};

constexpr auto None = Qt::NoModifier;
constexpr auto Alt = Qt::AltModifier;

TEST_F(LineDrawWidget, DrawsABoxWithKeys) {
    QSignalSpy modes(&draw, &TLineDraw::DrawModeChange);
    // Alt+Right puts the pen down and draws two cells; the plain arrows then carry on the stroke,
    // turning at each corner until the caret is back at the start. Only the first key changes the
    // draw mode, hence a single signal.
    Keys({{Qt::Key_Right, Alt},
          {Qt::Key_Right, None},
          {Qt::Key_Down, None},
          {Qt::Key_Down, None},
          {Qt::Key_Left, None},
          {Qt::Key_Left, None},
          {Qt::Key_Up, None},
          {Qt::Key_Up, None}});
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("┌─┐\n│  │\n└─┘"));
    EXPECT_TRUE(draw.DrawMode());
    EXPECT_EQ(draw.LineMode(), 1);
    EXPECT_EQ(modes.count(), 1);
    EXPECT_EQ(edit.cursorWidth(), 0); // the drawing caret is painted instead

    // Letters do nothing while drawing; Esc lifts the pen and arrows move.
    QTest::keyClicks(&edit, "ab");
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("┌─┐\n│  │\n└─┘"));
    Keys({{Qt::Key_Escape, None}, {Qt::Key_Down, None}});
    EXPECT_EQ(draw.LineMode(), 0);
    EXPECT_EQ(edit.textCursor().blockNumber(), 1);
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("┌─┐\n│  │\n└─┘"));

    draw.SetDrawMode(false);
    EXPECT_FALSE(draw.DrawMode());
    QTest::keyClicks(&edit, "x");
    EXPECT_TRUE(edit.toPlainText().contains(QLatin1Char('x')));
}

TEST_F(LineDrawWidget, ThickChordsAndSelection) {
    edit.setPlainText(QStringLiteral("abc"));
    // setPlainText leaves the caret at the start. At the end of "abc" it is on column 3, from
    // where the first stroke writes two thick characters and the second adds one.
    QTextCursor c = edit.textCursor();
    c.movePosition(QTextCursor::End);
    edit.setTextCursor(c);
    // The second chord for thick lines, for desktops that take Ctrl+Alt.
    Keys({{Qt::Key_Right, Qt::ShiftModifier | Qt::AltModifier}, {Qt::Key_Right, None}});
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("abc━━━"));
    EXPECT_EQ(draw.LineWeight(), 2);
    draw.SetDrawMode(false);
    edit.selectAll();
    // Entering draw mode drops the selection made by selectAll, so no later key can replace the
    // selected text.
    draw.SetDrawMode(true);
    EXPECT_FALSE(edit.textCursor().hasSelection());
    EXPECT_TRUE(draw.KeyHelpText().contains(QStringLiteral("Shift+Alt")));
    EXPECT_EQ(edit.statusTip(), draw.KeyHelpText());
}

// The drawing keys win over application shortcuts, and the caret of each
// pen mode is painted over the memo.
TEST_F(LineDrawWidget, ShortcutsAndCaretShapes) {
    // The action claims the same chord as the drawing. A count of 0 together with the two drawn
    // characters shows that the key reached the drawing and did not fire the action.
    QAction act(&edit);
    act.setShortcut(QKeySequence(Qt::AltModifier | Qt::Key_Right));
    int triggered = 0;
    QObject::connect(&act, &QAction::triggered, [&] { ++triggered; });
    edit.addAction(&act);
    QTest::keyClick(&edit, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(triggered, 0);
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("──"));

    // Counts dark pixels in a box two columns wide at the caret, the width of one drawing cell;
    // cursorRect alone covers just the text caret. The bounds check skips points of that box
    // outside the grabbed image.
    auto darkPixels = [&] {
        QImage img = edit.viewport()->grab().toImage();
        QRect r = edit.cursorRect();
        r.setWidth(2 * QFontMetrics(edit.font()).horizontalAdvance(QLatin1Char(' ')));
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (img.rect().contains(x, y) && qGray(img.pixel(x, y)) < 80) ++n;
        return n;
    };
    int drawn[5];
    // Mode 0 comes last because the cursorWidth check after the loop reads the state the loop
    // leaves.
    for (int mode : {4, 3, 2, 1, 0}) {
        draw.SetLineMode(mode);
        drawn[mode] = darkPixels();
    }
    EXPECT_GT(drawn[4], drawn[2]); // filled frame over ellipse
    EXPECT_GT(drawn[2], drawn[0]);
    EXPECT_GT(drawn[3], drawn[0]);
    EXPECT_EQ(edit.cursorWidth(), 2); // pen up: the memo's own caret
}

// Box characters and Hangul take two columns of the fixed-pitch layout.
TEST_F(LineDrawWidget, DoubleByteCharactersTakeTwoColumns) {
    edit.setPlainText(QStringLiteral("abcdefgh\n──┼─\n가나다라"));
    // Gives the x of the caret in front of character pos of a block. Equal x values mean equal
    // widths: three box characters must end where six Latin letters end, and two Hangul syllables
    // where four do.
    auto xAt = [&](int block, int pos) {
        QTextCursor c(edit.document()->findBlockByNumber(block));
        c.setPosition(c.position() + pos);
        edit.setTextCursor(c);
        return edit.cursorRect().left();
    };
    EXPECT_EQ(xAt(1, 3), xAt(0, 6));
    EXPECT_EQ(xAt(1, 4), xAt(0, 8));
    EXPECT_EQ(xAt(2, 2), xAt(0, 4));
    EXPECT_EQ(xAt(2, 4), xAt(0, 8));
}

TEST(LineDraw, AttachAndDetach) {
    TLineDraw draw;
    draw.SetRightMargin(40); // ignored without a memo
    EXPECT_EQ(draw.RightMargin(), 0);
    {
        // The inner scope destroys the rich edit while draw is still attached, and Memo must then
        // read null instead of a dangling pointer.
        QTextEdit rich;
        rich.setLineWrapMode(QTextEdit::NoWrap);
        draw.SetMemo(&rich);
        EXPECT_EQ(draw.Memo(), &rich);
        EXPECT_EQ(draw.RightMargin(), 72);
        draw.SetRightMargin(40);
        EXPECT_EQ(draw.RightMargin(), 40);
        QTest::keyClick(&rich, Qt::Key_Right, Qt::AltModifier);
        EXPECT_EQ(rich.toPlainText(), QStringLiteral("──"));
    }
    EXPECT_EQ(draw.Memo(), nullptr); // the memo is gone
    QLineEdit notAMemo;
    draw.SetMemo(&notAMemo);
    EXPECT_EQ(draw.Memo(), nullptr);
}

} // namespace
