#pragma once
// Small services over the project state that many parts of the program
// share: seeking with or without soft seek, sorted key lists, the count
// notices after copying and deleting, the state and data version of a
// project folder, the recent-positions list, normalising a stored project
// path, finding an open project's slot, and the unit lookups used when
// prices are taken over from a price database.
//
// None of these shows an error: a failed seek, a missing folder or a missing
// row gives the neutral answer stated with each routine.

#include <string>
#include <string_view>
#include <vector>

namespace vyn {

class TVynTable;
class FolderListing;

// ---- seeking ----

// Soft seek on (it stays on for every later plain seek of the program) and
// seek the key in the table's current order: true when found exactly,
// otherwise the table stands on the next greater key or at its end.
bool SeekSoft(TVynTable& table, std::string_view key);
// Soft seek off (it stays off): true when found, otherwise at the end.
bool SeekExact(TVynTable& table, std::string_view key);

// ---- sorted key lists ----

// A list of texts that is kept sorted (without regard to ASCII case) while
// `sorted` is set.
struct KeyList {
    std::vector<std::string> items;
    bool sorted = false;
};

// "ADD": sorted, the key added unless present. "DEL": sorted, the key
// removed when present. "MOD": sorted; when the key is present the list
// becomes unsorted and that entry is replaced by value. The operation is
// upper-cased first; any other does nothing. Keys compare without regard to
// case.
void ListEdit(KeyList& list, std::string_view operation, const std::string& key,
              const std::string& value = {});
// Sorts the list, looks the key up and sets the sorted flag back to what it
// was (the items stay sorted).
bool ListContains(KeyList& list, const std::string& key);

// ---- count notices ----

// More than 1: "총 n개 삭제되었습니다." (information); more than 9 also the
// advice to run Packing/Reindex (warning). Nothing for 0 or 1.
void ShowDeleteCount(int deleted);
// The notice after a copy of resource rows (composed, not shown).
std::string ShowCopyUpdateCount(int copied, int updated, bool copyMode);

// ---- project folders ----

enum ProjectDirStates : int {
    DirMissing = 0,       // blank path or no such folder
    DirComplete = 1,      // all thirteen table files present
    DirArchived = 2,      // a table file missing, a project archive present
    DirUnusable = 3,      // a table file missing, no archive
    DirNotInRegister = 4, // ProjectStateOfCode: blank or unregistered code
};

// State of a native project folder; file names match without regard to case.
int ProjectDirState(const std::string& folder);
// The same, from the folder's listing (see ListFolder).
int ProjectDirState(const FolderListing& listed);
// ProjectDirState(folder) != DirMissing, without looking for the tables.
bool ProjectFolderExists(const std::string& folder);
// The register (order 1, its code tag) sought for the code padded to 12;
// blank or not found (or the register closed): 4; else the state of its
// folder F_LOC after NormalizePath.
int ProjectStateOfCode(TVynTable& projectRegister, const std::string& code);
// "4", "4O", "4A", "3", "3A", "2", "2A" or "0" for a native folder.
std::string ProjectDataVersion(const std::string& folder);
// ProjectDataVersion of a folder known to hold every project table: "4" or "4O".
std::string ProjectTablesVersion(const std::string& folder);

// A stored project path ("C:\VYN\P1\", ".\DATA\P2") as the native folder it
// leads to, without a trailing separator: blanks trimmed, a leading "."
// standing for the program folder, doubled "\" read as one. Empty when the
// path is blank or may not be used (it leaves the allowed folders, a UNC
// path, characters CP949 cannot hold).
std::string NormalizePath(std::string_view stored);

// ---- recent positions ----

inline constexpr size_t RecentListMax = 20;
// The places the work panels were last left, oldest first: columns 1-4 grid
// row, 5 code class, 6 slot, 7-18 code, 19-23 Seq (blank for 0), 24 blank,
// then the row's text and a blank.
extern std::vector<std::string> RecentList;
// Builds the entry, removes the first entry with the same columns 5 to 21
// (class, slot, code and the first three places of Seq), appends the new one
// and drops the oldest beyond twenty.
void AddRecentEntry(int codeClass, int slot, int row, const std::string& code, int seq,
                    const std::string& text);
std::string RecentEntryText(int codeClass, int slot, int row, const std::string& code, int seq,
                            const std::string& text);

// ---- slots ----

// 1-based number of the first slot whose code equals the argument (both
// trimmed and upper-cased); 0 when none. An empty argument finds the first
// free slot.
int FindOpenProject(const std::string& code);
// 0-based index of the first free slot; ProjSlotCount when all are used.
int FirstFreeProjectSlot();

// ---- units ----

// The unit of the unit group (UnitGroupTable: F_GROUP ",u1,u2,", F_QUNIT)
// that lists the unit, as read (blank-padded), else the unit itself. A
// closed but named table is opened.
std::string GetUnitGroupUnit(TVynTable& unitGroups, const std::string& unit);
// The factor that converts a price in the database unit to `unit`
// (UnitConvTable: F_SUNIT, its order, F_TUNIT, F_TMOD): the row of `other`
// (when not blank) and then the row of `source` whose F_TUNIT is `unit`
// gives F_TMOD and sets unit to its F_SUNIT. 1, with unit unchanged, when
// the table is closed or no row applies.
double GetUnitConvFactor(TVynTable& unitConv, std::string& unit, const std::string& source,
                         const std::string& other);

} // namespace vyn
