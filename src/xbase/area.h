#pragma once
// A work area: one table with its open index files and the current order.
//
// Orders are numbered as xBase numbers them: 0 is the natural (record-number)
// order, then the tags of the production index (the CDX of the table's base
// name, opened with the table) in file order, then the orders of further
// index files in the order they were opened. Navigation under an order honours
// the deleted setting, the table's filter and the scope (top and bottom key);
// deleted records stay in the indexes. The area keeps every open order correct
// on each write of its table (it is the table's index hook).
//
// Crash safety: before the table writes the first byte of a record (an edit,
// an append, a shared append's blank record) the area holds every writable
// index file (shared: its write lock until the keys are written, waiting at
// most the lock timeout) and writes and syncs the file's intent mark. A shared
// file clears it once its pages are written and synced; an exclusive one
// keeps it until Flush() or Close() (the table's records are written first).
// A mark found when a file is opened, or found under the lock while no live
// writer can hold it, means a process died inside a change: the file's orders
// are rebuilt from the table and Note() says so. Pack and Zap mark every file
// before the table changes and clear the marks after the rebuilt pages are
// written. Unique orders hold the lowest record number of each key.
//
// After a failed sync (of the table, Table::SyncLost, or of an index file)
// nothing of the table is written any more in the session, and no order is
// built again in place: the next navigation reads every index file from a
// copy of its own, its orders built there from the table as the session
// reads it (where no copy can be read, a header or tag directory a failed
// write damaged, in a file made anew with the orders the area read at the
// open); the files keep their marks for the next open. A run held then
// reads aside too (not its pages in memory, which may hold what the table
// lost), its files held and marked to its end. Every change of
// the table is then refused (IoError, FailedFile naming the file whose sync
// failed), and so are builds (IndexTag, Index, Reindex, DeleteTag, Pack,
// Zap). A close after it lets the index files go as they are, marked.
//
// Sharing the files: a shared area holds the table's index lock as a
// reader while it has the production index open (taken before it opens),
// so that no other user makes, replaces or retags it under it (IndexTag).

#include "xbase/expr.h"
#include "xbase/indexfile.h"
#include "xbase/indexhook.h"
#include "xbase/table.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vyn::xbase {

// The kinds of index a table is opened with ("CDX", "NTX", "NSX") or one
// order is built as ("CDX", "IDX", "NTX"). Compared exactly: upper case only.
enum class IndexKind { Cdx, Ntx, Nsx, Idx };
bool ParseIndexKind(std::string_view text, IndexKind& out);

struct OrderCheck {
    int order = 0;
    std::string name;
    uint64_t keys = 0;
    std::vector<std::string> faults; // empty: sound
};

class Area final : public IndexHook {
public:
    Area();
    ~Area() override;
    Area(const Area&) = delete;
    Area& operator=(const Area&) = delete;

    // Opens the table and, for the kinds CDX and NSX, its production index
    // when one exists (`production` false leaves it closed, for rebuilding it).
    // A production index that does not hold together leaves the table open
    // without it and answers Corrupt; Reindex() or IndexTag() rebuild it. One
    // cut before its first pages were written (CdxFile::NeverWritten) is
    // left closed as if missing (Ok): IndexTag() makes it anew.
    Status Open(const std::string& path, OpenMode mode = {}, IndexKind kind = IndexKind::Cdx,
                bool production = true);
    Status Close();
    bool IsOpen() const;
    Table& table() { return table_; }
    IndexKind Kind() const { return kind_; }
    // A remark of the last operation worth telling the user (empty if none),
    // e.g. that NSX tags were rebuilt as CDX tags.
    const std::string& Note() const { return note_; }

    // ---- orders ----
    int OrderCount() const { return static_cast<int>(orders_.size()); }
    int IndexOrd() const { return current_; }
    Status SetOrder(int order); // keeps the current record
    Status SetOrder(std::string_view tag);
    int TagArea(std::string_view tag) const; // order number of a tag, 0 when absent
    const OrderInfo* Order(int order) const; // nullptr for 0 or out of range
    std::string OrderFile(int order) const;  // path of the order's index file
    const char* OrderKind(int order) const;  // "CDX", "IDX", "NTX", "NSX"
    std::string ProductionPath() const;      // the production CDX path (may not exist)

    // ---- navigation in the current order ----
    Status GoTop();
    Status GoBottom();
    Status Skip(int64_t count = 1);
    Status Go(uint32_t recno);
    uint32_t RecNo() const { return table_.RecNo(); }
    bool Bof() const { return table_.Bof(); }
    bool Eof() const { return table_.Eof(); }
    bool Found() const { return table_.Found(); }
    // Number of records as currently seen: in the order and its scope,
    // without hidden deleted records, passing the filter.
    uint32_t Count();
    // Position (1-based) of the current record in the order as seen; 0 at EOF.
    uint32_t KeyNo();

    // ---- seeking ----
    // Seeks a key in the current order. Found: stands on the first record of
    // that key (a shorter key matches by its beginning; blanks beyond the key
    // width do not count). Not found: with `soft` on the next greater key in
    // the order (or at EOF), without it at EOF. Answers true when found.
    bool Seek(std::string_view key, bool soft);
    bool Seek(std::string_view key) { return Seek(key, SoftSeekSetting()); }
    bool SeekNumber(double value, bool soft);
    bool SeekDate(Date value, bool soft);
    // The process-wide soft-seek switch, as the seek helpers leave it.
    static bool SoftSeekSetting();
    // Soft seek on (stays on); true when found exactly.
    bool SeekSoft(std::string_view key);
    // Soft seek off (stays off); true when found, else at EOF.
    bool SeekExact(std::string_view key);
    // Seeks `key` softly and lists the records a loop of Skip(1) would stand
    // on from there while the key in the order begins with `key` (scope,
    // deleted setting and filter honoured), read in batches. The area stands
    // where the seek put it. False when no record has the key.
    bool SeekRecords(std::string_view key, std::vector<uint32_t>& recs);
    // Status of the last seek/navigation fault (Corrupt for a damaged index).
    Status LastStatus() const { return last_; }

    // ---- scope and filter ----
    void SetScope(std::optional<std::string> top, std::optional<std::string> bottom);
    void ClearScope();
    Status SetFilter(std::string_view expression) { return table_.SetFilter(expression); }
    void ClearFilter() { table_.ClearFilter(); }

    // ---- building ----
    // A tag in a compound index (empty file: the production CDX), built from
    // every record; selects the new order and answers its number in `order`.
    // `appended`: the keys gathered as the records were appended, used when
    // they cover the table (else, or when null, the table is read).
    // Inside a run to be taken back whole (Table::AllOrNothing) no order is
    // built (InRun, nothing touched): its records may yet be taken back.
    // The same holds for Index and Reindex.
    // Shared, a build of the production index (IndexTag, IndexTagAnew,
    // DeleteTag of its tags) holds the table's index lock alone (see
    // Table::LockIndexes): it waits, at most the lock time-out (LockFailed),
    // until no other user has the production index open, and an area that
    // has its own open closes its files for the wait and opens them again
    // under the lock. A production file another user made meanwhile is
    // opened, and a tag the area did not know there, with the key,
    // condition and direction asked, is taken as it is. A file of another
    // name is the caller's own (a work file): built without the lock.
    Status IndexTag(std::string_view file, std::string_view tag, std::string_view keyExpr,
                    std::string_view forExpr, bool descending, bool unique, int& order,
                    AppendedKeys* appended = nullptr);
    // The compound file made anew holding this one tag, in place of the
    // file of that name (which must not be open in the area: an area opened
    // without its production index, for the production one). Built aside
    // and put in place whole, as every new index file is: a cut leaves the
    // old file or the new one. Selects the new order.
    Status IndexTagAnew(std::string_view file, std::string_view tag, std::string_view keyExpr,
                        std::string_view forExpr, bool descending, bool unique, int& order);
    // A single-order index file of kind NTX or IDX; selects it.
    Status Index(std::string_view file, std::string_view keyExpr, std::string_view forExpr,
                 bool descending, bool unique, IndexKind kind, int& order);
    // Opens another index file (CDX, IDX, NTX or NSX by its extension) and
    // answers the number of its first order.
    Status IndexOpen(std::string_view file, int& order);
    Status DeleteTag(std::string_view tag);
    // Rebuilds every order of every open index file from the table.
    Status Reindex();
    // Closes every index file (the production one too); order 0 remains.
    Status CloseIndexes();
    // Pack and zap of the table with every order kept correct.
    Status Pack();
    Status Zap();
    Status Flush();
    // Gives back the memory a long walk that reads each record once has
    // gathered: the table's mapped pages and the index pages read into
    // memory that hold no change (see Table::DropMappedPages and
    // IndexFile::DropReadPages). Where the area stands is kept; later steps
    // read what they need again.
    void DropReadPages();

    // ---- holding for a run of many writes ----
    // Takes the table's hold (see Table::Hold) and then every writable index
    // file for the run: the intent mark is written and synced once, at the
    // first change, and the changed pages stay in memory; Release() syncs the
    // table and memo, writes and syncs the pages, clears the marks and lets
    // every lock go. Other processes read the files meanwhile (the indexes as
    // they were before the run); their writes wait and time out. A kill
    // inside the hold leaves the marks: the next open rebuilds the orders
    // from the table. Failing to get any lock (LockFailed) keeps nothing. Nests.
    // A read-only area takes its index files' read locks instead, for a walk
    // of many steps under one lock: other readers go on, writers wait.
    Status Hold();
    Status Release();
    bool Held() const { return runHeld_ > 0; }
    // The file whose write or sync failed when the last Release failed (the
    // table, its memo file, its journal or an index file), or the index file
    // that refused the last change (its mark or its lock); empty
    // otherwise.
    const std::string& FailedFile() const { return failedFile_; }
    // The last Release of a writable area failed at an index file alone
    // (FailedFile): the table and its memo file were synced first, so what
    // the run stored stands; the index keeps its mark and is built again
    // from the table before it is read again.
    bool IndexFailed() const { return indexFailed_; }

    // Walks every order: keys in order, one key per record that satisfies the
    // FOR condition (one per key value for unique orders), every record found
    // by seeking its key, and the page structure of compact indexes.
    std::vector<OrderCheck> CheckOrders();

    // ---- IndexHook ----
    bool BeginChange(Table& table) override;
    bool EndChange(Table& table) override;
    bool BeforeWrite(Table& table, uint32_t recno, const char* oldRec, const char* newRec) override;
    bool BeforeAppend(Table& table) override;
    bool AfterWrite(Table& table, uint32_t recno, const char* newRec, bool appended) override;
    bool AfterPack(Table& table) override;
    bool AfterZap(Table& table) override;
    bool KeepsNothing() const override { return orders_.empty() && files_.empty(); }
    Status Refusal() const override { return refusal_; }
    std::string RefusedFile() const override { return refusedFile_; }

    struct OrderRef;

private:
    Status OpenIndexFile(const std::string& path, bool production, int& firstOrder);
    Status OpenIndexFileShared(const std::string& path, bool production, int& firstOrder);
    // The table's index lock (Table::LockIndexes) in shared mode: shared
    // while the area has the production index open, taken before it opens
    // and let go when it closes. IndexesAlone takes it alone for a build of
    // it (`took`: this call took it; IndexesBuilt(took) gives it back
    // shared, or lets it go when the production index is not open).
    Status ShareIndexes();
    void LetIndexesGo();
    Status IndexesAlone(bool& took);
    void IndexesBuilt(bool took);
    struct BuildLock { // a build's hold of the lock alone, for its length
        explicit BuildLock(Area& area) : a(area) { status = a.IndexesAlone(took); }
        ~BuildLock() { a.IndexesBuilt(took); }
        BuildLock(const BuildLock&) = delete;
        BuildLock& operator=(const BuildLock&) = delete;
        Area& a;
        bool took = false;
        Status status = Status::Ok;
    };
    Status CloseIndexFiles();
    Status FollowProduction();
    Status TakeBuiltTag(const std::string& path, const std::string& name, std::string_view keyExpr,
                        std::string_view forExpr, uint16_t keyLen, bool descending, bool unique,
                        bool& took);
    void RefreshOrders();
    Status PrepareOrder(OrderRef& o);
    bool KeyOf(OrderRef& o, const char* rec, uint32_t recno, char* key, bool& in);
    bool KeepsEntry(const OrderRef& o, const char* oldRec, const char* newRec) const;
    Status GatherKeys(OrderRef& o, bool unique, KeyBatch& batch);
    Status UniqueErase(OrderRef& o, const std::string& key, uint32_t recno);
    Status UniqueInsert(OrderRef& o, const std::string& key, uint32_t recno);
    Status Settle();
    bool LostSync() const;
    bool InRun(const IndexFile* f) const; // held for the run (runFiles_)
    Status ReadAside();
    Status Buildable() const;
    Status RebuildAll();
    Status RebuildFile(IndexFile* file);
    Status LoadOrders(IndexFile* file);
    Status Renumber(bool zap);
    Status ConvertReadOnlyOrders();
    std::string ResolveIndexPath(std::string_view file, const char* ext) const;

    Status PFirst(OrderRef& o, IndexEntry& e, bool last);
    Status PStep(OrderRef& o, const IndexEntry& cur, IndexEntry& out, bool back);
    Status PSeek(OrderRef& o, std::string_view key, bool after, IndexEntry& e);
    Status LFirst(OrderRef& o, IndexEntry& e, bool bottom);
    Status LStep(OrderRef& o, const IndexEntry& cur, IndexEntry& out, bool back);
    bool InScope(const OrderRef& o, const IndexEntry& e) const;
    bool Visible(uint32_t recno);
    Status LSteps(OrderRef& o, const IndexEntry& cur, bool back, size_t max, size_t& got,
                  IndexFile::StepStop* stop = nullptr);
    Status Walk(OrderRef& o, const IndexEntry& from, bool back, uint64_t& left);
    void CurrentEntry(OrderRef& o, IndexEntry& e);
    bool Private() const;
    void Remember();
    const IndexEntry* PlaceOf(uint32_t recno) const;
    void ForgetPlace(uint32_t recno);
    void ForgetPlaces();
    void StandOn(const IndexEntry& e);
    Status StandAtEof(bool bofToo);
    Status GoEnd(bool bottom);
    bool SeekValue(const Value& v, bool soft);
    bool SeekKey(std::string_view key, bool soft);

    Table table_;
    IndexKind kind_ = IndexKind::Cdx;
    std::vector<std::unique_ptr<IndexFile>> files_; // the production index first, when open
    bool productionOpen_ = false;
    bool followProduction_ = false; // opened with its production CDX (see FollowProduction)
    std::vector<std::unique_ptr<OrderRef>> orders_;
    int current_ = 0;
    std::optional<std::string> scopeTop_, scopeBottom_;
    IndexEntry cur_;
    IndexEntry stepA_, stepB_;
    std::vector<IndexEntry> batch_; // the entries of one batch of steps (Walk, Count)
    std::string keyScratch_, oldKeyScratch_;
    std::vector<char> oldImage_;    // the record being written, as it was before
    uint32_t oldImageRec_ = 0;      // its number (or an append's mark); 0: none awaited
    bool entriesMove_ = false;      // the write may change an order's entry (oldImage_ taken)
    bool placeBeforeWrite_ = false; // the area stood on its entry when the write began
    // Entries of the current order the area stood on before it moved away
    // (record number 0: free), for going on from them after coming back.
    std::array<IndexEntry, 8> places_;
    size_t nextPlace_ = 0;
    bool curValid_ = false;
    bool stale_ = false;          // orders to rebuild (after pack or zap)
    bool convertPending_ = false; // read-only (NSX) orders to rebuild as CDX tags
    Status last_ = Status::Ok;
    Status refusal_ = Status::LockFailed; // why the last change was refused
    std::vector<IndexFile*> held_;        // index files held for the change under way
    // The change under way marks them only once it moves an entry (an
    // unheld shared table's: each change syncs its own mark).
    bool markLater_ = false;
    bool MarkHeld();
    std::vector<IndexFile*> runFiles_; // index files held for the run (Hold)
    // The run's own files whose orders are read aside (see ReadAside): kept,
    // held and marked, until the run ends.
    std::vector<std::unique_ptr<IndexFile>> runAside_;
    int runHeld_ = 0;
    bool closing_ = false;    // Close lets a run go that could not be stored
    std::string failedFile_;  // see FailedFile
    bool indexFailed_ = false; // see IndexFailed
    std::string refusedFile_; // see RefusedFile
    bool anew_ = false;       // IndexTag makes the file anew (IndexTagAnew)
    // The file whose failed sync put the index files aside (see ReadAside);
    // empty while they are the table's own.
    std::string aside_;
    // LostSyncCount() when Settle last asked the files (see Settle).
    uint64_t seenLostSyncs_ = 0;
    enum class IndexLock : unsigned char { None, Shared, Alone };
    IndexLock indexLock_ = IndexLock::None;
    std::string note_;
};

} // namespace vyn::xbase
