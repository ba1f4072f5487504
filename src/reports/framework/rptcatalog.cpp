#include "reports/framework/rptcatalog.h"

#include <cctype>
#include <filesystem>
#include <functional>
#include <system_error>

#include "core/catalog.h"
#include "core/sysupgrade.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptmemo.h"

namespace fs = std::filesystem;

namespace vyn::rpt {

namespace {

struct TitleRow {
    const char* code;
    const char* title;
};

const TitleRow kTitles[] = {
    {"RPTA01", "노  임  단  가"},       {"RPTA02", "자  재  단  가"},
    {"RPTA03", "자  재  조  서"},       {"RPTA04", "경  비  단  가"},
    {"RPTA05", "일  위  목  록"},       {"RPTA06", "일  위  내  역"},
    {"RPTA07", "수량 산출 목록"},       {"RPTB01", "총 괄 집 계 장"},
    {"RPTB02", "내    역    서"},       {"RPTB03", "호          표"},
    {"RPTB04", "산  출  근  거"},       {"RPTB05", "수  량  산  출"},
    {"RPTB06", "별  표  총  괄"},       {"RPTB07", "별          표"},
    {"RPTB08", "할 증 내 역 서"},       {"RPTB09", "공사비예산서(KOPEC)"},
    {"RPTB10", "호   표(부 표)"},       {"RPTB11", "공사비예산서(한전)"},
    {"RPTB12", "일위대가 단위변환"},    {"RPTB13", "공사원가계산서"},
    {"RPTB14", "공 종 별 호 표"},       {"RPTB15", "공 종 별 호 표(부표)"},
    {"RPTB16", "공 종 별 산 출 근 거"}, {"RPTC01", "소요자원 집계"},
    {"RPTC02", "공종물량 집계"},        {"RPTD01", "금  액  대  비"},
    {"RPTD02", "기  성 (일 반)"},       {"RPTD03", "수량/단가/금액 대비"},
    {"RPTD04", "설 계 변 경 (상하)"},   {"RPTD05", "금  액  변  경"},
    {"RPTD06", "수  량  변  경"},       {"RPTD07", "연  차  설  변"},
    {"RPTD08", "물 가 연 동 제"},       {"RPTD09", "목록 금액 대비"},
    {"RPTD10", "전체/금회 기성"},       {"RPTD11", "산출근거설계변경"},
    {"RPTD12", "수량/단가/금액 변경"},  {"RPTD13", "설 계 변 경 (종합)"},
    {"RPTD15", "설 계 변 경 (좌우)"},   {"RPTE01", "중기 산출 기초"},
    {"RPTE02", "중  기  목  록"},       {"RPTE03", "중기 산출 내역(일반)"},
    {"RPTE04", "중기 산출 내역(부표)"}, {"RPTE05", "중기 재노경단가"},
    {"RPTE06", "중기 산출 내역(도로)"}, {"RPTE07", "중기사용료표지(도로)"},
    {"RPTE08", "중기 산출 기초(도로)"}, {"RPTQ99", "수량산출(조경)"},
    {"RPTS01", "장비공식-매크로 목록"}, {"RPTS02", "장비공식-매크로 내역"},
};

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

// Written whole beside the target and renamed over it: a cut never leaves
// the user's layouts half copied.
bool CopyOver(const fs::path& from, const fs::path& to) {
    return CopyFileByStream(from.string(), to.string());
}

// Copies a catalogue with its memo file into `folder` as the table `stem`,
// the files put in place together; false after the message naming the file
// and the reason.
bool CopyCatalogSet(const fs::path& dbf, const std::string& folder, const std::string& stem) {
    TableCopyFailure failure;
    if (CopyRptTableSet(dbf, folder, stem, false, &failure)) return true;
    ShowMessage(MsgKind::Error, PathText(failure.file) + "\r" + failure.reason);
    return false;
}

// The path of name in folder, found whatever its letter case; else folder/name.
fs::path InFolder(const std::string& folder, const std::string& name) {
    std::string found = FindFileNoCase(folder, name);
    return found.empty() ? fs::path(folder) / name : fs::path(found);
}

std::string ProgramFolderText() {
    return ProgramDir().string();
}

// The RPTVER number of an open catalogue: -1 no record, -2 not all digits.
long ReadVersion(TVynTable& t) {
    if (!FindRptCode(t, kRptVerCode)) return -1;
    std::string memo;
    // A version memo that cannot be read is no version (the catalogue is
    // delivered again).
    if (!xbase::Done(t.Data().ReadMemo("F_MEMO", memo))) return -2;
    std::string v = Trim(GetRptInfoValue(memo, kRptVer));
    if (v.empty() || !IsDigitStr(v) || v.size() > 9) return -2;
    return std::stol(v);
}

std::vector<std::pair<std::string, std::string>>& ExtraLayouts() {
    static std::vector<std::pair<std::string, std::string>> extra;
    return extra;
}

} // namespace

std::string GetRptTitle(std::string_view code) {
    if (code.size() < 6) return {};
    std::string c = UpperAscii(code.substr(0, 6));
    if (!std::isdigit(static_cast<unsigned char>(c[4])) ||
        !std::isdigit(static_cast<unsigned char>(c[5])))
        return {};
    for (const TitleRow& r : kTitles)
        if (c == r.code) return r.title;
    return {};
}

const std::vector<std::string>& RptTitleCodes() {
    static const std::vector<std::string> codes = [] {
        std::vector<std::string> v;
        for (const TitleRow& r : kTitles)
            v.emplace_back(r.code);
        return v;
    }();
    return codes;
}

bool FindRptCode(TVynTable& table, std::string_view code) {
    xbase::Table& d = table.Data();
    int f = d.FieldIndex("F_CODE");
    if (f < 0) return false;
    for (table.GoTop(); !table.Eof(); table.Skip())
        if (Trim(d.GetString(f)) == code) return true;
    return false;
}

bool CreateRptCatalogTable(const std::string& folder, const std::string& name) {
    const FieldDef fields[] = {{"F_CODE", 'C', CodeWidth, 0}, {"F_MEMO", 'M', 10, 0}};
    return TVynTable::CreateTableFile((fs::path(folder) / name).string(), FoxDriver, fields);
}

bool CreateRptUse(const std::string& workDir) {
    std::error_code ec;
    fs::create_directories(workDir, ec);
    return CreateRptCatalogTable(workDir, kRptUseName);
}

bool CheckRptCatalogVersion(const std::string& syscomDir, const std::string& workDir) {
    const fs::path init = InFolder(syscomDir, kRptInitName);
    const std::string where = ProgramFolderText();
    if (!Exists(init)) {
        ShowMessage(MsgKind::Warning,
                    "보고서기초정보[" + where + "\\Syscom\\Rptinit.dbf]가 없습니다." +
                        "보고서기초정보를(" + where + "\\Syscom)에 추가해 주십시요.",
                    MsgCaption(MsgKind::Information));
        return false;
    }
    // A copy into the work folder a cut stopped is finished or undone first.
    RecoverInterruptedRebuilds(workDir);
    const std::string useStem = fs::path(kRptUseName).stem().string();
    if (!Exists(InFolder(workDir, kRptUseName))) {
        std::error_code ec;
        fs::create_directories(workDir, ec);
        CopyCatalogSet(init, workDir, useStem);
    }
    long delivered = 0, working = 0;
    {
        TVynTable ti, tu;
        if (!ti.OpenTable(syscomDir, init.filename().string(), "CDX")) return false;
        delivered = ReadVersion(ti);
        if (delivered == -1) {
            ShowMessage(MsgKind::Information, "보고서기초정보[" + where +
                                                  "\\Syscom\\Rptinit.dbf]가\r"
                                                  "구버전 정보입니다. 신규로 갱신해 주십시요.");
            return false;
        }
        if (delivered < 0) {
            ShowMessage(MsgKind::Information, "보고서기초정보[" + where +
                                                  "\\Syscom\\Rptinit.dbf]에\r"
                                                  "버전정보가 없습니다. 신규로 갱신해 주십시요.");
            return false;
        }
        working = tu.OpenTable(workDir, InFolder(workDir, kRptUseName).filename().string(), "CDX")
                      ? ReadVersion(tu)
                      : -1;
    }
    if (working >= delivered) return true;
    ShowMessage(MsgKind::Information, "구버전 보고서의 정보를 신규정보로 갱신합니다.");
    // The user's layouts are kept as RPTOLD, then RPTUSE becomes the
    // delivered catalogue; each a whole set, so a cut between them does it
    // again at the next check and loses neither.
    const fs::path useNow = InFolder(workDir, kRptUseName);
    return (!Exists(useNow) ||
            CopyCatalogSet(useNow, workDir, fs::path(kRptOldName).stem().string())) &&
           CopyCatalogSet(init, workDir, useStem);
}

bool GetDeliveredRptMemo(const std::string& syscomDir, std::string_view code, std::string& memo) {
    const fs::path init = InFolder(syscomDir, kRptInitName);
    TVynTable ti;
    if (!Exists(init) || !ti.OpenTable(syscomDir, init.filename().string(), "CDX")) {
        ShowMessage(MsgKind::Error, "보고서 초기화화일(RptInit.Dbf)이  없습니다." + OpenFaultLine(ti));
        return false;
    }
    if (!FindRptCode(ti, code)) {
        ShowMessage(MsgKind::Error, "보고서 초기화화일(RptInit.Dbf)이  손상되었습니다.");
        return false;
    }
    memo.clear();
    return ReadRptMemo(ti, "F_MEMO", memo);
}

bool GetWorkingRptMemo(const std::string& syscomDir, const std::string& workDir,
                       std::string_view code, std::string& memo) {
    if (!Exists(InFolder(workDir, kRptUseName)) && !CreateRptUse(workDir)) {
        const fs::path use = InFolder(workDir, kRptUseName);
        ShowMessage(MsgKind::Error,
                    workDir + "\\RptUse.DBF화일을 생성할 수 없습니다.\r" + FileAndWriteReason(use));
        return false;
    }
    {
        TVynTable tu;
        if (tu.OpenTable(workDir, InFolder(workDir, kRptUseName).filename().string(), "CDX") &&
            FindRptCode(tu, code)) {
            memo.clear();
            // A working layout that cannot be read is told, never replaced
            // by the delivered one.
            return ReadRptMemo(tu, "F_MEMO", memo);
        }
    }
    if (!GetDeliveredRptMemo(syscomDir, code, memo)) return false;
    return WriteWorkingRptMemo(workDir, code, memo);
}

bool WriteWorkingRptMemo(const std::string& workDir, std::string_view code, const std::string& memo,
                         std::string* fault) {
    TVynTable tu;
    if (!tu.OpenTable(workDir, InFolder(workDir, kRptUseName).filename().string(), "CDX")) {
        if (fault) *fault = TableFaultText(tu, tu.OpenRefusal());
        return false;
    }
    xbase::Table& d = tu.Data();
    const bool found = FindRptCode(tu, code);
    return RptWritesTaken(
        d,
        [&] {
            if (!found) {
                RequireRptWrite(d, d.Append());
                PutRptText(d, "F_CODE", code);
            }
            RequireRptWrite(d, d.WriteMemo("F_MEMO", memo));
            RequireRptWrite(d, d.Commit());
        },
        fault);
}

void AddDeliveredRptLayout(std::string code, std::string memo) {
    // Every delivered layout is titled in Korean; one that does not say so
    // would show as English in the print-format editor.
    if (GetRptInfoValue(memo, kRptType).empty()) SetRptInfoValue(memo, kRptType, "K");
    ExtraLayouts().emplace_back(std::move(code), std::move(memo));
}

std::vector<std::pair<std::string, std::string>> DeliveredRptLayouts() {
    std::vector<std::pair<std::string, std::string>> v;
    std::string ver;
    SetRptInfoValue(ver, kRptVer, std::to_string(kDeliveredRptVersion));
    v.emplace_back(kRptVerCode, ver);
    for (const auto& e : ExtraLayouts())
        v.push_back(e);
    return v;
}

namespace {

// RPTINIT.DBF/.FPT with the delivered layouts, made in an empty folder.
bool WriteDeliveredLayouts(const std::string& folder) {
    if (!CreateRptCatalogTable(folder, kRptInitName)) return false;
    TVynTable t;
    t.SetExclusive(true);
    if (!t.OpenTable(folder, kRptInitName, "CDX")) return false;
    xbase::Table& d = t.Data();
    return RptWritesTaken(d, [&] {
        for (const auto& [code, memo] : DeliveredRptLayouts()) {
            RequireRptWrite(d, d.Append());
            PutRptText(d, "F_CODE", code);
            RequireRptWrite(d, d.WriteMemo("F_MEMO", memo));
            RequireRptWrite(d, d.Commit());
        }
    });
}

// The title table, made in an empty folder: the Korean title of every code
// with its English one.
bool WriteTitleSet(const std::string& folder) {
    const FieldDef fields[] = {{"F_KOR", 'C', 30, 0}, {"F_ENG", 'C', 40, 0}};
    if (!TVynTable::CreateTableFile((fs::path(folder) / kTitleSetName).string(), FoxDriver, fields))
        return false;
    TVynTable t;
    t.SetExclusive(true);
    if (!t.OpenTable(folder, kTitleSetName, "CDX")) return false;
    static const TitleRow kEnglish[] = {
        {"코드", "CODE"},      {"품명", "DESCRIPTION"}, {"규격", "SIZE"},
        {"단위", "UNIT"},      {"수량", "QUANTITY"},    {"단가", "UNIT PRICE"},
        {"금액", "AMOUNT"},    {"재료비", "MATERIAL"},  {"노무비", "LABOR"},
        {"경비", "EXPENSE"},   {"합계", "TOTAL"},       {"비고", "REMARKS"},
        {"공종", "WORK TYPE"}, {"호표", "ITEM NO."},    {"산출근거", "CALCULATION"},
    };
    xbase::Table& d = t.Data();
    return RptWritesTaken(d, [&] {
        for (const TitleRow& r : kEnglish) {
            RequireRptWrite(d, d.Append());
            PutRptText(d, "F_KOR", r.code);
            PutRptText(d, "F_ENG", r.title);
            RequireRptWrite(d, d.Commit());
        }
    });
}

// Writes a table with `write` into a private folder beside its files in
// `folder` and puts the new set in their place together; on a failure
// *problem names the file and the reason.
bool InstallTable(const std::string& folder, const std::string& name,
                  const std::function<bool(const std::string&)>& write, std::string* problem) {
    const fs::path file = fs::path(folder) / name;
    TableSetReplacement set(folder, file.stem().string());
    if (!set.Staging().empty() && write(set.Staging().string()) && set.Place()) return true;
    const fs::path failed = set.FailedPath().empty() ? file : set.FailedPath();
    if (problem) *problem = FileAndWriteReason(failed, set.Error());
    return false;
}

// The title table first: the catalogue's version, which says the install
// is done, comes last. A replacement a cut stopped was recovered before.
bool InstallCatalogTables(const std::string& folder, std::string* problem) {
    return InstallTable(folder, kTitleSetName, WriteTitleSet, problem) &&
           InstallTable(folder, kRptInitName, WriteDeliveredLayouts, problem);
}

} // namespace

bool WriteDeliveredRptCatalog(const std::string& folder, std::string* problem) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // A replacement a cut stopped is finished or undone first.
    RecoverInterruptedRebuilds(folder);
    return InstallCatalogTables(folder, problem);
}

bool InstallDeliveredRptCatalog(const std::string& syscomDir, std::string* problem) {
    // An install a cut stopped is finished or undone before the version is read.
    RecoverInterruptedRebuilds(syscomDir);
    const fs::path init = InFolder(syscomDir, kRptInitName);
    if (Exists(init)) {
        TVynTable t;
        if (t.OpenTable(syscomDir, init.filename().string(), "CDX") &&
            ReadVersion(t) >= kDeliveredRptVersion)
            return true;
    }
    std::error_code ec;
    fs::create_directories(syscomDir, ec);
    return InstallCatalogTables(syscomDir, problem);
}

bool CopyTitleSet(const std::string& syscomDir, const std::string& workDir, bool reset) {
    const fs::path work = InFolder(workDir, kTitleSetName);
    if (!reset && Exists(work)) return true;
    const fs::path from = InFolder(syscomDir, kTitleSetName);
    if (!Exists(from)) return false;
    return CopyOver(from, work);
}

} // namespace vyn::rpt
