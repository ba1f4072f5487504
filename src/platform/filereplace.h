#pragma once
// Files a user keeps, rewritten whole so that a crash or a power cut leaves
// the old file or the new one, never a part of either and never none.
//
// What is written is a regular file or a name where nothing stands yet. A
// symbolic link is written through and kept: the file it leads to is
// replaced, in that file's folder. Anything else (a folder, a pipe, a
// socket, a device, a link that leads nowhere) is refused with its reason
// and left as it was, and so is a link made at the name while the new
// version was written. The permission bits of the file replaced carry
// over, and its owner and group where the writer may set them (root, a
// member of the file's group; a shared folder's file stays its owner's).
// Temporary files ".<name>.XXXXXX" that a crash left beside the file are
// removed at its next write (only those of that exact name that no writer
// holds); the folder is listed for them once per run, at its first write.

#include <filesystem>
#include <string_view>

namespace vyn {

// Why the writer refuses what stands at a name, besides the errno values of
// a step that failed (these are never errno values).
inline constexpr int kRefusedDanglingLink = -1; // a link that leads nowhere
inline constexpr int kRefusedPipe = -2;         // a FIFO
inline constexpr int kRefusedSocket = -3;
inline constexpr int kRefusedDevice = -4;  // a character or block device
inline constexpr int kRefusedNewLink = -5; // a link made at the name while the file was written
// The new file stands in place, but its folder could not be synced: a
// power cut may still take it back to the old one.
inline constexpr int kRefusedNotDurable = -6;

// The file the writer writes for `file`: `file` itself when it is a regular
// file or nothing stands there; through a link, the regular file the link
// leads to (its folder takes the new version). Empty, with `error` set,
// when the writer refuses: EISDIR, one of the refusals above, or the errno
// of a look that failed. Only looked at: nothing is made or changed.
std::filesystem::path FileToWrite(const std::filesystem::path& file, int& error);

// Writes `bytes` as the whole new content of `file`: written aside under a
// temporary name (".<name>.XXXXXX", unique to this write) in the same
// folder, synced, renamed over the old file, and the folder synced. The old
// file is never removed first. True once the new file stands and its
// folder is synced. False on failure (and, when `error` is given, the errno
// or refusal of the step that failed), the old file as it was; except after
// a folder sync that failed (kRefusedNotDurable): the new file stands, but
// a power cut may still take it back. The folder must exist.
bool ReplaceFileContents(const std::filesystem::path& file, std::string_view bytes,
                         int* error = nullptr);

// The same when nothing stands at `file` yet; whatever stands there is kept
// (true). For templates and settings the program lays down once: a cut
// leaves none, never a part of one, and the next start writes it whole.
bool CreateFileContents(const std::filesystem::path& file, std::string_view bytes,
                        int* error = nullptr);

// A file a user keeps, written in pieces: the new content goes into
// ".<name>.XXXXXX" beside the file written (`FileToWrite`), and `Place`
// syncs it, renames it over that file (permission bits carried over) and
// syncs the folder (a failed folder sync fails `Place`, the new file in
// place: kRefusedNotDurable). Not placed, the aside file goes with the object and
// the file is left as it was. While the object lives its aside file is
// held (locked), so another write of the same file never takes it for a
// leftover.
class AsideFile {
public:
    explicit AsideFile(const std::filesystem::path& file);
    ~AsideFile();
    AsideFile(const AsideFile&) = delete;
    AsideFile& operator=(const AsideFile&) = delete;
    // The open descriptor to write the new content to; -1 (with `Error`)
    // when no file could be made beside the file or it is refused.
    int Descriptor() const { return fd_; }
    // Where the new content is written, for a writer that opens files by
    // name (a printer writing PDF): empty when no file could be made.
    const std::filesystem::path& Path() const { return aside_; }
    // The errno or refusal of the step that failed, 0 while none has.
    int Error() const { return error_; }
    // True once the new file stands in place and its folder is synced.
    bool Place();
    // The content could not be written (`error`, the errno of that step):
    // nothing is placed, and the reason a failure gives is that error.
    void Fail(int error);

private:
    std::filesystem::path given_, target_, aside_;
    int fd_ = -1;
    int error_ = 0;
};

// The errno or refusal of the last failed write of `file` on this thread
// through the writers above (`file` as given to them, or the file a link
// led them to); 0 when none failed or the last write of it succeeded.
int LastWriteError(const std::filesystem::path& file);

// fsync of a file or folder: 0, or the errno of what failed. The one sync
// by path above the storage engine (which syncs its own files and folders).
int SyncPath(const std::filesystem::path& path);

} // namespace vyn
