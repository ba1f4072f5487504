/*
 * Builds and paints the equipment list (RPTE02) and the equipment price list (RPTE05). Each
 * builder walks a project table in the chosen order, writes one report row a record with its page
 * number, and puts the project table back on the record it found. The row kind stored in F_TYPE
 * links the two halves: the painter passes it to GetRptRowDecimals to choose the decimals of each
 * number. Both reports share one painter, which draws the headings first and then the rows stored
 * under the page asked for.
 */
#include <algorithm>
#include <filesystem>

#include "core/codescheme.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptprogress.h"
#include "reports/framework/rptregistry.h"
#include "reports/pricelists/equipreports.h"
#include "reports/pricelists/equipunit.h"

namespace vyn::rpt {

namespace {

// Lines a page: a new page after every `perPage` lines.
struct LinePager {
    int perPage;
    int page = 1, onPage = 0;
    void Count() {
        if (++onPage % perPage == 0) {
            onPage = 0;
            ++page;
        }
    }
};

// Padding with spaces makes text order agree with number order: at width 4, "   9" sorts before "
// 10". A number longer than the width is kept whole.
std::string RightAligned(int n, size_t width) {
    std::string s = std::to_string(n);
    return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

// The equipment list's records in the order of the sort choice: "C" the
// code tag, "N" number then code (ordered in memory: nothing is written
// beside the report), anything else the current order.
std::vector<uint32_t> ListOrder(TVynTable& list, const std::string& sort) {
    // Record numbers are gathered before the caller writes anything. The table is left at its end,
    // and perhaps on another order, which the caller has to put right.
    std::vector<uint32_t> records;
    if (sort == "C") list.SetOrder(1);
    if (sort != "N") {
        for (list.GoTop(); !list.Eof(); list.Skip())
            records.push_back(list.RecNo());
        return records;
    }
    list.SetOrder(0);
    const xbase::Table& t = list.Data();
    const int number = t.FieldIndex("F_TFNO"), code = t.FieldIndex("F_CODE");
    std::vector<std::pair<std::string, uint32_t>> keyed;
    // The fields are joined without trimming, so that the number keeps its full width and the code
    // starts at the same place in every key.
    for (list.GoTop(); !list.Eof(); list.Skip())
        keyed.emplace_back((number >= 0 ? t.GetString(number) : std::string()) +
                               (code >= 0 ? t.GetString(code) : std::string()),
                           list.RecNo());
    // Stable, so records with equal number and code stay in the order they were read.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& k : keyed)
        records.push_back(k.second);
    return records;
}

// True means there is nothing to show: the progress is closed and the user told. With rows present
// it leaves the progress to the caller.
bool NoLines(const EquipRecordWriter& w) {
    if (w.Written() > 0) return false;
    EndRptProgress();
    ShowMessage(MsgKind::Warning, kEmptyScopeText);
    return true;
}

} // namespace

bool BuildRptE02(RptPageState& s) {
    const std::string sort = EquipChoice(s.layout.memo, kSort, s.code);
    TVynTable& list = s.project->Table(TblECode2);
    // Position and order are noted before ListOrder moves the table; 0 stands for a table at its
    // end, which is not restored.
    const uint32_t recNo = list.Eof() ? 0 : list.RecNo();
    const int order = list.IndexOrd();
    const std::vector<uint32_t> records = ListOrder(list, sort);
    StartRptProgress(static_cast<int>(records.size()), "중기목록 보고서를 작성중입니다.");
    const xbase::Table& src = list.Data();
    EquipRecordWriter w(s.report->Data());
    LinePager pager{s.BodyLines()};
    for (uint32_t rec : records) {
        // Stopping here or on a cancelled progress keeps the rows already posted, and the report
        // counts as built if there is at least one.
        if (!list.Go(rec) || !w.Append(pager.page)) break;
        // Fields and flags are numbered from 1 like the specs; a flag of 0 leaves the column out.
        for (int n = 1; n <= s.layout.specCount && n <= kMaxFSpecs; ++n) {
            const std::string& field = s.fields[n];
            if (s.flags[n] == 0 || field.empty() || !w.Has(field)) continue;
            // The total is added up from the three parts and not copied: 1200, 3400 and 500 give
            // 5100.
            if (field == "F_TOT")
                w.Number(field,
                         src.GetDouble("F_MA") + src.GetDouble("F_LA") + src.GetDouble("F_EQ"));
            else
                w.Copy(field, src);
        }
        w.Text("F_CODE",
               src.GetTrimmed(src.FieldIndex(s.options.facilityCodes ? "F_SCODE" : "F_CODE")));
        // Kind "M" makes GetRptRowDecimals use the single QDECM value for the numbers of this
        // list, whatever their number kind.
        w.Text("F_TYPE", "M");
        w.Text("F_TFNO", src.GetTrimmed(src.FieldIndex("F_TFNO")));
        w.Post();
        pager.Count();
        if (!StepRptProgress(1, pager.page, "중기목록 보고서를 작성중입니다.")) break;
    }
    // Sorts "C" and "N" leave the list on its first order, any other choice on the order found.
    // The record is sought after that.
    list.SetOrder(sort == "C" || sort == "N" ? 1 : order);
    if (recNo > 0) list.Go(recNo);
    if (NoLines(w)) return false;
    EndRptProgress();
    return true;
}

bool BuildRptE05(RptPageState& s) {
    const std::string opt2 = EquipChoice(s.layout.memo, kOpt2, s.code);
    const std::string projectDir = RptProjectFolder(*s.project);
    // Checked before the project is asked for the table, so a missing file ends in a message and
    // no progress is started.
    if (FindFileNoCase(projectDir, "JLME.DBF").empty()) {
        ShowMessage(MsgKind::Error, "중기 재/노/경DB(JLME.DBF)가 없습니다.");
        return false;
    }
    TVynTable& jlme = s.project->Table(TblJlme);
    const uint32_t recNo = jlme.Eof() ? 0 : jlme.RecNo();
    const TProjInfo& p = *s.project;
    // The total is the physical record count even when only one group is printed, so the progress
    // may end before it is reached.
    StartRptProgress(static_cast<int>(jlme.Data().PhysicalCount()),
                     "재노경단가 보고서를 작성중입니다.");
    jlme.SetOrder(1);
    // Each letter is one run over the codes that begin with it, in the order given. An option that
    // matches none leaves this empty, which ends in the message for an empty report.
    std::string passes;
    if (opt2 == "PT") passes = "LMG";
    if (opt2 == "P1") passes = "M";
    if (opt2 == "P2") passes = "L";
    if (opt2 == "P3") passes = "G";

    const xbase::Table& src = jlme.Data();
    EquipRecordWriter w(s.report->Data());
    LinePager pager{s.BodyLines()};
    int number = 1;
    bool cancelled = false;
    for (char pass : passes) {
        if (cancelled) break;
        // The group letter is padded with blanks to 12 characters and sought softly, which lands
        // on the first code of the group without needing an exact match.
        std::string key(1, pass);
        key.resize(12, ' ');
        jlme.Engine().SeekSoft(key);
        for (; !jlme.Eof() && !cancelled; jlme.Skip()) {
            const std::string code = src.GetTrimmed(src.FieldIndex("F_CODE"));
            // In code order a group lies together, so the first code with another letter ends it.
            // The test for empty comes first because code[0] is read next.
            if (code.empty() || code[0] != pass) break;
            if (!w.Append(pager.page)) {
                cancelled = true;
                break;
            }
            // The project's applied price columns pick one of three prices for each part.
            const double la = AppliedPrice(src, "F_LA", p.AcostLa);
            const double ma = AppliedPrice(src, "F_MA", p.AcostMa);
            const double eq = AppliedPrice(src, "F_EQ", p.AcostEq);
            for (int n = 1; n <= s.layout.specCount && n <= kMaxFSpecs; ++n) {
                const std::string& field = s.fields[n];
                if (s.flags[n] == 0) continue;
                // A labor row shows only its labor price and a material row only its material
                // price; a "G" row shows all three.
                if (field == "F_LA" && pass != 'M') w.Number(field, la);
                if (field == "F_MA" && pass != 'L') w.Number(field, ma);
                if (field == "F_EQ" && pass == 'G') w.Number(field, eq);
                // With labor 200, materials 100 and equipment 300, an "L" row totals 200, an "M"
                // row 100 and a "G" row 600.
                if (field == "F_TOT")
                    w.Number(field, pass == 'L' ? la : pass == 'M' ? ma : ma + la + eq);
                if (field == "F_DES" || field == "F_SIZE" || field == "F_QUNIT" ||
                    field == "F_BIGO")
                    w.Copy(field, src);
            }
            // The code letter and the row kind differ: code "M" is stored as kind "G" and code "G"
            // as kind "E". GetRptRowDecimals expects the stored kinds.
            w.Text("F_TYPE", pass == 'L' ? "L" : pass == 'M' ? "G" : "E");
            // The number runs on through the groups and does not start again at 1.
            w.Text("F_TFNO", RightAligned(number++, 4));
            w.Text("F_CODE",
                   s.options.facilityCodes ? src.GetTrimmed(src.FieldIndex("F_SCODE")) : code);
            w.Post();
            pager.Count();
            // Set after the row is posted, so the last row stays; the flag then ends this group
            // and keeps the next from starting.
            cancelled = !StepRptProgress(1, pager.page, "재노경단가 보고서를 작성중입니다.");
        }
    }
    if (recNo > 0) jlme.Go(recNo);
    if (NoLines(w)) return false;
    EndRptProgress();
    return true;
}

// Chooses the wording by the kOpt2 choice and by report type "K" for Korean. A choice outside the
// table keeps the comment already in the memo.
std::string EquipPriceListComment(std::string_view memo) {
    const std::string opt2 = EquipChoice(memo, kOpt2, "RPTE05");
    const bool korean = Trim(GetRptInfoValue(memo, kRptType)) == "K";
    struct Label {
        const char* code;
        const char* korean;
        const char* english;
    };
    static const Label kLabels[] = {
        {"PT", "중기 노임/자재/경비 단가", "heavy equipment : a labor/materials/equipment price"},
        {"P1", "중기 자재 단가", "heavy equipment : a materials price"},
        {"P2", "중기 노임 단가", "heavy equipment : a labor price"},
        {"P3", "중기 경비 단가", "heavy equipment : an equipment price"},
    };
    for (const Label& l : kLabels)
        if (opt2 == l.code) return korean ? l.korean : l.english;
    return GetRptInfoValue(memo, kDes);
}

// Price and amount differ only for kinds G, L and E: kind "E" with number kind 'D' reads q[8],
// with 'G' q[9]. A blank kind counts as "M", and an unknown one gives 0.
int GetRptRowDecimals(std::string_view memo, std::string_view rowType, char numberKind) {
    // QDECM, QDECMA, QDECLA, QDECEQ, QDECPMA, QDECCMA, QDECPLA, QDECCLA,
    // QDECPEQ, QDECCEQ.
    const std::array<int, 10> q = GetRptQtyDecimals(memo);
    const bool price = numberKind == 'D';
    const std::string type = rowType.empty() ? "M" : std::string(rowType);
    if (type == "M" || type == "S") return q[0];
    if (type == "G") return price ? q[4] : q[5];
    if (type == "L") return price ? q[6] : q[7];
    if (type == "E") return price ? q[8] : q[9];
    if (type == "A") return q[1];
    if (type == "B") return q[2];
    if (type == "C") return q[3];
    return 0;
}

namespace {

// The sub-cell at the left of the description column: its width (0 when
// none fits) and whether it shows the code (else the number).
struct SubCell {
    // Stays 0 when no column shows F_DES, so the first column then takes the part of the
    // description.
    size_t column = 0;
    int width = 0;
    bool code = true;
};

SubCell MakeSubCell(const TRptRun& run) {
    const RptPageLayout& L = run.layout;
    const RptPageGeometry& g = run.Geometry();
    const std::string opt1 = EquipChoice(L.memo, kOpt1, L.reportCode);
    // RPTE05 has no sort choice, so its order is taken from kOpt1: ND gives the number, anything
    // else the code.
    const std::string order = L.reportCode == "RPTE05" ? (opt1 == "ND" ? "N" : "C")
                                                       : EquipChoice(L.memo, kSort, L.reportCode);
    SubCell sub;
    for (size_t j = 0; j < L.columns.size(); ++j)
        if (L.columns[j].field == "F_DES") {
            sub.column = j;
            break;
        }
    // The code wins over the number: a list sorted by "N" with option CD still shows codes.
    if (order == "C" || opt1 == "CD") {
        sub.width = 160;
    } else if (order == "N" || opt1 == "ND") {
        sub.width = 80;
        sub.code = false;
    }
    if (L.columns.empty()) return sub;
    const int left = sub.column == 0 ? g.left : L.columns[sub.column - 1].right;
    // The description must be more than three times as wide as the sub-cell: a code cell of 160
    // needs over 480, and at exactly 480 it is dropped.
    if (L.columns[sub.column].right - left <= 3 * sub.width) sub.width = 0;
    return sub;
}

} // namespace

void PaintRptE02Page(TRptRun& run, RptCanvas& c, int page, int printedNumber) {
    const RptPageLayout& L = run.layout;
    const RptPageGeometry& g = run.Geometry();
    const RptFont& font = RptBodyFont(run);
    DrawRptPageLabels(run, c, page, printedNumber);
    // Two keys can ask for solid lines, since RPTE02 offers SL under kOpt1 while RPTE05 offers Y
    // under kBigo.
    const bool solid = EquipChoice(L.memo, kOpt1, L.reportCode) == "SL" ||
                       EquipChoice(L.memo, kBigo, L.reportCode) == "Y";
    const int x1 = g.left, x2 = g.left + g.tableWidth, bandBottom = g.top + L.bandHeight;
    for (int y : {g.top, bandBottom, g.top + g.tableHeight})
        c.Line(x1, y, x2, y, 2, !solid);

    const SubCell sub = MakeSubCell(run);
    auto left = [&](size_t j) { return j == 0 ? g.left : L.columns[j - 1].right; };
    // Kept outside the loop on purpose of its effect: a column without a valid alignment takes the
    // heading alignment of the column before it.
    char align = 'L';
    for (size_t j = 0; j < L.columns.size(); ++j) {
        const RptPageColumn& col = L.columns[j];
        if (col.align == 'C' || col.align == 'L' || col.align == 'R') align = col.align;
        int x = left(j);
        if (j == sub.column && sub.width > 0) {
            const char* head = sub.code ? "코드" : "번호";
            c.Text({x, g.top, x + sub.width, bandBottom},
                   SpaceOutRptTitle(head, sub.width, font.width), RptAlign::Centre, font);
            x += sub.width;
        }
        std::string title = SpaceOutRptTitle(col.columnTitle, col.right - x, font.width);
        if (col.field == "F_BIGO" || col.field == "F_SCODE") title = "  " + title;
        const RptAlign a = align == 'C'   ? RptAlign::Centre
                           : align == 'R' ? RptAlign::Right
                                          : RptAlign::Left;
        c.Text({x, g.top, col.right, bandBottom}, title, a, font);
    }

    // The labels, lines and headings are drawn by now, so a page whose rows are not found still
    // has its frame.
    if (!SeekRptPage(run, page)) return;
    TVynTable& table = run.Table();
    xbase::Table& t = table.Data();
    const int typeField = t.FieldIndex("F_TYPE"), sizeField = t.FieldIndex("F_SIZE");
    const std::string optionSet = GetRptInfoValue(L.memo, kOptionSet);
    const bool fixed = optionSet.empty() || optionSet[0] != '0';
    // Relies on the rows of a page lying together in the table, as the builders write them; the
    // first row with another page number ends the loop.
    for (int r = 0; !table.Eof() && t.GetInteger("F_PAGE") == page; ++r, table.Skip()) {
        const int y0 = bandBottom + r * g.rowHeight, y1 = y0 + g.rowHeight;
        const std::string type = typeField >= 0 ? Trim(t.GetString(typeField)) : "M";
        for (size_t j = 0; j < L.columns.size(); ++j) {
            const RptPageColumn& col = L.columns[j];
            const int f = t.FieldIndex(col.field);
            int x = left(j);
            if (j == sub.column) {
                if (sub.width > 0) {
                    const std::string key = Trim(t.GetString(sub.code ? "F_CODE" : "F_TFNO"));
                    DrawEquipCell(c, {x + 8, y0, x + sub.width - 6, y1}, key, sub.code ? 'L' : 'C',
                                  font, RptCellFit::Narrow);
                    x += sub.width;
                }
                const std::string des = f >= 0 ? Trim(t.GetString(f)) : std::string();
                const std::string size = sizeField >= 0 ? Trim(t.GetString(sizeField)) : "";
                const RptRect r{x + 8, y0, col.right - 6, y1};
                if (L.sizeInDescription && col.field == "F_DES" && !size.empty()) {
                    // The size shares the description cell, split at 60 percent: from 100 to 600
                    // the description ends at 400 and the size starts at 408.
                    const int split = r.left + static_cast<int>(0.6 * (r.right - r.left));
                    DrawEquipCell(c, {r.left, y0, split, y1}, des, 'L', font);
                    DrawEquipCell(c, {split + 8, y0, r.right, y1}, size, 'L', font);
                } else {
                    DrawEquipCell(c, r, des, 'L', font);
                }
                continue;
            }
            if (f < 0) continue;
            std::string text;
            if (col.kind == 'S') {
                // Left-aligned text is trimmed on the right only, so leading blanks survive as
                // indentation.
                text = col.align == 'L' ? TrimRight(t.GetString(f)) : Trim(t.GetString(f));
            } else if (col.kind == 'D') {
                // The decimals depend on the row as well as the column, so one column may print
                // differently from row to row; without fixed decimals 0 is passed instead.
                const int dec = GetRptRowDecimals(L.memo, type, col.numberKind);
                text = FormatNumMaxDecimals(t.GetDouble(f), fixed ? dec : 0, 1);
            }
            DrawEquipCell(c, {x + 8, y0, col.right - 6, y1}, text, col.align, font,
                          EquipCellFit(col.field));
        }
    }
}

} // namespace vyn::rpt
