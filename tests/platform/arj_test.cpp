/*
 * Checks ARJ extraction and the naming rules around it. Well-formed archives come from the arj
 * tool, which must be on the PATH. Archives with odd names, flags or damage are assembled byte by
 * byte by WriteStored, which frames each header through Block so that its CRC is right unless a
 * case breaks it on purpose. Each fixture test puts an archive in src, extracts it and compares
 * folder contents by name and bytes. Where extraction must fail, the target is compared with its
 * state beforehand, so a half-finished result counts as a failure too.
 */
#include "platform/arj.h"
#include "platform/cp949.h"

#include "support/testutil.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <random>

using namespace vyn::arj;
namespace fs = std::filesystem;
using vyntest::ReadBytes;
using vyntest::WriteBytes;

namespace {

// Runs the arj archiver in `dir`; the archives the reader is checked on are
// made by it.
void Arj(const fs::path& dir, const std::string& args) {
    // Only the folder is quoted here; args reach the shell as they are, so callers must quote file
    // names themselves. A non-zero exit from either cd or arj fails the check.
    std::string cmd = "cd '" + dir.string() + "' && arj " + args + " >/dev/null 2>&1";
    // A fatal assertion in a helper leaves only the helper: the test is marked failed but the
    // caller runs on.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

// The generator is seeded explicitly, so the same size and seed give the same bytes on every run.
std::string Random(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = char(gen());
    return s;
}

// Bytes shaped like a price table: a header, then fixed records of codes,
// Korean names and numbers.
std::string DbfLike(size_t records, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(32, '\0');
    s[0] = 0x03;
    const std::string names[] = {vyntest::Cp949(u8"레미콘"), vyntest::Cp949(u8"철근"),
                                 vyntest::Cp949(u8"시멘트"), vyntest::Cp949(u8"합판")};
    for (size_t r = 0; r < records; ++r) {
        char rec[96];
        // Each record is 66 bytes: 2 + 5 for the code, then fields of 5, 30, 16 and 8. The name is
        // padded by CP949 bytes, not by characters, so records stay equally long whichever name is
        // drawn. DbfLike(6000, 1) is thus 32 + 6000 * 66 + 1 = 396033 bytes.
        std::snprintf(rec, sizeof rec, " M%05u%-5u%-30s%16.3f%8u", unsigned(gen() % 90000),
                      unsigned(r % 7), names[gen() % 4].c_str(), double(gen() % 1000000) / 7,
                      unsigned(gen() % 300));
        s += rec;
    }
    return s + '\x1A';
}

// Every regular file of a folder with its bytes; links show as "->target".
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
    std::map<std::string, std::string> m;
    for (auto& e : fs::directory_iterator(dir)) {
        auto name = e.path().filename().string();
        // The link test must come first, because is_regular_file follows links and would record
        // the bytes of the file behind the link instead.
        if (e.is_symlink())
            m[name] = "->" + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file())
            m[name] = ReadBytes(e.path());
        else
            m[name] = "<dir>";
    }
    // Only the top level is read, but a subfolder still gets an entry, so a working folder left
    // behind shows up in comparisons.
    return m;
}

// Low byte first whatever the host's byte order: 0644, which is 0x01A4, becomes A4 01.
void PutLe16(std::string& s, unsigned v) {
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}
void PutLe32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s += char((v >> (8 * i)) & 0xFF);
}
uint32_t Crc(const std::string& s) {
    return ArjCrc32(0, reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// A stored member for the method-0 writer below.
struct Member {
    // The CRC is taken over data even when declared gives another size. position is written only
    // when flags has kArjExtFile.
    std::string name, data;
    uint8_t flags = 0, method = 0, type = 0;
    std::optional<uint32_t> declared = std::nullopt; // original size when not data's
    uint32_t position = 0;
};

// Builds a header in h first, since its length and CRC must both be known before the block can be
// framed. Pass nullopt as position to leave that field out altogether; a position of 0 would still
// be written.
std::string Block(uint8_t flags, uint8_t method, uint8_t type, uint32_t comp, uint32_t orig,
                  uint32_t crc, const std::string& name, std::optional<uint32_t> position) {
    std::string h;
    // Size of the fixed part, counting this byte: 8 single bytes, four 32-bit fields, two 16-bit
    // fields and 2 more bytes make 30. The optional position adds 4. Adding a field above the name
    // means changing these numbers.
    h += char(position ? 34 : 30);
    h += char(11);
    h += char(1);
    h += char(2); // Unix
    h += char(flags);
    h += char(method);
    h += char(type);
    h += char(0);
    PutLe32(h, 0x5A8C0000);
    PutLe32(h, comp);
    PutLe32(h, orig);
    PutLe32(h, crc);
    PutLe16(h, 0);
    PutLe16(h, 0644);
    h += char(0);
    h += char(0);
    if (position) PutLe32(h, *position);
    h += name;
    h += '\0';
    h += '\0'; // comment
    std::string out = "\x60\xEA";
    // Length and CRC cover h alone, not the two marker bytes or the length itself. For GOOD.DBF
    // without a position the length is 30 + 8 + 2 = 40.
    PutLe16(out, unsigned(h.size()));
    out += h;
    PutLe32(out, Crc(h));
    PutLe16(out, 0); // no extended header
    return out;
}

// Writes one volume of stored members.
std::string WriteStored(const std::vector<Member>& members, uint8_t mainFlags = 0) {
    // The main header has type 2 and no data after it; mainFlags lets a case mark the archive as a
    // whole rather than one member.
    std::string out = Block(mainFlags, 0, 2, 0, 0, 0, "TEST.ARJ", std::nullopt);
    for (const auto& m : members) {
        std::optional<uint32_t> pos;
        if (m.flags & kArjExtFile) pos = m.position;
        // The packed size is always the real length of the data, so the next header is found where
        // expected even when the declared size is false.
        out += Block(m.flags, m.method, m.type, uint32_t(m.data.size()),
                     m.declared.value_or(uint32_t(m.data.size())), Crc(m.data), m.name, pos);
        out += m.data;
    }
    // A marker followed by a header length of zero ends the archive.
    out += "\x60\xEA";
    PutLe16(out, 0);
    return out;
}

class ArjTest : public testing::Test {
protected:
    // root must stay declared before src and target, which are initialised from its path. A new
    // fixture is built for each test, so tests share no files.
    vyntest::TempDir root;
    fs::path src = root.path() / "src";
    fs::path target = root.path() / "target";
    void SetUp() override {
        fs::create_directories(src);
        fs::create_directories(target);
    }
    void ExpectExtracted(const std::map<std::string, std::string>& files) {
        // Stored as CP949 (as the arj tool keeps the names it is given),
        // extracted under UTF-8 names.
        for (auto& [name, bytes] : files) {
            EXPECT_EQ(ReadBytes(target / vyn::Cp949ToUtf8(name).text), bytes) << name;
        }
        // The loop above finds only missing or wrong files; the count catches extra ones, leftover
        // folders included.
        EXPECT_EQ(Snapshot(target).size(), files.size());
    }
};

TEST_F(ArjTest, EveryMethodRestoresEveryKindOfFile) {
    const std::string korean = vyntest::Cp949(u8"단가표.DBF");
    std::map<std::string, std::string> files = {
        {"EMPTY.DAT", ""},
        {"ONE.DAT", "x"},
        {"MPSCOST.DBF", DbfLike(6000, 1)},
        {"RANDOM.BIN", Random(70000, 2)},
        {korean, DbfLike(300, 3) + Random(100, 4)},
    };
    for (auto& [name, bytes] : files)
        WriteBytes(src / name, bytes);
    // The same files go through each method from 0 to 4, including an empty file, a single byte
    // and random data that hardly compresses.
    for (int method = 0; method <= 4; ++method) {
        SCOPED_TRACE(method);
        std::string archive = "M" + std::to_string(method) + ".ARJ";
        std::string list;
        for (auto& [name, bytes] : files)
            list += " '" + name + "'";
        Arj(src, "a -y -m" + std::to_string(method) + " " + archive + list);
        // Start from an empty target, or files from the previous method could satisfy the checks
        // for this one.
        fs::remove_all(target);
        fs::create_directories(target);
        ArjResult r = ExtractArj(src / archive, target);
        ASSERT_TRUE(r) << r.message;
        EXPECT_EQ(r.files.size(), files.size());
        ExpectExtracted(files);
    }
}

// Members named like the reader's own working names extract as any other,
// over files already there.
TEST_F(ArjTest, MembersNamedLikeTheStagingFolders) {
    const std::map<std::string, std::string> files = {
        {".old", "o"}, {"members", "m"}, {"replaced", "r"}, {"0", "z"}, {"A.DBF", "a"}};
    std::vector<Member> members;
    for (auto& [name, bytes] : files) {
        members.push_back({name, bytes});
        // Each name already exists with other bytes, so a member that was skipped or not moved
        // into place would still read "before".
        WriteBytes(target / name, "before");
    }
    WriteBytes(src / "S.ARJ", WriteStored(members));
    ArjResult r = ExtractArj(src / "S.ARJ", target);
    ASSERT_TRUE(r) << r.message;
    ExpectExtracted(files);
}

TEST_F(ArjTest, VolumesInAnyCaseWithAMemberAcrossThem) {
    std::map<std::string, std::string> files = {{"MPSCOST.DBF", DbfLike(9000, 5)},
                                                {"XM_INFO.MEM", Random(300, 6)},
                                                {"MPSCLAS.DBF", DbfLike(2000, 7)}};
    for (auto& [name, bytes] : files)
        WriteBytes(src / name, bytes);
    Arj(src, "a -y -m1 -v40000 MPS0212.ARJ MPSCOST.DBF XM_INFO.MEM MPSCLAS.DBF");
    // The rest needs at least three volumes; if the data or the volume size changes, this stops
    // the test before it goes on with too few.
    ASSERT_TRUE(fs::exists(src / "MPS0212.A02"));
    // The third disk onwards sit in another folder, which the callback names,
    // with their names in lower case.
    fs::path disk3 = root.path() / "disk3";
    fs::create_directories(disk3);
    for (auto& e : fs::directory_iterator(src)) {
        std::string ext = e.path().extension().string();
        // MPS0212.A02 becomes MPS0212.a02: substr(2) keeps the digits. The first two volumes stay
        // in src, and the DBF and MEM sources do not match.
        if (ext.size() == 4 && ext[1] == 'A' && ext != ".A01" && ext != ".ARJ")
            fs::rename(e.path(), disk3 / ("MPS0212.a" + ext.substr(2)));
    }

    std::vector<std::pair<std::string, int>> asked;
    ArjOptions opt;
    // The first run answers with no folder, which counts as cancelling. The folder passed in is
    // the one where the volume was looked for.
    opt.nextVolume = [&](const std::string& name, int disk, const fs::path& folder) {
        asked.push_back({name, disk});
        EXPECT_EQ(folder, src);
        return std::optional<fs::path>(std::nullopt);
    };
    // Cancelling leaves the target as it was.
    WriteBytes(target / "MPSCOST.DBF", "old");
    ArjResult r = ExtractArj(src / "MPS0212.ARJ", target, opt);
    EXPECT_EQ(r.error, ArjError::Cancelled);
    EXPECT_FALSE(r.message.empty());
    ASSERT_EQ(asked.size(), 1u);
    // Disks are counted from 1 while extensions start with .ARJ: .ARJ is disk 1, .A01 disk 2 and
    // .A02 disk 3.
    EXPECT_EQ(asked[0], (std::pair<std::string, int>{"MPS0212.A02", 3}));
    EXPECT_EQ(Snapshot(target), (std::map<std::string, std::string>{{"MPSCOST.DBF", "old"}}));

    asked.clear();
    // The answer is a folder, not a file. The name asked for is MPS0212.A02 but the file there is
    // MPS0212.a02, so the lookup has to ignore case.
    opt.nextVolume = [&](const std::string& name, int disk, const fs::path&) {
        asked.push_back({name, disk});
        return std::optional<fs::path>(disk3);
    };
    uint64_t progressCalls = 0;
    opt.progress = [&](const std::string&, uint64_t done, uint64_t size) {
        EXPECT_LE(done, size);
        ++progressCalls;
        return true;
    };
    r = ExtractArj(src / "MPS0212.ARJ", target, opt);
    ASSERT_TRUE(r) << r.message;
    // One question is enough: any further volumes must be found in the folder already given.
    EXPECT_EQ(asked.size(), 1u);
    // More calls than the three members, so progress is reported within a member and not just once
    // for each.
    EXPECT_GT(progressCalls, 3u);
    ExpectExtracted(files);
}

TEST_F(ArjTest, ProgressCanCancel) {
    WriteBytes(src / "A.DBF", DbfLike(3000, 8));
    Arj(src, "a -y -m4 A.ARJ A.DBF");
    ArjOptions opt;
    // Returns true while nothing has been written and false at the first call with done above
    // zero, so the cancel falls in the middle of the member.
    opt.progress = [](const std::string&, uint64_t done, uint64_t) { return done == 0; };
    ArjResult r = ExtractArj(src / "A.ARJ", target, opt);
    EXPECT_EQ(r.error, ArjError::Cancelled);
    // The part already unpacked must not remain, under its own name or in a working folder.
    EXPECT_TRUE(Snapshot(target).empty());
}

TEST_F(ArjTest, HostileArchivesLeaveTheTargetUnchanged) {
    const std::string good = "good data";
    // Placed before the faulty member in the cases below. The target holds a GOOD.DBF with other
    // bytes, so moving finished members into place before the whole archive has been read would
    // show.
    Member ok{"GOOD.DBF", good};
    struct Case {
        const char* what;
        // A function rather than bytes, so each archive is built in the loop, under the trace that
        // names its case.
        std::function<std::string()> archive;
        ArjError error;
    };
    std::string declared4g;
    std::vector<Case> cases = {
        {"dot dot",
         [&] {
             return WriteStored({ok, {"..", "x"}});
         },
         ArjError::Name},
        {"slash",
         [&] {
             // Nothing is left after the separator is stripped, so there is no file name.
             return WriteStored({ok, {"/", "x"}});
         },
         ArjError::Name},
        {"backslash",
         [&] {
             return WriteStored({ok, {"DIR\\", "x"}});
         },
         ArjError::Name},
        {"control byte",
         [&] {
             return WriteStored({ok, {"A\x01.DBF", "x"}});
         },
         ArjError::Name},
        {"garbled member",
         [&] {
             Member m{"G.DBF", "x"};
             // The flag sits on the member here; the next case sets it in the main header instead.
             m.flags = kArjGarbled;
             return WriteStored({ok, m});
         },
         ArjError::Garbled},
        {"garbled archive", [&] { return WriteStored({ok}, kArjGarbled); }, ArjError::Garbled},
        {"unknown method",
         [&] {
             Member m{"M.DBF", "x"};
             m.method = 7;
             return WriteStored({ok, m});
         },
         ArjError::Method},
        {"unknown type",
         [&] {
             Member m{"T.DBF", "x"};
             m.type = 9;
             return WriteStored({ok, m});
         },
         ArjError::Type},
        {"4 GB declared",
         [&] {
             Member m{"BIG.DBF", "x"};
             m.method = 1;
             // Only the declared size is false: the header CRC is computed over it and holds, so
             // the size itself has to be refused.
             m.declared = 0xFFFFFFFFu;
             return WriteStored({ok, m});
         },
         ArjError::TooLarge},
        {"flipped data byte",
         [&] {
             std::string a = WriteStored({ok});
             // The search is case-sensitive and skips the name GOOD.DBF, landing on the data.
             // Flipping 0x20 turns "good data" into "Good data" while the header stays valid.
             a[a.find(good)] ^= 0x20;
             return a;
         },
         ArjError::Crc},
        {"flipped header byte",
         [&] {
             std::string a = WriteStored({ok});
             // The name in the header becomes HOOD.DBF, which no longer matches the header CRC.
             a[a.find("GOOD")] = 'H';
             return a;
         },
         ArjError::HeaderCrc},
        {"cut volume",
         [&] {
             std::string a = WriteStored({ok, {"B.DBF", Random(500, 9)}});
             // The last 200 bytes are the 4-byte end mark and 196 bytes of B.DBF, leaving 304 of
             // its 500.
             return a.substr(0, a.size() - 200);
         },
         ArjError::Truncated},
        {"continued without a next volume",
         [&] {
             Member m{"C.DBF", "part"};
             // The flag promises more data in a next volume, but src has no H.A01 and no
             // nextVolume callback is given.
             m.flags = kArjVolume;
             return WriteStored({ok, m});
         },
         ArjError::Volume},
        {"a continuation out of place",
         [&] {
             Member m{"C.DBF", "part"};
             // Marked as the continuation of a file at offset 10, though no earlier part of C.DBF
             // was read.
             m.flags = kArjExtFile;
             m.position = 10;
             return WriteStored({ok, m});
         },
         ArjError::Volume},
        {"not an archive", [&] { return std::string("PK\x03\x04 not arj"); }, ArjError::NotArj},
    };
    // A link in the target: the outside file it points to is never written.
    fs::path outside = root.path() / "outside.txt";
    WriteBytes(outside, "outside");
    fs::create_symlink(outside, target / "LINK.DBF");
    WriteBytes(target / "GOOD.DBF", "old");
    // Taken once, after the link and the old file are in place. Each failed extraction must leave
    // exactly this, so the cases do not affect one another.
    auto before = Snapshot(target);
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(src / "H.ARJ", c.archive());
        ArjResult r = ExtractArj(src / "H.ARJ", target);
        EXPECT_EQ(r.error, c.error);
        EXPECT_FALSE(r.message.empty());
        EXPECT_EQ(Snapshot(target), before);
        EXPECT_EQ(ReadBytes(outside), "outside");
    }
    // Paths are stripped, and a member named like the link replaces the link.
    WriteBytes(src / "H.ARJ", WriteStored({{"../../LINK.DBF", "new"}, {"a/b\\GOOD.DBF", good}}));
    ArjResult r = ExtractArj(src / "H.ARJ", target);
    ASSERT_TRUE(r) << r.message;
    EXPECT_EQ(ReadBytes(outside), "outside");
    // The link itself is replaced by a regular file; writing through it would have changed
    // outside.txt.
    EXPECT_FALSE(fs::is_symlink(target / "LINK.DBF"));
    EXPECT_EQ(Snapshot(target),
              (std::map<std::string, std::string>{{"LINK.DBF", "new"}, {"GOOD.DBF", good}}));
}

TEST(ArjNames, MemberNamesAndVolumeNames) {
    const std::string ga = vyntest::Cp949(u8"가"); // no 0x5C inside
    // A lead byte followed by 0x5C, the backslash.
    const std::string trail5c = "\x95\x5C";
    struct Case {
        std::string stored;
        // nullopt means that the stored name is refused.
        std::optional<std::string> name;
    } cases[] = {
        {"MPSCOST.DBF", "MPSCOST.DBF"},
        {"DATA/MPSCOST.DBF", "MPSCOST.DBF"},
        {"C:\\DATA\\X.DBF", "X.DBF"},
        {"DIR\\" + ga + ".DBF", vyn::Cp949ToUtf8(ga + ".DBF").text},
        // A lead byte before 0x5C is kept together (no separator), but is
        // no CP949 text, so it names no file on the disk.
        {trail5c + ".DBF", std::nullopt},
        {"DIR\\" + ga + trail5c, std::nullopt},
        // 100 syllables: 200 bytes stored, 300 on the disk: no file name.
        {[&] {
             std::string n;
             for (int k = 0; k < 100; ++k)
                 n += ga;
             return n;
         }(),
         std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"A/..", std::nullopt},
        {"A/", std::nullopt},
        {"X\x7F", std::nullopt},
        {std::string(256, 'A'), std::nullopt},
        // Bytes that name no file: a lead byte before '/' or at the end.
        {"A\x81/B", std::nullopt},
        {"MPSCOST\x81", std::nullopt},
    };
    for (auto& c : cases)
        EXPECT_EQ(ArjMemberName(c.stored), c.name) << c.stored;
    // Volume 0 is the archive itself. Later ones keep the stem and take the case of the given
    // extension: .arj with 12 gives .a12. From 100 on the third digit takes the place of the
    // letter.
    EXPECT_EQ(ArjVolumeName("MPS0212.ARJ", 0), "MPS0212.ARJ");
    EXPECT_EQ(ArjVolumeName("MPS0212.ARJ", 1), "MPS0212.A01");
    EXPECT_EQ(ArjVolumeName("mps0212.arj", 12), "mps0212.a12");
    EXPECT_EQ(ArjVolumeName("LDB9905.ARJ", 100), "LDB9905.100");
}

// Archives in VYN_ARJ_FIXTURES (else the sets made here) extract as arj does.
TEST_F(ArjTest, FixtureSetsExtractAsArjDoes) {
    fs::path dir;
    // An empty variable counts as unset. The folder should be an absolute path, because arj is run
    // from another folder and would resolve a relative one from there.
    if (const char* env = std::getenv("VYN_ARJ_FIXTURES"); env && *env) {
        dir = env;
    } else {
        dir = root.path() / "fixtures";
        fs::create_directories(dir);
        WriteBytes(dir / "A.DBF", DbfLike(4000, 10));
        WriteBytes(dir / "B.TXT", std::string(50000, 'a') + Random(2000, 11));
        Arj(dir, "a -y -m2 SET2.ARJ A.DBF B.TXT");
        // SET2 is one file; SET3 is split, so both ways of reading are compared with the tool.
        Arj(dir, "a -y -m3 -v60000 SET3.ARJ A.DBF B.TXT");
        fs::remove(dir / "A.DBF");
        fs::remove(dir / "B.TXT");
    }
    int sets = 0;
    for (auto& e : fs::directory_iterator(dir)) {
        std::string ext = e.path().extension().string();
        // Upper-cased so that .arj matches too. The cast matters because toupper is undefined for
        // negative char values.
        for (char& c : ext)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        // Later volumes are skipped here; they are read through the .ARJ file of their set.
        if (ext != ".ARJ") continue;
        ++sets;
        SCOPED_TRACE(e.path().string());
        fs::path theirs = root.path() / ("arj-" + std::to_string(sets));
        fs::path ours = root.path() / ("ours-" + std::to_string(sets));
        fs::create_directories(theirs);
        fs::create_directories(ours);
        Arj(theirs, "x -y -e '" + e.path().string() + "'");
        ArjResult r = ExtractArj(e.path(), ours);
        ASSERT_TRUE(r) << r.message;
        EXPECT_EQ(Snapshot(ours), Snapshot(theirs));
    }
    // Without this a folder holding no archives would pass with nothing compared.
    EXPECT_GT(sets, 0);
}

} // namespace
