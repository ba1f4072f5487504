#pragma once
// The bill tree of the auxiliary window without its widgets: one job (bill,
// unit-price analyses, equipment-cost analyses or the cost summary) of one
// open project as the row window's tree (panellayer/rowwindow.h), read-only, with
// the rows of the window's Kind 14 grid (no amounts) and its selection marks
// taken from the window's shared selection lists.
//
// The tables are the project's own, shared with the main window's panels:
// every operation positions them from the row buffer first, and the caller
// puts the list and detail tables back where it found them when it must
// (SavedPositions).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "auxwindows/subwinrules.h"
#include "auxwindows/tableplace.h"
#include "boq/naerows.h"
#include "core/projservices.h"
#include "panellayer/rowwindow.h"

namespace vyn {

class TProjInfo;

// The logical columns of the Kind 14 grid.
enum SubCol : int {
    scCode,
    scSos,
    scChild,
    scSCode,
    scName,
    scSize,
    scQty,
    scUnit,
    scBigo,
    SubColCount
};
struct SubColumns {
    std::array<int, SubColCount> col{};
    int count = 10;
    // The layout as it first appears: the facility-code column shown.
    static SubColumns Default();
};

class TSubNaeRows : public RowReader {
public:
    explicit TSubNaeRows(int rows);
    // rows + 2 entries: 0 the title row, the last one spare.
    std::vector<AList> List;
    std::vector<std::vector<std::string>> Cells;

    void SetRows(int rows);
    void SetColumns(const SubColumns& cols) { cols_ = cols; }
    const SubColumns& Columns() const { return cols_; }
    // The class shown and the slot of its project (for the selection keys).
    void SetShown(int codeClass, int slot) {
        class_ = codeClass;
        slot_ = slot;
    }
    const std::string& Cell(int col, int row) const;
    // The selection key of a row ("" for an empty row).
    std::string SelectKeyOf(int row) const;
    // Marks every row from the shared selection lists again.
    void Remark();

    void ReadListRow(int row, TVynTable& list, bool hasLines, bool expanded) override;
    void ReadDetailRow(int row, TVynTable& detail) override;
    void BlankRow(int row) override;
    void MoveRow(int dst, int src) override;

private:
    void Put(int row, SubCol c, const std::string& text);

    SubColumns cols_ = SubColumns::Default();
    int class_ = 0;
    int slot_ = 1;
};

class TSubNaeTree {
public:
    // rows: data rows; mode: the caller mode (mode 1 opens at a detail line
    // without expanding its item).
    TSubNaeTree(int rows, int mode);

    KeyList Expanded; // TExpandedList: codes padded to 12
    TSubNaeRows& Rows() { return rows_; }
    const TSubNaeRows& Rows() const { return rows_; }
    TRowWindow& Window() { return window_; }
    int RowCount() const { return window_.Rows(); }

    int nClass = 0, nFile1 = 0, nFile2 = 1;
    // Tables of the child codes' resources (JLME for all three in class E).
    int nFileM = 6, nFileL = 7, nFileG = 8;
    TProjInfo* Project() const { return project_; }
    int Slot() const { return slot_; }

    // Chooses the job's tables for the project; false when its list table
    // is not open (nothing else changes then).
    bool Bind(TProjInfo* project, int codeClass);
    // Opens the window at the start key: empty the first item; a detail key
    // (code + Seq) its line, a list code its item; a key not found the first
    // item. The item of the key is expanded except in caller mode 1 (and
    // for a list code in mode 10 when the caller's key names a list item);
    // in mode 5 every item is expanded.
    void Open(const std::string& startKey, const SubWinState& s);
    // The record of the key at the grid row (a key of exactly 12 characters
    // a list code, longer a detail line, shorter the first item).
    void GotoKey(const std::string& key, int row, const SubWinState& s);
    // Re-reads from a row's position (RefreshRows) or a record.
    void Reload(RowSource source, uint32_t recNo);
    void Refresh();

    // "UP", "DOWN", "PGUP", "PGDOWN" with the cursor at `cursor`; true when
    // the rows moved.
    bool ScrollByKey(const std::string& word, int cursor);

    // Ctrl+Home and Ctrl+End: the first or the last item on row 1.
    void ShowFirst();
    void ShowLast();
    // Re-reads the window from a list row down.
    void RereadFrom(int row);

    // Expand or collapse the list item of the row (nothing on other rows);
    // true when the window was re-read.
    bool ToggleItem(int row);
    bool ExpandItem(int row);
    bool CollapseItem(int row);
    void ExpandAll(bool progress);
    void CollapseAll();

    // The row under the pick: its mark, code, Seq and child code.
    PickRow PickRowOf(int row) const;
    // Positions the row's table on its record; false for an empty row.
    bool PositionOn(int row);

private:
    // The shared tables put back where they were when an operation ends.
    SharedTablePlace Place();
    // Seeks a detail key (code padded to 12 + Seq); its item expanded
    // outside a cell pick. False when the line is not found.
    bool SeekDetailKey(const std::string& key, const SubWinState& s);

    TSubNaeRows rows_;
    TRowWindow window_;
    TProjInfo* project_ = nullptr;
    int slot_ = 1;
};

} // namespace vyn
