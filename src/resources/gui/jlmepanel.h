#pragma once
// TJLmePanel: the equipment-cost base data panel of the equipment base-data
// window. One kind of JLME.DBF at a time ("MA", "LA", "EQ") over the flat
// row window (boq/rowwindow.h) with the kind's table filter, set again on
// every reopen; typing and commits through resources/jlmecodes.h; selection,
// editor keys and the commands of its grid.

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "boq/rowwindow.h"
#include "core/projservices.h"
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

class TJLmePanel : public QWidget, public RowReader {
    Q_OBJECT
public:
    explicit TJLmePanel(QWidget* parent = nullptr, int rows = 0);
    ~TJLmePanel() override;

    // ---- published state ----
    TProjInfo* XA_Vyn = nullptr;
    int XProj_No = 0;
    KeyList TSelectList; // selected codes padded to 12, sorted
    std::string StartKey;
    std::string C_Class() const { return JLmeKindOf(kind_).name; }
    JLmeKind Kind() const { return kind_; }
    bool RowSelect() const { return rowSelect_; }
    TVynGrid* XGrid() const { return grid_; }
    TRowWindow& Window() { return *window_; }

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
    void ReloadWindow(); // from the remembered record
    void RefreshRows();  // from the first visible row's record
    void ReloadAt(uint32_t recNo);
    void ShowRowStatus();
    bool CommitField(int gridCol, int row, const std::string& text);
    void MoveAfterCommit(int gridCol, int row);
    void AddRecord();
    void EditRecord();
    void ToggleMode();
    // "SHIFTCLICK", "CTRLCLICK" or "SPACE" on the current row.
    void SelectRows(const std::string& gesture);
    void ClearSelection();
    // The record of the current row, with the table on it (false: no record).
    bool CurrentRecord();
    // Remembers the first visible row and adds the recent entry.
    void PanelHiding();

    // ---- commands ----
    void DeleteRecord();
    void SelfCopy();
    void PullFromProject();
    void ChangeCode();
    void BulkUpdate();
    void CallPriceDb();
    void CopyUnitPrice();
    void FindCode();
    void SelectByCondition();
    void RunMacro();
    void CopySelection();
    void MoveProject();

    // ---- rows (1..Rows()) ----
    struct Row {
        std::string code, name, size, mark, table;
        uint32_t recNo = 0;
        std::vector<std::string> cells; // by logical column
    };
    const Row& RowAt(int row) const { return rows_.at(size_t(row)); }
    int GridCol(int logical) const;
    int LogicalCol(int gridCol) const;
    QScrollBar* ScrollBar() const { return scb_; }

    // A drag of the selected rows, started from a marked row's mark column.
    // It runs through DragRunner when set (tests), else through QDrag; the
    // grid accepts it over itself, and a drop there does nothing.
    std::function<void(QMimeData& mime)> DragRunner;
    static bool AcceptsDrop(const QMimeData& mime);

private:
    void StartDrag();
    void ReadListRow(int row, TVynTable& list, bool hasLines, bool expanded) override;
    void ReadDetailRow(int, TVynTable&) override {}
    void BlankRow(int row) override;
    void MoveRow(int dst, int src) override;

    TVynTable* Table() const;
    bool TableOpen() const;
    // Reopens the table (order CODE, the kind's filter) when the keys are up.
    void ReopenTable();
    void PushRows();
    void AfterMove(bool show);
    void FireModeChg();
    void SelectionChanged();
    int Slot() const;
    void GridDrawCell(QPainter& p, int col, int row, const QRect& r, unsigned st);
    bool GridKey(int key, Qt::KeyboardModifiers mods);
    bool EdgeScroll(int key, int row);
    void EditorToggled(bool shown);
    void EditTextChanged(int col, int row, const QString& text);
    bool HasSelection() const;
    bool eventFilter(QObject* o, QEvent* e) override;

    JLmeKind kind_ = JLmeKind::Expense;
    std::vector<Row> rows_;
    std::unique_ptr<TRowWindow> window_;
    KeyList noExpanded_;
    TVynGrid* grid_ = nullptr;
    QScrollBar* scb_ = nullptr;
    uint32_t reloadRecNo_ = 0;
    bool rowSelect_ = true;
    bool pushing_ = false;
    bool keyReleased_ = true;
    bool statusPending_ = false;
    QPoint pressAt_;
    bool dragArmed_ = false;
    int editCol_ = 0, editRow_ = 0;
    std::string editOld_;
    bool cancel_ = false;
};

} // namespace vyn
