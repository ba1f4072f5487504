#pragma once
// An allocator for the large per-line buffers of a build (key entries and
// text, kept numbers: megabytes each, filled once and dropped with the
// build). A buffer of 1 MB or more is mapped on its own (in 2 MB steps);
// smaller ones come from the heap as usual. Large buffers given back are
// kept for the next build's (their pages are in memory already).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace vyn::rpt {

namespace bigbuffer {

inline constexpr size_t kGranule = size_t{2} << 20; // a mapping's size is a multiple
inline constexpr size_t kMapped = size_t{1} << 20;  // from this size on
// Mapped buffers given back are kept (up to this many bytes) for the next
// ones: their pages, already in memory, cost no fault and no clearing.
inline constexpr size_t kKept = size_t{64} << 20;

// A buffer of at least `bytes`: a kept one when one is large enough, else a
// new mapping.
void* Take(size_t bytes);
// Gives back a buffer from Take: kept while the kept ones stay within kKept.
void Give(void* p) noexcept;
// The bytes kept now.
size_t KeptBytes();

} // namespace bigbuffer

template <class T> struct BigBufferAllocator {
    using value_type = T;
    BigBufferAllocator() = default;
    template <class U> BigBufferAllocator(const BigBufferAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        const size_t bytes = n * sizeof(T);
        if (bytes < bigbuffer::kMapped) return std::allocator<T>().allocate(n);
        return static_cast<T*>(bigbuffer::Take(bytes));
    }
    void deallocate(T* p, size_t n) noexcept {
        const size_t bytes = n * sizeof(T);
        if (bytes < bigbuffer::kMapped)
            std::allocator<T>().deallocate(p, n);
        else
            bigbuffer::Give(p);
    }
    // An element made without a value is left as the memory holds it
    // (resize() writes nothing): a buffer's filler writes every element it
    // keeps, on its own thread, so the pages are first touched there.
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        if constexpr (sizeof...(Args) == 0)
            ::new (static_cast<void*>(p)) U;
        else
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <class U> bool operator==(const BigBufferAllocator<U>&) const noexcept { return true; }
};

// A vector of one build's per-line values.
template <class T> using BigVector = std::vector<T, BigBufferAllocator<T>>;
// A text of one build's per-line keys (bytes: resize() leaves new ones as
// they were, for their writers to fill).
using BigText = BigVector<char>;

} // namespace vyn::rpt
