#include "auxwindows/gui/subvynpanel.h"

#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QVBoxLayout>

#include "auxwindows/gui/subnaepanel.h"
#include "auxwindows/gui/subpicklist.h"
#include "auxwindows/gui/subwin.h"
#include "controls/workgrid.h"
#include "core/codescheme.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/startup.h"
#include "core/utils.h"
#include "panellayer/recentjump.h"
#include "panellayer/statusnotice.h"
#include "panellayer/workhooks.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"

namespace vyn {

namespace {

SubPickListMaker& Maker() {
    static SubPickListMaker maker;
    return maker;
}

SubCopyCommand& Copy() {
    static SubCopyCommand command;
    return command;
}

} // namespace

SubPickListMaker SetSubPickListMaker(SubPickListMaker maker) {
    return std::exchange(Maker(), std::move(maker));
}

const SubPickListMaker& CurrentSubPickListMaker() {
    return Maker();
}

SubCopyCommand SetSubCopyCommand(SubCopyCommand command) {
    return std::exchange(Copy(), std::move(command));
}

TSubVynPanel::TSubVynPanel(TFM_SubWin* window, QWidget* parent, int rows)
    : QWidget(parent), win_(window) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    SubNaePanel = new TSubNaePanel(window, this, rows);
    l->addWidget(SubNaePanel);
    if (Maker()) SubLmePanel = Maker()(this, rows);
    if (SubLmePanel) {
        l->addWidget(SubLmePanel->Widget());
        SubLmePanel->Widget()->hide();
    }
    menu_ = new QMenu(this);
    connect(menu_, &QMenu::aboutToShow, this, [this] { RebuildMenu(); });
    auto wire = [this](auto* panel) {
        panel->OnSelectCol = [this](int cls, int col, int row) {
            if (CheckProject() && OnSelectCol) OnSelectCol(cls, col, row);
        };
        panel->OnPanelEnter = [this](int slot, int job) {
            if (OnPanelEnter) OnPanelEnter(slot, job);
        };
        panel->OnHistory = [this](int slot, int job, const std::string& key, int row) {
            GotoPosition(slot, job, key, row);
        };
    };
    wire(SubNaePanel);
    SubNaePanel->OnShortcut = [this](int key, Qt::KeyboardModifiers mods) {
        return Shortcut(key, mods);
    };
    if (SubLmePanel) {
        wire(SubLmePanel);
        SubLmePanel->OnShortcut = [this](int key, int mods) {
            return Shortcut(key, Qt::KeyboardModifiers(mods));
        };
    }
    TVynGrid* grid = SubNaePanel->XGrid();
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid](const QPoint& at) { menu_->exec(grid->mapToGlobal(at)); });
    RebuildMenu();
}

TSubVynPanel::~TSubVynPanel() {
    delete SubLmePanel;
}

void TSubVynPanel::SetXA_Vyn(TProjInfo* project) {
    project_ = project;
    SubNaePanel->SetXA_Vyn(project);
    if (SubLmePanel) SubLmePanel->SetXA_Vyn(project);
    CheckProject();
}

bool TSubVynPanel::TreeVisible() const {
    return !SubNaePanel->isHidden();
}

bool TSubVynPanel::ListVisible() const {
    return SubLmePanel && !SubLmePanel->Widget()->isHidden();
}

bool TSubVynPanel::CheckProject() {
    QApplication::restoreOverrideCursor();
    if (project_ && !Trim(project_->Code).empty()) {
        if (!enabled_) {
            enabled_ = true;
            setEnabled(true);
            if (OnPanelConfig) OnPanelConfig(true);
        }
        return true;
    }
    if (enabled_) {
        if (OnPanelConfig) OnPanelConfig(false);
        if (ListVisible())
            SubLmePanel->EmptyRows();
        else
            SubNaePanel->EmptyRows();
    }
    enabled_ = false;
    setEnabled(false);
    return false;
}

void TSubVynPanel::ShowJob(int slot, int job) {
    SubWinState& s = SubState();
    int shown = AllowedJob(s, job);
    if (shown < 0) return;
    // Without the pick list a resource job shows the bill tree with a notice.
    if (PickListJob(shown) && !SubLmePanel) {
        ShowNotReady(SubPickListCaption);
        if (!TreeVisible() || SubNaePanel->Tree().Window().Kind().list == nullptr)
            shown = FallbackTreeJob(s);
        else
            return;
    }
    if (slot != 0) {
        TProjInfo* p = ProjSlot(slot);
        if (p && (!project_ || Trim(project_->Code) != Trim(p->Code)))
            SubNaePanel->TExpandedList().items.clear();
        if (p) SetXA_Vyn(p);
    }
    if (!CheckProject()) return;
    if (TreeJob(shown)) {
        if (ListVisible()) {
            SubLmePanel->PanelHiding();
            SubLmePanel->Widget()->hide();
        }
        SubNaePanel->show();
        SubNaePanel->OpenJob(shown);
        if (!TraitsOfMode(s.SubCallMode).stayOnTop) SubNaePanel->XGrid()->setFocus();
    } else if (PickListJob(shown) && SubLmePanel) {
        SubNaePanel->PanelHiding();
        SubNaePanel->hide();
        SubLmePanel->Widget()->show();
        SubLmePanel->OpenJob(shown);
        if (!TraitsOfMode(s.SubCallMode).stayOnTop) SubLmePanel->Widget()->setFocus();
    }
    RebuildMenu();
    const int at = project_ ? FindOpenProject(project_->Code) : 0;
    if (OnPanelEnter) OnPanelEnter(at, shown);
    // A job or project shown anew opens at the start key: the typed code.
    if (win_) win_->FollowedTyping();
    if (win_) win_->RefreshCaller();
}

void TSubVynPanel::GotoPosition(int slot, int job, const std::string& key, int row) {
    int curJob = job, curSlot = 1;
    if (TreeVisible()) {
        curJob = SubNaePanel->nClass();
        curSlot = SubNaePanel->Tree().Slot();
    } else if (ListVisible() && project_) {
        curSlot = std::max(1, FindOpenProject(project_->Code));
    }
    if (job == 100) job = curJob;
    if (slot == 100) slot = curSlot;
    if (!CheckProject()) return;
    if (TreeJob(job))
        SubNaePanel->StartKey = key;
    else if (SubLmePanel)
        SubLmePanel->StartKey = key;
    ShowJob(slot, job);
    if (TreeJob(job) && TreeVisible() && SubNaePanel->nClass() == job)
        SubNaePanel->GotoKey(key, row);
    else if (ListVisible())
        SubLmePanel->GotoKey(key, row);
}

// ---- commands ----

void TSubVynPanel::AddRecord() {
    if (!CheckProject()) return;
    if (TreeVisible())
        SubNaePanel->AddRecord();
    else if (ListVisible())
        SubLmePanel->AddRecord();
}

void TSubVynPanel::InsertAfter() {
    if (!CheckProject()) return;
    const int mode = SubState().SubCallMode;
    if (mode == SubModeChildPick || mode == SubModeMemo || mode == SubModeSummaryMemo) {
        if (win_) win_->SubWinCopy();
        return;
    }
    if (SubSelectList.items.empty()) {
        ShowMessage(MsgKind::Warning, "후삽입할 데이타를 선택하십시오.", "경고");
        return;
    }
    if (Copy())
        Copy()(true);
    else
        ShowNotReady("후삽입");
}

void TSubVynPanel::CopyToProject() {
    if (!CheckProject()) return;
    const int mode = SubState().SubCallMode;
    if (mode == SubModeChildPick || mode == SubModeMemo) return;
    if (SubSelectList.items.empty()) {
        ShowMessage(MsgKind::Warning, "복사할 데이타를 선택하십시오.", "경고");
        return;
    }
    if (Copy())
        Copy()(false);
    else
        ShowNotReady("복사하기");
}

void TSubVynPanel::SelectByCondition() {
    if (!CheckProject()) return;
    if (TreeVisible())
        SubNaePanel->SelectByCondition();
    else if (ListVisible())
        SubLmePanel->SelectByCondition();
}

void TSubVynPanel::FindRecord() {
    if (!CheckProject()) return;
    if (TreeVisible())
        SubNaePanel->FindCode();
    else if (ListVisible())
        SubLmePanel->FindCode();
}

void TSubVynPanel::ShowMemo() {
    if (!CheckProject()) return;
    if (TreeVisible())
        SubNaePanel->ShowMemo();
    else if (ListVisible())
        SubLmePanel->ShowMemo();
}

void TSubVynPanel::Collapse() {
    if (CheckProject() && TreeVisible()) SubNaePanel->CollapseItem();
}
void TSubVynPanel::Expand() {
    if (CheckProject() && TreeVisible()) SubNaePanel->ExpandItem();
}
void TSubVynPanel::CollapseAll() {
    if (CheckProject() && TreeVisible()) SubNaePanel->CollapseAll();
}
void TSubVynPanel::ExpandAll() {
    if (CheckProject() && TreeVisible()) SubNaePanel->ExpandAll();
}

void TSubVynPanel::PreviousWork() {
    if (!CheckProject()) return;
    const WorkHooks& h = CurrentWorkHooks();
    if (!h.recentPositions) {
        ShowNotReady("이전작업전환");
        return;
    }
    const std::optional<std::string> entry = h.recentPositions();
    if (!entry) return;
    const RecentJump j = ParseRecentEntry(*entry);
    GotoPosition(j.slot, j.job, j.key, j.row);
}

void TSubVynPanel::ChangeJob() {
    if (!CheckProject()) return;
    if (TreeVisible())
        SubNaePanel->SelectJob();
    else if (ListVisible())
        SubLmePanel->SelectJob();
}

void TSubVynPanel::NextProject() {
    if (!CheckProject()) return;
    if (TreeVisible())
        SubNaePanel->MoveProject("+");
    else if (ListVisible())
        SubLmePanel->MoveProject("+");
}

void TSubVynPanel::PrevProject() {
    if (!CheckProject()) return;
    if (TreeVisible())
        SubNaePanel->MoveProject("-");
    else if (ListVisible())
        SubLmePanel->MoveProject("-");
}

void TSubVynPanel::DbCall() {
    if (!CheckProject()) return;
    if (ListVisible()) SubLmePanel->DbCall();
}

void TSubVynPanel::Run(SubCmd cmd) {
    switch (cmd) {
    case SubCmd::Add:
        AddRecord();
        break;
    case SubCmd::Pick:
        InsertAfter();
        break;
    case SubCmd::SelectByCondition:
        SelectByCondition();
        break;
    case SubCmd::Copy:
        CopyToProject();
        break;
    case SubCmd::Find:
        FindRecord();
        break;
    case SubCmd::ShowMemo:
        ShowMemo();
        break;
    case SubCmd::Collapse:
        Collapse();
        break;
    case SubCmd::Expand:
        Expand();
        break;
    case SubCmd::CollapseAll:
        CollapseAll();
        break;
    case SubCmd::ExpandAll:
        ExpandAll();
        break;
    case SubCmd::PreviousWork:
        PreviousWork();
        break;
    case SubCmd::ChangeJob:
        ChangeJob();
        break;
    case SubCmd::NextProject:
        NextProject();
        break;
    case SubCmd::PrevProject:
        PrevProject();
        break;
    case SubCmd::Separator:
        break;
    }
}

// ---- the popup menu ----

void TSubVynPanel::RebuildMenu() {
    const bool tree = TreeVisible();
    const bool any = tree || ListVisible();
    const bool rowSelect =
        tree ? SubNaePanel->RowSelect() : ListVisible() && SubLmePanel->RowSelect();
    items_ = PopupOf(SubState(), any, tree, !SubSelectList.items.empty(), rowSelect);
    menu_->clear();
    for (const PopupItem& it : items_) {
        if (it.cmd == SubCmd::Separator) {
            menu_->addSeparator();
            continue;
        }
        QAction* a = menu_->addAction(QStringFromCp949(it.caption));
        a->setShortcut(QKeySequence(QString::fromLatin1(it.shortcut.c_str())));
        a->setShortcutVisibleInContextMenu(true);
        a->setEnabled(it.enabled);
        const SubCmd cmd = it.cmd;
        connect(a, &QAction::triggered, this, [this, cmd] { Run(cmd); });
    }
}

bool TSubVynPanel::Shortcut(int key, Qt::KeyboardModifiers mods) {
    if (key == Qt::Key_Backtab) { // Shift+Tab as the toolkit delivers it
        key = Qt::Key_Tab;
        mods |= Qt::ShiftModifier;
    }
    const QKeySequence pressed(QKeyCombination(mods & ~Qt::KeypadModifier, Qt::Key(key)));
    for (const PopupItem& it : items_) {
        if (it.cmd == SubCmd::Separator || !it.enabled || it.shortcut.empty()) continue;
        if (it.shortcut == "Enter") continue; // the grid's own Enter picks
        if (QKeySequence(QString::fromLatin1(it.shortcut.c_str())) != pressed) continue;
        Run(it.cmd);
        return true;
    }
    return false;
}

} // namespace vyn
