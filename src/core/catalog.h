#pragma once
// The structures of every table the program creates itself: the thirteen code
// tables and JUNG.DBF of a project, the system tables of the program folder
// and the side tables. Each definition lists its fields in creation order,
// its index tags and the rows a new table is seeded with.

#include <span>
#include <string>
#include <vector>

namespace vyn {

// Widths shared by the whole program.
inline constexpr int CodeWidth = 12;     // every code field and key
inline constexpr int DesWidth = 40;      // names and sizes
inline constexpr int ProjCodeWidth = 10; // project codes of the register and the tree
inline constexpr int SeqWidth = 5;       // F_SEQ
inline constexpr int FoxDriver = 2;      // DBF + CDX compound index + FPT memo
inline constexpr int ProjTableCount = 13;

// One field of a table definition. Types: 'C' character, 'N' numeric,
// 'M' memo (10 wide in the DBF, text in the FPT), 'L' logical, 'D' date.
struct FieldDef {
    std::string name;
    char type = 'C';
    int width = 0;
    int decimals = 0;
};

// One tag of the production index.
struct TagDef {
    std::string tag;
    std::string key;
    std::string condition; // FOR condition; empty for none
};

// One value of a seed row: text for character fields, number for numeric
// ones (the field's type decides which is written).
struct SeedCell {
    std::string field;
    std::string text;
    double number = 0;
};
using SeedRow = std::vector<SeedCell>;

struct TableDef {
    std::string name; // usual base name without ".DBF"; empty when the caller names it
    std::vector<FieldDef> fields;
    std::vector<TagDef> tags;
    std::vector<SeedRow> seeds; // written when the table is created
};

enum class TableId {
    // Project code tables, in table-index order 0..12.
    NCode1,
    NCode2,
    HCode1,
    HCode2,
    ECode1,
    ECode2,
    MCode,
    LCode,
    GCode,
    QCode,
    JCode1,
    JCode2,
    Jlme,
    // Project settings, system and side tables.
    Jung,
    SysProj,
    SysTree,
    MpsInfo,
    LdbcInfo,
    SanVar,
    MacroRef,
    Bimok,
    SpecialCode,
    CodeList,
    // Results of the resource and work-item aggregation and their scratch table.
    ProjBor,
    ProjBow,
    BorFree,
};

const TableDef& TableDefinition(TableId id);

// The definition of project table `index` (0..12), or nullptr.
const TableDef* ProjectTableDefinition(int index);

// "NCODE1" .. "JLME" by table index; empty for any other index.
std::string ProjectTableBaseName(int index);
// The base name with ".DBF".
std::string ProjectTableFileName(int index);

// The rows an empty project category tree is seeded with (SYSTREE.DBF is
// created empty; the start-up opener writes these when it has no record).
const std::vector<SeedRow>& SysTreeSeedRows();

// A field of `def` by name (case-insensitive), or nullptr.
const FieldDef* FindField(const TableDef& def, const std::string& name);

} // namespace vyn
