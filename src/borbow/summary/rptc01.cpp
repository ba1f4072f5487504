#include "borbow/summary/rptc01.h"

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

std::string Spec(int position, int width, const char* kind, const std::string& field,
                 const std::string& title, const char* numberKind, const char* align,
                 int fieldWidth, int decimals) {
    return std::to_string(position) + "|" + std::to_string(position) + "|1|1|" +
           std::to_string(width) + "|100|" + kind + "|" + field + "|" + title + "|" + title + "|" +
           title + "|0|" + numberKind + "|" + align + "||" + std::to_string(fieldWidth) + "|" +
           std::to_string(decimals) + "|1|";
}

bool Show(TProjInfo& project, const std::string& fileName, const BorSummaryOptions& options) {
    TRptRun run;
    if (!run.OpenPages(RptFolder(RptProjectFolder(project)), fileName)) return false;
    run.layout.reportCode = "RPTC01";
    if (options.preview) options.preview(run);
    run.ClosePages();
    return true;
}

} // namespace

std::string BorSummaryLayout() {
    std::string m;
    SetRptInfoValue(m, kRptCode, "RPTC01");
    SetRptInfoValue(m, kRptType, "K");
    SetRptInfoValue(m, kFieldCount, "8|0|8|");
    SetRptInfoValue(m, kOutline, "0");
    SetRptInfoValue(m, kLine, "35|23|1|");
    SetRptInfoValue(m, kPageSpace, "8|0|4|4|");
    SetRptInfoValue(m, kOptionSet, "1|0|2|1|5|3|1|");
    SetRptInfoValue(m, kFont, "굴림체|9|100|0|129|");
    SetRptInfoValue(m, kTitleFont, "굴림체|16|100|0|129|");
    SetRptInfoValue(m, kTitle, "소 요 자 원 집 계");
    SetRptInfoValue(m, kDes, "소요자원 집계");
    SetRptInfoValue(m, "F1", Spec(1, 11, "S", "F_CODE", "코드", "N", "C", 12, 0));
    SetRptInfoValue(m, "F2", Spec(2, 22, "S", "F_DES", "품명", "N", "L", 40, 0));
    SetRptInfoValue(m, "F3", Spec(3, 14, "S", "F_SIZE", "규격", "N", "L", 40, 0));
    SetRptInfoValue(m, "F4", Spec(4, 11, "D", "F_QTY", "수량", "D", "R", 19, 3));
    SetRptInfoValue(m, "F5", Spec(5, 6, "S", "F_UNIT", "단위", "N", "C", 6, 0));
    SetRptInfoValue(m, "F6", Spec(6, 12, "D", "F_PRC", "단가", "D", "R", 19, 2));
    SetRptInfoValue(m, "F7", Spec(7, 14, "D", "F_AMT", "금액", "D", "R", 19, 0));
    SetRptInfoValue(m, "F8", Spec(8, 10, "S", "F_BIGO", "비고", "N", "L", 40, 0));
    return m;
}

void AddBorSummaryLayouts() {
    AddDeliveredRptLayout("RPTC01", BorSummaryLayout());
}

bool RunRptC01(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const BorSummaryOptions& options) {
    if (mode != kRptBuild) return Show(project, name, options);
    const std::string folder = RptFolder(RptProjectFolder(project));
    std::string memo;
    if (!ReadRptUseMemo(workDir, "RPTC01", memo)) return false;
    RptPageLayout layout;
    if (!ParseRptLayout(memo, name, kRptBuild, folder, layout)) return false;
    const int lastLine = std::max(1, layout.rowsPerPage - 1);

    const std::vector<BorRptRow> rows = ReadBorRows(project, options.target);
    StartRptProgress(int(rows.size()), "보고서 기초정보를 작성중입니다.");
    TableBorReportSource source(project, options.collect);
    const std::vector<BorRptLine> lines =
        BuildBorReportLines(rows, source, Trim(options.target), lastLine, [&] {
            if (options.step) return options.step();
            StepRptProgress(1, 0);
            return !RptProgress().cancelled;
        });
    EndRptProgress();
    if (lines.empty()) {
        DeleteRptFiles(folder, layout.fileName);
        ShowMessage(MsgKind::Information, kNoDataInRange);
        return false;
    }
    if (!WriteBorReportTable(folder, layout.fileName, lines, layout.memo)) {
        DeleteRptFiles(folder, layout.fileName);
        ShowMessage(MsgKind::Error, "보고서화일이 사용중이거나 사용할 수 없는 보고서입니다.");
        return false;
    }
    return Show(project, layout.fileName, options);
}

} // namespace vyn::rpt
