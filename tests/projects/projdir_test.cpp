// Project folders as typed, and the BOQ numbering of the STMATE choice.

#include "projects/projdir.h"

#include "projects_fixture.h"

namespace vyntest {
namespace {

TEST(BoqNumbering, ChosenOrderAndRemoval) {
    const std::vector<std::string> ids = {"01", "02", "03"};
    vyn::TBoqNumbering n(3);
    // The numbers follow the order of the calls, not the index: 2, 0, 1 gives ids[2], ids[0],
    // ids[1], hence "03", "01", "02".
    n.NumDisplay(2);
    n.NumDisplay(0);
    n.NumDisplay(1);
    EXPECT_EQ(n.SetBOQFileList(ids), (std::vector<std::string>{"03", "01", "02"}));
    // A second call on a chosen index takes the choice back and closes the gap: index 0 goes from
    // 2 to 1, index 1 from 3 to 2, and 0 stands for not chosen.
    n.NumDisplay(2); // the first chosen loses its number
    EXPECT_EQ(n.Number(0), 1);
    EXPECT_EQ(n.Number(1), 2);
    EXPECT_EQ(n.Number(2), 0);
    EXPECT_TRUE(vyn::TBoqNumbering(2).SetBOQFileList(ids).empty());
}

TEST(BoqFiles, Identifiers) {
    TempDir dir;
    // "01" keeps its leading zero and boq2.dbf matches in lower case. The others fail on the
    // extension, on a letter before BOQ, or on the prefix.
    for (const char* f : {"BOQ01.DBF", "boq2.dbf", "BOQX.DBT", "XBOQ1.DBF", "BDQTY.DBF"})
        WriteBytes(dir.path() / f, "x");
    EXPECT_EQ(vyn::ListBoqIdentifiers(dir.path()), (std::vector<std::string>{"01", "2"}));
}

class ProjDirTest : public ProjectsTest {};

TEST_F(ProjDirTest, StoredFolders) {
    struct Case {
        std::string typed;
        std::optional<std::string> stored;
    };
    // Accepted folders are stored in upper case without the closing backslash, and one below the
    // program folder becomes relative to it; nullopt means refused.
    const std::vector<Case> cases = {
        {"c:\\work\\p1\\", "C:\\WORK\\P1"},
        {".\\data\\p1", ".\\DATA\\P1"},
        {vyn::PathText(home.path() / "DATA" / "Q2"), ".\\DATA\\Q2"},
        {"WORK\\P1", std::nullopt},
        {"\\\\server\\share", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {".\\..\\x", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vyn::StoredProjectFolder(c.typed), c.stored) << c.typed;
    for (const char* system : {".\\", ".\\SYSCOM", ".\\temp", ".\\DUMMY", "D:\\VYN3DATA\\"})
        EXPECT_TRUE(vyn::SysTemCheck(system)) << system;
    EXPECT_FALSE(vyn::SysTemCheck(".\\DATA\\P1"));
}

TEST_F(ProjDirTest, CreatedFoldersRemovedWhenEmpty) {
    std::vector<fs::path> made;
    const fs::path deep = home.path() / "A" / "B" / "C";
    ASSERT_TRUE(vyn::MakeDirPathTracked(deep, made));
    EXPECT_EQ(made.size(), 3u);
    WriteBytes(home.path() / "A" / "keep.txt", "x");
    // C has to go before B, since B is empty only then; A stays because of keep.txt.
    vyn::RemoveEmptyCreated(made);
    EXPECT_FALSE(fs::exists(home.path() / "A" / "B"));
    EXPECT_TRUE(fs::exists(home.path() / "A" / "keep.txt"));
}

} // namespace
} // namespace vyntest
