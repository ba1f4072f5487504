/*
 * Brings the program from nothing to its opened projects. OpenSystemEnvironment drives it: it
 * resets the shared globals, finishes or removes what interrupted work left, converts and opens
 * the system tables through CheckSystemFiles, then fills the project slots and opens the
 * remembered projects. The order matters, because each step relies on files the one before has
 * repaired or created. The table openers share OpenNamedTable and answer success or a code, from
 * which CheckSystemFiles builds its messages.
 */
#include "core/startup.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "core/catalog.h"
#include "core/catalogcreate.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/openproject.h"
#include "core/progress.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/setaside.h"
#include "core/syscom.h"
#include "core/systables.h"
#include "core/sysupgrade.h"
#include "core/userconfig.h"
#include "core/utils.h"
#include "core/wholerun.h"
#include "platform/archive.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "xbase/settings.h"
#include "xbase/table.h"

namespace vyn {

namespace fs = std::filesystem;

uint32_t SelectColor = 14926500;
uint32_t SelectFontColor = ClNavy;
uint32_t GridColor = ClWindow;
uint32_t GridFontColor = ClWindowText;
bool JungLmeWindowOpen = false;
bool SubWinExists = false;
KeyList SubSelectList;
std::vector<std::string> SubSelectOrder;

// The shared system tables. After start-up the register, the category tree and the formula table
// stay open; the other openers only prove that their table opens, then close it with its folder
// and name still set.
TVynTable SysProjTable;
TVynTable SysTreeTable;
TVynTable FormulaTable;
TVynTable MpsInfoTable;
TVynTable LdbcInfoTable;
TVynTable LdbUInfoTable;
TVynTable LdbUserTable;
TVynTable LdbCostTable;
TVynTable UnitConvTable;
TVynTable UnitGroupTable;
TVynTable MdbUserTable;
TVynTable MdbUInfoTable;
TVynTable MpsCdmkTable;
TVynTable MpsClasTable;
TVynTable CmpyInfoTable;
TVynTable CmpyRelaTable;

namespace {

// A static inside the function is built at its first use, so the hooks can be set from another
// file's static initialisation too.
StartupHooks& Hooks() {
    static StartupHooks hooks;
    return hooks;
}

std::string ProgramFolder() {
    return ProgramDir().string();
}

// The SYSCOM folder as it is spelt on disk.
std::string SyscomFolder() {
    std::string found = FindFileNoCase(ProgramFolder(), "SYSCOM");
    return found.empty() ? SyscomDir().string() : found;
}

// Looks at the disk at each call, because OpenSystemEnvironment may have the folder set up between
// two calls.
bool SyscomExists() {
    std::error_code ec;
    return fs::is_directory(SyscomFolder(), ec);
}

// A file's place below the program folder for messages: "\SYSCOM\X.DBF"
// becomes "<program folder>/SYSCOM/X.DBF".
std::string FileText(std::string_view place) {
    std::string rel(place);
    for (char& c : rel)
        if (c == '\\') c = '/';
    // Only backslashes are changed, so a caller may pass a whole sentence that begins with the
    // place, as the openers do with their "cannot create" messages.
    return PathText(ProgramDir()) + rel;
}

// Lets waiting events through before sleeping, so that the start-up screen can show its last step.
// OpenAllProjects calls it once at the start and once per code, which adds a tenth of a second
// each time.
void Pause() {
    PumpEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// Opens a system table in the folder: builds the tags its CDX lacks
// (holding it alone; all of them when the CDX is missing), checks that it
// opens shared, and leaves it open on order 1 or closed but named.
bool OpenNamedTable(TVynTable& t, const std::string& folder, const std::string& file,
                    const std::vector<TagDef>& tags, bool keepOpen) {
    try {
        t.Close();
        t.SetExclusive(false);
        // Folder and file are set ahead of the checks, so a table that is missing or refused still
        // carries its names.
        t.SetDatabaseName(folder);
        t.SetTableName(file);
        if (FindFileNoCase(folder, file).empty()) return false;
        if (!OpenWithTags(t, folder, file, tags)) return false;
        if (keepOpen) {
            // A table without tags has no order 1 to select.
            if (!tags.empty()) t.SetOrder(1);
        } else {
            t.Close();
        }
        return true;
    } catch (...) {
        // An exception counts as a plain refusal; the table is left closed and set back to shared,
        // so a later open does not inherit the exclusive mode.
        t.Close();
        t.SetExclusive(false);
        return false;
    }
}

// The frame of the four openers that widen an old F_CODE first.
int OpenConvertingTable(TVynTable& t, const std::string& file, const std::vector<TagDef>& tags) {
    const std::string folder = SyscomFolder();
    if (FindFileNoCase(folder, file).empty()) {
        // Named once, in the list CheckSystemFiles shows.
        t.SetDatabaseName(folder);
        t.SetTableName(file);
        return OpenerMissing;
    }
    try {
        // Codes 1 to 3 are handed on unchanged, and checkCode in CheckSystemFiles reports them as
        // a failed conversion. Any other answer but UpgradeDone, and any exception, ends as
        // OpenerMissing and puts the table on the missing list.
        const int code = UpgradeSystemCodeTable(folder, file);
        if (code >= 1 && code <= 3) return code;
        if (code != UpgradeDone) return OpenerMissing;
    } catch (...) {
        return OpenerMissing;
    }
    return OpenNamedTable(t, folder, file, tags, false) ? OpenerDone : OpenerMissing;
}

// Ties a table to its place below the program folder. The place must be in upper case, with
// backslashes and a leading one: SystemTableByPath brings its argument to that form and then
// compares exactly.
struct TableByPath {
    const char* place;
    TVynTable* table;
};

// Besides the lookups, CloseSystemTables walks this list: a system table without an entry here
// would not be closed by it.
const TableByPath kTables[] = {
    {"\\SYSPROJ.DBF", &SysProjTable},           {"\\SYSTREE.DBF", &SysTreeTable},
    {"\\SYSCOM\\FILE2F.DBF", &FormulaTable},    {"\\MPSINFO.DBF", &MpsInfoTable},
    {"\\SYSCOM\\LDBCINFO.DBF", &LdbcInfoTable}, {"\\SYSCOM\\LDBUINFO.DBF", &LdbUInfoTable},
    {"\\SYSCOM\\LDBUSER.DBF", &LdbUserTable},   {"\\SYSCOM\\LDBCOST.DBF", &LdbCostTable},
    {"\\SYSCOM\\MPSUNIA.DBF", &UnitConvTable},  {"\\SYSCOM\\MPSUNIG.DBF", &UnitGroupTable},
    {"\\SYSCOM\\MDBUSER.DBF", &MdbUserTable},   {"\\SYSCOM\\MDBUINFO.DBF", &MdbUInfoTable},
    {"\\SYSCOM\\MPSCDMK.DBF", &MpsCdmkTable},   {"\\SYSCOM\\MPSCLAS.DBF", &MpsClasTable},
    {"\\SYSCOM\\CMPYINFO.DBF", &CmpyInfoTable}, {"\\SYSCOM\\CMPYRELA.DBF", &CmpyRelaTable},
};

// Shows a project's refusal with the shared progress window taken down
// around the box and put back as it was.
void ShowAroundProgress(const std::string& text) {
    // The state is read before ProgressEnd takes the window down, since the restart needs its
    // total, caption and position.
    const SharedProgressState state = SharedProgress();
    if (state.open) ProgressEnd();
    ShowMessage(MsgKind::Error, text);
    if (state.open) {
        // The restart passes one less than the total, so 6 goes in as 5, and a total of 0 goes in
        // as 0 rather than -1. The position is then made up in a single step.
        ProgressStart(state.total > 0 ? state.total - 1 : 0, state.caption);
        if (state.position > 0) ProgressStep(state.position);
    }
}

// Whether the folder's MCODE has the older structure (F_CS01 without 3
// decimals). A table that cannot be read is left to the project's opener.
bool MCodeIsOld(const std::string& folder) {
    if (IsBlank(folder)) return false;
    TVynTable mcode;
    // False here means "nothing to migrate", so a table that does not open sets off no migration.
    if (!mcode.OpenTable(folder, "MCODE.DBF", "CDX")) return false;
    const bool old = !MCodeIsCurrent(mcode);
    mcode.Close();
    return old;
}

// The same for an opened project: its own MCODE, open with it, answers.
bool MCodeIsOld(TProjInfo& p) {
    TVynTable& mcode = p.Table(TblMCode);
    // The folder is opened separately only when the slot's own MCODE is not active.
    return mcode.Active() ? !MCodeIsCurrent(mcode) : MCodeIsOld(Trim(p.Dir));
}

// Reindexes the project's tables, then replaces its MCODE with the slot closed, and opens the slot
// again. A failed reindex is told to the user but does not hold back the migration.
void MigrateSlotMCode(TProjInfo& p) {
    ProgressStart(ProjTableCount, "Project Table Pack/ReIndex");
    // Every table is tried; a table left as it was is told with the file
    // that failed and the reason.
    std::string failed;
    bool threw = false;
    try {
        for (int i = 0; i < ProjTableCount; ++i) {
            if (const std::string fault = p.ReindexTable(i); !fault.empty())
                failed += fault + "\r";
            ProgressStep(1, ProjectTableFileName(i) + "를 Pack/Reindex합니다.");
        }
    } catch (...) {
        // An exception ends the loop at its table, while a returned fault lets the next table go
        // on.
        threw = true;
    }
    if (threw || !failed.empty()) {
        ProgressEnd();
        ShowMessage(MsgKind::Error, failed + "Pack/ReIndex중에 오류가  발생했습니다.");
    }
    const std::string dir = Trim(p.Dir);
    if (!dir.empty()) {
        // The slot lets go of its tables while MCODE is replaced under them.
        p.Open(false);
        // The TMP_MCODE files are deleted only after a migration that answered true; the slot is
        // reopened in both cases.
        if (MigrateMCodeTable(dir)) DeleteFiles(TablePath(dir, "TMP_MCODE.*"));
        p.Open(true);
    }
    ProgressEnd();
}

} // namespace

// Hands back the hooks that were set before, so a caller can restore them later.
StartupHooks SetStartupHooks(StartupHooks hooks) {
    StartupHooks old = Hooks();
    Hooks() = std::move(hooks);
    return old;
}

// The reference is to the one shared object, so it also shows hooks set after this call.
const StartupHooks& CurrentStartupHooks() {
    return Hooks();
}

// For example " syscom/file2f.dbf" is trimmed and raised to "SYSCOM/FILE2F.DBF", gets its slash
// turned and a backslash put in front, and so finds FormulaTable. A blank path stays empty,
// matches no entry and answers null.
TVynTable* SystemTableByPath(const std::string& messagePath) {
    std::string key = UpperAscii(Trim(messagePath));
    for (char& c : key)
        if (c == '/') c = '\\';
    if (!key.empty() && key.front() != '\\') key.insert(key.begin(), '\\');
    for (const TableByPath& t : kTables)
        if (key == t.place) return t.table;
    return nullptr;
}

void CloseSystemTables() {
    for (const TableByPath& t : kTables) {
        t.table->Close();
        // Back to shared, so that the next open does not take the table exclusively.
        t.table->SetExclusive(false);
    }
}

// ---- the start-up ----

void InitSystemGlobals() {
    // These settings come before the first table is opened, so that the whole start-up reads under
    // the same rules.
    xbase::Settings& engine = xbase::EngineSettings();
    engine.deleted = true;
    engine.exact = true;
    engine.century = true;
    // The colours repeat the initial values given where the variables are defined; a changed
    // default has to be changed in both places.
    SelectColor = 14926500;
    SelectFontColor = ClNavy;
    GridColor = ClWindow;
    GridFontColor = ClWindowText;
    RecentList.clear();
    CalcErrorList.clear();
    ProgressShowing = false;
    JungLmeWindowOpen = false;
    SubWinExists = false;
    SubSelectList = KeyList{};
    SubSelectOrder.clear();
    // Both hooks are optional, and an unset one is skipped. OpenAllProjects calls
    // clearSelectionLists once more when the projects are open.
    if (Hooks().clearSelectionLists) Hooks().clearSelectionLists();
    if (Hooks().createMacroEngine) Hooks().createMacroEngine();
    InstallProjectOpener();
}

// Stops at the first step that fails and answers false. A project that cannot be opened is not
// such a failure.
bool OpenSystemEnvironment() {
    InitSystemGlobals();
    std::string error;
    if (EnsureSyscomFolder(ProgramDir(), &error) == SyscomSetup::Failed) {
        ShowMessage(MsgKind::Error, error);
        return false;
    }
    // What a structure change cut short by a crash left behind is finished
    // before any system table is looked at.
    RecoverInterruptedRebuilds(ProgramFolder());
    // The SYSCOM steps are passed over when the folder is not there; CheckSystemFiles then tells
    // the user and ends the start-up.
    if (SyscomExists()) RecoverInterruptedRebuilds(SyscomFolder());
    RemoveArchiveLeftovers(TrashDir()); // a deletion into the trash cut short
    RemoveLeftConversionBuilds(NormalizePath(DefaultDataDir)); // conversions killed
    if (SyscomExists() && !ConvertSystemCodeTables(SyscomFolder())) return false;
    // Data an older version did not ship; a folder that cannot take it
    // leaves the builder and the rate wizard to say what they miss.
    if (SyscomExists()) AddMissingShippedData(SyscomFolder());
    if (!CheckSystemFiles()) return false;
    // OpenAllProjects takes the codes out of the slots, so the slots and the ini file come before
    // it. The ini file is read after CheckSystemFiles because that creates it when it is absent.
    CreateProjectSlots();
    ReadSysProjIni();
    if (!OpenAllProjects()) return false;
    // Written only after OpenAllProjects has moved the opened projects up to the first slots; its
    // answer is that of the whole start-up.
    return WriteSysProjIni();
}

// Tries the tables one after another and collects the failures, so the user sees them together
// instead of one per start. Only a missing folder or a run that cannot be taken back ends it
// early.
bool CheckSystemFiles() {
    std::error_code ec;
    const fs::path work = WorkDir();
    if (!fs::is_directory(work, ec)) {
        // The result of the creation is not used; the folder is looked for again, so one that
        // another process made in the meantime counts as well.
        fs::create_directory(work, ec);
        if (!fs::is_directory(work, ec)) {
            ShowMessage(MsgKind::Error, PathText(work) + "의 디렉토리를 만들수 없습니다");
            return false;
        }
    }
    if (!SyscomExists()) {
        ShowMessage(MsgKind::Error, FileText("\\SYSCOM") + " 디렉토리를 찾을 수 없습니다." +
                                        "\r\n" + "실행하는 디렉토리가 맞는지 확인하십시오");
        return false;
    }

    std::string missing, conversions, foreign;
    // A table refused for a record journal not its own is named with what to
    // do, not listed as missing.
    auto unopened = [&](const char* place) {
        // Places are compared without regard to case. The table's own refusal decides which list
        // it goes to: an empty text means no foreign journal, and the place is added to the
        // missing files.
        for (const TableByPath& t : kTables)
            if (EqualsNoCase(t.place, place))
                if (std::string text = ForeignJournalText(*t.table); !text.empty()) {
                    foreign += (foreign.empty() ? "" : "\r") + text;
                    return;
                }
        missing += FileText(place) + "\r";
    };
    auto check = [&](bool ok, const char* place) {
        if (!ok) unopened(place);
    };
    // For the openers that convert first: 1 to 3 is a failed conversion, OpenerDone adds nothing,
    // and anything else is treated like a table that did not open.
    auto checkCode = [&](int code, const char* place) {
        if (code >= 1 && code <= 3)
            conversions += FileText(place) + " 파일을 변환중 에러가 발생했습니다." + "\r";
        else if (code != OpenerDone)
            unopened(place);
    };
    check(OpenSysProjTable(), "\\SYSPROJ.DBF");
    ReadUserIni();
    check(OpenSysTreeTable(), "\\SYSTREE.DBF");
    // A change of the register and the category tree together that stopped
    // between the tables' releases is taken back whole (see WholeRun).
    if (std::string failed;
        SysProjTable.Active() && SysTreeTable.Active() &&
        !TakeBackRun({&SysProjTable, &SysTreeTable}, ProgramFolder(), &failed)) {
        ShowMessage(MsgKind::Error,
                    PathText(fs::path(failed)) + "\r" + xbase::StatusText(xbase::Status::IoError));
        return false;
    }
    check(OpenFormulaTable(), "\\SYSCOM\\FILE2F.DBF");
    check(OpenMpsInfoTable(), "\\MPSINFO.DBF");
    check(OpenLdbcInfoTable(), "\\SYSCOM\\LDBCINFO.DBF");
    check(OpenLdbUInfoTable(), "\\SYSCOM\\LDBUINFO.DBF");
    checkCode(OpenLdbUserTable(), "\\SYSCOM\\LDBUSER.DBF");
    checkCode(OpenLdbCostTable(), "\\SYSCOM\\LDBCOST.DBF");
    check(OpenUnitConvTable(), "\\SYSCOM\\MPSUNIA.DBF");
    check(OpenUnitGroupTable(), "\\SYSCOM\\MPSUNIG.DBF");
    checkCode(OpenMdbUserTable(), "\\SYSCOM\\MDBUSER.DBF");
    check(OpenMdbUInfoTable(), "\\SYSCOM\\MDBUINFO.DBF");
    check(OpenMpsCdmkTable(), "\\SYSCOM\\MPSCDMK.DBF");
    check(OpenMpsClasTable(), "\\SYSCOM\\MPSCLAS.DBF");
    // Spelt differently from the entry in kTables, which is still found because unopened ignores
    // case.
    check(OpenCmpyInfoTable(), "\\SYSCOM\\CmpyInfo.DBF");
    checkCode(OpenCmpyRelaTable(), "\\SYSCOM\\CMPYRELA.DBF");

    if (!foreign.empty()) ShowMessage(MsgKind::Error, foreign);
    if (!missing.empty()) ShowMessage(MsgKind::Error, missing + "위의 화일이 없거나 열수 없습니다");
    // Conversion failures are shown only when no table is missing or refused, since this return
    // comes first.
    if (!foreign.empty() || !missing.empty()) return false;
    if (!conversions.empty()) {
        ShowMessage(MsgKind::Error, conversions);
        return false;
    }
    // Reached only when the tables passed, so a failed start does not create the ini file.
    if (!fs::exists(SysProjIniPath(), ec)) CreateSysProjIni();
    return true;
}

// ---- the openers ----

bool OpenSysProjTable() {
    const std::string folder = ProgramFolder();
    try {
        // A failed upgrade does not end the opener: its answer and its exceptions are dropped, and
        // the table is opened as it stands.
        UpgradeSysProjTable(folder);
    } catch (...) {
    }
    // The table is created only when no file of that name exists in any letter case; an existing
    // one that does not open is never replaced here.
    if (FindFileNoCase(folder, "SYSPROJ.DBF").empty() &&
        !CreateSysProjTable(folder, "SYSPROJ", FoxDriver)) {
        ShowMessage(MsgKind::Error, FileText("\\SYSPROJ.DBF를 만들수 없습니다."));
        return false;
    }
    if (!OpenNamedTable(SysProjTable, folder, "SYSPROJ.DBF", TableDefinition(TableId::SysProj).tags,
                        true)) {
        // A journal not the table's is said by the caller, with what to do.
        if (SysProjTable.OpenRefusal() != xbase::Status::ForeignJournal)
            ShowMessage(MsgKind::Error, "SYSPROJ.DBF를 만들수 없습니다.");
        return false;
    }
    return true;
}

bool OpenSysTreeTable() {
    const std::string folder = ProgramFolder();
    if (FindFileNoCase(folder, "SysTree.Dbf").empty() &&
        !CreateSysTreeTable(folder, "SysTree", FoxDriver)) {
        ShowMessage(MsgKind::Error, FileText("\\SYSTREE.DBF를 만들수 없습니다."));
        return false;
    }
    if (!OpenNamedTable(SysTreeTable, folder, "SysTree.Dbf", TableDefinition(TableId::SysTree).tags,
                        true)) {
        // A journal not the table's is said by the caller, with what to do.
        if (SysTreeTable.OpenRefusal() != xbase::Status::ForeignJournal)
            ShowMessage(MsgKind::Error, "SYSTREE.DBF를 만들 수 없습니다.");
        return false;
    }
    // Needs the table open, hence the true passed to OpenNamedTable. It runs at every start, not
    // just after a creation.
    SeedSysTree(SysTreeTable);
    return true;
}

// Unlike the register and the tree, this table is not created when it is absent; the start-up
// reports it and stops.
bool OpenFormulaTable() {
    const std::string folder = SyscomFolder();
    if (FindFileNoCase(folder, "FILE2F.DBF").empty()) {
        // Named once, in the list CheckSystemFiles shows.
        FormulaTable.SetDatabaseName(folder);
        FormulaTable.SetTableName("FILE2F.DBF");
        return false;
    }
    if (!OpenNamedTable(FormulaTable, folder, "FILE2F.DBF", {{"CODE", "F_CODE", ""}}, true)) {
        // A journal not the table's is said by the caller, with what to do.
        if (FormulaTable.OpenRefusal() != xbase::Status::ForeignJournal)
            ShowMessage(MsgKind::Error, "FILE2F.DBF를 만들 수 없습니다.");
        return false;
    }
    return true;
}

bool OpenMpsInfoTable() {
    const std::string folder = ProgramFolder();
    if (FindFileNoCase(folder, "MpsInfo.Dbf").empty() &&
        !CreateMpsInfoTable(folder, "MpsInfo", FoxDriver)) {
        ShowMessage(MsgKind::Error, FileText("\\MpsInfo.DBF를 만들수 없습니다."));
        return false;
    }
    // A refusal is not shown here; the caller's list names the file.
    return OpenNamedTable(MpsInfoTable, folder, "MpsInfo.Dbf",
                          TableDefinition(TableId::MpsInfo).tags, false);
}

bool OpenLdbcInfoTable() {
    const std::string folder = SyscomFolder();
    if (FindFileNoCase(folder, "LdbcInfo.Dbf").empty() &&
        !CreateLdbcInfoTable(folder, "LdbcInfo", FoxDriver)) {
        ShowMessage(MsgKind::Error, FileText("\\SYSCOM\\LdbcInfo.DBF를 만들수 없습니다."));
        return false;
    }
    // Its tag is built anew at every start.
    LdbcInfoTable.Close();
    const std::string cdx = FindFileNoCase(folder, "LdbcInfo.Cdx");
    std::error_code ec;
    // The index has to be gone before OpenNamedTable runs, because tags are built only where the
    // CDX lacks them. One that cannot be removed fails the opener.
    if (!cdx.empty() && !fs::remove(cdx, ec)) {
        ShowMessage(MsgKind::Information, "노임정보DB(LdbcInfo.Cdx)를 삭제할수 없습니다");
        return false;
    }
    return OpenNamedTable(LdbcInfoTable, folder, "LdbcInfo.Dbf",
                          TableDefinition(TableId::LdbcInfo).tags, false);
}

bool OpenLdbUInfoTable() {
    return OpenNamedTable(LdbUInfoTable, SyscomFolder(), "LdbUInfo.Dbf",
                          {{"DBNAME", "F_DBNAME", ""}}, false);
}

int OpenLdbUserTable() {
    return OpenConvertingTable(LdbUserTable, "LdbUser.Dbf", {{"CODE", "F_CODE", ""}});
}

int OpenLdbCostTable() {
    return OpenConvertingTable(LdbCostTable, "LdbCost.Dbf", {{"CODE", "F_CODE", ""}});
}

bool OpenUnitConvTable() {
    return OpenNamedTable(UnitConvTable, SyscomFolder(), "MpsUniA.Dbf", {{"SUNIT", "F_SUNIT", ""}},
                          false);
}

// No tags are asked for, so no order is selected either.
bool OpenUnitGroupTable() {
    return OpenNamedTable(UnitGroupTable, SyscomFolder(), "MpsUniG.Dbf", {}, false);
}

int OpenMdbUserTable() {
    return OpenConvertingTable(MdbUserTable, "MdbUser.Dbf", {{"CODE", "F_CODE", ""}});
}

bool OpenMdbUInfoTable() {
    return OpenNamedTable(MdbUInfoTable, SyscomFolder(), "MdbUinfo.Dbf",
                          {{"DBNAME", "F_DBNAME", ""}}, false);
}

bool OpenMpsCdmkTable() {
    return OpenNamedTable(MpsCdmkTable, SyscomFolder(), "MpsCdmk.Dbf", {{"CODE", "F_CODE", ""}},
                          false);
}

bool OpenMpsClasTable() {
    return OpenNamedTable(MpsClasTable, SyscomFolder(), "MpsClas.Dbf", {{"CODE", "F_CODE", ""}},
                          false);
}

bool OpenCmpyInfoTable() {
    return OpenNamedTable(CmpyInfoTable, SyscomFolder(), "CmpyInfo.Dbf", {{"CODE", "F_CODE", ""}},
                          false);
}

// Str(F_SEQ,5) pads the number on the left to five places, so 12 becomes "   12" and sorts before
// "  100"; without the padding the text "100" would come before "12".
int OpenCmpyRelaTable() {
    return OpenConvertingTable(CmpyRelaTable, "CmpyRela.Dbf",
                               {{"CODESEQ", "F_CODE+Str(F_SEQ,5)", ""}});
}

// ---- the remembered projects ----

bool OpenAllProjects() {
    // Sets the length of the progress display and the upper limit of codes tried; the loop also
    // stops at the end of codes.
    const int n = FirstFreeProjectSlot();
    OpenProjectCount = 0;
    // The start-up screen is used only while StartingUp is set and a hook supplies one; otherwise
    // the progress window takes its place.
    StartupSplash* splash = StartingUp ? Hooks().splash : nullptr;
    if (splash) {
        splash->Start(n);
        Pause();
    } else {
        ProgressStart(n, "프로젝트 셋팅");
    }

    // The codes are copied out before any project is opened, because the loop below packs the
    // opened ones into the lowest slots and overwrites the codes there.
    std::vector<std::string> codes;
    for (int i = 1; i <= ProjSlotCount; ++i) {
        TProjInfo* p = ProjSlot(i);
        if (!p) continue;
        p->Open(false);
        codes.push_back(p->Code);
    }

    // The slot the next project goes into, moved on only by a success. With codes A, B and C where
    // B is refused, A opens in slot 1, B is tried in slot 2 and cleared, and C then opens in slot
    // 2.
    int target = 1;
    std::vector<std::string> unopened;
    for (int k = 0; k < n && k < static_cast<int>(codes.size()); ++k) {
        const std::string& code = codes[size_t(k)];
        if (splash) {
            splash->Step();
            Pause();
        } else if (IsBlank(code)) {
            ProgressStep(1);
        } else {
            ProgressStep(1, "프로젝트 \"" + code + "\"를 셋팅하고 있습니다.");
        }
        // A blank code has already moved the progress on, but takes no slot.
        if (IsBlank(code)) continue;
        TProjInfo* p = ProjSlot(target);
        p->Code = code;
        std::string result;
        OpenProject(target, code, result);
        // "1" is the answer for an opened project; any other text is treated as the refusal.
        if (result == "1") {
            ++OpenProjectCount;
            ++target;
            continue;
        }
        // After the start-up a refusal is shown at once. During it, only a foreign journal is kept
        // for later, and other refusals just drop the project.
        if (!StartingUp && !IsBlank(result))
            ShowAroundProgress(result);
        else if (IsForeignJournalText(result))
            unopened.push_back(result); // said once the start-up screen is gone
        p->Clear();
    }
    // The slots after the opened projects are free.
    for (int i = OpenProjectCount + 1; i <= ProjSlotCount; ++i)
        if (TProjInfo* p = ProjSlot(i)) p->Clear();

    // Runs over the packed slots, so only projects that really opened are examined.
    for (int i = 1; i <= OpenProjectCount; ++i) {
        TProjInfo* p = ProjSlot(i);
        if (p && MCodeIsOld(*p)) MigrateSlotMCode(*p);
    }

    if (splash)
        splash->Close();
    else
        ProgressEnd();
    for (const std::string& text : unopened)
        ShowMessage(MsgKind::Error, text);
    // From here on a further call uses the progress window and shows each refusal.
    StartingUp = false;
    if (Hooks().clearSelectionLists) Hooks().clearSelectionLists();
    // A refused project does not stop the program, so the answer is always true.
    return true;
}

bool UpgradeSysProjTable(const std::string& programDir) {
    const std::string path = FindFileNoCase(programDir, "SYSPROJ.DBF");
    // Nothing to upgrade; OpenSysProjTable creates the table next.
    if (path.empty()) return true;
    {
        // The probe lives in a block of its own, so that it has let go of the file before the
        // rebuild replaces it.
        xbase::Table t;
        xbase::OpenMode mode;
        mode.readOnly = true;
        if (!xbase::Done(t.Open(path, mode))) return false;
        // An F_LASTD of width 8 marks the current structure. A missing field or any other width,
        // say 6, leads to the rebuild.
        const int i = t.FieldIndex("F_LASTD");
        if (i >= 0 && t.Field(i).width == 8) return true;
    }
    RebuildOptions opt;
    opt.title = "SYSPROJ.DBF";
    // The program's own handle is closed first, so that it does not stand in the way of the
    // rebuild.
    SysProjTable.Close();
    return RebuildToDefinition(programDir, fs::path(path).filename().string(),
                               TableDefinition(TableId::SysProj), opt) == UpgradeDone;
}

} // namespace vyn
