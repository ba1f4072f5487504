/*
 * Shows the quantity take-off codes as a grid of rows over a memo editor and runs the commands on
 * them. The base class keeps a window of table rows and calls the overrides here to read rows,
 * take keys and commit edits. rows_ holds what the grid shows, and a record number of 0 in it
 * marks a blank row. TSelectList holds the marked codes, padded, across scrolling. A mouse gesture
 * is kept in pending_ until ShowRowStatus has loaded the row, then SelectRows applies it. Commands
 * that change data name a restart record or keep the top row, then reload the window.
 */
#include "quantity/gui/qcodepanel.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

#include "boq/gui/codechangedlg.h"
#include "boq/gui/itemdialogs.h"
#include "boq/itemcopy.h"
#include "boq/naeports.h"
#include "boq/subwinport.h"
#include "calc/qtycalc.h"
#include "controls/colors.h"
#include "controls/workgrid.h"
#include "core/ccij.h"
#include "core/codescheme.h"
#include "core/memorefs.h"
#include "core/progressguard.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/userconfig.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "panellayer/findexpr.h"
#include "panellayer/gotojob.h"
#include "panellayer/gui/findform.h"
#include "panellayer/gui/gotojobdlg.h"
#include "panellayer/gui/panelfactory.h"
#include "panellayer/gui/seldisplaywin.h"
#include "panellayer/mainglobals.h"
#include "panellayer/seldisplay.h"
#include "panellayer/statusnotice.h"
#include "panellayer/workhooks.h"
#include "platform/cp949.h"
#include "platform/gui/qtext.h"
#include "platform/gui/typeahead.h"
#include "platform/ime.h"
#include "platform/msgbox.h"
#include "quantity/gui/surangpanel.h"
#include "quantity/qcodes.h"
#include "resources/rescodes.h"
#include "xbase/table.h"

namespace vyn {

namespace {

constexpr const char* kSource = "FILE2"; // the selection's mark of list rows
constexpr int kTakeOffList = 4;          // the simple print's list of take-off codes
constexpr int kSubWinTakeOffPanel = 20;  // the auxiliary window called by this panel
const GridSlot kSlots[QColCount] = {gcCode, gcName, gcSize, gcQty, gcBigo};

QString Q(const std::string& cp949) {
    return QStringFromCp949(cp949);
}

InputMode ModeOf(int setting) {
    return setting == 0 ? InputMode::English : InputMode::Hangul;
}

// The copy source of the last Ctrl+C of a take-off panel: a copy of the keys,
// so later selections never change what is pasted.
struct QCopyRecord {
    std::string projectCode;
    std::string tableName;
    KeyList keys;
};
// One record serves the whole process, so codes copied in one take-off panel can be pasted in
// another.
QCopyRecord& LastQCopy() {
    static QCopyRecord r;
    return r;
}

// Runs a take-off operation, or says the not-ready notice when none is set.
template <class F, class... Args> bool RunOp(const F& op, const char* caption, Args&&... args) {
    // A missing operation and one that answers false look the same to the caller, which skips its
    // reload in both cases.
    if (!op) {
        ShowNotReady(caption);
        return false;
    }
    return op(std::forward<Args>(args)...);
}

} // namespace

void RegisterQCodePanel() {
    // The panel is created with a Qt parent, which then owns and deletes it.
    SetPanelFactory(PanelKind::QCode,
                    [](QWidget* parent) -> TWorkPanel* { return new TQCodePanel(parent); });
}

TQCodePanel::TQCodePanel(QWidget* parent, int rows)
    : TFlatCodePanel(parent, FlatPanelKind{rows, JobQuantity, "QCODE", kSlots, int(QCol::Code),
                                           true, true, true, true, false}),
      TWorkPanel(PanelKind::QCode), selection_(TSelectList, selectTable_) {
    // Build creates the lower pane, so it must run before the saved setting shows or hides that
    // pane.
    Build();
    lowerOn_ = UserConfig.SSub;
    lower_->setVisible(lowerOn_);
}

TQCodePanel::~TQCodePanel() {
    // The drag record is shared and points into this panel. It is reset here so that a later drop
    // does not read a list that is gone.
    if (DragInfo.SelectList == &TSelectList) DragInfo = TDragInfo{};
}

void TQCodePanel::Build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    split_ = new QSplitter(Qt::Vertical, this);
    split_->setHandleWidth(2);
    split_->setChildrenCollapsible(false);
    outer->addWidget(split_);

    pnlGrid_ = new QWidget(split_);
    auto* gl = new QHBoxLayout(pnlGrid_);
    gl->setContentsMargins(0, 0, 0, 0);
    gl->setSpacing(0);
    f_ = new QLineEdit(pnlGrid_);
    f_->setGeometry(0, 0, 1, 1);
    f_->setFocusPolicy(Qt::NoFocus);
    BuildGrid(pnlGrid_, JobQuantity);
    // One row more than the window holds, for the heading in grid row 0; data rows therefore run
    // from 1 to Rows().
    grid_->SetRowCount(window_->Rows() + 1);
    gl->addWidget(grid_, 1);
    gl->addWidget(BuildSideBar(pnlGrid_, true));

    lower_ = new QWidget(split_);
    auto* ll = new QVBoxLayout(lower_);
    ll->setContentsMargins(0, 0, 0, 0);
    editor_ = new TSurangPanel(lower_);
    ll->addWidget(editor_);
    split_->addWidget(pnlGrid_);
    split_->addWidget(lower_);
    // When the panel grows, the grid takes the extra height and the editor keeps its own.
    split_->setStretchFactor(0, 1);
    split_->setStretchFactor(1, 0);
    split_->setSizes({400, 100});

    // The editor reports back through these hooks: the start and end of a change lock and unlock
    // the grid, stored results refresh the rows showing that record, and full screen hides the
    // grid.
    editor_->OnSanModify = [this](bool modify, bool) { SanModify(modify); };
    editor_->OnSanEnter = [this] { SanEntered(); };
    editor_->OnResultsStored = [this](uint32_t recNo) { RefreshRecord(recNo); };
    editor_->OnAllScreen = [this](bool all) { SetEditorFullScreen(all); };

    grid_->OnMouseUp = [this](TVqCustomGrid*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        grid_->viewport()->update();
    };
    grid_->OnDblClick = [this](TVqCustomGrid*) { OpenMemoEditor("하위"); };
    connect(exit_, &QToolButton::clicked, this, [this] { Fire(OnExitClick, this); });
}

void TQCodePanel::MousePressed(int col, int row, Qt::KeyboardModifiers mods) {
    if (row < 1 || row > window_->Rows() || !rowSelect_) return;
    if (col == 0 && grid_->Row() != row) grid_->SetRow(row);
    // The gesture is only noted here; ShowRowStatus passes it to SelectRows once the row is
    // loaded. Shift is tested first, so Ctrl+Shift counts as Shift, and a plain click leaves the
    // marks alone.
    if (mods & Qt::ShiftModifier)
        pending_ = SelectGesture::ShiftClick;
    else if (mods & Qt::ControlModifier)
        pending_ = SelectGesture::CtrlClick;
    else
        return;
    window_->SetCursor(row);
    ShowRowStatus();
}

TMemoEditor* TQCodePanel::Xpnl_Surang() {
    return editor_;
}

bool TQCodePanel::GridAreaEnabled() const {
    // Disabled by the memo editor itself, not by a window without a project.
    return !pnlGrid_->testAttribute(Qt::WA_ForceDisabled);
}

// ---- rows ----

void TQCodePanel::ReadListRow(int row, TVynTable& list, bool, bool) {
    FlatRow& r = rows_.at(size_t(row));
    xbase::Table& d = list.Data();
    r.code = d.GetString("F_CODE");
    r.name = d.GetString("F_DES");
    r.size = d.GetString("F_SIZE");
    r.recNo = d.RecNo();
    std::string qtyMemo;
    ++qtyMemoReads_;
    ReadMemoQuiet(d, "F_QTYMEMO", qtyMemo);
    // Cells are indexed by logical column, which starts at 1, so entry 0 stays unused.
    r.cells.assign(QColCount + 1, {});
    r.cells[size_t(QCol::Code)] = TrimRight(r.code);
    r.cells[size_t(QCol::Des)] = TrimRight(r.name);
    r.cells[size_t(QCol::Size)] = TrimRight(r.size);
    r.cells[size_t(QCol::Values)] = QtySummary(d.GetDouble("F_QTY"), qtyMemo);
    r.cells[size_t(QCol::Bigo)] = TrimRight(d.GetString("F_BIGO"));
    // The list holds padded codes, so the row's code is padded before the lookup. The mark is
    // worked out again on each read and so survives scrolling.
    r.mark = ListContains(TSelectList, PadCode(r.code)) ? "+" : "";
}

std::string TQCodePanel::RowCode(int row) const {
    // The range test lets callers pass the grid's current row unchecked; the heading and rows past
    // the window answer an empty code.
    return row >= 1 && row <= window_->Rows() ? rows_[size_t(row)].code : std::string();
}
uint32_t TQCodePanel::RowRecNo(int row) const {
    // 0 covers both a blank row and a row outside the window, and is the test for "no record" in
    // the methods below.
    return row >= 1 && row <= window_->Rows() ? rows_[size_t(row)].recNo : 0;
}
bool TQCodePanel::RowMarked(int row) const {
    return row >= 1 && row <= window_->Rows() && rows_[size_t(row)].mark == "+";
}

bool TQCodePanel::RowEntry(int row, PanelRow& e) const {
    // On false the caller's entry is left as it was; it is cleared only once there is a row to
    // fill it from.
    if (RowRecNo(row) == 0) return false;
    const FlatRow& r = rows_[size_t(row)];
    e = {};
    e.Code = r.code;
    e.Name = r.name;
    e.Size = r.size;
    return true;
}

TVynTable* TQCodePanel::Table() const {
    TProjInfo* p = XA_Vyn();
    // Null without a project, so callers test for an open table or project before they use it.
    return p ? &p->Table(TblQCode) : nullptr;
}

bool TQCodePanel::CurrentHasRecord() const {
    return RowRecNo(grid_->Row()) != 0;
}

// ---- positioning ----

void TQCodePanel::OpenJob(int) {
    grid_->SetRow(1);
    if (!TableOpen()) return;
    Table()->SetOrder(1);
    OpenWindow(StartKey, true);
}

void TQCodePanel::GotoKey(const std::string& key, int, int row) {
    // The key is trimmed and padded again, so that it has the same form as the codes in the list
    // whatever blanks the caller sent.
    GotoWindowKey(PadCode(Trim(key)), row, false);
}

void TQCodePanel::Reloaded() {
    // While the memo is being changed the grid is disabled, and a reload then must not take the
    // focus from the editor.
    if (isVisible() && grid_->isEnabled()) grid_->setFocus();
}

void TQCodePanel::PanelHiding() {
    if (isVisible()) RememberStart(StartKey, JobQuantity);
}

std::string TQCodePanel::RecentName(const FlatRow& cur) const {
    return TrimRight(cur.code);
}

void TQCodePanel::EdgeMoved(ScrollCode code, bool moved) {
    statusPending_ = true;
    AfterMove(moved && keyReleased_);
    if (code == ScrollCode::PageDown || code == ScrollCode::PageUp)
        PumpWithInputHeld();
}

void TQCodePanel::PanelEntered() {
    SetWorkMenusEnabled(true);
    Fire(OnPanelEnter, this, Slot(), JobQuantity);
    FireModeChg();
}

void TQCodePanel::RefreshRows() {
    ReloadFromTopRow();
}

// ---- the current row and the editor ----

void TQCodePanel::ShowRowStatus() {
    // Brings the editor, the scroll bar and the listeners into line with the current row, then
    // applies a waiting gesture. On a blank row or without a table the editor is emptied and the
    // gesture dropped, so that it cannot strike a later row.
    statusPending_ = false;
    const int row = grid_->Row();
    if (row < 1 || row > window_->Rows() || rows_[size_t(row)].recNo == 0 || !TableOpen()) {
        editor_->SetMemoText({});
        editor_->LoadMemo(TblQCode, XA_Vyn(), JobQuantity, 0);
        Fire(OnSelectCol, grid_, 1000, 1000, !rowSelect_);
        pending_ = SelectGesture::None;
        return;
    }
    TVynTable& t = *Table();
    if (t.RecNo() != rows_[size_t(row)].recNo) t.Go(rows_[size_t(row)].recNo);
    window_->SyncScrollPos(row);
    scb_->setSliderPosition(window_->ScrollPos());
    ++memoLoads_;
    editor_->LoadMemo(TblQCode, XA_Vyn(), JobQuantity, rows_[size_t(row)].recNo);
    Fire(OnSelectCol, grid_, grid_->Col(), row, !rowSelect_);
    // Comes last, when the table already stands on the row's record, because SelectRows hands that
    // table on to the selection step.
    if (pending_ != SelectGesture::None) SelectRows(pending_);
}

void TQCodePanel::SetbPrc_Display(bool on) {
    lowerOn_ = on;
    lower_->setVisible(on);
}

void TQCodePanel::SetEditorFullScreen(bool full) {
    if (full) {
        if (fullScreen_) return;
        // The height is taken before the grid is hidden, since the editor then grows into the
        // freed space. It is what the return from full screen restores.
        savedHeight_ = lower_->height();
        fullScreen_ = true;
        pnlGrid_->hide();
        return;
    }
    if (!fullScreen_) return;
    fullScreen_ = false;
    pnlGrid_->show();
    // A pane that was hidden may have had no height, so 100 stands in. With a splitter of 600, a
    // handle of 2 and a saved height of 100, the grid gets 498.
    const int h = savedHeight_ > 0 ? savedHeight_ : 100;
    split_->setSizes({std::max(1, split_->height() - h - split_->handleWidth()), h});
}

void TQCodePanel::SanModify(bool modify) {
    if (modify) {
        // The rows are locked while the memo is being changed, so the current record cannot move
        // away beneath the editor.
        pnlGrid_->setEnabled(false);
        return;
    }
    SetSanEditMode(true);
    // Enabled before the focus call, because a disabled widget cannot take the focus.
    pnlGrid_->setEnabled(true);
    grid_->setFocus();
    ReloadFromTopRow();
}

void TQCodePanel::RefreshRecord(uint32_t recNo) {
    if (recNo == 0 || !TableOpen()) return;
    TVynTable& t = *Table();
    // The table's position is shared with the rest of the panel, so it is remembered here and put
    // back after the rows have been read.
    const uint32_t here = t.RecNo();
    for (int row = 1; row <= window_->Rows(); ++row) {
        // A row is skipped when it shows another record or when the table cannot reach this one;
        // its old text then stays on screen.
        if (rows_[size_t(row)].recNo != recNo || !t.Go(recNo)) continue;
        ReadListRow(row, t, false, false);
        // A negative grid column means that the logical column has no place in the grid.
        for (int c = 1; c <= QColCount; ++c)
            if (const int g = GridCol(c); g >= 0)
                grid_->SetCells(g, row, Q(rows_[size_t(row)].cells[size_t(c)]));
    }
    if (t.RecNo() != here) t.Go(here);
}

void TQCodePanel::SanEntered() {
    SetSanEditMode(false);
    const int row = grid_->Row();
    std::string text;
    if (RowRecNo(row) != 0) {
        const FlatRow& r = rows_[size_t(row)];
        text = PadCode(r.code) + " " + Trim(r.name) + " " + Trim(r.size) + " ";
    }
    Fire(OnSanEnter, text, std::string());
    Fire(OnPanelEnter, this, Slot(), JobQuantity);
}

void TQCodePanel::OpenMemoEditor(const std::string& how) {
    if (!CurrentHasRecord() || Trim(RowCode(grid_->Row())).empty()) return;
    if (!lowerOn_) {
        if (Ask(MsgKind::Question,
                "수량산출를 작성하려면 하단화면을 설정해야 합니다.\n\n설정하시겠습니까?",
                MsgButtons::YesNo, MsgButton::Yes, "확인") != MsgButton::Yes)
            return;
        // The answer goes into the user setting that the constructor reads, so panels made later
        // also open with the lower pane.
        UserConfig.SSub = true;
        SetbPrc_Display(true);
    }
    if (!editor_->isEnabled() || !editor_->XC_Red_Memo()->isEnabled()) return;
    // Only this caller's word switches the editor to or from full screen; with any other, the memo
    // just gets the focus.
    if (how == "하위") editor_->ToggleAllScreen();
    editor_->FocusMemo();
}

void TQCodePanel::FireModeChg() {
    Fire(OnModeChg, this, std::string("QCODE"), rowSelect_, !rowSelect_ && grid_->EditorMode(),
         int(TSelectList.items.size()));
}

// ---- modes and editing ----

void TQCodePanel::ClearMarks() {
    selection_.Clear();
    TFlatCodePanel::ClearMarks();
}

void TQCodePanel::EditTextChanged(int col, int row, const QString& text) {
    Fire(OnSelectCol, grid_, col, row, !rowSelect_);
    const std::string typed = Cp949FromQString(text);
    QLineEdit* ed = grid_->InplaceEditor();
    // The caret is counted in CP949 bytes, not in Qt characters, to match the typed text: behind
    // two Hangul characters it is 4, not 2.
    const size_t caret =
        ed ? Cp949FromQString(text.left(ed->cursorPosition())).size() : typed.size();
    const EditFix fix = FixQCodeText(LogicalCol(col), typed, caret);
    if (fix.changed) ReplaceEditText(fix.text, fix.caret);
}

void TQCodePanel::EditorToggled(bool shown) {
    if (rowSelect_) return;
    const int col = grid_->Col(), row = std::clamp(grid_->Row(), 0, window_->Rows());
    const int logical = LogicalCol(col);
    const bool blank = rows_[size_t(row)].recNo == 0;
    if (shown) {
        // The quantity column is not typed in, and a blank row accepts only its code, since
        // committing the code is what creates the record the other cells belong to.
        if (logical == 0 || QCol(logical) == QCol::Values ||
            (blank && QCol(logical) != QCol::Code)) {
            grid_->HideEditor();
            return;
        }
        BeginEdit(col, row);
        editBlank_ = blank;
        enterPressed_ = false;
        const TUserConfig& u = UserConfig;
        const QCol c = QCol(logical);
        SetInputMode(c == QCol::Code   ? InputMode::English
                     : c == QCol::Des  ? ModeOf(u.InputDes)
                     : c == QCol::Size ? ModeOf(u.InputSize)
                                       : ModeOf(u.InputBigo));
        FireModeChg();
        return;
    }
    FireModeChg();
    // An editor refused above never reached BeginEdit, so there is nothing to settle or commit.
    if (editRow_ == 0) return;
    if (!grid_->hasFocus() && isVisible()) grid_->setFocus();
    // The flags are copied before the edit is closed, as the commit can reload rows or start
    // another edit. The Enter flag is cleared so that it counts for one edit only.
    const bool wasBlank = editBlank_;
    const bool enter = enterPressed_;
    enterPressed_ = false;
    int ecol = 0, erow = 0;
    std::string text;
    // The edited cell and its text come from EndEdit because the grid's current cell may already
    // be another one.
    EndEdit(ecol, erow, text);
    const bool codeCell = QCol(LogicalCol(ecol)) == QCol::Code;
    if (SettleEdit(ecol, erow, text, wasBlank, codeCell)) return;
    if (text != editOld_) {
        if (!CommitCell(ecol, erow, text)) {
            // A refused text is taken back. An existing row gets its old text again; a blank row
            // is emptied, but only while it still has no record.
            if (erow <= window_->Rows() && RowRecNo(erow) == (wasBlank ? 0 : RowRecNo(erow)))
                grid_->SetCellText(ecol, erow, wasBlank ? std::string() : editOld_);
            return;
        }
        Fire(OnSelectCol, grid_, grid_->Col(), grid_->Row(), !rowSelect_);
    }
    // The row is read from the grid again because an append repositions the window and may leave
    // the new code on another row.
    if (enter) AdvanceAfterEdit(ecol, grid_->Row(), wasBlank);
}

void TQCodePanel::AdvanceAfterEdit(int col, int row, bool blankRow) {
    // The last column is followed by column 1, since column 0 is not a data column.
    const int next = col + 1 < grid_->ColCount() ? col + 1 : 1;
    // A row that was blank when the edit began counts as having no record even after its append.
    // The cursor therefore goes right to the next cell of the new row instead of down.
    const bool hasRecord = !blankRow && RowRecNo(row) != 0;
    const bool codeTyped = !Trim(grid_->CellText(GridCol(int(QCol::Code)), row)).empty();
    // In this mode Enter goes to the next column; from the code cell of an existing row it also
    // goes one row down.
    if (ColumnMoveAfterEdit) {
        if (hasRecord) {
            grid_->SetCol(next);
            if (QCol(LogicalCol(col)) == QCol::Code) MoveDown(row);
            ShowRowStatus();
        } else if (codeTyped) {
            grid_->SetCol(next);
        }
        return;
    }
    // Otherwise Enter keeps the column and goes down on an existing row, goes right after a newly
    // typed code, and just steps down from a row left blank.
    if (hasRecord) {
        MoveDown(row);
        ShowRowStatus();
    } else if (codeTyped) {
        grid_->SetCol(next);
    } else if (row < window_->Rows()) {
        grid_->SetRow(row + 1);
    }
}

// ---- keys ----

bool TQCodePanel::EditorKey(int key, Qt::KeyboardModifiers mods) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The key is only noted and still reaches the editor. When the editor closes,
        // EditorToggled reads the flag and moves the cursor.
        enterPressed_ = true;
        return false;
    }
    return TFlatCodePanel::EditorKey(key, mods);
}

TFlatCodePanel::KeyTake TQCodePanel::PanelKey(int key, Qt::KeyboardModifiers mods, int row) {
    if (mods & Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_F3:
            CalculateAll();
            return KeyTake::Taken;
        case Qt::Key_F2: // the job tab's 하위코드복사 and 일괄갱신 keys
            CopyChildLines();
            return KeyTake::Taken;
        case Qt::Key_U:
            BulkUpdate();
            return KeyTake::Taken;
        // These leave before the Shift test below, so Ctrl+Shift+Home or End marks nothing here.
        case Qt::Key_F:
        case Qt::Key_Y:
        case Qt::Key_C:
        case Qt::Key_Home:
        case Qt::Key_End:
            return KeyTake::Continue;
        default:
            // Other Ctrl combinations go on to the plain keys, so Ctrl+Enter acts like Enter.
            break;
        }
    }
    const bool moveKey = key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_PageDown ||
                         key == Qt::Key_PageUp || key == Qt::Key_Home || key == Qt::Key_End;
    if ((mods & Qt::ShiftModifier) && rowSelect_ && moveKey && RowRecNo(row) != 0) {
        // The row being left is marked now, before the key moves the cursor; the move itself
        // follows from the Continue answer at the end.
        pending_ = SelectGesture::ShiftClick;
        SelectRows(pending_);
    }
    switch (key) {
    case Qt::Key_F10:
        if (MainMenuRef) MainMenuRef(key, int(mods));
        return KeyTake::Taken;
    case Qt::Key_F3:
        Calculate();
        return KeyTake::Taken;
    case Qt::Key_F7:
        // The choice only matters for edits, so F7 has no effect here during row selection.
        if (rowSelect_) return KeyTake::Passed;
        ColumnMoveAfterEdit = !ColumnMoveAfterEdit;
        return KeyTake::Taken;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!rowSelect_) return KeyTake::Passed;
        OpenMemoEditor("하위");
        return KeyTake::Taken;
    case Qt::Key_Escape:
        ClearMarks();
        if (!rowSelect_) ToggleMode();
        // Asked again because ToggleMode may just have changed the mode; listeners are told once
        // row selection is on.
        if (rowSelect_) FireModeChg();
        return KeyTake::Taken;
    case Qt::Key_Space:
        if (rowSelect_ && RowRecNo(row) != 0) SelectRows(SelectGesture::Space);
        // Moving down after the mark lets repeated presses of Space work through consecutive rows.
        // A blank row is passed without a mark.
        MoveDown(row);
        return KeyTake::Taken;
    default:
        return KeyTake::Continue;
    }
}

// ---- drop ----

void TQCodePanel::Dropped(QDropEvent& d) {
    const QMimeData* m = d.mimeData();
    const QPoint at = d.position().toPoint();
    // A project button carries its window number as text, while dragged rows are found through the
    // shared drag record. A drop of any other kind is not accepted.
    if (m->hasFormat(QString::fromLatin1(BoqMimeProjectButton))) {
        d.acceptProposedAction();
        DropProjectButton(m->data(QString::fromLatin1(BoqMimeProjectButton)).toInt(), at.x(),
                          at.y());
    } else if (m->hasFormat(QString::fromLatin1(BoqMimeGridRows))) {
        d.acceptProposedAction();
        DropGridRows();
    }
}

bool TQCodePanel::CommitCell(int gridCol, int row, const std::string& text) {
    if (row < 1 || row > window_->Rows() || !XA_Vyn()) return false;
    const CommitResult r =
        CommitQCodeField(*XA_Vyn(), LogicalCol(gridCol), rows_[size_t(row)].recNo, text);
    // An answer here means the reload has dealt with the result. What remains is an appended row,
    // shown by going to its code, or a refusal, whose false makes EditorToggled restore the cell.
    if (const auto written = ReloadAfterCommit(r)) return *written;
    if (r.action != CommitAction::Appended) return false;
    GotoKey(r.code, 0, row);
    return true;
}

// ---- selection and drag ----

void TQCodePanel::SelectRows(SelectGesture gesture) {
    // Cleared first, so that one gesture is applied once even if this call ends early.
    pending_ = SelectGesture::None;
    const int row = grid_->Row();
    if (!rowSelect_ || RowRecNo(row) == 0 || !TableOpen()) {
        FireModeChg();
        return;
    }
    const FlatRow& r = rows_[size_t(row)];
    const SelectRow sr{kSource, r.code, 0, r.recNo};
    TVynTable& t = *Table();
    selection_.Step(gesture, sr, CompareMode, t, t);
    // All visible marks are worked out again, since a Shift range can change many rows at once.
    for (int i = 1; i <= window_->Rows(); ++i) {
        FlatRow& x = rows_[size_t(i)];
        x.mark = x.recNo != 0 && ListContains(TSelectList, PadCode(x.code)) ? "+" : "";
    }
    // The selection step works on the table and may leave it on another record, while the editor
    // still shows this one.
    if (t.RecNo() != r.recNo) t.Go(r.recNo);
    grid_->viewport()->update();
    FireModeChg();
}

void TQCodePanel::DropProjectButton(int windowNo, int x, int y) {
    const QRect g = grid_->viewport()->rect();
    Fire(OnScreenSet, windowNo, DropQuadrant(x, y, g.width(), g.height()));
}

void TQCodePanel::DropGridRows() {
    // Only rows dragged from a take-off list are taken, and both their project and their list must
    // still be named in the drag record.
    if (!XA_Vyn() || DragInfo.TableName != "QCODE" || !DragInfo.Proj || !DragInfo.SelectList)
        return;
    if (RunOp(TakeOffOps().copySelected, "수량산출 복사", *DragInfo.Proj, *DragInfo.SelectList,
              *XA_Vyn())) {
        reloadRecNo_ = 0;
        ReloadWindow();
    }
}

// ---- commands ----

std::vector<std::string> TQCodePanel::CurrentCodes() const {
    std::vector<std::string> codes;
    // The first 12 bytes of a key are its code; anything behind them is cut off.
    for (const std::string& k : TSelectList.items)
        codes.push_back(PadCode(CutBytes(k, 12)));
    return codes;
}

bool TQCodePanel::Selected(const char* empty) {
    if (!TSelectList.items.empty()) return true;
    ShowMessage(MsgKind::Warning, empty);
    return false;
}

void TQCodePanel::DeleteRecord() {
    if (!TableOpen() || !DeleteAllowed()) return;
    const int row = grid_->Row();
    const bool single = TSelectList.items.empty();
    if (single) {
        if (RowRecNo(row) == 0) return;
        // Without marks the current row is put into the list, so that the delete operation has a
        // single form of input.
        TSelectList.items.push_back(PadCode(RowCode(row)));
    }
    std::vector<WindowRow> visible;
    for (int r = 1; r <= window_->Rows(); ++r)
        visible.push_back({rows_[size_t(r)].recNo, rows_[size_t(r)].code});
    // A blank visible row makes this false. The cursor goes to row 1 only when the whole window is
    // full and marked.
    const bool allGone = std::all_of(visible.begin(), visible.end(), [&](const WindowRow& w) {
        return w.recNo != 0 && ListContains(TSelectList, PadCode(w.code));
    });
    // Worked out before the delete, while the records of the visible rows can still be read.
    const uint32_t restart = DeleteRestartRecord(*Table(), visible, TSelectList);
    int deleted = 0;
    const bool done = RunOp(TakeOffOps().deleteSelected, "삭제", *XA_Vyn(), TSelectList, deleted);
    // After a failure the user's own marks stay for another try, but the row added above is taken
    // out again.
    if (done || single) selection_.Clear();
    if (!done) return;
    reloadRecNo_ = restart;
    if (allGone) grid_->SetRow(1);
    ReloadWindow();
    ShowDeleteCount(deleted);
}

void TQCodePanel::CopySelection() {
    if (!rowSelect_ || !XA_Vyn()) return;
    const int row = grid_->Row();
    if (TSelectList.items.empty() && RowRecNo(row) != 0) {
        TSelectList.items.push_back(PadCode(RowCode(row)));
        rows_[size_t(row)].mark = "+";
        grid_->viewport()->update();
    }
    QCopyRecord& c = LastQCopy();
    c.projectCode = XA_Vyn()->Code;
    // Only the codes are copied, not the rows; a paste reads the rows from the source project as
    // they are by then.
    c.keys = TSelectList;
    // An empty table name marks a copy of nothing, which PasteSelection tests for.
    c.tableName = TSelectList.items.empty() ? "" : "QCODE";
}

void TQCodePanel::PasteSelection() {
    if (grid_->EditorMode() || !XA_Vyn()) return;
    QCopyRecord& c = LastQCopy();
    TProjInfo* from = CopiedFrom(c.projectCode, !c.tableName.empty() && !c.keys.items.empty());
    if (!from) return;
    // Naming the first visible record keeps the window where it is after the paste.
    reloadRecNo_ = rows_[1].recNo;
    if (RunOp(TakeOffOps().copySelected, "붙여넣기", *from, c.keys, *XA_Vyn())) ReloadWindow();
}

void TQCodePanel::SelectByCondition() {
    if (!rowSelect_ || CompareMode || !XA_Vyn()) return;
    std::vector<std::string> keys;
    SelProject = XA_Vyn();
    SelKind = "QCODE";
    // The dialog fills this local list through a shared pointer, so the pointer is reset as soon
    // as the dialog closes, before either return.
    SelCodeList = &keys;
    TFM_SelDisplay dlg(window());
    dlg.exec();
    SelCodeList = nullptr;
    if (!SelDone) return;
    TSelectList.items = keys;
    // The keys come in the dialog's order, so the list must not pass for a sorted one.
    TSelectList.sorted = false;
    ReloadFromTopRow();
}

void TQCodePanel::FindCode() {
    if (!XA_Vyn()) return;
    std::vector<std::string> found;
    TFm_Find dlg(window());
    if (!dlg.InitFind("QCODE", XA_Vyn())) return;
    FindKeyList = &found;
    dlg.exec();
    FindKeyList = nullptr;
    // A single hit moves the window to its record, shown in row 1. A list of found codes is
    // handled separately below, and both can happen in one run.
    if (FindDone) {
        reloadRecNo_ = FindRecNo;
        grid_->SetRow(1);
        ReloadWindow();
    }
    if (found.empty()) return;
    // Found codes join the marks already set, each one once; the reload then shows the new marks.
    for (const std::string& k : found)
        if (!ListContains(TSelectList, PadCode(k))) ListEdit(TSelectList, "ADD", PadCode(k));
    ReloadWindow();
}

void TQCodePanel::ShowSort() {
    if (!XA_Vyn()) return;
    const auto& port = CurrentNaePorts().sortView;
    if (!port) {
        ShowNotReady(CaptionSortView);
        return;
    }
    // A sort view still open is closed first, and waiting events are worked off before the new one
    // is opened.
    if (const auto& close = CurrentWorkHooks().closeSortView) close();
    PumpWithInputHeld();
    port(*XA_Vyn(), ClassQ);
}

void TQCodePanel::ShowUseList() {
    const int row = grid_->Row();
    if (!XA_Vyn() || RowRecNo(row) == 0 || Trim(RowCode(row)).empty()) {
        ShowMessage(MsgKind::Warning, "선택된 데이타가 없습니다.");
        return;
    }
    const auto& port = CurrentNaePorts().useList;
    if (!port) {
        ShowNotReady(CaptionUseList);
        return;
    }
    if (const auto& close = CurrentWorkHooks().closeUseList) close();
    PumpWithInputHeld();
    const FlatRow& r = rows_[size_t(row)];
    port(*XA_Vyn(), ClassQ, r.code, r.code + " " + r.name + " " + r.size);
}

void TQCodePanel::PrintItems() {
    if (grid_->EditorMode() || !XA_Vyn()) return;
    const auto& port = CurrentNaePorts().simplePrint;
    if (!port) {
        ShowNotReady(CaptionSimplePrint);
        return;
    }
    port(*XA_Vyn(), PadCode(RowCode(grid_->Row())), kTakeOffList);
}

void TQCodePanel::CallSubWin() {
    TProjInfo* p = XA_Vyn();
    if (!p || !TableOpen()) return;
    const int row = grid_->Row();
    std::string start = "G/    ";
    // The auxiliary window starts at the code stored in the current record; the fixed start above
    // serves when the row is blank or its record cannot be reached.
    if (RowRecNo(row) != 0 && Table()->Go(RowRecNo(row)))
        start = Table()->Data().GetString("F_CODE");
    if (!InitSubWin(p->Code, start, ClassQ, kSubWinTakeOffPanel, "")) return;
    ReloadFromTopRow();
}

void TQCodePanel::SelectJob() {
    if (!ShowSelectJobDialog(window())) return;
    Fire(OnHistory, this, Slot(), SelectJobJob, SelectJobKey, 5);
}

void TQCodePanel::MoveProject(const std::string& dir) {
    std::array<std::string, 7> codes;
    for (int s = 1; s <= 7; ++s)
        if (TProjInfo* p = ProjSlot(s)) codes[size_t(s - 1)] = p->Code;
    const int slot = Slot();
    // Any direction but "+" counts as backwards. An answer equal to the present slot means there
    // is nowhere to go. The code and row are passed along so that the other project opens at the
    // same place.
    const int to = NextProjectSlot(codes, slot, dir == "+" ? '+' : '-');
    const int row = grid_->Row();
    if (to != slot) Fire(OnHistory, this, to, JobQuantity, PadCode(RowCode(row)), row);
}

void TQCodePanel::InsertSpecialChar() {
    // An open cell editor has priority; the memo is served only when it has the focus itself.
    if (grid_->EditorMode()) {
        Fire(OnMunja, grid_);
        return;
    }
    if (editor_->MemoHasFocus()) editor_->InsertSpecialChar();
}

void TQCodePanel::RunMacro() {
    Fire(OnMacro, this);
}

void TQCodePanel::SelfCopy() {
    // With rows selected the button is off, and so is its key.
    if (!TSelectList.items.empty()) return;
    if (!CurrentHasRecord() || !XA_Vyn()) {
        ShowMessage(MsgKind::Warning, "선택된 데이타가 없습니다.");
        return;
    }
    // The dialog is given no code, so the table must stand on the record to be copied.
    Table()->Go(RowRecNo(grid_->Row()));
    if (ShowSelfCopy(*XA_Vyn(), JobQuantity, "QCODE", window())) ReloadFromTopRow();
}

void TQCodePanel::ChangeCode() {
    if (!Selected("선택된 데이타가 없습니다.") || !XA_Vyn()) return;
    if (!ShowCodeChange(*XA_Vyn(), TSelectList, ClassQ, window())) return;
    // The marks still name the old codes and would no longer match the rows.
    selection_.Clear();
    ReloadFromTopRow();
}

void TQCodePanel::CopyChildLines() {
    if ((!rowSelect_ && grid_->EditorMode()) || !XA_Vyn()) return;
    // A list of its own, so that falling back to the current row does not mark that row.
    KeyList codes;
    codes.items = CurrentCodes();
    if (codes.items.empty()) {
        const int row = grid_->Row();
        if (RowRecNo(row) == 0) return;
        if (Trim(RowCode(row)).empty()) {
            ShowMessage(MsgKind::Warning, "현재위치에 하위코드복사할 코드가 없습니다.");
            return;
        }
        codes.items.push_back(PadCode(RowCode(row)));
    }
    if (RunOp(TakeOffOps().childCopy, "하위코드복사", *XA_Vyn(), codes)) ReloadFromTopRow();
}

void TQCodePanel::BulkUpdate() {
    if (!Selected("선택된 목록데이타가 없습니다.") || !XA_Vyn()) return;
    if (RunOp(TakeOffOps().bulkUpdate, "일괄갱신", *XA_Vyn(), TSelectList)) ReloadFromTopRow();
}

void TQCodePanel::Calculate() {
    const int row = grid_->Row();
    if (!XA_Vyn() || RowRecNo(row) == 0) return;
    reloadRecNo_ = rows_[1].recNo;
    bool shown = false; // the new figures, before the run's notice
    // The callback shows the new figures before the run's notice appears. The flag avoids a second
    // reload, and the one below covers a run that ends without calling back.
    CalcQuantities(*XA_Vyn(), RowCode(row), [&] {
        ReloadWindow();
        shown = true;
    });
    if (!shown) ReloadWindow();
}

void TQCodePanel::CalculateAll() {
    if (!TableOpen()) return;
    TVynTable& t = *Table();
    const uint32_t here = t.RecNo();
    // The test moves the table, so the position is put back before anything is shown.
    const bool empty = !t.GoTop() || t.Eof();
    t.Go(here);
    if (empty) {
        ShowMessage(MsgKind::Information, "수량산출 데이타가 없습니다.", "확인");
        return;
    }
    reloadRecNo_ = rows_[1].recNo;
    bool shown = false; // the new figures, before the run's notice
    {
        // The main toolbar is locked only for this block, so it is free again before the last
        // reload. An exception releases it too.
        ControlsDisabled off(ControlLock::MainToolbar);
        try {
            CalcQuantities(*XA_Vyn(), std::string(), [&] {
                ReloadWindow();
                shown = true;
            });
        } catch (...) {
            // A run that breaks off would leave its work table open, so it is closed before the
            // exception goes on to the caller.
            CloseCalcWorkTable();
            throw;
        }
    }
    if (!shown) ReloadWindow();
}

} // namespace vyn
