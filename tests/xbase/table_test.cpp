#include "md5util.h"
#include "support/answers.h"
#include "support/fulldisk.h"
#include "support/testutil.h"
#include "xbase/fileio.h"
#include "xbase/settings.h"
#include "xbase/table.h"
#include "xbase_table_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace vyn::xbase;

namespace {

// Every test starts from the engine defaults and leaves them as it found them.
class XbaseTable : public vyntest::XbaseTableFixture {};

std::vector<FieldDef> BillLayout() {
    return {{"F_CODE", 'C', 12, 0}, {"F_SEQ", 'N', 5, 0},  {"F_NAME", 'C', 40, 0},
            {"F_QTY", 'N', 19, 7},  {"F_DATE", 'D', 8, 0}, {"F_FLAG", 'L', 1, 0},
            {"F_RATE", 'F', 10, 3}, {"F_MEMO", 'M', 10, 0}};
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Trim(std::string_view s) {
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    return std::string(s);
}

} // namespace

// ---------------------------------------------------------------- fixtures of another engine

TEST_F(XbaseTable, FixtureFactsOfEveryRecord) {
    fs::path dir = vyntest::FixtureDir("VYN_XBASE_FIXTURES", "xbase");
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int checkedSets = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".facts") continue;
        fs::path dbfPath = entry.path();
        dbfPath.replace_extension(".dbf");
        if (!fs::exists(dbfPath)) dbfPath.replace_extension(".DBF");
        if (!fs::exists(dbfPath)) continue;
        std::ifstream facts(entry.path());
        std::string line;
        Table t;
        ASSERT_EQ(t.Open(dbfPath.string(), {.exclusive = false, .readOnly = true}), Status::Ok)
            << dbfPath;
        int qty = t.FieldIndex("f_qty"), date = t.FieldIndex("F_Date"),
            memo = t.FieldIndex("F_MEMO");
        ASSERT_GE(qty, 0);
        ASSERT_GE(date, 0);
        ASSERT_GE(memo, 0);
        EXPECT_EQ(t.Field(memo).width, 10);
        uint32_t recs = 0;
        while (std::getline(facts, line)) {
            std::istringstream in(line);
            std::string word;
            in >> word;
            if (word != "rec") continue;
            uint32_t r = 0;
            in >> r;
            bool deleted = false;
            std::string memoHash, qtyText, dateText;
            size_t memoLen = 0;
            while (in >> word) {
                if (word == "deleted")
                    deleted = true;
                else if (word == "memolen")
                    in >> memoLen;
                else if (word == "memohash")
                    in >> memoHash;
                else if (word == "qty")
                    in >> qtyText;
                else if (word == "date")
                    in >> dateText;
            }
            ++recs;
            ASSERT_EQ(t.Go(r), Status::Ok) << "record " << r;
            EXPECT_EQ(t.Deleted(), deleted) << "record " << r;
            std::string text;
            ASSERT_EQ(t.ReadMemo(memo, text), Status::Ok) << "record " << r;
            EXPECT_EQ(text.size(), memoLen) << "record " << r;
            EXPECT_EQ(xbasetest::Md5Hex(text), memoHash) << "record " << r;
            EXPECT_EQ(Trim(t.Raw(qty)), qtyText) << "record " << r;
            EXPECT_EQ(std::string(t.Raw(date)), dateText) << "record " << r;
        }
        if (recs == 0) continue;
        EXPECT_EQ(t.PhysicalCount(), recs) << dbfPath;
        ++checkedSets;
    }
    EXPECT_GT(checkedSets, 0);
}

TEST_F(XbaseTable, FixtureOpensReadOnlyAndHidesDeleted) {
    fs::path dir = vyntest::FixtureDir("VYN_XBASE_FIXTURES", "xbase");
    ASSERT_TRUE(std::filesystem::exists(dir / "ITEMS.dbf")) << dir;
    Table t;
    ASSERT_EQ(t.Open((dir / "ITEMS.dbf").string(), {.exclusive = false, .readOnly = true}),
              Status::Ok);
    uint32_t all = t.Count();
    EngineSettings().deleted = true;
    uint32_t seen = 0;
    for (MUST_OK(t.GoTop()); !t.Eof(); MUST_OK(t.Skip()))
        ++seen;
    EXPECT_EQ(seen, t.Count());
    EXPECT_LT(seen, all);
    EXPECT_EQ(t.PutString(0, "X"), Status::ReadOnly);
}

// ---------------------------------------------------------------- round trips

TEST_F(XbaseTable, CreateWritesFoxProHeader) {
    std::string p = Path("BILL.DBF");
    auto fields = BillLayout();
    fields[7].width = 4; // memo fields are always 10 wide
    ASSERT_EQ(Table::Create(p, fields), Status::Ok);
    std::string bytes = ReadFile(p);
    ASSERT_GE(bytes.size(), 32u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xF5);
    EXPECT_EQ(static_cast<unsigned char>(bytes[29]), 0x79);
    EXPECT_TRUE(fs::exists(Path("BILL.FPT")));
    EXPECT_EQ(fs::file_size(Path("BILL.FPT")), 512u);

    std::vector<FieldDef> plain = {{"F_CODE", 'C', 12, 0}, {"F_TF", 'C', 1, 6}};
    ASSERT_EQ(Table::Create(Path("plain.dbf"), plain), Status::Ok);
    EXPECT_EQ(static_cast<unsigned char>(ReadFile(Path("plain.dbf"))[0]), 0x03);
    EXPECT_FALSE(fs::exists(Path("plain.fpt")));
    Table t;
    ASSERT_EQ(t.Open(Path("plain.dbf")), Status::Ok);
    EXPECT_EQ(t.Field(1).width, 1);
    EXPECT_EQ(t.Field(1).decimals, 6);

    Table m;
    ASSERT_EQ(m.Open(p), Status::Ok);
    EXPECT_EQ(m.Field(m.FieldIndex("F_MEMO")).width, 10);
    EXPECT_EQ(m.FieldIndex("f_nAmE"), 2);
    EXPECT_EQ(m.FieldIndex("F_NONE"), -1);
}

// Only a regular file opens as a table (a pipe is never waited on); a
// header longer than the first read and a memo file spelt in another case
// than the table's are read whole.
TEST_F(XbaseTable, OpensWhatATableIsAndFindsItsParts) {
    fs::create_directory(Path("DIR.DBF"));
    ASSERT_EQ(mkfifo(Path("PIPE.DBF").c_str(), 0600), 0);
    for (const char* name : {"DIR.DBF", "PIPE.DBF", "NONE.DBF"})
        for (bool readOnly : {false, true}) {
            SCOPED_TRACE(std::string(name) + (readOnly ? " read-only" : ""));
            Table t;
            EXPECT_EQ(t.Open(Path(name), {.readOnly = readOnly}), Status::NotFound);
            EXPECT_FALSE(t.IsOpen());
            std::vector<FieldInfo> fields;
            EXPECT_EQ(ReadTableFields(Path(name), fields), Status::NotFound);
            EXPECT_TRUE(fields.empty());
        }

    std::vector<FieldDef> wide;
    for (int i = 0; i < 200; ++i) // a 6,4xx-byte header
        wide.push_back({"F" + std::to_string(i), 'C', 2, 0});
    wide.push_back({"F_MEMO", 'M', 10, 0});
    ASSERT_EQ(Table::Create(Path("WIDE.DBF"), wide), Status::Ok);
    fs::rename(Path("WIDE.FPT"), Path("wide.fpt"));
    {
        Table t;
        ASSERT_EQ(t.Open(Path("WIDE.DBF")), Status::Ok);
        ASSERT_EQ(t.FieldCount(), 201);
        EXPECT_EQ(t.Field(199).name, "F199");
        ASSERT_EQ(t.Append(), Status::Ok);
        ASSERT_EQ(t.WriteMemo(200, "memo text"), Status::Ok);
        ASSERT_EQ(t.Commit(), Status::Ok);
        EXPECT_EQ(t.MemoPath(), Path("wide.fpt"));
    }
    // The structure alone, from the header, whoever holds the table.
    Table alone;
    ASSERT_EQ(alone.Open(Path("WIDE.DBF"), {.exclusive = true}), Status::Ok);
    std::vector<FieldInfo> fields;
    ASSERT_EQ(ReadTableFields(Path("WIDE.DBF"), fields), Status::Ok);
    ASSERT_EQ(fields.size(), 201u);
    const FieldInfo* memo = FindField(fields, "f_memo");
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->type, 'M');
    EXPECT_EQ(FindField(fields, "F_NONE"), nullptr);
    ASSERT_EQ(alone.Close(), Status::Ok);
    Table t;
    ASSERT_EQ(t.Open(Path("WIDE.DBF"), {.readOnly = true}), Status::Ok);
    std::string text;
    ASSERT_EQ(t.ReadMemo(200, text), Status::Ok);
    EXPECT_EQ(text, "memo text");
}

TEST_F(XbaseTable, CreateRefusesBadFieldLists) {
    struct Case {
        const char* what;
        std::vector<FieldDef> fields;
    } cases[] = {
        {"empty", {}},
        {"unknown type", {{"A", 'X', 5, 0}}},
        {"long name", {{"ABCDEFGHIJK", 'C', 5, 0}}},
        {"duplicate", {{"A", 'C', 5, 0}, {"a", 'C', 5, 0}}},
        {"decimals too wide", {{"A", 'N', 5, 5}}},
        {"zero width", {{"A", 'C', 0, 0}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Table::Create(Path("bad.dbf"), c.fields), Status::BadArgument) << c.what;
}

TEST_F(XbaseTable, EveryFieldTypeRoundTrips) {
    std::string p = Path("rt.dbf");
    ASSERT_EQ(Table::Create(p, BillLayout()), Status::Ok);
    std::string korean = vyntest::Cp949(u8"가나다라마바사아자차카타파하");
    {
        Table t;
        ASSERT_EQ(t.Open(p, {.exclusive = true}), Status::Ok);
        ASSERT_EQ(t.Append(), Status::Ok);
        EXPECT_EQ(t.PutString("F_CODE", "A-1"), Status::Ok);
        EXPECT_EQ(t.PutInteger("F_SEQ", 42), Status::Ok);
        EXPECT_EQ(t.PutString("F_NAME", korean), Status::Ok);
        EXPECT_EQ(t.PutDouble("F_QTY", -1234.5678901), Status::Ok);
        EXPECT_EQ(t.PutDate("F_DATE", DateFromYmd(2024, 2, 29)), Status::Ok);
        EXPECT_EQ(t.PutLogical("F_FLAG", true), Status::Ok);
        EXPECT_EQ(t.PutDouble("F_RATE", 2.675), Status::Ok);
        EXPECT_EQ(t.WriteMemo("F_MEMO", korean + "\r\nline 2"), Status::Ok);
        ASSERT_EQ(t.Commit(), Status::Ok);
        ASSERT_EQ(t.Append(), Status::Ok); // all blank
        ASSERT_EQ(t.Close(), Status::Ok);
    }
    Table t;
    ASSERT_EQ(t.Open(p), Status::Ok);
    ASSERT_EQ(t.PhysicalCount(), 2u);
    ASSERT_EQ(t.Go(1), Status::Ok);
    EXPECT_EQ(t.GetString("F_CODE"), "A-1         ");
    EXPECT_EQ(t.GetInteger("F_SEQ"), 42);
    EXPECT_EQ(std::string(t.Raw("F_SEQ")), "   42");
    EXPECT_EQ(t.GetString("F_NAME").substr(0, korean.size()), korean);
    EXPECT_EQ(std::string(t.Raw("F_QTY")), "      -1234.5678901");
    EXPECT_DOUBLE_EQ(t.GetDouble("F_QTY"), -1234.5678901);
    EXPECT_EQ(std::string(t.Raw("F_DATE")), "20240229");
    EXPECT_EQ(t.GetDate("F_DATE"), DateFromYmd(2024, 2, 29));
    EXPECT_TRUE(t.GetLogical("F_FLAG"));
    EXPECT_EQ(std::string(t.Raw("F_RATE")), "     2.675");
    std::string memo;
    ASSERT_EQ(t.ReadMemo("F_MEMO", memo), Status::Ok);
    EXPECT_EQ(memo, korean + "\r\nline 2");
    ASSERT_EQ(t.Go(2), Status::Ok);
    EXPECT_EQ(t.GetString("F_CODE"), std::string(12, ' '));
    EXPECT_EQ(t.GetDouble("F_QTY"), 0);
    EXPECT_EQ(t.GetDate("F_DATE"), 0);
    EXPECT_FALSE(t.GetLogical("F_FLAG"));
    ASSERT_EQ(t.ReadMemo("F_MEMO", memo), Status::Ok);
    EXPECT_EQ(memo, "");
}

TEST_F(XbaseTable, WritesReportCutsAndOverflows) {
    std::string p = Path("w.dbf");
    ASSERT_EQ(Table::Create(p, BillLayout()), Status::Ok);
    Table t;
    ASSERT_EQ(t.Open(p), Status::Ok);
    ASSERT_EQ(t.Append(), Status::Ok);
    std::string ga = vyntest::Cp949(u8"가");
    struct NumberCase {
        const char* field;
        double value;
        Status status;
        const char* stored;
    } numbers[] = {
        {"F_SEQ", 99999, Status::Ok, "99999"},
        // A number too wide keeps what the field held (never asterisks).
        {"F_SEQ", 100000, Status::Overflow, "99999"},
        {"F_SEQ", -9999, Status::Ok, "-9999"},
        {"F_SEQ", -10000, Status::Overflow, "-9999"},
        {"F_SEQ", 2.5, Status::Ok, "    3"},
        {"F_SEQ", -2.5, Status::Ok, "   -3"},
        {"F_SEQ", -0.4, Status::Ok, "    0"},
        {"F_RATE", 1.0005, Status::Ok, "     1.001"},
        {"F_RATE", 123456.789, Status::Ok, "123456.789"},
        {"F_RATE", 1234567.8, Status::Overflow, "123456.789"},
        {"F_QTY", 1e300, Status::Overflow, "                   "},
    };
    const uint64_t overflows = t.NumberOverflows();
    for (const NumberCase& c : numbers) {
        EXPECT_EQ(t.PutDouble(c.field, c.value), c.status) << c.field << " " << c.value;
        EXPECT_EQ(std::string(t.Raw(c.field)), c.stored) << c.field << " " << c.value;
    }
    EXPECT_EQ(t.PutInteger("F_SEQ", 123456), Status::Overflow);
    EXPECT_EQ(t.PutString("F_SEQ", "123456"), Status::Overflow);
    EXPECT_EQ(std::string(t.Raw("F_SEQ")), "    0");
    // Each number that did not fit is counted.
    EXPECT_EQ(t.NumberOverflows(), overflows + 6);

    // Twelve bytes: eleven ASCII then a Korean syllable that does not fit whole.
    EXPECT_EQ(t.PutString("F_CODE", "ABCDEFGHIJK" + ga), Status::Truncated);
    EXPECT_EQ(std::string(t.Raw("F_CODE")), "ABCDEFGHIJK ");
    EXPECT_EQ(t.PutString("F_CODE", "ABCDEFGHIJ" + ga + "X"), Status::Truncated);
    EXPECT_EQ(std::string(t.Raw("F_CODE")), "ABCDEFGHIJ" + ga);
    EXPECT_EQ(t.PutString("F_NOPE", "x"), Status::NoSuchField);
    EXPECT_EQ(t.PutLogical("F_CODE", true), Status::WrongType);
    EXPECT_EQ(t.PutString("F_DATE", "2024-13-01"), Status::BadArgument);
    EXPECT_EQ(t.PutString("F_QTY", " 12.5"), Status::Ok);
    EXPECT_DOUBLE_EQ(t.GetDouble("F_QTY"), 12.5);
}

TEST_F(XbaseTable, ReadsOtherFieldTypesOfTheFamily) {
    // A Visual FoxPro style table built byte by byte: I B Y T fields, memo 4 wide.
    std::string h(32, '\0');
    h[0] = 0x30;
    struct F {
        const char* name;
        char type;
        int width, decimals;
    } fields[] = {
        {"N_INT", 'I', 4, 0}, {"N_DBL", 'B', 8, 2}, {"N_CUR", 'Y', 8, 4}, {"N_TIME", 'T', 8, 0}};
    int recLen = 1;
    for (const F& f : fields) {
        std::string d(32, '\0');
        std::memcpy(d.data(), f.name, std::strlen(f.name));
        d[11] = f.type;
        d[16] = static_cast<char>(f.width);
        d[17] = static_cast<char>(f.decimals);
        h += d;
        recLen += f.width;
    }
    h += '\x0D';
    h += std::string(263, '\0'); // backlink area of Visual FoxPro
    uint16_t hl = static_cast<uint16_t>(h.size());
    h[4] = 1;
    h[8] = static_cast<char>(hl & 0xFF);
    h[9] = static_cast<char>(hl >> 8);
    h[10] = static_cast<char>(recLen);
    std::string rec(1, ' ');
    int32_t i = -77;
    double b = 3.25;
    int64_t y = 123456; // 12.3456
    int32_t tm[2] = {DateFromYmd(2001, 5, 6), 3600000};
    rec.append(reinterpret_cast<const char*>(&i), 4);
    rec.append(reinterpret_cast<const char*>(&b), 8);
    rec.append(reinterpret_cast<const char*>(&y), 8);
    rec.append(reinterpret_cast<const char*>(tm), 8);
    WriteFile(Path("vfp.dbf"), h + rec + "\x1A");
    Table t;
    ASSERT_EQ(t.Open(Path("vfp.dbf")), Status::Ok);
    ASSERT_EQ(t.PhysicalCount(), 1u);
    EXPECT_EQ(t.GetInteger("N_INT"), -77);
    EXPECT_DOUBLE_EQ(t.GetDouble("N_DBL"), 3.25);
    EXPECT_DOUBLE_EQ(t.GetDouble("N_CUR"), 12.3456);
    EXPECT_EQ(t.GetDate("N_TIME"), DateFromYmd(2001, 5, 6));
    EXPECT_EQ(t.PutInteger("N_INT", 5), Status::Ok);
    EXPECT_EQ(t.Commit(), Status::Ok);
    EXPECT_EQ(t.GetInteger("N_INT"), 5);
}

// ---------------------------------------------------------------- memos

TEST_F(XbaseTable, MemoGrowsShrinksAndReusesBlocks) {
    std::string p = Path("memo.dbf");
    ASSERT_EQ(Table::Create(p, BillLayout()), Status::Ok);
    Table t;
    ASSERT_EQ(t.Open(p, {.exclusive = true}), Status::Ok);
    int m = t.FieldIndex("F_MEMO");
    ASSERT_EQ(t.Append(), Status::Ok);
    ASSERT_EQ(t.Append(), Status::Ok); // a second record so the memo is not the file's last
    ASSERT_EQ(t.Go(1), Status::Ok);
    std::string fpt = t.MemoPath();

    // A new text never goes into the blocks of the committed one (a kill
    // before the commit must leave that intact), even when it would fit.
    const size_t lengths[] = {10, 56, 57, 120, 4000, 1, 0, 30};
    uint32_t prev = 0;
    for (size_t length : lengths) {
        std::string text(length, static_cast<char>('a' + length % 26));
        ASSERT_EQ(t.WriteMemo(m, text), Status::Ok) << length;
        ASSERT_EQ(t.Commit(), Status::Ok);
        uint32_t block = t.MemoBlock(m);
        if (length == 0)
            EXPECT_EQ(block, 0u);
        else
            EXPECT_NE(block, prev) << length;
        std::string back;
        ASSERT_EQ(t.ReadMemo(m, back), Status::Ok);
        EXPECT_EQ(back, text);
        prev = block;
        ASSERT_EQ(fs::file_size(fpt) % 64, 0u);
    }
    // Rewritten again and again, the text alternates between blocks the
    // commits left behind: the memo file stops growing.
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(t.WriteMemo(m, std::string(100 + i % 3, 'r')), Status::Ok);
        ASSERT_EQ(t.WriteMemo(m, std::string(90, 's')), Status::Ok); // same edit: same blocks
        ASSERT_EQ(t.Commit(), Status::Ok);
    }
    auto size = fs::file_size(fpt);
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(t.WriteMemo(m, std::string(100 + i % 3, 'r')), Status::Ok);
        ASSERT_EQ(t.Commit(), Status::Ok);
    }
    EXPECT_EQ(fs::file_size(fpt), size);
    // Discard leaves the committed text, blocks and bytes alike.
    std::string before;
    ASSERT_EQ(t.ReadMemo(m, before), Status::Ok);
    uint32_t committed = t.MemoBlock(m);
    ASSERT_EQ(t.WriteMemo(m, "x"), Status::Ok);
    t.Discard();
    EXPECT_EQ(t.MemoBlock(m), committed);
    std::string after;
    ASSERT_EQ(t.ReadMemo(m, after), Status::Ok);
    EXPECT_EQ(after, before);
    // The text of the second record is untouched by all that.
    ASSERT_EQ(t.Go(2), Status::Ok);
    std::string back = "x";
    ASSERT_EQ(t.ReadMemo(m, back), Status::Ok);
    EXPECT_EQ(back, "");
}

// Exclusive memo saves over many records: blocks the commits let go wait
// for a sync before they are taken again, and that round of syncs comes
// once they add up to an eighth of the memo file, not every few saves; the
// file grows by little meanwhile.
TEST_F(XbaseTable, ExclusiveMemoSavesReuseFreedBlocksInFewSyncRounds) {
    std::string p = Path("rounds.dbf");
    ASSERT_EQ(Table::Create(p, BillLayout()), Status::Ok);
    Table t;
    ASSERT_EQ(t.Open(p, {.exclusive = true}), Status::Ok);
    const int m = t.FieldIndex("F_MEMO");
    constexpr uint32_t kRows = 400;
    for (uint32_t r = 1; r <= kRows; ++r) {
        ASSERT_EQ(t.Append(), Status::Ok);
        ASSERT_EQ(t.WriteMemo(m, std::string(200, char('a' + r % 26))), Status::Ok);
    }
    ASSERT_EQ(t.Flush(), Status::Ok);
    const auto size = fs::file_size(t.MemoPath());
    const uint64_t syncs = SyncCount();
    uint64_t written = 0; // the blocks' bytes the texts take
    for (uint32_t i = 0; i < 300; ++i) {
        const size_t length = 150 + i * 13 % 200;
        ASSERT_EQ(t.Go(1 + i * 7 % kRows), Status::Ok);
        ASSERT_EQ(t.WriteMemo(m, std::string(length, 'x')), Status::Ok);
        ASSERT_EQ(t.Commit(), Status::Ok);
        written += (length + 8 + 63) / 64 * 64;
    }
    EXPECT_LE(SyncCount() - syncs, 9u);                             // three rounds at most
    EXPECT_LE(fs::file_size(t.MemoPath()) - size, written * 3 / 4); // freed blocks taken again
    ASSERT_EQ(t.Close(), Status::Ok);
}

// A memo the disk cannot take (full past the memo file's end) drops the
// record's whole edit, in an exclusive session and in a held run: the
// record keeps its fields and its memo as they were whether the edit is
// then committed (which says so, once), closed or left by a move, and no
// edit starts meanwhile. A new record whose memo fails stays, blank.
TEST_F(XbaseTable, AMemoTheDiskCannotTakeDropsTheWholeEdit) {
    const std::string p = Path("memo.dbf"), memoPath = Path("memo.fpt");
    const std::vector<FieldDef> fields = {{"F_CODE", 'C', 8, 0}, {"F_MEMO", 'M', 10, 0}};
    ASSERT_EQ(Table::Create(p, fields), Status::Ok);
    auto oldMemo = [](uint32_t r) { return std::string(20000, char('a' + r)); };
    {
        Table t;
        ASSERT_EQ(t.Open(p, {.exclusive = true}), Status::Ok);
        for (uint32_t r = 1; r <= 3; ++r) {
            ASSERT_EQ(t.Append(), Status::Ok);
            ASSERT_EQ(t.PutString(0, "OLD" + std::to_string(r)), Status::Ok);
            ASSERT_EQ(t.WriteMemo(1, oldMemo(r)), Status::Ok);
        }
        ASSERT_EQ(t.Close(), Status::Ok);
    }
    const std::string dbf = ReadFile(p), fpt = ReadFile(memoPath);
    auto expectAsBefore = [&](uint32_t records) {
        Table t;
        ASSERT_EQ(t.Open(p, {.readOnly = true}), Status::Ok);
        ASSERT_EQ(t.PhysicalCount(), records);
        for (uint32_t r = 1; r <= records; ++r) {
            SCOPED_TRACE(r);
            ASSERT_EQ(t.Go(r), Status::Ok);
            std::string memo;
            ASSERT_EQ(t.ReadMemo(1, memo), Status::Ok);
            EXPECT_EQ(t.GetTrimmed(0), r <= 3 ? "OLD" + std::to_string(r) : "");
            EXPECT_EQ(memo, r <= 3 ? oldMemo(r) : "");
        }
    };
    enum class Then { Commit, Close, Move };
    struct Case {
        const char* what;
        bool held;
        Then then;
    } cases[] = {
        {"exclusive, committed", false, Then::Commit}, {"exclusive, closed", false, Then::Close},
        {"exclusive, moved on", false, Then::Move},    {"held, committed", true, Then::Commit},
        {"held, closed", true, Then::Close},           {"held, moved on", true, Then::Move},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(p, dbf);
        WriteFile(memoPath, fpt);
        Table t;
        ASSERT_EQ(t.Open(p, {.exclusive = !c.held}), Status::Ok);
        if (c.held) ASSERT_EQ(t.Hold(), Status::Ok);
        ASSERT_EQ(t.Go(2), Status::Ok);
        ASSERT_EQ(t.PutString(0, "NEW"), Status::Ok);
        {
            vyntest::FullDiskFor full("/memo.fpt");
            EXPECT_EQ(t.WriteMemo(1, std::string(30000, 'n')), Status::IoError);
        }
        EXPECT_FALSE(t.Dirty());
        EXPECT_EQ(t.GetTrimmed(0), "OLD2");
        EXPECT_EQ(t.PutString(0, "LATER"), Status::IoError);
        EXPECT_EQ(t.WriteMemo(1, "later"), Status::IoError);
        switch (c.then) {
        case Then::Commit:
            EXPECT_EQ(t.Commit(), Status::IoError);
            EXPECT_EQ(t.Commit(), Status::Ok);
            EXPECT_EQ(t.PutString(0, "EDITED"), Status::Ok); // edits start again
            t.Discard();
            break;
        case Then::Close:
            break;
        case Then::Move:
            EXPECT_EQ(t.Skip(1), Status::Ok);
            EXPECT_EQ(t.RecNo(), 3u);
            EXPECT_EQ(t.Commit(), Status::Ok);
            break;
        }
        if (c.held) EXPECT_EQ(t.Release(), Status::Ok);
        // The memo file's failed write may stand till the close; what the
        // table holds is checked next.
        const Status closed = t.Close();
        EXPECT_TRUE(closed == Status::Ok || closed == Status::IoError) << int(closed);
        expectAsBefore(3);
    }

    WriteFile(p, dbf);
    WriteFile(memoPath, fpt);
    Table t;
    ASSERT_EQ(t.Open(p, {.exclusive = true}), Status::Ok);
    ASSERT_EQ(t.Append(), Status::Ok);
    ASSERT_EQ(t.PutString(0, "ADDED"), Status::Ok);
    {
        vyntest::FullDiskFor full("/memo.fpt");
        EXPECT_EQ(t.WriteMemo(1, std::string(30000, 'n')), Status::IoError);
    }
    EXPECT_EQ(t.Commit(), Status::IoError);
    ASSERT_EQ(t.Close(), Status::Ok);
    // The new record the file never held goes with its edit: no row left.
    expectAsBefore(3);
}

TEST_F(XbaseTable, DamagedMemosAreReportedNotRead) {
    std::string p = Path("dm.dbf");
    ASSERT_EQ(Table::Create(p, BillLayout()), Status::Ok);
    {
        Table t;
        ASSERT_EQ(t.Open(p, {.exclusive = true}), Status::Ok);
        ASSERT_EQ(t.Append(), Status::Ok);
        ASSERT_EQ(t.WriteMemo("F_MEMO", "hello"), Status::Ok);
        ASSERT_EQ(t.Close(), Status::Ok);
    }
    std::string fptPath = Path("dm.fpt");
    std::string good = ReadFile(fptPath);
    struct Case {
        const char* what;
        const char* pointer; // raw 10 bytes of the memo field
        std::string fpt;
    } cases[] = {
        {"block past the end", "     99999", good},
        {"block inside the header", "         3", good},
        {"garbage pointer", "   12x4567", good},
        {"length past the end", "         8",
         good.substr(0, 512) + std::string("\0\0\0\1\x7F\xFF\xFF\xFF", 8) + "abc"},
        {"missing memo file", "         8", std::string()},
    };
    for (const Case& c : cases) {
        if (c.fpt.empty())
            fs::remove(fptPath);
        else
            WriteFile(fptPath, c.fpt);
        Table t;
        ASSERT_EQ(t.Open(p), Status::Ok) << c.what;
        ASSERT_EQ(t.Go(1), Status::Ok);
        ASSERT_EQ(t.PutRaw(t.FieldIndex("F_MEMO"), c.pointer), Status::Ok);
        ASSERT_EQ(t.Commit(), Status::Ok);
        std::string out = "unchanged";
        EXPECT_EQ(t.ReadMemo("F_MEMO", out), Status::DamagedMemo) << c.what;
        EXPECT_EQ(out, "unchanged") << c.what;
    }
}

// ---------------------------------------------------------------- pack and zap

TEST_F(XbaseTable, PackAndZapKeepMemosRight) {
    std::string p = Path("pz.dbf");
    ASSERT_EQ(Table::Create(p, BillLayout()), Status::Ok);
    Table t;
    ASSERT_EQ(t.Open(p, {.exclusive = true}), Status::Ok);
    for (int i = 1; i <= 30; ++i) {
        ASSERT_EQ(t.Append(), Status::Ok);
        ASSERT_EQ(t.PutInteger("F_SEQ", i), Status::Ok);
        ASSERT_EQ(t.WriteMemo("F_MEMO", std::string(static_cast<size_t>(i * 37),
                                                    static_cast<char>('A' + i % 26))),
                  Status::Ok);
        ASSERT_EQ(t.Commit(), Status::Ok);
    }
    for (uint32_t r = 3; r <= 30; r += 3) {
        ASSERT_EQ(t.Go(r), Status::Ok);
        ASSERT_EQ(t.Delete(), Status::Ok);
    }
    uintmax_t before = fs::file_size(t.MemoPath());
    ASSERT_EQ(t.Pack(), Status::Ok);
    EXPECT_EQ(t.PhysicalCount(), 20u);
    EXPECT_LT(fs::file_size(t.MemoPath()), before);
    int n = 0;
    for (MUST_OK(t.GoTop()); !t.Eof(); MUST_OK(t.Skip())) {
        int seq = static_cast<int>(t.GetInteger("F_SEQ"));
        EXPECT_NE(seq % 3, 0);
        std::string memo;
        ASSERT_EQ(t.ReadMemo("F_MEMO", memo), Status::Ok);
        EXPECT_EQ(memo,
                  std::string(static_cast<size_t>(seq * 37), static_cast<char>('A' + seq % 26)));
        ++n;
    }
    EXPECT_EQ(n, 20);
    ASSERT_EQ(t.Close(), Status::Ok);
    ASSERT_EQ(fs::file_size(p), 32u * 9 + 1 + 20u * t.RecordLength() + 1);

    ASSERT_EQ(t.Open(p), Status::Ok);
    EXPECT_EQ(t.Pack(), Status::ReadOnly); // shared: not allowed
    EXPECT_EQ(t.Zap(), Status::ReadOnly);
    ASSERT_EQ(t.Open(p, {.exclusive = true}), Status::Ok);
    ASSERT_EQ(t.Zap(), Status::Ok);
    EXPECT_EQ(t.PhysicalCount(), 0u);
    EXPECT_TRUE(t.Eof() && t.Bof());
    EXPECT_EQ(fs::file_size(t.MemoPath()), 512u);
    ASSERT_EQ(t.Append(), Status::Ok);
    ASSERT_EQ(t.WriteMemo("F_MEMO", "after zap"), Status::Ok);
    ASSERT_EQ(t.Close(), Status::Ok);
    ASSERT_EQ(t.Open(p), Status::Ok);
    std::string memo;
    ASSERT_EQ(t.ReadMemo("F_MEMO", memo), Status::Ok);
    EXPECT_EQ(memo, "after zap");
}

TEST_F(XbaseTable, CopyFileTakesTheMemosAlong) {
    std::string p = Path("src.dbf");
    ASSERT_EQ(Table::Create(p, BillLayout()), Status::Ok);
    Table t;
    ASSERT_EQ(t.Open(p), Status::Ok);
    ASSERT_EQ(t.Append(), Status::Ok);
    ASSERT_EQ(t.WriteMemo("F_MEMO", "copied"), Status::Ok);
    ASSERT_EQ(t.CopyFile(Path("dst.dbf")), Status::Ok);
    Table c;
    ASSERT_EQ(c.Open(Path("dst.dbf")), Status::Ok);
    EXPECT_EQ(c.PhysicalCount(), 1u);
    std::string memo;
    ASSERT_EQ(c.ReadMemo("F_MEMO", memo), Status::Ok);
    EXPECT_EQ(memo, "copied");
}

// ---------------------------------------------------------------- navigation, settings, filters

TEST_F(XbaseTable, NavigationWithDeletedAndFilter) {
    std::string p = Path("nav.dbf");
    ASSERT_EQ(Table::Create(p, BillLayout()), Status::Ok);
    Table t;
    ASSERT_EQ(t.Open(p), Status::Ok);
    EXPECT_TRUE(t.Bof() && t.Eof());
    EXPECT_EQ(t.RecNo(), 1u);
    for (int i = 1; i <= 10; ++i) {
        ASSERT_EQ(t.Append(), Status::Ok);
        ASSERT_EQ(t.PutInteger("F_SEQ", i), Status::Ok);
        ASSERT_EQ(t.PutString("F_CODE", i % 2 ? "ODD" : "EVEN"), Status::Ok);
    }
    ASSERT_EQ(t.Go(1), Status::Ok);
    ASSERT_EQ(t.Delete(), Status::Ok);
    ASSERT_EQ(t.Go(10), Status::Ok);
    ASSERT_EQ(t.Delete(), Status::Ok);

    EXPECT_EQ(t.Count(), 10u);
    EngineSettings().deleted = true;
    EXPECT_EQ(t.Count(), 8u);
    ASSERT_EQ(t.GoTop(), Status::Ok);
    EXPECT_EQ(t.RecNo(), 2u);
    ASSERT_EQ(t.GoBottom(), Status::Ok);
    EXPECT_EQ(t.RecNo(), 9u);
    ASSERT_EQ(t.Skip(), Status::Ok);
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.RecNo(), 11u);
    ASSERT_EQ(t.Skip(-1), Status::Ok);
    EXPECT_EQ(t.RecNo(), 9u);
    ASSERT_EQ(t.GoTop(), Status::Ok);
    ASSERT_EQ(t.Skip(-1), Status::Ok);
    EXPECT_TRUE(t.Bof());
    EXPECT_EQ(t.RecNo(), 2u);

    ASSERT_EQ(t.SetFilter("F_CODE = 'ODD' .AND. F_SEQ > 3"), Status::Ok);
    EXPECT_EQ(t.Count(), 3u);
    std::vector<uint32_t> seen;
    for (MUST_OK(t.GoTop()); !t.Eof(); MUST_OK(t.Skip()))
        seen.push_back(t.RecNo());
    EXPECT_EQ(seen, (std::vector<uint32_t>{5, 7, 9}));
    EXPECT_EQ(t.SetFilter("F_NOPE = 1"), Status::UnknownName);
    EXPECT_EQ(t.FilterText(), "F_CODE = 'ODD' .AND. F_SEQ > 3"); // the old filter stays
    EXPECT_EQ(t.SetFilter("F_SEQ"), Status::TypeMismatch);
    t.ClearFilter();
    EXPECT_EQ(t.Count(), 8u);
    EXPECT_EQ(t.Go(99), Status::NoRecord);
    EXPECT_TRUE(t.Eof());
}

TEST_F(XbaseTable, CountSeesEveryChangeThatHidesOrShowsARecord) {
    // Count() may answer from its last count: each step changes what it must see.
    std::string p = Path("count.dbf");
    ASSERT_EQ(Table::Create(p, BillLayout()), Status::Ok);
    Table t;
    ASSERT_EQ(t.Open(p, {.exclusive = true}), Status::Ok);
    for (int i = 1; i <= 6; ++i) {
        ASSERT_EQ(t.Append(), Status::Ok);
        ASSERT_EQ(t.PutInteger("F_SEQ", i), Status::Ok);
        ASSERT_EQ(t.PutString("F_CODE", i % 2 ? "ODD" : "EVEN"), Status::Ok);
    }
    ASSERT_EQ(t.Commit(), Status::Ok);
    EngineSettings().deleted = true;
    auto go = [&](uint32_t r) { ASSERT_EQ(t.Go(r), Status::Ok); };
    struct Step {
        const char* what;
        std::function<void()> change;
        uint32_t count;
    };
    const std::vector<Step> steps = {
        {"as appended", [] {}, 6},
        {"deleted", [&] { go(2), MUST_OK(t.Delete()); }, 5},
        {"recalled", [&] { go(2), MUST_OK(t.Recall()); }, 6},
        {"a field put, the flag kept",
         [&] { go(3), MUST_OK(t.PutString("F_NAME", "X")), MUST_OK(t.Commit()); }, 6},
        {"filtered", [&] { MUST_OK(t.SetFilter("F_CODE = 'ODD'")); }, 3},
        {"a filtered field put",
         [&] { go(2), MUST_OK(t.PutString("F_CODE", "ODD")), MUST_OK(t.Commit()); }, 4},
        {"deleted in the buffer",
         [&] {
             go(1);
             std::string image(t.Record(), t.RecordLength());
             image[0] = '*';
             ASSERT_EQ(t.PutRecord(image.data()), Status::Ok);
         },
         3},
        {"discarded", [&] { t.Discard(); }, 4},
        {"unfiltered", [&] { t.ClearFilter(); }, 6},
        {"deleted shown", [&] { EngineSettings().deleted = false, go(6), MUST_OK(t.Delete()); }, 6},
        {"deleted hidden", [&] { EngineSettings().deleted = true; }, 5},
        {"appended", [&] { MUST_OK(t.Append()), MUST_OK(t.Commit()); }, 6},
        {"zapped", [&] { MUST_OK(t.Zap()); }, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(t.Count(), step.count);
    }
    ASSERT_EQ(t.Close(), Status::Ok);

    // Shared: what another handle changed between two holds is seen.
    ASSERT_EQ(Table::Create(p, BillLayout()), Status::Ok);
    Table a, b;
    ASSERT_EQ(a.Open(p), Status::Ok);
    ASSERT_EQ(b.Open(p), Status::Ok);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(a.AppendRecord(a.BlankRecord()), Status::Ok);
    ASSERT_EQ(a.Hold(), Status::Ok);
    EXPECT_EQ(a.Count(), 3u);
    ASSERT_EQ(a.Release(), Status::Ok);
    ASSERT_EQ(b.Go(2), Status::Ok);
    ASSERT_EQ(b.Delete(), Status::Ok);
    ASSERT_EQ(a.Hold(), Status::Ok);
    EXPECT_EQ(a.Count(), 2u);
    ASSERT_EQ(a.Release(), Status::Ok);
    ASSERT_EQ(b.Recall(), Status::Ok);
    EXPECT_EQ(a.Count(), 3u);
}

// ---------------------------------------------------------------- index hook and locks

namespace {

struct RecordingHook : IndexHook {
    std::vector<std::string> calls;
    bool refuse = false;
    bool refuseBegin = false;
    int refuseBeginAt = 0; // refuses the n-th BeginChange on (0: none)
    int begins = 0;
    bool BeginChange(Table&) override {
        calls.push_back("begin");
        return !refuseBegin && (refuseBeginAt == 0 || ++begins < refuseBeginAt);
    }
    bool EndChange(Table&) override {
        calls.push_back("end");
        return true;
    }
    bool BeforeWrite(Table& t, uint32_t recno, const char* oldRec, const char*) override {
        calls.push_back("before " + std::to_string(recno) + " " + std::string(oldRec, 4));
        return !refuse;
    }
    bool AfterWrite(Table& t, uint32_t recno, const char* newRec, bool appended) override {
        calls.push_back(std::string(appended ? "append " : "after ") + std::to_string(recno) + " " +
                        std::string(newRec, 4));
        return true;
    }
    bool AfterPack(Table&) override {
        calls.push_back("pack");
        return true;
    }
    bool AfterZap(Table&) override {
        calls.push_back("zap");
        return true;
    }
};

} // namespace

// A private table's new record the file never held goes whole with its
// edit, appended alone or after others waiting in the batch; one the file
// holds stays, blank.
TEST_F(XbaseTable, ADiscardedAppendLeavesNoRowUnlessTheFileHoldsIt) {
    std::string p = Path("discard.dbf");
    ASSERT_EQ(Table::Create(p, std::vector<FieldDef>{{"F_CODE", 'C', 3, 0}}), Status::Ok);
    Table t;
    ASSERT_EQ(t.Open(p, {.exclusive = true}), Status::Ok);
    ASSERT_EQ(t.AppendRecord(" AAA"), Status::Ok);
    ASSERT_EQ(t.Append(), Status::Ok);
    ASSERT_EQ(t.PutString(0, "BBB"), Status::Ok);
    t.Discard();
    EXPECT_EQ(t.PhysicalCount(), 1u);
    ASSERT_EQ(t.Append(), Status::Ok); // the next takes the freed number
    EXPECT_EQ(t.RecNo(), 2u);
    ASSERT_EQ(t.PutString(0, "CCC"), Status::Ok);
    ASSERT_EQ(t.Commit(), Status::Ok);
    ASSERT_EQ(t.Close(), Status::Ok);
    ASSERT_EQ(t.Open(p), Status::Ok);
    EXPECT_EQ(t.PhysicalCount(), 2u);
    ASSERT_EQ(t.Go(2), Status::Ok);
    EXPECT_EQ(t.GetString("F_CODE"), "CCC");
    // Shared: the blank record is in the file at the append and stays.
    ASSERT_EQ(t.Append(), Status::Ok);
    ASSERT_EQ(t.PutString(0, "DDD"), Status::Ok);
    t.Discard();
    EXPECT_EQ(t.PhysicalCount(), 3u);
    ASSERT_EQ(t.Close(), Status::Ok);
}

TEST_F(XbaseTable, IndexHookHearsOfEveryWrite) {
    std::string p = Path("hook.dbf");
    ASSERT_EQ(Table::Create(p, std::vector<FieldDef>{{"F_CODE", 'C', 3, 0}}), Status::Ok);
    Table t;
    ASSERT_EQ(t.Open(p, {.exclusive = true}), Status::Ok);
    RecordingHook hook;
    t.SetIndexHook(&hook);
    ASSERT_EQ(t.Append(), Status::Ok);
    ASSERT_EQ(t.PutString(0, "AAA"), Status::Ok);
    ASSERT_EQ(t.Append(), Status::Ok); // commits the first
    ASSERT_EQ(t.PutString(0, "BBB"), Status::Ok);
    ASSERT_EQ(t.Go(1), Status::Ok); // commits the second
    ASSERT_EQ(t.PutString(0, "CCC"), Status::Ok);
    t.Discard(); // nothing written, nothing heard
    ASSERT_EQ(t.PutString(0, "DDD"), Status::Ok);
    ASSERT_EQ(t.Commit(), Status::Ok);
    ASSERT_EQ(t.Commit(), Status::Ok); // nothing pending: silent
    ASSERT_EQ(t.Delete(), Status::Ok);
    hook.refuse = true;
    ASSERT_EQ(t.PutString(0, "EEE"), Status::Ok);
    EXPECT_EQ(t.Commit(), Status::LockFailed);
    EXPECT_TRUE(t.Dirty());
    hook.refuse = false;
    t.Discard();
    ASSERT_EQ(t.Pack(), Status::Ok);
    ASSERT_EQ(t.Zap(), Status::Ok);
    // A commit refused at the close (tried again as the locks go): the edit
    // goes with the table, and nothing after it reaches the hook.
    ASSERT_EQ(t.AppendRecord(" FFF"), Status::Ok);
    ASSERT_EQ(t.PutString(0, "GGG"), Status::Ok);
    hook.refuse = true;
    EXPECT_EQ(t.Close(), Status::LockFailed);
    EXPECT_FALSE(t.Dirty());
    EXPECT_EQ(t.Delete(), Status::NotOpen);
    EXPECT_EQ(t.Commit(), Status::NotOpen);
    // Every write between begin and end (the index side's locks and marks).
    std::vector<std::string> expected = {
        "begin",         "append 1  AAA", "end",           "begin",         "append 2  BBB",
        "end",           "begin",         "before 1  AAA", "after 1  DDD",  "end",
        "begin",         "before 1  DDD", "after 1 *DDD",  "end",           "begin",
        "before 1 *DDD", "end",           "pack",          "zap",           "begin",
        "append 1  FFF", "end",           "begin",         "before 1  FFF", "end",
        "begin",         "before 1  FFF", "end",
    };
    EXPECT_EQ(hook.calls, expected);
}

TEST_F(XbaseTable, MappedRecordsReadAsReadRecordAtCopiesThem) {
    const std::vector<FieldDef> fields{{"F_A", 'C', 10, 0}};
    const std::string p = Path("mapped.dbf");
    ASSERT_EQ(Table::Create(p, fields), Status::Ok);
    {
        Table t;
        ASSERT_EQ(t.Open(p, {.exclusive = true}), Status::Ok);
        for (const char* a : {"one", "two", "three"}) {
            ASSERT_EQ(t.Append(), Status::Ok);
            ASSERT_EQ(t.PutString(0, a), Status::Ok);
        }
        ASSERT_EQ(t.Close(), Status::Ok);
    }
    for (const bool exclusive : {true, false}) {
        SCOPED_TRACE(exclusive ? "exclusive" : "shared");
        Table t;
        ASSERT_EQ(t.Open(p, {.exclusive = exclusive}), Status::Ok);
        t.PrepareReaders();
        const size_t len = t.RecordLength();
        std::string read(len, '\0');
        for (uint32_t r = 1; r <= 3; ++r) {
            const char* mapped = t.MappedRecordAt(r);
            ASSERT_EQ(mapped != nullptr, exclusive) << r; // shared: read from the file
            ASSERT_TRUE(t.ReadRecordAt(r, read.data()));
            if (mapped) EXPECT_EQ(std::string(mapped, len), read) << r;
        }
        EXPECT_EQ(t.MappedRecordAt(0), nullptr);
        EXPECT_EQ(t.MappedRecordAt(4), nullptr);
        if (!exclusive) continue;
        // An edit not committed: the committed image.
        ASSERT_EQ(t.Go(2), Status::Ok);
        ASSERT_EQ(t.PutString(0, "edited"), Status::Ok);
        EXPECT_EQ(std::string(t.MappedRecordAt(2) + 1, 3), "two");
        ASSERT_EQ(t.Commit(), Status::Ok);
        // An append still in the batch is not in the mapping.
        ASSERT_EQ(t.Append(), Status::Ok);
        ASSERT_EQ(t.Commit(), Status::Ok);
        EXPECT_EQ(t.MappedRecordAt(4), nullptr);
        EXPECT_TRUE(t.ReadRecordAt(4, read.data()));
    }
}

// A run of images appended at once: every one heard by the indexes as it
// goes in; one they refuse stops the run, the ones before it appended, it
// waiting as a refused AppendRecord leaves it.
TEST_F(XbaseTable, AppendedRunStopsAtARefusedRecord) {
    const std::string p = Path("run.dbf");
    const std::vector<FieldDef> fields{{"F_A", 'C', 3, 0}};
    ASSERT_EQ(Table::Create(p, fields), Status::Ok);
    Table t;
    ASSERT_EQ(t.Open(p, {.exclusive = true}), Status::Ok);
    RecordingHook hook;
    t.SetIndexHook(&hook);
    const std::string run = " AAA BBB CCC DDD";
    hook.refuseBeginAt = 3;
    EXPECT_EQ(t.AppendRecords(run.data(), 4), Status::LockFailed);
    EXPECT_TRUE(t.Dirty());
    EXPECT_EQ(t.RecNo(), 3u);
    EXPECT_EQ(t.GetTrimmed(0), "CCC");
    hook.refuseBeginAt = 0;
    ASSERT_EQ(t.Commit(), Status::Ok);
    ASSERT_EQ(t.AppendRecords(run.data() + 12, 1), Status::Ok);
    ASSERT_EQ(t.Close(), Status::Ok);
    std::vector<std::string> appended;
    for (const std::string& c : hook.calls)
        if (c.rfind("append ", 0) == 0) appended.push_back(c);
    EXPECT_EQ(appended, (std::vector<std::string>{"append 1  AAA", "append 2  BBB", "append 3  CCC",
                                                  "append 4  DDD"}));
    ASSERT_EQ(t.Open(p), Status::Ok);
    ASSERT_EQ(t.PhysicalCount(), 4u);
    for (uint32_t r = 1; r <= 4; ++r) {
        ASSERT_EQ(t.Go(r), Status::Ok);
        EXPECT_EQ(t.GetTrimmed(0), std::string(3, char('A' + r - 1))) << r;
    }
}

TEST_F(XbaseTable, AppendedImagesAreTheCurrentRecord) {
    // Records over 1 MB in all: the append batch is written out while the
    // current record is one of its own, appended again from Record().
    const std::vector<FieldDef> fields{
        {"F_A", 'C', 250, 0}, {"F_B", 'C', 250, 0}, {"F_C", 'C', 250, 0}, {"F_D", 'C', 250, 0}};
    for (const bool exclusive : {true, false}) {
        SCOPED_TRACE(exclusive ? "exclusive" : "held");
        const std::string p = Path(exclusive ? "images1.dbf" : "images2.dbf");
        ASSERT_EQ(Table::Create(p, fields), Status::Ok);
        Table t;
        ASSERT_EQ(t.Open(p, {.exclusive = exclusive}), Status::Ok);
        ASSERT_EQ(t.Hold(), Status::Ok);
        RecordingHook hook;
        t.SetIndexHook(&hook);
        const size_t len = t.RecordLength();
        std::string image(len, 'a');
        image[0] = ' ';
        std::string other(len, 'b');
        other[0] = ' ';
        std::string read(len, '\0');
        ASSERT_EQ(t.AppendRecord(image.data()), Status::Ok);
        ASSERT_EQ(t.Flush(), Status::Ok); // the batch written out and emptied
        EXPECT_EQ(std::string(t.Record(), len), image);
        for (int i = 0; i < 1100; ++i)
            ASSERT_EQ(t.AppendRecord(t.Record()), Status::Ok);
        EXPECT_EQ(t.RecNo(), 1101u);
        EXPECT_EQ(std::string(t.Record(), len), image);
        EXPECT_EQ(t.Raw(3), std::string(250, 'a'));
        ASSERT_TRUE(t.ReadRecordAt(1101, read.data()));
        EXPECT_EQ(read, image);
        // Refused by the indexes: the record waits, blank in the table, as
        // after Append and PutRecord; the next commit writes it.
        hook.refuseBegin = true;
        EXPECT_EQ(t.AppendRecord(other.data()), Status::LockFailed);
        EXPECT_TRUE(t.Dirty());
        EXPECT_EQ(std::string(t.Record(), len), other);
        ASSERT_TRUE(t.ReadRecordAt(1102, read.data()));
        EXPECT_EQ(read, std::string(t.BlankRecord(), len));
        hook.refuseBegin = false;
        ASSERT_EQ(t.Commit(), Status::Ok);
        ASSERT_TRUE(t.ReadRecordAt(1102, read.data()));
        EXPECT_EQ(read, other);
        // An appended record edited like any other.
        ASSERT_EQ(t.AppendRecord(image.data()), Status::Ok);
        ASSERT_EQ(t.PutString(0, "edited"), Status::Ok);
        EXPECT_EQ(t.GetTrimmed(0), "edited");
        EXPECT_EQ(t.Raw(1), std::string(250, 'a'));
        ASSERT_EQ(t.Close(), Status::Ok);
        // Each append heard once; the edit after it as a change of record 1103.
        EXPECT_EQ(std::count_if(hook.calls.begin(), hook.calls.end(),
                                [](const std::string& c) { return c.rfind("append ", 0) == 0; }),
                  1103);
        EXPECT_EQ(hook.calls[hook.calls.size() - 2], "after 1103  edi");

        ASSERT_EQ(t.Open(p), Status::Ok);
        ASSERT_EQ(t.PhysicalCount(), 1103u);
        for (uint32_t r : {1u, 600u, 1101u}) {
            ASSERT_EQ(t.Go(r), Status::Ok);
            EXPECT_EQ(std::string(t.Record(), len), image) << r;
        }
        ASSERT_EQ(t.Go(1102), Status::Ok);
        EXPECT_EQ(std::string(t.Record(), len), other);
        ASSERT_EQ(t.Go(1103), Status::Ok);
        EXPECT_EQ(t.GetTrimmed(0), "edited");
    }
}

TEST_F(XbaseTable, RecordAndFileLocksKeepOtherHandlesOut) {
    std::string p = Path("locks.dbf");
    ASSERT_EQ(Table::Create(p, std::vector<FieldDef>{{"F_CODE", 'C', 3, 0}}), Status::Ok);
    EngineSettings().lockTimeoutMs = 20;
    Table a, b;
    ASSERT_EQ(a.Open(p), Status::Ok);
    ASSERT_EQ(b.Open(p), Status::Ok);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(a.AppendRecord("    "), Status::Ok);
    ASSERT_EQ(a.Lock(2), Status::Ok);
    EXPECT_EQ(b.Lock(2), Status::LockFailed);
    EXPECT_EQ(b.Lock(3), Status::Ok);
    ASSERT_EQ(b.Go(2), Status::Ok);
    EXPECT_EQ(b.PutString(0, "X"), Status::LockFailed); // the automatic lock cannot be had
    EXPECT_EQ(b.LockFile(), Status::LockFailed);
    // Not acted on, the refused put is answered by the next Commit, which
    // writes nothing of the edit.
    EXPECT_EQ(b.Commit(), Status::LockFailed);
    EXPECT_EQ(b.Commit(), Status::Ok);
    EXPECT_EQ(a.Unlock(2), Status::Ok);
    EXPECT_EQ(b.PutString(0, "X"), Status::Ok);
    EXPECT_EQ(b.Commit(), Status::Ok);
    EXPECT_FALSE(b.IsLocked(2)); // the automatic lock went with the commit
    EXPECT_TRUE(b.IsLocked(3));
    b.UnlockAll();
    ASSERT_EQ(a.LockFile(), Status::Ok);
    EXPECT_EQ(b.Lock(1), Status::LockFailed);
    a.UnlockAll();
    EXPECT_EQ(b.Lock(1), Status::Ok);
    ASSERT_EQ(a.Go(2), Status::Ok);
    EXPECT_EQ(a.GetString(0), "X  ");
}

TEST_F(XbaseTable, DbaseMemoFilesAreReadAndWritten) {
    // dBASE III and IV tables with DBT memos, built byte by byte.
    for (bool four : {false, true}) {
        std::string h(32, '\0');
        h[0] = static_cast<char>(four ? 0x8B : 0x83);
        std::string d(32, '\0');
        std::memcpy(d.data(), "NOTE", 4);
        d[11] = 'M';
        d[16] = 10;
        h += d + "\x0D";
        h[4] = 2;
        h[8] = static_cast<char>(h.size());
        h[10] = 11;
        std::string dbf =
            h + " " + std::string(9, ' ') + "1" + " " + std::string(9, ' ') + "2" + "\x1A";
        std::string dbt(512, '\0');
        dbt[0] = 3;
        auto block = [&](const std::string& text) {
            std::string b;
            if (four) {
                uint32_t len = static_cast<uint32_t>(text.size() + 8);
                b = std::string("\xFF\xFF\x08\x00", 4) +
                    std::string(reinterpret_cast<const char*>(&len), 4) + text;
            } else {
                b = text + "\x1A\x1A";
            }
            b.resize(512, '\0');
            return b;
        };
        if (four) dbt[20] = 0, dbt[21] = 2; // block size 512
        dbt += block("first memo") + block(std::string(300, 'x'));
        std::string p = Path(four ? "D4.DBF" : "D3.DBF");
        WriteFile(p, dbf);
        WriteFile(Path(four ? "D4.DBT" : "D3.DBT"), dbt);

        Table t;
        ASSERT_EQ(t.Open(p, {.exclusive = true}), Status::Ok) << four;
        EXPECT_EQ(t.MemoPath(), Path(four ? "D4.DBT" : "D3.DBT"));
        std::string memo;
        ASSERT_EQ(t.ReadMemo("NOTE", memo), Status::Ok);
        EXPECT_EQ(memo, "first memo");
        ASSERT_EQ(t.Go(2), Status::Ok);
        ASSERT_EQ(t.ReadMemo("NOTE", memo), Status::Ok);
        EXPECT_EQ(memo, std::string(300, 'x'));
        ASSERT_EQ(t.WriteMemo("NOTE", std::string(700, 'y')), Status::Ok); // needs a second block
        ASSERT_EQ(t.Commit(), Status::Ok);
        EXPECT_EQ(t.MemoBlock(0), 3u);
        ASSERT_EQ(t.Go(1), Status::Ok);
        ASSERT_EQ(t.Delete(), Status::Ok);
        ASSERT_EQ(t.Pack(), Status::Ok);
        ASSERT_EQ(t.Close(), Status::Ok);
        ASSERT_EQ(t.Open(p), Status::Ok);
        EXPECT_EQ(t.PhysicalCount(), 1u);
        ASSERT_EQ(t.ReadMemo("NOTE", memo), Status::Ok);
        EXPECT_EQ(memo, std::string(700, 'y'));
    }
}

// Field names are looked up by the text's address first: a buffer reused for
// another name, a name padded or in other case, an empty name, and the same
// texts after the table is reopened with another structure all find the
// field the name says.
TEST_F(XbaseTable, FieldNamesFindTheirFieldWhateverTheTextsAddress) {
    const std::string first = Path("names1.dbf"), second = Path("names2.dbf");
    ASSERT_EQ(Table::Create(first, BillLayout()), Status::Ok);
    const std::vector<FieldDef> other{{"F_QTY", 'N', 9, 2}, {"F_CODE", 'C', 4, 0}};
    ASSERT_EQ(Table::Create(second, other), Status::Ok);
    Table t;
    ASSERT_EQ(t.Open(first), Status::Ok);
    std::string buffer = "F_CODE";
    const char* const literal = "F_QTY";
    struct Step {
        const char* text; // put in the reused buffer
        int inFirst, inSecond;
    };
    const Step steps[] = {{"F_CODE", 0, 1},    {"F_SEQ", 1, -1}, {"f_qty", 3, 0},
                          {" F_NAME ", 2, -1}, {"", -1, -1},     {"F_CODEX", -1, -1}};
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "first structure" : "reopened with another");
        for (int round = 0; round < 2; ++round)
            for (const Step& s : steps) {
                buffer.assign(s.text); // same storage, new text
                EXPECT_EQ(t.FieldIndex(buffer), pass == 0 ? s.inFirst : s.inSecond)
                    << '"' << s.text << '"';
                EXPECT_EQ(t.FieldIndex(literal), pass == 0 ? 3 : 0);
            }
        EXPECT_EQ(t.FieldIndex(std::string_view()), -1);
        ASSERT_EQ(t.Open(second), Status::Ok);
    }
}

// Field numbers kept with a layout id stay right only if every change of the
// field list takes a new id: reopening the same file or one with the same
// count in another order, a failed open and a close each give an id no table
// had before, and two tables open on one file have different ids.
TEST_F(XbaseTable, LayoutIdIsNewWheneverTheFieldsAreSet) {
    const std::string first = Path("lay1.dbf"), second = Path("lay2.dbf");
    ASSERT_EQ(Table::Create(first, {{{"F_A", 'C', 4, 0}, {"F_B", 'N', 5, 0}}}), Status::Ok);
    ASSERT_EQ(Table::Create(second, {{{"F_B", 'N', 5, 0}, {"F_A", 'C', 4, 0}}}), Status::Ok);
    Table t, u;
    std::set<uint64_t> seen{t.LayoutId(), u.LayoutId()};
    EXPECT_EQ(seen.size(), 2u);
    auto fresh = [&](const char* step) {
        EXPECT_TRUE(seen.insert(t.LayoutId()).second) << step;
        const uint64_t id = t.LayoutId();
        EXPECT_EQ(t.LayoutId(), id) << step; // steady while nothing changes
    };
    ASSERT_EQ(t.Open(first), Status::Ok);
    fresh("open");
    ASSERT_EQ(t.Open(first), Status::Ok);
    fresh("the same file again");
    ASSERT_EQ(t.Open(second), Status::Ok);
    fresh("another order");
    EXPECT_EQ(t.FieldIndex("F_A"), 1);
    ASSERT_EQ(u.Open(second, OpenMode{.readOnly = true}), Status::Ok);
    EXPECT_TRUE(seen.insert(u.LayoutId()).second);
    ASSERT_EQ(t.Close(), Status::Ok);
    fresh("close");
    WriteFile(Path("bad.dbf"), std::string(10, '\x03'));
    EXPECT_NE(t.Open(Path("bad.dbf")), Status::Ok);
    fresh("failed open");
}

// A wide table whose names are built at run time (each text at a new address,
// so no hint helps): every field by its name in either case, padded or not;
// names beside them are not found.
TEST_F(XbaseTable, BuiltFieldNamesFindTheirFieldInAWideTable) {
    constexpr int kFields = 200;
    std::vector<FieldDef> fields;
    for (int i = 0; i < kFields; ++i)
        fields.push_back({"F_" + std::to_string(i % 2 ? i * 7 : i), 'C', 2, 0});
    const std::string p = Path("wide.dbf");
    ASSERT_EQ(Table::Create(p, fields), Status::Ok);
    Table t;
    ASSERT_EQ(t.Open(p), Status::Ok);
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < kFields; ++i) {
            std::string name = fields[size_t(i)].name;
            if (round == 1) name = " f" + name.substr(1) + "  ";
            EXPECT_EQ(t.FieldIndex(name), i) << '"' << name << '"';
        }
    for (const char* absent : {"F_1", "F_3", "F_200", "F_", "F_0X", "G_0", "F_00"})
        EXPECT_EQ(t.FieldIndex(std::string(absent)), -1) << absent;
}

// Names are found by their bytes: case folds for a-z only (not for the bytes
// beside the letters, nor for double-byte texts whose low seven bits are a
// letter), blanks are trimmed at both ends, a 10-byte name is not its 9-byte
// prefix, a name with a zero byte after it is another name, a closed table
// has no fields, and a file naming two fields alike answers with the first.
TEST_F(XbaseTable, FieldNamesAreFoundByTheirBytes) {
    const std::string path = Path("bytes.dbf");
    const std::vector<FieldDef> layout{{"F_CODE", 'C', 4, 0},    {"ABCDEFGHIJ", 'C', 2, 0},
                                       {"ABCDEFGHI", 'C', 2, 0}, {"F_{", 'C', 2, 0},
                                       {"F_`", 'C', 2, 0},       {"\xE1\xB0", 'C', 2, 0},
                                       {"F_A", 'C', 2, 0},       {"F_B", 'C', 2, 0}};
    ASSERT_EQ(Table::Create(path, layout), Status::Ok);
    std::string bytes = ReadFile(path);
    ASSERT_EQ(bytes.substr(32 + 7 * 32, 3), "F_B");
    bytes[32 + 7 * 32 + 2] = 'a';         // the last field is named "F_a" in the file
    bytes.replace(32 + 6 * 32, 3, "f_a"); // and the one before it "f_a"
    WriteFile(path, bytes);
    struct Case {
        std::string_view name;
        int field;
    } cases[] = {
        {"F_CODE", 0},
        {"f_code", 0},
        {"  F_cOdE   ", 0},
        {std::string_view("F_CODE\0", 7), -1},
        {"F_COD", -1},
        {"F_CODEX", -1},
        {"abcdefghij", 1},
        {"ABCDEFGHI", 2},
        {" abcdefghi", 2},
        {"ABCDEFGHIJK", -1},
        {"ABCDEFGHIJABCDEFGHIJ", -1},
        {"F_{", 3},
        {"F_[", -1},
        {"F_`", 4},
        {"F_@", -1},
        {"\xE1\xB0", 5},
        {"\xC1\xB0", -1},
        {"\xE1\x90", -1},
        {"F_A", 6},
        {"f_a ", 6},
        {"F_B", -1},
        {"", -1},
        {"   ", -1},
    };
    Table t;
    ASSERT_EQ(t.Open(path), Status::Ok);
    ASSERT_EQ(t.FieldCount(), 8);
    for (const Case& c : cases)
        EXPECT_EQ(t.FieldIndex(c.name), c.field) << '"' << c.name << '"';
    ASSERT_EQ(t.Close(), Status::Ok);
    EXPECT_EQ(t.FieldIndex("F_CODE"), -1);

    // Many fields: every name is found, in any case and padding.
    std::vector<FieldDef> many;
    for (int i = 0; i < 255; ++i)
        many.push_back({"N" + std::to_string(1000 + i * 7), 'C', 1, 0});
    ASSERT_EQ(Table::Create(Path("many.dbf"), many), Status::Ok);
    ASSERT_EQ(t.Open(Path("many.dbf")), Status::Ok);
    for (int i = 0; i < 255; ++i) {
        std::string name = " n" + std::to_string(1000 + i * 7) + "  ";
        EXPECT_EQ(t.FieldIndex(name), i) << name;
        EXPECT_EQ(t.FieldIndex("N" + std::to_string(1000 + i * 7 + 1)), -1);
    }
}

namespace {

// A new table of codes with memos (F_CODE, F_MEMO), open exclusive in `t`:
// a record for each code, its memo `memo(code)`.
void MakeCodesWithMemos(Table& t, const std::string& path, std::initializer_list<const char*> codes,
                        std::string (*memo)(const char*)) {
    const std::vector<FieldDef> fields = {{"F_CODE", 'C', 8, 0}, {"F_MEMO", 'M', 10, 0}};
    ASSERT_EQ(Table::Create(path, fields), Status::Ok);
    ASSERT_EQ(t.Open(path, {.exclusive = true}), Status::Ok);
    for (const char* code : codes) {
        ASSERT_EQ(t.Append(), Status::Ok);
        ASSERT_EQ(t.PutString(0, code), Status::Ok);
        ASSERT_EQ(t.WriteMemo(1, memo(code)), Status::Ok);
    }
}

// A table whose sync failed writes no more: every write of its own, an
// exclusive session's pack and zap included, answers IoError before its
// first byte (the files stay as the failed sync found them), naming the
// file whose sync failed; it still reads.
TEST_F(XbaseTable, AHandleWhoseSyncFailedWritesNoMore) {
    const std::string path = Path("LOST.DBF");
    Table t;
    ASSERT_NO_FATAL_FAILURE(MakeCodesWithMemos(
        t, path, {"A", "B", "C"}, [](const char* code) { return std::string("memo ") + code; }));
    ASSERT_EQ(t.Go(2), Status::Ok);
    ASSERT_EQ(t.PutString(0, "B2"), Status::Ok);
    FailSyncsForTests(1, 0, EIO);
    EXPECT_EQ(t.Sync(), Status::IoError);
    FailSyncsForTests(0);
    ASSERT_TRUE(t.SyncLost());
    const std::string failed = t.FailedFile();
    const auto files = [&] {
        return vyntest::ReadBytes(path) + '|' + vyntest::ReadBytes(Path("LOST.FPT"));
    };
    const std::string before = files();
    const auto edit = [&](auto&& change) {
        Status s = t.Go(1);
        if (Done(s)) s = change();
        if (Done(s)) s = t.Commit();
        return s;
    };
    const std::string three(3 * size_t(t.RecordLength()), ' ');
    const std::pair<const char*, std::function<Status()>> writes[] = {
        {"append", [&] { return t.Append(); }},
        {"append a record", [&] { return t.AppendRecord(t.BlankRecord()); }},
        {"append records", [&] { return t.AppendRecords(three.data(), 3); }},
        {"put", [&] { return edit([&] { return t.PutString(0, "NEW"); }); }},
        {"memo", [&] { return edit([&] { return t.WriteMemo(1, "new memo"); }); }},
        {"delete", [&] { return edit([&] { return t.Delete(); }); }},
        {"recall", [&] { return edit([&] { return t.Recall(); }); }},
        {"flags", [&] { return t.SetTableFlags(1); }},
        {"pack", [&] { return t.Pack(); }},
        {"zap", [&] { return t.Zap(); }},
        {"synced for a rebuild", [&] { return t.SyncWritten(); }},
    };
    for (const auto& [what, write] : writes) {
        EXPECT_EQ(write(), Status::IoError) << what;
        EXPECT_EQ(t.FailedFile(), failed) << what;
        t.Discard();
    }
    EXPECT_EQ(files(), before) << "a refused write wrote";
    EXPECT_EQ(t.PhysicalCount(), 3u);
    ASSERT_EQ(t.Go(2), Status::Ok);
    EXPECT_EQ(t.GetTrimmed(0), "B2");
    Ignore(t.Close()); // answered above
}

} // namespace

namespace {

// A memo that would fit blocks a commit let go syncs the table first; when
// that sync fails the memo itself answers the failure (nothing of it is
// stored, its commit refused) and the handle writes no more.
TEST_F(XbaseTable, AMemoWhoseRoundOfSyncsFailsAnswersTheFailure) {
    const std::string path = Path("ROUND.DBF");
    Table t;
    ASSERT_NO_FATAL_FAILURE(MakeCodesWithMemos(
        t, path, {"A", "B"}, [](const char* code) { return std::string(200, *code); }));
    ASSERT_EQ(t.Sync(), Status::Ok);
    // Record 1's memo grows out of its blocks: they are free once synced.
    ASSERT_EQ(t.Go(1), Status::Ok);
    ASSERT_EQ(t.WriteMemo(1, std::string(2000, 'a')), Status::Ok);
    ASSERT_EQ(t.Commit(), Status::Ok);
    ASSERT_EQ(t.Go(2), Status::Ok);
    FailSyncsForTests(1, 0, EIO);
    const Status memo = t.WriteMemo(1, "short");
    FailSyncsForTests(0);
    EXPECT_EQ(memo, Status::IoError);
    EXPECT_TRUE(t.SyncLost());
    EXPECT_EQ(std::filesystem::path(t.FailedFile()).filename().string(), "ROUND.FPT");
    EXPECT_EQ(t.Commit(), Status::IoError);
    std::string text;
    ASSERT_EQ(t.ReadMemo(1, text), Status::Ok);
    EXPECT_EQ(text, std::string(200, 'B'));
    Ignore(t.Close()); // answered above
}

// A commit a move makes that is refused for good (its sync failed) drops
// the edit and answers the move, which callers rarely look at; the next
// Commit answers it too, once. A move with nothing to commit in between
// neither answers it nor lets it go.
TEST_F(XbaseTable, ARefusedCommitAMoveMadeIsAnsweredByTheNextCommit) {
    const std::string path = Path("MOVE.DBF");
    const std::vector<FieldDef> fields = {{"F_CODE", 'C', 8, 0}};
    ASSERT_EQ(Table::Create(path, fields), Status::Ok);
    const std::pair<const char*, std::function<Status(Table&)>> moves[] = {
        {"go", [](Table& t) { return t.Go(3); }},
        {"skip", [](Table& t) { return t.Skip(1); }},
        {"top", [](Table& t) { return t.GoTop(); }},
        {"bottom", [](Table& t) { return t.GoBottom(); }},
        {"phantom", [](Table& t) { return t.GoPhantom(); }},
    };
    for (const auto& [what, move] : moves) {
        SCOPED_TRACE(what);
        {
            Table t;
            ASSERT_EQ(t.Open(path, {.exclusive = true}), Status::Ok);
            ASSERT_EQ(t.Zap(), Status::Ok);
            for (const char* code : {"A", "B", "C"}) {
                ASSERT_EQ(t.Append(), Status::Ok);
                ASSERT_EQ(t.PutString(0, code), Status::Ok);
            }
            ASSERT_EQ(t.Close(), Status::Ok);
        }
        Table t;
        ASSERT_EQ(t.Open(path), Status::Ok);
        ASSERT_EQ(t.Go(2), Status::Ok);
        ASSERT_EQ(t.PutString(0, "B2"), Status::Ok);
        FailSyncsForTests(1, 0, EIO);
        EXPECT_EQ(move(t), Status::IoError);
        FailSyncsForTests(0);
        EXPECT_FALSE(t.Dirty());
        EXPECT_EQ(t.Go(1), Status::Ok); // nothing to commit: nothing answered
        EXPECT_EQ(t.Commit(), Status::IoError);
        EXPECT_EQ(t.Commit(), Status::Ok); // once
        Ignore(t.Close()); // answered above
    }
}

// A flush whose write-out of the buffered appends is refused (a full disk)
// is final, as a sync's is: the appends it dropped are lost, so the handle
// writes no more and no later sync answers Ok; the failure names the table.
TEST_F(XbaseTable, AFlushWhoseWriteOutIsRefusedIsFinal) {
    const std::string path = Path("FLUSH.DBF");
    const std::vector<FieldDef> fields = {{"F_CODE", 'C', 8, 0}};
    ASSERT_EQ(Table::Create(path, fields), Status::Ok);
    Table t;
    ASSERT_EQ(t.Open(path, {.exclusive = true}), Status::Ok);
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(t.Append(), Status::Ok);
        ASSERT_EQ(t.PutString(0, "R" + std::to_string(i)), Status::Ok);
    }
    Status flushed;
    {
        vyntest::FullDiskFor full("/FLUSH.DBF");
        flushed = t.Flush();
    }
    EXPECT_EQ(flushed, Status::IoError);
    EXPECT_TRUE(t.SyncLost());
    EXPECT_EQ(std::filesystem::path(t.FailedFile()).filename().string(), "FLUSH.DBF");
    EXPECT_EQ(t.Append(), Status::IoError);
    EXPECT_EQ(t.Flush(), Status::IoError);
    EXPECT_EQ(t.Sync(), Status::IoError);
    Ignore(t.Close()); // answered above
}

} // namespace
