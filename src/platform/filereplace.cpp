#include "platform/filereplace.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vyn {

namespace fs = std::filesystem;

namespace {

bool WriteWhole(int fd, std::string_view bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

fs::path ThroughLink(const fs::path& file, std::error_code& ec) {
    if (fs::is_symlink(fs::symlink_status(file, ec))) return fs::weakly_canonical(file, ec);
    ec.clear();
    return file;
}

} // namespace

AsideFile::AsideFile(const fs::path& file) {
    std::error_code ec;
    target_ = ThroughLink(file, ec);
    if (ec) {
        error_ = ec.value();
        return;
    }
    fs::path folder = target_.parent_path();
    if (folder.empty()) folder = ".";
    std::string tmp = (folder / ("." + target_.filename().string() + ".XXXXXX")).string();
    fd_ = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    aside_ = tmp;
}

AsideFile::~AsideFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!aside_.empty()) ::unlink(aside_.c_str());
}

bool AsideFile::Place() {
    if (fd_ < 0) return false;
    struct stat old {};
    const mode_t mode = ::stat(target_.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    if (!error_ && (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0)) error_ = errno ? errno : EIO;
    if (::close(fd_) != 0 && !error_) error_ = errno;
    fd_ = -1;
    if (!error_ && ::rename(aside_.c_str(), target_.c_str()) != 0) error_ = errno;
    if (error_) return false;
    aside_.clear();
    fs::path folder = target_.parent_path();
    if (folder.empty()) folder = ".";
    error_ = SyncPath(folder);
    return error_ == 0;
}

namespace {

bool WriteAside(const fs::path& target, std::string_view bytes, int* error) {
    AsideFile file(target);
    const bool ok = file.Descriptor() >= 0 && WriteWhole(file.Descriptor(), bytes) && file.Place();
    if (!ok && error) *error = file.Error() ? file.Error() : (errno ? errno : EIO);
    return ok;
}

} // namespace

int SyncPath(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

bool ReplaceFileContents(const fs::path& file, std::string_view bytes, int* error) {
    std::error_code ec;
    const fs::path target = ThroughLink(file, ec);
    if (ec) {
        if (error) *error = ec.value();
        return false;
    }
    return WriteAside(target, bytes, error);
}

bool CreateFileContents(const fs::path& file, std::string_view bytes, int* error) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(file, ec))) return true;
    return WriteAside(file, bytes, error);
}

} // namespace vyn
