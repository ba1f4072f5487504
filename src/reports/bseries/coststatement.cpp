#include "reports/bseries/coststatement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "core/codescheme.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "reports/framework/rptengine.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptprogress.h"

namespace vyn::rpt {

namespace {

std::tm Today() {
    const std::time_t now = std::time(nullptr);
    std::tm day{};
    localtime_r(&now, &day);
    return day;
}

constexpr const char* kNetCost = "순공사원가";
constexpr const char* kSubtotal = "소              계";

const char* GroupLabel(char letter) {
    switch (letter) {
    case 'A':
        return "재료비";
    case 'B':
        return "노무비";
    case 'C':
        return "경  비";
    default:
        return "";
    }
}

bool IsFixed(const std::string& v) {
    return v == "A" || v == "B" || v == "C" || v == "ABC";
}

std::string NoBlanks(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += c;
    return out;
}

constexpr int kLabelBand = 60; // the height of a label band

// A label of the page: its place, text and font.
struct PageLabel {
    int position = 0;
    std::string text;
    const RptFont* font = nullptr;
    bool top() const { return (position > 10 ? position - 10 : position) <= 3; }
};

// Left and right edge of a label's text in its band, its width as the
// canvas measures it.
std::pair<int, int> LabelSpan(RptCanvas& c, const RptRect& band, RptAlign a, const PageLabel& l) {
    const int width = c.TextWidth(l.text, *l.font);
    if (a == RptAlign::Left) return {band.left, band.left + width};
    if (a == RptAlign::Right) return {band.right - width, band.right};
    const int mid = (band.left + band.right) / 2;
    return {mid - width / 2, mid + width / 2};
}

// Where the heading goes: `room` beside the other labels of its band,
// a character's width clear of them, when it fits there; `ownBand` when it
// would meet one of them (the title above all) and needs a band of its own.
struct HeadingPlace {
    bool shown = false;
    bool ownBand = false;
    RptRect room;
    RptAlign align = RptAlign::Left;
};

HeadingPlace PlaceHeading(RptCanvas& c, const RptPageGeometry& g, const PageLabel& heading,
                          const std::vector<PageLabel>& others) {
    HeadingPlace place;
    if (heading.text.empty() || !GetRptLabelRect(heading.position, g, place.room, place.align))
        return place;
    place.shown = true;
    const RptAlign a = place.align;
    const RptRect band = place.room;
    const auto [left, right] = LabelSpan(c, band, a, heading);
    const int gap = heading.font->width * 2;
    const int mid = (band.left + band.right) / 2;
    for (const PageLabel& o : others) {
        RptRect oBand;
        RptAlign oa;
        if (o.text.empty() || o.top() != heading.top() ||
            !GetRptLabelRect(o.position, g, oBand, oa))
            continue;
        const auto [oLeft, oRight] = LabelSpan(c, oBand, oa, o);
        if (oLeft < right + gap && oRight + gap > left) place.ownBand = true;
        if (a == RptAlign::Left ? oLeft > band.left : a == RptAlign::Centre && oLeft >= mid)
            place.room.right = std::min(place.room.right, oLeft - gap);
        if (a == RptAlign::Right ? oRight < band.right : a == RptAlign::Centre && oRight <= mid)
            place.room.left = std::max(place.room.left, oRight + gap);
    }
    return place;
}

} // namespace

std::string CostStatementHeading(const TProjInfo& project, const std::tm& day,
                                 const std::string& headTitle) {
    char date[32];
    std::snprintf(date, sizeof date, "%04d. %02d. %02d.", day.tm_year + 1900, day.tm_mon + 1,
                  day.tm_mday);
    std::string text = "공사명 : " + Trim(project.Des);
    if (!Trim(headTitle).empty()) text += "  - " + Trim(headTitle);
    return text + "    (" + date + ")";
}

bool CostShare(double amount, double total, double& share) {
    if (total == 0) return false;
    const double x = amount * 10000.0 / total;
    share = (x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5)) * 0.01;
    return true;
}

std::string CostAmountText(double amount) {
    if (amount == 0) return {};
    return AddThousandSeparators(GeneralNumberText(amount), ',', 15);
}

bool BuildRptB13(BillRun& run, const CostItemSource* source) {
    StartRptProgress(static_cast<int>(run.project->Table(TblJCode1).Data().Count()),
                     "총괄내역 보고서를 작성중입니다.");
    xbase::Table& t = run.report->Data();
    auto flagged = [&](std::string_view field) {
        for (const BillColumn& c : run.columns)
            if (c.fill && c.target >= 0 && c.field == field) return c.target;
        return -1;
    };
    const int fB1 = flagged("F_BIMOK1"), fB2 = flagged("F_BIMOK2"), fB = flagged("F_BIMOK");
    const int fPrice = flagged("F_PRICE"), fRate = flagged("F_RATE");
    const int fSangun = flagged("F_SANGUN"), fBigo = flagged("F_BIGO");
    int written = 0;
    auto row = [&](const std::string& b1, const std::string& b2, const std::string& name,
                   double amount, double total, const std::string* basis) {
        RequireRptWrite(t, t.Append());
        if (fB1 >= 0) PutRptText(t, fB1, b1);
        if (fB2 >= 0) PutRptText(t, fB2, b2);
        if (fB >= 0) PutRptText(t, fB, name);
        if (fPrice >= 0) PutRptNumber(t, fPrice, amount, name);
        double share = 0;
        if (fRate >= 0 && CostShare(amount, total, share)) PutRptNumber(t, fRate, share, name);
        if (fSangun >= 0 && basis) PutRptText(t, fSangun, "   " + *basis);
        if (fBigo >= 0) PutRptText(t, fBigo, "");
        RequireRptWrite(t, t.Commit());
        ++written;
    };

    if (source && !source->items.empty()) {
        const auto& items = source->items;
        const double total = items.front().amount;
        // The fixed entry of a group: the one met in the walk, else any in
        // the list; none: no subtotal.
        const CostStatementItem* fixed[3] = {nullptr, nullptr, nullptr};
        auto fixedOf = [&](char g) -> const CostStatementItem* {
            const int i = g - 'A';
            if (fixed[i]) return fixed[i];
            for (const CostStatementItem& e : items)
                if (e.variable == std::string(1, g)) return &e;
            return nullptr;
        };
        char previous = 0;
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            const std::string v = Trim(it->variable);
            if (IsFixed(v)) {
                if (v != "ABC") fixed[v[0] - 'A'] = &*it;
                continue;
            }
            const char cur = v.empty() ? ' ' : v[0];
            const bool net = cur == 'A' || cur == 'B' || cur == 'C';
            if (previous && previous != cur) {
                const bool ends = (previous == 'A' && (cur == 'B' || cur == 'C' || cur == 'D')) ||
                                  (previous == 'B' && (cur == 'C' || cur == 'D')) ||
                                  (previous == 'C' && cur == 'D');
                if (const CostStatementItem* f = ends ? fixedOf(previous) : nullptr)
                    row(kNetCost, GroupLabel(previous), kSubtotal, f->amount, total, nullptr);
                // The net cost's own total closes its block, as the sheet
                // shows it: the statement's first figure after it is built on it.
                const bool leaves = !net && (previous == 'A' || previous == 'B' || previous == 'C');
                if (leaves)
                    for (const CostStatementItem& e : items)
                        if (Trim(e.variable) == "ABC") {
                            row("", "", e.name, e.amount, total, nullptr);
                            break;
                        }
            }
            const std::string basis =
                source->formatRateRefs ? source->formatRateRefs(v) : std::string();
            row(net ? kNetCost : "", GroupLabel(cur), it->name, it->amount, total, &basis);
            previous = cur;
        }
    }
    if (written == 0) {
        EndRptProgress();
        ShowMessage(MsgKind::Warning,
                    "인쇄범위내에 Data가 없습니다.\r인쇄범위 및 Data를 확인해 주십시요");
        return false;
    }
    // A layout without a comment names the work and the day of the
    // statement there (the statement's own copy of the layout only).
    if (Trim(GetRptInfoValue(run.layout.memo, kDes)).empty())
        SetRptInfoValue(run.layout.memo, kDes,
                        CostStatementHeading(*run.project, Today(),
                                             source ? source->headTitle : std::string()));
    StoreRptLayout(*run.report, run.layout.memo);
    EndRptProgress();
    return true;
}

bool LoadCostStatement(const std::string& folder, const std::string& fileName,
                       CostStatementPage& page) {
    TVynTable table;
    if (!table.OpenTable(folder, fileName + ".DBF", "CDX")) {
        ShowMessage(MsgKind::Error,
                    "보고서화일이 사용중이거나 사용할 수 없는 보고서입니다." + OpenFaultLine(table));
        return false;
    }
    table.SetOrder(0);
    xbase::Table& t = table.Data();
    std::string memo;
    table.GoTop();
    if (!table.Eof() && !ReadRptMemo(table, "F_INIT", memo)) return false;
    page = CostStatementPage{};
    if (!ReadRptLayout(memo, page.layout)) return false;
    ApplyBillSeriesLayout(page.layout);
    page.layout.fileName = fileName;
    page.reportFolder = folder;
    const RptPageLayout& L = page.layout;
    for (size_t j = 0; j < L.columns.size(); ++j) {
        if (L.columns[j].field == "F_BIMOK1") page.bimok1Col = static_cast<int>(j);
        if (L.columns[j].field == "F_BIMOK2") page.bimok2Col = static_cast<int>(j);
        if (L.columns[j].field == "F_BIMOK") page.bimokCol = static_cast<int>(j);
    }
    const int b1 = t.FieldIndex("F_BIMOK1"), b2 = t.FieldIndex("F_BIMOK2");
    for (table.GoTop(); !table.Eof(); table.Skip()) {
        std::vector<std::string> row;
        for (const RptPageColumn& c : L.columns) {
            const int f = t.FieldIndex(c.field);
            std::string text;
            if (f < 0 || c.field == "F_BIMOK1" || c.field == "F_BIMOK2") {
            } else if (c.kind == 'D') {
                const double v = t.GetDouble(f);
                if (v != 0)
                    text = c.field == "F_PRICE" ? CostAmountText(v) : GeneralNumberText(v) + "%";
            } else {
                text = c.align == 'L' ? TrimRight(t.GetString(f)) : Trim(t.GetString(f));
            }
            row.push_back(std::move(text));
        }
        page.cells.push_back(std::move(row));
        page.bimok1.push_back(b1 >= 0 ? Trim(t.GetString(b1)) : std::string());
        page.bimok2.push_back(b2 >= 0 ? Trim(t.GetString(b2)) : std::string());
    }
    PlanCostStatementCells(page);
    return true;
}

void PlanCostStatementCells(CostStatementPage& page) {
    const size_t rows = page.cells.size();
    const size_t cols = page.layout.columns.size();
    page.planRows = static_cast<int>(rows) + 1;
    page.vRule.assign(rows, std::vector<char>(cols, 0));
    page.hRule.assign(rows, std::vector<char>(cols, 0));
    for (size_t r = 0; r < rows; ++r) {
        auto set = [&](int kind) {
            for (size_t c = 0; c < cols; ++c) {
                const bool b1 = static_cast<int>(c) == page.bimok1Col;
                const bool b2 = static_cast<int>(c) == page.bimok2Col;
                char v = 1, h = 1;
                switch (kind) {
                case 1:
                    break;
                case 2:
                    h = b1 ? 0 : 1;
                    break;
                case 4:
                    h = (b1 || b2) ? 0 : 1;
                    break;
                case 8:
                    v = (b1 || b2) ? 0 : 1;
                    break;
                default:
                    h = 0;
                    break;
                }
                page.vRule[r][c] = v;
                page.hRule[r][c] = h;
            }
        };
        if (page.bimok1Col < 0) {
            set(1);
            continue;
        }
        const std::string& b1 = page.bimok1[r];
        const std::string next1 = r + 1 < rows ? page.bimok1[r + 1] : std::string();
        const std::string& b2 = page.bimok2[r];
        const std::string next2 = r + 1 < rows ? page.bimok2[r + 1] : std::string();
        const std::string nextName = r + 1 < rows && page.bimokCol >= 0
                                         ? NoBlanks(page.cells[r + 1][page.bimokCol])
                                         : std::string();
        if (b1.empty())
            set(8);
        else if (b1 == kNetCost && next1.empty())
            set(1);
        else if (!b2.empty() && b2 != next2)
            set(2);
        else if (nextName == "소계")
            set(4);
        else
            set(0);
    }
}

void DrawCostStatementPage(const CostStatementPage& page, RptCanvas& c) {
    RptPageLayout L = page.layout;
    L.bandHeight = 80;
    L.rowsPerPage = page.planRows;
    RptPageGeometry g = ComputeRptGeometry(L);
    const RptFont body = MakeRptFont(GetRptInfoValue(L.memo, kFont));
    const RptFont titleFont = MakeRptFont(GetRptInfoValue(L.memo, kTitleFont));
    const std::string os = GetRptInfoValue(L.memo, kOptionSet);
    auto withBlank = [](int position, std::string text) {
        const int p = position > 10 ? position - 10 : position;
        return p == 3 || p == 6 ? text + " " : text;
    };
    std::vector<PageLabel> others = {
        {GetRptFieldInt(3, os, 0), GetRptInfoValue(L.memo, kTitle), &titleFont},
        {GetRptFieldInt(5, os, 0), RptPageNumberText(GetRptFieldInt(7, os, 0), 1), &body},
        {GetRptFieldInt(6, os, 0), Trim(GetRptInfoValue(L.memo, kComName)), &body}};
    for (PageLabel& l : others)
        l.text = withBlank(l.position, l.text);
    const PageLabel heading{GetRptFieldInt(4, os, 0),
                            withBlank(GetRptFieldInt(4, os, 0), GetRptInfoValue(L.memo, kDes)),
                            &body};
    // A heading that would meet the title takes a band of its own between
    // the other labels and the table, which gives up that band's height.
    HeadingPlace place = PlaceHeading(c, g, heading, others);
    int outward = 0; // how far the other labels of the heading's band move out
    if (place.ownBand) {
        const int available = g.paperHeight - g.marginBottom - g.marginTop - kLabelBand;
        g.rowHeight = (available - L.bandHeight) / L.rowsPerPage;
        g.tableHeight = (L.rowsPerPage - 1) * g.rowHeight + L.bandHeight;
        if (heading.top()) g.top += kLabelBand;
        outward = heading.top() ? -kLabelBand : kLabelBand;
        GetRptLabelRect(heading.position, g, place.room, place.align);
    }
    const int band = g.top + L.bandHeight;
    const int bottom = g.top + g.tableHeight;
    auto left = [&](size_t j) { return j == 0 ? g.left : L.columns[j - 1].right; };
    auto rowY = [&](int u) { return band + u * g.rowHeight; };

    // Frame and labels; the heading narrowed whole where it is wider than
    // its room (its closing bracket and day stay on the page).
    c.Rectangle({g.left, g.top, g.left + g.tableWidth, bottom}, 2);
    // The other labels, none meeting another.
    std::vector<RptPageLabel> labels;
    for (const PageLabel& l : others)
        labels.push_back({l.position, l.text, *l.font});
    for (RptPlacedLabel& l : PlaceRptLabels(c, g, labels)) {
        if (place.ownBand && (l.bandTop < g.top) == heading.top())
            for (auto& [r, text] : l.lines) {
                r.top += outward;
                r.bottom += outward;
            }
        DrawRptLabel(c, l);
    }
    if (place.shown) c.CellText(place.room, heading.text, place.align, body, RptCellFit::Narrow);
    c.Line(g.left, band, g.left + g.tableWidth, band, 1, false);
    const size_t n = L.columns.size();
    for (size_t j = 0; j + 1 < n; ++j)
        if (static_cast<int>(j) != page.bimok1Col && static_cast<int>(j) != page.bimok2Col)
            c.Line(L.columns[j].right, g.top, L.columns[j].right, band, 1, false);
    const int rows = static_cast<int>(page.cells.size());
    for (int r = 0; r < rows && r + 1 <= page.planRows - 2; ++r)
        for (size_t j = 0; j < n; ++j)
            if (page.hRule[r][j])
                c.Line(left(j), rowY(r + 1), L.columns[j].right, rowY(r + 1), 1, false);
    const std::string outline = GetRptInfoValue(L.memo, kOutline);
    if (outline.starts_with("0") || outline.starts_with("1"))
        for (int r = 0; r < rows; ++r)
            for (size_t j = 0; j + 1 < n; ++j)
                if (page.vRule[r][j])
                    c.Line(L.columns[j].right, rowY(r), L.columns[j].right, rowY(r + 1), 1, false);

    // Column titles: one title per joined run, F1's run split diagonally.
    for (size_t j = 0; j < n;) {
        size_t last = j;
        while (last + 1 < n && L.columns[last + 1].continuesGroup)
            ++last;
        const RptRect cell{left(j), g.top, L.columns[last].right, band};
        const std::string& title = L.columns[j].columnTitle;
        if (last > j && L.columns[j].specIndex == 1) {
            c.Line(cell.left, cell.top, cell.right, cell.bottom, 1, false);
            const size_t slash = title.find('/');
            const int w3 = (cell.right - cell.left) / 3, h3 = (cell.bottom - cell.top) / 3;
            c.Text({cell.left, cell.top + h3, cell.left + w3, cell.bottom}, title.substr(0, slash),
                   RptAlign::Centre, body);
            if (slash != std::string::npos)
                c.Text({cell.right - w3, cell.top, cell.right, cell.bottom - h3},
                       title.substr(slash + 1), RptAlign::Centre, body);
        } else {
            c.Text(cell, title, RptAlign::Centre, body);
        }
        j = last + 1;
    }

    // Body.
    int nA = 0, nB = 0, nC = 0;
    for (int r = 0; r < rows; ++r) {
        const std::string& b2 = page.bimok2[r];
        nA += b2 == "재료비";
        nB += b2 == "노무비";
        nC += b2 == "경  비";
        for (size_t j = 0; j < n; ++j) {
            const RptPageColumn& col = L.columns[j];
            std::string text = page.cells[r][j];
            if (text.empty()) continue;
            RptRect cell{left(j) + 8, rowY(r), col.right - 6, rowY(r + 1)};
            if (static_cast<int>(j) == page.bimokCol && page.bimok1[r].empty() && j >= 2)
                cell.left = left(j - 2) + 8;
            RptAlign a = RptAlign::Left;
            if (col.align == 'C') a = RptAlign::Centre;
            if (col.align == 'R') {
                a = RptAlign::Right;
                text += " ";
                cell.right += 6;
            }
            c.CellText(cell, text, a, body);
        }
    }
    // Group labels down their rows.
    auto down = [&](int col, int firstRow, int count, std::initializer_list<const char*> chars,
                    int parts) {
        if (col < 0 || count <= 0) return;
        const int top = rowY(firstRow), height = count * g.rowHeight;
        int k = 0;
        for (const char* ch : chars) {
            ++k;
            const int y = top + height * (k + (parts == 8 ? 1 : 0)) / parts;
            c.Text({left(col), y - 16, L.columns[col].right, y + 16}, ch, RptAlign::Centre, body);
        }
    };
    down(page.bimok2Col, 0, nA, {"재", "료", "비"}, 4);
    down(page.bimok2Col, nA, nB, {"노", "무", "비"}, 4);
    down(page.bimok2Col, nA + nB, nC, {"경", "비"}, 3);
    down(page.bimok1Col, 0, nA + nB + nC, {"순", "공", "사", "원", "가"}, 8);
}

bool RunRptB13(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const CostStatementOptions& options) {
    BillRun run;
    run.code = "RPTB13";
    run.project = &project;
    run.workDir = workDir;
    run.reportFolder = RptFolder(project.ProjPath);
    std::string fileName = name;
    if (mode == kBillBuild) {
        CostItemSource source;
        const bool have = options.items && options.items(source);
        if (!BuildBillReport(run, name,
                             [&](BillRun& r) { return BuildRptB13(r, have ? &source : nullptr); }))
            return false;
        fileName = run.layout.fileName;
    }
    CostStatementPage page;
    if (!LoadCostStatement(run.reportFolder, fileName, page)) return false;
    if (options.preview) options.preview(page);
    return true;
}

} // namespace vyn::rpt
