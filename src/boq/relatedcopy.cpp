/*
 * Walks the codes a project's items refer to and copies the rows another project lacks. A walk
 * reads list memos and detail lines level by level and gathers codes in a WorkCodes table;
 * WalkedCodes then turns that into a plain list and closes the table before any row is copied.
 * Each listed code goes by its first letter and kind to a single-row copy or to the
 * item-with-lines copy, and both end in WriteFieldsByName. One TEngineRun is handed down through
 * the nested calls, so the first failed write stops the whole operation and is reported once, by
 * the call that owns the run.
 */
#include "boq/relatedcopy.h"

#include <algorithm>
#include <set>

#include "boq/engineports.h"
#include "calc/formulatext.h"
#include "core/codescheme.h"
#include "core/memorefs.h"
#include "core/progress.h"
#include "core/progressguard.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/rowwrite.h"
#include "core/systables.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "panellayer/rowwindow.h"
#include "platform/msgbox.h"
#include "platform/paths.h"

namespace vyn {

namespace {

// The run of a call: the caller's, or one of its own that reports itself.
struct RunRef {
    // Every entry point makes one of these and passes &r.run on, so nested calls see a given run
    // and stay silent; only the outermost call without a run reports.
    explicit RunRef(TEngineRun* given) : run(given ? *given : own), owned(!given) {}
    ~RunRef() {
        // A caller's run is left alone even when it failed, since the caller still has to see and
        // report that failure.
        if (owned && own.Failed()) own.ReportFailure();
    }
    TEngineRun own;
    TEngineRun& run;
    bool owned;
};

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// Upper-cased first letter, so lower-case codes are sorted the same way; an empty code gives ' ',
// which matches no code letter.
char First(const std::string& code) {
    return code.empty() ? ' ' : Upper(code.substr(0, 1))[0];
}

// The related codes of a composite code the project has as a list item.
// False when the project lacks it.
bool RelatedOf(TProjInfo& project, const std::string& code, bool blankChildIsFormula,
               std::vector<std::string>& found, char& kind) {
    found.clear();
    const int cls = ClassOfCode(project, PadCode(code));
    if (cls < 0) return false;
    int di = 0, li = 0;
    TablesOfClass(cls, di, li);
    // Codes found under an equipment-cost item are marked 'J', which later sends their M, L and G
    // codes to the JLME table instead of the price tables.
    kind = cls == ClassE ? 'J' : ' ';
    std::vector<std::string> refs;
    std::string memo;
    TVynTable& list = project.Table(li);
    // No seek is made here: the memo comes from the list's current row, so this relies on
    // ClassOfCode having left the list on the code.
    if (ReadMemoField(list.Data(), "F_MEMO", memo)) {
        CollectMemoRefCodes(memo, refs);
        found.insert(found.end(), refs.begin(), refs.end());
    }
    TVynTable& detail = project.Table(di);
    const std::string key = PadCode(code);
    // The lines of one code lie together in key order, so the loop starts at the first and stops
    // at the first other code. The comparison needs the padded key, as F_CODE is read at full
    // width.
    SeekSoft(detail, key);
    for (; !detail.Eof() && detail.Data().GetString("F_CODE") == key; detail.Skip(1)) {
        const std::string child = Trim(detail.Data().GetString("F_CODE1"));
        if (child == "G" || child == "g") continue;
        // A line whose child code starts with F is a formula: the codes in its memo count, its own
        // code does not. A line without a child code is treated the same way only if the caller
        // asks for it, and is skipped otherwise.
        const bool formula = child.empty() ? blankChildIsFormula : First(child) == 'F';
        if (child.empty() && !formula) continue;
        if (formula) {
            memo.clear();
            if (ReadMemoField(detail.Data(), "F_MEMO", memo)) {
                // CollectMemoRefCodes replaces refs, so the list memo's codes gathered above are
                // not added a second time.
                CollectMemoRefCodes(memo, refs);
                found.insert(found.end(), refs.begin(), refs.end());
            }
        } else {
            found.push_back(child);
        }
    }
    return true;
}

// Breadth-first from `pending`: each related code not yet in the work table
// is added; the composite ones are walked in the next pass.
void Walk(TProjInfo& project, WorkCodes& work, std::vector<std::string> pending,
          bool blankChildIsFormula) {
    std::vector<std::string> related;
    while (!pending.empty()) {
        std::vector<std::string> next;
        for (const std::string& code : pending) {
            char kind = ' ';
            if (!RelatedOf(project, code, blankChildIsFormula, related, kind)) continue;
            // Add answers true only at the first meeting of a code and kind, so items that refer
            // to each other in a circle still end the walk. After a refused write Add answers
            // false for everything, which also runs the walk dry.
            for (const std::string& r : related)
                if (work.Add(r, kind) && IsCompositeCode(r)) next.push_back(r);
        }
        pending = std::move(next);
    }
}

// Copies the source's current row of a single-row table into the target
// when the target lacks the code; both tables go back to their records.
bool CopySingle(const std::string& codeIn, TProjInfo& source, TProjInfo& target, int tableIndex,
                int& count, TEngineRun& run) {
    TVynTable& from = source.Table(tableIndex);
    TVynTable& to = target.Table(tableIndex);
    if (!from.Active() || !to.Active()) return false;
    const std::string code = PadCode(Upper(Trim(codeIn)));
    // Both seeks move the tables, so the record numbers are kept first; 0 means there was no
    // record to go back to.
    const uint32_t fromRec = from.RecNo(), toRec = to.RecNo();
    bool copied = false;
    // A code the target already has is left as it is, and the call answers false just as when the
    // source lacks it.
    if (SeekExact(from, code) && !SeekExact(to, code)) {
        copied = CopyRowByFieldName(from, to, code, run);
        if (copied) ++count;
    }
    if (fromRec) from.Go(fromRec);
    if (toRec) to.Go(toRec);
    return copied;
}

int ResourceTable(const std::string& code) {
    switch (First(code)) {
    case 'M':
        return TblMCode;
    case 'L':
        return TblLCode;
    case 'G':
        return TblGCode;
    default:
        return -1;
    }
}

bool IsResource(const std::string& code) {
    const char c = First(code);
    return c == 'M' || c == 'L' || c == 'G';
}

bool CopyFromWorkTable(const std::vector<WorkCodes::Entry>& entries, TProjInfo& source,
                       TProjInfo& target, bool withRelated, int& count, TEngineRun& run) {
    // The copies' own answers are ignored on purpose: false also means that the target has the
    // code already. Only the run tells a real failure, so it is checked before each entry and at
    // the end.
    for (const WorkCodes::Entry& e : entries) {
        if (run.Failed()) return false;
        // The bare code "G" and formula codes have no row to copy, so they are passed over before
        // the G would be taken for a price row.
        if (e.code == "G" || e.code.empty() || First(e.code) == 'F') continue;
        if (IsResource(e.code)) {
            if (e.kind == 'J')
                CopyJlmeCode(e.code, source, target, count, &run);
            else
                CopyResourceCode(e.code, source, target, count, &run);
        } else {
            CopyCompositeCode(e.code, source, target, withRelated, count, &run);
        }
    }
    return !run.Failed();
}

} // namespace

// The codes the walk listed, its work table written out and closed first: a
// table the walk could not make, fill or write out fails the run at `key`
// (nothing copied yet), with the file and the reason when the table gave
// them (an exclusive open it was refused told that itself).
bool WalkedCodes(WorkCodes& work, const std::string& key, TEngineRun& run,
                 std::vector<WorkCodes::Entry>& entries) {
    // The entries must be read while the table is still open; after a fault the list would be
    // incomplete, so it is left as it was.
    if (work.Fault().empty()) entries = work.All();
    if (work.Close()) return true;
    run.Fail(key, work.Fault());
    return false;
}

bool SameProject(const TProjInfo& a, const TProjInfo& b) {
    // Two different objects with blank codes also count as the same project.
    return &a == &b || Trim(a.Code) == Trim(b.Code);
}

std::vector<TProjInfo*> OtherOpenProjects(const TProjInfo& target) {
    std::vector<TProjInfo*> v;
    for (int s = 1; s <= ProjSlotCount; ++s) {
        TProjInfo* p = ProjSlot(s);
        // Slots are counted from 1 and taken as filled without gaps: the first empty one ends the
        // search rather than being skipped.
        if (!p || Trim(p->Code).empty()) break;
        if (!SameProject(*p, target)) v.push_back(p);
    }
    return v;
}

bool WorkCodes::Open(const std::string& name, const std::string& file) {
    const std::string folder = WorkDir().string();
    // The order matters: the old table is removed, a new one made, then opened exclusively and
    // indexed. Has seeks by the CODE tag, so a table without it is not usable and Open answers
    // false.
    if (!TakeAwayWorkTable(table_, folder, name, file)) return false;
    if (!CreateCodeListTable(folder, name, &fault_)) return false;
    if (!table_.OpenExclusive(folder, file, "CDX")) return false;
    xbase::Status why = xbase::Status::Ok;
    if (CreateIndexTag(table_, "CODE", "F_CODE+F_ETC", "", &why) > 0) return true;
    Refused(why);
    return false;
}

void WorkCodes::Refused(xbase::Status s) {
    // Keeps the first reason only; later refusals are often just its consequences.
    if (fault_.empty()) fault_ = TableFaultText(table_, s);
}

bool WorkCodes::Has(const std::string& code, char kind) {
    // The key is built like the tag, the code padded to full width and then the kind. The same
    // code can therefore stand twice, once as ' ' and once as 'J', because the two are copied from
    // different tables.
    return SeekExact(table_, PadCode(code) + std::string(1, kind));
}

bool WorkCodes::Add(const std::string& code, char kind) {
    if (!fault_.empty() || Has(code, kind)) return false;
    xbase::Table& t = table_.Data();
    const xbase::Status appended = t.Append();
    xbase::Status s = appended;
    if (xbase::Done(s)) {
        // The puts are answered at the Commit (see xbase::Table::PutString).
        xbase::Ignore(t.PutString("F_CODE", PadCode(code)));
        xbase::Ignore(t.PutString("F_ETC", std::string(1, kind)));
        s = t.Commit();
    }
    if (xbase::Done(s)) return true;
    // The second argument tells whether the append went through, so whether there is a new row to
    // take back.
    DropFailedRow(t, xbase::Done(appended));
    Refused(s);
    return false;
}

bool WorkCodes::Close() {
    if (!table_.Active()) return false; // never opened
    // The engine is closed first because its status shows whether the last write-out succeeded;
    // the table's own Close gives no answer to check here.
    if (const xbase::Status s = table_.Engine().Close(); !xbase::Done(s)) Refused(s);
    table_.Close();
    return fault_.empty();
}

std::vector<WorkCodes::Entry> WorkCodes::All() {
    std::vector<Entry> v;
    table_.GoTop();
    while (!table_.Eof()) {
        const std::string kind = table_.Data().GetString("F_ETC");
        // The code is trimmed here, so whoever seeks with it must pad it again; an empty F_ETC is
        // read as the plain kind ' '.
        v.push_back({Trim(table_.Data().GetString("F_CODE")), kind.empty() ? ' ' : kind[0]});
        table_.Skip(1);
    }
    return v;
}

WorkCodes::WorkCodes() = default;
WorkCodes::~WorkCodes() {
    // A run that ends early was failed by what stopped it; the table is
    // scratch, remade by the next walk.
    table_.Close();
}

void CollectMemoRefCodes(const std::string& memo, std::vector<std::string>& list) {
    std::vector<std::string> refs;
    ExtractCodeRefs(memo, refs);
    std::set<std::string> codes;
    for (std::string r : refs) {
        const size_t dot = r.find('.');
        // Two references such as A12.3 and A12.7 both become A12, and the set keeps one of them.
        if (dot != std::string::npos) r.resize(dot);
        codes.insert(r);
    }
    list.assign(codes.begin(), codes.end());
}

bool CopyRowByFieldName(TVynTable& source, TVynTable& target, const std::string& key,
                        TEngineRun& run) {
    return WriteFieldsByName(source, target, key, run, true);
}

bool OverwriteRowByFieldName(TVynTable& source, TVynTable& target, const std::string& key,
                             TEngineRun& run) {
    return WriteFieldsByName(source, target, key, run, false);
}

bool WriteFieldsByName(TVynTable& source, TVynTable& target, const std::string& key,
                       TEngineRun& run, bool append) {
    // The whole row is written inside run.Write, which gets the status of the first step that
    // failed. With append false the target must already stand on the row to overwrite.
    return run.Write(key, target, [&] {
        xbase::Table& s = source.Data();
        xbase::Table& t = target.Data();
        if (append)
            if (const xbase::Status a = t.Append(); !xbase::Done(a)) {
                // The append itself failed, so there is no new row to take away.
                DropFailedRow(t, false);
                return a;
            }
        xbase::Status first = xbase::Status::Ok;
        for (const xbase::FieldInfo& f : s.Fields()) {
            const int ti = t.FieldIndex(f.name);
            // Fields are matched by name, so the two tables may differ in order and number of
            // fields; a field the target lacks is passed over.
            if (ti < 0) continue;
            const int si = s.FieldIndex(f.name);
            xbase::Status st = xbase::Status::Ok;
            const char ttype = t.Field(ti).type;
            // A memo on either side moves the value as text, so a character field can fill a memo
            // and the other way round. Otherwise the target's type picks the conversion, and a
            // target type without a branch keeps what the row holds.
            if (f.type == 'M' || ttype == 'M') {
                std::string text;
                if (f.type == 'M')
                    ReadMemoField(s, f.name, text);
                else
                    text = s.GetString(si);
                st = ttype == 'M' ? t.WriteMemo(ti, text) : t.PutString(ti, text);
            } else if (ttype == 'C') {
                st = t.PutString(ti, s.GetString(si));
            } else if (ttype == 'N' || ttype == 'F' || ttype == 'B' || ttype == 'Y') {
                st = t.PutDouble(ti, s.GetDouble(si));
            } else if (ttype == 'I') {
                st = t.PutInteger(ti, s.GetInteger(si));
            } else if (ttype == 'L') {
                st = t.PutLogical(ti, s.GetLogical(si));
            } else if (ttype == 'D') {
                st = t.PutDate(ti, s.GetDate(si));
            }
            // The remaining fields are still tried after a failure, but the first bad status is
            // kept and prevents the Commit below.
            if (xbase::Done(first) && !xbase::Done(st)) first = st;
        }
        if (xbase::Done(first)) first = t.Commit();
        if (!xbase::Done(first)) DropFailedRow(t, append);
        return first;
    });
}

bool CopyResourceCode(const std::string& code, TProjInfo& source, TProjInfo& target, int& count,
                      TEngineRun* run) {
    RunRef r(run);
    const std::string group = CodeGroupKey(code);
    // Codes of group "$" are never copied as single rows.
    if (group == "$") return false;
    const int ti = ResourceTable(code);
    if (ti < 0) return false;
    return CopySingle(code, source, target, ti, count, r.run);
}

bool CopyJlmeCode(const std::string& code, TProjInfo& source, TProjInfo& target, int& count,
                  TEngineRun* run) {
    RunRef r(run);
    if (CodeGroupKey(code) == "$" || !IsResource(code)) return false;
    return CopySingle(code, source, target, TblJlme, count, r.run);
}

bool CopyQuantityCode(const std::string& code, TProjInfo& source, TProjInfo& target, int& count,
                      TEngineRun* run) {
    RunRef r(run);
    if (CodeGroupKey(code) != "Q") return false;
    return CopySingle(code, source, target, TblQCode, count, r.run);
}

bool CopyCompositeCode(const std::string& codeIn, TProjInfo& source, TProjInfo& target,
                       bool withTakeOff, int& count, TEngineRun* run) {
    RunRef r(run);
    const std::string code = PadCode(Upper(Trim(codeIn)));
    const int cls = ClassOfCodeEx(source, code);
    int di = 0, li = 0;
    TablesOfClass(cls, di, li);
    // Checked over all classes of the target, so an existing item is neither overwritten nor given
    // extra lines.
    if (ClassOfCode(target, code) >= 0) return false;
    TVynTable& srcList = source.Table(li);
    TVynTable& srcDetail = source.Table(di);
    TVynTable& tgtList = target.Table(li);
    TVynTable& tgtDetail = target.Table(di);
    if (!srcList.Active() || !tgtList.Active() || !tgtDetail.Active()) return false;
    if (!SeekExact(srcList, code)) return false;
    // The list row first: a run stopped inside the lines leaves an item
    // with some of its lines, never lines without their item.
    if (!CopyRowByFieldName(srcList, tgtList, code, r.run)) return false;
    // count grows by rows, not codes: an item with three lines adds 4, plus whatever its take-off
    // codes add.
    ++count;
    const bool bill = IsBillCode(code);
    SeekSoft(srcDetail, code);
    for (; !srcDetail.Eof() && srcDetail.Data().GetString("F_CODE") == code; srcDetail.Skip(1)) {
        // Copying take-off codes may move the source's detail table, so the record is kept and
        // restored before the loop skips to the next line.
        const uint32_t rec = srcDetail.RecNo();
        const std::string key = DetailKey(code, int(srcDetail.Data().GetInteger("F_SEQ")));
        if (!CopyRowByFieldName(srcDetail, tgtDetail, key, r.run)) return false;
        ++count;
        if (!withTakeOff || !bill) continue;
        const std::string child = Trim(srcDetail.Data().GetString("F_CODE1"));
        const std::string ref = Trim(srcDetail.Data().GetString("F_QCODE"));
        if (child.empty() || ref.empty()) continue;
        // Only the code part of the reference is looked up, padded to key width.
        const std::string qcode = PadCode(RefCodePart(ref));
        if (EnginePorts().copyQCodes) {
            EnginePorts().copyQCodes(qcode, target, source, false, true, count, &r.run);
            if (r.run.Failed()) return false;
        } else
            r.run.takeOffSkipped = true;
        srcDetail.Go(rec);
    }
    return true;
}

bool CopyRelatedCodes(const std::string& code, TProjInfo& source, TProjInfo& target, int& count,
                      bool withRelated, TEngineRun* run) {
    if (Trim(code).empty()) return true;
    RunRef r(run);
    const std::string key = Upper(Trim(code));
    WorkCodes work;
    std::vector<WorkCodes::Entry> entries;
    if (work.Open("COPY", "Copy.DBF")) {
        ControlsDisabled off;
        // The starting code is listed too, so it is copied along with what it reaches; without
        // related codes it is the only entry.
        work.Add(key, ' ');
        // The walk runs over the source, since the target may not have the item yet; here lines
        // without a child code count as formulas.
        if (withRelated) Walk(source, work, {key}, true);
    }
    if (!WalkedCodes(work, key, r.run, entries)) return false;
    return CopyFromWorkTable(entries, source, target, withRelated, count, r.run);
}

bool CollectAllRelatedCodes(const std::string& entry, TProjInfo& target, TProjInfo* source,
                            bool wholeProject, int& count, TEngineRun* run) {
    // An empty entry is nothing to do rather than a failure, and returning here also guarantees
    // that entry has a first character for the substr below.
    if (Trim(entry).empty() && !wholeProject) return true;
    RunRef r(run);
    WorkCodes work;
    const bool opened = work.Open("COPYAll", "CopyAll.DBF");
    ControlsDisabled off;
    std::vector<std::string> start;
    if (wholeProject) {
        // The whole-project walk starts from the target's own list items. They are not put in the
        // work table, because the target has them; only what they refer to is listed.
        for (int li : {int(TblNCode2), int(TblHCode2), int(TblECode2)}) {
            TVynTable& list = target.Table(li);
            if (!list.Active()) continue;
            for (list.GoTop(); !list.Eof(); list.Skip(1))
                start.push_back(Trim(list.Data().GetString("F_CODE")));
        }
    } else {
        // The entry is a kind letter followed by the code: "JM001" gives kind 'J' and code "M001".
        // The letter is kept only for M, L and G codes; other codes are listed as ' '.
        const std::string code = Upper(Trim(entry.substr(1, RowCodeWidth)));
        const char kindLetter = entry.empty() ? ' ' : entry[0];
        start.push_back(code);
        if (opened) work.Add(code, IsResource(code) ? kindLetter : ' ');
    }
    if (opened) Walk(target, work, start, false);
    std::vector<WorkCodes::Entry> entries;
    // A work table that did not open ends here as well, with the first starting code as the place
    // of the failure, or an empty key when there is none.
    if (!WalkedCodes(work, start.empty() ? std::string() : start.front(), r.run, entries))
        return false;

    ProgressScope progress(int(entries.size()), "코드를 복사하고 있습니다.");
    // A source that is the target itself cannot supply missing codes, so it is treated as not
    // given.
    const bool useSource = source && !SameProject(*source, target);
    for (const WorkCodes::Entry& e : entries) {
        if (r.run.Failed()) break;
        // The step comes before the skip below, so the bar reaches the full number of entries.
        progress.Step("[" + e.code + "]를 복사하고 있습니다.");
        if (e.code == "G" || e.code.empty() || First(e.code) == 'F') continue;
        std::vector<TProjInfo*> from;
        if (useSource) from.push_back(source);
        if (IsResource(e.code)) {
            // With a usable source, a single row is sought there only; otherwise the open projects
            // are tried in slot order until one supplies it.
            if (!useSource) from = OtherOpenProjects(target);
            for (TProjInfo* p : from) {
                const bool copied = e.kind == 'J'
                                        ? CopyJlmeCode(e.code, *p, target, count, &r.run)
                                        : CopyResourceCode(e.code, *p, target, count, &r.run);
                if (copied || r.run.Failed()) break;
            }
        } else {
            TProjInfo* p = nullptr;
            // An item is taken from the source when it has it; otherwise from the first other open
            // project that does, even when a source was given.
            if (useSource && ClassOfCode(*source, PadCode(e.code)) >= 0) p = source;
            if (!p)
                for (TProjInfo* o : OtherOpenProjects(target))
                    if (ClassOfCode(*o, PadCode(e.code)) >= 0) {
                        p = o;
                        break;
                    }
            // The item is walked again in the project that supplies it, as its references there
            // are unknown to the target. That walk uses Copy.DBF, apart from this one's
            // CopyAll.DBF.
            if (p) CopyRelatedCodes(e.code, *p, target, count, true, &r.run);
        }
    }
    return !r.run.Failed();
}

bool RunRelatedCopy(const std::vector<std::string>& entries, TProjInfo& target, TProjInfo* source,
                    int& count, bool searchAll, bool wholeProject, TEngineRun* run) {
    RunRef r(run);
    // Searching all projects is done by dropping the source, which makes the collection turn to
    // the open projects.
    TProjInfo* from = searchAll ? nullptr : source;
    if (wholeProject) return CollectAllRelatedCodes("", target, from, true, count, &r.run);
    // The entries share one run and one count, and the first failure leaves the later entries
    // untouched. In whole-project mode the entries are not looked at.
    for (const std::string& e : entries)
        if (!CollectAllRelatedCodes(e, target, from, false, count, &r.run)) return false;
    return true;
}

} // namespace vyn
