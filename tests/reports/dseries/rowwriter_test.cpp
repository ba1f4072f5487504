// Rows of a report table written through a RowWriter (on a thread of its
// own, on two or three (images made on one or two, appended in order on
// another) or on the caller's, several batches) against the same rows written
// straight into the table: the same file, the same page starts, and the
// same values read back from the row being written (numbers at the field's
// decimals, at the most their field holds, given as text, texts cut on a
// character boundary, a field left blank after rows that filled it, a memo
// written in the first rows only). Through a writer, rows held past a
// batch's end are kept or dropped again; the same with the images made on
// the caller's thread. A number too large for its field stops the rows the
// same way on every path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/numfmt.h"
#include "core/vyntable.h"
#include "reports/dseries/comparework.h"
#include "reports/dseries/recordrows.h"

using namespace vyn;
using namespace vyn::rpt;

namespace {

namespace fs = std::filesystem;

struct Written {
    std::string bytes;
    std::vector<std::pair<int, uint32_t>> starts;
    std::vector<double> readBack;
};

enum class Through { Table, CallersThread, OwnThread, TwoThreads, ThreeThreads };
// With `balance`, the images are made on the caller's thread (not threaded:
// every batch's; with a thread of its own: each batch's while the thread is
// behind).

Written WriteRows(const fs::path& dir, Through through, bool balance = false) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::vector<FieldDef> fields = {{"F_PAGE", 'N', 5, 0},  {"F_DES", 'C', 10, 0},
                                          {"F_TOT1", 'N', 10, 2}, {"F_QQTY1", 'N', 6, 1},
                                          {"F_TXT", 'C', 6, 0},   {"F_AMT", 'C', 12, 0},
                                          {"F_INIT", 'M', 10, 0}};
    const std::string path = (dir / "R.DBF").string();
    EXPECT_TRUE(TVynTable::CreateTableFile(path, FoxDriver, fields));
    Written w;
    {
        TVynTable t;
        t.SetExclusive(true);
        EXPECT_TRUE(t.OpenTable(dir.string(), "R.DBF", "CDX"));
        EXPECT_TRUE(t.Hold());
        CompareRun run;
        run.ReportTable = &t;
        std::optional<RowWriter> writer;
        if (through != Through::Table) writer.emplace(run, static_cast<int>(through) - 1, balance);
        CompareRow row(run, t.Data());
        RecordRows rows;
        const int page = t.Data().FieldIndex("F_PAGE");
        const std::vector<int> readFields = {row.Field("F_TOT1"), row.Field("F_QQTY1"),
                                             row.Field("F_TXT"),  row.Field("F_DES"),
                                             row.Field("F_AMT"),  -1};
        const char* texts[] = {"x가나다라마바", "ab", "12.5", " 7 ", ""};
        const double numbers[] = {1234.565, -0.005, 9999999.99, 0, 9999.94, -12.25};
        // More rows than a batch holds, held: through a writer `keep` false
        // drops them again.
        constexpr int kHeld = static_cast<int>(RowWriter::kBatchRows) + 52;
        const auto heldRows = [&](int p, bool keep) {
            std::optional<RowWriter::Mark> mark;
            if (writer) mark = writer->Hold();
            for (int k = 0; k < kHeld; ++k) {
                rows.Add(p);
                rows.Text("F_DES", keep ? "kept" : "dropped");
                rows.Number("F_TOT1", k);
            }
            if (!writer) {
                if (keep) rows.Write(run);
                rows.Drop(rows.Size());
                return;
            }
            rows.Write(run);
            if (keep)
                writer->Keep();
            else
                writer->Drop(*mark);
        };
        for (int i = 0; i < 5000; ++i) {
            const int p = 1 + i / 37;
            const double v = numbers[i % 6];
            if (i == 1000 || i == 2500) heldRows(p, i == 1000);
            if (i % 5 == 4) { // a record of two rows
                rows.Add(p);
                rows.Text("F_DES", texts[i % 4]);
                rows.Number("F_TOT1", v);
                rows.Amount("F_AMT", v);
                rows.Add(0);
                rows.Amount("F_TOT1", v / 3);
                rows.Number("F_TXT", v);
                if (i < 1000 && i % 10 == 4) rows.Text("F_INIT", "memo " + std::to_string(i));
                rows.Write(run);
                continue;
            }
            row.Begin(p, page);
            row.Text("F_DES", texts[i % 5]);
            row.Number(row.Field("F_TOT1"), v);
            row.Text("F_QQTY1", texts[(i + 1) % 5]); // a number given as text
            row.Number(row.Field("F_TXT"), v);
            if (i % 3 == 0) row.Number(row.Field("F_QQTY1"), v); // the later value holds
            if (i % 7 < 2) row.Number(row.Field("F_AMT"), v);    // blank on other rows
            for (int f : readFields)
                w.readBack.push_back(row.Stored(f));
            row.End();
        }
        if (writer) writer->Finish();
        w.starts = run.PageStarts.Starts();
        EXPECT_EQ(t.Data().PhysicalCount(), 6000u + kHeld);
        EXPECT_TRUE(t.Release());
        t.Close();
    }
    std::ifstream in(path, std::ios::binary);
    w.bytes.assign(std::istreambuf_iterator<char>(in), {});
    return w;
}

TEST(RowWriter, WritesWhatTheTableWouldHoldWrittenDirectly) {
    const fs::path dir = fs::temp_directory_path() / ("rowwriter_" + std::to_string(::getpid()));
    const Written direct = WriteRows(dir / "direct", Through::Table);
    ASSERT_FALSE(direct.bytes.empty());
    for (const bool balance : {false, true})
        for (const Through through : {Through::CallersThread, Through::OwnThread,
                                      Through::TwoThreads, Through::ThreeThreads}) {
            const Written w = WriteRows(dir / "writer", through, balance);
            EXPECT_TRUE(direct.bytes == w.bytes) << int(through) << " " << balance;
            EXPECT_EQ(direct.starts, w.starts) << int(through) << " " << balance;
            EXPECT_EQ(direct.readBack, w.readBack) << int(through) << " " << balance;
        }
    fs::remove_all(dir);
}

TEST(RowWriter, ANumberTooLargeForItsFieldStopsTheRowsOnEveryPath) {
    const fs::path dir = fs::temp_directory_path() / ("rowwide_" + std::to_string(::getpid()));
    for (const Through through : {Through::Table, Through::CallersThread, Through::OwnThread,
                                  Through::TwoThreads, Through::ThreeThreads}) {
        SCOPED_TRACE(int(through));
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string path = (dir / "R.DBF").string();
        const std::vector<FieldDef> fields = {
            {"F_PAGE", 'N', 5, 0}, {"F_CODE", 'C', 12, 0}, {"F_TOT1", 'N', 10, 2}};
        ASSERT_TRUE(TVynTable::CreateTableFile(path, FoxDriver, fields));
        TVynTable t;
        t.SetExclusive(true);
        ASSERT_TRUE(t.OpenTable(dir.string(), "R.DBF", "CDX"));
        ASSERT_TRUE(t.Hold());
        std::string what;
        {
            CompareRun run;
            run.ReportTable = &t;
            std::optional<RowWriter> writer;
            if (through != Through::Table) writer.emplace(run, static_cast<int>(through) - 1);
            RecordRows rows;
            try {
                for (int i = 0; i < 3; ++i) {
                    rows.Add(1);
                    rows.Text("F_CODE", "A0" + std::to_string(i));
                    rows.Number("F_TOT1", i == 2 ? 1e12 : i);
                }
                rows.Write(run);
                if (writer) writer->Finish();
            } catch (const RptWriteFailure& e) {
                what = e.what();
            }
        }
        EXPECT_EQ(what, NumberTooWideText("A02", "F_TOT1", 1e12));
        ASSERT_TRUE(t.Release());
        t.Close();
    }
    fs::remove_all(dir);
}

} // namespace
