/*
 * Creates the catalogue's tables in temporary directories and reads them back from disk. Most
 * tests call a creator and hand the resulting file to ExpectTableMatches, which compares it with
 * its TableDef first through the xbase layer and then through a TVynTable work area. Others check
 * what happens to files that already exist: ordinary creation keeps them, while reset and upgrade
 * rewrite them. Work areas are closed or go out of scope before the same file is checked or
 * changed by another route.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/catalog.h"
#include "core/catalogcreate.h"
#include "core/systables.h"
#include "core/vyntable.h"
#include "support/testutil.h"
#include "xbase/cdx.h"
#include "xbase/table.h"

using namespace vyn;
namespace fs = std::filesystem;

namespace {

using vyntest::ReadBytes;

// The cast to unsigned char is needed because toupper is undefined for negative values, which
// bytes of Korean text can be where char is signed.
std::string Upper(std::string s) {
    for (char& c : s)
        c = char(toupper(static_cast<unsigned char>(c)));
    return s;
}

// What a check of the files finds: every field as defined, every tag of the
// definition in the production index with its key, each tag's tree sound and
// holding one key per record.
void ExpectTableMatches(const fs::path& dbf, const TableDef& def, uint32_t rows) {
    // The helper runs in loops over many tables, so the path is added to each failure message. A
    // failed ASSERT in here leaves only the helper; the calling test goes on.
    SCOPED_TRACE(dbf.string());
    xbase::Table t;
    ASSERT_EQ(t.Open(dbf.string()), xbase::Status::Ok);
    // The count must agree before the loop, which uses the same index for the file's fields and
    // the definition's.
    ASSERT_EQ(t.FieldCount(), int(def.fields.size()));
    for (int i = 0; i < t.FieldCount(); ++i) {
        const xbase::FieldInfo& f = t.Field(i);
        const FieldDef& want = def.fields[size_t(i)];
        // The definition may spell a name in mixed case, but the file is expected to hold it in
        // upper case.
        EXPECT_EQ(f.name, Upper(want.name));
        EXPECT_EQ(f.type, want.type) << want.name;
        EXPECT_EQ(f.width, want.width) << want.name;
        EXPECT_EQ(f.decimals, want.decimals) << want.name;
    }
    EXPECT_EQ(t.PhysicalCount(), rows);
    fs::path cdx = fs::path(dbf).replace_extension(".CDX");
    // A definition without tags must not leave an index file behind, and there is nothing more to
    // compare.
    if (def.tags.empty()) {
        EXPECT_FALSE(fs::exists(cdx));
        return;
    }
    std::unique_ptr<xbase::CdxFile> index;
    ASSERT_EQ(xbase::CdxFile::Open(cdx.string(), true, true, index), xbase::Status::Ok);
    ASSERT_EQ(index->TagCount(), int(def.tags.size()));
    for (int i = 0; i < index->TagCount(); ++i) {
        EXPECT_EQ(index->Info(i).name, Upper(def.tags[size_t(i)].tag));
        // Both sides are folded because the definitions themselves vary in spelling, as in
        // str(F_SEQ,5) and Str(F_Seq,5).
        EXPECT_EQ(Upper(index->Info(i).keyExpr), Upper(def.tags[size_t(i)].key));
        uint64_t keys = 0;
        std::string fault;
        EXPECT_EQ(index->CheckTree(i, keys, fault), xbase::Status::Ok) << fault;
        // One key per record means that no tag may be filtered or drop duplicate keys.
        EXPECT_EQ(keys, rows);
    }
    // And as the work area sees them: keys in order, every record found by its key.
    index.reset();
    // The table is let go here, and the index just above, so that the work area opens the files
    // afresh.
    ASSERT_EQ(t.Close(), xbase::Status::Ok);
    TVynTable area;
    ASSERT_TRUE(area.OpenTable(dbf.parent_path().string(), dbf.filename().string(), "CDX"));
    auto checks = area.Engine().CheckOrders();
    EXPECT_EQ(checks.size(), def.tags.size());
    // The message, with its call to front(), is evaluated only when the check fails, so an empty
    // fault list is never read.
    for (const auto& c : checks)
        EXPECT_TRUE(c.faults.empty()) << c.name << ": " << c.faults.front();
}

// The open table's value of a field, trimmed text or number as text.
std::string Value(TVynTable& t, const char* field) {
    xbase::Table& d = t.Data();
    int i = d.FieldIndex(field);
    // A missing field gives a marker that cannot be mistaken for an empty value.
    if (i < 0) return "<none>";
    // std::to_string writes six decimals, so 1111.5 becomes "1111.500000"; expected numbers must
    // go through the same call.
    if (d.Field(i).type == 'N') return std::to_string(d.GetDouble(i));
    return d.GetTrimmed(i);
}

} // namespace

TEST(CatalogCreateTest, FreshProjectReopensAsDefined) {
    vyntest::TempDir dir;
    ASSERT_TRUE(CreateProjectTables(dir.str(), FoxDriver));
    for (int i = 0; i < ProjTableCount; ++i)
        ExpectTableMatches(dir.path() / ProjectTableFileName(i), *ProjectTableDefinition(i), 0);
    // JUNG is checked apart from the loop because it is not one of the indexed project tables, and
    // unlike them it starts with one record of defaults.
    ExpectTableMatches(dir.path() / "JUNG.DBF", TableDefinition(TableId::Jung), 1);

    TVynTable jung;
    ASSERT_TRUE(jung.OpenTable(dir.str(), "JUNG.DBF", "CDX"));
    ASSERT_TRUE(jung.GoTop());
    for (const SeedCell& c : TableDefinition(TableId::Jung).seeds[0]) {
        // A seed cell carries either a text or a number; an empty text means that the number is
        // the value to compare.
        if (c.text.empty())
            EXPECT_DOUBLE_EQ(jung.Data().GetDouble(c.field), c.number) << c.field;
        else
            EXPECT_EQ(jung.Data().GetTrimmed(jung.Data().FieldIndex(c.field)), c.text);
    }
    // The seed row has no cell for F_SDR2WON, so a fresh table holds 0 there, and JungIsCurrent
    // still accepts it.
    EXPECT_EQ(Value(jung, "F_SDR2WON"), std::to_string(0.0));
    EXPECT_TRUE(JungIsCurrent(jung));
}

TEST(CatalogCreateTest, ExistingTablesAreKept) {
    vyntest::TempDir dir;
    // Two tables are made beforehand: NCODE1 stays empty and is compared byte for byte, while
    // MCODE gets a row whose survival is checked along with its index.
    ASSERT_TRUE(CreateCodeDetailTable(dir.str(), "NCODE1", FoxDriver));
    ASSERT_TRUE(CreateMCodeTable(dir.str(), "MCODE", FoxDriver));
    {
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(dir.str(), "MCODE.DBF", "CDX"));
        // The nested braces are a list of rows, a row of cells, and a cell made of field, text and
        // number.
        ASSERT_TRUE(AppendSeedRows(t, {{{"F_CODE", "M001", 0}}}));
    }
    std::string ncode1 = ReadBytes(dir.path() / "NCODE1.DBF");
    ASSERT_TRUE(CreateProjectTables(dir.str(), FoxDriver));
    EXPECT_EQ(ReadBytes(dir.path() / "NCODE1.DBF"), ncode1);
    ExpectTableMatches(dir.path() / "MCODE.DBF", TableDefinition(TableId::MCode), 1);
    for (int i = 0; i < ProjTableCount; ++i)
        EXPECT_TRUE(fs::exists(dir.path() / ProjectTableFileName(i))) << i;
    EXPECT_TRUE(fs::exists(dir.path() / "JUNG.DBF"));
}

TEST(CatalogCreateTest, ProjectCreationStopsAtTheFirstFailure) {
    vyntest::TempDir dir;
    fs::create_directory(dir.path() / "HCODE1.DBF"); // in the way of the third table
    EXPECT_FALSE(CreateProjectTables(dir.str(), FoxDriver));
    // Tables are made in index order: NCODE2 comes second and stays, since nothing is rolled back.
    // HCODE2 would be fourth and JUNG comes after the indexed tables, so neither is reached.
    EXPECT_TRUE(fs::exists(dir.path() / "NCODE2.DBF"));
    EXPECT_FALSE(fs::exists(dir.path() / "HCODE2.DBF"));
    EXPECT_FALSE(fs::exists(dir.path() / "JUNG.DBF"));
}

TEST(CatalogCreateTest, StructureVersions) {
    vyntest::TempDir dir;
    ASSERT_TRUE(CreateMCodeTable(dir.str(), "MCODE", FoxDriver));
    ASSERT_TRUE(CreateSysProjTable(dir.str(), "SYSPROJ", FoxDriver));
    // Here F_CS01 has 2 decimals where the catalogue has 3; in the next definition F_LASTD is 6
    // wide instead of 8. The table name can stay empty because CreateTableFromDef is given the
    // file name separately.
    TableDef oldM{"", {{"F_CODE", 'C', 12, 0}, {"F_CS01", 'N', 12, 2}}, {}, {}};
    TableDef oldP{"", {{"F_CODE", 'C', 10, 0}, {"F_LASTD", 'C', 6, 0}}, {}, {}};
    ASSERT_TRUE(CreateTableFromDef(dir.str(), "OLDM", FoxDriver, oldM));
    ASSERT_TRUE(CreateTableFromDef(dir.str(), "OLDP", FoxDriver, oldP));
    struct Case {
        const char* file;
        // The three checks share one signature, so each can be paired with a file and run by the
        // same loop.
        bool (*check)(TVynTable&);
        bool current;
    } cases[] = {{"MCODE.DBF", MCodeIsCurrent, true},
                 {"OLDM.DBF", MCodeIsCurrent, false},
                 {"SYSPROJ.DBF", SysProjIsCurrent, true},
                 {"OLDP.DBF", SysProjIsCurrent, false},
                 {"OLDP.DBF", JungIsCurrent, false}};
    for (const auto& c : cases) {
        TVynTable t;
        // OLDM and OLDP were defined without tags and so have no index file; opening them with
        // "CDX" must still succeed.
        ASSERT_TRUE(t.OpenTable(dir.str(), c.file, "CDX"));
        EXPECT_EQ(c.check(t), c.current) << c.file;
    }
}

TEST(CatalogCreateTest, SingleCreators) {
    vyntest::TempDir dir;
    // The file name helps choose the structure: CreateCodeDetailTable gives "jcode1" the JCODE1
    // layout, whatever its case, with F_CODE1 18 wide, while "Prem1" gets the NCODE1 layout, where
    // it is 12.
    struct Case {
        bool (*create)(const std::string&, const std::string&, int);
        const char* name;
        TableId def;
    } cases[] = {
        {CreateCodeDetailTable, "Prem1", TableId::NCode1},
        {CreateCodeDetailTable, "jcode1", TableId::JCode1},
        {CreateCodeHeaderTable, "Prem2", TableId::NCode2},
        {CreateSysProjTable, "SYSPROJ", TableId::SysProj},
        {CreateSysTreeTable, "SYSTREE", TableId::SysTree},
        {CreateMpsInfoTable, "MpsInfo", TableId::MpsInfo},
        {CreateLdbcInfoTable, "LdbcInfo", TableId::LdbcInfo},
        {CreateMacroRefTable, "MacroRef", TableId::MacroRef},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.create(dir.str(), c.name, FoxDriver)) << c.name;
        ExpectTableMatches(dir.path() / (std::string(c.name) + ".DBF"), TableDefinition(c.def), 0);
    }
    ASSERT_TRUE(CreateCodeListTable(dir.str(), "CLIST"));
    ExpectTableMatches(dir.path() / "CLIST.DBF", TableDefinition(TableId::CodeList), 0);

    // The migration copy of MCODE has no index, whatever the case of its name.
    ASSERT_TRUE(CreateMCodeTable(dir.str(), "Tmp_MCODE", FoxDriver));
    // The definition is copied before its tags are cleared, so the shared catalogue entry stays
    // intact for the other tests.
    TableDef bare = TableDefinition(TableId::MCode);
    bare.tags.clear();
    ExpectTableMatches(dir.path() / "Tmp_MCODE.DBF", bare, 0);

    EXPECT_FALSE(CreateLCodeTable(dir.str(), "LCODE", 3)); // only the Fox driver
    // A missing directory is a failure; the creator does not make it.
    EXPECT_FALSE(CreateLCodeTable((dir.path() / "missing").string(), "LCODE", FoxDriver));
}

TEST(CatalogCreateTest, SeededSideTables) {
    vyntest::TempDir dir;
    ASSERT_TRUE(CreateBimokTable(dir.str(), FoxDriver));
    ASSERT_TRUE(CreateSpecialCodeTable(dir.str(), FoxDriver));
    ExpectTableMatches(dir.path() / "EjBIMK.DBF", TableDefinition(TableId::Bimok), 9);
    ExpectTableMatches(dir.path() / "EjSpcl.DBF", TableDefinition(TableId::SpecialCode), 3);

    struct Case {
        const char* file;
        TableId def;
    } cases[] = {{"EjBIMK.DBF", TableId::Bimok}, {"EjSpcl.DBF", TableId::SpecialCode}};
    for (const auto& c : cases) {
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(dir.str(), c.file, "CDX"));
        ASSERT_TRUE(t.GoTop());
        for (const SeedRow& row : TableDefinition(c.def).seeds) {
            // Checked before each row is read, so a table that is too short stops the test instead
            // of having values compared past its end.
            ASSERT_FALSE(t.Eof());
            for (const SeedCell& cell : row) // names keep their inner blanks
                EXPECT_EQ(Value(t, cell.field.c_str()), cell.text) << c.file;
            t.Skip();
        }
        // Together with the check inside the loop, this proves that the file holds exactly the
        // seed rows, in their order.
        EXPECT_TRUE(t.Eof());
    }
    // A second call leaves the seeded tables as they are.
    ASSERT_TRUE(CreateBimokTable(dir.str(), FoxDriver));
    ExpectTableMatches(dir.path() / "EjBIMK.DBF", TableDefinition(TableId::Bimok), 9);
}

TEST(CatalogCreateTest, SysTreeSeededOnlyWhenEmpty) {
    vyntest::TempDir dir;
    ASSERT_TRUE(CreateSysTreeTable(dir.str(), "SYSTREE", FoxDriver));
    // Creation alone leaves the tree empty; the four starting rows are added by SeedSysTree.
    ExpectTableMatches(dir.path() / "SYSTREE.DBF", TableDefinition(TableId::SysTree), 0);
    TVynTable tree;
    ASSERT_TRUE(tree.OpenTable(dir.str(), "SYSTREE.DBF", "CDX"));
    ASSERT_TRUE(SeedSysTree(tree));
    // The second call also answers true but adds nothing, so the count stays at 4 and does not
    // become 8.
    ASSERT_TRUE(SeedSysTree(tree));
    EXPECT_EQ(tree.Data().PhysicalCount(), 4u);
    // Under the tag the rows come in tree order: parent code, then Seq.
    ASSERT_TRUE(tree.SetOrder(1));
    std::string walk;
    for (tree.GoTop(); !tree.Eof(); tree.Skip())
        walk += Value(tree, "F_CODE1") + "|";
    tree.Close();
    // The index decides this order, not the record numbers: 소분류 is the last seed row but comes
    // second in the walk. Str(F_Seq,5) pads the number on the left, so that 10 sorts after 9.
    EXPECT_EQ(walk, "전체\\|소분류|대분류|토목|");
    ExpectTableMatches(dir.path() / "SYSTREE.DBF", TableDefinition(TableId::SysTree), 4);
}

TEST(CatalogCreateTest, SanVarKeepsVariablesUnlessReset) {
    vyntest::TempDir dir;
    // Trailing blanks in the directory are ignored: the table must open below under the plain
    // path.
    ASSERT_TRUE(CreateSanVarTable(dir.str() + "  "));
    {
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(dir.str(), "SANVAR.DBF", "CDX"));
        ASSERT_TRUE(AppendSeedRows(t, {{{"F_VAR", "A", 0}, {"F_FVALUE", "", 2.5}}}));
    }
    ASSERT_TRUE(CreateSanVarTable(dir.str()));
    ExpectTableMatches(dir.path() / "SANVAR.DBF", TableDefinition(TableId::SanVar), 1);
    // The second argument asks for a reset: the variable kept by the call before is dropped and
    // the table is empty again.
    ASSERT_TRUE(CreateSanVarTable(dir.str(), true));
    ExpectTableMatches(dir.path() / "SANVAR.DBF", TableDefinition(TableId::SanVar), 0);
}

TEST(CatalogCreateTest, JungDbfCreation) {
    // Four directories keep the cases apart: the program's own files, a project served from the
    // template, one without a template, and one that already has settings.
    vyntest::TempDir prog, withTemplate, without, kept;
    fs::create_directories(prog.path() / "SYSCOM");
    // A template of our own making, recognisable by its bytes.
    ASSERT_TRUE(CreateJungDbf(prog.str()));
    {
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(prog.str(), "JUNG.DBF", "CDX"));
        t.GoTop();
        // The default is 1200, so 1300 marks the file as the template and tells a copy of it from
        // a table built out of the definition.
        ASSERT_EQ(t.Data().PutDouble("F_US2WON", 1300), xbase::Status::Ok);
        ASSERT_EQ(t.Data().Commit(), xbase::Status::Ok);
    }
    // The mixed-case name checks that the template is found whatever the case of its name; the
    // copy is still expected as JUNG.DBF.
    fs::rename(prog.path() / "JUNG.DBF", prog.path() / "SYSCOM" / "jung.Dbf");
    std::string templ = ReadBytes(prog.path() / "SYSCOM" / "jung.Dbf");

    ASSERT_TRUE(EnsureJungDbf(withTemplate.str(), prog.str()));
    EXPECT_EQ(ReadBytes(withTemplate.path() / "JUNG.DBF"), templ);

    // The program directory given here does not exist, so there is no template to copy and the
    // table is built from the definition with its default row.
    ASSERT_TRUE(EnsureJungDbf(without.str(), (without.path() / "none").string()));
    ExpectTableMatches(without.path() / "JUNG.DBF", TableDefinition(TableId::Jung), 1);

    // Existing settings survive creation; only the explicit reset restores the defaults.
    fs::copy_file(prog.path() / "SYSCOM" / "jung.Dbf", kept.path() / "Jung.DBF");
    ASSERT_TRUE(CreateJungDbf(kept.str()));
    ASSERT_TRUE(EnsureJungDbf(kept.str(), prog.str()));
    EXPECT_EQ(ReadBytes(kept.path() / "Jung.DBF"), templ);
    // The existing file was recognised under its own spelling, so neither call added a second one
    // in upper case.
    EXPECT_FALSE(fs::exists(kept.path() / "JUNG.DBF"));
    // Reset works on the file as it is spelt and leaves a single record, with F_US2WON back from
    // 1300 to 1200.
    ASSERT_TRUE(ResetJungDbf(kept.str()));
    TVynTable t;
    ASSERT_TRUE(t.OpenTable(kept.str(), "Jung.DBF", "CDX"));
    EXPECT_EQ(t.Data().PhysicalCount(), 1u);
    t.GoTop();
    EXPECT_EQ(Value(t, "F_US2WON"), std::to_string(1200.0));
}

TEST(CatalogCreateTest, JungDbfUpgrade) {
    vyntest::TempDir dir;
    // An older structure: no F_SDR2WON and a narrower F_H1.
    std::vector<FieldDef> old = {{"F_US2WON", 'N', 9, 4},
                                 {"F_YEN2WON", 'N', 9, 4},
                                 {"F_H1", 'C', 30, 0},
                                 {"F_DECMA", 'N', 1, 0},
                                 {"F_OLDONLY", 'C', 5, 0}};
    TableDef oldDef{"JUNG", old, {}, {}};
    ASSERT_TRUE(CreateTableFromDef(dir.str(), "JUNG", FoxDriver, oldDef));
    {
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(dir.str(), "JUNG.DBF", "CDX"));
        // The values differ from the defaults, so the checks below can tell a kept value from one
        // filled in by the upgrade.
        ASSERT_TRUE(AppendSeedRows(t, {{{"F_US2WON", "", 1111.5},
                                        {"F_YEN2WON", "", 999},
                                        {"F_H1", "1/2", 0},
                                        {"F_DECMA", "", 3},
                                        {"F_OLDONLY", "x", 0}}}));
    }
    ASSERT_TRUE(UpgradeJungDbf(dir.str()));
    // The match is exact, so F_OLDONLY has to be gone and F_H1 widened from 30 to 60, while the
    // single record is kept.
    ExpectTableMatches(dir.path() / "JUNG.DBF", TableDefinition(TableId::Jung), 1);
    // The upgrade must leave no working copy under this name.
    EXPECT_FALSE(fs::exists(dir.path() / "JUNG_UPG.DBF"));
    {
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(dir.str(), "JUNG.DBF", "CDX"));
        t.GoTop();
        // The first four values come from the old record. F_DM2WON and F_H2, which it lacked, take
        // the seed defaults. F_SDR2WON has no seed and is 0 in a fresh table, yet the upgrade sets
        // it to 1000.
        struct Case {
            const char* field;
            std::string value;
        } cases[] = {
            {"F_US2WON", std::to_string(1111.5)},
            {"F_YEN2WON", std::to_string(999.0)},
            {"F_H1", "1/2"},
            {"F_DECMA", std::to_string(3.0)},
            {"F_SDR2WON", std::to_string(1000.0)},
            {"F_DM2WON", std::to_string(724.05)},
            {"F_H2", "25/20 * 16/12 * 1/8"},
        };
        for (const auto& c : cases)
            EXPECT_EQ(Value(t, c.field), c.value) << c.field;
        EXPECT_TRUE(JungIsCurrent(t));
    }
    // A current table is left as it is.
    std::string before = ReadBytes(dir.path() / "JUNG.DBF");
    ASSERT_TRUE(UpgradeJungDbf(dir.str()));
    EXPECT_EQ(ReadBytes(dir.path() / "JUNG.DBF"), before);
}

TEST(CatalogCreateTest, EveryTableWritesPacksAndReindexes) {
    vyntest::TempDir dir;
    // The loop relies on the ids running from 0 without gaps and on CodeList being the last; an id
    // added after it would not be tested.
    for (int id = 0; id <= int(TableId::CodeList); ++id) {
        TableDef def = TableDefinition(TableId(id));
        // The code list has no name of its own in the catalogue, so one is supplied here.
        std::string name = def.name.empty() ? "CLIST" : def.name;
        SCOPED_TRACE(name);
        ASSERT_TRUE(CreateTableFromDef(dir.str(), name, FoxDriver, def));
        uint32_t seeded = uint32_t(def.seeds.size());
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(dir.str(), name + ".DBF", "CDX"));
        xbase::Table& d = t.Data();
        // The texts run K3, K2, K1 while the record numbers rise, so a text key has to order the
        // new rows against their record order.
        for (int r = 0; r < 3; ++r) {
            ASSERT_EQ(d.Append(), xbase::Status::Ok);
            for (int i = 0; i < d.FieldCount(); ++i) {
                const xbase::FieldInfo& f = d.Field(i);
                // Done is used instead of a comparison with Ok because a field of width 1, such as
                // F_TF, cannot hold "K3" and the cut text must count as written.
                if (f.type == 'C')
                    ASSERT_TRUE(xbase::Done(d.PutString(i, "K" + std::to_string(3 - r))));
                else if (f.type == 'N')
                    ASSERT_TRUE(xbase::Done(d.PutDouble(i, r)));
                else if (f.type == 'M')
                    ASSERT_EQ(d.WriteMemo(i, "메모 " + std::to_string(r)), xbase::Status::Ok);
            }
            ASSERT_EQ(d.Commit(), xbase::Status::Ok);
        }
        // This is the middle one of the three new records. With one seed row, as in JUNG, the new
        // records are 2 to 4 and record 3 is deleted.
        ASSERT_TRUE(t.Go(seeded + 2));
        ASSERT_EQ(d.Delete(), xbase::Status::Ok);
        ASSERT_EQ(d.Commit(), xbase::Status::Ok);
        // Deleting only marks the record; packing removes it, leaving the seeds and two new rows,
        // and the work area must still be open afterwards.
        ASSERT_TRUE(t.Pack());
        ASSERT_TRUE(t.Active());
        EXPECT_EQ(t.Data().PhysicalCount(), seeded + 2);
        if (!def.tags.empty()) {
            const TagDef& first = def.tags[0];
            // Rebuilding writes the tag into the table's own index file, where it must again be
            // order 1 and agree with the packed records.
            ASSERT_TRUE(t.RebuildTag(first.tag, first.key, name + ".CDX"));
            ASSERT_TRUE(t.SetOrder(1));
            for (const auto& c : t.Engine().CheckOrders())
                EXPECT_TRUE(c.faults.empty()) << c.name << ": " << c.faults[0];
            EXPECT_EQ(t.Engine().TagArea(first.tag), 1);
        }
        // The work area is closed first because the final check opens the same files again.
        t.Close();
        if (def.tags.size() == 1) // the rebuilt index is the whole index again
            ExpectTableMatches(dir.path() / (name + ".DBF"), def, seeded + 2);
    }
}
