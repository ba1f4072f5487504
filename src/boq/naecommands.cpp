/*
 * Holds the rules and table work behind the bill panel's commands, apart from the panel itself. A
 * rule table gives each command its preconditions and refusal text, and small functions turn the
 * current row or a selection into keys. A key of at most CodeWidth characters names a list item
 * and a longer one a detail line, and many functions here decide by that length alone. Copy and
 * paste share state: RecordCopySource fills CopyInfo and CopyKeys, and PasteCopySource later hands
 * a duplicate to the copy engine through DragInfo. Lump-sum posting goes from LumpSumKeys, which
 * checks the rows, to PostLumpSumLines, which writes them.
 */
#include "boq/naecommands.h"

#include <cstdlib>

#include "boq/engineports.h"
#include "boq/insertpick.h"
#include "boq/naeports.h"
#include "calc/qtymemo.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/memorefs.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/tablehold.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "xbase/table.h"

namespace vyn {

// CopyInfo.SelectList points at this object, so it must outlive the panel selection it was taken
// from.
KeyList CopyKeys;

namespace {

// The keys a paste hands to the copy engine, which empties them when it is
// done; CopyKeys stays as the Copy command took it.
KeyList PasteKeys;

bool IsDetailKey(const std::string& key) {
    return key.size() > CodeWidth;
}

std::string Field(TVynTable& t, const char* name) {
    return t.Data().GetString(name);
}

// Reads the record the table stands on, so the caller must have positioned it on a line first.
std::string LineKey(TVynTable& detail) {
    return PadCode(Field(detail, "F_CODE")) + SeqText5(int(detail.Data().GetInteger("F_SEQ")));
}

// Every line of the item `code` into keys.
void AddLinesOf(TVynTable& detail, const std::string& code, KeyList& keys) {
    const std::string padded = PadCode(code);
    // The soft seek lands on the item's first line, or on a later item's line when there is none;
    // in that case the loop ends at once and adds nothing.
    SeekSoft(detail, padded);
    for (; !detail.Eof() && Field(detail, "F_CODE") == padded; detail.Skip(1))
        keys.items.push_back(LineKey(detail));
}

// An empty refusal text makes RefuseNaeCommand say nothing for that command.
const std::vector<NaeCommandRule> Rules = {
    {"Calculate", "계  산", "F3", NeedsMode | NeedsDataRow, "", MsgKind::Information},
    {"CalculateAll", "전체금액/수량 계산", "Ctrl+F3", NeedsMode, "", MsgKind::Information},
    {"RunMacro", "매크로", "", NeedsMode, "", MsgKind::Information},
    {"MoveProject", "다음/이전 프로젝트", "", NeedsNothing, "", MsgKind::Information},
    {"SelectJob", "화면전환", "", NeedsMode, "", MsgKind::Information},
    {"FindCode", "찾기", "Ctrl+F", NeedsMode, "", MsgKind::Information},
    {"SelectByCondition", "조건선택", "", NeedsMode | NeedsNotComparing, "", MsgKind::Information},
    {"InsertSpecialChar", "특수문자", "", NeedsNothing, "", MsgKind::Information},
    {"ShowSort", "데이타 정렬", "", NeedsMode, "", MsgKind::Information},
    {"ShowUseList", "부모코드찾기", "", NeedsMode, "", MsgKind::Information},
    {"CallSubWin", "보조화면 호출", "", NeedsNothing, "", MsgKind::Information},
    {"CallSubWinCode", "보조화면 코드호출", "F2", NeedsNothing, "", MsgKind::Information},
    {"OpenMemoEditor", "산출근거", "", NeedsMode | NeedsDataRow, ScreenSetupText, MsgKind::Error},
    {"ShowBor", "소요자원(BOR)보기", "", NeedsMode | NeedsBillOrAnalysis, BorRefusalText,
     MsgKind::Warning},
    {"ShowBow", "소요공종(BOW)보기", "", NeedsMode | NeedsBillOrAnalysis, BowRefusalText,
     MsgKind::Warning},
    {"PrintItems", "간이인쇄", "", NeedsEditorClosed, "", MsgKind::Information},
    {"CallPriceDb", "DB호출", "", NeedsNothing, "", MsgKind::Information},
    {"ChangeCode", "코드변경", "Ctrl+Y", NeedsMode | NeedsListSelection,
     "코드변경은 목록이 선택되어져야 가능합니다.", MsgKind::Information},
    {"ReplaceSubCode", "하위코드대치", "Ctrl+R", NeedsMode | NeedsDetailRow,
     "하위코드 대치는 내역에서만 가능합니다.", MsgKind::Information},
    {"RenumberSeq", "Seq재배열", "Ctrl+N", NeedsMode | NeedsListOrDetail, "", MsgKind::Information},
    {"SelfCopy", "자신의복제", "F2", NeedsMode | NeedsListOrDetail, "", MsgKind::Information},
    {"CopyChildLines", "하위코드복사", "Ctrl+F2", NeedsMode, ChildCopyBlankText, MsgKind::Warning},
    {"BulkUpdate", "일괄갱신", "Ctrl+U", NeedsSelection, "선택된 목록데이타가 없습니다.",
     MsgKind::Warning},
    {"CopySelection", "복    사", "", NeedsMode | NeedsEditorClosed, "", MsgKind::Information},
    {"PasteSelection", "붙여넣기", "", NeedsEditorClosed, "", MsgKind::Information},
    {"PostLumpSum", "금액 계상(Where)", "", NeedsMode, LumpSumLineText, MsgKind::Warning},
};

} // namespace

// ---- preconditions and refusals ----

const std::vector<NaeCommandRule>& NaeCommandRules() {
    return Rules;
}

const NaeCommandRule* NaeCommandRuleOf(std::string_view command) {
    // The match is exact, including case. The pointer leads into the constant table and stays
    // valid while the program runs.
    for (const NaeCommandRule& r : Rules)
        if (command == r.command) return &r;
    return nullptr;
}

void RefuseNaeCommand(std::string_view command) {
    const NaeCommandRule* r = NaeCommandRuleOf(command);
    if (r && *r->refusal) ShowMessage(r->refusalKind, r->refusal);
}

// ---- rows ----

std::string RowKeyOf(const NaeRowRef& row) {
    if (row.source == "FILE1") return PadCode(row.code) + SeqText5(row.seq);
    if (row.source == "FILE2") return PadCode(row.code);
    // Rows of other kinds have no key; callers must expect an empty string.
    return {};
}

// ---- next and previous project ----

int NextProjectSlot(int slot, std::string_view dir) {
    const int n = OpenProjectCount;
    if (n < 1) return 0;
    int to;
    // A slot outside the open range starts at the first project. Any direction other than "-"
    // counts as forward. With three projects open, slot 3 goes forward to 1 and slot 1 goes back
    // to 3.
    if (slot < 1 || slot > n)
        to = 1;
    else if (dir == "-")
        to = slot == 1 ? n : slot - 1;
    else
        to = slot == n ? 1 : slot + 1;
    // Zero means there is nowhere to go, as when the only open project is already the current one.
    return to == slot ? 0 : to;
}

// ---- go to ----

int GotoRowOfKey(TVynTable& detail, const std::string& key, int gridRows) {
    if (!IsDetailKey(key) || !detail.Active()) return 1;
    const std::string code = key.substr(0, CodeWidth);
    // If the line itself is gone, the soft seek takes the next one. When that belongs to another
    // item the count stays 0 and the answer is row 1.
    SeekSoft(detail, key);
    if (detail.Eof()) return 1;
    int count = 0;
    // Walks back from the found line to the item's first, counting both. The third line of an item
    // gives count 3 and so row 4, as row 1 stands ahead of the lines.
    while (Field(detail, "F_CODE") == code) {
        ++count;
        // Stops at the start of the table, where the code would go on matching and the loop would
        // not end.
        if (!detail.Skip(-1) || detail.Bof()) break;
    }
    const int row = count + 1;
    // A line beyond the grid's rows falls back to row 1 rather than to a row that does not exist.
    return row > gridRows ? 1 : row;
}

// ---- copy and paste ----

void RecordCopySource(TProjInfo* project, const KeyList& keys, const std::string& table,
                      TVynGrid* grid, int codeClass) {
    // The keys are copied, so a later change of the panel's selection does not alter what will be
    // pasted.
    CopyKeys = keys;
    CopyInfo.Proj = project;
    CopyInfo.SelectList = &CopyKeys;
    CopyInfo.Grid = grid;
    CopyInfo.nClass = codeClass;
    // With no keys there is no kind of row to name, so the table name is left empty.
    CopyInfo.TableName = CopyKeys.items.empty() ? std::string() : table;
}

bool PasteCopySource(const TDropInfo& target, int col, int row) {
    auto fromCopy = [] {
        PasteKeys = CopyKeys;
        DragInfo = CopyInfo;
        // The assignment above left DragInfo pointing at CopyKeys. It is turned to the duplicate
        // so that the engine empties that one; a null list stays null.
        if (CopyInfo.SelectList) DragInfo.SelectList = &PasteKeys;
    };
    fromCopy();
    DropInfo = target;
    const bool ok = DropCopyRows(col, row, true);
    // Refills the duplicate and DragInfo, which the engine has used up, so that the same copy can
    // be pasted again.
    fromCopy();
    return ok;
}

// ---- picks ----

std::optional<PickKey> ParsePickKey(const std::string& key) {
    // A pick key is one slot digit from 1 to 7, one class digit, then the code. "31AB01" gives
    // slot 3, class 1 and code "AB01"; "81AB01" is refused for its slot.
    if (key.size() < 3 || key[0] < '1' || key[0] > '7' || key[1] < '0' || key[1] > '9')
        return std::nullopt;
    PickKey k;
    k.slot = key[0] - '0';
    k.codeClass = key[1] - '0';
    k.code = Trim(key.substr(2, CodeWidth));
    // A key can be long enough and still hold only blanks where the code belongs.
    if (k.code.empty()) return std::nullopt;
    return k;
}

std::optional<std::string> TakeChildPick(TProjInfo& project, int codeClass,
                                         const std::string& pickKey) {
    const std::optional<PickKey> k = ParsePickKey(pickKey);
    if (!k) return std::nullopt;
    // The pick is compared with this panel's own project, not with whichever
    // project the main window shows.
    if (k->slot != FindOpenProject(project.Code)) {
        int count = 0;
        const std::vector<std::string> keys = {pickKey};
        // A code picked from another project must exist here before a line can refer to it, so it
        // is copied in first. If the copy fails, no code is returned.
        if (!CopyCodesFromProject(project, codeClass, count, keys, false)) return std::nullopt;
    }
    return k->code;
}

namespace {

// A take-off that exists and names no quantity of its own: its results are
// the plain QTY alone.
bool TakeOffWithoutNamedQuantities(TProjInfo& project, const std::string& code) {
    TVynTable& q = project.Table(TblQCode);
    if (!q.Active()) return false;
    // The table's position is put back at the end, so callers do not find it moved.
    const uint32_t at = q.RecNo();
    bool plain = false;
    if (SeekExact(q, PadRight(code, CodeWidth))) {
        std::string memo;
        ReadMemoQuiet(q.Data(), "F_QTYMEMO", memo);
        // A take-off with an empty memo counts as plain; one named line is enough to change the
        // answer.
        plain = true;
        for (const QtyMemoLine& line : SplitQtyMemo(memo))
            if (!Trim(line.name).empty()) plain = false;
    }
    if (at != 0) q.Go(at);
    return plain;
}

} // namespace

std::optional<std::string> TakeQuantityCode(TProjInfo& project, const std::string& code) {
    const std::string upper = UpperAscii(Trim(code));
    if (!upper.empty() && TakeOffWithoutNamedQuantities(project, upper)) {
        // Its quantity is the take-off's QTY: the reference is the code alone.
        ShowMessage(MsgKind::Information, "[" + upper +
                                              "]에는 이름을 붙인 수량산출 변수가 "
                                              "없습니다.\r산출수량(QTY)을 연결합니다.");
        return upper;
    }
    const NaePorts& ports = CurrentNaePorts();
    // The choice of a named variable is made through a port. When none is set the user is told and
    // no code is returned.
    if (!ports.quantityVariables) {
        EngineNotReady(CaptionQuantityVariables);
        return std::nullopt;
    }
    return ports.quantityVariables(project, upper);
}

// ---- lump-sum posting ----

bool LumpSumKeys(int codeClass, const KeyList& selection, const NaeRowRef& current,
                 std::vector<std::string>& keys) {
    keys.clear();
    if (codeClass == ClassE) {
        ShowMessage(MsgKind::Warning, LumpSumEquipmentText);
        return false;
    }
    if (!selection.items.empty()) {
        // The first key alone decides whether the selection counts as lines or list items.
        if (!IsDetailKey(selection.items.front())) {
            ShowMessage(MsgKind::Information, LumpSumListText);
            return false;
        }
        keys = selection.items;
        return true;
    }
    // Without a selection the current row stands in for it, and it must be a detail line.
    if (current.source != "FILE1") {
        ShowMessage(MsgKind::Warning, LumpSumLineText);
        return false;
    }
    keys.push_back(RowKeyOf(current));
    return true;
}

std::string LumpSumInitialLetter(TVynTable& detail, const std::string& key) {
    // "T" is the default for a line that is not found and for one whose F_INT1 is blank; otherwise
    // the first character of the stored value is offered.
    if (!SeekExact(detail, key)) return "T";
    const std::string letter = Trim(Field(detail, "F_INT1"));
    return letter.empty() ? "T" : letter.substr(0, 1);
}

int PostLumpSumLines(TProjInfo& project, int codeClass, const std::vector<std::string>& keys,
                     const std::string& letter) {
    int detailIndex = 0, listIndex = 0;
    TablesOfClass(codeClass, detailIndex, listIndex);
    TVynTable& detail = project.Table(detailIndex);
    // The error list is shared, so entries left from an earlier run would otherwise be shown with
    // this one's.
    CalcErrorList.clear();
    int posted = 0;
    TableHold hold(project);
    if (!hold.Ok()) return 0;
    hold.WritesNoMemo(); // F_INT1 only
    TEngineRun run;
    for (const std::string& key : keys) {
        // A line deleted since it was selected is passed over without an error.
        if (!SeekExact(detail, key)) continue;
        const std::string lineKey = LineKey(detail);
        const std::string child = Trim(Field(detail, "F_CODE1"));
        // Only the bare code "G" is turned away here; a longer code that begins with G is posted.
        // Refused lines are collected and the loop goes on, whereas a failed write ends it.
        if (child == "G") {
            AddCalcError("[금액계상]" + lineKey + " Lump-Sum(G)코드는 금액계상을 할 수 없습니다.",
                         codeClass, lineKey);
            continue;
        }
        if (child.empty()) {
            AddCalcError("[금액계상]" + lineKey + "하위코드가 있어야 합니다.", codeClass, lineKey);
            continue;
        }
        xbase::Table& t = detail.Data();
        const bool ok = run.Write(lineKey, detail, [&] {
            xbase::Status s = t.PutString("F_INT1", letter);
            if (xbase::Done(s)) s = t.Commit();
            // Drops the pending edit after a failed put or commit, so the half-made change does
            // not stay in the record buffer.
            if (!xbase::Done(s)) t.Discard();
            return s;
        });
        if (!ok) {
            run.ReportFailure();
            break;
        }
        ++posted;
    }
    // Written out before the lines count as posted (a failure is told by it).
    if (!hold.Release()) posted = 0;
    // The refusals are shown once, together, after the hold has been released, so the tables are
    // not held while the user reads them.
    if (!CalcErrorList.empty()) {
        WriteRunErrors(ErrorKind::Gita);
        ShowCalcErrList(ErrorKindOf(ErrorKind::Gita).caption);
        CalcErrorList.clear();
    }
    return posted;
}

// ---- child-line copy ----

bool ChildCopyEntries(TVynTable& detail, int codeClass, const KeyList& selection,
                      const NaeRowRef& current, std::vector<std::string>& entries) {
    entries.clear();
    // Each entry is this letter followed by the row's key, so a list item of class E gives "J" and
    // its padded code.
    const std::string kind = codeClass == ClassE ? "J" : "N";
    if (selection.items.empty()) {
        // A row that is neither a line nor an item is refused silently; only a blank key brings a
        // message.
        if (current.source != "FILE1" && current.source != "FILE2") return false;
        const std::string key = RowKeyOf(current);
        if (Trim(key).empty()) {
            ShowMessage(MsgKind::Warning, ChildCopyBlankText);
            return false;
        }
        entries.push_back(kind + key);
        return true;
    }
    for (const std::string& key : selection.items) {
        if (!IsDetailKey(key)) {
            entries.push_back(kind + key);
            continue;
        }
        // Selected lines that no longer exist are left out, so the answer can be true with fewer
        // entries than keys, or with none.
        if (!SeekExact(detail, key)) continue;
        entries.push_back(kind + LineKey(detail));
    }
    return true;
}

// ---- condition select ----

std::string CollectByCondition(TVynTable& list, TVynTable& detail, bool onDetail,
                               const ConditionChoice& choice, KeyList& keys) {
    keys.items.clear();
    keys.sorted = false;
    TVynTable& walked = onDetail ? detail : list;
    if (choice.byExpression || choice.all) {
        // With byExpression the filter must already be set on the walked table: the walk takes
        // every row it lets through, and the filter is dropped afterwards. With `all` no filter is
        // touched here.
        for (walked.GoTop(); !walked.Eof(); walked.Skip(1))
            keys.items.push_back(onDetail ? LineKey(walked) : PadCode(Field(walked, "F_CODE")));
        if (choice.byExpression) walked.Engine().ClearFilter();
    } else if (choice.ho || choice.san) {
        std::vector<std::string> codes;
        for (list.GoTop(); !list.Eof(); list.Skip(1)) {
            const std::string code = Trim(Field(list, "F_CODE"));
            const std::string tf = Trim(Field(list, "F_TF"));
            bool take;
            // The two views differ for `ho`: on detail it takes every item whose F_TF is not "F",
            // on the list only those with "T" that are not bill codes. An item with "A" therefore
            // gives its lines on detail but is passed over on the list.
            if (onDetail)
                take = (choice.ho && tf != "F") || (choice.san && tf == "F");
            else
                take = (choice.ho && !IsBillCode(code) && tf == "T") || (choice.san && tf == "F");
            if (take) codes.push_back(code);
        }
        for (const std::string& code : codes) {
            if (onDetail)
                AddLinesOf(detail, code, keys);
            else
                keys.items.push_back(PadCode(code));
        }
    }
    // The kind is returned even when nothing matched, so callers must look at the keys to see
    // whether there is a selection.
    return onDetail ? "FILE1" : "FILE2";
}

// ---- small rules ----

bool BorBowRefused(const std::string& code) {
    // Only the first character counts: "M100" is refused and "A100" is not. The blank in the set
    // also refuses a code that begins with a space.
    return code.empty() || std::string_view(" LMEGF").find(code[0]) != std::string_view::npos;
}

bool MemoEditorQualifies(const NaeRowRef& row, const std::string& itemTf) {
    if (row.source == "FILE2") return true;
    if (row.source != "FILE1") return false;
    const std::string tf = Trim(itemTf);
    // A line qualifies by its own child code, F in either case, or by the type of the item it
    // belongs to, which the caller passes in.
    return (!row.child.empty() && (row.child[0] == 'F' || row.child[0] == 'f')) || tf == "F" ||
           tf == "A" || tf == "J";
}

bool ChangeCodeAllowed(const KeyList& selection) {
    // The length of the first key tells a list selection from a detail one; an empty selection is
    // not allowed.
    return !selection.items.empty() && selection.items.front().size() <= CodeWidth;
}

std::optional<UseListStart> UseListStartOf(TProjInfo& project, int codeClass,
                                           const NaeRowRef& row) {
    // The code is padded to CodeWidth so that own.substr(CodeWidth) below yields just the
    // description and size.
    const std::string own = PadCode(row.code) + Trim(row.des) + Trim(row.size);
    if (row.source == "FILE2") return UseListStart{Trim(row.code), codeClass, own};
    if (row.source != "FILE1") return std::nullopt;
    const std::string child = Trim(row.child);
    // These children have no parents to look up: none at all, the bare "G", and codes beginning
    // with F. A longer G code goes on.
    if (child.empty() || child == "G" || child[0] == 'F') return std::nullopt;
    const char first = child[0];
    auto describe = [&](int table, int cls) {
        // The line's own description and size serve as the caption until the child's record is
        // found, which then replaces them.
        UseListStart s{child, cls, child + own.substr(CodeWidth)};
        TVynTable& t = project.Table(table);
        if (t.Active() && SeekExact(t, PadCode(child)))
            s.caption = child + " " + Trim(Field(t, "F_DES")) + " " + Trim(Field(t, "F_SIZE"));
        return s;
    };
    // E codes lead to TblJlme from every class, and in class E the M and L codes do too. A child
    // "M100" is thus looked up in TblJlme from class E, but in TblMCode from the other classes.
    if (first == 'E' || (codeClass == ClassE && (first == 'M' || first == 'L')))
        return describe(TblJlme, ClassJlme);
    if (codeClass != ClassE) {
        if (first == 'M') return describe(TblMCode, codeClass);
        if (first == 'L') return describe(TblLCode, codeClass);
        if (first == 'G') return describe(TblGCode, codeClass);
    }
    // Any other child keeps the panel's own class and takes its caption from the line, without a
    // table lookup.
    return UseListStart{child, codeClass, child + own.substr(CodeWidth)};
}

} // namespace vyn
