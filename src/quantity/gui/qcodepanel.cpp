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
constexpr TColor kTeal = 0x808000;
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
QCopyRecord& LastQCopy() {
    static QCopyRecord r;
    return r;
}

// Runs a take-off operation, or says the not-ready notice when none is set.
template <class F, class... Args> bool RunOp(const F& op, const char* caption, Args&&... args) {
    if (!op) {
        ShowNotReady(caption);
        return false;
    }
    return op(std::forward<Args>(args)...);
}

} // namespace

void RegisterQCodePanel() {
    SetPanelFactory(PanelKind::QCode,
                    [](QWidget* parent) -> TWorkPanel* { return new TQCodePanel(parent); });
}

TQCodePanel::TQCodePanel(QWidget* parent, int rows)
    : QWidget(parent), TWorkPanel(PanelKind::QCode), selection_(TSelectList, selectTable_) {
    RowWindowKind k;
    k.rows = rows > 0 ? rows : CodeRowLast;
    k.pastEnd = PastEndRule::ShowLast;
    k.missingKey = MissingKeyRule::FirstRecord;
    rows_.resize(size_t(k.rows + 2));
    window_ = std::make_unique<TRowWindow>(k, *this, noExpanded_);
    Build();
    lowerOn_ = UserConfig.SSub;
    lower_->setVisible(lowerOn_);
}

TQCodePanel::~TQCodePanel() {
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
    grid_ = new TVynGrid(pnlGrid_);
    // The grid paints its whole client area: nothing beneath it needs painting.
    grid_->viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    SetupPanelGrid(*grid_, JobQuantity, window_->Rows());
    grid_->SetRowCount(window_->Rows() + 1);
    gl->addWidget(grid_, 1);
    auto* side = new QWidget(pnlGrid_);
    side->setFixedWidth(16);
    auto* sl = new QVBoxLayout(side);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(0);
    exit_ = new QToolButton(side);
    exit_->setText(QStringLiteral("X"));
    QFont bold = exit_->font();
    bold.setBold(true);
    exit_->setFont(bold);
    exit_->setToolTip(QString::fromUtf16(u"창닫기"));
    exit_->setFixedSize(16, 20);
    exit_->setFocusPolicy(Qt::NoFocus);
    sl->addWidget(exit_);
    scb_ = new QScrollBar(Qt::Vertical, side);
    scb_->setFixedWidth(15);
    scb_->setRange(0, 0);
    sl->addWidget(scb_, 1);
    gl->addWidget(side);

    lower_ = new QWidget(split_);
    auto* ll = new QVBoxLayout(lower_);
    ll->setContentsMargins(0, 0, 0, 0);
    editor_ = new TSurangPanel(lower_);
    ll->addWidget(editor_);
    split_->addWidget(pnlGrid_);
    split_->addWidget(lower_);
    split_->setStretchFactor(0, 1);
    split_->setStretchFactor(1, 0);
    split_->setSizes({400, 100});

    editor_->OnSanModify = [this](bool modify, bool) { SanModify(modify); };
    editor_->OnSanEnter = [this] { SanEntered(); };
    editor_->OnResultsStored = [this](uint32_t recNo) { RefreshRecord(recNo); };
    editor_->OnAllScreen = [this](bool all) { SetEditorFullScreen(all); };

    grid_->OnDrawCell = [this](TVqCustomGrid*, QPainter& p, int col, int row, const QRect& r,
                               GridDrawState st) { GridDrawCell(p, col, row, r, st); };
    auto rowChange = [this](TVynGrid*, int, int) {
        if (pushing_) return;
        if (keyReleased_) {
            QMetaObject::invokeMethod(
                this, [this] { ShowCurrentRow(); }, Qt::QueuedConnection);
        } else {
            rowChangePending_ = true;
            QMetaObject::invokeMethod(
                this, [this] { SyncScrollBar(); }, Qt::QueuedConnection);
        }
    };
    grid_->OnVqSelectRow = rowChange;
    grid_->OnVqSelectCol = [this, rowChange](TVynGrid* g, int c, int r) {
        if (!rowSelect_) rowChange(g, c, r);
    };
    grid_->OnKeyDown = [this](TVqCustomGrid*, int& key, Qt::KeyboardModifiers mods) {
        keyReleased_ = false;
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
        const bool data = row >= 1 && row <= window_->Rows();
        dragAllowed_ = col == 0 && data && rows_[size_t(row)].mark == "+";
        if (!data || !rowSelect_) return;
        if (col == 0 && grid_->Row() != row) grid_->SetRow(row);
        if (mods & Qt::ShiftModifier)
            pending_ = SelectGesture::ShiftClick;
        else if (mods & Qt::ControlModifier)
            pending_ = SelectGesture::CtrlClick;
        else
            return;
        window_->SetCursor(row);
        ShowCurrentRow();
    };
    grid_->OnMouseUp = [this](TVqCustomGrid*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        grid_->viewport()->update();
    };
    grid_->OnDblClick = [this](TVqCustomGrid*) { OpenMemoEditor("하위"); };
    grid_->installEventFilter(this);
    grid_->viewport()->installEventFilter(this);
    grid_->viewport()->setAcceptDrops(true);
    scb_->installEventFilter(this);

    connect(scb_, &QScrollBar::actionTriggered, this, [this](int a) {
        if (!rowSelect_ && grid_->EditorMode()) return;
        window_->SetCursor(grid_->Row());
        switch (a) {
        case QAbstractSlider::SliderSingleStepSub:
            AfterMove(window_->Scroll(ScrollCode::LineUp));
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            AfterMove(window_->Scroll(ScrollCode::LineDown));
            break;
        case QAbstractSlider::SliderPageStepSub:
            AfterMove(window_->Scroll(ScrollCode::PageUp));
            break;
        case QAbstractSlider::SliderPageStepAdd:
            AfterMove(window_->Scroll(ScrollCode::PageDown));
            break;
        case QAbstractSlider::SliderMove:
            window_->Scroll(ScrollCode::Track);
            return;
        default:
            return;
        }
    });
    connect(scb_, &QScrollBar::sliderReleased, this, [this] {
        window_->SetCursor(grid_->Row());
        AfterMove(window_->Scroll(ScrollCode::EndScroll, scb_->sliderPosition()));
    });
    connect(exit_, &QToolButton::clicked, this, [this] { Fire(OnExitClick, this); });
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
    Row& r = rows_.at(size_t(row));
    xbase::Table& d = list.Data();
    r.code = d.GetString("F_CODE");
    r.des = d.GetString("F_DES");
    r.size = d.GetString("F_SIZE");
    r.qty = d.GetDouble("F_QTY");
    r.source = "QCODE";
    r.recNo = d.RecNo();
    std::string qtyMemo;
    ReadMemoQuiet(d, "F_QTYMEMO", qtyMemo);
    r.cells.assign(QColCount + 1, {});
    r.cells[size_t(QCol::Code)] = TrimRight(r.code);
    r.cells[size_t(QCol::Des)] = TrimRight(r.des);
    r.cells[size_t(QCol::Size)] = TrimRight(r.size);
    r.cells[size_t(QCol::Values)] = QtySummary(r.qty, qtyMemo);
    r.cells[size_t(QCol::Bigo)] = TrimRight(d.GetString("F_BIGO"));
    r.mark = ListContains(TSelectList, PadCode(r.code)) ? "+" : "";
}

void TQCodePanel::BlankRow(int row) {
    rows_.at(size_t(row)) = Row{};
}

void TQCodePanel::MoveRow(int dst, int src) {
    rows_.at(size_t(dst)) = rows_.at(size_t(src));
}

int TQCodePanel::GridCol(int logical) const {
    if (logical < 1 || logical > QColCount) return -1;
    const GridSlot s = kSlots[logical - 1];
    return grid_->ColShown(s) ? grid_->ColIndex(s) : -1;
}

int TQCodePanel::LogicalCol(int gridCol) const {
    for (int i = 0; i < QColCount; ++i)
        if (grid_->ColShown(kSlots[i]) && grid_->ColIndex(kSlots[i]) == gridCol) return i + 1;
    return 0;
}

std::string TQCodePanel::RowCode(int row) const {
    return row >= 1 && row <= window_->Rows() ? rows_[size_t(row)].code : std::string();
}
uint32_t TQCodePanel::RowRecNo(int row) const {
    return row >= 1 && row <= window_->Rows() ? rows_[size_t(row)].recNo : 0;
}
bool TQCodePanel::RowMarked(int row) const {
    return row >= 1 && row <= window_->Rows() && rows_[size_t(row)].mark == "+";
}

bool TQCodePanel::RowEntry(int row, PanelRow& e) const {
    if (RowRecNo(row) == 0) return false;
    const Row& r = rows_[size_t(row)];
    e = {};
    e.Code = r.code;
    e.Name = r.des;
    e.Size = r.size;
    return true;
}

TVynTable* TQCodePanel::Table() const {
    TProjInfo* p = XA_Vyn();
    return p ? &p->Table(TblQCode) : nullptr;
}

bool TQCodePanel::TableOpen() const {
    TVynTable* t = Table();
    return t && t->Active();
}

int TQCodePanel::Slot() const {
    const TProjInfo* p = XA_Vyn();
    const int s = p ? FindOpenProject(p->Code) : 0;
    return s > 0 ? s : XProj_No;
}

bool TQCodePanel::CurrentHasRecord() const {
    return RowRecNo(grid_->Row()) != 0;
}

void TQCodePanel::PushRows() {
    pushing_ = true;
    QWidget* view = grid_->viewport();
    view->setUpdatesEnabled(false);
    for (int r = 1; r <= window_->Rows(); ++r)
        for (int c = 1; c <= QColCount; ++c) {
            const int g = GridCol(c);
            if (g < 0) continue;
            const auto& cells = rows_[size_t(r)].cells;
            grid_->SetCells(g, r, size_t(c) < cells.size() ? Q(cells[size_t(c)]) : QString());
        }
    view->setUpdatesEnabled(true);
    scb_->setRange(0, window_->ScrollMax());
    if (!window_->Tracking()) scb_->setSliderPosition(window_->ScrollPos());
    if (grid_->Row() != window_->Cursor()) grid_->SetRow(window_->Cursor());
    pushing_ = false;
    view->update();
}

void TQCodePanel::AfterMove(bool show) {
    PushRows();
    if (show) ShowCurrentRow();
}

// ---- positioning ----

void TQCodePanel::OpenJob(int) {
    grid_->SetRow(1);
    if (!TableOpen()) return;
    TVynTable& t = *Table();
    t.SetOrder(1);
    window_->SetTables(&t, nullptr);
    window_->Recount();
    window_->SetCursor(1);
    if (!SeekSoft(t, StartKey) || TrimRight(t.Data().GetString("F_CODE")) != TrimRight(StartKey))
        t.GoTop();
    window_->FillRows(1);
    PushRows();
    grid_->setFocus();
    ShowCurrentRow();
    FireModeChg();
}

void TQCodePanel::GotoKey(const std::string& key, int, int row) {
    const bool compare = CompareMode;
    CompareMode = false;
    if (TableOpen()) {
        window_->SetTables(Table(), nullptr);
        if (window_->GotoKey(PadCode(Trim(key)), std::max(1, row))) {
            PushRows();
            grid_->setFocus();
            ShowCurrentRow();
        }
    }
    CompareMode = compare;
}

void TQCodePanel::ReloadWindow() {
    if (!TableOpen()) return;
    TVynTable& t = *Table();
    if (keyReleased_) {
        t.Reopen();
        t.SetOrder(1);
    }
    window_->SetTables(&t, nullptr);
    window_->Recount();
    window_->SetCursor(std::clamp(grid_->Row(), 1, window_->Rows()));
    window_->FillFrom(RowSource::List, reloadRecNo_);
    PushRows();
    ShowCurrentRow();
    if (isVisible() && grid_->isEnabled()) grid_->setFocus();
    if (rowSelect_) FireModeChg();
}

void TQCodePanel::ReloadFromTopRow() {
    reloadRecNo_ = rows_[1].recNo;
    ReloadWindow();
}

void TQCodePanel::RefreshRows() {
    ReloadFromTopRow();
}

void TQCodePanel::PanelHiding() {
    if (!isVisible()) return;
    if (rows_[1].recNo == 0) {
        StartKey.clear();
        return;
    }
    StartKey = PadCode(rows_[1].code);
    const int row = std::clamp(grid_->Row(), 1, window_->Rows());
    const Row& cur = rows_[size_t(row)];
    AddRecentEntry(JobQuantity, Slot(), row, cur.recNo ? PadCode(cur.code) : StartKey, 0,
                   TrimRight(cur.code));
}

// ---- the current row and the editor ----

void TQCodePanel::ShowCurrentRow() {
    rowChangePending_ = false;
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
    if (pending_ != SelectGesture::None) SelectRows(pending_);
}

void TQCodePanel::SyncScrollBar() {
    const int row = grid_->Row();
    if (RowRecNo(row) == 0) return;
    window_->SyncScrollPos(row);
    scb_->setSliderPosition(window_->ScrollPos());
}

void TQCodePanel::SetbPrc_Display(bool on) {
    lowerOn_ = on;
    lower_->setVisible(on);
}

void TQCodePanel::SetEditorFullScreen(bool full) {
    if (full) {
        if (fullScreen_) return;
        savedHeight_ = lower_->height();
        fullScreen_ = true;
        pnlGrid_->hide();
        return;
    }
    if (!fullScreen_) return;
    fullScreen_ = false;
    pnlGrid_->show();
    const int h = savedHeight_ > 0 ? savedHeight_ : 100;
    split_->setSizes({std::max(1, split_->height() - h - split_->handleWidth()), h});
}

void TQCodePanel::SanModify(bool modify) {
    if (modify) {
        pnlGrid_->setEnabled(false);
        return;
    }
    SetSanEditMode(true);
    pnlGrid_->setEnabled(true);
    grid_->setFocus();
    ReloadFromTopRow();
}

void TQCodePanel::RefreshRecord(uint32_t recNo) {
    if (recNo == 0 || !TableOpen()) return;
    TVynTable& t = *Table();
    const uint32_t here = t.RecNo();
    for (int row = 1; row <= window_->Rows(); ++row) {
        if (rows_[size_t(row)].recNo != recNo || !t.Go(recNo)) continue;
        ReadListRow(row, t, false, false);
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
        const Row& r = rows_[size_t(row)];
        text = PadCode(r.code) + " " + Trim(r.des) + " " + Trim(r.size) + " ";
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
        UserConfig.SSub = true;
        SetbPrc_Display(true);
    }
    if (!editor_->isEnabled() || !editor_->XC_Red_Memo()->isEnabled()) return;
    if (how == "하위") editor_->ToggleAllScreen();
    editor_->FocusMemo();
}

void TQCodePanel::FireModeChg() {
    Fire(OnModeChg, this, std::string("QCODE"), rowSelect_, !rowSelect_ && grid_->EditorMode(),
         int(TSelectList.items.size()));
}

// ---- painting ----

void TQCodePanel::GridDrawCell(QPainter& p, int col, int row, const QRect& rect, unsigned) {
    if (row == 0) {
        p.fillRect(rect.adjusted(1, 1, -1, -1), VynColor(grid_->FixedTopColor()));
        if (col == 0) {
            const int s = Slot();
            if (XA_Vyn() && s >= 1 && s <= 7) {
                p.setPen(VynColor(clRed));
                p.drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                           QString(QChar(0x2473 + s)));
            }
            return;
        }
        const QString cap = grid_->Cells(col, 0).trimmed();
        p.setPen(VynColor(grid_->FixedTopColor() == kTeal ? clNavy : clWindowText));
        if (p.fontMetrics().horizontalAdvance(cap) > rect.width())
            p.drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, cap);
        else
            p.drawText(rect.adjusted(0, 4, 0, 0), Qt::AlignHCenter | Qt::AlignTop, cap);
        return;
    }
    if (col == 0 && RowMarked(row)) p.fillRect(rect, VynColor(clRed));
}

// ---- modes and editing ----

void TQCodePanel::ClearMarks() {
    selection_.Clear();
    for (Row& r : rows_)
        r.mark.clear();
    grid_->viewport()->update();
}

void TQCodePanel::ToggleMode() {
    GridOptions o = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine |
                    goDrawFocusSelected | goColSizing | goColMoving | goThumbTracking;
    if (rowSelect_) {
        grid_->SetOptions(o | goEditing | goTabs);
        rowSelect_ = false;
        ClearMarks();
        if (grid_->Col() < 1) grid_->SetCol(1);
    } else {
        grid_->SetOptions(o | goRowSelect);
        rowSelect_ = true;
    }
    FireModeChg();
}

void TQCodePanel::EditRecord() {
    if (rowSelect_) {
        ToggleMode();
        return;
    }
    grid_->ShowEditor();
}

void TQCodePanel::AddRecord() {
    ColumnMoveAfterEdit = true;
    if (rowSelect_) ToggleMode();
    int row = std::clamp(grid_->Row(), 1, window_->Rows());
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
    grid_->SetCol(GridCol(int(QCol::Code)));
    grid_->ShowEditor();
}

void TQCodePanel::EditTextChanged(int col, int row, const QString& text) {
    Fire(OnSelectCol, grid_, col, row, !rowSelect_);
    const std::string typed = Cp949FromQString(text);
    QLineEdit* ed = grid_->InplaceEditor();
    const size_t caret =
        ed ? Cp949FromQString(text.left(ed->cursorPosition())).size() : typed.size();
    const EditFix fix = FixQCodeText(LogicalCol(col), typed, caret);
    if (!fix.changed || !ed) return;
    ed->setText(Q(fix.text));
    ed->setCursorPosition(int(Q(fix.text.substr(0, fix.caret)).size()));
    ed->deselect();
}

bool TQCodePanel::CommitCell(int gridCol, int row, const std::string& text) {
    if (row < 1 || row > window_->Rows() || !XA_Vyn()) return false;
    const CommitResult r =
        CommitQCodeField(*XA_Vyn(), LogicalCol(gridCol), rows_[size_t(row)].recNo, text);
    switch (r.action) {
    case CommitAction::Written:
    case CommitAction::Dropped:
        ReloadFromTopRow();
        return r.action == CommitAction::Written;
    case CommitAction::Appended:
        GotoKey(r.code, 0, row);
        return true;
    case CommitAction::Refused:
        break;
    }
    return false;
}

void TQCodePanel::EditorToggled(bool shown) {
    if (rowSelect_) return;
    const int col = grid_->Col(), row = std::clamp(grid_->Row(), 0, window_->Rows());
    const int logical = LogicalCol(col);
    const bool blank = rows_[size_t(row)].recNo == 0;
    if (shown) {
        if (logical == 0 || QCol(logical) == QCol::Values ||
            (blank && QCol(logical) != QCol::Code)) {
            grid_->HideEditor();
            return;
        }
        editCol_ = col;
        editRow_ = row;
        editBlank_ = blank;
        enterPressed_ = false;
        editOld_ = TrimRight(grid_->CellText(col, row));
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
    if (editRow_ == 0) return;
    if (!grid_->hasFocus() && isVisible()) grid_->setFocus();
    const int ecol = editCol_, erow = editRow_;
    const bool wasBlank = editBlank_;
    const bool enter = enterPressed_;
    editRow_ = 0;
    enterPressed_ = false;
    const std::string text = TrimRight(grid_->CellText(ecol, erow));
    const bool codeCell = QCol(LogicalCol(ecol)) == QCol::Code;
    if (cancel_) {
        cancel_ = false;
        if (wasBlank && codeCell)
            ReloadFromTopRow();
        else
            grid_->SetCellText(ecol, erow, editOld_);
        return;
    }
    if (wasBlank && codeCell && Trim(text).empty()) {
        ShowMessage(MsgKind::Warning, "코드를 입력해야 합니다.\r   취소 되었습니다.");
        ReloadFromTopRow();
        return;
    }
    if (text != editOld_) {
        if (!CommitCell(ecol, erow, text)) {
            if (erow <= window_->Rows() && RowRecNo(erow) == (wasBlank ? 0 : RowRecNo(erow)))
                grid_->SetCellText(ecol, erow, wasBlank ? std::string() : editOld_);
            return;
        }
        Fire(OnSelectCol, grid_, grid_->Col(), grid_->Row(), !rowSelect_);
    }
    if (enter) MoveAfterEdit(ecol, grid_->Row(), wasBlank);
}

void TQCodePanel::MoveDown(int row) {
    if (row >= window_->Rows()) {
        window_->SetCursor(row);
        AfterMove(window_->Scroll(ScrollCode::LineDown));
    } else {
        grid_->SetRow(row + 1);
    }
}

void TQCodePanel::MoveAfterEdit(int col, int row, bool blankRow) {
    const int next = col + 1 < grid_->ColCount() ? col + 1 : 1;
    const bool hasRecord = !blankRow && RowRecNo(row) != 0;
    const bool codeTyped = !Trim(grid_->CellText(GridCol(int(QCol::Code)), row)).empty();
    if (ColumnMoveAfterEdit) {
        if (hasRecord) {
            grid_->SetCol(next);
            if (QCol(LogicalCol(col)) == QCol::Code) MoveDown(row);
            ShowCurrentRow();
        } else if (codeTyped) {
            grid_->SetCol(next);
        }
        return;
    }
    if (hasRecord) {
        MoveDown(row);
        ShowCurrentRow();
    } else if (codeTyped) {
        grid_->SetCol(next);
    } else if (row < window_->Rows()) {
        grid_->SetRow(row + 1);
    }
}

// ---- keys ----

bool TQCodePanel::GridKey(int key, Qt::KeyboardModifiers mods) {
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    if (grid_->EditorMode()) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            enterPressed_ = true;
            return false;
        }
        if (key == Qt::Key_Escape && !rowSelect_) {
            cancel_ = true;
            grid_->HideEditor();
            return true;
        }
        if (ctrl) {
            for (const char* j : {"C", "V", "D", "X", "A"})
                if (key == j[0] && OnEditJob) {
                    OnEditJob(j);
                    return true;
                }
        }
        return false;
    }
    const int row = std::clamp(grid_->Row(), 1, window_->Rows());
    if (ctrl) {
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
        case Qt::Key_F3:
            CalculateAll();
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
            break;
        }
    }
    if (shift && rowSelect_) {
        switch (key) {
        case Qt::Key_Down:
        case Qt::Key_Up:
        case Qt::Key_PageDown:
        case Qt::Key_PageUp:
        case Qt::Key_Home:
        case Qt::Key_End:
            if (RowRecNo(row) != 0) {
                pending_ = SelectGesture::ShiftClick;
                SelectRows(pending_);
            }
            break;
        default:
            break;
        }
    }
    switch (key) {
    case Qt::Key_F10:
        if (MainMenuRef) MainMenuRef(key, int(mods));
        return true;
    case Qt::Key_F2:
        SelfCopy();
        return true;
    case Qt::Key_F3:
        if (!ctrl) Calculate();
        return true;
    case Qt::Key_F7:
        if (!rowSelect_) {
            ColumnMoveAfterEdit = !ColumnMoveAfterEdit;
            return true;
        }
        return false;
    case Qt::Key_Insert:
        AddRecord();
        return true;
    case Qt::Key_Delete:
        if (rowSelect_) DeleteRecord();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (rowSelect_) {
            OpenMemoEditor("하위");
            return true;
        }
        return false;
    case Qt::Key_Escape:
        ClearMarks();
        if (!rowSelect_) ToggleMode();
        if (rowSelect_) FireModeChg();
        return true;
    case Qt::Key_Space:
        if (rowSelect_ && RowRecNo(row) != 0) SelectRows(SelectGesture::Space);
        MoveDown(row);
        return true;
    default:
        break;
    }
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
    rowChangePending_ = true;
    AfterMove(window_->Scroll(code) && keyReleased_);
    if (code == ScrollCode::PageDown || code == ScrollCode::PageUp)
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return true;
}

bool TQCodePanel::eventFilter(QObject* o, QEvent* e) {
    if (o == grid_ || o == scb_) {
        if (e->type() == QEvent::FocusIn) {
            SetWorkMenusEnabled(true);
            Fire(OnPanelEnter, this, Slot(), JobQuantity);
            FireModeChg();
        } else if (o == grid_ && e->type() == QEvent::KeyRelease &&
                   !static_cast<QKeyEvent*>(e)->isAutoRepeat()) {
            keyReleased_ = true;
            if (rowChangePending_) ShowCurrentRow();
        }
    }
    if (o == grid_->viewport()) {
        switch (e->type()) {
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(e);
            const QPoint at = m->position().toPoint();
            int col = -1, row = -1;
            grid_->MouseToCell(at.x(), at.y(), col, row);
            if ((m->buttons() & Qt::LeftButton) &&
                !(m->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) && dragAllowed_ &&
                row >= 1 && row <= window_->Rows() &&
                DragStarts(pressAt_.x(), pressAt_.y(), at.x(), at.y())) {
                dragAllowed_ = false;
                StartDrag();
                return true;
            }
            break;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* d = static_cast<QDragMoveEvent*>(e);
            const QMimeData* m = d->mimeData();
            bool ok = m->hasFormat(QString::fromLatin1(BoqMimeProjectButton));
            if (m->hasFormat(QString::fromLatin1(BoqMimeGridRows))) {
                const QList<QByteArray> parts =
                    m->data(QString::fromLatin1(BoqMimeGridRows)).split('\n');
                ok = parts.size() == 3 && parts[1].toInt() == JobQuantity;
            }
            if (ok)
                d->acceptProposedAction();
            else
                d->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* d = static_cast<QDropEvent*>(e);
            const QMimeData* m = d->mimeData();
            const QPoint at = d->position().toPoint();
            if (m->hasFormat(QString::fromLatin1(BoqMimeProjectButton))) {
                d->acceptProposedAction();
                DropProjectButton(m->data(QString::fromLatin1(BoqMimeProjectButton)).toInt(),
                                  at.x(), at.y());
            } else if (m->hasFormat(QString::fromLatin1(BoqMimeGridRows))) {
                d->acceptProposedAction();
                DropGridRows();
            }
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(o, e);
}

// ---- selection and drag ----

void TQCodePanel::SelectRows(SelectGesture gesture) {
    pending_ = SelectGesture::None;
    const int row = grid_->Row();
    if (!rowSelect_ || RowRecNo(row) == 0 || !TableOpen()) {
        FireModeChg();
        return;
    }
    const Row& r = rows_[size_t(row)];
    const SelectRow sr{kSource, r.code, 0, r.recNo};
    TVynTable& t = *Table();
    selection_.Step(gesture, sr, CompareMode, t, t);
    for (int i = 1; i <= window_->Rows(); ++i) {
        Row& x = rows_[size_t(i)];
        x.mark = x.recNo != 0 && ListContains(TSelectList, PadCode(x.code)) ? "+" : "";
    }
    if (t.RecNo() != r.recNo) t.Go(r.recNo);
    grid_->viewport()->update();
    FireModeChg();
}

void TQCodePanel::StartDrag() {
    if (!XA_Vyn()) return;
    // The drag record the drop targets read: a grid of this kind, or a
    // project button through the main window's row-drop hook.
    const std::string table = TSelectList.items.empty() ? "" : "QCODE";
    DragInfo = TDragInfo{XA_Vyn(), &TSelectList, table, grid_, JobQuantity};
    const QByteArray payload =
        QByteArray::fromStdString(GridRowsPayload("QCODE", JobQuantity, Slot()));
    if (DragRunner) {
        QMimeData mime;
        mime.setData(QString::fromLatin1(BoqMimeGridRows), payload);
        DragRunner(mime);
    } else {
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setData(QString::fromLatin1(BoqMimeGridRows), payload);
        drag->setMimeData(mime);
        drag->exec(Qt::CopyAction);
    }
    if (DragInfo.SelectList == &TSelectList) DragInfo.TableName.clear();
}

void TQCodePanel::DropProjectButton(int windowNo, int x, int y) {
    const QRect g = grid_->viewport()->rect();
    Fire(OnScreenSet, windowNo, DropQuadrant(x, y, g.width(), g.height()));
}

void TQCodePanel::DropGridRows() {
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
    if (!rowSelect_ || !TableOpen()) return;
    const int row = grid_->Row();
    const bool single = TSelectList.items.empty();
    if (single) {
        if (RowRecNo(row) == 0) return;
        TSelectList.items.push_back(PadCode(RowCode(row)));
    }
    std::vector<WindowRow> visible;
    for (int r = 1; r <= window_->Rows(); ++r)
        visible.push_back({rows_[size_t(r)].recNo, rows_[size_t(r)].code});
    const bool allGone = std::all_of(visible.begin(), visible.end(), [&](const WindowRow& w) {
        return w.recNo != 0 && ListContains(TSelectList, PadCode(w.code));
    });
    const uint32_t restart = DeleteRestartRecord(*Table(), visible, TSelectList);
    int deleted = 0;
    const bool done = RunOp(TakeOffOps().deleteSelected, "삭제", *XA_Vyn(), TSelectList, deleted);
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
    c.keys = TSelectList;
    c.tableName = TSelectList.items.empty() ? "" : "QCODE";
}

void TQCodePanel::PasteSelection() {
    if (grid_->EditorMode() || !XA_Vyn()) return;
    QCopyRecord& c = LastQCopy();
    if (c.tableName.empty() || c.keys.items.empty()) {
        ShowMessage(MsgKind::Warning, "선택된 데이타가 없습니다.");
        return;
    }
    const int slot = FindOpenProject(c.projectCode);
    TProjInfo* from = slot > 0 ? ProjSlot(slot) : nullptr;
    if (!from) {
        ShowMessage(MsgKind::Warning, "복사한 프로젝트가 닫혀 있습니다.");
        return;
    }
    reloadRecNo_ = rows_[1].recNo;
    if (RunOp(TakeOffOps().copySelected, "붙여넣기", *from, c.keys, *XA_Vyn())) ReloadWindow();
}

void TQCodePanel::SelectByCondition() {
    if (!rowSelect_ || CompareMode || !XA_Vyn()) return;
    std::vector<std::string> keys;
    SelProject = XA_Vyn();
    SelKind = "QCODE";
    SelCodeList = &keys;
    TFM_SelDisplay dlg(window());
    dlg.exec();
    SelCodeList = nullptr;
    if (!SelDone) return;
    TSelectList.items = keys;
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
    if (FindDone) {
        reloadRecNo_ = FindRecNo;
        grid_->SetRow(1);
        ReloadWindow();
    }
    if (found.empty()) return;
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
    if (const auto& close = CurrentWorkHooks().closeSortView) close();
    QApplication::processEvents();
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
    QApplication::processEvents();
    const Row& r = rows_[size_t(row)];
    port(*XA_Vyn(), ClassQ, r.code, r.code + " " + r.des + " " + r.size);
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
    const int to = NextProjectSlot(codes, slot, dir == "+" ? '+' : '-');
    const int row = grid_->Row();
    if (to != slot) Fire(OnHistory, this, to, JobQuantity, PadCode(RowCode(row)), row);
}

void TQCodePanel::InsertSpecialChar() {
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
    if (!CurrentHasRecord() || !XA_Vyn()) {
        ShowMessage(MsgKind::Warning, "선택된 데이타가 없습니다.");
        return;
    }
    Table()->Go(RowRecNo(grid_->Row()));
    if (ShowSelfCopy(*XA_Vyn(), JobQuantity, "QCODE", window())) ReloadFromTopRow();
}

void TQCodePanel::ChangeCode() {
    if (!Selected("선택된 데이타가 없습니다.") || !XA_Vyn()) return;
    if (!ShowCodeChange(*XA_Vyn(), TSelectList, ClassQ, window())) return;
    selection_.Clear();
    ReloadFromTopRow();
}

void TQCodePanel::CopyChildLines() {
    if ((!rowSelect_ && grid_->EditorMode()) || !XA_Vyn()) return;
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
    CalcQuantities(*XA_Vyn(), RowCode(row));
    ReloadWindow();
}

void TQCodePanel::CalculateAll() {
    if (!TableOpen()) return;
    TVynTable& t = *Table();
    const uint32_t here = t.RecNo();
    const bool empty = !t.GoTop() || t.Eof();
    t.Go(here);
    if (empty) {
        ShowMessage(MsgKind::Information, "수량산출 데이타가 없습니다.", "확인");
        return;
    }
    reloadRecNo_ = rows_[1].recNo;
    {
        ControlsDisabled off(ControlLock::MainToolbar);
        try {
            CalcQuantities(*XA_Vyn(), std::string());
        } catch (...) {
            CloseCalcWorkTable();
            throw;
        }
    }
    ReloadWindow();
}

} // namespace vyn
