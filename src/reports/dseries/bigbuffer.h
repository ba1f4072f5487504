#pragma once
// An allocator for the large per-line buffers of a build (key entries, kept
// numbers: megabytes each, filled once and dropped with the build). A
// buffer of 1 MB or more is mapped on its own, 2 MB aligned and asked for
// huge pages, so filling it costs a page fault every 2 MB instead of every
// 4 KB; smaller ones come from the heap as usual.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace vyn::rpt {

namespace bigbuffer {

inline constexpr size_t kHugePage = size_t{2} << 20;
inline constexpr size_t kMapped = size_t{1} << 20; // from this size on

inline size_t MappedBytes(size_t bytes) {
    return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

// `bytes` (MappedBytes) mapped at a huge page boundary.
inline void* Map(size_t bytes) {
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

} // namespace bigbuffer

template <class T> struct BigBufferAllocator {
    using value_type = T;
    BigBufferAllocator() = default;
    template <class U> BigBufferAllocator(const BigBufferAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        const size_t bytes = n * sizeof(T);
        if (bytes < bigbuffer::kMapped) return std::allocator<T>().allocate(n);
        return static_cast<T*>(bigbuffer::Map(bigbuffer::MappedBytes(bytes)));
    }
    void deallocate(T* p, size_t n) noexcept {
        const size_t bytes = n * sizeof(T);
        if (bytes < bigbuffer::kMapped)
            std::allocator<T>().deallocate(p, n);
        else
            munmap(p, bigbuffer::MappedBytes(bytes));
    }
    template <class U> bool operator==(const BigBufferAllocator<U>&) const noexcept { return true; }
};

// A vector of one build's per-line values.
template <class T> using BigVector = std::vector<T, BigBufferAllocator<T>>;

} // namespace vyn::rpt
