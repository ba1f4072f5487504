/*
 * Loads, checks and saves the calculation basis kept in a project's JUNG.DBF, passing it around as
 * a JungValues whose entry i belongs to kFields[i]. Init opens the project's table exclusively and
 * keeps it held. Display, DisplayTemplate and JungCopyFrom change only the values in memory, taken
 * from the project, another folder or another open project. Commit is the step that writes them:
 * it checks the formulas, fills the first record, closes the table and reloads the project's
 * decimals.
 */
#include "resources/jungbasis.h"

#include "calc/funcsets.h"
#include "calc/vqmacro.h"
#include "core/catalogcreate.h"
#include "core/projinfo.h"
#include "core/startupcalc.h"
#include "core/utils.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "platform/paths.h"

namespace vyn {

namespace {

constexpr JungKind N = JungKind::Number;
constexpr JungKind F = JungKind::Formula;
constexpr JungKind D = JungKind::Decimal;
constexpr JungPage Eq = JungPage::Expense;
constexpr JungPage La = JungPage::Labour;
constexpr JungPage Ma = JungPage::Material;

// The position here is the shared key: JungValues, JungFieldIndex and the index returned by
// CheckJungFormulas all follow it. The kind decides where a value lives, text for Formula and
// number for the other two, and the page decides when the check resets its ratios.
const std::array<JungField, JungFieldCount> kFields = {{
    {"F_US2WON", N, Eq},  {"F_US2WON1", N, Eq}, {"F_YEN2WON", N, Eq}, {"F_DM2WON", N, Eq},
    {"F_SDR2WON", N, Eq}, {"F_Eqty1", F, Eq},   {"F_Eqty2", F, Eq},   {"F_Eqty3", F, Eq},
    {"F_EInc2", N, Eq},   {"F_EInc3", N, Eq},   {"F_DecPEQ", D, Eq},  {"F_DecCEQ", D, Eq},
    {"F_DecEQ", D, Eq},   {"F_H1", F, La},      {"F_H2", F, La},      {"F_H21", F, La},
    {"F_H31", F, La},     {"F_H32", F, La},     {"F_H33", F, La},     {"F_Linc1", N, La},
    {"F_Linc2", N, La},   {"F_Linc3", N, La},   {"F_LincA", N, La},   {"F_LincB", N, La},
    {"F_LincC", N, La},   {"F_LincD", N, La},   {"F_LincE", N, La},   {"F_LincF", N, La},
    {"F_LincX", N, La},   {"F_LincY", N, La},   {"F_LincZ", N, La},   {"F_DecPLA", D, La},
    {"F_DecCLA", D, La},  {"F_DecLA", D, La},   {"F_Minc2", N, Ma},   {"F_Minc3", N, Ma},
    {"F_DecPMA", D, Ma},  {"F_DecCMA", D, Ma},  {"F_DecMA", D, Ma},
}};

// Decimal settings outside the editor's choices show and save as 0.
double DecimalChoice(int64_t v) {
    return v >= 0 && v <= 3 ? double(v) : 0.0;
}

// The folder the project's tables are opened in.
std::string ProjectFolder(const TProjInfo& p) {
    return ProjectFolderOf(p);
}

bool SameFolder(const std::string& a, const std::string& b) {
    std::error_code ec;
    // equivalent compares the folders on disk, so two spellings of one path match. It gives false
    // when a folder cannot be examined, and then the plain text comparison decides.
    return std::filesystem::equivalent(a, b, ec) || a == b;
}

} // namespace

const std::array<JungField, JungFieldCount>& JungFields() {
    return kFields;
}

int JungFieldIndex(const std::string& name) {
    for (int i = 0; i < JungFieldCount; ++i)
        if (EqualsNoCase(kFields[size_t(i)].name, name)) return i;
    return -1;
}

// Reads the table's current record. A field the table lacks is skipped and leaves its value in v
// as it was.
void ReadJungValues(xbase::Table& t, JungValues& v) {
    for (size_t i = 0; i < kFields.size(); ++i) {
        const int f = t.FieldIndex(kFields[i].name);
        if (f < 0) continue;
        switch (kFields[i].kind) {
        case JungKind::Formula:
            v.text[i] = Trim(t.GetString(f));
            break;
        case JungKind::Decimal:
            v.number[i] = DecimalChoice(t.GetInteger(f));
            break;
        case JungKind::Number:
            v.number[i] = t.GetDouble(f);
            break;
        }
    }
}

bool WriteJungValues(xbase::Table& t, const JungValues& v) {
    bool ok = true;
    // The loop stops at the first failed put, and the record is then discarded as a whole, so no
    // mix of old and new values is committed. A field missing from the table is passed over and
    // does not count as a failure.
    for (size_t i = 0; i < kFields.size() && ok; ++i) {
        const int f = t.FieldIndex(kFields[i].name);
        if (f < 0) continue;
        if (kFields[i].kind == JungKind::Formula)
            ok = xbase::Done(t.PutString(f, v.text[i]));
        else
            ok = xbase::Done(t.PutDouble(f, v.number[i]));
    }
    if (ok) ok = xbase::Done(t.Commit());
    if (!ok) t.Discard();
    return ok;
}

// Evaluates each formula on trial and returns the kFields index of the first that fails, or -1.
// With F_Eqty2 and F_H1 both wrong, the result is 6, the place of F_Eqty2.
int CheckJungFormulas(const JungValues& v) {
    TVqMacro& m = MacroEngine();
    // The ratio variables exist only for the check: gone on every way out.
    struct Cleared {
        TVqMacro& m;
        ~Cleared() {
            for (const char* n : {"SANG", "JUNG", "KWAN", "KAM"})
                m.SetVariable(n, MacroValue::Number(0), "-");
        }
    } cleared{m};
    // The formulas may name these ratios, so they need some value during the trial; 1 stands in
    // for each.
    auto ratios = [&] {
        for (const char* n : {"SANG", "JUNG", "KWAN"})
            m.SetVariable(n, MacroValue::Number(1), "F");
    };
    ratios();
    m.SetVariable("KAM", MacroValue::Number(1), "F");
    for (const char* name :
         {"F_Eqty1", "F_Eqty2", "F_Eqty3", "F_H1", "F_H2", "F_H21", "F_H31", "F_H32", "F_H33"}) {
        const int i = JungFieldIndex(name);
        // The three F_Eqty formulas each start with the ratios back at 1; the labour formulas
        // after them get no reset.
        if (kFields[size_t(i)].page == JungPage::Expense) ratios();
        m.Evaluate(v.text[size_t(i)]);
        if (m.ErrorCode() != 0) return i;
    }
    return -1;
}

// Closes first, so it can be called whether or not the table is open; Display and Commit rely on
// that to take the hold again.
bool TJungBasis::Hold() {
    table_.Close();
    table_.SetExclusive(true);
    return table_.OpenExclusive(folder_, JungFileName, "CDX");
}

bool TJungBasis::Init(TProjInfo& project) {
    RegisterFormulaFunctions(0);
    project_ = &project;
    folder_ = ProjectFolder(project);
    if (folder_.empty()) return false; // never the current folder
    // A missing file is created and an existing one upgraded before Hold, so the held table
    // already has its final structure.
    if (FindFileNoCase(folder_, JungFileName).empty()) EnsureJungDbf(folder_);
    UpgradeJungDbf(folder_);
    if (Hold()) return true;
    table_.Close();
    return false;
}

// For the project's own folder it reads the held table. For another folder it gives up the hold,
// opens that table shared, reads it and takes the hold again. True means that a record was read
// into v.
bool TJungBasis::Display(const std::string& folder, JungValues& v) {
    const bool other = !SameFolder(folder, folder_);
    TVynTable shown;
    TVynTable* source = &table_;
    if (other) {
        table_.Close();
        UpgradeJungDbf(folder);
        shown.SetExclusive(false);
        if (!FindFileNoCase(folder, JungFileName).empty() &&
            shown.OpenTable(folder, JungFileName, "CDX")) {
            source = &shown;
        } else {
            // After this warning source still points to the project's own table, so once the hold
            // is back, its values are shown instead and the result can still be true.
            ShowMessage(MsgKind::Warning, PathText(folder) + "에 JUNG.DBF 화일이 없습니다.");
            if (!Hold()) {
                table_.Close();
                return false;
            }
        }
    }
    bool read = false;
    // A table without records leaves v unchanged and makes the result false.
    if (source->GoTop() && !source->Eof()) {
        ReadJungValues(source->Data(), v);
        read = true;
    }
    if (source == &shown) {
        shown.Close();
        Hold(); // a refusal is mended when the values are saved
    }
    return read;
}

bool TJungBasis::DisplayTemplate(JungValues& v) {
    return Display(SyscomDir().string(), v);
}

TJungBasis::Save TJungBasis::Commit(const JungValues& v, int& badField) {
    // badField is set on every call, to -1 when all formulas pass. The check comes before any
    // table access, so a wrong formula leaves the file untouched.
    badField = CheckJungFormulas(v);
    if (badField >= 0) return Save::BadFormula;
    // The table may be closed here, after an earlier save or when Display could not take the hold
    // back.
    if (!table_.Active() && !Hold()) {
        table_.Close();
        return Save::Refused;
    }
    xbase::Table& t = table_.Data();
    bool ok = true;
    // The values live in the first record; an empty table gets one appended to receive them.
    if (!table_.GoTop() || table_.Eof()) ok = xbase::Done(t.Append());
    if (!ok || !WriteJungValues(t, v)) return Save::Refused;
    // The exclusive hold ends before the decimals are reloaded, and a further Commit opens the
    // table again.
    Close();
    MacroEngine().ClearVariables();
    if (project_) LoadJungDecimals(*project_);
    return Save::Saved;
}

void TJungBasis::Close() {
    table_.Close();
}

std::vector<std::string> JungCopySources(const TProjInfo& current) {
    std::vector<std::string> codes;
    for (int s = 1; s <= ProjSlotCount; ++s) {
        const TProjInfo* p = ProjSlot(s);
        // The slots are taken as filled from 1 without gaps, so the first empty one ends the list.
        // With A, B and C open and B current, the result is A and C.
        if (!p || Trim(p->Code).empty()) break;
        if (Trim(p->Code) != Trim(current.Code)) codes.push_back(Trim(p->Code));
    }
    return codes;
}

bool PrepareJungCopy(const TProjInfo& current, std::vector<std::string>& codes) {
    codes = JungCopySources(current);
    if (OpenProjectCount < 2 || codes.empty()) {
        ShowMessage(MsgKind::Warning, "갱신해올 대상이 없습니다.");
        return false;
    }
    return true;
}

// False leaves v untouched. True means the source table could be opened; if it has no record, v
// also stays as it was.
bool JungCopyFrom(const std::string& code, JungValues& v) {
    const TProjInfo* source = nullptr;
    for (int s = 1; s <= ProjSlotCount && !source; ++s) {
        const TProjInfo* p = ProjSlot(s);
        if (!p || Trim(p->Code).empty()) break;
        if (Trim(p->Code) == Trim(code)) source = p;
    }
    if (!source) {
        ShowMessage(MsgKind::Warning, "복사해올 프로젝트를 선택하십시오.");
        return false;
    }
    const std::string folder = ProjectFolder(*source);
    TVynTable t;
    // Opened shared, since the source project is itself open and its table may be in use.
    t.SetExclusive(false);
    if (folder.empty() || FindFileNoCase(folder, JungFileName).empty() ||
        !t.OpenTable(folder, JungFileName, "CDX")) {
        ShowMessage(MsgKind::Warning,
                    "선택된 프로젝트에는 중기사용료 산출 기초가 없습니다." + OpenFaultLine(t));
        return false;
    }
    if (t.GoTop() && !t.Eof()) ReadJungValues(t.Data(), v);
    t.Close();
    return true;
}

} // namespace vyn
