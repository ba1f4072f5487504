/*
 * Builds and shows the two summary reports of one target item. In build mode the layout memo in
 * use is read and parsed, a builder turns the item's rows into report lines, the lines are written
 * to the report table and the table is opened as pages; any other mode goes straight to opening a
 * saved table. Both reports share that path and a common base layout, and differ in the rows read,
 * the line builder, the sort order and the quantity decimals.
 */
#include "borbow/summary/rptc01.h"

#include <algorithm>

#include "borbow/bowreport.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "reports/framework/rptcatalog.h"
#include "reports/framework/rptengine.h"
#include "reports/framework/rptlayout.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptprogress.h"
#include "reports/framework/rptregistry.h"
#include "reports/framework/rptuse.h"

namespace vyn::rpt {

namespace {

// Field 1 comes out as 1|1|1|1|11|100|S|F_CODE|코드|코드|코드|0|N|C||12|0|1| with the position written
// twice and the title three times. The parts are told apart by place, so the empty one before the
// field width keeps its bar.
std::string Spec(int position, int width, const char* kind, const std::string& field,
                 const std::string& title, const char* numberKind, const char* align,
                 int fieldWidth, int decimals) {
    return std::to_string(position) + "|" + std::to_string(position) + "|1|1|" +
           std::to_string(width) + "|100|" + kind + "|" + field + "|" + title + "|" + title + "|" +
           title + "|0|" + numberKind + "|" + align + "||" + std::to_string(fieldWidth) + "|" +
           std::to_string(decimals) + "|1|";
}

// The layout both summaries share: code, name, size, quantity, unit, unit
// price (amount), amount, remark.
std::string SummaryLayout(const char* code, const char* title, const char* des,
                          const char* priceTitle, int qtyDecimals) {
    std::string m;
    SetRptInfoValue(m, kRptCode, code);
    SetRptInfoValue(m, kRptType, "K");
    SetRptInfoValue(m, kFieldCount, "8|0|8|");
    SetRptInfoValue(m, kOutline, "0");
    SetRptInfoValue(m, kLine, "35|23|1|");
    SetRptInfoValue(m, kPageSpace, "8|0|4|4|");
    // First field "0": numbers as they are, without padded decimals.
    SetRptInfoValue(m, kOptionSet, "0|0|2|1|5|3|1|");
    SetRptInfoValue(m, kFont, "굴림체|9|100|0|129|");
    SetRptInfoValue(m, kTitleFont, "굴림체|16|100|0|129|");
    SetRptInfoValue(m, kTitle, title);
    SetRptInfoValue(m, kDes, des);
    // The widths 11, 22, 14, 11, 6, 12, 14 and 10 add up to 100, so widening one column means
    // narrowing another to keep that total.
    SetRptInfoValue(m, "F1", Spec(1, 11, "S", "F_CODE", "코드", "N", "C", 12, 0));
    SetRptInfoValue(m, "F2", Spec(2, 22, "S", "F_DES", "품명", "N", "L", 40, 0));
    SetRptInfoValue(m, "F3", Spec(3, 14, "S", "F_SIZE", "규격", "N", "L", 40, 0));
    SetRptInfoValue(m, "F4", Spec(4, 11, "D", "F_QTY", "수량", "N", "R", 19, qtyDecimals));
    SetRptInfoValue(m, "F5", Spec(5, 6, "S", "F_UNIT", "단위", "N", "C", 6, 0));
    SetRptInfoValue(m, "F6", Spec(6, 12, "D", "F_PRC", priceTitle, "D", "R", 19, 6));
    SetRptInfoValue(m, "F7", Spec(7, 14, "D", "F_AMT", "금액", "G", "R", 19, 0));
    SetRptInfoValue(m, "F8", Spec(8, 10, "S", "F_BIGO", "비고", "N", "L", 40, 0));
    return m;
}

// UseSummaryPages changes the layout of the opened run, so Relayout has to follow it, and both
// come before the preview. Without a preview function the pages are opened and closed unseen, and
// the result is still true.
bool Show(TProjInfo& project, const std::string& code, const std::string& fileName,
          const BorSummaryOptions& options) {
    TRptRun run;
    if (!run.OpenPages(RptFolder(RptProjectFolder(project)), fileName)) return false;
    run.layout.reportCode = code;
    UseSummaryPages(run.layout);
    run.Relayout();
    if (options.preview) options.preview(run);
    run.ClosePages();
    return true;
}

// Mode 1: layout, lines, report table, pages. `build` gets the parsed
// layout and the last line number of a page.
bool Build(TProjInfo& project, const std::string& workDir, const std::string& code,
           const std::string& name, const BorSummaryOptions& options, int qtyDecimals,
           const std::function<std::vector<BorRptLine>(const RptPageLayout&, int)>& build) {
    const std::string folder = RptFolder(RptProjectFolder(project));
    std::string memo;
    if (!ReadRptUseMemo(workDir, code, memo)) return false;
    RptPageLayout layout;
    if (!ParseRptLayout(memo, name, kRptBuild, folder, layout)) return false;
    UseSummaryPages(layout);
    // The title takes one row of the page: 30 rows give 29 lines, and a page of one row or less
    // still gives 1.
    const std::vector<BorRptLine> lines = build(layout, std::max(1, layout.rowsPerPage - 1));
    if (lines.empty()) {
        DeleteRptFiles(folder, layout.fileName);
        ShowMessage(MsgKind::Information, kNoDataInRange);
        return false;
    }
    // A failed write with no fault text is told as a file in use or unusable; otherwise the fault
    // text is appended to the message. Either way the report files are removed.
    if (std::string fault;
        !WriteBorReportTable(folder, layout.fileName, lines, layout.memo, qtyDecimals, &fault)) {
        DeleteRptFiles(folder, layout.fileName);
        ShowMessage(MsgKind::Error,
                    fault.empty() ? "보고서화일이 사용중이거나 사용할 수 없는 보고서입니다."
                                  : "보고서화일 작성 중에 오류가 발생했습니다.\r" + fault);
        return false;
    }
    return Show(project, code, layout.fileName, options);
}

} // namespace

std::string BorSummaryLayout() {
    // The 7 quantity decimals have to agree with the 7 that RunRptC01 gives to Build for the
    // table, as do the 2 of the BOW side.
    return SummaryLayout("RPTC01", "소 요 자 원 집 계", "소요자원 집계", "단가", 7);
}

std::string BowSummaryLayout() {
    std::string m = SummaryLayout("RPTC02", "공 종 물 량 집 계", "공종물량 집계", "단위금액", 2);
    // By code, or numbered (호표/산근/별표 numbers).
    SetRptInfoValue(m, kSort, "2|1|C|N|");
    return m;
}

void AddBorSummaryLayouts() {
    AddDeliveredRptLayout("RPTC01", BorSummaryLayout());
    AddDeliveredRptLayout("RPTC02", BowSummaryLayout());
}

std::vector<BorRptLine> BOR_RPT(TProjInfo& project, const BorSummaryOptions& options,
                                int lastLine) {
    const std::vector<BorRptRow> rows = ReadBorRows(project, options.target);
    StartRptProgress(int(rows.size()), "보고서 기초정보를 작성중입니다.");
    TableBorReportSource source(project, options.collect);
    auto lines = BuildBorReportLines(
        rows, source, Trim(options.target), lastLine,
        [&] {
            // A caller's step function replaces the progress window in this pass: the bar is not
            // moved and Cancel is not asked.
            if (options.step) return options.step();
            StepRptProgress(1, 0);
            return !RptProgress().cancelled;
        },
        [](int done, int total) {
            // A call with done at 0 opens the second pass: the first bar is ended and a new one of
            // total steps begins. Later calls move it by one.
            if (done > 0) {
                StepRptProgress(1, 0);
                return;
            }
            EndRptProgress();
            StartRptProgress(total, "소요자원 보고서를 작성중입니다.");
        });
    EndRptProgress();
    return lines;
}

std::vector<BorRptLine> BOW_RPT(TProjInfo& project, const BorSummaryOptions& options, int lastLine,
                                int order) {
    const std::vector<BorRptRow> rows = ReadBorRows(project, options.target, "PROJBOW.DBF");
    TableBowReportSource source(project);
    int percent = 0;
    auto lines = BuildBowReportLines(rows, source, order, lastLine, [&](int done, int total) {
        if (options.step) options.step();
        // The bar has 100 steps, started by RunRptC02, and moves only when the whole percent
        // changes: with a total of 250, done 1 gives 0 and no step, done 3 gives 1. A total of 0
        // counts as 100.
        const int now = total > 0 ? done * 100 / total : 100;
        if (now != percent) StepRptProgress(now - percent, 0);
        percent = now;
    });
    EndRptProgress();
    return lines;
}

bool RunRptC01(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const BorSummaryOptions& options) {
    if (mode != kRptBuild) return Show(project, "RPTC01", name, options);
    return Build(
        project, workDir, "RPTC01", name, options, 7,
        [&](const RptPageLayout&, int lastLine) { return BOR_RPT(project, options, lastLine); });
}

bool RunRptC02(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const BorSummaryOptions& options) {
    if (mode != kRptBuild) return Show(project, "RPTC02", name, options);
    StartRptProgress(100, "공종물량 보고서를 작성중입니다.");
    StepRptProgress(0, 0);
    const bool shown =
        Build(project, workDir, "RPTC02", name, options, 2,
              [&](const RptPageLayout& layout, int lastLine) {
                  // The order comes from the layout in use, not from the options; the delivered
                  // sort "2|1|C|N|" gives 1, by code.
                  return BOW_RPT(project, options, lastLine,
                                 GetRptFieldInt(2, GetRptInfoValue(layout.memo, kSort), 1));
              });
    // Build can return before the builder has run, for instance when the layout cannot be read, so
    // the progress started above is ended here as well.
    EndRptProgress();
    return shown;
}

} // namespace vyn::rpt
