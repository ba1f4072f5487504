#include "xbase/cdx.h"
#include "xbase/settings.h"

#include "xbase/bytes.h"
#include "xbase/fileio.h"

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
// Held for writing by the one writer of the file, before the page lock: for
// one change, or for a whole run (see HoldRun). Readers never take it.
constexpr off_t kWriterByte = 0x7FFFFFFD;
// Reserved header bytes that say "changes of an exclusive session were not
// all written": set with the first held-back change, cleared when written.
constexpr off_t kOpenMark = 0x1E0;
constexpr char kOpenMarkText[4] = {'V', 'Y', 'N', 'W'};

constexpr uint8_t kOptUnique = 0x01;
constexpr uint8_t kOptFor = 0x08;
constexpr uint8_t kOptCompact = 0x20;
constexpr uint8_t kOptCompound = 0x40;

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
    size_t t = 0;
    while (t < keyLen && key[keyLen - 1 - t] == fill)
        ++t;
    return t;
}

size_t Common(const char* a, const char* b, uint16_t keyLen) {
    size_t d = 0;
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

bool EncodeLeaf(const CdxFile::Node& n, unsigned char* page) {
    std::memset(page, 0, kPage);
    PutLe16(page, n.attr);
    PutLe16(page + 2, uint16_t(n.Count()));
    PutLe32(page + 4, n.left);
    PutLe32(page + 8, n.right);
    uint32_t maxRec = 0;
    for (uint32_t r : n.recs)
        maxRec = std::max(maxRec, r);
    LeafLayout l = LayoutFor(n.keyLen, maxRec);
    if (BitsFor(maxRec) > l.recBits) return false;
    uint32_t recMask = l.recBits >= 32 ? 0xFFFFFFFFu : ((1u << l.recBits) - 1);
    PutLe32(page + 14, recMask);
    page[18] = uint8_t((1u << l.dupBits) - 1);
    page[19] = uint8_t((1u << l.trailBits) - 1);
    page[20] = uint8_t(l.recBits);
    page[21] = uint8_t(l.dupBits);
    page[22] = uint8_t(l.trailBits);
    page[23] = uint8_t(l.bytes);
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

// ---------------------------------------------------------------- KeyBatch

void KeyBatch::Reset(uint16_t keyLen) {
    keyLen_ = keyLen;
    keys_.clear();
    recs_.clear();
    order_.clear();
}

void KeyBatch::Reserve(size_t n) {
    keys_.reserve(n * keyLen_);
    recs_.reserve(n);
    order_.reserve(n);
}

void KeyBatch::Add(const char* key, uint32_t recno) {
    keys_.insert(keys_.end(), key, key + keyLen_);
    order_.push_back(uint32_t(recs_.size()));
    recs_.push_back(recno);
}

namespace {

// Most-significant-byte-first radix sort of a batch's keys: each pass counts
// the byte at one depth over a run of keys equal so far and moves them,
// stably, into its 256 buckets. The keys start in record-number order, so
// keys equal in every byte stay in it. Eight key bytes ride along with each
// entry (reloaded every eighth depth) so a pass reads no key from the heap;
// runs of a few keys are finished by insertion.
class RadixSort {
public:
    struct Item {
        uint64_t word; // key bytes [depth & ~7, +8), big-endian
        uint32_t idx, rec;
    };

    RadixSort(std::vector<Item>& items, const char* keys, uint16_t keyLen)
        : a_(items), tmp_(new Item[items.size()]), keys_(keys), kl_(keyLen) {}

    void Run() {
        size_t n = a_.size();
        unsigned cores = std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
        if (n < kThreaded || cores < 2) {
            Sort(0, n, 0, nullptr);
            return;
        }
        // Split sequentially until the keys part, then hand the runs out,
        // largest first, to the threads.
        std::vector<Run_> runs;
        Sort(0, n, 0, &runs);
        std::sort(runs.begin(), runs.end(),
                  [](const Run_& x, const Run_& y) { return x.hi - x.lo > y.hi - y.lo; });
        std::atomic<size_t> next{0};
        auto work = [&] {
            for (size_t i; (i = next.fetch_add(1)) < runs.size();)
                Sort(runs[i].lo, runs[i].hi, runs[i].depth, nullptr);
        };
        std::vector<std::thread> threads;
        for (unsigned t = 1; t < cores && t < runs.size(); ++t)
            threads.emplace_back(work);
        work();
        for (std::thread& t : threads)
            t.join();
    }

    static uint64_t Word(const unsigned char* k, size_t from, uint16_t kl) {
        if (from + 8 <= kl) {
            uint64_t w;
            std::memcpy(&w, k + from, 8);
            return std::endian::native == std::endian::little ? __builtin_bswap64(w) : w;
        }
        uint64_t p = 0;
        for (size_t b = from; b < from + 8; ++b)
            p = (p << 8) | (b < kl ? k[b] : 0);
        return p;
    }

private:
    struct Run_ {
        size_t lo, hi, depth;
    };
    static constexpr size_t kSmall = 24;
    static constexpr size_t kThreaded = size_t(1) << 14;

    const unsigned char* Key(const Item& it) const {
        return reinterpret_cast<const unsigned char*>(keys_) + size_t(it.idx) * kl_;
    }

    // Orders [lo, hi), whose keys agree before `depth`; with `runs`, the
    // buckets of the first split are listed there instead of sorted.
    void Sort(size_t lo, size_t hi, size_t depth, std::vector<Run_>* runs) {
        for (;;) {
            size_t n = hi - lo;
            if (n < 2 || depth >= kl_) return;
            if (depth % 8 == 0 && depth > 0)
                for (size_t i = lo; i < hi; ++i)
                    a_[i].word = Word(Key(a_[i]), depth, kl_);
            if (n <= kSmall && !runs) {
                Insertion(lo, hi, depth);
                return;
            }
            unsigned shift = 56 - 8 * unsigned(depth % 8);
            size_t count[256] = {};
            for (size_t i = lo; i < hi; ++i)
                ++count[(a_[i].word >> shift) & 0xff];
            if (count[(a_[lo].word >> shift) & 0xff] == n) {
                ++depth; // every key has this byte
                continue;
            }
            size_t start[256];
            size_t at = lo;
            for (int b = 0; b < 256; ++b) {
                start[b] = at;
                at += count[b];
            }
            size_t put[256];
            std::copy(start, start + 256, put);
            for (size_t i = lo; i < hi; ++i)
                tmp_[put[(a_[i].word >> shift) & 0xff]++] = a_[i];
            std::copy(tmp_.get() + lo, tmp_.get() + hi, a_.begin() + lo);
            for (int b = 0; b < 256; ++b) {
                if (count[b] < 2) continue;
                if (runs)
                    runs->push_back({start[b], start[b] + count[b], depth + 1});
                else
                    Sort(start[b], start[b] + count[b], depth + 1, nullptr);
            }
            return;
        }
    }

    // Few keys: straight insertion on the remaining bytes, then the record.
    void Insertion(size_t lo, size_t hi, size_t depth) {
        size_t rest = (depth / 8 + 1) * 8; // first byte not in the word
        auto less = [&](const Item& x, const Item& y) {
            if (x.word != y.word) return x.word < y.word;
            if (rest < kl_) {
                int c = std::memcmp(Key(x) + rest, Key(y) + rest, kl_ - rest);
                if (c != 0) return c < 0;
            }
            return x.rec < y.rec;
        };
        for (size_t i = lo + 1; i < hi; ++i) {
            Item v = a_[i];
            size_t j = i;
            for (; j > lo && less(v, a_[j - 1]); --j)
                a_[j] = a_[j - 1];
            a_[j] = v;
        }
    }

    std::vector<Item>& a_;
    std::unique_ptr<Item[]> tmp_; // not cleared: every slot is written before it is read
    const char* keys_;
    uint16_t kl_;
};

} // namespace

void KeyBatch::Sort(bool unique) {
    // Ascending key bytes, then record number (which orders equal keys).
    using Item = RadixSort::Item;
    size_t n = recs_.size();
    const uint16_t kl = keyLen_;
    const char* base = keys_.data();
    std::vector<Item> items(n);
    for (size_t i = 0; i < n; ++i)
        items[i] = {RadixSort::Word(reinterpret_cast<const unsigned char*>(base + i * kl), 0, kl),
                    uint32_t(i), recs_[i]};
    // Keys are added in record order when a table is scanned; otherwise put
    // them in it first (stable passes over the record number's bytes).
    bool inRecordOrder = true;
    for (size_t i = 1; i < n && inRecordOrder; ++i)
        inRecordOrder = recs_[i - 1] <= recs_[i];
    if (!inRecordOrder) {
        std::vector<Item> tmp(n);
        for (unsigned shift = 0; shift < 32; shift += 8) {
            size_t at[257] = {};
            for (const Item& it : items)
                ++at[((it.rec >> shift) & 0xff) + 1];
            for (int b = 0; b < 256; ++b)
                at[b + 1] += at[b];
            for (const Item& it : items)
                tmp[at[(it.rec >> shift) & 0xff]++] = it;
            items.swap(tmp);
        }
    }
    RadixSort(items, base, kl).Run();
    order_.clear();
    order_.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        if (unique && !order_.empty() &&
            std::memcmp(base + size_t(order_.back()) * kl, base + size_t(items[i].idx) * kl, kl) ==
                0)
            continue;
        order_.push_back(items[i].idx);
    }
}

// ---------------------------------------------------------------- file

CdxFile::CdxFile() = default;

CdxFile::~CdxFile() {
    Close();
}

Status CdxFile::Close() {
    Status s = Status::Ok;
    if (fd_ >= 0) {
        held_ = 0;
        runHeld_ = false;
        if (!readOnly_) s = Flush();
        ::close(fd_);
        fd_ = -1;
    }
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

void CdxFile::DropCache() {
    slots_.clear();
    cache_.clear();
    dirty_.clear();
    ++gen_;
}

void CdxFile::SetKeyType(int tag, KeyType type) {
    Tag* t = TagAt(tag);
    if (!t || t->type == type) return;
    WritePages();
    t->type = type;
    t->fill = KeyFill(type);
    DropCache();
}

Status CdxFile::Open(const std::string& path, bool readOnly, bool shared,
                     std::unique_ptr<CdxFile>& out) {
    std::unique_ptr<CdxFile> f(new CdxFile());
    f->path_ = path;
    f->readOnly_ = readOnly;
    f->shared_ = shared;
    f->fd_ = ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (f->fd_ < 0) return errno == ENOENT ? Status::NotFound : Status::IoError;
    Status s = f->Begin(false);
    if (s != Status::Ok) return s;
    s = f->ReadHeaderAndTags();
    f->End(false, s);
    if (s != Status::Ok) return s;
    out = std::move(f);
    return Status::Ok;
}

Status CdxFile::ReadTagHeader(uint32_t offset, Tag& t) {
    unsigned char h[1024];
    if (offset % kPage != 0 || uint64_t(offset) + 1024 > fileEnd_ ||
        !ReadAll(fd_, h, sizeof h, offset))
        return Status::Corrupt;
    t.header = offset;
    t.root = Le32(h);
    t.counter = Le32(h + 8);
    t.info.keyLen = Le16(h + 12);
    t.options = h[14];
    if (t.info.keyLen == 0 || t.info.keyLen > 240 || t.root % kPage != 0 || t.root < kPage ||
        t.root >= fileEnd_)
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
    if (st.st_size < 1024 || st.st_size > 0xFFFFFE00LL) return Status::Corrupt;
    fileEnd_ = uint32_t(st.st_size / kPage * kPage);
    unsigned char h[16];
    if (!ReadAll(fd_, h, sizeof h, 0)) return Status::IoError;
    counter_ = Le32(h + 8);
    compound_ = (h[14] & kOptCompound) != 0;
    char mark[4];
    leftOpen_ = ReadAll(fd_, mark, 4, kOpenMark) && std::memcmp(mark, kOpenMarkText, 4) == 0;
    // The mark of a run that holds the file now is no damage: the pages on
    // disk are still those from before the run.
    if (leftOpen_ && shared_ && WriteLockedElsewhere(fd_, kWriterByte)) leftOpen_ = false;
    tags_.clear();
    DropCache();
    if (!compound_) {
        auto t = std::make_unique<Tag>();
        Status s = ReadTagHeader(0, *t);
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
    dir_ = std::make_unique<Tag>();
    Status s = ReadTagHeader(0, *dir_);
    if (s != Status::Ok) return s;
    if (dir_->info.keyLen != 10) return Status::Corrupt;
    std::vector<std::pair<uint32_t, std::string>> found;
    IndexEntry e;
    s = FirstIn(*dir_, e, false);
    while (s == Status::Ok) {
        if (found.size() > 4096) return Status::Corrupt;
        found.emplace_back(e.recno, UpperName(e.key));
        IndexEntry next;
        s = NextIn(*dir_, e, next, false);
        e = std::move(next);
    }
    if (s != Status::NotFound) return s;
    // Tags in the order they were written: by the position of their headers.
    std::sort(found.begin(), found.end());
    for (auto& [off, name] : found) {
        auto t = std::make_unique<Tag>();
        s = ReadTagHeader(off, *t);
        if (s != Status::Ok) return s;
        t->info.name = name;
        tags_.push_back(std::move(t));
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
    Status s = Revalidate(only);
    return s == Status::Ok ? RepairIfLeft(write) : s;
}

// Another process may have changed the file since we looked.
Status CdxFile::Revalidate(Tag* only) {
    // The header and the intent mark behind it in one read.
    unsigned char h[kOpenMark + 4];
    struct stat st {};
    if (!ReadAll(fd_, h, sizeof h, 0) || ::fstat(fd_, &st) != 0) return Status::IoError;
    markSeen_ = std::memcmp(h + kOpenMark, kOpenMarkText, 4) == 0;
    bool changed = Le32(h + 8) != counter_ || uint32_t(st.st_size / kPage * kPage) != fileEnd_;
    // The tag about to be used (or all of them) may have a new root.
    for (auto& tp : tags_) {
        Tag* t = tp.get();
        if (only && t != only) continue;
        unsigned char th[12];
        if (t->header == 0)
            std::memcpy(th, h, sizeof th);
        else if (!ReadAll(fd_, th, sizeof th, t->header))
            return Status::IoError;
        if (Le32(th + 8) != t->counter || Le32(th) != t->root) {
            changed = true;
            t->root = Le32(th);
            t->counter = Le32(th + 8);
        }
    }
    if (changed) {
        counter_ = Le32(h + 8);
        fileEnd_ = uint32_t(st.st_size / kPage * kPage);
        if (dir_) dir_->root = Le32(h);
        DropCache();
        freePages_.clear();
    }
    return Status::Ok;
}

// Shared files, lock held: an intent mark now belongs to a writer that died
// in the middle of a change. The orders are rebuilt from the table (under the
// write lock) before anyone uses them.
Status CdxFile::RepairIfLeft(bool writeLocked) {
    if (readOnly_ || !repair_) return Status::Ok;
    if (!markSeen_) return Status::Ok; // as Revalidate read it under this lock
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
        if (std::memcmp(mark, kOpenMarkText, 4) != 0) return Status::Ok; // repaired meanwhile
    }
    ++held_;
    leftOpen_ = true; // the old trees are not to be trusted
    Status s = repair_();
    --held_;
    if (s == Status::Ok) s = WritePages();
    if (s == Status::Ok && ::fdatasync(fd_) != 0) s = Status::IoError;
    if (s == Status::Ok) s = WriteMark(false);
    if (s == Status::Ok) leftOpen_ = false;
    return s;
}

Status CdxFile::End(bool write, Status s) {
    if (write && shared_ && held_ == 0) {
        Status f = Flush();
        if (s == Status::Ok) s = f;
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

Status CdxFile::WriteMark(bool set) {
    static const char zero[4] = {};
    return WriteAll(fd_, set ? kOpenMarkText : zero, 4, kOpenMark) ? Status::Ok : Status::IoError;
}

Status CdxFile::Hold() {
    if (fd_ < 0) return Status::NotOpen;
    if (!shared_ || readOnly_) return Status::Ok;
    if (held_ > 0) {
        ++held_;
        return Status::Ok;
    }
    Status s = Begin(true);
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
    if (WriteMark(true) != Status::Ok || ::fdatasync(fd_) != 0) return Status::IoError;
    marked_ = true;
    return Status::Ok;
}

Status CdxFile::Release() {
    if (!shared_ || held_ == 0) return Status::Ok;
    if (--held_ > 0) return Status::Ok;
    if (runHeld_) {
        runHeld_ = false;
        if (!LockByte(fd_, kLockByte, F_WRLCK, EngineSettings().lockTimeoutMs))
            return End(false, Status::LockFailed); // the mark stays: the next writer rebuilds
        locked_ = true;
    }
    Status s = Flush(); // pages, then the mark cleared
    return End(false, s);
}

Status CdxFile::WriteFileHeader() {
    unsigned char h[12];
    PutLe32(h, compound_ ? dir_->root : tags_[0]->root);
    PutLe32(h + 4, 0);
    PutLe32(h + 8, counter_);
    return WriteAll(fd_, h, sizeof h, 0) ? Status::Ok : Status::IoError;
}

Status CdxFile::WriteTagHeader(const Tag& t) {
    unsigned char h[12];
    PutLe32(h, t.root);
    PutLe32(h + 4, 0);
    PutLe32(h + 8, t.counter);
    return WriteAll(fd_, h, sizeof h, t.header) ? Status::Ok : Status::IoError;
}

// ---------------------------------------------------------------- pages

Status CdxFile::LoadNode(Tag& t, uint32_t offset, Node*& out) {
    if (Node* hit = Cached(offset)) {
        out = hit;
        return Status::Ok;
    }
    if (offset % kPage != 0 || offset < kPage || offset >= fileEnd_) return Status::Corrupt;
    unsigned char p[kPage];
    if (!ReadAll(fd_, p, kPage, offset)) return Status::IoError;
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
        WriteMark(true);
        marked_ = true;
    }
    if (!n->dirty) {
        n->dirty = true;
        dirty_.push_back(n->offset);
    }
    ++gen_;
}

Status CdxFile::Flush() {
    Status result = WritePages();
    // The pages are on disk before the mark says so.
    if (marked_ && held_ == 0 && result == Status::Ok) {
        if (::fdatasync(fd_) != 0 || WriteMark(false) != Status::Ok) return Status::IoError;
        marked_ = false;
    }
    return result;
}

// Writes the changed pages and headers; the intent mark stays as it is.
Status CdxFile::WritePages() {
    if (fd_ < 0 || readOnly_) return Status::Ok;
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
        n.dirty = false;
        bool ok = n.leaf ? EncodeLeaf(n, page) : EncodeInterior(n, page);
        if (!ok) return Status::Corrupt;
        if (!WriteAll(fd_, page, kPage, off)) return Status::IoError;
    }
    dirty_.clear();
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
    Status s = Flush();
    if (s != Status::Ok) return s;
    if (::fdatasync(fd_) != 0 || WriteMark(false) != Status::Ok) return Status::IoError;
    leftOpen_ = false;
    return Status::Ok;
}

uint32_t CdxFile::AllocPage() {
    if (!freePages_.empty()) {
        uint32_t p = freePages_.back();
        freePages_.pop_back();
        return p;
    }
    uint32_t p = fileEnd_;
    fileEnd_ += kPage;
    return p;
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
    if (s != Status::Ok) return End(false, s);
    return End(write, f(*t));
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
        return t ? NextIn(*t, cur, out, false) : Status::BadArgument;
    }
    return OnTag(tag, false, [&](Tag& t) { return NextIn(t, cur, out, false); });
}

Status CdxFile::Prev(int tag, const IndexEntry& cur, IndexEntry& out) {
    return OnTag(tag, false, [&](Tag& t) { return NextIn(t, cur, out, true); });
}

// The entries of one batch under one lock: a shared file is checked for
// another writer's changes once for the batch, not once an entry.
Status CdxFile::Steps(int tag, const IndexEntry& cur, bool back, size_t max,
                      std::vector<IndexEntry>& out, size_t& got) {
    got = 0;
    auto steps = [&](Tag& t) {
        Status s = Status::Ok;
        for (const IndexEntry* at = &cur; got < max; at = &out[got++]) {
            s = NextIn(t, *at, out[got], back);
            if (s != Status::Ok) break;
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
        std::vector<size_t> sizes(count);
        size_t total = 0;
        for (size_t i = 0; i < count; ++i)
            total += sizes[i] = EntryBytes(*node, i);
        size_t acc = 0;
        for (m = 1; m < count - 1; ++m) {
            acc += sizes[m - 1];
            if (acc * 2 >= total) break;
        }
        while (m > 1 && LeafBytes(*node, 0, m) > kLeafRoom)
            --m;
        while (m < count - 1 && LeafBytes(*node, m, count) > kLeafRoom)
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
    Forget(off);
    if (!shared_) freePages_.push_back(off);
    ++gen_;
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

Status CdxFile::InsertIn(Tag& t, std::string_view key, uint32_t recno) {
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
    path.clear();
    Node* leaf = nullptr;
    size_t pos = 0;
    s = Descend(t, k, recno, false, &path, leaf, pos);
    if (s != Status::Ok) return s;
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
    if (MeasuredBytes(*leaf) > kLeafRoom) return Split(t, path, leaf);
    return Status::Ok;
}

Status CdxFile::EraseIn(Tag& t, std::string_view key, uint32_t recno) {
    const uint16_t kl = t.info.keyLen;
    std::string& k = keyScratch_;
    k.assign(key.substr(0, std::min<size_t>(key.size(), kl)));
    k.resize(kl, t.fill);
    std::vector<std::pair<uint32_t, int>>& path = pathScratch_;
    path.clear();
    Node* leaf = nullptr;
    size_t pos = 0;
    Status s = Descend(t, k, recno, false, &path, leaf, pos);
    if (s != Status::Ok) return s;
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
    if (leaf->Count() == 0) return path.empty() ? Status::Ok : RemoveNode(t, path, leaf);
    if (pos == leaf->Count()) {
        s = UpdateMax(t, path, leaf);
        if (s != Status::Ok) return s;
    }
    // A leaf left small takes in its right neighbour under the same parent
    // when both fit in one page.
    if (path.empty() || MeasuredBytes(*leaf) > kLeafRoom / 4) return Status::Ok;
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
        else if (!shared_)
            freePages_.push_back(off);
    }
    ++gen_;
}

Status CdxFile::WriteTree(Tag& t, const KeyBatch& keys, uint32_t& root,
                          std::vector<uint32_t>& spare) {
    const uint16_t kl = t.info.keyLen;
    const char fill = t.fill;
    const uint32_t base = fileEnd_;
    std::vector<unsigned char> buf;
    struct Made {
        uint32_t offset;
        size_t idx;
        std::string lastKey;
        uint32_t lastRec;
    };
    std::vector<Made> level;
    Node n;
    n.keyLen = kl;
    n.fill = fill;
    // Page idx of the new tree goes to a spare page first, then to the end.
    auto pageAddr = [&](size_t idx) {
        return idx < spare.size() ? spare[idx] : base + uint32_t((idx - spare.size()) * kPage);
    };
    auto pageAt = [&](size_t idx) { return buf.data() + idx * kPage; };
    // Writes the pages, each run of neighbouring pages at once.
    auto writeAll = [&]() {
        size_t pages = buf.size() / kPage;
        for (size_t i = 0; i < pages;) {
            size_t j = i + 1;
            while (j < pages && pageAddr(j) == pageAddr(j - 1) + kPage)
                ++j;
            if (!WriteAll(fd_, pageAt(i), (j - i) * kPage, pageAddr(i))) return false;
            i = j;
        }
        if (pages > spare.size()) fileEnd_ = base + uint32_t((pages - spare.size()) * kPage);
        spare.erase(spare.begin(), spare.begin() + long(std::min(pages, spare.size())));
        return true;
    };
    auto emit = [&](Node& node) {
        size_t idx = buf.size() / kPage;
        buf.resize(buf.size() + kPage);
        node.offset = pageAddr(idx);
        node.left = level.empty() ? kNone : level.back().offset;
        node.right = kNone;
        if (!level.empty()) // the previous page of this level points here
            PutLe32(pageAt(level.back().idx) + 8, node.offset);
        bool ok = node.leaf ? EncodeLeaf(node, pageAt(idx)) : EncodeInterior(node, pageAt(idx));
        level.push_back(
            {node.offset, idx, std::string(node.Key(node.Count() - 1), kl), node.recs.back()});
        return ok;
    };
    // Leaves, filled as far as each page takes.
    n.leaf = true;
    n.attr = 2;
    size_t data = 0;
    uint32_t maxRec = 0;
    size_t entryBytes = 0;
    n.keys.reserve(size_t(kl) * 64);
    for (size_t i = 0; i < keys.Size(); ++i) {
        const char* k = keys.Key(i);
        uint32_t r = keys.Recno(i);
        size_t trail = Trail(k, kl, fill);
        size_t dup = n.Count() == 0 ? 0 : std::min(Common(n.Key(n.Count() - 1), k, kl), kl - trail);
        uint32_t mr = std::max(maxRec, r);
        if (mr != maxRec || entryBytes == 0) entryBytes = size_t(LayoutFor(kl, mr).bytes);
        size_t need = data + kl - trail - dup + (n.Count() + 1) * entryBytes;
        if (n.Count() > 0 && need > kLeafRoom) {
            if (!emit(n)) return Status::BadArgument;
            n.keys.clear();
            n.recs.clear();
            n.dups.clear();
            n.trails.clear();
            data = 0;
            maxRec = 0;
            dup = 0;
            mr = r;
            entryBytes = 0;
        }
        n.keys.insert(n.keys.end(), k, k + kl);
        n.recs.push_back(r);
        n.dups.push_back(uint16_t(dup));
        n.trails.push_back(uint16_t(trail));
        data += kl - trail - dup;
        maxRec = mr;
    }
    if (n.Count() == 0) {
        // An empty order: one empty leaf that is also the root.
        buf.resize(kPage);
        n.attr = 3;
        n.offset = pageAddr(0);
        EncodeLeaf(n, buf.data());
        root = n.offset;
        return writeAll() ? Status::Ok : Status::IoError;
    }
    if (!emit(n)) return Status::BadArgument;
    // Interior levels up to a single root.
    size_t cap = InteriorCapacity(kl);
    if (cap < 2) return Status::BadArgument;
    while (level.size() > 1) {
        std::vector<Made> below = std::move(level);
        level.clear();
        Node in;
        in.leaf = false;
        in.attr = 0;
        in.keyLen = kl;
        for (size_t i = 0; i < below.size(); i += cap) {
            in.keys.clear();
            in.recs.clear();
            in.kids.clear();
            for (size_t j = i; j < std::min(below.size(), i + cap); ++j) {
                in.keys.insert(in.keys.end(), below[j].lastKey.begin(), below[j].lastKey.end());
                in.recs.push_back(below[j].lastRec);
                in.kids.push_back(below[j].offset);
            }
            emit(in);
        }
    }
    root = level[0].offset;
    unsigned char* rp = pageAt(level[0].idx);
    PutLe16(rp, uint16_t(Le16(rp) | 1));
    return writeAll() ? Status::Ok : Status::IoError;
}

Status CdxFile::LoadIn(Tag& t, const KeyBatch& keys) {
    if (keys.KeyLen() != t.info.keyLen) return Status::BadArgument;
    Status s = WritePages();
    if (s != Status::Ok) return s;
    // The new tree takes the pages of the old one (and those freed before
    // in this session), in file order, then the end: a rebuild of the same
    // keys leaves the file its size. A file being repaired after a kill
    // writes at the end only (its old tree may not hold together).
    std::vector<uint32_t> spare;
    FreeTree(t, &spare);
    if (!shared_) spare.insert(spare.end(), freePages_.begin(), freePages_.end());
    freePages_.clear();
    if (leftOpen_) spare.clear();
    std::sort(spare.begin(), spare.end());
    spare.erase(std::unique(spare.begin(), spare.end()), spare.end());
    uint32_t root = 0;
    s = WriteTree(t, keys, root, spare);
    if (s != Status::Ok) return s;
    if (!shared_) freePages_ = std::move(spare); // what the new tree left
    t.root = root;
    t.headerDirty = true;
    if (compound_) return WriteTagHeader(t);
    return WriteFileHeader();
}

Status CdxFile::Insert(int tag, std::string_view key, uint32_t recno) {
    return OnTag(tag, true, [&](Tag& t) { return InsertIn(t, key, recno); });
}

Status CdxFile::Erase(int tag, std::string_view key, uint32_t recno) {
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

Status CdxFile::CreateCompound(const std::string& path, bool shared,
                               std::unique_ptr<CdxFile>& out) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Status::IoError;
    unsigned char buf[1024 + kPage];
    BuildHeader(buf, 1024, 10, 0xE0, false, "", "");
    Node root;
    root.attr = 3;
    root.keyLen = 10;
    EncodeLeaf(root, buf + 1024);
    bool ok = WriteAll(fd, buf, sizeof buf, 0);
    ::close(fd);
    if (!ok) return Status::IoError;
    return Open(path, false, shared, out);
}

Status CdxFile::CreateIdx(const std::string& path, const OrderInfo& info, KeyType type,
                          const KeyBatch& keys, std::unique_ptr<CdxFile>& out) {
    if (info.keyLen == 0 || info.keyLen > 240 || keys.KeyLen() != info.keyLen)
        return Status::BadArgument;
    std::unique_ptr<CdxFile> f(new CdxFile());
    f->path_ = path;
    f->compound_ = false;
    f->fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (f->fd_ < 0) return Status::IoError;
    f->fileEnd_ = 1024;
    Tag t;
    t.info = info;
    t.type = type;
    t.fill = KeyFill(type);
    uint32_t root = 0;
    std::vector<uint32_t> none;
    Status s = f->WriteTree(t, keys, root, none);
    if (s != Status::Ok) return s;
    unsigned char h[1024];
    if (!BuildHeader(h, root, info.keyLen, OptionsFor(info, false), info.descending, info.keyExpr,
                     info.forExpr))
        return Status::BadArgument;
    if (!WriteAll(f->fd_, h, sizeof h, 0)) return Status::IoError;
    f->Close();
    s = Open(path, false, false, out);
    if (s == Status::Ok) out->SetKeyType(0, type);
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
    t->header = fileEnd_;
    fileEnd_ += 1024;
    freePages_.clear();
    uint32_t root = 0;
    std::vector<uint32_t> none;
    s = WriteTree(*t, keys, root, none);
    if (s != Status::Ok) return End(false, s);
    t->root = root;
    unsigned char h[1024];
    if (!BuildHeader(h, root, info.keyLen, t->options, info.descending, info.keyExpr, info.forExpr))
        return End(false, Status::BadArgument);
    if (!WriteAll(fd_, h, sizeof h, t->header)) return End(false, Status::IoError);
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
    if (s != Status::Ok) return End(false, s);
    Tag& t = *tags_[size_t(i)];
    std::string dirKey = t.info.name;
    dirKey.resize(10, ' ');
    s = EraseIn(*dir_, dirKey, t.header);
    if (s != Status::Ok) return End(true, s);
    dir_->headerDirty = true;
    FreeTree(t);
    tags_.erase(tags_.begin() + i);
    return End(true, WritePages());
}

Status CdxFile::CheckTree(int tag, uint64_t& keyCount, std::string& fault) {
    Tag* tp = TagAt(tag);
    if (!tp) return Status::BadArgument;
    Tag& t = *tp;
    keyCount = 0;
    Status s = Begin(false, tp);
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
        LoadNode(t, leaves[i], n);
        uint32_t wantLeft = i == 0 ? kNone : leaves[i - 1];
        uint32_t wantRight = i + 1 == leaves.size() ? kNone : leaves[i + 1];
        if (n->left != wantLeft || n->right != wantRight)
            return End(false, bad("sibling links broken", leaves[i]));
        if (i > 0) {
            Node* p = nullptr;
            LoadNode(t, leaves[i - 1], p);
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
