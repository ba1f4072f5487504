#pragma once
// The data-aware grid's record source over a TVynTable: rows are the
// records as the table currently sees them (order, scope, filter, deleted
// records hidden), reached by skipping from the nearest known position, so
// only the rows on screen are ever read.

#include <cstdint>
#include <string>
#include <vector>

#include "controls/dbgrid.h"

namespace vyn {

class TVynTable;

class TVynTableSource : public TVqRecordSource {
public:
    // The table must be open and stay open while the source is in use.
    explicit TVynTableSource(TVynTable& table);

    int FieldCount() const override;
    std::string FieldName(int field) const override;
    int64_t RecordCount() const override { return count_; }
    bool ReadRow(int64_t row, std::vector<std::string>& fields) override;
    int64_t CurrentRow() const override { return currentRow_; }
    void GoToRow(int64_t row) override;
    bool WriteField(int64_t row, int field, const std::string& value) override;

    // Counts again and puts the current row on the table's record, after the
    // table was changed, reordered or filtered behind the grid's back.
    void Refresh();

    // The display text of one field of the table's current record: text
    // without trailing blanks, numbers trimmed, dates "yyyy.mm.dd", logicals
    // "T"/"F", memos "(MEMO)" or "(memo)" when empty.
    std::string FieldText(int field) const;

private:
    bool MoveTo(int64_t row);
    void BackToCurrent();

    TVynTable& table_;
    int64_t count_ = 0;
    int64_t currentRow_ = -1;
    uint32_t currentRec_ = 0;
    int64_t anchorRow_ = -1; // the last row stood on and its record
    uint32_t anchorRec_ = 0;
};

} // namespace vyn
