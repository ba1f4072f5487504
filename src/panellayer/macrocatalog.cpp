/*
 * Serves the macro window around the running of a macro: it picks the table a selection runs over,
 * lists, reads and saves macro texts held as rows of FormulaTable, and keeps the last text and the
 * window geometry on disk. InitMacro fills the shared MacroWindow, which stores a bare pointer, so
 * the project must outlive its use there. A category code feeds DisplayMac, and a code listed by
 * it can go to ReadMacroEntry. These lookups and SaveUserMacro move FormulaTable's current row.
 */
#include "panellayer/macrocatalog.h"

#include "calc/vqmacro.h"
#include "core/codescheme.h"
#include "core/formularow.h"
#include "core/memorefs.h"
#include "core/projservices.h"
#include "core/startup.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "panellayer/chamjo.h"
#include "platform/filereplace.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"

#include <fstream>
#include <sstream>

namespace vyn {

MacroWindowState MacroWindow;

int MacroTargetTable(int codeClass, const std::string& firstKey) {
    // An empty key has length 0 and so counts as a list code: a selection without keys gets the
    // list table. For classes without a list and detail pair the key has no effect.
    bool list = Trim(firstKey).size() <= size_t(CodeWidth);
    switch (codeClass) {
    case ClassN:
        return list ? TblNCode2 : TblNCode1;
    case ClassH:
        return list ? TblHCode2 : TblHCode1;
    case ClassE:
        return list ? TblECode2 : TblECode1;
    case ClassM:
        return TblMCode;
    case ClassL:
        return TblLCode;
    case ClassG:
        return TblGCode;
    case ClassQ:
        return TblQCode;
    default:
        return TblJlme;
    }
}

void InitMacro(TProjInfo& project, const std::vector<std::string>& keys, int codeClass) {
    MacroWindow.project = &project;
    MacroWindow.keys = keys;
    MacroWindow.tableIndex =
        MacroTargetTable(codeClass, keys.empty() ? std::string() : keys.front());
}

std::string MacroCategoryCaption(int entry) {
    static const char* const captions[MacroCategoryCount] = {
        "필드조작(내역서)", "필드조작(일위대가)", "필드조작(기초단가)", "계산 및 문자조작",
        "특수응용기능",     "필드예약어 설명",    "사용자정의 기능",    "전체기능"};
    return entry >= 0 && entry < MacroCategoryCount ? captions[entry] : "";
}

std::string MacroCategoryCode(int entry) {
    // Entry 0 gives "1" and entry 5 gives "6". Entry 7 ends up with the empty string, which
    // DisplayMac turns into the bare prefix "Z-M".
    if (entry >= 0 && entry <= 5) return std::to_string(entry + 1);
    return entry == 6 ? "U" : "";
}

std::vector<MacroCatalogueEntry> DisplayMac(const std::string& category) {
    std::vector<MacroCatalogueEntry> out;
    if (!FormulaTable.Active()) return out;
    std::string prefix = "Z-M" + category.substr(0, 1);
    // A filter left on the table could hide entries; it is not put back afterwards.
    FormulaTable.Data().ClearFilter();
    SeekSoft(FormulaTable, prefix);
    xbase::Table& t = FormulaTable.Data();
    while (!FormulaTable.Eof()) {
        std::string code = t.GetString("F_CODE");
        // Codes sharing the prefix stand together in code order, so the first one that differs
        // ends the list.
        if (code.compare(0, prefix.size(), prefix) != 0) break;
        out.push_back({Trim(code), Trim(t.GetString("F_SIZE")), Trim(t.GetString("F_DES"))});
        if (!FormulaTable.Skip(1)) break;
    }
    return out;
}

bool ReadMacroEntry(const std::string& code, std::string& text) {
    text.clear();
    // Codes from DisplayMac are trimmed, while the exact seek works on the full width, hence the
    // padding.
    if (!FormulaTable.Active() || !SeekExact(FormulaTable, PadRight(Variant(code), CodeWidth)))
        return false;
    ReadMemoField(FormulaTable.Data(), "F_MEMO", text);
    return true;
}

std::string UserMacroCode(const std::string& userCode) {
    // The prefix takes 4 of the 12 columns and leaves 8 for the user: " ab1 " becomes "Z-MUAB1"
    // and five blanks.
    return MacroUpper(PadRight(Variant("Z-MU" + Trim(userCode)), CodeWidth));
}

UserMacroSave SaveUserMacro(const std::string& userCode, const std::string& note1,
                            const std::string& note2, const std::string& text) {
    if (Trim(userCode).empty()) {
        CurrentMessageBackend().Show(MsgKind::Information, "입력", "코드를 입력하십시오.",
                                     MsgButtons::Ok, MsgButton::Ok);
        return UserMacroSave::Refused;
    }
    if (!FormulaTable.Active()) return UserMacroSave::Failed;
    std::string code = UserMacroCode(userCode);
    // The answer serves twice: it decides whether to ask before overwriting, and its inverse tells
    // WriteFormulaRow that the row is new.
    const bool exists = SeekExact(FormulaTable, code);
    if (exists && CurrentMessageBackend().Show(MsgKind::Question, "저장",
                                               "같은 코드의 데이타가 존재합니다. 덮어씌우겠습니까?",
                                               MsgButtons::YesNo, MsgButton::Yes) != MsgButton::Yes)
        return UserMacroSave::Declined;
    if (!WriteFormulaRow({code, note1, note2, "", text}, !exists)) return UserMacroSave::Failed;
    CurrentMessageBackend().Show(MsgKind::Information, "매크로식 저장", "저장되었습니다.",
                                 MsgButtons::Ok, MsgButton::Ok);
    return UserMacroSave::Saved;
}

std::filesystem::path MacroTextPath() {
    return JoinPath(WorkDir(), "Macro.Txt").path;
}

std::string LoadMacroText() {
    std::ifstream in(MacroTextPath(), std::ios::binary);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool SaveMacroText(const std::string& text) {
    std::filesystem::path p = MacroTextPath();
    if (p.empty()) return false;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Adds a CR only where an LF lacks one: "a\nb\r\n" becomes "a\r\nb\r\n", and text already
        // in CR LF form passes unchanged.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return ReplaceFileContents(p, out);
}

MacroGeometry ReadMacroGeometry() {
    MacroGeometry g;
    TIniFile ini(RetSizePath());
    // Passing the member's own value as the default keeps the built-in size when the key is
    // absent.
    g.oneWidth = ini.ReadInteger("MACONESIZE", "WIDTH", g.oneWidth);
    g.oneHeight = ini.ReadInteger("MACONESIZE", "HEIGHT", g.oneHeight);
    g.twoWidth = ini.ReadInteger("MACTWOSIZE", "WIDTH", g.twoWidth);
    g.twoHeight = ini.ReadInteger("MACTWOSIZE", "HEIGHT", g.twoHeight);
    g.left = ini.ReadInteger("MACLEFT", "LEFT", g.left);
    g.top = ini.ReadInteger("MACTOP", "TOP", g.top);
    return g;
}

bool WriteMacroGeometry(const MacroGeometry& g) {
    TIniFile ini(RetSizePath());
    TIniSave save(ini);
    bool ok = ini.WriteInteger("MACONESIZE", "WIDTH", g.oneWidth);
    // The write stands before && so that it still runs after an earlier one failed; Commit is
    // reached only when all six succeeded.
    ok = ini.WriteInteger("MACONESIZE", "HEIGHT", g.oneHeight) && ok;
    ok = ini.WriteInteger("MACTWOSIZE", "WIDTH", g.twoWidth) && ok;
    ok = ini.WriteInteger("MACTWOSIZE", "HEIGHT", g.twoHeight) && ok;
    ok = ini.WriteInteger("MACLEFT", "LEFT", g.left) && ok;
    ok = ini.WriteInteger("MACTOP", "TOP", g.top) && ok;
    return TellWindowPlaceSave(ok && save.Commit(), RetSizePath());
}

} // namespace vyn
