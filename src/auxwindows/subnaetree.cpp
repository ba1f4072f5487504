#include "auxwindows/subnaetree.h"

#include <cstdio>

#include "auxwindows/tableplace.h"
#include "boq/rowtexts.h"
#include "core/codescheme.h"
#include "core/progress.h"
#include "core/projinfo.h"
#include "core/startup.h"
#include "core/utils.h"
#include "core/vyntable.h"

namespace vyn {

namespace {

// Quantities: the general decimal text (15 significant digits), blank for 0.
std::string QtyText(double v) {
    if (v == 0) return {};
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

} // namespace

SubColumns SubColumns::Default() {
    SubColumns c;
    for (int i = 0; i < SubColCount; ++i)
        c.col[size_t(i)] = i + 1;
    c.count = SubColCount + 1;
    return c;
}

// ---- rows ----

TSubNaeRows::TSubNaeRows(int rows) {
    SetRows(rows);
}

void TSubNaeRows::SetRows(int rows) {
    List.assign(size_t(rows + 2), AList{});
    Cells.assign(size_t(rows + 2), std::vector<std::string>(size_t(SubColCount + 1)));
}

const std::string& TSubNaeRows::Cell(int col, int row) const {
    static const std::string empty;
    if (row < 0 || size_t(row) >= Cells.size() || col < 0) return empty;
    const auto& line = Cells[size_t(row)];
    return size_t(col) < line.size() ? line[size_t(col)] : empty;
}

void TSubNaeRows::Put(int row, SubCol c, const std::string& text) {
    const int col = cols_.col[size_t(c)];
    if (col < 0) return;
    auto& line = Cells.at(size_t(row));
    if (size_t(col) >= line.size()) line.resize(size_t(col) + 1);
    line[size_t(col)] = TrimRight(text);
}

std::string TSubNaeRows::SelectKeyOf(int row) const {
    const AList& a = List.at(size_t(row));
    if (a.Source == "FILE2") return MakeSelectKey(slot_, class_, a.Code);
    if (a.Source == "FILE1") return MakeSelectKey(slot_, class_, a.Code, std::atoi(a.Seq.c_str()));
    return {};
}

void TSubNaeRows::Remark() {
    for (size_t r = 1; r < List.size(); ++r) {
        const std::string key = SelectKeyOf(int(r));
        List[r].SelectMark = !key.empty() && IsSelected(key) ? "+" : "";
    }
}

void TSubNaeRows::ReadListRow(int row, TVynTable& list, bool hasLines, bool expanded) {
    const xbase::Table& t = list.Data();
    AList& a = List.at(size_t(row));
    a = AList{};
    a.Code = t.GetString("F_CODE");
    a.Sos = t.GetString("F_AUTO");
    if (t.FieldIndex("F_SCODE") >= 0) a.SCode = t.GetString("F_SCODE");
    a.Des = t.GetString("F_DES");
    a.Size = t.GetString("F_SIZE");
    a.RecNo = list.RecNo();
    a.Source = "FILE2";
    a.ProjMark = t.GetString("F_PROJ");
    a.ExpandMark = hasLines ? (expanded ? "-" : "+") : "";
    a.SelectMark = !SubSelectList.items.empty() && IsSelected(SelectKeyOf(row)) ? "+" : "";
    auto& line = Cells.at(size_t(row));
    std::fill(line.begin(), line.end(), std::string());
    Put(row, scCode, a.Code);
    Put(row, scSos, a.Sos);
    Put(row, scChild,
        GetNumberLabel(class_, t.GetString("F_TF"), t.GetString("F_TFNO"), t.GetString("F_TFNOS")));
    Put(row, scSCode, a.SCode);
    Put(row, scName, a.Des);
    Put(row, scSize, a.Size);
    Put(row, scQty, QtyText(t.GetDouble("F_QQTY")));
    Put(row, scUnit, t.GetString("F_QUNIT"));
    Put(row, scBigo, t.GetString("F_BIGO"));
}

void TSubNaeRows::ReadDetailRow(int row, TVynTable& detail) {
    const xbase::Table& t = detail.Data();
    AList& a = List.at(size_t(row));
    a = AList{};
    a.Code = t.GetString("F_CODE");
    a.Seq = std::to_string(t.GetInteger("F_SEQ"));
    a.Sos = t.GetString("F_SOS");
    a.ChildCode = t.GetString("F_CODE1");
    if (t.FieldIndex("F_SCODE") >= 0) a.SCode = t.GetString("F_SCODE");
    a.Des = t.GetString("F_DES");
    a.Size = t.GetString("F_SIZE");
    a.RecNo = detail.RecNo();
    a.Source = "FILE1";
    a.SelectMark = !SubSelectList.items.empty() && IsSelected(SelectKeyOf(row)) ? "+" : "";
    auto& line = Cells.at(size_t(row));
    std::fill(line.begin(), line.end(), std::string());
    Put(row, scCode, a.Seq); // painted right-aligned
    Put(row, scSos, a.Sos);
    Put(row, scChild, a.ChildCode);
    Put(row, scSCode, a.SCode);
    Put(row, scName, a.Des);
    Put(row, scSize, a.Size);
    Put(row, scQty, QtyText(t.GetDouble("F_QQTY")));
    Put(row, scUnit, t.GetString("F_QUNIT"));
    Put(row, scBigo, t.GetString("F_BIGO"));
}

void TSubNaeRows::BlankRow(int row) {
    List.at(size_t(row)) = AList{};
    auto& line = Cells.at(size_t(row));
    std::fill(line.begin(), line.end(), std::string());
}

void TSubNaeRows::MoveRow(int dst, int src) {
    List.at(size_t(dst)) = List.at(size_t(src));
    Cells.at(size_t(dst)) = Cells.at(size_t(src));
}

// ---- the tree ----

namespace {

RowWindowKind KindFor(int rows, int mode) {
    RowWindowKind k;
    k.rows = rows;
    k.missingKey = MissingKeyRule::FirstRecord;
    k.expandAtDetailKey = mode != SubModeChildPick;
    return k;
}

} // namespace

TSubNaeTree::TSubNaeTree(int rows, int mode)
    : rows_(rows), window_(KindFor(rows, mode), rows_, Expanded) {
    Expanded.sorted = true;
}

bool TSubNaeTree::Bind(TProjInfo* project, int codeClass) {
    int detail = 0, list = 1;
    switch (codeClass) {
    case ClassH:
        detail = TblHCode1, list = TblHCode2;
        break;
    case ClassE:
        detail = TblECode1, list = TblECode2;
        break;
    case ClassJ:
        detail = TblJCode1, list = TblJCode2;
        break;
    default:
        codeClass = ClassN;
        detail = TblNCode1, list = TblNCode2;
        break;
    }
    nFileM = TblMCode, nFileL = TblLCode, nFileG = TblGCode;
    if (codeClass == ClassE) nFileM = nFileL = nFileG = TblJlme;
    nFile1 = detail;
    nFile2 = list;
    nClass = codeClass;
    project_ = project;
    const int s = project ? FindOpenProject(project->Code) : 0;
    slot_ = s > 0 ? s : 1;
    rows_.SetShown(nClass, slot_);
    if (!project || !project->Table(list).Active() || !project->Table(detail).Active()) {
        window_.SetTables(nullptr, nullptr);
        return false;
    }
    window_.SetTables(&project->Table(list), &project->Table(detail));
    window_.Recount();
    return true;
}

SharedTablePlace TSubNaeTree::Place() {
    return SharedTablePlace({window_.Kind().list, window_.Kind().detail});
}

bool TSubNaeTree::SeekDetailKey(const std::string& key, const SubWinState& s) {
    TVynTable& detail = *window_.Kind().detail;
    const std::string code = key.substr(0, RowCodeWidth);
    if (!detail.Engine().Seek(DetailKey(code, std::atoi(Trim(key.substr(RowCodeWidth)).c_str())),
                              false))
        return false;
    // The line's item opens expanded, except for a cell pick.
    if (s.SubCallMode != SubModeChildPick) ListEdit(Expanded, "ADD", PadCode(code));
    return true;
}

void TSubNaeTree::Open(const std::string& startKey, const SubWinState& s) {
    if (!window_.Kind().list) return;
    const SharedTablePlace place = Place();
    TVynTable& list = *window_.Kind().list;
    TVynTable& detail = *window_.Kind().detail;
    if (s.SubCallMode == SubModeSheet) {
        // Every item of the job opens expanded.
        for (list.GoTop(); !list.Eof(); list.Skip(1))
            ListEdit(Expanded, "ADD", PadCode(list.Data().GetString("F_CODE")));
    }
    const std::string key = Trim(startKey);
    window_.SetCursor(1);
    if (key.size() > RowCodeWidth) {
        if (SeekDetailKey(key, s)) {
            window_.StartAtDetailLine(1, detail.RecNo());
            return;
        }
        list.GoTop();
    } else if (SeekStartKey(list, key)) {
        // A code begun stands on the first item that begins with it; only a
        // whole code opens its item.
        const bool keep = s.SubCallMode == SubModeChildPick ||
                          (s.SubCallMode == SubModeBillPanel && s.SubStartKind == "M");
        if (!keep && Trim(list.Data().GetString("F_CODE")) == key)
            ListEdit(Expanded, "ADD", PadCode(key));
    }
    window_.FillRows(1);
}

void TSubNaeTree::GotoKey(const std::string& key, int row, const SubWinState& s) {
    if (!window_.Kind().list) return;
    const SharedTablePlace place = Place();
    if (key.size() > RowCodeWidth) {
        if (SeekDetailKey(key, s)) {
            window_.LoadWindowAt(RowSource::Detail, row);
            return;
        }
        window_.GotoKey("", row);
        return;
    }
    // A code as typed (the go-to dialog hands it unpadded) is sought as
    // every code key is: padded to the code width.
    window_.GotoKey(PadCode(Trim(key)), row);
}

void TSubNaeTree::Reload(RowSource source, uint32_t recNo) {
    if (!window_.Kind().list) return;
    const SharedTablePlace place = Place();
    window_.Recount();
    window_.FillFrom(source, recNo);
}

void TSubNaeTree::Refresh() {
    const AList& top = rows_.List[1];
    Reload(RowSourceFromName(top.Source), top.RecNo);
}

bool TSubNaeTree::ScrollByKey(const std::string& word, int cursor) {
    if (!window_.Kind().list) return false;
    const SharedTablePlace place = Place();
    ScrollCode code;
    if (word == "UP")
        code = ScrollCode::LineUp;
    else if (word == "DOWN")
        code = ScrollCode::LineDown;
    else if (word == "PGUP")
        code = ScrollCode::PageUp;
    else if (word == "PGDOWN")
        code = ScrollCode::PageDown;
    else
        return false;
    window_.SetCursor(cursor);
    return window_.Scroll(code);
}

void TSubNaeTree::ShowFirst() {
    if (!window_.Kind().list) return;
    const SharedTablePlace place = Place();
    window_.Kind().list->GoTop();
    window_.FillRows(1);
    window_.SetCursor(1);
}

void TSubNaeTree::ShowLast() {
    if (!window_.Kind().list) return;
    const SharedTablePlace place = Place();
    window_.Kind().list->GoBottom();
    window_.FillRows(1);
    window_.SetCursor(1);
}

void TSubNaeTree::RereadFrom(int row) {
    const AList& a = rows_.List.at(size_t(row));
    if (a.Source != "FILE2" || !window_.Kind().list) return;
    const SharedTablePlace place = Place();
    window_.Kind().list->Go(a.RecNo);
    window_.FillRows(row);
}

bool TSubNaeTree::ToggleItem(int row) {
    const AList& a = rows_.List.at(size_t(row));
    if (a.Source != "FILE2" || !window_.Kind().list) return false;
    const SharedTablePlace place = Place();
    if (a.ExpandMark == "-")
        ListEdit(Expanded, "DEL", PadCode(a.Code));
    else if (a.ExpandMark == "+")
        ListEdit(Expanded, "ADD", PadCode(a.Code));
    window_.Kind().list->Go(a.RecNo);
    window_.SetCursor(row);
    window_.FillRows(row);
    return true;
}

bool TSubNaeTree::ExpandItem(int row) {
    const AList& a = rows_.List.at(size_t(row));
    if (a.Source != "FILE2" || a.ExpandMark != "+") return false;
    return ToggleItem(row);
}

bool TSubNaeTree::CollapseItem(int row) {
    const AList a = rows_.List.at(size_t(row));
    if (!window_.Kind().list) return false;
    const SharedTablePlace place = Place();
    if (a.Source == "FILE2") {
        if (a.ExpandMark != "-") return false;
        return ToggleItem(row);
    }
    if (a.Source != "FILE1") return false;
    ListEdit(Expanded, "DEL", PadCode(a.Code));
    // The item's own row is the first row above whose code differs.
    for (int r = row - 1; r >= 1; --r) {
        const AList& up = rows_.List[size_t(r)];
        if (up.Code != a.Code || up.Source == "FILE2") {
            if (up.Source == "FILE2" && up.Code == a.Code) {
                window_.Kind().list->Go(up.RecNo);
                window_.FillRows(r);
                window_.SetCursor(r);
                return true;
            }
            Refresh();
            window_.SetCursor(r + 1);
            return true;
        }
    }
    TVynTable& list = *window_.Kind().list;
    if (!list.Engine().Seek(PadCode(a.Code), false)) list.GoTop();
    window_.FillRows(1);
    window_.SetCursor(1);
    return true;
}

void TSubNaeTree::ExpandAll(bool progress) {
    if (!window_.Kind().list) return;
    const SharedTablePlace place = Place();
    TVynTable& list = *window_.Kind().list;
    const AList top = rows_.List[1];
    Expanded.items.clear();
    const uint32_t count = list.Engine().Count();
    if (progress) ProgressStart(int(count), "모든 내역을 펼치고 있습니다.");
    int n = 0;
    for (list.GoTop(); !list.Eof(); list.Skip(1)) {
        const std::string code = list.Data().GetString("F_CODE");
        if (progress) ProgressStep(++n, "[" + code + "]를 펼치고 있습니다.");
        Expanded.items.push_back(PadCode(code));
    }
    ListContains(Expanded, std::string()); // sorts the list
    Reload(RowSourceFromName(top.Source), top.RecNo);
    if (progress) ProgressEnd();
}

void TSubNaeTree::CollapseAll() {
    if (!window_.Kind().list) return;
    const SharedTablePlace place = Place();
    TVynTable& list = *window_.Kind().list;
    const std::string code = rows_.List[1].Code;
    uint32_t rec = 0;
    if (!code.empty() && list.Engine().Seek(PadCode(code), false)) rec = list.RecNo();
    Expanded.items.clear();
    Reload(rec ? RowSource::List : RowSource::None, rec);
}

PickRow TSubNaeTree::PickRowOf(int row) const {
    PickRow p;
    if (row < 1 || size_t(row) >= rows_.List.size()) return p;
    const AList& a = rows_.List[size_t(row)];
    p.mark = a.Source;
    p.code = a.Code;
    p.seq = a.Source == "FILE1" ? std::atoi(a.Seq.c_str()) : 0;
    p.child = a.ChildCode;
    return p;
}

bool TSubNaeTree::PositionOn(int row) {
    if (!project_ || row < 1 || size_t(row) >= rows_.List.size()) return false;
    const AList& a = rows_.List[size_t(row)];
    if (a.RecNo == 0) return false;
    TVynTable& t = project_->Table(a.Source == "FILE1" ? nFile1 : nFile2);
    if (t.RecNo() != a.RecNo) t.Go(a.RecNo);
    return true;
}

} // namespace vyn
