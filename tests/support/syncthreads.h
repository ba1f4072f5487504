#pragma once
// The syncs the engine makes while a SyncThreads lives (every DataSync and
// folder sync, failed ones too, through xbase::SetSyncWatchForTests): the
// file of each, in the order made, and those made on another thread than
// the one that made the object. A run's syncs belong on its own thread, one
// after another, so that a tracer that fails the N-th sync of a thread
// fails exactly one of them.

#include <unistd.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "xbase/fileio.h"

namespace vyntest {

class SyncThreads {
public:
    SyncThreads() {
        Seen& s = State();
        std::lock_guard lock(s.mutex);
        s.owner = std::this_thread::get_id();
        s.files.clear();
        s.elsewhere.clear();
        vyn::xbase::SetSyncWatchForTests(&Watch);
    }
    ~SyncThreads() { vyn::xbase::SetSyncWatchForTests(nullptr); }
    SyncThreads(const SyncThreads&) = delete;
    SyncThreads& operator=(const SyncThreads&) = delete;

    // The name in its folder of the file (or folder) of every sync so far.
    std::vector<std::string> Files() const {
        std::lock_guard lock(State().mutex);
        return State().files;
    }
    // Those made on another thread.
    std::vector<std::string> Elsewhere() const {
        std::lock_guard lock(State().mutex);
        return State().elsewhere;
    }
    void Clear() {
        std::lock_guard lock(State().mutex);
        State().files.clear();
        State().elsewhere.clear();
    }

private:
    struct Seen {
        std::mutex mutex;
        std::thread::id owner;
        std::vector<std::string> files, elsewhere;
    };
    static Seen& State() {
        static Seen seen;
        return seen;
    }
    static void Watch(int fd) {
        char link[4096];
        const ssize_t n =
            ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link);
        std::string name = n > 0 ? std::string(link, size_t(n)) : std::string();
        name = name.substr(name.find_last_of('/') + 1);
        Seen& s = State();
        std::lock_guard lock(s.mutex);
        s.files.push_back(name);
        if (std::this_thread::get_id() != s.owner) s.elsewhere.push_back(name);
    }
};

} // namespace vyntest
