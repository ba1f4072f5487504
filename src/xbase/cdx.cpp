#include "xbase/cdx.h"
#include "xbase/settings.h"

#include "xbase/bytes.h"
#include "xbase/fileio.h"
#include "xbase/parallel.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_set>

namespace vyn::xbase {

namespace {

constexpr uint32_t kPage = 512;
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr size_t kLeafRoom = kPage - 24;     // bytes for entries and key data
constexpr size_t kInteriorRoom = kPage - 12; // bytes for interior entries
constexpr off_t kLockByte = 0x7FFFFFFE;
// The file header's two pages: no node lives below.
constexpr uint32_t kHeaderEnd = 1024;
// Held for writing by the one writer of the file, before the page lock: for
// one change, or for a whole run (see HoldRun). Readers never take it.
constexpr off_t kWriterByte = 0x7FFFFFFD;
// Reserved header bytes that say "changes of an exclusive session were not
// all written": set with the first held-back change, cleared when written.
constexpr off_t kOpenMark = 0x1E0;
constexpr char kOpenMarkText[4] = {'V', 'Y', 'N', 'W'};
// A shared lookup reads the file header and the tag headers within this
// many bytes of the start in one read (a tag made with the file lies there).
constexpr size_t kHeaderSpan = 8192;

constexpr uint8_t kOptUnique = 0x01;
constexpr uint8_t kOptFor = 0x08;
constexpr uint8_t kOptCompact = 0x20;
constexpr uint8_t kOptCompound = 0x40;
// The tag directory's options, as a new compound file has them.
constexpr uint8_t kDirOptions = 0xE0;

int BitsFor(uint32_t v) {
    return int(std::bit_width(v));
}

std::string UpperName(std::string_view s) {
    std::string r;
    for (char c : s) {
        if (c == ' ') break;
        r += (c >= 'a' && c <= 'z') ? char(c - 32) : c;
    }
    if (r.size() > 10) r.resize(10);
    return r;
}

} // namespace

struct CdxFile::Node {
    uint32_t offset = 0;
    uint16_t attr = 0;
    uint32_t left = kNone;
    uint32_t right = kNone;
    bool leaf = true;
    uint16_t keyLen = 0;
    char fill = ' ';
    bool dirty = false;
    // Key bytes a compressed leaf needs and its largest record number
    // (an upper bound after erasing); dataBytes < 0: not measured yet.
    int64_t dataBytes = -1;
    uint32_t maxRec = 0;
    // Filled by bulk builds only: the compression of each entry, known already.
    std::vector<uint16_t> dups, trails;
    std::vector<char> keys;
    std::vector<uint32_t> recs;
    std::vector<uint32_t> kids;
    size_t Count() const { return recs.size(); }
    const char* Key(size_t i) const { return keys.data() + i * keyLen; }
    char* Key(size_t i) { return keys.data() + i * keyLen; }
};

struct CdxFile::Tag {
    OrderInfo info;
    uint32_t header = 0;
    uint32_t root = 0;
    uint32_t counter = 0;
    uint8_t options = 0;
    bool headerDirty = false;
    KeyType type = KeyType::Char;
    char fill = ' ';
    // Where the last navigation stood, to step without searching again.
    uint32_t curLeaf = kNone;
    size_t curIdx = 0;
    uint64_t curGen = 0;
    // A held run's key changes not made in the tree yet, in the order they
    // came (see Defer): key bytes, record numbers, erase (1) or insert (0).
    std::vector<char> pendKeys;
    std::vector<uint32_t> pendRecs;
    std::vector<uint8_t> pendErase;
};

namespace {

// Size in a compressed leaf of the node's entries [from, to), the first of
// them stored without a shared prefix.
struct LeafLayout {
    int recBits, dupBits, trailBits, bytes;
};

LeafLayout LayoutFor(uint16_t keyLen, uint32_t maxRec) {
    LeafLayout l{};
    l.dupBits = l.trailBits = BitsFor(keyLen);
    int rb = std::max(BitsFor(maxRec), 1);
    int total = rb + 2 * l.dupBits;
    l.bytes = (total + 7) / 8;
    l.recBits = l.bytes * 8 - 2 * l.dupBits;
    if (l.recBits > 32) {
        l.recBits = 32;
    }
    return l;
}

size_t Trail(const char* key, uint16_t keyLen, char fill) {
    // Eight bytes at a time from the end (the last byte of the eight is the
    // word's top one on a little-endian machine), then byte by byte.
    const uint64_t fills = 0x0101010101010101ULL * static_cast<unsigned char>(fill);
    size_t t = 0;
    for (uint64_t w; t + 8 <= keyLen; t += 8) {
        std::memcpy(&w, key + keyLen - t - 8, 8);
        if (const uint64_t other = w ^ fills)
            return t + size_t(std::endian::native == std::endian::little
                                  ? std::countl_zero(other)
                                  : std::countr_zero(other)) /
                           8;
    }
    while (t < keyLen && key[keyLen - 1 - t] == fill)
        ++t;
    return t;
}

size_t Common(const char* a, const char* b, uint16_t keyLen) {
    // Eight bytes at a time (the first of the eight is the word's low byte
    // on a little-endian machine), then byte by byte.
    size_t d = 0;
    for (uint64_t x, y; d + 8 <= keyLen; d += 8) {
        std::memcpy(&x, a + d, 8);
        std::memcpy(&y, b + d, 8);
        if (const uint64_t other = x ^ y)
            return d + size_t(std::endian::native == std::endian::little
                                  ? std::countr_zero(other)
                                  : std::countl_zero(other)) /
                           8;
    }
    while (d < keyLen && a[d] == b[d])
        ++d;
    return d;
}

// Key bytes of entry i as stored after entry i-1.
size_t EntryBytes(const CdxFile::Node& n, size_t i) {
    size_t trail = Trail(n.Key(i), n.keyLen, n.fill);
    size_t dup = i == 0 ? 0 : std::min(Common(n.Key(i - 1), n.Key(i), n.keyLen), n.keyLen - trail);
    return n.keyLen - trail - dup;
}

void Measure(CdxFile::Node& n) {
    n.dataBytes = 0;
    n.maxRec = 0;
    for (size_t i = 0; i < n.Count(); ++i) {
        n.dataBytes += int64_t(EntryBytes(n, i));
        n.maxRec = std::max(n.maxRec, n.recs[i]);
    }
}

size_t MeasuredBytes(const CdxFile::Node& n) {
    return size_t(n.dataBytes) + n.Count() * size_t(LayoutFor(n.keyLen, n.maxRec).bytes);
}

size_t LeafBytes(const CdxFile::Node& n, size_t from, size_t to) {
    if (from >= to) return 0;
    uint32_t maxRec = 0;
    size_t data = 0;
    for (size_t i = from; i < to; ++i) {
        maxRec = std::max(maxRec, n.recs[i]);
        size_t trail = Trail(n.Key(i), n.keyLen, n.fill);
        size_t dup =
            i == from ? 0 : std::min(Common(n.Key(i - 1), n.Key(i), n.keyLen), n.keyLen - trail);
        data += n.keyLen - trail - dup;
    }
    LeafLayout l = LayoutFor(n.keyLen, maxRec);
    return data + (to - from) * size_t(l.bytes);
}

// A cleared leaf page with its head: neighbours, count and the entry layout
// its largest record number needs; false when the record does not fit.
bool StartLeaf(unsigned char* page, uint16_t attr, size_t count, uint32_t left, uint32_t right,
               uint16_t keyLen, uint32_t maxRec, LeafLayout& l) {
    std::memset(page, 0, kPage);
    PutLe16(page, attr);
    PutLe16(page + 2, uint16_t(count));
    PutLe32(page + 4, left);
    PutLe32(page + 8, right);
    l = LayoutFor(keyLen, maxRec);
    if (BitsFor(maxRec) > l.recBits) return false;
    uint32_t recMask = l.recBits >= 32 ? 0xFFFFFFFFu : ((1u << l.recBits) - 1);
    PutLe32(page + 14, recMask);
    page[18] = uint8_t((1u << l.dupBits) - 1);
    page[19] = uint8_t((1u << l.trailBits) - 1);
    page[20] = uint8_t(l.recBits);
    page[21] = uint8_t(l.dupBits);
    page[22] = uint8_t(l.trailBits);
    page[23] = uint8_t(l.bytes);
    return true;
}

// A tag header of 1024 bytes (see the tags section); false when the
// expressions do not fit.
bool BuildHeader(unsigned char* h, uint32_t root, uint16_t keyLen, uint8_t options, bool descending,
                 const std::string& keyExpr, const std::string& forExpr);

bool EncodeLeaf(const CdxFile::Node& n, unsigned char* page) {
    uint32_t maxRec = 0;
    for (uint32_t r : n.recs)
        maxRec = std::max(maxRec, r);
    LeafLayout l;
    if (!StartLeaf(page, n.attr, n.Count(), n.left, n.right, n.keyLen, maxRec, l)) return false;
    size_t entryEnd = 24 + n.Count() * size_t(l.bytes);
    size_t pos = kPage;
    for (size_t i = 0; i < n.Count(); ++i) {
        const char* k = n.Key(i);
        size_t trail, dup;
        if (n.dups.size() == n.Count()) {
            trail = n.trails[i];
            dup = n.dups[i];
        } else {
            trail = Trail(k, n.keyLen, n.fill);
            dup = i == 0 ? 0 : std::min(Common(n.Key(i - 1), k, n.keyLen), n.keyLen - trail);
        }
        size_t len = n.keyLen - trail - dup;
        if (pos < entryEnd + len) return false;
        pos -= len;
        std::memcpy(page + pos, k + dup, len);
        uint64_t v = uint64_t(n.recs[i]) | (uint64_t(dup) << l.recBits) |
                     (uint64_t(trail) << (l.recBits + l.dupBits));
        unsigned char* e = page + 24 + i * size_t(l.bytes);
        for (int b = 0; b < l.bytes; ++b)
            e[b] = (v >> (8 * b)) & 0xff;
    }
    PutLe16(page + 12, uint16_t(pos - entryEnd));
    return true;
}

bool EncodeInterior(const CdxFile::Node& n, unsigned char* page) {
    std::memset(page, 0, kPage);
    size_t step = size_t(n.keyLen) + 8;
    if (12 + n.Count() * step > kPage) return false;
    PutLe16(page, n.attr);
    PutLe16(page + 2, uint16_t(n.Count()));
    PutLe32(page + 4, n.left);
    PutLe32(page + 8, n.right);
    for (size_t i = 0; i < n.Count(); ++i) {
        unsigned char* e = page + 12 + i * step;
        std::memcpy(e, n.Key(i), n.keyLen);
        PutBe32(e + n.keyLen, n.recs[i]);
        PutBe32(e + n.keyLen + 4, n.kids[i]);
    }
    return true;
}

size_t InteriorCapacity(uint16_t keyLen) {
    return kInteriorRoom / (size_t(keyLen) + 8);
}

} // namespace

// ---------------------------------------------------------------- file

CdxFile::CdxFile() = default;

CdxFile::~CdxFile() {
    // Nobody is left to tell: a caller that must know closes first.
    Ignore(Close());
}

Status CdxFile::Close() {
    Status s = Status::Ok;
    if (fd_ >= 0) {
        held_ = 0;
        runHeld_ = false;
        if (!readOnly_) s = Flush();
        if (failed_) KeepMark();
        ::close(fd_);
        fd_ = -1;
    }
    head_.Unmap();
    headView_ = -1;
    DropCache();
    return s;
}

const OrderInfo& CdxFile::Info(int tag) const {
    return tags_[size_t(tag)]->info;
}

CdxFile::Tag* CdxFile::TagAt(int tag) {
    if (tag < 0 || size_t(tag) >= tags_.size()) return nullptr;
    return tags_[size_t(tag)].get();
}

int CdxFile::FindTag(std::string_view name) const {
    std::string n = UpperName(name);
    for (size_t i = 0; i < tags_.size(); ++i)
        if (tags_[i]->info.name == n) return int(i);
    return -1;
}

CdxFile::Node* CdxFile::Cached(uint32_t off) const {
    size_t i = off / kPage;
    return i < slots_.size() ? slots_[i] : nullptr;
}

CdxFile::Node* CdxFile::Keep(std::unique_ptr<Node> n) {
    size_t i = n->offset / kPage;
    if (i >= slots_.size()) slots_.resize(std::max(i + 1, slots_.size() * 2), nullptr);
    Node* raw = n.get();
    slots_[i] = raw;
    cache_[n->offset] = std::move(n);
    return raw;
}

void CdxFile::Forget(uint32_t off) {
    size_t i = off / kPage;
    if (i < slots_.size()) slots_[i] = nullptr;
    cache_.erase(off);
}

void CdxFile::DropReadPages() {
    if (!dirty_.empty() || held_ > 0 || runHeld_) return;
    for (const auto& t : tags_)
        if (!t->pendRecs.empty()) return;
    DropCache();
}

void CdxFile::DropCache() {
    nearLeaf_ = nullptr;
    slots_.clear();
    cache_.clear();
    dirty_.clear();
    ++gen_;
}

Status CdxFile::SetKeyType(int tag, KeyType type) {
    Tag* t = TagAt(tag);
    if (!t || t->type == type) return Status::Ok;
    // The pages in memory go out before they are read with another type.
    if (Status s = WritePages(); s != Status::Ok) return s;
    t->type = type;
    t->fill = KeyFill(type);
    DropCache();
    return Status::Ok;
}

Status CdxFile::Open(const std::string& path, bool readOnly, bool shared,
                     std::unique_ptr<CdxFile>& out) {
    const int fd = ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? Status::NotFound : Status::IoError;
    return OpenAt(fd, path, readOnly, shared, out);
}

Status CdxFile::OpenCopy(int fd, const std::string& path, std::unique_ptr<CdxFile>& out) {
    return OpenAt(fd, path, false, false, out);
}

Status CdxFile::OpenAt(int fd, const std::string& path, bool readOnly, bool shared,
                       std::unique_ptr<CdxFile>& out) {
    std::unique_ptr<CdxFile> f(new CdxFile());
    f->path_ = path;
    f->readOnly_ = readOnly;
    f->shared_ = shared;
    f->fd_ = fd;
    Status s = f->Begin(false);
    if (s != Status::Ok) return s;
    s = f->ReadHeaderAndTags();
    if (Status e = f->End(false, s); s == Status::Ok) s = e;
    if (s != Status::Ok) return s;
    out = std::move(f);
    return Status::Ok;
}

Status CdxFile::ReadTagHeader(uint32_t offset, Tag& t, bool marked, const unsigned char* have) {
    unsigned char buf[1024];
    if (offset % kPage != 0 || uint64_t(offset) + 1024 > fileEnd_) return Status::Corrupt;
    if (!have && start_ && offset + sizeof buf <= startSize_) have = start_ + offset;
    if (!have && !ReadAll(fd_, buf, sizeof buf, offset)) return Status::Corrupt;
    const unsigned char* h = have ? have : buf;
    t.header = offset;
    t.root = Le32(h);
    t.counter = Le32(h + 8);
    t.info.keyLen = Le16(h + 12);
    t.options = h[14];
    // A marked file may end before its root: the change under way had put
    // the root on a page that never reached the disk. The orders are rebuilt
    // from the table, as for any marked file, without reading the old tree.
    if (t.info.keyLen == 0 || t.info.keyLen > 240 || t.root % kPage != 0 || t.root < kPage ||
        (t.root >= fileEnd_ && !marked))
        return Status::Corrupt;
    t.info.unique = (t.options & kOptUnique) != 0;
    t.info.descending = Le16(h + 502) != 0;
    // The key expression comes first in the pool, the FOR expression after
    // its terminating zero.
    const char* pool = reinterpret_cast<const char*>(h + 512);
    size_t keyEnd = strnlen(pool, 512);
    t.info.keyExpr.assign(pool, keyEnd);
    t.info.forExpr.clear();
    if (keyEnd + 1 < 512 && (Le16(h + 506) > 1 || (t.options & kOptFor)))
        t.info.forExpr.assign(pool + keyEnd + 1, strnlen(pool + keyEnd + 1, 512 - keyEnd - 1));
    return Status::Ok;
}

Status CdxFile::ReadHeaderAndTags() {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return Status::IoError;
    if (st.st_size > 0xFFFFFE00LL) return Status::Corrupt;
    fileEnd_ = uint32_t(st.st_size / kPage * kPage);
    // The file's header, its open mark and the first tag header (the tag
    // directory of a compound file) lie in the first 1024 bytes; the pages
    // after them are most often the directory's and the tags' headers: the
    // start of the file is read at once and they are taken from it.
    unsigned char h[4096] = {};
    const size_t startSize = std::min<size_t>(sizeof h, fileEnd_);
    if (!ReadAll(fd_, h, std::min<size_t>(sizeof h, size_t(st.st_size)), 0)) return Status::IoError;
    start_ = h;
    startSize_ = startSize;
    struct Forget {
        CdxFile& f;
        ~Forget() { f.start_ = nullptr, f.startSize_ = 0; }
    } forget{*this};
    counter_ = Le32(h + 8);
    freeHead_ = Le32(h + 4);
    freeLinks_.clear();
    freeDirty_ = false;
    compound_ = (h[14] & kOptCompound) != 0;
    leftOpen_ = st.st_size >= kOpenMark + 4 && std::memcmp(h + kOpenMark, kOpenMarkText, 4) == 0;
    const bool marked = leftOpen_;
    relist_ = false;
    if (st.st_size < 1024 && !(marked && compound_)) return Status::Corrupt;
    // The mark of a run that holds the file now is no damage: the pages on
    // disk are still those from before the run.
    if (leftOpen_ && shared_ && WriteLockedElsewhere(fd_, kWriterByte)) leftOpen_ = false;
    tags_.clear();
    DropCache();
    if (!compound_) {
        auto t = std::make_unique<Tag>();
        Status s = ReadTagHeader(0, *t, marked, h);
        if (s != Status::Ok) return s;
        std::string base = path_;
        size_t slash = base.find_last_of('/');
        if (slash != std::string::npos) base = base.substr(slash + 1);
        size_t dot = base.find_last_of('.');
        if (dot != std::string::npos) base.resize(dot);
        t->info.name = UpperName(base);
        tags_.push_back(std::move(t));
        return Status::Ok;
    }
    // A marked file is rebuilt from its table whatever is left of it. A tag
    // whose header is not whole in the file (a cut before it reached the
    // disk: the tag being made, always the last) is left out with every
    // tag after it, so that the orders kept keep their numbers; a directory
    // that cannot be read to its end (the file cut within its header or its
    // pages, a root past the end) names no tag that can be trusted so: none
    // is kept. The repair then writes the directory anew (RemakeDirectory).
    auto damaged = [&](Status s) {
        if (s != Status::Corrupt || !marked) return false;
        relist_ = true;
        return true;
    };
    dir_ = std::make_unique<Tag>();
    std::vector<std::pair<uint32_t, std::string>> found;
    Status s = ReadTagHeader(0, *dir_, false, h);
    if (s == Status::Ok && dir_->info.keyLen != 10) s = Status::Corrupt;
    if (s == Status::Ok) {
        IndexEntry e;
        s = FirstIn(*dir_, e, false);
        while (s == Status::Ok) {
            if (found.size() > 4096) return Status::Corrupt;
            found.emplace_back(e.recno, UpperName(e.key));
            IndexEntry next;
            s = NextIn(*dir_, e, next, false);
            e = std::move(next);
        }
        if (s == Status::NotFound) s = Status::Ok;
    }
    if (s != Status::Ok && !damaged(s)) return s;
    if (relist_) found.clear();
    // Tags in the order they were written: by the position of their headers.
    std::sort(found.begin(), found.end());
    for (auto& [off, name] : found) {
        auto t = std::make_unique<Tag>();
        s = ReadTagHeader(off, *t, marked);
        if (s != Status::Ok && damaged(s)) break;
        if (s != Status::Ok) return s;
        t->info.name = name;
        tags_.push_back(std::move(t));
    }
    if (relist_) {
        if (!leftOpen_) return Status::Corrupt; // a live run's file, cut under it
        // The header pages are written anew: a tag there (the first, by
        // position) goes, and so every tag.
        if (!tags_.empty() && tags_.front()->header < kHeaderEnd) tags_.clear();
        dir_->info.keyLen = 10;
    }
    return Status::Ok;
}

Status CdxFile::Begin(bool write, Tag* only) {
    if (fd_ < 0) return Status::NotOpen;
    if (write && readOnly_) return Status::ReadOnly;
    if (!shared_ || held_ > 0) return Status::Ok; // held: nobody else changed the file
    const int timeout = EngineSettings().lockTimeoutMs;
    if (write) {
        if (!LockByte(fd_, kWriterByte, F_WRLCK, timeout)) return Status::LockFailed;
        writer_ = true;
    }
    if (!LockByte(fd_, kLockByte, write ? F_WRLCK : F_RDLCK, timeout)) {
        if (writer_) LockByte(fd_, kWriterByte, F_UNLCK, 0);
        writer_ = false;
        return Status::LockFailed;
    }
    locked_ = true;
    if (tags_.empty() && !dir_) return Status::Ok; // first read at open
    bool marked = false;
    Status s = Revalidate(only, &marked, write);
    if (s == Status::Ok && !marked) relist_ = false; // another process repaired the file
    return s == Status::Ok ? RepairIfLeft(write, marked) : s;
}

// Another process may have changed the file since we looked. `marked` (when
// asked) hears whether the intent mark is set: it shares the header's read,
// and so do the headers of the tags checked when they lie near it. Every
// writer raises the counters under the page lock, so equal counters say the
// pages are those we read before; the file's size is asked only when they
// differ or when `sized` (a writer, which needs the true end to grow the file).
Status CdxFile::Revalidate(Tag* only, bool* marked, bool sized) {
    unsigned char h[kHeaderSpan];
    size_t want = marked ? kOpenMark + 4 : 12;
    for (auto& tp : tags_)
        if ((!only || tp.get() == only) && tp->header + 12 <= kHeaderSpan)
            want = std::max<size_t>(want, tp->header + 12);
    if (const char* view = HeadView())
        std::memcpy(h, view, want);
    else if (!ReadAll(fd_, h, want, 0))
        return Status::IoError;
    if (marked) *marked = std::memcmp(h + kOpenMark, kOpenMarkText, 4) == 0;
    bool changed = Le32(h + 8) != counter_ || forsaken_;
    forsaken_ = false;
    // The tag about to be used (or all of them) may have a new root.
    for (auto& tp : tags_) {
        Tag* t = tp.get();
        if (only && t != only) continue;
        unsigned char far[12];
        const unsigned char* th = h + t->header;
        if (t->header + 12 > want) {
            if (!ReadAll(fd_, far, sizeof far, t->header)) return Status::IoError;
            th = far;
        }
        if (Le32(th + 8) != t->counter || Le32(th) != t->root) {
            changed = true;
            t->root = Le32(th);
            t->counter = Le32(th + 8);
        }
    }
    if (changed || sized) {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return Status::IoError;
        if (uint32_t(st.st_size / kPage * kPage) != fileEnd_) changed = true;
        if (changed) fileEnd_ = uint32_t(st.st_size / kPage * kPage);
    }
    if (changed) {
        counter_ = Le32(h + 8);
        if (dir_) dir_->root = Le32(h);
        DropCache();
        freeHead_ = Le32(h + 4);
        freeLinks_.clear();
        freeDirty_ = false;
    }
    return Status::Ok;
}

// The file's first pages as the file holds them now (a shared mapping of a
// local file: the file's own pages, so a copy made under the lock is what a
// read would give); nullptr where the header is read instead.
const char* CdxFile::HeadView() {
    if (!shared_ || !compound_ || headView_ == 0 || !SharedFileViews()) return nullptr;
    if (!head_.data()) {
        headView_ = OnLocalFileSystem(fd_) && head_.Map(fd_, kHeaderSpan) ? 1 : 0;
        if (headView_ == 0) return nullptr;
    }
    return head_.data();
}

// Shared files, lock held: an intent mark now belongs to a writer that died
// in the middle of a change. The orders are rebuilt from the table (under the
// write lock) before anyone uses them.
Status CdxFile::RepairIfLeft(bool writeLocked, bool marked) {
    if (readOnly_ || !repair_ || !marked) return Status::Ok;
    char mark[4];
    if (!writeLocked) {
        // A run holding the file keeps its mark between changes; the pages
        // on disk are those from before it, whole, until it writes its own
        // under the page lock.
        if (WriteLockedElsewhere(fd_, kWriterByte)) return Status::Ok;
        LockByte(fd_, kLockByte, F_UNLCK, 0);
        const int timeout = EngineSettings().lockTimeoutMs;
        if (!LockByte(fd_, kWriterByte, F_WRLCK, timeout)) {
            locked_ = false;
            return Status::LockFailed;
        }
        writer_ = true;
        if (!LockByte(fd_, kLockByte, F_WRLCK, timeout)) {
            locked_ = false;
            return Status::LockFailed;
        }
        Status s = Revalidate(nullptr);
        if (s != Status::Ok) return s;
        if (!ReadAll(fd_, mark, 4, kOpenMark)) return Status::IoError;
        if (std::memcmp(mark, kOpenMarkText, 4) != 0) { // repaired meanwhile
            relist_ = false;
            return Status::Ok;
        }
    }
    ++held_;
    leftOpen_ = true; // the old trees are not to be trusted
    poolTaken_ = false;
    Status s = repair_();
    if (s == Status::Ok) s = TakePool(); // a file with no tag left to build
    --held_;
    poolTaken_ = false;
    if (s == Status::Ok) s = WritePages();
    if (s == Status::Ok && !SyncPages()) s = Status::IoError;
    if (s == Status::Ok) s = WriteMark(false);
    if (s == Status::Ok) leftOpen_ = marked_ = failed_ = false;
    return s;
}

Status CdxFile::End(bool write, Status s) {
    if (write && shared_ && held_ == 0) {
        Status f = Flush();
        if (s == Status::Ok) s = f;
    }
    if (failed_ && shared_ && held_ == 0) {
        // A page, header or sync of this change failed: the file on the
        // disk may be neither before nor after it. Its mark stays for
        // whoever takes the lock next (this process too) to rebuild the
        // orders from the table; nothing held here is written any more.
        if (s == Status::Ok) s = Status::IoError;
        Forsake();
    }
    if (locked_ && held_ == 0) {
        LockByte(fd_, kLockByte, F_UNLCK, 0);
        locked_ = false;
    }
    if (writer_ && held_ == 0) {
        LockByte(fd_, kWriterByte, F_UNLCK, 0);
        writer_ = false;
    }
    return s;
}

bool CdxFile::SyncPages() {
    // Nothing written since the last sync: a sync would only flush the
    // disk's cache, a wait for nothing of this file's.
    if (!durable_ || !unsynced_) return true;
    WriteStep(fd_, StepKind::Sync);
    if (!DataSync(fd_)) {
        // What was written since the last sync may or may not be on the
        // disk, and a later sync would not say so again.
        failed_ = syncLost_ = true;
        NoteSyncLost();
        return false;
    }
    unsynced_ = false;
    return true;
}

bool CdxFile::Put(const void* data, size_t size, uint64_t offset) {
    unsynced_ = true;
    if (WriteAll(fd_, data, size, off_t(offset))) return true;
    failed_ = true;
    return false;
}

// Forgets everything this handle holds of the file: changed pages, pending
// key changes, the free list and headers as known here. The next operation
// reads the file again (and, finding the mark, rebuilds it).
void CdxFile::Forsake() {
    DropCache();
    for (auto& t : tags_) {
        t->headerDirty = false;
        t->pendKeys.clear();
        t->pendRecs.clear();
        t->pendErase.clear();
    }
    if (dir_) dir_->headerDirty = false;
    freeLinks_.clear();
    freeDirty_ = false;
    poolTaken_ = false;
    forsaken_ = true;
    marked_ = failed_ = false;
}

// The file closes after a failed write: its mark says it needs a rebuild
// (set when the change began; written again in case that is what failed).
void CdxFile::KeepMark() {
    if (WriteMark(true) == Status::Ok && durable_) {
        WriteStep(fd_, StepKind::Sync);
        // Nothing more can be done here when this fails too: the close
        // answers the failure that brought it here.
        (void)DataSync(fd_);
    }
}

Status CdxFile::WriteMark(bool set) {
    static const char zero[4] = {};
    return Put(set ? kOpenMarkText : zero, 4, kOpenMark) ? Status::Ok : Status::IoError;
}

Status CdxFile::Hold() {
    if (fd_ < 0) return Status::NotOpen;
    if (!shared_) return Status::Ok;
    // No change begins on a file whose sync failed (see syncLost_).
    if (syncLost_ && !readOnly_) return Status::IoError;
    if (held_ > 0) {
        ++held_;
        return Status::Ok;
    }
    Status s = Begin(!readOnly_);
    if (s != Status::Ok) return End(false, s);
    held_ = 1;
    return Status::Ok;
}

Status CdxFile::HoldRun() {
    Status s = Hold();
    if (s != Status::Ok || !shared_ || readOnly_ || held_ != 1) return s;
    // Only the writer byte stays taken: readers go on reading the pages on
    // disk while the run keeps its changes in memory.
    LockByte(fd_, kLockByte, F_UNLCK, 0);
    locked_ = false;
    runHeld_ = true;
    return Status::Ok;
}

Status CdxFile::Mark() {
    if (fd_ < 0 || readOnly_ || marked_) return Status::Ok;
    const bool failed = failed_;
    if (WriteMark(true) != Status::Ok || !SyncPages()) {
        // The change is refused before any page of it is written: the mark
        // alone may be on the disk or not, and a later one is synced anew.
        failed_ = failed;
        return Status::IoError;
    }
    marked_ = true;
    return Status::Ok;
}

Status CdxFile::Release() {
    if (!shared_ || held_ == 0) return Status::Ok;
    if (--held_ > 0) return Status::Ok;
    if (runHeld_) {
        runHeld_ = false;
        if (!LockByte(fd_, kLockByte, F_WRLCK, EngineSettings().lockTimeoutMs)) {
            // The mark stays: the next writer rebuilds. The run's pages are
            // never written (a later flush would clear the mark).
            Forsake();
            return End(false, Status::LockFailed);
        }
        locked_ = true;
    }
    Status s = Flush(); // pages, then the mark cleared
    return End(false, s);
}

void CdxFile::Abandon() {
    if (fd_ < 0) return;
    // Closing the descriptor lets every lock of the file go; the mark stays
    // on the disk (synced when it was set).
    ::close(fd_);
    fd_ = -1;
    held_ = 0;
    runHeld_ = locked_ = writer_ = marked_ = false;
    dirty_.clear();
    Ignore(Close()); // abandoned: nothing more is written (see IndexFile::Abandon)
}

Status CdxFile::WriteFileHeader() {
    unsigned char h[12];
    PutLe32(h, compound_ ? dir_->root : tags_[0]->root);
    PutLe32(h + 4, freeHead_);
    PutLe32(h + 8, counter_);
    if (!Put(h, sizeof h, 0)) return Status::IoError;
    freeDirty_ = false;
    return Status::Ok;
}

Status CdxFile::WriteTagHeader(const Tag& t) {
    unsigned char h[12];
    PutLe32(h, t.root);
    PutLe32(h + 4, 0);
    PutLe32(h + 8, t.counter);
    return Put(h, sizeof h, t.header) ? Status::Ok : Status::IoError;
}

// ---------------------------------------------------------------- pages

Status CdxFile::LoadNode(Tag& t, uint32_t offset, Node*& out) {
    if (Node* hit = Cached(offset)) {
        out = hit;
        return Status::Ok;
    }
    if (offset % kPage != 0 || offset < kPage || offset >= fileEnd_) return Status::Corrupt;
    unsigned char p[kPage];
    if (start_ && offset + kPage <= startSize_)
        std::memcpy(p, start_ + offset, kPage);
    else if (!ReadAll(fd_, p, kPage, offset))
        return Status::IoError;
    auto n = std::make_unique<Node>();
    n->offset = offset;
    n->attr = Le16(p);
    size_t count = Le16(p + 2);
    n->left = Le32(p + 4);
    n->right = Le32(p + 8);
    n->keyLen = t.info.keyLen;
    n->fill = t.fill;
    n->leaf = (n->attr & 2) != 0;
    const uint16_t kl = t.info.keyLen;
    if (n->attr > 3) return Status::Corrupt;
    if (n->leaf) {
        int recBits = p[20], dupBits = p[21], trailBits = p[22], bytes = p[23];
        if (bytes < 1 || bytes > 8 || recBits + dupBits + trailBits > bytes * 8 || recBits > 32 ||
            dupBits > 16 || trailBits > 16)
            return Status::Corrupt;
        size_t entryEnd = 24 + count * size_t(bytes);
        if (entryEnd > kPage) return Status::Corrupt;
        // Room for a few inserts: a held run's key changes land in leaves
        // just loaded, and growing their exact-size arrays copied them whole.
        n->keys.reserve((count + 8) * kl);
        n->recs.reserve(count + 8);
        n->keys.resize(count * kl);
        n->recs.resize(count);
        size_t pos = kPage;
        uint64_t recMask = recBits >= 32 ? 0xFFFFFFFFull : ((1ull << recBits) - 1);
        uint64_t dupMask = (1ull << dupBits) - 1, trailMask = (1ull << trailBits) - 1;
        for (size_t i = 0; i < count; ++i) {
            const unsigned char* e = p + 24 + i * size_t(bytes);
            uint64_t v = 0;
            for (int b = bytes - 1; b >= 0; --b)
                v = (v << 8) | e[b];
            uint32_t rec = uint32_t(v & recMask);
            size_t dup = size_t((v >> recBits) & dupMask);
            size_t trail = size_t((v >> (recBits + dupBits)) & trailMask);
            if (dup + trail > kl || (i == 0 && dup != 0)) return Status::Corrupt;
            size_t len = kl - dup - trail;
            if (pos < entryEnd + len) return Status::Corrupt;
            pos -= len;
            char* k = n->Key(i);
            if (dup) std::memcpy(k, k - kl, dup);
            std::memcpy(k + dup, p + pos, len);
            std::memset(k + dup + len, t.fill, trail);
            n->recs[i] = rec;
        }
    } else {
        size_t step = size_t(kl) + 8;
        if (count == 0 || 12 + count * step > kPage) return Status::Corrupt;
        n->keys.resize(count * kl);
        n->recs.resize(count);
        n->kids.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const unsigned char* e = p + 12 + i * step;
            std::memcpy(n->Key(i), e, kl);
            n->recs[i] = Be32(e + kl);
            n->kids[i] = Be32(e + kl + 4);
        }
    }
    out = Keep(std::move(n));
    return Status::Ok;
}

void CdxFile::MarkDirty(Node* n) {
    if (!shared_ && !marked_ && !readOnly_) {
        // Pages held back in memory: the file says so until they are written.
        // A mark that cannot be written stays owed: the next change tries
        // again.
        marked_ = WriteMark(true) == Status::Ok;
    }
    if (!n->dirty) {
        n->dirty = true;
        dirty_.push_back(n->offset);
    }
    ++gen_;
}

Status CdxFile::Flush() {
    // An exclusive file after a failed write: its orders are built again
    // before its pages are written. The flush that covers the failure
    // answers it (IoError) and leaves the mark set; a later one clears it.
    const bool rebuilt = failed_ && !shared_ && held_ == 0 && fd_ >= 0 && !readOnly_;
    if (rebuilt)
        if (Status s = Rebuild(); s != Status::Ok) return s;
    Status result = WritePages();
    if (result != Status::Ok) failed_ = true; // some pages not written
    // Every page on the disk before the mark says so.
    if (marked_ && held_ == 0 && result == Status::Ok && !failed_) {
        if (!SyncPages()) return Status::IoError;
        if (rebuilt) return Status::IoError;
        if (WriteMark(false) != Status::Ok) return Status::IoError;
        marked_ = false;
    }
    return (failed_ || rebuilt || syncLost_) && result == Status::Ok ? Status::IoError : result;
}

// Exclusive file, after a failed write or sync: every order built again
// from the table (new pages, all of them written at the flush that follows).
Status CdxFile::Rebuild() {
    if (!repair_) return Status::IoError;
    failed_ = false;
    ++held_;
    poolTaken_ = false;
    Status s = repair_();
    if (s == Status::Ok) s = TakePool(); // a file with no tag left to build
    --held_;
    poolTaken_ = false;
    if (s == Status::Ok && failed_) s = Status::IoError;
    if (s != Status::Ok) failed_ = true;
    return s;
}

// Writes the changed pages and headers; the intent mark stays as it is.
Status CdxFile::WritePages() {
    if (fd_ < 0 || readOnly_) return Status::Ok;
    if (Status s = ApplyAllPending(); s != Status::Ok) return s;
    if (runHeld_ && !locked_) {
        // Within a run: readers must never see some of its pages and not others.
        if (!LockByte(fd_, kLockByte, F_WRLCK, EngineSettings().lockTimeoutMs))
            return Status::LockFailed;
        locked_ = true;
        Status s = WritePages();
        LockByte(fd_, kLockByte, F_UNLCK, 0);
        locked_ = false;
        return s;
    }
    bool any = !dirty_.empty();
    unsigned char page[kPage];
    for (uint32_t off : dirty_) {
        Node* np = Cached(off);
        if (!np || !np->dirty) continue;
        Node& n = *np;
        bool ok = n.leaf ? EncodeLeaf(n, page) : EncodeInterior(n, page);
        if (!ok) return Status::Corrupt;
        // A page not written stays changed (an exclusive file keeps it for
        // the rebuild's reads; a shared one forgets it with the rest).
        if (!Put(page, kPage, off)) return Status::IoError;
        n.dirty = false;
    }
    dirty_.clear();
    if (freeDirty_) any = true;
    if (Status f = WriteFreePages(); f != Status::Ok) return f;
    for (auto& t : tags_) {
        if (!t->headerDirty) continue;
        t->headerDirty = false;
        any = true;
        if (shared_) ++t->counter;
        if (compound_ && WriteTagHeader(*t) != Status::Ok) return Status::IoError;
    }
    if (dir_ && dir_->headerDirty) {
        dir_->headerDirty = false;
        any = true;
    }
    Status result = Status::Ok;
    if (any) {
        if (shared_) ++counter_;
        if (!compound_) tags_[0]->counter = counter_;
        result = WriteFileHeader();
    }
    return result;
}

Status CdxFile::ClearLeftOpen() {
    if (!leftOpen_ || readOnly_ || fd_ < 0) return Status::Ok;
    Status s = TakePool(); // a file with no tag left to build
    if (s == Status::Ok) s = Flush();
    if (s != Status::Ok) return s;
    if (!SyncPages() || WriteMark(false) != Status::Ok) return Status::IoError;
    leftOpen_ = marked_ = false;
    poolTaken_ = false;
    return Status::Ok;
}

uint32_t CdxFile::AllocPage() {
    uint32_t p = 0;
    if (TakeFree(p)) return p;
    p = fileEnd_;
    fileEnd_ += kPage;
    return p;
}

// ---------------------------------------------------------------- free pages
//
// Pages a change frees go on the header's list and the next page a change
// needs comes from it. The list is changed, like the trees, only under the
// writer's lock and behind the intent mark: a kill in the middle of a change
// leaves the mark, and the repair lists again every page that no header and
// no directory owns (it trusts neither the old trees nor the old list). A
// list another program left that cannot be followed (a link outside the
// file, a page that is not blank after its link, a page listed twice) is
// dropped: its pages stay unused, none is ever used twice.

void CdxFile::FreePage(uint32_t off) {
    Forget(off);
    auto [it, added] = freeLinks_.try_emplace(off, Link{freeHead_, false});
    // Given back unchanged (a rebuild took the whole list and left this
    // page): the page on disk says so already.
    if (!added && (it->second.next != freeHead_ || !it->second.written))
        it->second = Link{freeHead_, false};
    freeHead_ = off;
    freeDirty_ = true;
    ++gen_;
}

// The link of free page `off`, read from the file unless known here; false
// when `off` cannot be a free page.
bool CdxFile::FreeLink(uint32_t off, uint32_t& next) {
    if (auto it = freeLinks_.find(off); it != freeLinks_.end()) {
        next = it->second.next;
        return true;
    }
    if (off % kPage != 0 || off < kHeaderEnd || off >= fileEnd_ || Cached(off)) return false;
    unsigned char p[kPage];
    if (!ReadAll(fd_, p, kPage, off)) return false;
    // A node always has its sibling links here (-1 or a page).
    for (size_t i = 4; i < 24; ++i)
        if (p[i] != 0) return false;
    next = Le32(p);
    if (next == kNone) next = 0;
    if (next != 0 && (next % kPage != 0 || next < kHeaderEnd || next >= fileEnd_ || next == off))
        return false;
    freeLinks_[off] = Link{next, true};
    return true;
}

bool CdxFile::TakeFree(uint32_t& off) {
    if (freeHead_ == 0 || freeHead_ == kNone) return false;
    uint32_t next = 0;
    if (!FreeLink(freeHead_, next)) {
        freeHead_ = 0; // dropped: see above
        freeDirty_ = true;
        return false;
    }
    off = freeHead_;
    freeLinks_.erase(off);
    freeHead_ = next;
    freeDirty_ = true;
    return true;
}

// The whole list, in its order (the list is left empty).
void CdxFile::TakeAllFree(std::vector<uint32_t>& into) {
    std::unordered_set<uint32_t> seen;
    uint32_t next = 0;
    for (uint32_t p = freeHead_; p != 0 && p != kNone; p = next) {
        if (!FreeLink(p, next) || !seen.insert(p).second) break;
        into.push_back(p);
    }
    if (freeHead_ != 0) freeDirty_ = true;
    freeHead_ = 0;
}

// After a rebuild that took the whole list: the pages it used are no longer
// free; those `left` go back, the lowest first on the list.
void CdxFile::GiveBack(std::vector<uint32_t>& taken, const std::vector<uint32_t>& left) {
    std::unordered_set<uint32_t> back(left.begin(), left.end());
    for (uint32_t p : taken)
        if (!back.count(p)) freeLinks_.erase(p);
    for (auto it = left.rbegin(); it != left.rend(); ++it)
        FreePage(*it);
    taken.clear();
}

// Marks the pages headers and the directory own and, with `trees`, every
// page the tags' trees reach.
void CdxFile::PagesOwned(std::vector<bool>& owned, bool trees) {
    owned.assign(fileEnd_ / kPage, false);
    auto own = [&](uint32_t off) {
        if (off / kPage < owned.size()) owned[off / kPage] = true;
    };
    for (uint32_t off = 0; off < kHeaderEnd; off += kPage)
        own(off);
    auto walk = [&](Tag& t) {
        std::vector<uint32_t> stack{t.root};
        while (!stack.empty()) {
            uint32_t off = stack.back();
            stack.pop_back();
            if (off / kPage >= owned.size() || owned[off / kPage]) continue;
            Node* n = nullptr;
            if (LoadNode(t, off, n) != Status::Ok) continue;
            own(off);
            if (!n->leaf) stack.insert(stack.end(), n->kids.begin(), n->kids.end());
        }
    };
    if (dir_) walk(*dir_);
    for (auto& t : tags_) {
        if (compound_) {
            own(t->header);
            own(t->header + kPage);
        }
        if (trees) walk(*t);
    }
}

// A repair: every page outside the headers and the directory goes on a new
// list; the trees are built again from it.
Status CdxFile::FreeUnowned() {
    std::vector<bool> owned;
    PagesOwned(owned, false);
    DropCache();
    freeLinks_.clear();
    freeHead_ = 0;
    freeDirty_ = true;
    for (size_t i = owned.size(); i-- > 0;)
        if (!owned[i]) FreePage(uint32_t(i) * kPage);
    return Status::Ok;
}

// A repair's first change: the pool of FreeUnowned, and the directory
// written anew on one of its pages when the file's was not whole.
Status CdxFile::TakePool() {
    if (!leftOpen_ || poolTaken_) return Status::Ok;
    Status s = FreeUnowned();
    if (s == Status::Ok && relist_) s = RemakeDirectory();
    if (s == Status::Ok) poolTaken_ = true;
    return s;
}

// The file header (the intent mark kept) and a directory of the tags read
// at open; the trees are built after it, the mark cleared last. The new
// directory is on the disk before the header names it, and the old one's
// pages stay as they were (PagesOwned keeps them out of the pool): a cut
// meanwhile finds the file as this repair did.
Status CdxFile::RemakeDirectory() {
    const uint32_t old = dir_->root;
    fileEnd_ = std::max(fileEnd_, kHeaderEnd);
    const uint32_t root = AllocPage();
    unsigned char page[kPage];
    Node empty;
    empty.attr = 3;
    empty.keyLen = 10;
    EncodeLeaf(empty, page);
    if (!Put(page, kPage, root)) return Status::IoError;
    dir_->root = root;
    for (auto& t : tags_) {
        std::string key = t->info.name;
        key.resize(10, ' ');
        if (Status s = InsertIn(*dir_, key, t->header); s != Status::Ok) return s;
    }
    const uint32_t fresh = dir_->root;
    dir_->root = old;
    Status s = WritePages();
    dir_->root = fresh;
    if (s != Status::Ok) return s;
    if (!SyncPages()) return Status::IoError;
    unsigned char h[1024];
    BuildHeader(h, fresh, 10, kDirOptions, false, "", "");
    PutLe32(h + 4, freeHead_);
    PutLe32(h + 8, counter_);
    std::memcpy(h + kOpenMark, kOpenMarkText, 4);
    if (!Put(h, sizeof h, 0)) return Status::IoError;
    relist_ = false;
    return Status::Ok;
}

// The free pages whose link the file does not hold yet, neighbours at once.
Status CdxFile::WriteFreePages() {
    std::vector<uint32_t> due;
    for (auto& [off, link] : freeLinks_)
        if (!link.written) due.push_back(off);
    if (due.empty()) return Status::Ok;
    std::sort(due.begin(), due.end());
    std::vector<unsigned char> buf;
    for (size_t i = 0; i < due.size();) {
        size_t j = i + 1;
        while (j < due.size() && j - i < 64 && due[j] == due[j - 1] + kPage)
            ++j;
        buf.assign((j - i) * kPage, 0);
        for (size_t k = i; k < j; ++k)
            PutLe32(buf.data() + (k - i) * kPage, freeLinks_[due[k]].next);
        if (!Put(buf.data(), buf.size(), due[i])) return Status::IoError;
        for (size_t k = i; k < j; ++k)
            freeLinks_[due[k]].written = true;
        i = j;
    }
    return Status::Ok;
}

Status CdxFile::CheckFreeList(uint64_t& pages, std::string& fault) {
    pages = 0;
    Status s = Begin(false);
    if (s != Status::Ok) return End(false, s);
    auto bad = [&](const std::string& what, uint32_t off) {
        char b[32];
        std::snprintf(b, sizeof b, " (page %u)", off);
        fault = what + b;
        return End(false, Status::Corrupt);
    };
    std::vector<bool> owned;
    PagesOwned(owned, true);
    unsigned char h[8];
    if (!ReadAll(fd_, h, sizeof h, 0)) return End(false, Status::IoError);
    std::vector<bool> listed(owned.size(), false);
    for (uint32_t p = Le32(h + 4); p != 0 && p != kNone;) {
        if (p % kPage != 0 || p < kHeaderEnd || p / kPage >= owned.size())
            return bad("free list leaves the file", p);
        if (listed[p / kPage]) return bad("free page listed twice", p);
        if (owned[p / kPage]) return bad("free page in use", p);
        listed[p / kPage] = true;
        ++pages;
        unsigned char link[4];
        if (!ReadAll(fd_, link, sizeof link, p)) return End(false, Status::IoError);
        p = Le32(link);
    }
    return End(false, Status::Ok);
}

// ---------------------------------------------------------------- search

Status CdxFile::Descend(Tag& t, std::string_view key, uint32_t recno, bool after,
                        std::vector<std::pair<uint32_t, int>>* path, Node*& leaf, size_t& pos) {
    uint32_t off = t.root;
    const uint16_t kl = t.info.keyLen;
    for (int depth = 0; depth < 32; ++depth) {
        Node* n = nullptr;
        Status s = LoadNode(t, off, n);
        if (s != Status::Ok) return s;
        // The search reads keys at scattered places in the node: ask for all
        // of their cache lines at once rather than missing them one by one.
        const char* kb = n->keys.data();
        for (size_t b = 0, e = n->keys.size(); b < e; b += 64)
            __builtin_prefetch(kb + b);
        size_t lo = 0, hi = n->Count();
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            if (EntryBefore(n->Key(mid), n->recs[mid], key, kl, recno, after))
                lo = mid + 1;
            else
                hi = mid;
        }
        if (n->leaf) {
            leaf = n;
            pos = lo;
            return Status::Ok;
        }
        if (lo == n->Count()) lo = n->Count() - 1;
        if (path) path->emplace_back(off, int(lo));
        off = n->kids[lo];
    }
    return Status::Corrupt;
}

// Changes made in key order mostly land in the leaf the change before them
// reached: start from there when every level of its path would choose the
// same entry again (the descent from the root would come to the same leaf by
// the same path), otherwise from the root. Fills pathScratch_.
Status CdxFile::DescendNear(Tag& t, std::string_view key, uint32_t recno, bool near, Node*& leaf,
                            size_t& pos) {
    std::vector<std::pair<uint32_t, int>>& path = pathScratch_;
    Node* last = near ? nearLeaf_ : nullptr;
    nearLeaf_ = nullptr;
    const uint16_t kl = t.info.keyLen;
    const auto before = [&](const Node* n, size_t i) {
        return EntryBefore(n->Key(i), n->recs[i], key, kl, recno, false);
    };
    // From the bottom level up: a key that left the leaf fails there first.
    bool same = last != nullptr;
    uint32_t child = same ? last->offset : kNone;
    for (size_t level = path.size(); same && level > 0; --level) {
        const Node* n = Cached(path[level - 1].first);
        const size_t i = size_t(path[level - 1].second);
        same = n && i < n->Count() && n->kids[i] == child && (i == 0 || before(n, i - 1)) &&
               (i + 1 == n->Count() || !before(n, i));
        child = path[level - 1].first;
    }
    if (!same || child != t.root) {
        path.clear();
        return Descend(t, key, recno, false, &path, leaf, pos);
    }
    // In the leaf: the next key of the batch mostly goes right after the
    // last change, so look there before searching the rest of the leaf.
    size_t lo = 0, hi = last->Count();
    const size_t h = std::min(nearPos_, hi);
    if (h == 0 || before(last, h - 1))
        lo = h;
    else
        hi = h - 1;
    if (lo < hi && !before(last, lo)) hi = lo;
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (before(last, mid))
            lo = mid + 1;
        else
            hi = mid;
    }
    leaf = last;
    pos = lo;
    return Status::Ok;
}

namespace {
void SetEntry(IndexEntry& out, const CdxFile::Node& n, size_t i) {
    out.key.assign(n.Key(i), n.keyLen);
    out.recno = n.recs[i];
}

int CompareEntry(const CdxFile::Node& n, size_t i, const IndexEntry& e) {
    int c = std::memcmp(n.Key(i), e.key.data(), n.keyLen);
    if (c != 0) return c;
    return n.recs[i] < e.recno ? -1 : (n.recs[i] > e.recno ? 1 : 0);
}
} // namespace

Status CdxFile::SeekIn(Tag& t, std::string_view key, uint32_t recno, bool after, IndexEntry& out) {
    if (key.size() > t.info.keyLen) key = key.substr(0, t.info.keyLen);
    Node* leaf = nullptr;
    size_t pos = 0;
    Status s = Descend(t, key, recno, after, nullptr, leaf, pos);
    if (s != Status::Ok) return s;
    size_t guard = fileEnd_ / kPage + 1;
    while (pos >= leaf->Count()) {
        if (leaf->right == kNone) return Status::NotFound;
        if (guard-- == 0) return Status::Corrupt;
        s = LoadNode(t, leaf->right, leaf);
        if (s != Status::Ok) return s;
        if (!leaf->leaf) return Status::Corrupt;
        pos = 0;
    }
    SetEntry(out, *leaf, pos);
    t.curLeaf = leaf->offset;
    t.curIdx = pos;
    t.curGen = gen_;
    return Status::Ok;
}

Status CdxFile::FirstIn(Tag& t, IndexEntry& out, bool last) {
    uint32_t off = t.root;
    for (int depth = 0; depth < 32; ++depth) {
        Node* n = nullptr;
        Status s = LoadNode(t, off, n);
        if (s != Status::Ok) return s;
        if (n->leaf) {
            size_t guard = fileEnd_ / kPage + 1;
            while (n->Count() == 0) { // empty leaves are skipped
                uint32_t next = last ? n->left : n->right;
                if (next == kNone) return Status::NotFound;
                if (guard-- == 0) return Status::Corrupt;
                s = LoadNode(t, next, n);
                if (s != Status::Ok) return s;
                if (!n->leaf) return Status::Corrupt;
            }
            size_t i = last ? n->Count() - 1 : 0;
            SetEntry(out, *n, i);
            t.curLeaf = n->offset;
            t.curIdx = i;
            t.curGen = gen_;
            return Status::Ok;
        }
        off = last ? n->kids.back() : n->kids.front();
    }
    return Status::Corrupt;
}

Status CdxFile::NextIn(Tag& t, const IndexEntry& cur, IndexEntry& out, bool back) {
    Node* n = nullptr;
    size_t i = 0;
    bool placed = false;
    if (t.curGen == gen_ && t.curLeaf != kNone) {
        Node* c = Cached(t.curLeaf);
        if (c && t.curIdx < c->Count() && c->recs[t.curIdx] == cur.recno &&
            cur.key.size() == t.info.keyLen &&
            std::memcmp(c->Key(t.curIdx), cur.key.data(), t.info.keyLen) == 0) {
            n = c;
            i = t.curIdx;
            placed = true;
        }
    }
    if (!placed) {
        // Find the entry again: the first one after (or before) it.
        std::string k = cur.key;
        k.resize(t.info.keyLen, t.fill);
        Status s = Descend(t, k, cur.recno, !back, nullptr, n, i);
        if (s != Status::Ok) return s;
        // Descend gives the first entry not before the target; step from there.
        if (!back) {
            if (i < n->Count()) {
                SetEntry(out, *n, i);
                t.curLeaf = n->offset;
                t.curIdx = i;
                t.curGen = gen_;
                return Status::Ok;
            }
        } else {
            // i is the first entry >= cur; the wanted one is i-1.
            if (i > 0) {
                SetEntry(out, *n, i - 1);
                t.curLeaf = n->offset;
                t.curIdx = i - 1;
                t.curGen = gen_;
                return Status::Ok;
            }
        }
        // Here i is at the edge of its leaf (past the end going forward, 0
        // going back): the steps within the leaf below do not apply and the
        // walk goes on across leaves.
    }
    if (!back && i + 1 < n->Count()) {
        SetEntry(out, *n, i + 1);
        t.curIdx = i + 1;
        return Status::Ok;
    }
    if (back && i > 0) {
        SetEntry(out, *n, i - 1);
        t.curIdx = i - 1;
        return Status::Ok;
    }
    size_t guard = fileEnd_ / kPage + 1;
    for (;;) {
        uint32_t next = back ? n->left : n->right;
        if (next == kNone) return Status::NotFound;
        if (guard-- == 0) return Status::Corrupt;
        Status s = LoadNode(t, next, n);
        if (s != Status::Ok) return s;
        if (!n->leaf) return Status::Corrupt;
        if (n->Count() == 0) continue;
        i = back ? n->Count() - 1 : 0;
        int c = CompareEntry(*n, i, cur);
        if (back ? c >= 0 : c <= 0)
            return Status::Corrupt; // links that do not move forward: a damaged file
        SetEntry(out, *n, i);
        t.curLeaf = n->offset;
        t.curIdx = i;
        t.curGen = gen_;
        return Status::Ok;
    }
}

// Runs f on tag `tag` between Begin and End: in a shared file under the lock,
// with a change written out before the lock goes.
template <class F> Status CdxFile::OnTag(int tag, bool write, F&& f) {
    Tag* t = TagAt(tag);
    if (!t) return Status::BadArgument;
    Status s = Begin(write, t);
    if (s == Status::Ok) s = ApplyPending(*t);
    if (s != Status::Ok) return End(false, s);
    s = f(*t);
    // A change cut short leaves the tree in memory neither before nor after it.
    if (write && s != Status::Ok && s != Status::NotFound) failed_ = true;
    return End(write, s);
}

Status CdxFile::First(int tag, IndexEntry& out) {
    return OnTag(tag, false, [&](Tag& t) { return FirstIn(t, out, false); });
}

Status CdxFile::Last(int tag, IndexEntry& out) {
    return OnTag(tag, false, [&](Tag& t) { return FirstIn(t, out, true); });
}

Status CdxFile::Seek(int tag, std::string_view key, uint32_t recno, bool after, IndexEntry& out) {
    return OnTag(tag, false, [&](Tag& t) { return SeekIn(t, key, recno, after, out); });
}

Status CdxFile::Next(int tag, const IndexEntry& cur, IndexEntry& out) {
    if (!shared_) { // nothing to lock: straight to the step
        Tag* t = TagAt(tag);
        if (!t) return Status::BadArgument;
        Status s = ApplyPending(*t);
        return s == Status::Ok ? NextIn(*t, cur, out, false) : s;
    }
    return OnTag(tag, false, [&](Tag& t) { return NextIn(t, cur, out, false); });
}

Status CdxFile::Prev(int tag, const IndexEntry& cur, IndexEntry& out) {
    return OnTag(tag, false, [&](Tag& t) { return NextIn(t, cur, out, true); });
}

// The entries of one batch under one lock: a shared file is checked for
// another writer's changes once for the batch, not once an entry.
Status CdxFile::Steps(int tag, const IndexEntry& cur, bool back, size_t max,
                      std::vector<IndexEntry>& out, size_t& got, StepStop* stop) {
    got = 0;
    auto steps = [&](Tag& t) {
        Status s = Status::Ok;
        for (const IndexEntry* at = &cur; got < max; at = &out[got - 1]) {
            s = NextIn(t, *at, out[got], back);
            if (s != Status::Ok) break;
            const IndexEntry& e = out[got++];
            if (stop && (*stop)(e)) break;
        }
        return got > 0 ? Status::Ok : s;
    };
    if (!shared_) {
        Tag* t = TagAt(tag);
        return t ? steps(*t) : Status::BadArgument;
    }
    return OnTag(tag, false, steps);
}

// ---------------------------------------------------------------- changes

Status CdxFile::UpdateMax(Tag& t, const std::vector<std::pair<uint32_t, int>>& path, Node* child) {
    for (size_t level = path.size(); level > 0 && child->Count() > 0; --level) {
        auto [poff, idx] = path[level - 1];
        Node* parent = nullptr;
        Status s = LoadNode(t, poff, parent);
        if (s != Status::Ok) return s;
        std::memcpy(parent->Key(size_t(idx)), child->Key(child->Count() - 1), t.info.keyLen);
        parent->recs[size_t(idx)] = child->recs.back();
        MarkDirty(parent);
        if (size_t(idx) + 1 != parent->Count()) break;
        child = parent;
    }
    return Status::Ok;
}

Status CdxFile::Split(Tag& t, std::vector<std::pair<uint32_t, int>>& path, Node* node) {
    const uint16_t kl = t.info.keyLen;
    size_t count = node->Count();
    size_t m = count / 2;
    if (node->leaf) {
        // Split where both halves fit, as near the middle of the bytes as possible.
        // Each entry's key bytes after the one before and stored whole, the
        // running totals of the first and the largest record numbers up to
        // and from each entry: the bytes of either half (LeafBytes) at once.
        std::vector<size_t> sizes(count), whole(count), before(count + 1);
        std::vector<uint32_t> maxUpTo(count), maxFrom(count);
        size_t total = 0;
        for (size_t i = 0; i < count; ++i) {
            const size_t trail = Trail(node->Key(i), kl, node->fill);
            whole[i] = kl - trail;
            sizes[i] =
                i == 0 ? whole[i]
                       : whole[i] - std::min(Common(node->Key(i - 1), node->Key(i), kl), whole[i]);
            before[i] = total;
            total += sizes[i];
            maxUpTo[i] = std::max(i == 0 ? 0u : maxUpTo[i - 1], node->recs[i]);
        }
        before[count] = total;
        for (size_t i = count; i-- > 0;)
            maxFrom[i] = std::max(i + 1 == count ? 0u : maxFrom[i + 1], node->recs[i]);
        const auto bytes = [&](size_t from, size_t to, uint32_t maxRec) {
            return whole[from] + before[to] - before[from + 1] +
                   (to - from) * size_t(LayoutFor(kl, maxRec).bytes);
        };
        size_t acc = 0;
        for (m = 1; m < count - 1; ++m) {
            acc += sizes[m - 1];
            if (acc * 2 >= total) break;
        }
        while (m > 1 && bytes(0, m, maxUpTo[m - 1]) > kLeafRoom)
            --m;
        while (m < count - 1 && bytes(m, count, maxFrom[m]) > kLeafRoom)
            ++m;
    }
    if (m == 0 || m >= count) return Status::Corrupt;
    auto fresh = std::make_unique<Node>();
    Node* nn = fresh.get();
    nn->offset = AllocPage();
    nn->leaf = node->leaf;
    nn->attr = node->leaf ? 2 : 0;
    nn->keyLen = kl;
    nn->fill = node->fill;
    nn->keys.assign(node->keys.begin() + m * kl, node->keys.end());
    nn->recs.assign(node->recs.begin() + m, node->recs.end());
    node->keys.resize(m * kl);
    node->dataBytes = -1;
    node->recs.resize(m);
    if (!node->leaf) {
        nn->kids.assign(node->kids.begin() + m, node->kids.end());
        node->kids.resize(m);
    }
    nn->left = node->offset;
    nn->right = node->right;
    if (node->right != kNone) {
        Node* r = nullptr;
        Status s = LoadNode(t, node->right, r);
        if (s != Status::Ok) return s;
        r->left = nn->offset;
        MarkDirty(r);
    }
    node->right = nn->offset;
    Keep(std::move(fresh));
    MarkDirty(node);
    MarkDirty(nn);
    if (path.empty()) {
        // The root split: a new root above both halves.
        auto root = std::make_unique<Node>();
        Node* r = root.get();
        r->offset = AllocPage();
        r->leaf = false;
        r->attr = 1;
        r->keyLen = kl;
        r->fill = node->fill;
        node->attr &= ~uint16_t(1);
        nn->attr &= ~uint16_t(1);
        for (Node* c : {node, nn}) {
            r->keys.insert(r->keys.end(), c->Key(c->Count() - 1), c->Key(c->Count() - 1) + kl);
            r->recs.push_back(c->recs.back());
            r->kids.push_back(c->offset);
        }
        Keep(std::move(root));
        MarkDirty(r);
        t.root = r->offset;
        t.headerDirty = true;
        return Status::Ok;
    }
    auto [poff, idx] = path.back();
    Node* parent = nullptr;
    Status s = LoadNode(t, poff, parent);
    if (s != Status::Ok) return s;
    size_t i = size_t(idx);
    std::memcpy(parent->Key(i), node->Key(node->Count() - 1), kl);
    parent->recs[i] = node->recs.back();
    parent->keys.insert(parent->keys.begin() + (i + 1) * kl, nn->Key(nn->Count() - 1),
                        nn->Key(nn->Count() - 1) + kl);
    parent->recs.insert(parent->recs.begin() + i + 1, nn->recs.back());
    parent->kids.insert(parent->kids.begin() + i + 1, nn->offset);
    MarkDirty(parent);
    if (parent->Count() > InteriorCapacity(kl)) {
        path.pop_back();
        return Split(t, path, parent);
    }
    return Status::Ok;
}

Status CdxFile::RemoveNode(Tag& t, std::vector<std::pair<uint32_t, int>>& path, Node* node) {
    uint32_t off = node->offset, left = node->left, right = node->right;
    if (left != kNone) {
        Node* l = nullptr;
        Status s = LoadNode(t, left, l);
        if (s != Status::Ok) return s;
        l->right = right;
        MarkDirty(l);
    }
    if (right != kNone) {
        Node* r = nullptr;
        Status s = LoadNode(t, right, r);
        if (s != Status::Ok) return s;
        r->left = left;
        MarkDirty(r);
    }
    FreePage(off);
    auto [poff, idx] = path.back();
    path.pop_back();
    Node* parent = nullptr;
    Status s = LoadNode(t, poff, parent);
    if (s != Status::Ok) return s;
    const uint16_t kl = t.info.keyLen;
    size_t i = size_t(idx);
    parent->keys.erase(parent->keys.begin() + i * kl, parent->keys.begin() + (i + 1) * kl);
    parent->recs.erase(parent->recs.begin() + i);
    parent->kids.erase(parent->kids.begin() + i);
    MarkDirty(parent);
    if (parent->Count() == 0) {
        if (path.empty()) {
            parent->leaf = true;
            parent->attr = 3;
            parent->left = parent->right = kNone;
            return Status::Ok;
        }
        return RemoveNode(t, path, parent);
    }
    if (i == parent->Count()) return UpdateMax(t, path, parent);
    return Status::Ok;
}

Status CdxFile::InsertIn(Tag& t, std::string_view key, uint32_t recno, bool near) {
    const uint16_t kl = t.info.keyLen;
    std::string& k = keyScratch_;
    k.assign(key.substr(0, std::min<size_t>(key.size(), kl)));
    k.resize(kl, t.fill);
    Status s;
    if (t.info.unique) {
        IndexEntry e;
        s = SeekIn(t, k, 0, false, e);
        if (s == Status::Ok && std::memcmp(e.key.data(), k.data(), kl) == 0) return Status::Ok;
        if (s != Status::Ok && s != Status::NotFound) return s;
    }
    std::vector<std::pair<uint32_t, int>>& path = pathScratch_;
    Node* leaf = nullptr;
    size_t pos = 0;
    s = DescendNear(t, k, recno, near, leaf, pos);
    if (s != Status::Ok) return s;
    if (near) {
        nearLeaf_ = leaf;
        nearPos_ = pos + 1;
    }
    if (pos < leaf->Count() && leaf->recs[pos] == recno &&
        std::memcmp(leaf->Key(pos), k.data(), kl) == 0)
        return Status::Ok;
    if (leaf->dataBytes < 0) Measure(*leaf);
    int64_t before = pos < leaf->Count() ? int64_t(EntryBytes(*leaf, pos)) : 0;
    leaf->keys.insert(leaf->keys.begin() + pos * kl, k.begin(), k.end());
    leaf->recs.insert(leaf->recs.begin() + pos, recno);
    leaf->dataBytes += int64_t(EntryBytes(*leaf, pos)) - before;
    if (pos + 1 < leaf->Count()) leaf->dataBytes += int64_t(EntryBytes(*leaf, pos + 1));
    leaf->maxRec = std::max(leaf->maxRec, recno);
    MarkDirty(leaf);
    if (shared_) t.headerDirty = true;
    if (pos + 1 == leaf->Count()) {
        s = UpdateMax(t, path, leaf);
        if (s != Status::Ok) return s;
    }
    if (MeasuredBytes(*leaf) <= kLeafRoom) return Status::Ok;
    nearLeaf_ = nullptr;
    return Split(t, path, leaf);
}

Status CdxFile::EraseIn(Tag& t, std::string_view key, uint32_t recno, bool near) {
    const uint16_t kl = t.info.keyLen;
    std::string& k = keyScratch_;
    k.assign(key.substr(0, std::min<size_t>(key.size(), kl)));
    k.resize(kl, t.fill);
    std::vector<std::pair<uint32_t, int>>& path = pathScratch_;
    Node* leaf = nullptr;
    size_t pos = 0;
    Status s = DescendNear(t, k, recno, near, leaf, pos);
    if (s != Status::Ok) return s;
    if (near) {
        nearLeaf_ = leaf;
        nearPos_ = pos;
    }
    if (pos >= leaf->Count() || leaf->recs[pos] != recno ||
        std::memcmp(leaf->Key(pos), k.data(), kl) != 0)
        return Status::NotFound;
    if (leaf->dataBytes < 0) Measure(*leaf);
    leaf->dataBytes -= int64_t(EntryBytes(*leaf, pos));
    if (pos + 1 < leaf->Count()) leaf->dataBytes -= int64_t(EntryBytes(*leaf, pos + 1));
    leaf->keys.erase(leaf->keys.begin() + pos * kl, leaf->keys.begin() + (pos + 1) * kl);
    leaf->recs.erase(leaf->recs.begin() + pos);
    if (pos < leaf->Count()) leaf->dataBytes += int64_t(EntryBytes(*leaf, pos));
    MarkDirty(leaf);
    if (shared_) t.headerDirty = true;
    if (leaf->Count() == 0 && !path.empty()) {
        nearLeaf_ = nullptr;
        return RemoveNode(t, path, leaf);
    }
    if (leaf->Count() == 0) return Status::Ok;
    if (pos == leaf->Count()) {
        s = UpdateMax(t, path, leaf);
        if (s != Status::Ok) return s;
    }
    // A leaf left small takes in its right neighbour under the same parent
    // when both fit in one page.
    if (path.empty() || MeasuredBytes(*leaf) > kLeafRoom / 2) return Status::Ok;
    auto [poff, idx] = path.back();
    Node* parent = nullptr;
    s = LoadNode(t, poff, parent);
    if (s != Status::Ok) return s;
    if (size_t(idx) + 1 >= parent->Count()) return Status::Ok;
    Node* right = nullptr;
    s = LoadNode(t, parent->kids[size_t(idx) + 1], right);
    if (s != Status::Ok) return s;
    if (!right->leaf || right->offset != leaf->right) return Status::Ok;
    Node merged = *leaf;
    merged.keys.insert(merged.keys.end(), right->keys.begin(), right->keys.end());
    merged.recs.insert(merged.recs.end(), right->recs.begin(), right->recs.end());
    if (LeafBytes(merged, 0, merged.Count()) > kLeafRoom) return Status::Ok;
    right->keys.insert(right->keys.begin(), leaf->keys.begin(), leaf->keys.end());
    right->recs.insert(right->recs.begin(), leaf->recs.begin(), leaf->recs.end());
    right->dataBytes = -1;
    MarkDirty(right);
    leaf->keys.clear();
    leaf->recs.clear();
    nearLeaf_ = nullptr;
    return RemoveNode(t, path, leaf);
}

void CdxFile::FreeTree(Tag& t, std::vector<uint32_t>* taken) {
    std::vector<uint32_t> stack{t.root}, pages;
    std::unordered_set<uint32_t> seen;
    while (!stack.empty() && pages.size() < fileEnd_ / kPage) {
        uint32_t off = stack.back();
        stack.pop_back();
        if (!seen.insert(off).second) continue;
        Node* n = nullptr;
        if (LoadNode(t, off, n) != Status::Ok) continue;
        pages.push_back(off);
        if (!n->leaf) stack.insert(stack.end(), n->kids.begin(), n->kids.end());
    }
    for (uint32_t off : pages) {
        Forget(off);
        if (taken)
            taken->push_back(off);
        else
            FreePage(off);
    }
    ++gen_;
}

namespace {

// A bulk build's sorted keys with what their leaf entries need, gathered
// once: the trailing fill bytes of each key and the bytes it shares with the
// key before it (kept under 256: keys are at most 240 bytes).
struct BulkKeys {
    const KeyBatch& keys;
    uint16_t kl;
    std::vector<uint8_t, BulkAllocator<uint8_t>> trails, dups;

    BulkKeys(const KeyBatch& k, char fill) : keys(k), kl(k.KeyLen()) {
        // Trailing bytes found in the order the keys were written (reading
        // the keys straight through), then taken in key order with the bytes
        // each key shares with the one before, which the sort found.
        constexpr size_t kSlice = size_t(1) << 13;
        size_t slots = keys.SlotCount(), n = keys.Size();
        BulkArray<uint8_t> bySlot(slots);
        ForSlices(slots, SliceCount(slots, kSlice), [&](size_t, size_t lo, size_t hi) {
            for (size_t s = lo; s < hi; ++s)
                bySlot[s] = keys.SlotRecno(s) ? uint8_t(Trail(keys.SlotKey(s), kl, fill)) : 0;
        });
        trails.resize(n);
        dups.resize(n);
        ForSlices(n, SliceCount(n, kSlice), [&](size_t, size_t lo, size_t hi) {
            for (size_t i = lo; i < hi; ++i) {
                size_t trail = bySlot[keys.SlotOf(i)];
                trails[i] = uint8_t(trail);
                dups[i] = i == 0 ? 0 : uint8_t(std::min<size_t>(keys.Common(i), kl - trail));
            }
        });
    }

    // The page of a leaf holding entries [from, to) (the first stored whole),
    // as EncodeLeaf writes it; false when they do not fit.
    bool EncodeLeaf(size_t from, size_t to, uint16_t attr, uint32_t left, uint32_t right,
                    unsigned char* page) const {
        size_t count = to - from;
        uint32_t maxRec = 0;
        for (size_t i = from; i < to; ++i)
            maxRec = std::max(maxRec, keys.Recno(i));
        LeafLayout l;
        if (!StartLeaf(page, attr, count, left, right, kl, maxRec, l)) return false;
        size_t entryEnd = 24 + count * size_t(l.bytes);
        size_t pos = kPage;
        unsigned char* e = page + 24;
        for (size_t i = from; i < to; ++i, e += l.bytes) {
            size_t trail = trails[i], dup = i == from ? 0 : dups[i];
            size_t len = kl - trail - dup;
            if (pos < entryEnd + len) return false;
            pos -= len;
            std::memcpy(page + pos, keys.Key(i) + dup, len);
            uint64_t v = uint64_t(keys.Recno(i)) | (uint64_t(dup) << l.recBits) |
                         (uint64_t(trail) << (l.recBits + l.dupBits));
            for (int b = 0; b < l.bytes; ++b)
                e[b] = (v >> (8 * b)) & 0xff;
        }
        PutLe16(page + 12, uint16_t(pos - entryEnd));
        return true;
    }
};

} // namespace

Status CdxFile::WriteTree(Tag& t, const KeyBatch& keys, uint32_t& root,
                          std::vector<uint32_t>& spare) {
    const uint16_t kl = t.info.keyLen;
    const uint32_t base = fileEnd_;
    // Page idx of the new tree goes to a spare page first, then to the end.
    auto pageAddr = [&](size_t idx) {
        return idx < spare.size() ? spare[idx] : base + uint32_t((idx - spare.size()) * kPage);
    };
    const size_t cap = InteriorCapacity(kl);
    if (keys.Size() > 0 && cap < 2) return Status::BadArgument;
    BulkKeys bulk(keys, t.fill);
    const size_t n = keys.Size();
    // Leaves: the first entry of each, filled as far as each page takes.
    std::vector<size_t> starts;
    {
        size_t data = 0, count = 0, entryBytes = 0;
        uint32_t maxRec = 0;
        for (size_t i = 0; i < n; ++i) {
            uint32_t r = keys.Recno(i);
            size_t trail = bulk.trails[i];
            size_t dup = count == 0 ? 0 : bulk.dups[i];
            uint32_t mr = std::max(maxRec, r);
            if (mr != maxRec || entryBytes == 0) entryBytes = size_t(LayoutFor(kl, mr).bytes);
            if (count > 0 && data + kl - trail - dup + (count + 1) * entryBytes > kLeafRoom) {
                count = 0;
                data = 0;
                dup = 0;
                mr = r;
                entryBytes = 0;
            }
            if (count == 0) starts.push_back(i);
            ++count;
            data += kl - trail - dup;
            maxRec = mr;
        }
    }
    // Every page of the tree, in the order they are numbered: the leaves,
    // then each interior level up to the root. An empty order is one empty
    // leaf that is also the root.
    const size_t leaves = std::max<size_t>(starts.size(), 1);
    size_t pages = leaves;
    for (size_t m = leaves; m > 1;) {
        m = (m + cap - 1) / cap;
        pages += m;
    }
    BulkArray<unsigned char> buf(pages * kPage);
    auto pageAt = [&](size_t idx) { return buf.get() + idx * kPage; };
    struct Made {
        uint32_t offset;
        const char* lastKey;
        uint32_t lastRec;
    };
    std::vector<Made> level(leaves);
    if (n == 0) {
        Node empty;
        empty.attr = 2;
        empty.keyLen = kl;
        empty.fill = t.fill;
        EncodeLeaf(empty, buf.get());
        level[0] = {pageAddr(0), nullptr, 0};
    } else {
        starts.push_back(n);
        std::atomic<bool> fits{true};
        ForSlices(leaves, SliceCount(leaves, 64), [&](size_t, size_t lo, size_t hi) {
            for (size_t j = lo; j < hi; ++j) {
                uint32_t left = j == 0 ? kNone : pageAddr(j - 1);
                uint32_t right = j + 1 == leaves ? kNone : pageAddr(j + 1);
                if (!bulk.EncodeLeaf(starts[j], starts[j + 1], 2, left, right, pageAt(j)))
                    fits = false;
                level[j] = {pageAddr(j), keys.Key(starts[j + 1] - 1),
                            keys.Recno(starts[j + 1] - 1)};
            }
        });
        if (!fits) return Status::BadArgument;
    }
    // Interior levels up to a single root, each page pointing to its neighbours.
    size_t used = leaves;
    Node in;
    in.leaf = false;
    in.attr = 0;
    in.keyLen = kl;
    while (level.size() > 1) {
        std::vector<Made> below = std::move(level);
        level.clear();
        for (size_t i = 0; i < below.size(); i += cap) {
            in.keys.clear();
            in.recs.clear();
            in.kids.clear();
            for (size_t j = i; j < std::min(below.size(), i + cap); ++j) {
                in.keys.insert(in.keys.end(), below[j].lastKey, below[j].lastKey + kl);
                in.recs.push_back(below[j].lastRec);
                in.kids.push_back(below[j].offset);
            }
            size_t idx = used++;
            in.offset = pageAddr(idx);
            in.left = i == 0 ? kNone : level.back().offset;
            in.right = i + cap < below.size() ? pageAddr(idx + 1) : kNone;
            EncodeInterior(in, pageAt(idx));
            level.push_back({in.offset, below[std::min(below.size(), i + cap) - 1].lastKey,
                             below[std::min(below.size(), i + cap) - 1].lastRec});
        }
    }
    root = level[0].offset;
    unsigned char* rp = pageAt(used - 1);
    PutLe16(rp, uint16_t(Le16(rp) | 1));
    // The pages, each run of neighbouring pages at once.
    for (size_t i = 0; i < pages;) {
        size_t j = i + 1;
        while (j < pages && pageAddr(j) == pageAddr(j - 1) + kPage)
            ++j;
        if (!Put(pageAt(i), (j - i) * kPage, pageAddr(i))) return Status::IoError;
        i = j;
    }
    if (pages > spare.size()) fileEnd_ = base + uint32_t((pages - spare.size()) * kPage);
    spare.erase(spare.begin(), spare.begin() + long(std::min(pages, spare.size())));
    return Status::Ok;
}

Status CdxFile::LoadIn(Tag& t, const KeyBatch& keys) {
    if (keys.KeyLen() != t.info.keyLen) return Status::BadArgument;
    // Pages are overwritten in place: behind the intent mark.
    Status s = Mark();
    if (s == Status::Ok) s = WritePages();
    if (s != Status::Ok) return s;
    // The new tree takes the pages of the old one and the free list's, in
    // file order, then the end: a rebuild of the same keys leaves the file
    // its size; what it does not use goes on the list. A file being repaired
    // after a kill trusts no old tree: every page no header or directory
    // owns is listed once, and the orders are built from that list.
    s = TakePool();
    if (s != Status::Ok) return s;
    std::vector<uint32_t> spare;
    if (leftOpen_)
        DropCache();
    else
        FreeTree(t, &spare);
    TakeAllFree(spare);
    std::sort(spare.begin(), spare.end());
    spare.erase(std::unique(spare.begin(), spare.end()), spare.end());
    std::vector<uint32_t> taken = spare;
    uint32_t root = 0;
    s = WriteTree(t, keys, root, spare);
    if (s != Status::Ok) {
        for (uint32_t p : taken)
            freeLinks_.erase(p);
        return s;
    }
    GiveBack(taken, spare);
    t.root = root;
    t.headerDirty = true;
    if (compound_) return WriteTagHeader(t);
    return WriteFileHeader();
}

// A held run keeps its pages to the release and nobody else sees them
// meanwhile, so its key changes of a plain (not unique) tag wait too: made
// in key order when the tag is next read or the pages are written, most of
// them land in a leaf the one before them has just brought into the cache.
// Changes of one entry keep their order; changes of different entries do not
// depend on each other.
CdxFile::Tag* CdxFile::Deferring(int tag) {
    Tag* t = TagAt(tag);
    return t && runHeld_ && !readOnly_ && !t->info.unique ? t : nullptr;
}

Status CdxFile::Defer(Tag& t, std::string_view key, uint32_t recno, bool erase) {
    const uint16_t kl = t.info.keyLen;
    const size_t at = t.pendKeys.size();
    t.pendKeys.resize(at + kl, t.fill);
    std::memcpy(t.pendKeys.data() + at, key.data(), std::min<size_t>(key.size(), kl));
    t.pendRecs.push_back(recno);
    t.pendErase.push_back(erase ? 1 : 0);
    constexpr size_t kMostPending = size_t(1) << 17;
    return t.pendRecs.size() >= kMostPending ? ApplyPending(t) : Status::Ok;
}

Status CdxFile::ApplyPending(Tag& t) {
    const size_t n = t.pendRecs.size();
    if (n == 0) return Status::Ok;
    const uint16_t kl = t.info.keyLen;
    // Sorted by the first eight key bytes, then the whole key, the record and
    // the order of arrival.
    struct Item {
        uint64_t head;
        uint32_t i;
    };
    std::vector<Item> items(n);
    for (size_t i = 0; i < n; ++i) {
        const auto* k = reinterpret_cast<const unsigned char*>(t.pendKeys.data() + i * kl);
        uint64_t h = 0;
        for (size_t b = 0; b < 8; ++b)
            h = (h << 8) | (b < kl ? k[b] : 0);
        items[i] = {h, uint32_t(i)};
    }
    const char* keys = t.pendKeys.data();
    const uint32_t* recs = t.pendRecs.data();
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        if (a.head != b.head) return a.head < b.head;
        if (kl > 8)
            if (int c =
                    std::memcmp(keys + size_t(a.i) * kl + 8, keys + size_t(b.i) * kl + 8, kl - 8))
                return c < 0;
        if (recs[a.i] != recs[b.i]) return recs[a.i] < recs[b.i];
        return a.i < b.i;
    });
    std::vector<char> pendKeys = std::move(t.pendKeys);
    std::vector<uint32_t> pendRecs = std::move(t.pendRecs);
    std::vector<uint8_t> pendErase = std::move(t.pendErase);
    t.pendKeys.clear();
    t.pendRecs.clear();
    t.pendErase.clear();
    // The changes of one entry (key and record) come together, in the order
    // they came: only their net effect is made — an entry there before and
    // after (erased first, inserted last) or neither stays as it is. Erases
    // go first, so the inserts find the pages they freed instead of
    // splitting leaves the erases would have emptied.
    auto sameEntry = [&](uint32_t a, uint32_t b) {
        return recs[a] == recs[b] &&
               std::memcmp(keys + size_t(a) * kl, keys + size_t(b) * kl, kl) == 0;
    };
    std::vector<uint32_t> erases, inserts;
    for (size_t g = 0; g < n;) {
        size_t e = g + 1;
        while (e < n && sameEntry(items[g].i, items[e].i))
            ++e;
        const bool erasedFirst = pendErase[items[g].i] != 0;
        const bool erasedLast = pendErase[items[e - 1].i] != 0;
        if (erasedFirst && erasedLast)
            erases.push_back(items[g].i);
        else if (!erasedFirst && !erasedLast)
            inserts.push_back(items[g].i);
        g = e;
    }
    Status result = Status::Ok;
    for (const std::vector<uint32_t>* pass : {&erases, &inserts})
        for (const uint32_t i : *pass) {
            std::string_view key(pendKeys.data() + size_t(i) * kl, kl);
            Status s = pendErase[i] ? EraseIn(t, key, pendRecs[i], true)
                                    : InsertIn(t, key, pendRecs[i], true);
            if (s != Status::Ok && s != Status::NotFound && result == Status::Ok) result = s;
        }
    nearLeaf_ = nullptr;
    // The buffers are kept for the next changes.
    pendKeys.clear();
    pendRecs.clear();
    pendErase.clear();
    t.pendKeys = std::move(pendKeys);
    t.pendRecs = std::move(pendRecs);
    t.pendErase = std::move(pendErase);
    return result;
}

Status CdxFile::ApplyAllPending() {
    Status result = Status::Ok;
    for (auto& t : tags_)
        if (Status s = ApplyPending(*t); s != Status::Ok && result == Status::Ok) result = s;
    return result;
}

Status CdxFile::Insert(int tag, std::string_view key, uint32_t recno) {
    if (Tag* t = Deferring(tag)) return Defer(*t, key, recno, false);
    return OnTag(tag, true, [&](Tag& t) { return InsertIn(t, key, recno); });
}

Status CdxFile::Erase(int tag, std::string_view key, uint32_t recno) {
    if (Tag* t = Deferring(tag)) return Defer(*t, key, recno, true);
    return OnTag(tag, true, [&](Tag& t) { return EraseIn(t, key, recno); });
}

Status CdxFile::Load(int tag, const KeyBatch& keys) {
    return OnTag(tag, true, [&](Tag& t) { return LoadIn(t, keys); });
}

// ---------------------------------------------------------------- tags

namespace {

bool BuildHeader(unsigned char* h, uint32_t root, uint16_t keyLen, uint8_t options, bool descending,
                 const std::string& keyExpr, const std::string& forExpr) {
    std::memset(h, 0, 1024);
    if (keyExpr.size() + forExpr.size() + 2 > 512) return false;
    PutLe32(h, root);
    PutLe16(h + 12, keyLen);
    h[14] = options;
    h[15] = 1;
    PutLe16(h + 16, 1024);
    PutLe16(h + 18, 512);
    PutLe16(h + 502, descending ? 1 : 0);
    PutLe16(h + 504, uint16_t(keyExpr.size() + 1));
    PutLe16(h + 506, uint16_t(forExpr.size() + 1));
    PutLe16(h + 508, 0);
    PutLe16(h + 510, uint16_t(keyExpr.size() + 1));
    std::memcpy(h + 512, keyExpr.data(), keyExpr.size());
    std::memcpy(h + 512 + keyExpr.size() + 1, forExpr.data(), forExpr.size());
    return true;
}

uint8_t OptionsFor(const OrderInfo& info, bool compound) {
    uint8_t o = kOptCompact;
    if (compound) o |= kOptCompound;
    if (info.unique) o |= kOptUnique;
    if (!info.forExpr.empty()) o |= kOptFor;
    return o;
}

} // namespace

bool CdxFile::NeverWritten(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char start[kHeaderEnd + kPage] = {};
    struct stat st {};
    bool sized = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const size_t have = sized ? size_t(std::min<off_t>(st.st_size, off_t(sizeof start))) : 0;
    if (sized && !ReadAll(fd, start, have, 0)) sized = false;
    ::close(fd);
    if (!sized) return false;
    auto zeros = [](const unsigned char* p, size_t n) {
        return std::all_of(p, p + n, [](unsigned char c) { return c == 0; });
    };
    // The header, as much of it as there is; else the directory's first page.
    if (zeros(start, std::min<size_t>(have, kHeaderEnd))) return true;
    return have == sizeof start && Le32(start) == kHeaderEnd && zeros(start + kHeaderEnd, kPage);
}

bool CdxFile::WriteCompound(int fd) {
    unsigned char buf[1024 + kPage];
    BuildHeader(buf, 1024, 10, kDirOptions, false, "", "");
    Node root;
    root.attr = 3;
    root.keyLen = 10;
    EncodeLeaf(root, buf + 1024);
    return WriteAll(fd, buf, sizeof buf, 0);
}

Status CdxFile::CreateCompound(const std::string& path, bool shared,
                               std::unique_ptr<CdxFile>& out) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Status::IoError;
    bool ok = WriteCompound(fd);
    ::close(fd);
    if (!ok) return Status::IoError;
    return Open(path, false, shared, out);
}

Status CdxFile::WriteIdx(int fd, const OrderInfo& info, KeyType type, const KeyBatch& keys) {
    if (info.keyLen == 0 || info.keyLen > 240 || keys.KeyLen() != info.keyLen)
        return Status::BadArgument;
    CdxFile f;
    f.compound_ = false;
    f.fd_ = fd;
    f.fileEnd_ = 1024;
    Tag t;
    t.info = info;
    t.type = type;
    t.fill = KeyFill(type);
    uint32_t root = 0;
    std::vector<uint32_t> none;
    Status s = f.WriteTree(t, keys, root, none);
    unsigned char h[1024];
    if (s == Status::Ok && !BuildHeader(h, root, info.keyLen, OptionsFor(info, false),
                                        info.descending, info.keyExpr, info.forExpr))
        s = Status::BadArgument;
    if (s == Status::Ok && !WriteAll(fd, h, sizeof h, 0)) s = Status::IoError;
    f.fd_ = -1; // the caller's
    return s;
}

Status CdxFile::CreateIdx(const std::string& path, const OrderInfo& info, KeyType type,
                          const KeyBatch& keys, std::unique_ptr<CdxFile>& out) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Status::IoError;
    Status s = WriteIdx(fd, info, type, keys);
    ::close(fd);
    if (s == Status::Ok) s = Open(path, false, false, out);
    if (s == Status::Ok) s = out->SetKeyType(0, type);
    return s;
}

Status CdxFile::CreateCopy(int fd, const std::string& path, bool compound,
                           std::span<const OrderInfo> tags, std::unique_ptr<CdxFile>& out) {
    Status s = Status::Ok;
    if (compound) {
        if (!WriteCompound(fd)) s = Status::IoError;
    } else if (tags.size() != 1) {
        s = Status::BadArgument;
    } else {
        s = WriteIdx(fd, tags[0], KeyType::Char, KeyBatch(tags[0].keyLen));
    }
    if (s != Status::Ok) {
        ::close(fd);
        return s;
    }
    std::unique_ptr<CdxFile> f;
    if ((s = OpenAt(fd, path, false, false, f)) != Status::Ok) return s;
    f->SetDurable(false); // this handle's alone
    for (size_t i = 0; compound && i < tags.size() && s == Status::Ok; ++i) {
        int tag = 0;
        s = f->AddTag(tags[i], KeyType::Char, KeyBatch(tags[i].keyLen), tag);
    }
    if (s == Status::Ok) out = std::move(f);
    return s;
}

Status CdxFile::AddTag(const OrderInfo& info, KeyType type, const KeyBatch& keys, int& tagOut) {
    if (!compound_) return Status::BadArgument;
    std::string name = UpperName(info.name);
    if (name.empty() || info.keyLen == 0 || info.keyLen > 240 || keys.KeyLen() != info.keyLen)
        return Status::BadArgument;
    if (FindTag(name) >= 0) {
        Status d = DropTag(name);
        if (d != Status::Ok) return d;
    }
    Status s = Begin(true);
    if (s != Status::Ok) return End(false, s);
    s = WritePages();
    if (s != Status::Ok) return End(false, s);
    auto t = std::make_unique<Tag>();
    t->info = info;
    t->info.name = name;
    t->options = OptionsFor(info, true);
    t->type = type;
    t->fill = KeyFill(type);
    // The tree on the free list's pages first, all behind the intent mark
    // (synced: a cut leaves the file to be rebuilt from its table). The
    // header on two neighbouring free pages above every other tag's header
    // (tags keep the order of their headers), else at the end.
    std::vector<uint32_t> spare;
    if ((s = Mark()) != Status::Ok) return End(false, s);
    TakeAllFree(spare);
    std::sort(spare.begin(), spare.end());
    std::vector<uint32_t> taken = spare;
    uint32_t lastHeader = 0;
    for (auto& other : tags_)
        lastHeader = std::max(lastHeader, other->header);
    auto pair = spare.end();
    for (auto it = spare.begin(); it != spare.end() && it + 1 != spare.end(); ++it)
        if (*it > lastHeader && it[1] == *it + kPage) pair = it;
    if (pair != spare.end()) {
        t->header = *pair;
        spare.erase(pair, pair + 2);
    } else {
        t->header = fileEnd_;
        fileEnd_ += 1024;
    }
    uint32_t root = 0;
    s = WriteTree(*t, keys, root, spare);
    if (s != Status::Ok) return End(false, s);
    GiveBack(taken, spare);
    t->root = root;
    unsigned char h[1024];
    if (!BuildHeader(h, root, info.keyLen, t->options, info.descending, info.keyExpr, info.forExpr))
        return End(false, Status::BadArgument);
    if (!Put(h, sizeof h, t->header)) return End(false, Status::IoError);
    std::string dirKey = name;
    dirKey.resize(10, ' ');
    s = InsertIn(*dir_, dirKey, t->header);
    if (s != Status::Ok) return End(true, s);
    dir_->headerDirty = true;
    tags_.push_back(std::move(t));
    tagOut = int(tags_.size()) - 1;
    return End(true, WritePages());
}

Status CdxFile::DropTag(std::string_view name) {
    int i = FindTag(name);
    if (i < 0 || !compound_) return Status::NotFound;
    Status s = Begin(true);
    if (s == Status::Ok && !shared_) s = Mark(); // the tag's pages go on the free list
    if (s != Status::Ok) return End(false, s);
    Tag& t = *tags_[size_t(i)];
    std::string dirKey = t.info.name;
    dirKey.resize(10, ' ');
    s = EraseIn(*dir_, dirKey, t.header);
    if (s != Status::Ok) return End(true, s);
    dir_->headerDirty = true;
    if (shared_) {
        // Another process may still have the tag open: its pages stay.
        std::vector<uint32_t> kept;
        FreeTree(t, &kept);
    } else {
        FreeTree(t);
        FreePage(t.header + kPage); // and its header's two pages
        FreePage(t.header);
    }
    tags_.erase(tags_.begin() + i);
    return End(true, WritePages());
}

Status CdxFile::CheckTree(int tag, uint64_t& keyCount, std::string& fault) {
    Tag* tp = TagAt(tag);
    if (!tp) return Status::BadArgument;
    Tag& t = *tp;
    keyCount = 0;
    Status s = Begin(false, tp);
    if (s == Status::Ok) s = ApplyPending(t);
    if (s != Status::Ok) return End(false, s);
    std::vector<uint32_t> leaves;
    std::unordered_set<uint32_t> seen;
    const uint16_t kl = t.info.keyLen;
    auto bad = [&](const std::string& what, uint32_t off) {
        char b[32];
        std::snprintf(b, sizeof b, " (page %u)", off);
        fault = what + b;
        return Status::Corrupt;
    };
    // Depth-first: every child's last entry must equal its parent entry.
    struct Frame {
        uint32_t off;
        int depth;
        std::string key;
        uint32_t rec;
        bool bounded;
    };
    std::vector<Frame> stack{{t.root, 0, {}, 0, false}};
    int leafDepth = -1;
    while (!stack.empty()) {
        Frame f = stack.back();
        stack.pop_back();
        if (f.depth > 32) return End(false, bad("tree too deep", f.off));
        if (!seen.insert(f.off).second) return End(false, bad("page used twice", f.off));
        Node* n = nullptr;
        s = LoadNode(t, f.off, n);
        if (s != Status::Ok) return End(false, bad("unreadable page", f.off));
        if (f.depth == 0 && !(n->attr & 1))
            return End(false, bad("root page not marked as root", f.off));
        if (f.depth > 0 && (n->attr & 1))
            return End(false, bad("inner page marked as root", f.off));
        for (size_t i = 1; i < n->Count(); ++i) {
            int c = std::memcmp(n->Key(i - 1), n->Key(i), kl);
            if (c > 0 || (c == 0 && n->recs[i - 1] >= n->recs[i]))
                return End(false, bad("keys out of order", f.off));
        }
        if (f.bounded) {
            if (n->Count() == 0) return End(false, bad("empty page", f.off));
            // A parent key above the page's last key still leads searches
            // right; one below it hides keys.
            int c = std::memcmp(n->Key(n->Count() - 1), f.key.data(), kl);
            if (c > 0 || (c == 0 && n->recs.back() > f.rec))
                return End(false, bad("parent key below the page's last key", f.off));
        }
        if (n->leaf) {
            if (leafDepth >= 0 && leafDepth != f.depth)
                return End(false, bad("leaves at different depths", f.off));
            leafDepth = f.depth;
            leaves.push_back(f.off);
            keyCount += n->Count();
            continue;
        }
        for (size_t i = n->Count(); i-- > 0;)
            stack.push_back(
                {n->kids[i], f.depth + 1, std::string(n->Key(i), kl), n->recs[i], true});
    }
    for (size_t i = 0; i < leaves.size(); ++i) {
        Node* n = nullptr;
        if (Status l = LoadNode(t, leaves[i], n); l != Status::Ok) return End(false, l);
        uint32_t wantLeft = i == 0 ? kNone : leaves[i - 1];
        uint32_t wantRight = i + 1 == leaves.size() ? kNone : leaves[i + 1];
        if (n->left != wantLeft || n->right != wantRight)
            return End(false, bad("sibling links broken", leaves[i]));
        if (i > 0) {
            Node* p = nullptr;
            if (Status l = LoadNode(t, leaves[i - 1], p); l != Status::Ok) return End(false, l);
            n = Cached(leaves[i]);
            if (p->Count() && n->Count()) {
                int c = std::memcmp(p->Key(p->Count() - 1), n->Key(0), kl);
                if (c > 0 || (c == 0 && p->recs.back() >= n->recs[0]))
                    return End(false, bad("keys out of order across pages", leaves[i]));
            }
        }
    }
    return End(false, Status::Ok);
}

} // namespace vyn::xbase
