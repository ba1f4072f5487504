// Cells shared by the painters of the annex and road forms.
#include "core/numfmt.h"
#include "core/utils.h"
#include "reports/pricelists/equipreports.h"
#include "reports/pricelists/equipunit.h"

namespace vyn::rpt {

// Kind S is text and kind D a number; other kinds stay blank. Left-aligned text keeps its leading
// blanks, since the builders indent lines with them.
std::string EquipCellText(const RptPageColumn& col, const xbase::Table& t, std::string_view memo,
                          bool fixed, int qtyDecimals) {
    const int f = t.FieldIndex(col.field);
    if (f < 0) return {};
    if (col.kind == 'S') return col.align == 'L' ? TrimRight(t.GetString(f)) : Trim(t.GetString(f));
    if (col.kind != 'D') return {};
    const double v = t.GetDouble(f);
    // Quantities take the caller's decimals, whatever `fixed` says.
    if (col.field == "F_QQTY") return FormatNumMaxDecimals(v, qtyDecimals, 1);
    if (!fixed) return FormatNumMaxDecimals(v, 0, 1);
    const int type = t.FieldIndex("F_TYPE");
    // A report table without F_TYPE is treated as type M, while a blank type in a row counts as H.
    const std::string rowType = type >= 0 ? Trim(t.GetString(type)) : "M";
    return FormatNumMaxDecimals(
        v, GetRptRowDecimals(memo, rowType.empty() ? "H" : rowType, col.numberKind), 1);
}

RptCellFit EquipCellFit(std::string_view field) {
    for (std::string_view whole : {"F_CODE", "F_SCODE", "F_CODE1", "F_QUNIT", "F_TFNO"})
        if (field == whole) return RptCellFit::Narrow;
    return RptCellFit::Cut;
}

void DrawEquipCell(RptCanvas& canvas, RptRect r, std::string text, char align, const RptFont& font,
                   RptCellFit fit) {
    if (text.empty()) return;
    RptAlign a = align == 'C' ? RptAlign::Centre : RptAlign::Left;
    if (align == 'R') {
        // The trailing blank serves as the margin, so the 6 the callers took off the right edge is
        // given back.
        a = RptAlign::Right;
        text += " ";
        r.right += 6;
    }
    canvas.CellText(r, text, a, font, fit);
}

void EquipRowCells::Draw(int y0, int y1) const {
    const auto& cols = layout.columns;
    auto cell = [&](RptRect r, std::string s, char align, std::string_view field) {
        DrawEquipCell(canvas, r, std::move(s), align, font, EquipCellFit(field));
    };
    for (size_t j = 0; j < cols.size(); ++j) {
        const RptPageColumn& col = cols[j];
        RptRect r{edge(j) + 8, y0, edge(j + 1) - 6, y1};
        if (col.line >= 2 && col.line <= 8) {
            size_t first = j;
            while (first > 0 && cols[first].continuesGroup)
                --first;
            size_t last = first;
            while (last + 1 < cols.size() && cols[last + 1].continuesGroup)
                ++last;
            if (j - first + 2 != static_cast<size_t>(col.line)) continue;
            r = {edge(first) + 8, y0, edge(last + 1) - 6, y1};
        } else if (col.line != 1 && col.line != 9) {
            continue;
        }
        const int sizeField = table.FieldIndex("F_SIZE");
        const std::string size = sizeField >= 0 ? Trim(table.GetString(sizeField)) : std::string();
        if (layout.sizeInDescription && col.field == "F_DES" && !size.empty()) {
            // The description gets 60 percent of the cell: from 100 to 500 the split is at 340 and
            // the size starts at 348.
            const int split = r.left + static_cast<int>(0.6 * (r.right - r.left));
            cell({r.left, y0, split, y1}, text(col), col.align, col.field);
            cell({split + 8, y0, r.right, y1}, size, col.align, "F_SIZE");
            continue;
        }
        cell(r, text(col), col.align, col.field);
    }
}

} // namespace vyn::rpt
