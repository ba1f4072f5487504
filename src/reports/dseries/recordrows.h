#pragma once
// The rows of one multi-row record of a comparison report, kept until the
// record is complete: the page rules may drop a record again (a blank line
// marked "S" at the top of a page), and a dropped record never reaches the
// report table.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "reports/dseries/comparerun.h"

namespace vyn::xbase {
class Table;
}

namespace vyn::rpt {

// Reused from record to record, it keeps the report table's field numbers.
class RecordRows {
public:
    // A new row on `page` (0: no page).
    void Add(int page = 0);
    // Sets the last row's page.
    void Page(int page);
    // A value of the last row; a later value of the same field replaces it.
    void Text(std::string_view field, std::string text);
    void Number(std::string_view field, double value);
    // A numeric field takes the number, a text field its general-number text
    // (up to 15 significant digits, no separators).
    void Amount(std::string_view field, double value);
    int Size() const { return static_cast<int>(rows_.size()); }
    // Removes the last `count` rows.
    void Drop(int count);
    // Appends every row to the run's report table in order (fields the
    // table lacks are left out) and forgets them.
    void Write(CompareRun& run);

private:
    enum class Kind { Text, Number, Amount };
    struct Value {
        std::string field;
        Kind kind;
        std::string text;
        double number;
    };
    struct Row {
        int page = 0;
        std::vector<Value> values;
    };
    void Set(std::string_view field, Kind kind, std::string text, double number);
    int FieldOf(const xbase::Table& t, const std::string& field);
    std::vector<Row> rows_;
    // Field numbers of the table last written, by name.
    const xbase::Table* cachedFor_ = nullptr;
    std::unordered_map<std::string, int> fields_;
};

// Rows that carry only the page number until the run's RowInPage is a whole
// multiple of `perPage`; then RowInPage is 0 and `page` the next one.
void FillRestOfPage(CompareRun& run, int& page, int perPage);

} // namespace vyn::rpt
