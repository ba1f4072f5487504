/*
 * Hosts five work panels stacked on the same rectangle and shows the one that belongs to the
 * current job. Commands go down through Forward, which picks the visible panel and filters by a
 * mask of kinds; panel events come back through the callbacks set in WirePanel and are handled
 * here or passed on with Fire. Job switches run through ShowJob, which can refuse while a memo is
 * unsaved. CheckProject is both a test and an action: it also restores the cursor and enables or
 * disables the window. The project pointer is held here and in each panel, so it must be set in
 * both places together.
 */
#include "panellayer/gui/vynpanel.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QResizeEvent>

#include <fstream>

#include "controls/colors.h"
#include "controls/workgrid.h"
#include "core/ccij.h"
#include "core/errlist.h"
#include "core/gui/munjawindow.h"
#include "core/progressguard.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/runflags.h"
#include "core/startup.h"
#include "core/userconfig.h"
#include "core/utils.h"
#include "panellayer/gui/panelfactory.h"
#include "panellayer/recentjump.h"
#include "panellayer/statusnotice.h"
#include "panellayer/workhooks.h"
#include "platform/gui/pasteguard.h"
#include "platform/msgbox.h"
#include "platform/paths.h"

namespace vyn {

namespace {

// Gives each kind its own bit, so that a set of kinds is an OR of bits and membership is one AND.
// An enum value of 2, for example, gives 1u << 2 = 4.
constexpr unsigned KindBit(PanelKind k) {
    return 1u << static_cast<unsigned>(k);
}
constexpr unsigned kN = KindBit(PanelKind::Nae);
constexpr unsigned kM = KindBit(PanelKind::MCode);
constexpr unsigned kL = KindBit(PanelKind::LCode);
constexpr unsigned kG = KindBit(PanelKind::GCode);
constexpr unsigned kQ = KindBit(PanelKind::QCode);
constexpr unsigned kMLG = kM | kL | kG;
constexpr unsigned kAll = kN | kMLG | kQ;

// True for an empty string as well as for one of spaces only; a tab or a line break counts as
// content.
bool Blank(const std::string& s) {
    return s.find_first_not_of(' ') == std::string::npos;
}

// A null project gives an empty code, so callers can test "no project" and "project without a
// code" with one Blank call.
std::string CodeOf(const TProjInfo* p) {
    return p ? p->Code : std::string();
}

// The enabled rule of a row-popup item.
enum class When { Always, NotEditing, RowSelect };

// A null command has two readings: with the caption "-" the row is a separator, otherwise it
// stands for ShowHistory, which takes an argument and so does not fit the pointer type. Separators
// carry a kinds mask too, so that a hidden item does not leave two in a row: the M popup has a
// single one between the find and macro items.
struct RowItem {
    const char16_t* caption;
    const char* shortcut;
    void (TVynPanel::*command)();
    unsigned kinds;
    When when;
};

// The row popup, in order.
const RowItem RowItems[] = {
    {u"추 가", "F6", &TVynPanel::AddRecord, kAll, When::NotEditing},
    {u"수 정", "F7", &TVynPanel::EditRecord, kAll, When::NotEditing},
    {u"삭 제", "Ctrl+D", &TVynPanel::DeleteRecord, kAll, When::RowSelect},
    {u"-", "", nullptr, kAll, When::Always},
    {u"조건선택...", "Ctrl+A", &TVynPanel::SelectByCondition, kAll, When::RowSelect},
    {u"-", "", nullptr, kAll, When::Always},
    {u"복 사", "Ctrl+C", &TVynPanel::CopySelection, kAll, When::Always},
    {u"붙여넣기", "Ctrl+V", &TVynPanel::PasteSelection, kAll, When::Always},
    {u"찾기...", "F4", &TVynPanel::FindCode, kAll, When::Always},
    {u"-", "", nullptr, kN, When::Always},
    {u"산출근거편집", "Ctrl+Q", &TVynPanel::EditCalcBasis, kN | kQ, When::Always},
    {u"-", "", nullptr, kAll, When::Always},
    {u"내역접기", "Ctrl+Up", &TVynPanel::CollapseItem, kN, When::NotEditing},
    {u"하위내역보기", "Ctrl+Down", &TVynPanel::ExpandItem, kN, When::NotEditing},
    {u"모든내역접기", "Alt+Up", &TVynPanel::CollapseAll, kN, When::NotEditing},
    {u"모든내역펼치기", "Alt+Down", &TVynPanel::ExpandAll, kN, When::NotEditing},
    {u"-", "", nullptr, kN, When::Always},
    {u"매크로...", "Ctrl+O", &TVynPanel::RunMacro, kAll, When::RowSelect},
    {u"Refresh", "Ctrl+S", &TVynPanel::Refresh, kAll, When::Always},
    {u"이전작업전환...", "Ctrl+Right", nullptr, kAll, When::Always}, // ShowHistory
    {u"화면전환...", "Ctrl+Left", &TVynPanel::SelectJob, kAll, When::Always},
};

// The edit popup's actions on the in-place editor.
enum class EditOp { Cut, Copy, Paste, Clear, SelectAll, CodeCall };

void ApplyEditOp(QLineEdit* e, EditOp op) {
    switch (op) {
    case EditOp::Cut:
        e->cut();
        break;
    case EditOp::Copy:
        e->copy();
        break;
    case EditOp::Paste:
        PasteInto(e);
        break;
    case EditOp::Clear:
        // Without a selection del() would remove the character to the right of the cursor, so the
        // test limits this to selected text.
        if (e->hasSelectedText()) e->del();
        break;
    case EditOp::SelectAll:
        e->selectAll();
        break;
    case EditOp::CodeCall:
        // Nothing to do on the editor itself: RebuildEditPopup connects this entry straight to the
        // bill panel.
        break;
    }
}

} // namespace

// ---- creation ----

TVynPanel::TVynPanel(QWidget* parent) : QWidget(parent) {
    setGeometry(100, 1, 200, 300);
    NaePanel = CreateWorkPanel(PanelKind::Nae, this);
    LcodePanel = CreateWorkPanel(PanelKind::LCode, this);
    MCodePanel = CreateWorkPanel(PanelKind::MCode, this);
    GcodePanel = CreateWorkPanel(PanelKind::GCode, this);
    QcodePanel = CreateWorkPanel(PanelKind::QCode, this);
    rowPopup_ = new QMenu(this);
    editPopup_ = new QMenu(this);
    // The panels are left shown here, one over the other; the first successful ShowJob for a job
    // that has a panel hides the other four. show() must follow setParent, because changing the
    // parent hides a widget.
    for (PanelKind k : AllPanelKinds) {
        TWorkPanel* p = Panel(k);
        p->Widget()->setParent(this);
        p->Widget()->setGeometry(rect());
        p->Widget()->show();
        WirePanel(p);
    }
    RebuildRowPopup();
    // The popup's shortcuts act only while it is open; the calculation-basis
    // editor is also reached by its key from anywhere in the window.
    auto* memoKey = new QAction(this);
    memoKey->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    memoKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(memoKey, &QAction::triggered, this, [this] { EditCalcBasis(); });
    addAction(memoKey);
}

TVynPanel::~TVynPanel() = default;

// Sets the callbacks of one panel. Those that concern the main window are relayed, mostly with
// this window as first argument, so that a listener serving several windows can tell them apart.
// OnChangepanel, OnTopEdit and the empty OnMenuCall are set for the bill panel only.
void TVynPanel::WirePanel(TWorkPanel* p) {
    const bool bill = p->Kind() == PanelKind::Nae;
    if (bill)
        p->OnChangepanel = [this](const std::string& c, const std::string& k) {
            DoChangepanel(c, k);
        };
    p->OnEditJob = [this](const std::string& c) { DoEditJob(c); };
    p->OnScreenSet = [this](int projNo, const std::string& dir) {
        Fire(OnScreenSet, this, projNo, dir);
    };
    p->OnSelectCol = [this](TVynGrid* g, int col, int row, bool edit) {
        if (CheckProject()) Fire(OnSelectCol, this, g, col, row, edit);
    };
    if (bill)
        p->OnTopEdit = [this](TVynGrid* g, int col, int row, const std::string& st, bool edit) {
            if (CheckProject()) Fire(OnTopEdit, this, g, col, row, st, edit);
        };
    p->OnPanelEnter = [this](TWorkPanel*, int projNo, int job) {
        Fire(OnPanelEnter, this, projNo, job);
    };
    p->OnModeChg = [this](TWorkPanel* s, const std::string& c, bool rowSel, bool edit, int n) {
        DoModeChg(s, c, rowSel, edit, n);
    };
    p->OnExitClick = [this](TWorkPanel*) { Fire(OnExitClick, this); };
    p->OnJobChg = [this](TWorkPanel* s, int projNo, int job) { DoJobChg(s, projNo, job); };
    p->OnHistory = [this](TWorkPanel* s, int projNo, int job, const std::string& key, int row) {
        GotoPosition(s, projNo, job, key, row);
    };
    p->OnMacro = [this](TWorkPanel* s) { RunMacroOnSelection(s); };
    p->OnMunja = [this](TVynGrid* g) { InsertSpecialChar(g); };
    if (bill) p->OnMenuCall = [](int, const std::string&) {};
    p->ShowHistory = [this](TWorkPanel* s) { ShowHistory(s); };

    if (TVynGrid* grid = p->XGrid()) {
        // Starts as false, so a right click gives the row popup until SwapGridPopup records that a
        // cell is being edited.
        editPopupOf_[grid] = false;
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this,
                [this, grid](const QPoint& pos) { PopupAt(grid, grid->mapToGlobal(pos)); });
    }
}

TWorkPanel* TVynPanel::Panel(PanelKind kind) const {
    switch (kind) {
    case PanelKind::Nae:
        return NaePanel;
    case PanelKind::MCode:
        return MCodePanel;
    case PanelKind::LCode:
        return LcodePanel;
    case PanelKind::GCode:
        return GcodePanel;
    case PanelKind::QCode:
        return QcodePanel;
    }
    return nullptr;
}

bool TVynPanel::PanelShown(const TWorkPanel* panel) const {
    // isHidden() reads the panel's own hide flag and not whether it is on screen. With isVisible()
    // no panel would count as shown while the window itself is hidden, and VisiblePanel would then
    // return nullptr.
    return panel && !const_cast<TWorkPanel*>(panel)->Widget()->isHidden();
}

TWorkPanel* TVynPanel::VisiblePanel() const {
    for (PanelKind k : AllPanelKinds)
        if (PanelShown(Panel(k))) return Panel(k);
    return nullptr;
}

void TVynPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages the panels, so they are sized by hand. Hidden ones are included, so a
    // panel shown later already has the right size.
    for (PanelKind k : AllPanelKinds)
        Panel(k)->Widget()->setGeometry(rect());
}

// ---- setup and state ----

void TVynPanel::SetXA_Vyn(TProjInfo* project) {
    // The window and the panels get the same pointer before CheckProject runs, since that call
    // reads xaVyn_ to decide whether the window is enabled. The project is only referred to and is
    // not deleted here; a null pointer is accepted and disables the window.
    xaVyn_ = project;
    for (PanelKind k : AllPanelKinds)
        Panel(k)->SetXA_Vyn(project);
    CheckProject();
}

void TVynPanel::SetYWindow_No(int n) {
    windowNo_ = n;
    NaePanel->SetYWindow_No(n);
}

int TVynPanel::ProjectSlot() const {
    const std::string code = CodeOf(xaVyn_);
    return Blank(code) ? 0 : FindOpenProject(code);
}

void TVynPanel::ReloadProject(TProjInfo* project) {
    // Must come first: ProjectSlot then looks up the new project's code. If that gives slot 0,
    // ShowJob keeps the pointer set here. The job on view is opened again, or JobBill when no
    // panel is shown.
    SetXA_Vyn(project);
    const TWorkPanel* p = VisiblePanel();
    ShowJob(ProjectSlot(), p ? p->Job() : JobBill);
}

bool TVynPanel::CheckProject() {
    // Override cursors form a stack, so a single restore could leave an older wait cursor in
    // place; the loop empties the stack.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    const bool enabled = !testAttribute(Qt::WA_Disabled);
    if (!Blank(CodeOf(xaVyn_))) {
        // OnPanelConfig fires only when the state flips. Further calls with a usable project just
        // return true, which matters because nearly each command comes through here.
        if (!enabled) {
            setEnabled(true);
            Fire(OnPanelConfig, this, true);
        }
        return true;
    }
    // The cells are cleared once, on the change from enabled to disabled. Rows count from 1: with
    // a RowCount of 4, rows 1 to 3 are blanked and row 0 keeps its headings.
    if (enabled) {
        Fire(OnPanelConfig, this, false);
        if (TWorkPanel* p = VisiblePanel())
            if (TVynGrid* g = p->XGrid())
                for (int row = 1; row < g->RowCount(); ++row)
                    for (int col = 0; col < g->ColCount(); ++col)
                        g->SetCells(col, row, QString());
    }
    setEnabled(false);
    return false;
}

void TVynPanel::SetPanelShown(TWorkPanel* panel, bool shown) {
    // A panel already in the wanted state is left alone, so PanelHiding is called just for a panel
    // that is really going away, and before its widget disappears.
    if (PanelShown(panel) == shown) return;
    if (!shown) panel->PanelHiding();
    panel->Widget()->setVisible(shown);
}

void TVynPanel::ShowPanelOfJob(int nJob) {
    const auto shown = PanelKindOfJob(nJob);
    // A job without a panel leaves the current one on view.
    if (!shown) return;
    // Always in this order, so that the panel that comes is shown before the
    // ones after it are hidden.
    for (PanelKind k :
         {PanelKind::MCode, PanelKind::LCode, PanelKind::GCode, PanelKind::QCode, PanelKind::Nae})
        SetPanelShown(Panel(k), k == *shown);
}

// Order matters: refuse while the shown bill or Q panel has its grid area disabled, drop the
// selection, take the slot's project, show the panel, then open the job. ProjNo 0, or a slot
// without a project, keeps the current project. Only the refusal returns false; with a blank
// project code the panel is still switched and true is returned, but no job is opened and
// OnPanelEnter does not fire.
bool TVynPanel::ShowJob(int ProjNo, int nJob) {
    if (PanelShown(NaePanel)) {
        if (!NaePanel->GridAreaEnabled()) {
            ShowMessage(MsgKind::Warning, "산출근거식을 저장해야 합니다.");
            return false;
        }
        NaePanel->SetEditorFullScreen(false);
    } else if (PanelShown(QcodePanel)) {
        if (!QcodePanel->GridAreaEnabled()) {
            ShowMessage(MsgKind::Warning, "수량산출식을 저장해야 합니다.");
            return false;
        }
        QcodePanel->SetEditorFullScreen(false);
    }
    // The switch can no longer be refused from here on. The bill panel's selection is dropped even
    // when job and project stay the same.
    NaePanel->TSelectList.items.clear();
    if (ProjNo != 0)
        if (TProjInfo* project = ProjSlot(ProjNo)) {
            // The expanded items belong to one project, so they are forgotten when its code
            // changes. Both codes are trimmed first: "A1" and "A1 " count as the same project and
            // keep the list.
            if (xaVyn_ && !Blank(xaVyn_->Code) && Trim(xaVyn_->Code) != Trim(project->Code))
                NaePanel->TExpandedList.items.clear();
            xaVyn_ = project;
            for (PanelKind k : AllPanelKinds)
                Panel(k)->SetXA_Vyn(project);
        }
    const bool empty = Blank(CodeOf(xaVyn_));
    // The call is needed for its effect too: it enables the window before the grid asks for the
    // focus, which a disabled widget cannot take.
    if (CheckProject() || empty) {
        ShowPanelOfJob(nJob);
        if (!empty)
            if (TWorkPanel* shown = PanelKindOfJob(nJob) ? Panel(*PanelKindOfJob(nJob)) : nullptr;
                shown && PanelShown(shown)) {
                shown->OpenJob(nJob);
                if (TVynGrid* g = shown->XGrid()) g->setFocus();
            }
    }
    // The slot is looked up again instead of passing ProjNo on, because ProjNo may be 0, meaning
    // "keep the project".
    if (!empty) Fire(OnPanelEnter, this, ProjectSlot(), nJob);
    return true;
}

void TVynPanel::GotoPosition(TWorkPanel* Sender, int ProjNo, int nJob, const std::string& Key,
                             int Row) {
    (void)Sender;
    const TWorkPanel* visible = VisiblePanel();
    const int currentJob = visible ? visible->Job() : JobBill;
    // JobOrSlotCurrent stands for the present slot or job, and each number is resolved on its own.
    // This has to happen before the switch, while the visible panel still tells the current job.
    if (ProjNo == JobOrSlotCurrent) ProjNo = ProjectSlot();
    if (nJob == JobOrSlotCurrent) nJob = currentJob;
    if (!CheckProject()) return;
    // The formula job has no panel here; it goes to the editor hook and leaves the visible panel
    // as it is. The table is moved to Key only when it is open, but the editor gets the key either
    // way.
    if (nJob == JobFormula) {
        const auto& editor = CurrentWorkHooks().formulaEditor;
        if (!editor) {
            ShowNotReady(CaptionFormulaEditor);
            return;
        }
        if (FormulaTable.Active()) SeekSoft(FormulaTable, Key);
        editor(Key);
        return;
    }
    // Set before ShowJob, because that call already opens the job; the exact move to the row
    // follows in GotoKey.
    if (auto kind = PanelKindOfJob(nJob)) Panel(*kind)->StartKey = Key;
    // A refused switch (an unsaved memo) leaves the visible panel where it is.
    if (!ShowJob(ProjNo, nJob)) return;
    if (TWorkPanel* p = VisiblePanel()) p->GotoKey(Key, 1, Row);
}

void TVynPanel::GotoKey(int nJob, const std::string& Key, int Flag, int Row) {
    const auto kind = PanelKindOfJob(nJob);
    if (!kind) return;
    TWorkPanel* p = Panel(*kind);
    // The slot comes from the project held by the target panel. A job without a panel does
    // nothing, and a refused switch leaves the rows where they are.
    const std::string code = CodeOf(p->XA_Vyn());
    if (ShowJob(Blank(code) ? 0 : FindOpenProject(code), nJob)) p->GotoKey(Key, Flag, Row);
}

void TVynPanel::GotoCode(int ProjNo, int nJob, const std::string& Code) {
    (void)ProjNo;
    const auto kind = PanelKindOfJob(nJob);
    if (!kind || !CheckProject()) return;
    // ProjNo has no effect: the jump stays within the window's own project. StartKey is set first
    // because GotoKey opens the job through ShowJob.
    Panel(*kind)->StartKey = Code;
    GotoKey(nJob, Code, 0, 5);
}

void TVynPanel::ShowHistory(TWorkPanel* Sender) {
    if (!CheckProject()) return;
    const auto& dialog = CurrentWorkHooks().recentPositions;
    if (!dialog) {
        ShowNotReady(CaptionRecentPositions);
        return;
    }
    // An empty result means that no entry was picked, and nothing changes. Otherwise the text is
    // split into slot, job, key and row, and GotoPosition carries out the jump like any other,
    // including a possible refusal.
    const std::optional<std::string> entry = dialog();
    if (!entry) return;
    const RecentJump j = ParseRecentEntry(*entry);
    GotoPosition(Sender, j.slot, j.job, j.key, j.row);
}

void TVynPanel::SetActiveColor(bool active) {
    for (PanelKind k : AllPanelKinds) {
        TVynGrid* g = Panel(k)->XGrid();
        if (!g) continue;
        g->SetFixedLTopColor(clWhite);
        if (active)
            g->SetFixedTopColor(static_cast<TColor>(SelectColor));
        else
            g->ResetFixedColors();
        // Set again as the last step, so that this colour ends up white in both states whatever
        // the calls above do to it.
        g->SetFixedLTopColor(clWhite);
    }
}

void TVynPanel::FocusVisibleGrid() {
    for (PanelKind k : AllPanelKinds)
        if (PanelShown(Panel(k))) {
            if (TVynGrid* g = Panel(k)->XGrid()) g->setFocus();
            return;
        }
}

void TVynPanel::FocusGrid() {
    // Differs from FocusVisibleGrid in this check, which can disable the window and stop here. The
    // other search order makes no difference while a single panel is shown.
    if (!CheckProject()) return;
    for (PanelKind k :
         {PanelKind::MCode, PanelKind::LCode, PanelKind::GCode, PanelKind::QCode, PanelKind::Nae})
        if (PanelShown(Panel(k))) {
            if (TVynGrid* g = Panel(k)->XGrid()) g->setFocus();
            return;
        }
}

bool TVynPanel::IsRowSelect() const {
    const TWorkPanel* p = VisiblePanel();
    return p && p->RowSelect();
}

void TVynPanel::ApplyDisplayOptions() {
    if (!CheckProject()) return;
    // The options go to the hidden panels as well, so a later ShowJob finds them already set. The
    // M, L and G panels share the GSub switch.
    NaePanel->SetbSub_Display(UserConfig.NSub);
    MCodePanel->SetbPrc_Display(UserConfig.GSub);
    LcodePanel->SetbPrc_Display(UserConfig.GSub);
    GcodePanel->SetbPrc_Display(UserConfig.GSub);
    QcodePanel->SetbPrc_Display(UserConfig.SSub);
}

// ---- command forwarders ----

void TVynPanel::Forward(unsigned kinds, Op op, bool check) {
    if (check && !CheckProject()) return;
    TWorkPanel* p = VisiblePanel();
    // A kind outside the mask is passed over without a message. CopyUnitPrice, for example, passes
    // kMLG; with the bill panel on view, kMLG & kN is 0 and nothing is called.
    if (p && (kinds & KindBit(p->Kind()))) (p->*op)();
}

void TVynPanel::AddRecord() {
    Forward(kAll, &TWorkPanel::AddRecord);
}
void TVynPanel::EditRecord() {
    Forward(kAll, &TWorkPanel::EditRecord);
}
void TVynPanel::DeleteRecord() {
    Forward(kAll, &TWorkPanel::DeleteRecord);
}
void TVynPanel::CopySelection() {
    Forward(kAll, &TWorkPanel::CopySelection);
}
void TVynPanel::PasteSelection() {
    Forward(kAll, &TWorkPanel::PasteSelection);
}
void TVynPanel::SelectByCondition() {
    Forward(kAll, &TWorkPanel::SelectByCondition);
}
void TVynPanel::FindCode() {
    Forward(kAll, &TWorkPanel::FindCode);
}
void TVynPanel::ShowSort() {
    Forward(kAll, &TWorkPanel::ShowSort);
}
void TVynPanel::ShowUseList() {
    Forward(kAll, &TWorkPanel::ShowUseList);
}
void TVynPanel::SelectJob() {
    Forward(kAll, &TWorkPanel::SelectJob);
}
void TVynPanel::Refresh() {
    Forward(kAll, &TWorkPanel::RefreshRows);
}
void TVynPanel::ToggleMode() {
    Forward(kAll, &TWorkPanel::ToggleMode);
}
void TVynPanel::CallSubWin() {
    Forward(kAll, &TWorkPanel::CallSubWin);
}
void TVynPanel::MoveProject(const std::string& Dir) {
    // The operation takes an argument and so does not fit Op; the project check and the panel
    // lookup of Forward are repeated by hand.
    if (!CheckProject()) return;
    if (TWorkPanel* p = VisiblePanel()) p->MoveProject(Dir);
}
void TVynPanel::CallSpecialChar() {
    // With false CheckProject is not called at all, so the cursor and the enabled state of the
    // window stay untouched.
    Forward(kAll, &TWorkPanel::InsertSpecialChar, false);
}
void TVynPanel::ChangeCode() {
    Forward(kAll, &TWorkPanel::ChangeCode);
}
void TVynPanel::SelfCopy() {
    Forward(kAll, &TWorkPanel::SelfCopy);
}
void TVynPanel::BulkUpdate() {
    Forward(kAll, &TWorkPanel::BulkUpdate);
}
void TVynPanel::RunMacro() {
    Forward(kAll, &TWorkPanel::RunMacro);
}
void TVynPanel::Calculate() {
    Forward(kN | kQ, &TWorkPanel::Calculate);
}
void TVynPanel::EditCalcBasis() {
    if (!CheckProject()) return;
    TWorkPanel* p = VisiblePanel();
    // Written out because OpenMemoEditor takes an argument; the mask test is the same as in
    // Forward and lets only the bill and Q panels through.
    if (p && (KindBit(p->Kind()) & (kN | kQ))) p->OpenMemoEditor("CTRL+Q");
}
void TVynPanel::CopyChildLines() {
    Forward(kN | kQ, &TWorkPanel::CopyChildLines);
}
void TVynPanel::PrintItems() {
    Forward(kN | kQ, &TWorkPanel::PrintItems);
}
void TVynPanel::CopyUnitPrice() {
    Forward(kMLG, &TWorkPanel::CopyUnitPrice);
}
void TVynPanel::CallPriceDb() {
    Forward(kN | kMLG, &TWorkPanel::CallPriceDb);
}
void TVynPanel::ShowMaterialBook() {
    Forward(kM, &TWorkPanel::ShowMaterialBook);
}
void TVynPanel::ReplaceSubCode() {
    Forward(kN, &TWorkPanel::ReplaceSubCode);
}
void TVynPanel::RenumberSeq() {
    Forward(kN, &TWorkPanel::RenumberSeq);
}
void TVynPanel::CollapseItem() {
    Forward(kN, &TWorkPanel::CollapseItem);
}
void TVynPanel::ExpandItem() {
    Forward(kN, &TWorkPanel::ExpandItem);
}
void TVynPanel::CollapseAll() {
    Forward(kN, &TWorkPanel::CollapseAll);
}
void TVynPanel::ExpandAll() {
    Forward(kN, &TWorkPanel::ExpandAll);
}
void TVynPanel::ShowBor() {
    Forward(kN, &TWorkPanel::ShowBor, false);
}
void TVynPanel::ShowBow() {
    Forward(kN, &TWorkPanel::ShowBow, false);
}
void TVynPanel::PostLumpSum() {
    Forward(kN, &TWorkPanel::PostLumpSum, false);
}

// ---- runs ----

void TVynPanel::CalculateProject() {
    if (!CheckProject()) return;
    // The Q panel calculates its own figures and needs no hook, so this case is settled before the
    // hook is looked up.
    if (PanelShown(QcodePanel)) {
        QcodePanel->CalculateAll();
        return;
    }
    const auto& run = CurrentWorkHooks().calculateWholeProject;
    if (!run) {
        ShowNotReady(CaptionWholeCalc);
        return;
    }
    bool shown = false; // the new figures, before the run's notice
    {
        // Lives only in this inner block, so the guard has ended before the closing refresh and
        // the error list below.
        ControlsDisabled guard;
        try {
            // The callback lets the run show the new figures before its own notice. If it was not
            // called, or the run threw before reaching it, the refresh after the block makes up
            // for it.
            run(*xaVyn_, [&] {
                Refresh();
                shown = true;
            });
        } catch (...) {
            // The exception ends here: the work table is closed, and the rows are still refreshed
            // and the error list shown if it is on.
            CloseCalcWorkTable();
        }
    }
    if (!shown) Refresh();
    if (ErrListShowing) ShowCalcErrList("금액계산");
}

void TVynPanel::RunBorBow(bool bor) {
    if (!CheckProject()) return;
    const auto& run = CurrentWorkHooks().runBorBowCalc;
    if (!run) {
        ShowNotReady(bor ? CaptionBorCalc : CaptionBowCalc);
        return;
    }
    // Exactly one of the two flags is true during the run. Both are cleared after the block, which
    // is also reached after an exception because the handler below does not rethrow.
    BorRunning = bor;
    BowRunning = !bor;
    {
        ControlsDisabled guard;
        try {
            // The list must exist before the run starts and is created for BOR only. Both the
            // normal and the failing path reset it, so no entries carry over to the next run.
            if (bor) LumpSumList.emplace();
            run(*xaVyn_, bor ? "BOR" : "BOW", true);
            // bor has to be tested first: a BOW run does not create the list, and an empty
            // optional must not be dereferenced. The file is written only after a run without
            // calculation errors and with at least one entry.
            if (bor && CalcErrorList.empty() && !LumpSumList->empty())
                WriteLumpSumFile(*LumpSumList);
            LumpSumList.reset();
        } catch (...) {
            LumpSumList.reset();
            CloseCalcWorkTable();
            if (ErrListShowing) ShowCalcErrList(bor ? "BOR계산" : "BOW계산");
        }
    }
    BorRunning = false;
    BowRunning = false;
}

void TVynPanel::CalculateBor() {
    RunBorBow(true);
}

void TVynPanel::CalculateBow() {
    RunBorBow(false);
}

// ---- handlers of panel events ----

QLineEdit* TVynPanel::VisibleEditor() const {
    const TWorkPanel* p = VisiblePanel();
    TVynGrid* g = p ? const_cast<TWorkPanel*>(p)->XGrid() : nullptr;
    // Null unless the visible grid is in edit mode, so callers need just one test to know whether
    // there is text to work on.
    return g && g->EditorMode() ? g->InplaceEditor() : nullptr;
}

void TVynPanel::DoEditJob(const std::string& cClass) {
    // Handled ahead of the letters below because it needs the shown bill panel and no open editor.
    // The other letters do nothing while no cell is being edited, and an unknown letter is
    // ignored.
    if (cClass == "B") {
        if (PanelShown(NaePanel)) NaePanel->CallSubWinCode();
        return;
    }
    static const std::pair<const char*, EditOp> ops[] = {{"X", EditOp::Cut},
                                                         {"C", EditOp::Copy},
                                                         {"V", EditOp::Paste},
                                                         {"D", EditOp::Clear},
                                                         {"A", EditOp::SelectAll}};
    QLineEdit* e = VisibleEditor();
    if (!e) return;
    for (const auto& [letter, op] : ops)
        if (cClass == letter) ApplyEditOp(e, op);
}

void TVynPanel::DoModeChg(TWorkPanel* Sender, const std::string& cClass, bool bRowSelect,
                          bool bEdit, int SelectCnt) {
    if (!CheckProject()) return;
    // The popup is swapped before the event goes out, so a listener already finds the menus of the
    // new mode. The event carries the panel as sender, not this window.
    SwapGridPopup(Sender, cClass, bEdit);
    Fire(OnModeChg, Sender, cClass, bRowSelect, bEdit, SelectCnt);
}

void TVynPanel::SwapGridPopup(TWorkPanel* Sender, const std::string& cClass, bool bEdit) {
    (void)Sender;
    // The grid is found from the tag in cClass and not from Sender; an unknown tag changes
    // nothing.
    const auto kind = PanelKindOfTag(cClass);
    if (!kind) return;
    TVynGrid* grid = Panel(*kind)->XGrid();
    if (!grid) return;
    editPopupOf_[grid] = bEdit;
    if (bEdit) {
        // The policy doubles as a mark that this editor is already connected. Without the test
        // each return to edit mode would add another connection, and one right click would open
        // the popup several times. If the grid makes a new editor, it lacks the mark and is
        // connected in turn.
        if (TInplaceEdit* e = grid->InplaceEditor();
            e && e->contextMenuPolicy() != Qt::CustomContextMenu) {
            e->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(e, &QWidget::customContextMenuRequested, this,
                    [this, grid, e](const QPoint& pos) { PopupAt(grid, e->mapToGlobal(pos)); });
        }
        RebuildEditPopup();
    } else {
        RebuildRowPopup();
    }
}

bool TVynPanel::GridHasEditPopup(const TVynGrid* grid) const {
    auto it = editPopupOf_.find(grid);
    return it != editPopupOf_.end() && it->second;
}

void TVynPanel::DoJobChg(TWorkPanel* Sender, int ProjNo, int nJob) {
    (void)Sender;
    (void)ProjNo;
    if (!CheckProject()) return;
    // Slot 0 keeps the window's project; the slot reported by the panel is not used.
    ShowJob(0, nJob);
}

void TVynPanel::DoChangepanel(const std::string& cClass, const std::string& cKey) {
    (void)cKey;
    if (!CheckProject()) return;
    if (cClass == "M")
        ShowJob(0, JobMaterial);
    else if (cClass == "L")
        ShowJob(0, JobLabour);
    else if (cClass == "G")
        ShowJob(0, JobExpense);
}

void TVynPanel::RunMacroOnSelection(TWorkPanel* Sender) {
    (void)Sender;
    if (!CheckProject()) return;
    TWorkPanel* p = VisiblePanel();
    if (!p) return;
    // The macro works on the visible panel's selection, so an empty one is reported before the
    // hook is looked up.
    if (p->TSelectList.items.empty()) {
        ShowMessage(MsgKind::Plain, "레코드가 선택되어있지 않습니다.", "매크로오류");
        return;
    }
    const auto& editor = CurrentWorkHooks().macroEditor;
    if (!editor) {
        ShowNotReady(CaptionMacroEditor);
        return;
    }
    std::vector<std::string> lines;
    // A missing file is no error: the editor then starts with no lines. The file is read in binary
    // mode, so its line ends reach TextToLines unchanged.
    if (const PathResult file = JoinPath(WorkDir(), "Macro.Txt"); file && file.exists) {
        std::ifstream in(file.path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        TextToLines(text, lines);
    }
    editor(lines, xaVyn_, p->TSelectList, p->Job());
    p->RefreshRows();
}

void TVynPanel::InsertSpecialChar(TVynGrid* Sender) {
    if (!Sender) {
        ShowMessage(MsgKind::Error, "특수문자를 불러오는데 오류입니다.");
        return;
    }
    // The picker inserts into the grid's in-place editor when it has one.
    ShowCharPicker(Sender->EditorMode() && Sender->InplaceEditor()
                       ? static_cast<QWidget*>(Sender->InplaceEditor())
                       : static_cast<QWidget*>(Sender));
}

// ---- popup menus ----

std::vector<TVynPanel::PopupEntry> TVynPanel::RowPopupEntries(PanelKind kind, bool rowSelect,
                                                              bool editing) {
    // Row selection wins over editing. With rowSelect true each item is enabled, whatever editing
    // says; with both false only the RowSelect items are greyed; while editing, only the Always
    // items remain usable.
    if (rowSelect) editing = false;
    std::vector<PopupEntry> out;
    for (const RowItem& item : RowItems) {
        if (!(item.kinds & KindBit(kind))) continue;
        PopupEntry e;
        e.caption = QString::fromUtf16(item.caption);
        // The Q panel shares this command with the bill panel but shows it under its own caption.
        if (item.command == &TVynPanel::EditCalcBasis && kind == PanelKind::QCode)
            e.caption = QStringLiteral(u"수량산출편집");
        e.shortcut = QString::fromLatin1(item.shortcut);
        e.command = item.command;
        e.enabled = item.when == When::Always || (item.when == When::NotEditing && !editing) ||
                    (item.when == When::RowSelect && rowSelect);
        out.push_back(e);
    }
    return out;
}

std::vector<TVynPanel::PopupEntry> TVynPanel::EditPopupEntries(const QLineEdit& editor,
                                                               bool subCodeColumn) {
    // The entries leave command null, since RebuildEditPopup binds them by position. Their order
    // must therefore match its ops table, with the code call last because it is the optional one.
    const bool selection = editor.hasSelectedText();
    std::vector<PopupEntry> out = {
        {QStringLiteral(u"잘라내기"), QStringLiteral("Ctrl+X"), selection},
        {QStringLiteral(u"복사"), QStringLiteral("Ctrl+C"), selection},
        {QStringLiteral(u"붙여넣기"), QStringLiteral("Ctrl+V"), true},
        {QStringLiteral(u"삭제하기"), QStringLiteral("Ctrl+D"), selection},
        {QStringLiteral("-"), QString(), true},
        {QStringLiteral(u"선택하기"), QStringLiteral("Ctrl+A"), true},
    };
    if (subCodeColumn) out.push_back({QStringLiteral(u"코드불러오기"), QStringLiteral("Ctrl+F2")});
    return out;
}

namespace {

// Fills a popup from its entries; act(i, action) connects entry i's action.
template <class Act>
void FillPopup(QMenu* menu, const std::vector<TVynPanel::PopupEntry>& entries, Act act) {
    // clear() deletes the actions the menu owns, and their connections go with them, so repeated
    // rebuilding does not pile up handlers.
    menu->clear();
    for (size_t i = 0; i < entries.size(); ++i) {
        const TVynPanel::PopupEntry& e = entries[i];
        if (e.caption == u"-") {
            menu->addSeparator();
            // i still counts the separator, so a table used by act must keep a place for it.
            continue;
        }
        QAction* a = menu->addAction(e.caption);
        a->setShortcut(QKeySequence(e.shortcut));
        a->setShortcutContext(Qt::WidgetShortcut);
        a->setEnabled(e.enabled);
        act(i, a);
    }
}

} // namespace

void TVynPanel::RebuildRowPopup() {
    const TWorkPanel* p = VisiblePanel();
    // Without a visible panel the menu is built as for the bill panel in row selection.
    const PanelKind kind = p ? p->Kind() : PanelKind::Nae;
    const bool rowSelect = p ? p->RowSelect() : true;
    TVynGrid* grid = p ? const_cast<TWorkPanel*>(p)->XGrid() : nullptr;
    const bool editing = !rowSelect && grid && grid->EditorMode();
    const auto entries = RowPopupEntries(kind, rowSelect, editing);
    // entries is captured by reference only for the duration of FillPopup; the connected lambdas
    // outlive it and therefore hold their own copy of the command pointer.
    FillPopup(rowPopup_, entries, [&](size_t i, QAction* a) {
        if (auto c = entries[i].command)
            connect(a, &QAction::triggered, this, [this, c] { (this->*c)(); });
        else
            connect(a, &QAction::triggered, this, [this] { ShowHistory(VisiblePanel()); });
    });
}

void TVynPanel::RebuildEditPopup() {
    QLineEdit* editor = VisibleEditor();
    if (!editor) return;
    const TWorkPanel* p = VisiblePanel();
    // p cannot be null here, because VisibleEditor found its editor through the same visible panel
    // and its grid.
    TVynGrid* grid = const_cast<TWorkPanel*>(p)->XGrid();
    const bool subCode = p->Kind() == PanelKind::Nae && grid->Col() == grid->ColIndex(gcSubCode);
    // The actions of the entries in order (the separator's is not used).
    static const EditOp ops[] = {EditOp::Cut,     EditOp::Copy,      EditOp::Paste,
                                 EditOp::Clear,   EditOp::SelectAll, EditOp::SelectAll,
                                 EditOp::CodeCall};
    // Entry 4 is the separator and is skipped, so entry 5 takes the second SelectAll, and entry 6
    // exists only on the sub-code column. The lambdas keep a plain pointer to the editor of this
    // moment, which is why PopupAt rebuilds the menu right before opening it.
    FillPopup(editPopup_, EditPopupEntries(*editor, subCode), [&](size_t i, QAction* a) {
        const EditOp op = ops[i];
        if (op == EditOp::CodeCall)
            connect(a, &QAction::triggered, this, [this] { NaePanel->CallSubWinCode(); });
        else
            connect(a, &QAction::triggered, this, [editor, op] { ApplyEditOp(editor, op); });
    });
}

void TVynPanel::PopupAt(TVynGrid* grid, const QPoint& globalPos) {
    // Both tests are needed: the map holds the mode last reported by the panel, EditorMode the
    // grid's state at this moment. If they disagree, the row popup is used. Rebuilding on each
    // opening also brings the enabled states up to date, such as Cut after the selection has
    // changed.
    if (GridHasEditPopup(grid) && grid->EditorMode()) {
        RebuildEditPopup();
        editPopup_->popup(globalPos);
    } else {
        RebuildRowPopup();
        rowPopup_->popup(globalPos);
    }
}

} // namespace vyn
