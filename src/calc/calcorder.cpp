#include "calc/calcorder.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "calc/calcbuildup.h"
#include "calc/calcerror.h"
#include "calc/calcprogress.h"
#include "calc/calcstate.h"
#include "calc/calcworkrows.h"
#include "calc/childclasses.h"
#include "calc/fieldnumbers.h"
#include "calc/formulatext.h"
#include "calc/tablecounts.h"
#include "calc/vqmacro.h"
#include "core/catalog.h"
#include "core/ccij.h"
#include "core/codescheme.h"
#include "core/codeset.h"
#include "core/errlist.h"
#include "core/memorefs.h"
#include "core/numfmt.h"
#include "core/progress.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "xbase/parallel.h"

namespace vyn {

namespace {

constexpr const char* kBillLetters = "ABCD0123456789";

std::string Pad(const std::string& code) {
    return CalcWorkKey(code);
}

std::string NumberKey(int n) {
    return CalcWorkNumber(n);
}

using Work = CalcWorkRows;

char UpperLetter(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

std::string FirstLetter(const std::string& code) {
    const std::string t = MacroUpper(TrimLeft(code));
    return t.substr(0, 1);
}

// Whether the table's order is ascending on keyExpr, without FOR.
bool OrderIs(TVynTable& t, std::string_view keyExpr) {
    const xbase::OrderInfo* o = t.Engine().Order(t.IndexOrd());
    return o && !o->descending && o->forExpr.empty() && UpperAscii(o->keyExpr) == keyExpr;
}

// The work table's rows by record number.
std::vector<CalcWorkRow> LoadWorkRows(Work& w) {
    std::vector<CalcWorkRow> rows(w.d.PhysicalCount());
    for (uint32_t rec = 1; rec <= rows.size(); ++rec) {
        CalcWorkRow& r = rows[rec - 1];
        if (!w.t.Go(rec)) continue;
        if (w.hasD()) r.d = w.d.GetString("CC_D");
        r.i = w.d.GetString("CC_I");
        r.j = w.d.GetString("CC_J");
        r.deleted = w.d.Deleted();
    }
    return rows;
}

bool IsDoneRow(const Work& w, const CalcWorkRow& r) {
    return r.deleted || (w.hasD() && r.d == "D");
}

// Makes the work table afresh with rows (the table object stays the same).
// A table that cannot be made is an error of the run (listed): false.
[[nodiscard]] bool WriteWorkRows(Work& w, const std::vector<CalcWorkRow>& rows) {
    const std::filesystem::path path = w.d.Path();
    if (OpenCalcWorkTable(path.parent_path().string(), path.stem().string(), w.hasD(), rows))
        return true;
    AddWorkTableFault(ClassN);
    return false;
}

// The last write of a walk, waiting (DeferFinalWorkRows).
struct DeferredWrite {
    std::filesystem::path path;
    bool withD = false;
    std::vector<CalcWorkRow> rows;
};
std::optional<DeferredWrite> Deferred;

// The work table's rows as the amount walk changes them, kept in memory for
// the walk (rows by record number; the pending ones ordered as tag CC_J
// orders them, equal keys by record number) and written out once at its end.
struct WorkMemory {
    Work& w;
    std::vector<CalcWorkRow> rows;
    PendingWorkPairs pending{rows};

    bool kept = false; // the rows came from the relation build, not the table

    explicit WorkMemory(Work& work) : w(work) {
        kept = TakeKeptCalcWorkRows(rows);
        if (!kept) rows = LoadWorkRows(work);
        for (uint32_t rec = 1; rec <= rows.size(); ++rec)
            if (!IsDoneRow(w, rows[rec - 1])) pending.Add(rec);
    }
    // The first pending ready row (0: none).
    uint32_t FirstReady() const { return pending.FirstReady(); }
    void Finish(uint32_t rec) {
        CalcWorkRow& r = rows[rec - 1];
        pending.Remove(rec);
        if (w.hasD())
            r.d = "D";
        else
            r.deleted = true;
    }
    // `failed`: the code could not be stored; each parent is noted in
    // `failedChildren` with it.
    void ReleaseParents(const std::string& key, int& highest, bool failed,
                        std::unordered_map<std::string, std::vector<std::string>>& failedChildren) {
        while (const uint32_t rec = pending.FirstWaitingOn(key)) {
            if (failed) failedChildren[Pad(rows[rec - 1].i)].push_back(key);
            if (pending.PendingOfParent(rec) >= 2)
                Finish(rec);
            else
                pending.Renumber(rec, NumberKey(++highest));
        }
    }
    // The pending rows in the order of tag CC_IJ.
    std::vector<uint32_t> PendingByPair() const { return pending.LeftByPair(); }
    // Makes the table afresh with the rows as they are now (false: it
    // could not be, listed).
    [[nodiscard]] bool WriteOut() { return WriteWorkRows(w, rows); }
};

// A code as the work table's fields hold it (CodeBytes: its first CodeWidth
// bytes, padded with blanks).
struct FitCode : CodeBytes {
    using CodeBytes::CodeBytes;
    bool Is(const std::string& field) const { return field == View(); }
};

// The rows a relation build adds, kept in memory (with those already in the
// table) and written out once at its end. A code's pairs are appended while
// it is followed, one after the other, so its pairs so far are the last rows.
struct WorkAppends {
    Work& w;
    std::vector<CalcWorkRow> rows;
    CodeSet codes;                               // pending CC_I
    std::unordered_set<std::string> loadedPairs; // CC_I + CC_J
    size_t loaded = 0;

    // expectedRows, expectedCodes: about how many rows the build adds and
    // for how many codes (room is made for them once instead of the rows
    // moving to ever larger blocks).
    WorkAppends(Work& work, size_t expectedRows, size_t expectedCodes)
        : w(work), rows(LoadWorkRows(work)), loaded(rows.size()) {
        codes.Reserve(loaded + expectedCodes);
        for (const CalcWorkRow& r : rows)
            if (!IsDoneRow(w, r)) codes.Insert(FitCode(r.i)), loadedPairs.insert(r.i + r.j);
        rows.reserve(loaded + expectedRows);
    }
    bool HasRow(const std::string& code) const { return codes.Contains(FitCode(code)); }
    bool HasPair(const std::string& parent, const std::string& child) const {
        const FitCode i(parent), j(child);
        for (size_t k = rows.size(); k > loaded && i.Is(rows[k - 1].i); --k)
            if (j.Is(rows[k - 1].j)) return true;
        if (loadedPairs.empty()) return false;
        std::string pair(i.View());
        pair += j.View();
        return loadedPairs.count(pair) != 0;
    }
    void Append(const std::string& i, const std::string& j) {
        const FitCode parent(i);
        rows.push_back(
            {w.hasD() ? " " : "", std::string(parent.View()), std::string(FitCode(j).View())});
        codes.Insert(parent);
    }
    // Writes the rows added since the table was last made (false: it could
    // not be made, listed).
    [[nodiscard]] bool WriteOut() {
        const bool written = rows.size() == loaded || WriteWorkRows(w, rows);
        loaded = rows.size();
        return written;
    }
    // Hands the rows to the walk that follows instead (the table writes them
    // if it is closed first).
    void Keep() {
        if (rows.size() != loaded) KeepCalcWorkRows(std::move(rows));
        rows.clear();
        loaded = 0;
    }
};

// The highest ready number of rows as CalcWorkRows::HighestNumber finds it
// in the table: tag CC_J (behind CC_D) from the top while CC_J is a number.
int HighestReadyNumber(const std::vector<CalcWorkRow>& rows) {
    const std::string* stop = nullptr; // the first key in tag order that is no number
    std::vector<std::string> keys(rows.size());
    for (size_t k = 0; k < rows.size(); ++k) {
        keys[k] = rows[k].d + rows[k].j;
        if (!IsIntegerText(Trim(rows[k].j)) && (!stop || keys[k] < *stop)) stop = &keys[k];
    }
    const CalcWorkRow* last = nullptr;
    const std::string* lastKey = nullptr;
    for (size_t k = 0; k < rows.size(); ++k) {
        if (stop && !(keys[k] < *stop)) continue;
        if (!lastKey || *lastKey < keys[k]) last = &rows[k], lastKey = &keys[k];
    }
    return last ? int(StrToIntDef0(Trim(last->j))) : 0;
}

} // namespace

std::string CalcWorkKey(const std::string& code) {
    return PadRight(Variant(code), CodeWidth);
}

std::string CalcWorkNumber(int n) {
    return PadLeft(Variant(int64_t(n)), CodeWidth);
}

CalcWorkRows::CalcWorkRows(TVynTable& table)
    : t(table), d(table.Data()), prefix(table.Data().FieldIndex("CC_D") >= 0 ? " " : "") {}

bool CalcWorkRows::Seek(int order, const std::string& key) {
    t.SetOrder(order);
    return t.Engine().Seek(prefix + key, false);
}

bool CalcWorkRows::HasPair(const std::string& parent, const std::string& child) {
    return Seek(1, Pad(parent) + Pad(child));
}

bool CalcWorkRows::HasRow(const std::string& code) {
    return Seek(2, Pad(code));
}

bool CalcWorkRows::Append(const std::string& i, const std::string& j, int codeClass) {
    xbase::Status s = d.Append();
    if (xbase::Done(s)) {
        // A refused put answers at the Commit.
        if (hasD()) xbase::Ignore(d.PutString("CC_D", " "));
        xbase::Ignore(d.PutString("CC_I", i));
        xbase::Ignore(d.PutString("CC_J", j));
        s = d.Commit();
    }
    if (xbase::Done(s)) return true;
    d.Discard();
    AddStoreFault(TableFaultText(t, s), codeClass);
    return false;
}

xbase::Status CalcWorkRows::Finish() {
    if (!hasD()) return d.Delete();
    xbase::Ignore(d.PutString("CC_D", "D")); // a refused put answers at the Commit
    return d.Commit();
}

int CalcWorkRows::HighestNumber() {
    int highest = 0;
    t.SetOrder(3);
    for (t.GoTop(); !t.Eof(); t.Skip(1)) {
        const std::string j = Trim(d.GetString("CC_J"));
        if (!IsIntegerText(j)) break;
        highest = int(StrToIntDef0(j));
    }
    return highest;
}

xbase::Status
CalcWorkRows::ReleaseParents(const std::string& code, int& highest,
                             const std::function<void()>& step,
                             const std::function<void(const std::string&)>& parentOf) {
    while (Seek(3, Pad(code))) {
        const uint32_t pairRec = t.RecNo();
        const std::string parent = d.GetString("CC_I");
        if (parentOf) parentOf(parent);
        bool waits = false;
        if (Seek(2, parent) && t.Skip(1) && !t.Eof()) {
            waits = d.GetString("CC_I") == parent && (!hasD() || d.GetString("CC_D") != "D");
        }
        t.Go(pairRec);
        xbase::Status s = xbase::Status::Ok;
        if (waits) {
            s = Finish();
        } else {
            xbase::Ignore(d.PutString("CC_J", NumberKey(++highest))); // answered at the Commit
            s = d.Commit();
        }
        if (!xbase::Done(s)) return s;
        if (step) step();
    }
    return xbase::Status::Ok;
}

bool IsCodeIncluded(const std::string& mode, const std::string& code) {
    const std::string c = FirstLetter(code);
    const bool bill = !c.empty() && ContainsText(c, kBillLetters);
    if (mode == "CALC") {
        if (!CalcBill && bill) return false;
        if (!CalcUnitPrice && !c.empty() && !ContainsText(c, "ABCD0123456789 LMGEF")) return false;
        if (!CalcEquipment && c == "E") return false;
        return true;
    }
    if (mode == "BOR") return c != "E";
    return true;
}

void AddRelations(const std::string& memoText, std::vector<std::string>& list) {
    std::vector<std::string> refs;
    ExtractCodeRefs(memoText, refs);
    for (std::string r : refs) {
        if (size_t dot = r.find('.'); dot != std::string::npos) r.erase(dot);
        list.push_back(r);
    }
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

bool IsRelationCode(const std::string& ref, bool compositeOnly) {
    const std::string key = CodeGroupKey(ref);
    if (key.size() == 1 && ContainsText(key, " FLMG")) return false;
    if (key.empty()) return false;
    return !compositeOnly || IsCompositeCode(ref);
}

std::vector<std::string> MemoRelationCodes(const std::string& memoText, bool compositeOnly) {
    std::vector<std::string> refs, out;
    AddRelations(memoText, refs);
    for (const std::string& ref : refs)
        if (IsRelationCode(ref, compositeOnly)) out.push_back(ref);
    return out;
}

const RelationLines::KeptMemoRefs::Refs* RelationLines::KeptMemoRefs::Find(const void* table,
                                                                           uint32_t block) const {
    for (const OfTable& t : tables_) {
        if (t.table != table) continue;
        if (block < t.byBlock.size()) return t.byBlock[block];
        if (block < kListed || t.far.empty()) return nullptr;
        const auto it = t.far.find(block);
        return it == t.far.end() ? nullptr : it->second;
    }
    return nullptr;
}

void RelationLines::KeptMemoRefs::Keep(const void* table, uint32_t block, const Refs* refs) {
    OfTable* of = nullptr;
    for (OfTable& t : tables_)
        if (t.table == table) of = &t;
    if (!of) {
        of = &tables_.emplace_back();
        of->table = table;
    }
    if (block >= kListed) {
        of->far.try_emplace(block, refs);
        return;
    }
    if (block >= of->byBlock.size())
        of->byBlock.resize(std::min<size_t>(
            kListed, std::max<size_t>({size_t(block) + 1, 2 * of->byBlock.size(), 1024})));
    if (!of->byBlock[block]) of->byBlock[block] = refs;
}

const std::vector<std::string>& RowMemoRefs(TVynTable& row, const RelationLines* lines) {
    thread_local std::vector<std::string> scratch;
    scratch.clear();
    if (!row.Active() || row.Eof()) return scratch;
    xbase::Table& d = row.Data();
    thread_local FieldNumbers field{"F_MEMO"};
    const int f = field.In(d)[0];
    const uint32_t block = d.MemoBlock(f);
    // A field without a memo reads as the empty text.
    if (f >= 0 && block == 0) return scratch;
    const bool keeps = lines && lines->keepMemoRefs && f >= 0 && block != 0xFFFFFFFFu;
    if (keeps)
        if (const auto* refs = lines->memoRefs.Find(&d, block)) return *refs;
    thread_local std::string memo;
    if (!ReadMemoField(d, "F_MEMO", memo)) return scratch;
    if (!lines) {
        AddRelations(memo, scratch);
        return scratch;
    }
    auto [it, fresh] = lines->refsByText.try_emplace(memo);
    if (fresh) AddRelations(memo, it->second);
    if (keeps && !lines->lastMemoPass) lines->memoRefs.Keep(&d, block, &it->second);
    return it->second;
}

bool AddRelationsForCode(const std::string& parentCode, const std::string& memoText,
                         bool compositeOnly, bool& added) {
    if (Trim(memoText).empty() || !CalcWorkTable || !CalcWorkTable->Active()) return true;
    Work w(*CalcWorkTable);
    const int order = w.t.IndexOrd();
    for (const std::string& ref : MemoRelationCodes(memoText, compositeOnly)) {
        w.t.SetOrder(order);
        if (w.t.Engine().Seek(w.prefix + Pad(parentCode) + Pad(ref), false)) continue;
        if (!w.Append(parentCode, ref, ClassN)) {
            w.t.SetOrder(order);
            return false;
        }
        added = true;
    }
    w.t.SetOrder(order);
    return true;
}

namespace {

// A memo of a row read ahead for RowMemoRefs (ok false: left to the walk).
struct MemoAhead {
    bool ok = false;
    uint32_t block = 0; // 0: blank, no references
    std::string text;
    std::vector<std::string> refs;
};

// Reads the memo `memoField` of a record image as RowMemoRefs would read it
// from the row, on any thread while nobody writes the table.
void ReadMemoAhead(const xbase::Table& d, int memoField, const char* record, MemoAhead& out) {
    out.ok = memoField < 0 || ReadMemoFieldIn(d, record, memoField, out.text, out.block);
    if (memoField < 0) out.block = 0;
    if (out.ok && out.block != 0) AddRelations(out.text, out.refs);
}

// RowMemoRefs of the row the memo was read ahead from (what it keeps in
// `lines` and the memo cache included); the memo is used up.
const std::vector<std::string>& AheadMemoRefs(const xbase::Table& d, MemoAhead& m,
                                              const RelationLines* lines) {
    if (m.block == 0) {
        m.refs.clear();
        return m.refs;
    }
    const bool keeps = lines && lines->keepMemoRefs;
    if (keeps)
        if (const auto* refs = lines->memoRefs.Find(&d, m.block)) return *refs;
    KeepReadMemo(d, m.block, m.text);
    if (!lines) return m.refs;
    auto [it, fresh] = lines->refsByText.try_emplace(std::move(m.text));
    if (fresh) it->second = std::move(m.refs);
    if (keeps) lines->memoRefs.Keep(&d, m.block, &it->second);
    return it->second;
}

// What a detail line gives the walk: nothing (no child, a resource, a child
// the mode leaves out), a formula line's memo references, or a child item.
struct LineAhead {
    enum Kind : uint8_t { None, Formula, Child } kind = None;
    std::string child; // Child: the code, trimmed and in upper case
};

// The child item of a line whose lead letter names one (kind None for no
// composite code or one the mode leaves out).
void ChildOfLine(std::string_view raw, const std::string& mode, LineAhead& line) {
    line.child = MacroUpper(Trim(raw));
    if (!IsCompositeCode(line.child) || !IsCodeIncluded(mode, line.child))
        line.kind = LineAhead::None;
}

// The kind (and child) of a line by its child field's bytes: the child's
// first letter decides most lines (a resource is no item) before its code
// is made.
[[gnu::always_inline]] inline void ClassifyLine(std::string_view raw, const std::string& mode,
                                                LineAhead& line) {
    size_t first = 0;
    while (first < raw.size() && static_cast<unsigned char>(raw[first]) <= ' ')
        ++first;
    const char lead = first == raw.size() ? 'L' : UpperLetter(raw[first]);
    line.kind = lead == 'L' || lead == 'M' || lead == 'G' ? LineAhead::None
                : lead == 'F'                             ? LineAhead::Formula
                                                          : LineAhead::Child;
    if (line.kind == LineAhead::Child) ChildOfLine(raw, mode, line);
}

// An item of the first round of a whole-project build, read ahead: its list
// row's memo and its detail lines (ready false: the walk reads them).
struct ItemAhead {
    bool ready = false;
    int cls = -1;
    uint32_t listRec = 0;
    TVynTable* list = nullptr;
    TVynTable* detail = nullptr; // nullptr: no lines to read
    std::vector<uint32_t> recs;  // the lines, as SeekRecords lists them
    MemoAhead listMemo;
    std::vector<LineAhead> lines;
    std::vector<MemoAhead> memos; // of the formula lines, in line order
    // The memo blocks of the other lines, when the walk that follows reads
    // them (they are read while it goes on).
    std::vector<uint32_t> lineMemos;
};

// The first round's items read ahead for the walk: the items the class
// look-ups know (their list rows and classes). Here, in queue order, each
// item's lines are sought; the bulk threads read the rest of an item (list
// memo, lines' child codes, formula memos and, with lineMemos, the other
// lines' memo blocks) once its lines are sought, while the seeks and then the
// walk go on; Get waits only for an item not read yet. The seeks are handed
// over in batches and a thread is woken only when it waits. The threads only
// read the tables (records and memos by place, each thread with its own
// buffer): nothing moves them but this thread.
class ItemsAhead {
public:
    // Items for one thread at least (fewer: not worth a thread).
    static constexpr size_t kEach = 64;

    ItemsAhead(TProjInfo& project, const std::vector<std::string>& queue, const std::string& mode,
               size_t helpers, bool lineMemos)
        : mode_(mode), items_(queue.size()), read_(new std::atomic<int>[queue.size()]) {
        for (size_t k = 0; k < queue.size(); ++k) {
            read_[k].store(0, std::memory_order_relaxed);
            Place(project, queue[k], items_[k], lineMemos);
        }
        try {
            for (size_t t = 0; t < helpers; ++t)
                threads_.emplace_back([this] { Help(); });
            std::vector<uint32_t> found;
            for (size_t k = 0; k < queue.size(); ++k) {
                ItemAhead& item = items_[k];
                if (item.ready && item.detail) {
                    item.detail->Engine().SeekRecords(Pad(queue[k]), found);
                    item.recs.assign(found.begin(), found.end());
                }
                if ((k + 1) % kBatch == 0) Publish(k + 1);
            }
            Publish(queue.size());
        } catch (...) {
            for (size_t k = sought_.load(); k < items_.size(); ++k)
                items_[k].ready = false;
            Publish(items_.size());
            Join();
            throw;
        }
    }
    ~ItemsAhead() { Join(); }
    ItemsAhead(const ItemsAhead&) = delete;
    ItemsAhead& operator=(const ItemsAhead&) = delete;

    // Item k once read (nullptr: not read ahead).
    ItemAhead* Get(size_t k) {
        if (k >= items_.size()) return nullptr;
        if (read_[k].load(std::memory_order_acquire) == 0) {
            awaited_.store(k + 1);
            while (read_[k].load() == 0)
                read_[k].wait(0);
            awaited_.store(0, std::memory_order_relaxed);
        }
        return items_[k].ready ? &items_[k] : nullptr;
    }
    // Done with the lines of an item: the blocks of its line memos go to the
    // list read while the walk goes on, and its buffers back to the threads'
    // heap for the items after it.
    void Done(ItemAhead& item) {
        if (!item.lineMemos.empty()) {
            std::vector<uint32_t>& blocks = lineMemos_[&item.detail->Data()];
            blocks.insert(blocks.end(), item.lineMemos.begin(), item.lineMemos.end());
        }
        item.lineMemos = {};
        item.lines = {};
        item.memos = {};
    }
    // The line memos of the items done are read on a thread of their own
    // while the walk goes on.
    void ReadLineMemos() {
        if (lineMemos_.empty()) return;
        std::vector<std::pair<const xbase::Table*, std::vector<uint32_t>>> blocks;
        for (auto& [table, list] : lineMemos_)
            blocks.emplace_back(table, std::move(list));
        lineMemos_.clear();
        ReadMemosAhead(std::move(blocks));
    }
    // Where each detail table stood before the seeks.
    const std::unordered_map<TVynTable*, uint32_t>& Before() const { return before_; }

private:
    // Items sought before the threads hear of them.
    static constexpr size_t kBatch = 32;
    // Items sought and not taken by a thread before waiting threads are
    // woken.
    static constexpr size_t kWake = 512;

    // The item's class and rows as the walk's look-up will find them.
    void Place(TProjInfo& project, const std::string& code, ItemAhead& item, bool lineMemos) {
        const CodePlace* p = CodeClassScope::Recall(project, CodeClassKey(code));
        if (!p || (p->cls != ClassN && p->cls != ClassH && p->cls != ClassE)) return;
        int detailIndex = 0, listIndex = 0;
        TablesOfClass(p->cls, detailIndex, listIndex);
        TVynTable& list = project.Table(listIndex);
        TVynTable& detail = project.Table(detailIndex);
        if (!Readable(list)) return;
        item.ready = true;
        item.cls = p->cls;
        item.listRec = p->recno;
        item.list = &list;
        if (!detail.Active() || detailIndex == listIndex) return;
        if (!Readable(detail)) {
            item.ready = false;
            return;
        }
        item.detail = &detail;
        // Only the memo cache takes the line memos to the walk.
        if (lineMemos && KeepsReadMemos(detail.Data())) lineMemoTables_.insert(&detail.Data());
        before_.try_emplace(&detail, detail.RecNo());
    }
    // Whether the threads may read the table: nobody else writes it (its
    // records are read where they lie) and no record of it is being edited
    // (the file holds that one as it was).
    bool Readable(TVynTable& t) {
        if (!t.Active()) return false;
        xbase::Table& d = t.Data();
        if ((!d.Held() && !d.Mode().exclusive) || d.Dirty()) return false;
        // Field numbers are looked up here: a look-up keeps hints in the table.
        if (fields_.try_emplace(&d, d.FieldIndex("F_MEMO"), d.FieldIndex("F_CODE1")).second)
            d.PrepareReaders();
        return true;
    }
    // Items [0, n) are sought. Waiting threads are woken once a good batch
    // waits for them, and at the end: a wake is a system call here, and on
    // a large project the threads, faster than the seeks, would wait again
    // after every batch.
    void Publish(size_t n) {
        sought_.store(n);
        if (idle_.load() != 0 && (n == items_.size() || n >= next_.load() + kWake))
            sought_.notify_all();
    }
    void Help() {
        for (size_t k; (k = next_.fetch_add(1)) < items_.size();) {
            for (size_t s; (s = sought_.load(std::memory_order_acquire)) <= k;) {
                idle_.fetch_add(1);
                if (sought_.load() == s) sought_.wait(s);
                idle_.fetch_sub(1, std::memory_order_relaxed);
            }
            Read(items_[k]);
            read_[k].store(1);
            if (awaited_.load() == k + 1) read_[k].notify_all();
        }
    }
    void Read(ItemAhead& item) {
        if (!item.ready) return;
        thread_local std::string record;
        const auto read = [&](xbase::Table& d, uint32_t rec) {
            record.resize(d.RecordLength());
            return d.ReadRecordAt(rec, record.data());
        };
        try {
            xbase::Table& list = item.list->Data();
            item.ready = read(list, item.listRec);
            if (!item.ready) return;
            ReadMemoAhead(list, fields_.at(&list).memo, record.data(), item.listMemo);
            if (!item.detail) return;
            xbase::Table& d = item.detail->Data();
            const auto [memoField, childField] = fields_.at(&d);
            const bool lineMemos = memoField >= 0 && lineMemoTables_.count(&d) != 0;
            item.ready = childField >= 0;
            if (!item.ready) return;
            const xbase::FieldInfo& child = d.Field(childField);
            item.lines.resize(item.recs.size());
            for (size_t n = 0; item.ready && n < item.recs.size(); ++n) {
                LineAhead& line = item.lines[n];
                item.ready = read(d, item.recs[n]);
                if (!item.ready) break;
                ClassifyLine({record.data() + child.offset, child.width}, mode_, line);
                if (line.kind == LineAhead::Formula) {
                    ReadMemoAhead(d, memoField, record.data(), item.memos.emplace_back());
                } else if (lineMemos) {
                    const uint32_t block = d.MemoBlockIn(record.data(), memoField);
                    if (block != 0 && block != 0xFFFFFFFFu) item.lineMemos.push_back(block);
                }
            }
        } catch (...) {
            item.ready = false;
        }
    }
    void Join() {
        for (std::thread& t : threads_)
            if (t.joinable()) t.join();
    }

    const std::string& mode_;
    std::vector<ItemAhead> items_;
    std::unique_ptr<std::atomic<int>[]> read_; // by item: 1 once read
    std::atomic<size_t> sought_{0};            // the items whose lines are sought
    std::atomic<size_t> next_{0};              // the next item a thread reads
    std::atomic<int> idle_{0};                 // threads waiting for seeks
    std::atomic<size_t> awaited_{0};           // 1 + the item Get waits for (0: none)
    // The tables read (prepared for the threads) with their F_MEMO and
    // F_CODE1 field numbers.
    struct Fields {
        int memo, child;
    };
    std::unordered_map<const xbase::Table*, Fields> fields_;
    std::unordered_set<const xbase::Table*> lineMemoTables_;
    std::unordered_map<TVynTable*, uint32_t> before_;
    std::unordered_map<const xbase::Table*, std::vector<uint32_t>> lineMemos_; // ReadLineMemos
    std::vector<std::thread> threads_;
};

// The relation build; keepRows hands the rows to the walk that follows
// instead of writing the table, and that walk reads every line's memo.
bool BuildRelations(const std::string& code, TProjInfo& project, bool allCodes, bool showProgress,
                    const std::string& mode, bool singleReady, RelationLines* lines,
                    bool keepRows) {
    if (!allCodes && Trim(code).empty()) return false;
    if (!CalcWorkTable || !CalcWorkTable->Active()) return false;
    Work w(*CalcWorkTable);
    w.t.SetOrder(1);
    if (singleReady && !allCodes) return w.Append(code, NumberKey(1), ClassN);

    std::vector<std::string> queue;
    struct KnownRow {
        std::string code;
        int cls;
        uint32_t rec;
    };
    std::vector<KnownRow> pendingKnown; // the list rows the look-ups would find
    int total = 0;
    if (allCodes) {
        struct Source {
            int list, detail;
            bool on;
        } sources[] = {
            {TblNCode2, TblNCode1, !(mode == "CALC" && !CalcBill)},
            {TblHCode2, TblHCode1, !(mode == "CALC" && !CalcUnitPrice)},
            {TblECode2, TblECode1, !(mode == "BOR" || (mode == "CALC" && !CalcEquipment))},
        };
        std::vector<int> counted;
        for (const Source& s : sources)
            if (s.on) {
                counted.push_back(s.list);
                counted.push_back(s.detail);
            }
        const std::vector<uint32_t> counts = CountAtOnce(project, counted);
        size_t at = 0;
        for (const Source& s : sources) {
            if (!s.on) continue;
            at += 2;
            TVynTable& list = project.Table(s.list);
            if (!list.Active()) continue;
            total += int(counts[at - 2]) + int(counts[at - 1]);
            // In the code order the walk meets each code where the class
            // look-up's exact seek finds it, when its first letter leads
            // the look-up to this list.
            RelationLines::Table* rows = nullptr;
            if (lines && OrderIs(list, "F_CODE")) {
                rows = &lines->lists[s.list];
                rows->order = list.IndexOrd();
                rows->recs.clear();
            }
            for (list.GoTop(); !list.Eof(); list.Skip(1)) {
                queue.push_back(list.Data().GetString("F_CODE"));
                if (!rows) continue;
                const uint32_t rec = list.RecNo();
                rows->recs.push_back(rec);
                const char first = queue.back().empty() ? ' ' : queue.back()[0];
                const int cls = BillCodeLetters.find(first) != std::string_view::npos ? ClassN
                                : first == 'E'                                        ? ClassE
                                                                                      : ClassH;
                if (ClassOfTable(s.list) == cls) pendingKnown.push_back({queue.back(), cls, rec});
            }
        }
    } else {
        queue.push_back(code);
    }
    if (queue.empty()) return false;
    // The rows go to the table once, at the end (the table object stays).
    WorkAppends m(w, size_t(total), queue.size());
    if (showProgress) ProgressStart(total + 1, "상하관계를 구성하고 있습니다.");
    int steps = 0;
    const auto step = [&] {
        if (showProgress && steps > 0) ProgressStep(steps);
        steps = 0;
    };
    ChildClasses classes(project);
    for (const KnownRow& k : pendingKnown)
        classes.Know(k.code, k.cls, k.rec);
    // The first round's items are read ahead; the walk then reads only what
    // that left to it, and the detail tables stand still meanwhile (they
    // are put on a line before an error about it is reported). With no
    // thread to spare the walk reads everything itself, as it goes.
    std::optional<ItemsAhead> ahead;
    if (const size_t helpers =
            std::min<size_t>(xbase::BulkThreads() - 1, queue.size() / ItemsAhead::kEach);
        allCodes && helpers > 0)
        ahead.emplace(project, queue, mode, helpers, keepRows);
    // The lines of an item are visited by record; each detail table is left
    // where a walk over the lines of the last item it held would end.
    std::unordered_map<TVynTable*, std::string> lastKeys;
    std::vector<uint32_t> lineRecs;
    // False when the rows could not be written (listed): the walk that
    // follows would read a table without them.
    const auto finish = [&] {
        for (const auto& [detail, key] : lastKeys) {
            const int codeField = detail->Data().FieldIndex("F_CODE");
            for (detail->Engine().Seek(key, true);
                 !detail->Eof() && detail->Data().GetString(codeField) == key; detail->Skip(1)) {
            }
        }
        if (ahead) // a table sought ahead that the walk never got to
            for (const auto& [detail, rec] : ahead->Before())
                if (!lastKeys.count(detail)) detail->Go(rec);
        classes.Settle();
        step();
        bool written = true;
        if (keepRows)
            m.Keep();
        else
            written = m.WriteOut();
        if (showProgress) ProgressEnd();
        return written;
    };
    bool answer = true;
    int counter = 0;
    if (lines) {
        lines->items.reserve(lines->items.size() + queue.size());
        lines->memoRefs.Clear(); // the memos are read afresh
    }
    bool firstRound = true;
    while (!queue.empty()) {
        std::vector<std::string> next;
        for (size_t k = 0; k < queue.size(); ++k) {
            const std::string& x = queue[k];
            if (FatalMemoFlag) {
                xbase::Ignore(finish()); // failing already: its fault is listed
                return false;
            }
            if (m.HasRow(x)) continue;
            // The steps of an item and its lines go to the window at once.
            ++steps;
            const int cls = classes.Stand(x);
            if (cls < 0) {
                step();
                continue;
            }
            int detailIndex = 0, listIndex = 0;
            TablesOfClass(cls, detailIndex, listIndex);
            TVynTable& list = project.Table(listIndex);
            TVynTable& detail = project.Table(detailIndex);
            // ClassOfCode left the list on the code's row.
            const bool lined = detail.Active() && detailIndex != listIndex;
            ItemAhead* read = firstRound && ahead ? ahead->Get(k) : nullptr;
            if (read && (read->cls != cls || read->listRec != list.RecNo() ||
                         read->detail != (lined ? &detail : nullptr)))
                read = nullptr;
            bool paired = false;
            // Memo references first, then the children of the lines (a
            // missing one of a formula line reported with the table on it).
            auto follow = [&](const std::vector<std::string>& refs, uint32_t formulaRec) {
                for (const std::string& ref : refs) {
                    const std::string c = FirstLetter(ref);
                    if (c == "L" || c == "M" || c == "G") continue;
                    if (formulaRec && (ref.empty() || ref[0] == ' ')) continue;
                    if (m.HasPair(x, ref)) continue;
                    if (IsCompositeCode(ref) && IsCodeIncluded(mode, ref)) {
                        if (classes.Of(ref) < 0) {
                            classes.Settle();
                            if (formulaRec) detail.Go(formulaRec);
                            ReportCalcError(project, cls, formulaRec ? 35 : 36, ref);
                            answer = false;
                            continue;
                        }
                        m.Append(x, ref);
                        next.push_back(ref);
                        paired = true;
                    }
                }
            };
            follow(read && read->listMemo.ok ? AheadMemoRefs(list.Data(), read->listMemo, lines)
                                             : RowMemoRefs(list, lines),
                   0);
            if (lined) {
                const std::string key = Pad(x);
                const int childField = detail.Data().FieldIndex("F_CODE1");
                // In the aggregation every line of an item numbered as a
                // formula ("F") is a formula line, whatever its child: the
                // items its memo names come before the item too.
                const bool formulaItem =
                    mode == "BOR" && Trim(list.Data().GetString("F_TF")) == "F";
                if (read)
                    lineRecs.swap(read->recs);
                else
                    detail.Engine().SeekRecords(key, lineRecs);
                lastKeys[&detail] = key;
                LineAhead live;
                size_t memoAt = 0; // the next formula line's memo read ahead
                for (size_t n = 0; n < lineRecs.size(); ++n) {
                    const uint32_t rec = lineRecs[n];
                    ++steps;
                    LineAhead& line = read ? read->lines[n] : live;
                    if (!read) {
                        detail.Go(rec);
                        ClassifyLine(detail.Data().Raw(childField), mode, line);
                    }
                    if (formulaItem && line.kind != LineAhead::Formula) {
                        detail.Go(rec);
                        follow(RowMemoRefs(detail, lines), rec);
                    }
                    if (line.kind == LineAhead::None) continue;
                    if (line.kind == LineAhead::Formula) {
                        MemoAhead* memo = read ? &read->memos[memoAt++] : nullptr;
                        if (memo && memo->ok) {
                            follow(AheadMemoRefs(detail.Data(), *memo, lines), rec);
                            continue;
                        }
                        if (read) detail.Go(rec);
                        follow(RowMemoRefs(detail, lines), rec);
                        continue;
                    }
                    const std::string& child = line.child;
                    if (m.HasPair(x, child)) continue;
                    // The class look-up seeks in the list tables only.
                    const bool known = classes.Of(child) >= 0;
                    if (!known) {
                        classes.Settle();
                        if (read) detail.Go(rec);
                        ReportCalcError(project, cls, 1, "");
                        answer = false;
                        continue;
                    }
                    m.Append(x, child);
                    next.push_back(child);
                    paired = true;
                }
                if (read) ahead->Done(*read);
                if (lines) {
                    RelationLines::Item& walked = lines->items[key];
                    walked.detailIndex = detailIndex;
                    walked.order = detail.IndexOrd();
                    walked.recs.assign(lineRecs.begin(), lineRecs.end());
                }
            }
            if (!paired && !m.HasRow(x)) m.Append(x, NumberKey(++counter));
            step();
        }
        queue = std::move(next);
        if (firstRound && ahead) ahead->ReadLineMemos();
        firstRound = false;
    }
    if (!finish()) answer = false;
    return answer;
}

} // namespace

bool BuildCostRelations(const std::string& code, TProjInfo& project, bool allCodes,
                        bool showProgress, const std::string& mode, bool singleReady,
                        RelationLines* lines) {
    return BuildRelations(code, project, allCodes, showProgress, mode, singleReady, lines, false);
}

bool OpenCalcOrder(TProjInfo& project, RelationLines* lines) {
    if (!OpenCalcWorkTable(WorkDir().string(), "CCIJ", true)) {
        ShowCalcWorkTableFault();
        return false;
    }
    // The walk takes the rows from memory and writes the table at its end.
    if (!BuildRelations("", project, true, true, "CALC", false, lines, true)) {
        StopReadingMemosAhead();
        xbase::Ignore(FreeCalcWork(ClassN)); // failing already: its fault is listed
        return false;
    }
    return true;
}

bool RunCalcOrder(TProjInfo& project, const CodeCostFunction& computeCode) {
    return RunCalcOrder(project, computeCode, -1);
}

namespace {

// The walk; with `recall`, the class look-ups the open CodeClassScope
// remembers are answered from it.
bool RunOrder(TProjInfo& project, const CodeCostFunction& computeCode, int fixedClass,
              bool recall) {
    PartSums = {};
    // Memos read ahead for the walk (OpenCalcOrder) are read while it goes
    // on, never after it.
    struct StopAhead {
        ~StopAhead() { StopReadingMemosAhead(); }
    } stopAhead;
    if (!CalcWorkTable || !CalcWorkTable->Active()) return false;
    Work w(*CalcWorkTable);
    // The walk runs on a copy of the rows in memory; the table is written
    // out once, before anything else can read it.
    WorkMemory m(w);
    int highest = m.kept ? HighestReadyNumber(m.rows) : w.HighestNumber();
    // Codes waiting on children that could not be stored, with those children.
    std::unordered_map<std::string, std::vector<std::string>> failedChildren;
    const uint64_t refusedAtStart = RefusedWrites();
    for (;;) {
        const uint32_t readyRec = m.FirstReady();
        if (readyRec == 0) break;
        const std::string code = m.rows[readyRec - 1].i;
        // A code found in its list moves only that list, to the row the
        // cost build-up seeks first; its amounts go to that known row.
        int cls = fixedClass;
        const CodePlace* found = nullptr; // its class and list row, when known
        if (cls < 0 && recall)
            if (const CodePlace* p = CodeClassScope::Recall(project, CodeClassKey(code));
                p && p->cls >= 0)
                found = p;
        if (found) cls = found->cls;
        if (cls < 0) cls = ClassOfCode(project, code);
        if (cls < 0) {
            // The run fails here: a table that cannot be made is listed too.
            xbase::Ignore(m.WriteOut());
            ReportCalcError(project, ClassOfCodeEx(project, code), 31, code);
            xbase::Ignore(FreeCalcWork(ClassN));
            return false;
        }
        int detailIndex = 0, listIndex = 0;
        TablesOfClass(cls, detailIndex, listIndex);
        // A code that could not be stored keeps what it held, is marked not
        // calculated and is named; so is every code above it, never built
        // from what it held.
        bool failed = false;
        try {
            double la = 0, ma = 0, eq = 0;
            const uint64_t linesBefore = LineOverflows(project, cls);
            const uint64_t failuresBefore = ItemFailures();
            const uint64_t refusedBefore = RefusedWrites();
            TVynTable& list = project.Table(listIndex);
            const auto toRow = [&] {
                return found ? list.Go(found->recno) : list.Engine().Seek(Pad(code), false);
            };
            const auto children = failedChildren.find(Pad(code));
            bool store = false;
            if (children != failedChildren.end()) {
                if (toRow()) ReportFailedChildren(project, cls, children->second);
                failed = true;
            } else if (computeCode(project, code, cls, la, ma, eq)) {
                // A line or memo figure that did not fit (37, 38), a child
                // not calculated (12) or a line whose write was refused
                // leaves the total unknown.
                failed = LineOverflows(project, cls) != linesBefore ||
                         ItemFailures() != failuresBefore || RefusedWrites() != refusedBefore;
                store = true;
            }
            // After a refused write the run stops below: the row is left as
            // it is.
            if ((store || failed) && RefusedWrites() == refusedBefore && toRow()) {
                xbase::Table& d = list.Data();
                enum { Calc, Auto };
                thread_local FieldNumbers fields{"F_CALC", "F_AUTO"};
                const int* at = fields.In(d);
                if (!failed && d.Raw(at[Auto]) != "N")
                    failed = !PutItemTotals(project, cls, d, la, ma, eq);
                // A refused put answers at the Commit.
                xbase::Ignore(d.PutString(at[Calc], failed ? "N" : "Y"));
                if (!CommitCalcRow(list, cls)) failed = true; // reported: the run fails
            }
        } catch (...) {
            failed = true;
            AddCalcError(code + "에서 알 수 없는 에러발생", cls, code);
        }
        if (RefusedWrites() != refusedAtStart) {
            // A row that could not be stored (listed): the items that use
            // this one are not computed from what it kept; the run stops as
            // a kill there would leave it. Failing already: a table that
            // cannot be made is listed too.
            xbase::Ignore(m.WriteOut());
            xbase::Ignore(FreeCalcWork(cls));
            return false;
        }
        StepCalcProgress(1, -1);
        if (CancelRequested) {
            if (Ask(MsgKind::Question, " 프로젝트 계산을 중지할까요?", MsgButtons::YesNo) ==
                MsgButton::Yes) {
                // Stopped: a table that cannot be made is listed with the stop.
                xbase::Ignore(m.WriteOut());
                AddStopRecord(code, cls);
                xbase::Ignore(FreeCalcWork(cls));
                return false;
            }
            ReshowCalcProgress();
            CancelRequested = false;
        }
        // The ready row is done; parents whose last pending pair this was
        // become ready with the next number.
        m.Finish(readyRec);
        m.ReleaseParents(Pad(code), highest, failed, failedChildren);
    }
    // Pairs still waiting form or hang on a loop.
    bool answer = true;
    for (const uint32_t rec : m.PendingByPair()) {
        const std::string& i = m.rows[rec - 1].i;
        const std::string& j = m.rows[rec - 1].j;
        AddCalcError(i + "<-->" + j + " Looping 에러 발생", ClassOfCode(project, j), "");
        answer = false;
    }
    if (DeferFinalWorkRows)
        Deferred = DeferredWrite{w.d.Path(), w.hasD(), std::move(m.rows)};
    else if (!m.WriteOut())
        answer = false; // listed
    if (!FreeCalcWork(ClassN)) answer = false;
    return answer;
}

} // namespace

bool RunCalcOrder(TProjInfo& project, const CodeCostFunction& computeCode, int fixedClass) {
    return RunOrder(project, computeCode, fixedClass, false);
}

bool DeferFinalWorkRows = false;

std::vector<CalcWorkRow> DropDeferredWorkRows(const std::string& folder, const std::string& name) {
    std::vector<CalcWorkRow> storage;
    if (!Deferred) return storage;
    const std::filesystem::path& path = Deferred->path;
    if (path.parent_path() == std::filesystem::path(folder) &&
        UpperAscii(path.stem().string()) == UpperAscii(name)) {
        storage = std::move(Deferred->rows);
        storage.clear();
        Deferred.reset();
    }
    return storage;
}

bool WriteDeferredWorkRows() {
    if (!Deferred) return true;
    const DeferredWrite d = std::move(*Deferred);
    Deferred.reset();
    if (!OpenCalcWorkTable(d.path.parent_path().string(), d.path.stem().string(), d.withD,
                           d.rows)) {
        AddWorkTableFault(ClassN);
        return false;
    }
    return FreeCalcWork(ClassN);
}

bool RunCalcOrder(TProjInfo& project, const RelationLines* lines) {
    return RunOrder(
        project,
        [lines](TProjInfo& p, const std::string& code, int cls, double& la, double& ma,
                double& eq) {
            return CalcCodeCost(code, p, cls, la, ma, eq, CalcModeAll, "", lines);
        },
        -1, lines != nullptr);
}

bool CodeOrdered(TVynTable& detail) {
    return OrderIs(detail, "F_CODE+STR(F_SEQ,5)");
}

void CoveringLineRuns(TProjInfo& project, RelationLines& lines) {
    std::unordered_map<int, std::vector<std::pair<std::string_view, RelationLines::Item*>>> runs;
    for (auto& [key, item] : lines.items)
        runs[item.detailIndex].emplace_back(key, &item);
    lines.tables.clear();
    for (auto& [detailIndex, list] : runs) {
        TVynTable& detail = project.Table(detailIndex);
        if (!detail.Active() || !CodeOrdered(detail)) continue;
        size_t total = 0;
        bool sameOrder = true;
        for (const auto& run : list) {
            total += run.second->recs.size();
            sameOrder = sameOrder && run.second->order == detail.IndexOrd();
        }
        if (!sameOrder || total == 0 || total != detail.Data().Count()) continue;
        std::sort(list.begin(), list.end());
        RelationLines::Table& table = lines.tables[detailIndex];
        table.order = detail.IndexOrd();
        table.recs.reserve(total);
        uint32_t next = 0;
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            it->second->after = next;
            if (!it->second->recs.empty()) next = it->second->recs.front();
        }
        for (const auto& run : list)
            table.recs.insert(table.recs.end(), run.second->recs.begin(), run.second->recs.end());
    }
}

const std::vector<uint32_t>* RelationLines::ListRows(int listIndex, TVynTable& list) const {
    const auto it = lists.find(listIndex);
    if (it == lists.end() || it->second.order != list.IndexOrd() || !OrderIs(list, "F_CODE") ||
        it->second.recs.empty() || it->second.recs.size() != list.Data().Count())
        return nullptr;
    return &it->second.recs;
}

const std::vector<uint32_t>* RelationLines::Covering(int detailIndex, TVynTable& detail) const {
    const auto it = tables.find(detailIndex);
    if (it == tables.end() || it->second.order != detail.IndexOrd() || !CodeOrdered(detail) ||
        it->second.recs.size() != detail.Data().Count())
        return nullptr;
    return &it->second.recs;
}

} // namespace vyn
