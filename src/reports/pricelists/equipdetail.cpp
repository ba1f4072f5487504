// S_RptE03: the equipment-cost details. One builder per form, one page
// renderer that hands each page to the painter of the report code shown.
#include <algorithm>
#include <cstring>
#include <variant>

#include "core/codescheme.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "reports/framework/rptcatalog.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptprogress.h"
#include "reports/pricelists/equipreports.h"
#include "reports/pricelists/equipunit.h"

namespace vyn::rpt {

namespace {

// Ties a report code to its builder and its painter. The two must agree on the records: the E03
// painter, for one, counts on the builder writing an item's head record before its lines.
const EquipDetailForm kForms[] = {
    {"RPTE03", 200, BuildRptE03, PrintRptBodyE03},
    {"RPTE04", 120, BuildRptE04, PrintRptBodyE04},
    {"RPTE06", 200, BuildRptE06, PrintRptBodyE06},
};

std::string Padded(std::string s, size_t width) {
    s.resize(std::max(s.size(), width), ' ');
    return s;
}

// One report record before it is written: its cells by field name.
struct Group {
    // Stands before the first line of the kind; the lines after it get ten blanks, the same width
    // in bytes, so the names stay aligned.
    const char* label;
    char letter;
    // First letters of F_CODE1 that belong to this kind. E and F belong to all three.
    const char* taken;
    const char* amount;
    const char* price;
    // F_TYPE of the subtotal row, kept apart from `letter` so that the subtotal can have decimals
    // of its own.
    const char* subtotalKind;
};

const Group kGroups[] = {
    {"경    비  ", 'E', "EFG", "F_EQ", "F_EQ0", "C"},
    {"재 료 비  ", 'G', "EFM", "F_MA", "F_MA0", "A"},
    {"노 무 비  ", 'L', "EFL", "F_LA", "F_LA0", "B"},
};

// The same-named field of a source table as a cell value.
std::variant<std::string, double> SourceValue(const xbase::Table& t, const std::string& field) {
    // A field the source table lacks gives an empty text, so a column known only to the item table
    // stays blank on the lines and the other way round.
    const int f = t.FieldIndex(field);
    if (f < 0) return std::string();
    if (IsNumberField(t, f)) return t.GetDouble(f);
    return t.GetTrimmed(f);
}

// How many rows an item band leaves room for: in the upper half of a page,
// in the lower half (from half the paper height) and on a whole page, as
// the page painter lays them out.
struct ItemRoom {
    // The values that apply when the layout cannot be read. They are 1 and not 0 so that each page
    // of a long item still takes a row.
    int upper = 1, lower = 1, page = 1;
};

// With paper height 2970, top 200, table height 2600, row height 50 and band 200, half is 1285:
// the upper half holds 1085 / 50 = 21 rows, the lower 1115 / 50 = 22 and a whole page 2400 / 50 =
// 48.
ItemRoom RoomOfItems(const std::string& memo, int band) {
    RptPageLayout L;
    ItemRoom room;
    if (!ReadRptLayout(memo, L)) return room;
    // Set before the geometry is computed, so that the row height belongs to this band and not to
    // the one in the memo.
    L.bandHeight = band;
    const RptPageGeometry g = ComputeRptGeometry(L);
    const int h = std::max(g.rowHeight, 1);
    // Measured from the table's top edge, exactly as the painter places its second item. The two
    // must change together, or items would run into each other.
    const int half = g.paperHeight / 2 - g.top;
    room.upper = std::max((half - band) / h, 1);
    room.lower = std::max((g.tableHeight - half - band) / h, 1);
    room.page = std::max((g.tableHeight - band) / h, 1);
    return room;
}

// The equipment price of an item: its first "G" line's price in JLME at the
// applied columns, padded to 15 and followed by the unit.
std::string EquipmentPriceText(const TProjInfo& p, TVynTable& lines, TVynTable& jlme,
                               const std::string& code) {
    const xbase::Table& l = lines.Data();
    std::string child;
    // This moves the lines table, so the builder has to seek again before it reads lines for a
    // cost kind.
    lines.Engine().SeekSoft(Padded(code, CodeWidth));
    for (; !lines.Eof() && l.GetTrimmed(l.FieldIndex("F_CODE")) == code; lines.Skip()) {
        const std::string c = l.GetTrimmed(l.FieldIndex("F_CODE1"));
        if (!c.empty() && c[0] == 'G') {
            child = c;
            break;
        }
    }
    // An item without a G line, or whose G code is not in JLME, gets an empty price text.
    if (child.empty() || !jlme.Engine().SeekExact(Padded(child, CodeWidth))) return {};
    const xbase::Table& j = jlme.Data();
    const double sum = AppliedPrice(j, "F_LA", p.AcostLa) + AppliedPrice(j, "F_MA", p.AcostMa) +
                       AppliedPrice(j, "F_EQ", p.AcostEq);
    std::string price = FormatNumMaxDecimals(sum, 0, 1);
    // A price of 9 characters gets 6 blanks in front; one of 15 or more is left as it is.
    if (price.size() < 15) price = std::string(15 - price.size(), ' ') + price;
    return price + " " + j.GetTrimmed(j.FieldIndex("F_QUNIT"));
}

} // namespace

// The pointer leads into the constant table above and stays valid for the whole run of the
// program; an unknown code gives null.
const EquipDetailForm* EquipDetailFormOf(std::string_view code) {
    for (const EquipDetailForm& f : kForms)
        if (code == f.code) return &f;
    return nullptr;
}

void RenderEquipDetailPage(const EquipPageContext& page) {
    // The code is taken from the layout of the open run, so a stored report is painted by its own
    // form. A code without a form paints nothing.
    const EquipDetailForm* form = EquipDetailFormOf(page.run.layout.reportCode);
    if (form && form->paint) form->paint(page);
}

// Collects all rows of an item in memory before writing the first, because the number of rows
// decides the page the item starts on. The first row of an item carries the texts of its band; the
// others are the printed lines.
bool BuildRptE03(RptPageState& s) {
    TProjInfo& p = *s.project;
    TVynTable& list = p.Table(TblECode2);
    TVynTable& lines = p.Table(TblECode1);
    TVynTable& jlme = p.Table(TblJlme);
    const char* caption = "산출내역(일반) 보고서를 작성중입니다.";
    StartRptProgress(static_cast<int>(list.Data().PhysicalCount()), caption);
    const bool desPrinted = s.flags[1] != 0, totalPrinted = s.flags[5] != 0;

    // The tables belong to the project, so the places they stand at are noted here and set again
    // after the loop. 0 stands for a table at its end.
    const uint32_t listRec = list.Eof() ? 0 : list.RecNo();
    const uint32_t jlmeRec = jlme.Eof() ? 0 : jlme.RecNo();
    const int linesOrder = lines.IndexOrd(), jlmeOrder = jlme.IndexOrd();
    const uint32_t linesRec = lines.Eof() ? 0 : lines.RecNo();
    list.SetOrder(1);
    lines.SetOrder(1);
    jlme.SetOrder(1);
    // Must be the band height the pages are painted with; with another value the page breaks made
    // here would not fit what is drawn.
    const ItemRoom room = RoomOfItems(s.layout.memo, 200);
    const xbase::Table& src = list.Data();
    const xbase::Table& l = lines.Data();
    EquipRecordWriter w(s.report->Data());
    int page = 1, items = 0;
    bool lowerFree = false; // the lower half of `page` can take the next item
    bool stopped = false;
    for (list.GoTop(); !list.Eof() && !stopped; list.Skip()) {
        const std::string code = src.GetTrimmed(src.FieldIndex("F_CODE"));
        // The lines of an item carry this code, while its head row keeps the equipment code. The
        // painter needs that one to look up the classification, and therefore takes the code it
        // compares rows with from the first line, not from the head.
        const std::string rowCode =
            s.options.facilityCodes ? src.GetTrimmed(src.FieldIndex("F_SCODE")) : code;
        const uint32_t itemRec = list.RecNo();
        std::vector<PendingRow> rows(1);
        // Valid until the first push_back below, which may move the rows in memory; the head must
        // be complete before that.
        PendingRow& head = rows[0];
        const double itemTotal =
            src.GetDouble("F_MA") + src.GetDouble("F_LA") + src.GetDouble("F_EQ");
        for (int n = 1; n <= s.layout.specCount && n <= kMaxFSpecs; ++n) {
            const std::string& field = s.fields[n];
            if (s.flags[n] == 0 || field.empty() || field == "F_PRC") continue;
            if (field == "F_DES")
                head.Set(field, src.GetTrimmed(src.FieldIndex("F_DES")) + "   " +
                                    src.GetTrimmed(src.FieldIndex("F_SIZE")));
            else if (field == "F_TOT")
                head.Set(field, itemTotal);
            else
                head.Set(field, SourceValue(src, field));
        }
        head.Set("F_CODE", code);
        head.Set("F_DES2", EquipmentPriceText(p, lines, jlme, code));

        for (const Group& g : kGroups) {
            std::string label = desPrinted ? g.label : "";
            double sum = 0;
            bool wrote = false;
            // Sought afresh for each kind, since the price lookup and the kind before have left
            // the table further on.
            lines.Engine().SeekSoft(Padded(code, CodeWidth));
            for (; !lines.Eof() && l.GetTrimmed(l.FieldIndex("F_CODE")) == code; lines.Skip()) {
                const std::string child = l.GetTrimmed(l.FieldIndex("F_CODE1"));
                // Without the empty test a blank child code would pass, because strchr also finds
                // the terminating zero.
                if (child.empty() || !std::strchr(g.taken, child[0])) continue;
                const double amount = l.GetDouble(g.amount);
                // E and F lines are offered to all three kinds and show only where they have an
                // amount. Other lines are kept at 0.
                if ((child[0] == 'E' || child[0] == 'F') && amount == 0) continue;
                PendingRow row;
                for (int n = 1; n <= s.layout.specCount && n <= kMaxFSpecs; ++n) {
                    const std::string& field = s.fields[n];
                    // F_DES2 holds the equipment price and belongs to the head row alone.
                    if (s.flags[n] == 0 || field.empty() || field == "F_DES2") continue;
                    if (field == "F_PRC") {
                        row.Set(field, l.GetDouble(g.price));
                    } else if (field == "F_DES") {
                        const std::string size = l.GetTrimmed(l.FieldIndex("F_SIZE"));
                        std::string des = label + l.GetTrimmed(l.FieldIndex("F_DES"));
                        // An E line names its size after a slash, as in "name/size"; the other
                        // lines leave it out of the description.
                        if (child[0] == 'E' && !Trim(size).empty()) des += "/" + size;
                        row.Set(field, des);
                    } else if (field == "F_TOT") {
                        row.Set(field, amount);
                    } else {
                        row.Set(field, SourceValue(l, field));
                    }
                }
                sum += amount;
                row.Set("F_CODE", rowCode);
                row.Set("F_TYPE", std::string(1, g.letter));
                rows.push_back(std::move(row));
                wrote = true;
                label = "          ";
            }
            // A kind without lines still gets one row with its label, so the three kinds show for
            // every item.
            if (!wrote) {
                PendingRow row;
                row.Set("F_CODE", rowCode);
                row.Set("F_DES", label);
                rows.push_back(std::move(row));
            }
            PendingRow subtotal;
            subtotal.Set("F_CODE", rowCode);
            if (desPrinted) subtotal.Set("F_DES", std::string("       *  소   계"));
            // Added up from the lines listed, while the total row below shows the sum of the
            // item's own three stored amounts.
            if (totalPrinted) subtotal.Set("F_TOT", sum);
            subtotal.Set("F_TYPE", std::string(g.subtotalKind));
            rows.push_back(std::move(subtotal));
        }
        PendingRow total;
        total.Set("F_CODE", rowCode);
        if (desPrinted) total.Set("F_DES", std::string("      **  총   계"));
        if (totalPrinted) total.Set("F_TOT", itemTotal);
        total.Set("F_TYPE", std::string("S"));
        rows.push_back(std::move(total));
        list.Go(itemRec);

        // Two items a page, the second from half the paper height; an item
        // taller than its half starts a page of its own, and one taller than
        // a page goes on over the next pages, its band repeated on each.
        const int body = static_cast<int>(rows.size()) - 1;
        // With room for 21 rows above and 22 below, items of 15, 20, 30 and 10 rows fall like
        // this: 15 opens page 1, 20 fits its lower half, 30 opens page 2 and leaves no half free,
        // 10 opens page 3.
        if (lowerFree && body <= room.lower) {
            lowerFree = false;
        } else {
            // The first item stays on page 1, which is already current.
            if (items > 0) ++page;
            lowerFree = body <= room.upper;
        }
        // After a failed write `stopped` stays set and nothing more is written; both loops test
        // it.
        auto emit = [&](const PendingRow& row) { stopped = stopped || !w.Write(page, row); };
        emit(rows[0]);
        int onPage = 0;
        for (size_t k = 1; k < rows.size() && !stopped; ++k) {
            // Tested before a row is written, so an item that just fills its page opens no empty
            // one. With 48 rows a page, 100 rows are spread as 48, 48 and 4.
            if (onPage == room.page) {
                ++page; // continued: the band again at the top
                onPage = 0;
                emit(rows[0]);
            }
            emit(rows[k]);
            ++onPage;
        }
        ++items;
        if (!StepRptProgress(1, page, caption)) break;
    }
    list.SetOrder(1);
    if (listRec > 0) list.Go(listRec);
    lines.SetOrder(linesOrder);
    if (linesRec > 0) lines.Go(linesRec);
    jlme.SetOrder(jlmeOrder);
    if (jlmeRec > 0) jlme.Go(jlmeRec);
    return FinishEquipBuild(s, w);
}

namespace {

// Painter of one page with up to two items. `t` is the data of `table`, so it reads whichever
// record `table` stands on: the order of drawing and skipping in Paint decides what the band and
// row methods show. Vertical offsets passed as y count from the table's top edge.
struct E03Page {
    const EquipPageContext& p;
    const RptPageLayout& L;
    const RptPageGeometry& g;
    RptCanvas& c;
    const RptFont& font;
    TVynTable& table;
    xbase::Table& t;
    bool dotted;
    bool korean;
    int fixedFlag; // OPTIONSET part 1

    int Band() const { return L.bandHeight; }
    int Left(size_t j) const { return j == 0 ? g.left : L.columns[j - 1].right; }
    // The texts of the band and the rule above the column titles end at the sixth column, or at
    // the last one when there are fewer.
    int SixthRight() const {
        return L.columns.empty() ? g.left + g.tableWidth
                                 : L.columns[std::min<size_t>(5, L.columns.size() - 1)].right;
    }

    void DoubleRule(int y, int right) {
        c.Line(g.left, g.top + y, right, g.top + y, 1, dotted);
        c.Line(g.left, g.top + y + 6, right, g.top + y + 6, 1, dotted);
    }

    // A double rule above the item's band and another below it, the second starting at the band's
    // lower edge.
    void DrawRptItemRules(int y) {
        const int right = g.left + g.tableWidth;
        DoubleRule(y, right);
        c.Line(g.left, g.top + y + Band() + 6, right, g.top + y + Band() + 6, 1, dotted);
        c.Line(g.left, g.top + y + Band(), right, g.top + y + Band(), 1, dotted);
    }

    // Must run while the table stands on an item's head record, whose F_CODE is the equipment
    // code. With the facility option on, that code is looked up in the item list and its F_SCODE
    // shown; without a project, or when the code is not found, the prefix stands alone.
    std::string Classification() {
        const std::string code = Trim(t.GetString("F_CODE"));
        const char* prefix = korean ? "분류코드 : " : "classification : ";
        if (Trim(GetRptInfoValue(L.memo, kEquipFacilityKey)) != "1") return prefix + code + " ";
        if (p.project) {
            TVynTable& list = p.project->Table(TblECode2);
            const int order = list.IndexOrd();
            const uint32_t rec = list.Eof() ? 0 : list.RecNo();
            list.SetOrder(1);
            std::string found;
            bool ok = list.Engine().SeekExact(Padded(code, CodeWidth));
            if (ok) found = Trim(list.Data().GetString("F_SCODE"));
            // The list is shared with the rest of the program, so its order and record are put
            // back after the lookup.
            list.SetOrder(order);
            if (rec > 0) list.Go(rec);
            if (ok) return prefix + found + " ";
        }
        return std::string(prefix) + " ";
    }

    void DrawRptColumnTitlesE03(int y) {
        // The band is cut into thirds for name, price and column titles. With 200 the cuts lie at
        // 66 and 132, and the last part gets the remaining 68.
        const int s3 = Band() / 3, top = g.top + y, right = SixthRight();
        c.Text({g.left, top, right, top + s3},
               (korean ? "중 기 명 : " : "the name of heavy equipment : ") +
                   Trim(t.GetString("F_DES")),
               RptAlign::Left, font);
        // Only trailing blanks are cut, as the leading ones align the price.
        const std::string price =
            t.FieldIndex("F_DES2") >= 0 ? TrimRight(t.GetString("F_DES2")) : std::string();
        c.Text({g.left, top + s3, right, top + 2 * s3},
               (korean ? "중기가격 : " : "a heavy equipment price     : ") + price, RptAlign::Left,
               font);
        // Shares the line with the price: one is set from the left, the other from the right.
        c.Text({g.left, top + s3, right, top + 2 * s3}, Classification(), RptAlign::Right, font);
        DoubleRule(y + 2 * s3, right);
        for (size_t j = 0; j < L.columns.size(); ++j) {
            const RptPageColumn& col = L.columns[j];
            std::string title = SpaceOutRptTitle(col.columnTitle, col.right - Left(j), font.width);
            if (col.field == "F_BIGO" || col.field == "F_SCODE") title = "  " + title;
            const RptAlign a = col.align == 'C'   ? RptAlign::Centre
                               : col.align == 'R' ? RptAlign::Right
                                                  : RptAlign::Left;
            c.Text({Left(j), top + 2 * s3, col.right, top + Band()}, title, a, font);
        }
    }

    void DrawRptPageFrameE03() { DrawRptPageLabels(p.run, c, p.page, p.printedNumber, false); }

    // Follows the rules of EquipCellText, but prints a fixed number of decimals where that one
    // gives them as a maximum, so amounts line up at the decimal point.
    std::string CellText(const RptPageColumn& col) {
        const int f = t.FieldIndex(col.field);
        if (f < 0) return {};
        if (col.kind == 'S')
            return col.align == 'L' ? TrimRight(t.GetString(f)) : Trim(t.GetString(f));
        if (col.kind != 'D') return {};
        const double v = t.GetDouble(f);
        if (col.field == "F_QQTY") return FormatNumMaxDecimals(v, 0, 1);
        const int type = t.FieldIndex("F_TYPE");
        const std::string rowType = type >= 0 ? Trim(t.GetString(type)) : "M";
        // Without the option numbers have no decimals. With it the row type chooses them, a blank
        // type counting as H.
        const int dec = fixedFlag == 1 ? GetRptRowDecimals(L.memo, rowType.empty() ? "H" : rowType,
                                                           col.numberKind)
                                       : 0;
        return FormatNumFixedDecimals(v, dec, 1);
    }

    void Cell(RptRect r, std::string text, char align, std::string_view field) {
        DrawEquipCell(c, r, std::move(text), align, font, EquipCellFit(field));
    }

    void Row(int row, int y) {
        // `row` counts from 1 below the item's band. With top 200, y 0, band 200 and row height
        // 50, row 3 starts at 500.
        const int y0 = g.top + y + (row - 1) * g.rowHeight + Band(), y1 = y0 + g.rowHeight;
        for (size_t j = 0; j < L.columns.size(); ++j) {
            const RptPageColumn& col = L.columns[j];
            RptRect r{Left(j) + 8, y0, col.right - 6, y1};
            // Picks the column of a group that prints over the group's full width, in the same way
            // as EquipRowCells::Draw; a change to one is needed in the other.
            if (col.line >= 2 && col.line <= 8) {
                size_t first = j;
                while (first > 0 && L.columns[first].continuesGroup)
                    --first;
                size_t last = first;
                while (last + 1 < L.columns.size() && L.columns[last + 1].continuesGroup)
                    ++last;
                if (j - first + 2 != static_cast<size_t>(col.line)) continue;
                r = {Left(first) + 8, y0, L.columns[last].right - 6, y1};
            } else if (col.line != 1 && col.line != 9) {
                continue;
            }
            const std::string size =
                t.FieldIndex("F_SIZE") >= 0 ? Trim(t.GetString("F_SIZE")) : std::string();
            if (L.sizeInDescription && col.field == "F_DES" && !size.empty()) {
                const int split = r.left + static_cast<int>(0.6 * (r.right - r.left));
                Cell({r.left, y0, split, y1}, CellText(col), col.align, col.field);
                Cell({split + 8, y0, r.right, y1}, size, col.align, "F_SIZE");
                continue;
            }
            Cell(r, CellText(col), col.align, col.field);
        }
    }

    void Paint() {
        DrawRptPageFrameE03();
        if (!SeekRptPage(p.run, p.page)) return;
        // The records of a page lie together, so the first one with another page number ends it.
        const auto onPage = [&] { return !table.Eof() && t.GetInteger("F_PAGE") == p.page; };
        int y = 0;
        // Draws the band from the head record, steps past it and returns the code of the line that
        // follows, or an empty text when the page ends there.
        auto startItem = [&] {
            DrawRptItemRules(y);
            DrawRptColumnTitlesE03(y);
            table.Skip();
            return onPage() ? Trim(t.GetString("F_CODE")) : std::string();
        };
        std::string current = startItem();
        int row = 1;
        while (onPage()) {
            // Another code means the head record of the page's second item: the first is closed
            // with a double rule and the second begins at half the paper height. The offset is the
            // same each time, so the builder must not put a third item on a page.
            if (Trim(t.GetString("F_CODE")) != current) {
                DoubleRule((row - 1) * g.rowHeight + Band() + y, g.left + g.tableWidth);
                y = g.paperHeight / 2 - g.top;
                row = 1;
                current = startItem();
                // startItem has already moved to the next record, so the page test has to run
                // again before a row is drawn.
                continue;
            }
            Row(row, y);
            ++row;
            table.Skip();
        }
        // Closes the last item directly under its last row, wherever that falls on the page.
        DoubleRule((row - 1) * g.rowHeight + Band() + y, g.left + g.tableWidth);
    }
};

} // namespace

void PrintRptBodyE03(const EquipPageContext& p) {
    TRptRun& run = p.run;
    const std::string& memo = run.layout.memo;
    // The values are given in the order in which the struct declares its members; a new member has
    // to be placed in both. OPTIONSET part 1 counts as 1 when it is not set, so decimals by row
    // type are the default here.
    E03Page page{p,
                 run.layout,
                 run.Geometry(),
                 p.canvas,
                 RptBodyFont(run),
                 run.Table(),
                 run.Table().Data(),
                 EquipChoice(memo, kOpt1, "RPTE03") == "DL",
                 Trim(GetRptInfoValue(memo, kRptType)) == "K",
                 GetRptFieldInt(1, GetRptInfoValue(memo, kOptionSet), 1)};
    page.Paint();
}

} // namespace vyn::rpt
