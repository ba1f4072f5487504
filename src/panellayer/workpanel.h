#pragma once
// The work-panel contract.
//
// A work window (TVynPanel, common/gui/vynpanel.h) owns one work panel of
// each kind, shows one at a time and is the only way the main window reaches
// the panels: every command of the main window calls the same-named
// operation of the current work window, which checks its project and calls
// the operation of the visible panel. Upwards the panels raise the events
// below; the work window handles them or relays them to the main window.
//
// A panel library implements a panel as a Qt widget that also derives from
// TWorkPanel:
//
//     class TNaePanel : public QWidget, public TWorkPanel {
//         TNaePanel(QWidget* parent) : QWidget(parent), TWorkPanel(PanelKind::Nae) {}
//         QWidget* Widget() override { return this; }
//         TVynGrid* XGrid() override { return grid_; }
//         void AddRecord() override;  ...
//     };
//
// and registers its maker with SetPanelFactory (common/gui/panelfactory.h).
// Every operation has an empty default: an operation the kind does not have
// does nothing. The events are plain std::function members that the work
// window fills; a panel raises one with Fire(OnModeChg, this, ...), which
// does nothing while it is unset.
//
// This header needs no Qt: the widget types are only named.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <functional>

#include "core/projservices.h"

class QWidget;

namespace vyn {

class TProjInfo;
class TVynGrid;

// ---- job codes (the code classes) ----
inline constexpr int JobBill = 0;      // bill of quantities
inline constexpr int JobUnitPrice = 1; // unit-price analyses
inline constexpr int JobEquipment = 2; // equipment cost
inline constexpr int JobMaterial = 3;  // material
inline constexpr int JobLabour = 4;    // labour
inline constexpr int JobExpense = 5;   // expense
inline constexpr int JobQuantity = 6;  // quantity take-off
inline constexpr int JobFormula = 9;   // formula library
// In a jump request: the window's current slot or current job.
inline constexpr int JobOrSlotCurrent = 100;

// ---- panel kinds ----
// The bill tree panel (jobs 0, 1, 2), the material, labour and expense
// panels (3, 4, 5) and the take-off panel (6). The work window creates them
// in the order Nae, LCode, MCode, GCode, QCode.
enum class PanelKind { Nae, MCode, LCode, GCode, QCode };
inline constexpr int PanelKindCount = 5;
inline constexpr PanelKind AllPanelKinds[PanelKindCount] = {
    PanelKind::Nae, PanelKind::MCode, PanelKind::LCode, PanelKind::GCode, PanelKind::QCode};

// The kind tag of OnModeChg, OnEditJob and SwapGridPopup: "NAE", "MCODE",
// "LCODE", "GCODE", "QCODE".
const char* PanelKindTag(PanelKind kind);
// The kind of a tag (exact, upper case); nothing for another text.
std::optional<PanelKind> PanelKindOfTag(std::string_view tag);
// The panel that shows a job: 0, 1, 2 the bill panel, 3..6 the others;
// nothing for any other job.
std::optional<PanelKind> PanelKindOfJob(int job);
// The job of a resource or take-off panel (3..6); the bill panel's job is
// its nClass and this answers 0 for it.
int PanelKindJob(PanelKind kind);
// The TVynGrid Kind of the panel's grid: 0 for the bill panel, 3..6.
int PanelGridKind(PanelKind kind);
// The panel's name in messages ("내역서", "자재", "노임", "경비", "수량산출").
const char* PanelKindName(PanelKind kind);

// Raises an event when it is set.
template <class Event, class... Args> void Fire(const Event& event, Args&&... args) {
    if (event) event(std::forward<Args>(args)...);
}

// An entry of a panel's row buffer as the work window reads it.
struct PanelRow {
    std::string Code; // for a detail line the code of its list item
    int Seq = 0;
    std::string ChildCode;
    std::string Name;
    std::string Size;
    std::string SourceMark; // "FILE1" detail line, "FILE2" list item (bill panel)
};

// The memo editor of a panel: the calculation-basis editor of the bill
// panel (Xpnl_San) or the take-off formula editor (Xpnl_Surang). The main
// window's memo-editor bar calls these; the editor raises OnDrawCh.
class TMemoEditor {
public:
    virtual ~TMemoEditor() = default;
    // The memo the line-draw component is attached to (a QPlainTextEdit or
    // QTextEdit).
    virtual QWidget* XC_Red_Memo() = 0;
    // Line drawing on ("D", hint "선그리기모드") or text mode ("A",
    // "텍스트모드"); both raise OnDrawCh.
    virtual void SetDrawMode() {}
    virtual void SetTextMode() {}
    virtual void ExitEdit() {} // leave, asking "저장하시겠습니까?" when modified
    virtual void PrintMemo() {}
    virtual void SaveMemo() {}
    virtual void FindText() {}
    virtual void CalcMemo() {}
    virtual void CodeCall() {}          // take-off editor: CallQCode
    virtual void QueryCodeAtCursor() {} // calculation-basis editor only
    virtual void SaveToTextFile() {}
    virtual void LoadFromTextFile() {}
    virtual void ChangeScreen() {} // take-off editor: ToggleAllScreen

    std::function<void(bool bDraw)> OnDrawCh;
};

class TWorkPanel {
public:
    explicit TWorkPanel(PanelKind kind) : kind_(kind) {}
    virtual ~TWorkPanel() = default;
    TWorkPanel(const TWorkPanel&) = delete;
    TWorkPanel& operator=(const TWorkPanel&) = delete;

    PanelKind Kind() const { return kind_; }
    const char* KindTag() const { return PanelKindTag(kind_); }
    // The job the panel shows: nClass on the bill panel, 3..6 on the others.
    int Job() const { return kind_ == PanelKind::Nae ? nClass : PanelKindJob(kind_); }

    // ---- the panel as a control ----
    // The panel's own widget: the work window parents it, makes it fill the
    // window and shows or hides it.
    virtual QWidget* Widget() = 0;
    // The panel's grid (XGrid); the work window gives it its popup menus,
    // blanks it, paints its header and focuses it.
    virtual TVynGrid* XGrid() = 0;
    // False while the panel's grid area (XPnl_Grid, or the grid's parent on
    // the bill panel) is disabled because its memo editor is editing: the
    // work window then refuses to switch jobs.
    virtual bool GridAreaEnabled() const { return true; }
    // The calculation-basis editor (bill panel) and the take-off formula
    // editor (take-off panel); nullptr on the other kinds.
    virtual TMemoEditor* Xpnl_San() { return nullptr; }
    virtual TMemoEditor* Xpnl_Surang() { return nullptr; }
    // Called by the work window just before it hides the visible panel: the
    // panel records where it was left as a recent entry (AddRecentEntry).
    virtual void PanelHiding() {}

    // ---- properties ----
    TProjInfo* XA_Vyn() const { return xaVyn_; }
    // The bill panel also hands the project to its calculation-basis editor.
    virtual void SetXA_Vyn(TProjInfo* project) { xaVyn_ = project; }
    // True in row-select mode, false in cell-edit mode.
    virtual bool RowSelect() const { return true; }
    // The row buffer entry of a grid row; false when the row holds none.
    virtual bool RowEntry(int row, PanelRow& entry) const {
        (void)row;
        (void)entry;
        return false;
    }
    // Bill panel: show the lower calculation-basis area.
    virtual void SetbSub_Display(bool on) { (void)on; }
    // Resource and take-off panels: show the lower price or formula area.
    virtual void SetbPrc_Display(bool on) { (void)on; }
    // The window number (1 or 2); the bill panel's setter does nothing.
    virtual void SetYWindow_No(int n) { (void)n; }

    KeyList TSelectList;    // selected keys
    KeyList TExpandedList;  // bill panel: list codes whose detail lines are shown
    std::string StartKey;   // key the next OpenJob or jump positions on
    std::string EditResult; // text of the last cell edit
    int YScreenSort = 0;
    int nFile1 = 0; // bill panel: detail-table index of the open job
    int nFile2 = 0; // bill panel: list-table index
    int nClass = 0; // bill panel: job of the open job (0, 1, 2)

    // ---- events (filled by the work window) ----
    std::function<void(const std::string& cClass, const std::string& cKey)> OnChangepanel;
    std::function<void(const std::string& cClass)> OnEditJob;
    std::function<void(int ProjNo, const std::string& cDir)> OnScreenSet;
    std::function<void(TVynGrid* Sender, int Col, int Row, bool bEdit)> OnSelectCol;
    std::function<void(TVynGrid* Sender, int col, int row, const std::string& St, bool bEdit)>
        OnTopEdit;
    std::function<void(TWorkPanel* Sender, int ProjNo, int nJob)> OnPanelEnter;
    std::function<void(TWorkPanel* Sender, const std::string& cClass, bool bRowSelect, bool bEdit,
                       int SelectCnt)>
        OnModeChg;
    std::function<void(TWorkPanel* Sender)> OnExitClick;
    std::function<void(TWorkPanel* Sender, int ProjNo, int nJob)> OnJobChg;
    std::function<void(TWorkPanel* Sender, int ProjNo, int nJob, const std::string& Key, int Row)>
        OnHistory;
    std::function<void(TWorkPanel* Sender)> OnMacro;
    // Sender: the grid whose in-place editor gets the character (nullptr
    // stands for "not a grid").
    std::function<void(TVynGrid* Sender)> OnMunja;
    std::function<void(const std::string& Code, const std::string& Des)> OnSanEnter;
    std::function<void(const std::string& Kind, bool EditMode, int SelectCount, bool bLoc,
                       bool bSelect)>
        OnStatus;
    std::function<void(TWorkPanel* Sender)> OnCalc;
    std::function<void(int Col, int Row)> OnNaeDrop;
    std::function<void(int nClass, const std::string& cMenu)> OnMenuCall;
    // The recent-positions dialog of the parent work window (ShowHistory);
    // the resource and take-off panels call it for their history command.
    std::function<void(TWorkPanel* Sender)> ShowHistory;

    // ---- operations (empty: the kind does not have it) ----
    // Load the job at StartKey (the bill panel takes 0, 1 or 2 and sets
    // nClass, nFile1, nFile2).
    virtual void OpenJob(int nJob) { (void)nJob; }
    // Position the row window so that Key (a list code, or code padded to 12
    // plus Seq right-aligned in 5) shows on grid row Row (0: the panel's
    // default row). While CompareKeepPosition is on, a key missing from the
    // table leaves the panel where it is. The take-off panel's GotoCode.
    virtual void GotoKey(const std::string& Key, int Flag, int Row) {
        (void)Key;
        (void)Flag;
        (void)Row;
    }
    // Take the memo editor out of full-panel size (bill: SetSanFullScreen,
    // take-off: SetEditorFullScreen).
    virtual void SetEditorFullScreen(bool full) { (void)full; }

    // Commands. Names are the bill panel's; the take-off panel's own names in
    // brackets.
    virtual void AddRecord() {}
    virtual void EditRecord() {}   // [ModifyRecord]
    virtual void DeleteRecord() {} // [DeleteSelection]
    virtual void CopySelection() {}
    virtual void PasteSelection() {}
    virtual void SelectByCondition() {} // [SelectAll]
    virtual void FindCode() {}
    virtual void ShowSort() {}
    virtual void ShowUseList() {}
    virtual void SelectJob() {}   // [ChangeJob]
    virtual void RefreshRows() {} // [Refresh]
    virtual void ToggleMode() {}
    virtual void CallSubWin() {}                                    // [OpenSubWindow]
    virtual void MoveProject(const std::string& Dir) { (void)Dir; } // "+" next, "-" previous
    virtual void InsertSpecialChar() {}
    virtual void ChangeCode() {}
    virtual void SelfCopy() {}
    virtual void BulkUpdate() {}
    virtual void RunMacro() {}
    virtual void Calculate() {}                                        // bill, take-off
    virtual void CalculateAll() {}                                     // take-off: all codes
    virtual void OpenMemoEditor(const std::string& how) { (void)how; } // "CTRL+Q"; bill, take-off
    virtual void CopyChildLines() {}                                   // bill, take-off
    virtual void PrintItems() {}                                       // bill, take-off
    virtual void CopyUnitPrice() {}                                    // M, L, G
    virtual void CallPriceDb() {}                                      // bill, M, L, G
    virtual void ShowMaterialBook() {}                                 // M
    virtual void ReplaceSubCode() {}                                   // bill
    virtual void RenumberSeq() {}                                      // bill
    virtual void CollapseItem() {}                                     // bill
    virtual void ExpandItem() {}                                       // bill
    virtual void CollapseAll() {}                                      // bill
    virtual void ExpandAll() {}                                        // bill
    virtual void ShowBor() {}                                          // bill
    virtual void ShowBow() {}                                          // bill
    virtual void PostLumpSum() {}                                      // bill
    virtual void CallSubWinCode() {} // bill: pick a code into the edited cell
    // Top edit line (bill panel): begin (start), put back (cancel) or save
    // the value of the remembered cell.
    virtual void BeginInput(bool start, bool cancel, const std::string& value) {
        (void)start;
        (void)cancel;
        (void)value;
    }
    // Validates and writes one logical column's value for a row, then moves
    // as ColumnMoveAfterEdit says.
    virtual void CommitInput(int column, int gridColumn, int row, const std::string& value) {
        (void)column;
        (void)gridColumn;
        (void)row;
        (void)value;
    }

private:
    PanelKind kind_;
    TProjInfo* xaVyn_ = nullptr;
};

} // namespace vyn
