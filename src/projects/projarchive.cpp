#include "projects/projarchive.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <functional>
#include <system_error>

#include "core/openproject.h"
#include "core/progress.h"
#include "core/projservices.h"
#include "core/rowwrite.h"
#include "core/startup.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "core/wholerun.h"
#include "panellayer/statusnotice.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"
#include "projects/projectadd.h"
#include "projects/projtrans.h"
#include "projects/projtree.h"

namespace vyn {

namespace fs = std::filesystem;

namespace {

bool IsIndexFile(const fs::path& p) {
    const std::string ext = UpperAscii(p.extension().string());
    return ext == ".CDX" || ext == ".IDX";
}

std::vector<fs::path> FilesOf(const fs::path& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file(ec) && !e.is_symlink(ec)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

fs::path ReportFolderOf(const fs::path& dir) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_directory(ec) && !e.is_symlink(ec) &&
            EqualsNoCase(e.path().filename().string(), kReportFolder))
            return e.path();
    return {};
}

// Progress of an archive job in the shared window (steps of 0.1 %), shown
// for the job's life.
struct ArchiveGauge {
    int shown = 0;
    explicit ArchiveGauge(const std::string& caption) { StartProgress(caption); }
    ~ArchiveGauge() { EndProgress(); }
    void StartProgress(const std::string& caption) { ProgressStart(1000, caption); }
    void EndProgress() { ProgressEnd(); }
    ArchiveProgress Callback() {
        return [this](uint64_t done, uint64_t total) {
            const int now = total ? int(done * 1000 / total) : 1000;
            if (now > shown) {
                ProgressStep(now - shown);
                shown = now;
            }
            return true;
        };
    }
};

// Empty when the project's register row is gone (or was not there); the
// file and the reason otherwise.
std::string DeleteRegisterRow(const std::string& code) {
    TVynTable& reg = SysProjTable;
    if (!reg.Active()) return TableFaultText(reg, xbase::Status::NotOpen);
    reg.SetOrder(1);
    for (reg.GoTop(); !reg.Eof(); reg.Skip())
        if (!reg.Data().Deleted() &&
            UpperAscii(Trim(reg.Data().GetString("F_CODE"))) == UpperAscii(Trim(code)))
            return DeleteRowOf(reg);
    return {};
}

// The register row and the tree entry of the project removed together, all
// or nothing (a kill, a power cut, a refused write or a failed sync leaves
// both); false after telling why (the file and the reason) when they stay.
// `indexFailed`, when given, is set when they went but an index file failed
// after them (said, see WholeRun::IndexFailed).
bool DeleteRows(const std::string& code, bool* indexFailed = nullptr) {
    WholeRun whole({&SysProjTable, &SysTreeTable});
    if (!whole.Ok()) return false; // said by the hold
    std::string fault = DeleteRegisterRow(code);
    if (fault.empty() && SysTreeTable.Active()) {
        TProjectTree tree(SysTreeTable);
        if (!tree.DeleteProjectEntry(code)) fault = tree.Fault();
    }
    if (!fault.empty()) {
        const bool back = whole.Abandon();
        ShowMessage(MsgKind::Error, "프로젝트를 삭제하는데 오류가 발생했습니다.\r" + fault +
                                        (back ? "" : std::string("\r") + kRunNotBackText));
        return false;
    }
    const bool gone = whole.Commit(); // a failure is said, naming the file
    if (indexFailed) *indexFailed = whole.IndexFailed();
    return gone;
}

// The folders other projects of the register use (native, as found).
std::vector<fs::path> OtherProjectFolders(const std::string& code) {
    std::vector<fs::path> out;
    TVynTable& reg = SysProjTable;
    if (!reg.Active()) return out;
    reg.SetOrder(1);
    for (reg.GoTop(); !reg.Eof(); reg.Skip()) {
        if (reg.Data().Deleted() ||
            UpperAscii(Trim(reg.Data().GetString("F_CODE"))) == UpperAscii(Trim(code)))
            continue;
        const std::string folder = NormalizePath(reg.Data().GetString("F_LOC"));
        if (!folder.empty()) out.emplace_back(folder);
    }
    return out;
}

// Removes the packed files, then the report folder and the project folder
// when they are left empty; a folder another project uses keeps its files.
void RemovePackedFiles(const std::string& code, const fs::path& dir,
                       const std::vector<ArchiveInput>& inputs) {
    const std::vector<fs::path> others = OtherProjectFolders(code);
    const auto othersUse = [&](const fs::path& folder) {
        std::error_code ec;
        for (const fs::path& o : others)
            if (fs::equivalent(o, folder, ec)) return true;
        return false;
    };
    if (othersUse(dir)) return;
    std::error_code ec;
    for (const ArchiveInput& in : inputs)
        if (!othersUse(in.source.parent_path())) fs::remove(in.source, ec);
    const fs::path report = ReportFolderOf(dir);
    if (!report.empty()) fs::remove(report, ec); // only when empty
    fs::remove(dir, ec);                         // only when empty; failures ignored
}

} // namespace

std::vector<ArchiveInput> ProjectPackInputs(const fs::path& dir, bool withIndexes,
                                            bool withReport) {
    std::vector<ArchiveInput> inputs;
    for (const fs::path& f : FilesOf(dir))
        if (withIndexes || !IsIndexFile(f)) inputs.push_back({f, f.filename().string()});
    if (withReport) {
        const fs::path report = ReportFolderOf(dir);
        if (!report.empty())
            for (const fs::path& f : FilesOf(report))
                inputs.push_back({f, std::string(kReportFolder) + "/" + f.filename().string()});
    }
    return inputs;
}

bool HoldsPackedArchive(const fs::path& dir) {
    for (const fs::path& f : FilesOf(dir))
        if (EqualsNoCase(f.filename().string(), "VYN4.ZIP")) return true;
    return false;
}

bool CompressRun(PackMode mode, const fs::path& dir, const std::string& defaultName) {
    ResolveFolderLeftovers(dir.string(), RegisteredProjectOf(dir.string()));
    const std::vector<fs::path> before = FilesOf(dir);
    fs::path archive = dir / "VYN4.ZIP";
    fs::path folder = dir.parent_path();
    std::string name = Trim(defaultName) + ".ZIP";
    for (;;) {
        if (mode == PackMode::Copy) {
            auto chosen =
                ChooseWritableFile("압축할 화일명 입력", folder, "압축할 확장자(*.ZIP)|*.ZIP", name,
                                   "압축", ".ZIP", kArchiveNameReserve);
            if (!chosen) return false;
            archive = *chosen;
            std::error_code ec;
            if (fs::equivalent(archive.parent_path(), dir, ec) ||
                EqualsNoCase(archive.parent_path().string(), dir.string())) {
                ShowMessage(MsgKind::Warning,
                            "동일한 프로젝트 경로에는 압축복사를 할 수 없습니다.");
                return false;
            }
            if (fs::exists(archive, ec) &&
                Ask(MsgKind::Question, "화일이 존재합니다. 덮어씌우겠습니까? :" + PathText(archive),
                    MsgButtons::YesNo) != MsgButton::Yes)
                return false;
            // An existing file is replaced only by a whole new archive.
        }
        ArchiveResult r;
        {
            ArchiveGauge gauge("프로젝트를 압축하고 있습니다.");
            r = WriteZipArchive(archive, ProjectPackInputs(dir, false, false), gauge.Callback());
        }
        if (r) break;
        if (mode == PackMode::Copy) {
            // A file of the project that cannot be read, or two that would
            // share a name: named (with the reason); another place for the
            // archive would not help.
            if (r.error == ArchiveError::Open || r.error == ArchiveError::Name) {
                ShowMessage(MsgKind::Error, "압축 화일을 저장할 수 없습니다.\r" + r.message);
                return false;
            }
            // The path and the reason, and the chooser again where it was.
            ShowMessage(MsgKind::Error, "압축 화일을 저장할 수 없습니다.\r" + PathText(archive) +
                                            "\r" + (r.reason.empty() ? r.message : r.reason));
            folder = archive.parent_path();
            name = PathText(archive.filename());
            continue;
        }
        if (r.error == ArchiveError::Space)
            ShowMessage(MsgKind::Error, "Disk의 용량이 부족합니다. 압축복사를 할 수 없습니다.");
        else
            ShowMessage(MsgKind::Error, "프로젝트를 압축/복사하는데 오류가 발생했습니다.\n"
                                        "화일이 사용중이거나 디스켓에 오류가 발생했습니다\n" +
                                            r.message);
        return false;
    }
    if (mode == PackMode::InPlace) {
        // The archive was read back whole: only now the tables go.
        std::error_code ec;
        for (const fs::path& f : before)
            if (UpperAscii(f.filename().string()).find("PROJINFO.INI") == std::string::npos &&
                !EqualsNoCase(f.filename().string(), "VYN4.ZIP"))
                fs::remove(f, ec);
    }
    ShowMessage(MsgKind::Information, mode == PackMode::Copy
                                          ? "프로젝트 압축/복사 작업이 끝났습니다."
                                          : "프로젝트 압축/보관 작업이 끝났습니다.");
    return true;
}

bool UnCompressRun(const fs::path& dir) {
    fs::path archive;
    for (const fs::path& f : FilesOf(dir))
        if (EqualsNoCase(f.filename().string(), "VYN4.ZIP")) archive = f;
    ArchiveResult r;
    {
        ArchiveGauge gauge("프로젝트를 해제하고 있습니다.");
        ExtractOptions options;
        options.progress = gauge.Callback();
        options.owner = ProjectOwnerKey(RegisteredProjectOf(dir.string()));
        r = archive.empty()
                ? ArchiveResult::Failed(ArchiveError::Open, "압축화일이 없습니다: VYN4.ZIP")
                : ExtractArchiveTo(archive, dir, options);
    }
    if (!r) {
        ShowMessage(MsgKind::Error, "프로젝트를 해제하는데 오류가 발생했습니다.\n"
                                    "화일이 사용중이거나 디스켓에 오류가 발생했습니다.\n" +
                                        r.message);
        return false;
    }
    std::error_code ec;
    fs::remove(archive, ec);
    return true;
}

ArchiveResult ExtractProjectArchive(const fs::path& archive, const fs::path& folder,
                                    const std::function<bool(const fs::path&)>& accept) {
    const std::string ext = UpperAscii(archive.extension().string());
    if (ext != ".ZIP" && ext != ".LZH")
        return ArchiveResult::Failed(ArchiveError::Format, "압축화일의 형식이 잘못되었습니다.");
    std::error_code ec;
    fs::create_directories(folder, ec);
    ArchiveGauge gauge("프로젝트를 해제하고 있습니다.");
    ExtractOptions options;
    options.allowedFolders = {kReportFolder};
    options.progress = gauge.Callback();
    options.replaceFiles = true;
    options.accept = accept;
    options.owner = ProjectOwnerKey(RegisteredProjectOf(folder.string()));
    return ExtractArchiveTo(archive, folder, options);
}

void RemoveHalfMadeProject(const fs::path& folder, const std::vector<std::string>& files) {
    std::error_code ec;
    for (const std::string& f : files)
        fs::remove(folder / f, ec);
    fs::remove(folder / kReportFolder, ec); // only when left empty
}

bool ExtractIntoProject(const std::string& archive, const fs::path& folder) {
    const TProjectRunPort& port = CurrentProjectRunPort();
    // The data is judged where it was extracted, before it replaces the
    // folder's files: a folder keeps its project when the archive's cannot
    // be used.
    std::string version;
    const auto usable = [&](const fs::path& staged) {
        version = ProjectDataVersion(staged.string());
        return version == "4" || ((version == "3" || version == "2") && port.convertOld) ||
               (version == "4O" && port.confirm41 && port.convert41);
    };
    ArchiveResult r = ExtractProjectArchive(archive, folder, usable);
    if (r.error == ArchiveError::Refused) {
        if (version == "4O" || version == "3" || version == "2")
            ShowNotReady(version == "4O" ? "4.1버전 프로젝트 변환" : "구버전 프로젝트 변환");
        else
            ShowMessage(MsgKind::Error, "원본데이타 화일인 " + PathText(archive) +
                                            " 이 정상적으로 압축되어있지 않습니다.");
        return false;
    }
    if (!r) {
        ShowMessage(MsgKind::Error, "프로젝트를 해제하는데 오류가 발생했습니다.\n" + r.message);
        return false;
    }
    if (version == "4") return true;
    if (version == "3" || version == "2") {
        if (port.convertOld(version, {}, folder)) return true;
    } else {
        // Right after extraction the project is converted in its own folder.
        const int choice = port.confirm41();
        fs::path target = folder;
        ConvertInPlace = true;
        const bool ok = (choice == 1 || choice == 8) && port.convert41(choice, {}, target);
        ConvertInPlace = false;
        if (ok) return true;
    }
    RemoveHalfMadeProject(folder, r.files);
    return false;
}

fs::path TrashEntryPath(const std::string& code) {
    return TrashDir() / (Trim(code) + ".ZIP");
}

bool DelAll(const std::string& code, const fs::path& dir) {
    // A move cut short is finished (or dropped) first: nothing hidden stays.
    ResolveFolderLeftovers(dir.string(), code);
    std::error_code ec;
    if (fs::create_directories(TrashDir(), ec)) SyncToDisk(TrashDir().parent_path());
    RemoveArchiveLeftovers(TrashDir());
    const std::vector<ArchiveInput> inputs = ProjectPackInputs(dir, true, true);
    if (!inputs.empty()) {
        ArchiveResult r;
        {
            ArchiveGauge gauge("프로젝트를 휴지통에 버리고 있습니다.");
            // Written beside the old entry and renamed over it once read back.
            r = WriteZipArchive(TrashEntryPath(code), inputs, gauge.Callback());
        }
        if (!r) {
            ShowMessage(MsgKind::Error, "프로젝트를 삭제하는데 오류가 발생했습니다.\n" + r.message);
            return false;
        }
    }
    // Only what the entry holds goes; a folder that still holds something
    // (a subfolder, another project's files) stays.
    RemovePackedFiles(code, dir, inputs);
    bool indexFailed = false;
    if (!DeleteRows(code, &indexFailed)) return false;
    // The rows are deleted and committed; a pack that cannot be done now
    // (another user has the table open, said by Pack) leaves them marked for
    // the next one. A pack that failed otherwise is told, and the delete is
    // not said done. After an index file failed (said with the rows gone)
    // no pack is tried: the rows stay marked for the next one.
    if (indexFailed) return true;
    for (TVynTable* t : {&SysProjTable, &SysTreeTable})
        if (!t->Pack() && !t->WorkFault().empty()) {
            ShowMessage(MsgKind::Error,
                        "프로젝트를 삭제하는데 오류가 발생했습니다.\n" + t->WorkFault());
            return false;
        }
    ShowMessage(MsgKind::Information, "프로젝트가 삭제되었습니다.");
    return true;
}

bool DropProjectRows(const std::string& code) {
    return DeleteRows(code);
}

bool DelProjInfo(const std::string& code) {
    bool indexFailed = false;
    if (!DeleteRows(code, &indexFailed)) return false;
    if (!indexFailed) ShowMessage(MsgKind::Information, "프로젝트정보가 삭제되었습니다.");
    return true;
}

bool DelcProj(const fs::path& dir, int kinds) {
    static const std::pair<int, std::vector<const char*>> kTables[] = {
        {KindNae, {"NCODE1.DBF", "NCODE2.DBF"}},
        {KindIl, {"HCODE1.DBF", "HCODE2.DBF"}},
        {KindJung, {"ECODE1.DBF", "ECODE2.DBF"}},
        {KindJa, {"MCODE.DBF"}},
        {KindNo, {"LCODE.DBF"}},
        {KindKyung, {"GCODE.DBF"}},
        {KindSurang, {"QCODE.DBF"}}};
    if (kinds == 0) {
        ShowMessage(MsgKind::Warning,
                    "삭제할 자료를 선택하지 않았습니다. 아무것도 삭제하지 않았습니다.");
        return false;
    }
    for (const auto& [kind, tables] : kTables) {
        if (!(kinds & kind)) continue;
        for (const char* name : tables) {
            TVynTable t;
            const bool opened = t.OpenTable(dir.string(), name, "CDX");
            if (!opened || !t.Zap()) {
                // The file and why: the open's refusal, the table another user
                // has, or the zap that failed.
                const std::string why = !opened              ? TableFaultText(t, t.OpenRefusal())
                                        : !t.WorkFault().empty() ? t.WorkFault()
                                                                 : t.WorkRefusal();
                ShowMessage(MsgKind::Error,
                            std::string("자료를 삭제할 수 없습니다: ") + name + "\r" + why);
                return false;
            }
            t.Close();
        }
    }
    ShowMessage(MsgKind::Information, "프로젝트가 삭제되었습니다.");
    return true;
}

std::vector<TrashEntry> ReadTrashEntries() {
    std::vector<TrashEntry> entries;
    for (const fs::path& f : FilesOf(TrashDir())) {
        const std::string name = f.filename().string();
        if (!EqualsNoCase(f.extension().string(), ".ZIP")) continue;
        TrashEntry e;
        e.code = name.substr(0, name.find('.'));
        std::string when;
        std::error_code ec;
        const auto mtime = fs::last_write_time(f, ec);
        if (!ec) {
            const auto sys = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                mtime - fs::file_time_type::clock::now() + std::chrono::system_clock::now());
            const std::time_t t = std::chrono::system_clock::to_time_t(sys);
            std::tm tm{};
            localtime_r(&t, &tm);
            char buf[32];
            std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
            when = buf;
        }
        e.line = Trim(PadBytes(e.code, 12) + " " + PadBytes(when, 25));
        entries.push_back(std::move(e));
    }
    return entries;
}

bool DeleteTrashEntry(const std::string& code) {
    std::error_code ec;
    if (const std::string fault = ProjectCodeFault(code); !fault.empty()) {
        ShowMessage(MsgKind::Error, "화일을 삭제할 수 없습니다.\r" + fault, "삭제오류");
        return false;
    }
    const fs::path entry = TrashEntryPath(code);
    if (!fs::remove(entry, ec)) {
        ShowMessage(MsgKind::Error,
                    "화일을 삭제할 수 없습니다.\r" +
                        FileAndWriteReason(entry, ec ? ec.value() : ENOENT),
                    "삭제오류");
        return false;
    }
    return true;
}

} // namespace vyn
