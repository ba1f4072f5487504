/*
 * Pins the in-memory table catalogue to literal expectations; no table is created on disk here.
 * The tests fetch definitions with TableDefinition and compare them with arrays written out by
 * hand, so a deliberate change to a table means changing both sides. The first test covers the
 * outline of the definitions and rules that hold across them, the next singles out unusual field
 * widths, and the last two check the seed rows and the lookup of project tables by index.
 */
#include <gtest/gtest.h>

#include <set>
#include <strings.h>

#include "core/catalog.h"

using namespace vyn;

TEST(CatalogTest, ShapeOfEveryDefinition) {
    struct Case {
        TableId id;
        const char* name;
        size_t fields;
        const char* tags; // tag=key pairs joined by ';'
        size_t seeds;
    } cases[] = {
        {TableId::NCode1, "NCODE1", 26, "CODE=F_CODE+str(F_SEQ,5)", 0},
        {TableId::NCode2, "NCODE2", 21, "CODE=F_CODE", 0},
        {TableId::HCode1, "HCODE1", 26, "CODE=F_CODE+str(F_SEQ,5)", 0},
        {TableId::HCode2, "HCODE2", 21, "CODE=F_CODE", 0},
        {TableId::ECode1, "ECODE1", 26, "CODE=F_CODE+str(F_SEQ,5)", 0},
        {TableId::ECode2, "ECODE2", 21, "CODE=F_CODE", 0},
        {TableId::MCode, "MCODE", 33, "CODE=F_CODE", 0},
        {TableId::LCode, "LCODE", 13, "CODE=F_CODE", 0},
        {TableId::GCode, "GCODE", 21, "CODE=F_CODE", 0},
        {TableId::QCode, "QCODE", 9, "CODE=F_CODE", 0},
        {TableId::JCode1, "JCODE1", 26, "CODE=F_CODE+str(F_SEQ,5)", 0},
        {TableId::JCode2, "JCODE2", 21, "CODE=F_CODE", 0},
        {TableId::Jlme, "JLME", 21, "CODE=F_CODE", 0},
        {TableId::Jung, "JUNG", 39, "", 1},
        {TableId::SysProj, "SYSPROJ", 47, "CODE=F_CODE;TCODE=F_TCODE", 0},
        {TableId::SysTree, "SYSTREE", 4, "CODE=F_CODE+Str(F_Seq,5)", 0},
        {TableId::MpsInfo, "MpsInfo", 6, "BASED=F_BASED;LOC=F_LOC", 0},
        {TableId::LdbcInfo, "LdbcInfo", 3, "DBNAME=F_DBNAME", 0},
        {TableId::SanVar, "SANVAR", 5, "VAR=F_VAR", 0},
        {TableId::MacroRef, "MacroRef", 2, "", 0},
        {TableId::Bimok, "EjBIMK", 3, "F_BIMOK=F_BIMOK", 9},
        {TableId::SpecialCode, "EjSpcl", 3, "", 3},
        {TableId::CodeList, "", 2, "", 0},
    };
    for (const auto& c : cases) {
        const TableDef& def = TableDefinition(c.id);
        EXPECT_EQ(def.name, c.name);
        EXPECT_EQ(def.fields.size(), c.fields) << c.name;
        // The tags are joined in definition order, so swapping two of them fails as well: SYSPROJ
        // must give "CODE=F_CODE;TCODE=F_TCODE", not the reverse.
        std::string tags;
        for (const auto& t : def.tags)
            tags += (tags.empty() ? "" : ";") + t.tag + "=" + t.key;
        EXPECT_EQ(tags, c.tags) << c.name;
        EXPECT_EQ(def.seeds.size(), c.seeds) << c.name;
        // Names are compared in upper case because the created files store them that way; two
        // names differing only in case would become the same column.
        std::set<std::string> names;
        for (const auto& f : def.fields) {
            std::string upper = f.name;
            for (char& ch : upper)
                ch = char(toupper(static_cast<unsigned char>(ch)));
            EXPECT_TRUE(names.insert(upper).second) << c.name << " repeats " << f.name;
            // Ten characters is the longest field name a DBF header entry can hold.
            EXPECT_LE(f.name.size(), 10u) << f.name;
            EXPECT_TRUE(f.type != 'M' || f.width == 10) << f.name;
            // The rule is limited to numeric fields: F_TF in NCODE2 is a character field of width
            // 1 that carries 6 decimals and would break it.
            EXPECT_TRUE(f.type != 'N' || f.decimals < f.width) << f.name;
        }
        // A seed cell refers to its field by name, so a misspelt name shows up here and not when
        // the row is written.
        for (const auto& row : def.seeds)
            for (const auto& cell : row)
                EXPECT_NE(FindField(def, cell.field), nullptr) << c.name << " " << cell.field;
    }
}

// Samples definitions that are easy to "correct" by mistake. F_CODE1 is 18 wide in JCODE1 but 12
// in NCODE1, and F_TF keeps its 6 decimals although it is a character field.
TEST(CatalogTest, FieldsWithOddWidths) {
    struct Case {
        TableId id;
        const char* field;
        char type;
        int width, decimals;
    } cases[] = {
        {TableId::JCode1, "F_CODE1", 'C', 18, 0},    {TableId::NCode1, "F_CODE1", 'C', 12, 0},
        {TableId::HCode1, "F_CODE1", 'C', 12, 0},    {TableId::ECode1, "F_CODE1", 'C', 12, 0},
        {TableId::NCode1, "F_SCODE", 'C', 11, 0},    {TableId::NCode1, "F_QCODE", 'C', 24, 0},
        {TableId::NCode1, "F_QQTY", 'N', 19, 7},     {TableId::NCode1, "F_MEMO", 'M', 10, 0},
        {TableId::NCode2, "F_TF", 'C', 1, 6},        {TableId::JCode2, "F_TF", 'C', 1, 6},
        {TableId::MCode, "F_CS01", 'N', 12, 3},      {TableId::MCode, "F_PGJY", 'C', 14, 0},
        {TableId::QCode, "F_QTYMEMO", 'M', 10, 0},   {TableId::Jung, "F_H1", 'C', 60, 0},
        {TableId::Jung, "F_SDR2WON", 'N', 9, 4},     {TableId::SysProj, "F_CLASS", 'N', 1, 0},
        {TableId::SysProj, "F_LASTD", 'C', 8, 0},    {TableId::SanVar, "F_FVALUE", 'N', 16, 6},
        {TableId::MacroRef, "F_MACRO", 'C', 100, 0},
    };
    for (const auto& c : cases) {
        const FieldDef* f = FindField(TableDefinition(c.id), c.field);
        ASSERT_NE(f, nullptr) << c.field;
        EXPECT_EQ(f->type, c.type) << c.field;
        EXPECT_EQ(f->width, c.width) << c.field;
        EXPECT_EQ(f->decimals, c.decimals) << c.field;
    }
}

TEST(CatalogTest, SeedRows) {
    const TableDef& bimok = TableDefinition(TableId::Bimok);
    std::string keys;
    for (const auto& row : bimok.seeds) {
        keys += row[0].text;
        // For example, three syllables and eight blanks make 6 + 8 = 14 bytes; in UTF-8 the same
        // name would take 17.
        EXPECT_EQ(row[1].text.size(), 14u) << row[0].text; // CP949: two bytes a syllable
    }
    EXPECT_EQ(keys, "ABCDEFGHZ");
    EXPECT_EQ(bimok.seeds[0][1].text, "노    무    비");
    EXPECT_EQ(bimok.seeds[8][1].text, "기          타");

    const TableDef& spcl = TableDefinition(TableId::SpecialCode);
    ASSERT_EQ(spcl.seeds.size(), 3u);
    EXPECT_EQ(spcl.seeds[2][0].text, "G.EQ");
    EXPECT_EQ(spcl.seeds[2][2].text, "Z");
    EXPECT_EQ(spcl.seeds[0][1].text, "LumpSum 비목");

    const SeedRow& jung = TableDefinition(TableId::Jung).seeds[0];
    EXPECT_EQ(jung.size(), 38u); // every field but F_SDR2WON
    // Looks a cell up by field name, ignoring case. A missing field gives a default cell whose
    // field name is empty, which is how the absence of F_SDR2WON is proved below.
    auto cell = [&](const char* name) {
        for (const auto& c : jung)
            if (strcasecmp(c.field.c_str(), name) == 0) return c;
        return SeedCell{};
    };
    EXPECT_EQ(cell("F_DM2WON").number, 724.05);
    EXPECT_EQ(cell("F_DECMA").number, 2);
    EXPECT_EQ(cell("F_EQTY3").text, "(SANG + JUNG + int(KWAN/3))*10^-4");
    EXPECT_TRUE(cell("F_SDR2WON").field.empty());

    // These rows come from a function of their own, as the SYSTREE definition itself has no seeds
    // and its table is created empty.
    const auto& tree = SysTreeSeedRows();
    ASSERT_EQ(tree.size(), 4u);
    EXPECT_EQ(tree[0][0].text, "\\");
    EXPECT_EQ(tree[0][2].text, "전체\\");
    EXPECT_EQ(tree[3][2].text, "소분류");
}

TEST(CatalogTest, ProjectTableNamesByIndex) {
    // The position is the project table index and must hold one name for each index below
    // ProjTableCount.
    const char* names[] = {"NCODE1", "NCODE2", "HCODE1", "HCODE2", "ECODE1", "ECODE2", "MCODE",
                           "LCODE",  "GCODE",  "QCODE",  "JCODE1", "JCODE2", "JLME"};
    for (int i = 0; i < ProjTableCount; ++i) {
        EXPECT_EQ(ProjectTableBaseName(i), names[i]);
        EXPECT_EQ(ProjectTableFileName(i), std::string(names[i]) + ".DBF");
    }
    // Index 13 is one past the last name. Out-of-range indexes answer an empty name or a null
    // definition.
    EXPECT_EQ(ProjectTableBaseName(13), "");
    EXPECT_EQ(ProjectTableDefinition(-1), nullptr);
}
