#pragma once
// Creating the tables of a project folder: the thirteen code tables and
// JUNG.DBF. Each creator takes the folder, the base name (without ".DBF") and
// the engine driver (FoxDriver) and answers true when the table exists
// afterwards; an existing table file is left untouched and counts as success.

#include <string>

#include "core/catalog.h"

namespace vyn {

class TVynTable;

// Creates folder/name.DBF with the fields of `def` when no such file exists,
// builds the tags of `def` (when buildTags) and appends its seed rows, both
// while holding the new table exclusively. False when the file cannot be
// created or a tag or row cannot be written or synced (a partly built CDX is
// removed); `why`, when given, then names the file and the reason.
bool CreateTableFromDef(const std::string& folder, const std::string& name, int driver,
                        const TableDef& def, bool buildTags = true, std::string* why = nullptr);

// NCODE1 .. JLME, then JUNG.DBF, stopping at the first failure; `why`, when
// given, then names the file that failed and the reason.
bool CreateProjectTables(const std::string& folder, int driver, std::string* why = nullptr);

// Detail tables NCODE1, HCODE1, ECODE1, JCODE1 (F_CODE1 is 18 wide in JCODE1).
bool CreateCodeDetailTable(const std::string& folder, const std::string& name, int driver);
// List tables NCODE2, HCODE2, ECODE2, JCODE2.
bool CreateCodeHeaderTable(const std::string& folder, const std::string& name, int driver);
// MCODE; the migration copy "TMP_MCODE" (any case) gets no index.
bool CreateMCodeTable(const std::string& folder, const std::string& name, int driver);
bool CreateLCodeTable(const std::string& folder, const std::string& name, int driver);
bool CreateGCodeTable(const std::string& folder, const std::string& name, int driver);
bool CreateQCodeTable(const std::string& folder, const std::string& name, int driver);
bool CreateJlmeTable(const std::string& folder, const std::string& name, int driver);

// JUNG.DBF when missing: a copy of the template SYSCOM/jung.Dbf of the
// program folder when there is one, else a new table with the default row.
bool EnsureJungDbf(const std::string& folder);
bool EnsureJungDbf(const std::string& folder, const std::string& programDir);
// JUNG.DBF with its default row when missing; an existing table keeps its
// rows (an empty one gets the default row).
bool CreateJungDbf(const std::string& folder);
// Empties JUNG.DBF (creating it when missing) and writes the default row.
bool ResetJungDbf(const std::string& folder);
// Whether an open JUNG.DBF has the current structure (F_SDR2WON present,
// F_H1 60 wide).
bool JungIsCurrent(TVynTable& jung);
// Whether an open MCODE has the current structure (F_CS01 with 3 decimals).
bool MCodeIsCurrent(TVynTable& mcode);
// Whether an open project register has the current structure (F_LASTD 8 wide).
bool SysProjIsCurrent(TVynTable& sysproj);
// Brings JUNG.DBF to the current structure: the values of the fields both
// structures share are kept, a missing F_SDR2WON becomes 1000, the rest take
// their defaults. The new table is built beside the old one and replaces it
// by a rename. A current table is left unchanged.
bool UpgradeJungDbf(const std::string& folder);

// Name of the settings table of a project folder.
inline constexpr const char* JungFileName = "JUNG.DBF";

// Writes the seed rows (text or number by the field's type) at the end of an
// open table, each committed; false at the first refusal.
[[nodiscard]] bool AppendSeedRows(TVynTable& table, const std::vector<SeedRow>& rows);

} // namespace vyn
