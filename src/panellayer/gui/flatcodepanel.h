#pragma once
// TFlatCodePanel: the base of the flat code panels (a grid over the flat row
// window of one code table: the material, labour and expense panels, the
// equipment base-data panel, the take-off panel). It owns what they share:
// the row window and its reader over a buffer of FlatRow, the grid and the
// side scroll bar, opening, reloading and hiding (restart key and recent
// entry), the blank row of an added record, edge scrolling, paging and
// Ctrl+Home/End, the mark column and the title row, the press that arms a
// drag of the marked rows and the drag itself with the shared drag record,
// the common command keys, and the cell editor's bookkeeping and the move
// after an edit.
//
// A panel gives its table, its columns (ColumnSlots), how a record becomes a
// row (ReadListRow), its status (ShowRowStatus) and mode events
// (FireModeChg), its commit rules and commands, and overrides the hooks
// where it differs (OrderTable, PanelKey, MousePressed, DrawDataCell ...).

#include <QPoint>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "controls/gridlayout.h"
#include "core/projservices.h"
#include "panellayer/rowwindow.h"

class QDropEvent;
class QKeyEvent;
class QMimeData;
class QPainter;
class QScrollBar;
class QToolButton;

namespace vyn {

class TProjInfo;
class TVynGrid;
class TVynTable;

// A row of a flat code panel's buffer.
struct FlatRow {
    std::string code, name, size, mark; // mark "+" when selected
    uint32_t recNo = 0;                 // 0: a blank row
    std::vector<std::string> cells;     // by logical column
};

// What a panel is: its code table's columns and marks, and how its grid
// and window behave.
struct FlatPanelKind {
    int rows = 0;                      // data rows; 0: the configured code-panel rows
    int codeClass = 0;                 // recent entries, drags, drops
    std::string tableMark;             // the drag's source mark ("MCODE", "JLME", "QCODE" ...)
    std::span<const GridSlot> columns; // the grid slot of each logical column 1..
    int codeColumn = 1;                // the logical column of the code
    bool slotInCorner = true;          // the project slot's number in the title corner
    bool navyTitleOnTeal = false;      // titles in navy over a teal title row
    bool selectOnColMove = true;       // a column move in cell mode is a row change
    bool keyDownHolds = false;         // every key down counts as a held key
    bool priceKeys = false;            // Ctrl+U bulk update and Ctrl+B price database
};

// The column beside a panel's grid, shared with the bill panel: 16 pixels
// wide, the close button (when `exit` is given) over a scroll bar that
// repaints only when its handle moves.
QWidget* BuildRowSideBar(QWidget* parent, QToolButton** exit, QScrollBar** bar);
// The row window's code for a scroll-bar action (SliderMove: Track); false
// for the actions that do not scroll.
bool SliderScrollCode(int action, ScrollCode& code);

// Why 삭제 (Ctrl+D) does nothing in cell mode.
inline constexpr const char* CellModeDeleteText =
    "삭제는 행선택 모드에서 합니다.\rEsc를 눌러 행선택 모드로 돌아간 뒤 삭제하십시오.";

class TFlatCodePanel : public QWidget, public RowReader {
public:
    TFlatCodePanel(QWidget* parent, const FlatPanelKind& kind);
    ~TFlatCodePanel() override;

    int XProj_No = 0;
    TRowWindow& Window() { return *window_; }
    // Grid column of a logical column (1..), -1 when hidden; and back (0: none).
    int GridCol(int logical) const;
    int LogicalCol(int gridCol) const;
    // Re-reads the window from the remembered record / the first row's / recNo.
    void ReloadWindow();
    void ReloadFromTopRow();
    void ReloadAt(uint32_t recNo);
    // Runs a drag this panel starts with its payload (tests); unset: QDrag.
    std::function<void(QMimeData& mime)> DragRunner;

protected:
    // ---- what a panel gives ----
    virtual TProjInfo* Project() const = 0;
    virtual TVynTable* Table() const = 0;
    virtual KeyList& Keys() = 0;
    virtual void ShowRowStatus() = 0;
    virtual void FireModeChg() = 0;
    virtual void EditorToggled(bool shown) = 0;
    virtual void EditTextChanged(int col, int row, const QString& text) = 0;
    // The shared command keys' commands.
    virtual void FindCode() = 0;
    virtual void ChangeCode() = 0;
    virtual void CopySelection() = 0;
    virtual void SelfCopy() = 0;
    virtual void AddRecord() = 0;
    virtual void DeleteRecord() = 0;
    virtual void BulkUpdate() {}
    virtual void CallPriceDb() {}

    // ---- hooks ----
    // The table's order (and filter) on a reload; reopened: it was reopened.
    virtual void OrderTable(TVynTable& t, bool reopened);
    // After a reload has shown the status, before the mode event.
    virtual void Reloaded() {}
    virtual void AfterMove(bool show);
    // An edge key or Space at the last row moved the window.
    virtual void EdgeMoved(ScrollCode code, bool moved);
    // The grid's cursor changed row (or column in cell mode); held: a key is held.
    virtual void RowPassing(int row);
    // The status once the cursor rests.
    virtual void RowShown() { ShowRowStatus(); }
    virtual void PanelEntered() = 0;
    virtual void KeyPressed(const QKeyEvent& e);
    virtual void KeyReleased(int key, Qt::KeyboardModifiers mods);
    // What a key does before the shared keys (Continue: the shared keys decide).
    enum class KeyTake { Taken, Passed, Continue };
    virtual KeyTake PanelKey(int key, Qt::KeyboardModifiers mods, int row) = 0;
    // A key while the cell editor is open: Esc cancels, Ctrl+C/V/D/X/A are edit jobs.
    virtual bool EditorKey(int key, Qt::KeyboardModifiers mods);
    // The handler of the editor's Ctrl jobs ("C", "V", "D", "X", "A").
    virtual const std::function<void(const std::string&)>& EditJobs() const = 0;
    // After the press has been recorded (pressAt_, dragArmed_).
    virtual void MousePressed(int col, int row, Qt::KeyboardModifiers mods) = 0;
    // A data cell past the mark column.
    virtual void DrawDataCell(QPainter&, int, int, const QRect&, unsigned) {}
    virtual bool DropAccepted(const QMimeData& mime) const;
    virtual void Dropped(QDropEvent& e) = 0;
    virtual void StartDrag();
    // The name the recent entry gives the current row.
    virtual std::string RecentName(const FlatRow& cur) const { return cur.name; }
    // Clears the selection's keys and the marks (leaving row-select mode).
    virtual void ClearMarks();
    // Cell mode was just entered (the marks cleared).
    virtual void CellModeEntered();

    // ---- building ----
    // The grid of the kind's columns, its events wired to the hooks.
    TVynGrid* BuildGrid(QWidget* parent, int gridKind);
    // The 16-pixel column beside the grid: the close button (when asked)
    // over the scroll bar that drives the window.
    QWidget* BuildSideBar(QWidget* parent, bool exitButton);

    // ---- the window ----
    bool TableOpen() const;
    int Slot() const;
    bool HasRecord(int row) const;
    // Puts the rows into the grid, the bar's range and position, the cursor.
    void PushRows();
    // The table on the row's record and the bar on its position (false: no record).
    bool SyncRow(int row);
    // Opens at startKey (exact: the code must match, else the first record).
    void OpenWindow(const std::string& startKey, bool exact);
    // The window at a key; strict: a comparison-mode jump that may fail.
    void GotoWindowKey(const std::string& key, int row, bool strict);
    // The restart key and the recent entry of a panel being hidden.
    void RememberStart(std::string& startKey, int codeClass);
    // Down a row, the window scrolling at the last one.
    void MoveDown(int row);
    bool EdgeScroll(int key, int row);
    // Ctrl+Home / Ctrl+End: the first or last record on row 1.
    bool JumpToEnd(int key, int row);
    // The shared command keys (Ctrl+F/Y/C, F2, Insert, Delete, [Ctrl+U/B];
    // Ctrl+D in cell mode, whose refusal the main window's disabled 삭제
    // would not give).
    bool CommandKey(int key, Qt::KeyboardModifiers mods);
    void ToggleRowSelect();
    // Deleting needs row-select mode: true there, else false after saying so.
    bool DeleteAllowed() const;
    // Row-select mode: to cell mode; cell mode: the editor opens.
    void EditCell();
    // The open project a copy was taken from (copied: keys were taken);
    // nullptr after saying why not (nothing copied, the project closed).
    static TProjInfo* CopiedFrom(const std::string& projectCode, bool copied);
    // A blank row under the cursor (or the last row when the cursor is on
    // it, the rows above moving up) and the code cell's editor open on it.
    void AddBlankRow();

    // ---- the cell editor ----
    void BeginEdit(int col, int row);
    // The closing edit's cell and trimmed text; false when none was open.
    bool EndEdit(int& col, int& row, std::string& text);
    // A cancel, or an added row left without a code: settled here (true).
    bool SettleEdit(int col, int row, const std::string& text, bool added, bool codeCell);
    // The typed text replaced by the column's fixed form, caret at `caret` bytes.
    void ReplaceEditText(const std::string& text, size_t caret);
    // The cursor after an edit: across the columns or down the rows, as
    // ColumnMoveAfterEdit says; an added row moves on once its code is typed.
    void MoveAfterEdit(int col, int row);

    // Written or dropped: the window again from row 1, answering whether it
    // was written; other actions: nullopt.
    template <class Result> std::optional<bool> ReloadAfterCommit(const Result& r) {
        using Action = decltype(r.action);
        if (r.action != Action::Written && r.action != Action::Dropped) return std::nullopt;
        ReloadFromTopRow();
        return r.action == Action::Written;
    }

    bool eventFilter(QObject* o, QEvent* e) override;

    // RowReader
    void ReadDetailRow(int, TVynTable&) override {}
    void BlankRow(int row) override;
    void MoveRow(int dst, int src) override;

    FlatPanelKind flat_;
    std::vector<FlatRow> rows_;
    std::unique_ptr<TRowWindow> window_;
    KeyList noExpanded_;
    TVynGrid* grid_ = nullptr;
    QScrollBar* scb_ = nullptr;
    QToolButton* exit_ = nullptr;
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

private:
    bool GridKey(int key, Qt::KeyboardModifiers mods);
    void DrawCell(QPainter& p, int col, int row, const QRect& r, unsigned st);
    void RowSelected(int row);
};

} // namespace vyn
