#pragma once
// Lists paged like the price lists, whose builders stand here:
// - RPTA07 수량 산출 목록: the project's take-off items (QCODE), one line each;
// - RPTS01 장비공식-매크로 목록: the system formula library (SYSCOM/FILE2F.DBF,
//   F and Z codes), one line per formula, in code or description order;
// - RPTS02 장비공식-매크로 내역: every formula with the lines of its text, each
//   formula from a page of its own whose heading row shows its fields;
// - RPTQ99 수량산출(조경): the landscaping quantities of QtyJ.dbf, a table the
//   project receives from outside; its columns are copied as the layout
//   names them.
// The entries follow the price lists' entry (pricelists.h): the report
// table goes into the Report folder of the project the report window works
// on, also for the formula lists.

#include <string>

#include "reports/pricelists/pricelists.h"

namespace vyn::rpt {

// RPTA07: every flagged column copied by name from QCODE; sort "C" code,
// "D" description order.
bool BuildRptA07(RptPageState& state);

// RPTS01 and RPTS02 over the open formula library (vyn::FormulaTable): sort
// "C" the code tag, "D" description order, another choice the library's
// order. The library is left on its order, record and filter. A visible
// column's field is copied whatever its print flag; RPTS02 copies the
// columns of specs 1 to n - 1 on every line and writes one text line into
// F_MEMO.
bool BuildRptS01(RptPageState& state);
bool BuildRptS02(RptPageState& state);

// RPTQ99: QtyJ.dbf of the project folder in F_CODE2, F_SEQ, F_LINE order;
// a record with F_SKIP not blank opens a new page. The table is only read.
bool BuildRptQ99(RptPageState& state);

// The page rules of these codes on a layout about to be painted: the
// formula lists' OUTLINE "3", RPTS01's text-only body, RPTS02's heading
// cells from the page's formula and its text lines over three columns,
// RPTQ99's general number text. Other codes are left alone.
void ApplyListReportOptions(RptPageLayout& layout);

bool RunRptA07(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const PriceListOptions& options = {});
bool RunRptS01(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const PriceListOptions& options = {});
bool RunRptS02(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const PriceListOptions& options = {});
bool RunRptQ99(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const PriceListOptions& options = {});

} // namespace vyn::rpt
