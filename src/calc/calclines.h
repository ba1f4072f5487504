#pragma once
// The detail-line calculators by the kind of the line's child: each works on
// the current line of the class's detail table, sets its unit prices
// (F_LA0, F_MA0, F_EQ0) and amounts (F_LA, F_MA, F_EQ) and adds the amounts
// to PartSums. A price already on the line (set by a line memo or an
// equipment formula) is kept; amounts are computed only while the line's
// amounts are 0. Products are formed in the order the comments write them,
// each cut with CutDecimals to CurPriceDec (prices) or through
// RoundCostParts / CutDecimals to CurAmountDec (amounts).
//
// Results: 0 success, 1 the child code does not exist, 10 a unit or
// currency conversion is 0 (the caller reports them).

#include <string>

namespace vyn {

class TProjInfo;

int CalcLabourLine(TProjInfo& project, int codeClass, const std::string& kindLetter);
int CalcMaterialLine(TProjInfo& project, int codeClass, const std::string& kindLetter);
int CalcExpenseLine(TProjInfo& project, int codeClass, const std::string& kindLetter);
int CalcEquipItemLine(TProjInfo& project, int codeClass);
int CalcNestedItemLine(TProjInfo& project, int codeClass);
// A line of the cost-summary sheet (JCODE1): F_CODE1 is a bill item
// ("A001") or a bill line ("A001.10").
int CalcSummaryLink(TProjInfo& project);

// Forgets the resource rows the lines found, their records and the fields
// read from them (the lines find and read them again by their codes).
void ForgetResourceRows();

// The actual operating time of an equipment line (its hours times its
// operating factor) brought to `decimals` places by the settings' option:
// OpDecimalRound adds half a unit of the last place, OpDecimalRoundUp a whole
// unit (even to an exact product), then the value is cut; any other option
// only cuts. The analysis sheets print what the amounts were computed with.
double ActualOperatingTime(double hours, int decimals, int option);

} // namespace vyn
