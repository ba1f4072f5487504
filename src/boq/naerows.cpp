/*
 * Turns table records into the rows the bill panel shows. For each grid row TNaeRows keeps two
 * parallel entries, the typed values in List and the display texts in Cells, and both are filled
 * together from the table's current record. Texts are placed by logical column through the column
 * map, so one reading routine serves different layouts. Reading changes no stored data; select
 * marks come from the caller's key list, which is held by reference.
 */
#include "boq/naerows.h"

#include "boq/rowrecords.h"
#include "boq/rowtexts.h"
#include "core/codescheme.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"

namespace vyn {

namespace {

std::string Plain(double v) {
    return FormatNumMaxDecimals(v, 0, 3);
}

// Cell returns a reference, so its blank answer needs a string that outlives the call.
const std::string kEmpty;

} // namespace

BillColumns BillColumns::Default() {
    BillColumns b;
    // 0 mark, 1 code, 2 */S, 3 child, 5 name, 6 size, 7 quantity, 8 unit,
    // 9 total, 10..12 material, labour, expense, then the remark.
    const int order[][2] = {{bcCode, 1}, {bcSos, 2}, {bcChild, 3}, {bcName, 4},
                            {bcSize, 5}, {bcQty, 6}, {bcUnit, 7},  {bcTotal, 8},
                            {bcMa, 9},   {bcLa, 10}, {bcEq, 11},   {bcBigo, 12}};
    // Logical columns absent from the list above keep their initial position.
    for (auto& [c, g] : order)
        b.col[size_t(c)] = g;
    // Grid columns 0 to 12, the mark column included.
    b.count = 13;
    return b;
}

// Equipment cost takes twelve separate project settings. Other classes get three values from the
// code, each spread over a group of four: 2, 1 and 0 give 2,2,2,2, 1,1,1,1, 0,0,0,0. The lists are
// positional, so they must follow the member order of RowDecimals.
RowDecimals DecimalsOfRow(const TProjInfo& p, int codeClass, const std::string& code) {
    RowDecimals d;
    if (codeClass == ClassE) {
        d = {p.DecPMax, p.DecPMa, p.DecPLa, p.DecPEq, p.DecCMax, p.DecCMa,
             p.DecCLa,  p.DecCEq, p.DecMax, p.DecMa,  p.DecLa,   p.DecEq};
        return d;
    }
    CodeDecimalSettings s{p.Status, p.PrcDec, p.CstDec, p.MokDec};
    int prc = 0, cst = 0, mok = 0;
    GetCodeDecimals(s, code, prc, cst, mok);
    d = {prc, prc, prc, prc, cst, cst, cst, cst, mok, mok, mok, mok};
    return d;
}

// Walks the record's field table and lets the type of each member pointer choose the read. The
// table must stand on the wanted line.
void ReadDetailLine(TFile1& line, TVynTable& detail) {
    const xbase::Table& t = detail.Data();
    for (const RecordField<TFile1>& f : FieldsOf(static_cast<const TFile1*>(nullptr))) {
        // Memo members are not loaded; they keep whatever the caller's record held.
        if (f.memo) continue;
        if (auto* s = std::get_if<std::string TFile1::*>(&f.member))
            line.** s = t.GetString(f.name);
        else if (auto* d = std::get_if<double TFile1::*>(&f.member))
            line.** d = t.GetDouble(f.name);
        else if (auto* i = std::get_if<int32_t TFile1::*>(&f.member))
            line.** i = int32_t(t.GetInteger(f.name));
    }
}

// Fills only the identifying texts; amounts, record number and source are left to the caller.
AList DetailLineRow(const TFile1& line) {
    AList a;
    a.Code = line.F_CODE;
    a.Seq = std::to_string(line.F_SEQ);
    a.Sos = line.F_SOS;
    a.ChildCode = line.F_CODE1;
    a.Des = line.F_DES;
    a.Size = line.F_SIZE;
    return a;
}

TNaeRows::TNaeRows(int rows, KeyList& selectList) : select_(selectList) {
    SetRows(rows);
}

void TNaeRows::SetRows(int rows) {
    // Two entries more than the grid's rows: 20 rows give indexes 0 to 21. Earlier contents are
    // dropped.
    List.assign(size_t(rows) + 2, AList{});
    Cells.assign(size_t(rows) + 2, {});
}

const std::string& TNaeRows::Cell(int col, int row) const {
    const auto& r = Cells.at(size_t(row));
    // A column outside the row's cells reads as blank, which covers rows not filled yet. A row
    // outside the buffer throws, through at().
    return col >= 0 && size_t(col) < r.size() ? r[size_t(col)] : kEmpty;
}

void TNaeRows::ClearCells(int row) {
    auto& r = Cells.at(size_t(row));
    r.assign(size_t(std::max(cols_.count, 1)), std::string());
}

void TNaeRows::Put(int row, BillCol c, const std::string& text) {
    const int g = cols_.col[size_t(c)];
    // A column the layout does not show is ignored, so callers can put every value without
    // checking.
    if (g < 0) return;
    auto& r = Cells.at(size_t(row));
    // A position beyond the column count widens this row instead of writing past its end.
    if (size_t(g) >= r.size()) r.resize(size_t(g) + 1);
    r[size_t(g)] = TrimRight(text);
}

bool TNaeRows::Selected(const std::string& key) {
    return !select_.items.empty() && ListContains(select_, key);
}

// Reads the record the list table stands on. Expansion is the caller's knowledge: a row without
// lines gets no mark, whatever `expanded` says.
void TNaeRows::ReadListRow(int row, TVynTable& list, bool hasLines, bool expanded) {
    const xbase::Table& t = list.Data();
    AList& a = List.at(size_t(row));
    a = AList{};
    a.Code = t.GetString("F_CODE");
    a.Sos = t.GetString("F_AUTO");
    a.SCode = t.GetString("F_SCODE");
    a.Des = t.GetString("F_DES");
    a.Size = t.GetString("F_SIZE");
    a.AmtMa = t.GetDouble("F_MA");
    a.AmtLa = t.GetDouble("F_LA");
    a.AmtEq = t.GetDouble("F_EQ");
    a.AmtTotal = a.AmtMa + a.AmtLa + a.AmtEq;
    a.RecNo = list.RecNo();
    a.Source = "FILE2";
    a.ProjMark = t.GetString("F_PROJ");
    a.ExpandMark = hasLines ? (expanded ? "-" : "+") : "";
    // List and detail keys share one selection, so SelectTable must name this table before a match
    // counts. The code is padded because the selection holds padded keys.
    a.SelectMark = SelectTable == "FILE2" && Selected(PadCode(a.Code)) ? "+" : "";

    ClearCells(row);
    Put(row, bcCode, a.Code);
    Put(row, bcSos, a.Sos);
    Put(row, bcChild,
        GetNumberLabel(class_, t.GetString("F_TF"), t.GetString("F_TFNO"), t.GetString("F_TFNOS")));
    Put(row, bcName, a.Des);
    Put(row, bcSize, a.Size);
    // A zero quantity shows as blank, while the zero amounts below go through without that step.
    Put(row, bcQty, ZeroToBlank(Plain(t.GetDouble("F_QQTY"))));
    Put(row, bcUnit, t.GetString("F_QUNIT"));
    Put(row, bcBigo, t.GetString("F_BIGO"));
    Put(row, bcTotal, Plain(a.AmtTotal));
    Put(row, bcMa, Plain(a.AmtMa));
    Put(row, bcLa, Plain(a.AmtLa));
    Put(row, bcEq, Plain(a.AmtEq));
    Put(row, bcSCode, a.SCode);
}

// Reads the detail table's current record into a local line; the cells and texts below are made
// from that copy.
void TNaeRows::ReadDetailRow(int row, TVynTable& detail) {
    TFile1 line;
    ReadDetailLine(line, detail);
    AList& a = List.at(size_t(row));
    a = DetailLineRow(line);
    a.SCode = line.F_SCODE;
    a.UnitMa = line.F_MA0;
    a.UnitLa = line.F_LA0;
    a.UnitEq = line.F_EQ0;
    a.UnitTotal = a.UnitMa + a.UnitLa + a.UnitEq;
    a.AmtMa = line.F_MA;
    a.AmtLa = line.F_LA;
    a.AmtEq = line.F_EQ;
    a.AmtTotal = a.AmtMa + a.AmtLa + a.AmtEq;
    a.RecNo = detail.RecNo();
    a.Source = "FILE1";
    a.SelectMark = SelectTable == "FILE1" && Selected(DetailKey(a.Code, line.F_SEQ)) ? "+" : "";

    const int classNo = project_ ? project_->ClassNo : 0;
    ClearCells(row);
    // The code column shows the line's Seq; the item's code stays in List, where the select key is
    // built from it.
    Put(row, bcCode, a.Seq);
    Put(row, bcSos, a.Sos);
    Put(row, bcChild, a.ChildCode);
    Put(row, bcName, a.Des);
    Put(row, bcSize, a.Size);
    Put(row, bcQty, ZeroToBlank(Plain(line.F_QQTY)));
    Put(row, bcUnit, line.F_QUNIT);
    Put(row, bcBigo, line.F_BIGO);
    Put(row, bcInc, Plain(line.F_QINC));
    Put(row, bcTotal, Plain(a.AmtTotal));
    Put(row, bcMa, Plain(a.AmtMa));
    Put(row, bcLa, Plain(a.AmtLa));
    Put(row, bcEq, Plain(a.AmtEq));
    Put(row, bcQCode, ValidateCodePrefix(line.F_CODE, "A", false) ? line.F_QCODE : "");
    // The material lookup is done only when the layout has this column.
    if (cols_.col[bcUnitConv] >= 0) {
        // A material line shows its units as they should be; showing never
        // writes (the line's next commit stores the repair).
        if (project_ && !line.F_CODE1.empty() &&
            (line.F_CODE1[0] == 'M' || line.F_CODE1[0] == 'm')) {
            TVynTable& m = project_->Table(materialTable_);
            bool found = false;
            std::string unit;
            if (m.Active()) {
                const uint32_t back = m.RecNo();
                found = m.Engine().Seek(PadCode(line.F_CODE1), false);
                if (found) unit = m.Data().GetString("F_QUNIT");
                // Puts the material table back on its record, since other code may be relying on
                // its position.
                m.Go(back);
            }
            // Also runs when the material or its table was not found, with `found` false and a
            // blank unit. Only the local line changes.
            RepairMaterialUnits(line, found, unit);
        }
        Put(row, bcUnitConv, GetUnitConvText(line, TextModeGrid, classNo));
    }
    Put(row, bcEtc, GetRatioText(line, TextModeGrid, classNo));
    Put(row, bcSCode, a.SCode);
}

void TNaeRows::BlankRow(int row) {
    List.at(size_t(row)) = AList{};
    ClearCells(row);
}

// Copies both halves of the row, so values and texts stay together. The source row keeps its
// contents until it is refilled or blanked.
void TNaeRows::MoveRow(int dst, int src) {
    List.at(size_t(dst)) = List.at(size_t(src));
    Cells.at(size_t(dst)) = Cells.at(size_t(src));
}

} // namespace vyn
