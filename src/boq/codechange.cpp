/*
 * Renames a batch of selected codes in one table and carries each new code into the rows that
 * refer to it. InitCodeChange fills the shared TCodeChAddState, CodeChangeFormShow turns the
 * selection into rows, and the editor functions propose, fix and check one cell at a time.
 * RunCodeChange then validates the whole grid again and writes under one WholeRun, so a refused
 * write undoes the earlier renames too. Lookups move a table's current record, which is why the
 * functions that only check or read save the record number and go back to it.
 */
#include "boq/codechange.h"

#include <algorithm>

#include "core/catalog.h"
#include "core/codescheme.h"
#include "core/memorefs.h"
#include "core/progress.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "core/wholerun.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "xbase/settings.h"
#include "xbase/status.h"
#include "xbase/table.h"

namespace vyn {
namespace {

// The engine's soft-seek setting as it was found, put back on the way out.
class SoftSeekKept {
public:
    // Being tied to scope, the restore also happens on the early returns of the functions that
    // look codes up.
    SoftSeekKept() : saved_(xbase::EngineSettings().softSeek) {}
    ~SoftSeekKept() { xbase::EngineSettings().softSeek = saved_; }
    SoftSeekKept(const SoftSeekKept&) = delete;
    SoftSeekKept& operator=(const SoftSeekKept&) = delete;

private:
    bool saved_;
};

// Typed and stored codes are compared in this one form, so case and outer blanks make no
// difference: " a0101" and "A0101" give the same key.
std::string Key(const std::string& code) {
    return FitBytes(UpperAscii(Trim(code)), CodeWidth);
}

// A hit leaves the table on the found row. Callers either use Data() straight after it, or note
// RecNo() beforehand and go back.
bool Holds(TProjInfo& p, int table, const std::string& code) {
    return p.SeekExact(table, Key(code));
}

// The first-letter rule of the class while typing ("" for none).
const char* TypingKind(int codeClass) {
    switch (codeClass) {
    case ClassN:
        return "A";
    case ClassH:
        return "H";
    case ClassE:
        return "E";
    case ClassM:
        return "M";
    case ClassL:
        return "L";
    case ClassG:
        return "G";
    case ClassQ:
        return "Q";
    default:
        return "";
    }
}

// The first-letter rule of the changed table, without message.
bool FitsChangedTable(int table, const std::string& code) {
    switch (table) {
    case TblNCode2:
        return ValidateCodePrefix(code, "A", false);
    case TblHCode2:
        return ValidateCodePrefix(code, "H", false);
    case TblECode2:
        return ValidateCodePrefix(code, "E", false);
    case TblMCode:
        return ValidateCodePrefix(code, "M", false);
    case TblLCode:
        return ValidateCodePrefix(code, "L", false);
    case TblGCode:
        return ValidateCodePrefix(code, "G", false);
    case TblQCode:
        return ValidateCodePrefix(code, "Q", false);
    case TblJlme:
        return ValidateCodePrefix(code, "L", false) || ValidateCodePrefix(code, "M", false) ||
               ValidateCodePrefix(code, "G", false);
    default:
        return true;
    }
}

// Commit runs only after the field took the value, and a failure of either step drops the pending
// change so it cannot go out with a later commit. The status returned is that of the step that
// failed, not of the discard.
xbase::Status WriteField(xbase::Table& t, const char* field, const std::string& value) {
    xbase::Status st = t.PutString(field, value);
    if (xbase::Done(st)) st = t.Commit();
    if (!xbase::Done(st)) t.Discard();
    return st;
}

xbase::Status WriteMemo(xbase::Table& t, const char* field, const std::string& value) {
    xbase::Status st = t.WriteMemo(field, value);
    if (xbase::Done(st)) st = t.Commit();
    if (!xbase::Done(st)) t.Discard();
    return st;
}

// What the run was doing when a write in `table` was refused (the file and
// the reason follow it).
std::string WriteFailureText(const std::string& oldCode, const std::string& newCode, int table) {
    return oldCode + "를 " + newCode + "로 변경하는 중 " + ProjectTableBaseName(table) +
           "의 자료를 저장하지 못했습니다.";
}

// The project table of a base name (-2: none).
int TableOfBaseName(const std::string& name) {
    for (int i = 0; i < ProjTableCount; ++i)
        if (ProjectTableBaseName(i) == name) return i;
    // -2 and not -1, because RunCodeChange reads -1 as no failure and would carry on.
    return -2;
}

} // namespace

int RewriteTakeOffRefs(TProjInfo& p, const std::string& oldCode, const std::string& newCode,
                       xbase::Status* why) {
    // One status serves all the loops: the first refusal ends the loop it happens in, and the
    // tables after it are not touched. Records written before it stay written, so undoing them is
    // left to the caller's WholeRun.
    xbase::Status s = xbase::Status::Ok;
    for (int index : {int(TblNCode1), int(TblHCode1), int(TblECode1)}) {
        TVynTable& lines = p.Table(index);
        if (!lines.Active()) continue;
        const uint32_t lineRec = lines.RecNo();
        for (bool more = lines.GoTop(); xbase::Done(s) && more && !lines.Eof();
             more = lines.Skip(1)) {
            xbase::Table& d = lines.Data();
            const std::string ref = d.GetString("F_QCODE");
            if (IsBlank(ref) || RefCodePart(ref) != oldCode) continue;
            // Only the code part changes; the suffix split off here is joined to the new code as
            // it was.
            std::string code, suffix;
            SplitCodeSuffix(ref, code, suffix);
            s = WriteField(d, "F_QCODE", newCode + suffix);
        }
        lines.Go(lineRec);
        if (!xbase::Done(s)) {
            if (why) *why = s;
            return index;
        }
    }

    TVynTable& q = p.Table(TblQCode);
    // With the line tables done, a take-off table that is not active counts as success.
    if (!q.Active()) return -1;
    const uint32_t qRec = q.RecNo();
    for (bool more = q.GoTop(); xbase::Done(s) && more && !q.Eof(); more = q.Skip(1)) {
        std::string memo;
        if (!ReadMemoField(q.Data(), "F_MEMO", memo) || IsBlank(memo)) continue;
        const std::string changed = ReplaceCodeRef(memo, oldCode, newCode);
        if (changed != memo) s = WriteMemo(q.Data(), "F_MEMO", changed);
    }
    q.Go(qRec);
    if (xbase::Done(s)) return -1;
    if (why) *why = s;
    return TblQCode;
}

int ChangedTableOfClass(int codeClass) {
    switch (codeClass) {
    case ClassN:
        return TblNCode2;
    case ClassH:
        return TblHCode2;
    case ClassE:
        return TblECode2;
    case ClassM:
        return TblMCode;
    case ClassL:
        return TblLCode;
    case ClassG:
        return TblGCode;
    case ClassQ:
        return TblQCode;
    case ClassJ:
        return TblJCode2;
    case ClassJlme:
        return TblJlme;
    default:
        // A class without a case of its own falls back to the N table.
        return TblNCode2;
    }
}

// The state keeps a pointer to keys, not a copy, so the list has to outlive the state, and the
// caller sees its own list reordered. Resetting s first also drops the rows and the source choice
// of an earlier use.
bool InitCodeChange(TCodeChAddState& s, TProjInfo& project, KeyList& keys, int codeClass) {
    s = TCodeChAddState{};
    s.project = &project;
    s.codeClass = codeClass;
    s.keys = &keys;
    keys.sorted = true;
    std::sort(keys.items.begin(), keys.items.end(), [](const std::string& a, const std::string& b) {
        return UpperAscii(a) < UpperAscii(b);
    });
    s.changedTable = ChangedTableOfClass(codeClass);
    return true;
}

bool OffersStandardCode(int codeClass) {
    return codeClass == ClassM || codeClass == ClassL;
}
bool OffersProcurementCode(int codeClass) {
    return codeClass == ClassM;
}

void CodeChangeFormShow(TCodeChAddState& s) {
    SoftSeekKept kept;
    s.rows.clear();
    if (!OffersStandardCode(s.codeClass)) s.source = CodeSource::User;
    if (s.source == CodeSource::Procurement && !OffersProcurementCode(s.codeClass))
        s.source = CodeSource::User;
    if (!s.project || !s.keys) return;
    TVynTable& t = s.project->Table(s.changedTable);
    const uint32_t rec = t.RecNo();
    for (const std::string& key : s.keys->items) {
        // A selected code the table lacks gets no row, so a row number need not equal the position
        // in keys.
        if (!Holds(*s.project, s.changedTable, key)) continue;
        xbase::Table& d = t.Data();
        s.rows.push_back({Trim(d.GetString("F_CODE")), Trim(d.GetString("F_DES")),
                          Trim(d.GetString("F_SIZE")), ""});
    }
    t.Go(rec);
}

std::string ProposeNewCode(const TCodeChAddState& s, size_t row) {
    if (row >= s.rows.size()) return {};
    const CodeChangeRow& r = s.rows[row];
    if (!IsBlank(r.newCode)) return r.newCode;
    if (s.source == CodeSource::User || !s.project) return r.oldCode;
    const char* field = nullptr;
    int table = -1;
    if (s.source == CodeSource::Standard && OffersStandardCode(s.codeClass)) {
        field = "F_CODE2";
        table = s.codeClass == ClassM ? TblMCode : TblLCode;
    } else if (s.source == CodeSource::Procurement && OffersProcurementCode(s.codeClass)) {
        field = "F_CODE1";
        table = TblMCode;
    }
    if (table < 0) return r.oldCode;
    SoftSeekKept kept;
    TVynTable& t = s.project->Table(table);
    const uint32_t rec = t.RecNo();
    std::string value;
    if (Holds(*s.project, table, r.oldCode)) value = Trim(t.Data().GetString(field));
    t.Go(rec);
    return value;
}

std::string FixTypedCode(const TCodeChAddState& s, const std::string& text) {
    const std::string kind = TypingKind(s.codeClass);
    if (kind.empty() || IsBlank(text)) return text;
    if (ValidateCodePrefix(text, kind, true)) return text;
    // A text that fails the rule, say "X0101", becomes "G0101" here, while for material the line
    // below gives "MX0101".
    if (s.codeClass == ClassG) return "G" + text.substr(1);
    return kind + text;
}

bool CloseEditor(TCodeChAddState& s, size_t row, const std::string& text) {
    if (row >= s.rows.size()) return true;
    CodeChangeRow& r = s.rows[row];
    // Stored before the check, so a clashing code stays in the cell even when false is returned.
    r.newCode = UpperAscii(Trim(text));
    if (IsBlank(r.newCode) || r.newCode == UpperAscii(r.oldCode) || !s.project) return true;
    SoftSeekKept kept;
    TVynTable& t = s.project->Table(s.changedTable);
    const uint32_t rec = t.RecNo();
    // Only the table is searched; two rows given the same new code are caught by CodeChangeErrors.
    const bool exists = Holds(*s.project, s.changedTable, r.newCode);
    t.Go(rec);
    if (!exists) return true;
    ShowMessage(MsgKind::Warning, "동일한 코드[" + r.newCode + "]가 존재합니다.");
    return false;
}

std::string CodeChangeErrors(TCodeChAddState& s) {
    if (!s.project) return {};
    SoftSeekKept kept;
    TVynTable& t = s.project->Table(s.changedTable);
    const uint32_t rec = t.RecNo();
    std::string errors;
    for (size_t i = 0; i < s.rows.size(); ++i) {
        const std::string oldKey = Key(s.rows[i].oldCode);
        const std::string newKey = Key(s.rows[i].newCode);
        if (IsBlank(newKey) || newKey == oldKey) continue;
        // Tested against the table as it stands, so swapping A0001 and A0002 in one run is
        // refused: each new code is still held by the other row.
        if (Holds(*s.project, s.changedTable, newKey))
            errors += oldKey + " => " + newKey + "존재하는 코드\r";
        // Both rows of a clashing pair report it, so one duplicate yields two lines.
        for (size_t j = 0; j < s.rows.size(); ++j)
            if (j != i && UpperAscii(Trim(s.rows[j].newCode)) == Trim(newKey))
                errors += oldKey + " => " + newKey + "중복되는 코드\r";
        if (!FitsChangedTable(s.changedTable, newKey))
            errors += "[" + newKey + "]코드 시작문자 오류\r";
    }
    t.Go(rec);
    return errors;
}

bool RunCodeChange(TCodeChAddState& s) {
    if (!s.project) return false;
    // Cells can hold codes CloseEditor refused, so the grid is validated before any table is
    // taken.
    const std::string errors = CodeChangeErrors(s);
    if (!IsBlank(errors)) {
        ShowMessage(MsgKind::Warning, errors);
        return false;
    }
    SoftSeekKept kept;
    TProjInfo& p = *s.project;
    // All or nothing over every table the change writes: the code's own
    // row, the lines and memos of the three pairs and the take-off
    // references that name it.
    WholeRun whole({&p.Table(s.changedTable), &p.Table(TblNCode1), &p.Table(TblNCode2),
                    &p.Table(TblHCode1), &p.Table(TblHCode2), &p.Table(TblECode1),
                    &p.Table(TblECode2), &p.Table(TblQCode)});
    if (!whole.Ok()) return false;
    const bool listTable =
        s.changedTable == TblNCode2 || s.changedTable == TblHCode2 || s.changedTable == TblECode2;
    int failed = -1; // the table a write was refused in (-2: not known)
    // Stays IoError when ChangeCodeInProject fails, since only the table name is taken from its
    // result.
    xbase::Status why = xbase::Status::IoError;
    std::string context; // what was being done when it was refused
    ProgressStart(int(s.rows.size()) + 1, "코드를 변경하고 있습니다.");
    for (const CodeChangeRow& r : s.rows) {
        const std::string oldKey = Key(r.oldCode);
        const std::string newKey = Key(r.newCode);
        ProgressStep(1, "[" + oldKey + "]를 [" + newKey + "]로 변경하고 있습니다.");
        if (IsBlank(newKey)) continue;
        const std::string oldCode = Trim(oldKey), newCode = Trim(newKey);
        // This also passes over an unchanged row, whose own code is found here.
        if (Holds(p, s.changedTable, newKey)) continue;
        int table = s.changedTable;
        // The row of a list code may live in a table other than changedTable, so its class
        // decides. The class is read while the old code is still stored, and the last Holds leaves
        // the table on the row that WriteField then renames.
        if (listTable) {
            int detail = 0;
            const int cls = ClassOfCode(p, oldKey);
            if (cls < 0 || !TablesOfClass(cls, detail, table) || !Holds(p, table, oldKey)) continue;
        } else if (!Holds(p, table, oldKey)) {
            continue;
        }
        if (const xbase::Status s = WriteField(p.Table(table).Data(), "F_CODE", newCode);
            !xbase::Done(s)) {
            why = s;
            context = WriteFailureText(oldCode, newCode, table);
            failed = table;
            break;
        }
        // The code's own row is renamed by now; what remains are the references to it. Take-off
        // codes have their own rewrite, and the rest go through ChangeCodeInProject.
        if (listTable) {
            const CodeChangeResult r = ChangeCodeInProject(p, oldCode, newCode, "NAE", true, false);
            if (!r.ok) failed = TableOfBaseName(r.failedTable);
        } else if (table == TblQCode) {
            failed = RewriteTakeOffRefs(p, oldCode, newCode, &why);
            if (failed >= 0) context = WriteFailureText(oldCode, newCode, failed);
        } else {
            const CodeChangeResult r = ChangeCodeInProject(
                p, oldCode, newCode, table == TblJlme ? "JLME" : "", false, false);
            if (!r.ok) failed = TableOfBaseName(r.failedTable);
        }
        // -2 stops the run too, although no table can be named for the message.
        if (failed != -1) break;
    }
    ProgressEnd();
    // A refused write takes every change of the run back.
    if (failed != -1) return whole.Fail(failed >= 0 ? &p.Table(failed) : nullptr, why, context);
    // The done flag is set only after the commit, so it never marks a run that was taken back.
    if (!whole.Commit()) return false;
    s.done = 1;
    return true;
}

} // namespace vyn
