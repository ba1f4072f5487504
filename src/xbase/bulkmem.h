#pragma once
// Memory for the large arrays of bulk jobs (tag builds). New elements are
// left uninitialised (they are written before they are read), and a block of
// a megabyte or more is mapped on its own. Freed blocks are kept for the
// next build (up to 256 MB, their pages lazily given back to the kernel):
// their pages need no fault and no clearing again.

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace vyn::xbase {

void* BulkAlloc(size_t bytes);
void BulkFree(void* p, size_t bytes);

template <class T> struct BulkAllocator {
    using value_type = T;
    BulkAllocator() = default;
    template <class U> BulkAllocator(const BulkAllocator<U>&) noexcept {}
    T* allocate(size_t n) { return static_cast<T*>(BulkAlloc(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { BulkFree(p, n * sizeof(T)); }
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... A> void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
    template <class U> bool operator==(const BulkAllocator<U>&) const noexcept { return true; }
};

// An array of n elements, not initialised, in bulk memory.
template <class T> class BulkArray {
public:
    BulkArray() = default;
    explicit BulkArray(size_t n) : p_(BulkAllocator<T>().allocate(n)), n_(n) {}
    BulkArray(BulkArray&& o) noexcept : p_(std::exchange(o.p_, nullptr)), n_(o.n_) {}
    BulkArray& operator=(BulkArray&& o) noexcept {
        std::swap(p_, o.p_);
        std::swap(n_, o.n_);
        return *this;
    }
    ~BulkArray() {
        if (p_) BulkAllocator<T>().deallocate(p_, n_);
    }
    T* get() const { return p_; }
    T& operator[](size_t i) const { return p_[i]; }
    void swap(BulkArray& o) noexcept {
        std::swap(p_, o.p_);
        std::swap(n_, o.n_);
    }

private:
    T* p_ = nullptr;
    size_t n_ = 0;
};

} // namespace vyn::xbase
