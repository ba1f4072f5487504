#pragma once
// A small form that shows the work grid in one Kind, filled from a fixture
// table, and a data-aware grid over a fixture source: screenshots for tests.

#include "controls/dbgrid.h"
#include "controls/workgrid.h"

#include <QWidget>
#include <memory>

namespace vyntest {

// A few rows of an estimate, made up.
class DemoSource : public vyn::TVqRecordSource {
public:
    int FieldCount() const override { return 4; }
    std::string FieldName(int f) const override;
    int64_t RecordCount() const override { return 200; }
    bool ReadRow(int64_t row, std::vector<std::string>& fields) override;
    int64_t CurrentRow() const override { return current_; }
    void GoToRow(int64_t row) override { current_ = row; }
    bool WriteField(int64_t, int, const std::string&) override { return false; }
    bool ReadOnly() const override { return true; }

private:
    int64_t current_ = 0;
};

class GridDemoForm : public QWidget {
public:
    // kind < 0: the data-aware grid alone.
    explicit GridDemoForm(int kind, QWidget* parent = nullptr);
    vyn::TVynGrid* Grid() const { return grid_; }
    vyn::TVQ_DBGrid* DBGrid() const { return dbGrid_; }

private:
    vyn::TVynGrid* grid_ = nullptr;
    vyn::TVQ_DBGrid* dbGrid_ = nullptr;
    DemoSource source_;
};

// Fills the data rows of a work grid by slot, the way panels do: the column
// of every slot is looked up afresh.
void FillDemoRows(vyn::TVynGrid& grid);

} // namespace vyntest
