/*
 * Gives tests their own folders and environment variables, and imitates what another process or a
 * power cut does to files. The folder, variable and lock objects undo their effect in their
 * destructors, so nested ones unwind in reverse order. The environment belongs to the whole
 * process: FixtureDir reads the VYN_SOURCE_DIR that InitTestEnvironment sets by default, and falls
 * back to the current folder without it.
 */
#include "support/testutil.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iconv.h>
#include <iterator>
#include <stdexcept>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vyntest {

void InitTestEnvironment() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("VYN_SOURCE_DIR", VYN_SOURCE_DIR_DEFAULT, 0);
    setenv("VYN_HOME", VYN_TEST_HOME_DEFAULT, 0);
}

TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "vyntest-XXXXXX").string();
    // mkdtemp replaces the X's within tmpl, so the path is taken only afterwards.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    // With an error code remove_all reports a failure here instead of throwing out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // Copied before Set, since setenv may invalidate the pointer getenv gave.
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
}

ScopedEnv::~ScopedEnv() {
    if (old_)
        setenv(name_.c_str(), old_->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

void ScopedEnv::Set(const std::string& value) {
    setenv(name_.c_str(), value.c_str(), 1);
}

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

DirHeldElsewhere::DirHeldElsewhere(const fs::path& dir)
    : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    // Waits until the lock is free; if locking fails, the descriptor is closed so that Held()
    // answers false.
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) LetGo();
}

DirHeldElsewhere::~DirHeldElsewhere() {
    LetGo();
}

void DirHeldElsewhere::LetGo() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

size_t CutMarkedIndex(const fs::path& cdx, const std::string& key) {
    std::string bytes = ReadBytes(cdx);
    // The closing NUL keeps F_CODE from matching a longer key such as F_CODE+STR(F_SEQ,5).
    const std::string stored = key + std::string(1, '\0');
    for (size_t at = 1024; at + 1024 <= bytes.size(); at += 512) {
        // A key found at 2048 puts its header at 1536, the size the file is cut to.
        if (bytes.compare(at + 512, stored.size(), stored) != 0) continue;
        bytes.replace(0x1E0, 4, "VYNW"); // the intent mark a writer sets
        bytes.resize(at);
        WriteBytes(cdx, bytes);
        return at;
    }
    return 0;
}

std::string Cp949(const char8_t* utf8) {
    std::string in(reinterpret_cast<const char*>(utf8));
    iconv_t cd = iconv_open("CP949", "UTF-8");
    std::string out(in.size() * 2 + 4, '\0');
    char* ip = in.data();
    size_t il = in.size();
    char* op = out.data();
    size_t ol = out.size();
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (r == size_t(-1)) throw std::runtime_error("not CP949");
    // iconv counted ol down to the space left over.
    out.resize(out.size() - ol);
    return out;
}

fs::path FixtureDir(const char* envVar, const char* fallback) {
    // A variable set to an empty string counts as unset.
    if (const char* v = std::getenv(envVar); v && *v) return fs::path(v);
    const char* src = std::getenv("VYN_SOURCE_DIR");
    return fs::path(src ? src : ".") / "tests" / "fixtures" / fallback;
}

int WritesOf(const std::filesystem::path& file, const std::function<void()>& run) {
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0 ||
        ::inotify_add_watch(fd, file.parent_path().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0)
        throw std::runtime_error("no change notices for " + file.parent_path().string());
    run();
    int writes = 0;
    bool moved = false; // the last notice of the file was a rename onto it
    alignas(inotify_event) char buf[64 * 1024];
    // The descriptor does not block, so read fails once the queued notices are used up, which ends
    // the loop.
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        for (char* p = buf; p < buf + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            if (e->len && file.filename() == e->name) {
                // A file renamed over it while still open is closed under
                // its new name: one write, not two.
                const bool move = e->mask & IN_MOVED_TO;
                // A rename then its close adds one and clears moved; a further close adds another.
                if (move || !moved) ++writes;
                moved = move;
            }
            // Notices vary in length: e->len covers the name with its padding.
            p += sizeof(inotify_event) + e->len;
        }
    ::close(fd);
    return writes;
}

} // namespace vyntest
