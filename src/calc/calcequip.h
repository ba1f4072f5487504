#pragma once
// The equipment-cost formulas: how the lines of an equipment-type item are
// priced from the project's equipment-cost basis (JUNG.DBF, reached as the
// Q... variables of "M"): the machine line's hourly quantity from its
// depreciation, maintenance and management rates, the operator's hourly
// wage, fuel and materials, the night and day-and-night surcharge lines and
// nested items, each cut to the basis decimals. The group letter of the
// item code chooses the period and work section.

#include <string>

namespace vyn {

class TProjInfo;

// Prices the current detail line of the class by its child. 0 done (also
// after error 54, reported here), 1 child item missing, 10 an exchange rate
// or unit conversion is 0, 12 child item not calculated, 20 the machine
// line's memo reported an error. The line stays current.
int CalcEquipmentFormula(TProjInfo& project, int codeClass, const std::string& childCode);

// The machine line's quantity and amount split into the whole and the
// management-rate share, for the equipment-cost report. Works on the
// current ECODE1 line; false for a line that is no machine line or on a
// memo or formula error.
bool EquipmentCostFormulas(TProjInfo& project, double& qtyTotal, double& qtyRest, double& amtTotal,
                           double& amtRest, double& kam);

} // namespace vyn
