#pragma once
// TSubVynPanel: the container of the auxiliary window. It owns the bill
// tree and (once its maker is registered) the resource pick list, shows one
// of them for a project slot and a job within the caller mode's rules,
// forwards the window's commands to the visible one, relays their events
// and carries the popup menu of both grids.

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "auxwindows/subwinrules.h"

class QMenu;

namespace vyn {

class TFM_SubWin;
class TSubNaePanel;
class TSubPickList;
class TProjInfo;

// The copy commands of the window (후삽입, 복사하기): the resource pick
// list's subsystem installs them; until then they say they are not ready.
using SubCopyCommand = std::function<void(bool insertAfter)>;
SubCopyCommand SetSubCopyCommand(SubCopyCommand command);

class TSubVynPanel : public QWidget {
    Q_OBJECT
public:
    TSubVynPanel(TFM_SubWin* window, QWidget* parent, int rows);
    ~TSubVynPanel() override;

    TSubNaePanel* SubNaePanel = nullptr;
    TSubPickList* SubLmePanel = nullptr; // nullptr until the pick list exists

    TProjInfo* XA_Vyn() const { return project_; }
    void SetXA_Vyn(TProjInfo* project);

    std::function<void(int slot, int job)> OnPanelEnter;
    std::function<void(int nClass, int col, int row)> OnSelectCol;
    std::function<void(bool enabled)> OnPanelConfig;

    bool CheckProject();
    void ShowJob(int slot, int job);
    void GotoPosition(int slot, int job, const std::string& key, int row);
    bool TreeVisible() const;
    bool ListVisible() const;

    // ---- commands ----
    void AddRecord();
    void InsertAfter();
    void CopyToProject();
    void SelectByCondition();
    void FindRecord();
    void ShowMemo();
    void Collapse();
    void Expand();
    void CollapseAll();
    void ExpandAll();
    void PreviousWork();
    void ChangeJob();
    void NextProject();
    void PrevProject();
    void DbCall();
    void Run(SubCmd cmd);

    // The popup menu as it is now built.
    const std::vector<PopupItem>& MenuItems() const { return items_; }
    QMenu* PopupMenu() const { return menu_; }
    void RebuildMenu();
    // A key that an enabled menu item carries as its shortcut; true when run.
    bool Shortcut(int key, Qt::KeyboardModifiers mods);

private:
    TFM_SubWin* win_;
    TProjInfo* project_ = nullptr;
    QMenu* menu_ = nullptr;
    std::vector<PopupItem> items_;
    bool enabled_ = true;
};

} // namespace vyn
