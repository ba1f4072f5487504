// A row whose write was refused leaves nothing behind: the table, closed and
// opened again, holds the rows it held before; after one of the table's syncs
// failed earlier in the same session, at most the row whole.

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogcreate.h"
#include "core/rowwrite.h"
#include "core/tablehold.h"
#include "core/vyntable.h"
#include "core/wholerun.h"
#include "support/failingwrites.h"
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

// A row refused inside an ordinary held run that wrote a row before it is
// told with what the run left (RunLeftLine); the first row of a run, a row
// written unheld and one of a run all or nothing (taken back) are not.
TEST(PostRow, ARowRefusedAfterItsRunWroteSaysWhatTheRunLeft) {
    enum class Hold { None, Ordinary, Whole };
    struct Case {
        Hold hold;
        int refused; // the row refused: 1 the first
        bool left;
    };
    const Case cases[] = {{Hold::Ordinary, 2, true},
                          {Hold::Ordinary, 1, false},
                          {Hold::None, 2, false},
                          {Hold::Whole, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(&c - cases));
        vyntest::TempDir dir;
        ASSERT_TRUE(CreateTableFromDef(dir.str(), "ROWS", FoxDriver,
                                       {"", {{"F_CODE", 'C', 12, 0}}, {{"CODE", "F_CODE", ""}}, {}}));
        TVynTable table;
        ASSERT_TRUE(table.OpenTable(dir.str(), "ROWS.DBF", "CDX"));
        std::optional<TableHold> hold;
        if (c.hold == Hold::Ordinary) hold.emplace(std::initializer_list<TVynTable*>{&table});
        if (c.hold == Hold::Whole) ASSERT_TRUE(table.HoldWhole());
        std::string fault;
        {
            vyntest::FailingWrites failing(table.Data(), {c.refused});
            for (const char* code : {"R1", "R2"}) {
                ASSERT_TRUE(xbase::Done(table.Data().Append()));
                ASSERT_TRUE(xbase::Done(table.Data().PutString(0, code)));
                if (fault = PostRow(table); !fault.empty()) break;
            }
        }
        EXPECT_NE(fault.find("ROWS."), std::string::npos) << fault;
        EXPECT_EQ(fault.find(kRunLeftText) != std::string::npos, c.left) << fault;
        if (hold) EXPECT_TRUE(hold->Release());
        if (c.hold == Hold::Whole) EXPECT_TRUE(table.Release());
    }
}

} // namespace
