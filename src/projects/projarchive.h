#pragma once
// Whole-project archives: packing a copy or in place, unpacking in place,
// extraction of a ZIP or LZH archive into a project folder, deletion into the
// trash (<program folder>/DUMMY/<code>.ZIP) and the trash list. Messages go through the message
// layer, progress through the shared progress window.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/archive.h"

namespace vyn {

// The only subfolder a project archive holds.
inline const char* const kReportFolder = "Report";

// The files of a project folder to pack, by name: no subfolders, ".CDX" and
// ".IDX" left out (case-blind) unless withIndexes; with withReport the files
// of the "Report" subfolder follow under "Report/".
std::vector<ArchiveInput> ProjectPackInputs(const std::filesystem::path& dir, bool withIndexes,
                                            bool withReport);

enum class PackMode { Copy = 1, InPlace = 2 };
// Packs the project folder. Copy asks for the archive (default name
// defaultName + ".ZIP"); InPlace writes VYN4.ZIP in the folder and then
// deletes every other file but PROJINFO.INI. True when packed.
bool CompressRun(PackMode mode, const std::filesystem::path& dir, const std::string& defaultName);
// Unpacks VYN4.ZIP in place and deletes it; on failure it stays.
bool UnCompressRun(const std::filesystem::path& dir);
// True when the folder holds VYN4.ZIP (any case).
bool HoldsPackedArchive(const std::filesystem::path& dir);

// The registration dialog's extraction: the archive (".ZIP" or ".LZH")
// unpacked into the folder, whose own files it replaces; `accept` sees the
// extracted files first. On failure the folder holds what it held.
ArchiveResult
ExtractProjectArchive(const std::filesystem::path& archive, const std::filesystem::path& folder,
                      const std::function<bool(const std::filesystem::path&)>& accept = {});

// The EXTRACT run: the archive unpacked and judged by its data version
// before it replaces the folder's files ("4" kept; older versions converted
// in place). The folder's files are replaced only by an archive that
// extracted whole with usable data; on any failure the message is shown and
// the folder holds what it held (a failed conversion removes what was
// placed).
bool ExtractIntoProject(const std::string& archive, const std::filesystem::path& folder);

// Removes the files an extraction placed (after a refused version); the
// folder keeps what it held before.
void RemoveHalfMadeProject(const std::filesystem::path& folder,
                           const std::vector<std::string>& files);

// ---- deletion and the trash ----
std::filesystem::path TrashEntryPath(const std::string& code);
// Deletes a project whole: its folder's files (and Report's) into the trash
// entry, the entry replaced only once the new one was read back and is on
// the disk; then exactly those files (a folder left empty goes too; a
// folder another registered project uses keeps its files) and the register
// and tree rows. False (nothing removed) when the entry cannot be written.
bool DelAll(const std::string& code, const std::filesystem::path& dir);
// Deletes the register and tree rows only.
bool DelProjInfo(const std::string& code);
// The same without the word that it was done: false after telling why (the
// file and the reason) when the register row stays.
[[nodiscard]] bool DropProjectRows(const std::string& code);
// The data kinds of the partial deletion, in their order.
enum DataKind {
    KindNae = 1,
    KindIl = 2,
    KindJung = 4,
    KindJa = 8,
    KindNo = 16,
    KindKyung = 32,
    KindSurang = 64
};
// Empties the tables of the kinds; false at the first table that fails.
bool DelcProj(const std::filesystem::path& dir, int kinds);

struct TrashEntry {
    std::string code; // the file name up to its first "."
    std::string line; // code padded to 12, a blank, the date
};
std::vector<TrashEntry> ReadTrashEntries();
// Deletes DUMMY/<code>.ZIP; false (with the message) when it cannot.
bool DeleteTrashEntry(const std::string& code);

} // namespace vyn
