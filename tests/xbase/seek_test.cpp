// Seeking under an order: exact, soft, partial, padded, descending, scoped,
// filtered and at both ends; navigation at the edges.

#include "xbase/area.h"
#include "xbase/settings.h"
#include "xbase_index_support.h"

#include <gtest/gtest.h>

using namespace vyn::xbase;

namespace {

// One row of test data. Its place in kRecs gives the record number, because SetUp appends the rows
// in order to an empty table, and the expected numbers in the tests rest on that.
struct Rec {
    const char* code;
    int seq;
    bool deleted;
};

// Record numbers 1..7.
const Rec kRecs[] = {
    {"A001", 5, false}, {"A002", 1, false}, {"B001", 2, false}, {"B001", 9, false},
    {"C100", 7, true},  {"가나", 3, false}, {"D000", 4, false},
};

// Builds a fresh table with three tags for each test. CODE order visits records 1, 2, 3, 4, 5, 7,
// 6 and DESC is its exact reverse, so the two B001 records come as 3, 4 in one and as 4, 3 in the
// other.
class SeekTable : public ::testing::Test {
protected:
    void SetUp() override {
        // The width of 10 matters to the padded cases: "B001" and six blanks fill the key, so an X
        // after them is the eleventh character.
        std::vector<FieldDef> fields = {{"F_CODE", 'C', 10, 0}, {"F_SEQ", 'N', 5, 0}};
        path_ = (tmp_.path() / "S.DBF").string();
        ASSERT_EQ(Table::Create(path_, fields), Status::Ok);
        ASSERT_EQ(area_.Open(path_, OpenMode{true, false}), Status::Ok);
        Table& t = area_.table();
        for (const Rec& r : kRecs) {
            ASSERT_EQ(t.Append(), Status::Ok);
            ASSERT_EQ(t.PutString("F_CODE", r.code), Status::Ok);
            ASSERT_EQ(t.PutInteger("F_SEQ", r.seq), Status::Ok);
            ASSERT_EQ(t.Commit(), Status::Ok);
            // Deleting only marks the record. It keeps its number and its keys, so C100 can be
            // found or hidden by the setting alone.
            if (r.deleted) {
                ASSERT_EQ(t.Delete(), Status::Ok);
            }
        }
        int order = 0;
        ASSERT_EQ(area_.IndexTag("", "CODE", "F_CODE", "", false, false, order), Status::Ok);
        ASSERT_EQ(area_.IndexTag("", "DESC", "F_CODE", "", true, false, order), Status::Ok);
        // A numeric key, so SeekNumber has an order to work on. By F_SEQ the records run 2, 3, 6,
        // 7, 1, 5, 4.
        ASSERT_EQ(area_.IndexTag("", "NUM", "F_SEQ", "", false, false, order), Status::Ok);
        EngineSettings().deleted = false;
    }
    void TearDown() override { EngineSettings().deleted = false; }

    // Members are destroyed in reverse order, so area_ goes before the directory object that its
    // files live under.
    vyntest::TempDir tmp_;
    std::string path_;
    Area area_;
};

// One seek and the state expected after it. The defaults let a row stop after recno when it needs
// no hiding, filter or scope.
struct SeekCase {
    const char* what;
    const char* order;
    std::string key;
    bool soft;
    bool found;
    uint32_t recno; // 0: at EOF
    bool deletedHidden = false;
    const char* filter = "";
    // A null bound leaves that side of the scope open.
    const char* scopeTop = nullptr;
    const char* scopeBottom = nullptr;
};

TEST_F(SeekTable, SemanticsTable) {
    const SeekCase cases[] = {
        {"exact hit takes the first of equal keys", "CODE", "B001", false, true, 3},
        {"partial key matches by its beginning", "CODE", "B", false, true, 3},
        {"blanks beyond the key width do not count", "CODE", "B001        ", false, true, 3},
        {"more than the key width is greater than the key", "CODE", "B001      X", false, false, 0},
        {"soft: more than the width stands after the key", "CODE", "B001      X", true, false, 5},
        {"exact miss stands at EOF", "CODE", "A0015", false, false, 0},
        {"soft miss stands on the next greater key", "CODE", "A0015", true, false, 2},
        {"soft miss before every key stands on the first", "CODE", "0", true, false, 1},
        {"soft miss after every key stands at EOF", "CODE", "\xFE", true, false, 0},
        {"Korean keys sort by their bytes, after ASCII", "CODE", "가나", false, true, 6},
        {"hidden deleted record is not found", "CODE", "C100", false, false, 0, true},
        {"soft past a hidden deleted record", "CODE", "C100", true, false, 7, true},
        {"deleted records are found when shown", "CODE", "C100", false, true, 5},
        {"descending: first of equal keys in that order", "DESC", "B001", false, true, 4},
        {"descending partial key", "DESC", "A", false, true, 2},
        {"descending soft miss stands on the next smaller key", "DESC", "B5", true, false, 4},
        {"descending soft miss below every key: EOF", "DESC", "0", true, false, 0},
        {"scope: a key outside is not found", "CODE", "A001", false, false, 0, false, "", "B", "C"},
        {"scope: soft before the scope stands on its top", "CODE", "A", true, false, 3, false, "",
         "B", "C"},
        {"scope: soft beyond the scope: EOF", "CODE", "D", true, false, 0, false, "", "B", "C"},
        {"scope: inside is found", "CODE", "C1", false, true, 5, false, "", "B", "C"},
        {"filter: first matching record that passes", "CODE", "B001", false, true, 4, false,
         "F_SEQ > 5"},
        {"filter: soft skips records that fail", "CODE", "A", true, true, 1, false, "F_SEQ > 4"},
        {"filter: soft miss lands on a passing record", "CODE", "A0015", true, false, 4, false,
         "F_SEQ > 8"},
    };
    for (const SeekCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The settings are shared by all areas and outlive a case, so each case sets this one
        // anew.
        EngineSettings().deleted = c.deletedHidden;
        // The area is shared by all cases, so a row without a filter has to drop the one an
        // earlier row set.
        if (*c.filter)
            ASSERT_EQ(area_.SetFilter(c.filter), Status::Ok);
        else
            area_.ClearFilter();
        // Bounds left empty remove the previous row's scope. The filter row that expects record 1
        // needs this, as A001 lies outside the earlier scope B to C.
        std::optional<std::string> top, bottom;
        if (c.scopeTop) top = c.scopeTop;
        if (c.scopeBottom) bottom = c.scopeBottom;
        area_.SetScope(top, bottom);
        ASSERT_EQ(area_.SetOrder(std::string_view(c.order)), Status::Ok);
        // Start from a valid record, so that EOF afterwards is the work of the seek and not left
        // over from the row before.
        ASSERT_EQ(area_.Go(1), Status::Ok);
        bool found = c.soft ? area_.SeekSoft(c.key) : area_.SeekExact(c.key);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(area_.Found(), c.found);
        // SeekSoft and SeekExact do not just use the soft switch, they leave it set, which later
        // plain seeks depend on.
        EXPECT_EQ(EngineSettings().softSeek, c.soft);
        if (c.recno == 0) {
            EXPECT_TRUE(area_.Eof());
        } else {
            EXPECT_FALSE(area_.Eof());
            EXPECT_EQ(area_.RecNo(), c.recno);
        }
    }
}

TEST_F(SeekTable, NumbersDatesAndSoftSeekSetting) {
    ASSERT_EQ(area_.SetOrder("NUM"), Status::Ok);
    EXPECT_TRUE(area_.SeekNumber(7, false));
    EXPECT_EQ(area_.RecNo(), 5u);
    // No record holds 6, so the soft seek reports a miss but stands on the next greater number, 7
    // in record 5.
    EXPECT_FALSE(area_.SeekNumber(6, true));
    EXPECT_EQ(area_.RecNo(), 5u);
    EXPECT_FALSE(area_.SeekNumber(-1, false));
    EXPECT_TRUE(area_.Eof());
    // The plain seek follows the switch the last helper left.
    ASSERT_EQ(area_.SetOrder("CODE"), Status::Ok);
    // Called only to turn the soft switch on. The following Seek for A0015 then misses but stops
    // on A002, record 2, while after SeekExact the same key ends at EOF.
    area_.SeekSoft("A");
    EXPECT_FALSE(area_.Seek("A0015"));
    EXPECT_EQ(area_.RecNo(), 2u);
    area_.SeekExact("A");
    EXPECT_FALSE(area_.Seek("A0015"));
    EXPECT_TRUE(area_.Eof());
    // Without an order nothing is found.
    ASSERT_EQ(area_.SetOrder(0), Status::Ok);
    EXPECT_FALSE(area_.SeekExact("A001"));
}

TEST_F(SeekTable, EdgesScopesAndOrderChanges) {
    ASSERT_EQ(area_.SetOrder("CODE"), Status::Ok);
    // Skipping back from the first record stands on it with BOF set.
    ASSERT_EQ(area_.GoTop(), Status::Ok);
    EXPECT_EQ(area_.RecNo(), 1u);
    ASSERT_EQ(area_.Skip(-1), Status::Ok);
    EXPECT_TRUE(area_.Bof());
    EXPECT_EQ(area_.RecNo(), 1u);
    // Past the last: EOF; one step back is the last record.
    ASSERT_EQ(area_.GoBottom(), Status::Ok);
    // The last record in CODE order is 6, not 7, because the Korean key sorts after D000.
    EXPECT_EQ(area_.RecNo(), 6u);
    ASSERT_EQ(area_.Skip(1), Status::Ok);
    EXPECT_TRUE(area_.Eof());
    ASSERT_EQ(area_.Skip(-1), Status::Ok);
    EXPECT_EQ(area_.RecNo(), 6u);
    // The record stays current across an order change.
    ASSERT_EQ(area_.Go(4), Status::Ok);
    ASSERT_EQ(area_.SetOrder("DESC"), Status::Ok);
    EXPECT_EQ(area_.RecNo(), 4u);
    // Next after record 4 is 3 here, since equal keys also run backwards in the descending order.
    // Under CODE it would be record 5.
    ASSERT_EQ(area_.Skip(1), Status::Ok);
    EXPECT_EQ(area_.RecNo(), 3u);
    // Scope on a descending order: top is the high end.
    area_.SetScope(std::string("B"), std::string("A"));
    ASSERT_EQ(area_.GoTop(), Status::Ok);
    EXPECT_EQ(area_.RecNo(), 4u);
    ASSERT_EQ(area_.GoBottom(), Status::Ok);
    EXPECT_EQ(area_.RecNo(), 1u);
    // The bounds match by their beginning, so B down to A takes in both B001 records, A002 and
    // A001: 4, 3, 2, 1.
    EXPECT_EQ(area_.Count(), 4u);
    area_.ClearScope();
    EngineSettings().deleted = true;
    // With the scope gone, the count covers the whole table less the one deleted record.
    EXPECT_EQ(area_.Count(), 6u);
    EngineSettings().deleted = false;
    EXPECT_EQ(area_.Count(), 7u);
    // Positions as seen, in the order and in natural order.
    ASSERT_EQ(area_.Go(4), Status::Ok);
    EXPECT_EQ(area_.KeyNo(), 4u); // DESC: 가나(6), D000(7), C100(5), B001(4)
    ASSERT_EQ(area_.SetOrder(0), Status::Ok);
    ASSERT_EQ(area_.Go(7), Status::Ok);
    EXPECT_EQ(area_.KeyNo(), 7u);
    EngineSettings().deleted = true;
    // KeyNo counts only visible records, so it falls from 7 to 6 as soon as the setting changes,
    // without the area moving.
    EXPECT_EQ(area_.KeyNo(), 6u); // record 5 is deleted
    EXPECT_EQ(area_.RecNo(), 7u);
    EngineSettings().deleted = false;
    ASSERT_EQ(area_.SetOrder("DESC"), Status::Ok);
    // An empty scope: EOF and BOF at once.
    area_.SetScope(std::string("X"), std::string("X"));
    ASSERT_EQ(area_.GoTop(), Status::Ok);
    EXPECT_TRUE(area_.Eof());
    EXPECT_TRUE(area_.Bof());
}

} // namespace
