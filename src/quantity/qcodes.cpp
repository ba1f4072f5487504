/*
 * Turns what is typed into the take-off grid into checked changes of the QCODE table, and supplies
 * the column data, typing limits, values summary and restart record that go with it. FixQCodeText
 * corrects text during editing, and CommitQCodeField then checks the finished text and appends or
 * writes the row. A changed code can carry its references along: the commit hands
 * RenameTakeOffRefs to ChangeCodeWhole, together with the write of the row itself. Logical columns
 * count from 1, and a record number of 0 stands for a blank row.
 */
#include "quantity/qcodes.h"

#include <algorithm>

#include "boq/codechange.h"
#include "calc/qtymemo.h"
#include "core/codescheme.h"
#include "core/memorefs.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/rowwrite.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "xbase/table.h"

namespace vyn {

namespace {

// The order must match QCol, because QColumnAt takes the entry at col - 1. The empty field name
// marks a column without storage, which CommitQCodeField tests before it writes.
const QColumn kColumns[QColCount] = {
    {"코  드", 100, "F_CODE"},  {"명  칭", 180, "F_DES"},  {"규  격", 100, "F_SIZE"},
    {"계산된 변수값", 200, ""}, {"비  고", 100, "F_BIGO"},
};

const char* kDuplicate = "동일한 코드가 존재합니다.";

void Warn(const std::string& text) {
    ShowMessage(MsgKind::Warning, text);
}

// The code text stays empty, since an appended row is the one outcome that hands a code back.
CommitResult Refuse(bool reopen) {
    return {CommitAction::Refused, reopen, {}};
}

// The test matches the capital letter alone, so the code has to be upper-cased before it comes
// here.
bool StartsWithQ(const std::string& code) {
    return !code.empty() && code[0] == 'Q';
}

} // namespace

// ---- named quantities ----

std::string QtySummary(double qty, std::string_view qtyMemo) {
    std::string s = "QTY=" + FormatNumMaxDecimals(qty, 0, 3);
    for (const QtyMemoLine& e : SplitQtyMemo(qtyMemo, true)) {
        std::string part = e.name + (e.colon ? "=" + e.value : std::string());
        // Colons left inside a name or a value are turned as well, so A:3 and a part such as A=1:2
        // both show without a colon.
        std::replace(part.begin(), part.end(), ':', '=');
        s += "," + part;
    }
    return s;
}

// ---- columns ----

const QColumn* QColumnAt(int col) {
    return col >= 1 && col <= QColCount ? &kColumns[col - 1] : nullptr;
}

// A number outside the enumeration falls to the default and gets 0, as the summary column does.
size_t QColumnLimit(int col) {
    switch (QCol(col)) {
    case QCol::Code:
        return 12;
    case QCol::Des:
    case QCol::Size:
    case QCol::Bigo:
        return 40;
    default:
        return 0;
    }
}

EditFix FixQCodeText(int col, std::string_view typed, size_t caret) {
    return FixTypedCell(typed, caret, QColumnLimit(col), QCol(col) == QCol::Code ? "Q" : nullptr);
}

// ---- commit ----

CommitResult CommitQCodeField(TProjInfo& project, int col, uint32_t recNo,
                              const std::string& text) {
    TVynTable& t = project.Table(TblQCode);
    if (!t.Active()) return Refuse(false);
    // A record that cannot be reached drops the edit without a message. Record 0 has nothing to
    // move to and passes on to the append below.
    if (recNo != 0 && !GoRecord(t, recNo)) return {CommitAction::Dropped, false, {}};
    xbase::Table& d = t.Data();
    if (QCol(col) == QCol::Code) {
        // The code takes its stored form before any test, so the duplicate check, the Q check and
        // the write all see the same bytes: " q100 " becomes "Q100".
        const std::string code = CutBytes(UpperAscii(Trim(text)), 12);
        if (code.empty()) {
            Warn("코드를 입력하십시오.");
            return Refuse(true);
        }
        if (CodeExists(t, code)) {
            Warn(kDuplicate);
            return Refuse(true);
        }
        if (!StartsWithQ(code)) return {CommitAction::Dropped, false, {}};
        if (recNo == 0) {
            if (const xbase::Status s = AppendCodeRow(t, code); !xbase::Done(s)) {
                ShowMessage(MsgKind::Error, "코드를 저장하지 못했습니다.\r" + TableFaultText(t, s));
                return Refuse(true);
            }
            // The new code goes back with the result, as the caller knew this row by record number
            // 0.
            return {CommitAction::Appended, false, code};
        }
        const std::string oldCode = Trim(d.GetString("F_CODE"));
        // The row the grid edits, given the new code (the question below may
        // have let the grid move the table).
        const auto putCode = [&] { return PutCodeAt(t, recNo, code); };
        if (Ask(MsgKind::Question, "내역에 물려있는 코드도 변경하시겠습니까?", MsgButtons::YesNo,
                MsgButton::Yes, "확인") == MsgButton::Yes) {
            // The code's row, the lines and memos naming the code and the
            // take-off references, all or nothing together (asked first:
            // nothing is held while it waits).
            if (!ChangeCodeWhole(project, oldCode, code, "QCODE", false, true, true,
                                 [&] { return RenameTakeOffRefs(project, oldCode, code); },
                                 {&t, putCode})
                     .ok)
                return Refuse(true); // said, naming the file
            return {CommitAction::Written, false, {}};
        }
        // Any answer but Yes comes here: the row alone gets the new code, and lines and memos go
        // on naming the old one.
        if (const xbase::Status s = putCode(); !xbase::Done(s)) {
            ShowMessage(MsgKind::Error, "코드를 저장하지 못했습니다.\r" + TableFaultText(t, s));
            return Refuse(true);
        }
        return {CommitAction::Written, false, {}};
    }
    const QColumn* c = QColumnAt(col);
    // A blank row has no record until its code is committed, so its other cells are refused.
    if (recNo == 0) return Refuse(true);
    // The summary column has no field: the commit reports success and stores nothing.
    if (!c || *c->field == '\0') return {CommitAction::Written, false, {}};
    xbase::Status s = d.PutString(c->field, CutBytes(text, QColumnLimit(col)));
    if (xbase::Done(s)) s = d.Commit();
    if (!xbase::Done(s)) {
        d.Discard();
        ShowMessage(MsgKind::Error, "자료를 저장하지 못했습니다.\r" + TableFaultText(t, s));
        return Refuse(false);
    }
    return {CommitAction::Written, false, {}};
}

CodeChangeResult RenameTakeOffRefs(TProjInfo& project, const std::string& oldCodeIn,
                                   const std::string& newCodeIn) {
    const std::string oldCode = UpperAscii(Trim(oldCodeIn));
    const std::string newCode = UpperAscii(Trim(newCodeIn));
    CodeChangeResult r;
    // An empty old code or an unchanged one has nothing to rewrite and counts as success.
    if (oldCode.empty() || oldCode == newCode) return r;
    const int failed = RewriteTakeOffRefs(project, oldCode, newCode, &r.why);
    // A negative answer means that no table failed; otherwise it is the index of the table that
    // refused, used below to name it.
    if (failed < 0) return r;
    r.ok = false;
    r.failedTable = ProjectTableBaseName(failed);
    r.context = r.failedTable + "의 수량산출 참조를 변경하지 못했습니다.";
    return r;
}

// ---- commands ----

uint32_t DeleteRestartRecord(TVynTable& qcode, const std::vector<WindowRow>& rows, KeyList& keys) {
    // Codes are padded to 12 bytes to compare with the keys. With Q1, Q2 and Q3 in view and Q1 and
    // Q2 deleted, the record of Q3 is returned; a blank row met first returns 0.
    for (const WindowRow& r : rows)
        if (r.recNo == 0 || !ListContains(keys, FitBytes(r.code, 12))) return r.recNo;
    if (keys.items.empty()) return 0;
    std::vector<std::string> sorted = keys.items;
    std::sort(sorted.begin(), sorted.end());
    // The soft seek may stop at the next higher code when the key itself is gone; past the end
    // there is no neighbour to step back from.
    if (!SeekSoft(qcode, FitBytes(sorted.front(), 12)) && qcode.Eof()) return 0;
    if (!qcode.Skip(-1) || qcode.Bof()) return 0;
    return qcode.RecNo();
}

QCodeOps& TakeOffOps() {
    // One shared set, returned by reference, so that functions filled in at start-up are seen by
    // later callers.
    static QCodeOps ops;
    return ops;
}

} // namespace vyn
