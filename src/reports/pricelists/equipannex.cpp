// RPTE04: the equipment-cost details as numbered annex sheets (부표), one
// title line per cost kind and one total an item, on ruled pages.
#include <algorithm>
#include <cstring>

#include "core/codescheme.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptprogress.h"
#include "reports/pricelists/equipreports.h"
#include "reports/pricelists/equipunit.h"

namespace vyn::rpt {

namespace {

// One cost kind of an annex sheet. `taken` lists the first letters of F_CODE1 whose lines belong
// under this kind, `amount` and `price` name the fields of the lines table read for it, and
// `letter` goes into F_TYPE of its lines, which later selects their decimals when the page is
// painted.
struct AnnexGroup {
    const char* title;
    const char* letter;
    const char* taken;
    const char* amount;
    const char* price;
};

// The order here is the print order. E and F stand in all three `taken` lists, so one such line
// can show under several kinds, with the amount of that kind; the build drops it where that amount
// is 0.
const AnnexGroup kAnnexGroups[] = {
    {"  가. 재 료 비", "G", "EMF", "F_MA", "F_MA0"},
    {"  나. 노 무 비", "L", "ELF", "F_LA", "F_LA0"},
    {"  다. 경    비", "E", "EGF", "F_EQ", "F_EQ0"},
};

// Brings a code to the key width for the soft seek. The max keeps a longer code uncut, since
// resize alone would shorten it.
std::string PaddedCode(const std::string& code) {
    std::string s = code;
    s.resize(std::max<size_t>(s.size(), CodeWidth), ' ');
    return s;
}

} // namespace

// Writes for each item a head row of type M, then per cost kind a title row and its lines, then a
// total row of type S and a blank row. The project's own tables are walked, so their order and
// record are noted first and put back before the build is finished.
bool BuildRptE04(RptPageState& s) {
    TProjInfo& p = *s.project;
    TVynTable& list = p.Table(TblECode2);
    TVynTable& lines = p.Table(TblECode1);
    TVynTable& gcode = p.Table(TblGCode);
    const std::string opt1 = EquipChoice(s.layout.memo, kOpt1, "RPTE04");
    // With "HF" annex number 3 prints as "No.3 호표 " and the item name, with "BF" as "부표-3 " and
    // the name.
    const std::string prefix = opt1 == "HF" ? "No." : opt1 == "BF" ? "부표-" : "";
    const std::string suffix = opt1 == "HF" ? " 호표 " : opt1 == "BF" ? " " : "";
    const char* caption = "산출내역(부표) 보고서를 작성중입니다.";
    StartRptProgress(static_cast<int>(list.Data().PhysicalCount()), caption);

    // Record numbers start at 1, so 0 can stand for a table at its end, where there is no record
    // to return to.
    const uint32_t listRec = list.Eof() ? 0 : list.RecNo();
    const int listOrder = list.IndexOrd();
    const uint32_t gcodeRec = gcode.Active() && !gcode.Eof() ? gcode.RecNo() : 0;
    const int linesOrder = lines.IndexOrd();
    const uint32_t linesRec = lines.Eof() ? 0 : lines.RecNo();
    // The line loop below stops at the first different F_CODE, so it needs an order that keeps the
    // lines of one code together.
    lines.SetOrder(1);

    // The order of annex number, then code, made in memory.
    const xbase::Table& src = list.Data();
    std::vector<std::pair<std::string, uint32_t>> order;
    // Order 0 is the plain record order. The record numbers are collected first, so the later loop
    // goes to each item directly and needs no index on the annex number.
    list.SetOrder(0);
    for (list.GoTop(); !list.Eof(); list.Skip())
        order.emplace_back(src.GetString("F_TFNO") + src.GetString("F_CODE"), list.RecNo());
    // The keys are compared as text, so the field's own padding decides whether 2 comes before 10.
    // Items with equal keys stay in record order.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    const bool desPrinted = s.flags[1] != 0;
    const bool sizePrinted = s.flags[2] != 0 || s.layout.sizeInDescription;
    const bool totalPrinted = s.flags[6] != 0, bigoPrinted = s.flags[7] != 0;
    // The painter draws at most rowsPerPage - 1 rows and passes over the rest, so the page must
    // turn at the same count here. The max keeps the count usable for a layout of one row.
    const int rowsPerPage = std::max(s.layout.rowsPerPage - 1, 1);
    const xbase::Table& l = lines.Data();
    EquipRecordWriter w(s.report->Data());
    int page = 1, onPage = 0;
    bool stopped = false;
    // Appends a record on the current page; the caller fills and posts it.
    auto append = [&] {
        // Once an append fails, `stopped` stays set and later calls return false, so the nested
        // loops fall out one after another and still reach the code that restores the tables.
        if (stopped || !w.Append(page)) stopped = true;
        return !stopped;
    };
    // Counts the line just posted; true when it filled its page.
    auto count = [&] {
        w.Post();
        // With 30 rows in the layout a page takes 29: the 29th post moves to the next page, sets
        // the count to 0 and returns true.
        if (++onPage < rowsPerPage) return false;
        ++page;
        onPage = 0;
        return true;
    };
    for (const auto& [key, rec] : order) {
        if (stopped) break;
        list.Go(rec);
        const std::string code = src.GetTrimmed(src.FieldIndex("F_CODE"));
        const double itemTotal =
            src.GetDouble("F_MA") + src.GetDouble("F_LA") + src.GetDouble("F_EQ");
        if (!append()) break;
        for (int n = 1; n <= s.layout.specCount && n <= kMaxFSpecs; ++n) {
            const std::string& field = s.fields[n];
            // Columns switched off are passed over, and F_PRC is left empty because a price
            // belongs to a line, not to the item.
            if (s.flags[n] == 0 || field.empty() || field == "F_PRC") continue;
            if (field == "F_DES")
                w.Text(field, prefix + Trim(src.GetString("F_TFNO")) + suffix +
                                  src.GetTrimmed(src.FieldIndex("F_DES")));
            else if (field == "F_TOT")
                w.Number(field, itemTotal);
            else if (field != "F_BIGO" && field != "F_SIZE")
                w.Copy(field, src);
        }
        // Size and remark are kept out of the loop above because they follow their own rules: the
        // size is also needed when it is printed inside the description, without a column of its
        // own.
        if (sizePrinted) w.Copy("F_SIZE", src);
        if (bigoPrinted)
            w.Text("F_BIGO",
                   s.options.facilityCodes ? src.GetTrimmed(src.FieldIndex("F_SCODE")) : code);
        w.Text("F_CODE", code);
        w.Text("F_TYPE", "M");
        count();
        for (const AnnexGroup& g : kAnnexGroups) {
            if (!append()) break;
            // The title row is written even when the description column is off; it is then blank
            // but still takes its place on the page.
            if (desPrinted) w.Text("F_DES", g.title);
            w.Text("F_CODE", code);
            count();
            // A soft seek stops at the first line of the code or, if there is none, at the next
            // higher key. The loop condition then fails at once and the kind shows its title
            // alone.
            lines.Engine().SeekSoft(PaddedCode(code));
            for (; !lines.Eof() && l.GetTrimmed(l.FieldIndex("F_CODE")) == code; lines.Skip()) {
                const std::string child = l.GetTrimmed(l.FieldIndex("F_CODE1"));
                // The empty test must come first: strchr also finds the terminating zero, so a
                // blank child code would count as taken by every kind.
                if (child.empty() || !std::strchr(g.taken, child[0])) continue;
                const double amount = l.GetDouble(g.amount);
                // An E line that has labour only thus shows under 나 and not under 가 or 다. Lines of
                // the other letters are kept even at 0.
                if ((child[0] == 'E' || child[0] == 'F') && amount == 0) continue;
                if (!append()) break;
                for (int n = 1; n <= s.layout.specCount && n <= kMaxFSpecs; ++n) {
                    const std::string& field = s.fields[n];
                    if (s.flags[n] == 0 || field.empty()) continue;
                    if (field == "F_PRC")
                        w.Number(field, l.GetDouble(g.price));
                    else if (field == "F_DES")
                        w.Text(field, "     " + l.GetTrimmed(l.FieldIndex("F_DES")));
                    else if (field == "F_TOT")
                        w.Number(field, amount);
                    else
                        w.Copy(field, l);
                }
                if (sizePrinted) w.Copy("F_SIZE", l);
                w.Text("F_CODE", code);
                w.Text("F_TYPE", g.letter);
                count();
            }
        }
        if (!append()) break;
        if (desPrinted) w.Text("F_DES", "     계");
        if (totalPrinted) w.Number("F_TOT", itemTotal);
        w.Text("F_CODE", code);
        w.Text("F_TYPE", "S");
        // The blank row is left out when the total filled its page, so no page opens with it. With
        // 29 rows a page, a total on row 29 gets none, and one on row 28 gets it as row 29.
        if (!count() && append()) count(); // the separator
        // A false return ends the build early; the tables are still restored and the rows written
        // so far go to the finishing step.
        if (!StepRptProgress(1, page, caption)) break;
    }
    list.SetOrder(listOrder);
    if (listRec > 0) list.Go(listRec);
    lines.SetOrder(linesOrder);
    if (linesRec > 0) lines.Go(linesRec);
    if (gcodeRec > 0) gcode.Go(gcodeRec);
    return FinishEquipBuild(s, w);
}

namespace {

// Holds references into the run and the page context, so it must not outlive the call that paints
// the page.
struct E04Page {
    const EquipPageContext& p;
    RptPageLayout& L;
    const RptPageGeometry& g;
    RptCanvas& c;
    const RptFont& font;

    // Columns store their right edges alone; a left edge is the right edge of the column before.
    // Left(columns.size()) is therefore valid too and gives the last right edge, which the row
    // drawing relies on.
    int Left(size_t j) const { return j == 0 ? g.left : L.columns[j - 1].right; }
    int Bottom() const { return g.top + g.tableHeight; }
    // Upper edge of body row u, counted from 0. With top 100, band 120 and row height 40, RowY(0)
    // is 220, the lower edge of the band, and RowY(2) is 300.
    int RowY(int u) const { return g.top + L.bandHeight + u * g.rowHeight; }
    // Last column of the group that starts at j, or j itself when the next column does not
    // continue it.
    size_t GroupEnd(size_t j) const {
        size_t k = j;
        while (k + 1 < L.columns.size() && L.columns[k + 1].continuesGroup)
            ++k;
        return k;
    }

    // Outline, labels (right ones with a trailing blank), rules by OUTLINE:
    // "0" under every row, "0".."2" under the band; column rules for "0"
    // and "1", a grouped heading split at half the band.
    void DrawRptPageFrameE04() {
        const int x1 = g.left, x2 = g.left + g.tableWidth;
        c.Rectangle({x1, g.top, x2, Bottom()}, 2);
        DrawRptPageLabels(p.run, c, p.page, p.printedNumber, true);
        const std::string outline = GetRptInfoValue(L.memo, kOutline);
        const char o = outline.empty() ? ' ' : outline[0];
        if (o == '0' || o == '1' || o == '2') c.Line(x1, RowY(0), x2, RowY(0), 1, false);
        // A page has rowsPerPage - 1 rows, so rowsPerPage - 2 rules lie between them; the outline
        // closes the last row.
        if (o == '0')
            for (int u = 1; u <= L.rowsPerPage - 2; ++u)
                c.Line(x1, RowY(u), x2, RowY(u), 1, false);
        if (o != '0' && o != '1') return;
        const int half = g.top + L.bandHeight / 2;
        // The last column is left out because its right edge is the outline. Inside a group a
        // column gets a rule, from half the band down, when its `line` is 1.
        for (size_t b = 0; b + 1 < L.columns.size(); ++b) {
            const RptPageColumn& col = L.columns[b];
            if (!L.columns[b + 1].continuesGroup) {
                c.Line(col.right, g.top, col.right, Bottom(), 1, false);
            } else if (col.line == 1) {
                c.Line(col.right, half, col.right, Bottom(), 1, false);
                c.Line(Left(b), half, L.columns[GroupEnd(b)].right, half, 1, false);
            }
        }
    }

    void Heading(const RptRect& r, const std::string& text) {
        c.Text(r, SpaceOutRptTitle(text, r.right - r.left, font.width), RptAlign::Centre, font);
    }

    // Two-level titles: a group of line-1 columns has its title over the
    // upper half and the item titles below; any other column its title
    // over the whole band.
    void DrawRptColumnTitlesE04() {
        const int half = g.top + L.bandHeight / 2, bottom = g.top + L.bandHeight;
        for (size_t j = 0; j < L.columns.size();) {
            const size_t last = GroupEnd(j);
            const RptPageColumn& first = L.columns[j];
            if (last != j && first.line == 1) {
                Heading({Left(j), g.top, L.columns[last].right, half}, first.columnTitle);
                for (size_t k = j; k <= last; ++k)
                    Heading({Left(k), half, L.columns[k].right, bottom}, L.columns[k].itemTitle);
            } else {
                Heading({Left(j), g.top, L.columns[last].right, bottom}, first.columnTitle);
            }
            // Jumps past the whole group, whose titles have just been drawn.
            j = last + 1;
        }
    }

    void Paint() {
        DrawRptPageFrameE04();
        DrawRptColumnTitlesE04();
        // Frame and titles are drawn before the seek, so a page without records still shows its
        // ruled heading.
        if (!SeekRptPage(p.run, p.page)) return;
        TVynTable& table = p.run.Table();
        const xbase::Table& t = table.Data();
        const bool fixed = GetRptFieldInt(1, GetRptInfoValue(L.memo, kOptionSet), 0) == 1;
        EquipRowCells cells{
            c,
            L,
            font,
            t,
            [&](size_t j) { return Left(j); },
            [&](const RptPageColumn& col) { return EquipCellText(col, t, L.memo, fixed, 0); }};
        // Relies on the records of a page lying together from the one the seek found. Rows beyond
        // the last ruled one are stepped over without being drawn.
        for (int row = 1; !table.Eof() && t.GetInteger("F_PAGE") == p.page; ++row, table.Skip())
            if (row <= L.rowsPerPage - 1) cells.Draw(RowY(row - 1), RowY(row));
    }
};

} // namespace

void PrintRptBodyE04(const EquipPageContext& p) {
    E04Page page{p, p.run.layout, p.run.Geometry(), p.canvas, RptBodyFont(p.run)};
    page.Paint();
}

} // namespace vyn::rpt
