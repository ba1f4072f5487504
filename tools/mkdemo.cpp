// vyn-mkdemo: makes a program folder ($VYN_HOME) with SYSCOM and two empty
// registered projects P1 and P2 open in slots 1 and 2 and filed in the
// project tree under the small category "소분류", for driving the program by
// hand or on a virtual display. With --priced, P1 gets a small priced bill
// (labour and material prices, two unit-price analyses, one bill item) and
// P2 the same bill with two quantities changed, as a design change (press
// Ctrl+F3 in the program to calculate each).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/catalogcreate.h"
#include "core/projinfo.h"
#include "core/startup.h"
#include "core/syscom.h"
#include "core/vyntable.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace {

using Row = std::vector<std::pair<const char*, std::string>>;

// Says which table refused which step; false when it did.
bool Refused(vyn::xbase::Status answer, const vyn::xbase::Table& t, const char* step) {
    // Done decides what counts as success, and the raw status number is printed for the rest. The
    // answer is true on refusal, so callers can chain steps with || and stop at the first one that
    // fails.
    if (vyn::xbase::Done(answer)) return false;
    std::fprintf(stderr, "vyn-mkdemo: %s: %s answered %d\n", t.Path().c_str(), step, int(answer));
    return true;
}

// Appends one record per row, fills the named fields and commits before going on to the next row.
// The first failure ends the whole call with false, and rows committed before it stay in the
// table. Fields that a row doesn't name are left as Append made them. The table must already be
// open.
bool AddRows(vyn::TVynTable& table, const std::vector<Row>& rows) {
    vyn::xbase::Table& t = table.Data();
    for (const Row& row : rows) {
        if (Refused(t.Append(), t, "append")) return false;
        for (const auto& [name, value] : row) {
            // A negative index means the table has no such field, so a misspelt name in the row
            // lists below stops the run with a message instead of being dropped.
            const int f = t.FieldIndex(name);
            if (f < 0) {
                std::fprintf(stderr, "vyn-mkdemo: %s: no field %s\n", t.Path().c_str(), name);
                return false;
            }
            // The field's type in the table, not the row, picks the way the text is stored.
            // "150000" for an N field goes through std::stod and is put as 150000.0, while an M
            // field is written by name, not by index. Text for an N field must start with a
            // number, because std::stod throws on anything else, the empty string included.
            const vyn::xbase::Status put = t.Field(f).type == 'N' ? t.PutDouble(f, std::stod(value))
                                           : t.Field(f).type == 'M' ? t.WriteMemo(name, value)
                                                                    : t.PutString(f, value);
            if (Refused(put, t, name)) return false;
        }
        if (Refused(t.Commit(), t, "commit")) return false;
    }
    return true;
}

// Builds one detail row for AddRows: F_CODE is the owning analysis or bill item and F_CODE1 the
// code it draws on. Quantities travel as text, so "0.12" becomes a number only if the table
// declares F_QQTY numeric. Each value is copied into a std::string, so the row doesn't depend on
// the arguments staying alive.
Row Line(const char* code, int seq, const char* child, const char* des, const char* size,
         const char* unit, const char* qty) {
    return {{"F_CODE", code},   {"F_SEQ", std::to_string(seq)},
            {"F_CODE1", child}, {"F_DES", des},
            {"F_SIZE", size},   {"F_QUNIT", unit},
            {"F_QQTY", qty},    {"F_QINC", "100"},
            {"F_TMOD", "100"},  {"F_TQTY", "100"},
            {"F_QVAL", "100"}};
}

// A small priced bill in the project folder.
bool FillPricedProject(const fs::path& folder, bool changed) {
    // Both the project path and Dir are set before Open, and the tables must already exist in the
    // folder. Open(true) opens them and Open(false) further down closes them.
    vyn::TProjInfo p;
    p.SetProjPath(folder.string());
    p.Dir = folder.string();
    if (!p.Open(true)) {
        std::fprintf(stderr, "vyn-mkdemo: %s: cannot open the project tables\n",
                     folder.string().c_str());
        return false;
    }
    using vyn::TblHCode1, vyn::TblHCode2, vyn::TblLCode, vyn::TblMCode, vyn::TblNCode1,
        vyn::TblNCode2;
    const bool ok =
        AddRows(
            p.Table(TblLCode),
            {{{"F_CODE", "L0001"}, {"F_DES", "보통인부"}, {"F_QUNIT", "인"}, {"F_LA1", "150000"}},
             {{"F_CODE", "L0002"}, {"F_DES", "철근공"}, {"F_QUNIT", "인"}, {"F_LA1", "260000"}},
             {{"F_CODE", "L0003"},
              {"F_DES", "형틀목공"},
              {"F_QUNIT", "인"},
              {"F_LA1", "250000"}}}) &&
        AddRows(p.Table(TblMCode), {{{"F_CODE", "M0001"},
                                     {"F_DES", "레미콘"},
                                     {"F_SIZE", "25-24-150"},
                                     {"F_QUNIT", "M3"},
                                     {"F_MA1", "85000"}},
                                    {{"F_CODE", "M0002"},
                                     {"F_DES", "이형철근"},
                                     {"F_SIZE", "SD400 D13"},
                                     {"F_QUNIT", "TON"},
                                     {"F_MA1", "950000"}},
                                    {{"F_CODE", "M0003"},
                                     {"F_DES", "합판"},
                                     {"F_SIZE", "12mm"},
                                     {"F_QUNIT", "M2"},
                                     {"F_MA1", "9000"}}}) &&
        AddRows(p.Table(TblHCode2), {{{"F_CODE", "H0001"},
                                      {"F_DES", "철근 가공조립"},
                                      {"F_SIZE", "보통"},
                                      {"F_QUNIT", "TON"},
                                      {"F_AUTO", "Y"},
                                      {"F_TF", "A"}},
                                     {{"F_CODE", "H0002"},
                                      {"F_DES", "합판거푸집"},
                                      {"F_SIZE", "3회"},
                                      {"F_QUNIT", "M2"},
                                      {"F_AUTO", "Y"},
                                      {"F_TF", "A"}}}) &&
        AddRows(p.Table(TblHCode1), {Line("H0001", 10, "L0002", "철근공", "", "인", "2.5"),
                                     Line("H0001", 20, "L0001", "보통인부", "", "인", "1.2"),
                                     Line("H0002", 10, "M0003", "합판", "12mm", "M2", "0.4"),
                                     Line("H0002", 20, "L0003", "형틀목공", "", "인", "0.12"),
                                     Line("H0002", 30, "L0001", "보통인부", "", "인", "0.05")}) &&
        AddRows(p.Table(TblNCode2),
                {{{"F_CODE", "A0001"}, {"F_DES", "철근콘크리트공사"}, {"F_AUTO", "Y"}}}) &&
        AddRows(p.Table(TblNCode1),
                {Line("A0001", 10, "M0001", "레미콘", "25-24-150", "M3", changed ? "135" : "120"),
                 Line("A0001", 20, "M0002", "이형철근", "SD400 D13", "TON", "14.5"),
                 Line("A0001", 30, "H0001", "철근 가공조립", "보통", "TON", "14.5"),
                 Line("A0001", 40, "H0002", "합판거푸집", "3회", "M2", changed ? "600" : "560"),
                 Line("A0001", 50, "L0001", "콘크리트 타설 보통인부", "", "인", "18")});
    // Runs even when a row was refused. A failed close also makes the whole fill fail, whatever ok
    // holds.
    if (!p.Open(false)) {
        std::fprintf(stderr, "vyn-mkdemo: %s: cannot close the project tables\n",
                     folder.string().c_str());
        return false;
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    // Only the first argument is looked at, and it must match exactly; with anything else the
    // projects stay empty.
    const bool priced = argc > 1 && std::string(argv[1]) == "--priced";
    // The folders have to be in place before the system tables are opened below. If the SYSCOM
    // step fails, the || skips the second call.
    if (vyn::EnsureSyscomFolder(vyn::ProgramDir()) == vyn::SyscomSetup::Failed ||
        !vyn::EnsureProgramFolders()) {
        std::fprintf(stderr, "vyn-mkdemo: cannot prepare the program folder\n");
        return 1;
    }
    vyn::StartingUp = true;
    if (!vyn::OpenSystemEnvironment()) {
        std::fprintf(stderr, "vyn-mkdemo: %s: cannot open the system tables\n",
                     vyn::ProgramDir().string().c_str());
        return 1;
    }
    // The second character of the code tells the projects apart further down, so the codes must
    // keep the form letter plus digit.
    for (const char* code : {"P1", "P2"}) {
        const fs::path folder = vyn::ProgramDir() / "DATA" / code;
        // An existing folder is accepted; a real failure throws, as this overload takes no
        // error_code.
        fs::create_directories(folder);
        std::string why;
        if (!vyn::CreateProjectTables(folder.string(), vyn::FoxDriver, &why)) {
            std::fprintf(stderr, "vyn-mkdemo: %s: cannot make the project tables: %s\n",
                         folder.string().c_str(), why.c_str());
            return 1;
        }
        if (priced && !FillPricedProject(folder, code[1] == '2')) {
            std::fprintf(stderr, "vyn-mkdemo: cannot fill the priced bill\n");
            return 1;
        }
        // A project is registered only once its tables exist and, with --priced, are filled, so a
        // failure above adds no entry for it. F_LOC holds a relative path with backslashes, such
        // as .\DATA\P1, not the full path used to create the folder.
        vyn::xbase::Table& reg = vyn::SysProjTable.Data();
        if (Refused(reg.Append(), reg, "append") ||
            Refused(reg.PutString("F_CODE", code), reg, "F_CODE") ||
            Refused(reg.PutString("F_LOC", std::string(".\\DATA\\") + code), reg, "F_LOC") ||
            Refused(reg.PutString("F_DES", std::string("Demo ") + code), reg, "F_DES") ||
            Refused(reg.Commit(), reg, "commit"))
            return 1;
        // Both projects get a record under the same F_CODE, with the project in F_CODE1. F_SEQ is
        // 10 for P1 and 20 for P2, which keeps them distinct and in order within the category.
        vyn::xbase::Table& tree = vyn::SysTreeTable.Data();
        if (Refused(tree.Append(), tree, "append") ||
            Refused(tree.PutString("F_CODE", "소분류"), tree, "F_CODE") ||
            Refused(tree.PutDouble("F_SEQ", code[1] == '1' ? 10 : 20), tree, "F_SEQ") ||
            Refused(tree.PutString("F_CODE1", code), tree, "F_CODE1") ||
            Refused(tree.Commit(), tree, "commit"))
            return 1;
    }
    vyn::FreeProjectSlots();
    vyn::CloseSystemTables();
    vyn::TIniFile ini(vyn::WorkDir() / "SYSPROJ.INI");
    // Set up before the writes; the result of its Commit is the one check made on all three of
    // them.
    vyn::TIniSave save(ini);
    // The count has to agree with the X_CODE keys that follow: 2 goes with X_CODE1 and X_CODE2.
    ini.WriteInteger("SYSPROJ", "X_MAXPROJ", 2);
    ini.WriteString("SYSPROJ", "X_CODE1", "P1");
    ini.WriteString("SYSPROJ", "X_CODE2", "P2");
    if (!save.Commit()) {
        std::fprintf(stderr, "vyn-mkdemo: %s: cannot write\n", ini.FileName().string().c_str());
        return 1;
    }
    // Standard output carries just the program folder, and only on success; error messages go to
    // standard error.
    std::printf("%s\n", vyn::ProgramDir().string().c_str());
    return 0;
}
