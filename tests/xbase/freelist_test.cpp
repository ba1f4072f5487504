// Index pages come back: pages that a repair, a rebuild or a key edit frees go
// on the compound file's free-page list (header word at byte 4, each free page
// naming the next in its first four bytes) and are taken from it first, so a
// file stays near the size of a fresh build however often it is repaired or
// edited in shared mode.

#include "support/testutil.h"
#include "xbase/area.h"
#include "xbase/bytes.h"
#include "xbase/cdx.h"
#include "xbase/settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

using namespace vyn::xbase;
namespace fs = std::filesystem;

namespace {

std::string Name(std::mt19937& rng) {
    std::string s(100, ' ');
    for (char& c : s)
        c = char('A' + rng() % 26);
    return s;
}

const OpenMode kShared{false, false};
const OpenMode kExclusive{true, false};
constexpr int kRecords = 1500;
constexpr uint32_t kPage = 512;

class CdxFreeList : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = EngineSettings();
        EngineSettings() = Settings{};
        EngineSettings().lockTimeoutMs = 2000;
        path_ = (dir_.path() / "FL.DBF").string();
        cdx_ = dir_.path() / "FL.CDX";
        std::vector<FieldDef> fields = {
            {"F_CODE", 'C', 8, 0}, {"F_SEQ", 'N', 6, 0}, {"F_NAME", 'C', 100, 0}};
        ASSERT_EQ(Table::Create(path_, fields), Status::Ok);
        Area a;
        ASSERT_EQ(a.Open(path_, kExclusive), Status::Ok);
        std::mt19937 rng(37);
        for (int i = 0; i < kRecords; ++i) {
            ASSERT_EQ(a.table().Append(), Status::Ok);
            ASSERT_EQ(a.table().PutString(0, "C" + std::to_string(rng() % 400)), Status::Ok);
            ASSERT_EQ(a.table().PutInteger(1, int64_t(rng() % 100000)), Status::Ok);
            ASSERT_EQ(a.table().PutString(2, Name(rng)), Status::Ok);
            ASSERT_EQ(a.table().Commit(), Status::Ok);
        }
        int o = 0;
        ASSERT_EQ(a.IndexTag("", "CODE", "F_CODE+STR(F_SEQ,6)", "", false, false, o), Status::Ok);
        ASSERT_EQ(a.IndexTag("", "SEQ", "STR(F_SEQ,6)", "", true, false, o), Status::Ok);
        // Wide keys that hardly compress: a few to a page, so that a key
        // moving between pages splits one and merges another.
        ASSERT_EQ(a.IndexTag("", "NAME", "F_NAME", "", false, false, o), Status::Ok);
        ASSERT_EQ(a.Close(), Status::Ok);
        fresh_ = fs::file_size(cdx_);
    }
    void TearDown() override { EngineSettings() = saved_; }

    // A writer that died in the middle of a change: its intent mark, and a
    // page it had half written.
    void LeaveKilledChange(uint32_t seed) {
        std::string b = vyntest::ReadBytes(cdx_);
        std::memcpy(b.data() + 0x1E0, "VYNW", 4);
        size_t pages = b.size() / kPage;
        size_t torn = 2 + seed % (pages - 2);
        std::memset(b.data() + torn * kPage + 100, 0x5A, 200);
        vyntest::WriteBytes(cdx_, b);
    }

    // Edits of one record's keys, each committed alone in shared mode.
    void EditOneKey(Area& a, int times, uint32_t seed) {
        std::mt19937 rng(seed);
        Table& t = a.table();
        for (int i = 0; i < times; ++i) {
            ASSERT_EQ(t.Go(1), Status::Ok);
            ASSERT_EQ(t.PutString(0, "C" + std::to_string(rng() % 400)), Status::Ok);
            ASSERT_EQ(t.PutInteger(1, int64_t(rng() % 100000)), Status::Ok);
            ASSERT_EQ(t.PutString(2, Name(rng)), Status::Ok);
            ASSERT_EQ(t.Commit(), Status::Ok);
        }
    }

    // The list as the bytes on disk hold it: pages in the file, each blank
    // after its link. Fails the test otherwise.
    size_t ListOnDisk() {
        std::string b = vyntest::ReadBytes(cdx_);
        size_t n = 0;
        for (uint32_t p = Le32(reinterpret_cast<const unsigned char*>(b.data()) + 4); p != 0; ++n) {
            EXPECT_TRUE(p % kPage == 0 && p >= 1024 && p + kPage <= b.size()) << p;
            if (p % kPage != 0 || p + kPage > b.size() || n > b.size() / kPage) break;
            for (size_t i = 4; i < kPage; ++i)
                if (b[p + i] != 0) {
                    ADD_FAILURE() << "free page " << p << " not blank at " << i;
                    break;
                }
            p = Le32(reinterpret_cast<const unsigned char*>(b.data()) + p);
        }
        return n;
    }

    // Orders sound, every record found; the list lies outside every tree.
    void ExpectSound() {
        Area a;
        ASSERT_EQ(a.Open(path_, kShared), Status::Ok);
        for (const OrderCheck& c : a.CheckOrders())
            EXPECT_TRUE(c.faults.empty()) << c.name << ": " << c.faults.front();
        ASSERT_EQ(a.Close(), Status::Ok);
        std::unique_ptr<CdxFile> f;
        ASSERT_EQ(CdxFile::Open(cdx_.string(), true, true, f), Status::Ok);
        uint64_t pages = 0;
        std::string fault;
        EXPECT_EQ(f->CheckFreeList(pages, fault), Status::Ok) << fault;
        EXPECT_EQ(pages, ListOnDisk());
    }

    vyntest::TempDir dir_;
    std::string path_;
    fs::path cdx_;
    uintmax_t fresh_ = 0;
    Settings saved_;
};

enum class Work { RepairShared, RepairExclusive, SharedKeyEdits, HeldKeyEdits, Rebuild, Retag };

struct SizeCase {
    const char* name;
    Work work;
    int times;
    double bound; // at most this times the fresh build's size
};

TEST_F(CdxFreeList, RepairsRebuildsAndKeyEditsKeepTheFileNearItsFreshSize) {
    const SizeCase cases[] = {
        {"repair shared x10", Work::RepairShared, 10, 1.5},
        {"repair exclusive x10", Work::RepairExclusive, 10, 1.5},
        {"shared key edits x3000", Work::SharedKeyEdits, 3000, 2.0},
        {"held key edits x3000", Work::HeldKeyEdits, 3000, 2.0},
        {"rebuild x10", Work::Rebuild, 10, 1.5},
        {"tag built again x10", Work::Retag, 10, 1.5},
    };
    const fs::path keep = dir_.path() / "keep";
    fs::create_directory(keep);
    for (const char* f : {"FL.DBF", "FL.CDX"})
        fs::copy_file(dir_.path() / f, keep / f);
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* f : {"FL.DBF", "FL.CDX"})
            fs::copy_file(keep / f, dir_.path() / f, fs::copy_options::overwrite_existing);
        for (int i = 0; i < c.times; ++i) {
            Area a;
            switch (c.work) {
            case Work::RepairShared:
            case Work::RepairExclusive:
                LeaveKilledChange(uint32_t(i) * 7919u);
                ASSERT_EQ(a.Open(path_, c.work == Work::RepairShared ? kShared : kExclusive),
                          Status::Ok);
                break;
            case Work::SharedKeyEdits:
            case Work::HeldKeyEdits:
                ASSERT_EQ(a.Open(path_, kShared), Status::Ok);
                if (c.work == Work::HeldKeyEdits) ASSERT_EQ(a.Hold(), Status::Ok);
                EditOneKey(a, c.times, 11);
                i = c.times;
                break;
            case Work::Rebuild:
                ASSERT_EQ(a.Open(path_, kShared), Status::Ok);
                ASSERT_EQ(a.Reindex(), Status::Ok);
                break;
            case Work::Retag: {
                ASSERT_EQ(a.Open(path_, kExclusive), Status::Ok);
                int o = 0;
                ASSERT_EQ(a.IndexTag("", "CODE", "F_CODE+STR(F_SEQ,6)", "", false, false, o),
                          Status::Ok);
                break;
            }
            }
            ASSERT_EQ(a.Close(), Status::Ok);
        }
        uintmax_t size = fs::file_size(cdx_);
        std::printf("[ free list ] %s: %ju bytes, fresh %ju (x%.2f)\n", c.name, size, fresh_,
                    double(size) / double(fresh_));
        EXPECT_LE(double(size), c.bound * double(fresh_)) << size << " against " << fresh_;
        ExpectSound();
        std::printf("[ free list ] %s: %zu pages on the list\n", c.name, ListOnDisk());
    }
}

// A list that cannot be followed (damaged, or left by a program that chains
// its pages some other way) is dropped at the first page that fails: no page
// of a tree is ever handed out as free.
TEST_F(CdxFreeList, AListThatCannotBeFollowedIsDropped) {
    const std::string clean = vyntest::ReadBytes(cdx_);
    const std::string table = vyntest::ReadBytes(path_);
    const uint32_t end = uint32_t(clean.size());
    // The root of the first tag: the word at the start of its header.
    const uint32_t tagRoot = Le32(reinterpret_cast<const unsigned char*>(clean.data()) + 1536);
    struct Damage {
        const char* name;
        uint32_t head;     // the header word
        uint32_t tailLink; // appended blank page linking here (0: none appended)
    };
    const Damage cases[] = {
        {"head on a tree page", tagRoot, 0},  {"head past the end", end + 40 * kPage, 0},
        {"head not on a page", 1024 + 17, 0}, {"link to a tree page", end, tagRoot},
        {"link to itself", end, end},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        std::string b = clean;
        PutLe32(reinterpret_cast<unsigned char*>(b.data()) + 4, d.head);
        if (d.tailLink) {
            std::string page(kPage, '\0');
            PutLe32(reinterpret_cast<unsigned char*>(page.data()), d.tailLink);
            b += page;
        }
        vyntest::WriteBytes(cdx_, b);
        vyntest::WriteBytes(path_, table);
        {
            Area a;
            ASSERT_EQ(a.Open(path_, kShared), Status::Ok);
            EditOneKey(a, 300, 5);
            for (const OrderCheck& c : a.CheckOrders())
                EXPECT_TRUE(c.faults.empty()) << c.name << ": " << c.faults.front();
            // A rebuild takes the whole list: what it can follow, no further.
            ASSERT_EQ(a.Reindex(), Status::Ok);
            ASSERT_EQ(a.Close(), Status::Ok);
        }
        ExpectSound();
    }
}

} // namespace
