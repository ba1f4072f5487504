/*
 * Finds how many cores a bulk job may use: the hardware's count gives way to the CPU affinity
 * mask, and QuotaCores then lowers that by the control group's quota. An unreadable file gives an
 * empty line, which counts as no quota.
 */
#include "xbase/parallel.h"

#include <sched.h>

#include <charconv>
#include <fstream>
#include <string>

namespace vyn::xbase {

namespace {

std::string FirstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Answers -1 for text that doesn't start with a number or overflows; characters after the digits
// are ignored.
long long Number(std::string_view text) {
    long long n = -1;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), n);
    return r.ec == std::errc() ? n : -1;
}

} // namespace

unsigned QuotaCores(std::string_view quota, std::string_view period, unsigned cores) {
    const long long q = Number(quota), p = Number(period);
    if (q <= 0 || p <= 0) return cores; // "max" or -1: no quota
    // Quota 150000 over period 100000 gives 249999 / 100000 = 2 cores; quota 50000 gives 1.
    const long long allowed = std::max(1LL, (q + p - 1) / p);
    return static_cast<unsigned>(std::min<long long>(cores, allowed));
}

unsigned UsableCores() {
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) cores = std::max(1, CPU_COUNT(&set));
    // A container's CPU limit: cgroup v2 "quota period", else v1's two files.
    const std::string v2 = FirstLine("/sys/fs/cgroup/cpu.max");
    if (!v2.empty()) {
        // Without a blank the whole line is the quota and the empty period parses as -1, so
        // `cores` stands.
        const size_t blank = v2.find(' ');
        return QuotaCores(std::string_view(v2).substr(0, blank),
                          blank == std::string::npos ? std::string_view()
                                                     : std::string_view(v2).substr(blank + 1),
                          cores);
    }
    return QuotaCores(FirstLine("/sys/fs/cgroup/cpu/cpu.cfs_quota_us"),
                      FirstLine("/sys/fs/cgroup/cpu/cpu.cfs_period_us"), cores);
}

} // namespace vyn::xbase
