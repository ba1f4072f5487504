#pragma once
// The tables of a BOR or BOW run and the grammar of their keys.
//
// PROJBOR.DBF / PROJBOW.DBF (project folder): BM_CODE the item, BM_CODE1 the
// resource key (15 wide) or work-item key (13 wide), BM_QTY; tag CODE on
// BM_CODE+BM_CODE1. BORFREE.DBF (work folder): the scratch rows of the item
// being processed: BFR_CODE "." + Seq right-aligned in 5 (or a name key a
// memo statement writes for its own later use), BFR_CODE1 the key,
// BFR_BIMOK the line's F_SOS ("*": kept but not summed), BFR_QTY; tag CODE
// on BFR_CODE. The structures are catalogue data (TableId::ProjBor,
// ProjBow, BorFree).

#include <string>
#include <string_view>
#include <vector>

#include "borbow/borrun.h"

namespace vyn {

// Text without its leading and trailing blanks (bytes up to the space), as
// Trim cuts them.
std::string_view Unblanked(std::string_view s);
// A resource key: trimmed code, kind letter, "=", part letter.
std::string BorKey(const std::string& code, char kind, char part);
// The supply letter of a material line by its F_TUNIT: "1" 사급 M, "2" 관급
// N, anything else 별산 O.
char BorSupplyLetter(std::string_view tunit);
// The keys a detail line's child code gives in its own parts: labour
// code+"L=L"; material with its first letter replaced by the supply letter,
// +"M=M"; equipment ("E...") and expense ("G..", two or more characters)
// three keys "L=L", "M=M", "E=E"; the lump sum "G" alone "GL=L", "GM=M",
// "GE=E". Any other code gives none.
std::vector<std::string> BorResourceKeys(const std::string& code, const std::string& tunit);
// The same keys written into keys (their memory reused); how many.
size_t BorResourceKeysInto(std::string_view code, std::string_view tunit, std::string (&keys)[3]);
// A work-item key: trimmed code and part letter.
std::string BowKey(const std::string& code, char part);
// BFR_CODE of the rows of a detail line: "." and the Seq right-aligned in 5.
std::string BorSeqKey(int seq);

// Creates BORFREE.DBF in the work folder and the result table of the run's
// mode (PROJBOR for a BOR run, PROJBOW for BOW) in the project folder, each
// deleted first and then opened exclusively on its order CODE, and then the
// dependency work table (CCIJ with its done field). The result table of the
// other mode is not touched. False, with a Korean message in the
// calculation error list, when a table cannot be made or opened. With
// resultIndexAtEnd the result table is made without its index, which
// FinishBorResultTable builds from its rows (as after DeferBorResultIndex).
bool CreateBorTables(BorRunContext& run, TProjInfo& project, const std::string& workFolder,
                     bool resultIndexAtEnd = false);
// Empties BORFREE.DBF before an item: every row of the last item is marked
// deleted (its key kept, so the index is not touched) and kept for reuse;
// every reader of the table passes over deleted rows. False when it cannot.
bool EmptyBorFreeTable(BorRunContext& run);
// Stands BORFREE on a fresh row to fill (a killed one reused, else a new
// one appended); the caller puts the fields and commits. False when none.
bool AppendBorFreeRow(BorRunContext& run);
// Commits the current row of a run table after `change` (the answer of a
// Delete, Recall or put before it; a put the row refuses is also answered
// at the Commit, see xbase::Table::PutString): true when stored. A refusal
// is an error of the run naming the file and why (the row's edit dropped),
// so the run fails and its result table is not put in place.
bool CommitBorRow(xbase::Table& d, xbase::Status change = xbase::Status::Ok);
// Drops run.namedRows (the rows they list are gone or deleted).
void ForgetBorNamedRows(BorRunContext& run);
// Removes the result table's index file for the rest of the run: rows are
// appended without index work. False when it cannot.
bool DeferBorResultIndex(BorRunContext& run);
// With the result index left to the end (DeferBorResultIndex or
// CreateBorTables' resultIndexAtEnd), on a machine with a core to spare (the
// engine's bulk thread count above 1): the result rows the sums give are
// appended, and the lump-sum list lines of a BOR run written, by a
// BorResultWriter of the run. True when one runs.
bool StartBorResultWriter(BorRunContext& run);
// Ends the result writer (every row appended) and builds the result table's
// index from its rows when it was left to the end (the engine's tag build, as
// a new table gets it). True when there is nothing to build; false when a
// row could not be appended or the index cannot be made.
bool FinishBorResultTable(BorRunContext& run);
// Keeps a row of one of the item's lines (code "." and the Seq) in
// run.lineRows, its fields as BORFREE stores them. False without the table.
bool AddBorLineRow(BorRunContext& run, const std::string& code, const std::string& code1,
                   const std::string& mark, double qty);
// The number a numeric field gives back once `value` is stored in it
// (rounded to its places; 0 when it does not fit).
double BorStoredNumber(const xbase::FieldInfo& field, double value);
// A number field `from` gave back (BorStoredNumber) as field `to` gives it
// back. For fields of one format, at most 7 places and below 1e6 it is the
// number itself (the double nearest its text reads back as that text).
double BorStoredAgain(const xbase::FieldInfo& from, const xbase::FieldInfo& to, double stored);
// Writes value into a numeric field's bytes (field.width of them at out)
// as the table would store it: false, the bytes as they were, when it does
// not fit.
bool BorPutNumber(const xbase::FieldInfo& field, double value, char* out);
// Whether the numeric field can hold value.
bool BorNumberFits(const xbase::FieldInfo& field, double value);
// Numbers of the run's tables that did not fit their fields so far (the
// tables' puts and numberOverflows): an item's pass that changes it has
// lost a quantity.
uint64_t BorNumberOverflows(const BorRunContext& run);
// Writes the last item's line rows to BORFREE.DBF and builds a deferred
// result index (FinishBorResultTable), then closes and frees the two tables
// of the run. False when that index could not be built or a table could
// not be written out (the file and why listed as an error of the run).
bool FreeBorTables(BorRunContext& run);

} // namespace vyn
