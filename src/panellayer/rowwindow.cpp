/*
 * Shows a fixed number of grid rows over a list table and, in a tree, over a detail table whose
 * lines follow their expanded items. refs_ remembers the record behind each row, and the RowReader
 * is told of each row read, moved or blanked, so the two stay in step. GotoKey positions the
 * tables and loads the window through LoadWindowAt; the line and page moves start from the refs of
 * the top or bottom row. The tables' current records are shared working state: FillRows starts
 * wherever the list table stands, so callers must position it first.
 */
#include "panellayer/rowwindow.h"

#include <algorithm>
#include <cstdio>

#include "core/vyntable.h"

namespace vyn {

// None gives the empty string, which RowSourceFromName reads back as None.
const char* RowSourceName(RowSource s) {
    switch (s) {
    case RowSource::List:
        return "FILE2";
    case RowSource::Detail:
        return "FILE1";
    default:
        return "";
    }
}

RowSource RowSourceFromName(std::string_view name) {
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    while (!name.empty() && name.front() == ' ')
        name.remove_prefix(1);
    if (name == "FILE2") return RowSource::List;
    if (name == "FILE1") return RowSource::Detail;
    return RowSource::None;
}

// Cuts or pads to exactly RowCodeWidth, so that codes can be compared with the table's fixed-width
// field and used as the front part of a detail key.
std::string PadCode(std::string_view code) {
    std::string s(code.substr(0, std::min(code.size(), RowCodeWidth)));
    s.resize(RowCodeWidth, ' ');
    return s;
}

std::string DetailKey(std::string_view code, int seq) {
    char buf[16];
    // Right alignment makes text order follow number order: 7 becomes four blanks and "7", which
    // sorts before "   10". Numbers above 99999 would need more than the five columns.
    std::snprintf(buf, sizeof buf, "%5d", seq);
    return PadCode(code) + buf;
}

TRowWindow::TRowWindow(RowWindowKind kind, RowReader& reader, KeyList& expanded)
    : kind_(std::move(kind)), reader_(reader), expanded_(expanded) {
    // Rows count from 1, so index 0 stays unused and one spare element lies beyond the last row.
    refs_.resize(size_t(kind_.rows) + 2);
}

void TRowWindow::SetRows(int rows) {
    kind_.rows = std::max(1, rows);
    // The old refs are dropped rather than carried over, so the window has to be filled again
    // after a change of size.
    refs_.assign(size_t(kind_.rows) + 2, RowRef{});
    cursor_ = std::clamp(cursor_, 1, kind_.rows);
}

int TRowWindow::FilledRows() const {
    int n = 0;
    // Counts from the top to the first blank row; the fills leave blanks only below the filled
    // rows.
    while (n < kind_.rows && refs_[size_t(n) + 1].source != RowSource::None)
        ++n;
    return n;
}

void TRowWindow::SetCursor(int row) {
    cursor_ = std::clamp(row, 1, kind_.rows);
}

void TRowWindow::Recount() {
    uint32_t n = kind_.list && kind_.list->Active() ? kind_.list->Engine().Count() : 0;
    count_ = n;
    // A single record leaves nothing to scroll, so the maximum is 0 instead of 1.
    scrollMax_ = n == 1 ? 0 : int(n);
    counted_ = true;
}

void TRowWindow::SyncScrollPos(int row) {
    const RowRef& r = Ref(row);
    if (r.source != RowSource::List) return;
    if (r.pos == 0) {
        // Count once; the rows around it follow from this one.
        if (List().RecNo() != r.recNo) List().Go(r.recNo);
        if (List().Eof()) return;
        // This relies on Ref giving a reference to the stored row, because r.pos is read again
        // below after Propagate has set it.
        Propagate(row, List().Engine().KeyNo());
    }
    // The bar counts from 0 and list positions from 1: position 10 gives 9.
    scrollPos_ = std::max(0, int(r.pos) - 1);
}

// Spreads a known list position to the neighbouring filled rows, so that one count of the index
// serves the whole window. Detail lines carry the position of their item. With row 3 a list row at
// 10, rows 4 and 5 its lines and row 6 the next item, the rows get 10, 10, 10 and 11.
void TRowWindow::Propagate(int row, uint32_t pos) {
    if (pos == 0) return;
    refs_[size_t(row)].pos = pos;
    uint32_t cur = pos;
    for (int r = row + 1; r <= kind_.rows && refs_[size_t(r)].source != RowSource::None; ++r) {
        if (refs_[size_t(r)].source == RowSource::List) ++cur;
        refs_[size_t(r)].pos = cur;
    }
    cur = pos;
    for (int r = row - 1; r >= 1 && refs_[size_t(r)].source != RowSource::None; --r) {
        // Going up, the number drops on leaving a list row, since the row above it belongs to the
        // previous item: row 2 in that example gets 9.
        if (refs_[size_t(r) + 1].source == RowSource::List) --cur;
        refs_[size_t(r)].pos = cur;
    }
}

// ---- reading ----

std::string TRowWindow::Code(TVynTable& t) const {
    return t.Data().GetString(kind_.codeField);
}

int TRowWindow::Seq(TVynTable& t) const {
    return int(t.Data().GetInteger(kind_.seqField));
}

bool TRowWindow::GoRecord(TVynTable& t, uint32_t recNo) {
    if (recNo == 0) return false;
    t.Go(recNo);
    // A remembered record may have gone or been hidden since it was read, so arriving at its
    // number is not enough.
    return !t.Eof() && t.RecNo() == recNo && t.Data().IsVisible();
}

bool TRowWindow::HasLines(const std::string& code, uint32_t* firstLine) {
    if (!Tree()) return false;
    const std::string key = PadCode(code);
    // A detail key begins with the code, so a soft seek for the code alone lands on the item's
    // first line if it has one. The detail table stays there, and FillRows and StepForward read on
    // from that place.
    Detail().Engine().Seek(key, true);
    ++read_;
    if (Detail().Eof() || Code(Detail()) != key) return false;
    if (firstLine) *firstLine = Detail().RecNo();
    return true;
}

bool TRowWindow::IsExpanded(const std::string& code) {
    return !expanded_.items.empty() && ListContains(expanded_, PadCode(code));
}

void TRowWindow::ReadList(int row, uint32_t pos) {
    RowRef r;
    r.pos = pos;
    r.source = RowSource::List;
    r.recNo = List().RecNo();
    r.code = Code(List());
    ++read_;
    const bool has = HasLines(r.code, nullptr);
    // An item in the expanded list without lines is treated as collapsed, so the fills and steps
    // need not look for lines under it.
    r.expanded = has && IsExpanded(r.code);
    refs_[size_t(row)] = r;
    // FillRows reads the item's lines right after this call, so the reader must leave the detail
    // table where HasLines put it.
    reader_.ReadListRow(row, List(), has, r.expanded);
}

void TRowWindow::ReadDetail(int row, uint32_t pos) {
    RowRef r;
    r.pos = pos;
    r.source = RowSource::Detail;
    r.recNo = Detail().RecNo();
    r.code = Code(Detail());
    r.seq = Seq(Detail());
    ++read_;
    refs_[size_t(row)] = r;
    reader_.ReadDetailRow(row, Detail());
}

void TRowWindow::Blank(int row) {
    refs_[size_t(row)] = RowRef{};
    reader_.BlankRow(row);
}

// The ref and the reader's row must move together, or later steps would start from a record other
// than the one shown.
void TRowWindow::Move(int dst, int src) {
    refs_[size_t(dst)] = refs_[size_t(src)];
    reader_.MoveRow(dst, src);
}

void TRowWindow::BlankFrom(int row) {
    for (int r = std::max(row, 1); r <= kind_.rows; ++r)
        Blank(r);
}

void TRowWindow::ShiftDown() {
    // Works from the bottom up so that each row is copied before it is overwritten. Row 1 keeps
    // its old content until LineUp reads the new one.
    for (int r = kind_.rows; r > 1; --r)
        Move(r, r - 1);
}

void TRowWindow::ShiftUp() {
    // The mirror case runs from the top down, and the last row is then read anew by LineDown.
    for (int r = 1; r < kind_.rows; ++r)
        Move(r, r + 1);
}

void TRowWindow::ReadRef(int row, const RowRef& ref) {
    // Anything but a list ref is taken as a detail line, so the ref must come from a successful
    // step, not from a blank row.
    if (ref.source == RowSource::List) {
        List().Go(ref.recNo);
        ReadList(row, ref.pos);
    } else {
        Detail().Go(ref.recNo);
        ReadDetail(row, ref.pos);
    }
}

// ---- fills ----

void TRowWindow::FillRows(int startRow, uint32_t pos) {
    ready_ = false;
    if (!counted_) Recount();
    TVynTable& list = List();
    if (list.Eof()) {
        list.Skip(-1); // past the end: back to the last record
        pos = counted_ ? count_ : 0;
        if (list.Eof()) { // an empty table
            BlankFrom(1);
            ready_ = true;
            return;
        }
    }
    int row = startRow - 1;
    while (!list.Eof() && row < kind_.rows) {
        ++row;
        ReadList(row, pos);
        if (refs_[size_t(row)].expanded) {
            // ReadList left the detail table on the item's first line.
            const std::string code = refs_[size_t(row)].code;
            while (!Detail().Eof() && row < kind_.rows) {
                ++row;
                ReadDetail(row, pos);
                Detail().Skip(1);
                // The detail table holds the lines of all items in key order, so a change of code
                // marks the end of this item's lines.
                if (Detail().Eof() || Code(Detail()) != code) break;
            }
        }
        list.Skip(1);
        // An unknown position stays 0 for the rows below as well; SyncScrollPos works it out when
        // the bar needs it.
        if (pos) ++pos;
    }
    BlankFrom(row + 1);
    ready_ = true;
}

// Lets the window begin in the middle of an item: shows the given line and the item's later lines,
// then goes on with the list items after its owner. The position passed in is the owner's, which
// its lines share.
void TRowWindow::StartAtDetailLine(int row, uint32_t recNo, uint32_t pos) {
    ready_ = false;
    if (!counted_) Recount();
    TVynTable& det = Detail();
    det.Go(recNo);
    const std::string code = Code(det);
    int r = row - 1;
    while (!det.Eof() && r < kind_.rows) {
        ++r;
        ReadDetail(r, pos);
        det.Skip(1);
        if (det.Eof() || Code(det) != code) break;
    }
    // The items that follow. An item without a list record shows its lines
    // alone (the rows below are blanked rather than left as they were).
    if (List().Engine().Seek(code, false)) {
        List().Skip(1);
        if (!List().Eof()) {
            // If the lines already filled the window, r + 1 lies past the last row; FillRows then
            // reads nothing and just finishes the state.
            FillRows(r + 1, pos ? pos + 1 : 0);
            return;
        }
    }
    BlankFrom(r + 1);
    ready_ = true;
}

void TRowWindow::FillFrom(RowSource source, uint32_t recNo, uint32_t pos) {
    // The GoTop calls test for empty tables and lose the current record, so each branch below
    // positions its table again before filling.
    List().GoTop();
    if (List().Eof()) {
        FillRows(1); // an empty list table: every row blank
        return;
    }
    if (source == RowSource::Detail && Tree()) {
        Detail().GoTop();
        // Without any detail record the request falls to the last branch, which shows the list
        // from its top.
        if (Detail().Eof()) source = RowSource::None;
    }
    if (source == RowSource::List) {
        if (!GoRecord(List(), recNo)) {
            List().GoTop();
            pos = 1;
        }
        FillRows(1, pos);
    } else if (source == RowSource::Detail && Tree()) {
        if (!GoRecord(Detail(), recNo)) {
            Detail().GoTop();
            // The first detail line replaces the lost record, and the position of its owner is not
            // known at this point.
            pos = 0;
        }
        StartAtDetailLine(1, Detail().RecNo(), pos);
    } else {
        List().GoTop();
        FillRows(1, 1);
    }
}

// The position and the expanded flag are left at their defaults; callers fill in the position when
// they can derive it.
RowRef TRowWindow::ListRefHere() {
    RowRef r;
    r.source = RowSource::List;
    r.recNo = List().RecNo();
    r.code = Code(List());
    return r;
}

RowRef TRowWindow::DetailRefHere() {
    RowRef r;
    r.source = RowSource::Detail;
    r.recNo = Detail().RecNo();
    r.code = Code(Detail());
    r.seq = Seq(Detail());
    return r;
}

bool TRowWindow::FirstListRef(RowRef& out) {
    List().GoTop();
    if (List().Eof()) return false;
    out = ListRefHere();
    out.pos = 1;
    return true;
}

bool TRowWindow::LastLineOf(const std::string& code, RowRef& out) {
    // Just past the item's last possible key, then one back.
    TVynTable& det = Detail();
    const std::string key = PadCode(code);
    // The largest number that fits the five columns stands in for the last line. An exact hit
    // stays put; otherwise the seek stops one record too far, or past the end when this is the
    // table's last item.
    if (!det.Engine().Seek(key + "99999", true)) {
        if (det.Eof())
            det.GoBottom();
        else
            det.Skip(-1);
    }
    ++read_;
    // Stepping back can land on another item's line when this one has none, so the code is checked
    // again.
    if (det.Eof() || Code(det) != key) return false;
    out = DetailRefHere();
    return true;
}

// Finds the record shown directly above a row without touching the window. Above a list row stands
// the previous item, or its last line if that item is expanded; above a detail line stands the
// previous line, or the item itself. Returns false at the beginning, or when a line's item has no
// list record.
bool TRowWindow::StepBack(const RowRef& at, RowRef& out) {
    ++read_;
    if (at.source == RowSource::List) {
        List().Go(at.recNo);
        List().Skip(-1);
        if (List().Bof() || List().Eof()) return false;
        RowRef prev = ListRefHere();
        // Position 1 has no valid predecessor, so 1 and 0 both give 0, the mark for unknown.
        prev.pos = at.pos > 1 ? at.pos - 1 : 0;
        if (Tree() && IsExpanded(prev.code)) {
            RowRef line;
            if (LastLineOf(prev.code, line)) {
                out = line;
                out.pos = prev.pos;
                return true;
            }
        }
        out = prev;
        return true;
    }
    if (at.source == RowSource::Detail) {
        Detail().Go(at.recNo);
        Detail().Skip(-1);
        if (!Detail().Bof() && !Detail().Eof() && Code(Detail()) == at.code) {
            out = DetailRefHere();
            out.pos = at.pos;
            return true;
        }
        // The line was its item's first, so the item's own row comes above it and keeps the same
        // position.
        if (!List().Engine().Seek(at.code, false)) return false;
        out = ListRefHere();
        out.pos = at.pos;
        return true;
    }
    return false;
}

// The counterpart of StepBack for the record below a row. It trusts the expanded flag stored by
// ReadList, so it must be given a ref from the window and not a bare one from ListRefHere.
bool TRowWindow::StepForward(const RowRef& at, RowRef& out) {
    ++read_;
    if (at.source == RowSource::List) {
        if (Tree() && at.expanded) {
            uint32_t first = 0;
            if (HasLines(at.code, &first)) {
                // HasLines has just placed the detail table on the first line, which is the row
                // wanted.
                out = DetailRefHere();
                out.pos = at.pos;
                return true;
            }
        }
        List().Go(at.recNo);
        List().Skip(1);
        if (List().Eof()) return false;
        out = ListRefHere();
        out.pos = at.pos ? at.pos + 1 : 0;
        return true;
    }
    if (at.source == RowSource::Detail) {
        Detail().Go(at.recNo);
        Detail().Skip(1);
        if (!Detail().Eof() && Code(Detail()) == at.code) {
            out = DetailRefHere();
            out.pos = at.pos;
            return true;
        }
        if (!List().Engine().Seek(at.code, false)) return false;
        List().Skip(1);
        if (List().Eof()) return false;
        out = ListRefHere();
        out.pos = at.pos ? at.pos + 1 : 0;
        return true;
    }
    return false;
}

// Walks n shown rows up and returns the ref for the top of the window. With a collapsed target in
// third place and n = 5, two steps succeed, the third fails, and the first list item is returned.
RowRef TRowWindow::CountBack(const RowRef& from, int n) {
    RowRef at = from;
    for (int i = 0; i < n; ++i) {
        RowRef prev;
        if (!StepBack(at, prev)) {
            // Past the beginning: the first list item is the top row.
            RowRef first;
            if (FirstListRef(first)) return first;
            return at;
        }
        at = prev;
    }
    return at;
}

// Builds the window around the tables' current record so that it appears at the given row where
// enough rows precede it. A detail request without a current detail record falls back to the list.
void TRowWindow::LoadWindowAt(RowSource source, int row) {
    RowRef target;
    if (source == RowSource::Detail && Tree() && !Detail().Eof()) {
        target = DetailRefHere();
        // The item must count as expanded before the rows are counted and filled, or its lines
        // would not be shown.
        if (kind_.expandAtDetailKey) ListEdit(expanded_, "ADD", PadCode(target.code));
        List().Engine().Seek(target.code, true);
    } else {
        source = RowSource::List;
        if (List().Eof()) List().GoBottom();
        target = ListRefHere();
    }
    if (List().Eof() && source == RowSource::List) {
        FillRows(1); // an empty list table
        cursor_ = 1;
        return;
    }
    if (row <= 1) {
        if (source == RowSource::List) {
            List().Go(target.recNo);
            FillRows(1);
        } else {
            FillFrom(RowSource::Detail, target.recNo);
        }
        cursor_ = 1;
    } else {
        if (source == RowSource::List) target.expanded = IsExpanded(target.code);
        // Row 5 needs four rows above the target, hence the - 1; a row beyond the window is
        // treated as its last.
        RowRef top = CountBack(target, std::min(row, kind_.rows) - 1);
        if (top.source == RowSource::List) {
            List().Go(top.recNo);
            FillRows(1, top.pos);
        } else {
            FillFrom(RowSource::Detail, top.recNo, top.pos);
        }
    }
    // With too few rows above it the target sits higher than asked, so the cursor is found by key
    // and not set to row. If the key is not in the window, the cursor stays as it was.
    PlaceCursorOnKey(source, target.code, target.seq);
}

bool TRowWindow::PlaceCursorOnKey(RowSource source, const std::string& code, int seq) {
    for (int r = 1; r <= kind_.rows; ++r) {
        const RowRef& x = refs_[size_t(r)];
        if (x.source != source || x.code != code) continue;
        // Lines of one item share their code, so the number has to match as well.
        if (source == RowSource::Detail && x.seq != seq) continue;
        cursor_ = r;
        return true;
    }
    return false;
}

bool TRowWindow::GotoKey(const std::string& rawKey, int row, bool strict) {
    if (row <= 0) row = 1;
    if (!kind_.list || !kind_.list->Active()) return false;
    Recount();
    std::string key = rawKey;
    // Trailing blanks are removed because the length decides the kind of key: longer than
    // RowCodeWidth means a detail key, otherwise a list code.
    while (!key.empty() && key.back() == ' ')
        key.pop_back();
    size_t lead = key.find_first_not_of(' ');
    RowSource source = RowSource::List;
    if (lead == std::string::npos) {
        List().GoTop();
    } else if (key.size() > RowCodeWidth) {
        if (Tree() && Detail().Engine().Seek(key, false)) {
            source = RowSource::Detail;
            if (kind_.expandAtDetailKey)
                ListEdit(expanded_, "ADD", PadCode(key.substr(0, RowCodeWidth)));
        }
    } else if (!List().Engine().Seek(PadCode(key), false)) {
        // A strict caller gets its refusal before any row is read, so the rows shown and the
        // cursor stay unchanged.
        if (strict) return false;
        if (kind_.missingKey == MissingKeyRule::NextGreater) {
            List().Engine().Seek(PadCode(key), true);
            // A key beyond the last code has no greater neighbour, so the last record is used.
            if (List().Eof()) List().GoBottom();
        } else {
            List().GoTop();
        }
    }
    LoadWindowAt(source, row);
    return true;
}

// ---- moves ----

bool TRowWindow::LineUp() {
    const RowRef top = refs_[1];
    if (top.source == RowSource::None) return false;
    RowRef prev;
    // The new row is found before anything shifts, so a failure at the beginning leaves the window
    // intact.
    if (!StepBack(top, prev)) return false;
    ShiftDown();
    ReadRef(1, prev);
    return true;
}

bool TRowWindow::LineDown() {
    const RowRef bottom = refs_[size_t(kind_.rows)];
    // A blank bottom row means that the end of the data is already in view.
    if (bottom.source == RowSource::None) return false;
    RowRef next;
    if (!StepForward(bottom, next)) return false;
    ShiftUp();
    ReadRef(kind_.rows, next);
    return true;
}

bool TRowWindow::PageDown() {
    const int n = kind_.rows;
    if (!Tree()) {
        const RowRef top = refs_[1];
        if (top.source == RowSource::None) return false;
        // The record after the last row comes to the top: one step from a
        // full window's last row, n steps from the top otherwise.
        const RowRef bottom = refs_[size_t(n)];
        const bool full = bottom.source == RowSource::List;
        List().Go(full ? bottom.recNo : top.recNo);
        List().Skip(full ? 1 : n);
        // Both ways give the same number: with 24 rows from position 1, the full window yields 24
        // + 1 and the top yields 1 + 24.
        uint32_t pos = full      ? (bottom.pos ? bottom.pos + 1 : 0)
                       : top.pos ? top.pos + uint32_t(n)
                                 : 0;
        if (List().Eof()) {
            // With Stop the old rows remain shown; otherwise the last record becomes the top row.
            if (kind_.pastEnd == PastEndRule::Stop) return false;
            List().GoBottom();
            pos = counted_ ? count_ : 0;
        }
        FillRows(1, pos);
        return true;
    }
    const RowRef bottom = refs_[size_t(n)];
    if (bottom.source == RowSource::None) return true;
    if (bottom.source == RowSource::List && !bottom.expanded) {
        List().Go(bottom.recNo);
        List().Skip(1);
        if (List().Eof()) return false;
        // In a tree the bottom row becomes the new top, so one row overlaps between pages. The end
        // check comes first, so nothing has moved when it fails.
        Move(1, n);
        FillRows(2, bottom.pos ? bottom.pos + 1 : 0);
        return true;
    }
    if (bottom.source == RowSource::Detail) {
        Detail().Go(bottom.recNo);
        Detail().Skip(1);
        const bool more = !Detail().Eof() && Code(Detail()) == bottom.code;
        if (!more) {
            if (List().Engine().Seek(bottom.code, false)) {
                List().Skip(1);
                if (List().Eof()) return false;
                Move(1, n);
                FillRows(2, bottom.pos ? bottom.pos + 1 : 0);
            }
            return true;
        }
    }
    // An expanded item or a line with more lines below: line by line.
    for (int i = 0; i < n; ++i)
        if (!LineDown()) break;
    return true;
}

bool TRowWindow::PageUp() {
    const RowRef top = refs_[1];
    if (top.source == RowSource::None) return false;
    const int n = kind_.rows;
    if (!Tree()) {
        // One step back tests whether anything lies above; the table then returns to the top
        // record, because the full page is measured from there.
        List().Go(top.recNo);
        List().Skip(-1);
        if (List().Bof()) return false;
        List().Go(top.recNo);
        List().Skip(-n);
        // With 24 rows, position 30 becomes 6, and position 10 becomes 1 because the page would
        // begin before the first record. Unknown stays 0.
        uint32_t pos = top.pos > uint32_t(n) ? top.pos - uint32_t(n) : (top.pos ? 1 : 0);
        if (List().Eof() || List().Bof()) {
            List().GoTop();
            pos = 1;
        }
        FillRows(1, pos);
        return true;
    }
    if (top.source == RowSource::List) {
        List().Go(top.recNo);
        List().Skip(-1);
        if (List().Bof()) return false;
    }
    // n - 1 rows back puts the old top on the last row, matching the overlap of PageDown.
    RowRef at = CountBack(top, n - 1);
    FillFrom(at.source, at.recNo, at.pos);
    // When the page would begin with a detail line, one more row is brought in above it, and the
    // bottom row drops out.
    if (refs_[1].source == RowSource::Detail) LineUp();
    return true;
}

// pos is the number of list records to skip from the top: 0 shows the first and 9 the tenth. A
// value past the end shows the last record. Detail lines are not counted.
bool TRowWindow::ScrollToPosition(int pos) {
    if (!List().Active()) return false;
    List().GoTop();
    if (pos > 0) List().Skip(pos);
    uint32_t at = uint32_t(std::max(pos, 0)) + 1;
    if (List().Eof()) {
        List().GoBottom();
        at = counted_ ? count_ : 0;
    }
    FillRows(1, at);
    cursor_ = 1;
    return true;
}

// Turns a scroll bar action into a cursor move or a change of the window, and returns true only
// when the window's rows changed. The arrows and page keys first move the cursor inside the
// window; the rows move once it stands at the edge.
bool TRowWindow::Scroll(ScrollCode code, int pos) {
    const int n = kind_.rows;
    bool show = false;
    auto lastFilled = [&]() -> bool {
        // First blank row r with r − 1 > 1: the cursor to the last filled row.
        for (int r = 1; r <= n; ++r)
            if (refs_[size_t(r)].source == RowSource::None) {
                // With rows 1 to 5 filled, r is 6 and the cursor goes to 5. A full window, or one
                // with fewer than two filled rows, returns false and leaves the choice to the
                // caller.
                if (r - 1 > 1) {
                    cursor_ = r - 1;
                    scrollPos_ = scrollMax_;
                    return true;
                }
                break;
            }
        return false;
    };
    switch (code) {
    case ScrollCode::LineUp:
        tracking_ = false;
        if (cursor_ != 1)
            --cursor_;
        else
            show = LineUp();
        break;
    case ScrollCode::LineDown:
        tracking_ = false;
        if (cursor_ != n)
            ++cursor_;
        else
            show = LineDown();
        break;
    case ScrollCode::PageUp:
        tracking_ = false;
        if (cursor_ != 1)
            cursor_ = 1;
        else
            show = PageUp();
        break;
    case ScrollCode::PageDown:
        tracking_ = false;
        if (cursor_ == n)
            show = PageDown();
        else if (!lastFilled())
            cursor_ = n;
        break;
    case ScrollCode::Track:
        // Dragging only sets the flag; the rows are loaded once, at EndScroll, which ignores a
        // call without a drag before it.
        tracking_ = true;
        return false;
    case ScrollCode::EndScroll:
        if (!tracking_) return false;
        tracking_ = false;
        // Dragged to the end while the last rows are already in view, the bar needs just a cursor
        // move and no reload.
        if (pos >= scrollMax_ && lastFilled()) return false;
        show = ScrollToPosition(pos);
        break;
    case ScrollCode::Position:
        return false;
    }
    if (!tracking_) {
        // The bar follows the list item under the cursor.
        const RowRef& r = refs_[size_t(cursor_)];
        // On a detail line the bar keeps its place, since it counts list items.
        if (r.source == RowSource::List) SyncScrollPos(cursor_);
    }
    return show;
}

} // namespace vyn
