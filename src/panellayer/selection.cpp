/*
 * Maintains the set of marked row keys for a panel, either list items or detail lines, and does
 * the small calculations around inserting and dragging rows. Step sends a gesture to Range or
 * Toggle, Merge adds keys found elsewhere, and MarkOf answers from the same keys. The keys and the
 * table name are references to the caller's variables, so changes show there at once; the anchor
 * is held in the class. Range needs keys that sort as text in the order of the table's index.
 */
#include "panellayer/selection.h"

#include <cstdlib>

#include "core/vyntable.h"
#include "panellayer/rowwindow.h"
#include "platform/msgbox.h"

namespace vyn {

TDragInfo CopyInfo;
TDragInfo DragInfo;

namespace {

constexpr const char* kFile1 = "FILE1";
constexpr const char* kFile2 = "FILE2";

// A list key is the code padded to 12, a detail key has 5 more for the Seq (17), so length alone
// tells them apart.
bool IsDetailKey(const std::string& key) {
    return key.size() > RowCodeWidth;
}

void ShowSelectError(const char* text) {
    ShowMessage(MsgKind::Warning, text, "오류");
}

} // namespace

std::string SelectKey(const SelectRow& row) {
    if (row.source == kFile1) return DetailKey(row.code, row.seq);
    return PadCode(row.code);
}

bool TSelection::Step(SelectGesture gesture, const SelectRow& row, bool comparisonMode,
                      TVynTable& list, TVynTable& detail) {
    if (row.recNo == 0 || row.source.empty()) return false;
    if (comparisonMode) {
        keys_.items.clear();
        return false;
    }
    // Runs before the gesture test, so while nothing is selected the table name follows the
    // current row even without a gesture.
    if (keys_.items.empty()) table_ = row.source;
    if (gesture == SelectGesture::None) return false;
    if (row.source != table_) return true; // a row of the other kind refuses every gesture
    const bool detailRows = table_ == kFile1;
    const std::string key = SelectKey(row);
    if (gesture == SelectGesture::ShiftClick)
        Range(key, detailRows, detailRows ? detail : list);
    else
        Toggle(key);
    return true;
}

void TSelection::Toggle(const std::string& key) {
    if (ListContains(keys_, key))
        ListEdit(keys_, "DEL", key);
    else
        ListEdit(keys_, "ADD", key);
    // A single remaining key becomes the anchor, whichever it is: with A and B marked, unmarking A
    // makes B the start of the next range.
    if (keys_.items.size() == 1) anchor_ = keys_.items.front();
}

void TSelection::Range(const std::string& key, bool detailRows, TVynTable& table) {
    if (keys_.items.empty()) {
        ListEdit(keys_, "ADD", key);
        anchor_ = key;
        return;
    }
    // The range replaces earlier marks but anchor_ stays, so a further Shift+click spans from the
    // same row: with the anchor at Seq 30, a click on 10 marks 10 to 30 and a click on 50 then
    // marks 30 to 50.
    keys_.items.clear();
    const bool upward = key < anchor_;
    const std::string& low = upward ? key : anchor_;
    const std::string& high = upward ? anchor_ : key;
    // The walk moves the job's own table, so its record is remembered here and restored on both
    // ways out.
    const uint32_t was = table.RecNo();
    if (!table.Engine().Seek(low, false)) {
        ShowSelectError(detailRows && upward ? "선택 오류 입니다. 다시 선택십시오."
                                             : "선택 오류 입니다. 다시 선택하십시오.");
        if (was) table.Go(was);
        return;
    }
    for (; !table.Eof(); table.Skip(1)) {
        const std::string code = table.Data().GetString("F_CODE");
        const std::string k =
            detailRows ? DetailKey(code, int(table.Data().GetInteger("F_SEQ"))) : PadCode(code);
        // The Seq is right-aligned with blanks, so 9 sorts before 10 as text too. Stopping here is
        // right only while the table is in code order.
        if (k > high) break;
        ListEdit(keys_, "ADD", k);
    }
    if (was) table.Go(was);
}

bool TSelection::Merge(const std::vector<std::string>& keys) {
    if (!keys_.items.empty() && !keys.empty()) {
        const bool haveDetail = IsDetailKey(keys_.items.front());
        // Only the first key on each side is compared, so the caller has to hand in keys of one
        // kind.
        if (haveDetail != IsDetailKey(keys.front())) {
            ShowMessage(MsgKind::Warning,
                        haveDetail ? "내역데이타가 선택되어져 있습니다. 목록데이타를 선택할 수 "
                                     "없습니다."
                                   : "목록데이타가 선택되어져 있습니다. 내역데이타를 선택할 수 "
                                     "없습니다.");
            return false;
        }
    }
    // A selection begun by the merge takes its kind from the keys, so the
    // rows show their marks and the commands know the table.
    if (keys_.items.empty() && !keys.empty())
        table_ = IsDetailKey(keys.front()) ? "FILE1" : "FILE2";
    for (const std::string& k : keys)
        ListEdit(keys_, "ADD", k);
    return true;
}

std::optional<bool> TSelection::MarkOf(const SelectRow& row) {
    if (row.recNo == 0 || row.source.empty()) return false;
    if (!table_.empty() && row.source != table_) return std::nullopt;
    return !keys_.items.empty() && ListContains(keys_, SelectKey(row));
}

// ---- Seq ----

int HalfGapToEven(int gap) {
    // Gap 5 gives 2 (2.5 goes to the even 2), gap 7 gives 4 (3.5 goes to 4), and gap 1 gives 0,
    // which SuggestSeq takes as no room.
    const int whole = gap / 2;
    if (gap % 2 == 0) return whole;
    // k.5: to the even one of k and k + 1 (gaps are positive in use)
    return whole % 2 == 0 ? whole : whole + 1;
}

std::optional<int> SuggestSeq(std::optional<int> prev, std::optional<int> next) {
    constexpr int kStep = 10;
    if (!prev) {
        if (!next) return kStep;
        // Before the first line the gap counts from 0: a first Seq of 10 offers 5, a first Seq of
        // 1 offers nothing.
        const int s = HalfGapToEven(*next);
        return s > 0 ? std::optional<int>(s) : std::nullopt;
    }
    if (!next) return *prev + kStep;
    const int half = HalfGapToEven(*next - *prev);
    return half > 0 ? std::optional<int>(*prev + half) : std::nullopt;
}

// Moves the detail table and does not restore it, so a caller that needs its position must save
// it.
std::optional<int> SuggestSeqInTable(TVynTable& detail, const std::string& code,
                                     uint32_t lineRecNo) {
    const std::string item = PadCode(code);
    std::optional<int> prev, next;
    if (lineRecNo == 0) {
        detail.Engine().Seek(item, true);
    } else {
        detail.Go(lineRecNo);
        if (!detail.Eof()) prev = int(detail.Data().GetInteger("F_SEQ"));
        detail.Skip(1);
    }
    // A following line counts only if it belongs to the same item; otherwise next stays empty and
    // the offer is prev + 10, or 10 for an item without lines.
    if (!detail.Eof() && detail.Data().GetString("F_CODE") == item)
        next = int(detail.Data().GetInteger("F_SEQ"));
    std::optional<int> seq = SuggestSeq(prev, next);
    if (!seq) ShowMessage(MsgKind::Information, "Seq번호를 재배열하십시요.");
    return seq;
}

// ---- drag and drop ----

std::string GridRowsPayload(const std::string& sourceMark, int codeClass, int slot) {
    return sourceMark + "\n" + std::to_string(codeClass) + "\n" + std::to_string(slot);
}

bool DragStarts(int downX, int downY, int x, int y) {
    // Exactly 4 pixels is still a click: from 100, a move to 104 does nothing and 105 starts the
    // drag.
    return std::abs(x - downX) > 4 || std::abs(y - downY) > 4;
}

std::string DropQuadrant(int x, int y, int width, int height) {
    // compared doubled so that odd sizes keep their exact centre
    const bool left = 2 * x <= width;
    // With height 5, y = 2 gives 4 <= 5 and is top, y = 3 gives 6 and is bottom.
    const bool top = 2 * y <= height;
    return std::string(top ? "T" : "B") + (left ? "L" : "R");
}

} // namespace vyn
