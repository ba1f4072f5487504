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
#include "panellayer/statusnotice.h"
#include "platform/cp949.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "resources/gui/jlmesubwin.h"
#include "resources/gui/pricecolswitchdlg.h"
#include "resources/gui/respanelgrid.h"
#include "resources/pricedbport.h"
#include "resources/rescopy.h"
#include "xbase/table.h"

namespace vyn {

namespace {

QString Q(const std::string& cp949) {
    return QStringFromCp949(cp949);
}

constexpr GridSlot kSlots[JLmeColCount] = {gcCode, gcU,      gcSCode,  gcName,   gcSize,
                                           gcUnit, gcPrice1, gcPrice2, gcPrice3, gcBigo};

const char* kNoSelection = "선택된 데이타가 없습니다.";
// Mode of the price-database windows writing the base data.
constexpr int kPriceDbJLme = 1;

} // namespace

TJLmePanel::TJLmePanel(QWidget* parent, int rows) : QWidget(parent) {
    RowWindowKind k;
    k.rows = rows > 0 ? rows : CodeRowLast;
    k.pastEnd = PastEndRule::ShowLast;
    k.missingKey = MissingKeyRule::FirstRecord;
    rows_.resize(size_t(k.rows + 2));
    window_ = std::make_unique<TRowWindow>(k, *this, noExpanded_);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    grid_ = new TVynGrid(this);
    SetupPanelGrid(*grid_, 17, window_->Rows());
    grid_->setMinimumHeight(PanelGridHeight(*grid_)); // no row cut off at the bottom
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(grid_, 1);
    auto* side = new QWidget(this);
    side->setFixedWidth(16);
    auto* sl = new QHBoxLayout(side);
    sl->setContentsMargins(0, 0, 1, 0);
    scb_ = new QScrollBar(Qt::Vertical, side);
    scb_->setFixedWidth(15);
    scb_->setFocusPolicy(Qt::NoFocus);
    scb_->setRange(0, 0);
    sl->addWidget(scb_);
    outer->addWidget(side);

    grid_->OnDrawCell = [this](TVqCustomGrid*, QPainter& p, int col, int row, const QRect& r,
                               GridDrawState st) { GridDrawCell(p, col, row, r, st); };
    grid_->OnVqSelectRow = [this](TVynGrid*, int, int) {
        if (!pushing_)
            QMetaObject::invokeMethod(
                this, [this] { ShowRowStatus(); }, Qt::QueuedConnection);
    };
    grid_->OnKeyDown = [this](TVqCustomGrid*, int& key, Qt::KeyboardModifiers mods) {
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
        dragArmed_ = col == 0 && row >= 1 && row <= window_->Rows() &&
                     rows_[size_t(row)].recNo != 0 && rows_[size_t(row)].mark == "+";
        if (row < 1 || row > window_->Rows()) return;
        // The mark column is fixed: a press there still moves the cursor.
        if (col == 0 && row != grid_->Row()) grid_->SetRow(row);
        const char* gesture = (mods & Qt::ShiftModifier)     ? "SHIFTCLICK"
                              : (mods & Qt::ControlModifier) ? "CTRLCLICK"
                                                             : nullptr;
        if (!gesture) return;
        // Applied once the grid has put the cursor on the pressed row.
        QMetaObject::invokeMethod(
            this, [this, gesture] { SelectRows(gesture); }, Qt::QueuedConnection);
    };
    grid_->installEventFilter(this);
    grid_->viewport()->installEventFilter(this);
    grid_->viewport()->setAcceptDrops(true);
    ConnectRowScrollBar(
        *scb_, *this, *window_, *grid_, [this] { return !rowSelect_ && grid_->EditorMode(); },
        [this](bool show) { AfterMove(show); });
}

TJLmePanel::~TJLmePanel() {
    // The shared copy source must not keep this panel's list.
    if (CopyInfo.SelectList == &TSelectList) CopyInfo = {};
}

// ---- table and rows ----

TVynTable* TJLmePanel::Table() const {
    return XA_Vyn ? &XA_Vyn->Table(TblJlme) : nullptr;
}

bool TJLmePanel::TableOpen() const {
    TVynTable* t = Table();
    return t && t->Active();
}

int TJLmePanel::Slot() const {
    const int s = XA_Vyn ? FindOpenProject(XA_Vyn->Code) : 0;
    return s > 0 ? s : XProj_No;
}

void TJLmePanel::ReopenTable() {
    if (!TableOpen()) return;
    TVynTable& t = *Table();
    if (keyReleased_) {
        t.Reopen();
        t.Engine().SetOrder("CODE");
    }
    SetJLmeFilter(t, kind_);
    window_->SetTables(&t, nullptr);
    window_->Recount();
}

void TJLmePanel::ReadListRow(int row, TVynTable& list, bool, bool) {
    Row& r = rows_.at(size_t(row));
    const xbase::Table& d = list.Data();
    auto str = [&](const std::string& f) {
        const int i = d.FieldIndex(f);
        return i >= 0 ? d.GetString(i) : std::string();
    };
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
    r.table = "JLME";
    r.recNo = d.RecNo();
    r.mark = ListContains(TSelectList, FitBytes(r.code, 12)) ? "+" : "";
}

void TJLmePanel::BlankRow(int row) {
    rows_.at(size_t(row)) = Row{};
}

void TJLmePanel::MoveRow(int dst, int src) {
    rows_.at(size_t(dst)) = rows_.at(size_t(src));
}

int TJLmePanel::GridCol(int logical) const {
    if (logical < 1 || logical > JLmeColCount) return -1;
    const GridSlot s = kSlots[logical - 1];
    return grid_->ColShown(s) ? grid_->ColIndex(s) : -1;
}

int TJLmePanel::LogicalCol(int gridCol) const {
    for (int i = 0; i < JLmeColCount; ++i)
        if (grid_->ColShown(kSlots[i]) && grid_->ColIndex(kSlots[i]) == gridCol) return i + 1;
    return 0;
}

void TJLmePanel::PushRows() {
    pushing_ = true;
    PushWindowRows(
        *grid_, *scb_, *window_, JLmeColCount, [this](int c) { return GridCol(c); },
        [this](int r) -> const std::vector<std::string>& { return rows_[size_t(r)].cells; });
    pushing_ = false;
    grid_->viewport()->update();
}

void TJLmePanel::AfterMove(bool show) {
    PushRows();
    if (show) ShowRowStatus();
}

void TJLmePanel::SetKind(JLmeKind kind) {
    kind_ = kind;
    if (!TableOpen()) return;
    TVynTable& t = *Table();
    t.Engine().SetOrder("CODE");
    SetJLmeFilter(t, kind_);
    window_->SetTables(&t, nullptr);
    window_->Recount();
    window_->SetCursor(1);
    grid_->SetRow(1);
    if (!SeekSoft(t, FitBytes(Trim(StartKey), 12)) || t.Eof()) t.GoTop();
    window_->FillRows(1);
    PushRows();
    grid_->setFocus();
    ShowRowStatus();
    FireModeChg();
}

void TJLmePanel::ReloadAt(uint32_t recNo) {
    reloadRecNo_ = recNo;
    ReloadWindow();
}

void TJLmePanel::ReloadWindow() {
    if (!TableOpen()) return;
    ReopenTable();
    window_->SetCursor(std::max(1, grid_->Row()));
    window_->FillFrom(RowSource::List, reloadRecNo_);
    PushRows();
    ShowRowStatus();
    if (rowSelect_) FireModeChg();
}

void TJLmePanel::RefreshRows() {
    ReloadAt(rows_[1].recNo);
}

bool TJLmePanel::CurrentRecord() {
    const int row = grid_->Row();
    if (row < 1 || row > window_->Rows() || rows_[size_t(row)].recNo == 0 || !TableOpen())
        return false;
    xbase::Table& d = Table()->Data();
    if (d.RecNo() != rows_[size_t(row)].recNo) d.Go(rows_[size_t(row)].recNo);
    return !d.Eof();
}

void TJLmePanel::ShowRowStatus() {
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

void TJLmePanel::PanelHiding() {
    if (rows_[1].recNo == 0) {
        StartKey.clear();
        return;
    }
    StartKey = PadCode(rows_[1].code);
    const int row = std::clamp(grid_->Row(), 1, window_->Rows());
    const Row& cur = rows_[size_t(row)];
    AddRecentEntry(JLmeCodeClass, Slot(), row, PadCode(cur.recNo ? cur.code : rows_[1].code), 0,
                   cur.recNo ? cur.name : rows_[1].name);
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

void TJLmePanel::GridDrawCell(QPainter& p, int col, int row, const QRect& rect, unsigned st) {
    if (row == 0) {
        p.fillRect(rect.adjusted(1, 1, -1, -1), VynColor(grid_->FixedTopColor()));
        const QString cap = grid_->Cells(col, 0).trimmed();
        p.setPen(VynColor(clWindowText));
        if (p.fontMetrics().horizontalAdvance(cap) > rect.width())
            p.drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, cap);
        else
            p.drawText(rect.adjusted(0, 4, 0, 0), Qt::AlignHCenter | Qt::AlignTop, cap);
        return;
    }
    if (row > window_->Rows()) return;
    if (col == 0) {
        if (rows_[size_t(row)].mark == "+") p.fillRect(rect, VynColor(clRed));
        return;
    }
    if (JLmeRole(LogicalCol(col)) != ResColRole::Price) return;
    const QString raw = grid_->Cells(col, row).trimmed();
    if (raw.isEmpty()) return;
    const bool current = row == grid_->Row() && (rowSelect_ || col == grid_->Col());
    p.fillRect(rect, (st & gdSelected) ? VynColor(clHighlight) : VynColor(clWindow));
    const QString text = QString::fromLatin1(FormatNumMinDecimals(raw.toDouble(), 0, 0));
    QFont f(QStringLiteral(u"굴림"));
    f.setPointSize(9);
    p.setFont(f);
    p.setPen(current ? VynColor(clWindow) : VynColor(clWindowText));
    const QFontMetrics fm = p.fontMetrics();
    p.drawText(QPoint(rect.right() - 3 - fm.horizontalAdvance(text), rect.top() + 2 + fm.ascent()),
               text);
}

// ---- modes and editing ----

void TJLmePanel::ToggleMode() {
    GridOptions o = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine |
                    goDrawFocusSelected | goColSizing | goColMoving | goThumbTracking;
    if (rowSelect_) {
        grid_->SetOptions(o | goEditing | goTabs);
        rowSelect_ = false;
        const bool had = !TSelectList.items.empty();
        TSelectList.items.clear();
        for (Row& r : rows_)
            r.mark.clear();
        const int c = std::max(1, grid_->Col());
        grid_->SetCol(c < grid_->ColCount() - 1 ? c + 1 : c - 1);
        grid_->SetCol(c);
        if (had) SelectionChanged();
        grid_->viewport()->update();
    } else {
        grid_->SetOptions(o | goRowSelect);
        rowSelect_ = true;
    }
    FireModeChg();
}

void TJLmePanel::EditRecord() {
    if (rowSelect_) {
        ToggleMode();
        return;
    }
    grid_->ShowEditor();
}

void TJLmePanel::AddRecord() {
    ColumnMoveAfterEdit = true;
    if (rowSelect_) ToggleMode();
    int row = std::max(1, grid_->Row());
    const int last = window_->Rows();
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
        pushing_ = true;
        grid_->SetRow(row);
        pushing_ = false;
    }
    grid_->SetCol(GridCol(int(JLmeCol::Code)));
    grid_->ShowEditor();
}

void TJLmePanel::EditTextChanged(int col, int, const QString& text) {
    const std::string typed = Cp949FromQString(text);
    const EditFix fix = FixJLmeEditText(kind_, LogicalCol(col), typed, typed.size());
    if (!fix.changed) return;
    if (QLineEdit* ed = grid_->InplaceEditor()) {
        ed->setText(Q(fix.text));
        ed->setCursorPosition(int(Q(fix.text.substr(0, fix.caret)).size()));
        ed->deselect();
    }
}

bool TJLmePanel::CommitField(int gridCol, int row, const std::string& text) {
    if (row < 1 || row > window_->Rows() || !XA_Vyn) return false;
    const CommitResult r =
        CommitJLmeField(*XA_Vyn, kind_, LogicalCol(gridCol), rows_[size_t(row)].recNo, text);
    switch (r.action) {
    case CommitAction::Written:
    case CommitAction::Dropped:
        RefreshRows();
        return r.action == CommitAction::Written;
    case CommitAction::Appended: {
        TVynTable& t = *Table();
        const uint32_t rec = SeekExact(t, FitBytes(r.code, 12)) ? t.RecNo() : 0;
        grid_->SetRow(1);
        ReloadAt(rec);
        return true;
    }
    case CommitAction::Refused:
        if (r.reopenEditor) {
            const std::string old = rows_[size_t(row)].recNo ? editOld_ : std::string();
            QMetaObject::invokeMethod(
                this,
                [this, gridCol, row, old] {
                    grid_->SetCellText(gridCol, row, old);
                    grid_->SetCol(gridCol);
                    grid_->SetRow(row);
                    grid_->ShowEditor();
                },
                Qt::QueuedConnection);
        }
        break;
    }
    return false;
}

void TJLmePanel::MoveAfterCommit(int gridCol, int row) {
    if (grid_->Col() != gridCol || grid_->Row() != row) return;
    const bool filled = rows_[size_t(row)].recNo != 0;
    const bool codeTyped = !Trim(grid_->CellText(GridCol(int(JLmeCol::Code)), row)).empty();
    const int lastCol = grid_->ColCount() - 1;
    auto nextRow = [&] {
        if (row < window_->Rows()) {
            grid_->SetRow(row + 1);
        } else {
            window_->SetCursor(row);
            AfterMove(window_->Scroll(ScrollCode::LineDown));
        }
    };
    if (ColumnMoveAfterEdit) {
        if (filled) {
            if (gridCol < lastCol) {
                grid_->SetCol(gridCol + 1);
            } else {
                grid_->SetCol(1);
                nextRow();
            }
        } else if (codeTyped && gridCol < lastCol) {
            grid_->SetCol(gridCol + 1);
        }
    } else if (filled) {
        nextRow();
    } else if (codeTyped && gridCol < lastCol) {
        grid_->SetCol(gridCol + 1);
    } else if (row < window_->Rows()) {
        grid_->SetRow(row + 1);
    }
    if (rows_[size_t(grid_->Row())].recNo != 0) ShowRowStatus();
}

void TJLmePanel::EditorToggled(bool shown) {
    if (rowSelect_) return;
    const int col = grid_->Col(), row = std::clamp(grid_->Row(), 0, window_->Rows());
    const int logical = LogicalCol(col);
    const bool added = rows_[size_t(row)].recNo == 0;
    const bool codeCell = logical == int(JLmeCol::Code);
    if (shown) {
        if (logical == 0 || logical == int(JLmeCol::U) || (added && !codeCell)) {
            grid_->HideEditor();
            QMetaObject::invokeMethod(
                this, [this, col, row] { MoveAfterCommit(col, row); }, Qt::QueuedConnection);
            return;
        }
        if (OnEditModeChange) OnEditModeChange(grid_, "JLME", true);
        editCol_ = col;
        editRow_ = row;
        editOld_ = TrimRight(grid_->CellText(col, row));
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
    if (editRow_ == 0) {
        if (OnSetMenu) OnSetMenu(false);
        return;
    }
    const int ecol = editCol_, erow = editRow_;
    editRow_ = 0;
    grid_->viewport()->update();
    grid_->setFocus();
    const std::string text = TrimRight(grid_->CellText(ecol, erow));
    if (cancel_) {
        if (added && codeCell)
            RefreshRows();
        else
            grid_->SetCellText(ecol, erow, editOld_);
    } else if (added && codeCell && Trim(text).empty()) {
        ShowMessage(MsgKind::Warning, "코드를 입력해야 합니다.\r   취소 되었습니다.", "경고");
        RefreshRows();
    } else if (text != editOld_) {
        if (CommitField(ecol, erow, text)) {
            MoveAfterCommit(ecol, erow);
            if (OnSelectCol) OnSelectCol(grid_, grid_->Col(), grid_->Row(), !rowSelect_);
        } else {
            grid_->SetCellText(ecol, erow, editOld_);
        }
    } else {
        MoveAfterCommit(ecol, erow);
    }
    cancel_ = false;
    if (OnSetMenu) OnSetMenu(false);
}

// ---- keys ----

bool TJLmePanel::EdgeScroll(int key, int row) {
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
    AfterMove(window_->Scroll(code));
    return true;
}

bool TJLmePanel::GridKey(int key, Qt::KeyboardModifiers mods) {
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    if (grid_->EditorMode()) {
        if (key == Qt::Key_Escape && !rowSelect_) {
            cancel_ = true;
            grid_->HideEditor();
            return true;
        }
        if (ctrl && key == Qt::Key_F7) {
            ColumnMoveAfterEdit = !ColumnMoveAfterEdit;
            FireModeChg();
            return true;
        }
        if (ctrl)
            for (const char* job : {"C", "V", "D", "X", "A"})
                if (key == job[0] && OnEditJob) {
                    OnEditJob(job);
                    return true;
                }
        if ((mods & Qt::AltModifier) && key == Qt::Key_Q && OnMunja) {
            OnMunja(grid_);
            return true;
        }
        return false;
    }
    const int row = grid_->Row();
    if (ctrl) {
        switch (key) {
        case Qt::Key_F:
            FindCode();
            return true;
        case Qt::Key_Y:
            ChangeCode();
            return true;
        case Qt::Key_U:
            BulkUpdate();
            return true;
        case Qt::Key_B:
            CallPriceDb();
            return true;
        case Qt::Key_C:
            CopySelection();
            return true;
        case Qt::Key_F7:
            if (!rowSelect_) ColumnMoveAfterEdit = !ColumnMoveAfterEdit;
            FireModeChg();
            return true;
        case Qt::Key_Home:
        case Qt::Key_End:
            if (!TableOpen() || (key == Qt::Key_End && rows_[size_t(row)].recNo == 0)) return true;
            key == Qt::Key_Home ? Table()->GoTop() : Table()->GoBottom();
            window_->SetCursor(1);
            window_->FillRows(1);
            grid_->SetRow(1);
            AfterMove(true);
            return true;
        default:
            return false;
        }
    }
    if (shift) {
        switch (key) {
        case Qt::Key_Down:
        case Qt::Key_Up:
        case Qt::Key_PageDown:
        case Qt::Key_PageUp:
        case Qt::Key_Home:
        case Qt::Key_End:
            SelectRows("SHIFTCLICK");
            return EdgeScroll(key, row);
        default:
            return false;
        }
    }
    switch (key) {
    case Qt::Key_F2:
        SelfCopy();
        return true;
    case Qt::Key_F8:
        MoveProject();
        return true;
    case Qt::Key_Insert:
        AddRecord();
        return true;
    case Qt::Key_Delete:
        if (rowSelect_) DeleteRecord();
        return true;
    case Qt::Key_Escape:
        if (rowSelect_ && TSelectList.items.empty()) {
            if (OnExitClick) OnExitClick();
            return true;
        }
        ClearSelection();
        if (!rowSelect_) ToggleMode();
        grid_->viewport()->update();
        return true;
    case Qt::Key_Space:
        SelectRows("SPACE");
        if (row == window_->Rows()) {
            window_->SetCursor(row);
            AfterMove(window_->Scroll(ScrollCode::LineDown));
        } else {
            grid_->SetRow(row + 1);
        }
        return true;
    default:
        return EdgeScroll(key, row);
    }
}

bool TJLmePanel::eventFilter(QObject* o, QEvent* e) {
    if (o == grid_) {
        if (e->type() == QEvent::FocusIn) {
            if (OnPanelEnter) OnPanelEnter(Slot(), JLmeCodeClass);
            FireModeChg();
        } else if (e->type() == QEvent::KeyPress) {
            keyReleased_ = !static_cast<QKeyEvent*>(e)->isAutoRepeat();
        } else if (e->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(e)->isAutoRepeat()) {
            keyReleased_ = true;
            if (statusPending_) ShowRowStatus();
        }
    } else if (o == grid_->viewport()) {
        const RowDragHooks hooks{
            [this](int row) {
                return row >= 1 && row <= window_->Rows() && rows_[size_t(row)].recNo != 0;
            },
            [this](const QMimeData& mime) { return AcceptsDrop(mime); }, [this] { StartDrag(); }};
        if (RowDragEvent(*e, *grid_, dragArmed_, pressAt_, hooks)) return true;
        if (e->type() == QEvent::Drop) {
            static_cast<QDropEvent*>(e)->ignore(); // a drop here does nothing
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

// ---- drag ----

void TJLmePanel::StartDrag() {
    dragArmed_ = false;
    RunRowsDrag(grid_, XA_Vyn, TSelectList, "JLME", JLmeCodeClass, Slot(), DragRunner);
}

bool TJLmePanel::AcceptsDrop(const QMimeData& mime) {
    std::string mark;
    int codeClass = 0;
    return ParseGridRows(mime, mark, codeClass) && codeClass == JLmeCodeClass;
}

// ---- selection ----

void TJLmePanel::ClearSelection() {
    TSelectList.items.clear();
    for (Row& r : rows_)
        r.mark.clear();
    SelectionChanged();
    FireModeChg();
}

void TJLmePanel::SelectRows(const std::string& gesture) {
    const int row = grid_->Row();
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
        for (Row& r : rows_)
            r.mark.clear();
        if (items.empty()) {
            ListEdit(TSelectList, "ADD", key);
        } else {
            const std::string anchor = items.front();
            const std::string lo = std::min(anchor, key), hi = std::max(anchor, key);
            TVynTable& t = *Table();
            const uint32_t here = t.RecNo();
            items.clear();
            SeekSoft(t, lo);
            for (; !t.Eof(); t.Skip(1)) {
                const std::string c = FitBytes(t.Data().GetString("F_CODE"), 12);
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
    if (!TSelectList.items.empty()) return true;
    ShowMessage(MsgKind::Warning, kNoSelection, "경고");
    return false;
}

void TJLmePanel::DeleteRecord() {
    if (!rowSelect_ || !XA_Vyn) return;
    const int row = grid_->Row();
    const bool single = TSelectList.items.empty();
    if (single) {
        if (row < 1 || row > window_->Rows() || rows_[size_t(row)].recNo == 0) return;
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
        reloadRecNo_ = t.Bof() ? 0 : t.RecNo();
        grid_->SetRow(1);
    }
    int deleted = 0;
    const bool done = DeleteSelectedJLme(*XA_Vyn, TSelectList, deleted);
    if (done || single) {
        TSelectList.items.clear();
        for (Row& r : rows_)
            r.mark.clear();
        SelectionChanged();
    }
    if (done) {
        ReloadWindow();
        ShowDeleteCount(deleted);
    }
}

void TJLmePanel::SelfCopy() {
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
    ClearSelection();
    RefreshRows();
}

void TJLmePanel::BulkUpdate() {
    if (!HasSelection() || !XA_Vyn) return;
    if (RunBulkUpdateJLme(*XA_Vyn, TSelectList, JLmeKindOf(kind_).name)) RefreshRows();
}

void TJLmePanel::CallPriceDb() {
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
    FindKeyList = &found;
    FindDone = false;
    {
        TFm_Find f(window());
        if (f.InitFind(JLmeKindOf(kind_).findKind, XA_Vyn)) f.exec();
    }
    FindKeyList = nullptr;
    if (TableOpen()) SetJLmeFilter(*Table(), kind_);
    if (!FindDone) return;
    grid_->SetRow(1);
    ReloadAt(FindRecNo);
    size_t added = 0;
    for (const std::string& code : found) {
        const std::string key = FitBytes(Trim(code), 12);
        if (Trim(key).empty() || ListContains(TSelectList, key)) continue;
        ListEdit(TSelectList, "ADD", key);
        ++added;
    }
    SelectionChanged();
    if (added) ReloadWindow();
}

void TJLmePanel::SelectByCondition() {
    if (!rowSelect_ || !XA_Vyn) return;
    std::vector<std::string> list;
    SelProject = XA_Vyn;
    SelKind = "JLME";
    SelCodeList = &list;
    SelDone = false;
    {
        TFM_SelDisplay d(window());
        d.exec();
    }
    SelCodeList = nullptr;
    if (TableOpen()) SetJLmeFilter(*Table(), kind_);
    if (SelDone) {
        TSelectList.items.clear();
        for (const std::string& c : list)
            TSelectList.items.push_back(FitBytes(Trim(c), 12));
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
    CopyInfo.SelectList = &TSelectList;
    CopyInfo.Grid = grid_;
    CopyInfo.nClass = JLmeCodeClass;
    CopyInfo.TableName = TSelectList.items.empty() ? "" : "JLME";
}

void TJLmePanel::MoveProject() {
    const int slot = Slot();
    int to = slot;
    for (int i = 1; i <= 7; ++i) {
        const int s = (slot + i - 1) % 7 + 1;
        if (TProjInfo* p = ProjSlot(s); p && !Trim(p->Code).empty()) {
            to = s;
            break;
        }
    }
    const int row = std::clamp(grid_->Row(), 1, window_->Rows());
    if (to != slot && OnHistory)
        OnHistory(to, JLmeCodeClass, PadCode(rows_[size_t(row)].code), row);
}

} // namespace vyn
