#pragma once
// Project archives: ZIP written and read (libzip), LZH read (libarchive).
//
// Writing goes to a file beside the archive, which is synced, read back whole
// (every entry's CRC) and only then renamed over it, the folder synced after
// the rename: a failed pack never leaves a broken or half-replaced archive,
// and once it returned the archive survives a power cut, so the caller may
// remove what it packed. A full disk (ENOSPC, EDQUOT) is reported as Space;
// any other failure names what failed (the file that could not be read, or
// the archive) and the system's reason.
//
// Names: a file's name is kept as it is on the disk (UTF-8). Written names
// with other than ASCII are stored as UTF-8 and marked so (bit 11 of the
// entry's flags), which zip/unzip, bsdtar and the archivers of current
// Windows read. Read names are decoded by EntryNameUtf8: those an archive
// marks UTF-8 as they are, unmarked ones (the older versions' archives) as
// CP949.
//
// Extraction is all or nothing; names are checked by SafeEntryPath
// (platform/entryname.h) with the folders the caller allows. Links, devices
// and names that would leave the folder are refused; the declared sizes are
// checked against the free space before anything is written; the entries are
// written into a private folder inside the target (".vyn-unpack-XXXXXX",
// locked by the extraction for its life: platform/lockeddir.h) and synced
// there; only when every entry was read whole are they moved in, after
// a journal of the move reached the disk. A failure or a cancel leaves the target as it
// was (what the move replaced is put back); a move a kill or a power cut
// interrupted is finished by the next extraction into the folder or the next
// RecoverInterruptedExtraction, which also removes staging leftovers (never
// the folder of a live extraction, of this process or another). The
// journal names the archive (its place and a digest of its bytes) and the
// owner the caller gave (a project code): a move is finished only for the
// same owner while the same archive is there; any other is dropped with its
// staging, the folder's files left as they are. The extracted files and
// their folders are on the disk when it returns.
// Messages are CP949.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vyn {

enum class ArchiveError {
    None,
    Open,      // the archive cannot be read
    Format,    // not a ZIP or LZH archive, or damaged headers
    Name,      // an entry name or type is refused
    Space,     // the declared sizes exceed the free space or the limits
    Corrupt,   // an entry cannot be read whole (CRC, cut file)
    Cancelled, // the caller cancelled
    Write,     // the target cannot be written
    Refused,   // the caller's check refused the extracted files
};

// Progress: bytes done of the total. false cancels.
using ArchiveProgress = std::function<bool(uint64_t done, uint64_t total)>;

struct ArchiveResult {
    ArchiveError error = ArchiveError::None;
    std::string message;            // CP949, empty on success
    std::string reason;             // CP949: why a read or write failed, when known
    int systemError = 0;            // the errno of that failure, when there was one
    std::vector<std::string> files; // entries written or read (UTF-8), in archive order
    explicit operator bool() const { return error == ArchiveError::None; }
    static ArchiveResult Failed(ArchiveError error, std::string message) {
        ArchiveResult r;
        r.error = error;
        r.message = std::move(message);
        return r;
    }
};

// How many bytes longer than the archive's name the writer's own folder's
// name is (".<name>.part"; what it writes there has names of its own): what
// the save check of an archive reserves (FileWriteProblem).
inline constexpr size_t kArchiveNameReserve = 6;

// One file to pack: its path and its name in the archive (as on the disk,
// UTF-8; "/" as the folder separator).
struct ArchiveInput {
    std::filesystem::path source;
    std::string name;
};

// Writes a deflated ZIP archive with the inputs (see above for the names)
// and checks it before it takes the archive's place: every entry read whole
// and under the name it was written with. A source that is not a regular
// file, or cannot be read, fails it (Open) with its name. Two inputs an
// extraction would give one name (a file named in CP949 bytes by an older
// version beside the same name in UTF-8), or a name that is neither UTF-8
// nor CP949, refuse it (Name), naming both, before anything is written.
ArchiveResult WriteZipArchive(const std::filesystem::path& archive,
                              const std::vector<ArchiveInput>& inputs,
                              const ArchiveProgress& progress = {});

// Reads every entry whole (ZIP or LZH by content); the names in `files`.
ArchiveResult CheckArchive(const std::filesystem::path& archive);

struct ExtractOptions {
    std::vector<std::string> allowedFolders; // see SafeEntryPath
    uint64_t maxTotalBytes = uint64_t(1) << 35;
    ArchiveProgress progress;
    // The target's own files (not hidden, not in subfolders) that the
    // archive does not hold are removed by the same move.
    bool replaceFiles = false;
    // Looks at the extracted files in their private folder before the move;
    // false leaves the target as it was (Refused).
    std::function<bool(const std::filesystem::path& staged)> accept;
    // Whom the extraction is for (a project code): written in the journal of
    // the move; only a recovery for the same owner finishes the move.
    std::string owner;
};

// Extracts a ZIP or LZH archive into the existing folder `target`. Two
// entries that would give one file (the same name as read, folders compared
// case-blind) refuse it (Name), naming both, before anything is written.
ArchiveResult ExtractArchiveTo(const std::filesystem::path& archive,
                               const std::filesystem::path& target,
                               const ExtractOptions& options = {});

// Finishes (or, when it cannot, undoes) an extraction's move that was cut
// short in the folder when the move was for `owner` and its archive is there
// unchanged; drops every other staging without touching the folder's files,
// and removes what such runs left there. (Looks only at entries whose names
// begin with "."; see FolderListing::HasHidden.)
void RecoverInterruptedExtraction(const std::filesystem::path& target,
                                  const std::string& owner = {});
// Removes what killed archive writes left in the folder: their part folders
// (".<name>.ZIP.part") that no live write holds, and an earlier version's
// part files (".<name>.ZIP.part", ".<name>.ZIP.part.XXXXXX"); only names
// beginning with ".".
void RemoveArchiveLeftovers(const std::filesystem::path& folder);
// fsync of a file or folder.
bool SyncToDisk(const std::filesystem::path& path);

} // namespace vyn
