#pragma once
// A disk full for one file: while a FullDiskFor lives, a file whose name
// ends in `suffix` (whatever the letter case) takes no byte past the size it
// has at each of the engine's write steps, as on a full disk, once it holds
// any (the header of a file made meanwhile goes in); every other file is
// written as usual. The process's file size limit does it (its
// signal ignored), set at each step for the file the step is about to change.

#include <csignal>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "xbase/fileio.h"

namespace vyntest {

class FullDiskFor {
public:
    explicit FullDiskFor(std::string suffix) {
        Suffix() = std::move(suffix);
        getrlimit(RLIMIT_FSIZE, &Unlimited());
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        vyn::xbase::SetWriteStepHook(&Step);
    }
    ~FullDiskFor() {
        vyn::xbase::SetWriteStepHook(nullptr);
        setrlimit(RLIMIT_FSIZE, &Unlimited());
        std::signal(SIGXFSZ, handler_);
    }
    FullDiskFor(const FullDiskFor&) = delete;
    FullDiskFor& operator=(const FullDiskFor&) = delete;

private:
    static std::string& Suffix() {
        static std::string suffix;
        return suffix;
    }
    static rlimit& Unlimited() {
        static rlimit limit{};
        return limit;
    }
    static std::string Upper(std::string s) {
        for (char& c : s)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        return s;
    }
    static void Step(int fd) {
        rlimit limit = Unlimited();
        char link[512];
        const ssize_t n = fd < 0 ? -1
                                 : readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link,
                                            sizeof link - 1);
        struct stat st {};
        if (n > 0 && Upper(std::string(link, size_t(n))).ends_with(Upper(Suffix())) &&
            fstat(fd, &st) == 0 && st.st_size > 0)
            limit.rlim_cur = static_cast<rlim_t>(st.st_size);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    void (*handler_)(int) = nullptr;
};

} // namespace vyntest
