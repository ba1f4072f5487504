/*
 * Gives a run of an item's detail lines new Seq numbers and carries the change into the formulas
 * that name those lines. The dialog state is prepared by an Init function, filled by
 * SeqSortFormShow, checked by CheckSeqSortFields and handed to RunSeqSort, which returns to the
 * remembered start record and calls RenumberSeq, or the engine port for ClassJ. RenumberSeq
 * collects the run, refuses collisions, renumbers, and then passes each memo through
 * ParseMemoReferences with the old-to-new map. The detail and list tables share one WholeRun, so
 * numbers and memos are committed or failed together. The detail table's current row is an input
 * throughout: it decides where the run starts.
 */
#include "boq/seqsort.h"

#include <algorithm>

#include "boq/engineports.h"
#include "boq/itemcopy.h"
#include "panellayer/rowwindow.h"
#include "core/codescheme.h"
#include "core/memorefs.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "core/wholerun.h"
#include "platform/msgbox.h"

namespace vyn {

namespace {

constexpr const char* kNoLines = "하위내역이 없습니다.";

// Upper case of the ASCII letters that begin a character (a CP949 trail
// byte is never changed, so a name is found only where a character begins).
std::string UpperAtChars(const std::string& s) {
    std::string u = s;
    for (size_t i = 0; i < u.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(u[i]);
        // A lead byte takes the next byte with it, because a trail byte can have the value of a
        // small letter. The length never changes, so offsets found in the result are valid in the
        // original line.
        if (c >= 0x81 && i + 1 < u.size()) {
            ++i;
            continue;
        }
        if (c >= 'a' && c <= 'z') u[i] = char(c - 'a' + 'A');
    }
    return u;
}

// Accepts "-1", "0" and plain decimal numbers without a leading zero: "10" passes, "010", "1.5"
// and "" do not. The limit of nine digits keeps the later atoi within int.
bool IsSeqNumber(const std::string& a) {
    if (a == "-1" || a == "0") return true;
    if (a.empty() || a[0] == '0') return false;
    return std::all_of(a.begin(), a.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           a.size() <= 9;
}

// Maps by steps: a number between two old Seqs takes the new number of the nearest line below it,
// and a number outside the map's ends stays as it is. With 10 to 100 and 20 to 110, 15 gives 100,
// 20 gives 110, and 5 and 25 are unchanged. The early break relies on the map being in ascending
// old Seq.
int MapSeq(int v, const SeqMap& map) {
    if (map.empty() || v < map.front().oldSeq || v > map.back().oldSeq) return v;
    int result = v;
    for (const SeqPair& p : map) {
        if (p.oldSeq > v) break;
        result = p.newSeq;
    }
    return result;
}

std::string RightTrim(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Moves to the record itself, so the caller need not be on it. A refused write or commit discards
// the pending change and answers false, which the engine run records as a failure.
bool WriteMemo(TVynTable& table, uint32_t rec, const std::string& text) {
    if (!table.Go(rec)) return false;
    xbase::Table& t = table.Data();
    if (!xbase::Done(t.WriteMemo("F_MEMO", text)) || !xbase::Done(t.Commit())) {
        t.Discard();
        return false;
    }
    return true;
}

} // namespace

bool RewriteSeqArgs(std::string& line, const std::vector<SeqArgSpan>& spans, const SeqMap& map) {
    bool changed = false;
    // Going from the last span to the first keeps the offsets of the spans still to do valid,
    // since a replacement may change the line's length.
    for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
        if (it->start + it->length > line.size()) continue;
        const std::string text = line.substr(it->start, it->length);
        std::vector<std::string> args;
        size_t from = 0;
        for (;;) {
            const size_t comma = text.find(',', from);
            args.push_back(
                Trim(text.substr(from, comma == std::string::npos ? comma : comma - from)));
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
        // One argument that is not a Seq number, such as a name or an expression, leaves the whole
        // call as written.
        if (!std::all_of(args.begin(), args.end(), IsSeqNumber)) continue;
        bool any = false;
        for (size_t i = 0; i < args.size(); ++i) {
            // In a call with three arguments, a 0 or -1 in the middle place is kept whatever the
            // map holds.
            if (args.size() == 3 && i == 1 && (args[i] == "0" || args[i] == "-1")) continue;
            const int v = std::atoi(args[i].c_str());
            const int w = MapSeq(v, map);
            if (w != v) {
                args[i] = std::to_string(w);
                any = true;
            }
        }
        // A call whose numbers all stay keeps its own spacing. A changed one is joined again
        // without blanks: with 10 to 100 and 20 to 110, "10, 20" becomes "100,110".
        if (!any) continue;
        std::string joined;
        for (size_t i = 0; i < args.size(); ++i)
            joined += (i ? "," : "") + args[i];
        line.replace(it->start, it->length, joined);
        changed = true;
    }
    return changed;
}

// Splits the memo at CR LF, rewrites the calls line by line and joins it again. An empty answer
// means that there is nothing to write, so callers must not store it as the new memo.
std::string ParseMemoReferences(TProjInfo*, int, const std::string& memo, const SeqMap& map) {
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < memo.size()) {
        const size_t end = memo.find("\r\n", from);
        if (end == std::string::npos) {
            const std::string last = memo.substr(from);
            // Blank text after the last CR LF is dropped; it would otherwise become an extra line.
            if (!IsBlank(last)) lines.push_back(last);
            break;
        }
        lines.push_back(memo.substr(from, end - from));
        from = end + 2;
    }
    static const char* const names[] = {"LA(", "MA(", "EQ(", "TOT(", "QTY("};
    bool changed = false;
    std::string out;
    for (std::string& line : lines) {
        for (const char* name : names) {
            // Taken anew for each name, because rewriting the calls of the previous name may have
            // shifted the text.
            const std::string upper = UpperAtChars(line);
            std::vector<SeqArgSpan> spans;
            size_t pos = 0;
            for (;;) {
                const size_t at = upper.find(name, pos);
                if (at == std::string::npos) break;
                const size_t open = upper.find('(', at);
                const size_t close = open == std::string::npos ? open : upper.find(')', open);
                if (close == std::string::npos || close == open + 1) break;
                spans.push_back({open + 1, close - open - 1});
                pos = close;
            }
            if (!spans.empty() && RewriteSeqArgs(line, spans, map)) changed = true;
        }
        // Trailing blanks go from every line, but this reaches the table only if some call
        // changed.
        out += RightTrim(line) + "\r\n";
    }
    return changed ? out : std::string();
}

std::string SeqOverlapText(int seq) {
    return "새 Seq 번호가 구간 밖의 Seq " + std::to_string(seq) +
           "과 겹치거나 넘어갑니다. 처리하지 못합니다.";
}

// The detail table must stand on the first line of the run, and the range start is not used. All
// refusals come before the WholeRun is opened, so they leave the tables unwritten. Unreadable
// memos only give a warning; a failed write fails the whole run.
bool RenumberSeq(TProjInfo& project, int codeClass, const std::string& itemCode, int, int rangeEnd,
                 int newStart, int step) {
    int di = 0, li = 0;
    TablesOfClass(codeClass, di, li);
    TVynTable& detail = project.Table(di);
    TVynTable& list = project.Table(li);
    const std::string code = PadCode(itemCode);
    if (!detail.Active() || detail.Eof()) return false;

    // The line before the run and the lines of the run.
    const uint32_t startRec = detail.RecNo();
    // 0 stands for no earlier line of this item, which switches off the lower check. The step back
    // is undone before the run is collected.
    int before = 0;
    detail.Skip(-1);
    if (!detail.Bof() && detail.Data().GetString("F_CODE") == code)
        before = int(detail.Data().GetInteger("F_SEQ"));
    detail.Go(startRec);
    std::vector<SeqChange> changes;
    int after = 0; // the item's first line after the range
    for (; !detail.Eof(); detail.Skip(1)) {
        if (detail.Data().GetString("F_CODE") != code) break;
        const int seq = int(detail.Data().GetInteger("F_SEQ"));
        // The lines come in Seq order within the item, so the first one past the range ends the
        // run and its Seq becomes the upper bound.
        if (seq > rangeEnd) {
            after = seq;
            break;
        }
        changes.push_back({detail.RecNo(), code, seq, code, 0});
    }
    const int n = int(changes.size());
    // No line in the range counts as success, with nothing written.
    if (n == 0) return true;
    // Computed in long long so that a large step cannot overflow before the ceiling check. Three
    // lines from 100 by 10 end at 120.
    const long long last = newStart + static_cast<long long>(n - 1) * step;
    if (last > SeqMax) {
        ShowMessage(MsgKind::Error, SeqCeilingText);
        return false;
    }
    if (after && last >= after) {
        ShowMessage(MsgKind::Error, SeqOverlapText(after));
        return false;
    }
    if (before && newStart <= before) {
        ShowMessage(MsgKind::Error, SeqOverlapText(before));
        return false;
    }
    // The changes were collected in Seq order, which gives the map the ascending order MapSeq
    // needs.
    SeqMap map;
    for (int k = 0; k < n; ++k) {
        changes[size_t(k)].toSeq = newStart + k * step;
        map.push_back({changes[size_t(k)].fromSeq, changes[size_t(k)].toSeq});
    }
    // All or nothing, the item's lines and its list row together: a kill, a
    // power cut, a refused write or a failed sync leaves no formula naming
    // a line by a number it no longer has.
    WholeRun whole({&detail, &list});
    if (!whole.Ok()) return false;
    TEngineRun run;
    // The numbers change before the memo keys are built, so the keys below carry the new Seqs.
    if (!ApplySeqChanges(detail, changes, run)) {
        whole.Fail(&detail);
        EngineRefresh();
        return false;
    }

    // The memos of the item's lines (all of them for a memo-priced item,
    // else the bare formula lines) and of its own list row.
    bool allLines = false;
    // Stays 0 when the item has no list row; its memo step is then skipped.
    uint32_t listRec = 0;
    if (list.Active() && SeekExact(list, code)) {
        const std::string tf = Trim(list.Data().GetString("F_TF"));
        allLines = tf == "F" || tf == "A";
        listRec = list.RecNo();
    }
    struct MemoRow {
        uint32_t rec;
        std::string key;
    };
    // The records are gathered first, so moving about to write memos cannot disturb the walk over
    // the item's lines.
    std::vector<MemoRow> rows;
    SeekSoft(detail, code);
    for (; !detail.Eof() && detail.Data().GetString("F_CODE") == code; detail.Skip(1)) {
        if (!allLines && Trim(detail.Data().GetString("F_CODE1")) != "F") continue;
        rows.push_back({detail.RecNo(), DetailKey(code, int(detail.Data().GetInteger("F_SEQ")))});
    }
    std::vector<std::string> unreadable;
    for (const MemoRow& r : rows) {
        detail.Go(r.rec);
        std::string memo;
        // An unreadable memo is left alone and noted for the warning below; the other memos are
        // still done.
        if (!ReadMemoQuiet(detail.Data(), "F_MEMO", memo)) {
            unreadable.push_back(Trim(r.key.substr(0, RowCodeWidth)) + " " +
                                 Trim(r.key.substr(RowCodeWidth)));
            continue;
        }
        const std::string text = ParseMemoReferences(&project, codeClass, memo, map);
        if (!text.empty() && !run.Write(r.key, [&] { return WriteMemo(detail, r.rec, text); }))
            break;
    }
    // The list row's memo is tried only when every line write went through.
    if (!run.Failed() && listRec) {
        list.Go(listRec);
        std::string memo;
        if (!ReadMemoQuiet(list.Data(), "F_MEMO", memo)) {
            unreadable.push_back(Trim(code));
        } else {
            const std::string text = ParseMemoReferences(&project, codeClass, memo, map);
            if (!text.empty()) run.Write(code, [&] { return WriteMemo(list, listRec, text); });
        }
    }
    if (!unreadable.empty()) {
        std::string text = "산출근거를 읽을 수 없어 Seq 참조를 고치지 못했습니다:";
        for (const std::string& k : unreadable)
            text += "\n" + k;
        ShowMessage(MsgKind::Warning, text);
    }
    if (run.Failed()) {
        // The key of the stopped write tells the table: the bare item code is the list row, a key
        // with a Seq is a detail line.
        whole.Fail(run.StopKey() == code ? &list : &detail);
        EngineRefresh();
        return false;
    }
    const bool written = whole.Commit();
    if (!written) EngineRefresh();
    return written;
}

// ---- the dialog's headless part ----

bool InitSeqSort(TSeqSortState& s, TProjInfo& project, int codeClass, const std::string& rowKind) {
    s = TSeqSortState{};
    s.project = &project;
    s.rowKind = rowKind;
    s.codeClass = codeClass;
    TablesOfClass(codeClass, s.detailIndex, s.listIndex);
    TVynTable& detail = project.Table(s.detailIndex);
    TVynTable& list = project.Table(s.listIndex);
    s.itemCode =
        rowKind == "FILE2" ? list.Data().GetString("F_CODE") : detail.Data().GetString("F_CODE");
    // The probe for lines moves the detail table, so its row is kept and put back: for a detail
    // line that row is where the renumbering will start.
    const uint32_t rec = detail.RecNo();
    SeekSoft(detail, PadCode(s.itemCode));
    const bool has = !detail.Eof() && detail.Data().GetString("F_CODE") == PadCode(s.itemCode);
    if (rec) detail.Go(rec);
    if (!has || Trim(s.itemCode).empty()) {
        ShowMessage(MsgKind::Warning, kNoLines);
        return false;
    }
    return true;
}

// Works on the fixed J tables and only asks that the detail table has rows; the item code is read
// later, when the form is shown.
bool InitJibSeqSort(TSeqSortState& s, TProjInfo& project, int codeClass,
                    const std::string& rowKind) {
    s = TSeqSortState{};
    s.project = &project;
    s.rowKind = rowKind;
    s.codeClass = codeClass;
    s.detailIndex = TblJCode1;
    s.listIndex = TblJCode2;
    TVynTable& j = project.Table(TblJCode1);
    if (!j.Active() || j.Data().Count() == 0) {
        ShowMessage(MsgKind::Warning, kNoLines);
        return false;
    }
    return true;
}

namespace {
// The run starts at the detail table's current line with its Seq as the new start.
void StartHere(TSeqSortState& s, TVynTable& detail, int minStart, int rangeStart) {
    // The record number is kept because the table may be moved before OK. The proposed range is
    // open to the end, with a step of 10.
    s.startRecord = detail.RecNo();
    s.minStart = minStart;
    s.rangeStart = rangeStart;
    s.rangeEnd = SeqMax;
    s.newStart = int(detail.Data().GetInteger("F_SEQ"));
    s.step = 10;
}
} // namespace

// Chooses the start line by row kind: the top of the table for ClassJ, the current line for
// "FILE1", and the item's first line otherwise.
bool SeqSortFormShow(TSeqSortState& s) {
    s.done = false;
    TVynTable& detail = s.project->Table(s.detailIndex);
    if (s.codeClass == ClassJ) {
        s.itemCode = detail.Data().GetString("F_CODE");
        detail.GoTop();
        StartHere(s, detail, 1, 1);
        return true;
    }
    if (s.rowKind == "FILE1") {
        const uint32_t rec = detail.RecNo();
        s.itemCode = detail.Data().GetString("F_CODE");
        // A start in the middle of an item may not fall to the line before it: after a line with
        // Seq 20 the lowest start is 21, and after a line of another item it is 1.
        int minStart = int(detail.Data().GetInteger("F_SEQ"));
        detail.Skip(-1);
        if (!detail.Bof())
            minStart = detail.Data().GetString("F_CODE") != s.itemCode
                           ? 1
                           : int(detail.Data().GetInteger("F_SEQ")) + 1;
        detail.Go(rec);
        StartHere(s, detail, minStart, minStart);
        return true;
    }
    TVynTable& list = s.project->Table(s.listIndex);
    s.itemCode = list.Data().GetString("F_CODE");
    const std::string code = PadCode(s.itemCode);
    SeekSoft(detail, code);
    if (detail.Eof() || detail.Data().GetString("F_CODE") != code) {
        ShowMessage(MsgKind::Warning, kNoLines);
        return false;
    }
    StartHere(s, detail, 1, 1);
    return true;
}

// The order decides which message is seen when several checks fail. These look at the fields
// alone; a collision with neighbouring lines is found only in RenumberSeq.
std::string CheckSeqSortFields(const TSeqSortState& s, int rangeStart, int rangeEnd, int newStart,
                               int step) {
    if (newStart < 1 || step < 1) return "Seq 번호는 0 보다 커야 합니다.";
    if (newStart < s.minStart)
        return "시작 Seq번호는 " + std::to_string(s.minStart) + "보다 크거나 같아야 합니다.";
    if (newStart > rangeEnd) return "구간끝이 시작 Seq번호보다 커야합니다.";
    if (newStart > SeqMax || step > SeqMax) return "Seq번호는 5자리 이하 정수로 표기됩니다.";
    if (rangeEnd < rangeStart) return "구간설정이 잘못 되었습니다.";
    return "";
}

bool RunSeqSort(TSeqSortState& s, int rangeStart, int rangeEnd, int newStart, int step) {
    bool ok = false;
    if (s.codeClass == ClassJ) {
        if (EnginePorts().renumberJibSeq) {
            s.project->Table(s.detailIndex).Go(s.startRecord);
            ok = EnginePorts().renumberJibSeq(*s.project, s.itemCode, rangeStart, rangeEnd,
                                              newStart, step);
        } else {
            EngineNotReady("Seq 재배열");
            s.done = false; // nothing ran: the caller must not count it done
            return false;
        }
    } else {
        // RenumberSeq begins at the current row, so the start line chosen when the form was shown
        // must be restored first.
        s.project->Table(s.detailIndex).Go(s.startRecord);
        ok = RenumberSeq(*s.project, s.codeClass, s.itemCode, rangeStart, rangeEnd, newStart, step);
    }
    s.done = true;
    return ok;
}

} // namespace vyn
