// The run's tables and the grammar of resource and work-item keys.

#include <gtest/gtest.h>

#include <fstream>

#include "borfixture.h"
#include "xbase/settings.h"

namespace {

using namespace vyn;

TEST(BorKeysTest, ResourceKeysOfChildCodes) {
    struct Case {
        const char* code;
        const char* tunit;
        std::vector<std::string> keys;
    } cases[] = {
        {"L001", "", {"L001L=L"}},
        {"M001   ", "1", {"M001M=M"}},
        {"M001", "2", {"N001M=M"}},
        {"M001", "3", {"O001M=M"}},
        {"M001", " ", {"O001M=M"}},
        {"E0101", "", {"E0101L=L", "E0101M=M", "E0101E=E"}},
        {"G001", "", {"G001L=L", "G001M=M", "G001E=E"}},
        {"G", "1", {"GL=L", "GM=M", "GE=E"}},
        {"H001", "", {}},
        {"", "", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BorResourceKeys(c.code, c.tunit), c.keys) << c.code << "/" << c.tunit;
    EXPECT_EQ(BorKey(" L001 ", 'L', 'M'), "L001L=M");
    EXPECT_EQ(BowKey("H002  ", 'E'), "H002E");
    EXPECT_EQ(BorSeqKey(10), ".   10");
    EXPECT_EQ(BorSeqKey(12345), ".12345");
}

class BorTablesTest : public vyntest::BorProjectTest {};

TEST_F(BorTablesTest, EachRunMakesItsTablesAndLeavesTheOtherResult) {
    for (bool bow : {false, true}) {
        SCOPED_TRACE(bow ? "BOW" : "BOR");
        const std::string other = (dir.path() / (bow ? "PROJBOR.DBF" : "PROJBOW.DBF")).string();
        std::filesystem::remove(other);
        { std::ofstream(other) << "kept"; }
        // An earlier scratch table is replaced.
        { std::ofstream(work + "/BORFREE.DBF") << "old"; }
        MakeTables(bow);
        std::ifstream in(other);
        std::string text;
        in >> text;
        EXPECT_EQ(text, "kept");
        ASSERT_TRUE(run.freeTable && run.resultTable);
        EXPECT_EQ(run.resultTable->TableName(), bow ? "PROJBOW.DBF" : "PROJBOR.DBF");
        const xbase::Table& r = run.resultTable->Data();
        EXPECT_EQ(r.Field(r.FieldIndex("BM_CODE1")).width, bow ? 13 : 15);
        EXPECT_EQ(run.freeTable->IndexOrd(), 1);
        EXPECT_EQ(run.resultTable->IndexOrd(), 1);
        EXPECT_TRUE(std::filesystem::exists(work + "/CCIJ.DBF"));

        // Both are held for the run: nobody else opens them.
        TVynTable again;
        EXPECT_FALSE(again.OpenTable(work, "BORFREE.DBF", "CDX"));
        EXPECT_FALSE(again.OpenTable(dir.str(), bow ? "PROJBOW.DBF" : "PROJBOR.DBF", "CDX"));

        // Rows are found by their key.
        xbase::Table& d = run.freeTable->Data();
        ASSERT_TRUE(AppendBorFreeRow(run));
        d.PutString("BFR_CODE", BorSeqKey(10));
        d.PutString("BFR_CODE1", "L001L=L");
        d.PutDouble("BFR_QTY", 1.25);
        ASSERT_EQ(d.Commit(), xbase::Status::Ok);
        EXPECT_TRUE(run.freeTable->Engine().Seek(".   10", false));
        // Emptied for the next item (the row marked deleted, so hidden with
        // deleted records hidden as the program runs), and still held. The
        // next row takes the deleted one's place.
        EXPECT_TRUE(EmptyBorFreeTable(run));
        ASSERT_TRUE(run.freeTable->Go(1));
        EXPECT_TRUE(d.Deleted());
        {
            const bool hidden = xbase::EngineSettings().deleted;
            xbase::EngineSettings().deleted = true;
            EXPECT_TRUE(run.freeTable->GoTop() || run.freeTable->Eof());
            EXPECT_TRUE(run.freeTable->Eof());
            xbase::EngineSettings().deleted = hidden;
        }
        ASSERT_TRUE(AppendBorFreeRow(run));
        d.PutString("BFR_CODE", BorSeqKey(20));
        ASSERT_EQ(d.Commit(), xbase::Status::Ok);
        EXPECT_EQ(d.PhysicalCount(), 1u);
        EXPECT_TRUE(run.freeTable->Engine().Seek(".   20", false));
        EXPECT_FALSE(d.Deleted());
        EXPECT_EQ(run.freeTable->IndexOrd(), 1);
        EXPECT_FALSE(again.OpenTable(work, "BORFREE.DBF", "CDX"));

        FreeBorTables(run);
        FreeCalcWorkTable();
        EXPECT_FALSE(run.freeTable || run.resultTable);
        EXPECT_TRUE(again.OpenTable(work, "BORFREE.DBF", "CDX"));
        std::filesystem::remove(other);
    }
}

TEST_F(BorTablesTest, AFolderThatCannotHoldTheTablesFails) {
    run.bow = false;
    EXPECT_FALSE(CreateBorTables(run, p, (dir.path() / "missing").string()));
    EXPECT_FALSE(run.freeTable);
    ASSERT_EQ(CalcErrorList.size(), 1u);
    EXPECT_NE(CalcErrorList[0].Text.find("BORFREE.DBF"), std::string::npos);
}

} // namespace
