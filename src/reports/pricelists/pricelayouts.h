#pragma once
// The delivered layouts of the price lists: labour prices (RPTA01),
// material prices (RPTA02), the material list with its price-book columns
// (RPTA03), expense prices (RPTA04) and the unit-price analyses, listed
// (RPTA05) and line by line (RPTA06).

#include <string>
#include <string_view>

namespace vyn::rpt {

// The delivered layout memo of a price-list code; "" for any other code.
std::string PriceListLayout(std::string_view code);

// Adds the six layouts to the delivered catalogue (AddDeliveredRptLayout).
void AddPriceListLayouts();

} // namespace vyn::rpt
