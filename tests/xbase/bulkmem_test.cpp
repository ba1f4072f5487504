#include "xbase/bulkmem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace vyn::xbase;

namespace {
constexpr size_t kMb = size_t(1) << 20;
}

// Blocks freed by one build are taken again by the next, larger ones by
// smaller requests; every array must still be whole and apart from the others.
TEST(BulkMemory, ReusedBlocksStayWholeAndApart) {
    struct Step {
        std::vector<size_t> freeFirst; // sizes allocated then freed, in MB
        std::vector<size_t> live;      // sizes then held together, in MB
    } steps[] = {
        {{8}, {3}}, {{3, 9}, {9, 3}}, {{12}, {2, 2, 2}}, {{6, 6}, {7}}, {{5}, {5, 1, 20}},
    };
    for (const Step& s : steps) {
        {
            std::vector<BulkArray<char>> freed;
            for (size_t mb : s.freeFirst)
                freed.emplace_back(mb * kMb + 100);
        }
        std::vector<BulkArray<char>> live;
        for (size_t mb : s.live)
            live.emplace_back(mb * kMb + 100);
        for (size_t i = 0; i < live.size(); ++i)
            std::memset(live[i].get(), int('a' + i), s.live[i] * kMb + 100);
        for (size_t i = 0; i < live.size(); ++i) {
            size_t n = s.live[i] * kMb + 100;
            for (size_t at : {size_t(0), n / 2, n - 1})
                ASSERT_EQ(live[i][at], char('a' + i)) << "array " << i << " byte " << at;
        }
    }
}

TEST(BulkMemory, ASmallerRequestTakesAKeptLargerBlock) {
    char* big = nullptr;
    {
        BulkArray<char> a(60 * kMb); // larger than any other block here
        big = a.get();
    }
    BulkArray<char> b(50 * kMb);
    EXPECT_EQ(b.get(), big);
}

// What a smaller request leaves of a kept block stays kept: its pages are
// the process's already, where a new mapping's must first be cleared.
TEST(BulkMemory, TheRestOfASplitBlockIsTakenNext) {
    char* big = nullptr;
    {
        BulkArray<char> a(100 * kMb); // larger than any other block here
        big = a.get();
    }
    BulkArray<char> head(60 * kMb);
    BulkArray<char> rest(36 * kMb); // the 40 MB left fit it best
    EXPECT_EQ(head.get(), big);
    EXPECT_EQ(rest.get(), big + 60 * kMb);
    std::memset(rest.get(), 'r', 36 * kMb);
    std::memset(head.get(), 'h', 60 * kMb);
    EXPECT_EQ(rest[0], 'r');
}
