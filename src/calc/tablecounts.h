#pragma once
// Counting the visible records of several tables at once: each table's
// Count() on a bulk thread of its own while there are threads to spare (the
// first count of a table reads every record of it), the largest first; a
// table larger than a thread's share is counted in slices over all of them.

#include <cstdint>
#include <vector>

namespace vyn {

class TProjInfo;

// The Count() of each project table (by index) in `tables`, in that order; 0
// for a table that is not open.
std::vector<uint32_t> CountAtOnce(TProjInfo& project, const std::vector<int>& tables);

} // namespace vyn
