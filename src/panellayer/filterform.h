#pragma once
// The find result window's model: preparing the matches of a find (a filter
// on the searched table, optionally copied into rows together with the
// records whose calculation-basis memo holds the text; or a scan of text
// fields), the marks the user sets, and the choice with the keys it hands
// back. The window itself (gui/filterformwin.h) only shows this.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vyn {

class TProjInfo;
class TVynTable;
struct FindKind;

enum class FoundLayout { List, Detail };

// One copied row: the record it came from and its cells as the table
// returns them (list: code, name, size, unit; detail: code, Seq, */S, child
// code, name, size, unit; the Seq as a number text).
struct FoundRow {
    uint32_t recno = 0;
    std::vector<std::string> cells;
};

// Copy pass 1: every record as the table sees it (order, filter) in turn.
int CopyFoundRows(TVynTable& table, FoundLayout layout, std::vector<FoundRow>& rows);
// Copy pass 2: every record whose F_MEMO, trimmed and upper-cased, contains
// `text` and whose code (detail: code and Seq) is not listed yet.
int AppendMemoRows(TVynTable& table, FoundLayout layout, std::string_view text,
                   std::vector<FoundRow>& rows);

struct TextScanFields {
    bool des = false, size = false, unit = false, bigo = false, memo = false;
};
// The text scan: blanks removed from the text and from each field tested,
// ASCII letters upper-cased on both sides; a record whose name, size, unit,
// remark or memo (those switched on) contains the text is listed once.
int ScanTextRows(TVynTable& table, FoundLayout layout, const TextScanFields& fields,
                 std::string_view text, std::vector<FoundRow>& rows);

// The key of the table's current record as it goes into the caller's key
// list: detail: code padded to 12 and Seq right-aligned in 5; otherwise the
// code as the table returns it.
std::string FoundKey(TVynTable& table, FoundLayout layout);

// Marks in the result grids. Entries are grid rows (string grids) or
// physical record numbers (data-aware grids, where only matched records can
// be marked and the list is kept sorted).
class TFindMarks {
public:
    void Reset(bool dataAware, std::vector<uint32_t> matched = {});
    bool DataAware() const { return dataAware_; }
    // Marks an unmarked entry, unmarks a marked one; false when the entry
    // cannot be marked (a record outside the matches).
    bool Toggle(int64_t id);
    // Shift with the left button: with marks, every entry from the first
    // entry (data-aware: the anchor) to `clicked` is marked afresh; without
    // marks, `clicked` is toggled.
    void ShiftClick(int64_t clicked);
    // Esc: true when nothing was marked (the window closes), else the marks go.
    bool Escape();
    bool Marked(int64_t id) const;
    bool Matched(int64_t id) const;
    const std::vector<int64_t>& Entries() const { return entries_; }

private:
    bool dataAware_ = false;
    std::vector<uint32_t> matched_; // sorted
    std::vector<int64_t> entries_;
    int64_t anchor_ = -1;
};

// One find's matches, from preparation to close.
class TFindSearch {
public:
    TFindSearch();
    ~TFindSearch();
    TFindSearch(const TFindSearch&) = delete;
    TFindSearch& operator=(const TFindSearch&) = delete;

    // Find pages 1 and 3: the filter set on the searched table; with the
    // memo flag on the tree kinds (and QCODE) the matches are copied into
    // rows, the tree kinds adding the records whose memo holds `text`.
    // False after "조건에 맞는 데이타가 없습니다." when nothing matched (the
    // filter is cleared then).
    bool SetFindFilter(TProjInfo* project, std::string_view kind, const std::string& filter,
                       const std::string& text, bool memo);
    // Find page 2: the text scan into rows.
    bool SetFindText(TProjInfo* project, std::string_view kind, const std::string& text,
                     const TextScanFields& fields, bool listView);

    const FindKind& Kind() const;
    const char* Caption() const; // CP949
    bool ListView() const { return listView_; }
    FoundLayout Layout() const { return layout_; }
    const std::vector<FoundRow>& Rows() const { return rows_; }
    TVynTable* Table() const { return table_; } // the searched table

    // For a data-aware grid: the record numbers passing the filter.
    const std::vector<uint32_t>& BuildMatched();

    // The choice: `recno` is the chosen record (a string-grid row's own
    // record, or the data-aware grid's current one); the marked records'
    // keys are appended to keyList in the marks' order. The table is left
    // on the chosen record.
    void Choose(uint32_t recno, const std::vector<uint32_t>& marked,
                std::vector<std::string>& keyList);
    bool Chosen() const { return chosen_; }
    uint32_t ChosenRecNo() const { return chosenRecNo_; }
    // The record of a string-grid row (0 for a row out of range).
    uint32_t RowRecNo(int index) const;

    // Closing: the searched table's filter is cleared; without a choice the
    // table goes back to the record it stood on when the find began.
    void Close();

private:
    void Begin(TProjInfo* project, std::string_view kind);
    bool Fail();

    const FindKind* kind_;
    TProjInfo* project_ = nullptr;
    TVynTable* table_ = nullptr;
    FoundLayout layout_ = FoundLayout::List;
    bool listView_ = false;
    std::vector<FoundRow> rows_;
    std::vector<uint32_t> matched_;
    uint32_t startRecNo_ = 0;
    bool started_ = false;
    bool chosen_ = false;
    uint32_t chosenRecNo_ = 0;
    bool closed_ = false;
};

} // namespace vyn
