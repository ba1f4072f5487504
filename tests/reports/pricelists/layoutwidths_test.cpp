// Every delivered layout's number columns against the table fields they
// print: a column narrower than its field would refuse the report for a
// figure the project holds whole (RPTA03's 적용단가 printed F_MA1..3,
// N(16,3), in N(12,3)).

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

#include "borbow/summary/rptc01.h"
#include "core/catalog.h"
#include "core/utils.h"
#include "reports/bseries/bserieslayouts.h"
#include "reports/dseries/amountreports.h"
#include "reports/framework/rptcatalog.h"
#include "reports/framework/rptmemo.h"
#include "reports/pricelists/equipreports.h"
#include "reports/pricelists/periphlayouts.h"
#include "reports/pricelists/pricelayouts.h"

using namespace vyn;
using namespace vyn::rpt;

namespace {

// Digits before the point a number field holds (its sign takes one place
// of a negative figure alike in both, so it is left out).
int WholeDigits(int width, int decimals) {
    return width - (decimals > 0 ? decimals + 1 : 0);
}

struct Source {
    int whole = 0;
    std::string where;
};

// The widest number field of each name among the tables reports print: the
// project's code tables and the resource and work-item results.
std::map<std::string, Source> WidestSourceFields() {
    std::map<std::string, Source> out;
    auto take = [&](const TableDef& def) {
        for (const FieldDef& f : def.fields) {
            if (f.type != 'N') continue;
            Source& s = out[f.name];
            const int whole = WholeDigits(f.width, f.decimals);
            if (whole > s.whole) s = {whole, def.name + "." + f.name};
        }
    };
    for (int i = 0; i < ProjTableCount; ++i)
        if (const TableDef* d = ProjectTableDefinition(i)) take(*d);
    take(TableDefinition(TableId::ProjBor));
    take(TableDefinition(TableId::ProjBow));
    return out;
}

TEST(DeliveredLayouts, NoNumberColumnIsNarrowerThanTheFieldItPrints) {
    AddBillSeriesLayouts();
    AddPriceListLayouts();
    AddEquipReportLayouts();
    AddComparisonLayouts();
    AddBorSummaryLayouts();
    AddPeripheryLayouts();
    const std::map<std::string, Source> sources = WidestSourceFields();
    // Columns whose figure comes from a field of another name.
    const std::map<std::pair<std::string, std::string>, std::string> printed = {
        {{"RPTA03", "F_CSJY"}, "F_MA1"},
    };
    int checked = 0;
    std::string narrow;
    for (const auto& [code, memo] : DeliveredRptLayouts()) {
        if (code == kRptVerCode) continue;
        const int specs = GetRptFieldInt(1, GetRptInfoValue(memo, kFieldCount), 0);
        for (int n = 1; n <= specs; ++n) {
            std::array<std::string, kFSpecParts> p;
            SplitRptFields(GetRptInfoValue(memo, FSpecKey(n)), p);
            if (Trim(p[kFKind - 1]) != "D") continue; // text, memo
            const std::string field = Trim(p[kFField - 1]);
            const int width = GetRptFieldInt(1, p[kFFieldWidth - 1] + "|", 0);
            const int decimals = GetRptFieldInt(1, p[kFFieldDecimals - 1] + "|", 0);
            const auto alias = printed.find({code, field});
            const auto s = sources.find(alias == printed.end() ? field : alias->second);
            if (s == sources.end()) continue; // a figure the builder makes
            ++checked;
            if (WholeDigits(width, decimals) < s->second.whole)
                narrow += code + " F" + std::to_string(n) + " " + field + " N(" +
                          std::to_string(width) + "," + std::to_string(decimals) + ") < " +
                          s->second.where + "\n";
        }
    }
    EXPECT_GT(checked, 100);
    EXPECT_EQ(narrow, "");
}

} // namespace
