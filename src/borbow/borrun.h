#pragma once
// The state one BOR or BOW run shares between its tables, the result-line
// expansion, the memo interpretation and the item passes. The run makes one
// object and hands it to each of them; nothing of it is global.
//
// BOR (resources): a resource key is a trimmed code, a kind letter, "=" and
// a part letter ("L001L=L", "N001M=M", "GE=E"). BOW (work items): a work-item
// key is a trimmed item code and a part letter ("H001L").

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "borbow/borwriter.h"
#include "calc/calcorder.h"
#include "core/vyntable.h"
#include "xbase/bulkmem.h"
#include "xbase/indexfile.h"
#include "xbase/parallel.h"

namespace vyn {

class TProjInfo;

inline constexpr size_t BorQueueSize = 500; // result lines of one memo
inline constexpr size_t BorTermLimit = 50;  // terms of one statement
inline constexpr size_t BorListSize = 100;  // pieces, products and open factors of one statement

// One result line queued by the expansion of a memo: a key text (or a mark
// ".", ">", ">>", ">>>"), its quantity and whether it adds to what the part
// already holds (false: the first line of a plain statement, which replaces
// what earlier statements gave the part).
struct BorQueueEntry {
    std::string text;
    long double value = 0;
    bool accumulate = true;
    friend bool operator==(const BorQueueEntry&, const BorQueueEntry&) = default;
};

// One term of a statement: "1" code kind (a quoted reference, or "1G" part
// for a constant), "2" name (a heading total or earlier scratch rows), "3"
// argument kind (Seq numbers of the item's lines), and its multiplier.
struct BorTerm {
    std::string text;
    long double value = 0;
    friend bool operator==(const BorTerm&, const BorTerm&) = default;
};

// A scratch row of one of the item's lines (BFR_CODE "." and the Seq), kept
// in memory for the item with its fields as BORFREE.DBF would store them:
// texts cut to their widths, the quantity as read back.
struct BorLineRow {
    std::string code;  // BFR_CODE, blank-padded to its width
    std::string code1; // BFR_CODE1, trailing blanks removed
    std::string mark;  // BFR_BIMOK
    double qty = 0;    // BFR_QTY
    bool deleted = false;
    int nested = -1; // else the rows of BorRunContext::nestedBlocks[nested] stand here
};

// A row of the result table: BM_CODE1 as stored (blank-padded), held in
// the row when it fits (BorRunContext::Code1 reads it), BM_QTY as read back.
struct BorResultRow {
    static constexpr size_t TextSize = 16;
    static constexpr uint8_t Elsewhere = 0xFF; // size of a text kept in longResultCodes
    // The text, or for a longer one its index in longResultCodes.
    char text[TextSize];
    double qty = 0;
    uint32_t rec = 0; // its record number
    uint8_t size = 0;
    // Where the key stands in BM_CODE1 without the blanks around it.
    uint8_t keyAt = 0, keyLen = 0;
};

// The rows a nested item gives one line, kept as the item's result rows
// and the line's factors until something needs them one by one: the sum
// adds them straight from here. Each held row whose part factor is not 0
// stands for the row f * qty * held qty under its key (the part letter of
// an "=" key replaced by target when set, then by part when the line's
// part is overridden).
struct BorNestedBlock {
    std::span<const BorResultRow> rows;
    long double qty = 0, fl = 0, fm = 0, fe = 0;
    char target = ' ';
    char part = 0; // the part an override gave every row (0: none)
};

// One row of the item's sum: its key blank-padded to a width of at most 16
// bytes, and its quantity. The key's 16 bytes (blanks after the width) are
// also kept as two numbers in byte order, which order keys of one width as
// their texts.
struct BorSumEntry {
    static constexpr size_t KeySize = 16;
    uint64_t high = 0, low = 0;
    double raw = 0;
    uint8_t size = 0;
    uint8_t keyAt = 0, keyLen = 0; // the text without the blanks around it
    char text[KeySize] = {};

    // The key cut or blank-padded to `width` (at most KeySize).
    void Set(std::string_view key, size_t width) {
        std::memset(text, ' ', KeySize);
        size_t e = std::min(key.size(), width), b = 0;
        std::memcpy(text, key.data(), e);
        while (b < e && static_cast<unsigned char>(text[b]) <= ' ')
            ++b;
        while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ')
            --e;
        keyAt = uint8_t(b);
        keyLen = uint8_t(e - b);
        size = uint8_t(width);
        std::memcpy(&high, text, 8);
        std::memcpy(&low, text + 8, 8);
        if constexpr (std::endian::native == std::endian::little) {
            high = __builtin_bswap64(high);
            low = __builtin_bswap64(low);
        }
    }
    std::string_view Code1() const { return {text, size}; }
    // As Code1().compare(other.Code1()) for keys of one width.
    int Compare(const BorSumEntry& other) const {
        if (high != other.high) return high < other.high ? -1 : 1;
        if (low != other.low) return low < other.low ? -1 : 1;
        return 0;
    }
};

// The result rows a run keeps for the parents that expand them: each
// item's rows side by side in blocks of bulk memory (2 MB, huge pages where
// the kernel gives them), which few page faults fill. Rows an item no
// longer needs are not given back before Clear (the run's start) or the
// run's end: a run keeps a few tens of megabytes at most. With a core to
// spare the next block's pages are faulted in (the kernel clears each) on a
// thread of its own while the rows fill the last one.
class BorRowStore {
public:
    // n rows side by side, not yet written.
    std::span<BorResultRow> Take(size_t n) {
        if (n == 0) return {};
        if (n > room_) NewBlock(n);
        const std::span<BorResultRow> rows(blocks_.back().get() + used_, n);
        used_ += n;
        room_ -= n;
        return rows;
    }
    void Clear();

private:
    static constexpr size_t BlockRows = (size_t(2) << 20) / sizeof(BorResultRow);
    void NewBlock(size_t n); // a block for at least n rows
    std::vector<xbase::BulkArray<BorResultRow>> blocks_;
    size_t used_ = 0, room_ = 0;            // rows taken and left in the last block
    xbase::BulkArray<BorResultRow> next_;   // a block of BlockRows, touched
    std::unique_ptr<xbase::SideJob> ahead_; // making next_
};

// The fields of a detail table the item passes read (-1: missing).
struct BorLineFields {
    const xbase::Table* table = nullptr;
    int code = -1, seq = -1, sos = -1, code1 = -1, int1 = -1, qqty = -1, qinc = -1, qmod = -1,
        qval = -1, tmod = -1, tqty = -1, tunit = -1, qunit = -1;
};

struct BorRunContext {
    bool bow = false; // a BOW run, else a BOR run

    // BORFREE.DBF of the work folder and the run's result table (PROJBOR or
    // PROJBOW of the project folder), both held exclusively on their order
    // CODE between CreateBorTables and FreeBorTables.
    std::unique_ptr<TVynTable> freeTable;
    std::unique_ptr<TVynTable> resultTable;
    // While set, the result table's rows are appended by it (see
    // StartBorResultWriter); gone before the table is.
    std::unique_ptr<BorResultWriter> resultWriter;
    // The keys of the result table's tag, taken by the writer from the rows
    // it appends (when the tag allows), so its build does not read them back.
    xbase::AppendedKeys resultKeys;
    // Records 1..freeUsed of BORFREE may hold the item's rows; the others
    // are deleted rows of earlier items kept for reuse, so emptying the
    // table per item costs no truncation, index rebuild or sync. Readers
    // pass over deleted rows.
    uint32_t freeUsed = 0;
    // The result table takes its rows without its index file, which is
    // built once when the tables are freed (nothing reads the table by key
    // during the run: nested items read `results`).
    bool resultIndexDeferred = false;
    // Why the result table's index could not be built (the file and the
    // reason), empty while it was.
    std::string resultIndexFault;
    // The formats of BORFREE's fields and of BM_QTY, read when the tables
    // are made: what the line rows and sums keep is what the fields store.
    xbase::FieldInfo freeCode, freeCode1, freeMark, freeQty, resultQty;
    // Quantities that did not fit BM_QTY, counted where the sums are made
    // (the rows' own images are written beside the tables' puts).
    uint64_t numberOverflows = 0;
    // The last of them: "수량 : <key> <quantity>", the second line of the
    // item's error 37.
    std::string overflowText;
    int resultCodeField = -1, resultCode1Field = -1, resultQtyField = -1;
    // The rows of the item's lines: only the item pass writes and reads
    // them (names a memo statement writes are variable names, never "."
    // keys), so they stay out of the table and its index until the tables
    // are freed, when the last item's rows are written to BORFREE.DBF.
    std::vector<BorLineRow> lineRows;
    std::vector<BorNestedBlock> nestedBlocks; // of rows of lineRows
    // Set by the walk: the item passes leave nested rows in their blocks
    // (the walk writes them out when it ends); else each pass does.
    bool keepNestedBlocks = false;
    // Every row the run put into the result table, by BM_CODE, each item's
    // rows in the order of the table's index: a nested item's rows are
    // read from here.
    // The rows stand in keptRows.
    std::unordered_map<std::string, std::span<BorResultRow>> results;
    BorRowStore keptRows;
    // Rows the walk took out of results: nested blocks of the last item
    // may still stand on them (kept until the next pass drops its blocks).
    std::vector<std::unordered_map<std::string, std::span<BorResultRow>>::node_type> released;
    // During a walk: the items some parent expands (by padded code); the
    // rows of any other item are not kept (null: every item's are).
    const std::unordered_map<std::string, int>* readers = nullptr;
    // During a walk (the project's tables held open): the detail tables'
    // fields, found once per table.
    std::vector<BorLineFields> walkLineFields;
    std::span<BorResultRow> noResults; // stays empty
    // The BM_CODE1 texts of kept rows too long to be held in the row.
    std::vector<std::string> longResultCodes;
    BorResultRow MakeResultRow(std::string_view stored, double qty, uint32_t rec) {
        size_t b = 0, e = stored.size();
        while (b < e && static_cast<unsigned char>(stored[b]) <= ' ')
            ++b;
        while (e > b && static_cast<unsigned char>(stored[e - 1]) <= ' ')
            --e;
        return MakeResultRow(stored, qty, rec, b, e - b);
    }
    // The same for a BM_CODE1 whose key (without the blanks) is known.
    BorResultRow MakeResultRow(std::string_view stored, double qty, uint32_t rec, size_t keyAt,
                               size_t keyLen) {
        BorResultRow row;
        row.qty = qty;
        row.rec = rec;
        row.keyAt = uint8_t(keyAt);
        row.keyLen = uint8_t(keyLen);
        if (stored.size() <= BorResultRow::TextSize) {
            std::memcpy(row.text, stored.data(), stored.size());
            row.size = uint8_t(stored.size());
        } else {
            const auto at = uint32_t(longResultCodes.size());
            longResultCodes.emplace_back(stored);
            std::memcpy(row.text, &at, sizeof at);
            row.size = BorResultRow::Elsewhere;
        }
        return row;
    }
    // A row's BM_CODE1 as stored, and its key: BM_CODE1 without the blanks around it.
    std::string_view Code1(const BorResultRow& row) const {
        if (row.size != BorResultRow::Elsewhere) return std::string_view(row.text, row.size);
        uint32_t at = 0;
        std::memcpy(&at, row.text, sizeof at);
        return longResultCodes[at];
    }
    std::string_view KeyOf(const BorResultRow& row) const {
        return Code1(row).substr(row.keyAt, row.keyLen);
    }
    // Working lists of the item pass, kept from item to item (their
    // memory is reused, not given back and asked for again per item).
    std::vector<size_t> rowOrder;
    // One total of the item's sum: the sum last stored, the same as read
    // back, the index of a row the item already had (else -1) and the row
    // (of sumRows) where its key first came.
    struct SumTotal {
        double raw = 0;
        double qty = 0;
        int existing = -1;
        size_t first = 0;
    };
    std::vector<SumTotal> sumEntries;
    std::vector<BorResultRow> sumWritten;
    std::vector<size_t> sumOrder;
    std::vector<BorSumEntry> sumRows;
    std::vector<size_t> sumByFirst; // the sum's keys in the order they came
    // The detail records the run's relation build walked per item, which
    // the item passes take instead of finding them again (empty: found).
    RelationLines relationLines;
    // Nested items met by the run's lines: class (-1: unknown code) and F_QQTY.
    struct NestedItem {
        int cls = -1;
        double qty = 0;
    };
    std::unordered_map<std::string, NestedItem> nestedItems;
    // Materials met by the run's lines: F_QUNIT trimmed, upper case.
    std::unordered_map<std::string, std::string> materialUnits;
    std::vector<uint32_t> globalSeen; // the global variables' names met
    std::vector<char> globalKeep;
    std::string resultImage;     // a result record being made
    std::string resultItemImage; // a blank result record with the item's code
    std::string expandKey;       // a nested item's key being expanded
    std::string resourceKeys[3]; // the keys of a resource line
    // The last BFR_CODE and BFR_BIMOK given and what the fields keep of them.
    std::string freeCodeGiven, freeCodeKept, freeMarkGiven, freeMarkKept;
    // The rows memo statements wrote to BORFREE under a name (the target's
    // key), by BFR_CODE as stored without its trailing blanks: record
    // numbers in ascending order, the index's order within one key. The
    // expander reads a name's rows through them instead of walking the
    // index past the deleted rows earlier statements left under the same
    // name; each record is checked when read. Cleared with the table's rows.
    std::unordered_map<std::string, std::vector<uint32_t>> namedRows;
    // A stored name holds a byte below the blank, which sorts before the
    // blanks padding other names: then the index is walked as it is.
    bool namedRowsWalk = false;

    // The result lines of the memo being interpreted, in order (at most
    // BorQueueSize). After an overflow the memo's lines are dropped and
    // queueOverflow stays set until ResetMemoQueue: the item pass posts
    // nothing of that memo.
    std::vector<BorQueueEntry> queue;
    bool queueOverflow = false;

    // The statement being expanded.
    TProjInfo* project = nullptr;
    std::string target;     // trimmed, upper case, "+" kept
    std::string expression; // as parsed (wrapper removed)
    std::string ownerKind;  // "FILE1" a detail line's memo, "FILE2" a list item's
    int codeClass = 0;
    int detailIndex = 0;
    int listIndex = 0;
    char part = ' ';         // L, M or E: the first letter of the target
    bool accumulate = false; // the target ends in "+"
    std::vector<BorTerm> terms;

    // Running totals of the lump-sum list entries of a BOR run, by the
    // entry's line part ("(", the code fitted to 12, a blank, the Seq
    // fitted to 5, ")") and key (a lump-sum key: 4 bytes).
    struct LumpSum {
        long double total = 0;
        size_t at = 0; // the entry's index in LumpSumList
    };
    using LumpId = std::array<char, 24>;
    struct LumpIdHash {
        size_t operator()(const LumpId& id) const noexcept {
            return std::hash<std::string_view>{}(std::string_view(id.data(), id.size()));
        }
    };
    std::unordered_map<LumpId, LumpSum, LumpIdHash> lumpSums;
    // While the result writer holds LumpSumList: its entries, those the
    // writer has yet to add included.
    size_t lumpEntries = 0;

    // Folder the result table is made in (blank: the project folder). A
    // run makes it privately and puts it in place only when its walk
    // finished (walkFinished), so a stopped run leaves the previous results.
    std::string resultFolder;
    bool walkFinished = false;

    // Before each memo: an empty queue.
    void ResetMemoQueue() {
        queue.clear();
        queueOverflow = false;
    }
    // At the start of a run and before each item.
    void Reset() {
        ResetMemoQueue();
        terms.clear();
        target.clear();
        expression.clear();
    }
};

} // namespace vyn
