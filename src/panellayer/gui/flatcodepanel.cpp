/*
 * Shows the records of a table through a fixed number of grid rows and turns keys, mouse, scroll
 * bar, cell edits and drags into moves or changes of that window. TRowWindow works out which
 * records are in view, rows_ holds them, and PushRows copies them to the grid and sets the scroll
 * bar. BuildGrid and BuildSideBar must both have run before OpenWindow, since filling the window
 * uses both widgets. pushing_ silences the selection events the panel causes itself. keyReleased_
 * tells a settled row from one passed while a key is held, which puts off the slower status work.
 */
#include "panellayer/gui/flatcodepanel.h"

#include <QDrag>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "controls/colors.h"
#include "controls/workgrid.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "panellayer/gui/gridtitle.h"
#include "panellayer/mainglobals.h"
#include "panellayer/selection.h"
#include "platform/cp949.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "xbase/table.h"

namespace vyn {

namespace {

// The row window's scroll bar, repainted only when its handle moves and
// then only where it was and where it is: paging moves the position on
// every page by about a pixel. At either end the whole bar repaints (the
// arrows may show the end).
class TRowScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    // The previous handle and value are saved before being replaced, because the repaint needs
    // both places. With a range of 0 to 100, a step from 40 to 41 repaints the handle area at
    // most, and nothing if the rectangle is the same. A step from 0 to 1 leaves an end and takes
    // the full path.
    void sliderChange(SliderChange change) override {
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        const QRect handle =
            style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
        const bool atEnd = value() == minimum() || value() == maximum();
        const bool wasAtEnd = shownValue_ == minimum() || shownValue_ == maximum();
        const QRect was = handle_;
        handle_ = handle;
        shownValue_ = value();
        if (change == SliderValueChange && !isSliderDown() && !was.isNull() && !atEnd &&
            !wasAtEnd) {
            // The style draws the handle's frame a pixel beyond its rectangle.
            if (handle != was) update(handle.united(was).adjusted(-2, -2, 2, 2));
            return;
        }
        QScrollBar::sliderChange(change);
    }
    // After a resize the old rectangle no longer matches the screen. A null one sends the next
    // value change down the full repaint path.
    void resizeEvent(QResizeEvent* e) override {
        handle_ = QRect();
        QScrollBar::resizeEvent(e);
    }

private:
    // The handle and value as of the last sliderChange, kept so the next one can tell where the
    // handle was.
    QRect handle_;
    int shownValue_ = 0;
};

// The payload is three parts split by line feeds, with the code class in the middle: "X\n3\n1"
// gives 3. A missing format yields empty data, which splits into one part and is refused.
// codeClass means something only when the answer is true.
bool IsGridRows(const QMimeData& mime, int& codeClass) {
    const QList<QByteArray> parts = mime.data(QString::fromLatin1(BoqMimeGridRows)).split('\n');
    if (parts.size() != 3) return false;
    bool ok = false;
    codeClass = parts[1].toInt(&ok);
    return ok;
}

} // namespace

TFlatCodePanel::TFlatCodePanel(QWidget* parent, const FlatPanelKind& kind)
    : QWidget(parent), flat_(kind) {
    // A row count of zero or less falls back to CodeRowLast. rows_ gets two entries more than the
    // window has rows, so grid row numbers index it directly: 20 rows give indexes 0 to 21, with
    // records in 1 to 20. It is sized before the window is made, since the window is handed this
    // panel.
    RowWindowKind k;
    k.rows = kind.rows > 0 ? kind.rows : CodeRowLast;
    k.pastEnd = PastEndRule::ShowLast;
    k.missingKey = MissingKeyRule::FirstRecord;
    rows_.resize(size_t(k.rows + 2));
    window_ = std::make_unique<TRowWindow>(k, *this, noExpanded_);
}

TFlatCodePanel::~TFlatCodePanel() = default;

// ---- building ----

TVynGrid* TFlatCodePanel::BuildGrid(QWidget* parent, int gridKind) {
    grid_ = new TVynGrid(parent);
    // The grid paints its whole client area: nothing beneath it needs painting.
    grid_->viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    SetupPanelGrid(*grid_, gridKind, window_->Rows());
    grid_->OnDrawCell = [this](TVqCustomGrid*, QPainter& p, int col, int row, const QRect& r,
                               GridDrawState st) { DrawCell(p, col, row, r, st); };
    grid_->OnVqSelectRow = [this](TVynGrid*, int, int row) { RowSelected(row); };
    // In cell mode a column move can also count as selecting the row; in row mode it is ignored.
    if (flat_.selectOnColMove)
        grid_->OnVqSelectCol = [this](TVynGrid*, int, int row) {
            if (!rowSelect_) RowSelected(row);
        };
    // A key that GridKey takes is handed back as 0, which marks it as used.
    grid_->OnKeyDown = [this](TVqCustomGrid*, int& key, Qt::KeyboardModifiers mods) {
        if (flat_.keyDownHolds) keyReleased_ = false;
        if (GridKey(key, mods)) key = 0;
    };
    grid_->OnEditModeCh = [this](TVqCustomGrid*, bool shown) { EditorToggled(shown); };
    grid_->OnSetEditText = [this](TVqCustomGrid*, int col, int row, const QString& text) {
        EditTextChanged(col, row, text);
    };
    grid_->OnMouseDown = [this](TVqCustomGrid*, Qt::MouseButton, Qt::KeyboardModifiers mods, int x,
                                int y) {
        int col = -1, row = -1;
        grid_->MouseToCell(x, y, col, row);
        pressAt_ = {x, y};
        // A drag can start only from the marker column of a marked record. HasRecord comes first
        // because it checks the range: MouseToCell may leave row at -1, which must not index
        // rows_.
        dragArmed_ = col == 0 && HasRecord(row) && rows_[size_t(row)].mark == "+";
        MousePressed(col, row, mods);
    };
    // Focus and key events arrive at the grid itself, mouse and drag events at its viewport, so
    // both are watched.
    grid_->installEventFilter(this);
    grid_->viewport()->installEventFilter(this);
    grid_->viewport()->setAcceptDrops(true);
    return grid_;
}

QWidget* BuildRowSideBar(QWidget* parent, QToolButton** exit, QScrollBar** bar) {
    // A null exit means no close button, and the bar then fills the column. The button and bar
    // refuse focus so that using them leaves the keyboard with the grid. The range stays 0 to 0
    // until PushRows sets it.
    auto* side = new QWidget(parent);
    side->setFixedWidth(16);
    auto* sl = new QVBoxLayout(side);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(0);
    if (exit) {
        auto* b = new QToolButton(side);
        b->setText(QStringLiteral("X"));
        QFont bold = b->font();
        bold.setBold(true);
        b->setFont(bold);
        b->setToolTip(QString::fromUtf16(u"창닫기"));
        b->setFixedSize(16, 20);
        b->setFocusPolicy(Qt::NoFocus);
        sl->addWidget(b);
        *exit = b;
    }
    auto* s = new TRowScrollBar(Qt::Vertical, side);
    s->setFixedWidth(15);
    s->setFocusPolicy(Qt::NoFocus);
    s->setRange(0, 0);
    sl->addWidget(s, 1);
    *bar = s;
    return side;
}

// Actions without a counterpart answer false and leave code unset, so callers must test the answer
// before using it.
bool SliderScrollCode(int action, ScrollCode& code) {
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        code = ScrollCode::LineUp;
        return true;
    case QAbstractSlider::SliderSingleStepAdd:
        code = ScrollCode::LineDown;
        return true;
    case QAbstractSlider::SliderPageStepSub:
        code = ScrollCode::PageUp;
        return true;
    case QAbstractSlider::SliderPageStepAdd:
        code = ScrollCode::PageDown;
        return true;
    case QAbstractSlider::SliderMove:
        code = ScrollCode::Track;
        return true;
    default:
        return false;
    }
}

QWidget* TFlatCodePanel::BuildSideBar(QWidget* parent, bool exitButton) {
    QWidget* side = BuildRowSideBar(parent, exitButton ? &exit_ : nullptr, &scb_);
    scb_->installEventFilter(this);
    // Line and page steps scroll the window at the grid's row, a held thumb
    // only tracks, the released thumb moves the window to its position;
    // nothing while the cell editor is open in cell mode.
    connect(scb_, &QScrollBar::actionTriggered, this, [this](int a) {
        ScrollCode code;
        if ((!rowSelect_ && grid_->EditorMode()) || !SliderScrollCode(a, code)) return;
        // The window keeps its own cursor row, and the grid may have moved since the last fill, so
        // the two are matched before each scroll.
        window_->SetCursor(grid_->Row());
        if (code == ScrollCode::Track)
            window_->Scroll(code);
        else
            AfterMove(window_->Scroll(code));
    });
    connect(scb_, &QScrollBar::sliderReleased, this, [this] {
        window_->SetCursor(grid_->Row());
        AfterMove(window_->Scroll(ScrollCode::EndScroll, scb_->sliderPosition()));
    });
    return side;
}

// ---- rows ----

void TFlatCodePanel::BlankRow(int row) {
    // at() throws on a row outside rows_ instead of writing past its end.
    rows_.at(size_t(row)) = FlatRow{};
}

// This copies, so the source row keeps its content until it is overwritten or blanked. When
// shifting several rows, the order of the calls decides whether data survives.
void TFlatCodePanel::MoveRow(int dst, int src) {
    rows_.at(size_t(dst)) = rows_.at(size_t(src));
}

// Maps a column number counted from 1 in flat_.columns to its present place in the grid, or -1
// when it is out of range or hidden; 3 reads entry 2. Ask each time, because the user can move
// columns.
int TFlatCodePanel::GridCol(int logical) const {
    const std::span<const GridSlot> cols = flat_.columns;
    if (logical < 1 || size_t(logical) > cols.size()) return -1;
    const GridSlot s = cols[size_t(logical - 1)];
    return grid_->ColShown(s) ? grid_->ColIndex(s) : -1;
}

// The reverse of GridCol, but it answers 0, not -1, when no shown column sits at that place.
int TFlatCodePanel::LogicalCol(int gridCol) const {
    const std::span<const GridSlot> cols = flat_.columns;
    for (size_t i = 0; i < cols.size(); ++i)
        if (grid_->ColShown(cols[i]) && grid_->ColIndex(cols[i]) == gridCol) return int(i) + 1;
    return 0;
}

bool TFlatCodePanel::TableOpen() const {
    TVynTable* t = Table();
    return t && t->Active();
}

// Uses the slot where this panel's project is open and falls back to the current project number
// when there is no project or it is not open.
int TFlatCodePanel::Slot() const {
    const TProjInfo* p = Project();
    const int s = p ? FindOpenProject(p->Code) : 0;
    return s > 0 ? s : XProj_No;
}

// The range test comes before the lookup, so any row number may be passed in, including -1 and the
// title row.
bool TFlatCodePanel::HasRecord(int row) const {
    return row >= 1 && row <= window_->Rows() && rows_[size_t(row)].recNo != 0;
}

void TFlatCodePanel::PushRows() {
    // Filling the grid and setting its row can raise selection events; RowSelected drops them
    // while this is set. Painting is held back so the rows appear together.
    pushing_ = true;
    QWidget* view = grid_->viewport();
    view->setUpdatesEnabled(false);
    const int columns = int(flat_.columns.size());
    for (int r = 1; r <= window_->Rows(); ++r) {
        const std::vector<std::string>& cells = rows_[size_t(r)].cells;
        for (int c = 1; c <= columns; ++c) {
            const int g = GridCol(c);
            if (g < 0) continue;
            // cells is numbered like the logical columns, from 1. A row with too few cells writes
            // empty text, which clears what an earlier record left there.
            grid_->SetCells(
                g, r, size_t(c) < cells.size() ? QStringFromCp949(cells[size_t(c)]) : QString());
        }
    }
    view->setUpdatesEnabled(true);
    // The range goes first because the slider limits its position to it. The position is left
    // alone while tracking, so the thumb is not pulled from under the mouse.
    scb_->setRange(0, window_->ScrollMax());
    if (!window_->Tracking()) scb_->setSliderPosition(window_->ScrollPos());
    if (grid_->Row() != window_->Cursor()) grid_->SetRow(window_->Cursor());
    pushing_ = false;
    view->update();
}

// Brings the table to the record shown in the row. A blank row or closed table answers false and
// leaves the table where it was. Go is skipped when the record is already current.
bool TFlatCodePanel::SyncRow(int row) {
    if (!HasRecord(row) || !TableOpen()) return false;
    TVynTable& t = *Table();
    if (t.RecNo() != rows_[size_t(row)].recNo) t.Go(rows_[size_t(row)].recNo);
    window_->SyncScrollPos(row);
    scb_->setSliderPosition(window_->ScrollPos());
    return true;
}

void TFlatCodePanel::AfterMove(bool show) {
    PushRows();
    if (show) ShowRowStatus();
}

void TFlatCodePanel::RowSelected(int row) {
    // The work is queued so that it runs after the event that moved the row has finished. With no
    // key held the row counts as settled; otherwise it is only being passed.
    if (pushing_) return;
    if (keyReleased_)
        QMetaObject::invokeMethod(
            this, [this] { RowShown(); }, Qt::QueuedConnection);
    else
        RowPassing(row);
}

// The queued call reads the grid's row when it runs, not when it was posted, so calls piled up by
// fast movement sync to the latest row. statusPending_ leaves the status work to KeyReleased.
void TFlatCodePanel::RowPassing(int) {
    statusPending_ = true;
    QMetaObject::invokeMethod(
        this, [this] { SyncRow(grid_->Row()); }, Qt::QueuedConnection);
}

// ---- opening and reloading ----

void TFlatCodePanel::OpenWindow(const std::string& startKey, bool exact) {
    // Table() must answer an open table here, as nothing checks it. The table has to stand on the
    // wanted record before FillRows reads from it.
    TVynTable& t = *Table();
    window_->SetTables(&t, nullptr);
    window_->Recount();
    window_->SetCursor(1);
    // An exact start must find the very code, trailing blanks aside, or the window opens at the
    // top. Otherwise the record the soft seek lands on will do: asking for A100 may open at A101.
    if (exact) {
        if (!SeekSoft(t, startKey) ||
            TrimRight(t.Data().GetString(t.Data().FieldIndex("F_CODE"))) != TrimRight(startKey))
            t.GoTop();
    } else if (!SeekSoft(t, FitBytes(Trim(startKey), 12)) || t.Eof()) {
        t.GoTop();
    }
    window_->FillRows(1);
    PushRows();
    grid_->setFocus();
    ShowRowStatus();
    FireModeChg();
}

// CompareMode is off during the jump and put back on the closed-table path too. A row below 1
// becomes 1. If the key is not reached, the grid is not refilled.
void TFlatCodePanel::GotoWindowKey(const std::string& key, int row, bool strict) {
    const bool compare = CompareMode;
    CompareMode = false;
    if (TableOpen()) {
        window_->SetTables(Table(), nullptr);
        if (window_->GotoKey(key, std::max(1, row), strict)) {
            PushRows();
            grid_->setFocus();
            ShowRowStatus();
        }
    }
    CompareMode = compare;
}

// Only a table that has just been reopened is given order 1; one that stayed open keeps the order
// it has.
void TFlatCodePanel::OrderTable(TVynTable& t, bool reopened) {
    if (reopened) t.SetOrder(1);
}

void TFlatCodePanel::ReloadWindow() {
    if (!TableOpen()) return;
    TVynTable& t = *Table();
    // While a key is held the table stays open.
    if (keyReleased_) t.Reopen();
    OrderTable(t, keyReleased_);
    window_->SetTables(&t, nullptr);
    window_->Recount();
    // Clamped because the grid's row could be the title row or lie past the window; row 0 becomes
    // 1.
    window_->SetCursor(std::clamp(grid_->Row(), 1, window_->Rows()));
    // The fill starts from the record ReloadAt stored last, so calling ReloadWindow directly
    // reuses that anchor.
    window_->FillFrom(RowSource::List, reloadRecNo_);
    PushRows();
    ShowRowStatus();
    Reloaded();
    if (rowSelect_) FireModeChg();
}

// Anchoring on the record in row 1 brings back the same page, and rebuilding rows_ from the table
// drops a blank row that was never stored.
void TFlatCodePanel::ReloadFromTopRow() {
    ReloadAt(rows_[1].recNo);
}

void TFlatCodePanel::ReloadAt(uint32_t recNo) {
    reloadRecNo_ = recNo;
    ReloadWindow();
}

void TFlatCodePanel::RememberStart(std::string& startKey, int codeClass) {
    // The start key is the top row's code, or empty when the window shows nothing. The recent
    // entry takes the cursor row's code, falling back to the top's: with the cursor on a blank row
    // 5 it stores row 5 with the top code.
    const FlatRow& top = rows_[1];
    if (top.recNo == 0) {
        startKey.clear();
        return;
    }
    startKey = PadCode(top.code);
    const int row = std::clamp(grid_->Row(), 1, window_->Rows());
    const FlatRow& cur = rows_[size_t(row)];
    AddRecentEntry(codeClass, Slot(), row, PadCode(cur.recNo ? cur.code : top.code), 0,
                   RecentName(cur));
}

// ---- moves ----

void TFlatCodePanel::MoveDown(int row) {
    // Inside the window only the grid's row moves; from the last row the window scrolls by one
    // line instead.
    if (row < window_->Rows()) {
        grid_->SetRow(row + 1);
        return;
    }
    window_->SetCursor(row);
    AfterMove(window_->Scroll(ScrollCode::LineDown));
}

void TFlatCodePanel::EdgeMoved(ScrollCode, bool moved) {
    AfterMove(moved);
}

// Scrolls only when the key would leave the window. With 20 rows, Down on row 19 answers false and
// is left to the grid, while on row 20 it scrolls. The answer is true even if the scroll could not
// move, so the key is used up.
bool TFlatCodePanel::EdgeScroll(int key, int row) {
    ScrollCode code;
    if (key == Qt::Key_Up && row == 1)
        code = ScrollCode::LineUp;
    else if (key == Qt::Key_Down && row == window_->Rows())
        code = ScrollCode::LineDown;
    else if (key == Qt::Key_PageUp && row == 1)
        code = ScrollCode::PageUp;
    else if (key == Qt::Key_PageDown && row == window_->Rows())
        code = ScrollCode::PageDown;
    else
        return false;
    window_->SetCursor(row);
    EdgeMoved(code, window_->Scroll(code));
    return true;
}

bool TFlatCodePanel::JumpToEnd(int key, int row) {
    // Answers true though nothing moves, so the key goes no further. End on a blank row does
    // nothing.
    if (!TableOpen() || (key == Qt::Key_End && rows_[size_t(row)].recNo == 0)) return true;
    key == Qt::Key_Home ? Table()->GoTop() : Table()->GoBottom();
    window_->SetCursor(1);
    window_->FillRows(1);
    grid_->SetRow(1);
    AfterMove(true);
    return true;
}

// ---- keys ----

bool TFlatCodePanel::EditorKey(int key, Qt::KeyboardModifiers mods) {
    // cancel_ is set before the editor closes, because SettleEdit reads it to restore the old text
    // instead of going on to store the new one.
    if (key == Qt::Key_Escape && !rowSelect_) {
        cancel_ = true;
        grid_->HideEditor();
        return true;
    }
    if (mods & Qt::ControlModifier)
        for (const char* job : {"C", "V", "D", "X", "A"})
            if (key == job[0] && EditJobs()) {
                EditJobs()(job);
                return true;
            }
    return false;
}

bool TFlatCodePanel::CommandKey(int key, Qt::KeyboardModifiers mods) {
    if (mods & Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_F:
            FindCode();
            return true;
        case Qt::Key_Y:
            ChangeCode();
            return true;
        case Qt::Key_C:
            CopySelection();
            return true;
        case Qt::Key_D:
            // In row mode Ctrl+D falls to the second switch, which has no case for it, and so is
            // passed on.
            if (rowSelect_) break;
            DeleteRecord();
            return true;
        case Qt::Key_U:
        case Qt::Key_B:
            if (!flat_.priceKeys) break;
            key == Qt::Key_U ? BulkUpdate() : CallPriceDb();
            return true;
        default:
            break;
        }
    }
    switch (key) {
    case Qt::Key_F2:
        if (mods & (Qt::ControlModifier | Qt::AltModifier)) return false; // not a self copy
        SelfCopy();
        return true;
    case Qt::Key_Insert:
        AddRecord();
        return true;
    case Qt::Key_Delete:
        // In cell mode Delete is used up without deleting anything.
        if (rowSelect_) DeleteRecord();
        return true;
    default:
        return false;
    }
}

bool TFlatCodePanel::GridKey(int key, Qt::KeyboardModifiers mods) {
    // The order decides who wins a key: an open editor first, then the panel's own PanelKey, then
    // the shared commands, the Ctrl+Home and Ctrl+End jumps, and edge scrolling last. The row is
    // clamped so that later steps can index rows_ with it.
    if (grid_->EditorMode()) return EditorKey(key, mods);
    const int row = std::clamp(grid_->Row(), 1, window_->Rows());
    switch (PanelKey(key, mods, row)) {
    case KeyTake::Taken:
        return true;
    case KeyTake::Passed:
        return false;
    case KeyTake::Continue:
        break;
    }
    if (CommandKey(key, mods)) return true;
    if ((mods & Qt::ControlModifier) && (key == Qt::Key_Home || key == Qt::Key_End))
        return JumpToEnd(key, row);
    return EdgeScroll(key, row);
}

void TFlatCodePanel::KeyPressed(const QKeyEvent&) {
    keyReleased_ = false;
}

// Runs the status work put off by RowPassing. Holding Down across 30 rows syncs the table along
// the way but calls RowShown once here.
void TFlatCodePanel::KeyReleased(int, Qt::KeyboardModifiers) {
    keyReleased_ = true;
    if (!statusPending_) return;
    statusPending_ = false;
    RowShown();
}

// ---- modes ----

void TFlatCodePanel::ClearMarks() {
    // Marks live in two places, the key list and the visible rows, and must be cleared together or
    // the red markers would disagree with the selection.
    Keys().items.clear();
    for (FlatRow& r : rows_)
        r.mark.clear();
    grid_->viewport()->update();
}

void TFlatCodePanel::CellModeEntered() {
    if (grid_->Col() < 1) grid_->SetCol(1);
}

void TFlatCodePanel::ToggleRowSelect() {
    GridOptions o = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine |
                    goDrawFocusSelected | goColSizing | goColMoving | goThumbTracking;
    // Leaving row mode drops the marks. rowSelect_ is changed before FireModeChg so that listeners
    // see the new mode.
    if (rowSelect_) {
        grid_->SetOptions(o | goEditing | goTabs);
        rowSelect_ = false;
        ClearMarks();
        CellModeEntered();
    } else {
        grid_->SetOptions(o | goRowSelect);
        rowSelect_ = true;
    }
    FireModeChg();
}

bool TFlatCodePanel::DeleteAllowed() const {
    if (rowSelect_) return true;
    ShowMessage(MsgKind::Information, CellModeDeleteText);
    return false;
}

// Both failures have shown their message by the time null is returned, so the caller only has to
// stop.
TProjInfo* TFlatCodePanel::CopiedFrom(const std::string& projectCode, bool copied) {
    if (!copied) {
        ShowMessage(MsgKind::Warning, "선택된 데이타가 없습니다.");
        return nullptr;
    }
    const int slot = FindOpenProject(projectCode);
    TProjInfo* from = slot > 0 ? ProjSlot(slot) : nullptr;
    if (!from) ShowMessage(MsgKind::Warning, "복사한 프로젝트가 닫혀 있습니다.");
    return from;
}

void TFlatCodePanel::EditCell() {
    // From row mode the first call just switches to cell mode; the editor opens on the next one.
    if (rowSelect_) {
        ToggleRowSelect();
        return;
    }
    grid_->ShowEditor();
}

void TFlatCodePanel::AddBlankRow() {
    ColumnMoveAfterEdit = true;
    if (rowSelect_) ToggleRowSelect();
    int row = std::clamp(grid_->Row(), 1, window_->Rows());
    const int last = window_->Rows();
    // A blank current row is reused. Otherwise a row opens beneath the cursor: with 20 rows and
    // the cursor on 5, rows 6 to 19 move to 7 to 20 and row 6 is blanked. On row 20, rows 2 to 20
    // move up to 1 to 19 and row 20 is blanked. Each loop runs so that a row is copied before it
    // is overwritten.
    if (rows_[size_t(row)].recNo != 0) {
        pushing_ = true;
        if (row == last) {
            for (int r = 1; r < last; ++r)
                MoveRow(r, r + 1);
        } else {
            for (int r = last - 1; r > row; --r)
                MoveRow(r + 1, r);
            ++row;
        }
        BlankRow(row);
        PushRows();
        // PushRows has just lowered the flag, so it is raised again to keep SetRow from counting
        // as a selection of the new row.
        pushing_ = true;
        grid_->SetRow(row);
        pushing_ = false;
    }
    grid_->SetCol(GridCol(flat_.codeColumn));
    grid_->ShowEditor();
}

// ---- the cell editor ----

void TFlatCodePanel::BeginEdit(int col, int row) {
    editCol_ = col;
    editRow_ = row;
    editOld_ = TrimRight(grid_->CellText(col, row));
}

bool TFlatCodePanel::EndEdit(int& col, int& row, std::string& text) {
    // editRow_ 0 means no edit is open. It is reset here, so a second call for the same edit
    // answers false and the text is not handed out twice.
    if (editRow_ == 0) return false;
    col = editCol_;
    row = editRow_;
    editRow_ = 0;
    text = TrimRight(grid_->CellText(col, row));
    return true;
}

bool TFlatCodePanel::SettleEdit(int col, int row, const std::string& text, bool added,
                                bool codeCell) {
    // True means the edit is finished and there is nothing to store; false leaves the storing to
    // the caller. cancel_ is reset at once so it cannot spill into the next edit. On an added row,
    // giving up the code cell gives up the row, so the window is reloaded.
    if (cancel_) {
        cancel_ = false;
        if (added && codeCell)
            ReloadFromTopRow();
        else
            grid_->SetCellText(col, row, editOld_);
        return true;
    }
    if (added && codeCell && Trim(text).empty()) {
        ShowMessage(MsgKind::Warning, "코드를 입력해야 합니다.\r   취소 되었습니다.");
        ReloadFromTopRow();
        return true;
    }
    return false;
}

void TFlatCodePanel::ReplaceEditText(const std::string& text, size_t caret) {
    QLineEdit* ed = grid_->InplaceEditor();
    if (!ed) return;
    // The cell keeps what the editor shows: the commit reads the cell.
    grid_->SetCellText(grid_->Col(), grid_->Row(), text);
    ed->setText(QStringFromCp949(text));
    // caret counts CP949 bytes while the editor counts characters, so the text before it is
    // converted and measured: one two-byte Hangul letter plus A puts byte 3 at position 2. It must
    // not split a two-byte letter.
    ed->setCursorPosition(int(QStringFromCp949(text.substr(0, caret)).size()));
    ed->deselect();
}

void TFlatCodePanel::MoveAfterEdit(int col, int row) {
    // If the cursor has already left the edited cell, the user has chosen where to go and it is
    // not moved again. The range test also guards the rows_ lookup below.
    if (grid_->Col() != col || grid_->Row() != row || row < 1 || row > window_->Rows()) return;
    const bool codeTyped = !Trim(grid_->CellText(GridCol(flat_.codeColumn), row)).empty();
    const int lastCol = grid_->ColCount() - 1;
    if (rows_[size_t(row)].recNo == 0) {
        // An added row: the column advances once its code is typed.
        if (codeTyped) {
            if (col < lastCol) grid_->SetCol(col + 1);
        } else if (!ColumnMoveAfterEdit && row < window_->Rows()) {
            grid_->SetRow(row + 1);
        }
        return;
    }
    if (!ColumnMoveAfterEdit) {
        MoveDown(row);
        return;
    }
    // Columns here are grid positions, so the cursor follows the order on screen. With last column
    // 7, an edit at column 7 of row 3 goes on to column 1 of row 4; on the bottom row MoveDown
    // scrolls.
    if (col < lastCol) {
        grid_->SetCol(col + 1);
        return;
    }
    grid_->SetCol(1);
    MoveDown(row);
}

// ---- painting ----

void TFlatCodePanel::DrawCell(QPainter& p, int col, int row, const QRect& rect, unsigned st) {
    if (row == 0) {
        if (col == 0 && flat_.slotInCorner) {
            p.fillRect(rect.adjusted(1, 1, -1, -1), VynColor(grid_->FixedTopColor()));
            const int s = Slot();
            // The corner background is filled in any case, but a slot mark is drawn only for a
            // project in slots 1 to 7.
            if (Project() && s >= 1 && s <= 7) DrawSlotMark(p, rect, s);
            return;
        }
        DrawGridTitle(p, rect, grid_->Cells(col, 0), grid_->FixedTopColor(), flat_.navyTitleOnTeal,
                      TitlePlace::Top);
        return;
    }
    if (row > window_->Rows()) return;
    if (col == 0) {
        if (rows_[size_t(row)].mark == "+") p.fillRect(rect, VynColor(clRed));
        return;
    }
    DrawDataCell(p, col, row, rect, st);
}

// ---- events, drag and drop ----

bool TFlatCodePanel::eventFilter(QObject* o, QEvent* e) {
    if (o == grid_ || o == scb_) {
        if (e->type() == QEvent::FocusIn) {
            PanelEntered();
        } else if (o == grid_ && e->type() == QEvent::KeyPress) {
            KeyPressed(*static_cast<QKeyEvent*>(e));
        } else if (o == grid_ && e->type() == QEvent::KeyRelease) {
            const auto* k = static_cast<QKeyEvent*>(e);
            // A held key sends repeated releases as well; counting them would end the held state
            // on every repeat and run the status work each time.
            if (!k->isAutoRepeat()) KeyReleased(k->key(), k->modifiers());
        }
        return QWidget::eventFilter(o, e);
    }
    if (o != grid_->viewport()) return QWidget::eventFilter(o, e);
    switch (e->type()) {
    case QEvent::MouseMove: {
        const auto* move = static_cast<QMouseEvent*>(e);
        // Shift or Ctrl with the mouse does not start a drag. The pointer must also be over a
        // record and have moved far enough from the press for DragStarts to agree.
        if (!dragArmed_ || !(move->buttons() & Qt::LeftButton) ||
            (move->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
            break;
        const QPoint at = move->position().toPoint();
        int col = -1, row = -1;
        grid_->MouseToCell(at.x(), at.y(), col, row);
        if (!HasRecord(row) || !DragStarts(pressAt_.x(), pressAt_.y(), at.x(), at.y())) break;
        StartDrag();
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Drag enter and move events both derive from QDropEvent, so one cast serves. Qt delivers
        // the drop only if these were accepted.
        auto* d = static_cast<QDropEvent*>(e);
        if (d->mimeData() && DropAccepted(*d->mimeData()))
            d->acceptProposedAction();
        else
            d->ignore();
        return true;
    }
    case QEvent::Drop:
        Dropped(*static_cast<QDropEvent*>(e));
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(o, e);
}

// A project button is welcome on any panel of this kind, but grid rows only from the same code
// class: a panel of class 2 refuses rows of class 3.
bool TFlatCodePanel::DropAccepted(const QMimeData& mime) const {
    if (mime.hasFormat(QString::fromLatin1(BoqMimeProjectButton))) return true;
    int codeClass = 0;
    return IsGridRows(mime, codeClass) && codeClass == flat_.codeClass;
}

void TFlatCodePanel::StartDrag() {
    // Disarmed first, because exec runs its own event loop and a further mouse move must not start
    // a second drag.
    dragArmed_ = false;
    KeyList& keys = Keys();
    const std::string table = keys.items.empty() ? "" : flat_.tableMark;
    // DragInfo points at this panel's live key list, not a copy. With no keys selected the table
    // name is left empty.
    DragInfo = TDragInfo{Project(), &keys, table, grid_, flat_.codeClass};
    const QByteArray payload =
        QByteArray::fromStdString(GridRowsPayload(table, flat_.codeClass, Slot()));
    if (DragRunner) {
        QMimeData mime;
        mime.setData(QString::fromLatin1(BoqMimeGridRows), payload);
        DragRunner(mime);
    } else {
        auto* mime = new QMimeData;
        mime->setData(QString::fromLatin1(BoqMimeGridRows), payload);
        auto* drag = new QDrag(grid_);
        drag->setMimeData(mime);
        drag->exec(Qt::CopyAction);
    }
    // Reached once the drag has ended. The name is cleared only if DragInfo still refers to this
    // panel's keys, so a drag recorded meanwhile by another panel is left alone.
    if (DragInfo.SelectList == &keys) DragInfo.TableName.clear();
}

} // namespace vyn
