#include "platform/lockeddir.h"

#include <fcntl.h>
#include <sys/file.h>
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
} // namespace

LockedDir::LockedDir(const fs::path& folder, const std::string& prefix) {
    std::string templ = (folder / (prefix + "XXXXXX")).string();
    if (!::mkdtemp(templ.data())) return;
    fd_ = OpenDir(templ);
    if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // Not held: not used (a sweep could take it).
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        std::error_code ec;
        fs::remove(templ, ec);
        return;
    }
    path_ = templ;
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

int RemoveUnheldDirs(const fs::path& folder, const std::string& prefix) {
    const std::string key = UpperAscii(prefix);
    std::error_code ec;
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (UpperAscii(e.path().filename().string()).starts_with(key) &&
            fs::is_directory(e.symlink_status(ec)))
            found.push_back(e.path());
    int removed = 0;
    for (const fs::path& dir : found) {
        const int fd = OpenDir(dir);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && fs::remove_all(dir, ec) != uintmax_t(-1) && !ec)
            ++removed;
        ::close(fd);
    }
    return removed;
}

} // namespace vyn
