#pragma once
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <string>

#include "core/progressguard.h"
#include "mainwindow/columnmodel.h"

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QToolBar;
class QToolButton;
class QTreeWidget;

namespace vyn {

class TLineDraw;
class TProjButtonBar;
class TProjTree;
class TTopEditLine;
class TVynGrid;
class TVynPanel;
class TWorkPanel;
struct CommandRow;

// The program's one main window. Showing it the first time opens the system
// environment (system tables, user settings, the remembered projects) and
// then the two work windows; closing it asks first and frees the project
// slots and the system tables.
//
// Regions: the tool bar C_Tbr_Top (the project bar: grip, buttons and the
// "가"/"A" indicator, docked at a side as one stack), the
// menu area Panel5 holding either the work menu C_Pnl_Nae (icon bar, the
// seven work-kind tabs, the top edit line) or the memo-editor bar
// C_Pnl_Sanedit, the work area C_Pnl_WrkMain (project tree and the two
// columns of work windows in splitters) and the four status sections.
// Commands are found by object name (ModeChg applies its rule table to the
// actions and buttons carrying those names).
class TFM_WrkMain : public QMainWindow, public MainControls {
    Q_OBJECT
public:
    explicit TFM_WrkMain(QWidget* parent = nullptr);
    ~TFM_WrkMain() override;

    // False after the start-up failed (the window then closes itself).
    bool EnvironmentOpen() const { return environmentOpen_; }

    // ---- state ----
    TVynPanel* CurrentWindow = nullptr;
    std::array<TVynPanel*, ColumnModel::WindowCount> WorkWindows{};
    ColumnModel Columns;
    bool EditMode = false;
    bool RowSelectMode = true;
    int SelectCount = 0;
    std::string CurrentClass;
    int VisibleWindowCount = 1;
    int CurrentJob = 0;

    // The action or control of a name (nullptr: none).
    QAction* Action(const QString& name) const;
    QWidget* Control(const QString& name) const;
    // Enables the action or control of a name when its state differs.
    void SetNamedEnabled(const QString& name, bool on);
    bool NamedEnabled(const QString& name) const;

    // ---- life cycle ----
    // Close request: false refuses (a memo editor is closed instead, or the
    // user answered No).
    bool FormCloseQuery();
    // The text of the box for an exception nothing else handled.
    static std::string ExceptionText(const std::string& message);
    static void ApplicationExcept(const std::string& message);

    // ---- work-window layout ----
    void PanelScreenSet(TVynPanel* PanelSender, int ProjNo, const std::string& cDir);
    void BbtExitClick(TVynPanel* Sender);
    void OpenScreenWindow(TVynPanel* W, int ProjNo, const std::string& cDir);
    void CloseScreenWindow(TVynPanel* W);
    void ArrangeWindow();
    void PanelEnter(TVynPanel* Sender, int ProjNo, int nJob);
    void PanelConfig(TVynPanel* Sender, bool bMode);
    void SelectCol(TVynPanel* PanelSender, TVynGrid* Sender, int Col, int Row, bool bEdit);
    void SetMoveWindow();
    void SetRefreshWindow();
    void SetAllRefresh();
    // The settings icon: the user settings dialog, then SetAllRefresh.
    void SetSCreenSet();
    void C_Sbt_RelClick();
    void SetRelPanel(TWorkPanel* P, int Col, int Row);
    bool CalcBillForSummary();
    void SetColorProjBtn(int n);
    void C_Mni_VwProjBarClick();
    void C_Mni_VwToolBarClick();
    void C_Mni_VwTabSheetClick();
    void C_Mni_TreeViewClick();
    int WindowNumber(const TVynPanel* w) const;
    TVynPanel* Window(int number) const;
    bool WindowShown(const TVynPanel* w) const;

    // ---- menu and tool-strip state ----
    void ModeChg(TWorkPanel* Sender, const std::string& cClass, bool bRowSelect, bool bEdit,
                 int SelectCnt);
    void SetJob(int job);
    void SetMainToolbarEnabled(bool on) override;
    void SetWorkMenusEnabled(bool on) override;
    void SetSanEditMode(bool on) override;
    void SanEnter(const std::string& Code, const std::string& Des);
    void C_Sbt_SanDrawClick();
    void C_Sbt_SanTextClick();
    void C_Sbt_SanExitClick();
    void C_Sbt_MoveColClick();
    // The input-mode indicator ("가" Hangul, "A" English).
    void ShowInputMode(bool hangul);

    // ---- project buttons, tree and top edit line ----
    TProjButtonBar* ProjButtons() const { return projButtons_; }
    TProjTree* ProjTree() const { return tree_; }
    TTopEditLine* TopLine() const { return topLine_; }
    void Set_ProjBbt();
    void BuildProjectTree();
    // Before a project leaves its slot every window showing it is moved off
    // it: window 1 to another project, any other window closed.
    void MoveWindowsOffSlot(int slot);
    // True when a control of the top edit line has the focus.
    bool IsEditFocus() const;

    // ---- command map ----
    // Runs the command of an object name as its control does (guard first).
    void RunCommand(const QString& name);
    // The error list, the parent-code list and the sort view show a code.
    void GoErrPoint(int nJob, const std::string& Key);
    // Reopens every table of the current project and refreshes the windows.
    void C_SpB_ReFreshClick();
    void C_Mni_ProjPackClick();
    void C_Mni_ToolCalcClick();
    void C_Mni_ToolProjCalcClick();
    void C_Sbt_CalculateClick();
    void C_Mni_ToolClick();
    void C_Mni_MngExitClick();
    void C_Mni_ProjRightMoveClick();
    void C_Mni_ProjLefttMoveClick();
    void C_Mni_ViewBorClick();
    void C_Mni_ViewBowClick();
    void SpeedButton20Click();
    void C_Pnl_KEClick();
    // The project-button bar docked right ('R'), left ('L') or back up ('U').
    void PlaceProjectBar(char where);
    QMenu* CalcPopup() const { return calcPopup_; }
    QMenu* QCodePopup() const { return qcodePopup_; }

    QTabBar* Tabs() const { return tabs_; }
    // The job of a work-kind tab (0..6 in tab order).
    static int TabJob(int index);
    TLineDraw* LineDraw() const { return lineDraw_; }
    TLineDraw* LineDrawSurang() const { return lineDrawSurang_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The toolkit's menu of bars (a caption-less "show" switch) is never
    // offered: the project bar has its own placement menu, and the view
    // menu shows and hides it.
    QMenu* createPopupMenu() override { return nullptr; }

private:
    void BuildRegions();
    void BuildMenus();
    void BuildCommandControls();
    void RunRow(const CommandRow& row);
    void RunHandler(const CommandRow& row);
    bool ForwardTarget(const std::string& target);
    void ShowFeatureNotReady(const char* caption);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void FormShow();
    void CreateWorkWindows();
    void ApplyControlStates();
    void ApplyMenuArea();
    void TabChanged(int index);
    void PressMoveButton();
    // The grip and the project buttons (the indicator stays as it is).
    void SetProjectBarEnabled(bool on);
    QList<QAction*> WorkMenuItems() const;

    bool shownOnce_ = false;
    bool environmentOpen_ = false;
    bool closing_ = false;
    // The three switches, each with its own state.
    bool toolbarOn_ = true;
    bool workMenusOn_ = true;
    bool sanEditOn_ = true;
    int tabIndex_ = 0;

    QToolBar* toolBar_ = nullptr;
    QWidget* prjPanel_ = nullptr;
    QWidget* prjHolder_ = nullptr; // the project bar's place on the tool bar
    QLabel* indicator_ = nullptr;
    QWidget* panel5_ = nullptr;
    QWidget* pnlNae_ = nullptr;
    QWidget* iconBar_ = nullptr;
    QWidget* pnlMenu_ = nullptr;
    QTabBar* tabs_ = nullptr;
    QWidget* pnlTop_ = nullptr;
    QWidget* pnlSanedit_ = nullptr;
    QWidget* sanButtons_ = nullptr;
    QLabel* sanCode_ = nullptr;
    QLabel* sanDes_ = nullptr;
    QWidget* wrkMain_ = nullptr;
    QSplitter* treeSplit_ = nullptr;
    QWidget* treePanel_ = nullptr;
    TProjTree* tree_ = nullptr;
    TProjButtonBar* projButtons_ = nullptr;
    TTopEditLine* topLine_ = nullptr;
    QStackedWidget* pageButtons_ = nullptr;
    QMenu* calcPopup_ = nullptr;
    QMenu* qcodePopup_ = nullptr;
    QMenu* prjMovePopup_ = nullptr;
    QSplitter* column1_ = nullptr;
    QSplitter* column2_ = nullptr;
    std::array<QLabel*, 4> status_{};
    std::array<QMenu*, 5> workMenus_{};
    TLineDraw* lineDraw_ = nullptr;
    TLineDraw* lineDrawSurang_ = nullptr;
    MainControls* previousControls_ = nullptr;
    // What the hint section shows: a hint of the control under the pointer,
    // or a notice of the control that held the keys when it was said.
    bool pointerHint_ = false;
    bool noticeShown_ = false;
    bool noticeInside_ = false; // the keys went into a control inside its owner
    QPointer<QWidget> noticeOwner_;
};

} // namespace vyn
