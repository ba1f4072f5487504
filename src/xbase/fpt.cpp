#include "xbase/fpt.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vyn::xbase {

namespace {

uint32_t GetBE32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void PutBE32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

} // namespace

Status MemoFile::Create(const std::string& path, uint16_t blockSize) {
    if (blockSize == 0) return Status::BadArgument;
    File f;
    if (f.Open(path, true, true, true) != 0) return Status::IoError;
    unsigned char header[kHeaderSize] = {};
    uint32_t headerBlocks = (kHeaderSize + blockSize - 1) / blockSize;
    PutBE32(header, headerBlocks);
    header[6] = static_cast<unsigned char>(blockSize >> 8);
    header[7] = static_cast<unsigned char>(blockSize);
    if (!f.WriteAt(0, header, sizeof header)) return Status::IoError;
    // A block size above 512 leaves the rest of the first block empty.
    if (uint64_t(headerBlocks) * blockSize > kHeaderSize &&
        !f.Truncate(uint64_t(headerBlocks) * blockSize))
        return Status::IoError;
    return Status::Ok;
}

Status MemoFile::Open(const std::string& path, bool writable, bool shared, int lockTimeoutMs) {
    Close();
    if (file_.Open(path, writable) != 0) {
        if (!writable || file_.Open(path, false) != 0) return Status::NotFound;
        writable = false;
    }
    writable_ = writable;
    shared_ = shared;
    lockTimeoutMs_ = lockTimeoutMs;
    unsigned char header[8];
    if (!file_.ReadAt(0, header, sizeof header)) {
        file_.Close();
        return Status::Corrupt;
    }
    blockSize_ = (uint32_t(header[6]) << 8) | header[7];
    if (blockSize_ == 0) blockSize_ = 64; // seen in the wild: treat as the FoxPro default
    nextFree_ = GetBE32(header);
    return Status::Ok;
}

void MemoFile::Close() {
    file_.Close();
}

Status MemoFile::Length(uint32_t block, uint32_t& length) const {
    if (block == 0) {
        length = 0;
        return Status::Ok;
    }
    if (!file_.IsOpen()) return Status::DamagedMemo;
    int64_t size = file_.Size();
    uint64_t pos = uint64_t(block) * blockSize_;
    if (block < HeaderBlocks() || size < 0 || pos + 8 > uint64_t(size)) return Status::DamagedMemo;
    unsigned char head[8];
    if (!file_.ReadAt(pos, head, sizeof head)) return Status::DamagedMemo;
    uint32_t len = GetBE32(head + 4);
    if (len > kMaxMemoLength || uint64_t(len) > uint64_t(size) - pos - 8)
        return Status::DamagedMemo;
    length = len;
    return Status::Ok;
}

Status MemoFile::Read(uint32_t block, std::string& out) const {
    uint32_t len = 0;
    Status s = Length(block, len);
    if (s != Status::Ok) return s;
    if (block == 0) {
        out.clear();
        return Status::Ok;
    }
    std::string text(len, '\0');
    if (len && !file_.ReadAt(uint64_t(block) * blockSize_ + 8, text.data(), len))
        return Status::DamagedMemo;
    out = std::move(text);
    return Status::Ok;
}

Status MemoFile::Allocate(uint32_t blocks, uint32_t& first) {
    int64_t size = file_.Size();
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

Status MemoFile::Write(uint32_t oldBlock, std::string_view text, uint32_t& newBlock) {
    if (!writable_) return Status::ReadOnly;
    if (text.empty()) {
        newBlock = 0;
        return Status::Ok;
    }
    if (text.size() > 0xFFFFFFFFull - 8) return Status::BadArgument;
    uint64_t need = (uint64_t(text.size()) + 8 + blockSize_ - 1) / blockSize_;
    std::vector<unsigned char> data(need * blockSize_, 0);
    PutBE32(data.data(), 1); // text memo
    PutBE32(data.data() + 4, static_cast<uint32_t>(text.size()));
    std::memcpy(data.data() + 8, text.data(), text.size());

    // Rewrite in place when the new text fits the blocks the old one used.
    uint32_t oldLen = 0;
    if (oldBlock != 0 && Length(oldBlock, oldLen) == Status::Ok) {
        uint64_t had = (uint64_t(oldLen) + 8 + blockSize_ - 1) / blockSize_;
        if (need <= had) {
            uint64_t pos = uint64_t(oldBlock) * blockSize_;
            // Write the text before the header so a torn write never shows a
            // length longer than the bytes behind it.
            if (!file_.WriteAt(pos + 8, data.data() + 8, text.size()) ||
                !file_.WriteAt(pos, data.data(), 8))
                return Status::IoError;
            newBlock = oldBlock;
            return Status::Ok;
        }
    }

    bool locked = false;
    if (shared_) {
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
        PutBE32(header, nextFree_);
        if (!file_.WriteAt(uint64_t(first) * blockSize_, data.data(), data.size()) ||
            !file_.WriteAt(0, header, 4))
            s = Status::IoError;
    }
    if (locked) file_.Unlock(kLockOffset, 1);
    if (s == Status::Ok) newBlock = first;
    return s;
}

Status MemoFile::Zap() {
    if (!writable_) return Status::ReadOnly;
    uint64_t keep = std::max<uint64_t>(kHeaderSize, uint64_t(HeaderBlocks()) * blockSize_);
    if (!file_.Truncate(keep)) return Status::IoError;
    nextFree_ = HeaderBlocks();
    unsigned char header[4];
    PutBE32(header, nextFree_);
    return file_.WriteAt(0, header, 4) ? Status::Ok : Status::IoError;
}

} // namespace vyn::xbase
