#pragma once
// Memo files of the DBF family.
//   FPT (FoxPro): a 512-byte header (next free block and block size, both
//   big-endian); a memo starts on a block boundary with an 8-byte header
//   (type, length; big-endian) followed by the bytes.
//   DBT (dBASE III): 512-byte blocks, next free block little-endian at 0; a
//   memo runs until the first 0x1A.
//   DBT (dBASE IV): block size little-endian at 20; a memo block starts with
//   FF FF 08 00 and the little-endian length including those 8 bytes.

#include "xbase/fileio.h"
#include "xbase/status.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vyn::xbase {

class MemoFile {
public:
    enum class Format { Fpt, Dbt3, Dbt4 };

    static constexpr uint32_t kHeaderSize = 512;
    // Longer memos are taken for damage: no text of this program comes near.
    static constexpr uint32_t kMaxMemoLength = 64u << 20;
    static constexpr uint64_t kLockOffset = 0x7FFFFFFE;

    static Status Create(const std::string& path, uint16_t blockSize, Format format = Format::Fpt);

    // `shared`: allocation takes the memo lock and looks at the file size anew.
    Status Open(const std::string& path, bool writable, bool shared, int lockTimeoutMs,
                Format format = Format::Fpt);
    void Close();
    bool IsOpen() const { return file_.IsOpen(); }
    uint32_t BlockSize() const { return blockSize_; }
    Format format() const { return format_; }

    // The memo starting at `block`; block 0 is the empty memo. A block inside
    // the header, past the end of the file, or a length running past it (or
    // beyond kMaxMemoLength) gives DamagedMemo and leaves `out` unchanged.
    Status Read(uint32_t block, std::string& out) const;
    // Length of the memo at `block` without reading it (DamagedMemo as above).
    Status Length(uint32_t block, uint32_t& length) const;
    // Stores `text`: in the blocks of the memo at `reuse` when it fits there
    // (the caller passes only blocks no committed record points to; 0: none),
    // else in new blocks at the end; `newBlock` is where it went (0 for an
    // empty text).
    Status Write(uint32_t reuse, std::string_view text, uint32_t& newBlock);
    // Shared files: takes the allocation lock until Release() (waiting at most
    // the lock timeout), so that a run allocates without asking each time.
    Status Hold();
    void Release();
    // Back to an empty memo file (header only).
    Status Zap();

    // A copy of the whole file kept in memory for a run that reads most of
    // its memos: Read answers from it, with no system call per memo. False
    // (nothing kept) for a DBT file, a file larger than `most` bytes or one
    // that cannot be read. This handle's writes go to the copy as well; a write through
    // any other handle of the same file in this process makes Read go to the
    // file again. Only while no other process writes the file (a held or
    // exclusive table); DropImage, Close or Open end it.
    bool KeepImage(uint64_t most);
    void DropImage();
    bool HasImage() const { return ImageNow() != nullptr; }

    File& file() { return file_; }
    const File& file() const { return file_; }

private:
    Status Allocate(uint32_t blocks, uint32_t& first);
    Status Locate(uint32_t block, uint64_t& dataPos, uint32_t& length) const;
    uint32_t HeaderBlocks() const { return (kHeaderSize + blockSize_ - 1) / blockSize_; }
    uint32_t Overhead() const { return format_ == Format::Fpt || format_ == Format::Dbt4 ? 8 : 2; }
    void PutNextFree(unsigned char* p, uint32_t v) const;
    // The file's size: asked of the system in shared mode (others append),
    // kept here otherwise.
    int64_t FileSize() const { return (shared_ && !held_) || size_ < 0 ? file_.Size() : size_; }
    // The writes of every handle of the file in this process (nullptr when
    // the file's identity cannot be had).
    std::atomic<uint64_t>* WriteCount();
    // The kept copy while it still holds what the file holds.
    const std::vector<char>* ImageNow() const;
    // `size` bytes written at `at` by this handle: the count of writes moves
    // on and the kept copy follows.
    void Wrote(uint64_t at, const void* data, size_t size);
    // The file changed in a way the copy does not follow (a failed write, a
    // cut): the count moves on and the copy goes.
    void Spoiled();

    File file_;
    Format format_ = Format::Fpt;
    bool writable_ = false;
    bool shared_ = false;
    bool held_ = false; // Hold(): the allocation lock is ours
    int lockTimeoutMs_ = 3000;
    uint32_t blockSize_ = 64;
    uint32_t nextFree_ = 0;                         // as last written to the header
    int64_t size_ = -1;                             // exclusive mode: the file's size
    std::shared_ptr<std::atomic<uint64_t>> writes_; // WriteCount()
    std::vector<char> image_;                       // KeepImage()
    bool hasImage_ = false;
    uint64_t imageWrites_ = 0; // the count of writes the copy stands for
};

} // namespace vyn::xbase
