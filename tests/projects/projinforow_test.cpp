// The register row as the manager shows it: one project sought, or the
// whole register read at once, must give the same texts and folders.

#include "projects/projinforow.h"

#include "core/utils.h"
#include "platform/cp949.h"

#include "projects_fixture.h"

namespace vyntest {
namespace {

class ProjInfoRowTest : public ProjectsTest {};

TEST_F(ProjInfoRowTest, WholeRegisterMatchesOneByOne) {
    MakeProjectFolder("Mixed");
    fs::create_directories(home.path() / "DATA" / "C" / "WORK" / "Q1");
    Register("P1", ".\\DATA\\MIXED");       // existing folder, other case
    Register("P2", ".\\DATA\\NONE");        // missing folder
    Register("P3", "C:\\WORK\\Q1\\");       // a drive path, trailing "\"
    Register("P4", ".\\DATA\\..\\..\\ETC"); // leaves the program folder
    Register("P5", ".\\\\DATA\\\\MIXED");   // doubled separators
    Register("P6", "");
    // Korean names (CP949 in the register, as the literals are): one folder
    // there, one missing.
    fs::create_directories(home.path() / "DATA" / u8"현장");
    Register("P7", ".\\DATA\\현장");
    Register("P8", ".\\DATA\\없는현장");
    Register("P9", ".\\DATA\\GONE\\Q9"); // below a parent that is not there
    const std::vector<vyn::ProjectInfoRow> all = vyn::ReadAllProjectInfoRows(vyn::SysProjTable);
    ASSERT_EQ(all.size(), 9u);
    for (const vyn::ProjectInfoRow& r : all) {
        SCOPED_TRACE(r.code);
        const vyn::ProjectInfoRow one = vyn::ReadProjectInfoRow(vyn::SysProjTable, r.code);
        EXPECT_EQ(r.folder, one.folder);
        EXPECT_EQ(r.path, one.path);
        EXPECT_EQ(r.state, one.state);
        EXPECT_EQ(r.des, one.des);
    }
    EXPECT_EQ(all[0].folder, home.path() / "DATA" / "Mixed");
    EXPECT_EQ(all[0].state, vyn::DirComplete);
    EXPECT_EQ(all[1].state, vyn::DirMissing);
    EXPECT_TRUE(all[3].folder.empty());
    EXPECT_EQ(all[6].folder, home.path() / "DATA" / u8"현장");
    EXPECT_EQ(all[6].state, vyn::DirUnusable);
    EXPECT_EQ(all[7].folder, home.path() / "DATA" / u8"없는현장");
    EXPECT_EQ(all[7].state, vyn::DirMissing);
    EXPECT_EQ(all[8].folder, home.path() / "DATA" / "GONE" / "Q9");
    EXPECT_EQ(all[8].state, vyn::DirMissing);
    const vyn::ProjectInfoRow none = vyn::ReadProjectInfoRow(vyn::SysProjTable, "NOPE");
    EXPECT_FALSE(none.registered);
    EXPECT_EQ(none.acostMa, "(0)");
    EXPECT_EQ(none.lastDate, "..");
}

TEST_F(ProjInfoRowTest, ANameIsCutOnACharacterNeverInsideOne) {
    // 39 bytes of ASCII and Korean, then a syllable across byte 40.
    const std::string des = "A 1공구 도로 배수시설 정비공사 설계변경건";
    ASSERT_GT(des.size(), 40u);
    Register("P1", ".\\DATA\\P1", des);
    const vyn::ProjectInfoRow r = vyn::ReadProjectInfoRow(vyn::SysProjTable, "P1");
    EXPECT_EQ(r.des, vyn::TrimRight(vyn::CutBytes(des, 40)));
    EXPECT_EQ(r.des.size(), 39u);
}

TEST(HangMok, Kinds) {
    EXPECT_EQ(vyn::HangMokCheck("vyn4.zip"), "프로젝트 압축화일");
    EXPECT_EQ(vyn::HangMokCheck("NCODE2.DBF"), "내역서");
    EXPECT_EQ(vyn::HangMokCheck("qcode.fpt"), "산출근거");
    EXPECT_EQ(vyn::HangMokCheck("NCODE1.CDX"), "");
}

} // namespace
} // namespace vyntest
