#include "platform/lockeddir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/cp949.h"

namespace vyn {

namespace fs = std::filesystem;

namespace {
int OpenDir(const fs::path& dir) {
    return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The folder at `dir` opened and locked by this caller alone, still in its
// place (a sweep that took it first removed it before letting it go): the
// descriptor, or -1.
int Hold(const fs::path& dir) {
    const int fd = OpenDir(dir);
    if (fd < 0) return -1;
    struct stat held {}, there {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && held.st_nlink > 0 &&
        ::lstat(dir.c_str(), &there) == 0 && there.st_dev == held.st_dev &&
        there.st_ino == held.st_ino)
        return fd;
    ::close(fd);
    return -1;
}
} // namespace

LockedDir::LockedDir(const fs::path& folder, const std::string& prefix) {
    // A sweep by another run may take a fresh folder before its maker locks
    // it: that one is left to the sweep and another made.
    for (int tries = 0; tries < 3 && fd_ < 0; ++tries) {
        std::string templ = (folder / (prefix + "XXXXXX")).string();
        if (!::mkdtemp(templ.data())) return;
        fd_ = Hold(templ);
        std::error_code ec;
        if (fd_ >= 0)
            path_ = templ;
        else
            fs::remove(templ, ec); // only while empty: a sweep may be removing it
    }
}

LockedDir LockedDir::MakeNamed(const fs::path& dir) {
    LockedDir made;
    if (::mkdir(dir.c_str(), 0777) != 0) return made;
    made.fd_ = Hold(dir);
    std::error_code ec;
    if (made.fd_ >= 0)
        made.path_ = dir;
    else
        fs::remove(dir, ec); // only while empty: a sweep may be removing it
    return made;
}

LockedDir LockedDir::MakeNamedAnew(const fs::path& dir) {
    RemoveUnheldDir(dir);
    return MakeNamed(dir);
}

LockedDir LockedDir::TakeLeft(const fs::path& dir) {
    LockedDir taken;
    taken.fd_ = Hold(dir);
    if (taken.fd_ >= 0) taken.path_ = dir;
    return taken;
}

LockedDir::~LockedDir() {
    if (fd_ >= 0) ::close(fd_);
}

LockedDir::LockedDir(LockedDir&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {
    other.path_.clear();
}

LockedDir& LockedDir::operator=(LockedDir&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        path_ = std::move(other.path_);
        other.path_.clear();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool RemoveUnheldDir(const fs::path& dir) {
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(dir, ec))) return !fs::exists(fs::symlink_status(dir, ec));
    const LockedDir left = LockedDir::TakeLeft(dir);
    return !left.Path().empty() && fs::remove_all(dir, ec) != uintmax_t(-1) && !ec;
}

int RemoveUnheldDirs(const fs::path& folder, const std::string& prefix) {
    const std::string key = UpperAscii(prefix);
    std::error_code ec;
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (UpperAscii(e.path().filename().string()).starts_with(key) &&
            fs::is_directory(e.symlink_status(ec)))
            found.push_back(e.path());
    int removed = 0;
    for (const fs::path& dir : found)
        removed += RemoveUnheldDir(dir);
    return removed;
}

} // namespace vyn
