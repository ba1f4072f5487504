#pragma once
// Bulk jobs (tag builds) split over the machine's cores: a job over n items
// is cut into consecutive slices, one per thread, the first on the caller's.

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace vyn::xbase {

// Threads a bulk job may use: the cores, at most eight.
inline unsigned BulkThreads() {
    return std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
}

// Slices for n items of which each slice should hold at least `minEach`.
inline size_t SliceCount(size_t n, size_t minEach) {
    return std::max<size_t>(1, std::min<size_t>(BulkThreads(), n / std::max<size_t>(minEach, 1)));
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
        threads.emplace_back([&f, n, s, slices] { f(s, n * s / slices, n * (s + 1) / slices); });
    f(size_t(0), size_t(0), n / slices);
    for (std::thread& t : threads)
        t.join();
}

} // namespace vyn::xbase
