#pragma once
// The work tables of a comparison run and the walk over them. RptF2.DBF
// holds one record per head (item of the compared list table) of the
// union of every stage, RptF1.DBF one per line (detail line); both live in
// the work folder and are made anew for every build. The walk appends the
// report rows, pages them and asks the report's hooks to fill them.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/catalog.h"
#include "core/tablehold.h"
#include "reports/dseries/bigbuffer.h"
#include "reports/dseries/comparerun.h"
#include "reports/dseries/recordrows.h"

namespace vyn::xbase {
class Table;
}

namespace vyn::rpt {

// A code padded to the code width (the key of the head tables), and a
// line's key: the padded code and its Seq right-aligned in five.
std::string RptCodeKey(std::string_view code);
std::string RptLineKey(std::string_view code, double seq);
// RptLineKey into `key`, without allocating once it is grown.
void RptLineKeyInto(std::string& key, std::string_view code, double seq);

// A work table `file` in the work folder made anew with `fields` (every
// file of its stem deleted first, by `sweep` when given): empty when made,
// else the file that stood in the way and why (for ShowWorkTableFault).
std::string MakeRptWorkTable(const std::string& workDir, const char* stem, const char* file,
                             const std::vector<FieldDef>& fields, FileSweep* sweep = nullptr);
// Opens the work table `file` of the work folder alone, with its CDX. A
// build makes its work tables afresh and reads them only itself: their
// files are never synced.
bool OpenRptWorkTable(TVynTable& t, const std::string& workDir, const char* file);
// Builds the work table's tag F_CODE on `key` and selects it. An index the
// disk did not take stops the build (RptWriteFailure, naming the file and
// the reason).
void IndexRptWorkTable(TVynTable& t, const char* key);

// Progress in whole percent of the records read; false on a cancel.
class PercentSteps {
public:
    PercentSteps(long long total, std::string caption);
    // One more record (inline: told record after record).
    bool Read() { return ++read_ < next_ || Step(); }
    // `n` more, told as n calls of Read() would tell them (up to a false one).
    bool Read(long long n);

private:
    // The percent reached told; false on a cancel.
    bool Step();

    long long total_, read_ = 0;
    int shown_ = 0;
    long long next_; // the records read at which the percent next grows
    std::string caption_;
};

// Holds the head and line tables of every stage project for the build.
class StageHold {
public:
    explicit StageHold(CompareRun& run);
    StageHold(const StageHold&) = delete;
    StageHold& operator=(const StageHold&) = delete;
    // Lets go where the build ends, before it says done: false when a table
    // could not be written out (told by the release); the build then fails.
    [[nodiscard]] bool Release();

private:
    // Read for the build; let go (a failure told) however it ends.
    std::optional<TableHold> hold_;
};

// The wide tables (texts of the heads and lines kept) for RPTD04, RPTD07,
// RPTD13 and RPTD15; the narrow ones for the others.
bool UsesWideWorkTables(std::string_view code);

// Where each stage holds a head (by RptCodeKey) or a line (by RptLineKey),
// as the fill met them in the stage tables (their code order), and the work
// table record the fill wrote from it: a walk goes to the records instead of
// seeking them. Heads are kept within PRINTSCOPE only.
class StageRecords {
    struct Keys;

public:
    // The next record of the stage's table; `work`: the work table record
    // written from it, 0 when none was.
    void Add(int stage, bool head, std::string_view key, uint32_t recno, uint32_t work);
    // Keys of the stage's table given as one text (`count` of them): stored
    // as they are; answers where the text begins in the stage's key text
    // (Text()), for AddAt.
    uint32_t Adopt(int stage, bool head, BigText text, size_t count);
    std::string_view Text(int stage, bool head) const;
    // Add with the key at `at` in Text() (`length` bytes); `sos`, when
    // given, is the line's F_SOS byte of a one-byte field.
    void AddAt(int stage, bool head, uint32_t at, uint32_t length, uint32_t recno, uint32_t work,
               const char* sos = nullptr);
    // AddAt for a stage without lines yet, from several threads at once:
    // room for its `count` lines, each put by one thread (PutLineAt, index
    // 0 on), in key order (as StageLineKeys::Entries gives them).
    void MakeLineRoom(int stage, size_t count);
    void PutLineAt(int stage, size_t index, uint32_t at, uint32_t length, uint32_t recno,
                   uint32_t work) {
        lines_[static_cast<size_t>(stage)].entries[index] = {
            at, static_cast<uint16_t>(length), ' ', false, recno, work};
    }
    // The record of `key` in the stage; 0 when the stage does not hold it.
    uint32_t Find(int stage, bool head, std::string_view key) const;
    // Whether a fill writes `key`, met in `stage` after `last` (the key met
    // before it there): not when the stage met it already or a stage of
    // `earlier` (the stages filled before) wrote it.
    bool IsNew(int stage, bool head, std::string_view key, std::string_view last,
               const std::vector<int>& earlier) const;
    // Whether `key`, met in `stage` after `last` (the key met before it there),
    // was met there already.
    bool MetBefore(int stage, bool head, std::string_view key, std::string_view last) const;
    // The work table record `key` was written to from a stage of `earlier`;
    // 0 when none wrote it.
    uint32_t WrittenBy(const std::vector<int>& earlier, bool head, std::string_view key) const;
    // The work table record written for `key` from any stage; 0 when none.
    uint32_t Work(bool head, std::string_view key) const;
    // The stage's table on the record of `key`; false when it does not hold it.
    bool Go(int stage, bool head, std::string_view key, TVynTable& table) const;
    // Numbers read from the stage's lines by StageLineKeys::KeepNumbers, kept
    // for a walk that then need not go to the lines for them.
    void AdoptLineNumbers(int stage, BigVector<double> numbers, size_t perRecord);
    // Whether the comparison fill keeps kKeptLineNumbers of every line.
    void KeepLineNumbers(bool keep) { keepLineNumbers_ = keep; }
    bool KeepsLineNumbers() const { return keepLineNumbers_; }
    // Whether a narrow fill leaves the lines' work table empty: a walk then
    // reads each line's F_SOS from the stage line it would have been copied
    // from (WorkRecord::stage, recno).
    void KeepLinesOut(bool out) { linesOut_ = out; }
    bool LinesOut() const { return linesOut_; }
    // The numbers of the stage's line record `recno`; nullptr when none were kept.
    const double* LineNumbers(int stage, uint32_t recno) const;
    // Each of `stages` is told the line work records it holds (HoldsLine; they
    // are numbered from 1 to at most `lines`): a walk then goes to the stages'
    // lines by work record (GoLine) instead of looking their keys up.
    void KnowLineHolders(const std::vector<int>& stages, size_t lines);
    // Stage `stage` holds line work record `work` at its record `recno`; the
    // first told stays.
    void HoldsLine(int stage, uint32_t work, uint32_t recno) {
        auto& at = lineHolders_[static_cast<size_t>(stage)];
        if (work < at.size() && at[work] == 0) at[work] = recno;
    }

    // The work table's records in key order (the order of its tag), each
    // with the stage and the stage table's record it was written from.
    struct WorkRecord {
        std::string_view key;
        uint32_t record;
        int stage = 0;
        uint32_t recno = 0;
        char sos = ' '; // the line's one-byte F_SOS, when AddAt was told it
        bool sosKnown = false;
    };
    std::vector<WorkRecord> WorkOrder(bool head) const;
    // The stage's line record of work line `line`; 0 when the stage does not
    // hold it.
    uint32_t LineRecord(int stage, const WorkRecord& line) const;
    // The stage's line table on that record; false when the stage does not hold it.
    bool GoLine(int stage, const WorkRecord& line, TVynTable& table) const;
    // The number of work table records.
    size_t WorkCount(bool head) const;
    // The same records in the same order met one by one: the stages'
    // written keys merged as it goes, without a list of them.
    class WorkCursor {
    public:
        WorkCursor(const StageRecords& records, bool head);
        bool Done() const { return stage_ < 0; }
        // The record it stands on (not Done()).
        WorkRecord Current() const;
        void Next();
        // To the first record whose key is not below `key`.
        void Seek(std::string_view key);

    private:
        struct At {
            const Keys* keys = nullptr;
            size_t next = 0; // the entry it stands on in its stage
        };
        void Settle(At& a);
        void Pick();
        std::array<At, kMaxStages + 1> at_{};
        int stage_ = -1; // the stage holding the least key; -1 when done
        int other_ = -1; // of the other stages, the one holding the least key; -1: none
    };

private:
    // The keys of one table in one text, in the order met; looked up by a
    // cursor that follows an ascending walk, else by binary search.
    struct Keys {
        struct Entry {
            uint32_t at;
            uint16_t length;
            char sos; // F_SOS of a one-byte field (sosKnown)
            bool sosKnown;
            uint32_t recno, work;
        };
        BigText text;
        mutable BigVector<Entry> entries;
        mutable bool sorted = true;
        mutable size_t next = 0;
        std::string_view Key(const Entry& e) const { return {text.data() + e.at, e.length}; }
        void Sort() const;
        const Entry* Find(std::string_view key) const;
    };
    const Keys& Of(int stage, bool head) const;
    std::array<Keys, kMaxStages + 1> heads_, lines_;
    struct Numbers {
        BigVector<double> values; // perRecord a record, by record number
        size_t perRecord = 0;
    };
    std::array<Numbers, kMaxStages + 1> lineNumbers_;
    // By stage, the stage's line record of each line work record (0: none);
    // empty unless KnowLineHolders was asked.
    std::array<BigVector<uint32_t>, kMaxStages + 1> lineHolders_;
    bool holdersKnown_ = false;
    bool keepLineNumbers_ = false, linesOut_ = false;
};

// The line fields whose values a comparison walk keeps from the fill, in
// this order, summed as kKeptLineSums says: the stage sums' amount (F_MA +
// F_LA + F_EQ), unit price (F_MA0 + F_LA0 + F_EQ0) and quantity.
inline constexpr std::array<const char*, 7> kKeptLineNumbers = {"F_MA",  "F_LA",  "F_EQ",  "F_MA0",
                                                                "F_LA0", "F_EQ0", "F_QQTY"};
inline constexpr std::array<int, 3> kKeptLineSums = {3, 3, 1};

// The visible records of a stage's line table read in record order (one
// step a record, no index pages) and given in the order of its code tag:
// RptLineKey order, equal keys by record number.
class StageLineKeys {
public:
    struct Entry {
        uint32_t at, recno;
        double seq;
        uint16_t codeLength; // a field's width at most
        uint8_t seqLength;   // the Seq's digits, at least five
        char sos;            // F_SOS when it is one byte wide (OneByteSos), else a blank
        // The key's length: the item code's and the Seq's.
        uint32_t length() const { return uint32_t{codeLength} + seqLength; }
    };
    // False when `read` (told of every record) cancels. The table's order
    // is left as it was.
    bool Read(TVynTable& lines, const std::function<bool()>& read);
    // The same in slices of the records, read at the same time on threads
    // of their own: Slice readies `slices` of them (false when the table
    // cannot be read so: a filter, a field read not a number field; Read
    // it whole then); ReadSlice reads slice s, telling `read` of each
    // record; once every slice is read, EndSlices joins them as one Read
    // would have left them. The table is neither moved nor written meanwhile.
    bool Slice(TVynTable& lines, size_t slices);
    // The records of slice s.
    uint32_t SliceRecords(size_t s) const { return slices_[s].end - slices_[s].first; }
    bool ReadSlice(TVynTable& lines, size_t s, const std::function<bool()>& read);
    bool EndSlices(TVynTable& lines, const std::function<bool()>& read);
    // The entries in key order (put in that order in memory first when they
    // are not yet).
    const BigVector<Entry>& Entries() const;
    size_t Count() const { return entries_.size(); }
    // `f` for every entry in key order, the entries left where they are: an
    // item's lines lie together, so a table out of order is read by items.
    template <class F> void ForEachInOrder(F&& f) const {
        if (order_.empty()) {
            for (const Entry& e : entries_)
                f(e);
            return;
        }
        for (const Range& r : order_)
            for (size_t k = r.begin; k < r.end; ++k)
                f(entries_[k]);
    }
    // Whether the table's F_SOS is one byte wide (each entry holds it).
    bool OneByteSos() const { return oneByteSos_; }
    // The keys' text, taken out (Key() and Code() answer nothing after).
    BigText TakeText() { return std::move(text_); }
    std::string_view Key(const Entry& e) const { return {text_.data() + e.at, e.length()}; }
    // The item code as stored (the key without its Seq).
    std::string_view Code(const Entry& e) const { return {text_.data() + e.at, e.codeLength}; }
    // The next Read also reads the values of `fields` (by field number; -1
    // reads 0) of every line, while it is at it. With `sums`, value k kept
    // is the sum of the next sums[k] fields' values (left to right); else
    // each field's value is kept.
    void KeepNumbers(std::vector<int> fields, std::vector<int> sums = {}) {
        numberFields_ = std::move(fields);
        numberSums_ = std::move(sums);
    }
    // The values kept a record.
    size_t NumbersPerRecord() const {
        return numberSums_.empty() ? numberFields_.size() : numberSums_.size();
    }
    // Those values, NumbersPerRecord() a record by record number (record 0
    // unused), taken out.
    BigVector<double> TakeNumbers() { return std::move(numbers_); }

private:
    void SortByKey();
    struct Range {
        size_t begin, end;
    };
    // A slice: records [first, end); its entries from entries_[entry] on, its
    // keys' text from text_[text] on, within room for its records.
    struct Part {
        uint32_t first, end;
        size_t entry, text;
        size_t count = 0;      // entries read
        bool ordered = true;   // its keys ascending
        bool overflow = false; // a key outgrew its room: the table is read whole
    };
    std::vector<Part> slices_;

    BigText text_;
    // In record order while order_ (ranges of it in key order) is not empty,
    // else in key order.
    mutable BigVector<Entry> entries_;
    mutable std::vector<Range> order_;
    bool oneByteSos_ = false;
    std::vector<int> numberFields_, numberSums_;
    BigVector<double> numbers_;
};

// The line keys of each stage of `stages` (keys[v] for stages[v]): read
// here, telling `progress` of each record, and at the same time on threads
// of their own while the machine has idle cores (more of them than stages:
// each stage's table in slices of its records); the records read elsewhere
// are told after. False on a cancel (the threads stop too).
// `numberFields`, when given, names for each stage the fields whose values
// are kept as well (StageLineKeys::KeepNumbers) when the stages are read on
// threads of their own; none are kept otherwise. `numberSums` sums them
// (KeepNumbers) for every stage.
bool ReadStageLineKeys(const CompareRun& run, const std::vector<int>& stages,
                       std::vector<StageLineKeys>& keys, PercentSteps& progress,
                       const std::vector<std::vector<int>>& numberFields = {},
                       const std::vector<int>& numberSums = {});

// Tests: told on the reading thread after each item (a stage, or a slice of
// one) a StageKeyReads has read, with whether it was its stage's last.
using StageItemReadHook = void (*)(bool last);
void SetStageItemReadHook(StageItemReadHook hook);

// ReadStageLineKeys in steps, so that the caller may go on with other work
// while the threads read: made, the threads start on the stages (or their
// slices) in stage order; ReadHere reads some here too; Wait(v) waits for
// stage v's keys; Finish waits for them all. The destructor stops the threads.
// With `inOrder` each stage's entries are put in key order in memory
// (StageLineKeys::Entries) by the thread that reads its last records.
class StageKeyReads {
public:
    StageKeyReads(const CompareRun& run, const std::vector<int>& stages,
                  std::vector<StageLineKeys>& keys,
                  const std::vector<std::vector<int>>& numberFields = {},
                  const std::vector<int>& numberSums = {}, bool inOrder = false);
    ~StageKeyReads();
    StageKeyReads(const StageKeyReads&) = delete;
    StageKeyReads& operator=(const StageKeyReads&) = delete;
    // The next stage (or slice) no thread took yet read here, telling
    // `progress` of each record, then the others no thread took: with `all`
    // every one, else only while more are left than threads to take them.
    // False on a cancel or a failure.
    bool ReadHere(PercentSteps& progress, bool all);
    // Tells `progress` of the stages (or slices) not read here as many
    // records as they hold, without waiting for them; false (the threads
    // stopped) on a cancel.
    bool TellOthers(PercentSteps& progress);
    // Whether stage v's keys are read; waits for them. False when the reading
    // stopped first.
    bool Wait(size_t v);
    // Waits for the threads and raises a failure of theirs; with `progress`
    // tells it of every record read elsewhere. False on a cancel.
    bool Finish(PercentSteps* progress);

private:
    // Item k read (a slice of a stage, or a whole stage).
    void Read(size_t k, const std::function<bool()>& read);
    void Stop();

    std::vector<StageLineKeys>& keys_;
    std::vector<TVynTable*> tables_;
    // The work: stage v's table whole (slice -1), else its slices.
    struct Item {
        size_t stage;
        int slice;
        long long records; // told of when read elsewhere
    };
    std::vector<Item> items_;
    std::vector<size_t> left_; // by stage, its items not yet read (guarded)
    std::vector<bool> told_;   // by item, read here
    std::atomic<bool> cancelled_{false};
    std::atomic<size_t> next_{0};
    size_t threads_ = 1;
    bool inOrder_;
    std::mutex lock_; // guards left_, read_ and failed_
    std::condition_variable done_;
    std::vector<bool> read_;
    std::exception_ptr failed_;
    std::vector<std::thread> pool_;
};

// Empty when both are made, else what stood in the way (MakeRptWorkTable).
std::string CreateRptTempTables(const CompareRun& run);
// The union of the stages' lines, then of their heads within PRINTSCOPE;
// false when cancelled. `records`, when given, learns where every stage
// holds each head and line and gives the work tables' order: the tables are
// then left without their tags.
bool FillRptTempTables(const CompareRun& run, StageRecords* records = nullptr);
// Both; ShowWorkTableFault when they cannot be made.
bool PrepareRptTempTables(const CompareRun& run, StageRecords* records = nullptr);

// 2 when OPT1 is "IP" and the chosen SORT letter is "N", else 1.
int GetWorkUnitSortMode(const CompareRun& run);
// Mode 2: the table in work-unit order (kind 1 by F_TFNOS, else F_TFNO).
void IndexRptF2ByWorkUnit(const CompareRun& run, int mode, int kind, TVynTable& table);
// Letter "F": F_TFNOS, else F_TFNO: every value zero-padded to four, a tag
// on the field + F_CODE in `indexFile`, selected; a refused write or index
// build throws RptWriteFailure.
void SetWorkUnitOrder(TVynTable& table, std::string_view letter, const std::string& indexFile);
// Kind 1: a "T" item by its report kind letter; kind 2: an "F" item.
bool IsItemOfKind(int kind, TVynTable& table);
// "No." + tfno for kind letters "T" and "A", else "#." + tfnos.
std::string FormatItemNo(std::string_view kindLetter, std::string_view tfno,
                         std::string_view tfnos);
// The item number of the unit-price analysis `code` in the project's list
// (HCODE2); empty when the code cannot name one or is not there.
std::string StageItemRef(std::string_view code, TProjInfo& project);
// StageItemRef written into `field` of the table's current record.
void FormatStageItemRef(std::string_view code, TProjInfo& project, TVynTable& table,
                        std::string_view field);

// A row of the report table being written: straight into the table, or
// through the run's RowWriter while it has one.
class CompareRow {
public:
    CompareRow(CompareRun& run, xbase::Table& table);
    // A row appended on `page` (into F_PAGE, field `pageField`; -1: none),
    // and its end.
    void Begin(int page, int pageField);
    void End();
    // A value into field `field` of the row (nothing for -1).
    void Put(int field, RowValue kind, std::string_view text, double number = 0) {
        // Inline for the usual case: a writer, and no copy kept for Stored.
        if (RowWriter* w = run_.Writer; w && !keepValues_ && field >= 0)
            w->Value(field, kind, text, number);
        else
            PutKept(field, kind, text, number);
    }
    // What GetDouble reads from field `field` of the row begun (0 for -1);
    // not asked after KeepValues(false), which spares the row keeping the
    // values a RowWriter is given.
    double Stored(int field) const;
    void KeepValues(bool keep) { keepValues_ = keep; }
    // Field `name` when spec n names it and its flag allows the row kind.
    bool Allowed(int n, bool itemRow) const;
    void Text(std::string_view field, std::string_view text);
    void Number(std::string_view field, double value);
    // The same by field number (Field()); nothing for -1.
    void Number(int field, double value);
    // The field name (list part 8, upper case) of spec n; empty when the
    // layout prints no spec n.
    const std::string& SpecField(int n) const;
    // The report table's field number of SpecField(n); -1 when it has none.
    int SpecFieldNumber(int n) const;
    int SpecCount() const;
    xbase::Table& Table() { return t_; }
    // The report table's field number of `name`; -1 when it has none.
    int Field(std::string_view name) const;

private:
    // Put() otherwise: straight into the table, or to the writer with a
    // copy kept for Stored.
    void PutKept(int field, RowValue kind, std::string_view text, double number);
    int FieldByName(std::string_view name) const;
    // The spec fields and their numbers for the layout's columns as they are.
    void KnowSpecs() const;

    CompareRun& run_;
    xbase::Table& t_;
    PageStamp stamp_;
    // The values of the row begun while a RowWriter writes them.
    struct Pending {
        int field;
        RowValue kind;
        double number;
        uint32_t at, length; // a text in pendingText_
        mutable bool known;  // stored: what the field reads back
        mutable double stored;
    };
    std::vector<Pending> pending_;
    std::string pendingText_;
    bool keepValues_ = true;
    // By field number: the row (rows_ at its Begin) and the pending_ entry
    // of the field's last value; an older row means none yet. Stored brings
    // it up to date (the first `indexed_` entries of pending_ are in it).
    struct LastPut {
        uint32_t row = 0, at = 0;
    };
    mutable std::vector<LastPut> lastPut_;
    mutable size_t indexed_ = 0;
    uint32_t rows_ = 0;
    // The report table's fields by upper-case name, and the spec fields of
    // the layout's columns as last seen (rows ask for both over and over).
    mutable std::unordered_map<std::string, int> fields_;
    // The field found last for a name at the same address (checked by text).
    struct FieldHint {
        const char* at = nullptr;
        std::string name;
        int field = -1;
    };
    mutable std::array<FieldHint, 64> hints_;
    mutable std::vector<const std::string*> specFields_;
    mutable std::vector<int> specNumbers_;
    mutable const void* specColumns_ = nullptr;
    mutable size_t specColumnCount_ = 0;
};

// The hooks of one report in the walk.
struct CompareWalkHooks {
    std::string caption;
    // The item row: stage i holds the head (its head table stands on it);
    // `first` for the first stage that holds it.
    std::function<void(CompareRow& row, int stage, TVynTable& head, bool first)> itemRow;
    // The line row likewise (the stage's line table stands on the line).
    std::function<void(CompareRow& row, int stage, TVynTable& line, bool first)> lineRow;
    // The stage whose line the blank test of an "S" line at a page top
    // reads; unset: the first stage that holds the line.
    std::function<int(CompareRun& run, const std::string& key)> blankTestStage;
    bool withLines = true;
    bool emptyRowAfterItem = true;
    // The stages in the order the rows read them; empty: 1 .. StageCount.
    std::vector<int> stageOrder;
    // After every stage was read: the row's derived columns.
    std::function<void(CompareRow& row, bool itemRow)> rowDone;
    // Whether a hook asks CompareRow::Stored.
    bool readsBack = true;
    // The caption of every progress step; empty: `caption`.
    std::string stepCaption;
    // The rows counted on the page when the "S" line's blank test applies,
    // and whether the test reads the work table's own line (its F_CODE1 and
    // F_DES) instead of a stage's.
    int blankTestAtRow = 0;
    bool blankTestOnWorkLine = false;
};

// The walk: heads of RptF2 in code order, each with its lines from RptF1,
// paged at RowsPerPage - 1 rows; "S" lines break the page; a cancel keeps
// the rows. False when the work tables could not be made or nothing was
// written (after "인쇄범위내에 Data가 없습니다...").
bool RunCompareWalk(CompareRun& run, const CompareWalkHooks& hooks);

} // namespace vyn::rpt
