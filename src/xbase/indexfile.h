#pragma once
// What every kind of index file offers the work area: its orders (tags) and,
// per order, navigation over the stored key order (ascending by key, then by
// record number), key maintenance and a bulk load.

#include "xbase/bulkmem.h"
#include "xbase/keys.h"
#include "xbase/status.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vyn::xbase {

struct IndexEntry {
    std::string key;
    uint32_t recno = 0;
};

struct OrderInfo {
    std::string name; // tag name, upper case
    std::string keyExpr;
    std::string forExpr; // empty: every record
    uint16_t keyLen = 0;
    bool descending = false;
    bool unique = false;
};

// Keys of one order gathered for a bulk load, sorted by Sort().
class KeyBatch {
public:
    // A sorted entry: where its key (and record number) is in the batch and,
    // for the sort, the key's bytes at the depth being sorted. Twelve bytes:
    // a large build's entries and their sorting copy are tens of megabytes
    // of memory the kernel must first clear.
    struct __attribute__((packed, aligned(4))) Entry {
        uint64_t word;
        uint32_t idx;
    };

    explicit KeyBatch(uint16_t keyLen = 0) : keyLen_(keyLen) {}
    void Reset(uint16_t keyLen);
    void Reserve(size_t n);
    // The next key; while the record numbers added ascend (none 0), its
    // sort entry is made as it comes, and Sort() starts from those.
    void Add(const char* key, uint32_t recno);
    // Filling in place, from several threads each writing its own entries:
    // room for n entries; entry i holds the key written at KeySlot(i) and is
    // kept when SetRecno(i, r) gives it a record number (0: left out).
    void Resize(size_t n);
    char* KeySlot(size_t i) { return keys_.data() + i * keyLen_; }
    void SetRecno(size_t i, uint32_t recno) { recs_[i] = recno; }
    // Ascending by key bytes, then record number; `unique` keeps the first
    // record of every key. Size(), Key() and Recno() tell the sorted entries.
    void Sort(bool unique);
    size_t Size() const { return size_; }
    uint16_t KeyLen() const { return keyLen_; }
    const char* Key(size_t i) const { return keys_.data() + size_t(sorted_[i].idx) * keyLen_; }
    uint32_t Recno(size_t i) const { return recs_[sorted_[i].idx]; }
    // Bytes the key of entry i shares with the key of entry i - 1 (0 for the first).
    uint16_t Common(size_t i) const { return common_[i]; }
    // The batch in the order the keys were written: slot of sorted entry i,
    // the slots there are, the key and record number of a slot (0: left out).
    uint32_t SlotOf(size_t i) const { return sorted_[i].idx; }
    size_t SlotCount() const { return recs_.size(); }
    const char* SlotKey(size_t slot) const { return keys_.data() + slot * keyLen_; }
    uint32_t SlotRecno(size_t slot) const { return recs_[slot]; }

private:
    uint16_t keyLen_ = 0;
    std::vector<char, BulkAllocator<char>> keys_;
    std::vector<uint32_t, BulkAllocator<uint32_t>> recs_;
    // Entries of the keys added in record order (Add), and the room their
    // sort works in, touched as they come; empty after any other.
    std::vector<Entry, BulkAllocator<Entry>> added_, addedRoom_;
    std::vector<uint16_t, BulkAllocator<uint16_t>> addedCommon_;
    std::vector<Entry, BulkAllocator<Entry>> sorted_;
    std::vector<uint16_t, BulkAllocator<uint16_t>> common_;
    size_t size_ = 0;

    void DropAdded();
};

class Table;

// The keys of a tag on character fields end to end ("F_A+F_B", no
// condition) taken from a table's records while they are appended, in
// record order, from a table that starts empty: building the tag then
// (Area::IndexTag) sorts them without reading the table again.
class AppendedKeys {
public:
    // False, and nothing is gathered, for any other key expression. Room
    // for `expected` records is reserved (address space: the pages are
    // touched as the keys come), so the keys are rarely moved as they grow.
    bool Start(const Table& table, std::string_view keyExpr, size_t expected);
    bool Started() const { return keyLen_ != 0; }
    // The next record's image, as appended.
    void Add(const char* record);
    // Whether the keys are those of `keyExpr` on the table's `records`
    // records (else the tag is built from the table).
    bool Cover(std::string_view keyExpr, uint16_t keyLen, size_t records) const;
    KeyBatch& Batch() { return batch_; }

private:
    std::string keyExpr_;
    std::vector<std::pair<uint32_t, uint32_t>> spans_; // record offset, width
    uint16_t keyLen_ = 0;
    std::vector<char> key_;
    KeyBatch batch_;
};

class IndexFile {
public:
    virtual ~IndexFile() = default;
    virtual const char* Kind() const = 0; // "CDX", "IDX", "NTX", "NSX"
    virtual const std::string& Path() const = 0;
    virtual int TagCount() const = 0;
    virtual const OrderInfo& Info(int tag) const = 0;
    // The key type decides the fill byte of compressed keys; set it before
    // navigating (character keys by default).
    virtual Status SetKeyType(int tag, KeyType type) = 0;
    virtual bool ReadOnly() const = 0;
    // The stored key of an evaluated key expression (binary numbers and dates
    // by default; single-order text formats override).
    virtual bool MakeFileKey(const Value& v, KeyType type, uint16_t keyLen, char* out) const {
        return MakeKey(v, type, keyLen, out);
    }
    // Key length of a new order on an expression of this type.
    virtual uint16_t KeyLengthFor(KeyType type, size_t charWidth) const {
        return type == KeyType::Char ? uint16_t(charWidth) : (type == KeyType::Logical ? 1 : 8);
    }

    // Stored order. Each answers Ok with `out` set, NotFound at the end (or
    // for an empty order), Corrupt for a damaged file.
    virtual Status First(int tag, IndexEntry& out) = 0;
    virtual Status Last(int tag, IndexEntry& out) = 0;
    // First entry not before the target. `key` may be shorter than the key
    // length (a prefix; `recno` then does not count). With `after`, the first
    // entry after every entry equal to the target.
    virtual Status Seek(int tag, std::string_view key, uint32_t recno, bool after,
                        IndexEntry& out) = 0;
    virtual Status Next(int tag, const IndexEntry& cur, IndexEntry& out) = 0;
    virtual Status Prev(int tag, const IndexEntry& cur, IndexEntry& out) = 0;
    // Asked of each entry Steps reads, in order: true ends the batch with
    // that entry (the caller found what it steps for, and reads no further).
    class StepStop {
    public:
        virtual bool operator()(const IndexEntry& e) = 0;

    protected:
        ~StepStop() = default;
    };
    // Up to `max` entries (out holds at least that many) after (back: before)
    // `cur`, read as of one moment (a shared file under one lock): `got` of
    // them filled, fewer at the end of the order or where `stop` said so.
    // Ok when got > 0, else what the first step said.
    virtual Status Steps(int tag, const IndexEntry& cur, bool back, size_t max,
                         std::vector<IndexEntry>& out, size_t& got, StepStop* stop = nullptr) {
        got = 0;
        Status s = Status::Ok;
        for (const IndexEntry* at = &cur; got < max; at = &out[got - 1]) {
            s = back ? Prev(tag, *at, out[got]) : Next(tag, *at, out[got]);
            if (s != Status::Ok) break;
            const IndexEntry& e = out[got++];
            if (stop && (*stop)(e)) break;
        }
        return got > 0 ? Status::Ok : s;
    }

    // Maintenance. Insert of a key already present for another record in a
    // unique order does nothing; Erase of a missing entry answers NotFound.
    virtual Status Insert(int tag, std::string_view key, uint32_t recno) = 0;
    virtual Status Erase(int tag, std::string_view key, uint32_t recno) = 0;
    // Replaces every key of the order.
    virtual Status Load(int tag, const KeyBatch& keys) = 0;
    // Writes pending pages.
    virtual Status Flush() = 0;
    // Forgets the pages read into memory when none of them holds a change
    // and no run holds the file (later steps read them again); else nothing.
    virtual void DropReadPages() {}
    virtual Status Close() = 0;
    // True when a session that held changes in memory ended without writing
    // them (killed): the orders may miss keys and should be rebuilt.
    virtual bool LeftOpen() const { return false; }
    // After the rebuild: the file is whole again.
    virtual Status ClearLeftOpen() { return Status::Ok; }
    // A sync of the file failed since it was opened: what it wrote is not
    // known to be on the disk, and the handle writes no more (see
    // Area::ReadAside).
    virtual bool SyncLost() const { return false; }

    // ---- crash safety of a change (the work area calls these around every
    // record write and rebuild; see area.h) ----
    // Shared files: takes the file's write lock until Release() (waiting at
    // most the lock timeout: LockFailed). Nests. A file opened read-only
    // takes its read lock instead: a walk of many steps reads under one lock
    // (other readers go on, writers wait) rather than one lock a step.
    virtual Status Hold() { return Status::Ok; }
    // For a run of many changes: as Hold(), but other processes keep reading
    // while it lasts; the changes reach the file at the matching Release().
    virtual Status HoldRun() { return Hold(); }
    // Writes the intent mark and syncs it, unless it is set already.
    virtual Status Mark() { return Status::Ok; }
    // false: the file's syncs are left out (OpenMode::scratch).
    virtual void SetDurable(bool) {}
    // Shared files: writes the changed pages, syncs them, clears the mark and
    // lets the lock go. Exclusive files keep pages and mark until Flush().
    virtual Status Release() { return Status::Ok; }
    // Ends a run whose table is taken back (Table::RunFailed): the run's
    // changes held in memory are dropped and the file let go, its intent
    // mark left for the next open to rebuild the orders from the table.
    // Nothing more is written; the file is closed.
    virtual void Abandon() { Ignore(Release()); } // the run is taken back whatever it answers
    // What rebuilds every order of this file from its table. A shared file
    // that finds, under its lock, the mark of a writer that is gone (a live
    // writer clears it before letting the lock go) calls it with the write
    // lock held, then clears the mark.
    void SetRepair(std::function<Status()> repair) { repair_ = std::move(repair); }

protected:
    std::function<Status()> repair_;
};

// Compares an entry key with a seek target as Seek() describes.
inline bool EntryBefore(const char* key, uint32_t rec, std::string_view target, uint16_t keyLen,
                        uint32_t recno, bool after) {
    int c = CompareKeys(key, target.data(), target.size());
    if (c != 0) return c < 0;
    if (target.size() < keyLen) return after;
    return after ? rec <= recno : rec < recno;
}

} // namespace vyn::xbase
