/*
 * Manages the report files a project keeps on disk: it lists them, copies a report table in or out
 * with its memo and index files, deletes them, and reopens a stored one through the report's own
 * entry. Names are handled as CP949 text and turned into native paths only where the disk is
 * touched. Both copy directions ask before replacing a table, settle an interrupted copy in the
 * target folder, then go through one shared copy step that words the failure. Reopening checks the
 * name, the table and the layout stored in F_INIT before it hands the base name to the entry.
 */
#include "reports/framework/rptfiles.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "core/projinfo.h"
#include "core/sysupgrade.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"
#include "reports/framework/rptcatalog.h"
#include "reports/framework/rptlayout.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptregistry.h"

namespace fs = std::filesystem;

namespace vyn::rpt {

namespace {

// Counts from the first dot, so "A.B.DBF" gives "B.DBF" and does not pass as a table; "a.dbf"
// gives "DBF". The result is upper case and has no dot.
std::string Extension(std::string_view name) {
    size_t dot = name.find('.');
    return dot == std::string_view::npos ? std::string() : UpperAscii(name.substr(dot + 1));
}

// Local time of the last write, or an empty text when it cannot be read.
std::string FileTimeText(const fs::path& p) {
    std::error_code ec;
    auto ft = fs::last_write_time(p, ec);
    if (ec) return {};
    // The file clock may count from another epoch than the system clock, so the time is carried
    // over by its distance from now, which is the same on both.
    auto sys = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        ft - fs::file_time_type::clock::now() + std::chrono::system_clock::now());
    std::time_t t = std::chrono::system_clock::to_time_t(sys);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// The error_code form does not throw: a path that cannot be examined counts as absent.
bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

// A name read from the disk as CP949 text.
std::string Cp949Name(const fs::path& p) {
    return Utf8ToCp949(p.filename().string()).text;
}

// A CP949 name in a native folder, as the path layer puts it on disk.
fs::path Native(const std::string& folder, const std::string& name) {
    PathResult r = JoinPath(fs::path(folder), name);
    return r ? r.path : fs::path(folder) / name;
}

// True means go on. A free target needs no question, and any answer but Yes stops the copy.
bool AskReplace(const fs::path& target) {
    if (!Exists(target)) return true;
    return Ask(MsgKind::Question, "이미 화일이 존재합니다.\r기존화일을 새화일로 바꾸시겠습니까?",
               MsgButtons::YesNo) == MsgButton::Yes;
}

// Copies a report table with the files beside it into `folder` as one set
// (CopyRptTableSet). On a failure it says which file and why: a file that
// could not be written as `prefix`, its path and `tableText` (`sideText` for
// the memo or index file), and notes that in *writeFailed (the caller offers
// the chooser again).
bool CopyReportSet(const fs::path& dbf, const fs::path& folder, bool lowerSides,
                   const std::string& prefix, const char* tableText, const char* sideText,
                   bool* writeFailed) {
    TableCopyFailure failure;
    if (CopyRptTableSet(dbf, folder, dbf.stem().string(), lowerSides, &failure)) return true;
    const bool table = UpperAscii(failure.file.extension().string()) == ".DBF";
    ShowMessage(MsgKind::Error, failure.source
                                    ? "원본 화일 " + PathText(failure.file) +
                                          "를 읽을 수 없습니다.\r" + failure.reason
                                    : prefix + PathText(failure.file) +
                                          (table ? tableText : sideText) + "\r" + failure.reason);
    // The flag is only ever raised, never cleared, so the caller resets it before the call. An
    // unreadable source leaves it alone, since another target folder would not help.
    if (writeFailed && !failure.source) *writeFailed = true;
    return false;
}

} // namespace

// The first character is free and the next four must be _RPT in either case, as in "A_RPTA03.DBF".
// The size test comes first because substr throws when its start lies past the end.
bool IsRptTableFileName(std::string_view name) {
    return name.size() > 5 && UpperAscii(name.substr(1, 4)) == "_RPT" && Extension(name) == "DBF";
}

std::string RptFileType(std::string_view name) {
    std::string ext = Extension(name);
    if (ext == "TXT") return "TXT";
    if (ext == "XLS") return "Excel";
    if (ext == "DBF") return "DBF";
    return {};
}

std::vector<RptFileEntry> ListRptFiles(const std::string& folder) {
    // A copy into the folder a cut stopped is finished or undone first.
    RecoverInterruptedRebuilds(folder);
    std::vector<RptFileEntry> tables, sheets;
    std::error_code ec;
    // A folder that cannot be opened yields an empty list, not an exception.
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        if (!e.is_regular_file(ec)) continue;
        const std::string name = Cp949Name(e.path());
        const bool table = IsRptTableFileName(name);
        if (!table && Extension(name) != "XLS") continue;
        RptFileEntry entry;
        entry.name = name;
        entry.type = RptFileType(name);
        // Skips the leading character and the underscore: "A_RPTA03.DBF" gives the report code
        // "RPTA03".
        if (table) entry.description = GetRptTitle(name.substr(2, 6));
        entry.size = e.file_size(ec);
        entry.dateTime = FileTimeText(e.path());
        (table ? tables : sheets).push_back(std::move(entry));
    }
    auto byName = [](const RptFileEntry& a, const RptFileEntry& b) { return a.name < b.name; };
    std::sort(tables.begin(), tables.end(), byName);
    std::sort(sheets.begin(), sheets.end(), byName);
    // Tables come first, then spreadsheets, each group in byte order of its CP949 names.
    tables.insert(tables.end(), sheets.begin(), sheets.end());
    return tables;
}

// writeFailed is raised only by the copy step. A missing source, a refused name, the same file or
// a declined replacement return false without touching it.
bool ImportRptFile(const std::string& source, const std::string& reportFolder, bool* writeFailed) {
    const fs::path from(source);
    if (!Exists(from)) {
        ShowMessage(MsgKind::Warning, "이미 삭제되었거나 없는 화일입니다.");
        return false;
    }
    // The copy keeps the file's name, which must be a plain report name.
    const std::string name = Cp949Name(from);
    if (!CheckRptName(Utf8ToCp949(from.stem().string()).text)) return false;
    const fs::path to = fs::path(reportFolder) / from.filename();
    std::error_code ec;
    // Compares the files themselves, not their spelling, so a source reached by another path or a
    // link is still recognised. It must come before the replace question, as a Yes there would
    // copy the file onto itself.
    if (Exists(to) && fs::equivalent(from, to, ec)) {
        ShowMessage(MsgKind::Error, "대상화일과 원본화일이 같습니다. 복사할 수 없습니다.");
        return false;
    }
    if (!AskReplace(to)) return false;
    fs::create_directories(reportFolder, ec);
    // A copy into the folder a cut stopped is finished or undone first.
    RecoverInterruptedRebuilds(reportFolder);
    // The memo file and the index take the table's name in lower case.
    return CopyReportSet(from, reportFolder, true, "", "를 복사할 수 없습니다.",
                         "를 복사할 수 없습니다.", writeFailed);
}

bool ExportRptFile(const std::string& reportFolder, const std::string& name,
                   const std::string& targetFolder, bool* writeFailed) {
    const fs::path from = Native(reportFolder, name);
    if (!Exists(from)) {
        ShowMessage(MsgKind::Warning, "이미 삭제되었거나 없는 보고서입니다.");
        return false;
    }
    std::string folder = targetFolder;
    // Drops trailing separators of either kind but keeps a lone one: "/mnt/out//" becomes
    // "/mnt/out", while "/" stays the root.
    while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    const fs::path to = fs::path(folder) / from.filename();
    if (!AskReplace(to)) return false;
    RecoverInterruptedRebuilds(folder);
    return CopyReportSet(from, folder, false, " ", "를 복사할 수 없습니다.",
                         "에 복사할 수 없습니다.", writeFailed);
}

bool DeleteListedRptFile(const std::string& reportFolder, const std::string& name) {
    const fs::path listed = Native(reportFolder, name);
    const std::string base = name.substr(0, name.rfind('.'));
    std::error_code ec;
    if (!FindFileNoCase(reportFolder, base + ".dbf").empty()) {
        fs::remove(listed, ec);
        // A file that was already gone sets no error and counts as deleted. The second test
        // catches a removal that reported success but left the file there.
        if (ec || Exists(listed)) {
            ShowMessage(MsgKind::Error, base + ".dbf화일을 삭제할 수 없습니다.\r" +
                                            (ec ? FileAndWriteReason(listed, ec.value())
                                                : FileAndWriteReason(listed)));
            return false;
        }
        // Reached only once the listed file is gone, so a failed delete leaves its memo file in
        // place. Errors here are ignored and the result stays true.
        for (const char* ext : {".fpt", ".cdx"})
            if (std::string f = FindFileNoCase(reportFolder, base + ext); !f.empty())
                fs::remove(f, ec);
        return true;
    }
    fs::remove(listed, ec); // a listed spreadsheet
    return !ec;
}

bool ReopenRptFile(TProjInfo& project, const std::string& workDir, const std::string& name) {
    const std::string folder = RptFolder(RptProjectFolder(project));
    if (name.empty() || name.find_first_not_of(' ') == std::string::npos) {
        ShowMessage(MsgKind::Information, "출력할 보고서가 없습니다.");
        return false;
    }
    const fs::path file = Native(folder, name);
    const size_t dot = name.find('.');
    // The dot may not come first: ".DBF" has no base name to open.
    if (!Exists(file) || dot == std::string::npos || dot == 0) {
        ShowMessage(MsgKind::Warning, "이미 삭제되었거나 없는 보고서입니다.");
        return false;
    }
    if (Extension(name) != "DBF") {
        ShowMessage(MsgKind::Warning, "보고서 화일이 아닙니다.");
        return false;
    }
    // Only one dot can be left here, because the extension test above takes everything after the
    // first dot.
    const std::string base = name.substr(0, name.rfind('.'));
    std::error_code ec;
    if (std::string cdx = FindFileNoCase(folder, base + ".CDX"); !cdx.empty()) fs::remove(cdx, ec);
    std::string memo;
    {
        // The block ends the table's life before the entry runs, which is given the same report by
        // its base name.
        TVynTable t;
        if (!t.OpenTable(folder, name, "CDX") || t.Data().FieldIndex("F_INIT") < 0) {
            ShowMessage(MsgKind::Warning, "보고서 화일이 아닙니다." + OpenFaultLine(t));
            return false;
        }
        t.GoTop();
        // A table without records is not refused here: memo stays empty and the code test below
        // decides.
        if (!t.Eof() && !ReadRptMemo(t, "F_INIT", memo)) return false;
    }
    std::string code = GetRptInfoValue(memo, kRptCode);
    while (!code.empty() && code.back() == ' ')
        code.pop_back();
    if (code.empty()) {
        ShowMessage(MsgKind::Warning,
                    "보고서 F_INIT에 초기화정보가 없습니다.\r사용할 수 없는 보고서입니다.");
        return false;
    }
    // A table from elsewhere carries its own layout: one the page engine
    // cannot read is refused here, before any entry sees it.
    RptPageLayout layout;
    // The parsed layout is only a test and is dropped; the entry receives the base name, not this
    // object.
    if (!ReadRptLayout(memo, layout)) return false;
    const std::string c = UpperAscii(code);
    if (c == "RPTZ01") return RunRptEntry(c, project, workDir, base, kRptView);
    // The fifth and sixth characters must be digits, as in "RPTA03" with '0' and '3'. The length
    // test guards the indexing, and the cast keeps bytes above 0x7F from reaching isdigit as
    // negative values. A code that fails ends without a message.
    if (c.size() < 6 || !std::isdigit(static_cast<unsigned char>(c[4])) ||
        !std::isdigit(static_cast<unsigned char>(c[5])))
        return false;
    return RunRptEntry(c, project, workDir, base, kRptView);
}

} // namespace vyn::rpt
