#pragma once
// TNaePanel: the bill tree panel of the work windows (jobs 0 bill, 1
// unit-price analyses, 2 equipment cost). A thin Qt layer over the headless
// row window (panellayer/rowwindow.h) and row buffer (boq/naerows.h): it lays out
// the grid with its own vertical bar and exit button, the calculation-basis
// area (status line, memo editor, price strip) below a splitter, paints the
// cells over the grid's default text and follows the cursor with the row
// status.

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "boq/fieldentry.h"
#include "boq/naecommands.h"
#include "boq/naerows.h"
#include "boq/saneditor.h"
#include "controls/grid.h"
#include "panellayer/rowwindow.h"
#include "panellayer/selection.h"
#include "panellayer/workpanel.h"

class QKeyEvent;
class QMimeData;
class QLabel;
class QMouseEvent;
class QLineEdit;
class QPainter;
class QScrollBar;
class QSplitter;
class QToolButton;

namespace vyn {

class TVynGrid;
class TVqCustomGrid;

// The restart point of ReloadWindow, shared by every tree panel: callers set
// it and call ReloadWindow.
extern std::string ReloadSource; // "FILE2", "FILE1" or ""
extern uint32_t ReloadRecNo;

// The memo editor's maker, registered by the take-off and memo subsystem;
// unset, the panel's memo area stays empty.
using SanEditorMaker = std::function<TSanEditor*(QWidget* parent)>;
SanEditorMaker SetSanEditorMaker(SanEditorMaker maker);
// The maker registered (empty when none), for other panels with a memo area.
const SanEditorMaker& CurrentSanEditorMaker();

// Registers TNaePanel as the work windows' panel for jobs 0 to 2.
void RegisterNaePanel();

class TNaePanel : public QWidget, public TWorkPanel {
    Q_OBJECT
public:
    // rows: data rows of the grid (TreeRows); 0 takes the main window's.
    explicit TNaePanel(QWidget* parent = nullptr, int rows = 0);
    ~TNaePanel() override;

    // ---- the contract ----
    QWidget* Widget() override { return this; }
    TVynGrid* XGrid() override { return grid_; }
    TMemoEditor* Xpnl_San() override;
    bool GridAreaEnabled() const override;
    void PanelHiding() override { VisibleChanging(); }
    void SetXA_Vyn(TProjInfo* project) override;
    bool RowSelect() const override { return rowSelect_; }
    bool RowEntry(int row, PanelRow& entry) const override;
    void SetbSub_Display(bool on) override;
    bool bSub_Display() const { return subDisplay_; }
    void SetYWindow_No(int) override {}
    int YWindow_No() const { return 0; }
    void OpenJob(int nJob) override;
    void GotoKey(const std::string& Key, int Flag, int Row) override;
    void SetEditorFullScreen(bool full) override { SetSanFullScreen(full); }
    void RefreshRows() override;
    void OpenMemoEditor(const std::string& how) override;
    void InsertSpecialChar() override;

    int XProj_No = 0;
    // The memo editor (nullptr until the memo subsystem registers its maker).
    TSanEditor* San() const { return san_; }
    QWidget* XBbt_Exit() const;
    QWidget* f() const;
    // The row buffer: entry i belongs to grid row i (TreeRows + 2 entries).
    const std::vector<AList>& List() const { return rows_.List; }
    TRowWindow& Window() { return *window_; }
    int TreeRows() const { return window_->Rows(); }
    int HelpContext() const { return helpContext_; }
    int nFileG = 8, nFileL = 7, nFileM = 6;
    uint32_t FirstBillRecNo = 0;
    bool WindowReady() const { return ready_; }

    // ---- row window ----
    // Re-opens the job's tables and refills from ReloadSource/ReloadRecNo.
    void ReloadWindow();
    void ShowRowStatus(int col, int row);
    // A scroll-bar action on the rows (line, page, thumb) with the cursor
    // rules, the row status when the window moved.
    void ScrollRows(ScrollCode code, int pos = 0);
    void SyncRowRecord(int col, int row);
    // The remembered position goes into the recent list when visible.
    void VisibleChanging();
    void SetSanFullScreen(bool all);
    // Key state: a key held down defers the full row status to its release.
    void SetKeyDown(bool down);
    // The status line and price strip as shown (for the main window's tests).
    QString StatusLineText() const;
    bool StatusLineVisible() const;
    QString PriceText(int line, int column) const;
    // Where a price figure is shown, in panel coordinates.
    QRect PriceRect(int line, int column) const;
    QRect PriceCaptionRect(int line, int column) const;
    int ScrollBarPosition() const;
    int ScrollBarMaximum() const;

    // Row status and painting read [DISPLAY] PRICE through this.
    bool PriceInCell() const;

    // ---- selection (naeselect.cpp) ----
    // One selection step with the gesture on the grid row; the marks of the
    // rows follow the keys.
    void UpdateSelection(SelectGesture gesture, int row);
    // Empties the selection and every row's mark.
    void ClearSelection();
    // Deletes the selected rows, or the current row alone when none is
    // selected (in row-select mode with the editor closed).
    void DeleteRecord() override;
    // Child-code replacement through its dialog.
    void ReplaceSubCode() override;
    // ---- editing (naeedit.cpp) ----
    void AddRecord() override;
    void EditRecord() override;
    void ToggleMode() override;
    void ExpandItem() override;
    void CollapseItem() override;
    void ExpandAll() override;
    void CollapseAll() override;
    void BeginInput(bool start, bool cancel, const std::string& value) override;
    void CommitInput(int column, int gridColumn, int row, const std::string& value) override;
    // Expands or collapses a list row; opens a detail line's child code.
    void GridDblClick();
    // Validates and writes one field of the row; false when refused (the
    // cell shows its old text and the editor opens again).
    bool CommitField(int fieldCol, int col, const std::string& text, int row);
    // The cursor move after a commit (ColumnMoveAfterEdit decides).
    bool MoveAfterEdit(int col, int row);
    // Shows or hides the in-place editor; hiding with cancel puts the old
    // text back.
    void SetCellEditor(bool show, bool cancel);
    // The grid's key handling in the panel's order; true when consumed.
    bool GridKeyDown(int key, Qt::KeyboardModifiers mods);
    // The auxiliary window as a code pick for the edited child-code or
    // take-off cell.
    void CallSubWinCode() override;
    // The auxiliary window gives the focus back to the open editor.
    void RefocusCellEditor();
    // Commit the next child code even when unchanged (a pick).
    void SetForceCommit(bool on) { forceCommit_ = on; }
    // The grid column of a logical column (-1 when not shown).
    int GridColOf(BillCol c) const { return rows_.Columns().col[size_t(c)]; }
    void CopySelection() override;
    void PasteSelection() override;
    void SelectByCondition() override;
    void FindCode() override;
    void ShowSort() override;
    void ShowUseList() override;
    void SelectJob() override;
    // The auxiliary window: with the editor closed the panel's own modal call
    // at the current row (the rows are re-read afterwards); with the editor
    // open in the child-code or take-off column the code pick.
    void CallSubWin() override;
    void RunMacro() override;
    void ChangeCode() override;
    void SelfCopy() override;
    void BulkUpdate() override;
    void Calculate() override;
    void CopyChildLines() override;
    void PrintItems() override;
    void CallPriceDb() override;
    void RenumberSeq() override;
    void PostLumpSum() override;
    // ---- commands (naecommands.cpp) ----
    void CalculateAll() override;
    void MoveProject(const std::string& Dir) override;
    void ShowBor() override;
    void ShowBow() override;
    // A code picked in the auxiliary window for the cell whose edit began
    // last (slot, class, code): put into that cell and committed; a child code
    // is committed even when unchanged, a take-off code goes through the
    // take-off variable dialog first.
    void ReceivePick(const std::string& pickKey);
    // The take-off variable dialog on a take-off code, picked or typed: the
    // chosen "CODE.VAR" goes into the edited cell and is committed.
    void PickQuantityVariable(const std::string& code);
    const std::string& SelectAnchor() const { return selection_->Anchor(); }

private:
    void Build();
    void ApplyDisplayOptions();
    void PushRows();
    void AfterMove(bool show);
    void RowsScroll(int action);
    void ThumbReleased();
    void GridDrawCell(QPainter& p, int col, int row, const QRect& rect, GridDrawState st);
    void GridSelectRow(int col, int row);
    void GridSelectCol(int col, int row);
    void GridEnter();
    void ExitButtonClick();
    void FireModeChg();
    int Slot() const;
    bool ListOpen() const;
    void ClearPrice();
    void SetPrice(int line, const double v[4], const int dec[4]);
    void SanModify(bool modify, bool focus);
    void SanEnter();
    void SanValueChanged();
    bool eventFilter(QObject* o, QEvent* e) override;
    // The grid's keys and presses of the selection; true when consumed.
    bool GridSelectKey(QKeyEvent* k);
    void GridSelectPress(QMouseEvent* m);
    void RefreshMarks();
    // editing (naeedit.cpp)
    void GridEditModeChange(bool editing);
    void GridSetEditText(int col, int row, const QString& text);
    std::string PrepareCellEdit(int col, int row);
    CellContext CellContextAt(int row) const;
    // Refused for in-grid editing, or only edited on the top edit line: the
    // column move after a commit passes over it.
    bool TakesNoTyping(int col, int row) const;
    bool EditorKey(int& key, Qt::KeyboardModifiers mods);
    // Enter in a code column while the auxiliary window is open: the
    // window's row when it holds the typed code; otherwise the typed code
    // goes its own way. True when the key was used up.
    bool EnterWithSubWin(BillCol c);
    // Puts a picked text into the cell whose edit began last and commits it.
    void PutPickInCell(const std::string& text);
    // Enter on a typed take-off code without its variable: the code is
    // looked up (its variables listed, or it is refused); false when the
    // text is for the commit.
    bool EnterOnTakeOffCode();
    void GridKeyUp(QKeyEvent* k);
    BillCol BillColOf(int gridCol) const;
    std::string CellText(int col, int row) const;
    void SetCellText(int col, int row, const std::string& text);
    void OpenBlankRow(int seq);
    void ExpandCode(const std::string& code);
    void ApplyModeOptions();
    void GridMouseMove(QMouseEvent* m);
    bool GridDrag(QEvent* e);
    void StartRowDrag();

    // edit state
    std::string editOldText_;
    int editCol_ = 0, editRow_ = 0;
    bool moveAfterCommit_ = false;
    bool editCancelled_ = false;
    bool editRedirected_ = false;
    bool forceCommit_ = false;
    // the in-place editor remembered while the auxiliary window is open
    QPointer<QWidget> savedCellEditor_;
    bool lastKeyEnter_ = false;
    bool typing_ = false;
    // the last refusal left the typed text in the reopened editor
    bool keptTyped_ = false;
    // mouse
    bool dragArmed_ = false;
    int downX_ = 0, downY_ = 0;
    // commands (naecommands.cpp)
    bool CommandMode() const;
    NaeRowRef CurrentRowRef() const;
    void RestartFromTop();
    void ShowBorBow(bool bor);

    // components
    QWidget* pnlGrid_ = nullptr;
    QWidget* pnlRight_ = nullptr;
    QScrollBar* scbRows_ = nullptr;
    QToolButton* exit_ = nullptr;
    QSplitter* split_ = nullptr;
    QWidget* pnlBottom_ = nullptr;
    QLabel* pnlStatus_ = nullptr;
    QWidget* pnlPrice_ = nullptr;
    QWidget* sanHolder_ = nullptr;
    QLabel* unitTitle_[4] = {};
    QLabel* amtTitle_[4] = {};
    QLabel* unit_[4] = {};
    QLabel* amt_[4] = {};
    QLineEdit* f_ = nullptr;
    TVynGrid* grid_ = nullptr;
    TSanEditor* san_ = nullptr;
    QPixmap plus_, minus_, selPlus_, selMinus_;
    QFont amountFont_, unitFont_; // 굴림 9 and 8 of the amount cells

    TNaeRows rows_;
    std::unique_ptr<TSelection> selection_;
    std::unique_ptr<TRowWindow> window_;
    bool rowSelect_ = true;
    bool subDisplay_ = true;
    bool ready_ = false;
    bool keyReleased_ = true;
    bool statusPending_ = false;
    bool pushing_ = false;
    int helpContext_ = 0;
    int savedBottomHeight_ = 0;
    bool fullScreen_ = false;
    bool statusVisible_ = false;
};

} // namespace vyn
