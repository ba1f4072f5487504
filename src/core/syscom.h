#pragma once
// The shared tables of the program folder's SYSCOM folder: the formula
// library, the labour and material price-book registers and prices, the unit
// tables, the material classes, the suppliers, the facility-material code
// catalogue with its maps, the saved find expressions and the equipment-cost
// templates.
//
// Their structures are data (TableDef, as in core/catalog.h). A fresh
// installation has no SYSCOM folder: EnsureSyscomFolder builds one, with
// every table empty apart from the seed rows its definition gives, before
// anything else looks at the folder. A SYSCOM folder that exists is never
// filled in behind the user's back (start-up reports the user tables it
// lacks); only the data the program ships is added when missing.
//
// Start-up, in this order:
//   1. EnsureSyscomFolder(ProgramDir())   - before EnsureProgramFolders(),
//      which would otherwise leave an empty SYSCOM that counts as existing;
//   2. ConvertSystemCodeTables(...)       - core/sysupgrade.h;
//   3. the openers, checking SyscomStartupFiles() in their order; the four
//      whose entry has widenOnOpen call UpgradeSystemCodeTable first.

#include <filesystem>
#include <string>
#include <vector>

#include "core/catalog.h"

namespace vyn {

enum class SyscomTable {
    Formula,     // FILE2F: formulas ("F...") and work macros ("Z...")
    LdbcInfo,    // register of the common labour price periods
    LdbUInfo,    // register of the user's labour price books
    LdbUser,     // user labour prices
    LdbCost,     // common labour prices
    UnitConv,    // MpsUniA: unit conversions
    UnitGroup,   // MpsUniG: unit groups
    MdbUser,     // user material prices
    MdbUInfo,    // register of the user's material price books
    MpsCdmk,     // material class names
    MpsClas,     // material classes
    CmpyInfo,    // suppliers
    CmpyRela,    // suppliers of material classes
    SiCode,      // facility-material code catalogue
    SiCodeClas,  // its classes
    SiCodeCdmk,  // its code groups
    Mapping,     // material price-database code -> facility-material code
    MappingL,    // labour price-database code -> facility-material code
    MacroRef,    // saved find expressions
    EjBimk,      // expense categories of the equipment-cost basis (template)
    EjSpcl,      // lump-sum codes of the equipment-cost basis (template)
    JibTemplate, // Jib: the cost summary builder's template sheet
    RateTable,   // RATE2016: the yearly table of the overhead-rate wizard
    BudgetB09,   // RptB09If: seed lines of the construction budget (KOPEC form)
    BudgetB11,   // RptB11If: seed lines of the construction budget (KEPCO form)
};

struct SyscomEntry {
    SyscomTable id;
    std::string baseName; // file base name as created ("LdbUser" -> LdbUser.DBF)
    std::string
        messagePath;  // the path start-up messages show after ProgramDir ("\SYSCOM\LDBUSER.DBF")
    bool startupFile; // start-up opens it and lists it when missing
    bool widenOnOpen; // start-up widens its F_CODE to CodeWidth before opening
};

// Every SYSCOM table, start-up files first in the order start-up checks them.
const std::vector<SyscomEntry>& SyscomEntries();
const SyscomEntry& SyscomEntryOf(SyscomTable id);
// The thirteen SYSCOM files start-up opens, in the order it checks them:
// FILE2F, LDBCINFO, LDBUINFO, LDBUSER, LDBCOST, MPSUNIA, MPSUNIG, MDBUSER,
// MDBUINFO, MPSCDMK, MPSCLAS, CmpyInfo, CMPYRELA.
std::vector<SyscomEntry> SyscomStartupFiles();

// Fields, tags and seed rows of a SYSCOM table.
const TableDef& SyscomTableDefinition(SyscomTable id);

// folder/<baseName>.DBF with its tags and seed rows when no such file exists
// (any letter case); true when the table exists afterwards.
bool CreateSyscomTable(const std::string& folder, SyscomTable id);

// Creates every SYSCOM table missing from folder. Goes on past a failure;
// false when any table could not be created, with their base names in
// `failed` (when given).
bool CreateSyscomTables(const std::string& folder, std::vector<std::string>* failed = nullptr);

enum class SyscomSetup {
    Present, // the folder existed; nothing was touched
    Created, // it was missing and has been built with every table
    Failed,  // it was missing and could not be built; nothing is left behind
};

// When programDir has no SYSCOM folder, builds one: every table is created in
// a private folder beside it, which is renamed to SYSCOM only when all of
// them were made, so a failure or a crash never leaves a half-filled SYSCOM.
// On Failed, `error` (when given) gets a CP949 message for the user.
SyscomSetup EnsureSyscomFolder(const std::filesystem::path& programDir,
                               std::string* error = nullptr);

// The data the program ships rather than the user keeps: the cost summary
// builder's template sheet (Jib.Dbf), the overhead-rate table (RATE2016.DBF),
// the statutory rates (JGRatio.ini) and the budget statements' seed lines
// (RptB09If.dbf, RptB11If.dbf). A SYSCOM folder made by an earlier
// version lacks them; each missing one is made in a private folder beside
// SYSCOM and moved in whole. Files that exist, in any letter case, are never
// touched. Answers the base names added; `failed` (when given) gets those
// that could not be.
std::vector<std::string> AddMissingShippedData(const std::filesystem::path& syscomFolder,
                                               std::vector<std::string>* failed = nullptr);

} // namespace vyn
