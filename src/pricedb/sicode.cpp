/*
 * Browses and searches a code catalogue and writes chosen codes into a project table, as new rows
 * or over rows the caller selected. SetInit comes first: it opens the catalogue tables and decides
 * between copy and update mode. The listing methods return rows with record numbers, which
 * OpenGroupRow turns into a scope on siCode. SetUpdate puts siCode on the current target's
 * catalogue row and Update writes from wherever siCode then stands, while Copy seeks each marked
 * code itself. Both write through RowEdit and price through LabourPrice.
 */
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
#include "pricedb/catalogue.h"
#include "pricedb/rowedit.h"
#include "xbase/exprquote.h"

namespace vyn {

namespace {

// The name line of the unit question: the target's name and size.
std::string NameLine(TVynTable& target) {
    return Trim(FieldText(target, "F_DES")) + " " + Trim(FieldText(target, "F_SIZE"));
}

// Also serves as an identity: ListGroups knows this class by its name together with an empty code.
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
    // With an empty selection the && stops before Ask, and the session starts in copy mode.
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
        if (!OpenCatalogueTable(*o.t, syscom, o.file, o.id)) return false;
        o.t->SetOrder(o.order);
    }
    targets.clear();
    // Targets come from the table the updates write.
    TVynTable& t = proj.Table(TargetTable());
    // A selected code without a row in the target table is left out, so targets can be shorter
    // than the selection; if none is found, the session falls back to copy mode.
    if (updateMode)
        for (const std::string& code : selected)
            if (t.Active() && t.Engine().SeekExact(PadKey(TrimRight(code))))
                targets.push_back({PadKey(TrimRight(code)), FieldText(t, "F_SCODE"),
                                   FieldText(t, "F_DES"), FieldText(t, "F_SIZE"),
                                   FieldText(t, "F_QUNIT"), ""});
    if (targets.empty()) updateMode = false;
    targetIndex = 1;
    marks.Clear();
    return true;
}

// Top classes have codes starting with "..", which sort before codes with a single dot, so the
// outer walk ends at the first code without two dots.
TClassNode TSICodeSession::Tree() {
    TClassNode root{"", "전체", "", "", {}};
    if (siClass.SetOrder(1) && siClass.GoTop())
        while (!siClass.Eof() && FieldText(siClass, "F_CODE").rfind("..", 0) == 0) {
            const std::string code = FieldText(siClass, "F_CODE");
            TClassNode top{code, Trim(FieldText(siClass, "F_DES")), "", "", {}};
            const uint32_t here = siClass.RecNo();
            // Dropping the first dot gives the start of the subclass codes: "..50" becomes ".50",
            // which ".5001" begins with.
            const std::string key = MidText(code, 1, 3);
            siClass.Engine().SeekSoft(key);
            for (; !siClass.Eof() && FieldText(siClass, "F_CODE").substr(0, 3) == key;
                 siClass.Skip(1))
                top.children.push_back(
                    {FieldText(siClass, "F_CODE"), Trim(FieldText(siClass, "F_DES")), "", "", {}});
            root.children.push_back(std::move(top));
            // The subclass walk moved the same cursor; without this return the outer loop would go
            // on from the subclasses and miss the remaining top classes.
            siClass.Go(here);
            siClass.Skip(1);
        }
    if (tableIndex == TblJlme)
        root.children.push_back({"", kHeavy, "", "", {{"", kHeavy, "", "", {}}}});
    return root;
}

// From level 2 on, an empty result sets unchanged and returns before path is assigned, so the
// caller's path line survives. Levels 0 and 1 set path even when nothing is listed.
std::vector<TClassRow> TSICodeSession::ListGroups(int level, const TClassNode& node,
                                                  const TClassNode* parent, std::string& path,
                                                  bool& unchanged) {
    std::vector<TClassRow> rows;
    unchanged = false;
    auto groups = [&](const std::string& key) {
        // The key is sought padded to five characters but compared trimmed, so "E" matches only
        // records whose whole F_ACODE is "E".
        if (SeekOrder(siCdmk, 1, PadKey(key, 5)))
            for (; !siCdmk.Eof() && Trim(FieldText(siCdmk, "F_ACODE")) == key; siCdmk.Skip(1))
                rows.push_back(
                    {"..." + TrimRight(FieldText(siCdmk, "F_DES")), siCdmk.RecNo(), "CDMK"});
    };
    const bool heavy = tableIndex == TblJlme && node.name == kHeavy && node.code.empty();
    if (level == 0) {
        path.clear();
        groups("E");
    } else if (level == 1) {
        path = "전체";
        if (siClass.SetOrder(1) && siClass.GoTop())
            for (; !siClass.Eof() && FieldText(siClass, "F_CODE").rfind("..", 0) == 0;
                 siClass.Skip(1))
                rows.push_back(
                    {"." + TrimRight(FieldText(siClass, "F_DES")), siClass.RecNo(), "CLASS1"});
        if (tableIndex == TblJlme) rows.push_back({std::string(".") + kHeavy, 0, "CLASS1"});
    } else if (level == 2) {
        const std::string key = MidText(node.code, 1, 3);
        if (heavy) {
            rows.push_back({std::string("..") + kHeavy, 0, "CLASS2"});
        } else if (siClass.SetOrder(1) && siClass.Engine().SeekSoft(key)) {
            for (; !siClass.Eof() && FieldText(siClass, "F_CODE").substr(0, 3) == key;
                 siClass.Skip(1))
                rows.push_back(
                    {".." + TrimRight(FieldText(siClass, "F_DES")), siClass.RecNo(), "CLASS2"});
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

// Turns a row into a range of catalogue codes. A class row, or a record that cannot be reached,
// returns early and leaves the current scope in force.
void TSICodeSession::OpenGroupRow(const TClassRow& row) {
    std::string low, high;
    if (row.kind == "CDMK") {
        if (!siCdmk.Go(row.recno)) return;
        const std::string prefix = Trim(MidText(FieldText(siCdmk, "F_CODE"), 1, 7));
        // A group covers the codes sharing its seven characters: 5690002 gives 56900020000 to
        // 56900029999. The labour prefix starts higher, at 56900017172.
        low = prefix + (prefix == kLabourPrefix ? "7172" : "0000");
        high = prefix + "9999";
    } else if (row.kind == "L") {
        if (!siCode.Go(row.recno)) return;
        low = high = TrimRight(FieldText(siCode, "F_CODE"));
    } else {
        return;
    }
    ScopeOrLift(siCode, low, high);
}

// Searches group names first and, only if no row came of it and the table is not TblECode2, the
// sizes of the labour codes. The row kind tells OpenGroupRow which table the record number belongs
// to.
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
            // Set for every name match, even one the F_ACODE test below rejects, so it can be true
            // while rows stays empty; the labour search then starts at 56900010000.
            anyGroup = true;
            const std::string a = FieldText(siCdmk, "F_ACODE");
            if (heavy ? a.rfind("E", 0) == 0 : a.rfind(".", 0) == 0 || a.rfind("L", 0) == 0)
                rows.push_back(
                    {"..." + TrimRight(FieldText(siCdmk, "F_DES")), siCdmk.RecNo(), "CDMK"});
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
                rows.push_back(
                    {Trim(FieldText(siCode, "F_DES")) + " / " + Trim(FieldText(siCode, "F_SIZE")),
                     siCode.RecNo(), "L"});
        siCode.Engine().ClearFilter();
        // This also lifts a scope set earlier by OpenGroupRow.
        siCode.Engine().ClearScope();
    }
    if (rows.empty()) ShowMessage(MsgKind::Warning, "조건에 맞는 데이타가 없습니다.", "");
    return rows;
}

// Goes from the code to its F_LCODE in mappingL, and from there to a row of the labour prices. A
// break in this chain gives 0, on which Copy and Update leave F_LA1 alone.
double TSICodeSession::LabourPrice(const std::string& code) {
    if (code.substr(0, 7) != kLabourPrefix || IsBlank(labour.column) || !labour.prices) return 0;
    if (!SeekOrder(mappingL, 3, PadKey(TrimRight(code)))) return 0;
    const std::string lcode = TrimRight(FieldText(mappingL, "F_LCODE"));
    mappingL.SetOrder(2);
    if (!SeekOrder(*labour.prices, 1, PadKey(lcode))) return 0;
    return labour.Price();
}

bool TSICodeSession::SetUpdate(int n, std::string_view direction) {
    n = StepTarget(n, direction, int(targets.size()), targetIndex, prevEnabled, nextEnabled);
    if (n == 0) return shownCodes_;
    const TSICodeTarget& t = targets[size_t(n - 1)];
    targetLine = t.key + " " + Trim(t.des) + " " + Trim(t.size) + " [" + Trim(t.qunit) + "]";
    targetStatus = Trim(t.status);
    // A scope left by OpenGroupRow could hide the target's row from the seeks below.
    siCode.Engine().ClearScope();
    // Copy forms its keys as "G" plus the catalogue code, so the first character is dropped:
    // "G56900017172" is sought as "56900017172". Failing that, the stored F_SCODE is tried. A hit
    // leaves siCode on the row Update reads.
    shownCodes_ = SeekOrder(siCode, 1, PadKey(MidText(TrimRight(t.key), 1))) ||
                  (!IsBlank(t.scode) && SeekOrder(siCode, 1, PadKey(TrimRight(t.scode))));
    targetIndex = n;
    return shownCodes_;
}

// A copy gets a throwaway memory, while updates share the member, so remembered answers can carry
// over from one target to the next.
bool TSICodeSession::AskConditions(bool update, CopyConditions& cond) {
    TMaDbCdtMemory once;
    if (!AskMaDbConditions(update ? memory : once, update, cond)) return false;
    // Only the name, the size and unit price #1 apply here.
    cond.SPage = cond.SP2 = cond.SP3 = false;
    cond.UPage = cond.UP2 = cond.UP3 = false;
    return true;
}

// Only edits the row. On false neither F_LA1 nor F_QUNIT was put, but the caller's earlier edits
// are still pending, so the caller must Drop them.
bool TSICodeSession::PriceWithUnit(RowEdit& row, const std::string& targetUnitIn,
                                   const std::string& line, double price) {
    const std::string catalogueUnit = Trim(FieldText(siCode, "F_QUNIT"));
    const std::string targetUnit = Trim(targetUnitIn);
    if (Trim(GetUnitGroupUnit(UnitGroupTable, catalogueUnit)) ==
        Trim(GetUnitGroupUnit(UnitGroupTable, targetUnit))) {
        row.Num("F_LA1", price);
        return true;
    }
    auto ab = AskUnitQuestion(catalogueUnit, targetUnit, line);
    if (!ab) return false;
    auto [a, b] = *ab;
    // Equal numbers mean a ratio of one: the price carries over as it is, and only the unit text
    // may be replaced.
    if (a == b) {
        if (Ask(MsgKind::Question, "단위를 갱신하시겠습니까?", MsgButtons::YesNo, MsgButton::None,
                "확인") == MsgButton::Yes)
            row.Str("F_QUNIT", catalogueUnit);
        row.Num("F_LA1", price);
    } else {
        // With a price of 1000, a = 1 and b = 3, the row gets 333.333.
        row.Num("F_LA1", RoundDecimals(price * a / b, 3));
    }
    return true;
}

// Codes missing from the catalogue are skipped, and a row that fails to post becomes an error
// entry while the loop goes on. False means that there were no marks or the conditions were not
// confirmed.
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
        const std::string key = PadKey("G" + TrimRight(code));
        siCode.Engine().ClearScope();
        if (!SeekOrder(siCode, 1, PadKey(TrimRight(code)))) continue;
        const std::string des = FieldText(siCode, "F_DES"), size = FieldText(siCode, "F_SIZE");
        const double price = LabourPrice(TrimRight(code));
        if (target.Active() && target.Engine().SeekExact(key)) {
            // An existing row takes the conditions of existing rows.
            const std::string unit = FieldText(target, "F_QUNIT"), line = NameLine(target);
            // The unit and name line were read before the edits, so the unit question shows the
            // row as stored even when F_DES and F_SIZE are replaced.
            RowEdit row{target.Data()};
            // RowEdit skips a field the table lacks, so the same puts serve both target tables.
            row.Str("F_SCODE", TrimRight(code)), row.Str("F_SCODE1", TrimRight(code));
            if (c.UDes) row.Str("F_DES", des);
            if (c.USize) row.Str("F_SIZE", size);
            if (price != 0 && c.UP1 && !PriceWithUnit(row, unit, line, price)) {
                row.Drop(); // cancelled: the row stays as it was, the run ends
                // Rows posted earlier in the run stay written, and their errors are still
                // reported.
                break;
            }
            row.Post(key, 5, updated, true);
        } else {
            RowEdit row = RowEdit::Append(target);
            row.Str("F_CODE", key);
            row.Str("F_SCODE", TrimRight(code)), row.Str("F_SCODE1", TrimRight(code));
            // A new row takes the catalogue's unit, so its price needs no conversion.
            row.Str("F_QUNIT", FieldText(siCode, "F_QUNIT"));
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

// The target is sought again by key instead of relying on the table's position. The updated
// counter runs on across targets, as only Copy resets it, and a refused write still moves on to
// the next target.
bool TSICodeSession::Update() {
    if (targets.empty()) return false;
    CopyConditions c;
    if (!AskConditions(true, c)) return false;
    TVynTable& target = project->Table(TargetTable());
    const TSICodeTarget& t = targets[size_t(targetIndex - 1)];
    if (!siCode.Active() || siCode.Eof() || !target.Active() || !target.Engine().SeekExact(t.key))
        return false;
    ResetCalcErrors();
    const std::string code = TrimRight(FieldText(siCode, "F_CODE"));
    const std::string unit = FieldText(target, "F_QUNIT"), line = NameLine(target);
    RowEdit row{target.Data()};
    row.Str("F_SCODE", code), row.Str("F_SCODE1", code);
    if (c.UDes) row.Str("F_DES", FieldText(siCode, "F_DES"));
    if (c.USize) row.Str("F_SIZE", FieldText(siCode, "F_SIZE"));
    const double price = LabourPrice(code);
    bool cancelled = false;
    if (price != 0 && c.UP1 && !PriceWithUnit(row, unit, line, price)) {
        row.Drop(); // the edit is discarded, the next target shown
        cancelled = true;
    } else {
        row.Post(t.key, 5, updated);
    }
    FinishRunErrors(ErrorKind::Update);
    // Decided before SetUpdate, which can change targetIndex. A cancelled last target gives false,
    // so the window stays open.
    const bool last = !cancelled && targetIndex == int(targets.size());
    if (last) changed = true;
    SetUpdate(0, "NEXT");
    return last;
}

} // namespace vyn
