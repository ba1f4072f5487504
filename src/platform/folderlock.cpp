/*
 * Keeps a single process at work in a program folder through an flock on a file in its work
 * folder. The descriptor stays open in a static record, because closing it would give up the lock.
 */
#include "platform/folderlock.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

#include "platform/paths.h"

namespace vyn {

namespace fs = std::filesystem;

namespace {

struct HeldFolder {
    fs::path folder;
    int fd = -1;
    pid_t pid = 0; // a forked child does not own its parent's run
};

HeldFolder& Held() {
    static HeldFolder h;
    return h;
}

} // namespace

FolderLock HoldProgramFolder() {
    HeldFolder& h = Held();
    const fs::path folder = ProgramDir();
    if (h.fd >= 0 && h.folder == folder && h.pid == ::getpid()) return FolderLock::Held;
    std::error_code ec;
    const fs::path work = WorkDir(); // as the folder spells it
    fs::create_directories(work, ec);
    // Close-on-exec keeps a program started from here from inheriting the lock and holding it
    // after this process ends.
    const int fd = ::open((work / "VYN.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return FolderLock::Held;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Read before close, which may change errno.
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? FolderLock::InUse : FolderLock::Held;
    }
    // The old folder is let go only after the new lock is taken.
    if (h.fd >= 0 && h.pid == ::getpid()) ::close(h.fd); // another folder held before
    h.fd = fd;
    h.folder = folder;
    h.pid = ::getpid();
    return FolderLock::Held;
}

std::string ProgramFolderInUseText() {
    return "VYN이 이 프로그램 폴더에서 이미 실행 중입니다.\r\n" + PathText(ProgramDir()) +
           "\r\n\r\n실행 중인 VYN을 사용하십시오.";
}

} // namespace vyn
