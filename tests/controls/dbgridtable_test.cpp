/*
 * Checks TVynTableSource, which presents a table to a grid as numbered rows, on a DBF file built
 * in a temporary directory. A row number is a position in the table's current order with deleted
 * records left out, not a record number. Reading a row leaves the table's current record alone,
 * GoToRow moves it, and Refresh takes over a move made on the table itself. Writes go through to
 * the table, and a number that cannot be stored is refused with a message while the old value
 * stays.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "controls/dbgridtable.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "support/testutil.h"
#include "xbase/area.h"
#include "xbase/settings.h"
#include "xbase/table.h"

using namespace vyn;

namespace {

// 300 records C0000..C0299 appended in reverse, every 10th deleted, with a
// CODE tag; the source must see them in code order without the deleted ones.
class TableSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This setting belongs to the whole engine, not to one table, so TearDown turns it off
        // again.
        xbase::EngineSettings().deleted = true;
        std::vector<xbase::FieldDef> fields = {{"F_CODE", 'C', 12, 0},
                                               {"F_QTY", 'N', 19, 7},
                                               {"F_DATE", 'D', 8, 0},
                                               {"F_MEMO", 'M', 10, 0}};
        std::string path = (dir.path() / "T.DBF").string();
        ASSERT_TRUE(xbase::Done(xbase::Table::Create(path, fields)));
        {
            // The inner block ends the life of this area before TVynTable opens the same file.
            xbase::Area a;
            ASSERT_TRUE(xbase::Done(a.Open(path, xbase::OpenMode{true, false})));
            xbase::Table& t = a.table();
            // Record 1 holds C0299, so a source that followed record numbers instead of the tag
            // would show the codes backwards.
            for (int i = 299; i >= 0; --i) {
                char code[16];
                std::snprintf(code, sizeof code, "C%04d", i);
                ASSERT_TRUE(xbase::Done(t.Append()));
                ASSERT_EQ(t.PutString(0, code), vyn::xbase::Status::Ok);
                ASSERT_EQ(t.PutDouble(1, i * 1.5), vyn::xbase::Status::Ok);
                // The day stays within 1 to 28. C0007 gets day 8 and the quantity 10.5, which the
                // row test reads back.
                ASSERT_EQ(t.PutDate(2, xbase::DateFromYmd(2026, 12, 1 + i % 28)),
                          vyn::xbase::Status::Ok);
                if (i % 7 == 0) ASSERT_EQ(t.WriteMemo(3, "memo"), vyn::xbase::Status::Ok);
                // This deletes C0000, C0010 and so on up to C0290, 30 records, which leaves 270
                // rows.
                if (i % 10 == 0) ASSERT_EQ(t.Delete(), vyn::xbase::Status::Ok);
                ASSERT_TRUE(xbase::Done(t.Commit()));
            }
            int order = 0;
            ASSERT_TRUE(xbase::Done(a.IndexTag("", "CODE", "F_CODE", "", false, false, order)));
        }
        ASSERT_TRUE(table.OpenTable(dir.str(), "T.DBF", "CDX"));
        // CODE is the only tag, so it is order 1. GoTop then lands on C0001, because C0000 is
        // deleted.
        ASSERT_TRUE(table.SetOrder(1));
        table.GoTop();
    }

    void TearDown() override { xbase::EngineSettings().deleted = false; }

    vyntest::TempDir dir;
    TVynTable table;
};

TEST_F(TableSourceTest, RowsFollowTheOrderAndSkipDeleted) {
    TVynTableSource src(table);
    ASSERT_EQ(src.RecordCount(), 270);
    ASSERT_EQ(src.FieldCount(), 4);
    EXPECT_EQ(src.FieldName(0), "F_CODE");
    std::vector<std::string> row;
    // Each block of ten codes loses one, so row r holds code r + 1 + r/9 in whole numbers: row 9
    // gives 9 + 1 + 1 = C0011, and row 135 gives 135 + 1 + 15 = C0151.
    struct Case {
        int64_t row;
        const char* code;
    } cases[] = {{0, "C0001"}, {1, "C0002"},   {8, "C0009"},
                 {9, "C0011"}, {269, "C0299"}, {135, "C0151"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(src.ReadRow(c.row, row)) << c.row;
        EXPECT_EQ(row[0], c.code) << c.row;
    }
    EXPECT_FALSE(src.ReadRow(270, row));
    ASSERT_TRUE(src.ReadRow(6, row)); // C0007: memo, 10.5, 2026.12.08
    EXPECT_EQ(row[1], "10.5000000");
    EXPECT_EQ(row[2], "2026.12.08");
    EXPECT_EQ(row[3], "(MEMO)");
    // C0001 has no memo, and the lower-case mark says so.
    ASSERT_TRUE(src.ReadRow(0, row));
    EXPECT_EQ(row[3], "(memo)");
}

TEST_F(TableSourceTest, ReadingLeavesTheCurrentRecordAndGoToRowMovesIt) {
    TVynTableSource src(table);
    EXPECT_EQ(src.CurrentRow(), 0);
    src.GoToRow(100);
    // Taken after GoToRow, so that the two reads on either side of row 100 would show any move of
    // the record.
    uint32_t rec = table.RecNo();
    std::vector<std::string> row;
    src.ReadRow(5, row);
    src.ReadRow(250, row);
    EXPECT_EQ(table.RecNo(), rec);
    EXPECT_EQ(src.CurrentRow(), 100);
    EXPECT_EQ(table.Data().GetString(0).substr(0, 5), "C0112");
}

TEST_F(TableSourceTest, WritesReachTheTable) {
    TVynTableSource src(table);
    ASSERT_TRUE(src.WriteField(3, 1, "1,234.5"));
    // The new code still sorts between C0003 and C0005, so the record stays at row 3 although its
    // key changed.
    ASSERT_TRUE(src.WriteField(3, 0, "C0004X"));
    std::vector<std::string> row;
    ASSERT_TRUE(src.ReadRow(3, row));
    EXPECT_EQ(row[0], "C0004X");
    EXPECT_EQ(row[1], "1234.5000000");
    EXPECT_FALSE(src.WriteField(999, 0, "x"));
    EXPECT_FALSE(src.WriteField(0, 9, "x"));

    // A text that is no number is refused with a word; the value stays.
    ScriptedMessages messages;
    for (const char* bad : {"abc", "1.2.3", "12abc", "-", "1,234.500※"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(src.WriteField(3, 1, bad));
        ASSERT_TRUE(src.ReadRow(3, row));
        EXPECT_EQ(row[1], "1234.5000000");
    }
    // One message for each of the five refused texts.
    ASSERT_EQ(messages.shown().size(), 5u);
    EXPECT_EQ(messages.shown()[0].kind, MsgKind::Warning);
    EXPECT_EQ(messages.texts()[0], "\"abc\"\r숫자가 아니므로 입력할 수 없습니다.");
    // A number too wide for the field is refused with its reason, never
    // stored as asterisks that read 0.
    EXPECT_FALSE(src.WriteField(3, 1, "1,200,000,000,000"));
    // The field has 19 places with 7 decimals, which leaves 11 before the point, and this number
    // needs 13.
    ASSERT_TRUE(src.ReadRow(3, row));
    EXPECT_EQ(row[1], "1234.5000000");
    ASSERT_EQ(messages.shown().size(), 6u);
    EXPECT_EQ(messages.texts()[5], "\"1,200,000,000,000\"\r숫자가 필드 폭을 넘습니다.");
    // Blank is zero, as an emptied cell always was.
    ASSERT_TRUE(src.WriteField(3, 1, " "));
    ASSERT_TRUE(src.ReadRow(3, row));
    EXPECT_EQ(row[1], "0.0000000");
    EXPECT_EQ(messages.shown().size(), 6u);
}

TEST_F(TableSourceTest, RefreshFollowsTheTable) {
    TVynTableSource src(table);
    // Moved on the table and not through the source, so the source has to pick up the new row in
    // Refresh.
    table.GoBottom();
    src.Refresh();
    EXPECT_EQ(src.CurrentRow(), 269);
}

} // namespace
