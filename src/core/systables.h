#pragma once
// Creating the system tables of the program folder (project register,
// category tree, price-database registers) and the side tables kept in a
// project folder, the SYSCOM folder or the work folder. Every creator answers
// true when the table exists afterwards and leaves an existing file alone.

#include <string>

namespace vyn {

class TVynTable;
struct RebuildOptions;

// SYSPROJ: tags CODE and TCODE.
bool CreateSysProjTable(const std::string& folder, const std::string& name, int driver);
// SYSTREE: tag CODE, no rows (see SeedSysTree).
bool CreateSysTreeTable(const std::string& folder, const std::string& name, int driver);
// MpsInfo: tags BASED and LOC.
bool CreateMpsInfoTable(const std::string& folder, const std::string& name, int driver);
// LdbcInfo: tag DBNAME.
bool CreateLdbcInfoTable(const std::string& folder, const std::string& name, int driver);
// folder/SANVAR.DBF with tag VAR. An existing table keeps its variables
// unless `reset` asks for it to be emptied.
bool CreateSanVarTable(const std::string& folder, bool reset = false);
// A SANVAR.DBF of the older structure (no F_VARSTA) is rebuilt in the
// current one, every variable kept, under the progress window: the new table
// is built beside the old and renamed into place, so a failure leaves the old
// table as it was (false). True for a current or missing table; false too
// when an old table's missing tag cannot be built.
bool ConvertSanVarTable(const std::string& folder);
bool ConvertSanVarTable(const std::string& folder, const RebuildOptions& options);
// The saved find expressions: no index.
bool CreateMacroRefTable(const std::string& folder, const std::string& name, int driver);
// folder/EjBIMK.DBF with tag F_BIMOK and its nine rows.
bool CreateBimokTable(const std::string& folder, int driver);
// folder/EjSpcl.DBF with its three rows.
bool CreateSpecialCodeTable(const std::string& folder, int driver);
// The two-field code-list work table; its callers build their own tag.
// False when it cannot be made and written out; `why`, when given, then
// names the file and the reason.
[[nodiscard]] bool CreateCodeListTable(const std::string& folder, const std::string& name,
                                       std::string* why = nullptr);
// Takes away the files folder/name.* (any letter case) of a work table
// `file` (folder/name.DBF) before a run makes it anew: one a stopped run
// left, whole or torn, goes; one another run holds stays, and `probe`'s
// open refused says so (false).
[[nodiscard]] bool TakeAwayWorkTable(TVynTable& probe, const std::string& folder,
                                     const std::string& name, const std::string& file);

// Writes the four rows of an empty project category tree into an open
// SYSTREE table; a tree that has any record is left alone.
bool SeedSysTree(TVynTable& tree);

} // namespace vyn
