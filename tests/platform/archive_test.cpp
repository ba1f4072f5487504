// Project archives: entry-name rules, round trips through libzip, and hostile
// archives written byte by byte that must leave the target as it was.

#include "platform/archive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/cp949.h"
#include "platform/entryname.h"
#include "platform/paths.h"
#include "platform/savetarget.h"
#include "support/filerecorder.h"
#include "support/testutil.h"

namespace vyntest {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

void Put(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string Get(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Every file below the folder with its bytes (names relative, "/" joined).
Files Snapshot(const fs::path& dir) {
    Files out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() || e.is_symlink())
            out[fs::relative(e.path(), dir).generic_string()] =
                e.is_symlink() ? "->" + fs::read_symlink(e.path()).string() : Get(e.path());
    return out;
}

// A stored (uncompressed) ZIP written by hand, so that names, sizes, CRCs
// and attributes can be anything.
struct RawEntry {
    std::string name, data;
    bool utf8 = false;
    uint32_t unixMode = 0100644;
    int64_t declaredSize = -1; // -1: the data's size
    bool badCrc = false;
};

void Le(std::string& s, uint64_t v, int n) {
    for (int i = 0; i < n; ++i)
        s += char((v >> (8 * i)) & 0xFF);
}

std::string RawZip(const std::vector<RawEntry>& entries) {
    std::string out, central;
    for (const RawEntry& e : entries) {
        uint32_t crc =
            uint32_t(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), uInt(e.data.size())));
        if (e.badCrc) crc ^= 1;
        const uint64_t size = e.declaredSize < 0 ? e.data.size() : uint64_t(e.declaredSize);
        const uint16_t flags = e.utf8 ? 0x800 : 0;
        const uint32_t offset = uint32_t(out.size());
        std::string local = "PK\3\4";
        Le(local, 20, 2), Le(local, flags, 2), Le(local, 0, 2), Le(local, 0, 4);
        Le(local, crc, 4), Le(local, size, 4), Le(local, size, 4);
        Le(local, e.name.size(), 2), Le(local, 0, 2);
        out += local + e.name + e.data;
        std::string c = "PK\1\2";
        Le(c, 0x0314, 2), Le(c, 20, 2), Le(c, flags, 2), Le(c, 0, 2), Le(c, 0, 4);
        Le(c, crc, 4), Le(c, size, 4), Le(c, size, 4);
        Le(c, e.name.size(), 2), Le(c, 0, 2), Le(c, 0, 2), Le(c, 0, 2), Le(c, 0, 2);
        Le(c, uint64_t(e.unixMode) << 16, 4), Le(c, offset, 4);
        central += c + e.name;
    }
    std::string end = "PK\5\6";
    Le(end, 0, 2), Le(end, 0, 2), Le(end, entries.size(), 2), Le(end, entries.size(), 2);
    Le(end, central.size(), 4), Le(end, out.size(), 4), Le(end, 0, 2);
    return out + central + end;
}

TEST(EntryName, SafePaths) {
    const std::vector<std::string> report = {"Report"};
    const struct {
        std::string stored;
        std::optional<std::string> want;
    } cases[] = {
        {"NCODE1.DBF", "NCODE1.DBF"},
        {"\xB3\xBB\xBF\xAA.DBF", "\xB3\xBB\xBF\xAA.DBF"}, // 내역 (CP949)
        {"\x95\\.TXT", "\x95\\.TXT"},                     // trail byte 0x5C
        {"report/A.RPT", "Report/A.RPT"},
        {"Report\\A.RPT", "Report/A.RPT"},
        {"Report/", "Report"},
        {"../x", std::nullopt},
        {"..", std::nullopt},
        {"/x", std::nullopt},
        {"\\x", std::nullopt},
        {"C:\\x", std::nullopt},
        {"C:x", std::nullopt},
        {"\\\\srv\\x", std::nullopt},
        {"Other/x", std::nullopt},
        {"Report/../x", std::nullopt},
        {"Report/sub/x", std::nullopt},
        {"a\nb", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vyn::SafeEntryPath(c.stored, report), c.want) << c.stored;
    EXPECT_EQ(vyn::SafeEntryPath("Report/A.RPT"), std::nullopt); // no folder allowed

    // The same rules on names decoded to UTF-8 (ZIP and LZH entries).
    const std::string gak = "\xEA\xB0\x81"; // 각: its last byte looks like a CP949 lead byte
    const struct {
        std::string stored;
        std::optional<std::string> want;
    } utf8[] = {
        {"\xEB\x82\xB4\xEC\x97\xAD.DBF", "\xEB\x82\xB4\xEC\x97\xAD.DBF"},
        {"Report\\" + gak, "Report/" + gak},
        {gak + "/x", std::nullopt},
        {"\xB3\xBB\xBF\xAA.DBF", std::nullopt}, // not UTF-8
        {"\xEA\xB0.DBF", std::nullopt},         // half a character
        {"../" + gak, std::nullopt},
        {std::string(255, 'A'), std::string(255, 'A')},
        {std::string(256, 'A'), std::nullopt},
    };
    for (const auto& c : utf8)
        EXPECT_EQ(vyn::SafeEntryPath(c.stored, report, vyn::NameText::Utf8), c.want) << c.stored;
}

// Stored names read as text: marked UTF-8 as they stand; unmarked ones as
// CP949 (the older versions' archives), or as UTF-8 when they are no CP949.
TEST(EntryName, StoredNamesAsUtf8) {
    const std::string naeyeokCp949 = "\xB3\xBB\xBF\xAA", naeyeok = "\xEB\x82\xB4\xEC\x97\xAD";
    const std::string rare = "\xF0\x9F\x93\x90"; // a character CP949 lacks
    const struct {
        std::string stored;
        bool marked;
        std::optional<std::string> want;
    } cases[] = {
        {"A.DBF", false, "A.DBF"},
        {naeyeok + ".DBF", true, naeyeok + ".DBF"},
        {naeyeokCp949 + ".DBF", false, naeyeok + ".DBF"},
        {"Report\\" + naeyeokCp949, false, "Report\\" + naeyeok},
        {rare + naeyeok, false, rare + naeyeok},
        {naeyeokCp949, true, std::nullopt},
        {"\x95\x5C.TXT", false, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vyn::EntryNameUtf8(c.stored, c.marked), c.want) << c.stored;
}

TEST(Archive, RoundTripKeepsBytesNamesAndTheReportFolder) {
    TempDir dir;
    const fs::path src = dir.path() / "src", dst = dir.path() / "dst";
    const std::string big(300000, 'x');
    const Files files = {{"NCODE1.DBF", std::string("\x03\x00\x01", 3) + big},
                         {"\xEB\x82\xB4\xEC\x97\xAD.FPT", "memo"},
                         {"EMPTY.DBF", ""},
                         {"Report/A.RPT", "report"}};
    std::vector<vyn::ArchiveInput> inputs;
    for (const auto& [name, bytes] : files) {
        Put(src / name, bytes);
        inputs.push_back({src / name, name});
    }
    // A report made long ago (the archive keeps times to two seconds).
    const auto madeAt = fs::last_write_time(src / "Report/A.RPT") - std::chrono::hours(24 * 400);
    fs::last_write_time(src / "Report/A.RPT", madeAt);
    const fs::path zip = dir.path() / "P.ZIP";
    ASSERT_TRUE(vyn::WriteZipArchive(zip, inputs));
    EXPECT_FALSE(fs::exists(dir.path() / ".P.ZIP.part"));
    fs::create_directories(dst);
    vyn::ExtractOptions options;
    options.allowedFolders = {"Report"};
    uint64_t last = 0;
    options.progress = [&](uint64_t done, uint64_t total) {
        EXPECT_LE(done, total);
        last = done;
        return true;
    };
    const vyn::ArchiveResult r = vyn::ExtractArchiveTo(zip, dst, options);
    ASSERT_TRUE(r) << r.message;
    EXPECT_EQ(Snapshot(dst), files);
    EXPECT_EQ(last, big.size() + 3 + 4 + 6);
    // Unpacked files keep the time they were packed with.
    const auto kept = fs::last_write_time(dst / "Report/A.RPT") - madeAt;
    EXPECT_LE(std::chrono::abs(std::chrono::duration_cast<std::chrono::seconds>(kept)).count(), 2);

    // The zip tool reads it back with the same names.
    const std::string list = dir.str() + "/list.txt";
    ASSERT_EQ(std::system(("LC_ALL=C.UTF-8 unzip -Z1 " + zip.string() + " > " + list).c_str()), 0);
    EXPECT_NE(Get(list).find("\xEB\x82\xB4\xEC\x97\xAD.FPT\n"), std::string::npos);
}

TEST(Archive, ZipToolArchivesAndUtf8NamesAreRead) {
    TempDir dir;
    Put(dir.path() / "in" / "A.DBF", "aaa");
    ASSERT_EQ(std::system(("cd " + dir.str() + "/in && zip -q ../Z.ZIP A.DBF").c_str()), 0);
    // 내역 marked UTF-8, and 집계 unmarked in CP949 as the older versions
    // wrote it (in Report, with a backslash): both land under their names.
    Put(dir.path() / "U.ZIP", RawZip({{"\xEB\x82\xB4\xEC\x97\xAD.DBF", "u", true},
                                      {"Report\\\xC1\xFD\xB0\xE8.Jib", "old"}}));
    fs::create_directories(dir.path() / "out");
    ASSERT_TRUE(vyn::ExtractArchiveTo(dir.path() / "Z.ZIP", dir.path() / "out"));
    vyn::ExtractOptions options;
    options.allowedFolders = {"Report"};
    const vyn::ArchiveResult r =
        vyn::ExtractArchiveTo(dir.path() / "U.ZIP", dir.path() / "out", options);
    ASSERT_TRUE(r) << r.message;
    const std::string jib = "Report/\xEC\xA7\x91\xEA\xB3\x84.Jib";
    EXPECT_EQ(r.files, (std::vector<std::string>{"\xEB\x82\xB4\xEC\x97\xAD.DBF", jib}));
    EXPECT_EQ(Snapshot(dir.path() / "out"),
              (Files{{"A.DBF", "aaa"}, {"\xEB\x82\xB4\xEC\x97\xAD.DBF", "u"}, {jib, "old"}}));
    EXPECT_EQ(vyn::CheckArchive(dir.path() / "U.ZIP").files,
              (std::vector<std::string>{"\xEB\x82\xB4\xEC\x97\xAD.DBF",
                                        "Report\\\xEC\xA7\x91\xEA\xB3\x84.Jib"}));
}

// Two files whose names come out the same once read: a sheet an older
// version left under its name in CP949 bytes beside the same name in UTF-8,
// the report folder spelt twice, one name twice. A pack refuses before it
// writes, an unpack before it writes, each naming both; nothing is written
// over anything, an existing archive and the target stay as they were.
TEST(Archive, NoEntryIsWrittenOverAnother) {
    TempDir dir;
    const std::string sheet = "\xEC\xA1\xB0\xEA\xB2\xBD.Jib"; // 조경.Jib, UTF-8
    const std::string sheetCp949 = Cp949(u8"조경.Jib");
    const std::string older = sheetCp949 + " (이전 버전의 CP949 이름)";
    const std::string packLead =
        "압축하면 이름이 같아지는 화일이 둘 있습니다. 하나의 이름을 바꾼 뒤 다시 하십시요.\r";
    const fs::path src = dir.path() / "src";
    const struct {
        std::vector<std::string> names;
        std::string message;
    } packs[] = {
        {{sheetCp949, sheet}, packLead + older + "\r" + sheetCp949},
        {{"Report/A.RPT", "REPORT/A.RPT"}, packLead + "Report/A.RPT\rREPORT/A.RPT"},
        {{"A.DBF", "B.DBF", "A.DBF"}, packLead + "A.DBF\rA.DBF"},
        // Neither UTF-8 nor CP949: no extraction could name it.
        {{"\xFF\xFE.DBF"},
         "화일을 압축할 수 없습니다: \xFF\xFE.DBF\r"
         "화일 이름을 읽을 수 없습니다."},
    };
    const fs::path zip = dir.path() / "P.ZIP";
    Put(zip, "the archive before");
    for (const auto& c : packs) {
        SCOPED_TRACE(c.message);
        std::vector<vyn::ArchiveInput> inputs;
        for (const std::string& name : c.names) {
            Put(src / name, "bytes of " + name);
            inputs.push_back({src / name, name});
        }
        const vyn::ArchiveResult r = vyn::WriteZipArchive(zip, inputs);
        EXPECT_EQ(r.error, vyn::ArchiveError::Name);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(Get(zip), "the archive before");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2)
            << "a part file is left";
    }

    const fs::path target = dir.path() / "target";
    Put(target / "NCODE1.DBF", "original");
    Put(target / sheet, "the sheet");
    const Files before = Snapshot(target);
    const std::string unpackLead = "압축화일에 같은 이름으로 풀리는 화일이 둘 있습니다.\r";
    const struct {
        std::vector<RawEntry> entries;
        std::string message;
        vyn::ArchiveError error = vyn::ArchiveError::Name;
    } unpacks[] = {
        {{{sheetCp949, "older"}, {sheet, "newer", true}}, unpackLead + older + "\r" + sheetCp949},
        {{{"Report/A.RPT", "a"}, {"REPORT\\A.RPT", "b"}},
         unpackLead + "Report/A.RPT\rREPORT\\A.RPT"},
        // One stored name twice: libzip reads no such archive.
        {{{"A.DBF", "a"}, {"NCODE1.DBF", "n"}, {"A.DBF", "b"}},
         "압축화일을 읽을 수 없습니다: P.ZIP",
         vyn::ArchiveError::Format},
    };
    vyn::ExtractOptions options;
    options.allowedFolders = {"Report"};
    for (const bool replaceFiles : {false, true})
        for (const auto& c : unpacks) {
            SCOPED_TRACE(c.message);
            Put(zip, RawZip(c.entries));
            options.replaceFiles = replaceFiles;
            const vyn::ArchiveResult r = vyn::ExtractArchiveTo(zip, target, options);
            EXPECT_EQ(r.error, c.error);
            EXPECT_EQ(r.message, c.message);
            EXPECT_EQ(Snapshot(target), before);
            EXPECT_EQ(std::distance(fs::directory_iterator(target), fs::directory_iterator()), 2);
        }
}

// The save check of an archive says what the pack does, at every name
// length near the folder's limit: the pack's temporaries beside the archive
// are 13 bytes longer than its name.
TEST(Archive, TheSaveCheckOfAnArchiveAgreesWithThePack) {
    TempDir dir;
    Put(dir.path() / "A.DBF", "a");
    for (size_t length = 236; length <= 255; ++length) {
        const fs::path zip = dir.path() / (std::string(length - 4, 'z') + ".ZIP");
        const std::string problem = vyn::FileWriteProblem(zip, vyn::kArchiveNameReserve);
        EXPECT_EQ(problem.empty(), length <= 249) << length;
        const vyn::ArchiveResult r = vyn::WriteZipArchive(zip, {{dir.path() / "A.DBF", "A.DBF"}});
        EXPECT_EQ(bool(r), problem.empty()) << length << " " << r.message;
    }
}

TEST(Archive, HostileArchivesChangeNothing) {
    TempDir dir;
    const fs::path target = dir.path() / "target";
    Put(target / "NCODE1.DBF", "original");
    Put(target / "Report" / "R.TXT", "kept");
    const Files before = Snapshot(target);
    const RawEntry good{"NCODE1.DBF", "replaced"};
    std::string valid = RawZip({good, {"B.DBF", "bbbbbbbbbbbbbbbb"}});
    const struct {
        const char* what;
        std::string bytes;
        vyn::ArchiveError error;
    } cases[] = {
        {"parent", RawZip({good, {"../x", "x"}}), vyn::ArchiveError::Name},
        {"absolute", RawZip({good, {"/tmp/x", "x"}}), vyn::ArchiveError::Name},
        {"drive", RawZip({good, {"C:\\x", "x"}}), vyn::ArchiveError::Name},
        {"server", RawZip({good, {"\\\\srv\\x", "x"}}), vyn::ArchiveError::Name},
        {"deep", RawZip({good, {"Report/a/x", "x"}}), vyn::ArchiveError::Name},
        {"link", RawZip({good, {"L", "/etc/passwd", false, 0120777}}), vyn::ArchiveError::Name},
        {"device", RawZip({good, {"D", "", false, 020644}}), vyn::ArchiveError::Name},
        {"beyond the disk", RawZip({good, {"H.DBF", "x", false, 0100644, int64_t(0xFFFFFFF0)}}),
         vyn::ArchiveError::Format},
        {"flipped crc", RawZip({good, {"B.DBF", "bbbb", false, 0100644, -1, true}}),
         vyn::ArchiveError::Corrupt},
        {"cut", valid.substr(0, valid.size() - 30), vyn::ArchiveError::Format},
        {"not an archive", "hello", vyn::ArchiveError::Format},
    };
    for (const auto& c : cases) {
        const fs::path zip = dir.path() / "H.ZIP";
        Put(zip, c.bytes);
        vyn::ExtractOptions options;
        options.allowedFolders = {"Report"};
        const vyn::ArchiveResult r = vyn::ExtractArchiveTo(zip, target, options);
        EXPECT_FALSE(r) << c.what;
        EXPECT_NE(r.error, vyn::ArchiveError::None) << c.what;
        EXPECT_FALSE(r.message.empty()) << c.what;
        EXPECT_EQ(Snapshot(target), before) << c.what;
        EXPECT_FALSE(fs::exists(dir.path() / "x")) << c.what;
    }
    // The limit on the declared total is checked before anything is written.
    Put(dir.path() / "V.ZIP", valid);
    vyn::ExtractOptions small;
    small.maxTotalBytes = 10;
    const vyn::ArchiveResult r = vyn::ExtractArchiveTo(dir.path() / "V.ZIP", target, small);
    EXPECT_EQ(r.error, vyn::ArchiveError::Space);
    EXPECT_EQ(Snapshot(target), before);
    // A cancel part way leaves it too.
    vyn::ExtractOptions cancel;
    cancel.progress = [](uint64_t done, uint64_t) { return done < 9; };
    EXPECT_EQ(vyn::ExtractArchiveTo(dir.path() / "V.ZIP", target, cancel).error,
              vyn::ArchiveError::Cancelled);
    EXPECT_EQ(Snapshot(target), before);
    ASSERT_TRUE(vyn::ExtractArchiveTo(dir.path() / "V.ZIP", target));
    EXPECT_EQ(Get(target / "NCODE1.DBF"), "replaced");
}

// LZH archives made by the jlha archiver, read by us and by lhasa: the same
// bytes under the same names (lhasa shows DOS names in lower case).
TEST(Archive, LzhArchivesFromTheArchiverAreRead) {
    TempDir dir;
    std::string table, memo;
    for (int i = 0; i < 4000; ++i)
        table += "A" + std::to_string(i) + "       \xC3\xB6\xB1\xD9 D13  " + std::to_string(i * 7);
    for (int i = 0; i < 20000; ++i)
        memo += char((i * 7919) % 251);
    Put(dir.path() / "in" / "NCODE1.DBF", table);
    Put(dir.path() / "in" / "NCODE1.FPT", memo);
    Put(dir.path() / "in" / "Report" / "R1.RPT", "report");
    ASSERT_EQ(std::system(("cd " + dir.str() +
                           "/in && jlha aq ../P.LZH NCODE1.DBF NCODE1.FPT Report/R1.RPT"
                           " >/dev/null 2>&1")
                              .c_str()),
              0);
    fs::create_directories(dir.path() / "ours");
    fs::create_directories(dir.path() / "lhasa");
    vyn::ExtractOptions options;
    options.allowedFolders = {"Report"};
    const vyn::ArchiveResult r =
        vyn::ExtractArchiveTo(dir.path() / "P.LZH", dir.path() / "ours", options);
    ASSERT_TRUE(r) << r.message;
    ASSERT_EQ(std::system(("cd " + dir.str() + "/lhasa && lhasa xq ../P.LZH").c_str()), 0);
    Files ours, theirs;
    for (const auto& [name, bytes] : Snapshot(dir.path() / "ours"))
        ours[vyn::UpperAscii(name)] = bytes;
    for (const auto& [name, bytes] : Snapshot(dir.path() / "lhasa"))
        theirs[vyn::UpperAscii(name)] = bytes;
    EXPECT_EQ(ours, theirs);
    EXPECT_EQ(ours,
              (Files{{"NCODE1.DBF", table}, {"NCODE1.FPT", memo}, {"REPORT/R1.RPT", "report"}}));
}

// A stored (-lh0-) level-0 LZH member written by hand.
std::string RawLzh(const std::string& name, const std::string& data, bool badCrc = false) {
    uint16_t crc = 0;
    for (unsigned char c : data) {
        crc ^= c;
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    if (badCrc) crc ^= 1;
    std::string h = "-lh0-";
    Le(h, data.size(), 4), Le(h, data.size(), 4), Le(h, 0x5A210000, 4);
    h += char(0x20), h += char(0), h += char(name.size());
    h += name;
    Le(h, crc, 2);
    unsigned sum = 0;
    for (unsigned char c : h)
        sum += c;
    return std::string(1, char(h.size())) + char(sum & 0xFF) + h + data;
}

TEST(Archive, HostileLzhArchivesChangeNothing) {
    TempDir dir;
    const fs::path target = dir.path() / "target";
    Put(target / "NCODE1.DBF", "original");
    const Files before = Snapshot(target);
    const std::string good = RawLzh("NCODE1.DBF", "replaced");
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"parent", good + RawLzh("..\\x", "x") + '\0'},
        {"absolute", good + RawLzh("/tmp/x", "x") + '\0'},
        {"drive", good + RawLzh("C:x", "x") + '\0'},
        {"flipped crc", good + RawLzh("B.DBF", "bbbb", true) + '\0'},
        {"cut", (good + RawLzh("B.DBF", "bbbbbbbb")).substr(0, good.size() + 20)},
    };
    for (const auto& c : cases) {
        Put(dir.path() / "H.LZH", c.bytes);
        const vyn::ArchiveResult r = vyn::ExtractArchiveTo(dir.path() / "H.LZH", target);
        EXPECT_FALSE(r) << c.what;
        EXPECT_FALSE(r.message.empty()) << c.what;
        EXPECT_EQ(Snapshot(target), before) << c.what;
        EXPECT_FALSE(fs::exists(dir.path() / "x")) << c.what;
    }
    Put(dir.path() / "G.LZH", good + '\0');
    ASSERT_TRUE(vyn::ExtractArchiveTo(dir.path() / "G.LZH", target));
    EXPECT_EQ(Get(target / "NCODE1.DBF"), "replaced");
}

// An LZH archive of the older versions names its files in CP949: they land
// under their Hangul names.
TEST(Archive, AnOldLzhArchiveKeepsItsHangulNames) {
    TempDir dir;
    Put(dir.path() / "VYN3.LZH",
        RawLzh("\xC1\xFD\xB0\xE8.Jib", "old") + RawLzh("\xB3\xBB\xBF\xAA 2.DBF", "table") + '\0');
    fs::create_directories(dir.path() / "out");
    const vyn::ArchiveResult r = vyn::ExtractArchiveTo(dir.path() / "VYN3.LZH", dir.path() / "out");
    ASSERT_TRUE(r) << r.message;
    EXPECT_EQ(Snapshot(dir.path() / "out"), (Files{{"\xEC\xA7\x91\xEA\xB3\x84.Jib", "old"},
                                                   {"\xEB\x82\xB4\xEC\x97\xAD 2.DBF", "table"}}));
}

// Names in a folder, hidden ones included.
std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// A file to pack that cannot be read (missing, a folder or a pipe in its
// place, which fails for root too and never waits for a writer): the pack
// fails naming it and the reason, and the old archive stays.
TEST(Archive, AnUnreadableFileIsNamedAndTheOldArchiveKept) {
    TempDir dir;
    Put(dir.path() / "A.DBF", "a");
    const fs::path zip = dir.path() / "OUT.ZIP";
    ASSERT_TRUE(vyn::WriteZipArchive(zip, {{dir.path() / "A.DBF", "A.DBF"}}));
    const std::string old = Get(zip);
    fs::create_directories(dir.path() / "folder");
    ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
    const struct {
        const char* source;
        std::u8string name;
        std::u8string reason;
        int systemError;
    } cases[] = {
        {"missing", u8"조경집계1.Jib", u8"화일이 없습니다.", ENOENT},
        {"folder", u8"보고서 1.DBF", u8"화일이 아니라 폴더입니다.", EISDIR},
        {"pipe", u8"내역.FPT", u8"일반 화일이 아닙니다.", 0},
    };
    for (const auto& c : cases) {
        const std::string name(c.name.begin(), c.name.end());
        const vyn::ArchiveResult r = vyn::WriteZipArchive(
            zip, {{dir.path() / "A.DBF", "A.DBF"}, {dir.path() / c.source, name}});
        EXPECT_EQ(r.error, vyn::ArchiveError::Open) << c.source;
        EXPECT_EQ(r.systemError, c.systemError) << c.source;
        EXPECT_EQ(r.message, "화일을 읽을 수 없습니다: " + Cp949(c.name.c_str()) + "\r" +
                                 Cp949(c.reason.c_str()))
            << c.source;
        EXPECT_EQ(Get(zip), old);
        EXPECT_EQ(Names(dir.path()),
                  (std::vector<std::string>{"A.DBF", "OUT.ZIP", "folder", "pipe"}));
    }
}

// Writes that fail as a full disk, a full quota or a broken disk would, and
// a sync that fails: the pack says which, and the old archive stays.
TEST(Archive, AFullDiskIsReportedAsSuch) {
    TempDir dir;
    Put(dir.path() / "in" / "A.DBF", std::string(200000, 'a'));
    const fs::path zip = dir.path() / "out" / "P.ZIP";
    fs::create_directories(zip.parent_path());
    ASSERT_TRUE(vyn::WriteZipArchive(zip, {{dir.path() / "in" / "A.DBF", "A.DBF"}}));
    const std::string old = Get(zip);
    const std::string ioError = "압축화일을 쓸 수 없습니다: " + vyn::PathText(zip) +
                                "\r디스크를 읽고 쓰는 중에 입출력 오류가 났습니다.";
    const struct {
        FileCall::Kind kind;
        int error;
        vyn::ArchiveError want;
        std::string message;
    } cases[] = {
        {FileCall::Write, ENOSPC, vyn::ArchiveError::Space, "Disk의 용량이 부족합니다."},
        {FileCall::Write, EDQUOT, vyn::ArchiveError::Space, "Disk의 용량이 부족합니다."},
        {FileCall::Write, EIO, vyn::ArchiveError::Write, ioError},
        {FileCall::Sync, ENOSPC, vyn::ArchiveError::Space, "Disk의 용량이 부족합니다."},
        {FileCall::Sync, EIO, vyn::ArchiveError::Write, ioError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const FileRecord rec = RecordFileOps(
            zip.parent_path(),
            [&] {
                const vyn::ArchiveResult r =
                    vyn::WriteZipArchive(zip, {{dir.path() / "in" / "A.DBF", "A.DBF"},
                                               {dir.path() / "in" / "A.DBF", "B.DBF"}});
                return r.error == c.want && r.message == c.message && r.systemError == c.error;
            },
            {{c.kind, 1, c.error}});
        EXPECT_EQ(rec.faultsInjected, 1);
        EXPECT_EQ(rec.exitCode, 0);
        EXPECT_EQ(Get(zip), old);
        EXPECT_EQ(Names(zip.parent_path()), std::vector<std::string>{"P.ZIP"});
    }
    // Extraction: the target keeps what it held.
    const fs::path target = dir.path() / "target";
    Put(target / "A.DBF", "original");
    const FileRecord rec = RecordFileOps(
        target,
        [&] { return vyn::ExtractArchiveTo(zip, target).error == vyn::ArchiveError::Space; },
        {{FileCall::Write, 1, ENOSPC}});
    EXPECT_EQ(rec.exitCode, 0);
    EXPECT_EQ(Snapshot(target), (Files{{"A.DBF", "original"}}));
    EXPECT_EQ(Names(target), std::vector<std::string>{"A.DBF"});
}

// Every rename of the move fails in turn: what was replaced comes back and
// nothing is left over; past the last one the extraction goes through.
TEST(Archive, AMoveThatFailsPartWayPutsBackWhatItReplaced) {
    TempDir dir;
    const fs::path target = dir.path() / "target";
    Put(target / "A.DBF", "old a");
    Put(target / "B.DBF", "old b");
    Put(target / "Report" / "R.RPT", "old report");
    Put(target / "KEEP.TXT", "not in the archive");
    const Files before = Snapshot(target);
    const fs::path zip = dir.path() / "P.ZIP";
    Put(zip, RawZip({{"A.DBF", "new a"},
                     {"B.DBF", "new b"},
                     {"C.DBF", "new c"},
                     {"Report/R.RPT", "new report"},
                     {"Report/S.RPT", "new s"}}));
    vyn::ExtractOptions options;
    options.allowedFolders = {"Report"};
    int failures = 0;
    for (int nth = 1;; ++nth) {
        SCOPED_TRACE(nth);
        const FileRecord rec =
            RecordFileOps(target, [&] { return bool(vyn::ExtractArchiveTo(zip, target, options)); },
                          {{FileCall::Rename, nth, EIO}});
        if (rec.exitCode == 0) {
            EXPECT_EQ(rec.faultsInjected, 0);
            break;
        }
        ++failures;
        ASSERT_LT(nth, 30);
        EXPECT_EQ(Snapshot(target), before);
        EXPECT_EQ(Names(target),
                  (std::vector<std::string>{"A.DBF", "B.DBF", "KEEP.TXT", "Report"}));
    }
    EXPECT_GE(failures, 8); // the journal, three put aside, five moved in
    EXPECT_EQ(Snapshot(target), (Files{{"A.DBF", "new a"},
                                       {"B.DBF", "new b"},
                                       {"C.DBF", "new c"},
                                       {"KEEP.TXT", "not in the archive"},
                                       {"Report/R.RPT", "new report"},
                                       {"Report/S.RPT", "new s"}}));
    // Replacing the folder's files: those the archive lacks go with the move.
    options.replaceFiles = true;
    ASSERT_TRUE(vyn::ExtractArchiveTo(zip, target, options));
    EXPECT_FALSE(fs::exists(target / "KEEP.TXT"));
    // A check of the staged files that refuses leaves the folder.
    Put(target / "KEEP.TXT", "again");
    const Files now = Snapshot(target);
    options.accept = [](const fs::path& staged) { return !fs::exists(staged / "C.DBF"); };
    EXPECT_EQ(vyn::ExtractArchiveTo(zip, target, options).error, vyn::ArchiveError::Refused);
    EXPECT_EQ(Snapshot(target), now);
}

// A pack in progress holds its part folder: the leftover sweep of a project
// open and a second pack to the same name in another process leave it alone
// (the second fails, "in use"), and the first finishes whole. Once it is
// killed, the sweep removes its folder.
TEST(Archive, ALivePacksPartIsNeverTakenFromIt) {
    TempDir dir;
    std::string big;
    for (uint32_t x = 1; big.size() < (4u << 20); x = x * 1103515245u + 12345u)
        big += char(x >> 24);
    Put(dir.path() / "src" / "BIG.DBF", big);
    Put(dir.path() / "src" / "A.DBF", "a");
    const fs::path trash = dir.path() / "DUMMY";
    fs::create_directories(trash);
    const fs::path zip = trash / "P.ZIP";
    for (const bool live : {true, false}) {
        SCOPED_TRACE(live ? "a live pack" : "a killed pack");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            bool stopped = false;
            const vyn::ArchiveResult r = vyn::WriteZipArchive(
                zip, {{dir.path() / "src" / "BIG.DBF", "BIG.DBF"}},
                [&](uint64_t done, uint64_t) {
                    if (!stopped && done > 0) {
                        stopped = true;
                        ::raise(SIGSTOP);
                    }
                    return true;
                });
            _exit(r ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
        ASSERT_TRUE(WIFSTOPPED(status));
        if (!live) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
        vyn::RemoveArchiveLeftovers(trash);
        if (!live) {
            EXPECT_TRUE(fs::is_empty(trash)) << "the killed pack's part is left";
            continue;
        }
        EXPECT_FALSE(fs::is_empty(trash)) << "the live pack's part was removed";
        const vyn::ArchiveResult second =
            vyn::WriteZipArchive(zip, {{dir.path() / "src" / "A.DBF", "A.DBF"}});
        EXPECT_EQ(second.error, vyn::ArchiveError::Write);
        EXPECT_EQ(second.reason, "다른 프로그램이 그 화일을 쓰고 있습니다.");
        ::kill(child, SIGCONT);
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the live pack failed";
        const vyn::ArchiveResult check = vyn::CheckArchive(zip);
        EXPECT_TRUE(check);
        EXPECT_EQ(check.files, std::vector<std::string>{"BIG.DBF"});
        EXPECT_EQ(Names(trash), std::vector<std::string>{"P.ZIP"});
        fs::remove(zip);
    }
}

// What killed runs leave: the writer's part files beside the archive, and
// staging folders in an extraction's target.
TEST(Archive, LeftoversOfKilledRunsAreRemoved) {
    TempDir dir;
    Put(dir.path() / "A.DBF", "a");
    const std::vector<std::string> leftovers = {".P.ZIP.part", ".P.ZIP.part.Ab3xYz", ".Q.ZIP.part",
                                                ".q.zip.part.000000"};
    const std::vector<std::string> kept = {".P.ZIP.partial", ".X.DBF.part", "P.ZIP.part",
                                           ".P.ZIP.part.toolong"};
    const fs::path trash = dir.path() / "DUMMY";
    for (const auto& n : leftovers)
        Put(trash / n, "x");
    for (const auto& n : kept)
        Put(trash / n, "x");
    ASSERT_TRUE(vyn::WriteZipArchive(trash / "P.ZIP", {{dir.path() / "A.DBF", "A.DBF"}}));
    EXPECT_FALSE(fs::exists(trash / ".P.ZIP.part"));
    EXPECT_FALSE(fs::exists(trash / ".P.ZIP.part.Ab3xYz"));
    EXPECT_TRUE(fs::exists(trash / ".Q.ZIP.part"));
    vyn::RemoveArchiveLeftovers(trash);
    std::vector<std::string> want = kept;
    want.push_back("P.ZIP");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(Names(trash), want);

    const fs::path target = dir.path() / "target";
    Put(target / "A.DBF", "a");
    Put(target / ".vyn-unpack-a1b2c3" / "new" / "A.DBF", "half");
    Put(target / ".vyn-unpack-d4e5f6" / "new" / "B.DBF", "half");
    vyn::RecoverInterruptedExtraction(target);
    EXPECT_EQ(Names(target), std::vector<std::string>{"A.DBF"});
    EXPECT_EQ(Get(target / "A.DBF"), "a");
}

// Two runs at one folder: the staging folder of a live extraction (held by
// another open of it, as another process holds it) is never taken by the
// other run's recovery; a leftover nobody holds goes.
TEST(Archive, ARecoveryLeavesALiveExtractionAlone) {
    TempDir dir;
    const fs::path target = dir.path() / u8"대상";
    const fs::path held = target / ".vyn-unpack-Live01", left = target / ".vyn-unpack-Dead02";
    for (const fs::path& d : {held, left})
        Put(d / "new" / "A.DBF", "half");
    vyntest::DirHeldElsewhere other(held);
    ASSERT_TRUE(other.Held());
    vyn::RecoverInterruptedExtraction(target);
    EXPECT_EQ(Get(held / "new" / "A.DBF"), "half");
    EXPECT_FALSE(fs::exists(left));
    other.LetGo();
    vyn::RecoverInterruptedExtraction(target);
    EXPECT_FALSE(fs::exists(held));

    // An extraction under way while another run meets the folder.
    Put(dir.path() / "src" / "A.DBF", std::string(1 << 16, 'a'));
    Put(dir.path() / "src" / "B.DBF", "b");
    const fs::path zip = dir.path() / "P.ZIP";
    ASSERT_TRUE(vyn::WriteZipArchive(
        zip, {{dir.path() / "src" / "A.DBF", "A.DBF"}, {dir.path() / "src" / "B.DBF", "B.DBF"}}));
    vyn::ExtractOptions options;
    int met = 0;
    options.progress = [&](uint64_t, uint64_t) {
        if (met++ == 0) {
            vyn::RecoverInterruptedExtraction(target);
            EXPECT_EQ(Names(target).size(), 1u) << "the live staging folder went";
        }
        return true;
    };
    const vyn::ArchiveResult r = vyn::ExtractArchiveTo(zip, target, options);
    ASSERT_TRUE(r) << r.message;
    EXPECT_GT(met, 0);
    EXPECT_EQ(Names(target), (std::vector<std::string>{"A.DBF", "B.DBF"}));
    EXPECT_EQ(Get(target / "A.DBF"), std::string(1 << 16, 'a'));
}

} // namespace
} // namespace vyntest
