/*
 * Deletes from one project's tables the rows that no bill code leads to. The bill codes of NCODE2
 * are the roots. From them a breadth-first walk reads the memo and detail lines of each composite
 * code and puts what it meets into CodeMarks, whose in-memory set the sweeps then ask about each
 * row of a price or list table. The walk has to be complete before the first sweep, since it reads
 * the same tables the sweeps delete from. CalcErrorList gathers one entry per deleted bill or list
 * row, for the report and the final count. CollectSubCodes uses the same reading of child codes to
 * fill a table for its caller.
 */
#include "projects/purge.h"

#include <set>
#include <vector>

#include "calc/formulatext.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/memorefs.h"
#include "core/progress.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/rowwrite.h"
#include "core/startup.h"
#include "core/systables.h"
#include "core/tablehold.h"
#include "core/utils.h"
#include "platform/msgbox.h"
#include "platform/paths.h"

namespace vyn {

namespace {

std::string Pad12(const std::string& code) {
    return PadRight(Variant(code), CodeWidth);
}

// The same layout as the index key F_CODE+F_ETC: the padded code, then the side. One code can
// therefore be marked twice, once per side.
std::string MarkKey(const std::string& code, char side) {
    return Pad12(code) + side;
}

// An empty code answers a blank, so callers can test the letter without checking the length first.
char First(const std::string& s) {
    return s.empty() ? ' ' : s[0];
}

// The side a mark is stored with.
char StoredSide(const std::string& code, char side) {
    // A code starting with E goes to side J whatever was asked: ("E01", ' ') gives 'J', ("M01", '
    // ') gives ' ', ("M01", 'J') gives 'J'.
    return side == 'J' || First(code) == 'E' ? 'J' : ' ';
}

// Trimmed, so not fit for comparing with a Pad12 key; the loops over detail lines compare the raw
// field instead.
std::string FieldText(TVynTable& t, const char* field) {
    return Trim(t.Data().GetString(field));
}

// The codes a memo names, each cut before its first ".", once each.
void MemoCodes(const std::string& memo, std::vector<std::string>& out) {
    // Cleared before the blank test, because callers reuse one vector from row to row and would
    // otherwise see the last memo's codes again.
    out.clear();
    if (IsBlank(memo)) return;
    std::vector<std::string> refs;
    ExtractCodeRefs(memo, refs);
    std::set<std::string> codes;
    for (std::string r : refs) {
        // A reference "H12.3" counts as "H12"; one that starts with the dot becomes empty and is
        // dropped below.
        const size_t dot = r.find('.');
        if (dot != std::string::npos) r.resize(dot);
        r = Trim(r);
        if (!r.empty()) codes.insert(r);
    }
    // The codes come out in sorted order, not in the order the memo names them.
    out.assign(codes.begin(), codes.end());
}

std::string RowMemo(TVynTable& t) {
    std::string memo;
    ReadMemoQuiet(t.Data(), "F_MEMO", memo);
    return memo;
}

// The list table that holds the code (NCODE2, ECODE2 or HCODE2), standing on
// its row; -1 when none does.
int FindListRow(TProjInfo& p, const std::string& code) {
    const std::string key = Pad12(code);
    const char first = First(code);
    if (BillCodeLetters.find(first) != std::string_view::npos)
        return p.Table(TblNCode2).Engine().SeekExact(key) ? TblNCode2 : -1;
    // An E code missing from ECODE2 falls through to HCODE2, so the letter alone does not tell
    // which table was hit. The walks take the side from the table index for that reason. A bill
    // letter has no such second try.
    if (first == 'E' && p.Table(TblECode2).Engine().SeekExact(key)) return TblECode2;
    if (p.Table(TblHCode2).Engine().SeekExact(key)) return TblHCode2;
    return -1;
}

// Holds as long as each detail table is numbered directly before its list table.
int DetailOf(int listIndex) {
    return listIndex - 1; // NCODE1 0 / NCODE2 1, HCODE1 2 / HCODE2 3, ECODE1 4 / ECODE2 5
}

// What a code refers to: the codes of its list row's memo, its detail lines'
// child codes (blank and "G" skipped) and the codes of its formula lines'
// memos. False when no list table holds the code.
bool Children(TProjInfo& p, const std::string& code, std::vector<std::string>& out,
              int* listIndex = nullptr) {
    out.clear();
    const int list = FindListRow(p, code);
    // Set before the miss is answered, so the caller gets -1 for an unknown code and not the table
    // of the code before it.
    if (listIndex) *listIndex = list;
    if (list < 0) return false;
    std::vector<std::string> refs;
    MemoCodes(RowMemo(p.Table(list)), refs);
    out.insert(out.end(), refs.begin(), refs.end());
    TVynTable& d = p.Table(DetailOf(list));
    // The lines of one code stand together in code order: the soft seek lands on the first of them
    // and the loop stops at the first other code. The caller must have set order 1.
    const std::string key = Pad12(code);
    d.Engine().SeekSoft(key);
    for (; !d.Eof(); d.Skip(1)) {
        if (d.Data().GetString("F_CODE") != key) break;
        const std::string child = FieldText(d, "F_CODE1");
        // On a formula line the F code itself is no child; what counts are the codes its memo
        // names.
        if (First(child) == 'F') {
            MemoCodes(RowMemo(d), refs);
            out.insert(out.end(), refs.begin(), refs.end());
        } else if (!child.empty() && child != "G") {
            // Repeats are kept here, as when two lines use the same code; the walks drop them
            // through their own sets.
            out.push_back(child);
        }
    }
    return true;
}

} // namespace

// ---- marks ----

CodeMarks::CodeMarks() = default;
// A failure found by this close is lost with the object. Whoever needs the answer calls Close()
// first and then asks Failed().
CodeMarks::~CodeMarks() {
    Close();
}

bool CodeMarks::Open(const std::string& folderIn, const std::string& name, const std::string& tag) {
    Close();
    keys_.clear();
    failed_ = false;
    fault_.clear();
    std::string folder = folderIn;
    while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    const std::string file = name + ".DBF";
    // A refusal here leaves failed_ false. From the next line on the object counts as failed until
    // the table, its index and the hold all stand, so an early return needs no flag of its own.
    if (!TakeAwayWorkTable(table_, folder, name, file)) return false;
    failed_ = true;
    if (!CreateCodeListTable(folder, name, &fault_)) return false;
    if (!table_.OpenExclusive(folder, file, "CDX")) return false; // said why
    xbase::Status why = xbase::Status::Ok;
    if (CreateIndexTag(table_, tag, "F_CODE+F_ETC", "", &why) <= 0) {
        // A failed index that reports no status is given as an I/O error, so the text still
        // carries a reason.
        fault_ = TableFaultText(table_, why == xbase::Status::Ok ? xbase::Status::IoError : why);
        table_.Close();
        return false;
    }
    if (!table_.Hold()) { // said why
        table_.Close();
        return false;
    }
    failed_ = false;
    return true;
}

// Asks the set in memory and not the table, so it answers the same after Close(), which leaves
// keys_ alone.
bool CodeMarks::Has(const std::string& code, char side) const {
    return keys_.count(MarkKey(code, side)) > 0;
}

bool CodeMarks::Add(const std::string& code, char side) {
    const std::string key = MarkKey(code, side);
    // False means the mark was there already. MarkReachable relies on this to stop at codes that
    // refer back to each other.
    if (!keys_.insert(key).second) return false;
    if (table_.Active()) {
        xbase::Table& t = table_.Data();
        xbase::Status s = t.Append();
        if (xbase::Done(s)) {
            RowPuts put;
            put(t.PutString("F_CODE", key.substr(0, CodeWidth)));
            put(t.PutString("F_ETC", std::string(1, side)));
            s = put.Commit(t);
        }
        // The walk goes on from memory; the caller finds the table
        // failed and tells it.
        if (!xbase::Done(s)) {
            // The half-made row is dropped and the table closed. Later calls find it inactive and
            // mark in memory alone, so the first fault is the one kept.
            t.Discard();
            failed_ = true;
            fault_ = TableFaultText(table_, s);
            table_.Close();
        }
    }
    // True for a new key even when its row could not be written: the answer is about the set, and
    // Failed() is about the table.
    return true;
}

void CodeMarks::Close() {
    // A second call does nothing, so an explicit Close() and the destructor can both run.
    if (!table_.Active()) return;
    if (table_.Held() && !table_.Release()) failed_ = true; // said by the release
    // Its index pages are written out by the close: answered here.
    if (const xbase::Status s = table_.Engine().Close(); s != xbase::Status::Ok && !failed_) {
        failed_ = true;
        fault_ = TableFaultText(table_, s);
    }
    table_.Close();
}

void CodeMarks::TellFault() const {
    // Silent when fault_ is empty, which includes failures the table has already told; the user
    // does not get the same one twice.
    if (!fault_.empty()) ShowMessage(MsgKind::Error, fault_);
}

// ---- the walks ----

void MarkReachable(CodeMarks& marks, const std::string& root, TProjInfo& p) {
    if (IsBlank(root)) return;
    // Children() seeks by code in these six tables, so they must stand in code order before the
    // walk.
    for (int i : {TblNCode1, TblNCode2, TblHCode1, TblHCode2, TblECode1, TblECode2})
        p.Table(i).SetOrder(1);
    std::vector<std::string> level{Trim(root)}, next, children;
    while (!level.empty()) {
        next.clear();
        for (const std::string& c : level) {
            int list = -1;
            const bool found = Children(p, c, children, &list);
            // What a code of ECODE2 refers to is marked on side J, which is the side the equipment
            // sweeps ask for.
            const char side = list == TblECode2 ? 'J' : ' ';
            // The result is not used: a root must be walked even when an earlier root has already
            // marked it.
            marks.Add(c, StoredSide(c, side));
            ProgressStep(-1, "[" + c + "]무관자료를 찾고 있습니다.");
            if (!found) continue;
            // A child goes to the next level when its mark is new and it is composite. A code
            // reached from both sides is new once for each, so it is walked twice at most and the
            // loop ends.
            for (const std::string& x : children)
                if (marks.Add(x, StoredSide(x, side)) && IsCompositeCode(x)) next.push_back(x);
        }
        level.swap(next);
    }
}

bool CollectSubCodes(const std::string& folder, const std::string& name, TProjInfo& p,
                     const std::string& root, const std::string& options) {
    CodeMarks marks;
    if (!marks.Open(folder, name, name)) {
        marks.TellFault();
        return false;
    }
    // With options "LI", a child L01 is marked and M01 is not, while a composite H01 is marked if
    // NCODE2 does not hold it. Adding "A" marks H01 either way.
    auto has = [&](char letter) { return options.find(letter) != std::string::npos; };
    for (int i : {TblNCode1, TblNCode2, TblHCode1, TblHCode2, TblECode1, TblECode2})
        p.Table(i).SetOrder(1);
    std::unique_ptr<SmallProgress> progress;
    SmallProgressStart(progress, -1, "하위코드 검색");
    // Kept apart from the marks, which hold just the codes the options ask for; the walk must also
    // pass through composite codes that are not marked.
    std::set<std::string> visited;
    std::vector<std::string> level, next, children;
    if (!IsBlank(root)) level.push_back(Trim(root));
    for (const std::string& c : level)
        visited.insert(c);
    while (!level.empty()) {
        next.clear();
        for (const std::string& c : level) {
            SmallProgressStep(progress.get(), -1, "[" + c + "]의 하위코드를 찾고 있습니다");
            int list = -1;
            const bool found = Children(p, c, children, &list);
            const bool equipment = list == TblECode2;
            // The code itself, root included, is marked even when no list table holds it. The walk
            // then stops at it below.
            if (has('S')) marks.Add(c, equipment || (c.size() > 1 && First(c) == 'E') ? 'J' : ' ');
            if (!found) continue;
            for (const std::string& x : children) {
                if (x.size() < 2) continue;
                const char side = equipment || First(x) == 'E' ? 'J' : ' ';
                const char k = First(x);
                bool mark = false;
                if (k == 'L' || k == 'M' || k == 'G') {
                    mark = has(k);
                } else if (IsCompositeCode(x) && has('I')) {
                    if (k == 'E')
                        mark = has('J');
                    else
                        mark = has('A') || !p.Table(TblNCode2).Engine().SeekExact(Pad12(x));
                }
                if (mark) marks.Add(x, side);
                if (IsCompositeCode(x) && visited.insert(x).second) next.push_back(x);
            }
        }
        level.swap(next);
    }
    SmallProgressEnd(progress);
    // Closed before Failed() is asked, since the index pages are written by the close and can fail
    // there.
    marks.Close();
    if (!marks.Failed()) return true;
    marks.TellFault(); // the codes are not all in the table
    return false;
}

// ---- the purge ----

namespace {

constexpr const char* kNoBill = "내역서가 없는 프로젝트는 무관자료 삭제작업을 할 수 없습니다.";

// A refused delete: the file and the reason. The purge stops there.
struct Refused {
    std::string text;
};

void DeleteRow(TVynTable& t) {
    // Thrown so that the sweep loops need no checks of their own; DeleteUnrelatedData catches it
    // and ends the purge.
    if (std::string fault = DeleteRowOf(t); !fault.empty()) throw Refused{std::move(fault)};
}

// Deletes every detail line of the code.
void DeleteLines(TVynTable& d, const std::string& code) {
    const std::string key = Pad12(code);
    d.Engine().SeekSoft(key);
    while (!d.Eof() && d.Data().GetString("F_CODE") == key) {
        DeleteRow(d);
        d.Skip(1);
    }
}

struct Sweep {
    int list;
    int detail; // -1: price items have no lines
    const char* status;
    const char* label;
    int errorClass;
    bool equipment; // looked up on the equipment side only
};

// Deletes each row of the list table without a mark, and with it the detail lines of its code. A
// material code marked ' ' alone stays in the MCODE sweep but goes in the JLME sweep, which
// accepts side J alone; one marked 'J' stays in both.
void RunSweep(TProjInfo& p, const CodeMarks& marks, const Sweep& s) {
    TVynTable& t = p.Table(s.list);
    t.SetOrder(1);
    if (s.detail >= 0) p.Table(s.detail).SetOrder(1);
    t.GoTop();
    while (!t.Eof()) {
        const std::string code = FieldText(t, "F_CODE");
        ProgressStep(-1, "[" + code + "]" + s.status);
        const bool reachable =
            !code.empty() && (marks.Has(code, 'J') || (!s.equipment && marks.Has(code, ' ')));
        if (!reachable) {
            // Entered before the delete, while the row's description can still be read from it.
            AddCalcError(std::string(s.label) + code + " " + FieldText(t, "F_DES") + "] 삭제",
                         s.errorClass, ErrorRowKey(code));
            DeleteRow(t);
            // A blank code deletes its own row alone; its key would match every detail line that
            // has a blank code.
            if (s.detail >= 0 && !code.empty()) DeleteLines(p.Table(s.detail), code);
        }
        t.Skip(1);
    }
}

// Deletes the bill rows with a blank code, each named in the error list;
// true when the first row with a code is a bill row.
bool CheckBill(TProjInfo& p) {
    // Blank codes sort first, so the loop meets them all before the first real code, which then
    // decides the answer. An empty table, or one with blank codes alone, gives false.
    TVynTable& t = p.Table(TblNCode1);
    t.SetOrder(1);
    for (t.GoTop(); !t.Eof(); t.Skip(1)) {
        const std::string code = FieldText(t, "F_CODE");
        if (!code.empty()) return BillCodeLetters.find(code[0]) != std::string_view::npos;
        AddCalcError("내역서◀[ Seq " + std::to_string(t.Data().GetInteger("F_SEQ")) + " " +
                         FieldText(t, "F_CODE1") + " " + FieldText(t, "F_DES") +
                         "] 코드없는 내역 삭제",
                     ClassN, ErrorRowKey("", int(t.Data().GetInteger("F_SEQ"))));
        DeleteRow(t);
    }
    return false;
}

std::vector<std::string> BillRoots(TProjInfo& p) {
    std::vector<std::string> roots;
    TVynTable& t = p.Table(TblNCode2);
    t.SetOrder(1);
    for (t.GoTop(); !t.Eof(); t.Skip(1)) {
        const std::string code = FieldText(t, "F_CODE");
        if (code.empty()) continue;
        // Ends at the first other letter, which relies on code order putting the bill letters
        // ahead of the rest.
        if (BillCodeLetters.find(code[0]) == std::string_view::npos) break;
        roots.push_back(code);
    }
    return roots;
}

void WriteDeletions() {
    if (!CalcErrorList.empty()) WriteRunErrors(ErrorKind::Gita);
}

} // namespace

bool DeleteUnrelatedData(const std::string& code, const AskPurgeKinds& ask) {
    const int state = ProjectStateOfCode(SysProjTable, code);
    if (state == DirArchived) {
        ShowMessage(MsgKind::Warning, "이 프로젝트는 압축포장된 형태로 보관되어있기\r"
                                      "때문에  처리할 수 없습니다.\r\r"
                                      "압축해제를 하면 가능합니다.    ");
        return false;
    }
    if (state != DirComplete) {
        ShowMessage(MsgKind::Warning,
                    "데이타가 비정상이거나 버전이 다릅니다.\r프로젝트 검사를 먼저 수행하십시오");
        return false;
    }
    // Reads the row SysProjTable was left on by the state lookup, so nothing may move that table
    // in between.
    const std::string folder = NormalizePath(Trim(SysProjTable.Data().GetString("F_LOC")));
    PurgeKinds kinds;
    if (!ask || !ask(kinds)) return false;

    // The list is shared by the program and its size becomes the deletion count at the end, so
    // leftovers of an earlier run must go first.
    CalcErrorList.clear();
    TProjInfo p;
    p.SetProjPath(folder);
    if (!p.Open(true)) {
        if (const std::string foreign = ForeignJournalText(p); !foreign.empty())
            ShowMessage(MsgKind::Error, foreign);
        else
            ShowMessage(MsgKind::Warning,
                        "이 프로젝트는 사용할 수 없습니다.\r프로젝트 검사를 먼저 수행하십시오.");
        return false;
    }
    std::vector<std::string> roots;
    try {
        // Declared inside the try: when a refused delete is thrown, the hold and the marks are
        // destroyed before the handler shows its message.
        TableHold hold(p);
        if (!hold.Ok()) return false;
        hold.WritesNoMemo(); // it only deletes rows
        const bool bill = CheckBill(p);
        if (bill) roots = BillRoots(p);
        // Covers both cases, a first code that is no bill code and a bill without any code in
        // NCODE2. Without roots nothing would be marked and the sweeps would empty their tables.
        if (roots.empty()) {
            // The deletions are reported after the release has succeeded, so the list does not
            // name rows whose deletion was not written out.
            if (!hold.Release()) { // said, naming the file
                CalcErrorList.clear();
                return false;
            }
            WriteDeletions();
            CalcErrorList.clear();
            ShowMessage(MsgKind::Warning, kNoBill);
            return false;
        }
        CodeMarks marks;
        if (!marks.Open(WorkDir().string(), "COPY", "CODE")) {
            marks.TellFault();
            if (!hold.Release()) { // said, naming the file
                CalcErrorList.clear();
                return false;
            }
            WriteDeletions();
            CalcErrorList.clear();
            return false;
        }
        // Seven steps of 1 follow, the last for the pack. They stand outside the tests of kinds,
        // so the bar runs its full length whichever kinds were chosen.
        ProgressStart(7, "무관자료 삭제");
        ProgressStep(1, "무관자료를 찾고 있습니다.");
        for (const std::string& r : roots)
            MarkReachable(marks, r, p);
        // Written out before anything is deleted: the marks the sweeps
        // read stay in memory.
        marks.Close();
        if (marks.Failed()) {
            marks.TellFault();
            ProgressEnd();
            CalcErrorList.clear();
            // Failing already (told): nothing is deleted but the blank bill
            // rows, and a failed write-out of those is said by the release.
            xbase::Ignore(hold.Release());
            p.Open(false);
            return false;
        }
        ProgressStep(1, "일위대가 데이타를 정리하고 있습니다.");
        if (kinds.Il)
            RunSweep(p, marks,
                     {TblHCode2, TblHCode1, "일위대가 데이타를 정리하고 있습니다.", "일위대가◀[",
                      ClassH, false});
        // E codes are stored on side J whatever refers to them, so asking for that side alone
        // misses none of them.
        if (kinds.Jung)
            RunSweep(p, marks,
                     {TblECode2, TblECode1, "중기사용료 데이타를 정리하고 있습니다.",
                      "중기사용료◀[", ClassE, true});
        ProgressStep(1, "자재 데이타를 정리하고 있습니다.");
        if (kinds.Lme)
            RunSweep(
                p, marks,
                {TblMCode, -1, "자재데이타를 정리하고 있습니다.", "기초단가◀[", ClassM, false});
        ProgressStep(1, "노임 데이타를 정리하고 있습니다.");
        if (kinds.Lme)
            RunSweep(
                p, marks,
                {TblLCode, -1, "노임데이타를 정리하고 있습니다.", "기초단가◀[", ClassL, false});
        ProgressStep(1, "경비 데이타를 정리하고 있습니다.");
        if (kinds.Lme)
            RunSweep(
                p, marks,
                {TblGCode, -1, "경비데이타를 정리하고 있습니다.", "기초단가◀[", ClassG, false});
        ProgressStep(1, "중기 기초단가를 정리하고 있습니다.");
        if (kinds.JLme)
            RunSweep(
                p, marks,
                {TblJlme, -1, "중기기초단가를 정리하고 있습니다.", "중기기초◀[", ClassJlme, true});
        marks.Close();
        if (!hold.Release()) { // said, naming the file
            ProgressEnd();
            CalcErrorList.clear();
            p.Open(false);
            return false;
        }
    } catch (const Refused& r) {
        // What was deleted before stays deleted, as a kill there would
        // leave it; the refused row and the rest are kept.
        ProgressEnd();
        CalcErrorList.clear();
        ShowMessage(MsgKind::Error, r.text);
        p.Open(false);
        return false;
    }
    ProgressStep(1, "모든 데이타를 Pack/Reindex하고 있습니다.");
    // The deletions stand; a table that could not be packed and indexed
    // anew (another user has it open, or a write or sync was refused) is
    // named, and the purge is not announced as done.
    std::string notPacked;
    // Goes over every open project table, swept or not, and carries on after a failure so that the
    // message can name all the tables concerned.
    for (int i = 0; i < ProjTableCount; ++i) {
        TVynTable& t = p.Table(i);
        // The pack's own close is answered too (a header it could not write).
        if (t.Active() && !t.RebuildTag("CODE", ProjectTableKey(i), ""))
            notPacked +=
                "\r" + PathText(std::filesystem::path(p.ProjPath) / ProjectTableFileName(i));
    }
    p.Open(false);
    ProgressEnd();
    if (!notPacked.empty()) {
        // The rows are gone even though the answer is false, so the deletions are still reported.
        WriteDeletions();
        CalcErrorList.clear();
        ShowMessage(MsgKind::Error,
                    "무관자료를 삭제했으나 다음 화일을 Pack/Reindex하지 못했습니다." + notPacked);
        return false;
    }
    // One entry per blank bill row or swept list row, detail lines not counted: 2 blank bill rows
    // and 3 codes with 10 lines between them make 5.
    const size_t count = CalcErrorList.size();
    if (count == 0) {
        ShowMessage(MsgKind::Information, "무관자료 삭제작업이 완료 되었습니다.", "확인");
    } else {
        WriteDeletions();
        ShowMessage(MsgKind::Information,
                    "무관자료 삭제작업이 완료 되었습니다.[삭제갯수:" + std::to_string(count) + "]",
                    "확인");
        CalcErrorList.clear();
    }
    return true;
}

} // namespace vyn
