// Whole-project archives on projects made by the table creators: pack in
// place and unpack, deletion into the trash and restore, the partial
// deletion, and the refusals that must leave everything as it was.

#include "projects/projarchive.h"
#include "projects/projcopy.h"

#include <fstream>
#include <map>

#include "platform/cp949.h"
#include "projects_fixture.h"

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
    EXPECT_EQ(msgs.texts().back(), "프로젝트를 삭제하는데 오류가 발생했습니다.");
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

} // namespace
} // namespace vyntest
