// Skipping through an order by one and by several records, forward and back,
// with hidden records (deleted setting, filter), in both open modes, against
// the order worked out by hand.

#include "support/testutil.h"
#include "xbase/area.h"
#include "xbase/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace vyn::xbase;

namespace {

constexpr int kRecords = 40;

// Record i has the unique key K(i*7 mod 40) and F_SEQ = i; every third is deleted.
std::string KeyOf(int i) {
    char b[8];
    std::snprintf(b, sizeof b, "K%02d", (i * 7) % kRecords);
    return b;
}

class AreaSkip : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = EngineSettings();
        EngineSettings() = Settings{};
        path_ = (tmp_.path() / "SKIP.DBF").string();
        ASSERT_EQ(Table::Create(path_,
                                std::vector<FieldDef>{{"F_CODE", 'C', 6, 0}, {"F_SEQ", 'N', 5, 0}}),
                  Status::Ok);
        Area a;
        ASSERT_EQ(a.Open(path_, OpenMode{true, false}), Status::Ok);
        Table& t = a.table();
        for (int i = 1; i <= kRecords; ++i) {
            ASSERT_EQ(t.Append(), Status::Ok);
            t.PutString("F_CODE", KeyOf(i));
            t.PutInteger("F_SEQ", i);
            if (i % 3 == 0) ASSERT_EQ(t.Delete(), Status::Ok);
        }
        int order = 0;
        ASSERT_EQ(a.IndexTag("", "UP", "F_CODE", "", false, false, order), Status::Ok);
        ASSERT_EQ(a.IndexTag("", "DOWN", "F_CODE", "", true, false, order), Status::Ok);
        ASSERT_EQ(a.Close(), Status::Ok);
    }
    void TearDown() override { EngineSettings() = saved_; }

    vyntest::TempDir tmp_;
    std::string path_;
    Settings saved_;
};

TEST_F(AreaSkip, StepsMatchTheOrderWithHiddenRecords) {
    for (bool exclusive : {false, true})
        for (bool hideDeleted : {false, true})
            for (bool filtered : {false, true})
                for (bool down : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << "exclusive " << exclusive << " deleted " << hideDeleted
                                 << " filter " << filtered << " down " << down);
                    std::vector<uint32_t> seen; // what should be seen, in order
                    for (int i = 1; i <= kRecords; ++i)
                        if (!(hideDeleted && i % 3 == 0) && !(filtered && i <= 6))
                            seen.push_back(uint32_t(i));
                    std::sort(seen.begin(), seen.end(), [&](uint32_t a, uint32_t b) {
                        return down ? KeyOf(int(a)) > KeyOf(int(b)) : KeyOf(int(a)) < KeyOf(int(b));
                    });

                    EngineSettings().deleted = hideDeleted;
                    Area a;
                    ASSERT_EQ(a.Open(path_, OpenMode{exclusive, false}), Status::Ok);
                    ASSERT_EQ(a.SetOrder(down ? "DOWN" : "UP"), Status::Ok);
                    if (filtered) ASSERT_EQ(a.SetFilter("F_SEQ > 6"), Status::Ok);
                    for (int step : {1, 2, 3}) {
                        std::vector<uint32_t> want, got;
                        for (size_t k = 0; k < seen.size(); k += size_t(step))
                            want.push_back(seen[k]);
                        for (a.GoTop(); !a.Eof(); a.Skip(step)) {
                            ASSERT_EQ(a.table().GetInteger("F_SEQ"), int64_t(a.RecNo()));
                            got.push_back(a.RecNo());
                        }
                        EXPECT_EQ(got, want) << "forward by " << step;
                        a.Skip(-1); // from EOF: the last one seen
                        EXPECT_EQ(a.RecNo(), seen.back());

                        want.clear();
                        got.clear();
                        for (size_t k = seen.size(); k-- > 0;)
                            if ((seen.size() - 1 - k) % size_t(step) == 0) want.push_back(seen[k]);
                        for (a.GoBottom(); !a.Bof(); a.Skip(-step)) {
                            ASSERT_EQ(a.table().GetInteger("F_SEQ"), int64_t(a.RecNo()));
                            got.push_back(a.RecNo());
                        }
                        EXPECT_EQ(got, want) << "back by " << step;
                        // Before the first: stands on the first one seen.
                        EXPECT_EQ(a.RecNo(), seen.front());
                        EXPECT_EQ(a.table().GetInteger("F_SEQ"), int64_t(seen.front()));
                    }
                }
}

} // namespace
