#pragma once
// The overhead-rate data shipped in SYSCOM: the yearly rate table
// RATE2016.DBF read by the overhead-rate wizard, and JGRatio.ini with the
// statutory employment insurance rates offered by the cost summary builder's
// row editor. Both are written once, into a fresh SYSCOM folder, and only
// read afterwards.
//
// Rate table layout: list records (F_R_TYPE "1") name the choices of the
// lists F_CODE_COL "1" sector, "2" scale, "3" period, "4" kind (the kind of
// the safety management cost), "5" grade (F_GBR1: employment insurance);
// rate records (F_R_TYPE "2") carry in F_CODE the four chosen codes joined
// and the rates of that combination.

#include <string>

#include "core/catalog.h"

namespace vyn {

// Fields, the four tags and every record of the shipped table.
TableDef RateTable2016Definition();

// The text of the shipped JGRatio.ini (CP949, CR LF lines).
std::string StatutoryRateIniText();
// Writes folder/JGRatio.ini when no such file exists; true when it exists
// afterwards.
bool WriteStatutoryRateFile(const std::string& folder);

} // namespace vyn
