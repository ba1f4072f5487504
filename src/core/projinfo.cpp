/*
 * Keeps the open projects in a fixed row of slot objects and holds that row free of gaps while
 * projects open, fail and close. SetProject drives the flow: it checks the slot, lets the
 * installed opener fill the slot object, then either extends the open range or clears the slot and
 * closes the gap. OpenProjectCount is shared by the slot and INI functions, so it must be right
 * before the INI is written. ReadSysProjIni needs the slots created first.
 */
#include "core/projinfo.h"

#include <array>

#include <filesystem>
#include <system_error>

#include "core/progress.h"
#include "core/utils.h"
#include "core/wholerun.h"
#include "platform/cp949.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"
#include "xbase/area.h"

namespace vyn {

namespace fs = std::filesystem;

int OpenProjectCount = 0;
bool StartingUp = false;

namespace {

const char kIniSection[] = "SYSPROJ";
const char kIniFile[] = "SYSPROJ.INI";

// Slot objects at positions 1..7 (0 unused).
std::array<std::unique_ptr<TProjInfo>, ProjSlotCount + 1> gSlots;

// A local static is built on first use, so a hook can be installed during static initialisation.
// It starts as an empty function, which SetProject tests before calling.
ProjectOpener& Opener() {
    static ProjectOpener opener;
    return opener;
}

SelectionListsReset& ListsReset() {
    static SelectionListsReset reset;
    return reset;
}

std::string Key(const std::string& code) {
    return UpperAscii(Trim(code));
}

} // namespace

// Takes the first tag of the same definition that Open gets its tags from; a table without
// definition or tags falls back to the code alone.
std::string ProjectTableKey(int tableIndex) {
    const TableDef* def = ProjectTableDefinition(tableIndex);
    return def && !def->tags.empty() ? def->tags.front().key : "F_CODE";
}

TProjInfo::TProjInfo() {
    for (int i = 0; i < ProjTableCount; ++i)
        Tables[size_t(i)].SetTableName(ProjectTableFileName(i));
}

TProjInfo::~TProjInfo() {
    Open(false);
}

// Closes and names all tables, opens each one, then takes back an interrupted run; an exception is
// answered as false. Active is set before the attempt, so after a failure the return value counts,
// not Active.
bool TProjInfo::Open(bool active) {
    Active = active;
    if (!active) {
        for (TVynTable& t : Tables)
            t.Close();
        return true;
    }
    try {
        for (int i = 0; i < ProjTableCount; ++i) {
            TVynTable& t = Tables[size_t(i)];
            // All tables are closed before the first is opened, so those behind a failing one are
            // closed too. ForeignJournalText relies on this to find the failing table as the first
            // inactive one.
            t.Close();
            t.SetTableName(ProjectTableFileName(i));
            t.SetDatabaseName(ProjPath);
        }
        // The folder is listed once for the look-ups of all its tables; each
        // gets the tags of its definition its CDX lacks.
        const FolderListing listed = ListFolder(ProjPath);
        for (int i = 0; i < ProjTableCount; ++i) {
            TVynTable& t = Tables[size_t(i)];
            const std::string file = t.TableName();
            if (!OpenWithTags(t, ProjPath, file, ProjectTableDefinition(i)->tags, &listed))
                return false;
            t.SetOrder(1);
        }
        // A run over several tables that stopped between their releases
        // is taken back whole (see WholeRun).
        std::vector<TVynTable*> all;
        for (TVynTable& t : Tables)
            all.push_back(&t);
        std::string failed;
        if (!TakeBackRun(all, ProjPath, &failed)) {
            ShowMessage(MsgKind::Error, PathText(std::filesystem::path(failed)) + "\r" +
                                            xbase::StatusText(xbase::Status::IoError));
            return false;
        }
    } catch (...) {
        return false;
    }
    return true;
}

std::string ForeignJournalText(const TProjInfo& p) {
    for (const TVynTable& t : p.Tables)
        if (!t.Active()) return ForeignJournalText(t); // the table Open stopped at
    return {};
}

void TProjInfo::SetProjPath(const std::string& given) {
    // A folder enters the slot here, and only here it is made absolute: the
    // tables and every file looked up beside them later (the settings
    // tables of a calculation) are then found in the same folder whatever
    // the working directory is by then.
    std::string folder = given;
    std::error_code ec;
    if (!folder.empty() && std::filesystem::path(folder).is_relative())
        if (const auto absolute = std::filesystem::absolute(folder, ec); !ec)
            folder = absolute.lexically_normal().string();
    // "/data/p1//" becomes "/data/p1", while the size test keeps the root "/" whole.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    ProjPath = folder;
    for (TVynTable& t : Tables) {
        // The order is read before Close and set again after reopening, so the sort order survives
        // the move. Closed tables stay closed.
        if (t.Active()) {
            int order = t.IndexOrd();
            t.Close();
            t.SetDatabaseName(folder);
            if (t.OpenTable(folder, t.TableName(), "CDX")) t.SetOrder(order);
        } else {
            t.SetDatabaseName(folder);
        }
    }
}

bool TProjInfo::Reindex(int tableIndex) {
    if (tableIndex >= 0 && tableIndex < ProjTableCount) return ReindexTable(tableIndex).empty();
    if (tableIndex != TblAll) return false;
    bool ok = true;
    // ReindexTable stands left of && so that it runs even when ok is already false; the other way
    // round, one failure would skip all tables after it.
    for (int i : {0, 1, 2, 3, 4, 5, 10, 11, 6, 7, 8, 9, 12})
        ok = ReindexTable(i).empty() && ok;
    return ok;
}

// Closes the shared table, opens it alone through the engine, rebuilds the tag, packs, closes, and
// reopens it if it was open. A failed rebuild or pack does not stop the closing and reopening; the
// record position is not restored.
std::string TProjInfo::ReindexTable(int tableIndex) {
    if (tableIndex < 0 || tableIndex >= ProjTableCount)
        return PathText(std::filesystem::path(ProjPath)) + "\r" +
               xbase::StatusText(xbase::Status::BadArgument);
    std::string fault;
    TVynTable& t = Tables[size_t(tableIndex)];
    std::string dbf;
    // The first failure is the one told, with the file it came from.
    const auto noted = [&](xbase::Status s) {
        if (!xbase::Done(s) && fault.empty()) fault = AreaFaultText(t.Engine(), dbf, s);
        return xbase::Done(s);
    };
    try {
        const bool wasOpen = t.Active();
        const int order = wasOpen ? t.IndexOrd() : 1;
        std::string folder = t.DatabaseName().empty() ? ProjPath : t.DatabaseName();
        std::string file = t.TableName().empty() ? ProjectTableFileName(tableIndex) : t.TableName();
        if (wasOpen) t.SetOrder(0);
        t.Close();
        t.SetExclusive(false);
        // Does nothing for a table that was closed on entry. Paths that leave the index untouched
        // pass the old order; after a rebuild attempt it is 1.
        auto putBack = [&](int newOrder) {
            if (wasOpen && t.OpenTable(folder, file, "CDX")) t.SetOrder(newOrder);
        };
        dbf = FindFileNoCase(folder, file);
        if (dbf.empty()) {
            putBack(order);
            t.SetExclusive(false);
            return {};
        }
        // The index is made anew only while we hold the table alone: another
        // user's open table must never lose its index under it. The new one
        // takes the old one's place whole.
        xbase::OpenMode mode;
        mode.exclusive = true;
        if (!noted(t.Engine().Open(dbf, mode, xbase::IndexKind::Cdx, false))) {
            t.Close();
            putBack(order);
            t.SetExclusive(false);
            return fault;
        }
        int built = 0;
        // Pack runs only when the new tag was built. The close below runs in either case and its
        // status counts, so a write refused there makes the whole rebuild a failure.
        if (noted(t.Engine().IndexTagAnew("", "CODE", ProjectTableKey(tableIndex), "", false,
                                          false, built)))
            noted(t.Engine().Pack());
        // closed next: no record is read in it
        xbase::Ignore(t.Engine().SetOrder(0));
        // The close writes out and syncs the packed table and its new index.
        noted(t.Engine().Close());
        t.Close();
        putBack(1);
    } catch (...) {
        if (fault.empty())
            fault = PathText(std::filesystem::path(dbf.empty() ? t.Path() : dbf)) + "\r" +
                    xbase::StatusText(xbase::Status::IoError);
    }
    t.SetExclusive(false);
    return fault;
}

// ProjPath is carried over, so a cleared slot keeps its last folder until SetProjPath gives it
// another.
void TProjInfo::Clear() {
    Open(false);
    const std::string path = ProjPath;
    Code.clear();
    Des.clear();
    Dir.clear();
    ComName.clear();
    ClassNo = AcostLa = AcostMa = AcostEq = 0;
    NoJun = NoRec = NoLa = NoMa = NoEq = 0;
    PrcDec = CstDec = MokDec = 0;
    DecPEq = DecCEq = DecEq = DecPLa = DecCLa = DecLa = DecPMa = DecCMa = DecMa = 0;
    DecPMax = DecCMax = DecMax = 0;
    TotAdj.clear();
    LastD.clear();
    AutoCalc.clear();
    Status.clear();
    MaDb1.clear();
    MaDbDb.clear();
    MaName1.clear();
    MaName2.clear();
    MaName3.clear();
    MaName4.clear();
    MaName5.clear();
    MaSeq1 = MaSeq2 = MaSeq3 = MaSeq4 = MaSeq5 = MaSeq6 = MaSeq7 = 0;
    MaCal11 = MaCal12 = MaCal13 = MaCal14 = MaCal15 = MaCal2 = 0;
    LaDb1.clear();
    LaDb2.clear();
    ProjPath = path;
}

// A closed table answers false before its engine is touched, so it reads as "not found".
bool TProjInfo::SeekExact(int tableIndex, const std::string& key) {
    if (tableIndex < 0 || tableIndex >= ProjTableCount) return false;
    TVynTable& t = Tables[size_t(tableIndex)];
    return t.Active() && t.Engine().SeekExact(key);
}

uint32_t TProjInfo::RecNo(int tableIndex) {
    if (tableIndex < 0 || tableIndex >= ProjTableCount) return 0;
    return Tables[size_t(tableIndex)].RecNo();
}

void TProjInfo::Go(int tableIndex, uint32_t recno) {
    if (tableIndex < 0 || tableIndex >= ProjTableCount) return;
    Tables[size_t(tableIndex)].Go(recno);
}

// ---- the slots ----

bool CreateProjectSlots() {
    for (int i = 1; i <= ProjSlotCount; ++i)
        gSlots[size_t(i)] = std::make_unique<TProjInfo>();
    return true;
}

void FreeProjectSlots() {
    for (auto& s : gSlots)
        s.reset();
    OpenProjectCount = 0;
}

TProjInfo* ProjSlot(int slot) {
    if (slot < 1 || slot > ProjSlotCount) return nullptr;
    return gSlots[size_t(slot)].get();
}

// With four open projects, removing slot 2 moves 3 to 2 and 4 to 3, puts a fresh object at 4 and
// sets the count to 3. The objects move as pointers, so their tables stay open, but a pointer held
// to the removed project dangles.
bool RemoveProjectSlot(int slot) {
    if (slot < 1 || slot > OpenProjectCount || slot > ProjSlotCount || !gSlots[size_t(slot)])
        return false;
    gSlots[size_t(slot)]->Open(false);
    const int last = OpenProjectCount;
    for (int i = slot; i < last; ++i)
        gSlots[size_t(i)] = std::move(gSlots[size_t(i + 1)]);
    gSlots[size_t(last)] = std::make_unique<TProjInfo>();
    --OpenProjectCount;
    return true;
}

ProjectOpener SetProjectOpener(ProjectOpener opener) {
    ProjectOpener old = std::move(Opener());
    Opener() = std::move(opener);
    return old;
}

SelectionListsReset SetSelectionListsReset(SelectionListsReset reset) {
    SelectionListsReset old = std::move(ListsReset());
    ListsReset() = std::move(reset);
    return old;
}

// The code is stored before the opener runs, and only the answer "1" is success; another text, an
// empty one or an exception is a failure. After a failure inside the open range, this slot number
// holds the project that followed, if there was one.
bool SetProject(int slot, const std::string& code) {
    TProjInfo* p = ProjSlot(slot);
    if (!p) return false;
    // No hole: the slot is an open one or the first free one.
    if (slot > OpenProjectCount + 1) return false;
    // A blank slot passes, and so does the slot's own project; that lets through a reopening and
    // the codes loaded by ReadSysProjIni.
    if (!IsBlank(p->Code) && Key(p->Code) != Key(code)) {
        // Never close another project to make room for this one.
        if (!StartingUp) {
            if (OpenProjectCount >= ProjSlotCount)
                ShowMessage(MsgKind::Warning, "프로젝트는 " + std::to_string(ProjSlotCount) +
                                                  "개 까지만 가능합니다.");
            else
                ShowMessage(MsgKind::Warning, "프로젝트 \"" + Trim(p->Code) +
                                                  "\"가 열려 있는 자리에는 다른 프로젝트를 "
                                                  "열 수 없습니다.");
        }
        return false;
    }

    ProgressStart(1, "프로젝트 셋팅");
    p->Open(false);
    ProgressStep(1, "프로젝트 \"" + code + "\"를 셋팅하고 있습니다.");
    p->Code = code;
    std::string result;
    try {
        if (Opener()) result = Opener()(slot, code);
    } catch (...) {
        result.clear();
    }

    if (result == "1") {
        ProgressEnd();
        StartingUp = false;
        if (ListsReset()) ListsReset()();
        // With three projects open, slot 4 raises the count to 4, while reopening slot 2 leaves it
        // at 3. This precedes the INI write, which stores the count.
        if (slot > OpenProjectCount) OpenProjectCount = slot;
        WriteSysProjIni();
        return true;
    }

    ProgressEnd();
    // At start-up only a table refused for a journal not its own is said:
    // the user must move that file away before the project can open.
    if (!IsBlank(result) && (!StartingUp || IsForeignJournalText(result)))
        ShowMessage(MsgKind::Error, result);
    // Looked up again because the opener ran in between and could have replaced the object p
    // pointed to.
    p = ProjSlot(slot);
    p->Clear();
    if (slot <= OpenProjectCount) {
        // The slot was part of the open range: close the gap it leaves.
        RemoveProjectSlot(slot);
        WriteSysProjIni();
    }
    return false;
}

// ---- SYSPROJ.INI ----

std::string SysProjIniPath() {
    PathResult r = JoinPath(WorkDir(), kIniFile);
    return r ? r.path.string() : (WorkDir() / kIniFile).string();
}

bool WriteSysProjIni() {
    std::array<std::string, ProjSlotCount> codes;
    for (int n = 1; n <= OpenProjectCount && n <= ProjSlotCount; ++n)
        if (const TProjInfo* p = ProjSlot(n)) codes[size_t(n - 1)] = p->Code;
    return WriteSysProjCodes(codes);
}

// OpenProjectCount decides how many codes are written, not the array: with a count of 2, codes[4]
// is ignored and X_CODE5 is emptied. X_CURPROJ is set to 0 when no project is open and otherwise
// left alone.
bool WriteSysProjCodes(const std::array<std::string, ProjSlotCount>& codes) {
    bool ok = true;
    try {
        TIniFile ini{fs::path(SysProjIniPath())};
        ini.BeginUpdate(); // one write, and none when nothing changed
        if (OpenProjectCount < 1) {
            ok = ini.WriteInteger(kIniSection, "X_CURPROJ", 0) &&
                 ini.WriteInteger(kIniSection, "X_MAXPROJ", 0);
            for (int n = 1; ok && n <= ProjSlotCount; ++n)
                ok = ini.WriteString(kIniSection, "X_CODE" + std::to_string(n), "");
        } else {
            ok = ini.WriteInteger(kIniSection, "X_MAXPROJ", OpenProjectCount);
            for (int n = 1; ok && n <= ProjSlotCount; ++n)
                ok = ini.WriteString(kIniSection, "X_CODE" + std::to_string(n),
                                     n <= OpenProjectCount ? codes[size_t(n - 1)] : std::string());
        }
        // EndUpdate comes first in the expression so that it matches BeginUpdate even after a
        // refused value.
        ok = ini.EndUpdate() && ok;
    } catch (...) {
        ok = false;
    }
    if (!ok) {
        const fs::path file(SysProjIniPath());
        ShowMessage(MsgKind::Error,
                    "SYSPROJ.INI에 WRITE할 수 없습니다.\r" + FileAndWriteReason(file));
    }
    return ok;
}

bool CreateSysProjIni() {
    TIniFile ini{fs::path(SysProjIniPath())};
    TIniSave save(ini);
    bool ok = true;
    for (int n = 1; ok && n <= ProjSlotCount; ++n)
        ok = ini.WriteString(kIniSection, "X_CODE" + std::to_string(n), "");
    return ok && ini.WriteInteger(kIniSection, "X_CURPROJ", 0) &&
           ini.WriteInteger(kIniSection, "X_MAXPROJ", 0) && save.Commit();
}

// Loads only the count and the codes; no table is opened. Testing slot 1 is enough, as the slots
// are created and freed together.
bool ReadSysProjIni() {
    if (!ProjSlot(1)) return false;
    TIniFile ini{fs::path(SysProjIniPath())};
    int count = ini.ReadInteger(kIniSection, "X_MaxProj", 0);
    // A count of 9 is cut to 7 and -2 becomes 0, so loops up to OpenProjectCount stay inside the
    // slots.
    OpenProjectCount = count < 0 ? 0 : (count > ProjSlotCount ? ProjSlotCount : count);
    for (int n = 1; n <= ProjSlotCount; ++n)
        ProjSlot(n)->Code = ini.ReadString(kIniSection, "X_CODE" + std::to_string(n), "");
    return true;
}

} // namespace vyn
