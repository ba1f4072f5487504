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
    const unsigned threads = xbase::BulkThreads();
    // A table larger than a thread's fair share would hold the others up:
    // counted in slices over all the threads, one such table after another.
    const uint64_t total = std::accumulate(sizes.begin(), sizes.end(), uint64_t(0));
    size_t next = 0;
    for (; threads > 1 && next < order.size() && sizes[order[next]] * threads > total; ++next)
        counts[order[next]] = open[order[next]]->Count(threads);
    std::atomic<size_t> pooled{next};
    const size_t pool = std::min<size_t>(threads, order.size() - next);
    xbase::ForSlices(pool, pool, [&](size_t, size_t, size_t) {
        for (size_t k; (k = pooled++) < order.size();)
            if (xbase::Table* d = open[order[k]]) counts[order[k]] = d->Count();
    });
    return counts;
}

} // namespace vyn
