#include "platform/filereplace.h"

#include <cctype>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// The refusal for what `st` describes, 0 for a regular file.
int RefusalOf(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return 0;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (S_ISFIFO(st.st_mode)) return kRefusedPipe;
    if (S_ISSOCK(st.st_mode)) return kRefusedSocket;
    if (S_ISLNK(st.st_mode)) return kRefusedNewLink; // only lstat tells
    return kRefusedDevice;
}

fs::path FolderOf(const fs::path& file) {
    return file.parent_path().empty() ? fs::path(".") : file.parent_path();
}

// The last failed write on this thread, for the reason given to the user.
struct LastFailure {
    fs::path given, target;
    int error = 0;
};
thread_local LastFailure t_lastFailure;

// A temporary name of the writer's: "." + a name + "." and six letters or
// digits (what mkstemp puts in place of its X's).
bool LooksLikeAside(const std::string& entry) {
    const size_t n = entry.size();
    if (n < 9 || entry[0] != '.' || entry[n - 7] != '.') return false;
    for (size_t i = n - 6; i < n; ++i)
        if (!std::isalnum(static_cast<unsigned char>(entry[i]))) return false;
    return true;
}
// One of the writer's temporary names for `name`.
bool IsAsideName(const std::string& entry, const std::string& name) {
    return LooksLikeAside(entry) && entry.size() == name.size() + 8 &&
           entry.compare(1, name.size(), name) == 0;
}

// Removes `path` when it is what a cut write left: a regular file of this
// user made before `start` that no writer holds (a live writer keeps its
// aside file locked). False while it stays (held, another's, newer).
bool RemoveIfLeft(const fs::path& path, const timespec& start) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    struct stat held {};
    const bool older =
        ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
        held.st_nlink == 1 &&
        (held.st_mtim.tv_sec < start.tv_sec ||
         (held.st_mtim.tv_sec == start.tv_sec && held.st_mtim.tv_nsec < start.tv_nsec));
    // Still the same file under that name once no one holds it.
    struct stat now {};
    const bool removed = older && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                         ::lstat(path.c_str(), &now) == 0 && now.st_ino == held.st_ino &&
                         now.st_dev == held.st_dev && ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

// What cut writes left, looked for without listing the folder at every
// write: a folder is listed at the first write into it and again only when
// it changed since this process last looked (its change time, noted after
// each of our own writes into it), and the names of the writer's form found
// there are kept; each write then looks only at those of its own file (a
// folder of many files that only this program writes is not listed at every
// save). What another process leaves in the moment between our rename and
// our note waits until the folder changes again or the next run.
class LeftAsides {
public:
    void RemoveFor(const fs::path& file, const timespec& start) {
        const fs::path folder = FolderOf(file);
        const std::string key = KeyOf(folder);
        const std::string name = file.filename().string();
        const timespec changed = ChangeTime(folder);
        std::vector<std::string> mine;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto [at, first] = byFolder_.try_emplace(key);
            Seen& seen = at->second;
            if (first || !Same(seen.changed, changed)) {
                seen.names.clear();
                std::error_code ec;
                for (fs::directory_iterator it(folder, ec), end; !ec && it != end;
                     it.increment(ec)) {
                    std::string entry = it->path().filename().string();
                    if (LooksLikeAside(entry)) seen.names.insert(std::move(entry));
                }
                seen.changed = changed;
            }
            for (const std::string& entry : seen.names)
                if (IsAsideName(entry, name)) mine.push_back(entry);
        }
        if (mine.empty()) return;
        std::vector<std::string> gone;
        for (const std::string& entry : mine)
            if (RemoveIfLeft(folder / entry, start)) gone.push_back(entry);
        std::lock_guard<std::mutex> lock(mutex_);
        std::set<std::string>& names = byFolder_[key].names;
        for (const std::string& entry : gone)
            names.erase(entry);
    }

    // Our own write into the folder is done: the change it made is no
    // reason to list the folder again.
    void Wrote(const fs::path& file) {
        const fs::path folder = FolderOf(file);
        const timespec changed = ChangeTime(folder);
        std::lock_guard<std::mutex> lock(mutex_);
        if (auto at = byFolder_.find(KeyOf(folder)); at != byFolder_.end())
            at->second.changed = changed;
    }

private:
    struct Seen {
        std::set<std::string> names;
        timespec changed{};
    };
    static std::string KeyOf(const fs::path& folder) {
        std::error_code ec;
        return fs::absolute(folder, ec).lexically_normal().native();
    }
    static timespec ChangeTime(const fs::path& folder) {
        struct stat st {};
        return ::stat(folder.c_str(), &st) == 0 ? st.st_mtim : timespec{};
    }
    static bool Same(const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec && (a.tv_sec || a.tv_nsec);
    }
    std::mutex mutex_;
    std::map<std::string, Seen> byFolder_;
};

LeftAsides& Leftovers() {
    static LeftAsides leftovers;
    return leftovers;
}

// The replaced file's owner and group, where this process may set them
// (root both, a member of the file's group that group); what it may not
// set stays as the new file was made. 0, or the errno of a failed step.
int KeepOwner(int fd, const struct stat& old) {
    // Not allowed, or not kept by this disk (an id it cannot hold, a disk
    // without owners): the new file stays as made.
    const auto cannotSet = [] { return errno == EPERM || errno == EINVAL || errno == EOPNOTSUPP; };
    struct stat made {};
    if (::fstat(fd, &made) != 0) return errno;
    if (made.st_uid == old.st_uid && made.st_gid == old.st_gid) return 0;
    if (::fchown(fd, old.st_uid, old.st_gid) == 0) return 0;
    if (!cannotSet()) return errno;
    if (made.st_gid == old.st_gid || ::fchown(fd, uid_t(-1), old.st_gid) == 0) return 0;
    return cannotSet() ? 0 : errno;
}

} // namespace

fs::path FileToWrite(const fs::path& file, int& error) {
    error = 0;
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) {
        if (errno == ENOENT) return file; // a new name; its folder must exist
        error = errno;
        return {};
    }
    fs::path target = file;
    if (S_ISLNK(st.st_mode)) {
        if (::stat(file.c_str(), &st) != 0) {
            error = errno == ENOENT ? kRefusedDanglingLink : errno;
            return {};
        }
        std::error_code ec;
        target = fs::canonical(file, ec);
        if (ec) {
            error = ec.value();
            return {};
        }
    }
    if ((error = RefusalOf(st)) != 0) return {};
    return target;
}

AsideFile::AsideFile(const fs::path& file) : given_(file) {
    timespec start{};
    ::clock_gettime(CLOCK_REALTIME, &start);
    int error = 0;
    target_ = FileToWrite(file, error);
    if (error) {
        Fail(error);
        return;
    }
    // A file this process may not write (read-only) is refused as the save
    // check refuses it.
    if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
        Fail(errno);
        return;
    }
    Leftovers().RemoveFor(target_, start);
    // Made and then held (locked) while this write lives, so that another
    // write of the file leaves it be; one that another write took for a
    // leftover in the moment between is made again.
    const std::string pattern =
        (FolderOf(target_) / ("." + target_.filename().string() + ".XXXXXX")).string();
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string tmp = pattern;
        fd_ = ::mkostemp(tmp.data(), O_CLOEXEC);
        if (fd_ < 0) {
            Fail(errno);
            return;
        }
        int locked = -1;
        while ((locked = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
        }
        struct stat held {};
        struct stat named {};
        const bool ours = ::fstat(fd_, &held) == 0 && ::lstat(tmp.c_str(), &named) == 0 &&
                          held.st_ino == named.st_ino && held.st_dev == named.st_dev;
        if (locked == 0 && ours) {
            aside_ = tmp;
            return;
        }
        if (ours) ::unlink(tmp.c_str());
        ::close(fd_);
        fd_ = -1;
    }
    Fail(EEXIST);
}

AsideFile::~AsideFile() {
    if (!aside_.empty()) ::unlink(aside_.c_str());
    if (fd_ >= 0) ::close(fd_);
}

void AsideFile::Fail(int error) {
    error_ = error ? error : EIO;
    t_lastFailure = {given_, target_, error_};
}

bool AsideFile::Place() {
    if (fd_ < 0) return false;
    // What stands at the name now: a file (its mode carries over), nothing
    // (a new file), or something the writer refuses (made meanwhile).
    mode_t mode = 0644;
    struct stat old {};
    if (!error_ && ::lstat(target_.c_str(), &old) == 0) {
        if (const int refusal = RefusalOf(old)) Fail(refusal);
        mode = old.st_mode & 07777;
        // Its owner and group too (before the mode: a change of owner
        // clears the set-id bits).
        if (!error_)
            if (const int error = KeepOwner(fd_, old)) Fail(error);
    } else if (!error_ && errno != ENOENT) {
        Fail(errno);
    }
    if (!error_ && (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0)) Fail(errno);
    // Renamed while still held, so that no other write takes it for a leftover.
    if (!error_ && ::rename(aside_.c_str(), target_.c_str()) != 0) Fail(errno);
    if (!error_) aside_.clear();
    ::close(fd_);
    fd_ = -1;
    if (error_) return false;
    // The new file stands, but until its folder reaches the disk a power cut
    // may still take it back: a folder sync that fails is a failed write.
    const bool synced = SyncPath(FolderOf(target_)) == 0;
    Leftovers().Wrote(target_);
    if (!synced) {
        Fail(kRefusedNotDurable);
        return false;
    }
    if (t_lastFailure.given == given_ || t_lastFailure.target == target_) t_lastFailure = {};
    return true;
}

namespace {

bool WriteAside(const fs::path& file, std::string_view bytes, int* error) {
    AsideFile aside(file);
    bool ok = aside.Descriptor() >= 0;
    if (ok && !WriteWhole(aside.Descriptor(), bytes)) {
        aside.Fail(errno);
        ok = false;
    }
    ok = ok && aside.Place();
    if (!ok && error) *error = aside.Error() ? aside.Error() : EIO;
    return ok;
}

} // namespace

int LastWriteError(const fs::path& file) {
    const LastFailure& f = t_lastFailure;
    if (f.error == 0 || file.empty()) return 0;
    return file == f.given || (!f.target.empty() && file == f.target) ? f.error : 0;
}

int SyncPath(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

bool ReplaceFileContents(const fs::path& file, std::string_view bytes, int* error) {
    return WriteAside(file, bytes, error);
}

bool CreateFileContents(const fs::path& file, std::string_view bytes, int* error) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(file, ec))) return true;
    return WriteAside(file, bytes, error);
}

} // namespace vyn
