// The bill panel's commands that do not edit rows themselves: calculation,
// jumps, find and condition select, copy and paste, the item dialogs, the
// windows of other subsystems through their ports, lump-sum posting and the
// memo editor. The rules and texts are headless (boq/naecommands.h).

#include <QApplication>

#include "boq/gui/codechangedlg.h"
#include "boq/gui/itemdialogs.h"
#include "boq/gui/naepanel.h"
#include "boq/gui/pricetowhere.h"
#include "boq/gui/seqsortdlg.h"
#include "boq/naeports.h"
#include "boq/subwinport.h"
#include "calc/calcitem.h"
#include "controls/workgrid.h"
#include "core/ccij.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/progressguard.h"
#include "core/projinfo.h"
#include "core/userconfig.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "panellayer/findexpr.h"
#include "panellayer/gotojob.h"
#include "panellayer/gui/findform.h"
#include "panellayer/gui/gotojobdlg.h"
#include "panellayer/gui/seldisplaywin.h"
#include "panellayer/mainglobals.h"
#include "panellayer/seldisplay.h"
#include "panellayer/statusnotice.h"
#include "panellayer/workhooks.h"
#include "platform/cp949.h"
#include "platform/gui/qtext.h"
#include "platform/gui/typeahead.h"
#include "platform/msgbox.h"

namespace vyn {

// ---- helpers ----

bool TNaePanel::CommandMode() const {
    return ready_ && (rowSelect_ || !grid_->EditorMode()) && XA_Vyn() && ListOpen();
}

NaeRowRef TNaePanel::CurrentRowRef() const {
    NaeRowRef r;
    const int row = grid_->Row();
    if (row < 1 || row > window_->Rows()) return r;
    const AList& a = rows_.List[size_t(row)];
    if (a.RecNo == 0) return r;
    r.source = a.Source;
    r.code = a.Code;
    r.seq = a.Seq.empty() ? 0 : std::atoi(a.Seq.c_str());
    r.child = a.ChildCode;
    r.des = a.Des;
    r.size = a.Size;
    r.recNo = a.RecNo;
    return r;
}

void TNaePanel::RestartFromTop() {
    RefreshRows();
}

// ---- calculation ----

void TNaePanel::Calculate() {
    if (!CommandMode()) return;
    const NaeRowRef cur = CurrentRowRef();
    if (cur.source.empty()) return;
    TProjInfo& p = *XA_Vyn();
    bool ran = false;
    {
        ControlsDisabled guard;
        try {
            TVynTable& list = p.Table(nFile2);
            TVynTable& detail = p.Table(nFile1);
            if (cur.source == "FILE1") {
                if (SeekExact(list, PadCode(cur.code)))
                    ran = CalcCurrentItem(p, nClass, nClass == ClassN ? nFile1 : nFile2, cur.recNo,
                                          list.RecNo(), "1", "");
            } else {
                SeekSoft(detail, PadCode(cur.code));
                const uint32_t detailRec = detail.Eof() ? 0 : detail.RecNo();
                ran = CalcCurrentItem(p, nClass, nFile2, detailRec, cur.recNo, "1", "");
            }
            if (ran) RestartFromTop();
        } catch (...) {
            CloseCalcWorkTable();
        }
    }
    if (ErrListShowing) ShowCalcErrList(ErrorKindOf(ErrorKind::Calc).caption);
}

void TNaePanel::CalculateAll() {
    if (!CommandMode()) return;
    const auto& run = CurrentWorkHooks().calculateWholeProject;
    if (!run) {
        ShowNotReady(CaptionWholeCalc);
        return;
    }
    ControlsDisabled guard;
    bool shown = false; // the new figures, before the run's notice
    try {
        run(*XA_Vyn(), [&] {
            RestartFromTop();
            shown = true;
        });
        if (!shown) RestartFromTop();
    } catch (...) {
        CloseCalcWorkTable();
    }
}

// ---- jumps ----

void TNaePanel::MoveProject(const std::string& dir) {
    if (SubWinOpen()) {
        if (dir == "-")
            SubWinPrevProject();
        else
            SubWinNextProject();
        return;
    }
    const int to = NextProjectSlot(Slot(), dir);
    if (to == 0) return;
    Fire(OnHistory, this, to, nClass, RowKeyOf(CurrentRowRef()), grid_->Row());
}

void TNaePanel::SelectJob() {
    if (SubWinOpen()) {
        SubWinChangeJob();
        return;
    }
    if (!CommandMode()) return;
    if (!ShowSelectJobDialog(this, false)) return;
    const std::string key = SelectJobKey;
    int row = 1;
    int detailIndex = 0, listIndex = 0;
    if (key.size() > size_t(CodeWidth) && SelectJobJob >= ClassN && SelectJobJob <= ClassE &&
        TablesOfClass(SelectJobJob, detailIndex, listIndex) &&
        XA_Vyn()->Table(detailIndex).Active())
        row = GotoRowOfKey(XA_Vyn()->Table(detailIndex), key, window_->Rows());
    Fire(OnHistory, this, Slot(), SelectJobJob, key, row);
    grid_->SetTopRow(1);
}

void TNaePanel::FindCode() {
    if (SubWinOpen()) {
        SubWinFindRecord();
        return;
    }
    if (!CommandMode()) return;
    const bool onDetail = CurrentRowRef().source == "FILE1";
    TProjInfo& p = *XA_Vyn();
    TFm_Find f(this);
    if (!f.InitFind(TableFileName(onDetail ? nFile1 : nFile2), &p)) return;
    std::vector<std::string> found;
    FindKeyList = &found;
    f.exec();
    FindKeyList = nullptr;
    if (!FindDone) return;
    ReloadSource = onDetail ? "FILE1" : "FILE2";
    ReloadRecNo = FindRecNo;
    grid_->SetRow(1);
    ReloadWindow();
    const AList& first = rows_.List[1];
    if (!first.Code.empty()) ListEdit(TExpandedList, "ADD", PadCode(first.Code));
    if (!found.empty() && selection_->Merge(found)) {
        ReloadSource = first.Source;
        ReloadRecNo = first.RecNo;
        ReloadWindow();
    }
}

void TNaePanel::SelectByCondition() {
    if (!CommandMode() || CompareMode) return;
    const bool onDetail = CurrentRowRef().source == "FILE1";
    TProjInfo& p = *XA_Vyn();
    SelProject = &p;
    SelKind = TableFileName(onDetail ? nFile1 : nFile2);
    SelCodeList = nullptr;
    {
        TFM_SelDisplay d(this);
        d.exec();
    }
    if (!SelDone) return;
    const ConditionChoice choice{SelAll, SelHo, SelSan, SelByExpr};
    rows_.SelectTable =
        CollectByCondition(p.Table(nFile2), p.Table(nFile1), onDetail, choice, TSelectList);
    RestartFromTop();
    FireModeChg();
}

// ---- copy and paste ----

void TNaePanel::CopySelection() {
    if (!ready_ || !rowSelect_ || grid_->EditorMode()) return;
    if (TSelectList.items.empty()) {
        const NaeRowRef cur = CurrentRowRef();
        if (!cur.source.empty()) {
            ListEdit(TSelectList, "ADD", RowKeyOf(cur));
            rows_.SelectTable = cur.source;
            rows_.List[size_t(grid_->Row())].SelectMark = "+";
            grid_->viewport()->update();
            FireModeChg();
        }
    }
    RecordCopySource(XA_Vyn(), TSelectList, rows_.SelectTable, grid_, nClass);
}

void TNaePanel::PasteSelection() {
    if (!ready_ || grid_->EditorMode() || !XA_Vyn()) return;
    const NaeRowRef cur = CurrentRowRef();
    const TDropInfo target{XA_Vyn(), &rows_.List, cur.source.empty() ? "FILE2" : cur.source, grid_,
                           nClass};
    if (!PasteCopySource(target, grid_->Col(), grid_->Row())) return;
    // The copy engine empties the source's selection after a copy; the Copy
    // command's keys stay for the next paste.
    if (CopyInfo.Grid == grid_) ClearSelection();
    ReloadWindow();
}

// ---- picks of the auxiliary window ----

void TNaePanel::PutPickInCell(const std::string& text) {
    grid_->SetCol(editCol_);
    grid_->SetRow(editRow_);
    grid_->ShowEditor();
    editRedirected_ = false;
    const QString shown = QStringFromCp949(text);
    typing_ = true; // a picked code is not typed: no typing rules
    if (TInplaceEdit* e = grid_->InplaceEditor()) e->setText(shown);
    grid_->SetCells(editCol_, editRow_, shown);
    typing_ = false;
    grid_->HideEditor(); // commits
}

void TNaePanel::PickQuantityVariable(const std::string& code) {
    TProjInfo* p = XA_Vyn();
    if (!p || !ready_ || rowSelect_ || editRow_ < 1 || editRow_ > window_->Rows()) return;
    moveAfterCommit_ = false;
    SubWinClose();
    PumpWithInputHeld();
    grid_->SetCol(editCol_);
    grid_->SetRow(editRow_);
    // The code chosen (the row moved to, or the code typed) stands in the
    // cell while its variable is picked, and stays there when none is.
    if (TInplaceEdit* e = grid_->InplaceEditor(); e && e->isVisible()) {
        const QString shown = QStringFromCp949(UpperAscii(Trim(code)));
        typing_ = true;
        e->setText(shown);
        grid_->SetCells(editCol_, editRow_, shown);
        typing_ = false;
    }
    const std::optional<std::string> text = TakeQuantityCode(*p, code);
    moveAfterCommit_ = true;
    if (text) PutPickInCell(*text);
}

void TNaePanel::ReceivePick(const std::string& pickKey) {
    TProjInfo* p = XA_Vyn();
    if (!p || !ready_ || rowSelect_ || editRow_ < 1 || editRow_ > window_->Rows()) return;
    // The pick belongs to the cell whose edit began last, wherever the
    // cursor went meanwhile.
    if (BillColOf(editCol_) == bcQCode) {
        if (const std::optional<PickKey> k = ParsePickKey(pickKey)) PickQuantityVariable(k->code);
        return;
    }
    editRedirected_ = true;
    const std::optional<std::string> code = TakeChildPick(*p, nClass, pickKey);
    if (!code) {
        editRedirected_ = false;
        return;
    }
    forceCommit_ = true;
    PutPickInCell(*code);
}

// ---- windows of other subsystems ----

void TNaePanel::CallSubWin() {
    TProjInfo* p = XA_Vyn();
    if (!ready_ || !p || !ListOpen()) return;
    if (!rowSelect_ && grid_->EditorMode()) {
        const BillCol c = BillColOf(grid_->Col());
        if (!SubWinOpen() && (c == bcChild || c == bcQCode)) CallSubWinCode();
        return;
    }
    std::string key;
    const NaeRowRef cur = CurrentRowRef();
    TVynTable& detail = p->Table(nFile1);
    TVynTable& list = p->Table(nFile2);
    if (cur.source == "FILE1" && detail.Go(cur.recNo)) {
        key = DetailKey(detail.Data().GetString("F_CODE"), int(detail.Data().GetInteger("F_SEQ")));
    } else {
        if (cur.source == "FILE2") list.Go(cur.recNo);
        if (!list.Eof()) key = list.Data().GetString("F_CODE");
    }
    InitSubWin(p->Code, key, nClass, SubWinPanelCall, "");
    // the window may have changed anything
    RestartFromTop();
}

void TNaePanel::RunMacro() {
    if (CommandMode()) Fire(OnMacro, this);
}

void TNaePanel::ShowSort() {
    if (!CommandMode()) return;
    const auto& port = CurrentNaePorts().sortView;
    if (!port) {
        ShowNotReady(CaptionSortView);
        return;
    }
    if (const auto& close = CurrentWorkHooks().closeSortView) close();
    PumpWithInputHeld();
    port(*XA_Vyn(), nClass);
}

void TNaePanel::ShowUseList() {
    if (!CommandMode()) return;
    const std::optional<UseListStart> start = UseListStartOf(*XA_Vyn(), nClass, CurrentRowRef());
    if (!start) return;
    const auto& port = CurrentNaePorts().useList;
    if (!port) {
        ShowNotReady(CaptionUseList);
        return;
    }
    if (const auto& close = CurrentWorkHooks().closeUseList) close();
    port(*XA_Vyn(), start->codeClass, start->code, start->caption);
}

void TNaePanel::ShowBorBow(bool bor) {
    if (!CommandMode() || (nClass != ClassN && nClass != ClassH)) return;
    const NaeRowRef cur = CurrentRowRef();
    std::string code;
    if (cur.source == "FILE1")
        code = cur.child;
    else if (cur.source == "FILE2")
        code = cur.code;
    else
        return;
    if (BorBowRefused(code)) {
        RefuseNaeCommand(bor ? "ShowBor" : "ShowBow");
        return;
    }
    code = Trim(code);
    const std::string title = code + " " + Trim(cur.des) + " " + Trim(cur.size);
    const NaePorts& ports = CurrentNaePorts();
    const auto& port = bor ? ports.borView : ports.bowView;
    if (!port) {
        ShowNotReady(bor ? CaptionBorView : CaptionBowView);
        return;
    }
    port(*XA_Vyn(), code, title);
}

void TNaePanel::ShowBor() {
    ShowBorBow(true);
}

void TNaePanel::ShowBow() {
    ShowBorBow(false);
}

void TNaePanel::PrintItems() {
    if (!ready_ || grid_->EditorMode() || !XA_Vyn() || nClass < ClassN || nClass > ClassE) return;
    const auto& port = CurrentNaePorts().simplePrint;
    if (!port) {
        ShowNotReady(CaptionSimplePrint);
        return;
    }
    port(*XA_Vyn(), PadCode(CurrentRowRef().code), nClass + 1);
}

void TNaePanel::CallPriceDb() {
    if (!XA_Vyn()) return;
    const auto& port = CurrentNaePorts().facilityCodes;
    if (!port) {
        ShowNotReady(CaptionFacilityCodes);
        return;
    }
    if (port(*XA_Vyn(), TSelectList, TblECode2)) RestartFromTop();
}

// ---- the memo editor and special characters ----

void TNaePanel::OpenMemoEditor(const std::string& how) {
    if (!CommandMode()) return;
    const NaeRowRef cur = CurrentRowRef();
    TProjInfo& p = *XA_Vyn();
    std::string itemTf;
    if (cur.source == "FILE1") {
        p.Table(nFile1).Go(cur.recNo);
        if (SeekExact(p.Table(nFile2), PadCode(cur.code)))
            itemTf = p.Table(nFile2).Data().GetString("F_TF");
    } else if (cur.source == "FILE2") {
        p.Table(nFile2).Go(cur.recNo);
    }
    if (!MemoEditorQualifies(cur, itemTf)) {
        // Never silently: a line that takes no memo says why.
        if (cur.source == "FILE1") ShowMessage(MsgKind::Information, MemoLineRefusalText);
        return;
    }
    if (!subDisplay_) {
        if (Ask(MsgKind::Question, MemoDisplayQuestion, MsgButtons::YesNo) != MsgButton::Yes)
            return;
        UserConfig.NSub = true;
        SetbSub_Display(true);
    }
    if (!san_) {
        ShowNotReady("산출근거");
        return;
    }
    QWidget* memo = san_->MemoEdit();
    if (!memo || !memo->isEnabled() || !memo->isVisible()) {
        RefuseNaeCommand("OpenMemoEditor");
        return;
    }
    if (how == "하위") san_->ToggleAllScreen();
    san_->FocusMemo();
}

void TNaePanel::InsertSpecialChar() {
    if (san_ && san_->MemoHasFocus())
        san_->InsertSpecialChar();
    else if (grid_->isEnabled() && grid_->EditorMode())
        Fire(OnMunja, grid_);
}

// ---- item dialogs ----

void TNaePanel::ChangeCode() {
    if (!CommandMode()) return;
    if (!ChangeCodeAllowed(TSelectList)) {
        RefuseNaeCommand("ChangeCode");
        return;
    }
    if (!ShowCodeChange(*XA_Vyn(), TSelectList, nClass, this)) return;
    ClearSelection();
    RestartFromTop();
    FireModeChg();
}

void TNaePanel::ReplaceSubCode() {
    if (!CommandMode()) return;
    const NaeRowRef cur = CurrentRowRef();
    if (cur.source != "FILE1") {
        RefuseNaeCommand("ReplaceSubCode");
        return;
    }
    XA_Vyn()->Table(nFile1).Go(cur.recNo);
    if (ShowSubReplace(*XA_Vyn(), nClass, this)) RestartFromTop();
}

void TNaePanel::RenumberSeq() {
    if (!CommandMode()) return;
    const NaeRowRef cur = CurrentRowRef();
    if (cur.source.empty()) return;
    XA_Vyn()->Table(cur.source == "FILE1" ? nFile1 : nFile2).Go(cur.recNo);
    TFM_SeqSort d(this);
    if (!d.InitSeqSort(*XA_Vyn(), nClass, cur.source)) return;
    d.exec();
    if (d.Done()) RestartFromTop();
}

void TNaePanel::SelfCopy() {
    // With rows selected the button is off, and so is its key.
    if (!CommandMode() || !TSelectList.items.empty()) return;
    const NaeRowRef cur = CurrentRowRef();
    if (cur.source.empty()) return;
    XA_Vyn()->Table(cur.source == "FILE1" ? nFile1 : nFile2).Go(cur.recNo);
    if (ShowSelfCopy(*XA_Vyn(), nClass, cur.source, this)) RestartFromTop();
}

void TNaePanel::CopyChildLines() {
    if (!CommandMode()) return;
    std::vector<std::string> entries;
    if (!ChildCopyEntries(XA_Vyn()->Table(nFile1), nClass, TSelectList, CurrentRowRef(), entries))
        return;
    if (ShowSubCopy(*XA_Vyn(), nClass, entries, this)) RestartFromTop();
}

void TNaePanel::BulkUpdate() {
    if (!ready_ || !XA_Vyn() || !ListOpen()) return;
    if (TSelectList.items.empty()) {
        RefuseNaeCommand("BulkUpdate");
        return;
    }
    if (ShowNaeIlUpdate(*XA_Vyn(), TSelectList, nClass, this)) RestartFromTop();
}

// ---- lump-sum posting ----

void TNaePanel::PostLumpSum() {
    if (!CommandMode()) return;
    std::vector<std::string> keys;
    if (!LumpSumKeys(nClass, TSelectList, CurrentRowRef(), keys)) return;
    TProjInfo& p = *XA_Vyn();
    const std::optional<std::string> letter =
        AskPriceToWhere(LumpSumInitialLetter(p.Table(nFile1), keys.front()), this);
    if (!letter) return;
    PostLumpSumLines(p, nClass, keys, *letter);
    RefreshRows();
}

} // namespace vyn
