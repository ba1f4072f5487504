/*
 * Draws and drives a scrolling grid of cells on a Qt scroll area, with an in-place line editor,
 * keyboard, wheel and mouse navigation, and dragging to size or move columns and rows. Counts,
 * extents, options, the current cell, the selection anchor and the top-left cell live in core_;
 * the widget methods change it, then resync the scroll bars, repaint and place the editor again.
 * Cell moves pass through MoveCurrent, which asks the virtual SelectCell before it changes
 * anything. Text reaches the editor through GetEditText and returns through SetEditText as the
 * user types. The draw grid turns these virtual methods into callbacks, and the string grid adds
 * sparse storage for a text and an object per cell.
 */
#include "controls/grid.h"

#include "controls/fonts.h"
#include "controls/gridtext.h"

#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

namespace vyn {

namespace {

GridKey ToGridKey(int key) {
    switch (key) {
    case Qt::Key_Up:
        return GridKey::Up;
    case Qt::Key_Down:
        return GridKey::Down;
    case Qt::Key_Left:
        return GridKey::Left;
    case Qt::Key_Right:
        return GridKey::Right;
    case Qt::Key_PageUp:
        return GridKey::PageUp;
    case Qt::Key_PageDown:
        return GridKey::PageDown;
    case Qt::Key_Home:
        return GridKey::Home;
    case Qt::Key_End:
        return GridKey::End;
    // Both keys give the same GridKey; the direction comes from the shift flag, which GridKeyDown
    // also sets for Backtab.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return GridKey::Tab;
    case Qt::Key_F2:
        return GridKey::F2;
    default:
        return GridKey::Other;
    }
}

// Pixels on either side of a border that still grab it: a border at x = 100 is caught from 98 to
// 102.
constexpr int kSizingSlack = 2;

// Shift+Insert is the paste key Ctrl+V is, never the Insert that adds a
// row: with nothing to paste it does nothing.
void AsPasteKey(int& key, Qt::KeyboardModifiers& mods) {
    // The keypad flag is masked out so that the keypad's Insert counts too, while any further
    // modifier, as in Ctrl+Shift+Insert, fails the comparison. Both arguments are rewritten in
    // place, so callers must work on copies of the event's values.
    if (key == Qt::Key_Insert && (mods & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
        key = Qt::Key_V;
        mods = Qt::ControlModifier;
    }
}

} // namespace

// ---------------------------------------------------------------- editor

TInplaceEdit::TInplaceEdit(TVqCustomGrid* grid) : QLineEdit(grid->viewport()), grid_(grid) {
    // The editor is a child of the viewport, not of the grid itself, so the rectangles from
    // CellRect can be used as its geometry without conversion.
    setFrame(false);
    setFont(grid->font());
    hide();
    // textEdited is emitted for the user's changes but not for setText, so loading a cell in
    // UpdateEdit does not write the text straight back. The edit goes to whatever cell is current
    // at that moment.
    connect(this, &QLineEdit::textEdited, this,
            [this](const QString& t) { grid_->SetEditText(grid_->Col(), grid_->Row(), t); });
}

void TInplaceEdit::SetFocus() {
    if (isVisible()) setFocus(Qt::OtherFocusReason);
}

// Tab has to be caught here because QWidget's event handling may use it to move the focus before
// keyPressEvent gets a say. Without goTabs, or with Alt held, the key takes the normal Qt route.
bool TInplaceEdit::event(QEvent* e) {
    // Tab moves between cells (not out of the grid) when the grid takes tabs.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) &&
            (grid_->Options() & goTabs) && !(k->modifiers() & Qt::AltModifier)) {
            QCoreApplication::sendEvent(grid_, k);
            return true;
        }
    }
    return QLineEdit::event(e);
}

// Sorts keys three ways: navigation keys go to the grid, Escape undoes and closes, and the rest
// are offered to OnKeyDown and then edit the text.
void TInplaceEdit::keyPressEvent(QKeyEvent* e) {
    const int key = e->key();
    const bool noSel = !hasSelectedText();
    bool toGrid = false;
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        toGrid = true;
        break;
    case Qt::Key_Left:
        // Left and Right leave the cell only from the matching end of the text with nothing
        // selected. In "abc" Right goes to the grid at cursor position 3, and at position 1 it
        // just moves the cursor. In an empty cell both leave at once.
        toGrid = noSel && cursorPosition() == 0;
        break;
    case Qt::Key_Right:
        toGrid = noSel && cursorPosition() == text().size();
        break;
    case Qt::Key_Escape:
        if (grid_->OnKeyDown) {
            int k = key;
            grid_->OnKeyDown(grid_, k, e->modifiers());
            // A handler that sets the key to 0 has consumed it, so the editor stays open with its
            // text.
            if (k == 0) return;
        }
        // Undo what was typed since the editor opened and close it.
        if (text() != grid_->editorOriginal_) {
            // setText emits no textEdited, so the cell behind the editor must be restored by the
            // explicit SetEditText call that follows.
            setText(grid_->editorOriginal_);
            grid_->SetEditText(grid_->Col(), grid_->Row(), grid_->editorOriginal_);
        }
        grid_->HideEditor();
        grid_->setFocus(Qt::OtherFocusReason);
        return;
    default:
        break;
    }
    if (toGrid) {
        // OnKeyDown is not called here for these keys, because the grid's own keyPressEvent calls
        // it; doing both would report one key twice.
        QCoreApplication::sendEvent(grid_, e);
        return;
    }
    // The grid's key event sees what is typed into its editor too, the
    // paste keys as the grid gives them.
    if (grid_->OnKeyDown) {
        // Only a result of 0 has an effect. Any other key the handler writes into the copy is
        // dropped, since the line edit receives the original event.
        int k = key;
        Qt::KeyboardModifiers mods = e->modifiers();
        AsPasteKey(k, mods);
        grid_->OnKeyDown(grid_, k, mods);
        if (k == 0) return;
    }
    QLineEdit::keyPressEvent(e);
    // A key the line edit ignores travels up through its parents to the grid. Remembering the
    // event lets the grid's keyPressEvent skip OnKeyDown, which has already run for it.
    if (grid_->OnKeyDown && !e->isAccepted()) grid_->ownerSaw_ = {e, e->key(), e->timestamp()};
}

// The address alone does not identify an event, because a later one may be created at the same
// place; key and timestamp must match as well.
bool TVqCustomGrid::SeenKey::Is(const QKeyEvent* e) const {
    return event == e && key == e->key() && time == e->timestamp();
}

void TInplaceEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    // Switching to another window or opening a popup, such as the context menu, is not leaving the
    // cell, so the editor stays open for the user's return.
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) return;
    grid_->EditorLeft(QApplication::focusWidget());
}

// ---------------------------------------------------------------- custom grid

TVqCustomGrid::TVqCustomGrid(QWidget* parent) : QAbstractScrollArea(parent) {
    setFont(VynFixedFont(9));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    // paintEvent fills the background itself, so an automatic fill beforehand would be wasted.
    viewport()->setAutoFillBackground(false);
    // Without tracking, move events arrive only while a button is held, and mouseMoveEvent could
    // not change the cursor over a border.
    viewport()->setMouseTracking(true);
    // The interval in milliseconds paces scrolling during a column or row drag: one place per
    // tick, so at most about 16 places a second.
    dragTimer_.setInterval(60);
    connect(&dragTimer_, &QTimer::timeout, this, [this] { TimerTick(); });
    resize(core_.ColCount() * core_.DefaultColWidth, core_.RowCount() * core_.DefaultRowHeight);
    SyncViewport();
}

TVqCustomGrid::~TVqCustomGrid() = default;

// Must follow any change of counts, extents, line width or viewport size. It hands the client size
// to core_ and clamps the top-left cell again, since a larger view or fewer cells can lower the
// furthest scroll position; the scroll bars are then set from the result.
void TVqCustomGrid::SyncViewport() {
    core_.ClientWidth = std::max(0, viewport()->width());
    core_.ClientHeight = std::max(0, viewport()->height());
    core_.TopLeft = core_.ClampTopLeft(core_.TopLeft);
    UpdateScrollBars();
}

void TVqCustomGrid::UpdateScrollBars() {
    // Setting a bar's range or value makes Qt call scrollContentsBy. The flag makes that call
    // return, so the bars do not feed their half-updated values back into MoveTopLeft.
    syncing_ = true;
    const GridCoord m = core_.MaxTopLeft();
    const bool v = scrollBars_ == GridScrollBars::Vertical || scrollBars_ == GridScrollBars::Both;
    const bool h = scrollBars_ == GridScrollBars::Horizontal || scrollBars_ == GridScrollBars::Both;
    setVerticalScrollBarPolicy(v ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Bar values are cell indices, not pixels, and start at the first cell that scrolls. With 1
    // fixed row and a furthest top row of 20 the range is 1 to 20; when everything fits, both ends
    // are equal and an as-needed bar disappears.
    verticalScrollBar()->setRange(core_.FixedRows(), std::max(core_.FixedRows(), m.y));
    verticalScrollBar()->setPageStep(std::max(1, core_.VisibleRowCount()));
    verticalScrollBar()->setValue(core_.TopLeft.y);
    horizontalScrollBar()->setRange(core_.FixedCols(), std::max(core_.FixedCols(), m.x));
    horizontalScrollBar()->setPageStep(std::max(1, core_.VisibleColCount()));
    horizontalScrollBar()->setValue(core_.TopLeft.x);
    syncing_ = false;
}

// The pixel deltas are ignored. When the user moves a bar, its value is already the wanted left
// column or top row.
void TVqCustomGrid::scrollContentsBy(int, int) {
    if (syncing_) return;
    MoveTopLeft(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void TVqCustomGrid::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    SyncViewport();
    UpdateEdit();
}

// Counts below 1 become 1, and an unchanged count returns before any hook runs.
void TVqCustomGrid::SetColCount(int n) {
    const int oldCols = ColCount(), oldRows = RowCount();
    if (n < 1) n = 1;
    if (n == oldCols) return;
    core_.SetColCount(n);
    // Needs the new count already in core_, because the string grid's override compares ColCount()
    // with the old value to decide which cells to drop.
    SizeChanged(oldCols, oldRows);
    SyncViewport();
    ColWidthsChanged();
    viewport()->update();
    UpdateEdit();
}

void TVqCustomGrid::SetRowCount(int n) {
    const int oldCols = ColCount(), oldRows = RowCount();
    if (n < 1) n = 1;
    if (n == oldRows) return;
    core_.SetRowCount(n);
    SizeChanged(oldCols, oldRows);
    SyncViewport();
    RowHeightsChanged();
    viewport()->update();
    UpdateEdit();
}

// The fixed count is the lower end of the horizontal scroll range, so the bars and the top-left
// cell have to be brought into line with it.
void TVqCustomGrid::SetFixedCols(int n) {
    core_.SetFixedCols(n);
    SyncViewport();
    viewport()->update();
}

void TVqCustomGrid::SetFixedRows(int n) {
    core_.SetFixedRows(n);
    SyncViewport();
    viewport()->update();
}

void TVqCustomGrid::SetColWidths(int col, int w) {
    if (col < 0 || col >= ColCount()) throw EInvalidGridOperation("Grid index out of range");
    // An equal width is skipped only when HasColWidths() holds as well; otherwise it is still
    // passed to core_ and ColWidthsChanged runs.
    if (core_.HasColWidths() && core_.ColWidth(col) == w) return;
    core_.SetColWidth(col, w);
    SyncViewport();
    ColWidthsChanged();
    viewport()->update();
    UpdateEdit();
}

void TVqCustomGrid::SetRowHeights(int row, int h) {
    if (row < 0 || row >= RowCount()) throw EInvalidGridOperation("Grid index out of range");
    if (core_.RowHeight(row) == h) return;
    core_.SetRowHeight(row, h);
    SyncViewport();
    RowHeightsChanged();
    viewport()->update();
    UpdateEdit();
}

void TVqCustomGrid::SetDefaultColWidth(int w) {
    core_.DefaultColWidth = w;
    SyncViewport();
    ColWidthsChanged();
    viewport()->update();
}

void TVqCustomGrid::SetDefaultRowHeight(int h) {
    core_.DefaultRowHeight = h;
    SyncViewport();
    RowHeightsChanged();
    viewport()->update();
}

// A width of 0 is allowed: paintEvent then draws no lines and the cells touch. Negative widths are
// raised to 0.
void TVqCustomGrid::SetGridLineWidth(int w) {
    core_.GridLineWidth = std::max(0, w);
    SyncViewport();
    viewport()->update();
}

// A change made by the program takes the same path as one made by the user: SelectCell may refuse
// it, and Click runs, which calls OnClick.
void TVqCustomGrid::SetCol(int col) {
    if (col == Col()) return;
    FocusCell(col, Row(), true);
}

void TVqCustomGrid::SetRow(int row) {
    if (row == Row()) return;
    FocusCell(Col(), row, true);
}

void TVqCustomGrid::SetLeftCol(int col) {
    if (col != LeftCol()) MoveTopLeft(col, TopRow());
}

void TVqCustomGrid::SetTopRow(int row) {
    if (row != TopRow()) MoveTopLeft(LeftCol(), row);
}

// An option change can open or close the editor. Editing together with goAlwaysShowEditor opens it
// now, while losing goEditing or gaining goRowSelect closes it.
void TVqCustomGrid::SetOptions(GridOptions o) {
    if (o == core_.Options) return;
    core_.Options = o;
    if (o & goAlwaysShowEditor && o & goEditing)
        ShowEditor();
    else if (!(o & goEditing) || (o & goRowSelect))
        HideEditor();
    // A row selection is stored as the span between the current cell and the anchor. With 1 fixed
    // column and 5 columns in all, the current column becomes 1 and the anchor column 4.
    if (o & goRowSelect) {
        core_.Current.x = core_.FixedCols();
        core_.Anchor = {ColCount() - 1, core_.Anchor.y};
    }
    SyncViewport();
    viewport()->update();
}

void TVqCustomGrid::SetScrollBars(GridScrollBars s) {
    scrollBars_ = s;
    UpdateScrollBars();
}

void TVqCustomGrid::SetColor(TColor c) {
    if (c == color_) return;
    color_ = c;
    viewport()->update();
}

void TVqCustomGrid::SetFixedColor(TColor c) {
    if (c == fixedColor_) return;
    fixedColor_ = c;
    viewport()->update();
}

void TVqCustomGrid::SetFixedTopColor(TColor c) {
    if (c == fixedTopColor_) return;
    fixedTopColor_ = c;
    viewport()->update();
}

void TVqCustomGrid::SetFixedLTopColor(TColor c) {
    if (c == fixedLTopColor_) return;
    fixedLTopColor_ = c;
    viewport()->update();
}

void TVqCustomGrid::SetFixedLeftColor(TColor c) {
    if (c == fixedLeftColor_) return;
    fixedLeftColor_ = c;
    viewport()->update();
}

// paintEvent reads the three separate colors for top, corner and left, so this is where
// fixedColor_ is handed to the corner and the left columns. The top row takes the button face
// color instead.
void TVqCustomGrid::ResetFixedColors() {
    fixedTopColor_ = clBtnFace;
    fixedLTopColor_ = fixedColor_;
    fixedLeftColor_ = fixedColor_;
    viewport()->update();
}

// ---------------------------------------------------------------- editor mode

bool TVqCustomGrid::CanEditShow() const {
    // editorMode_ records that editing is wanted; this tells whether the editor may be shown right
    // now. Row selection rules it out, and without goAlwaysShowEditor the grid or its editor must
    // be the focus widget of its window, a test that also holds while that window is inactive.
    const GridOptions o = core_.Options;
    if (!(o & goEditing) || (o & goRowSelect) || !editorMode_) return false;
    if (o & goAlwaysShowEditor) return true;
    QWidget* fw = window()->focusWidget();
    return fw == this || (editor_ && fw == editor_);
}

void TVqCustomGrid::SetEditorMode(bool on) {
    if (!on) {
        HideEditor();
        return;
    }
    ShowEditor();
    if (editor_ && editor_->isVisible()) {
        // UpdateEdit selects the whole text when it opens a cell. Here the cursor goes to the end
        // with nothing selected, so that typing adds to the text instead of replacing it.
        editor_->deselect();
        editor_->setCursorPosition(int(editor_->text().size()));
    }
}

void TVqCustomGrid::ShowEditor() {
    const bool was = editorMode_;
    // The flag has to be set before UpdateEdit, which reads it through CanEditShow. OnEditModeCh
    // reports the change of mode, even if the editor itself could not be shown.
    editorMode_ = true;
    UpdateEdit();
    if (!was && OnEditModeCh) OnEditModeCh(this, true);
}

// The mode is cleared before the editor is hidden. Hiding a focused editor can come back here
// through focusOutEvent and EditorLeft, and that inner call then finds the mode already off and
// sends no second OnEditModeCh.
void TVqCustomGrid::HideEditor() {
    const bool was = editorMode_;
    editorMode_ = false;
    if (editor_ && editor_->isVisible()) {
        // Read before hide(), which takes the focus away from the editor; the grid then takes it
        // so that keys keep working.
        const bool hadFocus = editor_->hasFocus();
        editor_->hide();
        if (hadFocus) setFocus(Qt::OtherFocusReason);
    }
    if (was) {
        if (OnEditModeCh) OnEditModeCh(this, false);
        viewport()->update();
    }
}

// Brings the editor into line with the current cell, and is called after whatever may have changed
// the cell's place, content or right to be edited. The editor is created on first need.
void TVqCustomGrid::UpdateEdit() {
    if (!CanEditShow()) {
        // Lack of focus alone does not hide a visible editor here; the edit mode must be off too.
        if (editor_ && editor_->isVisible() && !editorMode_) editor_->hide();
        return;
    }
    if (!editor_) editor_ = new TInplaceEdit(this);
    const QRect r = CellRect(Col(), Row());
    // There is no area to place an editor in, so it is hidden, and this branch leaves editorMode_
    // as it is.
    if (r.isEmpty()) {
        editor_->hide();
        viewport()->update();
        return;
    }
    // The cell the editor was loaded for is kept in a dynamic property. Text is loaded only for
    // another cell or a hidden editor, so scrolling or resizing in the middle of an edit keeps the
    // text, cursor and selection.
    const bool moved =
        editor_->property("vynCell").toPoint() != QPoint(Col(), Row()) || !editor_->isVisible();
    if (moved) {
        editor_->setProperty("vynCell", QPoint(Col(), Row()));
        // The mask goes in before the text so that setText fits the text to it. Setting it each
        // time also removes the mask of the previous cell when this one has none. editorOriginal_
        // keeps the text as GetEditText gave it, for Escape.
        editor_->setInputMask(GetEditMask(Col(), Row()));
        editorOriginal_ = GetEditText(Col(), Row());
        editor_->setText(editorOriginal_);
        editor_->selectAll();
    }
    editor_->setGeometry(r);
    editor_->show();
    // The grid may be its window's focus while the window is not active yet
    // (an editor reopened as a message box closes): the editor takes the
    // keys when the window comes back.
    QWidget* windowFocus = window()->focusWidget();
    if (hasFocus() || editor_->hasFocus() || windowFocus == this ||
        (core_.Options & goAlwaysShowEditor))
        editor_->setFocus(Qt::OtherFocusReason);
    viewport()->update();
}

void TVqCustomGrid::EditorLeft(QWidget* newFocus) {
    // Focus moving between the grid and its editor is still editing. Anything else, including no
    // focus widget at all, ends it unless goAlwaysShowEditor is set.
    if (newFocus == this || newFocus == editor_) return;
    if (!(core_.Options & goAlwaysShowEditor)) HideEditor();
}

void TVqCustomGrid::focusOutEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusOutEvent(e);
    // Cells are drawn differently without the focus: the dotted frame goes, and the current cell
    // gets the selection color.
    viewport()->update();
}

// ---------------------------------------------------------------- moving

void TVqCustomGrid::MoveCurrent(int col, int row, bool moveAnchor, bool show) {
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount())
        throw EInvalidGridOperation("Grid index out of range");
    // The indices are checked first, so SelectCell is asked only about cells that exist. A refusal
    // leaves the current cell, the selection and the editor as they were.
    if (!SelectCell(col, row)) return;
    core_.Current = {col, row};
    // The editor closes instead of following the move, so the UpdateEdit that callers run
    // afterwards does not open it in the new cell. With goAlwaysShowEditor it stays on and is
    // loaded again there.
    if (!(core_.Options & goAlwaysShowEditor)) HideEditor();
    // The anchor stays behind only when the caller asks for it and goRangeSelect is set; the
    // selection then stretches from it to the new cell. Otherwise it follows, leaving one cell
    // selected, or one row under goRowSelect.
    if (moveAnchor || !(core_.Options & goRangeSelect)) {
        core_.Anchor = core_.Current;
        if (core_.Options & goRowSelect) core_.Anchor.x = ColCount() - 1;
    }
    if (core_.Options & goRowSelect) core_.Current.x = FixedCols();
    if (show) {
        // Scrolls to the requested column, not to Current.x, which row selection has just set to
        // the first body column; using that would scroll the view back to the left.
        const GridCoord tl = core_.TopLeftShowing({col, row});
        if (!(tl == core_.TopLeft)) MoveTopLeft(tl.x, tl.y);
    }
    viewport()->update();
}

// The full move used by keys, the wheel and the setters. Click runs last, when the cell and the
// editor are in place, and it also runs when SelectCell refused the move.
void TVqCustomGrid::FocusCell(int col, int row, bool moveAnchor) {
    MoveCurrent(col, row, moveAnchor, true);
    UpdateEdit();
    Click();
}

void TVqCustomGrid::MoveTopLeft(int col, int row) {
    const GridCoord tl = core_.ClampTopLeft({col, row});
    if (tl == core_.TopLeft) {
        // The position stays the same, but a bar may have been moved to a value the clamp
        // rejected, so it is set back to the real one.
        UpdateScrollBars();
        return;
    }
    core_.TopLeft = tl;
    UpdateScrollBars();
    viewport()->update();
    UpdateEdit();
    TopLeftChanged();
}

void TVqCustomGrid::TopLeftChanged() {
    if (OnTopLeftChanged) OnTopLeftChanged(this);
}

void TVqCustomGrid::RefreshEditorOn(int col, int row, const QString& text) {
    // Equal text is not set again, because setText would move the cursor to the end. That matters
    // when a handler of the user's typing stores the same text through SetCells.
    if (editor_ && editor_->isVisible() && col == Col() && row == Row() && editor_->text() != text)
        editor_->setText(text);
}

void TVqCustomGrid::Click() {
    if (OnClick) OnClick(this);
}

void TVqCustomGrid::InvalidateCell(int col, int row) {
    const QRect r = CellRect(col, row);
    // The margin also covers the frame that paintEvent draws two pixels outside the open editor.
    if (!r.isEmpty()) viewport()->update(r.adjusted(-3, -3, 3, 3));
}

void TVqCustomGrid::MoveColumn(int from, int to) {
    if (from < 0 || to < 0 || from >= ColCount() || to >= ColCount())
        throw EInvalidGridOperation("Grid index out of range");
    if (from == to) return;
    core_.MoveColumnExtent(from, to);
    // Keeps the current cell and the anchor on the columns they were on. Moving 1 to 3 maps 1 to
    // 3, 2 to 1 and 3 to 2, while 0 and 4 stay.
    auto adjust = [&](int& x) {
        if (x == from)
            x = to;
        else if (from < to && x > from && x <= to)
            --x;
        else if (from > to && x >= to && x < from)
            ++x;
    };
    adjust(core_.Current.x);
    adjust(core_.Anchor.x);
    // The string grid shifts its stored cells in this call, so it has to come before UpdateEdit,
    // which may load the editor from them.
    ColumnMoved(from, to);
    ColWidthsChanged();
    UpdateEdit();
    viewport()->update();
}

void TVqCustomGrid::MoveRow(int from, int to) {
    if (from < 0 || to < 0 || from >= RowCount() || to >= RowCount())
        throw EInvalidGridOperation("Grid index out of range");
    if (from == to) return;
    core_.MoveRowExtent(from, to);
    // The same mapping as for columns. Moving row 4 up to 2 maps 4 to 2, 2 to 3 and 3 to 4.
    auto adjust = [&](int& y) {
        if (y == from)
            y = to;
        else if (from < to && y > from && y <= to)
            --y;
        else if (from > to && y >= to && y < from)
            ++y;
    };
    adjust(core_.Current.y);
    adjust(core_.Anchor.y);
    RowMoved(from, to);
    RowHeightsChanged();
    UpdateEdit();
    viewport()->update();
}

// Moves the row to the end, which shifts those below it up by one, then cuts the last row off.
// With 5 rows, deleting row 2 turns 3 into 2 and 4 into 3, and the old row 2 goes as row 4. A bad
// index throws in MoveRow before anything has changed.
void TVqCustomGrid::DeleteRow(int row) {
    MoveRow(row, RowCount() - 1);
    SetRowCount(RowCount() - 1);
}

// ---------------------------------------------------------------- geometry

void TVqCustomGrid::MouseToCell(int x, int y, int& col, int& row) const {
    const GridCoord c = core_.MouseToCell(x, y);
    col = c.x;
    row = c.y;
}

QRect TVqCustomGrid::CellRect(int col, int row) const {
    const GridRectI r = core_.CellRect(col, row);
    if (r.Empty()) return {};
    // GridRectI excludes its right and bottom edges, while QRect's corners are inclusive. Left 10
    // and right 74 become pixels 10 to 73, a width of 64.
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

// Returns the column whose right edge lies near x, or -1. With fixed rows present, only their
// height reacts, so that clicks in the body still choose cells; without them, borders can be
// caught at any height.
int TVqCustomGrid::ColumnBorderAt(int x, int y) const {
    if (!(core_.Options & goColSizing)) return -1;
    if (core_.FixedRows() > 0 && y >= core_.FixedHeight()) return -1;
    for (int c = 0; c < ColCount(); ++c) {
        const int left = core_.ColLeft(c);
        // A negative position marks a column that is not on screen, as paintEvent also takes it.
        if (left < 0) continue;
        const int border = left + core_.ColWidth(c);
        // The lowest matching column wins. With borders at 100 and 101, x = 101 is near both and
        // gives the column that ends at 100.
        if (std::abs(x - border) <= kSizingSlack) return c;
    }
    return -1;
}

// The row counterpart of ColumnBorderAt: with fixed columns present, a border is caught only
// within their width.
int TVqCustomGrid::RowBorderAt(int x, int y) const {
    if (!(core_.Options & goRowSizing)) return -1;
    if (core_.FixedCols() > 0 && x >= core_.FixedWidth()) return -1;
    for (int r = 0; r < RowCount(); ++r) {
        const int top = core_.RowTop(r);
        if (top < 0) continue;
        const int border = top + core_.RowHeight(r);
        if (std::abs(y - border) <= kSizingSlack) return r;
    }
    return -1;
}

// ---------------------------------------------------------------- painting

void TVqCustomGrid::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.setFont(font());
    const int cw = core_.ClientWidth, ch = core_.ClientHeight, lw = core_.GridLineWidth;

    // Lists the visible cells: the fixed ones, then those from the top-left cell on until core_
    // gives no position. With 1 fixed column and a left column of 4 the list is 0, 4, 5 and so on.
    std::vector<int> cols, rows;
    for (int c = 0; c < core_.FixedCols(); ++c)
        cols.push_back(c);
    for (int c = core_.TopLeft.x; c < ColCount() && core_.ColLeft(c) >= 0; ++c)
        cols.push_back(c);
    for (int r = 0; r < core_.FixedRows(); ++r)
        rows.push_back(r);
    for (int r = core_.TopLeft.y; r < RowCount() && core_.RowTop(r) >= 0; ++r)
        rows.push_back(r);

    // The background where no cell and no line is drawn: right of the last
    // column and below the last row when every cell is filled and every
    // line drawn, else the whole client area.
    const GridOptions lines = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine;
    // The first pixel past the last cell and its line: a last column at 200 that is 64 wide with a
    // line of 1 gives 265. It is held within the client area, since the last column may be cut
    // off.
    int cellsRight = 0, cellsBottom = 0;
    if (!cols.empty()) cellsRight = core_.ColLeft(cols.back()) + core_.ColWidth(cols.back()) + lw;
    if (!rows.empty()) cellsBottom = core_.RowTop(rows.back()) + core_.RowHeight(rows.back()) + lw;
    cellsRight = std::clamp(cellsRight, 0, cw);
    cellsBottom = std::clamp(cellsBottom, 0, ch);
    if (DefaultDrawing && (lw == 0 || (core_.Options & lines) == lines)) {
        if (cellsRight < cw)
            p.fillRect(QRect(cellsRight, 0, cw - cellsRight, ch), VynColor(color_));
        if (cellsBottom < ch)
            p.fillRect(QRect(0, cellsBottom, cellsRight, ch - cellsBottom), VynColor(color_));
    } else {
        p.fillRect(QRect(0, 0, cw, ch), VynColor(color_));
    }

    const bool focused = hasFocus() || (editor_ && editor_->hasFocus());
    const GridOptions o = core_.Options;
    const QColor textColor = VynColor(clWindowText);
    for (int r : rows) {
        const bool fixedRow = r < core_.FixedRows();
        const int y = core_.RowTop(r);
        for (int c : cols) {
            const bool fixedCol = c < core_.FixedCols();
            const int x = core_.ColLeft(c);
            QRect rect(x, y, core_.ColWidth(c), core_.RowHeight(r));
            GridDrawState st = 0;
            TColor bg = color_;
            if (fixedRow || fixedCol) {
                st |= gdFixed;
                bg = fixedRow && fixedCol ? fixedLTopColor_
                     : fixedRow           ? fixedTopColor_
                                          : fixedLeftColor_;
            } else {
                const bool isCurrent = c == Col() && r == Row();
                if (isCurrent && focused) st |= gdFocused;
                // The focused current cell is left without the selection color so that it stands
                // out in a range, unless goDrawFocusSelected or goRowSelect asks for it. Without
                // focus it is colored like the rest of the selection.
                if (core_.InSelection(c, r) &&
                    (!isCurrent || (o & goDrawFocusSelected) || (o & goRowSelect) || !focused))
                    st |= gdSelected;
            }
            // Each cell gets its own clip and painter state, so what DrawCell draws stays inside
            // the cell and the pen or font it sets does not reach the next one.
            p.save();
            p.setClipRect(rect);
            p.setPen(textColor);
            if (DefaultDrawing) {
                QColor fill = VynColor(bg);
                if (st & gdSelected) {
                    fill = VynColor(clHighlight);
                    p.setPen(VynColor(clHighlightText));
                }
                p.fillRect(rect, fill);
            }
            DrawCell(p, c, r, rect, st);
            // The raised edge comes after DrawCell so that the cell's content cannot cover it.
            if (DefaultDrawing && (st & gdFixed)) {
                p.setPen(VynColor(clBtnHighlight));
                p.drawLine(rect.topLeft(), rect.topRight());
                p.drawLine(rect.topLeft(), rect.bottomLeft());
                p.setPen(VynColor(clBtnShadow));
                p.drawLine(rect.bottomLeft(), rect.bottomRight());
                p.drawLine(rect.topRight(), rect.bottomRight());
            }
            if ((st & gdFocused) && DefaultDrawing && !(o & goRowSelect) &&
                !(editor_ && editor_->isVisible())) {
                QPen pen(VynColor(clBlack), 1, Qt::DotLine);
                p.setPen(pen);
                p.setBrush(Qt::NoBrush);
                // A one-pixel outline drawn with drawRect reaches one pixel beyond the given width
                // and height, hence the reduction by one to stay in the cell.
                p.drawRect(rect.adjusted(0, 0, -1, -1));
            }
            p.restore();
        }
    }
    // Grid lines: black in the fixed areas, silver (gray on a silver grid) in the body.
    if (lw > 0) {
        const QColor fixedLine = VynColor(clBlack);
        const QColor bodyLine = VynColor(color_ == clSilver ? clGray : clSilver);
        const int fw = core_.FixedWidth(), fh = core_.FixedHeight();
        const int gridRight = cellsRight, gridBottom = cellsBottom;
        // A body column's line is drawn in two parts: below the fixed rows under goVertLine, and
        // across them in the fixed color under goFixedVertLine. The row loop splits its lines at
        // the fixed columns in the same way.
        for (int c : cols) {
            const int x = core_.ColLeft(c) + core_.ColWidth(c);
            const bool fixedCol = c < core_.FixedCols();
            if (fixedCol ? (o & goFixedVertLine) : (o & goVertLine)) {
                p.fillRect(QRect(x, fixedCol ? 0 : fh, lw, gridBottom - (fixedCol ? 0 : fh)),
                           fixedCol ? fixedLine : bodyLine);
            }
            if (!fixedCol && (o & goFixedVertLine) && fh > 0)
                p.fillRect(QRect(x, 0, lw, fh), fixedLine);
        }
        for (int r : rows) {
            const int y = core_.RowTop(r) + core_.RowHeight(r);
            const bool fixedRow = r < core_.FixedRows();
            if (fixedRow ? (o & goFixedHorzLine) : (o & goHorzLine)) {
                p.fillRect(QRect(fixedRow ? 0 : fw, y, gridRight - (fixedRow ? 0 : fw), lw),
                           fixedRow ? fixedLine : bodyLine);
            }
            if (!fixedRow && (o & goFixedHorzLine) && fw > 0)
                p.fillRect(QRect(0, y, fw, lw), fixedLine);
        }
    }
    // Frame two pixels outside the open editor.
    if (editor_ && editor_->isVisible()) {
        const QRect er = editor_->geometry();
        if (er.left() >= 1 && er.top() >= 1 && er.right() >= 1 && er.bottom() >= 1) {
            p.setPen(VynColor(clNavy));
            p.setBrush(Qt::NoBrush);
            // With editor pixels 10 to 73 the frame runs from 8 to 75; the final reduction by one
            // again makes up for the extra pixel of drawRect.
            p.drawRect(
                QRect(QPoint(er.left() - 2, er.top() - 2), QPoint(er.right() + 2, er.bottom() + 2))
                    .adjusted(0, 0, -1, -1));
        }
    }
    if (state_ == GridState::ColSizing) {
        p.setPen(VynColor(clBlack));
        p.drawLine(sizingPos_, 0, sizingPos_, ch);
    } else if (state_ == GridState::RowSizing) {
        p.setPen(VynColor(clBlack));
        p.drawLine(0, sizingPos_, cw, sizingPos_);
    } else if (state_ == GridState::ColMoving && movePos_ >= 0) {
        // The bar shows where the column will land. Dragging column 1 onto 3 marks the right edge
        // of 3, because the column ends up behind it; dragging it onto 0 marks the left edge of 0.
        const int x = core_.ColLeft(movePos_);
        if (x >= 0)
            p.fillRect(QRect(movePos_ > moveIndex_ ? x + core_.ColWidth(movePos_) - 1 : x, 0, 3,
                             core_.FixedHeight()),
                       VynColor(clBlack));
    } else if (state_ == GridState::RowMoving && movePos_ >= 0) {
        const int y = core_.RowTop(movePos_);
        if (y >= 0)
            p.fillRect(QRect(0, movePos_ > moveIndex_ ? y + core_.RowHeight(movePos_) - 1 : y,
                             core_.FixedWidth(), 3),
                       VynColor(clBlack));
    }
    // The painter is closed before the callback, since a widget can have only one active painter
    // and the handler may open its own.
    p.end();
    if (OnPaintCh) OnPaintCh(this);
}

// ---------------------------------------------------------------- keyboard

bool TVqCustomGrid::event(QEvent* e) {
    // Tab and Shift+Tab move between cells when the grid asks for them.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && (core_.Options & goTabs) &&
            !(k->modifiers() & Qt::AltModifier)) {
            keyPressEvent(k);
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

// Asks core_ where the key leads, then carries it out, scrolling first and moving the cell second.
// It returns true for a handled key even if nothing moved, so that such a key at the grid's edge
// is not treated as typing.
bool TVqCustomGrid::GridKeyDown(int key, Qt::KeyboardModifiers mods) {
    GridKeyMods m;
    m.shift = mods & Qt::ShiftModifier || key == Qt::Key_Backtab;
    m.ctrl = mods & Qt::ControlModifier;
    m.alt = mods & Qt::AltModifier;
    const GridKeyMove mv = core_.KeyMove(ToGridKey(key), m);
    if (!mv.handled) return false;
    if (!(mv.topLeft == core_.TopLeft)) MoveTopLeft(mv.topLeft.x, mv.topLeft.y);
    if (!(mv.current == core_.Current)) {
        // With whole-row selection the move goes to the leftmost visible
        // column, so a horizontally scrolled grid stays where it is.
        const int col = (core_.Options & goRowSelect) ? core_.TopLeft.x : mv.current.x;
        FocusCell(col, mv.current.y, mv.moveAnchor);
    }
    return true;
}

void TVqCustomGrid::keyPressEvent(QKeyEvent* e) {
    // Working copies, because AsPasteKey and the handler may change them. The tests below use the
    // changed values, while typed text is still taken from the event.
    int key = e->key();
    Qt::KeyboardModifiers mods = e->modifiers();
    AsPasteKey(key, mods);
    const bool seen = ownerSaw_.Is(e);
    // The record holds for one key only and is cleared whether or not it matched.
    ownerSaw_ = {};
    if (OnKeyDown && !seen) {
        OnKeyDown(this, key, mods);
        if (key == 0) return;
    }
    // Enter toggles the editor. Where the editor is to stay open, the key goes on to the tests
    // below.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(core_.Options & goAlwaysShowEditor)) {
        if (editorMode_)
            HideEditor();
        else
            ShowEditor();
        return;
    }
    if (GridKeyDown(key, mods)) return;
    const QString text = e->text();
    // Printable characters and Backspace start editing. Other control characters, such as the one
    // Escape carries, and combinations with Ctrl go to the base class.
    if (!text.isEmpty() && !(mods & Qt::ControlModifier) &&
        (text.at(0) >= QChar(u' ') || text.at(0) == QChar(u'\b')) && (core_.Options & goEditing)) {
        ShowEditorChar(text, e);
        return;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

void TVqCustomGrid::ShowEditorChar(const QString& text, QKeyEvent* e) {
    // A space does not open a closed editor.
    if (text == QStringLiteral(" ") && !editorMode_) return;
    const int row = Row(), col = Col();
    ShowEditor();
    // A cell that never opens moves the cursor on along its row: the key
    // typed belongs to the cell it moved to.
    if (!(editor_ && editor_->isVisible()) && Row() == row && Col() != col) ShowEditor();
    if (editor_ && editor_->isVisible()) {
        // The key that opened the editor must also take effect in it. UpdateEdit has selected the
        // whole text of a newly opened cell, so a typed character replaces it and Backspace clears
        // it.
        QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text());
        QCoreApplication::sendEvent(editor_, &copy);
    }
}

void TVqCustomGrid::inputMethodEvent(QInputMethodEvent* e) {
    if ((core_.Options & goEditing) &&
        (!e->commitString().isEmpty() || !e->preeditString().isEmpty())) {
        // Composition can begin while the grid has the focus. Opening the editor at the first
        // preedit text and passing the event on keeps the start of the composed word.
        ShowEditor();
        if (editor_ && editor_->isVisible()) {
            QCoreApplication::sendEvent(editor_, e);
            return;
        }
    }
    QAbstractScrollArea::inputMethodEvent(e);
}

// ---------------------------------------------------------------- mouse

void TVqCustomGrid::mousePressEvent(QMouseEvent* e) {
    PressAt(e, false);
}
void TVqCustomGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    PressAt(e, true);
}

void TVqCustomGrid::PressAt(QMouseEvent* e, bool dbl) {
    const QPoint pt = e->position().toPoint();
    lastMouse_ = pt;
    // Taking the focus from an open editor does not close it: EditorLeft sees the grid as the new
    // focus widget and returns.
    setFocus(Qt::MouseFocusReason);
    if (e->button() == Qt::LeftButton && dbl) {
        if (OnDblClick) OnDblClick(this);
    } else if (e->button() == Qt::LeftButton) {
        // Borders are tested before cells, because a border's reach overlaps the cells beside it.
        // Where a column and a row border cross, the column wins.
        const int sizeCol = ColumnBorderAt(pt.x(), pt.y());
        const int sizeRow = sizeCol < 0 ? RowBorderAt(pt.x(), pt.y()) : -1;
        if (sizeCol >= 0) {
            state_ = GridState::ColSizing;
            sizingIndex_ = sizeCol;
            sizingPos_ = pt.x();
            viewport()->update();
        } else if (sizeRow >= 0) {
            state_ = GridState::RowSizing;
            sizingIndex_ = sizeRow;
            sizingPos_ = pt.y();
            viewport()->update();
        } else {
            const GridCoord hit = core_.MouseToCell(pt.x(), pt.y());
            if (hit.x >= FixedCols() && hit.y >= FixedRows()) {
                if (core_.Options & goEditing) {
                    // While editing is allowed, a click on the current cell opens the editor, and
                    // a click elsewhere moves there first. It then takes a second click to edit,
                    // unless the editor is shown all the time.
                    if (hit == core_.Current) {
                        ShowEditor();
                    } else {
                        MoveCurrent(hit.x, hit.y, true, true);
                        UpdateEdit();
                    }
                    Click();
                } else {
                    // Without editing, Click waits for mouseReleaseEvent, which runs it on leaving
                    // this state.
                    state_ = GridState::Selecting;
                    dragTimer_.start();
                    if (e->modifiers() & Qt::ShiftModifier) {
                        // Shift keeps the current cell and puts the other end of the selection at
                        // the clicked one.
                        core_.Anchor = hit;
                        viewport()->update();
                    } else {
                        MoveCurrent(hit.x, hit.y, true, true);
                    }
                }
            } else if ((core_.Options & goRowMoving) && hit.x >= 0 && hit.x < FixedCols() &&
                       hit.y >= FixedRows()) {
                state_ = GridState::RowMoving;
                // Both start at the same row, so a press and release on the spot counts as no
                // move.
                moveIndex_ = movePos_ = hit.y;
                dragTimer_.start();
                viewport()->update();
            } else if ((core_.Options & goColMoving) && hit.y >= 0 && hit.y < FixedRows() &&
                       hit.x >= FixedCols()) {
                state_ = GridState::ColMoving;
                moveIndex_ = movePos_ = hit.x;
                dragTimer_.start();
                viewport()->update();
            }
        }
    }
    if (OnMouseDown) OnMouseDown(this, e->button(), e->modifiers(), pt.x(), pt.y());
}

void TVqCustomGrid::mouseMoveEvent(QMouseEvent* e) {
    lastMouse_ = e->position().toPoint();
    switch (state_) {
    case GridState::Selecting:
    case GridState::RowMoving:
    case GridState::ColMoving:
        return; // dragging neither selects nor tracks
    case GridState::ColSizing:
        // Only the guide line follows the pointer; the new width is set once, on release.
        sizingPos_ = lastMouse_.x();
        viewport()->update();
        break;
    case GridState::RowSizing:
        sizingPos_ = lastMouse_.y();
        viewport()->update();
        break;
    case GridState::Normal: {
        // Uses the same order as PressAt, so the cursor announces the drag that a press would
        // start.
        const bool border = ColumnBorderAt(lastMouse_.x(), lastMouse_.y()) >= 0;
        const bool rborder = !border && RowBorderAt(lastMouse_.x(), lastMouse_.y()) >= 0;
        viewport()->setCursor(border    ? Qt::SplitHCursor
                              : rborder ? Qt::SplitVCursor
                                        : Qt::ArrowCursor);
        break;
    }
    }
    QAbstractScrollArea::mouseMoveEvent(e);
}

void TVqCustomGrid::TimerTick() {
    if (state_ != GridState::ColMoving && state_ != GridState::RowMoving) return;
    // Follow the pointer once per tick, scrolling one place at the edges.
    const QPoint pt = viewport()->mapFromGlobal(QCursor::pos());
    if (state_ == GridState::ColMoving) {
        if (pt.x() < core_.FixedWidth() && LeftCol() > FixedCols())
            MoveTopLeft(LeftCol() - 1, TopRow());
        else if (pt.x() >= core_.ClientWidth && core_.LastFullVisibleCol() < ColCount() - 1)
            MoveTopLeft(LeftCol() + 1, TopRow());
        // A pointer outside is pulled to the edge: at 340 in a client width of 300 it counts as
        // 299. Over the fixed columns the last target is kept.
        const GridCoord c = core_.MouseToCell(std::clamp(pt.x(), 0, core_.ClientWidth - 1), 0);
        if (c.x >= FixedCols()) movePos_ = c.x;
    } else {
        if (pt.y() < core_.FixedHeight() && TopRow() > FixedRows())
            MoveTopLeft(LeftCol(), TopRow() - 1);
        else if (pt.y() >= core_.ClientHeight && core_.LastFullVisibleRow() < RowCount() - 1)
            MoveTopLeft(LeftCol(), TopRow() + 1);
        const GridCoord c = core_.MouseToCell(0, std::clamp(pt.y(), 0, core_.ClientHeight - 1));
        if (c.y >= FixedRows()) movePos_ = c.y;
    }
    viewport()->update();
}

void TVqCustomGrid::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    const GridState st = state_;
    // The state is reset before the work below, so that handlers and repaints it causes find no
    // drag in progress.
    state_ = GridState::Normal;
    dragTimer_.stop();
    switch (st) {
    case GridState::Selecting:
        UpdateEdit();
        Click();
        break;
    case GridState::ColMoving: {
        const GridCoord c = core_.MouseToCell(std::clamp(pt.x(), 0, core_.ClientWidth - 1), 0);
        // The target is worked out again from the release point, since the last timer tick may lag
        // behind the pointer.
        if (c.x >= FixedCols()) movePos_ = c.x;
        if (movePos_ >= 0 && movePos_ != moveIndex_) MoveColumn(moveIndex_, movePos_);
        break;
    }
    case GridState::RowMoving: {
        const GridCoord c = core_.MouseToCell(0, std::clamp(pt.y(), 0, core_.ClientHeight - 1));
        if (c.y >= FixedRows()) movePos_ = c.y;
        if (movePos_ >= 0 && movePos_ != moveIndex_) MoveRow(moveIndex_, movePos_);
        break;
    }
    case GridState::ColSizing: {
        const int left = core_.ColLeft(sizingIndex_);
        // The new width is the distance from the column's left edge: released at 164 with the edge
        // at 100 it becomes 64, and left of the edge it becomes 0. A column no longer on screen is
        // left alone.
        if (left >= 0) SetColWidths(sizingIndex_, std::max(0, pt.x() - left));
        break;
    }
    case GridState::RowSizing: {
        const int top = core_.RowTop(sizingIndex_);
        if (top >= 0) SetRowHeights(sizingIndex_, std::max(0, pt.y() - top));
        break;
    }
    case GridState::Normal:
        break;
    }
    moveIndex_ = movePos_ = -1;
    viewport()->update();
    if (OnMouseUp) OnMouseUp(this, e->button(), e->modifiers(), pt.x(), pt.y());
}

void TVqCustomGrid::wheelEvent(QWheelEvent* e) {
    // The wheel moves the current row, as the keyboard does.
    const int steps = e->angleDelta().y() / 120;
    // One notch of a usual wheel is 120 units, and the division drops the remainder: 240 gives 2
    // rows, while 60 gives 0 and does nothing.
    if (steps == 0) return;
    int row = std::clamp(Row() - steps, FixedRows(), RowCount() - 1);
    if (row != Row()) {
        // With row selection the left visible column is passed, so that MoveCurrent has no reason
        // to scroll sideways.
        const int col = (core_.Options & goRowSelect) ? LeftCol() : Col();
        FocusCell(col, row, true);
    }
    // Accepted even at the first or last row, so that the wheel does not go on to scroll a parent
    // widget.
    e->accept();
}

// ---------------------------------------------------------------- draw grid

TVQDrawGrid::TVQDrawGrid(QWidget* parent) : TVqCustomGrid(parent) {}

void TVQDrawGrid::DrawCell(QPainter& p, int col, int row, const QRect& rect, GridDrawState state) {
    if (OnDrawCell) OnDrawCell(this, p, col, row, rect, state);
}

// A cell may be entered unless the handler sets the flag to false, which makes MoveCurrent stop
// without changing anything.
bool TVQDrawGrid::SelectCell(int col, int row) {
    bool can = true;
    if (OnSelectCell) OnSelectCell(this, col, row, can);
    return can;
}

// This class stores no text, so without a handler a cell opens empty.
QString TVQDrawGrid::GetEditText(int col, int row) {
    QString s;
    if (OnGetEditText) OnGetEditText(this, col, row, s);
    return s;
}

void TVQDrawGrid::SetEditText(int col, int row, const QString& text) {
    if (OnSetEditText) OnSetEditText(this, col, row, text);
}

QString TVQDrawGrid::GetEditMask(int col, int row) {
    QString s;
    if (OnGetEditMask) OnGetEditMask(this, col, row, s);
    return s;
}

void TVQDrawGrid::ColumnMoved(int from, int to) {
    if (OnColumnMoved) OnColumnMoved(this, from, to);
}

void TVQDrawGrid::RowMoved(int from, int to) {
    if (OnRowMoved) OnRowMoved(this, from, to);
}

// ---------------------------------------------------------------- string grid

TVQ_StringGrid::TVQ_StringGrid(QWidget* parent) : TVQDrawGrid(parent) {}

// Looks a cell up without creating it. Rows are stored only once written and may be shorter than
// the grid, so null simply means an empty cell.
const TVQ_StringGrid::Cell* TVQ_StringGrid::Find(int col, int row) const {
    if (col < 0 || row < 0) return nullptr;
    auto it = data_.find(row);
    if (it == data_.end() || col >= int(it->second.size())) return nullptr;
    return &it->second[col];
}

// Creates the row and cell if needed, and gives null only for negative indices. In a grid of 5
// columns a first write to column 2 makes 5 cells, and one to column 7 makes 8. Growing a row may
// relocate its cells, so earlier pointers into it must not be kept.
TVQ_StringGrid::Cell* TVQ_StringGrid::Make(int col, int row) {
    if (col < 0 || row < 0) return nullptr;
    auto& r = data_[row];
    if (col >= int(r.size())) r.resize(std::max(col + 1, ColCount()));
    return &r[col];
}

QString TVQ_StringGrid::Cells(int col, int row) const {
    const Cell* c = Find(col, row);
    return c ? c->text : QString();
}

// For changes made by the program: an editor open on this cell is updated too, and OnSetEditText
// is not called.
void TVQ_StringGrid::SetCells(int col, int row, const QString& text) {
    Cell* c = Make(col, row);
    if (!c) return;
    c->text = text;
    InvalidateCell(col, row);
    RefreshEditorOn(col, row, text);
}

QVariant TVQ_StringGrid::Objects(int col, int row) const {
    const Cell* c = Find(col, row);
    return c ? c->object : QVariant();
}

void TVQ_StringGrid::SetObjects(int col, int row, const QVariant& obj) {
    if (Cell* c = Make(col, row)) c->object = obj;
}

QStringList TVQ_StringGrid::Rows(int row) const {
    QStringList l;
    for (int c = 0; c < ColCount(); ++c)
        l << Cells(c, row);
    return l;
}

QStringList TVQ_StringGrid::Cols(int col) const {
    QStringList l;
    for (int r = 0; r < RowCount(); ++r)
        l << Cells(col, r);
    return l;
}

void TVQ_StringGrid::SetRows(int row, const QStringList& texts) {
    // Texts beyond the last column are dropped, and a short list leaves the remaining cells as
    // they were.
    const int n = std::min<int>(int(texts.size()), ColCount());
    for (int c = 0; c < n; ++c)
        SetCells(c, row, texts[c]);
}

void TVQ_StringGrid::SetCols(int col, const QStringList& texts) {
    const int n = std::min<int>(int(texts.size()), RowCount());
    for (int r = 0; r < n; ++r)
        SetCells(col, r, texts[r]);
}

void TVQ_StringGrid::DrawCell(QPainter& p, int col, int row, const QRect& rect,
                              GridDrawState state) {
    if (DefaultDrawing) {
        const Cell* c = Find(col, row);
        if (c && !c->text.isEmpty()) c->shown.Draw(p, rect, c->text, metrics_.For(p.font()));
    }
    // The handler draws after the text and so on top of it. With DefaultDrawing off, the text is
    // left to the handler as well.
    TVQDrawGrid::DrawCell(p, col, row, rect, state);
}

QString TVQ_StringGrid::GetEditText(int col, int row) {
    QString s = Cells(col, row);
    // The handler receives the stored text and may replace what the editor will show; the stored
    // cell is not changed by that.
    if (OnGetEditText) OnGetEditText(this, col, row, s);
    return s;
}

void TVQ_StringGrid::SetEditText(int col, int row, const QString& text) {
    // Stored before the handler is called, so that a handler reading Cells finds the new text. The
    // editor is not refreshed, since the text normally comes from it.
    if (Cell* c = Make(col, row)) c->text = text;
    InvalidateCell(col, row);
    TVQDrawGrid::SetEditText(col, row, text);
}

void TVQ_StringGrid::ColumnMoved(int from, int to) {
    for (auto& [row, cells] : data_) {
        // Stored rows may be shorter than the grid, so they are padded until both positions exist.
        // Moving 0 to 2 in a, b, c, d first leaves b, c, d, and inserting at 2 gives b, c, a, d.
        const int need = std::max(from, to) + 1;
        if (int(cells.size()) < need) cells.resize(need);
        Cell moved = std::move(cells[from]);
        cells.erase(cells.begin() + from);
        cells.insert(cells.begin() + to, std::move(moved));
    }
    TVQDrawGrid::ColumnMoved(from, to);
}

void TVQ_StringGrid::RowMoved(int from, int to) {
    // Map keys cannot be changed in place, so the rows move into a new map under shifted numbers,
    // by the rule MoveRow uses for the current row. Each old number maps to a different new one,
    // so no emplace is lost to a taken key.
    std::map<int, std::vector<Cell>> moved;
    for (auto& [row, cells] : data_) {
        int r = row;
        if (row == from)
            r = to;
        else if (from < to && row > from && row <= to)
            --r;
        else if (from > to && row >= to && row < from)
            ++r;
        moved.emplace(r, std::move(cells));
    }
    data_ = std::move(moved);
    TVQDrawGrid::RowMoved(from, to);
}

void TVQ_StringGrid::SizeChanged(int oldColCount, int oldRowCount) {
    // Cells beyond the new counts go, so that a later growth shows empty cells.
    if (RowCount() < oldRowCount) data_.erase(data_.lower_bound(RowCount()), data_.end());
    if (ColCount() < oldColCount)
        for (auto& [row, cells] : data_)
            if (int(cells.size()) > ColCount()) cells.resize(ColCount());
}

} // namespace vyn
