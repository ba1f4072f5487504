#include "xbase/journal.h"

#include "xbase/bytes.h"
#include "xbase/settings.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vyn::xbase {

namespace {

// The record journal: magic, header and record length, record number,
// whether the record was appended, the table's first 8 header bytes and its
// whole records when the entry was made, the first 8 header bytes the
// commit writes with its record (an append's count; else the same), a hash
// of the rest of the header (what binds the entry to its table), the
// record's new image, its old one (for an appended record the bytes the
// file held at its place, zeros past its end), and a hash of all that
// before it.
constexpr char kEntryMagic[8] = {'V', 'Y', 'N', 'R', 'J', 'N', 'L', '3'};
constexpr size_t kEntryHead = 64;
// Where each part of a record entry's head lies.
namespace atEntry {
constexpr size_t kHeaderLength = 8, kRecordLength = 12, kRecord = 16, kAppend = 20, kFound = 24,
                 kThen = 32, kAfter = 40, kRest = 48;
} // namespace atEntry
// The run journal: a head (magic, header and record length, the records at
// the run's start, a number of this run, the boot, whether the run is taken
// back whatever the boot, the table's first 8 header bytes at the start, a
// hash of the rest of its header, a hash),
// the note slot (the last header the run noted, the run's number, a hash;
// rewritten in place, so that a note survives whatever becomes of the
// chunks while the journal is emptied), then chunks (count, kind, the run's
// number, then for old images each record's number and image, for a header
// note the 8 header bytes the run is about to write; a hash).
constexpr char kRunMagic[8] = {'V', 'Y', 'N', 'R', 'U', 'N', 'J', '3'};
// Written over a run's magic (and synced) when the run is over: whatever
// becomes of the rest of the journal while it is cut later (a cut not on the
// disk may zero any of its pages), nothing is taken back.
constexpr char kEndedMagic[8] = {'V', 'Y', 'N', 'R', 'U', 'N', 'E', '3'};
constexpr size_t kRunHeadOnly = 96, kNoteSlot = 32, kRunHead = kRunHeadOnly + kNoteSlot;
constexpr size_t kRunBootBytes = 39;
constexpr size_t kChunkHead = 16;
// Where each part of a run's head, its note slot and a chunk's head lies.
namespace atRun {
constexpr size_t kHeaderLength = 8, kRecordLength = 12, kStart = 16, kNumber = 24, kBoot = 32,
                 kWhole = 71, kStartHeader = 72, kStartRest = 80;
} // namespace atRun
namespace atSlot {
constexpr size_t kNumber = 8;
} // namespace atSlot
namespace atChunk {
constexpr size_t kKind = 4, kNumber = 8;
} // namespace atChunk
constexpr uint32_t kImagesChunk = 0, kHeaderChunk = 1;
constexpr size_t kHeaderBytes = 8; // version, date, record count
constexpr size_t kHeaderCount = 4; // where the record count lies in them
// The old images journalled at once: those of the records across the page
// boundaries of a stretch of the file, as many as fit in this.
constexpr size_t kRunChunkBytes = size_t(256) << 10;

constexpr char kEof = static_cast<char>(dbf::kEofMark);

// What the process's tables keeping found images hold in memory for them
// together (each its bits and one read of blocks back, see Journal::Keep): at
// most this, whatever the tables and their records. A table that finds no
// room journals its stretches at their first store instead.
constexpr size_t kKeptRoomMost = size_t(1) << 20;
std::atomic<size_t> g_keptRoom{0}, g_keptRoomMost{kKeptRoomMost};
std::atomic<bool> g_keptWritesRefused{false};
bool TakeKeptRoom(size_t bytes) {
    size_t now = g_keptRoom.load(std::memory_order_relaxed);
    do {
        const size_t most = g_keptRoomMost.load(std::memory_order_relaxed);
        if (now > most || bytes > most - now) return false;
    } while (!g_keptRoom.compare_exchange_weak(now, now + bytes, std::memory_order_relaxed));
    return true;
}
void GiveKeptRoom(size_t bytes) {
    g_keptRoom.fetch_sub(bytes, std::memory_order_relaxed);
}

// What lies at the journal's name: nothing, a regular file, or anything
// else (a link, a folder, a device), which is never opened as a journal.
enum class Found { Nothing, File, Other };
Found Look(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? Found::Nothing : Found::Other;
    return S_ISREG(st.st_mode) ? Found::File : Found::Other;
}

uint64_t HashBytes(const char* p, size_t n) {
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < n; ++i)
        h = (h ^ static_cast<unsigned char>(p[i])) * 1099511628211ull;
    return h;
}

// Appends the hash of `b`'s bytes to it.
void PutHash(std::vector<char>& b) {
    const uint64_t h = HashBytes(b.data(), b.size());
    b.resize(b.size() + 8);
    auto* u = reinterpret_cast<unsigned char*>(b.data() + b.size() - 8);
    PutLe32(u, uint32_t(h));
    PutLe32(u + 4, uint32_t(h >> 32));
}

bool HashFits(const char* p, size_t n) {
    const auto* u = reinterpret_cast<const unsigned char*>(p + n - 8);
    return (uint64_t(Le32(u + 4)) << 32 | Le32(u)) == HashBytes(p, n - 8);
}

uint64_t NewRunNumber() {
    static std::atomic<uint64_t> next{0};
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return (uint64_t(ts.tv_sec) << 32 ^ uint64_t(ts.tv_nsec) ^ uint64_t(getpid()) << 20) +
           next.fetch_add(0x9E3779B97F4A7C15ull);
}

const unsigned char* U(const char* p) {
    return reinterpret_cast<const unsigned char*>(p);
}

// The bytes [from, to) of `n` where `a` and `b` differ, from the first
// that does to the last; false: none does. Compared 16 bytes at a time
// where the processor can (a store of a number or two changes a few bytes
// of a record: the scan is the cost of keeping them), else eight.
bool Changed(const char* a, const char* b, size_t n, size_t& from, size_t& to) {
#if defined(__SSE2__)
    constexpr size_t kStep = 16;
    // A bit a byte, set where the bytes agree.
    auto same = [](const char* p, const char* q) {
        return unsigned(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)))));
    };
    constexpr unsigned kAll = 0xFFFF;
    auto firstOff = [](unsigned m) { return size_t(std::countr_zero(~m)); };
    auto tailOn = [](unsigned m) { return size_t(std::countl_zero(uint16_t(~m))); };
#else
    static_assert(std::endian::native == std::endian::little);
    constexpr size_t kStep = 8;
    // The word's bits set where the bytes differ (the first byte lowest).
    auto same = [](const char* p, const char* q) {
        uint64_t x, y;
        std::memcpy(&x, p, 8);
        std::memcpy(&y, q, 8);
        return ~(x ^ y);
    };
    constexpr uint64_t kAll = ~uint64_t(0);
    auto firstOff = [](uint64_t m) { return size_t(std::countr_zero(~m)) / 8; };
    auto tailOn = [](uint64_t m) { return size_t(std::countl_zero(~m)) / 8; };
#endif
    // Where a step does not fit, the last one of the record is taken (its
    // bytes before i agree: i is the first that differs, if any does).
    size_t i = 0;
    if (n < kStep) {
        while (i < n && a[i] == b[i])
            ++i;
        if (i == n) return false;
    } else {
        for (;; i += kStep) {
            const size_t at = std::min(i, n - kStep);
            if (const auto m = same(a + at, b + at); m != kAll) {
                i = at + firstOff(m);
                break;
            }
            if (at == n - kStep) return false;
        }
    }
    size_t j = n;
    while (j >= kStep) {
        if (const auto m = same(a + j - kStep, b + j - kStep); m != kAll) {
            j -= tailOn(m);
            break;
        }
        j -= kStep; // never past i: the step holding it differs
    }
    if (j < kStep)
        while (a[j - 1] == b[j - 1])
            --j;
    from = i;
    to = j;
    return true;
}

} // namespace

bool Journal::HeaderNow(char out[8]) {
    return table_.TableFile().ReadAt(0, out, kHeaderBytes);
}

bool Journal::HeaderRest(char out[8]) {
    const dbf::Header& h = table_.TableHeader();
    std::vector<char> b(h.headerLength > kHeaderBytes ? h.headerLength - kHeaderBytes : 0);
    if (!table_.TableFile().ReadAt(kHeaderBytes, b.data(), b.size())) return false;
    const uint64_t hash = HashBytes(b.data(), b.size());
    auto* u = reinterpret_cast<unsigned char*>(out);
    PutLe32(u, uint32_t(hash));
    PutLe32(u + 4, uint32_t(hash >> 32));
    return true;
}

uint32_t Journal::RecordsNow() {
    const dbf::Header& h = table_.TableHeader();
    const int64_t size = table_.TableFile().Size();
    if (size < 0 || uint64_t(size) < h.headerLength) return 0;
    return uint32_t(
        std::min<uint64_t>((uint64_t(size) - h.headerLength) / h.recordLength, dbf::kMaxRecords));
}

// Opens the journal file under its lock: only a regular file, never
// through a link. `made`: it was not there and is made now.
Status Journal::OpenFile(File& j, bool create, bool& made) {
    made = false;
    switch (Look(path_)) {
    case Found::Other:
        return Status::ForeignJournal;
    case Found::Nothing:
        if (!create) return Status::NotFound;
        made = true;
        WriteStep(-1, StepKind::Path);
        break;
    case Found::File:
        break;
    }
    const int err = j.OpenRegular(path_, create);
    if (err == 0) return Status::Ok;
    if (err == ENOENT && !create) return Status::NotFound;
    return err == ELOOP || err == EISDIR || err == EINVAL ? Status::ForeignJournal
                                                          : Status::IoError;
}

// ---------------------------------------------------------------- the record journal

Status Journal::BeginRecord(uint32_t r, const char* image, const char* old, bool append,
                            const char* after) {
    File& dbf = table_.TableFile();
    if (!dbf.Lock(kLockOffset, 1, File::LockKind::Write, EngineSettings().lockTimeoutMs))
        return Status::LockFailed;
    Status s = WriteEntry(entry_, r, image, old, append, after);
    if (s != Status::Ok) {
        entry_.Close();
        dbf.Unlock(kLockOffset, 1);
    }
    return s;
}

bool Journal::EndRecord() {
    // Emptied (not removed): the name stays durable for the next commit.
    const bool ok = entry_.Truncate(0) && entry_.Sync();
    entry_.Close();
    table_.TableFile().Unlock(kLockOffset, 1);
    return ok;
}

// Under the journal lock: what a writer that died left is put in place,
// then record r's image is written to the journal and synced (the
// journal's name too, when it is made here). Every writer's header is on
// the disk by then (a shared append writes its count before its sync), so
// the header the entry binds is the one a power cut leaves.
Status Journal::WriteEntry(File& j, uint32_t r, const char* image, const char* old, bool append,
                           const char* after) {
    bool made = false;
    if (Status s = OpenFile(j, true, made); s != Status::Ok) return s;
    if (!made)
        if (Status s = Replay(j); s != Status::Ok) return s;
    if (!table_.HeaderOnDisk()) return Status::IoError;
    const dbf::Header& h = table_.TableHeader();
    std::vector<char> b(kEntryHead + 2 * RecLen(), 0);
    unsigned char* u = reinterpret_cast<unsigned char*>(b.data());
    std::memcpy(b.data(), kEntryMagic, sizeof kEntryMagic);
    PutLe32(u + atEntry::kHeaderLength, h.headerLength);
    PutLe32(u + atEntry::kRecordLength, h.recordLength);
    PutLe32(u + atEntry::kRecord, r);
    b[atEntry::kAppend] = append ? 1 : 0;
    char* found = b.data() + atEntry::kFound;
    if (!HeaderNow(found) || !HeaderRest(b.data() + atEntry::kRest)) return Status::IoError;
    std::memcpy(b.data() + atEntry::kAfter, after ? after : found, kHeaderBytes);
    PutLe32(u + atEntry::kThen, RecordsNow());
    char* fresh = b.data() + kEntryHead;
    std::memcpy(fresh, image, RecLen());
    if (old)
        std::memcpy(fresh + RecLen(), old, RecLen());
    else if (table_.TableFile().ReadSome(RecordPos(r), fresh + RecLen(), RecLen()) < 0)
        return Status::IoError;
    PutHash(b);
    return j.WriteAt(0, b.data(), b.size()) && j.Sync() && (!made || SyncFolderOf(path_))
               ? Status::Ok
               : Status::IoError;
}

// Under the journal lock: a whole entry left in the journal (a commit that
// did not finish, or whose end never reached the disk) has its record made
// whole, the table synced (a writer that died may have left the record in
// the system's cache alone), and the journal emptied. Only a record the
// commit tore, part its old image and part its new one, is written (its new
// image), and an append the header already counts; a record whole as the
// commit found or left it stays as it is. An entry not whole was never
// followed by a write. A whole entry that does not fit the table beside it
// (another table's, or this one's from another state) is refused:
// ForeignJournal, the table and the journal left as they are.
Status Journal::Replay(File& j) {
    const int64_t size = j.Size();
    if (size < 0) return Status::IoError;
    if (size == 0) return Status::Ok;
    if (char magic[8]; uint64_t(size) >= kRunHead && j.ReadAt(0, magic, sizeof magic)) {
        if (std::memcmp(magic, kRunMagic, sizeof magic) == 0) return UndoRun(j, uint64_t(size));
        // A run that ended, its cut not on the disk: nothing to take back
        // (the mark is on the disk: the cut needs no sync).
        if (std::memcmp(magic, kEndedMagic, sizeof magic) == 0)
            return j.Truncate(0) ? Status::Ok : Status::IoError;
    }
    File& dbf = table_.TableFile();
    const size_t want = kEntryHead + 2 * RecLen() + 8;
    std::vector<char> b(want);
    const auto* u = U(b.data());
    if (uint64_t(size) == want && j.ReadAt(0, b.data(), want) &&
        std::memcmp(b.data(), kEntryMagic, sizeof kEntryMagic) == 0 && HashFits(b.data(), want)) {
        const Fit fit = EntryFit(b.data());
        if (fit == Fit::Foreign) return Status::ForeignJournal;
        const uint32_t r = Le32(u + atEntry::kRecord);
        if (fit == Fit::Write) {
            const int64_t end = dbf.Size();
            if (!dbf.WriteAt(RecordPos(r), b.data() + kEntryHead, RecLen())) return Status::IoError;
            if (b[atEntry::kAppend] && end >= 0 && uint64_t(end) <= RecordPos(r + 1) &&
                !dbf.WriteAt(RecordPos(r + 1), &kEof, 1))
                return Status::IoError;
        }
        if (!dbf.SyncAll()) return Status::IoError;
    }
    return j.Truncate(0) && j.Sync() ? Status::Ok : Status::IoError;
}

// What a whole entry asks of the table beside it, as it stands. It fits
// when it was made for this table in this state: the layout and the rest of
// the header the same; the first 8 header bytes either those the entry
// found or those its commit writes (nothing else written since); the
// record within the file (an appended one right after the records there
// were, or there); and the record as the file holds it, page by page,
// either the entry's old image or its new one (a commit cut anywhere leaves
// nothing else). Then only a torn record, or an appended one the header
// counts and the file lacks, is written: an entry from another state of the
// table that still fits leaves every byte as it is.
Journal::Fit Journal::EntryFit(const char* e) {
    const dbf::Header& h = table_.TableHeader();
    const auto* u = U(e);
    if (Le32(u + atEntry::kHeaderLength) != h.headerLength ||
        Le32(u + atEntry::kRecordLength) != h.recordLength)
        return Fit::Foreign;
    const uint32_t r = Le32(u + atEntry::kRecord), then = Le32(u + atEntry::kThen),
                   now = RecordsNow();
    const bool append = e[atEntry::kAppend] != 0;
    char header[kHeaderBytes], rest[8];
    if (!HeaderNow(header) || !HeaderRest(rest) || std::memcmp(rest, e + atEntry::kRest, 8) != 0)
        return Fit::Foreign;
    const bool found = std::memcmp(header, e + atEntry::kFound, kHeaderBytes) == 0;
    const bool written = std::memcmp(header, e + atEntry::kAfter, kHeaderBytes) == 0;
    if (!found && !written) return Fit::Foreign;
    if (append) {
        // An append's commit writes a header that counts its record, over
        // one that counted no more records than the file held (fewer when a
        // held run was killed before its count): an entry whose headers say
        // otherwise is none of this table's commits.
        if (r != then + 1 || (now != then && now != r) ||
            Le32(u + atEntry::kFound + kHeaderCount) > then ||
            Le32(u + atEntry::kAfter + kHeaderCount) != r)
            return Fit::Foreign;
        // Not in the file: written when the header counts it already.
        if (now == then) return written && !found ? Fit::Write : Fit::Whole;
    } else if (now != then || r < 1 || r > now) {
        return Fit::Foreign;
    }
    std::vector<char> on(RecLen());
    if (!table_.TableFile().ReadAt(RecordPos(r), on.data(), on.size())) return Fit::Foreign;
    const char* fresh = e + kEntryHead;
    const char* old = fresh + RecLen();
    const uint64_t at = RecordPos(r);
    bool allNew = true, allOld = true;
    for (size_t from = 0; from < RecLen();) {
        const size_t to =
            std::min<uint64_t>(RecLen(), (at + from) / kDiskPage * kDiskPage + kDiskPage - at);
        const size_t n = to - from;
        const bool isNew = std::memcmp(on.data() + from, fresh + from, n) == 0;
        const bool isOld = std::memcmp(on.data() + from, old + from, n) == 0;
        if (!isNew && !isOld) return Fit::Foreign;
        allNew = allNew && isNew;
        allOld = allOld && isOld;
        from = to;
    }
    // An appended record's old bytes are no record: it is completed.
    if (allNew || (allOld && !append)) return Fit::Whole;
    return Fit::Write;
}

Status Journal::Recover(bool* tried) {
    if (path_.empty() || live_) return Status::Ok;
    const Found found = Look(path_);
    if (found == Found::Nothing) return Status::Ok;
    if (found == Found::Other) return Status::ForeignJournal;
    File& dbf = table_.TableFile();
    if (!dbf.TryLock(kLockOffset, 1, File::LockKind::Write)) return Status::Ok;
    if (tried) *tried = true;
    File j;
    bool made = false;
    Status s = OpenFile(j, false, made);
    if (s == Status::Ok) s = Replay(j);
    if (s == Status::NotFound) s = Status::Ok;
    dbf.Unlock(kLockOffset, 1);
    return s;
}

void Journal::RemoveIfEmpty() {
    File& dbf = table_.TableFile();
    if (path_.empty() || Look(path_) != Found::File ||
        !dbf.TryLock(kLockOffset, 1, File::LockKind::Write))
        return;
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) {
        WriteStep(-1, StepKind::Path);
        ::unlink(path_.c_str());
    }
    dbf.Unlock(kLockOffset, 1);
}

// ---------------------------------------------------------------- the run journal

uint64_t Journal::PerChunk() const {
    return std::max<uint64_t>(1, kRunChunkBytes / (RecLen() + 4));
}

std::vector<char>& Journal::NewChunk(uint64_t records) {
    // One buffer for the run's chunks, made once for the largest: a large
    // one grown a record at a time, and made afresh each time, costs a page
    // fault for each of its pages again and again.
    chunk_.reserve(kChunkHead + size_t(records) * (4 + RecLen()) + 8);
    chunk_.assign(kChunkHead, 0);
    return chunk_;
}

bool Journal::AddImage(std::vector<char>& chunk, uint32_t r) {
    const size_t was = chunk.size();
    chunk.resize(was + 4 + RecLen());
    PutLe32(reinterpret_cast<unsigned char*>(chunk.data() + was), r);
    return table_.ReadRecordImage(r, chunk.data() + was + 4);
}

Journal::~Journal() {
    if (!kept_.empty()) GiveKeptRoom(KeptRoom());
    if (keptFd_ >= 0) ::close(keptFd_);
}

size_t Journal::SetKeptRoomForTests(size_t bytes) {
    return g_keptRoomMost.exchange(bytes);
}

bool Journal::SetKeptWritesRefusedForTests(bool refused) {
    return g_keptWritesRefused.exchange(refused);
}

size_t Journal::KeptRoom() const {
    // An entry (a whole record at most) fits in either buffer.
    const size_t entry = kKeptEntryTail + RecLen();
    return kept_.size() * sizeof(uint64_t) + std::max(kKeptWriteBytes, entry) +
           std::max(kKeptReadBytes, entry) + kKeptPartsMost * sizeof(KeptPart);
}

bool Journal::StartKeeping(uint32_t count) {
    if (keeps_ == Keeps::Unasked) {
        // Without memo fields no write of the run journals a stretch after
        // stores into it (a run to be taken back whole journals before its
        // first store): nothing to keep.
        keeps_ = table_.HasMemoFields() ? Keeps::Yes : Keeps::No;
        if (keeps_ == Keeps::No) return true;
    }
    const uint64_t end = RecordPos((live_ ? start_ : count) + 1);
    keptBlock_ = kDiskPage;
    while (end / keptBlock_ >= kKeptBlocksMost)
        keptBlock_ *= 2;
    if (keptFd_ < 0) {
        const size_t slash = path_.find_last_of('/');
        keptFd_ = OpenUnnamed(slash == std::string::npos ? "." : path_.substr(0, slash));
    }
    // No file to keep them in, or no room in the process's allotment.
    const size_t words = size_t(end / keptBlock_ / 64 + 1);
    kept_.assign(words, 0);
    if (keptFd_ < 0 || !TakeKeptRoom(KeptRoom())) {
        std::vector<uint64_t>().swap(kept_);
        return false;
    }
    keptWrite_.resize(std::max(kKeptWriteBytes, kKeptEntryTail + RecLen()));
    keptHead_ = table_.TableHeader().headerLength;
    keptLen_ = uint32_t(RecLen());
    keptShift_ = uint8_t(std::countr_zero(keptBlock_));
    keptUsed_ = 0;
    keptParts_.reserve(kKeptPartsMost);
    return true;
}

bool Journal::Keep(uint32_t r, uint32_t count, const char* was, const char* now) {
    if (noMemo_) {
        // A run declared to move no memo: nothing is kept, and no later
        // write of this run may journal the stretch after it.
        unkept_ = true;
        return true;
    }
    if (kept_.empty()) {
        if (!StartKeeping(count)) return JournalRecords((r - 1) / PerChunk(), count);
        if (keeps_ == Keeps::No) return true;
    }
    const uint64_t b = (keptHead_ + uint64_t(r - 1) * keptLen_) >> keptShift_;
    if (b / 64 >= kept_.size()) return JournalRecords((r - 1) / PerChunk(), count);
    size_t from = 0, to = 0;
    if (!Changed(was, now, keptLen_, from, to)) return true; // nothing changes
    const size_t size = to - from + kKeptEntryTail;
    if (keptUsed_ + size > keptWrite_.size() && !FlushKept()) {
        // The buffer's entries are not in the file: they are journalled
        // from it, and this store keeps its bytes afresh.
        if (!JournalKeptNow(count)) return false;
        if (wholes_.Has((r - 1) / PerChunk())) return true;
    }
    char* e = keptWrite_.data() + keptUsed_;
    keptUsed_ += size;
    std::memcpy(e, was + from, to - from);
    auto* u = reinterpret_cast<unsigned char*>(e + (to - from));
    PutLe32(u, r);
    u[4] = uint8_t(from), u[5] = uint8_t(from >> 8);
    u[6] = uint8_t(to - from), u[7] = uint8_t((to - from) >> 8);
    keptLo_ = std::min(keptLo_, r);
    keptHi_ = std::max(keptHi_, r);
    kept_[b / 64] |= uint64_t(1) << (b % 64);
    keptAny_ = true;
    return true;
}

bool Journal::FlushKept() {
    if (keptUsed_ == 0) return true;
    if (g_keptWritesRefused.load(std::memory_order_relaxed)) return false;
    for (size_t done = 0; done < keptUsed_;) {
        const ssize_t k = ::pwrite(keptFd_, keptWrite_.data() + done, keptUsed_ - done,
                                   off_t(keptEnd_ + done));
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        done += size_t(k);
    }
    if (keptParts_.size() == kKeptPartsMost) {
        // Neighbours merged: the index stays within its room.
        for (size_t i = 0; i < kKeptPartsMost / 2; ++i) {
            const KeptPart& x = keptParts_[2 * i];
            const KeptPart& y = keptParts_[2 * i + 1];
            keptParts_[i] = {x.at, std::min(x.lo, y.lo), std::max(x.hi, y.hi)};
        }
        keptParts_.resize(kKeptPartsMost / 2);
    }
    keptParts_.push_back({keptEnd_, keptLo_, keptHi_});
    keptEnd_ += keptUsed_;
    keptUsed_ = 0;
    keptLo_ = UINT32_MAX;
    keptHi_ = 0;
    return true;
}

bool Journal::JournalKeptNow(uint32_t count) {
    if (!JournalStored(count)) return false;
    // Every stretch they were of is journalled: they are let go.
    keptUsed_ = 0;
    keptParts_.clear();
    keptLo_ = UINT32_MAX;
    keptHi_ = 0;
    std::fill(kept_.begin(), kept_.end(), 0);
    if (keptEnd_ > 0 && ::ftruncate(keptFd_, 0) == 0) keptEnd_ = 0;
    return true;
}

template <typename At> bool Journal::PutFound(uint32_t lo, uint32_t hi, At at) {
    // The entries of bytes [from, to) of `buf` (their ends: `to` and each
    // entry's start), from the last back; answers where the first whole
    // one begins.
    auto back = [&](const char* buf, size_t from, size_t to) {
        while (to - from >= kKeptEntryTail) {
            const auto* u = U(buf + to - kKeptEntryTail);
            const uint32_t r = Le32(u);
            const size_t place = size_t(u[4]) | size_t(u[5]) << 8;
            const size_t n = size_t(u[6]) | size_t(u[7]) << 8;
            if (to - from - kKeptEntryTail < n) break; // begins before `from`
            const char* bytes = buf + to - kKeptEntryTail - n;
            if (r >= lo && r <= hi)
                if (char* image = at(r); image && place + n <= RecLen())
                    std::memcpy(image + place, bytes, n);
            to -= kKeptEntryTail + n;
        }
        return to;
    };
    // The newest first: the buffer, then the file's parts from the last.
    if (back(keptWrite_.data(), 0, keptUsed_) != 0) return false;
    keptBuf_.resize(std::max(kKeptReadBytes, kKeptEntryTail + RecLen()));
    for (size_t i = keptParts_.size(); i-- > 0;) {
        const KeptPart& part = keptParts_[i];
        if (part.hi < lo || part.lo > hi) continue;
        uint64_t to = i + 1 < keptParts_.size() ? keptParts_[i + 1].at : keptEnd_;
        while (to > part.at) {
            const uint64_t from = std::max<uint64_t>(part.at, to - std::min<uint64_t>(to, keptBuf_.size()));
            const size_t n = size_t(to - from);
            size_t got = 0;
            while (got < n) {
                const ssize_t k = ::pread(keptFd_, keptBuf_.data() + got, n - got, off_t(from + got));
                if (k < 0 && errno == EINTR) continue;
                if (k <= 0) return false;
                got += size_t(k);
            }
            const size_t left = back(keptBuf_.data(), 0, n);
            if (left == n) return false; // no whole entry: not one of ours
            to = from + left;
        }
    }
    return true;
}

bool Journal::SetWhole(uint32_t count) {
    if (whole_) return true;
    whole_ = true;
    // The stretches of records stored before journalled with their found
    // images.
    return JournalStored(count);
}

bool Journal::JournalStored(uint32_t count) {
    if (!keptAny_) return true;
    const uint32_t last = live_ ? start_ : count;
    const uint64_t per = PerChunk();
    for (uint64_t w = 0; w * per < last; ++w) {
        if (wholes_.Has(w)) continue;
        const uint64_t to = std::min<uint64_t>((w + 1) * per, last);
        bool stored = false;
        for (uint64_t b = BlockOf(uint32_t(w * per + 1)); !stored && b <= BlockOf(uint32_t(to)); ++b)
            stored = KeptIn(b);
        if (stored && !JournalRecords(w, count)) return false;
    }
    return true;
}

// Once a stretch of page boundaries a run (see Spans); stretches journalled
// already are left out.
bool Journal::JournalStretch(uint64_t g, uint32_t count) {
    const dbf::Header& h = table_.TableHeader();
    const uint32_t last = live_ ? start_ : count;
    const uint64_t per = PerChunk();
    stretches_.Take(g, live_);
    std::vector<char>& chunk = NewChunk(stretches_.span * per);
    uint32_t n = 0;
    for (uint64_t b = g * per; b < stretches_.next * per; ++b) {
        if (b % per == 0 && b > g * per && stretches_.Has(b / per)) {
            b += per - 1; // journalled already
            continue;
        }
        const uint64_t at = b * kDiskPage;
        if (at <= h.headerLength || (at - h.headerLength) % RecLen() == 0) continue;
        const uint64_t r = (at - h.headerLength) / RecLen() + 1;
        if (r > last) break;
        if (FirstBoundary(uint32_t(r)) != b) continue; // a long one: at its first boundary
        if (!AddImage(chunk, uint32_t(r))) return false;
        ++n;
    }
    if (n > 0 && !WriteChunk(chunk, n, kImagesChunk, count)) return false;
    stretches_.Done(g);
    return true;
}

// The same for the old images of every record of stretch w (of records,
// PerChunk() a stretch).
bool Journal::JournalRecords(uint64_t w, uint32_t count) {
    const uint32_t last = live_ ? start_ : count;
    const uint64_t per = PerChunk();
    wholes_.Take(w, live_);
    std::vector<char>& chunk = NewChunk(wholes_.span * per);
    uint32_t n = 0;
    // Where each stretch's records begin in the chunk (SIZE_MAX: not in it).
    std::vector<size_t> from(wholes_.next - w, SIZE_MAX);
    bool stored = false;
    for (uint64_t k = w; k < wholes_.next && k * per < last; ++k) {
        if (k > w && wholes_.Has(k)) continue; // journalled already
        from[k - w] = chunk.size();
        const uint64_t to = std::min<uint64_t>((k + 1) * per, last);
        for (uint64_t b = BlockOf(uint32_t(k * per + 1)); !stored && !kept_.empty() && b <= BlockOf(uint32_t(to)); ++b)
            stored = KeptIn(b);
        for (uint64_t r = k * per + 1; r <= to; ++r, ++n)
            if (!AddImage(chunk, uint32_t(r))) return false;
    }
    // Records the run stored into: their found images. A record across a
    // page boundary keeps none (its found image is in the journal before
    // any store into it: the first image wins).
    if (stored && n > 0 &&
        !PutFound(uint32_t(w * per + 1), uint32_t(std::min<uint64_t>(wholes_.next * per, last)),
                  [&](uint32_t r) -> char* {
                      const uint64_t k = (r - 1) / per;
                      if (k < w || k - w >= from.size() || from[k - w] == SIZE_MAX) return nullptr;
                      return chunk.data() + from[k - w] + (r - 1 - k * per) * (4 + RecLen()) + 4;
                  }))
        return false;
    if (n > 0 && !WriteChunk(chunk, n, kImagesChunk, count)) return false;
    wholes_.Done(w);
    return true;
}

// `chunk` (its head's room first) finished (count, kind, the run's number,
// hash) and added to the run's journal.
bool Journal::WriteChunk(std::vector<char>& chunk, uint32_t n, uint32_t kind, uint32_t count,
                         const char* note) {
    if (!live_) number_ = NewRunNumber();
    auto* u = reinterpret_cast<unsigned char*>(chunk.data());
    PutLe32(u, n);
    PutLe32(u + atChunk::kKind, kind);
    PutLe32(u + atChunk::kNumber, uint32_t(number_));
    PutLe32(u + atChunk::kNumber + 4, uint32_t(number_ >> 32));
    PutHash(chunk);
    return WriteRun(chunk.data(), chunk.size(), count, note);
}

bool Journal::BeforeHeader(const char* header) {
    if (!live_) return true;
    std::vector<char> chunk(kChunkHead, 0);
    chunk.insert(chunk.end(), header, header + kHeaderBytes);
    return WriteChunk(chunk, 1, kHeaderChunk, start_, header);
}

// Adds `chunk` to the run's journal (and `note` to its note slot) and syncs
// it; the first time in a run, the journal's lock is taken and the run's
// head written first, the table's header on the disk before it.
bool Journal::WriteRun(const char* chunk, size_t size, uint32_t count, const char* note) {
    File& dbf = table_.TableFile();
    std::vector<char> b;
    bool made = false;
    if (!live_) {
        if (!dbf.Lock(kLockOffset, 1, File::LockKind::Write, EngineSettings().lockTimeoutMs))
            return false;
        // What a writer that died left is put in place first.
        if (OpenFile(run_, true, made) != Status::Ok || (!made && Replay(run_) != Status::Ok)) {
            run_.Close();
            dbf.Unlock(kLockOffset, 1);
            return false;
        }
        if (chunk == nullptr) number_ = NewRunNumber();
        const dbf::Header& h = table_.TableHeader();
        b.resize(kRunHeadOnly - 8);
        auto* u = reinterpret_cast<unsigned char*>(b.data());
        std::memcpy(b.data(), kRunMagic, sizeof kRunMagic);
        PutLe32(u + atRun::kHeaderLength, h.headerLength);
        PutLe32(u + atRun::kRecordLength, h.recordLength);
        PutLe32(u + atRun::kStart, count);
        PutLe32(u + atRun::kNumber, uint32_t(number_));
        PutLe32(u + atRun::kNumber + 4, uint32_t(number_ >> 32));
        const std::string& boot = ThisBoot();
        std::memcpy(b.data() + atRun::kBoot, boot.data(), std::min(boot.size(), kRunBootBytes));
        b[atRun::kWhole] = whole_ ? 1 : 0;
        if (!table_.HeaderOnDisk() || !HeaderNow(b.data() + atRun::kStartHeader) ||
            !HeaderRest(b.data() + atRun::kStartRest)) {
            run_.Close();
            dbf.Unlock(kLockOffset, 1);
            return false;
        }
        PutHash(b);
        b.resize(kRunHead, 0); // the note slot: nothing noted yet
        end_ = 0;
    }
    // A chunk of a live run goes from where it is (no copy of it).
    std::vector<char> slot;
    if (note) {
        slot.assign(kNoteSlot - 8, 0);
        std::memcpy(slot.data(), note, kHeaderBytes);
        auto* u = reinterpret_cast<unsigned char*>(slot.data());
        PutLe32(u + atSlot::kNumber, uint32_t(number_));
        PutLe32(u + atSlot::kNumber + 4, uint32_t(number_ >> 32));
        PutHash(slot);
    }
    if (chunk && !b.empty()) b.insert(b.end(), chunk, chunk + size);
    const char* data = b.empty() ? chunk : b.data();
    const size_t n = b.empty() ? (chunk ? size : 0) : b.size();
    const bool ok = !Failed() && (n == 0 || run_.WriteAt(end_, data, n)) &&
                    (slot.empty() || run_.WriteAt(kRunHeadOnly, slot.data(), slot.size())) &&
                    run_.Sync() && (!made || SyncFolderOf(path_));
    if (!live_) {
        if (!ok) {
            if (whole_) failed_ = true;
            run_.Close();
            dbf.Unlock(kLockOffset, 1);
            return false;
        }
        live_ = true;
        start_ = count;
    }
    end_ += n;
    // A chunk that did not reach the disk may have left bytes a later one
    // would follow: a run to be taken back whole writes nothing more in
    // place (see Failed).
    if (!ok && whole_) failed_ = true;
    return ok;
}

// The run is ended by its head (the ended mark written over its magic and
// synced), and only then is the file cut: a cut a power loss catches half
// way may zero pages of the journal, and a head left whole over them would
// take back part of a run whose records are on the disk. One sync, as a
// cut and its sync were. A refused cut is final as a refused sync is (the
// journal put back, see EmptyFailed).
bool Journal::EndRun() {
    if (Failed()) return false;
    if (live_ && (!SaveRun() || !run_.WriteAt(0, kEndedMagic, sizeof kEndedMagic) || !run_.Sync() ||
                  !run_.Truncate(0))) {
        EmptyFailed();
        return false;
    }
    DropRun();
    return true;
}

bool Journal::SaveRun() {
    if (!whole_) return true;
    saved_.resize(end_);
    if (run_.ReadAt(0, saved_.data(), saved_.size())) return true;
    saved_.clear(); // nothing to put back: the journal is as it was
    return false;
}

void Journal::EmptyFailed() {
    failed_ = true;
    // The journal is put back for the next open, which takes the run back
    // (its answer changes nothing: the run has failed whatever it is, and a
    // journal not put back on the disk is one the cut never reached).
    if (live_ && whole_ && !saved_.empty())
        (void)(run_.WriteAt(0, saved_.data(), saved_.size()) && run_.Sync());
}

void Journal::DropRun() {
    // The kept bytes go (never synced: emptied, their pages are dropped).
    if (keptEnd_ > 0 && ::ftruncate(keptFd_, 0) != 0) {
        ::close(keptFd_);
        keptFd_ = -1;
    }
    if (!kept_.empty()) GiveKeptRoom(KeptRoom());
    std::vector<uint64_t>().swap(kept_);
    keptAny_ = unkept_ = false;
    keeps_ = Keeps::Unasked;
    std::vector<char>().swap(keptWrite_);
    keptUsed_ = 0;
    std::vector<char>().swap(keptBuf_);
    std::vector<KeptPart>().swap(keptParts_);
    keptEnd_ = 0;
    keptLo_ = UINT32_MAX;
    keptHi_ = 0;
    std::vector<char>().swap(saved_);
    whole_ = failed_ = false;
    if (!live_) return;
    run_.Close();
    table_.TableFile().Unlock(kLockOffset, 1);
    live_ = false;
    end_ = 0;
    stretches_ = {};
    wholes_ = {};
    std::vector<char>().swap(chunk_);
}

bool Journal::EmptyRun(std::vector<File*>& files) {
    if (Failed()) return false;
    if (!live_) return true;
    if (!SaveRun()) return false;
    files.push_back(&run_);
    return run_.WriteAt(0, kEndedMagic, sizeof kEndedMagic);
}

// The whole chunks of a run's journal of `size` bytes, in order, each
// handed to `each` (false stops the walk); a chunk not whole, or not of the
// run, ends them.
template <typename Each>
bool Journal::EachChunk(File& j, uint64_t size, const char* number, Each each) {
    uint64_t at = kRunHead;
    std::vector<char> chunk;
    while (at + kChunkHead + 8 <= size) {
        chunk.resize(kChunkHead);
        if (!j.ReadAt(at, chunk.data(), kChunkHead)) break;
        const auto* c = U(chunk.data());
        const uint64_t n = Le32(c);
        const uint32_t kind = Le32(c + atChunk::kKind);
        const uint64_t body = kind == kHeaderChunk ? kHeaderBytes : n * (4 + RecLen());
        const uint64_t whole = kChunkHead + body + 8;
        if (std::memcmp(chunk.data() + atChunk::kNumber, number, 8) != 0 || kind > kHeaderChunk ||
            at + whole > size)
            break;
        chunk.resize(whole);
        if (!j.ReadAt(at, chunk.data(), whole) || !HashFits(chunk.data(), whole)) break;
        if (!each(kind, n, chunk.data() + kChunkHead)) return false;
        at += whole;
    }
    return true;
}

// Under the journal lock, a run's journal a writer left (see table.h):
// stamped with this boot, the writer died and every write it made is in
// the system's cache: the records stay as they are, and the memo file and
// the table are synced before the journal is emptied (a power cut after
// that must not find the run's writes half on the disk and nothing to take
// them back). Stamped with another boot, the system stopped: each whole
// chunk's old images are written back (a record's first image in the
// journal is the one the run found) and records appended in the run are
// cut off, so every record is as the run found it or as it left it. A head
// that is not whole was never followed by a write. A whole head that does
// not fit the table beside it (see RunFits) is refused: ForeignJournal, the
// table and the journal left byte for byte.
Status Journal::UndoRun(File& j, uint64_t size) {
    const dbf::Header& h = table_.TableHeader();
    File& dbf = table_.TableFile();
    std::vector<char> head(kRunHeadOnly);
    const auto* u = U(head.data());
    if (j.ReadAt(0, head.data(), head.size()) && HashFits(head.data(), head.size())) {
        if (Le32(u + atRun::kHeaderLength) != h.headerLength ||
            Le32(u + atRun::kRecordLength) != h.recordLength)
            return Status::ForeignJournal;
        const char* bootAt = head.data() + atRun::kBoot;
        const std::string boot(bootAt, strnlen(bootAt, kRunBootBytes));
        if (head[atRun::kWhole] == 1 || boot.empty() || boot != ThisBoot()) {
            if (!RunFits(j, size, head.data())) return Status::ForeignJournal;
            const uint32_t start = Le32(u + atRun::kStart);
            std::vector<bool> back(size_t(start) + 1, false);
            const bool written =
                EachChunk(j, size, head.data() + atRun::kNumber,
                          [&](uint32_t kind, uint64_t n, const char* body) {
                              for (uint64_t e = 0; kind == kImagesChunk && e < n; ++e) {
                                  const char* entry = body + e * (4 + RecLen());
                                  const uint32_t r = Le32(U(entry));
                                  if (back[r]) continue;
                                  back[r] = true;
                                  if (!dbf.WriteAt(RecordPos(r), entry + 4, RecLen())) return false;
                              }
                              return true;
                          });
            if (!written) return Status::IoError;
            char header[kHeaderBytes];
            if (!HeaderNow(header)) return Status::IoError;
            const int64_t end = dbf.Size();
            if ((end > int64_t(RecordPos(start + 1)) || Le32(U(header) + kHeaderCount) != start) &&
                !table_.CutToRecords(start))
                return Status::IoError;
            if (!dbf.Sync()) return Status::IoError;
        } else if (!table_.SyncWrittenFiles()) {
            return Status::IoError;
        }
    }
    return j.Truncate(0) && j.Sync() ? Status::Ok : Status::IoError;
}

// Whether a run's journal with the whole head `head` was made for the table
// beside it as a power cut left it, checked whole before anything is
// written: the rest of the header (the layout, the fields, the flags) as at
// the run's start; the first 8 header bytes the ones the run found or one it
// noted before writing it (in a whole chunk, or in the note slot: the run
// syncs a note before it writes that header, so nothing else can be there);
// a start within the records the file holds and not below the count its
// header had then; and every old image one of a record the run found
// (within its start).
bool Journal::RunFits(File& j, uint64_t size, const char* head) {
    const auto* u = U(head);
    const uint32_t start = Le32(u + atRun::kStart);
    const char* number = head + atRun::kNumber;
    char header[kHeaderBytes], rest[8];
    if (!HeaderNow(header) || !HeaderRest(rest) ||
        std::memcmp(rest, head + atRun::kStartRest, 8) != 0)
        return false;
    if (start > RecordsNow() || Le32(u + atRun::kStartHeader + kHeaderCount) > start) return false;
    bool known = std::memcmp(header, head + atRun::kStartHeader, kHeaderBytes) == 0;
    std::vector<char> slot(kNoteSlot);
    if (!known && j.ReadAt(kRunHeadOnly, slot.data(), slot.size()) &&
        HashFits(slot.data(), slot.size()) &&
        std::memcmp(slot.data() + atSlot::kNumber, number, 8) == 0 &&
        std::memcmp(slot.data(), header, kHeaderBytes) == 0)
        known = true;
    bool images = true;
    EachChunk(j, size, number, [&](uint32_t kind, uint64_t n, const char* body) {
        if (kind == kHeaderChunk && std::memcmp(header, body, kHeaderBytes) == 0) known = true;
        for (uint64_t e = 0; kind == kImagesChunk && e < n; ++e) {
            const char* entry = body + e * (4 + RecLen());
            const uint32_t r = Le32(U(entry));
            if (r < 1 || r > start) images = false;
        }
        return images;
    });
    return known && images;
}

} // namespace vyn::xbase
