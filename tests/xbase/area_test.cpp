// The work area over the fixture tables: orders as the other engine saw them.

#include "xbase/area.h"
#include "xbase/cdx.h"
#include "xbase/fileio.h"
#include "xbase/settings.h"
#include "xbase_index_support.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vyn::xbase;
namespace fs = std::filesystem;

namespace {

std::vector<uint32_t> WalkArea(Area& a, bool backwards) {
    std::vector<uint32_t> out;
    if (backwards) {
        EXPECT_EQ(a.GoBottom(), Status::Ok);
        while (!a.Bof() && !a.Eof()) {
            out.push_back(a.RecNo());
            EXPECT_EQ(a.Skip(-1), Status::Ok);
        }
        std::reverse(out.begin(), out.end());
    } else {
        EXPECT_EQ(a.GoTop(), Status::Ok);
        while (!a.Eof()) {
            out.push_back(a.RecNo());
            EXPECT_EQ(a.Skip(1), Status::Ok);
        }
    }
    return out;
}

struct FixtureCase {
    const char* table;
    IndexKind kind;
    const char* extraIndex; // opened with IndexOpen, or nullptr
};

class AreaFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(AreaFixture, OrdersWalkAndCheckAsTheOtherEngineSaw) {
    auto dir = vyntest::XbaseFixtures();
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    const FixtureCase& c = GetParam();
    EngineSettings().deleted = false;
    auto facts = vyntest::ReadTagFacts(dir / (std::string(c.table) + ".facts"));
    ASSERT_FALSE(facts.empty());
    Area a;
    ASSERT_EQ(
        a.Open((dir / (std::string(c.table) + ".dbf")).string(), OpenMode{false, true}, c.kind),
        Status::Ok);
    if (c.extraIndex) {
        int first = 0;
        ASSERT_EQ(a.IndexOpen(c.extraIndex, first), Status::Ok);
        EXPECT_EQ(first, 1);
    }
    ASSERT_EQ(a.OrderCount(), int(facts.size()));
    for (size_t i = 0; i < facts.size(); ++i) {
        SCOPED_TRACE(facts[i].name);
        EXPECT_EQ(a.TagArea(facts[i].name), int(i) + 1);
        ASSERT_EQ(a.SetOrder(int(i) + 1), Status::Ok);
        EXPECT_EQ(WalkArea(a, false), facts[i].order);
        EXPECT_EQ(WalkArea(a, true), facts[i].order);
        EXPECT_EQ(a.Count(), facts[i].order.size());
    }
    for (const OrderCheck& oc : a.CheckOrders()) {
        SCOPED_TRACE(oc.name);
        EXPECT_TRUE(oc.faults.empty()) << oc.faults.front();
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, AreaFixture,
                         ::testing::Values(FixtureCase{"ITEMS", IndexKind::Cdx, nullptr},
                                           FixtureCase{"ITEMSN", IndexKind::Ntx, "ITEMSN_CODE"},
                                           FixtureCase{"ITEMSX", IndexKind::Nsx, nullptr}),
                         [](const auto& p) { return std::string(p.param.table); });

} // namespace

namespace {

// A copy of a fixture table with its memo and index files in a fresh folder.
std::string CopyFixture(const vyntest::TempDir& tmp, const char* table,
                        std::initializer_list<const char*> exts) {
    auto dir = vyntest::XbaseFixtures();
    for (const char* ext : exts) {
        fs::copy_file(dir / (std::string(table) + ext), tmp.path() / (std::string(table) + ext));
        fs::permissions(tmp.path() / (std::string(table) + ext),
                        fs::perms::owner_read | fs::perms::owner_write);
    }
    return (tmp.path() / (std::string(table) + ".dbf")).string();
}

void ExpectSound(Area& a) {
    for (const OrderCheck& oc : a.CheckOrders()) {
        SCOPED_TRACE(oc.name);
        EXPECT_TRUE(oc.faults.empty()) << oc.faults.front();
    }
}

// Writes into a CDX written by another engine keep all eight tags correct.
TEST(AreaWrites, ForeignCdxStaysCorrect) {
    ASSERT_TRUE(std::filesystem::is_directory(vyntest::XbaseFixtures()));
    vyntest::TempDir tmp;
    std::string path = CopyFixture(tmp, "ITEMS", {".dbf", ".cdx", ".fpt"});
    Area a;
    ASSERT_EQ(a.Open(path, OpenMode{true, false}), Status::Ok);
    ASSERT_EQ(a.OrderCount(), 8);
    Table& t = a.table();
    for (uint32_t r = 1; r <= t.PhysicalCount(); r += 37) {
        ASSERT_EQ(a.Go(r), Status::Ok);
        ASSERT_EQ(t.PutString("F_CODE", "Z" + std::to_string(r)), Status::Ok);
        ASSERT_EQ(t.PutDouble("F_QTY", -double(r) / 3), Status::Ok);
        ASSERT_EQ(t.PutLogical("F_FLAG", r % 2 == 0), Status::Ok);
        ASSERT_EQ(t.PutString("F_NAME", "이름 " + std::to_string(r)), Status::Ok);
        ASSERT_EQ(t.Commit(), Status::Ok);
        if (r % 3 == 0) {
            ASSERT_EQ(t.Delete(), Status::Ok);
        }
    }
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(t.Append(), Status::Ok);
        ASSERT_EQ(t.PutString("F_CODE", "N" + std::to_string(i % 17)), Status::Ok);
        ASSERT_EQ(t.PutInteger("F_SEQ", i), Status::Ok);
        ASSERT_EQ(t.PutDate("F_DATE", DateFromYmd(2020, 1 + i % 12, 1 + i % 28)), Status::Ok);
        ASSERT_EQ(t.Commit(), Status::Ok);
    }
    ExpectSound(a);
    ASSERT_EQ(a.Pack(), Status::Ok);
    ExpectSound(a);
    ASSERT_EQ(a.Close(), Status::Ok);
    ASSERT_EQ(a.Open(path, OpenMode{false, false}), Status::Ok);
    ExpectSound(a);
}

// Writing a table opened with an NSX index rebuilds its tags as CDX tags.
TEST(AreaWrites, NsxTagsBecomeCdxTagsOnWrite) {
    ASSERT_TRUE(std::filesystem::is_directory(vyntest::XbaseFixtures()));
    vyntest::TempDir tmp;
    std::string path = CopyFixture(tmp, "ITEMSX", {".dbf", ".nsx", ".fpt"});
    Area a;
    ASSERT_EQ(a.Open(path, OpenMode{true, false}, IndexKind::Nsx), Status::Ok);
    ASSERT_EQ(a.SetOrder("NAME"), Status::Ok);
    EXPECT_STREQ(a.OrderKind(2), "NSX");
    ASSERT_EQ(a.Go(5), Status::Ok);
    ASSERT_EQ(a.table().PutString("F_CODE", "0000"), Status::Ok);
    ASSERT_EQ(a.table().Commit(), Status::Ok);
    ASSERT_EQ(a.GoTop(), Status::Ok);
    EXPECT_FALSE(a.Note().empty());
    EXPECT_EQ(a.IndexOrd(), 2);
    EXPECT_STREQ(a.OrderKind(1), "CDX");
    EXPECT_EQ(a.TagArea("CODE"), 1);
    ASSERT_EQ(a.SetOrder("CODE"), Status::Ok);
    ASSERT_EQ(a.GoTop(), Status::Ok);
    EXPECT_EQ(a.RecNo(), 5u);
    ExpectSound(a);
    // The stale NSX is gone; the table opens with its new CDX tags.
    ASSERT_EQ(a.Close(), Status::Ok);
    EXPECT_FALSE(fs::exists(tmp.path() / "ITEMSX.nsx"));
    ASSERT_EQ(a.Open(path, OpenMode{false, true}, IndexKind::Nsx), Status::Ok);
    EXPECT_EQ(a.TagArea("NAME"), 2);
    ExpectSound(a);
}

} // namespace

namespace {

// Tags built by us from the fixture table give the orders the other engine gave.
TEST(AreaWrites, OwnBuildReproducesTheOtherEnginesOrders) {
    ASSERT_TRUE(std::filesystem::is_directory(vyntest::XbaseFixtures()));
    EngineSettings().deleted = false;
    vyntest::TempDir tmp;
    std::string path = CopyFixture(tmp, "ITEMS", {".dbf", ".fpt"});
    auto facts = vyntest::ReadTagFacts(vyntest::XbaseFixtures() / "ITEMS.facts");
    Area a;
    ASSERT_EQ(a.Open(path, OpenMode{true, false}), Status::Ok);
    for (const auto& f : facts) {
        SCOPED_TRACE(f.line);
        // "tag NAME key EXPR [for EXPR] [descending] [unique] count N"
        std::string rest = f.line.substr(f.line.find(" key ") + 5);
        rest = rest.substr(0, rest.rfind(" count "));
        bool unique = rest.size() > 7 && rest.compare(rest.size() - 7, 7, " unique") == 0;
        if (unique) rest.resize(rest.size() - 7);
        bool desc = rest.size() > 11 && rest.compare(rest.size() - 11, 11, " descending") == 0;
        if (desc) rest.resize(rest.size() - 11);
        std::string key = rest, cond;
        if (size_t p = rest.find(" for "); p != std::string::npos) {
            key = rest.substr(0, p);
            cond = rest.substr(p + 5);
        }
        int order = 0;
        ASSERT_EQ(a.IndexTag("", f.name, key, cond, desc, unique, order), Status::Ok);
        EXPECT_EQ(WalkArea(a, false), f.order);
    }
    ASSERT_EQ(a.Close(), Status::Ok);
    std::unique_ptr<CdxFile> cdx;
    ASSERT_EQ(CdxFile::Open((tmp.path() / "ITEMS.cdx").string(), true, false, cdx), Status::Ok);
    for (int i = 0; i < cdx->TagCount(); ++i) {
        // Binary keys leave out trailing zero bytes, text keys trailing blanks.
        if (cdx->Info(i).keyExpr == "F_QTY")
            ASSERT_EQ(cdx->SetKeyType(i, KeyType::Number), Status::Ok);
        if (cdx->Info(i).keyExpr == "F_DATE")
            ASSERT_EQ(cdx->SetKeyType(i, KeyType::Date), Status::Ok);
        uint64_t n = 0;
        std::string fault;
        EXPECT_EQ(cdx->CheckTree(i, n, fault), Status::Ok) << fault;
        EXPECT_EQ(n, facts[size_t(i)].order.size());
    }
}

} // namespace

namespace {

// A table of four records with a tag on F_CODE.
std::string MakeCoded(const vyntest::TempDir& dir) {
    const std::string path = (dir.path() / "CODED.DBF").string();
    const std::vector<FieldDef> fields = {{"F_CODE", 'C', 8, 0}, {"F_AMT", 'N', 10, 0}};
    EXPECT_EQ(Table::Create(path, fields), Status::Ok);
    Area a;
    EXPECT_EQ(a.Open(path, OpenMode{true, false}), Status::Ok);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(a.table().Append(), Status::Ok);
        EXPECT_EQ(a.table().PutString("F_CODE", "C" + std::to_string(i)), Status::Ok);
    }
    int order = 0;
    EXPECT_EQ(a.IndexTag("", "CODE", "F_CODE", "", false, false, order), Status::Ok);
    EXPECT_EQ(a.Close(), Status::Ok);
    return path;
}

} // namespace

// The disk fails the sync of the index's intent mark before a write: the
// write is refused as a write failure (its Korean text), never as another
// user's lock. The failed sync stays failed: the system may have dropped
// what it could not write, so the handle's later shared writes (an
// exclusive one is kept in memory), its release and its close answer
// IoError naming the index, never a success. The next open finds the order
// sound, and the write goes through there.
TEST(AreaWrites, AFailedSyncOfTheIndexMarkIsAWriteFailureThatStays) {
    struct Case {
        const char* what;
        bool exclusive, held, append;
    } cases[] = {
        {"a shared key commit", false, false, false},
        {"a shared append", false, false, true},
        {"a held key commit", false, true, false},
        {"an exclusive key commit", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vyntest::TempDir dir;
        const std::string path = MakeCoded(dir);
        auto write = [&](Area& a) {
            Table& t = a.table();
            if (c.append) {
                if (Status s = t.Append(); s != Status::Ok) return s;
                EXPECT_EQ(t.PutString("F_CODE", "Z5"), Status::Ok);
                return t.Commit();
            }
            if (Status s = a.Go(2); s != Status::Ok) return s;
            EXPECT_EQ(t.PutString("F_CODE", "Z2"), Status::Ok);
            return t.Commit();
        };
        {
            Area a;
            ASSERT_EQ(a.Open(path, OpenMode{c.exclusive, false}), Status::Ok);
            if (c.held) ASSERT_EQ(a.Hold(), Status::Ok);
            FailSyncsForTests(1);
            const Status s = write(a);
            FailSyncsForTests(0);
            EXPECT_EQ(s, Status::IoError);
            EXPECT_STREQ(StatusText(s), "화일을 읽거나 쓸 수 없습니다.");
            EXPECT_EQ(a.table().PhysicalCount(), 4u);
            // The index writes no more, in any mode: the table takes no change.
            EXPECT_EQ(write(a), Status::IoError);
            a.table().Discard();
            if (c.held) EXPECT_EQ(a.Release(), Status::IoError);
            EXPECT_EQ(a.Close(), Status::IoError);
            EXPECT_TRUE(a.FailedFile().ends_with("CODED.CDX")) << a.FailedFile();
        }
        Area a;
        ASSERT_EQ(a.Open(path, OpenMode{c.exclusive, false}), Status::Ok);
        EXPECT_EQ(a.table().PhysicalCount(), 4u);
        ASSERT_EQ(write(a), Status::Ok);
        ExpectSound(a);
        ASSERT_EQ(a.SetOrder("CODE"), Status::Ok);
        uint32_t seen = 0;
        for (Status st = a.GoTop(); st == Status::Ok && !a.Eof(); st = a.Skip(1))
            ++seen;
        EXPECT_EQ(seen, a.table().PhysicalCount());
        EXPECT_EQ(a.Close(), Status::Ok);
    }
}
