#pragma once
// Files a user keeps, rewritten whole so that a crash or a power cut leaves
// the old file or the new one, never a part of either and never none.

#include <filesystem>
#include <string_view>

namespace vyn {

// Writes `bytes` as the whole new content of `file`: written aside under a
// temporary name (".<name>.XXXXXX") in the same folder, synced, renamed over
// the old file, and the folder synced. The old file is never removed first;
// its permission bits carry over. A symbolic link at `file` is written
// through and kept. False on failure with the old file as it was (and, when
// `error` is given, the errno of the step that failed); the folder must exist.
bool ReplaceFileContents(const std::filesystem::path& file, std::string_view bytes,
                         int* error = nullptr);

// The same when nothing stands at `file` yet; whatever stands there is kept
// (true). For templates and settings the program lays down once: a cut
// leaves none, never a part of one, and the next start writes it whole.
bool CreateFileContents(const std::filesystem::path& file, std::string_view bytes,
                        int* error = nullptr);

// A file a user keeps, written in pieces: the new content goes into
// ".<name>.XXXXXX" beside `file` (through a link at `file`, which stays),
// and `Place` syncs it, renames it over `file` (permission bits carried
// over) and syncs the folder. Not placed, the aside file goes with the
// object and `file` is left as it was.
class AsideFile {
public:
    explicit AsideFile(const std::filesystem::path& file);
    ~AsideFile();
    AsideFile(const AsideFile&) = delete;
    AsideFile& operator=(const AsideFile&) = delete;
    // The open descriptor to write the new content to; -1 (with `Error`)
    // when no file could be made beside `file`.
    int Descriptor() const { return fd_; }
    // Where the new content is written, for a writer that opens files by
    // name (a printer writing PDF): empty when no file could be made.
    const std::filesystem::path& Path() const { return aside_; }
    // The errno of the step that failed, 0 while none has.
    int Error() const { return error_; }
    bool Place();

private:
    std::filesystem::path target_, aside_;
    int fd_ = -1;
    int error_ = 0;
};

// fsync of a file or folder: 0, or the errno of what failed.
int SyncPath(const std::filesystem::path& path);

} // namespace vyn
