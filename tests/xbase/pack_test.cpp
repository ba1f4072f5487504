#include "support/testutil.h"
#include "xbase/settings.h"
#include "xbase/table.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace vyn::xbase;

namespace {

// One record as the tests see it: its number field, both memos, its mark.
struct Row {
    int seq = 0;
    std::string note, text;
    bool deleted = false;
    bool operator==(const Row&) const = default;
};

std::vector<Row> LiveRows(const std::vector<Row>& rows) {
    std::vector<Row> live;
    for (const Row& r : rows)
        if (!r.deleted) live.push_back(r);
    return live;
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::set<std::string> FolderNames(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

// Every record with its memos; each memo must read.
std::vector<Row> Snapshot(Table& t, bool memos) {
    std::vector<Row> rows;
    for (uint32_t r = 1; r <= t.PhysicalCount(); ++r) {
        EXPECT_EQ(t.Go(r), Status::Ok);
        Row row;
        row.seq = static_cast<int>(t.GetInteger("SEQ"));
        row.deleted = t.Deleted();
        if (memos) {
            EXPECT_EQ(t.ReadMemo("NOTE", row.note), Status::Ok) << "record " << r;
            EXPECT_EQ(t.ReadMemo("TEXT", row.text), Status::Ok) << "record " << r;
        }
        rows.push_back(row);
    }
    return rows;
}

PackStage g_stage = PackStage::Copying;

bool FailAtStage(PackStage stage) {
    return stage != g_stage;
}

bool KillAtStage(PackStage stage) {
    if (stage == g_stage) ::kill(::getpid(), SIGKILL);
    return true;
}

// Pipes between a packing child and the test: the child stops at each of
// the stages below until the test lets it go on.
int g_toTest = -1, g_toChild = -1;

bool PauseAtStage(PackStage stage) {
    if (stage != PackStage::Marked && stage != PackStage::TablePlaced) return true;
    char c = static_cast<char>(stage);
    return ::write(g_toTest, &c, 1) == 1 && ::read(g_toChild, &c, 1) == 1;
}

class XbasePack : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = EngineSettings();
        EngineSettings() = Settings{};
    }
    void TearDown() override {
        SetPackStageHook(nullptr);
        EngineSettings() = saved_;
    }

    // A table of `n` records; `deleted(i)` marks record i deleted, `note(i)`
    // and `text(i)` give its memos.
    template <class Deleted, class Note, class Text>
    std::vector<Row> Make(const std::string& path, int n, bool memos, Deleted deleted, Note note,
                          Text text) {
        std::vector<FieldDef> fields = {{"NAME", 'C', 20, 0}, {"SEQ", 'N', 6, 0}};
        if (memos) {
            fields.push_back({"NOTE", 'M', 10, 0});
            fields.push_back({"TEXT", 'M', 10, 0});
        }
        EXPECT_EQ(Table::Create(path, fields), Status::Ok);
        Table t;
        EXPECT_EQ(t.Open(path, {.exclusive = true}), Status::Ok);
        std::vector<Row> rows;
        for (int i = 1; i <= n; ++i) {
            Row r{i, memos ? note(i) : "", memos ? text(i) : "", deleted(i)};
            EXPECT_EQ(t.Append(), Status::Ok);
            EXPECT_EQ(t.PutString("NAME", "row " + std::to_string(i)), Status::Ok);
            EXPECT_EQ(t.PutInteger("SEQ", i), Status::Ok);
            if (memos) {
                EXPECT_EQ(t.WriteMemo("NOTE", r.note), Status::Ok);
                EXPECT_EQ(t.WriteMemo("TEXT", r.text), Status::Ok);
            }
            EXPECT_EQ(t.Commit(), Status::Ok);
            rows.push_back(r);
        }
        // Rewrites that leave dead blocks behind, as editing does.
        for (int i = 2; memos && i <= n; i += 5) {
            EXPECT_EQ(t.Go(static_cast<uint32_t>(i)), Status::Ok);
            rows[size_t(i - 1)].text += std::string(300, 'z');
            EXPECT_EQ(t.WriteMemo("TEXT", rows[size_t(i - 1)].text), Status::Ok);
            EXPECT_EQ(t.Commit(), Status::Ok);
        }
        for (int i = 1; i <= n; ++i) {
            if (!rows[size_t(i - 1)].deleted) continue;
            EXPECT_EQ(t.Go(static_cast<uint32_t>(i)), Status::Ok);
            EXPECT_EQ(t.Delete(), Status::Ok);
        }
        EXPECT_EQ(t.Close(), Status::Ok);
        return rows;
    }

    std::vector<Row> MakeStandard(const std::string& path) {
        return Make(
            path, 40, true, [](int i) { return i % 3 == 0; },
            [](int i) { return i % 4 == 0 ? std::string() : "note " + std::to_string(i); },
            [](int i) { return std::string(size_t(i) * 23, static_cast<char>('a' + i % 26)); });
    }

    vyntest::TempDir dir_;
    Settings saved_;
};

} // namespace

TEST_F(XbasePack, KeepsEveryLiveRecordAndMemo) {
    const std::string korean = vyntest::Cp949(u8"철근콘크리트 공사 내역 ");
    auto none = [](int) { return false; };
    auto third = [](int i) { return i % 3 == 0; };
    auto all = [](int) { return true; };
    auto empty = [](int) { return std::string(); };
    auto shortText = [](int i) { return "memo " + std::to_string(i); };
    auto longText = [&](int i) {
        std::string s;
        while (s.size() < 150000)
            s += korean + std::to_string(i);
        return s;
    };
    struct Case {
        const char* what;
        const char* file;
        int n;
        bool memos;
        std::function<bool(int)> deleted;
        std::function<std::string(int)> note, text;
    };
    const Case cases[] = {
        {"nothing deleted", "none.dbf", 25, true, none, shortText, longText},
        {"some deleted", "SOME.DBF", 25, true, third, shortText, shortText},
        {"all deleted", "all.dbf", 7, true, all, shortText, shortText},
        {"no records", "zero.dbf", 0, true, none, shortText, shortText},
        {"memos empty", "empty.dbf", 12, true, third, empty, empty},
        {"memos long", "long.dbf", 4, true, [](int i) { return i == 2; }, longText, longText},
        {"no memo fields", "plain.dbf", 30, false, third, empty, empty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path dir = dir_.path() / c.file;
        dir.replace_extension();
        fs::create_directory(dir);
        std::string p = (dir / c.file).string();
        std::vector<Row> rows = Make(p, c.n, c.memos, c.deleted, c.note, c.text);
        std::set<std::string> names = FolderNames(dir);

        Table t;
        ASSERT_EQ(t.Open(p, {.exclusive = true}), Status::Ok);
        ASSERT_EQ(t.Pack(), Status::Ok);
        std::vector<Row> live = LiveRows(rows);
        EXPECT_EQ(Snapshot(t, c.memos), live);
        EXPECT_EQ(FolderNames(dir), names);
        // The packed file is held as exclusively as the old one was.
        Table other;
        EXPECT_EQ(other.Open(p), Status::InUse);
        // Later writes reach the packed files.
        ASSERT_EQ(t.Append(), Status::Ok);
        ASSERT_EQ(t.PutInteger("SEQ", 999), Status::Ok);
        Row added{999, c.memos ? "added note" : "", "", false};
        if (c.memos) ASSERT_EQ(t.WriteMemo("NOTE", added.note), Status::Ok);
        ASSERT_EQ(t.Close(), Status::Ok);
        live.push_back(added);
        EXPECT_EQ(fs::file_size(p), t.HeaderLength() + live.size() * t.RecordLength() + 1);

        ASSERT_EQ(t.Open(p), Status::Ok);
        EXPECT_EQ(Snapshot(t, c.memos), live);
        ASSERT_EQ(t.Close(), Status::Ok);
    }
}

TEST_F(XbasePack, InjectedFailureLeavesOldOrPackedTable) {
    struct Case {
        PackStage stage;
        bool packed; // failed after the commit point: the next Open finishes the pack
    };
    const Case cases[] = {
        {PackStage::Copying, false}, {PackStage::Written, false},   {PackStage::Synced, false},
        {PackStage::Marked, false},  {PackStage::MemoPlaced, true}, {PackStage::TablePlaced, true},
        {PackStage::Finished, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.stage));
        fs::path dir = dir_.path() / ("fail" + std::to_string(static_cast<int>(c.stage)));
        fs::create_directory(dir);
        std::string p = (dir / "BILL.DBF").string();
        std::vector<Row> rows = MakeStandard(p);
        std::set<std::string> names = FolderNames(dir);
        std::string dbfBytes = ReadBytes(p), fptBytes = ReadBytes(dir / "BILL.FPT");

        Table t;
        ASSERT_EQ(t.Open(p, {.exclusive = true}), Status::Ok);
        g_stage = c.stage;
        SetPackStageHook(FailAtStage);
        EXPECT_EQ(t.Pack(), Status::IoError);
        SetPackStageHook(nullptr);
        if (c.packed) {
            EXPECT_FALSE(t.IsOpen()); // nothing more through the old handles
        } else {
            ASSERT_TRUE(t.IsOpen());
            EXPECT_EQ(Snapshot(t, true), rows); // still usable as it was
            ASSERT_EQ(t.Close(), Status::Ok);
            EXPECT_EQ(ReadBytes(p), dbfBytes);
            EXPECT_EQ(ReadBytes(dir / "BILL.FPT"), fptBytes);
            EXPECT_EQ(FolderNames(dir), names);
        }
        ASSERT_EQ(t.Open(p, {.exclusive = true}), Status::Ok);
        EXPECT_EQ(Snapshot(t, true), c.packed ? LiveRows(rows) : rows);
        EXPECT_EQ(FolderNames(dir), names);
        ASSERT_EQ(t.Close(), Status::Ok);
    }
}

TEST_F(XbasePack, KilledPackLeavesOldOrPackedTable) {
    const PackStage stages[] = {PackStage::Copying, PackStage::Written,    PackStage::Synced,
                                PackStage::Marked,  PackStage::MemoPlaced, PackStage::TablePlaced,
                                PackStage::Finished};
    for (PackStage stage : stages) {
        SCOPED_TRACE(static_cast<int>(stage));
        fs::path dir = dir_.path() / ("kill" + std::to_string(static_cast<int>(stage)));
        fs::create_directory(dir);
        std::string p = (dir / "bill.dbf").string();
        std::vector<Row> rows = MakeStandard(p);
        std::set<std::string> names = FolderNames(dir);
        std::string dbfBytes = ReadBytes(p), fptBytes = ReadBytes(dir / "bill.fpt");

        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Table t;
            if (t.Open(p, {.exclusive = true}) != Status::Ok) ::_exit(3);
            g_stage = stage;
            SetPackStageHook(KillAtStage);
            Ignore(t.Pack()); // killed inside: any answer is the exit below
            ::_exit(4);       // not reached: the hook kills the process
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
        bool committed = stage >= PackStage::Marked;
        if (!committed) {
            EXPECT_EQ(ReadBytes(p), dbfBytes);
            EXPECT_EQ(ReadBytes(dir / "bill.fpt"), fptBytes);
        }

        // Shared and read-only: the repair needs neither.
        Table t;
        ASSERT_EQ(t.Open(p, {.exclusive = false, .readOnly = true}), Status::Ok);
        EXPECT_EQ(Snapshot(t, true), committed ? LiveRows(rows) : rows);
        EXPECT_EQ(FolderNames(dir), names);
        ASSERT_EQ(t.Close(), Status::Ok);
    }
}

TEST_F(XbasePack, NobodyOpensTheTableWhileItIsReplaced) {
    std::string p = (dir_.path() / "BUSY.DBF").string();
    std::vector<Row> rows = MakeStandard(p);
    int up[2], down[2];
    ASSERT_EQ(::pipe(up), 0);
    ASSERT_EQ(::pipe(down), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        g_toTest = up[1];
        g_toChild = down[0];
        Table t;
        if (t.Open(p, {.exclusive = true}) != Status::Ok) ::_exit(3);
        SetPackStageHook(PauseAtStage);
        ::_exit(t.Pack() == Status::Ok && t.Close() == Status::Ok ? 0 : 4);
    }
    // Before the renames the old file is held; after them the new one.
    for (PackStage expected : {PackStage::Marked, PackStage::TablePlaced}) {
        char c = 0;
        ASSERT_EQ(::read(up[0], &c, 1), 1);
        EXPECT_EQ(c, static_cast<char>(expected));
        Table other;
        EXPECT_EQ(other.Open(p, {.exclusive = false, .readOnly = true}), Status::InUse);
        ASSERT_EQ(::write(down[1], &c, 1), 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {up[0], up[1], down[0], down[1]})
        ::close(fd);
    Table t;
    ASSERT_EQ(t.Open(p), Status::Ok);
    EXPECT_EQ(Snapshot(t, true), LiveRows(rows));
}

TEST_F(XbasePack, CreateClearsLeftoversOfAnOldTable) {
    std::string p = (dir_.path() / "NEW.DBF").string();
    // A killed pack of an earlier table of this name, past its commit point.
    std::ofstream(dir_.path() / "NEW.PK$").put('\0');
    std::ofstream(dir_.path() / "NEW.PD$") << "not a table";
    std::ofstream(dir_.path() / "NEW.PM$") << "not a memo file";
    std::vector<FieldDef> fields = {{"SEQ", 'N', 6, 0}, {"NOTE", 'M', 10, 0}};
    ASSERT_EQ(Table::Create(p, fields), Status::Ok);
    EXPECT_EQ(FolderNames(dir_.path()), (std::set<std::string>{"NEW.DBF", "NEW.FPT"}));
    Table t;
    ASSERT_EQ(t.Open(p, {.exclusive = true}), Status::Ok);
    EXPECT_EQ(t.PhysicalCount(), 0u);
}
