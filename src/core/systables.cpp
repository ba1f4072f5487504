/*
 * Makes tables by passing CreateTableFromDef a definition looked up by TableId, so a table's
 * structure is changed in its definition and not here. No state is kept between calls. Two tables
 * need more than that one call: a category tree is created first, then opened by the caller and
 * handed to SeedSysTree, and a work table's leftovers are cleared with TakeAwayWorkTable before it
 * is made anew.
 */
#include "core/systables.h"

#include "core/catalog.h"
#include "core/catalogcreate.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "xbase/dbfformat.h"
#include "xbase/fileio.h"
#include "xbase/table.h"

namespace vyn {

bool CreateSysProjTable(const std::string& folder, const std::string& name, int driver) {
    return CreateTableFromDef(folder, name, driver, TableDefinition(TableId::SysProj));
}

bool CreateSysTreeTable(const std::string& folder, const std::string& name, int driver) {
    return CreateTableFromDef(folder, name, driver, TableDefinition(TableId::SysTree));
}

bool CreateMpsInfoTable(const std::string& folder, const std::string& name, int driver) {
    return CreateTableFromDef(folder, name, driver, TableDefinition(TableId::MpsInfo));
}

bool CreateLdbcInfoTable(const std::string& folder, const std::string& name, int driver) {
    return CreateTableFromDef(folder, name, driver, TableDefinition(TableId::LdbcInfo));
}

bool CreateSanVarTable(const std::string& folderIn, bool reset) {
    std::string folder = TrimSpaces(folderIn);
    std::string found = FindFileNoCase(folder, "SANVAR.DBF");
    // A missing table is created whatever `reset` says; Zap is reached only for one that was
    // found.
    if (found.empty())
        return CreateTableFromDef(folder, "SANVAR", FoxDriver, TableDefinition(TableId::SanVar));
    if (!reset) return true;
    TVynTable table;
    // The name comes from the path found, so the file's own spelling is used: "/w/sanvar.dbf"
    // gives "sanvar.dbf".
    if (!table.SetDatabaseName(folder) ||
        !table.SetTableName(found.substr(found.find_last_of('/') + 1)))
        return false;
    return table.Zap();
}

bool CreateMacroRefTable(const std::string& folder, const std::string& name, int driver) {
    return CreateTableFromDef(folder, name, driver, TableDefinition(TableId::MacroRef));
}

bool CreateBimokTable(const std::string& folder, int driver) {
    return CreateTableFromDef(folder, "EjBIMK", driver, TableDefinition(TableId::Bimok));
}

bool CreateSpecialCodeTable(const std::string& folder, int driver) {
    return CreateTableFromDef(folder, "EjSpcl", driver, TableDefinition(TableId::SpecialCode));
}

bool CreateCodeListTable(const std::string& folder, const std::string& name, std::string* why) {
    return CreateTableFromDef(folder, name, FoxDriver, TableDefinition(TableId::CodeList), true,
                              why);
}

bool TakeAwayWorkTable(TVynTable& probe, const std::string& folder, const std::string& name,
                       const std::string& file) {
    if (const std::string path = FindFileNoCase(folder, file); !path.empty()) {
        // Only a holder's lock keeps it (a torn table opens for nobody).
        xbase::File held;
        if (held.Open(path, true) == 0 &&
            !held.TryLock(xbase::dbf::kOpenLockOffset, 1, xbase::File::LockKind::Write)) {
            held.Close();
            // This open is expected to fail and leave its refusal in `probe` for the caller. If it
            // succeeds, the holder has let go since the lock test, so the probe is closed and the
            // files are deleted after all.
            if (!probe.OpenExclusive(folder, file, "CDX")) return false;
            probe.Close();
        }
    }
    // Reached also when no DBF was found, so an index left without its table goes too.
    DeleteFiles(TablePath(folder, name + ".*"));
    return true;
}

bool SeedSysTree(TVynTable& tree) {
    if (!tree.Active()) return false;
    // Makes a repeated call add nothing, since it finds the rows of the first.
    if (tree.Data().Count() > 0) return true;
    return AppendSeedRows(tree, SysTreeSeedRows());
}

} // namespace vyn
