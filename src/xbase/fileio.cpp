#include "xbase/fileio.h"

#include "xbase/parallel.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <map>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <set>
#include <string_view>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace vyn::xbase {

namespace {
WriteStepHook g_writeStep = nullptr;
bool g_sharedViews = true;
constexpr size_t kWriteChunk = size_t{64} << 10; // WriteAll's calls at most
} // namespace

namespace {
std::string g_bootForTests;
std::atomic<uint64_t> g_syncs{0};
std::atomic<int> g_failSyncs{0}, g_syncsBeforeFailing{0}, g_syncError{EIO};
static_assert(EIO == 5, "the default of FailSyncsForTests");
std::atomic<int> g_truncatesBeforeFailing{-1};
std::mutex g_failedSyncMutex;
std::string g_failedSyncFile;
std::atomic<SyncWatch> g_syncWatch{nullptr};
} // namespace

void SetSyncWatchForTests(SyncWatch watch) {
    g_syncWatch.store(watch, std::memory_order_relaxed);
}

int FailTruncateForTests(int after) {
    return std::max(-1, g_truncatesBeforeFailing.exchange(after, std::memory_order_relaxed));
}

bool DataSync(int fd) {
    if (const SyncWatch watch = g_syncWatch.load(std::memory_order_relaxed)) watch(fd);
    g_syncs.fetch_add(1, std::memory_order_relaxed);
    if (g_failSyncs.load(std::memory_order_relaxed) > 0 &&
        g_syncsBeforeFailing.fetch_sub(1, std::memory_order_relaxed) <= 0 &&
        g_failSyncs.fetch_sub(1, std::memory_order_relaxed) > 0) {
        char link[32];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        char target[4096];
        const ssize_t n = ::readlink(link, target, sizeof target);
        {
            std::lock_guard lock(g_failedSyncMutex);
            g_failedSyncFile.assign(target, n > 0 ? size_t(n) : 0);
        }
        errno = g_syncError.load(std::memory_order_relaxed);
        return false;
    }
    return ::fdatasync(fd) == 0;
}

std::string FailedSyncFileForTests() {
    std::lock_guard lock(g_failedSyncMutex);
    return g_failedSyncFile;
}

void FailSyncsForTests(int n, int after, int error) {
    {
        std::lock_guard lock(g_failedSyncMutex);
        g_failedSyncFile.clear();
    }
    g_syncError.store(error, std::memory_order_relaxed);
    g_syncsBeforeFailing.store(after, std::memory_order_relaxed);
    g_failSyncs.store(n, std::memory_order_relaxed);
}

uint64_t SyncCount() {
    return g_syncs.load(std::memory_order_relaxed);
}

namespace {
std::atomic<uint64_t> g_lostSyncs{0};
} // namespace

void NoteSyncLost() {
    g_lostSyncs.fetch_add(1, std::memory_order_release);
}

uint64_t LostSyncCount() {
    return g_lostSyncs.load(std::memory_order_acquire);
}

const std::string& ThisBoot() {
    if (!g_bootForTests.empty()) return g_bootForTests;
    static const std::string boot = [] {
        char b[64] = {};
        const int fd = ::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
        ssize_t n = fd >= 0 ? ::read(fd, b, sizeof b - 1) : -1;
        if (fd >= 0) ::close(fd);
        while (n > 0 && (b[n - 1] == '\n' || b[n - 1] == ' '))
            --n;
        return n > 0 ? std::string(b, size_t(n)) : std::string();
    }();
    return boot;
}

void SetBootForTests(std::string id) {
    g_bootForTests = std::move(id);
}

bool OnLocalFileSystem(int fd) {
    struct statfs st {};
    if (::fstatfs(fd, &st) != 0) return false;
    switch (static_cast<unsigned long>(st.f_type)) {
    case EXT4_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

void SetSharedFileViews(bool on) {
    g_sharedViews = on;
}

bool SharedFileViews() {
    return g_sharedViews;
}

void SetWriteStepHook(WriteStepHook hook) {
    g_writeStep = hook;
}

namespace {
StepKind g_stepKind = StepKind::Write;
}

void WriteStep(int fd, StepKind kind) {
    if (!g_writeStep) return;
    g_stepKind = kind;
    g_writeStep(fd);
    g_stepKind = StepKind::Write;
}

StepKind StepKindNow() {
    return g_stepKind;
}

bool SyncFolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    int fd = ::open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    WriteStep(fd, StepKind::FolderSync);
    if (const SyncWatch watch = g_syncWatch.load(std::memory_order_relaxed)) watch(fd);
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

namespace {
constexpr size_t kNameMax = 255; // bytes of one name in a folder
} // namespace

AsideBuild::AsideBuild(std::string path, bool durable)
    : path_(std::move(path)), durable_(durable) {}

AsideBuild::~AsideBuild() {
    if (!aside_.empty()) ::unlink(aside_.c_str());
    if (held_ >= 0) ::close(held_);
}

namespace {
// The byte of an aside file its build holds (for this description,
// F_OFD_SETLK), at once or not at all: far beyond every lock byte of the
// index files, which keep it once placed.
constexpr off_t kAsideByte = off_t(1) << 40;
bool HoldAside(int fd) {
    struct flock byte {};
    byte.l_type = F_WRLCK;
    byte.l_whence = SEEK_SET;
    byte.l_start = kAsideByte;
    byte.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &byte) == 0;
}

// The aside file's form: ".<name>.XXXXXX".
bool IsAsideName(std::string_view n, std::string_view prefix) {
    return n.size() == prefix.size() + 6 && n.starts_with(prefix);
}

// Removes the aside file `name` of the folder `dir` when no build holds it:
// taken locked first, so that its maker, which looks after it locks it
// whether the name is still its file's, makes another.
void RemoveUnheldAside(int dir, const char* name) {
    const int fd = ::openat(dir, name, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat held {}, there {};
    if (HoldAside(fd) && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
        ::fstatat(dir, name, &there, AT_SYMLINK_NOFOLLOW) == 0 && there.st_ino == held.st_ino &&
        there.st_dev == held.st_dev) {
        WriteStep(-1, StepKind::Path);
        ::unlinkat(dir, name, 0);
    }
    ::close(fd);
}

// Removes the aside files of `folder` whose names `match` takes and that no
// build holds.
template <typename Match> void RemoveUnheldAsides(const std::string& folder, Match match) {
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return;
    std::vector<std::string> found;
    while (const dirent* e = ::readdir(d))
        if (match(std::string_view(e->d_name))) found.emplace_back(e->d_name);
    for (const std::string& n : found)
        RemoveUnheldAside(::dirfd(d), n.c_str());
    ::closedir(d);
}
} // namespace

void RemoveLeftAsides(const std::string& folder) {
    RemoveUnheldAsides(folder, [](std::string_view n) {
        if (n.size() < 12 || n[0] != '.' || n[n.size() - 7] != '.') return false;
        const char* ext = n.data() + n.size() - 11;
        for (const char* kind : {".CDX", ".IDX", ".NTX", ".NSX"})
            if (::strncasecmp(ext, kind, 4) == 0) return true;
        return false;
    });
}

int AsideBuild::Make(const std::string& modeOf, bool sweep) {
    const size_t slash = path_.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path_.substr(0, slash);
    // ".<name>.XXXXXX": a name near the longest a folder takes is cut (on a
    // character's first byte) so that the aside name fits as well.
    std::string name = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    if (name.size() > kNameMax - 8) {
        size_t cut = kNameMax - 8;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    const std::string prefix = "." + name + ".";
    if (sweep)
        RemoveUnheldAsides(folder, [&](std::string_view n) { return IsAsideName(n, prefix); });
    const std::string templ = folder + (folder.back() == '/' ? "" : "/") + prefix + "XXXXXX";
    // A sweep by another open may take a fresh file before its maker locks
    // it: that one is left to the sweep and another made.
    int fd = -1;
    for (int tries = 0; tries < 3 && fd < 0; ++tries) {
        name = templ;
        WriteStep(-1, StepKind::Path);
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) return errno;
        struct stat held {}, there {};
        if (HoldAside(fd) && ::fstat(fd, &held) == 0 && ::lstat(name.c_str(), &there) == 0 &&
            there.st_ino == held.st_ino && there.st_dev == held.st_dev)
            break;
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) return EAGAIN;
    // As readable as the table it serves (mkostemp makes it the owner's alone).
    struct stat st {};
    const mode_t mode =
        !modeOf.empty() && ::stat(modeOf.c_str(), &st) == 0 ? (st.st_mode & 0666) : 0644;
    if (::fchmod(fd, mode) != 0) {
        const int e = errno;
        ::unlink(name.c_str());
        ::close(fd);
        return e;
    }
    if (held_ >= 0) ::close(held_);
    held_ = fd;
    aside_ = std::move(name);
    return 0;
}

bool AsideBuild::Place(bool replace, bool& taken) {
    taken = false;
    if (aside_.empty()) return false;
    if (durable_) {
        const int fd = ::open(aside_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        WriteStep(fd, StepKind::Sync);
        const bool ok = DataSync(fd);
        ::close(fd);
        if (!ok) return false;
    }
    WriteStep(-1, StepKind::Path);
    int r = 0;
    if (replace) {
        r = ::rename(aside_.c_str(), path_.c_str());
    } else {
        r = ::renameat2(AT_FDCWD, aside_.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE);
        if (r != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without it: a second name, then the aside one goes.
            r = ::link(aside_.c_str(), path_.c_str());
            if (r == 0) {
                ::unlink(aside_.c_str());
            } else if (errno != EEXIST) { // nor links: looked at, then renamed
                struct stat st {};
                if (::lstat(path_.c_str(), &st) == 0) {
                    errno = EEXIST;
                } else {
                    r = ::rename(aside_.c_str(), path_.c_str());
                }
            }
        }
        if (r != 0 && errno == EEXIST) {
            taken = true;
            ::unlink(aside_.c_str());
            aside_.clear();
            return true;
        }
    }
    if (r != 0) return false;
    aside_.clear();
    return !durable_ || SyncFolderOf(path_);
}

bool ReadAll(int fd, void* buf, size_t n, off_t off) {
    auto* p = static_cast<char*>(buf);
    while (n) {
        ssize_t r = ::pread(fd, p, n, off);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= size_t(r);
        off += r;
    }
    return true;
}

bool WriteAll(int fd, const void* buf, size_t n, off_t off) {
    WriteStep(fd);
    auto* p = static_cast<const char*>(buf);
    while (n) {
        // At most 64 KB a call. The kernel sizes the page cache's blocks of
        // new file data by the write: a large write takes large free blocks,
        // and on a virtual machine that reports its free blocks to the host
        // those have to be backed again as the data is copied in (measured:
        // a 460 MB report written in 344 KB writes took 3 to 4 times as long
        // as in 64 KB ones). The calls this adds cost next to nothing.
        ssize_t r = ::pwrite(fd, p, std::min(n, kWriteChunk), off);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= size_t(r);
        off += r;
    }
    return true;
}

int OpenUnnamed(const std::string& folder) {
#ifdef O_TMPFILE
    const char* tmp = std::getenv("TMPDIR");
    for (const std::string& at : {folder, std::string(tmp && *tmp ? tmp : P_tmpdir)}) {
        const int fd = ::open(at.empty() ? "." : at.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
    }
#else
    (void)folder;
#endif
    return -1;
}

bool CopyAt(int from, int to, uint64_t offset, uint64_t size, std::vector<char>& buffer) {
    off_t in = off_t(offset), out = off_t(offset);
    uint64_t left = size;
    while (left > 0) {
        const ssize_t r = ::copy_file_range(from, &in, to, &out, left, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break; // not here (another file system, none such): by hand
        left -= uint64_t(r);
    }
    if (left == 0) return true;
    buffer.resize(std::min<uint64_t>(left, kWriteChunk));
    while (left > 0) {
        const size_t n = size_t(std::min<uint64_t>(left, buffer.size()));
        if (!ReadAll(from, buffer.data(), n, in)) return false;
        for (size_t done = 0; done < n;) {
            const ssize_t w = ::pwrite(to, buffer.data() + done, n - done, out + off_t(done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            done += size_t(w);
        }
        in += off_t(n);
        out += off_t(n);
        left -= n;
    }
    return true;
}

static bool SetLock(int fd, uint64_t offset, uint64_t length, short type);

namespace {

// The signal that ends a lock wait at its time-out (see WaitForLock): its
// handler does nothing and restarts nothing, so the wait returns
// interrupted. -1 when it cannot be had (another part of the program
// handles it).
int LockWaitSignal() {
    static const int sig = [] {
        const int s = SIGRTMAX - 3;
        struct sigaction old {};
        if (::sigaction(s, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) return -1;
        struct sigaction sa {};
        sa.sa_handler = [](int) {};
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;
        return ::sigaction(s, &sa, nullptr) == 0 ? s : -1;
    }();
    return sig;
}

// Waits in the system for a lock another holder keeps, until it is had or
// the time is out: the waiter is woken the moment the holder lets it go, so
// a holder that takes it again at once still leaves it a turn (a waiter
// that slept between tries missed most of those gaps). A timer of this
// thread interrupts the wait at the deadline, and again every few
// milliseconds after, should one interruption come before the wait began.
// -1: the wait could not be set up here (the caller tries and sleeps).
int WaitForLock(int fd, uint64_t offset, uint64_t length, short type,
                std::chrono::steady_clock::time_point deadline) {
    const int sig = LockWaitSignal();
    sigset_t mask;
    if (sig < 0 || ::pthread_sigmask(SIG_SETMASK, nullptr, &mask) != 0 ||
        sigismember(&mask, sig) == 1)
        return -1;
    sigevent ev{};
    ev.sigev_notify = SIGEV_THREAD_ID;
    ev.sigev_signo = sig;
    ev._sigev_un._tid = ::gettid();
    timer_t timer{};
    if (::timer_create(CLOCK_MONOTONIC, &ev, &timer) != 0) return -1;
    const auto left = std::max<std::chrono::nanoseconds>(
        std::chrono::nanoseconds(1000), deadline - std::chrono::steady_clock::now());
    itimerspec when{};
    when.it_value.tv_sec = time_t(left.count() / 1000000000);
    when.it_value.tv_nsec = long(left.count() % 1000000000);
    when.it_interval.tv_nsec = 2000000;
    int got = 0;
    if (::timer_settime(timer, 0, &when, nullptr) != 0) {
        got = -1;
    } else {
        for (;;) {
            struct flock fl {};
            fl.l_type = type;
            fl.l_whence = SEEK_SET;
            fl.l_start = static_cast<off_t>(offset);
            fl.l_len = static_cast<off_t>(length);
            if (::fcntl(fd, F_OFD_SETLKW, &fl) == 0) {
                got = 1;
                break;
            }
            if (errno != EINTR || std::chrono::steady_clock::now() >= deadline) break;
        }
    }
    ::timer_delete(timer);
    return got;
}

// Takes the lock within the time: tried at once, then waited for.
bool LockBy(int fd, uint64_t offset, uint64_t length, short type,
            std::chrono::steady_clock::time_point deadline) {
    if (SetLock(fd, offset, length, type)) return true;
    if (errno != EAGAIN && errno != EACCES) return false;
    if (const int got = WaitForLock(fd, offset, length, type, deadline); got >= 0) return got == 1;
    auto pause = std::chrono::microseconds(20);
    for (;;) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(pause);
        if (pause < std::chrono::milliseconds(2)) pause *= 2;
        if (SetLock(fd, offset, length, type)) return true;
        if (errno != EAGAIN && errno != EACCES) return false;
    }
}

std::chrono::steady_clock::time_point After(int timeoutMs) {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
}

// Whether another handle holds a lock on the byte that a lock of `type` would
// meet (asked, nothing taken); false when the system cannot say.
bool TakenElsewhere(int fd, uint64_t byte, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(byte);
    fl.l_len = 1;
    return ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

// How long a lock byte that nobody holds may stay untaken while its turn
// byte says waiters are there: a waiter that runs takes a byte let go at
// once (the system wakes it), so one that has not taken it by then is not
// running (stopped, in a debugger) and no longer has the turn. The turn
// byte is looked at between waits of kTurnLook.
constexpr auto kTurnGrace = std::chrono::milliseconds(60);
constexpr auto kTurnLook = std::chrono::milliseconds(5);

// Whether a handle opened for reading only: it can take no write lock (the
// system refuses it), so it looks where others may take one.
bool ReadOnlyHandle(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) == O_RDONLY;
}

// Each waiter also holds a lock on one ticket byte of its lock byte
// (kTickets bytes of their own, far above every lock and turn byte), so
// that a taker tells the waiters apart: the set of tickets held over a whole
// grace are waiters that do not run.
constexpr uint64_t kTicketBase = uint64_t(1) << 40;
constexpr int kTickets = 64;

uint64_t TicketByte(uint64_t byte, int k) {
    return kTicketBase + byte * kTickets + uint64_t(k);
}

// The tickets of `byte` other handles hold, bit k for ticket k: each lock
// the system names splits what is left to ask.
uint64_t HeldTickets(int fd, uint64_t byte) {
    uint64_t mask = 0;
    std::pair<int, int> ask[kTickets + 1];
    int asks = 0;
    ask[asks++] = {0, kTickets};
    while (asks > 0) {
        const auto [lo, hi] = ask[--asks];
        if (lo >= hi) continue;
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = static_cast<off_t>(TicketByte(byte, lo));
        fl.l_len = hi - lo;
        if (::fcntl(fd, F_OFD_GETLK, &fl) != 0 || fl.l_type == F_UNLCK) continue;
        const int64_t first = int64_t(fl.l_start) - int64_t(TicketByte(byte, 0));
        const int64_t end = fl.l_len == 0 ? kTickets : first + int64_t(fl.l_len);
        const int from = int(std::clamp<int64_t>(first, lo, hi));
        const int to = int(std::clamp<int64_t>(end, from, hi));
        if (from == to) continue; // (cannot be: the lock met the range)
        for (int k = from; k < to; ++k)
            mask |= uint64_t(1) << k;
        ask[asks++] = {lo, from};
        ask[asks++] = {to, hi};
    }
    return mask;
}

// Takes a free ticket of `byte` for a waiter; -1 when none could be had
// (the waiter then waits without one, counted as running by everyone).
int TakeTicket(int fd, uint64_t byte) {
    static std::atomic<unsigned> next{0};
    const unsigned start = unsigned(::getpid()) * 7u + next.fetch_add(1, std::memory_order_relaxed);
    // A handle opened for reading only holds a read lock on a ticket it
    // found free (another may rarely share it).
    const bool readOnly = ReadOnlyHandle(fd);
    for (int i = 0; i < kTickets; ++i) {
        const int k = int((start + unsigned(i)) % kTickets);
        const uint64_t ticket = TicketByte(byte, k);
        if (readOnly && TakenElsewhere(fd, ticket, F_WRLCK)) continue;
        if (SetLock(fd, ticket, 1, readOnly ? F_RDLCK : F_WRLCK)) return k;
        if (errno != EAGAIN && errno != EACCES) return -1;
    }
    return -1;
}

// What this process found of waiters that do not run: per file and lock
// byte, the tickets held over a whole grace. While exactly they hold the
// byte's tickets, nobody with a turn runs, and a taker goes on without a
// grace; once one of them lets its ticket go (it ran again) the finding is
// dropped, and the next grace finds anew.
struct StalledKey {
    dev_t dev;
    ino_t ino;
    uint64_t byte;
    auto operator<=>(const StalledKey&) const = default;
};

struct StalledWaiters {
    std::mutex lock;
    std::map<StalledKey, uint64_t> tickets;
    std::atomic<size_t> count{0};
};

StalledWaiters& Stalled() {
    static StalledWaiters& stalled = *new StalledWaiters; // used by tables closed at exit
    return stalled;
}

std::atomic<uint64_t> g_turnGraces{0};
void (*g_turnHeldHook)() = nullptr;

std::optional<StalledKey> KeyOf(int fd, uint64_t byte) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return StalledKey{st.st_dev, st.st_ino, byte};
}

uint64_t StalledTickets(const std::optional<StalledKey>& key) {
    StalledWaiters& s = Stalled();
    if (!key) return 0;
    std::lock_guard<std::mutex> g(s.lock);
    const auto it = s.tickets.find(*key);
    return it == s.tickets.end() ? 0 : it->second;
}

void NoteStalled(const std::optional<StalledKey>& key, uint64_t tickets) {
    StalledWaiters& s = Stalled();
    if (!key) return;
    std::lock_guard<std::mutex> g(s.lock);
    if (tickets)
        s.tickets[*key] = tickets;
    else
        s.tickets.erase(*key);
    s.count.store(s.tickets.size(), std::memory_order_relaxed);
}

// With waiters known not to run (`stalled`): true when exactly they hold
// the byte's tickets; when one of them no longer holds its ticket the
// finding is dropped (`stalled` set to 0).
bool OnlyStalledWait(int fd, uint64_t byte, const std::optional<StalledKey>& key,
                     uint64_t& stalled) {
    if (!stalled) return false;
    const uint64_t held = HeldTickets(fd, byte);
    if ((held & stalled) == stalled) return held == stalled;
    NoteStalled(key, 0);
    stalled = 0;
    return false;
}

// Waits until nobody holds the turn byte, at most until `by`: woken by the
// system where the handle can ask for a write lock on it, looked at every
// millisecond where it is opened for reading only.
bool TurnFree(int fd, uint64_t turn, bool readOnly, std::chrono::steady_clock::time_point by) {
    if (!readOnly) {
        if (!LockBy(fd, turn, 1, F_WRLCK, by)) return false;
        SetLock(fd, turn, 1, F_UNLCK);
        return true;
    }
    for (;;) {
        if (!TakenElsewhere(fd, turn, F_WRLCK)) return true;
        if (std::chrono::steady_clock::now() >= by) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A taker that found waiters (the turn byte held): waits until they have
// had the byte (nobody holds the turn any more, or only waiters this
// process found not running) or until the byte has lain free for a lock of
// `type` a whole kTurnGrace with the turn still held. False when the time
// ran out first.
bool WaitForTurn(int fd, uint64_t byte, uint64_t turn, short type,
                 std::chrono::steady_clock::time_point deadline) {
    using Clock = std::chrono::steady_clock;
    std::optional<StalledKey> key;
    uint64_t stalled = 0;
    if (Stalled().count.load(std::memory_order_relaxed) != 0) {
        key = KeyOf(fd, byte);
        stalled = StalledTickets(key);
        if (OnlyStalledWait(fd, byte, key, stalled)) return true;
    }
    std::optional<Clock::time_point> freeSince;
    uint64_t heldWhenFree = 0;
    const bool readOnly = ReadOnlyHandle(fd);
    for (;;) {
        const auto now = Clock::now();
        if (TurnFree(fd, turn, readOnly, std::min(deadline, now + kTurnLook))) {
            if (stalled) NoteStalled(key, 0);
            return true;
        }
        const auto then = Clock::now();
        if (then >= deadline) return false;
        if (OnlyStalledWait(fd, byte, key, stalled)) return true;
        if (TakenElsewhere(fd, byte, type)) {
            freeSince.reset();
        } else if (!freeSince) {
            freeSince = then;
            heldWhenFree = HeldTickets(fd, byte);
        } else if (then - *freeSince >= kTurnGrace) {
            g_turnGraces.fetch_add(1, std::memory_order_relaxed);
            if (const uint64_t still = heldWhenFree & HeldTickets(fd, byte)) {
                if (!key) key = KeyOf(fd, byte);
                NoteStalled(key, still);
            }
            return true;
        }
    }
}

} // namespace

uint64_t TurnGraceCount() {
    return g_turnGraces.load(std::memory_order_relaxed);
}

void SetTurnHeldHookForTests(void (*hook)()) {
    g_turnHeldHook = hook;
}

// Waiting in turn: a taker that finds the byte taken holds a read lock on
// its turn byte (the byte 4 GB above it, a byte no xBase program locks),
// and a write lock on a ticket byte of its own, while it waits. One that
// comes for the byte while others wait lets them have it first: it waits
// until nobody holds the turn byte (each waiter lets it go once it has the
// byte, or its time is out). A holder that lets the byte go and takes it
// again at once for its next change so no longer keeps a waiter out till
// the time-out. A waiter that does not run (stopped, in a debugger) keeps
// its turn byte but not the turn: once the byte has lain free kTurnGrace
// (free for the lock the taker asks: readers share it) with the turn still
// held, the taker goes on, and the process remembers the tickets held all
// that time; while only they are held, its later takers go on at once, one
// grace in all until a waiter comes or goes. A turn byte another taker
// keeps a moment too long (stopped right then) is waited for at most as
// long, the byte then waited for without a turn.
bool LockByte(int fd, off_t byte, short type, int timeoutMs) {
    if (type == F_UNLCK || timeoutMs <= 0) return SetLock(fd, uint64_t(byte), 1, type);
    const auto deadline = After(timeoutMs);
    const uint64_t turn = uint64_t(byte) + (uint64_t(1) << 32);
    // (Where the system refuses locks that far out, the waits go without turns.)
    if (TakenElsewhere(fd, turn, F_WRLCK) && !WaitForTurn(fd, uint64_t(byte), turn, type, deadline))
        return false;
    if (SetLock(fd, uint64_t(byte), 1, type)) return true;
    if (errno != EAGAIN && errno != EACCES) return false;
    // The ticket before the turn, and let go after it: a taker that sees the
    // turn held sees every waiter's ticket.
    const int ticket = TakeTicket(fd, uint64_t(byte));
    const auto turnBy = std::min(deadline, std::chrono::steady_clock::now() + kTurnGrace);
    const bool waiting = LockBy(fd, turn, 1, F_RDLCK, turnBy);
    bool got = false;
    if (waiting || std::chrono::steady_clock::now() < deadline)
        got = LockBy(fd, uint64_t(byte), 1, type, deadline);
    if (got && waiting && g_turnHeldHook) g_turnHeldHook();
    if (waiting) SetLock(fd, turn, 1, F_UNLCK);
    if (ticket >= 0) SetLock(fd, TicketByte(uint64_t(byte), ticket), 1, F_UNLCK);
    return got;
}

File::File() = default;

File::~File() {
    Close();
}

File::File(File&& other) noexcept
    : fd_(other.fd_), id_(other.id_), idKnown_(other.idKnown_), sync_(other.sync_),
      durable_(other.durable_), writes_(other.writes_) {
    other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        id_ = other.id_;
        idKnown_ = other.idKnown_;
        sync_ = other.sync_;
        durable_ = other.durable_;
        writes_ = other.writes_;
        other.fd_ = -1;
    }
    return *this;
}

namespace {

// The files (device and inode) a handle of this process closed with writes
// it had not synced (a table's header written by Create, a sync that
// failed): a later handle of the same file owes their sync. Every other
// handle of ours syncs what it wrote before it closes, and a writer that
// died leaves its index marks for the rebuild to sync the table first
// (File::SyncAll).
struct OwedSyncs {
    std::mutex lock;
    std::set<std::pair<dev_t, ino_t>> files;
    std::atomic<size_t> count{0};
};

// Never destroyed: tables of static storage close (and sync) after this
// translation unit's statics are gone.
OwedSyncs& Owed() {
    static OwedSyncs& owed = *new OwedSyncs;
    return owed;
}

// Whether a sync of the file is owed; with `settle`, the file no longer
// owes one (it was synced, or its writer keeps it out of every sync).
bool SyncOwed(const File& file, bool settle = false) {
    OwedSyncs& o = Owed();
    File::Identity id;
    if (o.count.load(std::memory_order_relaxed) == 0 || !file.Id(id)) return false;
    std::lock_guard<std::mutex> g(o.lock);
    if (!settle) return o.files.contains({id.dev, id.ino});
    o.files.erase({id.dev, id.ino});
    o.count.store(o.files.size(), std::memory_order_relaxed);
    return false;
}

void OweSync(const File& file) {
    OwedSyncs& o = Owed();
    File::Identity id;
    if (!file.Id(id)) return;
    std::lock_guard<std::mutex> g(o.lock);
    o.files.insert({id.dev, id.ino});
    o.count.store(o.files.size(), std::memory_order_relaxed);
}

} // namespace

bool File::Id(Identity& out) const {
    if (!idKnown_) {
        struct stat st {};
        if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
        id_ = {st.st_dev, st.st_ino, mode_t(st.st_mode & S_IFMT)};
        idKnown_ = true;
    }
    out = id_;
    return true;
}

int File::Open(const std::string& path, bool writable, bool create, bool truncate) {
    Close();
    int flags = (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    if (create) flags |= O_CREAT;
    if (truncate) flags |= O_TRUNC;
    fd_ = ::open(path.c_str(), flags, 0666);
    idKnown_ = false;
    if (fd_ < 0) return errno;
    // A file made or emptied here is changed by the open itself.
    sync_ = create || truncate ? SyncState::Written : SyncState::Unasked;
    return 0;
}

int File::OpenRegular(const std::string& path, bool create) {
    Close();
    // Not blocking: a pipe of that name is not waited on.
    fd_ = ::open(path.c_str(),
                 O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
    idKnown_ = false;
    if (fd_ < 0) return errno;
    if (Identity id; !Id(id) || id.type != S_IFREG) {
        ::close(fd_);
        fd_ = -1;
        return EINVAL;
    }
    sync_ = create ? SyncState::Written : SyncState::Unasked;
    return 0;
}

void File::Close() {
    if (fd_ >= 0) {
        if (!durable_)
            SyncOwed(*this, true);
        else if (sync_ == SyncState::Written)
            OweSync(*this);
        ::close(fd_);
    }
    fd_ = -1;
}

bool File::ReadAt(uint64_t offset, void* buffer, size_t size) const {
    return ReadSome(offset, buffer, size) == static_cast<int64_t>(size);
}

int64_t File::ReadSome(uint64_t offset, void* buffer, size_t size) const {
    char* p = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(fd_, p + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

bool File::WriteAt(uint64_t offset, const void* buffer, size_t size) {
    sync_ = SyncState::Written;
    ++writes_;
    return WriteAll(fd_, buffer, size, static_cast<off_t>(offset));
}

int64_t File::Size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return -1;
    return st.st_size;
}

bool File::Truncate(uint64_t size) {
    sync_ = SyncState::Written;
    ++writes_;
    WriteStep(fd_);
    if (g_truncatesBeforeFailing.load(std::memory_order_relaxed) >= 0 &&
        g_truncatesBeforeFailing.fetch_sub(1, std::memory_order_relaxed) == 0) {
        errno = EIO;
        return false;
    }
    return ::ftruncate(fd_, static_cast<off_t>(size)) == 0;
}

static void StartWriteOutOf(int fd, uint64_t offset, uint64_t size) {
#if defined(__linux__) && defined(SYNC_FILE_RANGE_WRITE)
    // Errors (EINVAL on file systems without it, ESPIPE...) only mean the
    // later Sync does all the work, as it did before.
    (void)::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(size),
                            SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
    (void)offset;
    (void)size;
#endif
}

void File::StartWriteback(uint64_t offset, uint64_t size) {
    if (durable_ && size > 0) StartWriteOutOf(fd_, offset, size);
}

void File::StartWriteOut() {
    if (durable_ && (sync_ == SyncState::Written || sync_ == SyncState::Owed))
        StartWriteOutOf(fd_, 0, 0); // to the end of the file
}

bool File::Sync() {
    if (sync_ == SyncState::Unasked) sync_ = SyncOwed(*this) ? SyncState::Owed : SyncState::Clean;
    if (sync_ == SyncState::Clean) return true;
    return SyncNow();
}

bool File::SyncAll() {
    return SyncNow();
}

bool File::SyncNow() {
    if (!durable_) {
        SyncOwed(*this, true);
        sync_ = SyncState::Clean;
        return true;
    }
    WriteStep(fd_, StepKind::Sync);
    if (!DataSync(fd_)) return false;
    if (sync_ != SyncState::Clean) SyncOwed(*this, true);
    sync_ = SyncState::Clean;
    return true;
}

bool SyncTogether(std::span<File* const> files, File** failedOut) {
    // Every file's write-out is started first, so that the disk takes their
    // pages together; the syncs then follow one another on this thread, in
    // the order given, each waiting for little more than its own rest.
    if (!g_writeStep && files.size() > 1)
        for (File* f : files)
            f->StartWriteOut();
    for (File* f : files)
        if (!f->Sync()) {
            if (failedOut) *failedOut = f;
            return false;
        }
    return true;
}

static bool SetLock(int fd, uint64_t offset, uint64_t length, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    fl.l_pid = 0;
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
        if (errno != EINTR) return false;
    }
}

bool WriteLockedElsewhere(int fd, off_t byte) {
    return TakenElsewhere(fd, uint64_t(byte), F_RDLCK);
}

bool File::TryLock(uint64_t offset, uint64_t length, LockKind kind) {
    return SetLock(fd_, offset, length, kind == LockKind::Read ? F_RDLCK : F_WRLCK);
}

bool File::Lock(uint64_t offset, uint64_t length, LockKind kind, int timeoutMs) {
    const short type = kind == LockKind::Read ? F_RDLCK : F_WRLCK;
    if (timeoutMs <= 0) return SetLock(fd_, offset, length, type);
    return LockBy(fd_, offset, length, type, After(timeoutMs));
}

void File::Unlock(uint64_t offset, uint64_t length) {
    SetLock(fd_, offset, length, F_UNLCK);
}

bool FileMap::Map(const File& file, uint64_t size, bool writable) {
    return Map(file.Fd(), size, writable);
}

bool FileMap::Map(int fd, uint64_t size, bool writable) {
    Unmap();
    if (fd < 0 || size == 0 || size > (uint64_t(1) << 40)) return false;
    const int prot = writable ? PROT_READ | PROT_WRITE : PROT_READ;
    void* p = ::mmap(nullptr, static_cast<size_t>(size), prot, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return false;
    data_ = static_cast<const char*>(p);
    size_ = size;
    writable_ = writable;
    fd_ = fd;
    return true;
}

FileMap::FileMap() = default;

FileMap::~FileMap() {
    Unmap();
}

struct FileMap::Ahead {
    std::atomic<bool> stop{false};
    std::thread thread;
};

struct FileMap::StoreAhead {
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::pair<uint64_t, uint64_t>> asked; // byte ranges, oldest first
    bool stop = false;
    std::thread thread;
};

void FileMap::ReadAhead(uint64_t size) {
#ifdef MADV_POPULATE_READ
    const uint64_t end = std::min<uint64_t>(size_, (size + 4095) & ~uint64_t(4095));
    if (!data_ || ahead_ || end < kReadAheadMin || BulkThreads() <= 1) return;
    try {
        auto ahead = std::make_unique<Ahead>();
        ahead->thread = std::thread([a = ahead.get(), at = const_cast<char*>(data_), end] {
            // In steps, so that Unmap stops it soon. A failure (an older
            // system) leaves the pages to the faults they took before.
            constexpr uint64_t kStep = uint64_t(2) << 20;
            for (uint64_t off = 0; off < end && !a->stop.load(std::memory_order_relaxed);
                 off += kStep)
                if (::madvise(at + off, size_t(std::min(kStep, end - off)), MADV_POPULATE_READ) !=
                    0)
                    break;
        });
        ahead_ = std::move(ahead);
    } catch (const std::system_error&) { // no thread to be had: the run faults as before
    }
#else
    (void)size;
#endif
}

void FileMap::Unmap() {
    if (ahead_) {
        ahead_->stop.store(true, std::memory_order_relaxed);
        ahead_->thread.join();
        ahead_.reset();
    }
    if (storeAhead_) {
        {
            std::lock_guard<std::mutex> lock(storeAhead_->m);
            storeAhead_->stop = true;
        }
        storeAhead_->cv.notify_one();
        storeAhead_->thread.join();
        storeAhead_.reset();
    }
    storeAheadTried_ = false;
    handOn_.reset(); // waits for it
    if (data_) ::munmap(const_cast<char*>(data_), static_cast<size_t>(size_));
    data_ = nullptr;
    size_ = 0;
    writable_ = false;
    fd_ = -1;
    windows_.clear();
    passFrom_ = kOff;
}

void FileMap::DropResident() {
    // Not while the read-ahead maps pages in for the run it was asked for.
    if (data_ && !ahead_)
        ::madvise(const_cast<char*>(data_), static_cast<size_t>(size_), MADV_DONTNEED);
}

void FileMap::WriteBehind(bool on) {
    if (!on) handOn_.reset(); // waits for it
    passFrom_ = on ? kNoPass : kOff;
}

void FileMap::PassOver(uint64_t from, uint64_t to) {
    constexpr uint64_t kPage = 4096;
    const uint64_t page = from & ~(kPage - 1);
    if (!writable_ || to <= from) return;
    if (passFrom_ == kNoPass || page < passFrom_ || from > passTo_ + kStoreWindow) {
        // The first store, a step back past what was handed on, or a jump
        // ahead: a pass starts here (the pages before it stay as they are).
        // Only pages a pass went over in order are handed on: stores that
        // jump about (each record found as it comes) may come back to any
        // page, and a page handed on costs a fault and a TLB flush when
        // they do.
        passFrom_ = page;
        passTo_ = to;
        return;
    }
    passTo_ = std::max(passTo_, to);
    // The window the pass is storing into stays mapped: its next records
    // are stored into the same pages.
    if (passTo_ - passFrom_ < kWriteBehind + kStoreWindow) return;
    const uint64_t until = (passTo_ - kStoreWindow) & ~(kPage - 1);
    char* at = const_cast<char*>(data_) + passFrom_;
    const uint64_t offset = passFrom_, size = until - passFrom_;
    const int fd = fd_;
    passFrom_ = until;
    handOn_.reset(); // the step before is long done
    // Unmapping keeps the pages and their changes in the page cache.
    auto handOn = [at, fd, offset, size] {
        if (::madvise(at, static_cast<size_t>(size), MADV_DONTNEED) == 0)
            StartWriteOutOf(fd, offset, size);
    };
    try {
        handOn_ = std::make_unique<SideJob>(handOn);
    } catch (const std::system_error&) {
        handOn(); // no thread to be had
    }
}

bool FileMap::ReadyAhead(uint64_t from, uint64_t to) {
#ifdef MADV_POPULATE_WRITE
    if (!storeAheadTried_) {
        storeAheadTried_ = true;
        // Not while a write-step hook is set: a test sees the stores as
        // they were.
        if (!g_writeStep && BulkThreads() > 1) {
            try {
                auto job = std::make_unique<StoreAhead>();
                job->thread = std::thread([a = job.get(), base = const_cast<char*>(data_)] {
                    std::unique_lock<std::mutex> lock(a->m);
                    for (;;) {
                        a->cv.wait(lock, [a] { return a->stop || !a->asked.empty(); });
                        if (a->stop) return;
                        const auto [at, stop] = a->asked.front();
                        a->asked.pop_front();
                        lock.unlock();
                        // Only pages of the file are touched (below its end
                        // when asked; nothing cuts it while it is mapped for
                        // stores), and only when the call made them ready.
                        if (::madvise(base + at, size_t(stop - at), MADV_POPULATE_WRITE) == 0)
                            for (uint64_t p = at; p < stop; p += 4096)
                                (void)__atomic_load_n(base + p, __ATOMIC_RELAXED);
                        lock.lock();
                    }
                });
                storeAhead_ = std::move(job);
            } catch (const std::system_error&) { // no thread to be had
            }
        }
    }
    if (!storeAhead_) return false;
    {
        std::lock_guard<std::mutex> lock(storeAhead_->m);
        // Stores that jump about leave old asks behind: the newest count.
        if (storeAhead_->asked.size() >= 8) storeAhead_->asked.pop_front();
        storeAhead_->asked.emplace_back(from, to);
    }
    storeAhead_->cv.notify_one();
    return true;
#else
    (void)from;
    (void)to;
    return false;
#endif
}

void FileMap::NoteStores(uint64_t from, uint64_t to, uint64_t fileEnd) {
    if (!writable_ || to <= from) return;
    const uint64_t end = std::min<uint64_t>(size_, (fileEnd + 4095) & ~uint64_t(4095));
    const uint64_t last = (to - 1) / kStoreWindow;
    if (windows_.size() <= last) windows_.resize(size_t(last + 1), kUntouched);
    for (uint64_t w = from / kStoreWindow; w <= last; ++w) {
        unsigned char& state = windows_[w];
        if (state == kUntouched) {
            state = kStoredOnce;
            continue;
        }
        if (state == kReady) continue;
        // A window stored into a second time, or reached by the stores after
        // it was readied ahead, is made writable here (at once where it was
        // readied already). Beside the stores, the next windows are readied
        // ahead: the kStoreAhead after a window stored twice, and then one
        // ask for kStoreAhead more each time the stores reach a window
        // readied ahead kStoreAhead windows before the last one asked for.
        const bool ahead = state == kAhead;
        state = kReady;
        const uint64_t at = w * kStoreWindow, stop = std::min(end, at + kStoreWindow);
#ifdef MADV_POPULATE_WRITE
        // A failure (an older system, a page past the file's end) leaves the
        // stores to fault as they would have.
        if (at < stop)
            ::madvise(const_cast<char*>(data_) + at, static_cast<size_t>(stop - at),
                      MADV_POPULATE_WRITE);
#endif
        const uint64_t lo = ahead ? w + kStoreAhead : w + 1, hi = lo + kStoreAhead;
        if (windows_.size() < hi) windows_.resize(size_t(hi), kUntouched);
        if (windows_[lo] == kReady || windows_[lo] == kAhead) continue;
        const uint64_t aheadFrom = lo * kStoreWindow, aheadTo = std::min(end, hi * kStoreWindow);
        if (aheadFrom < aheadTo && ReadyAhead(aheadFrom, aheadTo))
            for (uint64_t a = lo; a < hi; ++a)
                if (windows_[a] != kReady) windows_[a] = kAhead;
    }
}

} // namespace vyn::xbase
