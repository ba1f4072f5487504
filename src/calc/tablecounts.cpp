#include "calc/tablecounts.h"

#include <algorithm>
#include <atomic>
#include <numeric>

#include "core/projinfo.h"
#include "core/vyntable.h"
#include "xbase/parallel.h"

namespace vyn {

std::vector<uint32_t> CountAtOnce(TProjInfo& project, const std::vector<int>& tables) {
    std::vector<xbase::Table*> open(tables.size(), nullptr);
    std::vector<uint64_t> sizes(tables.size(), 0);
    for (size_t k = 0; k < tables.size(); ++k) {
        TVynTable& t = project.Table(tables[k]);
        if (!t.Active()) continue;
        open[k] = &t.Data();
        sizes[k] = uint64_t(open[k]->PhysicalCount()) * open[k]->RecordLength();
    }
    // Each table once, the largest first, to whichever thread is free.
    std::vector<size_t> order(tables.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });
    std::vector<uint32_t> counts(tables.size(), 0);
    std::atomic<size_t> next{0};
    const size_t threads = std::min<size_t>(xbase::BulkThreads(), tables.size());
    xbase::ForSlices(threads, threads, [&](size_t, size_t, size_t) {
        for (size_t k; (k = next++) < order.size();)
            if (xbase::Table* d = open[order[k]]) counts[order[k]] = d->Count();
    });
    return counts;
}

} // namespace vyn
