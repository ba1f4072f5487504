#pragma once
// The journals beside a table, in one file, <base>.RJ$ (see table.h for
// what they promise and when the table writes them):
//   the record journal: the image of the one record an unheld shared
//     commit is about to write where a power cut could tear it;
//   the run journal: while an exclusive session or a held run writes
//     records in place, the old images of the records it may tear and the
//     record count at its start, so that a run a power cut stopped is taken
//     back.
// Both are written, synced, emptied and recovered under the table's byte
// kLockOffset. The table tells its journal what it needs of the table
// through JournalTable; the journal knows nothing else of it.

#include "xbase/dbfformat.h"
#include "xbase/fileio.h"
#include "xbase/status.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace vyn::xbase {

// What a journal asks of its table.
class JournalTable {
public:
    virtual ~JournalTable() = default;
    // The table file (a journal writes records back there and takes its lock there).
    virtual File& TableFile() = 0;
    virtual const dbf::Header& TableHeader() const = 0;
    // Record r as it is now (an old image for the run journal).
    virtual bool ReadRecordImage(uint32_t r, char* out) = 0;
    // The file cut to `count` records, the end mark after them and the
    // header count written.
    virtual bool CutToRecords(uint32_t count) = 0;
    // The memo file and then the table synced, whoever wrote them (a
    // writer that died included).
    virtual bool SyncWrittenFiles() = 0;
    // The table's header as the file holds it is on the disk: synced now
    // when this handle wrote it since its last sync (what a journal binds
    // itself to must be what a power cut leaves).
    virtual bool HeaderOnDisk() = 0;
    // Whether the table has memo fields (a run's write may point one
    // elsewhere, which journals its stretch after earlier stores into it).
    virtual bool HasMemoFields() const = 0;
};

class Journal {
public:
    // A byte of the table no xBase program locks.
    static constexpr uint64_t kLockOffset = 0x80000000;
    // A record that lies within one page of this size is written whole or
    // not at all by a power cut; one across a boundary may come back half
    // and half.
    static constexpr uint64_t kDiskPage = 4096;

    explicit Journal(JournalTable& table) : table_(table) {}
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    void SetPath(std::string path) { path_ = std::move(path); }
    const std::string& Path() const { return path_; }

    // ---- the record journal
    // Record r's image (appended: past the end) written and synced under
    // the journal's lock, with `old`, the image it replaces (nullptr for an
    // appended one), and `after`, the table's first 8 header bytes the
    // commit writes with the record before its sync (nullptr: none), what a
    // writer that died left put in place first; the lock is kept until
    // EndRecord. LockFailed, IoError, ForeignJournal (no lock kept).
    Status BeginRecord(uint32_t r, const char* image, const char* old, bool append,
                       const char* after = nullptr);
    // Once the record is on the disk: the journal emptied, its lock let go.
    bool EndRecord();
    // A journal a writer that died left is put in place, unless a live
    // writer holds it now (it does the same before its own entry).
    // `tried` (when given) hears whether a journal was found and taken.
    // ForeignJournal: a whole journal that does not fit the table, or
    // something at its name that is not a regular file (a link is never
    // followed); the table and the journal are left as they are.
    Status Recover(bool* tried = nullptr);
    // At the table's close: an empty journal is removed (a live writer
    // makes it again).
    void RemoveIfEmpty();

    // ---- the run journal
    bool Live() const { return live_; }
    // Live, or keeping found images of records the run stored into (see
    // BeforeInPlace): what a pack or a zap syncs first.
    bool Busy() const { return live_ || keptAny_; }
    // Before record r of the file (`count` records now) is written in place
    // in a run as `now` over `was` (a record appended in the run goes with
    // the run's start instead). An old image in the journal is always the
    // record as the run found it: where a later write could have its
    // stretch journalled (a table with memo fields), each store keeps the
    // bytes it replaces (only those: from the first byte it changes to the
    // last), appended through one buffer to an unnamed file beside the
    // table, unsynced (no sync, no memory per record), and a stretch
    // journalled later takes its stored records' images back from there,
    // the kept bytes put over them newest first. Once a
    // run for each stretch of the file, journalled and synced at once: a
    // write that points a memo field elsewhere (`memoMoved`), and any write
    // of a run that must be taken back whole (see SetWhole), has the old
    // images of every record of its stretch journalled, so that an undo puts
    // back pointers to the blocks synced before the run; a record that lies
    // across a page boundary has the old images of every record across a
    // boundary of its stretch.
    bool BeforeInPlace(uint32_t r, uint32_t count, bool memoMoved, const char* was,
                       const char* now) {
        if (live_ && r > start_) return true;
        const uint64_t w = (r - 1) / PerChunk();
        if (wholes_.Has(w)) return true;
        if (memoMoved && MemoMovesRefused()) return false; // the table refuses it first
        if (memoMoved || whole_) return JournalRecords(w, count);
        if (Straddles(r)) {
            const uint64_t g = FirstBoundary(r) / PerChunk();
            return stretches_.Has(g) || JournalStretch(g, count);
        }
        if (keeps_ == Keeps::No) return true;
        if (noMemo_) { // see Keep
            unkept_ = true;
            return true;
        }
        return Keep(r, count, was, now);
    }
    // The table's run declares that it points no memo field of the records
    // it found elsewhere (see Table::WritesNoMemo): from here its stores
    // keep no found images, so no write may journal a stretch after stores
    // into it. Said off at the hold's end; the refusal lasts while the run
    // that stored so goes on (MemoMovesRefused).
    void WritesNoMemo(bool on) { noMemo_ = on; }
    // Whether a write that points a memo field of a record the run found
    // elsewhere must be refused: declared, or a store of the run kept no
    // found image because it was.
    bool MemoMovesRefused() const { return noMemo_ || unkept_; }
    // The run that starts next (or the live one, from its next stretch on)
    // is one the next open takes back whatever the boot unless it was
    // synced and its journal emptied: a kill takes it back as a power cut
    // does. Every record it stores has its stretch journalled first. Lasts
    // till the run ends (EndRun, DropRun).
    // Stretches of records stored before it (found images kept) are
    // journalled now. False: the journal could not be written.
    bool SetWhole(uint32_t count);
    bool Whole() const { return whole_; }
    // A run to be taken back whole that could not be written out (a sync
    // or a journal write failed): it is never written out now, EndRun and
    // EmptyRun answer false; DropRun leaves its journal to the next open,
    // which takes it back. Fail() is said by the table when one of its
    // files failed to sync.
    bool Failed() const { return whole_ && failed_; }
    void Fail() { failed_ = true; }
    // The emptying of a run's journal (EmptyRun's sync) failed: a run to
    // be taken back whole gets its journal back as it was and Fails.
    void EmptyFailed();
    // Before records appended in a run are written to the file: the run's
    // start (`count`, the records before them) is on the disk.
    bool BeforeAppendWrite(uint32_t count) { return live_ || WriteRun(nullptr, 0, count); }
    // Before a live run writes the table's first 8 header bytes (version,
    // date, record count) as `header`: noted and synced, so that an undo
    // knows the header for the run's own.
    bool BeforeHeader(const char* header);
    // Once the run's writes are synced: the run's head marked ended and
    // synced (the run can no longer be taken back), then the journal cut
    // and its lock let go.
    bool EndRun();
    // Lets the run's journal go as it is (closing after a failed sync: the
    // next open finds it).
    void DropRun();
    // For syncing several runs' journals at once: a live run's head marked
    // ended (not synced) and its file added to `files`; once they are
    // synced, each is cut, then DropRun. False when the mark failed.
    bool EmptyRun(std::vector<File*>& files);

    // The process's allotment for found images (see Keep) set to `bytes`;
    // answers the one it replaces. For tests.
    static size_t SetKeptRoomForTests(size_t bytes);
    // Whether the unnamed file refuses every write of kept bytes (as a full
    // disk would); answers what it replaces. For tests.
    static bool SetKeptWritesRefusedForTests(bool refused);

    // Whether record r lies across a page boundary of the file.
    bool Straddles(uint32_t r) const {
        const uint64_t at = RecordPos(r);
        return at / kDiskPage != (at + RecLen() - 1) / kDiskPage;
    }

private:
    uint64_t RecordPos(uint32_t r) const {
        const dbf::Header& h = table_.TableHeader();
        return uint64_t(h.headerLength) + uint64_t(r - 1) * h.recordLength;
    }
    size_t RecLen() const { return table_.TableHeader().recordLength; }
    // The records (or page boundaries) of one stretch of the file: their
    // old images (of the records across them) are journalled together.
    uint64_t PerChunk() const;
    // The first page boundary of the file that record r lies across.
    uint64_t FirstBoundary(uint32_t r) const { return RecordPos(r) / kDiskPage + 1; }

    // The table's first 8 header bytes as the file holds them now, a hash
    // of the rest of its header (the layout, the fields, the flags) and its
    // whole records.
    bool HeaderNow(char out[8]);
    bool HeaderRest(char out[8]);
    uint32_t RecordsNow();
    Status OpenFile(File& j, bool create, bool& made);
    Status WriteEntry(File& j, uint32_t r, const char* image, const char* old, bool append,
                      const char* after);
    Status Replay(File& j);
    // What a whole record entry asks of the table beside it: nothing (the
    // record is whole, as the commit found it or as it left it), its record
    // written (torn, or an append the header counts and the file lacks), or
    // it does not fit (another table's, or another state's of this one).
    enum class Fit { Foreign, Whole, Write };
    Fit EntryFit(const char* entry);
    Status UndoRun(File& j, uint64_t size);
    // Whether a run's journal may take the run back over the table as it
    // stands (see UndoRun).
    bool RunFits(File& j, uint64_t size, const char* head);
    template <typename Each> bool EachChunk(File& j, uint64_t size, const char* number, Each each);
    [[gnu::cold]] bool JournalStretch(uint64_t g, uint32_t count);
    [[gnu::cold]] bool JournalRecords(uint64_t w, uint32_t count);
    // The run's chunk buffer made ready for `records` old images.
    std::vector<char>& NewChunk(uint64_t records);
    // Record r's image as it is now added to `chunk`.
    bool AddImage(std::vector<char>& chunk, uint32_t r);
    // The block of the file record r lies in (a record within one page lies
    // within one block).
    uint64_t BlockOf(uint32_t r) const { return RecordPos(r) / keptBlock_; }
    // Whether the run kept bytes of a record of block b.
    bool KeptIn(uint64_t b) const {
        return b / 64 < kept_.size() && (kept_[b / 64] >> (b % 64) & 1) != 0;
    }
    // The bytes of record r that `now` replaces in `was` kept (see
    // BeforeInPlace); where they cannot be (no unnamed file, no room), r's
    // stretch is journalled instead.
    bool Keep(uint32_t r, uint32_t count, const char* was, const char* now);
    // The kept bytes made ready for a run's first store (the unnamed file,
    // the bits, the buffers); false: none can be kept.
    [[gnu::cold]] bool StartKeeping(uint32_t count);
    // The buffer of kept bytes appended to the unnamed file.
    bool FlushKept();
    // Where the buffer could not be written: every stretch with kept bytes
    // journalled (their found images from the file and the buffer), and the
    // kept bytes let go.
    [[gnu::cold]] bool JournalKeptNow(uint32_t count);
    // Every stretch holding a record the run stored into journalled.
    bool JournalStored(uint32_t count);
    // The records lo..hi of a chunk being built (`at`: where record r's
    // image lies in it, nullptr for one not in it) taken back to their found
    // images: the kept bytes put over them, newest first.
    template <typename At> bool PutFound(uint32_t lo, uint32_t hi, At at);
    // What this table's found images take of the process's allotment (its
    // bits, its buffers and its index of the kept bytes) while it keeps any.
    size_t KeptRoom() const;
    // A run to be taken back whole: its journal's bytes kept before it is
    // emptied (see EmptyFailed).
    bool SaveRun();
    bool WriteChunk(std::vector<char>& chunk, uint32_t n, uint32_t kind, uint32_t count,
                    const char* note = nullptr);
    // `note`: header bytes noted in the head's note slot as well.
    bool WriteRun(const char* chunk, size_t size, uint32_t count, const char* note = nullptr);

    JournalTable& table_;
    std::string path_;
    File entry_; // the record journal while a commit writes through it
    // The run journal: open while this run's lives (its head written and
    // synced, the journal's lock held); the records at the run's start; the
    // run's number; the bytes written to it; the stretches of the file whose
    // old images it holds.
    File run_;
    bool live_ = false;
    uint32_t start_ = 0;
    uint64_t number_ = 0, end_ = 0;
    // Stretches of the file whose old images the run holds. A run going up
    // the file (each stretch asked for the one after the last span) has the
    // span doubled, up to kMost at once: a pass over a large table syncs a
    // few times, not once per stretch.
    struct Spans {
        static constexpr uint64_t kMost = 32;
        std::vector<bool> done;
        uint64_t next = 0, span = 1; // the last span: the stretch after it, how many it had
        bool Has(uint64_t g) const { return g < done.size() && done[g]; }
        // The span journalled from stretch g on; Done() once it is.
        void Take(uint64_t g, bool live) {
            span = live && g == next ? std::min(span * 2, kMost) : 1;
            next = g + span;
            if (done.size() < next) done.resize(next);
        }
        void Done(uint64_t g) {
            for (uint64_t k = g; k < next; ++k)
                done[k] = true;
        }
    };
    Spans stretches_;         // of page boundaries (JournalStretch)
    Spans wholes_;            // of whole records (JournalRecords)
    std::vector<char> chunk_; // the buffer the run's chunks are built in
    // Found images: each store of the run into a record whose stretch is
    // not journalled keeps the bytes it replaces, as an entry (the bytes,
    // then the record's number, their place in it and their length: read
    // from the end back) appended through one buffer (keptWrite_,
    // kKeptWriteBytes) to an unnamed file (keptFd_, opened at the first and
    // kept for the table's life, emptied when a run ends). What the run
    // keeps in memory for them is one bit a block of the file (kDiskPage
    // bytes, or a power of two times that for a table too large for
    // kKeptBlocksMost of them: a record of the block has kept bytes), the
    // write buffer, one read back (keptBuf_, kKeptReadBytes) and the
    // index of the file's parts (keptParts_, at most kKeptPartsMost: each
    // the records its entries are of, neighbours merged when there are
    // more), whatever the records and their stores; what all the
    // process's tables keep so together is at most a fixed allotment
    // (1 MB: see Keep), beyond which a table journals its stretches at
    // their first store.
    static constexpr uint64_t kKeptBlocksMost = uint64_t(1) << 16;
    enum class Keeps : uint8_t { Unasked, No, Yes };
    Keeps keeps_ = Keeps::Unasked; // whether this run keeps found images
    int keptFd_ = -1;
    uint64_t keptBlock_ = kDiskPage;
    std::vector<uint64_t> kept_; // a bit a block
    bool keptAny_ = false;
    // See WritesNoMemo: declared; a store of this run kept no found image.
    bool noMemo_ = false, unkept_ = false;
    static constexpr size_t kKeptWriteBytes = size_t(32) << 10;
    static constexpr size_t kKeptReadBytes = size_t(16) << 10;
    static constexpr size_t kKeptEntryTail = 8; // record number, place, length
    std::vector<char> keptWrite_, keptBuf_;
    size_t keptUsed_ = 0;  // of keptWrite_
    // The table's layout while the run keeps bytes: where its records begin,
    // their length, and the block's size as a shift.
    uint64_t keptHead_ = 0;
    uint32_t keptLen_ = 0;
    uint8_t keptShift_ = 0;
    uint64_t keptEnd_ = 0; // the bytes of the unnamed file
    // A part of the unnamed file from `at` to the next one's (the last: to
    // keptEnd_), its entries of records lo..hi.
    struct KeptPart {
        uint64_t at;
        uint32_t lo, hi;
    };
    static constexpr size_t kKeptPartsMost = 256;
    std::vector<KeptPart> keptParts_;
    uint32_t keptLo_ = UINT32_MAX, keptHi_ = 0; // of the entries in the buffer
    bool whole_ = false, failed_ = false; // see SetWhole, Failed
    std::vector<char> saved_;             // see SaveRun
};

} // namespace vyn::xbase
