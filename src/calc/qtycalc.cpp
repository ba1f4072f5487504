#include "calc/qtycalc.h"

#include <map>
#include <vector>

#include "calc/calcerror.h"
#include "calc/calcorder.h"
#include "calc/calcstate.h"
#include "calc/calcvars.h"
#include "calc/calcworkrows.h"
#include "calc/costmemo.h"
#include "calc/funcsets.h"
#include "calc/vqmacro.h"
#include "core/ccij.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/progress.h"
#include "core/progressguard.h"
#include "core/projinfo.h"
#include "core/tablehold.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "platform/paths.h"

namespace vyn {

namespace {

bool IsTakeoffCode(TProjInfo& project, const std::string& code) {
    TVynTable& q = project.Table(TblQCode);
    return q.Active() && q.Engine().Seek(CalcWorkKey(code), false);
}

std::string Normal(const std::string& code) {
    return CalcWorkKey(MacroUpper(Trim(code)));
}

bool BuildFromQueue(TProjInfo& project, std::vector<std::string> queue, bool showProgress) {
    if (queue.empty()) return false;
    if (!CalcWorkTable || !CalcWorkTable->Active()) return false;
    CalcWorkRows w(*CalcWorkTable);
    TVynTable& q = project.Table(TblQCode);
    if (showProgress)
        ProgressStart(int(q.Active() ? q.Data().Count() : 0) + 1, "상하관계를 구성하고 있습니다.");
    int counter = 0;
    // A row the work table refuses (listed) ends the build.
    const auto failed = [&] {
        if (showProgress) ProgressEnd();
        return false;
    };
    while (!queue.empty()) {
        std::vector<std::string> next;
        for (const std::string& x : queue) {
            if (w.HasRow(x)) continue;
            w.t.SetOrder(1);
            if (!IsTakeoffCode(project, x)) continue;
            std::string memo;
            ReadRowMemo(q, memo);
            std::vector<std::string> refs;
            AddRelations(memo, refs);
            bool anyRef = false;
            for (const std::string& ref : refs) {
                const std::string r = Normal(ref);
                if (Trim(r).empty() || !IsTakeoffCode(project, r)) continue;
                anyRef = true;
                if (w.HasPair(x, r)) continue;
                if (!w.Append(x, r, ClassQ)) return failed();
                if (showProgress) ProgressStep(1);
                next.push_back(r);
            }
            if (!anyRef && !w.HasRow(x)) {
                if (!w.Append(x, CalcWorkNumber(++counter), ClassQ)) return failed();
                if (showProgress) ProgressStep(1);
            }
        }
        queue = std::move(next);
    }
    if (showProgress) ProgressEnd();
    return true;
}

// Computes the ready codes in number order; then names the pairs left in a
// loop. False when a ready code was not in QCODE (the walk stops there).
bool WalkQuantities(TProjInfo& project, bool showProgress) {
    CalcWorkRows w(*CalcWorkTable);
    TVynTable& q = project.Table(TblQCode);
    TVqMacro& m = MacroEngine();
    int highest = w.HighestNumber();
    // Codes waiting on take-offs that could not be stored, with those.
    std::map<std::string, std::vector<std::string>> failedChildren;
    if (showProgress) ProgressStart(int(w.d.Count()), "....수량산출 계산 중입니다....");
    for (;;) {
        w.t.SetOrder(3);
        w.t.GoTop();
        if (w.t.Eof()) break;
        const std::string j = w.d.GetString("CC_J");
        if (j.empty() || j[0] != ' ') break;
        const uint32_t readyRec = w.t.RecNo();
        const std::string code = w.d.GetString("CC_I");
        if (!IsTakeoffCode(project, code)) {
            ReportCalcError(project, ClassQ, 31, code);
            if (showProgress) ProgressEnd();
            return false;
        }
        const uint32_t qRec = q.RecNo();
        // A code that uses one the run could not store keeps its own
        // quantity and is named; so, in turn, are its users.
        bool failed = false;
        if (const auto children = failedChildren.find(code); children != failedChildren.end()) {
            for (const std::string& child : children->second)
                AddCalcError("(" + code + ") " + Trim(child) + "이 계산 미완료(FATAL)", ClassQ,
                             code);
            failed = true;
        } else {
            CopyVariables("G->N");
            LoadCodeFieldVariables(project, "QCODE", ClassQ);
            std::string memo;
            ReadRowMemo(q, memo);
            EvalQtyMemo(project, memo, nullptr, false);
            q.Go(qRec);
            xbase::Status why = xbase::Status::Ok;
            const MemoStore stored = StoreMemoResults(project, "QCODE", ClassQ, 1, true, &why);
            if (stored == MemoStore::TooWide)
                ReportMemoTooWide(project, "QCODE", ClassQ);
            else if (stored != MemoStore::Stored)
                ReportRefusedWrite(q.Data(), ClassQ, why); // the file and the reason
            failed = stored != MemoStore::Stored;
        }
        m.ClearVariables();
        w.t.Go(readyRec);
        xbase::Status s = w.Finish();
        if (showProgress) ProgressStep(1, Trim(code) + "를 계산중입니다...");
        if (xbase::Done(s))
            s = w.ReleaseParents(
                code, highest,
                [&] {
                    if (showProgress) ProgressStep(1);
                },
                [&](const std::string& parent) {
                    if (failed) failedChildren[parent].push_back(code);
                });
        if (!xbase::Done(s)) {
            // The order of the codes cannot be kept: the walk stops there.
            ReportRefusedWrite(w.d, ClassQ, s);
            if (showProgress) ProgressEnd();
            return false;
        }
    }
    w.t.SetOrder(1);
    for (w.t.GoTop(); !w.t.Eof(); w.t.Skip(1)) {
        const std::string i = w.d.GetString("CC_I");
        const std::string j = w.d.GetString("CC_J");
        const uint32_t rec = w.t.RecNo();
        const bool takeoff = IsTakeoffCode(project, j);
        w.t.Go(rec);
        if (!takeoff) continue;
        AddCalcError(i + "<-->" + j + " Looping 에러 발생", ClassQ, "");
        if (showProgress) ProgressStep(1);
    }
    if (showProgress) ProgressEnd();
    return true;
}

// Registers the take-off functions with "G" from SANVAR.DBF.
void PrepareEvaluator(TProjInfo& project) {
    RegisterFormulaFunctions(3);
    GlobalVarList.clear();
    LoadSanVar(project);
}

} // namespace

bool BuildQtyRelations(TProjInfo& project, const std::string& code, bool showProgress) {
    HideDeletedRows hidden;
    if (CalcWorkTable && CalcWorkTable->Active()) CalcWorkTable->SetOrder(1);
    std::vector<std::string> queue;
    if (!Trim(code).empty()) {
        queue.push_back(Normal(code));
    } else {
        TVynTable& q = project.Table(TblQCode);
        if (q.Active())
            for (q.GoTop(); !q.Eof(); q.Skip(1))
                queue.push_back(q.Data().GetString("F_CODE"));
    }
    return BuildFromQueue(project, std::move(queue), showProgress);
}

void CalcQuantities(TProjInfo& project, const std::string& code,
                    const std::function<void()>& showFigures) {
    ControlsDisabled guard;
    HideDeletedRows hidden;
    CalcErrorList.clear();
    TableHold hold(project);
    if (!hold.Ok()) return;
    const uint64_t faultsBefore = StoreFaults();
    if (!OpenCalcWorkTable(WorkDir().string(), "CCIJ", false)) {
        ShowCalcWorkTableFault();
        return;
    }
    // The run's errors written and shown; false when it has none.
    const auto showErrors = [] {
        if (CalcErrorList.empty()) return false;
        WriteRunErrors(ErrorKind::Calc);
        ShowCalcErrList("금액계산");
        return true;
    };
    if (!BuildQtyRelations(project, code, false)) {
        xbase::Ignore(FreeCalcWorkTable()); // the run has failed: a fault of it is told
        // A row the work table refused is listed (nothing to compute lists
        // nothing and shows nothing).
        showErrors();
        return;
    }
    CalcErrorList.clear();
    PrepareEvaluator(project);
    if (!Trim(code).empty() && !IsTakeoffCode(project, Normal(code)))
        ReportCalcError(project, ClassQ, 31, Normal(code));
    else
        WalkQuantities(project, true);
    // A table that could not be written out was said already: no notice of
    // a finished run follows it.
    const bool freed = FreeCalcWork(ClassQ); // listed when the table cannot be written
    const bool wrote = hold.Wrote();
    const bool released = hold.Release(); // a failure said, with what the run left
    if (released) AddRunLeft(wrote, faultsBefore, ClassQ);
    const bool written = released && freed;
    if (showFigures) showFigures();
    if (!showErrors() && written) ShowMessage(MsgKind::Information, "계산이 완료되었습니다.", "알림");
}

bool UpdateTakeoffQuantities(TProjInfo& project, const std::vector<std::string>& codes) {
    HideDeletedRows hidden;
    const size_t before = CalcErrorList.size();
    bool ok = true;
    TableHold hold(project);
    if (!hold.Ok()) return false;
    if (!OpenCalcWorkTable(WorkDir().string(), "CCIJ", false)) {
        // A fault said already (a hold refused) leaves the run failed all the same.
        const std::string& why = CalcWorkTableFault();
        AddCalcError(why.empty() ? "계산관련 화일이 다른곳에서 사용중입니다." : why, ClassQ, "");
        return false;
    }
    std::vector<std::string> queue;
    for (const std::string& c : codes) {
        if (Trim(c).empty()) continue;
        if (!IsTakeoffCode(project, Normal(c))) continue; // the line reports it when it reads it
        queue.push_back(Normal(c));
    }
    const bool any = codes.empty() ? BuildQtyRelations(project, "", false)
                                   : BuildFromQueue(project, queue, false);
    if (any) {
        PrepareEvaluator(project);
        ok = WalkQuantities(project, false);
        RegisterFormulaFunctions(1);
        MacroEngine().ClearVariables();
    }
    if (!FreeCalcWork(ClassQ)) ok = false; // listed
    return ok && CalcErrorList.size() == before;
}

} // namespace vyn
