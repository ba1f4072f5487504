/*
 * Finds the folder of the running binary, looks up files in it and starts programs as detached
 * processes. StartDetached forks twice: the middle process exits at once and is reaped here, while
 * the grandchild runs the program and reports a failure through a pipe.
 */
#include "platform/extprog.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vyn {

namespace fs = std::filesystem;

fs::path InstalledDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::current_path(ec);
    return exe.parent_path();
}

fs::path FindInFolderNoCase(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    // A name with a slash could lead out of the folder.
    if (name.empty() || name.find('/') != std::string::npos) return {};
    fs::path exact = folder / name;
    if (fs::is_regular_file(exact, ec)) return exact;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string n = it->path().filename().string();
        if (strcasecmp(n.c_str(), name.c_str()) == 0 && it->is_regular_file(ec)) return it->path();
    }
    return {};
}

bool StartDetached(const fs::path& program, const std::vector<std::string>& args,
                   const fs::path& workDir) {
    std::vector<std::string> argvStore;
    argvStore.push_back(program.string());
    argvStore.insert(argvStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // Pointers are taken only once argvStore is complete, since a later push_back could move the
    // strings.
    for (std::string& a : argvStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string dir = workDir.string();

    // A pipe tells the parent whether the exec went through.
    int fds[2];
    // Close-on-exec makes a successful exec close the write end, which the parent reads as end of
    // file.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (child == 0) {
        close(fds[0]);
        setsid();
        pid_t grandchild = fork();
        if (grandchild != 0) _exit(grandchild < 0 ? 1 : 0);
        if (!dir.empty() && chdir(dir.c_str()) != 0) {
            int e = errno;
            (void)!write(fds[1], &e, sizeof e);
            _exit(127);
        }
        execv(argv[0], argv.data());
        int e = errno;
        (void)!write(fds[1], &e, sizeof e);
        _exit(127);
    }
    // With this copy left open, the read below would never see end of file.
    close(fds[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t n;
    while ((n = read(fds[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    close(fds[0]);
    // n is 0 after a successful exec and sizeof err after a reported errno; the exit status
    // catches a failed second fork, which writes nothing to the pipe.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}

} // namespace vyn
