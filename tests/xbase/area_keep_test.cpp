// Writes that leave an order's fields alone keep its entry and the area's
// place in it; writes that change a field a key or FOR condition reads move
// the entry. Checked against the table after every write, in every mode.

#include "support/answers.h"
#include "support/testutil.h"
#include "xbase/area.h"
#include "xbase/settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace vyn::xbase;

namespace {

constexpr int kRecords = 12;

// Record i: F_CODE "C<i>", F_NAME alternating lower and upper case, F_NUM
// 10*i (so records 6.. pass F_NUM > 50), F_AMT i.
class AreaKeep : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = EngineSettings();
        Make();
    }
    void TearDown() override { EngineSettings() = saved_; }

    // The table and its orders, made anew.
    void Make() {
        EngineSettings() = Settings{};
        EngineSettings().lockTimeoutMs = 150;
        path_ = (dir_.path() / "KEEP.DBF").string();
        std::filesystem::remove(dir_.path() / "KEEP.CDX");
        std::filesystem::remove(dir_.path() / "NAME.NTX");
        std::vector<FieldDef> fields = {{"F_CODE", 'C', 6, 0},
                                        {"F_NAME", 'C', 10, 0},
                                        {"F_NUM", 'N', 5, 0},
                                        {"F_AMT", 'N', 12, 2}};
        ASSERT_EQ(Table::Create(path_, fields), Status::Ok);
        Area a;
        ASSERT_EQ(a.Open(path_, {true, false}), Status::Ok);
        Table& t = a.table();
        for (int i = 1; i <= kRecords; ++i) {
            ASSERT_EQ(t.Append(), Status::Ok);
            ASSERT_EQ(t.PutString("F_CODE", "C" + std::to_string(100 + i)), Status::Ok);
            ASSERT_EQ(
                t.PutString("F_NAME", std::string(i % 2 ? "name" : "NAME") + char('a' + i % 5)),
                Status::Ok);
            ASSERT_EQ(t.PutInteger("F_NUM", 10 * i), Status::Ok);
            ASSERT_EQ(t.PutDouble("F_AMT", i), Status::Ok);
        }
        int o = 0;
        struct Tag {
            const char *name, *key, *cond;
            bool unique;
        } tags[] = {
            {"NAMENUM", "UPPER(F_NAME) + STR(F_NUM, 5)", "", false},
            {"SUBCODE", "SUBSTR(F_NAME, 2, 3) + F_CODE", "", false},
            {"BIG", "F_CODE", "F_NUM > 50", false},
            {"LIVE", "F_CODE", ".NOT. DELETED()", false},
            {"UNAME", "UPPER(F_NAME)", "", true},
            {"NUM", "STR(F_NUM, 5)", "", false},
        };
        for (const Tag& g : tags)
            ASSERT_EQ(a.IndexTag("", g.name, g.key, g.cond, false, g.unique, o), Status::Ok)
                << g.name;
        ASSERT_EQ(a.Index("NAME.NTX", "F_NAME + F_CODE", "", false, false, IndexKind::Ntx, o),
                  Status::Ok);
        ASSERT_EQ(a.Close(), Status::Ok);
    }

    Status Open(Area& a, bool exclusive) {
        Status s = a.Open(path_, {exclusive, false});
        int o = 0;
        if (s == Status::Ok) s = a.IndexOpen((dir_.path() / "NAME.NTX").string(), o);
        return s;
    }

    // A fresh table open in the order of F_NUM, held for a run when asked.
    void OpenByNumber(Area& a, bool exclusive, bool held) {
        Make();
        ASSERT_EQ(Open(a, exclusive), Status::Ok);
        if (held) ASSERT_EQ(a.Hold(), Status::Ok);
        ASSERT_EQ(a.SetOrder("NUM"), Status::Ok);
    }

    // Every order holds exactly the keys the table's records give.
    static void ExpectSound(Area& a, const std::string& when) {
        auto checks = a.CheckOrders();
        ASSERT_EQ(checks.size(), 7u);
        for (const OrderCheck& c : checks)
            EXPECT_TRUE(c.faults.empty())
                << when << ": " << c.name << ": " << (c.faults.empty() ? "" : c.faults[0]);
    }

    // The records in the order, from the top.
    static std::vector<uint32_t> Walk(Area& a) {
        std::vector<uint32_t> r;
        for (MUST_OK(a.GoTop()); !a.Eof(); MUST_OK(a.Skip(1)))
            r.push_back(a.RecNo());
        return r;
    }

    vyntest::TempDir dir_;
    std::string path_;
    Settings saved_;
};

TEST_F(AreaKeep, EveryOrderFollowsWritesOfTheFieldsItReads) {
    struct Edit {
        const char* what;
        uint32_t recno; // 0: append
        std::function<void(Table&)> put;
    } edits[] = {
        {"amount only", 2, [](Table& t) { MUST_OK(t.PutDouble("F_AMT", 99.5)); }},
        {"the same value again", 2,
         [](Table& t) { MUST_OK(t.PutString("F_NAME", t.GetString("F_NAME"))); }},
        {"number: key moves, enters the FOR order", 3,
         [](Table& t) { MUST_OK(t.PutInteger("F_NUM", 70)); }},
        {"number: leaves the FOR order", 8, [](Table& t) { MUST_OK(t.PutInteger("F_NUM", 20)); }},
        {"name case only: UPPER key stays, SUBSTR key moves", 5,
         [](Table& t) { MUST_OK(t.PutString("F_NAME", "NAMEA")); }},
        {"deleted", 6, [](Table& t) { MUST_OK(t.Delete()); }},
        {"recalled", 6, [](Table& t) { MUST_OK(t.Recall()); }},
        {"code", 7, [](Table& t) { MUST_OK(t.PutString("F_CODE", "A001")); }},
        {"name of another group (unique order)", 9,
         [](Table& t) { MUST_OK(t.PutString("F_NAME", "namea")); }},
        {"unique carrier leaves its name for one a higher record carries", 1,
         [](Table& t) { MUST_OK(t.PutString("F_NAME", "namee")); }},
        {"whole record image, amount only", 10,
         [](Table& t) {
             std::string rec(t.Record(), t.RecordLength());
             rec[rec.size() - 1] = rec[rec.size() - 1] == '9' ? '8' : '9';
             ASSERT_EQ(t.PutRecord(rec.data()), Status::Ok);
         }},
        {"appended", 0,
         [](Table& t) {
             ASSERT_EQ(t.PutString("F_CODE", "C999"), Status::Ok);
             ASSERT_EQ(t.PutString("F_NAME", "new"), Status::Ok);
             ASSERT_EQ(t.PutInteger("F_NUM", 60), Status::Ok);
         }},
    };
    struct Mode {
        const char* name;
        bool exclusive, held;
    } modes[] = {{"exclusive", true, false}, {"shared", false, false}, {"held", false, true}};
    for (const Mode& m : modes) {
        Make();
        SCOPED_TRACE(m.name);
        Area a;
        ASSERT_EQ(Open(a, m.exclusive), Status::Ok);
        if (m.held) ASSERT_EQ(a.Hold(), Status::Ok);
        Table& t = a.table();
        for (const Edit& e : edits) {
            if (e.recno == 0)
                ASSERT_EQ(t.Append(), Status::Ok);
            else
                ASSERT_EQ(a.Go(e.recno), Status::Ok);
            e.put(t);
            ASSERT_EQ(t.Commit(), Status::Ok) << e.what;
            ExpectSound(a, e.what);
        }
        ASSERT_EQ(a.Release(), Status::Ok);
        ASSERT_EQ(a.Close(), Status::Ok);
        ASSERT_EQ(Open(a, true), Status::Ok);
        ExpectSound(a, "reopened");
        EXPECT_EQ(a.Note(), "");
        ASSERT_EQ(a.SetOrder("BIG"), Status::Ok);
        EXPECT_EQ(Walk(a), (std::vector<uint32_t>{7, 3, 6, 9, 10, 11, 12, 13}));
        ASSERT_EQ(a.SetOrder("UNAME"), Status::Ok);
        EXPECT_EQ(Walk(a), (std::vector<uint32_t>{5, 6, 2, 3, 1, 13})); // NAMEA..E, NEW
    }
}

// Skipping on from a record just written: by its new key when the order's
// key changed, from where it stood otherwise.
TEST_F(AreaKeep, SkipAfterAWriteGoesOnFromTheRecordsPlaceInTheOrder) {
    for (bool exclusive : {true, false})
        for (bool held : {false, true}) {
            SCOPED_TRACE(testing::Message() << "exclusive " << exclusive << " held " << held);
            Area a;
            ASSERT_NO_FATAL_FAILURE(OpenByNumber(a, exclusive, held));
            Table& t = a.table();
            // Amounts written on the way: every record seen once, in order.
            std::vector<uint32_t> seen;
            for (MUST_OK(a.GoTop()); !a.Eof(); MUST_OK(a.Skip(1))) {
                seen.push_back(a.RecNo());
                ASSERT_EQ(t.PutDouble("F_AMT", 1000 + a.RecNo()), Status::Ok);
                ASSERT_EQ(t.Commit(), Status::Ok);
            }
            std::vector<uint32_t> all;
            for (uint32_t r = 1; r <= kRecords; ++r)
                all.push_back(r);
            EXPECT_EQ(seen, all);
            // Backwards, writing the name (not read by this order).
            seen.clear();
            for (MUST_OK(a.GoBottom()); !a.Bof(); MUST_OK(a.Skip(-1))) {
                seen.push_back(a.RecNo());
                ASSERT_EQ(t.PutString("F_NAME", "b" + std::to_string(a.RecNo())), Status::Ok);
                ASSERT_EQ(t.Commit(), Status::Ok);
            }
            EXPECT_EQ(seen, std::vector<uint32_t>(all.rbegin(), all.rend()));
            // Record 4 moves from 40 to 95: the next one is record 10 (100).
            ASSERT_EQ(a.GoTop(), Status::Ok);
            ASSERT_EQ(a.Skip(3), Status::Ok);
            ASSERT_EQ(a.RecNo(), 4u);
            ASSERT_EQ(t.PutInteger("F_NUM", 95), Status::Ok);
            ASSERT_EQ(t.Commit(), Status::Ok);
            ASSERT_EQ(a.Skip(1), Status::Ok);
            EXPECT_EQ(a.RecNo(), 10u);
            ASSERT_EQ(a.Skip(-2), Status::Ok);
            EXPECT_EQ(a.RecNo(), 9u);
            // A move down, then back one: the record before its new place.
            ASSERT_EQ(t.PutInteger("F_NUM", 5), Status::Ok);
            ASSERT_EQ(t.Commit(), Status::Ok);
            ASSERT_EQ(a.Skip(-1), Status::Ok);
            EXPECT_TRUE(a.Bof());
            EXPECT_EQ(a.RecNo(), 9u);
            // Hidden once deleted: the skip goes on from where it stood.
            EngineSettings().deleted = true;
            ASSERT_EQ(a.GoTop(), Status::Ok);
            ASSERT_EQ(a.Skip(2), Status::Ok); // 9, 1, 2
            ASSERT_EQ(a.RecNo(), 2u);
            ASSERT_EQ(t.Delete(), Status::Ok);
            ASSERT_EQ(a.Skip(1), Status::Ok);
            EXPECT_EQ(a.RecNo(), 3u);
            ASSERT_EQ(a.Skip(-1), Status::Ok);
            EXPECT_EQ(a.RecNo(), 1u);
            EngineSettings().deleted = false;
            ASSERT_EQ(a.Release(), Status::Ok);
            ExpectSound(a, "after the skips");
        }
}

// Coming back to a record after seeking elsewhere (as a calculation does
// for a nested item) and skipping on: from the record's place in the order,
// moved when its key was written, from its edited key when not yet written.
TEST_F(AreaKeep, SkipAfterComingBackToARecord) {
    for (bool exclusive : {true, false})
        for (bool held : {false, true}) {
            SCOPED_TRACE(testing::Message() << "exclusive " << exclusive << " held " << held);
            Area a;
            ASSERT_NO_FATAL_FAILURE(OpenByNumber(a, exclusive, held));
            Table& t = a.table();
            ASSERT_EQ(a.GoTop(), Status::Ok);
            ASSERT_EQ(a.Skip(4), Status::Ok);
            ASSERT_EQ(a.RecNo(), 5u);
            ASSERT_TRUE(a.Seek("  100", false));
            ASSERT_EQ(a.Skip(1), Status::Ok);
            ASSERT_EQ(a.RecNo(), 11u);
            ASSERT_EQ(a.Go(5), Status::Ok);
            ASSERT_EQ(t.PutDouble("F_AMT", 5.5), Status::Ok);
            ASSERT_EQ(t.Commit(), Status::Ok);
            ASSERT_EQ(a.Skip(1), Status::Ok);
            EXPECT_EQ(a.RecNo(), 6u);
            // Record 6 moves from 60 to 115 while the area comes back to it.
            ASSERT_TRUE(a.Seek("   20", false));
            ASSERT_EQ(a.Go(6), Status::Ok);
            ASSERT_EQ(t.PutInteger("F_NUM", 115), Status::Ok);
            ASSERT_EQ(t.Commit(), Status::Ok);
            ASSERT_TRUE(a.Seek("   30", false));
            ASSERT_EQ(a.Go(6), Status::Ok);
            ASSERT_EQ(a.Skip(1), Status::Ok);
            EXPECT_EQ(a.RecNo(), 12u);
            ASSERT_EQ(a.Skip(-2), Status::Ok);
            EXPECT_EQ(a.RecNo(), 11u);
            // Record 11 edited to 35 and not yet written when the skip starts.
            ASSERT_TRUE(a.Seek("   30", false));
            ASSERT_EQ(a.Go(11), Status::Ok);
            ASSERT_EQ(t.PutInteger("F_NUM", 35), Status::Ok);
            ASSERT_EQ(a.Skip(1), Status::Ok);
            EXPECT_EQ(a.RecNo(), 4u);
            ASSERT_EQ(a.Skip(-1), Status::Ok);
            EXPECT_EQ(a.RecNo(), 11u);
            EXPECT_EQ(t.GetInteger("F_NUM"), 35);
            // Back at the end of the order and on from the remembered record.
            ASSERT_EQ(a.GoBottom(), Status::Ok);
            ASSERT_EQ(a.RecNo(), 12u);
            ASSERT_EQ(a.Go(11), Status::Ok);
            ASSERT_EQ(a.Skip(-1), Status::Ok);
            EXPECT_EQ(a.RecNo(), 3u);
            ASSERT_EQ(a.Release(), Status::Ok);
            ExpectSound(a, "after coming back");
        }
}

// A shared table written by another handle between two skips: the skip goes
// on from the current record as this handle wrote it; the other handle's
// moves of other records are seen.
TEST_F(AreaKeep, SkipAfterAnotherHandleWroteTheSharedTable) {
    Area a, b;
    ASSERT_EQ(Open(a, false), Status::Ok);
    ASSERT_EQ(Open(b, false), Status::Ok);
    ASSERT_EQ(a.SetOrder("NUM"), Status::Ok);
    ASSERT_EQ(a.GoTop(), Status::Ok);
    ASSERT_EQ(a.Skip(2), Status::Ok);
    ASSERT_EQ(a.RecNo(), 3u);
    ASSERT_EQ(a.table().PutDouble("F_AMT", 7), Status::Ok);
    ASSERT_EQ(a.table().Commit(), Status::Ok);
    // The other handle moves record 3 to the end and record 4 to the top.
    ASSERT_EQ(b.Go(3), Status::Ok);
    ASSERT_EQ(b.table().PutInteger("F_NUM", 500), Status::Ok);
    ASSERT_EQ(b.table().Commit(), Status::Ok);
    ASSERT_EQ(b.Go(4), Status::Ok);
    ASSERT_EQ(b.table().PutInteger("F_NUM", 1), Status::Ok);
    ASSERT_EQ(b.table().Commit(), Status::Ok);
    std::vector<uint32_t> seen;
    for (int k = 0; k < 4; ++k) {
        ASSERT_EQ(a.Skip(k == 0 ? 1 : -1), Status::Ok);
        seen.push_back(a.RecNo());
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{5, 2, 1, 4}));
    ASSERT_EQ(a.GoBottom(), Status::Ok);
    EXPECT_EQ(a.RecNo(), 3u);
    EXPECT_EQ(a.table().GetInteger("F_NUM"), 500);
    ExpectSound(b, "after the other handle's writes");
}

} // namespace
