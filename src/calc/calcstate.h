#pragma once
// The state every calculation run shares (the amount runs, the take-off run,
// the aggregations, the cost summary and the memo editors) and the small
// library they use: beginning a calculation, the equipment-cost basis
// variables, the field variables of the row being calculated and their
// writing back, decimals, exchange rates, sums of preceding lines, take-off
// quantities and the distribution of rounding differences over the three
// cost parts.

#include <string>
#include <string_view>

#include "calc/calcvars.h"
#include "core/runflags.h"
#include "xbase/status.h"

namespace vyn {

class TProjInfo;
class TableHold;

// Project of the current calculation (set by BeginCalc).
extern TProjInfo* CalcProject;
// BorRunning and BowRunning (core/runflags.h), set by the resource and
// work-type aggregation runs, choose the progress header.
// Classes taking part in a whole-project amount run.
extern bool CalcBill;
extern bool CalcUnitPrice;
extern bool CalcEquipment;
// "수량산출서로 부터 자동갱신" of the run options.
extern bool QtyAutoUpdate;
// Decimals in effect for the code being built up.
extern int CurPriceDec;
extern int CurAmountDec;
extern int CurListDec;
// Running totals of the code being built up.
struct CostParts {
    double LA = 0;
    double MA = 0;
    double EQ = 0;
};
extern CostParts PartSums;
// Last numbers given by the item numbering.
extern int ItemNoCounter;
extern int BasisNoCounter;
extern int EquipNoCounter;

// Starts a calculation on the project: clears the state, registers function
// set 1 in the shared evaluator, empties "G", "M" and the error list (closing
// its window) and loads the project's global variables.
void BeginCalc(TProjInfo& project);

// Just after a calculation holds the project's tables: a calculation writes
// memos only into the take-off rows (their results), so every other table
// the hold took alone is told its run moves no memo (TableHold::WritesNoMemo)
// and keeps no found images of its records.
void CalcHoldWritesNoMemo(TableHold& hold, TProjInfo& project);

// Whether the settings tables a calculation reads can be had, checked after
// BeginCalc and before anything is calculated: SANVAR.DBF (when the project
// folder holds one) was read whole, and JUNG.DBF (made when missing) opens.
// Otherwise "<table> 화일을 열 수 없어 계산을 중단합니다." and the folder are
// shown (an error message) and the answer is false: the run stops.
bool CalcSettingsReady(TProjInfo& project);

// Appends the equipment-cost basis variables of the project's JUNG.DBF to
// "M" (QUS2WON ... QDECMA; texts wrapped in double quotes), creating and
// upgrading the table first. False when it cannot be read.
bool LoadJungVariables(TProjInfo& project);

// Sets the evaluator's field variables from the current row of "FILE1" (the
// class's detail table), "FILE2" (its list table) or "QCODE".
void LoadCodeFieldVariables(TProjInfo& project, const std::string& tableName, int codeClass);
// Writes the evaluator's field variables back into the current row of that
// table (one edit, posted at the end unless `post` is false: the caller
// then posts it). amountMode 2 leaves F_MA, F_LA and F_EQ alone.
enum class MemoStore {
    Stored,
    // A number did not fit its field, or an item's parts add up to more
    // than its amount field holds: a take-off or list row keeps all it held
    // (its edit dropped when posted here), a line the field alone. Nothing
    // is reported: the caller names the row (ReportMemoTooWide).
    TooWide,
    NotWritten, // the row or its memo could not be written
};
// NotWritten leaves the engine's answer in `why` when given (for
// ReportRefusedWrite, which names the file and the reason).
MemoStore StoreMemoResults(TProjInfo& project, const std::string& tableName, int codeClass,
                           int amountMode, bool post = true, xbase::Status* why = nullptr);
// The error of a row StoreMemoResults answered TooWide for: 37 for an
// item, 38 for a line, a take-off named with its quantity.
void ReportMemoTooWide(TProjInfo& project, const std::string& tableName, int codeClass);

// Unit-price, amount and list decimals of a code: 0 for a bill item unless
// the project keeps decimals (Status "N"), else the project's.
void GetAmountDecimals(const TProjInfo& project, const std::string& code, int& priceDec,
                       int& amountDec, int& listDec);

// The exchange-rate variable of a unit text's currency: the unit before any
// "/", trimmed; "$" or "＄" gives US2WON, "YEN" or "￥" YEN2WON (QUS2WON and
// QYEN2WON for the equipment-cost basis), "SDR" and "DM" SDR2WON and DM2WON.
// Empty for a unit that is no currency.
std::string CurrencyRateVariable(std::string_view unitText, bool equipmentBasis);

// Exchange rate of the unit text's currency ("$/TON" ...): 1.0 for a unit
// that is no currency; otherwise the evaluator's value of QUS2WON /
// US2WON ... by kind ("J" the equipment-cost basis names). An undefined
// variable is reported in the error list. False only when evaluating raised.
bool CurrencyVariable(double& rate, const std::string& unitText, const std::string& kind);

// Sums of F_MA, F_LA or F_EQ over the lines of the same code before the
// current detail line with fromSeq <= Seq <= toSeq (excludeMode -1 skips
// lines marked "*"); the record position is restored.
double SumPartMA(TProjInfo& project, int codeClass, int fromSeq, int excludeMode, int toSeq);
double SumPartLA(TProjInfo& project, int codeClass, int fromSeq, int excludeMode, int toSeq);
double SumPartEQ(TProjInfo& project, int codeClass, int fromSeq, int excludeMode, int toSeq);

// Quantity of a take-off code ("Q001") or of a named quantity of it
// ("Q001.QTYA", read from F_QTYMEMO). False when the code does not exist;
// value unchanged when the name is not listed.
bool GetTakeoffQuantity(TProjInfo& project, const std::string& reference, double& value);

// Cuts the three parts to `decimals`; when the project asks for it (TotAdj
// "Y") the units the cut total has more than the cut parts go one each to
// the parts with the largest remainders. Always true.
bool RoundCostParts(const TProjInfo& project, double& part1, double& part2, double& part3,
                    double total, int decimals);

int MaxOfThree(int a, int b, int c);

} // namespace vyn
