/*
 * Turns what the user enters for a find into a filter the table engine can run. The kind of find
 * decides the table and, through its group, the keyword list; RewriteFindExpr swaps those words
 * for field expressions, and SetCountedFilter sets the result and keeps it if records pass. Finds
 * by code or number need no keywords, so BuildPage1Filter writes their filter directly. The
 * remaining functions load and save the find options in an INI file and tell which options the
 * find pages offer for a kind.
 */
#include "panellayer/findexpr.h"

#include "xbase/expr.h"

#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/startup.h"
#include "core/startupcalc.h"
#include "core/utils.h"
#include "platform/cp949.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"
#include "xbase/exprquote.h"

#include <array>

namespace vyn {

bool FindDone = false;
uint32_t FindRecNo = 0;
std::string FindExpr;
std::vector<std::string>* FindKeyList = nullptr;

namespace {

using G = FindGroup;

// JLCODE, JMCODE and JGCODE share table 12 and are told apart by their letter, which SetFindFilter
// and SetFindText put into the filter. FCODE and LADB carry -1 because FindKindTable gives them
// global tables instead.
const std::array<FindKind, 15> kKinds = {{
    {"NCODE1", G::Detail, 0, 0, 1, 0, "[내역서] 내역 찾기", "[내역서] 내역 찾기 결과"},
    {"NCODE2", G::List, 1, 0, 1, 0, "[내역서] 목록 찾기", "[내역서] 목록 찾기 결과"},
    {"HCODE1", G::Detail, 2, 2, 3, 0, "[일위대가] 내역 찾기", "[일위대가] 내역 찾기 결과"},
    {"HCODE2", G::List, 3, 2, 3, 0, "[일위대가] 목록 찾기", "[일위대가] 목록 찾기 결과"},
    {"ECODE1", G::Detail, 4, 4, 5, 0, "[중기사용료] 내역 찾기", "[중기사용료] 내역 찾기 결과"},
    {"ECODE2", G::List, 5, 4, 5, 0, "[중기사용료] 목록 찾기", "[중기사용료] 목록 찾기 결과"},
    {"MCODE", G::MCode, 6, -1, -1, 0, "[자재] 찾기", "[자재] 찾기 결과"},
    {"LCODE", G::LCode, 7, -1, -1, 0, "[노임] 찾기", "[노임] 찾기 결과"},
    {"GCODE", G::GCode, 8, -1, -1, 0, "[경비] 찾기", "[경비] 찾기 결과"},
    {"QCODE", G::QCode, 9, -1, -1, 0, "[수량산출] 찾기", "[수량산출] 찾기 결과"},
    {"JLCODE", G::Jlme, 12, -1, -1, 'L', "[중기사용료 노임] 찾기", "[중기사용료 노임] 찾기 결과"},
    {"JMCODE", G::Jlme, 12, -1, -1, 'M', "[중기사용료 자재] 찾기", "[중기사용료 자재] 찾기 결과"},
    {"JGCODE", G::Jlme, 12, -1, -1, 'G', "[중기사용료 경비] 찾기", "[중기사용료 경비] 찾기 결과"},
    {"FCODE", G::FCode, -1, -1, -1, 0, "[공식] 찾기", "[공식] 찾기 결과"},
    {"LADB", G::Ladb, -1, -1, -1, 0, "[노임DB] 찾기", "[노임DB] 찾기 결과"},
}};
// Stands in for a key that is not in the table, so FindKindOf can return a reference in all cases.
// Its group leads to no table and no keywords.
const FindKind kUnknown = {"", G::None, -1, -1, -1, 0, "찾기", "찾기"};

// The word TFNO stands for the field F_TFNOS, while F_TFNO is reached by TNO; mind this when
// adding words.
const FindKeyword kCommon[] = {
    {"DES", "upper(F_DES)"},   {"SIZE", "upper(F_SIZE)"}, {"UNIT", "upper(F_QUNIT)"},
    {"BIGO", "upper(F_BIGO)"}, {"TFNO", "F_TFNOS"},       {"TNO", "F_TFNO"},
};
// The detail tables; the list-selection dialog adds SOS after SEQ.
const FindKeyword kDetailHead[] = {{"SEQ", "F_SEQ"}};
const FindKeyword kDetailSos[] = {{"SOS", "upper(F_SOS)"}};
// In the detail tables CODE means F_CODE1 and CODM means F_CODE; elsewhere CODE is F_CODE.
// RewriteFindExpr takes the first word a name starts with, so a longer word belongs before its own
// beginning, as LA0 before LA. That pair would give F_LA0 either way, but a new pair may not.
const FindKeyword kDetailTail[] = {
    {"CODE", "upper(F_CODE1)"},
    {"CODM", "upper(F_CODE)"},
    {"QMOD", "F_QMOD"},
    {"QTY", "F_QQTY"},
    {"INC", "F_QINC"},
    {"LA0", "F_LA0"},
    {"MA0", "F_MA0"},
    {"EQ0", "F_EQ0"},
    {"LA", "F_LA"},
    {"MA", "F_MA"},
    {"EQ", "F_EQ"},
    {"SPY", "upper(F_TUNIT)"},
    {"OP", "F_QMOD"},
};
const FindKeyword kCode[] = {{"CODE", "upper(F_CODE)"}};
const FindKeyword kMCode[] = {{"MA1", "F_MA1"}, {"MA2", "F_MA2"}, {"MA3", "F_MA3"}};
const FindKeyword kLCode[] = {{"LA1", "F_LA1"}, {"LA2", "F_LA2"}, {"LA3", "F_LA3"}};
const FindKeyword kGCode[] = {{"MA1", "F_MA1"}, {"MA2", "F_MA2"}, {"MA3", "F_MA3"},
                              {"LA1", "F_LA1"}, {"LA2", "F_LA2"}, {"LA3", "F_LA3"},
                              {"EQ1", "F_EQ1"}, {"EQ2", "F_EQ2"}, {"EQ3", "F_EQ3"}};
const FindKeyword kJlme[] = {{"LA", "F_LA"}, {"MA", "F_MA"}, {"EQ", "F_EQ"}};
// The words of kJlme in another order. None of them begins another, so a rewrite comes out the
// same and just the order of the returned list differs.
const FindKeyword kJlmeSelect[] = {{"MA", "F_MA"}, {"LA", "F_LA"}, {"EQ", "F_EQ"}};
const FindKeyword kLadb[] = {{"LA", "F_LA"}};

template <size_t N> void Add(std::vector<FindKeyword>& out, const FindKeyword (&words)[N]) {
    for (const FindKeyword& w : words)
        out.push_back(w);
}

// The list tables' keywords for one kind.
void AddList(std::vector<FindKeyword>& out, std::string_view key) {
    out.push_back({"CODE", "upper(F_CODE)"});
    out.push_back({"TID", "upper(F_TF)"});
    if (key == "HCODE2") {
        out.push_back({"HON", "F_TFNO"});
        out.push_back({"SAN", "F_TFNOS"});
    }
    if (key == "ECODE2") out.push_back({"JUN", "F_TFNO"});
    for (FindKeyword k : {FindKeyword{"QMOD", "F_QMOD"}, FindKeyword{"QTY", "F_QQTY"},
                          FindKeyword{"LA", "F_LA"}, FindKeyword{"MA", "F_MA"},
                          FindKeyword{"EQ", "F_EQ"}, FindKeyword{"AUTO", "upper(F_AUTO)"}})
        out.push_back(k);
}

std::vector<FindKeyword> GroupKeywords(const FindKind& kind, bool select) {
    std::vector<FindKeyword> out;
    Add(out, kCommon);
    switch (kind.group) {
    case G::Detail:
        Add(out, kDetailHead);
        if (select) Add(out, kDetailSos);
        Add(out, kDetailTail);
        break;
    case G::List:
        AddList(out, kind.key);
        break;
    case G::MCode:
        Add(out, kCode), Add(out, kMCode);
        break;
    case G::LCode:
        Add(out, kCode), Add(out, kLCode);
        break;
    case G::GCode:
        Add(out, kCode), Add(out, kGCode);
        break;
    case G::QCode:
    case G::FCode:
        Add(out, kCode);
        break;
    case G::Jlme:
        Add(out, kCode), Add(out, select ? kJlmeSelect : kJlme);
        break;
    case G::Ladb:
        Add(out, kCode), Add(out, kLadb);
        break;
    case G::None:
        // Drops the common words added above, so an unknown kind has no keywords at all.
        out.clear();
        break;
    }
    return out;
}

bool IsNameByte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::span<const FindKind> FindKinds() {
    return kKinds;
}

const FindKind& FindKindOf(std::string_view key) {
    for (const FindKind& k : kKinds)
        if (key == k.key) return k;
    return kUnknown;
}

// The formula and wage tables are global and work without a project; the other known kinds give
// nullptr when there is none.
TVynTable* FindKindTable(const FindKind& kind, TProjInfo* project) {
    switch (kind.group) {
    case G::FCode:
        return &FormulaTable;
    case G::Ladb:
        return &LdbCostTable;
    case G::None:
        return nullptr;
    default:
        return project ? &project->Table(kind.table) : nullptr;
    }
}

std::vector<FindKeyword> FindKeywords(const FindKind& kind) {
    return GroupKeywords(kind, false);
}

// JLME is not a key of kKinds, so it gets a kind of its own here, without a letter. The single J
// kinds, FCODE, LADB and unknown keys give an empty list.
std::vector<FindKeyword> SelectKeywords(std::string_view kind) {
    if (kind == "JLME") {
        static const FindKind jlme = {"JLME", G::Jlme, 12, -1, -1, 0, "", ""};
        return GroupKeywords(jlme, true);
    }
    const FindKind& k = FindKindOf(kind);
    if (k.group == G::FCode || k.group == G::Ladb || k.group == G::Jlme) return {};
    return GroupKeywords(k, true);
}

// Copies the text piece by piece and replaces names that start with a keyword. For a detail kind,
// code="ab1" .and. qty>0 becomes upper(F_CODE1)="AB1" .AND. F_QQTY>0. Literals are upper-cased
// with the rest beforehand, but no keyword is replaced in them. A field name typed in full, such
// as F_CODE, starts with no keyword and passes unchanged.
std::string RewriteFindExpr(std::string_view text, std::span<const FindKeyword> keywords) {
    // Upper-cased as the engine's UPPER() does the fields it is compared with.
    const std::string s = DesSizeFilter(xbase::UpperBytes(text));
    std::string out;
    out.reserve(s.size() * 2);
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '"' || c == '\'' || c == '[') {
            // A literal, to its closing delimiter (or the end): never rewritten.
            const size_t close = s.find(c == '[' ? ']' : c, i + 1);
            const size_t end = close == std::string::npos ? s.size() : close + 1;
            out.append(s, i, end - i);
            i = end;
        } else if (IsLeadByte(c)) {
            // Both bytes go together, as the second can look like a letter or a bracket. The min
            // covers a pair cut off at the end.
            out.append(s, i, std::min<size_t>(2, s.size() - i));
            i += 2;
        } else if (IsNameByte(c)) {
            size_t end = i;
            while (end < s.size() && IsNameByte(s[end]))
                ++end;
            const std::string_view name(s.data() + i, end - i);
            size_t next = end;
            while (next < s.size() && s[next] == ' ')
                ++next;
            // A name before a bracket, with or without blanks between, is a function and stays as
            // typed. Otherwise MAX( would match the keyword MA and turn into F_MAX(.
            const bool function = next < s.size() && s[next] == '(';
            const FindKeyword* hit = nullptr;
            if (!function && !IsDigit(c))
                for (const FindKeyword& k : keywords)
                    if (name.starts_with(k.word)) {
                        hit = &k;
                        break;
                    }
            if (hit) {
                // What follows the keyword is kept, so one word serves numbered fields too: with
                // LA in the list, LA2 becomes F_LA2.
                out += hit->field;
                out.append(name.substr(std::string_view(hit->word).size()));
            } else {
                out.append(name);
            }
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

bool SetCountedFilter(TVynTable* table, const std::string& filter) {
    if (!table || !table->Active()) return false;
    xbase::Area& area = table->Engine();
    // Both ways to fail end with no filter at all, so an earlier filter on the table is lost even
    // when this returns false.
    if (!xbase::Done(area.SetFilter(filter))) {
        area.ClearFilter();
        return false;
    }
    if (area.Count() == 0) {
        area.ClearFilter();
        return false;
    }
    return true;
}

// For a known kind `expr` is rewritten in place, also when the filter then fails or matches
// nothing.
bool FindChangeFilter(std::string& expr, const FindKind& kind, TProjInfo* project) {
    if (!kind.Known()) return false;
    expr = RewriteFindExpr(expr, FindKeywords(kind));
    return SetCountedFilter(FindKindTable(kind, project), expr);
}

bool BuildPage1Filter(const FindKind& kind, FindPage1Mode mode, std::string text,
                      std::string& filter) {
    // at() gives a position above 0 when the text occurs anywhere in the code. Detail kinds search
    // the child code F_CODE1, the others the record's own F_CODE.
    if (mode == FindPage1Mode::Code) {
        filter = "(at(" + xbase::QuoteLiteral(text) +
                 (kind.group == G::Detail ? ",F_CODE1)>0)" : ",F_CODE)>0)");
        return true;
    }
    const bool ho = mode == FindPage1Mode::HoNo;
    if (!IsNumber(text)) {
        ShowMessage(MsgKind::Warning,
                    ho ? "호표번호는 숫자만 가능합니다." : "산근번호는 숫자만 가능합니다.");
        return false;
    }
    // IsNumber let digits, a sign and a point through only: quoting is plain.
    if (kind.group == G::List && std::string_view(kind.key) == "HCODE2") {
        // The number is right-aligned in 4 before the comparison: 12 in HoNo mode gives (F_TFNO="
        // 12" .and. F_TF="T"), and in the other number mode (F_TFNOS="  12" .and. F_TF="F").
        filter = std::string(ho ? "(F_TFNO=" : "(F_TFNOS=") + "\"" + PadLeft(Variant(text), 4) +
                 "\"" + (ho ? " .and. F_TF=\"T\")" : " .and. F_TF=\"F\")");
    } else {
        // Here the field is trimmed instead, so the number goes in without padding:
        // ("12"=alltrim(F_FORM) .and. alltrim(F_TUNIT)="T").
        filter = "(\"" + text +
                 "\"=alltrim(F_FORM) .and. alltrim(F_TUNIT)=" + (ho ? "\"T\")" : "\"F\")");
    }
    return true;
}

// ---- FindOPTION.INI ----

std::filesystem::path FindOptionPath() {
    return WorkDir() / "FindOPTION.INI";
}

TFindOptions ReadFindOptions() {
    TFindOptions o;
    TIniFile ini(FindOptionPath());
    const std::string s = "FIND";
    // Without the file or its section, the defaults are written out and returned. If that write
    // fails, the user sees its message and the defaults still apply.
    if (!std::filesystem::exists(ini.FileName()) || !ini.SectionExists(s)) {
        WriteFindOptions(o);
        return o;
    }
    // Each read passes the current value as its default, so a missing key leaves that option
    // unchanged.
    o.iPage = ini.ReadInteger(s, "iPAGE", o.iPage);
    o.sPG1 = ini.ReadString(s, "sPG1", o.sPG1);
    o.bCode = ini.ReadBool(s, "bCode", o.bCode);
    o.bSNO = ini.ReadBool(s, "bSNO", o.bSNO);
    o.bHNO = ini.ReadBool(s, "bHNO", o.bHNO);
    o.sPG2 = ini.ReadString(s, "sPG2", o.sPG2);
    o.bDES = ini.ReadBool(s, "bDES", o.bDES);
    o.bSIZE = ini.ReadBool(s, "bSIZE", o.bSIZE);
    o.bUNIT = ini.ReadBool(s, "bUNIT", o.bUNIT);
    o.bBIGO = ini.ReadBool(s, "bBIGO", o.bBIGO);
    o.sPG3 = ini.ReadString(s, "sPG3", o.sPG3);
    o.bCSan = ini.ReadBool(s, "bCSan", o.bCSan);
    o.bMSan = ini.ReadBool(s, "bMSan", o.bMSan);
    return o;
}

bool WriteFindOptions(const TFindOptions& o) {
    std::error_code ec;
    std::filesystem::create_directories(WorkDir(), ec);
    TIniFile ini(FindOptionPath());
    const std::string s = "FIND";
    TIniSave save(ini);
    bool ok = ini.WriteInteger(s, "iPAGE", o.iPage);
    // The write stands before && so that it still runs after an earlier one failed; with ok first,
    // the remaining keys would be skipped.
    ok = ini.WriteString(s, "sPG1", o.sPG1) && ok;
    ok = ini.WriteBool(s, "bCode", o.bCode) && ok;
    ok = ini.WriteBool(s, "bSNO", o.bSNO) && ok;
    ok = ini.WriteBool(s, "bHNO", o.bHNO) && ok;
    ok = ini.WriteString(s, "sPG2", o.sPG2) && ok;
    ok = ini.WriteBool(s, "bDES", o.bDES) && ok;
    ok = ini.WriteBool(s, "bSIZE", o.bSIZE) && ok;
    ok = ini.WriteBool(s, "bUNIT", o.bUNIT) && ok;
    ok = ini.WriteBool(s, "bBIGO", o.bBIGO) && ok;
    ok = ini.WriteString(s, "sPG3", o.sPG3) && ok;
    ok = ini.WriteBool(s, "bCSan", o.bCSan) && ok;
    ok = ini.WriteBool(s, "bMSan", o.bMSan) && ok;
    if (ok && save.Commit()) return true;
    ShowMessage(MsgKind::Error, FileWriteFailure("찾기 설정", FindOptionPath()));
    return false;
}

// Kinds not named here keep the defaults of FindPageLayout. HCODE2 alone switches on the numbers,
// and FCODE goes without the remark, which SetFindText also leaves out of its scan.
FindPageLayout FindLayoutOf(const FindKind& kind) {
    FindPageLayout l;
    const std::string_view key = kind.key;
    if (key == "NCODE1" || key == "HCODE1" || key == "NCODE2") {
        l.codeSan = l.codeSanFromOption = l.memoSan = true;
    } else if (key == "ECODE1" || key == "ECODE2" || key == "QCODE") {
        l.codeSan = l.memoSan = true;
    } else if (key == "HCODE2") {
        l.numbers = l.codeSan = l.codeSanFromOption = l.memoSan = true;
    } else if (key == "FCODE") {
        l.bigo = false;
    }
    return l;
}

} // namespace vyn
