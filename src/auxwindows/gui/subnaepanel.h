#pragma once
// TSubNaePanel: the bill tree of the auxiliary window. A read-only Kind 14
// grid with 18-pixel rows over the headless tree (auxwindows/subnaetree.h),
// its own vertical bar, the tree marks, selection by keys and clicks into
// the window's shared lists, the jump to a line's child code, find,
// condition select, the memo view and adding a list item. It hands the
// current row to the window for a pick and never writes a row itself.

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <string>

#include "auxwindows/subnaetree.h"

class QKeyEvent;
class QMouseEvent;
class QPainter;
class QScrollBar;

namespace vyn {

class TFM_SubWin;
class TVynGrid;
class TProjInfo;

class TSubNaePanel : public QWidget {
    Q_OBJECT
public:
    // rows: the grid's data rows; the window supplies the caller mode.
    TSubNaePanel(TFM_SubWin* window, QWidget* parent, int rows);
    ~TSubNaePanel() override;

    TVynGrid* XGrid() const { return grid_; }
    QScrollBar* ScrollBar() const { return bar_; }
    TSubNaeTree& Tree() { return tree_; }
    KeyList& TExpandedList() { return tree_.Expanded; }
    std::string StartKey;
    bool RowSelect() const { return true; }
    int nClass() const { return tree_.nClass; }

    void SetXA_Vyn(TProjInfo* project) { project_ = project; }
    TProjInfo* XA_Vyn() const { return project_; }

    std::function<void(int nClass, int col, int row)> OnSelectCol;
    std::function<void(int slot, int job)> OnPanelEnter;
    std::function<void(int slot, int job, const std::string& key, int row)> OnHistory;
    // The popup menu's shortcuts, asked before the grid's own keys.
    std::function<bool(int key, Qt::KeyboardModifiers mods)> OnShortcut;

    // ---- operations of the container ----
    void OpenJob(int codeClass);
    void GotoKey(const std::string& key, int row);
    void ScrollByKey(const std::string& word);
    void ExpandItem();
    void CollapseItem();
    void ExpandAll();
    void CollapseAll();
    void MoveProject(const std::string& dir);
    void SelectJob();
    void SelectByCondition();
    void ShowMemo();
    void FindCode();
    void AddRecord();
    // Expands or collapses a list item, opens a line's child code.
    void GridDblClick();
    // Positions the current row's table and hands Enter to the window.
    void PickCurrent();
    // The grid's keys as the panel handles them; true when consumed.
    bool GridKeyDown(int key, Qt::KeyboardModifiers mods);
    void GridKeyUp(int key, Qt::KeyboardModifiers mods, bool autoRepeat);
    // Blanks every data row (a slot without a project).
    void EmptyRows();
    // Just before the panel is hidden: StartKey and a recent entry.
    void PanelHiding();
    // The rows as the grid shows them again (marks, texts).
    void PushRows();
    int CurrentRow() const;
    PickRow CurrentPickRow() const { return tree_.PickRowOf(CurrentRow()); }

private:
    void Build();
    void ApplyColumns();
    void CellChanged(int col, int row, bool quiet);
    void AfterMove(bool moved);
    void ApplyGesture(int row, bool fromKeys);
    void DrawCell(QPainter& p, int col, int row, const QRect& rect, unsigned state);
    bool eventFilter(QObject* o, QEvent* e) override;
    void MousePress(QMouseEvent* m);
    void BarAction(int action);
    void BarReleased();
    std::string KeyOfRow(int row) const;
    int Mode() const;

    TFM_SubWin* win_;
    TProjInfo* project_ = nullptr;
    TSubNaeTree tree_;
    TVynGrid* grid_ = nullptr;
    QWidget* strip_ = nullptr;
    QScrollBar* bar_ = nullptr;
    QPixmap plus_, minus_, selPlus_, selMinus_;
    bool ready_ = false;
    bool keyReleased_ = false;
    bool changedWhileHeld_ = false;
    bool pushing_ = false;
    uint32_t firstBillRecNo_ = 0; // procurement bills: the one valid list
};

} // namespace vyn
