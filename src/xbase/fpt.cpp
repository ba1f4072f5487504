#include "xbase/fpt.h"

#include "xbase/bytes.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace vyn::xbase {

namespace {

constexpr unsigned char kDbtEnd = 0x1A;

// The count of writes of each memo file open in this process, by device and
// inode, shared by every handle of the file.
std::shared_ptr<std::atomic<uint64_t>> SharedWriteCount(const File::Identity& id) {
    static std::mutex m;
    static std::map<std::pair<dev_t, ino_t>, std::weak_ptr<std::atomic<uint64_t>>> counts;
    std::lock_guard<std::mutex> lock(m);
    std::weak_ptr<std::atomic<uint64_t>>& slot = counts[{id.dev, id.ino}];
    std::shared_ptr<std::atomic<uint64_t>> count = slot.lock();
    if (!count) {
        count = std::make_shared<std::atomic<uint64_t>>(0);
        slot = count;
        // Files no handle has open any more go now and then.
        if (counts.size() % 64 == 0)
            std::erase_if(counts, [](const auto& entry) { return entry.second.expired(); });
    }
    return count;
}

// Makes the whole pages of fresh memory at [p, p + size) ready for writing
// in one call where the system can (a fault per page costs far more).
void PreparePages(char* p, size_t size) {
#ifdef MADV_POPULATE_WRITE
    const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
    const uintptr_t from = (uintptr_t(p) + page - 1) & ~(page - 1);
    const uintptr_t to = (uintptr_t(p) + size) & ~(page - 1);
    if (to > from) (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)size;
#endif
}

} // namespace

std::atomic<uint64_t>* MemoFile::WriteCount() {
    if (!writes_) {
        File::Identity id;
        if (file_.Id(id)) writes_ = SharedWriteCount(id);
    }
    return writes_.get();
}

const std::vector<char>* MemoFile::ImageNow() const {
    if (!hasImage_ || !writes_ || writes_->load(std::memory_order_acquire) != imageWrites_)
        return nullptr;
    return &image_;
}

bool MemoFile::KeepImage(uint64_t most) {
    if (HasImage()) return true;
    DropImage();
    std::atomic<uint64_t>* count = WriteCount();
    const int64_t size = file_.IsOpen() ? file_.Size() : -1;
    if (format_ != Format::Fpt || !count || size < 0 || uint64_t(size) > most) return false;
    const uint64_t before = count->load(std::memory_order_acquire);
    try {
        // Its pages made at once (one call, not a fault per page), then
        // filled.
        image_.reserve(size_t(size));
        PreparePages(image_.data(), image_.capacity());
        image_.resize(size_t(size));
    } catch (const std::bad_alloc&) {
        DropImage();
        return false;
    }
    if (size > 0 && !file_.ReadAt(0, image_.data(), image_.size())) {
        DropImage();
        return false;
    }
    hasImage_ = true;
    imageWrites_ = before;
    return true;
}

void MemoFile::DropImage() {
    hasImage_ = false;
    std::vector<char>().swap(image_);
}

void MemoFile::Spoiled() {
    if (std::atomic<uint64_t>* count = WriteCount()) count->fetch_add(1, std::memory_order_acq_rel);
    DropImage();
}

void MemoFile::Wrote(uint64_t at, const void* data, size_t size) {
    std::atomic<uint64_t>* count = WriteCount();
    if (!count) {
        DropImage();
        return;
    }
    const uint64_t before = count->fetch_add(1, std::memory_order_acq_rel);
    if (!hasImage_) return;
    if (before != imageWrites_ || at > image_.size()) {
        DropImage();
        return;
    }
    try {
        if (at + size > image_.size()) image_.resize(size_t(at + size));
        std::memcpy(image_.data() + at, data, size);
    } catch (const std::bad_alloc&) {
        DropImage();
        return;
    }
    imageWrites_ = before + 1;
}

void MemoFile::PutNextFree(unsigned char* p, uint32_t v) const {
    if (format_ == Format::Fpt)
        PutBe32(p, v);
    else
        PutLe32(p, v);
}

Status MemoFile::Create(const std::string& path, uint16_t blockSize, Format format) {
    if (format == Format::Dbt3) blockSize = 512;
    if (blockSize == 0) return Status::BadArgument;
    File f;
    if (f.Open(path, true, true, true) != 0) return Status::IoError;
    // A file made afresh in place: the copies other handles keep are gone.
    if (File::Identity id; f.Id(id)) SharedWriteCount(id)->fetch_add(1, std::memory_order_acq_rel);
    unsigned char header[kHeaderSize] = {};
    uint32_t headerBlocks = (kHeaderSize + blockSize - 1) / blockSize;
    if (format == Format::Fpt) {
        PutBe32(header, headerBlocks);
        header[6] = static_cast<unsigned char>(blockSize >> 8);
        header[7] = static_cast<unsigned char>(blockSize);
    } else {
        PutLe32(header, headerBlocks);
        if (format == Format::Dbt4) {
            header[20] = static_cast<unsigned char>(blockSize);
            header[21] = static_cast<unsigned char>(blockSize >> 8);
        }
    }
    if (!f.WriteAt(0, header, sizeof header)) return Status::IoError;
    // A block size above 512 leaves the rest of the first block empty.
    if (uint64_t(headerBlocks) * blockSize > kHeaderSize &&
        !f.Truncate(uint64_t(headerBlocks) * blockSize))
        return Status::IoError;
    return Status::Ok;
}

Status MemoFile::Open(const std::string& path, bool writable, bool shared, int lockTimeoutMs,
                      Format format) {
    Close();
    if (file_.Open(path, writable) != 0) {
        if (!writable || file_.Open(path, false) != 0) return Status::NotFound;
        writable = false;
    }
    format_ = format;
    size_ = shared ? -1 : file_.Size();
    writable_ = writable;
    shared_ = shared;
    lockTimeoutMs_ = lockTimeoutMs;
    unsigned char header[24];
    if (!file_.ReadAt(0, header, sizeof header)) {
        file_.Close();
        return Status::Corrupt;
    }
    switch (format) {
    case Format::Fpt:
        blockSize_ = (uint32_t(header[6]) << 8) | header[7];
        if (blockSize_ == 0) blockSize_ = 64; // seen in the wild: treat as the FoxPro default
        nextFree_ = Be32(header);
        break;
    case Format::Dbt4:
        blockSize_ = uint32_t(header[20]) | (uint32_t(header[21]) << 8);
        if (blockSize_ == 0) blockSize_ = 512;
        nextFree_ = Le32(header);
        break;
    case Format::Dbt3:
        blockSize_ = 512;
        nextFree_ = Le32(header);
        break;
    }
    return Status::Ok;
}

void MemoFile::Close() {
    DropImage();
    writes_.reset();
    file_.Close();
    held_ = false;
    size_ = -1;
}

Status MemoFile::Locate(uint32_t block, uint64_t& dataPos, uint32_t& length) const {
    if (!file_.IsOpen()) return Status::DamagedMemo;
    int64_t size = FileSize();
    uint64_t pos = uint64_t(block) * blockSize_;
    if (block < HeaderBlocks() || size < 0 || pos >= uint64_t(size)) return Status::DamagedMemo;
    uint64_t room = uint64_t(size) - pos;
    unsigned char head[8] = {};
    bool haveHead = room >= 8 && file_.ReadAt(pos, head, sizeof head);
    if (format_ == Format::Fpt || (format_ == Format::Dbt4 && haveHead && head[0] == 0xFF &&
                                   head[1] == 0xFF && head[2] == 0x08 && head[3] == 0x00)) {
        if (!haveHead) return Status::DamagedMemo;
        uint32_t len = format_ == Format::Fpt ? Be32(head + 4) : Le32(head + 4);
        if (format_ == Format::Dbt4) {
            if (len < 8) return Status::DamagedMemo;
            len -= 8;
        }
        if (len > kMaxMemoLength || uint64_t(len) > room - 8) return Status::DamagedMemo;
        dataPos = pos + 8;
        length = len;
        return Status::Ok;
    }
    // dBASE III style: the text runs to the first end-of-text mark (or the file's end).
    char buf[4096];
    uint64_t scanned = 0;
    while (scanned < room) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof buf, room - scanned));
        int64_t got = file_.ReadSome(pos + scanned, buf, want);
        if (got <= 0) return Status::DamagedMemo;
        const void* end = std::memchr(buf, kDbtEnd, static_cast<size_t>(got));
        if (end) {
            scanned += static_cast<uint64_t>(static_cast<const char*>(end) - buf);
            break;
        }
        scanned += static_cast<uint64_t>(got);
        if (scanned > kMaxMemoLength) return Status::DamagedMemo;
    }
    if (scanned > kMaxMemoLength) return Status::DamagedMemo;
    dataPos = pos;
    length = static_cast<uint32_t>(scanned);
    return Status::Ok;
}

Status MemoFile::Length(uint32_t block, uint32_t& length) const {
    if (block == 0) {
        length = 0;
        return Status::Ok;
    }
    uint64_t pos = 0;
    return Locate(block, pos, length);
}

Status MemoFile::Read(uint32_t block, std::string& out) const {
    if (block == 0) {
        out.clear();
        return Status::Ok;
    }
    if (const std::vector<char>* image = ImageNow();
        image && format_ == Format::Fpt && block >= HeaderBlocks()) {
        // From the copy in memory; a text it does not hold whole takes the
        // file's way below.
        const uint64_t at = uint64_t(block) * blockSize_;
        if (at + 8 <= image->size()) {
            const uint32_t len =
                Be32(reinterpret_cast<const unsigned char*>(image->data() + at + 4));
            if (len <= kMaxMemoLength && at + 8 + len <= image->size()) {
                out.assign(image->data() + at + 8, len);
                return Status::Ok;
            }
        }
    }
    if (format_ == Format::Fpt && file_.IsOpen() && block >= HeaderBlocks()) {
        // One read for the block header and a short text, bounded by the
        // file itself (no separate question for its size); a text the read
        // does not hold whole takes the long way below.
        uint64_t at = uint64_t(block) * blockSize_;
        char buf[4096];
        int64_t got = file_.ReadSome(at, buf, sizeof buf);
        if (got >= 8) {
            uint32_t len = Be32(reinterpret_cast<const unsigned char*>(buf) + 4);
            if (len <= kMaxMemoLength && uint64_t(len) + 8 <= uint64_t(got)) {
                out.assign(buf + 8, len);
                return Status::Ok;
            }
        }
    }
    uint64_t pos = 0;
    uint32_t len = 0;
    Status s = Locate(block, pos, len);
    if (s != Status::Ok) return s;
    std::string text(len, '\0');
    if (len && !file_.ReadAt(pos, text.data(), len)) return Status::DamagedMemo;
    out = std::move(text);
    return Status::Ok;
}

Status MemoFile::Allocate(uint32_t blocks, uint32_t& first) {
    int64_t size = FileSize();
    if (size < 0) return Status::IoError;
    // New blocks go at the end of the file. The header's next free block
    // normally says the same; a larger one (a damaged header) must not make
    // the file jump ahead, and a smaller one must not overwrite memos.
    uint64_t endBlock = (uint64_t(size) + blockSize_ - 1) / blockSize_;
    uint64_t start = std::max<uint64_t>(HeaderBlocks(), endBlock);
    if (start + blocks > 0xFFFFFFFFull) return Status::IoError;
    first = static_cast<uint32_t>(start);
    nextFree_ = static_cast<uint32_t>(start + blocks);
    return Status::Ok;
}

Status MemoFile::Write(uint32_t reuse, std::string_view text, uint32_t& newBlock) {
    if (!writable_) return Status::ReadOnly;
    if (text.empty()) {
        newBlock = 0;
        return Status::Ok;
    }
    if (text.size() > kMaxMemoLength) return Status::BadArgument;
    // A dBASE III memo cannot hold its own end mark.
    if (format_ == Format::Dbt3 && text.find(static_cast<char>(kDbtEnd)) != std::string_view::npos)
        return Status::BadArgument;
    uint32_t overhead = Overhead();
    uint64_t need = (uint64_t(text.size()) + overhead + blockSize_ - 1) / blockSize_;
    std::vector<unsigned char> data(need * blockSize_, 0);
    size_t headLen = 0;
    switch (format_) {
    case Format::Fpt:
        PutBe32(data.data(), 1); // text memo
        PutBe32(data.data() + 4, static_cast<uint32_t>(text.size()));
        headLen = 8;
        break;
    case Format::Dbt4:
        data[0] = 0xFF;
        data[1] = 0xFF;
        data[2] = 0x08;
        data[3] = 0x00;
        PutLe32(data.data() + 4, static_cast<uint32_t>(text.size() + 8));
        headLen = 8;
        break;
    case Format::Dbt3:
        data[text.size()] = kDbtEnd;
        data[text.size() + 1] = kDbtEnd;
        break;
    }
    std::memcpy(data.data() + headLen, text.data(), text.size());
    size_t used = headLen + text.size() + (format_ == Format::Dbt3 ? 2 : 0);

    // In the given blocks when the new text fits what the memo there used.
    uint32_t oldLen = 0;
    if (reuse != 0 && Length(reuse, oldLen) == Status::Ok) {
        uint64_t had = (uint64_t(oldLen) + overhead + blockSize_ - 1) / blockSize_;
        if (need <= had) {
            uint64_t pos = uint64_t(reuse) * blockSize_;
            // The text before the header, so a torn write never shows a
            // length longer than the bytes behind it.
            const bool ok = file_.WriteAt(pos + headLen, data.data() + headLen, used - headLen) &&
                            (!headLen || file_.WriteAt(pos, data.data(), headLen));
            // A write that failed halfway leaves the file unknown to the copy.
            if (!ok) {
                Spoiled();
                return Status::IoError;
            }
            Wrote(pos, data.data(), used);
            newBlock = reuse;
            return Status::Ok;
        }
    }

    bool locked = false;
    if (shared_ && !held_) {
        if (!file_.Lock(kLockOffset, 1, File::LockKind::Write, lockTimeoutMs_))
            return Status::LockFailed;
        locked = true;
    }
    uint32_t first = 0;
    Status s = Allocate(static_cast<uint32_t>(need), first);
    if (s == Status::Ok) {
        // Data first, then the header's next free block: a kill in between
        // leaves only unreferenced blocks behind.
        unsigned char header[4];
        PutNextFree(header, nextFree_);
        if (!file_.WriteAt(uint64_t(first) * blockSize_, data.data(), data.size()) ||
            !file_.WriteAt(0, header, 4))
            s = Status::IoError;
        if (s == Status::Ok) {
            Wrote(uint64_t(first) * blockSize_, data.data(), data.size());
            Wrote(0, header, 4);
        } else {
            Spoiled();
        }
    }
    if (locked) file_.Unlock(kLockOffset, 1);
    if (s == Status::Ok) {
        newBlock = first;
        if (!shared_ || held_)
            size_ = std::max<int64_t>(size_, int64_t((uint64_t(first) + need) * blockSize_));
    }
    return s;
}

Status MemoFile::Hold() {
    if (!writable_ || held_ || !shared_) return Status::Ok;
    if (!file_.Lock(kLockOffset, 1, File::LockKind::Write, lockTimeoutMs_))
        return Status::LockFailed;
    held_ = true;
    size_ = file_.Size();
    return Status::Ok;
}

void MemoFile::Release() {
    if (!held_) return;
    file_.Unlock(kLockOffset, 1);
    held_ = false;
    size_ = -1;
}

Status MemoFile::Zap() {
    if (!writable_) return Status::ReadOnly;
    uint64_t keep = std::max<uint64_t>(kHeaderSize, uint64_t(HeaderBlocks()) * blockSize_);
    Spoiled();
    if (!file_.Truncate(keep)) return Status::IoError;
    if (!shared_) size_ = static_cast<int64_t>(keep);
    nextFree_ = HeaderBlocks();
    unsigned char header[4];
    PutNextFree(header, nextFree_);
    if (!file_.WriteAt(0, header, 4)) return Status::IoError;
    Spoiled();
    return Status::Ok;
}

} // namespace vyn::xbase
