#include "reports/dseries/bigbuffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace vyn::rpt::bigbuffer {

namespace {

size_t MappedBytes(size_t bytes) {
    return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

// `bytes` (a multiple of kHugePage) mapped at a huge page boundary.
void* Map(size_t bytes) {
    const size_t span = bytes + kHugePage;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto begin = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t at = (begin + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
    if (at > begin) munmap(raw, at - begin);
    if (const size_t tail = begin + span - (at + bytes); tail > 0)
        munmap(reinterpret_cast<void*>(at + bytes), tail);
    void* p = reinterpret_cast<void*>(at);
#ifdef MADV_HUGEPAGE
    madvise(p, bytes, MADV_HUGEPAGE); // a hint: without it the pages are small
#endif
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
