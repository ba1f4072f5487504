#pragma once
// One xBase table: a DBF file and, when it has memo fields, its memo file
// (FPT; a DBT for dBASE tables without one). Natural (record-number) order
// only; index orders are layered on top through IndexHook and the record
// access below.
//
// Positioning follows xBase: records are numbered from 1; past the last
// record the table stands on the phantom record (RecNo() == PhysicalCount()+1,
// blank fields, Eof()). Field numbers are 0-based here.
//
// Editing: Put*/WriteMemo/Delete/Recall change the current record's buffer;
// the change reaches the file on Commit(), which every move and Close() also
// do first. In shared mode the first change of a record locks it and re-reads
// it from the file, so no writer overwrites a record another one is changing.
// That is not enough for a read-modify-write (a counter raised by one): a
// caller that reads a value, computes from it and puts the result must Lock()
// the record before reading it, or two writers may both start from the same
// old value and one update is lost.
// A memo's text is written to the memo file at once, never into blocks the
// committed record points to; only the record's pointer waits for Commit(),
// so a kill or Discard() before it leaves the committed memo as it was. The
// blocks a commit leaves behind are reused by later memo writes of an
// exclusive session (FPT); Pack compacts the rest. In shared mode (held or
// not) no block is reused, since another process may still read it: the memo
// file grows by every memo rewritten, at most by the size of the texts
// written since the last pack.
//
// Records are counted from the file length (whole records): the header count
// is rewritten to agree when a table is opened exclusively, so a writer killed
// between a record and the header costs nothing. In shared mode every read
// goes to the file (on a local file system by copying from a read-only
// mapping of it: the file's own pages, so each copy is as fresh as a read.
// A program that ignores the open lock and shortens a table in place while
// another has it open makes that one fault on the pages cut off, where a
// read would come back short; writers that keep the locks never do it);
// in exclusive mode reads come from a mapping of the file (a record moved
// onto is copied out only when it is first edited, so stepping through an
// order over records nobody reads costs no copy, and Record(), Raw() and the
// Get* values are read in place)
// and appends are buffered until Flush(), Close() or 1 MB.
//
// Sharing: byte-range locks (open file description locks) on the DBF:
//   open mode   byte 0x7FFFFFFF: shared open = read lock, exclusive open = write lock
//               (also taken by Create, which never replaces a table in use)
//   header      byte 0x7FFFFFFE: held while appending
//   record n    byte 0x7FFFFFFE - n (FoxPro-style record lock bytes)
//   whole file  bytes 0x40000000 .. 0x7FFFFFFD (LockFile: conflicts with every record lock)
//   memo file   byte 0x7FFFFFFE of the memo file while memo blocks are allocated
//   indexes     byte 0x80000001 (no xBase program locks it; LockIndexes)
// Open checks, with the open-mode lock held, that the file it locked is still
// the one at the path (a pack puts a new file there) and tries again if not.
//
// Durability (power cuts): an unheld shared commit, and a shared Append's
// blank record, is on the disk when it answers Ok: the memo file is synced
// before the record is written, the table after it. A record that lies
// across a 4 KB page boundary of the file, and every new one, is written
// through the record journal beside the DBF, <base>.RJ$ (the letter case of
// the DBF's extension; see journal.h): the record's image, with its number,
// its old image and what binds it to the table, is written and synced there
// first and the journal emptied once the table is synced, all under the
// DBF's byte 0x80000000. Open (and Hold, and SyncWritten) finding a whole
// entry there makes its record whole: a record the commit tore (part its
// old image, part its new) gets its new image, one whole as either stays;
// an entry not whole was never followed by a write. The journal is ours alone:
// the DBF, FPT and CDX stay as other programs read them. Exclusive and held
// tables are stored at Flush, Close and Release (memo file, then table).
// Meanwhile such a run writes records and memos with no sync per record,
// and keeps itself whole through the same file as a run journal (its byte
// 0x80000000 held while the run lives): before the run first writes in
// place a record that lies across a page boundary, the old images of every
// such record of that stretch of the file are written there and synced, in
// one go; before it first writes in place a record whose memo pointer it
// changes, the old images of every record of that stretch; before it first
// writes records it appended, the record count at its start is; before it
// writes the header, the header it writes. Once its files are synced the
// journal is emptied. Open (and Hold) finding a run's journal a writer
// left: stamped with this boot (ThisBoot: the writer was killed, its writes
// are all in the system's cache), it syncs the memo file and the table and
// then empties it; stamped with another (the system stopped), it writes the
// old images back and cuts off the records the run appended, so every
// record is as the run found or left it, and what was stored before the
// run stays. A whole journal that does not fit the table (another copy's,
// another state's header, a record past its end, a start past its
// records), or anything at the journal's name that is not a regular file,
// makes Open refuse with ForeignJournal, the table and the journal left as
// they are.
//
// Pack never changes the table's files in place. Beside the DBF, with the
// DBF's base name and the letter case of its extension:
//   <base>.PD$  the packed DBF being written
//   <base>.PM$  the memo file of the live memos being written
//   <base>.PK$  an empty marker: the two above are complete and synced
// Pack writes both temporary files and syncs them, then creates the marker
// and syncs the folder (the commit point), renames the memo file and then the
// DBF into place, syncs the folder and removes the marker. Open repairs what
// a killed pack left, before reading anything:
//   marker present: the pack had committed: the temporary files still there
//     are renamed into place (memo, then DBF), then the marker is removed;
//     should that fail, Open fails rather than show a half-packed table;
//   no marker: the temporary files are leftovers of an unfinished pack and are
//     removed (the originals are whole).
// Create removes the three as well (the table is replaced anyway).

#include "xbase/indexhook.h"
#include "xbase/status.h"
#include "xbase/value.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vyn::xbase {

class Expression;

// A field as given to Create.
struct FieldDef {
    std::string name; // up to 10 characters; stored in upper case
    char type = 'C';  // C N F L D M (create); I B Y T G also read
    uint16_t width = 0;
    uint8_t decimals = 0;
};

// A field of an open table.
struct FieldInfo {
    std::string name; // as stored (upper case, no padding)
    char type = 'C';
    uint16_t width = 0;
    uint8_t decimals = 0;
    uint32_t offset = 0; // within the record; byte 0 is the deletion flag
    uint8_t flags = 0;   // Visual FoxPro field flags
};

struct OpenMode {
    bool exclusive = false;
    bool readOnly = false;
    // A table made afresh by each run (a run's work table, a report's
    // table): none of its table, memo and CDX files is ever synced, nor its
    // write-out started early, since a crash loses nothing the next run does
    // not make again. Locks, marks and holds work as usual.
    bool scratch = false;
};

struct CreateOptions {
    uint8_t codePage = 0x79;     // Korean (949)
    uint16_t memoBlockSize = 64; // block size of a new FPT
    bool overwrite = true;       // replace an existing file of that name
};

// The steps of Pack, in order (see the top of this file).
enum class PackStage {
    Copying,     // after each live record is copied (temporary files partly written)
    Written,     // temporary files complete, not yet synced
    Synced,      // temporary files synced, no marker yet
    Marked,      // marker made and the folder synced: committed, nothing renamed
    MemoPlaced,  // the memo file renamed into place, the DBF not yet
    TablePlaced, // both in place, the marker still there
    Finished,    // marker removed; the table's handles not yet switched
};
// For tests: called at each stage of every Pack; false makes the step after
// that stage fail as an I/O error would. nullptr: none.
using PackStageHook = bool (*)(PackStage stage);
void SetPackStageHook(PackStageHook hook);

// The fields a table file lists, for a look at its structure only: read from
// its header without opening the table (no lock taken, nothing repaired; a
// structure change replaces the whole file), else, where that read fails,
// from the table opened read-only. Any failure leaves `fields` empty.
Status ReadTableFields(const std::string& path, std::vector<FieldInfo>& fields);
// The field named `name` (letter case aside) among `fields`; nullptr if none.
const FieldInfo* FindField(const std::vector<FieldInfo>& fields, std::string_view name);

class Table {
public:
    Table();
    ~Table(); // commits and closes
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // ---- files ----
    // A new table: FoxPro 2.x with memo (version 0xF5 + FPT), else dBASE III
    // (0x03). Memo fields are 10 bytes wide whatever width is given. D is 8, L 1.
    static Status Create(const std::string& path, std::span<const FieldDef> fields,
                         const CreateOptions& options = {});
    Status Open(const std::string& path, OpenMode mode = {});
    Status Close();
    bool IsOpen() const;
    const std::string& Path() const;
    const std::string& MemoPath() const; // empty when the table has no memo file
    OpenMode Mode() const;
    // Copies the DBF (and its FPT, to the same base name beside it) as they are
    // now, pending changes committed first.
    Status CopyFile(const std::string& path);

    // ---- structure ----
    int FieldCount() const;
    const FieldInfo& Field(int index) const; // index 0..FieldCount()-1
    std::span<const FieldInfo> Fields() const;
    int FieldIndex(std::string_view name) const; // case-insensitive; -1 when absent
    // A number no other list of fields of any table in the process had: taken
    // anew whenever this table's fields are set or cleared (open, close), so
    // field numbers kept with it stay right while it is the same.
    uint64_t LayoutId() const;
    uint16_t RecordLength() const;
    uint16_t HeaderLength() const;
    uint8_t Version() const;
    uint8_t CodePage() const;
    uint8_t TableFlags() const;          // header byte 28 (0x01: has a production index)
    Status SetTableFlags(uint8_t flags); // exclusive, read-write
    bool HasMemo() const;

    // ---- counts and position ----
    // Records in the file (re-read from the header in shared mode).
    uint32_t PhysicalCount();
    // Records as currently seen: without deleted ones when the deleted setting
    // is on, and only those passing the filter. With no filter set and no
    // one else writing, a large table is counted in slices on up to
    // `threads` threads (the caller's one of them).
    uint32_t Count(unsigned threads = 1);
    uint32_t RecNo() const;
    bool Bof() const;
    bool Eof() const;
    bool Found() const;
    void SetFound(bool found); // for the index side's seeks

    // ---- natural-order navigation (honours deleted setting and filter) ----
    Status GoTop();
    Status GoBottom();
    Status Skip(int64_t count = 1);
    // Go to a record number regardless of filter and deleted setting; a number
    // outside 1..PhysicalCount() lands on the phantom record (Eof) and answers NoRecord.
    Status Go(uint32_t recno);
    Status GoPhantom();    // to the phantom record, Eof set
    void SetBof(bool bof); // for ordered navigation layered on top
    void SetEof(bool eof);
    // Whether the current record passes the deleted setting and the filter.
    bool IsVisible();

    // ---- scans (one navigation call stepping over hidden records) ----
    // Between BeginScan() and EndScan() VisibleAhead() may answer from a block
    // of records read ahead with one read (shared mode: as the file held them
    // at that moment, what a faster scan would have seen); the block is
    // forgotten at EndScan(), so no later call sees it. It says whether record
    // `recno` passes the deleted setting and the filter without moving; the
    // caller moves onto a record it answers true for, which reads it fresh.
    // `back`: the scan goes towards record 1. Nests.
    void BeginScan();
    void EndScan();
    bool VisibleAhead(uint32_t recno, bool back);

    // ---- filter ----
    Status SetFilter(std::string_view expression); // compile errors leave the old filter
    void ClearFilter();
    const std::string& FilterText() const;

    // ---- reading the current record ----
    // RecordLength() bytes, deletion flag first, read in place. The pointer and Raw()'s
    // views hold until the table moves or a write changes the record: take them again then.
    const char* Record() const;
    bool Deleted() const;
    std::string_view Raw(int field) const; // field bytes as stored
    std::string
    GetString(int field) const; // text blank-padded to the width (raw bytes for other types)
    std::string GetTrimmed(int field) const; // without trailing blanks
    int64_t GetInteger(int field) const;
    double GetDouble(int field) const; // garbage or asterisks read as 0
    // GetDouble of a record image (ReadRecordAt): reads nothing else, so
    // several threads may ask at once.
    double GetDoubleIn(const char* record, int field) const;
    Date GetDate(int field) const;
    bool GetLogical(int field) const;
    // Name-based forms; an unknown name reads as empty / 0.
    std::string_view Raw(std::string_view name) const;
    std::string GetString(std::string_view name) const;
    int64_t GetInteger(std::string_view name) const;
    double GetDouble(std::string_view name) const;
    Date GetDate(std::string_view name) const;
    bool GetLogical(std::string_view name) const;

    // ---- memos ----
    // An empty memo reads as "". A pointer or length outside the memo file
    // answers DamagedMemo and leaves `out` unchanged.
    Status ReadMemo(int field, std::string& out);
    Status ReadMemo(std::string_view name, std::string& out);
    uint32_t MemoBlock(int field) const; // 0 when empty
    // The same for a record image (ReadRecordAt), and the text of a memo
    // block as ReadMemo reads it. Neither moves nor changes the table: while
    // nobody writes it, several threads may read its memos this way at once.
    uint32_t MemoBlockIn(const char* record, int field) const;
    Status ReadMemoBlock(uint32_t block, std::string& out) const;
    // Stores the text: in its old blocks when it fits, else in new blocks at
    // the end. When the text cannot be written (a full disk) the record's
    // whole edit is dropped, as by Discard (an appended record the file
    // holds stays, blank), so that no commit stores its other fields beside the memo it
    // had: Put*, WriteMemo, Delete and Recall answer IoError, and the next
    // Commit, Append or Close answers IoError once, until that call, Discard,
    // a move or the table's work as a whole (Flush, Hold, Release, Pack)
    // lets the failure go.
    Status WriteMemo(int field, std::string_view text);
    Status WriteMemo(std::string_view name, std::string_view text);

    // ---- writing the current record ----
    // A number too wide for its field (PutDouble, PutInteger, PutString of a
    // number field) answers Overflow and leaves the field as it was. Such
    // puts are counted over the table's life: a writer compares the count
    // before and after a piece of work to learn whether any of its numbers
    // did not fit, without checking each put. A put the record is refused
    // to (locked elsewhere past the lock time-out, read-only, unreadable)
    // stores nothing, and the next Commit answers that refusal and drops the
    // edit, so that no record is written with some of its new fields and not
    // others (a move lets it go). A writer that commits and acts on the
    // Commit's answer may so leave a put's answer to it (xbase::Ignore).
    Status PutString(int field,
                     std::string_view text); // C: cut/padded; N F: parsed; D: YYYYMMDD; L: T/F/Y/N
    Status PutDouble(int field, double value);
    Status PutInteger(int field, int64_t value);
    Status PutDate(int field, Date value);
    Status PutLogical(int field, bool value);
    Status PutRaw(int field, std::string_view bytes); // exactly as given, cut/padded with blanks
    uint64_t NumberOverflows() const;
    Status PutString(std::string_view name, std::string_view text);
    Status PutDouble(std::string_view name, double value);
    Status PutInteger(std::string_view name, int64_t value);
    Status PutDate(std::string_view name, Date value);
    Status PutLogical(std::string_view name, bool value);
    // Replaces the whole record image (RecordLength() bytes, flag first).
    Status PutRecord(const char* record);
    Status Delete();
    Status Recall();
    bool Dirty() const;
    // Writes a changed record, tells the index hook, releases an automatic
    // lock. A commit refused for good (an index that cannot be written, a
    // failed sync) drops the edit, as Discard; one refused for a lock not
    // had in time keeps it for a later try.
    Status Commit();
    // Forgets uncommitted changes. An appended record the file holds stays,
    // blank; a private table's new record not yet written goes whole (a
    // refused append leaves no row).
    void Discard();

    // Appends a blank record and makes it current (Dirty). In shared mode the
    // header is locked while the record count is re-read and the blank record
    // written (the index hook hears of it at once, like any write), and the
    // new record stays locked until committed.
    Status Append();
    // Appends a whole record image at once (fast path for bulk loading).
    Status AppendRecord(const char* record);
    // Before appends another thread makes for the run (a writer beside it):
    // what the first written append would journal and sync first (the run's
    // journal begun) is done here, so that those appends sync nothing and
    // every sync of the run stays on its own thread. Ok at once where no
    // journal covers the table or the run's has begun; IoError when it could
    // not be written or synced (FailedFile names the file).
    Status BeginAppends();
    // AppendRecord for `n` images laid one after the other: a table opened
    // exclusive writes them from there, without copying them first. Stops
    // at the first that fails (the ones before it stay appended).
    Status AppendRecords(const char* records, size_t n);

    // Exclusive use only. Pack removes deleted records (and rewrites the memo
    // file without the memos no longer referenced; a memo that cannot be read
    // is dropped); Zap removes all records. A Pack that fails before its
    // commit point leaves the files as they were; one that fails after it
    // closes the table, and the next Open finishes the pack. A zap writes
    // the empty table aside and renames it over the table (a power cut
    // leaves the old table with its memos, or the empty one). Neither is
    // done inside a run to be taken back whole (AllOrNothing): InRun.
    Status Pack();
    Status Zap();
    // Writes buffered data and the header to the file and syncs the memo
    // file, then the table. Inside a run to be taken back whole it writes
    // and leaves the syncing to the run's end (the run stays one run). A
    // write-out refused is final, as a failed sync is (SyncLost; inside a
    // run to be taken back whole it fails the run, RunFailed).
    Status Flush();
    // Before orders are rebuilt from the table: a record a writer that died
    // left in the journal is put back whole, and the memo file and the table
    // are synced whoever wrote them, a writer that died included (no
    // commit: an edit stays as it is).
    Status SyncWritten();

    // ---- locks (shared mode; always succeed in exclusive mode) ----
    Status Lock(uint32_t recno);
    Status Unlock(uint32_t recno);
    Status LockFile();
    void UnlockAll();
    bool IsLocked(uint32_t recno) const;
    // The engine's lock of the table's production index (see Area), on a
    // byte of the DBF beyond every byte xBase programs lock: shared (`alone`
    // false) while a user has the index open, alone while one makes it or
    // changes its tags. A lock this handle holds
    // changes kind in one step (never let go between). Waits at most
    // `timeoutMs` (0: one try); false when it could not be had. Exclusive
    // mode takes nothing (the open lock keeps every other user out): true.
    static constexpr uint64_t kIndexLockByte = 0x80000001;
    bool LockIndexes(bool alone, int timeoutMs);
    void UnlockIndexes();

    // ---- holding the table for a run of many writes ----
    // Shared mode: takes the whole-file lock, the header lock and the memo
    // file's allocation lock, each within the lock timeout (LockFailed, with
    // nothing kept), and keeps them to the matching Release(). Meanwhile the
    // table is used as in exclusive mode: records are read from a mapping,
    // appends are buffered, records change without locks; other processes
    // read on, and their writes wait and time out. Release() commits, writes
    // the buffered appends and the header, syncs the table and memo files
    // and lets the locks go; when they cannot be synced (IoError) the table
    // stays held, locks and run journal kept, for a later Release to sync
    // again (Close lets go and leaves the journal to the next open). Nests;
    // exclusive tables only count. A record written in the hold is in the
    // file at once (a kill keeps it); appends still buffered are lost by a
    // kill, like those of an exclusive session.
    Status Hold();
    Status Release();
    bool Held() const;
    // Within a hold (or an exclusive session, which syncs what it wrote
    // before first): the run from here to its release is all or nothing.
    // Every record it stores in place has its stretch's old images
    // journalled and synced first, and the next open takes it back (its
    // records as it found them, its appends cut off) whatever the boot, a
    // kill as a power cut, unless its release synced it and emptied its
    // journal. A sync that fails in it is final: no later Sync, Flush or
    // Release writes the run out (RunFailed; they answer IoError), Close
    // leaves its journal to the next open. Nothing for a table no journal
    // covers (scratch, read-only).
    Status AllOrNothing();
    // Whether a run to be taken back whole is declared (till its end).
    bool InWholeRun() const;
    // Within a hold, before the run stores into a record in place: the run,
    // to the hold's release, points no memo field of a record in the file
    // elsewhere (it stores numbers and texts; appends not yet written may
    // take memos). Its stores then keep no found images. WriteMemo into
    // such a record, or a commit that points its memo field elsewhere,
    // answers ReadOnly and changes nothing; in an exclusive session the
    // refusal lasts to the next sync of what the run stored. False, with
    // nothing changed, when unheld, when the run has stored in place
    // already, or for a table no journal covers.
    bool WritesNoMemo();
    bool RunFailed() const;
    // Within a hold: the run has written the table's files since the hold
    // began (a write refused counts: it may have put part of its bytes), or
    // holds appends or an edit its release is to write.
    bool RunWrote() const;
    // The file (table, memo file, journal or index file) whose write or sync
    // failed last, or the journal when a write could not be journalled:
    // the file a failure is told with. AllOrNothing forgets it.
    const std::string& FailedFile() const;
    // A sync of the table's files (table, memo file or run journal) failed
    // since it was opened, in any run: the system reports a page it could
    // not write back only once, and may have dropped it. So does a refused
    // write of buffered appends (a flush, a sync, a full batch): they are
    // gone, and the session reads the records the file holds from there on
    // (a new record the batch held alone waits for its commit to try again).
    // A memo write whose round of syncs fails (its text would go to blocks
    // freed since the last sync) answers that failure itself. Every later Sync,
    // SyncEach, Flush and Release of the table answers IoError and no hold
    // begins (IoError) until the table is closed: no later sync turns the
    // failure into a success. FailedFile() names the file. The handle
    // writes no more either: Append, AppendRecord(s), an edit's start (a
    // put, WriteMemo, Delete, Recall, PutRecord), a commit, Pack, Zap,
    // SetTableFlags and SyncWritten answer IoError before their first byte
    // (the indexes are not told), and an edit open then is dropped at its
    // commit, a new record not yet written with it. Reading goes on.
    bool SyncLost() const;
    // Within a hold: the run's last pass begins. It stores each record at
    // most once more, going up the file, so the pages it has passed are
    // handed to the kernel's write-out as it goes (see FileMap::WriteBehind)
    // and the release waits for little. Only the timing of the disk's work
    // changes: the release still syncs everything. Nothing for a scratch
    // table, which no release syncs.
    void LastPass();
    // Within a hold: the run is about to read most of the table's records
    // and memos. The file's pages are mapped ahead of it where a core is
    // free (see FileMap::ReadAhead), and an FPT memo file of at most
    // kMemoImageMost bytes is read whole for the hold: its memos are read
    // from memory (see MemoFile::KeepImage) until the release. Nothing else
    // changes.
    static constexpr uint64_t kMemoImageMost = uint64_t(128) << 20;
    void ReadAhead();
    // Gives back the memory the table's file mappings hold (see
    // FileMap::DropResident); nothing else changes. For long walks that read
    // each record once, such as a report's pages.
    void DropMappedPages();
    // Commits, writes buffered appends and the header, syncs table and memo.
    Status Sync();
    // Sync for several tables at once: the files they wrote are synced at
    // the same time (their write-outs overlap). The first failure answers.
    static Status SyncEach(std::span<Table* const> tables);

    // ---- indexes ----
    void SetIndexHook(IndexHook* hook); // nullptr: none
    IndexHook* Hook() const;

    // Copies record `recno` as it is now (committed; appends not yet written
    // included) into `out` (RecordLength() bytes) without moving; false when
    // there is no such record or it cannot be read.
    bool ReadRecordAt(uint32_t recno, char* out);
    // Maps now what ReadRecordAt reads from: until the table is next
    // written, several threads may then call ReadRecordAt at once.
    void PrepareReaders();
    // After PrepareReaders, what ReadRecordAt would copy, in place (no
    // copy: until the table is next written); nullptr when it is not in
    // the mapping (shared mode, a record appended since): ReadRecordAt it.
    // Several threads may ask at once.
    const char* MappedRecordAt(uint32_t recno) const;

    // A blank record image (for key lengths and the like).
    const char* BlankRecord() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace vyn::xbase
