/*
 * Fills, checks and saves the project registration dialog: new, changed, copied, unpacked and
 * imported projects all go through TProjectAdd. A Set...Mode call stores the mode and the selected
 * code, InPutData loads the fields from the register row or from defaults, and Confirm checks
 * them, prepares the folder, writes the row and starts the run of the mode. The runs are callbacks
 * in a TProjectRunPort that is installed from outside. mode_, shownCode_, loadedRec_ and
 * ProjAddOrigDir carry what InPutData saw over to Confirm, so the calls must keep that order.
 */
#include "projects/projectadd.h"

#include <system_error>

#include "core/catalog.h"
#include "core/catalogcreate.h"
#include "core/codescheme.h"
#include "core/memorefs.h"
#include "core/openproject.h"
#include "core/openproject_reg.h"
#include "core/projinifile.h"
#include "core/projservices.h"
#include "core/rowwrite.h"
#include "core/startup.h"
#include "core/userconfig.h"
#include "core/utils.h"
#include "core/variant.h"
#include "core/vyntable.h"
#include "panellayer/statusnotice.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "projects/projdir.h"
#include "projects/projtree.h"
#include "xbase/status.h"
#include "xbase/table.h"

namespace vyn {

namespace fs = std::filesystem;

namespace {

// One row per mode: the word callers pass in, the caption shown for it and its help context
// number.
struct ModeInfo {
    ProjAddMode mode;
    const char* word;
    const char* caption;
    int help;
};

// The first row doubles as the fallback of Info(), so Insert has to stay at the top. Words are
// compared with an upper-cased input and must be upper case here.
constexpr ModeInfo kModes[] = {
    {ProjAddMode::Insert, "INSERT", "프로젝트등록", 20100},
    {ProjAddMode::Modify, "MODIFY", "프로젝트수정", 20200},
    {ProjAddMode::Info, "INFO", "프로젝트정보", 20200},
    {ProjAddMode::Copy, "COPY", "프로젝트복사", 20800},
    {ProjAddMode::Extract, "EXTRACT", "프로젝트 압축해제", 21000},
    {ProjAddMode::Estmate, "ESTMATE", "STMATE 데이타 변환", 21300},
    {ProjAddMode::Sgs, "SGS", "SGS 데이타 변환", 21300},
    {ProjAddMode::Doro, "DORO", "도로공사 데이타 변환", 21300},
    {ProjAddMode::Jodal, "JODAL", "조달청 텍스트 변환", 21300},
    {ProjAddMode::Text, "TEXT", "표준텍스트 변환", 21300},
};

const ModeInfo& Info(ProjAddMode m) {
    for (const ModeInfo& i : kModes)
        if (i.mode == m) return i;
    return kModes[0];
}

// The common form for comparing codes, folders and mode words: " p1 " and "P1" give the same key.
// Register values come padded, so compare them through this and not directly.
std::string Key(std::string_view s) {
    return UpperAscii(Trim(s));
}

// A function-local static, so the port exists from its first use, whatever order other static
// objects are set up in. Until a port is installed its runs are unset, and Confirm tests for that.
TProjectRunPort& Port() {
    static TProjectRunPort port;
    return port;
}

// The message of a source that is the project folder itself.
const char* SameSourceText(ProjAddMode m) {
    // Covers just the modes that read from a source; for the others Confirm never compares places,
    // and the empty text would make Stop show nothing.
    switch (m) {
    case ProjAddMode::Extract:
        return "압축데이타가 들어있는 장소와 프로젝트 경로는 같으면 않됩니다.";
    case ProjAddMode::Estmate:
        return "ESTMATE 데이타가 들어있는 장소와 프로젝트 경로는 같으면 않됩니다.";
    case ProjAddMode::Sgs:
        return "SGS 데이타가 들어있는 장소와 프로젝트 경로는 같으면 않됩니다.";
    case ProjAddMode::Jodal:
        return "조달청 데이타가 들어있는 장소와 프로젝트 경로는 같으면 않됩니다.";
    case ProjAddMode::Doro:
        return "도로공사 데이타가 들어있는 장소와 프로젝트 경로는 같으면 않됩니다.";
    case ProjAddMode::Text:
        return "표준텍스트 데이타가 들어있는 장소와 프로젝트 경로는 같으면 않됩니다.";
    default:
        return "";
    }
}

// Decides whether Copy, Extract and the imports ask before overwriting an unregistered folder. The
// forms with "A" are the archived projects, which count as well.
bool HoldsProject(const std::string& v) {
    return v == "4" || v == "4A" || v == "3" || v == "3A" || v == "2" || v == "2A";
}

// Compares by file identity, so two spellings of one folder match. An empty path or a file system
// error, such as a folder that does not exist yet, counts as "not the same"; callers that need
// more also compare the text.
bool SamePlace(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return !a.empty() && !b.empty() && fs::equivalent(a, b, ec);
}

// PROJINFO.INI leaves the register's count of analyses at 0; an unpacked
// project's own tables give it back. Empty, or the file and the reason of a
// refused register row.
std::string RestoreAnalysisCount(const std::string& code, const fs::path& folder) {
    // A missing or unreadable table, or a code that is not in the register, is no fault: the count
    // then stays as it is and the result is empty. Only a refused write of the register row gives
    // a text.
    const std::string file = FindFileNoCase(folder.string(), ProjectTableFileName(TblHCode2));
    if (file.empty()) return {};
    xbase::Table t;
    xbase::OpenMode mode;
    mode.readOnly = true;
    if (!xbase::Done(t.Open(file, mode))) return {};
    const int count = int(t.Count());
    xbase::Ignore(t.Close()); // opened read-only: nothing to write out
    // The register is sought with the code padded to CodeWidth, the same form Confirm writes, so
    // the row must already have been saved.
    if (!SeekProjectRegister(PadRight(Variant(Trim(code)), CodeWidth))) return {};
    RegPutInt("F_NOREC", count);
    std::string fault;
    return RegPost(&fault) ? std::string() : fault;
}

} // namespace

// Accepts the word in any case and with blanks around it, so " copy " gives Copy; an unknown word
// gives nothing.
std::optional<ProjAddMode> ProjAddModeFromWord(const std::string& word) {
    const std::string w = Key(word);
    for (const ModeInfo& i : kModes)
        if (w == i.word) return i.mode;
    return std::nullopt;
}
const char* ProjAddModeWord(ProjAddMode m) {
    return Info(m).word;
}
const char* ProjAddCaption(ProjAddMode m) {
    return Info(m).caption;
}
int ProjAddHelpContext(ProjAddMode m) {
    return Info(m).help;
}
// The modes that read SourceDir and run through port.import. Extract is not one of them: it reads
// ExtractArchive and has its own run.
bool IsImportMode(ProjAddMode m) {
    return m == ProjAddMode::Estmate || m == ProjAddMode::Sgs || m == ProjAddMode::Doro ||
           m == ProjAddMode::Jodal || m == ProjAddMode::Text;
}

// A name alone is not shown: with "ABC" and mode 1 the text is "ABC,물가지대비", but with a mode other
// than 1 or 2 it is empty.
std::string MaterialDbDisplay(const ProjDbSettings& s) {
    const std::string name = TrimRight(s.MaDbName);
    if (IsBlank(name)) return {};
    if (s.MaDbMode == 2) return name + ",지역대비";
    if (s.MaDbMode == 1) return name + ",물가지대비";
    return {};
}

// One name is enough: "A" and a blank give "A,". Only when both are blank is the lone comma
// dropped.
std::string LabourDbDisplay(const ProjDbSettings& s) {
    const std::string text = TrimRight(s.LaDb1) + "," + TrimRight(s.LaDb2);
    return Trim(text) == "," ? std::string() : text;
}

// Hands back the port that was installed, so a caller can replace it for a while and put it back
// afterwards.
TProjectRunPort SetProjectRunPort(TProjectRunPort port) {
    TProjectRunPort old = std::move(Port());
    Port() = std::move(port);
    return old;
}
const TProjectRunPort& CurrentProjectRunPort() {
    return Port();
}

// Returns the message for a code that cannot be used, or an empty text. A blank code passes here,
// because Confirm reports it together with a missing folder. The length is counted in bytes after
// trimming, so a code padded to CodeWidth is not refused for its padding.
std::string ProjectCodeFault(const std::string& codeIn) {
    const std::string code = Trim(codeIn);
    if (code.size() > size_t(ProjCodeWidth)) return "프로젝트 코드는 10자를 넘길 수 없습니다.";
    // FolderForCode uses the code as a folder name, which is why the characters a Windows file
    // name cannot hold are refused, and a leading dot with them.
    bool bad = !code.empty() && code[0] == '.';
    // The bytes are taken as unsigned: as signed values the bytes of Korean letters would be
    // negative and fall under the control character test.
    for (unsigned char c : code)
        if (c < 0x20 || c == 0x7f ||
            std::string_view("\\/:*?\"<>|").find(char(c)) != std::string::npos)
            bad = true;
    if (bad)
        return "프로젝트 코드에는 \\ / : * ? \" < > | 와 제어문자를 쓸 수 없고, "
               "'.'으로 시작할 수 없습니다.";
    return {};
}

// ---- mode operations ----

bool TProjectAdd::SetProjMode(const std::string& word, const std::string& category,
                              const std::string& selCode) {
    // Takes only the four modes that need no source; for another word it returns false and leaves
    // the object unchanged.
    const auto m = ProjAddModeFromWord(word);
    if (!m || (*m != ProjAddMode::Insert && *m != ProjAddMode::Modify && *m != ProjAddMode::Info &&
               *m != ProjAddMode::Copy))
        return false;
    mode_ = *m;
    ProjAddCategory = category;
    // ProjAddSelCode keeps the selected project, for the source of a copy or the old name in the
    // tree, while Confirm overwrites ProjAddCode with the code typed.
    ProjAddSelCode = selCode;
    ProjAddCode = selCode;
    ProjAddDone = false;
    return true;
}

bool TProjectAdd::SetExtractMode(const std::string& category, const std::string& archive,
                                 const std::string& selCode) {
    // Called for the fields it sets, not for the mode; mode_ has to be assigned after it or it
    // would stay Insert.
    SetProjMode("INSERT", category, selCode);
    mode_ = ProjAddMode::Extract;
    ExtractArchive = archive;
    return true;
}

bool TProjectAdd::SetImportMode(ProjAddMode m, const std::string& category,
                                const std::string& source, const std::string& selCode) {
    // Refused before anything is changed, so a wrong mode leaves the earlier settings in place.
    if (!IsImportMode(m)) return false;
    SetProjMode("INSERT", category, selCode);
    mode_ = m;
    SourceDir = source;
    return true;
}

bool TProjectAdd::SetEstmateMode(const std::string& category, const std::string& source,
                                 const std::string& selCode) {
    return SetImportMode(ProjAddMode::Estmate, category, source, selCode);
}

bool TProjectAdd::SetSgsMode(const std::string& category, const std::string& source,
                             const std::string& selCode) {
    return SetImportMode(ProjAddMode::Sgs, category, source, selCode);
}

bool TProjectAdd::SetDoroMode(const std::string& category, const std::string& source,
                              const std::string& selCode) {
    return SetImportMode(ProjAddMode::Doro, category, source, selCode);
}

bool TProjectAdd::SetJodalMode(const std::string& category, const std::string& source,
                               const std::string& selCode) {
    return SetImportMode(ProjAddMode::Jodal, category, source, selCode);
}

// ---- filling ----

void TProjectAdd::InPutData() {
    // Starts from defaults each time, so nothing of an earlier project stays in fields the row
    // does not fill. loadedRec_ 0 means that no row was loaded.
    fields = ProjectFields{};
    loadedRec_ = 0;
    TVynTable& reg = SysProjTable;
    bool found = false;
    if (reg.Active() && !IsBlank(ProjAddCode)) {
        reg.SetOrder(1);
        // An exact seek on the padded code, so that "P1" does not stop at "P10".
        found = SeekExact(reg, PadRight(Variant(Trim(ProjAddCode)), CodeWidth));
    }
    if (found) {
        xbase::Table& t = reg.Data();
        loadedRec_ = reg.RecNo();
        fields.code = Trim(t.GetString("F_CODE"));
        fields.folder = Trim(t.GetString("F_LOC"));
        // An extraction takes only code and folder from the row; the other values come from the
        // PROJINFO.INI that Confirm reads after unpacking.
        if (mode_ != ProjAddMode::Extract) {
            fields.des = TrimRight(t.GetString("F_DES"));
            fields.company = TrimRight(t.GetString("F_COMNAME"));
            // The register counts classes from 1, the field from 0: 1 becomes 0 and any other
            // value becomes 1. WriteRow adds the 1 again, so a row holding 0 is saved as 2.
            fields.classIndex = t.GetInteger("F_Class") == 1 ? 0 : 1;
            fields.acostMa = int(t.GetInteger("F_ACOSTMA"));
            fields.acostLa = int(t.GetInteger("F_ACOSTLA"));
            fields.acostEq = int(t.GetInteger("F_ACOSTEQ"));
            fields.prcDec = int(t.GetInteger("F_PRCDEC"));
            fields.cstDec = int(t.GetInteger("F_CSTDEC"));
            // The register keeps mokDec in F_USERCNT; WriteRow uses the same column, and the two
            // must be changed together.
            fields.mokDec = int(t.GetInteger("F_USERCNT"));
            fields.totAdj = Trim(t.GetString("F_TOTADJ"));
            fields.status = Trim(t.GetString("F_STATUS"));
            ReadMemoQuiet(t, "F_MEMO", fields.memo);
            ProjDbSettings& d = fields.db;
            d.MaDbName = TrimRight(t.GetString("F_MADB1"));
            d.MaDbMode = int(t.GetInteger("F_MADBDB"));
            // The number is appended to the column name, giving F_MACAL11 to F_MACAL15. F_MACAL2,
            // read further down, is a single column and not part of this series.
            for (int i = 0; i < 5; ++i) {
                d.MaNames[size_t(i)] = TrimRight(t.GetString("F_MANAME" + std::to_string(i + 1)));
                d.MaCal1[size_t(i)] = int(t.GetInteger("F_MACAL1" + std::to_string(i + 1)));
            }
            for (int i = 0; i < 7; ++i)
                d.MaSeq[size_t(i)] = int(t.GetInteger("F_MASEQ" + std::to_string(i + 1)));
            d.MaCal2 = int(t.GetInteger("F_MACAL2"));
            d.LaDb1 = TrimRight(t.GetString("F_LADB1"));
            d.LaDb2 = TrimRight(t.GetString("F_LADB2"));
        }
    } else if (mode_ == ProjAddMode::Extract) {
        // The archive's name without folder and extension becomes code and folder name: P1.ZIP
        // below the data folder D:\DATA gives code "P1" and folder "D:\DATA\P1".
        const std::string name = Utf8ToCp949(fs::path(ExtractArchive).stem().string()).text;
        fields.code = name;
        fields.folder = TrimRight(UserConfig.DataDir) + "\\" + name;
    } else {
        // With no row to load, only the data folder and the company name come from the user's
        // settings.
        fields.folder = UserConfig.DataDir;
        fields.company = UserConfig.Company;
    }
    // Taken before the offered folder replaces the loaded one: Copy uses it as the folder to copy
    // from, and Modify compares with it to see whether the folder was changed.
    ProjAddOrigDir = fields.folder;
    shownCode_ = Key(fields.code);
    // A new project is offered a folder of its own below the data folder.
    offered_.clear();
    // An import whose code is registered keeps that project's folder, since Confirm allows the
    // overwrite only in the same place. Insert and Copy always get a new folder, even when a
    // selected project filled the other fields.
    if (mode_ == ProjAddMode::Insert || mode_ == ProjAddMode::Copy ||
        (IsImportMode(mode_) && !found))
        fields.folder = offered_ = FreeProjectFolder();
    // An archive is offered the folder of its own name, which follows a new
    // code typed as a new project's does.
    if (mode_ == ProjAddMode::Extract) offered_ = Trim(fields.folder);
}

namespace {
// The data folder without trailing backslashes, so names can be appended: "D:\DATA\" becomes
// "D:\DATA". Three characters are kept, so a drive root such as "D:\" stays whole; an empty
// setting becomes ".\DATA".
std::string DataRoot() {
    std::string root = Trim(UserConfig.DataDir);
    while (root.size() > 3 && root.back() == '\\')
        root.pop_back();
    return root.empty() ? ".\\DATA" : root;
}
} // namespace

bool TProjectAdd::FolderFree(const std::string& folder) const {
    // Free means usable, absent from the disk and not in the register. If the disk cannot be
    // asked, the folder counts as taken. The register comes last because that test walks through
    // the rows.
    const fs::path native = NativeProjectFolder(folder);
    std::error_code ec;
    return !native.empty() && !fs::exists(native, ec) && !ec && !FolderRegistered(folder);
}

std::string TProjectAdd::FreeProjectFolder() const {
    const std::string root = DataRoot();
    if (NativeProjectFolder(root).empty()) return root; // leads nowhere: nothing to offer
    // The lowest free number wins: with PROJ1 and PROJ3 taken, PROJ2 is offered. If all 9999 are
    // taken, the data folder itself is returned.
    for (int n = 1; n < 10000; ++n)
        if (const std::string folder = root + "\\PROJ" + std::to_string(n); FolderFree(folder))
            return folder;
    return root;
}

std::optional<std::string> TProjectAdd::FolderForCode(const std::string& code,
                                                      const std::string& shown) {
    // Follows the code only while the dialog still shows the folder last offered. Once the user
    // has typed another one, nothing is returned and that folder stays.
    if (offered_.empty() || Trim(shown) != offered_) return std::nullopt;
    const std::string name = UpperAscii(Trim(code));
    // Code "p7" gives "D:\DATA\P7". A code that is empty, faulty or contains a dot, or whose
    // folder is taken, falls back to the next free PROJ number.
    std::string folder;
    if (!name.empty() && ProjectCodeFault(name).empty() && name.find('.') == std::string::npos)
        folder = DataRoot() + "\\" + name;
    if (folder.empty() || !FolderFree(folder)) folder = FreeProjectFolder();
    // Remembered as the new offer, otherwise the next change of the code would look like a folder
    // typed by the user.
    offered_ = folder;
    return folder;
}

// ---- 확인 ----

bool TProjectAdd::Stop(int kind, const std::string& text, ProjField f) {
    // The common way out of a refused Confirm: it says the text, if there is one, sets the field
    // to return to and removes the folders this attempt made, as far as they are empty. It returns
    // false so that callers can return its result directly.
    if (!text.empty()) ShowMessage(static_cast<MsgKind>(kind), text);
    focus = f;
    RemoveEmptyCreated(created_);
    created_.clear();
    return false;
}

bool TProjectAdd::PortMissing(const char* what) {
    const std::string text = NotReadyText(what);
    ShowNotReady(what);
    return Stop(int(MsgKind::Information), text, ProjField::None);
}

// Finds a code whatever its case or padding, by walking the rows and comparing keys. 0 means not
// found or no open register. The walk moves the register's position, so callers go to their row
// again afterwards.
uint32_t TProjectAdd::CodeRow(const std::string& code) const {
    TVynTable& reg = SysProjTable;
    if (!reg.Active()) return 0;
    reg.SetOrder(1);
    for (reg.GoTop(); !reg.Eof(); reg.Skip())
        if (!reg.Data().Deleted() && Key(reg.Data().GetString("F_CODE")) == Key(code))
            return reg.RecNo();
    return 0;
}

// A folder is also taken when another spelling of it is registered, so the native places are
// compared besides the stored text. Deleted rows and rows without a folder do not count. Like
// CodeRow, this moves the register's position.
bool TProjectAdd::FolderRegistered(const std::string& folder) const {
    TVynTable& reg = SysProjTable;
    if (!reg.Active()) return false;
    const fs::path native = NativeProjectFolder(folder);
    reg.SetOrder(1);
    for (reg.GoTop(); !reg.Eof(); reg.Skip()) {
        if (reg.Data().Deleted()) continue;
        const std::string loc = reg.Data().GetString("F_LOC");
        if (IsBlank(loc)) continue;
        if (Key(loc) == Key(folder) || SamePlace(NativeProjectFolder(loc), native)) return true;
    }
    return false;
}

// True when the folder may be filled. `asked` says the user has already agreed to the overwrite,
// so the question about the files is left out. ChosenDir must be set before the call, because the
// check for program folders reads it.
bool TProjectAdd::EmptyFolder(const fs::path& folder, bool asked) {
    // Subfolders are not counted, and a folder that cannot be read gives 0 and passes as empty.
    const int n = FolderFileCount(folder);
    if (n == 0) return true;
    // Never the program's own folders nor another registered project's.
    if (SysTemCheck(ChosenDir)) return false;
    if (!asked) {
        const std::string text = "[" + PathText(folder) + "] 디렉토리의 화일 " + std::to_string(n) +
                                 "개를 모두 지우겠습니까?";
        // No is the preset button, so a hasty Enter deletes nothing.
        if (Ask(MsgKind::Question, text, MsgButtons::YesNo, MsgButton::No) != MsgButton::Yes)
            return false;
    }
    // An extraction replaces the files itself, once the archive came out whole.
    if (mode_ != ProjAddMode::Extract) DeleteFiles((folder / "*").string());
    return true;
}

// Saves `fields` with ProjAddCode and ChosenDir, either as a new row or over row loadedRec_.
// Confirm must have set all three; going to loadedRec_ here makes up for the scans having moved
// the position.
xbase::Status TProjectAdd::WriteRow(bool insert) {
    TVynTable& reg = SysProjTable;
    if (!reg.Active()) return xbase::Status::NotOpen;
    xbase::Table& t = reg.Data();
    if (insert) {
        if (const xbase::Status s = t.Append(); !xbase::Done(s)) return s;
    } else if (!reg.Go(loadedRec_)) {
        return xbase::Status::NoRecord;
    }
    const ProjectFields& f = fields;
    // A 0 in these three columns is stored as 1; other values pass unchanged, so 3 stays 3.
    auto oneOf = [](int v) { return v == 0 ? 1 : v; };
    // The puts are not checked one by one; the status acted on is the one Commit returns at the
    // end.
    RowPuts put;
    put(t.PutString("F_CODE", ProjAddCode));
    put(t.PutString("F_LOC", ChosenDir));
    put(t.PutString("F_DES", f.des));
    put(t.PutString("F_COMNAME", f.company));
    put(t.PutInteger("F_Class", f.classIndex + 1));
    put(t.PutInteger("F_ACOSTLA", oneOf(f.acostLa)));
    put(t.PutInteger("F_ACOSTMA", oneOf(f.acostMa)));
    put(t.PutInteger("F_ACOSTEQ", oneOf(f.acostEq)));
    put(t.PutInteger("F_PRCDEC", f.prcDec));
    put(t.PutInteger("F_CSTDEC", f.cstDec));
    put(t.PutInteger("F_USERCNT", f.mokDec));
    put(t.PutString("F_TOTADJ", f.totAdj));
    put(t.PutString("F_STATUS", f.status));
    put(t.WriteMemo("F_MEMO", f.memo));
    const ProjDbSettings& d = f.db;
    put(t.PutString("F_MADB1", d.MaDbName));
    put(t.PutInteger("F_MADBDB", d.MaDbMode));
    for (int i = 0; i < 5; ++i) {
        put(t.PutString("F_MANAME" + std::to_string(i + 1), d.MaNames[size_t(i)]));
        put(t.PutInteger("F_MACAL1" + std::to_string(i + 1), d.MaCal1[size_t(i)]));
    }
    for (int i = 0; i < 7; ++i)
        put(t.PutInteger("F_MASEQ" + std::to_string(i + 1), d.MaSeq[size_t(i)]));
    put(t.PutInteger("F_MACAL2", d.MaCal2));
    put(t.PutString("F_LADB1", d.LaDb1));
    put(t.PutString("F_LADB2", d.LaDb2));
    if (const xbase::Status s = put.Commit(t); !xbase::Done(s)) {
        // The row as it was: a new one taken away again, an edited one
        // with none of the edit (its memo could not be written, say).
        DropFailedRow(t, insert);
        return s;
    }
    // After an append this is the new row's number, which Confirm needs to take the row away again
    // when a run fails.
    loadedRec_ = reg.RecNo();
    return xbase::Status::Ok;
}

// False keeps the dialog open, with `focus` naming the field to return to. True lets it close but
// does not mean success by itself: ProjAddDone tells whether the project was saved. The checks
// come first, then the folder, the tables, the row and the run, so that a refusal leaves as little
// behind as possible.
bool TProjectAdd::Confirm() {
    focus = ProjField::None;
    created_.clear();
    const TProjectRunPort& port = Port();
    // The folder is turned into its stored form as typed: a native path keeps
    // its letters until it has been matched against the program and drive
    // folders; the stored form is upper case.
    const std::string typed = Trim(fields.folder);
    const std::optional<std::string> stored = StoredProjectFolder(typed);
    // Only for the messages: a path beginning with "/" is shown as typed, because upper case would
    // name a different folder where case counts.
    const std::string shown = !typed.empty() && typed[0] == '/' ? typed : UpperAscii(typed);
    // 1, 2: the folder.
    if (SysTemCheck(stored ? *stored : typed))
        return Stop(int(MsgKind::Error), "[" + shown + "] 디렉토리에는 등록할 수 없습니다.",
                    ProjField::Folder);
    // An empty folder is not an error yet; it gets the message about the missing code or folder
    // below.
    if (!typed.empty() && !stored)
        return Stop(int(MsgKind::Error), "디렉토리명이 잘못되었습니다.", ProjField::Folder);
    const std::string folder = stored ? *stored : std::string();
    // 3: code and folder given.
    const std::string code = PadRight(Variant(Trim(fields.code)), CodeWidth);
    if (IsBlank(code) || folder.empty())
        return Stop(int(MsgKind::Warning), "프로젝트 코드및 경로를 입력해야 합니다.",
                    ProjField::Code);
    // A change of case alone is no change: "p1" over "P1" is neither scanned for duplicates nor
    // renamed in the tree.
    const bool codeChanged = Key(code) != shownCode_;
    // Modify and Info check the code only when it was changed, so a registered project with a code
    // that breaks the rules can still be saved.
    const bool newCode = mode_ != ProjAddMode::Modify && mode_ != ProjAddMode::Info;
    if (newCode || codeChanged)
        if (std::string fault = ProjectCodeFault(code); !fault.empty())
            return Stop(int(MsgKind::Warning), fault, ProjField::Code);
    const fs::path native = NativeProjectFolder(folder);
    // 4: a source other than the project folder.
    if (mode_ == ProjAddMode::Extract || IsImportMode(mode_)) {
        const fs::path source = mode_ == ProjAddMode::Extract
                                    ? fs::path(ExtractArchive).parent_path()
                                    : fs::path(SourceDir);
        // The text is compared too, because a project folder that does not exist yet cannot be
        // matched on the disk.
        if (SamePlace(source, native) || Key(PathText(source)) == Key(PathText(native)))
            return Stop(int(MsgKind::Error), SameSourceText(mode_), ProjField::Folder);
    }
    // 5: a code not used by another project.
    const bool scan = mode_ == ProjAddMode::Insert || mode_ == ProjAddMode::Copy ||
                      ((mode_ == ProjAddMode::Modify || mode_ == ProjAddMode::Info) && codeChanged);
    // Modify and Info scan only for a changed code, since an unchanged one would find the
    // project's own row. Extract and the imports are left out: for them an existing code can mean
    // an overwrite, which is settled further down.
    if (scan && CodeRow(code) != 0)
        return Stop(int(MsgKind::Warning), "동일한 프로젝트 코드가 존재합니다.", ProjField::Code);
    // The runs of other modes must be there before anything is written.
    if (mode_ == ProjAddMode::Copy && !port.copy) return PortMissing(ProjAddCaption(mode_));
    if (mode_ == ProjAddMode::Extract && !port.extract) return PortMissing(ProjAddCaption(mode_));
    if (IsImportMode(mode_) && !port.import) return PortMissing(ProjAddCaption(mode_));
    // EmptyFolder and WriteRow read ChosenDir, so it is set before the folder is touched.
    ChosenDir = folder;

    // 6: what the folder holds.
    std::error_code ec;
    const bool exists = fs::is_directory(native, ec);
    // What cut-short runs left in the folder is settled before it is judged.
    if (exists) ResolveFolderLeftovers(native.string(), RegisteredProjectOf(native.string()));
    // Stays empty for a new or ordinary folder. A value means that project data is already there,
    // and later steps then leave out creating tables, which would hit that data.
    std::string version;    // INSERT into an unregistered folder with data
    bool overwrite = false; // EXTRACT and imports over the same project
    auto create = [&]() {
        if (MakeDirPathTracked(native, created_)) return true;
        Stop(int(MsgKind::Error), "프로젝트 경로를 만들 수 없습니다.", ProjField::Folder);
        return false;
    };
    auto registered = [&]() {
        return Stop(int(MsgKind::Warning), "이미 등록이 되어있는 경로 입니다.", ProjField::Folder);
    };
    auto ask = [&](const char* text) {
        return Ask(MsgKind::Question, text, MsgButtons::YesNo) == MsgButton::Yes;
    };
    switch (mode_) {
    case ProjAddMode::Insert:
        ProjAddResult = "ADD";
        if (!exists) {
            if (!create()) return false;
            break;
        }
        if (FolderRegistered(folder)) return registered();
        // "4" is registered as it is, "4O" goes through the 4.1 conversion, the "A" forms are
        // archived projects, and "3" and "2" need the old conversion. Whatever else is found is
        // cleared and treated as a folder without a project.
        version = ProjectDataVersion(native.string());
        if (version == "4" || version == "4O") {
            if (version == "4O" && !(port.confirm41 && port.convert41))
                return PortMissing("4.1버전 프로젝트 변환");
            if (!ask("미등록 프로젝트가 존재합니다. 등록하시겠습니까?"))
                return Stop(0, {}, ProjField::None);
        } else if (version == "4A" || version == "3A" || version == "2A") {
            if (!ask("압축보관된 미등록 프로젝트가 존재합니다. 등록하시겠습니까?"))
                return Stop(0, {}, ProjField::None);
        } else if (version == "3" || version == "2") {
            if (!port.convertOld) return PortMissing("구버전 프로젝트 변환");
            const std::string q = version + ".xx버전 프로젝트가 존재합니다. 변환/등록하시겠습니까?";
            if (!ask(q.c_str())) return Stop(0, {}, ProjField::None);
        } else {
            version.clear();
        }
        break;
    case ProjAddMode::Copy:
        ProjAddResult = "ADD";
        if (!exists) {
            if (!create()) return false;
            break;
        }
        if (FolderRegistered(folder)) return registered();
        if (HoldsProject(ProjectDataVersion(native.string())) &&
            !ask("다른 프로젝트가 존재합니다. 덮어씌우겠습니까?"))
            return Stop(0, {}, ProjField::None);
        break;
    case ProjAddMode::Modify:
        // Only a changed folder is examined; the unchanged one is registered for this very project
        // and would be refused.
        if (Key(folder) != Key(ProjAddOrigDir)) {
            if (exists && FolderRegistered(folder)) return registered();
            if (!exists && !create()) return false;
        }
        break;
    case ProjAddMode::Info:
        break;
    default: { // EXTRACT and the imports
        ProjAddResult = "ADD";
        TVynTable& reg = SysProjTable;
        // The same code is accepted only for the same folder, as an overwrite the user has to
        // confirm; the same code elsewhere is a duplicate.
        if (const uint32_t row = CodeRow(code); row != 0 && reg.Go(row)) {
            const std::string loc = reg.Data().GetString("F_LOC");
            if (Key(loc) != Key(folder) && !SamePlace(NativeProjectFolder(loc), native))
                return Stop(int(MsgKind::Warning), "동일한 프로젝트 코드가 존재합니다.",
                            ProjField::Code);
            if (!ask("등록된 프로젝트가 존재합니다. 덮어씌우겠습니까?"))
                return Stop(0, {}, ProjField::Code);
            // WriteRow updates the row found here, which need not be the one InPutData loaded.
            // ProjAddResult becomes "NOT" because no row is added.
            loadedRec_ = row;
            overwrite = true;
            if (!EmptyFolder(native, true)) return Stop(0, {}, ProjField::Folder);
            ProjAddResult = "NOT";
            break;
        }
        if (!exists) {
            if (!create()) return false;
            break;
        }
        if (FolderRegistered(folder)) return registered();
        const bool holds = HoldsProject(ProjectDataVersion(native.string()));
        if (holds && !ask("등록되지 않은 프로젝트가 존재합니다. 덮어씌우겠습니까?"))
            return Stop(0, {}, ProjField::None);
        // If the project question was answered with yes, the files go without a second question;
        // otherwise the user is asked with the number of files.
        if (!EmptyFolder(native, holds)) return Stop(0, {}, ProjField::Folder);
        break;
    }
    }

    // 7: the tables, or the conversion of older data.
    ProjAddCode = code;
    fs::path target = native;
    // Extract makes no tables, as they come out of the archive; an Insert over existing project
    // data keeps the tables found there.
    const bool makeTables = (mode_ == ProjAddMode::Insert && version.empty()) ||
                            mode_ == ProjAddMode::Copy || IsImportMode(mode_);
    if (std::string why; makeTables && !CreateProjectTables(target.string(), FoxDriver, &why))
        return Stop(int(MsgKind::Error),
                    "디렉토리 " + folder + "에 VYN화일을 생성할 수 없습니다." +
                        (why.empty() ? why : "\r" + why),
                    ProjField::None);
    if (mode_ == ProjAddMode::Insert && (version == "3" || version == "2") &&
        !port.convertOld(version, code, target))
        return Stop(0, {}, ProjField::None);
    if (mode_ == ProjAddMode::Insert && version == "4O") {
        // 2 cancels, 1 and 8 run the conversion with that choice, and any other answer registers
        // the folder without converting.
        const int choice = port.confirm41();
        if (choice == 2) return Stop(0, {}, ProjField::None);
        if ((choice == 1 || choice == 8) && !port.convert41(choice, code, target))
            return Stop(0, {}, ProjField::None);
        // The register has to name the folder the project is in after the conversion, so ChosenDir
        // is taken from `target` again before the row is written.
        if (auto moved = ToStoredPath(target)) ChosenDir = UpperAscii(*moved);
    }
    // 8, 9: the register row.
    if (IsImportMode(mode_)) ProjAddSelCode = Trim(fields.code);
    // A new row is appended for all but Modify, Info and an overwrite. dropRow looks at the same
    // flag, so a failed overwrite never deletes the project's existing row.
    const bool insert = mode_ == ProjAddMode::Insert || mode_ == ProjAddMode::Copy ||
                        ((mode_ == ProjAddMode::Extract || IsImportMode(mode_)) && !overwrite);
    if (const xbase::Status s = WriteRow(insert); !xbase::Done(s))
        return Stop(int(MsgKind::Error),
                    "프로젝트 정보를 저장할 수 없습니다.\r" + TableFaultText(SysProjTable, s),
                    ProjField::None);
    // 10: an unregistered 4.x folder keeps the values of its PROJINFO.INI.
    if (mode_ == ProjAddMode::Insert &&
        (version == "4" || version == "4O" || version == "3" || version == "2") &&
        !FindFileNoCase(target.string(), ProjInfoIniName).empty())
        if (const std::string why = ReadProjInfoIni(code, ChosenDir); !why.empty())
            return Stop(int(MsgKind::Error), "프로젝트 정보를 저장할 수 없습니다.\r" + why,
                        ProjField::None);
    // 11: the runs of the other modes.
    // The run failed (said already): the row added for it goes again; a
    // row that cannot go is told, naming the file.
    auto dropRow = [&]() {
        if (insert && SysProjTable.Go(loadedRec_))
            if (const std::string fault = DeleteRowOf(SysProjTable); !fault.empty())
                ShowMessage(MsgKind::Error, fault);
    };
    // A failed copy returns true with ProjAddDone false: the dialog can close, and the caller
    // learns the outcome from the flag.
    if (mode_ == ProjAddMode::Copy &&
        !port.copy(Trim(ProjAddSelCode), NativeProjectFolder(ProjAddOrigDir), code, target)) {
        dropRow();
        ProjAddDone = false;
        return true;
    }
    if (mode_ == ProjAddMode::Extract && !port.extract(ExtractArchive, target)) {
        dropRow();
        return Stop(0, {}, ProjField::None);
    }
    if (IsImportMode(mode_) && !port.import(mode_, SourceDir, code, target)) {
        // A failed import has said why; the dialog closes with nothing added.
        dropRow();
        // Called for its clean-up of the created folders only; its false is dropped, because the
        // dialog is to close.
        Stop(0, {}, ProjField::None);
        ProjAddResult.clear();
        return true;
    }
    // 12: a changed code stays in the category tree.
    if (mode_ == ProjAddMode::Modify || mode_ == ProjAddMode::Info) {
        // The tree still holds the old code, which is ProjAddSelCode. A rename that returns false
        // without a fault text does not stop the saving.
        TProjectTree tree(SysTreeTable);
        // A failure is said by the change, naming the file.
        if (codeChanged && !tree.RenameProject(ProjAddSelCode, code) && !tree.Fault().empty())
            return Stop(0, {}, ProjField::None);
    }
    // 13: PROJINFO.INI.
    if (mode_ == ProjAddMode::Extract) {
        // Here the file fills the register, while in the other modes the register row is written
        // out to the file. The count is restored only after the file has been read, since reading
        // it leaves the count at 0.
        std::string why = ReadProjInfoIni(code, ChosenDir);
        if (why.empty()) why = RestoreAnalysisCount(code, target);
        if (!why.empty())
            return Stop(int(MsgKind::Error), "프로젝트 정보를 저장할 수 없습니다.\r" + why,
                        ProjField::None);
    } else if (const std::string why = WriteProjInfoIni(code); !why.empty()) {
        return Stop(int(MsgKind::Error), "프로젝트 정보를 저장할 수 없습니다.\r" + why,
                    ProjField::None);
    }
    // 14.
    ProjAddDone = true;
    // The code is handed over padded to CodeWidth, as it stands in the register.
    ProjAddNewCode = code;
    // The folders now belong to the project, so they leave the list of those a later Stop would
    // remove.
    created_.clear();
    return true;
}

} // namespace vyn
