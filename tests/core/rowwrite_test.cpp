// A row whose write was refused leaves nothing behind: the table, closed and
// opened again, holds the rows it held before; after one of the table's syncs
// failed earlier in the same session, at most the row whole.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "core/catalogcreate.h"
#include "core/rowwrite.h"
#include "core/vyntable.h"
#include "support/fulldisk.h"
#include "support/testutil.h"
#include "xbase/fileio.h"
#include "xbase/table.h"

using namespace vyn;

namespace {

std::vector<std::string> LiveCodes(xbase::Table& d) {
    std::vector<std::string> codes;
    for (uint32_t r = 1; r <= d.PhysicalCount(); ++r)
        if (xbase::Done(d.Go(r)) && !d.Deleted()) codes.push_back(d.GetTrimmed(0));
    return codes;
}

TEST(DropFailedRow, ARefusedAppendLeavesNoRow) {
    struct Case {
        const char* name;
        const char* file; // whose writes are refused in turn
        bool syncLost;    // a sync of the table failed before the append
    };
    const Case cases[] = {
        {"index write", "ROWS.CDX", false},
        {"index write after a failed sync", "ROWS.CDX", true},
        {"table write after a failed sync", "ROWS.DBF", true},
    };
    for (const Case& c : cases) {
        int writes = 0;
        for (int nth = 0; nth == 0 || nth <= writes; ++nth) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(nth));
            vyntest::TempDir dir;
            ASSERT_TRUE(CreateTableFromDef(dir.str(), "ROWS", FoxDriver,
                                           {"", {{"F_CODE", 'C', 12, 0}}, {{"CODE", "F_CODE", ""}}, {}}));
            TVynTable table;
            ASSERT_TRUE(table.OpenTable(dir.str(), "ROWS.DBF", "CDX"));
            xbase::Table& t = table.Data();
            ASSERT_TRUE(xbase::Done(t.Append()));
            ASSERT_TRUE(xbase::Done(t.PutString(0, "KEPT")));
            ASSERT_TRUE(xbase::Done(t.Commit()));
            if (c.syncLost) { // a row whose write-out failed
                ASSERT_TRUE(xbase::Done(t.Hold()));
                xbase::Status s = t.Append();
                if (xbase::Done(s)) s = t.PutString(0, "SYNCED?");
                if (xbase::Done(s)) s = t.Commit();
                xbase::FailSyncsForTests(1000, 0, EIO);
                xbase::Ignore(t.Release()); // refused: the sync failed
                xbase::FailSyncsForTests(0);
                ASSERT_TRUE(t.SyncLost());
            }
            std::vector<std::string> want = LiveCodes(t);
            bool refused = false;
            {
                vyntest::FailedWriteFor refuse(c.file, nth);
                xbase::Status s = t.Append();
                const bool appended = xbase::Done(s);
                if (appended) s = t.PutString(0, "NEW");
                if (xbase::Done(s)) s = t.Commit();
                if (!xbase::Done(s)) DropFailedRow(t, appended);
                if (nth == 0) writes = refuse.Steps();
                refused = refuse.Refused();
                // After a failed sync the append is refused before its first byte.
                EXPECT_EQ(xbase::Done(s), !refused && !c.syncLost) << xbase::StatusText(s);
            }
            if (nth > 0 && !refused) continue;
            table.Close();
            ASSERT_TRUE(table.OpenTable(dir.str(), "ROWS.DBF", "CDX"));
            const std::vector<std::string> found = LiveCodes(table.Data());
            if (!refused && !c.syncLost) want.push_back("NEW");
            EXPECT_EQ(found, want);
        }
        if (c.syncLost)
            EXPECT_EQ(writes, 0) << c.name; // nothing written, not even a mark
        else
            EXPECT_GT(writes, 0) << c.name;
    }
}

} // namespace
