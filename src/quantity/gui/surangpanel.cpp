/*
 * Adapts the memo editor to take-off formulas: TakeOffVariant fixes the settings handed to the
 * base constructor, and the overrides work on the one QCODE row described by row_. LoadMemo fills
 * row_ and clears the saved state. CalcMemo saves the old values before the first calculation,
 * then calculates and shows either the error listing or the result window. RestoreValues writes
 * the saved state back, so it has nothing to add until a calculation has been run on the loaded
 * row.
 */
#include "quantity/gui/surangpanel.h"

#include <QPlainTextEdit>

#include "core/codescheme.h"
#include "core/memorefs.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/rowwrite.h"
#include "core/vyntable.h"
#include "panellayer/statusnotice.h"
#include "platform/cp949.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "quantity/gui/sanwindows.h"
#include "quantity/qcodes.h"
#include "xbase/table.h"

namespace vyn {

namespace {

SanVariant TakeOffVariant() {
    SanVariant v;
    v.keepTrailingBlanks = true;
    v.codeQuery = false;
    v.userFont = false;
    v.stripType = false;
    v.stripMode = 2;
    v.resultTag = "SS";
    v.codeCallCaption = u"보조화면호출";
    v.loadFileKey = Qt::Key_F10;
    return v;
}

} // namespace

TSurangPanel::TSurangPanel(QWidget* parent) : TSanPanel(parent, TakeOffVariant()) {
    setObjectName(QStringLiteral("TSurangPanel"));
}

void TSurangPanel::LoadMemo(int tableIndex, TProjInfo* project, int, uint32_t recNo) {
    if (recNo == 0 || project == nullptr) {
        // row_.project keeps its old value here; the zero recNo is what makes CalcMemo and
        // RestoreValues stop early.
        row_.recNo = 0;
        row_.enabled = false;
        memo_->setEnabled(false);
        return;
    }
    row_ = {};
    row_.project = project;
    row_.tableIndex = tableIndex;
    row_.recNo = recNo;
    row_.codeClass = JobQuantity;
    std::string text;
    if (tableIndex == TblQCode) {
        TVynTable& t = project->Table(TblQCode);
        if (t.Active() && (t.RecNo() == recNo || t.Go(recNo))) {
            row_.code = t.Data().GetString("F_CODE");
            row_.startKey = row_.code;
            row_.enabled = ReadMemoField(t.Data(), "F_MEMO", text);
            if (!row_.enabled) text.clear();
        }
    }
    SetMemoText(text);
    memo_->setEnabled(row_.enabled);
    memo_->document()->setModified(false);
    // An empty before_ tells CalcMemo to take a new snapshot. Keeping the old one would let
    // RestoreValues write the previous row's F_QTYMEMO into this row.
    before_ = {};
    qtyMemoBefore_.clear();
}

std::string TSurangPanel::PickedQuantityRef(const std::string& pickText) {
    const std::string code = Trim(pickText.size() > 2 ? pickText.substr(2) : std::string());
    if (code.empty() || row_.project == nullptr) return {};
    if (EqualsNoCase(code, Trim(row_.code))) {
        ShowMessage(MsgKind::Warning, "현재 작업하는 코드와 동일합니다.");
        return {};
    }
    auto& pick = TakeOffOps().pickQuantity;
    if (!pick) {
        ShowNotReady("변수선택");
        return {};
    }
    std::string chosen;
    if (!pick(*row_.project, code, chosen) || Trim(chosen).empty()) return {};
    return "~" + Trim(chosen) + "~";
}

void TSurangPanel::CodeCall() {
    SubWinPick pick;
    if (!RunSubWin("SU", 3, pick) || !pick.picked) return;
    const std::string ref = PickedQuantityRef(pick.text);
    memo_->setFocus();
    if (ref.empty()) return;
    InsertText(ref);
    if (OnSanModify) OnSanModify(true, false);
}

void TSurangPanel::CalcMemo() {
    if (row_.project == nullptr || row_.recNo == 0) return;
    // Taken once per load: a second calculation finds before_ filled, so the values from before
    // the first one stay restorable. F_QTYMEMO is kept apart in qtyMemoBefore_, and the table goes
    // back to the record it stood on.
    if (before_.Empty()) {
        before_ = SnapshotRow(row_);
        TVynTable& t = row_.project->Table(TblQCode);
        const uint32_t here = t.RecNo();
        qtyMemoBefore_.clear();
        if (t.Go(row_.recNo)) ReadMemoQuiet(t.Data(), "F_QTYMEMO", qtyMemoBefore_);
        t.Go(here);
    }
    const SanCalcOutcome out = CalcTakeOffMemo(row_, MemoText());
    if (!out.errors && OnResultsStored) OnResultsStored(row_.recNo);
    ShowResult(out);
}

void TSurangPanel::ShowResult(const SanCalcOutcome& out) {
    if (out.errors) {
        // An open result window shows an earlier calculation, so it is closed before the errors
        // appear.
        if (TFM_SResult* r = TFM_SResult::Open()) r->close();
        ShowErrors(out.listing);
        return;
    }
    CloseErrorPane();
    const std::vector<ResultRow> rows = TakeOffResultRows(*row_.project, out.listing);
    std::vector<std::vector<std::string>> cells;
    for (const ResultRow& row : rows)
        cells.push_back({ResultLabel(row), row.ma});
    TFM_SResult* r = TFM_SResult::ForEditor(memo_);
    r->SetQuantityRows(QStringFromCp949(out.caption), std::move(cells));
    // The caret's block number, counted from 0, decides which result row becomes current.
    r->ShowAtRow(ResultRowForCaret(rows, memo_->textCursor().blockNumber()));
}

std::string TSurangPanel::DumpHeader() const {
    return "수량산출코드 : " + row_.code;
}

std::string TSurangPanel::RestoreValues() {
    // The base class restores its part first; if that fails, its fault is returned and F_QTYMEMO
    // is not written. An empty string means success.
    std::string fault = TSanPanel::RestoreValues();
    if (!fault.empty() || row_.project == nullptr || row_.recNo == 0 || before_.Empty())
        return fault;
    TVynTable& t = row_.project->Table(TblQCode);
    const uint32_t here = t.RecNo();
    if (const xbase::Status s = t.Engine().Go(row_.recNo); !xbase::Done(s)) {
        fault = TableFaultText(t, s);
    } else {
        const xbase::Status put = t.Data().WriteMemo("F_QTYMEMO", qtyMemoBefore_);
        // The row is posted only after the memo write succeeded; otherwise the change is dropped
        // and the fault text comes from DropRow.
        fault = xbase::Done(put) ? PostRow(t) : DropRow(t, put);
    }
    t.Go(here);
    return fault;
}

} // namespace vyn
