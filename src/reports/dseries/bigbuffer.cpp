#include "reports/dseries/bigbuffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace vyn::rpt::bigbuffer {

namespace {

size_t MappedBytes(size_t bytes) {
    return (bytes + kGranule - 1) & ~(kGranule - 1);
}

// `bytes` (a multiple of kGranule) mapped. Small pages, not huge ones: a
// huge page is a free 2 MB block, and on a virtual machine that reports
// its free blocks to the host such a block has to be backed again at its
// first touch (measured: about 25 ms a huge page, the fill seven times
// slower), where small pages come from memory the machine holds.
void* Map(size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return p;
}

struct Pool {
    std::mutex lock;
    std::unordered_map<void*, size_t> out; // the buffers taken, by their sizes
    std::vector<std::pair<void*, size_t>> kept;
    size_t keptBytes = 0;
};

Pool& ThePool() {
    static Pool* pool = new Pool; // outlives every buffer, also at exit
    return *pool;
}

} // namespace

void* Take(size_t bytes) {
    const size_t size = MappedBytes(bytes);
    Pool& pool = ThePool();
    {
        const std::lock_guard<std::mutex> hold(pool.lock);
        // The smallest kept buffer that is large enough.
        auto best = pool.kept.end();
        for (auto it = pool.kept.begin(); it != pool.kept.end(); ++it)
            if (it->second >= size && (best == pool.kept.end() || it->second < best->second))
                best = it;
        if (best != pool.kept.end()) {
            const auto [p, have] = *best;
            pool.kept.erase(best);
            pool.keptBytes -= have;
            pool.out.emplace(p, have);
            return p;
        }
    }
    void* p = Map(size);
    const std::lock_guard<std::mutex> hold(pool.lock);
    try {
        pool.out.emplace(p, size);
    } catch (...) {
        munmap(p, size);
        throw;
    }
    return p;
}

void Give(void* p) noexcept {
    Pool& pool = ThePool();
    const std::lock_guard<std::mutex> hold(pool.lock);
    const auto it = pool.out.find(p);
    if (it == pool.out.end()) return;
    const size_t size = it->second;
    pool.out.erase(it);
    if (pool.keptBytes + size <= kKept) {
        try {
            pool.kept.emplace_back(p, size);
            pool.keptBytes += size;
            return;
        } catch (...) {
        }
    }
    munmap(p, size);
}

size_t KeptBytes() {
    Pool& pool = ThePool();
    const std::lock_guard<std::mutex> hold(pool.lock);
    return pool.keptBytes;
}

} // namespace vyn::rpt::bigbuffer
