#pragma once
// Project archives: ZIP written and read (libzip), LZH read (libarchive).
//
// Writing goes to a file beside the archive, which is read back whole (every
// entry's CRC) and only then renamed over it: a failed pack never leaves a
// broken or half-replaced archive.
//
// Extraction is all or nothing. Entry names are CP949 unless the archive
// marks them UTF-8; names are checked by SafeEntryPath (platform/entryname.h)
// with the folders the caller allows. Links, devices and names that would
// leave the folder are refused; the declared sizes are checked against the
// free space before anything is written; the entries are written into a
// private folder inside the target and moved into it only when every entry
// was read whole. A failure or a cancel leaves the target as it was.
// Messages are CP949.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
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
};

// Progress: bytes done of the total. false cancels.
using ArchiveProgress = std::function<bool(uint64_t done, uint64_t total)>;

struct ArchiveResult {
    ArchiveError error = ArchiveError::None;
    std::string message;            // CP949, empty on success
    std::vector<std::string> files; // entries written or read, in archive order
    explicit operator bool() const { return error == ArchiveError::None; }
};

// One file to pack: its path and its name in the archive (CP949, "/" as
// the folder separator).
struct ArchiveInput {
    std::filesystem::path source;
    std::string name;
};

// Writes a deflated ZIP archive with the inputs (names stored as given, no
// UTF-8 flag) and checks it before it takes the archive's place.
ArchiveResult WriteZipArchive(const std::filesystem::path& archive,
                              const std::vector<ArchiveInput>& inputs,
                              const ArchiveProgress& progress = {});

// Reads every entry whole (ZIP or LZH by content); the names in `files`.
ArchiveResult CheckArchive(const std::filesystem::path& archive);

struct ExtractOptions {
    std::vector<std::string> allowedFolders; // see SafeEntryPath
    uint64_t maxTotalBytes = uint64_t(1) << 35;
    ArchiveProgress progress;
};

// Extracts a ZIP or LZH archive into the existing folder `target`. Entries
// with the same name: the later one wins.
ArchiveResult ExtractArchiveTo(const std::filesystem::path& archive,
                               const std::filesystem::path& target,
                               const ExtractOptions& options = {});

} // namespace vyn
