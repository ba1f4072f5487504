// Walks and counts that step over many hidden records read them in blocks
// within one call: the same records must be found as one by one, across the
// block boundaries, in natural order and through orders that jump about the
// file; and what another handle changes between two calls must be seen by
// the next one.

#include "support/answers.h"
#include "support/testutil.h"
#include "xbase/area.h"
#include "xbase/fileio.h"
#include "xbase/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace vyn::xbase;

namespace {

constexpr int kRecords = 1500; // blocks of 32, 128, 512 ... records: several boundaries

// Record i: key K(i*37 mod kRecords) (an order that jumps about the file),
// F_SEQ = i, flagged when i is a multiple of 7 or 11, every fifth deleted.
std::string KeyOf(int i) {
    char b[8];
    std::snprintf(b, sizeof b, "K%04d", (i * 37) % kRecords);
    return b;
}
bool Flagged(int i) {
    return i % 7 == 0 || i % 11 == 0;
}

class ScanAhead : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = EngineSettings();
        EngineSettings() = Settings{};
        MakeTable("AHEAD.DBF");
    }
    void TearDown() override {
        EngineSettings() = saved_;
        SetSharedFileViews(true);
    }

    void MakeTable(const char* name) {
        path_ = (tmp_.path() / name).string();
        ASSERT_EQ(Table::Create(path_, std::vector<FieldDef>{{"F_CODE", 'C', 6, 0},
                                                             {"F_SEQ", 'N', 5, 0},
                                                             {"F_FLAG", 'C', 1, 0}}),
                  Status::Ok);
        Area a;
        ASSERT_EQ(a.Open(path_, OpenMode{true, false}), Status::Ok);
        Table& t = a.table();
        for (int i = 1; i <= kRecords; ++i) {
            ASSERT_EQ(t.Append(), Status::Ok);
            ASSERT_EQ(t.PutString("F_CODE", KeyOf(i)), Status::Ok);
            ASSERT_EQ(t.PutInteger("F_SEQ", i), Status::Ok);
            ASSERT_EQ(t.PutString("F_FLAG", Flagged(i) ? "Y" : "N"), Status::Ok);
            if (i % 5 == 0) ASSERT_EQ(t.Delete(), Status::Ok);
        }
        int order = 0;
        ASSERT_EQ(a.IndexTag("", "KEY", "F_CODE", "", false, false, order), Status::Ok);
        ASSERT_EQ(a.IndexTag("", "DOWN", "F_CODE", "", true, false, order), Status::Ok);
        ASSERT_EQ(a.IndexTag("", "SEQ", "STR(F_SEQ,5)", "", false, false, order), Status::Ok);
        ASSERT_EQ(a.Close(), Status::Ok);
    }

    vyntest::TempDir tmp_;
    std::string path_;
    Settings saved_;
};

TEST_F(ScanAhead, HiddenRecordsAcrossBlocksGiveTheSameWalksAndCounts) {
    // Shared tables read through the file's mapping, or by reads in blocks.
    struct Mode {
        bool exclusive, views;
    };
    for (const char* order : {"", "KEY", "DOWN", "SEQ"})
        for (Mode mode : {Mode{false, true}, Mode{false, false}, Mode{true, true}})
            for (bool hideDeleted : {false, true})
                for (bool filtered : {false, true}) {
                    const bool exclusive = mode.exclusive;
                    SetSharedFileViews(mode.views);
                    SCOPED_TRACE(testing::Message()
                                 << "order '" << order << "' exclusive " << exclusive << " views "
                                 << mode.views << " deleted " << hideDeleted << " filter "
                                 << filtered);
                    std::vector<uint32_t> seen;
                    for (int i = 1; i <= kRecords; ++i)
                        if (!(hideDeleted && i % 5 == 0) && !(filtered && !Flagged(i)))
                            seen.push_back(uint32_t(i));
                    const std::string o = order;
                    if (o == "KEY" || o == "DOWN")
                        std::sort(seen.begin(), seen.end(), [&](uint32_t a, uint32_t b) {
                            return o == "DOWN" ? KeyOf(int(a)) > KeyOf(int(b))
                                               : KeyOf(int(a)) < KeyOf(int(b));
                        });

                    EngineSettings().deleted = hideDeleted;
                    Area a;
                    ASSERT_EQ(a.Open(path_, OpenMode{exclusive, false}), Status::Ok);
                    ASSERT_EQ(a.SetOrder(order), Status::Ok);
                    if (filtered) ASSERT_EQ(a.SetFilter("F_FLAG = 'Y'"), Status::Ok);
                    EXPECT_EQ(a.Count(), seen.size());
                    for (int step : {1, 3}) {
                        std::vector<uint32_t> want, got;
                        for (size_t k = 0; k < seen.size(); k += size_t(step))
                            want.push_back(seen[k]);
                        for (MUST_OK(a.GoTop()); !a.Eof(); MUST_OK(a.Skip(step))) {
                            ASSERT_EQ(a.table().GetInteger("F_SEQ"), int64_t(a.RecNo()));
                            got.push_back(a.RecNo());
                        }
                        EXPECT_EQ(got, want) << "forward by " << step;
                    }
                    std::vector<uint32_t> back;
                    for (MUST_OK(a.GoBottom()); !a.Bof(); MUST_OK(a.Skip(-1)))
                        back.push_back(a.RecNo());
                    EXPECT_EQ(back, std::vector<uint32_t>(seen.rbegin(), seen.rend()));
                    EXPECT_EQ(a.RecNo(), seen.front());
                }
}

// The other handle writes as another program would (its own file
// description and locks); the walking handle reads shared.
TEST_F(ScanAhead, AnotherWritersChangeBetweenTwoCallsIsSeen) {
    EngineSettings().deleted = true;
    struct Case {
        const char* order;
        bool views;
    };
    for (const Case& c : {Case{"", true}, Case{"SEQ", true}, Case{"", false}, Case{"SEQ", false}}) {
        const char* order = c.order;
        SetSharedFileViews(c.views);
        SCOPED_TRACE(testing::Message() << "order '" << order << "' views " << c.views);
        Area reader, peer;
        ASSERT_EQ(reader.Open(path_, OpenMode{false, false}), Status::Ok);
        ASSERT_EQ(peer.Open(path_, OpenMode{false, false}), Status::Ok);
        ASSERT_EQ(reader.SetOrder(order), Status::Ok);
        ASSERT_EQ(reader.SetFilter("F_FLAG = 'Y' .AND. F_SEQ > 1000"), Status::Ok);
        ASSERT_EQ(reader.GoTop(), Status::Ok);
        ASSERT_EQ(reader.RecNo(), 1001u); // 7 * 143
        const uint32_t visible = reader.Count();

        // Between the calls: a hidden record ahead becomes visible, the next
        // visible one is hidden, and one far ahead is deleted.
        auto edit = [&](uint32_t r, const char* flag, bool del) {
            ASSERT_EQ(peer.table().Go(r), Status::Ok);
            ASSERT_EQ(peer.table().PutString("F_FLAG", flag), Status::Ok);
            if (del) ASSERT_EQ(peer.table().Delete(), Status::Ok);
            ASSERT_EQ(peer.table().Commit(), Status::Ok);
        };
        edit(1003, "Y", false); // was hidden
        edit(1008, "N", false); // was the next one seen
        edit(1386, "Y", true);  // 7 * 198, now deleted
        ASSERT_EQ(reader.Skip(), Status::Ok);
        EXPECT_EQ(reader.RecNo(), 1003u);
        EXPECT_EQ(reader.table().GetString("F_FLAG"), "Y");
        ASSERT_EQ(reader.Skip(), Status::Ok);
        EXPECT_EQ(reader.RecNo(), 1012u); // 11 * 92
        EXPECT_EQ(reader.Count(), visible + 1 - 1 - 1);

        // Undone for the next order, also seen at once.
        edit(1003, "N", false);
        edit(1008, "Y", false);
        ASSERT_EQ(peer.table().Go(1386), Status::Ok);
        ASSERT_EQ(peer.table().Recall(), Status::Ok);
        ASSERT_EQ(peer.table().Commit(), Status::Ok);
        EXPECT_EQ(reader.Count(), visible);
        ASSERT_EQ(reader.GoTop(), Status::Ok);
        ASSERT_EQ(reader.Skip(), Status::Ok);
        EXPECT_EQ(reader.RecNo(), 1008u);
    }
}

// Key changes another program makes between two calls: a record moved to the
// front of the order and a run of new keys that splits pages (the file grows
// and the counters move). Through a tag whose header the first read of the
// file covers (KEY) and one written after two other tags' trees (SEQ).
TEST_F(ScanAhead, AnotherWritersKeyChangesBetweenTwoCallsAreSeen) {
    struct Case {
        const char* order;
        const char* field;
        const char* front; // a key value that sorts first
    };
    for (bool views : {true, false})
        for (const Case& c : {Case{"KEY", "F_CODE", "A0000"}, Case{"SEQ", "F_SEQ", "0"}}) {
            SCOPED_TRACE(testing::Message() << c.order << " views " << views);
            SetSharedFileViews(views);
            MakeTable((std::string(c.order) + (views ? "V" : "R") + ".DBF").c_str());
            Area reader, peer;
            ASSERT_EQ(reader.Open(path_, OpenMode{false, false}), Status::Ok);
            ASSERT_EQ(peer.Open(path_, OpenMode{false, false}), Status::Ok);
            ASSERT_EQ(reader.SetOrder(c.order), Status::Ok);
            std::vector<uint32_t> order;
            for (MUST_OK(reader.GoTop()); !reader.Eof() && order.size() < 13;
                 MUST_OK(reader.Skip()))
                order.push_back(reader.RecNo());
            ASSERT_EQ(order.size(), 13u);
            const uint32_t all = reader.Count();
            ASSERT_EQ(reader.Go(order[10]), Status::Ok);
            const std::string key = reader.table().GetString(c.field);

            // The next record moves to the front; 300 new records take the key
            // of the one the reader stands on (they follow it: higher numbers).
            auto put = [&](const char* value) {
                return std::string(c.field) == "F_SEQ"
                           ? peer.table().PutInteger(c.field, std::stoll(value))
                           : peer.table().PutString(c.field, value);
            };
            ASSERT_EQ(peer.table().Go(order[11]), Status::Ok);
            ASSERT_EQ(put(c.front), Status::Ok);
            ASSERT_EQ(peer.table().Commit(), Status::Ok);
            ASSERT_EQ(peer.Hold(), Status::Ok); // appended in one held run
            for (int i = 0; i < 300; ++i) {
                ASSERT_EQ(peer.table().Append(), Status::Ok);
                ASSERT_EQ(put(key.c_str()), Status::Ok);
                ASSERT_EQ(peer.table().Commit(), Status::Ok);
            }
            ASSERT_EQ(peer.Release(), Status::Ok);

            ASSERT_EQ(reader.Skip(), Status::Ok);
            EXPECT_EQ(reader.RecNo(), uint32_t(kRecords + 1));
            ASSERT_EQ(reader.Skip(299), Status::Ok);
            EXPECT_EQ(reader.RecNo(), uint32_t(kRecords + 300));
            ASSERT_EQ(reader.Skip(), Status::Ok);
            EXPECT_EQ(reader.RecNo(), order[12]);
            ASSERT_EQ(reader.GoTop(), Status::Ok);
            EXPECT_EQ(reader.RecNo(), order[11]);
            EXPECT_EQ(reader.Count(), all + 300);
        }
}

// Within one call: a record of a block read ahead that another writer then
// changes is read again, as it is now, when the table stands on it.
TEST_F(ScanAhead, ARecordChangedAfterTheReadAheadIsReadFreshWhenStoodOn) {
    for (bool views : {true, false}) {
        SCOPED_TRACE(testing::Message() << "views " << views);
        SetSharedFileViews(views);
        Area reader, peer;
        ASSERT_EQ(reader.Open(path_, OpenMode{false, false}), Status::Ok);
        ASSERT_EQ(peer.Open(path_, OpenMode{false, false}), Status::Ok);
        Table& t = reader.table();
        ASSERT_EQ(t.SetFilter("F_FLAG = 'Y'"), Status::Ok);
        t.BeginScan();
        ASSERT_TRUE(t.VisibleAhead(700, false)); // 7 * 100: reads ahead from here
        ASSERT_FALSE(t.VisibleAhead(701, false));
        for (auto [r, flag] : {std::pair{704u, "N"}, std::pair{701u, "Y"}}) { // 704 = 11 * 64
            ASSERT_EQ(peer.table().Go(r), Status::Ok);
            ASSERT_EQ(peer.table().PutString("F_FLAG", flag), Status::Ok);
            ASSERT_EQ(peer.table().Commit(), Status::Ok);
        }
        ASSERT_EQ(t.Go(704), Status::Ok);
        EXPECT_EQ(t.GetString("F_FLAG"), "N");
        EXPECT_FALSE(t.IsVisible());
        ASSERT_EQ(t.Go(701), Status::Ok);
        EXPECT_TRUE(t.IsVisible());
        t.EndScan();
        for (uint32_t r : {704u, 701u}) { // as they were, for the next round
            ASSERT_EQ(peer.table().Go(r), Status::Ok);
            ASSERT_EQ(peer.table().PutString("F_FLAG", r == 704 ? "Y" : "N"), Status::Ok);
            ASSERT_EQ(peer.table().Commit(), Status::Ok);
        }
    }
}

// Records another writer appends far past what the reader's mapping of the
// file covered are found and read whole.
TEST_F(ScanAhead, RecordsAppendedPastTheMappedPartAreRead) {
    const std::string wide = (tmp_.path() / "WIDE.DBF").string();
    ASSERT_EQ(Table::Create(wide, std::vector<FieldDef>{{"F_A", 'C', 250, 0},
                                                        {"F_B", 'C', 250, 0},
                                                        {"F_C", 'C', 250, 0},
                                                        {"F_D", 'C', 250, 0},
                                                        {"F_SEQ", 'N', 5, 0}}),
              Status::Ok);
    Area reader, peer;
    ASSERT_EQ(peer.Open(wide, OpenMode{false, false}), Status::Ok);
    auto append = [&](int seq) {
        ASSERT_EQ(peer.table().Append(), Status::Ok);
        ASSERT_EQ(peer.table().PutString("F_A", std::string(250, char('a' + seq % 26))),
                  Status::Ok);
        ASSERT_EQ(peer.table().PutInteger("F_SEQ", seq), Status::Ok);
        ASSERT_EQ(peer.table().Commit(), Status::Ok);
    };
    for (int i = 1; i <= 10; ++i)
        append(i);
    ASSERT_EQ(reader.Open(wide, OpenMode{false, false}), Status::Ok);
    ASSERT_EQ(reader.SetFilter("F_SEQ = 1 .OR. F_SEQ > 6000"), Status::Ok);
    ASSERT_EQ(reader.GoTop(), Status::Ok);
    ASSERT_EQ(reader.RecNo(), 1u);
    // About 6 MB more: past the part of the file mapped so far and its room
    // (appended in one held run, as a bulk writer appends).
    ASSERT_EQ(peer.Hold(), Status::Ok);
    for (int i = 11; i <= 6010; ++i)
        append(i);
    ASSERT_EQ(peer.Release(), Status::Ok);
    ASSERT_EQ(reader.Skip(), Status::Ok);
    EXPECT_EQ(reader.RecNo(), 6001u);
    EXPECT_EQ(reader.table().GetString("F_A"), std::string(250, char('a' + 6001 % 26)));
    EXPECT_EQ(reader.Count(), 11u);
    ASSERT_EQ(reader.GoBottom(), Status::Ok);
    EXPECT_EQ(reader.table().GetInteger("F_SEQ"), 6010);
}

} // namespace
