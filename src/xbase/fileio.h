#pragma once
// A file handle with positioned reads and writes and open-file-description
// byte-range locks (they belong to this handle, not to the process, so two
// handles in one process conflict just as two processes do).

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vyn::xbase {

class SideJob;

// For tests: called before every write step of the engine (a write, a
// truncate, a sync, a rename or removal) with the descriptor it is about to
// change, -1 for a step on a path. A test stops or kills the process there to
// see what a crash at that moment leaves. nullptr: none.
using WriteStepHook = void (*)(int fd);
void SetWriteStepHook(WriteStepHook hook);
// What a step does: a write (or truncation) of the descriptor, a store into
// a page of it mapped in memory (which the system cannot refuse: a disk that
// cannot take it fails the sync), a sync of it, a sync of a folder, or a
// file made, renamed or removed by path. A hook that keeps a record of the
// steps asks StepKindNow() for the kind of the one it is called for.
enum class StepKind : unsigned char { Write, Store, Sync, FolderSync, Path };
void WriteStep(int fd, StepKind kind = StepKind::Write); // called by the engine
StepKind StepKindNow();
// Syncs the folder that holds `path` (fsync of the folder): names made,
// renamed or removed in it are durable once it returns.
bool SyncFolderOf(const std::string& path);

// fdatasync of `fd`, counted: every sync of the engine's files goes
// through it (a folder's fsync aside), so that SyncCount() says how many
// the process made (benchmarks report syncs per commit and per run).
bool DataSync(int fd);
uint64_t SyncCount();
// Counts a handle of the process that takes what it wrote as lost from now
// on (Table::SyncLost, IndexFile::SyncLost): a reader asks its files
// whether theirs is lost only when LostSyncCount() has changed since it
// last asked, not at every step.
void NoteSyncLost();
uint64_t LostSyncCount();
// For tests: after the next `after` syncs, `n` syncs of DataSync fail as a
// disk that cannot write its pages makes them fail (`error`: EIO, or ENOSPC
// as a full thin-provisioned disk does); each is counted.
void FailSyncsForTests(int n, int after = 0, int error = 5 /* EIO */);
// For tests: called at every sync, before it is made (DataSync, and the
// folder's of SyncFolderOf, each failed one too), with its descriptor, on
// the thread that makes it. nullptr: none.
using SyncWatch = void (*)(int fd);
void SetSyncWatchForTests(SyncWatch watch);
// For tests: the file the last sync failed by FailSyncsForTests was of
// (empty when none has failed since FailSyncsForTests was last called).
std::string FailedSyncFileForTests();
// For tests: after the next `after` cuts of a file (File::Truncate), the
// next one fails (EIO) without cutting; -1: none fails. Answers what was
// left of the one asked before (-1: it failed, or none was asked).
int FailTruncateForTests(int after);

// The boot the system is running (its boot id): what a run journals is
// stamped with it, so that the next open tells a process that died (the
// same boot: its writes are all in the system's cache) from a crash or power
// cut of the system (another boot: only what was synced is there).
const std::string& ThisBoot();
// For tests: the process counts itself in boot `id` from now on (as after a
// restart of the system); "" goes back to the system's own.
void SetBootForTests(std::string id);

// A file made whole beside its place before it takes it, so that a cut
// leaves the earlier file (or none) at the place, or the new one whole,
// never a part of one: the engine's new index files are made so. The file is
// written under a name of its own in the same folder (".<name>.XXXXXX",
// which no xBase program opens), then Place() syncs it, renames it into
// place and syncs the folder. An aside file not placed goes with the object.
// The object holds its aside file locked for its life (a lock of an open
// file description): one a killed build left is removed by the next open of
// a table in its folder (RemoveLeftAsides), never one a live build holds.
class AsideBuild {
public:
    // `durable` false: nothing synced (the index of a scratch table).
    AsideBuild(std::string path, bool durable);
    ~AsideBuild();
    AsideBuild(const AsideBuild&) = delete;
    AsideBuild& operator=(const AsideBuild&) = delete;
    // Makes the aside file, empty, with the permissions of `modeOf` (when
    // it exists). `sweep`: aside files of the same place that a cut left
    // are removed first (for a caller that holds the table alone, so that
    // nobody else's build is under way). errno-style result: 0 on success.
    int Make(const std::string& modeOf, bool sweep);
    const std::string& Path() const { return aside_; }
    // Puts the aside file in place. `replace` false: only where no file has
    // the name; `taken` then says another file holds it (another user made
    // it meanwhile): the aside file is removed and true answered.
    bool Place(bool replace, bool& taken);

private:
    std::string path_, aside_;
    bool durable_;
    int held_ = -1; // the aside file, locked
};

// Removes the aside files of index files (".<name>.XXXXXX" where <name>
// ends in .CDX, .IDX, .NTX or .NSX, any letter case) in `folder` that no
// live build holds: what killed builds left.
void RemoveLeftAsides(const std::string& folder);

// Whole positioned transfers on a descriptor; false on a short transfer or an
// error (interrupted calls are retried).
bool ReadAll(int fd, void* buf, size_t n, off_t off);
bool WriteAll(int fd, const void* buf, size_t n, off_t off);
// A file with no name (O_TMPFILE) in `folder`, else in the system's
// temporary folder, for bytes no power cut needs: never synced, gone with
// its handle (a kill leaves nothing). -1 when none can be made.
int OpenUnnamed(const std::string& folder);
// `size` bytes at `offset` of file `from` copied to the same offset of file
// `to`, in the kernel where it can (copy_file_range), else through
// `buffer`; not synced, and no write step (see WriteStep): `to` is none of
// the files a power cut leaves.
bool CopyAt(int from, int to, uint64_t offset, uint64_t size, std::vector<char>& buffer);
// Sets an open-file-description lock of type F_RDLCK, F_WRLCK or F_UNLCK on
// the single byte at `byte`, retrying while another holder conflicts for at
// most `timeoutMs` (a stopped or hung holder never blocks for good); false
// when the time ran out or the system refused. Waiters have the byte in
// turn, but a waiter that does not run (stopped) keeps no one from a free
// byte for longer than a short grace (see fileio.cpp), and costs this
// process's later takers of the byte no further grace until a waiter comes
// or goes. A waiter stopped holding the byte as a reader keeps no reader out.
bool LockByte(int fd, off_t byte, short type, int timeoutMs);
// How many times a taker of this process waited out the grace of a waiter
// that did not run (benchmarks and tests count them).
uint64_t TurnGraceCount();
// For tests: called in a waiter that has just been given its byte, while it
// still holds its turn (a test stops the process there). nullptr: none.
void SetTurnHeldHookForTests(void (*hook)());

// Whether another handle holds a write lock on the byte at `byte` (asked,
// nothing taken).
bool WriteLockedElsewhere(int fd, off_t byte);

// Whether the file lies on a file system of this machine's own disks or
// memory: its pages are the file, so a shared mapping shows every writer's
// change as a read would. On network file systems a read may go to the
// server while a mapping keeps what it saw.
bool OnLocalFileSystem(int fd);
// Whether files opened shared on a local file system are read through
// read-only mappings (the default) or by read calls only (tests: as on a
// network file system).
void SetSharedFileViews(bool on);
bool SharedFileViews();

class File {
public:
    File();
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;

    // errno-style result: 0 on success.
    int Open(const std::string& path, bool writable, bool create = false, bool truncate = false);
    // Opens for reading and writing a regular file only, never through a
    // symbolic link (ELOOP), nor anything else at the name (EINVAL).
    int OpenRegular(const std::string& path, bool create);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    // What the open handle refers to: device, inode and type (the S_IFMT
    // bits). A handle's file never changes, so the system is asked once per
    // open. False when the handle is closed or the question failed.
    struct Identity {
        dev_t dev = 0;
        ino_t ino = 0;
        mode_t type = 0;
    };
    bool Id(Identity& out) const;

    // Whole transfers; false on any short read/write or error.
    bool ReadAt(uint64_t offset, void* buffer, size_t size) const;
    // Reads up to size bytes; answers how many (0 at the end, -1 on error).
    int64_t ReadSome(uint64_t offset, void* buffer, size_t size) const;
    bool WriteAt(uint64_t offset, const void* buffer, size_t size);
    int64_t Size() const; // -1 on error
    bool Truncate(uint64_t size);
    // Makes what was written durable (fdatasync). A handle that has changed
    // nothing since its last sync has nothing to wait for and returns at
    // once. A handle just opened has changed nothing, unless an earlier
    // handle of this process closed the file with writes it had not synced
    // (a table made by Table::Create): it then owes their sync.
    bool Sync();
    // fdatasync whatever this handle changed: what other handles wrote (a
    // writer that died) reaches the disk as well.
    bool SyncAll();
    // Bytes of the file were stored through a writable mapping of it: the
    // next Sync has them to write out.
    void NoteStores() {
        sync_ = SyncState::Written;
        ++writes_;
    }
    // false: Sync does nothing (a work file no crash needs whole).
    void SetDurable(bool on) { durable_ = on; }
    // Written through this handle (or its mapping) since its last sync.
    bool WrittenSinceSync() const { return sync_ == SyncState::Written; }
    // Counts the changes made through this handle (writes, truncations,
    // stores noted): equal counts, nothing written in between.
    uint64_t Changes() const { return writes_; }
    // Starts the kernel's write-out of [offset, offset + size) without
    // waiting for it, so a later Sync has less left to wait for. Only for
    // bytes written with WriteAt: pages stored through a writable mapping
    // would be made clean one by one (a TLB flush each) and fault on the
    // next store (see FileMap::WriteBehind). Where the system has no such
    // call, nothing happens; nor for a file that is not durable (no Sync
    // waits for it: the kernel writes it out in its own time).
    // It syncs nothing (it may be called on any thread, as a writer beside
    // the run appends): every sync of a run is made by its own thread, so
    // that each can be failed alone, in the order the run makes them.
    void StartWriteback(uint64_t offset, uint64_t size);
    // Starts the kernel's write-out of all the file holds, without waiting,
    // when the next Sync has anything to write (SyncTogether, before it
    // syncs the files one after another).
    void StartWriteOut();

    enum class LockKind { Read, Write };
    // Non-blocking try; false when another holder conflicts.
    bool TryLock(uint64_t offset, uint64_t length, LockKind kind);
    // Retries until it succeeds or timeoutMs has passed.
    bool Lock(uint64_t offset, uint64_t length, LockKind kind, int timeoutMs);
    void Unlock(uint64_t offset, uint64_t length);

private:
    // Owed: nothing written through this handle, but an earlier handle of
    // the file left writes unsynced. Unasked: just opened, nothing written;
    // whether a sync is owed is asked at the first Sync (a handle that is
    // never synced never asks).
    enum class SyncState : unsigned char { Owed, Written, Clean, Unasked };
    bool SyncNow();
    int fd_ = -1;
    mutable Identity id_;
    mutable bool idKnown_ = false;
    SyncState sync_ = SyncState::Clean;
    bool durable_ = true;
    uint64_t writes_ = 0;
};

// Syncs the files (File::Sync) one after another on the caller's thread, in
// the order given, after starting the write-out of every one of them (none
// while a write-step hook is set), so that their write-outs overlap instead
// of queueing one behind the other. The first that fails ends it: the rest
// are not synced. False then (`failed`, when given, hears which).
bool SyncTogether(std::span<File* const> files, File** failed = nullptr);

// A read-only shared mapping of the first `size` bytes of a file. Writes made
// through File::WriteAt show in it (one page cache).
class FileMap {
public:
    FileMap();
    ~FileMap();
    FileMap(const FileMap&) = delete;
    FileMap& operator=(const FileMap&) = delete;

    // `writable`: stores through Writable() change the file (the handle must
    // be open for writing); only bytes the file holds may be stored to.
    bool Map(const File& file, uint64_t size, bool writable = false);
    bool Map(int fd, uint64_t size, bool writable = false);
    void Unmap();
    const char* data() const { return data_; }
    char* Writable() const { return writable_ ? const_cast<char*>(data_) : nullptr; }
    uint64_t size() const { return size_; }
    // Before a store into [from, to) of a writable mapping. A stretch of
    // kStoreWindow bytes that takes a second store has its pages below
    // `fileEnd` made writable in one call, so that the stores into them take
    // no write fault each (a fault costs several times what the call spends
    // on a page). The bytes stay as they are. A stretch stored into once
    // only is left alone: its other pages are not written out for nothing.
    // Where a core is free, a thread beside the stores also readies the
    // next kStoreAhead stretches (stores go on in file order) and reads a
    // byte of each of their pages: the first access to a page of the mapping
    // costs as much as a fault even once the page is writable, and it is
    // taken there instead of in a store. A stretch so readied counts as
    // stored twice when its first store comes, and asks for more ahead.
    void ReadyForStores(uint64_t from, uint64_t to, uint64_t fileEnd) {
        const uint64_t w = from / kStoreWindow;
        if (w == (to - 1) / kStoreWindow && w < windows_.size() && windows_[w] == kReady) return;
        NoteStores(from, to, fileEnd);
    }
    static constexpr uint64_t kStoreWindow = uint64_t(64) << 10;
    static constexpr uint64_t kStoreAhead = 4; // windows readied ahead of the stores

    // For stores that from now on go over the file in passes, the last of
    // which leaves each page behind for good (a run's last pass before its
    // sync): the pages a pass has gone kWriteBehind bytes past are handed to
    // the kernel's write-out while the pass goes on, so that the sync waits
    // for little. They are unmapped first (a page cleaned while mapped
    // writable costs a TLB flush of its own), on a thread beside the stores
    // where a core is free; a later store or read of one faults it back in.
    // Stored() after each store into [from, to). Turned off, it waits for
    // the pages handed on last: nothing of it runs on after (the file may
    // be closed next).
    void WriteBehind(bool on);
    void Stored(uint64_t from, uint64_t to) {
        if (passFrom_ != kOff) [[unlikely]]
            PassOver(from, to);
    }
    static constexpr uint64_t kWriteBehind = uint64_t(4) << 20;

    // For a run about to read most of the file's first `size` bytes: their
    // pages are mapped ahead of it on a thread of its own, so that the run
    // takes no page fault where it first reaches a stretch of them. Only
    // where a core is free and the stretch is at least kReadAheadMin long;
    // the bytes stay as they are (nothing is made writable or dirty). Unmap
    // stops it.
    void ReadAhead(uint64_t size);
    static constexpr uint64_t kReadAheadMin = uint64_t(1) << 20;

    // Unmaps the pages the process holds of the mapping: they stay in the
    // page cache with their changes, and the next read or store of one maps
    // it in again (the addresses stay valid). A long walk that reads each
    // part of the file once calls it now and then, so that its memory does
    // not grow with the file.
    void DropResident();

private:
    // kAhead: readied by the thread beside the stores, not stored into yet.
    enum : unsigned char { kUntouched, kStoredOnce, kReady, kAhead };
    static constexpr uint64_t kOff = ~uint64_t(0), kNoPass = kOff - 1;
    void NoteStores(uint64_t from, uint64_t to, uint64_t fileEnd);
    // Readies [from, to) on the thread beside the stores; false where there
    // is none to be had.
    bool ReadyAhead(uint64_t from, uint64_t to);
    void PassOver(uint64_t from, uint64_t to);

    const char* data_ = nullptr;
    uint64_t size_ = 0;
    bool writable_ = false;
    int fd_ = -1;
    std::vector<unsigned char> windows_; // by store window: kUntouched ...
    // WriteBehind: the pass's pages not yet handed to the write-out are
    // [passFrom_, passTo_); kOff: not asked for, kNoPass: no store yet.
    uint64_t passFrom_ = kOff, passTo_ = 0;
    std::unique_ptr<SideJob> handOn_; // the last pages handed on; done by Unmap
    struct Ahead;                     // ReadAhead under way
    std::unique_ptr<Ahead> ahead_;
    struct StoreAhead; // the thread that readies store windows; stopped by Unmap
    std::unique_ptr<StoreAhead> storeAhead_;
    bool storeAheadTried_ = false; // whether a thread was looked for since Map
};

} // namespace vyn::xbase
