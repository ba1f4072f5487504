#include "xbase/journal.h"

#include "xbase/bytes.h"
#include "xbase/settings.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace vyn::xbase {

namespace {

// The record journal: magic, header and record length, record number,
// whether the record was appended, the table's first 8 header bytes and its
// whole records when the entry was made (what binds the entry to its
// table), the record's new image, its old one (zeros for an appended
// record), and a hash of all that before it.
constexpr char kEntryMagic[8] = {'V', 'Y', 'N', 'R', 'J', 'N', 'L', '2'};
constexpr size_t kEntryHead = 40;
// The run journal: a head (magic, header and record length, the records at
// the run's start, a number of this run, the boot, the table's first 8
// header bytes at the start, a hash), then chunks (count, kind, the run's
// number, then for old images each record's number and image, for a header
// note the 8 header bytes the run is about to write; a hash).
constexpr char kRunMagic[8] = {'V', 'Y', 'N', 'R', 'U', 'N', 'J', '2'};
constexpr size_t kRunHead = 96;
constexpr size_t kRunBootBytes = 40;
constexpr size_t kChunkHead = 16;
constexpr uint32_t kImagesChunk = 0, kHeaderChunk = 1;
constexpr size_t kHeaderBytes = 8; // version, date, record count
// The old images journalled at once: those of the records across the page
// boundaries of a stretch of the file, as many as fit in this.
constexpr size_t kRunChunkBytes = size_t(256) << 10;

constexpr char kEof = static_cast<char>(dbf::kEofMark);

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

} // namespace

bool Journal::HeaderNow(char out[8]) {
    return table_.TableFile().ReadAt(0, out, kHeaderBytes);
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

Status Journal::BeginRecord(uint32_t r, const char* image, const char* old, bool append) {
    File& dbf = table_.TableFile();
    if (!dbf.Lock(kLockOffset, 1, File::LockKind::Write, EngineSettings().lockTimeoutMs))
        return Status::LockFailed;
    Status s = WriteEntry(entry_, r, image, old, append);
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
// journal's name too, when it is made here).
Status Journal::WriteEntry(File& j, uint32_t r, const char* image, const char* old, bool append) {
    bool made = false;
    if (Status s = OpenFile(j, true, made); s != Status::Ok) return s;
    if (!made)
        if (Status s = Replay(j); s != Status::Ok) return s;
    const dbf::Header& h = table_.TableHeader();
    std::vector<char> b(kEntryHead + 2 * RecLen(), 0);
    unsigned char* u = reinterpret_cast<unsigned char*>(b.data());
    std::memcpy(b.data(), kEntryMagic, sizeof kEntryMagic);
    PutLe32(u + 8, h.headerLength);
    PutLe32(u + 12, h.recordLength);
    PutLe32(u + 16, r);
    b[20] = append ? 1 : 0;
    if (!HeaderNow(b.data() + 24)) return Status::IoError;
    PutLe32(u + 32, RecordsNow());
    std::memcpy(b.data() + kEntryHead, image, RecLen());
    if (old) std::memcpy(b.data() + kEntryHead + RecLen(), old, RecLen());
    PutHash(b);
    return j.WriteAt(0, b.data(), b.size()) && j.Sync() && (!made || SyncFolderOf(path_))
               ? Status::Ok
               : Status::IoError;
}

// Under the journal lock: a whole entry left in the journal (a commit that
// did not finish, or whose end never reached the disk) has its record
// written again as that commit meant it, the table synced, and the journal
// emptied. An entry not whole was never followed by a write. A whole entry
// that does not fit the table beside it (another table's, or this one's
// from before a copy was put in its place) is refused: ForeignJournal, the
// table and the journal left as they are.
Status Journal::Replay(File& j) {
    const int64_t size = j.Size();
    if (size < 0) return Status::IoError;
    if (size == 0) return Status::Ok;
    if (char magic[8]; uint64_t(size) >= kRunHead && j.ReadAt(0, magic, sizeof magic) &&
                       std::memcmp(magic, kRunMagic, sizeof magic) == 0)
        return UndoRun(j, uint64_t(size));
    File& dbf = table_.TableFile();
    const size_t want = kEntryHead + 2 * RecLen() + 8;
    std::vector<char> b(want);
    const auto* u = U(b.data());
    if (uint64_t(size) == want && j.ReadAt(0, b.data(), want) &&
        std::memcmp(b.data(), kEntryMagic, sizeof kEntryMagic) == 0 && HashFits(b.data(), want)) {
        if (!EntryFits(b.data())) return Status::ForeignJournal;
        const uint32_t r = Le32(u + 16);
        const int64_t end = dbf.Size();
        if (!dbf.WriteAt(RecordPos(r), b.data() + kEntryHead, RecLen())) return Status::IoError;
        if (b[20] && end >= 0 && uint64_t(end) <= RecordPos(r + 1) &&
            !dbf.WriteAt(RecordPos(r + 1), &kEof, 1))
            return Status::IoError;
        if (!dbf.Sync()) return Status::IoError;
    }
    return j.Truncate(0) && j.Sync() ? Status::Ok : Status::IoError;
}

// Whether a whole entry was made for the table beside it, as it stands:
// its layout; nothing appended since but the entry's own record (the
// header as it was then, or counting that record); the record within the
// file (an appended one right after the records there were); and the
// record as the file holds it, page by page, either the entry's old image
// or its new one (a commit cut anywhere leaves nothing else).
bool Journal::EntryFits(const char* e) {
    const dbf::Header& h = table_.TableHeader();
    const auto* u = U(e);
    if (Le32(u + 8) != h.headerLength || Le32(u + 12) != h.recordLength) return false;
    const uint32_t r = Le32(u + 16), then = Le32(u + 32), now = RecordsNow();
    const bool append = e[20] != 0;
    char header[kHeaderBytes];
    if (!HeaderNow(header)) return false;
    const bool sameHeader = std::memcmp(header, e + 24, kHeaderBytes) == 0;
    if (append) {
        // The header count is written after the record: either is there.
        const bool counted = header[0] == e[24] && Le32(U(header) + 4) == r;
        return r == then + 1 && (now == then || now == r) && (sameHeader || counted);
    }
    if (!sameHeader || now != then || r < 1 || r > now) return false;
    std::vector<char> on(RecLen());
    if (!table_.TableFile().ReadAt(RecordPos(r), on.data(), on.size())) return false;
    const char* fresh = e + kEntryHead;
    const char* old = fresh + RecLen();
    const uint64_t at = RecordPos(r);
    for (size_t from = 0; from < RecLen();) {
        const size_t to =
            std::min<uint64_t>(RecLen(), (at + from) / kDiskPage * kDiskPage + kDiskPage - at);
        const size_t n = to - from;
        if (std::memcmp(on.data() + from, fresh + from, n) != 0 &&
            std::memcmp(on.data() + from, old + from, n) != 0)
            return false;
        from = to;
    }
    return true;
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
    for (uint64_t k = w; k < wholes_.next && k * per < last; ++k) {
        if (k > w && wholes_.Has(k)) continue; // journalled already
        for (uint64_t r = k * per + 1; r <= std::min<uint64_t>((k + 1) * per, last); ++r, ++n)
            if (!AddImage(chunk, uint32_t(r))) return false;
    }
    if (n > 0 && !WriteChunk(chunk, n, kImagesChunk, count)) return false;
    wholes_.Done(w);
    return true;
}

// `chunk` (its head's room first) finished (count, kind, the run's number,
// hash) and added to the run's journal.
bool Journal::WriteChunk(std::vector<char>& chunk, uint32_t n, uint32_t kind, uint32_t count) {
    if (!live_) number_ = NewRunNumber();
    auto* u = reinterpret_cast<unsigned char*>(chunk.data());
    PutLe32(u, n);
    PutLe32(u + 4, kind);
    PutLe32(u + 8, uint32_t(number_));
    PutLe32(u + 12, uint32_t(number_ >> 32));
    PutHash(chunk);
    return WriteRun(chunk.data(), chunk.size(), count);
}

bool Journal::BeforeHeader(const char* header) {
    if (!live_) return true;
    std::vector<char> chunk(kChunkHead, 0);
    chunk.insert(chunk.end(), header, header + kHeaderBytes);
    return WriteChunk(chunk, 1, kHeaderChunk, start_);
}

// Adds `chunk` to the run's journal and syncs it; the first time in a run,
// the journal's lock is taken and the run's head written first.
bool Journal::WriteRun(const char* chunk, size_t size, uint32_t count) {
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
        b.resize(kRunHead - 8);
        auto* u = reinterpret_cast<unsigned char*>(b.data());
        std::memcpy(b.data(), kRunMagic, sizeof kRunMagic);
        PutLe32(u + 8, h.headerLength);
        PutLe32(u + 12, h.recordLength);
        PutLe32(u + 16, count);
        PutLe32(u + 24, uint32_t(number_));
        PutLe32(u + 28, uint32_t(number_ >> 32));
        const std::string& boot = ThisBoot();
        std::memcpy(b.data() + 32, boot.data(), std::min(boot.size(), kRunBootBytes));
        if (!HeaderNow(b.data() + 72)) {
            run_.Close();
            dbf.Unlock(kLockOffset, 1);
            return false;
        }
        PutHash(b);
        end_ = 0;
    }
    // A chunk of a live run goes from where it is (no copy of it).
    if (chunk && !b.empty()) b.insert(b.end(), chunk, chunk + size);
    const char* data = b.empty() ? chunk : b.data();
    const size_t n = b.empty() ? (chunk ? size : 0) : b.size();
    const bool ok =
        (n == 0 || run_.WriteAt(end_, data, n)) && run_.Sync() && (!made || SyncFolderOf(path_));
    if (!live_) {
        if (!ok) {
            run_.Close();
            dbf.Unlock(kLockOffset, 1);
            return false;
        }
        live_ = true;
        start_ = count;
    }
    end_ += n;
    return ok;
}

bool Journal::EndRun() {
    if (!live_) return true;
    if (!run_.Truncate(0) || !run_.Sync()) return false;
    DropRun();
    return true;
}

void Journal::DropRun() {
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
    if (!live_) return true;
    files.push_back(&run_);
    return run_.Truncate(0);
}

// The whole chunks of a run's journal of `size` bytes, in order, each
// handed to `each` (false stops the walk); a chunk not whole, or not of the
// run, ends them (`cut`, when given, hears whether one did).
template <typename Each>
bool Journal::EachChunk(File& j, uint64_t size, const char* number, Each each, bool* cut) {
    uint64_t at = kRunHead;
    std::vector<char> chunk;
    while (at + kChunkHead + 8 <= size) {
        chunk.resize(kChunkHead);
        if (!j.ReadAt(at, chunk.data(), kChunkHead)) break;
        const auto* c = U(chunk.data());
        const uint64_t n = Le32(c);
        const uint32_t kind = Le32(c + 4);
        const uint64_t body = kind == kHeaderChunk ? kHeaderBytes : n * (4 + RecLen());
        const uint64_t whole = kChunkHead + body + 8;
        if (std::memcmp(chunk.data() + 8, number, 8) != 0 || kind > kHeaderChunk ||
            at + whole > size)
            break;
        chunk.resize(whole);
        if (!j.ReadAt(at, chunk.data(), whole) || !HashFits(chunk.data(), whole)) break;
        if (!each(kind, n, chunk.data() + kChunkHead)) return false;
        at += whole;
    }
    if (cut) *cut = at != size;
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
// not fit the table beside it is refused (ForeignJournal, nothing changed):
// another layout; a start past the records the file holds, or below the
// count its header had then; a header that is neither the one the run
// found nor one it noted before writing it.
Status Journal::UndoRun(File& j, uint64_t size) {
    const dbf::Header& h = table_.TableHeader();
    File& dbf = table_.TableFile();
    std::vector<char> head(kRunHead);
    const auto* u = U(head.data());
    if (j.ReadAt(0, head.data(), head.size()) && HashFits(head.data(), head.size())) {
        if (Le32(u + 8) != h.headerLength || Le32(u + 12) != h.recordLength)
            return Status::ForeignJournal;
        const std::string boot(head.data() + 32, strnlen(head.data() + 32, kRunBootBytes));
        const char* number = head.data() + 24;
        if (boot.empty() || boot != ThisBoot()) {
            const uint32_t start = Le32(u + 16);
            char header[kHeaderBytes];
            if (!HeaderNow(header)) return Status::IoError;
            bool known = std::memcmp(header, head.data() + 72, kHeaderBytes) == 0, cut = false;
            EachChunk(
                j, size, number,
                [&](uint32_t kind, uint64_t, const char* body) {
                    if (kind == kHeaderChunk && std::memcmp(header, body, kHeaderBytes) == 0)
                        known = true;
                    return true;
                },
                &cut);
            // A journal cut or torn after its last chunk (its emptying at the
            // run's end not on the disk) may have lost the note of the header
            // the run wrote: one that counts the records the run found, and
            // more, is the run's then.
            if (!known && cut && header[0] == head[72] && Le32(U(header) + 4) >= start)
                known = true;
            if (!known || start > RecordsNow() || Le32(u + 72 + 4) > start)
                return Status::ForeignJournal;
            std::vector<bool> back(size_t(start) + 1, false);
            const bool written =
                EachChunk(j, size, number, [&](uint32_t kind, uint64_t n, const char* body) {
                    for (uint64_t e = 0; kind == kImagesChunk && e < n; ++e) {
                        const char* entry = body + e * (4 + RecLen());
                        const uint32_t r = Le32(U(entry));
                        if (r < 1 || r > start || back[r]) continue;
                        back[r] = true;
                        if (!dbf.WriteAt(RecordPos(r), entry + 4, RecLen())) return false;
                    }
                    return true;
                });
            if (!written) return Status::IoError;
            const int64_t end = dbf.Size();
            if ((end > int64_t(RecordPos(start + 1)) || Le32(U(header) + 4) != start) &&
                !table_.CutToRecords(start))
                return Status::IoError;
            if (!dbf.Sync()) return Status::IoError;
        } else if (!table_.SyncWrittenFiles()) {
            return Status::IoError;
        }
    }
    return j.Truncate(0) && j.Sync() ? Status::Ok : Status::IoError;
}

} // namespace vyn::xbase
