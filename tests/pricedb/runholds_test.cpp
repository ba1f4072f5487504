// The price-database runs that write many rows (the copies into a project,
// the bulk updates, a user book's deletion) hold the table they write for
// their length: another user's record write on it mid-run is refused, the
// run finishes as without the other user, and the table is free after it.

#include <functional>
#include <string>

#include "catalogue_fixture.h"
#include "pricedb/bulkupdate.h"
#include "pricedb/catalogue.h"
#include "pricedb/labourdb.h"
#include "pricedb/madbcopy.h"
#include "pricedb/userbooks.h"
#include "support/peeruser.h"
#include "xbase/settings.h"

namespace {

using namespace vyn;

// Each test parameter is an index into the table of run families below. SetUp seeds one material
// price of 500 and one labour price of 150000, and the chosen entry's functions then prepare a
// target table, run over it and check the row it wrote.
class PriceRunHoldTest : public vyntest::CatalogueTest,
                         public ::testing::WithParamInterface<size_t> {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        // A fatal ASSERT in the base set-up only returns from that function, so without this check
        // the set-up would go on over a half-made fixture.
        if (HasFatalFailure()) return;
        saved_ = xbase::EngineSettings();
        // Bounds the wait for a lock, so that an attempt on a held table gives up soon.
        xbase::EngineSettings().lockTimeoutMs = 150;
        xbase::EngineSettings().deleted = true;
        // One material at 500 a KG in the project's material database.
        RegisterMpsDb({{"M100001",
                        "REBAR",
                        "D10",
                        "KG",
                        "",
                        0,
                        {{vyntest::MpsEntryBytes('A', 'b', 101, 10), 500}}}});
        // The labour period NOIM2026 1H, price column 01, and a user book in column 02.
        const std::string sys = SyscomDir().string();
        for (auto [t, file] :
             {std::pair{&periods_, "LDBCINFO.DBF"}, std::pair{&periodPrices_, "LDBCOST.DBF"},
              std::pair{&books_, "LDBUINFO.DBF"}, std::pair{&bookPrices_, "LDBUSER.DBF"}})
            ASSERT_TRUE(t->OpenTable(sys, file, "CDX")) << file;
        // labour_ holds pointers to the member tables, so copies of it, such as the one a copy
        // session takes, work on these same open tables.
        labour_.userInfo = &books_, labour_.userPrices = &bookPrices_;
        labour_.periods = &periods_, labour_.periodPrices = &periodPrices_;
        // F_DBFLD 01 leads to the price column F_CS01, which the next row fills with 150000.
        vyntest::AddRow(periods_, {{"F_DBNAME", "NOIM2026"}, {"F_DBDES", "1H"}, {"F_DBFLD", "01"}});
        vyntest::AddRow(periodPrices_,
                        {{"F_CODE", "L1"}, {"F_DES", "LABOUR"}, {"F_CS01", "150000"}});
        // These two equal F_DBNAME and F_DBDES of the period row above, which ties the project to
        // that period.
        p.LaDb1 = "NOIM2026";
        p.LaDb2 = "1H";
        // Answers the copy conditions without a window. The function captures this fixture, so
        // TearDown has to put the old one back.
        oldCdt_ = SetCopyConditionDialog([this] {
            DbCdt.Options = cond;
            DbCdt.Done = true;
            DbCdt.Continue = false;
            return true;
        });
    }
    void TearDown() override {
        SetCopyConditionDialog(oldCdt_);
        // The settings are shared by the whole test process, so both changed values must go back.
        xbase::EngineSettings() = saved_;
        CatalogueTest::TearDown();
    }

    // A row of the project's `table` (so the other user has one to write);
    // answers the table's path.
    std::string Target(int table, const vyntest::Row& row) {
        AddTarget(table, row);
        return p.Table(table).Data().Path();
    }
    // The bulk update of `key` of `table` from the project's database: price #1.
    bool BulkUpdate(int table, const std::string& key) {
        TIlUpdateState s;
        s.project = &p;
        s.keys = {PadKey(key)};
        s.tableIndex = table;
        s.source = TBulkSource::Db;
        s.targets.price = {true, false, false};
        // True only when exactly one row was updated; a run that finishes but skips the row counts
        // as failed.
        return RunBulkUpdate(s, mps_, labour_) && s.done && s.updated == 1;
    }

    TVynTable periods_, periodPrices_, books_, bookPrices_;
    TLabourDbTables labour_;
    TMpsPriceDb mps_;
    std::function<bool()> oldCdt_;
    xbase::Settings saved_;
};

// Sizes both the table and the parameter range, so a new family needs this raised with it.
constexpr size_t kFamilies = 6;

TEST_P(PriceRunHoldTest, AnotherUsersWriteMidRunIsRefusedAndTheRunFinishes) {
    auto& t = *this;
    const vyntest::HeldRun families[kFamilies] = {
        {"material database copy",
         [&] {
             return t.Target(TblMCode, {{"F_CODE", "M9"}});
         },
         [&] {
             TMaDbSession s;
             if (!s.Init(t.p, {}, false)) return false;
             s.AddSelect("M100001");
             return s.CopyRun() && s.copied == 1;
         },
         [&] { EXPECT_EQ(t.Num(TblMCode, "M100001", "F_MA1"), 500); }},
        {"material database update",
         [&] {
             // The project's own code is M1; F_CODE2 carries the database code M100001, through
             // which the price of 500 is found.
             return t.Target(TblMCode,
                             {{"F_CODE", "M1"}, {"F_CODE2", "M100001"}, {"F_QUNIT", "KG"}});
         },
         [&] { return t.BulkUpdate(TblMCode, "M1"); },
         [&] { EXPECT_EQ(t.Num(TblMCode, "M1", "F_MA1"), 500); }},
        {"applied-price update",
         [&] {
             // The check expects 123 from 123.4, so the applied price is the column's value
             // without its fraction.
             return t.Target(TblMCode,
                             {{"F_CODE", "M1"}, {"F_CS01", "123.4"}, {"F_CS02", "123.4"}});
         },
         [&] {
             return RunAppliedPriceUpdate(t.p, {"M1"}, {true, false, false}, 0, t.mps_);
         },
         [&] { EXPECT_EQ(t.Num(TblMCode, "M1", "F_MA1"), 123); }},
        {"labour database copy",
         [&] {
             return t.Target(TblLCode, {{"F_CODE", "L9"}});
         },
         [&] {
             TLaDbSession s;
             s.tables = t.labour_;
             if (!s.InitLabourDb(t.p, {}, false) || !s.Prepare(SyscomDir().string())) return false;
             s.marks.Toggle("L1");
             return s.Copy() && s.copied == 1;
         },
         [&] { EXPECT_EQ(t.Num(TblLCode, "L1", "F_LA1"), 150000); }},
        {"labour database update",
         [&] {
             // Here the project row has the same code as the period's price row, so no second code
             // is needed.
             return t.Target(TblLCode, {{"F_CODE", "L1"}});
         },
         [&] { return t.BulkUpdate(TblLCode, "L1"); },
         [&] { EXPECT_EQ(t.Num(TblLCode, "L1", "F_LA1"), 150000); }},
        {"user book deletion",
         [&] {
             vyntest::AddRow(t.books_, {{"F_DBNAME", "MINE"}, {"F_DBFLD", "02"}});
             vyntest::AddRow(t.bookPrices_, {{"F_CODE", "L1"}, {"F_CS02", "777"}});
             return t.bookPrices_.Data().Path();
         },
         [&] { return t.books_.Go(1) && DeleteUserBook(t.books_, t.bookPrices_, false); },
         [&] {
             // The price row itself stays; its column 02 goes from 777 to 0, and the book leaves
             // the list.
             ASSERT_EQ(t.bookPrices_.Data().Go(1), xbase::Status::Ok);
             EXPECT_EQ(t.bookPrices_.Data().GetDouble("F_CS02"), 0);
             EXPECT_TRUE(LoadUserBooks(t.books_, false).empty());
         }},
    };

    vyntest::ExpectRunHoldsTable(families[GetParam()]);
}

// Range leaves out its end, giving 0 to 5, and each family gets a fresh fixture.
INSTANTIATE_TEST_SUITE_P(EveryRun, PriceRunHoldTest, ::testing::Range<size_t>(0, kFamilies));

} // namespace
