#pragma once
// Copy, paste and drop of rows onto a bill tree panel or a project button.
//
// The panels fill the copy source (DragInfo, or CopyInfo for the Copy
// command) and the copy target (DropInfo) and call DropCopyRows, which
// chooses by the kinds of source and target rows:
//   detail lines  -> detail lines of the target item (copy, or move inside
//                    one project);
//   list items    -> lines naming the items (dropped on a line), or the items
//                    themselves copied into another project;
//   price codes   -> lines with the code as child.
// New lines take D + 10, D + 20 ... after the drop line D; the item's
// following lines move to D + 10n + 10, D + 10n + 20 ...
//
// Safety (the tables have no transactions): every refusal is decided before
// the first write; following lines are renumbered, in an order in which no
// two lines of an item ever share a Seq, before new lines are added; a moved
// line is rewritten in one record write. A failed write stops the run with a
// message naming the rows written and the key, and the operation answers
// false. The controls and the progress window come back on every way out.

#include <string>
#include <vector>

#include "boq/naerows.h"
#include "core/projservices.h"
#include "panellayer/selection.h"

namespace vyn {

class TProjInfo;
class TVynGrid;

struct TDropInfo {
    TProjInfo* Proj = nullptr;
    const std::vector<AList>* List = nullptr; // the target panel's row buffer; null for a button
    std::string TableName;                    // "FILE1" a detail line, "FILE2" otherwise
    TVynGrid* Grid = nullptr;
    int nClass = 0;
};

// The target (the sources, CopyInfo and DragInfo, are in panellayer/selection.h).
extern TDropInfo DropInfo;

// The Seq ceiling of detail lines.
inline constexpr int SeqMax = 99999;
// The refusal when numbers would pass it.
extern const char* const SeqCeilingText;

// Dispatches DragInfo onto DropInfo's row `row`; on true "총 n개 복사되었습니다.".
bool DropCopyRows(int col, int row, bool fromPanel);
// What a copy answers: not copied (said, or nothing to copy); copied; or
// copied, but an index file failed after the tables were written (said so
// by its run, with kIndexAgainText): no "done" of the caller's own.
enum class Copied { No, Yes, IndexAgain };
Copied CopyAsDetailLines(int row, int& count);
Copied InsertItemsAsLines(int row, int& count);
Copied CopyListItemsToProject(int& count, bool fromPanel);
Copied CopyResourceCodes(int row, int resourceClass, int& count);
// The restart point := the buffer's first data row (nothing for a null buffer).
void RememberFirstRow(const std::vector<AList>* rows);

// The main window's project-button drop: DropInfo := the project, no rows,
// the drag's kind and class; then DropCopyRows(1, 1, false).
void DropRowsOnProject(TProjInfo& target, const std::string& sourceMark, int codeClass);

// One change of a detail line's key.
struct SeqChange {
    uint32_t recNo = 0;
    std::string fromCode; // as stored (padded)
    int fromSeq = 0;
    std::string toCode;
    int toSeq = 0;
};
class TEngineRun;
// Writes the changes one record each, in an order that never gives two
// lines of one code the same Seq (a closed chain goes through a free Seq of
// its code). False when a write fails (the run says where).
bool ApplySeqChanges(TVynTable& detail, std::vector<SeqChange> changes, TEngineRun& run);

} // namespace vyn
