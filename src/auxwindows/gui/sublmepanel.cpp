/*
 * Shows the rows of a pick list in a grid with a separate scroll bar, and turns keys, mouse and
 * bar actions into moves of list_, which holds the visible rows and the table position. After a
 * move the rows are copied from list_ to the grid, then the table is put on the current row and
 * the owner is told through callbacks. Two flags steer this: pushing_ silences selection events
 * while rows are copied, and held_ delays the row report until a key is released. OpenJob binds
 * the list to a project and view before it loads rows. Selections and dialog results travel
 * through shared globals.
 */
#include "auxwindows/gui/sublmepanel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "auxwindows/gui/subwin.h"
#include "auxwindows/tableplace.h"
#include "boq/naecommands.h"
#include "controls/colors.h"
#include "controls/usercolumns.h"
#include "controls/workgrid.h"
#include "core/codescheme.h"
#include "core/memorefs.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/startup.h"
#include "core/userconfig.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "panellayer/codeentry.h"
#include "panellayer/findexpr.h"
#include "panellayer/gotojob.h"
#include "panellayer/gui/codeentrydlg.h"
#include "panellayer/gui/findform.h"
#include "panellayer/gui/flatcodepanel.h"
#include "panellayer/gui/gotojobdlg.h"
#include "panellayer/gui/seldisplaywin.h"
#include "panellayer/seldisplay.h"
#include "platform/gui/qtext.h"
#include "platform/gui/typeahead.h"
#include "platform/msgbox.h"
#include "pricedb/gui/madbwin.h"
#include "pricedb/gui/sicodewin.h"
#include "quantity/gui/sanwindows.h"
#include "xbase/table.h"

namespace vyn {

namespace {

// Indexed like the cells of a list row. The loops over it start at 1, so entry 0 never receives
// text from PushRows.
constexpr GridSlot kSlots[PickColCount] = {gcS, gcCode, gcSCode, gcName, gcSize, gcUnit, gcBigo};

// The code of a selection key or a found key, without slot and job digits.
std::string CodeOfFound(const std::string& k) {
    return k.substr(0, std::min<size_t>(k.size(), RowCodeWidth));
}

} // namespace

TSubLmePanel::TSubLmePanel(TFM_SubWin* window, QWidget* parent, int rows)
    : QWidget(parent), win_(window), list_(rows) {
    // Build sizes the grid from list_, so list_ must already hold its row count.
    Build();
}

TSubLmePanel::~TSubLmePanel() = default;

int TSubLmePanel::Mode() const {
    return SubState().SubCallMode;
}

// In the two excluded modes Gesture does nothing, so no row can be marked by Space, Shift or Ctrl.
bool TSubLmePanel::Selecting() const {
    return Mode() != SubModeChildPick && Mode() != SubModeMemo;
}

void TSubLmePanel::Build() {
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    grid_ = new TVynGrid(this);
    // Qt then no longer clears the background before a paint, so the grid has to cover every pixel
    // itself.
    grid_->viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    SetupPanelGrid(*grid_, 15, list_.RowCount());
    grid_->SetDefaultRowHeight(18);
    // Row 0 is the header, so the loop includes RowCount(): 15 list rows need grid rows 0 to 15.
    for (int r = 0; r <= list_.RowCount(); ++r)
        grid_->SetRowHeights(r, 18);
    l->addWidget(grid_, 1);
    l->addWidget(BuildRowSideBar(this, nullptr, &bar_));
    // The keys given to the list (a job or project shown by a click) are
    // its grid's: the arrows move at once.
    setFocusProxy(grid_);

    grid_->OnDrawCell = [this](TVqCustomGrid*, QPainter& p, int col, int row, const QRect& r,
                               GridDrawState) { DrawCell(p, col, row, r); };
    grid_->OnVqSelectRow = [this](TVynGrid*, int col, int row) { CellChanged(col, row); };
    // A column change is passed on only within the current row; a change of row arrives through
    // OnVqSelectRow.
    grid_->OnVqSelectCol = [this](TVynGrid*, int col, int row) {
        if (row == grid_->Row()) CellChanged(col, row);
    };
    grid_->OnSelectCell = [this](TVqCustomGrid*, int, int, bool&) {
        if (win_) win_->RefreshCaller();
    };
    // Setting key to 0 marks it as used up; a key left as it is stays with the grid for its own
    // movement.
    grid_->OnKeyDown = [this](TVqCustomGrid*, int& key, Qt::KeyboardModifiers mods) {
        if (GridKeyDown(key, mods)) key = 0;
    };
    grid_->OnDblClick = [this](TVqCustomGrid*) { DoubleClick(); };
    // Both the grid and its viewport need the filter: keys and focus reach the grid, while mouse
    // events reach the viewport.
    grid_->installEventFilter(this);
    grid_->viewport()->installEventFilter(this);
    bar_->installEventFilter(this);
    connect(bar_, &QScrollBar::actionTriggered, this, [this](int a) { BarAction(a); });
    // Rows are loaded only here after a drag, at the slider's final position; while dragging,
    // BarAction passes just the Track code to the window.
    connect(bar_, &QScrollBar::sliderReleased, this, [this] {
        list_.Scroll(ScrollCode::EndScroll, grid_->Row(), bar_->sliderPosition());
        AfterMove(true);
    });
    ApplyColumns();
}

// Rebuilds the map from pick column to grid column. A hidden column, or one at or past
// SlotOffIndex, gets -1 and PushRows skips it, so this must run again whenever the user's column
// settings change.
void TSubLmePanel::ApplyColumns() {
    grid_->ApplyColumnSettings(UserColumnSettings(UserConfig), false, true);
    for (int c = 1; c < PickColCount; ++c) {
        const GridSlot s = kSlots[c];
        const int idx = grid_->ColIndex(s);
        gridCol_[size_t(c)] = grid_->ColShown(s) && idx < SlotOffIndex ? idx : -1;
    }
    grid_->SetRowCount(list_.RowCount() + 1);
}

int TSubLmePanel::CurrentRow() const {
    // The header (row 0) or a position past the end is brought into the list: row 0 becomes 1.
    return std::clamp(grid_->Row(), 1, list_.RowCount());
}

// ---- the rows ----

void TSubLmePanel::PushRows() {
    // SetRow below can raise a selection event. With pushing_ set, CellChanged returns at once, so
    // a half-copied list is never reported. The flag must be cleared before leaving.
    pushing_ = true;
    QWidget* view = grid_->viewport();
    view->setUpdatesEnabled(false);
    // Texts are held in code page 949 and converted here. Updates are off meanwhile, so the cells
    // are not repainted one by one.
    for (int r = 1; r <= list_.RowCount(); ++r)
        for (int c = 1; c < PickColCount; ++c)
            if (gridCol_[size_t(c)] >= 0)
                grid_->SetCells(gridCol_[size_t(c)], r,
                                QStringFromCp949(list_.Row(r).cells[size_t(c)]));
    view->setUpdatesEnabled(true);
    const TRowWindow& w = list_.Window();
    bar_->setRange(0, w.ScrollMax());
    // During a drag the slider belongs to the user; moving it here would pull it from under the
    // mouse.
    if (!w.Tracking()) bar_->setSliderPosition(w.ScrollPos());
    if (grid_->Row() != w.Cursor()) grid_->SetRow(w.Cursor());
    pushing_ = false;
    view->update();
}

void TSubLmePanel::EmptyRows() {
    list_.EmptyRows();
    PushRows();
}

// Positions the table on the row, lines up the scroll bar, then tells the owner. The callback also
// runs when PositionOn fails, as on a row without a record, so it can't assume a positioned table.
void TSubLmePanel::RowStatus(int col, int row) {
    if (list_.PositionOn(row)) {
        list_.SyncScrollPos(row);
        // Repeated so that the table is put on the row last, whatever SyncScrollPos did to its
        // position.
        list_.PositionOn(row);
        bar_->setSliderPosition(list_.Window().ScrollPos());
    }
    if (OnSelectCol) OnSelectCol(nClass(), col, row);
}

void TSubLmePanel::CellChanged(int col, int row) {
    // Drops events raised by PushRows and those for the header row.
    if (pushing_ || row < 1 || row > list_.RowCount()) return;
    list_.Window().SetCursor(row);
    // While a key is down the table follows each row but the owner is not told. Holding Down
    // through ten rows therefore gives one RowStatus call, made by GridKeyUp.
    if (held_) {
        // The row strip waits for the key's release.
        changedWhileHeld_ = true;
        list_.PositionOn(row);
        return;
    }
    RowStatus(col, row);
}

// Called after the list has changed. A scroll often leaves the grid on the same row number (15
// stays 15) though its record is new, so no selection event comes and CellChanged is called by
// hand.
void TSubLmePanel::AfterMove(bool moved) {
    PushRows();
    (void)moved;
    CellChanged(grid_->Col(), grid_->Row());
    if (win_) win_->RefreshCaller();
}

// Rebuilds the list and returns the cursor to row 1. Callers pass the first row's record to stay
// in place after a change, or the record just added or found.
void TSubLmePanel::Reload(uint32_t recNo) {
    list_.Window().SetCursor(1);
    list_.Reload(recNo);
    grid_->SetRow(1);
    AfterMove(true);
}

// ---- opening ----

void TSubLmePanel::OpenJob(int job) {
    ApplyColumns();
    // Bind comes before Open, which needs the project and view to look up the start key.
    list_.Bind(project_, PickListViewOf(SubState().SubInitJob, job));
    // PanelHiding leaves the padded code of its top row in StartKey, so the list can reopen where
    // it was left.
    list_.Open(StartKey);
    PushRows();
    // In modes whose traits say stayOnTop, the focus is left where it is.
    if (grid_->isEnabled() && !TraitsOfMode(Mode()).stayOnTop) grid_->setFocus();
    // RowStatus is called directly, not through CellChanged, so the row is reported even when a
    // key that led here is still held.
    RowStatus(grid_->Col(), grid_->Row());
    if (win_) win_->RefreshCaller();
}

// Moves within the project and view already bound; Bind is called only in OpenJob.
void TSubLmePanel::GotoKey(const std::string& key, int row) {
    ApplyColumns();
    list_.GotoKey(key, row);
    PushRows();
    if (grid_->isEnabled() && !TraitsOfMode(Mode()).stayOnTop) grid_->setFocus();
    RowStatus(grid_->Col(), grid_->Row());
    if (win_) win_->RefreshCaller();
}

void TSubLmePanel::ScrollByKey(const std::string& word) {
    list_.ScrollByKey(word, CurrentRow());
    PushRows();
    RowStatus(grid_->Col(), grid_->Row());
}

// Leaves the table positioned on the current row as a side effect.
PickRow TSubLmePanel::CurrentPickRow() {
    list_.PositionOn(CurrentRow());
    return list_.PickRowOf(CurrentRow());
}

// Saves the place for the next opening and adds a recent entry. It must run before the panel is
// hidden: once hidden it returns at once, which keeps a second call from overwriting StartKey.
void TSubLmePanel::PanelHiding() {
    if (isHidden()) return;
    const SubLmeRow& top = list_.Row(1);
    // Without a record in the first row the list is empty, so the start key is cleared and no
    // recent entry is made.
    if (top.recNo == 0) {
        StartKey.clear();
        return;
    }
    StartKey = PadCode(top.code);
    const int row = CurrentRow();
    const SubLmeRow& cur = list_.Row(row);
    // With the cursor on a blank row below the last record, the top row's code is recorded
    // instead.
    AddRecentEntry(nClass(), list_.Slot(), row, cur.recNo ? cur.code : StartKey, 0, cur.name);
}

void TSubLmePanel::BarAction(int action) {
    ScrollCode code;
    if (!SliderScrollCode(action, code)) return;
    list_.Window().SetCursor(grid_->Row());
    // A drag only updates the window's scroll state; the rows follow on release.
    if (code == ScrollCode::Track) {
        list_.Window().Scroll(code);
        return;
    }
    AfterMove(list_.Scroll(code, grid_->Row()));
}

// ---- selection ----

void TSubLmePanel::Gesture(int row) {
    // Toggle reports whether the mark changed; if not, there is nothing to repaint or count.
    if (!Selecting() || !list_.Toggle(row)) return;
    grid_->viewport()->update();
    if (win_) win_->UpdateStatus();
}

// ---- keys ----

bool TSubLmePanel::GridKeyDown(int key, Qt::KeyboardModifiers mods) {
    // Set before anything else, so that every row change caused by this key, also one made by a
    // shortcut, waits for the release.
    held_ = true;
    // The owner's shortcuts come first and can take over any key handled below.
    if (OnShortcut && OnShortcut(key, int(mods))) return true;
    const bool shift = mods & Qt::ShiftModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    const int row = CurrentRow();
    const int n = list_.RowCount();
    const SubLmeRow& cur = list_.Row(row);
    const bool formula = cur.recNo && !cur.code.empty() && cur.code[0] == 'F';
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // In memo mode a row whose code starts with F opens its memo, while other rows go on to
        // the window like a pick.
        if (Mode() == SubModeMemo && formula)
            ShowMemo();
        else if (Mode() == SubModeChildPick || Mode() == SubModeMemo || Mode() == SubModeFormula) {
            // The table is put on the row first, so the window handles the forwarded Enter with
            // the right record current.
            list_.PositionOn(row);
            if (win_) win_->ForwardKey(Qt::Key_Return, Qt::NoModifier);
        } else if (cur.recNo && win_ &&
                   (Mode() == SubModeBillPanel || Mode() == SubModeCodePanel)) {
            win_->SayNoPick();
        }
        return true;
    case Qt::Key_Escape:
        // Escape works in two stages: with rows selected it offers to clear the selection, and
        // only with none selected does it close the window.
        if (SubSelectList.items.empty()) {
            if (win_) win_->CloseWindow();
        } else if (Ask(MsgKind::Question, "데이타 선택을 해제하시겠습니까?", MsgButtons::YesNo,
                       MsgButton::None, "확인") == MsgButton::Yes) {
            ClearSelection();
            // Remark follows the clearing, so the row marks match the now empty selection before
            // the repaint.
            list_.Remark();
            grid_->viewport()->update();
            if (win_) win_->UpdateStatus();
        }
        // These lines run after CloseWindow too, so closing must not destroy the panel before it
        // returns.
        GiveKeyboardTo(*this);
        grid_->setFocus();
        return true;
    case Qt::Key_Insert:
        AddRecord();
        return true;
    case Qt::Key_Delete:
        DeleteRecord();
        return true;
    case Qt::Key_B:
        if (!ctrl) return false;
        DbCall();
        return true;
    case Qt::Key_Space:
        // The row is toggled before the list moves down, so pressing Space repeatedly marks
        // consecutive rows.
        Gesture(row);
        AfterMove(list_.ScrollByKey("DOWN", row));
        return true;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (ctrl) {
            // On a blank row Ctrl+End is swallowed without moving.
            if (key == Qt::Key_End && cur.recNo == 0) return true;
            key == Qt::Key_Home ? list_.ShowFirst() : list_.ShowLast();
            AfterMove(true);
            return true;
        }
        // Shift marks the row being left; returning false then lets the grid move the cursor.
        if (shift) Gesture(row);
        return false;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        if (shift) Gesture(row);
        // Only a move past the visible rows scrolls the list. With 15 rows, Down on row 14 is left
        // to the grid, but on row 15 it brings in the next line.
        const bool edge = ((key == Qt::Key_Up || key == Qt::Key_PageUp) && row == 1) ||
                          ((key == Qt::Key_Down || key == Qt::Key_PageDown) && row == n);
        if (!edge) return false;
        const ScrollCode code = key == Qt::Key_Up       ? ScrollCode::LineUp
                                : key == Qt::Key_Down   ? ScrollCode::LineDown
                                : key == Qt::Key_PageUp ? ScrollCode::PageUp
                                                        : ScrollCode::PageDown;
        const bool moved = list_.Scroll(code, row);
        if (code == ScrollCode::PageUp || code == ScrollCode::PageDown)
            PumpWithInputHeld();
        AfterMove(moved);
        return true;
    }
    default:
        return false;
    }
}

void TSubLmePanel::GridKeyUp(bool autoRepeat) {
    // Qt sends a release for each auto-repeat of a held key; counting those would end the hold
    // early and report every row passed.
    if (autoRepeat) return;
    held_ = false;
    if (changedWhileHeld_) {
        changedWhileHeld_ = false;
        RowStatus(grid_->Col(), grid_->Row());
    }
}

bool TSubLmePanel::eventFilter(QObject* o, QEvent* e) {
    switch (e->type()) {
    case QEvent::KeyPress: {
        // Tab and Shift+Tab switch projects instead of moving the focus.
        auto* k = static_cast<QKeyEvent*>(e);
        if (o == grid_ && (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab)) {
            // The result is ignored, so Tab never moves the focus, even when no shortcut takes it.
            GridKeyDown(k->key(), k->modifiers());
            return true;
        }
        break;
    }
    case QEvent::KeyRelease:
        if (o == grid_) GridKeyUp(static_cast<QKeyEvent*>(e)->isAutoRepeat());
        break;
    case QEvent::FocusIn:
        if (o == grid_ || o == bar_) {
            if (OnPanelEnter) OnPanelEnter(list_.Slot(), nClass());
            if (win_) win_->RefreshCaller();
        }
        break;
    case QEvent::MouseButtonPress:
        if (o == grid_->viewport()) MousePress(static_cast<QMouseEvent*>(e));
        break;
    case QEvent::MouseButtonRelease:
        // A mouse release also ends a hold, so a row change still waiting is reported.
        if (o == grid_->viewport()) GridKeyUp(false);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(o, e);
}

void TSubLmePanel::MousePress(QMouseEvent* m) {
    int col = -1, row = -1;
    // The filter sees the press before the grid does, so the cell comes from the mouse position
    // and the grid's row may still be the old one.
    grid_->MouseToCell(int(m->position().x()), int(m->position().y()), col, row);
    if (row < 1 || row > list_.RowCount()) return;
    // Ends any key hold, so the row change from this click is reported at once.
    held_ = false;
    // A click in column 0 moves the cursor here, but only onto a row that has a record.
    if (col == 0 && list_.Row(row).recNo && row != grid_->Row()) grid_->SetRow(row);
    if (m->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) Gesture(row);
}

// Follows the Enter key's choices, except that SubModeFormula forwards nothing from here.
void TSubLmePanel::DoubleClick() {
    const int row = CurrentRow();
    const SubLmeRow& cur = list_.Row(row);
    if (cur.recNo == 0) return;
    if (Mode() == SubModeMemo && cur.code[0] == 'F') {
        ShowMemo();
        return;
    }
    if (Mode() == SubModeChildPick || Mode() == SubModeMemo) {
        list_.PositionOn(row);
        if (win_) win_->ForwardKey(Qt::Key_Return, Qt::NoModifier);
    } else if (win_ && (Mode() == SubModeBillPanel || Mode() == SubModeCodePanel)) {
        win_->SayNoPick();
    }
}

// ---- painting ----

void TSubLmePanel::DrawCell(QPainter& p, int col, int row, const QRect& rect) {
    // Just the mark column is painted here: red for a row marked "+". The header row is left out.
    if (col != 0 || row < 1 || row > list_.RowCount()) return;
    if (list_.Row(row).mark == "+") p.fillRect(rect, VynColor(clRed));
}

// ---- commands ----

void TSubLmePanel::MoveProject(const std::string& dir) {
    if (Mode() == SubModeFormula) return;
    const int slot = list_.Slot();
    const int to = NextProjectSlot(slot, dir);
    // 0 or the same slot means there is no other project to go to.
    if (to == 0 || to == slot) return;
    const int row = CurrentRow();
    // The panel does not switch by itself: it passes the owner the new slot with the same class,
    // code and row, so the other project can open at the same place.
    if (OnHistory) OnHistory(to, nClass(), PadCode(list_.Row(row).code), row);
}

void TSubLmePanel::SelectJob() {
    if (nClass() == SubState().SubInitJob) return;
    if (!ShowSelectJobDialog(this, list_.View().Jlme())) return;
    // The dialog leaves its choice in SelectJobJob and SelectJobKey, and the owner opens it at row
    // 1.
    if (OnHistory) OnHistory(list_.Slot(), SelectJobJob, SelectJobKey, 1);
}

void TSubLmePanel::AddRecord() {
    TProjInfo* p = project_;
    TVynTable* t = list_.Table();
    const PickListView& v = list_.View();
    if (!p || !t || v.job == ClassQ) return;
    const int row = CurrentRow();
    std::string code, scode, unit, size, des;
    // The current record supplies the starting values of the new one; on a blank row they all stay
    // empty.
    if (list_.PositionOn(row)) {
        const xbase::Table& d = t->Data();
        code = TrimRight(d.GetString("F_CODE"));
        // Not every table has F_SCODE, so the field is looked up before it is read.
        if (d.FieldIndex("F_SCODE") >= 0) scode = TrimRight(d.GetString("F_SCODE"));
        unit = TrimRight(d.GetString("F_QUNIT"));
        size = TrimRight(d.GetString("F_SIZE"));
        des = TrimRight(d.GetString("F_DES"));
    }
    // The first row's record is the fallback: after a cancelled input or a failed seek the list
    // reloads from the same place.
    uint32_t rec = list_.Row(1).recNo;
    // A view with a kind letter takes the price input; kind 0 takes the formula input.
    if (v.kind != 0) {
        const int cls = SubState().Jung() ? ClassE : -1;
        if (!InitPriceInputNew(*p, cls, std::string(1, v.kind), code)) return;
        SetPriceInputFields(code, scode, des, size, unit);
        {
            TFm_LMEInput d(this);
            d.exec();
        }
        if (PriceInputDone) {
            SharedTablePlace place({t}, &v.filter);
            if (t->Engine().Seek(PriceInputNewCode, false)) rec = t->RecNo();
        }
    } else {
        if (!InitFormulaInputNew(code)) {
            FormulaInputClose();
            return;
        }
        SetFormulaInputFields(code, des, size, unit);
        TFm_FCodeinput d(this);
        d.exec();
    }
    Reload(rec);
}

void TSubLmePanel::DeleteRecord() {
    int deleted = 0;
    const bool done = DeleteInList(list_, CurrentRow(), deleted);
    // A run refused part way (told already) still shows the rows it deleted.
    if (!done && deleted == 0) return;
    // Reloads from the first row's record. The count is shown only for a completed run, though the
    // rows are refreshed after a partial one too.
    Reload(list_.Row(1).recNo);
    if (win_) win_->UpdateStatus();
    if (done) ShowDeleteCount(deleted);
}

void TSubLmePanel::FindCode() {
    TProjInfo* p = project_;
    if (!p || !list_.Table()) return;
    TFm_Find f(this);
    if (!f.InitFind(PickFindKind(list_.View()), p)) return;
    std::vector<std::string> found;
    // The global points at a local vector while the dialog runs; it must be reset before returning
    // or it would dangle.
    FindKeyList = &found;
    f.exec();
    FindKeyList = nullptr;
    if (!FindDone) return;
    std::vector<std::string> keys;
    for (const std::string& k : found)
        keys.push_back(MakeSelectKey(list_.Slot(), list_.View().keyJob, CodeOfFound(k)));
    // Found codes are rebuilt into keys with this list's slot and keyJob, and join the selection
    // before Reload reads the rows again.
    AddKeysToSelection(keys);
    if (win_) win_->UpdateStatus();
    Reload(FindRecNo);
}

void TSubLmePanel::SelectByCondition() {
    TProjInfo* p = project_;
    if (!p || !list_.Table()) return;
    const PickListView& v = list_.View();
    std::vector<std::string> codes;
    SelProject = p;
    SelKind = PickSelectKind(v);
    // The dialog takes its project, kind and result list from globals, so all three are set before
    // it opens.
    SelCodeList = &codes;
    {
        TFM_SelDisplay d(this);
        d.exec();
    }
    SelCodeList = nullptr;
    if (!SelDone) return;
    std::vector<std::string> keys;
    // In a Jlme view only codes starting with the view's kind letter count: with kind M, a code
    // starting with L is dropped.
    for (const std::string& c : codes)
        if (!v.Jlme() || (!c.empty() && c[0] == v.kind))
            keys.push_back(MakeSelectKey(list_.Slot(), v.keyJob, CodeOfFound(c)));
    AddKeysToSelection(keys);
    Reload(list_.Row(1).recNo);
    if (win_) win_->UpdateStatus();
}

void TSubLmePanel::ShowMemo() {
    const PickListView& v = list_.View();
    // Only views with kind 0 show a memo, and the table must stand on the row before its fields
    // are read.
    if (v.kind != 0 || !list_.PositionOn(CurrentRow())) return;
    xbase::Table& t = list_.Table()->Data();
    const std::string caption = Trim(t.GetString("F_CODE")) + " " + Trim(t.GetString("F_DES")) +
                                " " + Trim(t.GetString("F_SIZE"));
    std::string text;
    ReadMemoQuiet(t, "F_MEMO", text);
    TFM_SanView view(this);
    // A memo of blanks only is passed as an empty text; any other keeps its leading and trailing
    // spaces.
    if (!view.ShowText(Trim(text).empty() ? std::string() : text, caption)) return;
    view.exec();
}

void TSubLmePanel::DbCall() {
    TProjInfo* p = project_;
    const PickListView& v = list_.View();
    // Only the M and L kinds have a database window to open; other lists ignore the call.
    if (!p || (v.kind != 'M' && v.kind != 'L')) return;
    const bool done = v.kind == 'M' ? InitMaterialDb(this, *p, {}, v.Jlme())
                                    : InitLabourDb(this, *p, {}, v.Jlme());
    if (done) Reload(list_.Row(1).recNo);
}

// Registers the maker that creates this panel, so it must run before a list is requested.
// CurrentSubWin is read at each creation, not here, and the Qt parent owns the new panel.
void InstallSubLmePanel() {
    SetSubPickListMaker([](QWidget* parent, int rows) -> TSubPickList* {
        return new TSubLmePanel(CurrentSubWin(), parent, rows);
    });
}

} // namespace vyn
