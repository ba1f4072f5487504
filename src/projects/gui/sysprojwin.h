#pragma once
// TFm_SysProj ("프로젝트 관리"): the category tree, the register row of the
// selected project, the folder view and the slot strip. While it shows,
// every project slot is closed; closing it opens the projects of the strip.

#include <QDialog>
#include <QTreeWidget>
#include <array>
#include <map>

#include "projects/managerport.h"
#include "projects/projinforow.h"
#include "projects/projtree.h"
#include "projects/slotstrip.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTableWidget;
class QToolBar;

namespace vyn {

class TFm_SysProj;

// The tree: drops of nodes and slot buttons go to the window.
class TProjTreeView : public QTreeWidget {
public:
    explicit TProjTreeView(TFm_SysProj* owner);
    bool Editing() const { return state() == QAbstractItemView::EditingState; }

protected:
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    TFm_SysProj* owner_;
};

class TFm_SysProj : public QDialog {
    Q_OBJECT
public:
    explicit TFm_SysProj(QWidget* parent = nullptr);
    ~TFm_SysProj() override;

    TProjectTree& Tree() { return tree_; }
    TManagerSlots& Slots() { return slots_; }

    // The node index of the current item; -1 when none.
    int CurrentNode() const;
    void SetCurPos(int node);
    // The node with exactly this name, order and parent made current; false
    // when there is none.
    bool SetCurPosB(const std::string& name, int order, const std::string& parent);
    void RefreshT_TrvProj();
    void InFoRefresh();
    void Set_ProjBbt();
    // ProjNode.ini: the expansion of every node of levels 0..2 and the
    // current node's caption.
    void SaveNodeINI();
    // The expansion saved in ProjNode.ini given to the nodes (a node without
    // a key stays expanded); answers the node named by CurNode, -1 when none.
    int LoadNodeINI();

    // The commands' captions and enabled state by the current node's level:
    // root or major category, minor category, project.
    void SelectBun1PopUP();
    void SelectBun2PopUP();
    void SelectPrjPopUp();

    // The commands.
    void C_Pmi_AddClick();
    void C_Pmi_ModClick();
    void C_Pmi_DelClick();
    void C_Pmi_CopyClick();
    void C_Pmi_PrjSelectClick();
    void C_Pmi_PrjHaeClick();
    void C_Pmi_DirViewClick();
    void C_Mit_FindClick();
    void Tree1Click();
    void NodeDoubleClicked(int node);
    void DropOnNode(int dragged, int target);
    void DropOnSlot(int slot, int draggedNode, int draggedSlot);
    void ReleaseSlotButton(int slot);

    std::array<QPushButton*, 7> C_Btn_Proj{};
    TProjTreeView* C_Trv_Proj;
    QTableWidget* C_Stg_ProjName;
    QWidget* c_pnl_sebu;
    QWidget* C_Pnl_Dir;
    QTableWidget* C_Stg_Dir;
    QLabel* C_Pnl_Sts;
    QLabel* C_Lbl_Notice;
    std::map<std::string, QLineEdit*> infoEdits; // by register field shown
    QPlainTextEdit* c_mem_memo;
    QLineEdit *C_Edt_CurPath, *C_Edt_TotSize, *C_Edt_CurSize;
    std::map<std::string, QAction*> actions; // by handler name

    // Notice of a command another part of the program carries out.
    void NotReady(const char* caption);

    // The project entered into the tree at the node (after a project node,
    // first in a minor category) and made current.
    void Insertnode(int node, const std::string& name);
    // SYSTREE.DBF closed and opened again.
    void RefreshSysTree();
    // An in-place edit of the node's caption may start: only on a major or
    // minor category. Sets RenameAllowed.
    bool C_Trv_ProjEditing(int node);

    bool DirViewOn = false;     // the folder view beside the register row
    std::string EditOldName;    // the current node's caption before an edit
    bool RenameAllowed = false; // an in-place edit was allowed and runs

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus(QToolBar* bar);
    void C_Trv_ProjChange();
    // The one of SelectBun1PopUP, SelectBun2PopUP, SelectPrjPopUp for the
    // current node.
    void RefreshPopUp();
    void ShowCommands(const QString& add, const QString& del, const QString& mod, bool project,
                      bool minorOrProject);
    void FillChildren(int node);
    void SetOfDir(const std::filesystem::path& folder);
    void CheckDir(int state);
    void C_Trv_ProjEdited(QTreeWidgetItem* item);
    // After an accepted rename: the node records read again with the
    // renamed node (now `newName`) current and expanded.
    void ChangeData(const std::string& newName);
    ManagerTarget Target() const;
    void RunCommand(const ManagerCommandPort::Command& command, const char* caption);
    void Apply(const ManagerOutcome& outcome, const ManagerTarget& target);
    // The tree built again with the node of that name current (else the
    // node named `otherwise`, else the root).
    void RebuildKeeping(const std::string& currentName, const std::string& otherwise = {});

    TProjectTree tree_;
    TManagerSlots slots_;
    std::vector<QTreeWidgetItem*> items_;
    bool rebuilding_ = false;
    bool closing_ = false;
    QSplitter* splitter_;
    QStackedWidget* right_;
    QPoint dragStart_;
    int pressedSlot_ = -1;
    ProjectInfoRow info_;
};

// The main window's 프로젝트 관리: the manager shown modally.
void OpenProjectManager(QWidget* parent);

} // namespace vyn
