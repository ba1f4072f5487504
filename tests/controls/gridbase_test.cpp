// The grid base: key rules over the headless state, and the widget's editor
// mode, typing, mouse and painting rules.
#include "controls/grid.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

using namespace vyn;

namespace {

// ------------------------------------------------------------ headless rules

GridCore MakeCore(GridOptions extra, int cols = 10, int rows = 50) {
    // The sizes below take a default column of 64 and a row of 24 pixels, each with one more for
    // the grid line. The 10 pixels left over show part of a further column, which does not count
    // as a full one.
    GridCore g;
    g.SetColCount(cols);
    g.SetRowCount(rows);
    g.Options = DefaultGridOptions | extra;
    g.ClientWidth = 4 * 65 + 10; // fixed column plus three full scrolling columns
    g.ClientHeight = 6 * 25;     // header plus five full rows
    return g;
}

TEST(GridCoreKeys, Table) {
    // Five full data rows make a page. Page down from row 2 gives row 7 and moves the top from 1
    // to 6, page up from row 3 would give -2 and is held at 1, and Ctrl+Page down goes to the last
    // full row, 1 + 5 - 1 = 5. Column 9 is the last of ten, so Tab wraps from there to column 1.
    // Ctrl+Right under row select moves nothing but still counts as handled.
    struct Case {
        const char* name;
        GridOptions opts;
        GridCoord start, topLeft;
        GridKey key;
        GridKeyMods mods;
        bool handled;
        GridCoord cur, tl;
    } cases[] = {
        {"down", 0, {2, 2}, {1, 1}, GridKey::Down, {}, true, {2, 3}, {1, 1}},
        {"up stops at first data row", 0, {2, 1}, {1, 1}, GridKey::Up, {}, true, {2, 1}, {1, 1}},
        {"right", 0, {2, 2}, {1, 1}, GridKey::Right, {}, true, {3, 2}, {1, 1}},
        {"home not handled", 0, {3, 4}, {1, 1}, GridKey::Home, {}, false, {3, 4}, {1, 1}},
        {"end not handled", 0, {3, 4}, {1, 1}, GridKey::End, {}, false, {3, 4}, {1, 1}},
        {"ctrl+end not handled",
         0,
         {3, 4},
         {1, 1},
         GridKey::End,
         {false, true},
         false,
         {3, 4},
         {1, 1}},
        {"f2 not handled", 0, {3, 4}, {1, 1}, GridKey::F2, {}, false, {3, 4}, {1, 1}},
        {"page down", 0, {2, 2}, {1, 1}, GridKey::PageDown, {}, true, {2, 7}, {1, 6}},
        {"page up held in grid", 0, {2, 3}, {1, 2}, GridKey::PageUp, {}, true, {2, 1}, {1, 1}},
        {"ctrl+page down to last full row",
         0,
         {2, 2},
         {1, 1},
         GridKey::PageDown,
         {false, true},
         true,
         {2, 5},
         {1, 1}},
        {"ctrl+down scrolls only",
         0,
         {2, 2},
         {1, 1},
         GridKey::Down,
         {false, true},
         true,
         {2, 2},
         {1, 2}},
        {"row select: right goes down",
         goRowSelect,
         {1, 2},
         {4, 1},
         GridKey::Right,
         {},
         true,
         {1, 3},
         {4, 1}},
        {"row select: ctrl+right nothing",
         goRowSelect,
         {1, 2},
         {4, 1},
         GridKey::Right,
         {false, true},
         true,
         {1, 2},
         {4, 1}},
        {"tab wraps to next row", goTabs, {9, 2}, {1, 1}, GridKey::Tab, {}, true, {1, 3}, {1, 1}},
        {"shift+tab wraps back",
         goTabs,
         {1, 3},
         {1, 1},
         GridKey::Tab,
         {true},
         true,
         {9, 2},
         {1, 1}},
        {"tab from last cell to first",
         goTabs,
         {9, 49},
         {1, 1},
         GridKey::Tab,
         {},
         true,
         {1, 1},
         {1, 1}},
        {"tab without goTabs", 0, {2, 2}, {1, 1}, GridKey::Tab, {}, false, {2, 2}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridCore g = MakeCore(c.opts);
        g.Current = c.start;
        g.TopLeft = c.topLeft;
        // KeyMove answers with the new position, and the test compares that answer rather than the
        // fields of the grid.
        const GridKeyMove m = g.KeyMove(c.key, c.mods);
        EXPECT_EQ(m.handled, c.handled);
        // For a key that is not handled, cur and tl only repeat the start.
        if (!m.handled) continue;
        EXPECT_EQ(m.current, c.cur) << m.current.x << "," << m.current.y;
        // The row select cases start with column 1 current and column 4 leftmost. The left column
        // has to stay at 4, although the current cell is out of view.
        EXPECT_EQ(m.topLeft, c.tl) << m.topLeft.x << "," << m.topLeft.y;
    }
}

TEST(GridCoreGeometry, CountsAndHitTest) {
    GridCore g;
    EXPECT_EQ(g.ColCount(), 5);
    EXPECT_EQ(g.RowCount(), 5);
    EXPECT_EQ(g.ColWidth(3), 64);
    EXPECT_EQ(g.RowHeight(3), 24);
    EXPECT_EQ(g.Options, 31u);
    g.ClientWidth = 400;
    EXPECT_EQ(g.MouseToCell(10, 10), (GridCoord{0, 0}));
    EXPECT_EQ(g.MouseToCell(70, 30), (GridCoord{1, 1}));
    // Five columns of 65 pixels end at 325, and x is 327 here. Both coordinates become -1, even
    // though y lies within a row.
    EXPECT_EQ(g.MouseToCell(5 * 65 + 2, 30), (GridCoord{-1, -1})); // beyond the last column
    // A count of 0 is held at 1, and the fixed column gives way so that one scrolling column is
    // left.
    g.SetColCount(0);
    EXPECT_EQ(g.ColCount(), 1);
    EXPECT_EQ(g.FixedCols(), 0);
    g.SetColCount(3);
    // Three fixed columns out of three would leave none to scroll, so the call throws. A negative
    // count and a column index past the end throw as well.
    EXPECT_THROW(g.SetFixedCols(3), EInvalidGridOperation);
    EXPECT_THROW(g.SetFixedRows(-1), EInvalidGridOperation);
    EXPECT_THROW(g.SetColWidth(7, 10), EInvalidGridOperation);
}

// ------------------------------------------------------------ widget

struct Shown {
    // The window is the Qt parent of the grid and deletes it, so the grid pointer is good only as
    // long as this struct lives.
    QWidget window;
    TVQ_StringGrid* grid;
    explicit Shown(GridOptions extra = 0, int cols = 5, int rows = 5) {
        grid = new TVQ_StringGrid(&window);
        grid->SetColCount(cols);
        grid->SetRowCount(rows);
        grid->SetOptions(grid->Options() | extra);
        window.resize(400, 200);
        grid->setGeometry(0, 0, 400, 200);
        // Key tests need a visible, active window and a focused grid. The events are processed at
        // the end so that this state is in place before the first key.
        window.show();
        QApplication::setActiveWindow(&window);
        grid->setFocus();
        QApplication::processEvents();
    }
};

QColor Pixel(TVqCustomGrid* g, int col, int row) {
    // Reads the colour that was really painted, at the middle of the cell. This works for empty
    // cells, since text could cover the middle.
    const QImage img = g->viewport()->grab().toImage();
    const QRect r = g->CellRect(col, row);
    return img.pixelColor(r.center().x(), r.center().y());
}

TEST(GridBase, NewGridAndFixedColours) {
    Shown s;
    TVQ_StringGrid* g = s.grid;
    EXPECT_EQ(g->FixedTopColor(), clBtnFace);
    EXPECT_EQ(g->FixedLeftColor(), clBtnFace);
    EXPECT_EQ(g->FixedLTopColor(), clBtnFace);
    EXPECT_EQ(Pixel(g, 0, 0), VynColor(clBtnFace));
    EXPECT_EQ(Pixel(g, 2, 0), VynColor(clBtnFace));
    EXPECT_EQ(Pixel(g, 0, 2), VynColor(clBtnFace));
    EXPECT_EQ(Pixel(g, 2, 2), VynColor(clWindow));

    // The top colour covers the header cells of the scrolling columns only. The corner has its own
    // colour and stays as it was.
    g->SetFixedTopColor(clRed);
    EXPECT_EQ(Pixel(g, 2, 0), VynColor(clRed));
    EXPECT_EQ(Pixel(g, 0, 0), VynColor(clBtnFace));

    g->SetFixedColor(clGray);
    // After the reset the corner and the left column follow the fixed colour, but the top row goes
    // back to clBtnFace, not to gray and not to the red set before.
    g->ResetFixedColors();
    EXPECT_EQ(Pixel(g, 0, 0), VynColor(clGray));
    EXPECT_EQ(Pixel(g, 0, 2), VynColor(clGray));
    EXPECT_EQ(Pixel(g, 2, 0), VynColor(clBtnFace));

    // Cell access outside the grid is tolerated, unlike the size setters: a read gives an empty
    // string and a write is dropped.
    EXPECT_EQ(g->Cells(-1, 3), QString());
    g->SetCells(-1, 3, QStringLiteral("x"));
    EXPECT_EQ(g->Cells(-1, 3), QString());
    int c = 0, r = 0;
    g->MouseToCell(390, 10, c, r);
    EXPECT_EQ(c, -1);
    EXPECT_EQ(r, -1);
}

TEST(GridBase, EditorModeEventAndEnter) {
    Shown s(goEditing);
    TVQ_StringGrid* g = s.grid;
    std::vector<bool> events;
    g->OnEditModeCh = [&](TVqCustomGrid*, bool on) { events.push_back(on); };
    g->SetCells(1, 1, QStringLiteral("abc"));
    g->SetEditorMode(true);
    // Turning on a mode that is already on raises no second event, so an owner hears of changes
    // only.
    g->SetEditorMode(true);
    ASSERT_EQ(events, (std::vector<bool>{true}));
    ASSERT_TRUE(g->InplaceEditor() && g->InplaceEditor()->isVisible());
    // The cursor stands after "abc" with nothing selected, so typing in an editor opened this way
    // adds to the text instead of replacing it.
    EXPECT_EQ(g->InplaceEditor()->cursorPosition(), 3);
    EXPECT_FALSE(g->InplaceEditor()->hasSelectedText());
    QTest::keyClick(g->InplaceEditor(), Qt::Key_Return);
    EXPECT_EQ(events, (std::vector<bool>{true, false}));
    EXPECT_FALSE(g->EditorMode());
    EXPECT_FALSE(g->InplaceEditor()->isVisible());
}

// An editor opened while another window is active (a message box just
// closing): the editor, not the grid, has the keys when the grid's window
// comes back.
TEST(GridBase, EditorOpenedWhileTheWindowIsInactiveTakesTheKeysBack) {
    Shown s(goEditing);
    TVQ_StringGrid* g = s.grid;
    QWidget box;
    box.show();
    QApplication::setActiveWindow(&box);
    // The other window is active, so this only makes the grid the focus widget of its own window,
    // without giving it the keys.
    g->setFocus();
    EXPECT_FALSE(g->hasFocus());
    g->SetEditorMode(true);
    ASSERT_TRUE(g->InplaceEditor() && g->InplaceEditor()->isVisible());
    // Qt gives the keys to the window's focus widget when the window becomes active again. The
    // editor therefore has to hold that place already, while the window is inactive.
    EXPECT_EQ(s.window.focusWidget(), g->InplaceEditor());
    box.hide();
    QApplication::setActiveWindow(&s.window);
    EXPECT_TRUE(g->InplaceEditor()->hasFocus());
}

TEST(GridBase, TypingSpaceAndLetters) {
    Shown s(goEditing);
    TVQ_StringGrid* g = s.grid;
    g->SetCells(1, 1, QStringLiteral("old"));
    // A space on a closed editor neither opens it nor clears the cell.
    QTest::keyClick(g, Qt::Key_Space);
    EXPECT_FALSE(g->EditorMode());
    EXPECT_EQ(g->Cells(1, 1), QStringLiteral("old"));
    // A letter opens the editor and replaces the old text, where SetEditorMode would have kept it.
    QTest::keyClick(g, Qt::Key_A);
    ASSERT_TRUE(g->EditorMode());
    EXPECT_EQ(g->InplaceEditor()->text(), QStringLiteral("a"));
    // The cell follows each key while the editor is still open. Escape therefore has to restore
    // the text from before the edit, not merely close the editor.
    EXPECT_EQ(g->Cells(1, 1), QStringLiteral("a"));
    QTest::keyClick(g->InplaceEditor(), Qt::Key_Space); // a space while editing is typed
    EXPECT_EQ(g->Cells(1, 1), QStringLiteral("a "));
    QTest::keyClick(g->InplaceEditor(), Qt::Key_Escape);
    EXPECT_EQ(g->Cells(1, 1), QStringLiteral("old"));
    EXPECT_FALSE(g->EditorMode());

    // Tab in the open editor goes to the next cell when the grid takes tabs.
    g->SetOptions(g->Options() | goTabs);
    QTest::keyClick(g, Qt::Key_B);
    ASSERT_TRUE(g->EditorMode());
    QTest::keyClick(g->InplaceEditor(), Qt::Key_Tab);
    EXPECT_EQ(g->Col(), 2);
    // Leaving by Tab keeps what was typed, in contrast to Escape.
    EXPECT_EQ(g->Cells(1, 1), QStringLiteral("b"));
    // Either widget may hold the focus, since the test leaves open whether the editor is shown
    // again on the next cell.
    EXPECT_TRUE(g->hasFocus() || g->InplaceEditor()->hasFocus());
}

// The keys a grid's owner sees, from the grid and from its cell editor:
// Insert as typed (its "add a row"), Shift+Insert as the paste key Ctrl+V,
// which it is.
TEST(GridBase, ShiftInsertReachesTheOwnerAsThePasteKey) {
    for (const bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "cell editor" : "grid");
        Shown s(goEditing);
        TVQ_StringGrid* g = s.grid;
        if (editing) g->ShowEditor();
        // Read after ShowEditor, so that the keys go to the editor that is open.
        QWidget* to = editing ? static_cast<QWidget*>(g->InplaceEditor()) : g;
        ASSERT_TRUE(to);
        std::vector<std::pair<int, Qt::KeyboardModifiers>> seen;
        // The owner takes each key (an editor's key it leaves goes on to
        // the grid).
        g->OnKeyDown = [&](TVqCustomGrid*, int& key, Qt::KeyboardModifiers mods) {
            // QTest also sends the press of the modifier key itself, which is not what is counted
            // here.
            if (key != Qt::Key_Shift && key != Qt::Key_Control) seen.emplace_back(key, mods);
            key = 0;
        };
        QTest::keyClick(to, Qt::Key_Insert);
        QTest::keyClick(to, Qt::Key_Insert, Qt::ShiftModifier);
        QTest::keyClick(to, Qt::Key_V, Qt::ControlModifier);
        using K = std::pair<int, Qt::KeyboardModifiers>;
        EXPECT_EQ(seen, (std::vector<K>{{Qt::Key_Insert, Qt::NoModifier},
                                        {Qt::Key_V, Qt::ControlModifier},
                                        {Qt::Key_V, Qt::ControlModifier}}));
        // Because the owner took the keys, none of them opened or closed the editor.
        EXPECT_EQ(g->EditorMode(), editing);
    }
}

// A key typed into the cell editor reaches the owner once, whether the
// owner takes it or leaves it: one the editor leaves goes on to the grid's
// parents, not to the owner again; one the editor hands to the grid (Enter,
// the moves) is the grid's, once.
TEST(GridBase, AKeyInTheCellEditorReachesTheOwnerOnce) {
    for (const int typed : {int(Qt::Key_F4), int(Qt::Key_Insert), int(Qt::Key_Return),
                            int(Qt::Key_Down), int(Qt::Key_A)}) {
        SCOPED_TRACE(typed);
        Shown s(goEditing);
        TVQ_StringGrid* g = s.grid;
        g->ShowEditor();
        ASSERT_TRUE(g->InplaceEditor());
        int seen = 0;
        g->OnKeyDown = [&](TVqCustomGrid*, int& key, Qt::KeyboardModifiers) {
            // The key is left unchanged, so it travels on past the owner. A second delivery on
            // that way would make the count 2.
            if (key == typed) ++seen;
        };
        QTest::keyClick(g->InplaceEditor(), Qt::Key(typed));
        EXPECT_EQ(seen, 1);
    }
}

TEST(GridBase, HomeEndF2AndRowSelectScroll) {
    // Twelve columns need 780 pixels and the grid is 400 wide, so there is room to scroll
    // sideways.
    Shown s(0, 12, 30);
    TVQ_StringGrid* g = s.grid;
    g->SetCol(3);
    g->SetRow(4);
    for (Qt::Key k : {Qt::Key_Home, Qt::Key_End, Qt::Key_F2}) {
        QTest::keyClick(g, k);
        EXPECT_EQ(g->Col(), 3);
        EXPECT_EQ(g->Row(), 4);
        EXPECT_FALSE(g->EditorMode());
    }
    g->SetOptions(g->Options() | goRowSelect);
    // Column 3 is current and now lies left of the view. Moving down a row must not scroll back to
    // it while whole rows are selected.
    g->SetLeftCol(5);
    QTest::keyClick(g, Qt::Key_Down);
    EXPECT_EQ(g->Row(), 5);
    EXPECT_EQ(g->LeftCol(), 5);
}

TEST(GridBase, DragSelectsOnlyThePressedCell) {
    Shown s(0, 5, 40);
    TVQ_StringGrid* g = s.grid;
    QWidget* vp = g->viewport();
    const QPoint a = g->CellRect(1, 1).center(), b = g->CellRect(3, 3).center();
    QTest::mousePress(vp, Qt::LeftButton, {}, a);
    // Built by hand so that the move carries the left button as held, which makes it a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(b), vp->mapToGlobal(QPointF(b)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(vp, &move);
    // This point lies 40 pixels below the viewport, where a dragged selection would normally start
    // to scroll the grid.
    QMouseEvent below(QEvent::MouseMove, QPointF(b.x(), vp->height() + 40),
                      vp->mapToGlobal(QPointF(b.x(), vp->height() + 40)), Qt::NoButton,
                      Qt::LeftButton, {});
    QApplication::sendEvent(vp, &below);
    // Gives a scroll driven by a timer time to show itself. Forty rows do not fit in the view, so
    // TopRow could change.
    QTest::qWait(150);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, b);
    EXPECT_EQ(g->Col(), 1);
    EXPECT_EQ(g->Row(), 1);
    EXPECT_EQ(g->Anchor(), (GridCoord{1, 1}));
    EXPECT_EQ(g->TopRow(), 1);
}

TEST(GridBase, ColumnMoveDeleteRowAndEditorFrame) {
    Shown s(goColMoving | goEditing, 5, 6);
    TVQ_StringGrid* g = s.grid;
    std::vector<std::pair<int, int>> moves;
    g->OnColumnMoved = [&](TVqCustomGrid*, int f, int t) { moves.push_back({f, t}); };
    // Row moves are stored negated, so that they can share the list with column moves and still be
    // told apart.
    g->OnRowMoved = [&](TVqCustomGrid*, int f, int t) { moves.push_back({-f, -t}); };
    for (int c = 0; c < 5; ++c)
        g->SetCells(c, 0, QString::number(c));
    g->SetColWidths(1, 50);
    QWidget* vp = g->viewport();
    // Dragging header 1 onto header 3 takes the column out and puts it back at index 3, which
    // shifts columns 2 and 3 one place left. The cells and the width of 50 go along with it.
    QTest::mousePress(vp, Qt::LeftButton, {}, g->CellRect(1, 0).center());
    QTest::mouseRelease(vp, Qt::LeftButton, {}, g->CellRect(3, 0).center());
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{1, 3}}));
    EXPECT_EQ(g->Rows(0), (QStringList{"0", "2", "3", "1", "4"}));
    EXPECT_EQ(g->ColWidths(3), 50);

    g->SetCells(1, 2, QStringLiteral("row2"));
    g->SetCells(1, 3, QStringLiteral("row3"));
    // The row is first moved to the end, from 2 to 5, and then the count drops from 6 to 5. The
    // owner therefore hears of a row move, and the old row 3 becomes row 2.
    g->DeleteRow(2);
    EXPECT_EQ(moves.back(), (std::pair<int, int>{-2, -5}));
    EXPECT_EQ(g->RowCount(), 5);
    EXPECT_EQ(g->Cells(1, 2), QStringLiteral("row3"));
    // Growing the grid again brings back index 5, where the deleted row was moved to.
    g->SetRowCount(6);
    EXPECT_EQ(g->Cells(1, 5), QString()); // the dropped row does not come back

    g->SetCol(2);
    g->SetRow(2);
    g->SetEditorMode(true);
    ASSERT_TRUE(g->InplaceEditor()->isVisible());
    const QRect er = g->InplaceEditor()->geometry();
    const QImage img = vp->grab().toImage();
    // The frame is painted on the viewport outside the editor's own rectangle, so the samples lie
    // two pixels beyond its left and bottom edges.
    EXPECT_EQ(img.pixelColor(er.left() - 2, er.center().y()), VynColor(clNavy));
    EXPECT_EQ(img.pixelColor(er.center().x(), er.bottom() + 2), VynColor(clNavy));
}

} // namespace
