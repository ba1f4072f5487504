#pragma once
// The take-off code panel without widgets: the calculated-values summary of
// F_QTYMEMO (split by calc/qtymemo.h, the one reader), the grid columns,
// the typing fixes and the commit of a cell, the renaming of take-off
// references, the restart record after a delete, and the port to the
// take-off code operations the panel's commands call.
//
// Texts are CP949 bytes; limits count bytes and never split a character.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/memorefs.h"
#include "core/projservices.h"
#include "resources/rescodes.h"

namespace vyn {

class TProjInfo;
class TVynTable;

// ---- named quantities ----

// "QTY=" + the quantity (trailing zeros dropped, no separators), then every
// line of F_QTYMEMO as SplitQtyMemo (calc/qtymemo.h) reads it, lines without
// ":" included, with ":" shown as "=", all joined by ",": QTY=12.5,A=3,B=4.5.
std::string QtySummary(double qty, std::string_view qtyMemo);

// ---- grid columns ----

enum class QCol : int { None = 0, Code = 1, Des = 2, Size = 3, Values = 4, Bigo = 5 };
inline constexpr int QColCount = 5;
struct QColumn {
    const char* caption;
    int width;
    const char* field; // "" for the summary
};
// Logical column 1..5; nullptr otherwise.
const QColumn* QColumnAt(int col);
// Bytes a typed cell takes: code 12, name, size and remark 40, summary 0.
size_t QColumnLimit(int col);

// ---- typing ----

// The editor's text after a change with the caret at byte `caret`: over-long
// text loses what was just typed; a code is upper-cased, and a code whose
// first letter is not "Q" shows the prefix warning and loses that letter.
EditFix FixQCodeText(int col, std::string_view typed, size_t caret);

// ---- commit ----

// Commits the typed text of a cell of the row at record recNo (0: a blank
// row). Every check runs before the record is touched; refusals show their
// message. A renamed code asks whether the references follow it.
CommitResult CommitQCodeField(TProjInfo& project, int col, uint32_t recNo, const std::string& text);

// The take-off references of the project after a rename: the detail lines'
// F_QCODE whose code part (before ".") is oldCode, and every take-off memo
// (QCODE F_MEMO) that mentions it. Each record is written whole or not at
// all; not ok when a write failed: the table, the refusal and what failed,
// for the run to tell.
CodeChangeResult RenameTakeOffRefs(TProjInfo& project, const std::string& oldCode,
                                   const std::string& newCode);

// ---- commands ----

// The record a window starts from after deleting `keys`: the first visible
// row (rows: record numbers and codes of the window, blank rows 0) whose code
// is not deleted; when every visible row is deleted, the record before the
// first key in the table (0: the top).
struct WindowRow {
    uint32_t recNo = 0;
    std::string code;
};
uint32_t DeleteRestartRecord(TVynTable& qcode, const std::vector<WindowRow>& rows, KeyList& keys);

// The take-off code operations the panel's commands call, filled at start-up
// (InstallTakeOffOps, quantity/gui/qcodewin.h); an unset one says the
// not-ready notice.
struct QCodeOps {
    // Deletes the selected codes; deleted: how many.
    std::function<bool(TProjInfo& project, const KeyList& keys, int& deleted)> deleteSelected;
    // Copies the keys of the source project into the target.
    std::function<bool(TProjInfo& source, const KeyList& keys, TProjInfo& target)> copySelected;
    // The bulk update dialog for the selection; true when it reports done.
    std::function<bool(TProjInfo& project, const KeyList& keys)> bulkUpdate;
    // The named-quantity picker for a code: the chosen line, false when
    // nothing was chosen.
    std::function<bool(TProjInfo& project, const std::string& code, std::string& chosen)>
        pickQuantity;
    // The child-code copy dialog for the codes (padded to 12): fetches the
    // take-off codes they refer to from another project; true when it ran.
    std::function<bool(TProjInfo& project, const KeyList& codes)> childCopy;
};
QCodeOps& TakeOffOps();

} // namespace vyn
