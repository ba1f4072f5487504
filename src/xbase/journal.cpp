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
// whether the record was appended, the record's image, and a hash of all
// that before it.
constexpr char kEntryMagic[8] = {'V', 'Y', 'N', 'R', 'J', 'N', 'L', '1'};
constexpr size_t kEntryHead = 24;
// The run journal: a head (magic, header and record length, the records at
// the run's start, a number of this run, the boot, a hash), then chunks of
// old images (count, the run's number, each record's number and image, a
// hash).
constexpr char kRunMagic[8] = {'V', 'Y', 'N', 'R', 'U', 'N', 'J', '1'};
constexpr size_t kRunHead = 80;
constexpr size_t kRunBootBytes = 40;
constexpr size_t kChunkHead = 16;
// The old images journalled at once: those of the records across the page
// boundaries of a stretch of the file, as many as fit in this.
constexpr size_t kRunChunkBytes = size_t(256) << 10;

constexpr char kEof = static_cast<char>(dbf::kEofMark);

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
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

} // namespace

// ---------------------------------------------------------------- the record journal

Status Journal::BeginRecord(uint32_t r, const char* image, bool append) {
    File& dbf = table_.TableFile();
    if (!dbf.Lock(kLockOffset, 1, File::LockKind::Write, EngineSettings().lockTimeoutMs))
        return Status::LockFailed;
    if (!WriteEntry(entry_, r, image, append)) {
        entry_.Close();
        dbf.Unlock(kLockOffset, 1);
        return Status::IoError;
    }
    return Status::Ok;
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
bool Journal::WriteEntry(File& j, uint32_t r, const char* image, bool append) {
    const bool existed = FileExists(path_);
    if (!existed) WriteStep(-1, StepKind::Path);
    if (j.Open(path_, true, true) != 0) return false;
    if (existed && !Replay(j)) return false;
    const dbf::Header& h = table_.TableHeader();
    std::vector<char> b(kEntryHead + RecLen() + 8, 0);
    unsigned char* u = reinterpret_cast<unsigned char*>(b.data());
    std::memcpy(b.data(), kEntryMagic, sizeof kEntryMagic);
    PutLe32(u + 8, h.headerLength);
    PutLe32(u + 12, h.recordLength);
    PutLe32(u + 16, r);
    b[20] = append ? 1 : 0;
    std::memcpy(b.data() + kEntryHead, image, RecLen());
    const uint64_t hash = HashBytes(b.data(), b.size() - 8);
    PutLe32(u + b.size() - 8, uint32_t(hash));
    PutLe32(u + b.size() - 4, uint32_t(hash >> 32));
    return j.WriteAt(0, b.data(), b.size()) && j.Sync() && (existed || SyncFolderOf(path_));
}

// Under the journal lock: a whole entry left in the journal (a commit
// that did not finish, or whose end never reached the disk) has its
// record written again as that commit meant it, the table synced, and
// the journal emptied. An entry not whole was never followed by a write.
bool Journal::Replay(File& j) {
    const int64_t size = j.Size();
    if (size <= 0) return size == 0;
    if (char magic[8]; uint64_t(size) >= kRunHead && j.ReadAt(0, magic, sizeof magic) &&
                       std::memcmp(magic, kRunMagic, sizeof magic) == 0)
        return UndoRun(j, uint64_t(size));
    const dbf::Header& h = table_.TableHeader();
    File& dbf = table_.TableFile();
    const size_t want = kEntryHead + RecLen() + 8;
    std::vector<char> b(want);
    const auto* u = reinterpret_cast<const unsigned char*>(b.data());
    if (uint64_t(size) == want && j.ReadAt(0, b.data(), want) &&
        std::memcmp(b.data(), kEntryMagic, sizeof kEntryMagic) == 0 &&
        Le32(u + 8) == h.headerLength && Le32(u + 12) == h.recordLength && Le32(u + 16) >= 1 &&
        Le32(u + 16) <= dbf::kMaxRecords && HashFits(b.data(), want)) {
        const uint32_t r = Le32(u + 16);
        const int64_t end = dbf.Size();
        if (!dbf.WriteAt(RecordPos(r), b.data() + kEntryHead, RecLen())) return false;
        if (b[20] && end >= 0 && uint64_t(end) <= RecordPos(r + 1) &&
            !dbf.WriteAt(RecordPos(r + 1), &kEof, 1))
            return false;
        if (!dbf.Sync()) return false;
    }
    return j.Truncate(0) && j.Sync();
}

Status Journal::Recover(bool* tried) {
    if (path_.empty() || live_ || !FileExists(path_)) return Status::Ok;
    File& dbf = table_.TableFile();
    if (!dbf.TryLock(kLockOffset, 1, File::LockKind::Write)) return Status::Ok;
    if (tried) *tried = true;
    File j;
    bool ok = j.Open(path_, true) != 0 || Replay(j);
    dbf.Unlock(kLockOffset, 1);
    return ok ? Status::Ok : Status::IoError;
}

void Journal::RemoveIfEmpty() {
    File& dbf = table_.TableFile();
    if (path_.empty() || !FileExists(path_) || !dbf.TryLock(kLockOffset, 1, File::LockKind::Write))
        return;
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0 && st.st_size == 0) {
        WriteStep(-1, StepKind::Path);
        ::unlink(path_.c_str());
    }
    dbf.Unlock(kLockOffset, 1);
}

// ---------------------------------------------------------------- the run journal

uint64_t Journal::StretchBoundaries() const {
    return std::max<uint64_t>(1, kRunChunkBytes / (RecLen() + 4));
}

// Once a stretch of the file a run. A run going up the file (each stretch
// asked for the one after the last span) has the span doubled, up to
// kMostStretches at once: a pass over a large table syncs a few times, not
// once per stretch. Stretches journalled already are left out.
bool Journal::JournalStretch(uint64_t g, uint32_t count) {
    const dbf::Header& h = table_.TableHeader();
    const uint32_t last = live_ ? start_ : count;
    const uint64_t per = StretchBoundaries();
    constexpr uint64_t kMostStretches = 32;
    span_ = live_ && g == nextStretch_ ? std::min(span_ * 2, kMostStretches) : 1;
    nextStretch_ = g + span_;
    if (stretches_.size() < nextStretch_) stretches_.resize(nextStretch_);
    // One buffer for the run's chunks, made once for the largest: a large
    // one grown a record at a time, and made afresh each time, costs a page
    // fault for each of its pages again and again.
    std::vector<char>& chunk = chunk_;
    chunk.reserve(kChunkHead + size_t(span_ * per) * (4 + RecLen()) + 8);
    chunk.assign(kChunkHead, 0);
    uint32_t n = 0;
    for (uint64_t b = g * per; b < nextStretch_ * per; ++b) {
        if (b % per == 0 && b > g * per && stretches_[b / per]) {
            b += per - 1; // journalled already
            continue;
        }
        const uint64_t at = b * kDiskPage;
        if (at <= h.headerLength || (at - h.headerLength) % RecLen() == 0) continue;
        const uint64_t r = (at - h.headerLength) / RecLen() + 1;
        if (r > last) break;
        if (FirstBoundary(uint32_t(r)) != b) continue; // a long one: at its first boundary
        const size_t was = chunk.size();
        chunk.resize(was + 4 + RecLen());
        PutLe32(reinterpret_cast<unsigned char*>(chunk.data() + was), uint32_t(r));
        if (!table_.ReadRecordImage(uint32_t(r), chunk.data() + was + 4)) return false;
        ++n;
    }
    if (n > 0) {
        if (!live_) number_ = NewRunNumber();
        auto* u = reinterpret_cast<unsigned char*>(chunk.data());
        PutLe32(u, n);
        PutLe32(u + 8, uint32_t(number_));
        PutLe32(u + 12, uint32_t(number_ >> 32));
        PutHash(chunk);
        if (!WriteRun(chunk.data(), chunk.size(), count)) return false;
    }
    for (uint64_t k = g; k < nextStretch_; ++k)
        stretches_[k] = true;
    return true;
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
        made = !FileExists(path_);
        if (made) WriteStep(-1, StepKind::Path);
        // What a writer that died left is put in place first.
        if (run_.Open(path_, true, true) != 0 || (!made && !Replay(run_))) {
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
    stretches_.clear();
    nextStretch_ = 0;
    span_ = 1;
    std::vector<char>().swap(chunk_);
}

bool Journal::EmptyRun(std::vector<File*>& files) {
    if (!live_) return true;
    files.push_back(&run_);
    return run_.Truncate(0);
}

// Under the journal lock, a run's journal a writer left (see table.h):
// stamped with this boot, the writer died and every write it made is in
// the system's cache: the records stay as they are, and the memo file and
// the table are synced before the journal is emptied (a power cut after
// that must not find the run's writes half on the disk and nothing to take
// them back). Stamped with another
// boot, the system stopped: each whole chunk's old images are written back
// and records appended in the run are cut off, so every record is as the
// run found it or as it left it. A head that is not whole was never
// followed by a write.
bool Journal::UndoRun(File& j, uint64_t size) {
    const dbf::Header& h = table_.TableHeader();
    File& dbf = table_.TableFile();
    std::vector<char> head(kRunHead);
    const auto* u = reinterpret_cast<const unsigned char*>(head.data());
    if (j.ReadAt(0, head.data(), head.size()) && HashFits(head.data(), head.size()) &&
        Le32(u + 8) == h.headerLength && Le32(u + 12) == h.recordLength) {
        const std::string boot(head.data() + 32, strnlen(head.data() + 32, kRunBootBytes));
        if (boot.empty() || boot != ThisBoot()) {
            const uint32_t start = Le32(u + 16);
            uint64_t at = kRunHead;
            std::vector<char> chunk;
            while (at + kChunkHead + 8 <= size) {
                chunk.resize(kChunkHead);
                if (!j.ReadAt(at, chunk.data(), kChunkHead)) break;
                const auto* c = reinterpret_cast<const unsigned char*>(chunk.data());
                const uint64_t n = Le32(c);
                const uint64_t whole = kChunkHead + n * (4 + RecLen()) + 8;
                if (std::memcmp(chunk.data() + 8, head.data() + 24, 8) != 0 || at + whole > size)
                    break;
                chunk.resize(whole);
                if (!j.ReadAt(at, chunk.data(), whole) || !HashFits(chunk.data(), whole)) break;
                for (uint64_t e = 0; e < n; ++e) {
                    const char* entry = chunk.data() + kChunkHead + e * (4 + RecLen());
                    const uint32_t r = Le32(reinterpret_cast<const unsigned char*>(entry));
                    if (r >= 1 && r <= start && !dbf.WriteAt(RecordPos(r), entry + 4, RecLen()))
                        return false;
                }
                at += whole;
            }
            const int64_t end = dbf.Size();
            if (end > int64_t(RecordPos(start + 1)) && !table_.CutToRecords(start)) return false;
            if (!dbf.Sync()) return false;
        } else if (!table_.SyncWrittenFiles()) {
            return false;
        }
    }
    return j.Truncate(0) && j.Sync();
}

} // namespace vyn::xbase
