/*
 * Checks a formula row and writes it field by field into the formula table, either into a new
 * record or over the current one. Refusals come before the table is touched, and an engine failure
 * undoes a record that was appended.
 */
#include "core/formularow.h"

#include "core/catalog.h"
#include "core/memorefs.h"
#include "core/rowwrite.h"
#include "core/startup.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"

namespace vyn {

bool FormulaCodeAllowed(const std::string& code) {
    const std::string c = Trim(code);
    if (c.empty()) {
        ShowMessage(MsgKind::Warning, "코드를 입력해야 합니다.");
        return false;
    }
    if (c[0] != 'F' && c[0] != 'Z') {
        ShowMessage(MsgKind::Warning, "코드는 \"F\",\"Z\"로 시작해야 합니다.");
        return false;
    }
    return true;
}

bool WriteFormulaRow(const FormulaRow& row, bool append) {
    if (!FormulaCodeAllowed(row.code)) return false;
    if (row.memo.size() > MemoMaxLength) {
        ShowMessage(MsgKind::Warning, "공식 내용이 너무 깁니다. (최대 65,518바이트)");
        return false;
    }
    xbase::Table& t = FormulaTable.Data();
    if (!FormulaTable.Active() || (!append && (FormulaTable.Eof() || t.Deleted()))) {
        ShowMessage(MsgKind::Error, "자료를 저장하지 못했습니다.");
        return false;
    }
    xbase::Status s = append ? t.Append() : xbase::Status::Ok;
    // True only when Append itself worked, so DropFailedRow can tell a new record from an existing
    // one.
    const bool appended = append && xbase::Done(s);
    // Each step runs only if the one before succeeded, so s keeps the first failure for the
    // message. The code is trimmed as in the check: " F12" is stored starting with "F".
    if (xbase::Done(s)) s = t.PutString("F_CODE", FitBytes(Trim(row.code), CodeWidth));
    if (xbase::Done(s)) s = t.PutString("F_DES", row.des);
    if (xbase::Done(s)) s = t.PutString("F_SIZE", row.size);
    if (xbase::Done(s)) s = t.PutString("F_QUNIT", row.unit);
    if (xbase::Done(s)) s = t.WriteMemo("F_MEMO", row.memo);
    if (xbase::Done(s)) s = t.Commit();
    ForgetReadMemos();
    if (xbase::Done(s)) return true;
    DropFailedRow(t, appended);
    // The file that failed (the memo file for a memo) and why.
    ShowMessage(MsgKind::Error, "자료를 저장하지 못했습니다.\r" + TableFaultText(FormulaTable, s));
    return false;
}

} // namespace vyn
