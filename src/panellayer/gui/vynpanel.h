#pragma once
// TVynPanel: a work window. It owns one work panel of each kind (made by
// CreateWorkPanel, common/gui/panelfactory.h), shows one of them at a time
// and is the only way the main window reaches the panels: each command
// below checks that the window's slot holds a project and calls the
// operation of the visible panel (a kind without the operation: nothing).
// The panels' events are handled here (jumps, macros, special characters,
// clipboard edits, popup menus) or relayed to the window's own events with
// the window in front, for the main window.

#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "panellayer/workpanel.h"

class QMenu;
class QLineEdit;

namespace vyn {

class TVynGrid;

class TVynPanel : public QWidget {
    Q_OBJECT
public:
    explicit TVynPanel(QWidget* parent = nullptr);
    ~TVynPanel() override;

    // ---- the panels ----
    TWorkPanel* NaePanel = nullptr;   // jobs 0, 1, 2
    TWorkPanel* MCodePanel = nullptr; // job 3
    TWorkPanel* LcodePanel = nullptr; // job 4
    TWorkPanel* GcodePanel = nullptr; // job 5
    TWorkPanel* QcodePanel = nullptr; // job 6
    TWorkPanel* Panel(PanelKind kind) const;
    // The first shown panel in the order bill, M, L, G, Q (nullptr: none).
    TWorkPanel* VisiblePanel() const;
    bool PanelShown(const TWorkPanel* panel) const;

    // ---- properties ----
    TProjInfo* XA_Vyn() const { return xaVyn_; }
    void SetXA_Vyn(TProjInfo* project);
    int YWindow_No() const { return windowNo_; }
    void SetYWindow_No(int n);
    int YScreenSort = 0;
    bool ActiveWindow = false;
    // The slot of the window's project, found by its code (0: none).
    int ProjectSlot() const;

    // ---- events (the main window fills them) ----
    std::function<void(TVynPanel* PanelSender, int ProjNo, const std::string& cDir)> OnScreenSet;
    std::function<void(TVynPanel* PanelSender, TVynGrid* Sender, int Col, int Row, bool bEdit)>
        OnSelectCol;
    std::function<void(TVynPanel* PanelSender, TVynGrid* GridSender, int col, int row,
                       const std::string& st, bool bEdit)>
        OnTopEdit;
    std::function<void(TVynPanel* Sender, int ProjNo, int nJob)> OnPanelEnter;
    std::function<void(TVynPanel* Sender)> OnExitClick;
    std::function<void(TWorkPanel* Sender, const std::string& cClass, bool bRowSelect, bool bEdit,
                       int SelectCnt)>
        OnModeChg;
    std::function<void(TVynPanel* Sender, bool bMode)> OnPanelConfig;

    // ---- setup and state ----
    void ReloadProject(TProjInfo* project);
    // True while the window's project code is not blank; otherwise blanks
    // the visible grid under its header and disables the window.
    bool CheckProject();
    // False when an unsaved memo blocks the switch (after its message).
    bool ShowJob(int ProjNo, int nJob);
    void GotoPosition(TWorkPanel* Sender, int ProjNo, int nJob, const std::string& Key, int Row);
    void GotoKey(int nJob, const std::string& Key, int Flag, int Row);
    void GotoCode(int ProjNo, int nJob, const std::string& Code);
    void ShowHistory(TWorkPanel* Sender = nullptr);
    void SetActiveColor(bool active);
    void FocusVisibleGrid();
    void FocusGrid();
    bool IsRowSelect() const;
    void ApplyDisplayOptions();

    // ---- command forwarders ----
    void AddRecord();
    void EditRecord();
    void DeleteRecord();
    void CopySelection();
    void PasteSelection();
    void SelectByCondition();
    void FindCode();
    void ShowSort();
    void ShowUseList();
    void SelectJob();
    void Refresh();
    void ToggleMode();
    void CallSubWin();
    void MoveProject(const std::string& Dir);
    void CallSpecialChar(); // no project check
    void ChangeCode();
    void SelfCopy();
    void BulkUpdate();
    void RunMacro();
    void Calculate();
    void EditCalcBasis();
    void CopyChildLines();
    void PrintItems();
    void CopyUnitPrice();
    void CallPriceDb();
    void ShowMaterialBook();
    void ReplaceSubCode();
    void RenumberSeq();
    void CollapseItem();
    void ExpandItem();
    void CollapseAll();
    void ExpandAll();
    void ShowBor();     // no project check
    void ShowBow();     // no project check
    void PostLumpSum(); // no project check

    // ---- runs over the whole project ----
    void CalculateProject();
    void CalculateBor();
    void CalculateBow();

    // ---- handlers of panel events ----
    void DoEditJob(const std::string& cClass);
    void DoModeChg(TWorkPanel* Sender, const std::string& cClass, bool bRowSelect, bool bEdit,
                   int SelectCnt);
    void SwapGridPopup(TWorkPanel* Sender, const std::string& cClass, bool bEdit);
    void DoJobChg(TWorkPanel* Sender, int ProjNo, int nJob);
    void DoChangepanel(const std::string& cClass, const std::string& cKey);
    void RunMacroOnSelection(TWorkPanel* Sender);
    void InsertSpecialChar(TVynGrid* Sender);

    // ---- popup menus ----
    // An item of a popup as it is built: caption ("-" for a separator),
    // shortcut text, enabled.
    struct PopupEntry {
        QString caption;
        QString shortcut;
        bool enabled = true;
        void (TVynPanel::*command)() = nullptr;
    };
    // The row popup for a panel kind in a mode (editing: a cell is edited).
    static std::vector<PopupEntry> RowPopupEntries(PanelKind kind, bool rowSelect, bool editing);
    // The edit popup over an in-place editor; subCodeColumn: the bill
    // panel's grid stands on the sub-code column.
    static std::vector<PopupEntry> EditPopupEntries(const QLineEdit& editor, bool subCodeColumn);
    QMenu* RowPopup() const { return rowPopup_; }
    QMenu* EditPopup() const { return editPopup_; }
    // Rebuild the popups from the visible panel's state.
    void RebuildRowPopup();
    void RebuildEditPopup();
    // True when the grid has been given the edit popup.
    bool GridHasEditPopup(const TVynGrid* grid) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    using Op = void (TWorkPanel::*)();
    // Calls op on the visible panel when its kind is in kinds (a mask of
    // KindBit), after the project check unless check is false.
    void Forward(unsigned kinds, Op op, bool check = true);
    void WirePanel(TWorkPanel* panel);
    void SetPanelShown(TWorkPanel* panel, bool shown);
    void ShowPanelOfJob(int nJob);
    void PopupAt(TVynGrid* grid, const QPoint& globalPos);
    QLineEdit* VisibleEditor() const;
    void RunBorBow(bool bor);

    TProjInfo* xaVyn_ = nullptr;
    int windowNo_ = 0;
    QMenu* rowPopup_ = nullptr;
    QMenu* editPopup_ = nullptr;
    std::map<const TVynGrid*, bool> editPopupOf_;
};

} // namespace vyn
