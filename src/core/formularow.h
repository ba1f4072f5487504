#pragma once
// One row of the system formula library (SYSCOM/FILE2F.DBF, the program's
// FormulaTable) and its one writer. Every path that writes the library (the
// library editor and its entry dialog, formula code entry, saved work
// macros) goes through WriteFormulaRow, which holds the code rule and the
// memo limit and says so when the engine fails, so no path writes a row the
// rule refuses or reports a failed write as saved.

#include <string>

namespace vyn {

struct FormulaRow {
    std::string code, des, size, unit, memo;
};

// The code rule: the code, trimmed, is not blank ("코드를 입력해야 합니다.")
// and begins with "F" or "Z" ("코드는 "F","Z"로 시작해야 합니다."), both
// shown with the caption "경고".
bool FormulaCodeAllowed(const std::string& code);

// Writes the row into a new record (append) or the current one: false, with
// nothing written, when the code rule or the memo limit refuses it ("공식
// 내용이 너무 깁니다." over MemoMaxLength bytes) or the engine fails ("자료를
// 저장하지 못했습니다."; an appended record is taken away again).
[[nodiscard]] bool WriteFormulaRow(const FormulaRow& row, bool append);

} // namespace vyn
