#pragma once
// The row window of the work panels: a fixed number of grid rows re-read from
// the tables around a record on every move, never a whole table in memory.
//
// Two shapes share it:
//  - a tree (bill, unit-price and equipment-cost jobs): the list table's items
//    in code order and, below each expanded item, its lines from the detail
//    table in Seq order (detail tag "F_CODE+str(F_SEQ,5)");
//  - a flat list (resource and take-off panels): the records of one table.
//
// The window keeps, per row, where the row came from (RowRef); the owner's
// row buffer and grid cells are filled through a RowReader, so each panel
// keeps its own row record. Rows are numbered 1..Rows() like the grid's data
// rows (row 0 is the title row).
//
// Engine note: past the last record our tables stand on a phantom record
// (Eof, blank fields) and before the first on the first record with Bof set;
// the walks below are written for that.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/projservices.h"

namespace vyn {

class TVynTable;

enum class RowSource : int { None = 0, List, Detail };
// "FILE2", "FILE1" or "" (the names the restart point and selections use).
const char* RowSourceName(RowSource s);
RowSource RowSourceFromName(std::string_view name);

// Where a row of the window came from.
struct RowRef {
    RowSource source = RowSource::None;
    uint32_t recNo = 0;
    std::string code;      // F_CODE as stored (blank-padded)
    int seq = 0;           // detail lines
    bool expanded = false; // list items shown with their lines
    // Position of the list item (of a line: of its item) in index order,
    // 1-based; 0 while unknown. Kept relative to the rows around it so that
    // the scroll bar follows without counting the index.
    uint32_t pos = 0;
    bool operator==(const RowRef&) const = default;
};

// The per-kind part: fills the owner's row record and cells from the table's
// current record. It must not move the tables.
class RowReader {
public:
    virtual ~RowReader() = default;
    // hasLines: the item has detail lines; expanded: they are shown.
    virtual void ReadListRow(int row, TVynTable& list, bool hasLines, bool expanded) = 0;
    virtual void ReadDetailRow(int row, TVynTable& detail) = 0;
    virtual void BlankRow(int row) = 0;
    virtual void MoveRow(int dst, int src) = 0;
};

// What a page down does at the end of the table.
enum class PastEndRule {
    Stop,     // the window stays (tree panels)
    ShowLast, // the last record alone on row 1 (code panels)
};
// What a list key that is not found shows.
enum class MissingKeyRule {
    NextGreater, // the next greater code, the last item when none follows
    FirstRecord, // the first record
};

struct RowWindowKind {
    TVynTable* list = nullptr;
    TVynTable* detail = nullptr; // nullptr: a flat list
    int rows = 18;               // data rows: 18/24 in trees, 24/30 in code panels
    PastEndRule pastEnd = PastEndRule::Stop;
    MissingKeyRule missingKey = MissingKeyRule::NextGreater;
    // A window opened at a detail line expands its item (false: the window
    // begins at the line and the item stays as it was).
    bool expandAtDetailKey = true;
    std::string codeField = "F_CODE";
    std::string seqField = "F_SEQ";
};

// Width of codes and of the Seq part of a detail key.
inline constexpr size_t RowCodeWidth = 12;
inline constexpr size_t RowSeqWidth = 5;
// Code padded to 12 followed by the Seq right-aligned in 5.
std::string DetailKey(std::string_view code, int seq);
std::string PadCode(std::string_view code);

// Scroll-bar codes of the vertical bar.
enum class ScrollCode { LineUp, LineDown, PageUp, PageDown, Track, EndScroll, Position };

class TRowWindow {
public:
    TRowWindow(RowWindowKind kind, RowReader& reader, KeyList& expanded);

    const RowWindowKind& Kind() const { return kind_; }
    bool Tree() const { return kind_.detail != nullptr; }
    int Rows() const { return kind_.rows; }
    void SetRows(int rows);
    // The job's tables (a flat list: detail nullptr).
    void SetTables(TVynTable* list, TVynTable* detail) {
        kind_.list = list;
        kind_.detail = detail;
        counted_ = false;
    }
    const RowRef& Ref(int row) const { return refs_.at(size_t(row)); }
    // The number of filled rows from row 1 on.
    int FilledRows() const;
    bool Ready() const { return ready_; }

    int Cursor() const { return cursor_; }
    void SetCursor(int row);
    // Scroll bar: maximum (record count of the list table, 0 for one
    // record) and position.
    int ScrollMax() const { return scrollMax_; }
    int ScrollPos() const { return scrollPos_; }
    void SetScrollPos(int pos) { scrollPos_ = pos; }
    // Recounts the list table for the scroll maximum (fills keep the last count).
    void Recount();
    // Position := the list table's position in index order − 1 for the record
    // of a list row (nothing for other rows).
    void SyncScrollPos(int row);

    // Records read since the last reset (rows read plus records walked).
    uint64_t RecordsRead() const { return read_; }
    void ResetRecordsRead() { read_ = 0; }

    // ---- fills ----
    // From the list table's current record downward, starting at startRow.
    // pos: the position of that record when known (0: unknown).
    void FillRows(int startRow, uint32_t pos = 0);
    // From a detail line, then the items that follow.
    void StartAtDetailLine(int row, uint32_t recNo, uint32_t pos = 0);
    // The restart point: a record of the list or detail table (the first
    // record of its table when it is gone), or the top.
    void FillFrom(RowSource source, uint32_t recNo, uint32_t pos = 0);
    // The current record of the source table lands at grid row `row` (or as
    // low as the rows above it allow); the cursor goes on it.
    void LoadWindowAt(RowSource source, int row);
    // A list code or a detail key (code padded to 12 + Seq in 5); empty: the
    // top. A detail key expands its item. A list key not found answers false
    // and leaves the window when `strict` (comparison mode); otherwise the
    // kind's MissingKeyRule decides.
    bool GotoKey(const std::string& key, int row, bool strict = false);
    // The cursor goes to the first row of the record (list: code; detail:
    // code and Seq); false when no row matches (the cursor stays).
    bool PlaceCursorOnKey(RowSource source, const std::string& code, int seq);

    // ---- moves (true: the window changed) ----
    bool LineUp();
    bool LineDown();
    bool PageDown();
    bool PageUp();
    // Thumb released at `pos`: the record at that position in index order
    // on row 1 with the cursor there.
    bool ScrollToPosition(int pos);
    // The scroll bar's codes with the cursor rules (cursor moves inside the
    // window, the window moves at its edges). True when the row status is
    // to be shown again.
    bool Scroll(ScrollCode code, int pos = 0);
    bool Tracking() const { return tracking_; }

    // ---- tree state ----
    // The expanded codes (shared with the panel's published list).
    KeyList& Expanded() { return expanded_; }
    bool IsExpanded(const std::string& code);

private:
    TVynTable& List() { return *kind_.list; }
    TVynTable& Detail() { return *kind_.detail; }
    std::string Code(TVynTable& t) const;
    int Seq(TVynTable& t) const;
    bool HasLines(const std::string& code, uint32_t* firstLine);
    void ReadList(int row, uint32_t pos);
    void ReadDetail(int row, uint32_t pos);
    // Positions of every row from a known one.
    void Propagate(int row, uint32_t pos);
    void Blank(int row);
    void Move(int dst, int src);
    void BlankFrom(int row);
    void ShiftDown();
    void ShiftUp();
    // Reads the row a RowRef names into `row` (the table is positioned on it).
    void ReadRef(int row, const RowRef& ref);
    // The row before / after a row in tree order; false at the table's ends.
    bool StepBack(const RowRef& at, RowRef& out);
    bool StepForward(const RowRef& at, RowRef& out);
    bool LastLineOf(const std::string& code, RowRef& out);
    bool FirstListRef(RowRef& out);
    RowRef ListRefHere();
    RowRef DetailRefHere();
    // Counts back n rows from `from`; the row reached (the first list item
    // when the table's beginning is passed first).
    RowRef CountBack(const RowRef& from, int n);
    bool GoRecord(TVynTable& t, uint32_t recNo);

    RowWindowKind kind_;
    RowReader& reader_;
    KeyList& expanded_;
    std::vector<RowRef> refs_;
    int cursor_ = 1;
    int scrollMax_ = 0;
    uint32_t count_ = 0;
    int scrollPos_ = 0;
    bool ready_ = true;
    bool tracking_ = false;
    bool counted_ = false;
    uint64_t read_ = 0;
};

} // namespace vyn
