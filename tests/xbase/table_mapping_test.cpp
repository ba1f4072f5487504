// Reading records in exclusive mode, where records come from a mapping of the
// file, against the same steps in shared mode.
#include "support/answers.h"
#include "support/testutil.h"
#include "xbase/fileio.h"
#include "xbase/fpt.h"
#include "xbase/parallel.h"
#include "xbase/settings.h"
#include "xbase/table.h"
#include "xbase_table_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace vyn::xbase;

namespace {

class XbaseTableMapping : public vyntest::XbaseTableFixture {};

} // namespace

// Exclusive opens copy a record out of the file mapping only when it is used;
// every way of reading, changing and checking the record must see it as a
// shared open does.
TEST_F(XbaseTableMapping, RecordsReadTheSameSharedAndExclusive) {
    const std::vector<FieldDef> fields{{"F_CODE", 'C', 12, 0}, {"F_SEQ", 'N', 5, 0}};
    for (bool exclusive : {false, true}) {
        SCOPED_TRACE(exclusive ? "exclusive" : "shared");
        std::string p = Path(exclusive ? "lazyx.dbf" : "lazys.dbf");
        ASSERT_EQ(Table::Create(p, fields), Status::Ok);
        Table t;
        ASSERT_EQ(t.Open(p, OpenMode{exclusive, false}), Status::Ok);
        for (int i = 1; i <= 6; ++i) {
            ASSERT_EQ(t.Append(), Status::Ok);
            ASSERT_EQ(t.PutInteger("F_SEQ", i), Status::Ok);
        }
        ASSERT_EQ(t.Flush(), Status::Ok);
        ASSERT_EQ(t.Close(), Status::Ok);
        ASSERT_EQ(t.Open(p, OpenMode{exclusive, false}), Status::Ok);
        for (uint32_t r : {2u, 5u}) {
            ASSERT_EQ(t.Go(r), Status::Ok);
            ASSERT_EQ(t.Delete(), Status::Ok);
        }
        ASSERT_EQ(t.Go(5), Status::Ok);
        EXPECT_TRUE(t.Deleted());

        EngineSettings().deleted = true;
        std::vector<int64_t> seen;
        for (MUST_OK(t.GoTop()); !t.Eof(); MUST_OK(t.Skip()))
            seen.push_back(t.RecNo() * 10 + t.GetInteger("F_SEQ"));
        EXPECT_EQ(seen, (std::vector<int64_t>{11, 33, 44, 66}));
        ASSERT_EQ(t.SetFilter("F_SEQ > 3"), Status::Ok);
        seen.clear();
        for (MUST_OK(t.GoBottom()); !t.Bof(); MUST_OK(t.Skip(-1)))
            seen.push_back(t.GetInteger("F_SEQ"));
        EXPECT_EQ(seen, (std::vector<int64_t>{6, 4}));
        t.ClearFilter();
        EngineSettings().deleted = false;

        // Moves without reading, then a read, an undone change, a flush.
        ASSERT_EQ(t.Go(3), Status::Ok);
        ASSERT_EQ(t.Go(4), Status::Ok);
        EXPECT_EQ(t.GetInteger("F_SEQ"), 4);
        ASSERT_EQ(t.PutInteger("F_SEQ", 40), Status::Ok);
        t.Discard();
        EXPECT_EQ(t.GetInteger("F_SEQ"), 4);
        ASSERT_EQ(t.Go(6), Status::Ok);
        ASSERT_EQ(t.Flush(), Status::Ok);
        EXPECT_EQ(t.GetInteger("F_SEQ"), 6);
        ASSERT_EQ(t.PutInteger("F_SEQ", 60), Status::Ok);
        ASSERT_EQ(t.Go(1), Status::Ok);
        ASSERT_EQ(t.Go(6), Status::Ok);
        EXPECT_EQ(t.GetInteger("F_SEQ"), 60);
        if (exclusive) {
            ASSERT_EQ(t.Pack(), Status::Ok);
            EXPECT_EQ(t.PhysicalCount(), 4u);
            ASSERT_EQ(t.Go(4), Status::Ok);
            EXPECT_EQ(t.GetInteger("F_SEQ"), 60);
        }
    }
}

namespace {

// The bytes of record `r` as the file holds them, read past the table.
std::string FileRecord(const std::string& path, const Table& t, uint32_t r) {
    std::string out(t.RecordLength(), '\0');
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    std::fseek(f, long(t.HeaderLength()) + long(r - 1) * long(t.RecordLength()), SEEK_SET);
    const size_t got = std::fread(out.data(), 1, out.size(), f);
    std::fclose(f);
    return got == out.size() ? out : std::string();
}

// A table of `count` records: F_CODE "code <r>" (250 bytes, so records of
// 258 bytes and stretches of the file ending inside records), F_SEQ r.
void MakeCodedTable(const std::string& path, uint32_t count) {
    const std::vector<FieldDef> fields{{"F_CODE", 'C', 250, 0}, {"F_SEQ", 'N', 7, 0}};
    ASSERT_EQ(Table::Create(path, fields), Status::Ok);
    Table t;
    ASSERT_EQ(t.Open(path, OpenMode{true, false}), Status::Ok);
    for (uint32_t r = 1; r <= count; ++r) {
        ASSERT_EQ(t.Append(), Status::Ok);
        ASSERT_EQ(t.PutString("F_CODE", "code " + std::to_string(r)), Status::Ok);
        ASSERT_EQ(t.PutInteger("F_SEQ", r), Status::Ok);
    }
    ASSERT_EQ(t.Close(), Status::Ok);
}

} // namespace

// Where nobody else writes the file (exclusive, or shared and held) a
// committed edit is stored through the mapping: it is in the file at once,
// for records there at the open, appended since, and after a pack or a zap
// has changed the file under the mapping.
TEST_F(XbaseTableMapping, CommittedEditsAreInTheFileAtOnce) {
    const std::vector<FieldDef> fields{{"F_CODE", 'C', 12, 0}, {"F_SEQ", 'N', 5, 0}};
    for (bool exclusive : {false, true}) {
        SCOPED_TRACE(exclusive ? "exclusive" : "shared, held");
        std::string p = Path(exclusive ? "storex.dbf" : "stores.dbf");
        ASSERT_EQ(Table::Create(p, fields), Status::Ok);
        Table t;
        ASSERT_EQ(t.Open(p, OpenMode{exclusive, false}), Status::Ok);
        for (int i = 1; i <= 5; ++i) {
            ASSERT_EQ(t.Append(), Status::Ok);
            ASSERT_EQ(t.PutInteger("F_SEQ", i), Status::Ok);
        }
        ASSERT_EQ(t.Close(), Status::Ok);
        ASSERT_EQ(t.Open(p, OpenMode{exclusive, false}), Status::Ok);
        ASSERT_EQ(t.Hold(), Status::Ok);
        auto edit = [&](uint32_t r, int seq) {
            ASSERT_EQ(t.Go(r), Status::Ok);
            ASSERT_EQ(t.PutInteger("F_SEQ", seq), Status::Ok);
            ASSERT_EQ(t.Commit(), Status::Ok);
            EXPECT_EQ(FileRecord(p, t, r), std::string(t.Record(), t.RecordLength()))
                << "record " << r;
        };
        edit(2, 20);
        edit(5, 50);
        ASSERT_EQ(t.Append(), Status::Ok); // record 6, past the mapped end
        ASSERT_EQ(t.PutInteger("F_SEQ", 6), Status::Ok);
        ASSERT_EQ(t.Flush(), Status::Ok);
        edit(6, 60);
        edit(1, 10);
        if (exclusive) {
            ASSERT_EQ(t.Go(3), Status::Ok);
            ASSERT_EQ(t.Delete(), Status::Ok);
            ASSERT_EQ(t.Pack(), Status::Ok); // a new file under the table
            edit(5, 61);
            ASSERT_EQ(t.Zap(), Status::Ok);
            ASSERT_EQ(t.Append(), Status::Ok);
            ASSERT_EQ(t.Flush(), Status::Ok);
            edit(1, 7);
        }
        ASSERT_EQ(t.Release(), Status::Ok);
        ASSERT_EQ(t.Close(), Status::Ok);
        ASSERT_EQ(t.Open(p, OpenMode{false, true}), Status::Ok);
        std::vector<int64_t> seqs;
        for (MUST_OK(t.GoTop()); !t.Eof(); MUST_OK(t.Skip()))
            seqs.push_back(t.GetInteger("F_SEQ"));
        const std::vector<int64_t> want =
            exclusive ? std::vector<int64_t>{7} : std::vector<int64_t>{10, 20, 3, 4, 50, 60};
        EXPECT_EQ(seqs, want);
    }
}

// Values of a record nobody has changed are read straight from the mapping;
// they must stay the record's values when the mapping goes away under it (a
// sync or the release of a hold), and give way to the record's changes until
// they are committed or undone.
TEST_F(XbaseTableMapping, ValuesReadInPlaceFollowTheRecord) {
    const std::vector<FieldDef> fields{{"F_CODE", 'C', 8, 0},
                                       {"F_QTY", 'N', 9, 2},
                                       {"F_DATE", 'D', 8, 0},
                                       {"F_OK", 'L', 1, 0},
                                       {"F_MEMO", 'M', 10, 0}};
    struct Case {
        const char* name;
        bool exclusive;
        // what happens between the move onto record 2 and the reads
        void (*between)(Table&);
    };
    const Case cases[] = {
        {"exclusive, read at once", true, [](Table&) {}},
        {"exclusive, after a sync", true, [](Table& t) { EXPECT_EQ(t.Sync(), Status::Ok); }},
        {"held, read at once", false, [](Table&) {}},
        {"held, after a sync", false, [](Table& t) { EXPECT_EQ(t.Sync(), Status::Ok); }},
        {"held, after the release", false, [](Table& t) { EXPECT_EQ(t.Release(), Status::Ok); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = Path(("inplace" + std::to_string(++n) + ".dbf").c_str());
        ASSERT_EQ(Table::Create(p, fields), Status::Ok);
        Table t;
        ASSERT_EQ(t.Open(p, OpenMode{c.exclusive, false}), Status::Ok);
        for (int i = 1; i <= 3; ++i) {
            ASSERT_EQ(t.Append(), Status::Ok);
            ASSERT_EQ(t.PutString("F_CODE", "C" + std::to_string(i)), Status::Ok);
            ASSERT_EQ(t.PutDouble("F_QTY", i * 1.25), Status::Ok);
            ASSERT_EQ(t.PutDate("F_DATE", DateFromDToS("2026121" + std::to_string(i))), Status::Ok);
            ASSERT_EQ(t.PutLogical("F_OK", i == 2), Status::Ok);
            ASSERT_EQ(t.WriteMemo("F_MEMO", "memo " + std::to_string(i)), Status::Ok);
        }
        ASSERT_EQ(t.Go(2), Status::Ok);
        ASSERT_EQ(t.Delete(), Status::Ok);
        ASSERT_EQ(t.Close(), Status::Ok);

        ASSERT_EQ(t.Open(p, OpenMode{c.exclusive, false}), Status::Ok);
        ASSERT_EQ(t.Hold(), Status::Ok);
        ASSERT_EQ(t.Go(1), Status::Ok);
        ASSERT_EQ(t.Go(2), Status::Ok);
        c.between(t);
        auto expectRecord2 = [&](const char* code, double qty) {
            EXPECT_EQ(t.GetTrimmed(0), code);
            EXPECT_EQ(t.GetString("F_CODE"),
                      std::string(code) + std::string(8 - strlen(code), ' '));
            EXPECT_DOUBLE_EQ(t.GetDouble("F_QTY"), qty);
            EXPECT_EQ(t.GetInteger("F_QTY"), int64_t(qty));
            EXPECT_EQ(t.GetDate("F_DATE"), DateFromDToS("20261212"));
            EXPECT_TRUE(t.GetLogical("F_OK"));
            EXPECT_TRUE(t.Deleted());
            std::string memo;
            EXPECT_NE(t.MemoBlock(4), 0u);
            EXPECT_EQ(t.ReadMemo("F_MEMO", memo), Status::Ok);
            EXPECT_EQ(memo, "memo 2");
        };
        expectRecord2("C2", 2.5);
        ASSERT_EQ(t.PutString("F_CODE", "NEW"), Status::Ok);
        ASSERT_EQ(t.PutDouble("F_QTY", 7), Status::Ok);
        expectRecord2("NEW", 7);
        t.Discard();
        expectRecord2("C2", 2.5);
        ASSERT_EQ(t.Go(3), Status::Ok);
        EXPECT_EQ(t.GetTrimmed(0), "C3");
        EXPECT_FALSE(t.Deleted());
        ASSERT_EQ(t.Close(), Status::Ok);
    }
}

// Counting with deleted records hidden and a filter: exclusive and held
// tables check the records in their mapping, shared ones read the file; all
// must agree, with appends not yet written, the file grown past the mapping
// made at the open, and the current record changed but not committed.
TEST_F(XbaseTableMapping, CountsHiddenRecordsAlikeInEveryMode) {
    const std::vector<FieldDef> fields{{"F_CODE", 'C', 250, 0},
                                       {"F_TEXT", 'C', 250, 0},
                                       {"F_MORE", 'C', 250, 0},
                                       {"F_REST", 'C', 250, 0},
                                       {"F_SEQ", 'N', 5, 0}};
    // At the open the file holds kFirst records (~2 MB); the mapping made then
    // leaves 4 MB of room, which kMore appended records pass.
    constexpr int kFirst = 2000, kMore = 4500;
    struct Case {
        const char* name;
        bool exclusive, hold;
    };
    const Case cases[] = {
        {"shared", false, false}, {"held", false, true}, {"exclusive", true, false}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = Path(("count" + std::to_string(++n) + ".dbf").c_str());
        ASSERT_EQ(Table::Create(p, fields), Status::Ok);
        std::vector<int> seq; // F_SEQ of each record, -1 once deleted
        auto visible = [&]() {
            return uint32_t(std::count_if(seq.begin(), seq.end(), [](int s) { return s > 5; }));
        };
        Table t;
        ASSERT_EQ(t.Open(p, OpenMode{true, false}), Status::Ok);
        for (int i = 0; i < kFirst; ++i) {
            ASSERT_EQ(t.Append(), Status::Ok);
            ASSERT_EQ(t.PutInteger("F_SEQ", i % 10), Status::Ok);
            seq.push_back(i % 10);
        }
        ASSERT_EQ(t.Close(), Status::Ok);

        ASSERT_EQ(t.Open(p, OpenMode{c.exclusive, false}), Status::Ok);
        if (c.hold) ASSERT_EQ(t.Hold(), Status::Ok);
        EngineSettings().deleted = true;
        ASSERT_EQ(t.SetFilter("F_SEQ > 5"), Status::Ok);
        for (uint32_t r = 7; r <= kFirst; r += 7) {
            ASSERT_EQ(t.Go(r), Status::Ok);
            ASSERT_EQ(t.Delete(), Status::Ok);
            seq[r - 1] = -1;
        }
        EXPECT_EQ(t.Count(), visible());
        for (int i = 0; i < kMore; ++i) {
            ASSERT_EQ(t.Append(), Status::Ok);
            ASSERT_EQ(t.PutInteger("F_SEQ", (i * 3) % 10), Status::Ok);
            seq.push_back((i * 3) % 10);
        }
        ASSERT_EQ(t.Commit(), Status::Ok);
        EXPECT_EQ(t.Count(), visible()) << "after the appends";
        // Record 3 (F_SEQ 2) now passes in the buffer; the last one stops passing.
        ASSERT_EQ(t.Go(3), Status::Ok);
        ASSERT_EQ(t.PutInteger("F_SEQ", 9), Status::Ok);
        seq[2] = 9;
        EXPECT_EQ(t.Count(), visible()) << "record 3 changed in the buffer";
        t.Discard();
        seq[2] = 2;
        ASSERT_EQ(t.Go(uint32_t(seq.size())), Status::Ok);
        ASSERT_EQ(t.PutInteger("F_SEQ", 0), Status::Ok);
        ASSERT_EQ(t.Commit(), Status::Ok);
        seq.back() = 0;
        EXPECT_EQ(t.Count(), visible()) << "the last record committed";
        t.ClearFilter();
        EngineSettings().deleted = false;
        EXPECT_EQ(t.Count(), uint32_t(seq.size()));
        ASSERT_EQ(t.Close(), Status::Ok);
    }
}

// With no filter set, a held or exclusive table counts its deletion flags in
// the mapping, a large one in slices over several threads: the slices must
// meet without losing or doubling a record, and the record being edited must
// count as it stands in the buffer wherever it lies.
TEST_F(XbaseTableMapping, CountsInSlicesAsInOnePass) {
    std::vector<FieldDef> fields;
    for (int f = 0; f < 16; ++f)
        fields.push_back({("F_" + std::to_string(f)).c_str(), 'C', 250, 0});
    // 4001-byte records: 12 MB, three slices of at least 4 MB each.
    constexpr uint32_t kRecords = 3000;
    const std::string p = Path("slices.dbf");
    ASSERT_EQ(Table::Create(p, fields), Status::Ok);
    Table t;
    ASSERT_EQ(t.Open(p, OpenMode{true, false}), Status::Ok);
    for (uint32_t r = 1; r <= kRecords; ++r)
        ASSERT_EQ(t.Append(), Status::Ok);
    ASSERT_EQ(t.Close(), Status::Ok);
    // Deleted: both ends and both sides of each slice's edge.
    std::vector<bool> gone(kRecords + 1, false);
    for (uint32_t r : {1u, 999u, 1000u, 1001u, 2000u, 2001u, kRecords})
        gone[r] = true;
    struct Case {
        const char* name;
        bool exclusive;
        unsigned threads;
        uint32_t edited; // the current record, its flag flipped in the buffer; 0: none
    };
    const Case cases[] = {
        {"held, one thread", false, 1, 0},         {"held, three threads", false, 3, 0},
        {"exclusive, eight threads", true, 8, 0},  {"edited at a slice's edge", true, 3, 1000},
        {"edited at the end", false, 3, kRecords}, {"edited, undeleted", true, 3, 2001}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(t.Open(p, OpenMode{c.exclusive, false}), Status::Ok);
        if (!c.exclusive) ASSERT_EQ(t.Hold(), Status::Ok);
        for (uint32_t r = 1; r <= kRecords; ++r)
            if (gone[r]) {
                ASSERT_EQ(t.Go(r), Status::Ok);
                ASSERT_EQ(t.Delete(), Status::Ok);
            }
        ASSERT_EQ(t.Commit(), Status::Ok);
        std::vector<bool> want = gone;
        if (c.edited != 0) {
            ASSERT_EQ(t.Go(c.edited), Status::Ok);
            std::string image(t.Record(), t.RecordLength());
            image[0] = want[c.edited] ? ' ' : '*';
            ASSERT_EQ(t.PutRecord(image.data()), Status::Ok);
            want[c.edited] = !want[c.edited];
        }
        const uint32_t visible = uint32_t(std::count(want.begin() + 1, want.end(), false));
        EngineSettings().deleted = true;
        EXPECT_EQ(t.Count(c.threads), visible);
        EXPECT_EQ(t.Count(c.threads), visible) << "counted again";
        EngineSettings().deleted = false;
        EXPECT_EQ(t.Count(c.threads), kRecords);
        t.Discard();
        if (!c.exclusive) ASSERT_EQ(t.Release(), Status::Ok);
        ASSERT_EQ(t.Close(), Status::Ok);
    }
}

// A held or exclusive table's stores go through its mapping, and a stretch of
// the file stored into more than once is made writable in one piece before
// the store (and, with a thread beside the stores, the stretches after it
// ahead of them, up to the file's end). Whatever the pattern — every record,
// one record a stretch, records across a stretch's edge, the last record in
// a partly used last page, records appended since the mapping was made —
// each committed record is in the file at once, and nothing else in the file
// changes.
TEST_F(XbaseTableMapping, StoresSpreadOverTheFileChangeOnlyTheirRecords) {
    // 258-byte records (MakeCodedTable): stretches of the file end inside records.
    constexpr uint32_t kRecords = 1200;
    const uint32_t perWindow = uint32_t(FileMap::kStoreWindow / 258);
    struct Case {
        const char* name;
        std::vector<uint32_t> records; // stored in this order, one commit each
        bool append;                   // a record appended and stored twice first
    };
    std::vector<uint32_t> every, sparse, twiceAcross, last;
    for (uint32_t r = 1; r <= kRecords; ++r)
        every.push_back(r);
    for (uint32_t r = 3; r <= kRecords; r += perWindow + 7)
        sparse.push_back(r);
    // Record w * perWindow + 1 runs across the edge of stretch w or just
    // past it (the header shifts the records); both ends are stored twice.
    for (uint32_t w = 1; w * perWindow < kRecords; ++w)
        for (uint32_t r : {w * perWindow, w * perWindow + 1, w * perWindow, w * perWindow + 1})
            twiceAcross.push_back(r);
    last = {kRecords, kRecords, kRecords - 1};
    const std::vector<Case> cases{{"every record", every, false},
                                  {"one record a stretch", sparse, false},
                                  {"twice across an edge", twiceAcross, false},
                                  {"the last records", last, false},
                                  {"appended since", {kRecords - 2, 1, 2}, true}};
    struct Threads { // one: no thread beside the stores; two: one however busy the machine is
        explicit Threads(unsigned n) { BulkThreadSetting() = n; }
        ~Threads() { BulkThreadSetting() = 0; }
    };
    int n = 0;
    for (const Case& c : cases) {
        for (auto [exclusive, threads] :
             {std::pair{false, 1u}, {true, 1u}, {false, 2u}, {true, 2u}}) {
            const Threads setting(threads);
            SCOPED_TRACE(std::string(c.name) + (exclusive ? ", exclusive" : ", shared, held") +
                         (threads > 1 ? ", readied ahead" : ""));
            const std::string p = Path(("spread" + std::to_string(n++) + ".dbf").c_str());
            ASSERT_NO_FATAL_FAILURE(MakeCodedTable(p, kRecords));
            Table t;
            ASSERT_EQ(t.Open(p, OpenMode{exclusive, false}), Status::Ok);
            ASSERT_EQ(t.Hold(), Status::Ok);
            std::map<uint32_t, int64_t> want;
            auto store = [&](uint32_t r, int64_t seq) {
                ASSERT_EQ(t.Go(r), Status::Ok);
                ASSERT_EQ(t.PutInteger("F_SEQ", seq), Status::Ok);
                ASSERT_EQ(t.Commit(), Status::Ok);
                want[r] = seq;
                ASSERT_EQ(FileRecord(p, t, r), std::string(t.Record(), t.RecordLength()))
                    << "record " << r;
            };
            uint32_t count = kRecords;
            if (c.append) {
                ASSERT_EQ(t.Append(), Status::Ok);
                ASSERT_EQ(t.PutString("F_CODE", "code " + std::to_string(++count)), Status::Ok);
                ASSERT_EQ(t.Flush(), Status::Ok);
                store(count, 1);
                store(count, 2);
            }
            int64_t seq = 1000000;
            for (uint32_t r : c.records)
                store(r, ++seq);
            ASSERT_EQ(t.Release(), Status::Ok);
            ASSERT_EQ(t.Close(), Status::Ok);

            ASSERT_EQ(t.Open(p, OpenMode{false, true}), Status::Ok);
            EXPECT_EQ(std::filesystem::file_size(p),
                      uint64_t(t.HeaderLength()) + uint64_t(count) * t.RecordLength() + 1);
            uint32_t wrong = 0;
            for (uint32_t r = 1; r <= count; ++r) {
                ASSERT_EQ(t.Go(r), Status::Ok);
                const auto w = want.find(r);
                const int64_t expect = w != want.end() ? w->second : int64_t(r);
                std::string code = "code " + std::to_string(r);
                code.resize(250, ' ');
                if (t.GetInteger("F_SEQ") != expect || t.GetString("F_CODE") != code) ++wrong;
            }
            EXPECT_EQ(wrong, 0u);
        }
    }
}

// A held table's last pass hands the pages it has gone past to the kernel's
// write-out and unmaps them. Whatever the pass then does — go up the file
// once, step back into pages already handed on, go up it a second time,
// store records appended after it began — every committed record reads back
// as stored, through the table and from the file after the release, and
// nothing else in the file changes. So too where the stores jump about the
// file (no pass at all: nothing is handed on).
TEST_F(XbaseTableMapping, ALastPassLosesNoStore) {
    // The pass hands pages on in steps of kWriteBehind bytes (258-byte records).
    const uint32_t kRecords = uint32_t(FileMap::kWriteBehind * 5 / 4 / 258);
    struct Case {
        const char* name;
        std::vector<uint32_t> records; // stored in this order, one commit each
        uint32_t appended;             // records appended after the pass began
    };
    std::vector<uint32_t> once, back, twice, jumps;
    for (uint32_t r = 1; r <= kRecords; ++r)
        once.push_back(r);
    jumps = once;
    std::shuffle(jumps.begin(), jumps.end(), std::mt19937(90));
    back = once;
    for (uint32_t r = 5; r <= kRecords / 2; r += 97)
        back.push_back(r);
    twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    const std::vector<Case> cases{{"one pass", once, 0},
                                  {"steps back", back, 0},
                                  {"two passes", twice, 0},
                                  {"appended since", once, 300},
                                  {"jumps about", jumps, 0}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = Path(("pass" + std::to_string(n++) + ".dbf").c_str());
        ASSERT_NO_FATAL_FAILURE(MakeCodedTable(p, kRecords));
        Table t;
        ASSERT_EQ(t.Open(p, OpenMode{false, false}), Status::Ok);
        ASSERT_EQ(t.Hold(), Status::Ok);
        t.LastPass();
        uint32_t count = kRecords;
        for (uint32_t i = 0; i < c.appended; ++i) {
            ASSERT_EQ(t.Append(), Status::Ok);
            ASSERT_EQ(t.PutString("F_CODE", "code " + std::to_string(++count)), Status::Ok);
            ASSERT_EQ(t.PutInteger("F_SEQ", count), Status::Ok);
        }
        ASSERT_EQ(t.Flush(), Status::Ok);
        std::vector<uint32_t> records = c.records;
        for (uint32_t r = kRecords + 1; r <= count; ++r)
            records.push_back(r);
        std::vector<int64_t> want(count + 1);
        for (uint32_t r = 1; r <= count; ++r)
            want[r] = r;
        int64_t seq = 1000000;
        for (uint32_t r : records) {
            ASSERT_EQ(t.Go(r), Status::Ok);
            ASSERT_EQ(t.PutInteger("F_SEQ", ++seq), Status::Ok);
            ASSERT_EQ(t.Commit(), Status::Ok);
            want[r] = seq;
        }
        auto wrongRecords = [&] {
            uint32_t wrong = 0;
            for (uint32_t r = 1; r <= count; ++r) {
                if (t.Go(r) != Status::Ok) return count;
                std::string code = "code " + std::to_string(r);
                code.resize(250, ' ');
                if (t.GetInteger("F_SEQ") != want[r] || t.GetString("F_CODE") != code) ++wrong;
            }
            return wrong;
        };
        EXPECT_EQ(wrongRecords(), 0u) << "read through the held table";
        ASSERT_EQ(t.Release(), Status::Ok);
        ASSERT_EQ(t.Close(), Status::Ok);
        ASSERT_EQ(t.Open(p, OpenMode{false, true}), Status::Ok);
        EXPECT_EQ(std::filesystem::file_size(p),
                  uint64_t(t.HeaderLength()) + uint64_t(count) * t.RecordLength() + 1);
        EXPECT_EQ(wrongRecords(), 0u) << "read from the file";
    }
}

// Reading ahead maps a held table's pages on a thread beside the run. The
// run reads and stores as without it, a release while it is under way stops
// it, and a run that only reads leaves the file as it was: nothing is made
// dirty (a dirtied mapped page would have the file's time changed).
TEST_F(XbaseTableMapping, ReadingAheadChangesNothing) {
    const uint32_t kRecords = uint32_t(FileMap::kReadAheadMin * 3 / 258);
    BulkThreadSetting() = 2; // a thread however busy the machine is
    struct Case {
        const char* name;
        bool read;       // every record read after it began
        uint32_t stride; // every stride-th record stored (0: none)
    };
    const Case cases[] = {{"released at once", false, 0},
                          {"every record read", true, 0},
                          {"some records stored", true, 7}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = Path(("ahead" + std::to_string(n++) + ".dbf").c_str());
        ASSERT_NO_FATAL_FAILURE(MakeCodedTable(p, kRecords));
        const auto before = std::filesystem::last_write_time(p);
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // past the clock's step
        Table t;
        ASSERT_EQ(t.Open(p, OpenMode{false, false}), Status::Ok);
        ASSERT_EQ(t.Hold(), Status::Ok);
        t.ReadAhead();
        uint32_t wrong = 0;
        for (uint32_t r = 1; c.read && r <= kRecords; ++r) {
            ASSERT_EQ(t.Go(r), Status::Ok);
            if (t.GetInteger("F_SEQ") != r) ++wrong;
            if (c.stride && r % c.stride == 0) {
                ASSERT_EQ(t.PutInteger("F_SEQ", int64_t(r) * 10), Status::Ok);
                ASSERT_EQ(t.Commit(), Status::Ok);
            }
        }
        EXPECT_EQ(wrong, 0u);
        ASSERT_EQ(t.Release(), Status::Ok);
        ASSERT_EQ(t.Close(), Status::Ok);
        if (!c.stride) EXPECT_EQ(std::filesystem::last_write_time(p), before);
        ASSERT_EQ(t.Open(p, OpenMode{false, true}), Status::Ok);
        for (uint32_t r = 1; r <= kRecords; ++r) {
            ASSERT_EQ(t.Go(r), Status::Ok);
            const bool stored = c.stride && r % c.stride == 0;
            if (t.GetInteger("F_SEQ") != (stored ? int64_t(r) * 10 : int64_t(r))) ++wrong;
        }
        EXPECT_EQ(wrong, 0u) << "read from the file";
    }
    BulkThreadSetting() = 0;
}

// A held table read ahead keeps its memo file in memory. Every memo read
// from there is what the file holds: after the table's own writes (in place
// and in new blocks), and after another handle of the file changed it (a
// write in place, a zap, the file made afresh). After the release a change
// from elsewhere is read from the file.
TEST_F(XbaseTableMapping, MemosKeptInMemoryFollowTheFile) {
    const std::string p = Path("memos.dbf");
    const std::vector<FieldDef> fields{{"F_SEQ", 'N', 5, 0}, {"F_MEMO", 'M', 10, 0}};
    ASSERT_EQ(Table::Create(p, fields), Status::Ok);
    constexpr uint32_t kRecords = 40;
    {
        Table t;
        ASSERT_EQ(t.Open(p, OpenMode{true, false}), Status::Ok);
        for (uint32_t r = 1; r <= kRecords; ++r) {
            ASSERT_EQ(t.Append(), Status::Ok);
            ASSERT_EQ(t.PutInteger("F_SEQ", r), Status::Ok);
            ASSERT_EQ(t.WriteMemo("F_MEMO", "memo of record " + std::to_string(r)), Status::Ok);
            ASSERT_EQ(t.Commit(), Status::Ok);
        }
        ASSERT_EQ(t.Close(), Status::Ok);
    }
    const std::string fpt = p.substr(0, p.size() - 4) + ".fpt";
    ASSERT_TRUE(std::filesystem::exists(fpt));
    Table t;
    ASSERT_EQ(t.Open(p, OpenMode{false, false}), Status::Ok);
    ASSERT_EQ(t.Hold(), Status::Ok);
    t.ReadAhead();
    auto memoOf = [&](uint32_t r) {
        std::string text = "(unread)";
        EXPECT_EQ(t.Go(r), Status::Ok);
        EXPECT_EQ(t.ReadMemo("F_MEMO", text), Status::Ok) << "record " << r;
        return text;
    };
    EXPECT_EQ(memoOf(3), "memo of record 3");
    // The table's own writes: a shorter text in place, a longer one in new
    // blocks at the end.
    ASSERT_EQ(t.Go(4), Status::Ok);
    ASSERT_EQ(t.WriteMemo("F_MEMO", "four"), Status::Ok);
    ASSERT_EQ(t.Commit(), Status::Ok);
    ASSERT_EQ(t.Go(5), Status::Ok);
    ASSERT_EQ(t.WriteMemo("F_MEMO", std::string(300, 'x')), Status::Ok);
    ASSERT_EQ(t.Commit(), Status::Ok);
    EXPECT_EQ(memoOf(4), "four");
    EXPECT_EQ(memoOf(5), std::string(300, 'x'));
    for (uint32_t r = 6; r <= kRecords; ++r)
        EXPECT_EQ(memoOf(r), "memo of record " + std::to_string(r));

    // Another handle of the same file writes the memo of record 6 in place.
    ASSERT_EQ(t.Go(6), Status::Ok);
    const uint32_t block6 = t.MemoBlock(t.FieldIndex("F_MEMO"));
    ASSERT_NE(block6, 0u);
    {
        MemoFile other;
        ASSERT_EQ(other.Open(fpt, true, false, 0), Status::Ok);
        uint32_t at = 0;
        ASSERT_EQ(other.Write(block6, "six", at), Status::Ok);
        EXPECT_EQ(at, block6);
    }
    EXPECT_EQ(memoOf(6), "six");
    ASSERT_EQ(t.Release(), Status::Ok);

    // Released: a change made by another program is read from the file.
    {
        std::FILE* f = std::fopen(fpt.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fseek(f, long(block6) * 64 + 8, SEEK_SET), 0); // 64-byte blocks
        ASSERT_EQ(std::fwrite("SIX", 1, 3, f), 3u);
        std::fclose(f);
    }
    EXPECT_EQ(memoOf(6), "SIX");
    ASSERT_EQ(t.Close(), Status::Ok);
}

// The memo file's own copy: kept only for an FPT within the size asked,
// following this handle's writes and let go when another handle writes,
// zaps or makes the file afresh.
TEST_F(XbaseTableMapping, AMemoFileCopyGoesWhenAnotherHandleChangesTheFile) {
    const std::string fpt = Path("alone.fpt");
    ASSERT_EQ(MemoFile::Create(fpt, 64), Status::Ok);
    MemoFile mine;
    ASSERT_EQ(mine.Open(fpt, true, false, 0), Status::Ok);
    uint32_t first = 0, second = 0;
    ASSERT_EQ(mine.Write(0, "first", first), Status::Ok);
    ASSERT_EQ(mine.Write(0, "second", second), Status::Ok);
    EXPECT_FALSE(mine.KeepImage(100)) << "larger than asked";
    ASSERT_TRUE(mine.KeepImage(1 << 20));
    uint32_t third = 0;
    ASSERT_EQ(mine.Write(0, "third", third), Status::Ok);
    EXPECT_TRUE(mine.HasImage()) << "its own writes go to the copy";
    std::string text;
    ASSERT_EQ(mine.Read(third, text), Status::Ok);
    EXPECT_EQ(text, "third");

    struct Change {
        const char* name;
        std::function<void()> make;
        Status read; // of block `first` afterwards
        const char* text;
    };
    const Change changes[] = {
        {"written in place",
         [&] {
             MemoFile other;
             ASSERT_EQ(other.Open(fpt, true, false, 0), Status::Ok);
             uint32_t at = 0;
             ASSERT_EQ(other.Write(first, "1st", at), Status::Ok);
         },
         Status::Ok, "1st"},
        {"zapped",
         [&] {
             MemoFile other;
             ASSERT_EQ(other.Open(fpt, true, false, 0), Status::Ok);
             ASSERT_EQ(other.Zap(), Status::Ok);
         },
         Status::DamagedMemo, nullptr},
        {"made afresh", [&] { ASSERT_EQ(MemoFile::Create(fpt, 64), Status::Ok); },
         Status::DamagedMemo, nullptr},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(mine.KeepImage(1 << 20));
        ASSERT_NO_FATAL_FAILURE(c.make());
        EXPECT_FALSE(mine.HasImage());
        text = "(unread)";
        EXPECT_EQ(mine.Read(first, text), c.read);
        if (c.text) EXPECT_EQ(text, c.text);
    }
}

namespace {

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

} // namespace

// The first store into a stretch of a writable mapping faults as any store
// does; the second makes the whole stretch writable at once, so that stores
// into its other pages take no fault of their own. Pages past the file's end
// are left alone (the file keeps its size).
TEST(XbaseFileMap, AStretchStoredTwiceTakesNoFaultAPage) {
#ifndef MADV_POPULATE_WRITE
    GTEST_SKIP() << "no MADV_POPULATE_WRITE on this system";
#else
    {
        void* anon =
            ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(anon, MAP_FAILED);
        const int rc = ::madvise(anon, 4096, MADV_POPULATE_WRITE);
        const int err = errno;
        ::munmap(anon, 4096);
        if (rc != 0 && err == EINVAL) GTEST_SKIP() << "the system cannot make pages writable ahead";
    }
    vyntest::TempDir dir;
    const std::string p = (dir.path() / "stretch.bin").string();
    const uint64_t win = FileMap::kStoreWindow;
    const uint64_t size = 2 * win + 10000; // the last stretch ends inside a page
    File f;
    ASSERT_EQ(f.Open(p, true, true, true), 0);
    ASSERT_TRUE(f.WriteAt(0, std::string(size, 'x').data(), size));
    // Some systems leave a page of a file mapping that was read write-
    // protected after the call (its first store faults all the same): there
    // the stores are only checked to land.
    bool writableAhead = true;
    {
        void* probe = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, f.Fd(), 0);
        ASSERT_NE(probe, MAP_FAILED);
        auto* page = static_cast<volatile char*>(probe);
        EXPECT_EQ(page[0], 'x');
        ASSERT_EQ(::madvise(probe, 4096, MADV_POPULATE_WRITE), 0);
        const long before = MinorFaults();
        page[0] = 'x';
        writableAhead = MinorFaults() == before;
        ::munmap(probe, 4096);
    }
    // The faults counted are the process's: no thread readies stretches ahead.
    BulkThreadSetting() = 1;
    FileMap map;
    ASSERT_TRUE(map.Map(f, 4 * win, true));
    char* m = map.Writable();
    ASSERT_NE(m, nullptr);
    // Every page read first (as a run reads before it writes).
    long sum = 0;
    for (uint64_t at = 0; at < size; at += 512)
        sum += m[at];
    EXPECT_EQ(sum, long('x') * long((size + 511) / 512));

    const uint64_t pages = win / 4096;
    // Stretch 0: stored once only; its other pages fault one by one.
    map.ReadyForStores(100, 200, size);
    m[100] = 'a';
    long before = MinorFaults();
    for (uint64_t pg = 1; pg < pages; ++pg)
        m[pg * 4096] = 'b';
    EXPECT_GE(MinorFaults() - before, long(pages - 1));
    // Stretch 1: stored twice; its other pages are writable already.
    map.ReadyForStores(win + 100, win + 200, size);
    m[win + 100] = 'c';
    map.ReadyForStores(win + 300, win + 400, size);
    m[win + 300] = 'd';
    before = MinorFaults();
    for (uint64_t pg = 1; pg < pages; ++pg)
        m[win + pg * 4096] = 'e';
    if (writableAhead) EXPECT_LT(MinorFaults() - before, 2);
    // Stretch 2 runs past the file's end.
    map.ReadyForStores(2 * win, 2 * win + 10, size);
    map.ReadyForStores(2 * win + 9990, 2 * win + 10000, size);
    m[2 * win + 9999] = 'f';
    map.Unmap();
    BulkThreadSetting() = 0;
    EXPECT_EQ(f.Size(), int64_t(size));
    std::string back(size, '\0');
    ASSERT_TRUE(f.ReadAt(0, back.data(), size));
    std::string want(size, 'x');
    want[100] = 'a';
    for (uint64_t pg = 1; pg < pages; ++pg)
        want[pg * 4096] = 'b', want[win + pg * 4096] = 'e';
    want[win + 100] = 'c';
    want[win + 300] = 'd';
    want[2 * win + 9999] = 'f';
    EXPECT_TRUE(back == want);
#endif
}
