/*
 * Keeps the state of a list-selection dialog in shared globals and a small model, and turns the
 * confirmed choice into a list of codes or a table filter. The caller sets SelKind, SelProject
 * and, where codes are wanted, SelCodeList before Show, which reads the saved options and
 * publishes the switches. Confirm then either collects from the table as it stands or first turns
 * the typed expression into a filter. One static table maps a kind to its project table and says
 * whether codes are collected.
 */
#include "panellayer/seldisplay.h"

#include "core/projinfo.h"
#include "core/utils.h"
#include "panellayer/findexpr.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"

namespace vyn {

TProjInfo* SelProject = nullptr;
std::string SelKind;
std::vector<std::string>* SelCodeList = nullptr;
bool SelDone = false, SelAll = false, SelHo = false, SelSan = false, SelByExpr = false;

namespace {

struct SelKindInfo {
    const char* key;
    // Index handed to TProjInfo::Table; -1 marks a kind without a table, for which SelTable
    // answers null.
    int table;
    bool collects;
    const char* caption;
};
const SelKindInfo kSelKinds[] = {
    {"NCODE1", 0, false, "[내역서] 내역 선택"},
    {"NCODE2", 1, false, "[내역서] 목록 선택"},
    {"HCODE1", 2, false, "[일위대가] 내역 선택"},
    {"HCODE2", 3, false, "[일위대가] 목록 선택"},
    {"ECODE1", 4, false, "[중기사용료] 내역 선택"},
    {"ECODE2", 5, false, "[중기사용료] 목록 선택"},
    {"MCODE", 6, true, "[자재] 선택"},
    {"LCODE", 7, true, "[노임] 선택"},
    {"GCODE", 8, true, "[경비] 선택"},
    {"QCODE", 9, true, "[수량산출] 선택"},
    {"JLME", 12, true, "[중기사용료 기초자료] 선택"},
    {"FCODE", -1, false, "[공식] 선택"},
    {"LADB", -1, false, "[노임DB] 선택"},
};

const SelKindInfo* SelKindOf(std::string_view kind) {
    for (const SelKindInfo& k : kSelKinds)
        if (kind == k.key) return &k;
    return nullptr;
}

// Null also when no project is set or the table is not active, so callers have one pointer to
// test.
TVynTable* SelTable(const SelKindInfo* k) {
    if (!k || k->table < 0 || !SelProject) return nullptr;
    TVynTable& t = SelProject->Table(k->table);
    return t.Active() ? &t : nullptr;
}

const char kSection[] = "SELECT";

} // namespace

const char* SelCaption(std::string_view kind) {
    const SelKindInfo* k = SelKindOf(kind);
    return k ? k->caption : "목록선택";
}

bool SelShowsHoSan(std::string_view kind) {
    return kind == "HCODE1" || kind == "HCODE2";
}

std::filesystem::path SelOptionPath() {
    return WorkDir() / "SAVEOPTION.INI";
}

TSelOptions ReadSelOptions() {
    TSelOptions o;
    TIniFile ini(SelOptionPath());
    if (!std::filesystem::exists(ini.FileName())) {
        WriteSelOptions(o);
        return o;
    }
    o.iPage = ini.ReadInteger(kSection, "iPAGE", 1);
    o.all = ini.ReadBool(kSection, "SelectAll", true);
    o.ho = ini.ReadBool(kSection, "SelectHo", true);
    o.san = ini.ReadBool(kSection, "SelectSan", true);
    o.macSel = ini.ReadString(kSection, "SelectMacSel", "");
    return o;
}

bool WriteSelOptions(const TSelOptions& o) {
    std::error_code ec;
    std::filesystem::create_directories(WorkDir(), ec);
    TIniFile ini(SelOptionPath());
    TIniSave save(ini);
    bool ok = ini.WriteInteger(kSection, "iPAGE", o.iPage == 2 ? 2 : 1);
    // The write stands left of "&& ok" so that it still runs after an earlier one failed; the
    // other way round, one failure would skip the keys that follow.
    ok = ini.WriteBool(kSection, "SelectAll", o.all) && ok;
    ok = ini.WriteBool(kSection, "SelectHo", o.ho) && ok;
    ok = ini.WriteBool(kSection, "SelectSan", o.san) && ok;
    ok = ini.WriteString(kSection, "SelectMacSel", o.macSel) && ok;
    if (ok && save.Commit()) return true;
    ShowMessage(MsgKind::Error, FileWriteFailure("선택 설정", SelOptionPath()));
    return false;
}

bool SelChangeFilter(std::string& expr, std::string_view kind) {
    const std::vector<FindKeyword> words = SelectKeywords(kind);
    if (words.empty()) return false;
    // The caller's string is overwritten even when setting the filter then fails; Confirm
    // therefore passes a trimmed copy and the typed text survives in opt_.macSel.
    expr = RewriteFindExpr(expr, words);
    return SetCountedFilter(SelTable(SelKindOf(kind)), expr);
}

void CollectSelCodes(std::string_view kind) {
    const SelKindInfo* k = SelKindOf(kind);
    if (!k || !k->collects) return;
    TVynTable* t = SelTable(k);
    if (!t) return;
    const int code = t->Data().FieldIndex("F_CODE");
    // Codes are appended to what the list already holds. Without a list the walk is skipped, but
    // the filter below is still cleared.
    if (SelCodeList && code >= 0)
        for (t->GoTop(); !t->Eof(); t->Skip())
            SelCodeList->push_back(t->Data().GetString(code));
    if (SelByExpr) t->Engine().ClearFilter();
}

// ---------------------------------------------------------------- model

void TSelDisplayModel::Show() {
    SelDone = false;
    // Has to be set from SelKind before the boxes are used, because SetHo and SetSan mask their
    // argument with it.
    hoSan_ = SelShowsHoSan(SelKind);
    opt_ = ReadSelOptions();
    if (opt_.iPage != 2) opt_.iPage = 1;
    // Boxes that are not shown cannot be switched off by the user, so they
    // never count; a unit-price analysis opens with "전  체" on as well.
    SetAll(true);
    SelByExpr = opt_.iPage == 2;
}

void TSelDisplayModel::SetAll(bool on) {
    opt_.all = on;
    if (on) opt_.ho = opt_.san = false;
    SelAll = opt_.all;
    SelHo = opt_.ho;
    SelSan = opt_.san;
}

void TSelDisplayModel::SetHo(bool on) {
    opt_.ho = on && hoSan_;
    // Switching the box off does not bring "전  체" back, and the other box is left alone, so both
    // can be on together.
    if (opt_.ho) opt_.all = false;
    SelAll = opt_.all;
    SelHo = opt_.ho;
}

void TSelDisplayModel::SetSan(bool on) {
    opt_.san = on && hoSan_;
    if (opt_.san) opt_.all = false;
    SelAll = opt_.all;
    SelSan = opt_.san;
}

void TSelDisplayModel::SetPage(int page) {
    opt_.iPage = page == 2 ? 2 : 1;
    SelByExpr = opt_.iPage == 2;
}

bool TSelDisplayModel::Confirm() {
    SelDone = true;
    if (opt_.iPage != 2) {
        SelHo = opt_.ho;
        SelSan = opt_.san;
        SelAll = opt_.all;
        // Must be false before collecting, or CollectSelCodes would clear a filter the caller has
        // on the table.
        SelByExpr = false;
        CollectSelCodes(SelKind);
    } else {
        std::string expr = Trim(opt_.macSel);
        if (!SelChangeFilter(expr, SelKind)) {
            SelDone = SelHo = SelSan = SelAll = SelByExpr = false;
            ShowMessage(MsgKind::Error, "찾고자 하는 데이타가 없습니다.\n"
                                        "문법이 틀렸다면 도움말를 사용하십시오.");
            // The page and the typed text are saved on failure too, so the next Show reads them
            // back.
            WriteSelOptions(opt_);
            return false;
        }
        SelHo = SelSan = SelAll = false;
        // Set before collecting, so that the filter just applied is cleared once the codes are in
        // the list; kinds that do not collect keep it on their table.
        SelByExpr = true;
        CollectSelCodes(SelKind);
    }
    WriteSelOptions(opt_);
    return true;
}

void TSelDisplayModel::Cancel() {
    // The other results and the options file stay as they are, so a caller has to test SelDone
    // first.
    SelDone = false;
}

} // namespace vyn
