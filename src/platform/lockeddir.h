#pragma once
// Private folders a run makes for itself ("<prefix>XXXXXX" in a folder),
// locked by their maker for its life (an flock on the folder): the next run
// that meets one a killed run left removes it (RemoveUnheldDirs), and never
// one a live run holds.

#include <filesystem>
#include <string>

namespace vyn {

class LockedDir {
public:
    LockedDir() = default;
    // Makes folder/<prefix>XXXXXX and locks it; Path() is empty when it
    // could not be made.
    LockedDir(const std::filesystem::path& folder, const std::string& prefix);
    // Lets the lock go; the folder stays (its maker places or removes it).
    ~LockedDir();
    // A folder a killed run left, taken over: locked for the caller, who
    // finishes or removes it. Path() is empty when a live run holds it (or
    // it is no folder, or gone).
    static LockedDir TakeLeft(const std::filesystem::path& dir);
    // A folder of a fixed name made and locked; Path() is empty when it
    // could not be made (one of that name is there already, say).
    static LockedDir MakeNamed(const std::filesystem::path& dir);
    // The same for a run's private folder of a fixed name: one a killed run
    // left there goes first (RemoveUnheldDir); Path() is empty when a live
    // run holds one there (or it could not be made).
    static LockedDir MakeNamedAnew(const std::filesystem::path& dir);
    LockedDir(const LockedDir&) = delete;
    LockedDir& operator=(const LockedDir&) = delete;
    LockedDir(LockedDir&& other) noexcept;
    LockedDir& operator=(LockedDir&& other) noexcept;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

// Removes the folder `dir` (not a link) unless a process holds it locked.
// True when it is gone (or was not there).
bool RemoveUnheldDir(const std::filesystem::path& dir);

// Removes the folders (not links) in `folder` whose names begin with
// `prefix` (its ASCII letters in any case) that no process holds locked.
// Answers how many went.
int RemoveUnheldDirs(const std::filesystem::path& folder, const std::string& prefix);

} // namespace vyn
