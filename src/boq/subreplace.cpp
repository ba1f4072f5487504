/*
 * Replaces one child code by another in detail lines and in the memos that refer to it.
 * RunSubReplace checks the two codes, asks before using an unregistered one, and sends a Walk over
 * the table pairs the scope selects. The walk goes item by item, rewriting memo references and
 * giving matching lines the new child with its name, size and facility code. One WholeRun covers
 * the bill, analysis and equipment tables, and the walk stops at the first refused write so that
 * the whole run can be failed. InitSubReplace remembers the line the dialog was opened on, and the
 * later steps return to it.
 */
#include "boq/subreplace.h"

#include "core/catalog.h"
#include "core/codescheme.h"
#include "core/detaildefaults.h"
#include "core/memorefs.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/startup.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "core/wholerun.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "xbase/status.h"
#include "xbase/table.h"

namespace vyn {
namespace {

// Brings a code to the form used for lookups and comparisons: trimmed, upper case and exactly
// CodeWidth bytes, so " ab1" and "AB1" give the same key.
std::string Key(const std::string& code) {
    return FitBytes(UpperAscii(Trim(code)), CodeWidth);
}

// Seeks the key exactly in a table; found: its fields through `read`. The
// table's record is put back.
template <class Read> bool LookUp(TVynTable& t, const std::string& key, Read read) {
    if (!t.Active()) return false;
    const uint32_t rec = t.RecNo();
    const bool found = SeekExact(t, key);
    if (found) read(t.Data());
    t.Go(rec);
    return found;
}

// The table that registers a child code (nullptr: none to look in).
TVynTable* ChildTable(TProjInfo& p, const std::string& code, bool exactClass) {
    // The code's group picks the table directly where it can; otherwise the class of the code
    // leads to its list table. Formulas under "F/" come from the shared FormulaTable, not from the
    // project. The exactClass flag chooses ClassOfCode, used for checking and describing a code,
    // over ClassOfCodeEx, used when a line is written.
    const std::string group = CodeGroupKey(code);
    if (group.empty() || group == "$") return nullptr;
    if (group == "M") return &p.Table(TblMCode);
    if (group == "L") return &p.Table(TblLCode);
    if (group == "G") return &p.Table(TblGCode);
    if (group == "F/") return &FormulaTable;
    const int cls = exactClass ? ClassOfCode(p, Key(code)) : ClassOfCodeEx(p, Key(code));
    int detail = 0, list = 0;
    if (cls < 0 || !TablesOfClass(cls, detail, list)) return nullptr;
    return &p.Table(list);
}

bool Registered(TProjInfo& p, const std::string& code) {
    if (CodeGroupKey(code) == "$") return true; // the lump-sum code
    TVynTable* t = ChildTable(p, code, true);
    // The reader is empty because only the presence of the key matters here.
    return t && LookUp(*t, Key(code), [](xbase::Table&) {});
}

// One replacement pass over the project's tables. It borrows the state and the project, and
// remembers the first table that refused a write so that the loops end and the caller can fail the
// run with it.
class Walk {
public:
    Walk(TSubReplaceState& s, const std::string& oldKey, const std::string& newKey)
        : s_(s), p_(*s.project), old_(oldKey), new_(newKey) {}

    // Walks list rows and, under each, the detail lines with the same code. An empty itemKey means
    // the whole table, otherwise just that item. Both tables are left wherever the walk ends, so
    // the caller must restore its row.
    void Pair(int detailIndex, int listIndex, int pairClass, const std::string& itemKey) {
        TVynTable& list = p_.Table(listIndex);
        TVynTable& detail = p_.Table(detailIndex);
        const bool oneItem = !itemKey.empty();
        bool more = oneItem ? SeekSoft(list, itemKey) || !list.Eof() : list.GoTop();
        for (; !failed_ && more && !list.Eof(); more = list.Skip(1)) {
            xbase::Table& l = list.Data();
            const std::string code = l.GetString("F_CODE");
            // The seek may land on a following item when the key has no list row; this check then
            // ends the walk with nothing changed.
            if (oneItem && code != itemKey) break;
            Memo(list, listIndex);
            // For an item marked "T", line memos are rewritten only where the child begins with F.
            // The child code itself is still replaced on every matching line.
            const bool keepLineMemos = Trim(l.GetString("F_TF")) == "T";
            SeekSoft(detail, code);
            for (; !failed_ && !detail.Eof() && detail.Data().GetString("F_CODE") == code;
                 detail.Skip(1)) {
                xbase::Table& d = detail.Data();
                const std::string child = d.GetString("F_CODE1");
                if (!keepLineMemos || UpperAscii(Trim(child)).starts_with("F"))
                    Memo(detail, detailIndex);
                if (FitBytes(child, CodeWidth) == old_) Child(detail, pairClass);
            }
        }
    }

private:
    // The memo's references to the old code replaced; written only when
    // that changed it.
    void Memo(TVynTable& t, int index) {
        xbase::Table& d = t.Data();
        std::string memo;
        // An unreadable memo does not stop the run: its table and record number are noted in the
        // state, and the walk goes on.
        if (!ReadMemoField(d, "F_MEMO", memo)) {
            s_.unreadMemos.push_back(ProjectTableBaseName(index) + " " + std::to_string(t.RecNo()));
            return;
        }
        if (IsBlank(memo)) return;
        const std::string changed = ReplaceCodeRef(memo, old_, new_);
        if (changed == memo) return;
        if (!xbase::Done(d.WriteMemo("F_MEMO", changed)) || !xbase::Done(d.Commit())) {
            d.Discard();
            failed_ = &t;
        }
    }

    // The line takes the new child with its name, size and facility code.
    void Child(TVynTable& detail, int pairClass) {
        xbase::Table& d = detail.Data();
        // The leading dots belong to the line, not to the code, and are put before the new name:
        // "..PIPE" replaced by a code named "VALVE" becomes "..VALVE".
        const int dots = LeadingDotCount(d.GetString("F_DES"));
        std::string des, size, scode;
        bool found = false;
        // If the new code is not found, which the user may have accepted, the line takes the code
        // but keeps its old name, size and facility code.
        if (TVynTable* t = ChildTable(p_, new_, false))
            found = LookUp(*t, new_, [&](xbase::Table& r) {
                des = std::string(size_t(dots), '.') + TrimRight(r.GetString("F_DES"));
                size = TrimRight(r.GetString("F_SIZE"));
                scode = r.GetString("F_SCODE");
            });
        bool ok = xbase::Done(d.PutString("F_CODE1", Trim(new_)));
        if (found)
            ok = ok && xbase::Done(d.PutString("F_DES", des)) &&
                 xbase::Done(d.PutString("F_SIZE", size)) &&
                 xbase::Done(d.PutString("F_SCODE", scode));
        if (ok) SetDetailLineDefaults(p_, pairClass, Trim(old_), Trim(new_));
        // The fields go out in one commit; if any of them was refused, the line's pending changes
        // are discarded together.
        if (!ok || !xbase::Done(d.Commit())) {
            d.Discard();
            failed_ = &detail;
        }
    }

public:
    // The table a write was refused in (nullptr: none); the walk stops there.
    TVynTable* Failed() const { return failed_; }

private:

    TSubReplaceState& s_;
    TProjInfo& p_;
    std::string old_, new_;
    TVynTable* failed_ = nullptr;
};

} // namespace

const std::vector<std::string>& SubReplaceScopeNames() {
    static const std::vector<std::string> names = {"프로젝트전체", "내 역 서", "일위대가",
                                                   "중기사용료", "현재내역만"};
    return names;
}

bool InitSubReplace(TSubReplaceState& s, TProjInfo& project, int codeClass) {
    s = TSubReplaceState{};
    s.project = &project;
    s.codeClass = codeClass;
    TablesOfClass(codeClass, s.detailIndex, s.listIndex);
    s.lineRec = project.Table(s.detailIndex).RecNo();
    return true;
}

// Proposes the child code of the remembered line, going back to that line because the table may
// have moved since.
std::string SubReplaceProposedCode(TSubReplaceState& s) {
    if (!s.project) return {};
    TVynTable& d = s.project->Table(s.detailIndex);
    d.Go(s.lineRec);
    return Trim(d.Data().GetString("F_CODE1"));
}

// Gives name and size joined by a blank, or an empty text when the code is not registered.
std::string SubReplaceDescription(TProjInfo& project, const std::string& code) {
    std::string des;
    if (TVynTable* t = ChildTable(project, code, true))
        LookUp(*t, Key(code), [&](xbase::Table& r) {
            des = Trim(r.GetString("F_DES")) + " " + Trim(r.GetString("F_SIZE"));
        });
    return des;
}

bool RunSubReplace(TSubReplaceState& s, int scope, const std::string& oldText,
                   const std::string& newText) {
    if (!s.project) return false;
    TProjInfo& p = *s.project;
    TVynTable& lines = p.Table(s.detailIndex);
    lines.Go(s.lineRec);
    const std::string oldCode = UpperAscii(Trim(oldText));
    const std::string newCode = UpperAscii(Trim(newText));
    if (oldCode.empty()) {
        ShowMessage(MsgKind::Warning, "대치할 코드를 입력하십시오.");
        return false;
    }
    if (newCode.empty()) {
        ShowMessage(MsgKind::Warning, "변경코드를 입력하십시오.");
        return false;
    }
    // Both codes are already trimmed and in upper case, so a difference in case or outer blanks
    // alone counts as the same code.
    if (oldCode == newCode) {
        ShowMessage(MsgKind::Warning, "동일한 코드입니다.");
        return false;
    }
    if (!Registered(p, newCode)) {
        lines.Go(s.lineRec);
        // An unregistered code is allowed, but only after an explicit Yes; the default answer is
        // No.
        if (Ask(MsgKind::Question,
                "[" + newCode + "]는 등록되지 않은 코드입니다.\r그래도 대치하시겠습니까?",
                MsgButtons::YesNo, MsgButton::No) != MsgButton::Yes)
            return false;
    }
    // All or nothing over the bill, the analyses and the equipment tables:
    // no line or memo is left naming the code the others no longer name.
    WholeRun whole({&p.Table(TblNCode1), &p.Table(TblNCode2), &p.Table(TblHCode1),
                    &p.Table(TblHCode2), &p.Table(TblECode1), &p.Table(TblECode2)});
    if (!whole.Ok()) return false;
    lines.Go(s.lineRec);
    // Read before the walk starts, since the walk moves this table. The key limits the
    // current-item scope to the item of the remembered line.
    const std::string itemKey = Key(lines.Data().GetString("F_CODE"));
    Walk walk(s, Key(oldCode), Key(newCode));
    struct PairOf {
        int detail, list, cls;
    };
    // The order matters: the scope ReplaceInBill + i selects entry i, so ReplaceInBill + 1 reaches
    // the analyses and ReplaceInBill + 2 the equipment tables. The project scope takes all three.
    const PairOf pairs[] = {{TblNCode1, TblNCode2, ClassN},
                            {TblHCode1, TblHCode2, ClassH},
                            {TblECode1, TblECode2, ClassE}};
    if (scope == ReplaceInCurrentItem)
        walk.Pair(s.detailIndex, s.listIndex, s.codeClass, itemKey);
    else
        for (int i = 0; i < 3; ++i)
            if (scope == ReplaceInProject || scope == ReplaceInBill + i)
                walk.Pair(pairs[i].detail, pairs[i].list, pairs[i].cls, "");
    if (TVynTable* failed = walk.Failed()) {
        whole.Fail(failed);
        lines.Go(s.lineRec);
        return false;
    }
    // The commit's answer is kept while the dialog's line is restored, so the row is put back on
    // success and on failure alike. The state counts as done only after a successful commit.
    const bool written = whole.Commit();
    lines.Go(s.lineRec);
    if (!written) return false;
    s.done = 1;
    return true;
}

} // namespace vyn
