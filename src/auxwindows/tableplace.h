#pragma once
// The tables the auxiliary window reads are shared with the main window's
// panels and the reports: an operation of the window's lists sets the order
// (and filter) it reads in and, when it ends, puts back the filter, order
// and record each table had.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace vyn {

class TVynTable;

class SharedTablePlace {
public:
    // Order 1 on every open table; `filter` (when the list has one, on the
    // first table) in place of the filter it had.
    explicit SharedTablePlace(std::initializer_list<TVynTable*> tables,
                              const std::string* filter = nullptr);
    ~SharedTablePlace();
    SharedTablePlace(const SharedTablePlace&) = delete;
    SharedTablePlace& operator=(const SharedTablePlace&) = delete;

private:
    struct Saved {
        TVynTable* table;
        int order;
        uint32_t recNo;
        std::string filter;
        bool refilter;
    };
    std::vector<Saved> saved_;
};

// A start key as a user types it (trimmed, a code's width at most) sought
// in the list's order as the table engine seeks a key: a whole code, or the
// beginning of one (the first code that begins with it), puts the table on
// that record and answers true. A key found nowhere, or an empty one, puts
// it on its first record.
bool SeekStartKey(TVynTable& list, const std::string& key);

} // namespace vyn
