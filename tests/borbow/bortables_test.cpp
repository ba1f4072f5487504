// The run's tables and the grammar of resource and work-item keys.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <string>

#include "borfixture.h"
#include "xbase/dbfformat.h"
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
    EXPECT_EQ(BorSeqKey(0), ".    0");
    EXPECT_EQ(BorSeqKey(-25), ".  -25");
    EXPECT_EQ(BorSeqKey(12345), ".12345");
    EXPECT_EQ(BorSeqKey(1234567), ".12345"); // its first five
}

// The sum groups keys, cut or blank-padded to their width, by their bytes
// as numbers: the same order as comparing the padded texts, CP949 bytes
// above 0x7F, keys cut at the width and keys ending in blanks included.
TEST(BorKeysTest, SumKeysCompareAsTheirTexts) {
    const std::string keys[] = {"",
                                "L001L=L",
                                "L001L=L        ",
                                "L001L=M        ",
                                "L001L=L        X",
                                "L001L=L        XY",
                                "L001L=L        XZ",
                                "L001L=L        \x01",
                                "\xB0\xA1L=L",
                                "L001\xB0\xA1M=M",
                                "L001\xB1\xA1M=M",
                                "\x7FL=L",
                                "AAAAAAAAAAAAAAAAAAAA",
                                "AAAAAAAAAAAAAAAAAAAB",
                                std::string("L001\0L=L", 8),
                                "L001",
                                std::string("L001\0", 5)};
    // As the sum keeps them: cut or blank-padded to a work item's or a
    // resource's width.
    for (const size_t width : {size_t(CodeWidth + 1), size_t(CodeWidth + 3)})
        for (const std::string& a : keys)
            for (const std::string& b : keys) {
                const auto padded = [&](const std::string& k) {
                    std::string p = k.substr(0, width);
                    p.resize(width, ' ');
                    return p;
                };
                BorSumEntry x, y;
                x.Set(a, width);
                y.Set(b, width);
                ASSERT_EQ(x.Code1(), padded(a));
                const int want = padded(a).compare(padded(b));
                EXPECT_EQ((x.Compare(y) > 0) - (x.Compare(y) < 0), (want > 0) - (want < 0))
                    << a << " / " << b << " width " << width;
            }
}

// A quantity as its field keeps it: what the engine's number text of that
// width and places reads back as, for every kind of value and field.
TEST(BorKeysTest, StoredNumbersReadBackAsTheFieldText) {
    const double values[] = {0,
                             -0.0,
                             1,
                             -1,
                             0.5,
                             2.675,
                             1.00000005,
                             -1.00000005,
                             0.1 + 0.2,
                             1.0 / 3,
                             -2.0 / 3,
                             123456.78901234,
                             9999999999.9999999,
                             -9999999999.99999994,
                             12345678901.5,
                             1e-8,
                             -4e-8,
                             6e-8,
                             99999999.999999995,
                             1e15,
                             1e300,
                             std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    const std::pair<int, int> fields[] = {{19, 7}, {15, 3}, {10, 0}, {5, 2}, {4, 2}, {30, 16}};
    for (const auto& [width, places] : fields)
        for (double v : values) {
            xbase::FieldInfo f;
            f.type = 'N';
            f.width = uint16_t(width);
            f.decimals = uint8_t(places);
            std::string text(size_t(width), ' ');
            xbase::dbf::FormatNumber(v, width, places, text.data());
            const double want = xbase::dbf::ParseNumber(text);
            const double got = BorStoredNumber(f, v);
            EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0)
                << v << " N" << width << "." << places << ": " << got << " != " << want;
        }
}

// A stored number stored again in a field of its format reads back the same
// wherever BorStoredAgain skips the field text: swept over the places and
// magnitudes it takes, the half-way cases included.
TEST(BorKeysTest, StoredNumbersStoreAgainAsThemselves) {
    const std::pair<int, int> fields[] = {{19, 7}, {15, 3}, {10, 0}, {12, 5}, {30, 16}};
    uint64_t seed = 88172645463325252ull;
    for (const auto& [width, places] : fields) {
        xbase::FieldInfo f;
        f.type = 'N';
        f.width = uint16_t(width);
        f.decimals = uint8_t(places);
        for (int i = 0; i < 20000; ++i) {
            seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
            // Up to 1e6 on a log scale, some exactly half-way between two
            // texts, some negative.
            const double magnitude = std::pow(10.0, double(seed % 14000) / 1000.0 - 8);
            double v = (seed >> 20 & 1) ? -magnitude : magnitude;
            if (seed >> 21 & 1)
                v = (std::floor(v * std::pow(10.0, places)) + 0.5) / std::pow(10.0, places);
            const double stored = BorStoredNumber(f, v);
            const double want = BorStoredNumber(f, stored);
            const double got = BorStoredAgain(f, f, stored);
            ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0)
                << v << " N" << width << "." << places << ": " << got << " != " << want;
        }
    }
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
        ASSERT_EQ(d.PutString("BFR_CODE", BorSeqKey(10)), xbase::Status::Ok);
        ASSERT_EQ(d.PutString("BFR_CODE1", "L001L=L"), xbase::Status::Ok);
        ASSERT_EQ(d.PutDouble("BFR_QTY", 1.25), xbase::Status::Ok);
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
        ASSERT_EQ(d.PutString("BFR_CODE", BorSeqKey(20)), xbase::Status::Ok);
        ASSERT_EQ(d.Commit(), xbase::Status::Ok);
        EXPECT_EQ(d.PhysicalCount(), 1u);
        EXPECT_TRUE(run.freeTable->Engine().Seek(".   20", false));
        EXPECT_FALSE(d.Deleted());
        EXPECT_EQ(run.freeTable->IndexOrd(), 1);
        EXPECT_FALSE(again.OpenTable(work, "BORFREE.DBF", "CDX"));

        FreeBorTables(run);
        ASSERT_TRUE(FreeCalcWorkTable());
        EXPECT_FALSE(run.freeTable || run.resultTable);
        EXPECT_TRUE(again.OpenTable(work, "BORFREE.DBF", "CDX"));
        std::filesystem::remove(other);
    }
}

// Rows handed to the result writer reach the table as the table's own
// appends leave it: in order over several batches, items that go on from
// one batch to the next, each quantity as the field stores it, and a row
// rewritten in place after a drain; the index built from the keys it
// gathered is the one built from the table.
TEST_F(BorTablesTest, WriterAppendsAsTheTableDoes) {
    const auto fill = [&](bool threaded) {
        MakeTables(false);
        EXPECT_TRUE(DeferBorResultIndex(run));
        xbase::Table& t = run.resultTable->Data();
        const xbase::FieldInfo& qty = t.Field(run.resultQtyField);
        const xbase::FieldInfo& key = t.Field(run.resultCode1Field);
        const xbase::FieldInfo& item = t.Field(run.resultCodeField);
        // The writer also gathers the keys the index is then built from.
        std::optional<BorResultWriter> writer;
        if (threaded) {
            EXPECT_TRUE(run.resultKeys.Start(t, "BM_CODE+BM_CODE1", 0));
            writer.emplace(t, &key, &qty, &run.resultKeys);
        }
        std::string image(t.BlankRecord(), t.RecordLength());
        for (uint32_t rec = 1; rec <= 40000; ++rec) {
            if (rec % 1500 == 1) {
                const std::string code = PadRight(Variant("H" + std::to_string(rec)), item.width);
                std::memcpy(image.data() + item.offset, code.data(), code.size());
                if (writer) writer->BeginItem(image);
            }
            const std::string code =
                PadRight(Variant("L" + std::to_string(rec % 977) + "L=L"), key.width);
            const double q = rec * 0.123456789 - 300;
            if (writer) {
                EXPECT_EQ(writer->Append(code, q), rec);
            } else {
                std::memcpy(image.data() + key.offset, code.data(), code.size());
                BorPutNumber(qty, q, image.data() + qty.offset);
                EXPECT_EQ(t.AppendRecord(image.data()), xbase::Status::Ok);
            }
            if (rec == 5000) {
                if (writer) EXPECT_TRUE(writer->Drain());
                EXPECT_TRUE(run.resultTable->Go(17));
                EXPECT_EQ(t.PutDouble(run.resultQtyField, -1.5), xbase::Status::Ok);
                EXPECT_EQ(t.Commit(), xbase::Status::Ok);
            }
        }
        if (writer) EXPECT_TRUE(writer->Finish());
        FreeBorTables(run); // the index built
        EXPECT_TRUE(FreeCalcWorkTable());
        return vyntest::ReadBytes(dir.path() / "PROJBOR.DBF") +
               vyntest::ReadBytes(dir.path() / "PROJBOR.CDX");
    };
    const std::string threaded = fill(true);
    EXPECT_TRUE(threaded == fill(false)) << "the tables differ";
}

TEST_F(BorTablesTest, AFolderThatCannotHoldTheTablesFails) {
    run.bow = false;
    EXPECT_FALSE(CreateBorTables(run, p, (dir.path() / "missing").string()));
    EXPECT_FALSE(run.freeTable);
    ASSERT_EQ(CalcErrorList.size(), 1u);
    EXPECT_NE(CalcErrorList[0].Text.find("BORFREE.DBF"), std::string::npos);
}

} // namespace
