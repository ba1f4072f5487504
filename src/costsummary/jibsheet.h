#pragma once
// The cost summary sheet (총괄집계장) of a project as the tables hold it: the
// list table JCODE2 with the one root row "A" that receives the totals, the
// detail table JCODE1 whose lines all belong to "A". This header holds the
// sheet's rules without any window: the first rows, the normalisation before
// every calculation, the Seq a new line is offered, the calculation of the
// totals, deleting lines by key, and the Seq renumbering that rewrites the
// Seq references inside the formula lines' memos.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/projservices.h"
#include "xbase/status.h"

namespace vyn {

class TProjInfo;
class TVynTable;

inline constexpr int JibDetailTable = 10; // JCODE1
inline constexpr int JibListTable = 11;   // JCODE2
inline constexpr int JibClass = 7;        // code class J
inline constexpr int JibMaxSeq = 99999;
// The root code, padded to the code width.
std::string JibRootCode();

// Binds nothing; makes sure the sheet's first rows exist: the root row "A"
// (F_TF "T", the project's title when it is created) and, in an empty detail
// table, the line "A"/10. False when JCODE1.DBF or JCODE2.DBF is missing in
// the project folder. Both tables end on their CODE order.
// A row that cannot be written is said (the file and the reason) and the
// run answers false.
bool InitJibTables(TProjInfo& project);

// Commits the current row of `t`: true when stored; a refused write drops
// the row's edit and is said with the file and the reason (SayJibFault).
[[nodiscard]] bool PostJibRow(TVynTable& t);
// Drops the current row's edit of `t` and says `s` with the file that
// failed (TableFaultText). Always false.
bool SayJibFault(TVynTable& t, xbase::Status s);

// A line's child code names a bill item or bill line (first character one
// of "ABCD0123456789").
bool IsJibBillRef(const std::string& childCode);

// Deletes the lines under any head but "A", then walks the lines backwards:
// a bill reference whose level is above 0 and below the next line's heads a
// group and loses its child code; any other bill reference gets F_QCODE back
// when it differs. The detail table returns to the record it stood on.
// False when nothing remains (the caller skips its refresh) or when a line
// could not be written: `post` commits each changed line and says a refusal;
// the walk ends at the first.
bool NormaliseJibLines(TVynTable& detail, const std::function<bool(TVynTable&)>& post = PostJibRow);
// The sheet's normalisation command: NormaliseJibLines over the project's
// sheet lines, held for the run and written out once at its end. False as
// NormaliseJibLines, or when the write-out failed (said, naming the file).
bool NormaliseJibSheet(TProjInfo& project);

// The Seq offered to a new line: on a list row (lineSeq 0) 10 when the item
// has no lines (nextSeq 0), else half the first line's Seq; on a line the
// midpoint to the next line of the item, or Seq + 10 after the last. Halves
// round to even. 0 means the lines must be renumbered first.
int ProposeJibSeq(int lineSeq, int nextSeq);
inline constexpr const char* RenumberFirstText = "Seq번호를 재배열하십시요.";

// ---- Seq renumbering ----

using SeqPairs = std::vector<std::pair<int, int>>; // (old Seq, new Seq), ascending
// An argument span of one line: [begin, end) byte offsets.
struct ArgSpan {
    size_t begin = 0, end = 0;
};
// Rewrites the spans of one line in place from the last to the first; true
// when any item changed.
bool RemapSeqArgs(std::string& line, const std::vector<ArgSpan>& spans, const SeqPairs& pairs);
// The memo with the Seq arguments of LA(, MA(, EQ(, TOT( and QTY( remapped,
// every line right-trimmed and ended by CR LF; blank when nothing changed.
std::string RemapSeqRefsInMemo(const std::string& memo, const SeqPairs& pairs);

// Renumbers from the detail table's current row while the Seq is at most
// rangeEnd: newStart, then + step each. When the last number would pass
// 99999 nothing is written and the reason is shown (false). Formula lines
// ("F" alone) of the head get their memo references rewritten. All or
// nothing: when a write is refused, what was written is put back and the
// table and the reason are shown (false; RenumberNotUndoneText added when
// even that could not be written); a kill, a power cut or a failed sync
// before the run is written out has the next open find the sheet as it was
// (a failed sync is said, naming the file, and the sheet is taken back at
// once: false). pairsOut (optional) receives the pairs made.
bool RenumberJibSeq(TProjInfo& project, const std::string& headCode, int rangeStart, int rangeEnd,
                    int newStart, int step, SeqPairs* pairsOut = nullptr);
inline constexpr const char* RenumberOverflowText =
    "재배열한 Seq번호가 99999를 넘게 됩니다.\r시작 Seq번호나 간격을 줄이십시오.";
inline constexpr const char* RenumberNotUndoneText =
    "바뀐 Seq번호를 되돌리지 못했습니다. 계산식의 Seq번호를 확인하고 다시 재배열하십시오.";

// ---- deletion ----

// Asks " 삭제하시겠습니까?" and deletes the lines whose keys (code padded to
// 12, Seq right-aligned in 5) are found; count receives the number deleted.
// The lines are held for the run and written out once at its end. False when
// the user declines, or when a line could not be deleted or the write-out
// failed (said, naming the file).
bool DeleteJibRows(TProjInfo& project, const KeyList& keys, bool showProgress, int& count);

// ---- calculation ----

struct JibTotals {
    bool built = false; // the build-up ran; the root row holds the totals
    double la = 0, ma = 0, eq = 0;
    int errors = 0;
};
// Normalises, builds up the root "A" (class 7, summary mode) and writes the
// three totals into the root row. Errors stay in the calculation error list.
JibTotals CalcJibTotals(TProjInfo& project);
// The ending of a run: "계산이  완료되었습니다." (only when `announce`: a
// calculation the user did not ask for ends silently) or the error file
// CALCERR.TXT in the work folder and the error list "금액계산"; the
// evaluator's variables are cleared either way.
void ReportJibCalculation(const JibTotals& totals, bool announce = true);
// CalcJibTotals, then its ending.
JibTotals RunJibCalculation(TProjInfo& project);
inline constexpr const char* CalcDoneText = "계산이  완료되었습니다.";

// ---- line defaults and child codes ----

// After the child code changed its first character (new code not blank):
// a code not beginning with "F" gets F_TUNIT "T", F_QMOD 1, F_FORM " ",
// F_TMOD, F_TQTY, F_QVAL 100 (posted). The detail table stands on the line.
// False when the line could not be written (said).
[[nodiscard]] bool SetJibLineDefaults(TProjInfo& project, const std::string& previousCode,
                                      const std::string& newCode);

// The child codes the sheet accepts: blank, bill codes ("ABCD0-9", "U") and
// formula codes ("F", "F…").
bool JibChildCodeAccepted(const std::string& code);
inline constexpr const char* BillCodeOnlyText = "내역서 코드만 입력할 수 있습니다.";

// Writes an accepted child code into the current detail line (the detail
// table stands on it): a bill item or bill line found copies its name, size,
// unit and amounts; not found keeps the code with the "T" defaults; a formula
// code changes only the code; blank clears the line. oldCode is the code
// before the edit. False when the line cannot be written (said).
bool WriteJibChildCode(TProjInfo& project, const std::string& code, const std::string& oldCode);

// A bill key picked in the auxiliary window (longer than 12: a bill line
// key, else a bill item code) written into the current detail line with the
// quantity 1 and unit "식". False when the key is not in the bill or the
// line cannot be written (said).
bool WritePickedBillCode(TProjInfo& project, const std::string& key);

} // namespace vyn
