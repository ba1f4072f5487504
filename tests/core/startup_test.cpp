/*
 * Runs whole start-ups in a temporary program folder and checks what they leave: files, system
 * tables, project slots, SYSPROJ.INI and the messages shown. The usual path is a first Start()
 * that makes the files, a Stop() that lets go of them, a change to the folder such as a lost file,
 * a cut index or an older structure, and a second Start() that has to cope with it. Tables and
 * slots are globals of the program, so the Stop() has to come before files are moved or damaged.
 * Messages add up over a test, so tests that start several times compare with the count taken
 * before.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <sys/stat.h>

#include "core/progress.h"
#include "core/syscom.h"
#include "core/sysupgrade.h"
#include "core/userconfig.h"
#include "core/utils.h"
#include "core/variant.h"
#include "platform/cp949.h"
#include "platform/paths.h"
#include "startup_fixture.h"
#include "xbase/status.h"

namespace vyntest {
namespace {

using vyn::FindFileNoCase;

TEST_F(StartupTest, FreshProgramFolderStartsWithEverySystemFile) {
    ASSERT_TRUE(Start());
    EXPECT_TRUE(msgs_.texts().empty());
    EXPECT_FALSE(vyn::StartingUp);
    EXPECT_TRUE(fs::is_directory(home_ / "TEMP"));
    ASSERT_TRUE(fs::is_directory(home_ / "SYSCOM"));
    // The search ignores letter case, since the name on disk may be written differently from
    // baseName; an empty result means not found.
    for (const vyn::SyscomEntry& e : vyn::SyscomStartupFiles())
        EXPECT_FALSE(FindFileNoCase((home_ / "SYSCOM").string(), e.baseName + ".DBF").empty())
            << e.baseName;
    for (const char* f : {"SYSPROJ.DBF", "SYSTREE.DBF", "MPSINFO.DBF"})
        EXPECT_FALSE(FindFileNoCase(home_.string(), f).empty()) << f;
    EXPECT_EQ(RecordCount(FindFileNoCase(home_.string(), "SYSTREE.DBF")), 4u);
    EXPECT_EQ(IniValue("X_MAXPROJ"), "0");
    EXPECT_EQ(IniValue("X_CURPROJ"), "0");
    EXPECT_EQ(vyn::OpenProjectCount, 0);

    // The register, the tree and the formula library stay open; the others
    // are named but closed.
    EXPECT_TRUE(vyn::SysProjTable.Active());
    EXPECT_EQ(vyn::SysProjTable.IndexOrd(), 1);
    EXPECT_TRUE(vyn::SysTreeTable.Active());
    EXPECT_TRUE(vyn::FormulaTable.Active());
    EXPECT_FALSE(vyn::LdbUserTable.Active());
    // The closed table keeps its folder and file name, and opening it by these two is the proof.
    // It is closed again to stand as the start left it.
    EXPECT_TRUE(vyn::LdbUserTable.OpenTable(vyn::LdbUserTable.DatabaseName(),
                                            vyn::LdbUserTable.TableName(), "CDX"));
    vyn::LdbUserTable.Close();
    // The path counts from the program folder, with either slash and in any letter case; a path
    // that names no system table gives nullptr.
    EXPECT_EQ(vyn::SystemTableByPath("\\SYSCOM\\cmpyrela.dbf"), &vyn::CmpyRelaTable);
    EXPECT_EQ(vyn::SystemTableByPath("/SYSTREE.DBF"), &vyn::SysTreeTable);
    EXPECT_EQ(vyn::SystemTableByPath("\\OTHER.DBF"), nullptr);

    // A second start finds everything in place.
    Stop();
    ASSERT_TRUE(Start());
    EXPECT_TRUE(msgs_.texts().empty());
    // Still 4: the rows the first start put into the tree are not added a second time.
    EXPECT_EQ(RecordCount(FindFileNoCase(home_.string(), "SYSTREE.DBF")), 4u);
}

TEST_F(StartupTest, OlderRegisterIsRebuiltAndUserSettingsRead) {
    // A register whose F_LASTD is 6 wide, with one row.
    fs::create_directories(home_);
    // A copy of the current definition, so that only the width of F_LASTD differs and that
    // difference alone has to set off the rebuild.
    std::vector<vyn::FieldDef> fields = vyn::TableDefinition(vyn::TableId::SysProj).fields;
    for (vyn::FieldDef& f : fields)
        if (f.name == "F_LASTD") f.width = 6;
    const fs::path reg = home_ / "SYSPROJ.DBF";
    // Only fields are given here, no tags, so the SeekExact further down relies on an index the
    // start itself made.
    ASSERT_TRUE(vyn::TVynTable::CreateTableFile(reg.string(), vyn::FoxDriver, fields));
    {
        // The block ends the life of t before Start() needs the register.
        vyn::xbase::Table t;
        ASSERT_TRUE(vyn::xbase::Done(t.Open(reg.string())));
        ASSERT_TRUE(vyn::xbase::Done(t.Append()));
        ASSERT_EQ(t.PutString("F_CODE", "OLD1"), vyn::xbase::Status::Ok);
        ASSERT_EQ(t.PutString("F_LASTD", "990101"), vyn::xbase::Status::Ok);
        ASSERT_TRUE(vyn::xbase::Done(t.Commit()));
    }
    vyn::TIniFile(home_ / "User.INI").WriteString("GIBON", "COMPANY", "대한건설");

    ASSERT_TRUE(Start());
    EXPECT_TRUE(msgs_.texts().empty());
    int width = 0, decimals = 0;
    ASSERT_TRUE(HasField(reg, "F_LASTD", width, decimals));
    EXPECT_EQ(width, 8);
    ASSERT_TRUE(vyn::SysProjTable.Active());
    ASSERT_TRUE(vyn::SysProjTable.Engine().SeekExact("OLD1"));
    // The six characters written into the narrow field come through the widening to 8 unchanged.
    EXPECT_EQ(vyn::SysProjTable.Data().GetTrimmed(vyn::SysProjTable.Data().FieldIndex("F_LASTD")),
              "990101");
    EXPECT_EQ(vyn::UserConfig.Company, "대한건설");
}

// A power cut left SYSPROJ.CDX marked and cut within a tag's header: the
// engine keeps the tags before that one; the start builds the lost ones
// again from the register's definition, each under its number.
TEST_F(StartupTest, TagsACutRegisterIndexLostAreBuiltAgain) {
    const fs::path cdx = home_ / "SYSPROJ.CDX";
    // F_TCODE is the key of the second tag and F_CODE of the first, so the two passes lose a
    // different share of the index.
    for (const char* cutAt : {"F_TCODE", "F_CODE"}) {
        SCOPED_TRACE(cutAt);
        ASSERT_TRUE(Start());
        vyn::xbase::Table& t = vyn::SysProjTable.Data();
        // The loop counts the rows in the table, so the second pass, which finds 20, adds none.
        // Codes rise from P10 to P29 while F_TCODE falls from T29 to T10, so the two tags sort the
        // rows in opposite ways.
        for (int i = 0; t.PhysicalCount() < 20; ++i) {
            ASSERT_TRUE(vyn::xbase::Done(t.Append()));
            ASSERT_EQ(t.PutString("F_CODE", "P" + std::to_string(10 + i)), vyn::xbase::Status::Ok);
            ASSERT_EQ(t.PutString("F_TCODE", "T" + std::to_string(29 - i)), vyn::xbase::Status::Ok);
            ASSERT_TRUE(vyn::xbase::Done(t.Commit()));
        }
        Stop();
        // The result is asserted so that the test cannot pass on an index that was never cut.
        ASSERT_GT(CutMarkedIndex(cdx, cutAt), 0u);

        ASSERT_TRUE(Start());
        EXPECT_TRUE(msgs_.texts().empty());
        vyn::TVynTable& reg = vyn::SysProjTable;
        ASSERT_TRUE(reg.Active());
        EXPECT_EQ(reg.IndexOrd(), 1);
        const std::vector<vyn::TagDef>& tags = vyn::TableDefinition(vyn::TableId::SysProj).tags;
        // Number, name and key are all compared because callers choose an order by its number, as
        // SetOrder(2) does below. Orders count from 1, the definition's tags from 0.
        ASSERT_EQ(reg.Engine().OrderCount(), int(tags.size()));
        for (size_t i = 0; i < tags.size(); ++i) {
            EXPECT_EQ(reg.Engine().Order(int(i) + 1)->name, tags[i].tag);
            EXPECT_EQ(reg.Engine().Order(int(i) + 1)->keyExpr, tags[i].key);
        }
        ASSERT_TRUE(reg.SetOrder(2));
        // T15 was written with i = 14 (29 - 14), and that row's F_CODE is P24 (10 + 14).
        ASSERT_TRUE(reg.Engine().SeekExact("T15"));
        EXPECT_EQ(vyn::Trim(t.GetString("F_CODE")), "P24");
        // P24 is a key of the first tag only; finding it here would mean that order 2 was built on
        // the wrong field.
        EXPECT_FALSE(reg.Engine().SeekExact("P24"));
        ASSERT_TRUE(reg.SetOrder(1));
        ASSERT_TRUE(reg.Engine().SeekExact("P24"));
        EXPECT_EQ(vyn::Trim(t.GetString("F_TCODE")), "T15");
        Stop();
    }
}

TEST_F(StartupTest, SyscomLackingAFileIsReported) {
    // Each missing file is named once, in the one list.
    const std::pair<const char*, const char*> cases[] = {
        {"MpsUniG", "/SYSCOM/MPSUNIG.DBF"},
        {"LdbUser", "/SYSCOM/LDBUSER.DBF"},
        {"LdbCost", "/SYSCOM/LDBCOST.DBF"},
        {"FILE2F", "/SYSCOM/FILE2F.DBF"},
    };
    ASSERT_TRUE(Start());
    Stop();
    const std::string syscom = (home_ / "SYSCOM").string();
    for (const auto& [base, place] : cases) {
        SCOPED_TRACE(base);
        // The file goes to the folder above the program folder, out of the start's reach, and
        // comes back at the end of the pass, so each case lacks exactly one file.
        const fs::path saved = tmp_.path() / (std::string(base) + ".DBF");
        const std::string file = FindFileNoCase(syscom, std::string(base) + ".DBF");
        ASSERT_FALSE(file.empty());
        fs::rename(file, saved);
        const size_t before = msgs_.texts().size();
        EXPECT_FALSE(Start());
        // Both iterators below must come from one vector, hence the copy. Only the messages added
        // by this start are compared.
        const std::vector<std::string> all = msgs_.texts();
        std::vector<std::string> shown(all.begin() + long(before), all.end());
        EXPECT_EQ(shown, std::vector<std::string>{FileText(place) + "\r" +
                                                  "위의 화일이 없거나 열수 없습니다"});
        for (const auto& s : msgs_.shown())
            EXPECT_EQ(s.kind, vyn::MsgKind::Error);
        // Needed although Start() failed: what it opened before giving up must be let go before
        // the file returns.
        Stop();
        fs::rename(saved, file);
    }
}

TEST_F(StartupTest, InterruptedRebuildsAreFinishedAtStart) {
    ASSERT_TRUE(Start());
    // Without a project folder: all that is wanted is one row in the register, which is counted at
    // the end.
    AddProject("P1", "P1", false);
    Stop();
    // A crash while a SYSCOM table and the register were being rebuilt: their
    // old files sit aside, nothing stands in their place.
    vyn::RebuildOptions cut;
    // The hook throws where it could return false. A false makes the rebuild end in order with the
    // old table in place; the exception leaves it where it stood, as a crash would.
    cut.hook = [](vyn::RebuildStage stage, uint32_t) {
        if (stage == vyn::RebuildStage::Replacing) throw std::runtime_error("power cut");
        return true;
    };
    const std::string syscom = (home_ / "SYSCOM").string();
    // Leaves the fields as they are and returns true, so the rebuild runs with an unchanged
    // structure.
    auto same = [](std::vector<vyn::xbase::FieldDef>&) { return true; };
    EXPECT_THROW(vyn::RebuildTableStructure(syscom, "LdbCost.DBF", same, cut), std::runtime_error);
    EXPECT_THROW(vyn::RebuildTableStructure(home_.string(), "SYSPROJ.DBF", same, cut),
                 std::runtime_error);
    // Makes sure the cut left the state wanted, both tables gone from their names; otherwise the
    // start below would have nothing to finish.
    ASSERT_TRUE(FindFileNoCase(syscom, "LdbCost.DBF").empty());
    ASSERT_TRUE(FindFileNoCase(home_.string(), "SYSPROJ.DBF").empty());

    const size_t before = msgs_.texts().size();
    // A SYSCOM table that is simply missing makes the start fail with a message; one whose old
    // file sits aside must come back without a word.
    EXPECT_TRUE(Start());
    EXPECT_EQ(msgs_.texts().size(), before);
    EXPECT_FALSE(FindFileNoCase(syscom, "LdbCost.DBF").empty());
    EXPECT_EQ(vyn::SysProjTable.Data().PhysicalCount(), 1u); // the register kept its row
}

TEST_F(StartupTest, MissingSyscomStopsBeforeAnyTableIsOpened) {
    fs::create_directories(home_);
    // The two steps are called by themselves because a whole Start() makes a missing SYSCOM, and
    // the message would never show.
    vyn::InitSystemGlobals();
    EXPECT_FALSE(vyn::CheckSystemFiles());
    ASSERT_EQ(msgs_.texts().size(), 1u);
    EXPECT_EQ(msgs_.texts()[0], FileText("/SYSCOM") + " 디렉토리를 찾을 수 없습니다." + "\r\n" +
                                    "실행하는 디렉토리가 맞는지 확인하십시오");
    // TEMP is made even though the check fails, while the register is not.
    EXPECT_TRUE(fs::is_directory(home_ / "TEMP"));
    EXPECT_TRUE(FindFileNoCase(home_.string(), "SYSPROJ.DBF").empty());
}

TEST_F(StartupTest, RemindedProjectsAreReopened) {
    struct Case {
        const char* name;
        std::vector<std::string> remembered;
        // When false, the set is opened once more after the start, with StartingUp already off;
        // that decides whether a missing folder is reported.
        bool startingUp;
        std::vector<std::string> slots; // opened, in order
        int messages;
    };
    // Opened projects close up: P1, PX, P3 fill slots 1 and 2 with P1 and P3, and X_MAXPROJ
    // becomes 2. In the last case X_MAXPROJ is written as 2 but the first code is empty, so P1
    // behind it is not opened.
    const Case cases[] = {
        {"two projects", {"P1", "P2"}, true, {"P1", "P2"}, 0},
        {"missing folder dropped quietly", {"P1", "PX", "P3"}, true, {"P1", "P3"}, 0},
        {"missing folder shown later", {"P1", "PX", "P3"}, false, {"P1", "P3"}, 1},
        {"only leading codes count", {"", "P1"}, true, {}, 0},
    };
    ASSERT_TRUE(Start());
    AddProject("P1", "P1");
    AddProject("P2", "P2");
    AddProject("P3", "P3");
    // PX is registered like the others but has no folder.
    AddProject("PX", "PX", false);
    Stop();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Remember(c.remembered);
        const size_t before = msgs_.texts().size();
        if (c.startingUp) {
            ASSERT_TRUE(Start());
        } else {
            ASSERT_TRUE(Start());
            // The project manager reopens the remembered set after the start.
            for (int i = 1; i <= vyn::ProjSlotCount; ++i)
                vyn::ProjSlot(i)->Code =
                    i <= int(c.remembered.size()) ? c.remembered[size_t(i - 1)] : "";
            ASSERT_TRUE(vyn::OpenAllProjects());
            ASSERT_TRUE(vyn::WriteSysProjIni());
        }
        EXPECT_EQ(int(msgs_.texts().size() - before), c.messages);
        if (c.messages)
            EXPECT_EQ(msgs_.texts().back(),
                      "프로젝트 PX  .\\DATA\\PX는\r디렉토리가 존재하지 않습니다.\r"
                      "이 프로젝트는 사용할 수 없습니다.");
        ASSERT_EQ(vyn::OpenProjectCount, int(c.slots.size()));
        // Runs over every slot, so a code left behind past the opened ones is caught as well.
        for (int i = 1; i <= vyn::ProjSlotCount; ++i) {
            const std::string want = i <= int(c.slots.size()) ? c.slots[size_t(i - 1)] : "";
            EXPECT_EQ(SlotCode(i), want) << "slot " << i;
            // IniValue gives "?" for a key that is not there, so an empty slot passes only if its
            // key was really written as empty.
            EXPECT_EQ(vyn::Trim(IniValue("X_CODE" + std::to_string(i))), want);
            EXPECT_EQ(vyn::ProjSlot(i)->Active, !want.empty());
        }
        EXPECT_EQ(IniValue("X_MAXPROJ"), std::to_string(c.slots.size()));
        for (const std::string& code : c.slots)
            EXPECT_TRUE(fs::exists(ProjectFolder(code) / "PROJINFO.INI"));
        EXPECT_FALSE(vyn::SharedProgress().open);
        Stop();
    }

    // A start that changes nothing in the register leaves PROJINFO.INI as it
    // was: no rewrite, no sync.
    const fs::path info = ProjectFolder("P1") / "PROJINFO.INI";
    // Replacing a file with a newly written one gives the name another inode number, so an equal
    // number shows that this did not happen. 0 means the file was not found, and is ruled out
    // before the comparison.
    const auto inode = [&] {
        struct stat st {};
        return ::stat(info.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    const auto before = inode();
    ASSERT_NE(before, 0u);
    // The last case left the remembered list empty, so P1 has to be written again for the start to
    // open it.
    Remember({"P1"});
    ASSERT_TRUE(Start());
    EXPECT_EQ(inode(), before);
    Stop();
}

// A registered, remembered project P1 whose MCODE has the older structure
// (F_CS01 .. F_CS05 with two decimals) and three rows; the program stopped.
class OldMCodeTest : public StartupTest {
public:
    // Empty until MakeOldMCodeProject has run.
    fs::path folder;
    // Makes a complete project first and then swaps its MCODE, so that the other tables are
    // current. Start() must come first, as registering needs the open register. A failed ASSERT
    // only returns from here, so callers wrap the call in ASSERT_NO_FATAL_FAILURE.
    void MakeOldMCodeProject() {
        ASSERT_TRUE(Start());
        AddProject("P1", "P1");
        folder = ProjectFolder("P1");
        fs::remove(folder / "MCODE.DBF");
        // The index goes too, or it would stand beside a table it was not built for.
        fs::remove(folder / "MCODE.CDX");
        std::vector<vyn::FieldDef> fields = vyn::TableDefinition(vyn::TableId::MCode).fields;
        // The fields whose names begin with F_SCODE are taken out as well; the rebuild has to add
        // them.
        std::erase_if(fields, [](const vyn::FieldDef& f) { return f.name.starts_with("F_SCODE"); });
        for (vyn::FieldDef& f : fields)
            if (f.name.starts_with("F_CS")) f.decimals = 2;
        ASSERT_TRUE(vyn::TVynTable::CreateTableFile((folder / "MCODE.DBF").string(), vyn::FoxDriver,
                                                    fields));
        {
            vyn::xbase::Table t;
            ASSERT_TRUE(vyn::xbase::Done(t.Open((folder / "MCODE.DBF").string())));
            for (int i = 0; i < 3; ++i) {
                ASSERT_TRUE(vyn::xbase::Done(t.Append()));
                ASSERT_EQ(t.PutString("F_CODE", "M00" + std::to_string(i)), vyn::xbase::Status::Ok);
                ASSERT_EQ(t.PutString("F_DES", "자재"), vyn::xbase::Status::Ok);
                // The rows M000, M001 and M002 get 1.25, 2.25 and 3.25, values that two decimals
                // hold exactly.
                ASSERT_EQ(t.PutDouble("F_CS01", 1.25 + i), vyn::xbase::Status::Ok);
                ASSERT_TRUE(vyn::xbase::Done(t.Commit()));
            }
        }
        // Lists P1 as remembered, so the next Start() opens it and thereby meets the old MCODE.
        Remember({"P1"});
        Stop();
    }
};

TEST_F(OldMCodeTest, OldMCodeIsRebuiltAtStart) {
    ASSERT_NO_FATAL_FAILURE(MakeOldMCodeProject());

    ASSERT_TRUE(Start());
    EXPECT_TRUE(msgs_.texts().empty());
    ASSERT_EQ(vyn::OpenProjectCount, 1);
    int width = 0, decimals = 0;
    ASSERT_TRUE(HasField(folder / "MCODE.DBF", "F_CS01", width, decimals));
    EXPECT_EQ(decimals, 3);
    EXPECT_TRUE(HasField(folder / "MCODE.DBF", "F_SCODE", width, decimals));
    vyn::TVynTable& mcode = vyn::ProjSlot(1)->Table(vyn::TblMCode);
    ASSERT_TRUE(mcode.Active());
    EXPECT_EQ(mcode.IndexOrd(), 1);
    EXPECT_EQ(mcode.Data().Count(), 3u);
    // M002 is the row written with i = 2, so its F_CS01 is 1.25 + 2 = 3.25. The code is padded to
    // CodeWidth for the exact seek.
    ASSERT_TRUE(mcode.Engine().SeekExact(vyn::PadRight(vyn::Variant("M002"), vyn::CodeWidth)));
    EXPECT_DOUBLE_EQ(mcode.Data().GetDouble("F_CS01"), 3.25);
    EXPECT_EQ(mcode.Data().GetTrimmed(mcode.Data().FieldIndex("F_DES")), "자재");
    // Names are put in upper case first, so a work file of the rebuild is found however it is
    // written.
    for (const auto& e : fs::directory_iterator(folder))
        EXPECT_FALSE(vyn::UpperAscii(e.path().filename().string()).starts_with("TMP_MCODE"));
}

// A table another user holds cannot be rebuilt: start-up names it and goes
// on with the new MCODE.
TEST_F(OldMCodeTest, OldMCodeRebuildNamesATableItCouldNotReindex) {
    ASSERT_NO_FATAL_FAILURE(MakeOldMCodeProject());

    // Must stay in scope during Start(): this second open is what makes QCODE count as in use.
    vyn::xbase::Table other;
    ASSERT_TRUE(vyn::xbase::Done(other.Open((folder / "QCODE.DBF").string())));
    ASSERT_TRUE(Start());
    // The table and the reason.
    EXPECT_EQ(msgs_.texts(),
              std::vector<std::string>{
                  vyn::PathText(folder / "QCODE.DBF") + "\r" +
                  vyn::xbase::StatusText(vyn::xbase::Status::InUse) +
                  "\rPack/ReIndex중에 오류가  발생했습니다."});
    int width = 0, decimals = 0;
    ASSERT_TRUE(HasField(folder / "MCODE.DBF", "F_CS01", width, decimals));
    EXPECT_EQ(decimals, 3);
    // The progress display must be closed on this path too, where one table failed.
    EXPECT_FALSE(vyn::SharedProgress().open);
}

} // namespace
} // namespace vyntest
