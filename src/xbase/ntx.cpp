/*
 * Keeps one order of keys and record numbers in a Clipper NTX file, a header page followed by the
 * 1024-byte pages of a tree. Navigation and changes go through Guard, which sees to the lock of a
 * shared file and to failures. LoadNode brings pages into cache_, changes edit them there and list
 * their offsets in dirty_, and WriteOut later writes those pages and then the header. Whole orders
 * take another way: BuildTree lays out sorted keys and writes the pages directly, after which the
 * caller writes the header with the new root. A mark in the header stays on the disk while a
 * change is under way, so that the next user of the file knows when the order must be built again.
 */
#include "xbase/ntx.h"
#include "xbase/settings.h"

#include "xbase/bytes.h"
#include "xbase/fileio.h"

#include "xbase/indextree.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace vyn::xbase {

namespace {

// The header and the tree pages all have this size. Pages are named by their byte offset, so a
// valid one is a multiple of 1024 and not 0, which leaves 0 free to mean "no child".
constexpr uint32_t kPage = 1024;
// Numeric keys of new files are text of 20 characters with 6 decimals: 12.5 becomes
// 0000000000012.500000. The width comes from KeyLengthFor, the decimals are stored by Write.
constexpr uint16_t kNumWidth = 20;
constexpr uint16_t kNumDec = 6;
// The one byte by which processes exclude each other. It is only locked, never read or written as
// such, so it may lie past the end of the file.
constexpr off_t kLockByte = 1000000000LL;
// Reserved header bytes that say "changes of an exclusive session were not
// all written": set with the first held-back change, cleared when written.
constexpr off_t kOpenMark = 1000;
constexpr char kOpenMarkText[4] = {'V', 'Y', 'N', 'W'};

using Node = detail::TreeNode;

// An open NTX file, which owns its descriptor and serves a single tag, so the tag argument of the
// methods is ignored. Search and stepping come from IndexTree, which reaches the pages through
// LoadNode.
class NtxFile final : public detail::IndexTree {
public:
    // Nobody is left to tell: a caller that must know closes first.
    ~NtxFile() override { Ignore(Close()); }

    // `out` is set only on success. If the header is refused, the destructor closes the
    // descriptor; nothing was changed by then, so nothing is written either.
    static Status OpenFile(const std::string& path, bool readOnly, bool shared,
                           std::unique_ptr<IndexFile>& out) {
        std::unique_ptr<NtxFile> f(new NtxFile());
        f->path_ = path;
        f->readOnly_ = readOnly;
        f->shared_ = shared;
        f->fd_ = ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
        if (f->fd_ < 0) return errno == ENOENT ? Status::NotFound : Status::IoError;
        Status s = f->ReadHeader();
        if (s != Status::Ok) return s;
        out = std::move(f);
        return Status::Ok;
    }

    // Takes over `fd`, which is closed here as well when the header cannot be read. The file
    // counts as exclusive and writable, the defaults of the flags.
    static Status OpenCopy(int fd, const std::string& path, std::unique_ptr<IndexFile>& out) {
        std::unique_ptr<NtxFile> f(new NtxFile());
        f->path_ = path;
        f->fd_ = fd;
        Status s = f->ReadHeader();
        if (s != Status::Ok) return s;
        out = std::move(f);
        return Status::Ok;
    }

    // Writes the file on `fd` (taken over, closed when written), which
    // answers the name `path`.
    static Status Write(int fd, const std::string& path, const OrderInfo& info, KeyType type,
                        const KeyBatch& keys) {
        std::unique_ptr<NtxFile> f(new NtxFile());
        f->path_ = path;
        f->fd_ = fd;
        if (f->fd_ < 0) return Status::IoError;
        f->info_ = info;
        f->keyDec_ = type == KeyType::Number ? kNumDec : 0;
        f->SetLayout(info.keyLen);
        // An empty file: the first tree page goes right behind the header.
        f->fileEnd_ = kPage;
        // The tree comes before the header because the header must name the root, which BuildTree
        // finds last. The descriptor is closed when `f` goes out of scope.
        Status s = f->BuildTree(keys);
        if (s == Status::Ok) s = f->WriteHeader();
        return s;
    }

    const char* Kind() const override { return "NTX"; }
    const std::string& Path() const override { return path_; }
    int TagCount() const override { return 1; }
    const OrderInfo& Info(int) const override { return info_; }
    // The header has no field for the key type, so whoever opens the file has to supply it.
    Status SetKeyType(int, KeyType type) override {
        type_ = type;
        return Status::Ok;
    }
    bool ReadOnly() const override { return readOnly_; }

    // Turns a value into the bytes stored in the file, such that comparing bytes gives the order
    // of the values. A value of another type than the key gives false and no key.
    bool MakeFileKey(const Value& v, KeyType type, uint16_t keyLen, char* out) const override {
        switch (type) {
        case KeyType::Number: {
            if (v.type != ValueType::Number) return false;
            // Clipper's text form: fixed width, leading zeros; a negative
            // number complements its digits so that it sorts below the others.
            char buf[64];
            // The sign is taken off here and expressed through the digits below, so no minus sign
            // ever takes a place in the key.
            double x = std::fabs(v.number);
            std::snprintf(buf, sizeof buf, "%0*.*f", int(keyLen), int(keyDec_), x);
            size_t n = std::strlen(buf);
            if (n > keyLen) { // does not fit: as STR shows it, asterisks
                std::memset(out, '*', keyLen);
                return true;
            }
            std::memcpy(out, buf, keyLen);
            // Digit d becomes the character 0x2F - d, so '0' turns into 0x2F and '9' into 0x26,
            // all below '0' (0x30). The larger the digit the lower the result, which puts -2
            // (0x2D) before -1 (0x2E). The decimal point stays where it is.
            if (v.number < 0)
                for (uint16_t i = 0; i < keyLen; ++i)
                    if (out[i] >= '0' && out[i] <= '9') out[i] = char(0x2F - (out[i] - '0'));
            return true;
        }
        case KeyType::Date: {
            if (v.type != ValueType::Date) return false;
            char d[8];
            DToS(v.date, d);
            // The date text has 8 characters: a longer key is filled up with spaces, a shorter one
            // takes only its beginning.
            std::memset(out, ' ', keyLen);
            std::memcpy(out, d, std::min<size_t>(8, keyLen));
            return true;
        }
        default:
            return MakeKey(v, type, keyLen, out);
        }
    }

    uint16_t KeyLengthFor(KeyType type, size_t charWidth) const override {
        return type == KeyType::Char     ? uint16_t(charWidth)
               : type == KeyType::Number ? kNumWidth
               : type == KeyType::Date   ? 8
                                         : 1;
    }

    // Reading operations ask Guard for a read lock only. The work is done by the base class, which
    // loads pages as it goes down.
    Status First(int, IndexEntry& out) override {
        return Guard(false, [&] { return Edge(out, false); });
    }
    Status Last(int, IndexEntry& out) override {
        return Guard(false, [&] { return Edge(out, true); });
    }
    Status Seek(int, std::string_view key, uint32_t recno, bool after, IndexEntry& out) override {
        return Guard(false, [&] { return SeekIn(key, recno, after, out); });
    }
    Status Next(int, const IndexEntry& cur, IndexEntry& out) override {
        return Guard(false, [&] { return Step(cur, out, false); });
    }
    Status Prev(int, const IndexEntry& cur, IndexEntry& out) override {
        return Guard(false, [&] { return Step(cur, out, true); });
    }
    Status Insert(int, std::string_view key, uint32_t recno) override {
        return Guard(true, [&] { return InsertIn(key, recno); });
    }
    Status Erase(int, std::string_view key, uint32_t recno) override {
        return Guard(true, [&] { return EraseIn(key, recno); });
    }
    // Replaces the whole order by the sorted `keys`. Cached and changed pages are forgotten first,
    // since their offsets are about to be given to new pages.
    Status Load(int, const KeyBatch& keys) override {
        return Guard(true, [&] {
            if (keys.KeyLen() != info_.keyLen) return Status::BadArgument;
            cache_.clear();
            dirty_.clear();
            struct stat st {};
            ::fstat(fd_, &st);
            fileEnd_ = kPage; // the old pages are dropped
            WriteStep(fd_);
            // Only the header page is left, still with the old root, until the new tree is
            // written. If the build fails the header is not rewritten, and Guard records the
            // failure.
            if (::ftruncate(fd_, kPage) != 0) return Status::IoError;
            Status s = BuildTree(keys);
            ++gen_;
            // Last, since only now are root_ and the new pages settled.
            return s == Status::Ok ? WriteHeader() : s;
        });
    }
    Status Flush() override {
        if (fd_ < 0 || readOnly_) return Status::Ok;
        // An exclusive file after a failed write or sync: its order is built
        // again before the mark may go (a shared one was forgotten: see Guard).
        if (failed_ && !shared_ && held_ == 0 && repair_) {
            // Cleared before the repair, so that a failure during it can set the flag anew.
            failed_ = false;
            // The raised count keeps a Flush called from within the repair from starting another
            // one, and keeps WriteOut from removing the mark halfway.
            ++held_;
            Status r = repair_();
            --held_;
            if (r != Status::Ok) failed_ = true;
        }
        Status s = WriteOut();
        if (s != Status::Ok) failed_ = true;
        // As long as failed_ stands the caller gets an error, even if this round of writing went
        // well, because the order as a whole is not restored.
        return failed_ && s == Status::Ok ? Status::IoError : s;
    }
    // Writes the changed pages, then the header, then takes back the mark if no Hold is active and
    // nothing failed. An error returns at once and leaves the mark on the disk.
    Status WriteOut() {
        bool any = !dirty_.empty() || headerDirty_;
        unsigned char page[kPage];
        for (uint32_t off : dirty_) {
            auto it = cache_.find(off);
            // Only pages still in the cache have contents to write.
            if (it == cache_.end()) continue;
            Encode(*it->second, page);
            if (!WriteAll(fd_, page, kPage, off)) return Status::IoError;
        }
        dirty_.clear();
        if (any) {
            headerDirty_ = false;
            // Other processes compare this number in Lock and drop their cached pages when it
            // differs. It has 16 bits and wraps from 65535 to 0, which still counts as different.
            if (shared_) ++version_;
            Status s = WriteHeader(); // the mark as it stands
            if (s != Status::Ok) return s;
        }
        // Every page on the disk before the mark says so.
        if (marked_ && held_ == 0 && !failed_) {
            // Four zero bytes overwrite the mark alone, so the rest of the header need not be
            // written again.
            static const char zero[4] = {};
            if (!DataSync(fd_) || !WriteAll(fd_, zero, 4, kOpenMark)) return Status::IoError;
            marked_ = false;
        }
        return Status::Ok;
    }
    bool LeftOpen() const override { return leftOpen_; }
    // Called once the order is known to be good again: removes a mark found at opening. The sync
    // comes before the header, so that the mark does not vanish ahead of the pages it vouches for.
    Status ClearLeftOpen() override {
        if (!leftOpen_ || readOnly_ || fd_ < 0) return Status::Ok;
        Status s = Flush();
        if (s == Status::Ok && !DataSync(fd_)) s = Status::IoError;
        // WriteHeader starts from a zeroed page and puts the mark in only if marked_ is set, so a
        // mark left by an earlier session disappears with this write.
        if (s == Status::Ok) s = WriteHeader();
        if (s == Status::Ok) leftOpen_ = false;
        return s;
    }
    // Let go as it is (see IndexFile::Abandon): nothing more is written,
    // the mark left on the disk for the next open.
    void Abandon() override {
        if (fd_ >= 0) ::close(fd_); // every lock of the file goes with it
        // From here on Guard answers NotOpen, and the Close in the destructor finds nothing to
        // flush.
        fd_ = -1;
        held_ = 0;
        marked_ = headerDirty_ = false;
        dirty_.clear();
        cache_.clear();
    }
    Status Close() override {
        Status s = Status::Ok;
        if (fd_ >= 0) {
            // Open Holds end here; with a count above 0 Flush would neither repair the order nor
            // remove the mark.
            held_ = 0;
            // The descriptor is closed even if this fails; the status is the only trace of it. A
            // second Close returns Ok.
            if (!readOnly_) s = Flush();
            ::close(fd_);
            fd_ = -1;
        }
        cache_.clear();
        return s;
    }

private:
    // The frame around every operation: checks the file is open and writable, takes the lock if it
    // is shared and not held already, runs `f`, writes the result of a change and unlocks. Under a
    // Hold the lock, the writing and the unlocking are left to Hold and Release. NotFound is no
    // failure, since an Erase that finds nothing has changed nothing.
    template <class F> Status Guard(bool write, F&& f) {
        if (fd_ < 0) return Status::NotOpen;
        if (write && readOnly_) return Status::ReadOnly;
        if (shared_ && held_ == 0) {
            Status l = Lock(write);
            if (l != Status::Ok) return l;
        }
        Status s = f();
        // A change cut short leaves the tree in memory neither before nor after it.
        if (write && s != Status::Ok && s != Status::NotFound) failed_ = true;
        // Must come before the unlock: the next process reads the pages from the disk.
        if (write && shared_ && held_ == 0) {
            Status fl = Flush();
            if (s == Status::Ok) s = fl;
        }
        if (failed_ && shared_ && held_ == 0) Forsake(s);
        if (shared_ && held_ == 0) LockByte(fd_, kLockByte, F_UNLCK, 0);
        return s;
    }

    // Shared files: the lock, the header re-read when another process changed
    // it, and the repair of what a writer that died in a change left (its
    // intent mark seen under the lock).
    Status Lock(bool write) {
        if (!LockByte(fd_, kLockByte, write ? F_WRLCK : F_RDLCK, EngineSettings().lockTimeoutMs))
            return Status::LockFailed;
        // At most two rounds. The first may run under a read lock; if it sees the mark, the lock
        // is exchanged for a write lock and the second round reads the header again, as another
        // process may have repaired the file in between.
        for (int round = 0;; ++round) {
            unsigned char h[kPage];
            struct stat st {};
            if (!ReadAll(fd_, h, sizeof h, 0) || ::fstat(fd_, &st) != 0) break;
            // If version, root and size are all as remembered, the cached pages still hold. A size
            // that is no multiple of 1024 never equals the rounded fileEnd_, so such a file is
            // read afresh at every lock.
            if (Le16(h + 2) != version_ || Le32(h + 4) != root_ ||
                uint32_t(st.st_size) != fileEnd_) {
                version_ = Le16(h + 2);
                root_ = Le32(h + 4);
                fileEnd_ = uint32_t(st.st_size / kPage * kPage);
                cache_.clear();
                dirty_.clear();
                ++gen_;
            }
            // No repair for a file opened read-only, without a repair function, or without a mark.
            if (readOnly_ || !repair_ || std::memcmp(h + kOpenMark, kOpenMarkText, 4) != 0) break;
            if (!write && round == 0) {
                LockByte(fd_, kLockByte, F_UNLCK, 0);
                if (!LockByte(fd_, kLockByte, F_WRLCK, EngineSettings().lockTimeoutMs))
                    return Status::LockFailed;
                // The caller keeps the stronger lock for its operation even if it asked only to
                // read.
                write = true;
                continue; // look again under the write lock
            }
            // The lock is already held. Operations the repair runs on this object must neither
            // take it again nor release it, which Guard does only at a count of 0.
            ++held_;
            failed_ = false;
            Status s = repair_();
            --held_;
            // With marked_ off the header goes out without the mark. The old value is put back
            // afterwards.
            bool wasMarked = marked_;
            marked_ = false;
            if (s == Status::Ok) s = Flush();
            if (s == Status::Ok && !DataSync(fd_)) s = Status::IoError;
            if (s == Status::Ok) s = WriteHeader();
            marked_ = wasMarked;
            // Guard and Hold return at once on an error from here and do not unlock, so it has to
            // be done now.
            if (s != Status::Ok) {
                LockByte(fd_, kLockByte, F_UNLCK, 0);
                return s;
            }
            leftOpen_ = false;
            break;
        }
        return Status::Ok;
    }

public:
    // Keeps the lock over several operations, so that others see them as one change. Calls nest:
    // only the first takes the lock, and each successful one needs its Release. It asks for the
    // write lock at once unless the file is read-only. An exclusive file needs none of this.
    Status Hold() override {
        if (fd_ < 0) return Status::NotOpen;
        if (!shared_) return Status::Ok;
        if (held_ == 0) {
            Status s = Lock(!readOnly_);
            if (s != Status::Ok) return s;
        }
        ++held_;
        return Status::Ok;
    }
    // To be called before the first change. The mark is synced to the disk here, so if the process
    // dies midway the mark is there for the next one to see.
    Status Mark() override {
        if (fd_ < 0 || readOnly_ || marked_) return Status::Ok;
        if (!WriteAll(fd_, kOpenMarkText, 4, kOpenMark) || !DataSync(fd_)) return Status::IoError;
        marked_ = true;
        return Status::Ok;
    }
    Status Release() override {
        if (!shared_ || held_ == 0) return Status::Ok;
        // After two Holds the first Release only lowers the count to 1; the second writes the
        // pages and unlocks.
        if (--held_ > 0) return Status::Ok;
        Status s = Flush();
        if (failed_) Forsake(s);
        LockByte(fd_, kLockByte, F_UNLCK, 0);
        return s;
    }

private:
    // Shared file, a write or sync of the change failed: the file on the disk
    // may be neither before nor after it. Its mark stays for whoever takes
    // the lock next (this process too) to rebuild the order; nothing held
    // here is written any more.
    void Forsake(Status& s) {
        // The caller must hear of the failure even if the last step itself returned Ok.
        if (s == Status::Ok) s = Status::IoError;
        cache_.clear();
        dirty_.clear();
        headerDirty_ = false;
        version_ = uint16_t(version_ + 1); // read again at the next lock
        ++gen_;
        // Forgotten in memory only. With marked_ still set, a later WriteOut would wipe the mark
        // from the disk and hide the damage.
        marked_ = failed_ = false;
    }

public:
private:
    // An item is a 4-byte child, a 4-byte record number and the key. For keys of 10 bytes that is
    // 18, so 1022 / 20 = 51 slots, less one for the last child: 50 keys, and half a page is 25.
    // Keys of 20 bytes give 33, made even to 32. The longest key allowed, 256, still gives 2.
    void SetLayout(uint16_t keyLen) {
        itemSize_ = uint16_t(keyLen + 8);
        // As many items as fit with their offsets: 2 + 2(n+1) + (n+1)item <= 1024,
        // kept even.
        int n = int((kPage - 2) / (2 + itemSize_)) - 1;
        if (n % 2) --n;
        maxItem_ = uint16_t(std::max(n, 2));
        halfPage_ = uint16_t(maxItem_ / 2);
    }

    Status ReadHeader() {
        unsigned char h[kPage];
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return Status::IoError;
        if (st.st_size < kPage || !ReadAll(fd_, h, kPage, 0)) return Status::Corrupt;
        // Rounded down to whole pages and capped at the highest page multiple that 32 bits can
        // hold, since page offsets are 32-bit.
        fileEnd_ = uint32_t(std::min<off_t>(st.st_size, 0xFFFFFC00LL) / kPage * kPage);
        uint16_t sig = Le16(h);
        version_ = Le16(h + 2);
        root_ = Le32(h + 4);
        itemSize_ = Le16(h + 12);
        info_.keyLen = Le16(h + 14);
        keyDec_ = Le16(h + 16);
        maxItem_ = Le16(h + 18);
        halfPage_ = Le16(h + 20);
        if ((sig & 0xFF) != 6 && (sig & 0xFF) != 7) return Status::Corrupt;
        // Later code relies on these limits for its copies and offsets. The size test asks for
        // room for the offset table and maxItem_ full items: 50 items of 18 bytes need 2 + 102 +
        // 900 = 1004. The root must be a whole page behind the header and inside the file.
        if (info_.keyLen == 0 || info_.keyLen > 256 || itemSize_ != info_.keyLen + 8 ||
            maxItem_ < 2 ||
            2u + 2u * (maxItem_ + 1u) + (maxItem_ + 1u) * itemSize_ > kPage + itemSize_ ||
            root_ % kPage != 0 || root_ < kPage || root_ >= fileEnd_)
            return Status::Corrupt;
        const char* expr = reinterpret_cast<const char*>(h + 22);
        // The length is bounded because a text that fills its field has no closing zero.
        info_.keyExpr.assign(expr, strnlen(expr, 256));
        leftOpen_ = std::memcmp(h + kOpenMark, kOpenMarkText, 4) == 0;
        info_.unique = h[278] != 0;
        info_.descending = h[280] != 0;
        const char* cond = reinterpret_cast<const char*>(h + 282);
        info_.forExpr.assign(cond, strnlen(cond, 256));
        const char* tag = reinterpret_cast<const char*>(h + 538);
        std::string name(tag, strnlen(tag, 11));
        // Without a stored tag name the file name serves: /data/cust.ntx gives CUST. A path
        // without a slash or a dot works too, since npos + 1 is 0 and a substr up to npos takes
        // everything.
        if (name.empty()) {
            name = path_.substr(path_.find_last_of('/') + 1);
            name = name.substr(0, name.find_last_of('.'));
        }
        for (char& c : name)
            if (c >= 'a' && c <= 'z') c = char(c - 32);
        info_.name = name.substr(0, 10);
        return Status::Ok;
    }

    // Composes the whole page anew from the fields, so header bytes that have no field here become
    // zero. The mark survives only through marked_.
    Status WriteHeader() {
        unsigned char h[kPage] = {};
        PutLe16(h, 6);
        PutLe16(h + 2, version_);
        PutLe32(h + 4, root_);
        PutLe32(h + 8, 0);
        PutLe16(h + 12, itemSize_);
        PutLe16(h + 14, info_.keyLen);
        PutLe16(h + 16, keyDec_);
        PutLe16(h + 18, maxItem_);
        PutLe16(h + 20, halfPage_);
        // At most 255 of the 256 bytes are used, which leaves a closing zero. The condition below
        // is treated alike, and the name is cut to 10.
        std::memcpy(h + 22, info_.keyExpr.data(), std::min<size_t>(info_.keyExpr.size(), 255));
        h[278] = info_.unique ? 1 : 0;
        h[280] = info_.descending ? 1 : 0;
        std::memcpy(h + 282, info_.forExpr.data(), std::min<size_t>(info_.forExpr.size(), 255));
        std::memcpy(h + 538, info_.name.data(), std::min<size_t>(info_.name.size(), 10));
        if (marked_) std::memcpy(h + kOpenMark, kOpenMarkText, 4);
        return WriteAll(fd_, h, kPage, 0) ? Status::Ok : Status::IoError;
    }

    // Returns the page at `off`, from the cache or from the disk after checking it. The node
    // belongs to cache_; the pointer stays good while other pages are loaded and ends when the
    // page is erased or the cache cleared.
    Status LoadNode(uint32_t off, Node*& out) override {
        auto it = cache_.find(off);
        if (it != cache_.end()) {
            out = it->second.get();
            return Status::Ok;
        }
        if (off % kPage != 0 || off < kPage || off >= fileEnd_) return Status::Corrupt;
        unsigned char p[kPage];
        if (!ReadAll(fd_, p, kPage, off)) return Status::IoError;
        size_t count = Le16(p);
        if (count > maxItem_) return Status::Corrupt;
        auto n = std::make_unique<Node>();
        n->offset = off;
        const uint16_t kl = info_.keyLen;
        n->keys.resize(count * kl);
        n->recs.resize(count);
        n->kids.resize(count + 1);
        // One slot more than there are keys: the last one holds only the child to the right of the
        // greatest key, hence the 4 bytes. Items are found through the offset table and may lie in
        // any order on the page.
        for (size_t i = 0; i <= count; ++i) {
            size_t o = Le16(p + 2 + 2 * i);
            size_t need = i == count ? 4 : itemSize_;
            if (o + need > kPage || o < 2) return Status::Corrupt;
            n->kids[i] = Le32(p + o);
            // A child is 0 or another whole page inside the file. Pointing to itself is refused,
            // as a descent would never get past it.
            if (n->kids[i] != 0 &&
                (n->kids[i] % kPage != 0 || n->kids[i] >= fileEnd_ || n->kids[i] == off))
                return Status::Corrupt;
            if (i < count) {
                n->recs[i] = Le32(p + o + 4);
                std::memcpy(n->keys.data() + i * kl, p + o + 8, kl);
            }
        }
        // A page has children everywhere or nowhere.
        bool leaf = n->kids[0] == 0;
        for (uint32_t k : n->kids)
            if ((k == 0) != leaf) return Status::Corrupt;
        out = n.get();
        cache_.emplace(off, std::move(n));
        return Status::Ok;
    }

    void Encode(const Node& n, unsigned char* p) const {
        std::memset(p, 0, kPage);
        PutLe16(p, uint16_t(n.Count()));
        // Items start behind the table of maxItem_ + 1 offsets: with 50 keys at 2 + 2 * 51 = 104,
        // and with 18-byte items the next at 122. All offsets are written, also those of unused
        // slots.
        size_t base = 2 + 2 * (size_t(maxItem_) + 1);
        for (size_t i = 0; i <= maxItem_; ++i)
            PutLe16(p + 2 + 2 * i, uint16_t(base + i * itemSize_));
        for (size_t i = 0; i <= n.Count(); ++i) {
            unsigned char* e = p + base + i * itemSize_;
            if (e + 4 > p + kPage) break;
            PutLe32(e, n.kids.empty() ? 0 : n.kids[i]);
            if (i < n.Count()) {
                PutLe32(e + 4, n.recs[i]);
                std::memcpy(e + 8, n.keys.data() + i * info_.keyLen, info_.keyLen);
            }
        }
    }

    // ---- changes
    uint32_t AllocPage() {
        // Pages come from the end only. Those emptied by Rebalance are not given out again and
        // stay in the file until Load cuts it down.
        uint32_t p = fileEnd_;
        fileEnd_ += kPage;
        return p;
    }

    Node* NewNode() {
        auto n = std::make_unique<Node>();
        n->offset = AllocPage();
        Node* raw = n.get();
        cache_.emplace(raw->offset, std::move(n));
        MarkDirty(raw);
        return raw;
    }

    // Every edit of a node must be followed by this, or WriteOut does not see it. In an exclusive
    // file the first one also puts the mark on the disk, ahead of any changed page; shared files
    // get theirs through Mark.
    void MarkDirty(Node* n) {
        if (!shared_ && !marked_ && !readOnly_) {
            WriteAll(fd_, kOpenMarkText, 4, kOpenMark);
            marked_ = true;
        }
        if (std::find(dirty_.begin(), dirty_.end(), n->offset) == dirty_.end())
            dirty_.push_back(n->offset);
        ++gen_;
    }

    // Puts an entry at `i` with `rightKid` directly behind it: children A, B with a new entry at 0
    // and right child C become A, C, B. This keeps one child more than keys, on leaves too, where
    // all are 0.
    void InsertAt(Node& n, size_t i, const char* key, uint32_t rec, uint32_t rightKid) {
        const uint16_t kl = info_.keyLen;
        n.keys.insert(n.keys.begin() + long(i * kl), key, key + kl);
        n.recs.insert(n.recs.begin() + long(i), rec);
        if (n.kids.empty()) n.kids.assign(1, 0);
        n.kids.insert(n.kids.begin() + long(i) + 1, rightKid);
    }

    Status InsertIn(std::string_view key, uint32_t recno) {
        const uint16_t kl = info_.keyLen;
        // Keys have a fixed length in the file: longer ones are cut, shorter ones filled with
        // spaces.
        std::string k(key.substr(0, std::min<size_t>(key.size(), kl)));
        k.resize(kl, ' ');
        Trail path;
        IndexEntry at;
        // In a unique order the search starts from record 0 to find the key under whatever record
        // it has. If it is there nothing is inserted and the result is Ok, as it is for an entry
        // already present in a plain order.
        Status s = SeekPath(k, info_.unique ? 0 : recno, false, path, at, false);
        if (s == Status::Ok && at.key == k && (info_.unique || at.recno == recno))
            return Status::Ok;
        if (s != Status::Ok && s != Status::NotFound) return s;
        // Descend again to the leaf where the key goes.
        path.clear();
        uint32_t off = root_;
        for (int depth = 0;; ++depth) {
            // A healthy tree is far shallower. The limit ends the descent if child pointers of a
            // damaged file run in a circle.
            if (depth > 32) return Status::Corrupt;
            Node* n = nullptr;
            s = LoadNode(off, n);
            if (s != Status::Ok) return s;
            size_t lo = 0, hi = n->Count();
            // Finds the first entry not before key and record number. That position is both the
            // child to descend into and, should this child split, the slot for the key coming up.
            while (lo < hi) {
                size_t mid = (lo + hi) / 2;
                if (EntryBefore(KeyAt(*n, mid), n->recs[mid], k, kl, recno, false))
                    lo = mid + 1;
                else
                    hi = mid;
            }
            path.emplace_back(off, lo);
            if (n->Leaf()) break;
            off = n->kids[lo];
        }
        // Insert into the leaf and split upwards while a page overflows.
        std::string upKey = k;
        uint32_t upRec = recno, upKid = 0;
        while (!path.empty()) {
            auto [poff, slot] = path.back();
            path.pop_back();
            Node* n = nullptr;
            s = LoadNode(poff, n);
            if (s != Status::Ok) return s;
            InsertAt(*n, slot, upKey.data(), upRec, upKid);
            MarkDirty(n);
            // A page may hold one key too many in memory, but it is split here before it can be
            // written.
            if (n->Count() <= maxItem_) return Status::Ok;
            upKid = SplitOff(*n, upKey, upRec)->offset;
        }
        // The root split: a new root above.
        Node* root = NewNode();
        // The old root, now the left half, becomes the first child, and the page split off becomes
        // the second. Only here does the tree grow in height.
        root->kids.assign(1, root_);
        InsertAt(*root, 0, upKey.data(), upRec, upKid);
        root_ = root->offset;
        headerDirty_ = true;
        return Status::Ok;
    }

    // Removes the entry with exactly this key and record number; the same key under another record
    // stays and gives NotFound.
    Status EraseIn(std::string_view key, uint32_t recno) {
        const uint16_t kl = info_.keyLen;
        std::string k(key.substr(0, std::min<size_t>(key.size(), kl)));
        k.resize(kl, ' ');
        Trail path;
        IndexEntry at;
        Status s = SeekPath(k, recno, false, path, at, false);
        if (s == Status::NotFound || (s == Status::Ok && (at.key != k || at.recno != recno)))
            return Status::NotFound;
        if (s != Status::Ok) return s;
        auto [off, slot] = path.back();
        Node* n = nullptr;
        s = LoadNode(off, n);
        if (s != Status::Ok) return s;
        if (!n->Leaf()) {
            // Replace by the greatest key of the left subtree, then remove that one.
            uint32_t c = n->kids[slot];
            Node* leaf = nullptr;
            for (int depth = 0;; ++depth) {
                if (depth > 32) return Status::Corrupt;
                s = LoadNode(c, leaf);
                if (s != Status::Ok) return s;
                // Count() is the index of the last child, the one followed here; Rebalance needs
                // it as the position in the parent.
                path.emplace_back(c, leaf->Count());
                if (leaf->Leaf()) break;
                c = leaf->kids.back();
            }
            if (leaf->Count() == 0) return Status::Corrupt;
            std::memcpy(n->keys.data() + slot * kl, KeyAt(*leaf, leaf->Count() - 1), kl);
            n->recs[slot] = leaf->recs.back();
            MarkDirty(n);
            path.back().second = leaf->Count() - 1;
            n = leaf;
            slot = leaf->Count() - 1;
        }
        n->keys.erase(n->keys.begin() + long(slot * kl), n->keys.begin() + long((slot + 1) * kl));
        n->recs.erase(n->recs.begin() + long(slot));
        n->kids.erase(n->kids.begin() + long(slot) + 1);
        MarkDirty(n);
        // Rebalance expects only the pages above `n` in the path.
        path.pop_back();
        return Rebalance(path, n);
    }

    // A page left empty is merged with a neighbour through their parent key.
    Status Rebalance(Trail& path, Node* n) {
        // Works upwards as long as pages are empty; a page with even one key left is not touched.
        // An empty leaf as root is kept and stands for an empty order.
        const uint16_t kl = info_.keyLen;
        while (n->Count() == 0) {
            if (path.empty()) {
                if (!n->Leaf()) { // the root lost its last key: its only child is the root
                    root_ = n->kids[0];
                    headerDirty_ = true;
                }
                return Status::Ok;
            }
            auto [poff, slot] = path.back();
            path.pop_back();
            Node* p = nullptr;
            Status s = LoadNode(poff, p);
            if (s != Status::Ok) return s;
            uint32_t lone = n->kids.empty() ? 0 : n->kids[0];
            // Into a sibling through the parent key between them: it comes
            // first in a right sibling, last in a left one.
            const bool right = slot < p->Count();
            const size_t pk = right ? slot : slot - 1;
            Node* sib = nullptr;
            s = LoadNode(p->kids[right ? slot + 1 : slot - 1], sib);
            if (s != Status::Ok) return s;
            sib->keys.insert(right ? sib->keys.begin() : sib->keys.end(), KeyAt(*p, pk),
                             KeyAt(*p, pk) + kl);
            sib->recs.insert(right ? sib->recs.begin() : sib->recs.end(), p->recs[pk]);
            if (sib->kids.empty()) sib->kids.assign(1, 0);
            sib->kids.insert(right ? sib->kids.begin() : sib->kids.end(), lone);
            p->keys.erase(p->keys.begin() + long(pk * kl), p->keys.begin() + long((pk + 1) * kl));
            p->recs.erase(p->recs.begin() + long(pk));
            p->kids.erase(p->kids.begin() + long(slot));
            MarkDirty(sib);
            MarkDirty(p);
            // Read before the erase below, which destroys the node.
            uint32_t gone = n->offset;
            dirty_.erase(std::remove(dirty_.begin(), dirty_.end(), gone), dirty_.end());
            cache_.erase(gone);
            // A full sibling now has one key too many. Splitting it gives a key back to the
            // parent, which is then not empty, so the loop ends.
            if (sib->Count() > maxItem_) {
                Status x = SplitChild(p, pk); // the sibling now sits at pk
                if (x != Status::Ok) return x;
            }
            if (p->Count() > maxItem_) {
                // cannot happen: a merge takes one key from the parent
                return Status::Corrupt;
            }
            n = p;
        }
        return Status::Ok;
    }

    // Moves the keys after the middle one of an overflowing page into a new
    // page to its right; the middle key, which goes up, into midKey/midRec.
    Node* SplitOff(Node& n, std::string& midKey, uint32_t& midRec) {
        const uint16_t kl = info_.keyLen;
        // With 51 keys m is 25: keys 0 to 24 stay, key 25 goes up, and 26 to 50 move to the new
        // page. Each half takes 26 of the 52 children. Marking `n` as changed is left to the
        // caller.
        size_t m = n.Count() / 2;
        Node* r = NewNode();
        r->keys.assign(n.keys.begin() + long((m + 1) * kl), n.keys.end());
        r->recs.assign(n.recs.begin() + long(m) + 1, n.recs.end());
        r->kids.assign(n.kids.begin() + long(m) + 1, n.kids.end());
        // Copied out before the resize below cuts it off.
        midKey.assign(KeyAt(n, m), kl);
        midRec = n.recs[m];
        n.keys.resize(m * kl);
        n.recs.resize(m);
        n.kids.resize(m + 1);
        return r;
    }

    // Splits child `i` of `p` (one key too many) and puts its middle key into p.
    Status SplitChild(Node* p, size_t i) {
        Node* c = nullptr;
        Status s = LoadNode(p->kids[i], c);
        if (s != Status::Ok) return s;
        std::string midKey;
        uint32_t midRec = 0;
        Node* r = SplitOff(*c, midKey, midRec);
        MarkDirty(c);
        InsertAt(*p, i, midKey.data(), midRec, r->offset);
        MarkDirty(p);
        return Status::Ok;
    }

    // Bottom-up build: full leaves with one separator key between each two.
    Status BuildTree(const KeyBatch& keys) {
        // Needs the keys in order already, as it does not sort. All pages are collected in memory
        // from fileEnd_ on and written in one go; cache_ and dirty_ are not involved.
        const uint16_t kl = info_.keyLen;
        std::vector<unsigned char> buf;
        const uint32_t base = fileEnd_;
        auto emit = [&](const Node& n) {
            // The offset the page will have in the file. It is computed from the size because
            // growing the buffer may move it.
            uint32_t off = base + uint32_t(buf.size());
            buf.resize(buf.size() + kPage);
            Encode(n, buf.data() + (off - base));
            return off;
        };
        struct Item {
            std::string key;
            uint32_t rec;
        };
        // Level 0 from the sorted keys, then levels above from the separators.
        std::vector<Item> items;
        items.reserve(keys.Size());
        for (size_t i = 0; i < keys.Size(); ++i)
            items.push_back({std::string(keys.Key(i), kl), keys.Recno(i)});
        std::vector<uint32_t> kids; // children of the level being built (empty at the leaves)
        for (;;) {
            // How many pages: each holds up to maxItem_ keys, separators between pages.
            size_t n = items.size();
            size_t per = maxItem_;
            // What is left fits on one page, which becomes the root. With no keys at all this
            // yields an empty leaf, so root_ names a real page in every case.
            if (n <= per && (kids.empty() || kids.size() == n + 1)) {
                Node root;
                for (size_t i = 0; i < n; ++i) {
                    root.keys.insert(root.keys.end(), items[i].key.begin(), items[i].key.end());
                    root.recs.push_back(items[i].rec);
                }
                root.kids = kids.empty() ? std::vector<uint32_t>(n + 1, 0) : kids;
                root_ = emit(root);
                break;
            }
            // For 120 keys and 50 a page this gives (121 + 50) / 51 = 3 pages. They get 40, 39 and
            // 39 keys, and the 2 keys between them go up as separators. The next round finds 2
            // keys with 3 children and makes the root.
            size_t pages = (n + 1 + per) / (per + 1); // p pages hold p*per keys plus p-1 separators
            if (pages < 2) pages = 2;
            std::vector<Item> seps;
            std::vector<uint32_t> made;
            size_t pos = 0, kidPos = 0;
            for (size_t p = 0; p < pages; ++p) {
                size_t remainingPages = pages - p;
                size_t remainingKeys =
                    n - pos - (remainingPages - 1); // minus separators still needed
                // Rounded up, so the keys are spread evenly and no short page is left at the end.
                size_t take = (remainingKeys + remainingPages - 1) / remainingPages;
                Node node;
                for (size_t i = 0; i < take; ++i) {
                    node.keys.insert(node.keys.end(), items[pos + i].key.begin(),
                                     items[pos + i].key.end());
                    node.recs.push_back(items[pos + i].rec);
                }
                if (kids.empty()) {
                    node.kids.assign(take + 1, 0);
                } else {
                    // A page of `take` keys has take + 1 children, which are used up in the order
                    // the level below was emitted.
                    node.kids.assign(kids.begin() + long(kidPos),
                                     kids.begin() + long(kidPos + take + 1));
                    kidPos += take + 1;
                }
                made.push_back(emit(node));
                pos += take;
                // The separator is stored only in the level above, not in a leaf as well.
                if (p + 1 < pages) seps.push_back(items[pos++]);
            }
            items = std::move(seps);
            kids = std::move(made);
        }
        fileEnd_ = base + uint32_t(buf.size());
        ++gen_;
        return WriteAll(fd_, buf.data(), buf.size(), base) ? Status::Ok : Status::IoError;
    }

    std::string path_;
    int fd_ = -1;
    // marked_ says that this object has put the mark on the disk, leftOpen_ that the mark was
    // found there when the file was opened. headerDirty_ makes WriteOut write the header even if
    // no page changed.
    bool readOnly_ = false, shared_ = false, headerDirty_ = false, marked_ = false,
         leftOpen_ = false;
    int held_ = 0; // Hold() depth: the write lock stays between operations
    KeyType type_ = KeyType::Char;
    uint16_t version_ = 0, itemSize_ = 0, keyDec_ = 0, maxItem_ = 0, halfPage_ = 0;
    // The end of the tree pages in bytes. It runs ahead of the real file size while new pages wait
    // to be written.
    uint32_t fileEnd_ = 0;
    // Offsets of pages changed in cache_ but not yet written, each listed once.
    std::vector<uint32_t> dirty_;
    // A write or sync failed: the mark stays until the order is built again.
    bool failed_ = false;
};

} // namespace

Status OpenNtx(const std::string& path, bool readOnly, bool shared,
               std::unique_ptr<IndexFile>& out) {
    return NtxFile::OpenFile(path, readOnly, shared, out);
}

Status OpenNtxCopy(int fd, const std::string& path, std::unique_ptr<IndexFile>& out) {
    return NtxFile::OpenCopy(fd, path, out);
}

Status CreateNtx(const std::string& path, const OrderInfo& info, KeyType type, const KeyBatch& keys,
                 std::unique_ptr<IndexFile>& out) {
    // Checked before the file is opened, since O_TRUNC would already have emptied an existing one.
    if (info.keyLen == 0 || info.keyLen > 256 || keys.KeyLen() != info.keyLen)
        return Status::BadArgument;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Status s = NtxFile::Write(fd, path, info, type, keys);
    if (s != Status::Ok) return s;
    // Write has closed its descriptor, so the file is opened anew, exclusive and writable, and its
    // header passes the usual checks.
    s = OpenNtx(path, false, false, out);
    if (s == Status::Ok) s = out->SetKeyType(0, type);
    return s;
}

// Creates an empty order on `fd`, which it owns from the start: on success it passes to `out`, on
// every failure it is closed.
Status CreateNtxCopy(int fd, const std::string& path, const OrderInfo& info,
                     std::unique_ptr<IndexFile>& out) {
    if (info.keyLen == 0 || info.keyLen > 256) {
        ::close(fd);
        return Status::BadArgument;
    }
    // Write closes the descriptor it is given, so it gets a duplicate and `fd` stays open for
    // OpenCopy.
    const int written = ::dup(fd);
    if (written < 0) {
        ::close(fd);
        return Status::IoError;
    }
    Status s = NtxFile::Write(written, path, info, KeyType::Char, KeyBatch(info.keyLen));
    if (s != Status::Ok) {
        ::close(fd);
        return s;
    }
    // OpenCopy now owns `fd` and closes it if it fails, so there is no close here.
    s = NtxFile::OpenCopy(fd, path, out);
    if (s == Status::Ok) s = out->SetKeyType(0, KeyType::Char);
    return s;
}

} // namespace vyn::xbase
