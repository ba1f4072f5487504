#pragma once
// Peak resident memory of writing a report's pages to PDF, measured in a
// child process so that each figure starts from the same memory: a forked
// child for a run held in memory, or this program started again for a run
// it can open from files (a fresh process holds nothing of the parent's
// memory, so its figure is the writing alone).

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "reports/framework/gui/rptoutput.h"
#include "reports/framework/rptengine.h"

extern char** environ;

// Peak resident memory (KB) of this process so far; -1 when unknown.
inline long OwnPeakRss() {
    FILE* f = std::fopen("/proc/self/status", "r");
    long kb = -1;
    char line[256];
    while (f && std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
    if (f) std::fclose(f);
    return kb;
}

// Peak resident memory (KB) of a child process writing pages 1..last; -1
// when the child failed.
inline long ChildPdfRss(vyn::rpt::TRptRun& run, const std::string& path, int last) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const bool ok = vyn::rpt::SaveRptPdf(run, QString::fromStdString(path), 1, last);
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || status != 0) return -1;
    return usage.ru_maxrss;
}

// The started-again child's side: its peak into `rssFile`.
inline bool WriteOwnPeakRss(const std::string& rssFile) {
    FILE* f = std::fopen(rssFile.c_str(), "w");
    if (!f) return false;
    std::fprintf(f, "%ld\n", OwnPeakRss());
    return std::fclose(f) == 0;
}

// Peak resident memory (KB) of this program started again with `args`, as
// the child wrote it into `rssFile` (WriteOwnPeakRss; the system's figure of
// a child started so would hold the parent's); -1 when the child failed.
inline long SpawnedPeakRss(const std::vector<std::string>& args, const std::string& rssFile) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<char*> argv{const_cast<char*>(self.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    long kb = -1;
    if (FILE* f = std::fopen(rssFile.c_str(), "r")) {
        if (std::fscanf(f, "%ld", &kb) != 1) kb = -1;
        std::fclose(f);
    }
    return kb;
}

// Peak RSS writing `more` pages over writing `fewer`, each figure from
// `peak` (pages -> KB, -1 failed); 0 when a child failed.
inline double RssGrowth(const std::function<long(int pages)>& peak, int fewer, int more) {
    const long small = peak(fewer);
    const long large = peak(more);
    return small > 0 && large > 0 ? double(large) / double(small) : 0.0;
}

// Peak RSS writing all `last` pages over writing one tenth of them.
inline double RssGrowth(const std::function<long(int pages)>& peak, int last) {
    return RssGrowth(peak, std::max(last / 10, 1), last);
}

// RssGrowth of forked children writing pages of `run`.
inline double PdfRssGrowth(vyn::rpt::TRptRun& run, const std::string& path, int last) {
    return RssGrowth([&](int pages) { return ChildPdfRss(run, path, pages); }, last);
}
