// The allocator of the builds' large per-line buffers: a vector grown from
// the heap into its own mapping (on a page boundary) and back keeps its
// values, and one given back serves the next.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "reports/dseries/bigbuffer.h"

using vyn::rpt::BigVector;

TEST(BigBuffer, GrowsAcrossTheMappedSizeAndKeepsItsValues) {
    constexpr size_t kCount = (size_t{3} << 20) / sizeof(double); // 3 MB
    BigVector<double> v;
    for (size_t k = 0; k < kCount; ++k) // heap first, then mappings, reallocated
        v.push_back(static_cast<double>(k));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v.data()) % 4096, 0u); // a mapping of its own
    BigVector<double> moved = std::move(v);
    ASSERT_EQ(moved.size(), kCount);
    for (size_t k : {size_t{0}, size_t{1}, kCount / 2, kCount - 1})
        EXPECT_EQ(moved[k], static_cast<double>(k));
    moved.resize(16);
    moved.shrink_to_fit(); // back to the heap
    EXPECT_EQ(moved[15], 15.0);
    BigVector<double> empty;
    empty.reserve(kCount); // mapped, never written
    EXPECT_TRUE(empty.empty());
}

TEST(BigBuffer, AGivenBackBufferServesTheNextOne) {
    constexpr size_t kCount = (size_t{5} << 20) / sizeof(double); // 5 MB
    const double* first = nullptr;
    {
        BigVector<double> v(kCount, 1.0);
        first = v.data();
    }
    EXPECT_GE(vyn::rpt::bigbuffer::KeptBytes(), kCount * sizeof(double));
    BigVector<double> again(kCount, 2.0); // taken back, filled anew
    EXPECT_EQ(again.data(), first);
    EXPECT_EQ(again.back(), 2.0);
    BigVector<double> other(kCount, 3.0); // a mapping of its own meanwhile
    EXPECT_NE(other.data(), first);
    EXPECT_EQ(other[kCount - 1], 3.0);
}
