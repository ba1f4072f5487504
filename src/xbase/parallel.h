#pragma once
// Bulk jobs (tag builds) split over the machine's cores: a job over n items
// is cut into consecutive slices, one per thread, the first on the caller's.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace vyn::xbase {

// Threads a bulk job uses: 0 (the default) means the cores not already
// busy (by the load average), at most eight, or both of a machine with two;
// another number is used as it is.
inline std::atomic<unsigned>& BulkThreadSetting() {
    static std::atomic<unsigned> n{0};
    return n;
}

// Cores other work keeps busy: the one-minute load, but never more than the
// tasks runnable right now besides the caller. The load average counts the
// caller's own earlier work too, so on a two-core machine running only this
// program it alone would leave a single thread for the job.
inline int BusyCores() {
    double load = 0;
    int busy = getloadavg(&load, 1) == 1 ? int(load + 0.5) : 0;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        double l1, l5, l15;
        int running = 0, total = 0;
        if (std::fscanf(f, "%lf %lf %lf %d/%d", &l1, &l5, &l15, &running, &total) == 5 &&
            running >= 1)
            busy = std::min(busy, running - 1);
        std::fclose(f);
    }
    return std::max(busy, 0);
}

// The cores this process may run on: those of its CPU affinity (taskset),
// fewer when its control group's CPU quota allows fewer (a container's CPU
// limit), not all the machine has.
unsigned UsableCores();
// What a quota of `quota` microseconds a `period` ("max" or -1: none)
// leaves of `cores`, rounded up.
unsigned QuotaCores(std::string_view quota, std::string_view period, unsigned cores);

inline unsigned BulkThreads() {
    if (unsigned n = BulkThreadSetting().load(std::memory_order_relaxed)) return n;
    // On a machine already busy, more threads only wait for their turn and
    // the slowest slice holds the job up. The cores are asked once.
    static const int cores = int(UsableCores());
    // Two cores or fewer all go to the job: one left to a task busy now and
    // then (the system writing pages out) would halve the job's speed, and
    // a slice sharing a core with it is held up no more than that.
    if (cores <= 2) return unsigned(cores);
    return unsigned(std::clamp(cores - BusyCores(), 1, 8));
}

// Slices for n items of which each slice should hold at least `minEach`.
inline size_t SliceCount(size_t n, size_t minEach) {
    return std::max<size_t>(1, std::min<size_t>(BulkThreads(), n / std::max<size_t>(minEach, 1)));
}

// Where slice s of `slices` over n items starts (slice s ends where s + 1 starts).
inline size_t SliceStart(size_t n, size_t slices, size_t s) {
    return n * s / slices;
}

// Calls f(slice, lo, hi) for each of `slices` consecutive slices of [0, n),
// at the same time, and returns when all are done.
template <class F> void ForSlices(size_t n, size_t slices, F&& f) {
    if (slices < 2) {
        f(size_t(0), size_t(0), n);
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(slices - 1);
    for (size_t s = 1; s < slices; ++s)
        threads.emplace_back(
            [&f, n, s, slices] { f(s, SliceStart(n, slices, s), SliceStart(n, slices, s + 1)); });
    f(size_t(0), size_t(0), SliceStart(n, slices, 1));
    for (std::thread& t : threads)
        t.join();
}

// A job run on a thread of its own beside the caller's work while the
// machine has an idle core, else at once on the caller's thread. Wait()
// (the destructor too) waits for it; Wait() raises its failure.
class SideJob {
public:
    explicit SideJob(std::function<void()> job) {
        if (BulkThreads() <= 1) {
            job();
            return;
        }
        thread_ = std::thread([this, job = std::move(job)] {
            try {
                job();
            } catch (...) {
                failed_ = std::current_exception();
            }
        });
    }
    ~SideJob() {
        if (thread_.joinable()) thread_.join();
    }
    SideJob(const SideJob&) = delete;
    SideJob& operator=(const SideJob&) = delete;
    void Wait() {
        if (thread_.joinable()) thread_.join();
        if (failed_) std::rethrow_exception(std::exchange(failed_, nullptr));
    }

private:
    std::thread thread_;
    std::exception_ptr failed_;
};

} // namespace vyn::xbase
