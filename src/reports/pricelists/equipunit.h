#pragma once
// The entry the equipment-cost reports share (inside the unit).

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "reports/pricelists/equipreports.h"
#include "reports/pricelists/pricelists.h"
#include "xbase/table.h"

namespace vyn::rpt {

struct EquipUnit {
    const char* code;
    bool (*build)(RptPageState&);
    // Rows a page the builder counts by, in place of the layout's (RPTE03
    // pages two items a page); 0 keeps the layout's.
    int buildRows = 0;
    // RPTE01: the progress starts before the layout is read, and a build
    // brings the project's JUNG.DBF to the current structure first.
    const char* earlyCaption = nullptr;
    bool upgradeJung = false;
};

bool RunEquipReport(TProjInfo& project, const std::string& workDir, const std::string& name,
                    int mode, const PriceListOptions& options, const EquipUnit& unit);

// The chosen code of an option: the option dialog's "codes|selected|" form,
// else the part after the selection number ("" when the key is missing).
std::string EquipChoice(std::string_view memo, const char* key, std::string_view code);

// The page painters of RPTE01 and of RPTE02/RPTE05.
void PaintRptE01Page(TRptRun& run, RptCanvas& canvas, int page, int printedNumber);
void PaintRptE02Page(TRptRun& run, RptCanvas& canvas, int page, int printedNumber);

// A report row gathered before its page is known: the values by field name.
struct PendingRow {
    std::vector<std::pair<std::string, std::variant<std::string, double>>> cells;
    // A field set again keeps its last value.
    void Set(const std::string& field, std::variant<std::string, double> value);
};

// Writes report records: a value goes into the field of that name when the
// report table has it, converted to the field's type.
class EquipRecordWriter {
public:
    explicit EquipRecordWriter(xbase::Table& out) : out_(out), page_(out.FieldIndex("F_PAGE")) {}
    bool Append(int page);
    void Text(std::string_view field, std::string_view text);
    void Number(std::string_view field, double value);
    // The source's field of the same name (text or number).
    void Copy(std::string_view field, const xbase::Table& source);
    // A row the disk cannot take (its memo among it) stops the build
    // (RptWriteFailure).
    void Post();
    // Appends, fills and posts a gathered row; false when no record can be
    // appended.
    bool Write(int page, const PendingRow& row);
    bool Has(std::string_view field) const { return out_.FieldIndex(field) >= 0; }
    int Written() const { return written_; }

private:
    xbase::Table& out_;
    int page_;
    int written_ = 0;
    std::string code_; // the row's code, named when a number does not fit
};

bool IsNumberField(const xbase::Table& t, int field);

// The end of a detail builder: nothing written gives the no-data warning
// and false. The progress window is closed either way.
bool FinishEquipBuild(RptPageState& state, const EquipRecordWriter& writer);

// The price of a JLME or ECODE row in the applied column (1..3; another
// value reads column 1): kind "F_LA", "F_MA" or "F_EQ".
double AppliedPrice(const xbase::Table& row, const char* kind, int column);

// One cell's text in a body row, kept inside its cell: aligned by the
// column's alignment letter ("C", "R", else left); a right-aligned text keeps
// one blank before the cell's right rule. An empty text draws nothing.
void DrawEquipCell(RptCanvas& canvas, RptRect r, std::string text, char align, const RptFont& font,
                   RptCellFit fit = RptCellFit::Cut);
// How a field's text fits a narrow cell: codes and units are narrowed whole,
// other texts cut.
RptCellFit EquipCellFit(std::string_view field);
// The cells of the report table's current record drawn as one row from y0
// to y1: column j spans from edge(j) to edge(j + 1), edge(0) being the
// table's left edge; a stacked field (line 2..8) is drawn across its group
// by the group's (line - 1)-th column; the size of a description with the
// size on its second line takes the right part of the cell.
struct EquipRowCells {
    RptCanvas& canvas;
    const RptPageLayout& layout;
    const RptFont& font;
    const xbase::Table& table;
    std::function<int(size_t)> edge;
    std::function<std::string(const RptPageColumn&)> text;
    void Draw(int y0, int y1) const;
};

// A cell's text in the annex and road forms: texts trimmed (left-aligned
// ones keep their leading blanks); F_QQTY with at least `qtyDecimals`
// decimals; other numbers with at least the row kind's decimals when
// `fixed` (OPTIONSET part 1 "1"), else their own; zero empty.
std::string EquipCellText(const RptPageColumn& col, const xbase::Table& t, std::string_view memo,
                          bool fixed, int qtyDecimals);

// The painters of RPTE04 and RPTE06.
void PrintRptBodyE04(const EquipPageContext& page);
void PrintRptBodyE06(const EquipPageContext& page);

} // namespace vyn::rpt
