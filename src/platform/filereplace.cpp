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

bool WriteAside(const fs::path& target, std::string_view bytes, int* error) {
    auto fail = [error](int e) {
        if (error) *error = e;
        return false;
    };
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    std::string tmp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return fail(errno);
    struct stat old {};
    const mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    int e = 0;
    if (!WriteWhole(fd, bytes) || ::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
        e = errno ? errno : EIO;
    if (::close(fd) != 0 && !e) e = errno;
    if (!e && ::rename(tmp.c_str(), target.c_str()) != 0) e = errno;
    if (e) {
        ::unlink(tmp.c_str());
        return fail(e);
    }
    if (const int s = SyncPath(folder); s != 0) return fail(s);
    return true;
}

fs::path ThroughLink(const fs::path& file, std::error_code& ec) {
    if (fs::is_symlink(fs::symlink_status(file, ec))) return fs::weakly_canonical(file, ec);
    ec.clear();
    return file;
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
