/*
 * Builds SYSCOM folders in temporary homes and checks what the setup functions leave there:
 * complete tables in a new folder, an existing folder's own data kept, stale private folders
 * cleared and failures reported. The expected layouts sit in kExpected, which the first test
 * walks, pairing each row with the catalogue entry of the same name and handing both to
 * ExpectTable. That helper opens the file on disk and compares its fields, index tags and seed
 * rows. Each test makes its own folders, so none depends on another having run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/catalogcreate.h"
#include "core/syscom.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "support/testutil.h"
#include "xbase/table.h"

using namespace vyn;
namespace fs = std::filesystem;

namespace {

// One expected table, held as compact text that ExpectTable takes apart with Split. The listed
// fields must exist, but further fields in the table do not fail the check; the number of tags and
// of rows must match exactly.
struct Expected {
    const char* base;
    const char* tags;   // "TAG=key;TAG=key"
    const char* fields; // "NAME:type:width" (width 0: any), separated by blanks
    uint32_t rows;
};

// What the tables' users rely on: names, tags, the fields they read and the
// seeded rows.
const Expected kExpected[] = {
    {"FILE2F", "CODE=F_CODE", "F_CODE:C:12 F_DES:C:0 F_SIZE:C:0 F_QUNIT:C:0 F_MEMO:M:10", 0},
    {"LdbcInfo", "DBNAME=F_DBNAME", "F_DBFLD:C:2 F_DBNAME:C:12 F_DBDES:C:30", 0},
    {"LdbUInfo", "DBNAME=F_DBNAME", "F_DBFLD:C:2 F_DBNAME:C:0 F_DBDES:C:0", 0},
    {"LdbUser", "CODE=F_CODE",
     "F_CODE:C:12 F_DES:C:40 F_SIZE:C:40 F_QUNIT:C:0 F_CS01:N:0 F_CS10:N:0", 0},
    {"LdbCost", "CODE=F_CODE", "F_CODE:C:12 F_DES:C:0 F_SIZE:C:0 F_QUNIT:C:0 F_CS01:N:0", 0},
    {"MpsUniA", "SUNIT=F_SUNIT", "F_SUNIT:C:0 F_TUNIT:C:0 F_TMOD:N:0", 0},
    {"MpsUniG", "", "F_GROUP:C:0 F_QUNIT:C:0", 0},
    {"MdbUser", "CODE=F_CODE",
     "F_CODE:C:12 F_DES:C:0 F_SIZE:C:0 F_CO01:C:12 F_UN01:C:0 F_CS01:N:0 F_YM01:D:8 F_CO10:C:12 "
     "F_UN10:C:0 F_CS10:N:0 F_YM10:D:8",
     0},
    {"MdbUinfo", "DBNAME=F_DBNAME", "F_DBNAME:C:0 F_DBDES:C:0 F_DBFLD:C:2", 0},
    {"MpsCdmk", "CODE=F_CODE", "F_CODE:C:0 F_DES:C:0", 0},
    {"MpsClas", "CODE=F_CODE", "F_CODE:C:0 F_DES:C:0 F_FCODE:C:0 F_TCODE:C:0", 0},
    {"CmpyInfo", "CODE=F_CODE",
     "F_CODE:C:12 F_CONAME:C:40 F_TEL:C:20 F_FAX:C:20 F_OWNER:C:14 F_ADDR:C:50 F_ZIP:C:10 "
     "F_BIGO:C:0",
     0},
    {"CmpyRela", "CODESEQ=F_CODE+Str(F_SEQ,5)", "F_CODE:C:12 F_SEQ:N:5 F_COCODE:C:0", 0},
    {"SICODE", "CODE=F_CODE", "F_CODE:C:12 F_DES:C:0 F_SIZE:C:0 F_QUNIT:C:0", 0},
    {"SICODECLAS", "CODE=F_CODE", "F_CODE:C:0 F_DES:C:0", 0},
    {"SICODECDMK", "CODE=F_ACODE", "F_ACODE:C:5 F_DES:C:0 F_CODE:C:0", 0},
    {"MAPPING", "MPSCODE=F_MPSCODE;SCODE=F_SCODE;PSCODE=F_PSCODE",
     "F_MPSCODE:C:12 F_SCODE:C:12 F_PSCODE:C:0", 0},
    {"MAPPINGL", "LCODE=F_LCODE;SCODE=F_SCODE;SCODE_G=F_SCODE_G",
     "F_LCODE:C:12 F_SCODE:C:12 F_SCODE_G:C:12", 0},
    {"MacroRef", "", "F_DES:C:60 F_MACRO:C:100", 0},
    {"EjBIMK", "F_BIMOK=F_BIMOK", "F_BIMOK:C:2 F_BMNAME:C:20 F_BMDEF:C:2", 9},
    {"EjSpcl", "", "F_CODE:C:12 F_DES:C:40 F_INT1:C:2", 3},
    {"Jib", "", "F_ORDER:C:3 F_BIMOK:C:60 F_BIMOK2:C:60 F_RATE:N:19 F_VAR:C:3 F_F:C:60 F_BIGO:C:40",
     20},
    {"RATE2016",
     "CDX1=F_R_TYPE;CDX12=F_R_TYPE+F_CODE_COL;CDX123=F_R_TYPE+F_CODE_COL+F_STRT_COD;CDX4=F_CODE",
     "F_R_TYPE:C:1 F_CODE_COL:C:1 F_STRT_COD:C:2 F_DISCRIP:C:60 F_GBR1:N:8 F_CODE:C:10 "
     "F_D_GNB1:N:10 F_D_SBR1:N:10 F_D_AKB1:N:10 F_D_AKB2:N:12 F_D_GKB1:N:10 F_D_IKB1:N:10",
     382},
    {"RptB09If", "", "F_SEQ:N:6 F_LVL:N:1 F_SUM:L:1 F_DES:C:22 F_PROTECT:L:1 F_CS:C:17", 26},
    {"RptB11If", "", "F_SEQ:N:6 F_LVL:N:1 F_SUM:L:1 F_DES:C:22 F_PROTECT:L:1 F_CS:C:17", 23},
};

// Empty items are dropped, so an empty text gives an empty list and a table without tags needs no
// special case.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string item;
    while (std::getline(in, item, sep))
        if (!item.empty()) out.push_back(item);
    return out;
}

void ExpectTable(const fs::path& syscom, const Expected& e, const TableDef& def) {
    SCOPED_TRACE(e.base);
    std::string file = std::string(e.base) + ".DBF";
    ASSERT_FALSE(FindFileNoCase(syscom.string(), file).empty());
    TVynTable t;
    ASSERT_TRUE(t.OpenTable(syscom.string(), file, "CDX"));
    xbase::Table& d = t.Data();
    for (const std::string& spec : Split(e.fields, ' ')) {
        // "F_SEQ:N:5" splits into name, type letter and width. A width of 0 leaves the width open
        // but still fixes the type.
        auto parts = Split(spec, ':');
        int i = d.FieldIndex(parts[0]);
        ASSERT_GE(i, 0) << parts[0];
        EXPECT_EQ(d.Field(i).type, parts[1][0]) << parts[0];
        int width = std::stoi(parts[2]);
        if (width) EXPECT_EQ(d.Field(i).width, width) << parts[0];
    }
    auto tags = Split(e.tags, ';');
    // Tags are numbered from 1 in the order listed, so in MAPPING MPSCODE must be 1, SCODE 2 and
    // PSCODE 3. The equal count rules out extra ones.
    EXPECT_EQ(t.Engine().OrderCount(), int(tags.size()));
    for (size_t n = 0; n < tags.size(); ++n) {
        auto kv = Split(tags[n], '=');
        int order = t.Engine().TagArea(kv[0]);
        ASSERT_EQ(order, int(n) + 1) << kv[0];
        EXPECT_TRUE(EqualsNoCase(t.Engine().Order(order)->keyExpr, kv[1])) << kv[0];
    }
    for (const auto& c : t.Engine().CheckOrders())
        EXPECT_TRUE(c.faults.empty()) << c.name;
    // The seed rows, in order.
    ASSERT_EQ(d.PhysicalCount(), e.rows);
    // Both counts are asserted before the loop because it indexes def.seeds by row; with a shorter
    // list it would read past the end.
    ASSERT_EQ(def.seeds.size(), e.rows);
    for (uint32_t r = 0; r < e.rows; ++r) {
        ASSERT_EQ(d.Go(r + 1), xbase::Status::Ok);
        // Records count from 1 and seeds from 0, hence r + 1 above. Just the cells a seed names
        // are compared, numbers by value, since their stored text depends on the field's width and
        // decimals, and other types as trimmed text.
        for (const SeedCell& c : def.seeds[r]) {
            const int i = d.FieldIndex(c.field);
            if (d.Field(i).type == 'N')
                EXPECT_DOUBLE_EQ(d.GetDouble(c.field), c.number) << c.field;
            else
                EXPECT_EQ(d.GetTrimmed(i), c.text) << c.field;
        }
    }
}

} // namespace

TEST(SyscomTest, FreshProgramFolderGetsEveryTable) {
    vyntest::TempDir home;
    std::string error;
    ASSERT_EQ(EnsureSyscomFolder(home.path(), &error), SyscomSetup::Created) << error;
    fs::path syscom = home.path() / "SYSCOM";
    // The base names in kExpected all differ, so equal sizes together with a match for each row
    // below mean that the catalogue has no entry this test overlooks.
    ASSERT_EQ(SyscomEntries().size(), std::size(kExpected));
    for (const Expected& e : kExpected) {
        const SyscomEntry* entry = nullptr;
        for (const SyscomEntry& s : SyscomEntries())
            if (s.baseName == e.base) entry = &s;
        ASSERT_NE(entry, nullptr) << e.base;
        ExpectTable(syscom, e, SyscomTableDefinition(entry->id));
    }
    EXPECT_FALSE(FindFileNoCase(syscom.string(), "JGRatio.ini").empty());
    {
        // The equipment-cost basis template with the defaults.
        TVynTable jung;
        // jung has no row in kExpected, so ExpectTable does not reach it; one number and one text
        // field are checked here instead.
        ASSERT_TRUE(jung.OpenTable(syscom.string(), "jung.Dbf", "CDX"));
        ASSERT_TRUE(jung.GoTop());
        EXPECT_EQ(jung.Data().GetDouble("F_US2WON1"), 1200);
        EXPECT_EQ(jung.Data().GetTrimmed(jung.Data().FieldIndex("F_H1")), "25/20 * 16/12 * 1/8");
    }
    // Nothing but the tables and JGRatio.ini: no staging folder left beside or inside.
    for (const auto& it : fs::directory_iterator(home.path()))
        EXPECT_EQ(it.path().filename(), "SYSCOM");
    for (const auto& it : fs::directory_iterator(syscom))
        EXPECT_TRUE(it.is_regular_file()) << it.path();

    // The seeded names keep their inner blanks.
    TVynTable bimok;
    ASSERT_TRUE(bimok.OpenTable(syscom.string(), "EjBIMK.DBF", "CDX"));
    ASSERT_TRUE(bimok.GoTop());
    EXPECT_EQ(bimok.Data().GetTrimmed(1), vyntest::Cp949(u8"노    무    비"));
}

TEST(SyscomTest, StartupListMatchesItsChecks) {
    const char* paths[] = {
        "\\SYSCOM\\FILE2F.DBF",   "\\SYSCOM\\LDBCINFO.DBF", "\\SYSCOM\\LDBUINFO.DBF",
        "\\SYSCOM\\LDBUSER.DBF",  "\\SYSCOM\\LDBCOST.DBF",  "\\SYSCOM\\MPSUNIA.DBF",
        "\\SYSCOM\\MPSUNIG.DBF",  "\\SYSCOM\\MDBUSER.DBF",  "\\SYSCOM\\MDBUINFO.DBF",
        "\\SYSCOM\\MPSCDMK.DBF",  "\\SYSCOM\\MPSCLAS.DBF",  "\\SYSCOM\\CmpyInfo.DBF",
        "\\SYSCOM\\CMPYRELA.DBF",
    };
    auto files = SyscomStartupFiles();
    ASSERT_EQ(files.size(), std::size(paths));
    std::vector<std::string> widened;
    for (size_t i = 0; i < files.size(); ++i) {
        // The message path must match to the letter, mixed case as in CmpyInfo.DBF included, while
        // the base name has to agree with it only when case is ignored. Comparing by index also
        // fixes the order of the list.
        EXPECT_EQ(files[i].messagePath, paths[i]);
        EXPECT_TRUE(EqualsNoCase("\\SYSCOM\\" + files[i].baseName + ".DBF", paths[i]));
        if (files[i].widenOnOpen) widened.push_back(files[i].baseName);
    }
    EXPECT_EQ(widened, (std::vector<std::string>{"LdbUser", "LdbCost", "MdbUser", "CmpyRela"}));
}

TEST(SyscomTest, ExistingFolderIsLeftAlone) {
    vyntest::TempDir home;
    fs::path syscom = home.path() / "SYSCOM";
    fs::create_directory(syscom);
    ASSERT_TRUE(CreateSyscomTable(syscom.string(), SyscomTable::Formula));
    {
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(syscom.string(), "FILE2F.DBF", "CDX"));
        // A newly made FILE2F has no rows, so the count of 1 further down proves that neither
        // setup call made the table anew.
        ASSERT_TRUE(AppendSeedRows(t, {{{"F_CODE", "F001", 0}}}));
    }
    // A folder lacking files stays so: start-up names what is missing.
    EXPECT_EQ(EnsureSyscomFolder(home.path()), SyscomSetup::Present);
    EXPECT_EQ(std::distance(fs::directory_iterator(syscom), fs::directory_iterator()),
              3); // DBF, CDX, FPT
    TVynTable t;
    ASSERT_TRUE(t.OpenTable(syscom.string(), "FILE2F.DBF", "CDX"));
    EXPECT_EQ(t.Data().PhysicalCount(), 1u);

    // Filling in the missing ones keeps what is there.
    std::vector<std::string> failed;
    // Closed first, so that the creation pass does not meet files this test still holds open and
    // the count afterwards comes from a freshly opened table.
    t.Close();
    EXPECT_TRUE(CreateSyscomTables(syscom.string(), &failed));
    EXPECT_TRUE(failed.empty());
    ASSERT_TRUE(t.OpenTable(syscom.string(), "FILE2F.DBF", "CDX"));
    EXPECT_EQ(t.Data().PhysicalCount(), 1u);

    // Spelt in another letter case, it is the same folder.
    vyntest::TempDir other;
    fs::create_directory(other.path() / "SysCom");
    EXPECT_EQ(EnsureSyscomFolder(other.path()), SyscomSetup::Present);
    // This check needs a file system that tells SysCom from SYSCOM; there it shows that no second
    // folder was made beside the first.
    EXPECT_FALSE(fs::exists(other.path() / "SYSCOM"));
}

// A start killed while it made SYSCOM or added shipped data to it leaves
// its private folder beside it: the next start removes it, unless its maker
// is alive (it holds the folder locked).
TEST(SyscomTest, APrivateFolderAKilledStartLeftGoesAtTheNextStart) {
    vyntest::TempDir home;
    fs::create_directory(home.path() / "SYSCOM");
    const fs::path left = home.path() / ".SYSCOM.new-Ab12Cd";
    // The letter case differs from the folder above, yet this one is removed too once it is
    // released, so leftovers must be recognised whatever their case.
    const fs::path held = home.path() / ".SysCom.new-Ef34Gh";
    for (const fs::path& d : {left, held}) {
        fs::create_directory(d);
        // A file inside means that removal has to take the contents along, and for the held folder
        // it lets the test see that nothing was deleted from within.
        std::ofstream(d / "Jib.Dbf") << "x";
    }
    vyntest::DirHeldElsewhere other(held);
    ASSERT_TRUE(other.Held());
    EXPECT_EQ(EnsureSyscomFolder(home.path()), SyscomSetup::Present);
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(held / "Jib.Dbf"));
    other.LetGo();
    EXPECT_EQ(EnsureSyscomFolder(home.path()), SyscomSetup::Present);
    EXPECT_FALSE(fs::exists(held));
    EXPECT_TRUE(fs::is_directory(home.path() / "SYSCOM"));
}

TEST(SyscomTest, FailureLeavesNoFolder) {
    vyntest::TempDir dir;
    // A plain file stands where the home folder should be, so creating SYSCOM beneath it fails
    // whatever permissions the test runs with.
    fs::path notAFolder = dir.path() / "home";
    std::ofstream(notAFolder) << "x";
    std::string error;
    EXPECT_EQ(EnsureSyscomFolder(notAFolder, &error), SyscomSetup::Failed);
    EXPECT_FALSE(error.empty());

    // One table that cannot be made: reported by name, the others made.
    vyntest::TempDir folder;
    // A directory bearing the table's file name keeps that file from being created. The failure is
    // listed by base name without extension, and the pass goes on, as CmpyRela shows.
    fs::create_directory(folder.path() / "MpsUniG.DBF");
    std::vector<std::string> failed;
    EXPECT_FALSE(CreateSyscomTables(folder.str(), &failed));
    EXPECT_EQ(failed, std::vector<std::string>{"MpsUniG"});
    EXPECT_TRUE(fs::exists(folder.path() / "CmpyRela.DBF"));
}

TEST(SyscomTest, ShippedDataIsAddedToAnOlderFolder) {
    vyntest::TempDir home;
    fs::path syscom = home.path() / "SysCom";
    fs::create_directory(syscom);
    // An older folder: a user table and a statutory-rate file of the user's.
    ASSERT_TRUE(CreateSyscomTable(syscom.string(), SyscomTable::Formula));
    {
        // The spelling differs from JGRatio.ini, so the search for missing files has to ignore
        // case, or a second copy would appear beside this one.
        std::ofstream ini(syscom / "jgratio.INI");
        ini << "[Imployment]\r\n";
    }
    std::vector<std::string> failed;
    // The result names what was added, in this order. Absent user tables, MpsUniG for one, are not
    // filled in here, unlike with CreateSyscomTables, and the ini file is not listed because one
    // is already present.
    EXPECT_EQ(AddMissingShippedData(syscom, &failed),
              (std::vector<std::string>{"Jib", "RATE2016", "jung", "RptB09If", "RptB11If"}));
    EXPECT_TRUE(failed.empty());
    for (const char* name :
         {"Jib.Dbf", "RATE2016.DBF", "jung.Dbf", "RptB09If.dbf", "RptB11If.dbf"}) {
        TVynTable t;
        EXPECT_TRUE(t.OpenTable(syscom.string(), name, "CDX")) << name;
        EXPECT_GT(t.Data().PhysicalCount(), 0u) << name;
    }
    std::ifstream ini(syscom / "jgratio.INI");
    std::string first;
    std::getline(ini, first);
    EXPECT_EQ(first, "[Imployment]\r"); // the user's file stays
    EXPECT_FALSE(fs::exists(syscom / "JGRatio.ini"));
    // Nothing is left beside the folder, and a second pass adds nothing.
    EXPECT_EQ(std::distance(fs::directory_iterator(home.path()), fs::directory_iterator()), 1);
    EXPECT_TRUE(AddMissingShippedData(syscom).empty());
    // No folder: nothing made.
    EXPECT_TRUE(AddMissingShippedData(home.path() / "none").empty());
    // The empty list is also the answer for a complete folder, so it takes this check to show that
    // the missing folder was not created.
    EXPECT_FALSE(fs::exists(home.path() / "none"));
}
