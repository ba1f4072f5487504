#pragma once
// Installs the price-database windows into the code panels' port: the
// material and labour databases, the bulk and applied-price updates, the
// facility-code call and the comparison sheet, each modal over the active
// window.

namespace vyn {

void InstallPriceDbWindows();

} // namespace vyn
