#pragma once
// Column layouts of the work grid: the 38 logical columns ("slots"), the
// layout of each Kind as one table of data, and the slot bookkeeping that
// keeps a slot's grid column, width and presence in step with what the user
// sees. No widgets here: the grid is reached through GridSurface.
//
// Captions are CP949 bytes like every other text of the program.

#include <array>
#include <string>
#include <vector>

namespace vyn {

enum GridSlot : int {
    gcS,
    gcCode,
    gcMark,
    gcSubCode,
    gcSubCode2,
    gcName,
    gcSize,
    gcQty,
    gcUnit,
    gcInc,
    gcBigo,
    gcTotal,
    gcMa,
    gcLa,
    gcEq,
    gcQCode,
    gcUnitConv,
    gcEtc,
    gcU,
    gcMa1,
    gcMa2,
    gcMa3,
    gcLa1,
    gcLa2,
    gcLa3,
    gcEq1,
    gcEq2,
    gcEq3,
    gcMaRate,
    gcLaRate,
    gcEqRate,
    gcPrice,
    gcAmount,
    gcPrice1,
    gcPrice2,
    gcPrice3,
    gcLvl,
    gcSCode,
};
constexpr int GridSlotCount = 38;
// ColIndex of an optional slot that is switched off.
constexpr int SlotOffIndex = 100;

struct KindColumn {
    GridSlot slot;
    int col;
    const char* caption; // exact header text, blanks included; empty when the Kind has none
    int width;
};

enum class CaptionSource { Fixed, Stored, None };

struct KindLayout {
    int kind;
    int cols, fixedCols, rows;
    CaptionSource captions;
    bool recount;        // column count recomputed from the shown slots
    bool resetFixedCols; // fixed column count set to 1 again on apply
    int titleHeight;     // height of row 0 on apply; 0 = not set
    int dataRowHeight;   // height of every data row on apply; 0 = not set
    int scodePos;        // column of the facility-code slot; -1 = none
    bool readBack;       // slot positions re-read from the captions
    std::vector<KindColumn> columns;
};

// The layout of a Kind, or nullptr for a Kind without one (100, 200, ...).
const KindLayout* FindKindLayout(int kind);
// Every Kind that has a layout, in table order.
std::vector<int> LayoutKinds();

// The word by which the read-back recognises a slot in a Kind's header row
// (the caption with its blanks removed); empty when the slot has none.
std::string ReadBackWord(int kind, GridSlot slot);

// The text with every blank (space character) removed.
std::string StripBlanks(const std::string& text);

// What the slot bookkeeping needs of a grid. Column and row numbers are the
// grid's; ColWidthAt of a column beyond the last is the default column width.
class GridSurface {
public:
    virtual ~GridSurface() = default;
    virtual int ColCount() const = 0;
    virtual void SetColCount(int n) = 0;
    virtual void SetFixedCols(int n) = 0;
    virtual int RowCount() const = 0;
    virtual void SetRowCount(int n) = 0;
    virtual int ColWidthAt(int col) const = 0;
    virtual void SetColWidthAt(int col, int width) = 0;
    virtual void SetRowHeightAt(int row, int height) = 0;
    virtual std::string HeaderText(int col) const = 0;
    virtual void SetHeaderText(int col, const std::string& text) = 0;
    // The cell texts of every column right of `col` move one column left.
    virtual void ShiftCellsLeftAfter(int col) = 0;
    // Tells the grid that column widths changed (it calls back ColumnsChanged).
    virtual void ReportColWidthsChanged() = 0;
};

// User settings that switch the optional columns (fields named after the
// User.INI switches that fill them).
struct WorkGridColumnSettings {
    bool DspInc = false;
    bool DspBigo = true;
    bool DspQCode = false;
    bool DspUnitK = false;
    bool DspGita = false;
    bool DspPrice = false;
    bool SCode = false;
};

// The slot tables of one work grid and the operations on them.
class WorkGridLayout {
public:
    int Kind = 0;
    std::array<int, GridSlotCount> ColIndex{};
    std::array<bool, GridSlotCount> ColShown{};
    std::array<int, GridSlotCount> ColWidth{};
    std::array<std::string, GridSlotCount> ColCaption{};
    bool bColChanged = false;

    void SetKind(GridSurface& g, int kind);
    void BuildKindLayout(GridSurface& g, int kind);
    void ApplyKindLayout(GridSurface& g, int kind);
    // Called by the grid after column widths or the column count changed.
    void ColumnsChanged(GridSurface& g);

    // Optional slots of the bill layout (Kind 0).
    void ShowIncColumn(GridSurface& g, bool show) { ShowBillSlot(g, gcInc, show); }
    void ShowBigoColumn(GridSurface& g, bool show) { ShowBillSlot(g, gcBigo, show); }
    void ShowQtyCodeColumn(GridSurface& g, bool show) { ShowBillSlot(g, gcQCode, show); }
    void ShowUnitConvColumn(GridSurface& g, bool show) { ShowBillSlot(g, gcUnitConv, show); }
    void ShowEtcColumn(GridSurface& g, bool show) { ShowBillSlot(g, gcEtc, show); }
    void ShowSCodeColumn(GridSurface& g, bool show);

    // Switches the optional columns of the grid's Kind from the settings:
    // projectClass1 (procurement-office delivery) keeps the surcharge off,
    // billJob is false in unit-price and equipment-cost analyses.
    // Returns the default row height the bill grid takes (0 = leave it).
    int ApplyColumnSettings(GridSurface& g, const WorkGridColumnSettings& s, bool projectClass1,
                            bool billJob);

private:
    void ShowBillSlot(GridSurface& g, GridSlot s, bool show);
};

} // namespace vyn
