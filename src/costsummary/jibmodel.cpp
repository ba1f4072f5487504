/*
 * Keeps two browsable trees of items and their lines, each shown through a fixed number of window
 * rows: TJibModel, which can also edit, select and delete, and TComNaeModel, which browses the
 * bill or the rate tables. Each model pairs a row buffer, with record data in List and shown text
 * in Cells, with a TRowWindow that works on it; TExpandedList holds the codes of the items that
 * are open. A command on a row goes back from its Source and RecNo to the table record, does its
 * work there and refills the window from an anchor record, so row numbers and buffer references
 * must not be kept across a refill. Edits enter at CommitJibEdit, which positions the table before
 * CommitLine or CommitList writes to the current record. Both models need their two tables active,
 * which Ready() tests.
 */
#include "costsummary/jibmodel.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "boq/rowrecords.h"
#include "boq/rowtexts.h"
#include "core/badinput.h"
#include "core/catalog.h"
#include "core/codescheme.h"
#include "core/numfmt.h"
#include "core/progress.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "costsummary/jibsheet.h"
#include "platform/msgbox.h"

namespace vyn {

namespace {

std::string Plain(double v) {
    return FormatNumMaxDecimals(v, 0, 3);
}

// Changes only the ASCII letters a to z, byte by byte and whatever the locale; digits and other
// bytes stay as they are.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// Puts the numbers typed as `typed` on the current record and posts it. A
// number too wide for its field drops the whole edit (every field keeps what
// it held), says so with the typed text, and has the editor reopen with it;
// a refused write is said with the file and the reason (PostJibRow).
bool PostNumbers(TVynTable& table, std::initializer_list<std::pair<const char*, double>> puts,
                 const std::string& typed, JibCommit& c) {
    xbase::Table& t = table.Data();
    // The overflow counter is read before the puts and compared after them, so one overflow in any
    // of the fields is enough to drop the whole edit.
    const uint64_t before = t.NumberOverflows();
    xbase::Status refused = xbase::Status::Ok;
    for (const auto& [field, value] : puts)
        if (const xbase::Status s = t.PutDouble(field, value); !xbase::Done(s)) refused = s;
    // Without an overflow, a refused put stops the record from being posted; if several puts were
    // refused, the last status is the one reported.
    if (t.NumberOverflows() == before)
        return xbase::Done(refused) ? PostJibRow(table) : SayJibFault(table, refused);
    // Discarding drops the pending puts together. A price edit writes the same number to two
    // fields, and neither may be posted without the other.
    t.Discard();
    ShowBadInput(typed, true);
    c.reopen = true;
    c.keepTyped = true;
    return false;
}

// Puts the text on the current record and posts it (PostJibRow).
bool PostText(TVynTable& table, const char* field, const std::string& value) {
    xbase::Ignore(table.Data().PutString(field, value)); // answered at the post
    return PostJibRow(table);
}

bool IsMoneyCol(int col) {
    return col == jcMa || col == jcLa || col == jcEq;
}

} // namespace

// ---- row buffer ----

TJibRows::TJibRows(int rows, KeyList& selection, std::string& selectSource)
    : select_(selection), selectSource_(selectSource) {
    SetRows(rows);
}

// Rows count from 1, and two spare entries are kept: 20 rows give 22 entries, with indexes 0 and
// 21 outside the window. Whatever the buffer held is lost.
void TJibRows::SetRows(int rows) {
    List.assign(size_t(rows) + 2, AList{});
    Cells.assign(size_t(rows) + 2, {});
    HasAmounts.assign(size_t(rows) + 2, false);
}

void TJibRows::ReadListRow(int row, TVynTable& list, bool hasLines, bool expanded) {
    const xbase::Table& t = list.Data();
    AList& a = List.at(size_t(row));
    a = AList{};
    a.Code = t.GetString("F_CODE");
    a.Sos = t.GetString("F_AUTO");
    a.Des = t.GetString("F_DES");
    a.Size = t.GetString("F_SIZE");
    a.AmtMa = t.GetDouble("F_MA");
    a.AmtLa = t.GetDouble("F_LA");
    a.AmtEq = t.GetDouble("F_EQ");
    a.AmtTotal = a.AmtMa + a.AmtLa + a.AmtEq;
    // "-" marks an open item, "+" a closed one, and an empty mark an item without lines.
    a.ExpandMark = hasLines ? (expanded ? "-" : "+") : "";
    a.Source = "FILE2";
    a.RecNo = list.RecNo();
    a.ProjMark = t.GetString("F_PROJ");
    // The mark is worked out anew from the key list at every read, so a selected row gets it back
    // after scrolling out and in. Keys count only while the selection is of this row type.
    a.SelectMark = selectSource_ == "FILE2" && ListContains(select_, PadCode(a.Code)) ? "+" : "";
    auto& c = Cells.at(size_t(row));
    c = {};
    c[jcSeq] = TrimRight(a.Code);
    c[jcSos] = TrimRight(a.Sos);
    c[jcName] = TrimRight(a.Des);
    c[jcSize] = TrimRight(a.Size);
    // A zero quantity is passed through ZeroToBlank, while the amounts below are not.
    c[jcQty] = ZeroToBlank(Plain(t.GetDouble("F_QQTY")));
    c[jcUnit] = TrimRight(t.GetString("F_QUNIT"));
    c[jcTotal] = Plain(a.AmtTotal);
    c[jcMa] = Plain(a.AmtMa);
    c[jcLa] = Plain(a.AmtLa);
    c[jcEq] = Plain(a.AmtEq);
    c[jcBigo] = TrimRight(t.GetString("F_BIGO"));
    HasAmounts.at(size_t(row)) = true;
}

void TJibRows::ReadDetailRow(int row, TVynTable& detail) {
    TFile1 line;
    ReadDetailLine(line, detail);
    AList& a = List.at(size_t(row));
    // This assignment replaces the whole row, so the prices, amounts, source and record number
    // have to be set after it.
    a = DetailLineRow(line);
    a.UnitMa = line.F_MA0;
    a.UnitLa = line.F_LA0;
    a.UnitEq = line.F_EQ0;
    a.UnitTotal = a.UnitMa + a.UnitLa + a.UnitEq;
    a.AmtMa = line.F_MA;
    a.AmtLa = line.F_LA;
    a.AmtEq = line.F_EQ;
    a.AmtTotal = a.AmtMa + a.AmtLa + a.AmtEq;
    a.Source = "FILE1";
    a.RecNo = detail.RecNo();
    a.SelectMark =
        selectSource_ == "FILE1" && ListContains(select_, DetailKey(a.Code, line.F_SEQ)) ? "+" : "";
    auto& c = Cells.at(size_t(row));
    c = {};
    // The same column shows the sequence number for a line and the code for an item.
    c[jcSeq] = a.Seq;
    c[jcSos] = TrimRight(a.Sos);
    c[jcCode] = TrimRight(a.ChildCode);
    c[jcName] = TrimRight(a.Des);
    c[jcSize] = TrimRight(a.Size);
    c[jcQty] = ZeroToBlank(Plain(line.F_QQTY));
    c[jcUnit] = TrimRight(line.F_QUNIT);
    c[jcTotal] = Plain(a.AmtTotal);
    c[jcMa] = Plain(a.AmtMa);
    c[jcLa] = Plain(a.AmtLa);
    c[jcEq] = Plain(a.AmtEq);
    c[jcBigo] = TrimRight(line.F_BIGO);
    // A line counts as having amounts if it has a child code or if its name starts with '.' or
    // '>'. Without a child code, "> Sum" qualifies and "Note" does not.
    const std::string name = Trim(line.F_DES);
    HasAmounts.at(size_t(row)) =
        !Trim(line.F_CODE1).empty() || (!name.empty() && (name[0] == '.' || name[0] == '>'));
}

// The cleared Source is what makes KindOf report the row as Empty.
void TJibRows::BlankRow(int row) {
    List.at(size_t(row)) = AList{};
    Cells.at(size_t(row)) = {};
    HasAmounts.at(size_t(row)) = false;
}

void TJibRows::MoveRow(int dst, int src) {
    List.at(size_t(dst)) = List.at(size_t(src));
    Cells.at(size_t(dst)) = Cells.at(size_t(src));
    HasAmounts.at(size_t(dst)) = HasAmounts.at(size_t(src));
}

// ---- model ----

TJibModel::TJibModel(int rows) : rows_(rows, TSelectList, SelectSource) {
    // rows_ was given references to this model's TSelectList and SelectSource, so later row reads
    // see selection changes without being told.
    RowWindowKind kind;
    kind.rows = rows;
    kind.missingKey = MissingKeyRule::FirstRecord;
    window_ = std::make_unique<TRowWindow>(kind, rows_, TExpandedList);
}

TJibModel::~TJibModel() = default;

void TJibModel::SetProject(TProjInfo* project) {
    project_ = project;
    // A null project also detaches the window, so it is not left with the tables of the project
    // before.
    if (project)
        window_->SetTables(&project->Table(JibListTable), &project->Table(JibDetailTable));
    else
        window_->SetTables(nullptr, nullptr);
}

bool TJibModel::Ready() const {
    return project_ && project_->Table(JibListTable).Active() &&
           project_->Table(JibDetailTable).Active();
}

JibRowKind TJibModel::KindOf(int row) const {
    // The spare buffer entries outside 1 to WindowRows() are never reported as rows, whatever they
    // hold.
    if (row < 1 || row > WindowRows()) return JibRowKind::Empty;
    const AList& a = Row(row);
    if (a.Source == "FILE2") return JibRowKind::List;
    if (a.Source == "FILE1") return JibRowKind::Line;
    return JibRowKind::Empty;
}

void TJibModel::OpenJob() {
    if (!Ready()) return;
    std::string key;
    int row = 1;
    const std::string* chosen = nullptr;
    const std::string* anyProject = nullptr;
    // Searches from the end of the list. The first entry found for this Slot wins; failing that,
    // the entry nearest the end for any slot is used.
    for (auto it = RecentList.rbegin(); it != RecentList.rend(); ++it) {
        const std::string& e = *it;
        if (e.size() < 23 || e[4] != '7') continue;
        if (!IsIntegerText(Trim(e.substr(0, 4)))) continue;
        if (!anyProject) anyProject = &e;
        if (e[5] == char('0' + Slot)) {
            chosen = &e;
            break;
        }
    }
    if (!chosen) chosen = anyProject;
    if (chosen) {
        key = Trim(chosen->substr(6, 12));
        const std::string seq = Trim(chosen->substr(18, 5));
        // With a sequence number the key names a line; without one it stays an item code.
        if (!seq.empty()) key = DetailKey(key, int(StrToIntDef0(seq)));
        key = Trim(key);
        row = std::max(1, int(StrToIntDef0(Trim(chosen->substr(0, 4)))));
    }
    GotoKey(key, row);
}

void TJibModel::GotoKey(const std::string& key, int row) {
    if (!Ready()) return;
    const std::string k = TrimRight(key);
    // A trimmed key of up to 10 characters is treated as an item code. Anything longer is a line
    // key and is left to the row window.
    if (k.size() <= 10) {
        TVynTable& list = project_->Table(JibListTable);
        const std::string code = k.empty() ? std::string() : PadCode(Trim(k));
        // An empty or unknown code falls back to the first item.
        if (code.empty() || !SeekExact(list, code)) list.GoTop();
        // The item reached is also opened, so its lines can show below it. An empty table has no
        // code to add.
        if (!list.Eof()) ListEdit(TExpandedList, "ADD", list.Data().GetString("F_CODE"));
        window_->LoadWindowAt(RowSource::List, row <= 0 ? 1 : row);
        return;
    }
    window_->GotoKey(k, row <= 0 ? 1 : row);
}

// Puts the last record of the tree on the bottom window row: the last line of the last item if
// that item is open and has lines, otherwise the item itself.
void TJibModel::GotoLast() {
    if (!Ready()) return;
    TVynTable& list = project_->Table(JibListTable);
    TVynTable& detail = project_->Table(JibDetailTable);
    list.GoBottom();
    if (list.Eof()) return;
    const std::string code = list.Data().GetString("F_CODE");
    if (ListContains(TExpandedList, code)) {
        SeekSoft(detail, DetailKey(code, JibMaxSeq));
        if (detail.Eof())
            detail.GoBottom();
        else if (detail.Data().GetString("F_CODE") != code)
            detail.Skip(-1);
        // An open item may have no lines, and the record reached then belongs to another code. In
        // that case the item row is used below.
        if (!detail.Eof() && !detail.Bof() && detail.Data().GetString("F_CODE") == code) {
            window_->LoadWindowAt(RowSource::Detail, WindowRows());
            return;
        }
    }
    window_->LoadWindowAt(RowSource::List, WindowRows());
}

// Takes the record now in row 1 as the anchor, so the view keeps its top. Row 1 must still exist
// in the table; a deletion picks its own anchor with FindReloadAnchor and calls ReloadWindow
// directly.
void TJibModel::JibReloadAtFirstRow() {
    const AList& top = Row(1);
    ReloadSource = top.Source;
    ReloadRecNo = top.RecNo;
    ReloadWindow();
}

void TJibModel::ReloadWindow() {
    if (!project_) return;
    for (int t : {JibListTable, JibDetailTable}) {
        TVynTable& table = project_->Table(t);
        if (!table.Active()) continue;
        // The order is switched off for the reopening and has to be back on 1 before the window
        // fills, because the keyed seeks and the key numbers for the scroll bar depend on it.
        table.SetOrder(0);
        table.Reopen();
        table.SetOrder(1);
    }
    window_->SetTables(&project_->Table(JibListTable), &project_->Table(JibDetailTable));
    FillFromAnchor();
}

void TJibModel::FillFromAnchor() {
    if (!Ready()) return;
    // The cursor row is saved across the fill and put back within 1 to WindowRows().
    const int cursor = window_->Cursor();
    window_->FillFrom(RowSourceFromName(ReloadSource), ReloadRecNo);
    window_->SetCursor(std::clamp(cursor, 1, WindowRows()));
}

void TJibModel::RereadKeepingTop() {
    JibReloadAtFirstRow();
}

void TJibModel::FindReloadAnchor(const KeyList& keys, const std::string& mode) {
    ReloadSource.clear();
    ReloadRecNo = 0;
    KeyList k = keys;
    for (int r = 1; r <= WindowRows(); ++r) {
        const AList& a = Row(r);
        bool survives = false;
        if (a.Source == "FILE1")
            // Keys of list rows ("FILE2") leave every detail line standing.
            survives =
                mode != "FILE1" || !ListContains(k, DetailKey(a.Code, int(StrToIntDef0(a.Seq))));
        else if (a.Source == "FILE2")
            survives = !ListContains(k, PadCode(a.Code));
        if (survives) {
            ReloadSource = a.Source;
            ReloadRecNo = a.RecNo;
            return;
        }
    }
}

int TJibModel::DetailScrollMax() {
    return Ready() ? int(project_->Table(JibDetailTable).Engine().Count()) + 1 : 0;
}

// Returns the line's place in key order counted from 0, or -1 for a row that is no line. It moves
// the detail table to that line.
int TJibModel::DetailScrollPos(int row) {
    if (KindOf(row) != JibRowKind::Line) return -1;
    TVynTable& d = project_->Table(JibDetailTable);
    d.Go(Row(row).RecNo);
    return std::max(0, int(d.Engine().KeyNo()) - 1);
}

// ---- commands ----

void TJibModel::NormaliseJibRows() {
    if (!Ready()) return;
    if (NormaliseJibSheet(*project_)) JibReloadAtFirstRow();
}

// The window is refilled before shown() runs, so the callback finds the new rows, and the report
// comes after the callback. If there were errors, the window is filled again after the report.
void TJibModel::CalcJibAmounts(const std::function<void()>& shown, bool announce) {
    if (!Ready()) return;
    const JibTotals r = CalcJibTotals(*project_);
    if (r.built) JibReloadAtFirstRow();
    if (shown) shown();
    ReportJibCalculation(r, announce);
    if (r.errors) JibReloadAtFirstRow();
}

bool TJibModel::DeleteRecord(int row) {
    if (!Ready()) return false;
    bool own = false;
    // With nothing selected, the row itself becomes a one-key selection that is dropped again at
    // the end, whatever the outcome. A selection the user made stays if DeleteJibRows returns
    // false.
    if (TSelectList.items.empty()) {
        const AList& a = Row(row);
        if (a.Source == "FILE1") {
            ListEdit(TSelectList, "ADD", DetailKey(a.Code, int(StrToIntDef0(a.Seq))));
            SelectSource = "FILE1";
        } else if (a.Source == "FILE2") {
            ListEdit(TSelectList, "ADD", PadCode(a.Code));
            SelectSource = "FILE2";
        } else {
            return false;
        }
        own = true;
    }
    bool deleted = false;
    if (SelectSource == "FILE1") {
        int count = 0;
        // The anchor is chosen before the deletion, kept in locals and set again just before the
        // reload.
        FindReloadAnchor(TSelectList, "FILE1");
        const std::string source = ReloadSource;
        const uint32_t rec = ReloadRecNo;
        if (DeleteJibRows(*project_, TSelectList, true, count)) {
            TSelectList.items.clear();
            ReloadSource = source;
            ReloadRecNo = rec;
            ReloadWindow();
            ShowDeleteCount(count);
            deleted = count > 0;
        }
    }
    if (own) ClearSelection();
    return deleted;
}

// An item row qualifies. A line qualifies if its child code starts with 'F' or if the F_TF of its
// item is F, A or J.
bool TJibModel::MemoQualifies(int row) {
    const JibRowKind kind = KindOf(row);
    if (kind == JibRowKind::List) return true;
    if (kind != JibRowKind::Line) return false;
    const AList& a = Row(row);
    const std::string child = Trim(a.ChildCode);
    if (!child.empty() && child[0] == 'F') return true;
    TVynTable& list = project_->Table(JibListTable);
    // The seek moves the item table, so its position is remembered and restored.
    const uint32_t back = list.RecNo();
    const std::string tf =
        SeekExact(list, PadCode(a.Code)) ? Trim(list.Data().GetString("F_TF")) : std::string();
    if (back) list.Go(back);
    return tf == "F" || tf == "A" || tf == "J";
}

int TJibModel::ProposeSeqAt(int row) {
    const JibRowKind kind = KindOf(row);
    if (kind == JibRowKind::Empty) return -1;
    TVynTable& d = project_->Table(JibDetailTable);
    const AList& a = Row(row);
    const std::string head = PadCode(a.Code);
    if (kind == JibRowKind::List) {
        int first = 0;
        if (SeekSoft(d, head) || (!d.Eof() && d.Data().GetString("F_CODE") == head))
            if (!d.Eof() && d.Data().GetString("F_CODE") == head)
                first = int(d.Data().GetInteger("F_SEQ"));
        return ProposeJibSeq(0, first);
    }
    const int seq = int(StrToIntDef0(a.Seq));
    int next = 0;
    if (SeekExact(d, DetailKey(a.Code, seq))) {
        d.Skip(1);
        // The next record may already belong to another item; next then stays 0.
        if (!d.Eof() && d.Data().GetString("F_CODE") == head)
            next = int(d.Data().GetInteger("F_SEQ"));
    }
    return ProposeJibSeq(seq, next);
}

void TJibModel::AfterRenumber() {
    JibReloadAtFirstRow();
}

// ---- selection ----

void TJibModel::ClearSelection() {
    TSelectList.items.clear();
    SelectSource.clear();
    AnchorKey.clear();
    // The rows are not read again here, so the marks in the buffer have to be cleared by hand.
    for (AList& a : rows_.List)
        a.SelectMark.clear();
}

void TJibModel::SelectRows(const std::string& gesture, int row, bool compareMode) {
    if (compareMode) {
        ClearSelection();
        return;
    }
    if (gesture == "ESC") {
        ClearSelection();
        return;
    }
    // Only lines can be selected; a gesture on an item or an empty row changes nothing.
    if (KindOf(row) != JibRowKind::Line) return;
    AList& a = rows_.List.at(size_t(row));
    if (TSelectList.items.empty()) SelectSource = a.Source;
    if (SelectSource != a.Source) return;
    const std::string key = DetailKey(a.Code, int(StrToIntDef0(a.Seq)));
    // These gestures each toggle the one row and leave the rest of the selection alone.
    if (gesture == "CTRLCLICK" || gesture == "SPACE" || gesture == "SHIFTDOWN" ||
        gesture == "SHIFTUP") {
        if (ListContains(TSelectList, key)) {
            ListEdit(TSelectList, "DEL", key);
            a.SelectMark.clear();
        } else {
            ListEdit(TSelectList, "ADD", key);
            a.SelectMark = "+";
        }
        // Whenever exactly one key is left, it becomes the anchor for a later range. Selecting 10
        // and 20 and then dropping 10 moves the anchor to 20.
        if (TSelectList.items.size() == 1) AnchorKey = TSelectList.items.front();
        if (TSelectList.items.empty()) SelectSource.clear();
        return;
    }
    if (gesture != "SHIFTCLICK") return;
    if (TSelectList.items.empty()) {
        ListEdit(TSelectList, "ADD", key);
        AnchorKey = key;
        a.SelectMark = "+";
        return;
    }
    // A range replaces the selection, but AnchorKey stays, so a further shift-click measures from
    // the same line.
    TSelectList.items.clear();
    // Keys are compared as text, so the range is right only as long as text order agrees with the
    // table's key order.
    const std::string lo = std::min(AnchorKey, key), hi = std::max(AnchorKey, key);
    TVynTable& d = project_->Table(JibDetailTable);
    if (!SeekExact(d, lo)) {
        ShowMessage(MsgKind::Warning,
                    key < AnchorKey ? "선택 오류 입니다. 다시 선택십시오."
                                    : "선택 오류 입니다. 다시 선택하십시오.",
                    MsgCaption(MsgKind::Error));
    } else {
        // The walk goes through the table and not through the window, so lines scrolled out of
        // view, or lying under closed items between the two ends, are selected too.
        while (!d.Eof()) {
            const std::string k =
                DetailKey(d.Data().GetString("F_CODE"), int(d.Data().GetInteger("F_SEQ")));
            if (k > hi) break;
            ListEdit(TSelectList, "ADD", k);
            d.Skip(1);
        }
    }
    // Marks are set or cleared for every window row, which also removes those of the earlier
    // selection and, after a failed seek, leaves none.
    for (int r = 1; r <= WindowRows(); ++r) {
        AList& x = rows_.List.at(size_t(r));
        x.SelectMark =
            x.Source == "FILE1" &&
                    ListContains(TSelectList, DetailKey(x.Code, int(StrToIntDef0(x.Seq))))
                ? "+"
                : "";
    }
}

// ---- editing ----

bool TJibModel::CellEditable(int col, int row) const {
    // An empty row takes only a sequence number, which is how a new line starts. Items refuse
    // their code and the money cells; a line opens its money cells only if its child code is "G".
    if (col == jcTotal || col == jcS) return false;
    switch (KindOf(row)) {
    case JibRowKind::Empty:
        return col == jcSeq;
    case JibRowKind::List:
        return col != jcSeq && !IsMoneyCol(col);
    case JibRowKind::Line:
        if (IsMoneyCol(col)) return Upper(Trim(Row(row).ChildCode)) == "G";
        return true;
    }
    return false;
}

JibTyping TJibModel::FilterTyping(int col, int row, const std::string& text, int caret,
                                  bool subWinOpen) const {
    JibTyping r;
    r.text = text;
    r.caret = caret;
    // Removes the byte before the caret, the one just typed, instead of cutting the end. At a
    // limit of 12, a 13-byte text with the caret at 5 loses index 4 and the caret goes to 4.
    auto dropTyped = [&](size_t limit) {
        if (r.text.size() <= limit) return;
        const size_t at = caret > 0 ? size_t(caret - 1) : 0;
        r.text.erase(std::min(at, r.text.size() - 1), 1);
        r.caret = std::max(0, caret - 1);
        r.changed = true;
    };
    const JibRowKind kind = KindOf(row);
    if (col == jcCode && kind == JibRowKind::Line) {
        dropTyped(12);
        const std::string up = Upper(r.text);
        if (up != r.text) {
            r.text = up;
            r.changed = true;
        }
        const std::string t = TrimRight(r.text);
        // The pick list opens on the first character, except that F and G wait for a second one:
        // "A" opens it, "F" does not, "F1" does. The text is already in capitals here, so "f1"
        // behaves the same.
        if (!subWinOpen && !t.empty()) {
            const char first = t[0];
            if (t.size() == 1 && first != 'F' && first != 'G' && first != ' ') r.openPick = true;
            if (t.size() == 2 && (first == 'F' || first == 'G')) r.openPick = true;
        }
        return r;
    }
    if (col == jcName || col == jcSize || col == jcBigo) dropTyped(40);
    if (col == jcUnit) dropTyped(6);
    // A number cell takes what is typed as it comes: a text that is no
    // number is refused when it is committed, and corrected in place.
    return r;
}

std::string TJibModel::PrepareEditText(int col, int row) {
    if (KindOf(row) == JibRowKind::Empty) return {};
    std::string cell = TrimRight(Cell(col, row));
    // The money cells of a "G" line show amounts, but the edit is of the unit price. With a price
    // of 100 and an amount of 300, the cell shows 300 and the editor opens with 100. The buffer
    // cell is changed as well and keeps the price until the row is read again.
    if (KindOf(row) == JibRowKind::Line && IsMoneyCol(col) &&
        Upper(Trim(Row(row).ChildCode)) == "G") {
        const AList& a = Row(row);
        const double v = col == jcMa ? a.UnitMa : col == jcLa ? a.UnitLa : a.UnitEq;
        cell = Plain(v);
        rows_.Cells.at(size_t(row))[size_t(col)] = cell;
    }
    return cell;
}

// Items and lines both carry the item's code, so the nearest filled row above tells which item a
// new line belongs to. The result is empty if there is none.
std::string TJibModel::HeadAbove(int row) const {
    for (int r = row - 1; r >= 1; --r)
        if (KindOf(r) != JibRowKind::Empty) return Row(r).Code;
    return {};
}

// Moves the table behind the row to the row's record. The commit methods write to the current
// record and depend on this; false means that the record could not be reached.
bool TJibModel::OnRecord(int row) {
    const AList& a = Row(row);
    TVynTable& t = project_->Table(a.Source == "FILE1" ? JibDetailTable : JibListTable);
    return t.Go(a.RecNo) && !t.Eof();
}

JibCommit TJibModel::CommitJibEdit(int col, int row, const std::string& value,
                                   const std::string& oldText, bool enterUsed) {
    JibCommit c;
    if (!Ready()) return c;
    const JibRowKind kind = KindOf(row);
    if (kind == JibRowKind::Empty) {
        if (col == jcSeq) return CommitNewLine(row, value);
        c.reopen = true;
        return c;
    }
    // Numbers are tested before any table is touched. A text that is no number reopens the editor
    // with what was typed.
    if ((col == jcQty || IsMoneyCol(col)) && col != jcTotal) {
        std::string probe = value;
        if (!IsNumber(probe)) {
            ShowBadInput(value);
            c.reopen = true;
            c.keepTyped = true;
            return c;
        }
    }
    if (!OnRecord(row)) return c;
    if (kind == JibRowKind::Line) return CommitLine(col, row, value, oldText);
    return CommitList(col, row, value, enterUsed);
}

JibCommit TJibModel::CommitNewLine(int row, const std::string& value) {
    JibCommit c;
    const std::string v = Trim(value);
    if (v.empty()) {
        ShowMessage(MsgKind::Warning, "코드를 입력하십시오.");
        c.clearCell = true;
        return c;
    }
    const std::string head = HeadAbove(row);
    // With no item above, or with text that is no unsigned number, the edit is accepted but no
    // record is written.
    if (Trim(head).empty() || !IsUnsignedNumber(v)) {
        c.ok = true;
        return c;
    }
    // "12.5", 0 and numbers above JibMaxSeq are refused. The range is tested on the floating-point
    // value, before the conversion to int.
    if (v.find('.') != std::string::npos || StrToFloatDef0(v) > JibMaxSeq ||
        StrToFloatDef0(v) < 1) {
        ShowMessage(MsgKind::Warning, SeqFormatText);
        c.clearCell = true;
        c.reopen = true;
        return c;
    }
    const int seq = int(StrToIntDef0(v));
    TVynTable& d = project_->Table(JibDetailTable);
    // A sequence number may occur only once within an item.
    if (SeekExact(d, DetailKey(head, seq))) {
        ShowMessage(MsgKind::Warning, SameSeqText);
        c.clearCell = true;
        c.reopen = true;
        return c;
    }
    xbase::Table& t = d.Data();
    if (const xbase::Status s = t.Append(); !xbase::Done(s)) {
        SayJibFault(d, s);
        return c;
    }
    // Answered at the post (see xbase::Table::PutString).
    xbase::Ignore(t.PutString("F_CODE", Trim(head)));
    xbase::Ignore(t.PutInteger("F_SEQ", seq));
    // A new line starts with F_QMOD at 1 and the four other ratios at 100.
    const std::pair<const char*, double> ratios[] = {
        {"F_QMOD", 1}, {"F_QINC", 100}, {"F_TMOD", 100}, {"F_TQTY", 100}, {"F_QVAL", 100}};
    for (const auto& [field, value] : ratios)
        xbase::Ignore(t.PutDouble(field, value));
    if (!PostJibRow(d)) return c;
    // The refill brings the new record in, and GotoKey then puts it on the row where its number
    // was typed.
    RereadKeepingTop();
    GotoKey(DetailKey(head, seq), row);
    c.ok = true;
    c.reread = true;
    return c;
}

JibCommit TJibModel::CommitLine(int col, int row, const std::string& value,
                                const std::string& oldText) {
    JibCommit c;
    TVynTable& detail = project_->Table(JibDetailTable);
    xbase::Table& d = detail.Data();
    // Shared ending of the writing cases: only a successful write refills the window and sets
    // reread. PostNumbers may already have set reopen and keepTyped in c, and these go out with
    // it.
    auto written = [&](bool ok) {
        if (ok) {
            RereadKeepingTop();
            c.reread = true;
        }
        c.ok = ok;
        return c;
    };
    switch (col) {
    case jcSeq: {
        const std::string v = Trim(value);
        if (v.empty()) {
            ShowMessage(MsgKind::Warning, "Seq 번호를 입력하십시오.",
                        MsgCaption(MsgKind::Question));
            c.reopen = true;
            return c;
        }
        if (!IsIntegerText(v) || StrToIntDef0(v) > JibMaxSeq || StrToIntDef0(v) < 1) {
            ShowMessage(MsgKind::Warning, SeqFormatText);
            c.reopen = true;
            return c;
        }
        const int seq = int(StrToIntDef0(v));
        // An unchanged number writes nothing and leaves ok false, without a message.
        if (seq == int(d.GetInteger("F_SEQ"))) return c;
        const std::string code = d.GetString("F_CODE");
        // The search for a duplicate moves the table, so the edited record is remembered and gone
        // back to before the put. Otherwise the number would go to whatever record the seek
        // stopped on.
        const uint32_t rec = detail.RecNo();
        if (SeekExact(detail, DetailKey(code, seq))) {
            ShowMessage(MsgKind::Warning, SameSeqText, MsgCaption(MsgKind::Question));
            c.reopen = true;
            return c;
        }
        detail.Go(rec);
        xbase::Ignore(d.PutInteger("F_SEQ", seq)); // answered at the post
        if (!PostJibRow(detail)) return c;
        rows_.List.at(size_t(row)).Seq = std::to_string(seq);
        return written(true);
    }
    case jcSos: {
        const std::string v = TrimRight(value);
        // Only the first character counts, and it is stored as a capital: "sx" gives "S". An empty
        // text clears the mark; a first character outside the set changes nothing.
        if (!v.empty() && std::string_view("*SsNn ").find(v[0]) == std::string_view::npos) return c;
        return written(PostText(detail, "F_SOS", Upper(v.substr(0, 1))));
    }
    case jcCode: {
        const std::string code = Upper(Trim(value));
        // Compared without regard to case, so retyping the same code in small letters writes
        // nothing.
        if (code == Upper(Trim(oldText))) return c;
        if (!JibChildCodeAccepted(code)) {
            ShowMessage(MsgKind::Warning, BillCodeOnlyText);
            c.reopen = true;
            return c;
        }
        return written(WriteJibChildCode(*project_, code.substr(0, 12), oldText));
    }
    case jcName:
        return written(PostText(detail, "F_DES", value));
    case jcSize:
        return written(PostText(detail, "F_SIZE", value));
    case jcUnit:
        return written(PostText(detail, "F_QUNIT", value));
    case jcBigo:
        return written(PostText(detail, "F_BIGO", value));
    case jcQty:
        return written(PostNumbers(detail, {{"F_QQTY", StrToFloatDef0(value)}}, value, c));
    case jcTotal:
        return c;
    case jcMa:
    case jcLa:
    case jcEq: {
        const double v = StrToFloatDef0(value);
        // The typed number goes to the unit price and also to the ratio field paired with that
        // column: 250 in jcLa sets both F_TMOD and F_LA0.
        const char* ratio = col == jcMa ? "F_TQTY" : col == jcLa ? "F_TMOD" : "F_QVAL";
        const char* unit = col == jcMa ? "F_MA0" : col == jcLa ? "F_LA0" : "F_EQ0";
        return written(PostNumbers(detail, {{ratio, v}, {unit, v}}, value, c));
    }
    default:
        c.ok = true;
        return c;
    }
}

JibCommit TJibModel::CommitList(int col, int row, const std::string& value, bool enterUsed) {
    (void)row;
    JibCommit c;
    TVynTable& list = project_->Table(JibListTable);
    const char* field = nullptr;
    switch (col) {
    case jcName:
        field = "F_DES";
        break;
    case jcSize:
        field = "F_SIZE";
        // Asks the caller to go on to the quantity column when the size was finished with Enter.
        c.toQtyColumn = enterUsed;
        break;
    case jcUnit:
        field = "F_QUNIT";
        break;
    case jcBigo:
        field = "F_BIGO";
        break;
    case jcQty:
        c.ok = PostNumbers(list, {{"F_QQTY", StrToFloatDef0(value)}}, value, c);
        return c;
    // This cell of an item row is accepted without writing anything.
    case jcCode:
        c.ok = true;
        return c;
    default:
        return c;
    }
    c.ok = PostText(list, field, value);
    if (c.ok) {
        RereadKeepingTop();
        c.reread = true;
    }
    return c;
}

} // namespace vyn

// ---- the bill browser's tree ----

namespace vyn {

namespace {

std::string ComNaeLabel(int codeClass, const xbase::Table& t) {
    return GetNumberLabel(codeClass, t.GetString("F_TF"), t.GetString("F_TFNO"),
                          t.GetString("F_TFNOS"));
}

} // namespace

TComNaeRows::TComNaeRows(int rows) {
    SetRows(rows);
}

void TComNaeRows::SetRows(int rows) {
    List.assign(size_t(rows) + 2, AList{});
    Cells.assign(size_t(rows) + 2, {});
}

void TComNaeRows::ReadListRow(int row, TVynTable& list, bool hasLines, bool expanded) {
    const xbase::Table& t = list.Data();
    AList& a = List.at(size_t(row));
    a = AList{};
    a.Code = t.GetString("F_CODE");
    a.Sos = t.GetString("F_AUTO");
    a.Des = t.GetString("F_DES");
    a.Size = t.GetString("F_SIZE");
    // Over the rate tables an item has no amounts to read. For the bill, each part is cut to its
    // own decimals first and the total is formed from the cut parts, then cut again, so it follows
    // the parts as stored in the row.
    if (!Rates) {
        const RowDecimals d = Project ? DecimalsOfRow(*Project, nClass, a.Code) : RowDecimals{};
        a.AmtMa = CutDecimals(t.GetDouble("F_MA"), d.listMa);
        a.AmtLa = CutDecimals(t.GetDouble("F_LA"), d.listLa);
        a.AmtEq = CutDecimals(t.GetDouble("F_EQ"), d.listEq);
        a.AmtTotal = CutDecimals(a.AmtMa + a.AmtLa + a.AmtEq, d.listTotal);
    }
    a.ExpandMark = hasLines ? (expanded ? "-" : "+") : "";
    a.Source = "FILE2";
    a.RecNo = list.RecNo();
    auto& c = Cells.at(size_t(row));
    c = {};
    c[cnCode] = TrimRight(a.Code);
    c[cnMark] = TrimRight(a.Sos);
    c[cnChild] = ComNaeLabel(nClass, t);
    c[cnName] = TrimRight(a.Des);
    c[cnSize] = TrimRight(a.Size);
    c[cnQty] = ZeroToBlank(Plain(t.GetDouble("F_QQTY")));
    c[cnUnit] = TrimRight(t.GetString("F_QUNIT"));
}

void TComNaeRows::ReadDetailRow(int row, TVynTable& detail) {
    TFile1 line;
    ReadDetailLine(line, detail);
    AList& a = List.at(size_t(row));
    a = DetailLineRow(line);
    // Rate lines use a fixed four decimals, and neither unit prices nor a total are set here. The
    // decimals of the project's rows apply to the bill only.
    if (Rates) {
        a.AmtMa = CutDecimals(line.F_MA, 4);
        a.AmtLa = CutDecimals(line.F_LA, 4);
        a.AmtEq = CutDecimals(line.F_EQ, 4);
    } else {
        const RowDecimals d = Project ? DecimalsOfRow(*Project, nClass, a.Code) : RowDecimals{};
        a.UnitMa = CutDecimals(line.F_MA0, d.unitMa);
        a.UnitLa = CutDecimals(line.F_LA0, d.unitLa);
        a.UnitEq = CutDecimals(line.F_EQ0, d.unitEq);
        a.UnitTotal = CutDecimals(a.UnitMa + a.UnitLa + a.UnitEq, d.unitTotal);
        a.AmtMa = CutDecimals(line.F_MA, d.amtMa);
        a.AmtLa = CutDecimals(line.F_LA, d.amtLa);
        a.AmtEq = CutDecimals(line.F_EQ, d.amtEq);
        a.AmtTotal = CutDecimals(a.AmtMa + a.AmtLa + a.AmtEq, d.amtTotal);
    }
    a.Source = "FILE1";
    a.RecNo = detail.RecNo();
    auto& c = Cells.at(size_t(row));
    c = {};
    c[cnCode] = a.Seq;
    c[cnMark] = TrimRight(a.Sos);
    c[cnChild] = TrimRight(a.ChildCode);
    c[cnName] = TrimRight(a.Des);
    c[cnSize] = TrimRight(a.Size);
    c[cnQty] = ZeroToBlank(Plain(line.F_QQTY));
    c[cnUnit] = TrimRight(line.F_QUNIT);
}

void TComNaeRows::BlankRow(int row) {
    List.at(size_t(row)) = AList{};
    Cells.at(size_t(row)) = {};
}

void TComNaeRows::MoveRow(int dst, int src) {
    List.at(size_t(dst)) = List.at(size_t(src));
    Cells.at(size_t(dst)) = Cells.at(size_t(src));
}

TComNaeModel::TComNaeModel(int rows) : rows_(rows) {
    RowWindowKind kind;
    kind.rows = rows;
    window_ = std::make_unique<TRowWindow>(kind, rows_, TExpandedList);
}

TComNaeModel::~TComNaeModel() = default;

// A new project does not reach the window until OpenJob attaches its tables; only a null project
// takes effect there at once.
void TComNaeModel::SetProject(TProjInfo* project) {
    rows_.Project = project;
    if (!project) window_->SetTables(nullptr, nullptr);
}

// Tables given here take precedence over the project's, and a non-null list switches the rows to
// rate mode. Call OpenJob afterwards to attach them to the window.
void TComNaeModel::SetTables(TVynTable* list, TVynTable* detail) {
    ownList_ = list;
    ownDetail_ = detail;
    rows_.Rates = list != nullptr;
}

TVynTable* TComNaeModel::ListTable() const {
    if (ownList_) return ownList_;
    return rows_.Project ? &rows_.Project->Table(nFile2) : nullptr;
}

TVynTable* TComNaeModel::DetailTable() const {
    if (ownDetail_) return ownDetail_;
    return rows_.Project ? &rows_.Project->Table(nFile1) : nullptr;
}

bool TComNaeModel::Ready() const {
    TVynTable* list = ListTable();
    TVynTable* detail = DetailTable();
    return list && detail && list->Active() && detail->Active();
}

JibRowKind TComNaeModel::KindOf(int row) const {
    if (row < 1 || row > WindowRows()) return JibRowKind::Empty;
    const AList& a = Row(row);
    if (a.Source == "FILE2") return JibRowKind::List;
    if (a.Source == "FILE1") return JibRowKind::Line;
    return JibRowKind::Empty;
}

bool TComNaeModel::OpenJob(int codeClass) {
    nClass = std::clamp(codeClass, 0, 2);
    // The class fixes the table pair, lines first: class 1 uses tables 2 and 3. This must come
    // before Ready(), which looks the tables up by these numbers.
    nFile1 = nClass * 2;
    nFile2 = nClass * 2 + 1;
    rows_.nClass = nClass;
    if (!Ready()) {
        // Without active tables the window is detached and every row blanked, so nothing from the
        // previous job stays visible.
        window_->SetTables(nullptr, nullptr);
        for (int r = 1; r <= WindowRows(); ++r)
            rows_.BlankRow(r);
        return false;
    }
    window_->SetTables(ListTable(), DetailTable());
    const std::string key = TrimRight(StartKey);
    // The length tells the kinds of key apart: a longer one names a line, a shorter one an item.
    // An empty key, or one that cannot be found, starts at the first item.
    if (key.size() > RowCodeWidth) {
        window_->GotoKey(key, 1);
    } else {
        TVynTable& list = *ListTable();
        if (key.empty() || !SeekSoft(list, PadCode(Trim(key))) || list.Eof()) list.GoTop();
        window_->LoadWindowAt(RowSource::List, 1);
    }
    window_->SetCursor(1);
    return true;
}

// Opens or closes an item that has lines and returns the trimmed item code. A line row only
// returns its item's code; an empty row returns an empty string.
std::string TComNaeModel::ToggleRow(int row) {
    const JibRowKind kind = KindOf(row);
    if (kind == JibRowKind::Empty) return {};
    const AList& a = Row(row);
    // Copied because a refers into the row buffer, which RefillAt overwrites.
    const std::string code = a.Code;
    if (kind == JibRowKind::List && !a.ExpandMark.empty()) {
        ListEdit(TExpandedList, a.ExpandMark == "-" ? "DEL" : "ADD", code);
        RefillAt(row);
    }
    return Trim(code);
}

void TComNaeModel::ExpandItem(int row) {
    if (KindOf(row) == JibRowKind::List && Row(row).ExpandMark == "+") ToggleRow(row);
}

// Works from the item's row or from any of its lines. An item that is not open is left alone.
void TComNaeModel::CollapseItem(int row) {
    if (KindOf(row) == JibRowKind::Empty) return;
    const std::string code = Row(row).Code;
    if (!ListContains(TExpandedList, code)) return;
    ListEdit(TExpandedList, "DEL", code);
    // The item's own row stays where the line was.
    if (KindOf(row) == JibRowKind::Line) {
        TVynTable& list = *ListTable();
        if (!SeekExact(list, code)) return RefreshRows();
        int at = row;
        // Climbs to the row where the item stands. With the item in row 3 and its lines in 4 to 6,
        // collapsing from row 6 stops at 3. If the item has scrolled off above and the climb ends
        // on a line, row 1 is used.
        while (at > 1 && KindOf(at) == JibRowKind::Line && Row(at).Code == code)
            --at;
        if (KindOf(at) == JibRowKind::Line) at = 1;
        window_->LoadWindowAt(RowSource::List, at);
        window_->SetCursor(at);
        return;
    }
    RefillAt(row);
}

void TComNaeModel::ExpandAll() {
    if (!Ready()) return;
    // Every item code, with the shared progress window.
    TVynTable& list = *ListTable();
    // The loop runs the item table to its end, so its position is saved here and restored before
    // the refill.
    const uint32_t at = list.RecNo();
    TExpandedList.items.clear();
    ProgressStart(int(list.Engine().Count()), "모든 내역을 펼치고 있습니다.");
    for (list.GoTop(); !list.Eof(); list.Skip(1)) {
        const std::string code = list.Data().GetString("F_CODE");
        ProgressStep(1, "[" + code + "]를 펼치고 있습니다.");
        ListEdit(TExpandedList, "ADD", code);
    }
    if (at) list.Go(at);
    RefreshRows();
    ProgressEnd();
}

void TComNaeModel::CollapseAll() {
    TExpandedList.items.clear();
    // A line in row 1 disappears with the collapse and cannot serve as the anchor, so its item is
    // loaded there instead. An item in row 1 stays and RefreshRows can use it.
    if (KindOf(1) == JibRowKind::Line) {
        // Row 1 becomes its item.
        TVynTable& list = *ListTable();
        if (SeekExact(list, Row(1).Code)) {
            window_->LoadWindowAt(RowSource::List, 1);
            window_->SetCursor(1);
            return;
        }
    }
    RefreshRows();
}

// Refills the window with the item kept on the same row. The row must hold an item, since its
// record number is used on the item table; if the record cannot be reached, the view is refreshed
// from row 1.
void TComNaeModel::RefillAt(int row) {
    TVynTable& list = *ListTable();
    if (!list.Go(Row(row).RecNo)) return RefreshRows();
    window_->LoadWindowAt(RowSource::List, row);
    window_->SetCursor(row);
}

// Anchors on the record in row 1, so the top stays in place. Unlike the reload in TJibModel, the
// tables are not reopened.
void TComNaeModel::RefreshRows() {
    reloadSource_ = Row(1).Source;
    reloadRecNo_ = Row(1).RecNo;
    ReloadWindow();
}

void TComNaeModel::ReloadWindow() {
    if (!Ready()) return;
    const int cursor = window_->Cursor();
    window_->FillFrom(RowSourceFromName(reloadSource_), reloadRecNo_);
    window_->SetCursor(std::clamp(cursor, 1, WindowRows()));
}

// Builds keys in the form OpenJob reads back from StartKey: the padded code for an item, code plus
// sequence for a line, empty for an empty row.
std::string TComNaeModel::KeyOfRow(int row) const {
    switch (KindOf(row)) {
    case JibRowKind::List:
        return PadCode(TrimRight(Row(row).Code));
    case JibRowKind::Line:
        return DetailKey(TrimRight(Row(row).Code), int(StrToIntDef0(Row(row).Seq)));
    default:
        return {};
    }
}

void TComNaeModel::Hiding() {
    // Remembers the top row, so the next OpenJob starts the window there again.
    StartKey = KeyOfRow(1);
}

} // namespace vyn
