#include "pricedb/mpsregister.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

#include "core/progress.h"
#include "core/startup.h"
#include "core/sysupgrade.h"
#include "core/transfer.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/arj.h"
#include "platform/cp949.h"
#include "platform/lockeddir.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"
#include "pricedb/fileset.h"
#include "pricedb/mpsprice.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace vyn {

namespace {

constexpr size_t kLocWidth = 60; // F_LOC of MPSINFO
// The private folders a registration builds in (".vynreg-XXXXXX").
constexpr const char* kPrivatePrefix = ".vynreg-";
const char* const kSupplierCaption = "업체정보를 갱신하고 있습니다.(잠시 기다려 주세요.)";

// The shared progress window while the registration needs it; closed on
// every way out.
struct StepWindow {
    bool on = false;
    void Start(int steps, const std::string& caption) { on = ProgressStart(steps, caption); }
    void Step(const std::string& caption) {
        if (on) ProgressStep(1, caption);
    }
    void End() {
        if (on) ProgressEnd();
        on = false;
    }
    ~StepWindow() { End(); }
};

std::string Upper(const std::string& s) {
    return UpperAscii(s);
}

std::optional<fs::path> Find(const fs::path& folder, const std::string& name) {
    std::string f = FindFileNoCase(folder.string(), name);
    if (f.empty()) return std::nullopt;
    return fs::path(f);
}

bool IsNumberText(const std::string& s) {
    if (s.empty()) return false;
    int points = 0;
    for (char c : s) {
        if (c == '.')
            ++points;
        else if (c < '0' || c > '9')
            return false;
    }
    return points <= 1 && s != ".";
}

bool IsUnsigned(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Whether folder a is b or lies below it.
bool Within(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    fs::path ca = fs::weakly_canonical(a, ec), cb = fs::weakly_canonical(b, ec);
    auto ai = ca.begin();
    for (auto bi = cb.begin(); bi != cb.end(); ++bi, ++ai) {
        if (bi->empty()) continue;
        if (ai == ca.end() || *ai != *bi) return false;
    }
    return true;
}
bool Same(const fs::path& a, const fs::path& b) {
    return Within(a, b) && Within(b, a);
}

// A private folder in `folder`, locked by `held` for the run (empty when
// none could be made). The ones a killed run left there go first, unless a
// registration cut short waits for its recovery (its journal names them).
fs::path MakePrivate(const fs::path& folder, LockedDir& held) {
    if (!FileSetsPending(SyscomDir())) RemoveUnheldDirs(folder, kPrivatePrefix);
    held = LockedDir(folder, kPrivatePrefix);
    return held.Path();
}

// Another user holds the table (it cannot be opened alone).
bool HeldElsewhere(const fs::path& dbf) {
    xbase::Table t;
    xbase::OpenMode mode;
    mode.exclusive = true;
    return t.Open(dbf.string(), mode) == xbase::Status::InUse;
}

// The files of a table (DBF, FPT and, when asked, CDX) in a folder.
std::vector<fs::path> TableFiles(const fs::path& folder, const std::string& stem, bool withIndex) {
    std::vector<fs::path> out;
    for (const char* ext : {".DBF", ".FPT", ".CDX"}) {
        if (!withIndex && std::string(ext) == ".CDX") continue;
        if (auto f = Find(folder, stem + ext)) out.push_back(*f);
    }
    return out;
}

// A shared SYSCOM table replaced by a registration.
struct SharedTable {
    const char* stem;
    TVynTable* table;
    std::function<bool()> reopen;
};

std::vector<SharedTable> MaterialShared() {
    return {
        {"MpsUniG", &UnitGroupTable, [] { return OpenUnitGroupTable(); }},
        {"MpsUniA", &UnitConvTable, [] { return OpenUnitConvTable(); }},
        {"MpsClas", &MpsClasTable, [] { return OpenMpsClasTable(); }},
        {"MpsCdmk", &MpsCdmkTable, [] { return OpenMpsCdmkTable(); }},
        {"CmpyRela", &CmpyRelaTable, [] { return OpenCmpyRelaTable() == 0; }},
        {"CmpyInfo", &CmpyInfoTable, [] { return OpenCmpyInfoTable(); }},
    };
}

// Stages a table for SYSCOM: `files` (DBF, FPT) copied into the private
// folder under the names of the shared table; the set replaces the shared
// DBF and FPT and drops its CDX (the opener builds it again).
bool StageTable(TFileSet& set, const fs::path& syscom, const fs::path& priv,
                const std::string& stem, const std::vector<fs::path>& files) {
    std::error_code ec;
    bool hasMemo = false;
    for (const fs::path& f : files) {
        std::string ext = Upper(f.extension().string());
        fs::path dest = Find(syscom, stem + ext).value_or(syscom / (stem + ext));
        fs::path staged = priv / dest.filename();
        if (!fs::exists(staged)) {
            fs::copy_file(f, staged, fs::copy_options::overwrite_existing, ec);
            if (ec) return false;
        }
        set.Replace(dest, staged);
        hasMemo = hasMemo || ext == ".FPT";
    }
    if (auto cdx = Find(syscom, stem + ".CDX")) set.Replace(*cdx, {});
    if (!hasMemo)
        if (auto fpt = Find(syscom, stem + ".FPT")) set.Replace(*fpt, {});
    return true;
}

// Copies a table's DBF and FPT into the private folder under the shared
// names, for building on.
std::optional<fs::path> CopyForBuilding(const fs::path& from, const std::string& stem,
                                        const fs::path& priv, const fs::path& syscom) {
    std::optional<fs::path> dbf;
    std::error_code ec;
    for (const fs::path& f : TableFiles(from, stem, false)) {
        std::string ext = Upper(f.extension().string());
        fs::path dest = Find(syscom, stem + ext).value_or(syscom / (stem + ext));
        fs::path staged = priv / dest.filename();
        fs::copy_file(f, staged, fs::copy_options::overwrite_existing, ec);
        if (ec) return std::nullopt;
        if (ext == ".DBF") dbf = staged;
    }
    return dbf;
}

// The shared relations without the delivered ones (F_SEQ 99 or less), with
// the delivery's appended.
// Shown in a window of its own: (record count + 3) steps.
bool BuildRelations(const fs::path& staged, const fs::path& delivery) {
    xbase::Table t, src;
    xbase::OpenMode ex;
    ex.exclusive = true;
    if (t.Open(staged.string(), ex) != xbase::Status::Ok) return false;
    if (src.Open(delivery.string()) != xbase::Status::Ok) return false;
    int seq = t.FieldIndex("F_SEQ");
    if (seq < 0) return false;
    std::unique_ptr<SmallProgress> window;
    SmallProgressStart(window, int(t.PhysicalCount()) + 3, kSupplierCaption);
    for (uint32_t r = 1; r <= t.PhysicalCount(); ++r) {
        if (t.Go(r) != xbase::Status::Ok) return false;
        if (!t.Deleted() && t.GetDouble(seq) <= 99 && t.Delete() != xbase::Status::Ok) return false;
        SmallProgressStep(window.get(), 1);
    }
    if (!xbase::Done(t.Commit()) || t.Pack() != xbase::Status::Ok) return false;
    SmallProgressStep(window.get(), 1);
    TransferResult r = TransferTableRecords(t, src, "CmpyRela");
    SmallProgressStep(window.get(), 1);
    const bool closed = r.ok && xbase::Done(t.Close());
    SmallProgressStep(window.get(), 1);
    if (window) SmallProgressEnd(window);
    return closed;
}

// The delivery's suppliers merged into the staged shared list by F_CODE.
bool MergeSuppliers(const fs::path& staged, const fs::path& delivery) {
    xbase::Table t, src;
    xbase::OpenMode ex;
    ex.exclusive = true;
    if (t.Open(staged.string(), ex) != xbase::Status::Ok) return false;
    if (src.Open(delivery.string()) != xbase::Status::Ok) return false;
    std::map<std::string, uint32_t> byCode;
    for (uint32_t r = 1; r <= t.PhysicalCount(); ++r)
        if (t.Go(r) == xbase::Status::Ok && !t.Deleted()) byCode[Trim(t.GetString("F_CODE"))] = r;
    static const char* const fields[] = {"F_CONAME", "F_TEL", "F_FAX", "F_OWNER",
                                         "F_ADDR",   "F_ZIP", "F_BIGO"};
    for (uint32_t r = 1; r <= src.PhysicalCount(); ++r) {
        if (src.Go(r) != xbase::Status::Ok || src.Deleted()) continue;
        std::string code = Trim(src.GetString("F_CODE"));
        if (auto it = byCode.find(code); it != byCode.end()) {
            if (t.Go(it->second) != xbase::Status::Ok) return false;
        } else {
            if (t.Append() != xbase::Status::Ok) return false;
            xbase::Ignore(t.PutString("F_CODE", code)); // answered at the Commit
            byCode[code] = t.RecNo();
        }
        for (const char* f : fields)
            if (t.FieldIndex(f) >= 0 && src.FieldIndex(f) >= 0)
                xbase::Ignore(t.PutString(f, TrimRight(src.GetString(f)))); // at the Commit
        if (!xbase::Done(t.Commit())) return false;
    }
    return xbase::Done(t.Close());
}

// Whether MPSINFO (the file) has a row of the base month.
bool MpsInfoHasBase(const std::string& base) {
    std::string path = FindFileNoCase(ProgramDir().string(), "MPSINFO.DBF");
    if (path.empty()) return false;
    xbase::Table t;
    if (t.Open(path) != xbase::Status::Ok) return false;
    for (uint32_t r = 1; r <= t.PhysicalCount(); ++r)
        if (t.Go(r) == xbase::Status::Ok && !t.Deleted() && Trim(t.GetString("F_BASED")) == base)
            return true;
    return false;
}

bool EnsureMpsInfo() {
    return MpsInfoTable.Active() || (OpenMpsInfoTable() && EnsureTableOpen(MpsInfoTable));
}

bool BaseRegistered(const std::string& base6) {
    if (!EnsureMpsInfo() || !MpsInfoTable.SetOrder(1)) return false;
    std::string key = base6;
    key.resize(6, ' ');
    return MpsInfoTable.Engine().SeekExact(key);
}

// The folders of every registration, resolved.
std::vector<fs::path> RegisteredFolders() {
    std::vector<fs::path> out;
    if (!EnsureMpsInfo()) return out;
    xbase::Table& t = MpsInfoTable.Data();
    for (uint32_t r = 1; r <= t.PhysicalCount(); ++r) {
        if (t.Go(r) != xbase::Status::Ok || t.Deleted()) continue;
        std::string loc = Trim(t.GetString("F_LOC"));
        if (loc.empty()) continue;
        if (PathResult p = ResolveStoredPath(loc)) out.push_back(p.path);
    }
    return out;
}

void Warn(const std::string& text) {
    ShowMessage(MsgKind::Warning, text);
}
void Fail(const std::string& text) {
    ShowMessage(MsgKind::Error, text);
}

// `text`, then the file of the set that could not be placed and why.
void FailPlacing(const std::string& text, const TFileSet& set) {
    Fail(text + "\r" + FileAndWriteReason(set.FailedPath(), set.Error()));
}

// Closes the shared tables a commit replaces; false (put back as they were,
// with a message) when another user holds one.
bool TakeShared(const std::vector<SharedTable>& tables) {
    std::vector<bool> wasOpen;
    for (const auto& s : tables) {
        wasOpen.push_back(s.table->Active());
        s.table->Close();
    }
    for (const auto& s : tables)
        if (auto dbf = Find(SyscomDir(), std::string(s.stem) + ".DBF");
            dbf && HeldElsewhere(*dbf)) {
            for (size_t i = 0; i < tables.size(); ++i)
                if (wasOpen[i])
                    tables[i].table->OpenTable(tables[i].table->DatabaseName(),
                                               tables[i].table->TableName(), "CDX");
            Fail(PathText(*dbf) + "를 다른 사용자가 사용하고 있습니다.");
            return false;
        }
    return true;
}

// The replaced tables through their openers (which build a missing index),
// then open, so their readers see the new rows at once.
void ReopenShared(const std::vector<SharedTable>& tables) {
    for (const auto& s : tables)
        if (Find(SyscomDir(), std::string(s.stem) + ".DBF") && s.reopen() && !s.table->Active())
            s.table->OpenTable(s.table->DatabaseName(), s.table->TableName(), "CDX");
}

} // namespace

std::optional<std::string> TRegisterPort::TargetFolder(const std::string& proposed) {
    return AskText("자재DB를 저장할 디렉토리를 입력하십시오.", "", proposed);
}

std::optional<fs::path> TRegisterPort::NextVolume(const std::string& volumeName, int disk,
                                                  const fs::path& folder) {
    auto text = AskText("자재DB DISK " + std::to_string(disk) + "번을 넣으십시오.", volumeName,
                        PathText(folder));
    if (!text) return std::nullopt;
    if (PathResult p = ResolveStoredPath(Trim(*text))) return p.path;
    return PathFromText(Trim(*text));
}

bool TRegisterPort::ReplaceDatabase(const std::string& folderText) {
    return Ask(MsgKind::Question,
               folderText + "에 등록되지 않은 자재DB가 있습니다.\r바꾸어 설치하시겠습니까?",
               MsgButtons::YesNo, MsgButton::No) == MsgButton::Yes;
}

std::string MpsMonthOfFile(const std::string& name) {
    if (name.size() == 11 && name.compare(0, 3, "MPS") == 0 && name.compare(7, 4, ".MEM") == 0)
        return name.substr(3, 4);
    return "";
}

std::string Get2000(const std::string& yymm) {
    if (yymm.size() != 4 || !IsUnsigned(yymm)) return yymm;
    return (std::atoi(yymm.substr(0, 2).c_str()) < 91 ? "20" : "19") + yymm;
}

bool WriteBidMem(const std::string& file, const TBidMemValues& v) {
    return WriteMemFile(file, {
                                  {"XM_ADPAS", 'N', "", v.adpas},
                                  {"XM_BASED", 'C', v.based, 0},
                                  {"XM_CODE", 'C', v.code, 0},
                                  {"XM_CURPRJ", 'N', "", v.curPrj},
                                  {"XM_DES", 'C', v.des, 0},
                                  {"XM_KIND", 'C', v.kind, 0},
                                  {"XM_LOC", 'C', v.loc, 0},
                                  {"XM_NO", 'N', "", v.no},
                                  {"XM_NOMA", 'N', "", v.noma},
                                  {"XM_NOMOK", 'N', "", v.nomok},
                                  {"XM_USERID", 'C', v.userId, 0},
                              });
}

bool RegisterMaterialDb(const fs::path& chosen, TRegisterPort& port,
                        const TRegisterOptions& options) {
    const std::string name = Upper(chosen.filename().string());
    const fs::path folder = chosen.parent_path();
    const std::string folderText = PathText(folder);
    std::string base, yymm = MpsMonthOfFile(name);
    std::optional<fs::path> archive;
    auto xmInfo = Find(folder, "XM_INFO.MEM");
    auto cost = Find(folder, "MPSCOST.DBF");

    // ---- checks: nothing is written before they all passed ----
    if (name == "MPSCOST.DBF") {
        if (!xmInfo) {
            Warn(folderText + "\\XM_INFO.MEM 화일이 없습니다.");
            return false;
        }
        base = ReadMemFileVar(xmInfo->string(), "XM_BASED");
    } else if (!yymm.empty()) {
        archive = Find(folder, "MPS" + yymm + ".ARJ");
        if (archive && !(cost && xmInfo)) {
            base = yymm;
        } else if (!cost) {
            Warn(folderText + "\\MPSCOST.DBF 화일이 없습니다.");
            return false;
        } else {
            archive.reset();
            base = ReadMemFileVar((xmInfo ? *xmInfo : chosen).string(), "XM_BASED");
        }
    } else {
        Warn("관련 화일이 없습니다.");
        return false;
    }
    if (!IsNumberText(base)) {
        Warn("자재DB화일이 없습니다.");
        return false;
    }
    std::string base6 = Get2000(base);
    if (BaseRegistered(base6)) {
        Warn("동일한 DB가 존재합니다.");
        return false;
    }

    // ---- the database folder: in place, or installed from the archive ----
    fs::path dbFolder = folder;
    std::string storedLoc;
    std::vector<fs::path> createdFolders;
    auto removeCreated = [&] {
        std::error_code ec;
        for (auto it = createdFolders.rbegin(); it != createdFolders.rend(); ++it)
            fs::remove(*it, ec); // only when empty
    };
    fs::path source = folder; // where the delivered files are read
    fs::path dbStage;         // private folder inside the database folder
    LockedDir dbStageHeld;
    TFileSet set(SyscomDir(), base6);

    if (archive) {
        auto text = port.TargetFolder("C:\\MPSDATA\\" + yymm);
        if (!text) return false;
        PathResult target = ResolveStoredPath(Trim(*text));
        if (!target) {
            Fail(target.error);
            return false;
        }
        std::optional<std::string> stored = ToStoredPath(target.path);
        if (!stored) {
            Warn(PathText(target.path) + "에는 자재DB를 설치할 수 없습니다.");
            return false;
        }
        if (stored->size() > kLocWidth) {
            Warn("자재DB 위치는 " + std::to_string(kLocWidth) + "자를 넘을 수 없습니다.");
            return false;
        }
        bool refused = Same(target.path, ProgramDir()) || Within(target.path, SyscomDir()) ||
                       Within(target.path, WorkDir());
        for (const fs::path& reg : RegisteredFolders())
            refused = refused || Same(target.path, reg);
        if (refused) {
            Warn(PathText(target.path) + "에는 자재DB를 설치할 수 없습니다.");
            return false;
        }
        std::error_code ec;
        for (fs::path p = target.path; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
            createdFolders.insert(createdFolders.begin(), p);
            if (p == p.parent_path()) break;
        }
        fs::create_directories(target.path, ec);
        if (ec || !fs::is_directory(target.path, ec)) {
            removeCreated();
            Fail("경로를 만들 수 없습니다.");
            return false;
        }
        if (Find(target.path, "MPSCOST.DBF") && !port.ReplaceDatabase(PathText(target.path))) {
            removeCreated();
            return false;
        }
        dbFolder = target.path;
        storedLoc = *stored;
        dbStage = MakePrivate(dbFolder, dbStageHeld);
        if (dbStage.empty()) {
            removeCreated();
            Fail("경로를 만들 수 없습니다.");
            return false;
        }
        set.AddStagingFolder(dbStage);

        arj::ArjOptions opt;
        bool progress = ProgressStart(25, "자재 DB화일을 해제하고 있습니다.");
        int shown = 0;
        opt.nextVolume = [&](const std::string& vol, int disk, const fs::path& in) {
            if (progress) ProgressEnd();
            auto next = port.NextVolume(vol, disk, in);
            progress = ProgressStart(25, "자재 DB화일을 해제하고 있습니다.");
            if (progress && shown > 0) ProgressStep(shown);
            return next;
        };
        // One step for every quarter of a file's bytes written.
        std::string member;
        int quarters = 0;
        opt.progress = [&](const std::string& name, uint64_t done, uint64_t size) {
            if (name != member || done == 0) {
                member = name;
                quarters = 0;
            }
            const int reached = size == 0 ? 4 : int(std::min<uint64_t>(done * 4 / size, 4));
            for (; quarters < reached; ++quarters)
                if (progress && shown < 25) {
                    ProgressStep(1);
                    ++shown;
                }
            return !CancelRequested;
        };
        arj::ArjResult r = arj::ExtractArj(*archive, dbStage, opt);
        if (progress) ProgressEnd();
        if (!r) {
            set.Undo();
            removeCreated();
            Fail(r.message);
            return false;
        }
        source = dbStage;
        if (!Find(source, "MPSCOST.DBF")) {
            set.Undo();
            removeCreated();
            Warn("자재DB화일이 없습니다.");
            return false;
        }
    } else {
        std::optional<std::string> stored = ToStoredPath(folder);
        if (!stored) {
            Warn(folderText + "에 있는 자재DB는 등록할 수 없습니다.");
            return false;
        }
        if (stored->size() > kLocWidth) {
            Warn("자재DB 위치는 " + std::to_string(kLocWidth) + "자를 넘을 수 없습니다.");
            return false;
        }
        storedLoc = *stored;
    }
    StepWindow steps;
    auto failAll = [&](const std::string& text, bool error) {
        steps.End();
        set.Undo();
        removeCreated();
        if (error)
            Fail(text);
        else
            Warn(text);
        return false;
    };

    // ---- the information file ----
    std::string infoFile;
    fs::path stagedInfo;
    if (auto x = Find(source, "XM_INFO.MEM")) {
        infoFile = x->string();
    } else {
        std::optional<fs::path> mem = Find(source, "MPS" + yymm + ".MEM");
        if (!mem && !yymm.empty() && fs::exists(chosen)) mem = chosen;
        if (!mem) return failAll("자재DB 정보화일(XM_INFO.MEM)를 만들 수 없습니다.", true);
        auto var = [&](const char* v) { return ReadMemFileVar(mem->string(), v); };
        TBidMemValues b;
        b.adpas = 0;
        b.based = var("XM_BASED");
        b.code = var("XM_CODE");
        b.curPrj = 1;
        b.des = var("XM_DES");
        b.kind = var("XM_KIND");
        b.loc = storedLoc;
        b.no = std::atof(var("XM_N0").c_str());
        b.noma = std::atof(var("XM_NOMA").c_str());
        b.nomok = std::atof(var("XM_NOMOK").c_str());
        b.userId = var("XM_USERID");
        if (dbStage.empty()) {
            dbStage = MakePrivate(dbFolder, dbStageHeld);
            if (dbStage.empty())
                return failAll("자재DB 정보화일(XM_INFO.MEM)를 만들 수 없습니다.", true);
            set.AddStagingFolder(dbStage);
        }
        stagedInfo = dbStage / "XM_INFO.MEM";
        if (b.based.empty() || !WriteBidMem(stagedInfo.string(), b))
            return failAll("자재DB 정보화일(XM_INFO.MEM)를 만들 수 없습니다.", true);
        infoFile = stagedInfo.string();
    }
    std::string infoBase = ReadMemFileVar(infoFile, "XM_BASED");
    if (infoBase.empty()) return failAll("자재DB 정보화일(XM_INFO.MEM)를 만들 수 없습니다.", true);
    base6 = Get2000(infoBase);
    if (!IsNumberText(base6)) return failAll("자재DB화일이 없습니다.", false);
    if (BaseRegistered(base6)) return failAll("동일한 DB가 존재합니다.", false);
    // The register row's values (the file moves at the commit).
    const std::string rowCode = ReadMemFileVar(infoFile, "XM_CODE"),
                      rowDes = ReadMemFileVar(infoFile, "XM_DES"),
                      rowNomok = ReadMemFileVar(infoFile, "XM_NOMOK"),
                      rowNoma = ReadMemFileVar(infoFile, "XM_NOMA");

    // ---- the database folder's files ----
    static const char* const dropped[] = {"MPSCMPY", "MPSCDMK", "MpsUniG",  "MpsUniA",
                                          "MpsClas", "MpsCdmk", "CmpyRela", "CmpyInfo"};
    auto isDropped = [&](const std::string& file) {
        std::string stem = Upper(fs::path(file).stem().string());
        if (!yymm.empty() && Upper(file) == "MPS" + yymm + ".MEM") return true;
        if (Upper(file) == "MPS" + base6.substr(2, 4) + ".MEM") return true;
        for (const char* d : dropped)
            if (stem == Upper(d)) return true;
        return false;
    };
    // The files a database folder holds; anything else an archive brings is
    // left out and listed once the registration stands.
    static const char* const kept[] = {"MPSCOST.DBF", "MPSCOST.CDX", "MPSCOST.FPT", "XM_INFO.MEM",
                                       "EGAPSPM.FCE"};
    auto isKept = [&](const std::string& file) {
        for (const char* k : kept)
            if (Upper(file) == k) return true;
        return false;
    };
    std::vector<std::string> leftOut;
    std::error_code ec;
    if (archive) {
        for (auto it = fs::directory_iterator(dbStage, ec); !ec && it != fs::directory_iterator();
             it.increment(ec)) {
            std::string file = it->path().filename().string();
            if (!it->is_regular_file(ec) || isDropped(file)) continue;
            if (!isKept(file)) {
                leftOut.push_back(file);
                continue;
            }
            fs::path dest = Find(dbFolder, file).value_or(dbFolder / file);
            set.Replace(dest, it->path());
        }
    } else {
        if (!stagedInfo.empty()) set.Replace(dbFolder / "XM_INFO.MEM", stagedInfo);
        for (auto it = fs::directory_iterator(dbFolder, ec); !ec && it != fs::directory_iterator();
             it.increment(ec)) {
            std::string file = it->path().filename().string();
            if (it->is_regular_file(ec) && isDropped(file)) set.Replace(it->path(), {});
        }
        // The delivery's shared tables are read before they go.
    }

    // ---- the shared tables, built privately ----
    const fs::path syscom = SyscomDir();
    LockedDir privHeld;
    fs::path priv = MakePrivate(syscom, privHeld);
    if (priv.empty()) return failAll("기타 정보를 갱신할 수 없습니다.", true);
    set.AddStagingFolder(priv);
    std::vector<SharedTable> replaced;
    bool ok = true;
    steps.Start(5, "기타 정보를 갱신하고 있습니다.");
    for (const SharedTable& s : MaterialShared()) {
        std::string stem = s.stem;
        if (stem == "CmpyRela")
            steps.Step(kSupplierCaption);
        else if (stem != "CmpyInfo")
            steps.Step(stem + ".DBF 파일을 갱신하고 있습니다.");
        auto delivered = Find(source, stem + ".DBF");
        if (!delivered) continue;
        if (stem == "CmpyInfo" && Find(syscom, "CmpyRela.DBF") && Find(syscom, "CmpyInfo.DBF")) {
            auto staged = CopyForBuilding(syscom, stem, priv, syscom);
            ok = staged && MergeSuppliers(*staged, *delivered) &&
                 StageTable(set, syscom, priv, stem, TableFiles(priv, stem, false));
        } else if (stem == "CmpyRela" && Find(syscom, "CmpyRela.DBF")) {
            auto staged = CopyForBuilding(syscom, stem, priv, syscom);
            ok = staged && BuildRelations(*staged, *delivered) &&
                 StageTable(set, syscom, priv, stem, TableFiles(priv, stem, false));
        } else {
            ok = StageTable(set, syscom, priv, stem, TableFiles(source, stem, false));
        }
        if (!ok) break;
        replaced.push_back(s);
    }
    if (!ok) return failAll("기타 정보를 갱신할 수 없습니다.", true);

    // ---- commit ----
    if (!TakeShared(replaced)) {
        steps.End();
        set.Undo();
        removeCreated();
        return false;
    }
    bool placed = set.Place(options.commitHook);
    steps.End();
    if (!placed) {
        if (set.Abandoned()) return false; // stopped as a crash would
        removeCreated();
        ReopenShared(replaced);
        FailPlacing("자재DB를 등록하지 못했습니다.", set);
        return false;
    }
    if (options.commitHook && !options.commitHook(set.Moves() + 1)) {
        set.Abandon();
        return false;
    }
    bool posted = EnsureMpsInfo() && MpsInfoTable.Data().Append() == xbase::Status::Ok;
    if (posted) {
        xbase::Table& reg = MpsInfoTable.Data();
        // The puts are answered at the Commit.
        xbase::Ignore(reg.PutString("F_CODE", rowCode));
        xbase::Ignore(reg.PutString("F_DES", rowDes));
        xbase::Ignore(reg.PutString("F_LOC", storedLoc));
        xbase::Ignore(reg.PutDouble("F_NOMOK", double(std::atoll(rowNomok.c_str()))));
        xbase::Ignore(reg.PutDouble("F_NOMA", double(std::atoll(rowNoma.c_str()))));
        xbase::Ignore(reg.PutString("F_BASED", base6));
        posted = xbase::Done(reg.Commit());
        if (!posted) reg.Discard();
    }
    if (!posted) {
        set.Undo();
        removeCreated();
        ReopenShared(replaced);
        FailPlacing("자재DB를 등록하지 못했습니다.", set);
        return false;
    }
    if (options.commitHook && !options.commitHook(set.Moves() + 2)) {
        set.Abandon();
        return false;
    }
    set.Finish();
    ReopenShared(replaced);
    if (!leftOut.empty()) {
        std::sort(leftOut.begin(), leftOut.end());
        std::string list;
        for (const std::string& f : leftOut)
            list += "\r" + f;
        ShowMessage(MsgKind::Information, "자재DB의 화일이 아니어서 설치하지 않은 화일:" + list);
    }
    return true;
}

bool DeleteMaterialDbRegistration(bool withFiles) {
    if (!EnsureMpsInfo()) return false;
    xbase::Table& t = MpsInfoTable.Data();
    if (t.Eof() || t.Count() == 0) {
        Warn("데이타가 없습니다.");
        return false;
    }
    std::string loc = Trim(t.GetString("F_LOC"));
    if (t.Delete() != xbase::Status::Ok || !xbase::Done(t.Commit())) return false;
    if (!withFiles || loc.empty()) return true;
    PathResult p = ResolveStoredPath(loc);
    if (!p || !Find(p.path, "MPSCOST.DBF")) return true;
    std::error_code ec;
    for (const char* f : {"MPSCOST.DBF", "XM_INFO.MEM", "MPSCOST.CDX", "EGAPSPM.FCE"})
        if (auto file = Find(p.path, f)) fs::remove(*file, ec);
    return true;
}

bool RegisterLabourDb(const fs::path& chosen, TRegisterPort& port,
                      const TRegisterOptions& options) {
    const std::string name = Upper(chosen.filename().string());
    fs::path source = chosen.parent_path();
    std::string yymm;
    bool fromArchive = false;
    if (name.size() == 11 && name.compare(0, 3, "LDB") == 0 && name.compare(7, 4, ".ARJ") == 0) {
        yymm = name.substr(3, 4);
        fromArchive = true;
    } else if (name.size() == 12 && name.compare(4, 8, "COST.DBF") == 0) {
        yymm = name.substr(0, 4);
    } else {
        Warn("원하는 화일이 아닙니다.");
        return false;
    }
    if (!IsUnsigned(yymm)) {
        Warn("노임DB화일이 없습니다.");
        return false;
    }
    const fs::path syscom = SyscomDir();
    TFileSet set(syscom, "LDB" + yymm);
    LockedDir privHeld;
    fs::path priv = MakePrivate(syscom, privHeld);
    if (priv.empty()) {
        Fail("노임DB화일을 복사할 수 없습니다.");
        return false;
    }
    set.AddStagingFolder(priv);
    if (fromArchive) {
        fs::path unpacked = priv / "arj";
        std::error_code ec;
        fs::create_directory(unpacked, ec);
        arj::ArjOptions opt;
        bool progress = ProgressStart(10, "노임 DB화일을 해제하고 있습니다.");
        opt.nextVolume = [&](const std::string& vol, int disk, const fs::path& in) {
            return port.NextVolume(vol, disk, in);
        };
        opt.progress = [&](const std::string&, uint64_t done, uint64_t size) {
            if (progress && done == size) ProgressStep(1);
            return !CancelRequested;
        };
        arj::ArjResult r = arj::ExtractArj(chosen, unpacked, opt);
        if (progress) ProgressEnd();
        if (!r) {
            Fail(r.message);
            return false;
        }
        source = unpacked;
    }
    // Both tables of the pair, readable, before anything is replaced.
    auto costFile = Find(source, yymm + "COST.DBF");
    auto infoFile = Find(source, yymm + "INFO.DBF");
    auto copyFail = [&](const std::optional<fs::path>& from, const char* to) {
        Fail(PathText(from ? *from
                           : source / (yymm + (std::string(to) == "LDBCOST.DBF" ? "COST.DBF"
                                                                                : "INFO.DBF"))) +
             "를 " + PathText(syscom / to) + "로 복사하는데 실패했습니다.");
        return false;
    };
    for (auto [file, to] :
         {std::pair{costFile, "LDBCOST.DBF"}, std::pair{infoFile, "LDBCINFO.DBF"}}) {
        xbase::Table t;
        if (!file || t.Open(file->string()) != xbase::Status::Ok) return copyFail(file, to);
    }
    // Copied beside the shared tables, the price codes widened.
    std::error_code ec;
    fs::path costStaged =
        priv / Find(syscom, "LDBCOST.DBF").value_or(syscom / "LdbCost.DBF").filename();
    fs::path infoStaged =
        priv / Find(syscom, "LDBCINFO.DBF").value_or(syscom / "LdbcInfo.DBF").filename();
    fs::copy_file(*costFile, costStaged, ec);
    if (ec) return copyFail(costFile, "LDBCOST.DBF");
    fs::copy_file(*infoFile, infoStaged, ec);
    if (ec) return copyFail(infoFile, "LDBCINFO.DBF");
    for (auto [from, staged] :
         {std::pair{*costFile, costStaged}, std::pair{*infoFile, infoStaged}}) {
        if (auto fpt = Find(from.parent_path(), from.stem().string() + ".FPT")) {
            fs::copy_file(*fpt, staged.parent_path() / (staged.stem().string() + ".FPT"), ec);
            if (ec) return copyFail(from, "LDBCOST.DBF");
        }
    }
    if (HasOldCodeWidth(priv.string(), costStaged.filename().string()) &&
        WidenCodeFields(priv.string(), costStaged.filename().string(), {"F_CODE"}) != UpgradeDone)
        return copyFail(costFile, "LDBCOST.DBF");
    {
        TVynTable cost;
        cost.SetExclusive(true);
        if (!cost.OpenTable(priv.string(), costStaged.filename().string(), "CDX") ||
            CreateIndexTag(cost, "CODE", "F_CODE") <= 0)
            return copyFail(costFile, "LDBCOST.DBF");
    }
    std::string costStem = costStaged.stem().string(), infoStem = infoStaged.stem().string();
    if (!StageTable(set, syscom, priv, costStem, TableFiles(priv, costStem, false)) ||
        !StageTable(set, syscom, priv, infoStem, TableFiles(priv, infoStem, false)))
        return copyFail(costFile, "LDBCOST.DBF");
    // The index built for the prices goes with them.
    if (auto cdx = Find(priv, costStem + ".CDX")) set.Replace(syscom / (costStem + ".CDX"), *cdx);

    std::vector<SharedTable> tables = {
        {"LdbCost", &LdbCostTable, [] { return OpenLdbCostTable() == 0; }},
        {"LdbcInfo", &LdbcInfoTable, [] { return OpenLdbcInfoTable(); }},
    };
    if (!TakeShared(tables)) return false;
    if (!set.Place(options.commitHook)) {
        if (set.Abandoned()) return false; // stopped as a crash would
        ReopenShared(tables);
        FailPlacing("노임DB를 등록하지 못했습니다.", set);
        return false;
    }
    set.Finish();
    ReopenShared(tables);
    return true;
}

int RecoverPriceDbRegistrations() {
    return RecoverFileSets(SyscomDir(), [](const std::string& note) {
        // A labour pair stands whole once every move was made.
        if (note.rfind("LDB", 0) == 0) return false;
        return MpsInfoHasBase(note);
    });
}

} // namespace vyn
