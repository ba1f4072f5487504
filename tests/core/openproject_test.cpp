/*
 * Exercises opening a project from its register row into a slot, on real table files in a
 * temporary data folder. The opener answers with "1" on success, a message text for a refused
 * project, or an empty text when there is nothing to open. Along the way it adds missing job
 * tables, rebuilds outdated ones and finishes an interrupted rebuild, so the tests first damage a
 * folder and then open it. Other tests move values between the slot, the register row and
 * PROJINFO.INI. Register reads and writes act on the current row, so a seek comes before them.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "core/openproject_reg.h"
#include "core/projinifile.h"
#include "core/projservices.h"
#include "core/sysupgrade.h"
#include "core/utils.h"
#include "core/variant.h"
#include "startup_fixture.h"

namespace vyntest {
namespace {

using vyn::FindFileNoCase;

// Starts the program state before each test, since opening needs the register that startup
// prepares.
class OpenProjectTest : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        ASSERT_TRUE(Start());
        // Cleared so that the tests run as they would after startup, when SetProject shows its
        // refusals as messages.
        vyn::StartingUp = false;
    }
    // The result starts as "?", so an opener that leaves it untouched can't be confused with one
    // that answers with an empty text.
    std::string Open(int slot, const std::string& code) {
        std::string result = "?";
        vyn::OpenProject(slot, code, result);
        return result;
    }
    void Touch(const fs::path& file) { std::ofstream(file) << "x"; }
};

// Each case prepares a folder in one broken state, registers it and compares the full refusal
// text.
TEST_F(OpenProjectTest, RefusedProjectsGiveTheirText) {
    struct Case {
        const char* code;
        void (*prepare)(const fs::path& folder);
        std::string text;
    };
    // Builds the opening that three of the four messages share; the one for an older version is
    // worded differently and is written out in its case.
    auto head = [](const char* code) {
        return std::string("프로젝트 ") + code + "  .\\DATA\\" + code + "는\r";
    };
    const Case cases[] = {
        {"MISS", [](const fs::path&) {},
         head("MISS") + "디렉토리가 존재하지 않습니다.\r이 프로젝트는 사용할 수 없습니다."},
        {"ZIP",
         [](const fs::path& f) {
             fs::create_directories(f);
             // The archive stands alone in the folder, without tables, and that is reported as
             // archived rather than unusable.
             std::ofstream(f / "VYN4.ZIP") << "PK";
         },
         head("ZIP") + "압축 보관된 상태입니다."},
        {"BAD",
         [](const fs::path& f) {
             fs::create_directories(f);
             ASSERT_TRUE(vyn::CreateProjectTables(f.string(), vyn::FoxDriver));
             // Unlike the job tables, LCODE is not recreated when it is missing; the project is
             // refused.
             fs::remove(f / "LCODE.DBF");
         },
         head("BAD") + "사용할 수 없는 프로젝트입니다."},
        {"OLD",
         [](const fs::path& f) {
             fs::create_directories(f);
             ASSERT_TRUE(vyn::CreateProjectTables(f.string(), vyn::FoxDriver));
             // The index and memo files go too, so that nothing from the current table stays
             // beside the older one created next.
             fs::remove(f / "NCODE1.DBF");
             fs::remove(f / "NCODE1.CDX");
             fs::remove(f / "NCODE1.FPT");
             std::vector<vyn::FieldDef> fields = vyn::TableDefinition(vyn::TableId::NCode1).fields;
             // A changed width of the first field is enough for the structure to count as a
             // different version.
             fields[0].width = 10;
             ASSERT_TRUE(vyn::TVynTable::CreateTableFile((f / "NCODE1.DBF").string(),
                                                         vyn::FoxDriver, fields));
         },
         std::string("프로젝트 OLD(.\\DATA\\OLD)는 \r현재 버전에 맞지 않는 데이타입니다.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        c.prepare(ProjectFolder(c.code));
        Register(c.code, std::string(".\\DATA\\") + c.code);
        EXPECT_EQ(Open(1, c.code), c.text);
        // Tables are only added to a folder that holds the others.
        const std::string code = c.code;
        // BAD and OLD are left out because their folders were filled with tables during
        // preparation.
        if (code == "MISS" || code == "ZIP")
            EXPECT_TRUE(FindFileNoCase(ProjectFolder(c.code).string(), "JCODE1.DBF").empty());
    }
    // Opening must not create the folder it failed to find.
    EXPECT_FALSE(fs::exists(ProjectFolder("MISS")));
    EXPECT_EQ(Open(1, "NOPE"), "");
    EXPECT_EQ(Open(1, "  "), "");
    // OLD is registered and would give its version text in slot 1, so the empty answer comes from
    // the slot number.
    EXPECT_EQ(Open(8, "OLD"), "");
    // The opener only returns its texts; showing them is left to the caller.
    EXPECT_TRUE(msgs_.texts().empty());

    // With a conversion installed the older project is handed to it.
    std::string handed;
    vyn::SetOlderProjectHandler([&](const std::string& code, std::string&) {
        handed = code;
        // Returning false says the conversion did not succeed, so the project must not open.
        return false;
    });
    EXPECT_NE(Open(1, "OLD"), "1");
    EXPECT_EQ(handed, "OLD");
    // The handler outlives the test and captures a local variable by reference, so it has to be
    // removed before that variable goes away.
    vyn::SetOlderProjectHandler(nullptr);
}

TEST_F(OpenProjectTest, MissingJobTablesAreAddedAndTheSlotFilled) {
    AddProject("P1", "P1");
    const fs::path folder = ProjectFolder("P1");
    for (const char* f : {"JCODE1.DBF", "JCODE1.CDX", "JCODE1.FPT", "JCODE2.DBF", "JCODE2.CDX",
                          "JLME.DBF", "JLME.CDX", "JUNG.DBF"})
        fs::remove(folder / f);
    EXPECT_EQ(Open(1, "P1"), "1");
    vyn::TProjInfo& p = *vyn::ProjSlot(1);
    // Slot texts may be padded to the field width, so they are trimmed before comparing.
    EXPECT_EQ(vyn::Trim(p.Code), "P1");
    // Dir holds the resolved folder here, although the register row stores a relative path.
    EXPECT_EQ(p.Dir, folder.string());
    EXPECT_EQ(vyn::Trim(p.Des), "Project P1");
    EXPECT_TRUE(p.Active);
    for (int i = 0; i < vyn::ProjTableCount; ++i)
        EXPECT_TRUE(p.Table(i).Active()) << i;
    EXPECT_TRUE(fs::exists(folder / "JUNG.DBF"));
    EXPECT_TRUE(fs::exists(folder / "PROJINFO.INI"));
    // No JUNG.DBF while opening: the default decimals.
    EXPECT_EQ(p.DecPMa, 2);
    EXPECT_EQ(p.DecCMax, 1);
    EXPECT_EQ(p.MaName1, "가격정보");
    EXPECT_EQ(p.MaCal2, 1);
    EXPECT_EQ(p.MaSeq1, 1);
}

TEST_F(OpenProjectTest, SetProjectOpensThroughTheOpener) {
    AddProject("P1", "P1");
    // Registered without a folder, which makes the opener refuse it.
    AddProject("PX", "PX", false);
    EXPECT_TRUE(vyn::SetProject(1, "P1"));
    EXPECT_EQ(vyn::OpenProjectCount, 1);
    EXPECT_TRUE(vyn::ProjSlot(1)->Table(vyn::TblJlme).Active());
    // A successful open also records the code under the slot's key in the settings.
    EXPECT_EQ(vyn::Trim(IniValue("X_CODE1")), "P1");
    // A refused project is shown once started and leaves its slot free.
    EXPECT_FALSE(vyn::SetProject(2, "PX"));
    // Asserted rather than expected, because the next lines index the first message.
    ASSERT_EQ(msgs_.texts().size(), 1u);
    EXPECT_EQ(msgs_.shown()[0].kind, vyn::MsgKind::Error);
    EXPECT_NE(msgs_.texts()[0].find("디렉토리가 존재하지 않습니다."), std::string::npos);
    EXPECT_EQ(vyn::OpenProjectCount, 1);
    EXPECT_TRUE(vyn::IsBlank(vyn::ProjSlot(2)->Code));
}

TEST_F(OpenProjectTest, JlmeOfTheOlderStructureIsRebuilt) {
    AddProject("P1", "P1");
    const fs::path folder = ProjectFolder("P1");
    // The index goes along with the table, so it can't be paired with the file built below.
    fs::remove(folder / "JLME.DBF");
    fs::remove(folder / "JLME.CDX");
    std::vector<vyn::FieldDef> fields = vyn::TableDefinition(vyn::TableId::Jlme).fields;
    // One missing field is enough to make the table outdated.
    std::erase_if(fields, [](const vyn::FieldDef& f) { return f.name == "F_MA3"; });
    ASSERT_TRUE(
        vyn::TVynTable::CreateTableFile((folder / "JLME.DBF").string(), vyn::FoxDriver, fields));
    {
        // One record is written so that the rebuild has data to carry over; the block ends the
        // table's use before the project is opened.
        vyn::xbase::Table t;
        ASSERT_TRUE(vyn::xbase::Done(t.Open((folder / "JLME.DBF").string())));
        ASSERT_TRUE(vyn::xbase::Done(t.Append()));
        ASSERT_EQ(t.PutString("F_CODE", "E001"), vyn::xbase::Status::Ok);
        ASSERT_TRUE(vyn::xbase::Done(t.Commit()));
    }
    EXPECT_EQ(Open(1, "P1"), "1");
    int width = 0, decimals = 0;
    EXPECT_TRUE(HasField(folder / "JLME.DBF", "F_MA3", width, decimals));
    // The rebuild must add the field and keep the record, not start an empty table.
    EXPECT_EQ(RecordCount(folder / "JLME.DBF"), 1u);
}

TEST_F(OpenProjectTest, ProjInfoIniCarriesTheRegisterRow) {
    AddProject("P1", "P1");
    ASSERT_TRUE(vyn::SeekProjectRegister(vyn::PadRight(vyn::Variant("P1"), 12)));
    vyn::RegPutText("F_COMNAME", "대한건설");
    vyn::RegPutInt("F_CLASS", 3);
    vyn::RegPutInt("F_MACAL13", 7);
    vyn::RegPutText("F_MANAME2", "물가");
    // Line breaks and backslashes have to survive, although an INI value takes up a single line.
    vyn::RegPutMemo("F_MEMO", "첫째 줄\r\nC:\\DATA\\X");
    ASSERT_TRUE(vyn::RegPost());
    // An empty text means success.
    EXPECT_EQ(vyn::WriteProjInfoIni("P1"), "");
    const fs::path ini = ProjectFolder("P1") / "PROJINFO.INI";
    ASSERT_TRUE(fs::exists(ini));
    vyn::TIniFile file(ini);
    EXPECT_EQ(file.ReadSection("PROJINFO").front(), "X_CODE");
    // The key is X_MACA13 while the field is F_MACAL13, so key names can't be derived from field
    // names by swapping the prefix.
    EXPECT_EQ(file.ReadString("PROJINFO", "X_MACA13", ""), "7");
    EXPECT_EQ(file.ReadString("PROJINFO", "X_COMNAME", ""), "대한건설");

    // The row is rebuilt from the file.
    ASSERT_TRUE(vyn::SeekProjectRegister(vyn::PadRight(vyn::Variant("P1"), 12)));
    // The row is emptied first, so that values found afterwards can only come from the file.
    vyn::RegPutInt("F_CLASS", 0);
    vyn::RegPutInt("F_MACAL13", 0);
    vyn::RegPutText("F_MANAME2", "");
    vyn::RegPutText("F_COMNAME", "");
    vyn::RegPutMemo("F_MEMO", "");
    // This value is not carried by the file: reading sets it back to 0, as checked below.
    vyn::RegPutInt("F_NOREC", 9);
    ASSERT_TRUE(vyn::RegPost());
    vyn::ReadProjInfoIni("P1", ".\\DATA\\P1");
    ASSERT_TRUE(vyn::SeekProjectRegister(vyn::PadRight(vyn::Variant("P1"), 12)));
    EXPECT_EQ(vyn::RegInt("F_CLASS"), 3);
    EXPECT_EQ(vyn::RegInt("F_MACAL13"), 7);
    EXPECT_EQ(vyn::RegInt("F_NOREC"), 0);
    EXPECT_EQ(vyn::Trim(vyn::RegText("F_MANAME2")), "물가");
    EXPECT_EQ(vyn::Trim(vyn::RegText("F_COMNAME")), "대한건설");
    EXPECT_EQ(vyn::RegMemo("F_MEMO"), "첫째 줄\r\nC:\\DATA\\X");

    // Missing keys take their defaults.
    for (const char* key : {"X_CLASS", "X_TOTADJ", "X_STATUS", "X_PRCDEC", "X_CSTDEC"})
        file.DeleteKey("PROJINFO", key);
    // The folder is passed as a full path this time, yet the row must still end up with the
    // relative one.
    vyn::ReadProjInfoIni("P1", (ProjectFolder("P1")).string());
    ASSERT_TRUE(vyn::SeekProjectRegister(vyn::PadRight(vyn::Variant("P1"), 12)));
    EXPECT_EQ(vyn::RegInt("F_CLASS"), 1);
    EXPECT_EQ(vyn::RegText("F_TOTADJ"), "Y");
    EXPECT_EQ(vyn::RegText("F_STATUS"), "N");
    EXPECT_EQ(vyn::RegInt("F_PRCDEC"), 2);
    EXPECT_EQ(vyn::RegInt("F_CSTDEC"), 1);
    EXPECT_EQ(vyn::Trim(vyn::RegText("F_LOC")), ".\\DATA\\P1");
}

TEST_F(OpenProjectTest, SlotValuesGoBackIntoTheRegister) {
    AddProject("P1", "P1");
    ASSERT_EQ(Open(1, "P1"), "1");
    vyn::TProjInfo& p = *vyn::ProjSlot(1);
    p.Des = "새 이름";
    p.NoMa = 42;
    p.MaName3 = "거래";
    p.MaSeq4 = 5;
    p.MaCal2 = 2;
    // The slot keeps this one as text while the register stores a number, so writing it back
    // converts "3" to 3.
    p.MaDbDb = "3";
    // Updates the register row and then the copy in the project folder; both are checked below.
    EXPECT_TRUE(vyn::WriteProjInfoToSysProj(p));
    ASSERT_TRUE(vyn::SeekProjectRegister(vyn::PadRight(vyn::Variant("P1"), 12)));
    EXPECT_EQ(vyn::Trim(vyn::RegText("F_DES")), "새 이름");
    EXPECT_EQ(vyn::RegInt("F_NOMA"), 42);
    EXPECT_EQ(vyn::Trim(vyn::RegText("F_MANAME3")), "거래");
    EXPECT_EQ(vyn::RegInt("F_MASEQ4"), 5);
    EXPECT_EQ(vyn::RegInt("F_MACAL2"), 2);
    EXPECT_EQ(vyn::RegInt("F_MADBDB"), 3);
    EXPECT_EQ(vyn::Trim(vyn::RegText("F_LOC")), ".\\DATA\\P1");
    // The folder's copy of the row follows.
    vyn::TIniFile ini(ProjectFolder("P1") / "PROJINFO.INI");
    EXPECT_EQ(ini.ReadInteger("PROJINFO", "X_NOMA", 0), 42);
    EXPECT_EQ(ini.ReadString("PROJINFO", "X_DES", ""), "새 이름");

    vyn::TProjInfo blank;
    // A slot without a code, or with a code that is not registered, has no row to write to and is
    // refused.
    EXPECT_FALSE(vyn::WriteProjInfoToSysProj(blank));
    blank.Code = "NONE";
    EXPECT_FALSE(vyn::WriteProjInfoToSysProj(blank));

    // Reopening after an edit of the row takes the new values.
    ASSERT_TRUE(vyn::SeekProjectRegister(vyn::PadRight(vyn::Variant("P1"), 12)));
    vyn::RegPutText("F_MANAME1", "첫책");
    ASSERT_TRUE(vyn::RegPost());
    // The slot still holds the old name here, so the new one must be read from the edited row.
    vyn::ReopenProject(p, vyn::PadRight(vyn::Variant("P1"), vyn::ProjCodeWidth));
    EXPECT_EQ(p.MaName1, "첫책");
    EXPECT_EQ(p.Dir, ".\\DATA\\P1"); // the register's text, not the folder it leads to
    EXPECT_TRUE(p.Table(vyn::TblMCode).Active());
    EXPECT_TRUE(msgs_.texts().empty());
}

TEST_F(OpenProjectTest, InterruptedRebuildIsFinishedBeforeOpening) {
    AddProject("P1", "P1");
    const fs::path folder = ProjectFolder("P1");
    // A crash while MCODE was being rebuilt: its files sit aside.
    vyn::RebuildOptions cut;
    // Throwing from the hook leaves the rebuild without its normal clean-up, as a crash would. The
    // Replacing stage is chosen because the old table has then been moved aside and the new one is
    // not yet in place.
    cut.hook = [](vyn::RebuildStage stage, uint32_t) {
        if (stage == vyn::RebuildStage::Replacing) throw std::runtime_error("power cut");
        return true;
    };
    EXPECT_THROW(vyn::RebuildToDefinition(folder.string(), "MCODE.DBF",
                                          vyn::TableDefinition(vyn::TableId::MCode), cut),
                 std::runtime_error);
    // Confirms that the table really is gone before opening; otherwise the test would pass without
    // any recovery.
    ASSERT_TRUE(FindFileNoCase(folder.string(), "MCODE.DBF").empty());
    EXPECT_EQ(Open(1, "P1"), "1");
    EXPECT_TRUE(vyn::ProjSlot(1)->Table(vyn::TblMCode).Active());
}

TEST_F(OpenProjectTest, FailedMCodeMigrationLeavesTheOldTable) {
    const fs::path folder = ProjectFolder("M");
    fs::create_directories(folder);
    std::vector<vyn::FieldDef> fields = vyn::TableDefinition(vyn::TableId::MCode).fields;
    // Two decimals in the F_CS fields differ from the current definition, which makes the table
    // due for migration and marks the old structure in the checks below.
    for (vyn::FieldDef& f : fields)
        if (f.name.starts_with("F_CS")) f.decimals = 2;
    ASSERT_TRUE(
        vyn::TVynTable::CreateTableFile((folder / "MCODE.DBF").string(), vyn::FoxDriver, fields));
    {
        vyn::xbase::Table t;
        ASSERT_TRUE(vyn::xbase::Done(t.Open((folder / "MCODE.DBF").string())));
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(vyn::xbase::Done(t.Append()));
            ASSERT_EQ(t.PutString("F_CODE", "M" + std::to_string(i)), vyn::xbase::Status::Ok);
            ASSERT_EQ(t.PutString("F_SCODE", "OLD" + std::to_string(i)), vyn::xbase::Status::Ok);
            ASSERT_EQ(t.PutString("F_SCODE1", "OLD1"), vyn::xbase::Status::Ok);
            ASSERT_EQ(t.PutString("F_DES", "DES" + std::to_string(i)), vyn::xbase::Status::Ok);
            ASSERT_TRUE(vyn::xbase::Done(t.Commit()));
        }
    }
    // The same table serves all three passes, since each failed attempt has to leave it as it was.
    for (vyn::RebuildStage stop :
         {vyn::RebuildStage::Copied, vyn::RebuildStage::Built, vyn::RebuildStage::Replacing}) {
        vyn::RebuildOptions opt;
        opt.hook = [&](vyn::RebuildStage stage, uint32_t count) {
            // Returning false cancels the rebuild. Copied is cancelled only at a count of 3, so it
            // stops partway through the five records; the other two stages stop whenever they are
            // reached.
            return !(stage == stop && (stage != vyn::RebuildStage::Copied || count == 3));
        };
        EXPECT_FALSE(vyn::MigrateMCodeTable(folder.string(), opt));
        int width = 0, decimals = 0;
        ASSERT_TRUE(HasField(folder / "MCODE.DBF", "F_CS01", width, decimals));
        EXPECT_EQ(decimals, 2);
        EXPECT_EQ(RecordCount(folder / "MCODE.DBF"), 5u);
        // One entry means that just MCODE.DBF is left, with no temporary or set-aside files.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }
    EXPECT_TRUE(vyn::MigrateMCodeTable(folder.string()));
    EXPECT_EQ(RecordCount(folder / "MCODE.DBF"), 5u);
    {
        // The listed fields survive; the old F_SCODE and F_SCODE1 do not.
        vyn::xbase::Table t;
        ASSERT_TRUE(vyn::xbase::Done(t.Open((folder / "MCODE.DBF").string())));
        for (uint32_t r = 1; r <= 5; ++r) {
            ASSERT_TRUE(vyn::xbase::Done(t.Go(r)));
            // Records count from 1 and the codes from M0, so record 1 must hold M0; this also
            // checks that the order is kept.
            EXPECT_EQ(vyn::Trim(t.GetString(t.FieldIndex("F_CODE"))), "M" + std::to_string(r - 1));
            EXPECT_EQ(vyn::Trim(t.GetString(t.FieldIndex("F_DES"))), "DES" + std::to_string(r - 1));
            EXPECT_EQ(vyn::Trim(t.GetString(t.FieldIndex("F_SCODE"))), "");
            EXPECT_EQ(vyn::Trim(t.GetString(t.FieldIndex("F_SCODE1"))), "");
        }
    }
    EXPECT_TRUE(vyn::MigrateMCodeTable(folder.string())); // current: nothing to do
    // A folder that does not exist is a failure, unlike a table that is already current.
    EXPECT_FALSE(vyn::MigrateMCodeTable((folder / "none").string()));
}

} // namespace
} // namespace vyntest
