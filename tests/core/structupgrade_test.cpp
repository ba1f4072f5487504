// Structure upgrades met when the register or a project is opened: each
// edge case as one row (an older table rebuilt with its rows, a current or
// missing one left untouched), and the opening chain's pass steps.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "core/catalog.h"
#include "core/openproject.h"
#include "core/startup.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "support/testutil.h"
#include "xbase/table.h"

namespace {

namespace fs = std::filesystem;
using namespace vyn;

// Maps each entry's name to its full bytes, so comparing two snapshots shows a file added,
// removed, renamed or changed by a single byte. Subfolders are noted by a marker and not descended
// into.
std::map<std::string, std::string> Files(const fs::path& folder) {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(folder))
        m[e.path().filename().string()] = e.is_directory() ? "<dir>" : vyntest::ReadBytes(e.path());
    return m;
}

// Creates folder/file with the fields; writes one row of the given texts
// and memo.
void Make(const fs::path& folder, const char* file, const std::vector<xbase::FieldDef>& fields,
          const std::map<std::string, std::string>& row, const std::string& memo = {}) {
    const std::string path = (folder / file).string();
    // The ASSERT macros return from this helper only; the calling test runs on after a failure
    // here, already marked as failed.
    ASSERT_EQ(xbase::Table::Create(path, fields), xbase::Status::Ok);
    xbase::Table t;
    ASSERT_TRUE(xbase::Done(t.Open(path)));
    ASSERT_TRUE(xbase::Done(t.Append()));
    for (const auto& [f, v] : row)
        ASSERT_TRUE(xbase::Done(t.PutString(f, v))) << f;
    // An empty memo skips the write, so layouts without an F_MEMO field, such as the older JLME
    // below, can be made here too.
    if (!memo.empty()) ASSERT_TRUE(xbase::Done(t.WriteMemo("F_MEMO", memo)));
    ASSERT_TRUE(xbase::Done(t.Commit()));
}

std::vector<xbase::FieldDef> Current(TableId id) {
    return XbaseFieldDefs(TableDefinition(id).fields);
}

// Field values of the first row, "NAME=value" for the asked fields.
std::string Row(const fs::path& path, std::initializer_list<const char*> fields) {
    xbase::Table t;
    // A table that cannot be opened or holds no rows gives "(none)", which then shows up in the
    // caller's comparison.
    if (!xbase::Done(t.Open(path.string())) || !xbase::Done(t.GoTop()) || t.Eof()) return "(none)";
    std::string s;
    for (const char* f : fields) {
        s += std::string(f) + "=";
        // Marking an absent field tells a column that was never added from one added blank: after
        // the upgrade F_NOJUN must read as empty, not as (missing).
        if (t.FieldIndex(f) < 0) {
            s += "(missing) ";
            continue;
        }
        if (t.Field(t.FieldIndex(f)).type == 'M') {
            std::string m;
            EXPECT_EQ(t.ReadMemo(f, m), xbase::Status::Ok);
            s += m + " ";
        } else {
            s += Trim(t.GetString(f)) + " ";
        }
    }
    return s;
}

TEST(StructureUpgrades, OlderTablesAreRebuiltCurrentOnesLeftAlone) {
    std::vector<xbase::FieldDef> oldReg = Current(TableId::SysProj);
    // The older register is derived from the current definition by narrowing this field to 6 and
    // dropping F_NOJUN, so its other fields follow the definition when that changes.
    for (auto& f : oldReg)
        if (f.name == "F_LASTD") f.width = 6;
    std::erase_if(oldReg, [](const xbase::FieldDef& f) { return f.name == "F_NOJUN"; });
    // This layout has a single F_MA, F_LA and F_EQ where the current one has numbered columns. The
    // upgrade copies the old value into them: an F_MA of 1200 is expected as 1200.000 in F_MA1,
    // F_MA2 and F_MA3 alike.
    const std::vector<xbase::FieldDef> oldJlme = {
        {"F_CODE", 'C', 12, 0}, {"F_DES", 'C', 40, 0}, {"F_SIZE", 'C', 40, 0},
        {"F_QUNIT", 'C', 6, 0}, {"F_MA", 'N', 16, 3},  {"F_LA", 'N', 16, 3},
        {"F_EQ", 'N', 16, 3},   {"F_INT1", 'C', 2, 0}, {"F_BIGO", 'C', 40, 0}};
    struct Case {
        const char* what;
        bool jlme; // else the register
        std::vector<xbase::FieldDef> fields;
        std::map<std::string, std::string> row;
        std::string memo;
        std::string after; // the row read back; empty: nothing touched
    };
    const Case cases[] = {
        {"current register",
         false,
         Current(TableId::SysProj),
         {{"F_CODE", "P1"}, {"F_LASTD", "20261213"}},
         "메모",
         ""},
        {"older register",
         false,
         oldReg,
         {{"F_CODE", "OLD1"}, {"F_LASTD", "990101"}, {"F_NOREC", "12"}},
         "첫 줄\r\n둘째 줄",
         "F_CODE=OLD1 F_LASTD=990101 F_NOREC=12 F_NOJUN= F_MEMO=첫 줄\r\n둘째 줄 "},
        {"current JLME", true, Current(TableId::Jlme), {{"F_CODE", "M01"}, {"F_MA2", "5"}}, "", ""},
        {"older JLME",
         true,
         oldJlme,
         {{"F_CODE", "M01"}, {"F_DES", "철근"}, {"F_MA", "1200"}, {"F_LA", "30"}, {"F_EQ", "4.5"}},
         "",
         "F_CODE=M01 F_DES=철근 F_MA1=1200.000 F_MA2=1200.000 F_MA3=1200.000 F_LA1=30.000 "
         "F_LA3=30.000 F_EQ2=4.500 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vyntest::TempDir dir;
        const char* file = c.jlme ? "JLME.DBF" : "SYSPROJ.DBF";
        Make(dir.path(), file, c.fields, c.row, c.memo);
        const auto before = Files(dir.path());
        ASSERT_TRUE(c.jlme ? UpgradeJLmeTable(dir.str()) : UpgradeSysProjTable(dir.str()));
        // With no expected row the upgrade must still return true, yet leave names and bytes as
        // they were. A table rebuilt with the same rows could pass a check of its fields but not
        // necessarily this one.
        if (c.after.empty()) {
            EXPECT_EQ(Files(dir.path()), before);
            continue;
        }
        const std::string got =
            c.jlme ? Row(dir.path() / file,
                         {"F_CODE", "F_DES", "F_MA1", "F_MA2", "F_MA3", "F_LA1", "F_LA3", "F_EQ2"})
                   : Row(dir.path() / file, {"F_CODE", "F_LASTD", "F_NOREC", "F_NOJUN", "F_MEMO"});
        EXPECT_EQ(got, c.after);
        // rfind from position 0 is a prefix test. Index and memo files share the table's base
        // name, so a working copy or backup left under another name fails here.
        for (const auto& [name, bytes] : Files(dir.path()))
            EXPECT_TRUE(name.rfind(c.jlme ? "JLME." : "SYSPROJ.", 0) == 0) << name;
    }
    // A missing table is nothing to upgrade.
    vyntest::TempDir empty;
    EXPECT_TRUE(UpgradeJLmeTable(empty.str()));
    EXPECT_TRUE(UpgradeSysProjTable(empty.str()));
    EXPECT_TRUE(Files(empty.path()).empty());
}

TEST(StructureUpgrades, PassStepsLetTheOpeningGoOn) {
    EXPECT_TRUE(PassUpgradeStep1());
    EXPECT_TRUE(PassUpgradeStep2());
}

} // namespace
