#include "core/systables.h"

#include "core/catalog.h"
#include "core/catalogcreate.h"
#include "core/utils.h"
#include "core/vyntable.h"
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
    if (found.empty())
        return CreateTableFromDef(folder, "SANVAR", FoxDriver, TableDefinition(TableId::SanVar));
    if (!reset) return true;
    TVynTable table;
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

bool SeedSysTree(TVynTable& tree) {
    if (!tree.Active()) return false;
    if (tree.Data().Count() > 0) return true;
    return AppendSeedRows(tree, SysTreeSeedRows());
}

} // namespace vyn
