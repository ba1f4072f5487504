/*
 * Recalculates a single item, or one detail line of it, on demand, together with the nested items
 * it rests on. CalcCurrentItem checks the settings and positions the two tables; CalcItemFromPanel
 * then holds the tables, runs MakeCalcOrder or CalcDetailLine, stores the totals and shows the
 * errors. Results travel through shared globals: PartSums, the current decimals, EquipGroupLetter
 * and the macro engine's variables, which have to be set before a line is priced. The row
 * positions are shared as well, so after a call that may move a table the code goes back to the
 * remembered record numbers.
 */
#include "calc/calcitem.h"

#include "calc/calcbuildup.h"
#include "calc/calcerror.h"
#include "calc/calcorder.h"
#include "calc/calcstate.h"
#include "calc/calcvars.h"
#include "calc/costmemo.h"
#include "calc/linenumbers.h"
#include "calc/qtycalc.h"
#include "calc/vqmacro.h"
#include "core/ccij.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/memorefs.h"
#include "core/progress.h"
#include "core/projinfo.h"
#include "core/runflags.h"
#include "core/tablehold.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "platform/paths.h"

namespace vyn {

// 1 takes the item alone. The form must also set CalcItemChoiceDone; left false, the run is given
// up before anything is held or written.
int CalcItemChoice = 1;
bool CalcItemChoiceDone = false;

namespace {

CalcRunForms* Forms = nullptr;

std::string Pad(const std::string& code) {
    return PadRight(Variant(Trim(code)), CodeWidth);
}

bool Blank(const std::string& s) {
    return Trim(s).empty();
}

// An empty code gives a blank, which the tests against sets such as " LMFG" count as a line
// without an item below it.
char FirstChar(const std::string& s) {
    return s.empty() ? ' ' : char(MacroUpper(s.substr(0, 1))[0]);
}

// The group letter of an equipment-cost analysis computed line by line: a
// code exactly ten characters long gives its last character.
char LineEquipGroupLetter(const std::string& listCode) {
    const std::string c = Trim(listCode);
    char letter = '1';
    if (c.size() >= 2 && c[c.size() - 2] == '/')
        letter = c.back();
    else if (c.size() == 10)
        letter = c.back();
    // A code ending in /B gives B. One of ten characters ending in A gives A, but ending in 9
    // gives 1, as 9 is not in the set; codes of other lengths without the slash keep 1.
    return std::string("123ABCDEFXYZ").find(letter) == std::string::npos ? '1' : letter;
}

} // namespace

CalcRunForms* SetCalcRunForms(CalcRunForms* forms) {
    CalcRunForms* old = Forms;
    Forms = forms;
    return old;
}

bool MakeCalcOrder(TProjInfo& project, const std::string& code, const std::string& kind,
                   bool itemAlone, bool isJ, const std::string& pass) {
    int cls = ClassJ;
    if (isJ) {
        itemAlone = true;
    } else {
        cls = ClassOfCode(project, code);
        if (cls < 0) {
            ReportCalcError(project, -1, 1, "");
            return false;
        }
    }
    // A nested item marked N in F_AUTO is not recomputed: it counts as done with the amounts it
    // holds, and no work table is opened for it.
    if (kind == "1") {
        int detailIndex = 0, listIndex = 0;
        TablesOfClass(cls, detailIndex, listIndex);
        TVynTable& list = project.Table(listIndex);
        if (list.Active() && list.Engine().Seek(Pad(code), false) &&
            list.Data().GetString("F_AUTO") == "N")
            return true;
    }
    // The work table has to be open before BuildCostRelations runs; once it is open, both the
    // failing and the normal way out free it again.
    if (!OpenCalcWorkTable(WorkDir().string(), "CCIJ", true)) {
        ShowCalcWorkTableFault();
        return false;
    }
    if (!BuildCostRelations(code, project, false, false, "CALC", itemAlone)) {
        xbase::Ignore(FreeCalcWork(cls)); // failing already: its fault is listed
        return false;
    }
    ProgressStart(int(CalcWorkTable->Data().Count()) + 1, "....금액계산 중입니다....");
    ProgressStep(1, "....금액계산 중입니다....");
    const bool premium = pass == "99";
    // The panel's item is written by the caller, and only after a clean run.
    const std::string own = kind == "2" ? Pad(code) : std::string();
    const bool ok = RunCalcOrder(
        project,
        [&](TProjInfo& p, const std::string& x, int xClass, double& la, double& ma, double& eq) {
            const bool built = CalcCodeCost(x, p, xClass, la, ma, eq, CalcModeAll, pass);
            ProgressStep(1, Trim(x) + "를 계산중입니다...");
            // The answer tells whether the item may be stored. Pass "99" computes without storing,
            // and the panel's own item answers false even when built.
            return built && !premium && Pad(x) != own;
        },
        isJ ? ClassJ : -1);
    ProgressEnd();
    // Taken into a variable first: written as ok && FreeCalcWork(cls), a failed run would skip the
    // call and leave the table unfreed.
    const bool freed = FreeCalcWork(cls);
    return ok && freed;
}

bool CalcItemFromPanel(TProjInfo& project, int codeClass, int tableIndex, const std::string& pass) {
    int detailIndex = 0, listIndex = 0;
    TablesOfClass(codeClass, detailIndex, listIndex);
    TVynTable& detail = project.Table(detailIndex);
    TVynTable& list = project.Table(listIndex);
    xbase::Table& d = detail.Data();
    xbase::Table& l = list.Data();
    // Line mode needs a detail table apart from the list; a class with one table for both is
    // calculated as an item.
    const bool lineMode = tableIndex == detailIndex && detailIndex != listIndex;
    const bool isJ = codeClass == ClassJ;
    const std::string listCode = l.GetString("F_CODE");
    bool itemAlone = false;
    if (!lineMode && !isJ && ValidateCodePrefix(listCode, "A", false)) {
        if (QuietItemCalc) {
            itemAlone = QuietItemChoice == 1;
        } else {
            CalcItemChoiceDone = false;
            if (Forms)
                Forms->ShowItemChoice();
            else
                ShowMessage(MsgKind::Information, "계산방법 선택: 준비 중인 기능입니다.");
            // False is returned here and when the hold fails; a calculation that fails later is
            // shown to the user and still answers true.
            if (!CalcItemChoiceDone) return false;
            itemAlone = CalcItemChoice == 1;
        }
    }
    if (isJ) itemAlone = true;
    TableHold hold(project);
    if (!hold.Ok()) return false;
    // Taken before the first write, so that AddRunLeft at the end sees a refusal from any stage of
    // the run.
    const uint64_t faultsBefore = StoreFaults();
    CalcHoldWritesNoMemo(hold, project);
    const uint32_t lineRec = detail.Active() ? detail.RecNo() : 0;
    const uint32_t listRec = list.RecNo();
    const std::string kindLetter = CodeKindLetter(listCode, Trim(l.GetString("F_TF")));
    int r = 0;
    bool ok = true;
    TVqMacro& m = MacroEngine();
    // The list memo only defines the variables the line memos use.
    auto runListMemo = [&] {
        // The order counts: old variables are cleared, G is copied to M, kind J adds its own, and
        // M goes to N before the memo is evaluated. Without a memo the copies are still made.
        m.ClearVariables();
        list.Go(listRec);
        std::string memo;
        ReadRowMemo(list, memo);
        CopyVariables("G->M");
        if (kindLetter == "J") LoadJungVariables(project);
        CopyVariables("M->N");
        if (!Blank(memo)) {
            LoadCodeFieldVariables(project, "FILE2", codeClass);
            GetAmountDecimals(project, listCode, CurPriceDec, CurAmountDec, CurListDec);
            EvalCostMemo(project, list, codeClass, memo, nullptr, false, true, true);
        }
    };

    if (!lineMode) {
        // With the take-off update on, the quantities the bill item's lines
        // read are computed first.
        if (QtyAutoUpdate && !isJ && codeClass == ClassN && detail.Active()) {
            std::vector<std::string> takeoffs;
            // Codes are gathered first and updated in one call after the walk, since the update
            // may move the tables; both are put back below.
            for (detail.Engine().Seek(Pad(listCode), true);
                 !detail.Eof() && d.GetString("F_CODE") == Pad(listCode); detail.Skip(1)) {
                if (!Blank(d.GetString("F_QCODE"))) takeoffs.push_back(d.GetString("F_QCODE"));
            }
            // Its failures are listed: the run fails below.
            if (!takeoffs.empty()) xbase::Ignore(UpdateTakeoffQuantities(project, takeoffs));
            detail.Go(lineRec);
            list.Go(listRec);
        }
        ok = MakeCalcOrder(project, listCode, "2", itemAlone, isJ, pass);
    } else {
        detail.Go(lineRec);
        const std::string code1 = d.GetString("F_CODE1");
        const char c = FirstChar(code1);
        const std::string lineCode = d.GetString("F_CODE");
        // The quantity is refreshed from the take-off before the line is priced. A code that is
        // not found adds an error, which fails the run below even though the line itself may still
        // be calculated.
        if (!isJ && ValidateCodePrefix(lineCode, "A", false) && !Blank(d.GetString("F_QCODE"))) {
            const std::string qcode = Trim(d.GetString("F_QCODE"));
            if (QtyAutoUpdate) {
                xbase::Ignore(UpdateTakeoffQuantities(project, {qcode})); // listed
                detail.Go(lineRec);
                list.Go(listRec);
            }
            double q = 0;
            if (GetTakeoffQuantity(project, qcode, q)) {
                detail.Go(lineRec);
                const uint64_t before = d.NumberOverflows();
                // Counted (error 37 or 38); a refused put answers at the Commit.
                xbase::Ignore(d.PutDouble("F_QQTY", q));
                ReportLineOverflow(project, codeClass, before);
                CommitCalcRow(detail, codeClass); // a refusal is reported: the run fails
            } else {
                AddMissingTakeoffError(Pad(lineCode), Trim(d.GetString("F_SEQ")), qcode);
            }
            detail.Go(lineRec);
        }
        const int dot = GetDotLevel(d.GetString("F_DES"));
        const int gt = LeadingGtCount(d.GetString("F_DES"));
        if (std::string(" LMFG").find(c) != std::string::npos) {
            if (Blank(code1) && dot >= 1) {
                // A summary header: its dotted lines, nested items first,
                // then the group with its summary lines.
                runListMemo();
                detail.Go(lineRec);
                bool anyFailed = false;
                int prev = 0;
                for (detail.Skip(1); !detail.Eof() && d.GetString("F_CODE") == lineCode;
                     detail.Skip(1)) {
                    const uint32_t rec = detail.RecNo();
                    const int level = GetDotLevel(d.GetString("F_DES"));
                    if (level == 0) continue;
                    // Ends the group when the level falls back to the header's or above it. For a
                    // header of level 1 followed by levels 3, 2 and 1, the 2 is still computed as
                    // it exceeds 1, and the last 1 stops the walk. With prev at 0 the first dotted
                    // line cannot stop it.
                    if (level < prev && level <= dot) break;
                    const std::string child = d.GetString("F_CODE1");
                    // A nested item that could not be computed (listed or
                    // told) leaves the group's sum unknown.
                    if (std::string(" LEMFG").find(FirstChar(child)) == std::string::npos) {
                        if (!MakeCalcOrder(project, Trim(child), "1", false, isJ, ""))
                            anyFailed = true;
                        detail.Go(rec);
                    }
                    // Decimals and sums are shared globals that a nested run may have used, so
                    // both are set afresh for the line.
                    GetAmountDecimals(project, lineCode, CurPriceDec, CurAmountDec, CurListDec);
                    PartSums = {};
                    if (CalcDetailLine(project, codeClass, kindLetter,
                                       std::string(1, FirstChar(d.GetString("F_CODE1"))), 0) != 0)
                        anyFailed = true;
                    CurrentLineNumbers().Forget();
                    detail.Go(rec);
                    prev = level;
                }
                if (anyFailed) {
                    r = 1;
                } else {
                    list.Go(listRec);
                    detail.Go(lineRec);
                    double la = 0, ma = 0, eq = 0;
                    CalcCodeCost(lineCode, project, codeClass, la, ma, eq, CalcModeDotGroup, "");
                }
                detail.Go(lineRec);
            } else if (Blank(code1) && gt >= 1) {
                detail.Go(lineRec);
                double la = 0, ma = 0, eq = 0;
                CalcCodeCost(listCode, project, codeClass, la, ma, eq, CalcModeHeadingGroup, "");
                detail.Go(lineRec);
            }
        } else {
            // The child is brought up to date first, since the line is priced from it; when that
            // fails, r keeps the line from being recomputed.
            if (MakeCalcOrder(project, Trim(code1), "1", false, isJ, ""))
                list.Go(listRec);
            else
                r = 1;
            detail.Go(lineRec);
        }
        // The line itself: a plain text line is reset, a heading or summary
        // header is left to its group run, a line with a child recomputed.
        if ((!Blank(code1) || (dot == 0 && gt == 0)) && r == 0) {
            PartSums = {};
            GetAmountDecimals(project, listCode, CurPriceDec, CurAmountDec, CurListDec);
            // Set before the list memo runs and the line is priced, as the equipment formulas
            // choose period and work section by this letter.
            if (kindLetter == "J") EquipGroupLetter = LineEquipGroupLetter(listCode);
            runListMemo();
            detail.Go(lineRec);
            r = CalcDetailLine(project, codeClass, kindLetter, std::string(1, c), 0);
            CurrentLineNumbers().Forget();
        }
        if (r != 0) ok = false;
    }

    // Some faults are just listed and not returned, such as a take-off code not found, so the list
    // is checked before totals may be stored.
    if (!CalcErrorList.empty()) ok = false;
    if (ok && !lineMode) {
        // The item's totals; a part or a sum that does not fit its field is
        // reported (37), and the item keeps what it held, not calculated.
        const auto storeTotals = [&] {
            list.Go(listRec);
            // A refused put answers at the Commit.
            const bool stored =
                PutItemTotals(project, codeClass, l, PartSums.LA, PartSums.MA, PartSums.EQ) &&
                xbase::Done(l.PutString("F_CALC", "Y"));
            if (!stored) ok = false;
            // Committed even when the totals did not fit, because PutItemTotals then left the N
            // mark in the row to be posted.
            if (!CommitCalcRow(list, codeClass)) ok = false;
        };
        list.Go(listRec);
        // An item marked N keeps its amounts unless it has lines and the user agrees to replace
        // them; without lines nothing is asked or stored, and the run still counts as good.
        if (l.GetString("F_AUTO") != "N") {
            storeTotals();
        } else if (detail.Active() && detailIndex != listIndex &&
                   detail.Engine().Seek(Pad(listCode), true) && !detail.Eof() &&
                   d.GetString("F_CODE") == Pad(listCode)) {
            if (Ask(MsgKind::Question,
                    "자동계산 일위대가가 아닙니다.\r계산된 금액으로 갱신 할까요 ?",
                    MsgButtons::YesNo, MsgButton::None, "확인") == MsgButton::Yes)
                storeTotals();
        }
    }
    // Written out before the list is shown: a failure is said, with what
    // the run left.
    const bool wrote = hold.Wrote();
    if (hold.Release()) AddRunLeft(wrote, faultsBefore, codeClass);
    // Checked again because AddRunLeft may just have added to the list.
    if (!CalcErrorList.empty()) ok = false;
    if (!ok) {
        if (!CalcErrorList.empty()) WriteRunErrors(ErrorKind::Calc);
        ShowCalcErrList("금액계산");
    }
    m.ClearVariables();
    return true;
}

bool CalcCurrentItem(TProjInfo& project, int codeClass, int tableIndex, uint32_t detailRecNo,
                     uint32_t listRecNo, const std::string& kind, const std::string& pass) {
    int detailIndex = 0, listIndex = 0;
    TablesOfClass(codeClass, detailIndex, listIndex);
    BeginCalc(project);
    if (!CalcSettingsReady(project)) return false;
    if (project.Table(detailIndex).Active()) project.Table(detailIndex).Go(detailRecNo);
    if (project.Table(listIndex).Active()) project.Table(listIndex).Go(listRecNo);
    // Another kind does nothing and still answers true, as does a run the user cancelled; false
    // means the settings were not ready.
    if (kind == "1") CalcItemFromPanel(project, codeClass, tableIndex, pass);
    return true;
}

} // namespace vyn
