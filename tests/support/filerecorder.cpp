/*
 * Runs a piece of code in a traced child process, records its file calls below a root folder, and
 * works out which file trees a power cut could leave at each point. Tracer stops the child at the
 * entry and exit of each system call, can refuse a chosen call or kill the child there, and fills
 * a FileRecord. CrashStates replays that record over a RootSnapshot taken before the run, keeping
 * synced content apart from unsynced writes and name changes, and hands each distinct outcome to a
 * visitor. The checks at the end follow that order: snapshot, record, then replay. Recording needs
 * x86-64 registers, while the replay works on plain data.
 */
#include "support/filerecorder.h"

#include "support/testutil.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <sys/ptrace.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vyntest {

namespace fs = std::filesystem;

namespace {

// The slash test keeps siblings apart: with root /tmp/r, /tmp/r/a is below it but /tmp/rx is not.
// The root itself counts as below. The root must carry no trailing slash.
bool Below(const std::string& path, const fs::path& root) {
    const std::string r = root.string();
    return path == r || (path.size() > r.size() && path.starts_with(r) && path[r.size()] == '/');
}

// Expects a path for which Below holds. With root /tmp/r (6 characters), /tmp/r/a gives substr(7),
// which is "a"; the root itself gives an empty string.
std::string Relative(const std::string& path, const fs::path& root) {
    return path.size() > root.string().size() ? path.substr(root.string().size() + 1) : "";
}

#if defined(__x86_64__)

// Gives an empty string when the link cannot be read, for example because the descriptor is
// already closed.
std::string Link(const std::string& p) {
    std::error_code ec;
    return fs::read_symlink(p, ec).string();
}

// Good for one Run, since the record is moved out at its end. Descriptors are tracked in one table
// for the whole child because its threads share them, while the state of a call in progress is
// kept per thread.
class Tracer {
public:
    Tracer(const fs::path& root, const std::vector<InjectedFault>& faults)
        : root_(root), faults_(faults) {}

    // The code runs in a forked copy of this process, so what it changes in memory is lost to the
    // caller; only files and the exit code come back.
    FileRecord Run(const std::function<bool()>& code) {
        const pid_t pid = fork();
        if (pid == 0) {
            // The child asks to be traced and then stops itself, which gives the parent time to
            // set its options before the first call of the code is made.
            ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
            raise(SIGSTOP);
            bool ok = false;
            // An exception counts as failure. It must not leave this block, or the child would go
            // on running the caller's test as a second process.
            try {
                ok = code();
            } catch (...) {
            }
            // Leaves without exit handlers or static destructors, which belong to the parent and
            // could add file calls of their own to the record.
            _exit(ok ? 0 : 1);
        }
        int st = 0;
        waitpid(pid, &st, 0);
        // TRACESYSGOOD marks system call stops with bit 0x80 so that they differ from real traps,
        // EXITKILL ends the child if this process dies, and TRACECLONE attaches new threads
        // without a gap.
        ptrace(PTRACE_SETOPTIONS, pid, nullptr,
               PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACECLONE);
        ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
        // The loop ends when no thread in live is left. started holds the threads already seen
        // stopped, which tells a new thread's first SIGSTOP from one sent later.
        std::set<pid_t> live{pid}, started{pid};
        while (!live.empty()) {
            // Waits for any child, because a new thread can stop before its id is known here;
            // __WALL includes threads made by clone.
            const pid_t tid = waitpid(-1, &st, __WALL);
            if (tid < 0) {
                if (errno == EINTR) continue;
                break;
            }
            if (WIFEXITED(st) || WIFSIGNALED(st)) {
                live.erase(tid);
                // Only the first process decides the exit code. Death by signal is reported the
                // way shells do it: SIGKILL, number 9, gives 137.
                if (tid == pid)
                    rec_.exitCode = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
                continue;
            }
            if (!WIFSTOPPED(st)) continue;
            const int sig = WSTOPSIG(st);
            int deliver = 0;
            if (sig == (SIGTRAP | 0x80)) {
                OnSyscall(tid);
            } else if ((st >> 16) == PTRACE_EVENT_CLONE) {
                // The event is reported on the thread that called clone, and its message is the id
                // of the new one. The new id goes into live so that the loop outlasts the thread
                // that made it.
                unsigned long child = 0;
                ptrace(PTRACE_GETEVENTMSG, tid, nullptr, &child);
                live.insert(pid_t(child));
            } else if (sig == SIGSTOP && !started.count(tid)) {
                started.insert(tid); // a new thread's first stop
            } else if (sig != SIGTRAP) {
                // A signal meant for the child, such as SIGSEGV, is passed on when it resumes.
                // Plain SIGTRAP stops come from tracing and are swallowed.
                deliver = sig;
            }
            started.insert(tid);
            // Runs the thread to its next stop, which is the entry or the exit of a system call
            // unless a signal or event comes first.
            ptrace(PTRACE_SYSCALL, tid, nullptr, deliver);
        }
        return std::move(rec_);
    }

private:
    // What is learned of a call at its entry and needed at its exit. There is one per thread,
    // because calls of different threads overlap.
    struct Entry {
        bool active = false; // between the entry and the exit stop
        user_regs_struct regs{};
        std::string path, path2;
        bool existed = false;
        bool skipped = false;
        int error = 0;
        uint64_t pos = 0;
        bool append = false;
    };

    // Reads a C string from the child in steps that never cross a page boundary, since the page
    // after the string may not be mapped. At an address 4080 bytes into a page the first step is
    // 16 bytes, later ones up to 256. A failed read returns what was gathered so far, and the size
    // limit stops a string with no end.
    std::string String(pid_t tid, unsigned long long addr) {
        std::string out;
        while (out.size() < 8192) {
            char buf[256];
            const size_t n = std::min<size_t>(sizeof buf, 4096 - (addr % 4096));
            iovec local{buf, n}, remote{reinterpret_cast<void*>(addr), n};
            const ssize_t got = process_vm_readv(tid, &local, 1, &remote, 1, 0);
            if (got <= 0) break;
            const size_t end = strnlen(buf, size_t(got));
            out.append(buf, end);
            if (end < size_t(got)) break;
            addr += uint64_t(got);
        }
        return out;
    }
    // The result is shorter than n, or empty, when the memory cannot be read, so callers that need
    // a whole structure check its size.
    std::string Bytes(pid_t tid, unsigned long long addr, size_t n) {
        std::string out(n, '\0');
        iovec local{out.data(), n}, remote{reinterpret_cast<void*>(addr), n};
        const ssize_t got = n ? process_vm_readv(tid, &local, 1, &remote, 1, 0) : 0;
        out.resize(got > 0 ? size_t(got) : 0);
        return out;
    }
    // Collects the data of a vectored write, following the child's iovec array. It stops at n
    // bytes, the count the kernel accepted: buffers of 10 and 20 bytes with n = 15 give the first
    // 10 and then 5.
    std::string Gather(pid_t tid, unsigned long long iov, unsigned long long count, size_t n) {
        std::string out;
        for (unsigned long long i = 0; i < count && out.size() < n; ++i) {
            const std::string v = Bytes(tid, iov + i * sizeof(iovec), sizeof(iovec));
            if (v.size() != sizeof(iovec)) break;
            iovec one;
            std::memcpy(&one, v.data(), sizeof one);
            out += Bytes(tid, reinterpret_cast<unsigned long long>(one.iov_base),
                         std::min(one.iov_len, n - out.size()));
        }
        return out;
    }
    // Makes a path absolute as the kernel would for this thread: from the working folder for
    // AT_FDCWD, otherwise from the folder open as dirfd. Dots are folded as text and links inside
    // p are not followed. An empty p yields the base itself, and trailing slashes go so that the
    // result compares equal to recorded names.
    std::string Resolve(pid_t tid, long long dirfd, const std::string& p) {
        fs::path base;
        if (!p.empty() && p[0] == '/')
            base = "/";
        else if (int(dirfd) == AT_FDCWD)
            base = Link("/proc/" + std::to_string(tid) + "/cwd");
        else
            base = Link("/proc/" + std::to_string(tid) + "/fd/" + std::to_string(int(dirfd)));
        std::string out = (base / p).lexically_normal().string();
        while (out.size() > 1 && out.back() == '/')
            out.pop_back();
        return out;
    }
    // Must run at the entry stop, as the write itself moves the position. The flags in fdinfo are
    // octal: 0102001 has the 02000 bit of O_APPEND set, so append becomes true.
    void Position(pid_t tid, int fd, Entry& e) {
        std::ifstream in("/proc/" + std::to_string(tid) + "/fdinfo/" + std::to_string(fd));
        std::string key;
        while (in >> key) {
            if (key == "pos:") in >> e.pos;
            if (key == "flags:") {
                std::string octal;
                in >> octal;
                e.append = (std::stoul(octal, nullptr, 8) & O_APPEND) != 0;
            }
        }
    }
    bool Inside(const std::string& p) const { return Below(p, root_); }
    // Whether this call is one to fail.
    bool Inject(FileCall::Kind kind, Entry& e) {
        // Each kind has its own count, starting at 1, so a Sync fault with nth 2 hits the second
        // sync of a recorded file. The count goes on after a fault, which lets several faults of
        // one kind be given.
        const int n = ++counts_[kind];
        for (const InjectedFault& f : faults_)
            if (f.kind == kind && f.nth == n) {
                e.skipped = true;
                e.error = f.error;
                return true;
            }
        return false;
    }
    // Gives -1 for a descriptor that is not a recorded file, which callers use to ignore the call.
    int Handle(long long fd) const {
        const auto it = fds_.find(int(fd));
        return it == fds_.end() ? -1 : it->second;
    }

    // The kernel reports entry and exit with the same kind of stop, so the active flag alone tells
    // them apart and has to flip on every stop of the thread.
    void OnSyscall(pid_t tid) {
        Entry& e = entries_[tid];
        if (!e.active) {
            e = Entry{};
            e.active = true;
            ptrace(PTRACE_GETREGS, tid, nullptr, &e.regs);
            OnEntry(tid, e);
            if (e.skipped && e.error == 0) { // a kill just before the call
                // Error 0 means a kill. No exit stop follows, so the fault is counted here, and
                // the call never takes effect.
                kill(tid, SIGKILL);
                ++rec_.faultsInjected;
                return;
            }
            if (e.skipped) {
                // Call number -1 does not exist, so the kernel does nothing, yet the exit stop
                // still comes and the result can be set there.
                user_regs_struct r = e.regs;
                r.orig_rax = static_cast<unsigned long long>(-1);
                ptrace(PTRACE_SETREGS, tid, nullptr, &r);
            }
            return;
        }
        e.active = false;
        user_regs_struct r{};
        ptrace(PTRACE_GETREGS, tid, nullptr, &r);
        if (e.skipped) {
            // A failed call returns the negated error number, which the C library turns into
            // errno: ENOSPC, 28, is put in as -28. The early return keeps the refused call out of
            // the record.
            r.rax = static_cast<unsigned long long>(-e.error);
            ptrace(PTRACE_SETREGS, tid, nullptr, &r);
            ++rec_.faultsInjected;
            return;
        }
        OnExit(tid, e, static_cast<long long>(r.rax));
    }

    void OnEntry(pid_t tid, Entry& e) {
        // Arguments sit in rdi, rsi, rdx and r10 in that order, and orig_rax holds the call
        // number. The numbers below are those of x86-64.
        const user_regs_struct& g = e.regs;
        const auto str = [&](unsigned long long a) { return String(tid, a); };
        switch (g.orig_rax) {
        case 2:  // open
        case 85: // creat
            e.path = Resolve(tid, AT_FDCWD, str(g.rdi));
            break;
        case 257: // openat
        case 437: // openat2
            e.path = Resolve(tid, static_cast<long long>(g.rdi), str(g.rsi));
            break;
        case 1:   // write
        case 18:  // pwrite64
        case 20:  // writev
        case 296: // pwritev
        case 328: // pwritev2
            if (Handle(static_cast<long long>(g.rdi)) >= 0) {
                // The position is read before Inject and only for recorded files, so other
                // descriptors neither cost a read nor move the fault count.
                Position(tid, int(g.rdi), e);
                Inject(FileCall::Write, e);
            }
            break;
        case 74: // fsync
        case 75: // fdatasync
            if (Handle(static_cast<long long>(g.rdi)) >= 0) Inject(FileCall::Sync, e);
            break;
        case 78:  // getdents
        case 217: // getdents64
            // Listings are counted only so that a fault can hit them; OnExit records nothing for
            // them.
            if (Handle(static_cast<long long>(g.rdi)) >= 0) Inject(FileCall::List, e);
            break;
        case 82: // rename
            e.path = Resolve(tid, AT_FDCWD, str(g.rdi));
            e.path2 = Resolve(tid, AT_FDCWD, str(g.rsi));
            break;
        case 264: // renameat
        case 316: // renameat2
            e.path = Resolve(tid, static_cast<long long>(g.rdi), str(g.rsi));
            e.path2 = Resolve(tid, static_cast<long long>(g.rdx), str(g.r10));
            break;
        case 87: // unlink
        case 84: // rmdir
        case 83: // mkdir
        case 76: // truncate
            e.path = Resolve(tid, AT_FDCWD, str(g.rdi));
            break;
        case 263: // unlinkat
        case 258: // mkdirat
            e.path = Resolve(tid, static_cast<long long>(g.rdi), str(g.rsi));
            break;
        case 86: // link
            e.path = Resolve(tid, AT_FDCWD, str(g.rdi));
            e.path2 = Resolve(tid, AT_FDCWD, str(g.rsi));
            break;
        case 265: // linkat
            e.path = Resolve(tid, static_cast<long long>(g.rdi), str(g.rsi));
            e.path2 = Resolve(tid, static_cast<long long>(g.rdx), str(g.r10));
            break;
        default:
            return;
        }
        std::error_code ec;
        // Has to be asked before the call runs, because after an open with O_CREAT the file is
        // there either way. A link counts as existing even if its target is missing.
        e.existed = !e.path.empty() && fs::exists(fs::symlink_status(e.path, ec));
        // Comes last because a rename is counted only if one of its two resolved paths lies inside
        // the root.
        if ((g.orig_rax == 82 || g.orig_rax == 264 || g.orig_rax == 316) &&
            (Inside(e.path) || Inside(e.path2)))
            Inject(FileCall::Rename, e);
    }

    void Add(FileCall c) { rec_.calls.push_back(std::move(c)); }

    // Turns a finished call into a record entry. Arguments come from the registers saved at entry.
    // Failed calls change nothing on disk and are left out.
    void OnExit(pid_t tid, Entry& e, long long ret) {
        const user_regs_struct& g = e.regs;
        switch (g.orig_rax) {
        case 2:
        case 85:
        case 257:
        case 437: {
            if (ret < 0) return;
            // The kernel reuses descriptor numbers, so an old entry under this one must go even
            // when the new file lies outside the root.
            fds_.erase(int(ret));
            // Asks the kernel which file was opened rather than trusting the argument, so links
            // are already followed. Folders pass here too, which is what lets a later folder sync
            // be recognised.
            const std::string path =
                Link("/proc/" + std::to_string(tid) + "/fd/" + std::to_string(int(ret)));
            if (!Inside(path)) return;
            // The flags are the second argument of open and the third of openat. creat has none
            // and implies them, and openat2 passes a structure whose first 8 bytes hold them.
            unsigned long long flags = g.orig_rax == 2 ? g.rsi : g.rdx;
            if (g.orig_rax == 85) flags = O_CREAT | O_WRONLY | O_TRUNC;
            if (g.orig_rax == 437) {
                const std::string how = Bytes(tid, g.rdx, 8);
                flags = 0;
                if (how.size() == 8) std::memcpy(&flags, how.data(), 8);
            }
#ifdef O_TMPFILE
            // A file with no name is nothing a power cut leaves.
            if ((flags & O_TMPFILE) == O_TMPFILE) return;
#endif
            FileCall c;
            c.kind = FileCall::Open;
            c.handle = nextHandle_++;
            c.path = path;
            c.created = (flags & O_CREAT) && !e.existed;
            c.truncated = (flags & O_TRUNC) != 0;
            fds_[int(ret)] = c.handle;
            Add(std::move(c));
            return;
        }
        case 3: // close
            if (ret == 0) fds_.erase(int(g.rdi));
            return;
        case 436: // close_range
            if (ret == 0)
                for (auto it = fds_.begin(); it != fds_.end();)
                    it = (it->first >= int(g.rdi) && it->first <= int(g.rsi)) ? fds_.erase(it)
                                                                              : std::next(it);
            return;
        case 32:  // dup
        case 33:  // dup2
        case 292: // dup3
        case 72:  // fcntl
            if (ret < 0) return;
            // Of the fcntl commands only these two return a new descriptor; the result of another
            // command would be mistaken for one.
            if (g.orig_rax == 72 && g.rsi != F_DUPFD && g.rsi != F_DUPFD_CLOEXEC) return;
            // The target number may have stood for a recorded file that dup2 closed, so its entry
            // goes even if the source is not recorded. A copy shares the handle of its source, so
            // writes through either reach the same file.
            fds_.erase(int(ret));
            if (const int h = Handle(static_cast<long long>(g.rdi)); h >= 0) fds_[int(ret)] = h;
            return;
        case 1:
        case 18:
        case 20:
        case 296:
        case 328: {
            const int h = Handle(static_cast<long long>(g.rdi));
            // Uses the count the kernel returned, so a short write is recorded at the length
            // really written.
            if (h < 0 || ret <= 0) return;
            FileCall c;
            c.kind = FileCall::Write;
            c.handle = h;
            c.offset = e.pos;
            c.append = e.append;
            // The positioned calls bring their own offset in r10 and ignore the file position. For
            // the vectored ones -1 stands for the current position, which e.pos already holds.
            if (g.orig_rax == 18) c.offset = g.r10;
            if ((g.orig_rax == 296 || g.orig_rax == 328) && static_cast<long long>(g.r10) != -1)
                c.offset = g.r10;
            c.data = g.orig_rax == 1 || g.orig_rax == 18 ? Bytes(tid, g.rsi, size_t(ret))
                                                         : Gather(tid, g.rsi, g.rdx, size_t(ret));
            Add(std::move(c));
            return;
        }
        case 77: // ftruncate
            if (ret == 0 && Handle(static_cast<long long>(g.rdi)) >= 0) {
                FileCall c;
                c.kind = FileCall::Truncate;
                c.handle = Handle(static_cast<long long>(g.rdi));
                c.offset = g.rsi;
                Add(std::move(c));
            }
            return;
        case 76:
            // This call names a path instead of a descriptor, so the entry carries the path.
            if (ret == 0 && Inside(e.path)) {
                FileCall c;
                c.kind = FileCall::Truncate;
                c.path = e.path;
                c.offset = g.rsi;
                Add(std::move(c));
            }
            return;
        case 74:
        case 75:
            if (ret == 0 && Handle(static_cast<long long>(g.rdi)) >= 0) {
                FileCall c;
                c.kind = FileCall::Sync;
                c.handle = Handle(static_cast<long long>(g.rdi));
                Add(std::move(c));
            }
            return;
        case 162: // sync
        case 306: // syncfs
            if (ret == 0) Add(FileCall{FileCall::SyncAll});
            return;
        default:
            break;
        }
        // From here on only calls that change names are left. One path inside the root is enough,
        // since a rename may cross its border.
        if (ret != 0 || !(Inside(e.path) || Inside(e.path2))) return;
        FileCall c;
        c.path = e.path;
        c.to = e.path2;
        switch (g.orig_rax) {
        case 82:
        case 264:
        case 316:
            c.kind = FileCall::Rename;
            break;
        case 87:
            c.kind = FileCall::Unlink;
            break;
        case 263:
            // unlinkat removes folders too when AT_REMOVEDIR is set in its flags.
            c.kind = (g.rdx & AT_REMOVEDIR) ? FileCall::Rmdir : FileCall::Unlink;
            break;
        case 84:
            c.kind = FileCall::Rmdir;
            break;
        case 83:
        case 258:
            c.kind = FileCall::Mkdir;
            break;
        case 86:
        case 265:
            c.kind = FileCall::Link;
            break;
        default:
            return;
        }
        Add(std::move(c));
    }

    fs::path root_;
    std::vector<InjectedFault> faults_;
    std::map<int, int> counts_;
    std::map<int, int> fds_; // fd -> handle, files below the root only
    // Handles are never reused, unlike descriptor numbers, so two files opened one after the other
    // as descriptor 5 stay apart in the record.
    int nextHandle_ = 0;
    std::map<pid_t, Entry> entries_;
    FileRecord rec_;
};

#endif

// ---- the power-loss states ----

struct Piece {
    bool truncate = false;
    uint64_t offset = 0; // truncate: the size
    std::string data;
};

// One file or folder apart from its names. For a file, current always equals synced with the
// pending pieces applied in order. syncedHash is valid only while hashed is true, so a change of
// synced must reset hashed.
struct Inode {
    bool dir = false;
    std::string synced;
    std::vector<Piece> pending; // since the last sync
    std::string current;        // every write applied
    size_t syncedHash = 0;
    bool hashed = false;
};

void Apply(std::string& content, const Piece& p) {
    if (p.truncate) {
        content.resize(p.offset, '\0');
        return;
    }
    // Fills a gap with zero bytes, as a file system does: "xy" at offset 5 of "abc" gives 7 bytes,
    // two of them zero. Such gaps arise when a mix leaves out an earlier piece, and replace would
    // throw on an offset past the end.
    if (content.size() < p.offset + p.data.size()) content.resize(p.offset + p.data.size(), '\0');
    content.replace(p.offset, p.data.size(), p.data);
}

// A change of names, kept apart from content because the two reach the disk independently.
struct Meta {
    FileCall::Kind kind;
    std::string path, to;
    int inode = -1; // Open (a creation) and Mkdir: the new one
};

using Names = std::map<std::string, int>; // relative path -> inode

// Applies one change to a name table. It is used for the live names, the durable names and the
// trial copies alike, so it may depend on nothing but its arguments.
void ApplyMeta(Names& names, const Meta& m) {
    switch (m.kind) {
    case FileCall::Open:
    case FileCall::Mkdir:
        names[m.path] = m.inode;
        break;
    case FileCall::Link:
        // Both names point to one inode, so a write through either shows under both.
        if (names.count(m.path)) names[m.to] = names[m.path];
        break;
    case FileCall::Unlink:
    case FileCall::Rmdir:
        names.erase(m.path);
        break;
    case FileCall::Rename: {
        if (!names.count(m.path)) break;
        // A folder takes its contents along: renaming a to b turns a/x into b plus "/x". The moved
        // names are lifted out first, then what stood at the target is dropped, then they are put
        // in; inserting earlier would let the drop erase them.
        std::vector<std::pair<std::string, int>> moved;
        const std::string prefix = m.path + "/";
        for (auto it = names.begin(); it != names.end();) {
            if (it->first == m.path || it->first.starts_with(prefix)) {
                moved.emplace_back(m.to + it->first.substr(m.path.size()), it->second);
                it = names.erase(it);
            } else {
                ++it;
            }
        }
        const std::string toPrefix = m.to + "/";
        for (auto it = names.begin(); it != names.end();)
            it = (it->first == m.to || it->first.starts_with(toPrefix)) ? names.erase(it)
                                                                        : std::next(it);
        for (auto& [n, i] : moved)
            names[n] = i;
        break;
    }
    default:
        break;
    }
}

} // namespace

FileRecord RecordFileOps(const fs::path& root, const std::function<bool()>& code,
                         const std::vector<InjectedFault>& faults) {
#if defined(__x86_64__)
    std::error_code ec;
    // The kernel reports paths with links followed, so the root has to be in the same form or
    // nothing would seem to lie below it.
    const fs::path canonical = fs::weakly_canonical(root, ec);
    return Tracer(canonical, faults).Run(code);
#else
    (void)root, (void)code, (void)faults;
    FileRecord r;
    r.exitCode = -2; // the recorder reads x86-64 registers only
    return r;
#endif
}

// An empty list watches everything. An entry covers itself and what lies under it: "data" covers
// data/x but not database.
bool Watched(const std::string& rel, const std::vector<std::string>& only) {
    if (only.empty()) return true;
    for (const std::string& o : only)
        if (rel == o || (rel.starts_with(o) && rel[o.size()] == '/')) return true;
    return false;
}

// Takes regular files with their bytes and folders by name; links and special files are skipped. A
// root that cannot be read gives an empty snapshot.
RootSnapshot SnapshotRoot(const fs::path& root, const std::vector<std::string>& only) {
    RootSnapshot s;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string rel = fs::relative(it->path(), root).string();
        if (it->is_symlink(ec) || !Watched(rel, only)) continue;
        if (it->is_directory(ec))
            s.folders.push_back(rel);
        else if (it->is_regular_file(ec))
            s.files[rel] = ReadBytes(it->path());
    }
    return s;
}

void CrashState::Materialize(const fs::path& dir) const {
    for (const std::string& f : folders)
        fs::create_directories(dir / f);
    for (const auto& [name, bytes] : files) {
        // The folder of a file may be missing from folders, for instance when only the file itself
        // is watched, so it is made here.
        fs::create_directories((dir / name).parent_path());
        std::ofstream(dir / name, std::ios::binary)
            .write(bytes.data(), std::streamsize(bytes.size()));
    }
}

// Returns the number of distinct states passed to visit. It only computes in memory, and equal
// states from different moments are visited once.
int CrashStates(const fs::path& rootIn, const RootSnapshot& before, const FileRecord& record,
                const std::function<void(const CrashState&)>& visit,
                const std::vector<std::string>& only) {
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(rootIn, ec);
    // Entries are only ever added, so the indexes held by names, handles and the log stay valid
    // even after a file is unlinked.
    std::vector<Inode> inodes;
    Names names;
    for (const std::string& f : before.folders) {
        inodes.push_back({true, {}, {}, {}, 0, false});
        names[f] = int(inodes.size()) - 1;
    }
    for (const auto& [f, bytes] : before.files) {
        inodes.push_back({false, bytes, {}, bytes, 0, false});
        names[f] = int(inodes.size()) - 1;
    }
    std::vector<Meta> log;
    size_t durable = 0; // meta operations a folder sync made durable
    // Always the starting names with the first durable entries of the log applied.
    Names durableNames = names;
    std::map<int, int> handles; // handle -> inode
    std::set<size_t> seen;
    int visited = 0;

    // Gives nothing for paths outside the root, for the root itself and for unwatched paths; the
    // replay then passes over the call.
    const auto relOf = [&](const std::string& p) -> std::optional<std::string> {
        if (!Below(p, root) || p == root.string()) return std::nullopt;
        std::string rel = Relative(p, root);
        if (!Watched(rel, only)) return std::nullopt;
        return rel;
    };
    const auto addMeta = [&](Meta m) {
        ApplyMeta(names, m);
        log.push_back(std::move(m));
    };
    const auto makeDurable = [&]() {
        for (; durable < log.size(); ++durable)
            ApplyMeta(durableNames, log[durable]);
    };

    // The states of this moment: per inode and variant (0 all new, 1 all
    // old, 2 and 3 mixes) its content; files without unsynced writes share
    // their synced bytes.
    const auto crash = [&](uint64_t seed) {
        // A deque, because content keeps pointers to its elements and push_back on a vector could
        // move them.
        std::deque<std::string> mixes;
        std::vector<std::array<const std::string*, 4>> content(inodes.size());
        std::vector<std::array<size_t, 4>> hashes(inodes.size());
        for (size_t i = 0; i < inodes.size(); ++i) {
            Inode& n = inodes[i];
            if (n.dir) continue;
            if (!n.hashed) {
                n.syncedHash = std::hash<std::string>{}(n.synced);
                n.hashed = true;
            }
            if (n.pending.empty()) {
                content[i].fill(&n.synced);
                hashes[i].fill(n.syncedHash);
                continue;
            }
            content[i][0] = &n.current;
            content[i][1] = &n.synced;
            for (size_t v = 2; v < 4; ++v) {
                // The seed depends only on the step, the inode and the variant, so the same record
                // gives the same mixes and a failing state can be produced again.
                std::mt19937_64 rng(seed * 7919 + i * 31 + v);
                std::string c = n.synced;
                // Each unsynced piece is in or out by the toss of one bit, with the order kept
                // among those that are in.
                for (const Piece& p : n.pending)
                    if (rng() & 1) Apply(c, p);
                mixes.push_back(std::move(c));
                content[i][v] = &mixes.back();
            }
            for (size_t v = 0; v < 4; ++v)
                hashes[i][v] = v == 1 ? n.syncedHash : std::hash<std::string>{}(*content[i][v]);
        }
        Names at = durableNames;
        // Name changes reach the disk in order, so each prefix of the log beyond the durable part
        // is a possible tree. With durable 1 and three entries, m runs over 1, 2 and 3: three sets
        // of names times four variants, at most 12 states.
        for (size_t m = durable;; ++m) {
            for (size_t v = 0; v < 4; ++v) {
                size_t h = 1469598103934665603ull;
                for (const auto& [name, inode] : at) {
                    h = (h ^ std::hash<std::string>{}(name)) * 1099511628211ull;
                    h = (h ^ (inodes[size_t(inode)].dir ? 7 : hashes[size_t(inode)][v])) *
                        1099511628211ull;
                }
                // The hash covers names and contents, so a state already seen is dropped before
                // its files are copied.
                if (!seen.insert(h).second) continue;
                CrashState s;
                for (const auto& [name, inode] : at) {
                    if (inodes[size_t(inode)].dir)
                        s.folders.push_back(name);
                    else
                        s.files[name] = *content[size_t(inode)][v];
                }
                ++visited;
                visit(s);
            }
            if (m >= log.size()) break;
            ApplyMeta(at, log[m]);
        }
    };

    uint64_t step = 0;
    for (const FileCall& c : record.calls) {
        ++step;
        // Cuts are taken before the call is applied. A run of writes needs none of its own, since
        // its pieces stay pending and the cut at the next other call draws from them.
        if (c.kind != FileCall::Write) crash(step);
        switch (c.kind) {
        case FileCall::Open: {
            const auto rel = relOf(c.path);
            if (!rel) break;
            auto it = names.find(*rel);
            int inode;
            // A name not known yet also gets a new, empty inode, even if the call did not create
            // the file.
            if (c.created || it == names.end()) {
                inodes.push_back({});
                inode = int(inodes.size()) - 1;
                addMeta({FileCall::Open, *rel, {}, inode});
            } else {
                inode = it->second;
            }
            // Bound to the inode and not the name, so writes after a rename or unlink still reach
            // the right file.
            handles[c.handle] = inode;
            if (c.truncated && !inodes[size_t(inode)].dir) {
                // Emptying the file is itself unsynced: until a sync, a cut may still show the old
                // bytes.
                Piece p{true, 0, {}};
                Apply(inodes[size_t(inode)].current, p);
                inodes[size_t(inode)].pending.push_back(p);
            }
            break;
        }
        case FileCall::Write: {
            auto h = handles.find(c.handle);
            if (h == handles.end()) break;
            Inode& n = inodes[size_t(h->second)];
            // An append goes to the end as it is in the replay at this moment, not to the position
            // read at entry.
            uint64_t at = c.append ? n.current.size() : c.offset;
            // Page by page: each page may or may not reach the disk.
            for (size_t done = 0; done < c.data.size();) {
                // A write of 5000 bytes at offset 4000 becomes pieces of 96, 4096 and 808 bytes,
                // cut where pages begin.
                const size_t room = 4096 - size_t(at % 4096);
                const size_t take = std::min(room, c.data.size() - done);
                Piece p{false, at, c.data.substr(done, take)};
                Apply(n.current, p);
                n.pending.push_back(std::move(p));
                done += take;
                at += take;
            }
            break;
        }
        case FileCall::Truncate: {
            int inode = -1;
            if (c.handle >= 0 && handles.count(c.handle)) inode = handles[c.handle];
            if (c.handle < 0)
                if (const auto rel = relOf(c.path); rel && names.count(*rel)) inode = names[*rel];
            if (inode < 0) break;
            Piece p{true, c.offset, {}};
            Apply(inodes[size_t(inode)].current, p);
            inodes[size_t(inode)].pending.push_back(p);
            break;
        }
        case FileCall::Sync: {
            auto h = handles.find(c.handle);
            if (h == handles.end()) break;
            Inode& n = inodes[size_t(h->second)];
            if (n.dir) {
                makeDurable(); // a journalled file system commits every earlier change
            } else {
                // Syncing a file settles its content only. Its creation or rename stays in the
                // log, so a cut can still lose the name.
                n.synced = n.current;
                n.pending.clear();
                n.hashed = false;
            }
            break;
        }
        case FileCall::SyncAll:
            makeDurable();
            for (Inode& n : inodes) {
                n.synced = n.current;
                n.pending.clear();
                n.hashed = false;
            }
            break;
        case FileCall::Mkdir:
            if (const auto rel = relOf(c.path)) {
                inodes.push_back({true, {}, {}, {}, 0, false});
                addMeta({FileCall::Mkdir, *rel, {}, int(inodes.size()) - 1});
            }
            break;
        case FileCall::Rename:
        case FileCall::Link: {
            const auto from = relOf(c.path), to = relOf(c.to);
            if (from && to)
                addMeta({c.kind, *from, *to, -1});
            else if (from)
                addMeta({FileCall::Unlink, *from, {}, -1}); // moved out of sight
            break;
        }
        case FileCall::Unlink:
        case FileCall::Rmdir:
            if (const auto rel = relOf(c.path)) addMeta({c.kind, *rel, {}, -1});
            break;
        }
    }
    // The cut after the last call, when the code has finished but unsynced changes may still be
    // lost.
    crash(step + 1);
    return visited;
}

// Gives the place, counted from 1, of the first sync of folder after a matching rename, or 0 if
// there is none. Temp file sync, rename, folder sync gives 2. If no sync failed while recording,
// this is the nth that makes a Sync fault hit that call. Recorded paths have links followed, so
// folder must be given that way.
int FolderSyncAfterRename(const FileRecord& record,
                          const std::function<bool(const fs::path&)>& renamedTo,
                          const fs::path& folder) {
    std::map<int, std::string> opened;
    int syncs = 0;
    bool renamed = false;
    for (const FileCall& c : record.calls) {
        if (c.kind == FileCall::Open) opened[c.handle] = c.path;
        if (c.kind == FileCall::Rename && renamedTo(c.to)) renamed = true;
        if (c.kind != FileCall::Sync) continue;
        ++syncs;
        if (renamed && fs::path(opened[c.handle]) == folder) return syncs;
    }
    return 0;
}

// Checks that write replaces a file as a whole. The file must exist beforehand, and whole lists
// its allowed contents, old and new. No other content may appear, and each listed one has to turn
// up in some state.
void ExpectOldOrNewAfterACut(const fs::path& root, const std::string& name,
                             const std::set<std::string>& whole,
                             const std::function<bool()>& write) {
    const RootSnapshot before = SnapshotRoot(root);
    const FileRecord rec = RecordFileOps(root, write);
    ASSERT_EQ(rec.exitCode, 0);
    std::set<std::string> seen;
    const int states = CrashStates(root, before, rec, [&](const CrashState& s) {
        auto it = s.files.find(name);
        // Ends the check of this state only; the remaining states are still visited.
        ASSERT_NE(it, s.files.end()) << "the file is gone";
        EXPECT_TRUE(whole.count(it->second)) << it->second;
        seen.insert(it->second);
    });
    EXPECT_GT(states, 1);
    EXPECT_EQ(seen, whole);
    bool renamed = false, syncedAfter = false;
    std::map<int, std::string> opened;
    for (const FileCall& c : rec.calls) {
        if (c.kind == FileCall::Open) opened[c.handle] = c.path;
        if (c.kind == FileCall::Rename && fs::path(c.to) == root / name) {
            renamed = true;
            // A later rename needs a folder sync of its own, so an earlier one no longer counts.
            syncedAfter = false;
        }
        if (c.kind == FileCall::Sync && renamed &&
            fs::path(opened[c.handle]) == (root / name).parent_path())
            syncedAfter = true;
    }
    EXPECT_TRUE(renamed);
    EXPECT_TRUE(syncedAfter) << "the folder is not synced after the rename";
}

// Writes each state to disk and runs check on it; an empty answer means the state is good. states
// is -1 if the recorded code itself failed, so that this is not taken for a run without bad
// states.
CutCheck CheckEveryCut(const fs::path& root, const std::function<bool()>& code,
                       const std::function<std::string(const fs::path&)>& check) {
    CutCheck out;
    const RootSnapshot before = SnapshotRoot(root);
    const FileRecord record = RecordFileOps(root, code);
    if (record.exitCode != 0) {
        out.states = -1;
        out.first = "the recorded code failed";
        return out;
    }
    out.states = CrashStates(root, before, record, [&](const CrashState& cut) {
        TempDir state;
        cut.Materialize(state.path());
        const std::string fault = check(state.path());
        if (fault.empty()) return;
        // Keeps the first message only, while bad counts the failing states.
        if (out.bad++ == 0) out.first = fault;
    });
    return out;
}

} // namespace vyntest
