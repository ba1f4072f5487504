#pragma once
// The bill tree panel's selection: the keys of the marked rows (list items or
// detail lines, never both), the anchor of a range and the gestures that
// change them; the Seq a new detail line is offered; the drop quadrant and the
// drag threshold of the grid. Headless: the panel hands in the row under the
// cursor and the job's tables and repaints from the keys afterwards.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/projservices.h"

namespace vyn {

class TVynTable;

enum class SelectGesture { None, ShiftClick, CtrlClick, Space, ShiftDown, ShiftUp };

// The part of a grid row the selection needs.
struct SelectRow {
    std::string source; // "FILE2", "FILE1" or "" (no data)
    std::string code;
    int seq = 0;
    uint32_t recNo = 0;
};

// The key of a row: a list item's code padded to 12; a detail line's code
// padded to 12 and its Seq right-aligned in 5.
std::string SelectKey(const SelectRow& row);

class TSelection {
public:
    // keys: the panel's TSelectList; table: its SelectTable.
    TSelection(KeyList& keys, std::string& table) : keys_(keys), table_(table) {}

    // One selection step on `row` (the grid's current row). Answers true when
    // the gesture was handed to the row walk (the caller fires its mode
    // change then). Comparison mode only empties the selection. `list` and
    // `detail` are the job's list and detail tables in their code order.
    bool Step(SelectGesture gesture, const SelectRow& row, bool comparisonMode, TVynTable& list,
              TVynTable& detail);

    // Adds found keys; refuses (with the warning) keys of the other kind. An
    // empty selection takes the table of the keys' kind.
    bool Merge(const std::vector<std::string>& keys);

    // Empties the selection (the anchor stays, as the next step resets it).
    void Clear() { keys_.items.clear(); }

    // Whether a row of the window shows a mark: rows of the other table keep
    // theirs (answers nullopt), the others mirror the keys.
    std::optional<bool> MarkOf(const SelectRow& row);

    const std::string& Anchor() const { return anchor_; }
    void SetAnchor(std::string key) { anchor_ = std::move(key); }
    const KeyList& Keys() const { return keys_; }
    const std::string& Table() const { return table_; }

private:
    void Toggle(const std::string& key);
    void Range(const std::string& key, bool detailKeys, TVynTable& table);

    KeyList& keys_;
    std::string& table_;
    std::string anchor_;
};

// ---- Seq of a new detail line ----

// Half of a gap rounded to the nearest integer, halves to the even neighbour.
int HalfGapToEven(int gap);
// The Seq offered between two lines: prev the line the row opens after
// (nullopt: before the first line), next the following line of the same item
// (nullopt: none). Nullopt when the half-gap rounds to 0.
std::optional<int> SuggestSeq(std::optional<int> prev, std::optional<int> next);
// The same read from the detail table (code order): after the line at record
// `lineRecNo`, or before the item's first line when it is 0. A refusal says
// "Seq번호를 재배열하십시요.".
std::optional<int> SuggestSeqInTable(TVynTable& detail, const std::string& code,
                                     uint32_t lineRecNo);

// ---- drag and drop ----

class TProjInfo;
class TVynGrid;

// The shared drag record: the source of a drag or of the Copy command.
struct TDragInfo {
    TProjInfo* Proj = nullptr;
    KeyList* SelectList = nullptr; // the source panel's own selection
    std::string TableName;         // "FILE1", "FILE2", "MCODE", "LCODE", "GCODE", "QCODE" or ""
    TVynGrid* Grid = nullptr;
    int nClass = 0;
};
// The Copy command's source, the drag (Ctrl+C, drag start) source.
extern TDragInfo CopyInfo;
extern TDragInfo DragInfo;

// The drag types of this process, known by type and never by a widget's
// name. Grid rows: the main window's project buttons accept the same type
// string and payload (source mark, class and project slot, one a line).
inline constexpr const char* BoqMimeGridRows = "application/x-vyn-grid-rows";
// A project button of the main window (its slot number).
inline constexpr const char* BoqMimeProjectButton = "application/x-vyn-project-button";
std::string GridRowsPayload(const std::string& sourceMark, int codeClass, int slot);

// A press-and-move starts a drag only beyond 4 pixels in either direction.
bool DragStarts(int downX, int downY, int x, int y);
// "TL", "TR", "BL" or "BR": where a point lies against the centre lines of a
// width × height client area; points on a centre line count left or top.
std::string DropQuadrant(int x, int y, int width, int height);

} // namespace vyn
