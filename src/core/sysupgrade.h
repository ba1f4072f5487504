#pragma once
// Structure upgrades of tables and the pack and reindex of the system tables.
//
// Every structure change goes the same safe way (RebuildTableStructure):
//   1. the old table is held exclusively, so nobody writes to it meanwhile;
//   2. a new table of the new structure is built in a fresh private folder
//      beside it (same file system), every record is copied into it field by
//      field (TransferTableRecords) and counted, and the tags of the old
//      production index are built on it;
//   3. only when every record arrived, the new files are synced, a journal
//      naming the old and the new files is synced, the old files (DBF, CDX,
//      FPT) are moved aside and the new ones renamed into their place; should
//      a rename fail, the old files are put back. The old files are removed
//      only after the folder was synced.
// Whatever fails before the last rename, the old table stays as it was.
//
// Older installations keep codes 10 wide in some SYSCOM tables; the current
// width is CodeWidth (12). A table counts as old when its F_CODE is not
// CodeWidth wide.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/catalog.h"
#include "xbase/table.h"

namespace vyn {

class TVynTable;
class TransferProgress;

// Result codes of a structure change (the openers of the start-up return
// them; UpgradeMissing stands for a missing file).
enum UpgradeCode : int {
    UpgradeDone = 0,        // rebuilt, or nothing to do
    UpgradeRefused = 1,     // the structure cannot be changed (51 or more fields)
    UpgradeNotReplaced = 2, // the old table could not be held alone or replaced
    UpgradeNotCreated = 3,  // the new table could not be made or filled
    UpgradeMissing = 10,    // no such table
};

// Points at which a rebuild consults RebuildOptions::hook.
enum class RebuildStage {
    Copied,    // after each record written into the new table (count = written so far)
    Built,     // the new table is complete and counted, nothing replaced yet
    Replacing, // the old files have been moved aside, the new ones not yet placed
    Renaming,  // before each rename of the replacing step (count = renames made):
               // the journal into place, each old file aside, each new one in
};

struct RebuildOptions {
    std::string title;                    // names the table in progress texts
    TransferProgress* progress = nullptr; // none: no progress shown
    // Fills a new record beyond the field-by-field copy (see TransferOptions).
    std::function<void(xbase::Table& dest, xbase::Table& source)> beforeWrite;
    // False from the hook makes the rebuild fail at that point (for tests).
    std::function<bool(RebuildStage stage, uint32_t count)> hook;
};

// Changes the field list of the table: receives the old fields, in order;
// answers false to refuse the change.
using ReshapeFields = std::function<bool(std::vector<xbase::FieldDef>& fields)>;

// Rebuilds folder/fileName (any letter case) with the fields `reshape` makes
// of the old ones, as described above; the tags of its production index are
// built again on the new table. Returns an UpgradeCode. Serves any structure
// change: `reshape` may put the current definition's fields in place of the
// old ones, and options.beforeWrite fill values the old structure lacked.
int RebuildTableStructure(const std::string& folder, const std::string& fileName,
                          const ReshapeFields& reshape, const RebuildOptions& options = {});
// The file and the reason (the path, a line break and why) of this thread's
// last structure change, for its caller to tell; empty when it was done.
const std::string& LastRebuildFault();
// The same with the fields of a catalog definition in place of the old ones
// (the values of the fields both share are kept).
int RebuildToDefinition(const std::string& folder, const std::string& fileName, const TableDef& def,
                        const RebuildOptions& options = {});

// The files of one table (the DBF with its memo and index files, by the
// table's base name in any letter case) replaced together, the way a
// structure change replaces them (step 3 above): the new set is written into
// a private folder beside the table, then synced, a journal naming the old
// and the new set is synced, the old files are moved aside and the new ones
// renamed into their place; a failure puts the old set back at once, and a
// cut is finished or undone by RecoverInterruptedRebuilds. After a failure
// or a cut the old set or the new set stands, never a mix; the old files go
// only once the new set stands on the disk.
//
// A replacement, as a structure change, holds the table's replacement lock
// (".<TABLE>.upgrade-lock" beside it, an open-file-description lock) from
// its start to its end: a recovery in another process leaves its private
// folder alone, and it waits for a recovery of the table to end (the
// engine's lock timeout; then it fails with EBUSY). The lock goes with the
// process, so the private folder of one killed or cut is recovered.
class TableSetReplacement {
public:
    // Takes the table's replacement lock and makes the private folder beside
    // folder/stem (Error(), FailedPath(): the folder, when it cannot; EBUSY
    // and the table's DBF when another holds the lock).
    TableSetReplacement(const std::filesystem::path& folder, const std::string& stem);
    // Not placed: the private folder goes, unless it holds old files a
    // failed put-back left aside (the next recovery puts them back); then
    // the lock is let go.
    ~TableSetReplacement();
    TableSetReplacement(const TableSetReplacement&) = delete;
    TableSetReplacement& operator=(const TableSetReplacement&) = delete;

    // Where the new files are written, under the names they are to have in
    // the folder; empty when it could not be made.
    const std::filesystem::path& Staging() const { return staging_; }
    // Copies `source` whole into the private folder as `name`; false (Error,
    // FailedPath: folder/name) when it cannot be read or written.
    bool CopyIn(const std::filesystem::path& source, const std::filesystem::path& name);
    // Copies the table at `dbf` whole with its memo and index files (beside
    // it, the same base name in any letter case) into the private folder as
    // the table `stem`, each under its source's extension (the memo and index
    // files' in lower case when `lowerSides`). Only a set read whole is
    // copied: false, SourceFailed, when the folder of `dbf` cannot be listed
    // (FailedPath: that folder), a file cannot be read, or the table's header
    // has memo fields and no memo file is beside it (ENOENT, FailedPath: the
    // memo file as the table names it).
    bool CopyTableIn(const std::filesystem::path& dbf, const std::string& stem, bool lowerSides);
    // Puts the new set in place of the table's files; false with the old
    // set standing.
    bool Place();

    // The errno of the step that failed (0 while none has) and the file it
    // was about; SourceFailed when the file that could not be read was a
    // source of CopyIn or CopyTableIn.
    int Error() const { return error_; }
    const std::filesystem::path& FailedPath() const { return failedPath_; }
    bool SourceFailed() const { return sourceFailed_; }
    // `text`, a message about files written in the private folder, naming
    // them where they are to stand (the folder given) instead.
    std::string AsPlaced(std::string text) const;

private:
    bool Fail(int error, const std::filesystem::path& file);
    bool SourceFail(int error, const std::filesystem::path& file);
    bool ReadSource(const std::filesystem::path& source, std::string& bytes);
    bool Stage(const std::filesystem::path& name, const std::string& bytes);
    std::filesystem::path folder_, staging_, failedPath_;
    std::string stem_;
    int error_ = 0;
    bool sourceFailed_ = false;
    bool placed_ = false;
    int lock_ = -1; // the replacement lock's descriptor
};

// Finishes what an interrupted rebuild or table-set replacement (a crash, a
// power cut) left in the folder: when the old files had been moved aside
// and the new table was not wholly in place, the new table's placed files go
// back to the private folder and the old files are put back; private
// folders of rebuilds no longer running are removed. The rebuild's journal (written and synced
// before the first old file moves) names every old and new file by its
// extension, size and checksums, so a copy of the folder (cp -a, a backup
// restored) recovers exactly as the folder itself. Nothing is deleted that
// was not put back, superseded by a new table that stands whole, or found
// to hold the same bytes as a file that stays: when the folder holds a file
// of the table the journal does not name (another table by now), or an old
// file cannot be put back, the folder's files are left as they are and the
// private folder is kept as "<table>.kept-..." beside them, which a warning
// names. What is put back is synced before the journal goes. The private
// folders of a table whose replacement lock another holds (a replacement or
// a recovery at work) are left alone; lock files no one holds are removed.
// Answers the number of tables put back. Run it on a folder before its tables are
// opened (start-up: the program folder and SYSCOM). The private folders
// are named ".<table>.upgrade-...": a folder without entries beginning with
// "." has nothing to finish.
int RecoverInterruptedRebuilds(const std::string& folder);

// Rebuilds the table with the named character fields CodeWidth wide (each
// when present and of another width). Tables of 51 or more fields are
// refused (UpgradeRefused).
int WidenCodeFields(const std::string& folder, const std::string& fileName,
                    const std::vector<std::string>& fieldNames, const RebuildOptions& options = {});

// Whether folder/fileName exists and its F_CODE is not CodeWidth wide.
bool HasOldCodeWidth(const std::string& folder, const std::string& fileName);

// The conversion step of the openers of LdbUser, LdbCost, MdbUser and
// CmpyRela (SyscomEntry::widenOnOpen): widens F_CODE of folder/fileName under
// the progress display when it is old. UpgradeDone when the table is current
// or was widened, UpgradeMissing when it does not exist, 1..3 on failure.
int UpgradeSystemCodeTable(const std::string& folder, const std::string& fileName);

// Before the system files are opened: widens F_CODE of HCODE2, HCODE1 (and
// its F_CODE1) and FILE2F in syscomDir, each where present and old. Failures
// are collected ("<name>을 변환중 에러가 발생하였습니다.") and shown in one
// error box; false then. Current tables are left alone and no progress is shown.
bool ConvertSystemCodeTables(const std::string& syscomDir);

// Finds the open global table of a system file by its path below the program
// folder as messages show it ("\SYSTREE.DBF", "\SYSCOM\FILE2F.DBF"); nullptr
// when the file is not held open.
using SystemTableLookup = std::function<TVynTable*(const std::string& messagePath)>;

// Packs and reindexes every system table under the shared progress window:
// the tree, the formula library and the two labour registers get their tag
// rebuilt in a new index file (the old one, damaged or not, is deleted once
// the table is held alone), the others are packed; then the index files of
// the facility-code catalogue are deleted (they are rebuilt when next
// opened). Tables held open by the program must be named by `lookup`, or
// they cannot be had alone. A table that fails does not stop the others: at
// the end one error box lists each failed table (the file that failed, a
// line break and the reason, a missing table by its path as messages show
// it) above "Pack/ReIndex중에 오류가  발생했습니다."; false then.
bool PackReindexSystemTables(const std::filesystem::path& programDir,
                             const SystemTableLookup& lookup = {});

} // namespace vyn
