// TVynGrid as a widget: layout captions, selection events, mouse and keys.
#include "controls/gridtext.h"
#include "controls/workgrid.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace vyn;

namespace {

struct Shown {
    QWidget window;
    // A child of window, which deletes it, so the raw pointer is valid as long as the Shown object
    // lives.
    TVynGrid* grid;
    explicit Shown(int kind, int width = 900) {
        grid = new TVynGrid(&window);
        grid->SetKind(kind);
        window.resize(width, 300);
        grid->setGeometry(0, 0, width, 300);
        window.show();
        // Focus and layout have to be settled before a test asks for cell rectangles or sends
        // keys, so pending events are processed at the end of the constructor.
        QApplication::setActiveWindow(&window);
        grid->setFocus();
        QApplication::processEvents();
    }
};

TEST(WorkGrid, KindZeroCaptionsAndOptionalColumns) {
    Shown s(0);
    TVynGrid* g = s.grid;
    EXPECT_TRUE(g->Options() & goEditing);
    EXPECT_EQ(g->ColCount(), 18);
    EXPECT_EQ(g->Cells(0, 0), QStringLiteral("S"));
    EXPECT_EQ(g->Cells(g->ColIndex(gcName), 0), QStringLiteral(u"명  칭"));
    EXPECT_EQ(g->ColWidths(g->ColIndex(gcName)), 140);
    EXPECT_EQ(g->CellText(g->ColIndex(gcMa), 0), "재료비");
    // Written before the optional column is hidden, so that the checks after ShowIncColumn can
    // tell whether contents and captions stay with their column when the columns are rebuilt.
    g->SetCellText(g->ColIndex(gcUnitConv), 3, "m3");
    g->SetCellText(1, 4, "A\xB0"); // a lead byte without its trail byte
    // The incomplete byte still counts as one character, so the cell holds two. Only the "A" is
    // compared after the way back, as the second character need not return as the same byte.
    EXPECT_EQ(g->Cells(1, 4).size(), 2);
    EXPECT_EQ(g->CellText(1, 4).substr(0, 1), "A");
    g->ShowIncColumn(false);
    EXPECT_EQ(g->ColCount(), 17);
    EXPECT_EQ(g->ColIndex(gcUnitConv), 14);
    EXPECT_EQ(g->Cells(14, 3), QStringLiteral("m3"));
    EXPECT_EQ(g->Cells(14, 0), QStringLiteral(u"단위관련"));
    g->ShowIncColumn(true);
    EXPECT_EQ(g->ColIndex(gcInc), 17);
    EXPECT_EQ(g->Cells(17, 0), QStringLiteral(u"할증"));

    WorkGridColumnSettings st;
    st.DspPrice = true;
    g->ApplyColumnSettings(st);
    EXPECT_EQ(g->ColCount(), 13);
    EXPECT_EQ(g->DefaultRowHeight(), 24);
}

TEST(WorkGrid, UserMoveAndResizeAreReadBack) {
    Shown s(9);
    TVynGrid* g = s.grid;
    // Dragging a header moves a column only with this option set. The drag from position 6 to 2
    // puts the dragged column at 2 and pushes the mark column to 3.
    g->SetOptions(g->Options() | goColMoving);
    QWidget* vp = g->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, g->CellRect(6, 0).center());
    QTest::mouseRelease(vp, Qt::LeftButton, {}, g->CellRect(2, 0).center());
    EXPECT_EQ(g->ColIndex(gcMaRate), 2);
    EXPECT_EQ(g->ColIndex(gcMark), 3);
    EXPECT_EQ(g->Cells(2, 0), QStringLiteral(u"재료비%"));
    g->SetColWidths(g->ColIndex(gcName), 222);
    // ColWidth() is indexed by the column's identifier and ColWidths() by its present position.
    // After the move the two differ, so a width set through one must be found through the other.
    EXPECT_EQ(g->ColWidth()[gcName], 222);

    // Dragging the right border of the size column in the header.
    g->SetOptions(g->Options() | goColSizing);
    const QRect size = g->CellRect(g->ColIndex(gcSize), 0);
    // QRect::right() is the last pixel inside the cell, so one more reaches the border itself.
    const QPoint border(size.right() + 1, size.center().y());
    QTest::mousePress(vp, Qt::LeftButton, {}, border);
    // Built by hand so that the event carries the left button as held down, which is what makes
    // the move a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(border + QPoint(30, 0)),
                     vp->mapToGlobal(QPointF(border + QPoint(30, 0))), Qt::NoButton, Qt::LeftButton,
                     {});
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, border + QPoint(30, 0));
    EXPECT_EQ(g->ColWidth()[gcSize], 130);
    EXPECT_EQ(g->ColWidths(g->ColIndex(gcSize)), 130);
}

TEST(WorkGrid, SelectionEvents) {
    Shown s(0);
    TVynGrid* g = s.grid;
    std::vector<std::string> ev;
    g->OnVqSelectRow = [&](TVynGrid* gg, int c, int r) {
        // The handler also records Row() at the time of the call. The "from 1" expected below
        // means that the event comes while the old row is still current.
        ev.push_back("row " + std::to_string(c) + "," + std::to_string(r) + " from " +
                     std::to_string(gg->Row()));
    };
    g->OnVqSelectCol = [&](TVynGrid*, int c, int r) {
        ev.push_back("col " + std::to_string(c) + "," + std::to_string(r));
    };
    g->OnSelectCell = [](TVqCustomGrid*, int, int, bool& can) { can = false; };
    g->SetRow(3);
    EXPECT_EQ(g->Row(), 3); // a refusing OnSelectCell does not stop the move
    EXPECT_EQ(ev, (std::vector<std::string>{"row 1,3 from 1", "col 1,3"}));
    ev.clear();
    // Only the column changes, so the row event stays silent. The click that follows hits the cell
    // already selected and must raise neither event.
    g->SetCol(4);
    EXPECT_EQ(ev, (std::vector<std::string>{"col 4,3"}));
    ev.clear();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(4, 3).center());
    EXPECT_TRUE(ev.empty());
    EXPECT_EQ(g->LastSelCol, 4);
    EXPECT_EQ(g->LastSelRow, 3);
}

TEST(WorkGrid, MousePressMarksTitlesAndRightButtonRow) {
    Shown s(3);
    TVynGrid* g = s.grid;
    QWidget* vp = g->viewport();
    // A right click in the fixed column leaves the row at 1, while the same click in a normal cell
    // of row 5 selects that row.
    QTest::mousePress(vp, Qt::RightButton, {}, g->CellRect(0, 5).center());
    QTest::mouseRelease(vp, Qt::RightButton, {}, g->CellRect(0, 5).center());
    EXPECT_EQ(g->Row(), 1);
    EXPECT_FALSE(g->IsTitleClicked);
    QTest::mousePress(vp, Qt::RightButton, {}, g->CellRect(4, 5).center());
    QTest::mouseRelease(vp, Qt::RightButton, {}, g->CellRect(4, 5).center());
    EXPECT_EQ(g->Row(), 5);
    // A left press on the header marks a title click and must not disturb the selected row, still
    // 5 from the step before.
    QTest::mousePress(vp, Qt::LeftButton, {}, g->CellRect(4, 0).center());
    QTest::mouseRelease(vp, Qt::LeftButton, {}, g->CellRect(4, 0).center());
    EXPECT_TRUE(g->IsTitleClicked);
    EXPECT_EQ(g->Row(), 5);
}

TEST(WorkGrid, HomeEndAndRowSelectArrows) {
    // At 500 pixels the columns do not all fit, so End has to scroll and LeftCol rises above 1.
    Shown s(0, 500);
    TVynGrid* g = s.grid;
    g->SetRow(2);
    QTest::keyClick(g, Qt::Key_End);
    EXPECT_EQ(g->Col(), g->ColCount() - 1);
    EXPECT_GT(g->LeftCol(), 1);
    QTest::keyClick(g, Qt::Key_Home);
    EXPECT_EQ(g->Col(), 1);
    EXPECT_EQ(g->LeftCol(), 1);

    // With whole rows selected, Left and Right scroll the view by one column instead of moving the
    // current cell, so the row stays at 2.
    g->SetOptions(g->Options() | goRowSelect);
    QTest::keyClick(g, Qt::Key_Right);
    EXPECT_EQ(g->LeftCol(), 2);
    EXPECT_EQ(g->Row(), 2);
    QTest::keyClick(g, Qt::Key_Left);
    EXPECT_EQ(g->LeftCol(), 1);
    QTest::keyClick(g, Qt::Key_Left); // consumed, nothing left of the first column
    EXPECT_EQ(g->LeftCol(), 1);
    EXPECT_EQ(g->Row(), 2);

    Shown wide(11, 900); // every column fully visible
    wide.grid->SetOptions(wide.grid->Options() | goRowSelect);
    wide.grid->SetRow(2);
    // There is no hidden column to scroll to, so LeftCol stays at 1.
    QTest::keyClick(wide.grid, Qt::Key_Right);
    EXPECT_EQ(wide.grid->LeftCol(), 1);
    EXPECT_EQ(wide.grid->Row(), 2); // consumed: no move to the next row
}

} // namespace
