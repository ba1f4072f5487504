#include "pricedb/sicode.h"

#include <algorithm>
#include <filesystem>

#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/numfmt.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/startup.h"
#include "core/syscom.h"
#include "core/utils.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "pricedb/rowedit.h"
#include "xbase/exprquote.h"

namespace vyn {

namespace {

std::string Pad(std::string_view s, size_t width = CodeWidth) {
    std::string out(s.substr(0, std::min(s.size(), width)));
    out.resize(width, ' ');
    return out;
}
std::string Text(TVynTable& t, std::string_view name) {
    if (!t.Active() || t.Data().FieldIndex(name) < 0) return {};
    return t.Data().GetString(name);
}
bool Seek(TVynTable& t, int order, const std::string& key) {
    return t.Active() && t.SetOrder(order) && t.Engine().SeekExact(key);
}
std::string Mid(const std::string& s, size_t from, size_t count = std::string::npos) {
    return from >= s.size() ? std::string() : s.substr(from, count);
}

// The name line of the unit question: the target's name and size.
std::string NameLine(TVynTable& target) {
    return Trim(Text(target, "F_DES")) + " " + Trim(Text(target, "F_SIZE"));
}

constexpr const char* kHeavy = "중기";
constexpr const char* kLabourPrefix = "5690001";

} // namespace

int TSICodeSession::TargetTable() const {
    return tableIndex == TblGCode ? TblGCode : TblJlme;
}

bool TSICodeSession::SetInit(TProjInfo& proj, const std::vector<std::string>& selected, int index) {
    return SetInit(proj, selected, index, SyscomDir().string());
}

bool TSICodeSession::SetInit(TProjInfo& proj, const std::vector<std::string>& selected, int index,
                             const std::string& syscom) {
    project = &proj;
    tableIndex = index;
    changed = false;
    labour = ResolveLabourSource(proj, labourTables);
    updateMode = !selected.empty() &&
                 Ask(MsgKind::Question, "선택되어진 코드가 있습니다.\n\n갱신작업을 하시겠습니까?",
                     MsgButtons::YesNo, MsgButton::None, "확인") == MsgButton::Yes;
    struct {
        TVynTable* t;
        const char* file;
        SyscomTable id;
        int order;
    } open[] = {{&siClass, "SICODECLAS.DBF", SyscomTable::SiCodeClas, 1},
                {&siCode, "SICODE.DBF", SyscomTable::SiCode, 1},
                {&siCdmk, "SICODECDMK.DBF", SyscomTable::SiCodeCdmk, 1},
                {&mappingL, "MAPPINGL.DBF", SyscomTable::MappingL, 2}};
    for (auto& o : open) {
        const std::string base = std::filesystem::path(o.file).stem().string();
        const bool indexed = !FindFileNoCase(syscom, base + ".CDX").empty();
        if (!o.t->OpenTable(syscom, o.file, "CDX")) {
            ShowMessage(MsgKind::Warning, std::string(o.file) + "를 찾을 수 없습니다.", "확인");
            return false;
        }
        if (!indexed)
            for (const TagDef& tag : SyscomTableDefinition(o.id).tags)
                CreateIndexTag(*o.t, tag.tag, tag.key, tag.condition);
        o.t->SetOrder(o.order);
    }
    targets.clear();
    // Targets come from the table the updates write.
    TVynTable& t = proj.Table(TargetTable());
    if (updateMode)
        for (const std::string& code : selected)
            if (t.Active() && t.Engine().SeekExact(Pad(TrimRight(code))))
                targets.push_back({Pad(TrimRight(code)), Text(t, "F_SCODE"), Text(t, "F_DES"),
                                   Text(t, "F_SIZE"), Text(t, "F_QUNIT"), ""});
    if (targets.empty()) updateMode = false;
    targetIndex = 1;
    marks.Clear();
    return true;
}

TClassNode TSICodeSession::Tree() {
    TClassNode root{"", "전체", "", "", {}};
    if (siClass.SetOrder(1) && siClass.GoTop())
        while (!siClass.Eof() && Text(siClass, "F_CODE").rfind("..", 0) == 0) {
            const std::string code = Text(siClass, "F_CODE");
            TClassNode top{code, Trim(Text(siClass, "F_DES")), "", "", {}};
            const uint32_t here = siClass.RecNo();
            const std::string key = Mid(code, 1, 3);
            siClass.Engine().SeekSoft(key);
            for (; !siClass.Eof() && Text(siClass, "F_CODE").substr(0, 3) == key; siClass.Skip(1))
                top.children.push_back(
                    {Text(siClass, "F_CODE"), Trim(Text(siClass, "F_DES")), "", "", {}});
            root.children.push_back(std::move(top));
            siClass.Go(here);
            siClass.Skip(1);
        }
    if (tableIndex == TblJlme)
        root.children.push_back({"", kHeavy, "", "", {{"", kHeavy, "", "", {}}}});
    return root;
}

std::vector<TClassRow> TSICodeSession::ListGroups(int level, const TClassNode& node,
                                                  const TClassNode* parent, std::string& path,
                                                  bool& unchanged) {
    std::vector<TClassRow> rows;
    unchanged = false;
    auto groups = [&](const std::string& key) {
        if (Seek(siCdmk, 1, Pad(key, 5)))
            for (; !siCdmk.Eof() && Trim(Text(siCdmk, "F_ACODE")) == key; siCdmk.Skip(1))
                rows.push_back({"..." + TrimRight(Text(siCdmk, "F_DES")), siCdmk.RecNo(), "CDMK"});
    };
    const bool heavy = tableIndex == TblJlme && node.name == kHeavy && node.code.empty();
    if (level == 0) {
        path.clear();
        groups("E");
    } else if (level == 1) {
        path = "전체";
        if (siClass.SetOrder(1) && siClass.GoTop())
            for (; !siClass.Eof() && Text(siClass, "F_CODE").rfind("..", 0) == 0; siClass.Skip(1))
                rows.push_back(
                    {"." + TrimRight(Text(siClass, "F_DES")), siClass.RecNo(), "CLASS1"});
        if (tableIndex == TblJlme) rows.push_back({std::string(".") + kHeavy, 0, "CLASS1"});
    } else if (level == 2) {
        const std::string key = Mid(node.code, 1, 3);
        if (heavy) {
            rows.push_back({std::string("..") + kHeavy, 0, "CLASS2"});
        } else if (siClass.SetOrder(1) && siClass.Engine().SeekSoft(key)) {
            for (; !siClass.Eof() && Text(siClass, "F_CODE").substr(0, 3) == key; siClass.Skip(1))
                rows.push_back(
                    {".." + TrimRight(Text(siClass, "F_DES")), siClass.RecNo(), "CLASS2"});
        }
        if (rows.empty()) {
            unchanged = true;
            return rows;
        }
        path = "전체=>" + node.name;
    } else {
        std::string key = Trim(node.code.substr(0, std::min<size_t>(5, node.code.size())));
        if (key == ".5001") key = "L";
        groups(heavy ? "E" : key);
        if (rows.empty()) {
            unchanged = true;
            return rows;
        }
        path = "전체=>" + (parent ? parent->name : std::string()) + "=>" + node.name;
    }
    return rows;
}

void TSICodeSession::OpenGroupRow(const TClassRow& row) {
    std::string low, high;
    if (row.kind == "CDMK") {
        if (!siCdmk.Go(row.recno)) return;
        const std::string prefix = Trim(Mid(Text(siCdmk, "F_CODE"), 1, 7));
        low = prefix + (prefix == kLabourPrefix ? "7172" : "0000");
        high = prefix + "9999";
    } else if (row.kind == "L") {
        if (!siCode.Go(row.recno)) return;
        low = high = TrimRight(Text(siCode, "F_CODE"));
    } else {
        return;
    }
    siCode.SetOrder(1);
    siCode.Engine().SetScope(low, high);
    siCode.GoTop();
    if (siCode.Eof()) {
        siCode.Engine().ClearScope();
        siCode.GoTop();
    }
}

std::vector<TClassRow> TSICodeSession::FindInCatalogue(const std::string& word,
                                                       std::string& header) {
    lastWord = word;
    std::vector<TClassRow> rows;
    const std::string filter = "at(" + xbase::QuoteLiteral(word) + ",F_DES)>0";
    const bool heavy = tableIndex == TblECode2;
    header = std::string(heavy ? "        중기 추림:  [" : "        경비 추림:  [") + word + "]";
    bool anyGroup = false;
    siCdmk.SetOrder(0);
    if (xbase::Done(siCdmk.Engine().SetFilter(filter)) && siCdmk.GoTop())
        for (; !siCdmk.Eof(); siCdmk.Skip(1)) {
            anyGroup = true;
            const std::string a = Text(siCdmk, "F_ACODE");
            if (heavy ? a.rfind("E", 0) == 0 : a.rfind(".", 0) == 0 || a.rfind("L", 0) == 0)
                rows.push_back({"..." + TrimRight(Text(siCdmk, "F_DES")), siCdmk.RecNo(), "CDMK"});
        }
    siCdmk.Engine().ClearFilter();
    siCdmk.SetOrder(1);
    if (rows.empty() && !heavy) {
        siCode.SetOrder(1);
        siCode.Engine().SetScope(std::string(anyGroup ? "56900010000" : "56900017172"),
                                 std::string("56900019999"));
        if (xbase::Done(
                siCode.Engine().SetFilter("at(" + xbase::QuoteLiteral(word) + ",F_SIZE)>0")) &&
            siCode.GoTop())
            for (; !siCode.Eof(); siCode.Skip(1))
                rows.push_back({Trim(Text(siCode, "F_DES")) + " / " + Trim(Text(siCode, "F_SIZE")),
                                siCode.RecNo(), "L"});
        siCode.Engine().ClearFilter();
        siCode.Engine().ClearScope();
    }
    if (rows.empty()) ShowMessage(MsgKind::Warning, "조건에 맞는 데이타가 없습니다.", "");
    return rows;
}

double TSICodeSession::LabourPrice(const std::string& code) {
    if (code.substr(0, 7) != kLabourPrefix || IsBlank(labour.column) || !labour.prices) return 0;
    if (!Seek(mappingL, 3, Pad(TrimRight(code)))) return 0;
    const std::string lcode = TrimRight(Text(mappingL, "F_LCODE"));
    mappingL.SetOrder(2);
    if (!Seek(*labour.prices, 1, Pad(lcode))) return 0;
    return labour.Price();
}

bool TSICodeSession::SetUpdate(int n, std::string_view direction) {
    prevEnabled = nextEnabled = true;
    const int count = int(targets.size());
    if (n <= 0) {
        if (direction != "PREV" && direction != "NEXT") return shownCodes_;
        n = targetIndex + (direction == "NEXT" ? 1 : -1);
        if (n > count) {
            nextEnabled = false;
            return shownCodes_;
        }
        if (n < 1) {
            prevEnabled = false;
            targetIndex = 1;
            return shownCodes_;
        }
    }
    if (n > count) return shownCodes_;
    const TSICodeTarget& t = targets[size_t(n - 1)];
    targetLine = t.key + " " + Trim(t.des) + " " + Trim(t.size) + " [" + Trim(t.qunit) + "]";
    targetStatus = Trim(t.status);
    siCode.Engine().ClearScope();
    shownCodes_ = Seek(siCode, 1, Pad(Mid(TrimRight(t.key), 1))) ||
                  (!IsBlank(t.scode) && Seek(siCode, 1, Pad(TrimRight(t.scode))));
    targetIndex = n;
    return shownCodes_;
}

bool TSICodeSession::AskConditions(bool update, CopyConditions& cond) {
    TMaDbCdtMemory once;
    if (!AskMaDbConditions(update ? memory : once, update, cond)) return false;
    // Only the name, the size and unit price #1 apply here.
    cond.SPage = cond.SP2 = cond.SP3 = false;
    cond.UPage = cond.UP2 = cond.UP3 = false;
    return true;
}

bool TSICodeSession::PriceWithUnit(RowEdit& row, const std::string& targetUnitIn,
                                   const std::string& line, double price) {
    const std::string catalogueUnit = Trim(Text(siCode, "F_QUNIT"));
    const std::string targetUnit = Trim(targetUnitIn);
    if (Trim(GetUnitGroupUnit(UnitGroupTable, catalogueUnit)) ==
        Trim(GetUnitGroupUnit(UnitGroupTable, targetUnit))) {
        row.Num("F_LA1", price);
        return true;
    }
    auto ab = AskUnitQuestion(catalogueUnit, targetUnit, line);
    if (!ab) return false;
    auto [a, b] = *ab;
    if (a == b) {
        if (Ask(MsgKind::Question, "단위를 갱신하시겠습니까?", MsgButtons::YesNo, MsgButton::None,
                "확인") == MsgButton::Yes)
            row.Str("F_QUNIT", catalogueUnit);
        row.Num("F_LA1", price);
    } else {
        row.Num("F_LA1", RoundDecimals(price * a / b, 3));
    }
    return true;
}

bool TSICodeSession::Copy() {
    if (marks.Empty()) {
        ShowMessage(MsgKind::Warning, "선택된 데이타가 없습니다.", "확인");
        return false;
    }
    CopyConditions c;
    if (!AskConditions(false, c)) return false;
    ResetCalcErrors();
    copied = updated = 0;
    TVynTable& target = project->Table(TargetTable());
    for (const std::string& code : marks.Codes()) {
        const std::string key = Pad("G" + TrimRight(code));
        siCode.Engine().ClearScope();
        if (!Seek(siCode, 1, Pad(TrimRight(code)))) continue;
        const std::string des = Text(siCode, "F_DES"), size = Text(siCode, "F_SIZE");
        const double price = LabourPrice(TrimRight(code));
        if (target.Active() && target.Engine().SeekExact(key)) {
            // An existing row takes the conditions of existing rows.
            const std::string unit = Text(target, "F_QUNIT"), line = NameLine(target);
            RowEdit row{target.Data()};
            row.Str("F_SCODE", TrimRight(code)), row.Str("F_SCODE1", TrimRight(code));
            if (c.UDes) row.Str("F_DES", des);
            if (c.USize) row.Str("F_SIZE", size);
            if (price != 0 && c.UP1 && !PriceWithUnit(row, unit, line, price)) {
                row.Drop(); // cancelled: the row stays as it was, the run ends
                break;
            }
            row.Post(key, 5, updated, true);
        } else {
            RowEdit row = RowEdit::Append(target);
            row.Str("F_CODE", key);
            row.Str("F_SCODE", TrimRight(code)), row.Str("F_SCODE1", TrimRight(code));
            row.Str("F_QUNIT", Text(siCode, "F_QUNIT"));
            if (c.SDes) row.Str("F_DES", des);
            if (c.SSize) row.Str("F_SIZE", size);
            if (price != 0) row.Num("F_LA1", price);
            row.Post(key, 5, copied, true);
        }
    }
    FinishRunErrors(ErrorKind::Copy);
    changed = true;
    return true;
}

bool TSICodeSession::Update() {
    if (targets.empty()) return false;
    CopyConditions c;
    if (!AskConditions(true, c)) return false;
    TVynTable& target = project->Table(TargetTable());
    const TSICodeTarget& t = targets[size_t(targetIndex - 1)];
    if (!siCode.Active() || siCode.Eof() || !target.Active() || !target.Engine().SeekExact(t.key))
        return false;
    ResetCalcErrors();
    const std::string code = TrimRight(Text(siCode, "F_CODE"));
    const std::string unit = Text(target, "F_QUNIT"), line = NameLine(target);
    RowEdit row{target.Data()};
    row.Str("F_SCODE", code), row.Str("F_SCODE1", code);
    if (c.UDes) row.Str("F_DES", Text(siCode, "F_DES"));
    if (c.USize) row.Str("F_SIZE", Text(siCode, "F_SIZE"));
    const double price = LabourPrice(code);
    bool cancelled = false;
    if (price != 0 && c.UP1 && !PriceWithUnit(row, unit, line, price)) {
        row.Drop(); // the edit is discarded, the next target shown
        cancelled = true;
    } else {
        row.Post(t.key, 5, updated);
    }
    FinishRunErrors(ErrorKind::Update);
    const bool last = !cancelled && targetIndex == int(targets.size());
    if (last) changed = true;
    SetUpdate(0, "NEXT");
    return last;
}

} // namespace vyn
