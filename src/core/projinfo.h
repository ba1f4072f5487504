#pragma once
// The open-project object and the seven project slots.
//
// An open project is a TProjInfo: the thirteen code tables of its folder,
// opened once and held while the project is open, and the values of its row
// in the project register that every operation reads (decimals, price
// columns, price books). The seven TProjInfo objects are the project slots,
// numbered 1 to 7; the open projects fill slots 1 to OpenProjectCount without
// gaps, and a slot is free while its Code is blank. The codes of the open
// projects are kept in SYSPROJ.INI in the work folder so that the next start
// reopens them.
//
// ProjPath and the folders handed to SetProjPath are native folders (the
// stored register paths are resolved by NormalizePath before they get here).

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "core/catalog.h"
#include "core/codescheme.h"
#include "core/vyntable.h"

namespace vyn {

inline constexpr int ProjSlotCount = 7;

class TProjInfo : public CodeLookup {
public:
    TProjInfo();
    ~TProjInfo() override;
    TProjInfo(const TProjInfo&) = delete;
    TProjInfo& operator=(const TProjInfo&) = delete;

    // The project tables by table index (TblNCode1 .. TblJlme).
    std::array<TVynTable, ProjTableCount> Tables;

    // Values of the project's register row (see OpenProject).
    std::string Code; // blank in a free slot
    std::string Des;
    std::string Dir;
    std::string ComName;
    int ClassNo = 0;
    int AcostLa = 0, AcostMa = 0, AcostEq = 0;
    int NoJun = 0, NoRec = 0, NoLa = 0, NoMa = 0, NoEq = 0;
    int PrcDec = 0, CstDec = 0, MokDec = 0;
    // Decimals of the project's JUNG.DBF, filled when it is opened.
    int DecPEq = 0, DecCEq = 0, DecEq = 0;
    int DecPLa = 0, DecCLa = 0, DecLa = 0;
    int DecPMa = 0, DecCMa = 0, DecMa = 0;
    int DecPMax = 0, DecCMax = 0, DecMax = 0;
    std::string TotAdj, LastD, AutoCalc, Status;
    std::string MaDb1, MaDbDb;
    std::string MaName1, MaName2, MaName3, MaName4, MaName5;
    int MaSeq1 = 0, MaSeq2 = 0, MaSeq3 = 0, MaSeq4 = 0, MaSeq5 = 0, MaSeq6 = 0, MaSeq7 = 0;
    int MaCal11 = 0, MaCal12 = 0, MaCal13 = 0, MaCal14 = 0, MaCal15 = 0, MaCal2 = 0;
    std::string LaDb1, LaDb2;
    bool Active = false;  // the tables are open (as Open last asked)
    std::string ProjPath; // the folder the tables are opened in

    TVynTable& Table(int tableIndex) { return Tables.at(static_cast<size_t>(tableIndex)); }

    // true: names the thirteen tables and opens them shared in ProjPath on
    // their order 1, first building a missing CDX (tag CODE); stops at the
    // first table that cannot be opened (false; the ones before stay open).
    // false: closes all thirteen (true).
    bool Open(bool active);
    // Sets ProjPath (a relative folder made absolute against the working
    // directory) and the folder of every table; open tables are reopened in
    // the new folder.
    void SetProjPath(const std::string& folder);
    // Rebuilds the index of one table (0..12) or of all thirteen (TblAll,
    // each tried in turn); false when a table was not rebuilt (as
    // ReindexTable answers) or for any other value (nothing done).
    [[nodiscard]] bool Reindex(int tableIndex);
    // Deletes the table's CDX, builds the tag CODE anew and packs, holding the
    // table alone; the table is left open (order 1) or closed as it was. A
    // table that cannot be had alone is left as it was. A missing table file
    // is nothing to rebuild. Answers empty when done, else the file that
    // failed (the table, or its memo or index file whose write or sync was
    // refused), a line break and the reason (as TableFaultText).
    [[nodiscard]] std::string ReindexTable(int tableIndex);
    // Blanks every register value and closes the tables (a free slot).
    void Clear();

    // CodeLookup over the project's tables.
    bool SeekExact(int tableIndex, const std::string& key) override;
    uint32_t RecNo(int tableIndex) override;
    void Go(int tableIndex, uint32_t recno) override;
};

// After Open(true) failed: ForeignJournalText of the table it stopped at
// (its record journal is not its own), empty for any other failure.
std::string ForeignJournalText(const TProjInfo& p);

// The key expression of a project table's tag CODE: with Seq for the detail
// tables (base name ending in "1"), the code alone for the others.
std::string ProjectTableKey(int tableIndex);

// ---- the slots ----

// Number of open projects; they occupy slots 1 to OpenProjectCount.
extern int OpenProjectCount;
// The program is starting: project failures are not shown.
extern bool StartingUp;

// Creates the seven slot objects (again: the old ones are closed and freed).
bool CreateProjectSlots();
// Closes and frees the slots (end of the program, tests).
void FreeProjectSlots();
// Slot 1..7, or nullptr when out of range or not created.
TProjInfo* ProjSlot(int slot);

// Closes the project of a slot 1..OpenProjectCount and moves the slots after
// it one down, so the open projects stay without gaps; a fresh empty object
// takes the last place and OpenProjectCount goes down by one. SYSPROJ.INI is
// not written. False for a slot outside the open range.
bool RemoveProjectSlot(int slot);

// Opens a registered project into a slot, answering "1" or a message text
// (empty: nothing to say). Installed by the project opener; the default
// answers "".
using ProjectOpener = std::function<std::string(int slot, const std::string& code)>;
ProjectOpener SetProjectOpener(ProjectOpener opener);

// Run after SetProject opened a project: the auxiliary windows install the
// clearing of their selection lists here. Returns the hook replaced.
using SelectionListsReset = std::function<void()>;
SelectionListsReset SetSelectionListsReset(SelectionListsReset reset);

// Opens the project into the slot behind the shared progress window and
// records the slots in SYSPROJ.INI.
// - The slot must be an open one or the first free one; a slot that holds
//   another project is never replaced (a warning, false), so a caller can
//   not drop a project by opening into a full set of slots.
// - Reopening a slot below OpenProjectCount keeps the slots above it.
// - A failure shows the opener's text (not while StartingUp) and leaves the
//   slot range without a hole: a failed slot inside the range is removed
//   (RemoveProjectSlot) and SYSPROJ.INI rewritten.
bool SetProject(int slot, const std::string& code);

// ---- SYSPROJ.INI ----

// The file in the work folder.
std::string SysProjIniPath();
// Writes OpenProjectCount and the codes of slots 1..7 (empty above the
// count). False after the message "SYSPROJ.INI에 WRITE할 수 없습니다.", a
// line break, the file's path and why it could not be written.
bool WriteSysProjIni();
// The same with the given codes for slots 1..OpenProjectCount (the main
// window writes the codes its project buttons know).
bool WriteSysProjCodes(const std::array<std::string, ProjSlotCount>& codes);
// A new file: X_CODE1 .. X_CODE7 empty, X_CURPROJ 0, X_MAXPROJ 0.
bool CreateSysProjIni();
// Reads X_MAXPROJ into OpenProjectCount (0..7) and X_CODE1 .. X_CODE7 into
// the slots' Code. False when the slots are not created.
bool ReadSysProjIni();

} // namespace vyn
