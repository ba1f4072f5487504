#pragma once
// Peak resident memory of writing a report's pages to PDF, measured in a
// child process so that each figure starts from the same memory.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <string>

#include "reports/framework/gui/rptoutput.h"
#include "reports/framework/rptengine.h"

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

// Peak RSS writing all `last` pages over writing one tenth of them (0 when
// a child failed).
inline double PdfRssGrowth(vyn::rpt::TRptRun& run, const std::string& path, int last) {
    const long tenth = ChildPdfRss(run, path, std::max(last / 10, 1));
    const long all = ChildPdfRss(run, path, last);
    return tenth > 0 && all > 0 ? double(all) / double(tenth) : 0.0;
}
