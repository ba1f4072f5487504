/*
 * Holds the structure of every table kept in the SYSCOM folder and creates those tables on disk.
 * Two parallel lists, the entries (file names and start-up flags) and the definitions (fields and
 * index tags), are both indexed by the SyscomTable value, and CreateSyscomTable joins them.
 * EnsureSyscomFolder builds a whole new folder and AddMissingShippedData fills gaps in an existing
 * one, so the first has to run before the second. Both write into a locked staging folder beside
 * SYSCOM and move the result into place by renaming, so that unfinished files are not built under
 * their final names.
 */
#include "core/syscom.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <system_error>

#include "core/budgetseeds.h"
#include "core/catalogcreate.h"
#include "core/jibtemplate.h"
#include "core/ratetables.h"
#include "core/vyntable.h"
#include "platform/lockeddir.h"
#include "platform/paths.h"

namespace vyn {

namespace fs = std::filesystem;

namespace {

FieldDef C(const char* name, int width) {
    return {name, 'C', width, 0};
}
FieldDef N(const char* name, int width, int decimals) {
    return {name, 'N', width, decimals};
}
FieldDef D(const char* name) {
    return {name, 'D', 8, 0};
}
FieldDef M(const char* name) {
    return {name, 'M', 10, 0};
}

constexpr int UnitWidth = 6;   // F_QUNIT and the other unit fields
// The width counts the decimal point as well: 12 + 1 + 3 = 16.
constexpr int PriceWidth = 16; // price columns: 12 digits and 3 decimals
constexpr int PriceDecimals = 3;
// The column loops below and the two-digit suffix from Two both depend on this; raising it changes
// the structure of LdbUser, LdbCost and MdbUser files created from then on.
constexpr int BookCount = 10; // user price books: columns 01..10

// Gives the column suffix, 1 as "01" and 10 as "10". The buffer holds two digits and the
// terminator, so n has to stay within 0 to 99; 100 would be cut to "10" and repeat a column name.
std::string Two(int n) {
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

// A register of price books or periods: column number, name, description.
TableDef BookRegister(const char* name) {
    // F_DBFLD is two characters wide, the same width as the suffix that Two puts on the price
    // columns.
    return {name,
            {C("F_DBFLD", 2), C("F_DBNAME", 12), C("F_DBDES", 30)},
            {{"DBNAME", "F_DBNAME", ""}},
            {}};
}

// Labour prices: code, name, size, unit and one price column per book.
TableDef LabourPrices(const char* name) {
    TableDef t{name,
               {C("F_CODE", CodeWidth), C("F_DES", DesWidth), C("F_SIZE", DesWidth),
                C("F_QUNIT", UnitWidth)},
               {{"CODE", "F_CODE", ""}},
               {}};
    for (int n = 1; n <= BookCount; ++n)
        t.fields.push_back(N(("F_CS" + Two(n)).c_str(), PriceWidth, PriceDecimals));
    return t;
}

// Each book takes four columns of its own (code, unit, price and date), so the table has 3 + 4 *
// 10 = 43 fields, against 4 + 10 = 14 in the labour tables, where all books share one code and
// unit.
TableDef MaterialUserPrices() {
    TableDef t{"MdbUser",
               {C("F_CODE", CodeWidth), C("F_DES", DesWidth), C("F_SIZE", DesWidth)},
               {{"CODE", "F_CODE", ""}},
               {}};
    for (int n = 1; n <= BookCount; ++n) {
        std::string nn = Two(n);
        t.fields.push_back(C(("F_CO" + nn).c_str(), CodeWidth));
        t.fields.push_back(C(("F_UN" + nn).c_str(), UnitWidth));
        t.fields.push_back(N(("F_CS" + nn).c_str(), PriceWidth, PriceDecimals));
        t.fields.push_back(D(("F_YM" + nn).c_str()));
    }
    return t;
}

// The position in this list is the key: SyscomTableDefinition indexes it by the SyscomTable value,
// so the order must match SyscomEntries line for line. A table added or moved in one list has to
// be added or moved at the same place in the other.
std::vector<TableDef> BuildDefinitions() {
    std::vector<TableDef> d;
    d.push_back({"FILE2F",
                 {C("F_CODE", CodeWidth), C("F_DES", DesWidth), C("F_SIZE", DesWidth),
                  C("F_QUNIT", UnitWidth), M("F_MEMO")},
                 {{"CODE", "F_CODE", ""}},
                 {}});
    TableDef ldbc = TableDefinition(TableId::LdbcInfo);
    d.push_back(ldbc);
    d.push_back(BookRegister("LdbUInfo"));
    d.push_back(LabourPrices("LdbUser"));
    d.push_back(LabourPrices("LdbCost"));
    d.push_back({"MpsUniA",
                 {C("F_SUNIT", UnitWidth), C("F_TUNIT", UnitWidth), N("F_TMOD", 16, 6)},
                 {{"SUNIT", "F_SUNIT", ""}},
                 {}});
    // The one table defined here without an index tag; its rows can only be read in record order.
    d.push_back({"MpsUniG", {C("F_GROUP", 200), C("F_QUNIT", UnitWidth)}, {}, {}});
    d.push_back(MaterialUserPrices());
    d.push_back(BookRegister("MdbUinfo"));
    d.push_back(
        {"MpsCdmk", {C("F_CODE", CodeWidth), C("F_DES", DesWidth)}, {{"CODE", "F_CODE", ""}}, {}});
    d.push_back({"MpsClas",
                 {C("F_CODE", CodeWidth), C("F_DES", DesWidth), C("F_FCODE", CodeWidth),
                  C("F_TCODE", CodeWidth)},
                 {{"CODE", "F_CODE", ""}},
                 {}});
    d.push_back({"CmpyInfo",
                 {C("F_CODE", CodeWidth), C("F_CONAME", 40), C("F_TEL", 20), C("F_FAX", 20),
                  C("F_OWNER", 14), C("F_ADDR", 50), C("F_ZIP", 10), C("F_BIGO", 60)},
                 {{"CODE", "F_CODE", ""}},
                 {}});
    d.push_back({"CmpyRela",
                 {C("F_CODE", CodeWidth), N("F_SEQ", SeqWidth, 0), C("F_COCODE", CodeWidth)},
                 {{"CODESEQ", "F_CODE+Str(F_SEQ,5)", ""}},
                 {}});
    d.push_back({"SICODE",
                 {C("F_CODE", CodeWidth), C("F_DES", DesWidth), C("F_SIZE", DesWidth),
                  C("F_QUNIT", UnitWidth)},
                 {{"CODE", "F_CODE", ""}},
                 {}});
    d.push_back({"SICODECLAS",
                 {C("F_CODE", CodeWidth), C("F_DES", DesWidth)},
                 {{"CODE", "F_CODE", ""}},
                 {}});
    // The tag is called CODE as in the other tables, but it runs over F_ACODE; a seek on it needs
    // the five-character code, not the value of F_CODE.
    d.push_back({"SICODECDMK",
                 {C("F_ACODE", 5), C("F_DES", DesWidth), C("F_CODE", CodeWidth)},
                 {{"CODE", "F_ACODE", ""}},
                 {}});
    // One tag per column, so a row can be found from whichever of the three codes is known.
    d.push_back(
        {"MAPPING",
         {C("F_MPSCODE", CodeWidth), C("F_SCODE", CodeWidth), C("F_PSCODE", CodeWidth)},
         {{"MPSCODE", "F_MPSCODE", ""}, {"SCODE", "F_SCODE", ""}, {"PSCODE", "F_PSCODE", ""}},
         {}});
    d.push_back({"MAPPINGL",
                 {C("F_LCODE", CodeWidth), C("F_SCODE", CodeWidth), C("F_SCODE_G", CodeWidth)},
                 {{"LCODE", "F_LCODE", ""}, {"SCODE", "F_SCODE", ""}, {"SCODE_G", "F_SCODE_G", ""}},
                 {}});
    // These structures are defined elsewhere and taken over as they are, so a change made there
    // also changes the SYSCOM files created here.
    d.push_back(TableDefinition(TableId::MacroRef));
    d.push_back(TableDefinition(TableId::Bimok));
    d.push_back(TableDefinition(TableId::SpecialCode));
    d.push_back(JibTemplateDefinition());
    d.push_back(RateTable2016Definition());
    d.push_back(BudgetSeedDefinition(true));
    d.push_back(BudgetSeedDefinition(false));
    return d;
}

// Built on the first call and kept until the program ends, which is why SyscomTableDefinition can
// hand out references into it.
const std::vector<TableDef>& Definitions() {
    static const std::vector<TableDef> defs = BuildDefinitions();
    return defs;
}

// A fresh private folder beside `target` (same file system, so a rename can
// put it in place), ".<target>.new-XXXXXX", locked by its maker until it is
// placed or gone; empty when none could be made.
std::string SiblingPrefix(const fs::path& target) {
    // For SYSCOM this gives ".SYSCOM.new-". Creating and clearing staging folders must use the
    // same prefix, or leftovers would not be found again.
    return "." + target.filename().string() + ".new-";
}
LockedDir MakeSiblingTempDir(const fs::path& target) {
    return LockedDir(target.parent_path(), SiblingPrefix(target));
}

} // namespace

const std::vector<SyscomEntry>& SyscomEntries() {
    using T = SyscomTable;
    // Must stand in the order of the SyscomTable values, since SyscomEntryOf uses the value as an
    // index. The first flag marks the 13 files that SyscomStartupFiles returns. The last one is
    // set for LdbUser, LdbCost, MdbUser and CmpyRela, the four whose openers in core/startup.h
    // convert an older structure first.
    static const std::vector<SyscomEntry> entries = {
        {T::Formula, "FILE2F", "\\SYSCOM\\FILE2F.DBF", true, false},
        {T::LdbcInfo, "LdbcInfo", "\\SYSCOM\\LDBCINFO.DBF", true, false},
        {T::LdbUInfo, "LdbUInfo", "\\SYSCOM\\LDBUINFO.DBF", true, false},
        {T::LdbUser, "LdbUser", "\\SYSCOM\\LDBUSER.DBF", true, true},
        {T::LdbCost, "LdbCost", "\\SYSCOM\\LDBCOST.DBF", true, true},
        {T::UnitConv, "MpsUniA", "\\SYSCOM\\MPSUNIA.DBF", true, false},
        {T::UnitGroup, "MpsUniG", "\\SYSCOM\\MPSUNIG.DBF", true, false},
        {T::MdbUser, "MdbUser", "\\SYSCOM\\MDBUSER.DBF", true, true},
        {T::MdbUInfo, "MdbUinfo", "\\SYSCOM\\MDBUINFO.DBF", true, false},
        {T::MpsCdmk, "MpsCdmk", "\\SYSCOM\\MPSCDMK.DBF", true, false},
        {T::MpsClas, "MpsClas", "\\SYSCOM\\MPSCLAS.DBF", true, false},
        {T::CmpyInfo, "CmpyInfo", "\\SYSCOM\\CmpyInfo.DBF", true, false},
        {T::CmpyRela, "CmpyRela", "\\SYSCOM\\CMPYRELA.DBF", true, true},
        {T::SiCode, "SICODE", "\\SYSCOM\\SICODE.DBF", false, false},
        {T::SiCodeClas, "SICODECLAS", "\\SYSCOM\\SICODECLAS.DBF", false, false},
        {T::SiCodeCdmk, "SICODECDMK", "\\SYSCOM\\SICODECDMK.DBF", false, false},
        {T::Mapping, "MAPPING", "\\SYSCOM\\MAPPING.DBF", false, false},
        {T::MappingL, "MAPPINGL", "\\SYSCOM\\MAPPINGL.DBF", false, false},
        {T::MacroRef, "MacroRef", "\\SYSCOM\\MacroRef.DBF", false, false},
        {T::EjBimk, "EjBIMK", "\\SYSCOM\\EjBIMK.DBF", false, false},
        {T::EjSpcl, "EjSpcl", "\\SYSCOM\\EjSpcl.DBF", false, false},
        {T::JibTemplate, "Jib", "\\SYSCOM\\Jib.Dbf", false, false},
        {T::RateTable, "RATE2016", "\\SYSCOM\\RATE2016.DBF", false, false},
        {T::BudgetB09, "RptB09If", "\\SYSCOM\\RptB09If.dbf", false, false},
        {T::BudgetB11, "RptB11If", "\\SYSCOM\\RptB11If.dbf", false, false},
    };
    return entries;
}

const SyscomEntry& SyscomEntryOf(SyscomTable id) {
    return SyscomEntries()[static_cast<size_t>(id)];
}

std::vector<SyscomEntry> SyscomStartupFiles() {
    std::vector<SyscomEntry> out;
    for (const SyscomEntry& e : SyscomEntries())
        if (e.startupFile) out.push_back(e);
    return out;
}

const TableDef& SyscomTableDefinition(SyscomTable id) {
    return Definitions()[static_cast<size_t>(id)];
}

// The file is named after the entry, not after the definition; that is how the structure of
// TableId::Bimok comes to be written as EjBIMK.
bool CreateSyscomTable(const std::string& folder, SyscomTable id) {
    return CreateTableFromDef(folder, SyscomEntryOf(id).baseName, FoxDriver,
                              SyscomTableDefinition(id));
}

// A failure does not stop the loop: the remaining tables are still tried, and failed, when given,
// receives the base name of each one that could not be made.
bool CreateSyscomTables(const std::string& folder, std::vector<std::string>* failed) {
    bool ok = true;
    for (const SyscomEntry& e : SyscomEntries()) {
        if (CreateSyscomTable(folder, e.id)) continue;
        ok = false;
        if (failed) failed->push_back(e.baseName);
    }
    return ok;
}

SyscomSetup EnsureSyscomFolder(const fs::path& programDir, std::string* error) {
    fs::path target = programDir / "SYSCOM";
    std::error_code ec;
    // Looks the folder up a second way, so that one stored under another letter case also counts
    // as present and no second SYSCOM is made beside it.
    PathResult found = JoinPath(programDir, "SYSCOM");
    // What a start killed while it made the folder or added to it left
    // (any letter case of its name).
    RemoveUnheldDirs(programDir, SiblingPrefix(target));
    if (fs::exists(target, ec) || (found && found.exists)) return SyscomSetup::Present;

    // Shared way out for every failed step: it clears the staging folder if there is one and gives
    // the same message whichever step failed. An empty path means there is nothing left to clear.
    auto fail = [&](const fs::path& staging) {
        if (!staging.empty()) fs::remove_all(staging, ec);
        if (error) *error = PathText(target) + " 디렉토리를 만들 수 없습니다.";
        return SyscomSetup::Failed;
    };
    // The error code is not looked at here; if the program folder cannot be made, the staging
    // folder cannot be either, and the empty path below reports it.
    fs::create_directories(programDir, ec);
    const LockedDir made = MakeSiblingTempDir(target);
    const fs::path& staging = made.Path();
    if (staging.empty()) return fail({});
    if (!CreateSyscomTables(staging.string())) return fail(staging);
    if (!WriteStatutoryRateFile(staging.string()) || !CreateJungDbf(staging.string()))
        return fail(staging);
    // Everything is complete before this point, so SYSCOM appears in a single step with all its
    // tables, the rate file and the jung table.
    fs::rename(staging, target, ec);
    if (ec) {
        // Another start may have made SYSCOM meanwhile: theirs stands.
        bool other = fs::exists(target);
        fs::remove_all(staging, ec);
        if (other) return SyscomSetup::Present;
        return fail({});
    }
    return SyscomSetup::Created;
}

std::vector<std::string> AddMissingShippedData(const fs::path& syscomFolder,
                                               std::vector<std::string>* failed) {
    std::vector<std::string> added;
    std::error_code ec;
    // Without the folder nothing is added and nothing is reported as failed; making it is the task
    // of EnsureSyscomFolder.
    if (!fs::is_directory(syscomFolder, ec)) return added;
    auto missing = [&](const std::string& fileName) {
        return FindFileNoCase(syscomFolder.string(), fileName).empty();
    };
    struct Item {
        std::string name; // reported base name
        std::string file; // the main file looked for
        std::function<bool(const std::string&)> make;
    };
    // Only these six are restored. The file name is what decides whether an item is missing, while
    // the first name is the one handed back to the caller.
    const std::vector<Item> items = {
        {"Jib", "Jib.Dbf",
         [](const std::string& d) { return CreateSyscomTable(d, SyscomTable::JibTemplate); }},
        {"RATE2016", "RATE2016.DBF",
         [](const std::string& d) { return CreateSyscomTable(d, SyscomTable::RateTable); }},
        {"JGRatio", "JGRatio.ini", [](const std::string& d) { return WriteStatutoryRateFile(d); }},
        // The equipment-cost basis template (초기화 of 중기사용료 산출 기초, and
        // what a new project's JUNG.DBF is copied from).
        {"jung", "jung.Dbf", [](const std::string& d) { return CreateJungDbf(d); }},
        {"RptB09If", "RptB09If.dbf",
         [](const std::string& d) { return CreateSyscomTable(d, SyscomTable::BudgetB09); }},
        {"RptB11If", "RptB11If.dbf",
         [](const std::string& d) { return CreateSyscomTable(d, SyscomTable::BudgetB11); }},
    };
    for (const Item& item : items) {
        if (!missing(item.file)) continue;
        // Each item gets a staging folder of its own, so one that fails leaves the others
        // unaffected and its partial files are removed with the folder.
        const LockedDir made = MakeSiblingTempDir(syscomFolder);
        const fs::path& staging = made.Path();
        bool ok = !staging.empty() && item.make(staging.string());
        if (ok) {
            // Companion files (index, memo) go in before the table itself,
            // so a table that is present is always whole.
            std::vector<fs::path> files;
            for (const auto& e : fs::directory_iterator(staging, ec))
                files.push_back(e.path());
            const std::string main = FindFileNoCase(staging.string(), item.file);
            // Moves the main file to the end of the list and keeps the others in their order. If
            // the main file was not made, main is empty, and the check after the loop reports the
            // item as failed.
            std::stable_partition(files.begin(), files.end(),
                                  [&](const fs::path& f) { return f.string() != main; });
            for (const fs::path& f : files) {
                fs::path to = syscomFolder / f.filename();
                // A file already there under the same name, in any letter case, is kept and not
                // overwritten; skipping it does not count as a failure.
                if (!FindFileNoCase(syscomFolder.string(), f.filename().string()).empty()) continue;
                fs::rename(f, to, ec);
                if (ec) ok = false;
            }
        }
        if (!staging.empty()) fs::remove_all(staging, ec);
        // Success is judged by looking in the SYSCOM folder again, not only by the result of the
        // steps. Each item that was missing ends up in exactly one list, except that failures go
        // unrecorded when failed is null.
        if (ok && !missing(item.file))
            added.push_back(item.name);
        else if (failed)
            failed->push_back(item.name);
    }
    return added;
}

} // namespace vyn
