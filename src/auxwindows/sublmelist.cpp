#include "auxwindows/sublmelist.h"

#include "auxwindows/tableplace.h"

#include <algorithm>

#include "core/codescheme.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/startup.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "resources/rescopy.h"
#include "xbase/table.h"

namespace vyn {

// ---- views ----

PickListView PickListViewOf(int initJob, int job) {
    PickListView v;
    switch (job) {
    case ClassL:
        v.table = TblLCode, v.kind = 'L';
        break;
    case ClassG:
        v.table = TblGCode, v.kind = 'G';
        break;
    case ClassQ:
        v.table = TblQCode, v.kind = 0;
        break;
    case ClassF:
        v.table = PickFormulaTable, v.kind = 0;
        v.filter = "SubStr(F_CODE,1,1)=\"F\"";
        break;
    default:
        job = ClassM;
        v.table = TblMCode, v.kind = 'M';
        break;
    }
    v.job = v.keyJob = job;
    if (initJob == ClassE && v.kind != 0) {
        v.table = TblJlme;
        v.jlme = v.kind == 'M' ? "MA" : v.kind == 'L' ? "LA" : "EQ";
        v.filter = std::string("SubStr(F_CODE,1,1)=\"") + v.kind + "\"";
        v.keyJob = ClassJlme;
    }
    return v;
}

TVynTable* PickListTable(TProjInfo* project, const PickListView& v) {
    if (v.table == PickFormulaTable) return &FormulaTable;
    return project ? &project->Table(v.table) : nullptr;
}

std::string PickFindKind(const PickListView& v) {
    if (v.Jlme()) return std::string("J") + v.kind + "CODE";
    if (v.table == PickFormulaTable) return "FCODE";
    return TableFileName(v.table);
}

std::string PickSelectKind(const PickListView& v) {
    if (v.Jlme()) return "JLME";
    if (v.table == PickFormulaTable) return "FCODE";
    return TableFileName(v.table);
}

// ---- the list ----

namespace {

RowWindowKind FlatKind(int rows) {
    RowWindowKind k;
    k.rows = rows;
    k.pastEnd = PastEndRule::ShowLast;
    k.missingKey = MissingKeyRule::FirstRecord;
    return k;
}

std::string Field(const xbase::Table& t, const char* name) {
    return t.FieldIndex(name) >= 0 ? t.GetString(name) : std::string();
}

} // namespace

TSubLmeList::TSubLmeList(int rows)
    : rows_(size_t(rows + 2)), window_(FlatKind(rows), *this, noExpanded_) {}

bool TSubLmeList::Bind(TProjInfo* project, const PickListView& view) {
    project_ = project;
    view_ = view;
    const int s = project ? FindOpenProject(project->Code) : 0;
    slot_ = s > 0 ? s : 1;
    TVynTable* t = PickListTable(project, view);
    if (!t || !t->Active()) {
        window_.SetTables(nullptr, nullptr);
        EmptyRows();
        return false;
    }
    window_.SetTables(t, nullptr);
    return true;
}

void TSubLmeList::Open(const std::string& startKey) {
    if (!Table()) return;
    SharedTablePlace place({Table()}, &view_.filter);
    // A code typed whole or begun: its first record; else the first record.
    const bool found = SeekStartKey(*Table(), startKey);
    GotoKey(found ? Table()->Data().GetString("F_CODE") : std::string(), 1);
}

void TSubLmeList::GotoKey(const std::string& key, int row) {
    if (!Table()) return;
    SharedTablePlace place({Table()}, &view_.filter);
    const std::string code = Trim(key.substr(0, std::min(key.size(), RowCodeWidth)));
    window_.SetCursor(std::clamp(row, 1, RowCount()));
    // A key that is not found (or none) starts at the first record.
    window_.GotoKey(code.empty() ? std::string() : PadCode(code), std::max(1, row));
}

bool TSubLmeList::Scroll(ScrollCode code, int cursor, int pos) {
    if (!Table()) return false;
    SharedTablePlace place({Table()}, &view_.filter);
    window_.SetCursor(std::clamp(cursor, 1, RowCount()));
    return window_.Scroll(code, pos);
}

bool TSubLmeList::ScrollByKey(const std::string& word, int cursor) {
    const int n = RowCount();
    cursor = std::clamp(cursor, 1, n);
    ScrollCode code;
    if (word == "UP") {
        if (cursor > 1) {
            window_.SetCursor(cursor - 1);
            return false;
        }
        code = ScrollCode::LineUp;
    } else if (word == "DOWN") {
        if (cursor < n) {
            window_.SetCursor(cursor + 1);
            return false;
        }
        code = ScrollCode::LineDown;
    } else if (word == "PGUP") {
        if (cursor > 1) {
            window_.SetCursor(1);
            return false;
        }
        code = ScrollCode::PageUp;
    } else if (word == "PGDOWN") {
        if (cursor < n) {
            window_.SetCursor(n);
            return false;
        }
        code = ScrollCode::PageDown;
    } else {
        return false;
    }
    return Scroll(code, cursor);
}

void TSubLmeList::ShowFirst() {
    if (!Table()) return;
    SharedTablePlace place({Table()}, &view_.filter);
    window_.Recount();
    Table()->GoTop();
    window_.FillRows(1);
    window_.SetCursor(1);
}

void TSubLmeList::ShowLast() {
    if (!Table()) return;
    SharedTablePlace place({Table()}, &view_.filter);
    window_.Recount();
    Table()->GoBottom();
    window_.FillRows(1);
    window_.SetCursor(1);
}

void TSubLmeList::Reload(uint32_t recNo) {
    if (!Table()) return;
    SharedTablePlace place({Table()}, &view_.filter);
    window_.Recount();
    window_.FillFrom(recNo ? RowSource::List : RowSource::None, recNo);
}

void TSubLmeList::EmptyRows() {
    for (int r = 1; r <= RowCount(); ++r)
        BlankRow(r);
}

std::string TSubLmeList::SelectKeyOf(int row) const {
    const SubLmeRow& r = Row(row);
    if (r.recNo == 0) return {};
    return MakeSelectKey(slot_, view_.keyJob, r.code);
}

bool TSubLmeList::Toggle(int row) {
    if (row < 1 || row > RowCount()) return false;
    const std::string key = SelectKeyOf(row);
    if (key.empty()) return false;
    rows_[size_t(row)].mark = ToggleSelection(key) ? "+" : "";
    return true;
}

void TSubLmeList::Remark() {
    for (int r = 1; r <= RowCount(); ++r) {
        const std::string key = SelectKeyOf(r);
        rows_[size_t(r)].mark = !key.empty() && IsSelected(key) ? "+" : "";
    }
}

PickRow TSubLmeList::PickRowOf(int row) const {
    PickRow p;
    if (row < 1 || row > RowCount()) return p;
    p.mark = Row(row).source;
    p.code = Row(row).code;
    return p;
}

bool TSubLmeList::PositionOn(int row) {
    if (row < 1 || row > RowCount() || !Table() || rows_[size_t(row)].recNo == 0) return false;
    if (Table()->RecNo() != rows_[size_t(row)].recNo) Table()->Go(rows_[size_t(row)].recNo);
    return true;
}

void TSubLmeList::SyncScrollPos(int row) {
    if (!Table() || row < 1 || row > RowCount() || rows_[size_t(row)].recNo == 0) return;
    SharedTablePlace place({Table()}, &view_.filter);
    window_.SyncScrollPos(row);
}

void TSubLmeList::ReadListRow(int row, TVynTable& list, bool, bool) {
    const xbase::Table& t = list.Data();
    SubLmeRow& r = rows_.at(size_t(row));
    r = SubLmeRow{};
    r.code = PadCode(t.GetString("F_CODE"));
    r.name = t.GetString("F_DES");
    r.size = Field(t, "F_SIZE");
    r.recNo = list.RecNo();
    r.source = TableFileName(TblMCode);
    r.cells[pcCode] = t.GetString("F_CODE");
    r.cells[pcSCode] = Field(t, "F_SCODE");
    r.cells[pcName] = r.name;
    r.cells[pcSize] = r.size;
    r.cells[pcUnit] = Field(t, "F_QUNIT");
    r.cells[pcBigo] = Field(t, "F_BIGO");
    if (!SubSelectList.items.empty() && IsSelected(MakeSelectKey(slot_, view_.keyJob, r.code)))
        r.mark = "+";
}

void TSubLmeList::BlankRow(int row) {
    rows_.at(size_t(row)) = SubLmeRow{};
}

void TSubLmeList::MoveRow(int dst, int src) {
    rows_.at(size_t(dst)) = rows_.at(size_t(src));
}

// ---- the row strip ----

std::string StripAmount(double v) {
    if (v == 0) return {};
    return FormatNumMaxDecimals(v, 0, 1);
}

LmeStrip LmeStripOf(char kind, const xbase::Table& t, int applied) {
    LmeStrip s;
    const int hot = applied == 2 ? 1 : applied == 3 ? 2 : 0;
    auto price = [&](const char* stem, int n) {
        const std::string name = std::string(stem) + char('0' + n);
        return t.FieldIndex(name.c_str()) >= 0 ? t.GetDouble(name.c_str()) : 0.0;
    };
    for (int r = 0; r < 3; ++r) {
        const double ma = kind == 'M' || kind == 'G' ? price("F_MA", r + 1) : 0;
        const double la = kind == 'L' || kind == 'G' ? price("F_LA", r + 1) : 0;
        const double eq = kind == 'G' ? price("F_EQ", r + 1) : 0;
        s.values[size_t(0 * 3 + r)] = StripAmount(ma);
        s.values[size_t(1 * 3 + r)] = StripAmount(la);
        s.values[size_t(2 * 3 + r)] = StripAmount(eq);
        s.values[size_t(3 * 3 + r)] = StripAmount(ma + la + eq);
    }
    const int own = kind == 'M' ? 0 : kind == 'L' ? 1 : -1;
    for (int c = 0; c < 4; ++c)
        if (own < 0 || c == own || c == 3) s.red[size_t(c * 3 + hot)] = true;
    return s;
}

std::string CodeSystemText(char kind, const std::string& code, const std::string& code2,
                           const std::string& scode, const std::string& scode1) {
    if (Trim(code).empty()) return {};
    std::string line;
    if (kind != 'G') {
        if (code == code2)
            line = "[표준코드체계]";
        else if (!Trim(code2).empty())
            line += " [표준코드.." + TrimRight(code2) + "]";
        else
            line = "[사용자코드]";
    }
    const std::string lead = kind == 'G' ? "" : " ";
    if (!Trim(scode1).empty())
        line += scode == scode1 ? lead + "[시설코드체계]"
                                : lead + "[시설코드.." + TrimRight(scode1) + "]";
    else if (!Trim(scode).empty())
        line += lead + "[사용자코드]";
    return line;
}

std::string CodeSystemTextOf(char kind, const xbase::Table& t) {
    return CodeSystemText(kind, Field(t, "F_CODE"), Field(t, "F_CODE2"), Field(t, "F_SCODE"),
                          Field(t, "F_SCODE1"));
}

// ---- deletion ----

bool DeleteInList(TSubLmeList& list, int row, int& deleted) {
    const PickListView& v = list.View();
    TProjInfo* p = list.Project();
    if (!p || v.kind == 0 || !list.Table()) return false;
    // Only this list's own keys, as bare codes.
    const std::string prefix = std::to_string(list.Slot() % 10) + std::to_string(v.keyJob % 10);
    KeyList codes;
    std::vector<std::string> own;
    for (const std::string& k : SubSelectOrder)
        if (k.size() > 2 && k.compare(0, 2, prefix) == 0) {
            own.push_back(k);
            codes.items.push_back(PadCode(k.substr(2)));
        }
    if (codes.items.empty()) {
        if (row < 1 || row > list.RowCount() || list.Row(row).recNo == 0) return false;
        codes.items.push_back(list.Row(row).code);
    }
    codes.sorted = false;
    bool done = false;
    if (v.Jlme())
        done = DeleteSelectedJLme(*p, codes, deleted);
    else if (v.kind == 'M')
        done = DeleteSelectedMaterials(*p, codes, deleted);
    else if (v.kind == 'L')
        done = DeleteSelectedLabour(*p, codes, deleted);
    else
        done = DeleteSelectedExpenses(*p, codes, deleted);
    if (!done) return false;
    for (const std::string& k : own)
        if (IsSelected(k)) ToggleSelection(k);
    return true;
}

} // namespace vyn
