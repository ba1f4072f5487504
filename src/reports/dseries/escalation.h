#pragma once
// The price escalation RPTD08 ("물가연동제"): four stage projects with fixed
// roles (stage 1 the base unit price A, stage 2 the unit price B, stage 3
// the escalated unit price C, stage 4 the value E) side by side. Every
// item of the print scope and every detail line of it prints as a record
// of four rows, material "재료", labour "노무", expense "경비" and total
// "계", with the rate D and the sum F = B + E derived. The report has its
// own work tables (RptF1.DBF, RptF2.DBF in the work folder) and its own
// walk.

#include <array>
#include <string>

#include "reports/dseries/comparerun.h"

namespace vyn::xbase {
class Table;
}

namespace vyn::rpt {

class RecordRows;
class StageRecords;

// Empty when both are made, else what stood in the way (MakeRptWorkTable).
std::string CreateEscalationTempTables(const CompareRun& run);
// The lines of every stage, then the heads within PRINTSCOPE; false when
// cancelled. With `records` the tables get no tags: the records give their
// order (see FillRptTempTables), and the lines' table stays empty: each
// work line is the stage line the records name (WorkRecord::stage, recno).
bool FillEscalationTempTables(const CompareRun& run, StageRecords* records = nullptr);

bool BuildRptD08(CompareRun& run);
bool RunRptD08(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const CompareRunOptions& options = {});

// The unit prices P and amounts Q of one row kind by stage 1..4, and the
// rate preset by the line.
struct EscalationValues {
    std::array<double, 5> p{}, q{};
    double presetRate = 0;
};

// The preset rate of a line from the unit prices of stages 1 to 3: 100
// when they rise, 0 when stage 2 is the highest and stage 1 below stage 3,
// else (P3 / P1 x 100 - 100) cut to 2 decimals (0 when P1 is 0).
double EscalationPresetRate(const EscalationValues& v);

// What one section row shows.
struct EscalationRow {
    std::array<double, 5> p{}, q{};
    double rate = 0, f = 0, sum = 0;
};
// The values of a section row: amount mode when some stage has an amount
// without a unit price, unit-price mode otherwise; `amountsOnly` for item
// rows and lines whose child is no priced resource; `total` for the "계" row.
EscalationRow EscalationRowValues(const EscalationValues& v, bool amountsOnly, bool total);

// One section row appended to `rows` (source: the work table's item or
// line; itemRow: F_TYPE "M" and the item code; showRate: F11 filled).
void BuildRptD08Material(bool showRate, const xbase::Table& source, RecordRows& rows,
                         const CompareRun& run, const EscalationValues& v, bool itemRow);
void BuildRptD08Labour(bool showRate, const xbase::Table& source, RecordRows& rows,
                       const CompareRun& run, const EscalationValues& v, bool itemRow);
void BuildRptD08Expense(bool showRate, const xbase::Table& source, RecordRows& rows,
                        const CompareRun& run, const EscalationValues& v, bool itemRow);
void BuildRptD08Total(bool showRate, const xbase::Table& source, RecordRows& rows,
                      const CompareRun& run, const EscalationValues& v, bool itemRow);

} // namespace vyn::rpt
