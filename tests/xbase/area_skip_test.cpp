// Skipping through an order by one and by several records, forward and back,
// with hidden records (deleted setting, filter), in both open modes, against
// the order worked out by hand; listing the records of a key at once as
// skipping would.

#include "support/answers.h"
#include "support/testutil.h"
#include "xbase/area.h"
#include "xbase/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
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
            ASSERT_EQ(t.PutString("F_CODE", KeyOf(i)), Status::Ok);
            ASSERT_EQ(t.PutInteger("F_SEQ", i), Status::Ok);
            if (i % 3 == 0) ASSERT_EQ(t.Delete(), Status::Ok);
        }
        int order = 0;
        ASSERT_EQ(a.IndexTag("", "UP", "F_CODE", "", false, false, order), Status::Ok);
        ASSERT_EQ(a.IndexTag("", "DOWN", "F_CODE", "", true, false, order), Status::Ok);
        ASSERT_EQ(a.Close(), Status::Ok);
    }
    void TearDown() override { EngineSettings() = saved_; }

    // Runs check on the table opened in each way (both open modes, deleted
    // records shown or hidden, with and without a filter, either order).
    struct View {
        bool hideDeleted, filtered, down;
    };
    void ForEachView(const std::function<void(Area&, const View&)>& check) {
        for (bool exclusive : {false, true})
            for (bool hideDeleted : {false, true})
                for (bool filtered : {false, true})
                    for (bool down : {false, true}) {
                        SCOPED_TRACE(testing::Message()
                                     << "exclusive " << exclusive << " deleted " << hideDeleted
                                     << " filter " << filtered << " down " << down);
                        EngineSettings().deleted = hideDeleted;
                        Area a;
                        ASSERT_EQ(a.Open(path_, OpenMode{exclusive, false}), Status::Ok);
                        ASSERT_EQ(a.SetOrder(down ? "DOWN" : "UP"), Status::Ok);
                        if (filtered) ASSERT_EQ(a.SetFilter("F_SEQ > 6"), Status::Ok);
                        check(a, View{hideDeleted, filtered, down});
                    }
    }

    vyntest::TempDir tmp_;
    std::string path_;
    Settings saved_;
};

TEST_F(AreaSkip, StepsMatchTheOrderWithHiddenRecords) {
    ForEachView([&](Area& a, const View& v) {
        std::vector<uint32_t> seen; // what should be seen, in order
        for (int i = 1; i <= kRecords; ++i)
            if (!(v.hideDeleted && i % 3 == 0) && !(v.filtered && i <= 6))
                seen.push_back(uint32_t(i));
        std::sort(seen.begin(), seen.end(), [&](uint32_t x, uint32_t y) {
            return v.down ? KeyOf(int(x)) > KeyOf(int(y)) : KeyOf(int(x)) < KeyOf(int(y));
        });
        for (int step : {1, 2, 3}) {
            std::vector<uint32_t> want, got;
            for (size_t k = 0; k < seen.size(); k += size_t(step))
                want.push_back(seen[k]);
            for (MUST_OK(a.GoTop()); !a.Eof(); MUST_OK(a.Skip(step))) {
                ASSERT_EQ(a.table().GetInteger("F_SEQ"), int64_t(a.RecNo()));
                got.push_back(a.RecNo());
            }
            EXPECT_EQ(got, want) << "forward by " << step;
            ASSERT_EQ(a.Skip(-1), Status::Ok); // from EOF: the last one seen
            EXPECT_EQ(a.RecNo(), seen.back());

            want.clear();
            got.clear();
            for (size_t k = seen.size(); k-- > 0;)
                if ((seen.size() - 1 - k) % size_t(step) == 0) want.push_back(seen[k]);
            for (MUST_OK(a.GoBottom()); !a.Bof(); MUST_OK(a.Skip(-step))) {
                ASSERT_EQ(a.table().GetInteger("F_SEQ"), int64_t(a.RecNo()));
                got.push_back(a.RecNo());
            }
            EXPECT_EQ(got, want) << "back by " << step;
            // Before the first: stands on the first one seen.
            EXPECT_EQ(a.RecNo(), seen.front());
            EXPECT_EQ(a.table().GetInteger("F_SEQ"), int64_t(seen.front()));
        }
    });
}

// A long walk gives back the pages it has read now and then: the steps
// stand on the same records, a record being edited keeps its edit, and key
// changes not yet written to the index file are kept (their pages are not
// dropped) and seen by the walk.
TEST_F(AreaSkip, DroppingReadPagesChangesNoStep) {
    ForEachView([&](Area& a, const View&) {
        std::vector<uint32_t> want, got;
        for (MUST_OK(a.GoTop()); !a.Eof(); MUST_OK(a.Skip(1)))
            want.push_back(a.RecNo());
        for (MUST_OK(a.GoTop()); !a.Eof(); MUST_OK(a.Skip(1))) {
            a.DropReadPages();
            got.push_back(a.RecNo());
        }
        EXPECT_EQ(got, want);
    });
    Area a;
    ASSERT_EQ(a.Open(path_, OpenMode{true, false}), Status::Ok);
    ASSERT_EQ(a.SetOrder("UP"), Status::Ok);
    // Record 1 (K07) moves to the end of the order; record 2 (K14) is edited
    // and not committed when the pages are dropped.
    ASSERT_EQ(a.Go(1), Status::Ok);
    ASSERT_EQ(a.table().PutString("F_CODE", "Z99"), Status::Ok);
    ASSERT_EQ(a.table().Commit(), Status::Ok);
    ASSERT_EQ(a.Go(2), Status::Ok);
    ASSERT_EQ(a.table().PutInteger("F_SEQ", 777), Status::Ok);
    a.DropReadPages();
    EXPECT_EQ(a.table().GetInteger("F_SEQ"), 777);
    ASSERT_EQ(a.table().Commit(), Status::Ok);
    a.DropReadPages();
    ASSERT_EQ(a.GoBottom(), Status::Ok);
    EXPECT_EQ(a.RecNo(), 1u);
    EXPECT_TRUE(a.SeekExact("K14"));
    EXPECT_EQ(a.RecNo(), 2u);
    EXPECT_EQ(a.table().GetInteger("F_SEQ"), 777);
    ASSERT_EQ(a.Close(), Status::Ok);
    ASSERT_EQ(a.Open(path_, OpenMode{false, false}), Status::Ok);
    ASSERT_EQ(a.SetOrder("UP"), Status::Ok);
    ASSERT_EQ(a.GoBottom(), Status::Ok);
    EXPECT_EQ(a.RecNo(), 1u);
    ASSERT_EQ(a.Go(2), Status::Ok);
    EXPECT_EQ(a.table().GetInteger("F_SEQ"), 777);
}

// The records a loop of Skip(1) stands on from a soft seek while the key
// begins with `key`.
std::vector<uint32_t> SkipWhileKey(Area& a, const std::string& key) {
    std::vector<uint32_t> recs;
    if (!a.Seek(key, true)) return recs;
    for (; !a.Eof() && a.table().GetString("F_CODE").compare(0, key.size(), key) == 0;
         MUST_OK(a.Skip(1)))
        recs.push_back(a.RecNo());
    return recs;
}

TEST_F(AreaSkip, SeekRecordsListsWhatSkippingWhileTheKeyMatchesStandsOn) {
    ForEachView([&](Area& a, const View&) {
        // Runs of several keys, one key, a hidden one, none, all.
        for (const std::string key : {"K0", "K3", "K07", "K21", "K4", "J", "K"}) {
            const std::vector<uint32_t> want = SkipWhileKey(a, key);
            std::vector<uint32_t> got{99};
            EXPECT_EQ(a.SeekRecords(key, got), !want.empty()) << key;
            EXPECT_EQ(got, want) << key;
            if (!want.empty()) EXPECT_EQ(a.RecNo(), want.front()) << key;
        }
    });
}

TEST(AreaSeekRecords, ListsARunLongerThanOneBatch) {
    const Settings saved = EngineSettings();
    vyntest::TempDir tmp;
    const std::string path = (tmp.path() / "RUN.DBF").string();
    ASSERT_EQ(Table::Create(path, std::vector<FieldDef>{{"F_CODE", 'C', 4, 0}}), Status::Ok);
    Area a;
    ASSERT_EQ(a.Open(path, OpenMode{true, false}), Status::Ok);
    // Records 1..700 have key A (every fourth deleted), 701..710 key B.
    std::vector<uint32_t> want;
    for (uint32_t i = 1; i <= 710; ++i) {
        ASSERT_EQ(a.table().Append(), Status::Ok);
        ASSERT_EQ(a.table().PutString("F_CODE", i <= 700 ? "A" : "B"), Status::Ok);
        if (i % 4 == 0) ASSERT_EQ(a.table().Delete(), Status::Ok);
        if (i <= 700 && i % 4 != 0) want.push_back(i);
    }
    int order = 0;
    ASSERT_EQ(a.IndexTag("", "CODE", "F_CODE", "", false, false, order), Status::Ok);
    EngineSettings().deleted = true;
    std::vector<uint32_t> got;
    EXPECT_TRUE(a.SeekRecords("A", got));
    EXPECT_EQ(got, want);
    EngineSettings() = saved;
}

} // namespace
