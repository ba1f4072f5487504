#pragma once
// The resource pick list of the auxiliary window without its widgets: one
// job (materials, labour, expenses, take-offs, the system formulas, or the
// equipment-basis rows of one kind) of one open project as the flat row
// window (panellayer/rowwindow.h), with the rows of the window's Kind 15
// grid and their selection marks taken from the window's shared lists.
//
// The tables are shared with the main window's panels and the reports:
// every operation sets the list's order and filter for its own reads and
// puts the table's order, filter and record back when it ends
// (SharedTablePlace), so other readers always see the table as it was.
//
// Also here: the row strip's three price rows and the code-system line of
// a resource row, and the deletion of the shown list's own codes.

#include <array>
#include <string>
#include <vector>

#include "auxwindows/subwinrules.h"
#include "core/projservices.h"
#include "panellayer/rowwindow.h"

namespace vyn {

namespace xbase {
class Table;
}

class TProjInfo;
class TVynTable;

// The table index the list gives the system formula table.
inline constexpr int PickFormulaTable = 13;

// What one job of the pick list reads.
struct PickListView {
    int job = 3;        // nClass: M 3, L 4, G 5, Q 6 or F 9
    int table = 6;      // table index: 6..9, 12 equipment-basis rows, 13 formulas
    std::string jlme;   // JLMECLASS: "MA", "LA" or "EQ" on equipment-basis rows
    std::string filter; // the list's own filter on that table ("" none)
    int keyJob = 3;     // job digit of the selection keys (8 on equipment-basis rows)
    char kind = 'M';    // the price kind ('M', 'L', 'G'; 0 for Q and F)
    bool Jlme() const { return !jlme.empty(); }
};
// The view of a job for the window's opening job (E: equipment-basis rows
// for M, L and G); a job that is no list job is treated as M.
PickListView PickListViewOf(int initJob, int job);
// The view's table: the project's, or the system formula table.
TVynTable* PickListTable(TProjInfo* project, const PickListView& v);
// The kind the find dialog and the list-selection dialog take.
std::string PickFindKind(const PickListView& v);
std::string PickSelectKind(const PickListView& v);

// The logical columns of the Kind 15 grid (1..6; 0 is the mark column).
enum PickCol : int { pcCode = 1, pcSCode, pcName, pcSize, pcUnit, pcBigo, PickColCount = 7 };

// A row of the list's buffer.
struct SubLmeRow {
    std::string code, name, size; // as read (the code blank-padded to 12)
    std::string mark;             // "+" when the row's key is selected
    std::string source;           // the material table's file name; "" an empty row
    uint32_t recNo = 0;           // 0 for an empty row
    std::array<std::string, PickColCount> cells{};
};

class TSubLmeList : public RowReader {
public:
    explicit TSubLmeList(int rows);

    TRowWindow& Window() { return window_; }
    const TRowWindow& Window() const { return window_; }
    int RowCount() const { return window_.Rows(); }
    const SubLmeRow& Row(int row) const { return rows_.at(size_t(row)); }
    const PickListView& View() const { return view_; }
    TProjInfo* Project() const { return project_; }
    TVynTable* Table() const { return window_.Kind().list; }
    int Slot() const { return slot_; }

    // Chooses the job's table; false when it is not open (the rows empty).
    bool Bind(TProjInfo* project, const PickListView& view);
    // Opens at the start key (a whole code or the beginning of one,
    // SeekStartKey); not found: the first record.
    void Open(const std::string& startKey);
    // The record of the code at grid row `row`; not found: the first record.
    void GotoKey(const std::string& key, int row);
    // The row window's scroll codes with the cursor at `cursor`.
    bool Scroll(ScrollCode code, int cursor, int pos = 0);
    // "UP", "DOWN", "PGUP", "PGDOWN": inside the page, or the page moves at
    // its edge; true when the rows moved.
    bool ScrollByKey(const std::string& word, int cursor);
    // Ctrl+Home / Ctrl+End: the first or the last record on row 1.
    void ShowFirst();
    void ShowLast();
    // Re-reads from a record (0 or gone: the first record).
    void Reload(uint32_t recNo);
    void EmptyRows();

    // The selection key of a row ("" for an empty row).
    std::string SelectKeyOf(int row) const;
    // Toggles the row's key in the shared lists; false on an empty row.
    bool Toggle(int row);
    // Marks every row from the shared lists again.
    void Remark();
    // The row as the pick reads it; PositionOn puts the table on its record.
    PickRow PickRowOf(int row) const;
    bool PositionOn(int row);
    // The row's record in the table's order (for the scroll bar).
    void SyncScrollPos(int row);

    void ReadListRow(int row, TVynTable& list, bool hasLines, bool expanded) override;
    void ReadDetailRow(int, TVynTable&) override {}
    void BlankRow(int row) override;
    void MoveRow(int dst, int src) override;

private:
    std::vector<SubLmeRow> rows_;
    KeyList noExpanded_;
    TRowWindow window_;
    PickListView view_;
    TProjInfo* project_ = nullptr;
    int slot_ = 1;
};

// ---- the row strip of a resource row ----

// Values shown with thousands separators and no trailing decimal zeros;
// zero blank.
std::string StripAmount(double v);

// The three price rows: values and red marks by label, Ma1..3, La1..3,
// Eq1..3, Tot1..3 (index column × 3 + row).
struct LmeStrip {
    std::array<std::string, 12> values{};
    std::array<bool, 12> red{};
};
// kind 'M', 'L' or 'G' from the record of the material, labour, expense or
// equipment-basis table; applied: the project's applied column (2 and 3
// mark rows #2 and #3, anything else #1).
LmeStrip LmeStripOf(char kind, const xbase::Table& t, int applied);
// The code-system line of a resource record.
std::string CodeSystemText(char kind, const std::string& code, const std::string& code2,
                           const std::string& scode, const std::string& scode1);
std::string CodeSystemTextOf(char kind, const xbase::Table& t);

// ---- deletion ----

// Delete in the shown list: the selected keys of this list (its slot and
// job), else the current row's code, as bare codes through the kind's
// deletion of the shown project (which asks first). Take-off and formula
// lists delete nothing. The deleted keys leave the selection. False when
// nothing was asked or deleted.
bool DeleteInList(TSubLmeList& list, int row, int& deleted);

} // namespace vyn
