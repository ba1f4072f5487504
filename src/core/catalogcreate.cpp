/*
 * Creates missing tables from their definitions, fills in seed rows, and creates, resets or
 * upgrades JUNG.DBF. CreateProjectTables runs one creator per table index; each ends in
 * CreateTableFromDef, which writes the file, then its tags, then its seeds through AppendSeedRows,
 * and JUNG follows last. The creators return only a bool, so the reason of a failure travels in
 * the thread-local lastFault, which must be read before the next creation on that thread clears
 * it. A file already present counts as created, and its structure is not looked at.
 */
#include "core/catalogcreate.h"

#include <filesystem>
#include <system_error>

#include "core/sysupgrade.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/paths.h"
#include "xbase/table.h"

namespace vyn {

namespace fs = std::filesystem;

namespace {

// The production index of a table file: the same base name with ".CDX".
std::string CdxPathOf(const std::string& dbfPath) {
    fs::path p(dbfPath);
    std::string ext = p.extension().string();
    // The case of the first letter after the dot decides: "a.dbf" gives "a.cdx", while "a.DBF" and
    // "a.Dbf" give "a.CDX".
    bool lower = !ext.empty() && ext[1] >= 'a' && ext[1] <= 'z';
    return p.replace_extension(lower ? ".cdx" : ".CDX").string();
}

void RemoveQuietly(const std::string& path) {
    // With an error code, a missing file or a refused removal raises no exception; the outcome is
    // deliberately dropped.
    std::error_code ec;
    fs::remove(path, ec);
}

bool IsName(const std::string& name, const char* upper) {
    // Only name is folded, so upper must already be in capitals: " jcode1 " matches "JCODE1".
    return UpperAscii(TrimSpaces(name)) == upper;
}

// Why the last CreateTableFromDef of this thread failed (file and reason).
thread_local std::string lastFault;

bool WriteJungDefaults(TVynTable& jung) {
    // Appends without looking at what is there, so callers first make sure the table is empty;
    // otherwise a second settings row would appear.
    return AppendSeedRows(jung, TableDefinition(TableId::Jung).seeds);
}

} // namespace

// Each row is appended, filled and committed on its own. A failure discards the row in progress,
// but rows committed before it remain in the table.
bool AppendSeedRows(TVynTable& table, const std::vector<SeedRow>& rows) {
    xbase::Table& t = table.Data();
    for (const SeedRow& row : rows) {
        if (!xbase::Done(t.Append())) return false;
        for (const SeedCell& cell : row) {
            int i = t.FieldIndex(cell.field);
            if (i < 0) {
                t.Discard();
                return false;
            }
            // The type comes from the open file, not the definition. Only N and F take the number;
            // everything else, logical "T" and "F" included, is written from the text.
            char type = t.Field(i).type;
            xbase::Status s = (type == 'N' || type == 'F') ? t.PutDouble(i, cell.number)
                                                           : t.PutString(i, cell.text);
            if (!xbase::Done(s)) {
                t.Discard();
                return false;
            }
        }
        if (!xbase::Done(t.Commit())) return false;
    }
    return true;
}

bool CreateTableFromDef(const std::string& folder, const std::string& name, int driver,
                        const TableDef& def, bool buildTags, std::string* why) {
    lastFault.clear();
    // Records the reason for both kinds of caller, those passing why and those reading lastFault,
    // and returns false so that it can stand in a return statement. On success why is left
    // untouched.
    const auto failed = [&](std::string text) {
        lastFault = std::move(text);
        if (why) *why = lastFault;
        return false;
    };
    std::string file = name + ".DBF";
    // The search ignores case, so "mcode.dbf" on disk also keeps "MCODE.DBF" from being created
    // beside it.
    if (!FindFileNoCase(folder, file).empty()) return true;
    std::string path = TablePath(folder, file);
    if (xbase::Status s = xbase::Status::Ok;
        !TVynTable::CreateTableFile(path, driver, def.fields, &s))
        return failed(PathText(fs::path(path)) + "\r" + xbase::StatusText(s));
    bool tags = buildTags && !def.tags.empty();
    // Seeds are written even when buildTags is false; only a table with neither tags nor seeds to
    // write skips the open.
    if (!tags && def.seeds.empty()) return true;

    TVynTable table;
    // Asked for before the open, so that tags and seeds are written while the table is held alone.
    table.SetExclusive(true);
    bool ok = table.OpenTable(folder, file, "CDX");
    std::string fault = ok ? "" : TableFaultText(table, table.OpenRefusal());
    if (ok && tags) {
        for (const TagDef& tag : def.tags) {
            xbase::Status s = xbase::Status::Ok;
            if (CreateIndexTag(table, tag.tag, tag.key, tag.condition, &s) < 0) {
                ok = false;
                fault = TableFaultText(table, s);
                break;
            }
        }
    }
    if (ok && !def.seeds.empty()) {
        table.SetOrder(0);
        ok = AppendSeedRows(table, def.seeds);
        // AppendSeedRows answers only yes or no, so the reason is given as IoError whichever step
        // failed.
        if (!ok) fault = TableFaultText(table, xbase::Status::IoError);
    }
    // The close writes out and syncs what the table and its index hold.
    if (table.Active())
        if (const xbase::Status s = table.Engine().Close(); ok && !xbase::Done(s)) {
            ok = false;
            fault = TableFaultText(table, s);
        }
    table.Close();
    table.SetExclusive(false);
    if (!ok && tags) RemoveQuietly(CdxPathOf(path)); // no half-built index: it counts as missing
    return ok ? true : failed(fault);
}

bool CreateCodeDetailTable(const std::string& folder, const std::string& name, int driver) {
    // Any other name gets the NCODE1 structure, which HCODE1 and ECODE1 share apart from the table
    // name.
    TableId id = IsName(name, "JCODE1") ? TableId::JCode1 : TableId::NCode1;
    return CreateTableFromDef(folder, name, driver, TableDefinition(id));
}

bool CreateCodeHeaderTable(const std::string& folder, const std::string& name, int driver) {
    // The four list tables have the same fields and tag, so the NCODE2 definition serves them all.
    return CreateTableFromDef(folder, name, driver, TableDefinition(TableId::NCode2));
}

bool CreateMCodeTable(const std::string& folder, const std::string& name, int driver) {
    // TMP_MCODE is created without its tag, and as MCODE has no seeds, the bare file is all that
    // is written.
    return CreateTableFromDef(folder, name, driver, TableDefinition(TableId::MCode),
                              !IsName(name, "TMP_MCODE"));
}

bool CreateLCodeTable(const std::string& folder, const std::string& name, int driver) {
    return CreateTableFromDef(folder, name, driver, TableDefinition(TableId::LCode));
}

bool CreateGCodeTable(const std::string& folder, const std::string& name, int driver) {
    return CreateTableFromDef(folder, name, driver, TableDefinition(TableId::GCode));
}

bool CreateQCodeTable(const std::string& folder, const std::string& name, int driver) {
    return CreateTableFromDef(folder, name, driver, TableDefinition(TableId::QCode));
}

bool CreateJlmeTable(const std::string& folder, const std::string& name, int driver) {
    return CreateTableFromDef(folder, name, driver, TableDefinition(TableId::Jlme));
}

bool CreateProjectTables(const std::string& folder, int driver, std::string* why) {
    using Creator = bool (*)(const std::string&, const std::string&, int);
    // Position i must suit the table that ProjectTableBaseName(i) names: detail and list creators
    // alternate for 0 to 5 and again for 10 and 11. The size is fixed, so a list one entry short
    // would still compile and end in a null pointer that the loop calls.
    const Creator creators[ProjTableCount] = {
        CreateCodeDetailTable, CreateCodeHeaderTable, CreateCodeDetailTable, CreateCodeHeaderTable,
        CreateCodeDetailTable, CreateCodeHeaderTable, CreateMCodeTable,      CreateLCodeTable,
        CreateGCodeTable,      CreateQCodeTable,      CreateCodeDetailTable, CreateCodeHeaderTable,
        CreateJlmeTable,
    };
    // The first failure ends the run; tables created before it stay and are passed over on the
    // next call.
    for (int i = 0; i < ProjTableCount; ++i)
        if (!creators[i](folder, ProjectTableBaseName(i), driver)) {
            if (why) *why = lastFault;
            return false;
        }
    // EnsureJungDbf can fail without reaching CreateTableFromDef, so a reason is cleared here to
    // let the code below tell "none given" from a real one.
    lastFault.clear();
    if (EnsureJungDbf(folder)) return true;
    if (why)
        *why = lastFault.empty() ? PathText(fs::path(TablePath(folder, JungFileName))) + "\r" +
                                       xbase::StatusText(xbase::Status::IoError)
                                 : lastFault;
    return false;
}

bool CreateJungDbf(const std::string& folderIn) {
    std::string folder = TrimSpaces(folderIn);
    std::string file = FindFileNoCase(folder, JungFileName);
    if (file.empty()) {
        if (!CreateTableFromDef(folder, "JUNG", FoxDriver, TableDefinition(TableId::Jung)))
            return false;
        return true;
    }
    // An existing table keeps what it holds; only an empty one gets the defaults.
    TVynTable jung;
    if (!jung.OpenTable(folder, fs::path(file).filename().string(), "CDX")) return false;
    bool ok = true;
    if (jung.Data().PhysicalCount() == 0) ok = WriteJungDefaults(jung);
    jung.Close();
    return ok;
}

bool ResetJungDbf(const std::string& folderIn) {
    std::string folder = TrimSpaces(folderIn);
    std::string file = FindFileNoCase(folder, JungFileName);
    if (file.empty()) return CreateJungDbf(folder);
    TVynTable jung;
    if (!jung.SetDatabaseName(folder) || !jung.SetTableName(fs::path(file).filename().string()))
        return false;
    // Zap runs on the named but unopened table; it is opened only afterwards to take the default
    // row. If that write fails the table stays empty, and CreateJungDbf fills an empty one.
    if (!jung.Zap()) return false;
    if (!jung.OpenTable(folder, fs::path(file).filename().string(), "CDX")) return false;
    bool ok = WriteJungDefaults(jung);
    jung.Close();
    return ok;
}

bool EnsureJungDbf(const std::string& folderIn, const std::string& programDir) {
    std::string folder = TrimSpaces(folderIn);
    if (!FindFileNoCase(folder, JungFileName).empty()) return true;
    // Tried in order: the existing file, a copy of the template, a table built from the
    // definition. A failed copy falls through to the build, and an empty programDir rules the
    // template out whatever the search finds.
    std::string templ = FindFileNoCase(programDir, "SYSCOM/jung.Dbf");
    if (!programDir.empty() && !templ.empty() &&
        CopyFileByStream(templ, TablePath(folder, JungFileName)))
        return true;
    return CreateJungDbf(folder);
}

bool EnsureJungDbf(const std::string& folder) {
    return EnsureJungDbf(folder, ProgramDir().string());
}

bool JungIsCurrent(TVynTable& jung) {
    // The order of the tests matters: F_H1 must be known to exist before its index is passed to
    // Field. A table whose F_H1 is 40 wide, say, is not current.
    return jung.Active() && jung.Data().FieldIndex("F_SDR2WON") >= 0 &&
           jung.Data().FieldIndex("F_H1") >= 0 &&
           jung.Data().Field(jung.Data().FieldIndex("F_H1")).width == 60;
}

namespace {

bool FieldIs(TVynTable& table, const char* name, int width, int decimals) {
    if (!table.Active()) return false;
    xbase::Table& t = table.Data();
    int i = t.FieldIndex(name);
    if (i < 0) return false;
    const xbase::FieldInfo& f = t.Field(i);
    // A negative width or decimals means that property is not compared; a closed table or a
    // missing field answers false.
    return (width < 0 || f.width == width) && (decimals < 0 || f.decimals == decimals);
}

} // namespace

bool MCodeIsCurrent(TVynTable& mcode) {
    return FieldIs(mcode, "F_CS01", -1, 3);
}

bool SysProjIsCurrent(TVynTable& sysproj) {
    return FieldIs(sysproj, "F_LASTD", 8, -1);
}

bool UpgradeJungDbf(const std::string& folderIn) {
    std::string folder = TrimSpaces(folderIn);
    std::string found = FindFileNoCase(folder, JungFileName);
    if (found.empty()) return false;
    std::string file = fs::path(found).filename().string();
    {
        // The inner scope ends this open before the rebuild, which needs the table to itself.
        TVynTable current;
        if (!current.OpenTable(folder, file, "CDX")) return false;
        if (JungIsCurrent(current)) return true;
    }

    // The safe rebuild: the old table is held alone, the new one is built and
    // counted in a private folder and only then renamed into place (its memo
    // and index files with it). Fields the old structure lacked take the
    // values of the default row; the SDR rate starts at 1000.
    const TableDef def = TableDefinition(TableId::Jung);
    RebuildOptions options;
    options.title = JungFileName;
    // Captures def by reference, which holds because the rebuild runs before this function
    // returns.
    options.beforeWrite = [&def](xbase::Table& dest, xbase::Table& source) {
        if (def.seeds.empty()) return;
        for (const SeedCell& cell : def.seeds.front()) {
            // A field the old table already had keeps its own value; only new ones take a default.
            // F_SDR2WON has no cell in the seed row, so this loop never reaches it and it is set
            // separately below.
            if (source.FieldIndex(cell.field) >= 0) continue;
            int j = dest.FieldIndex(cell.field);
            if (j < 0) continue;
            char type = dest.Field(j).type;
            if (type == 'N' || type == 'F')
                // Answered at the Commit (see xbase::Table::PutString).
                xbase::Ignore(dest.PutDouble(j, cell.number));
            else
                // Answered at the Commit (see xbase::Table::PutString).
                xbase::Ignore(dest.PutString(j, cell.text));
        }
        // Answered at the Commit (see xbase::Table::PutString).
        if (source.FieldIndex("F_SDR2WON") < 0) xbase::Ignore(dest.PutDouble("F_SDR2WON", 1000));
    };
    // The old field list is replaced outright, so a field missing from the definition is not in
    // the new table.
    auto reshape = [&def](std::vector<xbase::FieldDef>& fields) {
        fields.clear();
        for (const FieldDef& f : def.fields)
            fields.push_back({f.name, f.type, uint16_t(f.width), uint8_t(f.decimals)});
        return true;
    };
    // Every result other than UpgradeDone is reported as failure.
    return RebuildTableStructure(folder, file, reshape, options) == UpgradeDone;
}

} // namespace vyn
