/*
 * Reads NSX index files without changing them and answers searches from memory. OpenNsx opens the
 * file and reads its tag directory, and NsxFile hands searches on to the NsxTag with the given
 * number. The first search on a tag walks its B-tree into two parallel arrays, keys and record
 * numbers, and later ones are binary searches over them. The tags read through the descriptor that
 * NsxFile owns, so they must not outlive it.
 */
#include "xbase/nsx.h"

#include "xbase/bytes.h"
#include "xbase/fileio.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vyn::xbase {

namespace {

constexpr uint32_t kPage = 1024;

// Little-endian number of n bytes, n from 1 to 4: the bytes 01 02 00 with n = 3 give 0x000201, or
// 513.
uint32_t LeN(const unsigned char* p, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// One tag of an NSX file: a B-tree of 1024-byte pages. Leaves hold
// (record, entry size, bytes shared with the previous key in key order, rest
// of the key) with runs written as 0xFF, count, byte; inner pages hold full
// keys between child pointers. A leaf's first key may share bytes with the key
// before it in another page, so the tag is read whole, in key order, on first use.
class NsxTag final : public IndexFile {
public:
    NsxTag(int fd, uint32_t fileEnd, const std::string& path)
        : fd_(fd), fileEnd_(fileEnd), path_(path) {}

    Status ReadHeader(uint32_t off, const std::string& name) {
        unsigned char h[kPage];
        if (off % kPage != 0 || off < kPage || off + kPage > fileEnd_ ||
            !ReadAll(fd_, h, kPage, off))
            return Status::Corrupt;
        if (h[0] != 0x69) return Status::Corrupt;
        root_ = Le32(h + 2);
        info_.keyLen = Le16(h + 8);
        info_.unique = Le16(h + 10) != 0;
        info_.descending = Le16(h + 12) != 0;
        if (info_.keyLen == 0 || info_.keyLen > 256 || root_ % kPage != 0 || root_ < kPage ||
            root_ >= fileEnd_)
            return Status::Corrupt;
        const char* e = reinterpret_cast<const char*>(h + 14);
        info_.keyExpr.assign(e, strnlen(e, 256));
        const char* f = reinterpret_cast<const char*>(h + 270);
        info_.forExpr.assign(f, strnlen(f, 256));
        info_.name = name;
        return Status::Ok;
    }

    const char* Kind() const override { return "NSX"; }
    const std::string& Path() const override { return path_; }
    int TagCount() const override { return 1; }
    const OrderInfo& Info(int) const override { return info_; }
    Status SetKeyType(int, KeyType type) override {
        // The fill byte for cut-off key tails follows from the type, so keys expanded under
        // another type may be wrong. Clearing loaded_ makes the next search read the tree again.
        if (type != type_) {
            type_ = type;
            loaded_ = false;
        }
        return Status::Ok;
    }
    bool ReadOnly() const override { return true; }
    Status First(int, IndexEntry& out) override { return At(0, out); }
    Status Last(int, IndexEntry& out) override {
        Status s = Load();
        if (s != Status::Ok) return s;
        return recs_.empty() ? Status::NotFound : At(recs_.size() - 1, out);
    }
    Status Seek(int, std::string_view key, uint32_t recno, bool after, IndexEntry& out) override {
        Status s = Load();
        if (s != Status::Ok) return s;
        if (key.size() > info_.keyLen) key = key.substr(0, info_.keyLen);
        return At(LowerBound(key, recno, after), out);
    }
    Status Next(int, const IndexEntry& cur, IndexEntry& out) override {
        Status s = Load();
        if (s != Status::Ok) return s;
        // No cursor is kept: the place is found again from the key and record number in `cur`.
        return At(LowerBound(cur.key, cur.recno, true), out);
    }
    Status Prev(int, const IndexEntry& cur, IndexEntry& out) override {
        Status s = Load();
        if (s != Status::Ok) return s;
        size_t i = LowerBound(cur.key, cur.recno, false);
        return i == 0 ? Status::NotFound : At(i - 1, out);
    }
    Status Insert(int, std::string_view, uint32_t) override { return Status::ReadOnly; }
    Status Erase(int, std::string_view, uint32_t) override { return Status::ReadOnly; }
    Status Load(int, const KeyBatch&) override { return Status::ReadOnly; }
    Status Flush() override { return Status::Ok; }
    Status Close() override {
        keys_.clear();
        recs_.clear();
        loaded_ = false;
        return Status::Ok;
    }

private:
    // Binary search for the first entry that EntryBefore does not place before the target. Gives
    // recs_.size() when there is none, which At turns into NotFound. Relies on the strict order
    // that Load has checked.
    size_t LowerBound(std::string_view key, uint32_t recno, bool after) const {
        size_t lo = 0, hi = recs_.size();
        const uint16_t kl = info_.keyLen;
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            if (EntryBefore(keys_.data() + mid * kl, recs_[mid],
                            key.substr(0, std::min<size_t>(key.size(), kl)), kl, recno, after))
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }

    Status At(size_t i, IndexEntry& out) {
        Status s = Load();
        if (s != Status::Ok) return s;
        if (i >= recs_.size()) return Status::NotFound;
        out.key.assign(keys_.data() + i * info_.keyLen, info_.keyLen);
        out.recno = recs_[i];
        return Status::Ok;
    }

    Status Load() {
        if (loaded_) return loadStatus_;
        // Set before the walk so that a failure is remembered too: later calls get the same
        // loadStatus_ without reading the file again, until Close or a new key type clears the
        // flag.
        loaded_ = true;
        keys_.clear();
        recs_.clear();
        pages_ = 0;
        prev_.assign(info_.keyLen, KeyFill(type_));
        loadStatus_ = Visit(root_, 0);
        if (loadStatus_ == Status::Ok) {
            const uint16_t kl = info_.keyLen;
            // Entries must rise strictly by key and then by record number. Equal keys with records
            // 5 and 9 pass; 9 then 5, or 5 twice, make the tag corrupt.
            for (size_t i = 1; i < recs_.size(); ++i) {
                int c = std::memcmp(keys_.data() + (i - 1) * kl, keys_.data() + i * kl, kl);
                if (c > 0 || (c == 0 && recs_[i - 1] >= recs_[i])) {
                    loadStatus_ = Status::Corrupt;
                    break;
                }
            }
        }
        if (loadStatus_ != Status::Ok) {
            keys_.clear();
            recs_.clear();
        }
        return loadStatus_;
    }

    void Emit(const char* key, uint32_t rec) {
        keys_.insert(keys_.end(), key, key + info_.keyLen);
        recs_.push_back(rec);
        // For a repeated key the pointer is prev_'s own buffer, and there is nothing to copy.
        if (key != prev_.data()) prev_.assign(key, info_.keyLen);
    }

    Status Visit(uint32_t off, int depth) {
        // Stops child pointers that form a loop: a file of 10 pages allows 10 visits, and the
        // eleventh is refused. The depth limit also bounds the stack, since each level holds its
        // own page buffer.
        if (depth > 32 || ++pages_ > fileEnd_ / kPage) return Status::Corrupt;
        if (off % kPage != 0 || off < kPage || off >= fileEnd_) return Status::Corrupt;
        unsigned char p[kPage];
        if (!ReadAll(fd_, p, kPage, off)) return Status::IoError;
        const uint16_t kl = info_.keyLen;
        int recBytes = p[1];
        size_t count = Le16(p + 2);
        if (recBytes < 1 || recBytes > 4) return Status::Corrupt;
        std::string k(kl, KeyFill(type_));
        // Leaf page: entries start at byte 6 and `used` is the offset where they end.
        if (p[0] & 2) {
            size_t used = Le16(p + 4);
            if (used > kPage || used < 6) return Status::Corrupt;
            size_t pos = 6;
            for (size_t i = 0; i < count; ++i) {
                if (pos + size_t(recBytes) + 1 > used) return Status::Corrupt;
                uint32_t rec = LeN(p + pos, recBytes);
                size_t size = p[pos + size_t(recBytes)];
                if (size < size_t(recBytes) + 1 || pos + size > used) return Status::Corrupt;
                if (size == size_t(recBytes) + 1) { // the same key as the one before
                    Emit(prev_.data(), rec);
                    pos += size;
                    continue;
                }
                // With a key length of 10 and SMITH padded with blanks as the previous key, an
                // entry with dup 3 and the bytes ART gives SMIART and four blanks. With 2-byte
                // record numbers its size is 2 + 1 + 1 + 3 = 7.
                size_t dup = p[pos + size_t(recBytes) + 1];
                if (dup > kl) return Status::Corrupt;
                std::memcpy(k.data(), prev_.data(), dup);
                size_t len = dup;
                for (size_t j = pos + size_t(recBytes) + 2; j < pos + size;) {
                    // FF 05 20 appends five blanks. An FF with fewer than two bytes after it in
                    // the entry cannot start a run and is taken as a plain key byte.
                    if (p[j] == 0xFF && j + 2 < pos + size) {
                        size_t run = p[j + 1];
                        if (len + run > kl) return Status::Corrupt;
                        std::memset(k.data() + len, p[j + 2], run);
                        len += run;
                        j += 3;
                    } else {
                        if (len >= kl) return Status::Corrupt;
                        k[len++] = char(p[j++]);
                    }
                }
                // The tail must be written every time, since k may still hold bytes of an earlier
                // entry.
                std::memset(k.data() + len, KeyFill(type_), kl - len);
                Emit(k.data(), rec);
                pos += size;
            }
            return Status::Ok;
        }
        // Inner page: the leftmost child pointer at byte 4, then from byte 8 entries of child
        // pointer, record number and key. With 2-byte record numbers and a key length of 10 a step
        // is 16, so at most 63 entries fit.
        size_t step = 4 + size_t(recBytes) + kl;
        if (count == 0 || 8 + count * step > kPage) return Status::Corrupt;
        Status s = Visit(Le32(p + 4), depth + 1);
        for (size_t i = 0; i < count && s == Status::Ok; ++i) {
            const unsigned char* e = p + 8 + i * step;
            // The key here is an index entry in its own right, emitted after the subtree to its
            // left and before the child its pointer names. Emitting it also sets prev_, from which
            // the next leaf's first key takes its shared bytes.
            Emit(reinterpret_cast<const char*>(e + 4 + recBytes), LeN(e + 4, recBytes));
            s = Visit(Le32(e), depth + 1);
        }
        return s;
    }

    int fd_;
    uint32_t fileEnd_;
    std::string path_;
    OrderInfo info_;
    uint32_t root_ = 0;
    KeyType type_ = KeyType::Char;
    bool loaded_ = false;
    Status loadStatus_ = Status::Ok;
    // Key i occupies keyLen bytes from i * keyLen and belongs to recs_[i].
    std::vector<char> keys_;
    std::vector<uint32_t> recs_;
    std::string prev_;
    size_t pages_ = 0;
};

// Owns the descriptor and the tags. Each NsxTag is an index of one tag that ignores its tag
// argument, hence the 0 passed on; the caller's `tag` must lie in 0 to TagCount() - 1.
class NsxFile final : public IndexFile {
public:
    ~NsxFile() override { Ignore(Close()); } // read-only: nothing to write out

    Status OpenFile(const std::string& path) {
        path_ = path;
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) return errno == ENOENT ? Status::NotFound : Status::IoError;
        struct stat st {};
        unsigned char h[kPage];
        if (::fstat(fd_, &st) != 0) return Status::IoError;
        if (st.st_size < kPage || !ReadAll(fd_, h, kPage, 0) || h[0] != 0x69)
            return Status::Corrupt;
        // Rounded down to whole pages, so 5000 bytes give 4096, and capped so the value fits 32
        // bits.
        uint32_t fileEnd = uint32_t(std::min<off_t>(st.st_size, 0xFFFFFC00LL) / kPage * kPage);
        size_t count = Le16(h + 4);
        // The directory has to fit in the first page after its 14-byte head: (1024 - 14) / 16
        // gives at most 63 tags.
        if (count > (kPage - 14) / 16) return Status::Corrupt;
        for (size_t i = 0; i < count; ++i) {
            const unsigned char* e = h + 14 + i * 16;
            std::string name(reinterpret_cast<const char*>(e),
                             strnlen(reinterpret_cast<const char*>(e), 12));
            for (char& c : name)
                if (c >= 'a' && c <= 'z') c = char(c - 32);
            auto t = std::make_unique<NsxTag>(fd_, fileEnd, path_);
            Status s = t->ReadHeader(Le32(e + 12), name.substr(0, 10));
            if (s != Status::Ok) return s;
            tags_.push_back(std::move(t));
        }
        return Status::Ok;
    }

    const char* Kind() const override { return "NSX"; }
    const std::string& Path() const override { return path_; }
    int TagCount() const override { return int(tags_.size()); }
    const OrderInfo& Info(int tag) const override { return tags_[size_t(tag)]->Info(0); }
    Status SetKeyType(int tag, KeyType type) override {
        return tags_[size_t(tag)]->SetKeyType(0, type);
    }
    bool ReadOnly() const override { return true; }
    Status First(int tag, IndexEntry& out) override { return tags_[size_t(tag)]->First(0, out); }
    Status Last(int tag, IndexEntry& out) override { return tags_[size_t(tag)]->Last(0, out); }
    Status Seek(int tag, std::string_view key, uint32_t recno, bool after,
                IndexEntry& out) override {
        return tags_[size_t(tag)]->Seek(0, key, recno, after, out);
    }
    Status Next(int tag, const IndexEntry& cur, IndexEntry& out) override {
        return tags_[size_t(tag)]->Next(0, cur, out);
    }
    Status Prev(int tag, const IndexEntry& cur, IndexEntry& out) override {
        return tags_[size_t(tag)]->Prev(0, cur, out);
    }
    Status Insert(int, std::string_view, uint32_t) override { return Status::ReadOnly; }
    Status Erase(int, std::string_view, uint32_t) override { return Status::ReadOnly; }
    Status Load(int, const KeyBatch&) override { return Status::ReadOnly; }
    Status Flush() override { return Status::Ok; }
    Status Close() override {
        tags_.clear();
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        return Status::Ok;
    }

private:
    std::string path_;
    int fd_ = -1;
    std::vector<std::unique_ptr<NsxTag>> tags_;
};

} // namespace

Status OpenNsx(const std::string& path, std::unique_ptr<IndexFile>& out) {
    auto f = std::make_unique<NsxFile>();
    Status s = f->OpenFile(path);
    // On failure `out` is left as it was, and destroying f closes the descriptor.
    if (s != Status::Ok) return s;
    out = std::move(f);
    return Status::Ok;
}

} // namespace vyn::xbase
