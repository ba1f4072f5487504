#pragma once
// Seq renumbering of an item's detail lines: a run of lines from a start
// line up to a range end gets new start, new start + step, ... and the Seq
// arguments of LA(, MA(, EQ(, TOT( and QTY( calls in the item's memos are
// rewritten to the new numbers.
//
// Refused before anything is written: a last number above 99,999, and a run
// that would reach the Seq of the item's line after the range (or fall to
// the line before it). The lines are renumbered in an order in which no two
// ever share a Seq. The headless part of the "Seq 재배열" dialog (its
// preparation, its field values and its five checks) lives here too.

#include <cstdint>
#include <string>
#include <vector>

namespace vyn {

class TProjInfo;

struct SeqPair {
    int oldSeq = 0;
    int newSeq = 0;
};
// Ascending old Seq.
using SeqMap = std::vector<SeqPair>;

// The argument text of one call: its start and length in the line.
struct SeqArgSpan {
    size_t start = 0;
    size_t length = 0;
};

// Rewrites the spans of one line (last to first); true when it changed.
bool RewriteSeqArgs(std::string& line, const std::vector<SeqArgSpan>& spans, const SeqMap& map);
// The memo with its Seq arguments rewritten (every line ending in CR LF),
// or "" when nothing changed.
std::string ParseMemoReferences(TProjInfo* project, int codeClass, const std::string& memo,
                                const SeqMap& map);

// Renumbers the item's lines from the detail table's current row up to
// rangeEnd. False after its message when refused or a write failed.
bool RenumberSeq(TProjInfo& project, int codeClass, const std::string& itemCode, int rangeStart,
                 int rangeEnd, int newStart, int step);
// The message of a run that would meet the Seq of a line outside its range.
std::string SeqOverlapText(int seq);

// ---- the dialog's headless part ----

struct TSeqSortState {
    TProjInfo* project = nullptr;
    std::string rowKind; // "FILE1" a detail line, "FILE2" a list item
    int codeClass = 0;
    int detailIndex = 0, listIndex = 0;
    std::string itemCode;
    uint32_t startRecord = 0;
    int minStart = 1;
    bool done = false;
    // The fields as the form shows them.
    int rangeStart = 0, rangeEnd = 99999, newStart = 1, step = 1;
};

// Prepares the dialog from the current row of the class's tables; false
// after "하위내역이 없습니다." when the item has no lines.
bool InitSeqSort(TSeqSortState& s, TProjInfo& project, int codeClass, const std::string& rowKind);
bool InitJibSeqSort(TSeqSortState& s, TProjInfo& project, int codeClass,
                    const std::string& rowKind);
// The field values and the start line; false (after "하위내역이 없습니다.")
// when the dialog closes at once.
bool SeqSortFormShow(TSeqSortState& s);
// The first failing check's message, "" when all pass.
std::string CheckSeqSortFields(const TSeqSortState& s, int rangeStart, int rangeEnd, int newStart,
                               int step);
// Runs the renumbering from the start line (the cost summary through its
// port); done := true whatever it answered, false when the port is not
// there (the notice is shown). Answers the renumbering's result.
bool RunSeqSort(TSeqSortState& s, int rangeStart, int rangeEnd, int newStart, int step);

} // namespace vyn
