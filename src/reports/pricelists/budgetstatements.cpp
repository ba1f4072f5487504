#include "reports/pricelists/budgetstatements.h"

#include <algorithm>

#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "panellayer/statusnotice.h"
#include "platform/msgbox.h"
#include "reports/framework/rptengine.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptprogress.h"
#include "reports/framework/rptregistry.h"
#include "reports/framework/rptuse.h"
#include "reports/pricelists/budgetport.h"

namespace vyn::rpt {

namespace {

constexpr const char* kCaption = "공사비예산서 보고서를 작성중입니다.";
constexpr int kItemBytes = 22;
constexpr int kAmountBytes = 20;
constexpr int kFirstPageBand = 7; // the band of page 1's first line
constexpr int kNextPageBand = 2;  // and of the first line on a following page

std::string PadLeftBytes(const std::string& text, int width) {
    const int n = static_cast<int>(text.size());
    return n >= width ? text : std::string(static_cast<size_t>(width - n), ' ') + text;
}

RptRect Band(const BudgetFrame& f, int band, int fromX) {
    return {fromX, f.top + band * f.rowHeight, f.left + f.width, f.top + (band + 1) * f.rowHeight};
}

struct StatementLine {
    std::string item, remark;
    double cost = 0;
};

// The lines [first, first + count) of the statement in record order.
std::vector<StatementLine> ReadLines(TVynTable& t, int first, int count, bool& hasRemark) {
    std::vector<StatementLine> lines;
    xbase::Table& d = t.Data();
    const int item = d.FieldIndex("F_ITEM"), cost = d.FieldIndex("F_COST"),
              remark = d.FieldIndex("F_BIGO");
    hasRemark = remark >= 0;
    const int order = t.IndexOrd();
    t.SetOrder(0);
    int i = 0;
    for (t.GoTop(); !t.Eof() && i < first + count; t.Skip(), ++i) {
        if (i < first) continue;
        StatementLine l;
        if (item >= 0) l.item = d.GetString(item);
        if (cost >= 0) l.cost = d.GetDouble(cost);
        if (remark >= 0) l.remark = d.GetString(remark);
        lines.push_back(std::move(l));
    }
    t.SetOrder(order);
    return lines;
}

int CountLines(TVynTable& t) {
    const int order = t.IndexOrd();
    t.SetOrder(0);
    int n = 0;
    for (t.GoTop(); !t.Eof(); t.Skip())
        ++n;
    t.SetOrder(order);
    return n;
}

} // namespace

std::vector<BudgetPageLines> BudgetPages(int lines, int rowsPerPage) {
    const int rows = rowsPerPage > 0 ? rowsPerPage : 100;
    const int firstColumn = std::max(rows - kFirstPageBand, 1);
    const int nextColumn = std::max(rows - kNextPageBand, 1);
    std::vector<BudgetPageLines> pages;
    int first = 0;
    do {
        const int perPage = 2 * (pages.empty() ? firstColumn : nextColumn);
        const int count = std::min(perPage, lines - first);
        pages.push_back({first, count});
        first += count;
    } while (first < lines);
    return pages;
}

std::string BudgetRateNote(double rate) {
    if (rate == 0 || rate == 100) return {};
    return " (" + FormatNumMaxDecimals(rate, 2, 0) + "%)";
}

std::string BudgetLineText(const std::string& item, double cost, const std::string& rateNote,
                           const std::string* remark) {
    std::string name = Trim(item) + "￦";
    if (static_cast<int>(name.size()) > kItemBytes) name = TruncateDbcs(name, kItemBytes);
    std::string text = PadLeftBytes(name, kItemBytes) +
                       PadLeftBytes(FormatNumMaxDecimals(cost, 0, 1), kAmountBytes) + rateNote;
    if (remark) text += "  " + TrimRight(*remark);
    return text + " ";
}

void DrawBudgetTitleBlock(RptCanvas& canvas, const BudgetFrame& f, const std::string& memo,
                          const RptFont& font) {
    const int c = f.width / 3, t = 7 * (f.width / 10), u = f.width / 20;
    const int x0 = f.left;
    auto value = [&memo](const char* key) { return GetRptInfoValue(memo, key); };
    const RptRect box{x0 + c, f.top, x0 + f.width - c, f.top + f.rowHeight};
    canvas.Rectangle(box, 1);
    canvas.Text(box, "공   사   비   예   산   서", RptAlign::Centre, font);
    auto text = [&](int band, int x, const std::string& s) {
        canvas.Text(Band(f, band, x), s, RptAlign::Left, font);
    };
    text(2, x0 + t, value("DATE") + " ");
    text(3, x0 + u, PadLeftBytes("공     사     명 :", 20) + " " + value("TITLE1"));
    text(3, x0 + t, "작 성 자 : " + value("MAN1"));
    text(4, x0 + u, std::string(21, ' ') + value("TITLE2") + " ");
    text(4, x0 + t, "검 토 자1: " + value("MAN2"));
    text(5, x0 + t, "검 토 자2: " + value("MAN3"));
}

void DrawBudgetPage(TRptRun& run, RptCanvas& canvas, int page) {
    const RptPageGeometry& g = run.Geometry();
    BudgetFrame f;
    f.left = g.left;
    f.top = g.top;
    f.width = g.baseWidth; // no columns: the statement takes the printable width
    f.rowHeight = g.rowHeight;
    f.rows = run.layout.rowsPerPage > 0 ? run.layout.rowsPerPage : 100;
    const std::string& memo = run.layout.memo;
    const RptFont font = MakeRptFont(GetRptInfoValue(memo, kFont));
    TVynTable& table = run.Table();
    const std::vector<BudgetPageLines> pages = BudgetPages(CountLines(table), f.rows);
    if (page < 1 || page > static_cast<int>(pages.size())) return;
    const BudgetPageLines& at = pages[static_cast<size_t>(page - 1)];

    int firstBand = kFirstPageBand;
    const int half = f.width / 2, x1 = f.left + f.width / 20;
    if (page == 1) {
        DrawBudgetTitleBlock(canvas, f, memo, font);
    } else {
        firstBand = kNextPageBand;
        canvas.Text(Band(f, 0, f.left), "공   사   비   예   산   서", RptAlign::Centre, font);
        const std::string head =
            PadLeftBytes("품       명  ", kItemBytes) + PadLeftBytes("금       액", kAmountBytes);
        canvas.Text(Band(f, 1, x1), head, RptAlign::Left, font);
        canvas.Text(Band(f, 1, x1 + half), head, RptAlign::Left, font);
    }
    bool hasRemark = false;
    const std::vector<StatementLine> lines = ReadLines(table, at.first, at.count, hasRemark);
    const int left = (static_cast<int>(lines.size()) + 1) / 2;
    const std::string rateNote =
        BudgetRateNote(StrToFloatDef0(Trim(GetRptInfoValue(memo, "RATE"))));
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        const bool inLeft = i < left;
        const int row = inLeft ? i : i - left; // from 0 in its column
        const StatementLine& l = lines[static_cast<size_t>(i)];
        const std::string text =
            BudgetLineText(l.item, l.cost, page == 1 && inLeft && row == 2 ? rateNote : "",
                           hasRemark ? &l.remark : nullptr);
        // Each column keeps its lines: a left line ends a blank before the
        // right column, a right line at the table's right edge.
        RptRect r = Band(f, firstBand + row, inLeft ? x1 : x1 + half);
        if (inLeft) r.right = x1 + half - font.width;
        // A line too long for its column keeps its name and amount as the
        // other lines print them, so that the amounts stand in one column;
        // what follows the amount (rate, remark) prints whole in the rest,
        // wrapped onto the lines the row holds and narrowed only past that.
        const std::string head = BudgetLineText(l.item, l.cost, "", nullptr);
        const size_t headBytes = head.size() - 1; // without its closing blank
        const int headWidth = canvas.TextWidth(text.substr(0, headBytes), font);
        if (canvas.TextWidth(text, font) <= r.right - r.left ||
            text.compare(0, headBytes, head, 0, headBytes) != 0 || headWidth >= r.right - r.left) {
            canvas.CellText(r, text, RptAlign::Left, font);
            continue;
        }
        canvas.Text({r.left, r.top, r.left + headWidth, r.bottom}, text.substr(0, headBytes),
                    RptAlign::Left, font);
        // Its lines start together, the blanks before it kept as a gap.
        const std::string rest = text.substr(headBytes);
        const size_t lead = std::min(rest.find_first_not_of(' '), rest.size());
        const int from = r.left + headWidth + canvas.TextWidth(rest.substr(0, lead), font);
        DrawRptLabel(canvas, FitRptLabel(canvas, {from, r.top, r.right, r.bottom}, RptAlign::Left,
                                         rest.substr(lead), font, {}));
    }
}

void UseBudgetPages(TRptRun& run) {
    run.layout.options.bandHeight = 80;
    run.Relayout();
    const int rows = run.layout.rowsPerPage > 0 ? run.layout.rowsPerPage : 100;
    run.layout.totalPages = static_cast<int>(BudgetPages(CountLines(run.Table()), rows).size());
    run.pagePainter = [](TRptRun& r, RptCanvas& canvas, int page, int) {
        DrawBudgetPage(r, canvas, page);
    };
}

namespace {

bool ShowBudget(const std::string& folder, const std::string& fileName,
                const PriceListOptions& options) {
    TRptRun run;
    if (!run.OpenPages(folder, fileName)) return false;
    UseBudgetPages(run);
    if (options.preview) options.preview(run);
    run.ClosePages();
    return true;
}

bool RunBudget(const char* code, TProjInfo& project, const std::string& workDir,
               const std::string& name, int mode, const PriceListOptions& options) {
    const std::string projectFolder = RptProjectFolder(project);
    const std::string reportFolder = RptFolder(projectFolder);
    if (mode != kRptBuild) return ShowBudget(reportFolder, name, options);
    const BudgetReportPort& port = CurrentBudgetReportPort();
    if (!port.rptDbCreate) {
        ShowNotReady("공사비예산서");
        return false;
    }
    StartRptProgress(100, kCaption);
    std::string memo;
    RptPageLayout layout;
    if (!ReadRptUseMemo(workDir, code, memo) ||
        !ParseRptLayout(memo, name, kRptBuild, reportFolder, layout)) {
        EndRptProgress();
        return false;
    }
    const std::string fileName = layout.fileName;
    bool built = port.rptDbCreate(code, projectFolder, fileName, layout.memo);
    if (built) {
        TVynTable report;
        report.SetExclusive(true);
        built = report.OpenTable(reportFolder, fileName + ".DBF", "CDX");
        if (built) {
            report.SetOrder(0);
            report.GoTop();
            // An empty statement shows nothing and leaves nothing; a layout
            // or rows the disk does not take are told.
            built = !report.Eof() &&
                    GuardRptWrites([&] { return StoreRptLayout(report, layout.memo); });
            report.Close();
        } else {
            ShowMessage(MsgKind::Error,
                        "보고서화일이 사용중이거나 사용할 수 없는 보고서입니다." + OpenFaultLine(report));
        }
    }
    if (!built) {
        // Nothing of the name stays, also after a failed creation.
        EndRptProgress();
        DeleteRptFiles(reportFolder, fileName);
        return false;
    }
    StepRptProgress(100, 1, kCaption);
    EndRptProgress();
    return ShowBudget(reportFolder, fileName, options);
}

} // namespace

bool RunRptB09(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const PriceListOptions& options) {
    return RunBudget("RPTB09", project, workDir, name, mode, options);
}

bool RunRptB11(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const PriceListOptions& options) {
    return RunBudget("RPTB11", project, workDir, name, mode, options);
}

void RegisterBudgetStatements(
    const std::function<void(std::string_view code, PriceListEntry entry)>& registerEntry,
    const std::function<PriceListOptions()>& options) {
    for (const char* code : {"RPTB09", "RPTB11"})
        registerEntry(code, [code, options](TProjInfo& p, const std::string& workDir,
                                            const std::string& name, int mode) {
            return RunBudget(code, p, workDir, name, mode,
                             options ? options() : PriceListOptions{});
        });
}

} // namespace vyn::rpt
