/*
 * Shows one kind of JLME record of the current project in a grid whose rows can be edited, marked
 * and handed to commands. ReadListRow fills the visible rows from the table; EditorToggled follows
 * the cell editor and sends a changed text through CommitField, which reloads the rows and decides
 * where the cursor goes. TSelectList holds the selected codes padded to 12 bytes; the "+" marks in
 * the rows mirror it and the commands work from it. The table's cursor and filter are shared with
 * the search windows, so the filter for kind_ is set again after they close.
 */
#include "resources/gui/jlmepanel.h"

#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include "boq/gui/codechangedlg.h"
#include "boq/gui/itemdialogs.h"
#include "boq/itemcopy.h"
#include "controls/colors.h"
#include "controls/fonts.h"
#include "controls/workgrid.h"
#include "core/codescheme.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/userconfig.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "panellayer/findexpr.h"
#include "panellayer/gui/findform.h"
#include "panellayer/gui/macrowindow.h"
#include "panellayer/gui/seldisplaywin.h"
#include "panellayer/macrocatalog.h"
#include "panellayer/mainglobals.h"
#include "panellayer/selection.h"
#include "panellayer/statusnotice.h"
#include "platform/cp949.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "resources/gui/jlmesubwin.h"
#include "resources/gui/pricecolswitchdlg.h"
#include "resources/pricedbport.h"
#include "resources/rescopy.h"
#include "xbase/table.h"

namespace vyn {

namespace {

// One entry per logical column, in column order. If JLmeColCount grew without a new entry here,
// the last slot would be zero-initialised without a compile error.
constexpr GridSlot kSlots[JLmeColCount] = {gcCode, gcU,      gcSCode,  gcName,   gcSize,
                                           gcUnit, gcPrice1, gcPrice2, gcPrice3, gcBigo};

const char* kNoSelection = "선택된 데이타가 없습니다.";
// Mode of the price-database windows writing the base data.
constexpr int kPriceDbJLme = 1;

} // namespace

TJLmePanel::TJLmePanel(QWidget* parent, int rows)
    : TFlatCodePanel(parent, FlatPanelKind{rows, JLmeCodeClass, "JLME", kSlots, int(JLmeCol::Code),
                                           false, false, false, false, true}) {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    BuildGrid(this, 17);
    grid_->setMinimumHeight(PanelGridHeight(*grid_)); // no row cut off at the bottom
    // Scrolling follows the record window's position, which scb_ shows; the grid's own bar would
    // know only the rows it holds.
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(grid_, 1);
    outer->addWidget(BuildSideBar(this, false));
}

TJLmePanel::~TJLmePanel() {
    // The shared copy source must not keep this panel's list.
    if (CopyInfo.SelectList == &TSelectList) CopyInfo = {};
}

void TJLmePanel::MousePressed(int col, int row, Qt::KeyboardModifiers mods) {
    if (row < 1 || row > window_->Rows()) return;
    // The mark column is fixed: a press there still moves the cursor.
    if (col == 0 && row != grid_->Row()) grid_->SetRow(row);
    // Shift is tested first, so a press with both Shift and Ctrl counts as a range selection.
    const char* gesture = (mods & Qt::ShiftModifier)     ? "SHIFTCLICK"
                          : (mods & Qt::ControlModifier) ? "CTRLCLICK"
                                                         : nullptr;
    if (!gesture) return;
    // Applied once the grid has put the cursor on the pressed row.
    QMetaObject::invokeMethod(
        this, [this, gesture] { SelectRows(gesture); }, Qt::QueuedConnection);
}

// ---- table and rows ----

TVynTable* TJLmePanel::Table() const {
    // Null while no project is open, so the result is dereferenced only after a check of the
    // project or the table.
    return XA_Vyn ? &XA_Vyn->Table(TblJlme) : nullptr;
}

// The order is set only for a reopened table, but the filter on each call, because kind_ decides
// which records belong to the view.
void TJLmePanel::OrderTable(TVynTable& t, bool reopened) {
    if (reopened) xbase::Ignore(t.Engine().SetOrder("CODE")); // a view order: nothing written
    SetJLmeFilter(t, kind_);
}

// Rebuilds one visible row from the record the list's cursor stands on; the caller has to position
// it first.
void TJLmePanel::ReadListRow(int row, TVynTable& list, bool, bool) {
    Row& r = rows_.at(size_t(row));
    const xbase::Table& d = list.Data();
    auto str = [&](const std::string& f) {
        // A field the table does not have gives an empty string instead of a read at a negative
        // index.
        const int i = d.FieldIndex(f);
        return i >= 0 ? d.GetString(i) : std::string();
    };
    // Columns count from 1, so one extra cell is allotted and index 0 stays empty.
    r.cells.assign(JLmeColCount + 1, {});
    const CodeSystemFields cs{str("F_CODE"), str("F_CODE1"), str("F_CODE2"), str("F_SCODE"),
                              str("F_SCODE1")};
    for (int c = 1; c <= JLmeColCount; ++c) {
        const std::string field = JLmeField(kind_, c);
        if (c == int(JLmeCol::U))
            r.cells[size_t(c)] = JLmeUMark(kind_, cs);
        else if (JLmeRole(c) == ResColRole::Price)
            r.cells[size_t(c)] = FormatNumMinDecimals(d.GetDouble(d.FieldIndex(field)), 0, 3);
        else
            r.cells[size_t(c)] = TrimRight(str(field));
    }
    r.code = TrimRight(cs.code);
    r.name = TrimRight(str("F_DES"));
    r.size = TrimRight(str("F_SIZE"));
    r.recNo = d.RecNo();
    // r.code is trimmed while the list holds padded codes, so a code such as "A1" must be brought
    // to 12 bytes before it can match.
    r.mark = ListContains(TSelectList, FitBytes(r.code, 12)) ? "+" : "";
}

void TJLmePanel::SetKind(JLmeKind kind) {
    // Stored even when the table is closed, so that OrderTable applies the new kind once it opens.
    kind_ = kind;
    if (!TableOpen()) return;
    TVynTable& t = *Table();
    xbase::Ignore(t.Engine().SetOrder("CODE")); // a view order: nothing written
    SetJLmeFilter(t, kind_);
    grid_->SetRow(1);
    OpenWindow(StartKey, false);
}

void TJLmePanel::RefreshRows() {
    ReloadFromTopRow();
}

// Besides answering, puts the table on the record of the cursor's row. False for a row without a
// record, a closed table or a failed move, so callers may read the table only after true.
bool TJLmePanel::CurrentRecord() {
    const int row = grid_->Row();
    if (!HasRecord(row) || !TableOpen()) return false;
    xbase::Table& d = Table()->Data();
    if (d.RecNo() != rows_[size_t(row)].recNo && !xbase::Done(d.Go(rows_[size_t(row)].recNo)))
        return false;
    return !d.Eof();
}

void TJLmePanel::ShowRowStatus() {
    // KeyPressed leaves keyReleased_ false during auto-repeat, so a held arrow key only notes that
    // a status is due and does not fetch each record it passes.
    if (!keyReleased_) {
        statusPending_ = true;
        return;
    }
    statusPending_ = false;
    const int row = grid_->Row();
    if (CurrentRecord()) {
        window_->SyncScrollPos(row);
        scb_->setSliderPosition(window_->ScrollPos());
    }
    if (OnSelectCol) OnSelectCol(grid_, grid_->Col(), row, !rowSelect_);
}

void TJLmePanel::RowPassing(int) {
    // Queued, so the status is taken after the grid has finished its current move.
    QMetaObject::invokeMethod(
        this, [this] { ShowRowStatus(); }, Qt::QueuedConnection);
}

void TJLmePanel::PanelHiding() {
    RememberStart(StartKey, JLmeCodeClass);
}

std::string TJLmePanel::RecentName(const FlatRow& cur) const {
    // A row without a record has no name to offer; the first visible row's name stands in for it.
    return cur.recNo ? cur.name : rows_[1].name;
}

void TJLmePanel::FireModeChg() {
    if (OnModeChg)
        OnModeChg(rowSelect_, !rowSelect_ && grid_->EditorMode(), int(TSelectList.items.size()));
}

void TJLmePanel::SelectionChanged() {
    grid_->viewport()->update();
    if (OnSelectionChanged) OnSelectionChanged(int(TSelectList.items.size()));
}

// ---- painting ----

void TJLmePanel::DrawDataCell(QPainter& p, int col, int row, const QRect& rect, unsigned st) {
    // Cells that are not prices return here without any painting of their own.
    if (JLmeRole(LogicalCol(col)) != ResColRole::Price) return;
    const QString raw = grid_->Cells(col, row).trimmed();
    if (raw.isEmpty()) return;
    // In row mode the whole cursor row counts as current, in cell mode only the cell under the
    // cursor.
    const bool current = row == grid_->Row() && (rowSelect_ || col == grid_->Col());
    p.fillRect(rect, (st & gdSelected) ? VynColor(clHighlight) : VynColor(clWindow));
    // Only the painted text is formatted anew; the cell keeps the string ReadListRow put there.
    const QString text = QString::fromLatin1(FormatNumMinDecimals(raw.toDouble(), 0, 0));
    QFont f(QStringLiteral(u"굴림"));
    f.setPointSize(9);
    p.setFont(f);
    p.setPen(current ? VynColor(clWindow) : VynColor(clWindowText));
    const QFontMetrics fm = p.fontMetrics();
    // Right-aligned with a gap of 3 pixels: with the right edge at 100 and a text 30 wide, drawing
    // starts at 67. drawText takes the baseline, hence the ascent added to the top.
    p.drawText(QPoint(rect.right() - 3 - fm.horizontalAdvance(text), rect.top() + 2 + fm.ascent()),
               text);
}

// ---- modes and editing ----

void TJLmePanel::ClearMarks() {
    // Noted before the base class runs, so listeners hear of a change only if something was
    // selected beforehand.
    const bool had = !TSelectList.items.empty();
    TFlatCodePanel::ClearMarks();
    if (had) SelectionChanged();
}

// Steps to a neighbouring column and back, so the grid goes through a column change although it
// ends where it began. From column 3 it goes to 4 and back; from the last column it steps left
// instead. The minimum of 1 keeps the cursor off the mark column.
void TJLmePanel::CellModeEntered() {
    const int c = std::max(1, grid_->Col());
    grid_->SetCol(c < grid_->ColCount() - 1 ? c + 1 : c - 1);
    grid_->SetCol(c);
}

void TJLmePanel::EditTextChanged(int col, int, const QString& text) {
    const std::string typed = Cp949FromQString(text);
    const EditFix fix = FixJLmeEditText(kind_, LogicalCol(col), typed, typed.size());
    // The editor is touched only when the rule altered the text, so ordinary typing keeps its own
    // caret.
    if (fix.changed) ReplaceEditText(fix.text, fix.caret);
}

// Writes one edited cell. True tells EditorToggled that the edit is finished and the cursor may
// move on; false makes it put the old text back.
bool TJLmePanel::CommitField(int gridCol, int row, const std::string& text) {
    if (row < 1 || row > window_->Rows() || !XA_Vyn) return false;
    const CommitResult r =
        CommitJLmeField(*XA_Vyn, kind_, LogicalCol(gridCol), rows_[size_t(row)].recNo, text);
    // A value here means the result has been dealt with and is the final answer; the cases below
    // handle what remains.
    if (const auto written = ReloadAfterCommit(r)) return *written;
    switch (r.action) {
    case CommitAction::Appended: {
        TVynTable& t = *Table();
        // The new record's place depends on its code, so it is looked up again. A miss gives 0,
        // which starts the window from the first record.
        const uint32_t rec = SeekExact(t, FitBytes(r.code, 12)) ? t.RecNo() : 0;
        grid_->SetRow(1);
        ReloadAt(rec);
        // The cursor went with the new row to the first row: the move after
        // the commit starts there, or the keys typed next would go back
        // into its code.
        MoveAfterCommit(gridCol, 1);
        return true;
    }
    case CommitAction::Refused:
        if (r.reopenEditor) {
            // A row without a record has no earlier value, so its cell goes back to empty.
            const std::string old = rows_[size_t(row)].recNo ? editOld_ : std::string();
            const std::string typed = r.keepTyped ? text : old;
            // Queued because this runs while the editor is still closing; by the time of the call
            // EditorToggled has put the old text back and finished.
            QMetaObject::invokeMethod(
                this,
                [this, gridCol, row, old, typed] {
                    // The typed text can go in only after ShowEditor, because EditorToggled writes
                    // editOld_ into the cell when the editor opens.
                    grid_->SetCellText(gridCol, row, old);
                    grid_->SetCol(gridCol);
                    grid_->SetRow(row);
                    grid_->ShowEditor();
                    // a refused price is corrected in place
                    if (typed != old && grid_->EditorMode())
                        grid_->SetCellText(gridCol, row, typed);
                },
                Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return false;
}

void TJLmePanel::MoveAfterCommit(int gridCol, int row) {
    // If the cursor has already left the cell, by a mouse press for instance, the user's choice of
    // cell stands.
    if (grid_->Col() != gridCol || grid_->Row() != row) return;
    MoveAfterEdit(gridCol, row);
    // The "U" mark never opens: the cursor passes it, or the key typed
    // next would open it and be lost.
    if (LogicalCol(grid_->Col()) == int(JLmeCol::U) && grid_->Row() == row)
        MoveAfterEdit(grid_->Col(), row);
    if (rows_[size_t(grid_->Row())].recNo != 0) ShowRowStatus();
}

void TJLmePanel::EditorToggled(bool shown) {
    if (rowSelect_) return;
    const int col = grid_->Col(), row = std::clamp(grid_->Row(), 0, window_->Rows());
    const int logical = LogicalCol(col);
    // Record number 0 marks a row that is not in the table yet.
    const bool added = rows_[size_t(row)].recNo == 0;
    const bool codeCell = logical == int(JLmeCol::Code);
    if (shown) {
        // A new row needs its code first, so its other cells do not open, and neither do the mark
        // and "U" columns. Leaving before BeginEdit means no edit is started for them.
        if (logical == 0 || logical == int(JLmeCol::U) || (added && !codeCell)) {
            grid_->HideEditor();
            QMetaObject::invokeMethod(
                this, [this, col, row] { MoveAfterCommit(col, row); }, Qt::QueuedConnection);
            return;
        }
        if (OnEditModeChange) OnEditModeChange(grid_, "JLME", true);
        BeginEdit(col, row);
        grid_->SetCellText(col, row, editOld_);
        // The input language the user chose for the column.
        switch (JLmeRole(logical)) {
        case ResColRole::Code:
            SetHangulInput(UserConfig.InputCode);
            break;
        case ResColRole::Des:
            SetHangulInput(UserConfig.InputDes);
            break;
        case ResColRole::Size:
            SetHangulInput(UserConfig.InputSize);
            break;
        case ResColRole::Unit:
            SetHangulInput(UserConfig.InputUnit);
            break;
        case ResColRole::Bigo:
            SetHangulInput(UserConfig.InputBigo);
            break;
        default:
            break;
        }
        FireModeChg();
        if (OnSetMenu) OnSetMenu(true);
        return;
    }
    if (OnEditModeChange) OnEditModeChange(grid_, "JLME", false);
    FireModeChg();
    int ecol = 0, erow = 0;
    std::string text;
    // The edited cell comes from EndEdit and not from the grid, whose cursor may have moved on by
    // now.
    if (EndEdit(ecol, erow, text)) {
        grid_->viewport()->update();
        grid_->setFocus();
        // What SettleEdit has settled needs nothing more. Otherwise an unchanged text moves on
        // without a write, a changed one moves on only after a successful commit, and a failed
        // commit restores the old text.
        const bool settled = SettleEdit(ecol, erow, text, added, codeCell);
        if (!settled && text == editOld_) {
            MoveAfterCommit(ecol, erow);
        } else if (!settled && CommitField(ecol, erow, text)) {
            MoveAfterCommit(ecol, erow);
            if (OnSelectCol) OnSelectCol(grid_, grid_->Col(), grid_->Row(), !rowSelect_);
        } else if (!settled) {
            grid_->SetCellText(ecol, erow, editOld_);
        }
    }
    // Reset however the edit ended, so a cancel cannot carry over into the next one.
    cancel_ = false;
    if (OnSetMenu) OnSetMenu(false);
}

// ---- keys ----

bool TJLmePanel::EditorKey(int key, Qt::KeyboardModifiers mods) {
    if ((mods & Qt::ControlModifier) && key == Qt::Key_F7) {
        ColumnMoveAfterEdit = !ColumnMoveAfterEdit;
        FireModeChg();
        return true;
    }
    if (TFlatCodePanel::EditorKey(key, mods)) return true;
    // Tested after the base class, which therefore has first claim on the key.
    if ((mods & Qt::AltModifier) && key == Qt::Key_Q && OnMunja) {
        OnMunja(grid_);
        return true;
    }
    return false;
}

TFlatCodePanel::KeyTake TJLmePanel::PanelKey(int key, Qt::KeyboardModifiers mods, int row) {
    // Ctrl is judged before Shift, so a combination of both is treated as a Ctrl key.
    if (mods & Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_F7:
            if (!rowSelect_) ColumnMoveAfterEdit = !ColumnMoveAfterEdit;
            FireModeChg();
            return KeyTake::Taken;
        case Qt::Key_F:
        case Qt::Key_Y:
        case Qt::Key_U:
        case Qt::Key_B:
        case Qt::Key_C:
        case Qt::Key_Home:
        case Qt::Key_End:
            return KeyTake::Continue;
        default:
            return KeyTake::Passed;
        }
    }
    if (mods & Qt::ShiftModifier) {
        switch (key) {
        case Qt::Key_Down:
        case Qt::Key_Up:
        case Qt::Key_PageDown:
        case Qt::Key_PageUp:
        case Qt::Key_Home:
        case Qt::Key_End:
            // Uses the row the cursor is on when the key arrives; the scroll at the window's edge
            // comes after it.
            SelectRows("SHIFTCLICK");
            return EdgeScroll(key, row) ? KeyTake::Taken : KeyTake::Passed;
        default:
            return KeyTake::Passed;
        }
    }
    switch (key) {
    case Qt::Key_F8:
        MoveProject();
        return KeyTake::Taken;
    case Qt::Key_Escape:
        // Esc works back in steps. In cell mode with two rows marked, the first press clears the
        // marks and returns to row mode, and the second leaves the panel.
        if (rowSelect_ && TSelectList.items.empty()) {
            if (OnExitClick) OnExitClick();
            return KeyTake::Taken;
        }
        ClearSelection();
        if (!rowSelect_) ToggleMode();
        grid_->viewport()->update();
        return KeyTake::Taken;
    case Qt::Key_Space:
        // Toggles the row and steps down, so repeated presses mark a run of rows.
        SelectRows("SPACE");
        MoveDown(row);
        return KeyTake::Taken;
    default:
        return KeyTake::Continue;
    }
}

void TJLmePanel::KeyPressed(const QKeyEvent& e) {
    // Auto-repeat events count as a key still held, which makes ShowRowStatus wait.
    keyReleased_ = !e.isAutoRepeat();
}

void TJLmePanel::PanelEntered() {
    if (OnPanelEnter) OnPanelEnter(Slot(), JLmeCodeClass);
    FireModeChg();
}

// ---- drag ----

bool TJLmePanel::AcceptsDrop(const QMimeData& mime) {
    const QList<QByteArray> parts = mime.data(QString::fromLatin1(BoqMimeGridRows)).split('\n');
    // The payload must have three parts separated by newlines, with the class number second; a
    // second part that is not a number reads as 0.
    return parts.size() == 3 && parts[1].toInt() == JLmeCodeClass;
}

void TJLmePanel::Dropped(QDropEvent& e) {
    e.ignore(); // a drop here does nothing
}

// ---- selection ----

void TJLmePanel::ClearSelection() {
    TSelectList.items.clear();
    // The marks are copies held in the rows, so emptying the list alone would leave the "+" signs
    // on display.
    for (Row& r : rows_)
        r.mark.clear();
    SelectionChanged();
    FireModeChg();
}

void TJLmePanel::SelectRows(const std::string& gesture) {
    const int row = grid_->Row();
    // Selecting belongs to row mode and needs a row with a record; a new, unsaved row has no code
    // in the table.
    if (!rowSelect_ || row < 1 || row > window_->Rows() || rows_[size_t(row)].recNo == 0 ||
        !TableOpen())
        return;
    if (CompareMode) {
        TSelectList.items.clear();
        return;
    }
    const std::string key = FitBytes(rows_[size_t(row)].code, 12);
    auto& items = TSelectList.items;
    if (gesture == "SHIFTCLICK") {
        // The range may have become shorter, so the old marks go and are set again from the
        // finished list.
        for (Row& r : rows_)
            r.mark.clear();
        if (items.empty()) {
            ListEdit(TSelectList, "ADD", key);
        } else {
            const std::string anchor = items.front();
            // The list's first code is one end of the range and the cursor's row the other, in
            // either direction: anchor "C" with key "A" gives lo "A" and hi "C".
            const std::string lo = std::min(anchor, key), hi = std::max(anchor, key);
            TVynTable& t = *Table();
            // The walk below moves the table's cursor, so the record is kept and restored at the
            // end.
            const uint32_t here = t.RecNo();
            items.clear();
            SeekSoft(t, lo);
            for (; !t.Eof(); t.Skip(1)) {
                const std::string c = FitBytes(t.Data().GetString("F_CODE"), 12);
                // Stopping at the first code beyond hi relies on the table being in code order.
                if (c > hi) break;
                items.push_back(c);
            }
            TSelectList.sorted = false;
            ListEdit(TSelectList, "ADD", anchor); // sorts; the anchor stays first
            t.Go(here);
        }
        for (int r = 1; r <= window_->Rows(); ++r)
            if (rows_[size_t(r)].recNo &&
                ListContains(TSelectList, FitBytes(rows_[size_t(r)].code, 12)))
                rows_[size_t(r)].mark = "+";
    } else {
        if (ListContains(TSelectList, key)) {
            ListEdit(TSelectList, "DEL", key);
            rows_[size_t(row)].mark.clear();
        } else {
            ListEdit(TSelectList, "ADD", key);
            rows_[size_t(row)].mark = "+";
        }
    }
    SelectionChanged();
    FireModeChg();
}

// ---- commands ----

bool TJLmePanel::HasSelection() const {
    // Gives the warning itself, so callers simply return on false.
    if (!TSelectList.items.empty()) return true;
    ShowMessage(MsgKind::Warning, kNoSelection, "경고");
    return false;
}

void TJLmePanel::DeleteRecord() {
    if (!XA_Vyn || !DeleteAllowed()) return;
    const int row = grid_->Row();
    const bool single = TSelectList.items.empty();
    if (single) {
        if (row < 1 || row > window_->Rows() || rows_[size_t(row)].recNo == 0) return;
        // The cursor's row is lent to the list so that one deletion path serves both cases; it is
        // taken out again below even if the deletion fails.
        TSelectList.items.push_back(FitBytes(rows_[size_t(row)].code, 12));
    }
    // The window restarts at the first visible row that stays, else just
    // before the first selected code.
    reloadRecNo_ = 0;
    bool stays = false;
    for (int r = 1; r <= window_->Rows() && !stays; ++r) {
        const Row& x = rows_[size_t(r)];
        if (x.recNo != 0 && !ListContains(TSelectList, FitBytes(x.code, 12))) {
            reloadRecNo_ = x.recNo;
            stays = true;
        }
    }
    if (!stays && TableOpen()) {
        TVynTable& t = *Table();
        SeekSoft(t, TSelectList.items.front());
        t.Skip(-1);
        // Stepping back past the first record leaves nothing to restart from, so 0 asks for the
        // start of the table.
        reloadRecNo_ = t.Bof() ? 0 : t.RecNo();
        grid_->SetRow(1);
    }
    int deleted = 0;
    const bool done = DeleteSelectedJLme(*XA_Vyn, TSelectList, deleted);
    // A failed run over a real selection keeps the list, so the user still sees what was chosen.
    if (done || single) {
        TSelectList.items.clear();
        for (Row& r : rows_)
            r.mark.clear();
        SelectionChanged();
    }
    // A run refused part way (told already) still shows the rows it deleted.
    if (done || deleted > 0) ReloadWindow();
    if (done) ShowDeleteCount(deleted);
}

void TJLmePanel::SelfCopy() {
    // With rows selected the button is off, and so is its key.
    if (!TSelectList.items.empty()) return;
    // CurrentRecord is called for its effect too: it puts the table on the row before the copy
    // dialog opens.
    if (!CurrentRecord() || !XA_Vyn) {
        ShowMessage(MsgKind::Warning, kNoSelection, "경고");
        return;
    }
    if (ShowSelfCopy(*XA_Vyn, JLmeCodeClass, "JLME", window())) {
        grid_->SetRow(1);
        RefreshRows();
    }
}

void TJLmePanel::PullFromProject() {
    if (!XA_Vyn) return;
    OpenJLmePull(XA_Vyn->Code, kind_, window());
    RefreshRows();
}

void TJLmePanel::ChangeCode() {
    if (!HasSelection() || !XA_Vyn) return;
    if (!ShowCodeChange(*XA_Vyn, TSelectList, JLmeCodeClass, window())) return;
    // The list still holds the codes from before the change, so it is emptied before the rows are
    // read and their marks matched against it.
    ClearSelection();
    RefreshRows();
}

void TJLmePanel::BulkUpdate() {
    if (!HasSelection() || !XA_Vyn) return;
    if (RunBulkUpdateJLme(*XA_Vyn, TSelectList, JLmeKindOf(kind_).name)) RefreshRows();
}

void TJLmePanel::CallPriceDb() {
    // An empty selection is no obstacle here, unlike in the bulk update and price copy, which ask
    // HasSelection first.
    if (!XA_Vyn) return;
    switch (kind_) {
    case JLmeKind::Labour:
        // The labour window starts again from the first record.
        if (RunLabourDb(*XA_Vyn, TSelectList, kPriceDbJLme)) {
            grid_->SetRow(1);
            ReloadAt(0);
        }
        break;
    case JLmeKind::Material:
        if (RunMaterialDb(*XA_Vyn, TSelectList, kPriceDbJLme)) RefreshRows();
        break;
    case JLmeKind::Expense:
        if (RunFacilityCodes(*XA_Vyn, TSelectList, TblJlme)) RefreshRows();
        break;
    }
}

void TJLmePanel::CopyUnitPrice() {
    if (!HasSelection() || !XA_Vyn) return;
    if (RunPriceSwitch(window(), *XA_Vyn, TSelectList, JLmeKindOf(kind_).name, true,
                       JLmeKindOf(kind_).priceCopyCaption)) {
        ClearSelection();
        RefreshRows();
    }
}

void TJLmePanel::FindCode() {
    if (!XA_Vyn) return;
    std::vector<std::string> found;
    // The search window reports through this global, which points at a local vector; it must be
    // cleared before the function returns.
    FindKeyList = &found;
    FindDone = false;
    {
        TFm_Find f(window());
        if (f.InitFind(JLmeKindOf(kind_).findKind, XA_Vyn)) f.exec();
    }
    FindKeyList = nullptr;
    // Set before FindDone is looked at, so a cancelled search also gets the panel's filter back.
    if (TableOpen()) SetJLmeFilter(*Table(), kind_);
    if (!FindDone) return;
    grid_->SetRow(1);
    ReloadAt(FindRecNo);
    size_t added = 0;
    for (const std::string& code : found) {
        const std::string key = FitBytes(Trim(code), 12);
        // The key is padded, so it has to be trimmed to recognise a blank code. Codes already
        // selected are skipped and keep a single entry.
        if (Trim(key).empty() || ListContains(TSelectList, key)) continue;
        ListEdit(TSelectList, "ADD", key);
        ++added;
    }
    SelectionChanged();
    // ReloadAt read the rows before the found codes joined the list, so their marks need a second
    // read.
    if (added) ReloadWindow();
}

void TJLmePanel::SelectByCondition() {
    if (!rowSelect_ || !XA_Vyn) return;
    std::vector<std::string> list;
    SelProject = XA_Vyn;
    SelKind = "JLME";
    // Points at a local vector, as in FindCode, and is cleared as soon as the window has closed.
    SelCodeList = &list;
    SelDone = false;
    {
        TFM_SelDisplay d(window());
        d.exec();
    }
    SelCodeList = nullptr;
    if (TableOpen()) SetJLmeFilter(*Table(), kind_);
    if (SelDone) {
        // The chosen codes replace the selection, whereas FindCode adds to it.
        TSelectList.items.clear();
        for (const std::string& c : list)
            TSelectList.items.push_back(FitBytes(Trim(c), 12));
        // Appending ignores the sort order, so the flag is dropped; the lookup that follows is
        // made for its sorting and its result is not used.
        TSelectList.sorted = false;
        ListContains(TSelectList, ""); // sorts
        RefreshRows();
    }
    SelectionChanged();
}

void TJLmePanel::RunMacro() {
    if (TSelectList.items.empty()) {
        ShowMessage(MsgKind::Warning, "레코드가 선택되어있지 않습니다.", "매크로오류");
        return;
    }
    std::vector<std::string> lines;
    const std::string text = LoadMacroText();
    size_t from = 0;
    // Accepts both line endings and keeps blank lines in between, while a final newline adds no
    // empty line: "a\r\n\nb\n" gives "a", "" and "b".
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(from, end - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        from = end + 1;
    }
    OpenMacroWindow(lines, XA_Vyn, TSelectList, JLmeCodeClass);
    RefreshRows();
}

void TJLmePanel::CopySelection() {
    if (!XA_Vyn) return;
    CopyInfo.Proj = XA_Vyn;
    // Hands out the address of the live list, not a copy, so later changes to the selection show
    // through; the destructor withdraws it.
    CopyInfo.SelectList = &TSelectList;
    CopyInfo.Grid = grid_;
    CopyInfo.nClass = JLmeCodeClass;
    CopyInfo.TableName = TSelectList.items.empty() ? "" : "JLME";
}

void TJLmePanel::MoveProject() {
    const int slot = Slot();
    int to = slot;
    for (int i = 1; i <= 7; ++i) {
        // Tries the slots after this one, wrapping from 7 to 1, and comes to its own last. From
        // slot 6, i = 1 gives 7, i = 2 gives 1 and i = 7 gives 6 again.
        const int s = (slot + i - 1) % 7 + 1;
        if (TProjInfo* p = ProjSlot(s); p && !Trim(p->Code).empty()) {
            to = s;
            break;
        }
    }
    const int row = std::clamp(grid_->Row(), 1, window_->Rows());
    // If no other slot holds a project with a code, to ends up equal to slot and the key does
    // nothing.
    if (to != slot && OnHistory)
        OnHistory(to, JLmeCodeClass, PadCode(rows_[size_t(row)].code), row);
}

} // namespace vyn
