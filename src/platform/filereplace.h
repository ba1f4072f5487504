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

// fsync of a file or folder: 0, or the errno of what failed.
int SyncPath(const std::filesystem::path& path);

} // namespace vyn
