#include "xbase/table.h"

#include "xbase/bytes.h"
#include "xbase/dbfformat.h"
#include "xbase/expr.h"
#include "xbase/fileio.h"
#include "xbase/fpt.h"
#include "xbase/journal.h"
#include "xbase/parallel.h"
#include "xbase/settings.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vyn::xbase {

namespace {

constexpr size_t kAppendBufferBytes = 1 << 20;
constexpr size_t kReadChunkBytes = 64 * 1024;
// The least a thread of its own is given when a count is split.
constexpr uint64_t kCountSliceBytes = 4u << 20;
constexpr uint32_t kFirstAhead = 32; // records in a scan's first read-ahead; later ones grow

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// The memo file beside a DBF: same base name, extension `ext` (".FPT" or
// ".DBT") in whatever case the folder holds it; a new one takes the case of
// the DBF's extension.
std::string MemoPathFor(const std::string& dbfPath, bool mustExist, std::string_view ext = ".FPT") {
    size_t slash = dbfPath.find_last_of('/');
    size_t dot = dbfPath.find_last_of('.');
    std::string base = (dot == std::string::npos || (slash != std::string::npos && dot < slash))
                           ? dbfPath
                           : dbfPath.substr(0, dot);
    std::string dbfExt =
        dbfPath.size() > base.size() ? dbfPath.substr(base.size() + 1) : std::string();
    bool upper = !dbfExt.empty() && dbfExt[0] >= 'A' && dbfExt[0] <= 'Z';
    std::string preferred = base;
    for (char c : ext)
        preferred += upper || c == '.' ? c : static_cast<char>(c + 32);
    if (!mustExist || FileExists(preferred)) return preferred;
    std::string folder = slash == std::string::npos ? "." : dbfPath.substr(0, slash);
    std::string stem = slash == std::string::npos ? base : base.substr(slash + 1);
    DIR* dir = ::opendir(folder.empty() ? "/" : folder.c_str());
    std::string found;
    if (dir) {
        while (dirent* e = ::readdir(dir)) {
            std::string_view name(e->d_name);
            if (name.size() == stem.size() + ext.size() &&
                EqualNoCase(name.substr(0, stem.size()), stem) &&
                EqualNoCase(name.substr(stem.size()), ext)) {
                found =
                    (slash == std::string::npos ? std::string() : dbfPath.substr(0, slash + 1)) +
                    std::string(name);
                break;
            }
        }
        ::closedir(dir);
    }
    return found.empty() ? preferred : found;
}

void Today(uint8_t& yy, uint8_t& mm, uint8_t& dd) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    yy = static_cast<uint8_t>(tm.tm_year % 256);
    mm = static_cast<uint8_t>(tm.tm_mon + 1);
    dd = static_cast<uint8_t>(tm.tm_mday);
}

int32_t GetLE32s(const char* p) {
    uint32_t v = 0;
    std::memcpy(&v, p, 4);
    return static_cast<int32_t>(v);
}

const FieldInfo& NoField() {
    static const FieldInfo none;
    return none;
}

// The memo file Open uses: the FPT, else a DBT (`dbt` set); empty when neither exists.
std::string ExistingMemoPath(const std::string& dbfPath, bool& dbt) {
    dbt = false;
    std::string fpt = MemoPathFor(dbfPath, true);
    if (FileExists(fpt)) return fpt;
    std::string other = MemoPathFor(dbfPath, true, ".DBT");
    if (!FileExists(other)) return {};
    dbt = true;
    return other;
}

// A memo pointer of `rec`: 0 for none, 0xFFFFFFFF for garbage.
uint32_t MemoPointer(const FieldInfo& f, const char* rec) {
    const char* p = rec + f.offset;
    if (f.width == 4) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    uint64_t v = 0;
    for (size_t i = 0; i < f.width; ++i) {
        char c = p[i];
        if (c >= '0' && c <= '9')
            v = v * 10 + uint64_t(c - '0');
        else if (c == ' ' || c == '\0')
            continue;
        else
            return 0xFFFFFFFFu; // garbage: never a valid block
        if (v > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(v);
}

bool PutMemoPointer(const FieldInfo& f, char* rec, uint32_t block) {
    char* p = rec + f.offset;
    if (f.width == 4)
        std::memcpy(p, &block, 4);
    else if (block == 0)
        std::memset(p, ' ', f.width);
    else
        return dbf::FormatInteger(block, f.width, 0, p);
    return true;
}

// ---- pack files (see table.h)

PackStageHook g_packHook = nullptr;

bool PackStep(PackStage stage) {
    return !g_packHook || g_packHook(stage);
}

struct PackFiles {
    std::string table, memo, marker;
    std::string journal; // the record journal (see table.h), not a pack's
};

PackFiles PackFilesFor(const std::string& dbfPath) {
    size_t slash = dbfPath.find_last_of('/');
    size_t dot = dbfPath.find_last_of('.');
    bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    std::string base = hasExt ? dbfPath.substr(0, dot) : dbfPath;
    bool upper =
        hasExt && dot + 1 < dbfPath.size() && dbfPath[dot + 1] >= 'A' && dbfPath[dot + 1] <= 'Z';
    auto name = [&](std::string_view ext) {
        std::string n = base;
        for (char c : ext)
            n += !upper && c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        return n;
    };
    return {name(".PD$"), name(".PM$"), name(".PK$"), name(".RJ$")};
}

void RemoveTemporaries(const PackFiles& pf) {
    ::unlink(pf.table.c_str());
    ::unlink(pf.memo.c_str());
}

// The part of a pack after its commit point, also run by Open after a kill:
// the temporary files still there go into place, memo first, then the marker
// goes. `placed` tells whether anything was renamed, even on failure.
bool FinishPack(const PackFiles& pf, const std::string& dbfPath, const std::string& memoPath,
                bool& placed) {
    placed = false;
    if (FileExists(pf.memo)) {
        if (memoPath.empty() || ::rename(pf.memo.c_str(), memoPath.c_str()) != 0) return false;
        placed = true;
    }
    if (!PackStep(PackStage::MemoPlaced)) return false;
    if (FileExists(pf.table)) {
        if (::rename(pf.table.c_str(), dbfPath.c_str()) != 0) return false;
        placed = true;
    }
    if (!PackStep(PackStage::TablePlaced) || !SyncFolderOf(dbfPath)) return false;
    // A marker left behind would only make the next Open look for the
    // temporary files again.
    if (::unlink(pf.marker.c_str()) == 0) SyncFolderOf(dbfPath);
    return PackStep(PackStage::Finished);
}

enum class Recovery { None, Replaced, Failed };

// Open's repair of a killed pack; the caller holds the open-mode lock, so no
// pack is running.
Recovery RecoverPack(const std::string& dbfPath) {
    PackFiles pf = PackFilesFor(dbfPath);
    bool haveTable = FileExists(pf.table), haveMemo = FileExists(pf.memo);
    if (!FileExists(pf.marker)) {
        if (haveTable || haveMemo) RemoveTemporaries(pf);
        return Recovery::None;
    }
    bool dbt = false;
    std::string memoPath = ExistingMemoPath(dbfPath, dbt);
    if (memoPath.empty()) memoPath = MemoPathFor(dbfPath, false);
    bool placed = false;
    if (!FinishPack(pf, dbfPath, memoPath, placed)) return Recovery::Failed;
    return haveTable ? Recovery::Replaced : Recovery::None;
}

// Whether the path still leads to the open file; `size` (when given) gets
// the file's size as that look found it.
bool SameFile(const File& file, const std::string& path, int64_t* size = nullptr) {
    File::Identity a;
    struct stat b {};
    if (!file.Id(a) || ::stat(path.c_str(), &b) != 0 || a.dev != b.st_dev || a.ino != b.st_ino)
        return false;
    if (size) *size = b.st_size;
    return true;
}

void CopyMode(const File& from, const File& to) {
    struct stat st {};
    if (::fstat(from.Fd(), &st) == 0) ::fchmod(to.Fd(), st.st_mode & 07777);
}

// A table's header bytes as a pack or a zap writes them anew: today's date
// and `count` records.
// Bytes 1 to 7 of a table's header: today's date (kept in `date` too) and
// the record count; byte 0, the version, is left as it is.
void StampHeader(unsigned char* head, uint32_t count, dbf::Header& date) {
    Today(date.yy, date.mm, date.dd);
    head[1] = date.yy;
    head[2] = date.mm;
    head[3] = date.dd;
    for (int i = 0; i < 4; ++i)
        head[4 + i] = static_cast<unsigned char>(count >> (8 * i));
}

} // namespace

void SetPackStageHook(PackStageHook hook) {
    g_packHook = hook;
}

namespace {

Status ReadHeaderFields(const std::string& path, std::vector<FieldInfo>& fields) {
    fields.clear();
    // Not blocking: a pipe of that name is not waited on (a regular file
    // reads as ever).
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? Status::NotFound : Status::IoError;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return Status::IoError;
    if (!S_ISREG(st.st_mode)) return Status::NotFound;
    std::vector<unsigned char> bytes(4096);
    ssize_t got = ::pread(fd, bytes.data(), bytes.size(), 0);
    if (got < ssize_t(dbf::kHeaderFixed)) return Status::Corrupt;
    dbf::Header header;
    dbf::ReadHeader(bytes.data(), header);
    if (header.headerLength < dbf::kHeaderFixed) return Status::Corrupt;
    if (header.headerLength > got) {
        bytes.resize(header.headerLength);
        if (!ReadAll(fd, bytes.data(), bytes.size(), 0)) return Status::Corrupt;
    }
    Status s = dbf::ParseFields(bytes.data(), header.headerLength, header, fields);
    if (s != Status::Ok) fields.clear();
    return s;
}

} // namespace

Status ReadTableFields(const std::string& path, std::vector<FieldInfo>& fields) {
    if (ReadHeaderFields(path, fields) == Status::Ok) return Status::Ok;
    Table t;
    Status s = t.Open(path, {.readOnly = true});
    for (int i = 0; s == Status::Ok && i < t.FieldCount(); ++i)
        fields.push_back(t.Field(i));
    return s;
}

const FieldInfo* FindField(const std::vector<FieldInfo>& fields, std::string_view name) {
    for (const FieldInfo& f : fields)
        if (EqualNoCase(f.name, name)) return &f;
    return nullptr;
}

struct Table::Impl : JournalTable {
    // files
    std::string path, memoPath;
    File dbf;
    MemoFile memo;
    OpenMode mode;
    bool open = false;
    bool hasMemoFields = false;
    std::vector<uint16_t> memoFields; // their numbers, found at the open

    // structure
    dbf::Header header;
    std::vector<FieldInfo> fields;
    std::vector<char> blank;
    // FieldIndex: the field last found for a name text at an address, with
    // the text as it was then (a reused address with other text misses).
    struct FieldHint {
        const char* text = nullptr;
        size_t size = 0;
        size_t field = 0;
        std::array<char, 16> copy{};
    };
    std::array<FieldHint, 128> fieldHints{};
    // Field numbers by name, case folded (open addressing, -1 empty; the
    // first of equal names only): what FieldIndex asks when a hint misses.
    std::vector<int16_t> byName;
    // Taken from one process-wide count whenever `fields` is set or cleared.
    uint64_t layoutId = NextLayoutId();
    static uint64_t NextLayoutId() {
        static std::atomic<uint64_t> last{0};
        return last.fetch_add(1, std::memory_order_relaxed) + 1;
    }

    static uint32_t NameHash(std::string_view s) {
        uint32_t h = 2166136261u;
        for (char c : s) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
            h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        }
        return h;
    }
    void IndexNames() {
        layoutId = NextLayoutId();
        size_t n = 16;
        while (n < fields.size() * 2)
            n <<= 1;
        byName.assign(n, -1);
        for (size_t i = 0; i < fields.size(); ++i) {
            size_t at = NameHash(fields[i].name) & (n - 1);
            while (byName[at] >= 0 && !EqualNoCase(fields[size_t(byName[at])].name, fields[i].name))
                at = (at + 1) & (n - 1);
            if (byName[at] < 0) byName[at] = static_cast<int16_t>(i);
        }
    }
    int FindName(std::string_view name) const {
        if (byName.empty()) return -1;
        const size_t mask = byName.size() - 1;
        for (size_t at = NameHash(name) & mask; byName[at] >= 0; at = (at + 1) & mask) {
            const size_t i = size_t(byName[at]);
            if (i < fields.size() && EqualNoCase(fields[i].name, name)) return static_cast<int>(i);
        }
        return -1;
    }

    // counts: `count` records exist; in exclusive mode the ones past
    // `diskCount` are still in `appendBuf`.
    uint32_t count = 0;
    uint32_t diskCount = 0;
    std::vector<char> appendBuf;
    uint64_t writtenOut = 0; // appended bytes below it were handed to the write-out
    bool headerDirty = false;
    // This handle wrote the header and may not have synced it since.
    bool headerOwed = false;

    // exclusive mode: the file mapped for reading (nobody else changes it);
    // `mappedCount` is diskCount when it was mapped
    FileMap map;
    uint32_t mappedCount = 0;
    // The bytes of the mapping the file holds (stores may go there).
    uint64_t mapFileEnd = 0;
    // A record was stored through the mapping since it was made.
    bool mapStored = false;
    // The hold's last pass (Table::LastPass): the mapping writes behind it.
    bool lastPass = false;

    // position and current record. In exclusive mode a record moved onto is
    // copied out of the mapping only when it is first used (most steps through
    // an order never read the record): `pending` then points at it in the
    // mapping and `rec` does not hold it yet. Use Rec() to reach the buffer.
    uint32_t recno = 0;
    bool bof = true, eof = true, found = false;
    std::vector<char> rec, orig;
    const char* pending = nullptr;
    // The record being edited has its committed image in the mapping, where
    // it stays until the commit writes the record (nobody else writes the
    // file): `orig` does not hold it. See Orig().
    bool origInMap = false;
    bool editing = false, dirty = false, appendPending = false, autoLocked = false;
    // A memo write of the edit failed (a full disk): the edit was dropped,
    // so that no record is stored with its fields new and its memo old. No
    // edit starts until the next Commit (which answers IoError), Discard or
    // move lets it go.
    bool memoLost = false;
    // A field put (or memo write, or record put) found the record refused
    // to it (locked elsewhere, read-only, unreadable): the value is not
    // stored. The next Commit drops the edit and answers this, so that no
    // record is written with some of its new fields and not others; a move
    // lets it go, as it lets a lost memo go. See EditRefused.
    Status editRefused = Status::Ok;
    // A commit a delete or a recall made and that was refused for good (the
    // edit dropped): the next Commit answers it too, so that a run that
    // answers its deletes at its Commit never takes a refused write for
    // done.
    Status leftRefused = Status::Ok;
    // Number puts that did not fit their field (NumberOverflows).
    uint64_t numberOverflows = 0;
    static Status CountOverflow(Impl& d, Status s) {
        if (s == Status::Overflow) ++d.numberOverflows;
        return s;
    }

    // locks held (shared mode)
    std::set<uint32_t> locks;
    bool fileLocked = false;
    bool openLocked = false;
    // Hold() depth; in shared mode the hold took the header lock, and the
    // whole-file lock when `holdFileLock`.
    int held = 0;
    bool holdFileLock = false;
    // Changes() when the hold began: the run wrote the table if they differ.
    uint64_t changesAtHold = 0;
    uint64_t Changes() const { return dbf.Changes() + memo.file().Changes(); }

    IndexHook* hook = nullptr;
    Expression filter;
    // The record journal and the run journal (see table.h and journal.h).
    Journal journal{*this};
    // The file whose write or sync failed last (see Table::FailedFile).
    std::string failedFile;
    // A sync of the table's files failed (see Table::SyncLost): the system
    // reports a page it could not write back once, and may have dropped it,
    // so no later sync of this handle answers Ok until it is closed.
    bool syncLost = false;
    // The index side refused a change: its reason, the file it names.
    Status HookRefused() {
        failedFile = hook->RefusedFile();
        return hook->Refusal();
    }
    // A sync of `file` failed: a run to be taken back whole is never
    // written out now (see Journal::Failed), and no run is (syncLost).
    void SyncFailed(const std::string& file) {
        failedFile = file;
        if (!syncLost) NoteSyncLost();
        syncLost = true;
        if (journal.Whole()) journal.Fail();
    }
    // An edit whose commit is refused for good (the handle writes no more,
    // an index could not take it, its write or sync failed): dropped, so
    // that no later move stores it after all. A new record not yet placed
    // in the append batch goes with it (the file never held it); one placed
    // there stays, blank, as after Discard.
    static Status DropRefused(Table& table, Impl& d, Status refusal) {
        if (d.appendPending && d.Unplaced(d.recno)) {
            d.appendPending = d.editing = d.dirty = d.origInMap = false;
            --d.count;
            d.LoadPhantom();
            d.bof = true;
            return refusal;
        }
        if (d.appendPending) {
            d.SetRec(d.blank.data());
            d.appendPending = d.editing = d.dirty = d.origInMap = false;
            return refusal;
        }
        table.Discard();
        return refusal;
    }
    // Exclusive mode: memo blocks no committed record points to any more
    // (first block, blocks), reused by later memo writes; pack compacts the rest.
    std::vector<std::pair<uint32_t, uint32_t>> memoFree;
    // Blocks a commit let go since the table was last synced: the record
    // on the disk may still point to them, so they wait for the sync.
    std::vector<std::pair<uint32_t, uint32_t>> memoFreeAfterSync;
    std::string filterText;
    // The read-ahead of the scan under way (BeginScan): records aheadFirst ..
    // aheadFirst + aheadCount - 1 as read; the next block reads aheadNext records.
    int scanning = 0;
    std::vector<char> ahead;
    uint32_t aheadFirst = 0, aheadCount = 0, aheadNext = 0;
    // Shared mode on a local file system: the file mapped for reading, so
    // that navigation reads a record by copying it from the file's own pages
    // instead of a system call. Nothing read is kept: each copy is the file
    // as it is at that moment, as a read would give it. Only records the file
    // was last seen to hold (diskCount, from its size) are read through it.
    // `viewable`: -1 until the file system is known.
    FileMap view;
    int viewable = -1;
    // A table opened to read a record or two (a setting, a structure
    // check) is read by calls: the view is made from the third read on.
    int readsByCall = 0;

    bool Shared() const { return !mode.exclusive; }
    // Nobody else writes the file: opened exclusively, or held for a run.
    bool Solo() const { return mode.exclusive || held > 0; }
    uint64_t RecordPos(uint32_t r) const {
        return uint64_t(header.headerLength) + uint64_t(r - 1) * header.recordLength;
    }
    size_t RecLen() const { return header.recordLength; }

    // Whole records the file holds now.
    uint32_t FileRecords() { return RecordsIn(dbf.Size()); }
    uint32_t RecordsIn(int64_t size) const {
        if (size < 0 || uint64_t(size) < header.headerLength) return 0;
        uint64_t n = (uint64_t(size) - header.headerLength) / header.recordLength;
        return static_cast<uint32_t>(std::min<uint64_t>(n, dbf::kMaxRecords));
    }

    // Shared mode: the records as the file holds them now. The header count
    // trails the file while another writer appends, and after a writer died
    // between the record and the header; the whole records are what counts.
    void RefreshCount() {
        if (Solo()) return;
        count = diskCount = FileRecords();
        ++seenChanges; // others may have written anything meanwhile
    }

    // What Count() found last with no filter set, and what it rests on: the
    // records seen (counted anew after any change of a deletion flag or the
    // record count), the layout and the deleted setting.
    uint64_t seenChanges = 0;
    struct Counted {
        uint64_t changes = ~uint64_t(0);
        uint64_t layout = 0;
        uint32_t count = 0;
        bool deleted = false;
        uint32_t visible = 0;
    } counted;

    // Records 1..n of the file lie whole in the mapping (remapped first
    // when the file has grown since it was mapped).
    uint32_t MappedRecords() {
        if (diskCount == 0 || Mapped(diskCount) != nullptr) return diskCount;
        if (map.size() < uint64_t(header.headerLength) + RecLen()) return 0;
        return static_cast<uint32_t>((map.size() - header.headerLength) / RecLen());
    }

    // Records first..last, all in the mapping, not marked deleted; `edited`
    // (when not null) stands for the current record. Reads nothing else, so
    // slices of one range may be counted on several threads at once.
    uint32_t UndeletedMapped(uint32_t first, uint32_t last, const char* edited) const {
        const char* image = map.data() + RecordPos(first);
        uint32_t n = 0;
        for (uint32_t r = first; r <= last; ++r, image += RecLen())
            n += (edited != nullptr && r == recno ? *edited : *image) != '*';
        return n;
    }

    // The current record's buffer, copied from the mapping first when pending.
    std::vector<char>& Rec() {
        if (pending) [[unlikely]]
            CopyPending();
        return rec;
    }
    // The current record to read a value from: in the mapping while it has
    // not been copied out (reading a few fields costs no whole-record copy).
    const char* Image() const { return pending ? pending : rec.data(); }
    // Field `field`'s bytes of Image(); empty for a field number out of range.
    std::string_view FieldBytes(int field) const {
        if (field < 0 || size_t(field) >= fields.size()) return {};
        const FieldInfo& f = fields[size_t(field)];
        return std::string_view(Image() + f.offset, f.width);
    }
    // Out of line, so that every field accessor stays a plain read.
    [[gnu::noinline]] void CopyPending() {
        std::memcpy(rec.data(), pending, RecLen());
        pending = nullptr;
    }

    // Replaces the current record's buffer with `image`.
    void SetRec(const char* image) {
        pending = nullptr;
        std::memcpy(rec.data(), image, RecLen());
    }

    // Exclusive mode: record r (written to the file) within the mapping,
    // remapped when the file has grown since; nullptr when it is not there.
    const char* Mapped(uint32_t r) {
        uint64_t pos = RecordPos(r);
        if (pos + RecLen() > map.size() && mappedCount != diskCount) Remap();
        return pos + RecLen() <= map.size() ? map.data() + pos : nullptr;
    }

    // Whether record r is the new one being appended, not yet in the batch
    // (see AppendBlank).
    bool Unplaced(uint32_t r) const {
        return appendPending && r == recno && r > diskCount &&
               size_t(r - diskCount - 1) * RecLen() == appendBuf.size();
    }

    bool ReadRecord(uint32_t r, char* out) {
        if (r > diskCount) {
            size_t at = size_t(r - diskCount - 1) * RecLen();
            const char* from = appendBuf.data() + at;
            if (at + RecLen() > appendBuf.size()) {
                if (!Unplaced(r)) return false;
                from = blank.data(); // blank until its commit
            }
            std::memcpy(out, from, RecLen());
            return true;
        }
        if (!Solo()) return dbf.ReadAt(RecordPos(r), out, RecLen());
        if (const char* p = Mapped(r)) {
            std::memcpy(out, p, RecLen());
            return true;
        }
        return dbf.ReadAt(RecordPos(r), out, RecLen());
    }

    // The committed image of the record being edited (see origInMap).
    const char* Orig() {
        if (origInMap) {
            const uint64_t pos = RecordPos(recno);
            if (pos + RecLen() <= map.size()) return map.data() + pos;
            KeepOrig();
        }
        return orig.data();
    }
    // Copies the committed image of the record being edited into `orig`.
    void KeepOrig() {
        if (!origInMap) return;
        origInMap = false;
        const uint64_t pos = RecordPos(recno);
        if (pos + RecLen() <= map.size())
            std::memcpy(orig.data(), map.data() + pos, RecLen());
        else if (!dbf.ReadAt(pos, orig.data(), RecLen()))
            std::memcpy(orig.data(), Image(), RecLen());
    }

    // Drops the mapping; a pending record and the committed image of an edit
    // are copied out of it first.
    void Unmap() {
        Rec();
        KeepOrig();
        map.Unmap();
        mapFileEnd = 0;
        mapStored = false;
    }

    void Remap() {
        Unmap();
        mappedCount = diskCount;
        if (!Solo()) return;
        int64_t size = dbf.Size();
        // Room to grow: records appended later are read through the same
        // mapping (the pages past the end become readable as the file grows;
        // only records the file holds are ever read), so a long run of
        // appends and reads maps the file a few times, not once per record.
        const uint64_t room = std::max<uint64_t>(uint64_t(size) / 2, uint64_t(4) << 20);
        // Writable unless read-only: a record edited while nobody else writes
        // the file is stored in the page cache directly, one system call
        // fewer per commit; a kill keeps it as it keeps a write.
        if (size > 0 &&
            map.Map(dbf, (uint64_t(size) + room + 4095) / 4096 * 4096, !mode.readOnly)) {
            mapFileEnd = uint64_t(size);
            if (lastPass) map.WriteBehind(true);
        }
    }

    // Where record r can be stored through the mapping; nullptr: write it.
    char* StoreTarget(uint32_t r) {
        char* base = map.Writable();
        if (!base || !Solo()) return nullptr;
        const uint64_t pos = RecordPos(r);
        return pos + RecLen() <= mapFileEnd ? base + pos : nullptr;
    }

    // ---- durable writes of an unheld shared table (see table.h)

    // Memo blocks reach the disk before any record that points to them.
    bool MemoFirst() { return !memo.IsOpen() || memo.file().Sync(); }

    // Record r (appended: past the end, with the end mark after it) written
    // so that it is on the disk when this answers Ok and whole after a power
    // cut at any moment: the memo blocks it may point to are synced first; a
    // record across a page boundary, and a new one, goes through the journal.
    // `old`: the image it replaces; nullptr for an appended one. `count`:
    // the first 8 header bytes written with it, before the same sync (an
    // append's count), so that no header is left off the disk for the next
    // journal entry to bind.
    Status WriteDurably(uint32_t r, const char* image, const char* old,
                        const unsigned char* count = nullptr) {
        // After a failed sync no commit is said to be on the disk: a later
        // sync would not report the pages the system dropped.
        if (syncLost) return Status::IoError; // failedFile names the file
        if (!MemoFirst()) {
            SyncFailed(memoPath);
            return Status::IoError;
        }
        const bool append = old == nullptr;
        const bool journalled = !mode.scratch && (append || journal.Straddles(r));
        if (journalled)
            if (Status s = journal.BeginRecord(r, image, old, append,
                                               reinterpret_cast<const char*>(count));
                s != Status::Ok)
                return JournalRefused(s);
        static constexpr char kEof = static_cast<char>(dbf::kEofMark);
        bool ok = dbf.WriteAt(RecordPos(r), image, RecLen()) &&
                  (!append || dbf.WriteAt(RecordPos(r + 1), &kEof, 1)) &&
                  (!count || dbf.WriteAt(0, count, 8));
        if (!ok)
            failedFile = path;
        else if (!dbf.Sync()) {
            SyncFailed(path);
            ok = false;
        }
        // The commit is refused: the record as it was (its indexes were not
        // told), whatever part of the write reached the file.
        if (!ok && old) Ignore(dbf.WriteAt(RecordPos(r), old, RecLen())); // the failure answers
        if (journalled && !journal.EndRecord()) {
            if (ok) SyncFailed(journal.Path());
            ok = false;
        }
        return ok ? Status::Ok : Status::IoError;
    }

    // A journal a writer that died left is put in place (see Journal::Recover).
    Status RecoverJournal(bool* tried = nullptr) {
        if (mode.readOnly) return Status::Ok;
        return JournalRefused(journal.Recover(tried));
    }

    // ---- the run journal of an exclusive session or a held run (see table.h)

    // Nobody else writes the table and its runs are kept whole.
    bool Journals() const {
        return Solo() && !mode.scratch && !mode.readOnly && !journal.Path().empty();
    }
    // A write into record r that points a memo field elsewhere is refused
    // (see Table::WritesNoMemo).
    bool MemoMoveRefused(uint32_t r) const {
        return hasMemoFields && r <= diskCount && Journals() && journal.MemoMovesRefused();
    }
    // `memoMoved`: the write of `now` over `was` points a memo field of the
    // record elsewhere.
    bool BeforeInPlace(uint32_t r, bool memoMoved, const char* was, const char* now) {
        return !Journals() || journal.BeforeInPlace(r, diskCount, memoMoved, was, now) ||
               JournalFailed();
    }
    bool BeforeAppendWrite() {
        return !Journals() || journal.BeforeAppendWrite(diskCount) || JournalFailed();
    }
    [[gnu::cold]] bool JournalFailed() {
        NameJournalFault();
        return false;
    }
    // A journal step's answer: a write, sync or cut that failed names the
    // file that failed: the table's own (or its memo file) when the journal
    // had it synced, cut or written back (JournalTable), the journal else.
    Status JournalRefused(Status s) {
        if (s == Status::IoError) NameJournalFault();
        return s;
    }
    void NameJournalFault() {
        failedFile = tableStepFault.empty() ? journal.Path() : tableStepFault;
        tableStepFault.clear();
    }
    // The file of the table that failed a step the journal asked of it
    // (see NameJournalFault); empty while none did.
    std::string tableStepFault;
    // A sync of the table's `file` the journal asked failed: final, as any
    // failed sync of the handle (SyncFailed), and named for its answer.
    bool TableStepSyncFailed(const std::string& file) {
        SyncFailed(file);
        tableStepFault = file;
        return false;
    }

    // JournalTable
    File& TableFile() override { return dbf; }
    const dbf::Header& TableHeader() const override { return header; }
    bool ReadRecordImage(uint32_t r, char* out) override { return ReadRecord(r, out); }
    bool CutToRecords(uint32_t n) override {
        static constexpr char kEof = static_cast<char>(dbf::kEofMark);
        if (dbf.Truncate(RecordPos(n + 1)) && dbf.WriteAt(RecordPos(n + 1), &kEof, 1) &&
            WriteHeaderCount(n))
            return true;
        tableStepFault = path;
        return false;
    }
    bool SyncWrittenFiles() override {
        if (memo.IsOpen() && !memo.file().SyncAll()) return TableStepSyncFailed(memoPath);
        return dbf.SyncAll() || TableStepSyncFailed(path);
    }
    bool HasMemoFields() const override { return hasMemoFields; }
    bool HeaderOnDisk() override {
        // Nothing written since a sync: the header written before it is there.
        // A failed sync is final: a later one would not report the pages
        // the system dropped.
        if (syncLost) {
            tableStepFault = failedFile;
            return false;
        }
        if (headerOwed && !dbf.WrittenSinceSync()) headerOwed = false;
        if (headerOwed && !dbf.Sync()) return TableStepSyncFailed(path);
        headerOwed = false;
        return true;
    }

    // Whether memo field `f` points elsewhere in `now` than in `was` (the
    // same bytes, the same pointer: most commits read no pointer).
    static bool MemoRepointed(const FieldInfo& f, const char* was, const char* now) {
        return std::memcmp(was + f.offset, now + f.offset, f.width) != 0 &&
               MemoPointer(f, was) != MemoPointer(f, now);
    }
    // Whether the commit of `now` over `was` points a memo field elsewhere.
    bool MovesMemo(const char* was, const char* now) const {
        for (const uint16_t i : memoFields)
            if (MemoRepointed(fields[i], was, now)) return true;
        return false;
    }

    // Memo file first, then the table: what was written reaches the disk.
    // With `all`, whatever handle wrote it (a writer that died).
    bool SyncFiles(bool all = false) {
        if (journal.Failed() || syncLost) return false;
        if (all ? memo.IsOpen() && !memo.file().SyncAll() : !MemoFirst()) {
            SyncFailed(memoPath);
            return false;
        }
        if (!(all ? dbf.SyncAll() : dbf.Sync())) {
            SyncFailed(path);
            return false;
        }
        if (!journal.EndRun()) {
            SyncFailed(journal.Path());
            return false;
        }
        memoFree.insert(memoFree.end(), memoFreeAfterSync.begin(), memoFreeAfterSync.end());
        memoFreeAfterSync.clear();
        return true;
    }

    // `was`: the record as the file holds it (the edit's committed image).
    bool WriteRecordAt(uint32_t r, const char* data, bool memoMoved, const char* was) {
        if (r > diskCount) {
            if (Unplaced(r)) {
                appendBuf.insert(appendBuf.end(), data, data + RecLen());
                return true;
            }
            size_t at = size_t(r - diskCount - 1) * RecLen();
            if (at + RecLen() > appendBuf.size()) return false;
            std::memcpy(appendBuf.data() + at, data, RecLen());
            return true;
        }
        char* p = StoreTarget(r);
        if (!BeforeInPlace(r, memoMoved, p ? p : was, data)) return false;
        if (p) {
            WriteStep(dbf.Fd(), StepKind::Store);
            map.ReadyForStores(RecordPos(r), RecordPos(r) + RecLen(), mapFileEnd);
            mapStored = true;
            dbf.NoteStores();
            std::memmove(p, data, RecLen());
            map.Stored(RecordPos(r), RecordPos(r) + RecLen());
            return true;
        }
        return dbf.WriteAt(RecordPos(r), data, RecLen());
    }

    // Room for one more record in a private table's append batch.
    bool BatchRoom() {
        if (count >= dbf::kMaxRecords) return false;
        return appendBuf.size() < kAppendBufferBytes || FlushAppends();
    }
    // The record just put last in the batch becomes the current one.
    void StandOnAppended() {
        count++;
        headerDirty = true;
        recno = count;
        bof = eof = false;
        found = false;
    }
    // Whether `p` points into the append batch.
    bool InBatch(const char* p) const {
        const auto at = reinterpret_cast<uintptr_t>(p);
        const auto from = reinterpret_cast<uintptr_t>(appendBuf.data());
        return at >= from && at < from + appendBuf.size();
    }
    // Whether the `size` bytes at `p` share any with the append batch.
    bool BatchOverlaps(const char* p, size_t size) const {
        const auto at = reinterpret_cast<uintptr_t>(p);
        const auto from = reinterpret_cast<uintptr_t>(appendBuf.data());
        return at < from + appendBuf.size() && from < at + size;
    }
    // Before the batch is written out or dropped: a current record read
    // from it is copied out first.
    void LeaveBatch() {
        if (pending && InBatch(pending)) CopyPending();
    }

    // A private table's new record, current and blank in the buffer, to be
    // committed. It takes its place last in the append batch at the commit
    // (one copy); till then it reads as blank there, and a batch written out
    // before puts a blank one in its place. No old image for a new record:
    // the index hook hears of it only at the commit.
    Status AppendBlank() {
        if (!BatchRoom()) return Status::IoError;
        StandOnAppended();
        SetRec(blank.data());
        editing = dirty = appendPending = true;
        return Status::Ok;
    }

    // A private table's new record with its whole image, no edit open: the
    // image is copied once, into the batch, and the current record is read
    // from there (as one in the mapping is) until it is edited. The index
    // hook hears of it as at the commit of an appended record; when the
    // commit cannot be made the record waits in the buffer, as after
    // Append and PutRecord.
    static Status AppendImage(Table& table, Impl& d, const char* image) {
        const size_t len = d.RecLen();
        if (d.InBatch(image)) { // a record of the batch appended again
            d.SetRec(image);
            image = d.rec.data();
        }
        if (!d.BatchRoom()) return Status::IoError;
        const size_t at = d.appendBuf.size();
        d.appendBuf.insert(d.appendBuf.end(), image, image + len);
        d.StandOnAppended();
        d.pending = d.appendBuf.data() + at;
        if (d.hook && !d.hook->BeginChange(table)) {
            d.CopyPending();
            d.appendBuf.resize(at);
            d.editing = d.dirty = d.appendPending = true;
            return d.hook->Refusal();
        }
        // A held shared table writes a new record at once (see CommitEdit).
        if (d.Shared()) {
            d.CopyPending();
            if (!d.FlushAppends()) {
                d.editing = d.dirty = d.appendPending = true;
                if (d.hook) d.hook->EndChange(table);
                return Status::IoError;
            }
        }
        Status result = Status::Ok;
        if (d.hook && !d.hook->AfterWrite(table, d.recno, image, true)) result = Status::IoError;
        if (d.hook && !d.hook->EndChange(table) && result == Status::Ok) result = Status::IoError;
        return result;
    }

    bool FlushAppends() {
        LeaveBatch();
        if (Unplaced(recno)) appendBuf.insert(appendBuf.end(), blank.begin(), blank.end());
        if (appendBuf.empty()) return true;
        // No memo sync first: the run's journal holds its start, and an undo
        // cuts off every record it appended.
        if (!BeforeAppendWrite()) return false;
        uint32_t n = static_cast<uint32_t>(appendBuf.size() / RecLen());
        appendBuf.push_back(static_cast<char>(dbf::kEofMark));
        const uint64_t at = RecordPos(diskCount + 1);
        bool ok = dbf.WriteAt(at, appendBuf.data(), appendBuf.size());
        appendBuf.clear();
        if (!ok) return BatchLost();
        Written(at, n);
        return true;
    }
    // `n` records written at `at` (the end of the file's records) with the
    // end-of-file mark after them.
    void Written(uint64_t at, uint32_t n) {
        const uint64_t end = at + uint64_t(n) * RecLen() + 1;
        // A table held for a run appends a batch at a time: the kernel starts
        // writing the whole pages of each megabyte appended, so the sync at
        // the release waits for little more than the last one. Pages it
        // cleans are written again only if a record in them is edited later.
        if (Solo()) {
            const uint64_t from = at & ~uint64_t(4095), to = end & ~uint64_t(4095);
            if (writtenOut == 0 || writtenOut > from) writtenOut = from; // first, or cut since
            if (to >= writtenOut + kAppendBufferBytes) {
                dbf.StartWriteback(writtenOut, to - writtenOut);
                writtenOut = to;
            }
        }
        diskCount += n;
        headerDirty = true;
        if (map.Writable())
            mapFileEnd = std::max(mapFileEnd, std::min(map.size(), RecordPos(diskCount + 1)));
    }

    // AppendImage for `n` images one after the other, a private table's
    // with no batch waiting and no edit open: the batch written out first,
    // then the images straight from where they are, not copied into it. The
    // index hook hears of each as from AppendImage (of the last alone while
    // it keeps nothing); when it refuses one, the ones before it are written
    // and that one waits as there.
    static Status AppendImages(Table& table, Impl& d, const char* images, size_t n) {
        const size_t len = d.RecLen();
        if (!d.FlushAppends()) return Status::IoError;
        const uint64_t at = d.RecordPos(d.diskCount + 1);
        size_t done = 0;
        Status result = Status::Ok;
        bool refused = false;
        if (n > 1 && d.hook && d.hook->KeepsNothing()) { // told of the last alone
            d.count += static_cast<uint32_t>(n - 1);
            done = n - 1;
        }
        for (; done < n; ++done) {
            const char* image = images + done * len;
            d.StandOnAppended();
            d.pending = image; // what the hook reads of the current record
            if (d.hook && !d.hook->BeginChange(table)) {
                d.CopyPending();
                result = d.hook->Refusal();
                refused = true;
                break;
            }
            if (d.hook && !d.hook->AfterWrite(table, d.recno, image, true))
                result = Status::IoError;
            if (d.hook && !d.hook->EndChange(table) && result == Status::Ok)
                result = Status::IoError;
            if (result != Status::Ok) {
                ++done;
                break;
            }
        }
        if (d.pending) d.SetRec(d.pending);
        if (done > 0) {
            static constexpr char kEof = static_cast<char>(dbf::kEofMark);
            if (!d.BeforeAppendWrite() || !d.dbf.WriteAt(at, images, done * len) ||
                !d.dbf.WriteAt(at + done * len, &kEof, 1))
                return Status::IoError;
            d.Written(at, static_cast<uint32_t>(done));
        }
        if (refused) // waits as AppendImage leaves it
            d.editing = d.dirty = d.appendPending = true;
        return result;
    }

    // The first 8 header bytes for `n` records, dated today.
    void CountHeader(uint32_t n, unsigned char h[8]) {
        h[0] = header.version;
        StampHeader(h, n, header);
    }

    bool WriteHeaderCount(uint32_t n) {
        unsigned char h[8];
        CountHeader(n, h);
        header.count = n;
        headerOwed = true;
        // A live run notes the header first: the undo of the run knows it.
        return (journal.BeforeHeader(reinterpret_cast<const char*>(h)) || JournalFailed()) &&
               (dbf.WriteAt(0, h, sizeof h) || WriteFailed());
    }
    // The batch's write was refused: its records are gone, the file never
    // held them. A new record the batch held alone, not yet committed, waits
    // for its commit to try again (Unplaced). Else the session reads what
    // the file holds from here (a record it stood on among them is gone:
    // the phantom, its edit dropped), and the handle writes no more
    // (SyncLost): no later write-out says the lost records were stored.
    [[gnu::cold]] bool BatchLost() {
        if (Unplaced(recno)) return WriteFailed();
        count = diskCount;
        ++seenChanges;
        if (recno > count) {
            appendPending = editing = dirty = origInMap = false;
            LoadPhantom();
        }
        SyncFailed(path);
        return false;
    }
    // A write of the table refused: the failure names it.
    [[gnu::cold]] bool WriteFailed() {
        failedFile = path;
        return false;
    }

    Status FlushAll() {
        if (!open || mode.readOnly) return Status::Ok;
        // A handle whose sync failed writes no more, buffered appends and
        // header included.
        if (syncLost && (!appendBuf.empty() || headerDirty)) return Status::IoError;
        if (!FlushAppends()) return Status::IoError;
        if (headerDirty) {
            if (!WriteHeaderCount(diskCount)) return Status::IoError;
            headerDirty = false;
        }
        return Status::Ok;
    }

    void LoadPhantom() {
        recno = count + 1;
        SetRec(blank.data());
        eof = true;
    }

    // Makes record r current. In exclusive mode a record in the mapping is
    // only noted here; Rec() copies it when it is used.
    bool Load(uint32_t r) {
        pending = nullptr; // `rec` is replaced anyway
        if (r < 1 || r > count) {
            LoadPhantom();
            return false;
        }
        if (Solo() && r <= diskCount) {
            if (const char* p = Mapped(r)) {
                pending = p;
                recno = r;
                return true;
            }
        }
        if (const char* p = Viewed(r)) { // shared: copied from the file now
            std::memcpy(rec.data(), p, RecLen());
            recno = r;
            return true;
        }
        if (!ReadRecord(r, rec.data())) {
            LoadPhantom();
            return false;
        }
        recno = r;
        return true;
    }

    bool Visible() {
        if (recno < 1 || recno > count) return false;
        bool hideDeleted = EngineSettings().deleted;
        if (!hideDeleted && !filter.Valid()) return true;
        // Read in place: the check leaves the record where it is.
        const char* image = pending ? pending : rec.data();
        if (hideDeleted && image[0] == '*') return false;
        if (filter.Valid() && !filter.IsTrue(RecordContext{image, recno})) return false;
        return true;
    }

    // Makes the first (or last) visible record current; the phantom record,
    // with BOF and EOF set, when none is visible.
    void StandOnEnd(bool bottom) {
        Scan scan(*this);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t r = bottom ? count - i : i + 1;
            if (scan.Hidden(r, bottom)) continue;
            if (Load(r) && Visible()) {
                bof = eof = false;
                return;
            }
        }
        LoadPhantom();
        bof = eof = true;
    }

    bool VisibleImage(const char* image, uint32_t r) {
        if (EngineSettings().deleted && image[0] == '*') return false;
        if (filter.Valid() && !filter.IsTrue(RecordContext{image, r})) return false;
        return true;
    }

    // One natural-order navigation call: candidates past the first are
    // checked on the read-ahead (shared mode, something hidden); only a
    // record that passes there is loaded, fresh, and checked again. With a
    // filter most candidates fail, so the read-ahead starts at the first.
    struct Scan {
        Impl& d;
        bool on;
        int tried = 0;
        explicit Scan(Impl& impl)
            : d(impl), on(!impl.Solo() && (EngineSettings().deleted || impl.filter.Valid())) {
            if (on) ++d.scanning, d.aheadCount = 0, d.aheadNext = kFirstAhead;
        }
        ~Scan() {
            if (on && --d.scanning == 0) d.aheadCount = 0;
        }
        Scan(const Scan&) = delete;
        Scan& operator=(const Scan&) = delete;
        bool Hidden(uint32_t r, bool back) {
            if (!on || (tried++ == 0 && !d.filter.Valid())) return false;
            return !d.Ahead(r, back);
        }
    };

    // Shared mode: record r in the file's mapping (mapped, or mapped again
    // with room to grow, when needed); nullptr where reads must be made.
    const char* Viewed(uint32_t r) {
        if (Solo() || r < 1 || r > diskCount || viewable == 0 || !SharedFileViews()) return nullptr;
        const uint64_t end = RecordPos(r) + RecLen();
        if (end > view.size()) {
            if (!view.data() && readsByCall < 2) {
                ++readsByCall;
                return nullptr;
            }
            if (viewable < 0) viewable = OnLocalFileSystem(dbf.Fd()) ? 1 : 0;
            const uint64_t room = std::max<uint64_t>(end / 2, uint64_t(4) << 20);
            if (!viewable || !view.Map(dbf, (end + room + 4095) / 4096 * 4096)) return nullptr;
        }
        return view.data() + RecordPos(r);
    }

    // Whether record r passes the deleted setting and the filter, answered
    // from the scan's read-ahead (see Table::VisibleAhead).
    bool Ahead(uint32_t r, bool back) {
        if (r > count) RefreshCount();
        if (r < 1 || r > count) return false;
        const size_t len = RecLen();
        // The record being edited counts as it stands in the buffer.
        if (r == recno && dirty) return VisibleImage(Rec().data(), r);
        // Nobody else writes the file: checked where it lies in the mapping.
        if (Solo() && r <= diskCount)
            if (const char* p = Mapped(r)) return VisibleImage(p, r);
        if (const char* p = Viewed(r)) {
            // Copied first: the check sees one image of the record.
            if (ahead.size() < len) ahead.resize(len);
            aheadCount = 0;
            std::memcpy(ahead.data(), p, len);
            return VisibleImage(ahead.data(), r);
        }
        if (Solo() || scanning == 0 || r > diskCount) {
            // Nobody else writes the file (or no scan): one record as it is now.
            if (ahead.size() < len) ahead.resize(len);
            aheadCount = 0;
            return ReadRecord(r, ahead.data()) && VisibleImage(ahead.data(), r);
        }
        if (r < aheadFirst || r - aheadFirst >= aheadCount) {
            const uint32_t per = static_cast<uint32_t>(std::max<size_t>(1, kReadChunkBytes / len));
            const uint32_t n = std::min(aheadNext, per);
            aheadNext = std::min<uint32_t>(per, aheadNext * 4);
            const uint32_t first = back ? (r > n ? r - n + 1 : 1) : r;
            const uint32_t last = std::min<uint32_t>(diskCount, back ? r : r + n - 1);
            const size_t want = size_t(last - first + 1) * len;
            if (ahead.size() < want) ahead.resize(want);
            const int64_t got = dbf.ReadSome(RecordPos(first), ahead.data(), want);
            aheadFirst = first;
            aheadCount = got > 0 ? static_cast<uint32_t>(uint64_t(got) / len) : 0;
            if (r - first >= aheadCount) {
                aheadCount = 0;
                return false; // not in the file (any more)
            }
        }
        return VisibleImage(ahead.data() + size_t(r - aheadFirst) * len, r);
    }

    void ReleaseAutoLock() {
        if (autoLocked) {
            dbf.Unlock(dbf::RecordLockOffset(recno), 1);
            locks.erase(recno);
            autoLocked = false;
        }
    }

    bool HoldsLock(uint32_t r) const { return fileLocked || locks.count(r) != 0; }

    // The end of a hold, its run stored or not: the table's locks let go.
    void EndHold() {
        KeepOrig(); // an edit left by a failed commit: others may write the file from here on
        held = 0;
        lastPass = false;
        journal.WritesNoMemo(false);
        map.WriteBehind(false);
        memo.DropImage(); // others may write the memo file from here on
        if (Shared()) {
            if (memo.IsOpen()) memo.Release();
            dbf.Unlock(dbf::kHeaderLockOffset, 1);
            if (holdFileLock) {
                dbf.Unlock(dbf::kFileLockOffset, dbf::kFileLockLength);
                fileLocked = false;
            }
            holdFileLock = false;
            Remap(); // reads go to the file again
            RefreshCount();
        }
    }

    // ---- memo blocks no committed record uses (exclusive mode only: in
    // shared mode another process may still be reading them)
    // `committed`: a committed record pointed to them (they wait for the sync).
    void FreeMemo(uint32_t block, bool committed = false) {
        uint32_t length = 0;
        if (Shared() || block == 0 || block == 0xFFFFFFFFu ||
            memo.format() != MemoFile::Format::Fpt || memo.Length(block, length) != Status::Ok)
            return;
        uint32_t blocks = (length + 8 + memo.BlockSize() - 1) / memo.BlockSize();
        (committed ? memoFreeAfterSync : memoFree).emplace_back(block, blocks);
    }
    // Whether the blocks waiting for a sync make a round of reuse worth it:
    // an eighth of the memo file, or any in a small one (what the file would
    // grow by instead is small, and so are the saves a round waits for).
    static constexpr uint64_t kSmallMemoFile = uint64_t(64) << 10;
    bool WaitingMemoRound() {
        const int64_t size = memo.file().Size();
        if (size < 0 || uint64_t(size) < kSmallMemoFile) return true;
        uint64_t waiting = 0;
        for (const auto& f : memoFreeAfterSync)
            waiting += f.second;
        return waiting * memo.BlockSize() * 8 >= uint64_t(size);
    }
    uint32_t TakeFreeMemo(size_t textSize) {
        if ((memoFree.empty() && memoFreeAfterSync.empty()) || memo.BlockSize() == 0) return 0;
        uint64_t need = (uint64_t(textSize) + 8 + memo.BlockSize() - 1) / memo.BlockSize();
        auto fits = [need](const std::pair<uint32_t, uint32_t>& f) { return f.second >= need; };
        auto it = std::find_if(memoFree.begin(), memoFree.end(), fits);
        // Blocks a commit let go since the last sync are taken only once the
        // table that no longer points to them is on the disk: a round of
        // syncs, once they add up to an eighth of the memo file (see
        // WaitingMemoRound). Till then the text goes to the file's end (a run
        // of memo saves syncs now and then, not at every few saves; the file
        // grows by that much at most).
        // A run to be taken back whole takes none (the round's sync would
        // end it): they wait for its release.
        if (it == memoFree.end() && !journal.Whole() && WaitingMemoRound() &&
            std::any_of(memoFreeAfterSync.begin(), memoFreeAfterSync.end(), fits) && SyncFiles())
            it = std::find_if(memoFree.begin(), memoFree.end(), fits);
        if (it == memoFree.end()) return 0;
        const uint32_t b = it->first;
        *it = memoFree.back();
        memoFree.pop_back();
        return b;
    }
    // After a commit (`committed`) or a discard (!`committed`): the blocks
    // the record no longer points to are free.
    bool SettlesMemos() const { return !Shared() && memo.IsOpen() && hasMemoFields; }
    void SettleMemos(const char* was, const char* now, bool committed) {
        if (!SettlesMemos()) return;
        for (const uint16_t i : memoFields)
            if (MemoRepointed(fields[i], was, now))
                FreeMemo(MemoPointer(fields[i], was), committed);
    }

    // Makes the current record editable: in shared mode locks it (unless this
    // handle holds the lock already) and re-reads it so no other writer's change is lost.
    // Most calls find it editable already (an edit starts only on an open,
    // writable table's record and ends before the table closes or moves on),
    // and answer here without a call.
    static Status BeginEdit(Impl& d) {
        if (d.editing) [[likely]]
            return Status::Ok;
        return StartEdit(d);
    }
    // BeginEdit for a put whose answer waits for the Commit (editRefused).
    static Status BeginPut(Impl& d) {
        const Status s = BeginEdit(d);
        if (s != Status::Ok && d.editRefused == Status::Ok) [[unlikely]]
            d.editRefused = s;
        return s;
    }
    [[gnu::noinline]] static Status StartEdit(Impl& d) {
        if (!d.open) return Status::NotOpen;
        if (d.mode.readOnly) return Status::ReadOnly;
        if (d.memoLost) return Status::IoError;
        // A handle whose sync failed writes no more (FailedFile names the file).
        if (d.syncLost) return Status::IoError;
        if (d.recno < 1 || d.recno > d.count) return Status::NoRecord;
        if (!d.Solo()) {
            if (!d.HoldsLock(d.recno)) {
                if (!d.dbf.Lock(dbf::RecordLockOffset(d.recno), 1, File::LockKind::Write,
                                EngineSettings().lockTimeoutMs))
                    return Status::LockFailed;
                d.locks.insert(d.recno);
                d.autoLocked = true;
            }
            if (!d.dbf.ReadAt(d.RecordPos(d.recno), d.rec.data(), d.RecLen())) {
                d.ReleaseAutoLock();
                return Status::IoError;
            }
        }
        // Nobody else writes the file: the committed image stays where it lies
        // in the mapping until the commit, and is not copied.
        d.origInMap = d.Solo() && d.recno <= d.diskCount && d.Mapped(d.recno) != nullptr;
        if (!d.origInMap) d.orig = d.Rec();
        d.editing = true;
        return Status::Ok;
    }

    // Before a move, and before the table's work as a whole (a flush, a
    // hold or its release, a pack): the record's edit stored; one a failed
    // memo write dropped is let go (the write answered so, and a move or a
    // release that failed for it would stop a run that goes on).
    static Status LeaveRecord(Table& table, Impl& d) {
        d.memoLost = false;
        d.editRefused = Status::Ok;
        return table.Commit();
    }
    // Before a move the caller makes (Go, Skip, GoTop, GoBottom,
    // GoPhantom): LeaveRecord, but a move with no edit open writes nothing
    // and answers nothing kept for the next Commit (that Commit, or the
    // table's work as a whole, answers it), and a commit of the move's own
    // that is refused for good is kept for it too (KeepRefusal).
    static Status LeaveForMove(Table& table, Impl& d) {
        if (!d.editing && !d.dirty) [[likely]] {
            d.memoLost = false;
            d.editRefused = Status::Ok;
            return Status::Ok;
        }
        return KeepRefusal(d, LeaveRecord(table, d));
    }
    // A commit made for the caller (by a move, a delete or a recall, whose
    // answer the caller takes at its next Commit) that was refused for
    // good, its edit dropped: kept for the next Commit too.
    static Status KeepRefusal(Impl& d, Status s) {
        if (s == Status::IoError && !d.editing && !d.dirty) [[unlikely]]
            d.leftRefused = s;
        return s;
    }

    // Commit with an edit open: the record written and the index hook told.
    [[gnu::noinline]] static Status CommitEdit(Table& table, Impl& d) {
        Status result = Status::Ok;
        if (d.dirty) {
            // A handle whose sync failed writes no more: refused before the
            // indexes are told, FailedFile naming the file.
            if (d.syncLost) [[unlikely]]
                return DropRefused(table, d, Status::IoError);
            // The record stays changed in the buffer when the indexes cannot
            // be had in time; an index that cannot be written drops it.
            if (!d.appendPending && d.MemoMoveRefused(d.recno) &&
                d.MovesMemo(d.Orig(), d.Rec().data()))
                return Status::ReadOnly; // the record stays changed in the buffer
            if (d.hook && !d.hook->BeginChange(table)) {
                const Status refused = d.HookRefused();
                return refused == Status::IoError ? DropRefused(table, d, refused) : refused;
            }
            const char* image = d.Rec().data();
            // A change of the deletion flag may hide or show the record.
            if (d.appendPending || d.Orig()[0] != image[0]) ++d.seenChanges;
            if (!d.appendPending && d.hook &&
                !d.hook->BeforeWrite(table, d.recno, d.Orig(), image)) {
                d.hook->EndChange(table);
                const Status refused = d.HookRefused();
                return refused == Status::IoError ? DropRefused(table, d, refused) : refused;
            }
            // The image in the mapping is replaced by the write: a copy stays
            // for settling memo blocks, and for a write to the file that could
            // fail halfway.
            if (!d.appendPending && (d.SettlesMemos() || !d.StoreTarget(d.recno))) d.KeepOrig();
            // An unheld shared commit is on the disk when it answers (memo
            // blocks first, before the record that points to them). Else a
            // held shared table writes a new record at its commit like any
            // other (only the header count waits): a kill keeps every commit.
            // A run's in-place write that points a memo elsewhere has the
            // record's old image in the run journal first: no memo sync, an
            // undo puts the old pointer back (the old blocks stay as they were).
            Status w = Status::Ok;
            if (!d.Solo())
                w = d.WriteDurably(d.recno, image, d.Orig());
            else if (!d.WriteRecordAt(d.recno, image,
                                      !d.appendPending && d.MovesMemo(d.Orig(), image),
                                      d.Orig()) ||
                     (d.Shared() && !d.FlushAppends()))
                w = Status::IoError;
            if (w != Status::Ok) {
                if (d.hook) d.hook->EndChange(table);
                // A sync that failed is never retried into a success: the
                // edit goes (a write refused alone waits for the next try).
                return d.syncLost ? DropRefused(table, d, w) : w;
            }
            if (d.hook && !d.hook->AfterWrite(table, d.recno, image, d.appendPending))
                result = Status::IoError;
            if (d.hook && !d.hook->EndChange(table) && result == Status::Ok)
                result = Status::IoError;
            if (result != Status::Ok) d.failedFile = d.hook->RefusedFile();
            if (!d.appendPending) d.SettleMemos(d.orig.data(), image, true);
        }
        d.dirty = d.editing = d.appendPending = d.origInMap = false;
        d.ReleaseAutoLock();
        return result;
    }

    // PutRaw: the field's bytes as given, cut or padded with blanks.
    static Status PutBytes(Impl& d, int field, std::string_view bytes) {
        Status s;
        const FieldInfo* f = WritableField(d, field, s);
        if (!f) return s;
        char* p = d.Rec().data() + f->offset;
        const size_t n = std::min<size_t>(bytes.size(), f->width);
        std::memcpy(p, bytes.data(), n);
        if (n < f->width) std::memset(p + n, ' ', f->width - n);
        d.dirty = true;
        return bytes.size() > f->width ? Status::Truncated : Status::Ok;
    }

    // Resolves a field for writing; nullptr with `s` set when it cannot be written.
    static const FieldInfo* WritableField(Impl& d, int field, Status& s) {
        if (!d.open) {
            s = Status::NotOpen;
            return nullptr;
        }
        if (field < 0 || static_cast<size_t>(field) >= d.fields.size()) {
            s = Status::NoSuchField;
            return nullptr;
        }
        s = BeginPut(d);
        if (s != Status::Ok) return nullptr;
        return &d.fields[static_cast<size_t>(field)];
    }
};

Table::Table() : d_(std::make_unique<Impl>()) {}

Table::~Table() {
    // Nobody is left to tell: a caller that must know closes first.
    Ignore(Close());
}

// ---------------------------------------------------------------- files

Status Table::Create(const std::string& path, std::span<const FieldDef> fields,
                     const CreateOptions& options) {
    if (fields.empty() || fields.size() > 255) return Status::BadArgument;
    if (!options.overwrite && FileExists(path)) return Status::BadArgument;
    bool memo = false;
    uint32_t recLen = 1;
    std::vector<unsigned char> header(dbf::kHeaderFixed + fields.size() * dbf::kDescriptorSize + 1,
                                      0);
    std::vector<std::string> names;
    for (size_t i = 0; i < fields.size(); ++i) {
        const FieldDef& f = fields[i];
        char type = f.type >= 'a' && f.type <= 'z' ? static_cast<char>(f.type - 32) : f.type;
        uint16_t width = f.width;
        switch (type) {
        case 'C':
            break;
        case 'N':
        case 'F':
            if (width == 0 || width > 20 || f.decimals >= width) return Status::BadArgument;
            break;
        case 'L':
            width = 1;
            break;
        case 'D':
            width = 8;
            break;
        case 'M':
            width = 10;
            memo = true;
            break;
        default:
            return Status::BadArgument;
        }
        if (width == 0 || width > 255) return Status::BadArgument;
        std::string name = f.name;
        for (char& c : name)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (name.empty() || name.size() > 10) return Status::BadArgument;
        for (const std::string& other : names)
            if (other == name) return Status::BadArgument;
        names.push_back(name);
        unsigned char* d = header.data() + dbf::kHeaderFixed + i * dbf::kDescriptorSize;
        std::memcpy(d, name.data(), name.size());
        d[11] = static_cast<unsigned char>(type);
        for (int k = 0; k < 4; ++k)
            d[12 + k] = static_cast<unsigned char>(recLen >> (8 * k));
        d[16] = static_cast<unsigned char>(width);
        d[17] = f.decimals;
        recLen += width;
    }
    if (recLen > 65535) return Status::BadArgument;
    header.back() = dbf::kTerminator;
    dbf::Header h;
    h.version = memo ? 0xF5 : 0x03;
    Today(h.yy, h.mm, h.dd);
    h.count = 0;
    h.headerLength = static_cast<uint16_t>(header.size());
    h.recordLength = static_cast<uint16_t>(recLen);
    h.codePage = options.codePage;
    dbf::WriteHeader(header.data(), h);
    header.push_back(dbf::kEofMark);

    // An existing file is replaced only while nobody has it open: its
    // open-mode byte is held for writing until the new table stands.
    File f;
    if (f.Open(path, true, true, false) != 0) return Status::IoError;
    if (!f.TryLock(dbf::kOpenLockOffset, 1, File::LockKind::Write) || !SameFile(f, path))
        return Status::InUse;
    // What a killed pack of an old table of this name left must not be taken
    // for part of the new one: the marker first, so the rest counts as leftovers.
    PackFiles pf = PackFilesFor(path);
    if (FileExists(pf.marker) && ::unlink(pf.marker.c_str()) != 0) return Status::IoError;
    RemoveTemporaries(pf);
    // Nor an old table's record journal for part of the new one.
    if (FileExists(pf.journal) && ::unlink(pf.journal.c_str()) != 0) return Status::IoError;
    if (!f.Truncate(0) || !f.WriteAt(0, header.data(), header.size())) return Status::IoError;
    if (memo) return MemoFile::Create(MemoPathFor(path, false), options.memoBlockSize);
    return Status::Ok;
}

Status Table::Open(const std::string& path, OpenMode mode) {
    Ignore(Close()); // the caller closes first where it must know
    Impl& d = *d_;
    d.failedFile.clear(); // a failure of the file opened before is not this one's
    auto fail = [&](Status s) {
        d.openLocked = false;
        d.dbf.Close();
        d.memo.Close();
        d.fields.clear();
        d.byName.clear();
        d.layoutId = Impl::NextLayoutId();
        return s;
    };
    // A pack puts a new file at the path: the file locked must still be the
    // one there, and a killed pack is finished before anything is read.
    // The file's size as found once the open-mode lock was taken: nobody
    // has shortened it since (a pack needs the file alone), and in shared
    // mode records appended since are counted when they are looked for.
    int64_t lockedSize = -1;
    for (int attempt = 0;; ++attempt) {
        // The handle is opened for writing whenever allowed: a write lock needs it.
        bool writableFd = true;
        if (int err = d.dbf.Open(path, true); err != 0) {
            // Only a regular file is a table (and a read-only open of
            // anything else might wait or touch a device).
            if (!FileExists(path)) return Status::NotFound;
            writableFd = false;
            if (!mode.readOnly) {
                if (err == ENOENT) return Status::NotFound;
                return err == EACCES || err == EROFS ? Status::ReadOnly : Status::IoError;
            }
            if (int err2 = d.dbf.Open(path, false); err2 != 0)
                return err2 == ENOENT ? Status::NotFound : Status::IoError;
        }
        if (File::Identity id; !d.dbf.Id(id) || id.type != S_IFREG) {
            d.dbf.Close();
            return Status::NotFound;
        }
        File::LockKind kind =
            mode.exclusive && writableFd ? File::LockKind::Write : File::LockKind::Read;
        if (!d.dbf.TryLock(dbf::kOpenLockOffset, 1, kind)) return fail(Status::InUse);
        d.openLocked = true;
        bool again = !SameFile(d.dbf, path, &lockedSize);
        if (!again) {
            Recovery r = RecoverPack(path);
            if (r == Recovery::Failed) return fail(Status::IoError);
            again = r == Recovery::Replaced;
        }
        if (!again) break;
        Ignore(fail(Status::Ok)); // closes what this try opened: the next try answers
        if (attempt >= 8) return Status::InUse;
    }

    // The header and the field descriptors in one read where they fit.
    std::vector<unsigned char> bytes(4096);
    ssize_t got;
    do
        got = ::pread(d.dbf.Fd(), bytes.data(), bytes.size(), 0);
    while (got < 0 && errno == EINTR);
    if (got < ssize_t(dbf::kHeaderFixed)) return fail(Status::Corrupt);
    dbf::ReadHeader(bytes.data(), d.header);
    if (d.header.headerLength < dbf::kHeaderFixed) return fail(Status::Corrupt);
    if (d.header.headerLength > got) {
        bytes.resize(d.header.headerLength);
        if (!d.dbf.ReadAt(0, bytes.data(), bytes.size())) return fail(Status::Corrupt);
    }
    bytes.resize(d.header.headerLength);
    Status s = dbf::ParseFields(bytes.data(), bytes.size(), d.header, d.fields);
    d.IndexNames();
    if (s != Status::Ok) return fail(s);

    d.path = path;
    d.mode = mode;
    d.journal.SetPath(PackFilesFor(path).journal);
    d.dbf.SetDurable(!mode.scratch);
    d.memo.file().SetDurable(!mode.scratch);
    d.memoFields.clear();
    for (size_t i = 0; i < d.fields.size(); ++i)
        if (dbf::IsMemoType(d.fields[i].type)) d.memoFields.push_back(uint16_t(i));
    d.hasMemoFields = !d.memoFields.empty();
    d.memoPath.clear();
    if (d.hasMemoFields) {
        // FoxPro memos; dBASE tables without an FPT may have a DBT. The FPT
        // spelt as the table is opened at once; only when it is not there
        // is the folder searched.
        const int timeout = EngineSettings().lockTimeoutMs;
        std::string mp = MemoPathFor(path, false);
        Status ms = d.memo.Open(mp, !mode.readOnly, !mode.exclusive, timeout);
        if (ms == Status::NotFound) {
            bool dbt = false;
            mp = ExistingMemoPath(path, dbt);
            MemoFile::Format format = MemoFile::Format::Fpt;
            if (dbt) {
                uint8_t v = d.header.version;
                format = v == 0x8B || v == 0x8E || v == 0xCB ? MemoFile::Format::Dbt4
                                                             : MemoFile::Format::Dbt3;
            }
            if (!mp.empty()) ms = d.memo.Open(mp, !mode.readOnly, !mode.exclusive, timeout, format);
        }
        if (ms == Status::Ok) d.memoPath = mp;
    }
    // A record a commit left half written goes back whole before anything
    // is counted or read (the memo file open: a dead writer's is synced).
    bool replayed = false;
    if (Status r = mode.readOnly ? Status::Ok : d.RecoverJournal(&replayed); r != Status::Ok)
        return fail(r);
    if (replayed) lockedSize = d.dbf.Size(); // the replay may have changed the length

    d.blank.assign(d.header.recordLength, ' ');
    d.pending = nullptr;
    d.rec = d.blank;
    d.orig = d.blank;
    d.memoFree.clear();
    d.memoFreeAfterSync.clear();
    // The records that are whole: a count that disagrees with the file length
    // (a writer killed between the record and the header) gives way to it.
    uint32_t whole = d.RecordsIn(lockedSize);
    d.count = d.diskCount = whole;
    if (whole != d.header.count && mode.exclusive && !mode.readOnly) {
        d.WriteHeaderCount(whole);
        unsigned char eofMark = dbf::kEofMark;
        d.dbf.Truncate(d.RecordPos(whole + 1));
        d.dbf.WriteAt(d.RecordPos(whole + 1), &eofMark, 1);
    }
    d.open = true;
    d.Remap();
    d.editing = d.dirty = d.appendPending = d.autoLocked = false;
    d.filter = Expression();
    d.filterText.clear();
    // GoTop without counting again: the file was counted just above.
    d.found = false;
    d.StandOnEnd(false);
    return Status::Ok;
}

Status Table::Close() {
    Impl& d = *d_;
    if (!d.open) return Status::Ok;
    if (d.held > 0) {
        d.held = 1;
        if (Release() != Status::Ok && d.held > 0) d.EndHold();
    }
    Status s = Commit();
    Status f = d.FlushAll();
    if (f == Status::Ok && !d.mode.readOnly && !d.SyncFiles()) f = Status::IoError;
    if (s == Status::Ok) s = f;
    d.journal.DropRun(); // not synced: the next open takes the run back
    UnlockAll();
    // An empty journal is left to nobody (a live writer makes it again).
    if (!d.mode.readOnly) d.journal.RemoveIfEmpty();
    if (d.openLocked) d.dbf.Unlock(dbf::kOpenLockOffset, 1);
    d.openLocked = false;
    d.dbf.Close();
    d.memo.Close();
    d.open = false;
    // An edit a failed commit left goes with the table: an edit exists only
    // on an open table (Commit and BeginEdit answer on that).
    d.dirty = d.editing = d.appendPending = d.origInMap = d.memoLost = false;
    d.editRefused = d.leftRefused = Status::Ok;
    d.syncLost = false; // the next open starts from what the disk holds
    d.fields.clear();
    d.memoFields.clear();
    d.appendBuf.clear();
    d.fieldHints = {};
    d.byName.clear();
    d.layoutId = Impl::NextLayoutId();
    d.Unmap();
    d.view.Unmap();
    d.viewable = -1;
    d.readsByCall = 0;
    d.filter = Expression();
    d.filterText.clear();
    d.recno = 0;
    d.bof = d.eof = true;
    return Done(s) ? Status::Ok : s;
}

bool Table::IsOpen() const {
    return d_->open;
}
const std::string& Table::Path() const {
    return d_->path;
}
const std::string& Table::MemoPath() const {
    return d_->memoPath;
}
OpenMode Table::Mode() const {
    return d_->mode;
}

static Status CopyBytes(File& from, const std::string& to) {
    File out;
    if (out.Open(to, true, true, true) != 0) return Status::IoError;
    std::vector<char> buf(1 << 20);
    uint64_t pos = 0;
    for (;;) {
        int64_t n = from.ReadSome(pos, buf.data(), buf.size());
        if (n < 0) return Status::IoError;
        if (n == 0) break;
        if (!out.WriteAt(pos, buf.data(), static_cast<size_t>(n))) return Status::IoError;
        pos += static_cast<uint64_t>(n);
    }
    return Status::Ok;
}

Status Table::CopyFile(const std::string& path) {
    Impl& d = *d_;
    if (!d.open) return Status::NotOpen;
    Status s = Impl::LeaveRecord(*this, d);
    if (!Done(s)) return s;
    s = d.FlushAll();
    if (s != Status::Ok) return s;
    if (path == d.path) return Status::BadArgument;
    s = CopyBytes(d.dbf, path);
    if (s == Status::Ok && d.memo.IsOpen())
        s = CopyBytes(
            d.memo.file(),
            MemoPathFor(path, false, d.memo.format() == MemoFile::Format::Fpt ? ".FPT" : ".DBT"));
    return s;
}

// ---------------------------------------------------------------- structure

int Table::FieldCount() const {
    return static_cast<int>(d_->fields.size());
}

const FieldInfo& Table::Field(int index) const {
    if (index < 0 || index >= FieldCount()) return NoField();
    return d_->fields[static_cast<size_t>(index)];
}

std::span<const FieldInfo> Table::Fields() const {
    return d_->fields;
}

uint64_t Table::LayoutId() const {
    return d_->layoutId;
}

int Table::FieldIndex(std::string_view name) const {
    // Callers name fields by the same few texts over and over: the field
    // found last for the same text at the same address is taken at once
    // (the address spread over the slots by a multiplicative hash, since
    // literals lie a few bytes apart); the hints go when the table closes.
    const std::vector<FieldInfo>& fields = d_->fields;
    const uint64_t at = reinterpret_cast<uintptr_t>(name.data());
    auto& slot = d_->fieldHints[size_t((at * 0x9E3779B97F4A7C15ull) >> 57) % d_->fieldHints.size()];
    if (!name.empty() && slot.text == name.data() && slot.size == name.size() &&
        slot.field < fields.size() && std::memcmp(slot.copy.data(), name.data(), name.size()) == 0)
        return static_cast<int>(slot.field);
    const std::string_view given = name;
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    while (!name.empty() && name.front() == ' ')
        name.remove_prefix(1);
    const int i = d_->FindName(name);
    if (i >= 0 && given.size() <= slot.copy.size()) {
        slot = {given.data(), given.size(), size_t(i), {}};
        std::memcpy(slot.copy.data(), given.data(), given.size());
    }
    return i;
}

uint16_t Table::RecordLength() const {
    return d_->header.recordLength;
}
uint16_t Table::HeaderLength() const {
    return d_->header.headerLength;
}
uint8_t Table::Version() const {
    return d_->header.version;
}
uint8_t Table::CodePage() const {
    return d_->header.codePage;
}
uint8_t Table::TableFlags() const {
    return d_->header.flags;
}
bool Table::HasMemo() const {
    return d_->hasMemoFields;
}

Status Table::SetTableFlags(uint8_t flags) {
    Impl& d = *d_;
    if (!d.open) return Status::NotOpen;
    if (d.mode.readOnly) return Status::ReadOnly;
    if (d.syncLost) return Status::IoError; // writes no more: FailedFile names the file
    unsigned char b = flags;
    d.headerOwed = true;
    if (!d.dbf.WriteAt(28, &b, 1)) return Status::IoError;
    d.header.flags = flags;
    return Status::Ok;
}

// ---------------------------------------------------------------- counts and position

uint32_t Table::PhysicalCount() {
    d_->RefreshCount();
    return d_->count;
}

uint32_t Table::Count(unsigned threads) {
    Impl& d = *d_;
    if (!d.open) return 0;
    d.RefreshCount();
    const bool deleted = EngineSettings().deleted;
    if (!deleted && !d.filter.Valid()) return d.count;
    // No filter, nothing changed since the last count (a private table, no
    // edit): the same answer.
    Impl::Counted now{d.seenChanges, d.layoutId, d.count, deleted, 0};
    const bool keep = d.Solo() && !d.dirty && !d.filter.Valid();
    if (keep && d.counted.changes == now.changes && d.counted.layout == now.layout &&
        d.counted.count == now.count && d.counted.deleted == now.deleted)
        return d.counted.visible;
    // Independent of the current record: nobody else writing the file, the
    // records are checked where they lie in its mapping (no copy); else, or
    // past what is mapped, the file is scanned in large reads.
    if (d.Solo() && !d.FlushAppends()) return 0;
    uint32_t visible = 0;
    uint32_t r = 1;
    if (d.Solo() && !d.filter.Valid()) {
        // Only the deletion flags: a large table in slices over the threads
        // (the first touch of each page of a fresh mapping is what costs).
        const uint32_t mapped = d.MappedRecords();
        const char* edited = d.dirty ? d.Rec().data() : nullptr;
        const size_t slices = std::clamp<size_t>(uint64_t(mapped) * d.RecLen() / kCountSliceBytes,
                                                 1, std::max(threads, 1u));
        std::vector<uint32_t> found(slices, 0);
        ForSlices(mapped, slices, [&](size_t s, size_t lo, size_t hi) {
            if (hi > lo) found[s] = d.UndeletedMapped(uint32_t(lo + 1), uint32_t(hi), edited);
        });
        for (uint32_t n : found)
            visible += n;
        r = mapped + 1;
    } else if (d.Solo())
        for (const char* image; r <= d.diskCount && (image = d.Mapped(r)) != nullptr; ++r) {
            if (r == d.recno && d.dirty) image = d.Rec().data();
            if (d.VisibleImage(image, r)) ++visible;
        }
    size_t len = d.RecLen();
    uint32_t per = static_cast<uint32_t>(std::max<size_t>(1, kReadChunkBytes / len));
    std::vector<char> buf;
    for (; r <= d.diskCount; r += per) {
        if (buf.empty()) buf.resize(size_t(per) * len);
        uint32_t n = std::min(per, d.diskCount - r + 1);
        int64_t got = d.dbf.ReadSome(d.RecordPos(r), buf.data(), size_t(n) * len);
        if (got < 0) break;
        uint32_t whole = static_cast<uint32_t>(uint64_t(got) / len);
        for (uint32_t i = 0; i < whole; ++i) {
            const char* image = buf.data() + size_t(i) * len;
            // The record being edited counts as it stands in the buffer.
            if (r + i == d.recno && d.dirty) image = d.Rec().data();
            if (d.VisibleImage(image, r + i)) ++visible;
        }
        if (whole < n) break;
    }
    now.visible = visible;
    d.counted = keep && r > d.diskCount ? now : Impl::Counted{};
    return visible;
}

uint32_t Table::RecNo() const {
    return d_->recno;
}
bool Table::Bof() const {
    return d_->bof;
}
bool Table::Eof() const {
    return d_->eof;
}
bool Table::Found() const {
    return d_->found;
}
void Table::SetFound(bool found) {
    d_->found = found;
}
void Table::SetBof(bool bof) {
    d_->bof = bof;
}
void Table::SetEof(bool eof) {
    d_->eof = eof;
}

// ---------------------------------------------------------------- navigation

Status Table::Go(uint32_t recno) {
    Impl& d = *d_;
    if (!d.open) return Status::NotOpen;
    Status s = Impl::LeaveForMove(*this, d);
    if (!Done(s)) return s;
    if (recno > d.count) d.RefreshCount();
    d.bof = false;
    d.found = false;
    if (!d.Load(recno)) {
        d.eof = true;
        return Status::NoRecord;
    }
    d.eof = false;
    return Status::Ok;
}

Status Table::GoPhantom() {
    Impl& d = *d_;
    if (!d.open) return Status::NotOpen;
    Status s = Impl::LeaveForMove(*this, d);
    if (!Done(s)) return s;
    d.RefreshCount();
    d.LoadPhantom();
    d.eof = true;
    return Status::Ok;
}

Status Table::GoTop() {
    Impl& d = *d_;
    if (!d.open) return Status::NotOpen;
    Status s = Impl::LeaveForMove(*this, d);
    if (!Done(s)) return s;
    d.RefreshCount();
    d.found = false;
    d.StandOnEnd(false);
    return Status::Ok;
}

Status Table::GoBottom() {
    Impl& d = *d_;
    if (!d.open) return Status::NotOpen;
    Status s = Impl::LeaveForMove(*this, d);
    if (!Done(s)) return s;
    d.RefreshCount();
    d.found = false;
    d.StandOnEnd(true);
    return Status::Ok;
}

Status Table::Skip(int64_t n) {
    Impl& d = *d_;
    if (!d.open) return Status::NotOpen;
    Status s = Impl::LeaveForMove(*this, d);
    if (!Done(s)) return s;
    d.found = false;
    if (n == 0) {
        if (d.recno >= 1 && d.recno <= d.count) d.Load(d.recno);
        return Status::Ok;
    }
    Impl::Scan scan(d);
    if (n > 0) {
        d.bof = false;
        while (n-- > 0) {
            if (d.eof) return Status::Ok;
            uint32_t r = d.recno;
            for (;;) {
                ++r;
                if (r > d.count) d.RefreshCount();
                if (r > d.count) {
                    d.LoadPhantom();
                    d.eof = true;
                    return Status::Ok;
                }
                if (scan.Hidden(r, false)) continue;
                if (d.Load(r) && d.Visible()) break;
            }
        }
        return Status::Ok;
    }
    while (n++ < 0) {
        uint32_t r = d.eof ? d.count + 1 : d.recno;
        bool moved = false;
        while (r > 1) {
            --r;
            if (scan.Hidden(r, true)) continue;
            if (d.Load(r) && d.Visible()) {
                moved = true;
                break;
            }
        }
        if (!moved) {
            if (Status top = GoTop(); !Done(top)) return top;
            d.bof = true;
            return Status::Ok;
        }
        d.eof = false;
        d.bof = false;
    }
    return Status::Ok;
}

bool Table::IsVisible() {
    return d_->open && d_->Visible();
}

// ---------------------------------------------------------------- scans

void Table::BeginScan() {
    Impl& d = *d_;
    if (d.scanning++ > 0) return;
    d.aheadCount = 0;
    d.aheadNext = kFirstAhead;
}

void Table::EndScan() {
    Impl& d = *d_;
    if (d.scanning > 0 && --d.scanning == 0) d.aheadCount = 0;
}

bool Table::VisibleAhead(uint32_t r, bool back) {
    return d_->open && d_->Ahead(r, back);
}

// ---------------------------------------------------------------- filter

Status Table::SetFilter(std::string_view expression) {
    Impl& d = *d_;
    if (!d.open) return Status::NotOpen;
    std::string_view t = expression;
    while (!t.empty() && t.front() == ' ')
        t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ')
        t.remove_suffix(1);
    if (t.empty()) {
        ClearFilter();
        return Status::Ok;
    }
    Expression e;
    Status s = e.Compile(t, d.fields);
    if (s != Status::Ok) return s;
    if (e.Type() != ValueType::Logical) return Status::TypeMismatch;
    d.filter = std::move(e);
    d.filterText.assign(t);
    return Status::Ok;
}

void Table::ClearFilter() {
    d_->filter = Expression();
    d_->filterText.clear();
}

const std::string& Table::FilterText() const {
    return d_->filterText;
}

// ---------------------------------------------------------------- reading

const char* Table::Record() const {
    return d_->Image();
}
bool Table::Deleted() const {
    return !d_->rec.empty() && d_->Image()[0] == '*';
}

std::string_view Table::Raw(int field) const {
    return d_->FieldBytes(field);
}

std::string Table::GetString(int field) const {
    return std::string(d_->FieldBytes(field));
}

std::string Table::GetTrimmed(int field) const {
    std::string_view v = d_->FieldBytes(field);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\0'))
        v.remove_suffix(1);
    return std::string(v);
}

namespace {

// A D or T field's date from its bytes `p` in a record image.
Date DateIn(const FieldInfo& f, const char* p) {
    if (f.type == 'T') return f.width >= 8 ? std::max<int32_t>(0, GetLE32s(p)) : 0;
    return DateFromDToS(std::string_view(p, f.width));
}

// An L field's value from its bytes.
bool LogicalIn(std::string_view v) {
    if (v.empty()) return false;
    const char c = v[0];
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

} // namespace

double Table::GetDouble(int field) const {
    return GetDoubleIn(d_->Image(), field);
}

double Table::GetDoubleIn(const char* record, int field) const {
    const Impl& d = *d_;
    if (size_t(field) >= d.fields.size()) return 0;
    const FieldInfo& f = d.fields[size_t(field)];
    const char* p = record + f.offset;
    // Most reads are of N fields: straight to the text.
    if (f.type == 'N') [[likely]]
        return dbf::ParseNumber(std::string_view(p, f.width));
    switch (f.type) {
    case 'I':
        return f.width >= 4 ? GetLE32s(p) : 0;
    case 'B':
        if (f.width >= 8) {
            double v;
            std::memcpy(&v, p, 8);
            return std::isfinite(v) ? v : 0;
        }
        return 0;
    case 'Y':
        if (f.width >= 8) {
            int64_t v;
            std::memcpy(&v, p, 8);
            return static_cast<double>(v) / 10000.0;
        }
        return 0;
    case 'D':
    case 'T':
        return DateIn(f, p);
    case 'L':
        return LogicalIn(std::string_view(p, f.width)) ? 1 : 0;
    default:
        return dbf::ParseNumber(std::string_view(p, f.width));
    }
}

int64_t Table::GetInteger(int field) const {
    if (field < 0 || field >= FieldCount()) return 0;
    const FieldInfo& f = d_->fields[static_cast<size_t>(field)];
    if (f.type == 'I') return f.width >= 4 ? GetLE32s(d_->Image() + f.offset) : 0;
    double v = GetDouble(field);
    if (!(v > -9.2e18 && v < 9.2e18)) return 0;
    return static_cast<int64_t>(v);
}

Date Table::GetDate(int field) const {
    if (field < 0 || field >= FieldCount()) return 0;
    const FieldInfo& f = d_->fields[static_cast<size_t>(field)];
    return DateIn(f, d_->Image() + f.offset);
}

bool Table::GetLogical(int field) const {
    return LogicalIn(d_->FieldBytes(field));
}

std::string_view Table::Raw(std::string_view name) const {
    return Raw(FieldIndex(name));
}
std::string Table::GetString(std::string_view name) const {
    return GetString(FieldIndex(name));
}
int64_t Table::GetInteger(std::string_view name) const {
    return GetInteger(FieldIndex(name));
}
double Table::GetDouble(std::string_view name) const {
    return GetDouble(FieldIndex(name));
}
Date Table::GetDate(std::string_view name) const {
    return GetDate(FieldIndex(name));
}
bool Table::GetLogical(std::string_view name) const {
    return GetLogical(FieldIndex(name));
}

// ---------------------------------------------------------------- memos

uint32_t Table::MemoBlock(int field) const {
    if (field < 0 || field >= FieldCount()) return 0;
    const FieldInfo& f = d_->fields[static_cast<size_t>(field)];
    if (!dbf::IsMemoType(f.type)) return 0;
    return MemoPointer(f, d_->Image());
}

uint32_t Table::MemoBlockIn(const char* record, int field) const {
    if (field < 0 || field >= FieldCount()) return 0;
    const FieldInfo& f = d_->fields[static_cast<size_t>(field)];
    return dbf::IsMemoType(f.type) ? MemoPointer(f, record) : 0;
}

Status Table::ReadMemoBlock(uint32_t block, std::string& out) const {
    if (block == 0) {
        out.clear();
        return Status::Ok;
    }
    if (!d_->open || !d_->memo.IsOpen()) return Status::DamagedMemo;
    return d_->memo.Read(block, out);
}

Status Table::ReadMemo(int field, std::string& out) {
    Impl& d = *d_;
    if (!d.open) return Status::NotOpen;
    if (field < 0 || field >= FieldCount()) return Status::NoSuchField;
    if (!dbf::IsMemoType(d.fields[static_cast<size_t>(field)].type)) return Status::WrongType;
    uint32_t block = MemoBlock(field);
    if (block == 0) {
        out.clear();
        return Status::Ok;
    }
    if (!d.memo.IsOpen()) return Status::DamagedMemo;
    return d.memo.Read(block, out);
}

Status Table::ReadMemo(std::string_view name, std::string& out) {
    return ReadMemo(FieldIndex(name), out);
}

Status Table::WriteMemo(int field, std::string_view text) {
    Impl& d = *d_;
    if (!d.open) return Status::NotOpen;
    if (field < 0 || field >= FieldCount()) return Status::NoSuchField;
    const FieldInfo& f = d.fields[static_cast<size_t>(field)];
    if (!dbf::IsMemoType(f.type)) return Status::WrongType;
    Status s = Impl::BeginPut(d);
    if (s != Status::Ok) return s;
    // An edit begun before a sync failed: no memo byte is written, and the
    // commit answers the refusal (FailedFile names the file).
    if (d.syncLost) [[unlikely]] {
        if (d.editRefused == Status::Ok) d.editRefused = Status::IoError;
        return Status::IoError;
    }
    if (!d.appendPending && d.MemoMoveRefused(d.recno)) return Status::ReadOnly;
    if (!d.memo.IsOpen()) {
        Discard();
        d.memoLost = true;
        d.failedFile = d.memoPath;
        return Status::IoError;
    }
    // Never into the blocks of the committed record: a kill or Discard()
    // before the commit leaves its memo as it was. Blocks this edit wrote
    // before, or blocks nothing points to any more, may take the text.
    uint32_t current = MemoBlock(field);
    uint32_t committed = d.appendPending ? 0 : MemoPointer(f, d.Orig());
    uint32_t reuse = current != committed && current != 0xFFFFFFFFu ? current : 0;
    if (reuse == 0) {
        reuse = d.TakeFreeMemo(text.size());
        // The round of syncs that frees blocks failed: the handle writes no
        // more, this memo included (FailedFile names the file).
        if (d.syncLost) [[unlikely]] {
            if (d.editRefused == Status::Ok) d.editRefused = Status::IoError;
            return Status::IoError;
        }
    }
    uint32_t block = 0;
    s = d.memo.Write(reuse, text, block);
    if (s == Status::Ok) {
        if (reuse != 0 && block != reuse) d.FreeMemo(reuse);
        if (!PutMemoPointer(f, d.Rec().data(), block)) s = Status::IoError;
    }
    if (s != Status::Ok) {
        // The record keeps nothing of this edit: a commit after it must not
        // store the edit's fields beside the memo it had before.
        Discard();
        d.memoLost = true;
        d.failedFile = d.memoPath;
        return s;
    }
    d.dirty = true;
    return Status::Ok;
}

Status Table::WriteMemo(std::string_view name, std::string_view text) {
    return WriteMemo(FieldIndex(name), text);
}

// ---------------------------------------------------------------- writing

Status Table::PutRaw(int field, std::string_view bytes) {
    return Impl::PutBytes(*d_, field, bytes);
}

Status Table::PutDouble(int field, double value) {
    Impl& d = *d_;
    // Most puts go to an N or F field of a record being edited already.
    if (d.editing && size_t(field) < d.fields.size()) {
        const FieldInfo& f = d.fields[size_t(field)];
        if (f.type == 'N' || f.type == 'F') {
            d.dirty = true;
            return Impl::CountOverflow(d, dbf::PutFieldNumber(f, d.Rec().data(), value));
        }
    }
    Status s;
    const FieldInfo* f = Impl::WritableField(*d_, field, s);
    if (!f) return s;
    char* p = d_->Rec().data() + f->offset;
    d_->dirty = true;
    switch (f->type) {
    case 'N':
    case 'F':
        return Impl::CountOverflow(d, dbf::PutFieldNumber(*f, d_->Rec().data(), value));
    case 'I': {
        if (f->width < 4) return Status::WrongType;
        double r = std::round(value);
        if (!(r >= -2147483648.0 && r <= 2147483647.0))
            return Impl::CountOverflow(d, Status::Overflow);
        int32_t v = static_cast<int32_t>(r);
        std::memcpy(p, &v, 4);
        return Status::Ok;
    }
    case 'B':
        if (f->width < 8) return Status::WrongType;
        std::memcpy(p, &value, 8);
        return Status::Ok;
    case 'Y': {
        if (f->width < 8) return Status::WrongType;
        double r = std::round(value * 10000.0);
        if (!(r > -9.2e18 && r < 9.2e18)) return Impl::CountOverflow(d, Status::Overflow);
        int64_t v = static_cast<int64_t>(r);
        std::memcpy(p, &v, 8);
        return Status::Ok;
    }
    default:
        return Status::WrongType;
    }
}

uint64_t Table::NumberOverflows() const {
    return d_->numberOverflows;
}

Status Table::PutInteger(int field, int64_t value) {
    if (field >= 0 && field < FieldCount()) {
        char t = d_->fields[static_cast<size_t>(field)].type;
        if (t == 'N' || t == 'F') {
            Status s;
            const FieldInfo* f = Impl::WritableField(*d_, field, s);
            if (!f) return s;
            d_->dirty = true;
            char text[256];
            if (f->width > sizeof text || !dbf::FormatInteger(value, f->width, f->decimals, text))
                return Impl::CountOverflow(*d_, Status::Overflow);
            std::memcpy(d_->Rec().data() + f->offset, text, f->width);
            return Status::Ok;
        }
    }
    return PutDouble(field, static_cast<double>(value));
}

Status Table::PutDate(int field, Date value) {
    Status s;
    const FieldInfo* f = Impl::WritableField(*d_, field, s);
    if (!f) return s;
    char* p = d_->Rec().data() + f->offset;
    if (f->type == 'D' && f->width >= 8) {
        DToS(value, p);
    } else if (f->type == 'T' && f->width >= 8) {
        int32_t v[2] = {value, 0};
        std::memcpy(p, v, 8);
    } else {
        return Status::WrongType;
    }
    d_->dirty = true;
    return Status::Ok;
}

Status Table::PutLogical(int field, bool value) {
    Status s;
    const FieldInfo* f = Impl::WritableField(*d_, field, s);
    if (!f) return s;
    if (f->type != 'L') return Status::WrongType;
    d_->Rec()[f->offset] = value ? 'T' : 'F';
    d_->dirty = true;
    return Status::Ok;
}

Status Table::PutString(int field, std::string_view text) {
    if (field < 0 || field >= FieldCount()) return d_->open ? Status::NoSuchField : Status::NotOpen;
    const FieldInfo& f = d_->fields[static_cast<size_t>(field)];
    switch (f.type) {
    case 'C': {
        Status s = Impl::BeginPut(*d_);
        if (s != Status::Ok) return s;
        d_->dirty = true;
        return dbf::PutFieldText(f, d_->Rec().data(), text);
    }
    case 'N':
    case 'F':
    case 'I':
    case 'B':
    case 'Y':
        return PutDouble(field, dbf::ParseNumber(text));
    case 'D':
    case 'T': {
        std::string_view t = text;
        while (!t.empty() && t.front() == ' ')
            t.remove_prefix(1);
        Date v = DateFromDToS(t);
        if (v == 0 && !t.empty() && t.find_first_not_of(' ') != std::string_view::npos)
            return Status::BadArgument;
        return PutDate(field, v);
    }
    case 'L': {
        std::string_view t = text;
        while (!t.empty() && (t.front() == ' ' || t.front() == '.'))
            t.remove_prefix(1);
        char c = t.empty() ? 'F' : t[0];
        return PutLogical(field, c == 'T' || c == 't' || c == 'Y' || c == 'y');
    }
    case 'M':
    case 'G':
    case 'P':
        return WriteMemo(field, text);
    default:
        return PutRaw(field, text);
    }
}

Status Table::PutString(std::string_view name, std::string_view text) {
    return PutString(FieldIndex(name), text);
}
Status Table::PutDouble(std::string_view name, double value) {
    return PutDouble(FieldIndex(name), value);
}
Status Table::PutInteger(std::string_view name, int64_t value) {
    return PutInteger(FieldIndex(name), value);
}
Status Table::PutDate(std::string_view name, Date value) {
    return PutDate(FieldIndex(name), value);
}
Status Table::PutLogical(std::string_view name, bool value) {
    return PutLogical(FieldIndex(name), value);
}

Status Table::PutRecord(const char* record) {
    Status s = Impl::BeginPut(*d_);
    if (s != Status::Ok) return s;
    // Replaced whole: a record still in the mapping is not copied out first
    // (`record` may be the current one, Record()).
    d_->pending = nullptr;
    std::memmove(d_->rec.data(), record, d_->RecLen());
    d_->dirty = true;
    return Status::Ok;
}

Status Table::Delete() {
    Status s = Impl::BeginEdit(*d_);
    if (s != Status::Ok) return s;
    d_->Rec()[0] = '*';
    d_->dirty = true;
    return Impl::KeepRefusal(*d_, Commit());
}

Status Table::Recall() {
    Status s = Impl::BeginEdit(*d_);
    if (s != Status::Ok) return s;
    d_->Rec()[0] = ' ';
    d_->dirty = true;
    return Impl::KeepRefusal(*d_, Commit());
}

bool Table::Dirty() const {
    return d_->dirty;
}

Status Table::Commit() {
    Impl& d = *d_;
    if (d.editRefused != Status::Ok) [[unlikely]] {
        // A put was refused: nothing of the edit is written.
        const Status refused = std::exchange(d.editRefused, Status::Ok);
        Discard();
        return refused;
    }
    // Most calls (every move commits first) find nothing to write; an edit
    // exists only on an open table, so this answers as the checks in order would.
    if (!d.editing && !d.dirty) [[likely]] {
        if (d.leftRefused != Status::Ok) [[unlikely]]
            return std::exchange(d.leftRefused, Status::Ok);
        if (d.memoLost) [[unlikely]] {
            d.memoLost = false;
            return Status::IoError; // the edit a failed memo write dropped
        }
        return d.open ? Status::Ok : Status::NotOpen;
    }
    return Impl::CommitEdit(*this, d);
}

void Table::Discard() {
    Impl& d = *d_;
    d.memoLost = false;
    d.editRefused = Status::Ok;
    if (!d.editing && !d.dirty) return;
    if (d.appendPending && d.recno == d.count && d.recno > d.diskCount) {
        // A private table's new record the file never held (its commit
        // refused, or not made): dropped whole, so that a refused append
        // leaves no row behind. Its indexes never heard of it.
        d.SettleMemos(d.Rec().data(), d.blank.data(), false);
        d.appendBuf.resize(
            std::min(d.appendBuf.size(), size_t(d.recno - d.diskCount - 1) * d.RecLen()));
        d.count--;
        d.SetRec(d.blank.data());
        d.appendPending = d.dirty = d.editing = d.origInMap = false;
        d.recno = d.count + 1;
        d.eof = true;
        return;
    }
    if (d.appendPending) {
        // The record exists already; it stays, blank.
        d.SetRec(d.blank.data());
        // The append wrote the record blank already: a refused write of
        // the blank leaves it so.
        Ignore(Commit());
        return;
    }
    d.SettleMemos(d.Rec().data(), d.Orig(), false); // what this edit wrote
    if (d.origInMap)
        d.pending = d.Orig(); // read in place again, as after a move
    else
        d.SetRec(d.orig.data());
    d.dirty = d.editing = d.origInMap = false;
    d.ReleaseAutoLock();
}

Status Table::Append() {
    Impl& d = *d_;
    if (!d.open) return Status::NotOpen;
    if (d.mode.readOnly) return Status::ReadOnly;
    // A handle whose sync failed writes no more: no byte of a new record,
    // nor the indexes' marks, is written (FailedFile names the file).
    if (d.syncLost) return Status::IoError;
    Status s = Commit();
    if (!Done(s)) return s;
    if (!d.Solo()) {
        int timeout = EngineSettings().lockTimeoutMs;
        if (!d.dbf.Lock(dbf::kHeaderLockOffset, 1, File::LockKind::Write, timeout))
            return Status::LockFailed;
        // Under the header lock: the whole records the file holds now. Every
        // writer puts the record before the header count and journals both
        // first, so the file is never behind once the journal is put in place;
        // a piece of a record left by a writer that died is overwritten.
        uint32_t n = d.FileRecords();
        if (n >= dbf::kMaxRecords) {
            d.dbf.Unlock(dbf::kHeaderLockOffset, 1);
            return Status::IoError;
        }
        uint32_t r = n + 1;
        // The blank record is indexed with its own write: no moment exists
        // where the table holds a record the indexes have not heard of.
        if (d.hook && (!d.hook->BeginChange(*this) || !d.hook->BeforeAppend(*this))) {
            d.hook->EndChange(*this);
            d.dbf.Unlock(dbf::kHeaderLockOffset, 1);
            return d.HookRefused();
        }
        unsigned char counted[8];
        d.CountHeader(r, counted);
        Status w = d.WriteDurably(r, d.blank.data(), nullptr, counted);
        bool ok = w == Status::Ok;
        // A write or sync that failed may have left the record and its
        // count in the file: they go again (the failure answers).
        if (w == Status::IoError) Ignore(d.CutToRecords(n));
        if (ok) d.header.count = d.count = d.diskCount = r;
        bool indexed = !ok || !d.hook || d.hook->AfterWrite(*this, r, d.blank.data(), true);
        if (d.hook && !d.hook->EndChange(*this)) indexed = false;
        if (ok && !indexed) {
            d.failedFile = d.hook->RefusedFile();
            // An index could not take the record: it keeps its mark and is
            // built again from the table before it is read. The record is
            // still the file's last (the header lock is held) and goes again,
            // so that the refused append leaves no row behind.
            ok = false;
            if (d.CutToRecords(n) && d.dbf.Sync()) d.header.count = d.count = d.diskCount = n;
        }
        if (ok && !d.HoldsLock(r)) {
            ok = d.dbf.Lock(dbf::RecordLockOffset(r), 1, File::LockKind::Write, timeout);
            if (ok) {
                d.locks.insert(r);
                d.autoLocked = true;
            }
        }
        d.dbf.Unlock(dbf::kHeaderLockOffset, 1);
        if (!ok) return w == Status::LockFailed ? w : Status::IoError;
        d.recno = r;
        // From here on the new record is edited like any other.
        d.SetRec(d.blank.data());
        d.orig = d.blank;
        d.bof = d.eof = false;
        d.found = false;
        d.editing = d.dirty = true;
        d.appendPending = false;
        return Status::Ok;
    }
    return d.AppendBlank();
}

Status Table::AppendRecord(const char* record) {
    Impl& d = *d_;
    if (d.open && !d.mode.readOnly && d.Solo() && !d.editing && !d.dirty && !d.memoLost &&
        !d.syncLost)
        return Impl::AppendImage(*this, d, record);
    Status s = Append();
    if (s != Status::Ok) return s;
    std::memcpy(d.Rec().data(), record, d.RecLen());
    return Commit();
}

Status Table::BeginAppends() {
    Impl& d = *d_;
    if (!d.open) return Status::NotOpen;
    if (d.syncLost) return Status::IoError;
    return d.BeforeAppendWrite() ? Status::Ok : Status::IoError;
}

Status Table::AppendRecords(const char* records, size_t n) {
    Impl& d = *d_;
    const size_t len = d.RecLen();
    if (n == 0) return Status::Ok;
    if (d.open && !d.mode.readOnly && !d.Shared() && !d.editing && !d.dirty && !d.memoLost &&
        !d.syncLost && n <= size_t(dbf::kMaxRecords - std::min(d.count, dbf::kMaxRecords)) &&
        !d.BatchOverlaps(records, n * len))
        return Impl::AppendImages(*this, d, records, n);
    for (size_t k = 0; k < n; ++k)
        if (Status s = AppendRecord(records + k * len); s != Status::Ok) return s;
    return Status::Ok;
}

// ---------------------------------------------------------------- pack and zap

Status Table::Pack() {
    Impl& d = *d_;
    if (!d.open) return Status::NotOpen;
    if (d.mode.readOnly || !d.mode.exclusive) return Status::ReadOnly;
    // A run to be taken back whole cannot take a pack back: not inside one.
    if (d.journal.Whole()) return Status::InRun;
    if (d.syncLost) return Status::IoError; // writes no more: FailedFile names the file
    Status s = Impl::LeaveRecord(*this, d);
    if (!Done(s)) return s;
    s = d.FlushAll();
    if (s != Status::Ok) return s;
    // A run's journal speaks of this file's records: the run is synced first.
    if (d.journal.Busy() && !d.SyncFiles()) return Status::IoError;

    // The packed table and its live memos are written to temporary files
    // beside the originals, which stay untouched until the commit point (see
    // table.h for the whole sequence and the repair on Open).
    PackFiles pf = PackFilesFor(d.path);
    const std::vector<uint16_t> memoFields = d.memoFields;
    bool rewriteMemo = d.memo.IsOpen() && !memoFields.empty();
    RemoveTemporaries(pf);
    File out;
    MemoFile fresh;
    auto abandon = [&](Status result) {
        out.Close();
        fresh.Close();
        RemoveTemporaries(pf);
        return result;
    };
    // The packed DBF is held like the table from the start: once renamed into
    // place, nobody can open it before this handle takes over.
    if (out.Open(pf.table, true, true, true) != 0 ||
        !out.TryLock(dbf::kOpenLockOffset, 1, File::LockKind::Write))
        return abandon(Status::IoError);
    CopyMode(d.dbf, out);
    if (rewriteMemo) {
        if (MemoFile::Create(pf.memo, static_cast<uint16_t>(d.memo.BlockSize()), d.memo.format()) !=
                Status::Ok ||
            fresh.Open(pf.memo, true, false, 0, d.memo.format()) != Status::Ok)
            return abandon(Status::IoError);
        CopyMode(d.memo.file(), fresh.file());
    }

    const size_t len = d.RecLen();
    std::vector<unsigned char> head(d.header.headerLength);
    if (!d.dbf.ReadAt(0, head.data(), head.size())) return abandon(Status::IoError);
    const uint32_t perRead = static_cast<uint32_t>(std::max<size_t>(1, kReadChunkBytes / len));
    std::vector<char> in(size_t(perRead) * len);
    std::vector<char> buf;
    uint64_t outPos = d.header.headerLength;
    uint32_t kept = 0;
    std::string text;
    for (uint32_t first = 1; first <= d.diskCount; first += perRead) {
        uint32_t n = std::min(perRead, d.diskCount - first + 1);
        if (!d.dbf.ReadAt(d.RecordPos(first), in.data(), size_t(n) * len))
            return abandon(Status::IoError);
        for (uint32_t k = 0; k < n; ++k) {
            const char* image = in.data() + size_t(k) * len;
            if (image[0] == '*') continue;
            size_t at = buf.size();
            buf.insert(buf.end(), image, image + len);
            char* rec = buf.data() + at;
            if (rewriteMemo) {
                for (const uint16_t fi : memoFields) {
                    const FieldInfo& f = d.fields[fi];
                    uint32_t block = MemoPointer(f, rec);
                    uint32_t nb = 0;
                    // A memo that cannot be read is dropped rather than carried along.
                    if (block != 0 && d.memo.Read(block, text) == Status::Ok &&
                        fresh.Write(0, text, nb) != Status::Ok)
                        return abandon(Status::IoError);
                    if (!PutMemoPointer(f, rec, nb)) return abandon(Status::IoError);
                }
            }
            ++kept;
            if (!PackStep(PackStage::Copying)) return abandon(Status::IoError);
        }
        if (buf.size() >= kAppendBufferBytes) {
            if (!out.WriteAt(outPos, buf.data(), buf.size())) return abandon(Status::IoError);
            outPos += buf.size();
            buf.clear();
        }
    }
    buf.push_back(static_cast<char>(dbf::kEofMark));
    if (!out.WriteAt(outPos, buf.data(), buf.size())) return abandon(Status::IoError);
    dbf::Header date;
    StampHeader(head.data(), kept, date);
    if (!out.WriteAt(0, head.data(), head.size()) || !PackStep(PackStage::Written))
        return abandon(Status::IoError);
    if (!out.Sync() || (rewriteMemo && !fresh.file().Sync()) || !PackStep(PackStage::Synced))
        return abandon(Status::IoError);
    MemoFile::Format memoFormat = d.memo.format();
    fresh.Close();

    // Commit point: the marker says both temporary files are whole.
    int marker = ::open(pf.marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (marker < 0) return abandon(Status::IoError);
    ::close(marker);
    if (!SyncFolderOf(d.path)) {
        ::unlink(pf.marker.c_str());
        return abandon(Status::IoError);
    }
    bool placed = false;
    if (!PackStep(PackStage::Marked) || !FinishPack(pf, d.path, d.memoPath, placed)) {
        // Nothing renamed: the originals are whole once the marker is gone.
        if (!placed && ::unlink(pf.marker.c_str()) == 0) {
            SyncFolderOf(d.path);
            return abandon(Status::IoError);
        }
        // Half in place: the next Open finishes it. Nothing more may be
        // written through the old handles meanwhile.
        out.Close();
        Ignore(Close()); // IoError answers; the next Open finishes the pack
        return Status::IoError;
    }

    // The packed files are the table's now.
    d.memoFree.clear();
    d.memoFreeAfterSync.clear();
    d.Unmap();
    d.dbf = std::move(out);
    d.openLocked = true;
    unsigned char fixed[dbf::kHeaderFixed];
    bool reopened = d.dbf.ReadAt(0, fixed, sizeof fixed);
    if (reopened) dbf::ReadHeader(fixed, d.header);
    d.count = d.diskCount = kept;
    ++d.seenChanges;
    d.headerDirty = false;
    d.mappedCount = UINT32_MAX;
    if (rewriteMemo)
        reopened = reopened && d.memo.Open(d.memoPath, true, false, EngineSettings().lockTimeoutMs,
                                           memoFormat) == Status::Ok;
    if (!reopened) {
        Ignore(Close()); // IoError answers; the next Open finishes the pack
        return Status::IoError;
    }
    d.Remap();
    bool hookOk = !d.hook || d.hook->AfterPack(*this);
    if (Status top = GoTop(); !Done(top)) return top;
    return hookOk ? Status::Ok : Status::IoError;
}

Status Table::Zap() {
    Impl& d = *d_;
    if (!d.open) return Status::NotOpen;
    if (d.mode.readOnly || !d.mode.exclusive) return Status::ReadOnly;
    // A run to be taken back whole cannot take a zap back: not inside one.
    if (d.journal.Whole()) return Status::InRun;
    if (d.syncLost) return Status::IoError; // writes no more: FailedFile names the file
    Discard();
    d.LeaveBatch();
    d.appendBuf.clear();
    // A run's journal speaks of the records about to go: the run is synced first.
    if (d.journal.Busy() && !d.SyncFiles()) return Status::IoError;
    d.Unmap();
    d.mappedCount = UINT32_MAX;
    unsigned char eofMark = dbf::kEofMark;
    if (d.mode.scratch) {
        if (!d.WriteHeaderCount(0) || !d.dbf.Truncate(d.header.headerLength) ||
            !d.dbf.WriteAt(d.header.headerLength, &eofMark, 1))
            return Status::IoError;
    } else {
        // The empty table is written aside, synced and renamed over the
        // table, the folder synced, before the memo file is cut: a power
        // cut leaves the old table with its memos, or the empty one (a file
        // cut in place may keep its length with its pages gone).
        PackFiles pf = PackFilesFor(d.path);
        RemoveTemporaries(pf);
        File out;
        std::vector<unsigned char> head(d.header.headerLength);
        bool ok = out.Open(pf.table, true, true, true) == 0 &&
                  out.TryLock(dbf::kOpenLockOffset, 1, File::LockKind::Write) &&
                  d.dbf.ReadAt(0, head.data(), head.size());
        if (ok) {
            CopyMode(d.dbf, out);
            dbf::Header date;
            StampHeader(head.data(), 0, date);
            head.push_back(eofMark);
            ok = out.WriteAt(0, head.data(), head.size()) && out.Sync();
        }
        if (!ok) {
            out.Close();
            RemoveTemporaries(pf);
            d.failedFile = d.path;
            return Status::IoError;
        }
        WriteStep(-1, StepKind::Path);
        if (::rename(pf.table.c_str(), d.path.c_str()) != 0) {
            out.Close();
            RemoveTemporaries(pf);
            d.failedFile = d.path;
            return Status::IoError;
        }
        // In place: the table is this file now, whatever the folder's sync
        // says. Synced under its own name too, then named for good.
        d.dbf = std::move(out);
        d.openLocked = true;
        unsigned char fixed[dbf::kHeaderFixed];
        if (d.dbf.ReadAt(0, fixed, sizeof fixed)) dbf::ReadHeader(fixed, d.header);
        if (!d.dbf.SyncAll() || !SyncFolderOf(d.path)) {
            d.SyncFailed(d.path);
            return Status::IoError;
        }
    }
    d.count = d.diskCount = 0;
    ++d.seenChanges;
    d.headerDirty = false;
    d.memoFree.clear();
    d.memoFreeAfterSync.clear();
    if (d.memo.IsOpen() && d.memo.Zap() != Status::Ok) return Status::IoError;
    bool hookOk = !d.hook || d.hook->AfterZap(*this);
    Ignore(GoTop()); // an empty table: nothing to stand on or commit
    return hookOk ? Status::Ok : Status::IoError;
}

Status Table::Flush() {
    if (!d_->open) return Status::NotOpen;
    Status s = Impl::LeaveRecord(*this, *d_);
    if (!Done(s)) return s;
    s = d_->FlushAll();
    // A write-out that was refused is final, as in SyncEach: the appends it
    // dropped are lost, the handle writes no more (SyncLost), and a run to
    // be taken back whole is never written out now (the next open takes it
    // back).
    if (s == Status::IoError) d_->SyncFailed(d_->failedFile.empty() ? d_->path : d_->failedFile);
    if (s != Status::Ok || d_->mode.readOnly) return s;
    // A run to be taken back whole is synced by its end only: a sync here
    // would end it, and the rest of it could no longer be taken back.
    if (d_->journal.Whole()) return d_->journal.Failed() || d_->syncLost ? Status::IoError : s;
    return d_->SyncFiles() ? s : Status::IoError;
}

Status Table::SyncWritten() {
    Impl& d = *d_;
    if (!d.open) return Status::NotOpen;
    if (d.mode.readOnly) return Status::Ok;
    if (d.syncLost) return Status::IoError; // writes no more: FailedFile names the file
    if (Status s = d.RecoverJournal(); s != Status::Ok) return s;
    return d.SyncFiles(true) ? Status::Ok : Status::IoError;
}

bool Table::ReadRecordAt(uint32_t recno, char* out) {
    Impl& d = *d_;
    if (!d.open || recno < 1 || recno > d.count) return false;
    return d.ReadRecord(recno, out);
}

void Table::PrepareReaders() {
    Impl& d = *d_;
    if (d.open && d.Solo() && d.diskCount > 0) d.Mapped(d.diskCount);
}

const char* Table::MappedRecordAt(uint32_t recno) const {
    const Impl& d = *d_;
    if (!d.open || !d.Solo() || recno < 1 || recno > d.diskCount || recno > d.count) return nullptr;
    const uint64_t pos = d.RecordPos(recno);
    return pos + d.RecLen() <= d.map.size() ? d.map.data() + pos : nullptr;
}

// ---------------------------------------------------------------- locks

Status Table::Lock(uint32_t recno) {
    Impl& d = *d_;
    if (!d.open) return Status::NotOpen;
    if (!d.Shared() || d.HoldsLock(recno)) return Status::Ok;
    if (recno < 1 || recno > dbf::kMaxRecords) return Status::NoRecord;
    if (!d.dbf.Lock(dbf::RecordLockOffset(recno), 1, File::LockKind::Write,
                    EngineSettings().lockTimeoutMs))
        return Status::LockFailed;
    d.locks.insert(recno);
    return Status::Ok;
}

Status Table::Unlock(uint32_t recno) {
    Impl& d = *d_;
    if (!d.open) return Status::NotOpen;
    if (d.editing && recno == d.recno) {
        Status s = Impl::LeaveRecord(*this, d);
        if (!Done(s)) return s;
    }
    if (d.locks.erase(recno)) d.dbf.Unlock(dbf::RecordLockOffset(recno), 1);
    return Status::Ok;
}

Status Table::LockFile() {
    Impl& d = *d_;
    if (!d.open) return Status::NotOpen;
    if (!d.Shared() || d.fileLocked) return Status::Ok;
    // Our own record locks would not conflict with our own file lock, but
    // fcntl merges the ranges: drop them first and take the whole range.
    for (uint32_t r : d.locks)
        d.dbf.Unlock(dbf::RecordLockOffset(r), 1);
    if (!d.dbf.Lock(dbf::kFileLockOffset, dbf::kFileLockLength, File::LockKind::Write,
                    EngineSettings().lockTimeoutMs)) {
        for (uint32_t r : d.locks)
            d.dbf.Lock(dbf::RecordLockOffset(r), 1, File::LockKind::Write,
                       EngineSettings().lockTimeoutMs);
        return Status::LockFailed;
    }
    d.locks.clear();
    d.fileLocked = true;
    return Status::Ok;
}

void Table::UnlockAll() {
    Impl& d = *d_;
    if (!d.open) return;
    // A refused commit leaves the edit pending: the next Commit or move answers it.
    Ignore(Impl::LeaveRecord(*this, *d_));
    for (uint32_t r : d.locks)
        d.dbf.Unlock(dbf::RecordLockOffset(r), 1);
    d.locks.clear();
    // A hold keeps the file to its end.
    if (d.fileLocked && d.held == 0) {
        d.dbf.Unlock(dbf::kFileLockOffset, dbf::kFileLockLength);
        d.fileLocked = false;
    }
    d.autoLocked = false;
}

Status Table::Hold() {
    Impl& d = *d_;
    if (!d.open) return Status::NotOpen;
    if (d.mode.readOnly) return Status::ReadOnly;
    // No run starts that could never be written out.
    if (d.syncLost) return Status::IoError;
    if (d.held > 0) {
        ++d.held;
        return Status::Ok;
    }
    if (d.Shared()) {
        Status s = Impl::LeaveRecord(*this, d);
        if (!Done(s)) return s;
        const bool take = !d.fileLocked;
        if (take && (s = LockFile()) != Status::Ok) return s;
        const int timeout = EngineSettings().lockTimeoutMs;
        bool ok = d.dbf.Lock(dbf::kHeaderLockOffset, 1, File::LockKind::Write, timeout);
        if (ok && d.memo.IsOpen() && d.memo.Hold() != Status::Ok) {
            d.dbf.Unlock(dbf::kHeaderLockOffset, 1);
            ok = false;
        }
        if (!ok) {
            if (take) {
                d.dbf.Unlock(dbf::kFileLockOffset, dbf::kFileLockLength);
                d.fileLocked = false;
            }
            return Status::LockFailed;
        }
        d.holdFileLock = take;
        // The run writes records in place without the journal: what a writer
        // that died left in it goes first.
        if (Status r = d.RecoverJournal(); r != Status::Ok) {
            d.memo.Release();
            d.dbf.Unlock(dbf::kHeaderLockOffset, 1);
            if (take) {
                d.dbf.Unlock(dbf::kFileLockOffset, dbf::kFileLockLength);
                d.fileLocked = false;
            }
            return r;
        }
        d.RefreshCount();
    }
    d.held = 1;
    d.changesAtHold = d.Changes();
    if (d.Shared()) d.Remap();
    return Status::Ok;
}

Status Table::Sync() {
    Table* self = this;
    return SyncEach(std::span<Table* const>(&self, 1));
}

// Once per release, its time is the syncs': cold, so that it takes nothing
// from the inlining of the record code.
[[gnu::cold]] Status Table::SyncEach(std::span<Table* const> tables) {
    // Commits and writes out what is buffered on the caller's thread first.
    // Records stored through a mapping are unmapped before the sync: the
    // sync then finds no page mapped writable to clean one by one (a TLB
    // flush each), and the later stores fault the pages in again anyway.
    Status result = Status::Ok;
    std::vector<Table*> remap;
    // [0]: memo files, [1]: tables; the memo files first, before the records
    // that point into them.
    std::vector<File*> written[2], others[2];
    // Whose each file is, and its name: a failed sync names the file.
    std::vector<std::pair<File*, Impl*>> owner;
    for (Table* t : tables) {
        Impl& d = *t->d_;
        if (!d.open) {
            if (result == Status::Ok) result = Status::NotOpen;
            continue;
        }
        if (d.mode.readOnly) continue;
        // A run to be taken back whole whose files could not be written out
        // is never written out by a later sync (see Journal::Failed), nor is
        // a table one of whose syncs failed (SyncLost).
        if (d.journal.Failed() || d.syncLost) {
            result = Status::IoError;
            continue;
        }
        Status s = Impl::LeaveRecord(*t, d);
        if (Done(s)) {
            s = d.FlushAll();
            // Writing out what is buffered syncs too (the header note of a
            // run's appends, its journal): a failure there is final as well.
            if (s == Status::IoError) d.SyncFailed(d.failedFile.empty() ? d.path : d.failedFile);
        }
        if (s != Status::Ok) {
            if (result == Status::Ok) result = s;
            continue;
        }
        if (d.mapStored) {
            d.Unmap();
            remap.push_back(t);
        }
        const bool runWrote = d.held > 0 && d.Changes() != d.changesAtHold;
        for (int k : {0, 1})
            if (File* f = k == 1 ? &d.dbf : d.memo.IsOpen() ? &d.memo.file() : nullptr) {
                (runWrote && f->WrittenSinceSync() ? written : others)[k].push_back(f);
                owner.emplace_back(f, &d);
            }
    }
    auto failed = [&](File* f) {
        for (auto& [file, d] : owner)
            if (file == f) d->SyncFailed(f == &d->dbf ? d->path : d->memoPath);
        result = Status::IoError;
    };
    // Files a held table's run wrote have its pages to write out: their
    // write-outs are started together, then each is synced in turn. The
    // others (usually nothing to write) after them. Every sync is made on
    // this thread, one after another. Once one fails, the rest wait (a
    // failure the system reports once is never met unseen): the tables are
    // not synced after memo files that failed.
    bool synced = true;
    for (int k : {0, 1}) {
        if (!synced) break;
        File* bad = nullptr;
        SyncTogether(written[k], &bad);
        for (File* f : others[k])
            if (!bad && !f->Sync()) bad = f;
        if (bad) failed(bad);
        synced = !bad;
    }
    for (Table* t : remap)
        t->d_->Remap();
    // Synced: the runs can no longer be taken back (their journals emptied
    // at the same time).
    // An emptying that fails (a cut refused, or its sync) is final, as a
    // failed sync is: every run's journal is put back, a run to be taken
    // back whole is never written out now, and the failure names the journal
    // that failed.
    if (result == Status::Ok) {
        std::vector<File*> runs;
        std::vector<Table*> ran; // whose journal each of `runs` is
        Table* refused = nullptr;
        for (Table* t : tables) {
            const size_t was = runs.size();
            if (t->d_->open && !t->d_->journal.EmptyRun(runs) && !refused) refused = t;
            if (runs.size() > was) ran.push_back(t);
        }
        bool ended = !refused && SyncTogether(runs);
        // Their ends on the disk, the journals are cut.
        for (size_t i = 0; ended && i < runs.size(); ++i)
            if (!runs[i]->Truncate(0)) {
                refused = ran[i];
                ended = false;
            }
        if (!ended) {
            for (Table* t : tables)
                if (t->d_->open && t->d_->journal.Live()) {
                    t->d_->SyncFailed((refused ? refused : t)->d_->journal.Path());
                    t->d_->journal.EmptyFailed();
                }
            result = Status::IoError;
        }
        if (result == Status::Ok)
            for (Table* t : tables)
                if (t->d_->open) t->d_->journal.DropRun();
    }
    if (result == Status::Ok)
        for (Table* t : tables) {
            Impl& d = *t->d_;
            d.memoFree.insert(d.memoFree.end(), d.memoFreeAfterSync.begin(),
                              d.memoFreeAfterSync.end());
            d.memoFreeAfterSync.clear();
        }
    return result;
}

void Table::LastPass() {
    Impl& d = *d_;
    if (!d.open || d.held == 0 || d.mode.readOnly || d.mode.scratch) return;
    d.lastPass = true;
    if (d.map.Writable()) d.map.WriteBehind(true);
}

void Table::ReadAhead() {
    Impl& d = *d_;
    if (!d.open || d.held == 0) return;
    if (d.map.data()) d.map.ReadAhead(d.mapFileEnd);
    if (d.memo.IsOpen()) d.memo.KeepImage(kMemoImageMost);
}

void Table::DropMappedPages() {
    Impl& d = *d_;
    d.map.DropResident();
    d.view.DropResident();
}

Status Table::Release() {
    Impl& d = *d_;
    if (!d.open || d.held == 0) return Status::Ok;
    if (d.held > 1) {
        --d.held;
        return Status::Ok;
    }
    Status s = d.Shared() ? Sync() : Impl::LeaveRecord(*this, d);
    if (Done(s)) s = Status::Ok;
    // A shared run whose files could not be written out stays held: its
    // locks and its journal stay, so that nobody else writes the table while
    // the run is neither on the disk nor taken back. A later Release tries
    // again; Close lets go and leaves the journal to the next open.
    if (s == Status::IoError && d.Shared()) return s;
    d.EndHold();
    return s;
}

bool Table::Held() const {
    return d_->held > 0;
}

Status Table::AllOrNothing() {
    Impl& d = *d_;
    if (!d.open) return Status::NotOpen;
    if (!d.Journals()) return Status::Ok;
    if (d.syncLost) return Status::IoError; // FailedFile names the file
    Status s = Impl::LeaveRecord(*this, d);
    if (!Done(s)) return s;
    // What was written before the run is not the run's: stored first.
    if ((d.journal.Busy() || !d.appendBuf.empty() || d.dbf.WrittenSinceSync()) &&
        (d.FlushAll() != Status::Ok || !d.SyncFiles()))
        return Status::IoError;
    d.failedFile.clear();
    return d.journal.SetWhole(d.diskCount) ? Status::Ok : d.JournalRefused(Status::IoError);
}

bool Table::WritesNoMemo() {
    Impl& d = *d_;
    if (!d.open || d.held == 0 || !d.Journals() || d.journal.Busy()) return false;
    d.journal.WritesNoMemo(true);
    return true;
}

bool Table::RunFailed() const {
    return d_->journal.Failed();
}

bool Table::RunWrote() const {
    const Impl& d = *d_;
    return d.held > 0 && (d.Changes() != d.changesAtHold || !d.appendBuf.empty() ||
                          (d.editing && d.dirty));
}

bool Table::InWholeRun() const {
    return d_->journal.Whole();
}

bool Table::SyncLost() const {
    return d_->syncLost;
}

const std::string& Table::FailedFile() const {
    return d_->failedFile;
}

bool Table::IsLocked(uint32_t recno) const {
    return !d_->Shared() || d_->HoldsLock(recno);
}

bool Table::LockIndexes(bool alone, int timeoutMs) {
    if (!d_->Shared()) return true;
    return LockByte(d_->dbf.Fd(), off_t(kIndexLockByte), alone ? F_WRLCK : F_RDLCK, timeoutMs);
}

void Table::UnlockIndexes() {
    if (d_->Shared()) LockByte(d_->dbf.Fd(), off_t(kIndexLockByte), F_UNLCK, 0);
}

// ---------------------------------------------------------------- indexes

void Table::SetIndexHook(IndexHook* hook) {
    d_->hook = hook;
}
IndexHook* Table::Hook() const {
    return d_->hook;
}
const char* Table::BlankRecord() const {
    return d_->blank.data();
}

} // namespace vyn::xbase
