#pragma once
// TJLmePanel: the equipment-cost base data panel of the equipment base-data
// window. One kind of JLME.DBF at a time ("MA", "LA", "EQ"), a flat code
// panel (panellayer/gui/flatcodepanel.h) with the kind's table filter, set again on
// every reopen; typing and commits through resources/jlmecodes.h; selection,
// editor keys and the commands of its grid.

#include <QWidget>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/projservices.h"
#include "panellayer/gui/flatcodepanel.h"
#include "resources/jlmecodes.h"

class QMimeData;
class QPainter;
class QScrollBar;

namespace vyn {

class TProjInfo;
class TVynGrid;
class TVynTable;

// Code class of the equipment base data (recent entries, macros, copies).
inline constexpr int JLmeCodeClass = 8;

class TJLmePanel : public TFlatCodePanel {
    Q_OBJECT
public:
    explicit TJLmePanel(QWidget* parent = nullptr, int rows = 0);
    ~TJLmePanel() override;

    // ---- published state ----
    TProjInfo* XA_Vyn = nullptr;
    KeyList TSelectList; // selected codes padded to 12, sorted
    std::string StartKey;
    std::string C_Class() const { return JLmeKindOf(kind_).name; }
    JLmeKind Kind() const { return kind_; }
    bool RowSelect() const { return rowSelect_; }
    TVynGrid* XGrid() const { return grid_; }

    // ---- events ----
    std::function<void(TVynGrid*, int col, int row, bool edit)> OnSelectCol;
    std::function<void(bool editorOpen)> OnSetMenu;
    std::function<void(TVynGrid*, const std::string& table, bool opening)> OnEditModeChange;
    std::function<void(const std::string& job)> OnEditJob;
    std::function<void(int slot, int codeClass)> OnPanelEnter;
    std::function<void(bool rowSelect, bool edit, int selectCount)> OnModeChg;
    std::function<void(int slot, int codeClass, const std::string& code, int row)> OnHistory;
    std::function<void(TVynGrid*)> OnMunja;
    // Esc in row-select mode with nothing selected.
    std::function<void()> OnExitClick;
    // The selection changed (count after the change).
    std::function<void(int count)> OnSelectionChanged;

    // ---- operations ----
    // Filter, cursor on row 1, StartKey sought (else the first record), filled.
    void SetKind(JLmeKind kind);
    void RefreshRows(); // from the first visible row's record
    void ShowRowStatus() override;
    bool CommitField(int gridCol, int row, const std::string& text);
    void MoveAfterCommit(int gridCol, int row);
    void AddRecord() override { AddBlankRow(); }
    void EditRecord() { EditCell(); }
    void ToggleMode() { ToggleRowSelect(); }
    // "SHIFTCLICK", "CTRLCLICK" or "SPACE" on the current row.
    void SelectRows(const std::string& gesture);
    void ClearSelection();
    // The record of the current row, with the table on it (false: no record).
    bool CurrentRecord();
    // Remembers the first visible row and adds the recent entry.
    void PanelHiding();

    // ---- commands ----
    void DeleteRecord() override;
    void SelfCopy() override;
    void PullFromProject();
    void ChangeCode() override;
    void BulkUpdate() override;
    void CallPriceDb() override;
    void CopyUnitPrice();
    void FindCode() override;
    void SelectByCondition();
    void RunMacro();
    void CopySelection() override;
    void MoveProject();

    // ---- rows (1..Rows()) ----
    using Row = FlatRow;
    const Row& RowAt(int row) const { return rows_.at(size_t(row)); }
    QScrollBar* ScrollBar() const { return scb_; }

    // A drag of the selected rows, started from a marked row's mark column,
    // runs through DragRunner when set (tests), else through QDrag; the grid
    // accepts it over itself, and a drop there does nothing.
    static bool AcceptsDrop(const QMimeData& mime);

private:
    TVynTable* Table() const override;
    TProjInfo* Project() const override { return XA_Vyn; }
    // The kind's order and filter, set again on every reopen.
    void OrderTable(TVynTable& t, bool reopened) override;
    void ReadListRow(int row, TVynTable& list, bool hasLines, bool expanded) override;
    std::string RecentName(const FlatRow& cur) const override;
    void RowPassing(int row) override;
    void PanelEntered() override;
    void KeyPressed(const QKeyEvent& e) override;
    KeyTake PanelKey(int key, Qt::KeyboardModifiers mods, int row) override;
    void MousePressed(int col, int row, Qt::KeyboardModifiers mods) override;
    void DrawDataCell(QPainter& p, int col, int row, const QRect& r, unsigned st) override;
    bool DropAccepted(const QMimeData& mime) const override { return AcceptsDrop(mime); }
    void Dropped(QDropEvent& e) override;

    // editing
    bool EditorKey(int key, Qt::KeyboardModifiers mods) override;
    void EditorToggled(bool shown) override;
    void EditTextChanged(int col, int row, const QString& text) override;
    const std::function<void(const std::string&)>& EditJobs() const override { return OnEditJob; }
    void CellModeEntered() override;

    // selection and mode events
    KeyList& Keys() override { return TSelectList; }
    void ClearMarks() override;
    void SelectionChanged();
    bool HasSelection() const;
    void FireModeChg() override;

    JLmeKind kind_ = JLmeKind::Expense;
};

} // namespace vyn
