// Building, deleting and rebuilding orders; single-order files; two work
// areas sharing one table; a damaged index found and rebuilt.

#include "md5util.h"
#include "support/answers.h"
#include "xbase/area.h"
#include "xbase/cdx.h"
#include "xbase/fileio.h"
#include "xbase/ntx.h"
#include "xbase/parallel.h"
#include "xbase/settings.h"
#include "xbase_index_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sched.h>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace vyn::xbase;
namespace fs = std::filesystem;

namespace {

std::vector<uint32_t> Walk(Area& a) {
    std::vector<uint32_t> out;
    for (MUST_OK(a.GoTop()); !a.Eof(); MUST_OK(a.Skip(1)))
        out.push_back(a.RecNo());
    return out;
}

class AreaBuild : public ::testing::Test {
protected:
    void SetUp() override {
        EngineSettings().deleted = false;
        path_ = (tmp_.path() / "B.DBF").string();
        std::vector<FieldDef> fields = {
            {"F_CODE", 'C', 6, 0}, {"F_SEQ", 'N', 5, 0}, {"F_FLAG", 'L', 1, 0}};
        ASSERT_EQ(Table::Create(path_, fields), Status::Ok);
        ASSERT_EQ(a_.Open(path_, OpenMode{true, false}), Status::Ok);
        // codes C, A, D, B, A ; seq 5 4 3 2 1 ; flags on odd records
        const char* codes[] = {"C", "A", "D", "B", "A"};
        for (int i = 0; i < 5; ++i)
            Add(codes[i], 5 - i, i % 2 == 0);
    }
    void Add(const char* code, int seq, bool flag) {
        Table& t = a_.table();
        ASSERT_EQ(t.Append(), Status::Ok);
        ASSERT_EQ(t.PutString("F_CODE", code), Status::Ok);
        ASSERT_EQ(t.PutInteger("F_SEQ", seq), Status::Ok);
        ASSERT_EQ(t.PutLogical("F_FLAG", flag), Status::Ok);
        ASSERT_EQ(t.Commit(), Status::Ok);
    }
    // One order on F_CODE (the NTX file CODE.NTX or the CDX tag CODE); the
    // area is closed after.
    void IndexCodeAndClose(IndexKind kind) {
        int order = 0;
        if (kind == IndexKind::Ntx)
            ASSERT_EQ(a_.Index("CODE", "F_CODE", "", false, false, IndexKind::Ntx, order),
                      Status::Ok);
        else
            ASSERT_EQ(a_.IndexTag("", "CODE", "F_CODE", "", false, false, order), Status::Ok);
        ASSERT_EQ(a_.Close(), Status::Ok);
    }
    vyntest::TempDir tmp_;
    std::string path_;
    Area a_;
};

TEST_F(AreaBuild, SingleOrderFilesOfEachKind) {
    struct Case {
        const char* file;
        IndexKind kind;
        const char* key;
        const char* cond;
        bool desc;
        bool unique;
        std::vector<uint32_t> order;
    };
    const Case cases[] = {
        {"BYCODE", IndexKind::Ntx, "F_CODE", "", false, false, {2, 5, 4, 1, 3}},
        {"BYSEQ", IndexKind::Ntx, "F_SEQ", "", true, false, {1, 2, 3, 4, 5}},
        {"FLAGGED", IndexKind::Ntx, "F_CODE", "F_FLAG", false, false, {5, 1, 3}},
        {"CODEIDX", IndexKind::Idx, "F_CODE", "", true, true, {3, 1, 4, 2}},
        {"SEQIDX", IndexKind::Idx, "F_SEQ", "F_SEQ > 2", false, false, {3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        int order = 0;
        ASSERT_EQ(a_.Index(c.file, c.key, c.cond, c.desc, c.unique, c.kind, order), Status::Ok);
        EXPECT_EQ(a_.IndexOrd(), order);
        EXPECT_STREQ(a_.OrderKind(order), c.kind == IndexKind::Ntx ? "NTX" : "IDX");
        EXPECT_EQ(Walk(a_), c.order);
    }
    // Kept up to date on writes, and the same after reopening.
    Add("0", 9, true);
    ASSERT_EQ(a_.Close(), Status::Ok);
    ASSERT_EQ(a_.Open(path_, OpenMode{false, false}, IndexKind::Ntx), Status::Ok);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        int order = 0;
        ASSERT_EQ(
            a_.IndexOpen(std::string(c.file) + (c.kind == IndexKind::Ntx ? ".NTX" : ".IDX"), order),
            Status::Ok);
    }
    for (const OrderCheck& oc : a_.CheckOrders())
        EXPECT_TRUE(oc.faults.empty()) << oc.name << ": " << oc.faults.front();
    ASSERT_EQ(a_.SetOrder("BYCODE"), Status::Ok);
    EXPECT_EQ(Walk(a_).front(), 6u);
    ASSERT_EQ(a_.SetOrder("BYSEQ"), Status::Ok);
    EXPECT_EQ(Walk(a_).front(), 6u);
    // Numbers of every size and sign keep their order in a text index.
    const int seqs[] = {-1234, 99999, -1, 0, 1234};
    for (int v : seqs)
        Add("N", v, false);
    EXPECT_TRUE(a_.SeekNumber(99999, false));
    EXPECT_EQ(a_.RecNo(), 8u);
    std::vector<uint32_t> desc = Walk(a_);
    EXPECT_EQ(std::vector<uint32_t>(desc.begin(), desc.begin() + 3),
              (std::vector<uint32_t>{8, 11, 6}));
    EXPECT_EQ(std::vector<uint32_t>(desc.end() - 3, desc.end()), (std::vector<uint32_t>{10, 9, 7}));
    // Wrong kinds are refused.
    IndexKind k;
    EXPECT_FALSE(ParseIndexKind("cdx", k));
    int order = 0;
    EXPECT_EQ(a_.Index("X", "F_CODE", "", false, false, IndexKind::Cdx, order),
              Status::BadArgument);
}

// New index files are made aside and put in place: as readable as their
// table, nothing left beside them, and aside files a cut left swept by the
// next build of a holder of the table alone (only names of that form).
TEST_F(AreaBuild, NewIndexFilesAreMadeAsideAndPlaced) {
    ASSERT_EQ(a_.Close(), Status::Ok);
    fs::permissions(path_, fs::perms(0640));
    for (const char* name : {".B.CDX.Ab12Cd", ".B.CDX.kept", ".CODE.NTX.x1y2z3"})
        std::ofstream(tmp_.path() / name) << "left by a cut";
    ASSERT_EQ(a_.Open(path_, OpenMode{true, false}), Status::Ok);
    int order = 0;
    ASSERT_EQ(a_.IndexTag("", "CODE", "F_CODE", "", false, false, order), Status::Ok);
    ASSERT_EQ(a_.Index("CODE.NTX", "F_CODE", "", false, false, IndexKind::Ntx, order), Status::Ok);
    ASSERT_EQ(a_.Close(), Status::Ok);
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(tmp_.path()))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"B.DBF", "B.CDX", "CODE.NTX", ".B.CDX.kept"}));
    for (const char* name : {"B.CDX", "CODE.NTX"})
        EXPECT_EQ(fs::status(tmp_.path() / name).permissions(), fs::perms(0640)) << name;

    // A table name near the longest a folder takes (83 Hangul syllables):
    // the aside name is cut, on a character, to fit.
    std::string base;
    for (int i = 0; i < 83; ++i)
        base += "\xEA\xB0\x80";
    const fs::path longer = tmp_.path() / "long";
    fs::create_directory(longer);
    const std::string table = (longer / (base + ".DBF")).string();
    const std::vector<FieldDef> fields = {{"F_CODE", 'C', 6, 0}};
    ASSERT_EQ(Table::Create(table, fields), Status::Ok);
    Area a;
    ASSERT_EQ(a.Open(table, OpenMode{true, false}), Status::Ok);
    ASSERT_EQ(a.IndexTag("", "CODE", "F_CODE", "", false, false, order), Status::Ok);
    ASSERT_EQ(a.Close(), Status::Ok);
    EXPECT_TRUE(fs::exists(longer / (base + ".CDX")));
    EXPECT_EQ(std::distance(fs::directory_iterator(longer), fs::directory_iterator()), 2);
}

// A shared build of an index file killed while it wrote the file aside: the
// next open of the table (by anyone) removes what it left, and never the
// aside file of a build still alive (stopped there, then let go on).
TEST_F(AreaBuild, AnAsideFileAKilledBuildLeftGoesAtTheNextOpen) {
    ASSERT_EQ(a_.Close(), Status::Ok);
    const auto asides = [&] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(tmp_.path()))
            n += e.path().filename().string().starts_with(".CODE.NTX.");
        return n;
    };
    for (const bool live : {false, true}) {
        SCOPED_TRACE(live ? "a live build" : "a killed build");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Stopped at its first write of the file aside.
            SetWriteStepHook([](int fd) {
                char link[512];
                const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link,
                                           sizeof link - 1);
                static bool stopped = false;
                if (!stopped && n > 0 &&
                    std::string_view(link, size_t(n)).find("/.CODE.NTX.") != std::string_view::npos) {
                    stopped = true;
                    raise(SIGSTOP);
                }
            });
            Area a;
            int order = 0;
            _exit(a.Open(path_, OpenMode{false, false}) == Status::Ok &&
                          a.Index("CODE.NTX", "F_CODE", "", false, false, IndexKind::Ntx, order) ==
                              Status::Ok &&
                          a.Close() == Status::Ok
                      ? 0
                      : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
        ASSERT_TRUE(WIFSTOPPED(status));
        ASSERT_EQ(asides(), 1);
        if (!live) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        Area other;
        ASSERT_EQ(other.Open(path_, OpenMode{false, false}), Status::Ok);
        ASSERT_EQ(other.Close(), Status::Ok);
        if (!live) {
            EXPECT_EQ(asides(), 0) << "left by the killed build";
            continue;
        }
        EXPECT_EQ(asides(), 1) << "taken from the live build";
        kill(child, SIGCONT);
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(asides(), 0);
        EXPECT_TRUE(fs::exists(tmp_.path() / "CODE.NTX"));
    }
}

// Another user puts the index in place while this one builds it aside:
// theirs stays, and the tag goes into it.
TEST_F(AreaBuild, AnIndexAnotherUserPlacedFirstIsKept) {
    int order = 0;
    ASSERT_EQ(a_.IndexTag("", "SEQ", "F_SEQ", "", false, false, order), Status::Ok);
    ASSERT_EQ(a_.Close(), Status::Ok);
    static fs::path folder, theirs;
    folder = tmp_.path();
    theirs = tmp_.path() / "theirs";
    fs::rename(folder / "B.CDX", theirs);
    // Just before the built file is renamed into place (a step on a path,
    // the aside file written), theirs is there.
    SetWriteStepHook([](int fd) {
        if (fd >= 0 || StepKindNow() != StepKind::Path || !fs::exists(theirs)) return;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().starts_with(".B.CDX.") && e.file_size() > 0)
                return fs::rename(theirs, folder / "B.CDX");
    });
    Area a;
    ASSERT_EQ(a.Open(path_, OpenMode{false, false}), Status::Ok);
    const Status built = a.IndexTag("", "CODE", "F_CODE", "", false, false, order);
    SetWriteStepHook(nullptr);
    ASSERT_EQ(built, Status::Ok);
    EXPECT_FALSE(fs::exists(theirs));
    EXPECT_EQ(a.TagArea("SEQ"), 1);
    EXPECT_EQ(order, 2);
    EXPECT_EQ(Walk(a), (std::vector<uint32_t>{2, 5, 4, 1, 3}));
    for (const OrderCheck& oc : a.CheckOrders())
        EXPECT_TRUE(oc.faults.empty()) << oc.name;
    ASSERT_EQ(a.Close(), Status::Ok);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

TEST_F(AreaBuild, TagsDeletedRebuiltAndBadExpressionsRefused) {
    int order = 0;
    ASSERT_EQ(a_.IndexTag("", "CODE", "F_CODE+STR(F_SEQ,5)", "", false, false, order), Status::Ok);
    ASSERT_EQ(a_.IndexTag("", "SEQ", "F_SEQ", "", false, false, order), Status::Ok);
    ASSERT_EQ(a_.IndexTag("", "FLAG", "F_CODE", "F_FLAG", false, false, order), Status::Ok);
    EXPECT_EQ(order, 3);
    EXPECT_EQ(a_.TagArea("seq"), 2);
    EXPECT_NE(a_.IndexTag("", "BAD", "F_NOPE", "", false, false, order), Status::Ok);
    EXPECT_NE(a_.IndexTag("", "BAD", "F_CODE", "F_SEQ", false, false, order), Status::Ok);
    EXPECT_NE(a_.IndexTag("", "TOOLONGNAME1", "F_CODE", "", false, false, order), Status::Ok);
    EXPECT_EQ(a_.OrderCount(), 3);
    // The record stays current when its order goes away.
    ASSERT_EQ(a_.SetOrder("SEQ"), Status::Ok);
    ASSERT_EQ(a_.Go(4), Status::Ok);
    ASSERT_EQ(a_.DeleteTag("SEQ"), Status::Ok);
    EXPECT_EQ(a_.IndexOrd(), 0);
    EXPECT_EQ(a_.RecNo(), 4u);
    EXPECT_EQ(a_.TagArea("FLAG"), 2);
    // Rebuilding the same tag name replaces it.
    ASSERT_EQ(a_.IndexTag("", "CODE", "F_SEQ", "", true, false, order), Status::Ok);
    EXPECT_EQ(a_.TagArea("CODE"), 2);
    EXPECT_EQ(Walk(a_), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    ASSERT_EQ(a_.Reindex(), Status::Ok);
    ASSERT_EQ(a_.Close(), Status::Ok);
    // The production index opens with the table, tags in file order.
    ASSERT_EQ(a_.Open(path_, OpenMode{false, true}), Status::Ok);
    ASSERT_EQ(a_.OrderCount(), 2);
    EXPECT_EQ(a_.Order(1)->name, "FLAG");
    EXPECT_EQ(a_.Order(2)->name, "CODE");
    EXPECT_TRUE(a_.Order(2)->descending);
    // Without the production index, for rebuilding it.
    ASSERT_EQ(a_.Open(path_, OpenMode{true, false}, IndexKind::Cdx, false), Status::Ok);
    EXPECT_EQ(a_.OrderCount(), 0);
}

// A second work area on the same table sees the first one's changes.
TEST_F(AreaBuild, SharedAreasSeeEachOthersWrites) {
    int order = 0;
    ASSERT_EQ(a_.IndexTag("", "CODE", "F_CODE", "", false, false, order), Status::Ok);
    ASSERT_EQ(a_.Close(), Status::Ok);
    Area x, y;
    ASSERT_EQ(x.Open(path_, OpenMode{false, false}), Status::Ok);
    ASSERT_EQ(y.Open(path_, OpenMode{false, false}), Status::Ok);
    ASSERT_EQ(x.SetOrder(1), Status::Ok);
    ASSERT_EQ(y.SetOrder(1), Status::Ok);
    EXPECT_EQ(Walk(y), (std::vector<uint32_t>{2, 5, 4, 1, 3}));
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(x.table().Append(), Status::Ok);
        ASSERT_EQ(x.table().PutString("F_CODE", "0" + std::to_string(i % 7)), Status::Ok);
        ASSERT_EQ(x.table().Commit(), Status::Ok);
    }
    ASSERT_TRUE(y.SeekExact("03"));
    EXPECT_EQ(y.RecNo(), 9u);
    ASSERT_EQ(y.Go(3), Status::Ok);
    ASSERT_EQ(y.table().PutString("F_CODE", "00"), Status::Ok);
    ASSERT_EQ(y.table().Commit(), Status::Ok);
    ASSERT_TRUE(x.SeekExact("00"));
    EXPECT_EQ(x.RecNo(), 3u);
    EXPECT_EQ(Walk(x).size(), 305u);
    for (Area* a : {&x, &y})
        for (const OrderCheck& oc : a->CheckOrders())
            EXPECT_TRUE(oc.faults.empty()) << oc.name << ": " << oc.faults.front();
}

// A cut can leave a marked CDX that ends before a tag's root (the change
// had put the root on a page that never reached the disk): it opens and its
// orders are rebuilt from the table, in either mode. Unmarked, it is damage.
TEST_F(AreaBuild, AMarkedIndexEndingBeforeItsRootIsRebuilt) {
    IndexCodeAndClose(IndexKind::Cdx);
    const fs::path cdx = tmp_.path() / "B.CDX";
    const std::string good = vyntest::ReadBytes(cdx);
    constexpr size_t kTagHeader = 1536; // the first tag's header in a file of ours
    ASSERT_GT(good.size(), kTagHeader + 4);
    auto le32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(good[at + size_t(i)]);
        return v;
    };
    ASSERT_LT(le32(kTagHeader), good.size()); // the root as written
    const uint32_t past = uint32_t(good.size() / 512 * 512 + 8 * 512);
    std::string cut = good;
    for (int i = 0; i < 4; ++i)
        cut[kTagHeader + size_t(i)] = char(past >> (8 * i));
    struct Case {
        const char* what;
        bool marked, exclusive;
        Status open;
    } cases[] = {
        {"marked, exclusive", true, true, Status::Ok},
        {"marked, shared", true, false, Status::Ok},
        {"unmarked", false, true, Status::Corrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = cut;
        if (c.marked) bytes.replace(0x1E0, 4, "VYNW");
        vyntest::WriteBytes(cdx, bytes);
        Area a;
        ASSERT_EQ(a.Open(path_, OpenMode{c.exclusive, false}), c.open);
        if (c.open != Status::Ok) continue;
        ASSERT_EQ(a.OrderCount(), 1);
        for (const OrderCheck& oc : a.CheckOrders())
            EXPECT_TRUE(oc.faults.empty()) << oc.name << ": " << oc.faults.front();
        ASSERT_EQ(a.SetOrder("CODE"), Status::Ok);
        EXPECT_EQ(Walk(a), (std::vector<uint32_t>{2, 5, 4, 1, 3}));
    }
}

// A marked CDX is rebuilt from its table whatever a cut left of it: cut
// within its header, its directory or its tag headers, it opens in either
// mode with the tags whose headers are whole in it (none when the
// directory is not), each rebuilt and walking as before the cut under its
// old number, the file sound after (no page both free and used) and no
// longer marked. Unmarked, the same cuts are damage, as ever; a file too
// short to hold the mark is one of those, unless it is empty.
TEST_F(AreaBuild, AMarkedIndexCutAnywhereIsRebuilt) {
    for (int i = 0; i < 200; ++i)
        Add(std::string(1, char('A' + i * 7 % 26)).c_str(), i * 37 % 101, i % 3 == 0);
    struct TagDef {
        const char *name, *key, *cond;
        bool desc, unique;
    } defs[] = {{"CODE", "F_CODE", "", false, false},
                {"SEQ", "F_SEQ", "", true, false},
                {"FLAGGED", "F_CODE+STR(F_SEQ,5)", "F_FLAG", false, false},
                {"UCODE", "UPPER(F_CODE)", "", false, true}};
    std::map<std::string, std::vector<uint32_t>> walks;
    for (const TagDef& d : defs) {
        int order = 0;
        ASSERT_EQ(a_.IndexTag("", d.name, d.key, d.cond, d.desc, d.unique, order), Status::Ok);
        walks[d.name] = Walk(a_);
    }
    ASSERT_EQ(a_.Close(), Status::Ok);
    const fs::path cdx = tmp_.path() / "B.CDX";
    const std::string good = vyntest::ReadBytes(cdx);
    // Where each tag's header lies: its key expression starts its second page.
    std::map<std::string, size_t> headers;
    for (const TagDef& d : defs)
        for (size_t off = 1024; off + 1024 <= good.size() && !headers.count(d.name); off += 512)
            if (good.compare(off + 512, std::strlen(d.key) + 1,
                             std::string(d.key) + std::string(1, '\0')) == 0)
                headers[d.name] = off;
    ASSERT_EQ(headers.size(), std::size(defs));
    std::vector<size_t> sizes;
    for (size_t n = 0; n <= 5632; n += 512)
        sizes.push_back(n);
    sizes.push_back(good.size() - 512);
    for (const size_t size : sizes) {
        for (const bool exclusive : {true, false}) {
            SCOPED_TRACE("cut to " + std::to_string(size) +
                         (exclusive ? ", exclusive" : ", shared"));
            std::string bytes = good;
            bytes.replace(0x1E0, 4, "VYNW");
            bytes.resize(size);
            vyntest::WriteBytes(cdx, bytes);
            Area a;
            if (size < 0x1E4) { // empty: never written, it opens as none
                EXPECT_EQ(a.Open(path_, OpenMode{exclusive, false}),
                          size == 0 ? Status::Ok : Status::Corrupt);
                continue;
            }
            ASSERT_EQ(a.Open(path_, OpenMode{exclusive, false}), Status::Ok);
            std::set<std::string> want, have;
            for (const auto& [name, at] : headers)
                if (size >= 1536 && at + 1024 <= size) want.insert(name);
            for (int i = 1; i <= a.OrderCount(); ++i) {
                have.insert(a.Order(i)->name);
                EXPECT_EQ(a.Order(i)->name, defs[i - 1].name); // its number kept
                ASSERT_EQ(a.SetOrder(i), Status::Ok);
                EXPECT_EQ(Walk(a), walks[a.Order(i)->name]) << a.Order(i)->name;
            }
            EXPECT_EQ(have, want);
            for (const OrderCheck& oc : a.CheckOrders())
                EXPECT_TRUE(oc.faults.empty()) << oc.name << ": " << oc.faults.front();
            ASSERT_EQ(a.Close(), Status::Ok);
            std::unique_ptr<CdxFile> f;
            ASSERT_EQ(CdxFile::Open(cdx.string(), true, false, f), Status::Ok);
            EXPECT_FALSE(f->LeftOpen());
            uint64_t pages = 0;
            std::string fault;
            EXPECT_EQ(f->CheckFreeList(pages, fault), Status::Ok) << fault;
            EXPECT_EQ(f->TagCount(), int(want.size()));
        }
    }
    // A damaged header within the file (not a cut): that tag and every one
    // after it are left out, so that the orders kept keep their numbers.
    {
        std::string bytes = good;
        bytes.replace(0x1E0, 4, "VYNW");
        bytes[headers["SEQ"] + 12] = bytes[headers["SEQ"] + 13] = 0; // key length 0
        vyntest::WriteBytes(cdx, bytes);
        Area a;
        ASSERT_EQ(a.Open(path_, OpenMode{true, false}), Status::Ok);
        ASSERT_EQ(a.OrderCount(), 1);
        EXPECT_EQ(a.Order(1)->name, "CODE");
        ASSERT_EQ(a.SetOrder(1), Status::Ok);
        EXPECT_EQ(Walk(a), walks["CODE"]);
    }
    for (const size_t size : {size_t(512), size_t(1024), size_t(1536), headers["UCODE"]}) {
        SCOPED_TRACE("unmarked, cut to " + std::to_string(size));
        vyntest::WriteBytes(cdx, good.substr(0, size));
        Area a;
        EXPECT_EQ(a.Open(path_, OpenMode{true, false}), Status::Corrupt);
    }
    // Cut before its first pages were written (empty, its header zeros, its
    // directory's page zeros): it opens as none, and a build makes it anew.
    const std::string zeroDirectory = good.substr(0, 1024) + std::string(512, '\0');
    for (const std::string& bytes : {std::string(), std::string(1536, '\0'), zeroDirectory}) {
        SCOPED_TRACE("never written, " + std::to_string(bytes.size()) + " bytes");
        vyntest::WriteBytes(cdx, bytes);
        Area a;
        ASSERT_EQ(a.Open(path_, OpenMode{true, false}), Status::Ok);
        EXPECT_EQ(a.OrderCount(), 0);
        int order = 0;
        ASSERT_EQ(a.IndexTag("", "CODE", "F_CODE", "", false, false, order), Status::Ok);
        EXPECT_EQ(Walk(a), walks["CODE"]);
    }
}

// Two processes appending through their own work areas lose no key.
TEST_F(AreaBuild, TwoProcessesAppendingKeepTheIndexWhole) {
    int order = 0;
    ASSERT_EQ(a_.IndexTag("", "CODE", "F_CODE+STR(F_SEQ,5)", "", false, false, order), Status::Ok);
    ASSERT_EQ(a_.IndexTag("", "SEQ", "F_SEQ", "", true, false, order), Status::Ok);
    ASSERT_EQ(a_.Close(), Status::Ok);
    constexpr int kEach = 400;
    // Answers "" or the step that failed and its status. A lock the other
    // process kept past the timeout is what the user is told to try again
    // for: the step is tried again, as the user would, and nothing is lost.
    auto work = [&](const char* prefix) -> std::string {
        auto failed = [](const char* step, int i, Status s) {
            return std::string(step) + " of record " + std::to_string(i) + ": status " +
                   std::to_string(int(s));
        };
        auto tried = [](auto step) {
            Status s = step();
            for (int again = 0; s == Status::LockFailed && again < 20; ++again)
                s = step();
            return s;
        };
        Area a;
        if (Status s = a.Open(path_, OpenMode{false, false}); s != Status::Ok)
            return failed("open", 0, s);
        EXPECT_EQ(a.SetOrder(1), Status::Ok);
        for (int i = 0; i < kEach; ++i) {
            if (Status s = tried([&] { return a.table().Append(); }); s != Status::Ok)
                return failed("append", i, s);
            EXPECT_EQ(a.table().PutString("F_CODE", std::string(prefix) + std::to_string(i % 13)),
                      Status::Ok);
            EXPECT_EQ(a.table().PutInteger("F_SEQ", i), Status::Ok);
            if (Status s = tried([&] { return a.table().Commit(); }); s != Status::Ok)
                return failed("commit", i, s);
            if (i % 50 == 0) a.SeekSoft(prefix); // reading between writes
        }
        if (Status s = a.Close(); s != Status::Ok) return failed("close", kEach, s);
        return "";
    };
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string why = work("P");
        (void)!write(pipeFds[1], why.data(), why.size());
        _exit(why.empty() ? 0 : 1);
    }
    close(pipeFds[1]);
    const std::string mine = work("Q");
    int status = 0;
    waitpid(child, &status, 0);
    char buf[256];
    const ssize_t n = read(pipeFds[0], buf, sizeof buf);
    close(pipeFds[0]);
    const std::string theirs = n > 0 ? std::string(buf, size_t(n)) : std::string();
    ASSERT_EQ(mine, "");
    ASSERT_EQ(theirs, "");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(a_.Open(path_, OpenMode{false, true}), Status::Ok);
    ASSERT_EQ(a_.table().PhysicalCount(), 5u + 2 * kEach);
    for (const OrderCheck& oc : a_.CheckOrders())
        EXPECT_TRUE(oc.faults.empty()) << oc.name << ": " << oc.faults.front();
    ASSERT_EQ(a_.SetOrder(1), Status::Ok);
    EXPECT_EQ(a_.Count(), 5u + 2 * kEach);
}

// A unique order keeps one entry per key, always the lowest record holding
// it, whichever record leaves or takes the key.
TEST_F(AreaBuild, UniqueOrdersKeepEveryKey) {
    Add("A", 6, true); // records: C A D B A A; flags on 1, 3, 5, 6
    struct Edit {
        uint32_t recno;
        const char* code; // nullptr: unchanged
        int flag;         // -1: unchanged
    };
    struct Case {
        const char* what;
        std::vector<Edit> edits;
        bool pack;
        const char* tag;
        std::vector<std::pair<const char*, uint32_t>> seeks; // key -> record (0: not found)
    } cases[] = {
        {"carrier renamed", {{2, "E", -1}}, false, "UCODE", {{"A", 5}, {"E", 2}}},
        {"non-carrier renamed", {{5, "E", -1}}, false, "UCODE", {{"A", 2}, {"E", 5}}},
        {"lower record takes the key", {{1, "D", -1}}, false, "UCODE", {{"D", 1}, {"C", 0}}},
        {"carrier's FOR turns false", {{5, nullptr, 0}}, false, "UFLAG", {{"A", 6}}},
        {"every holder leaves",
         {{2, "X", -1}, {5, "Y", -1}, {6, "Z", -1}},
         false,
         "UCODE",
         {{"A", 0}, {"Z", 6}}},
        {"carrier deleted and packed", {}, true, "UCODE", {{"A", 4}, {"D", 2}}},
    };
    int order = 0;
    ASSERT_EQ(a_.IndexTag("", "UCODE", "F_CODE", "", false, true, order), Status::Ok);
    ASSERT_EQ(a_.IndexTag("", "UFLAG", "F_CODE", "F_FLAG", false, true, order), Status::Ok);
    ASSERT_EQ(a_.Close(), Status::Ok);
    const std::string saved = (tmp_.path() / "SAVED").string();
    fs::create_directory(saved);
    for (const char* ext : {".DBF", ".CDX"})
        fs::copy_file(tmp_.path() / (std::string("B") + ext), saved + "/B" + ext);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* ext : {".DBF", ".CDX"})
            fs::copy_file(saved + "/B" + ext, tmp_.path() / (std::string("B") + ext),
                          fs::copy_options::overwrite_existing);
        ASSERT_EQ(a_.Open(path_, OpenMode{true, false}), Status::Ok);
        Table& t = a_.table();
        for (const Edit& e : c.edits) {
            ASSERT_EQ(t.Go(e.recno), Status::Ok);
            if (e.code) ASSERT_EQ(t.PutString("F_CODE", e.code), Status::Ok);
            if (e.flag >= 0) ASSERT_EQ(t.PutLogical("F_FLAG", e.flag == 1), Status::Ok);
            ASSERT_EQ(t.Commit(), Status::Ok);
        }
        if (c.pack) {
            ASSERT_EQ(t.Go(2), Status::Ok);
            ASSERT_EQ(t.Delete(), Status::Ok);
            ASSERT_EQ(a_.Pack(), Status::Ok);
        }
        for (const OrderCheck& oc : a_.CheckOrders())
            EXPECT_TRUE(oc.faults.empty()) << oc.name << ": " << oc.faults.front();
        ASSERT_EQ(a_.SetOrder(c.tag), Status::Ok);
        for (const auto& [key, recno] : c.seeks) {
            EXPECT_EQ(a_.SeekExact(key), recno != 0) << key;
            EXPECT_EQ(a_.Eof() ? 0u : a_.RecNo(), recno) << key;
        }
        ASSERT_EQ(a_.Close(), Status::Ok);
    }
}

// Tag builds are byte-for-byte the files the engine has always written: each
// tag (ties, keys equal past their 24th byte, descending, FOR, unique, binary
// numbers) over enough records for the sort to split its work, against the
// digest of the file as built before.
TEST_F(AreaBuild, TagBuildsWriteTheSameBytes) {
    for (int i = 0; i < 20000; ++i)
        Add(("K" + std::to_string(i * 7919 % 613)).c_str(), i % 977, i % 3 == 0);
    struct Case {
        const char* file;
        const char* key;
        const char* forExpr;
        bool descending, unique;
        const char* md5;
    } cases[] = {
        {"TIES", "F_CODE", "", false, false, "5763d7896f25baed1c81fa3b81911eb1"},
        {"CSEQ", "F_CODE+STR(F_SEQ,5)", "", false, false, "f4b38af07f5f70a8315f181e7823578c"},
        {"LONG", "F_CODE+F_CODE+F_CODE+F_CODE+STR(F_SEQ,5)", "", false, false,
         "d9422d8261588057c2f8e47ff37c1d94"},
        {"DESC", "F_CODE", "", true, false, "aaf84c1b3d8e23a460805ae29b17aa05"},
        {"FLAG", "F_CODE", "F_FLAG", false, false, "a1d9bf8efa89508c5b023e6ac1a99181"},
        {"UNIQ", "F_CODE", "", false, true, "0b72449d107034c547c872d2b537701c"},
        {"UFOR", "F_CODE+STR(F_SEQ,5)", "F_SEQ > 100", true, true,
         "624f8f9594818580d33a476051899396"},
        {"NUM", "F_SEQ", "", false, false, "aca5b0ba45495b916e5bafeaac08a379"},
    };
    // On one thread and split between several (keys evaluated, sorted and
    // written in slices): the same bytes.
    for (unsigned threads : {1u, 4u}) {
        BulkThreadSetting() = threads;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.file) + " on threads: " + std::to_string(threads));
            const fs::path file = tmp_.path() / (std::string(c.file) + ".CDX");
            fs::remove(file);
            int order = 0;
            ASSERT_EQ(a_.IndexTag(c.file, "T", c.key, c.forExpr, c.descending, c.unique, order),
                      Status::Ok);
            ASSERT_EQ(a_.CloseIndexes(), Status::Ok);
            std::ifstream in(file, std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
            EXPECT_EQ(xbasetest::Md5Hex(bytes), c.md5);
        }
    }
    BulkThreadSetting() = 0;
}

// A tag built from keys gathered as the records were appended: taken as
// given when they are the key's on every record (the same file as a build
// from the table), else the table is read; keys other than character
// fields end to end are not gathered.
TEST_F(AreaBuild, AppendedKeysBuildTheTagTheTableWould) {
    for (int i = 0; i < 20000; ++i)
        Add(("K" + std::to_string(i * 7919 % 613)).c_str(), i % 977, i % 3 == 0);
    Table& t = a_.table();
    AppendedKeys refused;
    EXPECT_FALSE(refused.Start(t, "F_CODE+STR(F_SEQ,5)", 0));
    EXPECT_FALSE(refused.Start(t, "F_SEQ", 0));
    const auto build = [&](const char* file, const char* key, const char* forExpr,
                           AppendedKeys* keys) {
        const fs::path path = tmp_.path() / (std::string(file) + ".CDX");
        fs::remove(path);
        int order = 0;
        EXPECT_EQ(a_.IndexTag(file, "T", key, forExpr, false, false, order, keys), Status::Ok);
        EXPECT_EQ(a_.CloseIndexes(), Status::Ok);
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    struct Case {
        const char* name;
        const char* gathered; // the key gathered
        const char* key;      // and the tag's
        const char* forExpr;
        uint32_t records; // records fed (the table has 20005)
        bool taken;
    } cases[] = {
        {"EVERY", "F_CODE+F_CODE", "F_CODE+F_CODE", "", 20005, true},
        {"SHORT", "F_CODE+F_CODE", "F_CODE+F_CODE", "", 20004, false},
        {"OTHER", "F_CODE+F_CODE", "F_CODE+F_CODE+F_CODE", "", 20005, false},
        {"COND", "F_CODE+F_CODE", "F_CODE+F_CODE", "F_FLAG", 20005, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string read =
            build((std::string(c.name) + "R").c_str(), c.key, c.forExpr, nullptr);
        // The table's images, then again with another code in the first:
        // a tag from keys taken as given shows it.
        for (bool altered : {false, true}) {
            AppendedKeys keys;
            ASSERT_TRUE(keys.Start(t, c.gathered, 16));
            for (uint32_t r = 1; r <= c.records; ++r) {
                ASSERT_EQ(t.Go(r), Status::Ok);
                std::string image(t.Record(), t.RecordLength());
                if (altered && r == 1) image.replace(1, 6, "ZZZZZZ");
                keys.Add(image.data());
            }
            EXPECT_EQ(build(c.name, c.key, c.forExpr, &keys) == read, !(altered && c.taken))
                << (altered ? "altered" : "as appended");
        }
    }
}

// Whole record images appended to a table nobody else writes (exclusive, or
// held for a run) leave the files that Append, the puts and Commit leave, the
// index included; a record still being edited is committed first. Ways: 0
// Append and Commit, 1 AppendRecord, 2 AppendRecords in runs; 3 and 4 as 1
// and 2 with no index open.
TEST_F(AreaBuild, AppendedImagesWriteWhatAppendAndCommitWrite) {
    for (bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "exclusive");
        std::string files[5][2]; // by way of appending: the table, the index
        for (int way = 0; way < 5; ++way) {
            SCOPED_TRACE(way);
            const fs::path dir = tmp_.path() / ((held ? "H" : "X") + std::to_string(way));
            fs::create_directories(dir);
            const std::string path = (dir / "A.DBF").string();
            const std::vector<FieldDef> fields = {
                {"F_CODE", 'C', 6, 0}, {"F_SEQ", 'N', 5, 0}, {"F_FLAG", 'L', 1, 0}};
            ASSERT_EQ(Table::Create(path, fields), Status::Ok);
            Area a;
            ASSERT_EQ(a.Open(path, OpenMode{!held, false}), Status::Ok);
            int order = 0;
            if (way < 3)
                ASSERT_EQ(a.IndexTag("", "CODE", "F_CODE", "", false, false, order), Status::Ok);
            if (held) ASSERT_EQ(a.Hold(), Status::Ok);
            Table& t = a.table();
            std::string run; // images not yet appended (ways 2 and 4)
            const auto appendRun = [&] {
                ASSERT_EQ(t.AppendRecords(run.data(), run.size() / 13), Status::Ok);
                if (!run.empty())
                    EXPECT_EQ(std::string(t.Record(), 13), run.substr(run.size() - 13));
                run.clear();
            };
            for (int i = 0; i < 300; ++i) {
                if (i % 50 == 49) { // an edit left open
                    appendRun();
                    ASSERT_EQ(t.Go(uint32_t(i / 2)), Status::Ok);
                    ASSERT_EQ(t.PutString("F_CODE", "EDIT"), Status::Ok);
                }
                const std::string code = "K" + std::to_string(i * 7919 % 613);
                char image[24]; // the record (13 bytes) and the end of the text
                std::snprintf(image, sizeof image, " %-6s%5d%c", code.c_str(), i,
                              i % 3 == 0 ? 'T' : 'F');
                if (way == 0) {
                    ASSERT_EQ(t.Append(), Status::Ok);
                    ASSERT_EQ(t.PutString("F_CODE", code), Status::Ok);
                    ASSERT_EQ(t.PutInteger("F_SEQ", i), Status::Ok);
                    ASSERT_EQ(t.PutLogical("F_FLAG", i % 3 == 0), Status::Ok);
                    ASSERT_EQ(t.Commit(), Status::Ok);
                } else if (way == 1 || way == 3) {
                    ASSERT_EQ(t.AppendRecord(image), Status::Ok);
                } else {
                    run.append(image, 13);
                    if (i % 37 == 36) appendRun();
                }
            }
            appendRun();
            if (held) ASSERT_EQ(a.Release(), Status::Ok);
            for (const OrderCheck& oc : a.CheckOrders())
                EXPECT_TRUE(oc.faults.empty()) << oc.faults.front();
            ASSERT_EQ(a.Close(), Status::Ok);
            for (int f = 0; f < 2; ++f) {
                std::ifstream in(dir / (f == 0 ? "A.DBF" : "A.CDX"), std::ios::binary);
                files[way][f].assign(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
            }
        }
        for (int way : {1, 2}) {
            EXPECT_EQ(files[way][0], files[0][0]) << way;
            EXPECT_EQ(files[way][1], files[0][1]) << way;
        }
        EXPECT_EQ(files[4][0], files[3][0]);
        EXPECT_GT(files[1][0].size(), 300u * 13);
    }
}

// Rebuilding orders reuses the pages of the trees they replace: reindexing
// an unchanged table keeps the file's size, in either mode, and a campaign of
// deletes, appends and packs keeps the file near the size of a fresh build.
TEST_F(AreaBuild, RebuildsReuseFreedPages) {
    for (int i = 0; i < 3000; ++i)
        Add(("K" + std::to_string(i * 7919 % 3001)).c_str(), i % 977, i % 3 == 0);
    int order = 0;
    ASSERT_EQ(a_.IndexTag("", "CODE", "F_CODE+STR(F_SEQ,5)", "", false, false, order), Status::Ok);
    ASSERT_EQ(a_.IndexTag("", "SEQ", "F_SEQ", "F_FLAG", true, false, order), Status::Ok);
    ASSERT_EQ(a_.IndexTag("", "UCODE", "F_CODE", "", false, true, order), Status::Ok);
    ASSERT_EQ(a_.Flush(), Status::Ok);
    const fs::path cdx = tmp_.path() / "B.CDX";
    const auto built = fs::file_size(cdx);
    for (OpenMode mode : {OpenMode{true, false}, OpenMode{false, false}}) {
        ASSERT_EQ(a_.Close(), Status::Ok);
        ASSERT_EQ(a_.Open(path_, mode), Status::Ok);
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(a_.Reindex(), Status::Ok);
        ASSERT_EQ(a_.Flush(), Status::Ok);
        EXPECT_EQ(fs::file_size(cdx), built) << (mode.exclusive ? "exclusive" : "shared");
    }
    ASSERT_EQ(a_.Close(), Status::Ok);
    ASSERT_EQ(a_.Open(path_, OpenMode{true, false}), Status::Ok);
    Table& t = a_.table();
    for (int round = 0; round < 15; ++round) {
        for (uint32_t r = 1 + round % 5; r <= t.PhysicalCount(); r += 9) {
            ASSERT_EQ(t.Go(r), Status::Ok);
            ASSERT_EQ(t.Delete(), Status::Ok);
        }
        for (int i = 0; i < 300; ++i)
            Add(("N" + std::to_string(round * 300 + i)).c_str(), i, i % 2 == 0);
        ASSERT_EQ(a_.Pack(), Status::Ok);
    }
    for (const OrderCheck& oc : a_.CheckOrders())
        EXPECT_TRUE(oc.faults.empty()) << oc.name << ": " << oc.faults.front();
    EXPECT_LT(fs::file_size(cdx), built * 3) << "records now " << t.PhysicalCount();
}

// A writer stopped while it holds an index file's lock (SIGSTOP in the middle
// of writing it) blocks nobody for good: after the lock timeout every other
// process's read or write answers LockFailed, and works again once it is gone.
class StoppedHolder : public AreaBuild, public ::testing::WithParamInterface<IndexKind> {};

TEST_P(StoppedHolder, LocksTimeOut) {
    const bool ntx = GetParam() == IndexKind::Ntx;
    const char* ext = ntx ? ".NTX" : ".CDX";
    IndexCodeAndClose(GetParam());
    auto open = [&](Area& a) {
        int o = 0;
        return a.Open(path_, OpenMode{false, false}, GetParam()) == Status::Ok &&
               (!ntx || a.IndexOpen("CODE", o) == Status::Ok) && a.SetOrder(1) == Status::Ok;
    };
    Area b;
    ASSERT_TRUE(open(b));
    static const char* stopAt;
    stopAt = ext;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Area a;
        if (!open(a)) _exit(1);
        // Stop at the first write into the index file, its lock held.
        SetWriteStepHook([](int fd) {
            char link[512];
            ssize_t n =
                readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
            if (n > 4 && std::string_view(link + n - 4, 4) == stopAt) raise(SIGSTOP);
        });
        if (a.table().Append() != Status::Ok || a.table().PutString("F_CODE", "Z") != Status::Ok ||
            a.table().Commit() != Status::Ok)
            _exit(2); // the parent waits for a stop
        _exit(0);
    }
    struct Reap {
        pid_t pid;
        void operator()() {
            if (pid > 0) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
            pid = -1;
        }
        ~Reap() { (*this)(); }
    } reap{child};
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status)) << status;
    EngineSettings().lockTimeoutMs = 300;
    EXPECT_FALSE(b.SeekExact("A"));
    EXPECT_EQ(b.LastStatus(), Status::LockFailed);
    ASSERT_EQ(b.table().Go(1), Status::Ok);
    ASSERT_EQ(b.table().PutString("F_CODE", "Y"), Status::Ok);
    EXPECT_EQ(b.table().Commit(), Status::LockFailed);
    b.table().Discard();
    reap();
    EngineSettings().lockTimeoutMs = Settings{}.lockTimeoutMs;
    EXPECT_TRUE(b.SeekExact("A"));
    for (const OrderCheck& oc : b.CheckOrders())
        EXPECT_TRUE(oc.faults.empty()) << oc.name << ": " << oc.faults.front();
}

INSTANTIATE_TEST_SUITE_P(Kinds, StoppedHolder, ::testing::Values(IndexKind::Cdx, IndexKind::Ntx),
                         [](const auto& p) {
                             return std::string(p.param == IndexKind::Cdx ? "CDX" : "NTX");
                         });

// A shared writer killed between its record and its keys leaves its intent
// mark; a process that had the table open before finds it at its next look
// into the index (a seek) and rebuilds the orders under the write lock.
TEST_F(AreaBuild, ReaderRepairsWhatAKilledSharedWriterLeft) {
    IndexCodeAndClose(IndexKind::Cdx);
    Area reader;
    ASSERT_EQ(reader.Open(path_, OpenMode{false, false}), Status::Ok);
    ASSERT_EQ(reader.SetOrder("CODE"), Status::Ok);
    EXPECT_FALSE(reader.SeekExact("Q"));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Area a;
        if (a.Open(path_, OpenMode{false, false}) != Status::Ok) _exit(1);
        if (a.table().Go(2) != Status::Ok || a.table().PutString("F_CODE", "Q") != Status::Ok)
            _exit(1);
        // Killed at the first index write after the record's.
        static bool recordWritten;
        SetWriteStepHook([](int fd) {
            char link[512];
            ssize_t n =
                readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
            std::string_view name(link, n > 0 ? size_t(n) : 0);
            if (name.ends_with(".DBF")) recordWritten = true;
            if (name.ends_with(".CDX") && recordWritten) raise(SIGKILL);
        });
        Ignore(a.table().Commit()); // killed inside: an answer is the exit below
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(reader.SeekExact("Q")); // record 2 now holds it
    EXPECT_EQ(reader.RecNo(), 2u);
    EXPECT_FALSE(reader.Note().empty());
    for (const OrderCheck& oc : reader.CheckOrders())
        EXPECT_TRUE(oc.faults.empty()) << oc.name << ": " << oc.faults.front();
    std::unique_ptr<CdxFile> f;
    ASSERT_EQ(CdxFile::Open((tmp_.path() / "B.CDX").string(), true, false, f), Status::Ok);
    EXPECT_FALSE(f->LeftOpen());
}

// A process killed while its index changes were held in memory leaves a
// mark; the next open rebuilds the tags from the table.
class KilledSession : public AreaBuild, public ::testing::WithParamInterface<IndexKind> {};

TEST_P(KilledSession, IndexIsRebuiltOnOpen) {
    const bool ntx = GetParam() == IndexKind::Ntx;
    const std::string file = (tmp_.path() / (ntx ? "CODE.NTX" : "B.CDX")).string();
    IndexCodeAndClose(GetParam());
    auto open = [&](OpenMode mode) {
        if (a_.Open(path_, mode, GetParam()) != Status::Ok) return false;
        int o = 0;
        return !ntx || a_.IndexOpen("CODE", o) == Status::Ok;
    };
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Area a;
        if (a.Open(path_, OpenMode{true, false}, GetParam()) != Status::Ok) _exit(1);
        int o = 0;
        if (ntx && a.IndexOpen("CODE", o) != Status::Ok) _exit(1);
        for (int i = 0; i < 200; ++i) {
            if (a.table().Append() != Status::Ok ||
                a.table().PutString("F_CODE", "K" + std::to_string(i)) != Status::Ok ||
                a.table().Commit() != Status::Ok)
                _exit(1);
        }
        if (a.table().Flush() != Status::Ok)
            _exit(1); // the table is written, the index pages are not
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    auto leftOpen = [&]() {
        std::unique_ptr<IndexFile> f;
        if (ntx) {
            EXPECT_EQ(OpenNtx(file, true, false, f), Status::Ok);
        } else {
            std::unique_ptr<CdxFile> c;
            EXPECT_EQ(CdxFile::Open(file, true, false, c), Status::Ok);
            f = std::move(c);
        }
        return f && f->LeftOpen();
    };
    EXPECT_TRUE(leftOpen());
    ASSERT_TRUE(open(OpenMode{false, false}));
    EXPECT_FALSE(a_.Note().empty());
    for (const OrderCheck& oc : a_.CheckOrders())
        EXPECT_TRUE(oc.faults.empty()) << oc.name << ": " << oc.faults.front();
    ASSERT_EQ(a_.SetOrder(1), Status::Ok);
    EXPECT_EQ(a_.Count(), 205u);
    ASSERT_EQ(a_.Close(), Status::Ok);
    EXPECT_FALSE(leftOpen());
}

INSTANTIATE_TEST_SUITE_P(Kinds, KilledSession, ::testing::Values(IndexKind::Cdx, IndexKind::Ntx),
                         [](const auto& p) {
                             return std::string(p.param == IndexKind::Cdx ? "CDX" : "NTX");
                         });

// A damaged page is found by the check, reported by navigation, and the
// rebuild from the table makes the index sound again.
TEST_F(AreaBuild, DamagedPagesFoundAndRebuilt) {
    for (int i = 0; i < 400; ++i)
        Add(("K" + std::to_string(i)).c_str(), i, true);
    int order = 0;
    ASSERT_EQ(a_.IndexTag("", "CODE", "F_CODE", "", false, false, order), Status::Ok);
    ASSERT_EQ(a_.Close(), Status::Ok);
    std::string cdx = (tmp_.path() / "B.CDX").string();
    {
        std::unique_ptr<CdxFile> f;
        ASSERT_EQ(CdxFile::Open(cdx, true, false, f), Status::Ok);
        uint64_t n = 0;
        std::string fault;
        ASSERT_EQ(f->CheckTree(0, n, fault), Status::Ok);
    }
    // Scribble over the second page of the tag (a leaf past its header).
    uint32_t tagHeader = 1536;
    {
        std::fstream io(cdx, std::ios::in | std::ios::out | std::ios::binary);
        io.seekp(tagHeader + 1024 + 2);
        const char junk[] = "\xFF\x7F\x01\x02\x03\x04\x05\x06\x07\x08";
        io.write(junk, sizeof junk - 1);
    }
    ASSERT_EQ(a_.Open(path_, OpenMode{true, false}), Status::Ok);
    ASSERT_EQ(a_.SetOrder(1), Status::Ok);
    // The walk over the damaged order may stop with Corrupt; the check below finds it.
    const Status top = a_.GoTop();
    EXPECT_TRUE(top == Status::Ok || top == Status::Corrupt) << int(top);
    for (int i = 0; i < 500 && !a_.Eof() && a_.LastStatus() == Status::Ok; ++i) {
        const Status next = a_.Skip(1);
        EXPECT_TRUE(next == Status::Ok || next == Status::Corrupt) << int(next);
    }
    auto checks = a_.CheckOrders();
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_FALSE(checks[0].faults.empty());
    ASSERT_EQ(a_.Reindex(), Status::Ok);
    checks = a_.CheckOrders();
    EXPECT_TRUE(checks[0].faults.empty()) << checks[0].faults.front();
    EXPECT_EQ(Walk(a_).size(), 405u);
}

} // namespace

// A container's CPU limit caps the threads of a bulk job; a process pinned
// to some cores (taskset) uses only those.
TEST(XbaseBulkThreads, QuotaAndAffinityLimitTheCores) {
    struct Case {
        const char* quota;
        const char* period;
        unsigned cores, expected;
    } cases[] = {
        {"max", "100000", 8, 8},
        {"-1", "100000", 8, 8},
        {"200000", "100000", 8, 2},
        {"150000", "100000", 8, 2},
        {"50000", "100000", 8, 1},
        {"800000", "100000", 4, 4},
        {"", "", 6, 6},
        {"200000", "", 8, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuotaCores(c.quota, c.period, c.cores), c.expected) << c.quota << " " << c.period;
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    const unsigned all = UsableCores();
    EXPECT_LE(all, std::max(1, CPU_COUNT(&before)));
    if (CPU_COUNT(&before) >= 2) {
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &before)) {
                CPU_SET(c, &one);
                break;
            }
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        EXPECT_EQ(UsableCores(), 1u);
        ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    }
}
