#include "core/openproject.h"

#include <filesystem>
#include <optional>

#include "core/catalog.h"
#include "core/catalogcreate.h"
#include "core/memorefs.h"
#include "core/openproject_reg.h"
#include "core/projinfo.h"
#include "core/projinifile.h"
#include "core/projservices.h"
#include "core/rowwrite.h"
#include "core/setaside.h"
#include "core/startup.h"
#include "core/startupcalc.h"
#include "core/sysupgrade.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/archive.h"
#include "platform/cp949.h"
#include "platform/lockeddir.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "xbase/table.h"

namespace vyn {

namespace fs = std::filesystem;

namespace {

OlderProjectHandler& OlderHandler() {
    static OlderProjectHandler handler;
    return handler;
}

// Reads one field of the table at `path`: its width and decimals; false
// when the field is missing or the table unreadable.
bool FieldShape(const std::string& path, const std::string& field, int& width, int& decimals) {
    std::vector<xbase::FieldInfo> fields;
    if (!xbase::Done(xbase::ReadTableFields(path, fields))) return false;
    const xbase::FieldInfo* f = xbase::FindField(fields, field);
    if (!f) return false;
    width = f->width;
    decimals = f->decimals;
    return true;
}

bool HasProjectTable(const FolderListing& listed, int index) {
    return !FindFileNoCase(listed, ProjectTableFileName(index)).empty();
}

// The tables added to a project folder that lacks them, once the folder is
// known to exist and to hold every other table: JCODE1, JCODE2 and JLME.
// True when it made one (the listing is then out of date).
bool AddMissingTables(const FolderListing& listed) {
    for (int i = 0; i < TblJCode1; ++i)
        if (!HasProjectTable(listed, i)) return false; // archived or unusable: leave it alone
    const std::string folder = listed.Folder().string();
    bool made = false;
    if (!HasProjectTable(listed, TblJCode1)) {
        CreateCodeDetailTable(folder, "JCODE1", FoxDriver);
        made = true;
    }
    if (!HasProjectTable(listed, TblJCode2)) {
        CreateCodeHeaderTable(folder, "JCODE2", FoxDriver);
        made = true;
    }
    if (!HasProjectTable(listed, TblJlme)) {
        CreateJlmeTable(folder, "JLME", FoxDriver);
        made = true;
    }
    return made;
}

// "프로젝트 N  F는" + CR + the state's sentence; empty for a usable folder.
std::string StateText(int state, const std::string& name, const std::string& folder) {
    const std::string head = "프로젝트 " + name + "  " + folder + "는" + "\r";
    switch (state) {
    case DirMissing:
        return head + "디렉토리가 존재하지 않습니다." + "\r" + "이 프로젝트는 사용할 수 없습니다.";
    case DirArchived:
        return head + "압축 보관된 상태입니다.";
    case DirUnusable:
    case DirNotInRegister:
        return head + "사용할 수 없는 프로젝트입니다.";
    default:
        return {};
    }
}

std::string OlderText(const std::string& name, const std::string& folder) {
    return "프로젝트 " + name + "(" + folder + ")는 " + "\r" +
           "현재 버전에 맞지 않는 데이타입니다.";
}

std::string BusyText(const std::string& name, const std::string& folder) {
    return "프로젝트 " + name + "[" + folder + "]에 있는 화일를 " + "\r" +
           "다른 사용자가 단독으로 사용중입니다.";
}

// Why the project's tables did not open: a table refused for a record
// journal that is not its own is named with what to do; anything else is
// another user's.
std::string RefusedText(const TProjInfo& p, const std::string& name, const std::string& folder) {
    std::string text = ForeignJournalText(p);
    return text.empty() ? BusyText(name, folder) : text;
}

// The register row under the cursor into the slot (Dir given by the caller).
void CopyRegisterRow(TProjInfo& p, const std::string& dir) {
    p.Code = RegText("F_CODE");
    p.Dir = dir;
    p.Des = RegText("F_DES");
    p.ComName = RegText("F_COMNAME");
    p.ClassNo = RegInt("F_CLASS");
    p.AcostLa = RegInt("F_ACOSTLA");
    p.AcostMa = RegInt("F_ACOSTMA");
    p.AcostEq = RegInt("F_ACOSTEQ");
    p.NoJun = RegInt("F_NOJUN");
    p.NoRec = RegInt("F_NOREC");
    p.NoLa = RegInt("F_NOLA");
    p.NoMa = RegInt("F_NOMA");
    p.NoEq = RegInt("F_NOEQ");
    p.PrcDec = RegInt("F_PRCDEC");
    p.CstDec = RegInt("F_CSTDEC");
    p.MokDec = RegInt("F_USERCNT");
    p.TotAdj = RegText("F_TOTADJ");
    p.LastD = RegText("F_LASTD");
    p.AutoCalc = RegText("F_AUTOCALC");
    p.Status = RegText("F_STATUS");
    p.MaDb1 = RegText("F_MADB1");
    p.MaDbDb = Trim(RegText("F_MADBDB"));
    p.MaName1 = RegText("F_MANAME1");
    p.MaName2 = RegText("F_MANAME2");
    p.MaName3 = RegText("F_MANAME3");
    p.MaName4 = RegText("F_MANAME4");
    p.MaName5 = RegText("F_MANAME5");
    p.MaSeq1 = RegInt("F_MASEQ1");
    p.MaSeq2 = RegInt("F_MASEQ2");
    p.MaSeq3 = RegInt("F_MASEQ3");
    p.MaSeq4 = RegInt("F_MASEQ4");
    p.MaSeq5 = RegInt("F_MASEQ5");
    p.MaSeq6 = RegInt("F_MASEQ6");
    p.MaSeq7 = RegInt("F_MASEQ7");
    p.MaCal11 = RegInt("F_MACAL11");
    p.MaCal12 = RegInt("F_MACAL12");
    p.MaCal13 = RegInt("F_MACAL13");
    p.MaCal14 = RegInt("F_MACAL14");
    p.MaCal15 = RegInt("F_MACAL15");
    p.MaCal2 = RegInt("F_MACAL2");
    p.LaDb1 = RegText("F_LADB1");
    p.LaDb2 = RegText("F_LADB2");
}

} // namespace

std::string ProjectOwnerKey(const std::string& code) {
    return UpperAscii(Trim(code));
}

std::string RegisteredProjectOf(const std::string& folder) {
    TVynTable& reg = SysProjTable;
    if (!reg.Active() || folder.empty()) return {};
    const uint32_t at = reg.RecNo();
    const int order = reg.IndexOrd();
    std::string found;
    std::error_code ec;
    for (reg.SetOrder(0), reg.GoTop(); !reg.Eof() && found.empty(); reg.Skip()) {
        if (reg.Data().Deleted()) continue;
        const std::string loc = NormalizePath(reg.Data().GetString("F_LOC"));
        if (!loc.empty() && (loc == folder || fs::equivalent(loc, folder, ec)))
            found = Trim(reg.Data().GetString("F_CODE"));
    }
    reg.SetOrder(order);
    if (at) reg.Go(at);
    return found;
}

void ResolveFolderLeftovers(const std::string& folder, const std::string& code) {
    // A conversion in place or an equipment merge cut short: the old set
    // back and the run's private folder gone. A set that cannot go back now
    // is left for the next such run, which says so.
    const fs::path dir(folder), merge = dir / kMergeFolder;
    xbase::Ignore(PutBackSetAside(dir, dir / kMovedAsideFolder));
    RemoveUnheldDir(dir / kConvertBuildFolder);
    if (PutBackSetAside(dir, merge / kMergeAsideFolder)) RemoveUnheldDir(merge);
    RecoverInterruptedRebuilds(folder);
    RecoverInterruptedExtraction(folder, ProjectOwnerKey(code));
    RemoveArchiveLeftovers(folder); // a pack in place cut short
}

void OpenProject(int slot, const std::string& code, std::string& result) {
    result.clear();
    try {
        TProjInfo* p = ProjSlot(slot);
        if (!p || IsBlank(code)) return;
        if (!SeekProjectRegister(PadRight(Variant(code), CodeWidth))) return;
        const std::string name = Trim(RegText("F_CODE"));
        const std::string stored = Trim(RegText("F_LOC"));
        std::string folder = NormalizePath(stored);
        // A structure change cut short (a crash, a power cut) is finished
        // before any table of the folder is looked at. The folder is listed
        // once for these steps' look-ups, again after one changed it.
        std::optional<FolderListing> listed(ListFolder(folder));
        const bool exists = listed->Listed() || ProjectFolderExists(folder);
        if (exists) {
            // What they finish or remove is named with a leading ".".
            if (!listed->Listed() || listed->HasHidden()) {
                ResolveFolderLeftovers(folder, name);
                listed.emplace(ListFolder(folder));
            }
            // Tables are added only to a folder that exists and is not archived.
            if (AddMissingTables(*listed)) listed.emplace(ListFolder(folder));
        }
        const int state = exists ? ProjectDirState(*listed) : DirMissing;
        if (state != DirComplete) {
            result = StateText(state, name, stored);
            return;
        }
        if (!PassUpgradeStep1() || !PassUpgradeStep2() || !UpgradeJLmeTable(folder)) {
            result = "프로젝트 " + name + "  " + stored + "에 있는" + "\r" +
                     "JLme.DBF의 구조가 다릅니다.";
            return;
        }
        if (ProjectTablesVersion(folder) == "4O") {
            const OlderProjectHandler& convert = OlderHandler();
            if (!convert || !convert(name, folder)) {
                result = OlderText(name, stored);
                return;
            }
            // The conversion registered the new folder: read the row again.
            if (!SeekProjectRegister(PadRight(Variant(code), CodeWidth))) return;
        }

        p->SetProjPath(folder);
        CopyRegisterRow(*p, folder);
        LoadJungDecimals(*p);
        if (!p->Open(true)) {
            result = RefusedText(*p, name, stored);
            return;
        }
        SeekProjectRegister(PadRight(Variant(code), CodeWidth));
        ReadPriceBookColumns(*p);
        // Refreshed at the open; the save that changes the row writes it
        // and tells its failure.
        xbase::Ignore(WriteProjInfoIni(p->Code));
        EnsureJungDbf(folder, ProgramDir().string());
        result.assign(1, '1');
    } catch (...) {
        result.clear();
    }
}

std::string OpenProjectText(int slot, const std::string& code) {
    std::string result;
    OpenProject(slot, code, result);
    return result;
}

void InstallProjectOpener() {
    SetProjectOpener(&OpenProjectText);
}

void ReopenProject(TProjInfo& p, const std::string& code) {
    try {
        if (IsBlank(code) || !SeekProjectRegister(code)) return;
        const std::string name = Trim(RegText("F_CODE"));
        const std::string stored = Trim(RegText("F_LOC"));
        std::string folder = NormalizePath(stored);
        const int state = ProjectDirState(folder);
        if (state != DirComplete) {
            ShowMessage(MsgKind::Error, StateText(state, name, stored));
            return;
        }
        if (ProjectTablesVersion(folder) == "4O") {
            const OlderProjectHandler& convert = OlderHandler();
            if (!convert || !convert(name, folder)) {
                ShowMessage(MsgKind::Error, OlderText(name, stored));
                return;
            }
            if (!SeekProjectRegister(code)) return;
        }
        RecoverInterruptedRebuilds(folder);
        p.SetProjPath(folder);
        CopyRegisterRow(p, stored); // Dir keeps the register's text here
        LoadJungDecimals(p);
        const bool opened = p.Open(true);
        SeekProjectRegister(code);
        ReadPriceBookColumns(p);
        // Refreshed at the open; the save that changes the row writes it
        // and tells its failure.
        xbase::Ignore(WriteProjInfoIni(p.Code));
        EnsureJungDbf(folder, ProgramDir().string());
        if (!opened) ShowMessage(MsgKind::Error, RefusedText(p, name, stored));
    } catch (...) {
    }
}

bool ReadPriceBookColumns(TProjInfo& p) {
    p.MaDb1 = Trim(RegText("F_MADB1"));
    if (!IsBlank(RegText("F_MANAME1"))) {
        p.MaName1 = Trim(RegText("F_MANAME1"));
        p.MaName2 = Trim(RegText("F_MANAME2"));
        p.MaName3 = Trim(RegText("F_MANAME3"));
        p.MaName4 = Trim(RegText("F_MANAME4"));
        p.MaName5 = Trim(RegText("F_MANAME5"));
    } else {
        p.MaName1 = "가격정보";
        p.MaName2 = "물가정보";
        p.MaName3 = "거래가격";
        p.MaName4 = "물가자료";
        p.MaName5 = "유통물가";
    }
    if (!IsBlank(RegText("F_MASEQ1"))) {
        p.MaSeq1 = RegInt("F_MASEQ1");
        p.MaSeq2 = RegInt("F_MASEQ2");
        p.MaSeq3 = RegInt("F_MASEQ3");
        p.MaSeq4 = RegInt("F_MASEQ4");
        p.MaSeq5 = RegInt("F_MASEQ5");
        p.MaSeq6 = RegInt("F_MASEQ6");
        p.MaSeq7 = RegInt("F_MASEQ7");
    } else {
        p.MaSeq1 = 1;
        p.MaSeq2 = p.MaSeq3 = p.MaSeq4 = p.MaSeq5 = p.MaSeq6 = p.MaSeq7 = 0;
    }
    p.MaCal11 = RegInt("F_MACAL11");
    p.MaCal12 = RegInt("F_MACAL12");
    p.MaCal13 = RegInt("F_MACAL13");
    p.MaCal14 = RegInt("F_MACAL14");
    p.MaCal15 = RegInt("F_MACAL15");
    p.MaCal2 = RegInt("F_MACAL2");
    if (p.MaCal2 == 0) p.MaCal2 = 1;
    return true;
}

bool WriteProjInfoToSysProj(TProjInfo& p, std::string* fault) {
    if (IsBlank(p.Code)) return false;
    if (!SeekProjectRegister(PadRight(Variant(p.Code), CodeWidth))) return false;
    // The register keeps the stored form of the folder: a row whose folder
    // leads to Dir keeps its text; another native folder is stored anew.
    std::string dir = p.Dir;
    if (!dir.empty() && dir.front() == '/') {
        if (NormalizePath(RegText("F_LOC")) == dir)
            dir = Trim(RegText("F_LOC"));
        else if (auto stored = ToStoredPath(dir))
            dir = *stored;
    }
    RegPutText("F_CODE", p.Code);
    RegPutText("F_LOC", dir);
    RegPutText("F_DES", p.Des);
    RegPutText("F_COMNAME", p.ComName);
    RegPutInt("F_CLASS", p.ClassNo);
    RegPutInt("F_NOREC", p.NoRec);
    RegPutInt("F_NOJUN", p.NoJun);
    RegPutInt("F_NOLA", p.NoLa);
    RegPutInt("F_NOMA", p.NoMa);
    RegPutInt("F_NOEQ", p.NoEq);
    RegPutText("F_LASTD", p.LastD);
    RegPutInt("F_ACOSTLA", p.AcostLa);
    RegPutInt("F_ACOSTMA", p.AcostMa);
    RegPutInt("F_ACOSTEQ", p.AcostEq);
    RegPutInt("F_PRCDEC", p.PrcDec);
    RegPutInt("F_CSTDEC", p.CstDec);
    RegPutInt("F_USERCNT", p.MokDec);
    RegPutText("F_TOTADJ", p.TotAdj);
    RegPutText("F_STATUS", p.Status);
    RegPutText("F_MADB1", p.MaDb1);
    RegPutText("F_MADBDB", p.MaDbDb);
    RegPutText("F_MANAME1", p.MaName1);
    RegPutText("F_MANAME2", p.MaName2);
    RegPutText("F_MANAME3", p.MaName3);
    RegPutText("F_MANAME4", p.MaName4);
    RegPutText("F_MANAME5", p.MaName5);
    const int seq[] = {p.MaSeq1, p.MaSeq2, p.MaSeq3, p.MaSeq4, p.MaSeq5, p.MaSeq6, p.MaSeq7};
    for (int i = 0; i < 7; ++i)
        RegPutInt("F_MASEQ" + std::to_string(i + 1), seq[i]);
    const int cal[] = {p.MaCal11, p.MaCal12, p.MaCal13, p.MaCal14, p.MaCal15};
    for (int i = 0; i < 5; ++i)
        RegPutInt("F_MACAL1" + std::to_string(i + 1), cal[i]);
    RegPutInt("F_MACAL2", p.MaCal2);
    RegPutText("F_LADB1", p.LaDb1);
    RegPutText("F_LADB2", p.LaDb2);
    if (!RegPost(fault)) return false;
    // The folder's copy of the row follows it, so an archive of the folder
    // brings the counts and the date of the last calculation back.
    const std::string why = WriteProjInfoIni(p.Code);
    if (fault) *fault = why;
    return why.empty();
}

bool MigrateMCodeTable(const std::string& folder, const RebuildOptions& options) {
    int width = 0, decimals = 0;
    const std::string path = FindFileNoCase(folder, "MCODE.DBF");
    if (path.empty()) return false;
    if (FieldShape(path, "F_CS01", width, decimals) && decimals == 3) return true;
    RebuildOptions opt = options;
    if (opt.title.empty()) opt.title = "MCODE.DBF";
    // The older table used F_SCODE and F_SCODE1 for something else: the
    // facility codes of the current structure start out blank.
    opt.beforeWrite = [outer = options.beforeWrite](xbase::Table& dest, xbase::Table& source) {
        for (const char* name : {"F_SCODE", "F_SCODE1"})
            // Answered at the Commit (see xbase::Table::PutString).
            if (const int i = dest.FieldIndex(name); i >= 0) xbase::Ignore(dest.PutString(i, ""));
        if (outer) outer(dest, source);
    };
    return RebuildToDefinition(folder, "MCODE.DBF", TableDefinition(TableId::MCode), opt) ==
           UpgradeDone;
}

bool UpgradeJLmeTable(const std::string& folder) {
    const std::string path = FindFileNoCase(folder, "JLME.DBF");
    if (path.empty()) return true;
    int width = 0, decimals = 0;
    if (FieldShape(path, "F_MA3", width, decimals)) return true;
    RebuildOptions opt;
    opt.title = "JLME.DBF";
    // The older structure has one price per kind (F_MA, F_LA, F_EQ): it
    // goes into each of the three columns.
    opt.beforeWrite = [](xbase::Table& dest, xbase::Table& source) {
        for (const char* part : {"F_MA", "F_LA", "F_EQ"}) {
            if (source.FieldIndex(part) < 0) continue;
            const double value = source.GetDouble(part);
            for (const char* n : {"1", "2", "3"}) {
                const std::string field = std::string(part) + n;
                // Answered at the Commit (see xbase::Table::PutString).
                if (source.FieldIndex(field) < 0) xbase::Ignore(dest.PutDouble(field, value));
            }
        }
    };
    return RebuildToDefinition(folder, "JLME.DBF", TableDefinition(TableId::Jlme), opt) ==
           UpgradeDone;
}

bool PassUpgradeStep1() {
    return true;
}

bool PassUpgradeStep2() {
    return true;
}

OlderProjectHandler SetOlderProjectHandler(OlderProjectHandler handler) {
    OlderProjectHandler old = std::move(OlderHandler());
    OlderHandler() = std::move(handler);
    return old;
}

// ---- the register row ----

TVynTable* ProjectRegister() {
    if (!SysProjTable.Active()) {
        SysProjTable.SetExclusive(false);
        if (!SysProjTable.OpenTable(ProgramDir().string(), "SYSPROJ.DBF", "CDX")) return nullptr;
    }
    return &SysProjTable;
}

bool SeekProjectRegister(const std::string& key) {
    TVynTable* reg = ProjectRegister();
    if (!reg) return false;
    if (reg->IndexOrd() != 1 && !reg->SetOrder(1)) return false;
    return SeekExact(*reg, key);
}

std::string RegText(const std::string& field) {
    if (!SysProjTable.Active() || SysProjTable.Eof()) return {};
    xbase::Table& t = SysProjTable.Data();
    const int i = t.FieldIndex(field);
    return i < 0 ? std::string() : t.GetString(i);
}

int RegInt(const std::string& field) {
    if (!SysProjTable.Active() || SysProjTable.Eof()) return 0;
    xbase::Table& t = SysProjTable.Data();
    const int i = t.FieldIndex(field);
    return i < 0 ? 0 : static_cast<int>(t.GetInteger(i));
}

std::string RegMemo(const std::string& field) {
    std::string text;
    if (!SysProjTable.Active() || SysProjTable.Eof()) return text;
    xbase::Table& t = SysProjTable.Data();
    const int i = t.FieldIndex(field);
    if (i < 0 || !xbase::Done(t.ReadMemo(i, text))) text.clear();
    return text;
}

void RegPutText(const std::string& field, const std::string& value) {
    xbase::Table& t = SysProjTable.Data();
    const int i = t.FieldIndex(field);
    if (i < 0) return;
    const char type = t.Field(i).type;
    if (type == 'N' || type == 'F')
        // Answered at the Commit (see xbase::Table::PutString).
        xbase::Ignore(t.PutDouble(i, std::atof(Trim(value).c_str())));
    else
        // Answered at the Commit (see xbase::Table::PutString).
        xbase::Ignore(t.PutString(i, value));
}

void RegPutInt(const std::string& field, int value) {
    xbase::Table& t = SysProjTable.Data();
    const int i = t.FieldIndex(field);
    if (i < 0) return;
    const char type = t.Field(i).type;
    if (type == 'N' || type == 'F')
        // Answered at the Commit (see xbase::Table::PutString).
        xbase::Ignore(t.PutInteger(i, value));
    else
        // Answered at the Commit (see xbase::Table::PutString).
        xbase::Ignore(t.PutString(i, std::to_string(value)));
}

void RegPutMemo(const std::string& field, const std::string& value) {
    xbase::Table& t = SysProjTable.Data();
    const int i = t.FieldIndex(field);
    // Answered at the Commit (see xbase::Table::PutString).
    if (i >= 0) xbase::Ignore(t.WriteMemo(i, value));
    ForgetReadMemos();
}

bool RegPost(std::string* fault) {
    if (!SysProjTable.Active()) return false;
    std::string why = PostRow(SysProjTable);
    if (fault) *fault = why;
    return why.empty();
}

} // namespace vyn
