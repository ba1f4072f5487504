#pragma once
// TSubLmePanel: the resource pick list of the auxiliary window. A
// read-only Kind 15 grid over the headless list (auxwindows/sublmelist.h)
// with its own vertical bar: materials, labour, expenses, take-offs, the
// system formulas, or, in an equipment-cost window, the equipment-basis
// rows of one kind. Browsing, selection into the window's shared lists,
// find, condition select, add, the price databases (Ctrl+B), the memo view
// and Delete in the shown list; the pick and the copies are the window's.

#include <QPoint>
#include <QWidget>

#include "auxwindows/gui/subpicklist.h"

class QMouseEvent;
class QPainter;
class QScrollBar;

namespace vyn {

class TFM_SubWin;
class TVynGrid;

class TSubLmePanel : public QWidget, public TSubPickList {
    Q_OBJECT
public:
    TSubLmePanel(TFM_SubWin* window, QWidget* parent, int rows);
    ~TSubLmePanel() override;

    // "MA", "LA" or "EQ" on equipment-basis rows, else empty.
    const std::string& JLMECLASS() const { return list_.View().jlme; }
    int nClass() const { return list_.View().job; }
    TVynGrid* XGrid() const { return grid_; }
    QScrollBar* ScrollBar() const { return bar_; }
    int CurrentRow() const;

    // ---- TSubPickList ----
    QWidget* Widget() override { return this; }
    void SetXA_Vyn(TProjInfo* project) override { project_ = project; }
    void OpenJob(int job) override;
    void GotoKey(const std::string& key, int row) override;
    void ScrollByKey(const std::string& word) override;
    bool RowSelect() const override { return true; }
    PickRow CurrentPickRow() override;
    TSubLmeList& List() override { return list_; }
    void EmptyRows() override;
    void PanelHiding() override;
    void AddRecord() override;
    void FindCode() override;
    void SelectByCondition() override;
    void ShowMemo() override;
    void DbCall() override;
    void MoveProject(const std::string& dir) override;
    void SelectJob() override;

    // Delete in the shown list (its own kind and project).
    void DeleteRecord();
    // The grid's keys; true when consumed.
    bool GridKeyDown(int key, Qt::KeyboardModifiers mods);
    void GridKeyUp(bool autoRepeat);

private:
    void Build();
    void ApplyColumns();
    void PushRows();
    // Re-reads from a record (0: the first) and shows the row status.
    void Reload(uint32_t recNo);
    void RowStatus(int col, int row);
    void CellChanged(int col, int row);
    void AfterMove(bool moved);
    void Gesture(int row);
    bool Selecting() const;
    void DrawCell(QPainter& p, int col, int row, const QRect& rect);
    void MousePress(QMouseEvent* m);
    void DoubleClick();
    void BarAction(int action);
    bool eventFilter(QObject* o, QEvent* e) override;
    int Mode() const;

    TFM_SubWin* win_;
    TProjInfo* project_ = nullptr;
    TSubLmeList list_;
    TVynGrid* grid_ = nullptr;
    QScrollBar* bar_ = nullptr;
    std::array<int, PickColCount> gridCol_{};
    bool pushing_ = false;
    bool held_ = true; // a key (or the creation) holds the row status
    bool changedWhileHeld_ = false;
    int pendingRow_ = 0; // a selection step waiting for the row status
};

// Registers the pick list with the container.
void InstallSubLmePanel();

} // namespace vyn
