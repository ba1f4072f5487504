/*
 * Supplies made-up estimate rows to two sorts of grid and builds the form that shows one of them.
 * The same six items feed both: FillDemoRows copies them as texts into the work grid, while
 * DemoSource hands them out row by row, repeated, when the data-aware grid asks. The form's
 * constructor chooses by the sign of kind. For a work grid the Kind is set before the rows are
 * filled, since the filling finds its columns by slot.
 */
#include "griddemo.h"

#include <QVBoxLayout>

using namespace vyn;

namespace vyntest {

namespace {

struct DemoItem {
    const char* code;
    const char* name;
    const char* size;
    const char* unit;
    const char* qty;
    const char* price;
};

const DemoItem kItems[] = {
    {"A0101", "레미콘", "25-24-15", "M3", "12.5", "68,000"},
    {"A0102", "철근", "SD400 D13", "TON", "3.2", "850,000"},
    {"B0201", "보통인부", "", "인", "20", "141,096"},
    {"C0301", "거푸집", "합판 3회", "M2", "140", "21,500"},
    {"D0401", "시멘트 벽돌", "190x90x57", "매", "3,400", "82"},
    {"E0501", "방수몰탈", "액체방수 2종", "M2", "56", "9,870"},
};

} // namespace

std::string DemoSource::FieldName(int f) const {
    static const char* names[] = {"코드", "명칭", "규격", "단위"};
    return f >= 0 && f < 4 ? names[f] : "";
}

bool DemoSource::ReadRow(int64_t row, std::vector<std::string>& fields) {
    if (row < 0 || row >= RecordCount()) return false;
    // The six items repeat over the 200 records, and the row number keeps the codes distinct: row
    // 7 takes item 1 and reads "A0102-7".
    const DemoItem& it = kItems[row % std::size(kItems)];
    fields = {std::string(it.code) + "-" + std::to_string(row), it.name, it.size, it.unit};
    return true;
}

void FillDemoRows(TVynGrid& g) {
    auto put = [&](GridSlot slot, int row, const std::string& text) {
        // Slots that are off or lie beyond the last column are dropped, so the caller can offer
        // every text whatever the Kind.
        if (g.ColShown(slot) && g.ColIndex(slot) < g.ColCount())
            g.SetCellText(g.ColIndex(slot), row, text);
    };
    // Row 0 is the header, so row r takes item r - 1; the shorter of grid and table ends the loop.
    for (int r = 1; r < g.RowCount() && r <= int(std::size(kItems)); ++r) {
        const DemoItem& it = kItems[r - 1];
        put(gcCode, r, it.code);
        put(gcLvl, r, std::to_string(r));
        put(gcName, r, it.name);
        put(gcSize, r, it.size);
        put(gcUnit, r, it.unit);
        put(gcQty, r, it.qty);
        for (GridSlot p : {gcPrice, gcMa1, gcLa1, gcEq1, gcPrice1, gcMa, gcTotal, gcAmount})
            put(p, r, it.price);
        put(gcMaRate, r, "3.5");
        put(gcBigo, r, "비고");
    }
}

GridDemoForm::GridDemoForm(int kind, QWidget* parent) : QWidget(parent) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    // Only one of the two grid pointers is set; the other stays null, and so does its getter.
    if (kind >= 0) {
        grid_ = new TVynGrid(this);
        grid_->SetKind(kind);
        FillDemoRows(*grid_);
        lay->addWidget(grid_);
    } else {
        dbGrid_ = new TVQ_DBGrid(this);
        dbGrid_->SetOptions(ListDBGridOptions);
        dbGrid_->SetColumns({{0, QStringLiteral(u"코드"), 90},
                             {1, QStringLiteral(u"명칭"), 140},
                             {2, QStringLiteral(u"규격"), 120},
                             {3, QStringLiteral(u"단위"), 50}});
        dbGrid_->SetDataSource(&source_);
        lay->addWidget(dbGrid_);
    }
    resize(1000, 420);
}

} // namespace vyntest
