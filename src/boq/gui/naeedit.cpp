// The bill panel's editing: the in-place editor and the top edit line, the
// commit of a field and the cursor move after it, add, modify, the mode
// switch, expanding and collapsing, the double-click action and the key map.

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>

#include "boq/childopen.h"
#include "boq/fieldentry.h"
#include "boq/gui/naepanel.h"
#include "boq/subwinport.h"
#include "boq/uiport.h"
#include "controls/workgrid.h"
#include "core/codescheme.h"
#include "core/progress.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/userconfig.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "panellayer/codeentry.h"
#include "panellayer/mainglobals.h"
#include "panellayer/selection.h"
#include "panellayer/statusnotice.h"
#include "platform/cp949.h"
#include "platform/gui/qtext.h"
#include "platform/gui/typeahead.h"
#include "platform/ime.h"
#include "platform/msgbox.h"

namespace vyn {

namespace {

// Row-select mode leaves out goEditing and goTabs, so the grid itself offers no editor there;
// cell-edit mode has both and drops goRowSelect. Otherwise the two sets are the same, and
// ApplyModeOptions swaps them whole.
constexpr GridOptions kRowSelectOptions = goFixedVertLine | goFixedHorzLine | goVertLine |
                                          goHorzLine | goDrawFocusSelected | goColSizing |
                                          goColMoving | goRowSelect | goThumbTracking;
constexpr GridOptions kCellEditOptions = goFixedVertLine | goFixedHorzLine | goVertLine |
                                         goHorzLine | goDrawFocusSelected | goColSizing |
                                         goColMoving | goEditing | goTabs | goThumbTracking;

InputMode ModeOf(int setting) {
    return setting == InputModeEnglish  ? InputMode::English
           : setting == InputModeHangul ? InputMode::Hangul
                                        : InputMode::Unknown;
}

// An empty Seq counts as 0. atoi stops at the first character that is not a digit, so "12" gives
// 12 and plain text gives 0.
int SeqOf(const AList& a) {
    return a.Seq.empty() ? 0 : std::atoi(a.Seq.c_str());
}

} // namespace

// ---- cells ----

BillCol TNaePanel::BillColOf(int gridCol) const {
    // Searches the layout backwards, from grid position to field. The gridCol >= 0 test keeps a
    // negative argument from matching a field whose stored position is negative. BillColCount is
    // the answer for "no such field", so callers can compare the result without a separate check.
    for (int c = 0; c < BillColCount; ++c)
        if (rows_.Columns().col[size_t(c)] == gridCol && gridCol >= 0) return BillCol(c);
    return BillColCount;
}

// The grid holds Unicode while the rows, the commit jobs and the typing rules work on CP949 bytes.
// CellText and SetCellText are the crossing points, so lengths of the returned text are bytes, not
// characters.
std::string TNaePanel::CellText(int col, int row) const {
    return Cp949FromQString(grid_->Cells(col, row));
}

void TNaePanel::SetCellText(int col, int row, const std::string& text) {
    grid_->SetCells(col, row, QStringFromCp949(text));
}

// ---- the mode switch ----

void TNaePanel::ApplyModeOptions() {
    grid_->SetOptions(rowSelect_ ? kRowSelectOptions : kCellEditOptions);
}

void TNaePanel::ToggleMode() {
    // An open editor blocks the switch, because its text has not been committed or cancelled yet.
    if (!rowSelect_ && grid_->EditorMode()) return;
    if (rowSelect_) {
        rowSelect_ = false;
        // The column is read before the options change and set again afterwards, so the cursor
        // stays on its column. Column 0 is raised to 1.
        const int col = std::max(1, grid_->Col());
        ApplyModeOptions();
        grid_->SetCol(col);
        ClearSelection();
    } else {
        // GridEditModeChange ignores everything once rowSelect_ is true, so the editor is put away
        // while the flag is still false.
        grid_->HideEditor();
        rowSelect_ = true;
        ApplyModeOptions();
    }
    grid_->viewport()->update();
    FireModeChg();
    ShowRowStatus(grid_->Col(), grid_->Row());
}

void TNaePanel::EditRecord() {
    // In row-select mode the first call only switches to cell editing; it takes a second call to
    // open the editor.
    if (rowSelect_) {
        ToggleMode();
        return;
    }
    if (grid_->EditorMode()) return;
    grid_->setFocus();
    grid_->SetEditorMode(true);
}

void TNaePanel::SetCellEditor(bool show, bool cancel) {
    // The flag is raised by a cancel, and also when the requested state is already the present
    // one. GridEditModeChange reads it when the editor closes, puts the old text back instead of
    // committing, and clears it.
    if (cancel || show == grid_->EditorMode()) editCancelled_ = true;
    if (show)
        grid_->SetEditorMode(true);
    else
        grid_->HideEditor();
}

// ---- the in-place editor ----

std::string TNaePanel::PrepareCellEdit(int col, int row) {
    // The returned text becomes editOldText_: a cancel restores it, and closing the editor
    // compares the new text with it to decide whether there is anything to store. The caller must
    // have set editCol_ and editRow_ already, since the top edit line is told to work on that
    // cell.
    const AList& a = rows_.List[size_t(row)];
    const EntryRowKind kind = EntryRowKindOf(a);
    const BillCol c = BillColOf(col);
    const std::string cell = CellText(col, row);
    // Hands the cell to the top edit line. editRedirected_ goes up before the editor is hidden, so
    // that the mode change caused by hiding is swallowed and not taken for a finished edit.
    auto toTopLine = [&] {
        editRedirected_ = true;
        grid_->HideEditor();
        Fire(OnTopEdit, grid_, editCol_, editRow_, cell, !rowSelect_);
    };
    if (kind == EntryRowKind::Entry) return "";
    if (kind == EntryRowKind::List) {
        if (c == bcSos || c == bcChild) toTopLine();
        return cell;
    }
    if (c == bcSos || c == bcUnitConv || c == bcEtc) {
        toTopLine();
        return cell;
    }
    if ((c == bcChild || c == bcQCode) && savedCellEditor_ && savedCellEditor_->isVisible())
        savedCellEditor_->setFocus();
    // The cell text was read before this point, so the value returned as the old text is still the
    // amount; a cancel therefore brings the amount back, not the unit price shown in the editor.
    if ((c == bcMa || c == bcLa || c == bcEq) && Trim(a.ChildCode) == "G") {
        // a lump-sum line edits its unit price, not its amount
        const double unit = c == bcMa ? a.UnitMa : c == bcLa ? a.UnitLa : a.UnitEq;
        // Fifteen significant digits without padding: 1500.50 appears as 1500.5, and 1200 as 1200.
        const QString text = QString::number(unit, 'g', 15);
        grid_->SetCells(col, row, text);
        if (TInplaceEdit* e = grid_->InplaceEditor()) {
            // While typing_ is set GridSetEditText returns at once, so text placed by the panel
            // does not run through the typing rules as if the user had keyed it.
            typing_ = true;
            e->setText(text);
            typing_ = false;
            e->selectAll();
        }
    }
    return cell;
}

// The row must be a valid index into rows_.List. Whether the code is blank is judged from the grid
// cell and not from the row record, so a code just typed on an entry row already counts. Without a
// project the project class is 0.
CellContext TNaePanel::CellContextAt(int row) const {
    const AList& a = rows_.List[size_t(row)];
    CellContext cell;
    cell.row = EntryRowKindOf(a);
    cell.panelClass = nClass;
    cell.projectClassNo = XA_Vyn() ? XA_Vyn()->ClassNo : 0;
    cell.lineCode = a.Code;
    cell.childCode = a.ChildCode;
    cell.entryCodeBlank = Trim(CellText(GridColOf(bcCode), row)).empty();
    return cell;
}

bool TNaePanel::TakesNoTyping(int col, int row) const {
    const CellContext cell = CellContextAt(row);
    const BillCol c = BillColOf(col);
    // a line's */S is picked on the top edit line, never typed in the grid
    return CellRefused(c, cell) || (cell.row == EntryRowKind::Detail && c == bcSos);
}

// Handles both the opening and the closing of the editor. On opening, the cell is the grid's
// cursor; on closing, it is the remembered editCol_ and editRow_, because the cursor may have
// moved to another cell by then.
void TNaePanel::GridEditModeChange(bool editing) {
    if (rowSelect_ || !ready_) return;
    // The flag covers a single call: the hide that set it is ignored here, and the next mode
    // change is handled normally again.
    if (editRedirected_) {
        editRedirected_ = false;
        return;
    }
    const int col = editing ? grid_->Col() : editCol_;
    const int row = editing ? grid_->Row() : editRow_;
    if (row < 1 || row > window_->Rows()) return;
    const AList& a = rows_.List[size_t(row)];
    if (editing) {
        // Hiding the editor must not count as a finished edit, hence the redirect flag.
        // moveAfterCommit_ is set by hand because no commit runs here and MoveAfterEdit does
        // nothing without it.
        if (CellRefused(BillColOf(col), CellContextAt(row))) {
            // the cursor passes on to the next cell
            editRedirected_ = true;
            editCol_ = col;
            editRow_ = row;
            grid_->HideEditor();
            moveAfterCommit_ = true;
            MoveAfterEdit(col, row);
            // said, or the key that opened the editor would vanish unexplained
            SetStatusText(StatusPanelHint, CellRefusedNotice);
            return;
        }
    }
    Fire(OnModeChg, this, std::string("NAE"), rowSelect_, grid_->EditorMode(),
         int(TSelectList.items.size()));
    if (editing) {
        // Trailing blanks go before PrepareCellEdit reads the cell, so the old text is recorded
        // without padding. The position is stored first because PrepareCellEdit may pass it on to
        // the top edit line.
        SetCellText(col, row, TrimRight(CellText(col, row)));
        editCol_ = col;
        editRow_ = row;
        editOldText_ = PrepareCellEdit(col, row);
        const BillCol c = BillColOf(col);
        if (c == bcCode || c == bcChild)
            SetInputMode(InputMode::English);
        else if (c == bcName)
            SetInputMode(ModeOf(UserConfig.InputDes));
        else if (c == bcSize)
            SetInputMode(ModeOf(UserConfig.InputSize));
        else if (c == bcUnit)
            SetInputMode(ModeOf(UserConfig.InputUnit));
        else if (c == bcBigo)
            SetInputMode(ModeOf(UserConfig.InputBigo));
        return;
    }
    grid_->viewport()->update();
    if (!grid_->hasFocus() && grid_->isEnabled()) grid_->setFocus();
    const BillCol c = BillColOf(editCol_);
    const EntryRowKind kind = EntryRowKindOf(a);
    const std::string text = CellText(editCol_, editRow_);
    // An entry row cancelled in its code column has no record to return to, so the rows are read
    // again and the blank row goes away. Every other cancelled cell gets its old text back.
    if (editCancelled_) {
        if (kind == EntryRowKind::Entry && c == bcCode)
            RefreshRows(); // the unfinished entry disappears
        else
            SetCellText(editCol_, editRow_, editOldText_);
    } else {
        // These columns reach CommitField even when their text has not changed. The others skip
        // the commit when only trailing blanks differ, so "abc  " over "abc" just moves the
        // cursor, unless forceCommit_ is set.
        const bool alwaysCommit = c == bcUnitConv || c == bcEtc || c == bcCode || c == bcSos ||
                                  (c == bcChild && kind == EntryRowKind::List);
        if (!alwaysCommit && TrimRight(text) == TrimRight(editOldText_) && !forceCommit_) {
            moveAfterCommit_ = true;
            MoveAfterEdit(editCol_, editRow_);
            moveAfterCommit_ = false;
        } else {
            // Work on copies: CommitField may reopen the editor or move the cursor, and a newly
            // opened edit overwrites editCol_ and editRow_.
            const int ec = editCol_, er = editRow_;
            // The old text comes back only if the commit failed, the editor was not reopened with
            // the typed text, and the row holds a record. The row is checked against the window
            // again because the commit may have changed the rows.
            if (!CommitField(ec, ec, text, er) && !keptTyped_ && !rowSelect_ &&
                er <= window_->Rows() && rows_.List[size_t(er)].RecNo != 0)
                SetCellText(ec, er, editOldText_);
            MoveAfterEdit(ec, er);
        }
        SubWinClose();
        savedCellEditor_ = nullptr;
        Fire(OnSelectCol, grid_, grid_->Col(), grid_->Row(), !rowSelect_);
    }
    // Both flags belong to one edit. Left standing, they would cancel or force the next one.
    editCancelled_ = false;
    forceCommit_ = false;
}

void TNaePanel::GridSetEditText(int col, int row, const QString& value) {
    // Runs for each change of the editor's text. typing_ shuts out the changes made by the panel
    // itself, which would otherwise call this method again from within.
    if (typing_ || rowSelect_ || row < 1 || row > window_->Rows()) return;
    Fire(OnSelectCol, grid_, col, row, !rowSelect_);
    TInplaceEdit* editor = grid_->InplaceEditor();
    if (!editor || !editor->isVisible()) return;
    const AList& a = rows_.List[size_t(row)];
    TypingInput in;
    in.col = BillColOf(col);
    in.row = EntryRowKindOf(a);
    in.panelClass = nClass;
    in.subWinOpen = SubWinOpen();
    const std::string text = Cp949FromQString(value);
    // The typing rules count the caret in CP949 bytes while Qt counts characters. A Hangul
    // syllable takes two bytes, so a caret behind "가A" is 2 in the editor and 3 here; it is
    // converted back after the text is replaced.
    const int caret = int(Cp949FromQString(value.left(editor->cursorPosition())).size());
    const TypingResult r = ApplyTypingRules(in, text, caret);
    if (r.subWinJob) {
        // The editor is remembered before the helper window is told about the code, so
        // RefocusCellEditor can return the keyboard to it.
        savedCellEditor_ = editor;
        SubWinSetJobByCode(*r.subWinJob);
    }
    if (r.changed) {
        const QString shown = QStringFromCp949(r.text);
        typing_ = true;
        editor->setText(shown);
        grid_->SetCells(col, row, shown);
        typing_ = false;
        editor->setCursorPosition(int(QStringFromCp949(r.text.substr(0, size_t(r.caret))).size()));
    }
    if (r.openPick && SubWinAvailable()) CallSubWinCode();
}

// ---- committing ----

bool TNaePanel::CommitField(int fieldCol, int col, const std::string& text, int row) {
    // Stores one field and says whether that succeeded. fieldCol names the field and col the cell
    // that shows the result; grid edits pass the same value for both, CommitInput may not. A move
    // is assumed until the outcome forbids it, and callers follow up with MoveAfterEdit, which
    // obeys moveAfterCommit_.
    moveAfterCommit_ = true;
    keptTyped_ = false;
    TProjInfo* p = XA_Vyn();
    if (!p || !ListOpen() || row < 1 || row > window_->Rows()) return false;
    AList& a = rows_.List[size_t(row)];
    CommitJob job;
    job.project = p;
    job.panelClass = nClass;
    job.detailIndex = nFile1;
    job.listIndex = nFile2;
    job.forceCommit = forceCommit_;
    const BillCol c = BillColOf(fieldCol);
    const EntryRowKind kind = EntryRowKindOf(a);
    CommitOutcome o;
    if (kind == EntryRowKind::Detail) {
        o = CommitDetailField(job, a.RecNo, c, text, editOldText_, a);
    } else if (kind == EntryRowKind::List) {
        o = CommitListField(job, a.RecNo, c, text, editOldText_, lastKeyEnter_);
    } else {
        // An entry row has no record of its own, so it is given the code of the row above, or an
        // empty string if that row is blank too. For row 1 this reads element 0 of the list, which
        // must exist.
        const AList& above = rows_.List[size_t(row - 1)];
        o = CommitEntryRow(job, c, text, above.RecNo ? above.Code : std::string());
    }
    // Used up by this commit, so that a later one not started by Enter does not inherit it.
    lastKeyEnter_ = false;
    if (!o.ok) {
        // Refused: the cursor returns to the edited cell and no move follows. With
        // moveAfterCommit_ down, a later MoveAfterEdit by the caller has no effect.
        moveAfterCommit_ = false;
        grid_->SetCol(editCol_);
        grid_->SetRow(editRow_);
        // Kept aside because opening the editor again goes through GridEditModeChange, which
        // records the present cell text as the old text.
        const std::string old = editOldText_;
        // An entry row is emptied whatever text the outcome proposes, as it has no stored value to
        // show.
        if (o.cellText) SetCellText(col, row, kind == EntryRowKind::Entry ? "" : *o.cellText);
        if (o.reopenEditor && !rowSelect_) {
            grid_->setFocus();
            grid_->SetEditorMode(true);
            if (o.keepTyped && grid_->EditorMode()) {
                // corrected in place: the editor shows what was typed, the
                // edit still began at the old text
                editOldText_ = old;
                typing_ = true;
                SetCellText(col, row, text);
                typing_ = false;
                // Tells the caller not to write the old text over what the reopened editor is
                // showing.
                keptTyped_ = true;
            }
        }
        return false;
    }
    if (!o.move) moveAfterCommit_ = false;
    // The cell is written before the rows are refreshed or the cursor jumps to a key, since the
    // same row number may show another record afterwards.
    if (o.cellText) SetCellText(col, row, *o.cellText);
    if (o.reloadFromTop) RefreshRows();
    if (!o.gotoKey.empty()) GotoKey(o.gotoKey, col, row);
    // The cursor is placed here, so the normal move is switched off; otherwise MoveAfterEdit would
    // step on past the name column.
    if (o.toNameColumn && GridColOf(bcName) >= 0) {
        moveAfterCommit_ = false;
        grid_->SetCol(GridColOf(bcName));
    }
    return true;
}

// Returns false only when the cursor has already left the edited cell, for example by a click
// elsewhere; that position is then respected.
bool TNaePanel::MoveAfterEdit(int col, int row) {
    if (!moveAfterCommit_) return true;
    if (col != grid_->Col() || row != grid_->Row()) return false;
    const int last = grid_->ColCount() - 1;
    const int lastRow = window_->Rows();
    const bool hasRecord = row >= 1 && row <= lastRow && rows_.List[size_t(row)].RecNo != 0;
    // The panel holds one window of rows, so below its last row there is nothing to step to and
    // the window scrolls by a line instead.
    auto nextRow = [&] {
        if (row < lastRow)
            grid_->SetRow(row + 1);
        else
            ScrollRows(ScrollCode::LineDown);
    };
    // the next column of the row that takes typing; true when it wrapped
    auto advance = [&] {
        // With the cursor in column 3 and columns 4 and 5 taking no typing, the search stops at 6.
        // If nothing up to the last column qualifies, the cursor goes to column 1 and the result
        // is true.
        int next = col + 1;
        while (next <= last && TakesNoTyping(next, row))
            ++next;
        if (next <= last) {
            grid_->SetCol(next);
            return false;
        }
        grid_->SetCol(1);
        return true;
    };
    // On a stored record the cursor goes either along the row, dropping to the next row when it
    // wraps, or straight down in the same column, as ColumnMoveAfterEdit says.
    if (hasRecord) {
        if (ColumnMoveAfterEdit) {
            if (advance()) nextRow();
        } else {
            nextRow();
        }
        ShowRowStatus(grid_->Col(), grid_->Row());
        return true;
    }
    // An entry row with a code stays on its row, even when the columns wrap, so the remaining
    // fields can be filled. With a blank code the cursor moves down only if column moves are off
    // and a row is left; otherwise it stays.
    const bool codeBlank = Trim(CellText(GridColOf(bcCode), row)).empty();
    if (!codeBlank)
        advance();
    else if (!ColumnMoveAfterEdit && row < lastRow)
        grid_->SetRow(row + 1);
    return true;
}

// ---- the top edit line ----

void TNaePanel::BeginInput(bool start, bool cancel, const std::string& value) {
    // The top edit line calls this twice per edit: at the start to record the cell and its old
    // text, and at the end with the value to commit or with a cancel. The later call relies on the
    // position kept by the first.
    if (rowSelect_) return;
    if (start && !cancel) {
        SetCellText(grid_->Col(), grid_->Row(), TrimRight(CellText(grid_->Col(), grid_->Row())));
        editOldText_ = CellText(grid_->Col(), grid_->Row());
        editCol_ = grid_->Col();
        editRow_ = grid_->Row();
        return;
    }
    if (!grid_->hasFocus() && grid_->isEnabled()) grid_->setFocus();
    if (editRow_ < 1 || editRow_ > window_->Rows()) return;
    const AList& a = rows_.List[size_t(editRow_)];
    const EntryRowKind kind = EntryRowKindOf(a);
    const BillCol c = BillColOf(editCol_);
    // These cells are edited on the top line alone. A cancel leaves their cell as it is, and a
    // commit is made even if the value equals the old text, as in GridEditModeChange.
    const bool special =
        c == bcUnitConv || c == bcEtc || c == bcSos || (c == bcChild && kind == EntryRowKind::List);
    if (cancel) {
        if (kind == EntryRowKind::Entry && c == bcCode &&
            Trim(CellText(editCol_, editRow_)).empty())
            RefreshRows();
        else if (!special)
            SetCellText(editCol_, editRow_, editOldText_);
    } else if (special) {
        if (CommitField(editCol_, editCol_, value, editRow_)) MoveAfterEdit(editCol_, editRow_);
    } else if (TrimRight(value) == TrimRight(editOldText_)) {
        moveAfterCommit_ = true;
        MoveAfterEdit(editCol_, editRow_);
    } else {
        const int ec = editCol_, er = editRow_;
        if (!CommitField(ec, ec, value, er) && !keptTyped_) SetCellText(ec, er, editOldText_);
        MoveAfterEdit(ec, er);
    }
    Fire(OnSelectCol, grid_, grid_->Col(), grid_->Row(), !rowSelect_);
    grid_->viewport()->update();
    editCancelled_ = false;
    forceCommit_ = false;
}

// Stores a value for a named field and a given row without an editor having been open. The cursor
// moves on only if the value was accepted, but the grid gets the focus in both cases.
void TNaePanel::CommitInput(int column, int gridColumn, int row, const std::string& value) {
    TProjInfo* p = XA_Vyn();
    if (!p || p->Code.empty()) return;
    if (CommitField(column, gridColumn, value, row)) MoveAfterEdit(gridColumn, row);
    if (grid_->isEnabled()) grid_->setFocus();
}

// ---- add ----

void TNaePanel::OpenBlankRow(int seq) {
    // Makes room below the cursor in the displayed rows only; no record is written yet. With 10
    // rows and the cursor on 4, rows 5 to 9 shift down, the old row 10 drops out and row 5 is
    // blank. With the cursor on 10, rows 2 to 10 shift up, row 1 drops out and row 10 is blank.
    const int last = window_->Rows();
    int row = grid_->Row();
    if (row >= last) {
        for (int r = 1; r < last; ++r)
            rows_.MoveRow(r, r + 1);
        rows_.BlankRow(last);
        row = last;
    } else {
        // Runs from the bottom upwards so that each row is copied before it is overwritten.
        for (int r = last; r >= row + 2; --r)
            rows_.MoveRow(r, r - 1);
        rows_.BlankRow(row + 1);
        ++row;
    }
    for (int r = 1; r <= last; ++r)
        for (int c = 1; c < grid_->ColCount(); ++c)
            grid_->SetCells(c, r, QStringFromCp949(rows_.Cell(c, r)));
    pushing_ = true;
    grid_->SetRow(row);
    grid_->SetCol(std::max(1, GridColOf(bcCode)));
    pushing_ = false;
    // After the code is accepted the cursor should go on to the other fields of the new line, not
    // down. The setting stays on afterwards.
    ColumnMoveAfterEdit = true;
    grid_->setFocus();
    grid_->SetEditorMode(true);
    // The number is filled in after the editor has opened, so the recorded old text is the blank
    // cell. Nothing is selected and the caret stands at the end, so typing adds to the number
    // instead of replacing it.
    const QString text = QString::number(seq);
    grid_->SetCells(grid_->Col(), row, text);
    if (TInplaceEdit* e = grid_->InplaceEditor()) {
        e->setText(text);
        e->deselect();
        e->setCursorPosition(int(text.size()));
    }
}

void TNaePanel::ExpandCode(const std::string& code) {
    // Entries are kept in padded form. Adding, removing and comparing must all use PadCode, or the
    // same code would not be found again.
    ListEdit(TExpandedList, "ADD", PadCode(code));
}

// Adds according to where the cursor stands: a blank row leads to a new list item, a list item to
// a choice between a new item and a detail line, and a detail line to another detail line. While
// the helper window is open it takes the command instead.
void TNaePanel::AddRecord() {
    if (SubWinOpen()) {
        SubWinAddRecord();
        return;
    }
    if (!rowSelect_ && grid_->EditorMode()) return;
    TProjInfo* p = XA_Vyn();
    if (!p || !ListOpen()) return;
    const int row = grid_->Row();
    // A copy, because expanding the item and refilling the window below replace the contents of
    // the list. The clamp keeps the index inside the window.
    const AList a = rows_.List[size_t(std::clamp(row, 0, window_->Rows()))];
    TVynTable& list = p->Table(nFile2);
    // True for a class that may have one list item and already has it. A further item is then
    // refused on a blank row, and on an item the choice is skipped in favour of a detail line.
    const bool oneItemBill = nClass == ClassN && p->ClassNo == 1 && list.Data().Count() > 0;
    auto newListItem = [&](bool prefill) {
        CodeEntryRequest r;
        r.dialog = EntryDialog::ListItem;
        r.project = p;
        r.codeClass = nClass;
        if (prefill && list.Go(a.RecNo)) {
            const xbase::Table& t = list.Data();
            r.prefill = true;
            r.fillCode = TrimRight(t.GetString("F_CODE"));
            r.scode = TrimRight(t.GetString("F_SCODE"));
            r.des = TrimRight(t.GetString("F_DES"));
            r.size = TrimRight(t.GetString("F_SIZE"));
            r.unit = TrimRight(t.GetString("F_QUNIT"));
            r.tunit = Trim(t.GetString("F_TF"));
        }
        if (RunCodeEntry(r) != EntryResult::Stored) return;
        // the dialog appended the new item: the panel stands on it
        list.Reopen();
        // A blank code gives no place to go to, and the cursor stays where it was.
        if (!Trim(CodeInputNewCode).empty()) GotoKey(Trim(CodeInputNewCode), 1, row);
    };
    // Without a suggested sequence number no row is opened. A record number of 0 means the line is
    // asked for from the item itself; from a detail line its own record is passed.
    auto suggestAndOpen = [&](const std::string& code, uint32_t lineRecNo) {
        const std::optional<int> seq = SuggestSeqInTable(p->Table(nFile1), code, lineRecNo);
        if (seq) OpenBlankRow(*seq);
    };
    if (a.RecNo == 0) {
        if (oneItemBill) {
            ShowMessage(MsgKind::Warning,
                        "조달청(토목과) 납품용은 내역서 목록이 하나만 가능합니다.\r\r"
                        "프로젝트정보에서 수정할 수 있습니다.");
            return;
        }
        newListItem(false);
        return;
    }
    if (a.Source == "FILE2") {
        const int choice = oneItemBill ? 2 : RunAddChoice();
        if (choice == 1) {
            newListItem(true);
            return;
        }
        if (choice != 2) return;
        // OpenBlankRow opens the cell editor, which row-select mode does not allow.
        if (rowSelect_) ToggleMode();
        // A collapsed item is expanded first and the cursor put back on it by key, so the blank
        // row opens below the item among its visible lines.
        if (a.ExpandMark == "+") {
            ExpandCode(a.Code);
            RefreshRows();
            window_->PlaceCursorOnKey(RowSource::List, a.Code, 0);
            PushRows();
        }
        suggestAndOpen(a.Code, 0);
        return;
    }
    if (rowSelect_) ToggleMode();
    suggestAndOpen(a.Code, a.RecNo);
}

// ---- expanding and collapsing ----

void TNaePanel::ExpandItem() {
    if (!rowSelect_ && grid_->EditorMode()) return;
    const int row = grid_->Row();
    if (row < 1 || row > window_->Rows() || !ListOpen()) return;
    const AList& a = rows_.List[size_t(row)];
    // A detail line has nothing to expand; it gets the double-click action, which opens what the
    // line refers to.
    if (a.Source == "FILE1") {
        GridDblClick();
        return;
    }
    if (a.Source != "FILE2" || a.ExpandMark != "+") return;
    TVynTable& list = XA_Vyn()->Table(nFile2);
    if (!list.Go(a.RecNo)) return;
    ExpandCode(Trim(list.Data().GetString("F_CODE")));
    window_->SetCursor(row);
    window_->FillRows(row);
    PushRows();
    ShowRowStatus(grid_->Col(), grid_->Row());
}

void TNaePanel::CollapseItem() {
    if (!rowSelect_ && grid_->EditorMode()) return;
    const int row = grid_->Row();
    if (row < 1 || row > window_->Rows() || !ListOpen()) return;
    // Copied because the refill below overwrites the row while its code is still needed.
    const AList a = rows_.List[size_t(row)];
    TVynTable& list = XA_Vyn()->Table(nFile2);
    if (a.Source == "FILE2" && a.ExpandMark == "-") {
        if (!list.Go(a.RecNo)) return;
        ListEdit(TExpandedList, "DEL", PadCode(Trim(list.Data().GetString("F_CODE"))));
        window_->SetCursor(row);
        window_->FillRows(row);
        PushRows();
    } else if (a.Source == "FILE1") {
        // From a detail line the item it belongs to is collapsed. The lines carry the code of
        // their item, so the code can be taken from the line.
        ListEdit(TExpandedList, "DEL", PadCode(a.Code));
        // Looks upwards for the last row of another code; the item stands right below it. With the
        // item on row 3 and the cursor on its line in row 5, the search stops at 2 and the cursor
        // ends on 3.
        int above = 0;
        for (int r = row; r >= 1; --r)
            if (PadCode(rows_.List[size_t(r)].Code) != PadCode(a.Code)) {
                above = r;
                break;
            }
        // If no other code is above, the group reaches the top of the window and its item may be
        // scrolled out. The item is then sought in the table and shown on row 1.
        if (above) {
            RefreshRows();
            grid_->SetRow(std::min(above + 1, window_->Rows()));
        } else if (list.Engine().Seek(PadCode(a.Code), false)) {
            window_->SetCursor(1);
            window_->FillRows(1);
            PushRows();
            grid_->SetRow(1);
        }
    } else {
        return;
    }
    ShowRowStatus(grid_->Col(), grid_->Row());
}

void TNaePanel::ExpandAll() {
    if (!ListOpen()) return;
    // The top row is remembered before the reload so that the window can come back to the same
    // record.
    ReloadSource = rows_.List[1].Source;
    ReloadRecNo = rows_.List[1].RecNo;
    TExpandedList.items.clear();
    TVynTable& list = XA_Vyn()->Table(nFile2);
    ProgressStart(int(list.Data().Count()), "모든 내역을 펼치고 있습니다.");
    for (list.GoTop(); !list.Eof(); list.Skip(1)) {
        const std::string code = Trim(list.Data().GetString("F_CODE"));
        ProgressStep(1, "[" + code + "]를 펼치고 있습니다.");
        TExpandedList.items.push_back(PadCode(code));
    }
    // The codes were appended in table order, so the list can no longer be marked as sorted.
    TExpandedList.sorted = false;
    ReloadWindow();
    ProgressEnd();
}

void TNaePanel::CollapseAll() {
    if (!ListOpen()) return;
    // The top row may be a detail line, which disappears on collapsing. Its item is looked up and
    // becomes the place to reload from; with a blank top row or a failed search, the source stays
    // empty and the record number 0.
    const AList& top = rows_.List[1];
    ReloadSource.clear();
    ReloadRecNo = 0;
    if (top.RecNo) {
        TVynTable& list = XA_Vyn()->Table(nFile2);
        if (list.Engine().Seek(PadCode(top.Code), false)) {
            ReloadSource = "FILE2";
            ReloadRecNo = list.RecNo();
        }
    }
    TExpandedList.items.clear();
    ReloadWindow();
}

// ---- the double-click action ----

void TNaePanel::GridDblClick() {
    // A list item toggles between expanded and collapsed; a detail line opens the thing its code
    // refers to. Both are entered in the recent list first, an item with sequence 0 and a line
    // with its own number.
    const int row = grid_->Row();
    TProjInfo* p = XA_Vyn();
    if (!p || !ListOpen() || row < 1 || row > window_->Rows()) return;
    const AList a = rows_.List[size_t(row)];
    const std::string name = rows_.Cell(GridColOf(bcName), row);
    if (a.Source == "FILE2") {
        TVynTable& list = p->Table(nFile2);
        list.Go(a.RecNo);
        AddRecentEntry(nClass, Slot(), row, PadCode(a.Code), 0, name);
        if (a.ExpandMark == "-")
            ListEdit(TExpandedList, "DEL", PadCode(a.Code));
        else if (a.ExpandMark == "+")
            ExpandCode(a.Code);
        window_->SetCursor(row);
        // The table is put on the item's record again right before the refill, so the fill does
        // not depend on where the steps in between left it.
        list.Go(a.RecNo);
        window_->FillRows(row);
        PushRows();
        ShowRowStatus(grid_->Col(), grid_->Row());
        return;
    }
    if (a.Source != "FILE1") return;
    AddRecentEntry(nClass, Slot(), row, PadCode(a.Code), SeqOf(a), name);
    TVynTable& detail = p->Table(nFile1);
    if (!detail.Go(a.RecNo)) return;
    const xbase::Table& t = detail.Data();
    ChildLine line;
    line.child = t.GetString("F_CODE1");
    line.scode = t.GetString("F_SCODE");
    line.des = t.GetString("F_DES");
    line.size = t.GetString("F_SIZE");
    line.unit = t.GetString("F_QUNIT");
    line.tunit = t.GetString("F_TUNIT");
    const ChildOpen open = OpenChildCode(*p, nClass, line);
    switch (open.kind) {
    case ChildOpen::History:
        Fire(OnHistory, this, Slot(), open.job, open.code, 1);
        break;
    case ChildOpen::JungLme:
        InitJungLmeAt(*p, open.code);
        break;
    case ChildOpen::Memo:
        OpenMemoEditor("하위");
        break;
    case ChildOpen::Nothing:
        break;
    }
}

void TNaePanel::RefocusCellEditor() {
    if (!savedCellEditor_ || !savedCellEditor_->isVisible()) return;
    // The window beside may have been activated (shown, clicked): the keys
    // come back to this window's cell editor, where the code is typed.
    if (!savedCellEditor_->isActiveWindow()) GiveKeyboardTo(*savedCellEditor_);
    savedCellEditor_->setFocus();
}

void TNaePanel::CallSubWinCode() {
    // Only the child and take-off columns have a pick window, and it needs an open editor to
    // return its result to.
    if (rowSelect_ || !grid_->EditorMode() || SubWinOpen()) return;
    const BillCol c = BillColOf(grid_->Col());
    if (c != bcChild && c != bcQCode) return;
    TProjInfo* p = XA_Vyn();
    if (!p) return;
    const bool takeOff = c == bcQCode;
    // Taken before the window is set up, since showing it can pull the focus away from the editor.
    savedCellEditor_ = grid_->InplaceEditor();
    if (!InitSubWin(p->Code, Trim(CellText(grid_->Col(), grid_->Row())), nClass,
                    takeOff ? SubWinTakeOffPick : SubWinChildPick, takeOff ? "SU" : ""))
        return;
    if (SubWin().setCaller) {
        // The window keeps these callbacks and may outlast the panel. QPointer turns null when the
        // panel is destroyed, so a late call does nothing.
        QPointer<TNaePanel> self(this);
        SubWin().setCaller(
            [self] {
                if (self) self->RefocusCellEditor();
            },
            [self](const std::string& key) {
                if (self) self->ReceivePick(key);
            });
    }
    RefocusCellEditor();
}

// ---- keys ----

bool TNaePanel::EnterWithSubWin(BillCol c) {
    // The helper window gets the first chance at Enter. False means neither it nor the variable
    // pick wanted the key, and EditorKey lets Enter commit the text.
    TInplaceEdit* editor = grid_->InplaceEditor();
    const std::string typed =
        UpperAscii(Trim(editor ? Cp949FromQString(editor->text()) : std::string()));
    if (SubWinEnter(typed)) return true;
    // A typed take-off code (not yet "CODE.VAR") lists that code's variables.
    if (c == bcQCode && !typed.empty() && typed.find('.') == std::string::npos) {
        PickQuantityVariable(typed);
        return true;
    }
    return false;
}

bool TNaePanel::EnterOnTakeOffCode() {
    // With old text "A10", typing "a12" becomes "A12", has no dot and differs, so its variables
    // are offered. "A12.V", an empty cell or an unchanged "A10" returns false and is committed in
    // the normal way.
    TInplaceEdit* editor = grid_->InplaceEditor();
    const std::string typed =
        UpperAscii(Trim(editor ? Cp949FromQString(editor->text()) : std::string()));
    // A changed code without its variable is never stored as typed: it is
    // looked up again (a refused one keeps the editor).
    if (typed.empty() || typed.find('.') != std::string::npos || typed == Trim(editOldText_))
        return false;
    PickQuantityVariable(typed);
    return true;
}

bool TNaePanel::EditorKey(int& key, Qt::KeyboardModifiers mods) {
    // The result true means the key was used here; setting key to 0 also keeps the editor from
    // acting on it. With the helper window open, navigation keys and Escape go to that window, so
    // Escape does not cancel the cell edit then.
    const BillCol c = BillColOf(grid_->Col());
    const bool ctrl = mods & Qt::ControlModifier;
    if ((c == bcChild || c == bcQCode) && SubWinOpen()) {
        switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageDown:
        case Qt::Key_PageUp:
        case Qt::Key_Escape:
        case Qt::Key_F4:
        case Qt::Key_F6:
        case Qt::Key_Insert:
            SubWinForwardKey(key, int(mods));
            key = 0; // the editor ignores it
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (EnterWithSubWin(c)) {
                key = 0;
                return true;
            }
            break; // the window closed: Enter commits what was typed
        case Qt::Key_B:
            if (ctrl && c == bcChild) {
                SubWinDbCall();
                key = 0;
                return true;
            }
            return false;
        default:
            return false;
        }
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (c == bcQCode && EnterOnTakeOffCode()) {
            key = 0;
            return true;
        }
        // CommitField passes this on for list rows, which can treat Enter differently from leaving
        // the cell in another way.
        lastKeyEnter_ = true;
        return false;
    case Qt::Key_Escape:
        SetCellEditor(false, true);
        key = 0;
        return true;
    case Qt::Key_F2:
        if (c == bcChild || c == bcQCode) {
            CallSubWinCode();
            key = 0;
            return true;
        }
        return false;
    default:
        break;
    }
    if (ctrl) {
        const char* job = key == Qt::Key_C   ? "C"
                          : key == Qt::Key_V ? "V"
                          : key == Qt::Key_D ? "D"
                          : key == Qt::Key_X ? "X"
                          : key == Qt::Key_A ? "A"
                                             : nullptr;
        // Without a handler the key is left alone, and the editor performs its own copy, paste or
        // select all.
        if (job && OnEditJob) {
            OnEditJob(job);
            key = 0;
            return true;
        }
    }
    return false;
}

bool TNaePanel::GridKeyDown(int key, Qt::KeyboardModifiers mods) {
    keyReleased_ = false;
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const int row = grid_->Row();
    const bool editorOpen = !rowSelect_ && grid_->EditorMode();
    if (key == Qt::Key_F11) {
        const AList& a = rows_.List[size_t(std::clamp(row, 0, window_->Rows()))];
        ShowMessage(MsgKind::Plain, a.Code + "  : " + std::to_string(row) + " :  " + a.Seq, "");
    }
    // In row-select mode Enter acts as a double-click on the row.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && rowSelect_) {
        GridDblClick();
        return true;
    }
    // These commands work on stored rows and wait until no cell editor is open, so none of them
    // starts with an edit half done. The comma form runs the command and reports the key as used;
    // F10 alone goes on to return false.
    if (!editorOpen) {
        if (key == Qt::Key_F10) {
            // the main window's menu bar takes over, as its own F10 would
            if (QMenuBar* bar = window()->findChild<QMenuBar*>())
                if (!bar->actions().isEmpty()) bar->setActiveAction(bar->actions().first());
        }
        if (ctrl && key == Qt::Key_F2) return CopyChildLines(), true;
        if (ctrl && key == Qt::Key_F) return FindCode(), true;
        if (!ctrl && !shift && key == Qt::Key_F2) return SelfCopy(), true;
        if (ctrl && key == Qt::Key_F3) return CalculateAll(), true;
        if (!ctrl && !shift && key == Qt::Key_F3) return Calculate(), true;
        if (ctrl && key == Qt::Key_Y) return ChangeCode(), true;
        if (ctrl && key == Qt::Key_R) return ReplaceSubCode(), true;
        if (ctrl && key == Qt::Key_N) return RenumberSeq(), true;
        if (ctrl && key == Qt::Key_U) return BulkUpdate(), true;
    }
    return false;
}

void TNaePanel::GridKeyUp(QKeyEvent* k) {
    keyReleased_ = true;
    const int key = k->key();
    const bool shift = k->modifiers() & Qt::ShiftModifier;
    const bool ctrl = k->modifiers() & Qt::ControlModifier;
    const bool nav = key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_PageDown ||
                     key == Qt::Key_PageUp || key == Qt::Key_Space;
    // Keys that can change the row refresh the status line: the navigation keys, Shift with Home
    // or End in row-select mode, and Ctrl with Home or End whenever the editor is closed. A
    // pending status is shown on the release of any key.
    const bool refresh =
        (rowSelect_ && (nav || ((key == Qt::Key_Home || key == Qt::Key_End) && shift))) ||
        (!grid_->EditorMode() && (nav || (ctrl && (key == Qt::Key_Home || key == Qt::Key_End))));
    if (refresh || statusPending_) {
        statusPending_ = false;
        ShowRowStatus(grid_->Col(), grid_->Row());
    }
}

} // namespace vyn
