/*
 * Deletes, copies and bulk-updates QCODE rows, and lists a code's named quantities for the picker.
 * A copy first collects codes in a work table, following the references in the memos when related
 * codes are wanted, and then copies the rows the target does not hold yet; the bulk update instead
 * overwrites rows that exist on both sides. Nested calls share one QRun through RunScope, so a
 * failed write stops the outer loops too and is told once. In the operations that hold tables, the
 * run ends before the hold is released or finished, and success also depends on that last step.
 */
#include "quantity/qcodeops.h"

#include <set>

#include "boq/engineports.h"
#include "boq/itemcopy.h"
#include "boq/naeilupdate.h"
#include "boq/relatedcopy.h"
#include "boq/subcopy.h"
#include "core/catalog.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/memorefs.h"
#include "core/progressguard.h"
#include "core/projinfo.h"
#include "core/tablehold.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "panellayer/rowwindow.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"

namespace vyn {

namespace {

// The run of one operation, shared by the calls it makes: the rows written
// and the first failed write, and the codes left for an unreadable memo.
// The outermost scope reports both when it ends, except a failure kept by
// the caller's run (an all-or-nothing run says it once, as its own).
struct QRun {
    // Without a given run, engine refers to this object's own member. A copied QRun would go on
    // pointing at the engine of its source, so it has to stay where it was built.
    explicit QRun(TEngineRun* given) : engine(given ? *given : own) {}
    TEngineRun own;
    TEngineRun& engine;
    std::vector<std::string> unreadable;
};

// Makes a QRun current for as long as the scope lives. A scope opened inside another one without a
// given run joins the outer run and reports nothing; one with a given run becomes current itself,
// even when nested. current_ is a plain static, so scopes must end in reverse order of their
// creation and stay on one thread.
class RunScope {
public:
    // `given`: the caller's run, which keeps a failure for the caller to say.
    explicit RunScope(TEngineRun* given = nullptr)
        : own_(given), owner_(current_ == nullptr || given != nullptr), kept_(given != nullptr),
          outer_(current_) {
        if (owner_) current_ = &own_;
    }
    ~RunScope() {
        if (!owner_) return;
        // The outer run is put back before any message, so code that runs while the message is
        // open does not join a run that is ending.
        current_ = outer_;
        // A kept failure is left to the caller, but the list of unreadable codes is shown below in
        // either case.
        if (own_.engine.Failed() && !kept_) own_.engine.ReportFailure();
        if (!own_.unreadable.empty()) {
            std::string list;
            for (const std::string& c : own_.unreadable)
                list += (list.empty() ? "" : ", ") + c;
            ShowMessage(MsgKind::Warning,
                        "다음 코드는 산출근거를 읽을 수 없어 복사하지 않았습니다.\r" + list);
        }
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;
    QRun& run() { return *current_; }

private:
    static inline QRun* current_ = nullptr;
    QRun own_;
    bool owner_;
    bool kept_;
    QRun* outer_;
};

// The form used for seeking: trimmed, upper case, then padded, so " q001" and "Q001" find the same
// row.
std::string Key(const std::string& code) {
    return PadCode(UpperAscii(Trim(code)));
}

bool IsTakeOff(const std::string& code) {
    const std::string t = Trim(code);
    return !t.empty() && (t[0] == 'Q' || t[0] == 'q');
}

// Every memo field of the table's current row can be read.
bool MemosReadable(TVynTable& table) {
    // Works on the row the table stands on, so the caller must have sought it first. It stops at
    // the first memo that fails; the text read is thrown away.
    xbase::Table& t = table.Data();
    for (const xbase::FieldInfo& f : t.Fields()) {
        if (f.type != 'M') continue;
        std::string text;
        if (!ReadMemoQuiet(t, f.name, text)) return false;
    }
    return true;
}

// Puts a table back on the record it stood on.
class KeepRecord {
public:
    // A closed table gives rec_ 0, and the destructor then moves nothing.
    explicit KeepRecord(TVynTable& t) : t_(t), rec_(t.Active() ? t.RecNo() : 0) {}
    ~KeepRecord() {
        if (rec_ && t_.Active()) t_.Go(rec_);
    }
    KeepRecord(const KeepRecord&) = delete;
    KeepRecord& operator=(const KeepRecord&) = delete;

private:
    TVynTable& t_;
    uint32_t rec_;
};

// Adds to the work table the closure of `start` through the memos of the
// project's QCODE: each referred code not yet there is added and walked in
// the next round.
void Closure(TProjInfo& project, WorkCodes& work, std::vector<std::string> pending) {
    // Moves the record of QCODE, so callers wrap it in KeepRecord. A code missing here, or with an
    // unreadable memo, stays in the work table but leads no further.
    TVynTable& q = project.Table(TblQCode);
    std::vector<std::string> refs;
    while (!pending.empty()) {
        std::vector<std::string> next;
        for (const std::string& code : pending) {
            if (!SeekExact(q, Key(code))) continue;
            std::string memo;
            if (!ReadMemoQuiet(q.Data(), "F_MEMO", memo)) continue;
            CollectMemoRefCodes(memo, refs);
            // Add refuses a code already listed, which ends cycles: with Q001 naming Q002 and Q002
            // naming Q001, Q001 is not queued again once it is in the table.
            for (const std::string& r : refs)
                if (work.Add(UpperAscii(r), ' ')) next.push_back(UpperAscii(r));
        }
        pending = std::move(next);
    }
}

// Copies one code and, with withRelated, the codes reached from it through the source's memos.
// Rows the target already holds are left as they are. An unreadable memo skips that code and is
// noted in the run, but does not make the result false; a blank code counts as success.
bool CopyQCodesIn(const std::string& code, TProjInfo& target, TProjInfo& source, bool showProgress,
                  bool withRelated, int& count, QRun& r) {
    if (IsBlank(code)) return true;
    TVynTable& from = source.Table(TblQCode);
    TVynTable& to = target.Table(TblQCode);
    if (!from.Active() || !to.Active()) return false;
    WorkCodes work;
    KeepRecord keepFrom(from), keepTo(to);
    const std::string first = UpperAscii(Trim(code));
    if (work.Open("QCOPY", "QCOPY.DBF")) {
        // The start code is listed before the walk, so a memo that refers back to it cannot queue
        // it a second time.
        work.Add(first, ' ');
        if (withRelated) Closure(source, work, {first});
    }
    std::vector<WorkCodes::Entry> entries;
    if (!WalkedCodes(work, first, r.engine, entries)) return false;
    ProgressScope progress;
    if (showProgress) progress.Start(int(entries.size()), "수량산출을 복사하고 있습니다.");
    for (const WorkCodes::Entry& e : entries) {
        if (r.engine.Failed()) break;
        progress.Step("[" + e.code + "]를 복사하고 있습니다.");
        // Memos can name codes of other kinds; only those beginning with Q are copied here.
        if (!IsTakeOff(e.code)) continue;
        const std::string key = Key(e.code);
        // The seek in the source also places it on the row that MemosReadable and the copy then
        // use.
        if (!SeekExact(from, key) || SeekExact(to, key)) continue;
        if (!MemosReadable(from)) {
            r.unreadable.push_back(e.code);
            continue;
        }
        if (CopyRowByFieldName(from, to, key, r.engine)) ++count;
    }
    return !r.engine.Failed();
}

// Restores the record afterwards, so it can be asked in the middle of a walk. A closed table holds
// nothing.
bool Holds(TProjInfo& p, const std::string& code) {
    TVynTable& q = p.Table(TblQCode);
    KeepRecord keep(q);
    return q.Active() && SeekExact(q, Key(code));
}

} // namespace

// ---- delete ----

bool DeleteSelectedQCodes(TProjInfo& project, const KeyList& keys, int& count) {
    if (Ask(MsgKind::Question, "선택된 데이타를 삭제하시겠습니까?", MsgButtons::YesNo) !=
        MsgButton::Yes)
        return false;
    TVynTable& q = project.Table(TblQCode);
    if (!q.Active()) return false;
    TableHold hold({&q});
    if (!hold.Ok()) return false;
    hold.WritesNoMemo(); // it only deletes rows
    bool failed = false;
    {
        RunScope scope;
        QRun& r = scope.run();
        ProgressScope progress(int(keys.items.size()), "데이타 삭제");
        for (const std::string& key : keys.items) {
            progress.Step("[" + key + "]를 삭제하고 있습니다.");
            // A selected key whose row is gone is passed over and not counted.
            if (!SeekExact(q, Key(key))) continue;
            if (!r.engine.Write(Key(key), [&] { return DeleteRow(q); })) break;
            ++count;
        }
        // Taken out of the block because the run ends with it; the scope reports a failure there,
        // before the hold is released.
        failed = r.engine.Failed();
    }
    // Written out before the run counts as done (a failure is told by it).
    return !failed && hold.Release();
}

// ---- copy ----

bool CopySelectedQCodesToProject(int, int, bool) {
    if (DragInfo.TableName != "QCODE") return false;
    return CopySelectedQCodesInto();
}

bool CopySelectedQCodesInto() {
    // A missing selection becomes an empty list, which CopyQCodesBetween answers with its warning.
    static const KeyList none;
    return CopyQCodesBetween(DragInfo.Proj, DragInfo.SelectList ? *DragInfo.SelectList : none,
                             DropInfo.Proj);
}

bool CopyQCodesBetween(TProjInfo* source, const KeyList& offered, TProjInfo* target) {
    if (!source || !target || offered.items.empty()) {
        ShowMessage(MsgKind::Warning, "선택된 데이타가 없습니다.");
        return false;
    }
    if (SameProject(*source, *target)) {
        ShowMessage(MsgKind::Warning, "동일한 프로젝트로 복사할 수 없습니다.");
        return false;
    }
    const MsgButton answer =
        Ask(MsgKind::Question, "관련코드도  복사하시겠습니까?", MsgButtons::YesNoCancel);
    // Cancel, or closing the question without an answer, copies nothing; No copies the chosen
    // codes alone.
    if (answer != MsgButton::Yes && answer != MsgButton::No) return false;
    const bool related = answer == MsgButton::Yes;
    const std::vector<std::string> keys = offered.items;
    int count = 0;
    bool ok = true;
    // With their related codes the codes come with the codes their memos
    // name: all or nothing, never a code naming one not copied.
    ProjectRun hold({&target->Table(TblQCode)}, related);
    if (!hold.Ok()) return false;
    {
        RunScope scope;
        QRun& r = scope.run();
        ProgressScope progress(int(keys.size()), "데이타 복사");
        for (const std::string& k : keys) {
            const std::string key = Key(k);
            progress.Step("[" + key + "]를 복사하고 있습니다.");
            // Checked again for each key, since an earlier one may have brought it along: if Q001
            // names Q002 and both are chosen, Q002 arrives with Q001 and its own turn is skipped,
            // so it counts once.
            if (!Holds(*source, key) || Holds(*target, key)) continue;
            if (!CopyQCodesIn(key, *target, *source, false, related, count, r)) break;
        }
        if (r.engine.Failed()) ok = hold.Fail(r.engine); // said there, not again by the scope
    }
    // Written out before the copy is said done (a failure is told there).
    if (!ok || !hold.Finish()) return false;
    // When the index failed, the count message is left out, yet the result is still true.
    if (!hold.IndexFailed())
        ShowMessage(MsgKind::Information, "총 " + std::to_string(count) + "개 복사되었습니다.");
    return true;
}

void DropRowsOnProjectButton(TProjInfo& target, const std::string& sourceMark, int codeClass) {
    if (sourceMark != "QCODE") return DropRowsOnProject(target, sourceMark, codeClass);
    // Must be set before the call, which reads the target project from DropInfo.
    DropInfo = TDropInfo{&target, nullptr, "", nullptr, codeClass};
    CopySelectedQCodesInto();
}

// With a run given, a write failure is left in it for the caller to tell; with null, the call
// joins the current run or starts its own.
bool CopyQCodes(const std::string& code, TProjInfo& target, TProjInfo& source, bool showProgress,
                bool withRelated, int& count, TEngineRun* run) {
    RunScope scope(run);
    return CopyQCodesIn(code, target, source, showProgress, withRelated, count, scope.run());
}

// Fills the gaps of the target: it walks the target's own memos and fetches codes the target
// lacks. If the target's Q001 names Q005 and has no such row, the walk lists Q005 but cannot go
// deeper; CopyQCodesIn then follows Q005's memo in the project it is taken from.
bool CopyAllCodes(const std::string& code, TProjInfo& target, TProjInfo* source, bool whole,
                  bool showProgress, int& count, bool withRelated) {
    if (IsBlank(code) && !whole) return true;
    TVynTable& q = target.Table(TblQCode);
    if (!q.Active()) return false;
    RunScope scope;
    QRun& r = scope.run();
    WorkCodes work;
    const bool opened = work.Open("CopyAll", "CopyAll.DBF");
    ControlsDisabled off;
    std::vector<std::string> pending;
    {
        KeepRecord keep(q);
        if (whole) {
            // The table's own codes are just starting points and are not added to the work table,
            // as their rows are already here; the walk adds the codes their memos name.
            for (q.GoTop(); !q.Eof(); q.Skip(1))
                pending.push_back(UpperAscii(Trim(q.Data().GetString("F_CODE"))));
        } else {
            pending.push_back(UpperAscii(Trim(code)));
            if (opened) work.Add(pending.back(), ' ');
        }
        if (opened && withRelated) Closure(target, work, pending);
    }
    std::vector<WorkCodes::Entry> entries;
    if (!WalkedCodes(work, pending.empty() ? std::string() : pending.front(), r.engine, entries))
        return false;
    ProgressScope progress;
    if (showProgress) progress.Start(int(entries.size()), "코드를 복사하고 있습니다.");
    // A given source with a blank code, or one that is the target itself, is not used. The loop
    // then copies nothing and does not turn to other projects.
    const bool useSource = source && !IsBlank(source->Code) && !SameProject(*source, target);
    for (const WorkCodes::Entry& e : entries) {
        if (r.engine.Failed()) break;
        progress.Step("[" + e.code + "]를 복사하고 있습니다.");
        if (!IsTakeOff(e.code)) continue;
        if (source) {
            if (useSource && Holds(*source, e.code))
                CopyQCodesIn(e.code, target, *source, false, withRelated, count, r);
            continue;
        }
        // Without a source, the first other open project that holds the code supplies it; later
        // ones are not tried, even if that copy was skipped for an unreadable memo.
        for (TProjInfo* p : OtherOpenProjects(target)) {
            if (!Holds(*p, e.code)) continue;
            CopyQCodesIn(e.code, target, *p, false, withRelated, count, r);
            break;
        }
    }
    return !r.engine.Failed();
}

bool CopySubCodesByMode(const std::vector<std::string>& codes, TProjInfo& target, TProjInfo* source,
                        int& count, bool automatic, bool whole, TEngineRun* run) {
    RunScope scope(run);
    // A null source means searching the other open projects, so automatic overrides any source
    // passed in.
    TProjInfo* from = automatic ? nullptr : source;
    // The whole-project mode ignores the list of codes. In both modes the calls join this scope's
    // run, so unreadable codes are listed in one message at the end.
    if (whole) return CopyAllCodes("", target, from, true, true, count, true);
    for (const std::string& code : codes)
        if (!CopyAllCodes(code, target, from, false, true, count, true)) return false;
    return true;
}

void InstallTakeOffCopies() {
    EnginePorts().copyQCodes = [](const std::string& code, TProjInfo& target, TProjInfo& source,
                                  bool showProgress, bool follow, int& count, TEngineRun* run) {
        return CopyQCodes(code, target, source, showProgress, follow, count, run);
    };
    // The dialog's entries are a kind letter and the code.
    SetTakeOffSubCopy([](const std::vector<std::string>& entries, TProjInfo& target,
                         TProjInfo* source, int& count, bool searchAll, bool wholeProject,
                         TEngineRun* run) {
        std::vector<std::string> codes;
        // Drops the leading kind letter, so "XQ001" gives "Q001"; an entry of one character or
        // none has no code and is left out.
        for (const std::string& e : entries)
            if (e.size() > 1) codes.push_back(Trim(e.substr(1)));
        return CopySubCodesByMode(codes, target, source, count, searchAll, wholeProject, run);
    });
}

// ---- bulk update ----

bool InitSurangIlUpdate(TSurangIlUpdateState& s, TProjInfo& project,
                        const std::vector<std::string>& codes) {
    // Starts from a fresh state, so nothing from an earlier update remains when the source
    // projects are gathered.
    s = TSurangIlUpdateState{};
    s.project = &project;
    s.codes = codes;
    return UpdateSourceProjects(project, s.projects);
}

bool RunSurangIlUpdate(TSurangIlUpdateState& s, const std::string& projectCode) {
    if (!s.project) return false;
    // Declining the confirmation sets close, while a source project that is not found leaves it
    // false.
    s.close = false;
    if (!ConfirmBulkUpdate()) {
        s.close = true;
        return false;
    }
    TProjInfo* source = nullptr;
    // Compares trimmed codes among the other open projects, so the target itself cannot be its own
    // source.
    for (TProjInfo* p : OtherOpenProjects(*s.project))
        if (Trim(p->Code) == Trim(projectCode)) source = p;
    if (!source) {
        ShowMessage(MsgKind::Warning, "갱신해올 프로젝트를 선택하십시오.");
        return false;
    }
    TVynTable& to = s.project->Table(TblQCode);
    TVynTable& from = source->Table(TblQCode);
    const std::string sourceCode = Trim(source->Code);
    TableHold hold({&to});
    if (!hold.Ok()) return false;
    bool failed = false;
    {
        RunScope scope;
        QRun& r = scope.run();
        KeepRecord keepTo(to), keepFrom(from);
        ProgressScope progress(int(s.codes.size()), "일괄갱신 작업을 하고 있습니다.");
        for (const std::string& code : s.codes) {
            if (r.engine.Failed()) break;
            progress.Step(code + "를 갱신합니다.");
            const std::string key = Key(code);
            // Only rows present in both projects are updated. A code missing on either side, or
            // unreadable in the source, is put on the error list and the loop goes on; this does
            // not make the result false.
            if (!to.Active() || !SeekExact(to, key)) {
                AddCalcError(code + "는 존재하지 않습니다.", ClassQ, "");
                continue;
            }
            if (!from.Active() || !SeekExact(from, key)) {
                AddCalcError(code + "는 [" + sourceCode + "]에 존재하지 않습니다.", ClassQ, key);
                continue;
            }
            if (!MemosReadable(from)) {
                AddCalcError(code + "의 산출근거를 [" + sourceCode +
                                 "]에서 읽을 수 없어 갱신하지 "
                                 "않았습니다.",
                             ClassQ, key);
                continue;
            }
            OverwriteRowByFieldName(from, to, key, r.engine);
        }
        failed = r.engine.Failed();
    }
    // Written out before the update counts as done (a failure is told by it).
    if (!failed && !hold.Release()) failed = true;
    // Set after a failed write as well; the return value alone tells whether the update succeeded.
    s.done = true;
    s.close = true;
    ReportBulkUpdateErrors();
    return !failed;
}

// ---- picker ----

bool LoadVariables(TQCodeCallState& s, TProjInfo& project, const std::string& code) {
    // The state is cleared before the checks, so a failed load leaves no rows or result of an
    // earlier code.
    s.project = &project;
    s.code = code;
    s.rows.clear();
    s.result.clear();
    s.done = false;
    TVynTable& q = project.Table(TblQCode);
    KeepRecord keep(q);
    if (!q.Active() || !SeekExact(q, PadCode(Trim(code)))) {
        ShowMessage(MsgKind::Warning, code + "는 존재하지 않는 코드입니다.");
        return false;
    }
    std::string memo;
    ReadMemoQuiet(q.Data(), "F_QTYMEMO", memo);
    // Lines without a name cannot be referred to and are dropped, so row numbers for PickVariable
    // count the named lines only.
    for (QtyMemoLine& line : SplitQtyMemo(memo))
        if (!IsBlank(line.name)) s.rows.push_back(std::move(line));
    if (s.rows.empty()) {
        ShowMessage(MsgKind::Warning, "[" + code +
                                          "] 수량산출 변수를 찾을 수 없습니다\r수량산출 계산을 "
                                          "수행하십시오");
        return false;
    }
    return true;
}

// Builds the reference from code and name: "Q001" with a row named "A" gives "Q001.A". A row
// outside the list changes nothing, so an earlier result stays.
void PickVariable(TQCodeCallState& s, int row) {
    if (row < 0 || size_t(row) >= s.rows.size()) return;
    s.result = Trim(s.code) + "." + Trim(s.rows[size_t(row)].name);
    s.done = !IsBlank(s.result);
}

} // namespace vyn
