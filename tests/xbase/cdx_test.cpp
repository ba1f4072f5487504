// Reading and writing FoxPro compact indexes at the page level.

#include "xbase/cdx.h"
#include "xbase/ntx.h"
#include "xbase/parallel.h"
#include "xbase_index_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

using namespace vyn::xbase;

namespace {

std::vector<uint32_t> WalkOrder(IndexFile& f, int tag, bool descending) {
    std::vector<uint32_t> out;
    IndexEntry e;
    Status s = descending ? f.Last(tag, e) : f.First(tag, e);
    while (s == Status::Ok) {
        out.push_back(e.recno);
        IndexEntry n;
        s = descending ? f.Prev(tag, e, n) : f.Next(tag, e, n);
        e = n;
    }
    EXPECT_EQ(s, Status::NotFound);
    return out;
}

TEST(CdxFixture, EveryTagInTheOrderTheOtherEngineSaw) {
    auto dir = vyntest::XbaseFixtures();
    ASSERT_TRUE(std::filesystem::exists(dir / "ITEMS.facts")) << dir;
    auto facts = vyntest::ReadTagFacts(dir / "ITEMS.facts");
    ASSERT_EQ(facts.size(), 8u);
    std::unique_ptr<CdxFile> cdx;
    ASSERT_EQ(CdxFile::Open((dir / "ITEMS.cdx").string(), true, false, cdx), Status::Ok);
    ASSERT_EQ(cdx->TagCount(), 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(facts[size_t(i)].name);
        const OrderInfo& info = cdx->Info(i);
        EXPECT_EQ(info.name, facts[size_t(i)].name);
        bool desc = facts[size_t(i)].line.find(" descending") != std::string::npos;
        EXPECT_EQ(info.descending, desc);
        EXPECT_EQ(info.unique, facts[size_t(i)].line.find(" unique") != std::string::npos);
        EXPECT_NE(facts[size_t(i)].line.find("key " + info.keyExpr), std::string::npos);
        if (!info.forExpr.empty()) {
            EXPECT_NE(facts[size_t(i)].line.find("for " + info.forExpr), std::string::npos);
        }
        if (info.keyExpr == "F_QTY" || info.keyExpr == "F_DATE")
            ASSERT_EQ(cdx->SetKeyType(i, info.keyExpr == "F_QTY" ? KeyType::Number : KeyType::Date),
                      Status::Ok);
        EXPECT_EQ(WalkOrder(*cdx, i, desc), facts[size_t(i)].order);
        uint64_t n = 0;
        std::string fault;
        EXPECT_EQ(cdx->CheckTree(i, n, fault), Status::Ok) << fault;
        EXPECT_EQ(n, facts[size_t(i)].order.size());
    }
}

// Keys of `len` bytes from a small alphabet, so that prefixes repeat and the
// leaves compress.
std::string RandomKey(std::mt19937& rng, uint16_t len) {
    std::string k(len, ' ');
    size_t used = 1 + rng() % len;
    for (size_t i = 0; i < used; ++i)
        k[i] = "ABCD0123 \xB0\xA1"[rng() % 11];
    return k;
}

struct TreeCase {
    const char* name;
    uint16_t keyLen;
    int keys;
    KeyType type;
    bool ntx = false;
};

class CdxTree : public ::testing::TestWithParam<TreeCase> {};

// Inserts, erases and bulk loads against a sorted model; the tree is checked
// after every batch and after reopening the file.
TEST_P(CdxTree, ChangesMatchASortedModel) {
    const TreeCase& c = GetParam();
    vyntest::TempDir tmp;
    std::string path = (tmp.path() / (c.ntx ? "T.NTX" : "T.CDX")).string();
    std::unique_ptr<IndexFile> cdx;
    OrderInfo info;
    info.name = "K";
    info.keyExpr = "F_KEY";
    info.keyLen = c.keyLen;
    KeyBatch none(c.keyLen);
    int tag = 0;
    if (c.ntx) {
        ASSERT_EQ(CreateNtx(path, info, c.type, none, cdx), Status::Ok);
    } else {
        std::unique_ptr<CdxFile> made;
        ASSERT_EQ(CdxFile::CreateCompound(path, false, made), Status::Ok);
        ASSERT_EQ(made->AddTag(info, c.type, none, tag), Status::Ok);
        cdx = std::move(made);
    }
    auto reopen = [&]() {
        if (c.ntx) return OpenNtx(path, false, false, cdx);
        std::unique_ptr<CdxFile> f;
        Status s = CdxFile::Open(path, false, false, f);
        cdx = std::move(f);
        return s;
    };
    std::mt19937 rng(42);
    std::set<std::pair<std::string, uint32_t>> model;
    auto check = [&](IndexFile& f) {
        if (auto* tree = dynamic_cast<CdxFile*>(&f)) {
            uint64_t n = 0;
            std::string fault;
            ASSERT_EQ(tree->CheckTree(tag, n, fault), Status::Ok) << fault;
            ASSERT_EQ(n, model.size());
        }
        std::vector<uint32_t> want;
        for (auto& [k, r] : model)
            want.push_back(r);
        ASSERT_EQ(WalkOrder(f, tag, false), want);
        std::reverse(want.begin(), want.end());
        ASSERT_EQ(WalkOrder(f, tag, true), want);
    };
    auto key = [&]() {
        if (c.type == KeyType::Char) return RandomKey(rng, c.keyLen);
        std::string k(8, 0);
        EncodeNumberKey(double(int(rng() % 2000) - 1000) / 4, k.data());
        return k;
    };
    uint32_t nextRec = 1;
    for (int batch = 0; batch < 6; ++batch) {
        for (int i = 0; i < c.keys; ++i) {
            std::string k = key();
            uint32_t r = nextRec++;
            ASSERT_EQ(cdx->Insert(tag, k, r), Status::Ok);
            model.emplace(k, r);
        }
        // Erase about two thirds of the batch's size, at random.
        for (int i = 0; i < c.keys * (batch % 3 == 2 ? 2 : 1) / 2 && !model.empty(); ++i) {
            auto it = model.begin();
            std::advance(it, rng() % model.size());
            ASSERT_EQ(cdx->Erase(tag, it->first, it->second), Status::Ok);
            model.erase(it);
        }
        EXPECT_EQ(cdx->Erase(tag, key(), 999999), Status::NotFound);
        check(*cdx);
    }
    // Seeks: first entry not before a key, and after it.
    for (int i = 0; i < 200; ++i) {
        std::string k = key();
        IndexEntry e;
        auto it = model.lower_bound({k, 0});
        Status s = cdx->Seek(tag, k, 0, false, e);
        if (it == model.end()) {
            EXPECT_EQ(s, Status::NotFound);
        } else {
            ASSERT_EQ(s, Status::Ok);
            EXPECT_EQ(e.key, it->first);
            EXPECT_EQ(e.recno, it->second);
        }
    }
    ASSERT_EQ(cdx->Close(), Status::Ok);
    ASSERT_EQ(reopen(), Status::Ok);
    ASSERT_EQ(cdx->SetKeyType(tag, c.type), Status::Ok);
    check(*cdx);
    // A bulk load replaces everything.
    KeyBatch batch(c.keyLen);
    model.clear();
    for (int i = 0; i < c.keys * 3; ++i) {
        std::string k = key();
        batch.Add(k.data(), uint32_t(i + 1));
        model.emplace(k, uint32_t(i + 1));
    }
    batch.Sort(false);
    ASSERT_EQ(cdx->Load(tag, batch), Status::Ok);
    check(*cdx);
    for (int i = 0; i < c.keys; ++i) {
        std::string k = key();
        ASSERT_EQ(cdx->Insert(tag, k, 100000u + uint32_t(i)), Status::Ok);
        model.emplace(k, 100000u + uint32_t(i));
    }
    check(*cdx);
}

INSTANTIATE_TEST_SUITE_P(Shapes, CdxTree,
                         ::testing::Values(TreeCase{"short", 4, 300, KeyType::Char},
                                           TreeCase{"code", 17, 1500, KeyType::Char},
                                           TreeCase{"wide", 120, 200, KeyType::Char},
                                           TreeCase{"number", 8, 1500, KeyType::Number},
                                           TreeCase{"widest", 240, 120, KeyType::Char},
                                           TreeCase{"ntx_code", 17, 1500, KeyType::Char, true},
                                           TreeCase{"ntx_wide", 200, 150, KeyType::Char, true},
                                           TreeCase{"ntx_number", 8, 800, KeyType::Number, true}),
                         [](const auto& p) { return std::string(p.param.name); });

// A held run keeps its key changes and makes them at the release, in key
// order, each from the leaf the one before reached while the key still
// belongs there. The file must come out as the same net changes made one by
// one from the root: erases (emptying a run of leaves) and inserts (a cluster
// splitting one leaf many times, others scattered), some entries changed back
// and forth, in random order.
TEST(CdxHeldRun, BatchedChangesWriteThePagesOfChangesMadeOneByOne) {
    vyntest::TempDir tmp;
    const uint16_t kl = 17;
    OrderInfo info;
    info.name = "K";
    info.keyExpr = "F_KEY";
    info.keyLen = kl;
    std::mt19937 rng(7);
    std::set<std::pair<std::string, uint32_t>> model;
    int tag = 0;
    KeyBatch start(kl);
    for (uint32_t r = 1; r <= 4000; ++r) {
        std::string k = RandomKey(rng, kl);
        start.Add(k.data(), r);
        model.emplace(k, r);
    }
    start.Sort(false);
    const std::string base = (tmp.path() / "BASE.CDX").string();
    {
        std::unique_ptr<CdxFile> f;
        ASSERT_EQ(CdxFile::CreateCompound(base, false, f), Status::Ok);
        ASSERT_EQ(f->AddTag(info, KeyType::Char, start, tag), Status::Ok);
        ASSERT_EQ(f->Close(), Status::Ok);
    }
    // Each entry's changes in the order they are made: erase (true) or insert.
    std::map<std::pair<std::string, uint32_t>, std::vector<bool>> entries;
    std::vector<std::pair<std::string, uint32_t>> have(model.begin(), model.end());
    for (size_t i = 1000; i < 1400; ++i) // a run of neighbours: whole leaves empty
        entries[have[i]] = {true};
    std::shuffle(have.begin() + 1400, have.end(), rng);
    for (size_t i = 1400; i < 1700; ++i) // scattered; every tenth put back: no change
        entries[have[i]] = i % 10 ? std::vector<bool>{true} : std::vector<bool>{true, false};
    uint32_t next = 5000;
    for (int i = 0; i < 600; ++i) { // one leaf takes them all and splits again and again
        std::string k(kl, ' ');
        std::memcpy(k.data(), "B0B0", 4);
        k[4 + i % 7] = "ACD"[rng() % 3];
        entries[{k, next++}] = {false};
    }
    for (int i = 0; i < 900; ++i) // scattered; every ninth erased again: no change
        entries[{RandomKey(rng, kl), next++}] =
            i % 9 ? std::vector<bool>{false} : std::vector<bool>{false, true};
    struct Change {
        const std::pair<std::string, uint32_t>* entry;
        bool erase;
    };
    std::vector<Change> changes;
    for (const auto& [entry, steps] : entries)
        for (size_t i = 0; i < steps.size(); ++i)
            changes.push_back({&entry, false});
    std::shuffle(changes.begin(), changes.end(), rng);
    std::map<const void*, size_t> made;
    for (Change& c : changes)
        c.erase = entries[*c.entry][made[c.entry]++];

    const auto copy = [&](const char* name) {
        const std::string to = (tmp.path() / name).string();
        std::filesystem::copy_file(base, to);
        return to;
    };
    const std::string batched = copy("RUN.CDX"), single = copy("ONE.CDX");
    {
        std::unique_ptr<CdxFile> f;
        ASSERT_EQ(CdxFile::Open(batched, false, true, f), Status::Ok);
        ASSERT_EQ(f->HoldRun(), Status::Ok);
        for (const auto& [entry, erase] : changes)
            ASSERT_EQ(erase ? f->Erase(tag, entry->first, entry->second)
                            : f->Insert(tag, entry->first, entry->second),
                      Status::Ok);
        ASSERT_EQ(f->Release(), Status::Ok);
        uint64_t n = 0;
        std::string fault;
        ASSERT_EQ(f->CheckTree(tag, n, fault), Status::Ok) << fault;
        ASSERT_EQ(f->Close(), Status::Ok);
    }
    {
        std::unique_ptr<CdxFile> f;
        ASSERT_EQ(CdxFile::Open(single, false, true, f), Status::Ok);
        ASSERT_EQ(f->Hold(), Status::Ok);
        // The net effect, in key order, erases first.
        for (bool erase : {true, false})
            for (const auto& [entry, steps] : entries)
                if (steps.front() == erase && steps.back() == erase) {
                    ASSERT_EQ(erase ? f->Erase(tag, entry.first, entry.second)
                                    : f->Insert(tag, entry.first, entry.second),
                              Status::Ok);
                    if (erase)
                        model.erase(entry);
                    else
                        model.insert(entry);
                }
        ASSERT_EQ(f->Release(), Status::Ok);
        ASSERT_EQ(f->Close(), Status::Ok);
    }
    const auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_TRUE(bytes(batched) == bytes(single));
    std::unique_ptr<CdxFile> f;
    ASSERT_EQ(CdxFile::Open(batched, true, false, f), Status::Ok);
    std::vector<uint32_t> want;
    for (const auto& e : model)
        want.push_back(e.second);
    EXPECT_EQ(WalkOrder(*f, tag, false), want);
}

// A batch sorts as key bytes (unsigned), then record number, whatever order
// the keys came in; unique keeps the lowest record of each key; each entry
// knows the bytes its key shares with the one before. Key lengths
// around the sort's word boundaries, few distinct bytes (long runs of ties),
// batches small and large enough to be split between threads. Keys also come
// as a table written group by group gives them, in record order: in ascending
// runs whose key ranges are apart or touch at equal keys, or interleave; their
// shared prefixes end within or past the first sixteen bytes.
TEST(KeyBatchSort, OrdersAsKeyThenRecord) {
    struct Case {
        uint16_t keyLen;
        int keys;
        int alphabet;   // distinct byte values per position
        int run = 0;    // > 0: the sorted keys cut in runs of this many, shuffled;
                        // < 0: runs of this many random keys, each sorted
        int prefix = 0; // the keys of each run then given its first key's first bytes
        int lead = 0;   // the first bytes of every key alike
    } cases[] = {{1, 300, 3},
                 {3, 40000, 4},
                 {8, 5000, 2},
                 {9, 40000, 3},
                 {17, 3000, 5},
                 {30, 40000, 2},
                 {120, 600, 2},
                 {4, 3000, 2, 40},
                 {9, 40000, 2, 50},
                 {17, 40000, 3, 30},
                 {30, 40000, 2, -100},
                 {24, 3000, 4, -16},
                 {20, 40000, 2, -64, 2},
                 {20, 40000, 3, -40, 5},
                 {27, 40000, 2, -40, 12},
                 {30, 40000, 2, 40, 20, 14}};
    std::mt19937 rng(37);
    BulkThreadSetting() = 4; // however busy the machine is
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.keyLen << " run " << c.run << " prefix " << c.prefix);
        std::vector<std::pair<std::string, uint32_t>> model;
        for (int i = 0; i < c.keys; ++i) {
            std::string k(c.keyLen, '\0');
            for (char& ch : k)
                ch = char(0x7e + rng() % c.alphabet); // crosses 0x7f/0x80
            std::fill_n(k.begin(), c.lead, '\x7f');
            model.emplace_back(k, uint32_t(i + 1));
        }
        if (c.run == 0) {
            std::shuffle(model.begin(), model.end(), rng);
        } else {
            const size_t each = size_t(std::abs(c.run));
            if (c.run > 0) std::sort(model.begin(), model.end());
            std::vector<std::vector<std::pair<std::string, uint32_t>>> runs;
            for (size_t i = 0; i < model.size(); i += each) {
                runs.emplace_back(model.begin() + i,
                                  model.begin() + std::min(model.size(), i + each));
                std::sort(runs.back().begin(), runs.back().end());
            }
            std::shuffle(runs.begin(), runs.end(), rng);
            model.clear();
            for (const auto& r : runs)
                for (const auto& [k, unused] : r) {
                    model.emplace_back(k, uint32_t(model.size() + 1));
                    model.back().first.replace(0, size_t(c.prefix), r[0].first, 0,
                                               size_t(c.prefix));
                }
        }
        // Added in record order but for the last two records, which come
        // the other way round: the batch cannot start from entries made as
        // keys were added.
        std::vector<std::pair<std::string, uint32_t>> late = model;
        if (late.size() > 1) std::swap(late[late.size() - 2].second, late.back().second);
        for (bool unique : {false, true})
            for (int fill : {0, 1, 2}) { // added, added late out of order, in place
                const bool inPlace = fill == 2;
                const auto& given = fill == 1 ? late : model;
                KeyBatch b(c.keyLen);
                if (inPlace) { // every other slot left out, as a FOR condition leaves records
                    b.Resize(2 * model.size());
                    for (size_t i = 0; i < model.size(); ++i) {
                        std::memcpy(b.KeySlot(2 * i), model[i].first.data(), c.keyLen);
                        b.SetRecno(2 * i, model[i].second);
                        std::memset(b.KeySlot(2 * i + 1), 0x7e, c.keyLen);
                        b.SetRecno(2 * i + 1, 0);
                    }
                } else {
                    for (const auto& [k, r] : given)
                        b.Add(k.data(), r);
                }
                b.Sort(unique);
                std::vector<std::pair<std::string, uint32_t>> want = given;
                std::sort(want.begin(), want.end(), [](const auto& x, const auto& y) {
                    int d = std::memcmp(x.first.data(), y.first.data(), x.first.size());
                    return d != 0 ? d < 0 : x.second < y.second;
                });
                if (unique)
                    want.erase(std::unique(
                                   want.begin(), want.end(),
                                   [](const auto& x, const auto& y) { return x.first == y.first; }),
                               want.end());
                ASSERT_EQ(b.Size(), want.size());
                for (size_t i = 0; i < want.size(); ++i) {
                    ASSERT_EQ(std::string(b.Key(i), c.keyLen), want[i].first) << i;
                    ASSERT_EQ(b.Recno(i), want[i].second) << i;
                    size_t shared = 0; // with the key before: what the leaves leave out
                    while (i > 0 && shared < c.keyLen &&
                           want[i - 1].first[shared] == want[i].first[shared])
                        ++shared;
                    ASSERT_EQ(b.Common(i), shared) << i;
                }
            }
    }
    BulkThreadSetting() = 0;
}

TEST(CdxTags, AddDropAndUniqueKeepTheDirectory) {
    vyntest::TempDir tmp;
    std::string path = (tmp.path() / "T.CDX").string();
    std::unique_ptr<CdxFile> cdx;
    ASSERT_EQ(CdxFile::CreateCompound(path, false, cdx), Status::Ok);
    const char* names[] = {"ZETA", "alpha", "MID", "B2"};
    for (const char* n : names) {
        OrderInfo info;
        info.name = n;
        info.keyExpr = "F_CODE";
        info.forExpr = std::string(n) == "MID" ? "F_FLAG" : "";
        info.unique = std::string(n) == "B2";
        info.keyLen = 3;
        KeyBatch b(3);
        b.Add("bbb", 2);
        b.Add("aaa", 3);
        b.Add("aaa", 1);
        b.Sort(info.unique);
        int tag = -1;
        ASSERT_EQ(cdx->AddTag(info, KeyType::Char, b, tag), Status::Ok);
    }
    ASSERT_EQ(cdx->DropTag("mid"), Status::Ok);
    EXPECT_EQ(cdx->DropTag("MID"), Status::NotFound);
    ASSERT_EQ(cdx->Close(), Status::Ok);
    ASSERT_EQ(CdxFile::Open(path, true, false, cdx), Status::Ok);
    ASSERT_EQ(cdx->TagCount(), 3);
    EXPECT_EQ(cdx->Info(0).name, "ZETA");
    EXPECT_EQ(cdx->Info(1).name, "ALPHA");
    EXPECT_EQ(cdx->Info(2).name, "B2");
    EXPECT_TRUE(cdx->Info(2).unique);
    EXPECT_EQ(WalkOrder(*cdx, 0, false), (std::vector<uint32_t>{1, 3, 2}));
    EXPECT_EQ(WalkOrder(*cdx, 2, false), (std::vector<uint32_t>{1, 2}));
    // A unique order takes no second record of a key.
    ASSERT_EQ(CdxFile::Open(path, false, false, cdx), Status::Ok);
    ASSERT_EQ(cdx->Insert(2, "aaa", 9), Status::Ok);
    EXPECT_EQ(WalkOrder(*cdx, 2, false), (std::vector<uint32_t>{1, 2}));
}

TEST(CdxIdx, SingleOrderFileRoundTrip) {
    vyntest::TempDir tmp;
    std::string path = (tmp.path() / "CODE.IDX").string();
    OrderInfo info;
    info.keyExpr = "F_CODE";
    info.keyLen = 5;
    info.descending = true;
    KeyBatch b(5);
    for (uint32_t i = 1; i <= 500; ++i) {
        char k[6];
        std::snprintf(k, sizeof k, "%05u", (i * 7919) % 1000);
        b.Add(k, i);
    }
    b.Sort(false);
    std::unique_ptr<CdxFile> idx;
    ASSERT_EQ(CdxFile::CreateIdx(path, info, KeyType::Char, b, idx), Status::Ok);
    ASSERT_EQ(CdxFile::Open(path, true, false, idx), Status::Ok);
    EXPECT_STREQ(idx->Kind(), "IDX");
    ASSERT_EQ(idx->TagCount(), 1);
    EXPECT_EQ(idx->Info(0).name, "CODE");
    EXPECT_TRUE(idx->Info(0).descending);
    std::vector<uint32_t> want;
    for (size_t i = 0; i < b.Size(); ++i)
        want.push_back(b.Recno(i));
    EXPECT_EQ(WalkOrder(*idx, 0, false), want);
}

// Damaged files answer Corrupt (or NotFound) and never loop.
TEST(CdxDamage, BadHeadersAndPagesAreReported) {
    // A file of our own: directory root leaf at 1024, the tag header at 1536,
    // its leaves from 2560 on, interior pages after them.
    vyntest::TempDir made;
    std::string goodPath = (made.path() / "G.CDX").string();
    {
        std::unique_ptr<CdxFile> cdx;
        ASSERT_EQ(CdxFile::CreateCompound(goodPath, false, cdx), Status::Ok);
        OrderInfo info;
        info.name = "K";
        info.keyExpr = "F_KEY";
        info.keyLen = 17;
        KeyBatch b(17);
        for (uint32_t i = 1; i <= 3000; ++i) {
            char k[32];
            std::snprintf(k, sizeof k, "%-12u%5u", (i * 7919u) % 5000u, i);
            b.Add(k, i);
        }
        b.Sort(false);
        int tag = 0;
        ASSERT_EQ(cdx->AddTag(info, KeyType::Char, b, tag), Status::Ok);
    }
    std::ifstream in(goodPath, std::ios::binary);
    std::string good((std::istreambuf_iterator<char>(in)), {});
    auto le32 = [](uint32_t v) {
        std::string r(4, '\0');
        for (int i = 0; i < 4; ++i)
            r[size_t(i)] = char((v >> (8 * i)) & 0xff);
        return r;
    };
    auto be32 = [](uint32_t v) {
        std::string r(4, '\0');
        for (int i = 0; i < 4; ++i)
            r[size_t(i)] = char((v >> (8 * (3 - i))) & 0xff);
        return r;
    };
    const uint32_t root = uint32_t(static_cast<unsigned char>(good[1536])) |
                          (uint32_t(static_cast<unsigned char>(good[1537])) << 8) |
                          (uint32_t(static_cast<unsigned char>(good[1538])) << 16);
    ASSERT_GT(root, 2560u);
    struct Damage {
        const char* what;
        size_t offset;
        std::string bytes;
        bool openFails;
    };
    // The root turned into an interior page whose one child is itself.
    std::string selfRoot = std::string("\x01\x00\x01\x00", 4) + le32(0xFFFFFFFFu) +
                           le32(0xFFFFFFFFu) + std::string(17, 'Z') + be32(1) + be32(root);
    std::vector<Damage> cases = {
        {"truncated", 700, "", true},
        {"root outside the file", 0, le32(0x7FF00000u), true},
        {"directory key length", 12, std::string("\x20\x00", 2), true},
        {"tag root points at itself", root, selfRoot, false},
        {"leaf links to itself", 2560 + 8, le32(2560), false},
        {"leaf entry sizes past the page", 2560 + 23, std::string("\x09", 1), false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        if (c.bytes.empty())
            bytes.resize(c.offset);
        else
            bytes.replace(c.offset, c.bytes.size(), c.bytes);
        vyntest::TempDir tmp;
        std::string path = (tmp.path() / "D.CDX").string();
        std::ofstream(path, std::ios::binary) << bytes;
        std::unique_ptr<CdxFile> cdx;
        Status s = CdxFile::Open(path, true, false, cdx);
        if (c.openFails) {
            EXPECT_NE(s, Status::Ok);
            continue;
        }
        ASSERT_EQ(s, Status::Ok);
        bool fault = false;
        for (int t = 0; t < cdx->TagCount(); ++t) {
            IndexEntry e;
            Status w = cdx->First(t, e);
            for (int steps = 0; w == Status::Ok && steps < 10000; ++steps) {
                IndexEntry n;
                w = cdx->Next(t, e, n);
                e = n;
            }
            EXPECT_TRUE(w == Status::NotFound || w == Status::Corrupt);
            uint64_t n = 0;
            std::string f;
            if (w == Status::Corrupt || cdx->CheckTree(t, n, f) != Status::Ok) fault = true;
        }
        EXPECT_TRUE(fault);
    }
}

} // namespace
