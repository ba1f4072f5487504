#pragma once
// The start-up environment: the globals every part of the program takes for
// granted, the system tables of the program folder opened (created,
// converted or indexed as needed) into one named TVynTable each, the seven
// project slots and the projects remembered in SYSPROJ.INI.
//
// The main window runs OpenSystemEnvironment once, when it is first shown,
// with StartingUp set (core/projinfo.h). What lives in other layers (the
// evaluator, the user settings, the selection lists of the auxiliary
// windows, the splash window) is reached through StartupHooks, which the
// program entry fills before the main window shows. The user settings
// (User.INI) are read right after the project register is opened.
//
// Messages name files by the program folder's native path followed by the
// file's place in it ("<program folder>/SYSCOM/FILE2F.DBF가 존재하지 않습니다.").

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/projservices.h"
#include "core/vyntable.h"

namespace vyn {

// Root of the project folders made by the conversion of older projects.
inline constexpr const char* DefaultDataDir = "C:\\Vyn4.3Data\\";

// Colours of selected rows and of the grids, as TColor values (0x00BBGGRR;
// 0xFF0000nn stands for system colour nn).
extern uint32_t SelectColor;     // 14926500: blue E3, green C2, red A4
extern uint32_t SelectFontColor; // navy
extern uint32_t GridColor;       // the system window colour
extern uint32_t GridFontColor;   // the system window-text colour
inline constexpr uint32_t ClNavy = 0x800000;
inline constexpr uint32_t ClWindow = 0xFF000005;
inline constexpr uint32_t ClWindowText = 0xFF000008;

// The equipment-cost basis window is open (its window sets and clears it).
extern bool JungLmeWindowOpen;

// The auxiliary window exists (one at a time; its window sets and clears
// it), and the keys selected in it: sorted for lookups, and in the order of
// selection. A key is the slot digit, the job digit and the code padded to
// 12, with the Seq in five behind it for a detail line.
extern bool SubWinExists;
extern KeyList SubSelectList;
extern std::vector<std::string> SubSelectOrder;

// ---- the system tables ----
// Each opener leaves its table named (folder and file); the register, the
// tree and the formula library stay open on order 1, the others closed.
extern TVynTable SysProjTable;   // SYSPROJ.DBF: the project register
extern TVynTable SysTreeTable;   // SYSTREE.DBF: the project category tree
extern TVynTable FormulaTable;   // SYSCOM/FILE2F.DBF
extern TVynTable MpsInfoTable;   // MpsInfo.DBF
extern TVynTable LdbcInfoTable;  // SYSCOM/LdbcInfo.DBF
extern TVynTable LdbUInfoTable;  // SYSCOM/LdbUInfo.DBF
extern TVynTable LdbUserTable;   // SYSCOM/LdbUser.DBF
extern TVynTable LdbCostTable;   // SYSCOM/LdbCost.DBF
extern TVynTable UnitConvTable;  // SYSCOM/MpsUniA.DBF
extern TVynTable UnitGroupTable; // SYSCOM/MpsUniG.DBF
extern TVynTable MdbUserTable;   // SYSCOM/MdbUser.DBF
extern TVynTable MdbUInfoTable;  // SYSCOM/MdbUinfo.DBF
extern TVynTable MpsCdmkTable;   // SYSCOM/MpsCdmk.DBF
extern TVynTable MpsClasTable;   // SYSCOM/MpsClas.DBF
extern TVynTable CmpyInfoTable;  // SYSCOM/CmpyInfo.DBF
extern TVynTable CmpyRelaTable;  // SYSCOM/CmpyRela.DBF

// The global table of a system file by its place below the program folder
// as the pack and reindex names it ("\SYSTREE.DBF", "\SYSCOM\FILE2F.DBF";
// any case, "/" or "\"); nullptr for another file. Suits
// PackReindexSystemTables (core/sysupgrade.h) as its lookup.
TVynTable* SystemTableByPath(const std::string& messagePath);

// Closes every system table (end of the program, tests).
void CloseSystemTables();

// ---- what other layers add ----

// The splash window shown while the remembered projects open at start-up.
class StartupSplash {
public:
    virtual ~StartupSplash() = default;
    virtual void Start(int maximum) = 0; // create, show and repaint
    virtual void Step() = 0;             // gauge + 1, repaint
    virtual void Close() = 0;
};

struct StartupHooks {
    std::function<void()> createMacroEngine;   // InitSystemGlobals: the one evaluator
    std::function<void()> clearSelectionLists; // after projects are (re)opened
    StartupSplash* splash = nullptr;           // none: the shared progress window instead
};
// Installs the hooks (a copy is kept) and returns the previous ones.
StartupHooks SetStartupHooks(StartupHooks hooks);
const StartupHooks& CurrentStartupHooks();

// ---- the start-up ----

// The whole start-up, run by the main window with StartingUp set: globals,
// a first SYSCOM on a fresh install, the SYSCOM code widening, the system
// files, the slots, SYSPROJ.INI and the remembered projects. False when a
// step failed after its own message.
bool OpenSystemEnvironment();

// Engine settings (deleted hidden, exact, four-digit years), colours, the
// shared lists emptied, flags cleared, the evaluator (hook) and the project
// opener of core/openproject.h installed.
void InitSystemGlobals();

// The work folder (created when missing), the SYSCOM folder, every system
// table (one message listing the files that are missing or cannot be opened,
// or one listing failed conversions) and SYSPROJ.INI (created when missing).
bool CheckSystemFiles();

// Results of the four openers that convert an old structure first.
inline constexpr int OpenerDone = 0;     // 1..3: the conversion failed (UpgradeCode)
inline constexpr int OpenerMissing = 10; // missing or not opened

bool OpenSysProjTable();
bool OpenSysTreeTable();
bool OpenFormulaTable();
bool OpenMpsInfoTable();
bool OpenLdbcInfoTable();
bool OpenLdbUInfoTable();
int OpenLdbUserTable();
int OpenLdbCostTable();
bool OpenUnitConvTable();
bool OpenUnitGroupTable();
int OpenMdbUserTable();
bool OpenMdbUInfoTable();
bool OpenMpsCdmkTable();
bool OpenMpsClasTable();
bool OpenCmpyInfoTable();
int OpenCmpyRelaTable();

// Reopens the projects whose codes lead the slots (the ones after the first
// free slot are dropped) into slots 1, 2, ... in order; a project that
// cannot be opened is dropped (its message shown outside start-up). Slots
// above the opened ones are left free. Projects whose MCODE has the older
// structure are reindexed and their MCODE rebuilt. Clears StartingUp.
bool OpenAllProjects();

// When SYSPROJ.DBF in the folder has the older structure (F_LASTD not 8
// wide), rebuilds it in the current one keeping every row. True when the
// register is current or was rebuilt (or does not exist).
bool UpgradeSysProjTable(const std::string& programDir);

} // namespace vyn
