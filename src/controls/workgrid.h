#pragma once
// TVynGrid: the work grid of every panel. A string grid with a column layout
// chosen by Kind and 38 logical column slots whose grid column, width,
// caption and presence the grid keeps in step with what the user sees.
//
// How panels use it: create the grid, assign Kind once, then switch the
// optional columns from the user settings (ApplyColumnSettings). Never assume
// a fixed column number: read ColIndex[slot] (and ColShown[slot]) afresh every
// time a row is filled or an edited cell is interpreted, because the user may
// move and resize columns and optional columns come and go. The grid paints
// only what the string grid paints; the owner fills the cells (CP949 text
// through SetCellText, or QString through SetCells).

#include "controls/grid.h"
#include "controls/gridlayout.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace vyn {

class TVynGrid : public TVQ_StringGrid {
    Q_OBJECT
public:
    explicit TVynGrid(QWidget* parent = nullptr);
    ~TVynGrid() override;

    // Fired before the current cell moves to (col, row): OnVqSelectRow for
    // another row (then OnVqSelectCol too), OnVqSelectCol for another column.
    std::function<void(TVynGrid*, int col, int row)> OnVqSelectCol;
    std::function<void(TVynGrid*, int col, int row)> OnVqSelectRow;
    int LastSelCol = 0;
    int LastSelRow = 0;
    // True when the last press was on a header row or outside every cell.
    bool IsTitleClicked = false;

    int Kind() const { return layout_.Kind; }
    void SetKind(int kind);
    void ApplyKindLayout(int kind);

    // The slot tables (read only; the grid keeps them in step).
    const std::array<int, GridSlotCount>& ColIndex() const { return layout_.ColIndex; }
    const std::array<bool, GridSlotCount>& ColShown() const { return layout_.ColShown; }
    const std::array<int, GridSlotCount>& ColWidth() const { return layout_.ColWidth; }
    const std::array<std::string, GridSlotCount>& ColCaption() const { return layout_.ColCaption; }
    int ColIndex(GridSlot s) const { return layout_.ColIndex[s]; }
    bool ColShown(GridSlot s) const { return layout_.ColShown[s]; }
    bool bColChanged() const { return layout_.bColChanged; }
    void SetbColChanged(bool on) { layout_.bColChanged = on; }

    void ShowIncColumn(bool show);
    void ShowBigoColumn(bool show);
    void ShowQtyCodeColumn(bool show);
    void ShowUnitConvColumn(bool show);
    void ShowEtcColumn(bool show);
    void ShowSCodeColumn(bool show);
    // Switches every optional column of the Kind from the user settings and,
    // in the bill grid, the default row height.
    void ApplyColumnSettings(const WorkGridColumnSettings& s, bool projectClass1 = false,
                             bool billJob = true);

    // CP949 cell text.
    std::string CellText(int col, int row) const;
    void SetCellText(int col, int row, const std::string& cp949);

    static std::string StripBlanks(const std::string& text) { return vyn::StripBlanks(text); }

protected:
    bool SelectCell(int col, int row) override;
    void ColWidthsChanged() override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    class Surface;
    friend class Surface;
    WorkGridLayout layout_;
    std::unique_ptr<Surface> surface_;
};

// The grid of a work panel: its Kind, 20-pixel rows, lines, column sizing
// and moving, row selection, thumb tracking, the horizontal scroll bar and
// one row more than the panel's window rows.
void SetupPanelGrid(TVynGrid& grid, int kind, int windowRows);

// The height that shows every row of the grid whole: the frame, the title
// and window rows with their lines, and room for the horizontal scroll bar.
int PanelGridHeight(const TVynGrid& grid);

} // namespace vyn
