#pragma once
// Marked rows of the price-database windows: a sorted list of codes and the
// range anchor (the code that was marked when the list held exactly one).

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/vyntable.h"

namespace vyn {

// Shift+click on the current row of `grid` with `anchor` set: calls `add`
// for every code from the clicked row to the anchor, both included, walking
// down when the anchor lies below and up when it lies above; the grid goes
// back to the clicked row. Codes are compared padded to 12.
void WalkCodeRange(TVynTable& grid, const std::string& anchor,
                   const std::function<void(const std::string&)>& add);

class TCodeMarks {
public:
    // Adds a code that is not marked, removes one that is; true when it is
    // marked afterwards.
    bool Toggle(const std::string& code);
    void Add(const std::string& code);
    bool Has(const std::string& code) const;
    void Clear() { codes_.clear(); }
    bool Empty() const { return codes_.empty(); }
    size_t Size() const { return codes_.size(); }
    std::vector<std::string> Codes() const { return {codes_.begin(), codes_.end()}; }
    const std::string& Anchor() const { return anchor_; }
    // Shift+click on the current row of `grid`: with no marks the row is
    // marked, otherwise the marks become the range to the anchor.
    void Range(TVynTable& grid, const char* field = "F_CODE");

private:
    void Settle();
    std::set<std::string> codes_; // padded to 12
    std::string anchor_;
};

} // namespace vyn
