// The allocator of the builds' large per-line buffers: a vector grown from
// the heap into its own mapping and back keeps its values, and a mapped
// buffer lies on a huge page boundary.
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
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v.data()) % vyn::rpt::bigbuffer::kHugePage, 0u);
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
