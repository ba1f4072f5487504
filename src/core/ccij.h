#pragma once
// The dependency work table of calculation runs.
//
// A run rebuilds it in the work folder (usually as "CCIJ") and fills and reads
// its rows itself: pairs of codes CC_I and CC_J, and in the "D" variant a
// one-character done mark CC_D in front, which then leads every tag. The
// amount calculation order and the BOR and BOW runs use the "D" variant, the
// quantity calculation and the numbering of unit-price items the plain one.

#include "core/catalog.h"
#include "core/vyntable.h"

#include <compare>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vyn {

// The structure of the work table: CC_D (only with D), CC_I, CC_J and the
// tags CC_IJ, CC_I and CC_J.
TableDef CalcWorkTableDef(bool withD);

// The open work table (nullptr before the first open and after
// FreeCalcWorkTable).
extern std::unique_ptr<TVynTable> CalcWorkTable;

// Deletes folder/name.DBF and .CDX (any letter case), creates the table
// anew, builds its three tags and leaves it open for exclusive use. False on
// any failure (an old file that cannot be deleted included); then
// CalcWorkTableFault() says why.
[[nodiscard]] bool OpenCalcWorkTable(const std::string& folder, const std::string& name,
                                     bool withD);

// A row of the work table as a run keeps it in memory.
struct CalcWorkRow {
    std::string d, i, j; // d: the done mark (only with D)
    bool deleted = false;
};

// The same with rows written to the new table, in this order (record n is
// rows[n - 1]), before its tags are built. An open work table's object is
// kept (references to it and its Data() stay valid).
[[nodiscard]] bool OpenCalcWorkTable(const std::string& folder, const std::string& name, bool withD,
                                     const std::vector<CalcWorkRow>& rows);

// Why the last OpenCalcWorkTable (or write of kept rows) failed: "계산관련
// 화일이 다른곳에서 사용중입니다." when another user holds the work file,
// otherwise the file and the engine's reason (a full disk, an I/O error);
// empty when it said so already (a hold refused) or nothing failed.
const std::string& CalcWorkTableFault();
// Shows CalcWorkTableFault() as an error, when there is one.
void ShowCalcWorkTableFault();

// Rows of the open work table kept in run memory in place of its file: a
// relation build hands them to the walk that follows, which writes the table
// once at its end. Rows still kept are written before the table is closed or
// freed; making the table afresh forgets them.
void KeepCalcWorkRows(std::vector<CalcWorkRow> rows);
// Moves the kept rows into rows (false, rows untouched, when none are kept).
bool TakeKeptCalcWorkRows(std::vector<CalcWorkRow>& rows);
// Writes kept rows into the work table as OpenCalcWorkTable with rows does
// (true when none were kept).
[[nodiscard]] bool WriteKeptCalcWorkRows();

// Creates folder/name.DBF unless a file of that name (any case) exists
// (true); false when it cannot be created.
bool CreateCalcWorkTable(const std::string& folder, const std::string& name, bool withD);

// Closes the work table and empties CalcErrorList; rows that cannot be
// written are told (ShowCalcWorkTableFault).
void CloseCalcWorkTable();

// Destroys the work-table wrapper, its rows written out first. False when
// kept rows or the table's rows could not be written (CalcWorkTableFault
// says why, the caller tells it; empty when said already).
[[nodiscard]] bool FreeCalcWorkTable();

// A walk over work rows kept in memory (record n is rows[n - 1]): the
// pending pairs in the order of tag CC_J (CC_J, then the record) and how
// many pairs each parent (CC_I) still has pending. The rows stay the
// caller's; Renumber changes a row's CC_J.
//
// The rows added before the first question are sorted once into a flat list
// in which a finished row is only marked (a walk finishes most of them);
// rows added or renumbered later go into a small ordered set beside it.
class PendingWorkPairs {
public:
    explicit PendingWorkPairs(std::vector<CalcWorkRow>& rows) : rows_(rows) {}
    PendingWorkPairs(const PendingWorkPairs&) = delete;
    PendingWorkPairs& operator=(const PendingWorkPairs&) = delete;
    // Row rec becomes pending.
    void Add(uint32_t rec);
    // Row rec is no longer pending.
    void Remove(uint32_t rec);
    // Row rec, pending, gets CC_J j.
    void Renumber(uint32_t rec, std::string j);
    // The first pending row if it is ready (its CC_J a number), else 0.
    uint32_t FirstReady() const;
    // The first pending row whose CC_J is code, else 0.
    uint32_t FirstWaitingOn(const std::string& code) const;
    // How many pending rows parent has.
    int PendingOf(const std::string& parent) const;
    // The same for the parent (CC_I) of row rec.
    int PendingOfParent(uint32_t rec);
    // The pending rows in the order of tag CC_IJ (CC_I, CC_J, record).
    std::vector<uint32_t> LeftByPair() const;

private:
    // A CC_J as two big-endian words: its first 15 bytes (zero past its end)
    // and its length (16 for any longer). Comparing them orders as the text
    // does; only two texts of 16 bytes or more that share the first 15 tie
    // where the texts differ.
    struct JKey {
        uint64_t hi = 0, lo = 0;
        explicit JKey(std::string_view j);
        JKey() = default;
        bool Long() const { return (lo & 0xFF) == 16; }
        auto operator<=>(const JKey&) const = default;
    };
    // A pending row: its CC_J's key and its record.
    struct Entry {
        JKey key;
        uint32_t rec = 0;
    };
    // A CC_J sought: before every record of that text.
    struct Probe {
        JKey key;
        std::string_view j;
    };
    // Rows in the order of CC_J, then the record; J gives a row's CC_J as
    // the entries were ordered by.
    template <class Texts> struct ByJ {
        using is_transparent = void;
        Texts texts;
        std::string_view J(uint32_t rec) const { return texts(rec); }
        bool operator()(const Entry& a, const Entry& b) const {
            if (a.key != b.key) return a.key < b.key;
            if (a.key.Long())
                if (const int c = J(a.rec).compare(J(b.rec)); c != 0) return c < 0;
            return a.rec < b.rec;
        }
        bool operator()(const Entry& a, const Probe& p) const {
            if (a.key != p.key) return a.key < p.key;
            return a.key.Long() && J(a.rec) < p.j;
        }
        bool operator()(const Probe& p, const Entry& b) const {
            if (p.key != b.key) return p.key < b.key;
            return !b.key.Long() || p.j <= J(b.rec);
        }
    };
    // The set's rows: their CC_J now.
    struct RowTexts {
        const PendingWorkPairs* owner;
        std::string_view operator()(uint32_t rec) const { return owner->rows_[rec - 1].j; }
    };
    // The flat list's rows: their CC_J when the list was sorted.
    struct SortedTexts {
        const PendingWorkPairs* owner;
        std::string_view operator()(uint32_t rec) const { return owner->SortedJ(rec); }
    };
    using Set = std::set<Entry, ByJ<RowTexts>>;
    // Where a pending row is: kNone, kInSet or its place in sorted_.
    static constexpr uint32_t kNone = UINT32_MAX, kInSet = UINT32_MAX - 1;

    // The parent's number (CC_I, numbered as first met) of row rec.
    uint32_t ParentOf(uint32_t rec);
    // Sorts the rows added so far into the flat list (once).
    void Sort() const;
    // The first live place of the flat list at or after k (its size: none).
    uint32_t Live(uint32_t k) const;
    // Takes row rec out of the list or the set; false when not pending.
    bool Drop(uint32_t rec);
    // The CC_J row rec had when the flat list was sorted.
    std::string_view SortedJ(uint32_t rec) const;
    // The first of the list's entry at k and the set's at it (0: neither).
    uint32_t FirstOf(uint32_t k, Set::const_iterator it) const;

    std::vector<CalcWorkRow>& rows_;
    mutable bool sorted_ = false;
    mutable std::vector<Entry> list_; // the rows added before the first question
    // Every kSample-th key of the sorted list: a search narrows to the
    // entries between two of them in this small list first.
    static constexpr size_t kSample = 32;
    mutable std::vector<JKey> samples_;
    mutable std::vector<uint32_t> next_; // place -> itself if live, else a later place
    Set set_{ByJ<RowTexts>{RowTexts{this}}};
    mutable std::vector<uint32_t> place_;                 // record - 1 -> where it is pending
    std::vector<Set::iterator> at_;                       // record - 1 -> its entry in the set
    std::unordered_map<uint32_t, std::string> sortedJ_;   // long CC_J renumbered out of the list
    std::unordered_map<std::string, uint32_t> parentIds_; // CC_I -> its number
    std::vector<uint32_t> parentOf_;                      // record - 1 -> number + 1 (0: not yet)
    std::vector<int> pendingOf_;                          // number -> pending rows
};

} // namespace vyn
