#pragma once
// Writes and syncs of one file that the disk refuses: a full disk
// (FullDiskFor), one write refused (FailedWriteFor), one sync failed
// (FailedSyncFor).

#include <csignal>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "xbase/fileio.h"

namespace vyntest {

// The process's file size limit taken over while it lives, with the
// engine's step hook that sets it (its signal ignored); all put back at the
// end.
class SizeLimitHook {
public:
    SizeLimitHook(const SizeLimitHook&) = delete;
    SizeLimitHook& operator=(const SizeLimitHook&) = delete;

protected:
    explicit SizeLimitHook(vyn::xbase::WriteStepHook step) {
        getrlimit(RLIMIT_FSIZE, &Unlimited());
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        vyn::xbase::SetWriteStepHook(step);
    }
    ~SizeLimitHook() {
        vyn::xbase::SetWriteStepHook(nullptr);
        setrlimit(RLIMIT_FSIZE, &Unlimited());
        std::signal(SIGXFSZ, handler_);
    }
    static rlimit& Unlimited() {
        static rlimit limit{};
        return limit;
    }

private:
    void (*handler_)(int) = nullptr;
};

// A disk full for one file: while a FullDiskFor lives, a file whose name
// ends in `suffix` (whatever the letter case) takes no byte past the size it
// has at each of the engine's write steps, as on a full disk, once it holds
// any (the header of a file made meanwhile goes in); every other file is
// written as usual. The process's file size limit does it (its
// signal ignored), set at each step for the file the step is about to change.
class FullDiskFor : SizeLimitHook {
public:
    explicit FullDiskFor(std::string suffix) : SizeLimitHook(&Step) {
        Suffix() = std::move(suffix);
    }

    // Whether descriptor `fd` names a file whose name ends in `suffix`.
    static bool Names(int fd, const std::string& suffix) {
        char link[512];
        const ssize_t n =
            readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
        return n > 0 && Upper(std::string(link, size_t(n))).ends_with(Upper(suffix));
    }

private:
    static std::string& Suffix() {
        static std::string suffix;
        return suffix;
    }
    static std::string Upper(std::string s) {
        for (char& c : s)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        return s;
    }
    static void Step(int fd) {
        rlimit limit = Unlimited();
        struct stat st {};
        if (fd >= 0 && Names(fd, Suffix()) && fstat(fd, &st) == 0 && st.st_size > 0)
            limit.rlim_cur = static_cast<rlim_t>(st.st_size);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
};

// The steps of one kind (writes or syncs) of a file whose name ends in a
// suffix, counted from 1 as the engine takes them, to find the nth. Kept for
// the one hook the engine has: one counter lives at a time.
class NthStepOf {
public:
    NthStepOf(const NthStepOf&) = delete;
    NthStepOf& operator=(const NthStepOf&) = delete;

protected:
    NthStepOf(std::string suffix, int nth) {
        Suffix() = std::move(suffix);
        Nth() = nth;
        Seen() = 0;
    }
    ~NthStepOf() = default;
    // Whether the step about to be taken on `fd`, of a kind counted
    // (`counted`), is the nth.
    static bool IsNth(bool counted, int fd) {
        return counted && fd >= 0 && FullDiskFor::Names(fd, Suffix()) && ++Seen() == Nth();
    }
    static int& Seen() {
        static int seen = 0;
        return seen;
    }

private:
    static std::string& Suffix() {
        static std::string suffix;
        return suffix;
    }
    static int& Nth() {
        static int nth = 0;
        return nth;
    }
};

// One write refused: while a FailedWriteFor lives, the `nth` write step (from
// 1, syncs not counted) of a file whose name ends in `suffix` fails (EFBIG,
// as a full disk's ENOSPC or an EIO fails it: nothing of it written; a cut
// fails with EIO); every other write goes through. Steps() tells how many such steps there were,
// so that a first pass with nth 0 counts them for a loop over each.
class FailedWriteFor : NthStepOf, SizeLimitHook {
public:
    FailedWriteFor(std::string suffix, int nth)
        : NthStepOf(std::move(suffix), nth), SizeLimitHook(&Step) {
        Failed() = Store() = false;
    }
    ~FailedWriteFor() { vyn::xbase::FailTruncateForTests(-1); }
    int Steps() const { return Seen(); }
    bool Refused() const { return Failed(); }
    // Whether the step refused was a store into a mapped page, which nothing
    // refuses (see Step).
    bool RefusedAStore() const { return Store(); }

private:
    static bool& Failed() {
        static bool failed = false;
        return failed;
    }
    static bool& Store() {
        static bool store = false;
        return store;
    }
    static void Step(int fd) {
        rlimit limit = Unlimited();
        // A cut asked at the step before (which a size limit cannot refuse
        // when it cuts to less than the limit) is over by now.
        vyn::xbase::FailTruncateForTests(-1);
        // A store into a mapped page is counted with the writes, as a step
        // where the run meets the disk, though the system cannot refuse it
        // (the disk fails the sync then): a run whose writes to the file are
        // all such stores still has steps for a test to go through.
        using vyn::xbase::StepKind;
        const StepKind kind = vyn::xbase::StepKindNow();
        if (IsNth(kind == StepKind::Write || kind == StepKind::Store, fd)) {
            limit.rlim_cur = 0; // every byte past 0: the whole write
            vyn::xbase::FailTruncateForTests(0); // the step's cut, when it is one
            Failed() = true;
            Store() = kind == StepKind::Store;
        }
        setrlimit(RLIMIT_FSIZE, &limit);
    }
};

// One sync failed: while a FailedSyncFor lives, the `nth` sync (from 1) of
// a file whose name ends in `suffix` fails as a disk that cannot write its
// pages fails it (EIO); every other sync goes through.
class FailedSyncFor : NthStepOf {
public:
    FailedSyncFor(std::string suffix, int nth) : NthStepOf(std::move(suffix), nth) {
        vyn::xbase::SetWriteStepHook(&Step);
    }
    ~FailedSyncFor() {
        vyn::xbase::SetWriteStepHook(nullptr);
        vyn::xbase::FailSyncsForTests(0);
    }
    int Syncs() const { return Seen(); }

private:
    // Called just before the sync of `fd`: the next DataSync fails.
    static void Step(int fd) {
        if (IsNth(vyn::xbase::StepKindNow() == vyn::xbase::StepKind::Sync, fd))
            vyn::xbase::FailSyncsForTests(1);
    }
};

} // namespace vyntest
