#include "projects/projtrans.h"

#include <algorithm>
#include <cmath>

#include "core/catalog.h"
#include "core/catalogcreate.h"
#include "core/codescheme.h"
#include "core/openproject_reg.h"
#include "core/projinifile.h"
#include "core/projservices.h"
#include "core/rowwrite.h"
#include "core/setaside.h"
#include "core/startup.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/filereplace.h"
#include "platform/lockeddir.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"
#include "projects/projcopy.h"
#include "projects/projdir.h"
#include "xbase/area.h"
#include "xbase/table.h"

namespace vyn {

namespace fs = std::filesystem;

bool ConvertInPlace = false;

namespace {

std::vector<std::string>& ErrorLines() {
    static std::vector<std::string> lines;
    return lines;
}

class NoProgress final : public TransferProgress {
public:
    void SetStep(int) override {}
    void Advance(int, const std::string&) override {}
    void CompleteStep() override {}
};

struct TableStep {
    int index;
    const char* title;
    TransferKind kind;
};

// The thirteen tables in the order they are converted.
const TableStep kTables[] = {
    {TblNCode2, "내역서의 목록", TransferKind::Plain},
    {TblNCode1, "내역서의 내역", TransferKind::Detail},
    {TblHCode2, "일위대가의 목록", TransferKind::Plain},
    {TblHCode1, "일위대가의 내역", TransferKind::Detail},
    {TblMCode, "자재", TransferKind::Resource},
    {TblLCode, "노임", TransferKind::Resource},
    {TblECode2, "중기사용료 목록", TransferKind::Plain},
    {TblECode1, "중기사용료 내역", TransferKind::EquipDetail},
    {TblGCode, "경비", TransferKind::Plain},
    {TblQCode, "수량산출", TransferKind::Plain},
    {TblJCode2, "집계장의 목록", TransferKind::Plain},
    {TblJCode1, "집계장의 내역", TransferKind::Plain},
    {TblJlme, "중기산출 기초", TransferKind::Resource},
};

// Files carried unchanged into a new folder.
const char* const kCarried[] = {"SANVAR.DBF", "SANVAR.CDX", "JUNG.DBF", "PROJINFO.INI"};

// Files of `folder` whose name up to the last "." is `base` (any case).
std::vector<fs::path> FilesOfBase(const fs::path& folder, const std::string& base) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        if (!e.is_regular_file(ec)) continue;
        if (UpperAscii(e.path().stem().string()) == UpperAscii(base)) out.push_back(e.path());
    }
    return out;
}

bool SamePath(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

// A lookup table copied into the scratch folder and indexed there, so that
// nothing of the old project or of SYSCOM is written.
bool OpenLookup(xbase::Area& area, const std::string& source, const fs::path& scratch,
                const std::string& name, const std::string& keyField) {
    if (source.empty()) return false;
    const fs::path copy = scratch / name;
    {
        xbase::Table t;
        xbase::OpenMode ro;
        ro.readOnly = true;
        if (!xbase::Done(t.Open(source, ro)) || !xbase::Done(t.CopyFile(copy.string())))
            return false;
    }
    xbase::OpenMode ex;
    ex.exclusive = true;
    if (!xbase::Done(area.Open(copy.string(), ex, xbase::IndexKind::Cdx, false))) return false;
    int order = 0;
    return xbase::Done(area.IndexTag("", "CODE", keyField, "", false, false, order));
}

// False after telling the file and why it could not be written.
bool WriteErrorFile(const fs::path& file, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines)
        text += l + "\r\n";
    int error = 0;
    if (ReplaceFileContents(file, text, &error)) return true;
    ShowMessage(MsgKind::Error, FileWriteFailure("오류 목록", file, error));
    return false;
}

// `why`: the file and the reason of a refused read or write, when known.
void Fail(const char* text, const char* caption, const std::string& why = {}) {
    ShowMessage(MsgKind::Error, why.empty() ? std::string(text) : text + ("\r" + why), caption);
}

} // namespace

// ---- gauges ----

void ProjTransGauges::ResetTotal() {
    TotalPos = 0;
    totalFull = false;
}
void ProjTransGauges::ResetStep() {
    StepPos = 0;
    stepFull = false;
}
void ProjTransGauges::SetTotal(int n) {
    ResetTotal();
    TotalMax = n;
}
void ProjTransGauges::SetStep(int n) {
    ResetStep();
    StepMax = n;
}
void ProjTransGauges::Advance(int n) {
    TotalPos += n;
    StepPos += n;
    if (StepMax > 0)
        while (StepPos > StepMax)
            StepPos -= StepMax;
    stepFull = false;
}
void ProjTransGauges::CompleteStep() {
    if (StepPos < StepMax) TotalPos += StepMax - StepPos;
    stepFull = true;
}
void ProjTransGauges::Finish() {
    stepFull = totalFull = true;
}

namespace {
int Percent(int pos, int max) {
    if (max <= 0) return 0;
    const long v = std::lround(double(pos) / double(max) * 100.0);
    return int(std::clamp(v, 0L, 100L));
}
} // namespace

int ProjTransGauges::TotalPercent() const {
    return totalFull ? 100 : Percent(TotalPos, TotalMax);
}
int ProjTransGauges::StepPercent() const {
    return stepFull ? 100 : Percent(StepPos, StepMax);
}

std::string ProgressLabelText(const std::string& text) {
    return UpperAscii(Trim(text));
}

// ---- target folder ----

std::string ConvertTargetFolder(const fs::path& oldFolder, const std::string& dataRoot) {
    fs::path name = oldFolder.filename();
    if (name.empty()) name = oldFolder.parent_path().filename();
    std::string root = Trim(dataRoot.empty() ? std::string(DefaultDataDir) : dataRoot);
    while (!root.empty() && root.back() == '\\')
        root.pop_back();
    const std::string base = root + "\\" + Utf8ToCp949(name.string()).text;
    std::vector<std::string> locs;
    TVynTable& reg = SysProjTable;
    if (reg.Active()) {
        xbase::Table& t = reg.Data();
        for (uint32_t r = 1; r <= t.PhysicalCount(); ++r)
            if (xbase::Done(t.Go(r)) && !t.Deleted())
                locs.push_back(UpperAscii(Trim(t.GetString("F_LOC"))));
    }
    for (int n = 0;; ++n) {
        const std::string candidate = n == 0 ? base : base + "-" + std::to_string(n);
        const std::string key = UpperAscii(candidate);
        bool taken = std::find(locs.begin(), locs.end(), key) != locs.end();
        if (!taken) {
            const std::string native = NormalizePath(candidate);
            std::error_code ec;
            taken = !native.empty() && fs::exists(native, ec);
        }
        if (!taken) return candidate;
    }
}

const std::vector<std::string>& ConvertErrorList() {
    return ErrorLines();
}

// ---- the conversion ----

bool ConvertProject(fs::path& folder, const ConvertProjectOptions& options) {
    const bool inPlace = ConvertInPlace;
    ConvertInPlace = false;
    ErrorLines().clear();
    NoProgress none;
    TransferProgress& progress = options.progress ? *options.progress : none;
    auto failing = [&](const std::string& step) { return options.failAt && options.failAt(step); };
    std::error_code ec;
    const fs::path old = folder;
    if (!fs::is_directory(old, ec)) {
        Fail("프로젝트 변환에 실패 하였습니다.", "오류");
        return false;
    }
    // A conversion in place killed while it replaced the tables is undone first.
    if (!PutBackSetAside(old, old / kMovedAsideFolder)) {
        Fail("프로젝트 변환에 실패 하였습니다.", "오류", PathText(old / kMovedAsideFolder));
        return false;
    }

    // Where the project goes, and the private folder it is built in.
    std::string targetStored;
    fs::path target, build;
    if (inPlace) {
        target = old;
        build = old / kConvertBuildFolder;
    } else {
        targetStored = ConvertTargetFolder(old, options.dataRoot);
        target = NormalizePath(targetStored);
        if (target.empty()) {
            Fail("프로젝트 변환에 실패 하였습니다.", "오류");
            return false;
        }
        build = ConvertBuildFolderOf(target);
        // What killed conversions into the same folder left goes.
        RemoveLeftConversionBuilds(target.parent_path());
    }
    // What a killed conversion left goes; a live one's stays (and this one
    // fails). The build folder is this run's for its life.
    std::vector<fs::path> created; // folders made for the target, removed on failure
    LockedDir held;
    if (MakeDirPathTracked(build.parent_path(), created)) held = LockedDir::MakeNamedAnew(build);
    if (held.Path().empty()) {
        RemoveEmptyCreated(created);
        Fail("프로젝트 변환에 실패 하였습니다.", "오류");
        return false;
    }
    const fs::path scratch = build / "LOOKUP$";
    fs::create_directories(scratch, ec);
    auto discard = [&]() {
        std::error_code e;
        fs::remove_all(build, e);
        RemoveEmptyCreated(created);
    };

    progress.SetTotal(int(CountProjectRecords(old)) + 650);

    // Lookups: the old resource tables and the facility-code maps.
    bool facility = options.addFacilityCodes;
    xbase::Area oldM, oldL, oldJ, map, mapL;
    progress.SetStep(380);
    progress.Advance(0, "데이터를 임시 폴더로 저장하고 있습니다.");
    const std::string oldDir = old.string();
    OpenLookup(oldM, FindFileNoCase(oldDir, "MCODE.DBF"), scratch, "MCODE.DBF", "F_CODE");
    progress.Advance(10, "데이터를 임시 폴더로 저장하고 있습니다.");
    OpenLookup(oldL, FindFileNoCase(oldDir, "LCODE.DBF"), scratch, "LCODE.DBF", "F_CODE");
    progress.Advance(10, "데이터를 임시 폴더로 저장하고 있습니다.");
    OpenLookup(oldJ, FindFileNoCase(oldDir, "JLME.DBF"), scratch, "JLME.DBF", "F_CODE");
    if (facility) {
        const std::string sys = SyscomDir().string();
        facility = OpenLookup(map, FindFileNoCase(sys, "MAPPING.DBF"), scratch, "MAPPING.DBF",
                              "F_MPSCODE") &&
                   OpenLookup(mapL, FindFileNoCase(sys, "MAPPINGL.DBF"), scratch, "MAPPINGL.DBF",
                              "F_LCODE");
    }
    progress.CompleteStep();
    if (failing(ConvStepLookups)) {
        discard();
        Fail("데이터 변환 중 원인을 알 수 없는 에러가 발생하였습니다.", "변환 에러!");
        return false;
    }

    progress.SetStep(130);
    progress.Advance(0, "파일을 삭제하고 있습니다.");
    progress.CompleteStep();

    progress.SetStep(100);
    progress.Advance(0, "새 파일을 생성하고 있습니다.");
    std::string made;
    if (failing(ConvStepCreate) || !CreateProjectTables(build.string(), FoxDriver, &made)) {
        discard();
        Fail("프로젝트 변환에 실패 하였습니다.", "오류", made);
        return false;
    }
    progress.Advance(100, "새 파일을 생성하고 있습니다.");
    progress.CompleteStep();

    // The transfers.
    std::vector<std::string> errors;
    for (const TableStep& step : kTables) {
        const std::string file = ProjectTableFileName(step.index);
        const std::string src = FindFileNoCase(oldDir, file);
        bool ok = !src.empty();
        std::string why;
        if (ok) {
            xbase::Table source;
            xbase::OpenMode ro;
            ro.readOnly = true;
            xbase::Area dest;
            xbase::OpenMode ex;
            ex.exclusive = true;
            xbase::Status st = source.Open(src, ro);
            if (!xbase::Done(st))
                why = EngineFaultText(source, st);
            else if (st = dest.Open(FindFileNoCase(build.string(), file), ex); !xbase::Done(st))
                why = EngineFaultText(dest.table(), st);
            ok = why.empty();
            if (ok) {
                TransferOptions o;
                o.kind = step.kind;
                o.addFacilityCodes = facility && step.kind != TransferKind::Plain;
                o.mapping = map.IsOpen() ? &map : nullptr;
                o.mappingL = mapL.IsOpen() ? &mapL : nullptr;
                o.oldMCode = oldM.IsOpen() ? &oldM : nullptr;
                o.oldLCode = oldL.IsOpen() ? &oldL : nullptr;
                o.oldJlme = oldJ.IsOpen() ? &oldJ : nullptr;
                o.progress = &progress;
                o.errors = &errors;
                const TransferResult moved =
                    TransferTableRecords(dest.table(), source, step.title, o);
                ok = moved.ok;
                why = moved.fault;
                // The written table synced: a refused write-out fails the step.
                if (ok && (st = dest.Close()) != xbase::Status::Ok) {
                    why = EngineFaultText(dest.table(), st);
                    ok = false;
                }
            }
        }
        if (!ok || failing(std::string(ConvStepTransfer) + ":" + std::to_string(step.index))) {
            discard();
            Fail("데이터 변환 중 원인을 알 수 없는 에러가 발생하였습니다.", "변환 에러!", why);
            return false;
        }
    }
    // Read-only look-ups and their sorted copies in the scratch folder, which
    // goes next: nothing of them is kept.
    for (xbase::Area* a : {&oldM, &oldL, &oldJ, &map, &mapL})
        xbase::Ignore(a->Close());
    fs::remove_all(scratch, ec);

    // Files carried over unchanged (in place they stay where they are).
    progress.SetStep(30);
    bool carried = true;
    if (!inPlace)
        for (const char* name : kCarried) {
            progress.Advance(name == kCarried[0] ? 0 : 10,
                             std::string(name) + "을(를) 복사하고 있습니다.");
            const std::string from = FindFileNoCase(oldDir, name);
            if (!from.empty() && !CopyFileByStream(from, (build / name).string())) carried = false;
        }
    progress.CompleteStep();
    if (!carried || failing(ConvStepCarry)) {
        discard();
        Fail("데이터 변환 중 원인을 알 수 없는 에러가 발생하였습니다.", "변환 에러!");
        return false;
    }

    // Commit: the new tables take their place by rename.
    bool committed = !failing(ConvStepCommit);
    if (committed && !inPlace) {
        // The new folder's entries on the disk before it is named, and its
        // name on the disk before the register points at it; a failed sync
        // takes the name back and fails the conversion.
        committed = SyncPath(build) == 0;
        if (committed) {
            fs::rename(build, target, ec);
            committed = !ec;
        }
        if (committed && SyncPath(target.parent_path()) != 0) {
            fs::rename(target, build, ec);
            committed = false;
        }
    } else if (committed) {
        // The old tables are moved aside first and come back if anything fails
        // (a kill leaves them aside for the next look at the folder).
        std::vector<fs::path> oldFiles, fresh;
        for (const TableStep& step : kTables)
            for (const fs::path& f : FilesOfBase(old, ProjectTableBaseName(step.index)))
                oldFiles.push_back(f);
        for (const auto& e : fs::directory_iterator(build, ec))
            if (e.is_regular_file()) fresh.push_back(e.path());
        committed = !ec && PlaceSet(old, oldFiles, fresh, old / kMovedAsideFolder);
    }
    if (!committed) {
        discard();
        Fail("데이터 변환 중 원인을 알 수 없는 에러가 발생하였습니다.", "변환 에러!");
        return false;
    }
    fs::remove_all(build, ec);

    // The register row follows the project.
    progress.SetStep(10);
    progress.Advance(0, "프로젝트 정보를 업데이트하고 있습니다.");
    if (!inPlace) {
        TVynTable& reg = SysProjTable;
        if (reg.Active()) {
            xbase::Table& t = reg.Data();
            for (uint32_t r = 1; r <= t.PhysicalCount(); ++r) {
                if (!xbase::Done(t.Go(r)) || t.Deleted()) continue;
                const std::string loc = NormalizePath(Trim(t.GetString("F_LOC")));
                if (loc.empty() || !SamePath(loc, old)) continue;
                const std::string code = Trim(t.GetString("F_CODE"));
                RowPuts put;
                put(t.PutString("F_LOC", targetStored));
                if (const xbase::Status s = put.Commit(t); !xbase::Done(s)) {
                    // The project stands converted in its new folder; the
                    // register still names the old one.
                    Fail("프로젝트 정보를 저장할 수 없습니다.", "오류", TableFaultText(reg, s));
                    return false;
                }
                if (const std::string why = ReadProjInfoIni(code, targetStored); !why.empty()) {
                    Fail("프로젝트 정보를 저장할 수 없습니다.", "오류", why);
                    return false;
                }
                break;
            }
        }
    }
    progress.Advance(10, "프로젝트 정보를 업데이트하고 있습니다.");
    progress.CompleteStep();
    progress.Finish();

    ErrorLines() = errors;
    if (!errors.empty()) {
        const fs::path file = target / TransErrorFileName;
        // The conversion stands; a list that cannot be written is told, and
        // no older list is shown in its place.
        if (WriteErrorFile(file, errors) && options.showErrorFile) options.showErrorFile(file);
    }
    folder = target;
    return true;
}

} // namespace vyn
