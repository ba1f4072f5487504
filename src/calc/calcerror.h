#pragma once
// The numbered errors of the calculation runs turned into their messages
// and records of the calculation error list.

#include <cstdint>
#include <string>
#include <vector>

#include "xbase/status.h"

namespace vyn {

namespace xbase {
class Table;
}
class TProjInfo;
class TVynTable;
namespace xbase {
class Table;
}

// Builds the message of the error number from the current rows of the
// class's detail and list tables and the text, and appends it (class, row
// code) to CalcErrorList. An unknown number is added as its number alone,
// so a fault never passes unnoticed. Always true.
bool ReportCalcError(TProjInfo& project, int codeClass, int errorNumber, const std::string& text);

// The error number of a row whose write was refused: reported where it
// happened (ReportRefusedWrite), so ReportCalcError adds nothing for it.
constexpr int kRefusedWrite = 39;
// The write of the current row of `t` was refused with `s` (a record lock
// not had, a full disk, an I/O error): an error of the run naming the row,
// the file that refused it and the engine's reason. The row's edit is
// dropped, so that no later move stores a figure of it.
void ReportRefusedWrite(xbase::Table& t, int codeClass, xbase::Status s);
// Commits the current row of `t`: true when stored; a refusal is reported
// as above (false): a caller may go on, the run has failed.
bool CommitCalcRow(xbase::Table& t, int codeClass);
bool CommitCalcRow(TVynTable& t, int codeClass);
// Rows refused so far (ReportRefusedWrite): a run compares the count before
// and after an item to learn whether any of its lines was not stored (the
// item then keeps what it held, as for a line whose amount did not fit).
uint64_t RefusedWrites();
// Why the work table could not be made or written (CalcWorkTableFault) as
// an error of the run, when not told already.
void AddWorkTableFault(int codeClass);
// A write of the run refused outside the rows ReportRefusedWrite tells (a
// row of the work table, a row that could not go): `fault`, naming the
// file and why, as an error of the run.
void AddStoreFault(const std::string& fault, int codeClass);
// The run's writes refused so far: ReportRefusedWrite's,
// AddWorkTableFault's and AddStoreFault's.
uint64_t StoreFaults();
// The end of an ordinary held run (TableHold) whose tables were written
// out: when it wrote (`wrote`, TableHold::Wrote) and one of its writes was
// refused since StoreFaults() was `before`, its error list ends with
// kRunLeftText (what it changed stands in part).
void AddRunLeft(bool wrote, uint64_t before, int codeClass);
// FreeCalcWorkTable, its failure an error of the run (AddWorkTableFault).
[[nodiscard]] bool FreeCalcWork(int codeClass);

// Error 38 for the current line of the class's detail table, or error 37
// for the current row of its list table, when a number put into that table
// since its NumberOverflows() was `before` did not fit its field (the field
// kept what it held): true when reported.
bool ReportLineOverflow(TProjInfo& project, int codeClass, uint64_t before);
bool ReportItemOverflow(TProjInfo& project, int codeClass, uint64_t before);
// The count to pass as `before`: the overflows of the class's detail or
// list table so far.
uint64_t LineOverflows(TProjInfo& project, int codeClass);
uint64_t ItemOverflows(TProjInfo& project, int codeClass);

// The errors that leave an item's amount unknown (a child not calculated,
// 12; an amount that did not fit, 37 and 38) reported so far: an item whose
// build-up raised one is not stored.
uint64_t ItemFailures();

// Whether an item's three totals and their sum, the item's amount that the
// bill reports print, fit the amount field of its list table (F_LA).
bool ItemTotalFits(const xbase::Table& list, double la, double ma, double eq);

// Puts an item's three totals into the current row of its list table `l`
// and answers true; when a part or their sum does not fit, error 37 is
// reported, the row's edit dropped (the item keeps what it held), the item
// marked not calculated (F_CALC "N", for the caller to post) and false.
bool PutItemTotals(TProjInfo& project, int codeClass, xbase::Table& l, double la, double ma,
                   double eq);

// For an item the walk did not compute because children of it could not be
// stored (`children`, codes padded to the code width): error 12 for each of
// its lines with such a child, or one naming the item when none is a line
// (a child its memo uses). The class's list table stands on the item.
void ReportFailedChildren(TProjInfo& project, int codeClass,
                          const std::vector<std::string>& children);

// A bill line (code padded to the code width, Seq as text) whose take-off
// code is not in QCODE: a record of class Q naming the line.
// The record a run stopped by the user leaves: the last code it finished.
void AddStopRecord(const std::string& lastCode, int codeClass);

void AddMissingTakeoffError(const std::string& codeKey, const std::string& seqText,
                            const std::string& takeoffCode);

} // namespace vyn
