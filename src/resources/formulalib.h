#pragma once
// The system formula library (SYSCOM/FILE2F.DBF, the program's FormulaTable):
// formulas under codes beginning "F" and work macros under "Z". Every save
// of the library editor and of its entry dialog goes through WriteFormulaRow.
// The browser's start code and the entry dialog's logic are here too; their
// windows are in gui/.

#include <string>

#include "core/formularow.h"

namespace vyn {

// FormulaRow, FormulaCodeAllowed and WriteFormulaRow: core/formularow.h.

// The current row of the library.
FormulaRow CurrentFormulaRow();

// Asks "데이타를 삭제하시겠습니까?" and deletes the current row on Yes.
bool DeleteCurrentFormula();

// The code the next browser opens on (kept until set again).
bool SetFormulaStartCode(const std::string& code);
const std::string& FormulaStartCode();
// Readies the library for the browser: filter cleared, positioned at the
// start code by soft seek when one is set. False when the library is closed.
bool PrepareFormulaBrowser();

// The entry dialog ("공식 추가" / "공식 수정").
class TFormulaEntry {
public:
    // "ADD" or "MOD"; clears the done flag.
    bool InitFormulaEdit(const std::string& mode);
    // The dialog's caption and starting values: the current row of the
    // library (a new formula starts as a copy of it); "MOD" remembers its code.
    std::string Caption() const;
    FormulaRow Start();

    enum class Ok { Done, Duplicate, Refused };
    // "확인": the code upper-cased; an existing code gives "동일한 코드가
    // 존재합니다." (in "MOD" only when the code changed; row.code then gets the
    // remembered code back). A refused write leaves the dialog open.
    Ok Confirm(FormulaRow& row);
    bool IsDone() const { return done_; }
    const std::string& Mode() const { return mode_; }

private:
    std::string mode_ = "ADD";
    std::string remembered_;
    bool done_ = false;
};

} // namespace vyn
