#pragma once
// The grid family on Qt: TVqCustomGrid (cells, fixed rows and columns,
// current cell, in-place editor, column and row moves and resizes, scrolling
// by whole rows and columns), TVQDrawGrid (cells drawn by the owner) and
// TVQ_StringGrid (a text and an object per cell).
//
// Differences from a plain grid that owners rely on:
//  - the fixed areas have their own colours (corner, column header, row
//    header); FixedColor colours only the fixed areas' lines;
//  - OnEditModeCh fires on every real change of the editor mode;
//  - a space typed while the editor is closed is dropped; Home, End and F2
//    are left to the owner;
//  - dragging the mouse neither extends the selection nor scrolls;
//  - the open editor has a navy frame two pixels outside it;
//  - DeleteRow; a negative cell index reads as empty.

#include "controls/colors.h"
#include "controls/gridcore.h"
#include "controls/gridtext.h"

#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <functional>
#include <map>
#include <vector>

namespace vyn {

class TVqCustomGrid;

enum GridDrawStateFlag : unsigned { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using GridDrawState = unsigned;

enum class GridState { Normal, Selecting, RowSizing, ColSizing, RowMoving, ColMoving };
enum class GridScrollBars { None, Horizontal, Vertical, Both };

// The in-place cell editor.
class TInplaceEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TInplaceEdit(TVqCustomGrid* grid);
    TVqCustomGrid* Grid() const { return grid_; }
    void SetFocus();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    TVqCustomGrid* grid_;
};

class TVqCustomGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TVqCustomGrid(QWidget* parent = nullptr);
    ~TVqCustomGrid() override;

    // Events (fire only when assigned).
    std::function<void(TVqCustomGrid*, bool)> OnEditModeCh;
    std::function<void(TVqCustomGrid*)> OnPaintCh;
    std::function<void(TVqCustomGrid*)> OnClick;
    std::function<void(TVqCustomGrid*)> OnDblClick;
    std::function<void(TVqCustomGrid*)> OnTopLeftChanged;
    // Fires before the grid handles the key; setting key to 0 consumes it.
    std::function<void(TVqCustomGrid*, int& key, Qt::KeyboardModifiers)> OnKeyDown;
    // Fire after the grid handled the press or release.
    std::function<void(TVqCustomGrid*, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)>
        OnMouseDown;
    std::function<void(TVqCustomGrid*, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)>
        OnMouseUp;

    // Marker written by the panels (1: a Shift or Ctrl press started a
    // multi-row selection); the grid never reads it.
    int VqClickStatus = 0;

    // Sizes.
    int ColCount() const { return core_.ColCount(); }
    int RowCount() const { return core_.RowCount(); }
    int FixedCols() const { return core_.FixedCols(); }
    int FixedRows() const { return core_.FixedRows(); }
    void SetColCount(int n);
    void SetRowCount(int n);
    void SetFixedCols(int n);
    void SetFixedRows(int n);
    int ColWidths(int col) const { return core_.ColWidth(col); }
    int RowHeights(int row) const { return core_.RowHeight(row); }
    void SetColWidths(int col, int w);
    void SetRowHeights(int row, int h);
    int DefaultColWidth() const { return core_.DefaultColWidth; }
    int DefaultRowHeight() const { return core_.DefaultRowHeight; }
    void SetDefaultColWidth(int w);
    void SetDefaultRowHeight(int h);
    int GridLineWidth() const { return core_.GridLineWidth; }
    void SetGridLineWidth(int w);
    int VisibleColCount() const { return core_.VisibleColCount(); }
    int VisibleRowCount() const { return core_.VisibleRowCount(); }

    // Current cell and scroll position.
    int Col() const { return core_.Current.x; }
    int Row() const { return core_.Current.y; }
    void SetCol(int col);
    void SetRow(int row);
    int LeftCol() const { return core_.TopLeft.x; }
    int TopRow() const { return core_.TopLeft.y; }
    void SetLeftCol(int col);
    void SetTopRow(int row);
    GridCoord Anchor() const { return core_.Anchor; }

    GridOptions Options() const { return core_.Options; }
    void SetOptions(GridOptions o);
    GridScrollBars ScrollBars() const { return scrollBars_; }
    void SetScrollBars(GridScrollBars s);
    bool DefaultDrawing = true;

    // Colours (stored colours, see colors.h).
    TColor Color() const { return color_; }
    TColor FixedColor() const { return fixedColor_; }
    TColor FixedTopColor() const { return fixedTopColor_; }
    TColor FixedLTopColor() const { return fixedLTopColor_; }
    TColor FixedLeftColor() const { return fixedLeftColor_; }
    void SetColor(TColor c);
    void SetFixedColor(TColor c);
    void SetFixedTopColor(TColor c);
    void SetFixedLTopColor(TColor c);
    void SetFixedLeftColor(TColor c);
    // Column header to button face, corner and row header to FixedColor.
    void ResetFixedColors();

    // Editor.
    bool EditorMode() const { return editorMode_; }
    void SetEditorMode(bool on);
    void ShowEditor();
    void HideEditor();
    TInplaceEdit* InplaceEditor() const { return editor_; }

    // Geometry in viewport coordinates.
    GridCoord MouseToCell(int x, int y) const { return core_.MouseToCell(x, y); }
    void MouseToCell(int x, int y, int& col, int& row) const;
    QRect CellRect(int col, int row) const;
    QRect GetCellRect(int col, int row) const { return CellRect(col, row); }
    GridState State() const { return state_; }

    // Moves a row to the last place (as a row move) and drops it.
    virtual void DeleteRow(int row);
    void MoveColumn(int from, int to);
    void MoveRow(int from, int to);

    const GridCore& Core() const { return core_; }

protected:
    // Hooks of the derived grids.
    virtual void DrawCell(QPainter& p, int col, int row, const QRect& rect,
                          GridDrawState state) = 0;
    virtual bool SelectCell(int col, int row) { return true; }
    virtual bool CanEditShow() const;
    virtual QString GetEditText(int col, int row) { return {}; }
    virtual void SetEditText(int col, int row, const QString& text) {}
    virtual QString GetEditMask(int col, int row) { return {}; }
    virtual void ColumnMoved(int from, int to) {}
    virtual void RowMoved(int from, int to) {}
    virtual void TopLeftChanged();
    virtual void ColWidthsChanged() {}
    virtual void RowHeightsChanged() {}
    virtual void SizeChanged(int oldColCount, int oldRowCount) {}

    // Moves the current cell as a click would: selection check, anchor,
    // scrolling into view, editor update.
    void MoveCurrent(int col, int row, bool moveAnchor, bool show);
    void FocusCell(int col, int row, bool moveAnchor);
    void MoveTopLeft(int col, int row);
    void UpdateEdit();
    void InvalidateCell(int col, int row);
    // Shows the new text in the open editor when it sits on that cell.
    void RefreshEditorOn(int col, int row, const QString& text);
    void Click();

    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    bool event(QEvent* e) override;

    // Handles a navigation key of the grid base; true when it was one.
    bool GridKeyDown(int key, Qt::KeyboardModifiers mods);

private:
    friend class TInplaceEdit;
    void PressAt(QMouseEvent* e, bool dbl);
    void ShowEditorChar(const QString& text, QKeyEvent* e);
    void SyncViewport();
    void UpdateScrollBars();
    void EditorLeft(QWidget* newFocus);
    void TimerTick();
    int ColumnBorderAt(int x, int y) const;
    int RowBorderAt(int x, int y) const;

    GridCore core_;
    GridState state_ = GridState::Normal;
    GridScrollBars scrollBars_ = GridScrollBars::Both;
    TColor color_ = clWindow;
    TColor fixedColor_ = clBtnFace;
    TColor fixedTopColor_ = clBtnFace;
    TColor fixedLTopColor_ = clBtnFace;
    TColor fixedLeftColor_ = clBtnFace;
    bool editorMode_ = false;
    TInplaceEdit* editor_ = nullptr;
    QString editorOriginal_;
    // A key the owner has seen in the cell editor and the editor left: it
    // goes on to the grid (and on up), not to the owner again.
    struct SeenKey {
        const QKeyEvent* event = nullptr;
        int key = 0;
        quint64 time = 0;
        bool Is(const QKeyEvent* e) const;
    } ownerSaw_;
    QTimer dragTimer_;
    QPoint lastMouse_;
    int sizingIndex_ = -1, sizingPos_ = 0;
    int moveIndex_ = -1, movePos_ = -1;
    bool syncing_ = false;
};

class TVQDrawGrid : public TVqCustomGrid {
    Q_OBJECT
public:
    explicit TVQDrawGrid(QWidget* parent = nullptr);

    std::function<void(TVqCustomGrid*, QPainter&, int col, int row, const QRect&, GridDrawState)>
        OnDrawCell;
    std::function<void(TVqCustomGrid*, int col, int row, bool& canSelect)> OnSelectCell;
    std::function<void(TVqCustomGrid*, int from, int to)> OnColumnMoved;
    std::function<void(TVqCustomGrid*, int from, int to)> OnRowMoved;
    std::function<void(TVqCustomGrid*, int col, int row, QString& text)> OnGetEditText;
    std::function<void(TVqCustomGrid*, int col, int row, const QString& text)> OnSetEditText;
    // The editor's input mask in Qt's QLineEdit::inputMask notation.
    std::function<void(TVqCustomGrid*, int col, int row, QString& mask)> OnGetEditMask;

protected:
    void DrawCell(QPainter& p, int col, int row, const QRect& rect, GridDrawState state) override;
    bool SelectCell(int col, int row) override;
    QString GetEditText(int col, int row) override;
    void SetEditText(int col, int row, const QString& text) override;
    QString GetEditMask(int col, int row) override;
    void ColumnMoved(int from, int to) override;
    void RowMoved(int from, int to) override;
};

class TVQ_StringGrid : public TVQDrawGrid {
    Q_OBJECT
public:
    explicit TVQ_StringGrid(QWidget* parent = nullptr);

    // A negative index reads as the empty text; a write at a negative index
    // is dropped.
    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString& text);
    QVariant Objects(int col, int row) const;
    void SetObjects(int col, int row, const QVariant& obj);
    // The ColCount texts of a row, the RowCount texts of a column.
    QStringList Rows(int row) const;
    QStringList Cols(int col) const;
    // Copies the first texts into the first cells (at most the row's or
    // column's count); cells beyond the source keep their text.
    void SetRows(int row, const QStringList& texts);
    void SetCols(int col, const QStringList& texts);

protected:
    void DrawCell(QPainter& p, int col, int row, const QRect& rect, GridDrawState state) override;
    QString GetEditText(int col, int row) override;
    void SetEditText(int col, int row, const QString& text) override;
    void ColumnMoved(int from, int to) override;
    void RowMoved(int from, int to) override;
    void SizeChanged(int oldColCount, int oldRowCount) override;

private:
    struct Cell {
        QString text;
        QVariant object;
        mutable GridTextLayout shown; // the text as last drawn
    };
    // Rows by number, each a run of cells by column; both created on write.
    std::map<int, std::vector<Cell>> data_;
    GridTextMetrics metrics_;
    const Cell* Find(int col, int row) const;
    Cell* Make(int col, int row);
};

} // namespace vyn
