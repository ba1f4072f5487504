#pragma once
// Bytes a benchmark's engine writes to the run journals (files named
// "*.RJ$") and to files with no name (O_TMPFILE), counted by the
// benchmark program itself: it defines open, openat, close, pwrite, write
// and copy_file_range, which the engine's calls reach before the C
// library's (the program's own symbols come first), and passes each call on
// to the kernel; and the process's read and write calls (ProcessCalls). No
// engine support is needed, so one file measures any build of the engine
// side by side. Include it in one .cpp of a program.
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace journal_io {

enum Kind : unsigned char { kOther = 0, kJournal = 1, kUnnamed = 2 };
inline constexpr int kMostFds = 1 << 16;
inline Kind g_kind[kMostFds];
inline std::atomic<uint64_t> g_journalBytes{0}, g_unnamedBytes{0};

inline void Opened(int fd, const char* path, int flags) {
    if (fd < 0 || fd >= kMostFds) return;
    Kind k = kOther;
#ifdef O_TMPFILE
    if ((flags & O_TMPFILE) == O_TMPFILE) k = kUnnamed;
#endif
    const size_t n = path ? std::strlen(path) : 0;
    if (n >= 4 && std::strcmp(path + n - 4, ".RJ$") == 0) k = kJournal;
    g_kind[fd] = k;
}

inline void Wrote(int fd, ssize_t n) {
    if (n <= 0 || fd < 0 || fd >= kMostFds) return;
    if (g_kind[fd] == kJournal) g_journalBytes += uint64_t(n);
    if (g_kind[fd] == kUnnamed) g_unnamedBytes += uint64_t(n);
}

// Megabytes written to the journals and to unnamed files since the last Reset.
struct Written {
    double journalMb, unnamedMb;
};
inline void Reset() {
    g_journalBytes = 0;
    g_unnamedBytes = 0;
}
inline Written Now() {
    return {double(g_journalBytes.load()) / 1048576.0, double(g_unnamedBytes.load()) / 1048576.0};
}

// The read and write system calls of the process so far (/proc/self/io):
// machine load does not change them.
struct Calls {
    double reads = 0, writes = 0;
};
inline Calls ProcessCalls() {
    Calls c;
    if (FILE* f = std::fopen("/proc/self/io", "r")) {
        char line[128];
        while (std::fgets(line, sizeof line, f)) {
            unsigned long long n = 0;
            if (std::sscanf(line, "syscr: %llu", &n) == 1) c.reads = double(n);
            if (std::sscanf(line, "syscw: %llu", &n) == 1) c.writes = double(n);
        }
        std::fclose(f);
    }
    return c;
}

inline int Mode(int flags, va_list ap) {
#ifdef O_TMPFILE
    const bool tmp = (flags & O_TMPFILE) == O_TMPFILE;
#else
    const bool tmp = false;
#endif
    return (flags & O_CREAT) || tmp ? va_arg(ap, int) : 0;
}

} // namespace journal_io

namespace journal_io {
inline int OpenAt(int dir, const char* path, int flags, va_list ap) {
    const int fd = int(syscall(SYS_openat, dir, path, flags, Mode(flags, ap)));
    Opened(fd, path, flags);
    return fd;
}
} // namespace journal_io

extern "C" {
int open(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const int fd = journal_io::OpenAt(AT_FDCWD, path, flags, ap);
    va_end(ap);
    return fd;
}
int open64(const char* path, int flags, ...) __attribute__((alias("open"), nothrow));
int openat(int dir, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const int fd = journal_io::OpenAt(dir, path, flags, ap);
    va_end(ap);
    return fd;
}
int openat64(int dir, const char* path, int flags, ...) __attribute__((alias("openat"), nothrow));
int close(int fd) {
    if (fd >= 0 && fd < journal_io::kMostFds) journal_io::g_kind[fd] = journal_io::kOther;
    return int(syscall(SYS_close, fd));
}
ssize_t pwrite(int fd, const void* buf, size_t n, off_t off) {
    const ssize_t r = syscall(SYS_pwrite64, fd, buf, n, off);
    journal_io::Wrote(fd, r);
    return r;
}
ssize_t pwrite64(int fd, const void* buf, size_t n, off_t off) __attribute__((alias("pwrite"), nothrow));
ssize_t write(int fd, const void* buf, size_t n) {
    const ssize_t r = syscall(SYS_write, fd, buf, n);
    journal_io::Wrote(fd, r);
    return r;
}
ssize_t copy_file_range(int in, off_t* inOff, int out, off_t* outOff, size_t n, unsigned flags) {
    const ssize_t r = syscall(SYS_copy_file_range, in, inOff, out, outOff, n, flags);
    journal_io::Wrote(out, r);
    return r;
}
}
