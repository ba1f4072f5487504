/*
 * Reads, deletes and saves rows of the open formula table for the browser and its entry dialog.
 * The table's cursor is the shared state: reading, deleting and Start act on the row it stands on.
 * An entry runs InitFormulaEdit, then Start, then Confirm, because Confirm compares the code with
 * the one Start remembered.
 */
#include "resources/formulalib.h"

#include "core/catalog.h"
#include "core/memorefs.h"
#include "core/projservices.h"
#include "core/startup.h"
#include "core/utils.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"

namespace vyn {

namespace {
std::string startCode;

std::string Padded(const std::string& code) {
    return FitBytes(Trim(code), CodeWidth);
}
} // namespace

FormulaRow CurrentFormulaRow() {
    FormulaRow r;
    if (!FormulaTable.Active() || FormulaTable.Eof()) return r;
    xbase::Table& t = FormulaTable.Data();
    r.code = Trim(t.GetString("F_CODE"));
    r.des = TrimRight(t.GetString("F_DES"));
    r.size = TrimRight(t.GetString("F_SIZE"));
    r.unit = TrimRight(t.GetString("F_QUNIT"));
    ReadMemoField(t, "F_MEMO", r.memo);
    return r;
}

bool DeleteCurrentFormula() {
    if (!FormulaTable.Active() || FormulaTable.Eof()) return false;
    if (Ask(MsgKind::Question, "데이타를 삭제하시겠습니까?", MsgButtons::YesNo) != MsgButton::Yes)
        return false;
    xbase::Table& t = FormulaTable.Data();
    // Commit runs only after a successful Delete; if either fails, the pending change is
    // discarded.
    if (xbase::Done(t.Delete()) && xbase::Done(t.Commit())) return true;
    t.Discard();
    return false;
}

bool SetFormulaStartCode(const std::string& code) {
    startCode = code;
    return true;
}

const std::string& FormulaStartCode() {
    return startCode;
}

bool PrepareFormulaBrowser() {
    if (!FormulaTable.Active()) return false;
    FormulaTable.Data().ClearFilter();
    if (!Trim(startCode).empty())
        SeekSoft(FormulaTable, Padded(startCode));
    else
        FormulaTable.GoTop();
    return true;
}

bool TFormulaEntry::InitFormulaEdit(const std::string& mode) {
    mode_ = mode;
    done_ = false;
    return true;
}

std::string TFormulaEntry::Caption() const {
    return mode_ == "MOD" ? "공식 수정" : "공식 추가";
}

FormulaRow TFormulaEntry::Start() {
    FormulaRow r = CurrentFormulaRow();
    if (mode_ == "MOD") remembered_ = r.code;
    return r;
}

TFormulaEntry::Ok TFormulaEntry::Confirm(FormulaRow& row) {
    row.code = UpperAscii(Trim(row.code));
    if (!FormulaTable.Active()) return Ok::Refused;
    const uint32_t here = FormulaTable.RecNo();
    const bool add = mode_ != "MOD";
    // In "MOD" an unchanged code would find its own row and count as a duplicate, so the search is
    // skipped for it.
    if (add || row.code != remembered_) {
        // An empty code is not searched for and goes on to WriteFormulaRow. The seek moves the
        // shared cursor, so Go(here) follows whether or not a row was found.
        const bool exists = !row.code.empty() && SeekExact(FormulaTable, Padded(row.code));
        FormulaTable.Go(here);
        if (exists) {
            ShowMessage(MsgKind::Warning, "동일한 코드가 존재합니다.");
            if (!add) row.code = remembered_;
            return Ok::Duplicate;
        }
    }
    if (!WriteFormulaRow(row, add)) return Ok::Refused;
    done_ = true;
    return Ok::Done;
}

} // namespace vyn
