// Whole-project archives on projects made by the table creators: pack in
// place and unpack, deletion into the trash and restore, the partial
// deletion, and the refusals that must leave everything as it was.

#include "core/openproject.h"
#include "projects/projarchive.h"
#include "projects/projcopy.h"
#include "projects/projectadd.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <tuple>
#include <zip.h>

#include "platform/cp949.h"
#include "projects_fixture.h"
#include "runfailures.h"
#include "support/filerecorder.h"

namespace vyntest {
namespace {

using Files = std::map<std::string, std::string>;

std::string Get(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
void Put(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}
// Files below the folder (relative, "/" joined) with their bytes; indexes
// left out unless asked for.
Files Snapshot(const fs::path& dir, bool indexes = false) {
    Files out;
    if (!fs::exists(dir)) return out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        const std::string ext = vyn::UpperAscii(e.path().extension().string());
        if (!indexes && (ext == ".CDX" || ext == ".IDX")) continue;
        out[fs::relative(e.path(), dir).generic_string()] = Get(e.path());
    }
    return out;
}

class ProjArchiveTest : public ProjectsTest {
public:
    fs::path Data(const std::string& name) { return home.path() / "DATA" / name; }
    // A project with a register row, a tree row, PROJINFO.INI and a report.
    fs::path Project(const std::string& code) {
        AddProject(code);
        AddTreeRow("default1", 10, code);
        Put(Data(code) / "PROJINFO.INI", "[PROJINFO]\r\nCODE=" + code + "\r\n");
        Put(Data(code) / "Report" / "R1.RPT", "report of " + code);
        return Data(code);
    }
    bool HasRow(const std::string& code) {
        for (const std::string& r : RegisterRows())
            if (r.rfind(code + "|", 0) == 0) return true;
        for (const std::string& r : TreeRows())
            if (r.size() >= code.size() && r.substr(r.size() - code.size()) == code) return true;
        return false;
    }
};

TEST_F(ProjArchiveTest, PackInPlaceThenUnpackGivesTheTablesBack) {
    const fs::path dir = Project("P1");
    const Files before = Snapshot(dir);
    ASSERT_TRUE(vyn::CompressRun(vyn::PackMode::InPlace, dir, "P1"));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"PROJINFO.INI", "VYN4.ZIP"}));
    EXPECT_TRUE(vyn::HoldsPackedArchive(dir));
    EXPECT_EQ(msgs.texts().back(), "프로젝트 압축/보관 작업이 끝났습니다.");

    ASSERT_TRUE(vyn::UnCompressRun(dir));
    EXPECT_EQ(Snapshot(dir), before);
    EXPECT_FALSE(vyn::HoldsPackedArchive(dir));
    EXPECT_EQ(vyn::ProjectDataVersion(dir.string()), "4");
}

TEST_F(ProjArchiveTest, PackCopyRefusalsLeaveEverything) {
    const fs::path dir = Project("P1");
    Put(home.path() / "OLD.ZIP", "old");
    const fs::path hangul = home.path() / fs::path(u8"공사 자료");
    Put(hangul / "OLD.ZIP", "old");
    const struct {
        const char* what;
        fs::path chosen;
        std::vector<vyn::MsgButton> answers;
        std::string message;
    } cases[] = {
        {"own folder", dir / "P1.ZIP", {}, "동일한 프로젝트 경로에는 압축복사를 할 수 없습니다."},
        {"existing, No",
         home.path() / "OLD.ZIP",
         {vyn::MsgButton::No},
         "화일이 존재합니다. 덮어씌우겠습니까? :" + (home.path() / "OLD.ZIP").string()},
        {"existing in a Hangul folder, No",
         hangul / "OLD.ZIP",
         {vyn::MsgButton::No},
         "화일이 존재합니다. 덮어씌우겠습니까? :" + home.path().string() + "/" +
             Cp949(u8"공사 자료") + "/OLD.ZIP"},
        // 250 bytes: the pack's folder beside it would pass 255.
        {"a name too long for the pack's folder",
         home.path() / (std::string(246, 'L') + ".ZIP"),
         {},
         "압축 화일을 저장할 수 없습니다.\r" + home.path().string() + "/" + std::string(246, 'L') +
             ".ZIP\r화일 이름이나 경로가 너무 깁니다.\r다른 곳을 선택해 주십시요."},
    };
    const Files before = Snapshot(home.path(), true);
    for (const auto& c : cases) {
        vyn::ScriptedMessages m;
        m.QueuePath(c.chosen);
        for (auto a : c.answers)
            m.QueueAnswer(a);
        EXPECT_FALSE(vyn::CompressRun(vyn::PackMode::Copy, dir, "P1")) << c.what;
        ASSERT_FALSE(m.texts().empty()) << c.what;
        EXPECT_EQ(m.texts().front(), c.message) << c.what;
        EXPECT_EQ(Snapshot(home.path(), true), before) << c.what;
    }
    const Files project = Snapshot(dir, true);
    vyn::ScriptedMessages m;
    m.QueuePath(home.path() / "OLD.ZIP");
    m.QueueAnswer(vyn::MsgButton::Yes);
    ASSERT_TRUE(vyn::CompressRun(vyn::PackMode::Copy, dir, "P1"));
    EXPECT_EQ(Snapshot(dir, true), project); // the project stays as it is
    const fs::path out = home.path() / "OUT";
    fs::create_directories(out);
    ASSERT_TRUE(vyn::ExtractArchiveTo(home.path() / "OLD.ZIP", out));
    Files want = Snapshot(dir);
    want.erase("Report/R1.RPT"); // a copy holds the folder's own files only
    EXPECT_EQ(Snapshot(out), want);
}

// A name typed without ".ZIP" gets it, so the archive is one the *.ZIP
// chooser lists and the restore reads; a trailing dot or blank is not kept
// before it, and ".ZIP" alone is refused with a message, nothing written.
TEST_F(ProjArchiveTest, PackCopyNamesEndInZip) {
    const fs::path dir = Project("P1");
    const struct {
        const char* typed;
        const char* written; // "" refused
    } cases[] = {
        {"backup", "backup.ZIP"},
        {"memo.", "memo.ZIP"},
        {"blank ", "blank.ZIP"},
        {"kept.zip", "kept.zip"},
        {"v2.1", "v2.1.ZIP"},
        {".ZIP", ""},
        {".zip", ""},
        {" . ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const Files before = Snapshot(home.path(), true);
        vyn::ScriptedMessages m;
        m.QueuePath(home.path() / c.typed);
        const bool made = vyn::CompressRun(vyn::PackMode::Copy, dir, "P1");
        if (!*c.written) {
            EXPECT_FALSE(made); // the chooser again, cancelled
            ASSERT_EQ(m.chosen().size(), 2u);
            ASSERT_FALSE(m.texts().empty());
            EXPECT_EQ(m.texts().front(),
                      "화일 이름이 없습니다.\r확장자(.ZIP) 앞에 화일 이름을 입력하십시오.");
            EXPECT_EQ(Snapshot(home.path(), true), before);
            continue;
        }
        ASSERT_TRUE(made) << (m.texts().empty() ? "" : m.texts().back());
        const fs::path archive = home.path() / c.written;
        ASSERT_TRUE(fs::exists(archive));
        EXPECT_FALSE(fs::exists(home.path() / c.typed) && std::string(c.typed) != c.written);
        const fs::path out = home.path() / ("OUT_" + std::string(c.written));
        fs::create_directories(out);
        EXPECT_TRUE(vyn::ExtractArchiveTo(archive, out));
    }
}

// A copy under a Hangul name in a Hangul folder: a write that fails (the disk
// full, a broken disk) names the path and the real reason and offers the
// chooser again, in the same folder; the second try makes the archive.
TEST_F(ProjArchiveTest, PackCopyUnderAHangulNameAsksAgainAfterAFailedWrite) {
    const fs::path dir = Project("P1");
    const fs::path hangul = home.path() / fs::path(u8"공사 자료");
    fs::create_directories(hangul);
    const fs::path chosen = hangul / fs::path(u8"조경 사본.ZIP");
    const struct {
        int error;
        std::u8string reason;
    } cases[] = {
        {ENOSPC, u8"디스크에 빈 공간이 없습니다."},
        {EIO, u8"디스크를 읽고 쓰는 중에 입출력 오류가 났습니다."},
    };
    for (const auto& c : cases) {
        fs::remove(chosen);
        std::string shown;
        const FileRecord rec =
            RecordFileOps(hangul,
                          [&] {
                              vyn::ScriptedMessages m;
                              m.QueuePath(chosen);
                              m.QueuePath(chosen);
                              const bool made = vyn::CompressRun(vyn::PackMode::Copy, dir, "P1");
                              const std::vector<std::string> texts = m.texts();
                              return made && m.chosen().size() == 2 &&
                                     m.chosen()[1].folder == hangul && !texts.empty() &&
                                     texts[0] == "압축 화일을 저장할 수 없습니다.\r" +
                                                     vyn::PathText(chosen) + "\r" +
                                                     Cp949(c.reason.c_str());
                          },
                          {{FileCall::Write, 1, c.error}});
        EXPECT_EQ(rec.faultsInjected, 1) << c.error;
        EXPECT_EQ(rec.exitCode, 0) << c.error;
        fs::remove_all(home.path() / "OUT");
        fs::create_directories(home.path() / "OUT");
        EXPECT_TRUE(vyn::ExtractArchiveTo(chosen, home.path() / "OUT")) << c.error;
    }
}

// Files named in Hangul (a sheet saved from the cost-summary builder, a
// report table with its memo, a name mixing Hangul, ASCII and spaces, a long
// one) go through every pack with their names and bytes whole: a copy, a
// pack in place and its unpack, the trash and its restore; each archive
// passes the check and unzip lists the same names.
TEST_F(ProjArchiveTest, HangulNamesGoThroughEveryPackWhole) {
    const fs::path dir = Project("P1");
    const auto utf8 = [](const std::u8string& s) { return std::string(s.begin(), s.end()); };
    std::u8string longName;
    for (int i = 0; i < 80; ++i)
        longName += u8"가";
    const std::vector<std::string> own = {
        utf8(u8"조경집계1.Jib"), utf8(u8"내역 Sheet 2 (최종).DBF"), utf8(longName + u8".Jib")};
    const std::vector<std::string> report = {"Report/" + utf8(u8"보고서.DBF"),
                                             "Report/" + utf8(u8"보고서.FPT")};
    for (const auto& list : {own, report})
        for (const std::string& name : list)
            Put(dir / name, "bytes of " + name);
    const Files tables = Snapshot(dir);
    // The names an archive holds: by the program's check and by unzip.
    const auto listed = [&](const fs::path& zip, std::vector<std::string>& byUnzip) {
        const std::string out = (home.path() / "list.txt").string();
        EXPECT_EQ(std::system(("LC_ALL=C.UTF-8 unzip -Z1 '" + zip.string() + "' > " + out).c_str()),
                  0);
        std::istringstream lines(Get(out));
        byUnzip.clear();
        for (std::string line; std::getline(lines, line);)
            byUnzip.push_back(line);
        const vyn::ArchiveResult check = vyn::CheckArchive(zip);
        EXPECT_TRUE(check) << check.message;
        return check.files;
    };
    const auto contains = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };

    // A copy: the folder's own files.
    const fs::path copy = home.path() / "OUT" / fs::path(u8"조경 사본.ZIP");
    fs::create_directories(copy.parent_path());
    {
        vyn::ScriptedMessages m;
        m.QueuePath(copy);
        ASSERT_TRUE(vyn::CompressRun(vyn::PackMode::Copy, dir, "P1")) << m.texts().back();
    }
    std::vector<std::string> byUnzip;
    const std::vector<std::string> checked = listed(copy, byUnzip);
    EXPECT_EQ(checked, byUnzip);
    for (const std::string& name : own)
        EXPECT_TRUE(contains(checked, name)) << name;
    const fs::path out = home.path() / "OUT" / "x";
    fs::create_directories(out);
    ASSERT_TRUE(vyn::ExtractArchiveTo(copy, out));
    Files want = Snapshot(dir);
    for (const std::string& name : report)
        want.erase(name);
    want.erase("Report/R1.RPT");
    EXPECT_EQ(Snapshot(out), want);

    // In place, then unpacked.
    ASSERT_TRUE(vyn::CompressRun(vyn::PackMode::InPlace, dir, "P1")) << msgs.texts().back();
    EXPECT_FALSE(fs::exists(dir / own[0]));
    EXPECT_EQ(listed(dir / "VYN4.ZIP", byUnzip), byUnzip);
    ASSERT_TRUE(vyn::UnCompressRun(dir)) << msgs.texts().back();
    EXPECT_EQ(Snapshot(dir), tables); // the indexes are made again at the open

    // The trash holds Report too; the restore gives every file back.
    const Files deleted = Snapshot(dir, true);
    ASSERT_TRUE(vyn::DelAll("P1", dir)) << msgs.texts().back();
    const std::vector<std::string> trash = listed(vyn::TrashEntryPath("P1"), byUnzip);
    EXPECT_EQ(trash, byUnzip);
    for (const std::string& name : report)
        EXPECT_TRUE(contains(trash, name)) << name;
    const fs::path back = Data("BACK");
    ASSERT_TRUE(vyn::ExtractIntoProject(vyn::TrashEntryPath("P1").string(), back))
        << msgs.texts().back();
    EXPECT_EQ(Snapshot(back, true), deleted);
}

// A sheet an older version left under its name in CP949 bytes, and the same
// name saved since in UTF-8: a pack in place, a deletion into the trash and
// a pack copy refuse, naming both, and remove or write nothing; an archive
// that already holds both (as packs used to make it) is not unpacked in
// place nor restored over the folder, and stays.
TEST_F(ProjArchiveTest, TwoFilesOfOneNameAreNeverPackedOrUnpackedOverEachOther) {
    const fs::path dir = Project("P1");
    const std::string sheet =
        "\xEC\xA1\xB0\xEA\xB2\xBD\xEC\xA7\x91\xEA\xB3\x84\x31.Jib"; // 조경집계1
    const std::string sheetCp949 = Cp949(u8"조경집계1.Jib");
    Put(dir / sheetCp949, "the sheet as the older version left it");
    Put(dir / sheet, "the sheet saved since");
    const std::string both = "압축하면 이름이 같아지는 화일이 둘 있습니다. 하나의 이름을 바꾼 뒤 "
                             "다시 하십시요.\r" +
                             sheetCp949 + " (이전 버전의 CP949 이름)\r" + sheetCp949;
    const Files before = Snapshot(home.path(), true);

    EXPECT_FALSE(vyn::CompressRun(vyn::PackMode::InPlace, dir, "P1"));
    EXPECT_TRUE(msgs.texts().back().ends_with("\n" + both)) << msgs.texts().back();
    EXPECT_EQ(Snapshot(home.path(), true), before);

    EXPECT_FALSE(vyn::DelAll("P1", dir));
    EXPECT_EQ(msgs.texts().back(), "프로젝트를 삭제하는데 오류가 발생했습니다.\n" + both);
    EXPECT_EQ(Snapshot(home.path(), true), before);
    EXPECT_TRUE(HasRow("P1"));

    {
        vyn::ScriptedMessages m;
        m.QueuePath(home.path() / "P1.ZIP");
        EXPECT_FALSE(vyn::CompressRun(vyn::PackMode::Copy, dir, "P1"));
        EXPECT_EQ(m.chosen().size(), 1u) << "another place would not help";
        ASSERT_FALSE(m.texts().empty());
        EXPECT_EQ(m.texts().back(), "압축 화일을 저장할 수 없습니다.\r" + both);
        EXPECT_EQ(Snapshot(home.path(), true), before);
    }

    // Both in one archive, as the older packs wrote them.
    const auto oldPack = [&](const fs::path& zip) {
        int err = 0;
        zip_t* za = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        ASSERT_TRUE(za);
        for (const auto& [name, bytes, flags] :
             {std::tuple{sheetCp949, std::string("older"), zip_flags_t(ZIP_FL_ENC_GUESS)},
              std::tuple{sheet, std::string("newer"), zip_flags_t(ZIP_FL_ENC_UTF_8)}}) {
            char* data = static_cast<char*>(std::malloc(bytes.size()));
            std::memcpy(data, bytes.data(), bytes.size());
            zip_source_t* src = zip_source_buffer(za, data, bytes.size(), 1);
            ASSERT_GE(zip_file_add(za, name.c_str(), src, flags), 0);
        }
        ASSERT_EQ(zip_close(za), 0);
    };
    oldPack(dir / "VYN4.ZIP");
    const Files packed = Snapshot(home.path(), true);
    EXPECT_FALSE(vyn::UnCompressRun(dir));
    EXPECT_TRUE(
        msgs.texts().back().ends_with("압축화일에 같은 이름으로 풀리는 화일이 둘 있습니다.\r" +
                                      sheetCp949 + " (이전 버전의 CP949 이름)\r" + sheetCp949))
        << msgs.texts().back();
    EXPECT_EQ(Snapshot(home.path(), true), packed);
    oldPack(vyn::TrashEntryPath("P1"));
    const Files trashed = Snapshot(home.path(), true);
    EXPECT_FALSE(vyn::ExtractIntoProject(vyn::TrashEntryPath("P1").string(), dir));
    EXPECT_EQ(Snapshot(home.path(), true), trashed);
}

TEST_F(ProjArchiveTest, DeleteAllGoesToTheTrashAndRestoresWhole) {
    const fs::path dir = Project("P2");
    Put(vyn::TrashEntryPath("P2"), "an older entry");
    const Files before = Snapshot(dir, true);
    ASSERT_TRUE(vyn::DelAll("P2", dir));
    EXPECT_FALSE(fs::exists(dir));
    EXPECT_FALSE(HasRow("P2"));
    EXPECT_EQ(msgs.texts().back(), "프로젝트가 삭제되었습니다.");

    const auto entries = vyn::ReadTrashEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].code, "P2");
    EXPECT_EQ(entries[0].line.substr(0, 13), "P2           ");
    EXPECT_GT(entries[0].line.size(), 13u); // the date

    const fs::path back = Data("BACK");
    ASSERT_TRUE(vyn::ExtractIntoProject(vyn::TrashEntryPath("P2").string(), back));
    EXPECT_EQ(Snapshot(back, true), before); // tables, indexes and Report/
    ASSERT_TRUE(vyn::DeleteTrashEntry("P2"));
    EXPECT_TRUE(vyn::ReadTrashEntries().empty());
}

TEST_F(ProjArchiveTest, RefusedDeletionsAndRestoresChangeNothing) {
    const fs::path dir = Project("P3");
    const Files before = Snapshot(dir, true);
    // The trash entry cannot be written: nothing is removed.
    fs::create_directories(vyn::TrashEntryPath("P3") / "busy");
    EXPECT_FALSE(vyn::DelAll("P3", dir));
    EXPECT_EQ(msgs.texts().back().rfind("프로젝트를 삭제하는데 오류가 발생했습니다.\n", 0), 0u);
    EXPECT_EQ(Snapshot(dir, true), before);
    EXPECT_TRUE(HasRow("P3"));

    // No data kind chosen: nothing deleted and not reported as deleted.
    EXPECT_FALSE(vyn::DelcProj(dir, 0));
    EXPECT_NE(msgs.texts().back(), "프로젝트가 삭제되었습니다.");
    EXPECT_EQ(Snapshot(dir, true), before);

    // A trash code naming a path is refused.
    EXPECT_FALSE(vyn::DeleteTrashEntry("../SYSCOM/SYSPROJ"));

    // An archive without project tables registers nothing and leaves the
    // folder as it was.
    const fs::path zip = home.path() / "NOTES.ZIP";
    Put(home.path() / "n" / "README.TXT", "no tables");
    ASSERT_TRUE(vyn::WriteZipArchive(zip, {{home.path() / "n" / "README.TXT", "README.TXT"}}));
    const fs::path target = Data("EMPTY");
    fs::create_directories(target);
    EXPECT_FALSE(vyn::ExtractIntoProject(zip.string(), target));
    EXPECT_NE(msgs.texts().back().find("원본데이타 화일인 "), std::string::npos);
    EXPECT_TRUE(fs::is_empty(target));
}

TEST_F(ProjArchiveTest, PartialDeletionEmptiesTheChosenKinds) {
    const fs::path dir = Project("P4");
    vyn::TVynTable t;
    ASSERT_TRUE(t.OpenTable(dir.string(), "MCODE.DBF", "CDX"));
    ASSERT_TRUE(vyn::xbase::Done(t.Data().Append()));
    ASSERT_TRUE(vyn::xbase::Done(t.Data().Commit()));
    t.Close();
    ASSERT_TRUE(vyn::DelcProj(dir, vyn::KindJa));
    ASSERT_TRUE(t.OpenTable(dir.string(), "MCODE.DBF", "CDX"));
    EXPECT_EQ(t.Data().Count(), 0u);
    t.Close();
    EXPECT_EQ(msgs.texts().back(), "프로젝트가 삭제되었습니다.");
}

TEST_F(ProjArchiveTest, FastCopyTakesEveryTable) {
    const fs::path dir = Project("P5");
    const fs::path to = MakeProjectFolder("P6");
    ASSERT_TRUE(vyn::ProjCopy(dir, to, vyn::ProjCopyOptions{}));
    Files want = Snapshot(dir);
    want.erase("PROJINFO.INI"); // written by the registration, not copied
    want.erase("Report/R1.RPT");
    EXPECT_EQ(Snapshot(to), want);
}

// The entries of an archive held in memory, each read whole (its CRC
// checked); nothing when it cannot be read so.
std::optional<Files> ZipEntries(const std::string& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!src) return std::nullopt;
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    zip_error_fini(&error);
    if (!za) {
        zip_source_free(src);
        return std::nullopt;
    }
    Files out;
    bool ok = true;
    for (zip_int64_t i = 0; ok && i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        zip_file_t* f = zip_fopen_index(za, zip_uint64_t(i), 0);
        ok = f && zip_stat_index(za, zip_uint64_t(i), 0, &st) == 0;
        if (ok) {
            std::string data(st.size, '\0');
            char more;
            ok = zip_fread(f, data.data(), st.size) == zip_int64_t(st.size) &&
                 zip_fread(f, &more, 1) == 0;
            out[st.name] = std::move(data);
        }
        if (f) zip_fclose(f);
    }
    zip_discard(za);
    if (!ok) return std::nullopt;
    return out;
}

// Deleting everything removes what the trash entry holds and nothing else:
// a subfolder's files and a project registered inside the folder stay.
TEST_F(ProjArchiveTest, DeleteAllRemovesOnlyWhatTheTrashHolds) {
    const fs::path dir = Project("P7");
    Put(dir / "SUB" / "keep.txt", "kept");
    Put(dir / "Report" / "deeper" / "d.txt", "kept too");
    const fs::path inner = dir / "INNER";
    fs::create_directories(inner);
    ASSERT_TRUE(vyn::CreateProjectTables(inner.string(), vyn::FoxDriver));
    Register("INNER", ".\\DATA\\P7\\INNER");
    const Files innerBefore = Snapshot(inner, true);
    ASSERT_TRUE(vyn::DelAll("P7", dir));
    Files left = Snapshot(dir, true);
    EXPECT_EQ(left["SUB/keep.txt"], "kept");
    EXPECT_EQ(left["Report/deeper/d.txt"], "kept too");
    EXPECT_EQ(Snapshot(inner, true), innerBefore);
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_TRUE(e.is_directory()) << e.path(); // every file of the folder itself went
    EXPECT_FALSE(fs::exists(dir / "Report" / "R1.RPT"));
    EXPECT_FALSE(HasRow("P7"));
    EXPECT_TRUE(HasRow("INNER"));

    // A folder another registered project uses keeps its files.
    const fs::path shared = Project("P8");
    Register("TWIN", ".\\DATA\\P8");
    const Files sharedBefore = Snapshot(shared, true);
    ASSERT_TRUE(vyn::DelAll("P8", shared));
    const Files sharedAfter = Snapshot(shared, true);
    for (const auto& [name, bytes] : sharedBefore)
        EXPECT_TRUE(sharedAfter.count(name) && sharedAfter.at(name) == bytes) << name;
    EXPECT_EQ(sharedAfter.size(), sharedBefore.size());
    EXPECT_FALSE(HasRow("P8"));
    EXPECT_TRUE(fs::exists(vyn::TrashEntryPath("P8")));
}

// EXTRACT over a registered project: the folder's files are replaced only by
// an archive that extracted whole with usable data.
TEST_F(ProjArchiveTest, ExtractOverARegisteredProjectReplacesItOnlyWhole) {
    const fs::path dir = Project("P9");
    Put(dir / "OLD.TXT", "only in the old project");
    const Files before = Snapshot(dir, true);
    // A project archive and two that cannot be used.
    const fs::path good = home.path() / "IN" / "P9.ZIP";
    fs::create_directories(good.parent_path());
    std::vector<vyn::ArchiveInput> inputs = vyn::ProjectPackInputs(dir, false, true);
    std::erase_if(inputs, [](const vyn::ArchiveInput& in) { return in.name == "OLD.TXT"; });
    ASSERT_TRUE(vyn::WriteZipArchive(good, inputs));
    std::string damaged = Get(good);
    damaged[damaged.size() / 2] ^= 0x55;
    Put(home.path() / "IN" / "DAMAGED.ZIP", damaged);
    ASSERT_TRUE(
        vyn::WriteZipArchive(home.path() / "IN" / "NOTES.ZIP", {{dir / "OLD.TXT", "README.TXT"}}));
    vyn::TProjectRunPort port;
    port.extract = [](const std::string& archive, const fs::path& folder) {
        return vyn::ExtractIntoProject(archive, folder);
    };
    vyn::SetProjectRunPort(port);
    const auto extract = [&](const std::string& archive) {
        vyn::ScriptedMessages m;
        m.QueueAnswer(vyn::MsgButton::Yes); // 등록된 프로젝트가 존재합니다. 덮어씌우겠습니까?
        vyn::TProjectAdd add;
        add.SetExtractMode("소분류", (home.path() / "IN" / archive).string(), "P9");
        add.InPutData();
        const bool done = add.Confirm() && add.ProjAddDone;
        return std::make_pair(done, m.texts().empty() ? std::string() : m.texts().back());
    };
    for (const char* bad : {"DAMAGED.ZIP", "NOTES.ZIP"}) {
        SCOPED_TRACE(bad);
        const auto [done, last] = extract(bad);
        EXPECT_FALSE(done);
        EXPECT_FALSE(last.empty());
        EXPECT_EQ(Snapshot(dir, true), before);
        EXPECT_TRUE(HasRow("P9"));
    }
    const auto [done, last] = extract("P9.ZIP");
    EXPECT_TRUE(done) << last;
    Files want;
    for (const auto& [name, bytes] : before)
        if (name != "OLD.TXT" && name.find(".CDX") == std::string::npos) want[name] = bytes;
    EXPECT_EQ(Snapshot(dir), want);
    EXPECT_FALSE(fs::exists(dir / "OLD.TXT"));
    vyn::SetProjectRunPort({});
}

// A pack that meets a full disk says so and leaves the project whole.
TEST_F(ProjArchiveTest, PackOnAFullDiskSaysSo) {
    const fs::path dir = Project("P1");
    const Files before = Snapshot(dir, true);
    const FileRecord rec = RecordFileOps(
        dir,
        [&] {
            return !vyn::CompressRun(vyn::PackMode::InPlace, dir, "P1") &&
                   msgs.texts().back() == "Disk의 용량이 부족합니다. 압축복사를 할 수 없습니다.";
        },
        {{FileCall::Write, 1, ENOSPC}});
    EXPECT_EQ(rec.faultsInjected, 1);
    EXPECT_EQ(rec.exitCode, 0);
    EXPECT_EQ(Snapshot(dir, true), before);
}

// Power cuts during a deletion into the trash, a pack in place, an unpack in
// place and a restore from the trash: every state the recorded calls allow,
// after what the next run does first (an interrupted move finished, leftovers
// removed), holds every file of the project in its folder or in a whole
// archive, and no leftover.
TEST_F(ProjArchiveTest, PowerCutsLoseNoProject) {
    struct Case {
        const char* what;
        std::string folder, archive; // relative to the program folder
        bool indexes;                // the archive holds the indexes
        std::function<void(const fs::path& dir)> prepare;
        std::function<bool(const fs::path& dir)> run;
    };
    const Case cases[] = {
        {"trash", "DATA/P2", "DUMMY/P2.ZIP", true, nullptr,
         [](const fs::path& dir) { return vyn::DelAll("P2", dir); }},
        {"pack", "DATA/P2", "DATA/P2/VYN4.ZIP", false, nullptr,
         [](const fs::path& dir) { return vyn::CompressRun(vyn::PackMode::InPlace, dir, "P2"); }},
        {"unpack", "DATA/P2", "DATA/P2/VYN4.ZIP", false,
         [](const fs::path& dir) {
             ASSERT_TRUE(vyn::CompressRun(vyn::PackMode::InPlace, dir, "P2"));
         },
         [](const fs::path& dir) { return vyn::UnCompressRun(dir); }},
        {"restore", "DATA/BACK", "DUMMY/P2.ZIP", true,
         [](const fs::path& dir) { ASSERT_TRUE(vyn::DelAll("P2", dir)); },
         [this](const fs::path&) {
             return vyn::ExtractIntoProject(vyn::TrashEntryPath("P2").string(), Data("BACK")) &&
                    vyn::DeleteTrashEntry("P2");
         }},
    };
    // The states are written where syncs cost nothing when there is such a
    // place (a memory file system).
    std::optional<ScopedEnv> memory;
    if (fs::is_directory("/dev/shm")) memory.emplace("TMPDIR", "/dev/shm");
    TempDir states;
    memory.reset();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        const fs::path dir = Project("P2");
        const Files expected = Snapshot(dir, c.indexes);
        if (c.prepare) c.prepare(dir);
        const std::vector<std::string> only = {"DATA/P2", "DATA/BACK", "DUMMY"};
        const RootSnapshot start = SnapshotRoot(home.path(), only);
        const FileRecord rec = RecordFileOps(home.path(), [&] { return c.run(dir); });
        ASSERT_EQ(rec.exitCode, 0);
        const std::string folderPrefix = c.folder + "/";
        // What a whole archive holds, by its bytes (most states share them).
        std::map<size_t, std::optional<Files>> archives;
        const std::optional<Files> none;
        const auto archived = [&](const std::string& bytes) -> const std::optional<Files>& {
            auto [it, fresh] = archives.try_emplace(std::hash<std::string>{}(bytes));
            if (fresh) it->second = ZipEntries(bytes);
            return it->second;
        };
        int lost = 0, leftovers = 0, n = 0;
        const int count = CrashStates(
            home.path(), start, rec,
            [&](const CrashState& cut) {
                ++n;
                // What the next open of the folder and the next start do first.
                RootSnapshot s{cut.files, cut.folders};
                const auto hidden = [](const std::string& path) {
                    return path.find("/.") != std::string::npos;
                };
                const bool moving = std::any_of(s.files.begin(), s.files.end(), [](const auto& f) {
                    return f.first.find("/.vyn-unpack-") != std::string::npos &&
                           f.first.ends_with("/MOVING");
                });
                // Unless a move was under way, only the hidden files and
                // folders matter to what the next run does: they alone are
                // written out.
                CrashState written;
                if (moving) {
                    written = cut;
                } else {
                    for (const auto& [name, bytes] : cut.files)
                        if (hidden(name)) written.files[name] = bytes;
                    for (const std::string& name : cut.folders)
                        if (hidden(name)) written.folders.push_back(name);
                }
                if (!written.files.empty() || !written.folders.empty()) {
                    const fs::path root = states.path() / std::to_string(n);
                    written.Materialize(root);
                    const fs::path folder = root / c.folder;
                    if (fs::is_directory(folder)) {
                        // As the next look at the folder does: for the
                        // project registered there (none for the restore).
                        vyn::RecoverInterruptedExtraction(folder,
                                                          c.folder == "DATA/P2" ? "P2" : "");
                        vyn::RemoveArchiveLeftovers(folder);
                    }
                    vyn::RemoveArchiveLeftovers(root / "DUMMY");
                    const RootSnapshot now = SnapshotRoot(root, only);
                    if (moving) {
                        s = now;
                    } else {
                        for (const auto& [name, bytes] : written.files)
                            if (!now.files.count(name)) s.files.erase(name);
                        std::erase_if(s.folders, [&](const std::string& name) {
                            return hidden(name) && std::find(now.folders.begin(), now.folders.end(),
                                                             name) == now.folders.end();
                        });
                    }
                    fs::remove_all(root);
                }
                Files inFolder;
                for (const auto& [name, bytes] : s.files)
                    if (name.starts_with(folderPrefix))
                        inFolder[name.substr(folderPrefix.size())] = bytes;
                const auto zip = s.files.find(c.archive);
                const std::optional<Files>& inArchive =
                    zip == s.files.end() ? none : archived(zip->second);
                for (const auto& [name, bytes] : expected) {
                    const auto f = inFolder.find(name);
                    const bool inF = f != inFolder.end() && f->second == bytes;
                    const bool inA =
                        inArchive && inArchive->count(name) && inArchive->at(name) == bytes;
                    if (!inF && !inA) {
                        ++lost;
                        ADD_FAILURE() << c.what << ": a state lost " << name;
                        break;
                    }
                }
                for (const auto& [name, bytes] : s.files)
                    if (hidden(name)) ++leftovers;
                for (const std::string& name : s.folders)
                    if (hidden(name)) ++leftovers;
            },
            only);
        EXPECT_EQ(lost, 0);
        EXPECT_EQ(leftovers, 0);
        EXPECT_GT(count, 20);
        RecordProperty(std::string(c.what) + "_states", count);
    }
}

// An unpack in place killed before a rename of its move (the journal's, the
// first ones, then every third): the next open of the project finishes the
// move, or finds the folder still packed; no staging folder is left either
// way.
TEST_F(ProjArchiveTest, AnUnpackKilledAnywhereIsResolvedWhenTheProjectOpens) {
    const fs::path dir = Project("P2");
    const Files tables = Snapshot(dir);
    ASSERT_TRUE(vyn::CompressRun(vyn::PackMode::InPlace, dir, "P2"));
    const Files packed = Snapshot(dir, true);
    int finished = 0, stillPacked = 0;
    for (int nth = 1;; nth += nth < 4 ? 1 : 3) {
        SCOPED_TRACE(nth);
        ASSERT_LT(nth, 200);
        fs::remove_all(dir);
        for (const auto& [name, bytes] : packed)
            Put(dir / name, bytes);
        const FileRecord rec = RecordFileOps(dir, [&] { return vyn::UnCompressRun(dir); },
                                             {{FileCall::Rename, nth, 0}});
        if (rec.faultsInjected == 0) {
            EXPECT_EQ(rec.exitCode, 0);
            break;
        }
        std::string result;
        vyn::OpenProject(1, "P2", result);
        vyn::ProjSlot(1)->Clear();
        for (const auto& e : fs::directory_iterator(dir))
            EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();
        const Files now = Snapshot(dir, true);
        if (result == "1") {
            ++finished;
            for (const auto& [name, bytes] : tables) // the open writes PROJINFO.INI anew
                if (name != "PROJINFO.INI")
                    EXPECT_TRUE(now.count(name) && now.at(name) == bytes) << name;
        } else {
            ++stillPacked;
            EXPECT_EQ(now, packed) << result;
        }
    }
    EXPECT_GT(finished, 8); // killed after the journal
    EXPECT_GE(stillPacked, 1);
}

// Unpacks in place of P2, killed at the 10th rename: a move half done, its
// staging and journal in the folder.
class StagedUnpackTest : public ProjArchiveTest {
public:
    void SetUp() override {
        ProjArchiveTest::SetUp();
        dir = Project("P2");
        // Rows of its own, so that its tables differ from a new project's.
        for (const char* table : {"MCODE.DBF", "NCODE2.DBF"}) {
            vyn::TVynTable t;
            ASSERT_TRUE(t.OpenTable(dir.string(), table, "CDX"));
            ASSERT_TRUE(vyn::xbase::Done(t.Data().Append()));
            ASSERT_EQ(t.Data().PutString("F_CODE", "P2ROW"), vyn::xbase::Status::Ok);
            ASSERT_TRUE(vyn::xbase::Done(t.Data().Commit()));
        }
        tables = Snapshot(dir);
        ASSERT_TRUE(vyn::CompressRun(vyn::PackMode::InPlace, dir, "P2"));
        packed = Snapshot(dir, true);
    }
    void KilledUnpack() {
        fs::remove_all(dir);
        for (const auto& [name, bytes] : packed)
            Put(dir / name, bytes);
        const FileRecord rec = RecordFileOps(dir, [&] { return vyn::UnCompressRun(dir); },
                                             {{FileCall::Rename, 10, 0}});
        ASSERT_EQ(rec.faultsInjected, 1);
        ASSERT_EQ(Hidden(), 1);
    }
    int Hidden() {
        int n = 0;
        for (const auto& e : fs::directory_iterator(dir))
            n += e.path().filename().string().starts_with(".") ? 1 : 0;
        return n;
    }
    // The folder's files outside hidden entries.
    Files Visible(bool indexes = false) {
        Files out = Snapshot(dir, indexes);
        std::erase_if(out, [](const auto& f) { return f.first.starts_with("."); });
        return out;
    }
    // A new project made in the folder: tables, PROJINFO.INI, register row.
    Files NewProject(const std::string& code) {
        EXPECT_TRUE(vyn::CreateProjectTables(dir.string(), vyn::FoxDriver));
        Put(dir / "PROJINFO.INI", "[PROJINFO]\r\nCODE=" + code + "\r\n");
        Register(code, ".\\DATA\\P2");
        return Visible();
    }
    // Opens the project: it opens, nothing hidden is left, and its tables
    // are the ones it had (the open writes PROJINFO.INI anew).
    void ExpectOpensOwnTables(const std::string& code, const Files& own) {
        std::string result;
        vyn::OpenProject(1, code, result);
        vyn::ProjSlot(1)->Clear();
        EXPECT_EQ(result, "1");
        EXPECT_EQ(Hidden(), 0);
        const Files now = Visible();
        for (const auto& [name, bytes] : own)
            if (name != "PROJINFO.INI")
                EXPECT_TRUE(now.count(name) && now.at(name) == bytes) << name;
        const std::string ini = Get(dir / "PROJINFO.INI");
        EXPECT_EQ(ini.find("P2"), std::string::npos) << ini;
        EXPECT_NE(ini.find(code), std::string::npos) << ini;
    }

    fs::path dir;
    Files tables, packed;
};

// A deletion into the trash finishes the move first: the trash holds the
// whole project, nothing hidden outlives the folder, and a project made in
// the folder later opens with its own tables.
TEST_F(StagedUnpackTest, ADeletionFinishesTheMoveFirst) {
    KilledUnpack();
    ASSERT_TRUE(vyn::DelAll("P2", dir));
    EXPECT_FALSE(fs::exists(dir));
    const std::optional<Files> trash = ZipEntries(Get(vyn::TrashEntryPath("P2")));
    ASSERT_TRUE(trash);
    for (const auto& [name, bytes] : tables)
        EXPECT_TRUE(trash->count(name) && trash->at(name) == bytes) << name;
    fs::create_directories(dir);
    ExpectOpensOwnTables("P3", NewProject("P3"));
}

// A staging that outlived its project (its files removed, its register row
// deleted, the folder given to another project) is dropped at that
// project's open, its tables untouched.
TEST_F(StagedUnpackTest, AMoveForAnotherProjectIsDropped) {
    KilledUnpack();
    ASSERT_TRUE(vyn::DelProjInfo("P2"));
    for (const auto& e : fs::directory_iterator(dir))
        if (!e.path().filename().string().starts_with(".")) fs::remove_all(e.path());
    ExpectOpensOwnTables("P3", NewProject("P3"));
}

// The move is finished only while its archive is there unchanged; a gone or
// replaced archive drops the staging and leaves the folder's files as the
// kill left them.
TEST_F(StagedUnpackTest, AMoveWhoseArchiveIsGoneIsDropped) {
    const struct {
        const char* what;
        std::function<void(const fs::path& archive)> change;
        bool finished;
    } cases[] = {
        {"archive there", [](const fs::path&) {}, true},
        {"archive gone", [](const fs::path& a) { fs::remove(a); }, false},
        {"archive replaced", [](const fs::path& a) { Put(a, Get(a) + "x"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KilledUnpack();
        c.change(dir / "VYN4.ZIP");
        const Files left = Visible(true);
        vyn::ResolveFolderLeftovers(dir.string(), "P2");
        EXPECT_EQ(Hidden(), 0);
        if (c.finished) {
            const Files now = Visible();
            for (const auto& [name, bytes] : tables)
                EXPECT_TRUE(now.count(name) && now.at(name) == bytes) << name;
        } else {
            EXPECT_EQ(Visible(true), left);
        }
    }
}

// A folder an extraction for another project was killed in: registering a
// new project there drops that staging before the folder is judged, and
// nothing of the extraction enters the new project.
TEST_F(ProjArchiveTest, ARegistrationDropsAnotherProjectsStaging) {
    const fs::path folder = Data("FREE");
    fs::create_directories(folder);
    Put(home.path() / "MCODE.DBF", "theirs");
    const fs::path zip = home.path() / "OLD.ZIP";
    ASSERT_TRUE(vyn::WriteZipArchive(zip, {{home.path() / "MCODE.DBF", "MCODE.DBF"}}));
    vyn::ExtractOptions options;
    options.owner = "OLD";
    const FileRecord rec =
        RecordFileOps(folder, [&] { return bool(vyn::ExtractArchiveTo(zip, folder, options)); },
                      {{FileCall::Rename, 2, 0}}); // the journal in place, the file not yet moved
    ASSERT_EQ(rec.faultsInjected, 1);
    vyn::TProjectAdd add;
    ASSERT_TRUE(add.SetProjMode("INSERT", "소분류", ""));
    add.InPutData();
    add.fields.code = "P9";
    add.fields.folder = ".\\DATA\\FREE";
    ASSERT_TRUE(add.Confirm());
    for (const auto& e : fs::directory_iterator(folder))
        EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();
    EXPECT_NE(Get(folder / "MCODE.DBF"), "theirs");
}

class DelAllFailures : public InMemoryFolders, public ProjArchiveTest {};

// Each sync of a project's deletion failed and each write of the register
// refused in turn: the deletion fails, names the file, is never said done,
// and no project file is gone unless the trash holds the entry; the register
// and the tree keep the project's rows or lose them, as a kill would.
TEST_F(DelAllFailures, AFailedSyncOrWriteIsToldAndLosesNoProject) {
    fs::path dir;
    const FailedRun run{
        "project delete",
        [&] {
            Reset();
            dir = Project("P1");
        },
        [&] { return vyn::DelAll("P1", dir); },
        {"프로젝트가 삭제되었습니다."},
        "SYSPROJ.DBF",
        1,
        [&]() -> std::string {
            if (!fs::exists(dir / "NCODE1.DBF") && !fs::exists(vyn::TrashEntryPath("P1")))
                return "the files gone without a trash entry";
            // The register and the tree as the next open finds them.
            for (const vyn::TVynTable* sys : {&vyn::SysProjTable, &vyn::SysTreeTable}) {
                vyn::TVynTable t;
                if (!t.OpenTable(sys->DatabaseName(), sys->TableName(), "CDX"))
                    return sys->TableName() + " does not open";
            }
            vyn::TVynTable reg;
            EXPECT_TRUE(reg.OpenTable(vyn::SysProjTable.DatabaseName(),
                                      vyn::SysProjTable.TableName(), "CDX"));
            int rows = 0;
            for (reg.GoTop(); reg.Active() && !reg.Eof(); reg.Skip())
                rows += reg.Data().Deleted() ? 0 : 1;
            return rows <= 1 ? "" : std::to_string(rows) + " register rows";
        },
        // Deleted whole: the entry in the trash, the register row and the
        // tree row gone.
        [&] {
            return fs::exists(vyn::TrashEntryPath("P1")) && !HasRow("P1") &&
                   !fs::exists(dir / "NCODE1.DBF");
        }};
    ExpectEveryFailureTold(FailEachSyncAndWrite(run, msgs));
}

} // namespace
} // namespace vyntest
