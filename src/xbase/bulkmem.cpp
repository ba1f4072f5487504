#include "xbase/bulkmem.h"

#include <cstdint>
#include <mutex>
#include <sys/mman.h>
#include <vector>

namespace vyn::xbase {

namespace {
constexpr size_t kMapped = size_t(1) << 20; // blocks this large get a mapping of their own
constexpr size_t kStep = size_t(2) << 20;   // mapped sizes are multiples of it
// Freed mappings kept for the next build (their pages given back to the
// kernel lazily, when it needs them), at most this much.
constexpr size_t kKept = size_t(256) << 20;

size_t MappedSize(size_t bytes) {
    return (bytes + kStep - 1) & ~(kStep - 1);
}

struct Kept {
    std::mutex lock;
    std::vector<std::pair<void*, size_t>> blocks; // oldest first
    size_t total = 0;
};

Kept& KeptBlocks() {
    static Kept k;
    return k;
}

void* Map(size_t size) {
    // Small pages, not huge ones: a huge page is a free 2 MB block, and on a
    // virtual machine that reports its free blocks to the host such a block
    // has to be backed again at its first touch (measured: a tag build about
    // 40 % slower with huge pages asked for), where small pages come from
    // memory the machine holds.
    void* m = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw std::bad_alloc();
    return m;
}
} // namespace

void* BulkAlloc(size_t bytes) {
    if (bytes < kMapped) return ::operator new(bytes == 0 ? 1 : bytes);
    size_t size = MappedSize(bytes);
    Kept& k = KeptBlocks();
    {
        // The kept block that fits best (the newest of equals): its pages are
        // already the process's, where a fresh mapping's must each be faulted
        // in and zeroed by the kernel. A larger block's tail stays kept.
        std::lock_guard<std::mutex> g(k.lock);
        size_t best = k.blocks.size();
        for (size_t i = k.blocks.size(); i-- > 0;)
            if (k.blocks[i].second >= size &&
                (best == k.blocks.size() || k.blocks[i].second < k.blocks[best].second))
                best = i;
        if (best < k.blocks.size()) {
            auto [p, have] = k.blocks[best];
            if (have > size) {
                k.blocks[best] = {static_cast<char*>(p) + size, have - size};
            } else {
                k.blocks.erase(k.blocks.begin() + long(best));
            }
            k.total -= size;
            return p;
        }
    }
    return Map(size);
}

void BulkFree(void* p, size_t bytes) {
    if (!p) return;
    if (bytes < kMapped) {
        ::operator delete(p);
        return;
    }
    size_t size = MappedSize(bytes);
    if (size > kKept) {
        ::munmap(p, size);
        return;
    }
    ::madvise(p, size, MADV_FREE);
    Kept& k = KeptBlocks();
    std::lock_guard<std::mutex> g(k.lock);
    k.blocks.emplace_back(p, size);
    k.total += size;
    while (k.total > kKept) {
        ::munmap(k.blocks.front().first, k.blocks.front().second);
        k.total -= k.blocks.front().second;
        k.blocks.erase(k.blocks.begin());
    }
}

} // namespace vyn::xbase
