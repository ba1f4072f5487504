#pragma once
// The delivered layouts of the take-off list (RPTA07), the formula library
// lists (RPTS01, RPTS02), the landscaping quantities (RPTQ99) and the
// construction budget statements (RPTB09, RPTB11).

#include <string>
#include <string_view>

namespace vyn::rpt {

// The delivered layout memo of one of those codes; "" for any other code.
std::string PeripheryLayout(std::string_view code);

// Adds the six layouts to the delivered catalogue (AddDeliveredRptLayout).
void AddPeripheryLayouts();

} // namespace vyn::rpt
