#pragma once
// The row buffer of the bill tree panel: one AList record and one line of
// cell texts per grid row, filled by the row window through RowReader. The
// cells are placed by the logical columns the grid reports (BillColumns),
// never by fixed positions. Reading a row never writes to the tables.

#include <array>
#include <string>
#include <vector>

#include "panellayer/rowwindow.h"

namespace vyn {

class TProjInfo;
struct TFile1;

// The record of one grid row. Source "FILE2" a list item, "FILE1" a detail
// line, "" a row without data (RecNo 0).
struct AList {
    std::string Code, Seq, Sos, ChildCode, SCode, Des, Size;
    double UnitTotal = 0, UnitMa = 0, UnitLa = 0, UnitEq = 0;
    double AmtTotal = 0, AmtMa = 0, AmtLa = 0, AmtEq = 0;
    std::string ExpandMark, Source, SelectMark;
    uint32_t RecNo = 0;
    std::string ProjMark;
};

// The logical columns of the bill grid the rows fill.
enum BillCol : int {
    bcCode,
    bcSos,
    bcChild,
    bcSCode,
    bcName,
    bcSize,
    bcQty,
    bcUnit,
    bcInc,
    bcBigo,
    bcTotal,
    bcMa,
    bcLa,
    bcEq,
    bcQCode,
    bcUnitConv,
    bcEtc,
    BillColCount
};
// Grid column of each logical column, -1 while it is not shown.
struct BillColumns {
    std::array<int, BillColCount> col{};
    int count = 0; // grid columns
    BillColumns() { col.fill(-1); }
    // The bill layout as it first appears (remark shown, optional columns off).
    static BillColumns Default();
};

// Decimals of a row: unit prices, amounts and list amounts of the total,
// material, labour and expense columns.
struct RowDecimals {
    int unitTotal = 0, unitMa = 0, unitLa = 0, unitEq = 0;
    int amtTotal = 0, amtMa = 0, amtLa = 0, amtEq = 0;
    int listTotal = 0, listMa = 0, listLa = 0, listEq = 0;
};
// The equipment-cost class takes the project's JUNG decimals; the others
// GetCodeDecimals of the row's code.
RowDecimals DecimalsOfRow(const TProjInfo& project, int codeClass, const std::string& code);

// Reads every field of the detail record except its memo.
void ReadDetailLine(TFile1& line, TVynTable& detail);
// A row of a detail line holding its code, Seq, mark, child code, name and
// size; every other field empty.
AList DetailLineRow(const TFile1& line);

class TNaeRows : public RowReader {
public:
    TNaeRows(int rows, KeyList& selectList);

    void SetRows(int rows);
    void SetProject(TProjInfo* project) { project_ = project; }
    void SetClass(int codeClass, int materialTable) {
        class_ = codeClass;
        materialTable_ = materialTable;
    }
    void SetColumns(const BillColumns& cols) { cols_ = cols; }
    const BillColumns& Columns() const { return cols_; }
    // "FILE2" or "FILE1": the kind of the keys in the selection list.
    std::string SelectTable;

    // TreeRows + 2 entries: 0 the title row, the last one spare.
    std::vector<AList> List;
    std::vector<std::vector<std::string>> Cells;

    const std::string& Cell(int col, int row) const;

    void ReadListRow(int row, TVynTable& list, bool hasLines, bool expanded) override;
    void ReadDetailRow(int row, TVynTable& detail) override;
    void BlankRow(int row) override;
    void MoveRow(int dst, int src) override;

private:
    void Put(int row, BillCol c, const std::string& text);
    void ClearCells(int row);
    bool Selected(const std::string& key);

    KeyList& select_;
    TProjInfo* project_ = nullptr;
    int class_ = 0;
    int materialTable_ = 6;
    BillColumns cols_ = BillColumns::Default();
};

} // namespace vyn
