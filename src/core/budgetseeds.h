#pragma once
// The construction budget statement's seed tables shipped in SYSCOM:
// RptB09If.dbf (the KOPEC form) and RptB11If.dbf (the KEPCO form). Each row
// is one budget line: Seq (10, 20, ...), level, whether it adds into the
// lines above (F_SUM true), name, protection (a sum line: its amount comes
// only from the lines below) and an applied code (empty as shipped).

#include "core/catalog.h"

namespace vyn {

// kopec: the RptB09If table; otherwise RptB11If.
TableDef BudgetSeedDefinition(bool kopec);

} // namespace vyn
