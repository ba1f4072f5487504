#pragma once
// A run stopped anywhere, for runs that must be all or nothing: killed at
// every write step (a process of its own, killed there; the next open in
// the same boot), paused at every write step while another process opens
// the same folder, cut by a power loss at every point (the states the step
// recorder gives, each opened as after a restart of the system) and every
// sync of the run failed in turn. Each state is compared with the state
// before the run and the state after it by the test's `found`, which
// answers "old", "new" or what it found instead.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "support/steprecorder.h"
#include "xbase/fileio.h"

namespace vyntest {

struct StopTally {
    int states = 0, olds = 0, news = 0, neither = 0;
    std::string first; // the first state that was neither
    void Count(const std::string& found, const std::string& where) {
        ++states;
        if (found == "old")
            ++olds;
        else if (found == "new")
            ++news;
        else if (neither++ == 0)
            first = where + ": " + found;
    }
    void Print(const char* what) const {
        std::printf("[ %s ] %d states: %d old, %d new, %d neither\n", what, states, olds, news,
                    neither);
    }
};

// The folder's files put back as `files` held them (the project closed).
inline void PutFolder(const std::filesystem::path& dir, const Files& files) {
    for (const auto& e : std::filesystem::directory_iterator(dir))
        std::filesystem::remove_all(e.path());
    for (const auto& [name, bytes] : files)
        WriteBytes(dir / name, bytes);
}

// The ends a stopped run is compared with, for a fixture that gives its
// project's tables as text (Dump), its folder's files (Folder, the project
// closed), puts them back (Put), opens the project (Open) and runs the run
// (Go): the tables before the run (old_) and after it (new_), and the files
// before it (before_). The run is done once, then the folder put back and
// the project opened again.
template <class Fixture> void TakeRunEnds(Fixture& f) {
    f.old_ = f.Dump();
    f.before_ = f.Folder();
    ASSERT_TRUE(f.Go());
    f.new_ = f.Dump();
    ASSERT_NE(f.new_, f.old_);
    f.Put(f.before_);
    ASSERT_TRUE(f.Open());
}

// The tally printed as `what`: more than `least` states, each the old one
// or the new one.
inline void ExpectOldOrNew(const StopTally& t, const std::string& what, int least) {
    t.Print(what.c_str());
    EXPECT_GT(t.states, least);
    EXPECT_EQ(t.neither, 0) << t.first;
}

// For its life, new temporary folders (TempDir) are made in memory where
// the system has a memory file system: the runs stopped here sync many
// times, and what a sync costs on a disk tells these tests nothing (the
// recorder and the kills decide what is on the disk).
class TempFoldersInMemory {
public:
    TempFoldersInMemory() {
        if (const char* was = std::getenv("TMPDIR")) saved_ = was;
        had_ = std::getenv("TMPDIR") != nullptr;
        if (::access("/dev/shm", W_OK | X_OK) == 0) ::setenv("TMPDIR", "/dev/shm", 1);
    }
    ~TempFoldersInMemory() {
        if (had_)
            ::setenv("TMPDIR", saved_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    TempFoldersInMemory(const TempFoldersInMemory&) = delete;
    TempFoldersInMemory& operator=(const TempFoldersInMemory&) = delete;

private:
    std::string saved_;
    bool had_ = false;
};

inline int& StepsLeft() {
    static int left = 0;
    return left;
}

// Killed at every write step of `run` (in a child that `open`s first). Before
// each, `put` lays the state before the run; after each, `reopen` opens it
// in this process (false: a failure) and `found` judges it.
inline StopTally KillAtEveryStep(const std::function<void()>& put,
                                 const std::function<bool()>& open,
                                 const std::function<void()>& run,
                                 const std::function<std::string()>& found) {
    StopTally tally;
    for (int k = 1;; ++k) {
        put();
        StepsLeft() = k;
        const pid_t pid = fork();
        if (pid == 0) {
            if (!open()) _exit(2);
            vyn::xbase::SetWriteStepHook([](int) {
                if (--StepsLeft() == 0) _exit(0);
            });
            run();
            vyn::xbase::SetWriteStepHook(nullptr);
            _exit(1); // done before the k-th step
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status));
        if (!WIFEXITED(status) || WEXITSTATUS(status) == 1) break;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        if (WEXITSTATUS(status) != 0 || !open()) {
            ADD_FAILURE() << "step " << k << ": not opened";
            break;
        }
        tally.Count(found(), "killed at step " + std::to_string(k));
    }
    return tally;
}

inline int& PausedStep() {
    static int at = 0;
    return at;
}
inline int (&PausePipes())[2] {
    static int ends[2] = {-1, -1}; // the child's ends: "stopped here", "go on"
    return ends;
}

// Paused at every write step of `run` (in a child that `open`s first and
// ends 0 when `run` answers true), while this process, another user of the
// same folder, does `meanwhile`; then the child goes on to its end. Each
// time `reopen` opens the folder here and `found` judges it: the new state
// when the child said its run done, the old one when it said it failed.
inline StopTally PauseAtEveryStep(const std::function<void()>& put,
                                  const std::function<bool()>& open,
                                  const std::function<bool()>& run,
                                  const std::function<void()>& meanwhile,
                                  const std::function<bool()>& reopen,
                                  const std::function<std::string()>& found) {
    StopTally tally;
    for (int k = 1;; ++k) {
        put();
        int stopped[2], go[2];
        if (::pipe(stopped) != 0 || ::pipe(go) != 0) {
            ADD_FAILURE() << "no pipe";
            break;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            ::close(stopped[0]);
            ::close(go[1]);
            PausedStep() = k;
            PausePipes()[0] = stopped[1];
            PausePipes()[1] = go[0];
            if (!open()) _exit(2);
            vyn::xbase::SetWriteStepHook([](int) {
                if (--PausedStep() != 0) return;
                char byte = 's';
                (void)!::write(PausePipes()[0], &byte, 1);
                (void)!::read(PausePipes()[1], &byte, 1);
            });
            const bool done = run();
            vyn::xbase::SetWriteStepHook(nullptr);
            _exit(PausedStep() > 0 ? 3 : done ? 0 : 1); // 3: done before the k-th step
        }
        ::close(stopped[1]);
        ::close(go[0]);
        char byte = 0;
        const bool paused = ::read(stopped[0], &byte, 1) == 1;
        if (paused) meanwhile();
        ::close(go[1]);
        ::close(stopped[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status));
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (!paused) {
            EXPECT_EQ(code, 3) << "step " << k << ": not opened";
            break;
        }
        if (code != 0 && code != 1) {
            ADD_FAILURE() << "step " << k << ": the run ended " << code;
            break;
        }
        if (!reopen()) {
            ADD_FAILURE() << "step " << k << ": not opened";
            break;
        }
        const std::string here = found();
        const std::string said = code == 0 ? "new" : "old";
        tally.Count(here == said ? here : (code == 0 ? "said done, found " : "said failed, found ") + here,
                    "paused at step " + std::to_string(k));
    }
    return tally;
}

// Cut by a power loss at every point of `run` (the recording of `dir`),
// each state laid by `put` (PutFolder when not given) after `close`, opened
// by `open` as after a restart of the system and judged by `found`.
inline StopTally CutAtEveryPoint(const std::filesystem::path& dir, const std::function<bool()>& run,
                                 const std::function<void()>& close,
                                 const std::function<bool()>& open,
                                 const std::function<std::string()>& found,
                                 const std::function<void(const Files&)>& put = {}) {
    StopTally tally;
    Recording rec;
    rec.dir = dir;
    StartRecording(rec);
    const bool done = run();
    StopRecording(rec);
    EXPECT_TRUE(done);
    close();
    vyn::xbase::SetBootForTests("after a power cut");
    std::set<size_t> seen;
    for (size_t k = 0; k < rec.before.size(); ++k)
        for (const Files& state : CrashStates(rec, k, uint32_t(k))) {
            std::string all;
            for (const auto& [name, bytes] : state)
                all += name + '\0' + std::to_string(bytes.size()) + '\0' + bytes;
            if (!seen.insert(std::hash<std::string>{}(all)).second) continue;
            if (put)
                put(state);
            else
                PutFolder(dir, state);
            if (!open()) {
                ADD_FAILURE() << "point " << k << ": not opened";
                continue;
            }
            tally.Count(found(), "point " + std::to_string(k));
            close();
        }
    vyn::xbase::SetBootForTests("");
    std::printf("[ cut ] %zu steps\n", rec.steps.size());
    return tally;
}

// The syncs `run` makes when nothing fails.
inline int SyncsOf(const std::function<bool()>& run) {
    const uint64_t from = vyn::xbase::SyncCount();
    EXPECT_TRUE(run());
    return int(vyn::xbase::SyncCount() - from);
}

} // namespace vyntest
