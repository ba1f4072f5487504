#include "auxwindows/gui/subnaepanel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "auxwindows/gui/subwin.h"
#include "boq/childopen.h"
#include "boq/naecommands.h"
#include "boq/subwinport.h"
#include "boq/uiport.h"
#include "controls/colors.h"
#include "controls/fonts.h"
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
#include "panellayer/findexpr.h"
#include "panellayer/gotojob.h"
#include "panellayer/gui/findform.h"
#include "panellayer/gui/flatcodepanel.h"
#include "panellayer/gui/gotojobdlg.h"
#include "panellayer/gui/seldisplaywin.h"
#include "panellayer/mainglobals.h"
#include "panellayer/seldisplay.h"
#include "platform/cp949.h"
#include "platform/gui/qtext.h"
#include "platform/gui/typeahead.h"
#include "platform/msgbox.h"
#include "quantity/gui/sanwindows.h"

// The tree marks are the bill panel's own resources.
static void InitTreeMarks() {
    Q_INIT_RESOURCE(naepanel);
}

namespace vyn {

namespace {

constexpr TColor clOlive = 0x008080;

QPixmap Mark(const char* name) {
    QPixmap p(QStringLiteral(":/boq/") + QLatin1String(name));
    p.setMask(p.createMaskFromColor(VynColor(clOlive)));
    return p;
}

QString Q(const std::string& cp949) {
    return QStringFromCp949(cp949);
}

} // namespace

TSubNaePanel::TSubNaePanel(TFM_SubWin* window, QWidget* parent, int rows)
    : QWidget(parent), win_(window), tree_(rows, SubState().SubCallMode) {
    InitTreeMarks();
    Build();
    ready_ = true;
}

TSubNaePanel::~TSubNaePanel() = default;

int TSubNaePanel::Mode() const {
    return SubState().SubCallMode;
}

void TSubNaePanel::Build() {
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    grid_ = new TVynGrid(this);
    SetupPanelGrid(*grid_, 14, tree_.RowCount());
    grid_->SetDefaultRowHeight(18);
    for (int r = 0; r <= tree_.RowCount(); ++r)
        grid_->SetRowHeights(r, 18);
    l->addWidget(grid_, 1);
    strip_ = new QWidget(this);
    strip_->setFixedWidth(16);
    auto* sl = new QVBoxLayout(strip_);
    sl->setContentsMargins(0, 0, 0, 0);
    bar_ = new QScrollBar(Qt::Vertical, strip_);
    bar_->setFixedWidth(15);
    bar_->setFocusPolicy(Qt::NoFocus);
    bar_->setRange(0, 0);
    sl->addWidget(bar_, 1, Qt::AlignRight);
    l->addWidget(strip_);
    plus_ = Mark("SPLUS");
    minus_ = Mark("SMINUS");
    selPlus_ = Mark("SSELPLUS");
    selMinus_ = Mark("SSELMINUS");

    grid_->OnDrawCell = [this](TVqCustomGrid*, QPainter& p, int col, int row, const QRect& r,
                               GridDrawState st) { DrawCell(p, col, row, r, st); };
    grid_->OnVqSelectRow = [this](TVynGrid*, int col, int row) {
        if (!pushing_) CellChanged(col, row, !keyReleased_);
    };
    grid_->OnVqSelectCol = [this](TVynGrid*, int col, int row) {
        if (!pushing_ && row == grid_->Row()) CellChanged(col, row, !keyReleased_);
    };
    grid_->OnSelectCell = [this](TVqCustomGrid*, int, int, bool& can) {
        if (win_) win_->RefreshCaller();
        if (can && !grid_->hasFocus() && grid_->isEnabled() && !TraitsOfMode(Mode()).stayOnTop)
            grid_->setFocus();
    };
    grid_->OnKeyDown = [this](TVqCustomGrid*, int& key, Qt::KeyboardModifiers mods) {
        if (GridKeyDown(key, mods)) key = 0;
    };
    grid_->OnDblClick = [this](TVqCustomGrid*) { GridDblClick(); };
    grid_->installEventFilter(this);
    grid_->viewport()->installEventFilter(this);
    grid_->viewport()->setMouseTracking(true);
    connect(bar_, &QScrollBar::actionTriggered, this, [this](int a) { BarAction(a); });
    connect(bar_, &QScrollBar::sliderReleased, this, [this] { BarReleased(); });
    ApplyColumns();
}

void TSubNaePanel::ApplyColumns() {
    grid_->ApplyColumnSettings(UserColumnSettings(UserConfig), false, true);
    SubColumns c;
    const std::pair<SubCol, GridSlot> map[] = {
        {scCode, gcCode},   {scSos, gcMark},  {scChild, gcSubCode},
        {scSCode, gcSCode}, {scName, gcName}, {scSize, gcSize},
        {scQty, gcQty},     {scUnit, gcUnit}, {scBigo, gcBigo}};
    for (auto [s, g] : map) {
        const int idx = grid_->ColIndex(g);
        c.col[size_t(s)] = grid_->ColShown(g) && idx < SlotOffIndex ? idx : -1;
    }
    c.count = grid_->ColCount();
    tree_.Rows().SetColumns(c);
    grid_->SetRowCount(tree_.RowCount() + 1);
}

int TSubNaePanel::CurrentRow() const {
    return std::clamp(grid_->Row(), 1, tree_.RowCount());
}

// ---- the rows ----

void TSubNaePanel::PushRows() {
    ready_ = false;
    pushing_ = true;
    const int cols = grid_->ColCount();
    QWidget* view = grid_->viewport();
    view->setUpdatesEnabled(false);
    for (int r = 1; r <= tree_.RowCount(); ++r)
        for (int c = 1; c < cols; ++c)
            grid_->SetCells(c, r, Q(tree_.Rows().Cell(c, r)));
    view->setUpdatesEnabled(true);
    TRowWindow& w = tree_.Window();
    firstBillRecNo_ = 0;
    if (project_ && project_->ClassNo == 1 && tree_.nClass == ClassN && w.Kind().list) {
        TVynTable& list = *w.Kind().list;
        const uint32_t back = list.RecNo();
        list.GoTop();
        firstBillRecNo_ = list.Eof() ? 0 : list.RecNo();
        list.Go(back);
    }
    bar_->setRange(0, std::max(0, w.ScrollMax() - 1));
    if (!w.Tracking()) bar_->setSliderPosition(w.ScrollPos());
    if (grid_->Row() != w.Cursor()) grid_->SetRow(w.Cursor());
    pushing_ = false;
    ready_ = true;
    view->update();
}

void TSubNaePanel::EmptyRows() {
    for (int r = 1; r <= tree_.RowCount(); ++r)
        tree_.Rows().BlankRow(r);
    PushRows();
}

void TSubNaePanel::CellChanged(int col, int row, bool quiet) {
    if (!ready_ || row < 1 || row > tree_.RowCount()) return;
    if (quiet) changedWhileHeld_ = true;
    if (tree_.PositionOn(row) && tree_.Rows().List[size_t(row)].Source == "FILE2") {
        tree_.Window().SyncScrollPos(row);
        bar_->setSliderPosition(tree_.Window().ScrollPos());
    }
    if (!quiet && OnSelectCol) OnSelectCol(tree_.nClass, col, row);
}

void TSubNaePanel::AfterMove(bool moved) {
    PushRows();
    if (moved) CellChanged(grid_->Col(), grid_->Row(), !keyReleased_);
}

void TSubNaePanel::OpenJob(int codeClass) {
    ApplyColumns();
    if (!tree_.Bind(project_, codeClass)) return;
    tree_.Open(StartKey, SubState());
    tree_.Window().SetCursor(1);
    PushRows();
    CellChanged(grid_->Col(), grid_->Row(), false);
}

void TSubNaePanel::GotoKey(const std::string& key, int row) {
    const bool follow = CompareMode;
    CompareMode = false;
    if (!tree_.Window().Kind().list) return;
    tree_.GotoKey(key, row, SubState());
    PushRows();
    CompareMode = follow;
    CellChanged(grid_->Col(), grid_->Row(), false);
}

void TSubNaePanel::ScrollByKey(const std::string& word) {
    const bool moved = tree_.ScrollByKey(word, grid_->Row());
    PushRows();
    if (tree_.Rows().List[size_t(grid_->Row())].Source == "FILE2") {
        tree_.Window().SyncScrollPos(grid_->Row());
        bar_->setSliderPosition(tree_.Window().ScrollPos());
    }
    (void)moved;
    CellChanged(grid_->Col(), grid_->Row(), false);
}

void TSubNaePanel::BarAction(int action) {
    ScrollCode code;
    if (!SliderScrollCode(action, code)) return;
    if (code == ScrollCode::Track) {
        tree_.Window().Scroll(ScrollCode::Track);
        return;
    }
    tree_.Window().SetCursor(grid_->Row());
    AfterMove(tree_.Window().Scroll(code));
    bar_->setSliderPosition(tree_.Window().ScrollPos());
    if (grid_->isEnabled() && !TraitsOfMode(Mode()).stayOnTop) grid_->setFocus();
    if (win_) win_->RefreshCaller();
}

void TSubNaePanel::BarReleased() {
    tree_.Window().SetCursor(grid_->Row());
    tree_.Window().Scroll(ScrollCode::EndScroll, bar_->sliderPosition());
    PushRows();
    CellChanged(grid_->Col(), grid_->Row(), false);
    if (win_) win_->RefreshCaller();
}

// ---- expand and collapse ----

void TSubNaePanel::ExpandItem() {
    if (Mode() == SubModeChildPick) return;
    const int row = CurrentRow();
    if (tree_.Rows().List[size_t(row)].Source == "FILE1") {
        GridDblClick();
        return;
    }
    if (tree_.ExpandItem(row)) AfterMove(true);
}

void TSubNaePanel::CollapseItem() {
    if (Mode() == SubModeChildPick) return;
    if (tree_.CollapseItem(CurrentRow())) AfterMove(true);
}

void TSubNaePanel::ExpandAll() {
    if (Mode() == SubModeChildPick) return;
    tree_.ExpandAll(true);
    AfterMove(true);
}

void TSubNaePanel::CollapseAll() {
    if (Mode() == SubModeChildPick) return;
    tree_.CollapseAll();
    AfterMove(true);
}

// ---- moving between projects and jobs ----

std::string TSubNaePanel::KeyOfRow(int row) const {
    return RowStartKey(tree_.PickRowOf(row));
}

void TSubNaePanel::MoveProject(const std::string& dir) {
    if (Mode() == SubModeSheet) return;
    const int slot = tree_.Slot();
    const int to = NextProjectSlot(slot, dir);
    if (to == 0 || to == slot) return;
    if (OnHistory) OnHistory(to, tree_.nClass, KeyOfRow(CurrentRow()), CurrentRow());
}

void TSubNaePanel::SelectJob() {
    if (!ShowSelectJobDialog(this, tree_.nClass == ClassE)) return;
    if (OnHistory) OnHistory(tree_.Slot(), SelectJobJob, SelectJobKey, 1);
}

void TSubNaePanel::PanelHiding() {
    if (!isVisible()) return;
    const int row = CurrentRow();
    StartKey = KeyOfRow(row);
    if (!StartKey.empty())
        AddRecentEntry(tree_.nClass, tree_.Slot(), row, StartKey.substr(0, 12), 0,
                       tree_.Rows().Cell(tree_.Rows().Columns().col[scName], row));
}

// ---- selection ----

void TSubNaePanel::ApplyGesture(int row, bool fromKeys) {
    const AList& a = tree_.Rows().List.at(size_t(row));
    if (a.RecNo == 0) return;
    const bool list = a.Source == "FILE2";
    const int seq = list ? -1 : std::atoi(a.Seq.c_str());
    switch (SelectionVerdict(SubState(), list, a.Code, std::max(seq, 0))) {
    case SelectVerdict::Refuse:
        return;
    case SelectVerdict::RefuseWithMessage:
        ShowMessage(MsgKind::Error, SelectRuleMessage, fromKeys ? "경고" : "");
        return;
    case SelectVerdict::Toggle:
        break;
    }
    ToggleSelection(MakeSelectKey(tree_.Slot(), tree_.nClass, a.Code, seq));
    tree_.Rows().Remark();
    grid_->viewport()->update();
    if (win_) win_->UpdateStatus();
}

// ---- keys ----

bool TSubNaePanel::GridKeyDown(int key, Qt::KeyboardModifiers mods) {
    keyReleased_ = false;
    if (OnShortcut && OnShortcut(key, mods)) return true;
    const bool shift = mods & Qt::ShiftModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    const int row = grid_->Row();
    const int mode = Mode();
    const PickRow cur = tree_.PickRowOf(row);
    const bool childF = cur.mark == "FILE1" && !Trim(cur.child).empty() &&
                        (cur.child[0] == 'F' || cur.child[0] == 'f');
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if ((mode == SubModeMemo || mode == SubModeSummaryMemo) && childF)
            ShowMemo();
        else if (mode == SubModeChildPick || mode == SubModeMemo || mode == SubModeSheet)
            PickCurrent();
        else if (mode != SubModeSummaryMemo)
            GridDblClick();
        return true;
    case Qt::Key_Escape:
        if (SubSelectList.items.empty()) {
            if (win_) win_->CloseWindow();
        } else if (Ask(MsgKind::Question, "데이타 선택을 해제하시겠습니까?", MsgButtons::YesNo,
                       MsgButton::None, "확인") == MsgButton::Yes) {
            ClearSelection();
            if (win_) win_->UpdateStatus();
            tree_.Rows().Remark();
            grid_->viewport()->update();
        }
        // The keys come back here after the question.
        GiveKeyboardTo(*this);
        grid_->setFocus();
        return true;
    case Qt::Key_Insert:
        if (mode != SubModeSummaryMemo) AddRecord();
        return true;
    case Qt::Key_Delete:
        return true;
    case Qt::Key_Space:
        ApplyGesture(row, false);
        tree_.Window().SetCursor(row);
        AfterMove(tree_.Window().Scroll(ScrollCode::LineDown));
        return true;
    case Qt::Key_Home:
        if (ctrl) {
            tree_.ShowFirst();
            AfterMove(true);
            return true;
        }
        if (shift) ApplyGesture(row, false);
        return false;
    case Qt::Key_End:
        if (ctrl) {
            if (cur.mark.empty()) return true;
            tree_.ShowLast();
            AfterMove(true);
            return true;
        }
        if (shift) ApplyGesture(row, false);
        return false;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        if (shift) ApplyGesture(row, key == Qt::Key_Up || key == Qt::Key_Down);
        const bool edge = (key == Qt::Key_Up && row == 1) ||
                          (key == Qt::Key_Down && row == tree_.RowCount()) ||
                          key == Qt::Key_PageUp || key == Qt::Key_PageDown;
        if (!edge) return false;
        const ScrollCode code = key == Qt::Key_Up       ? ScrollCode::LineUp
                                : key == Qt::Key_Down   ? ScrollCode::LineDown
                                : key == Qt::Key_PageUp ? ScrollCode::PageUp
                                                        : ScrollCode::PageDown;
        tree_.Window().SetCursor(row);
        AfterMove(tree_.Window().Scroll(code) || grid_->Row() != tree_.Window().Cursor());
        return true;
    }
    default:
        return false;
    }
}

void TSubNaePanel::GridKeyUp(int, Qt::KeyboardModifiers, bool autoRepeat) {
    if (autoRepeat) return;
    keyReleased_ = true;
    if (changedWhileHeld_) {
        changedWhileHeld_ = false;
        CellChanged(grid_->Col(), grid_->Row(), false);
    }
}

bool TSubNaePanel::eventFilter(QObject* o, QEvent* e) {
    switch (e->type()) {
    case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(e);
        GridKeyUp(k->key(), k->modifiers(), k->isAutoRepeat());
        break;
    }
    case QEvent::FocusIn:
        if (o == grid_) {
            if (OnPanelEnter) OnPanelEnter(tree_.Slot(), tree_.nClass);
            if (win_) win_->RefreshCaller();
        }
        break;
    case QEvent::MouseButtonPress:
        if (o == grid_->viewport()) MousePress(static_cast<QMouseEvent*>(e));
        break;
    case QEvent::MouseButtonRelease:
        if (o == grid_->viewport()) grid_->viewport()->update();
        break;
    case QEvent::MouseMove:
        if (o == grid_->viewport()) {
            auto* m = static_cast<QMouseEvent*>(e);
            int col = -1, row = -1;
            grid_->MouseToCell(int(m->position().x()), int(m->position().y()), col, row);
            const bool hand = col == 0 && row >= 1 && row <= tree_.RowCount() &&
                              tree_.Rows().List[size_t(row)].Source == "FILE2" &&
                              Mode() != SubModeChildPick;
            grid_->viewport()->setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(o, e);
}

void TSubNaePanel::MousePress(QMouseEvent* m) {
    int col = -1, row = -1;
    grid_->MouseToCell(int(m->position().x()), int(m->position().y()), col, row);
    if (row < 1 || row > tree_.RowCount()) return;
    keyReleased_ = true;
    if (col == 0 && row != grid_->Row()) grid_->SetRow(row);
    const Qt::KeyboardModifiers mods = m->modifiers();
    if (mods & (Qt::ShiftModifier | Qt::ControlModifier)) {
        ApplyGesture(row, false);
        return;
    }
    if (Mode() != SubModeChildPick && col == 0 &&
        tree_.Rows().List[size_t(row)].Source == "FILE2") {
        if (Mode() == SubModeSummaryMemo) {
            tree_.RereadFrom(row);
            PushRows();
        } else {
            GridDblClick();
        }
    }
    grid_->viewport()->update();
}

// ---- opening what a row stands for ----

void TSubNaePanel::GridDblClick() {
    const int row = CurrentRow();
    const AList a = tree_.Rows().List[size_t(row)];
    TProjInfo* p = project_;
    if (!p || a.RecNo == 0) return;
    const std::string name = tree_.Rows().Cell(tree_.Rows().Columns().col[scName], row);
    const int mode = Mode();
    if (a.Source == "FILE2") {
        AddRecentEntry(tree_.nClass, tree_.Slot(), row, PadCode(a.Code), 0, name);
        if (mode == SubModeChildPick) {
            tree_.PositionOn(row);
            if (win_) win_->ForwardKey(Qt::Key_Return, Qt::NoModifier);
            return;
        }
        if (mode == SubModeSummaryMemo) {
            tree_.RereadFrom(row);
            PushRows();
            return;
        }
        if (tree_.ToggleItem(row)) AfterMove(true);
        return;
    }
    const int seq = std::atoi(a.Seq.c_str());
    AddRecentEntry(tree_.nClass, tree_.Slot(), row, PadCode(a.Code), seq, name);
    TVynTable& detail = p->Table(tree_.nFile1);
    if (!detail.Go(a.RecNo)) return;
    const xbase::Table& t = detail.Data();
    ChildLine line;
    line.child = t.GetString("F_CODE1");
    line.scode = t.FieldIndex("F_SCODE") >= 0 ? t.GetString("F_SCODE") : std::string();
    line.des = t.GetString("F_DES");
    line.size = t.GetString("F_SIZE");
    line.unit = t.GetString("F_QUNIT");
    line.tunit = t.GetString("F_TUNIT");
    const std::string group = CodeGroupKey(UpperAscii(Trim(line.child)));
    if (mode == SubModeSummaryMemo && group != "F") return;
    const ChildOpen open = OpenChildCode(*p, tree_.nClass, line);
    switch (open.kind) {
    case ChildOpen::History:
        if (OnHistory) OnHistory(tree_.Slot(), open.job, open.code, 1);
        break;
    case ChildOpen::JungLme:
        // Equipment-basis rows are shown here when the window was opened for
        // equipment costs; otherwise in their own window.
        if (SubState().Jung()) {
            if (OnHistory)
                OnHistory(tree_.Slot(),
                          group == "M"   ? ClassM
                          : group == "L" ? ClassL
                                         : ClassG,
                          open.code, 1);
        } else {
            InitJungLmeAt(*p, open.code);
        }
        break;
    case ChildOpen::Memo:
        ShowMemo();
        break;
    case ChildOpen::Nothing:
        break;
    }
}

void TSubNaePanel::PickCurrent() {
    if (!tree_.PositionOn(CurrentRow())) return;
    if (win_) win_->ForwardKey(Qt::Key_Return, Qt::NoModifier);
}

// ---- commands ----

void TSubNaePanel::SelectByCondition() {
    TProjInfo* p = project_;
    if (!p || !tree_.Window().Kind().list) return;
    const bool onDetail = CurrentPickRow().mark == "FILE1";
    SelProject = p;
    SelKind = TableFileName(onDetail ? tree_.nFile1 : tree_.nFile2);
    SelCodeList = nullptr;
    {
        TFM_SelDisplay d(this);
        d.exec();
    }
    if (!SelDone) return;
    KeyList keys;
    const ConditionChoice choice{SelAll, SelHo, SelSan, SelByExpr};
    CollectByCondition(p->Table(tree_.nFile2), p->Table(tree_.nFile1), onDetail, choice, keys);
    ClearSelection();
    for (const std::string& k : keys.items) {
        const std::string code = k.substr(0, std::min<size_t>(k.size(), 12));
        const int seq = k.size() > 12 ? std::atoi(Trim(k.substr(12)).c_str()) : -1;
        ToggleSelection(MakeSelectKey(tree_.Slot(), tree_.nClass, code, seq));
    }
    tree_.Refresh();
    PushRows();
    if (win_) win_->UpdateStatus();
}

void TSubNaePanel::FindCode() {
    TProjInfo* p = project_;
    if (!p || !tree_.Window().Kind().list) return;
    const bool onDetail = CurrentPickRow().mark == "FILE1";
    TFm_Find f(this);
    if (!f.InitFind(TableFileName(onDetail ? tree_.nFile1 : tree_.nFile2), p)) return;
    std::vector<std::string> found;
    FindKeyList = &found;
    f.exec();
    FindKeyList = nullptr;
    if (!FindDone) return;
    tree_.Window().SetCursor(1);
    tree_.Reload(onDetail ? RowSource::Detail : RowSource::List, FindRecNo);
    const AList& first = tree_.Rows().List[1];
    if (Mode() != SubModeChildPick && !first.Code.empty())
        ListEdit(tree_.Expanded, "ADD", PadCode(first.Code));
    std::vector<std::string> keys;
    for (const std::string& k : found) {
        const std::string code = k.substr(0, std::min<size_t>(k.size(), 12));
        const int seq = k.size() > 12 ? std::atoi(Trim(k.substr(12)).c_str()) : -1;
        keys.push_back(MakeSelectKey(tree_.Slot(), tree_.nClass, code, seq));
    }
    AddKeysToSelection(keys);
    if (win_) win_->UpdateStatus();
    tree_.Refresh();
    tree_.Window().SetCursor(1);
    AfterMove(true);
}

void TSubNaePanel::ShowMemo() {
    TProjInfo* p = project_;
    const AList a = tree_.Rows().List[size_t(CurrentRow())];
    if (!p || a.RecNo == 0) return;
    std::string caption, text;
    TVynTable& list = p->Table(tree_.nFile2);
    if (a.Source == "FILE2") {
        list.Go(a.RecNo);
        const xbase::Table& t = list.Data();
        caption = Trim(t.GetString("F_CODE")) + " " + Trim(t.GetString("F_DES")) + " " +
                  Trim(t.GetString("F_SIZE"));
        ReadMemoField(list.Data(), "F_MEMO", text);
    } else {
        TVynTable& detail = p->Table(tree_.nFile1);
        detail.Go(a.RecNo);
        const xbase::Table& d = detail.Data();
        const std::string child = Trim(d.GetString("F_CODE1"));
        if (!list.Engine().Seek(d.GetString("F_CODE"), false)) return;
        const xbase::Table& t = list.Data();
        const std::string tf = Trim(t.GetString("F_TF"));
        if (!(child.size() && (child[0] == 'F' || child[0] == 'f')) && tf != "F" && tf != "A")
            return;
        caption = Trim(t.GetString("F_CODE")) + " " + Trim(t.GetString("F_DES")) + " " +
                  Trim(t.GetString("F_SIZE")) + "    " + child + " " + d.GetString("F_SEQ");
        ReadMemoField(detail.Data(), "F_MEMO", text);
    }
    TFM_SanView view(this);
    if (!view.ShowText(Trim(text).empty() ? std::string() : text, caption)) return;
    view.exec();
}

void TSubNaePanel::AddRecord() {
    TProjInfo* p = project_;
    if (!p || !tree_.Window().Kind().list) return;
    const AList a = tree_.Rows().List[size_t(CurrentRow())];
    TVynTable& list = p->Table(tree_.nFile2);
    CodeEntryRequest r;
    r.dialog = EntryDialog::ListItem;
    r.project = p;
    r.codeClass = tree_.nClass;
    if (a.Source == "FILE2") {
        list.Go(a.RecNo);
        const xbase::Table& t = list.Data();
        r.prefill = true;
        r.fillCode = Trim(t.GetString("F_CODE"));
        // The item's own facility code.
        r.scode = t.FieldIndex("F_SCODE") >= 0 ? TrimRight(t.GetString("F_SCODE")) : "";
        r.tunit = Trim(t.GetString("F_TF"));
        r.unit = TrimRight(t.GetString("F_QUNIT"));
        r.size = TrimRight(t.GetString("F_SIZE"));
        r.des = TrimRight(t.GetString("F_DES"));
    } else if (tree_.nClass == ClassN && p->ClassNo == 1 && list.Engine().Count() >= 2) {
        ShowMessage(MsgKind::Warning,
                    "조달청(토목과) 납품용은 내역서 목록이 하나만 가능합니다.\r\r프로젝트정보에서 "
                    "수정할 수 있습니다.",
                    "경고");
        return;
    }
    if (RunCodeEntry(r) != EntryResult::Stored) return;
    const uint32_t rec = list.RecNo();
    tree_.Reload(RowSource::List, rec);
    tree_.Window().SetCursor(1);
    AfterMove(true);
}

// ---- painting ----

void TSubNaePanel::DrawCell(QPainter& p, int col, int row, const QRect& rect, unsigned st) {
    if (!ready_ || row == 0 || row > tree_.RowCount()) return;
    if (!project_ || Trim(project_->Code).empty()) return;
    const AList& a = tree_.Rows().List[size_t(row)];
    if (a.Source.empty()) return;
    const SubWinState& s = SubState();
    const int mode = s.SubCallMode;
    const bool list = a.Source == "FILE2";
    const bool detail = a.Source == "FILE1";
    const bool expanded = list && a.ExpandMark == "-";
    const bool selected = a.SelectMark == "+";
    const bool current = row == grid_->Row();
    const SubColumns& sc = tree_.Rows().Columns();
    auto is = [&](SubCol c) { return sc.col[size_t(c)] == col; };
    const QColor back = (st & gdSelected) ? VynColor(clHighlight) : VynColor(clWindow);
    const QColor text = current ? VynColor(clWindow) : VynColor(clBlack);
    const std::string own = std::to_string(CurrentSlot) + s.SubStartCode +
                            (s.SubStartSeq ? std::to_string(s.SubStartSeq) : std::string());
    const bool bold = !s.SubStartCode.empty() &&
                      own == std::to_string(tree_.Slot()) + a.Code + (detail ? a.Seq : "");
    QFont font = p.font();
    font.setBold(bold);
    p.setFont(font);
    auto baseline = [&] {
        const QFontMetrics fm = p.fontMetrics();
        return rect.top() + (rect.height() - fm.height()) / 2 + fm.ascent();
    };
    auto redraw = [&](const QColor& fill, const QColor& pen, bool frame) {
        p.fillRect(rect, fill);
        if (frame) {
            p.setPen(VynColor(clSilver));
            p.drawRect(rect.adjusted(0, 0, -1, -1));
        }
        p.setPen(pen);
        p.drawText(QPoint(rect.left() + 2, baseline()), grid_->Cells(col, row).trimmed());
    };
    auto cross = [&] {
        p.setPen(VynColor(clRed));
        const QRect r = rect.adjusted(3, 3, -3, -3);
        p.drawLine(r.topLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomLeft());
    };
    const bool procurement = project_->ClassNo == 1 && mode != SubModeSummaryMemo;
    if (col == 0) {
        if (list && mode != SubModeChildPick && mode != SubModeSummaryMemo &&
            (a.ExpandMark == "+" || a.ExpandMark == "-")) {
            const bool plus = a.ExpandMark == "+";
            if (selected) p.fillRect(rect, VynColor(clRed));
            p.drawPixmap(rect.topLeft(),
                         selected ? (plus ? selPlus_ : selMinus_) : (plus ? plus_ : minus_));
        } else if (selected) {
            p.fillRect(rect, VynColor(clRed));
        }
        if (procurement && list && tree_.nClass == ClassN && a.RecNo != firstBillRecNo_) cross();
        return;
    }
    if (is(scCode) && mode == SubModeSummaryMemo && list) {
        p.fillRect(rect, back);
        return;
    }
    if (is(scCode) && detail) {
        p.fillRect(rect, back);
        p.setPen(text);
        const QString seq = Q(Trim(a.Seq));
        p.drawText(QPoint(rect.right() - 2 - p.fontMetrics().horizontalAdvance(seq), baseline()),
                   seq);
        return;
    }
    if (is(scCode) && list && tree_.nClass != ClassN && mode != SubModeSummaryMemo &&
        Trim(a.ProjMark) != "Y") {
        if (!current)
            redraw(expanded ? VynColor(clYellow) : back, VynColor(clRed), true);
        else
            redraw(back, VynColor(clRed), false);
        return;
    }
    if (expanded && !current) {
        redraw(VynColor(clYellow), VynColor(clBlack), true);
        return;
    }
    if (bold && detail) {
        redraw(back, text, true);
    }
    if (procurement && detail) {
        if (is(scChild) && Trim(a.ChildCode) == "G") cross();
        if (is(scSos) && Trim(a.Sos) == "*") cross();
    }
}

} // namespace vyn
