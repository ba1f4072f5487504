/*
 * Carries one find from start to close: it filters or scans the searched table, gathers the hits
 * as copied rows or record numbers, and turns the user's choice into keys. Both ways to start go
 * through Begin, which notes the record the table stands on, because the passes that follow move
 * that table's cursor. Close then clears the filter and, unless Choose has run, goes back to the
 * noted record. The marks work apart from the table, on plain numbers that are grid rows or record
 * numbers.
 */
#include "panellayer/filterform.h"

#include "core/numfmt.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "panellayer/findexpr.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"

#include <algorithm>
#include <unordered_set>

namespace vyn {

namespace {

// Field numbers of the columns a layout shows (-1 where the table lacks one).
struct LayoutFields {
    // In the order of FoundRow's cells: code first and, in the detail layout, Seq second.
    // AppendMemoRows reads listed rows back by these positions.
    std::vector<int> cells;
    int code = -1, seq = -1, memo = -1, des = -1, size = -1, unit = -1, bigo = -1;
};

LayoutFields FieldsOf(xbase::Table& t, FoundLayout layout) {
    LayoutFields f;
    f.code = t.FieldIndex("F_CODE");
    f.seq = t.FieldIndex("F_SEQ");
    f.memo = t.FieldIndex("F_MEMO");
    f.des = t.FieldIndex("F_DES");
    f.size = t.FieldIndex("F_SIZE");
    f.unit = t.FieldIndex("F_QUNIT");
    f.bigo = t.FieldIndex("F_BIGO");
    if (layout == FoundLayout::Detail)
        f.cells = {f.code, f.seq, t.FieldIndex("F_SOS"), t.FieldIndex("F_CODE1"), f.des,
                   f.size, f.unit};
    else
        f.cells = {f.code, f.des, f.size, f.unit};
    return f;
}

std::string SeqText(xbase::Table& t, int field) {
    return field < 0 ? std::string() : std::to_string(t.GetInteger(field));
}

FoundRow RowOf(xbase::Table& t, FoundLayout layout, const LayoutFields& f) {
    FoundRow row;
    row.recno = t.RecNo();
    row.cells.reserve(f.cells.size());
    for (size_t i = 0; i < f.cells.size(); ++i) {
        const int field = f.cells[i];
        if (layout == FoundLayout::Detail && i == 1)
            row.cells.push_back(SeqText(t, field));
        else
            row.cells.push_back(field < 0 ? std::string() : t.GetString(field));
    }
    return row;
}

// The identity of a listed row: code (and Seq) trimmed and upper-cased.
std::string RowIdentity(const std::string& code, const std::string& seq) {
    // The \x01 keeps code A1 with Seq 2 apart from code A with Seq 12; joined directly, both would
    // read A12.
    return UpperAscii(Trim(code)) + '\x01' + Trim(seq);
}

// Blanks removed and ASCII letters upper-cased, into out.
void Squeeze(std::string_view in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        // A double-byte character is copied whole: its second byte can fall in the range a to z,
        // and upper-casing that would make another character.
        if (IsLeadByte(c) && i + 1 < in.size()) {
            out += c;
            out += in[++i];
        } else if (c != ' ') {
            out += (c >= 'a' && c <= 'z') ? char(c - 32) : c;
        }
    }
}

bool Contains(std::string_view whole, std::string_view part) {
    return !part.empty() && whole.find(part) != std::string_view::npos;
}

} // namespace

int CopyFoundRows(TVynTable& table, FoundLayout layout, std::vector<FoundRow>& rows) {
    xbase::Table& t = table.Data();
    const LayoutFields f = FieldsOf(t, layout);
    int n = 0;
    for (table.GoTop(); !table.Eof(); table.Skip()) {
        rows.push_back(RowOf(t, layout, f));
        ++n;
    }
    return n;
}

// Upper-cases the memo but not `text`, which must come in upper case for its letters to match.
int AppendMemoRows(TVynTable& table, FoundLayout layout, std::string_view text,
                   std::vector<FoundRow>& rows) {
    xbase::Table& t = table.Data();
    const LayoutFields f = FieldsOf(t, layout);
    if (f.memo < 0) return 0;
    const bool detail = layout == FoundLayout::Detail;
    std::unordered_set<std::string> listed;
    for (const FoundRow& r : rows)
        listed.insert(RowIdentity(r.cells[0], detail ? r.cells[1] : std::string()));
    int n = 0;
    std::string memo;
    for (table.GoTop(); !table.Eof(); table.Skip()) {
        if (t.MemoBlock(f.memo) == 0) continue;
        memo.clear();
        if (!xbase::Done(t.ReadMemo(f.memo, memo))) continue;
        if (!Contains(UpperAscii(Trim(memo)), text)) continue;
        const std::string id =
            RowIdentity(f.code < 0 ? "" : t.GetString(f.code), detail ? SeqText(t, f.seq) : "");
        // The insert both tests and records the identity, so memo hits do not repeat each other
        // either. With code a1 listed, a record with A1 adds nothing.
        if (!listed.insert(id).second) continue;
        rows.push_back(RowOf(t, layout, f));
        ++n;
    }
    return n;
}

int ScanTextRows(TVynTable& table, FoundLayout layout, const TextScanFields& fields,
                 std::string_view text, std::vector<FoundRow>& rows) {
    xbase::Table& t = table.Data();
    const LayoutFields f = FieldsOf(t, layout);
    std::string wanted;
    // With both sides squeezed, the text "ab c" becomes ABC and is found in "XAB CD", which
    // becomes XABCD. A text of blanks alone ends below, before the table moves.
    Squeeze(text, wanted);
    if (wanted.empty()) return 0;
    std::vector<int> tested;
    if (fields.des) tested.push_back(f.des);
    if (fields.size) tested.push_back(f.size);
    if (fields.unit) tested.push_back(f.unit);
    if (fields.bigo) tested.push_back(f.bigo);
    const bool memo = fields.memo && f.memo >= 0;
    int n = 0;
    std::string value, memoText;
    for (table.GoTop(); !table.Eof(); table.Skip()) {
        bool hit = false;
        for (int field : tested) {
            if (field < 0) continue;
            Squeeze(t.Raw(field), value);
            if (Contains(value, wanted)) {
                hit = true;
                break;
            }
        }
        // The memo needs a read of its own, so it is tried after the fields and just for records
        // they did not match. A failed read counts as no hit.
        if (!hit && memo && t.MemoBlock(f.memo) != 0) {
            memoText.clear();
            if (xbase::Done(t.ReadMemo(f.memo, memoText))) {
                Squeeze(memoText, value);
                hit = Contains(value, wanted);
            }
        }
        if (!hit) continue;
        rows.push_back(RowOf(t, layout, f));
        ++n;
    }
    return n;
}

// Works on the current record. In the detail layout, code A1 with Seq 7 gives A1, ten blanks, four
// more blanks and 7: 17 characters in all.
std::string FoundKey(TVynTable& table, FoundLayout layout) {
    xbase::Table& t = table.Data();
    const std::string code = t.GetString("F_CODE");
    if (layout != FoundLayout::Detail) return code;
    return PadRight(Variant(TrimRight(code)), 12) +
           PadLeft(Variant(std::to_string(t.GetInteger("F_SEQ"))), 5);
}

// ---------------------------------------------------------------- marks

void TFindMarks::Reset(bool dataAware, std::vector<uint32_t> matched) {
    dataAware_ = dataAware;
    matched_ = std::move(matched);
    std::sort(matched_.begin(), matched_.end());
    entries_.clear();
    anchor_ = -1;
}

bool TFindMarks::Matched(int64_t id) const {
    return id >= 0 && std::binary_search(matched_.begin(), matched_.end(), uint32_t(id));
}

bool TFindMarks::Marked(int64_t id) const {
    return std::find(entries_.begin(), entries_.end(), id) != entries_.end();
}

bool TFindMarks::Toggle(int64_t id) {
    if (dataAware_ && !Matched(id)) return false;
    if (auto it = std::find(entries_.begin(), entries_.end(), id); it != entries_.end()) {
        entries_.erase(it);
    } else if (dataAware_) {
        // Data-aware marks stay in ascending record order; the other grids keep click order, so
        // their front entry is the oldest mark.
        entries_.insert(std::lower_bound(entries_.begin(), entries_.end(), id), id);
    } else {
        entries_.push_back(id);
    }
    // A lone mark becomes the anchor, also when an unmark left it over: with 3 and 8 marked,
    // unmarking 3 moves the anchor to 8.
    if (entries_.size() == 1) anchor_ = entries_.front();
    return true;
}

void TFindMarks::ShiftClick(int64_t clicked) {
    if (entries_.empty()) {
        Toggle(clicked);
        return;
    }
    const int64_t from =
        dataAware_ ? (anchor_ >= 0 ? anchor_ : entries_.front()) : entries_.front();
    const int64_t anchor = anchor_;
    entries_.clear();
    const int64_t step = clicked >= from ? 1 : -1;
    // Both ends are included, and an equal start and click run once. The list was emptied before,
    // so Toggle can only add here. In a string grid with row 4 marked, shift on 2 gives 4, 3, 2;
    // shift on 6 then gives 4, 5, 6, as 4 is still in front.
    for (int64_t id = from;; id += step) {
        if (!dataAware_ || Matched(id)) Toggle(id);
        if (id == clicked) break;
    }
    if (dataAware_) anchor_ = anchor >= 0 ? anchor : from;
}

bool TFindMarks::Escape() {
    if (entries_.empty()) return true;
    entries_.clear();
    return false;
}

// ---------------------------------------------------------------- search

TFindSearch::TFindSearch() : kind_(&FindKindOf("")) {}

TFindSearch::~TFindSearch() {
    Close();
}

const FindKind& TFindSearch::Kind() const {
    return *kind_;
}

const char* TFindSearch::Caption() const {
    return kind_->resultCaption;
}

void TFindSearch::Begin(TProjInfo* project, std::string_view kind) {
    project_ = project;
    kind_ = &FindKindOf(kind);
    table_ = FindKindTable(*kind_, project);
    if (table_ && !table_->Active()) table_ = nullptr;
    layout_ = kind_->group == FindGroup::Detail ? FoundLayout::Detail : FoundLayout::List;
    rows_.clear();
    matched_.clear();
    chosen_ = false;
    closed_ = false;
    started_ = table_ != nullptr;
    startRecNo_ = table_ ? table_->RecNo() : 0;
}

// Returns false in all cases so callers can return it directly. The cursor is left to Close.
bool TFindSearch::Fail() {
    ShowMessage(MsgKind::Warning, "조건에 맞는 데이타가 없습니다.");
    if (table_) table_->Engine().ClearFilter();
    return false;
}

bool TFindSearch::SetFindFilter(TProjInfo* project, std::string_view kind,
                                const std::string& filter, const std::string& text, bool memo) {
    Begin(project, kind);
    const FindGroup g = kind_->group;
    // Rows are copied only where the kind has memo passes; elsewhere the
    // filtered table itself is shown.
    const bool copies = kind_->Tree() || g == FindGroup::QCode;
    listView_ = memo && copies;
    if (!table_) return Fail();
    std::string expr = filter;
    // The three J kinds share one table and differ by the first letter of the code. The brackets
    // around the filter keep an .or. in it from reaching past the letter test.
    if (g == FindGroup::Jlme)
        expr =
            std::string("(SubStr(F_CODE,1,1)=\"") + kind_->jLetter + "\") .and. (" + filter + ")";
    xbase::Area& area = table_->Engine();
    uint32_t count = 0;
    // A refused filter leaves the count at 0 but does not end the find: with memo on, a tree kind
    // still gets its memo pass.
    if (xbase::Done(area.SetFilter(expr)))
        count = area.Count();
    else
        area.ClearFilter();
    if (listView_) {
        // Rows are copied while the filter is on; it is then cleared so the memo pass sees the
        // other records too. The rows of the first pass tell the second what to leave out.
        if (count > 0) CopyFoundRows(*table_, layout_, rows_);
        if (kind_->Tree()) {
            area.ClearFilter();
            AppendMemoRows(*table_, layout_, text, rows_);
        }
        count = uint32_t(rows_.size());
    }
    if (count == 0) return Fail();
    return true;
}

bool TFindSearch::SetFindText(TProjInfo* project, std::string_view kind, const std::string& text,
                              const TextScanFields& fields, bool listView) {
    Begin(project, kind);
    listView_ = listView;
    if (!table_) return Fail();
    TextScanFields f = fields;
    const FindGroup g = kind_->group;
    if (g == FindGroup::FCode || g == FindGroup::Ladb) f.bigo = false;
    // A filter the engine cannot take would have every row searched.
    if (g == FindGroup::Jlme &&
        !xbase::Done(table_->Engine().SetFilter(std::string("(SubStr(F_CODE,1,1)=\"") +
                                                kind_->jLetter + "\")")))
        return Fail();
    if (ScanTextRows(*table_, layout_, f, text, rows_) == 0) return Fail();
    return true;
}

// Needs the filter still on, so it comes before Close. The numbers are in table order; TFindMarks
// sorts its own copy.
const std::vector<uint32_t>& TFindSearch::BuildMatched() {
    matched_.clear();
    if (!table_) return matched_;
    for (table_->GoTop(); !table_->Eof(); table_->Skip())
        matched_.push_back(table_->RecNo());
    table_->GoTop();
    return matched_;
}

uint32_t TFindSearch::RowRecNo(int index) const {
    return index >= 0 && size_t(index) < rows_.size() ? rows_[size_t(index)].recno : 0;
}

void TFindSearch::Choose(uint32_t recno, const std::vector<uint32_t>& marked,
                         std::vector<std::string>& keyList) {
    if (!table_) return;
    // FoundKey reads the current record, so each mark is visited first. The move to the chosen
    // record has to follow this loop, which leaves the table on the last mark.
    for (uint32_t r : marked) {
        table_->Go(r);
        keyList.push_back(FoundKey(*table_, layout_));
    }
    table_->Go(recno);
    chosen_ = true;
    chosenRecNo_ = recno;
}

void TFindSearch::Close() {
    if (closed_) return;
    closed_ = true;
    // The table may have been closed since the find began; then neither filter nor position is
    // restored.
    if (!table_ || !table_->Active()) return;
    table_->Engine().ClearFilter();
    if (!chosen_ && started_) table_->Go(startRecNo_);
}

} // namespace vyn
